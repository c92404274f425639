// The guild pet record: its network and stored forms with the counts and
// values they refuse or drop, the feeders and the tenants drawn from them,
// the take-over check with its refusal texts, the sacrifice hint, the
// level-table sums and the guild's pet finder.
#include "shared/gs_guild/guild_pet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <string>

#include "base/core/ev_mem_packet.h"
#include "base/core/ev_random.h"
#include "base/data/ev_dict.h"
#include "shared/gs_guild/gs_guild.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_team/team_data.h"
#include "../gs_npc/game_npc_fixture.h"

using ev_base::EvMemPacket;

namespace {

CGuildPetInfo SamplePet() {
  CGuildPetInfo pet;
  pet.m_ownerGuild = 0x1122334455ull;
  pet.m_leader = 77;
  pet.m_leaderName = "Lead";
  pet.m_displayName = "Spirit";
  pet.m_resId = 3001;
  pet.m_level = 4;
  pet.m_exp = 123;
  pet.m_energy = 5000;
  pet.m_food = 9;
  pet.m_tenants = {"Ann", "", "Bob"};
  pet.m_skills = {11, 12};
  pet.m_feeders = {{5, "Ann", 40}, {6, "Bob", 60}};
  pet.m_petIndex = 0x99887766ull;
  pet.m_deleted = 1;
  return pet;
}

// The bytes the writer put, ready for reading.
std::unique_ptr<EvMemPacket> Written(CGuildPetInfo pet) {
  EvMemPacket w;
  w.BeginWrite();
  EXPECT_TRUE(pet.Serialize(&w));
  auto r = std::make_unique<EvMemPacket>();
  r->LoadRaw(w.GetByteBuffer(), w.GetBytePosition(), nullptr, 0);
  r->BeginRead();
  return r;
}

TEST(GuildPetInfoTest, StartsWithItsInitialValues) {
  CGuildPetInfo pet;
  EXPECT_EQ(pet.m_level, 1);
  EXPECT_EQ(pet.m_energy, 0);
  EXPECT_EQ(pet.m_npcId, 0u);
  EXPECT_TRUE(pet.m_tenants.empty());
  EXPECT_FALSE(pet.IsTenant(nullptr));
  EXPECT_EQ(pet.GetNpc(), nullptr);
}

TEST(GuildPetInfoTest, TheNetworkFormTravelsWholeAndKeepsEmptyTenantNames) {
  auto r = Written(SamplePet());
  CGuildPetInfo back;
  back.m_tenants = {"old"};
  back.m_skills = {1, 2, 3};
  ASSERT_TRUE(back.Serialize(r.get()));
  EXPECT_EQ(back.m_ownerGuild, 0x1122334455ull);
  EXPECT_EQ(back.m_leader, 77u);
  EXPECT_EQ(back.m_leaderName, "Lead");
  EXPECT_EQ(back.m_displayName, "Spirit");
  EXPECT_EQ(back.m_resId, 3001);
  EXPECT_EQ(back.m_level, 4);
  EXPECT_EQ(back.m_exp, 123);
  EXPECT_EQ(back.m_energy, 5000);
  EXPECT_EQ(back.m_food, 9);
  EXPECT_EQ(back.m_tenants, (std::vector<std::string>{"Ann", "", "Bob"})) << "the list is replaced, empty names kept";
  EXPECT_EQ(back.m_skills, (std::vector<int32_t>{11, 12}));
  EXPECT_TRUE(back.m_feeders.empty()) << "feeders do not travel";
  EXPECT_EQ(back.m_petIndex, 0u) << "nor the pet index";
}

TEST(GuildPetInfoTest, ShortOrLyingNetworkFormsRaiseTheFlag) {
  EvMemPacket w;
  w.BeginWrite();
  CGuildPetInfo pet = SamplePet();
  ASSERT_TRUE(pet.Serialize(&w));
  const std::vector<uint8_t> whole(w.GetByteBuffer(), w.GetByteBuffer() + w.GetBytePosition());
  // Where the tenant count sits: after the ids, two strings and five values.
  const size_t countAt = 8 + 8 + (2 + 5) + (2 + 7) + 5 * 4;
  struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"cut in the values", std::vector<uint8_t>(whole.begin(), whole.begin() + 30)},
      {"cut before the skills", std::vector<uint8_t>(whole.begin(), whole.end() - 12)},
      {"a tenant count of a million", whole},
  };
  uint32_t lie = 1000000;
  std::memcpy(&cases[2].bytes[countAt], &lie, 4);
  for (auto& c : cases) {
    EvMemPacket r;
    r.LoadRaw(c.bytes.data(), static_cast<int>(c.bytes.size()), nullptr, 0);
    r.BeginRead();
    CGuildPetInfo back;
    EXPECT_FALSE(back.Serialize(&r)) << c.what;
    EXPECT_TRUE(r.IsError()) << c.what;
    EXPECT_LE(back.m_tenants.size(), 3u) << c.what;
  }
}

