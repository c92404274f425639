// The guild client: the guild data of the server read through the shared
// serialisers, the membership and bulletin events with their notices, the
// invitation that "GuildSmall" declines at once, the requests refused by the
// rule checks before anything is sent, the banned-word filter, and the
// guild warehouse kept from the bank events.
#include "gs_guild/gs_guild_clt.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "base/data/ev_ini.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "gs_loginsession/game_stage_game.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_instance.h"
#include "gs_guild/ui_guild.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_popmenu.h"
#include "ui/ui_events.h"
#include "shared/gs_creature/game_world.h"
#include "gs_guild/ui_guild_bank.h"
#include "gs_item/gs_item_clt.h"
#include "shared/gs_item/item_class.h"
#include "base/core/ev_time.h"
#include "ui/ui_main.h"
#include "ui/evui_desktop.h"
#include "ui/ui_message_box.h"
#include "ui/widgets/evui_listbox.h"

namespace guild_clt_test {

namespace {

using ev_base::EvMemPacket;

const char kMessages[] =
    "STRID,LAN\nGUILD_REPONSE_AGREE,%s joined\nGUILD_REPONSE_DECLINE,%s declined\n"
    "GUILD_NEW_BULLETIN,new bulletin\nGUILD_BULL_ERROR1,no right\nGUILD_BULL_ERROR2,too long\n"
    "GUILD_CREATE_ERR1,in a guild\nGUILD_MEMBER_FULL,full\nGUILD_TO_DESTROY,dissolving\n"
    "GUILD_LEADER_CHANGE,new leader\nGUILD_NAME_INVALID,bad name\nGUILD_CREATE_SUCCESS,founded\n"
    "GUILDTERR_APPLY_ERROR3,the guild has a territory\nGUILDTERR_RES_FAIL,not enough\n"
    "GUILDTERR_BUILD_OFFICIAL_FAIL,rank too low\nGUILDTERR_BUILD_ALREADY,work runs\n"
    "GUILDTERR_NEED_TIME,%d s\nGUILDTERR_NEED_TIME1,%d min\nGUILDTERR_NOWBUILD_ENDAT,ends %s\n"
    "MSG_ITEM_GOLD,g\nMSG_ITEM_SILVER,s\nMSG_ITEM_COPPER,c\nGUILD_BANK_SAVE,in\nGUILD_BANK_WITHDRAW,out\n"
    "GUILD_KICK_ASK,kick %s?\nGUILD_INVITE_ASK,%s asks you into %s\nGUILD_OFFICIAL_MASS,mass\n";

class GuildCltTest : public itemclt::ItemClientTest {
 protected:
  void SetUp() override {
    itemclt::ItemClientTest::SetUp();
    clienttest::Put("local/chs/language/message.csv", kMessages);
    clienttest::Put("local/common/config/guild.lua",
                    "GuildMaxLevel = 5\nGuildCreateNeedLev = 30\nGuildCreateNeedMoney = 500000\nGuildTerrEnable = true\n"
                    "GuildMemberCapacity = {3, 50, 80, 120, 200}\nGuildHouseHoldCapacity = {2, 3, 4, 5, 6}\n");
    clienttest::Put("local/chs/banned_chat_and_name.csv", "ID,Banned\n1,badword\n");
    for (const char* file :
         {"local/chs/guild/guild_building.csv", "local/chs/guild/guild_building_pos.csv", "local/chs/npc/guild_pet.csv"})
      clienttest::Put(file, clienttest::Read(std::string(EV_CLIENT_DIR "/") + file));
    moreSystems = "guild = CGsGuildClt\n";
    ASSERT_NE(StartItems(), nullptr) << All();
    guild = GetGsGuildClt();
    ASSERT_NE(guild, nullptr) << All();
    guild->m_pRemoteSender = &sender;
    settings.LoadString("[interface.advanced.messagebox]\nGuildSmall = 0\n");
    guild->SetSettings(&settings);
    MakeLocalUser();
    user->m_dbid = 1;
    user->m_guildId = 42;
  }
  void TearDown() override {
    guild = nullptr;
    itemclt::ItemClientTest::TearDown();
  }
  // The guild 42 with the local player (role 1, of that official rank) and
  // two more members, as "sev_guild_data" brings it.
  void Arrive(uint8_t myOfficial = 4) {
    CGuild g;
    g.m_guildId = 42;
    g.m_name = "Guild_42";
    g.m_leader = 1;
    g.m_bulletin = "hello";
    const struct {
      uint64_t id;
      const char* name;
      uint8_t official;
    } members[] = {{1, "Me", myOfficial}, {2, "Two", 1}, {3, "Three", 0}};
    for (const auto& m : members) {
      CGuildMember* member = new CGuildMember();
      member->m_roleId = m.id;
      member->m_name = m.name;
      member->m_official = m.official;
      g.AddMember(member, false);
    }
    EvMemPacket p;
    p.BeginWrite();
    ASSERT_TRUE(g.Serialize(p));
    guild->Event_GuildData(&p, true);
  }
  static EvMemPacket MemberRecord(uint64_t id, const char* name) {
    CGuildMember m;
    m.m_roleId = id;
    m.m_name = name;
    m.m_level = 33;
    EvMemPacket p;
    p.BeginWrite();
    m.Serialize(p);
    return p;
  }
  size_t Sent(const std::string& name) const {
    size_t n = 0;
    for (const itemclt::SSent& s : sender.sent) n += s.name == name;
    return n;
  }

