// The team finder's shared base ("CGameSystemTeamBuild"): a game system that
// holds nothing yet; the client's team finder completes it.
#pragma once

#include <cstdint>

#include "shared/misc/game_system.h"

class CGameSystemTeamBuild : public CGameSystemImp {
  EV_OBJECT_DECLARE(CGameSystemTeamBuild)

 public:
  using CGameSystemImp::Init;
  bool Init(ev_base::EvIni* ini) override { return (void)ini, true; }
  void Update(int32_t elapsed) override { (void)elapsed; }
  void Exit() override {}
  int32_t Query(int32_t value1, int32_t value2) override { return (void)value1, (void)value2, -1; }
};
