// A whole NPC event script from the fixtures, run by an initialised AI
// manager: the station keeper's escort uses the travel list of its station,
// the task functions, speech, interaction locks, a position wait and the
// gate door, from a user accepting the task to the escort's end.
#include <string>

#include "base/core/ev_event.h"
#include "npc_script_support.h"
#include "shared/gs_chat/chat_test_support.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/cre_test_support.h"
#include "shared/gs_npc/npc_events.h"
#include "shared/gs_npc/npc_kinds.h"
#include "shared/gs_task/task_info.h"
#include "shared/gs_task/task_script.h"
#include "shared/gs_task/task_test_support.h"
#include "shared/gs_task/traffic_manager.h"

namespace {

using npctest::NpcScriptTest;

enum { KEEPER = 810, GATE = 811, TASK = 41 };

class StationScriptTest : public NpcScriptTest {
 protected:
  void SetUp() override {
    NpcScriptTest::SetUp();
    table = new CGameResTableTask();
    const std::string text = tasktest::TaskCsv({{{"ID", "41"}, {"lev", "1"}}});
    ASSERT_TRUE(table->LoadFromMemory("task.csv", text.data(), static_cast<int>(text.size()), false, nullptr,
                                      nullptr))
        << All();
    SetTaskTable(table);
    ASSERT_TRUE(routes.Init(nullptr)) << All();
    SetTrafficManager(&routes);
    SNpc& keeper = Row(KEEPER);
    keeper.Name = "Keeper";
    keeper.Func = {"traffic"};
    keeper.FuncMask = 0x4000;
    keeper.TrafficStation = 1;
    SNpcEvent accept;
    accept.name = "OnTaskAccept";
    accept.kind = 0x8;
    accept.script = EV_TEST_FIXTURES "/npc/station_keeper.lua";
    keeper.Events.push_back(accept);
    SNpc& gate = Row(GATE);
    gate.Name = "Gate";
    SNpcEvent open;
    open.name = "OnOpen";
    open.kind = 0x8000;
    open.script = EV_TEST_FIXTURES "/npc/gate_open.lua";
    gate.Events.push_back(open);
    heard.Listen<&g_evTaskNpcArrived>();
  }
  void TearDown() override {
    SetTrafficManager(nullptr);
    SetTaskTable(nullptr);
    NpcScriptTest::TearDown();
  }
  int Arrivals() const { return heard.Fired("EV_TaskNpcArrived"); }

  CGameResTableTask* table = nullptr;
  CTrafficManager routes;
  cretest::CEventRecorder heard;
};

TEST_F(StationScriptTest, TheKeeperShowsItsStationEscortsTheUserAndOpensTheGate) {
  CGameNpc* keeper = PlainNpc(KEEPER, 100, 100);
  ASSERT_NE(keeper, nullptr) << All();
  ASSERT_NE(keeper->FindEventScript(0x8), nullptr) << All();
  CGameDoor* gate = static_cast<CGameDoor*>(world->CreateObject(CGameDoor::CLASS_ID, 0, GATE, 0));
  ASSERT_NE(gate, nullptr);
  gate->OnEnterWorld();
  gate->EnterScene(scene, 400, 300, 0);
  CGameUser* user = User(120, 100);
  ASSERT_EQ(Run("GATE_ID = " + Id(gate) + "; GATE_X = 400; GATE_Y = 300"), "");
  chattest::ChatTestSystem::Calls().clear();

  ASSERT_TRUE(keeper->OnAiEvent(0x8, user->GetObjectId(), TASK, 0)) << All();
  // Up to the wait: the list of station 1, the escort, the lock, the words.
  const std::string travel = Eval("_G.travel");
  EXPECT_NE(travel.find("hlink=\"String:traffic:Station?from=1&to=2\""), std::string::npos) << travel;
  EXPECT_NE(travel.find("Lake"), std::string::npos) << travel;
  EXPECT_EQ(Eval("_G.doing"), std::to_string(TASK));
  EXPECT_TRUE(keeper->IsInteractiveLocked());
  EXPECT_EQ(keeper->m_escortUsers.size(), 1u);
  EXPECT_FALSE(chattest::ChatTestSystem::Calls().empty()) << "the user hears the keeper";
  EXPECT_EQ(Eval("_G.done"), "nil");
  EXPECT_FALSE(gate->IsOpened());
  EXPECT_EQ(Eval("_G.gate_heard"), "nil");

  // Still on the way: the script keeps waiting.
  keeper->m_position.x = 250;
  keeper->m_position.y = 200;
  script->Update(16);
  EXPECT_EQ(Eval("_G.done"), "nil");
  EXPECT_EQ(Arrivals(), 0);

  // At the gate: the rest runs.
  keeper->m_position.x = 395;
  keeper->m_position.y = 305;
  script->Update(16);
  EXPECT_EQ(Eval("_G.arrived"), "3");
  EXPECT_EQ(Eval("_G.done"), "true") << All();
  EXPECT_TRUE(gate->IsOpened());
  EXPECT_EQ(Eval("_G.gate_open"), "true");
  EXPECT_EQ(Eval("_G.gate_heard"), "1") << "the gate's own script heard it open";
  EXPECT_EQ(Arrivals(), 1);
  EXPECT_TRUE(LoggedPart("task finished: 41")) << All();
  EXPECT_FALSE(keeper->IsInteractiveLocked());
}

TEST_F(StationScriptTest, AKeeperAwayFromAnyStationOffersNoListAndStillEscorts) {
  Row(KEEPER).TrafficStation = 9;
  CGameNpc* keeper = PlainNpc(KEEPER, 100, 100);
  ASSERT_NE(keeper, nullptr) << All();
  CGameUser* user = User(120, 100);
  ASSERT_EQ(Run("GATE_ID = 424242; GATE_X = 100; GATE_Y = 100"), "");
  lines.clear();
  ASSERT_TRUE(keeper->OnAiEvent(0x8, user->GetObjectId(), TASK, 0)) << All();
  script->Update(16);
  EXPECT_EQ(Eval("_G.travel"), "");
  EXPECT_EQ(Eval("_G.done"), "true") << All();
  EXPECT_EQ(Eval("_G.gate_open"), "true") << "no gate: an unknown id reads as open";
  EXPECT_TRUE(Logged("ERRO NPC OBJ ID Error\n")) << All();
  EXPECT_EQ(Arrivals(), 1);
}

}  // namespace