  CGsGuildClt* guild = nullptr;
  ev_base::EvIni settings;
};

TEST_F(GuildCltTest, TheGuildArrivesWholeAndNamesThePlayersGuild) {
  EXPECT_EQ(guild->GetMyGuild(), nullptr);
  guild->Update(0);
  EXPECT_EQ(Sent("cev_guild_data_query"), 1u) << "a guild id without a record asks once";
  guild->Update(0);
  EXPECT_EQ(Sent("cev_guild_data_query"), 1u);
  Arrive();
  CGuild* g = guild->GetMyGuild();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->GetMemberCount(), 3);
  EXPECT_EQ(g->m_bulletin, "hello");
  EXPECT_EQ(user->m_guildName, "Guild_42");
  EXPECT_TRUE(user->m_bGuildLeader);
  EXPECT_EQ(user->GetGuild(), g) << "the creature finds its guild through the system";
  EXPECT_EQ(guild->GetMyMember()->m_name, "Me");
}

TEST_F(GuildCltTest, AShortOrLyingRecordLeavesTheGuildAsItWas) {
  Arrive();
  CGuild* before = guild->GetMyGuild();
  // Only the guild id: the record ends there.
  const uint64_t id = 42;
  EvMemPacket shortOne;
  shortOne.LoadRaw(&id, 8, nullptr, 0);
  guild->Event_GuildData(&shortOne, true);
  EXPECT_EQ(guild->GetMyGuild(), before);
  EXPECT_EQ(guild->GetMyGuild()->GetMemberCount(), 3);
  EvMemPacket wrong = MemberRecord(0, "");
  guild->Event_UserJoined(&wrong);
  EXPECT_EQ(guild->GetMyGuild()->GetMemberCount(), 3);
  guild->Event_UserOnlineChanged(nullptr, true);
  const uint64_t stranger = 99;
  guild->Event_UserOnlineChanged(&stranger, true);  // a line, nothing else
  EvMemPacket change = MemberRecord(99, "Nobody");
  guild->Event_UserDataChange(&change);
  EXPECT_EQ(guild->GetMyGuild()->FindMember(99), nullptr) << "a change for a stranger is ignored";
}

TEST_F(GuildCltTest, JoinsLeavesAndChangesKeepTheMembers) {
  Arrive();
  EvMemPacket joined = MemberRecord(7, "Seven");
  guild->Event_UserJoined(&joined);
  CGuildMember* seven = guild->GetMyGuild()->FindMember(7);
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(seven->m_level, 33);
  guild->Event_Response(true, "Seven");
  EXPECT_EQ(guild->GetLastNotice(), "Seven joined");
  guild->Event_Response(false, "%s%s");
  EXPECT_EQ(guild->GetLastNotice(), "%s%s declined") << "the name only fills the argument";
  const uint64_t id = 7;
  guild->Event_UserTitleChanged(&id, "Captain");
  guild->Event_UserOfficialChanged(&id, 2);
  guild->Event_UserAreaChanged(&id, "Town");
  EXPECT_EQ(seven->m_title, "Captain");
  EXPECT_EQ(seven->m_official, 2);
  EXPECT_EQ(seven->m_area, "Town");
  guild->Event_Bulletin("news");
  EXPECT_EQ(guild->GetMyGuild()->m_bulletin, "news");
  EXPECT_EQ(guild->GetLastNotice(), "new bulletin");
  guild->Event_UserLeft(&id, 0);
  EXPECT_EQ(guild->GetMyGuild()->FindMember(7), nullptr);
  const uint64_t stranger = 99;
  guild->Event_UserLeft(&stranger, 0);
  EXPECT_EQ(guild->GetMyGuild()->GetMemberCount(), 3) << "an unknown id changes nothing";
  const uint64_t gone = 42;
  guild->Event_RealDestroy(&gone);
  EXPECT_EQ(user->m_guildId, 0u) << "the guild is gone: the player's guild is forgotten";
  EXPECT_EQ(user->m_guildName, "");
  EXPECT_EQ(guild->FindGuild(42), nullptr);
}

TEST_F(GuildCltTest, GuildSmallDeclinesTheInvitationAtOnce) {
  user->m_guildId = 0;
  guild->Event_Invite("Inviter", "G");
  EXPECT_EQ(guild->GetPendingInvite(), "Inviter");
  EXPECT_EQ(Sent("cev_guild_response"), 0u) << "the player is asked";
  EXPECT_TRUE(guild->AnswerInvite(true));
  ASSERT_EQ(Sent("cev_guild_response"), 1u);
  const std::vector<uint8_t>& accepted = sender.sent.back().body;
  ASSERT_FALSE(accepted.empty());
  EXPECT_EQ(accepted.back(), 1) << "the flag follows the name";
  settings.SetInt("interface.advanced.messagebox", "GuildSmall", 1);
  guild->Event_Invite("Other", "G");
  ASSERT_EQ(Sent("cev_guild_response"), 2u);
  EXPECT_EQ(sender.sent.back().body.back(), 0) << "declined";
  EXPECT_EQ(guild->GetPendingInvite(), "");
}

TEST_F(GuildCltTest, RequestsAreCheckedBeforeTheyLeave) {
  Arrive(1);  // a plain member
  EXPECT_FALSE(guild->RequestBulletin("x"));
  EXPECT_EQ(guild->GetLastNotice(), "no right");
  EXPECT_FALSE(guild->RequestKick(3));
  EXPECT_FALSE(guild->RequestCreate("Another"));
  EXPECT_EQ(guild->GetLastNotice(), "in a guild");
  EXPECT_FALSE(guild->RequestInviteByName("Friend"));
  EXPECT_TRUE(guild->RequestLeave());
  EXPECT_TRUE(guild->RequestRank());
  EXPECT_EQ(Sent("cev_guild_bulletin") + Sent("cev_guild_kick") + Sent("cev_guild_create") +
                Sent("cev_guild_invite_by_name"),
            0u);
  guild->GetMyGuild()->FindMember(1)->m_official = 4;
  EXPECT_FALSE(guild->RequestBulletin(std::string(201, 'x')));
  EXPECT_EQ(guild->GetLastNotice(), "too long");
  EXPECT_TRUE(guild->RequestBulletin("a badword here"));
  ASSERT_EQ(Sent("cev_guild_bulletin"), 1u);
  const std::vector<uint8_t>& body = sender.sent.back().body;
  const std::string sentText(body.begin(), body.end());
  EXPECT_EQ(sentText.find("badword"), std::string::npos) << "the bulletin leaves filtered";
  EXPECT_FALSE(guild->RequestInviteByName("Friend")) << "three members fill level 1";
  EXPECT_EQ(guild->GetLastNotice(), "full");
  EXPECT_TRUE(guild->RequestKick(3));
  EXPECT_TRUE(guild->RequestOfficial(3, true));
}

TEST_F(GuildCltTest, TheBannedWordFilterMasksTheTable) {
  EXPECT_FALSE(guild->IsTextClean("say badword"));
  EXPECT_TRUE(guild->IsTextClean("say nothing"));
  EXPECT_EQ(guild->FilterText("badword").find("badword"), std::string::npos);
}

TEST_F(GuildCltTest, TheWarehouseFollowsTheBankEventsAndAMoveIsSent) {
  Arrive();
  EXPECT_FALSE(guild->RequestBankMove(0, 0, 0, 0, 2, 0, 0, 0)) << "no warehouse yet";
  EvMemPacket empty;
  empty.BeginWrite();
  empty.WriteByte(1);
  CItemBag bag(CGuildBank::ROWS, CGuildBank::COLUMNS);
  bag.Serialize(empty);
  guild->Event_BankData(&empty, 500);
  CItemBags* bank = guild->GetWarehouse();
  ASSERT_NE(bank, nullptr);
  ASSERT_GE(bank->GetBagCount(), 1);
  CItemInstance* sword = NewItem(itemclt::SWORD, 1);
  ASSERT_NE(sword, nullptr);
  EvMemPacket record;
  record.BeginWrite();
  sword->Serialize(record);
  CGsItem::DeleteItem(sword);
  guild->Event_BankItemAdded(0, 1, 2, &record);
  ASSERT_NE(bank->GetItem(0, 1, 2), nullptr);
  EXPECT_EQ(bank->GetItem(0, 1, 2)->m_ItemId, itemclt::SWORD);
  EXPECT_TRUE(guild->RequestBankMove(2, 0, 1, 2, 0, 0, 0, 0));
  EXPECT_EQ(Sent("cev_update_guildbank_item"), 1u);
  guild->Event_BankItemExchangeGrid(0, 1, 2, 0, 3, 5);
  EXPECT_NE(bank->GetItem(0, 3, 5), nullptr);
  guild->Event_BankItemRemoved(0, 3, 5);
  EXPECT_EQ(bank->GetItem(0, 3, 5), nullptr);
  EXPECT_EQ(user->GetContainer(2), bank) << "the player's guild warehouse is the same store";
}

TEST_F(GuildCltTest, TheTerritoryArrivesWithItsBuildingsAndABadOneChangesNothing) {
  Arrive();
  const uint64_t id = 42;
  // Guild 42's territory 1 with its hall (class 1) at level 3, working.
  CGuildTerritory sent(1, 42);
  sent.SetMoney(700);
  sent.SetPoints(80);
  CGuildBuilding* hall = new CGuildBuilding();
  hall->m_classId = 1;
  hall->m_level = 3;
  hall->m_workEnd = 1234;
  ASSERT_TRUE(sent.AddBuilding(hall));
  EvMemPacket p;
  p.BeginWrite();
  ASSERT_TRUE(sent.Serialize(p));
  guild->Event_TerritoryData(&id, 1, true, &p);
  CGuildTerritory* t = guild->FindTerritoryOfGuild(42);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetTerritoryId(), 1);
  EXPECT_EQ(t->GetMoney(), 700);
  EXPECT_EQ(t->GetPoints(), 80);
  ASSERT_NE(t->FindBuilding(1), nullptr);
  EXPECT_EQ(t->FindBuilding(1)->m_workEnd, 1234u);
  EXPECT_EQ(guild->GetMyGuild()->GetTerritory(), t);
  EXPECT_EQ(guild->GetMyGuild()->GetClass3BuildingLevel(), 0);

