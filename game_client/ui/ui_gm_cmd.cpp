#include "ui/ui_gm_cmd.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/data/ev_file.h"
#include "client_events.h"
#include "game_client.h"
#include "game_main.h"
#include "gs_chat/gs_chat_clt.h"
#include "gs_loginsession/game_stage_game.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "script/ev_script_var.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_events.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_popmenu.h"
#include "ui/widgets/evui_button.h"

EV_OBJECT_IMPLEMENT(CUiGmCmd, CGameObject, 0, nullptr)

namespace {

const char* const kSwitchPaths[CUiGmCmd::OB_COUNT] = {
    "layWorld.Observer.ObType_Attrib", "layWorld.Observer.ObType_Skill", "layWorld.Observer.ObType_Item",
    "layWorld.Observer.ObType_Task",   "layWorld.Observer.ObType_Npc",   "layWorld.Observer.ObType_History"};
const bool kSwitchStart[CUiGmCmd::OB_COUNT] = {true, false, false, false, true, true};

bool Alive() { return ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun; }

void SendStageMessage(uint16_t id, const uint32_t* objectId) {
  ev_base::EvMemPacket* packet = GetNetPacket();
  if (!packet) return;
  packet->BeginWrite();
  packet->WriteBytes(&id, 2);
  if (objectId) packet->WriteBytes(objectId, 4);
  // Not connected: the send fails and nothing else happens.
  if (CGameClient* client = GetGameClient()) client->SendPacket(packet);
}

}  // namespace

CUiGmCmd::CUiGmCmd() : m_pGmForm(nullptr), m_pObserverForm(nullptr), m_pWorld(nullptr) {
  for (ui::EvUiCheckButton*& s : m_apSwitches) s = nullptr;
  for (ui::EvUiWidget*& b : m_apButtons) b = nullptr;
}

CUiGmCmd::~CUiGmCmd() {
  Uninit();
  FreeAllSubscriptions(this);
  if (Alive())
    for (ui::EvUiWidget* button : m_apButtons)
      if (button) button->m_OnLClick.Remove(ui::UiHandler(&CUiGmCmd::OnGmButtonClick, this));
}

bool CUiGmCmd::Init(UiLayerWorld* world) {
  m_pWorld = world;
  UiFindWidget("layWorld.frmGm", &m_pGmForm);
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  for (int i = 0; i < BUTTONS; ++i) {
    ui::EvUiWidget* button = nullptr;
    const std::string name = "layWorld.frmGm.gm" + std::to_string(i);
    if (!desktop.FindWidget(name.c_str(), &button) || !button) break;
    // The desktop keeps the buttons: no reference is held.
    m_apButtons[i] = button;
    button->Release();
  }
  for (ui::EvUiWidget* button : m_apButtons) {
    if (!button) break;
    const ui::SUiEventHandler handler = ui::UiHandler(&CUiGmCmd::OnGmButtonClick, this);
    if (!button->m_OnLClick.Contains(handler)) button->m_OnLClick.Add(handler);
  }
  if (m_pWorld && m_pGmForm) m_pWorld->AddEscapeWindow(m_pGmForm);
  if (m_pGmForm) m_pGmForm->Hide();
  LoadGmCmds();
  UiFindWidget("layWorld.Observer", &m_pObserverForm);
  for (int i = 0; i < OB_COUNT; ++i) {
    ui::EvUiWidget* widget = nullptr;
    UiFindWidget(kSwitchPaths[i], &widget);
    m_apSwitches[i] = dynamic_cast<ui::EvUiCheckButton*>(widget);
    if (!m_apSwitches[i] && widget) widget->Release();
  }
  if (m_pObserverForm) m_pObserverForm->Hide();
  for (int i = 0; i < OB_COUNT; ++i)
    if (m_apSwitches[i]) m_apSwitches[i]->SetChecked(kSwitchStart[i]);
  if (m_pObserverForm) {
    const ui::SUiEventHandler hide = ui::UiHandler(&CUiGmCmd::OnObserverHide, this);
    if (!m_pObserverForm->m_OnHide.Contains(hide)) m_pObserverForm->m_OnHide.Add(hide);
  }
  FreeAllSubscriptions(this);
  if (g_pEvBase && GetEventBroadcast())
    GetEventBroadcast()->Subscribe(&g_evPopmenuAddItem, this, EV_HANDLER(&CUiGmCmd::OnPopmenuAddItem));
  return true;
}

