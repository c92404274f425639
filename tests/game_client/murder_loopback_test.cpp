// The murder share end to end with the loopback server: the server announces
// a contract on the player, the contract window's application reaches it
// with the item serial, and the contract's end drops the contract and
// clears the player's mark.
#include <string>

#include "base/core/ev_mem_packet.h"
#include "game_client.h"
#include "gs_murder/gs_murder_clt.h"
#include "gs_sync/gs_sync_clt.h"
#include "loopback_client_support.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"

namespace {

class MurderLoopbackTest : public clienttest::LoopbackClientTest {
 protected:
  void TearDown() override {
    if (client) client->SetStage("gs_start");
    LoopbackClientTest::TearDown();
  }
  const LoopbackReceived* Find(const char* event) const {
    for (const LoopbackReceived& r : server.GetReceived())
      if (r.event.def && r.event.def->name == event) return &r;
    return nullptr;
  }
};

std::string SavedContract(int64_t id, const char* target) {
  SMurderInfo info;
  info.id = id;
  info.applyName = "Ann";
  info.targetName = target;
  info.rewardMoney = 20000;
  info.state = 1;
  ev_base::EvMemPacket p(4096, 0);
  p.BeginWrite();
  info.Serialize(p);
  std::string saved(static_cast<size_t>(p.GetSaveSize()), '\0');
  int size = static_cast<int>(saved.size());
  p.SaveToBuffer(&saved[0], &size);
  saved.resize(static_cast<size_t>(size));
  return saved;
}

TEST_F(MurderLoopbackTest, AContractBeginsTheApplicationReachesTheServerAndTheContractEnds) {
  ASSERT_TRUE(StartServer());
  clienttest::PutSampleLoginScript("select_role.lua");
  clienttest::PutSampleActors({"login.koa", "hero.koa", "hero_run.koa"});
  clienttest::Put("client_game.ini",
                  "[game system]\nloginsession = \"CGsLoginSessionClt\"\nsync = \"CGameSystemSyncClt\"\n"
                  "murder = \"CGsMurderClt\"\n");
  clienttest::Put("local/common/config/murder.lua", "Murder_Enable = true\n");
  CGetGateList::SetClock(&StillClock);
  ASSERT_TRUE(StartClient() && g_pUiMain && CreTables_Load()) << All();
  ASSERT_TRUE(server.GetClientData().Load("./")) << All();
  server.GetClientData().SetSystemId("sync", static_cast<int>(GetGsSyncClt()->GetSystemId()));
  CGsMurderClt* murder = GetGsMurderClt();
  ASSERT_NE(murder, nullptr);
  server.GetClientData().SetSystemId("murder", static_cast<int>(murder->GetSystemId()));
  CreateNetPacket();
  ASSERT_TRUE(EnterWorld()) << All();
  CGameUser* user = GetUser();
  ASSERT_NE(user, nullptr);
  const std::string me = user->GetData().m_name;
  user->m_bMurderer = true;

  ASSERT_TRUE(server.SendEvent("loopback", "sev_murder_begin", {LoopbackArg::Packet(SavedContract(501, me.c_str()))},
                               "murder"));
  ASSERT_TRUE(Pump([&] { return murder->FindMurder(501) != nullptr; })) << All();
  EXPECT_EQ(murder->FindMurder(501)->targetName, me);
  EXPECT_EQ(murder->FindMurder(501)->rewardMoney, 20000u);

  murder->ShowMurderWindow(3131);
  ASSERT_TRUE(murder->GetMurderWindow()->Apply("Bob", 50000, 0, 1));
  ASSERT_TRUE(Pump([&] { return Find("cev_murder_apply") != nullptr; })) << All();
  const LoopbackReceived* apply = Find("cev_murder_apply");
  ASSERT_EQ(apply->event.args.size(), 5u);
  EXPECT_EQ(apply->event.args[0].text, "Bob");
  EXPECT_EQ(apply->event.args[1].number, 50000);
  EXPECT_EQ(apply->event.args[4].number, 3131);

  ASSERT_TRUE(server.SendEvent("loopback", "sev_murder_end",
                               {LoopbackArg::Int('I', 501), LoopbackArg::Text('s', "Cid"), LoopbackArg::Text('s', me)},
                               "murder"));
  ASSERT_TRUE(Pump([&] { return murder->FindMurder(501) == nullptr; })) << All();
  EXPECT_FALSE(user->m_bMurderer);
}

}  // namespace
