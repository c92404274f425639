// The smithing dialog over the sample world layout: drops into its slots,
// the rate, bonus and fee it shows, the request and its stop, the automatic
// run choosing stones and luck stones from the bags, and the outcome.
#include <evplat/win32/kernel.h>

#include <string>
#include <vector>

#include "game_client.h"
#include "gs_item/item_operator_clt.h"
#include "item_client_fixture.h"
#include "audio/ev_sound.h"
#include "script/ev_lua.h"
#include "sdk/audio/tiny_wav.h"
#include "script/ev_script.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_test_system.h"
#include "support/call_log.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "gs_item/gs_item_clt_ui.h"
#include "gs_item/gs_item_smithing_ui.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_combobox.h"
#include "ui/widgets/evui_progressbar.h"

namespace itemclt {
namespace {

// Templates: stones of kind 40 (one for target levels 1..99, one for 50..60
// only), luck stones of kind 46.
enum { STONE = 800, HIGH_STONE = 801, LUCK = 810, RANGED_LUCK = 811, KIND_LUCK = 812, MOUNT = 820 };

uint32_t s_smithNow = 1000;
uint32_t SmithClock() { return s_smithNow; }

class SmithingTest : public ItemClientTest {
 protected:
  void SetUp() override {
    ItemClientTest::SetUp();
    clienttest::Put("local/chs/language/message.csv",
                    "STRID,LAN\n"
                    "MSG_SMITHING_ERROR4,Cannot be smithed\nMSG_SMITHING_ERROR6,No target\n"
                    "MSG_SMITHING_ERROR7,No stone\nmsg_smithing_bo1,Bonus %d %d\n"
                    "MSG_ITEM_SMITHING_F5,Luck item too low\nMSG_ITEM_SMITHING_F6,Luck stone level\n"
                    "msg_smithing_request_level,Choose a higher level\n"
                    "msg_smithing_target_level_ok,Level reached\nmsg_smithing_no_stone,No stone left\n"
                    "msg_smithing_no_luckstone,Too few luck stones\nmsg_smithing_level,Now +%d\n"
                    "msg_smithing_target_level,Up to +%d\nmsg_smithing_current_level,Trying +%d\n"
                    "msg_trade_forbid_self,Wait %d minutes\nMSG_SMITHING_CONFIRM,Use %s?\n"
                    "msg_item_need_cancel_datelimit,Lift the time limit\nMSG_UPDATE_ERROR1,Take it off\n"
                    "MSG_GOLD_NOTENOUGH,Too poor\nMSG_SMITHING_HINT,Drop items\n");
    ASSERT_NE(StartItems(), nullptr) << All();
    MakeLocalUser();
    savedClock = CUiItemSmithing::s_pfnClock;
    CUiItemSmithing::s_pfnClock = &SmithClock;
    dialog = items->GetUiItemSmithing();
    inventory = items->GetUiItem();
    ASSERT_TRUE(dialog && inventory);
    table = new CTestResTable<SItemSmithing>();
    items->UseSmithingTable()->SetTable(table);
    items->m_ItemMaxSmithingLevel = 12;
    // The level list is filled at Init from the maximum level, the luck
    // count list from the setting.
    CGsItemClt::s_bItemSmithingShowSelectLuckStone = true;
    ASSERT_TRUE(dialog->Init());
    for (int level = 1; level <= 12; ++level) {
      SItemSmithing& row = table->Add(level);
      row.ID = level;
      row.Rate = 50;
      row.Gem_Trump = row.Gem_Armor = row.Gem_Rider = 40;
      row.Fare_Trump = row.Fare_Armor = row.Fare_Rider = 3000;
    }
    CItemClass& sword = classes->Add(SWORD);
    sword.m_bCanSmithing = true;
    sword.m_MinLevel = 20;
    classes->Add(HELM).m_bCanSmithing = true;
    classes->Add(HELM).m_MinLevel = 20;
    Template(STONE, 40, "1", "0");
    Template(HIGH_STONE, 40, "50", "60");
    Template(LUCK, 46, "10;20", "");
    Template(RANGED_LUCK, 46, "5", "");
    classes->Add(RANGED_LUCK).m_InitValue = "3;5";
    classes->Add(RANGED_LUCK).m_OtherParam3 = "1;4";
    Template(KIND_LUCK, 46, "5", "");
    CItemClass& mount = Template(MOUNT, 52, "", "");
    mount.m_bCanSmithing = true;
    user->SetMoney(1000000);
    user->ChangeSpecialState(SS_USE_ITEM, true, false);
    g_nForbidTradeInterval = 10;
    user->m_enterWorldTime = 1;
    client = new CGameClient();
    SetGameClient(client);
    client->SetServerTimeSync(100000, 0, timeGetTime());
    CallLog().clear();
    items->Event_ItemSmithingShow(0);
    ASSERT_TRUE(dialog->IsShown());
  }
  void TearDown() override {
    CUiItemSmithing::s_pfnClock = savedClock;
    CGsItemClt::s_bItemSmithingShowSelectLuckStone = false;
    ItemClientTest::TearDown();
  }
  CItemClass& Template(uint16_t id, int type, const char* param, const char* param2) {
    CItemClass& c = classes->Add(id);
    c.m_ID = id;
    c.m_Type = type;
    c.m_Party = ITEM_PARTY_ANY;
    c.m_Name = "Stone" + std::to_string(id);
    c.m_OtherParam = param;
    c.m_OtherParam2 = param2;
    c.m_MinLevel = 1;
    c.m_MaxLevel = 99;
    return c;
  }
  ui::EvUiWidget* Slot(int bag, int row, int column) { return inventory->GetSlotButton(bag, row, column); }
  ui::SUiEvent Drag(int bag, int row, int column) {
    ui::SUiEvent drag(0);
    drag.Arg1 = reinterpret_cast<uintptr_t>(Slot(bag, row, column));
    return drag;
  }
  void DropTarget(int bag, int row, int column) {
    ui::SUiEvent drag = Drag(bag, row, column);
    dialog->OnTargetDragIn(dialog->W(CUiItemSmithing::WID_TARGET), &drag);
  }
  void DropStone(int bag, int row, int column) {
    ui::SUiEvent drag = Drag(bag, row, column);
    dialog->OnStoneDragIn(dialog->W(CUiItemSmithing::WID_STONE), &drag);
  }
  void DropLuck(int slot, int bag, int row, int column) {
    ui::SUiEvent drag = Drag(bag, row, column);
    dialog->OnLuckDragIn(dialog->W(static_cast<CUiItemSmithing::EWidget>(CUiItemSmithing::WID_LUCK1 + slot)), &drag);
  }
  std::string Rate() const { return dialog->W(CUiItemSmithing::WID_RATE)->getText(); }
  std::string Fee() const { return dialog->W(CUiItemSmithing::WID_MONEY)->getText(); }
  bool Locked(int bag, int row, int column) const {
    return items->GetItemOperator()->IsGridLocked(bag, row, column);
  }
  std::vector<std::string> Notices() const { return Calls("chat sysmsg"); }
  std::vector<uint32_t> Serials(size_t i) const {
    std::vector<uint32_t> out;
    const std::vector<uint8_t>& b = sender.sent.at(i).body;
    for (size_t at = 0; at + 4 <= b.size(); at += 4)
      out.push_back(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24);
    return out;
  }
  EvLuaBase* Script(const char* text) {
    auto* scripts = static_cast<EvScriptMgr*>(g_pEvBase->FindEngine("EvScriptMgr"));
    if (!scripts) return nullptr;
    EvLuaBase* script = scripts->CreateScript();
    if (!script->DoString(text)) return nullptr;
    items->m_pItemScript = script;
    return script;
  }
  void DropScript(EvLuaBase* script) {
    items->m_pItemScript = nullptr;
    if (auto* scripts = static_cast<EvScriptMgr*>(g_pEvBase->FindEngine("EvScriptMgr"))) scripts->DestroyScript(script);
  }

