// Map entry on the gl back end: the scene client reads the server's "enter
// scene" command naming the sample client's first scene row, opens that
// row's scene, shows it, and the player stands in it: his body shows where
// the world point of his middle projects through the test's own camera. The
// expected colours are the same frame drawn with the player faded out.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "actor/actor_sys.h"
#include "base/core/ev_base.h"
#include "base/core/ev_mem_packet.h"
#include "base/core/ev_process.h"
#include "base/math/ev_camera.h"
#include "game_client.h"
#include "game_cursor.h"
#include "graph/evg_graph.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_scene/gs_scene_clt.h"
#include "present/present.h"
#include "present/present_creature.h"
#include "present/present_scene.h"
#include "present/hud.h"
#include "sample_client_gl_support.h"
#include "sdk/scene/scene_camera_support.h"
#include "shared/gs_creature/cre_data.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_action.h"
#include "shared/misc/gs_localize.h"
#include "shared/packet_bytes.h"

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

class SceneEntryGlTest : public dx8test::SampleClientGlTest {
 protected:
  void SetUp() override {
    Dx8Test::SetUp();
    StartInClientFolder(kEngines);
    if (HasFatalFailure()) return;
    EvEngineActor* actors = EvEngineActor_Get();
    actors->AddSearchPath("packed/model/actor/", EV_DATA_ACTOR);
    actors->AddSearchPath("packed/model/actor/", EV_DATA_SKIN);
    ASSERT_TRUE(CGsLocalize::GetInstance()->Init(nullptr));
    ASSERT_TRUE(CreData_Init());
    ASSERT_TRUE(CreTables_Load());
    ASSERT_TRUE(CObjectAction_StaticInit());
    m_world = new CGameWorld();
    SetGameWorld(m_world);
    ASSERT_TRUE(m_world->Init(nullptr));
    m_world->SetClient(true);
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
    if (m_world) {
      m_world->CompletePendingDestructions();
      for (CGameCreature* c = m_world->GetFirstCreature(); c; c = m_world->GetFirstCreature())
        m_world->DestroyObject(c, true);
      SetGameWorld(nullptr);
      delete m_world;
    }
    SetGameClient(nullptr);
    delete m_client;
    CreTables_Unload();
    CGsLocalize::GetInstance()->Exit();
    CGsLocalize::DestroyInstance();
    // Pooled display widgets go before the desktop they came from.
    ReleaseHudWidgetPools();
    SampleClientGlTest::TearDown();
  }

  int32_t EnterScene(const std::string& file) {
    ev_base::EvMemPacket packet;
    gstest::LoadForRead(packet, gstest::Bytes()
                                    .u32(kSceneObjectId)
                                    .u8(0)
                                    .u32(1)
                                    .text(file)
                                    .f32(kEnterX)
                                    .f32(kEnterY)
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
  // player's feet, looking at them.
  std::vector<DWORD> Frame() {
    ev_base::EvCamera& camera = m_client->GetCamera();
    camera.SetProjection(float(kFov), float(kWidth) / kHeight, 10.0f, 8000.0f);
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

  CGameWorld* m_world = nullptr;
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

}  // namespace
