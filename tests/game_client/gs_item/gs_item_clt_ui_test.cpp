// The inventory window: its frame for the bag count, drops between slots
// and from the equipment, and the split of a stack.
#include <string>
#include <vector>

#include "client_events.h"
#include "gs_item/gs_item_clt_ui.h"
#include "gs_item/item_operator_clt.h"
#include "item_client_fixture.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_events.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_events.h"
#include "ui/ui_layer_world.h"

namespace itemclt {
namespace {

bool ShiftHeld() { return true; }
bool ShiftFree() { return false; }

// Takes every drop on a bag slot, as a trade window would.
class DropTaker : public ev_base::EvObject {
  EV_OBJECT_DECLARE(DropTaker)

 public:
  ~DropTaker() override { FreeAllSubscriptions(this); }
  void OnDragIn(int32_t, int32_t, int32_t, void* handled) {
    if (take) *static_cast<uint8_t*>(handled) = 1;
  }
  bool take = false;
};
EV_OBJECT_IMPLEMENT(DropTaker, ev_base::EvObject, 0, nullptr)

class UiItemTest : public ItemClientTest {
 protected:
  void SetUp() override {
    ItemClientTest::SetUp();
    ASSERT_NE(StartItems(), nullptr) << All();
    MakeLocalUser();
    inventory = items->GetUiItem();
    op = items->GetItemOperator();
    ASSERT_TRUE(inventory && op);
    CUiItem::s_pfnShiftDown = &ShiftFree;
  }
  void TearDown() override {
    CUiItem::s_pfnShiftDown = &ShiftFree;
    ItemClientTest::TearDown();
  }
  // Drops what was dragged from the source button on the target button.
  void Drop(ui::EvUiWidget* source, ui::EvUiWidget* target) {
    ASSERT_TRUE(source && target);
    inventory->OnSlotDragOut(source, nullptr);
    ui::SUiEvent event(0);
    event.Arg1 = reinterpret_cast<uintptr_t>(source);
    inventory->OnSlotDragIn(target, &event);
    inventory->OnAnyDrop(target, &event);
  }
  ui::EvUiWidget* Slot(int bag, int row, int column) { return inventory->GetSlotButton(bag, row, column); }
  std::vector<uint8_t> Body(size_t i) const { return i < sender.sent.size() ? sender.sent[i].body : std::vector<uint8_t>(); }

