// The task table: each column's reading, the data rules that fail a row (and
// with it the load), the lists split by their own separators, expressions
// compiled as they are read, repeated ids, the group index and the
// language overlay that touches only the texts.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <malloc.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/core/ev_text_util.h"
#include "shared/misc/game_expression.h"

#include "shared/gs_task/task_test_support.h"

namespace task_table_test {

namespace {

using tasktest::Row;
using tasktest::TaskTest;

class TaskTableTest : public TaskTest {};

struct RowCase {
  const char* what;
  Row cells;  // ID 7 unless given
  bool loads;
  const char* line;  // a part of a line the load logs, or null
  std::function<void(const STaskInfo&)> check;
};

const RowCase kRowCases[] = {
    {"\"all\" is any party", {{"accept_party", "all"}}, true, nullptr,
     [](const STaskInfo& t) { EXPECT_EQ(t.acceptParty, 6); }},
    {"a party code", {{"accept_party", "mt"}}, true, nullptr,
     [](const STaskInfo& t) { EXPECT_EQ(t.acceptParty, 3); }},
    {"the upper-case form of all", {{"accept_party", "ALL"}}, false, nullptr, nullptr},
    {"no party at all", {{"accept_party", ""}}, false, nullptr, nullptr},
    {"four selectable rewards", {{"reward_select", "1;2;3;4"}}, false, "INFO max sel reward 4 > 3\n", nullptr},
    {"three selectable rewards", {{"reward_select", "1;2;3"}}, true, nullptr,
     [](const STaskInfo& t) { EXPECT_EQ(t.rewardSelectExpr.size(), 3u); }},
    {"two kill ids, one number", {{"kill_npc_id", "101;102"}, {"kill_npc_num", "3"}}, false,
     "INFO [7] kill npc id != kill npc num \n", nullptr},
    {"no kill lists", {}, true, nullptr, [](const STaskInfo& t) { EXPECT_TRUE(t.killNpcId.empty()); }},
    {"get lists of two lengths", {{"get_item_id", "5"}}, false, "INFO [7] get item id != get item num\n", nullptr},
    {"use lists of two lengths", {{"use_item_num", "5"}}, false, "INFO [7] use item id != use item num\n", nullptr},
    {"a drop list short of a rate", {{"item_drop_npcid", "101"}, {"item_drop_id", "9"}, {"item_drop_num", "1"}},
     false, "INFO [7] itemDropId != itemDropRate != itemDropNum\n", nullptr},
    {"drop lists of one length",
     {{"item_drop_npcid", "101;102"}, {"item_drop_id", "9;9"}, {"item_drop_rate", "0.5;0.25"}, {"item_drop_num", "1;2"}},
     true, nullptr,
     [](const STaskInfo& t) {
       EXPECT_EQ(t.itemDropRate, (std::vector<float>{0.5f, 0.25f}));
       EXPECT_EQ(t.itemDropNum, (std::vector<int32_t>{1, 2}));
     }},
    {"drop rates between empty pieces",
     {{"item_drop_npcid", "101;102"}, {"item_drop_id", "9;9"}, {"item_drop_rate", ";0.5;;2.25;"}, {"item_drop_num", "1;2"}},
     true, nullptr, [](const STaskInfo& t) { EXPECT_EQ(t.itemDropRate, (std::vector<float>{0.5f, 2.25f})); }},
    {"drop rates of an exponent and a sign",
     {{"item_drop_npcid", "101;102"}, {"item_drop_id", "9;9"}, {"item_drop_rate", "1e1;-0.5"}, {"item_drop_num", "1;2"}},
     true, nullptr, [](const STaskInfo& t) { EXPECT_EQ(t.itemDropRate, (std::vector<float>{10.0f, -0.5f})); }},
    {"a drop rate read up to its semicolon",
     {{"item_drop_npcid", "101;102"}, {"item_drop_id", "9;9"}, {"item_drop_rate", "1.5x;3"}, {"item_drop_num", "1;2"}},
     true, nullptr, [](const STaskInfo& t) { EXPECT_EQ(t.itemDropRate, (std::vector<float>{1.5f, 3.0f})); }},
    {"quest info by semicolons", {{"related_type", "5"}, {"quest_info", "7;8;9"}}, true, nullptr,
     [](const STaskInfo& t) {
       EXPECT_EQ(t.questInfo[0], 7);
       EXPECT_EQ(t.questInfo[1], 8);
       EXPECT_EQ(t.questInfo[2], 9);
     }},
    {"quest info by comma and blank", {{"related_type", "5"}, {"quest_info", "7, 8, 9"}}, true, nullptr,
     [](const STaskInfo& t) {
       EXPECT_EQ(t.questInfo[0], 7);
       EXPECT_EQ(t.questInfo[1], 0);
       EXPECT_EQ(t.questInfo[2], 8);
     }},
    {"quest info of two numbers", {{"related_type", "5"}, {"quest_info", "7;8"}}, false,
     "Load quest-task  failed, the quest_info 7;8\"\n", nullptr},
    {"quest info of another related type", {{"related_type", "3"}, {"quest_info", "7"}}, true, nullptr,
     [](const STaskInfo& t) { EXPECT_EQ(t.questInfo[0], 0); }},
    {"an ultra point", {{"ultra_coord", "300;200"}}, true, nullptr,
     [](const STaskInfo& t) {
       EXPECT_EQ(t.ultraCoordX, 300);
       EXPECT_EQ(t.ultraCoordY, 200);
     }},
    {"an ultra point of one number", {{"ultra_coord", "300"}}, true, nullptr,
     [](const STaskInfo& t) { EXPECT_EQ(t.ultraCoordX, 0); }},
    {"an ultra point of three numbers", {{"ultra_coord", "1;2;3"}}, true, nullptr,
     [](const STaskInfo& t) { EXPECT_EQ(t.ultraCoordY, 0); }},
    {"an ultra point with a semicolon after it", {{"ultra_coord", "30;40;"}}, true, nullptr,
     [](const STaskInfo& t) {
       EXPECT_EQ(t.ultraCoordX, 30);
       EXPECT_EQ(t.ultraCoordY, 40);
     }},
    {"an ultra point of an empty first part", {{"ultra_coord", ";40"}}, true, nullptr,
     [](const STaskInfo& t) {
       EXPECT_EQ(t.ultraCoordX, 0);
       EXPECT_EQ(t.ultraCoordY, 40);
     }},
    {"an ultra point of two empty parts and a number", {{"ultra_coord", ";;40"}}, true, nullptr,
     [](const STaskInfo& t) { EXPECT_EQ(t.ultraCoordY, 0); }},
    {"an ultra point of a lone semicolon", {{"ultra_coord", ";"}}, true, nullptr,
     [](const STaskInfo& t) { EXPECT_EQ(t.ultraCoordX, 0); }},
    {"an ultra point of a signed part and a ten-digit one", {{"ultra_coord", "-5;1234567890"}}, true, nullptr,
     [](const STaskInfo& t) {
       EXPECT_EQ(t.ultraCoordX, -5);
       EXPECT_EQ(t.ultraCoordY, 1234567890);
     }},
    {"an ultra point whose first part runs on past its digits", {{"ultra_coord", "12abc;7"}}, true, nullptr,
     [](const STaskInfo& t) {
       EXPECT_EQ(t.ultraCoordX, 12);
       EXPECT_EQ(t.ultraCoordY, 7);
     }},
    {"an ultra point of nine-digit parts", {{"ultra_coord", "999999999;000000001"}}, true, nullptr,
     [](const STaskInfo& t) {
       EXPECT_EQ(t.ultraCoordX, 999999999);
       EXPECT_EQ(t.ultraCoordY, 1);
     }},
    {"a day rate of 2.9", {{"day_rate", "2.9"}}, true, nullptr, [](const STaskInfo& t) { EXPECT_EQ(t.dayRate, 2); }},
    {"a day rate of 0.5", {{"day_rate", "0.5"}}, true, nullptr, [](const STaskInfo& t) { EXPECT_EQ(t.dayRate, 0); }},
    {"period type 2 as 0", {{"period_type", "2"}}, true, nullptr,
     [](const STaskInfo& t) {
       EXPECT_EQ(t.periodKind, 0);
       EXPECT_FALSE(t.oneOff);
     }},
    {"period type 1: one-off", {{"period_type", "1"}}, true, nullptr,
     [](const STaskInfo& t) {
       EXPECT_TRUE(t.IsOneOffTask());
       EXPECT_FALSE(t.IsPeriodTask());
     }},
    {"period type 3: a period task", {{"period_type", "3"}}, true, nullptr,
     [](const STaskInfo& t) {
       EXPECT_TRUE(t.IsPeriodTask());
       EXPECT_TRUE(t.oneOff);
       EXPECT_FALSE(t.IsOneOffTask());
     }},
    {"period type 259 compared by its low byte", {{"period_type", "259"}}, true, nullptr,
     [](const STaskInfo& t) { EXPECT_TRUE(t.IsPeriodTask()); }},
    {"task id 5000", {{"ID", "5000"}}, false, "ERRO Task table data error: data.id<4096\n", nullptr},
    {"task id 4095", {{"ID", "4095"}}, true, nullptr, [](const STaskInfo& t) { EXPECT_EQ(t.id, 4095); }},
    {"faction 3", {{"accept_faction", "3"}}, false,
     "ERRO Task table data error: data.acceptFaction>=FACTION_XIAN && data.acceptFaction<=MAX_FACTION\n", nullptr},
    {"a negative faction", {{"accept_faction", "-1"}}, false, nullptr, nullptr},
    {"a party reward that does not compile", {{"party_reward", "xl;Unknown(1)"}}, true,
     "ERRO [7] task partyReward error\n", [](const STaskInfo& t) { EXPECT_TRUE(t.partyRewardExpr.empty()); }},
    {"a party reward that compiles", {{"party_reward", "xj;1 + 1\nszr;2"}}, true, nullptr,
     [](const STaskInfo& t) {
       ASSERT_EQ(t.partyRewardExpr.size(), 2u);
       EXPECT_EQ(t.partyRewardExpr[0].party, 1);
       EXPECT_EQ(t.partyRewardExpr[1].party, 5);
     }},
    {"a party reward naming all", {{"party_reward", "all;1"}}, false, "ERRO [7] task partyReward error\n", nullptr},
    {"a party reward without its expression", {{"party_reward", "xl"}}, false, "ERRO [7] task partyReward error\n",
     nullptr},
    {"expression lists split at line breaks and semicolons, untrimmed",
     {{"accept_req", "1 == 1;;2 == 2\n Unknown(3)"}}, true, nullptr,
     [](const STaskInfo& t) {
       EXPECT_EQ(t.acceptReq, (std::vector<std::string>{"1 == 1", "2 == 2", " Unknown(3)"}));
       EXPECT_EQ(t.acceptReqExpr.size(), 2u) << "the text that does not compile is dropped";
     }},
};

TEST_F(TaskTableTest, EachRowRuleAsOneCase) {
  for (const RowCase& c : kRowCases) {
    SCOPED_TRACE(c.what);
    lines.clear();
    Row row = c.cells;
    if (!row.count("ID")) row["ID"] = "7";
    CGameResTableTask* loaded = LoadTable({row});
    EXPECT_EQ(loaded != nullptr, c.loads) << All();
    if (c.line) {
      EXPECT_TRUE(LoggedPart(c.line)) << All();
    }
    if (!c.loads) {
      EXPECT_TRUE(LoggedPart("Error, line = 1, id = '")) << All();
      continue;
    }
    if (!loaded) continue;
    const STaskInfo* t = loaded->Find(std::stoi(row["ID"]));
    ASSERT_NE(t, nullptr);
    if (c.check) c.check(*t);
  }
}

TEST_F(TaskTableTest, TheTextsOfTheOverlayAloneAndTheLoadOrderOfFullRows) {
  CGameResTableTask* loaded = LoadTable({{{"ID", "3"}, {"accept_req", "1 == 1"}, {"kill_npc_id", "5"},
                                          {"kill_npc_num", "2"}, {"group", "9"}},
                                         {{"ID", "1"}, {"group", "9"}}});
  ASSERT_NE(loaded, nullptr) << All();
  ASSERT_EQ(loaded->GetLoadOrder().size(), 2u);
  EXPECT_EQ(loaded->GetLoadOrder()[0]->id, 3);
  const std::string overlay =
      "ID,name,desc,talk_pre,talk_accept,talk_doing,talk_finish,talk_failed,accept_req,kill_npc_id\n"
      "3,Wolves,Hunt,pre,accept,doing,finish,failed,2 == 2,77\n";
  ASSERT_TRUE(loaded->LoadFromMemory("desc.csv", overlay.data(), static_cast<int>(overlay.size()), true, nullptr,
                                     nullptr));
  const STaskInfo* t = loaded->Find(3);
  EXPECT_EQ(t->name, "Wolves");
  EXPECT_EQ(t->desc, "Hunt");
  EXPECT_EQ(t->talkAccept, "accept");
  EXPECT_EQ(t->talkFailed, "failed");
  EXPECT_EQ(t->acceptReq, std::vector<std::string>{"1 == 1"}) << "conditions are not overlaid";
  EXPECT_EQ(t->killNpcId, std::vector<int32_t>{5});
  // The group index holds both rows in load order.
  std::vector<STaskInfo*> group;
  GetGroupTasks(9, group);
  ASSERT_EQ(group.size(), 2u);
  EXPECT_EQ(group[0]->id, 3);
  EXPECT_EQ(group[1]->id, 1);
  std::vector<STaskInfo*> none = {nullptr};
  GetGroupTasks(8, none);
  EXPECT_EQ(none.size(), 1u) << "an unknown group leaves the list alone";
  EXPECT_EQ(GetItemNeedNum(t, 5), 0);
}

// The overlay's seven texts of every length, empty ones among them, held in
// the record's store beside the lists a full row put there: each reads back
// whole, a later overlay row of the same id wins, and the lists of the row
// and of a repeat of it read back as written.
TEST_F(TaskTableTest, OverlayTextsOfEveryLengthReadBackBesideTheRowsLists) {
  const auto letters = [](size_t n, char first) {
    std::string text;
    for (size_t k = 0; k < n; ++k) text += static_cast<char>(first + k % 26);
    return text;
  };
  const size_t kLengths[] = {0, 1, 15, 16, 17, 100, 300, 511, 512, 700, 2100};
  const size_t kCount = sizeof kLengths / sizeof kLengths[0];
  std::vector<Row> rows;
  for (size_t r = 0; r < kCount; ++r)
    rows.push_back({{"ID", std::to_string(r + 1)}, {"accept_req", "1 == 1"}, {"finish_exe", "AddExp(3);AddExp(4)"},
                    {"kill_npc_id", "5;6"}, {"kill_npc_num", "2;3"}});
  CGameResTableTask* loaded = LoadTable(rows);
  ASSERT_NE(loaded, nullptr) << All();
  // Row r's seven texts have lengths from r on through the list, so every
  // length stands in every field and texts of one row differ in length.
  const auto expected = [&](size_t r, size_t field, int pass) {
    return letters(kLengths[(r + field) % kCount], static_cast<char>('a' + field + pass));
  };
  for (int pass = 0; pass < 2; ++pass) {
    std::string overlay = "ID,name,desc,talk_pre,talk_accept,talk_doing,talk_finish,talk_failed\n";
    for (size_t r = 0; r < kCount; ++r) {
      overlay += std::to_string(r + 1);
      for (size_t f = 0; f < 7; ++f) overlay += "," + expected(r, f, pass);
      overlay += "\n";
    }
    ASSERT_TRUE(loaded->LoadFromMemory("desc.csv", overlay.data(), static_cast<int>(overlay.size()), true, nullptr,
                                       nullptr));
  }
  for (size_t r = 0; r < kCount; ++r) {
    SCOPED_TRACE(r);
    const STaskInfo* t = loaded->Find(static_cast<int32_t>(r + 1));
    ASSERT_NE(t, nullptr);
    const STaskText* fields[] = {&t->name, &t->desc, &t->talkPre, &t->talkAccept, &t->talkDoing, &t->talkFinish,
                                 &t->talkFailed};
    for (size_t f = 0; f < 7; ++f) {
      EXPECT_EQ(*fields[f], expected(r, f, 1)) << "field " << f;
      EXPECT_EQ(strlen(fields[f]->c_str()), fields[f]->size()) << "field " << f << " ends with its NUL";
    }
    EXPECT_EQ(t->acceptReq, std::vector<std::string>{"1 == 1"});
    EXPECT_EQ(t->finishExe, (std::vector<std::string>{"AddExp(3)", "AddExp(4)"}));
    EXPECT_EQ(t->finishExeExpr.size(), 2u);
    EXPECT_EQ(t->killNpcId, (std::vector<int32_t>{5, 6}));
    EXPECT_EQ(t->killNpcNum, (std::vector<int32_t>{2, 3}));
  }
  // A text set on its own takes its own room as well.
  STaskInfo* first = loaded->Find(1);
  first->SetText(first->name, letters(600, 'k').c_str());
  first->SetText(first->talkPre, "");
  EXPECT_EQ(first->name, letters(600, 'k'));
  EXPECT_TRUE(first->talkPre.empty());
  EXPECT_EQ(first->desc, expected(0, 1, 1));
}

// The rows' expression texts are compiled after the rows, yet every line
// of the load stands where it stood when each row compiled its own: a text
// that does not compile is logged before a later row fails, before a
// repeated id's warning, and again when the repeat compiles its lists anew.
TEST_F(TaskTableTest, CompileErrorsAreLoggedInRowOrderAroundFailuresAndRepeats) {
  const auto positions = [this](const std::vector<std::string>& parts) {
    std::vector<size_t> at;
    size_t from = 0;
    for (const std::string& part : parts) {
      size_t k = from;
      while (k < lines.size() && lines[k].find(part) == std::string::npos) ++k;
      at.push_back(k);
      from = k < lines.size() ? k + 1 : k;
    }
    return at;
  };
  // A later row fails: the two earlier rows' bad texts come first.
  lines.clear();
  EXPECT_EQ(LoadTable({{{"ID", "1"}, {"accept_req", "1 +"}, {"finish_exe", "AddExp(1)"}},
                       {{"ID", "2"}, {"finish_req", "2 * ("}},
                       {{"ID", "3"}, {"kill_npc_id", "5;6"}, {"kill_npc_num", "1"}}}),
            nullptr);
  std::vector<size_t> at =
      positions({"AnalyseString error", "AnalyseString error", "[3] kill npc id != kill npc num", "Error, line = 3"});
  for (size_t k = 0; k < at.size(); ++k) EXPECT_LT(at[k], lines.size()) << k << "\n" << All();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("AnalyseString error") != std::string::npos; }),
            2)
      << All();
  // Many rows, bad texts at the first, in the middle and near the end, a
  // failing last row: every bad text is logged, before the failure.
  lines.clear();
  std::vector<Row> many;
  for (int id = 1; id <= 150; ++id) {
    const bool bad = id == 1 || id == 64 || id == 65 || id == 129 || id == 149;
    many.push_back({{"ID", std::to_string(id)}, {"accept_req", bad ? "1 +" : "1 == 1"}});
  }
  many.back()["kill_npc_id"] = "5";
  EXPECT_EQ(LoadTable(many), nullptr);
  at = positions({"AnalyseString error", "AnalyseString error", "AnalyseString error", "AnalyseString error",
                  "AnalyseString error", "[150] kill npc id != kill npc num", "Error, line = 150"});
  for (size_t k = 0; k < at.size(); ++k) EXPECT_LT(at[k], lines.size()) << k << "\n" << All();
  // A repeated id: its first row's bad text is logged before the warning
  // and again after it, when the repeat compiles the grown list.
  lines.clear();
  table.reset(new CGameResTableTask());
  table->SetWarnOnDuplicate(true);
  const std::string text = tasktest::TaskCsv({{{"ID", "4"}, {"accept_req", "1 +"}, {"reward_fix", "AddMoney(1)"}},
                                              {{"ID", "5"}, {"accept_req", "AddExp(2)"}},
                                              {{"ID", "4"}, {"accept_req", "3 == 3"}, {"reward_fix", "AddMoney(2)"}}});
  ASSERT_TRUE(table->LoadFromMemory("task.csv", text.data(), static_cast<int>(text.size()), false, nullptr, nullptr))
      << All();
  at = positions({"AnalyseString error", "ID '4' dup", "AnalyseString error"});
  for (size_t k = 0; k < at.size(); ++k) EXPECT_LT(at[k], lines.size()) << k << "\n" << All();
  const STaskInfo* four = table->Find(4);
  ASSERT_NE(four, nullptr);
  EXPECT_EQ(four->acceptReq, (std::vector<std::string>{"1 +", "3 == 3"}));
  EXPECT_EQ(four->acceptReqExpr.size(), 1u) << "the text that does not compile is dropped";
  EXPECT_EQ(four->rewardFixExpr.size(), 2u);
  const STaskInfo* five = table->Find(5);
  ASSERT_NE(five, nullptr);
  EXPECT_EQ(five->acceptReqExpr.size(), 1u);
  // Every record read is compiled by the time the load returns.
  for (const STaskInfo* t : table->GetLoadOrder())
    EXPECT_EQ(t->rewardFixExpr.size(), t->rewardFix.size()) << t->id;
}

