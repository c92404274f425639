// The world layer over the sample layout: its start-up order and undo, the
// system buttons and the system toggle, the network icon, the timers, the
// disconnection box, the escape chain, event texts, window registration,
// the UI root's bulletins, input-method switch and drag slot, and the hint
// placement rules.
#include <evplat/win32/user.h>
#include <evplat/win32/user_null.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "base/core/ev_process.h"
#include "client_events.h"
#include "game_client/client_test_support.h"
#include "gs_loginsession/game_stage_game.h"
#include "shared/misc/gs_localize.h"
#include "support/call_log.h"
#include "ui/ui_layer_login.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_widget.h"
#include "ui/ui_bulletin.h"
#include "ui/ui_events.h"
#include "ui/ui_game_hint.h"
#include "ui/ui_key_setting.h"
#include "ui/ui_world_area_notice.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_shortcut.h"
#include "ui/ui_video_setting.h"
#include "ui/ui_message_box.h"
#include "ui/widgets/evui_editbox.h"
#include "ui_test_support.h"

#include <unistd.h>
#include <algorithm>
#include <iterator>

// Records what the UI's events carried, as "name a b c".
class UiWorldTestListener : public ev_base::EvObject {
  EV_OBJECT_DECLARE(UiWorldTestListener)

 public:
  void OnToggleItem(int32_t trigger) { seen.push_back("ToggleItem " + std::to_string(trigger)); }
  void OnToggleSkill(int32_t trigger) { seen.push_back("ToggleSkill " + std::to_string(trigger)); }
  void OnAddMapNote(int32_t trigger, int32_t a, const char* text) {
    seen.push_back("AddMapNote " + std::to_string(trigger) + " " + std::to_string(a) + " " + (text ? text : "?"));
  }
  void OnClearTarget(int32_t value) { seen.push_back("ClearTarget " + std::to_string(value)); }
  void OnAddons(int32_t code) { seen.push_back("Addons shortcut " + std::to_string(code)); }
  void OnEscape(void* handled) {
    seen.push_back("ESCKeyDown");
    if (claim) *static_cast<int32_t*>(handled) = 1;
  }
  std::vector<std::string> seen;
  bool claim = false;
};
EV_OBJECT_IMPLEMENT(UiWorldTestListener, ev_base::EvObject, 0, nullptr)

// An event whose second letter no event text can carry.
EvEvent g_evUiWorldTestBadLetter("UiWorldTestBadLetter", "ip", ED_LOCAL);

namespace {

std::vector<int> g_quits;
void RecordQuit(int code) { g_quits.push_back(code); }

// Some non-null local player; the world layer only asks whether there is one.
CGameUser* SomeWorldUser() {
  static int s_user = 0;
  return reinterpret_cast<CGameUser*>(&s_user);
}

class UiLayerWorldTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    g_quits.clear();
    m_savedQuit = UiLayerWorld::SetQuitFunction(&RecordQuit);
    UiLayerWorld::ResetToggleMemory();
    ResetSwitches();
    ASSERT_TRUE(StartBase()) << All();
    started = true;
    // Only the world layer: the other screens need the client.
    for (int i = 1; i < UiMain::LAYER_WORLD; ++i) UiMain::SetLayerMaker(i, nullptr);
  }
  void TearDown() override {
    SetUser(nullptr);
    ResetSwitches();
    g_uiKeySetting.Release();
    UiLayerWorld::SetQuitFunction(m_savedQuit);
    ClientTest::TearDown();
  }
  static void ResetSwitches() {
    CUiCharacter::s_bFailInit = false;
    CUiMap::s_bFailInit = CUiWorldMap::s_bFailInit = false;
    CUiCharacterAttrib::s_bFailInit = CUiNpcDialog::s_bFailInit = CUiPet::s_bFailInit = false;
    CUiCtrlPet::s_bFailInit = CUIPopmenu::s_bFailInit = false;
  }
  // A new root over the sample layout; its world layer, or null.
  UiLayerWorld* StartRoot() {
    if (ui::EvUiGetDesktop().GetState() != ui::EvUiDesktop::dsRun && !StartSampleDesktop()) return nullptr;
    delete g_pUiMain;
    g_pUiMain = new UiMain();
    if (!g_pUiMain->Init()) return nullptr;
    return GetUiLayerWorld();
  }
  // Key bindings of the default file, "key event" each, loaded as a
  // character's entry loads them.
  static void LoadKeys(const std::vector<std::string>& bindings) {
    std::string text;
    for (const std::string& b : bindings) text += "$desc " + b + "\r\n";
    clienttest::Put("misc/default_key_setting.dat", text);
    g_uiKeySetting.OnSetUser(SomeWorldUser());
  }
  UiLayerWorld::QuitFunction m_savedQuit = nullptr;
};

