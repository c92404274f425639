// The present scene over a started client: effects by name and id, the ground
// cursor, free scene objects, the player's areas and PK areas with their
// events, notices and music, the walk-block overlay and the draw collection.
#include <cstdlib>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_memory.h"
#include "base/data/ev_ini.h"
#include "client_console.h"
#include "game_client/client_test_support.h"
#include "game_client/present/present_scene_test_support.h"
#include "game_cursor.h"
#include "present/present_scene.h"
#include "present/scene_object.h"
#include "shared/gs_scene/gs_scene.h"
#include "shared/gs_scene/scene_area.h"
#include "shared/misc/gs_localize.h"
#include "support/call_log.h"
#include "support/graph/call_log_graph_device.h"
#include "present/present.h"
#include "present/present_creature.h"
#include "base/math/ev_camera.h"
#include "game_client.h"
#include "audio/ev_music.h"
#include "ui/ui_world_area_notice.h"
#include "sdk/audio/tiny_wav.h"
#include "gs_war/gs_war_clt.h"
#include "gs_skill/gs_skill_clt.h"
#include "shared/gs_battle/gs_battle.h"
#include "shared/gs_creature/cre_tables.h"

namespace {

using clienttest::Put;

// Events the scene fired, as "enter <name>" / "leave <name>".
std::vector<std::string> g_areaEvents;

void OnEnter(uintptr_t area, uintptr_t) {
  g_areaEvents.push_back("enter " + reinterpret_cast<const SSceneArea*>(area)->name);
}
void OnLeave(uintptr_t area, uintptr_t) {
  g_areaEvents.push_back("leave " + reinterpret_cast<const SSceneArea*>(area)->name);
}

// A scene object that counts what the scene does to it.
struct SObjectLog {
  int ticks = 0;
  uint32_t lastDt = 0;
  int shutdowns = 0;
  int lastHow = -1;
  bool deleted = false;
};

class CountedObject : public CSceneObject {
 public:
  explicit CountedObject(SObjectLog* log, int lifeTicks = -1) : m_pLog(log), m_iLife(lifeTicks) {
    m_nActiveFlag = 1;
  }
  ~CountedObject() override { m_pLog->deleted = true; }
  int32_t Tick(uint32_t dt) override {
    ++m_pLog->ticks;
    m_pLog->lastDt = dt;
    if (m_iLife > 0 && --m_iLife == 0) m_nActiveFlag = 0;
    return 1;
  }
  int32_t Shutdown(int32_t how) override {
    ++m_pLog->shutdowns;
    m_pLog->lastHow = how;
    return 1;
  }

