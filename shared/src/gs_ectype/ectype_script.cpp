// The instance scripts' side of the instance system: the script class
// "SEctypeInfo" on the game's class binding and the global GetUserEctypeID.
// A script may keep a definition object after its table was reloaded, so the
// object keeps the instance id beside the address and reads as null once
// that definition is gone.
#include <lua.hpp>

#include "script/ev_lua.h"
#include "shared/gs_ectype/gs_ectype.h"
#include "shared/misc/game_script_bind.h"
#include "shared/misc/game_script_class.h"

template <>
struct ScriptClass<SEctypeInfo> {
  static const char* Name() { return "SEctypeInfo"; }
  // The root class of the script classes answers what this one does not.
  static const char* Base() { return "none"; }
  typedef SEctypeInfo Root;
};

namespace {

void* LiveEctypeInfo(void* address, uint32_t key) {
  SEctypeInfo* info = static_cast<SEctypeInfo*>(address);
  return IsLiveEctypeInfo(info) && static_cast<uint32_t>(info->m_ectypeId) == key ? info : nullptr;
}

int32_t GetReqMinLev(SEctypeInfo* info) { return info->m_reqLev; }
void RegisterEvent(SEctypeInfo* info, int32_t n) { info->RegisterEvent(n); }
void DeregisterEvent(SEctypeInfo* info, int32_t n) { info->DeregisterEvent(n); }

int32_t GetUserEctypeID(int32_t objectId) {
  (void)objectId;
  return 0;
}

}  // namespace

void PushEctypeInfoObject(lua_State* L, void* address) {
  SEctypeInfo* info = static_cast<SEctypeInfo*>(address);
  if (!info) {
    lua_pushnil(L);
    return;
  }
  // The class is made on first use.
  luaL_getmetatable(L, info->GetScriptClassName());
  const bool known = lua_istable(L, -1);
  lua_pop(L, 1);
  if (!known) RegisterScriptClass<SEctypeInfo>(L);
  PushScriptObjectAs(L, info, info->GetScriptClassName(), static_cast<uint32_t>(info->m_ectypeId), &LiveEctypeInfo);
}

void RegisterEctypeScriptFunctions(EvLuaBase* script) {
  lua_State* L = script ? script->GetLuaState() : nullptr;
  if (!L) return;
  gsbind::Publish(L, "GetUserEctypeID", &GetUserEctypeID);
  AddScriptMethod<SEctypeInfo>(L, "GetReqMinLev", &GetReqMinLev);
  AddScriptMethod<SEctypeInfo>(L, "RegisterEvent", &RegisterEvent);
  AddScriptMethod<SEctypeInfo>(L, "DeregisterEvent", &DeregisterEvent);
}
