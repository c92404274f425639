// The client's task system over the sample world layout: messages 81 to 89
// by id, the requests they lead to, the tracked list with its limit and its
// untrack guard, the notices of accepted tasks and of progress, the task
// dialogue's kinds and its reward warning, the tracking panel's order and
// the question window; short and lying messages change nothing.
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>

#include "base/core/ev_mem_packet.h"
#include "base/data/ev_ini.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_task/gs_task_clt.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_ectype/ectype_test_support.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "support/call_log.h"
#include "tests/support/walk_grid_fixture.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_events.h"
#include "ui/ui_layer_world.h"
#include "ui/evui_richtext.h"
#include "sdk/ui/ui_test_support.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_tree.h"

namespace task_clt_test {

namespace {
// The tasks of the test, one CSV for every fixture.
const char kTaskRows[] =
    "ID,name,force,lev,dif,accept_party,kill_npc_id,kill_npc_num,reward_select,related_type,quest_info,period_type,"
    "day_num,day_rate,get_item_id,get_item_num\n"
    "1,One,1,10,0,all,,,,,,,,,,\n"
    "2,Two,1,10,0,all,,,,,,,,,,\n"
    "3,Three,1,10,0,all,,,,,,,,,,\n"
    "4,Four,1,10,0,all,,,,,,,,,,\n"
    "5,Five,1,10,0,all,,,,,,,,,,\n"
    "6,Six,1,10,0,all,,,,,,,,,,\n"
    "7,Seven,1,10,0,all,,,,,,,,,,\n"
    "9,Hunt,1,10,0,all,77,5,,,,,,,,\n"
    "10,Choose,1,10,0,all,,,gift one;gift two,,,,,,,\n"
    "20,Quiz,1,10,0,all,,,,5,1;10;2,,,,,\n"
    "40,Daily,1,10,0,all,,,,,,0,5,,,\n"
    "41,Rated,1,10,0,all,,,,,,0,,2,,\n"
    "42,OneOff,1,10,0,all,,,,,,1,5,,,\n"
    "43,Period,1,10,0,all,,,,,,3,5,,,\n"
    "50,Gather,1,10,0,all,,,,,,,,,500,2\n";
// The texts the notices are made of.
const char kMessages[] =
    "STRID,LAN\nmsg_task_accept_task,ACCEPTED\nmsg_task_req_kill,kill \nmsg_task_finished, (done)\n"
    "msg_task_warn_select,CHOOSE\nmsg_task_dlg_bt_accept,Take\nmsg_task_dlg_bt_finish,Hand in\n"
    "msg_task_dlg_bt_close,Close\nmsg_task_title_reward_sel,Pick one:\n";
}  // namespace

// The task client with the test's table, a fixed data slot and its
// requests kept instead of sent.
class CGameSystemTaskCltTest : public CGameSystemTaskClt {
  EV_OBJECT_DECLARE(CGameSystemTaskCltTest)

 public:
  bool InitShared(ev_base::EvIni*) override {
    SetSystemId(SYSTEM_DATA_SLOTS - 5);
    CGameResTableTask* table = new CGameResTableTask();
    SetTaskTable(table);
    if (!table->LoadFromMemory("client tasks", kTaskRows, static_cast<int>(sizeof kTaskRows - 1), false, nullptr,
                               nullptr))
      return false;
    // The names come from the localised files, which the test does not write.
    const std::pair<int32_t, const char*> names[] = {{1, "One"},  {2, "Two"},   {3, "Three"},   {4, "Four"},
                                                     {5, "Five"}, {6, "Six"},   {7, "Seven"},   {9, "Hunt"},
                                                     {10, "Choose"}, {20, "Quiz"},  {40, "Daily"}, {41, "Rated"},
                                                     {42, "OneOff"}, {43, "Period"}, {50, "Gather"}};
    for (const auto& n : names)
      if (STaskInfo* task = GetTaskInfo(n.first)) task->SetText(task->name, n.second);
    return true;
  }
  bool SendTaskPacket(ev_base::EvMemPacket* packet) override {
    sent.emplace_back(packet->GetByteBuffer(), packet->GetByteBuffer() + packet->GetBytePosition());
    return true;
  }
  std::vector<std::vector<uint8_t>> sent;
};
EV_OBJECT_IMPLEMENT(CGameSystemTaskCltTest, CGameSystemTaskClt, 0, nullptr)

// An NPC of the test's scene.
class CTaskTestNpc : public CGameCreature {
  EV_OBJECT_DECLARE(CTaskTestNpc)

 public:
  enum { CLASS_ID = 1978 };
  bool IsNpc() const override { return true; }
};
EV_OBJECT_IMPLEMENT(CTaskTestNpc, CGameCreature, CTaskTestNpc::CLASS_ID, nullptr)

namespace {

// A message as the server writes it, left for reading.
class Msg {
 public:
  Msg() : m_out(4096, 16) { m_out.BeginWrite(); }
  template <class T>
  Msg& Put(T value) {
    m_out.WriteBytes(&value, static_cast<int>(sizeof value));
    return *this;
  }
  Msg& Str(const std::string& text) {
    m_out.WriteString(text.c_str());
    return *this;
  }
  ev_base::EvMemPacket* In() {
    m_bytes.assign(m_out.GetByteBuffer(), m_out.GetByteBuffer() + m_out.GetBytePosition());
    m_in.reset(new ev_base::EvMemPacket(4096, 16));
    m_in->LoadForRead(m_bytes.data(), static_cast<int>(m_bytes.size()), nullptr, 0);
    return m_in.get();
  }
  // The same bytes cut to the first n.
  ev_base::EvMemPacket* Cut(size_t n) {
    In();
    m_bytes.resize(std::min(n, m_bytes.size()));
    m_in.reset(new ev_base::EvMemPacket(4096, 16));
    m_in->LoadForRead(m_bytes.data(), static_cast<int>(m_bytes.size()), nullptr, 0);
    return m_in.get();
  }
  size_t Size() {
    In();
    return m_bytes.size();
  }

 private:
  ev_base::EvMemPacket m_out;
  std::vector<uint8_t> m_bytes;
  std::unique_ptr<ev_base::EvMemPacket> m_in;
};

// Every "AddMapNote" raised, kept for the process (the broadcast keeps its
// subscribers).
class CMapNoteRecorder : public ev_base::EvObject {
  EV_OBJECT_DECLARE(CMapNoteRecorder)

