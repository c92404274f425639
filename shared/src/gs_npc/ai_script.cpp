// What the AI script sees: the start-up script with its InitialAI call,
// the script class "CAIObject" of the AI objects and GetCreAttrib.
#include <lua.hpp>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "script/ev_lua.h"
#include "script/ev_lua_bind.h"
#include "shared/gs_creature/cre_script.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_npc/ai_mgr.h"
#include "shared/misc/game_script_class.h"
#include "shared/misc/game_script_reg_mgr.h"
#include "shared/misc/gs_common.h"

template <>
struct ScriptClass<CAIObject> {
  typedef CAIObject Root;
  static const char* Name() { return "CAIObject"; }
  static const char* Base() { return "None"; }
};

namespace {

// The methods read their arguments from the top of the stack (self removed).
int M_GetAIType(lua_State* L, CAIObject* ai) {
  lua_pushstring(L, ai->GetAIType().c_str());
  return 1;
}
int M_GetState(lua_State* L, CAIObject* ai) {
  lua_pushstring(L, ai->GetState());
  return 1;
}
int M_SetAIControl(lua_State* L, CAIObject* ai) {
  const int top = lua_gettop(L);
  ai->SetAIControl(top >= 1 ? static_cast<int32_t>(lua_tointeger(L, top)) : 0);
  return 0;
}
int M_ActivePatrol(lua_State*, CAIObject* ai) {
  ai->ActivePatrol();
  return 0;
}
int M_DisActivePatrol(lua_State*, CAIObject* ai) {
  ai->DisActivePatrol();
  return 0;
}
int M_ActiveAI(lua_State*, CAIObject* ai) {
  ai->ActiveAI();
  return 0;
}
int M_DisActiveAI(lua_State*, CAIObject* ai) {
  ai->DisActiveAI();
  return 0;
}
int M_GoState(lua_State* L, CAIObject* ai) {
  const int top = lua_gettop(L);
  const char* name = top >= 1 && lua_isstring(L, top) ? lua_tostring(L, top) : "";
  lua_pushboolean(L, ai->GoState(name));
  return 1;
}
int M_MoveTo(lua_State* L, CAIObject* ai) {
  const int top = lua_gettop(L);
  const float x = top >= 2 ? static_cast<float>(lua_tonumber(L, top - 1)) : 0.0f;
  const float y = top >= 1 ? static_cast<float>(lua_tonumber(L, top)) : 0.0f;
  // A failed assertion must not unwind through Lua's C frames.
  try {
    ai->MoveTo(x, y);
  } catch (const char* text) {
    if (ev_base::EvLog* log = RootLog()) log->Error("CAIObject:MoveTo: %s\n", text ? text : "");
  }
  return 0;
}

// An AI object lives as long as its owner keeps it.
void* LookupAI(void* address, uint32_t ownerId) {
  CGameWorld* world = GetGameWorld();
  CGameCreature* owner = FindWorldCreature(ownerId);
  if (!owner) owner = dynamic_cast<CGameCreature*>(world ? world->FindObject(ownerId) : nullptr);
  return owner && static_cast<void*>(owner->m_pAi) == address ? address : nullptr;
}

int L_GetCreAttrib(lua_State* L) {
  const uint32_t id = static_cast<uint32_t>(static_cast<int64_t>(luaL_checknumber(L, lua_gettop(L))));
  CGameCreature* c = FindWorldCreature(id);
  if (!c) return 0;
  lua_pushstring(L, c->GetData().m_name.c_str());
  lua_pushnumber(L, static_cast<uint16_t>(c->GetData().m_level));
  lua_pushnumber(L, c->m_position.x);
  lua_pushnumber(L, c->m_position.y);
  return 4;
}

}  // namespace

void RegisterAIScriptAPI(EvLuaBase* script) {
  lua_State* L = script ? script->GetLuaState() : nullptr;
  if (!L) return;
  static const struct {
    const char* name;
    gsbind::RawMethod<CAIObject>::Fn fn;
  } kMethods[] = {{"GetAIType", M_GetAIType},         {"GetState", M_GetState},
                  {"SetAIControl", M_SetAIControl},   {"ActivePatrol", M_ActivePatrol},
                  {"DisActivePatrol", M_DisActivePatrol}, {"ActiveAI", M_ActiveAI},
                  {"DisActiveAI", M_DisActiveAI},     {"GoState", M_GoState},
                  {"MoveTo", M_MoveTo}};
  for (const auto& m : kMethods) AddScriptRawMethod<CAIObject>(L, m.name, m.fn);
}

void PushScriptObject(lua_State* L, CAIObject* ai) {
  if (!L) return;
  if (!ai) {
    lua_pushnil(L);
    return;
  }
  CGameCreature* owner = ai->GetOwner();
  const uint32_t id = owner ? static_cast<uint32_t>(owner->GetObjectId()) : 0;
  PushScriptObjectAs(L, ai, ScriptClass<CAIObject>::Name(), id, id ? LookupAI : nullptr);
}

void PushAIObject(lua_State* L, CAIObject* ai) {
  if (ai)
    PushScriptObject(L, ai);
  else
    PushScriptObjectAs(L, nullptr, ScriptClass<CAIObject>::Name(), 0, nullptr);
}

bool LoadAIInitScript(EvLuaBase* script) {
  if (!script || !script->DoFile("local/common/npc/ai_init.lua")) return false;
  if (CGameScriptRegMgr* registrations = GetGameScriptRegMgr()) registrations->RegisterAll(script);
  RegisterAIScriptAPI(script);
  RegisterCreatureMethods(script);
  lua_State* L = script->GetLuaState();
  lua_pushcfunction(L, L_GetCreAttrib);
  lua_setglobal(L, "GetCreAttrib");
  if (const char* error = CallScriptFunc(script, "InitialAI", "")) {
    if (ev_base::EvLog* log = RootLog()) log->Error("Init AI Error: %s\n", error);
    return false;
  }
  return true;
}
