// Lighting, texture stages, fog, ps.1.x shaders, dynamic buffers, render
// targets and compressed textures on the GL back end.
#include <cstring>
#include <vector>

#include "gl_test_util.h"

using namespace d3d8test;

namespace {

class GlPipelineTest : public GlTest {
 protected:
  // A one-level texture of one colour.
  IDirect3DTexture8* Solid(DWORD argb, UINT size = 4) {
    IDirect3DTexture8* t = nullptr;
    EXPECT_EQ(m_dev->CreateTexture(size, size, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < size; ++y)
      for (UINT x = 0; x < size; ++x) reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x] = argb;
    EXPECT_EQ(t->UnlockRect(0), D3D_OK);
    return t;
  }

  void TexturedQuad(DWORD color = 0xFFFFFFFF) {
    TL2Vertex v[4] = {{0, 0, 0.5f, 1, color, 0, 0, 0, 0},
                      {64, 0, 0.5f, 1, color, 1, 0, 1, 0},
                      {64, 48, 0.5f, 1, color, 1, 1, 1, 1},
                      {0, 48, 0.5f, 1, color, 0, 1, 0, 1}};
    ASSERT_EQ(m_dev->SetVertexShader(kTL2Fvf), D3D_OK);
    ASSERT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(TL2Vertex)), D3D_OK);
  }

  static D3DMATRIX Ortho() {
    // x 0..64 and y 0..48 (down) to the screen, eye z 0..10 to depth 0..1.
    D3DMATRIX p{};
    p._11 = 1.0f / 32, p._41 = -1;
    p._22 = -1.0f / 24, p._42 = 1;
    p._33 = 0.1f, p._44 = 1;
    return p;
  }
};

TEST_F(GlPipelineTest, ADirectionalLightLitsAMaterialByTheCosineOfItsAngle) {
  struct Case {
    D3DVECTOR dir;
    double cosine;
  } cases[] = {{{0, 0, 1}, 1.0}, {{0, -0.8660254f, 0.5f}, 0.5}, {{0, 0, -1}, 0.0}};
  D3DMATRIX proj = Ortho();
  ASSERT_EQ(m_dev->SetTransform(D3DTS_PROJECTION, &proj), D3D_OK);
  D3DMATERIAL8 mat{};
  mat.Diffuse = {1.0f, 0.5f, 0.25f, 1.0f};
  mat.Ambient = {0.2f, 0.2f, 0.2f, 1.0f};
  mat.Emissive = {0.0f, 0.0f, 0.1f, 0.0f};
  ASSERT_EQ(m_dev->SetMaterial(&mat), D3D_OK);
  ASSERT_EQ(m_dev->SetRenderState(D3DRS_LIGHTING, TRUE), D3D_OK);
  ASSERT_EQ(m_dev->SetRenderState(D3DRS_AMBIENT, 0xFF404040), D3D_OK);
  struct V {
    float x, y, z, nx, ny, nz;
  } v[4] = {{0, 0, 5, 0, 0, -1}, {64, 0, 5, 0, 0, -1}, {64, 48, 5, 0, 0, -1}, {0, 48, 5, 0, 0, -1}};
  for (const Case& c : cases) {
    D3DLIGHT8 l{};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = {0.8f, 0.8f, 0.8f, 1.0f};
    l.Direction = c.dir;
    ASSERT_EQ(m_dev->SetLight(0, &l), D3D_OK);
    ASSERT_EQ(m_dev->LightEnable(0, TRUE), D3D_OK);
    ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
    ASSERT_EQ(m_dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL), D3D_OK);
    ASSERT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(V)), D3D_OK);
    ASSERT_EQ(m_dev->EndScene(), D3D_OK);
    // colour = emissive + ambient material x global ambient + diffuse material x light x cosine
    double ga = 0x40 / 255.0;
    DWORD want = Pack(1.0, 0.0 + 0.2 * ga + 1.0 * 0.8 * c.cosine, 0.0 + 0.2 * ga + 0.5 * 0.8 * c.cosine,
                      0.1 + 0.2 * ga + 0.25 * 0.8 * c.cosine);
    EXPECT_TRUE(Near(Pixel(32, 24), want)) << "cosine " << c.cosine;
  }
  // Vertex colours take the diffuse material's place (the default source is colour 1).
  struct VC {
    float x, y, z, nx, ny, nz;
    DWORD c;
  } vc[4] = {{0, 0, 5, 0, 0, -1, 0xFF00FF00}, {64, 0, 5, 0, 0, -1, 0xFF00FF00},
             {64, 48, 5, 0, 0, -1, 0xFF00FF00}, {0, 48, 5, 0, 0, -1, 0xFF00FF00}};
  D3DLIGHT8 l{};
  l.Type = D3DLIGHT_DIRECTIONAL;
  l.Diffuse = {0.8f, 0.8f, 0.8f, 1.0f};
  l.Direction = {0, 0, 1};
  ASSERT_EQ(m_dev->SetLight(0, &l), D3D_OK);
  ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
  ASSERT_EQ(m_dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE), D3D_OK);
  ASSERT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, vc, sizeof(VC)), D3D_OK);
  ASSERT_EQ(m_dev->EndScene(), D3D_OK);
  double ga = 0x40 / 255.0;
  EXPECT_TRUE(Near(Pixel(32, 24), Pack(1.0, 0.2 * ga, 0.2 * ga + 0.8, 0.1 + 0.2 * ga)));
}