TEST(GuildPetInfoTest, NullRecordsAndPacketsAreAssertions) {
  CGuildPetInfo pet;
  EXPECT_THROW(pet.Serialize(nullptr), const char*);
  EXPECT_THROW(pet.SerializeRecord(nullptr, true), const char*);
}

TEST(GuildPetInfoTest, TheStoredRecordLoadsBackWithoutEmptyTenants) {
  ev_base::EvDict dict;
  CGuildPetInfo pet = SamplePet();
  ASSERT_TRUE(pet.SerializeRecord(&dict, false));
  EXPECT_EQ(dict.GetInt("spiritlev", 0), 4);
  CGuildPetInfo back;
  ASSERT_TRUE(back.SerializeRecord(&dict, true));
  EXPECT_EQ(back.m_resId, 3001);
  EXPECT_EQ(back.m_ownerGuild, 0x1122334455ull);
  EXPECT_EQ(back.m_petIndex, 0x99887766ull);
  EXPECT_EQ(back.m_deleted, 1);
  EXPECT_EQ(back.m_leader, 77u);
  EXPECT_EQ(back.m_leaderName, "Lead");
  ASSERT_EQ(back.m_feeders.size(), 2u);
  EXPECT_EQ(back.m_feeders[1].name, "Bob");
  EXPECT_EQ(back.m_feeders[1].amount, 60);
  EXPECT_EQ(back.m_tenants, (std::vector<std::string>{"Ann", "Bob"})) << "a stored empty name is no tenant";
  EXPECT_EQ(back.m_skills, (std::vector<int32_t>{11, 12}));
  EXPECT_EQ(back.m_displayName, "") << "the display name is not stored";
}

TEST(GuildPetInfoTest, StoredValuesOfOtherKindsReadAsTheRulesSay) {
  ev_base::EvDict dict;
  CGuildPetInfo pet = SamplePet();
  ASSERT_TRUE(pet.SerializeRecord(&dict, false));
  struct {
    const char* key;
    int kind;
    double value;
  } cases[] = {{"spiritexp", ev_base::EVDICT_FLOAT, 7.9}, {"deleted", ev_base::EVDICT_INT, 0x100},
               {"spiritfood", ev_base::EVDICT_STRING, 0}};
  for (const auto& c : cases) {
    ev_base::EvDictValue* v = dict.GetOrAdd(c.key);
    v->Clear();
    if (c.kind == ev_base::EVDICT_FLOAT) {
      v->m_iType = ev_base::EVDICT_FLOAT;
      v->m_data.f = static_cast<float>(c.value);
    } else if (c.kind == ev_base::EVDICT_INT) {
      v->m_iType = ev_base::EVDICT_INT;
      v->m_data.i = static_cast<int32_t>(c.value);
    } else {
      v->AllocString("12");
    }
  }
  CGuildPetInfo back;
  ASSERT_TRUE(back.SerializeRecord(&dict, true));
  EXPECT_EQ(back.m_exp, 7) << "a float is truncated";
  EXPECT_EQ(back.m_deleted, 0) << "only the first byte of an int counts";
  EXPECT_EQ(back.m_food, 0) << "a string reads as 0";
}

