#include "shared/gs_creature/standin/cre_standins.h"

#include <algorithm>

#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/gs_item.h"
#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "shared/misc/standin/expr_standins.h"

namespace {
uint32_t s_serverTime = 0;
int32_t s_petRecalls = 0;
}  // namespace

// The client shell gives the real server time; this one serves programs without it.
__attribute__((weak)) uint32_t GetServerTime() { return s_serverTime; }
void SetServerTime(uint32_t seconds) { s_serverTime = seconds; }

void RecallPetBeforeFlight(CGameCreature*) { ++s_petRecalls; }
int32_t GetPetRecallCount() { return s_petRecalls; }

void ResetStandIns() {
  s_serverTime = 0;
  s_petRecalls = 0;
  ResetUserStandIns();
}
