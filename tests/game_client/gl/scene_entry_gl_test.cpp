// Map entry on the gl back end: the scene client reads the server's "enter
// scene" command naming the sample client's first scene row, opens that
// row's scene, shows it, and the player stands in it: his body shows where
// the world point of his middle projects through the test's own camera. The
// expected colours are the same frame drawn with the player faded out. Before
// the stone wall south of the pond, the follow camera that would stand behind
// the wall is pulled in before it, and the player fills the picture as seen
// from there.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "actor/actor_sys.h"
#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_mem_packet.h"
#include "base/core/ev_process.h"
#include "base/math/ev_camera.h"
#include "game_client.h"
#include "game_cursor.h"
#include "graph/evg_graph.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_scene/gs_scene_clt.h"
#include "present/camera.h"
#include "present/present.h"
#include "present/present_creature.h"
#include "present/present_scene.h"
#include "present/user_operation.h"
#include "scene/tslb_path_find.h"
#include "present/hud.h"
#include "sample_client_gl_support.h"
#include "sdk/scene/scene_camera_support.h"
#include "shared/gs_creature/cre_data.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/gs_scene/gs_scene.h"
#include "shared/misc/gs_localize.h"
#include "shared/packet_bytes.h"

namespace scene_entry_gl_test {

namespace {

using scenetest::Vec;

constexpr int kWidth = 320, kHeight = 240;
constexpr DWORD kClear = 0xFF6080B0u;
constexpr double kFov = 0.8;

const char kEngines[] =
    "+[base.engine]\nwindow=local,EvWindowMgr\ngraph=local,EvGraph\nscript=local,EvScriptMgr\n"
    "actor=local,EvEngineActor\nscene=local,CPresentSceneMgr\nui=local,EvUi\n"
    // The desktop of the sample layouts: the overhead displays take their widgets from it.
    "[base.localization]\nDefaultCodePage = \"GBK\"\n"
    "[ui]\nDriver=\"Ev\"\nPath=\"packed/ui/\"\nTexturePath=\"packed/texture/\"\nThemePath=\"packed/ui/theme/\"\n"
    "StartFile=\"packed/ui/start.xml\"\nLanguageFile=\"local/local_and_language.ini\"\n"
    "[base.log]\nConsole=false\nPriority=7\n[script]\nlanguage=\"lua\"\nlog=false\n"
    "[window.device]\nClassName=EvWin32Window\nCreateWnd=main\n"
    "[main]\nTitle=entry\nx=0\ny=0\nw=320\nh=240\n"
    "[graph.device]\nClassName=EvgDeviceD3D8\nFramework=EventFramework\nAutoCreate=1\n"
    "[graph.texture.path]\npacked=packed/texture\n";

// Where the server puts the player: in the sample scene's yard. The model
// row 1 is the sample hero, a box centred 24 above its feet.
const float kEnterX = 2550, kEnterY = 2450;
const double kBodyMiddle = 24;
const uint32_t kSceneObjectId = 900001;
// The sample's stone wall: placed at (2600, 1020) in the block north of the
// yard's (5120 units a block), a box 400 long, 40 thick, 200 high. Its south
// face runs along y = 5120 + 1000.
const float kWallFaceY = 5120 + 1000;
const float kWallWest = 2400, kWallEast = 2800;
// The sample hero's box: half size 16 x 16 x 24 centred 24 above its feet.
const double kBoxHalf = 16, kBoxTop = 48;

int Distance(DWORD a, DWORD b) {
  int d = 0;
  for (int shift : {0, 8, 16}) d += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
  return d;
}

// The scene files of the sample client lie in its pack, whose folder the
// test reads loose: the row's file name read there.
void* LoadFromPackFolder(const char* file, bool option1, bool option2) {
  std::string path = std::string("packed/") + file;
  std::replace(path.begin(), path.end(), '\\', '/');
  TslSceneMgr* engine = dynamic_cast<TslSceneMgr*>(EvGetBase()->FindEngine("Tessaline"));
  return engine ? engine->LoadScene(path.c_str(), option1, option2) : nullptr;
}
void DestroyDoc(void* doc) {
  TslScene* scene = static_cast<TslScene*>(doc);
  scene->GetOwner()->DestroyScene(scene);
}

class SceneEntryGlTest : public dx8test::SampleWorldGlTest {
 protected:
  void SetUp() override {
    Dx8Test::SetUp();
    StartInClientFolder(kEngines);
    if (HasFatalFailure()) return;
    StartSampleWorld();
    if (HasFatalFailure()) return;
    m_client = new CGameClient();
    SetGameClient(m_client);
    LoadSpecialSettings(m_client);

    // The sample client's scene system, from its own scene table and
    // settings.
    m_system = new CGsSceneClt();
    ASSERT_TRUE(m_system->Init(static_cast<ev_base::EvIni*>(nullptr)));
    CGameScene::SetDocLoader(&LoadFromPackFolder, &DestroyDoc);
    const SSceneData* row = m_system->GetSceneData(1);
    ASSERT_NE(row, nullptr);
    m_file = row->file;

    m_user = m_world->CreateUser();
    ASSERT_NE(m_user, nullptr);
    ASSERT_TRUE(m_user->SetModel(1));
    // A player of the first party, as the server's record makes him.
    SCreData& data = m_user->GetData();
    data.m_party = 0;
    data.m_sex = 0;
    data.m_hair = 0;
    data.m_head = 0;
    m_user->OnEnterWorld();
    SetUser(m_user);
    m_present = GetPresent();
    ASSERT_EQ(m_present->Init(nullptr, nullptr), 1);
    m_presentStarted = true;
    ASSERT_EQ(GetGameCursor()->Init(m_present), 1);
  }

