// The shared guild system: members and their caps, the per-level lists of
// "config/guild.lua", the rule checks in their order with their texts, the
// network and stored forms with the counts they refuse, and the territory
// bank that is the guild's warehouse.
#include "shared/gs_guild/gs_guild.h"

#include <cstdio>
#include <string>

#include "base/core/ev_mem_packet.h"
#include "base/data/ev_dict.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_guild/guild_events.h"
#include "shared/gs_guild/guild_test_support.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/misc/gs_localize.h"
#include "../gs_npc/npc_test_support.h"

namespace gs_guild_test {

using ev_base::EvMemPacket;

namespace {

const char kMessages[] =
    "GUILD_CREATE_ERR1,in a guild\nGUILD_NEED_LEV,level %d\nGUILD_NEED_MONEY,gold %d\n"
    "GUILD_NAME_INVALID,bad name\nGUILD_NAME_EXIST,name taken\nGUILD_DESTROY_ERR1,no guild\n"
    "GUILD_DESTROY_ERR2,dissolving\nGUILD_BULL_ERROR1,no right\nGUILD_BULL_ERROR2,too long\n"
    "GUILD_INVITE_ERR1,has a guild\nmsg_guild_faction_error,faction\nGUILD_MEMBER_FULL,full\n"
    "GUILD_MEMBER_EXIST,exists\nGUILD_TITLE_INVALID,bad title\nGUILD_HOUSEHOLD_NAME_INVALID,bad household\n"
    "GUILD_HOUSEHOLD_SAMENAME,same household\nGUILD_HOUSEHOLD_ONEMANAGER,one manager\n"
    "GUILD_OFF_ERR1,managers %d\nGUILD_OFF_ERR2,senetors\nGUILD_OFF_ERR3,leader\nGUILD_OFF_ERR4,has manager\n"
    "GUILD_HOUSEHOLD_MANAGERUP_OFF1,leave household\nGUILD_OFFICIAL_NEWBIE,newbie\nGUILD_OFFICIAL_LEADER,leader\n"
    "MSG_ITEM_TYPE_ERROR,type error\n";

class GuildTest : public npctest::NpcTest {
 protected:
  void SetUp() override {
    npctest::NpcTest::SetUp();
    PutLanguage(kMessages);
    ASSERT_TRUE(StartLocalize());
    ASSERT_TRUE(StartSystems("guild = CGsGuildTest\n")) << All();
    system = FindGsGuild();
    ASSERT_NE(system, nullptr);
  }
  void TearDown() override {
    StopSystems();
    GetGuildConfig() = SGuildConfig();
    npctest::NpcTest::TearDown();
  }
  CGuildMember* Member(CGuild* g, uint64_t id, const char* name, uint8_t official) {
    CGuildMember* m = new CGuildMember();
    m->m_roleId = id;
    m->m_name = name;
    m->m_official = official;
    return g->AddMember(m, false);
  }