 private:
  SObjectLog* m_pLog;
  int m_iLife;
};

// Keeps the lines the overlay draws: each DrawBox is one line list of 24
// vertices whose mean is the box centre.
class BoxDevice : public CCallLogGraphDevice {
 public:
  bool DrawPrimitive(ev_graph::EvgPrimitiveType type, const void* vertices, int32_t vertexCount,
                     int32_t primitiveCount) override {
    if (type == ev_graph::EVGPT_LINELIST && vertexCount == 24) {
      struct V {
        float x, y, z;
        uint32_t c;
      };
      const V* v = static_cast<const V*>(vertices);
      EvVector3 c(0, 0, 0);
      float minX = v[0].x, maxX = v[0].x, minZ = v[0].z, maxZ = v[0].z;
      for (int i = 0; i < 24; ++i) {
        c.x += v[i].x / 24;
        c.y += v[i].y / 24;
        c.z += v[i].z / 24;
        minX = std::min(minX, v[i].x);
        maxX = std::max(maxX, v[i].x);
        minZ = std::min(minZ, v[i].z);
        maxZ = std::max(maxZ, v[i].z);
      }
      centres.push_back(c);
      halfX.push_back((maxX - minX) / 2);
      halfZ.push_back((maxZ - minZ) / 2);
    }
    return CCallLogGraphDevice::DrawPrimitive(type, vertices, vertexCount, primitiveCount);
  }
  std::vector<EvVector3> centres;
  std::vector<float> halfX, halfZ;
};

CAreaMgr::STileRect Rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { return CAreaMgr::STileRect{x1, y1, x2, y2}; }

// The world centre of a tile of a scene whose origin is 0.
float TileCentre(int32_t t) { return (static_cast<float>(t) + 0.5f) * 20.0f; }

class PresentSceneTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    // The world layer is there only where a test puts it.
    UiMain::SetLayerMaker(UiMain::LAYER_WORLD, nullptr);
    Put("local/chs/language/message.csv",
        "STRID,LAN\nmsg_war_zone_enter,war zone ahead\nmsg_war_zone_leave,war zone behind\n");
    // The scene system is listed: the present scenes make their area
    // managers only with it. Its table has no row for the test's scenes,
    // so their areas come from the scripts the tests give.
    Put("client_game.ini", "[game system]\nlogin_session = \"CGsLoginSessionClt\"\nscene = \"CGsSceneClt\"\n");
    Put("local/common/scene/scenes.csv", "ID,Name,File,MonsterFile,AreaFile,PkAreaFile,PathData,Sky,Desc\n");
    Put("local/common/scene/scene_config.lua", "WorldSceneId = 1\nWorldSceneGridSize = 300\nEctypeGridSize = 300\n"
        // Left unset, so the model budget the tests set applies.
        "LoadObjMaxNumPreFrame = 12345678\n");
    ResetGsSceneCache();
    ASSERT_TRUE(StartClient()) << All();
    m_mgr = new CPresentSceneMgr();
    ev_base::EvIni ini;
    ASSERT_TRUE(m_mgr->Init(ini));
    scene = NewScene();
    ASSERT_NE(scene, nullptr);
    user = presenttest::NewControlledUser(5000, 5000);
    ASSERT_NE(user, nullptr);
    ev_base::EvEventBroadcast* events = EvGetBase()->GetEventBroadcast();
    events->SubscribeFunction(&g_evUserEnterArea, &OnEnter);
    events->SubscribeFunction(&g_evUserLeaveArea, &OnLeave);
    g_areaEvents.clear();
    m_loadLimit = TslObjModel::GetLoadLimit();
    CallLog().clear();
    lines.clear();
  }
  void TearDown() override {
    presenttest::DropUser(user);
    for (CPresentScene* s : m_scenes) {
      s->Close();
      delete s;
    }
    if (m_mgr) {
      m_mgr->Shutdown();
      delete m_mgr;
    }
    if (m_music) {
      m_music->Shutdown();
      m_music.reset();
    }
    GetBattleSettings().pkEnable = true;
    SetSceneModelLoadBudget(SCENE_MODEL_LOAD_BUDGET_DEFAULT);
    SetGsWar(nullptr);
    m_war.reset();
    clienttest::SetWorldLayerPresent(false);
    GetPresent()->SetPickPoint(nullptr, false);
    CPresentScene::ResetMusicState();
    TslObjModel::SetLoadLimit(m_loadLimit);
    g_areaEvents.clear();
    ClientTest::TearDown();
  }

  // A present scene of 2 x 2 empty blocks, opened and loaded as the engine
  // does it, with its area managers made.
  CPresentScene* NewScene() {
    CPresentScene* s = dynamic_cast<CPresentScene*>(m_mgr->CreateSceneObject());
    if (!s) return nullptr;
    m_scenes.push_back(s);
    s->Init(m_mgr);
    if (!s->AllocBlockMaps(2, 2, 0, 0)) return nullptr;
    s->OnLoaded();
    return s;
  }
  // One more area through an area script of its own: the manager appends
  // the script's areas to those it holds and lays the grid again. The name
  // is a text id that the message tables lack, so it shows as itself.
  void AddArea(int16_t id, const char* name, const char* music, CAreaMgr::STileRect rect) {
    const std::string file = "scene/test_area_" + std::to_string(m_scripts++) + ".lua";
    char text[512];
    std::snprintf(text, sizeof text,
                  "Areas = { { id = %d, name = \"%s\", music = \"%s\", rects = { {%d, %d, %d, %d} } } }\n", id,
                  name, music, rect.x1, rect.y1, rect.x2, rect.y2);
    Put("local/common/" + file, text);
    const bool shown = CGsLocalize::GetShowNotFound();
    CGsLocalize::SetShowNotFound(true);
    ASSERT_TRUE(scene->GetSceneAreaMgr()->LoadFromScript(scene, GetLocalizeCommonFile(file.c_str()).c_str())) << All();
    CGsLocalize::SetShowNotFound(shown);
  }
  void AddPkArea(int16_t id, int32_t pkAttr, CAreaMgr::STileRect rect) {
    const std::string file = "scene/test_pkarea_" + std::to_string(m_scripts++) + ".lua";
    char text[256];
    std::snprintf(text, sizeof text, "PkAreas = { { id = %d, pkAttr = %d, rects = { {%d, %d, %d, %d} } } }\n", id,
                  pkAttr, rect.x1, rect.y1, rect.x2, rect.y2);
    Put("local/common/" + file, text);
    ASSERT_TRUE(scene->GetPkAreaMgr()->LoadFromScript(scene, GetLocalizeCommonFile(file.c_str()).c_str())) << All();
  }
  void WalkTo(float x, float y) { scene->UpdateArea(x, y); }
  // A tick that is sure to check the areas: the counters are shared by every
  // scene, so ten ticks hold exactly one check.
  void TenTicks() {
    for (int i = 0; i < CPresentScene::AREA_TICKS; ++i) ASSERT_EQ(scene->Tick(33), 1) << All();
  }
  int CountContaining(const std::string& part) const {
    int n = 0;
    for (const std::string& l : lines) n += l.find(part) != std::string::npos;
    return n;
  }

  CPresentSceneMgr* m_mgr = nullptr;
  std::vector<CPresentScene*> m_scenes;
  std::unique_ptr<CGameSystemWar_Clt> m_war;
  std::unique_ptr<ev_audio::EvMusic> m_music;
  // The music engine on the dummy driver; pieces are tiny WAV files.
  void StartMusic() {
    // The dummy driver whatever the runner's environment says; SDL reads it
    // when the device opens.
    const char* old = getenv("SDL_AUDIODRIVER");
    const std::string driver = old ? old : "";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    m_music.reset(new ev_audio::EvMusic());
    ev_base::EvIni none;
    const bool started = m_music->Init(none);
    if (driver.empty()) unsetenv("SDL_AUDIODRIVER");
    else setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
    ASSERT_TRUE(started);
    ASSERT_TRUE(m_music->HasDevice());
  }
  // The piece started since the count was taken, "" for none.
  std::string Started(int countBefore) const {
    return m_music->GetPlayCount() == countBefore ? std::string() : m_music->GetCurrent();
  }
  CPresentScene* scene = nullptr;
  CGameCreature* user = nullptr;
  int m_loadLimit = 0;
  int m_scripts = 0;
};

// ---- the engine --------------------------------------------------------------------

TEST_F(PresentSceneTest, TheScenePartsAreMadeByClassNameAndTheEngineMakesPresentScenes) {
  for (const char* name : {"CPresentSceneMgr", "CPresentScene", "CSceneEffect"}) {
    SCOPED_TRACE(name);
    ev_base::EvObject* made = EvClassType::CreateInstanceByName(name);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->GetClassType()->GetName(), name);
    delete made;
  }
  EXPECT_STREQ(m_mgr->GetName(), "Tessaline");
  EXPECT_NE(dynamic_cast<CPresentScene*>(scene), nullptr);
  // Opening switched the sky and the focus fading on and bound the present system.
  EXPECT_EQ(scene->m_bSky, 1u);
  EXPECT_EQ(scene->m_bFocusOcclusion, 1);
  EXPECT_EQ(scene->GetPresent(), GetPresent());
  EXPECT_NE(scene->GetSceneAreaMgr(), nullptr);
  EXPECT_NE(scene->GetPkAreaMgr(), nullptr);
}

TEST_F(PresentSceneTest, AMissingSceneFileGivesNoSceneAndLeavesNoneBehind) {
  EXPECT_EQ(m_mgr->LoadScene("scene/none/none.scn", false, false), nullptr);
  EXPECT_EQ(m_mgr->CountScenes(), 0);
  EXPECT_EQ(CountContaining("none.scn"), 1) << All();
}

// ---- effects -----------------------------------------------------------------------