  // Two halls: a line, and the territory stays as it was.
  EvMemPacket twins;
  twins.BeginWrite();
  uint64_t owner = 42;
  uint32_t money = 1, points = 1, territory = 1;
  uint16_t count = 2;
  twins.SerializeValue(owner);
  twins.SerializeValue(money);
  twins.SerializeValue(points);
  twins.SerializeValue(territory);
  twins.SerializeValue(count);
  for (int i = 0; i < 2; ++i) {
    CGuildBuilding b;
    b.m_classId = 1;
    b.Serialize(twins);
  }
  guild->Event_TerritoryData(&id, 1, true, &twins);
  EXPECT_EQ(guild->FindTerritoryOfGuild(42), t);
  EXPECT_EQ(t->GetMoney(), 700);
  EXPECT_EQ(t->GetBuildingCount(), 1);
  EvMemPacket empty;
  empty.LoadRaw(&owner, 4, nullptr, 0);
  guild->Event_TerritoryData(&id, 1, true, &empty);
  EXPECT_EQ(t->GetBuildingCount(), 1) << "a short record changes nothing";
  const uint64_t stranger = 77;
  guild->Event_TerritoryData(&stranger, 2, true, &p);
  EXPECT_EQ(guild->FindTerritoryById(2), nullptr) << "an unknown guild gets no territory";
}

