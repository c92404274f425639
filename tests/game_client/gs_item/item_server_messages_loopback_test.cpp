// The server's item notifications as the running client takes them: each
// message comes from the loopback server into the item client's handlers,
// which apply it to the player's bags and equipment as it comes and refresh
// the windows; the local item events follow.
#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "game_client.h"
#include "game_client/loopback_client_support.h"
#include "gs_item/gs_item_clt.h"
#include "gs_item/gs_item_clt_ui.h"
#include "gs_item/gs_item_compose_ui.h"
#include "gs_item/gs_item_see_equip_ui.h"
#include "gs_item/item_operator_clt.h"
#include "gs_skill/gs_skill_clt.h"
#include "gs_skill/gs_skill_talent_clt_ui_progress.h"
#include "gs_sync/gs_sync_clt.h"
#include "item_client_fixture.h"
#include "support/loopback/loopback_items.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_item/item_tables.h"
#include "shared/gs_item/item_test_system.h"

namespace {

// Counts the item client's local events.
class DeletedListener : public ev_base::EvObject {
  EV_OBJECT_DECLARE(DeletedListener)

 public:
  ~DeletedListener() override { FreeAllSubscriptions(this); }
  void Listen() { GetEventBroadcast()->Subscribe(&g_evItemDeleted, this, EV_HANDLER(&DeletedListener::OnDeleted)); }
  void OnDeleted(uint32_t itemId) { deleted.push_back(itemId); }
  std::vector<uint32_t> deleted;
};
EV_OBJECT_IMPLEMENT(DeletedListener, ev_base::EvObject, 0, nullptr)

class ItemServerMessagesTest : public clienttest::LoopbackClientTest {
 protected:
  void TearDown() override {
    if (client) client->SetStage("gs_start");
    LoopbackClientTest::TearDown();
  }
  // Into the world with the server's sample bags: a sword (1001) at
  // 0,0,0, five of 2001 at 0,0,1, 1101 at 0,0,2 and 1102 worn in part 4.
  CGsItemClt* Enter() {
    if (!StartServer() || !server.GetScenario().Set("items=1")) return nullptr;
    clienttest::PutSampleLoginScript("select_role.lua");
    clienttest::PutSampleActors({"login.koa", "hero.koa", "hero_run.koa"});
    clienttest::Put("client_game.ini",
                    "[game system]\nloginsession = \"CGsLoginSessionClt\"\nitem = \"CGsItemCltTest\"\n"
                    "sync = \"CGameSystemSyncClt\"\nskill = \"CGsSkillCltTest\"\n");
    CGetGateList::SetClock(&StillClock);
    if (!StartClient() || !g_pUiMain || !CreTables_Load()) return nullptr;
    CGsItemClt* items = GetGsItemClt();
    if (!items) return nullptr;
    auto* classes = new CTestResTable<CItemClass>();
    items->SetItemTable(classes);
    for (uint16_t id : {1001, 1101, 1102, 2001}) {
      CItemClass& c = classes->Add(id);
      c.m_ID = id;
      c.m_Type = id == 1001 ? 1 : id == 1101 ? 4 : id == 1102 ? 5 : 40;
      c.m_UseType = id == 2001 ? 0 : 1;
      c.m_bCountable = id == 2001;
      c.m_MaxCount = id == 2001 ? 20 : 0;
      c.m_Party = ITEM_PARTY_ANY;
      c.m_Name = "T" + std::to_string(id);
    }
    if (!server.GetClientData().Load("./")) return nullptr;
    server.GetClientData().SetSystemId("item", static_cast<int>(items->GetSystemId()));
    server.GetClientData().SetSystemId("sync", static_cast<int>(GetGsSyncClt()->GetSystemId()));
    CreateNetPacket();
    if (!EnterWorld()) return nullptr;
    CGameUser* user = GetUser();
    if (!Pump([&] { return user->GetBag()->GetItem(0, 0, 2) != nullptr && user->GetEquipments()->GetEquip(4); }))
      return nullptr;
    return items;
  }
  bool Send(const char* event, const std::vector<LoopbackArg>& args) {
    return server.SendEvent("loopback", event, args, "item");
  }
  static LoopbackItem Item(uint16_t id, uint32_t serial, uint8_t smithLevel = 0) {
    LoopbackItem item;
    item.itemId = id;
    item.serial = serial;
    item.count = 1;
    item.smithLevel = smithLevel;
    return item;
  }
  static std::vector<LoopbackArg> Slot(int code, int bag, int row, int column, const LoopbackItem& item) {
    return {LoopbackArg::Int('c', code), LoopbackArg::Int('c', bag), LoopbackArg::Int('c', row),
            LoopbackArg::Int('c', column), LoopbackArg::Packet(LoopbackItemRecord(item))};
  }
};

}  // namespace