TEST(GuildPetInfoTest, AStoredFloatWithNoIntegerReadsZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const std::pair<float, int64_t> cases[] = {{7.9f, 7}, {1e30f, 0}, {-3.19e38f, 0}, {nan, 0}, {inf, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.first));
    ev_base::EvDict dict;
    ASSERT_TRUE(SamplePet().SerializeRecord(&dict, false));
    ev_base::EvDictValue* v = dict.GetOrAdd("spiritexp");
    v->Clear();
    v->m_iType = ev_base::EVDICT_FLOAT;
    v->m_data.f = c.first;
    CGuildPetInfo back;
    ASSERT_TRUE(back.SerializeRecord(&dict, true));
    EXPECT_EQ(back.m_exp, c.second);
  }
}

TEST(GuildPetInfoTest, AMissingBinaryValueStopsLoadingWithTheScalarsSet) {
  for (const char* key : {"spiritmaster", "feeder", "tenant", "skills"}) {
    ev_base::EvDict dict;
    CGuildPetInfo pet = SamplePet();
    ASSERT_TRUE(pet.SerializeRecord(&dict, false));
    dict.Remove(key);
    CGuildPetInfo back;
    EXPECT_FALSE(back.SerializeRecord(&dict, true)) << key;
    EXPECT_EQ(back.m_level, 4) << key;
    EXPECT_EQ(back.m_energy, 5000) << key;
  }
}

// ---- with creatures in a world ----

class GuildPetWorldTest : public npctest::GameNpcTest {
 protected:
  void SetUp() override {
    moreSystems = "guild = CGsGuildTest\nteam = CGameSystemTeamTest\n";
    messages +=
        "msg_guild_pet_sleep,asleep\nmsg_pet_guild_busy,busy\nmsg_guild_pet_desc,desc\n"
        "msg_pet_immolate_miss,miss\nmsg_pet_immolate_self_guild,self guild\n";
    npctest::GameNpcTest::SetUp();
    Row(3001).AIType = "guild_pet";
  }
  CGameUser* Named(const char* name) {
    CGameUser* u = User();
    u->GetData().m_name = name;
    return u;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& c : chattest::ChatTestSystem::Calls()) out.push_back(c.text);
    return out;
  }
};

TEST_F(GuildPetWorldTest, FeedingAddsUpPerMember) {
  CGuildPetInfo pet;
  CGameUser* a = Named("Ann");
  CGameUser* b = Named("Bob");
  EXPECT_EQ(pet.AddFeed(a, 10), 10);
  EXPECT_EQ(pet.AddFeed(a, 5), 15);
  EXPECT_EQ(pet.AddFeed(b, 3), 3);
  SGuildPetFeeder found;
  ASSERT_TRUE(pet.FindFeeder(a, found));
  EXPECT_EQ(found.name, "Ann");
  EXPECT_EQ(found.amount, 15);
  EXPECT_EQ(found.roleId, static_cast<uint64_t>(a->m_dbid));
  EXPECT_FALSE(pet.FindFeeder(User(), found));
  EXPECT_EQ(pet.m_feeders.size(), 2u);
}

TEST_F(GuildPetWorldTest, TenantsAreDrawnFromTheLargestFeeders) {
  EvSRand(12345);
  struct {
    int feeders;
    size_t tenants;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {25, 2}};
  for (const auto& c : cases) {
    for (int round = 0; round < 20; ++round) {
      CGuildPetInfo pet;
      for (int i = 0; i < c.feeders; ++i)
        pet.m_feeders.push_back({static_cast<uint64_t>(i + 1), "f" + std::to_string(i), (i * 37) % 25 + 1});
      // The 20 largest amounts of this set.
      std::vector<SGuildPetFeeder> sorted = pet.m_feeders;
      std::sort(sorted.begin(), sorted.end(), [](auto& x, auto& y) { return x.amount > y.amount; });
      std::set<std::string> top;
      for (size_t i = 0; i < sorted.size() && i < 20; ++i) top.insert(sorted[i].name);
      pet.m_tenants = {"stale"};
      pet.PickTenants();
      ASSERT_EQ(pet.m_tenants.size(), c.tenants) << c.feeders;
      if (c.tenants == 2) {
        EXPECT_NE(pet.m_tenants[0], pet.m_tenants[1]) << c.feeders;
      }
      for (const std::string& name : pet.m_tenants) EXPECT_TRUE(top.count(name)) << name << " of " << c.feeders;
    }
  }
}