TEST_F(GuildCltTest, TheShopListAndTheBankHistoryArriveAndBadOnesGiveALine) {
  Arrive();
  // The script of this test names neither value: both read as 0 or off.
  GetGuildConfig().terrEnable = true;
  GetGuildConfig().tshopMaxViewCount = 5;
  CGuildTShopMgr offers;
  SGuildTShopEntry e;
  e.territoryId = 1;
  e.state = 1;
  e.ownerGuildName = "Seller";
  offers.Add(e);
  EvMemPacket list;
  list.BeginWrite();
  ASSERT_TRUE(offers.Serialize(list));
  guild->Event_TerritoryShopInfo(&list);
  ASSERT_EQ(guild->GetTShop().OpenEntries().size(), 1u);
  EXPECT_EQ(guild->GetTShop().OpenEntries()[0].ownerGuildName, "Seller");

  CGuildBankHistory history;
  history.AddEntry("Me", 1, 300, 2, 1, itemclt::SWORD);
  EvMemPacket h;
  h.BeginWrite();
  ASSERT_TRUE(history.Serialize(h));
  guild->Event_BankHistoryData(&h);
  CGuildTerritory* t = guild->FindTerritoryOfGuild(42);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->GetHistory()->Entries().size(), 1u);
  EXPECT_EQ(t->GetHistory()->Entries()[0].money, 300u);
  // A count of 500 entries in three bytes: a line, the history stays.
  const uint8_t lie[] = {0xf4, 0x01, 0};
  EvMemPacket bad;
  bad.LoadRaw(lie, sizeof lie, nullptr, 0);
  guild->Event_BankHistoryData(&bad);
  EXPECT_EQ(t->GetHistory()->Entries().size(), 1u);
  EXPECT_NE(All().find("sev_guildbank_history_data: the history does not read"), std::string::npos) << All();
}

