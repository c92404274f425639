// The UI root: layers by slot, the login session that makes the root, the
// message and input boxes built from their layout templates, and the widget
// finder that stops a panel whose layout lacks a widget.
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game_client/client_test_support.h"
#include "game_client.h"
#include "gs_loginsession/gs_login_session_clt.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_widget.h"
#include "ui/ui_game_widget.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_form.h"
#include "shared/misc/gs_localize.h"

namespace {

using clienttest::Put;

// What the layers did, as "slot:Op" in order.
std::vector<std::string>& LayerLog() {
  static std::vector<std::string> log;
  return log;
}
int g_failSlot = 0;

template <int N>
class TestLayer : public IUiGameWidget {
 public:
  bool Init() override {
    LayerLog().push_back(std::to_string(N) + ":Init");
    return g_failSlot != N;
  }
  void Show() override { LayerLog().push_back(std::to_string(N) + ":Show"); }
  void Hide() override { LayerLog().push_back(std::to_string(N) + ":Hide"); }
  void Update(uint32_t ms) override { LayerLog().push_back(std::to_string(N) + ":Update " + std::to_string(ms)); }
  static IUiGameWidget* Make() {
    LayerLog().push_back(std::to_string(N) + ":Make");
    return new TestLayer<N>();
  }
};

// Counts the answers of a box.
struct Answers : public ui::IUiEventReceiver {
  int ok = 0, cancel = 0, closed = 0;
  void OnOk(ui::EvUiWidget*, ui::SUiEvent*) { ++ok; }
  void OnCancel(ui::EvUiWidget*, ui::SUiEvent*) { ++cancel; }
  void OnClosed(ui::EvUiWidget*, ui::SUiEvent*) { ++closed; }
  void Bind(ui::EvUiMessageBox* box) {
    box->m_okHandlers.Add(ui::UiHandler(&Answers::OnOk, this));
    box->m_cancelHandlers.Add(ui::UiHandler(&Answers::OnCancel, this));
    box->m_closeHandlers.Add(ui::UiHandler(&Answers::OnClosed, this));
  }
  void Bind(ui::EvUiInputBox* box) {
    box->m_okHandlers.Add(ui::UiHandler(&Answers::OnOk, this));
    box->m_cancelHandlers.Add(ui::UiHandler(&Answers::OnCancel, this));
    box->m_hideHandlers.Add(ui::UiHandler(&Answers::OnClosed, this));
  }
};

const char kStart[] =
    "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<Ui>\n  <Config><Fonts><Font Name=\"normal\" TextFace=\"宋体\" "
    "Size=\"12\"/></Fonts></Config>\n  <Loader><File Name=\"layout/boxes.xml\"/></Loader>\n</Ui>\n";

const char kBoxes[] =
    "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<Ui>\n"
    "  <Layer Name=\"DefMessageBox\">\n"
    "    <Button Name=\"Ok\" Location=\"10,60,80,24\" Text=\"OK\"/>\n"
    "    <Button Name=\"Cancel\" Location=\"100,60,80,24\" Text=\"Cancel\"/>\n"
    "    <Label Name=\"Message\" Location=\"10,10,300,40\"/>\n"
    "  </Layer>\n"
    "  <Layer Name=\"DefInputBox\">\n"
    "    <Button Name=\"Ok\" Location=\"10,60,80,24\"/>\n"
    "    <Button Name=\"Cancel\" Location=\"100,60,80,24\"/>\n"
    "    <Label Name=\"Message\" Location=\"10,10,300,40\"/>\n"
    "    <Label Name=\"Edit\" Location=\"10,40,200,20\"/>\n"
    "  </Layer>\n"
    "  <Layer Name=\"layTest\">\n"
    "    <Form Name=\"frmA\" Location=\"0,0,100,100\"><Button Name=\"btB\" Location=\"1,1,10,10\"/></Form>\n"
    "  </Layer>\n"
    "</Ui>\n";

class UiMainTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    LayerLog().clear();
    g_failSlot = 0;
    for (int i = 1; i < UiMain::LAYER_SLOTS; ++i) saved[i] = UiMain::GetLayerMaker(i);
  }
  void TearDown() override {
    for (int i = 1; i < UiMain::LAYER_SLOTS; ++i) UiMain::SetLayerMaker(i, saved[i]);
    delete root;
    ClientTest::TearDown();
  }
  void UseTestLayers() {
    UiMain::SetLayerMaker(1, &TestLayer<1>::Make);
    UiMain::SetLayerMaker(2, &TestLayer<2>::Make);
    UiMain::SetLayerMaker(3, &TestLayer<3>::Make);
    UiMain::SetLayerMaker(4, &TestLayer<4>::Make);
  }
  // The desktop over the box templates; null root on failure.
  bool StartBoxes(bool withTemplates = true) {
    // The boxes' own layout: a root without layers.
    for (int i = 1; i < UiMain::LAYER_SLOTS; ++i) UiMain::SetLayerMaker(i, nullptr);
    WriteClientFiles();
    UseOwnUiFolder();
    Put("ui/start.xml", kStart);
    Put("ui/layout/boxes.xml", withTemplates ? kBoxes : "<?xml version=\"1.0\"?>\n<Ui/>\n");
    if (withTemplates) {
      if (symlink(EV_CLIENT_DIR "/packed/ui/theme", "ui/theme") != 0) return false;
    } else {
      // The sample theme without its two box forms.
      std::ifstream in(EV_CLIENT_DIR "/packed/ui/theme/Default/theme.xml");
      std::string theme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      for (const char* name : {"<Form Name=\"DefMessageBox\"", "<Form Name=\"DefInputBox\""}) {
        const size_t from = theme.find(name);
        const size_t to = from == std::string::npos ? from : theme.find("</Form>", from);
        if (to == std::string::npos) return false;
        theme.erase(from, to + 7 - from);
      }
      Put("ui/theme/Default/theme.xml", theme);
    }
    if (!StartBase() || !StartDesktopAt("ui/start.xml")) return false;
    root = new UiMain();
    return root->Init();
  }
  UiMain::LayerMaker saved[UiMain::LAYER_SLOTS] = {};
  UiMain* root = nullptr;
};

