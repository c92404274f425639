// The client item system: its start-up, the slot locks, the item operator's
// requests, the server's notifications on hand-built records, the order
// grid and the frames placed beside the hint.
#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "client_events.h"
#include "game_client/client_test_support.h"
#include "gs_item/item_operator_clt.h"
#include "gs_misc/gs_misc_clt.h"
#include "item_client_fixture.h"
#include "game_client/order/order_test_support.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/gs_item_soulflash.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_events.h"
#include "shared/gs_item/item_test_system.h"
#include "support/call_log.h"
#include "ui/evui_script.h"
#include "script/ev_script_var.h"
#include "script/ev_lua.h"
#include "script/ui_script_functions.h"
#include "script/ev_lua_bind.h"
#include "ui/evui_desktop.h"
#include "ui/evui_richtext.h"
#include "present/user_operation.h"
#include "ui/evui_widget.h"
#include "gs_item/gs_item_clt_ui.h"
#include "gs_item/gs_item_dialogs_ui.h"
#include "gs_item/gs_item_see_equip_ui.h"
#include "gs_item/gs_item_compose_ui.h"
#include "gs_item/gs_item_enchant_ui.h"
#include "gs_item/gs_item_identify_ui.h"
#include "gs_item/gs_item_soulflash_ui.h"
#include "gs_item/gs_item_smithing_ui.h"
#include "ui/ui_main.h"
#include "local_user.h"
#include "ui/ui_help.h"
#include "ui/ui_events.h"
#include "shared/gs_npc/gs_npc_pet.h"
#include "gs_npc/gs_pet_clt.h"
#include "shared/gs_npc/pet_info.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_system_menu.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "script/ev_lua_bind.h"
#include "ui/ui_message_box.h"
#include "gs_skill/gs_skill_clt.h"
#include "gs_skill/gs_skill_talent_clt_ui_progress.h"

namespace itemclt {
namespace {

// Counts the local item events other clients listen to.
class ItemEventListener : public ev_base::EvObject {
  EV_OBJECT_DECLARE(ItemEventListener)

 public:
  ~ItemEventListener() override { FreeAllSubscriptions(this); }
  void Listen() {
    GetEventBroadcast()->Subscribe(&g_evItemAdded, this, EV_HANDLER(&ItemEventListener::OnAdded));
    GetEventBroadcast()->Subscribe(&g_evItemDeleted, this, EV_HANDLER(&ItemEventListener::OnDeleted));
  }
  void OnAdded(void* item) { added.push_back(item); }
  void OnDeleted(uint32_t itemId) { deleted.push_back(itemId); }
  std::vector<void*> added;
  std::vector<uint32_t> deleted;
};
EV_OBJECT_IMPLEMENT(ItemEventListener, ev_base::EvObject, 0, nullptr)

// The misc system without its tables: its reminder bar over the sample
// world layout is what the item questions use.
class CMiscCltItemTest : public CGameSystemMiscClt {
  EV_OBJECT_DECLARE(CMiscCltItemTest)

 public:
  bool Init(ev_base::EvIni*) override {
    BindRemindBar();
    return true;
  }
  void Exit() override { ClearReminders(); }
};
EV_OBJECT_IMPLEMENT(CMiscCltItemTest, CGameSystemMiscClt, 0, nullptr)

uint32_t s_clock = 0;
uint32_t TestClock() { return s_clock; }

class ItemClientCoreTest : public ItemClientTest {
 protected:
  void SetUp() override {
    ItemClientTest::SetUp();
    withOrders = true;
    moreSystems = "misc = CMiscCltItemTest\n";
    ASSERT_NE(StartItems(), nullptr) << All();
    MakeLocalUser();
    op = items->GetItemOperator();
    ASSERT_NE(op, nullptr);
    listener.Listen();
    savedClock = CItemOperator_Clt::s_pfnClock;
    CItemOperator_Clt::s_pfnClock = &TestClock;
    s_clock = 100000;
  }
  void TearDown() override {
    CItemOperator_Clt::s_pfnClock = savedClock;
    ItemClientTest::TearDown();
  }
  CItemOperator_Clt* op = nullptr;
  uint32_t (*savedClock)() = nullptr;
  ItemEventListener listener;
};

}  // namespace

TEST_F(ItemClientCoreTest, StartsEveryDialogHiddenWithTheOrderCellsAndTheClientSettings) {
  EXPECT_NE(items->GetUiItem(), nullptr);
  for (CUiItemDialog* dialog : std::initializer_list<CUiItemDialog*>{
           items->GetUiItemIdentify(), items->GetUiItemSmithing(), items->GetUiItemCompose(),
           items->GetUiSeeEquipment(), items->GetUiItemEnchant(), items->GetUiSFBirth(), items->GetUiSFPractice()}) {
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->GetFrame(), nullptr);
    EXPECT_FALSE(dialog->IsShown()) << dialog->GetFrame()->GetFullName();
    // Every path of the dialog is bound.
    for (const std::string& path : dialog->Paths()) EXPECT_NE(dialog->GetWidget(path), nullptr) << path;
  }
  EXPECT_FALSE(items->GetUiItem()->IsShown());
  ASSERT_NE(items->GetOrderMatrix(), nullptr);
  for (int i = 0; i < CGsItemClt::ORDER_CELLS; ++i) {
    ASSERT_NE(items->GetOrderCell(i), nullptr) << i;
    EXPECT_EQ(items->GetOrderCell(i)->GetParent(), items->GetOrderMatrix());
  }
  EXPECT_TRUE(ui::EvUiGetDesktop().FindTopRenderWidget(items->GetOrderMatrix()->getId()));
  EXPECT_TRUE(ui::EvUiGetDesktop().FindTopRenderWidget(items->GetEquipCompare(1)->getId()));
  // No item script: both flags false, both texts empty.
  EXPECT_FALSE(CGsItemClt::s_bCanSeeOtherEquipment);
  EXPECT_FALSE(CGsItemClt::s_bItemSmithingShowSelectLuckStone);
  EXPECT_EQ(CGsItemClt::s_strItemSmithingShowModel, "");
  EXPECT_EQ(GetGsItemClt(), items);
}

