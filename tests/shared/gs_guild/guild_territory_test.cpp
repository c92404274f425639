// Guild territories: money and points within their caps, the notices, the
// territory list, buildings with their checks and completion, the guild's
// level following its hall, the stored and network forms with what they
// refuse, the bank with its history and password, and the territory shop.
#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_md5.h"
#include "base/core/ev_mem_packet.h"
#include "base/data/ev_dict.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_guild/gs_guild.h"
#include "shared/gs_guild/guild_events.h"
#include "shared/gs_guild/guild_test_support.h"
#include "shared/gs_npc/game_npc_fixture.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "script/ev_script_var.h"
#include "shared/misc/game_script_reg_mgr.h"
#include "shared/misc/gs_localize.h"

namespace guild_territory_test {

using ev_base::EvMemPacket;

namespace {

const char kMessages[] =
    "GUILDTERR_BUILD_OFFICIAL_FAIL,official\nGUILDTERR_BUILD_ALREADY,already\nGUILDTERR_RES_FAIL,resources\n"
    "GUILDTERR_BUILD_COMPLETE,%s complete\nGUILD_HOUSEHOLD_DEFNAME,House %d\n"
    "GUILDTERR_APPLY_ERROR3,has one\n";

// Hall (1): max level 10, money 3 (x 10000) then 1 per level, no rule.
// Store (2): needs the hall at level 2, rank 2, 5 members of level 20.
// Tower (3): max level 0. Gate (4): max level 3, two level models.
const char kBuildings[] =
    "1,Hall,,101,,,,,0,10,1;1;1;1;1;1;1;1;1;1,3;1;1;1;1;1;1;1;1;1,0;0;0;0;0;0;0;0;0;0,\n"
    "2,Store,,101,,1,,2,2,2,1;1,0;0,5;5,20|5;0|0\n"
    "3,Tower,,101,,,,,0,0,,,,\n"
    "4,Gate,,101,,,70;71,,0,3,1;1;1,0;0;0,0;0;0,\n";
const char kTerritories[] =
    "7,1,Vale,2,1;10;20;30,2;2;2;2,3;3;3;3,4;4;4;4,5;5;5;5,6;6;6;6,7;7;7;7,8;8;8;8\n"
    "8,1,Hill,2,1;1;1;1,2;2;2;2,3;3;3;3,4;4;4;4,5;5;5;5,6;6;6;6,7;7;7;7,8;8;8;8\n"
    "6,0,Shut,2,1;1;1;1,2;2;2;2,3;3;3;3,4;4;4;4,5;5;5;5,6;6;6;6,7;7;7;7,8;8;8;8\n";

// A stored binary value holding these bytes as a packet's saved form.
void SetSaved(ev_base::EvDict& record, const char* key, const std::vector<uint8_t>& bytes) {
  EvMemPacket p;
  p.LoadRaw(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::vector<uint8_t> saved(static_cast<size_t>(p.GetSaveSize()));
  int size = static_cast<int>(saved.size());
  ASSERT_TRUE(p.SaveToBuffer(saved.data(), &size));
  record.GetOrAdd(key)->SetBufferBytes(saved.data(), size);
}

// Records the guild events it listens to: the name, the eight words and the
// 64-bit value of an "I" argument, read while the event is delivered.
class CGuildEventRecorder : public ev_base::EvObject {
 public:
  template <EvEvent* E>
  void Record(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f, uintptr_t g,
              uintptr_t h) {
    const uintptr_t w[8] = {a, b, c, d, e, f, g, h};
    names.push_back(E->GetName());
    words.push_back(std::vector<uintptr_t>(w, w + 8));
    uint64_t wide = 0;
    const char* format = E->GetFormat();
    for (int i = 0; format[i] && i < 8; ++i)
      if (format[i] == 'I' && w[i]) wide = *reinterpret_cast<const uint64_t*>(w[i]);
    wides.push_back(wide);
  }
  template <EvEvent* E>
  void Listen() {
    ev_base::EvEventBroadcast::GetGlobal()->Subscribe(E, this, EV_HANDLER(&CGuildEventRecorder::Record<E>));
  }
  int32_t Int(size_t index, int word) const { return static_cast<int32_t>(static_cast<uint32_t>(words[index][word])); }
  void Clear() {
    names.clear();
    words.clear();
    wides.clear();
  }
  std::vector<std::string> names;
  std::vector<std::vector<uintptr_t>> words;
  std::vector<uint64_t> wides;
};

class TerritoryTest : public npctest::GameNpcTest {
 protected:
  void SetUp() override {
    messages += kMessages;
    moreSystems = "guild = CGsGuildTest\n";
    npctest::GameNpcTest::SetUp();
    system = FindGsGuild();
    ASSERT_NE(system, nullptr);
    ASSERT_TRUE(guildtest::LoadTables(kBuildings, kTerritories)) << All();
    Row(101);
    recorder.reset(new CGuildEventRecorder());
    recorder->Listen<&g_evGuildbankMoneyChanged>();
    recorder->Listen<&g_evGuildterrBuildingNewEnd>();
    recorder->Listen<&g_evGuildterrBuildingUpdateEnd>();
    recorder->Listen<&g_evGuildHouseholdUpdate>();
    recorder->Listen<&g_evGuildLevelup>();
    recorder->Listen<&g_evGuildbankItemAdded>();
    recorder->Listen<&g_evGuildbankItemRemoved>();
    recorder->Listen<&g_evNpcDisapper>();
  }
  void TearDown() override {
    recorder.reset();
    npctest::GameNpcTest::TearDown();
  }
  // A guild of id 9 holding territory 7, its leader a user in the world.
  CGuildTerritory* Held() {
    guild = guildtest::MakeGuild(9, "Nine", 1, {{1, "lead", GUILD_OFFICIAL_LEADER}, {2, "mass", GUILD_OFFICIAL_MASS}});
    leader = User(120, 100, 1);
    leader->m_guildId = 9;
    return system->AddTerritory(7, 9);
  }
  CGuildBuilding* Building(CGuildTerritory* t, uint16_t classId, uint32_t level, uint32_t npc = 0) {
    CGuildBuilding* b = new CGuildBuilding();
    b->m_classId = classId;
    b->m_level = level;
    b->m_npcId = npc;
    EXPECT_TRUE(t->AddBuilding(b));
    return b;
  }

  CGsGuild* system = nullptr;
  CGuild* guild = nullptr;
  CGameUser* leader = nullptr;
  std::unique_ptr<CGuildEventRecorder> recorder;
};

TEST_F(TerritoryTest, MoneyAndPointsStayWithinTheCapAndTellTheChangeMade) {
  CGuildTerritory* t = Held();
  const struct {
    int32_t held;
    bool add;
    uint32_t amount;
    int32_t result, after;
  } cases[] = {
      {0, true, 2000000001u, 0, 0},                          // above the cap: nothing
      {5, true, 2000000000u, 1999999995, GUILD_MONEY_MAX},   // capped
      {100, true, 50, 50, 150},
      {200, false, 500, 200, 0},                             // takes what is held
      {200, false, 50, 50, 150},
  };
  for (const auto& c : cases) {
    t->SetMoney(c.held);
    t->SetPoints(c.held);
    recorder->Clear();
    const int32_t money = c.add ? t->AddMoney(c.amount, true) : t->DecMoney(c.amount, true);
    EXPECT_EQ(money, c.result) << c.held << " " << c.amount;
    EXPECT_EQ(t->GetMoney(), c.after);
    const int32_t points = c.add ? t->AddPoints(c.amount) : t->DecPoints(c.amount);
    EXPECT_EQ(points, c.result);
    EXPECT_EQ(t->GetPoints(), c.after);
    if (c.add && c.amount > 2000000000u) {
      EXPECT_TRUE(recorder->names.empty()) << "a refused addition tells nothing";
    } else {
      ASSERT_EQ(recorder->names.size(), 1u);
      EXPECT_EQ(recorder->Int(0, 1), c.add ? c.result : -c.result);
    }
  }
}

TEST_F(TerritoryTest, AnApplicationNeedsAnOpenFreeTerritoryAndAGuildWithoutOne) {
  Held();                                // guild 9 holds 7
  guildtest::MakeGuild(5, "Five", 3, {{3, "lead5", GUILD_OFFICIAL_LEADER}});
  system->AddTerritory(8, 0);            // a record without owner
  const struct {
    uint64_t guild;
    int32_t territory;
    bool enabled;
    bool ok;
    const char* error;
  } cases[] = {
      {5, 8, true, true, ""},
      {5, 8, false, false, ""},               // territories switched off
      {6, 8, true, false, ""},                // unknown guild
      {5, 55, true, false, ""},               // unknown territory class
      {9, 8, true, false, "has one"},         // already holds a territory
      {5, 6, true, false, ""},                // "bOpen" off
      {5, 7, true, false, ""},                // held by guild 9
  };
  SGuildConfig& config = GetGuildConfig();
  const bool was = config.terrEnable;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.guild << " " << c.territory << " " << c.enabled);
    config.terrEnable = c.enabled;
    system->CanApplyTerritory(9, 8);  // leaves a text behind to be cleared
    EXPECT_EQ(system->CanApplyTerritory(c.guild, c.territory), c.ok);
    EXPECT_EQ(system->GetLastError(), c.error);
  }
  config.terrEnable = was;
}

TEST_F(TerritoryTest, ScriptsOfTheRegistrationListAskAUsersGuildName) {
  Held();
  CGameNpc* pet = Spawn(101);
  ASSERT_NE(pet, nullptr);
  pet->SetOwner(leader, false);
  CGameNpc* npc = Spawn(101);
  ASSERT_NE(npc, nullptr);
  CGameUser* loner = User(140, 100, 88);
  EvScriptMgr* scripts = static_cast<EvScriptMgr*>(g_pEvBase->FindEngine("EvScriptMgr"));
  ASSERT_NE(scripts, nullptr);
  EvLuaBase* script = scripts->CreateScript();
  CGameScriptRegMgr registrations;
  ASSERT_TRUE(registrations.Init());
  registrations.RegisterAll(script);
  const struct {
    int32_t id;
    const char* name;
  } cases[] = {
      {leader->GetObjectId(), "Nine"},
      {pet->GetObjectId(), "Nine"},  // a pet stands for its owner
      {npc->GetObjectId(), ""},
      {loner->GetObjectId(), ""},
      {987654, ""},  // nobody
  };
  for (const auto& c : cases) {
    const std::string chunk = "R = GetUserGuildName(" + std::to_string(c.id) + ")";
    ASSERT_TRUE(script->DoString(chunk.c_str())) << script->GetError();
    EvScriptVar r = script->GetScriptVar("R");
    EXPECT_EQ(r.GetKind(), EV_SCRIPTVAR_STRING) << c.id;
    EXPECT_EQ(r.GetString(), c.name) << c.id;
  }
  scripts->DestroyScript(script);
}

TEST_F(TerritoryTest, TheTerritoryListFindsRemovesAndKnowsFreeTerritories) {
  CGuildTerritory* t = Held();
  CGuildTerritory* other = system->AddTerritory(8, 0);
  EXPECT_EQ(system->FindTerritoryById(7), t);
  EXPECT_EQ(system->FindTerritoryOfGuild(9), t);
  EXPECT_EQ(system->GetTerritoryOwner(7), 9u);
  EXPECT_EQ(system->GetTerritoryOwner(55), 0u);
  EXPECT_FALSE(system->IsTerritoryFree(7)) << "held";
  EXPECT_TRUE(system->IsTerritoryFree(8)) << "a record without owner";
  EXPECT_FALSE(system->IsTerritoryFree(55)) << "not in the table";
  EXPECT_TRUE(GuildAndTerritoryExist(9, 8));
  EXPECT_FALSE(GuildAndTerritoryExist(10, 7));
  EXPECT_EQ(system->RemoveTerritory(7), t);
  EXPECT_EQ(system->GetTerritoryCount(), 1);
  EXPECT_EQ(system->FindTerritoryById(8), other) << "the rest keeps its place";
  EXPECT_TRUE(system->IsTerritoryFree(7)) << "in the table and held by no record";
  delete t;
  EXPECT_EQ(system->RemoveTerritoryOfGuild(0), other);
  EXPECT_EQ(system->RemoveTerritoryOfGuild(0), nullptr);
  delete other;
  ASSERT_NE(system->GetBuildingClass(1), nullptr);
  EXPECT_EQ(system->FindBuildingClassByName("Store"), system->GetBuildingClass(2));
  EXPECT_EQ(system->FindBuildingClassByName("store"), nullptr);
  int rows = 0;
  for (auto it = system->GetTerritoryTableBegin(); it != system->GetTerritoryTableEnd(); ++it) ++rows;
  EXPECT_EQ(rows, 3);
}

TEST_F(TerritoryTest, BuildingChecksRunInTheirOrderWithTheirTexts) {
  CGuildTerritory* t = Held();
  CGameUser* outsider = User(130, 100, 77);
  EXPECT_FALSE(t->CanBuild(outsider, 1));
  EXPECT_EQ(t->GetLastError(), "") << "no member: no text";
  EXPECT_FALSE(t->CanBuild(leader, 99));
  EXPECT_EQ(t->GetLastError(), "");
  // The hall needs 3 x 10000 money.
  t->SetMoney(29999);
  EXPECT_FALSE(t->CanBuild(leader, 1));
  EXPECT_EQ(t->GetLastError(), "resources");
  t->SetMoney(30000);
  EXPECT_TRUE(t->CanBuild(leader, 1)) << t->GetLastError();
  CGuildBuilding* hall = Building(t, 1, 1);
  EXPECT_FALSE(t->CanBuild(leader, 1)) << "it stands";
  EXPECT_EQ(t->GetLastError(), "");
  EXPECT_FALSE(t->AddBuilding(nullptr));
  CGuildBuilding twin;
  twin.m_classId = 1;
  EXPECT_FALSE(t->AddBuilding(&twin)) << "one building per class";
  // The store: the hall must be at level 2.
  t->SetPoints(5);
  EXPECT_FALSE(t->CanBuild(leader, 2));
  EXPECT_EQ(t->GetLastError(), "");
  hall->m_level = 2;
  // Five members of level 20 or more are needed.
  EXPECT_FALSE(t->CanBuild(leader, 2));
  EXPECT_EQ(t->GetLastError(), "resources");
  for (uint64_t id = 10; id < 15; ++id) {
    CGuildMember* m = new CGuildMember();
    m->m_roleId = id;
    m->m_level = 20;
    guild->AddMember(m, false);
  }
  EXPECT_TRUE(t->CanBuild(leader, 2)) << t->GetLastError();
  hall->m_workEnd = 5;
  EXPECT_FALSE(t->CanBuild(leader, 2));
  EXPECT_EQ(t->GetLastError(), "already");
  // A mass member may not build what needs rank 2.
  CGameUser* mass = User(140, 100, 2);
  mass->m_guildId = 9;
  EXPECT_FALSE(t->CanBuild(mass, 2));
  EXPECT_EQ(t->GetLastError(), "official");
}

TEST_F(TerritoryTest, RaisesStopAtTheMaxLevelAndTheHallAtTheGuildMaxLevel) {
  CGuildTerritory* t = Held();
  t->SetMoney(GUILD_MONEY_MAX);
  CGuildBuilding* hall = Building(t, 1, 5);
  CGuildBuilding* gate = Building(t, 4, 2);
  EXPECT_FALSE(t->CanUpgrade(leader, 1)) << "GuildMaxLevel 5 although the class goes to 10";
  EXPECT_EQ(t->GetLastError(), "Hall complete");
  hall->m_level = 4;
  EXPECT_TRUE(t->CanUpgrade(leader, 1)) << t->GetLastError();
  EXPECT_TRUE(t->CanUpgrade(leader, 4));
  gate->m_level = 3;
  EXPECT_FALSE(t->CanUpgrade(leader, 4));
  EXPECT_EQ(t->GetLastError(), "Gate complete");
  EXPECT_FALSE(t->CanUpgrade(leader, 2)) << "not standing";
  EXPECT_EQ(t->GetLastError(), "");
}

TEST_F(TerritoryTest, CompletedWorkRaisesTheLevelAndTheHallRaisesTheGuild) {
  CGuildTerritory* t = Held();
  CGameNpc* npc = Spawn(101);
  ASSERT_NE(npc, nullptr);
  CGuildBuilding* tower = Building(t, 3, 0, npc->GetObjectId());
  EXPECT_FALSE(t->OnBuildingDone(tower)) << "no work running";
  tower->m_workEnd = 50;
  tower->m_workStamp = 7;
  ASSERT_TRUE(t->OnBuildingDone(tower));
  EXPECT_EQ(tower->m_level, 0u) << "max level 0 keeps the level at 0";
  EXPECT_EQ(tower->m_workEnd, 0u);
  EXPECT_EQ(tower->m_workStamp, 0u);
  ASSERT_EQ(recorder->names, std::vector<std::string>{"guildterr_building_new_end"});

  // The hall at the guild's own level changes nothing; one above raises it.
  guild->m_level = 2;
  ASSERT_EQ(guild->GetHouseholdCount(), 0);
  CGameNpc* hallNpc = Spawn(101);
  CGuildBuilding* hall = Building(t, 1, 1, hallNpc->GetObjectId());
  hall->m_workEnd = 9;
  recorder->Clear();
  ASSERT_TRUE(t->OnBuildingDone(hall));
  EXPECT_EQ(hall->m_level, 2u);
  EXPECT_EQ(guild->m_level, 2);
  EXPECT_EQ(recorder->names, std::vector<std::string>{"guildterr_building_update_end"});
  guild->AddHousehold("h1");
  guild->AddHousehold("h2");
  hall->m_workEnd = 9;
  recorder->Clear();
  EvNowTime = 123456;
  ASSERT_TRUE(t->OnBuildingDone(hall));
  EXPECT_EQ(guild->m_level, 3);
  EXPECT_EQ(hallNpc->GetData().m_level, 3);
  // Test capacities 1..5: level 3 holds three households.
  ASSERT_EQ(guild->GetHouseholdCount(), 3);
  EXPECT_EQ(guild->GetHousehold(2)->m_name, "House 3");
  EXPECT_EQ(guild->m_upgradeTime, 123456);
  EXPECT_EQ(recorder->names, (std::vector<std::string>{"guildterr_building_update_end", "guild_household_udpate",
                                                       "guild_levelup"}));
  EXPECT_EQ(recorder->Int(1, 1), 1) << "the new household's index less one";
  EXPECT_EQ(guild->GetClass2BuildingLevel(), 0);
  EXPECT_EQ(guild->GetClass3BuildingLevel(), 0);
  tower->m_level = 4;
  EXPECT_EQ(guild->GetClass3BuildingLevel(), 4);
  EXPECT_EQ(t->FindBuildingOfNpc(hallNpc->GetObjectId()), hall);
  tower->m_moreNpcs = {999};
  EXPECT_EQ(t->FindBuildingOfNpc(999), tower);
  EXPECT_EQ(t->FindBuildingOfNpc(1000), nullptr);
}

TEST_F(TerritoryTest, TheLevelModelFollowsTheLevelWhileTheListHasOne) {
  CGuildTerritory* t = Held();
  CGameNpc* npc = Spawn(101);
  CGuildBuilding* gate = Building(t, 4, 1, npc->GetObjectId());
  gate->m_workEnd = 1;
  ASSERT_TRUE(t->OnBuildingDone(gate));
  EXPECT_EQ(gate->m_level, 2u);
  // The list (70, 71): level 2 takes 71 when the model exists; either way
  // a level past the list leaves the model alone.
  const int before = npc->GetModel() ? npc->GetModel()->id : -1;
  gate->m_workEnd = 1;
  ASSERT_TRUE(t->OnBuildingDone(gate));
  EXPECT_EQ(gate->m_level, 3u);
  EXPECT_EQ(npc->GetModel() ? npc->GetModel()->id : -1, before);
  gate->m_workEnd = 1;
  ASSERT_TRUE(t->OnBuildingDone(gate));
  EXPECT_EQ(gate->m_level, 3u) << "capped at the max level";
}

TEST_F(TerritoryTest, TheNetworkFormTravelsAndRefusesTwinsAndLyingCounts) {
  CGuildTerritory* t = Held();
  t->SetMoney(4321);
  t->SetPoints(99);
  Building(t, 1, 3)->m_workEnd = 77;
  Building(t, 2, 1);
  EvMemPacket out;
  out.BeginWrite();
  ASSERT_TRUE(t->Serialize(out));
  EvMemPacket in;
  in.LoadRaw(out.GetByteBuffer(), out.GetBytePosition(), nullptr, 0);
  CGuildTerritory back;
  ASSERT_TRUE(back.Serialize(in));
  EXPECT_EQ(back.GetGuildId(), 9u);
  EXPECT_EQ(back.GetMoney(), 4321);
  EXPECT_EQ(back.GetPoints(), 99);
  EXPECT_EQ(back.GetTerritoryId(), 7);
  ASSERT_EQ(back.GetBuildingCount(), 2);
  EXPECT_EQ(back.GetBuilding(0)->m_level, 3u);
  EXPECT_EQ(back.GetBuilding(0)->m_workEnd, 77u);
  EXPECT_TRUE(back.IsChanged());

  // Two buildings of one class.
  EvMemPacket twins;
  twins.BeginWrite();
  uint64_t owner = 9;
  uint32_t money = 1, points = 2, id = 7;
  uint16_t count = 2;
  twins.SerializeValue(owner);
  twins.SerializeValue(money);
  twins.SerializeValue(points);
  twins.SerializeValue(id);
  twins.SerializeValue(count);
  for (int i = 0; i < 2; ++i) {
    CGuildBuilding b;
    b.m_classId = 4;
    b.Serialize(twins);
  }
  const int full = twins.GetBytePosition();
  EvMemPacket twinsIn;
  twinsIn.LoadRaw(twins.GetByteBuffer(), full, nullptr, 0);
  CGuildTerritory refused;
  EXPECT_FALSE(refused.Serialize(twinsIn));
  EXPECT_EQ(refused.GetBuildingCount(), 1);

  // The same bytes with the count 60000, and cut short.
  struct {
    uint16_t count;
    int bytes;
  } lies[] = {{60000, full}, {2, full - 3}, {2, 10}};
  for (const auto& lie : lies) {
    std::vector<uint8_t> bytes(twins.GetByteBuffer(), twins.GetByteBuffer() + full);
    memcpy(&bytes[20], &lie.count, 2);
    EvMemPacket p;
    p.LoadRaw(bytes.data(), lie.bytes, nullptr, 0);
    CGuildTerritory r;
    EXPECT_FALSE(r.Serialize(p)) << lie.count << " " << lie.bytes;
    EXPECT_TRUE(p.IsError());
  }
}

TEST_F(TerritoryTest, TheStoredRecordLoadsBackWithBankAndHistory) {
  CGuildTerritory* t = Held();
  t->SetMoney(500);
  t->SetPoints(60);
  Building(t, 1, 2);
  Building(t, 4, 1)->m_workEnd = 3;
  t->GetHistory()->AddEntry("lead", 0, 700, 2, 1, 1001);
  ev_base::EvDict record;
  ASSERT_TRUE(t->Save(&record));
  for (const char* key : {"deleted", "guildid", "exp", "money", "lumber", "guildpoints", "building", "terr_index",
                          "ispayfor", "bank", "bankhistory"})
    EXPECT_NE(record.Find(key), nullptr) << key;
  CGuildTerritory back;
  ASSERT_TRUE(back.Load(&record)) << All();
  EXPECT_EQ(back.GetGuildId(), 9u);
  EXPECT_EQ(back.GetMoney(), 500);
  EXPECT_EQ(back.GetPoints(), 60);
  EXPECT_EQ(back.GetTerritoryId(), 7);
  ASSERT_EQ(back.GetBuildingCount(), 2);
  EXPECT_EQ(back.GetBuilding(1)->m_workEnd, 3u);
  ASSERT_EQ(back.GetHistory()->Entries().size(), 1u);
  EXPECT_EQ(back.GetHistory()->Entries()[0].name, "lead");
  EXPECT_EQ(back.GetHistory()->Entries()[0].itemId, 1001);
  ASSERT_NE(back.GetBank(), nullptr);
  EXPECT_EQ(back.GetBank()->GetBagCount(), 1);

  // Without "bank" the bank is one empty 4 x 6 bag.
  ev_base::EvDict noBank;
  ASSERT_TRUE(t->Save(&noBank));
  noBank.Find("bank")->Clear();
  CGuildTerritory fresh;
  ASSERT_TRUE(fresh.Load(&noBank));
  ASSERT_EQ(fresh.GetBank()->GetBagCount(), 1);
  EXPECT_EQ(fresh.GetBank()->GetBag(0)->GetRows(), CGuildBank::ROWS);
  EXPECT_EQ(fresh.GetBank()->GetBag(0)->GetColumns(), CGuildBank::COLUMNS);

  // Without buildings, or with a building count that lies, nothing loads.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } broken[] = {{"empty", {}}, {"short", {0x05}}, {"lying count", {0xff, 0xff, 1, 0, 0, 0}}};
  for (const auto& b : broken) {
    ev_base::EvDict r;
    ASSERT_TRUE(t->Save(&r));
    if (b.bytes.empty())
      r.Find("building")->Clear();
    else
      SetSaved(r, "building", b.bytes);
    CGuildTerritory bad;
    EXPECT_FALSE(bad.Load(&r)) << b.what;
  }
  // A bank blob cut short is logged and fails the load.
  ev_base::EvDict badBank;
  ASSERT_TRUE(t->Save(&badBank));
  SetSaved(badBank, "bank", {1, 3});
  lines.clear();
  CGuildTerritory bankless;
  EXPECT_FALSE(bankless.Load(&badBank));
  EXPECT_TRUE(Logged("ERRO [CGuildBank::Load] Serialize Error!\n")) << All();
  EXPECT_TRUE(Logged("ERRO [CGuildTerritory::Load] Load GuildBank Error!\n")) << All();
}

TEST_F(TerritoryTest, TheHistoryKeepsTheNewestFirstWithinItsCount) {
  GetGuildConfig().bankHistoryCount = 3;
  CGuildBankHistory history;
  for (int i = 1; i <= 4; ++i) history.AddEntry("m" + std::to_string(i), 0, static_cast<uint32_t>(i), 0, 0, 0);
  ASSERT_EQ(history.Entries().size(), 3u);
  EXPECT_EQ(history.Entries()[0].name, "m4");
  EXPECT_EQ(history.Entries()[2].name, "m2") << "the oldest went";
  ev_base::EvDict record;
  ASSERT_TRUE(history.Save(&record));
  CGuildBankHistory back;
  ASSERT_TRUE(back.Load(&record));
  ASSERT_EQ(back.Entries().size(), 3u);
  EXPECT_EQ(back.Entries()[0].name, "m4");

  // An unknown version keeps the list and succeeds; a lying count fails.
  const struct {
    std::vector<uint8_t> bytes;
    bool ok;
    size_t kept;
  } cases[] = {{{2, 9, 9}, true, 3}, {{1, 0xff, 0xff, 0}, false, 0}, {{1}, false, 0}};
  for (const auto& c : cases) {
    ev_base::EvDict r;
    SetSaved(r, "bankhistory", c.bytes);
    CGuildBankHistory h;
    h.AddEntry("a", 0, 0, 0, 0, 0);
    h.AddEntry("b", 0, 0, 0, 0, 0);
    h.AddEntry("c", 0, 0, 0, 0, 0);
    lines.clear();
    EXPECT_EQ(h.Load(&r), c.ok) << c.bytes.size();
    if (c.ok) {
      EXPECT_EQ(h.Entries().size(), c.kept);
    } else {
      EXPECT_TRUE(Logged("ERRO [CGuildBankHistory::Load] Serialize Error!\n")) << All();
    }
  }
  ev_base::EvDict none;
  CGuildBankHistory untouched;
  untouched.AddEntry("x", 1, 2, 3, 4, 5);
  EXPECT_TRUE(untouched.Load(&none));
  EXPECT_EQ(untouched.Entries().size(), 1u);
}

TEST_F(TerritoryTest, TheBankPasswordIsTheDigestOfTheText) {
  CGuildBank bank;
  EXPECT_TRUE(bank.CheckPassword(""));
  EXPECT_FALSE(bank.CheckPassword("x"));
  uint8_t digest[16];
  Md5OfString("secret", digest);
  bank.SetPassword(std::string(reinterpret_cast<const char*>(digest), 16));
  EXPECT_TRUE(bank.CheckPassword("secret"));
  EXPECT_FALSE(bank.CheckPassword(""));
  EXPECT_FALSE(bank.CheckPassword("Secret"));
  lines.clear();
  EXPECT_EQ(CGuildBank::ms_classType.CreateInstance(), nullptr) << "made only by a territory";
  EXPECT_TRUE(LoggedPart("Cannot instanciate abstract class CGuildBank.")) << All();
}

TEST_F(TerritoryTest, TheShopListCarriesTheFirstOpenEntriesUpToTheViewCount) {
  CGuildTShopMgr shop;
  for (uint16_t id = 1; id <= 8; ++id) {
    SGuildTShopEntry e;
    e.territoryId = id;
    e.state = 1;
    e.ownerGuildName = "g" + std::to_string(id);
    e.buyerGuild = 44;
    e.bakPrice = 55;
    shop.Add(e);
  }
  SGuildTShopEntry twin;
  twin.territoryId = 3;
  twin.state = 1;
  shop.Add(twin);
  twin.state = 2;
  shop.Add(twin);
  EXPECT_EQ(shop.OpenEntries().size(), 8u) << "an open twin is dropped";
  EXPECT_EQ(shop.OtherEntries().size(), 1u) << "another state keeps its own list";
  ASSERT_NE(shop.FindOpen(3), nullptr);
  ASSERT_NE(shop.FindOther(3), nullptr);
  EXPECT_EQ(shop.FindOther(4), nullptr);

  const struct {
    bool enabled;
    uint32_t view;
    uint16_t count;
  } cases[] = {{true, 5, 5}, {true, 20, 8}, {false, 5, 0}};
  for (const auto& c : cases) {
    GetGuildConfig().terrEnable = c.enabled;
    GetGuildConfig().tshopMaxViewCount = c.view;
    shop.SetLeading(6);
    EvMemPacket out;
    out.BeginWrite();
    ASSERT_TRUE(shop.Serialize(out));
    EvMemPacket in;
    in.LoadRaw(out.GetByteBuffer(), out.GetBytePosition(), nullptr, 0);
    CGuildTShopMgr client;
    SGuildTShopEntry kept;
    kept.territoryId = 99;
    kept.state = 3;
    client.Add(kept);
    ASSERT_TRUE(client.Serialize(in));
    EXPECT_EQ(client.GetLeading(), 6);
    ASSERT_EQ(client.OpenEntries().size(), c.count);
    EXPECT_TRUE(client.OtherEntries().empty()) << "a read replaces both lists";
    if (c.count) {
      EXPECT_EQ(client.OpenEntries()[0].ownerGuildName, "g1");
      EXPECT_EQ(client.OpenEntries()[c.count - 1].territoryId, c.count) << "in insertion order";
      EXPECT_EQ(client.OpenEntries()[0].buyerGuild, 0u) << "stays home";
      EXPECT_EQ(client.OpenEntries()[0].bakPrice, 0);
    }
  }
  // A count the bytes cannot hold.
  const uint8_t lie[] = {0, 0, 0xff, 0x7f, 1, 2, 3};
  EvMemPacket in;
  in.LoadRaw(lie, sizeof lie, nullptr, 0);
  CGuildTShopMgr client;
  lines.clear();
  EXPECT_FALSE(client.Serialize(in));
  EXPECT_TRUE(client.OpenEntries().empty());
  EXPECT_TRUE(Logged("ERRO Serialize error, too much guild terrorities.CGuildTShopMgr::Serialize:3463\n")) << All();
}

TEST_F(TerritoryTest, AShopEntryKeepsItsStoredKeys) {
  SGuildTShopEntry e;
  e.territoryId = 7;
  e.ownerGuild = 0x100000001ull;
  e.ownerGuildName = "Owner";
  e.startTime = 1000;
  e.buyer = 0x200000002ull;
  e.buyerName = "Buyer";
  e.buyerPrice = 300;
  e.buyerGuild = 0x300000003ull;
  e.state = 1;
  e.bakPrice = 400;
  EXPECT_FALSE(e.Save(nullptr));
  ev_base::EvDict record;
  ASSERT_TRUE(e.Save(&record));
  SGuildTShopEntry back;
  ASSERT_TRUE(back.Load(&record));
  EXPECT_EQ(back.territoryId, 7);
  EXPECT_EQ(back.ownerGuild, e.ownerGuild);
  EXPECT_EQ(back.ownerGuildName, "Owner");
  EXPECT_EQ(back.buyer, e.buyer);
  EXPECT_EQ(back.buyerGuild, e.buyerGuild);
  EXPECT_EQ(back.bakPrice, 400);
  EXPECT_EQ(back.startTime, 1000);
  ev_base::EvDict empty;
  back.bakPrice = 9;
  ASSERT_TRUE(back.Load(&empty));
  EXPECT_EQ(back.bakPrice, 0) << "a missing key gives 0";
  EXPECT_EQ(back.ownerGuildName, "");
}

TEST_F(TerritoryTest, TheBankTellsAddedAndRemovedItems) {
  CGuildTerritory* t = Held();
  CGuildBank* bank = t->GetGuildBank();
  ASSERT_NE(bank, nullptr);
  items.AddClass(1001, 1).m_bCanTrade = true;
  CItemInstance* sword = items.system->CreateItem(1001, 0, 0, 0);
  ASSERT_NE(sword, nullptr);
  sword->m_DbId = 0x123456789ull;
  recorder->Clear();
  ASSERT_TRUE(bank->PutItemAt(sword, 0, 1, 2, 0));
  ASSERT_EQ(recorder->names, std::vector<std::string>{"guildbank_item_added"});
  EXPECT_EQ(recorder->words[0][0], reinterpret_cast<uintptr_t>(t));
  EXPECT_EQ(recorder->Int(0, 4), static_cast<int32_t>(sword->m_Serial));
  recorder->Clear();
  bank->RemoveItemAt(0, 1, 2, true, 0);
  ASSERT_EQ(recorder->names, std::vector<std::string>{"guildbank_item_removed"});
  EXPECT_EQ(recorder->wides.back(), 0x123456789ull);
}

TEST_F(TerritoryTest, ATerritoryTakesItsBuildingsNpcsAlongAndATableRowItsNpc) {
  CGameNpc* hallNpc = Spawn(101);
  CGameNpc* guard = Spawn(101);
  CGameNpc* stays = Spawn(101);
  const uint32_t hallId = hallNpc->GetObjectId(), guardId = guard->GetObjectId(), staysId = stays->GetObjectId();
  CGuildTerritory* t = new CGuildTerritory(7, 9);
  CGuildBuilding* hall = Building(t, 1, 1, hallId);
  hall->m_moreNpcs = {guardId, 424242};  // one id names nobody any more
  EXPECT_EQ(hall->GetNpc(), hallNpc);
  delete t;
  world->CompletePendingDestructions();
  EXPECT_EQ(world->FindCreature(hallId), nullptr);
  EXPECT_EQ(world->FindCreature(guardId), nullptr);
  EXPECT_EQ(world->FindCreature(staysId), stays);

  // A territory row's NPC leaves with the row, told first.
  CGameResTable_GuildTerritory* table = new CGameResTable_GuildTerritory();
  const std::string rows = std::string(guildtest::kTerritoryTitles) + kTerritories;
  ASSERT_TRUE(table->LoadFromMemory("pos.csv", rows.data(), static_cast<int>(rows.size()), false, nullptr, "table"));
  ASSERT_NE(table->Find(8), nullptr);
  table->Find(8)->m_pTerritoryNpc = stays;
  recorder->Clear();
  delete table;
  world->CompletePendingDestructions();
  EXPECT_EQ(world->FindCreature(staysId), nullptr);
  ASSERT_EQ(recorder->names, std::vector<std::string>{"EV_NpcDisapper"});
  EXPECT_EQ(recorder->words[0][0], reinterpret_cast<uintptr_t>(stays));
}

TEST_F(TerritoryTest, TheLeadersValueIsStoredOnlyWhileHeIsOnline) {
  Held();
  leader->GetData().m_pk = 12;
  ev_base::EvDict online;
  ASSERT_TRUE(guild->Save(&online));
  ASSERT_NE(online.Find("bosspv"), nullptr);
  EXPECT_EQ(online.GetInt("bosspv", 0), 12);
  guild->m_leader = 555;  // nobody in the world
  ev_base::EvDict offline;
  ASSERT_TRUE(guild->Save(&offline));
  EXPECT_EQ(offline.Find("bosspv"), nullptr);
}

TEST_F(TerritoryTest, OwnPetItemsAreOfType94AndNameAPetOfTheGuild) {
  Held();
  items.AddClass(900, 94).m_InitValue = "33";
  items.AddClass(901, 93).m_InitValue = "33";
  CItemInstance* pet = items.system->CreateItem(900, 0, 0, 0);
  CItemInstance* other = items.system->CreateItem(901, 0, 0, 0);
  EXPECT_FALSE(guild->IsOwnPetItem(pet));
  CGuildPetInfo spirit;
  spirit.m_resId = 33;
  guild->m_pets.push_back(spirit);
  EXPECT_TRUE(guild->IsOwnPetItem(pet));
  EXPECT_FALSE(guild->IsOwnPetItem(other)) << "any other type";
  EXPECT_FALSE(guild->IsOwnPetItem(nullptr));
  CGsItem::DeleteItem(pet);
  CGsItem::DeleteItem(other);
}

}  // namespace

}  // namespace guild_territory_test