TEST_F(GuildPetWorldTest, FeedersSharingOneNameGiveOneTenantAndTheDrawEnds) {
  CGuildPetInfo pet;
  pet.m_feeders = {{1, "Twin", 5}, {2, "Twin", 9}};
  pet.PickTenants();
  EXPECT_EQ(pet.m_tenants, (std::vector<std::string>{"Twin"}));
}

TEST_F(GuildPetWorldTest, TakingTheLeadFollowsEnergyOwnershipAndFeeding) {
  CGameNpc* npc = Spawn(3001);
  ASSERT_NE(npc, nullptr);
  CGameUser* ann = Named("Ann");
  CGameUser* bob = Named("Bob");
  CGameUser* eve = Named("Eve");
  struct {
    const char* what;
    int32_t energy;
    CGameUser* owner;
    int32_t annAmount, bobAmount;
    bool npcThere;
    CGameUser* asker;
    bool answer;
    const char* told;
  } cases[] = {
      {"not a tenant", 5000, nullptr, 0, 0, true, eve, false, nullptr},
      {"no NPC", 5000, nullptr, 0, 0, false, ann, false, nullptr},
      {"energy 1000 sleeps", 1000, nullptr, 0, 0, true, ann, false, "asleep"},
      {"energy 1001, no owner", 1001, nullptr, 0, 0, true, ann, true, nullptr},
      {"already the owner", 5000, ann, 0, 0, true, ann, false, nullptr},
      {"the owner is no tenant", 5000, eve, 0, 0, true, ann, true, nullptr},
      {"50 against a leader of 50", 5000, bob, 50, 50, true, ann, false, "busy"},
      {"51 against a leader of 50", 5000, bob, 51, 50, true, ann, true, nullptr},
      {"no record against none", 5000, bob, 0, 0, true, ann, false, "busy"},
  };
  for (const auto& c : cases) {
    CGuildPetInfo pet;
    pet.m_tenants = {"Ann", "Bob"};
    pet.m_energy = c.energy;
    pet.m_npcId = c.npcThere ? static_cast<uint32_t>(npc->GetObjectId()) : 0;
    if (c.annAmount) pet.AddFeed(ann, c.annAmount);
    if (c.bobAmount) pet.AddFeed(bob, c.bobAmount);
    npc->SetOwner(c.owner, false);
    chattest::ChatTestSystem::Calls().clear();
    EXPECT_EQ(pet.CanTakeLead(c.asker), c.answer) << c.what;
    const std::vector<std::string> texts = Texts();
    if (c.told) {
      ASSERT_EQ(texts.size(), 1u) << c.what;
      EXPECT_EQ(texts[0], c.told) << c.what;
      EXPECT_EQ(chattest::ChatTestSystem::Calls()[0].channel, 7) << c.what;
      EXPECT_EQ(chattest::ChatTestSystem::Calls()[0].flags, 17) << c.what;
    } else {
      EXPECT_TRUE(texts.empty()) << c.what;
    }
  }
  npc->SetOwner(nullptr, false);
}

