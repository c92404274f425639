// The creature system's methods of the script class "CGameCreature" and the
// script objects of creatures and their records.
#include <lua.hpp>

#include "base/core/ev_log.h"
#include "cre_internal.h"
#include "script/ev_lua.h"
#include "shared/gs_creature/cre_script.h"
#include "shared/gs_creature/cre_script_class.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/object_action.h"

using namespace cre_internal;

namespace {

// Every method reads its own arguments from index 1 on (self is removed).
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
  const char* text = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : nullptr;
  c->Say(text);
  return 0;
}
int M_GetAIObj(lua_State* L, CGameCreature* c) {
  // A creature without an AI object (every player) answers nil; the object
  // has its methods once the AI script registered its class.
  PushScriptObject(L, c->m_pAi);
  return 1;
}
int M_GetDuelTar(lua_State* L, CGameCreature* c) {
  lua_pushnumber(L, c->GetDuelTar());
  return 1;
}
int M_SetSyncDistance(lua_State* L, CGameCreature* c) {
  c->SetSyncDistance(lua_isnumber(L, 1) ? static_cast<int32_t>(lua_tonumber(L, 1)) : 0);
  return 0;
}

// A creature script object stays usable while the world holds the object
// under its id at the same address.
void* LookupCreature(void* address, uint32_t id) {
  CGameWorld* world = GetGameWorld();
  CGameObject* object = world ? world->FindObject(id) : nullptr;
  return object && object == static_cast<CGameObject*>(address) ? address : nullptr;
}

void* LookupCreatureData(void* address, uint32_t ownerId) {
  CGameWorld* world = GetGameWorld();
  CGameObject* object = world ? world->FindObject(ownerId) : nullptr;
  CGameCreature* owner = dynamic_cast<CGameCreature*>(object);
  return owner && static_cast<void*>(&owner->GetData()) == address ? address : nullptr;
}

}  // namespace

void RegisterCreatureMethods(EvLuaBase* script) {
  lua_State* L = script ? script->GetLuaState() : nullptr;
  if (!L) return;
  RegisterScriptClass<CGameCreature>(L);
  static const struct {
    const char* name;
    gsbind::RawMethod<CGameCreature>::Fn fn;
  } kMethods[] = {{"GetObjectId", M_GetObjectId}, {"GetFaction", M_GetFaction}, {"IsUser", M_IsUser},
                  {"IsUserPet", M_IsUserPet},     {"IsNpc", M_IsNpc},           {"IsDead", M_IsDead},
                  {"IsSit", M_IsSit},             {"IsRide", M_IsRide},         {"Say", M_Say},
                  {"GetAIObj", M_GetAIObj},       {"GetDuelTar", M_GetDuelTar}, {"SetSyncDistance", M_SetSyncDistance}};
  for (const auto& m : kMethods) AddScriptRawMethod<CGameCreature>(L, m.name, m.fn);
}

void PushScriptObject(lua_State* L, CGameCreature* creature) {
  if (!L) return;
  if (!creature) {
    lua_pushnil(L);
    return;
  }
  const uint32_t id = static_cast<uint32_t>(creature->GetObjectId());
  PushScriptObjectAs(L, static_cast<CGameObject*>(creature), creature->GetTypeName(), id,
                     id ? LookupCreature : nullptr);
}

void PushScriptObject(lua_State* L, SCreData* data) {
  if (!L) return;
  if (!data) {
    lua_pushnil(L);
    return;
  }
  PushScriptObjectAs(L, data, data->GetScriptClassName(), 0, nullptr);
}

void PushScriptObject(lua_State* L, SCreData* data, CGameCreature* owner) {
  if (!L) return;
  if (!data) {
    lua_pushnil(L);
    return;
  }
  const uint32_t id = owner ? static_cast<uint32_t>(owner->GetObjectId()) : 0;
  PushScriptObjectAs(L, data, data->GetScriptClassName(), id, id ? LookupCreatureData : nullptr);
}
