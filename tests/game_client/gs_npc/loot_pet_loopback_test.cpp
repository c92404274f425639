// The drop and pet clients end to end with the loopback server: a roll
// offered by the server opens a roll window and the player's answer reaches
// the server; the server's pet list fills the player's slots, its pet view
// opens the pet list, the pet messages for a pet that is not out change
// nothing, and a pet call back is taken; a dead sample monster whose bag
// comes in its own record is opened, shown and looted; the player's pet and
// its record arrive and the pet bar's orders reach the server.
#include <string>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "game_client.h"
#include "game_client/loopback_client_support.h"
#include "gs_item/gs_item_clt.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_npc/gs_npc_drop_clt.h"
#include "gs_npc/gs_pet_clt.h"
#include "gs_sync/gs_sync_clt.h"
#include "gs_scene/gs_scene_clt.h"
#include "scene/tslb_scene.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_npc/game_npc.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/misc/game_system.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_pet.h"
#include "ui/widgets/evui_button.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_npc/loot_body.h"
#include "shared/gs_npc/pet_info.h"
#include "ui/evui_widget.h"
#include "gs_npc/ui_loot_body.h"
#include "gs_npc/ui_pet_view.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_creature/cre_events.h"

namespace {

void* OpenDoc(const char*, bool, bool) { return new TslScene(); }
void CloseDoc(void* doc) { delete static_cast<TslScene*>(doc); }

class LootPetLoopbackTest : public clienttest::LoopbackClientTest {
 protected:
  void TearDown() override {
    if (client) client->SetStage("gs_start");
    LoopbackClientTest::TearDown();
    CGameScene::SetDocLoader(nullptr, nullptr);
  }
  int Received(const char* event) const {
    int n = 0;
    for (const LoopbackReceived& r : server.GetReceived())
      if (r.event.def && r.event.def->name == event) ++n;
    return n;
  }
  // Into the world with the sample bags and the drop and pet clients; with
  // the scene, the server's dead monster and the player's pet in view.
  bool Enter(bool withScene = false) {
    if (!StartServer() || !server.GetScenario().Set("items=1")) return false;
    if (withScene && !server.GetScenario().Set("lootpet=1")) return false;
    clienttest::PutSampleLoginScript("select_role.lua");
    clienttest::PutSampleActors({"login.koa", "hero.koa", "hero_run.koa"});
    clienttest::Put("client_game.ini",
                    std::string("[game system]\nloginsession = \"CGsLoginSessionClt\"\nitem = \"CGsItemCltTest\"\n"
                                "drop = \"CGsNpcDropClt\"\npet = \"CGameSystemPetClt\"\n"
                                "sync = \"CGameSystemSyncClt\"\nskill = \"CGsSkillCltTest\"\n") +
                        (withScene ? "npc = \"CGsNpcClt\"\nscene = \"CGsSceneClt\"\n" : ""));
    if (withScene) {
      clienttest::Put("local/common/scene/scenes.csv", "ID,Name,File\n4,yard,scene\\yard\\yard.scn\n");
      clienttest::Put("local/common/scene/scene_config.lua",
                      clienttest::Read(EV_CLIENT_DIR "/local/common/scene/scene_config.lua") + "WorldSceneId = 4\n");
      for (const char* table : {"local/chs/npc/item_drop_bag.csv", "local/chs/npc/item_drop_color.csv",
                                "local/chs/npc/world_drop.csv", "local/common/npc/npc.csv", "local/chs/npc/force.csv",
                                "local/chs/npc/small_pet.csv", "local/common/npc/pet.csv"})
        clienttest::Put(table, clienttest::Read(std::string(EV_CLIENT_DIR "/") + table));
      CGameScene::SetDocLoader(&OpenDoc, &CloseDoc);
    }
    CGetGateList::SetClock(&StillClock);
    if (!StartClient() || !g_pUiMain || !CreTables_Load()) return false;
    CGsItemClt* items = FindGsItemClt();
    drop = GetGsNpcDropClt();
    pets = GetGsPetClt();
    if (!items || !drop || !pets) return false;
    auto* classes = new CTestResTable<CItemClass>();
    items->SetItemTable(classes);
    for (uint16_t id : {1001, 2001}) {
      CItemClass& c = classes->Add(id);
      c.m_ID = id;
      c.m_Type = id == 1001 ? 1 : 40;
      c.m_bCountable = id == 2001;
      c.m_MaxCount = id == 2001 ? 20 : 0;
      c.m_Party = ITEM_PARTY_ANY;
      c.m_Name = "T" + std::to_string(id);
    }
    if (!server.GetClientData().Load("./")) return false;
    server.GetClientData().SetSystemId("item", static_cast<int>(items->GetSystemId()));
    server.GetClientData().SetSystemId("sync", static_cast<int>(GetGsSyncClt()->GetSystemId()));
    server.GetClientData().SetSystemId("drop", static_cast<int>(drop->GetSystemId()));
    server.GetClientData().SetSystemId("pet", static_cast<int>(pets->GetSystemId()));
    if (withScene) {
      CGameSystemImp* npcs = CGameSystemMgr::GetCurrent()->FindByName("npc");
      if (!GetGsSceneClt() || !npcs) return false;
      server.GetClientData().SetSystemId("scene", static_cast<int>(GetGsSceneClt()->GetSystemId()));
      server.GetClientData().SetSystemId("npc", static_cast<int>(npcs->GetSystemId()));
    }
    CreateNetPacket();
    if (!EnterWorld()) return false;
    CGameUser* user = GetUser();
    return Pump([&] { return user->GetBag()->GetItem(0, 0, 0) != nullptr; });
  }
  static std::string Saved(ev_base::EvMemPacket& p) {
    std::string s(static_cast<size_t>(p.GetSaveSize()), '\0');
    int size = static_cast<int>(s.size());
    p.SaveToBuffer(&s[0], &size);
    s.resize(static_cast<size_t>(size));
    return s;
  }
  static std::string Bytes(ev_base::EvMemPacket& p) {
    return std::string(reinterpret_cast<const char*>(p.GetByteBuffer()), static_cast<size_t>(p.GetBytePosition()));
  }

