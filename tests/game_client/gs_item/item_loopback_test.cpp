// The items' share end to end with the loopback server: at game entry the
// server sends the player's bags and equipment; a drag in the inventory
// sends "cev_move_items" and the server's answer moves the icons; an
// unequip lands the worn item in the bags.
#include <string>

#include "base/core/ev_mem_packet.h"
#include "game_client.h"
#include "gs_item/gs_item_clt.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_sync/gs_sync_clt.h"
#include "item_client_fixture.h"
#include "game_client/loopback_client_support.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_test_system.h"
#include "ui/evui_widget.h"
#include "gs_item/gs_item_clt_ui.h"
#include "gs_item/gs_item_dialogs_ui.h"
#include "gs_item/gs_item_see_equip_ui.h"
#include "base/math/ev_camera.h"
#include "ui/evui_interfaces.h"
#include "ui/ui_main.h"
#include "ui/ui_shortcut.h"
#include "ui/ui_message_box.h"
#include "ui/ui_popmenu.h"
#include "ui/evui_richtext.h"
#include "shared/misc/gs_localize.h"
#include "shared/gs_creature/game_world.h"

namespace {

class ItemLoopbackTest : public clienttest::LoopbackClientTest {
 protected:
  void TearDown() override {
    SetDragSlot(SDragSlot(), nullptr);
    if (client) client->SetStage("gs_start");
    LoopbackClientTest::TearDown();
  }
  // The events the server received, in order, for failure messages.
  std::string ReceivedNames() const {
    std::string names;
    for (const LoopbackReceived& r : server.GetReceived())
      if (r.event.def) names += r.event.def->name + " ";
    return names;
  }
  int Received(const char* event) const {
    int n = 0;
    for (const LoopbackReceived& r : server.GetReceived())
      if (r.event.def && r.event.def->name == event) ++n;
    return n;
  }
  void Drop(CUiItem* inventory, ui::EvUiWidget* source, ui::EvUiWidget* target) {
    inventory->OnSlotDragOut(source, nullptr);
    ui::SUiEvent event(0);
    event.Arg1 = reinterpret_cast<uintptr_t>(source);
    inventory->OnSlotDragIn(target, &event);
    inventory->OnAnyDrop(target, &event);
  }
};

TEST_F(ItemLoopbackTest, TheBagsArriveADragMovesTheIconsAndAnUnequipFillsASlot) {
  ASSERT_TRUE(StartServer());
  ASSERT_TRUE(server.GetScenario().Set("items=1"));
  clienttest::PutSampleLoginScript("select_role.lua");
  clienttest::PutSampleActors({"login.koa", "hero.koa", "hero_run.koa"});
  clienttest::Put("client_game.ini",
                  "[game system]\nloginsession = \"CGsLoginSessionClt\"\nitem = \"CGsItemCltTest\"\n"
                  "sync = \"CGameSystemSyncClt\"\n");
  CGetGateList::SetClock(&StillClock);
  ASSERT_TRUE(StartClient() && g_pUiMain && CreTables_Load()) << All();
  CGsItemClt* items = GetGsItemClt();
  ASSERT_NE(items, nullptr) << All();
  // The sample templates the server's items name.
  auto* classes = new CTestResTable<CItemClass>();
  items->SetItemTable(classes);
  struct {
    uint16_t id;
    int type;
    bool countable;
  } rows[] = {{1001, 1, false}, {1101, 4, false}, {1102, 5, false}, {2001, 30, true}};
  for (const auto& r : rows) {
    CItemClass& c = classes->Add(r.id);
    c.m_ID = r.id;
    c.m_Type = r.type;
    c.m_UseType = r.countable ? 2 : 1;
    c.m_bCountable = r.countable;
    c.m_MaxCount = r.countable ? 20 : 0;
    c.m_Party = ITEM_PARTY_ANY;
    c.m_bCanDelete = true;
    if (r.id == 1102) c.m_Icon = "soulstone_01";
  }
  ASSERT_TRUE(server.GetClientData().Load("./")) << All();
  server.GetClientData().SetSystemId("item", static_cast<int>(items->GetSystemId()));
  server.GetClientData().SetSystemId("sync", static_cast<int>(GetGsSyncClt()->GetSystemId()));
  CreateNetPacket();
  ASSERT_TRUE(EnterWorld()) << All();

  // The bags and the equipment as the server keeps them.
  CGameUser* user = GetUser();
  ASSERT_TRUE(Pump([&] { return user->GetEquipments()->GetEquip(4) != nullptr; })) << All();
  CItemContainer* bags = user->GetBag();
  ASSERT_NE(bags->GetItem(0, 0, 0), nullptr);
  EXPECT_EQ(bags->GetItem(0, 0, 0)->m_ItemId, 1001);
  ASSERT_NE(bags->GetItem(0, 0, 1), nullptr);
  EXPECT_EQ(bags->GetItem(0, 0, 1)->m_Count, 5);
  EXPECT_EQ(user->GetEquipments()->GetEquip(4)->m_ItemId, 1102);
  CUiItem* inventory = items->GetUiItem();
  ASSERT_NE(inventory, nullptr);
  EXPECT_TRUE(inventory->GetSlotButton(0, 0, 0)->TestFlag(ui::UIFLAG_HINT, false));
  EXPECT_FALSE(inventory->GetSlotButton(0, 3, 3)->TestFlag(ui::UIFLAG_HINT, false));

  // The drag: the request goes out and the answer moves the sword.
  const uint32_t sword = bags->GetItem(0, 0, 0)->m_Serial;
  Drop(inventory, inventory->GetSlotButton(0, 0, 0), inventory->GetSlotButton(0, 3, 3));
  ASSERT_TRUE(Pump([&] { return bags->GetItem(0, 3, 3) != nullptr; })) << All();
  EXPECT_EQ(Received("cev_move_items"), 1);
  EXPECT_EQ(bags->GetItem(0, 3, 3)->m_Serial, sword);
  EXPECT_EQ(bags->GetItem(0, 0, 0), nullptr);
  EXPECT_TRUE(inventory->GetSlotButton(0, 3, 3)->TestFlag(ui::UIFLAG_HINT, false));
  EXPECT_FALSE(inventory->GetSlotButton(0, 0, 0)->TestFlag(ui::UIFLAG_HINT, false));

  // The armour dropped on an empty slot comes off into it.
  Drop(inventory, inventory->GetEquipButton(4), inventory->GetSlotButton(0, 1, 0));
  ASSERT_TRUE(Pump([&] { return bags->GetItem(0, 1, 0) != nullptr; })) << ReceivedNames();
  EXPECT_EQ(Received("cev_unequip_a_item"), 1);
  EXPECT_EQ(user->GetEquipments()->GetEquip(4), nullptr);
  EXPECT_EQ(bags->GetItem(0, 1, 0)->m_ItemId, 1102);

  // A right click puts the sword on; the answer fills the weapon part.
  inventory->OnSlotRClick(inventory->GetSlotButton(0, 3, 3), nullptr);
  ASSERT_TRUE(Pump([&] { return user->GetEquipments()->GetEquip(0) != nullptr; })) << All();
  EXPECT_EQ(Received("cev_equip_a_item"), 1);
  EXPECT_EQ(user->GetEquipments()->GetEquip(0)->m_Serial, sword);
  EXPECT_EQ(bags->GetItem(0, 3, 3), nullptr);

  // The armour on the action bar, by its stack and its template.
  CUiShortcut* bar = GetUiShortcut();
  bar->ClearAll();
  ASSERT_EQ(bar->SetItemShortcut(1102, 1, 0), 1);
  ASSERT_EQ(bar->GetMainSlot(0, 0)->data.value2, 1102u);

  // Past the trade protection, the armour dropped on nothing asks first;
  // OK deletes it.
  const int32_t savedInterval = g_nForbidTradeInterval;
  g_nForbidTradeInterval = 0;
  const size_t boxes = g_pUiMain->GetMessageBoxCount();
  inventory->OnSlotDragNull(inventory->GetSlotButton(0, 1, 0), nullptr);
  g_nForbidTradeInterval = savedInterval;
  ASSERT_EQ(g_pUiMain->GetMessageBoxCount(), boxes + 1);
  EXPECT_EQ(Received("cev_delete_a_item"), 0);
  g_pUiMain->GetMessageBox(boxes)->ConfirmOk();
  ASSERT_TRUE(Pump([&] { return bags->GetItem(0, 1, 0) == nullptr; })) << All();
  EXPECT_EQ(Received("cev_delete_a_item"), 1);

  // The saved bar loaded again (as it arrives at the next entry) keeps the
  // record of the gone stack and shows its template's icon.
  ev_base::EvMemPacket saved(4096, 64);
  saved.BeginWrite();
  ASSERT_TRUE(bar->_MakeShortcutPacket(&saved));
  saved.BeginRead();
  ASSERT_TRUE(bar->Load(&saved));
  SUiShortcut* slot = bar->GetMainSlot(0, 0);
  EXPECT_EQ(slot->data.kind, 2);
  EXPECT_EQ(slot->data.value2, 1102u);
  ASSERT_NE(slot->pNormalImage, nullptr);
  EXPECT_NE(slot->pNormalImage->m_strFileName.find("soulstone_01"), std::string::npos)
      << slot->pNormalImage->m_strFileName;
  bar->ClearAll();
}

TEST_F(ItemLoopbackTest, AnotherPlayersEquipmentIsShownInTheInspectionWindow) {
  ASSERT_TRUE(StartServer());
  ASSERT_TRUE(server.GetScenario().Set("items=1"));
  ASSERT_TRUE(server.GetScenario().Set("seeequip=4242"));
  clienttest::PutSampleLoginScript("select_role.lua");
  clienttest::PutSampleActors({"login.koa", "hero.koa", "hero_run.koa"});
  clienttest::Put("client_game.ini",
                  "[game system]\nloginsession = \"CGsLoginSessionClt\"\nitem = \"CGsItemCltTest\"\n"
                  "sync = \"CGameSystemSyncClt\"\n");
  CGetGateList::SetClock(&StillClock);
  ASSERT_TRUE(StartClient() && g_pUiMain && CreTables_Load()) << All();
  CGsItemClt* items = GetGsItemClt();
  ASSERT_NE(items, nullptr) << All();
  auto* classes = new CTestResTable<CItemClass>();
  items->SetItemTable(classes);
  for (uint16_t id : {1001, 1101, 1102, 2001}) {
    CItemClass& c = classes->Add(id);
    c.m_ID = id;
    c.m_Type = id == 1001 ? 1 : id == 1101 ? 4 : id == 1102 ? 5 : 30;
    c.m_UseType = id == 2001 ? 2 : 1;
    c.m_bCountable = id == 2001;
    c.m_MaxCount = id == 2001 ? 20 : 0;
    c.m_Party = ITEM_PARTY_ANY;
  }
  ASSERT_TRUE(server.GetClientData().Load("./")) << All();
  server.GetClientData().SetSystemId("item", static_cast<int>(items->GetSystemId()));
  server.GetClientData().SetSystemId("sync", static_cast<int>(GetGsSyncClt()->GetSystemId()));
  CreateNetPacket();
  ASSERT_TRUE(EnterWorld()) << All();
  CUiSeeEquipment* window = items->GetUiSeeEquipment();
  ASSERT_NE(window, nullptr);

  // Asked about a player the client does not see: the answer is dropped.
  SPopmenuObject target;
  target.dwObjId = 4242;
  target.nKind = SPopmenuObject::KIND_PLAYER;
  items->GetUiItem()->OnPopmenu_SeeEquipment(&target, CUIPopmenu::mode_select, "SeeEquipment");
  ASSERT_TRUE(Pump([&] { return Received("cev_item_see_equipment") == 1; })) << All();
  int ticks = 0;
  Pump([&] { return ++ticks >= 200; });
  EXPECT_FALSE(window->IsShown());

  // The second role in the world: its sword and helm on the part buttons.
  CGameWorld* world = GetGameWorld();
  auto* other = static_cast<CGameUser*>(world->CreateObject(USER_CLASS_ID, 4242, 0, 0));
  ASSERT_NE(other, nullptr);
  items->GetUiItem()->OnPopmenu_SeeEquipment(&target, CUIPopmenu::mode_select, "SeeEquipment");
  ASSERT_TRUE(Pump([&] { return window->IsShown(); })) << All();
  EXPECT_EQ(Received("cev_item_see_equipment"), 2);
  CCreatureEquipments* shown = window->m_pShowCreature->GetEquipments();
  ASSERT_NE(shown->GetEquip(0), nullptr);
  EXPECT_EQ(shown->GetEquip(0)->m_ItemId, 1001);
  ASSERT_NE(shown->GetEquip(1), nullptr);
  EXPECT_EQ(shown->GetEquip(1)->m_ItemId, 1101);
  EXPECT_EQ(shown->GetEquip(4), nullptr);
  EXPECT_EQ(window->m_pShowCreature->GetObjectId(), 4242);
  // The player's own values do not change with what the window shows.
  EXPECT_FALSE(shown->m_bApplyAttrib);
  // The figure is seen from 80 units in front.
  CRoleView& view = window->GetRoleView();
  ASSERT_NE(view.m_pCamera, nullptr);
  EXPECT_FLOAT_EQ(view.m_pCamera->m_vPosition.y, -80.0f);
  EXPECT_FLOAT_EQ(view.m_pCamera->m_vPosition.z, 20.0f);
  // The hint of an empty part names the part; the inspected player leaving
  // closes the window.
  window->OnSlotHint(window->GetPartButton(4), nullptr);
  const ui::SUiRichTextLine* line = window->GetPartButton(4)->GetHintRichText().GetLine(0);
  ASSERT_TRUE(line && !line->items.empty());
  EXPECT_EQ(line->items[0].text, GetEquipPartName(4));
  EXPECT_EQ(line->items[0].font, LanFind("font_title"));
  EXPECT_EQ(line->items[0].fontSize, atoi(LanFind("font_s_18")));
  // Another creature leaving changes nothing.
  auto* passer = static_cast<CGameUser*>(world->CreateObject(USER_CLASS_ID, 4343, 0, 0));
  ASSERT_NE(passer, nullptr);
  world->DestroyObject(passer, true);
  EXPECT_TRUE(window->IsShown());
  EXPECT_EQ(window->m_pShowCreature->GetObjectId(), 4242);
  world->DestroyObject(other, true);
  EXPECT_FALSE(window->IsShown());
  EXPECT_EQ(window->m_pShowCreature->GetObjectId(), 0);
}

}  // namespace