  CUiItemSmithing* dialog = nullptr;
  CUiItem* inventory = nullptr;
  CTestResTable<SItemSmithing>* table = nullptr;
  uint32_t (*savedClock)() = nullptr;
};

}  // namespace

TEST_F(SmithingTest, RateBonusAndFeeFollowTheTableTheLuckStonesAndTheScript) {
  EXPECT_EQ(Rate(), "0%") << "no target: the luck shares of nothing";
  EXPECT_EQ(Fee(), "");
  CItemInstance* sword = Give(SWORD, 0, 0, 0);
  CItemInstance* luck = Give(LUCK, 0, 0, 1);
  ASSERT_TRUE(sword && luck);
  DropTarget(0, 0, 0);
  ASSERT_EQ(dialog->m_TargetSerial, sword->m_Serial);
  EvLuaBase* script = Script("function GetSmithingBonusRateOn(u, s, l, n, h, f, x) return x end\n");
  ASSERT_NE(script, nullptr);
  struct {
    int rowRate;
    bool luck;
    int history;  // the failure script value; 0 = no history
    const char* rate;
  } cases[] = {
      {29, false, 0, "29%"},        // 0.29 reads 29 with the small addend
      {19, true, 0, "29%"},         // 0.19 + 0.10 of the luck stone
      {95, true, 0, "100%"},        // sums above 1 show 100
      {50, false, 15, "Bonus 65 15"},
      {95, false, 15, "Bonus 100 15"},
      {50, false, 0, "50%"},
  };
  for (const auto& c : cases) {
    table->Add(1).Rate = c.rowRate;
    sword->m_SmithingFailScript = static_cast<uint8_t>(c.history);
    dialog->m_LuckSerials[0] = c.luck ? luck->m_Serial : 0;
    dialog->Refresh();
    EXPECT_EQ(Rate(), c.rate) << c.rowRate << "/" << c.history;
  }
  // A history with a bonus of 0 shows the plain rate.
  sword->m_SmithingFailScript = 1;
  ASSERT_TRUE(script->DoString("function GetSmithingBonusRateOn() return 0 end\n"));
  dialog->Refresh();
  EXPECT_EQ(Rate(), "50%");
  // A script that fails is logged and the rate shows without bonus.
  ASSERT_TRUE(script->DoString("function GetSmithingBonusRateOn() error('broken') end\n"));
  lines.clear();
  dialog->Refresh();
  EXPECT_EQ(Rate(), "50%");
  EXPECT_EQ(Count("ERRO LOG_PROCESS_ERROR(!err) at line"), 1) << All();
  DropScript(script);
  sword->m_SmithingFailScript = 0;

  // Fee: 3000 halved for a level-20 template, cut by the stone's 20%.
  dialog->m_LuckSerials[0] = 0;
  dialog->Refresh();
  EXPECT_EQ(Fee(), "15") << "15 silver";
  dialog->m_LuckSerials[0] = luck->m_Serial;
  dialog->Refresh();
  EXPECT_EQ(Fee(), "12") << "12 silver";
  // No row for the next level: the luck stone's share alone; without it the
  // fare of 2000000000 leaves the fee field empty.
  sword->m_SmithLevel = 12;
  dialog->Refresh();
  EXPECT_EQ(Rate(), "10%");
  dialog->m_LuckSerials[0] = 0;
  dialog->Refresh();
  EXPECT_EQ(Fee(), "");
  EXPECT_EQ(Rate(), "0%");
  // A fare of 0 leaves it empty too.
  sword->m_SmithLevel = 0;
  table->Add(1).Fare_Trump = 0;
  dialog->Refresh();
  EXPECT_EQ(Fee(), "");
}

TEST_F(SmithingTest, SlotsTakeTheirKindsLockTheirItemsAndEmptyWhenTheItemLeaves) {
  CItemInstance* sword = Give(SWORD, 0, 0, 0);
  CItemInstance* stone = Give(STONE, 0, 0, 1);
  CItemInstance* potion = Give(POTION, 0, 0, 2);
  CItemInstance* helm = Give(HELM, 0, 0, 3);
  ASSERT_TRUE(sword && stone && potion && helm);
  // A stone on the target slot and a potion on the stone slot are ignored.
  DropTarget(0, 0, 1);
  DropStone(0, 0, 2);
  EXPECT_EQ(dialog->m_TargetSerial, 0u);
  EXPECT_EQ(dialog->m_StoneSerial, 0u);
  EXPECT_TRUE(Notices().empty());
  // A template that cannot be smithed is refused with a notice.
  classes->Add(HELM).m_bCanSmithing = false;
  DropTarget(0, 0, 3);
  EXPECT_EQ(Notices(), std::vector<std::string>{"chat sysmsg 7 17 Cannot be smithed"});
  EXPECT_EQ(dialog->m_TargetSerial, 0u);
  DropTarget(0, 0, 0);
  DropStone(0, 0, 1);
  EXPECT_EQ(dialog->m_TargetSerial, sword->m_Serial);
  EXPECT_EQ(dialog->m_StoneSerial, stone->m_Serial);
  EXPECT_TRUE(Locked(0, 0, 0) && Locked(0, 0, 1));
  EXPECT_TRUE(dialog->W(CUiItemSmithing::WID_TARGET)->TestFlag(ui::UIFLAG_DRAGOUT_MOVE, false));
  // Dropped on the form: a stone goes to the stone slot, anything else is a target.
  classes->Add(HELM).m_bCanSmithing = true;
  CItemInstance* stone2 = Give(STONE, 0, 1, 0);
  ui::SUiEvent drag = Drag(0, 1, 0);
  dialog->OnFrameDragIn(dialog->GetFrame(), &drag);
  EXPECT_EQ(dialog->m_StoneSerial, stone2->m_Serial);
  EXPECT_FALSE(Locked(0, 0, 1)) << "the replaced stone is unlocked";
  drag = Drag(0, 0, 3);
  dialog->OnFrameDragIn(dialog->GetFrame(), &drag);
  EXPECT_EQ(dialog->m_TargetSerial, helm->m_Serial);
  EXPECT_FALSE(Locked(0, 0, 0));
  // A kind-52 target with an expiry must lose it first.
  CItemInstance* mount = Give(MOUNT, 0, 1, 1);
  mount->m_ExpireTime = 5;
  CallLog().clear();
  DropTarget(0, 1, 1);
  EXPECT_EQ(Notices(), std::vector<std::string>{"chat sysmsg 7 17 Lift the time limit"});
  EXPECT_EQ(dialog->m_TargetSerial, helm->m_Serial);
  // The stone leaves the bags: the next refresh empties its slot.
  user->GetBag()->RemoveItemAt(0, 1, 0, true, 0);
  EXPECT_EQ(dialog->m_StoneSerial, 0u) << "the removal event refreshes the dialog";
  EXPECT_FALSE(dialog->W(CUiItemSmithing::WID_STONE)->TestFlag(ui::UIFLAG_DRAGOUT_MOVE, false));
  // Dragging the target out onto nothing empties the slot and unlocks it.
  dialog->OnSlotDragNull(dialog->W(CUiItemSmithing::WID_TARGET), nullptr);
  EXPECT_EQ(dialog->m_TargetSerial, 0u);
  EXPECT_FALSE(Locked(0, 0, 3));
  // Closing unlocks; the serials stay until the next Show.
  DropTarget(0, 0, 0);
  dialog->Hide();
  EXPECT_FALSE(Locked(0, 0, 0));
  EXPECT_EQ(dialog->m_TargetSerial, sword->m_Serial);
  dialog->Show();
  EXPECT_EQ(dialog->m_TargetSerial, 0u);
}

TEST_F(SmithingTest, LuckItemsMustFitTheTargetAndEachTakesOneSlot) {
  CItemInstance* sword = Give(SWORD, 0, 0, 0);
  CItemInstance* ranged = Give(RANGED_LUCK, 0, 0, 1);
  CItemInstance* luck = Give(LUCK, 0, 0, 2);
  CItemInstance* spare = Give(SWORD, 0, 0, 3);
  ASSERT_TRUE(sword && ranged && luck && spare);
  // The window 3..5 on the target's next level: levels 2 to 4 only.
  struct {
    int level;
    bool fits;
  } windows[] = {{1, false}, {2, true}, {4, true}, {5, false}};
  for (const auto& w : windows) {
    sword->m_SmithLevel = static_cast<uint8_t>(w.level);
    EXPECT_EQ(dialog->CanUseLuckItem(sword, ranged, true), w.fits) << w.level;
  }
  // One number (or three) is no window.
  classes->Add(RANGED_LUCK).m_InitValue = "3";
  sword->m_SmithLevel = 9;
  EXPECT_TRUE(dialog->CanUseLuckItem(sword, ranged, true));
  classes->Add(RANGED_LUCK).m_InitValue = "3;5;7";
  EXPECT_TRUE(dialog->CanUseLuckItem(sword, ranged, true));
  // The kind list: a helm (4) and a sword (1) are listed, a mount is not.
  classes->Add(RANGED_LUCK).m_OtherParam3 = "4";
  EXPECT_FALSE(dialog->CanUseLuckItem(sword, ranged, true));
  // The need level against the stone's range: a notice unless quiet.
  classes->Add(LUCK).m_MinLevel = 30;
  EXPECT_FALSE(dialog->CanUseLuckItem(sword, luck, true));
  EXPECT_TRUE(Notices().empty());
  EXPECT_FALSE(dialog->CanUseLuckItem(sword, luck, false));
  EXPECT_EQ(Notices(), std::vector<std::string>{"chat sysmsg 7 17 Luck stone level"});
  classes->Add(LUCK).m_MinLevel = 1;
  // A smithed item as luck item: quietly never, else not below the target.
  sword->m_SmithLevel = 3;
  spare->m_SmithLevel = 2;
  CallLog().clear();
  EXPECT_FALSE(dialog->CanUseLuckItem(sword, spare, true));
  EXPECT_FALSE(dialog->CanUseLuckItem(sword, spare, false));
  EXPECT_EQ(Notices(), std::vector<std::string>{"chat sysmsg 7 17 Luck item too low"});
  spare->m_SmithLevel = 3;
  EXPECT_TRUE(dialog->CanUseLuckItem(sword, spare, false));

  // Drops: no target, no luck item.
  DropLuck(0, 0, 0, 2);
  EXPECT_EQ(dialog->m_LuckSerials[0], 0u);
  DropTarget(0, 0, 0);
  DropLuck(0, 0, 0, 2);
  EXPECT_EQ(dialog->m_LuckSerials[0], luck->m_Serial);
  EXPECT_TRUE(Locked(0, 0, 2));
  // The same stone on a second slot is ignored.
  DropLuck(1, 0, 0, 2);
  EXPECT_EQ(dialog->m_LuckSerials[1], 0u);
  // A smithed item asks first; OK places it.
  DropLuck(1, 0, 0, 3);
  EXPECT_EQ(dialog->m_LuckSerials[1], 0u);
  ASSERT_GT(g_pUiMain->GetMessageBoxCount(), 0u);
  ui::EvUiMessageBox* box = g_pUiMain->GetMessageBox(g_pUiMain->GetMessageBoxCount() - 1);
  EXPECT_EQ(box->GetMessage()->getText(), "Use Sword?");
  box->ConfirmOk();
  EXPECT_EQ(dialog->m_LuckSerials[1], spare->m_Serial);
  // A new item on a filled slot replaces the old one, which is unlocked.
  CItemInstance* luck2 = Give(LUCK, 0, 1, 0);
  DropLuck(0, 0, 1, 0);
  EXPECT_EQ(dialog->m_LuckSerials[0], luck2->m_Serial);
  EXPECT_FALSE(Locked(0, 0, 2));
  EXPECT_TRUE(Locked(0, 1, 0));
}

TEST_F(SmithingTest, StartChecksSendsTheSixSerialsAndTheResultEndsTheRun) {
  CItemInstance* sword = Give(SWORD, 0, 0, 0);
  CItemInstance* stone = Give(STONE, 0, 0, 1);
  CItemInstance* luck = Give(LUCK, 0, 0, 2);
  ASSERT_TRUE(sword && stone && luck);
  dialog->StartSmithing();
  EXPECT_EQ(Notices(), std::vector<std::string>{"chat sysmsg 7 17 No target"});
  DropTarget(0, 0, 0);
  CallLog().clear();
  dialog->StartSmithing();
  EXPECT_EQ(Notices(), std::vector<std::string>{"chat sysmsg 7 17 No stone"});
  DropStone(0, 0, 1);
  DropLuck(2, 0, 0, 2);
  // Within the trade protection.
  user->m_enterWorldTime = 100000;
  CallLog().clear();
  dialog->StartSmithing();
  EXPECT_EQ(Notices(), std::vector<std::string>{"chat sysmsg 7 17 Wait 10 minutes"});
  user->m_enterWorldTime = 1;
  // The shared check's refusal text.
  user->SetMoney(10);
  CallLog().clear();
  dialog->StartSmithing();
  EXPECT_EQ(Notices(), std::vector<std::string>{"chat sysmsg 7 17 Too poor"});
  EXPECT_TRUE(sender.sent.empty());
  user->SetMoney(1000000);
  // The cancel button does nothing while nothing runs.
  dialog->StopSmithing();
  EXPECT_TRUE(sender.sent.empty());
  s_smithNow = 5000;
  dialog->StartSmithing();
  ASSERT_EQ(SentNames(), std::vector<std::string>{"cev_item_smithing"});
  EXPECT_EQ(Serials(0), (std::vector<uint32_t>{sword->m_Serial, stone->m_Serial, 0, 0, luck->m_Serial, 0}));
  EXPECT_EQ(dialog->m_StartTime, 5000u);
  EXPECT_EQ(dialog->m_AttemptLevel, 1u);
  EXPECT_FALSE(dialog->W(CUiItemSmithing::WID_OK)->getEnable());
  // The bar fills over two seconds with the level tried.
  s_smithNow = 6000;
  dialog->Update(16);
  auto* bar = dynamic_cast<ui::EvUiProgressBar*>(dialog->W(CUiItemSmithing::WID_PROGRESS));
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->getVisible());
  EXPECT_DOUBLE_EQ(bar->GetValue(), 0.5);
  EXPECT_EQ(bar->getText(), "Trying +1");
  // Cancel sends the stop; the run waits for the result.
  dialog->StopSmithing();
  EXPECT_EQ(SentNames(), (std::vector<std::string>{"cev_item_smithing", "cev_item_stop_smithing"}));
  EXPECT_NE(dialog->m_StartTime, 0u);
  items->Event_ItemSmithingResult(true);
  EXPECT_EQ(dialog->m_StartTime, 0u);
  EXPECT_TRUE(dialog->W(CUiItemSmithing::WID_OK)->getEnable());
  EXPECT_FALSE(dialog->W(CUiItemSmithing::WID_PROGRESS)->getVisible());
  // A result with nothing running is harmless.
  items->Event_ItemSmithingResult(false);
  EXPECT_EQ(sender.sent.size(), 2u);
  // Closing during a request sends the stop once.
  dialog->StartSmithing();
  sender.sent.clear();
  dialog->Hide();
  EXPECT_EQ(SentNames(), std::vector<std::string>{"cev_item_stop_smithing"});
}