TEST_F(TaskTableTest, ARepeatedIdIsReadAgainIntoTheSameRecordWhoseListsGrow) {
  CGameResTableTask* loaded = LoadTable({{{"ID", "4"}, {"kill_npc_id", "1"}, {"kill_npc_num", "2"},
                                          {"finish_req", "1 == 1"}, {"get_item_id", "8;9"}, {"get_item_num", "3;4"}},
                                         {{"ID", "4"}, {"kill_npc_id", "5"}, {"kill_npc_num", "6"},
                                          {"finish_req", "2 == 2"}}});
  ASSERT_NE(loaded, nullptr) << All();
  EXPECT_TRUE(LoggedPart("ID '4' dup")) << All();
  const STaskInfo* t = loaded->Find(4);
  EXPECT_EQ(t->killNpcId, (std::vector<int32_t>{1, 5}));
  EXPECT_EQ(t->killNpcNum, (std::vector<int32_t>{2, 6}));
  EXPECT_EQ(t->finishReq.size(), 2u);
  EXPECT_EQ(t->finishReqExpr.size(), 2u) << "each text compiled once";
  EXPECT_EQ(GetItemNeedNum(t, 9), 4);
  EXPECT_EQ(GetItemNeedNum(t, 7), 0);
}

// Ending a table gives back every expression its rows compiled (every list,
// the party rewards, the lists a repeated id grew, and rows in a second
// text), once each: loading and ending the same table again and again holds
// no more of the heap from one round to the next.
TEST_F(TaskTableTest, EndingATableGivesBackEveryCompiledExpressionOnce) {
  std::vector<Row> rows;
  for (int id = 1; id <= 150; ++id)
    rows.push_back({{"ID", std::to_string(id)},
                    {"accept_req", "CheckTaskFinished(" + std::to_string(id) + ") == 0"},
                    {"accept_exe", "AddMoney(1)"},
                    {"finish_req", "1 == 1;2 == 2"},
                    {"finish_req1", "3 == 3"},
                    {"finish_exe", "AddExp(" + std::to_string(id) + ")\r\nAddExp(2)"},
                    {"reward_fix", "AddMoney(3)"},
                    {"reward_fix_exp", "AddExp(4)"},
                    {"reward_select", "AddMoney(5);AddMoney(6)"},
                    {"cancel_exe", "AddMoney(7)"},
                    {"party_reward", "xj;1 + " + std::to_string(id) + "\nszr;2"}});
  rows.push_back({{"ID", "3"}, {"finish_req", "4 == 4"}, {"party_reward", "xl;5"}});
  const auto round = [&] {
    CGameResTableTask* loaded = LoadTable(rows);
    ASSERT_NE(loaded, nullptr) << All();
    ASSERT_EQ(loaded->Find(3)->finishReqExpr.size(), 3u);
    ASSERT_EQ(loaded->Find(3)->partyRewardExpr.size(), 3u);
    ASSERT_EQ(loaded->Find(150)->rewardSelectExpr.size(), 2u);
    ASSERT_EQ(loaded->Find(150)->partyRewardExpr.size(), 2u);
    table.reset();
    ClearTaskGroups();
    lines.clear();
  };
  // The first rounds fill what the engine keeps between loads.
  for (int i = 0; i < 3; ++i) round();
  const size_t held = mallinfo2().uordblks;
  for (int i = 0; i < 5; ++i) round();
  EXPECT_EQ(mallinfo2().uordblks, held);
}