TEST_F(GuildCltTest, TerritoryRequestsNeedAGuildAndCarryTheirValues) {
  EXPECT_FALSE(guild->RequestTerritoryShop()) << "no guild yet";
  EXPECT_TRUE(sender.sent.empty());
  Arrive();
  const struct {
    const char* name;
    std::function<bool()> send;
    size_t bodyBytes;
  } cases[] = {
      {"cev_guildterr_contribute", [&] { return guild->RequestTerritoryContribute(3); }, 4},
      {"cev_guildterr_shop_query", [&] { return guild->RequestTerritoryShop(); }, 2},
      {"cev_guildterr_shop_buy", [&] { return guild->RequestTerritoryShopBuy(5, 900); }, 8},
      {"cev_guildterr_query_info", [&] { return guild->RequestTerritoryInfo(42); }, 8},
      {"cev_guildterr_trade_ask", [&] { return guild->RequestTerritoryTradeAsk("Two"); }, 0},
      {"cev_guildterr_trade_reply", [&] { return guild->RequestTerritoryTradeReply(8, true); }, 5},
      {"cev_guildterr_trade_agree", [&] { return guild->RequestTerritoryTradeAgree(8); }, 4},
      {"cev_guildbank_history_query", [&] { return guild->RequestBankHistory(); }, 0},
      {"cev_guildterr_shop_apply", [&] { return guild->RequestTerritoryShopApply(1, 3); }, 8},
      {"cev_guildterr_shop_viewscene", [&] { return guild->RequestTerritoryShopViewScene(11); }, 4},
  };
  for (const auto& c : cases) {
    sender.sent.clear();
    ASSERT_TRUE(c.send()) << c.name;
    ASSERT_EQ(sender.sent.size(), 1u) << c.name;
    EXPECT_EQ(sender.sent[0].name, c.name);
    if (c.bodyBytes) {
      EXPECT_EQ(sender.sent[0].body.size(), c.bodyBytes) << c.name;
    }
  }
  sender.sent.clear();
  ASSERT_TRUE(guild->RequestTerritoryContribute(3));
  uint32_t money = 0;
  ASSERT_GE(sender.sent[0].body.size(), 4u);
  memcpy(&money, sender.sent[0].body.data(), 4);
  EXPECT_EQ(money, 30000u) << "gold goes in the smallest unit";
  sender.sent.clear();
  EXPECT_FALSE(guild->RequestTerritoryContribute(0));
  EXPECT_FALSE(guild->RequestTerritoryContribute(200001)) << "past the money cap";
  EXPECT_FALSE(guild->RequestTerritoryTradeAsk(""));
  EXPECT_FALSE(guild->RequestTerritoryTradeAsk(std::string(200, 'a')));
  EXPECT_TRUE(sender.sent.empty());
}

TEST_F(GuildCltTest, AnApplicationForATerritoryIsCheckedBeforeItLeaves) {
  Arrive();
  EXPECT_FALSE(guild->RequestTerritoryShopApply(99, 0)) << "no such territory";
  EXPECT_TRUE(sender.sent.empty());
  // The guild's territory arrives as the server sends it; then it may not
  // apply for another.
  const uint64_t id = 42;
  CGuildTerritory held(1, 42);
  EvMemPacket p;
  p.BeginWrite();
  ASSERT_TRUE(held.Serialize(p));
  guild->Event_TerritoryData(&id, 1, true, &p);
  ASSERT_NE(guild->FindTerritoryOfGuild(42), nullptr);
  EXPECT_FALSE(guild->RequestTerritoryShopApply(1, 0));
  EXPECT_TRUE(sender.sent.empty());
  EXPECT_EQ(guild->GetLastError(), "the guild has a territory");
  EXPECT_EQ(guild->GetLastNotice(), "the guild has a territory") << "the player reads why";
}

TEST_F(GuildCltTest, ABuildingRequestIsCheckedAgainstTheTerritoryBeforeItLeaves) {
  EXPECT_FALSE(guild->RequestBuildUpgrade(1)) << "no territory yet";
  Arrive();
  // The territory with its hall at level 1 and money for nothing.
  const uint64_t id = 42;
  CGuildTerritory held(1, 42);
  CGuildBuilding* hall = new CGuildBuilding();
  hall->m_classId = 1;
  hall->m_level = 1;
  ASSERT_TRUE(held.AddBuilding(hall));
  EvMemPacket p;
  p.BeginWrite();
  ASSERT_TRUE(held.Serialize(p));
  guild->Event_TerritoryData(&id, 1, true, &p);
  CGuildTerritory* t = guild->FindTerritoryOfGuild(42);
  ASSERT_NE(t, nullptr);
  sender.sent.clear();
  // Raising the hall costs 20 x 10000 and 100 points; a warehouse (class 2)
  // needs rank 3, held by the leader.
  const struct {
    int32_t classId;
    int32_t money, points;
    bool sent;
    const char* notice;
  } cases[] = {
      {1, 0, 0, false, "not enough"},
      {2, 0, 0, false, "not enough"},
      {9, 0, 0, false, ""},  // no such class: no text
      {2, 50000, 0, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.classId);
    t->SetMoney(c.money);
    t->SetPoints(c.points);
    sender.sent.clear();
    EXPECT_EQ(guild->RequestBuildUpgrade(c.classId), c.sent);
    EXPECT_EQ(Sent("CEV_GUILD_BUILD_UPGRADE"), c.sent ? 1u : 0u);
    if (!c.sent) {
      EXPECT_EQ(guild->GetLastNotice(), c.notice);
    }
  }
  // A mere member may not build.
  Arrive(1);
  guild->Event_TerritoryData(&id, 1, true, &p);
  t = guild->FindTerritoryOfGuild(42);
  ASSERT_NE(t, nullptr);
  t->SetMoney(50000);
  sender.sent.clear();
  EXPECT_FALSE(guild->RequestBuildUpgrade(2));
  EXPECT_EQ(guild->GetLastNotice(), "rank too low");
  EXPECT_TRUE(sender.sent.empty());
}