 public:
  void OnNote(int32_t x, int32_t y, const char* hint) {
    notes.push_back(std::to_string(x) + "," + std::to_string(y) + "," + (hint ? hint : ""));
  }
  std::vector<std::string> notes;
};
EV_OBJECT_IMPLEMENT(CMapNoteRecorder, ev_base::EvObject, 0, nullptr)
// The broadcast the recorder listens to; each test starts a new one, which
// may reuse the address of the one before, so the fixture forgets it.
ev_base::EvEventBroadcast* g_notesSubscribedTo = nullptr;
CMapNoteRecorder* Notes() {
  static CMapNoteRecorder* recorder = new CMapNoteRecorder();
  if (g_notesSubscribedTo != GetEventBroadcast()) {
    GetEventBroadcast()->Subscribe(&g_evAddMapNote, recorder, EV_HANDLER(&CMapNoteRecorder::OnNote));
    g_notesSubscribedTo = GetEventBroadcast();
  }
  return recorder;
}

// A request as sent: the command and the fields after the header.
struct SRequest {
  uint16_t cmd = 0;
  std::vector<uint8_t> body;
  template <class T>
  T At(size_t offset) const {
    T v{};
    if (offset + sizeof v <= body.size()) memcpy(&v, body.data() + offset, sizeof v);
    return v;
  }
};

class TaskCltTest : public itemclt::ItemClientTest {
 protected:
  void SetUp() override {
    itemclt::ItemClientTest::SetUp();
    g_notesSubscribedTo = nullptr;
    ASSERT_TRUE(StartWorldUi(kMessages)) << All();
    manager = new CGameSystemMgr();
    CGameSystemMgr::SetCurrent(manager);
    PutTables();
    ev_base::EvIni ini;
    ASSERT_TRUE(ini.LoadString(Systems()));
    ASSERT_TRUE(manager->Init(&ini)) << All();
    tasks = static_cast<CGameSystemTaskCltTest*>(FindGsTaskClt());
    ASSERT_NE(tasks, nullptr);
    tasks->m_clock = [this]() { return now; };
    tasks->m_random = [](int32_t) { return 0; };
    tasks->m_ctrlDown = [this]() { return ctrl; };
    grid = new CWalkGrid(100, 100);
    scene = new CGameScene();
    scene->SetWalkGrid(grid);
    me = GetGameWorld()->CreateUser();
    me->GetData().m_name = "Me";
    me->GetData().m_level = 10;
    me->OnEnterWorld();
    me->EnterScene(scene, 100, 100, 0);
    SetUser(me);
    tasks->OnEnterWorld(me);
    ASSERT_NE(Record(), nullptr);
    CallLog().clear();
  }
  void TearDown() override {
    if (tasks && me) tasks->OnLeaveWorld(me);
    SetUser(nullptr);
    if (CGameWorld* world = GetGameWorld()) {
      for (CGameCreature* c = world->GetFirstCreature(); c; c = world->GetFirstCreature()) {
        c->LeaveScene();
        world->DestroyObject(c, true);
      }
      world->CompletePendingDestructions();
    }
    me = nullptr;
    itemclt::ItemClientTest::TearDown();
    delete scene;
    delete grid;
    SetTaskTable(nullptr);
  }
  // The game systems of the test and the files they read.
  virtual const char* Systems() const { return "[game system]\ntask = CGameSystemTaskCltTest\nchat = CChatNoticeLogClt\n"; }
  virtual void PutTables() {}
  CUserTask* Record() { return GetUserTask(me); }
  void Hold(std::initializer_list<int32_t> ids) {
    for (int32_t id : ids) ASSERT_NE(Record()->AddTask(GetTaskInfo(id)), nullptr) << id;
  }
  std::vector<SRequest> Requests() const {
    std::vector<SRequest> out;
    for (const auto& bytes : tasks->sent) {
      SRequest r;
      if (bytes.size() >= 5) memcpy(&r.cmd, bytes.data() + 3, 2);
      if (bytes.size() > 5) r.body.assign(bytes.begin() + 5, bytes.end());
      out.push_back(r);
    }
    return out;
  }
  std::vector<int32_t> Tracked() { return Record()->trackedTasks; }
  std::vector<std::string> Chat() const {
    std::vector<std::string> lines;
    for (const std::string& line : CallLog())
      if (line.rfind("chat sysmsg", 0) == 0) lines.push_back(line);
    return lines;
  }
  CTaskTestNpc* NewNpc(const char* name) {
    auto* npc = static_cast<CTaskTestNpc*>(GetGameWorld()->CreateObject(CTaskTestNpc::CLASS_ID, 0, 0, 0));
    npc->GetData().m_name = name;
    npc->OnEnterWorld();
    npc->EnterScene(scene, 120, 120, 0);
    return npc;
  }
  int32_t ShowDialog(uint32_t task, uint8_t kind, uint32_t npc, const std::string& text) {
    Msg m;
    m.Put(task).Put(kind).Put(npc).Str(text);
    return tasks->OnMsgShowDialog(m.In());
  }

