// The login screen, layer 1 of the UI root. It checks the typed account and
// password, remembers the account name (never the password), hands both to
// the start stage through "EnterBtnConnectServer" and turns what the stage
// and the connection report into message boxes. It shows the user agreement
// once per run, the platform guide when the client enables it, and it never
// talks to the network itself.
//
// Failure rule: Init binds every widget of "layLogin" by path; a missing one
// logs "Can't find widget [path]..." and raises the assertion, which the UI
// root turns into a failed start-up. Invalid credentials show the
// "login_name_or_pass_error" box and post nothing; a refusal packet that
// cannot be read logs one LOG_PROCESS_ERROR line on "GameUI" and shows nothing.
#pragma once

#include <cstdint>
#include <string>

#include "ui/evui_event.h"
#include "ui/ui_game_widget.h"

namespace ui {
class EvUiWidget;
class EvUiMessageBox;
}  // namespace ui
namespace ev_base {
class EvMemPacket;
}
class CUiVideoSetting;
class CWebChild;

class UiLayerLogin : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(UiLayerLogin)

 public:
  enum { ui_layer_login_hide = 0, ui_layer_login_show = 1 };
  enum { LOGIN_INTERNAL = 0, LOGIN_PLATFORM = 1 };
  enum {
    MAX_ACCOUNT_BYTES = 31,
    CONNECT_POST_DELAY_MS = 100,
    BUTTON_ENABLE_DELAY_MS = 3000,
  };
  // The widgets bound by path, in binding order.
  enum Widget {
    LW_LAYER, LW_FRM_LOGIN, LW_FRM_GUIDE, LW_USE_INTERNAL, LW_USE_PLATFORM, LW_USERNAME, LW_PASSWORD, LW_OK,
    LW_PLATFORM, LW_RETURN, LW_CREATE_ACCOUNT, LW_SYSTEM, LW_GAME_NAME1, LW_GAME_NAME2, LW_COMPANY, LW_REMEMBER,
    LW_PLACARD, LW_ACCORD, LW_ACCORD_OK, LW_ACCORD_CANCEL, LW_ACCORD_CONTENT, LW_COUNT
  };
  static const char* const kWidgetPaths[LW_COUNT];

  UiLayerLogin();
  ~UiLayerLogin() override;

  using IUiGameWidget::Init;
  bool Init() override;
  void Show() override;
  void Hide() override;
  // UiMain's per-frame call while this layer is current.
  void Update(uint32_t elapsedMs) override;
  void Tick();

  // Set by the client framework at start-up; they act on the one login
  // layer of the UI root (nothing while there is none).
  static void SetGuideMode(bool on);
  static void SetPlatformUrl(const char* url);
  // The platform page's delivery: login mode 1, account, token, then ready.
  void SetPlatformAccount(const char* account) { m_strPlatformAccount = account ? account : ""; }
  void SetPlatformToken(const char* token) { m_strPlatformToken = token ? token : ""; }
  void SetPlatformCredentialsReady(bool ready) { m_iPlatformReady = ready ? 1 : 0; }
  void SetLoginMode(int32_t mode) { m_iLoginMode = mode; }

  bool DoLogin();

  // Widget handlers.
  void OnClick_Login(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnKeyChar_Edit(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnClick_UseInternal(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnClick_UsePlatform(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnClick_Quit(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnClick_AccordOk(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnClick_CreateAccount(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnClick_System(ui::EvUiWidget* sender, ui::SUiEvent* event);

  // Engine event handlers.
  void Event_ConnectFailed(int32_t result);
  void Event_ConnectServer();
  void Event_DisconnectServer();
  void Event_GetServerListFail();
  void Event_LoginRet(int32_t code, ev_base::EvMemPacket* packet);
  void Event_SystemCloseReason(const char* reason);
  void Event_ButtonEnable(int32_t id);

  // The text of refusal 14: "msg_login9", the local date and time, a line
  // break, "msg_login10" and the reason; false when the time cannot be written.
  static bool FormatBanNotice(uint32_t seconds, const char* reason, std::string* out);

  int32_t GetState() const { return m_eState; }
  int32_t GetLoginMode() const { return m_iLoginMode; }
  bool GetGuideMode() const { return m_bGuideMode; }
  const std::string& GetPlatformUrl() const { return m_strPlatformUrl; }
  const std::string& GetPlatformAccount() const { return m_strPlatformAccount; }
  const std::string& GetPlatformToken() const { return m_strPlatformToken; }
  bool IsPlatformCredentialsReady() const { return m_iPlatformReady != 0; }
  bool IsAccordAccepted() const { return m_bAccordAccepted != 0; }
  ui::EvUiWidget* GetWidget(Widget w) const { return m_apWidgets[w]; }
  // The "connecting" box, while one is open; whether the web page is shown.
  static ui::EvUiMessageBox* GetConnectingBox();
  static bool IsWebChildShown();
  // The login layer of the UI root, or null.
  static UiLayerLogin* GetInstance();

 private:
  void ApplyGuideMode(bool on);
  void CloseWebChild();
  void ForgetConnectingBox(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnConnectingCancel(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCloseReasonOk(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void ShowRefusal(const std::string& text, const char* title, bool ok, bool cancel);
  void LogProcessError(const char* what, int line);

  int32_t m_eState;
  ui::EvUiWidget* m_apWidgets[LW_COUNT];
  // The video settings window this screen obtained, while it still exists.
  CUiVideoSetting* LiveVideoSetting() const;
  CUiVideoSetting* m_pVideoSetting;
  int32_t m_iLoginMode;
  int32_t m_iPlatformReady;
  std::string m_strPlatformAccount;
  std::string m_strPlatformToken;
  bool m_bGuideMode;
  std::string m_strPlatformUrl;
  uint8_t m_bAccordPage;
  uint8_t m_bAccordAccepted;
};

// Creates the login layer for slot 1 of the UI root.
IUiGameWidget* MakeUiLayerLogin();
