#include "ui/ui_layer_login.h"

#include <cstdio>
#include <ctime>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "client_events.h"
#include "game_client.h"
#include "shared/gs_misc/gs_misc.h"
#include "shared/misc/gs_localize.h"
#include "ui/ui_common.h"
#include "ui/web_child.h"
#include "ui/ui_video_setting.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_widget.h"
#include "ui/evui_widgetfactory.h"
#include "ui/ui_events.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_form.h"

namespace {

// Program-wide state of the screen, outside the layer object.
ui::EvUiMessageBox* s_pConnectingBox = nullptr;
CWebChild* s_pWebChild = nullptr;
bool s_bWebChildShown = false;
UiLayerLogin* s_pInstance = nullptr;

void SetImage(ui::EvUiWidget* widget, const char* file) {
  ui::IUiImageFactory* images = ui::EvUiGetDesktop().GetImageFactory();
  ui::IUiImage* image = images ? images->CreateImage(file) : nullptr;
  if (!image) return;
  widget->SetBackgroundImageObject(image);
  image->Release();
}

}  // namespace

EV_OBJECT_IMPLEMENT(UiLayerLogin, IUiGameWidget, 0, nullptr)

const char* const UiLayerLogin::kWidgetPaths[LW_COUNT] = {
    "layLogin",
    "layLogin.frmLogin",
    "layLogin.frmLoginGuide",
    "layLogin.frmLoginGuide.btnUseInternal",
    "layLogin.frmLoginGuide.btnUsePlatform",
    "layLogin.frmLogin.edtUsername",
    "layLogin.frmLogin.edtPassword",
    "layLogin.frmLogin.btOK",
    "layLogin.lbPlatform",
    "layLogin.btReturn",
    "layLogin.btCreateAccount",
    "layLogin.btSystem",
    "layLogin.lbGameName1",
    "layLogin.lbGameName2",
    "layLogin.lbLoginBottom.lbCompanyName",
    "layLogin.frmLogin.ckbRememberPassword",
    "layLogin.SystemPlacard.SystemAffiche",
    "layLogin.frmAccout0",
    "layLogin.frmAccout0.btnOk",
    "layLogin.frmAccout0.btnCancel",
    "layLogin.frmAccout0.exbContent",
};

IUiGameWidget* MakeUiLayerLogin() { return new UiLayerLogin(); }

UiLayerLogin* UiLayerLogin::GetInstance() { return s_pInstance; }
ui::EvUiMessageBox* UiLayerLogin::GetConnectingBox() { return s_pConnectingBox; }
bool UiLayerLogin::IsWebChildShown() { return s_bWebChildShown; }

UiLayerLogin::UiLayerLogin()
    : m_eState(ui_layer_login_hide),
      m_pVideoSetting(CUiVideoSetting::GetInstance()),
      m_iLoginMode(LOGIN_INTERNAL),
      m_iPlatformReady(0),
      m_bGuideMode(false),
      m_bAccordPage(0),
      m_bAccordAccepted(0) {
  for (ui::EvUiWidget*& w : m_apWidgets) w = nullptr;
  s_pInstance = this;
}

UiLayerLogin::~UiLayerLogin() {
  CloseWebChild();
  // The root deletes its boxes itself; only the pointer to one goes.
  s_pConnectingBox = nullptr;
  // The one video settings window goes with the login screen that made it
  // (unless another login screen already took it down).
  if (CUiVideoSetting* video = LiveVideoSetting()) {
    video->Hide();
    CUiVideoSetting::DestroyInstance();
  }
  m_pVideoSetting = nullptr;
  // A failed start-up shuts the UI engine and its device down before the
  // root goes: the widgets' images then point into the freed device, so
  // the references are dropped, not released.
  const bool desktopAlive = ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun;
  for (ui::EvUiWidget*& w : m_apWidgets) {
    if (desktopAlive) ui::UiSafeRelease(w);
    w = nullptr;
  }
  if (s_pInstance == this) s_pInstance = nullptr;
}

CUiVideoSetting* UiLayerLogin::LiveVideoSetting() const {
  return m_pVideoSetting && m_pVideoSetting == CUiVideoSetting::PeekInstance() ? m_pVideoSetting : nullptr;
}

