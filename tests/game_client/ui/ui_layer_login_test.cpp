// The login screen over the sample layout: the credentials it accepts, the
// account it remembers, the buttons it holds back for three seconds, the
// boxes it makes of the stage's and the connection's reports, the agreement
// pages, the platform guide whose web page cannot open here, and a layout
// without one of its widgets stopping the UI start-up with the finder's line.
#include "ui/ui_layer_login.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_mem_packet.h"
#include "client_events.h"
#include "game_client/client_test_support.h"
#include "game_client.h"
#include "gs_loginsession/game_stage_start.h"
#include "shared/gs_misc/gs_misc.h"
#include "support/call_log.h"
#include "ui/ui_layer_login.h"
#include "ui/web_child.h"
#include "ui/ui_video_setting.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/evui_widgetfactory.h"
#include "ui/ui_events.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_form.h"

namespace ui_layer_login_test {

namespace {

using clienttest::Put;
typedef UiLayerLogin L;

// What reached the start stage through "EnterBtnConnectServer".
struct Submitted : public ev_base::EvObject {
  std::vector<std::string> calls;
  void On(const char* password, const char* account, int32_t hash) {
    calls.push_back(std::string(password) + "|" + account + "|" + std::to_string(hash));
  }
};

std::vector<std::string> g_opened;
bool RecordOpen(const char* address) {
  g_opened.push_back(address);
  return true;
}

const char kMessages[] =
    "STRID,LAN\n"
    "login_name_or_pass_error,bad name\nlogin_connecting,connecting\nlogin_connect_failed,failed\n"
    "login_connect_successful,connected\nserver_disconnect,lost\nmsg_login1,other\nmsg_login2,refused\n"
    "msg_login3,locked\nmsg_login4,no list\nmsg_login9,banned until\nmsg_login10,because \nmsg_login14,m14\n"
    "msg_login15,m15\nmsg_login20,m20\nmsg_login21,m21\nmsg_login25,queue\nmsg_login26,m26\n"
    "msg_thirdparty_token_timeout,token late\ncompany_name,the company\nsys_gonggao,notice\n"
    "msg_Accord_Title_Text1,page one\nmsg_Accord_Title_Text2,page two\nbye,see you\n";

class UiLayerLoginTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    g_opened.clear();
    SetPageOpener(&RecordOpen);
  }
  void TearDown() override {
    SetPageOpener(nullptr);
    g_strAccordText1.clear();
    g_strAccordText2.clear();
    GetGameSwitches() = SGameSwitches();
    ClientTest::TearDown();
  }
  bool Start(const std::string& special = "") {
    WriteClientFiles();
    Put("local/chs/language/message.csv", kMessages);
    if (!special.empty()) Put("local/chs/game_special.ini", special);
    if (!StartClient()) return false;
    layer = L::GetInstance();
    if (!layer || !g_pUiMain || g_pUiMain->GetLayer(UiMain::LAYER_LOGIN) != layer) return false;
    GetEventBroadcast()->Subscribe(&g_evEnterBtnConnectServer, &submitted, EV_HANDLER(&Submitted::On));
    return layer->GetState() == L::ui_layer_login_show;
  }
  ui::EvUiWidget* W(L::Widget w) const { return layer->GetWidget(w); }
  ui::EvUiCheckButton* Remember() const { return static_cast<ui::EvUiCheckButton*>(W(L::LW_REMEMBER)); }
  void Type(const std::string& account, const std::string& password) {
    W(L::LW_USERNAME)->SetText(account.c_str());
    W(L::LW_PASSWORD)->SetText(password.c_str());
  }
  void Click(L::Widget w) { W(w)->m_OnLClick.Fire(W(w), nullptr); }
  void Key(L::Widget w, int code) {
    ui::SUiEvent event(0);
    event.Arg1 = static_cast<uintptr_t>(code);
    W(w)->m_OnKeyCharList.Fire(W(w), &event);
  }
  // Runs the engine's queued events for about the given milliseconds.
  void Wait(int ms) {
    for (int i = 0; i < ms / 5 + 1; ++i) {
      g_pEvBase->Tick();
      usleep(5000);
    }
  }
  // The newest box that is still showing, or null.
  ui::EvUiMessageBox* Box() const {
    for (size_t i = g_pUiMain->GetMessageBoxCount(); i-- > 0;) {
      if (g_pUiMain->GetMessageBox(i)->IsFormVisible()) return g_pUiMain->GetMessageBox(i);
    }
    return nullptr;
  }
  std::string BoxText() const { return Box() ? Box()->GetMessage()->getText() : "<none>"; }
  // The title a box shows in its title bar; "" when the bar is hidden.
  std::string BoxTitle() const {
    ui::EvUiMessageBox* box = Box();
    if (!box) return "<none>";
    ui::EvUiButton* bar = static_cast<ui::EvUiForm*>(box->GetForm())->GetTitleBar();
    return bar && bar->getVisible() ? bar->getText() : std::string();
  }
  int VisibleBoxes() const {
    int n = 0;
    for (size_t i = 0; i < g_pUiMain->GetMessageBoxCount(); ++i) n += g_pUiMain->GetMessageBox(i)->IsFormVisible();
    return n;
  }

