// A return to the character selection end to end with the loopback server:
// the stage lets go of the player before the player leaves the world (when
// the world makes its next object), and the records the task and
// achievement systems keep on him go with him all the same.
#include <string>

#include "base/core/ev_event.h"
#include "game_client.h"
#include "gs_achieve/gs_achieve_clt.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_sync/gs_sync_clt.h"
#include "gs_task/gs_task_clt.h"
#include "loopback_client_support.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_task/gs_task.h"
#include "ui/ui_events.h"

// The task and achievement clients in data slots of their own.
class CReturnTaskClt : public CGameSystemTaskClt {
  EV_OBJECT_DECLARE(CReturnTaskClt)

 public:
  bool Init(ev_base::EvIni* ini) override {
    SetSystemId(SYSTEM_DATA_SLOTS - 7);
    return CGameSystemTaskClt::Init(ini);
  }
};
EV_OBJECT_IMPLEMENT(CReturnTaskClt, CGameSystemTaskClt, 0, nullptr)

class CReturnAchieveClt : public CGsAchieveClt {
  EV_OBJECT_DECLARE(CReturnAchieveClt)

 public:
  bool InitShared(ev_base::EvIni* ini) override {
    SetSystemId(SYSTEM_DATA_SLOTS - 6);
    return CGsAchieveClt::InitShared(ini);
  }
};
EV_OBJECT_IMPLEMENT(CReturnAchieveClt, CGsAchieveClt, 0, nullptr)

namespace return_to_selection_loopback_test {
namespace {

// What the listeners after the systems find on a player leaving the world.
struct SLeave {
  int players = 0;
  int withTaskRecord = 0;
  int withAchieveRecord = 0;
};
SLeave g_leave;

void OnCreLeaveWorld(uintptr_t object, uintptr_t) {
  CGameCreature* creature = reinterpret_cast<CGameCreature*>(object);
  if (!creature || !creature->IsUser()) return;
  ++g_leave.players;
  g_leave.withTaskRecord += creature->GetSystemData(SYSTEM_DATA_SLOTS - 7) != nullptr;
  g_leave.withAchieveRecord += creature->GetSystemData(SYSTEM_DATA_SLOTS - 6) != nullptr;
}

class ReturnToSelectionLoopbackTest : public clienttest::LoopbackClientTest {
 protected:
  void TearDown() override {
    if (client) client->SetStage("gs_start");
    LoopbackClientTest::TearDown();
  }
};

TEST_F(ReturnToSelectionLoopbackTest, ThePlayersTaskAndAchievementRecordsGoWithHim) {
  ASSERT_TRUE(StartServer());
  clienttest::PutSampleLoginScript("select_role.lua");
  clienttest::PutSampleActors({"login.koa", "hero.koa", "hero_run.koa"});
  clienttest::PutSampleTaskTables();
  for (const char* table : {"reward.csv", "require.csv", "achieve.csv"})
    clienttest::Put(std::string("local/common/achieve/") + table,
                    clienttest::Read(std::string(EV_CLIENT_DIR "/local/common/achieve/") + table));
  clienttest::Put("client_game.ini",
                  "[game system]\nloginsession = \"CGsLoginSessionClt\"\nsync = \"CGameSystemSyncClt\"\n"
                  "task = \"CReturnTaskClt\"\nachieve = \"CReturnAchieveClt\"\nchat = \"CChatNoticeLogClt\"\n");
  CGetGateList::SetClock(&StillClock);
  ASSERT_TRUE(StartClient() && g_pUiMain && CreTables_Load()) << All();
  ASSERT_TRUE(server.GetClientData().Load("./")) << All();
  server.GetClientData().SetSystemId("sync", static_cast<int>(GetGsSyncClt()->GetSystemId()));
  ASSERT_EQ(FindGsTaskClt()->GetSystemId(), static_cast<uint32_t>(SYSTEM_DATA_SLOTS - 7));
  ASSERT_EQ(FindGsAchieveClt()->GetSystemId(), static_cast<uint32_t>(SYSTEM_DATA_SLOTS - 6));
  CreateNetPacket();
  ASSERT_TRUE(EnterWorld()) << All();
  CGameUser* player = GetUser();
  ASSERT_NE(GetUserTask(player), nullptr);
  ASSERT_NE(FindGsAchieveClt()->GetContainer(player), nullptr);
  // Listening after the systems: what they leave on the player shows here.
  g_leave = SLeave();
  GetEventBroadcast()->SubscribeFunction(&g_evCreLeaveWorld, &OnCreLeaveWorld);

  // The system menu's return, answered by the server.
  GetEventBroadcast()->BroadcastEvent1(&g_evToggleSystem, EvArg('i', 4));
  clienttest::ClickUiWidget("layWorld.frmSystemMenu.btReturnSelectCharacter");
  ASSERT_TRUE(Pump([&] { return Current("gs_select_char"); })) << All();
  EXPECT_EQ(GetUser(), nullptr);
  // The player goes for good when the world makes its next object: the
  // player of the next entry.
  ASSERT_TRUE(select->EnterGame() && Pump([&] { return Current("gs_game") && GetUser() != nullptr; })) << All();
  EXPECT_NE(GetUserTask(GetUser()), nullptr);
  EXPECT_EQ(g_leave.players, 1);
  EXPECT_EQ(g_leave.withTaskRecord, 0);
  EXPECT_EQ(g_leave.withAchieveRecord, 0);
  // The album shows the new player's record.
  ASSERT_NE(FindGsAchieveClt()->GetContainer(GetUser()), nullptr);
  EXPECT_EQ(FindGsAchieveClt()->GetAlbum().GetRecord(), FindGsAchieveClt()->GetContainer(GetUser()));
}

}  // namespace
}  // namespace return_to_selection_loopback_test
