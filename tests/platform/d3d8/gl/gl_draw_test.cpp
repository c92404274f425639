// Clears, vertex-coloured triangles, depth, blending, alpha test and culling
// on the GL back end, read back and compared with colours worked out here.
#include "gl_test_util.h"

using namespace d3d8test;

namespace {

class GlDrawTest : public GlTest {};

TEST_F(GlDrawTest, ClearFillsTheTargetAndOnlyTheGivenRectangles) {
  ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF336699, 1.0f, 0), D3D_OK);
  D3DRECT r{10, 5, 20, 15};
  ASSERT_EQ(m_dev->Clear(1, &r, D3DCLEAR_TARGET, 0x80FF0000, 1.0f, 0), D3D_OK);
  ExpectNoGlError();
  EXPECT_TRUE(Near(Pixel(0, 0), 0xFF336699, 0));
  EXPECT_TRUE(Near(Pixel(63, 47), 0xFF336699, 0));
  EXPECT_TRUE(Near(Pixel(10, 5), 0x80FF0000, 0));
  EXPECT_TRUE(Near(Pixel(19, 14), 0x80FF0000, 0));
  EXPECT_TRUE(Near(Pixel(20, 14), 0xFF336699, 0));
  EXPECT_TRUE(Near(Pixel(19, 15), 0xFF336699, 0));
}

// Colour at a pixel centre of the triangle (0,0) red, (64,0) green, (0,48) blue.
DWORD Interpolated(double x, double y) {
  double g = x / 64.0, b = y / 48.0, r = 1.0 - g - b;
  return Pack(1.0, r, g, b);
}

TEST_F(GlDrawTest, APreTransformedTriangleInterpolatesItsVertexColours) {
  ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
  TLVertex v[3] = {{0, 0, 0.5f, 1, 0xFFFF0000}, {64, 0, 0.5f, 1, 0xFF00FF00}, {0, 48, 0.5f, 1, 0xFF0000FF}};
  ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
  ASSERT_EQ(m_dev->SetVertexShader(kTLFvf), D3D_OK);
  ASSERT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(TLVertex)), D3D_OK);
  ASSERT_EQ(m_dev->EndScene(), D3D_OK);
  ExpectNoGlError();
  const UINT points[][2] = {{8, 8}, {20, 10}, {5, 30}, {2, 40}, {40, 5}};
  for (const auto& p : points) EXPECT_TRUE(Near(Pixel(p[0], p[1]), Interpolated(p[0], p[1]))) << p[0] << "," << p[1];
  // Beyond the long edge the clear colour stays.
  EXPECT_TRUE(Near(Pixel(60, 40), 0xFF000000, 0));
}

TEST_F(GlDrawTest, ATransformedTriangleGoesThroughWorldViewAndProjection) {
  // Projection mapping x 0..64 and y 0..48 (down) onto the screen, z 0..1 as is.
  D3DMATRIX proj{};
  proj._11 = 1.0f / 32, proj._41 = -1;
  proj._22 = -1.0f / 24, proj._42 = 1;
  proj._33 = 1, proj._44 = 1;
  D3DMATRIX world{}, view{};
  world._11 = world._22 = world._33 = world._44 = 1;
  world._41 = 10, world._42 = 5;  // moves everything 10 right and 5 down
  view = world;
  view._41 = view._42 = 0;
  view._43 = 0.25f;  // pushes depth, not position
  struct V {
    float x, y, z;
    DWORD c;
  } v[3] = {{0, 0, 0.25f, 0xFFFF0000}, {64, 0, 0.25f, 0xFF00FF00}, {0, 48, 0.25f, 0xFF0000FF}};
  ASSERT_EQ(m_dev->SetTransform(D3DTS_PROJECTION, &proj), D3D_OK);
  ASSERT_EQ(m_dev->SetTransform(D3DTS_WORLD, &world), D3D_OK);
  ASSERT_EQ(m_dev->SetTransform(D3DTS_VIEW, &view), D3D_OK);
  ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
  ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
  ASSERT_EQ(m_dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
  ASSERT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(V)), D3D_OK);
  ASSERT_EQ(m_dev->EndScene(), D3D_OK);
  ExpectNoGlError();
  const UINT points[][2] = {{18, 13}, {30, 15}, {15, 35}, {40, 8}};
  for (const auto& p : points)
    EXPECT_TRUE(Near(Pixel(p[0], p[1]), Interpolated(p[0] - 10.0, p[1] - 5.0))) << p[0] << "," << p[1];
  EXPECT_TRUE(Near(Pixel(5, 2), 0xFF000000, 0));  // left of and above the moved triangle
}