TEST_F(UiLayerWorldTest, StartsItsPanelsInOrderAndBindsTheSampleLayout) {
  UiLayerWorld* world = StartRoot();
  ASSERT_NE(world, nullptr) << All();
  // Every panel is the real one: none starts as a shell.
  std::vector<std::string> seen;
  for (const std::string& c : CallLog())
    if (c.find("::Init") != std::string::npos || c.find("::Start") != std::string::npos) seen.push_back(c);
  EXPECT_TRUE(seen.empty()) << seen.front();
  // The pet command bar bound its frame and starts hidden.
  ASSERT_NE(world->GetPetPanel().GetFrame(), nullptr);
  EXPECT_FALSE(world->GetPetPanel().IsShown());
  // The statistics window bound its widgets and shows on the system page.
  ASSERT_NE(g_uiDamageStat.GetForm(), nullptr);
  EXPECT_EQ(g_uiDamageStat.GetPage(), CUiDamageStat::PAGE_SYSTEM);
  // The system menu bound its form, hidden, with its settings windows.
  ASSERT_NE(world->GetSystemMenu().GetForm(), nullptr);
  EXPECT_FALSE(world->GetSystemMenu().GetForm()->getVisible());
  EXPECT_NE(world->GetSystemMenu().GetSoundSetting().GetForm(), nullptr);
  EXPECT_NE(world->GetSystemMenu().GetInterfaceSetting().GetForm(), nullptr);
  // The NPC dialogue bound its window, hidden, and escape hides it.
  ASSERT_NE(world->GetNpcDialog().GetForm(), nullptr);
  EXPECT_FALSE(world->GetNpcDialog().IsVisible());
  EXPECT_EQ(world->GetEscapeWindows().count(world->GetNpcDialog().GetForm()), 1u);
  // The scene hint bound its box, hidden, and made the scene label.
  ASSERT_NE(world->GetSceneHint().GetHintBox(), nullptr);
  EXPECT_FALSE(world->GetSceneHint().IsVisible());
  ASSERT_NE(world->GetSceneHint().GetSceneLabel(), nullptr);
  // The pop-up menu read the sample entries.
  EXPECT_FALSE(world->GetPopmenu().GetRows().empty());
  EXPECT_EQ(world->GetPopmenu().GetNamedRows().count("SeeData"), 1u);
  // The key bindings bound their window and read the key names.
  EXPECT_NE(g_uiKeySetting.GetForm(), nullptr);
  EXPECT_TRUE(g_uiKeySetting.HasVirtualKeys());
  // The action bar bound its main bar and started its save timer.
  EXPECT_NE(g_uiShortcut.GetTopBar(), nullptr);
  EXPECT_NE(g_uiShortcut.GetMainSlot(1, 17)->pBtnShortcut, nullptr);
  EXPECT_NE(g_uiShortcut.GetSaveTimer(), 0u);
  for (int b = 0; b < UiLayerWorld::BTN_COUNT; ++b) ASSERT_NE(world->GetButton(UiLayerWorld::Button(b)), nullptr);
  EXPECT_TRUE(world->GetNetStatusLabel()->getFlag() & ui::UIFLAG_HINT);
  ASSERT_NE(world->GetNetStatusImage(), nullptr);
  EXPECT_EQ(world->GetNetStatusImage()->m_rcSource.left, 130);
  EXPECT_EQ(g_pUiMain->GetCurrentLayer(), 0);
  EXPECT_FALSE(world->GetRoot()->getVisible());
  // The slot images: the large background is none, the others are the sheets.
  EXPECT_EQ(g_pUiMain->GetSlotImage(0), nullptr);
  ASSERT_NE(g_pUiMain->GetSlotImage(2), nullptr);
  EXPECT_EQ(g_pUiMain->GetSlotImage(2)->m_dwColor, 0xFF22CC44u);
  EXPECT_EQ(g_pUiMain->GetSlotImage(2)->m_offset[2], -2);
  EXPECT_EQ(g_pUiMain->GetSlotImage(4)->m_rcSource.right, 122);
  // The large slot button takes set 1 and a border of 3 on each side.
  ui::EvUiWidget* slot = g_pUiMain->CreateItemSlotButton();
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->GetType(), ui::UITYPE_BUTTON);
  for (int side = 0; side < 4; ++side) EXPECT_EQ(slot->GetBorderMargin(side), 3) << side;
  slot->Release();
  EXPECT_NE(g_pUiMain->GetBulletins(), nullptr);
}

// A service window of the desktop outlives the world layer that closes it
// with escape: the layer's hide handler goes with the layer, so hiding the
// window later reaches no freed layer.
TEST_F(UiLayerWorldTest, AGoneWorldLayerLeavesNoHideHandlerOnItsEscapeWindows) {
  UiLayerWorld* world = StartRoot();
  ASSERT_NE(world, nullptr) << All();
  ui::EvUiWidget* form = world->GetSystemMenu().GetForm();
  ASSERT_NE(form, nullptr);
  const ui::SUiEventHandler handler = ui::UiHandler(&UiLayerWorld::OnEscapeWindowHidden, world);
  ASSERT_TRUE(form->m_OnHide.Contains(handler));
  delete g_pUiMain;
  g_pUiMain = nullptr;
  EXPECT_FALSE(form->m_OnHide.Contains(handler));
  form->Show();
  form->Hide();
}

