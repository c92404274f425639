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
#include "shared/gs_npc/ai_kinds.h"
#include "shared/gs_npc/ai_mgr.h"

// What the sync client tells of the NPCs it updates.
class LootPetNpcListener : public ev_base::EvObject {
  EV_OBJECT_DECLARE(LootPetNpcListener)

 public:
  void OnDropItem(void* npc) { seen.push_back("drop " + Id(npc)); }
  void OnGrasped(void* npc, void* by) { seen.push_back("grasped " + Id(npc) + " " + Id(by)); }
  void OnAttackFlag(void* npc) { seen.push_back("attack flag " + Id(npc)); }
  static std::string Id(void* creature) {
    return std::to_string(static_cast<CGameCreature*>(creature)->GetObjectId());
  }
  std::vector<std::string> seen;
};
EV_OBJECT_IMPLEMENT(LootPetNpcListener, ev_base::EvObject, 0, nullptr)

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
    CGsItemClt* items = GetGsItemClt();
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
  // The server's small-pet form of the player (command 127 of the sync
  // system): the pet's NPC id and object id, and the corpse it is to loot.
  bool SendSmallPet(uint32_t npcId, uint32_t objectId, uint32_t target) {
    ev_base::EvMemPacket p(4096, 256);
    p.BeginWrite();
    uint32_t player = static_cast<uint32_t>(GetUser()->GetObjectId());
    uint8_t putAway = 0, level = 2;
    uint32_t value = 0, values[2] = {0, 0};
    std::string name = "Pup";
    p.SerializeValue(player);
    p.SerializeValue(putAway);
    p.SerializeValue(npcId);
    p.SerializeValue(objectId);
    p.SerializeValue(level);
    p.SerializeStdString(name);
    p.SerializeValue(value);
    p.SerializeValue(target);
    p.SerializeValue(values[0]);
    p.SerializeValue(values[1]);
    return server.SendSystemCommand("loopback", "sync", 127, Bytes(p));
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
  record.m_pItem = GetGsItemClt()->CreateItem(1001, 0, 0, 0);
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
  // The answer has its outcome told: the player alone rolled, so the sword
  // is his, its name in the line as a link.
  const std::string told = "INFO loopback: game session EvNet: the player is told: 你选择了需求，掷出了" + std::to_string(LOOPBACK_ROLL_POINTS) +
                           "点，[T1001]归你所有。\n";
  ASSERT_TRUE(Pump([&] { return Logged(told); })) << All();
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
  EXPECT_EQ(list->GetActivePet()->data.m_name, "小灰");
  // The pet bar takes the record and orders the pet back and to passive.
  CUiPet& bar = GetUiLayerWorld()->GetPetPanel();
  bar.SetPet(list->GetActivePet());
  bar.OnReturn(nullptr, nullptr);
  bar.OnPassive(nullptr, nullptr);
  ASSERT_TRUE(Pump([&] { return Received("EV_PetCommand") == 1 && Received("EV_PetState") == 1; })) << All();
  EXPECT_TRUE(bar.GetPassiveCheck()->GetChecked());
}

// The client's NPC system runs the AI of what the client spawns itself: the
// small pet the server names follows its owner on the 200 ms AI pass and
// walks to the corpse the server hands it.
TEST_F(LootPetLoopbackTest, TheSmallPetTheServerNamesFollowsItsOwnerAndTakesTheCorpseItIsHanded) {
  ASSERT_TRUE(Enter(true)) << All();
  CAIMgr* ais = GetAIMgr();
  ASSERT_NE(ais, nullptr) << "the client's NPC system makes the manager";
  EXPECT_EQ(ais->GetScript(), nullptr) << "and never initialises it";
  const STimerEntry* pass = ais->FindTimer(AI_TIMER_ID);
  ASSERT_NE(pass, nullptr);
  EXPECT_EQ(pass->m_iInterval, 200);
  // The server's NPCs carry no AI object on the client.
  const uint32_t monster = LOOPBACK_LOOT_MONSTER_OBJECT_ID;
  ASSERT_TRUE(Pump([&] { return GetGameWorld()->FindCreature(monster) != nullptr; })) << All();
  EXPECT_EQ(GetGameWorld()->FindCreature(monster)->m_pAi, nullptr);

  const uint32_t petId = 7300001;
  CGameUser* user = GetUser();
  ASSERT_TRUE(SendSmallPet(201, petId, 0));
  CGameCreature* pet = nullptr;
  ASSERT_TRUE(Pump([&] { return (pet = GetGameWorld()->FindCreature(petId)) != nullptr; })) << All();
  auto* ai = dynamic_cast<CAINonCombatantPet*>(pet->m_pAi);
  ASSERT_NE(ai, nullptr) << "the spawn sets the pet's AI";
  EXPECT_EQ(ai->GetAIType(), "noncombatant_pet");
  EXPECT_EQ(ai->GetManager(), ais);
  EXPECT_EQ(pet->GetOwner(), user);
  // The owner runs off: the next passes bring the pet beside it again.
  user->SetPosition(user->m_position.x + 1000, user->m_position.y);
  ASSERT_TRUE(Pump([&] { return pet->GetDistance2D(user->m_position.x, user->m_position.y) < 100; })) << All();
  EXPECT_TRUE(ai->IsInState(ai->m_stFollow));

  // Next to the corpse the server hands it: it is taken into the pet's
  // pick-up list, and the pet, already there, is done with it.
  CGameCreature* corpse = GetGameWorld()->FindCreature(monster);
  user->SetPosition(corpse->m_position.x, corpse->m_position.y);
  ASSERT_TRUE(Pump([&] { return pet->GetDistance2D(corpse->m_position.x, corpse->m_position.y) < 80; })) << All();
  ASSERT_TRUE(SendSmallPet(201, petId, monster));
  ASSERT_TRUE(Pump([&] { return ai->IsInState(ai->m_stLoot); })) << All();
  EXPECT_TRUE(pets->GetPendingCorpses().empty());
  EXPECT_FALSE(Logged("ERRO [AI Error]Msg msg_item_droped Format Error\n")) << All();
  ASSERT_TRUE(Pump([&] { return ai->IsInState(ai->m_stFollow); })) << All();
  EXPECT_TRUE(ai->m_lootList.empty());
}

