// The task and travel entries of an NPC's dialogue: the four task sections
// with their titles, icons, level forms and links; the remembered order of
// group offers, made once and again when the group changes; the travel
// stations with fares and level ranges; and the refusals.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "shared/gs_item/item_names.h"
#include "shared/gs_npc/npc_entries.h"
#include "shared/gs_task/task_entries.h"
#include "shared/gs_task/task_test_support.h"
#include "shared/gs_task/traffic_manager.h"

namespace {

using tasktest::Row;
using tasktest::TaskCsv;
using tasktest::TaskTest;

// An NPC creature carrying its row, as the dialogue sees it.
class TestNpc : public CGameCreature {
 public:
  explicit TestNpc(int32_t objectId) { SetObjectId(objectId); }
  SNpc* GetNpcRes() override { return hasRow ? &row : nullptr; }
  SNpc row;
  bool hasRow = true;
};

const char kMessages[] =
    "msg_task_title_can_finish,FIN\nmsg_task_title_can_accept,ACC\nmsg_task_title_can_accept_group,GRP\n"
    "msg_task_title_doing,DO\nfont_title,FT\nfont_s_17,17\nf_Link,LF\nfsize_Link,12\nMSG_TRAFFIC,Travel\n"
    "MSG_NEEDGOLD,Fare\nmsg_level,Lv\n";

std::string Title(const char* text) {
  return std::string("<Line><Items> <Item text=\"") + text + "\" font=\"FT\" fontsize=\"17\" color=\"#ffff7733\"/> </Items></Line>";
}

std::string TaskLine(const char* icon, const std::string& text, const char* font, const char* command, int id, int npc) {
  return std::string("<Line><Items><Item type=\"IMAGE\"><Image File=\"") + icon + "\"/></Item><Item text=\"" + text +
         "\" font=\"" + font + "\" hlink=\"ImgString:task:" + command + "?id=" + std::to_string(id) +
         "&npc=" + std::to_string(npc) + "\" /> </Items></Line>";
}

const std::string kEnd = "<Line><Items></Items></Line>";

class TaskEntryTest : public TaskTest {
 protected:
  void SetUp() override {
    npctest::NpcTest::SetUp();
    PutLanguage(kMessages);
    ASSERT_TRUE(StartLocalize());
    lines.clear();
  }

  // Names go to the description file, where the table reads them.
  void Load(std::vector<Row> rows) {
    std::string names = "ID,name\n";
    for (Row& r : rows) {
      if (r.count("name")) names += r["ID"] + "," + r["name"] + "\n";
      r.erase("name");
    }
    PutTaskFiles(TaskCsv(rows), "", names);
    ASSERT_TRUE(StartTasks()) << All();
  }

  // Group 7 of ten tasks (31..40), level 1 each.
  static std::vector<Row> GroupRows(int count, int group = 7, int first = 31) {
    std::vector<Row> rows;
    for (int i = 0; i < count; ++i)
      rows.push_back({{"ID", std::to_string(first + i)}, {"name", "g" + std::to_string(first + i)},
                      {"group", std::to_string(group)}, {"lev", "1"}});
    return rows;
  }

  std::string Build(CInteractive::CEntry& entry, CGameCreature* npc, CGameObject* viewer, bool* ok = nullptr) {
    std::vector<char> buffer(10240, '#');
    const bool answer = entry.BuildLine(npc, viewer, buffer.data(), static_cast<int>(buffer.size()));
    if (ok) *ok = answer;
    return answer ? std::string(buffer.data()) : "<false>";
  }

