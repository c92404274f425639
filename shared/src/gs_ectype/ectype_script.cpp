// The instance scripts' side of the instance system: the script class
// "SEctypeInfo" (a metatable in the Lua registry; objects are tables whose
// element 0 holds the definition pointer) and the global GetUserEctypeID.
#include <lua.hpp>

#include <cstring>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "script/ev_lua.h"
#include "script/ev_lua_bind.h"
#include "script/ev_script_var.h"
#include "shared/gs_ectype/gs_ectype.h"
#include "shared/misc/game_script_bind.h"

namespace {

const char kClass[] = "SEctypeInfo";

ev_base::EvLog* RootLog() { return g_pEvBase ? g_pEvBase->GetRootLog() : nullptr; }

// The pointer of the object at index 1: raises the host's type error for a
// value that is not an object; null for a null object.
void* RawSelf(lua_State* L) {
  if (!lua_istable(L, 1)) luaL_typerror(L, 1, "table");
  lua_rawgeti(L, 1, 0);
  if (!lua_isuserdata(L, -1)) luaL_typerror(L, 1, kClass);
  void* pointer = nullptr;
  if (lua_islightuserdata(L, -1)) {
    pointer = lua_touserdata(L, -1);
  } else if (lua_objlen(L, -1) >= sizeof pointer) {
    // A block too small to hold a pointer (a proxy a script made) is null.
    memcpy(&pointer, lua_touserdata(L, -1), sizeof pointer);
  }
  lua_pop(L, 1);
  return pointer;
}

// The definition behind the object, or null after the log line of a null or
// vanished object.
SEctypeInfo* Self(lua_State* L) {
  SEctypeInfo* info = static_cast<SEctypeInfo*>(RawSelf(L));
  // A pointer that is no longer a definition is treated as null rather than
  // read: a script may keep an object after its table was reloaded.
  if (!info || !IsLiveEctypeInfo(info)) {
    if (ev_base::EvLog* log = RootLog()) log->Error("attempt to access null pointer(type: %s)\n", kClass);
    return nullptr;
  }
  return info;
}

int32_t IntArg(lua_State* L, int index) {
  return lua_type(L, index) == LUA_TNUMBER ? EvScript_DoubleToInt32(lua_tonumber(L, index)) : 0;
}

int ToString(lua_State* L) {
  void* pointer = RawSelf(L);
  if (pointer)
    lua_pushfstring(L, "%s (%p)", kClass, pointer);
  else
    lua_pushfstring(L, "%s (%s)", kClass, "null");
  return 1;
}

int IsNull(lua_State* L) {
  lua_pushboolean(L, RawSelf(L) == nullptr);
  return 1;
}

int M_GetReqMinLev(lua_State* L) {
  SEctypeInfo* info = Self(L);
  if (!info) return 0;
  lua_pushnumber(L, info->m_reqLev);
  return 1;
}

int M_RegisterEvent(lua_State* L) {
  SEctypeInfo* info = Self(L);
  if (info) info->RegisterEvent(IntArg(L, 2));
  return 0;
}

int M_DeregisterEvent(lua_State* L) {
  SEctypeInfo* info = Self(L);
  if (info) info->DeregisterEvent(IntArg(L, 2));
  return 0;
}

int32_t GetUserEctypeID(int32_t objectId) {
  (void)objectId;
  return 0;
}

// Leaves the class metatable on the stack, making it on first use.
void PushClass(lua_State* L) {
  luaL_getmetatable(L, kClass);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  luaL_newmetatable(L, kClass);
  lua_pushvalue(L, -1);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, ToString);
  lua_setfield(L, -2, "__tostring");
  lua_pushcfunction(L, ToString);
  lua_setfield(L, -2, "tostring");
  lua_pushcfunction(L, IsNull);
  lua_setfield(L, -2, "isnull");
  // The root class answers what this one does not.
  luaL_getmetatable(L, "none");
  if (lua_istable(L, -1))
    lua_setmetatable(L, -2);
  else
    lua_pop(L, 1);
  // The methods are reachable through the global name as well.
  static const luaL_Reg kNone[] = {{nullptr, nullptr}};
  luaL_register(L, kClass, kNone);
  lua_pushvalue(L, -2);
  lua_setmetatable(L, -2);
  lua_pop(L, 1);
}

}  // namespace

void PushEctypeInfoObject(lua_State* L, void* info) {
  if (!info) {
    lua_pushnil(L);
    return;
  }
  lua_newtable(L);
  void* block = lua_newuserdata(L, sizeof info);
  memcpy(block, &info, sizeof info);
  lua_rawseti(L, -2, 0);
  PushClass(L);
  lua_setmetatable(L, -2);
}

void RegisterEctypeScriptFunctions(EvLuaBase* script) {
  lua_State* L = script ? script->GetLuaState() : nullptr;
  if (!L) return;
  gsbind::Publish(L, "GetUserEctypeID", &GetUserEctypeID);
  PushClass(L);
  lua_pushcfunction(L, M_GetReqMinLev);
  lua_setfield(L, -2, "GetReqMinLev");
  lua_pushcfunction(L, M_RegisterEvent);
  lua_setfield(L, -2, "RegisterEvent");
  lua_pushcfunction(L, M_DeregisterEvent);
  lua_setfield(L, -2, "DeregisterEvent");
  lua_pop(L, 1);
}
