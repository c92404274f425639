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
#include "shared/misc/game_script_reg_mgr.h"

namespace {

const char kClass[] = "CAIObject";

ev_base::EvLog* Log() { return g_pEvBase ? g_pEvBase->GetRootLog() : nullptr; }

enum Method { M_GETAITYPE, M_GETSTATE, M_SETAICONTROL, M_ACTIVEPATROL, M_DISACTIVEPATROL, M_ACTIVEAI,
              M_DISACTIVEAI, M_GOSTATE, M_MOVETO };

CAIObject* SelfOf(lua_State* L, int index) {
  if (!lua_istable(L, index)) return nullptr;
  lua_rawgeti(L, index, 0);
  void* block = lua_touserdata(L, -1);
  lua_pop(L, 1);
  return block ? *static_cast<CAIObject**>(block) : nullptr;
}

int ToString(lua_State* L) {
  CAIObject* ai = SelfOf(L, 1);
  if (ai) lua_pushfstring(L, "%s (%p)", kClass, static_cast<void*>(ai));
  else lua_pushfstring(L, "%s (%s)", kClass, "null");
  return 1;
}

int IsNull(lua_State* L) {
  lua_pushboolean(L, SelfOf(L, 1) == nullptr);
  return 1;
}

int CallMethod(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  lua_rawgeti(L, 1, 0);
  if (!lua_isuserdata(L, -1)) luaL_typerror(L, 1, kClass);
  CAIObject* ai = *static_cast<CAIObject**>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  lua_remove(L, 1);
  const int method = *static_cast<int*>(lua_touserdata(L, lua_upvalueindex(1)));
  if (!ai) {
    if (ev_base::EvLog* log = Log()) log->Error("attempt to access null pointer(type: %s)\n", kClass);
    return 0;
  }
  const int top = lua_gettop(L);
  switch (method) {
    case M_GETAITYPE: lua_pushstring(L, ai->GetAIType().c_str()); return 1;
    case M_GETSTATE: lua_pushstring(L, ai->GetState()); return 1;
    case M_SETAICONTROL:
      ai->SetAIControl(top >= 1 ? static_cast<int32_t>(lua_tointeger(L, top)) : 0);
      return 0;
    case M_ACTIVEPATROL: ai->ActivePatrol(); return 0;
    case M_DISACTIVEPATROL: ai->DisActivePatrol(); return 0;
    case M_ACTIVEAI: ai->ActiveAI(); return 0;
    case M_DISACTIVEAI: ai->DisActiveAI(); return 0;
    case M_GOSTATE: {
      const char* name = top >= 1 && lua_isstring(L, top) ? lua_tostring(L, top) : "";
      lua_pushboolean(L, ai->GoState(name));
      return 1;
    }
    case M_MOVETO: {
      const float x = top >= 2 ? static_cast<float>(lua_tonumber(L, top - 1)) : 0.0f;
      const float y = top >= 1 ? static_cast<float>(lua_tonumber(L, top)) : 0.0f;
      // A failed assertion must not unwind through Lua's C frames.
      try {
        ai->MoveTo(x, y);
      } catch (const char* text) {
        if (ev_base::EvLog* log = Log()) log->Error("CAIObject:MoveTo: %s\n", text ? text : "");
      }
      return 0;
    }
    default: return 0;
  }
}

// The class metatable in the registry, made on first use.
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
  luaL_getmetatable(L, "None");
  if (lua_istable(L, -1)) lua_setmetatable(L, -2);
  else lua_pop(L, 1);
  lua_newtable(L);
  lua_pushvalue(L, -2);
  lua_setmetatable(L, -2);
  lua_setglobal(L, kClass);
}

void RegisterMethod(lua_State* L, const char* name, int method) {
  PushClass(L);
  *static_cast<int*>(lua_newuserdata(L, sizeof(int))) = method;
  lua_pushcclosure(L, CallMethod, 1);
  lua_setfield(L, -2, name);
  lua_pop(L, 1);
}

int L_GetCreAttrib(lua_State* L) {
  const uint32_t id = static_cast<uint32_t>(static_cast<int64_t>(luaL_checknumber(L, lua_gettop(L))));
  CGameWorld* world = GetGameWorld();
  CGameCreature* c = world ? world->FindCreature(id) : nullptr;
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
    int method;
  } kMethods[] = {{"GetAIType", M_GETAITYPE},     {"GetState", M_GETSTATE},
                  {"SetAIControl", M_SETAICONTROL}, {"ActivePatrol", M_ACTIVEPATROL},
                  {"DisActivePatrol", M_DISACTIVEPATROL}, {"ActiveAI", M_ACTIVEAI},
                  {"DisActiveAI", M_DISACTIVEAI}, {"GoState", M_GOSTATE},
                  {"MoveTo", M_MOVETO}};
  for (const auto& m : kMethods) RegisterMethod(L, m.name, m.method);
}

void PushAIObject(lua_State* L, CAIObject* ai) {
  lua_newtable(L);
  *static_cast<CAIObject**>(lua_newuserdata(L, sizeof(CAIObject*))) = ai;
  lua_rawseti(L, -2, 0);
  PushClass(L);
  lua_setmetatable(L, -2);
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
    if (ev_base::EvLog* log = Log()) log->Error("Init AI Error: %s\n", error);
    return false;
  }
  return true;
}