TEST_F(GuildPetWorldTest, TheModelStaysWithFewerThanThreeModels) {
  CGameNpc* npc = Spawn(3001);
  ASSERT_NE(npc, nullptr);
  rows->Add(3001).ModelID = {5, 6};
  CGuildPetInfo pet;
  pet.m_npcId = static_cast<uint32_t>(npc->GetObjectId());
  pet.m_level = 51;
  const SModel* before = npc->GetModel();
  pet.UpdateModel();
  EXPECT_EQ(npc->GetModel(), before);
  EXPECT_EQ(pet.GetNpc(), npc);
}

TEST_F(GuildPetWorldTest, TheModelSwitchesWithTheSpiritLevelThroughTheModelTable) {
  // A model table of our own for the switch; the process's table comes back.
  CGameResTableModel* saved = g_creTables.pModel;
  static const char kModels[] = "ID,modelRadius\n11,20\n12,30\n13,40\n";
  CGameResTableModel models;
  ASSERT_TRUE(models.LoadFromMemory("models.csv", kModels, sizeof kModels - 1, false, nullptr, nullptr));
  g_creTables.pModel = &models;
  struct Restore {
    CGameResTableModel* table;
    ~Restore() { g_creTables.pModel = table; }
  } restore{saved};

  CGameNpc* npc = Spawn(3001);
  ASSERT_NE(npc, nullptr);
  rows->Add(3001).ModelID = {11, 12, 13};
  CGuildPetInfo pet;
  pet.m_npcId = static_cast<uint32_t>(npc->GetObjectId());
  pet.m_level = 40;
  npc->m_pModel = nullptr;
  pet.UpdateModel();
  EXPECT_EQ(npc->GetModel(), nullptr) << "a pet without a present model keeps none";
  ASSERT_TRUE(npc->SetModel(11));
  const struct {
    int32_t level;
    int model;
  } cases[] = {{1, 11}, {30, 11}, {31, 12}, {50, 12}, {51, 13}, {120, 13}, {30, 11}, {51, 13}};
  for (const auto& c : cases) {
    pet.m_level = c.level;
    pet.UpdateModel();
    ASSERT_NE(npc->GetModel(), nullptr) << c.level;
    EXPECT_EQ(npc->GetModel()->id, c.model) << c.level;
  }
  // A third model missing from the table: the switch is refused with its
  // line and the present model stays.
  rows->Add(3001).ModelID = {11, 12, 99};
  lines.clear();
  pet.m_level = 31;
  pet.UpdateModel();
  pet.m_level = 51;
  pet.UpdateModel();
  ASSERT_NE(npc->GetModel(), nullptr);
  EXPECT_EQ(npc->GetModel()->id, 12);
  EXPECT_NE(All().find("set a model 99 that lost"), std::string::npos) << All();
  npc->m_pModel = nullptr;
}

TEST_F(GuildPetWorldTest, TheSacrificeHintFollowsGuildTeamAndTarget) {
  CGsGuild* guilds = FindGsGuild();
  ASSERT_NE(guilds, nullptr);
  CGuild* guild = guilds->CreateGuild(9);
  CGameUser* boss = Named("Boss");
  CGameUser* mate = Named("Mate");
  CGameUser* stranger = Named("Stranger");
  boss->m_guildId = mate->m_guildId = 9;
  guild->m_leader = static_cast<uint64_t>(boss->m_dbid);
  for (CGameUser* u : {boss, mate}) {
    CGuildMember* m = new CGuildMember();
    m->m_roleId = static_cast<uint64_t>(u->m_dbid);
    m->m_name = u->GetData().m_name;
    guild->AddMember(m, false);
  }
  EXPECT_EQ(GetGuildPetHint(nullptr, 0), "");
  EXPECT_EQ(GetGuildPetHint(boss, 0), "desc") << "no team";
  std::unique_ptr<CTeam> team(new CTeam(CTeamMbr::CTeamMbr_FromCreature(boss)));
  team->AddMember(CTeamMbr::CTeamMbr_FromCreature(mate));
  team->AddMember(CTeamMbr::CTeamMbr_FromCreature(stranger));
  EXPECT_EQ(GetGuildPetHint(boss, 0), "") << "the leader is the team's leader and a member";
  EXPECT_EQ(GetGuildPetHint(boss, 99999), "miss");
  EXPECT_EQ(GetGuildPetHint(boss, static_cast<uint32_t>(mate->GetObjectId())), "desc")
      << "the target is not the team's leader";
  EXPECT_EQ(GetGuildPetHint(mate, 0), "desc") << "not the guild's leader";
  team.reset();
  team.reset(new CTeam(CTeamMbr::CTeamMbr_FromCreature(stranger)));
  team->AddMember(CTeamMbr::CTeamMbr_FromCreature(boss));
  EXPECT_EQ(GetGuildPetHint(boss, 0), "self guild") << "the team's leader is outside the guild";
}

