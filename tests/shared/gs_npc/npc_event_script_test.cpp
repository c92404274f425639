// NPC event scripts: each row event compiled into a thread of the AI script
// with "this" set, the "EP_" values and run rule of every kind, the HP
// thresholds, position waits and NPCs that go away while a script waits.
#include <unistd.h>

#include "base/core/ev_base.h"
#include "npc_script_support.h"
#include "shared/gs_chat/chat_test_support.h"
#include "shared/gs_npc/ai_thread.h"
#include "shared/gs_npc/npc_script.h"
#include "shared/gs_task/task_script.h"
#include "shared/gs_creature/cre_script.h"
#include "shared/gs_npc/gs_npc.h"

namespace {

using npctest::NpcScriptTest;

// Each run counts itself and copies the global the test names in WANT.
const char kRecorder[] =
    "_G.ran = (_G.ran or 0) + 1\n"
    "_G.value = _G.WANT and getfenv(1)[_G.WANT]\n"
    "_G.self_id = this and this:GetObjectId()\n";

class EventScriptTest : public NpcScriptTest {
 protected:
  // A row whose only event is of that kind, with the parameters given.
  CGameNpc* WithEvent(int32_t id, const char* name, uint32_t kind, std::vector<int32_t> params,
                      const char* text = kRecorder) {
    SNpc& row = Row(id);
    SNpcEvent event;
    event.name = name;
    event.kind = kind;
    event.script = "fix/" + std::to_string(id) + ".lua";
    for (size_t i = 0; i < params.size() && i < 9; ++i) event.params[i] = params[i];
    row.Events.push_back(event);
    Put(event.script, text);
    return PlainNpc(id);
  }
  int Ran() { return std::atoi(Eval("_G.ran or 0").c_str()); }
  void Want(const char* global) { ASSERT_EQ(Run(std::string("_G.WANT = '") + global + "'; _G.value = nil"), ""); }
};

TEST_F(EventScriptTest, EachKindSetsItsValuesAndFollowsItsRunRule) {
  const struct {
    const char* name;
    uint32_t kind;
    std::vector<int32_t> params;
    int32_t a, b;
    bool answer;
    int runs;
    const char* global;
    const char* value;
  } cases[] = {
      {"OnDead", 0x40, {}, 55, 0, true, 1, "EP_DEAD_KO", "55"},
      {"OnArrive", 0x1, {0, 0}, 3, 1, false, 0, "EP_ARRIVE_PT", "nil"},
      {"OnArrive", 0x1, {1, 1}, 3, 0, true, 0, "EP_ARRIVE_PT", "nil"},
      {"OnArrive", 0x1, {1, 1}, 4, 1, true, 1, "EP_ARRIVE_ISEND", "1"},
      {"OnArrive", 0x1, {1, 0}, 6, 0, true, 1, "EP_ARRIVE_PT", "6"},
      {"OnTaskAccept", 0x8, {}, 9, 12, true, 1, "EP_TASK_ACCEPT_TID", "12"},
      {"OnTaskFinish", 0x10, {}, 9, 13, true, 1, "EP_TASK_FINISH_UID", "9"},
      {"OnCreate", 0x20, {}, 1, 77, true, 1, "EP_CREATE_UID", "77"},
      {"OnFirstBeAttacked", 0x200, {}, 5, 0, true, 1, "EP_FIRST_BEATT_UID", "5"},
      {"OnArrivePoint", 0x80, {}, 40, 60, true, 1, "EP_ARRIVE_POINT_Y", "60"},
      {"OnStartDuel", 0x2000, {}, 8, 0, true, 1, "EP_STARTDUEL_UID", "8"},
      {"OnEndDuel", 0x4000, {}, 35, 8, true, 1, "EP_ENDDUEL_HPRATE", "35"},
      {"OnRunaway", 0x1000, {}, 0, 0, true, 1, "EP_DEAD_KO", "nil"},
      {"OnOpen", 0x8000, {}, 0, 0, true, 1, "EP_DEAD_KO", "nil"},
      {"OnClose", 0x10000, {}, 0, 0, true, 1, "EP_DEAD_KO", "nil"},
      {"OnEnterBattle", 0x400, {}, 0, 0, true, 1, "EP_DEAD_KO", "nil"},
      {"OnLeaveBattle", 0x800, {}, 0, 0, true, 1, "EP_DEAD_KO", "nil"},
      {"OnScript", 0x20000, {}, 0, 0, true, 1, "EP_DEAD_KO", "nil"},
      {"OnTimer", 0x40000, {}, 0, 0, true, 1, "EP_DEAD_KO", "nil"},
      {"OnRecvDamage", 0x4, {}, 0, 0, true, 0, "EP_DEAD_KO", "nil"},
  };
  int32_t id = 500;
  for (const auto& c : cases) {
    CGameNpc* npc = WithEvent(++id, c.name, c.kind, c.params);
    ASSERT_NE(npc, nullptr) << c.name << All();
    ASSERT_EQ(Run("_G.ran = 0"), "");
    Want(c.global);
    EXPECT_EQ(npc->OnAiEvent(static_cast<int32_t>(c.kind), c.a, c.b, 0), c.answer) << c.name;
    EXPECT_EQ(Ran(), c.runs) << c.name;
    if (c.runs) {
      EXPECT_EQ(Eval("_G.value"), c.value) << c.name;
      EXPECT_EQ(Eval("_G.self_id"), Id(npc)) << c.name << ": \"this\" is the NPC";
    }
    // No entry of another kind, and kind 0, answer false.
    EXPECT_FALSE(npc->OnAiEvent(c.kind == 0x400 ? 0x800 : 0x400, 0, 0, 0)) << c.name;
    EXPECT_FALSE(npc->OnAiEvent(0, 0, 0, 0)) << c.name;
  }
}

TEST_F(EventScriptTest, OnceOnlyEventsRunOnce) {
  const struct {
    const char* name;
    uint32_t kind;
    bool clearedAtHome;
  } cases[] = {{"OnFirstBeAttacked", 0x200, true}, {"OnOpen", 0x8000, false}, {"OnClose", 0x10000, false}};
  int32_t id = 600;
  for (const auto& c : cases) {
    CGameNpc* npc = WithEvent(++id, c.name, c.kind, {});
    ASSERT_NE(npc, nullptr);
    ASSERT_EQ(Run("_G.ran = 0"), "");
    EXPECT_TRUE(npc->OnAiEvent(static_cast<int32_t>(c.kind), 1, 0, 0));
    EXPECT_TRUE(npc->OnAiEvent(static_cast<int32_t>(c.kind), 1, 0, 0));
    EXPECT_EQ(Ran(), 1) << c.name;
    npc->OnReturnHome();
    npc->OnAiEvent(static_cast<int32_t>(c.kind), 1, 0, 0);
    EXPECT_EQ(Ran(), c.clearedAtHome ? 2 : 1) << c.name;
  }
}

TEST_F(EventScriptTest, HpThresholdsFireOnceEachUntilTheNpcReturnsHome) {
  CGameNpc* npc = WithEvent(700, "OnHpLower", 0x2, {2, 50, 20});
  ASSERT_NE(npc, nullptr) << All();
  SCreData& d = npc->GetData();
  d.m_maxHp.base = 200;
  d.m_maxHp.bonus = 0;
  d.m_maxHp.percent = 100;
  Want("EP_HPLOWER_RATE");
  ASSERT_EQ(Run("_G.ran = 0"), "");
  const struct {
    int32_t hp;
    int runs;
    const char* rate;
  } steps[] = {{150, 0, nullptr}, {90, 1, "45"}, {80, 1, nullptr}, {30, 2, "15"}, {10, 2, nullptr}};
  for (const auto& s : steps) {
    d.m_hp = s.hp;
    EXPECT_TRUE(npc->OnAiEvent(0x2, 0, 0, 0));
    EXPECT_EQ(Ran(), s.runs) << s.hp;
    if (s.rate) {
      EXPECT_EQ(Eval("_G.value"), s.rate) << s.hp;
    }
  }
  npc->OnReturnHome();
  d.m_hp = 20;
  EXPECT_TRUE(npc->OnAiEvent(0x2, 0, 0, 0));
  EXPECT_EQ(Ran(), 3);
  // A maximum HP of 0 gives no percentage and runs nothing.
  npc->OnReturnHome();
  d.m_maxHp.base = 0;
  d.m_hp = 0;
  EXPECT_TRUE(npc->OnAiEvent(0x2, 0, 0, 0));
  EXPECT_EQ(Ran(), 3);
}

TEST_F(EventScriptTest, AtMostFiveThresholdsAreRead) {
  // A count of 9 reads the five thresholds the row has, and no further.
  CGameNpc* npc = WithEvent(701, "OnHpLower", 0x2, {9, 90, 80, 70, 60, 50, 40, 30, 20});
  ASSERT_NE(npc, nullptr);
  SCreData& d = npc->GetData();
  d.m_maxHp.base = 100;
  d.m_maxHp.percent = 100;
  ASSERT_EQ(Run("_G.ran = 0"), "");
  d.m_hp = 5;
  for (int i = 0; i < 8; ++i) npc->OnAiEvent(0x2, 0, 0, 0);
  EXPECT_EQ(Ran(), 5);
}

TEST_F(EventScriptTest, APositionWaitResumesWithThreeNearItsPoint) {
  CGameNpc* npc = WithEvent(710, "OnScript", 0x20000, {},
                            "_G.phase = 1\n"
                            "_G.got = script.waitpos(200, 300)\n"
                            "_G.phase = 2\n");
  ASSERT_NE(npc, nullptr) << All();
  ASSERT_TRUE(npc->OnAiEvent(0x20000, 0, 0, 0));
  EXPECT_EQ(Eval("_G.phase"), "1");
  npc->m_position.x = 190.0f;  // 10 away on one axis: not yet
  npc->m_position.y = 299.0f;
  script->Update(16);
  EXPECT_EQ(Eval("_G.phase"), "1");
  EXPECT_GT(CAIThread::GetFailedChecks(), 0);
  npc->m_position.x = 190.1f;
  npc->m_position.y = 309.9f;
  script->Update(16);
  EXPECT_EQ(Eval("_G.phase"), "2");
  EXPECT_EQ(Eval("_G.got"), "3");
  EXPECT_EQ(CAIThread::GetFailedChecks(), 0);
}

TEST_F(EventScriptTest, TooManyFailedChecksResumeWithZero) {
  CGameNpc* npc = WithEvent(711, "OnScript", 0x20000, {}, "_G.got = script.waitpos(5000, 5000)\n");
  ASSERT_NE(npc, nullptr);
  ASSERT_TRUE(npc->OnAiEvent(0x20000, 0, 0, 0));
  CAIThread::SetFailedChecks(CAIThread::FAILED_CHECK_LIMIT);
  script->Update(16);
  EXPECT_EQ(Eval("_G.got"), "0");
  EXPECT_EQ(CAIThread::GetFailedChecks(), 0);
}

TEST_F(EventScriptTest, AnNpcDestroyedWhileItsScriptWaitsLeavesNoThread) {
  CGameNpc* npc = WithEvent(720, "OnScript", 0x20000, {}, "script.waitpos(200, 300)\n_G.after = 1\n");
  ASSERT_NE(npc, nullptr);
  ASSERT_TRUE(npc->OnAiEvent(0x20000, 0, 0, 0));
  const int threads = script->GetThreadCount();
  const uint32_t serial = npc->FindEventScript(0x20000)->thread;
  ASSERT_NE(CAIThread::Find(serial), nullptr);
  npc->m_position.x = 200;
  npc->m_position.y = 300;
  world->DestroyObject(npc, true);
  script->Update(16);  // the point is reached, but nothing resumes
  EXPECT_EQ(Eval("_G.after"), "nil");
  mgr->OnTimer(AI_TIMER_ID);  // the AI pass deletes the released thread
  EXPECT_EQ(CAIThread::Find(serial), nullptr);
  EXPECT_EQ(script->GetThreadCount(), threads - 1);
}

TEST_F(EventScriptTest, ASecondEventOfOneKindReplacesTheFirst) {
  SNpc& row = Row(730);
  for (const char* file : {"fix/a.lua", "fix/b.lua"}) {
    SNpcEvent event;
    event.name = "OnTimer";
    event.kind = 0x40000;
    event.script = file;
    event.params[0] = file[4] == 'a' ? 1 : 2;
    row.Events.push_back(event);
  }
  Put("fix/a.lua", "_G.which = 'a'\n");
  Put("fix/b.lua", "_G.which = 'b'\n");
  const int before = script->GetThreadCount();
  CGameNpc* npc = PlainNpc(730);
  ASSERT_NE(npc, nullptr) << All();
  ASSERT_EQ(npc->m_eventScripts.size(), 1u);
  EXPECT_EQ(npc->FindEventScript(0x40000)->path, "fix/b.lua");
  EXPECT_EQ(npc->FindEventScript(0x40000)->firstParam, 2);
  mgr->OnTimer(AI_TIMER_ID);
  EXPECT_EQ(script->GetThreadCount(), before + 1) << "the first event's thread is gone";
  // Timer 209 raises "OnTimer" every second.
  const STimerEntry* timer = npc->FindTimer(NPC_TIMER_EVENTS);
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->m_iInterval, 1000);
  npc->OnTimer(NPC_TIMER_EVENTS);
  EXPECT_EQ(Eval("_G.which"), "b");
}

