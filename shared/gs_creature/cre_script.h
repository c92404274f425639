// The creature functions of the game's Lua states: 71 globals that read and
// change creatures by object id, and the script class "CGameCreature" whose
// methods scripts call on creature objects. No function raises a script
// error: a missing creature gives the function's default result, and the
// functions that change a creature log "CREATURE OBJ ID Error\n" first.
// Arguments follow the host's typed readers: a number where an integer is
// wanted is truncated toward zero, anything else reads as 0, false or null.
#pragma once

class EvLuaBase;

// Binds the 71 functions as globals of the script's state, in their order.
void RegisterCreatureScriptFunctions(EvLuaBase* script);
// The name of function i in registration order (null outside), and how many
// there are.
const char* CreScriptFunctionName(int i);
extern const int g_creScriptFunctionCount;

// Registers the script class "CGameCreature" (base "CGameObject") and the
// creature system's methods. Creatures reach scripts through
// PushScriptObject (game_script_bind.h), with the class of their type name.
void RegisterCreatureMethods(EvLuaBase* script);
