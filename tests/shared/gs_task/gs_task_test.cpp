// The task system: made by name and found as "task", the three tables and
// the configuration script loaded in order with a line for each failure,
// tasks linked to the NPCs that give and take them and to their pre-tasks,
// Exit releasing what Init made; periods and serial rings; the three task
// events.
#include "base/core/ev_event.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_task/task_events.h"
#include "shared/gs_task/task_test_support.h"

namespace gs_task_test {
namespace {

using tasktest::Row;
using tasktest::TaskCsv;
using tasktest::TaskTest;

std::string AssertionText(void (*call)()) {
  try {
    call();
  } catch (const char* text) {
    return text;
  }
  return "";
}

class GsTaskTest : public TaskTest {
 protected:
  // NPC rows put in place of the NPC system's table.
  void SetNpcs(const std::vector<SNpc>& rows) {
    struct Table : CGameResTable<SNpc> {
      bool ReadRow(const EvTableRow&, SNpc*, bool) override { return true; }
      void Add(const SNpc& row) {
        SNpc* copy = new SNpc(row);
        m_idIndex[copy->ID] = copy;
      }
    };
    Table* table = new Table();
    for (const SNpc& row : rows) table->Add(row);
    SetNpcTable(table);
  }
  static SNpc Npc(int id, std::vector<int32_t> accept, std::vector<int32_t> finish, std::vector<int32_t> groups = {}) {
    SNpc npc;
    npc.ID = static_cast<uint16_t>(id);
    npc.AcceptTask = accept;
    npc.FinishTask = finish;
    npc.GroupTask = groups;
    return npc;
  }
};

TEST_F(GsTaskTest, TheSystemIsMadeByNameAndTheAccessorAssertsWithoutIt) {
  ev_base::EvObject* made = EvClassType::CreateInstanceByName("CGameSystemTask");
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(&CGameSystemImp::ms_classType));
  delete made;
  ASSERT_TRUE(StartSystems("")) << All();
  const std::string text = AssertionText([] { GetGsTask(); });
  EXPECT_NE(text.find("pGsTask"), std::string::npos) << text;
  EXPECT_NE(text.find("gs_task"), std::string::npos) << text;
}

TEST_F(GsTaskTest, InitLoadsTheTablesTheOverlayAndTheScriptGlobals) {
  PutTaskFiles(TaskCsv({{{"ID", "1"}, {"lev", "5"}}, {{"ID", "2"}, {"group", "4"}}}),
               TaskCsv({{{"ID", "3"}}, {{"ID", "2"}, {"lev", "9"}}}), "ID,name,desc\n1,First,One\n3,Third,Three\n",
               "g_YiNianTask_InitCount = 2\ng_YiNianTask_MaxCount = 3\ng_YiNianTask_AutoAddTime = \"x\"\n");
  ASSERT_TRUE(StartTasks()) << All();
  CGameSystemTaskTest* tasks = Tasks();
  ASSERT_EQ(tasks, GetGsTask());
  ASSERT_NE(GetTaskInfo(1), nullptr);
  EXPECT_EQ(GetTaskInfo(1)->name, "First");
  EXPECT_EQ(GetTaskInfo(1)->lev, 5);
  ASSERT_NE(GetTaskInfo(3), nullptr) << "the language's own rows add tasks";
  EXPECT_EQ(GetTaskInfo(3)->desc, "Three");
  EXPECT_EQ(GetTaskInfo(2)->lev, 9) << "and read present ids again";
  EXPECT_EQ(g_YiNianTask_InitCount, 2);
  EXPECT_EQ(g_YiNianTask_MaxCount, 3);
  EXPECT_EQ(g_YiNianTask_AutoAddTime, 0) << "a global that is not a number reads 0";
  EXPECT_NE(tasks->GetTaskScript(), nullptr);
  EXPECT_EQ(tasks->Query(1, 2), -1);
  StopSystems();
  EXPECT_EQ(GetTaskTable(), nullptr);
  EXPECT_EQ(GetTaskInfo(1), nullptr);
  std::vector<STaskInfo*> group;
  GetGroupTasks(4, group);
  EXPECT_TRUE(group.empty()) << "no group entry outlives its table";
}

struct MissingCase {
  const char* file;
  const char* line;  // null: Init fails silently
};

const MissingCase kMissing[] = {
    {"local/common/task/task.csv", "ERRO 初始化 [task] 表格出错\n"},
    {"local/chs/task/task_localize.csv", "ERRO 初始化地区 [task_localize] 表格出错\n"},
    {"local/chs/language/task_desc.csv", "ERRO 初始化 [task_desc] 语言表格出错\n"},
    {"local/common/task/task_config.lua", "ERRO [CGameSystemTask::Init] Load task_config.lua ERROR!\n"},
};

TEST_F(GsTaskTest, InitStopsAtEachMissingFileWithItsLine) {
  for (const MissingCase& c : kMissing) {
    SCOPED_TRACE(c.file);
    PutTaskFiles(TaskCsv({{{"ID", "1"}}}));
    ASSERT_EQ(remove(c.file), 0);
    lines.clear();
    EXPECT_FALSE(StartTasks());
    EXPECT_TRUE(Logged(c.line)) << All();
    StopSystems();
  }
  // A script that fails to run stops it the same way.
  PutTaskFiles(TaskCsv({{{"ID", "1"}}}), "", "", "this is not lua");
  lines.clear();
  EXPECT_FALSE(StartTasks());
  EXPECT_TRUE(Logged("ERRO [CGameSystemTask::Init] Load task_config.lua ERROR!\n")) << All();
}

TEST_F(GsTaskTest, ABadRowStopsInitWithTheTemplatesLine) {
  PutTaskFiles(TaskCsv({{{"ID", "1"}}, {{"ID", "5000"}}}));
  EXPECT_FALSE(StartTasks());
  EXPECT_TRUE(LoggedPart("data.id<4096")) << All();
  EXPECT_TRUE(Logged("ERRO 初始化 [task] 表格出错\n")) << All();
}

TEST_F(GsTaskTest, TasksAreLinkedToTheirNpcsAndTheLastNpcWins) {
  PutTaskFiles(TaskCsv({{{"ID", "1"}},
                        {{"ID", "2"}, {"related_type", "6"}},
                        {{"ID", "3"}, {"group", "7"}},
                        {{"ID", "4"}, {"group", "7"}}}));
  SetNpcs({Npc(101, {1, 2, 99}, {1}), Npc(102, {1, 2}, {2}), Npc(103, {}, {2}, {7})});
  ASSERT_TRUE(StartTasks()) << All();
  EXPECT_EQ(GetTaskInfo(1)->acceptNpc, 102);
  EXPECT_EQ(GetTaskInfo(1)->finishNpc, 101);
  EXPECT_TRUE(GetTaskInfo(1)->acceptNpcList.empty()) << "only NPC-bound tasks keep lists";
  EXPECT_EQ(GetTaskInfo(2)->acceptNpcList, (std::vector<int32_t>{101, 102}));
  EXPECT_EQ(GetTaskInfo(2)->finishNpcList, (std::vector<int32_t>{102, 103}));
  EXPECT_EQ(GetTaskInfo(2)->finishNpc, 103);
  for (int id : {3, 4}) {
    EXPECT_EQ(GetTaskInfo(id)->acceptNpc, 103);
    EXPECT_EQ(GetTaskInfo(id)->finishNpc, 103);
  }
}

TEST_F(GsTaskTest, WithoutNpcsNothingIsLinked) {
  PutTaskFiles(TaskCsv({{{"ID", "1"}}}));
  SetNpcTable(nullptr);
  ASSERT_TRUE(StartTasks()) << All();
  EXPECT_EQ(GetTaskInfo(1)->acceptNpc, 0);
  EXPECT_EQ(GetTaskInfo(1)->finishNpc, 0);
}

TEST_F(GsTaskTest, PreTasksAreLinkedFromTheFirstExactFinishedCheck) {
  PutTaskFiles(TaskCsv({{{"ID", "1"}},
                        {{"ID", "2"}, {"accept_req", "CheckTaskFinished(1)"}},
                        {{"ID", "3"}, {"accept_req", "CheckTaskFinished(1) "}},
                        {{"ID", "4"}, {"accept_req", "CheckTaskFinished(2) == 1;CheckTaskFinished(2)"}},
                        {{"ID", "5"}, {"accept_req", "CheckTaskFinished(1)"}}}));
  ASSERT_TRUE(StartTasks()) << All();
  EXPECT_EQ(GetTaskInfo(2)->preTask, GetTaskInfo(1));
  EXPECT_EQ(GetTaskInfo(3)->preTask, nullptr) << "a trailing blank links nothing";
  EXPECT_EQ(GetTaskInfo(4)->preTask, GetTaskInfo(2)) << "the first exact text decides";
  EXPECT_EQ(GetTaskInfo(2)->nextTask, GetTaskInfo(4));
  EXPECT_EQ(GetTaskInfo(1)->nextTask, GetTaskInfo(5)) << "the task visited last";
}

TEST_F(GsTaskTest, AMissingPreTaskFailsInitWithItsLine) {
  PutTaskFiles(TaskCsv({{{"ID", "2"}, {"accept_req", "CheckTaskFinished(9)"}}}), "", "ID,name\n2,Second\n");
  EXPECT_FALSE(StartTasks());
  EXPECT_TRUE(LoggedPart("\"Faild to find the pre-task :9 for task:Second\"")) << All();
}

TEST_F(GsTaskTest, APreTaskThatClosesALoopIsNotLinkedAndNamesTheLoop) {
  struct Case {
    std::vector<Row> rows;
    std::vector<std::pair<int, int>> links;  // task, its pre-task (0: none)
    const char* logged;
  };
  const Case cases[] = {
      {{{{"ID", "10"}, {"accept_req", "CheckTaskFinished(11)"}}, {{"ID", "11"}, {"accept_req", "CheckTaskFinished(10)"}}},
       {{10, 11}, {11, 0}},
       "The pre-tasks form a loop (11 -> 10 -> 11): task:11 is not linked to its pre-task :10"},
      {{{{"ID", "1"}, {"accept_req", "CheckTaskFinished(3)"}},
        {{"ID", "2"}, {"accept_req", "CheckTaskFinished(1)"}},
        {{"ID", "3"}, {"accept_req", "CheckTaskFinished(2)"}},
        {{"ID", "4"}, {"accept_req", "CheckTaskFinished(3)"}}},
       {{1, 3}, {2, 1}, {3, 0}, {4, 3}},
       "The pre-tasks form a loop (3 -> 2 -> 1 -> 3): task:3 is not linked to its pre-task :2"},
      // A task that needs itself is no loop to refuse: the walks stop at it.
      {{{{"ID", "5"}, {"accept_req", "CheckTaskFinished(5)"}}, {{"ID", "6"}, {"accept_req", "CheckTaskFinished(5)"}}},
       {{5, 5}, {6, 5}},
       nullptr},
  };
  for (const Case& c : cases) {
    PutTaskFiles(TaskCsv(c.rows));
    lines.clear();
    ASSERT_TRUE(StartTasks()) << "a loop does not stop start-up\n" << All();
    for (const auto& link : c.links) {
      STaskInfo* task = GetTaskInfo(link.first);
      ASSERT_NE(task, nullptr);
      EXPECT_EQ(task->preTask, link.second ? GetTaskInfo(link.second) : nullptr) << link.first;
    }
    if (c.logged)
      EXPECT_TRUE(LoggedPart(c.logged)) << All();
    else
      EXPECT_FALSE(LoggedPart("loop")) << All();
    // Every chain ends.
    for (const auto& link : c.links) EXPECT_FALSE(Tasks()->IsTaskInChain(GetTaskInfo(link.first), 999));
    StopSystems();
  }
}

// ---- periods and rings ----

class TaskPeriodTest : public GsTaskTest {
 protected:
  void SetUp() override {
    GsTaskTest::SetUp();
    PutTaskFiles(TaskCsv({{{"ID", "1"}, {"period_type", "3"}},
                          {{"ID", "2"}},
                          {{"ID", "10"}, {"day_num", "5"}},
                          {{"ID", "11"}, {"day_num", "5"}, {"accept_req", "CheckTaskFinished(10)"}},
                          {{"ID", "12"}, {"day_num", "5"}, {"accept_req", "CheckTaskFinished(11)"}},
                          {{"ID", "20"}}}));
    ASSERT_TRUE(StartTasks()) << All();
    tasks = Tasks();
    lines.clear();
  }
  CGameSystemTaskTest* tasks = nullptr;
};

TEST_F(TaskPeriodTest, OpeningAPeriodTakesTheNumberOrTheNextOne) {
  struct Case {
    const char* what;
    int current;
    int period;
    int result;
    bool error;
  } cases[] = {
      {"a higher number", 3, 5, 5, false},      {"a lower number", 3, 2, 4, true},
      {"no particular number", 3, -1, 4, false}, {"65535 as -1", 3, 65535, 4, false},
      {"the first open with 0", 0, 0, 1, true},  {"the first open with 1", 0, 1, 1, false},
  };
  STaskInfo* task = GetTaskInfo(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    task->periodOpen = false;
    task->curPeriod = c.current;
    lines.clear();
    tasks->OpenTaskPeriod(task, c.period);
    EXPECT_TRUE(task->periodOpen);
    EXPECT_EQ(task->curPeriod, c.result);
    EXPECT_EQ(LoggedPart("The fake period is error!"), c.error) << All();
    EXPECT_TRUE(LoggedPart("The task 1 is opened. previous period " + std::to_string(c.current) +
                           ", current period :" + std::to_string(c.result)))
        << All();
  }
  lines.clear();
  const int32_t open = task->curPeriod;
  tasks->OpenTaskPeriod(task, 9);
  EXPECT_EQ(task->curPeriod, open) << "an open period stays";
  EXPECT_TRUE(lines.empty());
  tasks->OpenTaskPeriod(GetTaskInfo(2), 9);
  EXPECT_FALSE(GetTaskInfo(2)->periodOpen) << "not a period task";
}

TEST_F(TaskPeriodTest, ClosingAndTheOpenQuery) {
  STaskInfo* task = GetTaskInfo(1);
  EXPECT_FALSE(tasks->IsTaskOpen(1)) << "closed until its first open";
  EXPECT_TRUE(tasks->IsTaskOpen(2));
  EXPECT_FALSE(tasks->IsTaskOpen(77));
  tasks->CloseTaskPeriod(task);
  EXPECT_TRUE(lines.empty()) << "closing a closed period logs nothing";
  tasks->OpenTaskPeriod(task, 2);
  EXPECT_TRUE(tasks->IsTaskOpen(1));
  lines.clear();
  tasks->CloseTaskPeriod(task);
  EXPECT_FALSE(task->periodOpen);
  EXPECT_EQ(task->curPeriod, 2);
  EXPECT_TRUE(LoggedPart("The task 1 is closed. current period 2")) << All();
  lines.clear();
  GetTaskInfo(2)->periodOpen = true;
  tasks->CloseTaskPeriod(GetTaskInfo(2));
  EXPECT_FALSE(GetTaskInfo(2)->periodOpen);
  EXPECT_TRUE(LoggedPart("The task 2 is closed.")) << "another period type closes and logs";
}

TEST_F(TaskPeriodTest, ARingIsRegisteredOnceOpenedAndClosedTogether) {
  tasks->RegisterSerialTask(10);
  STaskInfo* a = GetTaskInfo(10);
  STaskInfo* b = GetTaskInfo(11);
  STaskInfo* c = GetTaskInfo(12);
  EXPECT_TRUE(a->serialHead);
  EXPECT_EQ(a->preTask, c);
  EXPECT_EQ(c->nextTask, a);
  for (STaskInfo* t : {a, b, c}) EXPECT_TRUE(t->IsPeriodTask());
  EXPECT_TRUE(LoggedPart("first task:10, last task:12")) << All();
  lines.clear();
  tasks->RegisterSerialTask(10);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(tasks->GetSerialTasks(), std::vector<int32_t>{10});
  EXPECT_TRUE(tasks->IsTaskInChain(a, 12));
  EXPECT_FALSE(tasks->IsTaskInChain(a, 20));
  tasks->OpenSerialTask(10, 6);
  for (STaskInfo* t : {a, b, c}) {
    EXPECT_TRUE(t->periodOpen);
    EXPECT_EQ(t->curPeriod, 6);
  }
  tasks->CloseSerialTask(10);
  for (STaskInfo* t : {a, b, c}) EXPECT_FALSE(t->periodOpen);
  EXPECT_EQ(tasks->changed, (std::vector<int32_t>{10, 10}));
  lines.clear();
  tasks->OpenSerialTask(20, 1);
  EXPECT_TRUE(LoggedPart("The serial task :20 is not find!")) << All();
  tasks->RegisterSerialTask(99);
  EXPECT_TRUE(LoggedPart("The task :99 is not exist!")) << All();
  EXPECT_EQ(tasks->changed.size(), 2u);
}

TEST_F(TaskPeriodTest, ARingOfOneTaskPointsAtItself) {
  tasks->RegisterSerialTask(20);
  STaskInfo* t = GetTaskInfo(20);
  EXPECT_EQ(t->nextTask, t);
  EXPECT_EQ(t->preTask, t);
  EXPECT_TRUE(tasks->IsTaskInChain(t, 20));
  tasks->OpenSerialTask(20, -1);
  EXPECT_EQ(t->curPeriod, 1);
  EXPECT_NE(AssertionText([] { GetGsTask()->IsTaskInChain(nullptr, 1); }).find("headTaskInfo"), std::string::npos);
}

// ---- events and small queries ----

TEST_F(TaskPeriodTest, TheHooksBroadcastTheirEventsAtOnce) {
  ev_base::EvEventBroadcast* broadcast = ev_base::EvEventBroadcast::GetGlobal();
  ASSERT_TRUE(broadcast && broadcast->IsInitialized());
  static std::vector<std::string> s_seen;
  s_seen.clear();
  broadcast->SubscribeFunction(&g_evAcceptTask, [](uintptr_t, uintptr_t id) {
    s_seen.push_back("accept " + std::to_string(static_cast<int32_t>(id)));
  });
  broadcast->SubscribeFunction(&g_evFinishTask, [](uintptr_t, uintptr_t id) {
    s_seen.push_back("finish " + std::to_string(static_cast<int32_t>(id)));
  });
  broadcast->SubscribeFunction(&g_evCancelTask, [](uintptr_t, uintptr_t id) {
    s_seen.push_back("cancel " + std::to_string(static_cast<int32_t>(id)));
  });
  CGameUser* user = NewUser();
  tasks->OnTaskAccepted(user, 1);
  tasks->OnTaskFinished(user, 2);
  tasks->OnTaskCancelled(user, 20);
  EXPECT_EQ(s_seen, (std::vector<std::string>{"accept 1", "finish 2", "cancel 20"}));
  EXPECT_EQ(std::string(g_evSevTaskUptProgress.GetFormat()), "dddii");
}

TEST_F(TaskPeriodTest, YiNianFullnessAndTheGridDistance) {
  CGameUser* user = NewUser();
  g_YiNianTask_MaxCount = 0;
  EXPECT_TRUE(tasks->IsYiNianTaskFull(user)) << "a limit of 0 is full for a user holding none";
  g_YiNianTask_MaxCount = 2;
  EXPECT_FALSE(tasks->IsYiNianTaskFull(user));
  user->m_yiNianTasks = {1, 2};
  EXPECT_TRUE(tasks->IsYiNianTaskFull(user));
  EXPECT_FALSE(tasks->IsYiNianTaskFull(nullptr));
  user->m_position = EvVector3(200, 40, 0);
  EXPECT_EQ(GetGridDistance(user, 7, 6), 5);
}

}  // namespace

}  // namespace gs_task_test