  void TearDown() override {
    if (m_system) {
      m_system->Exit();
      delete m_system;
    }
    CGameScene::SetDocLoader(nullptr, nullptr);
    if (m_present && m_presentStarted) {
      m_present->SetScene(nullptr);
      m_present->Shutdown();
    }
    SetUser(nullptr);
    DestroySampleWorld();
    SetGameClient(nullptr);
    delete m_client;
    StopSampleTables();
    // Pooled display widgets go before the desktop they came from.
    ReleaseHudWidgetPools();
    SampleClientGlTest::TearDown();
  }

  int32_t EnterScene(const std::string& file, float x = kEnterX, float y = kEnterY) {
    ev_base::EvMemPacket packet;
    gstest::LoadForRead(packet, gstest::Bytes()
                                    .u32(kSceneObjectId)
                                    .u8(0)
                                    .u32(1)
                                    .text(file)
                                    .f32(x)
                                    .f32(y)
                                    .f32(0)
                                    .str());
    return m_system->OnUserEnterScene(&packet);
  }

  void Step(uint32_t ms) {
    m_world->Tick(int32_t(ms));
    EvGetProcessList().Run(ms);
    EvGetBase()->TickEngines();
    m_present->Tick(ms);
  }

  // The frame under the test's camera: 500 south of and 400 above the
  // player's feet, looking at them; or, unaimed, under the client's camera
  // as the follow camera left it.
  std::vector<DWORD> Frame(bool aim = true) {
    ev_base::EvCamera& camera = m_client->GetCamera();
    camera.SetProjection(float(kFov), float(kWidth) / kHeight, 10.0f, 8000.0f);
    if (aim)
      camera.LookAt(EvVector3(float(m_eye.x), float(m_eye.y), float(m_eye.z)),
                    EvVector3(float(m_target.x), float(m_target.y), float(m_target.z)), EvVector3(0, 0, 1));
    camera.UpdateFrustum();
    m_device->SetCamera(&camera);
    EXPECT_TRUE(m_device->Clear(false, true, true, kClear, 1.0f, 0));
    EXPECT_TRUE(m_device->BeginScene());
    m_present->Render(m_device);
    m_device->EndScene();
    UINT width = 0, height = 0;
    const std::vector<DWORD> all = BackBuffer(&width, &height);
    std::vector<DWORD> frame(size_t(kWidth) * kHeight, 0);
    for (UINT y = 0; y < height && y < UINT(kHeight); ++y)
      for (UINT x = 0; x < width && x < UINT(kWidth); ++x) frame[size_t(y) * kWidth + x] = all[size_t(y) * width + x];
    return frame;
  }

