// The world's creature of an object id, for the client's systems and
// windows: null for id 0, without a world, and when the object is gone or
// is no creature.
#pragma once

#include <cstdint>

#include "shared/gs_creature/game_world.h"

inline CGameCreature* FindWorldCreature(uint32_t id) {
  CGameWorld* world = GetGameWorld();
  return world && id ? world->FindCreature(id) : nullptr;
}