bool CUiGmCmd::Uninit() {
  const bool alive = Alive();
  if (alive && m_pObserverForm) m_pObserverForm->m_OnHide.Remove(ui::UiHandler(&CUiGmCmd::OnObserverHide, this));
  auto drop = [alive](auto*& widget) {
    if (widget && alive) widget->Release();
    widget = nullptr;
  };
  drop(m_pGmForm);
  drop(m_pObserverForm);
  for (ui::EvUiCheckButton*& s : m_apSwitches) drop(s);
  return true;
}

bool CUiGmCmd::IsShown() const { return m_pGmForm && m_pGmForm->getVisible(); }

void CUiGmCmd::LoadGmCmds() {
  m_commands.clear();
  const std::string path = GetLocalizeCommonFile("gm/gm.lua");
  if (path.empty()) return;
  EvScriptMgr* manager = g_pEvBase ? static_cast<EvScriptMgr*>(GetEvScriptMgr()) : nullptr;
  EvLuaBase* script = manager ? manager->CreateScript() : nullptr;
  if (!script) return;
  ev_base::EvFile* files = g_pEvBase->GetFileSystem();
  // A file in neither directory is no error: the buttons stay without commands.
  if (files && !files->Exists(path.c_str(), true)) {
    manager->DestroyScript(script);
    return;
  }
  if (!script->DoFile(path.c_str())) {
    if (ev_base::EvLog* log = g_pEvBase->GetRootLog())
      log->Error("[CUiGmCmd::LoadGmCmds] Load Script %s Error\n", path.c_str());
    manager->DestroyScript(script);
    return;
  }
  const EvScriptVar table = script->GetScriptVar("GmUiBtns");
  if (table.GetKind() == EV_SCRIPTVAR_TABLE) {
    for (const auto& pair : table.GetTable()) {
      std::string command;
      if (pair.second.GetKind() == EV_SCRIPTVAR_TABLE) {
        for (const auto& field : pair.second.GetTable())
          if (field.first == "cmd" && field.second.GetKind() == EV_SCRIPTVAR_STRING) command = field.second.GetString();
      }
      const int32_t index =
          pair.first.GetKind() == EV_SCRIPTVAR_NUMBER ? static_cast<int32_t>(std::trunc(pair.first.GetNumber())) : 0;
      m_commands[index] = command;
    }
  }
  manager->DestroyScript(script);
}

void CUiGmCmd::OnGmButtonClick(ui::EvUiWidget* sender, ui::SUiEvent*) {
  if (!sender) return;
  const std::string name = sender->getShortName();
  const int32_t index = name.size() > 2 ? atoi(name.c_str() + 2) : 0;
  const auto found = m_commands.find(index);
  if (found == m_commands.end()) return;
  if (CGameSystemChatClt* chat = GetGameSystemChatClt()) chat->PostChat(found->second);
}

void CUiGmCmd::OnPopmenuAddItem(void* object) {
  if (!m_pWorld) return;
  m_pWorld->GetPopmenu().AddItem(this, &CUiGmCmd::OnPopmeu_SeeData, static_cast<SPopmenuObject*>(object), "SeeData",
                                 "builtin", 100, 0, 0, "", "");
}

void CUiGmCmd::OnPopmeu_SeeData(SPopmenuObject* object, int32_t mode, const std::string&) {
  if (!GetUser() || mode != CUIPopmenu::mode_select || !object) return;
  const uint32_t id = object->dwObjId;
  SendStageMessage(MSG_OBSERVE, &id);
}

void CUiGmCmd::OnObserverHide(ui::EvUiWidget*, ui::SUiEvent*) { SendStageMessage(MSG_STOP_OBSERVE, nullptr); }

void OnShowGmUi() {
  UiLayerWorld* world = GetUiLayerWorld();
  CUiGmCmd* panel = world ? world->GetGmPanel() : nullptr;
  if (panel && panel->GetForm()) panel->GetForm()->ShowAndFocus();
}

namespace {
ui::EvUiWidget* ObserverForm() {
  UiLayerWorld* world = GetUiLayerWorld();
  CUiGmCmd* panel = world ? world->GetGmPanel() : nullptr;
  return panel ? panel->GetObserverForm() : nullptr;
}
}  // namespace

void UiWorldShowObserve() {
  ui::EvUiWidget* form = ObserverForm();
  if (form && !form->getVisible()) form->ShowAndFocus();
}

bool UiWorldIsObserveVisible() {
  ui::EvUiWidget* form = ObserverForm();
  return form && form->getVisible();
}

void UiWorldHideObserve() {
  if (ui::EvUiWidget* form = ObserverForm()) form->Hide();
}