TEST_F(SmithingTest, TheAutomaticRunTakesStonesInBagOrderAndStopsForEachReason) {
  CItemInstance* sword = Give(SWORD, 0, 0, 0);
  CItemInstance* high = Give(HIGH_STONE, 0, 0, 1);  // never fits a level-20 target
  CItemInstance* stone1 = Give(STONE, 0, 0, 2);
  CItemInstance* stone2 = Give(STONE, 0, 1, 0);
  CItemInstance* luck1 = Give(LUCK, 0, 2, 0);
  CItemInstance* luck2 = Give(LUCK, 0, 1, 5);
  ASSERT_TRUE(sword && high && stone1 && stone2 && luck1 && luck2);
  auto* levels = dynamic_cast<ui::EvUiComboBox*>(dialog->W(CUiItemSmithing::WID_LEVEL));
  auto* counts = dynamic_cast<ui::EvUiComboBox*>(dialog->W(CUiItemSmithing::WID_LUCKCOUNT));
  ASSERT_TRUE(levels && counts);
  dialog->OnAutoClick(nullptr, nullptr);
  EXPECT_EQ(Notices(), std::vector<std::string>{"chat sysmsg 7 17 No target"});
  DropTarget(0, 0, 0);
  dialog->OnAutoClick(nullptr, nullptr);
  EXPECT_TRUE(dialog->W(CUiItemSmithing::WID_AUTOFORM)->getVisible());
  EXPECT_FALSE(dialog->W(CUiItemSmithing::WID_AUTO)->getEnable());
  // Target level 2 with two luck stones, which a level below 3 does not use.
  levels->Select(1);
  counts->Select(2);
  dialog->StartAuto();
  EXPECT_FALSE(dialog->W(CUiItemSmithing::WID_AUTOFORM)->getVisible());
  ASSERT_EQ(SentNames(), std::vector<std::string>{"cev_item_smithing"});
  EXPECT_EQ(Serials(0), (std::vector<uint32_t>{sword->m_Serial, stone1->m_Serial, 0, 0, 0, 0}));
  EXPECT_EQ(dialog->W(CUiItemSmithing::WID_NOWLEV)->getText(), "Now +0");
  EXPECT_EQ(dialog->W(CUiItemSmithing::WID_ENDLEV)->getText(), "Up to +2");
  // Success: the server raised the level and used the stone; the next step
  // takes the next stone.
  sword->m_SmithLevel = 1;
  user->GetBag()->RemoveItemAt(0, 0, 2, true, 0);
  items->Event_ItemSmithingResult(true);
  ASSERT_EQ(sender.sent.size(), 2u);
  EXPECT_EQ(Serials(1), (std::vector<uint32_t>{sword->m_Serial, stone2->m_Serial, 0, 0, 0, 0}));
  // The level reached ends the run.
  sword->m_SmithLevel = 2;
  CallLog().clear();
  items->Event_ItemSmithingResult(true);
  EXPECT_EQ(sender.sent.size(), 2u);
  EXPECT_EQ(Notices(), std::vector<std::string>{"chat sysmsg 7 17 Level reached"});
  EXPECT_EQ(dialog->m_AutoTargetLevel, 0u);
  EXPECT_EQ(dialog->W(CUiItemSmithing::WID_NOWLEV)->getText(), "Now +2");
  EXPECT_EQ(dialog->m_StartTime, 0u);

  // From level 3 the luck stones count: both, in bag order (row 1 before row 2).
  sword->m_SmithLevel = 3;
  levels->Select(5);
  counts->Select(2);
  dialog->StartAuto();
  ASSERT_EQ(sender.sent.size(), 3u);
  EXPECT_EQ(Serials(2), (std::vector<uint32_t>{sword->m_Serial, stone2->m_Serial, luck2->m_Serial,
                                               luck1->m_Serial, 0, 0}));
  // Three wanted, two held: the step fails and empties the slots.
  counts->Select(3);
  CallLog().clear();
  dialog->m_StartTime = 0;
  dialog->StartAuto();
  EXPECT_EQ(sender.sent.size(), 3u);
  EXPECT_EQ(Notices(), std::vector<std::string>{"chat sysmsg 7 17 Too few luck stones"});
  EXPECT_EQ(dialog->m_StoneSerial, 0u);
  EXPECT_FALSE(dialog->m_bAuto);
  // No stone left at all.
  user->GetBag()->RemoveItemAt(0, 1, 0, true, 0);
  counts->Select(0);
  CallLog().clear();
  dialog->StartAuto();
  EXPECT_EQ(Notices(), std::vector<std::string>{"chat sysmsg 7 17 No stone left"});
  // A level not above the target's is refused before anything.
  levels->Select(0);
  CallLog().clear();
  dialog->StartAuto();
  EXPECT_EQ(Notices(), std::vector<std::string>{"chat sysmsg 7 17 Choose a higher level"});
  // A kind-2 target is taken, but its step fails without a notice.
  classes->Add(SWORD).m_Type = 2;
  levels->Select(5);
  Give(STONE, 0, 3, 3);
  CallLog().clear();
  dialog->StartAuto();
  EXPECT_TRUE(Notices().empty());
  EXPECT_EQ(sender.sent.size(), 3u);
}

