// Water and sky drawn through the Direct3D 8 device on the gl back end (EGL
// surfaceless), read back and compared with what is worked out here by
// hand: a water tile whose texture scrolls by speed x elapsed time between
// two frames, and the sky band's colour where its top edge falls in the
// frame.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/math/ev_camera.h"
#include "dx8_test_support.h"
#include "graph/evg_image.h"
#include "scene/tsl_env_skybox.h"
#include "scene/tsl_water_manager.h"

using namespace dx8test;

namespace {

::testing::AssertionResult Near(DWORD got, DWORD want) {
  for (int s = 0; s < 24; s += 8)
    if (std::abs(int((got >> s) & 0xFF) - int((want >> s) & 0xFF)) > 3) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "got 0x%08X, want 0x%08X", got, want);
      return ::testing::AssertionFailure() << buf;
    }
  return ::testing::AssertionSuccess();
}

const DWORD kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kBlack = 0xFF000000u;

class SceneGlTest : public Dx8Test {
 protected:
  SceneGlTest() : Dx8Test("gl") {}
  void SetUp() override {
    Dx8Test::SetUp();
    m_dir = "/tmp/ev_scene_gl_" + std::to_string(getpid());
    ASSERT_EQ(mkdir(m_dir.c_str(), 0700), 0);
    ASSERT_TRUE(Start("[graph.texture.path]\ndir=\"" + m_dir + "\"\n"));
    // Textures are looked for under their directories below the path.
    for (const char* dir : {"/scene", "/scene/texture", "/scene/texture/water", "/sky"})
      ASSERT_EQ(mkdir((m_dir + dir).c_str(), 0700), 0);
    // 8 x 8: columns 0-3 red, 4-7 blue.
    EvImage stripes;
    ASSERT_TRUE(stripes.Create(8, 8, true));
    for (int i = 0; i < 64; ++i) {
      uint8_t* p = stripes.GetPixels() + 4 * i;
      const bool red = (i % 8) < 4;
      p[0] = red ? 255 : 0, p[1] = 0, p[2] = red ? 0 : 255, p[3] = 255;
    }
    ASSERT_TRUE(stripes.SaveBmp((m_dir + "/scene/texture/water/stripes.bmp").c_str()));
    EvImage white;
    ASSERT_TRUE(white.Create(4, 4, true));
    for (int i = 0; i < 64; ++i) white.GetPixels()[i] = 255;
    ASSERT_TRUE(white.SaveBmp((m_dir + "/sky/white.bmp").c_str()));
  }
  void TearDown() override {
    Dx8Test::TearDown();
    if (std::system(("rm -rf " + m_dir).c_str()) != 0) ADD_FAILURE() << "cannot remove " << m_dir;
  }
  std::string m_dir;
};

struct WaterVertex {
  float x, y, z;
  DWORD colour;
  float u, v;
};

// One water tile over the whole target, u running 0..1 left to right.
void DrawWaterTile(ev_graph::EvgDevice* d, TslWaterManager& mgr, uint8_t id) {
  EvMatrix4 identity;
  identity.SetIdentity();
  d->SetTransform(ev_graph::EVGTS_WORLD, identity);
  d->SetTransform(ev_graph::EVGTS_VIEW, identity);
  d->SetTransform(ev_graph::EVGTS_PROJECTION, identity);
  d->SetRenderState(ev_graph::EVGRS_LIGHTING, 0);
  d->SetRenderState(ev_graph::EVGRS_CULL_MODE, 1);
  mgr.SetupRenderStates(mgr.GetWater(id), d, false);
  ev_graph::EvRenderParam p = mgr.GetSlot(id).param;
  const WaterVertex v[4] = {{-1, 1, 0.5f, 0xFFFFFFFFu, 0, 0},
                            {1, 1, 0.5f, 0xFFFFFFFFu, 1, 0},
                            {1, -1, 0.5f, 0xFFFFFFFFu, 1, 1},
                            {-1, -1, 0.5f, 0xFFFFFFFFu, 0, 1}};
  ASSERT_TRUE(d->Clear(false, true, true, kBlack, 1.0f, 0));
  ASSERT_TRUE(d->BeginScene());
  d->BeginRenderParam(p);
  ASSERT_TRUE(d->SetVertexShader(25));
  ASSERT_TRUE(d->DrawPrimitive(ev_graph::EVGPT_TRIANGLEFAN, v, 4, 2));
  d->EndRenderParam(p);
  d->EndScene();
}