TEST_F(PresentSceneTest, EffectsOfOneNameGetSuccessiveIdsAndAreFoundOnlyByTheirOwn) {
  presenttest::PutEffectActor("fx/", "eff_fire");
  const uint32_t n = scene->GetNextEffectId();
  const uint32_t a = scene->AddEffect("eff_fire", 0, EvVector3(100, 200, 5), EvVector3(0, 1, 0), false);
  const uint32_t b = scene->AddEffect("eff_fire", 1, EvVector3(300, 200, 5), EvVector3(1, 0, 0), false);
  EXPECT_EQ(a, n + 1);
  EXPECT_EQ(b, n + 2);
  ASSERT_NE(scene->GetEffect("eff_fire", a), nullptr) << All();
  ASSERT_NE(scene->GetEffect("eff_fire", b), nullptr);
  EXPECT_NE(scene->GetEffect("eff_fire", a), scene->GetEffect("eff_fire", b));
  EXPECT_EQ(scene->GetEffect("eff_fire", 0), nullptr);
  EXPECT_EQ(scene->GetEffect("eff_ice", a), nullptr);
  CSceneEffect* effect = scene->GetEffect("eff_fire", a);
  ASSERT_NE(effect->GetActor(), nullptr);
  EXPECT_EQ(effect->m_nId, a);
  EXPECT_EQ(effect->GetActor()->GetCurrentPose()->m_name, "effect");
  EXPECT_FALSE(effect->GetActor()->IsLooping());
  EXPECT_TRUE(scene->GetEffect("eff_fire", b)->GetActor()->IsLooping());
  // Replacing takes every effect of the name away first.
  const uint32_t c = scene->AddEffect("eff_fire", 0, EvVector3(0, 0, 0), EvVector3(0, 1, 0), true);
  EXPECT_EQ(c, n + 3);
  EXPECT_EQ(scene->CountEffects(), 1u);
  EXPECT_EQ(scene->GetEffect("eff_fire", a), nullptr);
  EXPECT_NE(scene->GetEffect("eff_fire", c), nullptr);
}

TEST_F(PresentSceneTest, EffectIdsSkipZeroWhenTheCounterWraps) {
  presenttest::PutEffectActor("fx/", "eff_fire");
  const struct {
    uint32_t counter;
    uint32_t expected;
  } cases[] = {{0u, 1u}, {41u, 42u}, {0xFFFFFFFEu, 0xFFFFFFFFu}, {0xFFFFFFFFu, 1u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.counter);
    scene->SetNextEffectId(c.counter);
    EXPECT_EQ(scene->AddEffect("eff_fire", 1, EvVector3(0, 0, 0), EvVector3(0, 1, 0), false), c.expected);
    EXPECT_EQ(scene->GetNextEffectId(), c.expected);
  }
}

TEST_F(PresentSceneTest, ShuttingDownAndRemovingActOnTheMatchingIdsOrOnAllOfTheName) {
  presenttest::PutEffectActor("fx/", "eff_fire");
  presenttest::PutEffectActor("fx/", "eff_ice");
  scene->SetNextEffectId(0);
  scene->AddEffect("eff_fire", 1, EvVector3(0, 0, 0), EvVector3(0, 1, 0), false);  // 1
  scene->AddEffect("eff_fire", 1, EvVector3(0, 0, 0), EvVector3(0, 1, 0), false);  // 2
  scene->AddEffect("eff_ice", 1, EvVector3(0, 0, 0), EvVector3(0, 1, 0), false);   // 3
  auto shutting = [&](const char* name, uint32_t id) { return scene->GetEffect(name, id)->GetActor()->IsShuttingDown(); };
  EXPECT_EQ(scene->ShutdownEffect("eff_wind", 0), 0);
  // A name with entries answers 1 even when no id matches, and changes nothing.
  EXPECT_EQ(scene->ShutdownEffect("eff_fire", 7), 1);
  EXPECT_FALSE(shutting("eff_fire", 1));
  EXPECT_FALSE(shutting("eff_fire", 2));
  EXPECT_EQ(scene->ShutdownEffect("eff_fire", 2), 1);
  EXPECT_FALSE(shutting("eff_fire", 1));
  EXPECT_TRUE(shutting("eff_fire", 2));
  EXPECT_EQ(scene->ShutdownEffect("eff_fire", 0), 1);
  EXPECT_TRUE(shutting("eff_fire", 1));
  EXPECT_FALSE(shutting("eff_ice", 3));
  // Shut-down effects stay until the tick sees them finished.
  EXPECT_EQ(scene->CountEffects(), 3u);

  EXPECT_EQ(scene->RemoveEffect("eff_wind", 0), 0);
  EXPECT_EQ(scene->RemoveEffect("eff_fire", 2), 1);
  EXPECT_EQ(scene->GetEffect("eff_fire", 2), nullptr);
  EXPECT_NE(scene->GetEffect("eff_fire", 1), nullptr);
  EXPECT_EQ(scene->RemoveEffect("eff_fire", 0), 1);
  EXPECT_EQ(scene->GetEffect("eff_fire", 1), nullptr);
  EXPECT_EQ(scene->CountEffects(), 1u);
  EXPECT_EQ(scene->RemoveAllEffects(), 1);
  EXPECT_EQ(scene->CountEffects(), 0u);
}

TEST_F(PresentSceneTest, AnUnknownOrMissingEffectNameFailsWithALineAndChangesNothing) {
  presenttest::PutEffectActor("fx/", "eff_fire");
  const uint32_t kept = scene->AddEffect("eff_fire", 1, EvVector3(0, 0, 0), EvVector3(0, 1, 0), false);
  ASSERT_NE(kept, 0u);
  lines.clear();
  EXPECT_EQ(scene->AddEffect("eff_nowhere", 1, EvVector3(0, 0, 0), EvVector3(0, 1, 0), false), 0u);
  EXPECT_EQ(Count("ERRO Can not find the effect eff_nowhere."), 1) << All();
  EXPECT_EQ(Count("ERRO LOG_PROCESS_ERROR(false) at line "), 1) << All();
  EXPECT_EQ(CountContaining("in CPresentScene::AddEffect"), 1) << All();
  EXPECT_EQ(scene->CountEffects(), 1u);

  const char* none = nullptr;
  struct {
    const char* what;
    std::function<bool()> call;
  } nulls[] = {
      {"AddEffect", [&] { return scene->AddEffect(none, 1, EvVector3(0, 0, 0), EvVector3(0, 1, 0), true) == 0; }},
      {"GetEffect", [&] { return scene->GetEffect(none, kept) == nullptr; }},
      {"ShutdownEffect", [&] { return scene->ShutdownEffect(none, 0) == 0; }},
      {"RemoveEffect", [&] { return scene->RemoveEffect(none, 0) == 0; }},
      {"AddMouseEffect", [&] { return scene->AddMouseEffect(none, 100, 50) == 0; }},
  };
  for (auto& c : nulls) {
    SCOPED_TRACE(c.what);
    lines.clear();
    EXPECT_TRUE(c.call());
    EXPECT_EQ(Count("ERRO LOG_PROCESS_ERROR(effect) at line "), 1) << All();
    EXPECT_EQ(CountContaining(std::string("in CPresentScene::") + c.what), 1) << All();
  }
  EXPECT_NE(scene->GetEffect("eff_fire", kept), nullptr);
}

