// The task functions of NPC scripts: an escort from "SetTaskInfo" to
// "FinishTask", the accept-level range, the reward reading and the task
// export with the names it refuses.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "base/core/ev_event.h"
#include "npc_script_support.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/cre_formulas.h"
#include "shared/gs_task/task_info.h"
#include "shared/gs_task/task_script.h"
#include "shared/gs_task/task_test_support.h"

namespace {

using npctest::NpcScriptTest;

class TaskScriptTest : public NpcScriptTest {
 protected:
  void SetUp() override {
    NpcScriptTest::SetUp();
    table = new CGameResTableTask();
    const std::string text = tasktest::TaskCsv({
        {{"ID", "41"}, {"lev", "12"}, {"day_num", "3"}, {"day_rate", "2"}, {"related_type", "3"}},
        {{"ID", "42"}, {"lev", "5"}, {"period_type", "1"}},
    });
    ASSERT_TRUE(table->LoadFromMemory("task.csv", text.data(), static_cast<int>(text.size()), false, nullptr,
                                      nullptr))
        << All();
    SetTaskTable(table);
    Row(7).Name = "Escorted";
    npc = PlainNpc(7);
    ASSERT_NE(npc, nullptr);
    user = User(120, 100);
  }
  void TearDown() override {
    SetTaskTable(nullptr);
    NpcScriptTest::TearDown();
  }
  std::string Id7() const { return Id(npc); }
  static std::string Read(const char* path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  CGameResTableTask* table = nullptr;
  CGameNpc* npc = nullptr;
  CGameUser* user = nullptr;
};

std::vector<std::string>& Arrived() {
  static std::vector<std::string> seen;
  return seen;
}

TEST_F(TaskScriptTest, AnEscortRunsFromSetTaskInfoToFinishTask) {
  ev_base::EvEventBroadcast* broadcast = ev_base::EvEventBroadcast::GetGlobal();
  ASSERT_TRUE(broadcast && broadcast->IsInitialized());
  Arrived().clear();
  broadcast->SubscribeFunction(&g_evTaskNpcArrived, [](uintptr_t npc, uintptr_t) {
    Arrived().push_back(std::to_string(static_cast<CGameNpc*>(reinterpret_cast<void*>(npc))->GetObjectId()));
  });
  EXPECT_EQ(Eval("CheckDoingTask(" + Id7() + ")"), "0");
  lines.clear();
  EXPECT_EQ(Eval("FinishTask(" + Id7() + ")"), "nil");
  EXPECT_TRUE(Arrived().empty()) << "no task: no event";
  EXPECT_TRUE(lines.empty()) << All();
  EXPECT_EQ(Eval("SetTaskInfo(" + Id7() + ", 41, " + Id(user) + ")"), "nil");
  EXPECT_EQ(Eval("CheckDoingTask(" + Id7() + ")"), "41");
  CGameUser* second = User(130, 100);
  EXPECT_EQ(Eval("SetTaskInfo(" + Id7() + ", 42, " + Id(second) + ")"), "nil");
  EXPECT_EQ(Eval("CheckDoingTask(" + Id7() + ")"), "41") << "the first task stays";
  EXPECT_EQ(npc->m_escortUsers.size(), 1u);
  lines.clear();
  EXPECT_EQ(Eval("SetTaskInfo(" + Id7() + ", 41, " + Id7() + ")"), "nil");
  EXPECT_TRUE(Logged("ERRO USER OBJ ID Error\n")) << All();
  EXPECT_EQ(Eval("FinishTask(" + Id7() + ")"), "nil");
  EXPECT_EQ(Arrived(), std::vector<std::string>{Id7()});
  EXPECT_TRUE(LoggedPart("task finished: 41")) << All();
  EXPECT_EQ(Eval("TaskFailed(" + Id7() + ")"), "nil");
  EXPECT_TRUE(LoggedPart("task failed: 41")) << All();
  EXPECT_EQ(Eval("CheckDoingTask('x')"), "0");
}

TEST_F(TaskScriptTest, TheAcceptLevelRangeHasItsDefaults) {
  const struct {
    const char* args;
    int32_t low, high;
  } cases[] = {{"41, 0, 0", 1, 99}, {"41, 7, 40", 7, 40}, {"41, -3, 120", 1, 120}};
  for (const auto& c : cases) {
    EXPECT_EQ(Eval(std::string("SetTaskInfoAcceptLev(") + c.args + ")"), "nil");
    EXPECT_EQ(GetTaskInfo(41)->acceptMinLev, c.low) << c.args;
    EXPECT_EQ(GetTaskInfo(41)->acceptMaxLev, c.high) << c.args;
  }
  EXPECT_EQ(Eval("SetTaskInfoAcceptLev(999, 5, 5)"), "nil");
}

TEST_F(TaskScriptTest, RewardTextsReadAsShortTags) {
  const struct {
    std::vector<std::string> texts;
    const char* tags;
  } cases[] = {
      {{"AddExp(100);AddMoney(50)"}, "exp:100$:50"},
      {{"AddNimbus(7)"}, "soul:7"},
      {{" AddExp(100)"}, "exp:0"},
      {{"AddItem(1,2,3)"}, ""},
      {{"AddItem(99999,2)"}, "item:99999  "},
      {{"zy;AddExp(5)"}, "exp:5"},
      {{"nothing;;", "AddMoney(3)"}, "$:3"},
  };
  for (const auto& c : cases) {
    std::string out;
    DescribeRewards(c.texts, out);
    EXPECT_EQ(out, c.tags) << c.texts[0];
  }
}

TEST_F(TaskScriptTest, TheExportWritesOneLinePerTaskAndRefusesPaths) {
  const char* const refused[] = {"../task.txt", "a/b.txt", "/tmp/x.txt", "..", "c:x", "a\\b.txt", ""};
  for (const char* name : refused) {
    lines.clear();
    EXPECT_FALSE(ExportTask(name)) << name;
    EXPECT_TRUE(LoggedPart("[ExportTask] refused file name")) << name << All();
  }
  EXPECT_EQ(Run("ExportTask('../escape.txt')"), "");
  EXPECT_FALSE(std::ifstream("../escape.txt").good());
  EXPECT_EQ(Run("ExportTask(nil)"), "");
  ASSERT_EQ(Run("ExportTask('tasks.txt')"), "");
  const std::string text = Read("tasks.txt");
  const STaskInfo* t41 = GetTaskInfo(41);
  ASSERT_NE(t41, nullptr);
  const char* faction = GetFactionName(t41->acceptFaction);
  const std::string line41 = "41," + t41->name.str() + ",unknownTaskForce," + (faction ? faction : "") +
                             ",12,3/day  200%bonus,  ,  ,,  ,,,\"" + t41->desc.str() + "\",\n";
  EXPECT_NE(text.find(line41), std::string::npos) << text;
  EXPECT_NE(text.find(",5,one-off,"), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
}

// A drop rate in the table so small that the kills it asks for pass the int
// range is written at the range's end.
TEST_F(TaskScriptTest, TheExportHoldsTheKillsOfATinyDropRateAtTheIntRange) {
  table = new CGameResTableTask();
  const std::string csv = tasktest::TaskCsv({
      {{"ID", "43"}, {"lev", "3"}, {"item_drop_npcid", "7;7;7"}, {"item_drop_id", "9;9;9"},
       {"item_drop_rate", "0.5;1e-9;-1e-30"}, {"item_drop_num", "3;1000;1000"}},
  });
  ASSERT_TRUE(table->LoadFromMemory("task.csv", csv.data(), static_cast<int>(csv.size()), false, nullptr, nullptr))
      << All();
  SetTaskTable(table);
  ASSERT_NE(GetTaskInfo(43), nullptr) << All();
  ASSERT_EQ(Run("ExportTask('tasks_tiny_rate.txt')"), "");
  const std::string text = Read("tasks_tiny_rate.txt");
  EXPECT_NE(text.find("kill Escorted*6  kill Escorted*2147483647  kill Escorted*-2147483648  "), std::string::npos)
      << text;
  std::remove("tasks_tiny_rate.txt");
}

}  // namespace

namespace {

TEST_F(TaskScriptTest, TheSummaryListsEachTaskOnceByLevel) {
  CGameSystemTask tasks;
  std::remove("task_all.txt");
  tasks.ExportTaskAll(false);
  EXPECT_FALSE(std::ifstream("task_all.txt").good()) << "not asked to run";
  tasks.ExportTaskAll(true);
  const std::string text = Read("task_all.txt");
  const STaskInfo* t41 = GetTaskInfo(41);
  const STaskInfo* t42 = GetTaskInfo(42);
  ASSERT_TRUE(t41 && t42);
  auto line = [](const STaskInfo* t) {
    const char* faction = GetFactionName(t->acceptFaction);
    const char* party = GetPartyName(t->acceptParty);
    return std::to_string(t->id) + "," + std::to_string(t->lev) + "," + t->name.str() + "," + std::to_string(t->dif) + "," +
           (faction ? faction : "") + "," + (party ? party : "") + "," + (t->oneOff ? "1" : "0") + "," +
           std::to_string(t->dayRate) + ",,,,\n";
  };
  EXPECT_EQ(text,
            "id,taskLev,name,taskDif,acceptFaction,acceptParty,taskOnce,taskDayRate,FixRewardExp,FixReward,SelReward,"
            "partyReward\n" +
                line(t42) + line(t41));
}

}  // namespace
