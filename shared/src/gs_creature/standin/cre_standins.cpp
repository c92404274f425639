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
std::map<int32_t, int32_t> s_ectypeKinds;
int32_t s_petRecalls = 0;

template <class M>
const typename M::mapped_type* FindIn(const M& map, int32_t key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}
}  // namespace

// The client shell gives the real server time; this one serves programs without it.
__attribute__((weak)) uint32_t GetServerTime() { return s_serverTime; }
void SetServerTime(uint32_t seconds) { s_serverTime = seconds; }

void RegisterEctypeKind(int32_t instanceKind, int32_t recordKind) { s_ectypeKinds[instanceKind] = recordKind; }
int32_t GetEctypeRecordKind(int32_t instanceKind) {
  const int32_t* kind = FindIn(s_ectypeKinds, instanceKind);
  return kind ? *kind : -1;
}

void RecallPetBeforeFlight(CGameCreature*) { ++s_petRecalls; }
int32_t GetPetRecallCount() { return s_petRecalls; }

void ResetStandIns() {
  s_serverTime = 0;
  s_ectypeKinds.clear();
  s_petRecalls = 0;
  ResetUserStandIns();
}
