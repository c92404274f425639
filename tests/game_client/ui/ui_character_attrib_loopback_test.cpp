// The attribute window end to end with the loopback server: the custom
// message is sent once and comes back into the window; the illusion item
// dragged out and an illusion made reach the server, whose update refills
// the day count.
#include <string>
#include <vector>

#include "game_client.h"
#include "game_client/loopback_client_support.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_misc/gs_misc_clt.h"
#include "gs_npc/gs_creature_clt.h"
#include "gs_sync/gs_sync_clt.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/gs_creature.h"
#include "ui/evui_widget.h"
#include "ui/ui_character_attrib.h"
#include "ui/ui_layer_world.h"

namespace {

class AttribLoopbackTest : public clienttest::LoopbackClientTest {
 protected:
  void TearDown() override {
    g_creSettings = m_saved;
    if (client) client->SetStage("gs_start");
    LoopbackClientTest::TearDown();
  }
  int Received(const char* event) const {
    int n = 0;
    for (const LoopbackReceived& r : server.GetReceived())
      if (r.event.def && r.event.def->name == event) ++n;
    return n;
  }
  SCreSettings m_saved = g_creSettings;
};

// With the shop share on as well, as in a play: it takes the trade's
// requests only, and the attribute requests still reach their share.
class AttribBesideSharesTest : public AttribLoopbackTest,
                               public ::testing::WithParamInterface<std::vector<const char*>> {};

TEST_P(AttribBesideSharesTest, TheCustomMessageAndTheIllusionRequestsComeBackFromTheServer) {
  ASSERT_TRUE(StartServer());
  ASSERT_TRUE(server.GetScenario().Set("attrib=1"));
  for (const char* other : GetParam()) ASSERT_TRUE(server.GetScenario().Set(other)) << other;
  clienttest::PutSampleLoginScript("select_role.lua");
  clienttest::PutSampleActors({"login.koa", "hero.koa", "hero_run.koa"});
  clienttest::Put("local/chs/language/message.csv", "STRID,LAN\nmsg_illusion_2,LEFT %d/%d\n");
  clienttest::Put("client_game.ini",
                  "[game system]\nloginsession = \"CGsLoginSessionClt\"\ncreature = \"CAttribCreatureCltTest\"\n"
                  "misc = \"CAttribMiscCltTest\"\nsync = \"CGameSystemSyncClt\"\n");
  CGetGateList::SetClock(&StillClock);
  ASSERT_TRUE(StartClient() && g_pUiMain && CreTables_Load()) << All();
  ASSERT_NE(GetGsCreatureClt(), nullptr);
  ASSERT_NE(GetGameSystemMiscClt(), nullptr);
  ASSERT_TRUE(server.GetClientData().Load("./")) << All();
  server.GetClientData().SetSystemId("creature", static_cast<int>(GetGsCreatureClt()->GetSystemId()));
  server.GetClientData().SetSystemId("misc", static_cast<int>(GetGameSystemMiscClt()->GetSystemId()));
  server.GetClientData().SetSystemId("sync", static_cast<int>(GetGsSyncClt()->GetSystemId()));
  CreateNetPacket();
  ASSERT_TRUE(EnterWorld()) << All();
  CGameUser* user = GetUser();
  UiLayerWorld* world = GetUiLayerWorld();
  ASSERT_NE(world, nullptr);
  CUiCharacterAttrib& panel = world->GetAttributePanel();

  // The custom message: sent once, then the server's update stores it.
  panel.GetWidget(CUiCharacterAttrib::W_CUSTOM_MSG)->SetText("hello there");
  panel.OnModifyCustomMsg(panel.GetWidget(CUiCharacterAttrib::W_MODIFY_CUSTOM), nullptr);
  ASSERT_TRUE(Pump([&] { return user->m_msg == "hello there"; })) << All();
  EXPECT_EQ(Received("c2sev_modify_custommsg"), 1);
  panel.Show();
  panel.SwitchPage(CUiCharacterAttrib::PAGE_SELF);
  panel.Refresh();
  EXPECT_EQ(panel.GetWidget(CUiCharacterAttrib::W_CUSTOM_MSG)->getText(), "hello there");

  // The illusion: the item dragged out, then an illusion made; the page
  // follows the server's answers.
  g_creSettings.illusionStoneTransPerDay = 3;
  panel.SwitchPage(CUiCharacterAttrib::PAGE_ILLUSION);
  panel.OnIllusionItemDragNull(panel.GetWidget(CUiCharacterAttrib::W_ILLUSION_ITEM), nullptr);
  panel.OnMakeStoneClick(panel.GetWidget(CUiCharacterAttrib::W_MAKE_STONE), nullptr);
  ASSERT_TRUE(Pump([&] { return user->m_illTNum == 1; })) << All();
  EXPECT_EQ(Received("c2s_illusionsetitem"), 1);
  EXPECT_EQ(Received("c2s_illusionmakeitem"), 1);
  EXPECT_EQ(user->m_illItem, 0);
  const int32_t left = CUiCharacterAttrib::RemainingTransformations(3, 1, static_cast<uint32_t>(user->m_illTNumT),
                                                                    GetServerTime());
  EXPECT_EQ(panel.GetWidget(CUiCharacterAttrib::W_TRANS_NUM)->getText(),
            "LEFT " + std::to_string(left) + "/3");
}

INSTANTIATE_TEST_SUITE_P(Shares, AttribBesideSharesTest,
                         ::testing::Values(std::vector<const char*>{}, std::vector<const char*>{"shop=1"}));

}  // namespace