TEST_F(UiLayerWorldTest, AFailingPanelLogsItsLineAndUndoesThePanelsBeforeItInOrder) {
  struct Case {
    bool* fail;
    const char* flag;
    int line;
    std::vector<std::string> undo;
  };
  const Case cases[] = {
      {&CUiCharacter::s_bFailInit, "nUiCharacterInitFlag", 170, {}},
      {&CUiMap::s_bFailInit, "nMapInitFlag", 179, {}},
      {&CUiWorldMap::s_bFailInit, "nWorldMapInitFlag", 182, {}},
      {&CUiPet::s_bFailInit, "nUiPetFlag", 191, {}},
      {&CUIPopmenu::s_bFailInit, "UiPopmenuFlag", 197,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    ResetSwitches();
    *c.fail = true;
    lines.clear();
    CallLog().clear();
    EXPECT_EQ(StartRoot(), nullptr);
    EXPECT_TRUE(Logged("ERRO LOG_PROCESS_ERROR(" + std::string(c.flag) + ") at line " + std::to_string(c.line) +
                       " in UiLayerWorld::Init"))
        << All();
    std::vector<std::string> undo;
    for (const std::string& call : CallLog())
      if (call.find("::Exit") != std::string::npos || call.find("::Uninit") != std::string::npos) undo.push_back(call);
    EXPECT_EQ(undo, c.undo);
    // The world map, started or not, holds no widget and no mark.
    if (UiLayerWorld* left = GetUiLayerWorld()) {
      EXPECT_EQ(left->GetWorldMap().GetForm(), nullptr);
      EXPECT_EQ(left->GetWorldMap().GetUserMark().m_pBtn_Widget, nullptr);
    }
    // The key bindings, started first, and the action bar gave their
    // widgets back.
    EXPECT_EQ(g_uiKeySetting.GetForm(), nullptr);
    EXPECT_EQ(g_uiShortcut.GetTopBar(), nullptr);
    // The character frames, started second, gave their widgets back.
    EXPECT_EQ(GetUiLayerWorld() ? GetUiLayerWorld()->GetCharacterFrames().GetFrame(1).frame : nullptr, nullptr);
    // The NPC dialogue, started before the pet panels, gave its widgets back.
    EXPECT_EQ(GetUiLayerWorld() ? GetUiLayerWorld()->GetNpcDialog().GetForm() : nullptr, nullptr);
    // Nothing after the failed step started, and the root made no bulletins.
    EXPECT_EQ(g_uiDamageStat.GetForm(), nullptr);
    EXPECT_EQ(g_pUiMain->GetBulletins(), nullptr);
    *c.fail = false;
  }
}

TEST_F(UiLayerWorldTest, ALayoutWithoutABoundWidgetStopsTheStartUpWithItsLine) {
  // The sample world layout without the network label, in a UI folder of
  // the test's own.
  UseOwnUiFolder();
  UiMain::SetLayerMaker(UiMain::LAYER_WORLD, &MakeUiLayerWorld);
  ASSERT_EQ(symlink(EV_CLIENT_DIR "/packed/ui/theme", "ui/theme"), 0);
  std::string layout = clienttest::Read(EV_CLIENT_DIR "/packed/ui/layout/world.xml");
  const size_t at = layout.find("<Label Name=\"lbNetStatus\"");
  ASSERT_NE(at, std::string::npos);
  layout.erase(at, layout.find("/>", at) + 2 - at);
  clienttest::Put("ui/layout/world.xml", layout);
  clienttest::Put("ui/start.xml",
                  "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<Ui><Config><Fonts><Font Name=\"normal\" "
                  "TextFace=\"x\" Size=\"12\"/><Font Name=\"title\" TextFace=\"x\" Size=\"14\"/></Fonts></Config>"
                  "<Loader><File Name=\"layout/world.xml\"/></Loader></Ui>\n");
  ASSERT_TRUE(StartDesktopAt("ui/start.xml")) << All();
  lines.clear();
  EXPECT_EQ(StartRoot(), nullptr);
  EXPECT_TRUE(Logged("ERRO Can't find widget [layWorld.frSystemButton.lbNetStatus]!!!!!!!!!!!!!!!!!!!")) << All();
}

TEST_F(UiLayerWorldTest, SetLayerShowsTheWorldAndLargeOrZeroSlotsChangeNothingShown) {
  UiLayerWorld* world = StartRoot();
  ASSERT_NE(world, nullptr) << All();
  g_pUiMain->SetLayer(4);
  EXPECT_TRUE(world->GetRoot()->getVisible());
  EXPECT_EQ(g_pUiMain->GetCurrentLayer(), 4);
  g_pUiMain->SetLayer(5);
  EXPECT_TRUE(world->GetRoot()->getVisible());
  g_pUiMain->SetLayer(0);
  EXPECT_FALSE(world->GetRoot()->getVisible());
  EXPECT_EQ(g_pUiMain->GetCurrentLayer(), 4);
  // Hiding the layer hid the action bar's grid.
  EXPECT_FALSE(g_uiShortcut.GetGridSlot(15, 0)->pBtnShortcut->getVisible());
}

TEST_F(UiLayerWorldTest, TheSystemButtonsRaiseTheirEventsWithTheClickValueAndHintTheirKeys) {
  UiLayerWorld* world = StartRoot();
  ASSERT_NE(world, nullptr) << All();
  LoadKeys({"B ToggleItem()"});
  UiWorldTestListener listener;
  GetEventBroadcast()->Subscribe(&g_evToggleItem, &listener, EV_HANDLER(&UiWorldTestListener::OnToggleItem));
  GetEventBroadcast()->Subscribe(&g_evToggleSkill, &listener, EV_HANDLER(&UiWorldTestListener::OnToggleSkill));
  g_pUiMain->SetLayer(4);
  clienttest::ClickUiWidget(UiLayerWorld::kButtonPaths[UiLayerWorld::BTN_ITEM]);
  clienttest::ClickUiWidget(UiLayerWorld::kButtonPaths[UiLayerWorld::BTN_MAGIC_WEAPON]);
  EXPECT_EQ(listener.seen, (std::vector<std::string>{"ToggleItem 4", "ToggleSkill 4"}));
  // The hint: the text and "(", the key in white, ")".
  const ui::EvUiRichText& item = world->GetButton(UiLayerWorld::BTN_ITEM)->GetHintRichText();
  ASSERT_EQ(item.GetLineCount(), 1);
  const ui::SUiRichTextLine* line = item.GetLine(0);
  ASSERT_EQ(line->items.size(), 3u);
  EXPECT_EQ(line->items[0].text, std::string(LanFind("msg_hint_item")) + "(");
  EXPECT_EQ(line->items[0].color, 0xFFEEEE00u);
  EXPECT_EQ(line->items[1].text, "B");
  EXPECT_EQ(line->items[1].color, 0xFFFFFFFFu);
  EXPECT_EQ(line->items[2].text, ")");
  const ui::SUiRichTextLine* unbound = world->GetButton(UiLayerWorld::BTN_GUILD)->GetHintRichText().GetLine(0);
  ASSERT_NE(unbound, nullptr);
  EXPECT_EQ(unbound->items[1].text, "");
}

TEST_F(UiLayerWorldTest, TheSystemToggleCountsAKeyUpOnlyAfterItsKeyDown) {
  struct Case {
    std::vector<int> values;
    bool visible;
  };
  const Case cases[] = {
      {{2}, false}, {{1}, false}, {{1, 2}, true}, {{4}, true}, {{4, 4}, false}, {{1, 2, 2}, true},
      {{4, 2}, true}, {{1, 2, 1, 2}, false},
  };
  for (const Case& c : cases) {
    UiLayerWorld* world = StartRoot();
    ASSERT_NE(world, nullptr) << All();
    UiLayerWorld::ResetToggleMemory();
    g_pUiMain->SetLayer(4);
    ui::EvUiWidget* form = world->GetSystemMenu().GetForm();
    ASSERT_NE(form, nullptr);
    form->Hide();
    for (int v : c.values) GetEventBroadcast()->BroadcastEvent1(&g_evToggleSystem, EvArg('i', v));
    EXPECT_EQ(form->getVisible(), c.visible) << ::testing::PrintToString(c.values);
  }
}

TEST_F(UiLayerWorldTest, TheNetworkIconFollowsHalfTheRoundTrip) {
  const struct {
    uint32_t roundTrip;
    UiLayerWorld::NetIcon icon;
  } cases[] = {{998, UiLayerWorld::NET_GOOD},
               {1000, UiLayerWorld::NET_FAIR},
               {1998, UiLayerWorld::NET_FAIR},
               {2000, UiLayerWorld::NET_POOR},
               {0xFFFFFFFFu, UiLayerWorld::NET_POOR}};
  for (const auto& c : cases) EXPECT_EQ(UiLayerWorld::NetIconFor(c.roundTrip), c.icon) << c.roundTrip;
  UiLayerWorld* world = StartRoot();
  ASSERT_NE(world, nullptr) << All();
  // No client: no connection, the poor icon after the second's tick.
  world->OnProcTimerTick(1, UiLayerWorld::TIMER_SECOND, 1000);
  EXPECT_EQ(world->GetNetStatusImage()->m_rcSource.left, UiLayerWorld::kNetIconRects[UiLayerWorld::NET_POOR].left);
  EXPECT_EQ(world->GetNetStatusImage()->m_rcSource.right, 199);
}

TEST_F(UiLayerWorldTest, TheNetworkHintAddsTheEightCountersOnlyForAPlayerWithAGmLevel) {
  UiLayerWorld* world = StartRoot();
  ASSERT_NE(world, nullptr) << All();
  CGameWorld* ownWorld = GetGameWorld() ? nullptr : new CGameWorld();
  ASSERT_NE(GetGameWorld(), nullptr);
  CGameUser* player = GetGameWorld()->CreateUser();
  SetUser(player);
  const struct {
    int32_t level;
    size_t lines;
  } cases[] = {{0, 2}, {1, 10}, {-1, 10}, {9, 10}};
  for (const auto& c : cases) {
    player->m_privLevel = c.level;
    world->GetNetStatusLabel()->SetHintTextString("");
    world->OnHint_NetStatus(world->GetNetStatusLabel(), nullptr);
    const std::string& text = world->GetNetStatusLabel()->GetHintText();
    size_t lines = 1;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
    EXPECT_EQ(lines, c.lines) << c.level << ": " << text;
    EXPECT_EQ(text.find("sendPacketNum: ") != std::string::npos, c.level != 0) << text;
    if (c.level != 0) {
      EXPECT_NE(text.find("\r\nlastSecByteRecv: 0"), std::string::npos) << text;
    }
  }
  SetUser(nullptr);
  GetGameWorld()->DestroyObject(player, true);
  GetGameWorld()->CompletePendingDestructions();
  delete ownWorld;
}

TEST_F(UiLayerWorldTest, TheAreaNoticeIsALabelOfItsOwnShownForAFewSeconds) {
  UiLayerWorld* world = StartRoot();
  ASSERT_NE(world, nullptr) << All();
  g_pUiMain->SetLayer(UiMain::LAYER_WORLD);
  UiWorldAreaNotice("Willow Yard");
  ui::EvUiWidget* label = GetUiWorldAreaNoticeLabel();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetParent(), world->GetRoot());
  EXPECT_EQ(label->getText(), "Willow Yard");
  EXPECT_TRUE(label->getVisible());
  EXPECT_EQ(GetUiWorldAreaNotice(), "Willow Yard");
  // A second notice takes the same label and starts the time again.
  world->Update(AREA_NOTICE_MS - 1);
  UiWorldAreaNotice(nullptr);
  EXPECT_EQ(GetUiWorldAreaNoticeLabel(), label);
  EXPECT_EQ(label->getText(), "");
  UiWorldAreaNotice("war zone");
  world->Update(AREA_NOTICE_MS - 1);
  EXPECT_TRUE(label->getVisible());
  world->Update(1);
  EXPECT_FALSE(label->getVisible());
  EXPECT_EQ(GetUiWorldAreaNotice(), "");
}