TEST_F(GuildCltTest, ShopApplySceneViewAndTradeLockCarryTheirValues) {
  EvMemPacket offer(64, 0);
  offer.BeginWrite();
  const uint8_t offered[] = {0x5a, 0x01, 0xc3};
  offer.WriteBytes(offered, sizeof offered);
  EXPECT_FALSE(guild->RequestTerritoryShopApply(1, 3)) << "no guild yet";
  EXPECT_FALSE(guild->RequestTerritoryShopViewScene(11));
  EXPECT_FALSE(guild->RequestTerritoryTradeLock(8, offer));
  EXPECT_TRUE(sender.sent.empty());
  Arrive();
  struct Case {
    const char* name;
    std::function<bool()> send;
    std::vector<uint32_t> values;  // the leading 32-bit values, in order
  } cases[] = {
      {"cev_guildterr_shop_apply", [&] { return guild->RequestTerritoryShopApply(1, 3); }, {1, 3}},
      {"cev_guildterr_shop_apply", [&] { return guild->RequestTerritoryShopApply(1, 0xffffffffu); },
       {1, 0xffffffffu}},
      {"cev_guildterr_shop_viewscene", [&] { return guild->RequestTerritoryShopViewScene(11); }, {11}},
      {"cev_guildterr_trade_lock", [&] { return guild->RequestTerritoryTradeLock(8, offer); }, {8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sender.sent.clear();
    ASSERT_TRUE(c.send());
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(sender.sent[0].name, c.name);
    const std::vector<uint8_t>& body = sender.sent[0].body;
    ASSERT_GE(body.size(), 4 * c.values.size());
    for (size_t i = 0; i < c.values.size(); ++i) {
      uint32_t v = 0;
      memcpy(&v, body.data() + 4 * i, 4);
      EXPECT_EQ(v, c.values[i]) << i;
    }
  }
  // The offer travels as written, in its saved form after the trade id.
  const std::vector<uint8_t>& lock = sender.sent[0].body;
  EvMemPacket read(4096, 0);
  read.LoadRaw(lock.data(), static_cast<int>(lock.size()), nullptr, 0);
  uint32_t tradeId = 0;
  const void* block = nullptr;
  int blockSize = 0;
  ASSERT_TRUE(read.ReadBytes(&tradeId, 4));
  EXPECT_EQ(tradeId, 8u);
  ASSERT_TRUE(read.ReadBlock(&block, &blockSize));
  EvMemPacket carried(4096, 0);
  ASSERT_TRUE(carried.LoadFromBuffer(block, blockSize));
  uint8_t got[sizeof offered] = {};
  ASSERT_TRUE(carried.ReadBytes(got, sizeof got));
  EXPECT_TRUE(std::equal(offered, offered + sizeof offered, got));
}

// ---- the guild window ----

ui::EvUiMessageBox* VisibleBox() {
  ui::EvUiMessageBox* last = nullptr;
  for (size_t i = 0; g_pUiMain && i < g_pUiMain->GetMessageBoxCount(); ++i)
    if (g_pUiMain->GetMessageBox(i)->IsFormVisible()) last = g_pUiMain->GetMessageBox(i);
  return last;
}

TEST_F(GuildCltTest, AMembersWindowOffersTheActsOfItsRankOnly) {
  Arrive(1);  // a plain member
  guild->GetMyGuild()->m_leader = 2;
  CUiGuild* window = guild->GetWindow();
  ASSERT_NE(window, nullptr);
  window->Show();
  window->ShowPage(CUiGuild::PAGE_MEMBERS);
  ui::EvUiListBox* list = window->GetMemberList();
  ASSERT_EQ(list->getLineCount(), 3);
  EXPECT_EQ(list->GetItemText(2, 0), "Three") << "the lowest rank comes last";
  EXPECT_EQ(list->GetItemText(0, 3), "mass");
  EXPECT_EQ(list->GetItemText(0, 8), "1") << "a guild of three gives every member grade 1";
  for (const char* button : {"btnInvite", "btnKick", "btnUp", "btnDown", "btnTitle", "btnLeader"})
    EXPECT_FALSE(window->Find(std::string("frmMembers.") + button)->getEnable()) << button;
  list->SelectRow(2);
  clienttest::ClickUiWidget("layWorld.frmGuild.frmMembers.btnKick");
  EXPECT_EQ(VisibleBox(), nullptr) << "a refused kick asks nothing";
  EXPECT_EQ(guild->GetLastNotice(), "no right");
  EXPECT_FALSE(window->Find("frmInfo.btnDestroy")->getEnable());

  // The leader: the kick asks first and goes out with the member's role id.
  Arrive(4);
  guild->Update(0);
  for (const char* button : {"btnInvite", "btnKick", "btnUp", "btnDown", "btnTitle", "btnLeader"})
    EXPECT_TRUE(window->Find(std::string("frmMembers.") + button)->getEnable()) << button;
  ASSERT_EQ(list->GetItemText(2, 0), "Three");
  list->SelectRow(2);
  clienttest::ClickUiWidget("layWorld.frmGuild.frmMembers.btnKick");
  ui::EvUiMessageBox* box = VisibleBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetMessage()->getText(), "kick Three?");
  EXPECT_EQ(Sent("cev_guild_kick"), 0u);
  box->ConfirmOk();
  ASSERT_EQ(Sent("cev_guild_kick"), 1u);
  const std::vector<uint8_t>& body = sender.sent.back().body;
  ASSERT_GE(body.size(), 8u);
  uint64_t id = 0;
  memcpy(&id, body.data() + body.size() - 8, 8);
  EXPECT_EQ(id, 3u);
  // A rank up goes out for the selected member.
  clienttest::ClickUiWidget("layWorld.frmGuild.frmMembers.btnUp");
  EXPECT_EQ(Sent("cev_guild_official"), 1u);
}

TEST_F(GuildCltTest, TheServerOpensTheCreationWindowAndARefusedNameKeepsIt) {
  user->m_guildId = 0;
  user->m_data.m_level = 40;
  user->SetMoney(600000);
  CUiGuildCreate* create = guild->GetCreateWindow();
  ASSERT_NE(create, nullptr);
  EXPECT_FALSE(create->IsVisible());
  guild->Event_UiCreateShow(0);
  ASSERT_TRUE(create->IsVisible());
  create->GetNameEdit()->SetTextString("bad name");
  clienttest::ClickUiWidget("layWorld.frmGuildCreate.btnOk");
  EXPECT_EQ(guild->GetLastNotice(), "bad name");
  EXPECT_EQ(Sent("cev_guild_create"), 0u);
  EXPECT_TRUE(create->IsVisible());
  create->GetNameEdit()->SetTextString("Good_Name");
  clienttest::ClickUiWidget("layWorld.frmGuildCreate.btnOk");
  EXPECT_EQ(Sent("cev_guild_create"), 1u);
  EXPECT_FALSE(create->IsVisible());
}

TEST_F(GuildCltTest, AnInvitationIsAskedAndTheAnswerGoesBack) {
  user->m_guildId = 0;
  guild->Event_Invite("Boss", "Lions");
  ui::EvUiMessageBox* box = VisibleBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetMessage()->getText(), "Boss asks you into Lions");
  // It holds no other window: the rest of the screen takes the pointer.
  EXPECT_FALSE(ui::EvUiGetDesktop().FindModalWidget(box->GetForm()->getId()));
  box->ConfirmOk();
  ASSERT_EQ(Sent("cev_guild_response"), 1u);
  EXPECT_EQ(sender.sent.back().body.back(), 1u) << "accepted";
  guild->Event_Invite("Boss", "Lions");
  box = VisibleBox();
  ASSERT_NE(box, nullptr);
  // Closed without an answer: nothing goes back.
  box->Close();
  EXPECT_EQ(Sent("cev_guild_response"), 1u);
}