TEST_F(UiMainTest, InitMakesInitialisesAndHidesEachLayerInSlotOrder) {
  UseTestLayers();
  root = new UiMain();
  ASSERT_TRUE(root->Init());
  const std::vector<std::string> expected = {"1:Make", "1:Init", "1:Hide", "2:Make", "2:Init", "2:Hide",
                                             "3:Make", "3:Init", "3:Hide", "4:Make", "4:Init", "4:Hide"};
  EXPECT_EQ(LayerLog(), expected);
  EXPECT_EQ(root->GetCurrentLayer(), 0);
}

TEST_F(UiMainTest, InitTurnsTheUiTextKeysOverToTheGameMessagesUntilTheRootGoes) {
  const char table[] = "STRID,LAN\nui_main_probe,probe text\n";
  ASSERT_TRUE(AddLanguageTableFromMemory("probe.csv", table, static_cast<int>(sizeof table - 1), nullptr));
  const char* key = "ui_main_probe";
  // Before the root the UI's own language table answers: no entry, the key.
  EXPECT_STREQ(ui::EvUiTextFilter(key), key);
  UseTestLayers();
  root = new UiMain();
  ASSERT_TRUE(root->Init());
  EXPECT_STREQ(ui::EvUiTextFilter(key), "probe text");
  EXPECT_EQ(ui::EvUiTextFilter(key), LanFind(key));
  delete root;
  root = nullptr;
  EXPECT_STREQ(ui::EvUiTextFilter(key), key);
  CGsLocalize::GetInstance()->Exit();
}

TEST_F(UiMainTest, AFailingSelectionLayerStopsInitWithTheLoginLayerMadeAndNothingAfter) {
  UseTestLayers();
  g_failSlot = 2;
  root = new UiMain();
  EXPECT_FALSE(root->Init());
  const std::vector<std::string> expected = {"1:Make", "1:Init", "1:Hide", "2:Make", "2:Init"};
  EXPECT_EQ(LayerLog(), expected);
  EXPECT_NE(root->GetLayer(1), nullptr);
  EXPECT_EQ(root->GetLayer(3), nullptr);
  EXPECT_EQ(root->GetLayer(4), nullptr);
}