// Every expression a load compiles goes back once: a repeated id's earlier
// ones when it compiles again, a failed new row's with its record, the rest
// with the table. The expression pools' items in use come back to where they
// were, and a failed new row leaves in use what the rows before it alone do.
TEST_F(TaskTableTest, EveryCompiledExpressionGoesBackOnceWhenItsRowFailsRepeatsOrTheTableEnds) {
  using ev_base::ev_expr::EvExprPool;
  const auto inUse = [] {
    return std::vector<int>{EvExprPool::InUse(EvExprPool::NODES), EvExprPool::InUse(EvExprPool::VALUES),
                            EvExprPool::InUse(EvExprPool::TEXTS)};
  };
  const auto row = [](int id, const std::string& party) {
    Row r = {{"ID", std::to_string(id)},
             {"accept_req", "CheckTaskFinished(" + std::to_string(id) + ") == 0"},
             {"finish_exe", "AddExp(" + std::to_string(id * 7) + ")\nAddExp(2)"},
             {"reward_fix", "GetItemCount(3) >= " + std::to_string(id) + ";Unknown(1)"}};
    if (!party.empty()) r["party_reward"] = party;
    return r;
  };
  const auto rows = [&](int count) {
    std::vector<Row> out;
    for (int id = 1; id <= count; ++id)
      out.push_back(row(id, id % 9 == 0 ? "xj;GetItemCount(" + std::to_string(id) + ") + 1\nszr;2" : ""));
    return out;
  };
  struct SCase {
    const char* what;
    std::vector<Row> rows;
    bool loads;
    size_t before;  // a failed new row's place: the rows before it, alone, hold as many
  };
  std::vector<SCase> cases;
  cases.push_back({"a new row fails at its party reward, its lists compiled", rows(70), false, 70});
  cases.back().rows.push_back(row(71, "xj;GetItemCount(71) + 1\nall;2"));
  cases.push_back({"a new row fails before it is compiled", rows(70), false, 70});
  cases.back().rows.push_back(row(71, ""));
  cases.back().rows.back()["kill_npc_id"] = "5";
  cases.push_back({"a repeated id fails at its party reward", rows(70), false, 0});
  cases.back().rows.push_back(row(9, "xl;GetItemCount(9) + 3\nqq;1"));
  cases.push_back({"repeated ids grow their lists and party rewards", rows(130), true, 0});
  cases.back().rows.push_back(row(3, "xl;GetItemCount(3) + 3"));
  cases.back().rows.push_back(row(99, "mt;GetItemCount(99) + 4"));
  cases.back().rows.push_back(row(3, ""));
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<int> start = inUse();
    EXPECT_EQ(LoadTable(c.rows) != nullptr, c.loads) << All();
    const std::vector<int> loaded = inUse();
    EXPECT_GT(loaded[0], start[0]) << "the rows' trees are held";
    if (c.before) {
      std::unique_ptr<CGameResTableTask> failed = std::move(table);
      ClearTaskGroups();
      ASSERT_NE(LoadTable(std::vector<Row>(c.rows.begin(), c.rows.begin() + static_cast<ptrdiff_t>(c.before))),
                nullptr)
          << All();
      EXPECT_EQ(inUse()[0] - loaded[0], loaded[0] - start[0]) << "the failed row's trees went back with it";
      EXPECT_EQ(inUse()[1] - loaded[1], loaded[1] - start[1]);
      table.reset();
      ClearTaskGroups();
      EXPECT_EQ(inUse(), loaded);
      table = std::move(failed);
    }
    if (c.loads) {
      const STaskInfo* three = table->Find(3);
      ASSERT_NE(three, nullptr);
      EXPECT_EQ(three->rewardFixExpr.size(), 3u) << "each text compiled once, the bad ones dropped";
      EXPECT_EQ(three->partyRewardExpr.size(), 1u);
      EXPECT_EQ(table->Find(99)->partyRewardExpr.size(), 3u);
    }
    table.reset();
    ClearTaskGroups();
    EXPECT_EQ(inUse(), start);
    lines.clear();
  }
}

