// The key bindings: the grammar of the key files, conflicts, the written
// user file, the user folder check, the window's capture, clear and scroll,
// and the world dispatch with its key phases.
#include <evplat/win32/user.h>

#include <string>
#include <vector>

#include "client_events.h"
#include "game_client/client_test_support.h"
#include "game_client.h"
#include "gs_loginsession/game_stage_select_char.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_events.h"
#include "ui/ui_key_setting.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_scrollbar.h"

// Records the key-command events a binding raises, as "name phase".
class KeyTestListener : public ev_base::EvObject {
  EV_OBJECT_DECLARE(KeyTestListener)

 public:
  void OnToggleItem(int32_t phase) { seen.push_back("ToggleItem " + std::to_string(phase)); }
  void OnToggleSkill(int32_t phase) { seen.push_back("ToggleSkill " + std::to_string(phase)); }
  void OnAddons(int32_t code) { seen.push_back("Addons " + std::to_string(code)); }
  void OnKeySettingChange() { seen.push_back("KeySettingChange"); }
  std::vector<std::string> seen;
};
EV_OBJECT_IMPLEMENT(KeyTestListener, ev_base::EvObject, 0, nullptr)

namespace {

CGameUser* SomeUser() {
  static int s_user = 0;
  return reinterpret_cast<CGameUser*>(&s_user);
}

// The keyboard state as the message loop leaves it.
void SetKey(int vk, bool down) {
  PostMessageW(nullptr, down ? WM_KEYDOWN : WM_KEYUP, static_cast<WPARAM>(vk), 0);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

class KeySettingTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    ASSERT_TRUE(StartBase()) << All();
    started = true;
    // Message keys stand for their texts.
    CGsLocalize::SetShowNotFound(true);
    for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU}) SetKey(vk, false);
  }
  void TearDown() override {
    for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU}) SetKey(vk, false);
    g_uiKeySetting.Release();
    ClientTest::TearDown();
  }
  // The table alone: key names and the default file's text.
  void LoadDefault(const std::string& text) {
    ASSERT_TRUE(g_uiKeySetting._LoadVirtualKey(kVirtualKeyFile));
    clienttest::Put("misc/default_key_setting.dat", text);
    g_uiKeySetting.Load();
  }
  // A client that only carries the session's names.
  void Session(const char* account, const char* server, const char* role) {
    if (!client) {
      client = new CGameClient();
      SetGameClient(client);
    }
    client->SetSessionText(CGameClient::SESSION_ACCOUNT, account);
    client->SetSessionText(CGameClient::SESSION_SERVER_NAME, server);
    client->SetSessionText(CGameClient::SESSION_ROLE_NAME, role);
  }
  // The world layer over the sample layout, with the key window bound.
  UiLayerWorld* StartWorld() {
    if (!StartSampleDesktop()) return nullptr;
    for (int i = 1; i < UiMain::LAYER_WORLD; ++i) UiMain::SetLayerMaker(i, nullptr);
    g_pUiMain = new UiMain();
    if (!g_pUiMain->Init()) return nullptr;
    g_pUiMain->SetLayer(UiMain::LAYER_WORLD);
    return GetUiLayerWorld();
  }
  static std::string Key(int row, int column) {
    SKeySettingLine* line = g_uiKeySetting.GetLine(row);
    return line ? line->aItem[column].strKey : "?";
  }
  static int Config(int row, int column) {
    SKeySettingLine* line = g_uiKeySetting.GetLine(row);
    return line ? line->aItem[column].eConfigType : -1;
  }
};

