// The guild share of the loopback server against a client listing "guild":
// the role's guild arrives at entry by the shared serialisers, the joining
// member shows its notice, "GuildSmall" declines the invitation at once, the
// territory's bank holds the sword and a move out of it reaches the server.
#include <algorithm>
#include <string>
#include <vector>

#include "base/core/ev_clock.h"
#include "game_client.h"
#include "game_client/loopback_client_support.h"
#include "gs_guild/gs_guild_clt.h"
#include "gs_guild/ui_guild.h"
#include "gs_guild/ui_guild_bank.h"
#include "gs_item/gs_item_clt.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_sync/gs_sync_clt.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_guild/guild_events.h"
#include "shared/misc/server_time.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_item/item_test_system.h"
#include "support/call_log.h"
#include "support/loopback/loopback_guild.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/widgets/evui_listbox.h"

// Counts the members whose contribution the guild says has changed.
class ContributionListener : public ev_base::EvObject {
  EV_OBJECT_DECLARE(ContributionListener)

 public:
  void OnChanged(void* guild, void* member) {
    (void)guild;
    if (member) heard.push_back(static_cast<CGuildMember*>(member)->m_roleId);
  }
  std::vector<uint64_t> heard;
};
EV_OBJECT_IMPLEMENT(ContributionListener, ev_base::EvObject, 0, nullptr)

