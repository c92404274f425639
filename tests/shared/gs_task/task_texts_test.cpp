// The task texts against the markup they must produce: titles by style,
// the time format, kill counts and their colours, the locate targets of
// NPCs and of the ultra point, the tracking view's single hand-in line and
// the reward lines at their experience rate. Expected lines are built with
// the markup converter from the texts the rules call for.
#include "base/core/ev_clock.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_task/task_test_support.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/game_markup.h"
#include "support/fixed_server_time.h"

namespace {

using tasktest::Row;
using tasktest::TaskCsv;
using tasktest::TaskTest;

const uint32_t kBody = 0xffbc681e;
const uint32_t kTrack = 0xffeeeeee;
const uint32_t kDone = 0xffffff00;

std::string Title(const char* text, uint32_t colour) {
  std::string out;
  GameMarkupToRichLine(out, text, colour, "FT", 17, 0, 0, nullptr);
  return out;
}

std::string Body(const std::string& text, uint32_t colour, int x = 0, int y = 0, const char* hint = nullptr) {
  std::string out;
  GameMarkupToRichLine(out, text.c_str(), colour, "", 0, x, y, hint);
  return out;
}

class TaskTextTest : public TaskTest {
 protected:
  void SetUp() override {
    npctest::NpcTest::SetUp();
    PutLanguage(
        "msg_task_title_req,REQ\nfont_title,FT\nmsg_task_req_time,Time\nmsg_task_req_kill,Kill\n"
        "msg_task_finish_task,Finish\nmsg_task_req_time_left,Left\nmsg_task_req_time_out,Out\n"
        "msg_task_title_reward,REWARD\nmsg_task_title_reward_sel,SELECT\nmsg_task_convoy,Escort\n");
    ASSERT_TRUE(StartLocalize());
    SNpc elder, wolf, ghost, half;
    elder.ID = 101;
    elder.Name = "Elder";
    elder.Coor[0] = 120;
    elder.Coor[1] = 45;
    wolf.ID = 201;
    wolf.Name = "Wolf";
    ghost.ID = 202;
    ghost.Name = "Ghost";
    half.ID = 203;
    half.Name = "Half";
    half.Coor[1] = 50;
    struct Table : CGameResTable<SNpc> {
      bool ReadRow(const EvTableRow&, SNpc*, bool) override { return true; }
      void Add(const SNpc& row) { m_idIndex[row.ID] = new SNpc(row); }
    };
    Table* table = new Table();
    for (const SNpc* n : {&elder, &wolf, &ghost, &half}) table->Add(*n);
    SetNpcTable(table);
    PutTaskFiles(TaskCsv({
        {{"ID", "1"}},
        {{"ID", "2"}, {"time_limit", "3725"}, {"kill_npc_id", "201;999"}, {"kill_npc_num", "5;1"}},
        {{"ID", "3"}, {"kill_npc_id", "201;202;203"}, {"kill_npc_num", "5;1;1"}, {"ultra_coord", "300;200"}},
        {{"ID", "4"}, {"time_limit", "100"}},
        {{"ID", "5"}, {"reward_fix_exp", "AddExp(100)"}, {"reward_fix", "AddExp(50)"}, {"day_rate", "2"},
         {"day_num", "9"}},
        {{"ID", "6"}, {"reward_select", "AddExp(7)"}},
        {{"ID", "7"}, {"related_type", "2"}, {"related_npcid", "101"}, {"related_npcnum", "2"}},
    }),
                 "", "ID,talk_accept\n1,Find the well\n4,Wait\n7,Walk her home\n");
    ASSERT_TRUE(StartTasks()) << All();
    GetTaskInfo(1)->finishNpc = 101;
    tasks = Tasks();
    user = NewUser();
    SetServerTime(100000);
  }
  CGameSystemTaskTest* tasks = nullptr;
  CGameUser* user = nullptr;
};

TEST_F(TaskTextTest, ADefinitionWithoutListsGivesTheTitleAndTheObjective) {
  std::string req;
  tasks->GetTaskReqText(req, GetTaskInfo(1), user, TASK_TEXT_WINDOW);
  EXPECT_EQ(req, Title("REQ", 0xff8276f4));
  SUserTaskInfo* slot = Data(user)->AddTask(GetTaskInfo(1));
  std::string progress = "kept ";
  tasks->GetTaskProgressText(progress, slot, user, TASK_TEXT_WINDOW);
  // Finishable (nothing asked), so the objective shows in the done colour.
  EXPECT_EQ(progress, "kept " + Title("REQ", 0xff8276f4) + Body("    Find the well", kDone));
  std::string plain;
  tasks->GetTaskReqText(plain, GetTaskInfo(1), user, TASK_TEXT_PLAIN);
  EXPECT_EQ(plain, Title("REQ", 0xffffffff));
  std::string none;
  tasks->GetTaskReqText(none, GetTaskInfo(1), user, 7);
  EXPECT_EQ(none, "") << "no title in other styles";
}

TEST_F(TaskTextTest, TheTrackingViewShowsOneLineToTheFinishingNpc) {
  SUserTaskInfo* slot = Data(user)->AddTask(GetTaskInfo(1));
  std::string out;
  tasks->GetTaskProgressText(out, slot, user, TASK_TEXT_TRACK);
  EXPECT_EQ(out, Body("    Finish:#hElder", kDone, 120, 45, "Elder"));
  EXPECT_NE(out.find("px=120&py=45&hint=Elder"), std::string::npos);
}

TEST_F(TaskTextTest, TheRequirementTextNamesTimeAndKillsOfKnownNpcs) {
  std::string out;
  tasks->GetTaskReqText(out, GetTaskInfo(2), user, TASK_TEXT_TRACK);
  EXPECT_EQ(out, Body("  Time 01:02:05", kTrack) + Body("  KillWolf 5\n", kTrack));
  GetTaskInfo(2)->timeLimit = 40000;
  out.clear();
  tasks->GetTaskReqText(out, GetTaskInfo(2), user, TASK_TEXT_TRACK);
  EXPECT_EQ(out.find(Body("  Time 11:06:40", kTrack)), 0u) << out;
}

TEST_F(TaskTextTest, KillLinesCountUpToTheNumberAndLocateTheirNpc) {
  SUserTaskInfo* slot = Data(user)->AddTask(GetTaskInfo(3));
  slot->killCount = {7, 0, 0};
  std::string out;
  tasks->GetTaskProgressText(out, slot, user, TASK_TEXT_TRACK);
  // The wolf stands nowhere: the ultra point; the ghost likewise; the one at
  // 0;50 has half a point and no link.
  EXPECT_EQ(out, Body("    Kill #hWolf#n 5/5\n", kDone, 300, 200, "Wolf") +
                     Body("    Kill #hGhost#n 0/1\n", kTrack, 300, 200, "Ghost") +
                     Body("    Kill #hHalf#n 0/1\n", kTrack, 0, 0, "Half"));
  EXPECT_EQ(out.find("px=0"), std::string::npos);
}

TEST_F(TaskTextTest, TheTimeLeftAndTheTimeOut) {
  SUserTaskInfo* slot = Data(user)->AddTask(GetTaskInfo(4));
  slot->acceptTime = 100000 - 41;
  std::string out;
  tasks->GetTaskProgressText(out, slot, user, 9);
  EXPECT_EQ(out.find(Body("  Left 00:00:59", kBody)), 0u) << out;
  slot->acceptTime = 100000 - 100;
  out.clear();
  tasks->GetTaskProgressText(out, slot, user, 9);
  EXPECT_EQ(out.find(Body("  Out", 0xffff0000)), 0u) << out;
}

TEST_F(TaskTextTest, AnEscortLineUsesThePrefixAndTheNpcsPoint) {
  SUserTaskInfo* slot = Data(user)->AddTask(GetTaskInfo(7));
  slot->relatedCount = 1;
  std::string out;
  tasks->GetTaskProgressText(out, slot, user, 9);
  EXPECT_EQ(out, Body("    Escort#h Elder#n 1/2\n", kBody, 120, 45, "Walk her home"));
}

TEST_F(TaskTextTest, FixedExperienceRewardsShowAtTheDailyRateWhileFewerThanThreeAreDone) {
  CGameExpression* expressions = GetGameExpression();
  auto text = [&](EvTaskExpr* expr, float rate) {
    expressions->m_fRewardRate = rate;
    char buffer[2048] = "";
    EXPECT_TRUE(expressions->EvalString(expr, buffer, sizeof buffer));
    expressions->m_fRewardRate = 1.0f;
    return std::string(buffer);
  };
  STaskInfo* task = GetTaskInfo(5);
  const std::string doubled = text(task->rewardFixExpExpr[0], 2.0f);
  const std::string plain = text(task->rewardFixExpExpr[0], 1.0f);
  ASSERT_NE(doubled, plain) << "the rate shows in the text";
  const std::string fixed = text(task->rewardFixExpr[0], 1.0f);
  auto line = [](const std::string& t) {
    return t.find("<Item") != std::string::npos ? "<Line><Items><Item font=\"title\" text=\"   \" />" + t + "</Items></Line>"
                                                : Body("   " + t, kBody);
  };
  Data(user)->finishRecords.push_back({5, 0, 2});
  Data(user)->finishRecords[0].stamp = static_cast<int16_t>(EvLocalTime(EvNowTime).m_day);
  std::string out;
  tasks->GetTaskRewardText(out, task, user, 9);
  EXPECT_EQ(out, line(doubled) + line(fixed));
  EXPECT_EQ(expressions->m_fRewardRate, 1.0f);
  Data(user)->finishRecords[0].count = 3;
  out.clear();
  tasks->GetTaskRewardText(out, task, user, 9);
  EXPECT_EQ(out, line(plain) + line(fixed));
}

TEST_F(TaskTextTest, SelectableRewardsGetAnEmptyLineAndTheirTitle) {
  std::string out;
  tasks->GetTaskRewardText(out, GetTaskInfo(1), user, TASK_TEXT_WINDOW);
  EXPECT_EQ(out, Title("REWARD", 0xff8276f4)) << "no select list: neither the empty line nor the second title";
  out.clear();
  tasks->GetTaskRewardText(out, GetTaskInfo(6), user, TASK_TEXT_WINDOW);
  const std::string expected = Title("REWARD", 0xff8276f4) + "<Line><Items></Items></Line>" + Title("SELECT", 0xff8276f4);
  EXPECT_EQ(out.compare(0, expected.size(), expected), 0) << out;
  EXPECT_GT(out.size(), expected.size()) << "the selectable reward's own line";
}

TEST_F(TaskTextTest, VeryLongNamesAreCutToFitTheScratchBuffer) {
  CGameResTable<SNpc>* npcs = GetNpcTable();
  npcs->Find(201)->Name = std::string(5000, 'w');
  std::string out;
  tasks->GetTaskReqText(out, GetTaskInfo(2), user, TASK_TEXT_TRACK);
  EXPECT_NE(out.find(std::string(256, 'w')), std::string::npos);
  EXPECT_EQ(out.find(std::string(257, 'w')), std::string::npos);
}

}  // namespace
