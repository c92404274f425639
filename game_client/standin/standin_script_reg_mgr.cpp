#include "standin/standin_script_reg_mgr.h"

#include "base/core/ev_base.h"
#include "game_client.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "standin/standin_calls.h"

namespace {
CGameScriptRegMgr* g_pRegMgr = nullptr;
EvLuaBase* g_pUiScript = nullptr;
}  // namespace

EV_OBJECT_IMPLEMENT(CGameScriptRegMgr, CGameObject, 0, nullptr)
EV_OBJECT_IMPLEMENT(CGameScriptRegMgr_Clt, CGameScriptRegMgr, 0, nullptr)

bool CGameScriptRegMgr::Init() { return true; }

void CGameScriptRegMgr::AddRegisterFunction(GameScriptRegisterFunction function) {
  if (function) m_functions.push_back(function);
}

void CGameScriptRegMgr::RegisterAll(EvLuaBase* script) {
  if (!script) return;
  for (GameScriptRegisterFunction function : m_functions) function(script);
}

bool CGameScriptRegMgr_Clt::Init() {
  if (!CGameScriptRegMgr::Init()) return false;
  AddRegisterFunction(RegisterGameClientScriptFunctions);
  return InitUiScript();
}

bool CGameScriptRegMgr_Clt::InitUiScript() {
  EvScriptMgr* scripts = static_cast<EvScriptMgr*>(GetEvScriptMgr());
  if (!scripts) return false;
  if (!g_pUiScript) g_pUiScript = scripts->CreateScript();
  if (!g_pUiScript) return false;
  RegisterAll(g_pUiScript);
  StandInCall("CGameScriptRegMgr_Clt::InitUiScript");
  return g_pUiScript->DoFile("script/ui_script.lua");
}

CGameScriptRegMgr* GetGameScriptRegMgr() { return g_pRegMgr; }

void SetGameScriptRegMgr(CGameScriptRegMgr* manager) {
  // A new engine run starts with a new script manager: the old state is gone.
  if (!manager) g_pUiScript = nullptr;
  g_pRegMgr = manager;
}

EvLuaBase* GetUiScript() { return g_pUiScript; }