TEST_F(SceneGlTest, AWaterTileScrollsItsTextureBySpeedTimesElapsedBetweenFrames) {
  TslWaterManager mgr;
  TslWaterTexture* w = mgr.UseWater(6);
  w->m_file = "water\\stripes.bmp";
  const float unscaled[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) w->m_transform[i] = unscaled[i];
  TslWaterManager::SetSpeed(w, 0.00025f, 0.0f);

  // Columns at u = 0.127, 0.377, 0.627, 0.877 (pixel centres / 320).
  const int xs[4] = {40, 120, 200, 280};
  // Frame 1, offset 0: red where u < 0.5.
  DrawWaterTile(Device(), mgr, 6);
  const DWORD first[4] = {kRed, kRed, kBlue, kBlue};
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Near(Pixel(UINT(xs[i]), 120), first[i])) << "frame 1, x " << xs[i];

  // 1000 ms at 0.00025 per ms: u + 0.25, two texels; 0.877 wraps to 0.127.
  mgr.Update(1000);
  EXPECT_FLOAT_EQ(w->m_transform[6], 0.25f);
  DrawWaterTile(Device(), mgr, 6);
  const DWORD second[4] = {kRed, kBlue, kBlue, kRed};
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Near(Pixel(UINT(xs[i]), 120), second[i])) << "frame 2, x " << xs[i];
}

class SkyGlTest : public SceneGlTest {
 protected:
  // Looking along +Y from the origin, vertical field 1 radian, 320 x 240.
  void DrawSky(TslEnvSky& sky) {
    m_camera.LookAt(EvVector3(0, 0, 0), EvVector3(0, 1, 0), EvVector3(0, 0, 1));
    m_camera.SetProjection(kFov, 320.0f / 240.0f, 1.0f, 10000.0f);
    Device()->SetCamera(&m_camera);
    EvMatrix4 identity;
    identity.SetIdentity();
    Device()->SetTransform(ev_graph::EVGTS_WORLD, identity);
    ASSERT_TRUE(Device()->Clear(false, true, true, kBlack, 1.0f, 0));
    ASSERT_TRUE(Device()->BeginScene());
    sky.Draw(&m_camera, Device());
    Device()->EndScene();
  }
  // The frame row of height z on the band at distance r straight ahead.
  static double Row(double z, double r) { return (1.0 - z / r / std::tan(kFov / 2)) / 2.0 * 240.0; }

  static constexpr float kFov = 1.0f;
  ev_base::EvCamera m_camera;
};

TEST_F(SkyGlTest, TheBandShowsItsColourFromItsTopEdgeDownAndTheClearColourAbove) {
  TslEnvSkyBox sky;
  sky.SetTexture("sky\\white.bmp");
  sky.SetColor(0xFF4080C0u);
  DrawSky(sky);
  // Radius 4500, top 1500 above the eye: row (1 - (1/3)/tan 0.5) / 2 x 240.
  const double top = Row(1500, 4500);
  ASSERT_GT(top, 20.0);
  EXPECT_TRUE(Near(Pixel(160, 2), kBlack));
  EXPECT_TRUE(Near(Pixel(160, UINT(top - 4)), kBlack));
  EXPECT_TRUE(Near(Pixel(160, UINT(top + 4)), 0xFF4080C0u));
  EXPECT_TRUE(Near(Pixel(160, 120), 0xFF4080C0u));
  EXPECT_TRUE(Near(Pixel(160, UINT(240 - top + 4)), kBlack));
}

TEST_F(SkyGlTest, ASmallerBandIsLoweredBelowTheEye) {
  TslEnvSkyBox sky;
  sky.SetTexture("sky\\white.bmp");
  sky.SetColor(0xFF20C040u);
  DrawSky(sky);  // binds and builds the default band first
  sky.BuildBand(1500);
  sky.SetColor(0xFF20C040u);
  DrawSky(sky);
  // Height 1000, lowered by 1000: z from -1500 to -500 at distance 1500.
  const double top = Row(-500, 1500);
  EXPECT_TRUE(Near(Pixel(160, 120), kBlack));
  EXPECT_TRUE(Near(Pixel(160, UINT(top - 4)), kBlack));
  EXPECT_TRUE(Near(Pixel(160, UINT(top + 4)), 0xFF20C040u));
}

TEST_F(SkyGlTest, AtOpacityZeroNothingIsDrawn) {
  TslEnvSkyBox sky;
  sky.SetTexture("sky\\white.bmp");
  sky.SetColor(0xFFFFFFFFu);
  sky.SetOpacity(0.0f);
  DrawSky(sky);
  EXPECT_TRUE(Near(Pixel(160, 120), kBlack));
}

}  // namespace