TEST_F(SmithingTest, TheTickedBoxTakesOneLuckStonePreferringAWindowedOneAndResultsAreHeard) {
  CGsItemClt::s_bItemSmithingShowSelectLuckStone = false;
  ASSERT_TRUE(dialog->Init());
  EXPECT_FALSE(dialog->W(CUiItemSmithing::WID_LUCKCOUNT)->TestFlag(ui::UIFLAG_SHOW, false));
  EXPECT_TRUE(dialog->W(CUiItemSmithing::WID_BLESSING)->TestFlag(ui::UIFLAG_SHOW, false));
  CItemInstance* sword = Give(SWORD, 0, 0, 0);
  CItemInstance* stone = Give(STONE, 0, 0, 1);
  CItemInstance* plain = Give(LUCK, 0, 0, 2);
  CItemInstance* windowed = Give(RANGED_LUCK, 0, 1, 0);
  ASSERT_TRUE(sword && stone && plain && windowed);
  sword->m_SmithLevel = 2;  // next level 3 lies in the window 3..5
  DropTarget(0, 0, 0);
  dialog->OnAutoClick(nullptr, nullptr);
  dynamic_cast<ui::EvUiComboBox*>(dialog->W(CUiItemSmithing::WID_LEVEL))->Select(4);
  auto* box = dynamic_cast<ui::EvUiCheckButton*>(dialog->W(CUiItemSmithing::WID_AUTOUSE));
  ASSERT_NE(box, nullptr);
  box->SetChecked(true);
  dialog->StartAuto();
  ASSERT_EQ(SentNames(), std::vector<std::string>{"cev_item_smithing"});
  EXPECT_EQ(Serials(0), (std::vector<uint32_t>{sword->m_Serial, stone->m_Serial, windowed->m_Serial, 0, 0, 0}));
  EXPECT_EQ(dialog->m_AutoLuckCount, 1u);

  // The outcome's sound, on a sound engine over the silent driver.
  const char* old = getenv("SDL_AUDIODRIVER");
  const std::string driver = old ? old : "";
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  clienttest::Put("audio/CreatOK.wav", audiotest::TinyWav());
  clienttest::Put("audio/CreatFalse.wav", audiotest::TinyWav());
  auto* sound = new ev_audio::EvSound();
  ev_base::EvIni ini;
  ini.LoadString("");
  ASSERT_TRUE(sound->Init(ini));
  const int before = sound->GetPlayCount();
  // Cancelled: the pending result ends the run and is heard.
  dialog->StopSmithing();
  EXPECT_FALSE(dialog->m_bAuto);
  items->Event_ItemSmithingResult(false);
  EXPECT_EQ(dialog->m_StartTime, 0u);
  EXPECT_EQ(sender.sent.size(), 2u) << "the request and its stop, no next step";
  EXPECT_EQ(sound->GetPlayCount(), before + (sound->HasDevice() ? 1 : 0)) << "heard once, where a driver exists";
  sound->Shutdown();
  delete sound;
  if (driver.empty())
    unsetenv("SDL_AUDIODRIVER");
  else
    setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
}

}  // namespace itemclt