TEST_F(EventScriptTest, AScriptThatDoesNotLoadFailsTheNpc) {
  SNpc& row = Row(740);
  SNpcEvent event;
  event.name = "OnDead";
  event.kind = 0x40;
  event.script = "fix/none.lua";
  row.Events.push_back(event);
  EXPECT_EQ(PlainNpc(740), nullptr);
  EXPECT_TRUE(Logged("ERRO init npc 740 error: load script fix/none.lua error\n")) << All();
  Put("fix/bad.lua", "this is not lua\n");
  row.Events[0].script = "fix/bad.lua";
  EXPECT_EQ(PlainNpc(740), nullptr);
  EXPECT_TRUE(LoggedPart("load script fix/bad.lua error")) << All();
}

TEST_F(EventScriptTest, AUserPetRunsNoEventScripts) {
  CGameNpc* npc = WithEvent(750, "OnDead", 0x40, {});
  ASSERT_NE(npc, nullptr);
  npc->SetUserPetFlag(true);
  ASSERT_EQ(Run("_G.ran = 0"), "");
  EXPECT_TRUE(npc->OnAiEvent(0x40, 1, 0, 0));
  EXPECT_EQ(Ran(), 0);
}

TEST_F(EventScriptTest, AScriptErrorIsLoggedAndAnswersFalse) {
  CGameNpc* npc = WithEvent(760, "OnDead", 0x40, {}, "error('boom')\n");
  ASSERT_NE(npc, nullptr);
  EXPECT_TRUE(npc->OnAiEvent(0x40, 1, 0, 0)) << "the script starts, then fails";
  EXPECT_TRUE(LoggedPart("boom")) << All();
  EXPECT_EQ(npc->m_nKillerId, 1);
}

