// Whether a user may accept or hand in a task, over a table of user states
// each: periods, the count limits with their messages, held and finished
// tasks, faction, level and party, the accept and finish expressions, the
// counters and the time limit; and whether an NPC still matters.
#include <functional>

#include "base/core/ev_clock.h"
#include "shared/gs_task/task_test_support.h"
#include "shared/misc/game_expression.h"

namespace {

using tasktest::Row;
using tasktest::TaskCsv;
using tasktest::TaskTest;

class TaskRulesTest : public TaskTest {
 protected:
  void SetUp() override {
    TaskTest::SetUp();
    savedNow = EvNowTime;
    EvNowTime = 100000;
    PutTaskFiles(TaskCsv({
        {{"ID", "1"}},
        {{"ID", "2"}, {"group", "5"}},
        {{"ID", "3"}, {"period_type", "1"}},
        {{"ID", "4"}, {"period_type", "3"}, {"day_num", "1"}},
        {{"ID", "5"}, {"accept_faction", "1"}},
        {{"ID", "6"}, {"accept_min_lev", "10"}, {"accept_max_lev", "20"}},
        {{"ID", "7"}, {"accept_party", "mt"}},
        {{"ID", "8"}, {"accept_req", "1 == 1;2 == 3"}},
        {{"ID", "9"}, {"accept_req", "CheckTaskFinished(3)"}},
        {{"ID", "20"},
         {"kill_npc_id", "101;0;102"},
         {"kill_npc_num", "2;9;1"},
         {"use_item_id", "7"},
         {"use_item_num", "1"},
         {"time_limit", "100"},
         {"item_drop_npcid", "103;101"},
         {"item_drop_id", "30;31"},
         {"item_drop_rate", "1;1"},
         {"item_drop_num", "1;1"},
         {"get_item_id", "0"},
         {"get_item_num", "4"}},
        {{"ID", "21"}, {"related_type", "5"}, {"quest_info", "1;1;1"}},
        {{"ID", "22"}, {"related_type", "6"}},
        {{"ID", "23"}, {"related_npcid", "101"}, {"related_npcnum", "2"}},
        {{"ID", "24"}, {"finish_req", "1 == 2"}, {"finish_req1", "2 == 2"}},
        {{"ID", "25"}, {"finish_req1", "1 == 2"}},
        {{"ID", "26"}, {"get_item_id", "40"}, {"get_item_num", "1"}},
        {{"ID", "27"},
         {"item_drop_npcid", "103"},
         {"item_drop_id", "30"},
         {"item_drop_rate", "1"},
         {"item_drop_num", "1"},
         {"get_item_id", "30"},
         {"get_item_num", "2"}},
    }));
    ASSERT_TRUE(StartTasks()) << All();
    tasks = Tasks();
  }
  void TearDown() override {
    EvNowTime = savedNow;
    TaskTest::TearDown();
  }
  CGameSystemTaskTest* tasks = nullptr;
  uint32_t savedNow = 0;
};

struct AcceptCase {
  const char* what;
  int task;
  bool checkCount;
  std::function<void(CGameUser*, CUserTask*)> prepare;
  bool accepts;
  const char* error;
};

TEST_F(TaskRulesTest, AcceptingOverUserStates) {
  auto hold = [](int id, int n) {
    return [id, n](CGameUser*, CUserTask* d) {
      for (int i = 0; i < n; ++i) d->AddTask(GetTaskInfo(id));
    };
  };
  const AcceptCase cases[] = {
      {"a task without limits", 1, true, nullptr, true, ""},
      {"a closed period task", 4, true, nullptr, false, "The task is not active"},
      {"an open period task", 4, true, [](CGameUser*, CUserTask*) { GetGsTask()->OpenTaskPeriod(GetTaskInfo(4), 1); },
       true, ""},
      {"20 normal tasks held", 1, true, hold(3, 20), false, "NORMAL FULL 20"},
      {"20 normal tasks held, a group task", 2, true, hold(3, 20), true, ""},
      {"20 normal tasks held, counts not checked", 1, false, hold(3, 20), true, ""},
      {"5 group tasks held", 2, true,
       [](CGameUser*, CUserTask* d) {
         for (int i = 0; i < 5; ++i) d->AddTask(GetTaskInfo(2))->taskId = 100 + i;
       },
       false, "GROUP FULL 5"},
      {"4 group tasks held", 2, true,
       [](CGameUser*, CUserTask* d) {
         for (int i = 0; i < 4; ++i) d->AddTask(GetTaskInfo(2))->taskId = 100 + i;
       },
       true, ""},
      {"already held", 1, true, hold(1, 1), false, ""},
      {"a one-off task finished", 3, true, [](CGameUser*, CUserTask* d) { d->SetTaskFinished(3); }, false, ""},
      {"a repeatable task finished", 1, true, [](CGameUser*, CUserTask* d) { d->SetTaskFinished(1); }, true, ""},
      {"another faction", 5, true, nullptr, false, ""},
      {"the faction asked for", 5, true, [](CGameUser* u, CUserTask*) { u->GetData().m_faction = 1; }, true, ""},
      {"level below the range", 6, true, [](CGameUser* u, CUserTask*) { u->GetData().m_level = 9; }, false, ""},
      {"level at the bottom", 6, true, [](CGameUser* u, CUserTask*) { u->GetData().m_level = 10; }, true, ""},
      {"level at the top", 6, true, [](CGameUser* u, CUserTask*) { u->GetData().m_level = 20; }, true, ""},
      {"level above", 6, true, [](CGameUser* u, CUserTask*) { u->GetData().m_level = 21; }, false, ""},
      {"another party", 7, true, nullptr, false, ""},
      {"the party asked for", 7, true, [](CGameUser* u, CUserTask*) { u->GetData().m_party = 3; }, true, ""},
      {"a false accept expression", 8, true, nullptr, false, ""},
      {"the pre-task not finished", 9, true, nullptr, false, ""},
      {"the pre-task finished", 9, true, [](CGameUser*, CUserTask* d) { d->SetTaskFinished(3); }, true, ""},
      {"a later task of the chain held", 3, true, hold(9, 1), false, ""},
  };
  for (const AcceptCase& c : cases) {
    SCOPED_TRACE(c.what);
    GetTaskInfo(4)->periodOpen = false;
    CGameUser* user = NewUser(15);
    if (c.prepare) c.prepare(user, Data(user));
    EXPECT_EQ(tasks->CanAccept(GetTaskInfo(c.task), user, c.checkCount), c.accepts);
    EXPECT_EQ(tasks->GetLastError(), c.error);
    EXPECT_EQ(tasks->CanAcceptById(c.task, user, c.checkCount), c.accepts);
  }
  EXPECT_FALSE(tasks->CanAcceptById(777, NewUser(), true));
}

struct FinishCase {
  const char* what;
  int task;
  bool finishExpr;
  int npc;
  std::function<void(SUserTaskInfo*)> prepare;  // on the held slot
  bool finishes;
};

TEST_F(TaskRulesTest, HandingInOverSlotStates) {
  auto counts = [](std::vector<int16_t> kills, int16_t used) {
    return [kills, used](SUserTaskInfo* s) {
      s->killCount = kills;
      s->useCount = {used};
    };
  };
  const FinishCase cases[] = {
      {"nothing done", 20, true, 0, nullptr, false},
      {"every count reached, a zero id ignored", 20, true, 0, counts({2, 0, 1}, 1), true},
      {"one kill short", 20, true, 0, counts({1, 0, 1}, 1), false},
      {"one use short", 20, true, 0, counts({2, 0, 1}, 0), false},
      {"accepted 100 seconds ago with a limit of 100", 20, true, 0,
       [&](SUserTaskInfo* s) {
         counts({2, 0, 1}, 1)(s);
         s->acceptTime = EvNowTime - 100;
       },
       true},
      {"accepted 101 seconds ago", 20, true, 0,
       [&](SUserTaskInfo* s) {
         counts({2, 0, 1}, 1)(s);
         s->acceptTime = EvNowTime - 101;
       },
       false},
      {"failed", 1, true, 0, [](SUserTaskInfo* s) { s->SetFailed(); }, false},
      {"a quest task not done", 21, true, 0, nullptr, false},
      {"a quest task done", 21, true, 0, [](SUserTaskInfo* s) { s->SetDone(); }, true},
      {"an NPC-bound task at another NPC", 22, true, 9, [](SUserTaskInfo* s) { s->boundNpc = 8; }, false},
      {"an NPC-bound task at its NPC", 22, true, 8, [](SUserTaskInfo* s) { s->boundNpc = 8; }, true},
      {"an NPC-bound task without an NPC", 22, true, 0, [](SUserTaskInfo* s) { s->boundNpc = 8; }, true},
      {"the related counter short", 23, true, 0, [](SUserTaskInfo* s) { s->relatedCount = 1; }, false},
      {"the related counter reached", 23, true, 0, [](SUserTaskInfo* s) { s->relatedCount = 2; }, true},
      {"a false finish expression", 24, true, 0, nullptr, false},
      {"the finish expressions not asked", 24, false, 0, nullptr, true},
      {"a false second list, whatever the flag", 25, false, 0, nullptr, false},
      {"an item not in the bags", 26, true, 0, nullptr, false},
  };
  for (const FinishCase& c : cases) {
    SCOPED_TRACE(c.what);
    CGameUser* user = NewUser();
    SUserTaskInfo* slot = Data(user)->AddTask(GetTaskInfo(c.task));
    if (c.prepare) c.prepare(slot);
    EXPECT_EQ(tasks->CanFinish(GetTaskInfo(c.task), user, c.finishExpr, c.npc), c.finishes);
    EXPECT_EQ(tasks->CanFinishById(c.task, user, c.finishExpr, c.npc), c.finishes);
  }
  CGameUser* user = NewUser();
  EXPECT_FALSE(tasks->CanFinish(GetTaskInfo(1), user, true, 0)) << "not held";
  Data(user)->AddTask(GetTaskInfo(24));
  EXPECT_FALSE(tasks->CanFinish(GetTaskInfo(24), user, true, 0));
  char printed[1024] = "";
  ASSERT_TRUE(GetGameExpression()->EvalString(GetTaskInfo(24)->finishReqExpr[0], printed, 1023));
  EXPECT_FALSE(tasks->GetLastError().empty());
  EXPECT_EQ(tasks->GetLastError(), printed) << "the printed form of the refusing expression";
}

TEST_F(TaskRulesTest, AClosedPeriodRefusesHandingInAndANewOneFailsTheSlot) {
  CGameUser* user = NewUser();
  STaskInfo* task = GetTaskInfo(4);
  tasks->OpenTaskPeriod(task, 3);
  Data(user)->AddTask(task);
  Data(user)->AddFinishRecord(task);
  EXPECT_TRUE(tasks->CanFinish(task, user, true, 0));
  tasks->CloseTaskPeriod(task);
  EXPECT_FALSE(tasks->CanFinish(task, user, true, 0));
  tasks->OpenTaskPeriod(task, 4);
  EXPECT_FALSE(tasks->CanFinish(task, user, true, 0)) << "the stale record failed the slot";
  EXPECT_TRUE(Data(user)->FindTask(4)->IsFailed());
}

class KillNpc : public CGameCreature {
 public:
  explicit KillNpc(int id) : m_id(id) {}
  int32_t GetNpcResId() const override { return m_id; }
  int m_id;
};

TEST_F(TaskRulesTest, AnNpcMattersWhileItsKillsOrDropsAreStillNeeded) {
  CGameUser* user = NewUser();
  KillNpc wolf(101), bear(102), crow(103), stray(104);
  STaskInfo* task = GetTaskInfo(20);
  EXPECT_FALSE(tasks->IsNpcNeededForTask(task, user, &wolf)) << "not held";
  SUserTaskInfo* slot = Data(user)->AddTask(task);
  EXPECT_TRUE(tasks->IsNpcNeededForTask(task, user, &wolf));
  slot->killCount = {2, 0, 0};
  EXPECT_FALSE(tasks->IsNpcNeededForTask(task, user, &wolf)) << "its kills done; its drop entry is not looked at";
  EXPECT_TRUE(tasks->IsNpcNeededForTask(task, user, &bear));
  EXPECT_FALSE(tasks->IsNpcNeededForTask(task, user, &crow)) << "its item is not asked for";
  STaskInfo* drops = GetTaskInfo(27);
  Data(user)->AddTask(drops);
  EXPECT_TRUE(tasks->IsNpcNeededForTask(drops, user, &crow)) << "its drop is still needed";
  EXPECT_FALSE(tasks->IsNpcNeededForTask(task, user, &stray));
  slot->acceptTime = EvNowTime - 101;
  EXPECT_FALSE(tasks->IsNpcNeededForTask(task, user, &bear)) << "time is up";
}

TEST_F(TaskRulesTest, HeldAndFinishedQueries) {
  CGameUser* user = NewUser();
  Data(user)->AddTask(GetTaskInfo(1));
  Data(user)->SetTaskFinished(3);
  EXPECT_TRUE(tasks->HasTask(1, user));
  EXPECT_FALSE(tasks->HasTask(3, user));
  EXPECT_TRUE(tasks->IsTaskFinished(3, user));
  EXPECT_FALSE(tasks->IsTaskFinished(1, user));
  CGameUser* stranger = NewUser();
  SetUserTask(stranger, nullptr);
  EXPECT_FALSE(tasks->HasTask(1, stranger)) << "no task data";
  EXPECT_FALSE(tasks->CanAccept(GetTaskInfo(1), stranger, true));
}

}  // namespace