// The table makes its records in blocks of its own: across many blocks,
// after a row whose new record failed (its place is taken again) and in a
// second load into the same table, every record holds its own row.
TEST_F(TaskTableTest, RecordsOfManyBlocksAndAFailedRowsPlaceHoldTheirOwnRows) {
  auto rows = [](int first, int count, int badId) {
    std::vector<Row> out;
    for (int id = first; id < first + count; ++id) {
      Row row = {{"ID", std::to_string(id)}, {"lev", std::to_string(id % 90)}, {"group", std::to_string(id % 4)},
                 {"kill_npc_id", std::to_string(id) + ";" + std::to_string(id + 1)}, {"kill_npc_num", "1;2"},
                 {"finish_req", "GetItemCount(" + std::to_string(id) + ") >= 1"}};
      if (id == badId) row["accept_faction"] = "3";
      out.push_back(row);
    }
    return out;
  };
  auto check = [](const CGameResTableTask& table, int first, int count) {
    for (int id = first; id < first + count; ++id) {
      SCOPED_TRACE(id);
      const STaskInfo* t = table.Find(id);
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->id, id);
      EXPECT_EQ(t->lev, id % 90);
      EXPECT_EQ(t->group, id % 4);
      EXPECT_EQ(t->killNpcId, (std::vector<int32_t>{id, id + 1}));
      ASSERT_EQ(t->finishReq.size(), 1u);
      EXPECT_EQ(t->finishReq[0], "GetItemCount(" + std::to_string(id) + ") >= 1");
      EXPECT_EQ(t->finishReqExpr.size(), 1u);
    }
  };
  ASSERT_NE(LoadTable(rows(1, 300, 0)), nullptr) << All();
  check(*table, 1, 300);
  EXPECT_EQ(table->GetLoadOrder().size(), 300u);
  // A failing new record on the 41st row: the 40 before it stay, then a
  // second text fills the failed record's place and new blocks.
  ClearTaskGroups();
  table.reset(new CGameResTableTask());
  std::string text = tasktest::TaskCsv(rows(1, 60, 41));
  EXPECT_FALSE(table->LoadFromMemory("task.csv", text.data(), static_cast<int>(text.size()), false, nullptr, nullptr));
  EXPECT_EQ(table->GetIdIndex().size(), 40u);
  EXPECT_EQ(table->Find(41), nullptr);
  text = tasktest::TaskCsv(rows(1000, 200, 0));
  ASSERT_TRUE(table->LoadFromMemory("more.csv", text.data(), static_cast<int>(text.size()), false, nullptr, nullptr))
      << All();
  EXPECT_EQ(table->GetIdIndex().size(), 240u);
  check(*table, 1, 40);
  check(*table, 1000, 200);
  // The group index holds the rows read whole, each once, in their order:
  // not the failed row's record, whose place now holds another row.
  for (int group = 1; group < 4; ++group) {
    SCOPED_TRACE(group);
    std::vector<STaskInfo*> members;
    GetGroupTasks(group, members);
    std::vector<int> ids, expected;
    for (const STaskInfo* t : members) ids.push_back(t->id);
    for (int id = 1; id <= 40; ++id)
      if (id % 4 == group) expected.push_back(id);
    for (int id = 1000; id < 1200; ++id)
      if (id % 4 == group) expected.push_back(id);
    EXPECT_EQ(ids, expected);
  }
}