TEST_F(GlPipelineTest, APointLightFallsOffWithItsAttenuationAndRange) {
  D3DMATRIX proj = Ortho();
  ASSERT_EQ(m_dev->SetTransform(D3DTS_PROJECTION, &proj), D3D_OK);
  D3DMATERIAL8 mat{};
  mat.Diffuse = {1, 1, 1, 1};
  ASSERT_EQ(m_dev->SetMaterial(&mat), D3D_OK);
  ASSERT_EQ(m_dev->SetRenderState(D3DRS_LIGHTING, TRUE), D3D_OK);
  // Lighting is per vertex: every corner of this quad lies 6 from the light,
  // 2 in front of the quad's centre, so the quad is lit evenly.
  struct V {
    float x, y, z, nx, ny, nz;
  } v[4] = {{28, 20, 5, 0, 0, -1}, {36, 20, 5, 0, 0, -1}, {36, 28, 5, 0, 0, -1}, {28, 28, 5, 0, 0, -1}};
  struct Case {
    float a0, a1, a2, range;
  } cases[] = {{0, 0.5f, 0, 100}, {1, 0, 0, 100}, {0, 0, 0.05f, 100}, {1, 0, 0, 5.9f}};
  for (const Case& c : cases) {
    D3DLIGHT8 l{};
    l.Type = D3DLIGHT_POINT;
    l.Diffuse = {1, 1, 1, 1};
    l.Position = {32, 24, 3};
    l.Range = c.range;
    l.Attenuation0 = c.a0, l.Attenuation1 = c.a1, l.Attenuation2 = c.a2;
    ASSERT_EQ(m_dev->SetLight(1, &l), D3D_OK);
    ASSERT_EQ(m_dev->LightEnable(1, TRUE), D3D_OK);
    ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
    ASSERT_EQ(m_dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL), D3D_OK);
    ASSERT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(V)), D3D_OK);
    ASSERT_EQ(m_dev->EndScene(), D3D_OK);
    const double d = 6.0, cosine = 2.0 / d;
    double lit = d > c.range ? 0.0 : cosine / (c.a0 + c.a1 * d + c.a2 * d * d);
    EXPECT_TRUE(Near(Pixel(32, 24), Pack(1.0, lit, lit, lit))) << c.a0 << " " << c.a1 << " " << c.a2 << " " << c.range;
  }
}

TEST_F(GlPipelineTest, TwoTextureStagesCombineAsTheirOperationsSay) {
  const DWORD a = 0xFF804020, b = 0xFF204080;
  IDirect3DTexture8* ta = Solid(a);
  IDirect3DTexture8* tb = Solid(b);
  ASSERT_EQ(m_dev->SetTexture(0, ta), D3D_OK);
  ASSERT_EQ(m_dev->SetTexture(1, tb), D3D_OK);
  ASSERT_EQ(m_dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
  ASSERT_EQ(m_dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE), D3D_OK);
  ASSERT_EQ(m_dev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT), D3D_OK);
  ASSERT_EQ(m_dev->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF00FF00), D3D_OK);
  auto ch = [](DWORD c, int s) { return ((c >> s) & 0xFF) / 255.0; };
  struct Case {
    DWORD op, arg1;
    const char* what;
  } cases[] = {{D3DTOP_MODULATE, D3DTA_TEXTURE, "modulate"},
               {D3DTOP_ADD, D3DTA_TEXTURE, "add"},
               {D3DTOP_SELECTARG1, D3DTA_TEXTURE, "select texture"},
               {D3DTOP_SELECTARG2, D3DTA_TEXTURE, "select current"},
               {D3DTOP_SUBTRACT, D3DTA_TEXTURE | D3DTA_COMPLEMENT, "subtract from complement"},
               {D3DTOP_MODULATE, D3DTA_TFACTOR, "modulate by factor"}};
  for (const Case& c : cases) {
    ASSERT_EQ(m_dev->SetTextureStageState(1, D3DTSS_COLOROP, c.op), D3D_OK);
    ASSERT_EQ(m_dev->SetTextureStageState(1, D3DTSS_COLORARG1, c.arg1), D3D_OK);
    ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
    TexturedQuad();
    ASSERT_EQ(m_dev->EndScene(), D3D_OK);
    double out[3];
    for (int i = 0; i < 3; ++i) {
      int s = 16 - 8 * i;
      double cur = ch(a, s), tex = ch(b, s), tf = ch(0xFF00FF00, s);
      double a1 = c.arg1 == D3DTA_TFACTOR ? tf : (c.arg1 & D3DTA_COMPLEMENT) ? 1 - tex : tex;
      switch (c.op) {
        case D3DTOP_MODULATE:
          out[i] = a1 * cur;
          break;
        case D3DTOP_ADD:
          out[i] = a1 + cur;
          break;
        case D3DTOP_SELECTARG1:
          out[i] = a1;
          break;
        case D3DTOP_SELECTARG2:
          out[i] = cur;
          break;
        default:
          out[i] = a1 - cur;
      }
    }
    EXPECT_TRUE(Near(Pixel(30, 20), Pack(1.0, out[0], out[1], out[2]))) << c.what;
  }
  ASSERT_EQ(m_dev->SetTexture(0, nullptr), D3D_OK);
  ASSERT_EQ(m_dev->SetTexture(1, nullptr), D3D_OK);
  ta->Release();
  tb->Release();
}

