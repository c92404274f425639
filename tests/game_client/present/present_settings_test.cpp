// The display options the HUDs read, the graphics settings and the
// "present" console command.
#include "base/core/ev_base.h"
#include "base/core/ev_command.h"
#include "base/core/ev_event.h"
#include "base/math/ev_camera.h"
#include "client_events.h"
#include "game_client.h"
#include "game_client/present/present_test_support.h"
#include "support/call_log.h"
#include "support/graph/call_log_graph_device.h"
#include "present/camera.h"
#include "base/math/evm_vertex.h"
#include "present/present_cache.h"
#include "present/present_event.h"

using presenttest::PresentTest;

namespace {

const char kSection[] = "interface.basic.display";

// The settings of one case: keys and values set, the rest missing.
struct DisplayCase {
  const char* what;
  std::vector<std::pair<const char*, int>> keys;
  uint32_t bits;
};

const DisplayCase kDisplayCases[] = {
    {"nothing set", {}, 0x1000},
    {"every key on",
     {{"Use3DHud", 1}, {"ShowName", 1}, {"ShowSelfName", 1}, {"ShowNpcName", 1}, {"ShowLevel", 1},
      {"ShowBlood", 1}, {"ShowTalk", 1}, {"ShowPetMasterName", 1}, {"ShowNpcBlood", 1}, {"ShowFaction", 1},
      {"ShowFactionIcon", 1}, {"ShowFactionDuty", 1}},
     0x1000 | 0x1 | 0x2 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80 | 0x100 | 0x200 | 0x400 | 0x800},
    // A missing key takes the value of the key read before it.
    {"only Use3DHud on", {{"Use3DHud", 1}},
     0x1000 | 0x1 | 0x2 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80 | 0x100 | 0x200 | 0x400 | 0x800},
    {"names only", {{"ShowName", 1}, {"ShowSelfName", 1}, {"ShowNpcName", 1}, {"ShowLevel", 0}},
     0x1000 | 0x1 | 0x2 | 0x8},
    {"talk on, what follows off", {{"ShowTalk", 1}, {"ShowPetMasterName", 0}}, 0x1000 | 0x200},
    {"the faction keys, read last", {{"ShowNpcBlood", 0}, {"ShowFaction", 1}, {"ShowFactionDuty", 0}},
     0x1000 | 0x40 | 0x80},
};

TEST_F(PresentTest, DisplayOptionsAreOneBitPerKeyAndAMissingKeyInheritsTheKeyBeforeIt) {
  ev_base::EvIni settings;
  ASSERT_EQ(present.Init(&settings, nullptr), 1) << All();
  for (const DisplayCase& c : kDisplayCases) {
    SCOPED_TRACE(c.what);
    ResetPresentDisplayState();
    settings.Clear();
    for (const auto& key : c.keys) settings.SetInt(kSection, key.first, key.second, true);
    EXPECT_EQ(present._LoadDisplayOptions(), 1);
    EXPECT_EQ(GetPresentDisplayOptions(), c.bits);
  }
}

TEST_F(PresentTest, BeforeTheFirstConfigChangeNoOverheadTextIsEnabled) {
  ResetPresentDisplayState();
  EXPECT_EQ(GetPresentDisplayOptions(), 0x1000u);
  EXPECT_EQ(present.m_nShadowLevel, 1);
  EXPECT_EQ(present.m_bShowCreatureHud, 1);
}

TEST_F(PresentTest, ConfigChangeReloadsWhatItsSectionNames) {
  struct Case {
    const char* what;
    const char* section;
    bool display;
    bool graph;
  } cases[] = {
      {"null", nullptr, false, false},
      {"empty", "", true, true},
      {"display", "interface.basic.display", true, false},
      {"graph", "Graph", false, true},
      {"other", "audio", false, false},
  };
  ev_base::EvIni settings;
  ASSERT_EQ(present.Init(&settings, nullptr), 1) << All();
  present.SetScene(&presentScene);
  Enter(NewCreature(1, 1));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetPresentDisplayState();
    present.m_nShadowLevel = 1;
    settings.SetInt(kSection, "ShowName", 1, true);
    client->GetSettings().SetInt("Graph", "ShadowLevel", 3, true);
    CallLog().clear();
    // Distances the view level would not give: only a graphics refresh
    // sets them again.
    presentScene.SetViewDistances(1, 2, 3, 4, 5, 6, 7);
    // A distance beyond the camera's range: its reload brings it back in.
    GetCamera()->m_fDistance = 999.0f;
    present.Event_ConfigChange(c.section);
    EXPECT_EQ(GetPresentDisplayOptions() & PDO_SHOW_NAME, c.display ? 1u : 0u);
    EXPECT_EQ(present.m_nShadowLevel, c.graph ? 3 : 1);
    // The graphics settings refresh the camera and the view distance (and the
    // creatures' shadows, which leave no call behind).
    EXPECT_FLOAT_EQ(GetCamera()->m_fDistance, c.graph ? 450.0f : 999.0f);
    EXPECT_FLOAT_EQ(presentScene.m_fFogOverrideStart, c.graph ? 400.0f : 1.0f);
    EXPECT_EQ(presentScene.m_detailThreshold[2], c.graph ? 14400 : 7);
  }
}

