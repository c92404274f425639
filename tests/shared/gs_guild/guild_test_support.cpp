#include "shared/gs_guild/guild_test_support.h"

#include "base/data/ev_ini.h"

EV_OBJECT_IMPLEMENT(CGsGuildTest, CGsGuild, 0, nullptr)
EV_OBJECT_IMPLEMENT(CGsGuildLoaded, CGsGuild, 0, nullptr)

bool CGsGuildTest::Init(ev_base::EvIni* ini) {
  (void)ini;
  GetGuildConfig() = guildtest::TestConfig();
  return true;
}

namespace guildtest {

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