TEST_F(GlPipelineTest, TexturesKeepTheirRowOrderAndTexelCentres) {
  // A 2x2 texture: red, green on the top row; blue, white below.
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(m_dev->CreateTexture(2, 2, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
  DWORD* row0 = static_cast<DWORD*>(lr.pBits);
  DWORD* row1 = reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + lr.Pitch);
  row0[0] = 0x00FF0000, row0[1] = 0x0000FF00, row1[0] = 0x000000FF, row1[1] = 0x00FFFFFF;
  ASSERT_EQ(t->UnlockRect(0), D3D_OK);
  ASSERT_EQ(m_dev->SetTexture(0, t), D3D_OK);
  ASSERT_EQ(m_dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
  ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
  TexturedQuad();
  ASSERT_EQ(m_dev->EndScene(), D3D_OK);
  // X8 reads as opaque; point filtering picks each quarter's texel.
  EXPECT_TRUE(Near(Pixel(10, 10), 0xFFFF0000, 0));
  EXPECT_TRUE(Near(Pixel(50, 10), 0xFF00FF00, 0));
  EXPECT_TRUE(Near(Pixel(10, 40), 0xFF0000FF, 0));
  EXPECT_TRUE(Near(Pixel(50, 40), 0xFFFFFFFF, 0));
  // Linear filtering between the top texels: pixel x samples u = x / 64, the
  // texel position 2u - 0.5 of the two centres, clamped at the edge.
  ASSERT_EQ(m_dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR), D3D_OK);
  ASSERT_EQ(m_dev->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP), D3D_OK);
  ASSERT_EQ(m_dev->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP), D3D_OK);
  ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
  TexturedQuad();
  ASSERT_EQ(m_dev->EndScene(), D3D_OK);
  for (UINT x : {4u, 24u, 32u, 40u}) {
    double green = std::fmin(1.0, std::fmax(0.0, 2.0 * x / 64.0 - 0.5));
    EXPECT_TRUE(Near(Pixel(x, 0), Pack(1.0, 1.0 - green, green, 0.0), 3)) << "x " << x;
  }
  ASSERT_EQ(m_dev->SetTexture(0, nullptr), D3D_OK);
  t->Release();
}

TEST_F(GlPipelineTest, LinearVertexFogBlendsTowardsTheFogColourByDistance) {
  D3DMATRIX proj = Ortho();
  ASSERT_EQ(m_dev->SetTransform(D3DTS_PROJECTION, &proj), D3D_OK);
  ASSERT_EQ(m_dev->SetRenderState(D3DRS_FOGENABLE, TRUE), D3D_OK);
  ASSERT_EQ(m_dev->SetRenderState(D3DRS_FOGCOLOR, 0xFFFF0000), D3D_OK);
  ASSERT_EQ(m_dev->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR), D3D_OK);
  float start = 0.0f, end = 10.0f;
  DWORD ds, de;
  std::memcpy(&ds, &start, 4);
  std::memcpy(&de, &end, 4);
  ASSERT_EQ(m_dev->SetRenderState(D3DRS_FOGSTART, ds), D3D_OK);
  ASSERT_EQ(m_dev->SetRenderState(D3DRS_FOGEND, de), D3D_OK);
  for (float z : {2.5f, 5.0f, 7.5f}) {
    struct V {
      float x, y, z;
      DWORD c;
    } v[4] = {{0, 0, z, 0xFFFFFFFF}, {64, 0, z, 0xFFFFFFFF}, {64, 48, z, 0xFFFFFFFF}, {0, 48, z, 0xFFFFFFFF}};
    ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
    ASSERT_EQ(m_dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
    ASSERT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(V)), D3D_OK);
    ASSERT_EQ(m_dev->EndScene(), D3D_OK);
    double f = (end - z) / (end - start);  // share of the vertex colour
    EXPECT_TRUE(Near(Pixel(32, 24), Pack(1.0, 1.0, f, f))) << "z " << z;
  }
  // Pre-transformed vertices carry their fog in the specular alpha.
  struct S {
    float x, y, z, rhw;
    DWORD c, specular;
  } s[4] = {{0, 0, 0.5f, 1, 0xFF0000FF, 0x40000000}, {64, 0, 0.5f, 1, 0xFF0000FF, 0x40000000},
            {64, 48, 0.5f, 1, 0xFF0000FF, 0x40000000}, {0, 48, 0.5f, 1, 0xFF0000FF, 0x40000000}};
  ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
  ASSERT_EQ(m_dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR), D3D_OK);
  ASSERT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, s, sizeof(S)), D3D_OK);
  ASSERT_EQ(m_dev->EndScene(), D3D_OK);
  double f = 0x40 / 255.0;
  EXPECT_TRUE(Near(Pixel(32, 24), Pack(1.0, 1.0 - f, 0.0, f)));
}

DWORD F(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}
DWORD Dst(int type, int n, DWORD extra = 0) {
  return 0x80000000u | (DWORD(type) << D3DSP_REGTYPE_SHIFT) | DWORD(n) | D3DSP_WRITEMASK_ALL | extra;
}
DWORD Src(int type, int n, DWORD mod = 0, DWORD swizzle = D3DSP_NOSWIZZLE) {
  return 0x80000000u | (DWORD(type) << D3DSP_REGTYPE_SHIFT) | DWORD(n) | swizzle | mod;
}