TEST_F(UiLayerWorldTest, TwoSetUsersLeaveOnePairOfTimersAndLeavingTheWorldKeepsThem) {
  UiLayerWorld* world = StartRoot();
  ASSERT_NE(world, nullptr) << All();
  const int before = EvGetProcessList().GetCount();
  // A real character: the world map names its mark after it.
  CGameWorld gameWorld;
  ASSERT_TRUE(gameWorld.Init(nullptr));
  gameWorld.SetClient(true);
  CGameUser* user = gameWorld.CreateUser();
  ASSERT_NE(user, nullptr);
  GetEventBroadcast()->BroadcastEvent1(&g_evSetUser, EvArg('p', static_cast<const void*>(user)));
  const uint32_t first = world->GetSecondTimer();
  EXPECT_NE(first, 0u);
  EXPECT_NE(world->GetMinuteTimer(), 0u);
  GetEventBroadcast()->BroadcastEvent1(&g_evSetUser, EvArg('p', static_cast<const void*>(user)));
  EXPECT_NE(world->GetSecondTimer(), first);
  // The first pair was killed: it leaves with the next run.
  EvGetProcessList().Run(0);
  EXPECT_EQ(EvGetProcessList().GetCount() - before, 2);
  // "SetUser" without a character: ignored, no failure line.
  lines.clear();
  const uint32_t second = world->GetSecondTimer();
  GetEventBroadcast()->BroadcastEvent1(&g_evSetUser, EvArg('p', static_cast<const void*>(nullptr)));
  EXPECT_EQ(world->GetSecondTimer(), second);
  EXPECT_EQ(EvGetProcessList().GetCount() - before, 2);
  EXPECT_EQ(All().find("pUser"), std::string::npos) << All();
  gameWorld.DestroyObject(user, true);
}

TEST_F(UiLayerWorldTest, ALostConnectionInTheWorldAsksOnceAndTheAnswerQuits) {
  UiLayerWorld* world = StartRoot();
  ASSERT_NE(world, nullptr) << All();
  // Hidden (another screen): no box.
  GetEventBroadcast()->BroadcastEvent0(&g_evDisconnectServer);
  EXPECT_EQ(g_pUiMain->GetMessageBoxCount(), 0u);
  g_pUiMain->SetLayer(4);
  GetEventBroadcast()->BroadcastEvent0(&g_evDisconnectServer);
  ASSERT_EQ(g_pUiMain->GetMessageBoxCount(), 1u);
  ui::EvUiMessageBox* box = g_pUiMain->GetMessageBox(0);
  EXPECT_TRUE(box->IsFormVisible());
  EXPECT_TRUE(g_quits.empty());
  box->HideForm();
  EXPECT_EQ(g_quits, std::vector<int>{0});
  // Gone the frame after it hid.
  g_pUiMain->Update(16);
  EXPECT_EQ(g_pUiMain->GetMessageBoxCount(), 0u);
}

TEST_F(UiLayerWorldTest, EventTextsRaiseTheirEventWithTheTriggerFirst) {
  UiLayerWorld* world = StartRoot();
  ASSERT_NE(world, nullptr) << All();
  UiWorldTestListener listener;
  GetEventBroadcast()->Subscribe(&g_evToggleItem, &listener, EV_HANDLER(&UiWorldTestListener::OnToggleItem));
  GetEventBroadcast()->Subscribe(&g_evAddMapNote, &listener, EV_HANDLER(&UiWorldTestListener::OnAddMapNote));
  const std::string longText = "ToggleItem(" + std::string(1100, '1') + ")";
  const struct {
    int trigger;
    std::string text;
    int result;
    const char* seen;  // null: nothing raised
  } cases[] = {
      {1, "ToggleItem()", 1, "ToggleItem 1"},
      {2, "ToggleItem", 1, "ToggleItem 2"},
      {1, "AddMapNote(5,hello)", 1, "AddMapNote 1 5 hello"},
      {1, "AddMapNote(5,hello,surplus)", 1, "AddMapNote 1 5 hello"},
      {1, "AddMapNote(5)", 0, nullptr},
      {1, "AddMapNote()", 0, nullptr},
      {1, "AddMapNote", 0, nullptr},
      {1, "NoSuchEvent()", 0, nullptr},
      {1, "", 0, nullptr},
      {1, "()", 0, nullptr},
      {1, "AddMapNote(5,hello", 0, nullptr},
      {1, "AddMapNote5,hello)", 0, nullptr},
      {1, "AddMapNote((5,hello))", 0, nullptr},
      {1, longText, 0, nullptr},
  };
  for (const auto& c : cases) {
    listener.seen.clear();
    EXPECT_EQ(world->ExecuteEvent(c.trigger, c.text.c_str()), c.result) << c.text;
    if (c.seen)
      EXPECT_EQ(listener.seen, std::vector<std::string>{c.seen}) << c.text;
    else
      EXPECT_TRUE(listener.seen.empty()) << c.text;
  }
  EXPECT_EQ(world->ExecuteEvent(1, nullptr), 0);
  // A format letter the texts cannot carry, and an event without arguments.
  lines.clear();
  EXPECT_EQ(world->ExecuteEvent(1, "UiWorldTestBadLetter(7)"), 0);
  EXPECT_TRUE(Logged("ERRO EvEvent::Alloc : 事件 'UiWorldTestBadLetter' 的参数格式字符串 'ip' 错误。\n")) << All();
  EXPECT_EQ(world->ExecuteEvent(1, "ClearAllMapNote()"), 0);
  EXPECT_TRUE(Logged("ERRO LOG_PROCESS_ERROR(false) at line 1155 in UiLayerWorld::ExecuteEvent")) << All();
}

