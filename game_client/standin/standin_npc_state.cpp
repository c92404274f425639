#include "standin/standin_npc_state.h"

#include "shared/gs_creature/game_creature.h"

SNpcStateStandIns& NpcStateStandIns() {
  static SNpcStateStandIns s_state;
  return s_state;
}

namespace {
int32_t IdOf(const CGameCreature* creature) { return static_cast<int32_t>(creature->GetObjectId()); }
}  // namespace

bool IsDoorOpen(const CGameCreature* door) { return door && NpcStateStandIns().openDoors.count(IdOf(door)) != 0; }

bool IsFlagPlanted(const CGameCreature* flag) {
  return flag && NpcStateStandIns().plantedFlags.count(IdOf(flag)) != 0;
}

bool HasLootRecord(const CGameCreature* corpse) {
  return corpse && NpcStateStandIns().loot.count(IdOf(corpse)) != 0;
}

bool CanLootSomething(const CGameCreature* corpse, const CGameCreature* user) {
  if (!corpse || !user) return false;
  auto it = NpcStateStandIns().loot.find(IdOf(corpse));
  return it != NpcStateStandIns().loot.end() && it->second.count(IdOf(user)) != 0;
}