TEST_F(GlPipelineTest, APixelShaderOfTheSubsetComputesItsColour) {
  IDirect3DTexture8* t0 = Solid(0xFF8040C0);
  IDirect3DTexture8* t1 = Solid(0x80FFFFFF);
  ASSERT_EQ(m_dev->SetTexture(0, t0), D3D_OK);
  ASSERT_EQ(m_dev->SetTexture(1, t1), D3D_OK);
  const double tr = 0x80 / 255.0, tg = 0x40 / 255.0, tb = 0xC0 / 255.0, t1a = 0x80 / 255.0;
  const double vg = 0x40 / 255.0, vb = 0xBF / 255.0;  // the quad's vertex colour, red 0
  struct Case {
    const char* what;
    std::vector<DWORD> tokens;
    DWORD want;
  } cases[] = {
      // The post effects' tint: luminance of t0 times c1 (set below to (1, 0, 1, 0)).
      {"tint",
       {D3DPS_VERSION(1, 0), D3DSIO_DEF, Dst(D3DSPR_CONST, 0), F(0.27f), F(0.67f), F(0.06f), F(0),
        D3DSIO_TEX, Dst(D3DSPR_TEXTURE, 0),
        D3DSIO_DP3, Dst(D3DSPR_TEMP, 0), Src(D3DSPR_CONST, 0), Src(D3DSPR_TEXTURE, 0),
        D3DSIO_MUL, Dst(D3DSPR_TEMP, 0), Src(D3DSPR_TEMP, 0), Src(D3DSPR_CONST, 1), D3DPS_END()},
       Pack(0.0, 0.27 * tr + 0.67 * tg + 0.06 * tb, 0.0, 0.27 * tr + 0.67 * tg + 0.06 * tb)},
      // Saturated add of t0 and t1 scaled by t1's alpha, then the complement of the vertex colour.
      {"mad, replicate, complement",
       {D3DPS_VERSION(1, 1), D3DSIO_TEX, Dst(D3DSPR_TEXTURE, 0), D3DSIO_TEX, Dst(D3DSPR_TEXTURE, 1),
        D3DSIO_MAD, Dst(D3DSPR_TEMP, 0, D3DSPDM_SATURATE), Src(D3DSPR_TEXTURE, 1, 0, 0xFFu << D3DSP_SWIZZLE_SHIFT),
        Src(D3DSPR_TEXTURE, 0), Src(D3DSPR_INPUT, 0, D3DSPSM_COMP), D3DPS_END()},
       Pack(t1a * 1.0 + 0.0, t1a * tr + 1.0, t1a * tg + (1.0 - vg), t1a * tb + (1.0 - vb))},
  };
  const float tint[4] = {1, 0, 1, 0};
  ASSERT_EQ(m_dev->SetPixelShaderConstant(1, tint, 1), D3D_OK);
  for (const Case& c : cases) {
    DWORD h = 0;
    ASSERT_EQ(m_dev->CreatePixelShader(c.tokens.data(), &h), D3D_OK) << c.what;
    ASSERT_EQ(m_dev->SetPixelShader(h), D3D_OK);
    ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
    TexturedQuad(0xFF000000u | (0x00 << 16) | (0x40 << 8) | 0xBF);  // vertex colour (0, 0.25, 0.75)
    ASSERT_EQ(m_dev->EndScene(), D3D_OK);
    EXPECT_TRUE(Near(Pixel(30, 20), c.want, 3)) << c.what;
    ASSERT_EQ(m_dev->SetPixelShader(0), D3D_OK);
    ASSERT_EQ(m_dev->DeletePixelShader(h), D3D_OK);
  }
  ASSERT_EQ(m_dev->SetTexture(0, nullptr), D3D_OK);
  ASSERT_EQ(m_dev->SetTexture(1, nullptr), D3D_OK);
  t0->Release();
  t1->Release();
}

