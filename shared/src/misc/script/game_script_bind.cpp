#include "shared/misc/game_script_bind.h"

#include <lua.hpp>

namespace gsbind {

void* UpvalueFunction(lua_State* L) { return lua_touserdata(L, lua_upvalueindex(1)); }

void TakeArg(lua_State* L, EvScriptVar* value) {
  // A slot the host cannot read stays on the stack; drop it so the next
  // parameter does not read the same value again.
  if (EvLua_TakeArg(L, 1, value) != 0 && lua_gettop(L) > 0) {
    *value = EvScriptVar();
    lua_remove(L, 1);
  }
}

void SetGlobalClosure(lua_State* L, const char* name, EvLuaCFunction thunk, void* function, size_t size) {
  if (!L || !name) return;
  lua_pushstring(L, name);
  void* block = lua_newuserdata(L, size);
  std::memcpy(block, &function, size);
  lua_pushcclosure(L, thunk, 1);
  lua_settable(L, LUA_GLOBALSINDEX);
}

}  // namespace gsbind