TEST_F(PresentSceneTest, TheTickPlacesEffectsAndRetiresThoseWhosePoseHasEnded) {
  presenttest::PutEffectActor("fx/", "eff_fire");
  const uint32_t once = scene->AddEffect("eff_fire", 0, EvVector3(120, 340, 7), EvVector3(0, 0, 0), false);
  const uint32_t looped = scene->AddEffect("eff_fire", 1, EvVector3(-50, 60, 2), EvVector3(1, 0, 0), false);
  ASSERT_NE(once, 0u);
  ASSERT_EQ(scene->Tick(33), 1) << All();
  const EvMatrix43& placed = scene->GetEffect("eff_fire", once)->GetActor()->GetPlacementMatrix();
  EXPECT_FLOAT_EQ(placed.row[3].x, 120.0f);
  EXPECT_FLOAT_EQ(placed.row[3].y, 340.0f);
  EXPECT_FLOAT_EQ(placed.row[3].z, 7.0f);
  // The placement turns the facing (1, 0, 0) away from the default one.
  const EvMatrix43& turned = scene->GetEffect("eff_fire", looped)->GetActor()->GetPlacementMatrix();
  EXPECT_FLOAT_EQ(turned.row[3].x, -50.0f);
  EXPECT_FALSE(std::fabs(turned.row[0].x - placed.row[0].x) < 1e-4f && std::fabs(turned.row[0].y - placed.row[0].y) < 1e-4f);

  // Both poses run past their ten frames; only the one-shot ends.
  for (uint32_t id : {once, looped}) scene->GetEffect("eff_fire", id)->GetActor()->AdvancePose(2000);
  ASSERT_EQ(scene->Tick(33), 1);
  ASSERT_NE(scene->GetEffect("eff_fire", once), nullptr);
  EXPECT_TRUE(scene->GetEffect("eff_fire", once)->GetActor()->IsShuttingDown());
  ASSERT_EQ(scene->Tick(33), 1);
  EXPECT_EQ(scene->GetEffect("eff_fire", once), nullptr);
  EXPECT_NE(scene->GetEffect("eff_fire", looped), nullptr);
  EXPECT_FALSE(scene->GetEffect("eff_fire", looped)->GetActor()->IsShuttingDown());
}

// ---- the ground cursor -------------------------------------------------------------

TEST_F(PresentSceneTest, TheGroundCursorIsScaledByItsRangeAndFollowsThePickedPoint) {
  presenttest::PutEffectActor("fx/", "eff_cursorground01");
  presenttest::PutEffectActor("fx/", "eff_cursorground02");
  EXPECT_EQ(scene->AddMouseEffect("eff_cursorground01", 300, 50), 1) << All();
  ASSERT_NE(scene->GetMouseEffect(), nullptr);
  EXPECT_EQ(scene->GetMouseEffectName(), "eff_cursorground01");
  EvVector3 scale = scene->GetMouseEffect()->GetWorldScale();
  EXPECT_FLOAT_EQ(scale.x, 300.0f / 50.0f);
  EXPECT_FLOAT_EQ(scale.y, 300.0f / 50.0f);
  EXPECT_FLOAT_EQ(scale.z, 1.0f);
  EXPECT_TRUE(scene->GetMouseEffect()->IsLooping());
  // The same effect again keeps its instance and its scale.
  EV_ActorInstance* first = scene->GetMouseEffect();
  EXPECT_EQ(scene->AddMouseEffect("eff_cursorground01", 120, 50), 1);
  EXPECT_EQ(scene->GetMouseEffect(), first);
  EXPECT_FLOAT_EQ(scene->GetMouseEffect()->GetWorldScale().x, 6.0f);

  // Under the mouse lies a ground point: the cursor stands on it.
  const EvVector3 point(812.5f, 407.25f, 31.0f);
  GetPresent()->SetPickPoint(&point);
  ASSERT_EQ(scene->Tick(33), 1);
  const EvMatrix43& m = scene->GetMouseEffect()->GetPlacementMatrix();
  EXPECT_FLOAT_EQ(m.row[3].x, point.x);
  EXPECT_FLOAT_EQ(m.row[3].y, point.y);
  EXPECT_FLOAT_EQ(m.row[3].z, point.z);
  // Without a point it stays where it was.
  GetPresent()->SetPickPoint(nullptr);
  ASSERT_EQ(scene->Tick(33), 1);
  EXPECT_FLOAT_EQ(scene->GetMouseEffect()->GetPlacementMatrix().row[3].x, point.x);

  // Another effect replaces it, at its own scale.
  EXPECT_EQ(scene->AddMouseEffect("eff_cursorground02", 120, 50), 1);
  EXPECT_EQ(scene->GetMouseEffectName(), "eff_cursorground02");
  EXPECT_FLOAT_EQ(scene->GetMouseEffect()->GetWorldScale().x, 120.0f / 50.0f);
  EXPECT_EQ(scene->RemoveMouseEffect(), 1);
  EXPECT_EQ(scene->GetMouseEffect(), nullptr);
  EXPECT_EQ(scene->GetMouseEffectName(), "");
  EXPECT_EQ(scene->ReleaseMouseEffect(), 1);
}

