// Client only: the client's creature system, made by the game-system manager
// from "creature=CGsCreatureClt" in [game system]. Its Init runs the shared
// start-up and then starts timer 101 every second; its update does nothing
// and its system operation answers -1. It lives beside the shared system
// until the client shell's own library takes it.
#pragma once

#include "shared/gs_creature/gs_creature.h"

enum { GS_CREATURE_CLT_TIMER = 101, GS_CREATURE_CLT_TIMER_MS = 1000 };

class CGsCreatureClt : public CGsCreature {
  EV_OBJECT_DECLARE(CGsCreatureClt)

 public:
  using CGsCreature::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Update(int32_t elapsed) override { (void)elapsed; }
  int32_t Query(int32_t value1, int32_t value2) override {
    (void)value1, (void)value2;
    return -1;
  }
};
