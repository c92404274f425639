// The world's creatures for the client's systems and windows: the creature
// of an object id (FindWorldCreature, the world's own), and what the in-game
// stage does to one that a system reports, so that the systems need nothing
// else of the stage.
#pragma once

#include <cstdint>

#include "shared/gs_creature/game_world.h"

namespace ev_base {
class EvMemPacket;
}

// Finds the creature, places it when it is not the local player and more
// than 256.0 away from (x, y), and lets its action slot read the action.
// False for an unknown creature ("cev_cre_not_find" raised), without a
// local player, or when the action cannot be read. The in-game stage's.
bool BeginCreatureAction(uint32_t objectId, float x, float y, ev_base::EvMemPacket* packet);

// The path-node recorder of a creature's tick: when the creature is a
// recording player who has moved 200 units or more over at least 5 s since
// the last node, a node and its eight points are appended to their files.
// The in-game stage's, beside its recording commands.
void RecordPathNodeOnTick(CGameCreature* creature);