bool UiLayerLogin::Init() {
  for (int i = 0; i < LW_COUNT; ++i) UiFindWidget(kWidgetPaths[i], &m_apWidgets[i]);
  ui::EvUiWidget** w = m_apWidgets;

  // 1. The agreement text is read, not typed into, and keeps no keyboard.
  if (w[LW_ACCORD_CONTENT]->GetType() == ui::UITYPE_EDITBOX) {
    ui::EvUiEditBox* content = static_cast<ui::EvUiEditBox*>(w[LW_ACCORD_CONTENT]);
    content->SetEnableInput(false);
    content->SetMultiLine(true);
    content->SetWordWrap(true);
    content->LayoutLines();
  }
  w[LW_ACCORD_CONTENT]->ModifyFlag(0, ui::UIFLAG_KEYBOARDEVENT);

  // 2. Handlers.
  w[LW_ACCORD_CANCEL]->m_OnLClick.Add(ui::UiHandler(&UiLayerLogin::OnClick_Quit, this));
  w[LW_RETURN]->m_OnLClick.Add(ui::UiHandler(&UiLayerLogin::OnClick_Quit, this));
  w[LW_ACCORD_OK]->m_OnLClick.Add(ui::UiHandler(&UiLayerLogin::OnClick_AccordOk, this));
  w[LW_USERNAME]->m_OnKeyCharList.Add(ui::UiHandler(&UiLayerLogin::OnKeyChar_Edit, this));
  w[LW_PASSWORD]->m_OnKeyCharList.Add(ui::UiHandler(&UiLayerLogin::OnKeyChar_Edit, this));
  w[LW_USE_PLATFORM]->m_OnLClick.Add(ui::UiHandler(&UiLayerLogin::OnClick_UsePlatform, this));
  w[LW_USE_INTERNAL]->m_OnLClick.Add(ui::UiHandler(&UiLayerLogin::OnClick_UseInternal, this));
  w[LW_OK]->m_OnLClick.Add(ui::UiHandler(&UiLayerLogin::OnClick_Login, this));
  w[LW_CREATE_ACCOUNT]->m_OnLClick.Add(ui::UiHandler(&UiLayerLogin::OnClick_CreateAccount, this));
  w[LW_SYSTEM]->m_OnLClick.Add(ui::UiHandler(&UiLayerLogin::OnClick_System, this));

  // 3. Logo and company.
  SetImage(w[LW_GAME_NAME1], "logo_1");
  SetImage(w[LW_GAME_NAME2], "logo_2");
  w[LW_COMPANY]->SetText(LanFind("company_name"));

  // 4. What the stage and the connection report; heard while hidden too.
  ev_base::EvEventBroadcast* events = GetEventBroadcast();
  events->Subscribe(&g_evConnectFailed, this, EV_HANDLER(&UiLayerLogin::Event_ConnectFailed));
  events->Subscribe(&g_evConnectServer, this, EV_HANDLER(&UiLayerLogin::Event_ConnectServer));
  events->Subscribe(&g_evDisconnectServer, this, EV_HANDLER(&UiLayerLogin::Event_DisconnectServer));
  events->Subscribe(&g_evGetServerListFail, this, EV_HANDLER(&UiLayerLogin::Event_GetServerListFail));
  events->Subscribe(&g_evLoginRet, this, EV_HANDLER(&UiLayerLogin::Event_LoginRet));
  events->Subscribe(&g_evSystemCloseReason, this, EV_HANDLER(&UiLayerLogin::Event_SystemCloseReason));
  events->Subscribe(&g_evButtonEnable, this, EV_HANDLER(&UiLayerLogin::Event_ButtonEnable));

  // 5. The video settings panel, then the starting look.
  if (!m_pVideoSetting || !m_pVideoSetting->Init()) return false;
  w[LW_PLACARD]->SetText(LanFind("sys_gonggao"));
  w[LW_PLACARD]->Disable();
  w[LW_CREATE_ACCOUNT]->Hide();
  w[LW_FRM_LOGIN]->Hide();
  w[LW_FRM_GUIDE]->Hide();
  m_bGuideMode = false;
  m_iLoginMode = LOGIN_INTERNAL;
  m_iPlatformReady = 0;
  return true;
}

