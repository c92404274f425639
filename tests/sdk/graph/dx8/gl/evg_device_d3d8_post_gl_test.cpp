// Post effects of the Direct3D 8 device drawn through the gl back end: a
// frame draws known quads into post back, Redraw writes the effect to the
// back buffer, and the pixels read back are compared with colours worked out
// here from the luminance weights, the glow mix and the overdraw colours.
#include <evplat/d3d8/d3d8_gl.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "dx8_test_support.h"

namespace evg_device_d3d8_post_gl_test {

using namespace dx8test;

namespace {

struct TLVertex {
  float x, y, z, rhw;
  DWORD color;
};

int Channel(DWORD c, int shift) { return int((c >> shift) & 0xFF); }

::testing::AssertionResult Near(DWORD got, DWORD want, int tolerance) {
  for (int s = 0; s < 24; s += 8)
    if (std::abs(Channel(got, s) - Channel(want, s)) > tolerance) {
      char buf[96];
      std::snprintf(buf, sizeof buf, "got 0x%08X, want 0x%08X (+-%d)", got, want, tolerance);
      return ::testing::AssertionFailure() << buf;
    }
  return ::testing::AssertionSuccess();
}

DWORD Rgb(double r, double g, double b) {
  auto q = [](double v) { return DWORD(std::lround(std::fmin(std::fmax(v, 0.0), 1.0) * 255.0)); };
  return 0xFF000000u | (q(r) << 16) | (q(g) << 8) | q(b);
}

double Lum(double r, double g, double b) { return 0.27 * r + 0.67 * g + 0.06 * b; }

class PostGlTest : public Dx8Test {
 protected:
  PostGlTest() : Dx8Test("gl") {}
  void SetUp() override {
    Dx8Test::SetUp();
    ASSERT_TRUE(Start());
    s_test = this;
    s_quads.clear();
    s_probes.clear();
    EventFramework::s_renderScene = Scene;
  }
  void TearDown() override {
    if (Platform()) {
      EXPECT_EQ(EvD3D8GlTakeError(Platform()), 0u) << "a GL error was left behind";
    }
    EventFramework::s_renderScene = nullptr;
    s_test = nullptr;
    Dx8Test::TearDown();
  }
  void TurnOn(int mode) {
    Device()->m_bPostEffectOn = 1;
    Device()->m_bPostEffectRequest = 1;
    Device()->m_iRedrawMode = mode;
  }

  struct Draw {
    std::vector<TLVertex> vertices;  // a triangle list
  };
  // Draws each queued list, runs Redraw, then reads the probes.
  static void Scene(ev_graph_dx8::EvgDeviceD3D8* device) {
    device->SetRenderState(ev_graph::EVGRS_LIGHTING, 0);
    device->SetRenderState(ev_graph::EVGRS_CULL_MODE, D3DCULL_NONE);
    device->SetRenderState(ev_graph::EVGRS_DEPTH_TEST, 0);
    // The diffuse colour alone, with no texture left from the last Redraw.
    ev_graph::EvRenderParam plain;
    plain.twoSided = 1;  // both windings, whatever the last parameter left
    plain.stageCount = 1;
    plain.stages[0].colorOp = ev_graph::EVGTOP_SELECTARG1;
    plain.stages[0].colorArg1 = ev_graph::EVGTA_DIFFUSE;
    plain.stages[0].alphaOp = ev_graph::EVGTOP_SELECTARG1;
    plain.stages[0].alphaArg1 = ev_graph::EVGTA_DIFFUSE;
    device->BeginRenderParam(plain);
    for (const Draw& d : s_quads) {
      device->SetVertexShader(ev_graph::EVGVF_XYZRHW | ev_graph::EVGVF_DIFFUSE);
      device->DrawPrimitive(ev_graph::EVGPT_TRIANGLELIST, d.vertices.data(), int32_t(d.vertices.size()),
                            int32_t(d.vertices.size() / 3));
    }
    device->Redraw();
    for (Probe& p : s_probes) p.got = s_test->Pixel(p.x, p.y);
  }
  static Draw Rect(float x0, float y0, float x1, float y1, DWORD colour) {
    return Draw{{{x0, y0, 0.5f, 1, colour}, {x1, y0, 0.5f, 1, colour}, {x1, y1, 0.5f, 1, colour},
                 {x0, y0, 0.5f, 1, colour}, {x1, y1, 0.5f, 1, colour}, {x0, y1, 0.5f, 1, colour}}};
  }
  struct Probe {
    UINT x, y;
    DWORD got;
  };

