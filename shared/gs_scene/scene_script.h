// The scene functions of the game's Lua states: a creature's line of walk
// ahead, NPC counts of its scene, the creatures around it and scene ids.
//   CreFaceGroundIsLine(id, distance) -> ok, x, y
//   GetEctypeNpcCount(id, npc resource id) -> count
//   GrabAroundCreCount(id, radius) -> count (results kept process-wide)
//   GetAroundCreResult(index) -> object id (1 .. count of the last grab)
//   IsInSameScene(id, id) -> 1 or 0
//   GetSceneIdByCreature(id) -> object id of the creature's scene
// Failure rule: unknown creatures, creatures in no scene, out-of-range
// arguments and arguments of the wrong kind give 0 (0, 0, 0 for the line
// test); a failed grab keeps the previous results. Main thread only.
#pragma once

#include <cstdint>

class EvLuaBase;

enum { SCENE_SCRIPT_GRAB_MAX = 50, SCENE_SCRIPT_GRAB_RADIUS_MAX = 1000 };

void RegisterSceneScriptFunctions(EvLuaBase* script);

// The functions behind the typed bindings, as the scripts see them.
int SceneScript_GetEctypeNpcCount(int creatureId, int npcResId);
int SceneScript_GrabAroundCreCount(int creatureId, int radius);
int SceneScript_GetAroundCreResult(int index);
int SceneScript_IsInSameScene(int first, int second);
int SceneScript_GetSceneIdByCreature(int creatureId);
