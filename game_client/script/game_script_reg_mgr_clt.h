// The client's script registration manager: the shared manager's list plus
// the framework's "GameApplyControl" and the eight UI toggle functions, the
// UI's main script "script/ui_script.lua" run in the UI's own Lua state (with
// the UI-only functions and the item class), and five engine events handed
// on to the UI scripts as UI game events.
//
// Failure rule: Init answers false when the base Init fails, when the UI has
// no Lua state (one log line) or when the UI script does not run (the script
// host logs why). Main thread only.
#pragma once

#include <cstdint>

#include "base/core/ev_event.h"
#include "shared/misc/game_script_reg_mgr.h"

class CGameCreature;

class CGameScriptRegMgr_Clt : public CGameScriptRegMgr {
  EV_OBJECT_DECLARE(CGameScriptRegMgr_Clt)

 public:
  bool Init() override;
  bool InitUiScript();

  void OnCreEnterWorld(CGameCreature* creature);
  void OnCreLeaveWorld(CGameCreature* creature);
  void OnCreLevelUp(CGameCreature* creature);
  void OnAddonsShortcut(int32_t key);
  // slot action code, shortcut kind, the slot (its shortcut record first), the slot's widget
  void OnShortcut(int32_t action, int32_t kind, void* slot, void* widget);
};

// The eight toggle functions.
void RegisterUiToggleScriptFunctions(EvLuaBase* script);

// The presentation's switches for drawing creatures and the scene, on at start.
bool& RenderCreSwitch();
bool& RenderSceneSwitch();
// The item client's soul-flash birth and practice dialogs: hidden when
// shown, else shown; nothing without the item client.
void ToggleSFBirthUi();
void ToggleSFPracticeUi();
