// Assembled shaders and D3DX textures drawn through the Direct3D 8 layer's GL
// back end; each pixel read back is compared with the colour worked out here
// from the shader's instructions.
#include <vector>

#include "evplat/d3dx8/d3dx8.h"
#include "platform/d3d8/gl/gl_test_util.h"

using namespace d3d8test;

namespace {

struct TLSpecVertex {
  float x, y, z, rhw;
  DWORD diffuse, specular;
  float u0, v0, u1, v1;
};
constexpr DWORD kSpecFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2;

typedef std::vector<uint8_t> Bytes;

// A 4 x 4 32-bit top-down TGA of one colour: the texture comes through D3DX too.
Bytes SolidTga(DWORD argb) {
  Bytes b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 32, 0x28};
  for (int i = 0; i < 16; ++i) b.insert(b.end(), {uint8_t(argb), uint8_t(argb >> 8), uint8_t(argb >> 16), uint8_t(argb >> 24)});
  return b;
}

class D3DXGlTest : public GlTest {
 protected:
  IDirect3DTexture8* Texture(DWORD argb) {
    Bytes tga = SolidTga(argb);
    IDirect3DTexture8* t = nullptr;
    EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(m_dev, tga.data(), UINT(tga.size()), D3DX_DEFAULT, D3DX_DEFAULT, 1,
                                                  0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                  nullptr, nullptr, &t),
              D3D_OK);
    return t;
  }

  DWORD Shader(const char* text) {
    LPD3DXBUFFER code = nullptr;
    EXPECT_EQ(D3DXAssembleShader(text, UINT(strlen(text)), 0, nullptr, &code, nullptr), D3D_OK);
    if (!code) return 0;
    DWORD h = 0;
    EXPECT_EQ(m_dev->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &h), D3D_OK);
    code->Release();
    return h;
  }

  DWORD Draw(DWORD shader, DWORD diffuse, DWORD specular) {
    EXPECT_EQ(m_dev->SetPixelShader(shader), D3D_OK);
    EXPECT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
    EXPECT_EQ(m_dev->BeginScene(), D3D_OK);
    TLSpecVertex v[4] = {{0, 0, 0.5f, 1, diffuse, specular, 0, 0, 0, 0},
                         {64, 0, 0.5f, 1, diffuse, specular, 1, 0, 1, 0},
                         {64, 48, 0.5f, 1, diffuse, specular, 1, 1, 1, 1},
                         {0, 48, 0.5f, 1, diffuse, specular, 0, 1, 0, 1}};
    EXPECT_EQ(m_dev->SetVertexShader(kSpecFvf), D3D_OK);
    EXPECT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(TLSpecVertex)), D3D_OK);
    EXPECT_EQ(m_dev->EndScene(), D3D_OK);
    EXPECT_EQ(m_dev->SetPixelShader(0), D3D_OK);
    return Pixel(30, 20);
  }
};

double Ch(DWORD c, int shift) { return ((c >> shift) & 0xFF) / 255.0; }

TEST_F(D3DXGlTest, TheGlowShaderDrawsTheColourItsInstructionsCompute) {
  const DWORD a = 0xFF669933, b = 0xFF4080C0;  // t0 and t1
  IDirect3DTexture8* t0 = Texture(a);
  IDirect3DTexture8* t1 = Texture(b);
  ASSERT_EQ(m_dev->SetTexture(0, t0), D3D_OK);
  ASSERT_EQ(m_dev->SetTexture(1, t1), D3D_OK);
  DWORD h = Shader(
      "ps.1.0\ndef c0, 0.27f, 0.67f, 0.06f, 0.0f\ndef c1, 0.8f, 0.8f, 0.8f, 0.0f\ndef c2, 0.0f, 0.0f, 0.0f, "
      "0.0f\ndef c3, 1.0f, 1.0f, 1.0f, 0.0f\ntex t0\ntex t1\nmul r0, c2, t0\nmul r1, c1, t1\nadd r0, r0, r1\ndp3 "
      "r1, t0, c0\nmul r1, r1, r1\nmul r1, r1, t0\nmul r1, r1, c3\nadd r0, r0, r1\n");
  ASSERT_NE(h, 0u);
  // r0 = c2 * t0 + c1 * t1 + lum^2 * t0 * c3 with c2 = 0, c1 = (0.8, 0.8, 0.8, 0),
  // c3 = (1, 1, 1, 0) and lum = 0.27 r + 0.67 g + 0.06 b of t0: alpha 0.
  double lum = 0.27 * Ch(a, 16) + 0.67 * Ch(a, 8) + 0.06 * Ch(a, 0);
  double k = lum * lum;
  DWORD want = Pack(0.0 * Ch(b, 24) + k * Ch(a, 24) * 0.0, 0.8 * Ch(b, 16) + k * Ch(a, 16), 0.8 * Ch(b, 8) + k * Ch(a, 8),
                    0.8 * Ch(b, 0) + k * Ch(a, 0));
  EXPECT_TRUE(Near(Draw(h, 0xFFFFFFFF, 0), want, 3));
  ASSERT_EQ(m_dev->DeletePixelShader(h), D3D_OK);
  ASSERT_EQ(m_dev->SetTexture(0, nullptr), D3D_OK);
  ASSERT_EQ(m_dev->SetTexture(1, nullptr), D3D_OK);
  t0->Release();
  t1->Release();
}

TEST_F(D3DXGlTest, TheTerrainShaderWeightsItsTexturesByTheVertexColoursAndTakesTheDiffuseAlpha) {
  const DWORD a = 0xFF80FF40, b = 0xFFFF8000;
  IDirect3DTexture8* t0 = Texture(a);
  IDirect3DTexture8* t1 = Texture(b);
  ASSERT_EQ(m_dev->SetTexture(0, t0), D3D_OK);
  ASSERT_EQ(m_dev->SetTexture(1, t1), D3D_OK);
  DWORD h = Shader("ps.1.0\ntex t0\ntex t1\nmul r0, v0, t0\nmul r1, v1, t1\nadd r0, r0, r1\nmov r0.a, v0\n");
  ASSERT_NE(h, 0u);
  const DWORD diffuse = 0x80804020, specular = 0x00406080;
  // rgb = v0 * t0 + v1 * t1; alpha = v0's alpha (the .a write).
  DWORD want = Pack(Ch(diffuse, 24), Ch(diffuse, 16) * Ch(a, 16) + Ch(specular, 16) * Ch(b, 16),
                    Ch(diffuse, 8) * Ch(a, 8) + Ch(specular, 8) * Ch(b, 8),
                    Ch(diffuse, 0) * Ch(a, 0) + Ch(specular, 0) * Ch(b, 0));
  EXPECT_TRUE(Near(Draw(h, diffuse, specular), want, 3));
  ASSERT_EQ(m_dev->DeletePixelShader(h), D3D_OK);
  ASSERT_EQ(m_dev->SetTexture(0, nullptr), D3D_OK);
  ASSERT_EQ(m_dev->SetTexture(1, nullptr), D3D_OK);
  t0->Release();
  t1->Release();
}

}  // namespace