TEST_F(PresentSceneTest, AGroundCursorThatCannotBeMadeLeavesNoneAndSaysWhy) {
  presenttest::PutEffectActor("fx/", "eff_cursorground01");
  const struct {
    const char* name;
    int32_t baseLength;
    const char* failed;
  } cases[] = {
      {"eff_nowhere", 50, "m_MouseEffect.pMouseEff"},
      {"eff_cursorground01", 0, "nOrignalLength"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failed);
    ASSERT_EQ(scene->AddMouseEffect("eff_cursorground01", 100, 50), 1);
    lines.clear();
    // A different name first releases the shown one; base 0 needs another name.
    if (c.baseLength == 0) scene->ReleaseMouseEffect();
    EXPECT_EQ(scene->AddMouseEffect(c.name, 100, c.baseLength), 0);
    EXPECT_EQ(scene->GetMouseEffect(), nullptr);
    EXPECT_EQ(scene->GetMouseEffectName(), "");
    EXPECT_EQ(Count(std::string("ERRO LOG_PROCESS_ERROR(") + c.failed + ") at line "), 1) << All();
    EXPECT_EQ(CountContaining("in CPresentScene::AddMouseEffect"), 1) << All();
  }
}

TEST_F(PresentSceneTest, TheGameCursorsGroundKindsShowAMarkerOfTheirRangeAndTheNormalKindTakesItAway) {
  presenttest::PutEffectActor("fx/", "eff_cursorground01");
  presenttest::PutEffectActor("fx/", "eff_cursorground02");
  GetPresent()->SetScene(scene);
  CGameCursor* cursor = GetGameCursor();
  int range = 0;
  cursor->SetCursor(game_cursor_aoe, &range, 0);
  EXPECT_EQ(cursor->GetGroundRange(), 0);
  EXPECT_EQ(scene->GetMouseEffect(), nullptr);
  // The marker's size is the range over its base length 50.
  const struct {
    uint32_t kind;
    int range;
    const char* effect;
  } cases[] = {
      {game_cursor_aoe_item, 300, "eff_cursorground01"},
      {game_cursor_cannotaoe, 120, "eff_cursorground02"},
      {game_cursor_aoe, 75, "eff_cursorground01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    range = c.range;
    cursor->SetCursor(c.kind, &range, 0);
    EXPECT_EQ(scene->GetMouseEffectName(), c.effect) << All();
    ASSERT_NE(scene->GetMouseEffect(), nullptr);
    EXPECT_FLOAT_EQ(scene->GetMouseEffect()->GetWorldScale().x, static_cast<float>(c.range) / 50.0f);
  }
  // Any other kind leaves the marker and its range as they are, and a ground
  // kind at range 0 places none but keeps the one shown.
  EV_ActorInstance* shown = scene->GetMouseEffect();
  for (uint32_t kind : {game_cursor_attack, game_cursor_talk, game_cursor_skilloncre, game_cursor_none}) {
    SCOPED_TRACE(kind);
    range = 999;
    cursor->SetCursor(kind, &range, 0);
    EXPECT_EQ(scene->GetMouseEffect(), shown);
    EXPECT_EQ(scene->GetMouseEffectName(), "eff_cursorground01");
    EXPECT_EQ(cursor->GetGroundRange(), 75);
  }
  range = 0;
  cursor->SetCursor(game_cursor_cannotaoe, &range, 0);
  EXPECT_EQ(cursor->GetGroundRange(), 0);
  EXPECT_EQ(scene->GetMouseEffectName(), "eff_cursorground01");
  range = 75;
  cursor->SetCursor(game_cursor_aoe, &range, 0);
  cursor->SetCursor(game_cursor_normal, nullptr, 0);
  EXPECT_EQ(scene->GetMouseEffect(), nullptr);
  EXPECT_EQ(scene->GetMouseEffectName(), "");
  EXPECT_EQ(cursor->GetGroundRange(), 75);
  GetPresent()->SetScene(nullptr);
}

// ---- scene objects -----------------------------------------------------------------

TEST_F(PresentSceneTest, SceneObjectsTickUntilTheyDieAndTheSceneTakesOnlyLiveOnes) {
  SObjectLog nullLog, deadLog, shortLog, longLog;
  // A refused object is reported, so that its maker disposes of it.
  EXPECT_EQ(scene->AddSceneObject(nullptr), 0);
  CountedObject* dead = new CountedObject(&deadLog);
  dead->m_nActiveFlag = 0;
  EXPECT_EQ(scene->AddSceneObject(dead), 0);
  EXPECT_TRUE(scene->GetSceneObjects().empty());
  delete dead;  // not taken: still ours

  CountedObject* shortLived = new CountedObject(&shortLog, 2);
  CountedObject* longLived = new CountedObject(&longLog);
  shortLived->m_vPos = EvVector3(10, 20, 0);
  longLived->m_vPos = EvVector3(30, 40, 0);
  scene->AddSceneObject(shortLived);
  scene->AddSceneObject(longLived);
  ASSERT_EQ(scene->GetSceneObjects().size(), 2u);
  EXPECT_EQ(scene->GetSceneObjects().front(), shortLived);

  // Both are in the frame's draw list until the short one goes.
  scene->CollectDrawObjects();
  EXPECT_TRUE(scene->IsInDrawList(shortLived));
  EXPECT_TRUE(scene->IsInDrawList(longLived));
  ASSERT_EQ(scene->Tick(40), 1);
  EXPECT_EQ(shortLog.ticks, 1);
  EXPECT_EQ(shortLog.lastDt, 40u);
  EXPECT_FALSE(shortLog.deleted);
  ASSERT_EQ(scene->Tick(25), 1);
  EXPECT_TRUE(shortLog.deleted);
  EXPECT_EQ(shortLog.shutdowns, 1);
  EXPECT_EQ(shortLog.lastHow, 0);
  EXPECT_EQ(longLog.ticks, 2);
  EXPECT_EQ(longLog.lastDt, 25u);
  ASSERT_EQ(scene->GetSceneObjects().size(), 1u);
  EXPECT_EQ(scene->GetDrawListHead(), longLived);
  EXPECT_EQ(longLived->m_pDrawNext, nullptr);

  // Closing shuts the rest down and deletes it.
  scene->Close();
  EXPECT_TRUE(longLog.deleted);
  EXPECT_EQ(longLog.shutdowns, 1);
  EXPECT_TRUE(scene->GetSceneObjects().empty());
}

TEST_F(PresentSceneTest, TheDrawCollectionAddsObjectsThenEffectsThenThePresentCreatures) {
  presenttest::PutEffectActor("fx/", "eff_fire");
  // Outlives the test body: the scene shuts the object down when the
  // fixture closes it.
  static SObjectLog log;
  CountedObject* object = new CountedObject(&log);
  scene->AddSceneObject(object);
  const uint32_t id = scene->AddEffect("eff_fire", 1, EvVector3(5, 5, 0), EvVector3(0, 1, 0), false);
  scene->AfterCull(nullptr, nullptr, 1);
  EXPECT_TRUE(scene->IsInDrawList(object));
  EXPECT_TRUE(scene->IsInDrawList(scene->GetEffect("eff_fire", id)));
  EXPECT_EQ(scene->GetFocusObject(), nullptr);
  // The present system's creatures join the list with the player as focus.
  presenttest::PutEffectActor("fx/", "scene_body");
  SModel row;
  row.id = 1;
  row.visible = 1.0f;
  row.act = "scene_body";
  presenttest::SetCreatureModel(user, &row);
  client->GetCamera().LookAt(EvVector3(0, -100, 0), EvVector3(0, 0, 0), EvVector3(0, 0, 1));
  GetPresent()->SetScene(scene);
  GetPresent()->Event_CreatureEnterScene(user, scene);
  ASSERT_EQ(GetPresent()->m_mapPresentCre.size(), 1u) << All();
  CPresentCreature* mine = GetPresent()->m_mapPresentCre.begin()->second;
  scene->ClearFrameLists();
  scene->AfterCull(nullptr, nullptr, 2);
  EXPECT_TRUE(scene->IsInDrawList(mine));
  EXPECT_EQ(scene->GetFocusObject(), mine);
  EXPECT_TRUE(scene->IsInDrawList(object));
  GetPresent()->SetScene(nullptr);
  presenttest::SetCreatureModel(user, nullptr);
  // A removed effect leaves the draw list with its entry.
  CSceneEffect* effect = scene->GetEffect("eff_fire", id);
  scene->RemoveEffect("eff_fire", id);
  EXPECT_FALSE(scene->IsInDrawList(effect));
  EXPECT_TRUE(scene->IsInDrawList(object));
}

TEST_F(PresentSceneTest, TheFreezeCommandShowsThePlayerFrozenAndCountsItsMovableState) {
  presenttest::PutEffectActor("fx/", "scene_body");
  SModel row;
  row.id = 1;
  row.visible = 1.0f;
  row.act = "scene_body";
  presenttest::SetCreatureModel(user, &row);
  GetPresent()->SetScene(scene);
  GetPresent()->Event_CreatureEnterScene(user, scene);
  CPresentCreature* mine = GetPresent()->FindPresentCreature(static_cast<uint32_t>(user->GetObjectId()));
  ASSERT_NE(mine, nullptr) << All();
  const uint32_t movable = 1u << SS_MOVE;
  ASSERT_TRUE(user->GetSpecialStateBits() & movable);
  auto run = [](const char* line) {
    EvCommandArgs args;
    EvCommandTokens(&args, line);
    return ConsoleSetFreeze(&args, ev_base::SmartPtr<ev_base::EvLog>());
  };
  EXPECT_TRUE(run("setfreeze 1"));
  EXPECT_EQ(mine->m_bFrozen, 1);
  EXPECT_EQ(mine->m_bForceColor, 1);
  EXPECT_FLOAT_EQ(mine->m_vForceColor.z, 255.0f);
  EXPECT_FALSE(user->GetSpecialStateBits() & movable);
  EXPECT_TRUE(run("setfreeze 1.7"));
  EXPECT_TRUE(run("setfreeze 0"));
  EXPECT_EQ(mine->m_bFrozen, 0);
  EXPECT_EQ(mine->m_bForceColor, 0);
  EXPECT_FALSE(user->GetSpecialStateBits() & movable) << "two freezes, one release: still held";
  EXPECT_TRUE(run("setfreeze 0.4"));
  EXPECT_TRUE(user->GetSpecialStateBits() & movable);
  GetPresent()->SetScene(nullptr);
  presenttest::SetCreatureModel(user, nullptr);
}

// ---- tick without its partners -------------------------------------------------------

TEST_F(PresentSceneTest, TheTickNeedsThePresentSystemAndTheControlledCreature) {
  presenttest::TakeControl(nullptr);
  EXPECT_EQ(scene->Tick(33), 0);
  EXPECT_EQ(Count("ERRO LOG_PROCESS_ERROR(pCtrlCre) at line "), 1) << All();
  EXPECT_EQ(CountContaining("in CPresentScene::Tick"), 1);
  presenttest::TakeControl(user);
  lines.clear();
  CPresentScene unopened;
  EXPECT_EQ(unopened.GetPresent(), nullptr);
  EXPECT_EQ(unopened.Tick(33), 0);
  EXPECT_EQ(Count("ERRO LOG_PROCESS_ERROR(m_pPresent) at line "), 1) << All();
}

TEST_F(PresentSceneTest, ScenesLoadModelsWithoutLimitForFiveSecondsAfterLoading) {
  SetSceneModelLoadBudget(3);
  const uint32_t loaded = scene->GetLoadTime();
  ASSERT_NE(loaded, 0u);
  const uint32_t saved = EvNowTime;
  const struct {
    uint32_t now;
    int limit;
  } cases[] = {{loaded, CPresentScene::SCENE_MODEL_LOAD_UNLIMITED},
               {loaded + 5, CPresentScene::SCENE_MODEL_LOAD_UNLIMITED},
               {loaded + 6, 3},
               {loaded + 600, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now - loaded);
    EvNowTime = c.now;
    ASSERT_EQ(scene->Tick(33), 1);
    EXPECT_EQ(TslObjModel::GetLoadLimit(), c.limit);
  }
  EvNowTime = saved;
}

// ---- areas -------------------------------------------------------------------------

TEST_F(PresentSceneTest, CrossingAreasFiresLeaveAndEnterAndReenteringANameFiresNothing) {
  clienttest::SetWorldLayerPresent(true);
  AddArea(1, "town", "", Rect(0, 0, 20, 20));
  AddArea(2, "field", "", Rect(30, 0, 50, 20));
  AddArea(3, "town", "", Rect(20, 0, 30, 20));  // the town's other half, beside the first
  const float y = TileCentre(10);
  const struct {
    float x;
    std::vector<std::string> events;
    const char* line;    // the default log's line, or null
    const char* notice;  // the world layer's notice, or null
  } steps[] = {
      {TileCentre(5), {"enter town"}, "INFO Enter into 'town'", "town"},
      {TileCentre(6), {}, nullptr, nullptr},
      {TileCentre(40), {"leave town", "enter field"}, "INFO Enter into 'field'", "field"},
      {9000.0f, {"leave field"}, "INFO Leave 'field'", nullptr},
      // Back into the name entered last: no event, no notice.
      {TileCentre(40), {}, "INFO ReEnter into 'field'", nullptr},
      {TileCentre(25), {"leave field", "enter town"}, "INFO Enter into 'town'", "town"},
      // Another area of the same name, straight from the first.
      {TileCentre(5), {"leave town"}, "INFO ReEnter into 'town'", nullptr},
  };
  int step = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE(step++);
    g_areaEvents.clear();
    lines.clear();
    const int notices = GetUiWorldAreaNoticeCount();
    WalkTo(s.x, y);
    EXPECT_EQ(g_areaEvents, s.events);
    if (s.line) {
      EXPECT_EQ(Count(s.line), 1) << All();
    }
    EXPECT_EQ(GetUiWorldAreaNoticeCount() - notices, s.notice ? 1 : 0);
    if (s.notice) {
      EXPECT_EQ(GetUiWorldAreaNotice(), s.notice);
    }
  }
  EXPECT_EQ(scene->GetCurArea(), scene->GetSceneAreaMgr()->FindArea(TileCentre(5), y));
}