namespace {

class GuildLoopbackTest : public clienttest::LoopbackClientTest {
 protected:
  // The client with the item, sync, guild and chat systems and the sample's
  // guild tables, entering as the sample role.
  static void PutGuildClient() {
    clienttest::PutSampleLoginScript("select_role.lua");
    clienttest::PutSampleActors({"login.koa", "hero.koa", "hero_run.koa"});
    clienttest::Put("client_game.ini",
                    "[game system]\nloginsession = \"CGsLoginSessionClt\"\nitem = \"CGsItemCltTest\"\n"
                    "sync = \"CGameSystemSyncClt\"\nguild = \"CGsGuildClt\"\nchat = \"CChatNoticeLogClt\"\n");
    for (const char* file : {"local/common/config/guild.lua", "local/chs/guild/guild_building.csv",
                             "local/chs/guild/guild_building_pos.csv", "local/chs/npc/guild_pet.csv"})
      clienttest::Put(file, clienttest::Read(std::string(EV_CLIENT_DIR "/") + file));
    clienttest::Put("local/chs/banned_chat_and_name.csv", "ID,Banned\n1,badword\n");
  }
  const LoopbackReceived* Last(const char* event) const {
    const LoopbackReceived* last = nullptr;
    for (const LoopbackReceived& r : server.GetReceived())
      if (r.event.def && r.event.def->name == event) last = &r;
    return last;
  }
};

TEST_F(GuildLoopbackTest, TheGuildArrivesAJoinShowsItsNoticeAndAWarehouseMoveIsSent) {
  ASSERT_TRUE(StartServer());
  ASSERT_TRUE(server.GetScenario().Set("guild=1"));
  ASSERT_TRUE(server.GetScenario().Set("guildinvite=1"));
  PutGuildClient();
  clienttest::Put("local/chs/language/message.csv", "STRID,LAN\nGUILD_REPONSE_AGREE,%s joined the guild\n");
  CGetGateList::SetClock(&StillClock);
  ASSERT_TRUE(StartClient() && g_pUiMain && CreTables_Load()) << All();
  CGsItemClt* items = GetGsItemClt();
  CGsGuildClt* guild = GetGsGuildClt();
  ASSERT_TRUE(items && guild) << All();
  ev_base::EvIni settings;
  ASSERT_TRUE(settings.LoadString("[interface.advanced.messagebox]\nGuildSmall = 1\n"));
  guild->SetSettings(&settings);
  auto* classes = new CTestResTable<CItemClass>();
  items->SetItemTable(classes);
  CItemClass& sword = classes->Add(1001);
  sword.m_ID = 1001;
  sword.m_Type = 1;
  sword.m_UseType = 1;
  sword.m_Party = ITEM_PARTY_ANY;
  ASSERT_TRUE(server.GetClientData().Load("./")) << All();
  server.GetClientData().SetSystemId("item", static_cast<int>(items->GetSystemId()));
  server.GetClientData().SetSystemId("sync", static_cast<int>(GetGsSyncClt()->GetSystemId()));
  server.GetClientData().SetSystemId("guild", static_cast<int>(guild->GetSystemId()));
  CreateNetPacket();
  ContributionListener contributions;
  GetEventBroadcast()->Subscribe(&g_evGuildUserContributeChanged, &contributions,
                                 EV_HANDLER(&ContributionListener::OnChanged));
  ASSERT_TRUE(EnterWorld()) << All();

  ASSERT_TRUE(Pump([&] {
    CItemBags* bank = guild->GetWarehouse();
    return bank && bank->GetItem(0, LOOPBACK_GUILD_BANK_ROW, LOOPBACK_GUILD_BANK_COLUMN) != nullptr;
  })) << All();
  CGameUser* user = GetUser();
  ASSERT_NE(user, nullptr);
  CGuild* mine = guild->GetMyGuild();
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mine->m_guildId, static_cast<uint64_t>(LOOPBACK_GUILD_ID));
  EXPECT_EQ(mine->m_name, kLoopbackGuildName);
  EXPECT_EQ(user->m_guildName, kLoopbackGuildName);
  EXPECT_TRUE(user->m_bGuildLeader);
  // The member list gives the player the level his character has.
  const CGuildMember* me = mine->FindMember(static_cast<uint64_t>(user->m_dbid));
  ASSERT_NE(me, nullptr);
  EXPECT_GT(user->GetData().m_level, 1);
  EXPECT_EQ(me->m_level, user->GetData().m_level);
  ASSERT_NE(mine->FindMember(LOOPBACK_GUILD_JOINS), nullptr) << "the join arrived";
  const std::string notice = std::string("chat sysmsg 7 17 ") + kLoopbackGuildJoinerName + " joined the guild";
  EXPECT_NE(std::find(CallLog().begin(), CallLog().end(), notice), CallLog().end())
      << "the join's answer shows its notice";
  EXPECT_EQ(mine->FindMember(LOOPBACK_GUILD_JOINS)->m_title, "斥候");
  EXPECT_EQ(mine->FindMember(LOOPBACK_GUILD_LEAVES), nullptr) << "the leave arrived";
  EXPECT_EQ(mine->m_bulletin, "欢迎加入本公会");
  EXPECT_EQ(mine->GetHouseholdCount(), 1);
  ASSERT_NE(guild->FindTerritoryById(LOOPBACK_GUILD_TERRITORY), nullptr) << All();
  EXPECT_EQ(guild->FindTerritoryById(LOOPBACK_GUILD_TERRITORY)->GetMoney(),
            static_cast<int32_t>(LOOPBACK_GUILD_BANK_MONEY));
  // The contribution and the points went up and then down to their last values.
  ASSERT_NE(mine->FindMember(LOOPBACK_GUILD_STAYS), nullptr);
  EXPECT_EQ(mine->FindMember(LOOPBACK_GUILD_STAYS)->m_contribution, static_cast<int32_t>(LOOPBACK_GUILD_CONTRIBUTION));
  EXPECT_EQ(guild->FindTerritoryById(LOOPBACK_GUILD_TERRITORY)->GetPoints(), static_cast<int32_t>(LOOPBACK_GUILD_POINTS));
  EXPECT_EQ(contributions.heard, (std::vector<uint64_t>{LOOPBACK_GUILD_STAYS, LOOPBACK_GUILD_STAYS}))
      << "each change is told to the guild's listeners";
  EXPECT_EQ(user->GetContainer(2), guild->GetWarehouse());
  EXPECT_EQ(guild->GetWarehouse()->GetItem(0, LOOPBACK_GUILD_BANK_ROW, LOOPBACK_GUILD_BANK_COLUMN)->m_ItemId, 1001);

  // "GuildSmall": the invitation went back declined without a question.
  ASSERT_TRUE(Pump([&] { return Last("cev_guild_response") != nullptr; })) << All();
  const LoopbackReceived* declined = Last("cev_guild_response");
  ASSERT_EQ(declined->event.args.size(), 2u);
  EXPECT_EQ(declined->event.args[0].text, kLoopbackGuildInviter);
  EXPECT_EQ(declined->event.args[1].number, 0);

