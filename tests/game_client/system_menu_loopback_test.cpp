// The system menu end to end with the loopback server: in the game the
// system toggle shows the menu, its return button sends the request to
// go back (1121) and closes the menu, and the server's answer (1125) brings
// the character selection back.
#include <string>

#include "base/core/ev_event.h"
#include "game_client.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_sync/gs_sync_clt.h"
#include "loopback_client_support.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "ui/evui_widget.h"
#include "ui/ui_events.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_system_menu.h"

namespace {

class SystemMenuLoopbackTest : public clienttest::LoopbackClientTest {
 protected:
  void TearDown() override {
    if (client) client->SetStage("gs_start");
    LoopbackClientTest::TearDown();
  }
  int Received(int message) const {
    int count = 0;
    for (const LoopbackReceived& r : server.GetReceived())
      if (r.message == message) ++count;
    return count;
  }
};

TEST_F(SystemMenuLoopbackTest, TheMenuReturnsToCharacterSelectionThroughTheServer) {
  ASSERT_TRUE(StartServer());
  clienttest::PutSampleLoginScript("select_role.lua");
  clienttest::PutSampleActors({"login.koa", "hero.koa", "hero_run.koa"});
  clienttest::Put("client_game.ini",
                  "[game system]\nloginsession = \"CGsLoginSessionClt\"\nsync = \"CGameSystemSyncClt\"\n");
  CGetGateList::SetClock(&StillClock);
  ASSERT_TRUE(StartClient() && g_pUiMain && CreTables_Load()) << All();
  ASSERT_TRUE(server.GetClientData().Load("./")) << All();
  // The process numbers its systems on from the earlier tests' ones.
  server.GetClientData().SetSystemId("sync", static_cast<int>(GetGsSyncClt()->GetSystemId()));
  CreateNetPacket();
  ASSERT_TRUE(EnterWorld()) << All();

  UiLayerWorld* world = GetUiLayerWorld();
  ASSERT_NE(world, nullptr);
  CUiSystemMenu& menu = world->GetSystemMenu();
  ASSERT_FALSE(menu.GetForm()->getVisible());
  // The system button's toggle opens it.
  GetEventBroadcast()->BroadcastEvent1(&g_evToggleSystem, EvArg('i', 4));
  ASSERT_TRUE(menu.GetForm()->getVisible());
  EXPECT_EQ(Received(CUiSystemMenu::MSG_RETURN_SELECT_CHARACTER), 0);

  // In a fight the request stays home.
  GetUser()->m_bInBattle = 1;
  clienttest::ClickUiWidget("layWorld.frmSystemMenu.btReturnSelectCharacter");
  EXPECT_TRUE(menu.GetForm()->getVisible());
  GetUser()->m_bInBattle = 0;

  clienttest::ClickUiWidget("layWorld.frmSystemMenu.btReturnSelectCharacter");
  EXPECT_FALSE(menu.GetForm()->getVisible());
  ASSERT_TRUE(Pump([&] { return Current("gs_select_char"); })) << All();
  EXPECT_EQ(Received(CUiSystemMenu::MSG_RETURN_SELECT_CHARACTER), 1);
}

}  // namespace
