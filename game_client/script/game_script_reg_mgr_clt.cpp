#include "script/game_script_reg_mgr_clt.h"

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "game_client.h"
#include "gs_item/gs_item_clt.h"
#include "script/ev_lua.h"
#include "script/ui_script_functions.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_user.h"
#include "shared/misc/game_script_bind.h"
#include "shared/misc/game_shortcut.h"
#include "local_user.h"
#include "shared/misc/gs_common.h"
#include "ui/evui_desktop.h"
#include "ui/evui_script.h"
#include "ui/evui_widget.h"
#include "gs_item/gs_item_soulflash_ui.h"
#include "ui/ui_events.h"
#include "ui/ui_layer_world.h"

namespace {

void ToggleTalentUi() { GetEventBroadcast()->BroadcastEvent1(&g_evToggleTalent, EvArg('i', 4)); }
void ToggleItemUi() { GetEventBroadcast()->BroadcastEvent1(&g_evToggleItem, EvArg('i', 4)); }
void ShowHelpBox_File(const char* name) {
  if (UiLayerWorld* world = GetUiLayerWorld()) world->GetSystemMenu().GetHelp().ShowHelpBoxFile(name);
}
void ToggleDesktop() {
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  desktop.SetShown(!desktop.GetShown());
}
void ToggleRenderCre() { RenderCreSwitch() = !RenderCreSwitch(); }
void ToggleRenderScene() { RenderSceneSwitch() = !RenderSceneSwitch(); }

// The two arguments of the creature events: the name and whether it is us.
void FireCreatureEvent(const char* event, CGameCreature* creature) {
  if (!creature || !creature->IsUser()) return;
  EvScriptVar name(creature->GetData().m_name.c_str());
  EvScriptVar local(static_cast<CGameCreature*>(GetUser()) == creature);
  ui::EvUiGetDesktop().FireGameEvent(event, &name, &local, static_cast<EvScriptVar*>(nullptr));
}

}  // namespace

EV_OBJECT_IMPLEMENT(CGameScriptRegMgr_Clt, CGameScriptRegMgr, 0, nullptr)

bool& RenderCreSwitch() {
  static bool on = true;
  return on;
}
bool& RenderSceneSwitch() {
  static bool on = true;
  return on;
}
void ToggleSFBirthUi() {
  CGsItemClt* items = GetGsItemClt();
  CUiSFBirth* dialog = items ? items->GetUiSFBirth() : nullptr;
  if (dialog) dialog->IsShown() ? dialog->Hide() : dialog->Show();
}
void ToggleSFPracticeUi() {
  CGsItemClt* items = GetGsItemClt();
  CUiSFPractice* dialog = items ? items->GetUiSFPractice() : nullptr;
  if (dialog) dialog->IsShown() ? dialog->Hide() : dialog->Show();
}

void RegisterUiToggleScriptFunctions(EvLuaBase* script) {
  lua_State* L = script ? script->GetLuaState() : nullptr;
  if (!L) return;
  using gsbind::Publish;
  Publish(L, "ToggleTalentUi", &ToggleTalentUi);
  Publish(L, "ToggleItemUi", &ToggleItemUi);
  Publish(L, "ToggleSFBirthUi", &ToggleSFBirthUi);
  Publish(L, "ToggleSFPracticeUi", &ToggleSFPracticeUi);
  Publish(L, "ShowHelpBox_File", &ShowHelpBox_File);
  Publish(L, "ToggleDesktop", &ToggleDesktop);
  Publish(L, "ToggleRenderCre", &ToggleRenderCre);
  Publish(L, "ToggleRenderScene", &ToggleRenderScene);
}

bool CGameScriptRegMgr_Clt::Init() {
  if (!CGameScriptRegMgr::Init()) return false;
  AddRegisterFunction(&RegisterGameClientScriptFunctions);
  AddRegisterFunction(&RegisterUiToggleScriptFunctions);
  if (!InitUiScript()) return false;
  ev_base::EvEventBroadcast* broadcast = GetEventBroadcast();
  broadcast->Subscribe(&g_evCreEnterWorld, this, EV_HANDLER(&CGameScriptRegMgr_Clt::OnCreEnterWorld));
  broadcast->Subscribe(&g_evCreLeaveWorld, this, EV_HANDLER(&CGameScriptRegMgr_Clt::OnCreLeaveWorld));
  broadcast->Subscribe(&g_evCreLevelUp, this, EV_HANDLER(&CGameScriptRegMgr_Clt::OnCreLevelUp));
  broadcast->Subscribe(&g_evAddonsShortcut, this, EV_HANDLER(&CGameScriptRegMgr_Clt::OnAddonsShortcut));
  broadcast->Subscribe(&g_evOnShortcut, this, EV_HANDLER(&CGameScriptRegMgr_Clt::OnShortcut));
  return true;
}

bool CGameScriptRegMgr_Clt::InitUiScript() {
  ui::EvUiScript* host = ui::EvUiGetDesktop().GetScript();
  EvLuaBase* script = host ? host->GetMainScript() : nullptr;
  if (!script) {
    if (ev_base::EvLog* log = RootLog()) log->Error("[CGameScriptRegMgr_Clt::InitUiScript] the UI has no script\n");
    return false;
  }
  RegisterAll(script);
  RegisterUiScriptFunctions(script);
  return script->DoFile("script/ui_script.lua");
}

void CGameScriptRegMgr_Clt::OnCreEnterWorld(CGameCreature* creature) { FireCreatureEvent("USER_ENTER_WORLD", creature); }
void CGameScriptRegMgr_Clt::OnCreLeaveWorld(CGameCreature* creature) { FireCreatureEvent("USER_LEAVE_WORLD", creature); }
void CGameScriptRegMgr_Clt::OnCreLevelUp(CGameCreature* creature) { FireCreatureEvent("USER_LEVELUP", creature); }

void CGameScriptRegMgr_Clt::OnAddonsShortcut(int32_t key) {
  EvScriptVar value(key);
  ui::EvUiGetDesktop().FireGameEvent("HOT_KEY_CLICKED", &value, static_cast<EvScriptVar*>(nullptr));
}

void CGameScriptRegMgr_Clt::OnShortcut(int32_t action, int32_t kind, void* slot, void* widget) {
  if (kind != SHORTCUT_ACTION || !slot) return;
  const SShortcut* shortcut = static_cast<const SShortcut*>(slot);
  EvScriptVar code(action);
  EvScriptVar value(static_cast<double>(shortcut->value));
  ui::EvUiWidget* w = static_cast<ui::EvUiWidget*>(widget);
  EvScriptVar name(w ? w->GetFullName().c_str() : "");
  ui::EvUiGetDesktop().FireGameEvent("ON_SHORTCUT_EVENT", &code, &value, &name, static_cast<EvScriptVar*>(nullptr));
}