  // The warehouse's sword to the bags.
  ASSERT_TRUE(guild->RequestBankMove(2, 0, LOOPBACK_GUILD_BANK_ROW, LOOPBACK_GUILD_BANK_COLUMN, 0, 0, 0, 0));
  ASSERT_TRUE(Pump([&] { return Last("cev_update_guildbank_item") != nullptr; })) << All();
  const LoopbackReceived* move = Last("cev_update_guildbank_item");
  ASSERT_EQ(move->event.args.size(), 8u);
  EXPECT_EQ(move->event.args[0].number, 2);
  EXPECT_EQ(move->event.args[2].number, LOOPBACK_GUILD_BANK_ROW);
  EXPECT_EQ(move->event.args[3].number, LOOPBACK_GUILD_BANK_COLUMN);

  // The warehouse window shows the sword; a right click on its slot sends it out.
  CUiGuildBank* window = guild->GetBankWindow();
  ASSERT_NE(window, nullptr);
  window->Show();
  ASSERT_TRUE(window->IsVisible());
  ui::EvUiWidget* slot = window->GetSlotButton(LOOPBACK_GUILD_BANK_ROW, LOOPBACK_GUILD_BANK_COLUMN);
  ASSERT_NE(slot, nullptr);
  EXPECT_NE(slot->getFlag() & ui::UIFLAG_HINT, 0u) << "the sword's slot carries its hint";
  auto moves = [&] {
    size_t n = 0;
    for (const LoopbackReceived& r : server.GetReceived())
      n += r.event.def && r.event.def->name == "cev_update_guildbank_item";
    return n;
  };
  const size_t before = moves();
  window->OnSlotRClick(slot, nullptr);
  ASSERT_TRUE(Pump([&] { return moves() > before; })) << All();
  const LoopbackReceived* out = Last("cev_update_guildbank_item");
  ASSERT_EQ(out->event.args.size(), 8u);
  const int64_t expected[8] = {2, 0, LOOPBACK_GUILD_BANK_ROW, LOOPBACK_GUILD_BANK_COLUMN, 0, -1, -1, -1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out->event.args[i].number, expected[i]) << i;
}

// The sample role leads his guild: without the invitation switch no other
// guild invites him at entry, so nothing is answered and no question waits.
TEST_F(GuildLoopbackTest, TheLeaderOfTheSampleGuildIsInvitedNowhereAtEntry) {
  ASSERT_TRUE(StartServer());
  ASSERT_TRUE(server.GetScenario().Set("guild=1"));
  PutGuildClient();
  CGetGateList::SetClock(&StillClock);
  ASSERT_TRUE(StartClient() && g_pUiMain && CreTables_Load()) << All();
  CGsItemClt* items = GetGsItemClt();
  CGsGuildClt* guild = GetGsGuildClt();
  ASSERT_TRUE(items && guild) << All();
  ev_base::EvIni settings;
  ASSERT_TRUE(settings.LoadString("[interface.advanced.messagebox]\nGuildSmall = 1\n"));
  guild->SetSettings(&settings);
  auto* classes = new CTestResTable<CItemClass>();
  items->SetItemTable(classes);
  classes->Add(1001).m_ID = 1001;
  ASSERT_TRUE(server.GetClientData().Load("./")) << All();
  server.GetClientData().SetSystemId("item", static_cast<int>(items->GetSystemId()));
  server.GetClientData().SetSystemId("sync", static_cast<int>(GetGsSyncClt()->GetSystemId()));
  server.GetClientData().SetSystemId("guild", static_cast<int>(guild->GetSystemId()));
  CreateNetPacket();
  ASSERT_TRUE(EnterWorld()) << All();
  // The bank comes last in the share: once it is in, all of it was handled.
  ASSERT_TRUE(Pump([&] {
    CItemBags* bank = guild->GetWarehouse();
    return bank && bank->GetItem(0, LOOPBACK_GUILD_BANK_ROW, LOOPBACK_GUILD_BANK_COLUMN) != nullptr;
  })) << All();
  ASSERT_NE(guild->GetMyGuild(), nullptr);
  EXPECT_EQ(Last("cev_guild_response"), nullptr) << "an invitation reached the guild's leader";
}