  CGsNpcDropClt* drop = nullptr;
  CGameSystemPetClt* pets = nullptr;
};

TEST_F(LootPetLoopbackTest, ARollOpensAWindowAndTheRollButtonsAnswerReachesTheServer) {
  ASSERT_TRUE(Enter()) << All();
  // The roll's record: the sample sword, owner 77, entry 31.
  SDropItem record;
  record.m_id = 31;
  record.m_value1 = 77;
  record.m_kind = DROP_KIND_ITEM;
  record.m_pItem = FindGsItemClt()->CreateItem(1001, 0, 0, 0);
  ASSERT_NE(record.m_pItem, nullptr);
  ev_base::EvMemPacket p(4096, 256);
  p.BeginWrite();
  record.Serialize(p);
  ASSERT_TRUE(server.SendEvent("loopback", "EV_S2C_Roll", {LoopbackArg::Int('d', 5), LoopbackArg::Packet(Saved(p))},
                               "drop"));
  CUiRollItem* rolls = drop->GetRollItem();
  ASSERT_TRUE(Pump([&] { return rolls->GetSlot(0).record != nullptr; })) << All();
  EXPECT_TRUE(rolls->GetSlot(0).form->getVisible());
  EXPECT_EQ(rolls->GetSlot(0).number, 5);
  EXPECT_EQ(rolls->GetSlot(0).record->m_id, 31);
  rolls->OnRoll(rolls->GetSlot(0).roll, nullptr);
  ASSERT_TRUE(Pump([&] { return Received("EV_C2S_UserRoll") == 1; })) << All();
  EXPECT_EQ(Received("EV_C2S_UserCancelRoll"), 0);
  EXPECT_EQ(rolls->GetSlot(0).record, nullptr);
}

TEST_F(LootPetLoopbackTest, ThePetListFillsTheSlotsAndThePetViewOpensTheList) {
  ASSERT_TRUE(Enter()) << All();
  CGameUser* user = GetUser();
  CPetList* list = pets->GetPetList(user);
  ASSERT_NE(list, nullptr);
  // 201: slot 0 carried (state 1), slot 2 stored.
  ev_base::EvMemPacket body(4096, 256);
  body.BeginWrite();
  for (int32_t slot : {0, 2}) {
    SPetInfo record;
    record.npcId = 7300 + slot;
    record.state = slot == 0 ? 1 : 0;
    record.data.m_name = slot == 0 ? "Wolf" : "Boar";
    record.data.m_level = static_cast<int16_t>(10 + slot);
    body.SerializeValue(slot);
    ASSERT_TRUE(record.Serialize(body, PET_SEC_ALL));
  }
  ASSERT_TRUE(server.SendSystemCommand("loopback", "pet", 201, Bytes(body)));
  ASSERT_TRUE(Pump([&] { return list->GetSlot(2) != nullptr; })) << All();
  ASSERT_NE(list->GetSlot(0), nullptr);
  EXPECT_EQ(list->GetSlot(0)->data.m_name, "Wolf");
  EXPECT_EQ(list->GetActivePet(), list->GetSlot(0));
  // The server's pet view opens the list for the player.
  ASSERT_TRUE(server.SendEvent("loopback", "EV_S2C_PetView", {LoopbackArg::Int('d', user->GetObjectId())}, "pet"));
  CUiPetView* view = pets->GetPetView();
  ASSERT_TRUE(Pump([&] { return view->GetListForm()->getVisible(); })) << All();
  EXPECT_EQ(view->GetViewedCreature(), static_cast<uint32_t>(user->GetObjectId()));
  EXPECT_EQ(view->GetCarriedId(), 0);
  EXPECT_EQ(view->GetStoredIds(), (std::vector<int32_t>{2}));
  EXPECT_EQ(view->GetStoredName(0)->getText(), "Boar");
  // 207 and 208 for a pet that is not out: read, nothing changed, no crash.
  ev_base::EvMemPacket hp(256, 16);
  hp.BeginWrite();
  int32_t values[3] = {50, 100, 0};
  int16_t percent = 100;
  int32_t gauge = 0;
  hp.SerializeValue(values[0]);
  hp.SerializeValue(values[1]);
  hp.SerializeValue(values[2]);
  hp.SerializeValue(percent);
  hp.SerializeValue(gauge);
  ASSERT_TRUE(server.SendSystemCommand("loopback", "pet", 207, Bytes(hp)));
  ev_base::EvMemPacket exp(256, 16);
  exp.BeginWrite();
  uint8_t kind = 1;
  int32_t level = 12, points = 300;
  exp.SerializeValue(kind);
  exp.SerializeValue(level);
  exp.SerializeValue(points);
  ASSERT_TRUE(server.SendSystemCommand("loopback", "pet", 208, Bytes(exp)));
  // The call back of slot 0 ends the exchange: its state follows the server.
  ASSERT_TRUE(server.SendEvent("loopback", "EV_S2C_PetCall",
                               {LoopbackArg::Int('b', 0), LoopbackArg::Int('i', 0), LoopbackArg::Int('d', 0),
                                LoopbackArg::Int('d', 0), LoopbackArg::Int('b', 0)},
                               "pet"));
  ASSERT_TRUE(Pump([&] { return list->GetRecord(0)->state == 0; })) << All();
  EXPECT_EQ(list->GetActivePet(), nullptr);
}

TEST_F(LootPetLoopbackTest, ADeadMonstersBagIsAskedForShownAndLootedThroughTheServer) {
  ASSERT_TRUE(Enter(true)) << All();
  CUiLootBody* loot = drop->GetLootBody();
  // The server's monster is dead and its record carries the bag.
  const uint32_t monster = LOOPBACK_LOOT_MONSTER_OBJECT_ID;
  ASSERT_TRUE(Pump([&] { return GetGameWorld()->FindCreature(monster) != nullptr; })) << All();
  auto* npc = dynamic_cast<CGameNpc*>(GetGameWorld()->FindCreature(monster));
  ASSERT_NE(npc, nullptr);
  EXPECT_TRUE(npc->IsDead());
  ASSERT_NE(npc->GetLoot(), nullptr) << "the bag came with the record";
  EXPECT_EQ(npc->GetLoot()->m_itemCount, LOOPBACK_LOOT_ITEMS);
  // A right click on the corpse asks the server, whose answer fills the window.
  drop->OnMouse(4, 1, npc);
  ASSERT_TRUE(Pump([&] { return loot->IsVisible(); })) << All();
  EXPECT_EQ(Received("EV_C2S_ViewDropItem"), 1);
  ASSERT_EQ(loot->GetEntries().size(), 2u);
  const SDropItem* money = loot->GetEntries().front().item;
  const SDropItem* sword = loot->GetEntries().back().item;
  ASSERT_NE(money, nullptr);
  ASSERT_NE(sword, nullptr);
  EXPECT_EQ(money->m_kind, DROP_KIND_MONEY);
  EXPECT_EQ(money->m_amount, LOOPBACK_LOOT_MONEY);
  EXPECT_EQ(sword->m_kind, DROP_KIND_ITEM);
  ASSERT_NE(sword->m_pItem, nullptr);
  EXPECT_EQ(sword->m_pItem->m_ItemId, LOOPBACK_LOOT_SWORD_ITEM);
  // Taking the money: the server answers with the entry, which leaves the bag.
  loot->OnItemClick(loot->GetItemButton(0), nullptr);
  ASSERT_TRUE(Pump([&] { return loot->GetEntries().front().looted; })) << All();
  EXPECT_EQ(Received("EV_C2S_LootBody_One"), 1);
  EXPECT_EQ(npc->GetLoot()->m_itemCount, LOOPBACK_LOOT_ITEMS - 1);
  EXPECT_FALSE(loot->GetEntries().back().looted);
}

// The offers that follow the pet into view: a roll of the sample sword, the
// pet named the player's combat pet, its life and level; then the pet list
// the server opens and the pet it calls back.
TEST_F(LootPetLoopbackTest, TheServersRollPetStatusPetViewAndCallBackReachTheClients) {
  ASSERT_TRUE(Enter(true)) << All();
  CGameUser* user = GetUser();
  CUiRollItem* rolls = drop->GetRollItem();
  ASSERT_TRUE(Pump([&] { return rolls->GetSlot(0).record != nullptr; })) << All();
  EXPECT_EQ(rolls->GetSlot(0).number, LOOPBACK_ROLL_NUMBER);
  EXPECT_EQ(rolls->GetSlot(0).record->m_id, LOOPBACK_ROLL_ENTRY);
  ASSERT_NE(rolls->GetSlot(0).record->m_pItem, nullptr);
  EXPECT_EQ(rolls->GetSlot(0).record->m_pItem->m_ItemId, LOOPBACK_LOOT_SWORD_ITEM);
  rolls->OnRoll(rolls->GetSlot(0).roll, nullptr);
  ASSERT_TRUE(Pump([&] { return Received("EV_C2S_UserRoll") == 1; })) << All();
  // 116, 207 and 208: the pet is the player's, with the server's life and level.
  CGameCreature* pet = nullptr;
  ASSERT_TRUE(Pump([&] {
    pet = GetGameWorld()->FindCreature(LOOPBACK_PET_OBJECT_ID);
    return pet && pet->GetData().m_level == LOOPBACK_PET_LEVEL;
  })) << All();
  EXPECT_EQ(user->GetPetId(), static_cast<int32_t>(LOOPBACK_PET_OBJECT_ID));
  EXPECT_EQ(pet->GetData().m_hp, LOOPBACK_PET_HP);
  EXPECT_EQ(pet->GetData().m_maxHp.base, LOOPBACK_PET_MAX_HP);
  EXPECT_EQ(pet->GetData().m_energy, LOOPBACK_PET_GAUGE);
  EXPECT_EQ(pet->GetData().m_exp, LOOPBACK_PET_EXP);
  // Asking about the pet opens the player's pet list.
  CUiPetView* view = pets->GetPetView();
  GetGameClient()->ProcessRemoteEvent1(0, &g_evC2SInteractive, EvArg('d', LOOPBACK_PET_OBJECT_ID));
  ASSERT_TRUE(Pump([&] { return view->GetListForm()->getVisible(); })) << All();
  EXPECT_EQ(view->GetViewedCreature(), static_cast<uint32_t>(user->GetObjectId()));
  // Storing the carried pet: the server calls it back.
  CPetList* list = pets->GetPetList(user);
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(Pump([&] { return list->GetSlot(LOOPBACK_PET_SLOT) != nullptr; })) << All();
  ASSERT_EQ(list->GetRecord(LOOPBACK_PET_SLOT)->state, 1);
  view->SelectCarried();
  view->OnSaveClick(nullptr, nullptr);
  ASSERT_TRUE(Pump([&] { return list->GetRecord(LOOPBACK_PET_SLOT)->state == 0; })) << All();
  EXPECT_EQ(Received("EV_C2S_SavePet"), 1);
  EXPECT_EQ(list->GetActivePet(), nullptr);
}

TEST_F(LootPetLoopbackTest, ThePetAndItsRecordArriveAndThePetBarsOrdersReachTheServer) {
  ASSERT_TRUE(Enter(true)) << All();
  CGameUser* user = GetUser();
  ASSERT_TRUE(Pump([&] { return GetGameWorld()->FindCreature(LOOPBACK_PET_OBJECT_ID) != nullptr; })) << All();
  CGameCreature* pet = GetGameWorld()->FindCreature(LOOPBACK_PET_OBJECT_ID);
  EXPECT_TRUE(pet->IsUserPet());
  EXPECT_EQ(pet->GetOwnerId(), user->GetObjectId());
  // The record follows the creatures; the list is the player's once in the world.
  CPetList* list = nullptr;
  ASSERT_TRUE(Pump([&] {
    list = pets->GetPetList(GetUser());
    return list && list->GetSlot(LOOPBACK_PET_SLOT) != nullptr;
  })) << All();
  EXPECT_EQ(list->GetActivePet(), list->GetSlot(LOOPBACK_PET_SLOT));
  EXPECT_EQ(list->GetActivePet()->data.m_name, "Wolf");
  // The pet bar takes the record and orders the pet back and to passive.
  CUiPet& bar = GetUiLayerWorld()->GetPetPanel();
  bar.SetPet(list->GetActivePet());
  bar.OnReturn(nullptr, nullptr);
  bar.OnPassive(nullptr, nullptr);
  ASSERT_TRUE(Pump([&] { return Received("EV_PetCommand") == 1 && Received("EV_PetState") == 1; })) << All();
  EXPECT_TRUE(bar.GetPassiveCheck()->GetChecked());
}

}  // namespace