// Vertices without colours, lit by no light or not lit: every vertex has
// the same colour, which the program may compute per pixel instead.
TEST_F(GlPipelineTest, ColoursWithoutAVertexSourceComeFromTheMaterialAndStates) {
  IDirect3DTexture8* t = Solid(0xFF80C040);
  ASSERT_EQ(m_dev->SetTexture(0, t), D3D_OK);
  ASSERT_EQ(m_dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE), D3D_OK);
  D3DMATRIX proj = Ortho();
  ASSERT_EQ(m_dev->SetTransform(D3DTS_PROJECTION, &proj), D3D_OK);
  D3DMATERIAL8 mat{};
  mat.Diffuse = {1.0f, 0.5f, 0.25f, 1.0f};
  mat.Ambient = {0.5f, 1.0f, 0.25f, 1.0f};
  mat.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
  mat.Emissive = {0.25f, 0.0f, 0.5f, 0.0f};
  mat.Power = 4.0f;
  ASSERT_EQ(m_dev->SetMaterial(&mat), D3D_OK);
  ASSERT_EQ(m_dev->SetRenderState(D3DRS_AMBIENT, 0xFF808080), D3D_OK);
  const double tr = 0x80 / 255.0, tg = 0xC0 / 255.0, tb = 0x40 / 255.0, ga = 0x80 / 255.0;
  const double lr = 0.25 + 0.5 * ga, lg = 1.0 * ga, lb = 0.5 + 0.25 * ga;  // emissive + ambient x global
  const DWORD movV0[] = {D3DPS_VERSION(1, 1), D3DSIO_MOV, Dst(D3DSPR_TEMP, 0), Src(D3DSPR_INPUT, 0), D3DPS_END()};
  struct Case {
    const char* what;
    BOOL lighting, specular;
    bool shader;
    DWORD want;
  } cases[] = {
      {"unlit: white times the texture", FALSE, FALSE, false, Pack(1.0, tr, tg, tb)},
      {"lit by no light", TRUE, FALSE, false, Pack(1.0, lr * tr, lg * tg, lb * tb)},
      {"lit by no light, with specular", TRUE, TRUE, false, Pack(1.0, lr * tr, lg * tg, lb * tb)},
      {"lit by no light, read by a pixel shader", TRUE, FALSE, true, Pack(1.0, lr, lg, lb)},
  };
  struct V {
    float x, y, z, nx, ny, nz, u, v;
  } v[4] = {{0, 0, 5, 0, 0, -1, 0, 0}, {64, 0, 5, 0, 0, -1, 1, 0}, {64, 48, 5, 0, 0, -1, 1, 1},
            {0, 48, 5, 0, 0, -1, 0, 1}};
  for (const Case& c : cases) {
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_LIGHTING, c.lighting), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_SPECULARENABLE, c.specular), D3D_OK);
    DWORD h = 0;
    if (c.shader) {
      ASSERT_EQ(m_dev->CreatePixelShader(movV0, &h), D3D_OK);
      ASSERT_EQ(m_dev->SetPixelShader(h), D3D_OK);
    }
    ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
    ASSERT_EQ(m_dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1), D3D_OK);
    ASSERT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(V)), D3D_OK);
    ASSERT_EQ(m_dev->EndScene(), D3D_OK);
    for (UINT x : {2u, 32u, 61u}) EXPECT_TRUE(Near(Pixel(x, 24), c.want)) << c.what << ", x " << x;
    if (c.shader) {
      ASSERT_EQ(m_dev->SetPixelShader(0), D3D_OK);
      ASSERT_EQ(m_dev->DeletePixelShader(h), D3D_OK);
    }
  }
  ASSERT_EQ(m_dev->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
  ASSERT_EQ(m_dev->SetRenderState(D3DRS_SPECULARENABLE, FALSE), D3D_OK);
  ASSERT_EQ(m_dev->SetTexture(0, nullptr), D3D_OK);
  t->Release();
}

// A projected lookup divides u and v by the last of the counted coordinates.
TEST_F(GlPipelineTest, AProjectedLookupDividesByItsLastCoordinate) {
  // Two texels: red on the left, blue on the right.
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(m_dev->CreateTexture(2, 1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
  static_cast<DWORD*>(lr.pBits)[0] = 0x00FF0000;
  static_cast<DWORD*>(lr.pBits)[1] = 0x000000FF;
  ASSERT_EQ(t->UnlockRect(0), D3D_OK);
  ASSERT_EQ(m_dev->SetTexture(0, t), D3D_OK);
  ASSERT_EQ(m_dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
  struct V {
    float x, y, z, rhw, u, v, q;
  } v[4] = {{0, 0, 0.5f, 1, 0, 0, 2}, {64, 0, 0.5f, 1, 2, 0, 2}, {64, 48, 0.5f, 1, 2, 2, 2},
            {0, 48, 0.5f, 1, 0, 2, 2}};
  struct Case {
    DWORD flags;
    DWORD left, midLeft, midRight, right;
  } cases[] = {
      // u / q runs 0..1 across the quad: one texel each half.
      {D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, 0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF},
      // Undivided u runs 0..2 and wraps: the pair twice.
      {D3DTTFF_DISABLE, 0xFFFF0000, 0xFF0000FF, 0xFFFF0000, 0xFF0000FF},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(m_dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, c.flags), D3D_OK);
    ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
    ASSERT_EQ(m_dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0)), D3D_OK);
    ASSERT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(V)), D3D_OK);
    ASSERT_EQ(m_dev->EndScene(), D3D_OK);
    EXPECT_TRUE(Near(Pixel(4, 24), c.left, 0)) << c.flags;
    EXPECT_TRUE(Near(Pixel(20, 24), c.midLeft, 0)) << c.flags;
    EXPECT_TRUE(Near(Pixel(44, 24), c.midRight, 0)) << c.flags;
    EXPECT_TRUE(Near(Pixel(60, 24), c.right, 0)) << c.flags;
  }
  ASSERT_EQ(m_dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE), D3D_OK);
  ASSERT_EQ(m_dev->SetTexture(0, nullptr), D3D_OK);
  t->Release();
}

