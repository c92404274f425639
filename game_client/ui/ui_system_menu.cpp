#include "ui/ui_system_menu.h"

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "client_events.h"
#include "game_client.h"
#include "game_main.h"
#include "local_user.h"
#include "shared/gs_chat/gs_chat.h"
#include "shared/gs_creature/game_user.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_events.h"
#include "ui/ui_key_setting.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_video_setting.h"

EV_OBJECT_IMPLEMENT(CUiSystemMenu, ev_base::EvObject, 0, nullptr)

const char* const CUiSystemMenu::kWidgetPaths[W_COUNT] = {
    "layWorld.frmSystemMenu",
    "layWorld.frmSystemMenu.btVideoSetting",
    "layWorld.frmSystemMenu.btSoundSetting",
    "layWorld.frmSystemMenu.btInterfaceSetting",
    "layWorld.frmSystemMenu.btKeySetting",
    "layWorld.frmSystemMenu.btReturnSelectCharacter",
    "layWorld.frmSystemMenu.btExitGame",
    "layWorld.frmSystemMenu.btReturnGame",
    "layWorld.frmSystemMenu.btSystemHelp",
};

CUiSystemMenu::CUiSystemMenu() : m_pVideoSetting(nullptr) {
  for (ui::EvUiWidget*& w : m_apWidgets) w = nullptr;
}

CUiSystemMenu::~CUiSystemMenu() { Release(); }

void CUiSystemMenu::LogProcessError(const char* what, int line) {
  if (g_pEvBase && g_pEvBase->GetRootLog())
    g_pEvBase->GetRootLog()->GetChild("GameUI")->Error("LOG_PROCESS_ERROR(%s) at line %d in %s", what, line,
                                                        "CUiSystemMenu::Init");
}

bool CUiSystemMenu::Init(UiLayerWorld* world) {
  for (int i = 0; i < W_COUNT; ++i) {
    if (!UiFindWidget(kWidgetPaths[i], &m_apWidgets[i]) || !m_apWidgets[i]) return false;
  }
  m_apWidgets[W_FORM]->Hide();
  // One of the world's windows: escape and the NPC talk's end close it too.
  if (world) world->RegisterWindow(m_apWidgets[W_FORM]);

  typedef void (CUiSystemMenu::*Handler)(ui::EvUiWidget*, ui::SUiEvent*);
  static const Handler kHandlers[W_COUNT] = {
      nullptr,
      &CUiSystemMenu::OnVideoButton,
      &CUiSystemMenu::OnSoundButton,
      &CUiSystemMenu::OnInterfaceButton,
      &CUiSystemMenu::OnKeyButton,
      &CUiSystemMenu::OnReturnSelectButton,
      &CUiSystemMenu::OnExitButton,
      &CUiSystemMenu::OnReturnGameButton,
      &CUiSystemMenu::OnHelpButton,
  };
  for (int i = 1; i < W_COUNT; ++i) m_bindings.Bind(m_apWidgets[i]->m_OnLClick, ui::UiHandler(kHandlers[i], this));
  m_apWidgets[W_RETURN_SELECT]->Show();

  if (!m_interfaceSetting.Init()) {
    LogProcessError("nUIInterfaceSettingInitFlag", 67);
    return false;
  }
  if (!m_soundSetting.Init()) {
    LogProcessError("nUIAudioSettingInitFlag", 70);
    m_soundSetting.Release();
    m_interfaceSetting.Release();
    return false;
  }
  m_pVideoSetting = CUiVideoSetting::GetInstance();
  if (!m_help.Init(world)) {
    LogProcessError("nUIHelpInitFlag", 78);
    m_soundSetting.Release();
    m_interfaceSetting.Release();
    return false;
  }
  return true;
}

void CUiSystemMenu::Release() {
  m_help.Uninit();
  m_soundSetting.Release();
  m_interfaceSetting.Release();
  m_bindings.UnbindAll();
  const bool desktopAlive = ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun;
  for (ui::EvUiWidget*& w : m_apWidgets) {
    if (desktopAlive) ui::UiSafeRelease(w);
    w = nullptr;
  }
  m_pVideoSetting = nullptr;
}

void CUiSystemMenu::CloseAll() {
  if (m_pVideoSetting) m_pVideoSetting->Hide();
  m_soundSetting.Hide();
  m_interfaceSetting.Hide();
  g_uiKeySetting.Hide();
  m_help.CloseHelp();
  if (m_apWidgets[W_FORM]) m_apWidgets[W_FORM]->Hide();
}

void CUiSystemMenu::OnVideoButton(ui::EvUiWidget*, ui::SUiEvent*) {
  if (!m_pVideoSetting) return;
  if (m_pVideoSetting->IsVisible())
    m_pVideoSetting->Hide();
  else
    m_pVideoSetting->Show();
}

void CUiSystemMenu::OnSoundButton(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_soundSetting.IsVisible())
    m_soundSetting.Hide();
  else
    m_soundSetting.Show();
}

void CUiSystemMenu::OnInterfaceButton(ui::EvUiWidget*, ui::SUiEvent*) {
  ui::EvUiWidget* form = m_interfaceSetting.GetForm();
  if (!form) return;
  if (form->getVisible())
    form->Hide();
  else
    m_interfaceSetting.Show();
}

void CUiSystemMenu::OnKeyButton(ui::EvUiWidget*, ui::SUiEvent*) {
  ui::EvUiWidget* form = g_uiKeySetting.GetForm();
  if (!form) return;
  if (form->getVisible())
    g_uiKeySetting.Hide();
  else
    g_uiKeySetting.Show();
}

void CUiSystemMenu::OnHelpButton(ui::EvUiWidget*, ui::SUiEvent*) {
  ui::EvUiWidget* window = m_help.GetHelpWindow();
  if (!window) return;
  if (window->getVisible())
    m_help.CloseHelp();
  else
    m_help.OpenHelp();
}

void CUiSystemMenu::OnReturnSelectButton(ui::EvUiWidget*, ui::SUiEvent*) {
  CGameUser* user = GetUser();
  if (!user) return;
  if (user->m_bInBattle) {
    // The refusal goes to the chat; without a chat system it is only kept
    // from the server.
    if (FindGameSystemChat())
      ChatSystemMessage(LanFind("msg_exit_game_err1"), CHAT_MSG_CENTER, CHANNEL_SYSTEM, nullptr, nullptr);
    return;
  }
  ev_base::EvMemPacket* packet = GetNetPacket();
  CGameClient* client = GetGameClient();
  if (packet && client) {
    packet->BeginWrite();
    if (packet->WriteU16(MSG_RETURN_SELECT_CHARACTER)) client->SendPacket(packet);
  }
  CloseAll();
  GetEventBroadcast()->BroadcastEvent0(&g_evReturnToSelChar);
  if (UiLayerWorld* world = GetUiLayerWorld()) world->OnKeyDownEx(UiLayerWorld::VK_ESCAPE_KEY);
}

void CUiSystemMenu::OnExitButton(ui::EvUiWidget*, ui::SUiEvent*) {
  GetEventBroadcast()->BroadcastEvent0(&g_evRequestQuitGame);
}

void CUiSystemMenu::OnReturnGameButton(ui::EvUiWidget*, ui::SUiEvent*) {
  GetEventBroadcast()->BroadcastEvent1(&g_evToggleSystem, EvArg('i', 4));
}