TEST_F(PresentSceneTest, TheTickChecksTheControlledCreaturesAreaEveryTenthTick) {
  AddArea(1, "town", "", Rect(0, 0, 20, 20));
  presenttest::MoveCreature(user, TileCentre(5), TileCentre(5));
  TenTicks();
  EXPECT_EQ(g_areaEvents, std::vector<std::string>{"enter town"});
  presenttest::MoveCreature(user, 9000, 9000);
  TenTicks();
  EXPECT_EQ(g_areaEvents, (std::vector<std::string>{"enter town", "leave town"}));
}

TEST_F(PresentSceneTest, WithoutTheWorldLayerAreasChangeButNoNoticeIsShown) {
  AddArea(1, "town", "", Rect(0, 0, 20, 20));
  const int notices = GetUiWorldAreaNoticeCount();
  WalkTo(TileCentre(5), TileCentre(5));
  EXPECT_EQ(g_areaEvents, std::vector<std::string>{"enter town"});
  EXPECT_EQ(GetUiWorldAreaNoticeCount(), notices);
}

TEST_F(PresentSceneTest, WarZonesAreAnnouncedWhenEnteredAndWhenLeft) {
  clienttest::SetWorldLayerPresent(true);
  // War area 5 holds map area 2 and is at war.
  m_war.reset(new CGameSystemWar_Clt());
  ASSERT_TRUE(m_war->LoadWarAreas("war_area.csv",
                                  "ID,Name,Duration,Areas,FlagAreas,NpcAssign,CommonNpcAssign,RebornNode,TransNode\n"
                                  "5,front,3600,2,2,,,1;1,1;1\n"));
  m_war->SetActiveWarAreas({5});
  SetGsWar(m_war.get());
  AddArea(1, "town", "", Rect(0, 0, 20, 20));
  AddArea(2, "front", "", Rect(30, 0, 50, 20));
  AddArea(3, "camp", "", Rect(60, 0, 80, 20));
  const float y = TileCentre(10);
  const struct {
    float x;
    int notices;       // given on the step
    const char* last;  // the one shown at its end
  } steps[] = {
      {TileCentre(5), 1, "town"},
      {TileCentre(40), 2, "war zone ahead"},
      {TileCentre(70), 2, "war zone behind"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.x);
    const int before = GetUiWorldAreaNoticeCount();
    WalkTo(s.x, y);
    EXPECT_EQ(GetUiWorldAreaNoticeCount() - before, s.notices);
    EXPECT_EQ(GetUiWorldAreaNotice(), s.last);
  }
}

