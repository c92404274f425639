// The follow camera: its settings, the keys, the drag and the wheel, the
// automatic turn, the pull-in before a wall and the ease back out, and the
// fading of the player's own model.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/data/ev_ini.h"
#include "base/math/ev_camera.h"
#include "client_events.h"
#include "game_client.h"
#include "game_client/present/present_test_support.h"
#include "gs_loginsession/game_stage_game.h"
#include "present/camera.h"
#include "present/present.h"
#include "present/present_scene.h"
#include "scene/tsl_block_graph.h"
#include "scene/tsl_env_skybox.h"
#include "scene/tsl_scene_graph.h"
#include "graph/evg_geometry.h"
#include "graph/window.h"
#include "shared/gs_scene/gs_scene.h"
#include "base/math/evm_vertex.h"
#include "present/present_cache.h"
#include "present/present_event.h"
#include "present_parts_reset.h"

using presenttest::PresentTest;

namespace {

const float kDeg = 0.017453292f;

// The scene system's view tables of two levels: the camera planes of level
// 0 are (2, 1000), of level 1 (4, 2500).
const char kViewTables[] =
    "WorldSceneId = 1\nWorldSceneGridSize = 300\nEctypeGridSize = 300\nLoadObjMaxNumPreFrame = 7\n"
    "Graph_ViewDistance_Fog_Near = {1, 2}\nGraph_ViewDistance_Fog_Far = {3, 4}\n"
    "Graph_ViewDistance_Model_Alpha = {5, 6}\nGraph_ViewDistance_Model_Show = {7, 8}\n"
    "Graph_ViewDistance_LOD0 = {9, 10}\nGraph_ViewDistance_LOD1 = {11, 12}\n"
    "Graph_ViewDistance_LOD2 = {13, 14}\nGraph_ViewDistance_Camear_Near = {2, 4}\n"
    "Graph_ViewDistance_Camear_Far = {1000, 2500}\n";

class CameraTest : public PresentTest {
 protected:
  CameraTest() {
    m_moreSystems = "scene = \"CGsSceneClt\"\n";
    m_moreFiles.push_back({"local/common/scene/scenes.csv",
                           "ID,Name,File,MonsterFile,AreaFile,PkAreaFile,PathData,Sky,Desc\n"
                           "1,meadow,scene\\meadow\\meadow.scn,,,,,,\n"});
    m_moreFiles.push_back({"local/common/scene/scene_config.lua", kViewTables});
  }
  void SetUp() override {
    PresentTest::SetUp();
    ASSERT_EQ(present.Init(nullptr, nullptr), 1) << All();
    camera = GetCamera();
    ASSERT_EQ(camera->m_pCamera, &client->GetCamera());
    lines.clear();
  }
  void TearDown() override {
    if (wall) {
      present.SetScene(nullptr);
      wall->Close();
      delete wall;
    }
    PresentTest::TearDown();
  }
  ev_base::EvIni& Role() { return client->GetUserSettings(); }
  ev_base::EvIni& Common() { return client->GetSettings(); }
  void Key(const EvEvent* event, int32_t trigger, int32_t step) {
    GetEventBroadcast()->BroadcastEvent2(event, EvArg('i', trigger), EvArg('i', step));
  }
  // Ticks without moving the point the camera looks at.
  void Tick(uint32_t dt) { camera->Tick(dt, camera->m_vTarget); }