TEST_F(GlPipelineTest, DynamicBuffersAppendAndDiscardAcrossFrames) {
  IDirect3DVertexBuffer8* vb = nullptr;
  IDirect3DIndexBuffer8* ib = nullptr;
  const UINT quadBytes = 4 * sizeof(TLVertex);
  // Room for three quads: the fourth of a frame wraps with a discard.
  ASSERT_EQ(m_dev->CreateVertexBuffer(3 * quadBytes, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, kTLFvf, D3DPOOL_DEFAULT,
                                      &vb),
            D3D_OK);
  ASSERT_EQ(m_dev->CreateIndexBuffer(3 * 12, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT,
                                     &ib),
            D3D_OK);
  ASSERT_EQ(m_dev->SetVertexShader(kTLFvf), D3D_OK);
  UINT used = 0;
  const DWORD colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
    for (int q = 0; q < 4; ++q) {
      DWORD flags = D3DLOCK_NOOVERWRITE;
      if (used == 3) {
        used = 0;
        flags = D3DLOCK_DISCARD;
      }
      BYTE* p = nullptr;
      ASSERT_EQ(vb->Lock(used * quadBytes, quadBytes, &p, flags), D3D_OK);
      float x0 = q * 16.0f, x1 = x0 + 16.0f, y0 = frame * 16.0f, y1 = y0 + 16.0f;
      DWORD c = colours[(q + frame) % 4];
      TLVertex v[4] = {{x0, y0, 0.5f, 1, c}, {x1, y0, 0.5f, 1, c}, {x1, y1, 0.5f, 1, c}, {x0, y1, 0.5f, 1, c}};
      std::memcpy(p, v, sizeof v);
      ASSERT_EQ(vb->Unlock(), D3D_OK);
      ASSERT_EQ(ib->Lock(used * 12, 12, &p, flags), D3D_OK);
      const WORD idx[6] = {0, 1, 2, 0, 2, 3};
      std::memcpy(p, idx, sizeof idx);
      ASSERT_EQ(ib->Unlock(), D3D_OK);
      ASSERT_EQ(m_dev->SetStreamSource(0, vb, sizeof(TLVertex)), D3D_OK);
      ASSERT_EQ(m_dev->SetIndices(ib, used * 4), D3D_OK);
      ASSERT_EQ(m_dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, used * 6, 2), D3D_OK);
      ++used;
    }
    ASSERT_EQ(m_dev->EndScene(), D3D_OK);
    ExpectNoGlError();
    for (int q = 0; q < 4; ++q)
      EXPECT_TRUE(Near(Pixel(q * 16 + 8, frame * 16 + 8), colours[(q + frame) % 4], 0)) << frame << "," << q;
    ASSERT_EQ(m_dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  }
  ASSERT_EQ(m_dev->SetStreamSource(0, nullptr, 0), D3D_OK);
  ASSERT_EQ(m_dev->SetIndices(nullptr, 0), D3D_OK);
  EXPECT_EQ(vb->Release(), 0u);
  EXPECT_EQ(ib->Release(), 0u);
}

// User-memory draws read the caller's vertices during the call; buffer draws
// and user-memory draws of other layouts between them keep their own.
TEST_F(GlPipelineTest, UserMemoryAndBufferDrawsInterleaveWithTheirOwnLayouts) {
  const DWORD red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF, yellow = 0xFFFFFF00;
  auto quad = [](TLVertex* v, float x0, float y0, DWORD c) {
    v[0] = {x0, y0, 0.5f, 1, c}, v[1] = {x0 + 16, y0, 0.5f, 1, c};
    v[2] = {x0 + 16, y0 + 16, 0.5f, 1, c}, v[3] = {x0, y0 + 16, 0.5f, 1, c};
  };
  // A wider layout: a specular colour after the diffuse one.
  struct SpecVertex {
    float x, y, z, rhw;
    DWORD diffuse, specular;
  };
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(m_dev->CreateVertexBuffer(4 * sizeof(TLVertex), D3DUSAGE_WRITEONLY, kTLFvf, D3DPOOL_MANAGED, &vb), D3D_OK);
  BYTE* p = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
  quad(reinterpret_cast<TLVertex*>(p), 32, 0, blue);
  ASSERT_EQ(vb->Unlock(), D3D_OK);
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
    ASSERT_EQ(m_dev->SetVertexShader(kTLFvf), D3D_OK);
    TLVertex v[4];
    quad(v, 0, 0, red);
    ASSERT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(TLVertex)), D3D_OK);
    // The same memory, rewritten after the call: the first quad stays red.
    quad(v, 16, 0, green);
    ASSERT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(TLVertex)), D3D_OK);
    ASSERT_EQ(m_dev->SetStreamSource(0, vb, sizeof(TLVertex)), D3D_OK);
    ASSERT_EQ(m_dev->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3D_OK);
    ASSERT_EQ(m_dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR), D3D_OK);
    const SpecVertex w[4] = {{48, 0, 0.5f, 1, yellow, 0}, {64, 0, 0.5f, 1, yellow, 0},
                             {64, 16, 0.5f, 1, yellow, 0}, {48, 16, 0.5f, 1, yellow, 0}};
    const WORD idx[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_EQ(m_dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, idx, D3DFMT_INDEX16, w, sizeof(SpecVertex)),
              D3D_OK);
    // Back to the first layout, from a buffer and then from user memory.
    ASSERT_EQ(m_dev->SetVertexShader(kTLFvf), D3D_OK);
    quad(v, 0, 24, green);
    ASSERT_EQ(m_dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, idx, D3DFMT_INDEX16, v, sizeof(TLVertex)),
              D3D_OK);
    ASSERT_EQ(m_dev->SetStreamSource(0, nullptr, 0), D3D_OK);
    ASSERT_EQ(m_dev->EndScene(), D3D_OK);
    ExpectNoGlError();
    EXPECT_TRUE(Near(Pixel(8, 8), red, 0)) << round;
    EXPECT_TRUE(Near(Pixel(24, 8), green, 0)) << round;
    EXPECT_TRUE(Near(Pixel(40, 8), blue, 0)) << round;
    EXPECT_TRUE(Near(Pixel(56, 8), yellow, 0)) << round;
    EXPECT_TRUE(Near(Pixel(8, 32), green, 0)) << round;
    EXPECT_TRUE(Near(Pixel(40, 32), 0xFF000000, 0)) << round;
  }
  EXPECT_EQ(vb->Release(), 0u);
}