TEST_F(ItemServerMessagesTest, AnUpdateOfTheSameSerialChangesTheItemAndAnotherSerialReplacesIt) {
  CGsItemClt* items = Enter();
  ASSERT_NE(items, nullptr) << All();
  CItemContainer* bags = GetUser()->GetBag();
  const uint32_t serial = bags->GetItem(0, 0, 0)->m_Serial;
  ASSERT_TRUE(Send("sev_bag_item_update", Slot(0, 0, 0, 0, Item(1001, serial, 3))));
  ASSERT_TRUE(Pump([&] { return bags->GetItem(0, 0, 0)->m_SmithLevel == 3; })) << All();
  EXPECT_EQ(bags->GetItem(0, 0, 0)->m_Serial, serial);
  EXPECT_EQ(bags->GetItemBySerial(serial), bags->GetItem(0, 0, 0)) << "one item with that serial";
  ASSERT_TRUE(Send("sev_bag_item_update", Slot(0, 0, 0, 0, Item(1101, 900))));
  ASSERT_TRUE(Pump([&] { return bags->GetItem(0, 0, 0)->m_Serial == 900; })) << All();
  EXPECT_EQ(bags->GetItem(0, 0, 0)->m_ItemId, 1101);
  EXPECT_EQ(bags->GetItemBySerial(serial), nullptr) << "the old item was removed first";
}

TEST_F(ItemServerMessagesTest, ARemovalOfAnEmptySlotRaisesNothingAndOfALockedSlotUnlocksIt) {
  CGsItemClt* items = Enter();
  ASSERT_NE(items, nullptr) << All();
  DeletedListener listener;
  listener.Listen();
  CItemOperator_Clt* op = items->GetItemOperator();
  CItemContainer* bags = GetUser()->GetBag();
  ASSERT_EQ(bags->GetItem(0, 4, 5), nullptr);
  op->LockGrid(0, 4, 5);
  op->LockGrid(0, 0, 2);
  ASSERT_TRUE(Send("sev_bag_item_removed", {LoopbackArg::Int('c', 0), LoopbackArg::Int('c', 4),
                                            LoopbackArg::Int('c', 5)}));
  ASSERT_TRUE(Send("sev_bag_item_removed", {LoopbackArg::Int('c', 0), LoopbackArg::Int('c', 0),
                                            LoopbackArg::Int('c', 2)}));
  ASSERT_TRUE(Pump([&] { return bags->GetItem(0, 0, 2) == nullptr; })) << All();
  EXPECT_FALSE(op->IsGridLocked(0, 0, 2)) << "the removed item's slot is free again";
  EXPECT_TRUE(op->IsGridLocked(0, 4, 5)) << "an empty slot's lock is left alone";
  EXPECT_EQ(listener.deleted, std::vector<uint32_t>{1101}) << "one event, for the item that went";
}

TEST_F(ItemServerMessagesTest, AnEquipOfTheItemAlreadyWornLeavesItAndAnUnequipTakesItOff) {
  CGsItemClt* items = Enter();
  ASSERT_NE(items, nullptr) << All();
  CCreatureEquipments* worn = GetUser()->GetEquipments();
  CItemInstance* armour = worn->GetEquip(4);
  // The server's copy of what it had sent at entry, field for field.
  LoopbackItem same = Item(1102, armour->m_Serial);
  ASSERT_TRUE(Send("sev_equipment_equiped", {LoopbackArg::Int('i', 4), LoopbackArg::Packet(LoopbackItemRecord(same))}));
  ASSERT_TRUE(Send("sev_equipment_changed", {LoopbackArg::Int('i', 4), LoopbackArg::Packet(LoopbackItemRecord(same))}));
  ASSERT_TRUE(Send("sev_equipment_equiped", {LoopbackArg::Int('i', 1), LoopbackArg::Packet(LoopbackItemRecord(Item(1101, 77)))}));
  ASSERT_TRUE(Pump([&] { return worn->GetEquip(1) != nullptr; })) << All();
  EXPECT_EQ(worn->GetEquip(4), armour) << "the worn item stays in place";
  EXPECT_EQ(worn->GetEquip(1)->m_Serial, 77u);
  ASSERT_TRUE(Send("sev_equipment_unequiped", {LoopbackArg::Int('i', 1)}));
  ASSERT_TRUE(Send("sev_equipment_unequiped", {LoopbackArg::Int('i', 2)}));
  ASSERT_TRUE(Pump([&] { return worn->GetEquip(1) == nullptr; })) << All();
  EXPECT_EQ(worn->GetEquip(4), armour);
}

