// The task share end to end with the loopback server: at game entry the
// server sends the player's task record (the sample task held and tracked)
// and the sample NPC's hand-in dialogue; the tracking panel shows the task,
// and the dialogue's finish comes back as 83 and a record without it.
#include <functional>
#include <sstream>
#include <string>

#include "game_client.h"
#include "game_client/loopback_client_support.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_npc/gs_npc_clt.h"
#include "gs_scene/gs_scene_clt.h"
#include "gs_sync/gs_sync_clt.h"
#include "gs_task/gs_task_clt.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_scene/game_scene.h"
#include "scene/tslb_scene.h"
#include "ui/evui_widget.h"
#include "ui/widgets/evui_editbox.h"

// The task client over the sample tables with a fixed data slot.
class CGameSystemTaskCltSample : public CGameSystemTaskClt {
  EV_OBJECT_DECLARE(CGameSystemTaskCltSample)

 public:
  bool Init(ev_base::EvIni* ini) override {
    SetSystemId(SYSTEM_DATA_SLOTS - 5);
    return CGameSystemTaskClt::Init(ini);
  }
};
EV_OBJECT_IMPLEMENT(CGameSystemTaskCltSample, CGameSystemTaskClt, 0, nullptr)

namespace {

// The scene documents of the sample scene: empty ones, as the scene needs
// no ground here.
void* OpenDoc(const char*, bool, bool) { return new TslScene(); }
void CloseDoc(void* doc) { delete static_cast<TslScene*>(doc); }

class TaskLoopbackTest : public clienttest::LoopbackClientTest {
 protected:
  void TearDown() override {
    if (client) client->SetStage("gs_start");
    LoopbackClientTest::TearDown();
  }
  int Commands(int command) const {
    int n = 0;
    for (const LoopbackReceived& r : server.GetReceived()) n += r.systemName == "task" && r.command == command;
    return n;
  }
  // The client over the server with the task system; the system or null.
  // With the scene, the sample NPC enters the player's view after the entry.
  CGameSystemTaskClt* Start(const char* scenario, bool withScene = false) {
    if (!StartServer()) return nullptr;
    // The scenario's options, separated by spaces.
    std::istringstream options(scenario);
    for (std::string option; options >> option;)
      if (!server.GetScenario().Set(option)) return nullptr;
    clienttest::PutSampleLoginScript("select_role.lua");
    clienttest::PutSampleActors({"login.koa", "hero.koa", "hero_run.koa"});
    clienttest::PutSampleTaskTables();
    std::string systems = "[game system]\nloginsession = \"CGsLoginSessionClt\"\nsync = \"CGameSystemSyncClt\"\n";
    if (withScene) systems += "npc = \"CGsNpcClt\"\n";
    systems += "task = \"CGameSystemTaskCltSample\"\nchat = \"CChatNoticeLogClt\"\n";
    if (withScene) {
      systems += "scene = \"CGsSceneClt\"\n";
      clienttest::Put("local/common/scene/scenes.csv", "ID,Name,File\n4,yard,scene\\yard\\yard.scn\n");
      clienttest::Put("local/common/scene/scene_config.lua",
                      clienttest::Read(EV_CLIENT_DIR "/local/common/scene/scene_config.lua") + "WorldSceneId = 4\n");
      for (const char* table : {"local/chs/npc/item_drop_bag.csv", "local/chs/npc/item_drop_color.csv",
                                "local/chs/npc/world_drop.csv", "local/common/npc/npc.csv", "local/chs/npc/force.csv",
                                "local/chs/npc/small_pet.csv", "local/common/npc/pet.csv"})
        clienttest::Put(table, clienttest::Read(std::string(EV_CLIENT_DIR "/") + table));
    }
    clienttest::Put("client_game.ini", systems);
    CGetGateList::SetClock(&StillClock);
    if (!StartClient() || !g_pUiMain || !CreTables_Load()) return nullptr;
    CGameSystemTaskClt* tasks = FindGsTaskClt();
    if (!tasks || !server.GetClientData().Load("./")) return nullptr;
    server.GetClientData().SetSystemId("task", static_cast<int>(tasks->GetSystemId()));
    server.GetClientData().SetSystemId("sync", static_cast<int>(GetGsSyncClt()->GetSystemId()));
    if (withScene) {
      CGameScene::SetDocLoader(&OpenDoc, &CloseDoc);
      CGsSceneClt* scene = GetGsSceneClt();
      CGameSystemImp* npcs = CGameSystemMgr::GetCurrent()->FindByName("npc");
      if (!scene || !npcs) return nullptr;
      server.GetClientData().SetSystemId("scene", static_cast<int>(scene->GetSystemId()));
      server.GetClientData().SetSystemId("npc", static_cast<int>(npcs->GetSystemId()));
    }
    // Before the entry: the server's first question can arrive while the
    // entry is still being pumped.
    if (shuffle) tasks->m_random = shuffle;
    CreateNetPacket();
    return EnterWorld() ? tasks : nullptr;
  }
  // The answer rows' shuffle the client starts with, if set.
  std::function<int32_t(int32_t)> shuffle;
};

TEST_F(TaskLoopbackTest, TheRecordArrivesAndTheTrackedTaskShows) {
  CGameSystemTaskClt* tasks = Start("task=1");
  ASSERT_NE(tasks, nullptr) << All();
  ASSERT_TRUE(Pump([&] {
    CUserTask* record = GetUserTask(GetUser());
    return record && record->FindTask(LOOPBACK_TASK_HELD) && tasks->GetTrackPanel()->getVisible();
  })) << All();
  EXPECT_TRUE(tasks->IsTaskTracked(LOOPBACK_TASK_HELD));
  const STaskInfo* task = GetTaskInfo(LOOPBACK_TASK_HELD);
  ASSERT_NE(task, nullptr);
  EXPECT_NE(tasks->GetTrackText()->getText().find(task->name.str()), std::string::npos) << tasks->GetTrackText()->getText();
}

// The dialogue needs the sample NPC in the player's scene, which the client
// makes from the server's grid entry (102).
TEST_F(TaskLoopbackTest, TheSampleNpcsDialogueHandsTheTaskInAndTheServerAnswers) {
  CGameSystemTaskClt* tasks = Start("task=1", true);
  ASSERT_NE(tasks, nullptr) << All();
  ASSERT_TRUE(Pump([&] { return tasks->GetDialogForm()->getVisible(); })) << All();
  EXPECT_EQ(tasks->GetDialogNpc(), LOOPBACK_SAMPLE_NPC_OBJECT_ID);
  EXPECT_EQ(tasks->GetDialogKind(), 3);
  tasks->OnActionClick(nullptr, nullptr);
  ASSERT_TRUE(Pump([&] {
    CUserTask* record = GetUserTask(GetUser());
    return Commands(82) == 1 && record && !record->FindTask(LOOPBACK_TASK_HELD);
  })) << All();
  EXPECT_FALSE(tasks->GetDialogForm()->getVisible());
}

// The question scenario: the server asks the sample question task's first
// question after the record; the row clicked sends its text (86), and the
// server's verdict (89) closes the window and marks the task.
struct SQuestionCase {
  const char* choice;  // the text of the row to click
  bool right;
};

class TaskQuestionLoopbackTest : public TaskLoopbackTest, public ::testing::WithParamInterface<SQuestionCase> {};

TEST_P(TaskQuestionLoopbackTest, TheAnswerOfTheClickedRowGetsTheServersVerdict) {
  const SQuestionCase& c = GetParam();
  // A shuffle that moves the last choice first: rows no longer follow the message.
  shuffle = [](int32_t) { return 0; };
  CGameSystemTaskClt* tasks = Start("task=1 question=1");
  ASSERT_NE(tasks, nullptr) << All();
  ASSERT_TRUE(Pump([&] { return tasks->GetAnswerForm()->getVisible(); })) << All();
  EXPECT_EQ(tasks->GetQuestionTaskId(), LOOPBACK_QUESTION_TASK);
  EXPECT_EQ(tasks->GetAnswerCount()->getText(), "1/3");
  EXPECT_EQ(tasks->GetAnswerLife()->getText(), " X 3");
  EXPECT_EQ(tasks->GetAnswerSubject()->getText(), kLoopbackQuestion);
  const auto& rows = tasks->GetAnswerRows();
  ASSERT_EQ(rows.size(), 4u);
  int clicked = -1;
  for (int r = 0; r < 3; ++r) {
    EXPECT_TRUE(rows[static_cast<size_t>(r)].row->getVisible()) << r;
    if (rows[static_cast<size_t>(r)].show->getText() == c.choice) clicked = r;
  }
  EXPECT_FALSE(rows[3].row->getVisible());
  ASSERT_NE(clicked, -1) << c.choice;
  // The shuffle drawing 0 each time puts the last choice first.
  EXPECT_EQ(rows[0].show->getText(), kLoopbackQuestionChoices[2]);
  EXPECT_EQ(rows[1].show->getText(), kLoopbackQuestionChoices[0]);
  tasks->OnAnswerClick(rows[static_cast<size_t>(clicked)].result, nullptr);
  CUserTask* record = GetUserTask(GetUser());
  ASSERT_NE(record, nullptr);
  ASSERT_TRUE(Pump([&] {
    SUserTaskInfo* slot = record->FindTask(LOOPBACK_QUESTION_TASK);
    return slot && (slot->IsDone() || slot->IsFailed());
  })) << All();
  EXPECT_EQ(Commands(86), 1);
  EXPECT_FALSE(tasks->GetAnswerForm()->getVisible());
  EXPECT_EQ(record->FindTask(LOOPBACK_QUESTION_TASK)->IsDone(), c.right);
  EXPECT_EQ(record->FindTask(LOOPBACK_QUESTION_TASK)->IsFailed(), !c.right);
}

INSTANTIATE_TEST_SUITE_P(Choices, TaskQuestionLoopbackTest,
                         ::testing::Values(SQuestionCase{"陈长老", true}, SQuestionCase{"灰狼", false},
                                           SQuestionCase{"铁匠", false}),
                         [](const ::testing::TestParamInfo<SQuestionCase>& info) {
                           return (info.param.right ? "Right" : "Wrong") + std::to_string(info.index);
                         });

}  // namespace