TEST(ItemFramePlacement, BesideTheAnchorOrOnItsOtherSideAtTheScreenEdges) {
  const ui::SUiRect screen(0, 0, 1023, 767);
  struct {
    ui::SUiRect anchor;
    int32_t w, h;
    int32_t x, y;
  } cases[] = {
      {{100, 100, 339, 299}, 110, 140, 349, 100},   // right of it, tops aligned
      {{800, 100, 999, 299}, 110, 140, 681, 100},   // the right edge: on its left
      {{100, 700, 339, 760}, 110, 140, 349, 621},   // the bottom: bottoms aligned
      {{900, 650, 1010, 760}, 110, 140, 781, 621},  // both
      {{100, 100, 339, 299}, 675, 20, 349, 100},    // ends exactly at the right edge
      {{100, 100, 339, 299}, 676, 20, -585, 100},
      {{100, 100, 339, 299}, 20, 668, 349, 100},    // ends exactly at the bottom
      {{100, 100, 339, 299}, 20, 669, 349, -369},
  };
  for (const auto& c : cases) {
    const ui::SUiPoint p = PlaceBeside(c.anchor, c.w, c.h, screen);
    EXPECT_EQ(p.x, c.x) << c.anchor.left << "," << c.w;
    EXPECT_EQ(p.y, c.y) << c.anchor.top << "," << c.h;
  }
}

TEST_F(ItemClientCoreTest, AGmPlayerMaySeeOtherPlayersEquipmentFromTheFirstUpdate) {
  const bool saved = CGsItemClt::s_bCanSeeOtherEquipment;
  CGsItemClt::s_bCanSeeOtherEquipment = false;
  const bool savedGm = s_PrivCfg[4].isGM;
  s_PrivCfg[4].isGM = false;
  user->SetPrivLevel(4);
  items->Update(16);
  EXPECT_FALSE(CGsItemClt::s_bCanSeeOtherEquipment) << "not a GM";
  s_PrivCfg[4].isGM = true;
  user->SetPrivLevel(4);
  items->Update(16);
  EXPECT_TRUE(CGsItemClt::s_bCanSeeOtherEquipment);
  s_PrivCfg[4].isGM = savedGm;
  user->SetPrivLevel(0);
  CGsItemClt::s_bCanSeeOtherEquipment = saved;
}

TEST_F(ItemClientCoreTest, LockBoundsAnswerLockedOutsideTheTableAndIgnoreTheSetters) {
  struct {
    int bag, row, column;
    bool locked;
  } cases[] = {{16, 0, 0, true}, {0, 6, 0, true}, {0, 0, 6, true}, {-1, 0, 0, true}, {0, -1, 0, true},
               {15, 5, 5, false}, {0, 0, 0, false}};
  for (const auto& c : cases) EXPECT_EQ(op->IsGridLocked(c.bag, c.row, c.column), c.locked) << c.bag << c.row;
  op->LockGrid(16, 0, 0);
  op->LockGrid(-1, 0, 0);
  op->LockGrid(15, 5, 5);
  EXPECT_TRUE(op->IsGridLocked(15, 5, 5));
  op->UnlockGrid(15, 5, 5);
  EXPECT_FALSE(op->IsGridLocked(15, 5, 5));
  EXPECT_TRUE(op->IsEquipLocked(13));
  EXPECT_TRUE(op->IsEquipLocked(-1));
  EXPECT_FALSE(op->IsEquipLocked(0));
  op->LockEquip(0);
  EXPECT_TRUE(op->IsEquipLocked(0));
  op->LockEquip(13);
  op->UnlockEquip(0);
  EXPECT_FALSE(op->IsEquipLocked(0));
  // A serial not in the bags changes nothing; one in the bags locks its slot.
  CItemInstance* sword = Give(SWORD, 0, 1, 2);
  ASSERT_NE(sword, nullptr);
  op->LockItem(sword->m_Serial + 1000);
  EXPECT_FALSE(op->IsGridLocked(0, 1, 2));
  op->LockItem(sword->m_Serial);
  EXPECT_TRUE(op->IsGridLocked(0, 1, 2));
  // The inventory draws a locked slot half transparent and refuses drops.
  ui::EvUiWidget* button = items->GetUiItem()->GetSlotButton(0, 1, 2);
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->TestFlag(ui::UIFLAG_DRAGIN, false));
  op->UnlockItem(sword->m_Serial);
  EXPECT_FALSE(op->IsGridLocked(0, 1, 2));
  EXPECT_TRUE(button->TestFlag(ui::UIFLAG_DRAGIN, false));
}

TEST_F(ItemClientCoreTest, TheEquipGuardHoldsBackTheSamePartForHalfASecond) {
  CItemInstance* sword = Give(SWORD, 0, 0, 0);
  CItemInstance* helm = Give(HELM, 0, 0, 1);
  CItemInstance* flash = Give(SOUL_FLASH, 0, 0, 2);
  ASSERT_TRUE(sword && helm && flash);
  struct {
    uint32_t at;
    CItemInstance* item;
    int part;
    bool sent;
  } steps[] = {
      {100000, sword, 0, true},   // the first request
      {100300, sword, 0, false},  // the same part 300 ms later
      {100310, helm, 1, true},    // another part
      {100499, helm, 1, false},
      {100810, helm, 1, true},    // 500 ms after the last sent one
  };
  size_t count = 0;
  for (const auto& s : steps) {
    s_clock = s.at;
    op->RequestEquipItem(s.item->m_Serial, s.part);
    if (s.sent) ++count;
    ASSERT_EQ(sender.sent.size(), count) << s.at << " " << user->GetEquipments()->GetError();
    if (s.sent) {
      EXPECT_EQ(sender.sent.back().name, "cev_equip_a_item");
    }
  }
  // The body: bag, row, column, part, serial.
  const std::vector<uint8_t>& body = sender.sent.back().body;
  ASSERT_GE(body.size(), 8u);
  EXPECT_EQ(body[0], 0);
  EXPECT_EQ(body[2], 1);
  EXPECT_EQ(body[3], 1);
  uint32_t serial = 0;
  memcpy(&serial, &body[4], 4);
  EXPECT_EQ(serial, helm->m_Serial);
  // A part above 12 sends nothing.
  s_clock += 10000;
  op->RequestEquipItem(sword->m_Serial, 13);
  EXPECT_EQ(sender.sent.size(), count);
  // A soul flash goes out right after an equip request and leaves the
  // guard's time as it was.
  CItemInstance* wielded = NewItem(SWORD);
  ASSERT_TRUE(user->GetEquipments()->EquipAt(wielded, 0, false, 0));
  ASSERT_TRUE(SSoulFlashData::InitSoulFlashItem(flash));
  s_clock += 10000;
  ASSERT_TRUE(op->RequestEquipItem(helm->m_Serial, 1));
  s_clock += 100;
  EXPECT_TRUE(op->RequestEquipItem(flash->m_Serial, -1)) << user->m_pSoulFlash->GetError();
  ASSERT_EQ(sender.sent.size(), count + 2);
  EXPECT_EQ(sender.sent.back().name, "cev_equip_soulflash");
  s_clock += 410;  // 510 ms after the helm
  EXPECT_TRUE(op->RequestEquipItem(helm->m_Serial, 1));
  ASSERT_EQ(sender.sent.size(), count + 3);
  EXPECT_EQ(sender.sent.back().name, "cev_equip_a_item");
}