TEST_F(UiLayerWorldTest, EscapeClosesOneKindOfThingAtATimeInItsOrder) {
  UiLayerWorld* world = StartRoot();
  ASSERT_NE(world, nullptr) << All();
  g_pUiMain->SetLayer(4);
  UiWorldTestListener listener;
  GetEventBroadcast()->Subscribe(&g_evESCKeyDown, &listener, EV_HANDLER(&UiWorldTestListener::OnEscape));
  GetEventBroadcast()->Subscribe(&g_evClearTarget, &listener, EV_HANDLER(&UiWorldTestListener::OnClearTarget));
  // Without a player nothing happens.
  EXPECT_EQ(world->OnKeyDown(27), 1);
  EXPECT_TRUE(listener.seen.empty());
  // A world of the test's own holds the player and the target. (The stop
  // requests of a skill and an item in use go through the skill and item
  // clients: the item client's tests press escape with both running.)
  CGameWorld* ownWorld = GetGameWorld() ? nullptr : new CGameWorld();
  ASSERT_NE(GetGameWorld(), nullptr);
  CGameUser* player = GetGameWorld()->CreateUser();
  SetUser(player);

  // 1. A visible box closes alone; the next escape goes on.
  ui::EvUiMessageBox* box = g_pUiMain->CreateMessageBox();
  ASSERT_NE(box, nullptr);
  box->Show("text", "", true, false);
  world->OnKeyDown(27);
  EXPECT_FALSE(box->IsFormVisible());
  EXPECT_TRUE(listener.seen.empty());

  // 2. A listener may claim the key; no window hides.
  ui::EvUiWidget* menu = world->GetSystemMenu().GetForm();
  world->RegisterWindow(menu);
  menu->Show();
  listener.claim = true;
  world->OnKeyDown(27);
  EXPECT_EQ(listener.seen, std::vector<std::string>{"ESCKeyDown"});
  EXPECT_TRUE(menu->getVisible());
  listener.claim = false;

  // 3. Two visible registered windows hide in one press.
  ui::EvUiWidget* map = clienttest::FindUiWidget("layWorld.frmMap");
  world->RegisterWindow(map);
  map->Show();
  listener.seen.clear();
  world->OnKeyDown(27);
  EXPECT_FALSE(menu->getVisible());
  EXPECT_FALSE(map->getVisible());
  EXPECT_EQ(listener.seen, std::vector<std::string>{"ESCKeyDown"});

  // 4. Then the target; 5. then escape's own binding.
  CGameUser* someCreature = GetGameWorld()->CreateUser();
  world->GetCharacterFrames().Event_TargetCreature(someCreature->GetObjectId());
  ASSERT_EQ(g_pUiMain->GetTargetCreature(), static_cast<CGameCreature*>(someCreature));
  listener.seen.clear();
  world->OnKeyDown(27);
  EXPECT_EQ(listener.seen, (std::vector<std::string>{"ESCKeyDown", "ClearTarget 1"}));
  EXPECT_EQ(g_pUiMain->GetTargetCreature(), nullptr);
  GetEventBroadcast()->Subscribe(&g_evToggleItem, &listener, EV_HANDLER(&UiWorldTestListener::OnToggleItem));
  GetEventBroadcast()->Subscribe(&g_evAddonsShortcut, &listener, EV_HANDLER(&UiWorldTestListener::OnAddons));
  LoadKeys({"ESC ToggleItem()"});
  listener.seen.clear();
  world->OnKeyDown(27);
  EXPECT_EQ(listener.seen, (std::vector<std::string>{"ESCKeyDown", "ToggleItem 1", "Addons shortcut 27"}));
  SetUser(nullptr);
  GetGameWorld()->DestroyObject(someCreature, true);
  GetGameWorld()->DestroyObject(player, true);
  GetGameWorld()->CompletePendingDestructions();
  delete ownWorld;
}

TEST_F(UiLayerWorldTest, KeysGoThroughTheirBindingsWithOneOnDownAndTwoOnUp) {
  UiLayerWorld* world = StartRoot();
  ASSERT_NE(world, nullptr) << All();
  LoadKeys({"I ToggleItem()"});
  UiWorldTestListener listener;
  GetEventBroadcast()->Subscribe(&g_evToggleItem, &listener, EV_HANDLER(&UiWorldTestListener::OnToggleItem));
  SetUser(SomeWorldUser());
  world->OnKeyDown('I');
  world->OnKeyUp('I');
  world->OnKeyDown('J');
  EXPECT_EQ(listener.seen, (std::vector<std::string>{"ToggleItem 1", "ToggleItem 2"}));
}

TEST_F(UiLayerWorldTest, AKeyCodeOutsideTheKeyTableIsAnAssertion) {
  UiLayerWorld* world = StartRoot();
  ASSERT_NE(world, nullptr) << All();
  for (int up = 0; up < 2; ++up) {
    std::string thrown;
    try {
      if (up)
        world->OnKeyUp(256);
      else
        world->OnKeyDown(256);
    } catch (const char* text) {
      thrown = text;
    }
    EXPECT_NE(thrown.find("nChar < 256"), std::string::npos) << up << " threw " << thrown;
  }
}

