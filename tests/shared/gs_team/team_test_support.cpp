#include "shared/gs_team/team_test_support.h"

#include "base/data/ev_ini.h"

EV_OBJECT_IMPLEMENT(CGameSystemTeamTest, CGameSystemTeam, 0, nullptr)

namespace teamtest {

ScopedTeamSystem::ScopedTeamSystem(const std::string& more) {
  m_previous = CGameSystemMgr::GetCurrent();
  manager = new CGameSystemMgr();
  CGameSystemMgr::SetCurrent(manager);
  ev_base::EvIni ini;
  ok = ini.LoadString(("[game system]\nteam = CGameSystemTeamTest\n" + more).c_str()) && manager->Init(&ini);
}

ScopedTeamSystem::~ScopedTeamSystem() {
  manager->Exit();
  delete manager;
  CGameSystemMgr::SetCurrent(m_previous);
}

}  // namespace teamtest
