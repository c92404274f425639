// Debug text and generated shapes drawn through the gl back end (EGL
// surfaceless, llvmpipe): the frame is read back whole and compared with
// places worked out here from the font's measured extent and from the
// sphere's projected outline.
#include <evplat/d3d8/d3d8_gl.h>

#include <cmath>
#include <vector>

#include "dx8_test_support.h"
#include "graph/dx8/evg_debug_font.h"
#include "graph/evg_geometry.h"

using namespace dx8test;

namespace {

class GlTextTest : public Dx8Test {
 protected:
  GlTextTest() : Dx8Test("gl") {}
  void SetUp() override {
    Dx8Test::SetUp();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Device()->SetRenderState(ev_graph::EVGRS_LIGHTING, 0));
    ASSERT_TRUE(Device()->SetRenderState(ev_graph::EVGRS_DEPTH_TEST, 0));
  }
  void TearDown() override {
    if (Platform()) {
      EXPECT_EQ(EvD3D8GlTakeError(Platform()), 0u) << "a GL error was left behind";
    }
    Dx8Test::TearDown();
  }

  // The whole back buffer, row by row, as packed ARGB.
  std::vector<DWORD> Frame(UINT* width, UINT* height) {
    std::vector<DWORD> out = BackBuffer(width, height);
    for (DWORD& pixel : out) pixel |= 0xFF000000u;
    return out;
  }

  std::vector<DWORD> DrawTextFrame(float x, float y, const char* text) {
    EXPECT_TRUE(Device()->Clear(false, true, true, 0xFF000000u, 1.0f, 0));
    EXPECT_TRUE(Device()->BeginScene());
    EXPECT_EQ(Device()->DrawText(x, y, 0xFFFFFFFFu, text, 0), S_OK);
    Device()->EndScene();
    UINT w = 0, h = 0;
    return Frame(&w, &h);
  }
};

TEST_F(GlTextTest, AStringLandsInsideItsMeasuredExtentAndNowhereElse) {
  const float x0 = 40.0f, y0 = 50.0f;
  float w = 0, h = 0;
  Device()->GetDebugFont()->GetTextExtent("Hello, 42", &w, &h);
  ASSERT_GT(w, 0.0f);
  std::vector<DWORD> frame = DrawTextFrame(x0, y0, "Hello, 42");
  ASSERT_EQ(frame.size(), 320u * 240u);
  int inside = 0, outside = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      if (frame[size_t(y) * 320 + size_t(x)] == 0xFF000000u) continue;
      const bool in = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
      (in ? inside : outside)++;
      // Every lit pixel is the text's colour: the glyphs are drawn opaque.
      EXPECT_EQ(frame[size_t(y) * 320 + size_t(x)], 0xFFFFFFFFu) << x << "," << y;
    }
  EXPECT_GT(inside, 9 * 6) << "every glyph leaves some ink";
  EXPECT_EQ(outside, 0);
}

TEST_F(GlTextTest, AControlCharacterIsSkippedWithoutMoving) {
  const std::vector<DWORD> plain = DrawTextFrame(10.0f, 10.0f, "AB");
  const std::vector<DWORD> skipped = DrawTextFrame(10.0f, 10.0f, "A\x01\x02" "B");
  EXPECT_EQ(plain, skipped);
  const std::vector<DWORD> spaced = DrawTextFrame(10.0f, 10.0f, "A B");
  EXPECT_NE(plain, spaced);
}

TEST_F(GlTextTest, ANewlineStartsTheNextRowAtTheStartingX) {
  float w = 0, h = 0;
  Device()->GetDebugFont()->GetTextExtent("A", &w, &h);
  const std::vector<DWORD> two = DrawTextFrame(10.0f, 10.0f, "A\nA");
  const std::vector<DWORD> one = DrawTextFrame(10.0f, 10.0f, "A");
  const std::vector<DWORD> lower = DrawTextFrame(10.0f, 10.0f + h, "A");
  for (size_t i = 0; i < two.size(); ++i) {
    const bool lit = one[i] != 0xFF000000u || lower[i] != 0xFF000000u;
    ASSERT_EQ(two[i] != 0xFF000000u, lit) << i;
  }
}

TEST_F(GlTextTest, AGeneratedSphereCoversItsProjectedDisc) {
  ev_graph::EvgGeometry geometry;
  ev_graph::EvgMesh* sphere = geometry.CreateSphereMesh(ev_graph::EVGVF_XYZ | ev_graph::EVGVF_DIFFUSE, 50.0f,
                                                        0xFFFF0000u, 0);
  ASSERT_NE(sphere, nullptr);
  EvMatrix4 identity, ortho;
  identity.SetIdentity();
  // One unit a pixel around the centre of the 320 x 240 target.
  ortho.Zero();
  ortho.SetElement(0, 0, 2.0f / 320.0f);
  ortho.SetElement(1, 1, 2.0f / 240.0f);
  ortho.SetElement(2, 2, 1.0f / 200.0f);
  ortho.SetElement(3, 2, 0.5f);
  ortho.SetElement(3, 3, 1.0f);
  Device()->SetTransform(ev_graph::EVGTS_WORLD, identity);
  Device()->SetTransform(ev_graph::EVGTS_VIEW, identity);
  Device()->SetTransform(ev_graph::EVGTS_PROJECTION, ortho);
  ASSERT_TRUE(Device()->SetRenderState(ev_graph::EVGRS_CULL_MODE, D3DCULL_NONE));
  ASSERT_TRUE(Device()->Clear(false, true, true, 0xFF000000u, 1.0f, 0));
  ASSERT_TRUE(Device()->BeginScene());
  sphere->Draw(Device());
  Device()->EndScene();
  ev_graph::EvgMesh::Free(sphere);
  UINT w = 0, h = 0;
  const std::vector<DWORD> frame = Frame(&w, &h);
  ASSERT_EQ(frame.size(), 320u * 240u);
  int checked = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      // Pixel centres against the outline; the 20 flat sides of the
      // outline stay within 50 (1 - cos 9 degrees) < 0.7 of the circle.
      const double d = std::hypot(x + 0.5 - 160.0, y + 0.5 - 120.0);
      const DWORD p = frame[size_t(y) * 320 + size_t(x)];
      if (d < 48.5) {
        ASSERT_EQ(p, 0xFFFF0000u) << x << "," << y;
        ++checked;
      } else if (d > 51.0) {
        ASSERT_EQ(p, 0xFF000000u) << x << "," << y;
      }
    }
  EXPECT_GT(checked, 7000);  // pi x 48.5^2 is about 7,390
}

}  // namespace