void UiLayerLogin::ApplyGuideMode(bool on) {
  m_bGuideMode = on;
  if (!m_apWidgets[LW_FRM_LOGIN] || !m_apWidgets[LW_FRM_GUIDE]) return;
  if (on) {
    m_apWidgets[LW_FRM_GUIDE]->Show();
    m_apWidgets[LW_FRM_LOGIN]->Hide();
  } else {
    m_apWidgets[LW_FRM_GUIDE]->Hide();
    m_apWidgets[LW_FRM_LOGIN]->Show();
  }
}

void UiLayerLogin::SetGuideMode(bool on) {
  if (s_pInstance) s_pInstance->ApplyGuideMode(on);
}

void UiLayerLogin::SetPlatformUrl(const char* url) {
  if (s_pInstance) s_pInstance->m_strPlatformUrl = url ? url : "";
}

void UiLayerLogin::Show() {
  ui::EvUiWidget** w = m_apWidgets;
  m_eState = ui_layer_login_show;
  w[LW_LAYER]->Show();
  ui::EvUiGetDesktop().SetFocusWidget(w[LW_USERNAME]);
  CGameClient* client = GetGameClient();
  const std::string account = client ? client->GetSettings().GetStdString("User", "Account") : std::string();
  ui::EvUiCheckButton* remember =
      w[LW_REMEMBER]->GetType() == ui::UITYPE_CHECKBUTTON ? static_cast<ui::EvUiCheckButton*>(w[LW_REMEMBER]) : nullptr;
  if (!account.empty()) {
    w[LW_USERNAME]->SetText(account.c_str());
    if (remember) remember->SetChecked(true);
  } else if (remember) {
    remember->SetChecked(false);
  }

  if (IsShowAccord()) {
    if (w[LW_ACCORD]->GetType() == ui::UITYPE_FORM) {
      if (ui::EvUiButton* title = static_cast<ui::EvUiForm*>(w[LW_ACCORD])->GetTitleBar())
        title->SetText(LanFind("msg_Accord_Title_Text1"));
    }
    w[LW_ACCORD]->ShowModal();
    w[LW_ACCORD_CONTENT]->SetText(g_strAccordText1.c_str());
    ui::EvUiGetDesktop().SetFocusWidget(w[LW_ACCORD_OK]);
    w[LW_FRM_LOGIN]->Disable();
    if (m_bGuideMode) {
      w[LW_FRM_LOGIN]->Hide();
      w[LW_FRM_GUIDE]->Hide();
    }
  } else {
    w[LW_ACCORD]->Hide();
  }
  if (m_bAccordAccepted) {
    w[LW_ACCORD]->Hide();
    w[LW_FRM_LOGIN]->Enable();
    ApplyGuideMode(m_bGuideMode);
  }
}

void UiLayerLogin::Hide() {
  ui::EvUiWidget** w = m_apWidgets;
  ui::EvUiGetDesktop().SetFocusWidget(nullptr);
  if (CUiVideoSetting* video = LiveVideoSetting()) video->Hide();
  if (w[LW_USERNAME]) w[LW_USERNAME]->SetText("");
  if (w[LW_PASSWORD]) w[LW_PASSWORD]->SetText("");
  if (g_pUiMain) g_pUiMain->CloseMessageBoxes();
  if (w[LW_LAYER]) w[LW_LAYER]->Hide();
  m_eState = ui_layer_login_hide;
}

void UiLayerLogin::OnClick_AccordOk(ui::EvUiWidget*, ui::SUiEvent*) {
  ui::EvUiWidget** w = m_apWidgets;
  if (m_bAccordPage == 0) {
    if (w[LW_ACCORD]->GetType() == ui::UITYPE_FORM) {
      if (ui::EvUiButton* title = static_cast<ui::EvUiForm*>(w[LW_ACCORD])->GetTitleBar())
        title->SetText(LanFind("msg_Accord_Title_Text2"));
    }
    w[LW_ACCORD_CONTENT]->SetText(g_strAccordText2.c_str());
    m_bAccordPage = 1;
    return;
  }
  m_bAccordAccepted = 1;
  w[LW_ACCORD]->Hide();
  ApplyGuideMode(m_bGuideMode);
  w[LW_FRM_LOGIN]->Enable();
}