// The guild window as the player reaches it: the system button opens it on
// the guild the server sent, and its buttons put the requests on the wire.
TEST_F(GuildLoopbackTest, TheGuildButtonOpensTheWindowAndItsButtonsReachTheServer) {
  ASSERT_TRUE(StartServer());
  ASSERT_TRUE(server.GetScenario().Set("guild=1"));
  PutGuildClient();
  clienttest::Put("local/chs/language/message.csv",
                  "STRID,LAN\nGUILD_KICK_ASK,kick %s?\nGUILD_OFFICIAL_LEADER,leader\nGUILD_OFFICIAL_NEWBIE,newbie\n");
  CGetGateList::SetClock(&StillClock);
  ASSERT_TRUE(StartClient() && g_pUiMain && CreTables_Load()) << All();
  CGsItemClt* items = GetGsItemClt();
  CGsGuildClt* guild = GetGsGuildClt();
  ASSERT_TRUE(items && guild) << All();
  ev_base::EvIni settings;
  ASSERT_TRUE(settings.LoadString("[interface.advanced.messagebox]\nGuildSmall = 1\n"));
  guild->SetSettings(&settings);
  items->SetItemTable(new CTestResTable<CItemClass>());
  ASSERT_TRUE(server.GetClientData().Load("./")) << All();
  server.GetClientData().SetSystemId("item", static_cast<int>(items->GetSystemId()));
  server.GetClientData().SetSystemId("sync", static_cast<int>(GetGsSyncClt()->GetSystemId()));
  server.GetClientData().SetSystemId("guild", static_cast<int>(guild->GetSystemId()));
  CreateNetPacket();
  ASSERT_TRUE(EnterWorld()) << All();
  ASSERT_TRUE(Pump([&] {
    CGuild* mine = guild->GetMyGuild();
    return mine && mine->FindMember(LOOPBACK_GUILD_JOINS) && !mine->FindMember(LOOPBACK_GUILD_LEAVES) &&
           mine->m_bulletin == "欢迎加入本公会";
  })) << All();

  CUiGuild* window = guild->GetWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->IsVisible());
  clienttest::ClickUiWidget("layWorld.frSystemButton.cbGuild");
  ASSERT_TRUE(window->IsVisible()) << "the system button toggles the guild window";
  EXPECT_EQ(window->Find("frmInfo.lbName")->getText(), kLoopbackGuildName);
  EXPECT_EQ(window->Find("frmInfo.edtBulletin")->getText(), "欢迎加入本公会");

  // The members, the joiner among them with its title.
  clienttest::ClickUiWidget("layWorld.frmGuild.btnTabMembers");
  EXPECT_EQ(window->GetPage(), CUiGuild::PAGE_MEMBERS);
  ui::EvUiListBox* list = window->GetMemberList();
  ASSERT_EQ(list->getLineCount(), guild->GetMyGuild()->GetMemberCount());
  int32_t joiner = -1;
  for (int32_t row = 0; row < list->getLineCount(); ++row)
    if (list->GetItemText(row, 0) == kLoopbackGuildJoinerName) joiner = row;
  ASSERT_GE(joiner, 0);
  EXPECT_EQ(list->GetItemText(joiner, 4), "斥候");
  EXPECT_EQ(list->GetItemText(0, 3), "leader") << "the leader heads the list with its rank's name";

  // The leader kicks the joiner after the question.
  list->SelectRow(joiner);
  clienttest::ClickUiWidget("layWorld.frmGuild.frmMembers.btnKick");
  ui::EvUiMessageBox* question = nullptr;
  for (size_t i = 0; i < g_pUiMain->GetMessageBoxCount(); ++i)
    if (g_pUiMain->GetMessageBox(i)->IsFormVisible()) question = g_pUiMain->GetMessageBox(i);
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->GetMessage()->getText(), std::string("kick ") + kLoopbackGuildJoinerName + "?");
  question->ConfirmOk();
  // An invitation by name, typed into the input box.
  clienttest::ClickUiWidget("layWorld.frmGuild.frmMembers.btnInvite");
  ASSERT_GT(g_pUiMain->GetInputBoxCount(), 0u);
  ui::EvUiInputBox* input = g_pUiMain->GetInputBox(g_pUiMain->GetInputBoxCount() - 1);
  ASSERT_TRUE(input->IsFormVisible());
  input->GetEdit()->SetTextString("Wanderer");
  input->DoOk();
  // The ranking page asks for the ranking; the bulletin goes out as written.
  clienttest::ClickUiWidget("layWorld.frmGuild.btnTabRank");
  clienttest::ClickUiWidget("layWorld.frmGuild.btnTabInfo");
  window->Find("frmInfo.edtBulletin")->SetTextString("Meet at noon");
  clienttest::ClickUiWidget("layWorld.frmGuild.frmInfo.btnBulletin");
  ASSERT_TRUE(Pump([&] {
    return Last("cev_guild_kick") && Last("cev_guild_invite_by_name") && Last("cev_guild_rank_query") &&
           Last("cev_guild_bulletin");
  })) << All();
  EXPECT_EQ(Last("cev_guild_kick")->event.args.at(0).number, static_cast<int64_t>(LOOPBACK_GUILD_JOINS));
  EXPECT_EQ(Last("cev_guild_invite_by_name")->event.args.at(0).text, "Wanderer");
  EXPECT_EQ(Last("cev_guild_bulletin")->event.args.at(0).text, "Meet at noon");

  // The button again closes it.
  clienttest::ClickUiWidget("layWorld.frSystemButton.cbGuild");
  EXPECT_FALSE(window->IsVisible());
}

