// The war share of the loopback server: right after entry the server tells
// the sync system which war area is at war, and the client's war system
// answers for that city and its zones.
#include <string>

#include "base/core/ev_clock.h"
#include "game_client.h"
#include "game_client/loopback_client_support.h"
#include "game_main.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_sync/gs_sync_clt.h"
#include "gs_war/gs_war_clt.h"
#include "shared/gs_creature/cre_tables.h"

namespace {

class WarLoopbackTest : public clienttest::LoopbackClientTest {};

TEST_F(WarLoopbackTest, TheCityAtWarArrivesAtEntry) {
  ASSERT_TRUE(StartServer());
  ASSERT_TRUE(server.GetScenario().Set("war=1"));
  EXPECT_FALSE(server.GetScenario().Set("war=-1"));
  clienttest::PutSampleLoginScript("select_role.lua");
  clienttest::PutSampleActors({"login.koa", "hero.koa", "hero_run.koa"});
  clienttest::Put("client_game.ini",
                  "[game system]\nloginsession = \"CGsLoginSessionClt\"\nsync = \"CGameSystemSyncClt\"\n"
                  "war = \"CGameSystemWar_Clt\"\n");
  clienttest::Put("local/chs/war/war_area.csv",
                  "ID,Name,Duration,Areas,FlagAreas,NpcAssign,CommonNpcAssign,RebornNode,TransNode\n"
                  "1,east,3600,2;3,3,,,10;15,1;1\n");
  CGetGateList::SetClock(&StillClock);
  ASSERT_TRUE(StartClient() && g_pUiMain && CreTables_Load()) << All();
  CGameSystemWar_Clt* war = GetGsWarClt();
  ASSERT_NE(war, nullptr) << All();
  EXPECT_FALSE(war->IsCityInWar(1));
  ASSERT_TRUE(server.GetClientData().Load("./")) << All();
  server.GetClientData().SetSystemId("sync", static_cast<int>(GetGsSyncClt()->GetSystemId()));
  CreateNetPacket();
  ASSERT_TRUE(EnterWorld()) << All();
  ASSERT_TRUE(Pump([&] { return war->IsCityInWar(1); })) << All();
  EXPECT_TRUE(war->IsWarZone(3));
  EXPECT_FALSE(war->IsWarZone(4));
  EXPECT_FALSE(war->IsCityInWar(2));
}

}  // namespace