// Indexed draws hand GL the range of indices they read; indices that start
// past vertex 0, with a vertex count the caller states too widely, still draw
// their own vertices, from a buffer and from user memory.
TEST_F(GlPipelineTest, IndexedDrawsWhoseIndicesStartPastZeroDrawTheirOwnVertices) {
  const DWORD red = 0xFFFF0000, green = 0xFF00FF00;
  // Vertices 0..3: a red quad on the left; 4..7: a green quad on the right.
  const TLVertex v[8] = {{0, 0, 0.5f, 1, red},   {16, 0, 0.5f, 1, red},   {16, 16, 0.5f, 1, red},
                         {0, 16, 0.5f, 1, red},  {32, 0, 0.5f, 1, green}, {48, 0, 0.5f, 1, green},
                         {48, 16, 0.5f, 1, green}, {32, 16, 0.5f, 1, green}};
  const WORD idx[6] = {4, 5, 6, 4, 6, 7};
  IDirect3DVertexBuffer8* vb = nullptr;
  IDirect3DIndexBuffer8* ib = nullptr;
  ASSERT_EQ(m_dev->CreateVertexBuffer(sizeof v, D3DUSAGE_WRITEONLY, kTLFvf, D3DPOOL_MANAGED, &vb), D3D_OK);
  ASSERT_EQ(m_dev->CreateIndexBuffer(sizeof idx, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
  BYTE* p = nullptr;
  ASSERT_EQ(vb->Lock(0, sizeof v, &p, 0), D3D_OK);
  std::memcpy(p, v, sizeof v);
  ASSERT_EQ(vb->Unlock(), D3D_OK);
  ASSERT_EQ(ib->Lock(0, sizeof idx, &p, 0), D3D_OK);
  std::memcpy(p, idx, sizeof idx);
  ASSERT_EQ(ib->Unlock(), D3D_OK);
  ASSERT_EQ(m_dev->SetVertexShader(kTLFvf), D3D_OK);
  for (int user = 0; user < 2; ++user) {
    ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
    if (user) {
      ASSERT_EQ(m_dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 4, 4, 2, idx, D3DFMT_INDEX16, v, sizeof(TLVertex)),
                D3D_OK);
    } else {
      ASSERT_EQ(m_dev->SetStreamSource(0, vb, sizeof(TLVertex)), D3D_OK);
      ASSERT_EQ(m_dev->SetIndices(ib, 0), D3D_OK);
      ASSERT_EQ(m_dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 8, 0, 2), D3D_OK);
    }
    ASSERT_EQ(m_dev->EndScene(), D3D_OK);
    ExpectNoGlError();
    EXPECT_TRUE(Near(Pixel(40, 8), green, 0)) << user;
    EXPECT_TRUE(Near(Pixel(8, 8), 0xFF000000, 0)) << user;
  }
  ASSERT_EQ(m_dev->SetStreamSource(0, nullptr, 0), D3D_OK);
  ASSERT_EQ(m_dev->SetIndices(nullptr, 0), D3D_OK);
  EXPECT_EQ(vb->Release(), 0u);
  EXPECT_EQ(ib->Release(), 0u);
}

TEST_F(GlPipelineTest, ARenderTargetTextureIsDrawnAndThenSampledTopRowFirst) {
  IDirect3DTexture8* rt = nullptr;
  IDirect3DSurface8* level = nullptr;
  IDirect3DSurface8* depth = nullptr;
  ASSERT_EQ(m_dev->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt), D3D_OK);
  ASSERT_EQ(rt->GetSurfaceLevel(0, &level), D3D_OK);
  ASSERT_EQ(m_dev->GetDepthStencilSurface(&depth), D3D_OK);
  ASSERT_EQ(m_dev->SetRenderTarget(level, nullptr), D3D_OK);
  ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
  ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
  Quad(0, 0, 16, 8, 0.5f, 0xFFFF0000);  // the top half red
  ASSERT_EQ(m_dev->EndScene(), D3D_OK);
  ASSERT_EQ(m_dev->SetRenderTarget(m_bb, depth), D3D_OK);
  ASSERT_EQ(m_dev->SetTexture(0, rt), D3D_OK);
  ASSERT_EQ(m_dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
  ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
  TexturedQuad();
  ASSERT_EQ(m_dev->EndScene(), D3D_OK);
  EXPECT_TRUE(Near(Pixel(30, 5), 0xFFFF0000, 0));
  EXPECT_TRUE(Near(Pixel(30, 40), 0xFF0000FF, 0));
  // Reading the render target back by copy gives the same rows.
  IDirect3DSurface8* img = nullptr;
  ASSERT_EQ(m_dev->CreateImageSurface(16, 16, D3DFMT_A8R8G8B8, &img), D3D_OK);
  ASSERT_EQ(m_dev->CopyRects(level, nullptr, 0, img, nullptr), D3D_OK);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(img->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_TRUE(Near(static_cast<const DWORD*>(lr.pBits)[0], 0xFFFF0000, 0));
  EXPECT_TRUE(Near(reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(lr.pBits) + 15 * lr.Pitch)[0], 0xFF0000FF, 0));
  img->UnlockRect();
  // And writing into it by copy reaches the texture.
  ASSERT_EQ(img->LockRect(&lr, nullptr, 0), D3D_OK);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x] = 0xFF00FF00;
  img->UnlockRect();
  ASSERT_EQ(m_dev->CopyRects(img, nullptr, 0, level, nullptr), D3D_OK);
  ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
  TexturedQuad();
  ASSERT_EQ(m_dev->EndScene(), D3D_OK);
  EXPECT_TRUE(Near(Pixel(30, 5), 0xFF00FF00, 0));
  ASSERT_EQ(m_dev->SetTexture(0, nullptr), D3D_OK);
  img->Release();
  depth->Release();
  level->Release();
  EXPECT_EQ(rt->Release(), 0u);
}