TEST_F(PresentTest, MissingGraphicsKeysLeaveTheirValuesUnchanged) {
  ASSERT_EQ(present.Init(nullptr, nullptr), 1) << All();
  present.SetScene(&presentScene);
  client->GetSettings().DeleteItem("Graph", "ShadowLevel", true);
  client->GetSettings().DeleteItem("Graph", "ViewDistance", true);
  present.m_nShadowLevel = 2;
  present.m_nViewDistance = 4;
  EXPECT_EQ(present._ApplyGraphSettings(), 1);
  EXPECT_EQ(present.m_nShadowLevel, 2);
  EXPECT_EQ(present.m_nViewDistance, 4);
}

TEST_F(PresentTest, TheConfigChangeEventReachesThePresentSystem) {
  ev_base::EvIni settings;
  ASSERT_EQ(present.Init(&settings, nullptr), 1) << All();
  settings.SetInt(kSection, "ShowBlood", 1, true);
  ResetPresentDisplayState();
  GetEventBroadcast()->BroadcastEvent1(&g_evConfigChange, EvArg('s', "interface.basic.display"));
  EXPECT_NE(GetPresentDisplayOptions() & PDO_SHOW_BLOOD, 0u);
}

bool RunCommand(const char* line) {
  ev_base::EvCommandMgrInst* commands = g_pEvBase->GetCommandMgr();
  return commands && commands->Execute(line, ev_base::SmartPtr<ev_base::EvLog>(), ev_base::EvCommandMgr::RUN_NOW);
}

TEST_F(PresentTest, ThePresentCommandSwitchesCreatureAndSceneDrawing) {
  struct Case {
    const char* line;
    bool creatures;
    bool hud;
    bool scene;
  } cases[] = {
      {"present creoff", false, false, true}, {"present creon", true, true, true},
      {"present sceneoff", true, true, false}, {"present sceneon", true, true, true},
      {"present", true, true, true},           {"present nonsense", true, true, true},
  };
  ASSERT_EQ(GetPresent()->m_bShowCreatureHud, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_TRUE(RunCommand(c.line)) << All();
    EXPECT_EQ(GetPresentRenderCreature(), c.creatures);
    EXPECT_EQ(GetPresent()->m_bShowCreatureHud != 0, c.hud);
    EXPECT_EQ(GetPresentRenderScene(), c.scene);
  }
}

TEST_F(PresentTest, SceneOffBlanksTheViewAndTheHudsAndCreOffHidesEveryHudAndDrawsNoCreature) {
  client->GetCamera().LookAt(EvVector3(0, -100, 0), EvVector3(0, 0, 0), EvVector3(0, 0, 1));
  CPresent* global = GetPresent();
  global->SetScene(&presentScene);
  NewUser(0, 0);
  CGameCreature* npc = NewCreature(0, 30);
  global->Event_CreatureEnterScene(npc, scene);
  CPresentCreature* creature = global->FindPresentCreature(static_cast<uint32_t>(npc->GetObjectId()));
  ASSERT_NE(creature, nullptr);
  delete creature->m_pHud;  // the HUD of its kind gives way to the test's
  creature->m_pHud = new presenttest::CCallHud(1);
  ev_base::EvCamera camera;
  CCallLogGraphDevice device;  // goes before the camera it holds
  device.SetCamera(&camera);
  const std::vector<std::string> drawn = {"CHud::", "CDynamicNumber::Render"};

  RunCommand("present sceneoff");
  CallLog().clear();
  global->Render(&device);
  EXPECT_TRUE(CallsOf(drawn).empty());
  RunCommand("present sceneon");
  CallLog().clear();
  global->Render(&device);
  EXPECT_EQ(CallsOf({"CHud::Render"}).size(), 1u);

  RunCommand("present creoff");
  for (int frame = 0; frame < 2; ++frame) {
    CallLog().clear();
    global->Render(&device);
    global->CollectDrawCreatures();
    EXPECT_EQ(CallsOf({"CHud::"}), std::vector<std::string>{"CHud::Hide"});
    EXPECT_EQ(presentScene.GetDrawListHead(), nullptr);
  }
  RunCommand("present creon");
  CallLog().clear();
  global->Render(&device);
  global->CollectDrawCreatures();
  EXPECT_EQ(CallsOf({"CHud::Render"}).size(), 1u);
  // The player and the creature.
  EXPECT_TRUE(presentScene.IsInDrawList(creature));
  EXPECT_EQ(global->m_mapPresentCre.size(), 2u);
  for (auto& entry : global->m_mapPresentCre) EXPECT_TRUE(presentScene.IsInDrawList(entry.second));
  presentScene.ClearFrameLists();
  global->SetScene(nullptr);
}

}  // namespace