  // The task ids of the group lines in the text, in order.
  static std::vector<int> GroupIds(const std::string& text) {
    std::vector<int> ids;
    const size_t from = text.find(Title("GRP"));
    if (from == std::string::npos) return ids;
    const size_t to = text.find(kEnd, from);
    for (size_t at = text.find("TryAccept?id=", from); at != std::string::npos && at < to;
         at = text.find("TryAccept?id=", at + 1))
      ids.push_back(atoi(text.c_str() + at + 13));
    return ids;
  }
};

TEST_F(TaskEntryTest, TheFourSectionsListTheirTasksInTheirForms) {
  std::vector<Row> rows = {
      {{"ID", "1"}, {"name", "Ready"}, {"lev", "1"}},
      {{"ID", "2"}, {"name", "Hunt"}, {"lev", "2"}, {"kill_npc_id", "101"}, {"kill_npc_num", "2"}},
      {{"ID", "3"}, {"name", "Offer"}, {"lev", "1"}},
      {{"ID", "4"}, {"name", "Grouped"}, {"group", "5"}},
      {{"ID", "6"}, {"name", "Hard"}, {"lev", "2"}, {"dif", "21"}},
      {{"ID", "9"}, {"name", "Unheld"}},
  };
  Load(rows);
  CGameUser* user = NewUser(10);
  Data(user)->AddTask(GetTaskInfo(1));
  Data(user)->AddTask(GetTaskInfo(2));
  TestNpc npc(77);
  npc.row.ID = 300;
  npc.row.FinishTask = {1, 2, 9, 404};
  npc.row.AcceptTask = {3, 4, 6, 1};
  CTaskEntry entry;
  EXPECT_EQ(entry.m_strName, "task");
  EXPECT_TRUE(entry.ActsAlone());
  const std::string expected = Title("FIN") + TaskLine("ic_task2", "Ready", "title", "TryFinish", 1, 77) + kEnd +
                               Title("ACC") + TaskLine("ic_task1", "Offer", "LF", "TryAccept", 3, 77) +
                               TaskLine("ic_task3", "Hard(Lev2)", "LF", "TryAccept", 6, 77) + kEnd + Title("DO") +
                               TaskLine("ic_task1", "Hunt(Lev2)", "LF", "Doing", 2, 77) + kEnd;
  EXPECT_EQ(Build(entry, &npc, user), expected);
  EXPECT_EQ(entry.m_strText, expected);
}

TEST_F(TaskEntryTest, RefusalsAndTheEmptyMenu) {
  Load({{{"ID", "1"}, {"name", "A"}}});
  CGameUser* user = NewUser(10);
  TestNpc npc(5);
  CTaskEntry entry;
  bool ok = false;
  EXPECT_EQ(Build(entry, &npc, user, &ok), "");  // no lists: true and empty
  EXPECT_TRUE(ok);
  TestNpc other(6);
  EXPECT_EQ(Build(entry, &npc, &other), "<false>");  // a viewer that is not a user
  EXPECT_EQ(Build(entry, &npc, nullptr), "<false>");
  npc.hasRow = false;
  EXPECT_EQ(Build(entry, &npc, user), "<false>");
  // A text that does not fit writes nothing rather than a cut tag.
  npc.hasRow = true;
  npc.row.AcceptTask = {1};
  char small[40];
  std::memset(small, '#', sizeof small);
  EXPECT_FALSE(entry.BuildMarkup(&npc, user, small, sizeof small));
  EXPECT_EQ(small[0], 0);
}

TEST_F(TaskEntryTest, TasksWhosePreTasksLoopAreNotOfferedAndTheDialogueOpens) {
  Load({{{"ID", "10"}, {"name", "Ten"}, {"accept_req", "CheckTaskFinished(11)"}},
        {{"ID", "11"}, {"name", "Eleven"}, {"accept_req", "CheckTaskFinished(10)"}},
        {{"ID", "12"}, {"name", "Free"}}});
  CGameUser* user = NewUser(10);
  TestNpc npc(4);
  npc.row.AcceptTask = {10, 11, 12};
  CTaskEntry entry;
  EXPECT_EQ(Build(entry, &npc, user), Title("ACC") + TaskLine("ic_task1", "Free", "LF", "TryAccept", 12, 4) + kEnd);
  // Holding one of them, the other is still refused.
  Data(user)->AddTask(GetTaskInfo(10));
  npc.row.AcceptTask = {11};
  EXPECT_EQ(Build(entry, &npc, user), "");
}

TEST_F(TaskEntryTest, GroupOffersShowSixInTheUsersRememberedOrder) {
  Load(GroupRows(10));
  CGameUser* user = NewUser(10);
  TestNpc npc(8);
  npc.row.GroupTask = {7};
  CTaskEntry entry;
  const std::string first = Build(entry, &npc, user);
  const std::vector<int> shown = GroupIds(first);
  ASSERT_EQ(shown.size(), 6u) << first;
  const std::vector<int32_t>* order = Data(user)->GetGroupOffer(7);
  ASSERT_NE(order, nullptr);
  ASSERT_EQ(order->size(), 10u);
  EXPECT_TRUE(std::is_permutation(order->begin(), order->end(), std::vector<int32_t>{31, 32, 33, 34, 35, 36, 37, 38, 39, 40}.begin()));
  EXPECT_EQ(std::vector<int>(order->begin(), order->begin() + 6), shown);
  // Group lines always carry the level form.
  EXPECT_NE(first.find("(Lev1)"), std::string::npos);
  // The next visit keeps the order.
  const std::vector<int32_t> kept = *order;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Build(entry, &npc, user), first);
  EXPECT_EQ(*Data(user)->GetGroupOffer(7), kept);
  // A group that gained a task is ordered again, over all its tasks.
  StopSystems();
  ClearTaskGroups();
  Load(GroupRows(11));
  Build(entry, &npc, user);
  ASSERT_NE(Data(user)->GetGroupOffer(7), nullptr);
  EXPECT_EQ(Data(user)->GetGroupOffer(7)->size(), 11u);
}

