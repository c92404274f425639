#include "shared/gs_creature/client/gs_creature_clt.h"

EV_OBJECT_IMPLEMENT(CGsCreatureClt, CGsCreature, 0, nullptr)

bool CGsCreatureClt::Init(ev_base::EvIni* ini) {
  if (!CGsCreature::Init(ini)) return false;
  SetTimer(GS_CREATURE_CLT_TIMER, GS_CREATURE_CLT_TIMER_MS);
  return true;
}
