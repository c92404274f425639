// State of the present system shared by its source files (the creature
// marks, the only-NPC mode and the walk keys); not for other modules.
#pragma once

#include <cstdint>
#include <set>

namespace ev_base {
class EvLog;
}
class CPresentCreature;
struct SPose;
class CGameCreature;
class EvArg;
class EvEvent;

namespace present_detail {

// The creature that carries the target mark, 0 for none.
extern uint32_t g_dwTargetMark;
// The creatures that carry an area mark.
extern std::set<uint32_t> g_setAreaMark;
// The only-NPC display mode, and its value at the last draw collection.
extern int32_t g_nOnlyShowNpc;
extern int32_t g_nOnlyShowNpcLast;

// The four walk keys released.
void ClearWalkKeys();
// The keys released and no walk remembered.
void ClearWalkState();

// A pose's length in ms at 30 frames a second. A model file's pose that
// ends before it starts has none; one longer than a ms count holds is held
// at its most.
uint32_t PoseLengthMs(const SPose& pose);

// The "Present" log, null before the engine base starts.
ev_base::EvLog* Log();
void LogProcessError(const char* expression, int line, const char* function);

// One argument to every subscriber, nothing before the engine base starts.
void Broadcast1(const EvEvent* event, const EvArg& arg);

// Sizes a mark effect on the creature to its model's radius (the marks' art
// is 20 units across); false when the creature has no model row.
bool ScaleMarkToModel(CPresentCreature* creature, const char* effect);

// True when the player's scene is known and of the type that draws no
// creature shadows.
bool UserSceneDrawsNoShadows(const CGameCreature* user);

}  // namespace present_detail