TEST_F(UiLayerWorldTest, ARegisteredWindowIsListedOnceAndItsHidingEndsTheNpcTalk) {
  UiLayerWorld* world = StartRoot();
  ASSERT_NE(world, nullptr) << All();
  ui::EvUiWidget* menu = world->GetSystemMenu().GetForm();
  const size_t handlers = menu->m_OnHide.GetCount();
  // The key-setting window, the NPC dialogue and the panels' windows are in
  // the escape set from the start.
  const char* const startWindows[] = {
      "layWorld.frmHelp", "layWorld.frmEvents", "layWorld.frmHelpbox", "layWorld.frmMiniMap.frmSearch",
      "layWorld.frmGmHelp", "layWorld.frmSavemoney", "layWorld.frmGm", "layWorld.frmAudio",
      "layWorld.frmInterfaceSetting", "layWorld.frmWorldMap", "layWorld.frmAll",
      "layWorld.frmSoul", "layWorld.frmSoulStoneCompose", "layWorld.frmGemmyPickOff", "layWorld.frmSystemMenu"};
  ASSERT_EQ(world->GetEscapeWindows().size(), 2u + std::size(startWindows));
  EXPECT_EQ(world->GetEscapeWindows().count(g_uiKeySetting.GetForm()), 1u);
  EXPECT_EQ(world->GetEscapeWindows().count(world->GetNpcDialog().GetForm()), 1u);
  for (const char* path : startWindows)
    EXPECT_EQ(world->GetEscapeWindows().count(clienttest::FindUiWidget(path)), 1u) << path;
  // The menu registered itself; again it is listed once with one handler.
  EXPECT_EQ(world->RegisterWindow(menu), 1);
  EXPECT_EQ(world->RegisterWindow(menu), 1);
  EXPECT_EQ(world->GetEscapeWindows().size(), 2u + std::size(startWindows));
  // The menu and the three soul-stone dialogs.
  EXPECT_EQ(world->GetNpcDialog().GetWindowList().Size(), 4u);
  EXPECT_EQ(menu->m_OnHide.GetCount(), handlers);
  world->GetNpcDialog().SetCurrentNpc(77);
  menu->Show();
  menu->Hide();
  EXPECT_EQ(world->GetNpcDialog().GetCurrentNpc(), 0u);
}

// ---- the UI root ------------------------------------------------------------------------

TEST_F(UiLayerWorldTest, TheInputMethodFollowsTheWritableEditBoxThatTakesTheKeys) {
  ASSERT_NE(StartRoot(), nullptr) << All();
  EvPlatNullClearCallLog();
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  g_pUiMain->Update(16);  // nobody types: detached
  EXPECT_FALSE(g_pUiMain->IsImeEnabled());
  ui::EvUiWidget* hint = clienttest::FindUiWidget("wgtHintEdit");  // read-only
  hint->Show();
  desktop.SetKeyInputWidget(hint);
  g_pUiMain->Update(16);
  EXPECT_FALSE(g_pUiMain->IsImeEnabled());
  static_cast<ui::EvUiEditBox*>(hint)->SetEnableInput(true);  // writable now
  g_pUiMain->Update(16);
  g_pUiMain->Update(16);
  EXPECT_TRUE(g_pUiMain->IsImeEnabled());
  desktop.SetKeyInputWidget(nullptr);
  g_pUiMain->Update(16);
  EXPECT_FALSE(g_pUiMain->IsImeEnabled());
  std::vector<std::string> imm;
  for (const std::string& line : EvPlatNullCallLog())
    if (line.rfind("imm ", 0) == 0) imm.push_back(line);
  // Two detachments (each takes and releases the context), no re-attachment
  // while the window had no context to give back.
  EXPECT_EQ(std::count(imm.begin(), imm.end(), "imm get"), 2) << ::testing::PrintToString(imm);
  EXPECT_EQ(std::count(imm.begin(), imm.end(), "imm release"), 2);
}

TEST_F(UiLayerWorldTest, TheVideySettingsTickAndTheDragSlotAndTheScriptSeamsUseTheRoot) {
  ASSERT_NE(StartRoot(), nullptr) << All();
  // The root's frame counts down the video panel's confirmation.
  CUiVideoSetting* video = CUiVideoSetting::GetInstance();
  ui::EvUiMessageBox* box = g_pUiMain->CreateMessageBox();
  ASSERT_NE(box, nullptr);
  video->BeginCountdown(box, 15);
  g_pUiMain->Update(33);
  EXPECT_EQ(video->GetElapsed(), 33u);
  EXPECT_EQ(video->GetConfirmBox(), box);
  box->Close();
  video->EndCountdown();
  SDragSlot slot;
  slot.sourceKind = 2;
  slot.kind = 2;
  slot.value1 = 4711;
  SetDragSlot(slot, nullptr);
  EXPECT_EQ(GetCursorItemSerial(), 4711u);
  slot.sourceKind = 1;
  SetDragSlot(slot, nullptr);
  EXPECT_EQ(GetCursorItemSerial(), 0u);
  ui::EvUiWidget* button = LoadItemButton();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->getShortName(), "frm_ItemBtn");
  button->Release();
}

TEST_F(UiLayerWorldTest, RememberedWidgetsGoBackToTheirCornersOnRestoreUIWindow) {
  ASSERT_NE(StartRoot(), nullptr) << All();
  GetEventBroadcast()->BroadcastEvent0(&g_evRestoreUIWindow);  // nothing remembered: nothing moves
  g_pUiMain->RememberWidgetPosition("layWorld.frmMiniMap");
  ui::EvUiWidget* map = clienttest::FindUiWidget("layWorld.frmMiniMap");
  const ui::SUiRect was = map->GetRect();
  map->MoveTo(ui::SUiPoint(10, 20), true, true);
  EXPECT_EQ(map->GetRect().left, 10);
  GetEventBroadcast()->BroadcastEvent0(&g_evRestoreUIWindow);
  EXPECT_EQ(map->GetRect().left, was.left);
  EXPECT_EQ(map->GetRect().top, was.top);
}

TEST_F(UiLayerWorldTest, TheGameHintBecomesTheDesktopsHintWhenThePlayerEntersTheWorld) {
  ASSERT_NE(StartRoot(), nullptr) << All();
  ASSERT_TRUE(g_pUiMain->SetupTopWidgets());
  CUiGameHint* hint = dynamic_cast<CUiGameHint*>(ui::EvUiGetDesktop().GetDefaultHint());
  ASSERT_NE(hint, nullptr);
  ASSERT_NE(hint->GetHintEdit(), nullptr);
  EXPECT_EQ(hint->GetHintEdit()->getShortName(), "wgtHintEdit");
  hint->SetTextString("a hint");
  EXPECT_EQ(hint->getText(), "a hint");
  EXPECT_EQ(hint->GetHintEdit()->GetRect().right - hint->GetHintEdit()->GetRect().left + 1, 240);
  hint->Show();
  EXPECT_TRUE(hint->GetHintEdit()->getVisible());
  hint->Hide();
  EXPECT_FALSE(hint->GetHintEdit()->getVisible());
}