TEST_F(KeySettingTest, TheKeyNamesMakeTheKeyTextsWithTheirModifiersInOrder) {
  ASSERT_TRUE(g_uiKeySetting._LoadVirtualKey(kVirtualKeyFile));
  struct Case {
    uint32_t code;
    bool shift, control, alt;
    const char* text;
  };
  const Case cases[] = {
      {'A', false, false, false, "A"},           {'A', false, true, false, "CTRL+A"},
      {0x25, true, false, false, "SHIFT+LEFT"},  {'1', true, true, true, "SHIFT+CTRL+ALT+1"},
      {VK_CONTROL, false, true, false, "CTRL"},  {VK_SHIFT, true, true, false, "CTRL+SHIFT"},
      {0xFF, true, false, false, "SHIFT+"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(g_uiKeySetting._VirtualKeyTranslate(c.code, c.shift, c.control, c.alt), c.text) << c.code;
  EXPECT_TRUE(Logged("ERRO LOG_PROCESS_ERROR(it != m_mapVirtualKey.end()) at line 1205 in "
                     "CUiKeySetting::_VirtualKeyTranslate"))
      << All();
}

TEST_F(KeySettingTest, TheFileGrammarMakesCaptionAndBindingLinesAndSkipsTheRest) {
  const std::string cut(1020, 'd');
  const std::string fits(1018, 'd');
  struct Case {
    std::string text;
    std::vector<std::string> lines;  // "type|description|event|key0|key1"
  };
  const std::vector<Case> cases = {
      {"#Moves\r\n", {"1|Moves|EmptyEvent|UNSET|UNSET"}},
      {"#\r\n", {}},
      {"# spaced caption\r\n", {"1| spaced caption|EmptyEvent|UNSET|UNSET"}},
      {"$bag B ToggleItem()\n", {"2|$bag|ToggleItem()|B|UNSET"}},
      {"BIND A ToggleItem()\r\n", {}},
      {"$bag B ToggleItem()\r\nBiNd A ToggleItem()\r\n", {"2|$bag|ToggleItem()|A|UNSET"}},
      {"$bag B\r\n$skill K ToggleSkill()\r\n", {"2|$skill|ToggleSkill()|K|UNSET"}},
      {"\r\n\r\n$bag   B\tToggleItem()\r\n", {"2|$bag|ToggleItem()|B|UNSET"}},
      {fits + " A Ev\r\n", {"2|" + fits + "|Ev|A|UNSET"}},
      {cut + " A Ev\r\n$bag B ToggleItem()\r\n", {"2|$bag|ToggleItem()|B|UNSET"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    LoadDefault(c.text);
    std::vector<std::string> got;
    for (int i = 0; i < g_uiKeySetting.GetLineCount(); ++i) {
      const SKeySettingLine* l = g_uiKeySetting.GetLine(i);
      got.push_back(std::to_string(l->eType) + "|" + l->strDescription + "|" + l->strEvent + "|" + l->aItem[0].strKey +
                    "|" + l->aItem[1].strKey);
    }
    EXPECT_EQ(got, c.lines);
  }
}

TEST_F(KeySettingTest, TheTableKeepsTwoHundredFiftySixLinesAndLogsTheRest) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += (i % 2 ? "#caption\r\n" : "$d" + std::to_string(i) + " UNSET Ev" + "\r\n");
  LoadDefault(text);
  EXPECT_EQ(g_uiKeySetting.GetLineCount(), MAX_KEY_SETTING_LINE);
  EXPECT_EQ(g_uiKeySetting.GetLine(MAX_KEY_SETTING_LINE - 1)->strDescription, "caption");
  EXPECT_EQ(Count("ERRO LOG_PROCESS_ERROR(m_nKeySettingLineCnt < MAX_KEY_SETTING_LINE) at line 501"), 44) << All();
}

TEST_F(KeySettingTest, AKeyIsBoundToOneLineAndALaterFileWins) {
  // Two default lines with one key: the second takes it.
  LoadDefault("$a X ToggleItem()\r\n$b X ToggleSkill()\r\n");
  EXPECT_EQ(Key(0, 0), "UNSET");
  EXPECT_EQ(Config(0, 0), key_setting_config_none);
  EXPECT_EQ(Key(1, 0), "X");
  EXPECT_EQ(g_uiKeySetting.FindKeyLine("X"), g_uiKeySetting.GetLine(1));

  // An account file over the defaults.
  Session("acc", "srv", "hero");
  clienttest::Put("misc/account/acc/account_key_setting.dat",
                  "bind Q ToggleItem()\r\nbind W ToggleItem()\r\nbind E ToggleItem()\r\nbind R ToggleSkill()\r\n");
  LoadDefault("$a A ToggleItem()\r\n$b S ToggleSkill()\r\n");
  EXPECT_EQ(Key(0, 0), "Q");
  EXPECT_EQ(Config(0, 0), key_setting_config_account);
  EXPECT_EQ(Key(0, 1), "W");
  EXPECT_EQ(g_uiKeySetting.FindKeyLine("E"), nullptr) << "a third bind has no free item";
  EXPECT_EQ(g_uiKeySetting.FindKeyLine("A"), nullptr) << "the default key is unbound";
  EXPECT_EQ(Key(1, 0), "R");
  EXPECT_EQ(Key(1, 1), "UNSET");
  ASSERT_NE(g_uiKeySetting.GetEventKey("ToggleSkill()"), nullptr);
  EXPECT_EQ(g_uiKeySetting.GetEventKeyText("ToggleItem()"), "Q");
  EXPECT_EQ(g_uiKeySetting.GetEventKey("ToggleTask()"), nullptr);
}

TEST_F(KeySettingTest, TheUserFileHoldsItsOwnEntriesByteForByte) {
  Session("acc", "srv", "hero");
  const char* path = "misc/account/acc/account_key_setting.dat";
  LoadDefault("#Window\r\n$a A ToggleItem()\r\n$b S ToggleSkill()\r\n");
  // A missing user file is created empty.
  EXPECT_EQ(clienttest::Read(path), "");
  clienttest::Put(path, "#Mine\r\nbind Q ToggleItem()\r\n");
  g_uiKeySetting.Load();
  g_uiKeySetting._SetKeySetting(&g_uiKeySetting.GetLine(2)->aItem[1], "CTRL+S", key_setting_config_account, false);
  ASSERT_TRUE(g_uiKeySetting._SaveKeySetting(key_setting_config_account, nullptr));
  EXPECT_EQ(clienttest::Read(path), "bind Q ToggleItem()\r\nbind CTRL+S ToggleSkill()\r\n#Mine\r\n");
  // The role file of the same table holds nothing.
  ASSERT_TRUE(g_uiKeySetting._SaveKeySetting(key_setting_config_role, nullptr));
  EXPECT_EQ(clienttest::Read("misc/account/acc/srv/hero/role_key_setting.dat"), "");
}

TEST_F(KeySettingTest, NamesThatCouldLeaveTheAccountFolderMakeNoUserFile) {
  struct Case {
    const char* account;
    const char* server;
    const char* role;
    const char* accountPath;
    const char* rolePath;
  };
  const Case cases[] = {
      {"acc", "srv", "hero", "misc/account/acc/account_key_setting.dat",
       "misc/account/acc/srv/hero/role_key_setting.dat"},
      {"acc", "../x", "hero", "misc/account/acc/account_key_setting.dat", ""},
      {"acc", "srv", "a/b", "misc/account/acc/account_key_setting.dat", ""},
      {"acc", "srv", "c:x", "misc/account/acc/account_key_setting.dat", ""},
      {"acc", "srv", "", "misc/account/acc/account_key_setting.dat", ""},
      {"..", "srv", "hero", "", ""},
      {"a\\b", "srv", "hero", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.account) + " " + c.server + " " + c.role);
    EXPECT_EQ(KeySettingUserPath(key_setting_config_account, c.account, c.server, c.role), c.accountPath);
    EXPECT_EQ(KeySettingUserPath(key_setting_config_role, c.account, c.server, c.role), c.rolePath);
  }
  // A refused account reads and writes nothing, and says so.
  Session("../evil", "srv", "hero");
  lines.clear();
  LoadDefault("$a A ToggleItem()\r\n");
  EXPECT_EQ(g_uiKeySetting.GetEventKeyText("ToggleItem()"), "A");
  EXPECT_FALSE(g_uiKeySetting._SaveKeySetting(key_setting_config_account, nullptr));
  EXPECT_FALSE(clienttest::Exists("../evil/account_key_setting.dat"));
  EXPECT_FALSE(clienttest::Exists("misc/evil/account_key_setting.dat"));
  EXPECT_GT(Count("ERRO key setting: refused the user folder of account [../evil]"), 0) << All();
}

TEST_F(KeySettingTest, TheScrollArithmeticShowsTwentyLinesOverAHundredAndSurvivesAnEmptyRange) {
  const SKeyScroll s = KeySettingScrollFor(20, 0, 0, 100);
  EXPECT_EQ(s.lineStep, 35);
  EXPECT_DOUBLE_EQ(s.ratio, 0.05);
  EXPECT_EQ(s.position, 0);
  EXPECT_EQ(KeySettingScrollFor(5, 0, 0, 100).lineStep, 100);
  EXPECT_EQ(KeySettingScrollFor(0, 0, 10, 100).position, 10);
  EXPECT_EQ(KeySettingScrollFor(0, 0, 10, 100).ratio, 0.0);
  EXPECT_EQ(KeySettingScrollFor(20, 10, 0, 100).position, 50);
  EXPECT_EQ(KeySettingTopFor(20, 50, 0, 100), 10);
  EXPECT_EQ(KeySettingTopFor(20, 100, 0, 100), 19);
  // An empty range would divide by zero: the top line stays at 0.
  EXPECT_EQ(KeySettingTopFor(20, 50, 40, 40), 0);
  EXPECT_EQ(KeySettingTopFor(0, 50, 0, 100), 0);
}

TEST_F(KeySettingTest, WithoutTheKeyNamesTheWorldLayerDoesNotStart) {
  std::remove("misc/virtual_key.dat");
  EXPECT_EQ(StartWorld(), nullptr);
  EXPECT_TRUE(Logged("ERRO LOG_PROCESS_ERROR(nLoadVirtualKeyFlag) at line 151 in CUiKeySetting::Init")) << All();
  EXPECT_TRUE(Logged("ERRO LOG_PROCESS_ERROR(nUIKeySettingInitFlag) at line 167 in UiLayerWorld::Init")) << All();
  EXPECT_EQ(g_uiKeySetting.GetForm(), nullptr);
}

TEST_F(KeySettingTest, TheWindowShowsFifteenRowsAndScrolls) {
  ASSERT_NE(StartWorld(), nullptr) << All();
  std::string text = "#Caption\r\n";
  for (int i = 1; i < 20; ++i) text += "$line" + std::to_string(i) + " " + std::string(1, static_cast<char>('A' + i)) + " Ev\r\n";
  clienttest::Put("misc/default_key_setting.dat", text);
  g_uiKeySetting.OnSetUser(SomeUser());
  g_uiKeySetting.Show();
  ui::EvUiScrollBarBase* bar = g_uiKeySetting.GetScrollBar();
  EXPECT_EQ(bar->GetLineStep(), (bar->m_iMaximum - bar->m_iMinimum) * 7 / 20);
  // The caption row hides its key buttons.
  EXPECT_TRUE(g_uiKeySetting.GetRowLabel(0)->getVisible());
  EXPECT_FALSE(g_uiKeySetting.GetKeyButton(0, 0)->getVisible());
  EXPECT_TRUE(g_uiKeySetting.GetKeyButton(1, 0)->getVisible());
  EXPECT_EQ(g_uiKeySetting.GetKeyButton(1, 0)->getText(), "B");
  EXPECT_EQ((g_uiKeySetting.GetKeyButton(1, 1)->getText()), LanFind("key_setting_unset1"));
  bar->SetScrollPos(bar->m_iMinimum + (bar->m_iMaximum - bar->m_iMinimum) / 2);
  EXPECT_EQ(g_uiKeySetting.GetTopLine(), 20 * bar->GetScrollPos() / (bar->m_iMaximum - bar->m_iMinimum));
  const int shown = 20 - g_uiKeySetting.GetTopLine();
  for (int row = 0; row < KEY_SETTING_ROWS; ++row)
    EXPECT_EQ(g_uiKeySetting.GetRowLabel(row)->getVisible(), row < shown) << row;
}

TEST_F(KeySettingTest, ACaptureTakesOneCombinationAndMovesAKeyFromAnotherLine) {
  ASSERT_NE(StartWorld(), nullptr) << All();
  Session("acc", "srv", "hero");
  clienttest::Put("misc/default_key_setting.dat", "$a B ToggleItem()\r\n$b K ToggleSkill()\r\n");
  g_uiKeySetting.OnSetUser(SomeUser());
  g_uiKeySetting.Show();
  ui::EvUiEditBox* box = g_uiKeySetting.GetCaptureBox();

  // Key repeat, then control held: the text made at A's key-down is stored
  // even when control goes up first.
  g_uiKeySetting.OnLClick_Line(g_uiKeySetting.GetKeyButton(0, 1), nullptr);
  EXPECT_TRUE(box->getVisible());
  EXPECT_EQ(g_uiKeySetting.GetCurLineItem(), &g_uiKeySetting.GetLine(0)->aItem[1]);
  SetKey(VK_CONTROL, true);
  EXPECT_TRUE(g_uiKeySetting._OnKeySettingDown(VK_CONTROL));
  EXPECT_TRUE(g_uiKeySetting._OnKeySettingDown('A'));
  SetKey(VK_CONTROL, false);
  EXPECT_TRUE(g_uiKeySetting._OnKeySettingDown('A'));  // a repeat, without control now
  ui::SUiEvent up(ui::UIEVENT_KEYUP);
  up.Arg1 = VK_CONTROL;
  g_uiKeySetting.OnNewKeyUp(box, &up);
  EXPECT_FALSE(box->getVisible());
  EXPECT_EQ(Key(0, 1), "CTRL+A");
  EXPECT_EQ(Config(0, 1), key_setting_config_account);
  EXPECT_EQ((g_uiKeySetting.GetInformation()->getText()), LanFind("key_setting_successful"));

  // A key held before the capture began ends it without change.
  g_uiKeySetting.OnLClick_Line(g_uiKeySetting.GetKeyButton(1, 0), nullptr);
  up.Arg1 = 'Z';
  g_uiKeySetting.OnNewKeyUp(box, &up);
  EXPECT_FALSE(box->getVisible());
  EXPECT_EQ(Key(1, 0), "K");

  // Capturing B for the second line leaves the first without B: its other
  // column still holds CTRL+A, so white; then clearing CTRL+A leaves it
  // without keys, in red.
  g_uiKeySetting.OnLClick_Line(g_uiKeySetting.GetKeyButton(1, 1), nullptr);
  EXPECT_TRUE(g_uiKeySetting._OnKeySettingDown('B'));
  EXPECT_TRUE(g_uiKeySetting._OnKeySettingUp('B'));
  EXPECT_EQ(Key(0, 0), "UNSET");
  EXPECT_EQ(Key(1, 1), "B");
  EXPECT_EQ((g_uiKeySetting.GetKeyButton(0, 0)->getText()), LanFind("key_setting_unset1"));
  EXPECT_EQ(g_uiKeySetting.GetInformation()->GetTextColor(), 0xFFFFFFFFu);
  g_uiKeySetting.OnLClick_Line(g_uiKeySetting.GetKeyButton(0, 1), nullptr);
  g_uiKeySetting.OnLClick_CancelKeySetting(nullptr, nullptr);
  EXPECT_EQ(Key(0, 1), "UNSET");
  EXPECT_EQ((g_uiKeySetting.GetInformation()->getText()),
            "akey_setting_unset2");
  EXPECT_EQ(g_uiKeySetting.GetInformation()->GetTextColor(), 0xFFFF0000u);
  EXPECT_EQ(g_uiKeySetting.FindKeyLine("CTRL+A"), nullptr);

  // OK writes the account file, tells the panels and closes.
  KeyTestListener listener;
  GetEventBroadcast()->Subscribe(&g_evKeySettingChange, &listener,
                                 EV_HANDLER(&KeyTestListener::OnKeySettingChange));
  g_uiKeySetting.OnLClick_OK(nullptr, nullptr);
  EXPECT_EQ(listener.seen, std::vector<std::string>{"KeySettingChange"});
  EXPECT_FALSE(g_uiKeySetting.GetForm()->getVisible());
  EXPECT_EQ(clienttest::Read("misc/account/acc/account_key_setting.dat"), "bind B ToggleSkill()\r\n");
  EXPECT_FALSE(clienttest::Exists("misc/account/acc/srv/hero/role_key_setting.dat"));
  // ... and the rebinding comes back at the next entry, as a "bind" line:
  // it takes the line's first column that no user file set, K's.
  g_uiKeySetting.OnSetUser(SomeUser());
  EXPECT_EQ(g_uiKeySetting.GetEventKeyText("ToggleSkill()"), "B");
  EXPECT_EQ(g_uiKeySetting.FindKeyLine("B"), g_uiKeySetting.GetLine(1));
  EXPECT_EQ(g_uiKeySetting.FindKeyLine("K"), nullptr);
  EXPECT_EQ(g_uiKeySetting.GetEventKey("ToggleItem()"), nullptr);
}

TEST_F(KeySettingTest, TheWorldDispatchFiresOneOnPressTwoOnReleaseAndAlwaysTheAddonsEvent) {
  UiLayerWorld* world = StartWorld();
  ASSERT_NE(world, nullptr) << All();
  clienttest::Put("misc/default_key_setting.dat", "$a CTRL+B ToggleItem()\r\n$b B ToggleSkill()\r\n");
  g_uiKeySetting.OnSetUser(SomeUser());
  KeyTestListener listener;
  GetEventBroadcast()->Subscribe(&g_evToggleItem, &listener, EV_HANDLER(&KeyTestListener::OnToggleItem));
  GetEventBroadcast()->Subscribe(&g_evToggleSkill, &listener, EV_HANDLER(&KeyTestListener::OnToggleSkill));
  GetEventBroadcast()->Subscribe(&g_evAddonsShortcut, &listener, EV_HANDLER(&KeyTestListener::OnAddons));
  SetKey(VK_CONTROL, true);
  EXPECT_TRUE(g_uiKeySetting.OnKeyDown('B'));
  // Control goes up first: the release is the plain key's.
  SetKey(VK_CONTROL, false);
  EXPECT_TRUE(g_uiKeySetting.OnKeyUp('B'));
  EXPECT_FALSE(g_uiKeySetting.OnKeyDown('J'));
  EXPECT_FALSE(g_uiKeySetting.OnKeyUp('J'));
  EXPECT_EQ(listener.seen, (std::vector<std::string>{"ToggleItem 1", "Addons 66", "ToggleSkill 2", "Addons 74"}));
}

TEST_F(KeySettingTest, TheSystemMenuKeyButtonTogglesTheWindowAndClosingTheMenuHidesIt) {
  UiLayerWorld* world = StartWorld();
  ASSERT_NE(world, nullptr) << All();
  clienttest::Put("misc/default_key_setting.dat", "$a B ToggleItem()\r\n");
  g_uiKeySetting.OnSetUser(SomeUser());
  ui::EvUiWidget* menu = world->GetSystemMenu().GetForm();
  ui::EvUiWidget* window = g_uiKeySetting.GetForm();
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(window, nullptr);
  // The system toggle (a key's press then release) shows the menu.
  GetEventBroadcast()->BroadcastEvent1(&g_evToggleSystem, EvArg('i', 1u));
  GetEventBroadcast()->BroadcastEvent1(&g_evToggleSystem, EvArg('i', 2u));
  ASSERT_TRUE(menu->getVisible());
  EXPECT_FALSE(window->getVisible());
  // Twice clicked: shown with its rows, then hidden.
  clienttest::ClickUiWidget("layWorld.frmSystemMenu.btKeySetting");
  EXPECT_TRUE(window->getVisible());
  EXPECT_EQ(g_uiKeySetting.GetKeyButton(0, 0)->getText(), "B");
  clienttest::ClickUiWidget("layWorld.frmSystemMenu.btKeySetting");
  EXPECT_FALSE(window->getVisible());
  EXPECT_TRUE(menu->getVisible());
  // Open again; the toggle that closes the menu closes the window with it.
  clienttest::ClickUiWidget("layWorld.frmSystemMenu.btKeySetting");
  ASSERT_TRUE(window->getVisible());
  GetEventBroadcast()->BroadcastEvent1(&g_evToggleSystem, EvArg('i', 4u));
  EXPECT_FALSE(menu->getVisible());
  EXPECT_FALSE(window->getVisible());
}

TEST_F(KeySettingTest, TheShippedFilesLoadWithEveryEventKnown) {
  ASSERT_TRUE(g_uiKeySetting._LoadVirtualKey(kVirtualKeyFile));
  g_uiKeySetting.Load();
  ASSERT_GT(g_uiKeySetting.GetLineCount(), 80);
  EXPECT_EQ(g_uiKeySetting.GetEventKeyText("MainShortcut(1)"), "1");
  EXPECT_EQ(g_uiKeySetting.GetEventKeyText("TargetNearestEnemy"), "TAB");
  for (const char* ev : {"MainShortcut(36)", "Shortcut(4,11)", "Shortcut(16,12)", "PetShortcut(7)",
                         "ToggleAttribute()", "ToggleWorldMap()"}) {
    auto range = 0;
    for (int i = 0; i < g_uiKeySetting.GetLineCount(); ++i)
      if (g_uiKeySetting.GetLine(i)->strEvent == ev) ++range;
    EXPECT_EQ(range, 1) << ev;
  }
  // Every binding line names a declared event and a "$" message key.
  for (int i = 0; i < g_uiKeySetting.GetLineCount(); ++i) {
    const SKeySettingLine* line = g_uiKeySetting.GetLine(i);
    EXPECT_EQ(line->strDescription.substr(0, 1), "$") << i;
    if (line->eType != key_setting_line_description) continue;
    const std::string name = line->strEvent.substr(0, line->strEvent.find('('));
    EXPECT_NE(EvEvent::Find(name.c_str()), nullptr) << line->strEvent;
  }
}

}  // namespace