TEST_F(ItemClientCoreTest, TheUiScriptEquipsABagItemByItsDatabaseIdAndFindsItemsBySerial) {
  CItemInstance* sword = Give(SWORD, 0, 0, 0);
  ASSERT_NE(sword, nullptr);
  sword->m_DbId = 0x1234;
  ASSERT_NE(ui::EvUiGetDesktop().GetScript(), nullptr);
  EvLuaBase* s = ui::EvUiGetDesktop().GetScript()->GetMainScript();
  ASSERT_NE(s, nullptr);
  // The client's start-up puts the UI functions into the desktop's state;
  // this fixture starts the item client alone.
  RegisterUiScriptFunctions(s);
  lua_State* L = s->GetLuaState();
  EvLua_PushNumber(L, EvScript_BitsToNumber(0x1234));
  EvLua_SetGlobal(L, "SWORDID");
  // Nothing for an id no bag item has, or a character nobody is.
  ASSERT_TRUE(s->DoString("SetInvEquipment(0, 99, nil) SetInvEquipment(0, SWORDID, 'nobody')")) << s->GetError();
  EXPECT_TRUE(sender.sent.empty());
  ASSERT_TRUE(s->DoString("SetInvEquipment(0, SWORDID, nil)")) << s->GetError();
  ASSERT_EQ(sender.sent.size(), 1u);
  EXPECT_EQ(sender.sent.back().name, "cev_equip_a_item");
  const std::vector<uint8_t>& body = sender.sent.back().body;
  ASSERT_GE(body.size(), 8u);
  uint32_t serial = 0;
  memcpy(&serial, &body[4], 4);
  EXPECT_EQ(serial, sword->m_Serial);
  // The same item by its serial; a serial the player has not, nil.
  const std::string call = "R = tostring(GetItemById(" + std::to_string(sword->m_Serial) + "):GetId())";
  ASSERT_TRUE(s->DoString(call.c_str())) << s->GetError();
  EXPECT_EQ(std::string(s->GetScriptVar("R").GetString()), std::to_string(sword->m_Serial));
  const std::string none = "R = tostring(GetItemById(" + std::to_string(sword->m_Serial + 1000) + "))";
  ASSERT_TRUE(s->DoString(none.c_str()));
  EXPECT_EQ(std::string(s->GetScriptVar("R").GetString()), "nil");
}

TEST_F(ItemClientCoreTest, GetInventoryItemAnswersTheItemWornInTheSlotDraggedInto) {
  CItemInstance* helm = Give(HELM, 0, 0, 0);
  ASSERT_NE(helm, nullptr);
  ASSERT_TRUE(user->GetBag()->RemoveItemBySerial(helm->m_Serial, false, 0));
  const int part = 1;
  ASSERT_TRUE(user->GetEquipments()->EquipAt(helm, part, false, 0)) << user->GetEquipments()->GetError();
  ui::EvUiWidget* slot = items->GetUiItem()->GetEquipButton(part);
  ASSERT_NE(slot, nullptr);
  EvLuaBase* s = ui::EvUiGetDesktop().GetScript()->GetMainScript();
  RegisterUiScriptFunctions(s);
  lua_State* L = s->GetLuaState();
  const struct {
    int32_t type;
    ui::EvUiWidget* widget;
    uint32_t serial;
  } cases[] = {{13, slot, helm->m_Serial},
               {12, slot, 0},
               {13, items->GetUiItem()->GetEquipButton(part + 1), 0},
               {13, nullptr, 0}};
  for (const auto& c : cases) {
    ui::SUiEvent event(c.type);
    event.Arg1 = reinterpret_cast<uintptr_t>(c.widget);
    ui::PushUiEvent(L, &event);
    EvLua_SetGlobal(L, "E");
    ASSERT_TRUE(s->DoString("R = GetInventoryItem(E)")) << s->GetError();
    EXPECT_EQ(static_cast<uint32_t>(s->GetScriptVar("R").GetNumber()), c.serial) << c.type;
  }
}