  CGsGuild* system = nullptr;
};

TEST_F(GuildTest, TheSystemIsAbstractAndTheAccessorsFindTheListedOne) {
  EXPECT_EQ(CGsGuild::CreateObject(), nullptr);
  EXPECT_EQ(GetGsGuild(), system);
  EXPECT_EQ(GetGsGuild2(), system);
  CGuild* g = system->CreateGuild(5);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(system->CreateGuild(0), nullptr);
  EXPECT_EQ(system->CreateGuild(5), g) << "an existing guild is kept";
  g->m_name = "Abc";
  EXPECT_EQ(system->FindGuildByName("Abc"), g);
  EXPECT_EQ(system->FindGuildByName("abc"), nullptr) << "case matters";
  EXPECT_EQ(system->FindGuild(6), nullptr);
  system->DeleteGuild(5);
  EXPECT_EQ(system->FindGuild(5), nullptr);
}

TEST_F(GuildTest, MembersJoinWithinTheCapacityAndLeaveByTheirId) {
  CGuild* g = system->CreateGuild(1);
  CGuildMember* zero = new CGuildMember();
  EXPECT_EQ(g->AddMember(zero, true), nullptr) << "role id 0";
  EXPECT_NE(zero, nullptr) << "the refused record stays with the caller";
  delete zero;
  for (uint64_t id = 1; id <= 10; ++id) ASSERT_NE(Member(g, id, "m", 0), nullptr);
  CGuildMember* eleventh = new CGuildMember();
  eleventh->m_roleId = 11;
  EXPECT_EQ(g->AddMember(eleventh, true), nullptr);
  EXPECT_EQ(eleventh, nullptr) << "a failed check deletes the record";
  EXPECT_EQ(g->m_lastError, "full");
  g->RemoveMember(3, 1);
  g->RemoveMember(99, 1);  // unknown: nothing
  EXPECT_EQ(g->GetMemberCount(), 9);
  CGuildMember* again = new CGuildMember();
  again->m_roleId = 4;
  EXPECT_EQ(g->AddMember(again, true), nullptr);
  EXPECT_EQ(g->m_lastError, "exists");
  EXPECT_EQ(g->FindMember(4)->m_pGuild, g);
}

TEST_F(GuildTest, ContributionAndMoneyStayWithinTheirCaps) {
  CGuild* g = system->CreateGuild(1);
  CGuildMember* m = Member(g, 1, "m", 0);
  m->m_contribution = GUILD_CONTRIBUTION_MAX - 10;
  m->AddContribution(100);
  EXPECT_EQ(m->m_contribution, GUILD_CONTRIBUTION_MAX);
  m->m_contribution = 5;
  m->AddContribution(2000000001u);
  EXPECT_EQ(m->m_contribution, 5) << "above the cap is ignored";
  m->DecContribution(50);
  EXPECT_EQ(m->m_contribution, 0);
  g->AddMoney(3000000000u);
  EXPECT_EQ(g->m_money, GUILD_MONEY_MAX);
  g->m_money = 10;
  g->DecMoney(11);
  EXPECT_EQ(g->m_money, 0);
  g->AddMoney(7);
  g->DecMoney(7);
  EXPECT_EQ(g->m_money, 0);
}

TEST_F(GuildTest, PerLevelListsNamesAndGrades) {
  struct {
    int level;
    int32_t members, households, bonus;
  } cases[] = {{0, 0, 0, 100}, {1, 10, 1, 100}, {3, 30, 3, 300}, {5, 50, 5, 300}, {6, 0, 0, 300}};
  for (const auto& c : cases) {
    EXPECT_EQ(GetGuildMemberCapacity(c.level), c.members) << c.level;
    EXPECT_EQ(GetGuildHouseholdCapacity(c.level), c.households) << c.level;
    EXPECT_EQ(GetGuildBonusEveryday(c.level), c.bonus) << c.level;
  }
  GetGuildConfig().maxLevel = 4;
  EXPECT_EQ(GetGuildMemberCapacity(5), 0) << "above GuildMaxLevel";
  EXPECT_EQ(GetGuildOfficialName(0), "newbie");
  EXPECT_EQ(GetGuildOfficialName(4), "leader");
  EXPECT_EQ(GetGuildOfficialName(5), "type error");
  struct {
    uint16_t position;
    int count, grade;
  } grades[] = {{5, 50, 5}, {5, 49, 4}, {60, 100, 1}, {20, 20, 3}, {40, 40, 2}, {1, 4, 1}};
  for (const auto& c : grades)
    EXPECT_EQ(GetGuildMemberGrade(c.position, c.count), c.grade) << c.position << " of " << c.count;
}

TEST_F(GuildTest, FoundingChecksRunInTheirOrder) {
  system->CreateGuild(9)->m_name = "Taken";
  GetGuildConfig().createNeedLev = 30;
  GetGuildConfig().createNeedMoney = 500000;
  struct {
    const char* what;
    std::string name;
    int level;
    int32_t money;
    bool inGuild;
    bool ok;
    const char* error;
  } cases[] = {
      {"in a guild beats level and money", "Ok", 1, 0, true, false, "in a guild"},
      {"level before money", "Ok", 29, 0, false, false, "level 30"},
      {"money shown in gold", "Ok", 30, 499999, false, false, "gold 50"},
      {"16 bytes pass", std::string(16, 'a'), 30, 500000, false, true, ""},
      {"17 bytes", std::string(17, 'a'), 30, 500000, false, false, "bad name"},
      {"empty", "", 30, 500000, false, false, "bad name"},
      {"a space", "a b", 30, 500000, false, false, "bad name"},
      {"a hyphen", "a-b", 30, 500000, false, false, "bad name"},
      {"double-byte characters", "\xb9\xab\xbb\xe1_1", 30, 500000, false, true, ""},
      {"an existing name", "Taken", 30, 500000, false, false, "name taken"},
  };
  for (const auto& c : cases) {
    CGameUser user;
    user.m_dbid = 77;
    user.m_data.m_level = static_cast<int16_t>(c.level);
    user.m_data.m_money = c.money;
    user.m_guildId = c.inGuild ? 9 : 0;
    EXPECT_EQ(system->CanCreateGuild(c.name, &user), c.ok) << c.what;
    EXPECT_EQ(system->GetLastError(), c.error) << c.what;
  }
  EXPECT_FALSE(system->CanCreateGuild("x", nullptr));
  EXPECT_EQ(system->GetLastError(), "");
}

TEST_F(GuildTest, DissolvingAndInvitingNeedTheRightMember) {
  CGuild* g = guildtest::MakeGuild(9, "G", 1, {{1, "boss", 4}, {2, "mass", 1}, {3, "manager", 2}});
  CGameUser boss, mass, manager, outsider, stranger;
  boss.m_dbid = 1;
  mass.m_dbid = 2;
  manager.m_dbid = 3;
  outsider.m_dbid = 4;
  for (CGameUser* u : {&boss, &mass, &manager}) u->m_guildId = 9;
  EXPECT_FALSE(system->CanDestroyGuild(&outsider));
  EXPECT_EQ(system->GetLastError(), "no guild");
  EXPECT_FALSE(system->CanDestroyGuild(&mass));
  EXPECT_EQ(system->GetLastError(), "no right");
  EXPECT_TRUE(system->CanDestroyGuild(&boss));
  g->m_deleteTime = 123;
  EXPECT_FALSE(system->CanDestroyGuild(&boss));
  EXPECT_EQ(system->GetLastError(), "dissolving");

  EXPECT_FALSE(system->CanInvite(&mass, &outsider));
  EXPECT_EQ(system->GetLastError(), "no right");
  outsider.m_data.m_faction = manager.m_data.m_faction;
  EXPECT_TRUE(system->CanInvite(&manager, &outsider));
  EXPECT_FALSE(system->CanInvite(&manager, &mass));
  EXPECT_EQ(system->GetLastError(), "has a guild");
  stranger.m_data.m_faction = static_cast<uint8_t>(manager.m_data.m_faction + 1);
  EXPECT_FALSE(system->CanInvite(&manager, &stranger));
  EXPECT_EQ(system->GetLastError(), "faction");
}

TEST_F(GuildTest, BulletinTitleAndManagementRules) {
  CGuild* g = system->CreateGuild(1);
  CGuildMember* leader = Member(g, 1, "l", 4);
  CGuildMember* senetor = Member(g, 2, "s", 3);
  CGuildMember* senetor2 = Member(g, 3, "s2", 3);
  CGuildMember* manager = Member(g, 4, "m", 2);
  CGuildMember* newbie = Member(g, 5, "n", 0);
  EXPECT_TRUE(g->CanSetBulletin(senetor, std::string(200, 'x')));
  EXPECT_FALSE(g->CanSetBulletin(senetor, std::string(201, 'x')));
  EXPECT_EQ(g->m_lastError, "too long");
  EXPECT_FALSE(g->CanSetBulletin(manager, "short"));
  EXPECT_EQ(g->m_lastError, "no right");
  EXPECT_FALSE(g->SetBulletin(manager, "x", true));
  EXPECT_TRUE(g->SetBulletin(leader, "hello", true));
  EXPECT_EQ(g->m_bulletin, "hello");
  EXPECT_EQ(g->m_changed, 1);

  EXPECT_TRUE(g->CanManageMember(senetor, manager));
  EXPECT_FALSE(g->CanManageMember(senetor, senetor2));
  EXPECT_FALSE(g->CanManageMember(leader, leader));
  EXPECT_EQ(g->m_lastError, "no right");
  EXPECT_FALSE(g->CanManageMember(nullptr, leader));
  EXPECT_EQ(g->m_lastError, "");

  EXPECT_TRUE(g->CanSetTitle(manager, manager, std::string(16, 't')));
  EXPECT_FALSE(g->CanSetTitle(manager, manager, std::string(17, 't')));
  EXPECT_EQ(g->m_lastError, "bad title");
  EXPECT_FALSE(g->CanSetTitle(newbie, newbie, "t"));
  EXPECT_EQ(g->m_lastError, "no right");
  EXPECT_TRUE(g->CanSetTitle(leader, senetor, "t"));
}

TEST_F(GuildTest, HouseholdRules) {
  CGuild* g = system->CreateGuild(1);
  CGuildMember* leader = Member(g, 1, "l", 4);
  CGuildMember* senetor = Member(g, 2, "s", 3);
  CGuildMember* manager = Member(g, 3, "m", 2);
  CGuildMember* manager2 = Member(g, 4, "m2", 2);
  CGuildMember* newbie = Member(g, 5, "n", 0);
  g->AddHousehold("one")->m_members = {3};
  g->AddHousehold("two");
  EXPECT_EQ(g->FindHouseholdManager(g->GetHousehold(0)), manager);
  EXPECT_EQ(g->GetHouseholdIndexOfMember(3), 0);
  EXPECT_EQ(g->FindHouseholdOfMemberName("m"), g->GetHousehold(0));
  EXPECT_EQ(g->GetHousehold(2), nullptr);
  // Names are compared byte for byte: no case folding, no prefix match.
  struct {
    const char* name;
    int index;
  } names[] = {{"one", 0}, {"two", 1}, {"One", -1}, {"on", -1}, {"one ", -1}, {"", -1}};
  for (const auto& n : names)
    EXPECT_EQ(g->FindHouseholdByName(n.name), n.index < 0 ? nullptr : g->GetHousehold(n.index)) << n.name;
  struct {
    const char* what;
    CGuildMember* actor;
    CGuildMember* target;
    int index;
    bool ok;
    const char* error;
  } cases[] = {
      {"index past the end", leader, newbie, 2, false, ""},
      {"already there", leader, manager, 0, false, ""},
      {"a manager to none", manager, newbie, -1, true, ""},
      {"a manager to a real one", manager, newbie, 1, false, "no right"},
      {"a senetor to a real one", senetor, newbie, 1, true, ""},
      {"a senetor has no household", leader, senetor, 1, false, "no right"},
      {"a second manager", leader, manager2, 0, false, "one manager"},
      {"a manager to an empty one", leader, manager2, 1, true, ""},
      {"an equal rank", manager2, manager, -1, false, "no right"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(g->CanSetHousehold(c.actor, c.target, c.index), c.ok) << c.what;
    EXPECT_EQ(g->m_lastError, c.error) << c.what;
  }
  EXPECT_FALSE(g->CanSetHouseholdName(manager, 0, "one"));
  EXPECT_EQ(g->m_lastError, "") << "its own name fails without a message";
  EXPECT_FALSE(g->CanSetHouseholdName(manager, 0, "two"));
  EXPECT_EQ(g->m_lastError, "same household");
  EXPECT_FALSE(g->CanSetHouseholdName(manager, 0, std::string(13, 'h')));
  EXPECT_EQ(g->m_lastError, "bad household");
  EXPECT_TRUE(g->CanSetHouseholdName(manager, 0, std::string(12, 'h')));
  EXPECT_FALSE(g->CanSetHouseholdName(newbie, 0, "x"));
  EXPECT_EQ(g->m_lastError, "no right");
}

TEST_F(GuildTest, OfficialAppointmentsKeepTheirLimits) {
  CGuild* g = system->CreateGuild(1);
  CGuildMember* leader = Member(g, 1, "l", 4);
  Member(g, 2, "s", 3);
  CGuildMember* a = Member(g, 3, "a", 1);
  CGuildMember* b = Member(g, 4, "b", 1);
  CGuildMember* c = Member(g, 5, "c", 1);
  g->AddHousehold("h")->m_members = {5};
  EXPECT_TRUE(g->CanSetOfficial(leader, a, 3)) << "a second senetor";
  a->m_official = 3;
  EXPECT_FALSE(g->CanSetOfficial(leader, b, 3));
  EXPECT_EQ(g->m_lastError, "senetors");
  EXPECT_EQ(b->m_official, 1) << "the count leaves the rank as it was";
  EXPECT_FALSE(g->CanSetOfficial(leader, leader, 3));
  EXPECT_EQ(g->m_lastError, "leader");
  EXPECT_FALSE(g->CanSetOfficial(a, b, 1));
  EXPECT_EQ(g->m_lastError, "no right");
  EXPECT_FALSE(g->CanSetOfficial(leader, b, 4));
  EXPECT_EQ(g->m_lastError, "leader");
  EXPECT_TRUE(g->CanSetOfficial(leader, c, 2)) << "one manager for one household";
  c->m_official = 2;
  EXPECT_FALSE(g->CanSetOfficial(leader, b, 2));
  EXPECT_EQ(g->m_lastError, "managers 1");
  c->m_official = 1;
  a->m_official = 1;
  EXPECT_FALSE(g->CanSetOfficial(leader, c, 3));
  EXPECT_EQ(g->m_lastError, "leave household") << "a second senetor, but one of a household";
}

TEST_F(GuildTest, TheGuildDataTravelsWhole) {
  CGuild* g = guildtest::MakeGuild(42, "Guild_1", 1, {{1, "boss", 4}, {2, "two", 0}});
  g->m_level = 3;
  g->m_bulletin = "news";
  g->m_deleteTime = 7;
  g->FindMember(2)->m_area = "town";
  g->FindMember(2)->m_contribution = 99;
  g->FindMember(2)->m_rankPosition = 12;
  g->AddHousehold("h")->m_members = {2};
  EvMemPacket p;
  p.BeginWrite();
  ASSERT_TRUE(g->Serialize(p));
  p.BeginRead();
  CGuild copy;
  ASSERT_TRUE(copy.Serialize(p));
  EXPECT_EQ(copy.m_guildId, 42u);
  EXPECT_EQ(copy.m_name, "Guild_1");
  EXPECT_EQ(copy.m_leader, 1u);
  EXPECT_EQ(copy.m_level, 3);
  EXPECT_EQ(copy.m_bulletin, "news");
  EXPECT_EQ(copy.m_deleteTime, 7);
  ASSERT_EQ(copy.GetMemberCount(), 2);
  CGuildMember* two = copy.FindMember(2);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->m_pGuild, &copy);
  EXPECT_EQ(two->m_area, "town");
  EXPECT_EQ(two->m_contribution, 99);
  EXPECT_EQ(two->m_rankPosition, 12);
  ASSERT_EQ(copy.GetHouseholdCount(), 1);
  EXPECT_EQ(copy.GetHousehold(0)->m_members, (std::vector<uint64_t>{2}));
}

TEST_F(GuildTest, LyingCountsAndShortDataAreRefused) {
  CGuild* g = guildtest::MakeGuild(42, "G", 1, {{1, "boss", 4}});
  g->AddHousehold("h");
  EvMemPacket whole;
  whole.BeginWrite();
  ASSERT_TRUE(g->Serialize(whole));
  const int size = whole.GetBytePosition();
  const std::string bytes(reinterpret_cast<const char*>(whole.GetByteBuffer()), static_cast<size_t>(size));
  // The member count sits after id, name "G" (2+2 bytes), leader, level,
  // empty bulletin (3 bytes) and delete time.
  const size_t countAt = 8 + 4 + 8 + 1 + 3 + 4;
  for (uint16_t lie : {uint16_t{2}, uint16_t{60000}}) {
    std::string forged = bytes;
    forged[countAt] = static_cast<char>(lie & 0xFF);
    forged[countAt + 1] = static_cast<char>(lie >> 8);
    EvMemPacket p;
    p.LoadRaw(forged.data(), static_cast<int>(forged.size()), nullptr, 0);
    CGuild read;
    EXPECT_FALSE(read.Serialize(p)) << lie;
    EXPECT_TRUE(p.IsError()) << lie;
    EXPECT_LE(read.GetMemberCount(), 1) << lie;
  }
  for (int cut = 0; cut < size; cut += 3) {
    EvMemPacket p;
    p.LoadRaw(bytes.data(), cut, nullptr, 0);
    CGuild read;
    EXPECT_FALSE(read.Serialize(p)) << cut;
  }
  std::vector<CGuildMember*> members = {g->FindMember(1)};
  struct {
    uint16_t count;
    bool ok;
  } blobs[] = {{0, false}, {1, true}, {2, false}, {1000, false}};
  for (const auto& c : blobs) {
    EvMemPacket p;
    p.BeginWrite();
    p.WriteU16(c.count);
    int32_t v = 5;
    int32_t extra = 6;
    uint16_t mark = 7;
    p.SerializeValue(v);
    p.SerializeValue(extra);
    p.SerializeValue(mark);
    p.BeginRead();
    EXPECT_EQ(CGuild::LoadMemberContribution(p, members), c.ok) << c.count;
  }
  EXPECT_EQ(g->FindMember(1)->m_contributionExtra, 6);
  EXPECT_EQ(g->FindMember(1)->m_contributionMark, 7);
  EvMemPacket reading;
  reading.BeginRead();
  EXPECT_FALSE(g->SaveMemberIds(reading)) << "the blobs are written only in write mode";
}

TEST_F(GuildTest, TheStoredBlobsLineUpByPosition) {
  CGuild* g = guildtest::MakeGuild(1, "G", 1, {{1, "a", 4}, {2, "b", 1}, {3, "c", 0}});
  EvMemPacket ids, data;
  ids.BeginWrite();
  data.BeginWrite();
  ASSERT_TRUE(g->SaveMemberIds(ids));
  ASSERT_TRUE(g->SaveMemberData(data));
  ids.BeginRead();
  data.BeginRead();
  uint16_t n1 = 0, n2 = 0;
  ids.SerializeValue(n1);
  data.SerializeValue(n2);
  ASSERT_EQ(n1, 3);
  ASSERT_EQ(n2, 3);
  for (int i = 0; i < 3; ++i) {
    uint64_t id = 0;
    ids.SerializeValue(id);
    std::string name, area, title;
    uint8_t level = 0, cls = 0, official = 0;
    data.SerializeStdString(name);
    data.SerializeValue(level);
    data.SerializeStdString(area);
    data.SerializeValue(cls);
    data.SerializeStdString(title);
    data.SerializeValue(official);
    ASSERT_NE(g->FindMember(id), nullptr);
    EXPECT_EQ(g->FindMember(id)->m_name, name) << i;
    EXPECT_EQ(g->FindMember(id)->m_official, official) << i;
  }
  EXPECT_FALSE(ids.IsError());
}

TEST_F(GuildTest, TheDatabaseRecordLoadsBackAndAMemberSizeMismatchIsNamed) {
  CGuild* g = guildtest::MakeGuild(5, "Stored", 1, {{1, "a", 4}, {2, "b", 1}, {3, "c", 0}});
  g->m_level = 2;
  g->FindMember(2)->m_contribution = 77;
  g->FindMember(2)->m_contributionMark = 9;
  g->AddHousehold("h")->m_members = {3};
  ev_base::EvDict record;
  ASSERT_TRUE(g->Save(&record));
  CGuild back;
  ASSERT_TRUE(back.Load(&record)) << All();
  EXPECT_EQ(back.m_guildId, 5u);
  EXPECT_EQ(back.m_name, "Stored");
  ASSERT_EQ(back.GetMemberCount(), 3);
  EXPECT_EQ(back.FindMember(2)->m_name, "b");
  EXPECT_EQ(back.FindMember(2)->m_contribution, 77);
  EXPECT_EQ(back.FindMember(2)->m_contributionMark, 9);
  EXPECT_EQ(back.FindMember(2)->m_online, 0);
  EXPECT_EQ(back.GetHouseholdCount(), 2) << "filled up to the level's capacity";
  EXPECT_EQ(back.GetHousehold(0)->m_members, (std::vector<uint64_t>{3}));

  // Three ids against two data records.
  CGuild* two = guildtest::MakeGuild(6, "Two", 1, {{1, "a", 4}, {2, "b", 1}});
  ev_base::EvDict shortRecord;
  ASSERT_TRUE(two->Save(&shortRecord));
  shortRecord.GetOrAdd("member")->Assign(record.Get("member"));
  shortRecord.Find("membercontrib")->Clear();
  lines.clear();
  CGuild mismatched;
  EXPECT_FALSE(mismatched.Load(&shortRecord));
  EXPECT_TRUE(Logged("ERRO [CGuild::Load] memberSize Error! (size1 = 3, size2 = 2) \n")) << All();

  ev_base::EvDict noIcon;
  ASSERT_TRUE(two->Save(&noIcon));
  noIcon.Find("icon")->Clear();
  lines.clear();
  CGuild iconless;
  EXPECT_FALSE(iconless.Load(&noIcon));
  EXPECT_TRUE(lines.empty()) << All();
}

TEST_F(GuildTest, MembersWithEmptyNameAreaAndTitleLoadBack) {
  // The least records: nothing but three empty strings and three bytes.
  CGuild* g = guildtest::MakeGuild(7, "Bare", 1, {{1, "", 4}, {2, "", 0}});
  ev_base::EvDict record;
  ASSERT_TRUE(g->Save(&record));
  CGuild back;
  ASSERT_TRUE(back.Load(&record)) << All();
  ASSERT_EQ(back.GetMemberCount(), 2);
  EXPECT_EQ(back.FindMember(1)->m_official, 4);
  EXPECT_EQ(back.FindMember(2)->m_name, "");

  // The data blob alone: two such records are 24 bytes after the count.
  EvMemPacket data;
  data.BeginWrite();
  ASSERT_TRUE(g->SaveMemberData(data));
  EXPECT_EQ(data.GetBytePosition(), 2 + 2 * 12);
  data.BeginRead();
  std::vector<CGuildMember> members;
  ASSERT_TRUE(CGuild::LoadMemberData(data, members));
  EXPECT_EQ(members.size(), 2u);
}

TEST_F(GuildTest, ABlobThatIsNoSavedPacketIsNeverReadAsTheBlobBeforeIt) {
  CGuild* g = guildtest::MakeGuild(5, "Stored", 1, {{1, "a", 4}, {2, "b", 1}});
  g->m_userData.GetOrAdd("note")->AllocString("kept");
  ev_base::EvDict record;
  ASSERT_TRUE(g->Save(&record));
  ASSERT_NE(record.Find("userdata"), nullptr);
  CGuild back;
  ASSERT_TRUE(back.Load(&record)) << All();
  EXPECT_EQ(back.m_userData.GetString("note", ""), "kept") << "the user data travels with the record";
  // A household value that is no saved packet: the member data read just
  // before must not be taken for it.
  const uint8_t junk[] = {1, 2, 3};
  record.GetOrAdd("household")->SetBufferBytes(junk, sizeof junk);
  lines.clear();
  CGuild broken;
  EXPECT_FALSE(broken.Load(&record));
  EXPECT_TRUE(Logged("ERRO [CGuild::Load] _LoadDatabase_HouseHold Error!\n")) << All();
  EXPECT_EQ(broken.GetHouseholdCount(), 0);
}

TEST_F(GuildTest, TheWarehouseIsTheTerritorysBankOfOne4By6Bag) {
  CGuild* g = system->CreateGuild(8);
  EXPECT_EQ(g->GetTerritory(), nullptr);
  CGuildTerritory* t = system->AddTerritory(2, 8);
  EXPECT_EQ(g->GetTerritory(), t);
  EXPECT_EQ(system->GetTerritoryOwner(2), 8u);
  ASSERT_NE(t->GetBank(), nullptr);
  ASSERT_EQ(t->GetBank()->GetBagCount(), 1);
  EXPECT_EQ(t->GetBank()->GetStorageKind(), CItemBags::STORAGE_GUILD_BANK);
  EXPECT_EQ(t->DecMoney(5, false), 0);
  EXPECT_EQ(t->GetMoney(), 0);
  EXPECT_EQ(t->AddMoney(1900000000, false), 1900000000);
  EXPECT_EQ(t->AddMoney(200000000, false), 100000000);
  EXPECT_EQ(t->GetMoney(), GUILD_MONEY_MAX);
  CGameUser user;
  user.m_guildId = 8;
  EXPECT_EQ(user.GetContainer(2), t->GetBank());
  user.m_guildId = 9;
  EXPECT_EQ(user.GetContainer(2), nullptr) << "an unknown guild: no warehouse";
}

// ---- "config/guild.lua" ----

using guildtest::kBuildingTitles;
using guildtest::kTerritoryTitles;
const char kSlots[] = "1;1;1;1,2;2;2;2,3;3;3;3,4;4;4;4,5;5;5;5,6;6;6;6,7;7;7;7";

class GuildConfigTest : public npctest::NpcTest {
 protected:
  void SetUp() override {
    npctest::NpcTest::SetUp();
    PutLanguage();
    ASSERT_TRUE(StartLocalize());
    Put("local/chs/guild/guild_building.csv", std::string(kBuildingTitles) + "1,Hall,,1,,,1;2,,4,2,1;2,3;4,5;6,\n");
    Put("local/chs/guild/guild_building_pos.csv",
        std::string(kTerritoryTitles) + "3,1,Vale,2," + kSlots + ",8;80;81;82\n");
    Put("local/chs/npc/guild_pet.csv", "ID,LEV,NEXT_LEV_TIME\n1,1,2\n");
  }
  void TearDown() override {
    StopSystems();
    GetGuildConfig() = SGuildConfig();
    npctest::NpcTest::TearDown();
  }
  static std::string Script(const std::string& members, const std::string& households) {
    return "GuildMaxLevel = 5\nGuildCreateNeedLev = 31\nGuildTerrEnable = false\nGuildSpiritImmolateExp = 0.25\n"
           "GuildMemberCapacity = {" + members + "}\nGuildHouseHoldCapacity = {" + households + "}\n"
           "GuildBonusEveryday = {7}\n";
  }
};

TEST_F(GuildConfigTest, TheScriptSetsTheValuesAndTheLanguageCopyWins) {
  Put("local/common/config/guild.lua", Script("1,2,3,4,5", "1,1,1,1,1"));
  ASSERT_TRUE(StartSystems("guild = CGsGuildLoaded\n")) << All();
  const SGuildConfig& c = GetGuildConfig();
  EXPECT_EQ(c.createNeedLev, 31);
  EXPECT_FALSE(c.terrEnable);
  EXPECT_FLOAT_EQ(c.spiritImmolateExp, 0.25f);
  EXPECT_EQ(c.createNeedMoney, 0) << "a missing key reads as 0";
  EXPECT_EQ(GetGuildMemberCapacity(5), 5);
  EXPECT_EQ(GetGuildBonusEveryday(3), 7);
  Put("local/chs/config/guild.lua", Script("9,9,9,9,9", "1,1,1,1,1"));
  ASSERT_TRUE(StartSystems("guild = CGsGuildLoaded\n")) << All();
  EXPECT_EQ(GetGuildMemberCapacity(1), 9);
}

TEST_F(GuildConfigTest, WrongListsOrABrokenScriptStopTheStartWithTheirLine) {
  struct {
    const char* what;
    std::string script;
    const char* line;
  } cases[] = {
      {"four households", Script("1,2,3,4,5", "1,1,1,1"),
       "ERRO [CGsGuild::Init] GuildHouseHoldCapacity.size() != GuildMaxLevel\n"},
      {"six members", Script("1,2,3,4,5,6", "1,1,1,1,1"),
       "ERRO [CGsGuild::Init] GuildMemberCapacity.size() != GuildMaxLevel\n"},
      {"a broken script", "GuildMaxLevel = = 5\n", "ERRO [CGsGuild::Init] Load guild.lua ERROR!\n"},
  };
  for (const auto& c : cases) {
    Put("local/common/config/guild.lua", c.script);
    lines.clear();
    EXPECT_FALSE(StartSystems("guild = CGsGuildLoaded\n")) << c.what;
    EXPECT_TRUE(Logged(c.line)) << c.what << All();
  }
}

TEST_F(GuildConfigTest, AMissingTableStopsTheStartWithItsLine) {
  Put("local/common/config/guild.lua", Script("1,2,3,4,5", "1,1,1,1,1"));
  ASSERT_TRUE(StartSystems("guild = CGsGuildLoaded\n")) << All();
  CGsGuild* guild = FindGsGuild();
  ASSERT_NE(guild->GetBuildingTable()->Find(1), nullptr);
  EXPECT_EQ(guild->GetTerritoryTable()->Find(3)->FindSlot(8)->classId, 8);
  ASSERT_NE(GetGuildPetTable(), nullptr);
  EXPECT_EQ(GetGuildPetTable()->Find(1)->NEXT_LEV_TIME, 7200) << "hours kept in seconds";
  struct {
    const char* file;
    const char* line;
  } cases[] = {{"local/chs/npc/guild_pet.csv", "ERRO 初始化 [small_pet] 表格出错\n"},
               {"local/chs/guild/guild_building_pos.csv", "ERRO Init table [guild_building_pos.csv] FAILED\n"},
               {"local/chs/guild/guild_building.csv", "ERRO Init table [guild_building.csv] FAILED\n"}};
  for (const auto& c : cases) {
    std::remove(c.file);
    lines.clear();
    EXPECT_FALSE(StartSystems("guild = CGsGuildLoaded\n")) << c.file;
    EXPECT_TRUE(Logged(c.line)) << c.file << All();
  }
}

TEST_F(GuildConfigTest, BuildingRowsPadTheirListsAndRefuseWrongLengths) {
  struct {
    const char* what;
    std::string row;
    bool ok;
    const char* line;
  } cases[] = {
      {"money padded to max level", "1,H,,1,,,1,,4,3,,10;20,,20|5;30|10", true, nullptr},
      {"more money entries than levels", "1,H,,1,,,1,,4,3,,10;20;30;40,,", false,
       "ERRO [CGameResTable_GuildBuilding::LoadLine] 升级需要的 时间/金钱/繁荣度 与 最大等级 不一致\n"},
      {"a member rule of three numbers", "1,H,,1,,,1,,4,3,,,,20|5|1", false, ""},
      {"two needs, one level", "1,H,,1,,2;3,1,1,4,3,,,,", false,
       "ERRO [CGameResTable_GuildBuilding::LoadLine] Condition_Need 个数与 Condition_NeedLevel 个数不一致\n"},
  };
  for (const auto& c : cases) {
    const std::string text = std::string(kBuildingTitles) + c.row + "\n";
    CGameResTable_GuildBuilding table;
    lines.clear();
    EXPECT_EQ(table.LoadFromMemory("b.csv", text.data(), static_cast<int>(text.size()), false, nullptr, nullptr), c.ok)
        << c.what;
    if (c.line && *c.line) {
      EXPECT_TRUE(Logged(c.line)) << c.what << All();
    }
    if (!c.ok) continue;
    const CGuildBuildingClass* b = table.Find(1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_money, (std::vector<int32_t>{10, 20, 0}));
    EXPECT_EQ(b->m_buildTime, (std::vector<int32_t>{0, 0, 0}));
    ASSERT_EQ(b->m_memberLevel.size(), 3u);
    EXPECT_EQ(b->m_memberLevel[1].level, 30);
    EXPECT_EQ(b->m_memberLevel[1].count, 10);
    EXPECT_EQ(b->m_memberLevel[2].level, 0);
  }
}

TEST_F(GuildConfigTest, TerritoryRowsNeedEightSlotsOfFourNumbers) {
  struct {
    const char* what;
    std::string last;
    bool ok;
  } cases[] = {{"an empty eighth cell", "", false}, {"three numbers", "5;100;200", false}, {"five numbers", "7;10;20;30;99", true}};
  for (const auto& c : cases) {
    const std::string text = std::string(kTerritoryTitles) + "9,1,Vale,1," + kSlots + "," + c.last + "\n";
    CGameResTable_GuildTerritory table;
    lines.clear();
    EXPECT_EQ(table.LoadFromMemory("t.csv", text.data(), static_cast<int>(text.size()), false, nullptr, nullptr), c.ok)
        << c.what;
    if (!c.ok) {
      EXPECT_TRUE(Logged("ERRO 公会领地9错误!\n")) << c.what << All();
      continue;
    }
    const SGuildBuildingSlot* slot = table.Find(9)->FindSlot(8);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->classId, 7);
    EXPECT_EQ(slot->x, 10);
    EXPECT_EQ(slot->y, 20);
    EXPECT_EQ(slot->z, 30);
    EXPECT_TRUE(table.Find(9)->m_open);
  }
}

// A second file laid over the tables reads no cell of a territory and no
// cell of a building; the building's length checks still hold on the record
// already there.
TEST_F(GuildConfigTest, AnOverlayFileReadsNoCellsOfEitherTable) {
  const std::string base = std::string(kTerritoryTitles) + "9,1,Vale,1," + kSlots + ",7;10;20;30\n";
  const std::string over = std::string(kTerritoryTitles) + "9,0,Other,4,,,,,,,,\n";
  CGameResTable_GuildTerritory territories;
  ASSERT_TRUE(territories.LoadFromMemory("t.csv", base.data(), static_cast<int>(base.size()), false, nullptr, nullptr))
      << All();
  lines.clear();
  EXPECT_TRUE(territories.LoadFromMemory("t2.csv", over.data(), static_cast<int>(over.size()), true, nullptr, nullptr))
      << "empty slot cells pass in overlay mode" << All();
  EXPECT_FALSE(Logged("ERRO 公会领地9错误!\n")) << All();
  const CGuildTerritoryClass* t = territories.Find(9);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->m_open);
  EXPECT_EQ(t->m_name, "Vale");
  EXPECT_EQ(t->m_faction, 1);
  ASSERT_NE(t->FindSlot(8), nullptr);
  EXPECT_EQ(t->FindSlot(8)->classId, 7);