  // A one-block scene: flat ground at height 0 up to x = kWallX, where the
  // ground rises 8 x `step` units within the next 40 (the full 255 is a wall
  // for every ray below 2040).
  static constexpr float kWallX = 2000.0f;
  CPresentScene* Walled(uint8_t step = 255) {
    wall = new CPresentScene();
    wall->Init(nullptr);
    EXPECT_TRUE(wall->AllocBlockMaps(1, 1, 0, 0));
    TslBlockMap* map = wall->GetBlockMapRaw(0, 0);
    map->m_id = 1;
    map->SetFileName("blk_0_0");
    TslBlockGraph* block = static_cast<TslBlockGraph*>(wall->CreateBlock(map));
    map->m_pBlock = block;
    block->CreateNew(false, 0, 0);
    const int wallVertex = static_cast<int>(kWallX / 40.0f);
    for (int y = 0; y < 129; ++y)
      for (int x = 0; x < 129; ++x)
        block->HeightPair(x, y)[0] = block->HeightPair(x, y)[1] = uint8_t(x > wallVertex ? step : 0);
    block->Build(false, true);
    wall->Render(nullptr, nullptr, 2);
    return wall;
  }
  // The level camera's yaw that puts it on the +x side of its target, -1
  // when none of the four does.
  float YawTowardWall() {
    float toward = -1.0f;
    for (float yaw : {0.0f, 90.0f, 180.0f, 270.0f}) {
      client->GetCamera().SetYaw(yaw * kDeg);
      client->GetCamera().SetPitch(90.0f * kDeg);
      EvVector3 origin, dir;
      client->GetCamera().GetCenterRay(origin, dir);
      if (-dir.x > 0.999f) toward = yaw;
    }
    return toward;
  }
  // Where a ray from `start` along the horizontal +x meets the wall.
  static float WallHit(const EvVector3& start) { return kWallX - start.x + start.z / (2040.0f / 40.0f); }

  CCamera* camera = nullptr;
  CPresentScene* wall = nullptr;
};

// ---- settings ----

struct LoadCase {
  const char* name;
  const char* role;  // the role file's [camera]
  float rotateX, distance, minDistance;
};

const LoadCase kLoadCases[] = {
    {"a saved distance of 600 is loaded as 450", "Distance = 600\nRotateX = 40\n", 40, 450, 150},
    {"a pitch of 10 is loaded as 30", "Distance = 200\nRotateX = 10\n", 30, 200, 150},
    {"the file's own bounds count", "Distance = 100\nRotateX = 70\nMinDistance = 120\nMaxRotateX = 80\n", 70, 120,
     120},
    {"missing keys keep what is in use", "", 45, 300, 150},
};

TEST_F(CameraTest, LoadingClampsTheSavedViewAndForgetsTheOneTimeKeys) {
  for (const LoadCase& c : kLoadCases) {
    SCOPED_TRACE(c.name);
    ResetPresentParts();
    ASSERT_EQ(camera->Init(&present), 1);
    Role().DeleteSection("camera");
    Role().SetString("camera", "RotateZ", "30", true);
    const std::string text = c.role;
    for (size_t at = 0; at < text.size();) {
      const size_t eq = text.find(" = ", at), end = text.find('\n', at);
      Role().SetString("camera", text.substr(at, eq - at).c_str(), text.substr(eq + 3, end - eq - 3).c_str(), true);
      at = end + 1;
    }
    camera->LoadConfig();
    EXPECT_FLOAT_EQ(camera->m_fRotateZ, 30.0f);
    EXPECT_FLOAT_EQ(camera->m_fRotateX, c.rotateX);
    EXPECT_FLOAT_EQ(camera->m_fDistance, c.distance);
    EXPECT_FLOAT_EQ(camera->m_Config.fMinDistance, c.minDistance);
    // The engine camera took the view.
    EXPECT_NEAR(client->GetCamera().GetYaw(), 30.0f * kDeg, 1e-5f);
    EXPECT_NEAR(client->GetCamera().GetPitch(), c.rotateX * kDeg, 1e-5f);
    EXPECT_FLOAT_EQ(client->GetCamera().m_fDistance, c.distance);
    EXPECT_FLOAT_EQ(client->GetCamera().m_fHeight, 20.0f);
    // Read once: the bounds are gone from the file, the view stays.
    EXPECT_FALSE(Role().FindItem("camera", "MinDistance"));
    EXPECT_FALSE(Role().FindItem("camera", "MaxRotateX"));
    EXPECT_TRUE(Role().FindItem("camera", "RotateZ"));
  }
}

TEST_F(CameraTest, TheProjectionTakesTheViewPlanesOfTheViewLevel) {
  ASSERT_NE(FindGsScene(), nullptr) << All();
  struct Case {
    const char* name;
    int level;  // -100: no key
    float nearPlane, farPlane;
  } cases[] = {
      {"level 0", 0, 2.0f, 1000.0f},
      {"level 1", 1, 4.0f, 2500.0f},
      {"no key: level 1", -100, 4.0f, 2500.0f},
      {"beyond the tables", 2, 3.0f, 5000.0f},
      {"negative", -1, 3.0f, 5000.0f},
  };
  Role().SetFloat("camera", "FOV", 60.0f, true);
  camera->LoadConfig();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.level == -100) Common().DeleteItem("Graph", "ViewDistance", true);
    else Common().SetInt("Graph", "ViewDistance", c.level, true);
    camera->LoadConfig();
    EXPECT_FLOAT_EQ(client->GetCamera().m_fNear, c.nearPlane);
    EXPECT_FLOAT_EQ(client->GetCamera().m_fFar, c.farPlane);
    // FOV was read once, and kept.
    EXPECT_NEAR(client->GetCamera().m_fFov, 60.0f * kDeg, 1e-5f);
  }
}