// The territory shop as the player reaches it: the territory page's shop
// button asks for the list, the server's list opens the shop with each offer
// and the hours it has left, and its buttons send the purchase (an offer in
// gold), the owner's information and, for a player of the teleport's level,
// the look at the scene; the application of a guild that holds a territory
// is refused before it leaves. The pet view's query brings the guild pet.
TEST_F(GuildLoopbackTest, TheTerritoryShopOpensOnTheServersListAndItsButtonsReachTheServer) {
  ASSERT_TRUE(StartServer());
  ASSERT_TRUE(server.GetScenario().Set("guild=1"));
  PutGuildClient();
  clienttest::Put("local/chs/language/message.csv",
                  "STRID,LAN\nguildt_shop_lefttime,%d h\nGUILDT_TRADE22,level %d first\n"
                  "GUILDTERR_APPLY_ERROR3,has one\n");
  CGetGateList::SetClock(&StillClock);
  ASSERT_TRUE(StartClient() && g_pUiMain && CreTables_Load()) << All();
  CGsItemClt* items = FindGsItemClt();
  CGsGuildClt* guild = GetGsGuildClt();
  ASSERT_TRUE(items && guild) << All();
  items->SetItemTable(new CTestResTable<CItemClass>());
  ASSERT_TRUE(server.GetClientData().Load("./")) << All();
  server.GetClientData().SetSystemId("item", static_cast<int>(items->GetSystemId()));
  server.GetClientData().SetSystemId("sync", static_cast<int>(GetGsSyncClt()->GetSystemId()));
  server.GetClientData().SetSystemId("guild", static_cast<int>(guild->GetSystemId()));
  CreateNetPacket();
  ASSERT_TRUE(EnterWorld()) << All();
  ASSERT_TRUE(Pump([&] { return guild->GetMyGuild() && guild->FindTerritoryById(LOOPBACK_GUILD_TERRITORY); }))
      << All();

  CUiGuildTShop* shop = guild->GetTShopWindow();
  ASSERT_NE(shop, nullptr);
  EXPECT_FALSE(shop->IsVisible());
  clienttest::ClickUiWidget("layWorld.frSystemButton.cbGuild");
  clienttest::ClickUiWidget("layWorld.frmGuild.btnTabTerritory");
  clienttest::ClickUiWidget("layWorld.frmGuild.frmTerritory.btnShop");
  ASSERT_TRUE(Pump([&] { return shop->IsVisible(); })) << All();
  ASSERT_NE(Last("cev_guildterr_shop_query"), nullptr);
  ui::EvUiListBox* list = shop->GetList();
  ASSERT_EQ(list->getLineCount(), 2);
  EXPECT_EQ(list->GetItemText(0, 0), "北谷") << "the territory table's name";
  EXPECT_EQ(list->GetItemText(1, 0), "2") << "a territory the table lacks shows its id";
  EXPECT_EQ(list->GetItemText(0, 1), kLoopbackTShopOwnerName);
  EXPECT_EQ(list->GetItemText(0, 2), kLoopbackTShopBidderName);
  // The bidder's name is in the client's language: no Latin letters.
  EXPECT_EQ(list->GetItemText(0, 2).find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"),
            std::string::npos);
  EXPECT_EQ(list->GetItemText(0, 3), "7000");
  const std::vector<SGuildTShopEntry>& offers = guild->GetTShop().OpenEntries();
  ASSERT_EQ(offers.size(), 2u);
  const uint32_t duration = GetGuildConfig().tshopDuration;
  for (int row = 0; row < 2; ++row)
    EXPECT_EQ(list->GetItemText(row, 4),
              std::to_string(CUiGuildTShop::HoursLeft(offers[static_cast<size_t>(row)].startTime, duration,
                                                      GetServerTime())) + " h")
        << row;

  // The first offer: a purchase of 12 gold, the owner's information.
  list->SelectRow(0);
  clienttest::ClickUiWidget("layWorld.frmGuildTShop.btnBuy");
  ASSERT_GT(g_pUiMain->GetInputBoxCount(), 0u);
  ui::EvUiInputBox* input = g_pUiMain->GetInputBox(g_pUiMain->GetInputBoxCount() - 1);
  ASSERT_TRUE(input->IsFormVisible());
  input->GetEdit()->SetTextString("12");
  input->DoOk();
  clienttest::ClickUiWidget("layWorld.frmGuildTShop.btnInfo");
  // A guild that holds a territory applies for none.
  clienttest::ClickUiWidget("layWorld.frmGuildTShop.btnApply");
  EXPECT_EQ(guild->GetLastNotice(), "has one");
  // Below the teleport's level the scene is refused; at it the look is sent.
  CGameUser* user = GetUser();
  ASSERT_NE(user, nullptr);
  user->GetData().m_level = 29;
  clienttest::ClickUiWidget("layWorld.frmGuildTShop.btnView");
  EXPECT_EQ(guild->GetLastNotice(), "level 30 first");
  user->GetData().m_level = 30;
  clienttest::ClickUiWidget("layWorld.frmGuildTShop.btnView");
  ASSERT_TRUE(Pump([&] {
    return Last("cev_guildterr_shop_buy") && Last("cev_guildterr_query_info") &&
           Last("cev_guildterr_shop_viewscene");
  })) << All();
  EXPECT_EQ(Last("cev_guildterr_shop_buy")->event.args.at(0).number, static_cast<int64_t>(LOOPBACK_TSHOP_FIRST));
  EXPECT_EQ(Last("cev_guildterr_shop_buy")->event.args.at(1).number, 120000);
  EXPECT_EQ(Last("cev_guildterr_query_info")->event.args.at(0).number, static_cast<int64_t>(LOOPBACK_TSHOP_OWNER));
  EXPECT_EQ(Last("cev_guildterr_shop_viewscene")->event.args.at(0).number, static_cast<int64_t>(LOOPBACK_TSHOP_FIRST));
  size_t views = 0;
  for (const LoopbackReceived& r : server.GetReceived())
    views += r.event.def && r.event.def->name == "cev_guildterr_shop_viewscene";
  EXPECT_EQ(views, 1u) << "the refused look never left";
  EXPECT_EQ(Last("cev_guildterr_shop_apply"), nullptr);
  clienttest::ClickUiWidget("layWorld.frmGuildTShop.btnClose");
  EXPECT_FALSE(shop->IsVisible());

  // The pet view's query (kind 0) brings the guild pet record back.
  ev_base::EvMemPacket query;
  query.BeginWrite();
  int32_t value = 0;
  query.SerializeValue(value);
  ASSERT_TRUE(guild->RequestPetQuery(0, query));
  ASSERT_TRUE(Pump([&] { return guild->GetGuildPetInfoCount() > 0; })) << All();
  EXPECT_EQ(guild->GetPetInfo().m_resId, static_cast<int32_t>(LOOPBACK_GUILD_PET));
  EXPECT_EQ(guild->GetPetInfo().m_energy, static_cast<int32_t>(LOOPBACK_GUILD_PET_ENERGY));
  EXPECT_EQ(guild->GetPetInfo().m_tenants, std::vector<std::string>{"守夜人"});
}

TEST(GuildTShopHours, AnOfferShowsTheWholeHoursItHasLeftAndNoneOnceOver) {
  const struct {
    int32_t start;
    uint32_t duration;
    uint32_t now;
    int32_t hours;
  } cases[] = {{1000, 7200, 1000, 2}, {1000, 7200, 1001, 1}, {1000, 3599, 1000, 0},
               {1000, 7200, 8200, 0}, {1000, 7200, 90000, 0}, {2000000000, 172800, 1999000000, 325}};
  for (const auto& c : cases)
    EXPECT_EQ(CUiGuildTShop::HoursLeft(c.start, c.duration, c.now), c.hours) << c.start << " " << c.now;
}

}  // namespace