TEST_F(GlDrawTest, ThePerspectiveDivideLandsVerticesWhereTheMatricesSay) {
  // A perspective projection: x' = x, y' = y, w' = z (eye), z' = z - 1.
  D3DMATRIX proj{};
  proj._11 = 1, proj._22 = 1, proj._33 = 1, proj._34 = 1, proj._43 = -1;
  ASSERT_EQ(m_dev->SetTransform(D3DTS_PROJECTION, &proj), D3D_OK);
  // A square from (-1,-1) to (1,1) at eye depth 2 covers the middle half of the screen.
  struct V {
    float x, y, z;
    DWORD c;
  } v[4] = {{-1, 1, 2, 0xFFFFFFFF}, {1, 1, 2, 0xFFFFFFFF}, {1, -1, 2, 0xFFFFFFFF}, {-1, -1, 2, 0xFFFFFFFF}};
  ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
  ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
  ASSERT_EQ(m_dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
  ASSERT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(V)), D3D_OK);
  ASSERT_EQ(m_dev->EndScene(), D3D_OK);
  // ndc 0.5 -> screen x = (0.5 + 1) / 2 * 64 = 48; -0.5 -> 16. Rows 12..36.
  EXPECT_TRUE(Near(Pixel(17, 13), 0xFFFFFFFF, 0));
  EXPECT_TRUE(Near(Pixel(46, 34), 0xFFFFFFFF, 0));
  EXPECT_TRUE(Near(Pixel(14, 24), 0xFF000000, 0));
  EXPECT_TRUE(Near(Pixel(49, 24), 0xFF000000, 0));
  EXPECT_TRUE(Near(Pixel(32, 10), 0xFF000000, 0));
  EXPECT_TRUE(Near(Pixel(32, 37), 0xFF000000, 0));
}

TEST_F(GlDrawTest, TheDepthTestKeepsTheNearerSurface) {
  struct Case {
    DWORD zfunc;
    BOOL zwrite;
    float clearZ;
    DWORD expected;  // after near red, then far green
  } cases[] = {{D3DCMP_LESSEQUAL, TRUE, 1.0f, 0xFFFF0000},
               {D3DCMP_GREATER, TRUE, 0.0f, 0xFF00FF00},
               {D3DCMP_GREATER, TRUE, 0.5f, 0xFF00FF00},  // red fails, green passes
               {D3DCMP_LESS, TRUE, 0.1f, 0xFF000000},     // neither is nearer than 0.1
               {D3DCMP_LESSEQUAL, FALSE, 1.0f, 0xFF00FF00},  // the red quad left no depth behind
               {D3DCMP_ALWAYS, TRUE, 1.0f, 0xFF00FF00}};
  ASSERT_EQ(m_dev->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE), D3D_OK);
  for (const Case& c : cases) {
    ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, c.clearZ, 0), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_ZFUNC, c.zfunc), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_ZWRITEENABLE, c.zwrite), D3D_OK);
    ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
    Quad(0, 0, 64, 48, 0.2f, 0xFFFF0000);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE), D3D_OK);
    Quad(0, 0, 64, 48, 0.8f, 0xFF00FF00);
    ASSERT_EQ(m_dev->EndScene(), D3D_OK);
    EXPECT_TRUE(Near(Pixel(30, 20), c.expected, 0)) << "zfunc " << c.zfunc << " zwrite " << c.zwrite;
  }
  // Without the depth test everything draws in order.
  ASSERT_EQ(m_dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL), D3D_OK);
  ASSERT_EQ(m_dev->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE), D3D_OK);
  ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
  ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
  Quad(0, 0, 64, 48, 0.2f, 0xFFFF0000);
  Quad(0, 0, 64, 48, 0.8f, 0xFF00FF00);
  ASSERT_EQ(m_dev->EndScene(), D3D_OK);
  EXPECT_TRUE(Near(Pixel(30, 20), 0xFF00FF00, 0));
}

