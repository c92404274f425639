// The one list of the game's script registration functions. Every set of
// native functions the game gives its Lua states is one function here; the
// client shell's registration manager and the creature system's own script
// call them all, in list order, on each new state. A null script is skipped.
#pragma once

class EvLuaBase;

typedef void (*GameScriptRegFunc)(EvLuaBase* script);

// The functions in list order; count receives how many there are.
const GameScriptRegFunc* GetGameScriptRegFuncs(int* count);
// Calls every function of the list with the script.
void GameScriptReg_RegisterAll(EvLuaBase* script);
