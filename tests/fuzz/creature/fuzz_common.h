// Shared by the creature harnesses.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/core/ev_mem_packet.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/standin/walk_grid.h"

class CGameWorld;

struct SFuzzWorld {
  CGameWorld* world = nullptr;
  CGameScene* scene = nullptr;
  CWalkGrid* grid = nullptr;
};
// Needs the engine base started.
SFuzzWorld& FuzzWorld();
// A read packet over the input: a leading count of bit bytes, the bit bytes,
// then the byte part.
void FuzzLoad(ev_base::EvMemPacket& packet, const uint8_t* data, size_t size);