// A clear of the depth alone leaves the stencil as it was, whatever drew or
// cleared it before.
TEST_F(GlDrawTest, DepthClearsLeaveTheStencilAsItWas) {
  const DWORD black = 0xFF000000, red = 0xFFFF0000, green = 0xFF00FF00;
  // A quad over the whole target that draws where the stencil equals `ref`.
  auto where = [&](DWORD ref, DWORD colour) {
    ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, black, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_STENCILENABLE, TRUE), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_STENCILREF, ref), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP), D3D_OK);
    ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
    Quad(0, 0, 64, 48, 0.5f, colour);
    ASSERT_EQ(m_dev->EndScene(), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_STENCILENABLE, FALSE), D3D_OK);
  };
  auto expect = [&](DWORD left, DWORD right, const char* what) {
    EXPECT_TRUE(Near(Pixel(10, 20), left, 0)) << what << ": left";
    EXPECT_TRUE(Near(Pixel(50, 20), right, 0)) << what << ": right";
  };
  // A new depth surface, its depth cleared: drawn where the stencil is 0.
  where(0, red);
  expect(red, red, "new surface");
  // Stencil 1 written by a draw on the left half.
  ASSERT_EQ(m_dev->SetRenderState(D3DRS_STENCILENABLE, TRUE), D3D_OK);
  ASSERT_EQ(m_dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS), D3D_OK);
  ASSERT_EQ(m_dev->SetRenderState(D3DRS_STENCILREF, 1), D3D_OK);
  ASSERT_EQ(m_dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE), D3D_OK);
  ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
  Quad(0, 0, 32, 48, 0.5f, red);
  ASSERT_EQ(m_dev->EndScene(), D3D_OK);
  where(1, green);
  expect(green, black, "after a stencil draw");
  where(0, green);
  expect(black, green, "after a stencil draw, the rest");
  // Cleared to 5 everywhere, then 7 on the left half only.
  ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_STENCIL, black, 1.0f, 5), D3D_OK);
  where(5, green);
  expect(green, green, "after a whole stencil clear");
  const D3DRECT left = {0, 0, 32, 48};
  ASSERT_EQ(m_dev->Clear(1, &left, D3DCLEAR_STENCIL, black, 1.0f, 7), D3D_OK);
  where(7, green);
  expect(green, black, "after a partial stencil clear");
  where(5, green);
  expect(black, green, "after a partial stencil clear, the rest");
  // Stencil and depth cleared together set the stencil everywhere.
  ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, black, 1.0f, 3), D3D_OK);
  where(3, green);
  expect(green, green, "after a depth and stencil clear");
}

TEST_F(GlDrawTest, BlendModesMixSourceAndDestinationAsDirect3DDefinesThem) {
  const double dst[3] = {0x40 / 255.0, 0x80 / 255.0, 0xC0 / 255.0}, da = 1.0;
  const double src[3] = {1.0, 0.0, 0x40 / 255.0}, sa = 0x80 / 255.0;
  struct Case {
    DWORD s, d, op;
    const char* what;
  } cases[] = {
      {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, "alpha"},
      {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD, "additive"},
      {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, D3DBLENDOP_ADD, "modulate"},
      {D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD, "modulate by destination"},
      {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, "reverse subtract"},
      {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_MAX, "max"},
      {D3DBLEND_BOTHSRCALPHA, D3DBLEND_ZERO, D3DBLENDOP_ADD, "both source alpha"},
  };
  ASSERT_EQ(m_dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), D3D_OK);
  for (const Case& c : cases) {
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_SRCBLEND, c.s), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_DESTBLEND, c.d), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_BLENDOP, c.op), D3D_OK);
    ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF4080C0, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
    Quad(0, 0, 64, 48, 0.5f, 0x80FF0040);
    ASSERT_EQ(m_dev->EndScene(), D3D_OK);
    double out[3];
    for (int i = 0; i < 3; ++i) {
      auto factor = [&](DWORD f, bool isSrc) {
        switch (f) {
          case D3DBLEND_ZERO:
            return 0.0;
          case D3DBLEND_ONE:
            return 1.0;
          case D3DBLEND_SRCCOLOR:
            return src[i];
          case D3DBLEND_SRCALPHA:
            return sa;
          case D3DBLEND_INVSRCALPHA:
            return 1 - sa;
          case D3DBLEND_DESTCOLOR:
            return dst[i];
          case D3DBLEND_BOTHSRCALPHA:
            return isSrc ? sa : 1 - sa;
          default:
            return -1.0;
        }
      };
      double fs = factor(c.s, true), fd = c.s == D3DBLEND_BOTHSRCALPHA ? 1 - sa : factor(c.d, false);
      double a = src[i] * fs, b = dst[i] * fd;
      out[i] = c.op == D3DBLENDOP_ADD ? a + b : c.op == D3DBLENDOP_REVSUBTRACT ? b - a : std::fmax(src[i], dst[i]);
    }
    double fsA = c.s == D3DBLEND_SRCALPHA || c.s == D3DBLEND_BOTHSRCALPHA ? sa : c.s == D3DBLEND_ONE ? 1.0
                 : c.s == D3DBLEND_DESTCOLOR ? da : 0.0;
    double fdA = c.s == D3DBLEND_BOTHSRCALPHA ? 1 - sa
                 : c.d == D3DBLEND_INVSRCALPHA ? 1 - sa : c.d == D3DBLEND_ONE ? 1.0 : c.d == D3DBLEND_SRCCOLOR ? sa : 0.0;
    double outA = c.op == D3DBLENDOP_ADD ? sa * fsA + da * fdA
                  : c.op == D3DBLENDOP_REVSUBTRACT ? da * fdA - sa * fsA : std::fmax(sa, da);
    EXPECT_TRUE(Near(Pixel(20, 20), Pack(outA, out[0], out[1], out[2]))) << c.what;
  }
}