TEST_F(TaskEntryTest, ASecondGroupAddsOneOnceTheFirstFilledSix) {
  std::vector<Row> rows = GroupRows(10);
  for (const Row& r : GroupRows(3, 8, 51)) rows.push_back(r);
  Load(rows);
  CGameUser* user = NewUser(10);
  TestNpc npc(9);
  npc.row.GroupTask = {7, 8};
  CTaskEntry entry;
  const std::vector<int> shown = GroupIds(Build(entry, &npc, user));
  ASSERT_EQ(shown.size(), 7u);
  EXPECT_EQ(shown.back(), Data(user)->GetGroupOffer(8)->front());
  // A group task is never listed as a plain offer.
  npc.row.GroupTask.clear();
  npc.row.AcceptTask = {31, 51};
  EXPECT_EQ(Build(entry, &npc, user), "");
}

class TrafficEntryTest : public TaskEntryTest {
 protected:
  void SetUp() override {
    TaskEntryTest::SetUp();
    Put("local/common/traffic/airpath.csv", "ID,Path\n");
    Put("local/common/traffic/airrider.csv", "ID,Model,FlyPose,GlidePose,AddSpeedRate\n");
    Put("local/common/traffic/traffic_station.csv", "ID,Name,PosX,PosY\n1,North,0,0\n2,Ford,0,0\n3,South,0,0\n");
    Put("local/common/traffic/traffic_fare.csv", "s,North,Ford,South\nNorth,0,0,0\nFord,15000,0,80\nSouth,0,0,0\n");
    Put("local/common/traffic/traffic_flypath.csv", "s,North,Ford,South\nNorth,0,0,0\nFord,0,0,0\nSouth,0,0,0\n");
    Put("local/common/traffic/traffic_lev.csv", "s,North,Ford,South\nNorth,,,\nFord,10,,20;40\nSouth,,,\n");
    Load({});
    ASSERT_TRUE(manager.Init(nullptr)) << All();
    SetTrafficManager(&manager);
  }
  void TearDown() override {
    SetTrafficManager(nullptr);
    TaskEntryTest::TearDown();
  }

  static std::string Money(uint32_t amount) {
    std::string money;
    MoneyToRichText(money, 2047, MoneyToCoins(amount));
    return money;
  }
  static std::string Station(int to, const char* name, const std::string& money, bool red, const std::string& range) {
    return std::string("<Line><Items><Item type=\"IMAGE\"><Image File=\"ui_li\"/></Item><Item text=\"  \"/><Item "
                       "font=\"LF\" fontsize=\"12\" text=\"") +
           name + "\" hlink=\"ImgString:traffic:Station?from=2&to=" + std::to_string(to) +
           "\" /></Items></Line><Line><Items><Item font=\"LF\" fontsize=\"12\" text=\"    Fare \" />" + money +
           (red ? "<Item color=\"#ffe01111\" font=\"" : "<Item font=\"") + "LF\" fontsize=\"12\" text=\"  Lv" + range +
           " \" /></Items></Line>";
  }

  CTrafficManager manager;
};