// A panel's rich hint (an item's, a skill's) replaces what the edit held,
// the last plain hint (a creature's name) among it.
TEST_F(UiLayerWorldTest, TheGameHintShowsARichHintInPlaceOfTheLastPlainOne) {
  ASSERT_NE(StartRoot(), nullptr) << All();
  ASSERT_TRUE(g_pUiMain->SetupTopWidgets());
  CUiGameHint* hint = dynamic_cast<CUiGameHint*>(ui::EvUiGetDesktop().GetDefaultHint());
  ASSERT_NE(hint, nullptr);
  ASSERT_NE(hint->GetHintEdit(), nullptr);
  hint->SetTextString("Elder Chen");
  ui::EvUiRichText rich;
  for (const char* text : {"Green Blade", "Level 10"}) {
    ui::SUiRichTextItem item;
    item.kind = ui::SUiRichTextItem::TEXT;
    item.text = text;
    ui::SUiRichTextLine line;
    line.items.push_back(item);
    rich.AddLine(line);
  }
  hint->SetRichText(&rich);
  EXPECT_EQ(hint->getText(), "Green Blade\nLevel 10");
  EXPECT_EQ(hint->GetHintEdit()->GetRect().right - hint->GetHintEdit()->GetRect().left + 1, 240);
  // The text the panel built is its own: the edit laid out a copy.
  EXPECT_EQ(rich.GetLineCount(), 2);
  hint->SetRichText(nullptr);
  EXPECT_EQ(hint->getText(), "");
}

TEST(UiGameHint, HintsStayInsideTheScreenEdges) {
  const ui::SUiRect screen(0, 0, 1023, 767);
  const struct {
    ui::SUiRect target;
    ui::SUiRect hint;
  } cases[] = {
      {{400, 300, 450, 320}, {400, 300 - 40 - 11, 500, 289}},   // above, left edges aligned
      {{400, 10, 450, 30}, {400, 50, 500, 90}},                 // top: 20 below
      {{-30, 300, 20, 320}, {21, 249, 121, 289}},               // left edge: right of it
      {{980, 300, 1000, 320}, {921, 249, 1021, 289}},           // right edge: 2 inside
  };
  for (const auto& c : cases) {
    const ui::SUiRect r = CUiGameHint::PlaceBeside(c.target, 100, 40, screen);
    EXPECT_EQ(r.left, c.hint.left) << c.target.left << "," << c.target.top;
    EXPECT_EQ(r.top, c.hint.top) << c.target.left << "," << c.target.top;
    EXPECT_EQ(r.right, c.hint.right) << c.target.left << "," << c.target.top;
    EXPECT_EQ(r.bottom, c.hint.bottom) << c.target.left << "," << c.target.top;
  }
  // The minimap hint ends at the mouse and moves down at the top.
  const ui::SUiRect low = CUiMinimapHint::PlaceAtMouse(300, 200, 99, 49, 0, 0);
  EXPECT_EQ(low.left, 201);
  EXPECT_EQ(low.top, 151);
  EXPECT_EQ(low.right, 300);
  const ui::SUiRect high = CUiMinimapHint::PlaceAtMouse(300, 20, 99, 49, 0, 0);
  EXPECT_EQ(high.top, 0);
  EXPECT_EQ(high.bottom, 49);
}

// ---- registrations ------------------------------------------------------------------------

TEST(UiRegistrations, TheThirtyFourUiEventsStandInOrderWithTheirFormatsAndFlags) {
  const struct {
    const char* name;
    const char* format;
    uint32_t flags;
  } events[UI_EVENT_COUNT] = {
      {"TargetNearestEnemy", "i", 2}, {"TargetSelf", "i", 2},       {"ClearTarget", "i", 2},
      {"FollowTarget", "i", 2},       {"ToggleNpcNearby", "i", 2},  {"RestoreUIWindow", "", 0},
      {"KeySettingChange", "", 0},    {"SI", "c", 0},               {"ToggleAttribute", "i", 2},
      {"ToggleSkill", "i", 2},        {"ToggleTalent", "i", 2},     {"ToggleTask", "i", 2},
      {"ToggleItem", "i", 2},         {"ToggleSystem", "i", 2},     {"ToggleConnection", "i", 2},
      {"ToggleGuild", "i", 2},        {"TogglePet", "i", 2},        {"ESCKeyDown", "p", 0},
      {"ButtonEnable", "i", 0},       {"AddMapNote", "iis", 0},     {"DelMapNote", "iis", 0},
      {"ClearAllMapNote", "", 0},     {"PopPopmenu", "p", 0},       {"PopmenuAddItem", "p", 0},
      {"PopmenuAddOfflineItem", "p", 0}, {"ReflashPopmenu", "p", 0}, {"MainShortcut", "ii", 2},
      {"MainShortcutS", "ii", 2},     {"Shortcut", "iii", 2},       {"ToggelShortcut", "iiiii", 2},
      {"PetShortcut", "ii", 2},       {"Addons shortcut", "i", 2},  {"OnShortcut", "iipp", 0},
      {"ToggleWorldMap", "i", 2},
  };
  EvEvent* const* defs = GetUiEventDefinitions();
  for (int i = 0; i < UI_EVENT_COUNT; ++i) {
    SCOPED_TRACE(events[i].name);
    EXPECT_STREQ(defs[i]->GetName(), events[i].name);
    EXPECT_STREQ(defs[i]->GetFormat(), events[i].format);
    EXPECT_EQ(defs[i]->GetFlags(), events[i].flags);
    // Declared once: the name finds this definition.
    EXPECT_EQ(EvEvent::Find(events[i].name), defs[i]);
    if (i > 0) {
      EXPECT_GT(defs[i]->GetIndex(), defs[i - 1]->GetIndex());
    }
  }
  EXPECT_EQ(g_evClearAllMapNote.GetArgCount(), 0);
}