  CUiItem* inventory = nullptr;
  CItemOperator_Clt* op = nullptr;
};

}  // namespace

TEST_F(UiItemTest, TheFrameGrowsWithTheBagsAndShowsTheirRowsOnTheCommonPage) {
  struct {
    int bags;
    int32_t height;
    int rowsShown;
  } cases[] = {{2, 340, 0}, {3, 386, 1}, {4, 422, 2}, {7, 530, 5}};
  for (const auto& c : cases) {
    while (user->GetBag()->GetBagCount() < c.bags) user->GetBag()->AddBag(new CItemBag(1, 6));
    while (user->GetBag()->GetBagCount() > c.bags) user->GetBag()->RemoveBag(user->GetBag()->GetBagCount() - 1);
    EXPECT_EQ(CUiItem::FrameHeight(c.bags), c.height);
    inventory->OnCommonPage(nullptr, nullptr);
    const ui::SUiRect& r = inventory->GetFrame()->GetRect();
    EXPECT_EQ(r.bottom - r.top, c.height) << c.bags;
    EXPECT_TRUE(inventory->GetPageForm(0)->TestFlag(ui::UIFLAG_SHOW, false));
    EXPECT_FALSE(inventory->GetPageForm(1)->TestFlag(ui::UIFLAG_SHOW, false));
    for (int k = 0; k < CUiItem::BAG_ROWS; ++k)
      EXPECT_EQ(inventory->GetBagRowForm(k)->TestFlag(ui::UIFLAG_SHOW, false), k < c.rowsShown) << c.bags << "/" << k;
  }
  // The task page shows bag 1 only.
  inventory->OnTaskPage(nullptr, nullptr);
  EXPECT_FALSE(inventory->GetPageForm(0)->TestFlag(ui::UIFLAG_SHOW, false));
  EXPECT_TRUE(inventory->GetPageForm(1)->TestFlag(ui::UIFLAG_SHOW, false));
  for (int k = 0; k < CUiItem::BAG_ROWS; ++k) EXPECT_FALSE(inventory->GetBagRowForm(k)->TestFlag(ui::UIFLAG_SHOW, false));
}

TEST_F(UiItemTest, SlotButtonsExistOnlyForTheShownPositions) {
  int bag, row, column;
  inventory->FindGridOfWidget(Slot(3, 0, 5), &bag, &row, &column);
  EXPECT_EQ(bag * 100 + row * 10 + column, 305);
  EXPECT_EQ(Slot(2, 1, 0), nullptr);
  EXPECT_EQ(Slot(7, 0, 0), nullptr);
  EXPECT_EQ(Slot(0, 5, 0), nullptr);
  inventory->FindGridOfWidget(inventory->GetFrame(), &bag, &row, &column);
  EXPECT_EQ(bag, -1);
  EXPECT_EQ(inventory->FindEquipSlotOfWidget(inventory->GetEquipButton(12)), 12);
  EXPECT_EQ(inventory->FindEquipSlotOfWidget(Slot(0, 0, 0)), -1);
  // Positions without a button are ignored by the redraws.
  inventory->RefreshSlot(15, 5, 5);
  inventory->RefreshSlot(-1, 0, 0);
  inventory->RefreshEquipSlot(13);
  // The slot template is hidden; every made slot shows with its page.
  for (ui::EvUiWidget* slot : {Slot(0, 0, 0), Slot(0, 4, 5), Slot(3, 0, 5)}) {
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(slot->TestFlag(ui::UIFLAG_SHOW, false));
  }
}

TEST_F(UiItemTest, DropsBetweenSlotsMoveAndDropsFromTheEquipmentUnequip) {
  ASSERT_NE(Give(SWORD, 0, 0, 0), nullptr);
  ASSERT_NE(Give(HELM, 0, 0, 1), nullptr);
  CItemInstance* worn = NewItem(SWORD);
  ASSERT_TRUE(user->GetEquipments()->EquipAt(worn, 0, false, 0));
  inventory->Refresh();
  struct {
    ui::EvUiWidget* source;
    ui::EvUiWidget* target;
    const char* sent;
    std::vector<uint8_t> body;
  } cases[] = {
      {Slot(0, 0, 0), Slot(0, 4, 5), "cev_move_items", {0, 0, 0, 0, 4, 5}},
      {Slot(0, 0, 0), Slot(0, 0, 1), "cev_move_items", {0, 0, 0, 0, 0, 1}},
      {Slot(0, 0, 0), Slot(0, 0, 0), nullptr, {}},  // on itself
      {inventory->GetEquipButton(0), Slot(1, 2, 3), "cev_unequip_a_item", {0, 1, 2, 3}},
      {inventory->GetEquipButton(0), Slot(0, 0, 1), nullptr, {}},  // onto an occupied slot
  };
  for (const auto& c : cases) {
    sender.sent.clear();
    Drop(c.source, c.target);
    if (!c.sent) {
      EXPECT_TRUE(sender.sent.empty()) << SentNames()[0];
      continue;
    }
    ASSERT_EQ(SentNames(), std::vector<std::string>{c.sent});
    EXPECT_EQ(Body(0), c.body) << c.sent;
  }
  // A locked source or target refuses the drop.
  op->LockGrid(0, 0, 0);
  sender.sent.clear();
  Drop(Slot(0, 0, 1), Slot(0, 0, 0));
  Drop(Slot(0, 0, 0), Slot(0, 3, 3));
  EXPECT_TRUE(sender.sent.empty());
  op->UnlockGrid(0, 0, 0);
  op->LockEquip(0);
  Drop(inventory->GetEquipButton(0), Slot(1, 2, 3));
  EXPECT_TRUE(sender.sent.empty());
  // A window that takes the drop stops it.
  DropTaker taker;
  taker.take = true;
  GetEventBroadcast()->Subscribe(&g_evCevItemLDragIn, &taker, EV_HANDLER(&DropTaker::OnDragIn));
  Drop(Slot(0, 0, 1), Slot(0, 3, 3));
  EXPECT_TRUE(sender.sent.empty());
}

TEST_F(UiItemTest, ASplitCountsWithinTheStackAndDividesOnTheDrop) {
  ASSERT_NE(Give(POTION, 0, 0, 0, 5), nullptr);
  ASSERT_NE(Give(POTION, 0, 0, 1, 1), nullptr);
  inventory->Refresh();
  CUiItem::s_pfnShiftDown = &ShiftHeld;
  // A stack of one does not split.
  inventory->OnSlotLClick(Slot(0, 0, 1), nullptr);
  EXPECT_EQ(inventory->m_BreakSerial, 0u);
  inventory->OnSlotLClick(Slot(0, 0, 0), nullptr);
  ASSERT_NE(inventory->m_BreakSerial, 0u);
  EXPECT_EQ(inventory->m_BreakCount, 1);
  EXPECT_TRUE(inventory->GetBreakDialog()->getVisible());
  EXPECT_TRUE(op->IsGridLocked(0, 0, 0));
  struct {
    bool more;
    int times;
    int32_t count;
  } steps[] = {{false, 1, 1}, {true, 1, 2}, {true, 10, 4}, {false, 2, 2}, {true, 2, 4}};
  for (const auto& s : steps) {
    for (int i = 0; i < s.times; ++i)
      s.more ? inventory->OnBreakMore(nullptr, nullptr) : inventory->OnBreakLess(nullptr, nullptr);
    EXPECT_EQ(inventory->m_BreakCount, s.count);
    EXPECT_EQ(inventory->m_pBreakCountText->getText(), std::to_string(s.count));
  }
  // OK: the dialog hides, the split stays pending; the drop divides.
  inventory->OnBreakOk(nullptr, nullptr);
  EXPECT_FALSE(inventory->GetBreakDialog()->getVisible());
  EXPECT_NE(inventory->m_BreakSerial, 0u);
  CUiItem::s_pfnShiftDown = &ShiftFree;
  ui::SUiEvent event(0);
  event.Arg1 = reinterpret_cast<uintptr_t>(Slot(0, 0, 0));
  inventory->OnSlotDragIn(Slot(0, 2, 2), &event);
  ASSERT_EQ(SentNames(), std::vector<std::string>{"cev_divide_a_item"});
  EXPECT_EQ(Body(0), (std::vector<uint8_t>{0, 0, 0, 0, 2, 2, 4}));
  EXPECT_EQ(inventory->m_BreakSerial, 0u);
  EXPECT_FALSE(op->IsGridLocked(0, 0, 0));
  // A split closed with its button is cancelled and unlocks the slot.
  CUiItem::s_pfnShiftDown = &ShiftHeld;
  inventory->OnSlotLClick(Slot(0, 0, 0), nullptr);
  EXPECT_TRUE(op->IsGridLocked(0, 0, 0));
  inventory->OnBreakClose(nullptr, nullptr);
  EXPECT_EQ(inventory->m_BreakSerial, 0u);
  EXPECT_FALSE(op->IsGridLocked(0, 0, 0));
  EXPECT_EQ(sender.sent.size(), 1u);
}

TEST_F(UiItemTest, TheRightClickOnAnEquipmentSlotUnequipsUnlessLocked) {
  CItemInstance* worn = NewItem(HELM);
  ASSERT_TRUE(user->GetEquipments()->EquipAt(worn, 1, false, 0));
  inventory->OnEquipRClick(inventory->GetEquipButton(1), nullptr);
  ASSERT_EQ(SentNames(), std::vector<std::string>{"cev_unequip_a_item"});
  EXPECT_EQ(Body(0), (std::vector<uint8_t>{1, 0xFF, 0xFF, 0xFF}));
  op->LockEquip(1);
  inventory->OnEquipRClick(inventory->GetEquipButton(1), nullptr);
  EXPECT_EQ(sender.sent.size(), 1u);
}

// "ToggleItem" opens and closes the inventory for the key (1) and the
// button (4) only.
TEST_F(UiItemTest, ToggleItemActsForTheKeyAndTheButtonOnly) {
  inventory->Hide();
  const struct {
    int32_t kind;
    bool shown;
  } steps[] = {{2, false}, {3, false}, {1, true}, {2, true}, {3, true}, {4, false}, {4, true}, {1, false}};
  for (const auto& s : steps) {
    GetEventBroadcast()->BroadcastEvent1(&g_evToggleItem, EvArg('i', s.kind));
    EXPECT_EQ(inventory->IsShown(), s.shown) << s.kind;
  }
}

// Escape in the world layer hides the inventory and the split dialog; the
// split hidden that way is cancelled and its slot unlocked.
TEST_F(UiItemTest, EscapeHidesTheWindowAndCancelsAnOpenSplit) {
  UiLayerWorld* world = GetUiLayerWorld();
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(world->GetEscapeWindows().count(inventory->GetBreakDialog()), 1u);
  ASSERT_NE(Give(POTION, 0, 0, 0, 5), nullptr);
  inventory->Show();
  ASSERT_TRUE(inventory->IsShown());
  CUiItem::s_pfnShiftDown = &ShiftHeld;
  inventory->OnSlotLClick(Slot(0, 0, 0), nullptr);
  ASSERT_TRUE(inventory->GetBreakDialog()->getVisible());
  ASSERT_TRUE(op->IsGridLocked(0, 0, 0));
  world->OnKeyDown(27);
  EXPECT_FALSE(inventory->IsShown());
  EXPECT_FALSE(inventory->GetBreakDialog()->getVisible());
  EXPECT_EQ(inventory->m_BreakSerial, 0u);
  EXPECT_FALSE(op->IsGridLocked(0, 0, 0));
}

}  // namespace itemclt