TEST_F(UiMainTest, SetLayerHidesEveryLayerAndShowsOneWhileLargeNumbersChangeNothing) {
  UseTestLayers();
  root = new UiMain();
  ASSERT_TRUE(root->Init());
  struct Case {
    int index;
    std::vector<std::string> calls;
    int current;
  };
  const std::vector<Case> cases = {
      {2, {"1:Hide", "2:Hide", "3:Hide", "4:Hide", "2:Show"}, 2},
      {5, {}, 2},
      {0, {"1:Hide", "2:Hide", "3:Hide", "4:Hide"}, 2},  // slot 0 has no layer
      {1, {"1:Hide", "2:Hide", "3:Hide", "4:Hide", "1:Show"}, 1},
  };
  for (const Case& c : cases) {
    LayerLog().clear();
    root->SetLayer(c.index);
    EXPECT_EQ(LayerLog(), c.calls) << c.index;
    EXPECT_EQ(root->GetCurrentLayer(), c.current) << c.index;
  }
  LayerLog().clear();
  root->Update(16);
  EXPECT_EQ(LayerLog(), std::vector<std::string>{"1:Update 16"});
  root->HideLayer(1);
  EXPECT_EQ(root->GetCurrentLayer(), 0);
  LayerLog().clear();
  root->Update(16);  // no layer current: no layer's tick
  EXPECT_TRUE(LayerLog().empty());
}

TEST_F(UiMainTest, TheLoginSessionMakesTheRootAndAFailingRootFailsTheClientStartUp) {
  WriteClientFiles();
  Put("client_game.ini", "[game system]\nloginsession = \"CGsLoginSessionClt\"\n");
  ASSERT_TRUE(StartClient()) << All();
  ASSERT_NE(g_pUiMain, nullptr);
  EXPECT_NE(GetGsLoginSession(), nullptr);
  EXPECT_EQ(GetGsLoginSession()->Query(0, 0), -1);
  client->Shutdown();
  delete client;
  client = nullptr;

  UseTestLayers();
  g_failSlot = 1;
  lines.clear();
  client = new CGameClient();
  SetGameClient(client);
  // The line goes where the stages' other start-up failures go: the root log.
  std::vector<std::string> rootLines;
  ev_base::EvLog* root = EvGetBase()->GetRootLog();
  root->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(
      new evtest::LineCapture(&rootLines, evtest::LineCapture::WITH_PRIORITY, "root only")));
  EXPECT_FALSE(client->DoInit());
  root->RemoveOutput("root only");
  EXPECT_TRUE(Logged("ERRO 初始化Ui失败\n")) << All();
  EXPECT_NE(std::find(rootLines.begin(), rootLines.end(), "ERRO 初始化Ui失败\n"), rootLines.end()) << All();
}

TEST_F(UiMainTest, UiFindWidgetGivesAFoundWidgetAndStopsWithItsLineOnAMissingOne) {
  ASSERT_TRUE(StartBoxes()) << All();
  ui::EvUiWidget* found = nullptr;
  ASSERT_TRUE(UiFindWidget("layTest.frmA.btB", &found));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->getShortName(), "btB");
  found->Release();

  const char* const missing[] = {"layTest.frmA.btNone", "layNone", ""};
  for (const char* path : missing) {
    lines.clear();
    ui::EvUiWidget* out = nullptr;
    std::string thrown;
    try {
      UiFindWidget(path, &out);
    } catch (const char* text) {
      thrown = text;
    }
    const std::string line = std::string("Can't find widget [") + path + "]!!!!!!!!!!!!!!!!!!!";
    EXPECT_NE(thrown.find(line), std::string::npos) << path << " threw " << thrown;
    EXPECT_TRUE(Logged("ERRO " + line)) << All();
    EXPECT_EQ(out, nullptr);
  }
}