  L* layer = nullptr;
  Submitted submitted;
};

TEST_F(UiLayerLoginTest, TheRootMakesTheLayerInSlotOneAndTheStartStageShowsIt) {
  ASSERT_TRUE(Start()) << All();
  EXPECT_TRUE(W(L::LW_LAYER)->getVisible());
  EXPECT_EQ(W(L::LW_COMPANY)->getText(), "the company");
  EXPECT_EQ(W(L::LW_PLACARD)->getText(), "notice");
  EXPECT_FALSE(W(L::LW_PLACARD)->getEnable());
  EXPECT_FALSE(W(L::LW_CREATE_ACCOUNT)->getVisible());
  // The shell switched the guide off, which shows the login form.
  EXPECT_FALSE(layer->GetGuideMode());
  EXPECT_TRUE(W(L::LW_FRM_LOGIN)->getVisible());
  EXPECT_FALSE(W(L::LW_FRM_GUIDE)->getVisible());
  EXPECT_EQ(ui::EvUiGetDesktop().GetFocusWidget(), W(L::LW_USERNAME));
  // The layer's tick gives the password line the keyboard when nothing has it.
  ui::EvUiGetDesktop().SetKeyInputWidget(nullptr);
  g_pUiMain->Tick(16);
  EXPECT_EQ(ui::EvUiGetDesktop().GetKeyInputWidget(), W(L::LW_PASSWORD));
  EXPECT_FALSE(W(L::LW_ACCORD_CONTENT)->TestFlag(ui::UIFLAG_KEYBOARDEVENT, false));
  // Leaving the stage hides the layer and empties both lines.
  Type("someone", "secret");
  client->SetStage("gs_game");
  EXPECT_EQ(layer->GetState(), L::ui_layer_login_hide);
  EXPECT_FALSE(W(L::LW_LAYER)->getVisible());
  EXPECT_EQ(W(L::LW_USERNAME)->getText(), "");
  EXPECT_EQ(W(L::LW_PASSWORD)->getText(), "");
}

TEST_F(UiLayerLoginTest, AccountsOfOneTo31BytesWithAPasswordAreSubmittedAndOthersShowTheErrorBox) {
  ASSERT_TRUE(Start()) << All();
  struct Case {
    std::string account, password;
    bool accepted;
  };
  const Case cases[] = {
      {std::string(31, 'a'), "pw", true},
      {std::string(32, 'a'), "pw", false},
      {"", "pw", false},
      {"someone", "", false},
      {"x", "p", true},
  };
  for (const Case& c : cases) {
    submitted.calls.clear();
    g_pUiMain->CloseMessageBoxes();
    layer->Event_ButtonEnable(W(L::LW_OK)->getId());
    Type(c.account, c.password);
    Click(L::LW_OK);
    Wait(150);
    const std::string label = c.account + "/" + c.password;
    if (c.accepted) {
      ASSERT_EQ(submitted.calls.size(), 1u) << label;
      EXPECT_EQ(submitted.calls[0], c.password + "|" + c.account + "|1") << label;
      EXPECT_EQ(W(L::LW_PASSWORD)->getText(), "") << "the password stays typed in " << label;
      CGameStageStart* stage = dynamic_cast<CGameStageStart*>(client->FindStage("gs_start"));
      ASSERT_NE(stage, nullptr);
      EXPECT_EQ(stage->GetAccount(), c.account) << label;
    } else {
      EXPECT_TRUE(submitted.calls.empty()) << label;
      EXPECT_EQ(BoxText(), "bad name") << label;
      EXPECT_EQ(BoxTitle(), "") << label;
      EXPECT_EQ(W(L::LW_PASSWORD)->getText(), c.password) << label;
      EXPECT_EQ(L::GetConnectingBox(), nullptr) << label;
    }
  }
}

TEST_F(UiLayerLoginTest, TheSubmittedStageWithoutAnAddressReportsAMissingListOverTheConnectingBox) {
  ASSERT_TRUE(Start()) << All();
  Type("someone", "secret");
  Click(L::LW_OK);
  // At once: the connecting box with Cancel only.
  ASSERT_NE(L::GetConnectingBox(), nullptr);
  EXPECT_EQ(BoxText(), "connecting");
  EXPECT_FALSE(Box()->GetOkButton()->TestFlag(ui::UIFLAG_SHOW, false));
  EXPECT_TRUE(Box()->GetCancelButton()->TestFlag(ui::UIFLAG_SHOW, false));
  // 100 ms later the stage has the submission; it has no server address yet.
  Wait(150);
  EXPECT_EQ(BoxText(), "no list");
  EXPECT_EQ(VisibleBoxes(), 1);
  EXPECT_EQ(L::GetConnectingBox(), nullptr) << "the closed connecting box was not forgotten";
}