TEST_F(CameraTest, LoadingSizesTheSceneSkyInsideTheFarPlane) {
  ASSERT_NE(FindGsScene(), nullptr) << All();
  // Without a scene nothing is sized, and nothing fails.
  camera->LoadConfig();
  present.SetScene(Walled());
  TslEnvSkyBox* sky = wall->GetSky(0);
  ASSERT_NE(sky, nullptr);
  EXPECT_FLOAT_EQ(sky->GetSize(), TslEnvSky::DEFAULT_BAND_RADIUS);
  for (int level : {0, 1, 5}) {
    SCOPED_TRACE(level);
    Common().SetInt("Graph", "ViewDistance", level, true);
    camera->LoadConfig();
    const float farPlane = client->GetCamera().m_fFar;
    EXPECT_FLOAT_EQ(sky->GetSize(), farPlane - 400.0f);
    // The band is rebuilt at that radius.
    ASSERT_NE(sky->GetBand(), nullptr);
    float widest = 0.0f, p[3];
    for (int32_t i = 0; i < sky->GetBand()->vertexCount; ++i) {
      sky->GetBand()->GetPosition(i, p);
      widest = std::max(widest, std::sqrt(p[0] * p[0] + p[1] * p[1]));
    }
    EXPECT_NEAR(widest, farPlane - 400.0f, 0.01f * farPlane);
  }
  // The second sky keeps its own size.
  EXPECT_FLOAT_EQ(wall->GetSky(1)->GetSize(), TslEnvSky::DEFAULT_BAND_RADIUS);
}

TEST_F(CameraTest, SavingWritesOnlyTheViewKeysTheFileAlreadyHas) {
  Role().DeleteSection("camera");
  Role().SetString("camera", "RotateZ", "1", true);
  Role().SetString("camera", "Distance", "1", true);
  camera->m_fRotateZ = 123.5f;
  camera->m_fRotateX = 44.0f;
  camera->m_fDistance = 222.25f;
  camera->SaveConfig();
  char text[64] = {0};
  ASSERT_TRUE(Role().GetText("camera", "RotateZ", text, sizeof(text)));
  EXPECT_STREQ(text, "123.500000");
  ASSERT_TRUE(Role().GetText("camera", "Distance", text, sizeof(text)));
  EXPECT_STREQ(text, "222.250000");
  EXPECT_FALSE(Role().FindItem("camera", "RotateX"));
  // Shut down, the camera saves once more and lets the engine camera go.
  camera->m_fRotateZ = 7.0f;
  EXPECT_EQ(camera->Shutdown(), 1);
  ASSERT_TRUE(Role().GetText("camera", "RotateZ", text, sizeof(text)));
  EXPECT_STREQ(text, "7.000000");
  EXPECT_EQ(camera->m_pCamera, nullptr);
  EXPECT_EQ(camera->m_pPresent, nullptr);
}

