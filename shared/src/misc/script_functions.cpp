#include "shared/misc/script_functions.h"

#include "script/ev_lua.h"

void PublishScriptFunctions(EvLuaBase* script, const SScriptFunction* table, int count) {
  lua_State* L = script ? script->GetLuaState() : nullptr;
  if (!L) return;
  for (int i = 0; i < count; ++i) {
    EvLua_PushCFunction(L, table[i].function);
    EvLua_SetGlobal(L, table[i].name);
  }
}