#include "base/core/ev_event.h"
#include "shared/gs_business/business_events.h"
#include "shared/gs_chat/chat_events.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_records.h"
#include "shared/misc/game_expression.h"
#include "ui/ui_main.h"
#include <evplat/win32/kernel.h>

namespace itemclt {
namespace {

// Keeps the items linked into chat and the trade slots given back.
class ItemListener : public ev_base::EvObject {
  EV_OBJECT_DECLARE(ItemListener)

 public:
  ~ItemListener() override { FreeAllSubscriptions(this); }
  void OnLinked(void* item) { linked.push_back(item); }
  void OnErased(uint32_t param) { erased.push_back(param); }
  std::vector<void*> linked;
  std::vector<uint32_t> erased;
};
EV_OBJECT_IMPLEMENT(ItemListener, ev_base::EvObject, 0, nullptr)

}  // namespace

// Shift and a left click with the chat shown link the item into chat (a bag
// slot or a worn part) and never open the split; a locked slot links nothing.
TEST_F(UiItemTest, AShiftClickWithTheChatShownLinksTheItemIntoChat) {
  CItemInstance* stack = Give(POTION, 0, 0, 0, 5);
  ASSERT_NE(stack, nullptr);
  CItemInstance* worn = NewItem(HELM);
  ASSERT_TRUE(user->GetEquipments()->EquipAt(worn, 1, false, 0));
  inventory->Refresh();
  ui::EvUiWidget* chat = clienttest::FindUiWidget("layWorld.frChat");
  ASSERT_NE(chat, nullptr);
  chat->Show();
  ItemListener listener;
  GetEventBroadcast()->Subscribe(&g_evDisplayItemInChat, &listener, EV_HANDLER(&ItemListener::OnLinked));
  CUiItem::s_pfnShiftDown = &ShiftHeld;
  inventory->OnSlotLClick(Slot(0, 0, 0), nullptr);
  EXPECT_EQ(listener.linked, std::vector<void*>{stack});
  EXPECT_EQ(inventory->m_BreakSerial, 0u) << "no split while the chat shows";
  inventory->OnEquipLClick(inventory->GetEquipButton(1), nullptr);
  EXPECT_EQ(listener.linked, (std::vector<void*>{stack, worn}));
  op->LockGrid(0, 0, 0);
  op->LockEquip(1);
  inventory->OnSlotLClick(Slot(0, 0, 0), nullptr);
  inventory->OnEquipLClick(inventory->GetEquipButton(1), nullptr);
  EXPECT_EQ(listener.linked.size(), 2u);
  op->UnlockGrid(0, 0, 0);
  op->UnlockEquip(1);
  // Without Shift, or with the chat hidden, nothing is linked.
  CUiItem::s_pfnShiftDown = &ShiftFree;
  inventory->OnSlotLClick(Slot(0, 0, 0), nullptr);
  inventory->OnEquipLClick(inventory->GetEquipButton(1), nullptr);
  chat->Hide();
  CUiItem::s_pfnShiftDown = &ShiftHeld;
  inventory->OnEquipLClick(inventory->GetEquipButton(1), nullptr);
  EXPECT_EQ(listener.linked.size(), 2u);
  inventory->OnSlotLClick(Slot(0, 0, 0), nullptr);
  EXPECT_EQ(listener.linked.size(), 2u);
  EXPECT_NE(inventory->m_BreakSerial, 0u) << "the split opens instead";
  inventory->OnBreakClose(nullptr, nullptr);
}

// A drag from the trade window (kind 11) gives its slot back to the trade
// window and goes on as any drop.
TEST_F(UiItemTest, ADropFromTheTradeWindowGivesItsTradeSlotBack) {
  ASSERT_NE(Give(SWORD, 0, 0, 0), nullptr);
  inventory->Refresh();
  ItemListener listener;
  GetEventBroadcast()->Subscribe(&g_evC2CEraseTradeItem, &listener, EV_HANDLER(&ItemListener::OnErased));
  ui::EvUiWidget tradeSlot;
  tradeSlot.SetParam1(3);
  SDragSlot drag;
  drag.kind = 11;
  SetDragSlot(drag, &tradeSlot);
  ui::SUiEvent event(0);
  event.Arg1 = reinterpret_cast<uintptr_t>(&tradeSlot);
  inventory->OnSlotDragIn(Slot(0, 2, 2), &event);
  EXPECT_EQ(listener.erased, std::vector<uint32_t>{3});
  EXPECT_TRUE(sender.sent.empty());
  // A bag item dragged the same way still moves, after the trade slot is freed.
  inventory->OnSlotDragOut(Slot(0, 0, 0), nullptr);
  drag.kind = 11;
  SetDragSlot(drag, Slot(0, 0, 0));
  event.Arg1 = reinterpret_cast<uintptr_t>(Slot(0, 0, 0));
  inventory->OnSlotDragIn(Slot(0, 2, 2), &event);
  EXPECT_EQ(listener.erased.size(), 2u);
  EXPECT_EQ(SentNames(), std::vector<std::string>{"cev_move_items"});
  // Any other kind frees nothing.
  sender.sent.clear();
  drag.kind = 2;
  SetDragSlot(drag, &tradeSlot);
  event.Arg1 = reinterpret_cast<uintptr_t>(&tradeSlot);
  inventory->OnSlotDragIn(Slot(0, 2, 2), &event);
  EXPECT_EQ(listener.erased.size(), 2u);
  SetDragSlot(SDragSlot(), nullptr);
}

// A buff with Special 5, 6 or 7 keeps every worn part on; any other lets
// the right click take it off.
TEST_F(UiItemTest, ABuffWithSpecialFiveSixOrSevenKeepsTheEquipmentOn) {
  CItemInstance* worn = NewItem(HELM);
  ASSERT_TRUE(user->GetEquipments()->EquipAt(worn, 1, false, 0));
  CSkillContainer* skills = user->GetSkills();
  ASSERT_NE(skills, nullptr);
  struct {
    int32_t special;
    bool sent;
  } cases[] = {{5, false}, {6, false}, {7, false}, {4, true}, {0, true}, {8, true}};
  for (const auto& c : cases) {
    CBuffClass buffClass;
    buffClass.ID = 70;
    buffClass.Release.Special = c.special;
    auto* buff = new CBuffInstance();
    buff->m_id = 70;
    buff->m_pClass = &buffClass;
    ASSERT_TRUE(skills->AddBuff(buff, 1)) << c.special;
    sender.sent.clear();
    inventory->OnEquipRClick(inventory->GetEquipButton(1), nullptr);
    EXPECT_EQ(!sender.sent.empty(), c.sent) << c.special;
    ASSERT_TRUE(skills->RemoveBuff(70)) << c.special;
  }
}

// The cool-down cover of a usable item: its own cool-down over the
// duration its "CDTime" gives (a duration below 1, a float truncated to 0
// among them, keeps the cover as it was), else the public cool-down.
TEST_F(UiItemTest, TheCoolDownCoverFollowsTheItemsDurationOrThePublicCoolDown) {
  CItemInstance* potion = Give(POTION, 0, 0, 0, 2);
  CItemInstance* sword = Give(SWORD, 0, 0, 1);
  ASSERT_TRUE(potion && sword);
  inventory->Show();
  inventory->OnCommonPage(nullptr, nullptr);
  ui::EvUiWidget* potionSlot = Slot(0, 0, 0);
  ui::EvUiWidget* swordSlot = Slot(0, 0, 1);
  CItemClass& potionClass = classes->Add(POTION);
  CSkillContainer* skills = user->GetSkills();
  ASSERT_NE(skills, nullptr);
  skills->m_publicCdEnd = 0;
  skills->m_publicCdLength = 0;
  struct {
    const char* cdTime;   // null: none
    int32_t left;         // ms of the item's own cool-down left, 0: none
    double before, after;
  } cases[] = {
      {"100000", 50000, 0.9, 0.5},
      {"200000", 50000, 0.9, 0.25},
      {"0", 50000, 0.7, 0.7},      // below 1: kept
      {"0.5", 50000, 0.7, 0.7},    // truncated to 0: kept
      {"-3", 50000, 0.7, 0.7},
      {nullptr, 50000, 0.6, 0.6},  // no expression: kept
      {"100000", 0, 0.6, 0.0},     // no cool-down of its own, no public one
  };
  for (const auto& c : cases) {
    potionClass.m_ReleaseParam.CDTime = c.cdTime ? GetGameExpression()->Compile(c.cdTime) : nullptr;
    user->GetBag()->SetItemCd(POTION, c.left ? timeGetTime() + static_cast<uint32_t>(c.left) : 0);
    potionSlot->SetCooldown(c.before);
    swordSlot->SetCooldown(0.4);
    inventory->Update(0);
    EXPECT_NEAR(potionSlot->GetCooldown(), c.after, 0.01) << (c.cdTime ? c.cdTime : "none") << " " << c.left;
    EXPECT_EQ(swordSlot->GetCooldown(), 0.0) << "an item that is not usable has no cover";
  }
  // The public cool-down: a quarter left, then over.
  potionClass.m_ReleaseParam.CDTime = nullptr;
  user->GetBag()->SetItemCd(POTION, 0);
  skills->m_publicCdLength = 200000;
  skills->m_publicCdEnd = timeGetTime() + 50000;
  inventory->Update(0);
  EXPECT_NEAR(potionSlot->GetCooldown(), 0.25, 0.01);
  skills->m_publicCdEnd = timeGetTime() - 10;
  inventory->Update(0);
  EXPECT_EQ(potionSlot->GetCooldown(), 0.0);
}

}  // namespace itemclt