// A text piece of every length up to past the short copies, each of its
// own bytes, reads back whole and ends at its length.
TEST_F(TaskTableTest, TextPiecesOfEveryLengthReadBackWhole) {
  std::vector<std::string> pieces;
  std::string cell;
  for (size_t n = 1; n <= 70; ++n) {
    std::string piece;
    for (size_t i = 0; i < n; ++i) piece += static_cast<char>('a' + (n * 7 + i * 3) % 26);
    pieces.push_back(piece);
    cell += (cell.empty() ? "" : n % 2 ? ";" : "\n") + piece;
  }
  CGameResTableTask* loaded = LoadTable({{{"ID", "9"}, {"accept_req", cell}, {"finish_exe", pieces[20]}}});
  ASSERT_NE(loaded, nullptr) << All();
  const STaskInfo* t = loaded->Find(9);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->acceptReq, pieces);
  for (const STaskText& text : t->acceptReq) EXPECT_EQ(strlen(text.c_str()), text.size());
  EXPECT_EQ(t->finishExe, (std::vector<std::string>{pieces[20]}));
}

// Cells of two to eighteen pieces (the pieces taken at once and past it),
// of lengths across the short copies, with empty pieces between some, in
// several text columns of fresh records: every piece reads back whole and
// ends at its length; a second row of the same id adds its pieces after
// them, and the number lists read after the texts keep their items.
TEST_F(TaskTableTest, SeveralPieceCellsReadBackWholeAndGrowOnARepeat) {
  // Not "reward_select": more than three selectable rewards fail the row.
  const char* const columns[] = {"accept_req", "accept_exe", "finish_exe", "reward_fix", "cancel_exe"};
  const auto pieces = [](size_t count, size_t column, bool second) {
    std::vector<std::string> out;
    for (size_t p = 0; p < count; ++p) {
      const size_t n = 1 + (count * 11 + p * 7 + column * 5) % 70;
      std::string text;
      while (text.size() < n) text += static_cast<char>((second ? 'A' : 'a') + (n + text.size() * 3 + p) % 26);
      out.push_back(text);
    }
    return out;
  };
  const auto cell = [](const std::vector<std::string>& texts, size_t count) {
    std::string out = count % 3 == 0 ? ";" : "";
    for (size_t p = 0; p < texts.size(); ++p) out += (p ? (p % 4 == 1 ? ";;" : p % 4 == 2 ? "\n" : ";") : "") + texts[p];
    return out;
  };
  std::vector<Row> rows;
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t count = 2; count <= 18; ++count) {
      Row row = {{"ID", std::to_string(count)}};
      for (size_t c = 0; c < 5; ++c) row[columns[c]] = cell(pieces(count, c, pass == 1), count);
      if (pass == 0) {
        row["kill_npc_id"] = std::to_string(count) + ";" + std::to_string(count + 1);
        row["kill_npc_num"] = "1;2";
      }
      rows.push_back(row);
    }
  }
  CGameResTableTask* loaded = LoadTable(rows);
  ASSERT_NE(loaded, nullptr) << All();
  for (size_t count = 2; count <= 18; ++count) {
    SCOPED_TRACE(count);
    const STaskInfo* t = loaded->Find(static_cast<int32_t>(count));
    ASSERT_NE(t, nullptr);
    const TaskList<STaskText>* lists[] = {&t->acceptReq, &t->acceptExe, &t->finishExe, &t->rewardFix, &t->cancelExe};
    for (size_t c = 0; c < 5; ++c) {
      SCOPED_TRACE(columns[c]);
      std::vector<std::string> expected = pieces(count, c, false);
      const std::vector<std::string> more = pieces(count, c, true);
      expected.insert(expected.end(), more.begin(), more.end());
      EXPECT_EQ(*lists[c], expected);
      for (const STaskText& text : *lists[c]) EXPECT_EQ(strlen(text.c_str()), text.size());
    }
    EXPECT_EQ(t->killNpcId, (std::vector<int32_t>{static_cast<int32_t>(count), static_cast<int32_t>(count + 1)}));
    EXPECT_EQ(t->killNpcNum, (std::vector<int32_t>{1, 2}));
  }
}

// A cell of one text piece, of every length up to past the short copies,
// in every text column of a fresh record reads back whole and ends at its
// length; a second row of the same id adds its own piece after it, and the
// number lists read after the texts keep their items.
TEST_F(TaskTableTest, OnePieceCellsOfEveryLengthInEveryTextColumnReadBackAndGrowOnARepeat) {
  const char* const columns[] = {"accept_req", "accept_exe", "finish_req", "finish_req1", "finish_exe",
                                 "reward_fix", "reward_fix_exp", "reward_select", "cancel_exe", "party_reward"};
  const size_t kColumns = sizeof columns / sizeof columns[0];
  const auto piece = [](size_t n, size_t column, bool second) {
    // A party reward's piece is a party code and its expression.
    std::string text;
    while (text.size() < n) text += static_cast<char>((second ? 'A' : 'a') + (n * 5 + text.size() * 3 + column) % 26);
    return column + 1 == 10 ? "xl;" + text : text;
  };
  std::vector<Row> rows;
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t n = 1; n <= 70; ++n) {
      Row row = {{"ID", std::to_string(n)}};
      for (size_t c = 0; c < kColumns; ++c) row[columns[c]] = piece(n, c, pass == 1);
      if (pass == 0) {
        row["kill_npc_id"] = std::to_string(n) + ";" + std::to_string(n + 1);
        row["kill_npc_num"] = "1;2";
      }
      rows.push_back(row);
    }
  }
  CGameResTableTask* loaded = LoadTable(rows);
  ASSERT_NE(loaded, nullptr) << All();
  for (size_t n = 1; n <= 70; ++n) {
    SCOPED_TRACE(n);
    const STaskInfo* t = loaded->Find(static_cast<int32_t>(n));
    ASSERT_NE(t, nullptr);
    const TaskList<STaskText>* lists[] = {&t->acceptReq, &t->acceptExe, &t->finishReq, &t->finishReq1,
                                          &t->finishExe, &t->rewardFix, &t->rewardFixExp, &t->rewardSelect,
                                          &t->cancelExe, &t->partyReward};
    for (size_t c = 0; c < kColumns; ++c) {
      SCOPED_TRACE(columns[c]);
      EXPECT_EQ(*lists[c], (std::vector<std::string>{piece(n, c, false), piece(n, c, true)}));
      for (const STaskText& text : *lists[c]) EXPECT_EQ(strlen(text.c_str()), text.size());
    }
    EXPECT_EQ(t->killNpcId, (std::vector<int32_t>{static_cast<int32_t>(n), static_cast<int32_t>(n + 1)}));
    EXPECT_EQ(t->killNpcNum, (std::vector<int32_t>{1, 2}));
  }
}