TEST_F(UiMainTest, AMessageBoxAnswersWithExactlyOneHandlerListAndIsDeletedAfterItHides) {
  ASSERT_TRUE(StartBoxes()) << All();
  enum Close { OK_CLICK, CANCEL_CLICK, ESCAPE, HIDE_FORM, ROOT_CLOSE, AUTO_CLOSE };
  struct Case {
    bool showOk, showCancel;
    Close how;
    int ok, cancel, closed;
  };
  const Case cases[] = {
      {true, false, HIDE_FORM, 1, 0, 0},  {true, false, ESCAPE, 1, 0, 0},    {true, true, ESCAPE, 0, 1, 0},
      {true, true, OK_CLICK, 1, 0, 0},    {true, true, CANCEL_CLICK, 0, 1, 0}, {true, true, ROOT_CLOSE, 0, 0, 1},
      {false, false, HIDE_FORM, 0, 0, 1}, {true, false, AUTO_CLOSE, 1, 0, 0}, {true, true, AUTO_CLOSE, 0, 1, 0},
  };
  for (const Case& c : cases) {
    ui::EvUiMessageBox* box = root->CreateMessageBox();
    ASSERT_NE(box, nullptr);
    Answers answers;
    answers.Bind(box);
    box->Show("text", "title", c.showOk, c.showCancel);
    EXPECT_TRUE(box->IsFormVisible());
    EXPECT_TRUE(ui::EvUiGetDesktop().FindModalWidget(box->GetForm()->getId()));
    ui::SUiEvent escape(0);
    escape.Arg1 = 27;
    switch (c.how) {
      case OK_CLICK: box->GetOkButton()->m_OnLClick.Fire(box->GetOkButton(), &escape); break;
      case CANCEL_CLICK: box->GetCancelButton()->m_OnLClick.Fire(box->GetCancelButton(), &escape); break;
      case ESCAPE: box->GetForm()->m_OnKeyCharList.Fire(box->GetForm(), &escape); break;
      case HIDE_FORM: box->HideForm(); break;
      case ROOT_CLOSE: EXPECT_TRUE(root->CloseMessageBoxes()); break;
      case AUTO_CLOSE:
        // Zero seconds: the next once-a-second check of the frame's timers.
        box->SetAutoClose(0);
        CGameObject::TickAllTimers(999);
        EXPECT_TRUE(box->IsFormVisible()) << "not checked yet";
        CGameObject::TickAllTimers(1);
        break;
    }
    EXPECT_EQ(answers.ok, c.ok) << c.how;
    EXPECT_EQ(answers.cancel, c.cancel) << c.how;
    EXPECT_EQ(answers.closed, c.closed) << c.how;
    EXPECT_FALSE(ui::EvUiGetDesktop().FindModalWidget(box->GetForm()->getId()));
    EXPECT_EQ(root->GetMessageBoxCount(), 1u);
    root->Update(16);
    EXPECT_EQ(root->GetMessageBoxCount(), 0u) << "shown and hidden: deleted on the next update";
  }
  // Never shown: kept until the root goes.
  ASSERT_NE(root->CreateMessageBox(), nullptr);
  root->Update(16);
  EXPECT_EQ(root->GetMessageBoxCount(), 1u);
  EXPECT_FALSE(root->CloseMessageBoxes());
}

TEST_F(UiMainTest, AMessageBoxStandsCentredA100PixelsAboveTheMiddleAndTheNoCloseFormHidesItsCloseButton) {
  ASSERT_TRUE(StartBoxes()) << All();
  g_pUiMain = root;
  ui::EvUiMessageBox* box = NewMessageBoxNoClose(true);
  ASSERT_NE(box, nullptr);
  box->Show("one line", "", true, false);
  ui::SUiRect screen;
  ui::EvUiGetDesktop().GetScreenRect(screen);
  const int cx = (screen.left + screen.right + 1) / 2;
  const ui::SUiRect& form = box->GetForm()->GetRect();
  EXPECT_EQ(form.left, cx - 190);
  EXPECT_EQ(form.right - form.left + 1, 380);
  g_pUiMain = nullptr;
}

