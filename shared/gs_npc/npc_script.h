// The NPC functions of the game's Lua states: 76 globals that create, move,
// steer and query NPCs by object id, and 20 methods of the script classes
// "SCreData", "CGameCreature" and "CGameNpc". No function raises a script
// error: a failed look-up logs its line (where the function has one) and
// answers its fixed value; a dead NPC ends most functions silently (1 for
// an int result, true for a bool one). Arguments follow the global
// functions' conversions (game_script_bind.h).
#pragma once

class EvLuaBase;

void RegisterNpcScriptFunctions(EvLuaBase* script);
// The name of global i in registration order (null outside), and the count.
const char* NpcScriptFunctionName(int i);
extern const int g_npcScriptFunctionCount;

// The last travel list "GetTrafficStr" built (process-wide, 10240 bytes).
enum { NPC_TRAFFIC_TEXT_SIZE = 10240 };
