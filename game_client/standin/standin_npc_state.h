// Least answers of the NPC classes the presentation asks until the NPC
// system brings them: whether a door stands open, whether a flag is planted,
// and a corpse's loot record (whether it has one, and whether a given player
// may still take something from it). Creatures are named by object id; an
// id not listed answers false. Tests and the client fill the sets.
#pragma once

#include <cstdint>
#include <map>
#include <set>

class CGameCreature;

struct SNpcStateStandIns {
  std::set<int32_t> openDoors;
  std::set<int32_t> plantedFlags;
  // Corpse id -> the players who may still take something from it; a corpse
  // listed with nobody has a loot record that holds nothing for anyone.
  std::map<int32_t, std::set<int32_t>> loot;
};
SNpcStateStandIns& NpcStateStandIns();

bool IsDoorOpen(const CGameCreature* door);
bool IsFlagPlanted(const CGameCreature* flag);
bool HasLootRecord(const CGameCreature* corpse);
bool CanLootSomething(const CGameCreature* corpse, const CGameCreature* user);
