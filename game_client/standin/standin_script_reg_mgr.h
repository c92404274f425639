// Stand-in of the script registration manager and its client subclass until
// the shared and client script bindings replace them: the ordered list of
// registration functions, RegisterAll, and the client's Init, which adds the
// framework's own function and runs "script/ui_script.lua". The UI engine does
// not exist yet, so "the UI's Lua state" is a plain state of the script
// manager, made by InitUiScript.
//
// Failure rule: Init answers false (after the script host's own line) when
// the UI script does not run.
#pragma once

#include <vector>

#include "shared/misc/game_object.h"

class EvLuaBase;

typedef void (*GameScriptRegisterFunction)(EvLuaBase* script);

class CGameScriptRegMgr : public CGameObject {
  EV_OBJECT_DECLARE(CGameScriptRegMgr)

 public:
  CGameScriptRegMgr() {}
  ~CGameScriptRegMgr() override {}

  using CGameObject::Init;
  virtual bool Init();
  void AddRegisterFunction(GameScriptRegisterFunction function);
  void RegisterAll(EvLuaBase* script);
  const std::vector<GameScriptRegisterFunction>& GetFunctions() const { return m_functions; }

 private:
  std::vector<GameScriptRegisterFunction> m_functions;
};

class CGameScriptRegMgr_Clt : public CGameScriptRegMgr {
  EV_OBJECT_DECLARE(CGameScriptRegMgr_Clt)

 public:
  bool Init() override;
  bool InitUiScript();
};

CGameScriptRegMgr* GetGameScriptRegMgr();
void SetGameScriptRegMgr(CGameScriptRegMgr* manager);
// The UI's Lua state, or null before InitUiScript.
EvLuaBase* GetUiScript();