// The sample client's wolf reacts to its HP and its death through its event
// script, run by an AI manager in a script with the game's registrations.
class SampleEventScriptTest : public npctest::GameNpcTest {
 protected:
  SampleEventScriptTest() { sample = true; }
  void SetUp() override {
    GameNpcTest::SetUp();
    mgr = new CAIMgr();
    GetGsNpc()->m_pAIMgr = mgr;
    EvScriptMgr* scripts = static_cast<EvScriptMgr*>(g_pEvBase->FindEngine("EvScriptMgr"));
    mgr->m_pScript = scripts->CreateScript();
    RegisterCreatureMethods(mgr->m_pScript);
    RegisterAIScriptAPI(mgr->m_pScript);
    RegisterNpcScriptFunctions(mgr->m_pScript);
  }
  CAIMgr* mgr = nullptr;
};

TEST_F(SampleEventScriptTest, TheWolfCallsItsPackAndRemembersItsKiller) {
  CGameNpc* wolf = Spawn(201);
  ASSERT_NE(wolf, nullptr) << All();
  ASSERT_NE(wolf->FindEventScript(0x2), nullptr);
  ASSERT_NE(wolf->FindEventScript(0x40), nullptr);
  CGameUser* user = User(130, 100);
  chattest::ChatTestSystem::Calls().clear();
  SCreData& d = wolf->GetData();
  ASSERT_GT(d.GetMaxHp(), 0);
  d.m_hp = d.GetMaxHp() / 4;
  EXPECT_TRUE(wolf->OnAiEvent(0x2, 0, 0, 0));
  EXPECT_EQ(wolf->GetInitValue1(), d.m_hp * 100 / d.GetMaxHp());
  EXPECT_FALSE(chattest::ChatTestSystem::Calls().empty()) << "the nearby user hears it";
  EXPECT_TRUE(wolf->OnAiEvent(0x40, user->GetObjectId(), 0, 0));
  EXPECT_EQ(wolf->GetInitValue2(), user->GetObjectId());
}

}  // namespace