// The help's level-up advice links each better item to "SetEquipPart" of
// its serial: the help script asks the item client to put it on, the part
// left to the client.
TEST_F(ItemClientCoreTest, TheHelpAdvicesEquipmentLinkAsksTheServerToPutTheItemOn) {
  CItemInstance* helm = Give(HELM, 0, 0, 1);
  CItemInstance* potion = Give(POTION, 0, 0, 2);
  ASSERT_TRUE(helm && potion);
  UiLayerWorld* world = GetUiLayerWorld();
  ASSERT_NE(world, nullptr);
  CUiHelp& help = world->GetSystemMenu().GetHelp();
  if (!help.GetScript()) {
    WriteClientFiles();
    ASSERT_TRUE(help.Init(world)) << All();
  }
  help.OnLink("script:run?name=SetEquipPart(" + std::to_string(helm->m_Serial) + ")");
  ASSERT_EQ(SentNames(), std::vector<std::string>{"cev_equip_a_item"}) << All();
  // The body: bag, row, column, the part the client chose, serial.
  const std::vector<uint8_t>& body = sender.sent.back().body;
  ASSERT_GE(body.size(), 8u);
  EXPECT_EQ(body[2], 1);
  EXPECT_EQ(static_cast<int>(body[3]), user->GetEquipments()->FindFreePart(helm));
  uint32_t serial = 0;
  memcpy(&serial, &body[4], 4);
  EXPECT_EQ(serial, helm->m_Serial);
  // The function's answer: whether a request went out.
  lua_State* L = help.GetScript()->GetLuaState();
  struct {
    std::string call;
    bool sent;
  } cases[] = {
      {"SetEquipPart(" + std::to_string(potion->m_Serial) + ")", false},  // no equipment
      {"SetEquipPart(987654)", false},                                   // not in the bags
      {"SetEquipPart('helm')", false},
      {"SetEquipPart()", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    ASSERT_TRUE(help.GetScript()->DoString(("R = " + c.call).c_str())) << All();
    EvLua_GetGlobal(L, "R");
    EXPECT_EQ(EvLua_ToBool(L, -1), c.sent);
    EvLua_Pop(L, 1);
  }
  EXPECT_EQ(sender.sent.size(), 1u);
}

namespace {

class TogglePetListener : public ev_base::EvObject {
  EV_OBJECT_DECLARE(TogglePetListener)

 public:
  ~TogglePetListener() override { FreeAllSubscriptions(this); }
  void OnToggle(int32_t value) { values.push_back(value); }
  std::vector<int32_t> values;
};
EV_OBJECT_IMPLEMENT(TogglePetListener, ev_base::EvObject, 0, nullptr)

// The client's item and pet systems under the world layer with its help.
class HelpSmallPetTest : public ItemClientTest {
 protected:
  void SetUp() override {
    ItemClientTest::SetUp();
    moreSystems = "pet = CGameSystemPetClt\n";
    ASSERT_NE(StartItems(), nullptr) << All();
    MakeLocalUser();
  }
};

}  // namespace

// The help script's "OpenSmallPetUi" toggles the pet panel as the pet
// button does, only while the small pet's slot is in use.
TEST_F(HelpSmallPetTest, TheHelpScriptOpensThePetPanelOnlyWithASmallPet) {
  CGameSystemPet* pets = GetGameSystemPet();
  ASSERT_NE(pets, nullptr) << All();
  // The player's pet list, as the player's entry into the world makes it.
  if (!pets->GetPetInfo(user, PET_SLOT_SMALL)) static_cast<CGameSystemPetClt*>(pets)->OnCreEnterWorld(user);
  SPetInfo* small = pets->GetPetInfo(user, PET_SLOT_SMALL);
  ASSERT_NE(small, nullptr);
  UiLayerWorld* world = GetUiLayerWorld();
  ASSERT_NE(world, nullptr);
  CUiHelp& help = world->GetSystemMenu().GetHelp();
  if (!help.GetScript()) {
    WriteClientFiles();
    ASSERT_TRUE(help.Init(world)) << All();
  }
  TogglePetListener listener;
  GetEventBroadcast()->Subscribe(&g_evTogglePet, &listener, EV_HANDLER(&TogglePetListener::OnToggle));
  small->state = 0;
  ASSERT_TRUE(help.GetScript()->DoString("OpenSmallPetUi()")) << All();
  EXPECT_TRUE(listener.values.empty()) << "no small pet";
  small->state = 1;
  ASSERT_TRUE(help.GetScript()->DoString("OpenSmallPetUi()")) << All();
  EXPECT_EQ(listener.values, std::vector<int32_t>{4});
  SetUser(nullptr);
  ASSERT_TRUE(help.GetScript()->DoString("OpenSmallPetUi()")) << All();
  EXPECT_EQ(listener.values.size(), 1u) << "no player";
}

TEST(ItemTargetType, TheTargetIsCompletedFromTheReleaseKind) {
  CGameWorld* world = new CGameWorld();
  SetGameWorld(world);
  CGameUser* selected = world->CreateUser();
  selected->OnEnterWorld();
  const uint32_t id = static_cast<uint32_t>(selected->GetObjectId());
  struct {
    int32_t targetType;
    int32_t callerKind;
    EItemTargetStep step;
    int32_t kind;
    bool selectedObject;
  } cases[] = {
      {0, 13, TARGET_SEND, 13, false},  // a value target survives
      {0, 1, TARGET_SEND, 0, false},
      {13, 13, TARGET_SEND, 13, false},
      {13, 1, TARGET_SEND, 1, false},
      {1, 0, TARGET_SEND, 1, true},
      {4, 0, TARGET_SEND, 4, true},
      {5, 0, TARGET_SEND, 5, true},
      {2, 2, TARGET_SEND, 2, false},
      {2, 0, TARGET_GROUND, 0, false},
      {12, 0, TARGET_STOP, 0, false},
      {99, 0, TARGET_STOP, 0, false},
      {-1, 0, TARGET_STOP, 0, false},
  };
  for (const auto& c : cases) {
    STargetInfo target;
    target.kind = c.callerKind;
    target.value = 77;
    EXPECT_EQ(CompleteItemTarget(c.targetType, target, id, nullptr), c.step) << c.targetType << "/" << c.callerKind;
    if (c.step != TARGET_SEND) continue;
    EXPECT_EQ(target.kind, c.kind) << c.targetType;
    EXPECT_EQ(target.object == selected, c.selectedObject) << c.targetType;
    if (c.kind == 13) {
      EXPECT_EQ(target.value, 77u);
    }
  }
  SetGameWorld(nullptr);
  delete world;
}

TEST_F(ItemClientCoreTest, BagUpdatesReplaceInPlaceOrSwapTheItemAndRaiseTheAddedEventForSmallCodes) {
  CItemInstance* potion = Give(POTION, 0, 2, 3, 5);
  ASSERT_NE(potion, nullptr);
  // The same serial with another count: the slot keeps the serial.
  CItemInstance* copy = items->CloneItem(potion);
  copy->m_Serial = potion->m_Serial;
  copy->m_Count = 9;
  // The update may put a new item in the slot: the old one is not read after it.
  const auto serial = potion->m_Serial;
  ev_base::EvMemPacket record;
  Record(copy, record);
  CGsItem::DeleteItem(copy);
  items->Event_BagItemUpdate(5, 0, 2, 3, &record);
  CItemInstance* now = user->GetBag()->GetItem(0, 2, 3);
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(now->m_Serial, serial);
  EXPECT_EQ(now->m_Count, 9);
  ASSERT_EQ(listener.added.size(), 1u);
  EXPECT_EQ(listener.added[0], now);
  // Another serial: the old item goes; a code of 100 raises nothing.
  CItemInstance* other = NewItem(SWORD);
  Record(other, record);
  const uint32_t otherSerial = other->m_Serial;
  CGsItem::DeleteItem(other);
  items->Event_BagItemUpdate(100, 0, 2, 3, &record);
  ASSERT_NE(user->GetBag()->GetItem(0, 2, 3), nullptr);
  EXPECT_EQ(user->GetBag()->GetItem(0, 2, 3)->m_Serial, otherSerial);
  EXPECT_EQ(user->GetBag()->GetItem(0, 2, 3)->m_ItemId, SWORD);
  EXPECT_EQ(listener.added.size(), 1u);
  // The inventory button shows the new icon's slot as holding an item.
  EXPECT_TRUE(items->GetUiItem()->GetSlotButton(0, 2, 3)->TestFlag(ui::UIFLAG_HINT, false));
}

TEST_F(ItemClientCoreTest, BadNotificationsChangeNothing) {
  CItemInstance* sword = Give(SWORD, 0, 0, 0);
  ASSERT_NE(sword, nullptr);
  ev_base::EvMemPacket record;
  CItemInstance* helm = NewItem(HELM);
  Record(helm, record);
  CGsItem::DeleteItem(helm);
  // Positions outside the bags, unknown parts.
  struct {
    int bag, row, column;
  } outside[] = {{7, 0, 0}, {0, 5, 0}, {0, 0, 6}, {-1, 0, 0}, {200, 200, 200}};
  for (const auto& o : outside) {
    items->Event_BagItemUpdate(1, o.bag, o.row, o.column, &record);
    items->Event_BagItemAdded(1, o.bag, o.row, o.column, &record);
    items->Event_BagItemRemoved(o.bag, o.row, o.column);
  }
  items->Event_EquipmentEquiped(13, &record);
  items->Event_EquipmentChanged(-1, &record);
  items->Event_EquipmentUnequiped(99);
  // Short and hostile records: an empty packet, a cut one, a wrong item code.
  ev_base::EvMemPacket empty;
  empty.BeginWrite();
  items->Event_BagItemUpdate(1, 0, 1, 1, &empty);
  items->Event_BagItemUpdate(1, 0, 1, 1, nullptr);
  ev_base::EvMemPacket cut;
  ASSERT_TRUE(cut.LoadRaw(record.GetByteBuffer(), 3, record.GetBitBuffer(), 2));
  items->Event_BagItemAdded(1, 0, 1, 1, &cut);
  CItemInstance* unknown = NewItem(SWORD);
  unknown->m_ItemId = 4242;
  ev_base::EvMemPacket hostile;
  Record(unknown, hostile);
  CGsItem::DeleteItem(unknown);
  items->Event_BagItemAdded(1, 0, 1, 1, &hostile);
  items->Event_EquipmentEquiped(0, &hostile);
  items->Event_ItemUseBegin(0, 0, 0, &empty);
  items->Event_SoulFlashCombatHit(&empty);
  items->Event_ItemComposeList(3, &empty);
  EXPECT_EQ(user->GetBag()->GetItem(0, 0, 0), sword);
  EXPECT_EQ(user->GetBag()->GetItem(0, 1, 1), nullptr);
  EXPECT_EQ(user->GetBag()->GetUsedSlotCount(true, true), 1);
  for (int part = 0; part < 13; ++part) EXPECT_EQ(user->GetEquipments()->GetEquip(part), nullptr) << part;
  EXPECT_TRUE(listener.added.empty());
  EXPECT_TRUE(listener.deleted.empty());
}

TEST_F(ItemClientCoreTest, RemovalClearsTheLockAndRaisesTheDeletedEventOnlyForAnItem) {
  // An empty slot: no event, the lock stays.
  op->LockGrid(0, 3, 3);
  items->Event_BagItemRemoved(0, 3, 3);
  EXPECT_TRUE(listener.deleted.empty());
  EXPECT_TRUE(op->IsGridLocked(0, 3, 3));
  // A locked slot with an item: removed and unlocked.
  ASSERT_NE(Give(POTION, 0, 3, 3, 4), nullptr);
  items->Event_BagItemRemoved(0, 3, 3);
  EXPECT_EQ(user->GetBag()->GetItem(0, 3, 3), nullptr);
  EXPECT_FALSE(op->IsGridLocked(0, 3, 3));
  ASSERT_EQ(listener.deleted.size(), 1u);
  EXPECT_EQ(listener.deleted[0], static_cast<uint32_t>(POTION));
}

TEST_F(ItemClientCoreTest, AnExchangeLeavesTheLockOnThePosition) {
  CItemInstance* sword = Give(SWORD, 0, 0, 0);
  CItemInstance* helm = Give(HELM, 0, 0, 1);
  ASSERT_TRUE(sword && helm);
  op->LockGrid(0, 0, 0);
  items->Event_BagItemExchangeGrid(0, 0, 0, 0, 0, 1);
  EXPECT_EQ(user->GetBag()->GetItem(0, 0, 0), helm);
  EXPECT_EQ(user->GetBag()->GetItem(0, 0, 1), sword);
  EXPECT_TRUE(op->IsGridLocked(0, 0, 0));
  EXPECT_FALSE(op->IsGridLocked(0, 0, 1));
}

TEST_F(ItemClientCoreTest, AnIdenticalEquipLeavesTheWornItemAndAnUnequipEmptiesThePart) {
  CItemInstance* sword = NewItem(SWORD);
  ev_base::EvMemPacket record;
  Record(sword, record);
  items->Event_EquipmentEquiped(0, &record);
  CItemInstance* worn = user->GetEquipments()->GetEquip(0);
  ASSERT_NE(worn, nullptr);
  EXPECT_TRUE(worn->IsSame(sword));
  // The same record again, then as a change: the worn item stays in place.
  Record(sword, record);
  items->Event_EquipmentEquiped(0, &record);
  EXPECT_EQ(user->GetEquipments()->GetEquip(0), worn);
  Record(sword, record);
  items->Event_EquipmentChanged(0, &record);
  EXPECT_EQ(user->GetEquipments()->GetEquip(0), worn);
  CGsItem::DeleteItem(sword);
  items->Event_EquipmentUnequiped(0);
  EXPECT_EQ(user->GetEquipments()->GetEquip(0), nullptr);
  items->Event_EquipmentUnequiped(0);
  EXPECT_EQ(user->GetEquipments()->GetEquip(0), nullptr);
}

TEST_F(ItemClientCoreTest, TheSoulFlashMessagesHoldReplaceAndReleaseTheItem) {
  using ev_base::EvMemPacket;
  CSoulFlash* flash = user->m_pSoulFlash;
  ASSERT_NE(flash, nullptr);
  CItemInstance* last = nullptr;
  auto send = [&](const EvEvent& ev, int level, bool again = false) {
    CItemInstance* item = NewItem(SOUL_FLASH);
    if (again) item->m_Serial = last->m_Serial;
    if (again) item->m_DbId = last->m_DbId;
    ASSERT_TRUE(SSoulFlashData::InitSoulFlashItem(item));
    SSoulFlashData data;
    ASSERT_TRUE(LoadSoulFlashData(item, &data));
    data.m_Level = static_cast<uint8_t>(level);
    ASSERT_TRUE(CSoulFlash::SaveSoulFlashToItem(item, data));
    EvMemPacket record(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
    Record(item, record);
    CGsItem::DeleteItem(last);
    last = item;
    DeliverItemEvent(ev, {}, &record);
  };
  auto heldLevel = [&]() {
    SSoulFlashData data;
    return flash->GetEquipment() && LoadSoulFlashData(flash->GetEquipment(), &data) ? int(data.m_Level) : -1;
  };
  send(g_evSevSoulflashEquiped, 3);
  EXPECT_EQ(heldLevel(), 3);
  CItemInstance* held = flash->GetEquipment();
  // The same item again keeps the one held.
  send(g_evSevSoulflashEquiped, 3, true);
  EXPECT_EQ(flash->GetEquipment(), held);
  // A change puts the new record in its place.
  send(g_evSevSoulflashChanged, 5);
  EXPECT_EQ(heldLevel(), 5);
  // Another item equipped replaces the held one.
  send(g_evSevSoulflashEquiped, 7);
  EXPECT_EQ(heldLevel(), 7);
  DeliverItemEvent(g_evSevSoulflashUnequiped, {});
  EXPECT_EQ(flash->GetEquipment(), nullptr);
  // A change while empty fills the soul flash.
  send(g_evSevSoulflashChanged, 2);
  EXPECT_EQ(heldLevel(), 2);
  DeliverItemEvent(g_evSevSoulflashUnequiped, {});
  DeliverItemEvent(g_evSevSoulflashUnequiped, {});
  EXPECT_EQ(flash->GetEquipment(), nullptr);
  CGsItem::DeleteItem(last);
}

TEST_F(ItemClientCoreTest, TheUseEndsFinishOrInterruptTheProgressBar) {
  struct {
    int32_t result;
    bool failed;
  } cases[] = {{1, false}, {2, true}, {0, true}, {1, false}};
  ASSERT_NE(FindGsSkillClt(), nullptr);
  CUiProgress* bar = FindGsSkillClt()->GetCastBar();
  for (const auto& c : cases) {
    bar->SetStage(CUiProgress::MODE_PREACT, "x");
    items->Event_ItemUseEnd(0, 0, 0, c.result, false);
    EXPECT_EQ(bar->IsFailed(), c.failed) << c.result;
    EXPECT_EQ(bar->GetMode(), CUiProgress::MODE_NONE) << c.result;
  }
  // In battle by the server's word.
  items->Event_ItemUseEnd(0, 0, 0, 1, true);
  EXPECT_TRUE(user->m_bInBattle);
}

TEST_F(ItemClientCoreTest, TheOrderGridShowsAtMostTwentyCells) {
  CGameSystemOrderClt* orders = FindGsOrderClt();
  ASSERT_NE(orders, nullptr);
  std::vector<ordertest::SNode> many;
  for (int i = 0; i < 25; ++i) many.push_back({i + 1, i % 5, i / 5, {}});
  COrderBase* big = ordertest::AddTemplate(orders, 1, SWORD, 1, 0, {});
  for (const ordertest::SNode& n : many) {
    OrderNode* node = big->NewNode();
    node->key = n.key;
    node->column = n.column;
    node->row = n.row;
  }
  ordertest::AddTemplate(orders, 2, HELM, 1, 0, {{1, 0, 0, {}}, {2, 2, 1, {}}, {3, 4, 2, {}}});
  items->BuildOrderMatrix(SWORD);
  for (int i = 0; i < CGsItemClt::ORDER_CELLS; ++i) EXPECT_TRUE(items->GetOrderCell(i)->getVisible()) << i;
  // Cell 0 is a 32-pixel cell at (0, 0); cell 1 a 24-pixel one at (15, 0).
  EXPECT_EQ(items->GetOrderCell(0)->GetRect().Width(), 32);
  EXPECT_EQ(items->GetOrderCell(1)->GetRect().Width(), 24);
  items->BuildOrderMatrix(HELM);
  for (int i = 0; i < CGsItemClt::ORDER_CELLS; ++i)
    EXPECT_EQ(items->GetOrderCell(i)->getVisible(), i < 3) << i;
  // Without an order or a template nothing changes.
  items->BuildOrderMatrix(POTION);
  items->BuildOrderMatrix(4242);
  EXPECT_TRUE(items->GetOrderCell(2)->getVisible());
  EXPECT_FALSE(items->GetOrderCell(3)->getVisible());
}

TEST_F(ItemClientCoreTest, AnyHintClearsBothHintIds) {
  items->m_nHintOrderItemId = SWORD;
  items->m_nHintCompareItemId = SWORD;
  ui::SUiEvent event(0);
  ui::EvUiGetDesktop().HintHandlers.Fire(nullptr, &event);
  EXPECT_EQ(items->m_nHintOrderItemId, 0);
  EXPECT_EQ(items->m_nHintCompareItemId, 0);
}

TEST_F(ItemClientCoreTest, SetHomeAsksAndOnlyOkAnswers) {
  items->Event_ItemSetHomeRequest(1234);
  ASSERT_GE(g_pUiMain->GetMessageBoxCount(), 1u);
  ui::EvUiMessageBox* box = g_pUiMain->GetMessageBox(g_pUiMain->GetMessageBoxCount() - 1);
  box->Close();
  EXPECT_TRUE(sender.sent.empty());
  items->Event_ItemSetHomeRequest(4321);
  box = g_pUiMain->GetMessageBox(g_pUiMain->GetMessageBoxCount() - 1);
  box->ConfirmOk();
  ASSERT_EQ(SentNames(), std::vector<std::string>{"cev_item_sethome_response"});
  uint32_t value = 0;
  ASSERT_GE(sender.sent[0].body.size(), 4u);
  memcpy(&value, sender.sent[0].body.data(), 4);
  EXPECT_EQ(value, 4321u);
}

TEST_F(ItemClientCoreTest, CallFriendWaitsAsAReminderAndAnswersWithWhatTheRequestCarried) {
  CGameSystemMiscClt* misc = GetGameSystemMiscClt();
  ASSERT_NE(misc, nullptr);
  for (const char* name : {"Ann", "Bob", "Cid", "Dee"}) items->Event_ItemCallFriendRequest(name, 9, 1.5f, -2.5f);
  ASSERT_EQ(misc->GetReminders().size(), 4u);
  EXPECT_TRUE(misc->OpenReminder(0));
  EXPECT_EQ(misc->GetReminders().size(), 3u);
  ui::EvUiMessageBox* box = g_pUiMain->GetMessageBox(g_pUiMain->GetMessageBoxCount() - 1);
  box->ConfirmOk();
  ASSERT_EQ(SentNames(), std::vector<std::string>{"cev_item_callfriend_response"});
  const std::vector<uint8_t>& body = sender.sent[0].body;
  const std::string text(body.begin(), body.end());
  EXPECT_NE(text.find("Ann"), std::string::npos);
  float x = 0, y = 0;
  // The floats follow the name and the value.
  const size_t at = text.find("Ann") + 3 + 1 + 4;
  ASSERT_GE(body.size(), at + 8);
  memcpy(&x, &body[at], 4);
  memcpy(&y, &body[at + 4], 4);
  EXPECT_FLOAT_EQ(x, 1.5f);
  EXPECT_FLOAT_EQ(y, -2.5f);
  EXPECT_EQ(items->GetOpenCallFriendCount(), 0u);
  // The next three stay; one closed without an answer sends nothing and is forgotten.
  EXPECT_TRUE(misc->OpenReminder(0));
  EXPECT_EQ(misc->GetReminders().size(), 2u);
  EXPECT_EQ(items->GetOpenCallFriendCount(), 1u);
  g_pUiMain->GetMessageBox(g_pUiMain->GetMessageBoxCount() - 1)->Close();
  EXPECT_EQ(items->GetOpenCallFriendCount(), 0u);
  EXPECT_EQ(sender.sent.size(), 1u);
}

TEST_F(ItemClientCoreTest, TheServersQuestionsArriveAsItsMessagesAndTheAnswersCarryTheirValues) {
  // Set home: value 4321 (little-endian) asked at once; OK sends it back.
  const size_t boxes = g_pUiMain->GetMessageBoxCount();
  DeliverItemEvent(g_evSevItemSethomeRequest, {0xE1, 0x10, 0, 0});
  ASSERT_EQ(g_pUiMain->GetMessageBoxCount(), boxes + 1);
  g_pUiMain->GetMessageBox(g_pUiMain->GetMessageBoxCount() - 1)->ConfirmOk();
  ASSERT_EQ(SentNames(), std::vector<std::string>{"cev_item_sethome_response"});
  uint32_t value = 0;
  ASSERT_GE(sender.sent[0].body.size(), 4u);
  memcpy(&value, sender.sent[0].body.data(), 4);
  EXPECT_EQ(value, 4321u);
  sender.sent.clear();
  // Call friend: "Bo", 7, x 1.5, y -2.5 wait on the reminder bar; refused
  // from there, the answer carries the same name, value and place.
  CGameSystemMiscClt* misc = GetGameSystemMiscClt();
  ASSERT_NE(misc, nullptr);
  const size_t reminders = misc->GetReminders().size();
  DeliverItemEvent(g_evSevItemCallfriendRequest, {3, 0, 'B', 'o', 0, 7, 0, 0, 0, 0, 0, 0xC0, 0x3F, 0, 0, 0x20, 0xC0});
  ASSERT_EQ(misc->GetReminders().size(), reminders + 1);
  EXPECT_TRUE(sender.sent.empty());
  EXPECT_TRUE(misc->OpenReminder(misc->GetReminders().size() - 1));
  ui::EvUiMessageBox* box = g_pUiMain->GetMessageBox(g_pUiMain->GetMessageBoxCount() - 1);
  ASSERT_NE(box, nullptr);
  box->GetCancelButton()->m_OnLClick.Fire(box->GetCancelButton(), nullptr);
  ASSERT_EQ(SentNames(), std::vector<std::string>{"cev_item_callfriend_response"});
  const std::vector<uint8_t>& body = sender.sent[0].body;
  // The name as the network writes texts: its length with the terminator, then the bytes.
  ASSERT_GE(body.size(), 2u + 3u + 4u + 8u);
  EXPECT_EQ(body[0], 3u);
  EXPECT_EQ(std::string(body.begin() + 2, body.begin() + 4), "Bo");
  uint32_t item = 0;
  float x = 0, y = 0;
  memcpy(&item, &body[5], 4);
  memcpy(&x, &body[9], 4);
  memcpy(&y, &body[13], 4);
  EXPECT_EQ(item, 7u);
  EXPECT_FLOAT_EQ(x, 1.5f);
  EXPECT_FLOAT_EQ(y, -2.5f);
}

class ItemClientWithoutMiscTest : public ItemClientTest {
 protected:
  void SetUp() override {
    ItemClientTest::SetUp();
    ASSERT_NE(StartItems(), nullptr) << All();
    MakeLocalUser();
  }
};

TEST_F(ItemClientWithoutMiscTest, ACallFriendQuestionIsDropped) {
  // No misc system: nothing can queue the question.
  ASSERT_EQ(GetGameSystemMiscClt(), nullptr);
  const size_t boxes = g_pUiMain->GetMessageBoxCount();
  items->Event_ItemCallFriendRequest("Ann", 9, 1.5f, -2.5f);
  EXPECT_FALSE(items->AddReminder("Ann", 9, 1.5f, -2.5f));
  EXPECT_EQ(g_pUiMain->GetMessageBoxCount(), boxes);
  EXPECT_TRUE(sender.sent.empty());
}


namespace {

// Hears the sit-or-stand requests of the UI's scripts.
class SitListener : public ev_base::EvObject {
  EV_OBJECT_DECLARE(SitListener)

 public:
  ~SitListener() override { FreeAllSubscriptions(this); }
  void OnSit(int32_t value) { seen.push_back(value); }
  std::vector<int32_t> seen;
};
EV_OBJECT_IMPLEMENT(SitListener, ev_base::EvObject, 0, nullptr)

// The texts of a rich text, line by line, items joined by "|".
std::vector<std::string> Texts(ui::EvUiRichText text) {
  std::vector<std::string> out;
  for (int i = 0; i < text.GetLineCount(); ++i) {
    std::string line;
    for (const ui::SUiRichTextItem& item : text.GetLine(i)->items) line += item.text + "|";
    out.push_back(line);
  }
  return out;
}

}  // namespace

TEST_F(ItemClientCoreTest, TheUiScriptTakesOffAPartThroughTheItemClientUnlessThePartIsBusy) {
  EvLuaBase* s = ui::EvUiGetDesktop().GetScript()->GetMainScript();
  RegisterUiScriptFunctions(s);
  sender.sent.clear();
  ASSERT_TRUE(s->DoString("UnEquipment(3)")) << s->GetError();
  ASSERT_EQ(SentNames(), std::vector<std::string>{"cev_unequip_a_item"});
  EXPECT_EQ(sender.sent[0].body, (std::vector<uint8_t>{3, 0xFF, 0xFF, 0xFF}));
  // A part with a request pending, and parts past the last slot, are busy.
  sender.sent.clear();
  op->LockEquip(4);
  ASSERT_TRUE(s->DoString("UnEquipment(4) UnEquipment(13) UnEquipment(-1)")) << s->GetError();
  EXPECT_TRUE(sender.sent.empty()) << SentNames()[0];
  op->UnlockEquip(4);
  ASSERT_TRUE(s->DoString("UnEquipment(4)")) << s->GetError();
  ASSERT_EQ(SentNames(), std::vector<std::string>{"cev_unequip_a_item"});
  EXPECT_EQ(sender.sent[0].body, (std::vector<uint8_t>{4, 0xFF, 0xFF, 0xFF}));
}

// The key field of a UI event is read when the type has bit 0 or 1 set: key
// down 1, key up 2, character 3, and a button release 5 as well.
TEST_F(ItemClientCoreTest, TheUiScriptReadsTheKeyOfAnEventByTheBitsOfItsType) {
  EvLuaBase* s = ui::EvUiGetDesktop().GetScript()->GetMainScript();
  RegisterUiScriptFunctions(s);
  lua_State* L = s->GetLuaState();
  const struct {
    int32_t type;
    unsigned key;
  } cases[] = {{1, 0x41}, {2, 0x41}, {3, 0x41}, {5, 0x41}, {4, 0}, {8, 0}, {13, 0x41}, {12, 0}};
  for (const auto& c : cases) {
    ui::SUiEvent event(c.type);
    event.Arg1 = 0x41;
    ui::PushUiEvent(L, &event);
    EvLua_SetGlobal(L, "E");
    ASSERT_TRUE(s->DoString("R = GetKeyCodeFromEvent(E)")) << s->GetError();
    EXPECT_EQ(static_cast<unsigned>(s->GetScriptVar("R").GetNumber()), c.key) << "type " << c.type;
  }
}

// The hint of a bag or worn item is the item client's tooltip of it; for a
// serial the player has not, the equipment part's name.
TEST_F(ItemClientCoreTest, TheUiScriptsItemHintIsTheItemClientsTooltipOfThePlayersItem) {
  CItemInstance* sword = Give(SWORD, 0, 0, 0);
  CItemInstance* helm = Give(HELM, 0, 0, 1);
  ASSERT_TRUE(sword && helm);
  ASSERT_TRUE(user->GetBag()->RemoveItemBySerial(helm->m_Serial, false, 0));
  ASSERT_TRUE(user->GetEquipments()->EquipAt(helm, 1, false, 0)) << user->GetEquipments()->GetError();
  ui::EvUiWidget* widget = items->GetUiItem()->GetEquipButton(2);
  ui::EvUiWidget* reference = items->GetUiItem()->GetEquipButton(3);
  ASSERT_TRUE(widget && reference);
  EvLuaBase* s = ui::EvUiGetDesktop().GetScript()->GetMainScript();
  RegisterUiScriptFunctions(s);
  lua_State* L = s->GetLuaState();
  ui::PushUiObject(L, widget);
  EvLua_SetGlobal(L, "W");
  for (CItemInstance* item : {sword, helm}) {
    SCOPED_TRACE(item->GetItemClass()->m_Name);
    const std::string call = "GeneratetItemHint(W, " + std::to_string(item->m_Serial) + ", 5)";
    ASSERT_TRUE(s->DoString(call.c_str())) << s->GetError();
    items->ShowItemHintOn(reference, item, nullptr);
    const std::vector<std::string> shown = Texts(widget->GetHintRichText());
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown, Texts(reference->GetHintRichText()));
    EXPECT_NE(shown[0].find(item->GetItemClass()->m_Name), std::string::npos) << shown[0];
  }
  const std::string none = "GeneratetItemHint(W, " + std::to_string(sword->m_Serial + 1000) + ", 5)";
  ASSERT_TRUE(s->DoString(none.c_str())) << s->GetError();
  EXPECT_EQ(Texts(widget->GetHintRichText()), std::vector<std::string>{GetEquipPartName(5) + "|"});
}

// "sitdown", exactly so, asks the player to sit or stand; any other name is a
// pose and asks nothing.
TEST_F(ItemClientCoreTest, TheUiScriptsSitDownActionIsTheSitOrStandRequest) {
  SitListener listener;
  GetEventBroadcast()->Subscribe(&g_evSitOrStand, &listener, EV_HANDLER(&SitListener::OnSit));
  EvLuaBase* s = ui::EvUiGetDesktop().GetScript()->GetMainScript();
  RegisterUiScriptFunctions(s);
  ASSERT_TRUE(s->DoString("PlayAction('sitdown', false, 1, false)")) << s->GetError();
  EXPECT_EQ(listener.seen, std::vector<int32_t>{4});
  ASSERT_TRUE(s->DoString("PlayAction('SitDown', false, 1, false) PlayAction('sitdown ', true, 1, true)")) << s->GetError();
  EXPECT_EQ(listener.seen, std::vector<int32_t>{4});
}

}  // namespace itemclt