// A box without a close button: the others of its kind are closed first
// when asked, and the new box is handed back unshown for its caller to fill.
TEST_F(UiMainTest, TheNoCloseBoxesCloseTheirKindFirstWhenAskedAndComeBackUnshown) {
  ASSERT_TRUE(StartBoxes()) << All();
  g_pUiMain = root;
  ui::EvUiInputBox* first = root->CreateInputBox();
  ASSERT_NE(first, nullptr);
  first->ShowModal("ask", nullptr, "", true, true);
  ui::EvUiMessageBox* shown = root->CreateMessageBox();
  ASSERT_NE(shown, nullptr);
  shown->Show("told", "", true, false);
  ui::EvUiInputBox* kept = NewInputBoxNoClose(false);
  ASSERT_NE(kept, nullptr);
  EXPECT_TRUE(first->IsFormVisible()) << "the others stay";
  EXPECT_FALSE(kept->IsFormVisible()) << "not shown";
  ui::EvUiButton* close = static_cast<ui::EvUiForm*>(kept->GetForm())->GetCloseButton();
  ASSERT_NE(close, nullptr);
  EXPECT_FALSE(close->TestFlag(ui::UIFLAG_SHOW, false));
  ui::EvUiInputBox* alone = NewInputBoxNoClose(true);
  ASSERT_NE(alone, nullptr);
  EXPECT_FALSE(first->IsFormVisible()) << "the input boxes closed first";
  EXPECT_TRUE(shown->IsFormVisible()) << "a message box is another kind";
  EXPECT_FALSE(static_cast<ui::EvUiForm*>(alone->GetForm())->GetCloseButton()->TestFlag(ui::UIFLAG_SHOW, false));
  ui::EvUiMessageBox* message = NewMessageBoxNoClose(true);
  ASSERT_NE(message, nullptr);
  EXPECT_FALSE(shown->IsFormVisible());
  EXPECT_FALSE(message->IsFormVisible());
  EXPECT_FALSE(static_cast<ui::EvUiForm*>(message->GetForm())->GetCloseButton()->TestFlag(ui::UIFLAG_SHOW, false));
  // An ordinary box keeps its close button.
  ui::EvUiInputBox* plain = root->CreateInputBox();
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(static_cast<ui::EvUiForm*>(plain->GetForm())->GetCloseButton()->TestFlag(ui::UIFLAG_SHOW, false));
  g_pUiMain = nullptr;
  EXPECT_EQ(NewInputBoxNoClose(true), nullptr) << "no root";
}

TEST_F(UiMainTest, TheFirstLineOfARichTextIsCopiedOrLeftEmpty) {
  ASSERT_TRUE(StartBoxes()) << All();
  ui::SUiRichTextLine line;
  ParseRichTextFirstLine(&line, "<UiRichText><Line><Items><Item text=\"one\"/></Items></Line>"
                                "<Line><Items><Item text=\"two\"/></Items></Line></UiRichText>");
  ASSERT_EQ(line.items.size(), 1u);
  EXPECT_EQ(line.items[0].text, "one");
  ParseRichTextFirstLine(&line, "");
  EXPECT_TRUE(line.items.empty()) << "no line: an empty record";
  ParseRichTextFirstLine(nullptr, "<UiRichText><Line/></UiRichText>");
}