void UiLayerLogin::OnClick_Quit(ui::EvUiWidget*, ui::SUiEvent*) {
  GetEventBroadcast()->BroadcastEvent0(&g_evRequestQuitGame);
}

void UiLayerLogin::OnKeyChar_Edit(ui::EvUiWidget* sender, ui::SUiEvent* event) {
  if (m_eState != ui_layer_login_show) return;
  EV_ASSERT(sender);
  const int32_t ch = event ? static_cast<int32_t>(event->Arg1) : 0;
  if (ch == 9) {
    if (sender == m_apWidgets[LW_USERNAME]) ui::EvUiGetDesktop().SetFocusWidget(m_apWidgets[LW_PASSWORD]);
    else if (sender == m_apWidgets[LW_PASSWORD]) ui::EvUiGetDesktop().SetFocusWidget(m_apWidgets[LW_USERNAME]);
  } else if (ch == 13) {
    if (m_apWidgets[LW_OK]->getEnable()) OnClick_Login(m_apWidgets[LW_OK], nullptr);
  }
}

void UiLayerLogin::OnClick_Login(ui::EvUiWidget*, ui::SUiEvent*) {
  m_iLoginMode = LOGIN_INTERNAL;
  m_iPlatformReady = 0;
  DoLogin();
  m_apWidgets[LW_OK]->Disable();
  m_apWidgets[LW_USE_PLATFORM]->Disable();
  m_apWidgets[LW_USE_INTERNAL]->Disable();
  GetEventBroadcast()->PostEventAfterMs1(&g_evButtonEnable, BUTTON_ENABLE_DELAY_MS,
                                                   EvArg('i', m_apWidgets[LW_OK]->getId()));
}

void UiLayerLogin::Event_ButtonEnable(int32_t id) {
  if (!m_apWidgets[LW_OK] || id != m_apWidgets[LW_OK]->getId()) return;
  m_apWidgets[LW_OK]->Enable();
  m_apWidgets[LW_USE_INTERNAL]->Enable();
  m_apWidgets[LW_USE_PLATFORM]->Enable();
}

bool UiLayerLogin::DoLogin() {
  CGameClient* client = GetGameClient();
  EV_ASSERT(client && client->FindStage("gs_start"));
  std::string account, password;
  if (m_iLoginMode == LOGIN_INTERNAL) {
    account = m_apWidgets[LW_USERNAME]->getText();
    password = m_apWidgets[LW_PASSWORD]->getText();
  } else if (m_iLoginMode == LOGIN_PLATFORM) {
    account = m_strPlatformAccount;
    password = m_strPlatformToken;
  } else {
    EvAssertFailed("m_iLoginMode == 0 || m_iLoginMode == 1", __FILE__, __LINE__);
  }

  if (account.empty() || account.size() > MAX_ACCOUNT_BYTES || password.empty()) {
    if (ui::EvUiMessageBox* box = ShowMessageBox(true)) box->Show(LanFind("login_name_or_pass_error"), "", true, false);
    return false;
  }

  const bool remember = m_apWidgets[LW_REMEMBER]->GetType() == ui::UITYPE_CHECKBUTTON &&
                        static_cast<ui::EvUiCheckButton*>(m_apWidgets[LW_REMEMBER])->GetChecked();
  client->GetSettings().SetString("User", "Account", remember ? account.c_str() : "", true);
  client->SaveSettings();

  m_apWidgets[LW_PASSWORD]->SetText("");

  GetEventBroadcast()->PostEventAfterMs3(
      &g_evEnterBtnConnectServer, CONNECT_POST_DELAY_MS, EvArg('s', static_cast<const void*>(password.c_str())),
      EvArg('s', static_cast<const void*>(account.c_str())),
      EvArg('i', static_cast<int32_t>(m_iLoginMode == LOGIN_INTERNAL ? 1 : 0)));
  // The queued copy holds the text now; this one goes.
  password.assign(password.size(), '\0');

  ui::EvUiMessageBox* box = ShowMessageBox(true);
  s_pConnectingBox = box;
  if (box) {
    box->m_cancelHandlers.Add(ui::UiHandler(&UiLayerLogin::OnConnectingCancel, this));
    box->m_closeHandlers.Add(ui::UiHandler(&UiLayerLogin::ForgetConnectingBox, this));
    // A box that a lost connection turned into an OK box is answered by OK:
    // it is forgotten then too, before the root deletes it.
    box->m_okHandlers.Add(ui::UiHandler(&UiLayerLogin::ForgetConnectingBox, this));
    box->Show(LanFind("login_connecting"), "", false, true);
  }
  return true;
}

