// Stand-ins for the neighbours of the creature layer that are not in this
// tree yet: the AI command queue, the server clock and the few
// messages the creature rules send. Each offers only the interface the
// creature code calls, under the name of the class that fills it later, and
// keeps its data in plain registries that tests can fill. Nothing here
// fails loudly: a missing entry answers null, false or 0.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/math/evm_vertex.h"
#include "shared/gs_skill/release_param.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_scene/walk_grid.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/gs_item_soulflash.h"
#include "shared/gs_item/item_container.h"
#include "shared/misc/game_object.h"
#include "shared/gs_creature/standin/user_standins.h"
#include "shared/gs_npc/npc_tables.h"

namespace ev_base {
class EvMemPacket;
}
class CGameCreature;
class CReleaseAction;

// ---- the server clock of the client shell ----
uint32_t GetServerTime();
void SetServerTime(uint32_t seconds);

// Pet recall before a flight.
void RecallPetBeforeFlight(CGameCreature* user);
int32_t GetPetRecallCount();
void ResetStandIns();

// The scene: the creature code reaches it through this header.
#include "shared/gs_scene/game_scene.h"