// The server's word on a corpse's loot record, on the NPC's master and on
// its attack flag reaches the NPC of the player's scene.
TEST_F(LootPetLoopbackTest, TheServersLootRecordMasterAndAttackFlagReachTheNpc) {
  ASSERT_TRUE(Enter(true)) << All();
  const uint32_t monster = LOOPBACK_LOOT_MONSTER_OBJECT_ID;
  ASSERT_TRUE(Pump([&] { return GetGameWorld()->FindCreature(monster) != nullptr; })) << All();
  auto* npc = dynamic_cast<CGameNpc*>(GetGameWorld()->FindCreature(monster));
  ASSERT_NE(npc, nullptr);
  ASSERT_NE(npc->GetLoot(), nullptr);
  CGameUser* user = GetUser();
  LootPetNpcListener listener;
  GetEventBroadcast()->Subscribe(&g_evCevNpcDropItem, &listener, EV_HANDLER(&LootPetNpcListener::OnDropItem));
  GetEventBroadcast()->Subscribe(&g_evNpcBeGrasped, &listener, EV_HANDLER(&LootPetNpcListener::OnGrasped));
  GetEventBroadcast()->Subscribe(&g_evAttackFlagChg, &listener, EV_HANDLER(&LootPetNpcListener::OnAttackFlag));

  // The record: 300 s, one owner (the player), two entries left, pick level 3.
  ev_base::EvMemPacket record(4096, 256);
  record.BeginWrite();
  int32_t duration = 300, death = 1234, left = 2;
  uint8_t owners = 1;
  uint64_t role = 4242;
  int32_t ownerObject = user->GetObjectId();
  int16_t pickMode = 1, pickLevel = 3;
  record.SerializeValue(duration);
  record.SerializeValue(death);
  record.SerializeValue(left);
  record.SerializeValue(owners);
  record.SerializeValue(role);
  record.SerializeValue(ownerObject);
  record.SerializeValue(pickMode);
  record.SerializeValue(pickLevel);
  ASSERT_TRUE(server.SendEvent("loopback", "EV_S2C_DropItem",
                               {LoopbackArg::Int('d', monster), LoopbackArg::Packet(Saved(record))}));
  ASSERT_TRUE(Pump([&] { return npc->GetLoot()->m_bodyDuration == 300; })) << All();
  EXPECT_EQ(npc->GetLoot()->m_itemCount, 2);
  EXPECT_EQ(npc->GetLoot()->m_pickLevel, 3);
  ASSERT_EQ(npc->GetLoot()->m_owners.size(), 1u);
  EXPECT_EQ(npc->GetLoot()->m_owners[0].roleId, 4242u);

  // The player grasps the NPC; then the NPC's attack flag goes to 1.
  auto Word = [&](int32_t value) {
    ev_base::EvMemPacket p(64, 8);
    p.BeginWrite();
    p.SerializeValue(value);
    return Saved(p);
  };
  ASSERT_TRUE(server.SendEvent("loopback", "EV_S2C_NpcBeGrasped",
                               {LoopbackArg::Int('d', monster), LoopbackArg::Packet(Word(user->GetObjectId()))}));
  ASSERT_TRUE(Pump([&] { return npc->m_pMaster == user; })) << All();
  ASSERT_NE(npc->GetAttackFlag(), 1);
  ASSERT_TRUE(server.SendEvent("loopback", "EV_S2C_NpcAttackFlagChanged",
                               {LoopbackArg::Int('d', monster), LoopbackArg::Packet(Word(1))}));
  ASSERT_TRUE(Pump([&] { return npc->GetAttackFlag() == 1; })) << All();
  const std::string n = std::to_string(monster), u = std::to_string(user->GetObjectId());
  EXPECT_EQ(listener.seen, (std::vector<std::string>{"drop " + n, "grasped " + n + " " + u, "attack flag " + n}));

  // A cut packet (two bytes of the four) is logged and changes nothing.
  ev_base::EvMemPacket cut(64, 8);
  cut.BeginWrite();
  int16_t half = 0;
  cut.SerializeValue(half);
  ASSERT_TRUE(server.SendEvent("loopback", "EV_S2C_NpcAttackFlagChanged",
                               {LoopbackArg::Int('d', monster), LoopbackArg::Packet(Saved(cut))}));
  ASSERT_TRUE(Pump([&] { return Logged("ERRO EV_S2C_NpcAttackFlagChanged: the packet for [" + n + "] is cut short\n"); }))
      << All();
  EXPECT_EQ(npc->GetAttackFlag(), 1);
}

}  // namespace