void UiLayerLogin::ForgetConnectingBox(ui::EvUiWidget*, ui::SUiEvent*) {
  s_pConnectingBox = nullptr;
  ui::EvUiGetDesktop().SetFocusWidget(m_apWidgets[LW_USERNAME]);
}

void UiLayerLogin::OnConnectingCancel(ui::EvUiWidget*, ui::SUiEvent*) {
  s_pConnectingBox = nullptr;
  if (CGameClient* client = GetGameClient()) client->Disconnect();
  ui::EvUiGetDesktop().SetFocusWidget(m_apWidgets[LW_USERNAME]);
}

void UiLayerLogin::Event_ConnectFailed(int32_t) {
  if (m_eState == ui_layer_login_show && s_pConnectingBox)
    s_pConnectingBox->Setup(LanFind("login_connect_failed"), "", false, true);
}

void UiLayerLogin::Event_ConnectServer() {
  if (m_eState == ui_layer_login_show && s_pConnectingBox)
    s_pConnectingBox->Setup(LanFind("login_connect_successful"), "", false, true);
}

void UiLayerLogin::Event_DisconnectServer() {
  if (m_eState == ui_layer_login_show && s_pConnectingBox)
    s_pConnectingBox->Setup(LanFind("server_disconnect"), "", true, false);
}

void UiLayerLogin::Event_GetServerListFail() {
  if (ui::EvUiMessageBox* box = ShowMessageBox(true)) box->Show(LanFind("msg_login4"), "", true, false);
}

void UiLayerLogin::ShowRefusal(const std::string& text, const char* title, bool ok, bool cancel) {
  if (ui::EvUiMessageBox* box = ShowMessageBox(true)) box->Show(text.c_str(), title, ok, cancel);
}

void UiLayerLogin::LogProcessError(const char* what, int line) {
  if (ev_base::EvLog* log = GameUiLog())
    log->Error("LOG_PROCESS_ERROR(%s) at line %d in %s", what, line, "UiLayerLogin::Event_LoginRet");
}

bool UiLayerLogin::FormatBanNotice(uint32_t seconds, const char* reason, std::string* out) {
  const time_t when = static_cast<time_t>(seconds);
  struct tm local;
  char date[64];
  if (!localtime_r(&when, &local) ||
      snprintf(date, sizeof(date), "\r\n%04d-%02d-%02d %02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
               local.tm_mday, local.tm_hour, local.tm_min) < 0) {
    return false;
  }
  *out = std::string(LanFind("msg_login9")) + date + "\r\n" + LanFind("msg_login10") + (reason ? reason : "");
  return true;
}

void UiLayerLogin::Event_LoginRet(int32_t code, ev_base::EvMemPacket* packet) {
  if (!packet) {
    LogProcessError("pPacket", __LINE__);
    return;
  }
  const std::string title = LanFind("msg_login2");
  std::string text;
  switch (static_cast<int8_t>(code)) {
    case 2:
    case 3: text = LanFind("msg_login2"); break;
    case 11:
    case 12: text = LanFind("msg_login3"); break;
    case 14: {
      uint32_t seconds = 0;
      const char* reason = nullptr;
      packet->SerializeValue(seconds);
      if (packet->IsError() || !packet->ReadString(&reason) || packet->IsError()) {
        LogProcessError("nRetCode", __LINE__);
        return;
      }
      if (!FormatBanNotice(seconds, reason, &text)) {
        LogProcessError("nRetCode != -1", __LINE__);
        return;
      }
      break;
    }
    case 16: text = LanFind("msg_login14"); break;
    case 17: text = LanFind("msg_login15"); break;
    case 20: text = LanFind("msg_login20"); break;
    case 21: text = LanFind("msg_login21"); break;
    case 22: ShowRefusal(LanFind("msg_login25"), "", false, true); return;
    case 23: {
      const char* reason = nullptr;
      if (!packet->ReadString(&reason) || packet->IsError()) {
        LogProcessError("nRetCode", __LINE__);
        return;
      }
      text = reason && *reason ? reason : LanFind("msg_login26");
      break;
    }
    case 26: ShowRefusal(LanFind("msg_thirdparty_token_timeout"), "", false, true); return;
    default: text = LanFind("msg_login1"); break;
  }
  ShowRefusal(text, title.c_str(), true, false);
}