TEST_F(TaskTableTest, TheChainQueriesOfARecord) {
  STaskInfo a, b;
  a.id = 1;
  b.id = 2;
  EXPECT_TRUE(a.IsLastOfChain());
  a.nextTask = &b;
  EXPECT_FALSE(a.IsLastOfChain());
  b.serialHead = true;
  EXPECT_TRUE(a.IsLastOfChain()) << "the next one heads a ring";
  a.nextTask = &a;
  EXPECT_TRUE(a.IsLastOfChain());
  a.dayNum = 1;
  EXPECT_TRUE(a.IsDailyTask());
  a.oneOff = true;
  EXPECT_FALSE(a.IsDailyTask());
  a.periodKind = 3;
  EXPECT_FALSE(a.IsTaskActive());
  a.periodOpen = true;
  EXPECT_TRUE(a.IsTaskActive());
}

// What the lists held when each was a vector of its own: the pieces as
// EvStrSplit gives them, each number read by the C library (clamped to 32
// bits), and the texts that compile.
std::vector<std::string> TextPieces(const std::string& cell) {
  std::vector<std::string> pieces;
  EvStrSplit(cell.c_str(), "\n\r;", pieces, true);
  return pieces;
}

std::vector<int32_t> IntPieces(const std::string& cell) {
  std::vector<std::string> pieces;
  EvStrSplit(cell.c_str(), ";", pieces, true);
  std::vector<int32_t> out;
  for (const std::string& piece : pieces) {
    const long long value = std::strtoll(piece.c_str(), nullptr, 10);
    out.push_back(value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value));
  }
  return out;
}

std::vector<float> FloatPieces(const std::string& cell) {
  std::vector<std::string> pieces;
  EvStrSplit(cell.c_str(), ";", pieces, true);
  std::vector<float> out;
  for (const std::string& piece : pieces) {
    double value = std::strtod(piece.c_str(), nullptr);
    value = value > 2147483647.0 ? 2147483647.0 : value < -2147483648.0 ? -2147483648.0 : value;
    out.push_back(static_cast<float>(value));
  }
  return out;
}

size_t Compiling(const std::vector<std::string>& texts) {
  size_t n = 0;
  for (const std::string& text : texts)
    if (EvTaskExpr* expr = GetGameExpression()->EvExprManager::Compile(text.c_str(), nullptr)) {
      GetGameExpression()->FreeExpr(expr);
      ++n;
    }
  return n;
}

template <class T>
std::vector<T> Twice(const std::vector<T>& list) {
  std::vector<T> out = list;
  out.insert(out.end(), list.begin(), list.end());
  return out;
}

std::string Joined(const char* piece, int count, const char* separator) {
  std::string out;
  for (int i = 0; i < count; ++i) out += (i ? separator : "") + std::string(piece);
  return out;
}

std::string Numbers(int count) {
  std::string out;
  for (int i = 1; i <= count; ++i) out += (i > 1 ? ";" : "") + std::to_string(i * 37);
  return out;
}

// Pieces of every length from 1 to 48 between each of the delimiters in
// turn, so that pieces start and end at every place of a 16-byte block.
std::string PiecesOfEveryLength() {
  const char* const kDelimiters[] = {";", "\r", "\n", ";;", "\r\n"};
  std::string out;
  for (size_t n = 1; n <= 48; ++n) {
    if (n > 1) out += kDelimiters[n % 5];
    for (size_t i = 0; i < n; ++i) out += static_cast<char>('0' + (n + i) % 10);
  }
  return out;
}

struct ListCase {
  const char* what;
  std::string texts;  // the expression columns
  std::string numbers;  // the kill, get, use and drop columns
};

TEST_F(TaskTableTest, TheListsReadBackWhatSeparateVectorsHeldForEdgeCells) {
  const std::string longText = "1" + Joined(" + 1", 1200, "") + " > 0";  // past a heap block of the store
  const ListCase cases[] = {
      {"empty cells", "", ""},
      {"one item", "1 == 1", "5"},
      {"separators only", ";;\n\r;", ";;;"},
      {"separators around the items", ";1 == 1;\n", ";5;"},
      {"quoted texts with commas, quotes and line breaks", "Say(\"a, b\");2 == 2\r\n\"x\" + 1", "12abc;-3; 7;x;0.5;1e5;0x1A;-inf;2.5e-3;+8"},
      {"long lists past the record's own block", Joined("1 == 1", 200, ";"), Numbers(300)},
      {"one text longer than a heap block", longText, "123456789012345678901234567890;-99999999999"},
      {"long and short texts by turns", Joined("2 == 2;Unknown(1);1", 60, "\n"), Joined("0;9", 70, ";")},
      {"pieces of every length between every delimiter", PiecesOfEveryLength(),
       "5;;7;-3;007;123456789;1234567890;2147483648;5 ;6;12x;;"},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.what);
    Row row;
    for (const char* column : {"accept_req", "finish_req", "cancel_exe"}) row[column] = c.texts;
    for (const char* column : {"kill_npc_id", "kill_npc_num", "get_item_id", "get_item_num", "use_item_id",
                               "use_item_num", "item_drop_npcid", "item_drop_id", "item_drop_rate", "item_drop_num"})
      row[column] = c.numbers;
    Row once = row, again = row;
    once["ID"] = "7";
    again["ID"] = "8";
    CGameResTableTask* loaded = LoadTable({once, again, again});
    ASSERT_NE(loaded, nullptr) << All();
    const std::vector<std::string> texts = TextPieces(c.texts);
    const std::vector<int32_t> ints = IntPieces(c.numbers);
    const std::vector<float> floats = FloatPieces(c.numbers);
    const size_t compiled = Compiling(texts);
    // A repeated id appends to every list and compiles its texts again.
    for (const int id : {7, 8}) {
      SCOPED_TRACE(id);
      const STaskInfo* t = loaded->Find(id);
      ASSERT_NE(t, nullptr);
      const int times = id == 7 ? 1 : 2;
      const std::vector<std::string> textsRead = times == 1 ? texts : Twice(texts);
      const std::vector<int32_t> intsRead = times == 1 ? ints : Twice(ints);
      EXPECT_EQ(t->acceptReq, textsRead);
      EXPECT_EQ(t->finishReq, textsRead);
      EXPECT_EQ(t->cancelExe, textsRead);
      for (const STaskText& text : t->acceptReq) {
        EXPECT_EQ(strlen(text.c_str()), text.size()) << "each text ends at its length";
      }
      EXPECT_EQ(t->acceptReqExpr.size(), compiled * times);
      EXPECT_EQ(t->finishReqExpr.size(), compiled * times);
      EXPECT_EQ(t->cancelExeExpr.size(), compiled * times);
      for (const TaskList<int32_t>* list : {&t->killNpcId, &t->killNpcNum, &t->getItemId, &t->getItemNum, &t->useItemId,
                                           &t->useItemNum, &t->itemDropNpcId, &t->itemDropId, &t->itemDropNum})
        EXPECT_EQ(*list, intsRead);
      EXPECT_EQ(t->itemDropRate, times == 1 ? floats : Twice(floats));
      EXPECT_TRUE(t->acceptReq.empty() == texts.empty());
    }
  }
}