TEST_F(UiLayerLoginTest, TheRememberCheckDecidesWhetherTheAccountIsSavedAndNeverThePassword) {
  ASSERT_TRUE(Start()) << All();
  struct Case {
    bool remember;
    std::string stored;
  };
  const Case cases[] = {{true, "keeper"}, {false, ""}};
  for (const Case& c : cases) {
    layer->Event_ButtonEnable(W(L::LW_OK)->getId());
    Remember()->SetChecked(c.remember);
    Type("keeper", "hidden-pw");
    Click(L::LW_OK);
    EXPECT_EQ(client->GetSettings().GetStdString("User", "Account"), c.stored);
    const std::string saved = clienttest::Read("config.ini");
    EXPECT_EQ(saved.find("hidden-pw"), std::string::npos);
    EXPECT_EQ(saved.find("keeper") != std::string::npos, c.remember) << saved;
    // The next Show fills the account and the check from what was kept.
    layer->Hide();
    layer->Show();
    EXPECT_EQ(W(L::LW_USERNAME)->getText(), c.stored);
    EXPECT_EQ(Remember()->GetChecked(), c.remember);
  }
}

TEST_F(UiLayerLoginTest, TheLoginButtonsStayDisabledUntilTheirOwnButtonEnableArrives) {
  ASSERT_TRUE(Start()) << All();
  Type("", "");  // fails at once: the buttons are held all the same
  Click(L::LW_OK);
  for (L::Widget w : {L::LW_OK, L::LW_USE_INTERNAL, L::LW_USE_PLATFORM}) EXPECT_FALSE(W(w)->getEnable()) << w;
  // Enter does nothing while btOK is disabled.
  g_pUiMain->CloseMessageBoxes();
  Type("someone", "pw");
  Key(L::LW_PASSWORD, 13);
  Wait(150);
  EXPECT_TRUE(submitted.calls.empty());
  EXPECT_EQ(VisibleBoxes(), 0);
  // Another screen's button id is not ours.
  GetEventBroadcast()->BroadcastEvent1(&g_evButtonEnable, EvArg('i', W(L::LW_OK)->getId() + 1000));
  EXPECT_FALSE(W(L::LW_OK)->getEnable());
  GetEventBroadcast()->BroadcastEvent1(&g_evButtonEnable, EvArg('i', W(L::LW_OK)->getId()));
  for (L::Widget w : {L::LW_OK, L::LW_USE_INTERNAL, L::LW_USE_PLATFORM}) EXPECT_TRUE(W(w)->getEnable()) << w;
  // Now Enter submits, and Tab moves between the two lines.
  Key(L::LW_PASSWORD, 13);
  Wait(150);
  EXPECT_EQ(submitted.calls, std::vector<std::string>{"pw|someone|1"});
  Key(L::LW_USERNAME, 9);
  EXPECT_EQ(ui::EvUiGetDesktop().GetFocusWidget(), W(L::LW_PASSWORD));
  Key(L::LW_PASSWORD, 9);
  EXPECT_EQ(ui::EvUiGetDesktop().GetFocusWidget(), W(L::LW_USERNAME));
}

TEST_F(UiLayerLoginTest, ConnectionEventsChangeOnlyAnOpenConnectingBox) {
  ASSERT_TRUE(Start()) << All();
  // No connecting box: nothing changes.
  GetEventBroadcast()->BroadcastEvent0(&g_evConnectServer);
  EXPECT_EQ(VisibleBoxes(), 0);
  struct Case {
    EvEvent* event;
    const char* text;
    bool ok, cancel;
  };
  const Case cases[] = {
      {&g_evConnectFailed, "failed", false, true},
      {&g_evConnectServer, "connected", false, true},
      {&g_evDisconnectServer, "lost", true, false},
  };
  for (const Case& c : cases) {
    layer->Event_ButtonEnable(W(L::LW_OK)->getId());
    Type("someone", "pw");
    layer->DoLogin();
    ui::EvUiMessageBox* box = L::GetConnectingBox();
    ASSERT_NE(box, nullptr);
    if (c.event == &g_evConnectFailed) GetEventBroadcast()->BroadcastEvent1(c.event, EvArg('i', -1));
    else GetEventBroadcast()->BroadcastEvent0(c.event);
    EXPECT_EQ(box->GetMessage()->getText(), c.text);
    EXPECT_EQ(box->GetOkButton()->TestFlag(ui::UIFLAG_SHOW, false), c.ok) << c.text;
    EXPECT_EQ(box->GetCancelButton()->TestFlag(ui::UIFLAG_SHOW, false), c.cancel) << c.text;
    // Whichever button answers it, the box is forgotten before the root deletes it.
    if (c.ok) box->ConfirmOk(); else box->GetCancelButton()->m_OnLClick.Fire(box->GetCancelButton(), nullptr);
    EXPECT_EQ(L::GetConnectingBox(), nullptr) << c.text;
    g_pUiMain->Tick(16);
  }
  // A cancelled box: a later "ConnectServer" shows nothing.
  GetEventBroadcast()->BroadcastEvent0(&g_evConnectServer);
  EXPECT_EQ(VisibleBoxes(), 0);
}