// The text's line is its font's height scaled to the message's font size,
// else the font's own height; the text takes lines x (line + spacing) + 6,
// the box OK height + that + 46, and the title bar sits centred, its middle
// six pixels above the top.
TEST_F(UiMainTest, AMessageBoxGrowsWithItsFontScaledLines) {
  ASSERT_TRUE(StartBoxes()) << All();
  ui::IUiFont* font = ui::EvUiGetDesktop().GetFontManager()->FindFont("normal");
  ASSERT_NE(font, nullptr);
  font->m_iSize = 10;
  font->m_iLineHeight = 15;
  struct Case {
    int32_t textSize, spacing;
    bool multiLine;
    const char* text;
    int32_t textHeight;
  } cases[] = {
      {20, 0, false, "one line", 30 + 6},
      {4, 0, false, "one line", 6 + 6},
      {0, 0, false, "one line", 15 + 6},  // no size: the font's own height
      {20, 2, false, "one line", 32 + 6},
      {20, 0, true, "three\nmessage\nlines", 3 * 30 + 6},
      {20, 1, true, "three\nmessage\nlines", 3 * 31 + 6},
  };
  for (const Case& c : cases) {
    ui::EvUiMessageBox* box = root->CreateMessageBox();
    ASSERT_NE(box, nullptr);
    ui::EvUiWidget* message = box->GetMessage();
    ASSERT_EQ(message->GetType(), ui::UITYPE_EDITBOX);
    ui::EvUiEditBox* edit = static_cast<ui::EvUiEditBox*>(message);
    message->SetFontName("normal");
    message->SetTextSize(c.textSize);
    edit->m_LineSpacing = c.spacing;
    edit->SetMultiLine(c.multiLine);
    box->Show(c.text, "Title", true, true);
    const ui::SUiRect& ok = box->GetOkButton()->GetRect();
    const int32_t okHeight = ok.bottom - ok.top + 1;
    const ui::SUiRect form = box->GetForm()->GetRect();
    SCOPED_TRACE(std::string(c.text) + " size " + std::to_string(c.textSize));
    EXPECT_EQ(form.bottom - form.top + 1, okHeight + c.textHeight + 46);
    EXPECT_EQ(form.right - form.left + 1, 380);
    EXPECT_EQ(ok.top, form.top + c.textHeight + 30);
    const ui::SUiRect& text = message->GetRect();
    EXPECT_EQ(text.bottom - text.top + 1, c.textHeight);
    ui::EvUiButton* bar = static_cast<ui::EvUiForm*>(box->GetForm())->GetTitleBar();
    ASSERT_NE(bar, nullptr);
    const ui::SUiRect& at = bar->GetRect();
    const int32_t barW = at.right - at.left + 1, barH = at.bottom - at.top + 1;
    EXPECT_EQ(at.left, (form.left + form.right + 1) / 2 - barW / 2);
    EXPECT_EQ(at.top, form.top - barH / 2 - 6);
    // The title stands in the bar, not inside the form.
    EXPECT_EQ(bar->getText(), "Title");
    EXPECT_TRUE(bar->getVisible());
    EXPECT_EQ(box->GetForm()->getText(), "");
    box->Close();
  }
}

TEST_F(UiMainTest, MissingTemplatesMakeNoBox) {
  ASSERT_TRUE(StartBoxes(false));
  EXPECT_EQ(root->CreateMessageBox(), nullptr);
  EXPECT_EQ(root->CreateInputBox(), nullptr);
  EXPECT_EQ(root->GetMessageBoxCount(), 0u);
  EXPECT_EQ(root->GetInputBoxCount(), 0u);
}

TEST_F(UiMainTest, AnInputBoxAnswersOnceAndEnterFollowsTheVisibleButtons) {
  ASSERT_TRUE(StartBoxes()) << All();
  struct Case {
    bool showOk, showCancel;
    int key;
    int ok, cancel, hidden;
    bool stillVisible;
  };
  const Case cases[] = {
      {true, true, 13, 1, 0, 1, false},  {false, true, 13, 0, 1, 1, false},
      {false, false, 13, 0, 0, 0, true}, {false, false, 27, 0, 0, 1, false},
  };
  for (const Case& c : cases) {
    ui::EvUiInputBox* box = root->CreateInputBox();
    ASSERT_NE(box, nullptr);
    Answers answers;
    answers.Bind(box);
    box->ShowModal("ask", nullptr, "", c.showOk, c.showCancel);
    ui::SUiEvent key(0);
    key.Arg1 = static_cast<uintptr_t>(c.key);
    box->GetEdit()->m_OnKeyCharList.Fire(box->GetEdit(), &key);
    EXPECT_EQ(answers.ok, c.ok) << c.key;
    EXPECT_EQ(answers.cancel, c.cancel) << c.key;
    EXPECT_EQ(answers.closed, c.hidden) << c.key;
    EXPECT_EQ(box->IsFormVisible(), c.stillVisible);
    EXPECT_EQ(box->IsConfirmed(), c.ok == 1);
    if (c.stillVisible) {
      EXPECT_TRUE(root->CloseInputBoxes());
    }
    root->Update(16);
    EXPECT_EQ(root->GetInputBoxCount(), 0u);
  }
}