  const std::string building = std::string(kBuildingTitles) + "1,Hall,,1,,,1,,4,3,,10;20,,\n";
  const std::string buildingOver = std::string(kBuildingTitles) + "1,Other,,2,,2;3,1,,4,1,,10;20;30;40,,\n";
  CGameResTable_GuildBuilding buildings;
  ASSERT_TRUE(buildings.LoadFromMemory("b.csv", building.data(), static_cast<int>(building.size()), false, nullptr,
                                       nullptr))
      << All();
  lines.clear();
  EXPECT_TRUE(buildings.LoadFromMemory("b2.csv", buildingOver.data(), static_cast<int>(buildingOver.size()), true,
                                       nullptr, nullptr))
      << "the record already there passes its checks" << All();
  const CGuildBuildingClass* b = buildings.Find(1);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->m_name, "Hall");
  EXPECT_EQ(b->m_maxLevel, 3);
  EXPECT_EQ(b->m_money, (std::vector<int32_t>{10, 20, 0}));
  EXPECT_TRUE(b->m_requiredBuildings.empty());
}

TEST_F(GuildConfigTest, TheShippedScriptLoads) {
  for (const char* file : {"local/common/config/guild.lua", "local/chs/guild/guild_building.csv",
                           "local/chs/guild/guild_building_pos.csv", "local/chs/npc/guild_pet.csv"})
    Put(file, evtest::ReadFileBytes((std::string(EV_CLIENT_DIR "/") + file).c_str()));
  ASSERT_TRUE(StartSystems("guild = CGsGuildLoaded\n")) << All();
  EXPECT_EQ(GetGuildConfig().maxLevel, 5);
  EXPECT_EQ(GetGuildConfig().createNeedMoney, 500000);
  EXPECT_GT(GetGuildMemberCapacity(5), 0);
}

}  // namespace

}  // namespace gs_guild_test