TEST_F(PresentSceneTest, AreaMusicIsFoundByNameOrWithOggOrWavAndAMissingFileOnlyLogs) {
  StartMusic();
  Put("music/plain_song", audiotest::TinyWav());
  Put("music/town.ogg", audiotest::TinyWav());
  Put("music/wind.wav", audiotest::TinyWav());
  Put("music/both.ogg", audiotest::TinyWav());
  Put("music/both.wav", audiotest::TinyWav());
  const struct {
    const char* music;
    const char* played;  // null: nothing plays
    const char* missing;  // the path the log names when nothing plays
  } cases[] = {
      {"plain_song", "plain_song", nullptr},
      {"town", "town.ogg", nullptr},
      {"wind", "wind.wav", nullptr},
      {"both", "both.ogg", nullptr},
      {"battle.ogg", nullptr, "music\\battle.ogg"},
      {"storm.wav", nullptr, "music\\storm.wav"},
      {"rain", nullptr, "music\\rain.wav"},
  };
  int16_t id = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.music);
    // A fresh name in a fresh place: every step is an entry.
    const int32_t x0 = id * 30;
    AddArea(id, (std::string("area_") + c.music).c_str(), c.music, Rect(x0, 0, x0 + 20, 20));
    ++id;
    const std::string before = CPresentScene::GetRememberedMusic();
    CallLog().clear();
    lines.clear();
    const int count = m_music->GetPlayCount();
    WalkTo(TileCentre(x0 + 5), TileCentre(5));
    if (c.played) {
      EXPECT_EQ(Started(count), c.played);
      EXPECT_STREQ(CPresentScene::GetRememberedMusic(), c.played);
    } else {
      EXPECT_EQ(Started(count), "");
      EXPECT_EQ(Count(std::string("ERRO 音乐文件 ") + c.missing + " 不存在"), 1) << All();
      EXPECT_EQ(CPresentScene::GetRememberedMusic(), before);
    }
  }
}