  CGameSystemTaskCltTest* tasks = nullptr;
  CGameUser* me = nullptr;
  CWalkGrid* grid = nullptr;
  CGameScene* scene = nullptr;
  uint32_t now = 10000;
  bool ctrl = false;
};

TEST(TaskLevelColourTest, TheDifferenceOfLevelsPicksTheColour) {
  struct {
    int task, player;
    uint32_t colour;
  } cases[] = {{12, 10, 0xFFFF0000}, {11, 10, 0xFFFFFF00}, {9, 10, 0xFFFFFF00}, {8, 10, 0xFF00FF00},
               {5, 10, 0xFF00FF00}, {4, 10, 0xFFAAAAAA}, {30, 10, 0xFFFF0000}};
  for (const auto& c : cases) EXPECT_EQ(TaskLevelColour(c.task, c.player), c.colour) << c.task << " for " << c.player;
}

TEST_F(TaskCltTest, ShortMessagesAreRefusedAndChangeNothing) {
  Hold({1});
  struct {
    int cmd;
    std::function<void(Msg&)> write;
    size_t keep;
  } cases[] = {{82, [](Msg& m) { m.Put(uint32_t(1)); }, 3},
               {83, [](Msg& m) { m.Put(uint32_t(1)); }, 2},
               {84, [](Msg& m) { m.Put(uint32_t(1)); }, 0},
               {86, [](Msg& m) { m.Put(uint32_t(1)).Put(uint8_t(1)).Put(uint32_t(5)).Str("hello"); }, 10},
               {87, [](Msg& m) { m.Put(uint32_t(1)).Put(uint32_t(20)).Put(uint8_t(1)).Put(uint32_t(3)); }, 8},
               {89, [](Msg& m) { m.Put(uint32_t(20)).Put(uint8_t(1)); }, 4}};
  for (auto& c : cases) {
    Msg msg;
    c.write(msg);
    ev_base::EvMemPacket* cut = msg.Cut(c.keep);
    int32_t answer = -1;
    switch (c.cmd) {
      case 82: answer = tasks->OnMsgAcceptTask(cut); break;
      case 83: answer = tasks->OnMsgFinishTask(cut); break;
      case 84: answer = tasks->OnMsgCancelTask(cut); break;
      case 86: answer = tasks->OnMsgShowDialog(cut); break;
      case 87: answer = tasks->OnMsgSerialSwitch(cut); break;
      case 89: answer = tasks->OnMsgQuestionResult(cut); break;
    }
    EXPECT_EQ(answer, 1) << c.cmd;
  }
  EXPECT_TRUE(Chat().empty());
  EXPECT_TRUE(tasks->sent.empty());
  EXPECT_EQ(tasks->GetDialogKind(), 0);
  EXPECT_FALSE(Record()->FindTask(1)->IsFailed());
  Msg empty;
  EXPECT_EQ(tasks->OnMsgUpdateOne(empty.In()), 0) << "85 is read as nothing";
}

TEST_F(TaskCltTest, CommandsGoByIdSo89ReachesTheVerdictNotTheQuestion) {
  Hold({20});
  tasks->GetAnswerForm()->Show();
  Msg verdict;
  verdict.Put(uint32_t(20)).Put(uint8_t(1));
  EXPECT_TRUE(tasks->OnCmd(89, verdict.In()));
  EXPECT_FALSE(tasks->GetAnswerForm()->getVisible());
  EXPECT_TRUE(Record()->FindTask(20)->IsFailed()) << "the verdict marked the task";
}

TEST_F(TaskCltTest, TheServersRingSwitchOpensAndClosesThePeriodOnce) {
  auto switchRing = [this](uint32_t head, uint8_t open, uint32_t period) {
    Msg m;
    m.Put(uint32_t(1)).Put(head).Put(open).Put(period);
    return tasks->OnCmd(87, m.In());
  };
  auto closings = [this]() {
    const std::string all = All(), line = "The task 43 is closed. current period 4";
    int n = 0;
    for (size_t at = all.find(line); at != std::string::npos; at = all.find(line, at + 1)) ++n;
    return n;
  };
  ASSERT_TRUE(switchRing(43, 1, 4));
  EXPECT_TRUE(tasks->IsTaskOpen(43));
  EXPECT_EQ(GetTaskInfo(43)->curPeriod, 4);
  ASSERT_TRUE(switchRing(43, 0, 4));
  EXPECT_FALSE(tasks->IsTaskOpen(43));
  EXPECT_EQ(closings(), 1) << All();
  // A period already closed stays quiet.
  ASSERT_TRUE(switchRing(43, 0, 4));
  EXPECT_EQ(closings(), 1) << All();
  EXPECT_TRUE(tasks->IsTaskOpen(1)) << "a task outside any ring is open";
}

TEST_F(TaskCltTest, AcceptingTracksUntilSixAndAnnouncesTheTask) {
  Hold({1, 2, 3, 4, 5, 6, 7});
  for (uint32_t id = 1; id <= 7; ++id) {
    Msg m;
    m.Put(id);
    EXPECT_EQ(tasks->OnMsgAcceptTask(m.In()), 0);
  }
  EXPECT_EQ(Tracked(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
  const std::vector<SRequest> sent = Requests();
  ASSERT_EQ(sent.size(), 6u) << "the seventh sends no list";
  EXPECT_EQ(sent.back().cmd, 85);
  EXPECT_EQ(sent.back().At<uint32_t>(0), 6u);
  EXPECT_EQ(sent.back().At<uint32_t>(4 * 6), 6u);
  TypedFormatter f("%s: %s");
  f.PutCharPtr(LanFind("msg_task_accept_task")).PutCharPtr("Seven");
  ASSERT_EQ(Chat().size(), 7u);
  EXPECT_EQ(Chat().back(), "chat sysmsg 7 18 " + f.str());
  Msg again;
  again.Put(uint32_t(3));
  tasks->OnMsgAcceptTask(again.In());
  EXPECT_EQ(Requests().size(), 6u) << "a task already tracked sends nothing";
  Msg unknown;
  unknown.Put(uint32_t(3333));
  EXPECT_EQ(tasks->OnMsgAcceptTask(unknown.In()), 0);
  EXPECT_EQ(Chat().size(), 8u) << "no notice for an unknown task";
}

TEST_F(TaskCltTest, UntrackingTheSameTaskTwiceWithin500MsHandlesOnlyTheFirst) {
  Hold({1, 2, 3});
  for (int32_t id : {1, 2, 3}) ASSERT_TRUE(tasks->TrackTask(id));
  tasks->sent.clear();
  tasks->UntrackTask(2);
  now += 499;
  Record()->trackedTasks.push_back(2);
  tasks->UntrackTask(2);
  EXPECT_EQ(Tracked(), (std::vector<int32_t>{1, 3, 2})) << "ignored inside the guard";
  tasks->UntrackTask(1);
  EXPECT_EQ(Tracked(), (std::vector<int32_t>{3, 2})) << "another task passes";
  now += 600;
  tasks->UntrackTask(1);
  EXPECT_EQ(Requests().size(), 2u) << "an id not in the list sends nothing";
  tasks->UntrackTask(2);
  EXPECT_EQ(Tracked(), std::vector<int32_t>{3});
}

TEST_F(TaskCltTest, KillProgressCountsWithinItsCountersAndUnknownIdsShowNothing) {
  Hold({9});
  auto* npcs = new CTestResTable<SNpc>();
  npcs->Add(77).Name = "Wolf";
  SetNpcTable(npcs);
  tasks->OnProgress(9, 1, 77, 0, 2);
  tasks->OnProgress(9, 1, 77, 1, 2);   // no second counter
  tasks->OnProgress(9, 1, 78, 0, 2);   // no such NPC
  tasks->OnProgress(99, 1, 77, 0, 2);  // a task not held
  tasks->OnProgress(9, 3, 77, 0, 2);   // a kind without a notice
  EXPECT_EQ(Record()->FindTask(9)->killCount[0], 2);
  TypedFormatter f("%s:  %s%s %d/%d");
  f.PutCharPtr("Hunt").PutCharPtr(LanFind("msg_task_req_kill")).PutCharPtr("Wolf").PutInt(2).PutInt(5);
  EXPECT_EQ(Chat(), std::vector<std::string>{"chat sysmsg 7 17 " + f.str()});
  tasks->OnProgress(9, 1, 77, 0, 3);
  ASSERT_EQ(Chat().size(), 2u);
  EXPECT_NE(Chat().back().find(LanFind("msg_task_finished")), std::string::npos) << "five of five can be finished";
  SetNpcTable(nullptr);
}

TEST_F(TaskCltTest, TheDialogueFollowsItsKind) {
  CTaskTestNpc* npc = NewNpc("Elder");
  const uint32_t id = static_cast<uint32_t>(npc->GetObjectId());
  struct {
    uint8_t kind;
    bool actionShown;
    std::string actionText;
  } cases[] = {{1, true, LanFind("msg_task_dlg_bt_accept")},
               {2, false, ""},
               {3, true, LanFind("msg_task_dlg_bt_finish")},
               {7, true, LanFind("msg_task_dlg_bt_finish")}};  // kind 7 leaves the buttons as kind 3 left them
  for (const auto& c : cases) {
    tasks->SetSelectedReward(2);
    ASSERT_EQ(ShowDialog(1, c.kind, id, "Talk to me"), 0);
    EXPECT_TRUE(tasks->GetDialogForm()->getVisible()) << int(c.kind);
    EXPECT_EQ(tasks->GetActionButton()->getVisible(), c.actionShown) << int(c.kind);
    EXPECT_EQ(tasks->GetActionButton()->getText(), c.actionText) << int(c.kind);
    EXPECT_EQ(tasks->GetSelectedReward(), -1) << "every dialogue starts unselected";
    EXPECT_EQ(tasks->GetDialogKind(), c.kind);
    EXPECT_EQ(tasks->GetDialogNpc(), id);
    EXPECT_EQ(GetUiLayerWorld()->GetNpcDialog().GetCurrentNpc(), id);
  }
  tasks->GetDialogForm()->Hide();
  EXPECT_EQ(GetUiLayerWorld()->GetNpcDialog().GetCurrentNpc(), 0u) << "hiding forgets the NPC";
  ASSERT_EQ(ShowDialog(1, 1, id + 1000, "Nobody"), 0);
  EXPECT_FALSE(tasks->GetDialogForm()->getVisible()) << "an NPC outside the scene opens nothing";
}

TEST_F(TaskCltTest, TheActionButtonAcceptsOrAsksForARewardFirst) {
  CTaskTestNpc* npc = NewNpc("Elder");
  const uint32_t id = static_cast<uint32_t>(npc->GetObjectId());
  ASSERT_EQ(ShowDialog(1, 1, id, "Take it"), 0);
  tasks->OnActionClick(nullptr, nullptr);
  ASSERT_EQ(Requests().size(), 1u);
  EXPECT_EQ(Requests()[0].cmd, 84);
  EXPECT_EQ(Requests()[0].At<uint32_t>(0), 1u);
  EXPECT_EQ(Requests()[0].At<uint32_t>(4), id);
  EXPECT_FALSE(tasks->GetDialogForm()->getVisible());

  const size_t boxes = clienttest::VisibleBoxTexts().size();
  ASSERT_EQ(ShowDialog(10, 3, id, "Pick one"), 0);
  tasks->OnActionClick(nullptr, nullptr);
  EXPECT_EQ(Requests().size(), 1u) << "a choice is needed first";
  ASSERT_EQ(clienttest::VisibleBoxTexts().size(), boxes + 1);
  EXPECT_EQ(clienttest::VisibleBoxTexts().back(), LanFind("msg_task_warn_select"));
  tasks->SetSelectedReward(1);
  tasks->OnActionClick(nullptr, nullptr);
  ASSERT_EQ(Requests().size(), 2u);
  EXPECT_EQ(Requests()[1].cmd, 82);
  EXPECT_EQ(Requests()[1].At<int32_t>(8), 1);

  ASSERT_EQ(ShowDialog(2, 3, id, "Done"), 0);
  tasks->OnActionClick(nullptr, nullptr);
  ASSERT_EQ(Requests().size(), 3u);
  EXPECT_EQ(Requests()[2].At<int32_t>(8), -1) << "no selectable rewards: -1";
}

namespace {
// A finish text: a fixed reward above the title of the selectable ones, then
// two selectable reward lines (a spacer, the item's picture, its name on a
// backdrop), each picture carrying the item's create string.
std::string RewardText() {
  auto picture = [](int item, const char* file, const char* text) {
    return std::string("<Item type=\"IMAGE\"") + (text ? std::string(" text=\"") + text + "\"" : "") +
           " strParam=\"i=" + std::to_string(item) + "\"><Image File=\"" + file + "\"/></Item>";
  };
  return "<UiRichText><Line><Items><Item text=\"Worth $2+3$ gold\"/></Items></Line>"
         "<Line><Items><Item text=\"  \"/>" + picture(itemclt::SWORD, "icon_fixed", nullptr) + "</Items></Line>"
         "<Line><Items><Item text=\"" + LanFind("msg_task_title_reward_sel") + "\"/></Items></Line>"
         "<Line><Items><Item text=\"  \"/>" + picture(itemclt::SWORD, "icon_sword", nullptr) +
         picture(itemclt::SWORD, "back_sword", "Sword") + "</Items></Line>"
         "<Line><Items><Item text=\"  \"/>" + picture(itemclt::HELM, "icon_helm", nullptr) +
         picture(itemclt::HELM, "back_helm", "Helm") + "</Items></Line></UiRichText>";
}
}  // namespace

// With the item system, whose two item kinds the reward pictures name.
class TaskDialogueTest : public TaskCltTest {
 protected:
  const char* Systems() const override {
    return "[game system]\nitem = CGsItemCltTest\nskill = CGsSkillCltTest\ntask = CGameSystemTaskCltTest\n"
           "chat = CChatNoticeLogClt\n";
  }
  void SetUp() override {
    TaskCltTest::SetUp();
    CGsItemClt* items = GetGsItemClt();
    ASSERT_NE(items, nullptr);
    auto* classes = new CTestResTable<CItemClass>();
    items->SetItemTable(classes);  // the item system's from here on
    for (uint16_t id : {uint16_t(itemclt::SWORD), uint16_t(itemclt::HELM)}) {
      CItemClass& c = classes->Add(id);
      c.m_ID = id;
      c.m_Type = id == itemclt::SWORD ? 1 : 4;
      c.m_Party = ITEM_PARTY_ANY;
      c.m_Name = id == itemclt::SWORD ? "Sword" : "Helm";
    }
  }
};

// Items the server adds to the bags tell the progress of a task that wants
// them, up to the number it needs: the notice says when the task can be
// handed in; past the number nothing is said.
TEST_F(TaskDialogueTest, AddedTaskItemsTellTheirProgressUpToTheNumberNeeded) {
  Hold({50});
  CGsItemClt* items = FindGsItemClt();
  ASSERT_NE(items, nullptr);
  const char* expected[] = {"chat sysmsg 7 17  Gather: Sword 1/2", "chat sysmsg 7 17  Gather: Sword 2/2 (done)", nullptr};
  int column = 0;
  for (const char* line : expected) {
    CItemInstance* sword = items->CreateItem(itemclt::SWORD, 0, 0, 0);
    ASSERT_NE(sword, nullptr);
    ev_base::EvMemPacket record;
    ItemClientTest::Record(sword, record);
    CGsItem::DeleteItem(sword);
    CallLog().clear();
    items->Event_BagItemAdded(1, 0, 0, column++, &record);
    if (line)
      EXPECT_EQ(Chat(), std::vector<std::string>{line});
    else
      EXPECT_TRUE(Chat().empty()) << "more than needed: no notice";
  }
  // An item no task wants says nothing.
  CItemInstance* helm = items->CreateItem(itemclt::HELM, 0, 0, 0);
  ASSERT_NE(helm, nullptr);
  ev_base::EvMemPacket record;
  ItemClientTest::Record(helm, record);
  CGsItem::DeleteItem(helm);
  CallLog().clear();
  items->Event_BagItemAdded(1, 0, 1, 0, &record);
  EXPECT_TRUE(Chat().empty());
}

// A finish dialogue: the "$...$" spans are worked out, a click on a picture
// below the title of the selectable rewards picks its line (one above it
// keeps the choice), the chosen line is drawn with the two highlight
// pictures, the item hint follows the mouse over the pictures and leaves
// elsewhere, and the request carries the choice.
TEST_F(TaskDialogueTest, AFinishDialoguePicksTheClickedRewardHighlightsItAndSendsIt) {
  CTaskTestNpc* npc = NewNpc("Elder");
  const uint32_t id = static_cast<uint32_t>(npc->GetObjectId());
  Msg m;
  m.Put(uint32_t{10}).Put(uint8_t{3}).Put(id).Str(RewardText());
  ASSERT_TRUE(tasks->OnCmd(86, m.In()));
  ui::EvUiEditBox* text = tasks->GetDialogText();
  ASSERT_TRUE(tasks->GetDialogForm()->getVisible());
  ASSERT_GE(text->GetLineCount(), 5);
  EXPECT_EQ(text->GetLine(0)->items.at(0).text, "Worth 5 gold");
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  auto centre = [&](int line, size_t item) {
    const ui::SUiRichTextItem& it = text->GetLine(line)->items.at(item);
    return ui::SUiPoint((it.rect[0] + it.rect[2]) / 2, (it.rect[1] + it.rect[3]) / 2);
  };
  auto click = [&](int line, size_t item) {
    const ui::SUiPoint p = centre(line, item);
    desktop.OnMouseMove(p.x, p.y);
    desktop.OnMouseDown(ui::UIMB_LEFT);
    desktop.OnMouseUp(ui::UIMB_LEFT);
  };
  // The fixed reward above the title picks nothing.
  click(1, 1);
  EXPECT_EQ(tasks->GetSelectedReward(), -1);
  click(4, 1);
  EXPECT_EQ(tasks->GetSelectedReward(), 1);
  click(3, 2);
  EXPECT_EQ(tasks->GetSelectedReward(), 0);
  click(1, 1);
  EXPECT_EQ(tasks->GetSelectedReward(), 0) << "a click above the title keeps the choice";

  // The highlight: the first picture of the chosen line and the second one.
  auto* device = dynamic_cast<uitest::TestRenderDevice*>(desktop.GetRenderDevice());
  ASSERT_NE(device, nullptr);
  device->calls.clear();
  desktop.Draw();
  std::vector<std::string> highlights;
  for (const std::string& call : device->calls)
    if (call.rfind("image uitex_11 ", 0) == 0) highlights.push_back(call);
  auto rectOf = [&](int line, size_t item) {
    const ui::SUiRichTextItem& it = text->GetLine(line)->items.at(item);
    return "image uitex_11 " + uitest::TestRenderDevice::Rect(ui::SUiRect(it.rect[0], it.rect[1], it.rect[2], it.rect[3]));
  };
  EXPECT_EQ(highlights, (std::vector<std::string>{rectOf(3, 1), rectOf(3, 2)}));

  // The item hint over a picture, moved beside the text; gone off it.
  ui::EvUiWidget* hint = text->GetHintForm();
  ASSERT_NE(hint, nullptr);
  const ui::SUiPoint over = centre(3, 1);
  desktop.OnMouseMove(over.x, over.y);
  EXPECT_TRUE(hint->getVisible());
  EXPECT_EQ(hint->GetRect().left, text->GetRect().right);
  EXPECT_EQ(hint->GetRect().top, text->GetLine(3)->items.at(1).rect[1]);
  EXPECT_EQ(text->getParam1(), 0u) << "the temporary item is gone again";
  const ui::SUiPoint word = centre(0, 0);
  desktop.OnMouseMove(word.x, word.y);
  EXPECT_FALSE(hint->getVisible());

  tasks->OnActionClick(nullptr, nullptr);
  ASSERT_EQ(Requests().size(), 1u);
  EXPECT_EQ(Requests()[0].cmd, 82);
  EXPECT_EQ(Requests()[0].At<int32_t>(8), 0);
  // The next dialogue starts with no choice and draws no highlight.
  ASSERT_TRUE(tasks->OnCmd(86, m.In()));
  EXPECT_EQ(tasks->GetSelectedReward(), -1);
  device->calls.clear();
  desktop.Draw();
  for (const std::string& call : device->calls) EXPECT_NE(call.rfind("image uitex_11 ", 0), 0u) << call;
}

// The object the dialogue names needs to be in the scene, not to be an NPC:
// another object still opens the text, without head image or name.
TEST_F(TaskCltTest, ADialogueForAnObjectThatIsNoNpcStillOpens) {
  CGameObject thing;
  thing.SetObjectId(4711);
  scene->AddObject(&thing);
  ASSERT_EQ(ShowDialog(1, 1, 4711, "Hello"), 0);
  EXPECT_TRUE(tasks->GetDialogForm()->getVisible());
  EXPECT_EQ(tasks->GetDialogNpc(), 4711u);
  EXPECT_EQ(GetUiLayerWorld()->GetNpcDialog().GetCurrentNpc(), 4711u);
  scene->RemoveObject(&thing);
}

// Another creature coming into the world leaves the player's task record as
// it is; the player's own entry starts a new one.
TEST_F(TaskCltTest, OnlyThePlayersOwnEntryIntoTheWorldMakesANewTaskRecord) {
  Hold({1});
  CUserTask* before = Record();
  CTaskTestNpc* npc = NewNpc("Passer-by");
  ASSERT_NE(npc, nullptr);
  CGameUser* other = GetGameWorld()->CreateUser();
  ASSERT_NE(other, nullptr);
  other->GetData().m_name = "Other";
  other->OnEnterWorld();
  EXPECT_EQ(Record(), before);
  ASSERT_NE(Record()->FindTask(1), nullptr) << "the held task stays";
  EXPECT_EQ(GetUserTask(other), nullptr) << "no record for another player";
  me->OnEnterWorld();
  ASSERT_NE(Record(), nullptr);
  EXPECT_EQ(Record()->FindTask(1), nullptr) << "the player's entry starts afresh";
}

TEST_F(TaskCltTest, TheTrackingPanelShowsTrackedTasksInSlotOrder) {
  Hold({1, 2, 3, 4});
  Record()->trackedTasks = {4, 2};
  tasks->RefreshTrackPanel();
  EXPECT_TRUE(tasks->GetTrackPanel()->getVisible());
  const std::string text = tasks->GetTrackText()->getText();
  const size_t two = text.find("Two"), four = text.find("Four");
  ASSERT_NE(two, std::string::npos) << text;
  ASSERT_NE(four, std::string::npos) << text;
  EXPECT_LT(two, four) << "slot order, not tracking order";
  EXPECT_EQ(text.find("One"), std::string::npos);
  Record()->trackedTasks.clear();
  tasks->OnTimer(TASK_CLT_TIMER);
  EXPECT_FALSE(tasks->GetTrackPanel()->getVisible());
}

TEST_F(TaskCltTest, QuestionsShowTheirChoicesCountsAndSendTheShownText) {
  Hold({20});
  auto ask = [this](uint32_t remaining, std::vector<std::string> choices, uint32_t count) {
    Msg m;
    m.Put(uint32_t(20)).Put(uint8_t(3)).Put(remaining).Str("Which?").Put(count);
    for (const std::string& c : choices) m.Str(c);
    return tasks->OnMsgAskQuestion(m.In());
  };
  tasks->m_random = [](int32_t bound) { return bound; };  // every swap with itself: order kept
  ASSERT_EQ(ask(10, {"Red", "Blue"}, 2), 0);
  EXPECT_TRUE(tasks->GetAnswerForm()->getVisible());
  EXPECT_EQ(tasks->GetAnswerCount()->getText(), std::string("1/10"));
  const auto& rows = tasks->GetAnswerRows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_TRUE(rows[0].row->getVisible());
  EXPECT_TRUE(rows[1].row->getVisible());
  EXPECT_FALSE(rows[2].row->getVisible());
  EXPECT_FALSE(rows[3].row->getVisible());
  ASSERT_EQ(ask(1, {"Red", "Blue", "Green", "Gold", "Grey"}, 5), 0);
  EXPECT_EQ(tasks->GetAnswerCount()->getText(), std::string("10/10"));
  EXPECT_TRUE(rows[3].row->getVisible()) << "at most four rows";

  tasks->m_random = [](int32_t) { return 0; };  // each position swaps with the first
  ASSERT_EQ(ask(5, {"A", "B", "C"}, 3), 0);
  const std::string first = rows[0].show->getText();
  EXPECT_EQ(first, "C");
  // The flag follows the privilege row's game-master mark, not the level alone.
  const SPrivCfg savedGm = s_PrivCfg[7], savedPlain = s_PrivCfg[3];
  s_PrivCfg[7].isGM = true;
  s_PrivCfg[3].isGM = false;
  const struct {
    bool ctrl;
    int32_t level;
    uint8_t flag;
    const char* what;
  } cases[] = {{true, 7, 1, "Ctrl with a game-master row"},
               {false, 7, 0, "a game-master row without Ctrl"},
               {true, 3, 0, "Ctrl with a privilege row that is not a game master's"},
               {true, 0, 0, "Ctrl without privileges"}};
  size_t sent = 0;
  for (const auto& c : cases) {
    ctrl = c.ctrl;
    me->SetPrivLevel(c.level);
    tasks->OnAnswerClick(rows[0].result, nullptr);
    ASSERT_EQ(Requests().size(), ++sent) << c.what;
    const SRequest answer = Requests().back();
    EXPECT_EQ(answer.cmd, 86);
    EXPECT_EQ(answer.At<uint32_t>(0), 20u);
    const uint16_t length = answer.At<uint16_t>(4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(answer.body.data() + 6)), first);
    EXPECT_EQ(answer.At<uint8_t>(6 + length), c.flag) << c.what;
  }
  me->SetPrivLevel(0);
  s_PrivCfg[7] = savedGm;
  s_PrivCfg[3] = savedPlain;
}

TEST_F(TaskCltTest, AQuestionCountPastTheTotalShowsWithinOneToTheTotal) {
  Hold({20});  // ten questions
  const struct {
    uint32_t remaining;
    const char* shown;
  } cases[] = {
      {10, "1/10"},         {3, "8/10"},          {11, "1/10"},         {0, "10/10"},
      {0x7FFFFFFFu, "1/10"}, {0x80000004u, "1/10"}, {0xFFFFFFFFu, "1/10"},
  };
  for (const auto& c : cases) {
    tasks->GetAnswerForm()->Hide();
    Msg m;
    m.Put(uint32_t(20)).Put(uint8_t(3)).Put(c.remaining).Str("Which?").Put(uint32_t(2)).Str("A").Str("B");
    ASSERT_TRUE(tasks->OnCmd(88, m.In()));
    EXPECT_TRUE(tasks->GetAnswerForm()->getVisible()) << c.remaining;
    EXPECT_EQ(tasks->GetAnswerCount()->getText(), std::string(c.shown)) << c.remaining;
  }
}

TEST_F(TaskCltTest, ClosingTheQuestionsChainFailsItAndHidesTheWindow) {
  Hold({20, 1});
  Msg question;
  question.Put(uint32_t(20)).Put(uint8_t(3)).Put(uint32_t(4)).Str("Which?").Put(uint32_t(2)).Str("A").Str("B");
  ASSERT_EQ(tasks->OnCmd(88, question.In()), true);
  ASSERT_TRUE(tasks->GetAnswerForm()->getVisible());
  // Another task's chain closing leaves the question alone.
  auto close = [this](uint32_t head) {
    Msg m;
    m.Put(uint32_t(1)).Put(head).Put(uint8_t(0)).Put(uint32_t(0));
    return tasks->OnCmd(87, m.In());
  };
  ASSERT_TRUE(close(1));
  EXPECT_TRUE(tasks->GetAnswerForm()->getVisible());
  ASSERT_TRUE(close(20));
  EXPECT_FALSE(tasks->GetAnswerForm()->getVisible());
  EXPECT_TRUE(Record()->FindTask(20)->IsFailed());
}

TEST_F(TaskCltTest, AQuestionThatLiesAboutItsChoicesShowsNothing) {
  Hold({20});
  struct {
    uint32_t count;
    int given;
  } cases[] = {{0x80000000u, 2}, {1, 1}, {3, 2}};
  for (const auto& c : cases) {
    tasks->GetAnswerForm()->Hide();
    Msg m;
    m.Put(uint32_t(20)).Put(uint8_t(3)).Put(uint32_t(4)).Str("Which?").Put(c.count);
    for (int i = 0; i < c.given; ++i) m.Str("x");
    EXPECT_EQ(tasks->OnMsgAskQuestion(m.In()), 0);
    EXPECT_FALSE(tasks->GetAnswerForm()->getVisible()) << c.count;
  }
  EXPECT_TRUE(Logged("ERRO TASK gs_task_clt, 692:\"Read the question error!\"\n")) << All();
}

TEST_F(TaskCltTest, TheBookHasItsThreeHeadingsAndLeavesOutTasksOfUnknownForces) {
  Hold({1, 2});
  tasks->RebuildTaskTree();
  ui::EvUiTree* tree = tasks->GetTree();
  std::vector<std::pair<int, uint32_t>> top;
  for (ui::SUiTreeItem* item = tree->GetFirstItem(); item; item = item->Next) {
    top.emplace_back(item->Data, item->TextColor);
    EXPECT_EQ(item->FirstChild, nullptr) << "force 1 has no definition here";
  }
  EXPECT_EQ(top, (std::vector<std::pair<int, uint32_t>>{
                     {TASK_NODE_CAN_ACCEPT, 0xFF8276F4u}, {TASK_NODE_CAN_ACCEPT_DAY, 0xFF8276F4u}, {TASK_NODE_CAN_ACCEPT_DAY, 0xFF8276F4u}}));
  EXPECT_EQ(tree->GetSelectedItem(), nullptr) << "no task node to select";
  EXPECT_EQ(tasks->GetForceLists().size(), 1u);
  EXPECT_EQ(tasks->GetForceLists()[0].tasks.size(), 2u);
}

TEST_F(TaskCltTest, TheBookTreeDrawsItsSelectedNodeInWhite) {
  ui::EvUiTree* tree = tasks->GetTree();
  ASSERT_NE(tree, nullptr);
  EXPECT_TRUE(tree->ColorSelectedText);
  EXPECT_EQ(tree->SelectedTextColor, 0xFFFFFFFFu);
}

TEST_F(TaskCltTest, TheTraceBoxUnchecksWhenSixAreTracked) {
  Hold({1, 2, 3, 4, 5, 6, 7});
  for (int32_t id = 1; id <= 6; ++id) ASSERT_TRUE(tasks->TrackTask(id));
  auto* check = dynamic_cast<ui::EvUiCheckButton*>(tasks->GetTraceCheck());
  ASSERT_NE(check, nullptr);
  ui::SUiTreeItem* node = tasks->GetTree()->InsertItem("Seven", nullptr, nullptr);
  node->Data = 7;
  tasks->GetTree()->SetSelectedItem(node);
  check->SetChecked(true);
  tasks->OnTraceClick(nullptr, nullptr);
  EXPECT_FALSE(check->GetChecked());
  EXPECT_FALSE(tasks->IsTaskTracked(7));
  node->Data = 6;
  check->SetChecked(false);
  tasks->OnTraceClick(nullptr, nullptr);
  EXPECT_FALSE(tasks->IsTaskTracked(6)) << "unchecking untracks";
}

TEST_F(TaskCltTest, OnlyLocateLinksRaiseMapNotes) {
  struct Case {
    const char* link;
    bool raised;
  };
  const Case cases[] = {{"task:locate?px=12&py=34&hint=Elder", true},
                        {"task:other?px=1&py=2&hint=x", false},
                        {"task:locate?px=12", false},
                        {"npcshop:open?px=1&py=2&hint=x", false}};
  for (const Case& c : cases) {
    ui::UiRichLink link;
    link.kind = ui::UiRichLink::KIND_STRING;
    link.text = c.link;
    ui::SUiEvent event(37);
    event.Arg1 = reinterpret_cast<uintptr_t>(&link);
    Notes()->notes.clear();
    tasks->OnTrackLink(nullptr, &event);
    tasks->OnBookLink(nullptr, &event);
    if (c.raised) {
      EXPECT_EQ(Notes()->notes, (std::vector<std::string>{"12,34,Elder", "12,34,Elder"})) << c.link;
    } else {
      EXPECT_TRUE(Notes()->notes.empty()) << c.link;
    }
  }
}

// Inside an instance a tracked task's locate link marks the instance's entry
// point of the player's faction (in map tiles); the book's link keeps its own
// place, and so does a player of no known faction.
TEST_F(TaskCltTest, ATrackedLinkInsideAnInstanceMarksItsEntryPoint) {
  std::unique_ptr<CGsEctype> ectypes = ectypetest::StartEctype(ectypetest::EctypeRow(1, 5, 1, "20,30,0;41,51,0"));
  ASSERT_NE(ectypes, nullptr);
  me->SetInstance(9);
  me->m_instanceKind = 5;
  ui::UiRichLink link;
  link.kind = ui::UiRichLink::KIND_STRING;
  link.text = "task:locate?px=12&py=34&hint=Elder";
  ui::SUiEvent event(37);
  event.Arg1 = reinterpret_cast<uintptr_t>(&link);
  const struct {
    int faction;
    const char* tracked;
  } cases[] = {{0, "20,30,Elder"}, {1, "41,51,Elder"}, {255, "12,34,Elder"}};
  for (const auto& c : cases) {
    me->GetData().m_faction = static_cast<uint8_t>(c.faction);
    Notes()->notes.clear();
    tasks->OnTrackLink(nullptr, &event);
    tasks->OnBookLink(nullptr, &event);
    EXPECT_EQ(Notes()->notes, (std::vector<std::string>{c.tracked, "12,34,Elder"})) << c.faction;
  }
  me->SetInstance(0);
  me->m_instanceKind = 0;
  ectypes->Exit();
}

}  // namespace

namespace {

// The book with the forces defined: a real NPC system over the sample NPC
// tables (force 1 is the village guard).
class TaskBookTest : public TaskCltTest {
 protected:
  const char* Systems() const override {
    return "[game system]\nnpc = CGsNpcClt\ntask = CGameSystemTaskCltTest\nchat = CChatNoticeLogClt\n";
  }
  void PutTables() override {
    for (const char* table : {"local/chs/npc/item_drop_bag.csv", "local/chs/npc/item_drop_color.csv",
                              "local/chs/npc/world_drop.csv", "local/common/npc/npc.csv", "local/chs/npc/force.csv",
                              "local/chs/npc/small_pet.csv", "local/common/npc/pet.csv"})
      clienttest::Put(table, clienttest::Read(std::string(EV_CLIENT_DIR "/") + table));
  }
  // The task nodes under the force node, as (id, text).
  std::vector<std::pair<int, std::string>> TaskNodes() const {
    std::vector<std::pair<int, std::string>> out;
    ui::SUiTreeItem* accepted = tasks->GetTree()->GetFirstItem();
    while (accepted && accepted->Next) accepted = accepted->Next;
    for (ui::SUiTreeItem* force = accepted ? accepted->FirstChild : nullptr; force; force = force->Next)
      for (ui::SUiTreeItem* node = force->FirstChild; node; node = node->Next) out.emplace_back(node->Data, node->Text);
    return out;
  }
  int Selected() const {
    ui::SUiTreeItem* item = tasks->GetTree()->GetSelectedItem();
    return item ? item->Data : 0;
  }
  void Drop(int32_t id) {
    SUserTaskInfo* slot = Record()->FindTask(id);
    ASSERT_NE(slot, nullptr) << id;
    slot->used = false;
  }
};

// The acceptable lists of the book: the near-level box keeps tasks within 3
// levels of the player; the daily heading lists only tasks with a day rate.
TEST_F(TaskBookTest, TheAcceptableListsKeepNearLevelsWhenAskedAndTheDailyOneTasksWithADayRate) {
  const std::pair<int32_t, int32_t> levels[] = {{1, 10}, {2, 14}, {3, 13}, {4, 6}, {5, 7}};
  for (const auto& l : levels) {
    STaskInfo* task = GetTaskInfo(l.first);
    ASSERT_NE(task, nullptr);
    task->lev = l.second;
    task->acceptNpc = 1;
    task->finishNpc = 1;
    task->acceptFaction = 2;
    task->acceptMinLev = 0;
    task->acceptMaxLev = 100;
  }
  GetTaskInfo(5)->dayRate = 2;
  tasks->RebuildTaskTree();
  auto heading = [&](int id) {
    for (ui::SUiTreeItem* item = tasks->GetTree()->GetFirstItem(); item; item = item->Next)
      if (item->Data == id) return item;
    return static_cast<ui::SUiTreeItem*>(nullptr);
  };
  auto page = [&](int id, bool nearLevel) {
    auto* check = dynamic_cast<ui::EvUiCheckButton*>(tasks->GetAcceptFilter());
    if (check) check->SetChecked(nearLevel);
    tasks->GetTree()->SetSelectedItem(heading(id));
    tasks->RefreshTaskText();
    std::set<std::string> names;
    ui::EvUiEditBox* text = tasks->GetBookText();
    for (int32_t l = 0; l < text->GetLineCount(); ++l)
      for (const ui::SUiRichTextItem& item : text->GetLine(l)->items)
        for (const char* name : {"One", "Two", "Three", "Four", "Five"})
          if (item.text == std::string("  ") + name || item.text.rfind(std::string("  ") + name + " ", 0) == 0)
            names.insert(name);
    return names;
  };
  ASSERT_NE(heading(-100), nullptr);
  ASSERT_NE(heading(-101), nullptr);
  ASSERT_NE(tasks->GetAcceptFilter(), nullptr);
  EXPECT_EQ(page(-100, false), (std::set<std::string>{"One", "Two", "Three", "Four", "Five"}));
  EXPECT_EQ(page(-100, true), (std::set<std::string>{"One", "Three", "Five"})) << "4 levels away are left out";
  EXPECT_EQ(page(-101, false), (std::set<std::string>{"Five"})) << "only a task with a day rate";
}

TEST_F(TaskBookTest, TaskNodesCarryThePeriodMarkOfTheirCounts) {
  Hold({40, 41, 42, 43});
  struct Case {
    int finishes;  // of the daily tasks 40 and 41
    std::string daily, rated;
  };
  const Case cases[] = {{0, " (0/5)", " (0)(200%)"}, {2, " (2/5)", " (2)(200%)"}, {3, " (3/5)", " (3)"}};
  int done = 0;
  for (const Case& c : cases) {
    for (; done < c.finishes; ++done)
      for (int32_t id : {40, 41}) Record()->AddFinishRecord(GetTaskInfo(id));
    tasks->RebuildTaskTree();
    const auto nodes = TaskNodes();
    ASSERT_EQ(nodes.size(), 4u) << c.finishes;
    std::map<int, std::string> text(nodes.begin(), nodes.end());
    EXPECT_NE(text[40].find("Daily" + c.daily), std::string::npos) << text[40];
    EXPECT_NE(text[41].find("Rated" + c.rated), std::string::npos) << text[41];
    // The one-off and the period task carry no count (a finishable task
    // still gets its finished mark).
    auto bare = [](const std::string& t) { return t.substr(0, t.find(" (done)")); };
    EXPECT_EQ(bare(text[42]), "OneOff");
    EXPECT_EQ(bare(text[43]), "Period");
  }
}

TEST_F(TaskBookTest, ARebuildSelectsTheSameTaskElseItsNeighbourElseTheLast) {
  Hold({1, 2, 3, 4});
  tasks->RebuildTaskTree();
  ASSERT_EQ(TaskNodes().size(), 4u) << "force 1 is defined";
  EXPECT_EQ(Selected(), 4) << "the last task node at first";
  auto select = [&](int32_t id) {
    for (ui::SUiTreeItem* f = tasks->GetTree()->GetFirstItem(); f; f = f->Next)
      for (ui::SUiTreeItem* force = f->FirstChild; force; force = force->Next)
        for (ui::SUiTreeItem* node = force->FirstChild; node; node = node->Next)
          if (node->Data == id) tasks->GetTree()->SetSelectedItem(node);
  };
  select(2);
  tasks->RebuildTaskTree();
  EXPECT_EQ(Selected(), 2) << "the same task again";
  // The selected task gone: its previous sibling.
  Drop(2);
  tasks->RebuildTaskTree();
  EXPECT_EQ(Selected(), 1);
  // The first task gone: it has no previous sibling, so the next one.
  Drop(1);
  tasks->RebuildTaskTree();
  EXPECT_EQ(Selected(), 3);
  // A heading selected is not selected again: the last task node is.
  tasks->GetTree()->SetSelectedItem(tasks->GetTree()->GetFirstItem());
  tasks->RebuildTaskTree();
  EXPECT_EQ(Selected(), 4);
}

}  // namespace

}  // namespace task_clt_test
