// The script class "CGameCreature": a table of methods that scripts call on
// creature objects (a table whose field 0 holds a userdata with the native
// pointer, whose metatable is the class table).
#include <lua.hpp>

#include "base/core/ev_log.h"
#include "cre_internal.h"
#include "script/ev_lua.h"
#include "shared/gs_creature/cre_script.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/object_action.h"

using namespace cre_internal;

namespace {

const char kClass[] = "CGameCreature";
const char kBaseClass[] = "CGameObject";

// The native creature of self (argument 1), or null.
CGameCreature* Self(lua_State* L) {
  if (!lua_istable(L, 1)) return nullptr;
  lua_rawgeti(L, 1, 0);
  void* block = lua_touserdata(L, -1);
  lua_pop(L, 1);
  return block ? *static_cast<CGameCreature**>(block) : nullptr;
}

int ToString(lua_State* L) {
  CGameCreature* c = Self(L);
  lua_pushfstring(L, "%s: %p", kClass, static_cast<void*>(c));
  return 1;
}

int IsNull(lua_State* L) {
  lua_pushboolean(L, Self(L) == nullptr);
  return 1;
}

// Builds a class table: __index itself, tostring and isnull, and the given
// metatable (the base class table, made empty when missing).
void BuildClassTable(lua_State* L, const char* name, const char* base) {
  lua_getglobal(L, name);
  const bool exists = lua_istable(L, -1);
  lua_pop(L, 1);
  if (exists) return;
  lua_newtable(L);
  lua_pushvalue(L, -1);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, ToString);
  lua_setfield(L, -2, "__tostring");
  lua_pushcfunction(L, ToString);
  lua_setfield(L, -2, "tostring");
  lua_pushcfunction(L, IsNull);
  lua_setfield(L, -2, "isnull");
  if (base) {
    lua_getglobal(L, base);
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      BuildClassTable(L, base, nullptr);
      lua_getglobal(L, base);
    }
    lua_setmetatable(L, -2);
  }
  lua_setglobal(L, name);
}

typedef int (*Method)(lua_State* L, CGameCreature* c);

// Every method goes through here: the native operation is the upvalue.
int CallMethod(lua_State* L) {
  Method method = reinterpret_cast<Method>(lua_touserdata(L, lua_upvalueindex(1)));
  CGameCreature* c = Self(L);
  if (!c) {
    if (ev_base::EvLog* log = RootLog()) log->Error("attempt to access null pointer(type: %s)\n", kClass);
    return 0;
  }
  return method(L, c);
}

int M_GetObjectId(lua_State* L, CGameCreature* c) {
  lua_pushnumber(L, c->GetObjectId());
  return 1;
}
int M_GetFaction(lua_State* L, CGameCreature* c) {
  lua_pushnumber(L, c->GetData().m_faction);
  return 1;
}
int M_IsUser(lua_State* L, CGameCreature* c) {
  lua_pushboolean(L, c->IsUser());
  return 1;
}
int M_IsUserPet(lua_State* L, CGameCreature* c) {
  lua_pushboolean(L, c->IsUserPet());
  return 1;
}
int M_IsNpc(lua_State* L, CGameCreature* c) {
  lua_pushboolean(L, c->IsNpc());
  return 1;
}
int M_IsDead(lua_State* L, CGameCreature* c) {
  lua_pushboolean(L, c->IsDead());
  return 1;
}
int M_IsSit(lua_State* L, CGameCreature* c) {
  lua_pushboolean(L, c->GetObjectAction()->GetActionType() == ACT_Sit);
  return 1;
}
int M_IsRide(lua_State* L, CGameCreature* c) {
  lua_pushboolean(L, c->m_rideValue != 0 || c->IsRide());
  return 1;
}
int M_Say(lua_State* L, CGameCreature* c) {
  const char* text = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
  c->Say(text);
  return 0;
}
int M_GetAIObj(lua_State* L, CGameCreature* c) {
  // The AI object with its script class once the AI script registered it;
  // a creature without one (every player) answers nil.
  if (!c->m_pAi) {
    lua_pushnil(L);
    return 1;
  }
  lua_newtable(L);
  void* block = lua_newuserdata(L, sizeof(void*));
  *static_cast<void**>(block) = c->m_pAi;
  lua_rawseti(L, -2, 0);
  luaL_getmetatable(L, "CAIObject");
  if (lua_istable(L, -1)) lua_setmetatable(L, -2);
  else lua_pop(L, 1);
  return 1;
}
int M_GetDuelTar(lua_State* L, CGameCreature* c) {
  lua_pushnumber(L, c->GetDuelTar());
  return 1;
}
int M_SetSyncDistance(lua_State* L, CGameCreature* c) {
  c->SetSyncDistance(lua_isnumber(L, 2) ? static_cast<int32_t>(lua_tonumber(L, 2)) : 0);
  return 0;
}

void RegisterMethod(lua_State* L, const char* name, Method method) {
  BuildClassTable(L, kClass, kBaseClass);
  lua_getglobal(L, kClass);
  lua_pushlightuserdata(L, reinterpret_cast<void*>(method));
  lua_pushcclosure(L, CallMethod, 1);
  lua_setfield(L, -2, name);
  lua_pop(L, 1);
}

}  // namespace

void RegisterCreatureMethods(EvLuaBase* script) {
  lua_State* L = script ? script->GetLuaState() : nullptr;
  if (!L) return;
  BuildClassTable(L, kClass, kBaseClass);
  RegisterMethod(L, "GetObjectId", M_GetObjectId);
  RegisterMethod(L, "GetFaction", M_GetFaction);
  RegisterMethod(L, "IsUser", M_IsUser);
  RegisterMethod(L, "IsUserPet", M_IsUserPet);
  RegisterMethod(L, "IsNpc", M_IsNpc);
  RegisterMethod(L, "IsDead", M_IsDead);
  RegisterMethod(L, "IsSit", M_IsSit);
  RegisterMethod(L, "IsRide", M_IsRide);
  RegisterMethod(L, "Say", M_Say);
  RegisterMethod(L, "GetAIObj", M_GetAIObj);
  RegisterMethod(L, "GetDuelTar", M_GetDuelTar);
  RegisterMethod(L, "SetSyncDistance", M_SetSyncDistance);
}

void PushCreatureObject(lua_State* L, CGameCreature* creature) {
  if (!creature) {
    lua_pushnil(L);
    return;
  }
  lua_newtable(L);
  void* block = lua_newuserdata(L, sizeof(CGameCreature*));
  *static_cast<CGameCreature**>(block) = creature;
  lua_rawseti(L, -2, 0);
  lua_getglobal(L, kClass);
  if (lua_istable(L, -1)) lua_setmetatable(L, -2);
  else lua_pop(L, 1);
}
