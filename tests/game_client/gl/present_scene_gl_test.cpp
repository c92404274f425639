// The sample scene loaded through the client's scene engine as a present
// scene and drawn on the gl back end: where the yard's ground projects, the
// picture is no longer the clear colour, and the scene's draw collection and
// walk-block overlay ran with it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "actor/actor_sys.h"
#include "base/core/ev_base.h"
#include "base/core/ev_memory.h"
#include "base/math/ev_camera.h"
#include "graph/evg_graph.h"
#include "present/present_scene.h"
#include "shared/gs_scene/gs_scene.h"
#include "sample_client_gl_support.h"
#include "present/present.h"
#include "sdk/scene/scene_camera_support.h"
#include "support/call_log.h"

namespace present_scene_gl_test {

namespace {

constexpr int kWidth = 320, kHeight = 240;
constexpr uint32_t kClear = 0xFF6080B0u;

// The engines of the client that draw a map: window, graph on the Direct3D 8
// device, actors, and the client's scene engine.
const char* const kEngines =
    "+[base.engine]\nwindow=local,EvWindowMgr\ngraph=local,EvGraph\nactor=local,EvEngineActor\n"
    "scene=local,CPresentSceneMgr\n"
    "[window.device]\nClassName=EvWin32Window\nCreateWnd=main\n"
    "[main]\nTitle=present\nx=0\ny=0\nw=320\nh=240\n"
    "[graph.device]\nClassName=EvgDeviceD3D8\nFramework=EventFramework\nAutoCreate=1\n"
    "[graph.texture.path]\npacked=packed/texture\n";

using scenetest::Vec;

// The camera below, worked out again: from 700 south-west of the yard and
// 600 above, looking at 60 above it, a vertical field of 0.8 radians.
const Vec kFocus = {2600, 2600, 96};
const Vec kEye = {kFocus.x - 700, kFocus.y - 700, kFocus.z + 600};
const Vec kTarget = {kFocus.x, kFocus.y, kFocus.z + 60};

void Project(Vec p, int& px, int& py) {
  const scenetest::ScreenPoint at = scenetest::ProjectLookAt(p, kEye, kTarget, 0.8, kWidth, kHeight);
  px = static_cast<int>(at.x);
  py = static_cast<int>(at.y);
}

int Distance(uint32_t a, uint32_t b) {
  int d = 0;
  for (int shift : {0, 8, 16}) d += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
  return d;
}

class PresentSceneGlTest : public dx8test::SampleClientGlTest {
 protected:
  void SetUp() override {
    Dx8Test::SetUp();
    StartInClientFolder(kEngines);
    if (HasFatalFailure()) return;
    m_engine = dynamic_cast<CPresentSceneMgr*>(EvGetBase()->FindEngine("Tessaline"));
  }
  void TearDown() override {
    if (m_engine && m_scene) m_engine->DestroyScene(m_scene);
    SampleClientGlTest::TearDown();
  }

  CPresentSceneMgr* m_engine = nullptr;
  CPresentScene* m_scene = nullptr;
};

TEST_F(PresentSceneGlTest, TheSampleSceneDrawnAsAPresentSceneCoversTheClearColourWhereTheGroundProjects) {
  ASSERT_NE(m_engine, nullptr) << "the client's scene engine is \"Tessaline\"";
  m_scene = dynamic_cast<CPresentScene*>(m_engine->LoadScene("packed/scene/sample/sample.scn", false, false));
  ASSERT_NE(m_scene, nullptr);
  // The area managers come with the scene system only.
  EXPECT_EQ(m_scene->GetSceneAreaMgr() != nullptr, FindGsScene() != nullptr);
  // A blocked tile under the yard: its box is drawn after each pass.
  uint8_t* grid = static_cast<uint8_t*>(EvMalloc(1));
  grid[0] = 1;
  int32_t tx = 0, ty = 0;
  m_scene->WorldToTile(2600, 2600, tx, ty);
  m_scene->SetWalkBlock(tx, ty, 0, grid);

  ev_base::EvCamera camera;
  camera.SetProjection(0.8f, static_cast<float>(kWidth) / kHeight, 10.0f, 8000.0f);
  camera.LookAt(EvVector3(kEye.x, kEye.y, kEye.z), EvVector3(kTarget.x, kTarget.y, kTarget.z), EvVector3(0, 0, 1));
  camera.UpdateFrustum();
  CallLog().clear();
  for (int f = 0; f < 3; ++f) {
    EvGetBase()->Tick();
    m_scene->UpdateViewer(EvVector3(kFocus.x, kFocus.y, 0.0f));
    m_device->SetCamera(&camera);
    ASSERT_TRUE(m_device->Clear(false, true, true, kClear, 1.0f, 0));
    ASSERT_TRUE(m_device->BeginScene());
    m_scene->Render(&camera, m_device, 2);
    m_scene->Render(&camera, m_device, 1);
    m_device->EndScene();
  }
  EXPECT_FALSE(m_scene->GetVisibleBlocks().empty());
  // The scene's draw collection asks the present system it was opened with
  // for the creatures (none here: that system shows no scene).
  EXPECT_EQ(m_scene->GetPresent(), GetPresent());

  // Ground points of the yard around the focus project inside the picture;
  // none of them shows the clear colour.
  const Vec points[] = {{2600, 2600, 96}, {2500, 2700, 96}, {2700, 2500, 96}, {2450, 2450, 96}};
  for (const Vec& p : points) {
    int px = 0, py = 0;
    Project(p, px, py);
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y << " at pixel " << px << "," << py);
    ASSERT_TRUE(px >= 0 && px < kWidth && py >= 0 && py < kHeight);
    EXPECT_GT(Distance(Pixel(px, py), kClear), 30);
  }
}

}  // namespace

}  // namespace present_scene_gl_test