void UiLayerLogin::Event_SystemCloseReason(const char* reason) {
  EV_ASSERT(reason);
  const char* text = reason[0] == '$' ? LanFind(reason + 1) : reason;
  if (ui::EvUiMessageBox* box = ShowMessageBox(true)) {
    box->m_okHandlers.Add(ui::UiHandler(&UiLayerLogin::OnCloseReasonOk, this));
    box->Show(text, "", true, false);
  }
}

void UiLayerLogin::OnCloseReasonOk(ui::EvUiWidget*, ui::SUiEvent*) {
  if (CGameClient* client = GetGameClient()) client->SetStage("gs_start");
}

void UiLayerLogin::OnClick_CreateAccount(ui::EvUiWidget*, ui::SUiEvent*) {
  CGameClient* client = GetGameClient();
  const std::string url = client ? client->GetSpecialSettings().GetStdString("game", "RegAccUrl") : std::string();
  if (!url.empty()) OpenExternalPage(url.c_str());
}

void UiLayerLogin::OnClick_System(ui::EvUiWidget*, ui::SUiEvent*) {
  CUiVideoSetting* video = LiveVideoSetting();
  if (!video) return;
  if (video->IsVisible())
    video->Hide();
  else
    video->Show();
}

void UiLayerLogin::CloseWebChild() {
  if (!s_pWebChild) return;
  s_pWebChild->DestroyWindow();
  delete s_pWebChild;
  s_pWebChild = nullptr;
  s_bWebChildShown = false;
}

void UiLayerLogin::OnClick_UseInternal(ui::EvUiWidget*, ui::SUiEvent*) {
  if (s_bWebChildShown) CloseWebChild();
  m_iLoginMode = LOGIN_INTERNAL;
  m_iPlatformReady = 0;
  ui::EvUiWidget* form = m_apWidgets[LW_FRM_LOGIN];
  if (form->TestFlag(ui::UIFLAG_SHOW, false)) form->Hide();
  else form->Show();
}

void UiLayerLogin::OnClick_UsePlatform(ui::EvUiWidget*, ui::SUiEvent*) {
  if (!m_bGuideMode) return;
  if (s_bWebChildShown) {
    CloseWebChild();
    return;
  }
  m_apWidgets[LW_FRM_LOGIN]->Hide();
  if (!s_pWebChild) {
    CWebChild* child = new CWebChild();
    const ui::SUiRect& r = m_apWidgets[LW_PLATFORM]->GetRect();
    if (!child->Create(m_strPlatformUrl.c_str(), r.left, r.top, r.right - r.left, r.bottom - r.top)) {
      delete child;
      return;
    }
    s_pWebChild = child;
  }
  s_bWebChildShown = true;
}

void UiLayerLogin::Update(uint32_t) { Tick(); }

void UiLayerLogin::Tick() {
  if (s_pWebChild && m_iPlatformReady) {
    CloseWebChild();
    m_iPlatformReady = 0;
    DoLogin();
  }
  ui::EvUiWidget** w = m_apWidgets;
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  if (w[LW_LAYER] && w[LW_LAYER]->getVisible() && w[LW_USERNAME]->getVisible() && w[LW_PASSWORD]->getVisible() &&
      !desktop.GetKeyInputWidget()) {
    desktop.SetKeyInputWidget(w[LW_PASSWORD]);
  }
}
