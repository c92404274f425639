#include "shared/misc/game_script_bind.h"

#include <lua.hpp>

#include <cstdio>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "shared/misc/game_script_class.h"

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

const char* UpvalueClassName(lua_State* L) {
  const char* name = lua_tostring(L, lua_upvalueindex(2));
  return name ? name : "";
}

}  // namespace gsbind

namespace {

// The class name a text or null-test closure was made for.
const char* ClassOfClosure(lua_State* L) {
  const char* name = lua_tostring(L, lua_upvalueindex(1));
  return name ? name : "";
}

void SetClassFunction(lua_State* L, const char* name, const char* key, lua_CFunction f) {
  lua_pushstring(L, name);
  lua_pushcclosure(L, f, 1);
  lua_setfield(L, -2, key);
}

}  // namespace

void RegisterScriptClass(lua_State* L, const char* name, const char* base) {
  if (!L || !name || !*name) return;
  luaL_newmetatable(L, name);  // M, or the one already there
  lua_pushvalue(L, -1);
  lua_setfield(L, -2, "__index");
  static const luaL_Reg kNone[] = {{nullptr, nullptr}};
  luaL_register(L, name, kNone);  // C: the global table, also among the loaded modules
  lua_pushvalue(L, -2);
  SetClassFunction(L, name, "__tostring", ScriptObjectToString);
  SetClassFunction(L, name, "tostring", ScriptObjectToString);
  SetClassFunction(L, name, "isnull", ScriptObjectIsNull);
  lua_pop(L, 1);
  lua_pushvalue(L, -2);
  lua_setmetatable(L, -2);  // M behind C
  if (base && *base && std::strcmp(base, name) != 0) {
    luaL_getmetatable(L, base);
    if (lua_istable(L, -1))
      lua_setmetatable(L, -3);
    else
      lua_pop(L, 1);
  }
  lua_pop(L, 2);
}

void AddScriptMethodClosure(lua_State* L, const char* className, const char* base, const char* method, EvLuaCFunction invoker,
                            const void* member, size_t size) {
  if (!L || !className || !method || !invoker || !member) return;
  luaL_getmetatable(L, className);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    RegisterScriptClass(L, className, base);
    luaL_getmetatable(L, className);
  }
  void* block = lua_newuserdata(L, size);
  std::memcpy(block, member, size);
  lua_pushstring(L, className);
  lua_pushcclosure(L, invoker, 2);
  lua_setfield(L, -2, method);
  lua_pop(L, 1);
}

void PushScriptObjectAs(lua_State* L, void* address, const char* className, uint32_t key,
                        ScriptObjectLookup lookup) {
  if (!L) return;
  lua_newtable(L);
  SScriptObjectBlock* block = static_cast<SScriptObjectBlock*>(lua_newuserdata(L, sizeof(SScriptObjectBlock)));
  block->magic = SCRIPT_OBJECT_MAGIC;
  block->key = key;
  block->address = address;
  block->lookup = lookup;
  lua_rawseti(L, -2, 0);
  luaL_getmetatable(L, className ? className : "");
  if (lua_istable(L, -1))
    lua_setmetatable(L, -2);
  else
    lua_pop(L, 1);
}

void* ReadScriptSelf(lua_State* L, int index, const char* className) {
  const char* name = className ? className : "";
  if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
  if (!lua_istable(L, index)) luaL_typerror(L, index, "table");
  lua_pushnumber(L, 0);
  lua_rawget(L, index);
  if (!lua_isuserdata(L, -1)) {
    const char* got = luaL_typename(L, -1);
    luaL_argerror(L, index, lua_pushfstring(L, "%s expected, got %s", name, got));
  }
  // Only blocks this binding made carry an address: a light userdata or a
  // userdata of another kind is refused like a missing one.
  SScriptObjectBlock* block = static_cast<SScriptObjectBlock*>(lua_touserdata(L, -1));
  const bool ours = block && lua_type(L, -1) == LUA_TUSERDATA && lua_objlen(L, -1) == sizeof(SScriptObjectBlock) &&
                    block->magic == SCRIPT_OBJECT_MAGIC;
  lua_pop(L, 1);
  if (!ours) luaL_typerror(L, index, name);
  if (!block->address || !block->lookup) return block->address;
  return block->lookup(block->address, block->key);
}

int ScriptObjectToString(lua_State* L) {
  const char* name = ClassOfClosure(L);
  void* self = ReadScriptSelf(L, 1, name);
  char text[32];
  if (self)
    std::snprintf(text, sizeof text, "%p", self);
  else
    std::snprintf(text, sizeof text, "null");
  lua_pushfstring(L, "%s (%s)", name, text);
  return 1;
}

int ScriptObjectIsNull(lua_State* L) {
  lua_pushboolean(L, ReadScriptSelf(L, 1, ClassOfClosure(L)) == nullptr);
  return 1;
}

void LogScriptNullObject(const char* className) {
  ev_base::EvLog* log = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr;
  if (log) log->Error("attempt to access null pointer(type: %s)\n", className ? className : "");
}