// One 4x4 DXT1 block: colour 0 = pure red, colour 1 = pure blue; rows 0-1
// use colour 0, rows 2-3 colour 1.
const uint8_t kDxt1Block[8] = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x00, 0x55, 0x55};

TEST_F(GlPipelineTest, Dxt1TexturesDrawTheSameWithS3tcAndDecompressed) {
  for (bool force : {false, true}) {
    EvD3D8GlForceDxtDecompression(force);
    IDirect3DDevice8* dev = nullptr;
    D3DPRESENT_PARAMETERS pp = Windowed(kWidth, kHeight, false);
    ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);
    EvD3D8GlForceDxtDecompression(false);
    EXPECT_EQ(EvD3D8GlUsesS3tc(dev), !force);
    IDirect3DTexture8* t = nullptr;
    ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &t), D3D_OK);
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    std::memcpy(lr.pBits, kDxt1Block, 8);
    ASSERT_EQ(t->UnlockRect(0), D3D_OK);
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetTexture(0, t);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    TL2Vertex v[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0, 0}, {64, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0, 1, 0},
                      {64, 48, 0.5f, 1, 0xFFFFFFFF, 1, 1, 1, 1}, {0, 48, 0.5f, 1, 0xFFFFFFFF, 0, 1, 0, 1}};
    ASSERT_EQ(dev->BeginScene(), D3D_OK);
    ASSERT_EQ(dev->SetVertexShader(kTL2Fvf), D3D_OK);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(TL2Vertex)), D3D_OK);
    ASSERT_EQ(dev->EndScene(), D3D_OK);
    IDirect3DSurface8* bb = nullptr;
    ASSERT_EQ(dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
    IDirect3DSurface8* img = nullptr;
    ASSERT_EQ(dev->CreateImageSurface(kWidth, kHeight, D3DFMT_A8R8G8B8, &img), D3D_OK);
    ASSERT_EQ(dev->CopyRects(bb, nullptr, 0, img, nullptr), D3D_OK);
    ASSERT_EQ(img->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    auto at = [&](int x, int y) {
      return reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(lr.pBits) + y * lr.Pitch)[x];
    };
    EXPECT_TRUE(Near(at(30, 5), 0xFFFF0000, 0)) << "decompressed " << force;
    EXPECT_TRUE(Near(at(30, 40), 0xFF0000FF, 0)) << "decompressed " << force;
    img->UnlockRect();
    EXPECT_EQ(EvD3D8GlTakeError(dev), 0u);
    img->Release();
    bb->Release();
    dev->SetTexture(0, nullptr);
    t->Release();
    EXPECT_EQ(dev->Release(), 0u);
  }
}

TEST_F(GlPipelineTest, RedundantStatesCostNoGlCallAndProgramsAreCached) {
  ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
  Quad(0, 0, 8, 8, 0.5f, 0xFFFFFFFF);
  unsigned long long calls = EvD3D8GlStateCallCount(m_dev);
  UINT programs = EvD3D8GlProgramCount(m_dev);
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE), D3D_OK);
    ASSERT_EQ(m_dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE), D3D_OK);
    Quad(0, 0, 8, 8, 0.5f, 0xFFFFFFFF);
  }
  EXPECT_EQ(EvD3D8GlStateCallCount(m_dev), calls);
  // Switching between two states builds one more program, then reuses both.
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_FOGENABLE, i & 1), D3D_OK);
    Quad(0, 0, 8, 8, 0.5f, 0xFFFFFFFF);
  }
  EXPECT_EQ(EvD3D8GlProgramCount(m_dev), programs + 1);
  ASSERT_EQ(m_dev->EndScene(), D3D_OK);
}

TEST_F(GlPipelineTest, RefusedCallsLeaveNoGlErrorBehind) {
  IDirect3DTexture8* t = Solid(0xFFFFFFFF);
  D3DLOCKED_RECT lr{};
  RECT bad{0, 0, 9, 9};
  EXPECT_EQ(t->LockRect(0, &lr, &bad, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(m_dev->SetTextureStageState(9, D3DTSS_COLOROP, D3DTOP_ADD), D3DERR_INVALIDCALL);
  EXPECT_EQ(m_dev->SetRenderState(D3DRS_SRCBLEND, 99), D3DERR_INVALIDCALL);
  ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
  std::vector<TLVertex> many(3u << 20);
  EXPECT_EQ(m_dev->SetVertexShader(kTLFvf), D3D_OK);
  EXPECT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(many.size() / 3), many.data(), sizeof(TLVertex)),
            D3DERR_INVALIDCALL);
  ASSERT_EQ(m_dev->EndScene(), D3D_OK);
  ExpectNoGlError();
  t->Release();
}

}  // namespace