// Every field of a record as text: two records read alike exactly when
// their descriptions match.
std::string Describe(const STaskInfo& t) {
  std::string out;
  auto put = [&out](const char* name, const std::string& value) { out += std::string(name) + "=" + value + "\n"; };
  auto num = [&put](const char* name, double value) {
    char text[64];
    snprintf(text, sizeof text, "%.9g", value);
    put(name, text);
  };
  auto texts = [&put](const char* name, const TaskList<STaskText>& list) {
    std::string joined;
    for (const STaskText& text : list) joined += "[" + text.str() + "]";
    put(name, joined);
  };
  auto ints = [&put](const char* name, const TaskList<int32_t>& list) {
    std::string joined;
    for (int32_t value : list) joined += std::to_string(value) + ";";
    put(name, joined);
  };
  num("id", t.id);
  num("force", t.force);
  num("group", t.group);
  num("periodKind", t.periodKind);
  num("oneOff", t.oneOff);
  texts("acceptReq", t.acceptReq);
  texts("acceptExe", t.acceptExe);
  texts("finishReq", t.finishReq);
  texts("finishReq1", t.finishReq1);
  texts("finishExe", t.finishExe);
  texts("rewardFix", t.rewardFix);
  texts("rewardFixExp", t.rewardFixExp);
  texts("rewardSelect", t.rewardSelect);
  texts("cancelExe", t.cancelExe);
  texts("partyReward", t.partyReward);
  for (const TaskList<EvTaskExpr*>* list : {&t.acceptReqExpr, &t.acceptExeExpr, &t.finishReqExpr, &t.finishReq1Expr,
                                           &t.finishExeExpr, &t.rewardFixExpr, &t.rewardFixExpExpr,
                                           &t.rewardSelectExpr, &t.cancelExeExpr})
    num("compiled", static_cast<double>(list->size()));
  for (const STaskPartyReward& reward : t.partyRewardExpr) num("partyRewardCode", reward.party);
  num("lev", t.lev);
  num("dif", t.dif);
  num("dayNum", t.dayNum);
  num("dayRate", t.dayRate);
  num("teamShared", t.teamShared);
  num("acceptMinLev", t.acceptMinLev);
  num("acceptMaxLev", t.acceptMaxLev);
  num("acceptParty", t.acceptParty);
  num("acceptFaction", t.acceptFaction);
  num("timeLimit", t.timeLimit);
  ints("killNpcId", t.killNpcId);
  ints("killNpcNum", t.killNpcNum);
  ints("useItemId", t.useItemId);
  ints("useItemNum", t.useItemNum);
  ints("getItemId", t.getItemId);
  ints("getItemNum", t.getItemNum);
  num("ultraCoordX", t.ultraCoordX);
  num("ultraCoordY", t.ultraCoordY);
  num("relatedType", t.relatedType);
  num("relatedNpcId", t.relatedNpcId);
  num("relatedNpcNum", t.relatedNpcNum);
  for (int32_t value : t.questInfo) num("questInfo", value);
  ints("itemDropNpcId", t.itemDropNpcId);
  ints("itemDropId", t.itemDropId);
  for (float rate : t.itemDropRate) num("itemDropRate", rate);
  ints("itemDropNum", t.itemDropNum);
  num("teamAccept", t.teamAccept);
  num("mask", t.mask);
  return out;
}

// A task file written in another layout: its titles in the given order
// (a title may come twice; the first one is read), every cell quoted or
// only where it must be, LF or CR LF line ends, and each line cut after its
// last non-empty cell when asked.
struct Layout {
  const char* what;
  std::vector<std::string> titles;
  bool quoteAll;
  const char* lineEnd;
  bool cutShort;
};

std::string LayoutCsv(const Layout& layout, const std::vector<Row>& rows) {
  auto quoted = [&layout](const std::string& cell) {
    if (!layout.quoteAll && cell.find_first_of(",\"\n\r") == std::string::npos) return cell;
    std::string out = "\"";
    for (char c : cell) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
  };
  std::string text;
  for (size_t i = 0; i < layout.titles.size(); ++i) text += (i ? "," : "") + layout.titles[i];
  text += layout.lineEnd;
  for (const Row& row : rows) {
    std::vector<std::string> cells;
    std::map<std::string, bool> seen;
    for (const std::string& title : layout.titles) {
      auto it = row.find(title);
      // A repeated title's later column holds what must never be read.
      cells.push_back(seen[title] ? "9;9;9" : it == row.end() ? "" : it->second);
      seen[title] = true;
    }
    size_t n = cells.size();
    if (layout.cutShort)
      while (n > 1 && cells[n - 1].empty()) --n;
    for (size_t i = 0; i < n; ++i) text += (i ? "," : "") + quoted(cells[i]);
    text += layout.lineEnd;
  }
  return text;
}

// Rows of most columns, and rows that leave most of them empty.
std::vector<Row> LayoutRows() {
  return {
      {{"ID", "11"}, {"force", "3"}, {"group", "4"}, {"period_type", "3"}, {"accept_req", "1 == 1;\"a\" == \"a\""},
       {"finish_exe", "AddMoney(5)\r\nAddExp(6)"}, {"reward_select", "1;2"}, {"party_reward", "xj;1 + 1"},
       {"lev", "12abc"}, {"dif", "x"}, {"day_num", "2"}, {"day_rate", "1.5"}, {"accept_party", "mt"},
       {"accept_faction", "2"}, {"time_limit", "600"}, {"kill_npc_id", "101;102"}, {"kill_npc_num", "1;2"},
       {"get_item_id", "7"}, {"get_item_num", "3"}, {"ultra_coord", "30;40"}, {"related_type", "5"},
       {"quest_info", "1;2;3"}, {"item_drop_npcid", "5"}, {"item_drop_id", "6"}, {"item_drop_rate", "0.25"},
       {"item_drop_num", "1"}, {"team_accept", "1"}, {"mask", "255"}},
      {{"ID", "12"}, {"accept_party", "all"}, {"accept_max_lev", "99"}},
      {{"ID", "13"}, {"use_item_id", "8;9"}, {"use_item_num", "1;1"}, {"cancel_exe", "RemoveItem(8, 1)"},
       {"accept_party", "all"}},
  };
}

// Every title the reader reads from a full row, once each.
std::vector<std::string> PlainTitles() {
  return {"ID",           "force",          "group",          "period_type",
                                    "accept_req",   "accept_exe",     "finish_req",     "finish_req1",
                                    "finish_exe",   "reward_fix",     "reward_fix_exp", "reward_select",
                                    "cancel_exe",   "party_reward",   "lev",            "dif",
                                    "day_num",      "day_rate",       "team_shared",    "accept_min_lev",
                                    "accept_max_lev", "accept_party", "accept_faction", "time_limit",
                                    "kill_npc_id",  "kill_npc_num",   "use_item_id",    "use_item_num",
                                    "get_item_id",  "get_item_num",   "ultra_coord",    "related_type",
                                    "related_npcid", "related_npcnum", "quest_info",    "item_drop_npcid",
                                    "item_drop_id", "item_drop_rate", "item_drop_num",  "team_accept",
                                    "mask"};
}

