// The one list of the game's script registration functions. Every set of
// native functions the game gives its Lua states is one function here; the
// script registration manager takes them all, in list order, and applies
// them to each new state (the creature system's script included).
#pragma once

class EvLuaBase;

typedef void (*GameScriptRegFunc)(EvLuaBase* script);

// The functions in list order; count receives how many there are.
const GameScriptRegFunc* GetGameScriptRegFuncs(int* count);
