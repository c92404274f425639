// The action bar over the sample world layout: slot ids, the saved block
// both ways and its bad forms, the setters, firing by click and key, drags
// through the temporary slot, the grid bars and the cool-down cover.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "client_events.h"
#include "game_client/client_test_support.h"
#include "game_client.h"
#include "game_main.h"
#include "gs_loginsession/game_stage_game.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/evui_widgetfactory.h"
#include "ui/ui_events.h"
#include "ui/ui_key_setting.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_shortcut.h"
#include "ui_test_support.h"

// Records "OnShortcut" as "click kind slot-id".
class ShortcutTestListener : public ev_base::EvObject {
  EV_OBJECT_DECLARE(ShortcutTestListener)

 public:
  void OnShortcut(int32_t click, int32_t kind, void* slot, void*) {
    seen.push_back(std::to_string(click) + " " + std::to_string(kind) + " " +
                   std::to_string(static_cast<SUiShortcut*>(slot)->data.id) + (CUiShortcut::IsSelfCast() ? " self" : ""));
  }
  std::vector<std::string> seen;
};
EV_OBJECT_IMPLEMENT(ShortcutTestListener, ev_base::EvObject, 0, nullptr)

namespace ui_shortcut_test {

namespace {

// The corner text of a button, through a member pointer named in a class of
// our own (the field is the widget's protected part).
struct UltraTextPeek : ui::EvUiWidget {
  static const std::string& Text2(const ui::EvUiWidget* w) { return (w->*(&UltraTextPeek::m_ultraText2)).text; }
};

// The block's bytes, little-endian.
struct Block {
  std::string bytes;
  Block& u8(uint8_t v) {
    bytes.push_back(static_cast<char>(v));
    return *this;
  }
  Block& u16(uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
  Block& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Block& rec(uint16_t id, uint16_t kind, uint32_t value, uint32_t value2, uint8_t flag) {
    return u16(id).u16(kind).u32(value).u32(value2).u8(flag).u8(0).u16(0);
  }
};

class ShortcutTest : public clienttest::ClientTest {
 protected:
  // A process error of the condition and operation, at the source line
  // that raised it (a number, whatever it is).
  bool LoggedAtItsLine(const std::string& condition, const std::string& op) const {
    const std::string head = "ERRO LOG_PROCESS_ERROR(" + condition + ") at line ", tail = " in " + op;
    for (const std::string& line : lines) {
      if (line.rfind(head, 0) != 0) continue;
      size_t at = head.size(), digits = 0;
      while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at, ++digits;
      if (digits > 0 && line.compare(at, tail.size(), tail) == 0) return true;
    }
    return false;
  }
  void SetUp() override {
    ClientTest::SetUp();
    ASSERT_TRUE(StartClient()) << All();
    ASSERT_NE(GetUiLayerWorld(), nullptr);
    g_pUiMain->SetLayer(UiMain::LAYER_WORLD);
    user = GetGameWorld()->CreateUser();
    ASSERT_NE(user, nullptr);
    SetUser(user);
    bar = GetUiShortcut();
  }
  void TearDown() override {
    SetUser(nullptr);
    if (bar) {
      bar->ClearAll();
      bar->SetDirty(false);
    }
    ClientTest::TearDown();
  }
  // A packet holding one block with these bytes, read from the start.
  bool LoadBlock(const std::string& bytes) {
    packet.BeginWrite();
    packet.WriteBlock(bytes.data(), static_cast<int>(bytes.size()));
    packet.BeginRead();
    return bar->Load(&packet);
  }
  std::string SavedBlock() {
    packet.BeginWrite();
    EXPECT_TRUE(bar->_MakeShortcutPacket(&packet));
    packet.BeginRead();
    const void* data = nullptr;
    int size = 0;
    EXPECT_TRUE(packet.ReadBlock(&data, &size));
    return std::string(static_cast<const char*>(data), static_cast<size_t>(size));
  }
  // "ToggelShortcut" as scripts raise it: the five switches alone.
  static void Toggel(int a, int b, int c, int d, int e) {
    GetEventBroadcast()->BroadcastEvent5(&g_evToggelShortcut, EvArg('i', a), EvArg('i', b), EvArg('i', c),
                                         EvArg('i', d), EvArg('i', e));
  }
  CGameUser* user = nullptr;
  CUiShortcut* bar = nullptr;
  ev_base::EvMemPacket packet{4096, 64};
};

TEST_F(ShortcutTest, SlotIdsRunOverTheGridThenTheMainBar) {
  EXPECT_EQ(bar->GetGridSlot(0, 0)->data.id, 1);
  EXPECT_EQ(bar->GetGridSlot(15, 11)->data.id, 192);
  EXPECT_EQ(bar->GetMainSlot(0, 0)->data.id, 193);
  EXPECT_EQ(bar->GetMainSlot(1, 17)->data.id, 228);
  EXPECT_EQ(bar->FindShortcut(0), nullptr);
  EXPECT_EQ(bar->FindShortcut(229), nullptr);
  EXPECT_EQ(bar->FindShortcut(200), bar->GetMainSlot(0, 7));
  EXPECT_EQ(bar->GetTempSlot()->data.source, SHORTCUT_SOURCE_TEMP);
  EXPECT_EQ(bar->GetMainSlot(0, 0)->data.source, SHORTCUT_SOURCE_BAR);
  // A fresh bar: main buttons at 0.6, no grid button.
  bar->Tick(16, 0);
  EXPECT_FLOAT_EQ(bar->GetMainSlot(0, 0)->pBtnShortcut->GetAlpha(), 0.6f);
  bar->RefreshGrid();
  for (int l = 0; l < MAX_SHORTCUT_LINE; ++l)
    for (int c = 0; c < MAX_SHORTCUT_COLUMN; ++c) EXPECT_FALSE(bar->GetGridSlot(l, c)->pBtnShortcut->getVisible());
}

TEST_F(ShortcutTest, TheBlockLoadsAndSavesInAscendingIdsByteForByte) {
  const std::string block = Block()
                                .u16(6)
                                .rec(194, 2, 77, 3001, 0)  // an item by serial and template
                                .rec(193, 1, 18, 0, 1)     // a skill
                                .rec(0, 1, 5, 0, 1)        // no slot
                                .rec(195, 4, 1, 0, 0)      // sit
                                .rec(229, 1, 6, 0, 1)      // no slot
                                .rec(1, 4, 3, 0, 0)        // a hidden grid slot
                                .bytes;
  ASSERT_TRUE(LoadBlock(block));
  EXPECT_EQ(bar->GetMainSlot(0, 0)->data.kind, 1);
  EXPECT_EQ(bar->GetMainSlot(0, 1)->data.value2, 3001u);
  EXPECT_EQ(bar->GetMainSlot(0, 2)->data.value, 1u);
  EXPECT_EQ(bar->GetGridSlot(0, 0)->data.kind, 4);
  EXPECT_FALSE(bar->IsDirty()) << "loading is no change";
  bar->RefreshGrid();
  EXPECT_FALSE(bar->GetGridSlot(0, 0)->pBtnShortcut->getVisible());
  const std::string saved = Block()
                                .u16(4)
                                .rec(1, 4, 3, 0, 0)
                                .rec(193, 1, 18, 0, 1)
                                .rec(194, 2, 77, 3001, 0)
                                .rec(195, 4, 1, 0, 0)
                                .bytes;
  EXPECT_EQ(SavedBlock(), saved);
  // The main slots holding something are drawn whole.
  bar->Tick(16, 0);
  EXPECT_FLOAT_EQ(bar->GetMainSlot(0, 0)->pBtnShortcut->GetAlpha(), 1.0f);
  EXPECT_FLOAT_EQ(bar->GetMainSlot(0, 3)->pBtnShortcut->GetAlpha(), 0.6f);
}

TEST_F(ShortcutTest, LyingCountsShortBlocksAndUnknownKindsLoadWhatIsWhole) {
  struct Case {
    std::string block;
    std::vector<uint16_t> filled;  // slot ids holding something afterwards
  };
  const std::vector<Case> cases = {
      {Block().u16(50).rec(193, 1, 1, 0, 1).rec(194, 1, 2, 0, 1).bytes, {193, 194}},
      {Block().u16(1).rec(193, 1, 1, 0, 1).rec(194, 1, 2, 0, 1).bytes, {193}},
      {Block().u16(0xFFFF).rec(193, 1, 1, 0, 1).bytes, {}},  // a negative count
      {Block().u16(2).rec(193, 1, 1, 0, 1).bytes.substr(0, 17), {}},
      {Block().u16(1).bytes, {}},
      {"", {}},
      {Block().u16(1).rec(200, 7, 9, 9, 3).bytes, {200}},  // stored unchanged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block.size());
    LoadBlock(Block().u16(1).rec(210, 1, 1, 0, 1).bytes);  // something to clear first
    EXPECT_TRUE(LoadBlock(c.block));
    std::vector<uint16_t> filled;
    for (uint16_t id = 1; id <= SHORTCUT_SLOTS; ++id)
      if (bar->FindShortcut(id)->data.kind) filled.push_back(id);
    EXPECT_EQ(filled, c.filled);
  }
  EXPECT_EQ(SavedBlock(), Block().u16(1).rec(200, 7, 9, 9, 3).bytes);
  // A packet without a whole block loads nothing and says so.
  const char oneByte = 1;
  ev_base::EvMemPacket cut(&oneByte, 1);
  cut.BeginRead();
  EXPECT_FALSE(bar->Load(&cut));
  EXPECT_TRUE(LoggedAtItsLine("nRetCode", "CUiShortcut::Load")) << All();
}

TEST_F(ShortcutTest, TheSettersRefuseOccupiedSlotsAndPositionsOutOfRange) {
  struct Case {
    const char* what;
    int (CUiShortcut::*set)(uint16_t, int, int);
    int a, b;
    int result;
    int mainLine, column;  // main line 0-1, or 2 + grid line
  };
  const Case cases[] = {
      {"skill 2 11", &CUiShortcut::SetSkillShortcut, 2, 11, 1, 1, 11},
      {"skill 2 12", &CUiShortcut::SetSkillShortcut, 2, 12, 0, -1, 0},
      {"skill 0 1", &CUiShortcut::SetSkillShortcut, 0, 1, 0, -1, 0},
      {"skill 4 1", &CUiShortcut::SetSkillShortcut, 4, 1, 0, -1, 0},
      {"skill 3 2", &CUiShortcut::SetSkillShortcut, 3, 2, 1, 2, 2},  // the first grid line
      {"misc 1 9", &CUiShortcut::SetMiscShortcut, 1, 9, 1, 0, 9},
      {"misc 1 10", &CUiShortcut::SetMiscShortcut, 1, 10, 0, -1, 0},
      {"item 1 1", &CUiShortcut::SetItemShortcut, 1, 1, 0, -1, 0},  // no such item
      {"item 1 10", &CUiShortcut::SetItemShortcut, 1, 10, 0, -1, 0},
      {"skillex 15 11", &CUiShortcut::SetSkillShortcutAt, 15, 11, 1, 2 + 15, 11},
      {"skillex 16 0", &CUiShortcut::SetSkillShortcutAt, 16, 0, 0, -1, 0},
      {"skillex 0 12", &CUiShortcut::SetSkillShortcutAt, 0, 12, 0, -1, 0},
      {"itemex 0 0", &CUiShortcut::SetItemShortcutAt, 0, 0, 0, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bar->ClearAll();
    bar->SetDirty(false);
    EXPECT_EQ((bar->*c.set)(42, c.a, c.b), c.result);
    EXPECT_EQ(bar->IsDirty(), c.result == 1);
    if (c.mainLine < 0) continue;
    SUiShortcut* slot = c.mainLine < 2 ? bar->GetMainSlot(c.mainLine, c.column) : bar->GetGridSlot(c.mainLine - 2, c.column);
    EXPECT_NE(slot->data.kind, 0);
    EXPECT_EQ(slot->data.value, 42u);
    // The same slot again: occupied.
    EXPECT_EQ((bar->*c.set)(43, c.a, c.b), 0);
  }
  // Without a player nothing is placed.
  bar->ClearAll();
  SetUser(nullptr);
  EXPECT_EQ(bar->SetSkillShortcut(1, 1, 0), 0);
  EXPECT_TRUE(LoggedAtItsLine("pUser", "CUiShortcut::_MakeShortcut")) << All();
}

TEST_F(ShortcutTest, KeysAndClicksFireTheirSlotWithTheClickType) {
  ShortcutTestListener listener;
  GetEventBroadcast()->Subscribe(&g_evOnShortcut, &listener, EV_HANDLER(&ShortcutTestListener::OnShortcut));
  ASSERT_TRUE(LoadBlock(Block().u16(3).rec(181, 1, 5, 0, 1).rec(193, 4, 3, 0, 0).rec(228, 1, 9, 0, 1).bytes));
  UiLayerWorld* world = GetUiLayerWorld();
  world->ExecuteEvent(1, "MainShortcut(1)");
  world->ExecuteEvent(2, "MainShortcut(1)");
  world->ExecuteEvent(1, "MainShortcutS(36)");
  world->ExecuteEvent(1, "Shortcut(16,1)");
  world->ExecuteEvent(1, "MainShortcut(2)");   // empty: nothing
  world->ExecuteEvent(1, "MainShortcut(37)");  // no such slot
  world->ExecuteEvent(1, "Shortcut(17,1)");
  clienttest::ClickUiWidget("layWorld.frSystemButton.lbActBar0.btMainShortcut0");
  EXPECT_EQ(listener.seen, (std::vector<std::string>{"6 4 193", "4 4 193", "6 1 228 self", "6 1 181", "1 4 193"}));
  EXPECT_FALSE(CUiShortcut::IsSelfCast());
}

// A key pressed on a slot holds its button down until the key comes up; a
// click leaves it up.
TEST_F(ShortcutTest, APressedKeyHoldsItsButtonDownUntilItComesUp) {
  ASSERT_TRUE(LoadBlock(Block().u16(1).rec(193, 4, 3, 0, 0).bytes));
  UiLayerWorld* world = GetUiLayerWorld();
  ui::EvUiWidget* first = bar->GetMainSlot(0, 0)->pBtnShortcut;
  ui::EvUiWidget* empty = bar->GetMainSlot(0, 1)->pBtnShortcut;
  ASSERT_NE(first, nullptr);
  ASSERT_NE(empty, nullptr);
  world->ExecuteEvent(1, "MainShortcut(1)");
  EXPECT_TRUE(first->IsPushedLocked());
  world->ExecuteEvent(2, "MainShortcut(1)");
  EXPECT_FALSE(first->IsPushedLocked());
  world->ExecuteEvent(1, "MainShortcut(2)");
  EXPECT_TRUE(empty->IsPushedLocked()) << "an empty slot's button goes down too";
  world->ExecuteEvent(1, "MainShortcut(1)");
  clienttest::ClickUiWidget("layWorld.frSystemButton.lbActBar0.btMainShortcut0");
  EXPECT_FALSE(first->IsPushedLocked());
}

// The console's "shortcut": s, i and m by the type's first letter, missing
// numbers as 0, anything else ignored, nothing printed.
TEST_F(ShortcutTest, TheConsoleCommandPlacesBySkillItemOrActionLetter) {
  ev_base::SmartPtr<ev_base::EvLog> out = g_pEvBase->GetRootLog()->GetChild("Answers");
  g_pEvBase->ExecuteCommand("shortcut skill 5 1 0", out);
  g_pEvBase->ExecuteCommand("shortcut m 3 2 4", out);
  g_pEvBase->ExecuteCommand("shortcut x 7 1 2", out);
  g_pEvBase->ExecuteCommand("shortcut s 9", out);  // page 0: refused
  g_pEvBase->ExecuteCommand("shortcut i 1001 1 3", out);  // not in the bags
  g_pEvBase->ExecuteCommand("shortcut s 8 1", out);  // index 0 of page 1: taken
  SUiShortcut* skill = bar->GetMainSlot(0, 0);
  EXPECT_EQ(skill->data.kind, 1);
  EXPECT_EQ(skill->data.value, 5u);
  EXPECT_EQ(skill->data.flag, 1);
  SUiShortcut* action = bar->GetMainSlot(1, 4);
  EXPECT_EQ(action->data.kind, 4);
  EXPECT_EQ(action->data.value, 3u);
  EXPECT_EQ(bar->GetMainSlot(0, 2)->data.kind, 0);
  EXPECT_EQ(bar->GetMainSlot(0, 3)->data.kind, 0);
  EXPECT_TRUE(bar->IsDirty());
}

// The frame pass covers the grid bars' slots only: a slot of the grid's
// first line (page 3 of the setters) that no bar shows keeps its cover.
TEST_F(ShortcutTest, TheFramePassTicksOnlyTheSlotsOfTheFourGridBars) {
  ASSERT_EQ(bar->SetSkillShortcut(5, 3, 0), 1);       // grid line 1, column 1
  ASSERT_EQ(bar->SetSkillShortcutAt(5, 15, 0), 1);    // the bottom-left bar
  SUiShortcut* hidden = bar->GetGridSlot(0, 0);
  SUiShortcut* shown = bar->GetGridSlot(15, 0);
  ASSERT_EQ(hidden->data.kind, 1);
  hidden->pBtnShortcut->SetCooldown(0.25);
  shown->pBtnShortcut->SetCooldown(0.25);
  bar->Tick(0, 1000);
  EXPECT_DOUBLE_EQ(hidden->pBtnShortcut->GetCooldown(), 0.25);
  EXPECT_DOUBLE_EQ(shown->pBtnShortcut->GetCooldown(), 1.0) << "a skill not learned is fully covered";
}

TEST_F(ShortcutTest, DropsMoveSwapThroughTheTemporarySlotAndDeleteOntoNothing) {
  ASSERT_TRUE(LoadBlock(Block().u16(2).rec(193, 1, 5, 0, 1).rec(194, 4, 1, 0, 0).bytes));
  SUiShortcut* a = bar->GetMainSlot(0, 0);
  SUiShortcut* b = bar->GetMainSlot(0, 1);
  SUiShortcut* empty = bar->GetMainSlot(0, 5);
  ui::SUiEvent event(0);
  // A skill from another panel onto an occupied slot: the old one rides
  // on the cursor in the temporary slot.
  SDragSlot skill;
  skill.kind = 1;
  skill.value1 = 77;
  skill.flag = 1;
  skill.sourceKind = 1;
  // A real widget of no slot stands for the panel: the bar reads the
  // source's parameter.
  ui::EvUiWidget* panelWidget = ui::EvUiGetDesktop().GetWidgetFactory()->CreateWidget(ui::UITYPE_WIDGET, "");
  ASSERT_NE(panelWidget, nullptr);
  SetDragSlot(skill, panelWidget);
  event.Arg1 = reinterpret_cast<uintptr_t>(panelWidget);
  bar->OnDragIn_Shortcut(a->pBtnShortcut, &event);
  EXPECT_EQ(a->data.value, 77u);
  EXPECT_EQ(bar->GetTempSlot()->data.kind, 1);
  EXPECT_EQ(bar->GetTempSlot()->data.value, 5u);
  EXPECT_EQ(ui::EvUiGetDesktop().GetDragWidget(), bar->GetTempSlot()->pBtnShortcut);
  EXPECT_TRUE(bar->IsDirty());
  // The carried one onto an empty slot: moved, the temporary slot empties.
  bar->OnDragOut_Shortcut(bar->GetTempSlot()->pBtnShortcut, &event);
  event.Arg1 = reinterpret_cast<uintptr_t>(bar->GetTempSlot()->pBtnShortcut);
  bar->OnDragIn_Shortcut(empty->pBtnShortcut, &event);
  EXPECT_EQ(empty->data.value, 5u);
  EXPECT_EQ(bar->GetTempSlot()->data.kind, 0);
  // A slot dragged onto another empty slot moves; onto nothing it is gone.
  bar->SetDirty(false);
  bar->OnDragOut_Shortcut(b->pBtnShortcut, &event);
  event.Arg1 = reinterpret_cast<uintptr_t>(b->pBtnShortcut);
  bar->OnDragIn_Shortcut(bar->GetMainSlot(1, 0)->pBtnShortcut, &event);
  EXPECT_EQ(b->data.kind, 0);
  EXPECT_EQ(bar->GetMainSlot(1, 0)->data.kind, 4);
  EXPECT_TRUE(bar->IsDirty());
  bar->SetDirty(false);
  bar->OnDragNull_Shortcut(bar->GetMainSlot(1, 0)->pBtnShortcut, &event);
  EXPECT_EQ(bar->GetMainSlot(1, 0)->data.kind, 0);
  EXPECT_TRUE(bar->IsDirty());
  ui::EvUiGetDesktop().SetDragWidget(nullptr);
  SetDragSlot(SDragSlot(), nullptr);
  panelWidget->Release();
}

TEST_F(ShortcutTest, TheGridBarsFollowTheirSwitchesAndDragsShowTheSideBars) {
  ASSERT_TRUE(LoadBlock(Block().u16(2).rec(4 * 12 + 11 + 1, 1, 5, 0, 1).rec(15 * 12 + 0 + 1, 1, 6, 0, 1).bytes));
  SUiShortcut* right2 = bar->GetGridSlot(4, 11);  // line 5, column 12
  SUiShortcut* leftDown = bar->GetGridSlot(15, 0);
  SUiShortcut* emptyRight1 = bar->GetGridSlot(3, 10);
  Toggel(0, 1, 1, 0, 0);
  bar->RefreshGrid();
  EXPECT_TRUE(right2->pBtnShortcut->getVisible());
  EXPECT_TRUE(leftDown->pBtnShortcut->getVisible());
  EXPECT_FALSE(emptyRight1->pBtnShortcut->getVisible());
  // 1 sets, 0 clears, 2 keeps; nothing changes before the refresh.
  Toggel(1, 0, 2, 2, 1);
  EXPECT_TRUE(right2->pBtnShortcut->getVisible());
  bar->RefreshGrid();
  EXPECT_FALSE(right2->pBtnShortcut->getVisible());
  EXPECT_TRUE(leftDown->pBtnShortcut->getVisible());
  EXPECT_TRUE(emptyRight1->pBtnShortcut->getVisible()) << "always show";
  EXPECT_FALSE(bar->GetGridSlot(0, 0)->pBtnShortcut->getVisible()) << "outside the grid bars";
  Toggel(0, 0, 0, 0, 0);
  bar->RefreshGrid();
  bar->ShowSideBars();
  EXPECT_TRUE(right2->pBtnShortcut->getVisible());
  EXPECT_TRUE(emptyRight1->pBtnShortcut->getVisible());
  EXPECT_FALSE(leftDown->pBtnShortcut->getVisible());
}

TEST_F(ShortcutTest, KeyNamesShowOnSlotsThatHoldSomething) {
  clienttest::Put("misc/default_key_setting.dat", "$a 1 MainShortcut(1)\r\n$b 2 MainShortcut(2)\r\n");
  g_uiKeySetting.OnSetUser(user);
  ASSERT_TRUE(LoadBlock(Block().u16(1).rec(193, 1, 5, 0, 1).bytes));
  EXPECT_EQ(UltraTextPeek::Text2(bar->GetMainSlot(0, 0)->pBtnShortcut), "1");
  EXPECT_EQ(UltraTextPeek::Text2(bar->GetMainSlot(0, 1)->pBtnShortcut), "");
}

TEST_F(ShortcutTest, TheCoverIsTheRemainingShareAndNothingForALengthOfZero) {
  struct Case {
    uint32_t now, end, length;
    float cover;
  };
  const Case cases[] = {{1000, 1500, 1000, 0.5f}, {1000, 1000, 1000, 0.0f}, {2000, 1000, 1000, 0.0f},
                        {1000, 1500, 0, 0.0f},    {1000, 5000, 1000, 1.0f}, {0, 250, 1000, 0.25f}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(ShortcutCoverFraction(c.now, c.end, c.length), c.cover) << c.now << " " << c.end << " " << c.length;
}

TEST_F(ShortcutTest, SavingWithoutAConnectionKeepsTheBarDirty) {
  ASSERT_EQ(bar->SetSkillShortcut(3, 1, 0), 1);
  EXPECT_FALSE(bar->Save());
  EXPECT_TRUE(bar->IsDirty());
  EXPECT_TRUE(LoggedAtItsLine("pPacket", "CUiShortcut::Save")) << All();
  // With the shared buffer but no connection the send fails.
  ASSERT_NE(CreateNetPacket(), nullptr);
  EXPECT_FALSE(bar->Save());
  EXPECT_TRUE(bar->IsDirty());
  EXPECT_TRUE(LoggedAtItsLine("nRetCode", "CUiShortcut::Save")) << All();
  DeleteNetPacket();
}

}  // namespace

namespace {

TEST_F(ShortcutTest, TheGridStandsAtTheRightEdgeAndAboveTheBottomCentre) {
  // The fixture's common settings say W = 800 and no H (768): buttons of
  // 25 (32 x 800 / 1024), neighbours' facing edges 3 apart across and 4
  // down, the bottom row 87 above the screen's bottom and 1 either side of
  // its centre. The stand-in screen is 1024 x 768: the anchors place the
  // grid on it, not on the settings' width.
  GetEventBroadcast()->BroadcastEvent1(&g_evConfigChange, EvArg('s', static_cast<const void*>("Graph")));
  struct Case {
    int line, column;
    int left, top;
  };
  // Line 16's top: 767 - 87 - 24; a button's bottom 4 above the top of the
  // one below it, so each line up is 4 + 24; the bottom row's column 6 ends
  // at the centre 512 - 1, column 7 starts at 512 + 1; a button's edge 3
  // from its neighbour's facing edge, so each column on is 3 + 24; column 12
  // ends 3 inside the right edge 1023.
  const int row16 = 767 - 87 - 24, up = 4 + 24, across = 3 + 24;
  const Case cases[] = {
      {15, 5, 511 - 24, row16},
      {15, 6, 513, row16},
      {15, 0, 511 - 24 - 5 * across, row16},
      {15, 11, 513 + 5 * across, row16},
      {3, 11, 1020 - 24, row16 - 12 * up},
      {3, 10, 1020 - 24 - across, row16 - 12 * up},
      {10, 11, 1020 - 24, row16 - 5 * up},
      {3, 0, 3, row16 - 12 * up},
      {3, 1, 3 + across, row16 - 12 * up},
  };
  for (const Case& c : cases) {
    const ui::SUiRect& r = bar->GetGridSlot(c.line, c.column)->pBtnShortcut->GetRect();
    EXPECT_EQ(r.left, c.left) << c.line << " " << c.column;
    EXPECT_EQ(r.top, c.top) << c.line << " " << c.column;
    EXPECT_EQ(r.right - r.left + 1, 25);
    EXPECT_EQ(r.bottom - r.top + 1, 25);
  }
  // A second change lays the grid out afresh, not on top of the first.
  const int anchors = bar->GetGridSlot(3, 11)->pBtnShortcut->GetAnchorCount();
  GetEventBroadcast()->BroadcastEvent1(&g_evConfigChange, EvArg('s', static_cast<const void*>("Graph")));
  EXPECT_EQ(bar->GetGridSlot(3, 11)->pBtnShortcut->GetAnchorCount(), anchors);

  // The screen grows to 1280 x 720 with no settings change: the grid follows.
  auto* device = dynamic_cast<uitest::TestRenderDevice*>(ui::EvUiGetDesktop().GetRenderDevice());
  ASSERT_NE(device, nullptr);
  const ui::SUiRect before = device->screen;
  device->screen = ui::SUiRect(0, 0, 1279, 719);
  ui::EvUiGetDesktop().OnScreenResized();
  const int top16 = 719 - 87 - 24;
  const Case resized[] = {
      {15, 5, 639 - 24, top16},
      {15, 0, 639 - 24 - 5 * across, top16},
      {15, 6, 641, top16},
      {3, 11, 1276 - 24, top16 - 12 * up},
      {10, 10, 1276 - 24 - across, top16 - 5 * up},
      {3, 0, 3, top16 - 12 * up},
  };
  for (const Case& c : resized) {
    const ui::SUiRect& r = bar->GetGridSlot(c.line, c.column)->pBtnShortcut->GetRect();
    EXPECT_EQ(r.left, c.left) << "resized " << c.line << " " << c.column;
    EXPECT_EQ(r.top, c.top) << "resized " << c.line << " " << c.column;
  }
  EXPECT_EQ(All().find("lead back to it"), std::string::npos) << "no button anchored both ways";
  device->screen = before;
  ui::EvUiGetDesktop().OnScreenResized();
}

}  // namespace

}  // namespace ui_shortcut_test