TEST_F(CameraTest, InitNeedsThePresentSystemAndTheClientsCamera) {
  CCamera fresh;
  EXPECT_EQ(fresh.Init(nullptr), 0);
  EXPECT_TRUE(LoggedError("pPresent", "CCamera::Init")) << All();
  lines.clear();
  EXPECT_FALSE(fresh._CollisionDetect());
  EXPECT_TRUE(LoggedError("m_pCamera", "CCamera::_CollisionDetect")) << All();
}

TEST_F(CameraTest, TurningTheLockOnPutsThePitchAndTheDistanceAtTheLockValues) {
  Common().SetInt("Graph", "CameraLock", 0, true);
  camera->Event_ConfigChange("");
  ASSERT_EQ(camera->m_Config.nCameraLock, 0);
  camera->m_fRotateX = 55.0f;
  camera->m_fDistance = 200.0f;
  Common().SetInt("Graph", "CameraLock", 1, true);
  camera->Event_ConfigChange("interface");
  EXPECT_EQ(camera->m_Config.nCameraLock, 0) << "another section leaves the lock";
  EXPECT_FLOAT_EQ(camera->m_fRotateX, 55.0f);
  camera->Event_ConfigChange("Graph");
  EXPECT_EQ(camera->m_Config.nCameraLock, 1);
  EXPECT_FLOAT_EQ(camera->m_fRotateX, 40.0f);
  EXPECT_FLOAT_EQ(camera->m_fDistance, 450.0f);
  EXPECT_FLOAT_EQ(camera->m_fWantDistance, 450.0f);
  // Staying on changes nothing more.
  camera->m_fRotateX = 50.0f;
  camera->Event_ConfigChange("");
  EXPECT_FLOAT_EQ(camera->m_fRotateX, 50.0f);
  camera->m_fRotateX = 40.0f;
  // Locked, an up-and-down drag leaves the pitch; the yaw still turns.
  camera->Rotate(0, 0, 10, 50);
  EXPECT_FLOAT_EQ(camera->m_fRotateX, 40.0f);
  EXPECT_FLOAT_EQ(camera->m_fRotateZ, 47.0f);
  // With "Free" the drag tilts within the lock's bounds.
  camera->m_Config.nFree = 1;
  camera->Rotate(0, 0, 0, -50);
  EXPECT_FLOAT_EQ(camera->m_fRotateX, 50.0f);
  camera->Rotate(0, 0, 0, -100);
  EXPECT_FLOAT_EQ(camera->m_fRotateX, 60.0f);
  camera->Rotate(0, 0, 0, 200);
  EXPECT_FLOAT_EQ(camera->m_fRotateX, 40.0f);
}

// ---- the mouse and the keys ----

TEST_F(CameraTest, DragAndWheelTurnTiltAndZoomWithinTheirBounds) {
  struct Case {
    int32_t dx, dy, wheel;
    float yaw, pitch, distance;
  } cases[] = {
      {10, 0, 0, 47.0f, 45.0f, 300.0f},
      {0, 25, 0, 47.0f, 40.0f, 300.0f},
      {0, 100, 0, 47.0f, 30.0f, 300.0f},  // not below 30
      {0, -500, 0, 47.0f, 60.0f, 300.0f},  // not above 60
      {0, 0, 120, 47.0f, 60.0f, 276.0f},
      {0, 0, 2000, 47.0f, 60.0f, 150.0f},
      {0, 0, -5000, 47.0f, 60.0f, 450.0f},
  };
  for (const auto& c : cases) {
    if (c.wheel) present.OnMouseWheel(c.wheel, 0, 0);
    else camera->Rotate(0, 0, c.dx, c.dy);
    EXPECT_FLOAT_EQ(camera->m_fRotateZ, c.yaw);
    EXPECT_FLOAT_EQ(camera->m_fRotateX, c.pitch);
    EXPECT_FLOAT_EQ(camera->m_fDistance, c.distance);
    if (c.wheel) {
      EXPECT_FLOAT_EQ(camera->m_fWantDistance, c.distance);
    }
  }
  // The present system hands its right drag on.
  present.OnMouseRDrag(17, 19, -50, 0);
  EXPECT_FLOAT_EQ(camera->m_fRotateZ, 37.0f);
}

