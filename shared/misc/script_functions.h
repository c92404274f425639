// A table of native functions that a script state takes as globals under
// their names: the creature, skill and battle script functions, and the
// client's own sets.
#pragma once

#include "script/ev_lua_bind.h"

class EvLuaBase;

struct SScriptFunction {
  const char* name;
  EvLuaCFunction function;
};

// Each function of the table becomes the global of its name in the script's
// state, in table order; a script without a state, or none, takes nothing.
void PublishScriptFunctions(EvLuaBase* script, const SScriptFunction* table, int count);
template <int N>
void PublishScriptFunctions(EvLuaBase* script, const SScriptFunction (&table)[N]) {
  PublishScriptFunctions(script, table, N);
}

// The name at index i of the table; null outside it.
inline const char* ScriptFunctionName(const SScriptFunction* table, int count, int i) {
  return i >= 0 && i < count ? table[i].name : nullptr;
}