TEST_F(ItemServerMessagesTest, AUseEndOfResultTwoShowsTheBarInterruptedAndResultOneFinished) {
  CGsItemClt* items = Enter();
  ASSERT_NE(items, nullptr) << All();
  CGsSkillClt* skills = FindGsSkillClt();
  ASSERT_NE(skills, nullptr);
  CUiProgress* bar = skills->GetCastBar();
  const struct {
    int result;
    bool failed;
  } cases[] = {{2, true}, {1, false}, {0, true}};
  for (const auto& c : cases) {
    bar->SetStage(CUiProgress::MODE_LOADING, "x");
    ASSERT_TRUE(Send("sev_item_use_end", {LoopbackArg::Int('i', 0), LoopbackArg::Int('i', 0), LoopbackArg::Int('i', 0),
                                          LoopbackArg::Int('i', c.result), LoopbackArg::Int('b', 0)}));
    ASSERT_TRUE(Pump([&] { return bar->GetMode() == CUiProgress::MODE_NONE; })) << c.result << All();
    EXPECT_EQ(bar->IsFailed(), c.failed) << c.result;
  }
}

TEST_F(ItemServerMessagesTest, TheEquipmentOfACreatureOutsideTheWorldShowsNothing) {
  CGsItemClt* items = Enter();
  ASSERT_NE(items, nullptr) << All();
  LoopbackEquipment equipment;
  equipment[1] = Item(1101, 5);
  ev_base::EvMemPacket p(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
  p.BeginWrite();
  LoopbackWriteEquipment(p, equipment);
  ASSERT_FALSE(p.IsError());
  std::string saved(static_cast<size_t>(p.GetSaveSize()), '\0');
  int size = static_cast<int>(saved.size());
  ASSERT_TRUE(p.SaveToBuffer(&saved[0], &size));
  saved.resize(static_cast<size_t>(size));
  CUiSeeEquipment* see = items->GetUiSeeEquipment();
  // No creature has the id 424242; then the player's own id is a creature
  // of the world, and the window opens on the record.
  ASSERT_TRUE(Send("sev_item_other_equipment_data", {LoopbackArg::Int('d', 424242), LoopbackArg::Packet(saved)}));
  const int32_t self = GetUser()->GetObjectId();
  ASSERT_TRUE(Send("sev_item_other_equipment_data", {LoopbackArg::Int('d', self), LoopbackArg::Packet(saved)}));
  ASSERT_TRUE(Pump([&] { return see->IsShown(); })) << All();
  ASSERT_NE(see->m_pShowCreature, nullptr);
  EXPECT_EQ(see->m_pShowCreature->GetObjectId(), self);
  see->Hide();
  CUiProgress* bar = FindGsSkillClt()->GetCastBar();
  bar->SetStage(CUiProgress::MODE_LOADING, "x");
  ASSERT_TRUE(Send("sev_item_other_equipment_data", {LoopbackArg::Int('d', 424242), LoopbackArg::Packet(saved)}));
  ASSERT_TRUE(Send("sev_item_use_end", {LoopbackArg::Int('i', 0), LoopbackArg::Int('i', 0), LoopbackArg::Int('i', 0),
                                        LoopbackArg::Int('i', 1), LoopbackArg::Int('b', 0)}));
  // The second message has been taken once the bar ended.
  ASSERT_TRUE(Pump([&] { return bar->GetMode() == CUiProgress::MODE_NONE; })) << All();
  EXPECT_FALSE(see->IsShown());
}

// The server's change of the shown attributes (sync command 107) makes the
// inventory read the player's money again.
TEST_F(ItemServerMessagesTest, AShowAttribChangeRewritesTheInventorysMoney) {
  CGsItemClt* items = Enter();
  ASSERT_NE(items, nullptr) << All();
  CGameUser* user = GetUser();
  CUiItem* inventory = items->GetUiItem();
  ASSERT_NE(inventory->GetFreeMoney().GetRoot(), nullptr);
  user->SetMoney(static_cast<int32_t>(inventory->GetFreeMoney().GetValue()) + 12345);
  ASSERT_NE(inventory->GetFreeMoney().GetValue(), static_cast<uint32_t>(user->GetMoney(2)));
  const uint32_t id = static_cast<uint32_t>(user->GetObjectId());
  std::string body(7, '\0');
  memcpy(&body[0], &id, 4);
  body[4] = 80;
  body[5] = 90;
  ASSERT_TRUE(server.SendSystemCommand("loopback", "sync", 107, body));
  ASSERT_TRUE(Pump([&] { return inventory->GetFreeMoney().GetValue() == static_cast<uint32_t>(user->GetMoney(2)); }))
      << All();
}