TEST_F(PresentSceneTest, MusicStartsAgainHalfAMinuteToAMinuteAndAHalfAfterItEnds) {
  StartMusic();
  Put("music/town.ogg", audiotest::TinyWav());
  AddArea(1, "town", "town", Rect(0, 0, 20, 20));
  WalkTo(TileCentre(5), TileCentre(5));
  ASSERT_STREQ(CPresentScene::GetRememberedMusic(), "town.ogg");
  const uint32_t saved = EvNowTime;
  EvGetBase()->GetEventBroadcast()->BroadcastEvent0(&g_evMusicFinished);
  const uint32_t restart = CPresentScene::GetMusicRestartTime();
  EXPECT_GE(restart, EvNowTime + 30);
  EXPECT_LE(restart, EvNowTime + 89);
  m_music->Stop();
  const int count = m_music->GetPlayCount();
  EvNowTime = restart;
  WalkTo(TileCentre(5), TileCentre(5));
  EXPECT_EQ(Started(count), "");
  EvNowTime = restart + 1;
  WalkTo(TileCentre(5), TileCentre(5));
  EXPECT_EQ(Started(count), "town.ogg");
  EXPECT_EQ(CPresentScene::GetMusicRestartTime(), 0u);
  EvNowTime = saved;
}

TEST_F(PresentSceneTest, AMusicNameTooLongToRememberPlaysButIsNotReplayedCut) {
  StartMusic();
  const std::string longName(140, 'm');
  Put("music/" + longName, audiotest::TinyWav());
  AddArea(1, "town", longName.c_str(), Rect(0, 0, 20, 20));
  const int count = m_music->GetPlayCount();
  WalkTo(TileCentre(5), TileCentre(5));
  EXPECT_EQ(Started(count), longName);
  EXPECT_STREQ(CPresentScene::GetRememberedMusic(), "");
}

TEST_F(PresentSceneTest, ThePkAreaKindFollowsTheAreaUnlessPkIsOffOrThePlayerIsInAnInstance) {
  AddPkArea(1, 3, Rect(0, 0, 20, 20));
  const float in = TileCentre(5), out = 9000.0f;
  const struct {
    bool pkEnable;
    int32_t instance;
    float x;
    int32_t kind;
  } cases[] = {
      {true, 0, in, 3}, {true, 0, out, 0}, {true, 7, in, 1}, {false, 0, in, 1}, {false, 0, out, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pkEnable << " " << c.instance << " " << c.x);
    GetBattleSettings().pkEnable = c.pkEnable;
    presenttest::SetCreatureInstance(user, c.instance);
    presenttest::SetPkAreaKind(user, -5);
    scene->UpdatePkArea(user, c.x, in);
    EXPECT_EQ(presenttest::PkAreaKindOf(user), c.kind);
  }
  presenttest::SetCreatureInstance(user, 0);
  GetBattleSettings().pkEnable = true;
  // The tick does the same for the controlled creature every tenth tick.
  presenttest::MoveCreature(user, in, in);
  presenttest::SetPkAreaKind(user, -5);
  TenTicks();
  EXPECT_EQ(presenttest::PkAreaKindOf(user), 3);
  // Null is no creature to update.
  scene->UpdatePkArea(nullptr, in, in);
}

// ---- the walk-block overlay ----------------------------------------------------------

TEST_F(PresentSceneTest, TheWalkBlockOverlayDrawsABoxOnEveryBlockedTile) {
  // Radius 1: a 3 x 3 grid around tile (10, 20); rows run from y - 1.
  uint8_t* grid = static_cast<uint8_t*>(EvMalloc(9));
  const uint8_t bytes[9] = {1, 0, 0, 0, 0, 0, 0, 1, 1};
  std::memcpy(grid, bytes, 9);
  EvGetBase()->GetEventBroadcast()->BroadcastEvent4(&g_evWalkBlock, EvArg('i', 10), EvArg('i', 20),
                                                       EvArg('i', 1), EvArg('p', static_cast<const void*>(grid)));
  ASSERT_EQ(scene->GetWalkBlockGrid(), grid);
  EXPECT_EQ(scene->GetWalkBlockRadius(), 1);
  BoxDevice device;
  scene->RenderOverlay(&device, 1);
  // No ground in these empty blocks: the boxes float at 600.
  const std::vector<EvVector3> expected = {EvVector3(TileCentre(9), TileCentre(19), 600.0f),
                                           EvVector3(TileCentre(10), TileCentre(21), 600.0f),
                                           EvVector3(TileCentre(11), TileCentre(21), 600.0f)};
  ASSERT_EQ(device.centres.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(device.centres[i].x, expected[i].x, 1e-3);
    EXPECT_NEAR(device.centres[i].y, expected[i].y, 1e-3);
    EXPECT_NEAR(device.centres[i].z, expected[i].z, 1e-3);
    EXPECT_NEAR(device.halfX[i], 5.0f, 1e-3);
    EXPECT_NEAR(device.halfZ[i], 2.0f, 1e-3);
  }
  // A new map replaces the old one (which the scene frees); a negative
  // radius lays out no grid and leaves no overlay.
  uint8_t* next = static_cast<uint8_t*>(EvMalloc(1));
  next[0] = 0;
  scene->SetWalkBlock(0, 0, 0, next);
  EXPECT_EQ(scene->GetWalkBlockGrid(), next);
  device.centres.clear();
  scene->RenderOverlay(&device, 1);
  EXPECT_TRUE(device.centres.empty());
  scene->SetWalkBlock(0, 0, -3, static_cast<uint8_t*>(EvMalloc(4)));
  EXPECT_EQ(scene->GetWalkBlockGrid(), nullptr);
  scene->RenderOverlay(&device, 1);
  scene->RenderOverlay(nullptr, 1);
  EXPECT_TRUE(device.centres.empty());
}

TEST_F(PresentSceneTest, TheSkillSystemsAreaTimerGivesEachCreatureTheAreaKindWhereItStands) {
  AddPkArea(1, 1, Rect(0, 0, 20, 20));   // no PK
  AddPkArea(2, 2, Rect(40, 0, 60, 20));  // free PK
  struct Case {
    float x, y;
    int32_t kind;
  } const kCases[] = {{TileCentre(5), TileCentre(5), 1}, {TileCentre(45), TileCentre(5), 2}, {9000, 9000, 0}};
  for (const Case& c : kCases) {
    presenttest::MoveCreature(user, c.x, c.y);
    presenttest::SetPkAreaKind(user, 7);
    CGsSkillClt::RefreshAreaKinds(nullptr);
    EXPECT_EQ(presenttest::PkAreaKindOf(user), 7) << "no grid: unchanged";
    CGsSkillClt::RefreshAreaKinds(scene->GetPkAreaMgr());
    EXPECT_EQ(presenttest::PkAreaKindOf(user), c.kind) << c.x;
  }
}

}  // namespace
