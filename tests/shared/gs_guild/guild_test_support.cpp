#include "shared/gs_guild/guild_test_support.h"

#include "base/data/ev_ini.h"

EV_OBJECT_IMPLEMENT(CGsGuildTest, CGsGuild, 0, nullptr)
EV_OBJECT_IMPLEMENT(CGsGuildLoaded, CGsGuild, 0, nullptr)

bool CGsGuildTest::Init(ev_base::EvIni* ini) {
  (void)ini;
  GetGuildConfig() = guildtest::TestConfig();
  return true;
}

bool CGsGuildTest::LoadTables(const std::string& buildingRows, const std::string& territoryRows) {
  const std::string buildings = std::string(guildtest::kBuildingTitles) + buildingRows;
  const std::string territories = std::string(guildtest::kTerritoryTitles) + territoryRows;
  delete m_pBuildingTable;
  m_pBuildingTable = new CGameResTable_GuildBuilding();
  delete m_pTerritoryTable;
  m_pTerritoryTable = new CGameResTable_GuildTerritory();
  return m_pBuildingTable->LoadFromMemory("guild_building.csv", buildings.data(), static_cast<int>(buildings.size()),
                                          false, nullptr, "table") &&
         m_pTerritoryTable->LoadFromMemory("guild_building_pos.csv", territories.data(),
                                           static_cast<int>(territories.size()), false, nullptr, "table");
}

namespace guildtest {

const char kBuildingTitles[] =
    "ID,Name,Desc,NpcId,FriendId,Condition_Need,LevelModel,Condition_NeedLevel,Condition_Official,MaxLevel,"
    "LevelUpNeed_Time,LevelUpNeed_Money,LevelUpNeed_Score,LevelUpNeed_MemberLev\n";
const char kTerritoryTitles[] =
    "ID,bOpen,Name,Faction,BuildingInfo_1,BuildingInfo_2,BuildingInfo_3,BuildingInfo_4,BuildingInfo_5,"
    "BuildingInfo_6,BuildingInfo_7,BuildingInfo_8\n";

bool LoadTables(const std::string& buildingRows, const std::string& territoryRows) {
  CGsGuild* system = FindGsGuild();
  if (!system || !system->IsKindOf(&CGsGuildTest::ms_classType)) return false;
  return static_cast<CGsGuildTest*>(system)->LoadTables(buildingRows, territoryRows);
}

SGuildConfig TestConfig() {
  SGuildConfig c;
  c.memberCapacity = {10, 20, 30, 40, 50};
  c.householdCapacity = {1, 2, 3, 4, 5};
  c.bonusEveryday = {100, 200, 300};
  return c;
}

ScopedGuildSystem::ScopedGuildSystem(const std::string& more) {
  m_previous = CGameSystemMgr::GetCurrent();
  manager = new CGameSystemMgr();
  CGameSystemMgr::SetCurrent(manager);
  ev_base::EvIni ini;
  ok = ini.LoadString(("[game system]\nguild = CGsGuildTest\n" + more).c_str()) && manager->Init(&ini);
  system = FindGsGuild();
  ok = ok && system;
}

ScopedGuildSystem::~ScopedGuildSystem() {
  manager->Exit();
  delete manager;
  CGameSystemMgr::SetCurrent(m_previous);
  GetGuildConfig() = SGuildConfig();
}

CGuild* MakeGuild(uint64_t id, const std::string& name, uint64_t leader, std::initializer_list<SMemberSeed> members) {
  CGsGuild* system = FindGsGuild();
  CGuild* guild = system ? system->CreateGuild(id) : nullptr;
  if (!guild) return nullptr;
  guild->m_name = name;
  guild->m_leader = leader;
  for (const SMemberSeed& seed : members) {
    CGuildMember* m = new CGuildMember();
    m->m_roleId = seed.roleId;
    m->m_name = seed.name;
    m->m_official = seed.official;
    guild->AddMember(m, false);
  }
  return guild;
}

}  // namespace guildtest