TEST_F(GuildCltTest, TheTerritoryPageShowsEachBuildingsWorkOrTheTimeOfItsNextLevel) {
  // The hall's build times are 60, 300, 600, 1200 and 2400 seconds.
  EXPECT_EQ(CUiGuild::BuildingStateText(1, 0, 0), "60 s");
  EXPECT_EQ(CUiGuild::BuildingStateText(1, 1, 0), "5 min");
  EXPECT_EQ(CUiGuild::BuildingStateText(1, 5, 0), "") << "past the last level nothing follows";
  const uint32_t end = 1700000000u;
  EXPECT_EQ(CUiGuild::BuildingStateText(1, 1, end), "ends " + EvTime(end, 0).Format("yyyy-MM-dd HH:mm"));
  Arrive(4);
  CGuildTerritory* t = guild->AddTerritory(1, 42);
  ASSERT_NE(t, nullptr);
  CGuildBuilding* hall = new CGuildBuilding();
  hall->m_classId = 1;
  hall->m_level = 2;
  ASSERT_TRUE(t->AddBuilding(hall));
  CUiGuild* window = guild->GetWindow();
  window->Show();
  window->ShowPage(CUiGuild::PAGE_TERRITORY);
  ui::EvUiListBox* list = window->GetBuildingList();
  ASSERT_GE(list->getLineCount(), 2);
  EXPECT_EQ(list->GetItemText(0, 0), "公会大厅");
  EXPECT_EQ(list->GetItemText(0, 1), "2");
  EXPECT_EQ(list->GetItemText(0, 2), "10 min");
  EXPECT_EQ(list->GetItemText(1, 1), "0") << "a class not built yet";
  list->SelectRow(0);
  EXPECT_EQ(window->GetSelectedBuildingClass(), 1);
}

TEST_F(GuildCltTest, TheRankingPageAsksForTheRankingAndListsItInPlaces) {
  Arrive();
  SGuildRankEntry first, second;
  first.name = "Lions";
  first.points = 900;
  second.name = "Bears";
  second.points = 500;
  EvMemPacket p;
  p.BeginWrite();
  uint16_t count = 2;
  p.SerializeValue(count);
  first.Serialize(p);
  second.Serialize(p);
  guild->Event_RankData(&p);
  CUiGuild* window = guild->GetWindow();
  window->Show();
  clienttest::ClickUiWidget("layWorld.frmGuild.btnTabRank");
  EXPECT_EQ(Sent("cev_guild_rank_query"), 1u);
  ui::EvUiListBox* list = window->GetRankList();
  ASSERT_EQ(list->getLineCount(), 2);
  EXPECT_EQ(list->GetItemText(1, 0), "2");
  EXPECT_EQ(list->GetItemText(1, 1), "Bears");
  EXPECT_EQ(list->GetItemText(0, 4), "900");
}

