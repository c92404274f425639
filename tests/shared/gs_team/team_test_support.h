// The team module's test system: "CGameSystemTeamTest", the subclass of the
// abstract team system that the tests' managers make by name, and a manager
// holding it that is current while the scope lasts.
#pragma once

#include <string>

#include "shared/gs_creature/game_creature.h"
#include "shared/gs_team/gs_team.h"

class CGameSystemTeamTest : public CGameSystemTeam {
  EV_OBJECT_DECLARE(CGameSystemTeamTest)

 public:
  using CGameSystemTeam::Init;
  // A fixed slot: the manager's process-wide numbering passes the creature's
  // slots after many managers in one program.
  bool Init(ev_base::EvIni* ini) override {
    (void)ini;
    SetSystemId(SYSTEM_DATA_SLOTS - 3);
    return true;
  }
  void Update(int32_t elapsed) override { (void)elapsed; }
  void Exit() override {}
  int32_t Query(int32_t a, int32_t b) override { return (void)a, (void)b, 0; }
};

namespace teamtest {

// A manager with "team" (and the extra "name = class" lines), current from
// construction; the previous manager is current again afterwards.
class ScopedTeamSystem {
 public:
  explicit ScopedTeamSystem(const std::string& more = "");
  ~ScopedTeamSystem();
  ScopedTeamSystem(const ScopedTeamSystem&) = delete;
  ScopedTeamSystem& operator=(const ScopedTeamSystem&) = delete;
  bool ok = false;
  CGameSystemMgr* manager = nullptr;

 private:
  CGameSystemMgr* m_previous = nullptr;
};

}  // namespace teamtest