TEST_F(TrafficEntryTest, StationsShowFareAndLevelRangeRedOutsideIt) {
  CGameUser* user = NewUser(15);
  TestNpc npc(4);
  npc.row.TrafficStation = 2;
  CNpcTrafficEntry entry;
  EXPECT_EQ(entry.m_strName, "traffic");
  EXPECT_FALSE(entry.ActsAlone());
  const std::string money1 = Money(15000);
  EXPECT_NE(money1.find("ic_gold"), std::string::npos);
  EXPECT_NE(money1.find("ic_ag"), std::string::npos);
  EXPECT_EQ(money1.find("ic_cu"), std::string::npos);
  const std::string header =
      "<Line><Items> <Item type=\"TEXT\" text=\"Travel\" font=\"LF\" fontsize=\"12\" color=\"#ffff7733\" /> </Items></Line>";
  const std::string range1 = manager.GetMaxLevel(2, 1) < 99 ? "10-" + std::to_string(manager.GetMaxLevel(2, 1)) : "10";
  EXPECT_EQ(Build(entry, &npc, user),
            header + Station(1, "North", money1, false, range1) + Station(3, "South", Money(80), true, "20-40"));
  // A station with no line out lists the header alone.
  npc.row.TrafficStation = 1;
  EXPECT_EQ(Build(entry, &npc, user), header);
  // A home NPC adds an empty text.
  npc.row.Home = 3;
  bool ok = false;
  EXPECT_EQ(Build(entry, &npc, user, &ok), "");
  EXPECT_TRUE(ok);
}

TEST_F(TrafficEntryTest, AFareBelowZeroInTheTableShowsNoCoins) {
  Put("local/common/traffic/traffic_fare.csv", "s,North,Ford,South\nNorth,0,0,0\nFord,-5,0,-2147483648\nSouth,0,0,0\n");
  CTrafficManager fresh;
  ASSERT_TRUE(fresh.Init(nullptr)) << All();
  ASSERT_EQ(fresh.GetFare(2, 1), -5);
  SetTrafficManager(&fresh);
  CGameUser* user = NewUser(15);
  TestNpc npc(4);
  npc.row.TrafficStation = 2;
  CNpcTrafficEntry entry;
  const std::string header =
      "<Line><Items> <Item type=\"TEXT\" text=\"Travel\" font=\"LF\" fontsize=\"12\" color=\"#ffff7733\" /> </Items></Line>";
  const std::string range1 = fresh.GetMaxLevel(2, 1) < 99 ? "10-" + std::to_string(fresh.GetMaxLevel(2, 1)) : "10";
  EXPECT_EQ(Build(entry, &npc, user),
            header + Station(1, "North", Money(0), false, range1) + Station(3, "South", Money(0), true, "20-40"));
  EXPECT_EQ(Build(entry, &npc, user).find("ic_gold"), std::string::npos);
  SetTrafficManager(&manager);
}

TEST_F(TrafficEntryTest, UnknownStationsAndViewersFail) {
  CGameUser* user = NewUser(15);
  TestNpc npc(4);
  npc.row.TrafficStation = 9;
  CNpcTrafficEntry entry;
  EXPECT_EQ(Build(entry, &npc, user), "<false>");
  npc.row.TrafficStation = 2;
  TestNpc other(5);
  EXPECT_EQ(Build(entry, &npc, &other), "<false>");
  npc.hasRow = false;
  EXPECT_EQ(Build(entry, &npc, user), "<false>");
  SetTrafficManager(nullptr);
  npc.hasRow = true;
  EXPECT_EQ(Build(entry, &npc, user), "<false>");
}

TEST_F(TrafficEntryTest, TheMenuPutsTheTaskLineBeforeTheBankAndTravelAfterIt) {
  Load({{{"ID", "1"}, {"name", "Offer"}}});
  CGameUser* user = NewUser(15);
  TestNpc npc(4);
  npc.row.TrafficStation = 2;
  npc.row.AcceptTask = {1};
  CInteractive menu;
  menu.SetOwner(&npc);
  ASSERT_TRUE(BuildNpcEntries(0x4000 | 0x100 | 0x40, &menu));
  ASSERT_EQ(menu.GetEntryCount(), 3u);
  std::vector<char> text(CInteractive::TEXT_BUFFER);
  ASSERT_TRUE(menu.BuildText(user, text.data(), static_cast<int>(text.size())));
  const std::string joined = text.data();
  const size_t task = joined.find("task:TryAccept?id=1&npc=4");
  const size_t bank = joined.find("bank:NA?NA=0");
  const size_t travel = joined.find("traffic:Station?from=2&to=1");
  ASSERT_NE(task, std::string::npos) << joined;
  ASSERT_NE(bank, std::string::npos) << joined;
  ASSERT_NE(travel, std::string::npos) << joined;
  EXPECT_LT(task, bank);
  EXPECT_LT(bank, travel);
}

}  // namespace