  CGameClient* m_client = nullptr;
  CGsSceneClt* m_system = nullptr;
  CGameUser* m_user = nullptr;
  CPresent* m_present = nullptr;
  bool m_presentStarted = false;
  std::string m_file;
  Vec m_eye = {0, 0, 0}, m_target = {0, 0, 0};
};

TEST_F(SceneEntryGlTest, ThePlayerStandsInTheSceneTheServerNamesWhereHisBodyProjects) {
  ASSERT_EQ(m_file, "scene\\sample\\sample.scn");
  ASSERT_EQ(EnterScene(m_file), 0);
  CPresentScene* shown = m_system->GetPresentScene();
  ASSERT_NE(shown, nullptr) << "the row's scene did not open";
  EXPECT_EQ(m_present->GetScene(), shown);
  EXPECT_EQ(m_user->GetScene(), m_system->GetGameScene());
  // The block under the player was loaded before he entered.
  float ground = 0;
  ASSERT_TRUE(shown->GetGroundHeight(kEnterX, kEnterY, ground, false));
  CPresentCreature* body = m_present->FindPresentCreature(uint32_t(m_user->GetObjectId()));
  ASSERT_NE(body, nullptr) << "the player's entry gave him no shown creature";
  EXPECT_EQ(body->m_pScene, shown);

  m_target = {kEnterX, kEnterY, ground};
  m_eye = {kEnterX, kEnterY - 500, ground + 400.0};
  // The scene's own colours: the player faded out.
  for (int i = 0; i < 3; ++i) Step(CPresentCreature::GRAPH_TIMER_MS);
  body->m_fAlpha = body->m_fAlphaTarget = 0.0f;
  Frame();
  const std::vector<DWORD> reference = Frame();
  // The player faded in.
  body->m_fAlphaTarget = 1.0f;
  for (int i = 0; i < 40; ++i) Step(CPresentCreature::GRAPH_TIMER_MS);
  ASSERT_EQ(body->m_fAlpha, 1.0f);
  const std::vector<DWORD> frame = Frame();

  int count = 0;
  double cx = 0, cy = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (Distance(frame[size_t(y) * kWidth + x], reference[size_t(y) * kWidth + x]) <= 24) continue;
      ++count;
      cx += x;
      cy += y;
    }
  ASSERT_GT(count, 20) << "the player does not show";
  cx /= count;
  cy /= count;
  const scenetest::ScreenPoint middle =
      scenetest::ProjectLookAt({kEnterX, kEnterY, ground + kBodyMiddle}, m_eye, m_target, kFov, kWidth, kHeight);
  EXPECT_NEAR(cx, middle.x, 6.0);
  EXPECT_NEAR(cy, middle.y, 8.0);
  // The yard, not the clear colour, lies under his feet.
  const scenetest::ScreenPoint feet =
      scenetest::ProjectLookAt({kEnterX, kEnterY, ground}, m_eye, m_target, kFov, kWidth, kHeight);
  EXPECT_GT(Distance(reference[size_t(feet.y) * kWidth + size_t(feet.x)], kClear), 30);
}

TEST_F(SceneEntryGlTest, BeforeTheStoneWallTheFollowCameraIsPulledInAndThePlayerFillsThePictureFromThere) {
  // The player stands 100 south of the wall, facing away from it.
  const float px = 2600, py = kWallFaceY - 100;
  ASSERT_EQ(EnterScene(m_file, px, py), 0);
  CPresentScene* shown = m_system->GetPresentScene();
  ASSERT_NE(shown, nullptr);
  float ground = 0;
  ASSERT_TRUE(shown->GetGroundHeight(px, py, ground, false));
  CPresentCreature* body = m_present->FindPresentCreature(uint32_t(m_user->GetObjectId()));
  ASSERT_NE(body, nullptr);
  // The player came up to the wall looking at it: the wall's model is in
  // (a model's box is its actor's once loaded, and it loads when drawn).
  m_target = {px, kWallFaceY, ground + 100.0};
  m_eye = {px, py - 400, ground + 200.0};
  for (int i = 0; i < 3; ++i) {
    Step(CPresentCreature::GRAPH_TIMER_MS);
    Frame();
  }

  // The follow camera behind the player on the wall's side, level, 300 out:
  // without the wall it would stand 200 beyond the wall's face.
  CCamera* camera = GetCamera();
  ASSERT_EQ(camera->m_pCamera, &m_client->GetCamera());
  ev_base::EvCameraGame& view = m_client->GetCamera();
  float towardWall = -1.0f;
  for (float yaw : {0.0f, 90.0f, 180.0f, 270.0f}) {
    view.SetYaw(yaw * 0.017453292f);
    view.SetPitch(90.0f * 0.017453292f);
    EvVector3 origin, dir;
    view.GetCenterRay(origin, dir);
    if (-dir.y > 0.999f) towardWall = yaw;
  }
  ASSERT_GE(towardWall, 0.0f);
  camera->m_fRotateZ = towardWall;
  camera->m_fRotateX = 90.0f;
  camera->m_fDistance = 300.0f;
  camera->SetWantDistance(300.0f);
  // From where it looked before, the camera jumps to the player at once.
  camera->m_vTarget = EvVector3(0.0f, 0.0f, 0.0f);

  // The scene's own colours first: the player faded out. The present
  // system's tick moves the camera after the player; each frame is drawn
  // from where it left the client's camera.
  // The scene's models load a few a frame as they are drawn, and the
  // yard's wall far behind the player has dozens of lengths: all of them
  // are in before the reference, so that only the player differs.
  for (int i = 0; i < 30; ++i) {
    Step(CPresentCreature::GRAPH_TIMER_MS);
    Frame(false);
  }
  body->m_fAlpha = body->m_fAlphaTarget = 0.0f;
  Frame(false);
  const std::vector<DWORD> reference = Frame(false);

  // Every ray from the head meets the wall's face 100 out: the camera
  // stands there, level, looking back at the player.
  EXPECT_NEAR(camera->m_fDistance, 100.0f, 0.05f);
  EXPECT_FLOAT_EQ(camera->m_fWantDistance, 300.0f);
  EXPECT_NEAR(view.m_vPosition.x, px, 0.05);
  EXPECT_NEAR(view.m_vPosition.y, kWallFaceY, 0.05);
  EXPECT_NEAR(view.m_vPosition.z, ground + view.m_fHeight, 0.05);
  EXPECT_GT(view.m_vPosition.x, kWallWest);
  EXPECT_LT(view.m_vPosition.x, kWallEast);

  body->m_fAlphaTarget = 1.0f;
  for (int i = 0; i < 40; ++i) Step(CPresentCreature::GRAPH_TIMER_MS);
  ASSERT_EQ(body->m_fAlpha, 1.0f) << "the player faded at 100 out";
  EXPECT_NEAR(camera->m_fDistance, 100.0f, 0.05f) << "the camera left the wall's face";
  const std::vector<DWORD> frame = Frame(false);

  // The player's box seen from the pulled-in eye, worked out again.
  const Vec eye = {px, kWallFaceY, ground + view.m_fHeight};
  const Vec target = {px, py, ground + view.m_fHeight};
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  for (int i = 0; i < 8; ++i) {
    const Vec corner = {px + ((i & 1) ? kBoxHalf : -kBoxHalf), py + ((i & 2) ? kBoxHalf : -kBoxHalf),
                        ground + ((i & 4) ? kBoxTop : 0.0)};
    const scenetest::ScreenPoint s = scenetest::ProjectLookAt(corner, eye, target, kFov, kWidth, kHeight);
    x0 = std::min(x0, s.x);
    y0 = std::min(y0, s.y);
    x1 = std::max(x1, s.x);
    y1 = std::max(y1, s.y);
  }
  int count = 0, top = kHeight, bottom = -1, left = kWidth, right = -1;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (Distance(frame[size_t(y) * kWidth + x], reference[size_t(y) * kWidth + x]) <= 24) continue;
      ++count;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
      left = std::min(left, x);
      right = std::max(right, x);
    }
  ASSERT_GT(count, 200) << "the player does not show";
  // The body lies inside its box's outline (a few pixels of margin) and
  // spans most of its height: from 300 out it would be a third as tall.
  const int margin = 4;
  EXPECT_GE(top, int(std::floor(y0)) - margin);
  EXPECT_LE(bottom, int(std::ceil(y1)) + margin);
  EXPECT_GE(left, int(std::floor(x0)) - margin);
  EXPECT_LE(right, int(std::ceil(x1)) + margin);
  EXPECT_GT(bottom - top, 0.6 * (y1 - y0)) << "rows " << top << "-" << bottom << " of " << y0 << "-" << y1;
}

}  // namespace

}  // namespace scene_entry_gl_test