TEST(UiRegistrations, TheUiClassesNameTheirBases) {
  const struct {
    const char* name;
    const char* base;
  } classes[] = {
      {"CBulletinManager", "CGameObject"},    {"CUiCharacter", "CGameObject"},
      {"CUiCharacterAttrib", "IUiGameWidget"}, {"CUiDamageStat", "CGameObject"},
      {"CUiGameHint", "EvUiWidget"},         {"CUiGmCmd", "CGameObject"},
      {"CUiKeySetting", "EvObject"},         {"UiLayerWorld", "IUiGameWidget"},
      {"IUiGameWidget", "CGameObject"},      {"UiMain", "EvObject"},
      {"CUiMap", "EvObject"},                {"EvUiMessageBox", "CGameObject"},
      {"CUiMinimapHint", "IUiGameWidget"},   {"CUiMoneyInput", "CGameObject"},
      {"CUiNpcDialog", "IUiGameWidget"},     {"CUiPet", "IUiGameWidget"},
      {"CUiCtrlPet", "IUiGameWidget"},       {"CUIPopmenu", "CGameObject"},
      {"CUiSceneHint", "IUiGameWidget"},     {"CUiShortcut", "CGameObject"},
      {"CUiSoul", "IUiGameWidget"},          {"CUiSoulStoneCompose", "IUiGameWidget"},
      {"CUiGemmyPickOff", "IUiGameWidget"},  {"CUiSystemMenu", "EvObject"},
      {"CUiWorldMap", "EvObject"},           {"CUiHelp", "CGameObject"},
      {"CUiGmhelp", "EvObject"},
  };
  for (const auto& c : classes) {
    SCOPED_TRACE(c.name);
    EvClassType* type = EvClassType::FindByName(c.name);
    ASSERT_NE(type, nullptr);
    ASSERT_NE(type->GetBase(), nullptr);
    EXPECT_STREQ(type->GetBase()->GetName(), c.base);
  }
  // The world layer's class table takes the timer's tick.
  EvClassType* world = EvClassType::FindByName("UiLayerWorld");
  ASSERT_NE(world->GetDeclaredHandlers(), nullptr);
  EXPECT_EQ(world->GetDeclaredHandlers()[1].pEvent, &g_evProcTimerTick);
}

// ---- bulletins -----------------------------------------------------------------------------

TEST_F(UiLayerWorldTest, BulletinsScrollOnePassAtATimeWithCappedRepeats) {
  ASSERT_NE(StartRoot(), nullptr) << All();
  CBulletinManager* bulletins = GetBulletinManager();
  ASSERT_NE(bulletins, nullptr);
  // 25 bytes of 8 test pixels: 200 wide on a 1024 screen.
  const std::string text(25, 'x');
  EXPECT_EQ(CBulletinManager::PassLengthMs(1024, 200), 26733);
  bulletins->AddBulletin(text.c_str(), 9, 0);
  bulletins->AddBulletin("second", 1, 0xFF0000FFu);
  ASSERT_EQ(bulletins->GetQueue().size(), 2u);
  const CBulletinManager::SBulletin& front = bulletins->GetQueue().front();
  EXPECT_EQ(front.maxPasses, 5);
  EXPECT_EQ(front.colour, 0xFFEEF329u);
  EXPECT_EQ(front.remainingMs, 26733);
  EXPECT_EQ(front.x, 1023.0f);
  EXPECT_EQ(bulletins->GetQueue().back().remainingMs, -1);
  bulletins->Update(1000);
  EXPECT_FLOAT_EQ(bulletins->GetQueue().front().x, 963.0f);
  // Five passes, each ended by a long frame and restarted on the next.
  int frames = 0;
  while (bulletins->GetQueue().size() == 2 && frames < 100) {
    bulletins->Update(30000);
    ++frames;
  }
  EXPECT_EQ(frames, 10);
  ASSERT_EQ(bulletins->GetQueue().size(), 1u);
  EXPECT_EQ(bulletins->GetQueue().front().text, "second");
  EXPECT_EQ(bulletins->GetQueue().front().remainingMs, CBulletinManager::PassLengthMs(1024, 48));
  bulletins->Clear();
  // A repeat count of 0 repeats until cleared; the next one waits.
  bulletins->AddBulletin("forever", 0, 0);
  bulletins->AddBulletin("waits", 1, 0);
  for (int i = 0; i < 50; ++i) bulletins->Update(30000);
  EXPECT_EQ(bulletins->GetQueue().front().text, "forever");
  EXPECT_EQ(bulletins->GetQueue().size(), 2u);
  bulletins->Clear();
  EXPECT_TRUE(bulletins->GetQueue().empty());
}

TEST_F(UiLayerWorldTest, ALongBulletinScrollsForItsWholeWidth) {
  ASSERT_NE(StartRoot(), nullptr) << All();
  CBulletinManager* bulletins = GetBulletinManager();
  ASSERT_NE(bulletins, nullptr);
  // Wide enough that its width times 1000 passes 32 bits.
  const std::string text(140000, 'x');
  const int64_t width = ui::EvUiGetDesktop().GetFontManager()->GetTextWidth(
      text.c_str(), -1, CBulletinManager::FONT_SIZE, LanFind("font_title"));
  ASSERT_GT(width * 2 * 1000, int64_t{INT32_MAX});
  bulletins->AddBulletin(text.c_str(), 1, 0);
  ASSERT_EQ(bulletins->GetQueue().size(), 1u);
  const int64_t pass = (1024 + 2 * width) * 1000 / 60 + 3000;
  EXPECT_EQ(bulletins->GetQueue().front().remainingMs, pass);
  // A minute later it is still on its way.
  bulletins->Update(60000);
  ASSERT_EQ(bulletins->GetQueue().size(), 1u);
  EXPECT_EQ(bulletins->GetQueue().front().remainingMs, pass - 60000);
  bulletins->Clear();
  // Widths no screen has are held at the longest pass.
  EXPECT_EQ(CBulletinManager::PassLengthMs(1024, INT32_MAX), INT32_MAX);
  EXPECT_EQ(CBulletinManager::PassLengthMs(INT32_MAX, INT32_MAX), INT32_MAX);
}

TEST_F(UiLayerWorldTest, TheFrontBulletinIsDrawnBetweenTheRenderDevicesBeginAndEnd) {
  ASSERT_NE(StartRoot(), nullptr) << All();
  auto* font = static_cast<uitest::TestFont*>(ui::EvUiGetDesktop().GetFontManager()->GetDefaultFont());
  ASSERT_NE(font, nullptr);
  CallLog().clear();
  g_pUiMain->Render(nullptr);  // nothing queued: nothing drawn
  EXPECT_TRUE(font->drawn.empty());
  GetBulletinManager()->AddBulletin("drawn", 1, 0);
  g_pUiMain->Render(nullptr);
  ASSERT_EQ(font->drawn, std::vector<std::string>{"drawn"});
  EXPECT_EQ(font->rects[0].left, 1023);
  EXPECT_EQ(font->rects[0].top, 170);
  EXPECT_EQ(font->rects[0].bottom, 195);
  EXPECT_EQ(font->colours[0], 0xFFEEF329u);
  EXPECT_EQ(CallLog(), (std::vector<std::string>{"EvUiDesktop::Draw begin", "EvUiDesktop::Draw end",
                                                      "EvUiDesktop::Draw begin", "EvUiDesktop::Draw end"}));
}

}  // namespace