ev_base::EvMemPacket* ReadPacket(std::vector<uint8_t>& bytes, ev_base::EvMemPacket& packet) {
  static const uint8_t none = 0;
  packet.LoadForRead(bytes.empty() ? &none : bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  return &packet;
}

std::vector<uint8_t> StringBytes(const std::string& s) {
  std::vector<uint8_t> b;
  b.push_back(static_cast<uint8_t>(s.size() + 1));
  b.push_back(static_cast<uint8_t>((s.size() + 1) >> 8));
  for (char ch : s) b.push_back(static_cast<uint8_t>(ch));
  b.push_back(0);
  return b;
}

TEST_F(UiLayerLoginTest, EachRefusalCodeShowsItsTextUnderTheRefusalTitle) {
  ASSERT_TRUE(Start()) << All();
  // Refusal 14: u32 1700000000, then the reason.
  std::vector<uint8_t> banned = {0x00, 0xF1, 0x53, 0x65};
  const std::vector<uint8_t> why = StringBytes("cheating");
  banned.insert(banned.end(), why.begin(), why.end());
  struct Case {
    int code;
    std::vector<uint8_t> rest;
    std::string text, title;
    bool ok, cancel;
  };
  const std::vector<Case> cases = {
      {2, {}, "refused", "refused", true, false},
      {3, {}, "refused", "refused", true, false},
      {11, {}, "locked", "refused", true, false},
      {12, {}, "locked", "refused", true, false},
      // The box's one-line message shows the notice up to its first break.
      {14, banned, "banned until\r", "refused", true, false},
      {16, {}, "m14", "refused", true, false},
      {17, {}, "m15", "refused", true, false},
      {20, {}, "m20", "refused", true, false},
      {21, {}, "m21", "refused", true, false},
      {22, {}, "queue", "", false, true},
      {23, StringBytes("server says"), "server says", "refused", true, false},
      {23, StringBytes(""), "m26", "refused", true, false},
      {26, {}, "token late", "", false, true},
      {1, {}, "other", "refused", true, false},
      {-1, {}, "other", "refused", true, false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = c.rest;
    ev_base::EvMemPacket packet;
    layer->Event_LoginRet(c.code, ReadPacket(bytes, packet));
    ASSERT_NE(Box(), nullptr) << c.code;
    EXPECT_EQ(BoxText(), c.text) << c.code;
    EXPECT_EQ(BoxTitle(), c.title) << c.code;
    EXPECT_EQ(Box()->GetOkButton()->TestFlag(ui::UIFLAG_SHOW, false), c.ok) << c.code;
    EXPECT_EQ(Box()->GetCancelButton()->TestFlag(ui::UIFLAG_SHOW, false), c.cancel) << c.code;
    EXPECT_EQ(VisibleBoxes(), 1) << "the other boxes stay open at code " << c.code;
  }
}

TEST_F(UiLayerLoginTest, ABanNoticeCarriesTheLocalDateAndTheReason) {
  ASSERT_TRUE(Start()) << All();
  struct Case {
    uint32_t seconds;
    const char* reason;
  };
  const Case cases[] = {{1700000000u, "cheating"}, {0u, ""}, {4102444800u, "x"}};
  for (const Case& c : cases) {
    const time_t when = c.seconds;
    struct tm local;
    localtime_r(&when, &local);
    char date[64];
    snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
             local.tm_hour, local.tm_min);
    std::string text;
    ASSERT_TRUE(L::FormatBanNotice(c.seconds, c.reason, &text));
    EXPECT_EQ(text, std::string("banned until\r\n") + date + "\r\nbecause " + c.reason);
  }
}

TEST_F(UiLayerLoginTest, ARefusalThatCannotBeReadLogsItsCheckAndShowsNothing) {
  ASSERT_TRUE(Start()) << All();
  struct Case {
    int code;
    std::vector<uint8_t> rest;
    bool packet;
    const char* check;
  };
  const Case cases[] = {
      {2, {}, false, "pPacket"},
      {14, {0x00, 0xF1}, true, "nRetCode"},
      {14, {0x00, 0xF1, 0x53, 0x65}, true, "nRetCode"},
      {23, {}, true, "nRetCode"},
      {23, {9, 0, 'a'}, true, "nRetCode"},
  };
  for (const Case& c : cases) {
    lines.clear();
    std::vector<uint8_t> bytes = c.rest;
    ev_base::EvMemPacket packet;
    ev_base::EvMemPacket* p = c.packet ? ReadPacket(bytes, packet) : nullptr;
    layer->Event_LoginRet(c.code, p);
    EXPECT_EQ(VisibleBoxes(), 0) << c.code;
    ASSERT_EQ(lines.size(), 1u) << All();
    const std::string expected = std::string("ERRO LOG_PROCESS_ERROR(") + c.check + ") at line ";
    EXPECT_EQ(lines[0].compare(0, expected.size(), expected), 0) << lines[0];
    EXPECT_NE(lines[0].find(" in UiLayerLogin::Event_LoginRet"), std::string::npos) << lines[0];
  }
}

TEST_F(UiLayerLoginTest, ACloseReasonShowsItsTextOrTheLocalisedTextAfterTheDollarAndOkGoesBackToTheStart) {
  ASSERT_TRUE(Start()) << All();
  struct Case {
    const char* reason;
    const char* text;
  };
  const Case cases[] = {{"$bye", "see you"}, {"plain words", "plain words"}, {"a$bye", "a$bye"}};
  for (const Case& c : cases) {
    GetEventBroadcast()->BroadcastEvent1(&g_evSystemCloseReason, EvArg('s', static_cast<const void*>(c.reason)));
    EXPECT_EQ(BoxText(), c.text);
    EXPECT_EQ(BoxTitle(), "");
    EXPECT_TRUE(Box()->GetOkButton()->TestFlag(ui::UIFLAG_SHOW, false));
    EXPECT_FALSE(Box()->GetCancelButton()->TestFlag(ui::UIFLAG_SHOW, false));
  }
  client->SetStage("gs_game");
  GetEventBroadcast()->BroadcastEvent1(&g_evSystemCloseReason, EvArg('s', static_cast<const void*>("x")));
  Box()->ConfirmOk();
  ASSERT_NE(client->GetCurrentStage(), nullptr);
  EXPECT_STREQ(client->GetCurrentStage()->GetName(), "gs_start");
}

TEST_F(UiLayerLoginTest, TheAgreementShowsTwoPagesOnTheFirstShowAndNoneAfterItWasAccepted) {
  ASSERT_TRUE(Start("[game]\nShowAccord = true\nIsPlatformOpen = false\n")) << All();
  // The misc system's switch, which its Init reads from the same file.
  GetGameSwitches().showAccord = true;
  g_strAccordText1 = "first terms";
  g_strAccordText2 = "second terms";
  layer->Hide();
  layer->Show();
  ui::EvUiForm* form = static_cast<ui::EvUiForm*>(W(L::LW_ACCORD));
  EXPECT_TRUE(form->getVisible());
  EXPECT_EQ(form->GetTitleBar()->getText(), "page one");
  EXPECT_EQ(W(L::LW_ACCORD_CONTENT)->getText(), "first terms");
  EXPECT_FALSE(W(L::LW_FRM_LOGIN)->getEnable());
  Click(L::LW_ACCORD_OK);
  EXPECT_EQ(form->GetTitleBar()->getText(), "page two");
  EXPECT_EQ(W(L::LW_ACCORD_CONTENT)->getText(), "second terms");
  EXPECT_FALSE(layer->IsAccordAccepted());
  Click(L::LW_ACCORD_OK);
  EXPECT_TRUE(layer->IsAccordAccepted());
  EXPECT_FALSE(form->getVisible());
  EXPECT_TRUE(W(L::LW_FRM_LOGIN)->getEnable());
  layer->Hide();
  layer->Show();
  EXPECT_FALSE(form->getVisible());
  EXPECT_TRUE(W(L::LW_FRM_LOGIN)->getVisible());
  EXPECT_TRUE(W(L::LW_FRM_LOGIN)->getEnable());
}

TEST_F(UiLayerLoginTest, RefusingTheAgreementOrReturningAsksToQuit) {
  ASSERT_TRUE(Start()) << All();
  int asked = 0;
  static int* s_asked = nullptr;
  s_asked = &asked;
  GetEventBroadcast()->SubscribeFunction(&g_evRequestQuitGame, [](uintptr_t, uintptr_t) { ++*s_asked; });
  // The client's own handler quits; here it only counts.
  Click(L::LW_ACCORD_CANCEL);
  Click(L::LW_RETURN);
  EXPECT_EQ(asked, 2);
}

TEST_F(UiLayerLoginTest, ThePlatformPageIsOnlyTriedInGuideModeAndItsFailureLeavesNoPage) {
  ASSERT_TRUE(Start()) << All();
  CallLog().clear();
  Click(L::LW_USE_PLATFORM);
  EXPECT_EQ(All().find("no browser control"), std::string::npos);
  EXPECT_TRUE(W(L::LW_FRM_LOGIN)->getVisible());

  L::SetGuideMode(true);
  L::SetPlatformUrl("http://platform.invalid/login");
  EXPECT_TRUE(W(L::LW_FRM_GUIDE)->getVisible());
  EXPECT_FALSE(W(L::LW_FRM_LOGIN)->getVisible());
  const ui::SUiRect& r = W(L::LW_PLATFORM)->GetRect();
  Click(L::LW_USE_PLATFORM);
  // No browser control: the page is refused with a line naming where it
  // would have stood, and none is shown.
  const std::string expected = "no browser control to show http://platform.invalid/login at " +
                               std::to_string(r.left) + "," + std::to_string(r.top) + " " +
                               std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
  EXPECT_NE(All().find(expected), std::string::npos) << All();
  EXPECT_FALSE(L::IsWebChildShown());
  // The typed login toggles its form.
  Click(L::LW_USE_INTERNAL);
  EXPECT_TRUE(W(L::LW_FRM_LOGIN)->getVisible());
  Click(L::LW_USE_INTERNAL);
  EXPECT_FALSE(W(L::LW_FRM_LOGIN)->getVisible());
  EXPECT_EQ(layer->GetLoginMode(), L::LOGIN_INTERNAL);
}

TEST_F(UiLayerLoginTest, PlatformCredentialsAreSubmittedWithTheTokenUnhashed) {
  ASSERT_TRUE(Start()) << All();
  layer->SetLoginMode(L::LOGIN_PLATFORM);
  layer->SetPlatformAccount("plat-user");
  layer->SetPlatformToken("tok-123");
  ASSERT_TRUE(layer->DoLogin());
  Wait(150);
  EXPECT_EQ(submitted.calls, std::vector<std::string>{"tok-123|plat-user|0"});
}

TEST_F(UiLayerLoginTest, TheRegistrationPageOpensOnlyWhenConfigured) {
  ASSERT_TRUE(Start()) << All();
  struct Case {
    const char* url;
    std::vector<std::string> opened;
  };
  const Case cases[] = {
      {"https://register.invalid/new", {"https://register.invalid/new"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    client->GetSpecialSettings().SetString("game", "RegAccUrl", c.url, true);
    g_opened.clear();
    Click(L::LW_CREATE_ACCOUNT);
    EXPECT_EQ(g_opened, c.opened) << c.url;
  }
}

TEST_F(UiLayerLoginTest, TheSystemButtonTogglesTheVideoPanelWhichGoesWithTheLayer) {
  ASSERT_TRUE(Start()) << All();
  CUiVideoSetting* video = CUiVideoSetting::PeekInstance();
  ASSERT_NE(video, nullptr);
  ASSERT_NE(video->GetForm(), nullptr);
  video->Hide();
  Click(L::LW_SYSTEM);
  EXPECT_TRUE(video->IsVisible());
  Click(L::LW_SYSTEM);
  EXPECT_FALSE(video->IsVisible());
  // Releasing the login screen deletes the one panel and clears the accessor.
  delete g_pUiMain;
  g_pUiMain = nullptr;
  EXPECT_EQ(CUiVideoSetting::PeekInstance(), nullptr);
}

// A layout without one of the layer's widgets.

// ---- the key script's names and the screen's own look ---------------------------------

TEST_F(UiLayerLoginTest, TheKeyScriptsNamesAreTheCurrentStageAndShownEnabledWidgets) {
  ASSERT_TRUE(Start()) << All();
  lines.clear();
  RECT r = {0, 0, 0, 0};
  const ui::SUiRect& ok = W(L::LW_OK)->GetRect();
  const struct {
    const char* kind;
    const char* name;
    bool answer;
  } cases[] = {
      {"stage", "gs_start", true},
      {"stage", "gs_game", false},
      {"widget", "layLogin.frmLogin.btOK", true},
      {"widget", "layLogin.frmAccout0", false},  // hidden
      {"widget", "layLogin.frmLogin.nothing", false},
      {"widget", "", false},
      {"window", "layLogin.frmLogin.btOK", false},
  };
  for (const auto& k : cases)
    EXPECT_EQ(CGameClient::ResolveKeyScriptName(k.kind, k.name, &r), k.answer) << k.kind << " " << k.name;
  EXPECT_EQ(r.left, ok.left);
  EXPECT_EQ(r.top, ok.top);
  EXPECT_EQ(r.right, ok.right);
  EXPECT_EQ(r.bottom, ok.bottom);
  // The script asks before screens exist: a missing name is no error.
  EXPECT_FALSE(Logged("ERRO Can't find widget [layLogin.frmLogin.nothing]!!!!!!!!!!!!!!!!!!!")) << All();
  // A button the screen holds back is not there to click yet.
  W(L::LW_OK)->Disable();
  EXPECT_FALSE(CGameClient::ResolveKeyScriptName("widget", "layLogin.frmLogin.btOK", nullptr));
  W(L::LW_OK)->Enable();
  EXPECT_TRUE(CGameClient::ResolveKeyScriptName("widget", "layLogin.frmLogin.btOK", nullptr));
}

TEST_F(UiLayerLoginTest, NoFormOfTheScreenOrOfItsBoxesShowsAStockCaption) {
  ASSERT_TRUE(Start()) << All();
  for (const char* path : {"layLogin.frmLogin", "layLogin.frmLoginGuide", "layLogin.frmAccout0"}) {
    ui::EvUiWidget* form = clienttest::FindUiWidget(path);
    ASSERT_NE(form, nullptr) << path;
    ASSERT_EQ(form->GetType(), ui::UITYPE_FORM) << path;
    ui::EvUiButton* bar = static_cast<ui::EvUiForm*>(form)->GetTitleBar();
    ASSERT_NE(bar, nullptr) << path;
    EXPECT_TRUE(!bar->TestFlag(ui::UIFLAG_SHOW, false) || bar->getText() != "TitleBar") << path;
    ui::EvUiButton* close = static_cast<ui::EvUiForm*>(form)->GetCloseButton();
    EXPECT_TRUE(!close || !close->TestFlag(ui::UIFLAG_SHOW, false)) << path;
  }
  // A box's title bar stays shown and carries its title, an empty one when
  // it has none; its buttons carry the theme's texts.
  ui::EvUiMessageBox* box = ShowMessageBox(true);
  ASSERT_NE(box, nullptr);
  ui::EvUiButton* bar = static_cast<ui::EvUiForm*>(box->GetForm())->GetTitleBar();
  ASSERT_NE(bar, nullptr);
  for (const char* title : {"", "Notice", "", static_cast<const char*>(nullptr)}) {
    const std::string expected = title ? title : "";
    box->Show("text", title, true, true);
    EXPECT_TRUE(bar->getVisible()) << expected;
    EXPECT_EQ(bar->getText(), expected);
    EXPECT_EQ(box->GetForm()->getText(), "");
  }
  EXPECT_EQ(box->GetOkButton()->getText(), "确定");
  // The input box takes no title: its bar is shown empty.
  ui::EvUiInputBox* input = g_pUiMain->CreateInputBox();
  ASSERT_NE(input, nullptr);
  input->ShowModal("ask", nullptr, "", true, true);
  ASSERT_EQ(input->GetForm()->GetType(), ui::UITYPE_FORM);
  ui::EvUiButton* inputBar = static_cast<ui::EvUiForm*>(input->GetForm())->GetTitleBar();
  ASSERT_NE(inputBar, nullptr);
  EXPECT_TRUE(inputBar->getVisible());
  EXPECT_EQ(inputBar->getText(), "");
  EXPECT_EQ(input->GetForm()->getText(), "");
}

struct MissingCase {
  const char* line;
  const char* path;
};

class UiLayerLoginLayoutTest : public clienttest::ClientTest, public ::testing::WithParamInterface<MissingCase> {
 protected:
  bool StartWithout(const std::string& line) {
    WriteClientFiles();
    UseOwnUiFolder();
    // The folder holds the login layout, so the login screen is made.
    UiMain::SetLayerMaker(UiMain::LAYER_LOGIN, &MakeUiLayerLogin);
    std::ifstream in(EV_CLIENT_DIR "/packed/ui/layout/login.xml");
    std::string layout((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = layout.find(line);
    if (at == std::string::npos) return false;
    layout.erase(at, line.size());
    Put("ui/layout/login.xml", layout);
    Put("ui/start.xml",
        "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<Ui>\n  <Config><Fonts><Font Name=\"normal\" TextFace=\"宋体\" "
        "Size=\"12\"/></Fonts></Config>\n  <Loader><File Name=\"layout/login.xml\"/></Loader>\n</Ui>\n");
    if (symlink(EV_CLIENT_DIR "/packed/ui/theme", "ui/theme") != 0) return false;
    return StartBase() && StartDesktopAt("ui/start.xml");
  }
};

TEST_P(UiLayerLoginLayoutTest, AMissingWidgetStopsTheRootsInitWithTheFindersLine) {
  const MissingCase& c = GetParam();
  ASSERT_TRUE(StartWithout(c.line)) << c.path << All();
  lines.clear();
  UiMain root;
  EXPECT_FALSE(root.Init()) << c.path;
  EXPECT_TRUE(Logged(std::string("ERRO Can't find widget [") + c.path + "]!!!!!!!!!!!!!!!!!!!")) << All();
  // Called by itself, the layer's Init stops with the finder's assertion.
  L layer;
  std::string thrown;
  try {
    layer.Init();
  } catch (const char* text) {
    thrown = text;
  }
  EXPECT_NE(thrown.find(std::string("Can't find widget [") + c.path + "]"), std::string::npos) << thrown;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, UiLayerLoginLayoutTest,
    ::testing::Values(
        MissingCase{"<Button Name=\"btSystem\" Inherit=\"tplButton\" Location=\"908,688,96,26\" "
                    "Text=\"$L:UI_LOGIN_SYSTEM$\"/>",
                    "layLogin.btSystem"},
        MissingCase{"<Label Name=\"SystemAffiche\" Inherit=\"tplLabel\" Location=\"8,8,284,160\" AlignLine=\"TOP\"/>",
                    "layLogin.SystemPlacard.SystemAffiche"},
        MissingCase{"<ComboBox Name=\"cbShadow\" Inherit=\"tplComboBox\" Location=\"132,160,228,20\" "
                    "EnableInput=\"false\"/>",
                    "frmVedio.frmSelect.cbShadow"},
        MissingCase{"<Button Name=\"btCancel\" Inherit=\"tplButton\" Location=\"284,396,96,26\" "
                    "Text=\"$L:UI_CANCEL$\"/>",
                    "frmVedio.btCancel"}),
    [](const ::testing::TestParamInfo<MissingCase>& i) { return std::to_string(i.index); });

// A page as the browser control would give it: element texts by id.
class FakePage : public IWebDocument {
 public:
  bool GetElementText(const char* id, std::u16string* text) const override {
    for (const auto& e : elements)
      if (e.first == (id ? id : "")) {
        *text = e.second;
        return true;
      }
    return false;
  }
  std::vector<std::pair<std::string, std::u16string>> elements;
};

TEST_F(UiLayerLoginTest, ThePlatformPageHandsAccountAndTokenToTheLayerOnlyWithBoth) {
  ASSERT_TRUE(Start()) << All();
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::u16string>> elements;
    bool ready;
    const char* account;
  } cases[] = {
      {"none", {}, false, ""},
      {"account only", {{"account", u"ann"}}, false, ""},
      {"empty token", {{"account", u"ann"}, {"token", u""}}, false, ""},
      {"both", {{"account", u"ann"}, {"token", u"t0k"}}, true, "ann"},
      // The account in the ANSI code page: two GBK bytes per character.
      {"wide account", {{"account", u"\u4e2d\u6587"}, {"token", u"t0k"}}, true, "\xd6\xd0\xce\xc4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    layer->SetPlatformCredentialsReady(false);
    layer->SetPlatformAccount("");
    layer->SetPlatformToken("");
    layer->SetLoginMode(L::LOGIN_INTERNAL);
    CWebChild child;
    FakePage page;
    page.elements = c.elements;
    child.OnDocumentComplete(page);
    EXPECT_EQ(layer->IsPlatformCredentialsReady(), c.ready);
    EXPECT_EQ(layer->GetPlatformAccount(), c.account);
    EXPECT_EQ(layer->GetLoginMode(), c.ready ? L::LOGIN_PLATFORM : L::LOGIN_INTERNAL);
    EXPECT_EQ(layer->GetPlatformToken(), c.ready ? "t0k" : "");
  }
  layer->SetPlatformCredentialsReady(false);
}

TEST_F(UiLayerLoginTest, ThePlatformPageScriptReachesOnlyAgreeAndRefuse) {
  CWebChild child;
  const struct {
    const char* name;
    int32_t id;
  } cases[] = {{"cb_Agree", CWebChild::DISPID_AGREE},
               {"cb_Refuse", CWebChild::DISPID_REFUSE},
               {"cb_agree", WebBrowser::DISPID_NONE},
               {"", WebBrowser::DISPID_NONE},
               {nullptr, WebBrowser::DISPID_NONE}};
  for (const auto& c : cases) {
    const int32_t id = child.GetIDOfName(c.name);
    EXPECT_EQ(id, c.id) << (c.name ? c.name : "(null)");
    EXPECT_EQ(child.Invoke(id), c.id != WebBrowser::DISPID_NONE);
  }
  EXPECT_FALSE(child.Invoke(99));
  // No control: no window is left behind by a refused page.
  EXPECT_FALSE(child.Create("http://platform.invalid/", 0, 0, 10, 10));
  EXPECT_EQ(child.GetWindow(), nullptr);
}

}  // namespace

}  // namespace ui_layer_login_test