TEST_F(GuildCltTest, TheWarehouseHistoryShowsWhoMovedWhatAndAsksForTheServersOwn) {
  Arrive();
  ASSERT_NE(guild->AddTerritory(1, 42), nullptr);
  CGuildBankHistory history;
  SGuildBankHistoryEntry money, item;
  money.time = 1700000000u;
  money.name = "Two";
  money.money = 32005;
  item.time = 1700000100u;
  item.name = "Three";
  item.direction = 1;
  item.itemId = 1001;
  item.count = 2;
  item.colour = 3;
  history.Entries() = {item, money};
  EvMemPacket p;
  p.BeginWrite();
  ASSERT_TRUE(history.Serialize(p));
  guild->Event_BankHistoryData(&p);
  CUiGuildBank* bank = guild->GetBankWindow();
  bank->Show();
  EXPECT_FALSE(bank->IsHistoryVisible());
  clienttest::ClickUiWidget("layWorld.frmGuildBank.btnHistory");
  ASSERT_TRUE(bank->IsHistoryVisible());
  EXPECT_EQ(Sent("cev_guildbank_history_query"), 1u);
  ui::EvUiListBox* list = bank->GetHistoryList();
  ASSERT_EQ(list->getLineCount(), 2);
  EXPECT_EQ(list->GetItemText(0, 1), "Three");
  EXPECT_EQ(list->GetItemText(0, 2), "out");
  const CItemClass* sword = GetGsItemClt()->FindItemClass(1001);
  EXPECT_EQ(list->GetItemText(0, 3), (sword ? sword->m_Name.str() : std::string("1001")) + "(2)");
  EXPECT_EQ(list->GetItemText(1, 2), "in");
  EXPECT_EQ(list->GetItemText(1, 3), "3g20s5c");
  EXPECT_EQ(list->GetItemText(1, 0), EvTime(money.time, 0).Format("MM-dd HH:mm"));
  // A newer history redraws the list shown.
  history.Entries() = {money};
  p.BeginWrite();
  ASSERT_TRUE(history.Serialize(p));
  guild->Event_BankHistoryData(&p);
  EXPECT_EQ(list->GetItemText(0, 1), "Two");
  EXPECT_EQ(list->getLineCount(), 1);
  clienttest::ClickUiWidget("layWorld.frmGuildBank.btnHistory");
  EXPECT_FALSE(bank->IsHistoryVisible());
}

TEST_F(GuildCltTest, AnOfficerInvitesAnotherPlayerFromThePlayerMenu) {
  UiLayerWorld* world = GetUiLayerWorld();
  ASSERT_NE(world, nullptr);
  CUIPopmenu& menu = world->GetPopmenu();
  // The client's menu table (the build's GBK copy).
  clienttest::Put("local/chs/_client/popmenu.csv", clienttest::Read(EV_CLIENT_DIR "/local/chs/_client/popmenu.csv"));
  menu.Exit();
  ASSERT_TRUE(menu.Init());
  ASSERT_EQ(menu.GetNamedRows().count("GuildInvite"), 1u) << "the entry is a row of the menu table";
  CGameUser* other = GetGameWorld()->CreateUser();
  ASSERT_NE(other, nullptr);
  other->OnEnterWorld();
  auto offered = [&](uint32_t objectId) {
    menu.Clear();
    SPopmenuObject object;
    object.nKind = SPopmenuObject::KIND_PLAYER;
    object.dwObjId = objectId;
    object.strName = "Other";
    object.bOnline = true;
    GetEventBroadcast()->BroadcastEvent1(&g_evPopmenuAddItem, EvArg('p', &object));
    bool found = false;
    for (const SPopmenuItem& item : menu.GetItems())
      if (item.strTitle == menu.GetNamedRows().at("GuildInvite").strTitle) {
        found = true;
        item.pListener->Call(&object, CUIPopmenu::mode_select, "");
      }
    menu.Clear();
    return found;
  };
  const uint32_t otherId = static_cast<uint32_t>(other->GetObjectId());
  Arrive(1);  // a plain member offers no invitation
  EXPECT_FALSE(offered(otherId));
  Arrive(2);
  EXPECT_FALSE(offered(static_cast<uint32_t>(user->GetObjectId()))) << "nobody invites himself";
  EXPECT_TRUE(offered(otherId));
  EXPECT_EQ(guild->GetLastNotice(), "full") << "three members fill level 1";
  EXPECT_EQ(Sent("cev_guild_invite"), 0u);
  guild->GetMyGuild()->RemoveMember(3, 0);
  EXPECT_TRUE(offered(otherId));
  EXPECT_EQ(Sent("cev_guild_invite"), 1u);
  GetGameWorld()->DestroyObject(other, true);
}

}  // namespace

}  // namespace guild_clt_test