TEST_F(GuildPetWorldTest, TheGuildFindsItsPetsByResourceId) {
  CGsGuild* guilds = FindGsGuild();
  CGuild* guild = guilds->CreateGuild(9);
  CGuildPetInfo pet;
  pet.m_resId = 3001;
  guild->m_pets.push_back(pet);
  pet.m_resId = 3002;
  guild->m_pets.push_back(pet);
  ASSERT_NE(guild->FindPet(3002), nullptr);
  EXPECT_EQ(guild->FindPet(3002)->m_resId, 3002);
  EXPECT_TRUE(guild->HasPet(3001));
  EXPECT_FALSE(guild->HasPet(3003));
  EXPECT_FALSE(guild->IsOwnPetItem(nullptr));
  // A pet item names its pet in "InitValue"; only type 94 counts.
  struct {
    uint16_t id;
    int type;
    const char* initValue;
    bool own;
  } cases[] = {{901, 94, "3002", true}, {902, 94, "3003", false}, {903, 93, "3001", false}};
  for (const auto& c : cases) {
    items.AddClass(c.id, c.type).m_InitValue = c.initValue;
    CItemInstance* item = items.system->CreateItem(c.id, 0, 0, 0);
    ASSERT_NE(item, nullptr) << c.id;
    EXPECT_EQ(guild->IsOwnPetItem(item), c.own) << c.id;
    CGsItem::DeleteItem(item);
  }
}

// ---- the level table ----

class GuildPetTableTest : public npctest::NpcTest {
 protected:
  void TearDown() override {
    StopSystems();
    GetGuildConfig() = SGuildConfig();
    npctest::NpcTest::TearDown();
  }
};

TEST_F(GuildPetTableTest, TotalExperienceAddsTheFinishedLevels) {
  PutLanguage();
  ASSERT_TRUE(StartLocalize());
  for (const char* file : {"local/chs/guild/guild_building.csv", "local/chs/guild/guild_building_pos.csv"}) {
    std::ifstream in(std::string(EV_CLIENT_DIR "/") + file, std::ios::binary);
    Put(file, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }
  Put("local/chs/npc/guild_pet.csv", "ID,LEV,NEXT_LEV_TIME\n1,1,2\n2,2,4\n4,4,8\n");
  Put("local/common/config/guild.lua",
      "GuildMaxLevel = 5\nGuildMemberCapacity = {1,2,3,4,5}\nGuildHouseHoldCapacity = {1,1,1,1,1}\n");
  ASSERT_TRUE(StartSystems("guild = CGsGuildLoaded\n")) << All();
  ASSERT_NE(GetGuildPetTable(), nullptr);
  struct {
    int32_t level, exp, total;
  } cases[] = {{1, 5, 5}, {2, 5, 5 + 7200}, {3, 5, 5 + 7200 + 14400}, {5, 0, 7200 + 14400 + 28800}};
  for (const auto& c : cases) {
    CGuildPetInfo pet;
    pet.m_level = c.level;
    pet.m_exp = c.exp;
    EXPECT_EQ(pet.GetTotalExp(), c.total) << "level " << c.level << " (level 3 has no row)";
  }
  EXPECT_EQ(GetGuildPetLevelNeed(2), 14400);
  EXPECT_EQ(GetGuildPetLevelNeed(3), -1);
}

}  // namespace