TEST_F(CameraTest, HeldZoomKeysStep24UnitsEachTimeMoreThan32MsHavePassed) {
  Key(&g_evCameraNear, 1, 120);
  std::vector<float> distances;
  for (int i = 0; i < 12; ++i) {
    Tick(20);
    distances.push_back(camera->m_fDistance);
  }
  // 20 ms, then 40 ms: a step; the count starts again from 0.
  const std::vector<float> expected = {300, 276, 276, 252, 252, 228, 228, 204, 204, 180, 180, 156};
  EXPECT_EQ(distances, expected);
  Tick(20);
  Tick(20);
  EXPECT_FLOAT_EQ(camera->m_fDistance, 150.0f);  // not below the least distance
  // Released, it stays.
  Key(&g_evCameraNear, 2, 120);
  Tick(40);
  EXPECT_FLOAT_EQ(camera->m_fDistance, 150.0f);
  // The far key with its own step.
  Key(&g_evCameraFar, 1, 60);
  Tick(40);
  EXPECT_FLOAT_EQ(camera->m_fDistance, 162.0f);
  // A key released anywhere in the window lets every camera key go.
  GetEventBroadcast()->BroadcastEvent2(&g_evWindowKeyUp, EvArg('p', static_cast<void*>(nullptr)),
                                       EvArg('c', static_cast<uint32_t>('Q')));
  Tick(40);
  EXPECT_FLOAT_EQ(camera->m_fDistance, 162.0f);
}

TEST_F(CameraTest, TurnKeysTurnTheYawAroundAndZoomWinsOverTurning) {
  camera->m_fRotateZ = 350.0f;
  Key(&g_evCameraTurnLeft, 1, 50);  // 10 degrees a step
  Tick(40);
  Tick(40);
  EXPECT_FLOAT_EQ(camera->m_fRotateZ, 10.0f);
  Key(&g_evCameraTurnLeft, 2, 50);
  Key(&g_evCameraTurnRight, 1, 25);
  Tick(40);
  EXPECT_FLOAT_EQ(camera->m_fRotateZ, 5.0f);
  Tick(40);
  Tick(40);
  EXPECT_FLOAT_EQ(camera->m_fRotateZ, 355.0f);
  Key(&g_evCameraTurnRight, 2, 25);
  // Turn left and zoom in together: only the zoom.
  Key(&g_evCameraTurnLeft, 1, 50);
  Key(&g_evCameraNear, 1, 120);
  Tick(40);
  EXPECT_FLOAT_EQ(camera->m_fRotateZ, 355.0f);
  EXPECT_FLOAT_EQ(camera->m_fDistance, 276.0f);
  // A trigger other than down and up keeps the key but takes the step.
  Key(&g_evCameraNear, 4, 60);
  Tick(40);
  EXPECT_FLOAT_EQ(camera->m_fDistance, 264.0f);
}

// ---- following and turning itself ----

TEST_F(CameraTest, TheTargetFollowsAFifthOfTheWayOrJumpsFromAfar) {
  camera->m_vTarget = EvVector3(0.0f, 0.0f, 0.0f);
  camera->Tick(16, EvVector3(100.0f, 50.0f, 10.0f));
  EXPECT_FLOAT_EQ(camera->m_vTarget.x, 20.0f);
  EXPECT_FLOAT_EQ(camera->m_vTarget.y, 10.0f);
  EXPECT_FLOAT_EQ(camera->m_vTarget.z, 2.0f);
  EXPECT_FLOAT_EQ(client->GetCamera().GetFocus().x, 20.0f);
  camera->Tick(16, EvVector3(1000.0f, 50.0f, 10.0f));
  EXPECT_FLOAT_EQ(camera->m_vTarget.x, 1000.0f);
  EXPECT_FLOAT_EQ(camera->m_vTarget.y, 50.0f);
  EXPECT_FLOAT_EQ(client->GetCamera().GetFocus().x, 1000.0f);
}