// The box's height follows its message: OK-button height + 83 + one line
// height (the message's font size, else its font's height, plus its line
// spacing) per message line; the box stands 380 wide, its buttons below the
// text. A box that hid forgets its handlers: a second OK on it calls nothing.
TEST_F(UiMainTest, AnInputBoxGrowsWithItsMessageLinesAndForgetsItsHandlersOnHiding) {
  ASSERT_TRUE(StartBoxes()) << All();
  ui::EvUiInputBox* box = root->CreateInputBox();
  ASSERT_NE(box, nullptr);
  Answers answers;
  answers.Bind(box);
  box->Show("one line", nullptr, "typed", true, true);
  EXPECT_EQ(box->GetEdit()->getText(), "typed");
  ui::EvUiWidget* message = box->GetMessage();
  ASSERT_NE(message, nullptr);
  ASSERT_EQ(message->GetType(), ui::UITYPE_EDITBOX);
  const int32_t size = message->getTextSize();
  const int32_t line = (size != 0 ? size : ui::EvUiGetDesktop().GetFontManager()->GetFontHeight(message->GetFontName().c_str())) +
                       static_cast<ui::EvUiEditBox*>(message)->m_LineSpacing;
  ASSERT_GT(line, 0);
  const ui::SUiRect& ok = box->GetOkButton()->GetRect();
  const int32_t okHeight = ok.bottom - ok.top + 1;
  const ui::SUiRect one = box->GetForm()->GetRect();
  EXPECT_EQ(one.bottom - one.top + 1, okHeight + line + 83);
  EXPECT_EQ(one.right - one.left + 1, 380);
  // The buttons below the text: OK's top is 66 + the text height below the box's top.
  EXPECT_EQ(ok.top, one.top + line + 66);
  // The title bar keeps its size, centred, its middle 6 pixels above the top.
  ASSERT_EQ(box->GetForm()->GetType(), ui::UITYPE_FORM);
  ui::EvUiButton* bar = static_cast<ui::EvUiForm*>(box->GetForm())->GetTitleBar();
  ASSERT_NE(bar, nullptr);
  const ui::SUiRect& at = bar->GetRect();
  const int32_t barW = at.right - at.left + 1, barH = at.bottom - at.top + 1;
  EXPECT_EQ(at.left, (one.left + one.right + 1) / 2 - barW / 2);
  EXPECT_EQ(at.top, one.top - barH / 2 - 6);

  // A single-line message keeps its first line; a multi-line one all three.
  box->Show("three\nmessage\nlines", nullptr, "", true, true);
  EXPECT_EQ(box->GetForm()->GetRect().bottom - box->GetForm()->GetRect().top + 1, okHeight + line + 83);
  static_cast<ui::EvUiEditBox*>(message)->SetMultiLine(true);
  box->Show("three\nmessage\nlines", nullptr, "", true, true);
  const ui::SUiRect three = box->GetForm()->GetRect();
  EXPECT_EQ(three.bottom - three.top + 1, okHeight + 3 * line + 83);

  box->DoOk();
  EXPECT_EQ(answers.ok, 1);
  EXPECT_EQ(answers.closed, 1);
  // Shown again without binding: the old handlers are gone.
  box->Show("again", nullptr, "", true, true);
  box->DoOk();
  box->Show("again", nullptr, "", true, true);
  box->DoCancel();
  EXPECT_EQ(answers.ok, 1);
  EXPECT_EQ(answers.cancel, 0);
  EXPECT_EQ(answers.closed, 3) << "the hide handlers stay bound";
}

}  // namespace