// The reader finds each title's column once per load: whatever the order of
// the titles, titles it does not know, a title given twice, quoting, line
// ends and lines cut short, it reads the records the plain layout gives, and
// a bad row fails at the same line with the same log line.
TEST_F(TaskTableTest, EveryLayoutOfTheFileReadsTheSameRecords) {
  const std::vector<Row> rows = LayoutRows();
  const std::vector<std::string> plain = PlainTitles();
  std::vector<std::string> reversed(plain.rbegin(), plain.rend());
  // ID first, so that short lines still have their key.
  reversed.erase(reversed.end() - 1);
  reversed.insert(reversed.begin(), "ID");
  std::vector<std::string> extra = {"ID", "note", "mask", "lev"};
  extra.insert(extra.end(), plain.begin() + 1, plain.end());  // "mask" and "lev" again, later
  extra.push_back("unused");
  const Layout layouts[] = {
      {"plain", plain, false, "\n", false},
      {"every cell quoted, CR LF", plain, true, "\r\n", false},
      {"titles reversed, lines cut short", reversed, false, "\n", true},
      {"unknown and repeated titles, quoted, CR LF, cut short", extra, true, "\r\n", true},
  };
  std::vector<std::string> expected;
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.what);
    ClearTaskGroups();
    table.reset(new CGameResTableTask());
    const std::string text = LayoutCsv(layout, rows);
    ASSERT_TRUE(table->LoadFromMemory("task.csv", text.data(), static_cast<int>(text.size()), false, nullptr,
                                      nullptr))
        << All();
    std::vector<std::string> read;
    for (const STaskInfo* t : table->GetLoadOrder()) read.push_back(Describe(*t));
    if (expected.empty()) {
      ASSERT_EQ(read.size(), rows.size());
      expected = read;
      continue;
    }
    EXPECT_EQ(read, expected);
  }
  // The plain layout's figures are those of the cells.
  ASSERT_EQ(expected.size(), 3u);
  EXPECT_NE(expected[0].find("lev=12\n"), std::string::npos);
  EXPECT_NE(expected[0].find("dif=0\n"), std::string::npos);
  EXPECT_NE(expected[0].find("acceptReq=[1 == 1][\"a\" == \"a\"]\n"), std::string::npos);
  EXPECT_NE(expected[0].find("finishExe=[AddMoney(5)][AddExp(6)]\n"), std::string::npos);
  EXPECT_NE(expected[0].find("mask=255\n"), std::string::npos);
  EXPECT_NE(expected[2].find("useItemId=8;9;\n"), std::string::npos);
  // A faction of 3 on the second line fails every layout there.
  std::vector<Row> bad = rows;
  bad[1]["accept_faction"] = "3";
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.what);
    lines.clear();
    ClearTaskGroups();
    table.reset(new CGameResTableTask());
    const std::string text = LayoutCsv(layout, bad);
    EXPECT_FALSE(table->LoadFromMemory("task.csv", text.data(), static_cast<int>(text.size()), false, nullptr,
                                       nullptr));
    EXPECT_TRUE(LoggedPart("Task table data error: data.acceptFaction")) << All();
    EXPECT_TRUE(LoggedPart("Res Table 'task.csv': Error, line = 2, id = '12'")) << All();
  }
}

// A title the file lacks reads as an empty cell on every row: without any
// one of its titles the table reads the records (or fails at the row) that
// the same rows with that cell emptied give.
TEST_F(TaskTableTest, ATitleTheFileLacksReadsAsItsEmptyCellInEveryRow) {
  const std::vector<std::string> plain = PlainTitles();
  int loads = 0;
  for (const std::string& missing : plain) {
    if (missing == "ID") continue;
    SCOPED_TRACE(missing);
    std::vector<Row> rows = LayoutRows();
    for (Row& row : rows) row.erase(missing);
    std::vector<std::string> without;
    for (const std::string& title : plain)
      if (title != missing) without.push_back(title);
    std::vector<std::string> reads[2];
    bool loaded[2];
    const Layout layouts[2] = {{"with the title", plain, false, "\n", false},
                               {"without the title", without, false, "\n", false}};
    for (int i = 0; i < 2; ++i) {
      ClearTaskGroups();
      table.reset(new CGameResTableTask());
      const std::string text = LayoutCsv(layouts[i], rows);
      loaded[i] = table->LoadFromMemory("task.csv", text.data(), static_cast<int>(text.size()), false, nullptr,
                                        nullptr);
      for (const STaskInfo* t : table->GetLoadOrder()) reads[i].push_back(Describe(*t));
    }
    EXPECT_EQ(loaded[1], loaded[0]);
    EXPECT_EQ(reads[1], reads[0]);
    if (loaded[0]) {
      EXPECT_EQ(reads[0].size(), 3u);
      ++loads;
    }
  }
  // Most titles can go without failing a row (not the party, nor one of a
  // pair of lists that must be as long as each other).
  EXPECT_GE(loads, 25);
}

// The store hands out room at the asked alignment that no later room
// overlaps, across its own block and the heap blocks after it.
TEST(TaskListStoreTest, RoomIsAlignedAndKeepsWhatWasWrittenAcrossBlocks) {
  struct Take {
    size_t bytes;
    size_t align;
  };
  const Take takes[] = {{1, 1},   {3, 4},    {0, 8},   {16, 16}, {500, 1}, {7, 8},   {1, 1},   {2000, 4},
                        {9, 8},   {5000, 8}, {12, 4},  {1, 1},   {2040, 8}, {64, 16}, {3, 2},  {0, 1}};
  CTaskListStore store;
  std::vector<std::pair<unsigned char*, size_t>> rooms;
  for (size_t i = 0; i < sizeof takes / sizeof takes[0]; ++i) {
    SCOPED_TRACE(i);
    unsigned char* room = static_cast<unsigned char*>(store.Take(takes[i].bytes, takes[i].align));
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(room) % takes[i].align, 0u);
    memset(room, static_cast<int>(i + 1), takes[i].bytes);
    rooms.emplace_back(room, takes[i].bytes);
  }
  for (size_t i = 0; i < rooms.size(); ++i)
    for (size_t b = 0; b < rooms[i].second; ++b) ASSERT_EQ(rooms[i].first[b], i + 1) << i << " byte " << b;
}

// Texts that do not fit the free room get room of their own size and leave
// the free room for the takes after them; none overlaps another.
TEST(TaskListStoreTest, TextRoomBesideListRoomKeepsWhatWasWritten) {
  const size_t kTexts[] = {10, 600, 1, 3000, 200, 0, 480, 40, 9000, 5};
  CTaskListStore store;
  std::vector<std::pair<unsigned char*, size_t>> rooms;
  for (size_t i = 0; i < sizeof kTexts / sizeof kTexts[0]; ++i) {
    SCOPED_TRACE(i);
    unsigned char* text = static_cast<unsigned char*>(store.TakeText(kTexts[i]));
    ASSERT_NE(text, nullptr);
    memset(text, static_cast<int>(2 * i + 1), kTexts[i]);
    rooms.emplace_back(text, kTexts[i]);
    unsigned char* list = static_cast<unsigned char*>(store.Take(24, 8));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(list) % 8, 0u);
    memset(list, static_cast<int>(2 * i + 2), 24);
    rooms.emplace_back(list, 24);
  }
  for (size_t i = 0; i < rooms.size(); ++i)
    for (size_t b = 0; b < rooms[i].second; ++b) ASSERT_EQ(rooms[i].first[b], i + 1) << i << " byte " << b;
}

// A list grows by moving its items to new room and keeps their order.
TEST(TaskListStoreTest, AListKeepsItsItemsAsItGrowsAndIsCleared) {
  CTaskListStore store;
  TaskList<int32_t> list;
  std::vector<int32_t> expected;
  EXPECT_TRUE(list == expected);
  for (int32_t i = 0; i < 1000; ++i) {
    list.push_back(store, i * 3 - 7);
    expected.push_back(i * 3 - 7);
    if (i % 97 == 0) list.reserve(store, list.size() + static_cast<size_t>(i % 5));
  }
  EXPECT_EQ(list, expected);
  EXPECT_NE(list, std::vector<int32_t>(expected.begin(), expected.end() - 1));
  expected.back() = 0;
  EXPECT_NE(list, expected);
  list.clear();
  EXPECT_TRUE(list.empty());
  list.push_back(store, 4);
  EXPECT_EQ(list, std::vector<int32_t>{4});
}

}  // namespace

}  // namespace task_table_test