TEST_F(CameraTest, TheReviewTurnsBackToZeroTheShortWayWithoutFollowing) {
  struct Case {
    float from;
    bool positive;
  } cases[] = {{90.0f, false}, {270.0f, true}, {179.0f, false}, {181.0f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    camera->m_fRotateZ = c.from;
    camera->m_fDistance = 200.0f;
    camera->Review();
    EXPECT_FLOAT_EQ(camera->m_fWantDistance, 300.0f);
    EXPECT_EQ(camera->m_fAutoRotateSpeed > 0.0f, c.positive);
    const EvVector3 target = camera->m_vTarget;
    float last = camera->m_fRotateZ;
    int ticks = 0;
    while (camera->m_bAutoRotate && ticks < 100) {
      camera->Tick(33, EvVector3(target.x + 50.0f, target.y, target.z));
      ++ticks;
      if (camera->m_bAutoRotate) {
        // Each step turns the way it should, by 30 x 0.033 x 12 degrees.
        const float step = CCamera::Normalize(camera->m_fRotateZ - last);
        EXPECT_NEAR(c.positive ? step : 360.0f - step, 11.88f, 1e-3f);
      }
      last = camera->m_fRotateZ;
      // Turning, the camera does not follow the player.
      EXPECT_FLOAT_EQ(camera->m_vTarget.x, target.x);
    }
    EXPECT_EQ(camera->m_fRotateZ, 0.0f);
    EXPECT_LT(ticks, 17);
  }
}

TEST_F(CameraTest, AutoRotationNormalisesItsTargetAndSpeed) {
  struct Case {
    float target, speed;
    float wantTarget, wantSpeed;
  } cases[] = {
      {370.0f, 12.0f, 10.0f, 12.0f},
      {-90.0f, 400.0f, 270.0f, 40.0f},
      {0.0f, -12.0f, 0.0f, -12.0f},
      {0.0f, -370.0f, 0.0f, -10.0f},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(camera->StartAutoRotate(c.target, c.speed), 1);
    EXPECT_FLOAT_EQ(camera->m_fAutoRotateTarget, c.wantTarget);
    EXPECT_FLOAT_EQ(camera->m_fAutoRotateSpeed, c.wantSpeed);
    EXPECT_EQ(camera->m_bAutoRotate, 1);
  }
}

// ---- walls ----

TEST_F(CameraTest, AWallPullsTheCameraInAtOnceAndItEasesBackAlongASine) {
  present.SetScene(Walled());
  // Level: the engine camera's pitch is measured from straight down.
  camera->m_fRotateX = 90.0f;
  camera->m_fDistance = 300.0f;
  camera->SetWantDistance(300.0f);
  // The camera turned so that it sits on the +x side of its target.
  const float towardWall = YawTowardWall();
  ASSERT_GE(towardWall, 0.0f);
  camera->m_fRotateZ = towardWall;
  // The player 100 units before the wall, on the ground.
  const EvVector3 player(kWallX - 100.0f, 1000.0f, 0.0f);
  camera->m_vTarget = player;
  Tick(16);
  // The five rays start at the head (20 up) and 16 to either side and
  // above and below it; the lowest meets the wall first.
  const EvVector3 head(player.x, player.y, 20.0f);
  const float nearest = std::min(WallHit(head), WallHit(EvVector3(head.x, head.y, head.z - 16.0f)));
  EXPECT_NEAR(camera->m_fDistance, nearest, 0.01f);
  EXPECT_NEAR(nearest, 100.08f, 0.01f);
  EXPECT_FLOAT_EQ(client->GetCamera().m_fDistance, camera->m_fDistance);
  EXPECT_FLOAT_EQ(camera->m_fWantDistance, 300.0f);

  // The camera turns away from the wall: the view is clear and the easing starts.
  camera->m_fRotateZ = CCamera::Normalize(towardWall + 180.0f);
  Tick(16);
  EXPECT_NE(camera->m_dwRestoreStart, 0u);
  EXPECT_NEAR(camera->m_fRestoreGap, 300.0f - nearest, 0.01f);
  EXPECT_NEAR(camera->m_fDistance, nearest, 0.01f);
  // Half way through the 1.5 s: sin(45 degrees) of the gap is back.
  camera->m_dwRestoreStart -= 750;
  Tick(16);
  const float gap = 300.0f - nearest;
  EXPECT_NEAR(camera->m_fDistance, nearest + gap * std::sin(3.14159265f / 4.0f), 2.0f);
  EXPECT_GT(camera->m_fDistance, nearest + gap * 0.6f);
  // After 1.5 s it is all the way out and the easing is over.
  camera->m_dwRestoreStart -= 750;
  Tick(16);
  EXPECT_FLOAT_EQ(camera->m_fDistance, 300.0f);
  EXPECT_EQ(camera->m_dwRestoreStart, 0u);
}

TEST_F(CameraTest, AStepOnlyTheLowRayMeetsPullsTheCameraInAndItStillEasesBackOut) {
  // A ledge 8 units high: the head's ray (20 up) passes over it, the ray 16
  // below the head meets its slope where it is 4 high, 20 past its foot.
  present.SetScene(Walled(1));
  camera->m_fRotateX = 90.0f;
  camera->m_fDistance = 300.0f;
  // The distance as loaded: the player never turned the wheel.
  camera->m_fWantDistance = 0.0f;
  const float towardWall = YawTowardWall();
  ASSERT_GE(towardWall, 0.0f);
  camera->m_fRotateZ = towardWall;
  const EvVector3 player(kWallX - 100.0f, 1000.0f, 0.0f);
  camera->m_vTarget = player;
  Tick(16);
  EXPECT_NEAR(camera->m_fDistance, 120.0f, 0.5f);
  EXPECT_EQ(camera->m_dwRestoreStart, 0u);

  // Nothing behind the player any more: the camera eases out to where it was.
  camera->m_fRotateZ = CCamera::Normalize(towardWall + 180.0f);
  Tick(16);
  ASSERT_NE(camera->m_dwRestoreStart, 0u) << "the view cleared but the camera stays pulled in";
  camera->m_dwRestoreStart -= 1500;
  Tick(16);
  EXPECT_FLOAT_EQ(camera->m_fDistance, 300.0f);
  EXPECT_FLOAT_EQ(client->GetCamera().m_fDistance, 300.0f);
}

TEST_F(CameraTest, ThePlayersOwnModelFadesWhenTheCameraComesClose) {
  present.SetScene(&presentScene);
  CGameUser* user = NewUser(40, 50);
  CPresentCreature* mine = Enter(user);
  ASSERT_NE(mine, nullptr);
  struct Case {
    float distance;
    int32_t priv;
    bool shown;
    float alpha;
  } cases[] = {
      {40.0f, 0, false, 0.5f}, {80.0f, 0, false, 1.0f}, {300.0f, 0, false, 1.0f},
      {20.0f, 0, false, 0.25f}, {300.0f, 2, false, 0.5f}, {40.0f, 2, true, 0.5f},
      {300.0f, 2, true, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.distance);
    user->m_privLevel = c.priv;
    user->m_bGmShow = c.shown;
    camera->m_fDistance = c.distance;
    EXPECT_TRUE(camera->_CollisionDetect());
    EXPECT_FLOAT_EQ(mine->m_fAlphaTarget, c.alpha);
  }
  user->m_privLevel = 0;
}

TEST_F(CameraTest, WithoutAnEngineCameraThePlayerStillFadesButNothingIsProbed) {
  present.SetScene(&presentScene);
  CGameUser* user = NewUser(40, 50);
  CPresentCreature* mine = Enter(user);
  ASSERT_NE(mine, nullptr);
  ev_base::EvCameraGame* engine = camera->m_pCamera;
  camera->m_pCamera = nullptr;
  camera->m_fDistance = 20.0f;
  camera->m_fWantDistance = 300.0f;
  lines.clear();
  EXPECT_FALSE(camera->_CollisionDetect());
  EXPECT_TRUE(LoggedError("m_pCamera", "CCamera::_CollisionDetect")) << All();
  EXPECT_FLOAT_EQ(mine->m_fAlphaTarget, 0.25f);
  EXPECT_FLOAT_EQ(camera->m_fDistance, 20.0f) << "no easing without the probes";
  EXPECT_EQ(camera->m_dwRestoreStart, 0u);
  camera->m_pCamera = engine;
}

TEST_F(CameraTest, TheWalkDirectionIsTheRightAxisCrossedWithUp) {
  camera->m_fRotateZ = 0.0f;
  camera->Apply();
  const EvVector3 right = client->GetCamera().m_vRight;
  EvVector3 walk;
  camera->GetWalkDirection(walk);
  EXPECT_NEAR(walk.x, right.y, 1e-5f);
  EXPECT_NEAR(walk.y, -right.x, 1e-5f);
  EXPECT_NEAR(walk.z, 0.0f, 1e-5f);
  EXPECT_GT(std::fabs(right.x) + std::fabs(right.y), 0.9f);
}

TEST_F(CameraTest, TheClassRegistryMakesACameraWithItsDefaults) {
  EvClassType* type = EvClassType::FindByName("CCamera");
  ASSERT_NE(type, nullptr);
  ev_base::EvObject* made = type->CreateInstance();
  ASSERT_NE(made, nullptr);
  CCamera* fresh = static_cast<CCamera*>(made);
  EXPECT_FLOAT_EQ(fresh->m_fRotateZ, 45.0f);
  EXPECT_FLOAT_EQ(fresh->m_fRotateX, 45.0f);
  EXPECT_FLOAT_EQ(fresh->m_fDistance, 300.0f);
  EXPECT_FLOAT_EQ(fresh->m_fAutoRotateSpeed, 12.0f);
  EXPECT_FLOAT_EQ(fresh->m_Config.fMaxDistance, 450.0f);
  EXPECT_EQ(fresh->m_pCamera, nullptr);
  delete made;
}

}  // namespace