TEST_F(GlDrawTest, TheAlphaTestDropsPixelsThatFailTheReference) {
  struct Case {
    DWORD func;
    bool low, high;  // whether alpha 0x40 and alpha 0xC0 pass against 0x80
  } cases[] = {{D3DCMP_GREATEREQUAL, false, true}, {D3DCMP_LESS, true, false}, {D3DCMP_NEVER, false, false},
               {D3DCMP_NOTEQUAL, true, true}};
  ASSERT_EQ(m_dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE), D3D_OK);
  ASSERT_EQ(m_dev->SetRenderState(D3DRS_ALPHAREF, 0x80), D3D_OK);
  for (const Case& c : cases) {
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_ALPHAFUNC, c.func), D3D_OK);
    ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
    Quad(0, 0, 32, 48, 0.5f, 0x40FFFFFF);
    Quad(32, 0, 64, 48, 0.5f, 0xC0FFFFFF);
    ASSERT_EQ(m_dev->EndScene(), D3D_OK);
    EXPECT_TRUE(Near(Pixel(10, 10), c.low ? 0x40FFFFFF : 0xFF000000, 0)) << "func " << c.func;
    EXPECT_TRUE(Near(Pixel(50, 10), c.high ? 0xC0FFFFFF : 0xFF000000, 0)) << "func " << c.func;
  }
}

TEST_F(GlDrawTest, CullingRemovesTrianglesByTheirOnScreenWinding) {
  // Clockwise on screen (y down) is Direct3D's front face.
  TLVertex cw[3] = {{0, 0, 0.5f, 1, 0xFFFFFFFF}, {64, 0, 0.5f, 1, 0xFFFFFFFF}, {0, 48, 0.5f, 1, 0xFFFFFFFF}};
  TLVertex ccw[3] = {cw[0], cw[2], cw[1]};
  struct Case {
    DWORD cull;
    bool cwShown, ccwShown;
  } cases[] = {{D3DCULL_CCW, true, false}, {D3DCULL_CW, false, true}, {D3DCULL_NONE, true, true}};
  ASSERT_EQ(m_dev->SetVertexShader(kTLFvf), D3D_OK);
  for (const Case& c : cases) {
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_CULLMODE, c.cull), D3D_OK);
    for (int which = 0; which < 2; ++which) {
      ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
      ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
      ASSERT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, which ? ccw : cw, sizeof(TLVertex)), D3D_OK);
      ASSERT_EQ(m_dev->EndScene(), D3D_OK);
      bool shown = which ? c.ccwShown : c.cwShown;
      EXPECT_TRUE(Near(Pixel(10, 10), shown ? 0xFFFFFFFF : 0xFF000000, 0)) << "cull " << c.cull << " ccw " << which;
    }
  }
}

TEST_F(GlDrawTest, PresentShowsTheFrameThroughTheFrontBuffer) {
  ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF112233, 1.0f, 0), D3D_OK);
  ASSERT_EQ(m_dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF445566, 1.0f, 0), D3D_OK);
  IDirect3DSurface8* front = nullptr;
  ASSERT_EQ(m_dev->CreateImageSurface(kWidth, kHeight, D3DFMT_A8R8G8B8, &front), D3D_OK);
  ASSERT_EQ(m_dev->GetFrontBuffer(front), D3D_OK);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(front->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_TRUE(Near(static_cast<const DWORD*>(lr.pBits)[0], 0xFF112233, 0));
  front->UnlockRect();
  front->Release();
  EXPECT_TRUE(Near(Pixel(5, 5), 0xFF445566, 0));
}

TEST_F(GlDrawTest, ResetGivesANewBackBufferThatDrawsAtItsOwnSize) {
  m_bb->Release();
  m_bb = nullptr;
  m_read->Release();
  m_read = nullptr;
  D3DPRESENT_PARAMETERS pp = Windowed(32, 16);
  ASSERT_EQ(m_dev->Reset(&pp), D3D_OK);
  ASSERT_EQ(m_dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &m_bb), D3D_OK);
  ASSERT_EQ(m_dev->CreateImageSurface(32, 16, D3DFMT_A8R8G8B8, &m_read), D3D_OK);
  ASSERT_EQ(m_dev->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
  ASSERT_EQ(m_dev->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE), D3D_OK);
  ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
  ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
  Quad(16, 8, 32, 16, 0.5f, 0xFF00FFFF);  // the bottom-right quarter
  ASSERT_EQ(m_dev->EndScene(), D3D_OK);
  EXPECT_TRUE(Near(Pixel(20, 10), 0xFF00FFFF, 0));
  EXPECT_TRUE(Near(Pixel(10, 10), 0xFF000000, 0));
  EXPECT_TRUE(Near(Pixel(20, 5), 0xFF000000, 0));
}

}  // namespace