namespace scene_entry_gl_test {

namespace {

// Keeps the events the client would send to the server, by name with
// their arguments' bytes.
class SentEvents : public ev_base::EvEventRemoteSender {
 public:
  ev_base::EvMemPacket* GetPacket(uintptr_t, const EvEvent*) override {
    m_packet.BeginWrite();
    return &m_packet;
  }
  bool Send(uintptr_t, const EvEvent* ev, ev_base::EvMemPacket* packet) override {
    m_sent.push_back({ev->GetName(), Bytes(packet)});
    return true;
  }
  static std::vector<uint8_t> Bytes(ev_base::EvMemPacket* packet) {
    return std::vector<uint8_t>(packet->GetByteBuffer(), packet->GetByteBuffer() + packet->GetBytePosition());
  }
  ev_base::EvMemPacket m_packet;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> m_sent;
};

// The sample's waypoints came with its scene table: a walk too far for the
// grid search from the yard goes to the server by the yard's own waypoint,
// found under the number of the block the player stands in.
TEST_F(SceneEntryGlTest, AFarWalkFromTheYardGoesByTheSampleScenesWaypointOfTheYardsBlock) {
  auto graph = g_mapPathNodeMgr.find(1);
  ASSERT_NE(graph, g_mapPathNodeMgr.end()) << "the sample scene's waypoints were not loaded";
  ASSERT_NE(graph->second, nullptr);
  ASSERT_NE(graph->second->FindNode(9), nullptr);
  EXPECT_EQ(graph->second->GetNextNode(1, 9), nullptr) << "the client keeps no route table";
  const std::vector<EvPathNode*>* yard = graph->second->GetNodesOfKey(1);
  ASSERT_NE(yard, nullptr);
  EXPECT_EQ(yard->size(), 4u);

  ASSERT_EQ(EnterScene(m_file), 0);
  CGameScene* scene = m_system->GetGameScene();
  ASSERT_NE(scene, nullptr);
  ASSERT_TRUE(scene->HasTslScene());
  int32_t tx = 0, ty = 0;
  WorldToGrid(kEnterX, kEnterY, &tx, &ty);
  const CGameScene::SBlockInfo* block = scene->GetBlockTiles(tx / 2, ty / 2);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(block->hasPathMap);
  EXPECT_EQ(block->pathKey, 1) << "the yard's block is the first the scene lists";

  SentEvents sender;
  ev_base::EvEventRemoteSender* was = m_client->m_pRemoteSender;
  m_client->m_pRemoteSender = &sender;
  // West of the yard's wall: no straight line, and the gate is too far for
  // the short search.
  const float farX = 600, farY = kEnterY;
  GetEventBroadcast()->BroadcastEvent2(&g_evUserAutoWalkTo, EvArg('f', farX), EvArg('f', farY));
  m_client->m_pRemoteSender = was;
  ASSERT_EQ(sender.m_sent.size(), 1u);
  EXPECT_EQ(sender.m_sent[0].first, "user_auto_walk");
  ev_base::EvMemPacket expected;
  expected.BeginWrite();
  const EvArg args[] = {EvArg('i', 1), EvArg('f', farX), EvArg('f', farY)};
  ASSERT_TRUE(EvEvent::WriteToPacket(&expected, EvEvent::Find("user_auto_walk"), 3, args));
  EXPECT_EQ(sender.m_sent[0].second, SentEvents::Bytes(&expected)) << "the yard's waypoint 1";
}

}  // namespace

}  // namespace scene_entry_gl_test