  static PostGlTest* s_test;
  static std::vector<Draw> s_quads;
  static std::vector<Probe> s_probes;
};

PostGlTest* PostGlTest::s_test = nullptr;
std::vector<PostGlTest::Draw> PostGlTest::s_quads;
std::vector<PostGlTest::Probe> PostGlTest::s_probes;

TEST_F(PostGlTest, EachTintShowsTheLuminanceInItsChannels) {
  // A known colour on the left half, black on the right.
  const double r = 0x33 / 255.0, g = 0x66 / 255.0, b = 0x99 / 255.0;
  const double y = Lum(r, g, b);
  const struct {
    int mode;
    double cr, cg, cb;
  } cases[] = {{1, 1, 1, 1}, {2, 1, 0, 0}, {3, 0, 1, 0}, {4, 0, 0, 1}, {5, 1, 1, 0}, {6, 0, 1, 1}, {7, 1, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    TurnOn(c.mode);
    Device()->m_dwClearColor = 0xFF000000u;
    s_quads = {Rect(0, 0, 160, 240, 0xFF336699u)};
    s_probes = {{80, 120, 0}, {240, 120, 0}};
    ASSERT_EQ(Device()->RenderScene(), 0);
    EXPECT_TRUE(Near(s_probes[0].got, Rgb(y * c.cr, y * c.cg, y * c.cb), 3));
    EXPECT_TRUE(Near(s_probes[1].got, 0xFF000000u, 1));
  }
}

TEST_F(PostGlTest, GlowAddsTheBlurredImageWeightedByItsSquaredLuminance) {
  // One colour over the whole screen: the small image and its blur keep it,
  // so each channel becomes 0.8 c + lum(c)^2 c.
  const struct {
    DWORD colour;
  } cases[] = {{0xFF336699u}, {0xFFC0C0C0u}, {0xFF204010u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colour);
    TurnOn(0);
    const double r = Channel(c.colour, 16) / 255.0, g = Channel(c.colour, 8) / 255.0, b = Channel(c.colour, 0) / 255.0;
    const double l = Lum(r, g, b);
    s_quads = {Rect(0, 0, 320, 240, c.colour)};
    s_probes = {{160, 120, 0}, {10, 200, 0}};
    ASSERT_EQ(Device()->RenderScene(), 0);
    const DWORD want = Rgb(0.8 * r + l * l * r, 0.8 * g + l * l * g, 0.8 * b + l * l * b);
    EXPECT_TRUE(Near(s_probes[0].got, want, 4));
    EXPECT_TRUE(Near(s_probes[1].got, want, 4));
  }
}

TEST_F(PostGlTest, GlowAddsLightAlongABrightEdge) {
  // White right half on black. Far from the edge the dark side stays black
  // and the bright side saturates (0.8 + 1). Pixel 160 samples the scene
  // half-way between a black and a white texel, so the scene gives 0.8 x 0.5;
  // the blurred small image adds its own cubed share on top of that.
  TurnOn(0);
  Device()->m_dwClearColor = 0xFF000000u;
  s_quads = {Rect(160, 0, 320, 240, 0xFFFFFFFFu)};
  s_probes = {{20, 120, 0}, {160, 120, 0}, {300, 120, 0}};
  ASSERT_EQ(Device()->RenderScene(), 0);
  EXPECT_TRUE(Near(s_probes[0].got, 0xFF000000u, 1));
  const int sceneShare = int(std::lround(0.8 * 0.5 * 255));
  EXPECT_GT(Channel(s_probes[1].got, 8), sceneShare + 2) << std::hex << s_probes[1].got;
  EXPECT_LT(Channel(s_probes[1].got, 8), int(0.8 * 255)) << std::hex << s_probes[1].got;
  EXPECT_TRUE(Near(s_probes[2].got, 0xFFFFFFFFu, 1));
}

TEST_F(PostGlTest, OverdrawCountsEachDrawOncePerPixel) {
  const struct {
    const char* what;
    std::vector<Draw> draws;
    DWORD left, right;  // colours shown at (80, 120) and (240, 120)
    double percent;
  } cases[] = {
      {"two full-screen draws", {Rect(0, 0, 320, 240, 0xFF102030u), Rect(0, 0, 320, 240, 0xFF405060u)},
       0xFF00E6C8u, 0xFF00E6C8u, 200.0},
      {"one draw covering its pixels twice",
       {Draw{[] {
          Draw a = Rect(0, 0, 320, 240, 0xFFFFFFFFu), b = Rect(0, 0, 320, 240, 0xFF00FF00u);
          a.vertices.insert(a.vertices.end(), b.vertices.begin(), b.vertices.end());
          return a.vertices;
        }()}},
       0xFF00C800u, 0xFF00C800u, 100.0},
      {"a half-screen draw", {Rect(0, 0, 160, 240, 0xFFFF0000u)}, 0xFF00C800u, 0xFF000000u, 50.0},
      {"nothing drawn", {}, 0xFF000000u, 0xFF000000u, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TurnOn(8);
    s_quads = c.draws;
    s_probes = {{80, 120, 0}, {240, 120, 0}};
    ASSERT_EQ(Device()->RenderScene(), 0);
    EXPECT_TRUE(Near(s_probes[0].got, c.left, 0));
    EXPECT_TRUE(Near(s_probes[1].got, c.right, 0));
    EXPECT_NEAR(Device()->GetOverdrawPercent(), c.percent, 1e-3);
    EXPECT_EQ(Device()->GetFrameRedrawMode(), 0);
  }
}

TEST_F(PostGlTest, CountsPastEightShowTheLastColour) {
  TurnOn(8);
  s_quads.assign(10, Rect(0, 0, 320, 240, 0xFF808080u));
  s_probes = {{5, 5, 0}};
  ASSERT_EQ(Device()->RenderScene(), 0);
  EXPECT_TRUE(Near(s_probes[0].got, 0xFF3C00FFu, 0));
  EXPECT_NEAR(Device()->GetOverdrawPercent(), 1000.0, 1e-3);
}

}  // namespace

}  // namespace evg_device_d3d8_post_gl_test