namespace {

// The engine camera a fresh rig makes of the same view.
void ExpectSameView(const ev_base::EvCameraGame& engine, const CCamera& camera) {
  ev_base::EvCameraGame fresh;
  fresh.m_vFocus = engine.m_vFocus;
  fresh.m_fHeight = engine.m_fHeight;
  fresh.SetYaw(camera.m_fRotateZ * kDeg);
  fresh.SetPitch(camera.m_fRotateX * kDeg);
  fresh.SetDistance(camera.m_fDistance);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(engine.m_matView.m[i], fresh.m_matView.m[i], 1e-3f) << i;
}

TEST_F(CameraTest, ApplyRebuildsTheEngineCameraWheneverItOrTheViewChanged) {
  camera->m_fRotateZ = 30.0f;
  camera->Apply();
  ExpectSameView(client->GetCamera(), *camera);
  // Someone else points the engine camera elsewhere: the next frame takes it back.
  client->GetCamera().LookAt(EvVector3(0, -100, 0), EvVector3(0, 0, 0), EvVector3(0, 0, 1));
  camera->Apply();
  ExpectSameView(client->GetCamera(), *camera);
  // A new height written straight into the rig counts too.
  client->GetCamera().m_fHeight = 55.0f;
  camera->Apply();
  ExpectSameView(client->GetCamera(), *camera);
  // As do a new distance and a new pitch.
  camera->m_fDistance = 222.0f;
  camera->Apply();
  ExpectSameView(client->GetCamera(), *camera);
  camera->m_fRotateX = 33.0f;
  camera->Apply();
  ExpectSameView(client->GetCamera(), *camera);
}

}  // namespace
