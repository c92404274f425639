// The creature's container: its starting bags, the bag events in order with
// their arguments, admission, trade and sale, item use, cool-downs, its
// network form, and the item event definitions.
#include "item_test_support.h"

#include "base/core/ev_clock.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_events.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_npc/gs_npc_pet.h"
#include "shared/gs_item/create_string.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_records.h"

namespace {

using namespace itemtest;
using ev_base::EvMemPacket;

// What a listener saw: the event, its integer words, the 64-bit id passed by
// address, whether the slot held an item at that moment, and a use target.
struct SSeen {
  std::string name;
  std::vector<int32_t> ints;
  void* owner = nullptr;
  uint64_t dbId = 0;
  bool slotHeld = false;
  SReleaseTarget target;
};

class CContainerListener : public ev_base::EvObject {
 public:
  explicit CContainerListener(CItemBags* watched) : m_pWatched(watched) {
    for (EvEvent* ev : {&g_evBagItemUpdate, &g_evBagItemExchangeGrid, &g_evBagItemBeforeRemove,
                        &g_evBagItemRemoved, &g_evBagItemBeforeAdd, &g_evBagItemAdded, &g_evItemUseBegin,
                        &g_evItemUseEnd, &g_evItemAfterUse, &g_evItemCreated})
      Subscribe(ev);
  }
  std::vector<SSeen> seen;
  std::vector<std::string> Names() const {
    std::vector<std::string> n;
    for (const SSeen& s : seen) n.push_back(s.name);
    return n;
  }

 private:
  template <EvEvent* E>
  void On(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f, uintptr_t g, uintptr_t h) {
    const uintptr_t words[8] = {a, b, c, d, e, f, g, h};
    SSeen s;
    s.name = E->GetName();
    s.owner = reinterpret_cast<void*>(a);
    const char* format = E->GetFormat();
    for (int i = 1; format[i]; ++i) {
      if (format[i] == 'I') s.dbId = *reinterpret_cast<const uint64_t*>(words[i]);
      else if (format[i] == 'p' && words[i]) s.target = *reinterpret_cast<const SReleaseTarget*>(words[i]);
      else s.ints.push_back(static_cast<int32_t>(static_cast<uint32_t>(words[i])));
    }
    if (s.name == "bag_item_before_remove" || s.name == "bag_item_before_add")
      s.slotHeld = m_pWatched->GetItem(s.ints[0], s.ints[1], s.ints[2]) != nullptr;
    seen.push_back(s);
  }
  void Subscribe(EvEvent* ev) {
    static const std::pair<EvEvent*, EvEventHandler> handlers[] = {
        {&g_evBagItemUpdate, EV_HANDLER(&CContainerListener::On<&g_evBagItemUpdate>)},
        {&g_evBagItemExchangeGrid, EV_HANDLER(&CContainerListener::On<&g_evBagItemExchangeGrid>)},
        {&g_evBagItemBeforeRemove, EV_HANDLER(&CContainerListener::On<&g_evBagItemBeforeRemove>)},
        {&g_evBagItemRemoved, EV_HANDLER(&CContainerListener::On<&g_evBagItemRemoved>)},
        {&g_evBagItemBeforeAdd, EV_HANDLER(&CContainerListener::On<&g_evBagItemBeforeAdd>)},
        {&g_evBagItemAdded, EV_HANDLER(&CContainerListener::On<&g_evBagItemAdded>)},
        {&g_evItemUseBegin, EV_HANDLER(&CContainerListener::On<&g_evItemUseBegin>)},
        {&g_evItemUseEnd, EV_HANDLER(&CContainerListener::On<&g_evItemUseEnd>)},
        {&g_evItemAfterUse, EV_HANDLER(&CContainerListener::On<&g_evItemAfterUse>)},
        {&g_evItemCreated, EV_HANDLER(&CContainerListener::On<&g_evItemCreated>)},
    };
    for (const auto& h : handlers)
      if (h.first == ev) ev_base::EvEventBroadcast::GetGlobal()->Subscribe(ev, this, h.second);
  }
  CItemBags* m_pWatched;
};

class ContainerTest : public ItemTest {
 protected:
  void SetUp() override {
    // The pet system answers whether an item holds a pet that is out.
    items.moreSystems = "pet = CGameSystemPetTest\n";
    ItemTest::SetUp();
    SetCurrentRelease(nullptr);
    items.AddClass(1, 5).m_bCanTrade = true;  // armour
    items.AddStackable(2, 1, 10);            // potions
    items.AddStackable(3, 1, 10).m_bTaskItem = true;
    CItemClass& single = items.AddStackable(4, 1, 10);
    single.m_bSingle = true;
    owner = static_cast<CGameUser*>(items.world->CreateObject(USER_CLASS_ID, 0, 0, 0));
    ASSERT_NE(owner, nullptr);
    bag = owner->GetBag();
  }
  void TearDown() override {
    items.world->DestroyObject(owner, true);
    SetCurrentRelease(nullptr);
    ItemTest::TearDown();
  }
  CItemInstance* Stack(uint16_t id, int count) {
    CItemInstance* item = Make(id);
    item->m_Count = static_cast<uint8_t>(count);
    return item;
  }
  // Fills every free slot of the normal bags with armour.
  void FillNormalBags() {
    while (bag->GetFreeSlotCount(true, false) > 0) {
      CItemInstance* item = Make(1);
      ASSERT_TRUE(bag->AddItem(item, false, 0));
    }
  }
  CGameUser* owner = nullptr;
  CItemContainer* bag = nullptr;
};

TEST_F(ContainerTest, ACreatureStartsWithANormalAndATaskBagOfFiveBySix) {
  ASSERT_EQ(bag->GetBagCount(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(bag->GetBag(i)->GetRows(), 5);
    EXPECT_EQ(bag->GetBag(i)->GetColumns(), 6);
    EXPECT_EQ(bag->GetBag(i)->IsTaskBag(), i == 1);
  }
  EXPECT_EQ(bag->GetStorageKind(), CItemBags::STORAGE_CARRIED);
  EXPECT_EQ(bag->GetOwner(), owner);
  EXPECT_EQ(bag->GetUsingPos(), SItemPos());
  // Made by name: no owner and no bags.
  ev_base::EvObject* made = EvClassType::CreateInstanceByName("CItemContainer");
  ASSERT_NE(made, nullptr);
  ASSERT_TRUE(made->IsKindOf(&CItemContainer::ms_classType));
  EXPECT_EQ(static_cast<CItemContainer*>(made)->GetBagCount(), 0);
  EXPECT_EQ(static_cast<CItemContainer*>(made)->GetOwner(), nullptr);
  delete made;
  EXPECT_TRUE(lines.empty()) << All();
}

TEST_F(ContainerTest, EveryBagChangeIsOneEventInOrderWithItsArguments) {
  CContainerListener heard(bag);
  CItemInstance* potion = Stack(2, 3);
  const uint32_t serial = potion->m_Serial;
  ASSERT_TRUE(bag->AddItem(potion, true, 5));
  CItemInstance* more = Stack(2, 2);
  ASSERT_TRUE(bag->AddItem(more, true, 6));
  ASSERT_TRUE(bag->ExchangeGrid(0, 0, 0, 0, 2, 3));
  const uint64_t dbId = potion->m_DbId;
  ASSERT_TRUE(bag->RemoveItemAt(0, 2, 3, true, 9));
  EXPECT_EQ(heard.Names(), (std::vector<std::string>{"item_created", "bag_item_before_add", "bag_item_added",
                                                      "item_created", "bag_item_update", "bag_item_exchange_grid",
                                                      "bag_item_before_remove", "bag_item_removed"}));
  const std::vector<SSeen>& s = heard.seen;
  ASSERT_EQ(s.size(), 8u);
  EXPECT_EQ(s[0].owner, static_cast<void*>(potion)) << "a new item is announced with itself";
  for (size_t i : {1, 2, 4, 5, 6, 7}) EXPECT_EQ(s[i].owner, owner) << s[i].name;
  EXPECT_EQ(s[1].ints, (std::vector<int32_t>{0, 0, 0, static_cast<int32_t>(serial), 5}));
  EXPECT_TRUE(s[1].slotHeld) << "announced after the item is stored";
  EXPECT_EQ(s[2].ints, (std::vector<int32_t>{0, 0, 0, static_cast<int32_t>(serial), 5}));
  EXPECT_EQ(s[4].ints, (std::vector<int32_t>{0, 0, 0, 2, 6}));
  EXPECT_EQ(s[5].ints, (std::vector<int32_t>{0, 0, 0, 0, 2, 3}));
  EXPECT_EQ(s[6].ints, (std::vector<int32_t>{0, 2, 3, 9}));
  EXPECT_TRUE(s[6].slotHeld) << "announced while the slot still holds it";
  EXPECT_EQ(s[7].ints, (std::vector<int32_t>{0, 2, 3, 2, 9}));
  EXPECT_EQ(s[7].dbId, dbId);
}

TEST_F(ContainerTest, AdmissionLooksForRoomOfTheItemsKindAndRefusesASecondSingle) {
  FillNormalBags();
  CItemInstance* armour = Make(1);
  EXPECT_FALSE(bag->CanAddItem(armour));
  EXPECT_EQ(bag->GetLastError(), "bags full");
  // No empty slot, but a stack with room takes a potion.
  ASSERT_TRUE(bag->RemoveItemAt(0, 4, 5, true, 0));
  CItemInstance* stack = Stack(2, 5);
  ASSERT_TRUE(bag->AddItem(stack, true, 0));
  CItemInstance* potion = Stack(2, 4);
  EXPECT_TRUE(bag->CanAddItem(potion));
  EXPECT_EQ(bag->GetLastError(), "");
  potion->m_Count = 6;
  EXPECT_FALSE(bag->CanAddItem(potion)) << "the stack cannot take six";
  // A task item needs the task bag's room, whatever the normal bags hold.
  CItemInstance* task = Stack(3, 1);
  EXPECT_TRUE(bag->CanAddItem(task));
  // A single-only item is refused once one is held, even where it would merge.
  CItemInstance* single = Stack(4, 1);
  ASSERT_TRUE(bag->RemoveItemAt(0, 0, 0, true, 0));
  ASSERT_TRUE(bag->AddItem(single, true, 0));
  CItemInstance* second = Stack(4, 1);
  EXPECT_FALSE(bag->CanAddItem(second));
  EXPECT_EQ(bag->GetLastError(), "only one");
  EXPECT_FALSE(bag->CanAddItem(nullptr));
  EXPECT_EQ(bag->GetLastError(), "bags full");
  for (CItemInstance* item : {armour, potion, task, second}) CGsItem::DeleteItem(item);
}

TEST_F(ContainerTest, PuttingAListNeedsThatManyFreeNormalSlots) {
  FillNormalBags();
  ASSERT_TRUE(bag->RemoveItemAt(0, 0, 0, true, 0));
  std::vector<CItemInstance*> list(3, nullptr);
  EXPECT_FALSE(bag->CanPutItems(list, 1));
  EXPECT_EQ(bag->GetLastError(), "no room");
  EXPECT_TRUE(bag->CanPutItems(list, 2));
  EXPECT_EQ(bag->GetLastError(), "");
}

// A puppet out with its owner: a user pet whose NPC row names a pet kind 4.
class CContainerTestPuppet : public CGameCreature {
  EV_OBJECT_DECLARE(CContainerTestPuppet)

 public:
  enum { CLASS_ID = 3907 };
  CContainerTestPuppet() { m_row.TameType = 9; }
  bool IsUserPet() const override { return true; }
  int32_t GetOwnerId() const override { return m_ownerId; }
  SNpc* GetNpcRes() override { return &m_row; }
  int32_t m_ownerId = 0;
  SNpc m_row;
};
EV_OBJECT_IMPLEMENT(CContainerTestPuppet, CGameCreature, CContainerTestPuppet::CLASS_ID, nullptr)

TEST_F(ContainerTest, TradeAndSaleNeedANormalBagNoRideNoPetAndNoExpiry) {
  items.AddClass(5, 51).m_bCanTrade = true;  // a pet egg
  CItemClass& shop = items.AddClass(6);
  shop.m_bCanTrade = shop.m_bCanShop = true;
  CItemInstance* armour = Make(1);
  CItemInstance* ware = Make(6);
  CItemInstance* egg = Make(5);
  CItemInstance* outside = Make(1);
  for (CItemInstance* item : {armour, ware, egg}) ASSERT_TRUE(bag->AddItem(item, true, 0));
  EXPECT_TRUE(bag->CanTradeItem(armour));
  EXPECT_FALSE(bag->CanSellItem(armour)) << "the template forbids the shop";
  EXPECT_TRUE(bag->CanSellItem(ware));
  EXPECT_FALSE(bag->CanTradeItem(outside)) << "not in the bags";
  EXPECT_FALSE(bag->CanTradeItem(nullptr));
  owner->m_rideItemSerial = armour->m_Serial;
  EXPECT_FALSE(bag->CanTradeItem(armour));
  owner->m_rideItemSerial = 0;
  // The egg of the puppet that is out.
  EXPECT_TRUE(bag->CanTradeItem(egg));
  ASSERT_NE(GetGameSystemPet(), nullptr);
  CTestResTable<SPetTypeData>* kinds = new CTestResTable<SPetTypeData>();
  kinds->Add(9).Type = 4;
  SetPetTypeTable(kinds);
  CPetList* pets = GetGameSystemPet()->MakePetList(owner);
  ASSERT_NE(pets, nullptr);
  SPetInfo puppet;
  puppet.npcId = 1;
  puppet.itemDbId = egg->m_DbId;
  ASSERT_NE(pets->SetSpecialPet(puppet), nullptr);
  auto* out = static_cast<CContainerTestPuppet*>(items.world->CreateObject(CContainerTestPuppet::CLASS_ID, 0, 0, 0));
  ASSERT_NE(out, nullptr);
  out->m_ownerId = static_cast<int32_t>(owner->GetObjectId());
  owner->SetPetId(static_cast<int32_t>(out->GetObjectId()));
  EXPECT_FALSE(bag->CanTradeItem(egg));
  EXPECT_FALSE(bag->CanSellItem(egg));
  // Another egg than the puppet's may go.
  pets->ClearSpecialPet();
  puppet.itemDbId = egg->m_DbId + 1;
  ASSERT_NE(pets->SetSpecialPet(puppet), nullptr);
  EXPECT_TRUE(bag->CanTradeItem(egg));
  owner->SetPetId(0);
  EXPECT_TRUE(bag->CanTradeItem(egg));
  items.world->DestroyObject(out, true);
  GetGameSystemPet()->FreePetList(owner);
  SetPetTypeTable(nullptr);
  // In the task bag.
  ASSERT_TRUE(bag->ExchangeGrid(0, 0, 0, 1, 0, 0));
  EXPECT_FALSE(bag->CanTradeItem(armour));
  EXPECT_TRUE(bag->ExchangeGrid(0, 0, 0, 1, 0, 0));
  ware->m_ExpireTime = kNow - 1;
  EXPECT_FALSE(bag->CanSellItem(ware));
  EXPECT_TRUE(bag->GetLastError().empty()) << "these checks set no text";
  CGsItem::DeleteItem(outside);
}

TEST_F(ContainerTest, AnItemUseStartsThePublicCooldownAndEndsWithTheReleasesTarget) {
  CItemClass& scroll = items.AddClass(7);
  scroll.m_ReleaseParam.PublicCDTime = 1500;
  CItemInstance* item = Make(7);
  ASSERT_TRUE(bag->AddItem(item, true, 0));
  CContainerListener heard(bag);
  SReleaseTarget aim;
  aim.kind = 5;
  EvNowTick = 40000;
  bag->UseItemBegin(0, 0, 0, &aim);
  EXPECT_EQ(owner->GetSkills()->m_publicCdLength, 1500);
  EXPECT_EQ(owner->GetSkills()->m_publicCdEnd, 41500u);
  EXPECT_EQ(bag->GetUsingItem(), item);
  ASSERT_EQ(heard.Names(), (std::vector<std::string>{"item_use_begin"}));
  EXPECT_EQ(heard.seen[0].ints, (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(heard.seen[0].target.kind, 5);
  struct Case {
    const char* what;
    bool release;
    int32_t targetId;
    int kind;
    float x;
  } cases[] = {
      {"no release: an empty target", false, 0, 0, 0},
      {"a release at a creature", true, -1, 3, 0},
      {"a release at a gone creature", true, 999999, 0, 0},
      {"a release at a point", true, 0, 2, 12.5f},
  };
  CGameCreature* other = static_cast<CGameCreature*>(items.world->CreateObject(1004, 0, 0, 0));
  ASSERT_NE(other, nullptr);
  for (const Case& c : cases) {
    CReleaseAction* release = c.release ? new CReleaseAction() : nullptr;
    if (release) {
      release->endedTargetId = c.targetId == -1 ? other->GetObjectId() : c.targetId;
      release->endedTargetKind = 3;
      release->target.kind = 2;
      release->target.x = 12.5f;
    }
    owner->GetSkills()->SetRunningRelease(release);
    bag->UseItemBegin(0, 0, 0, &aim);
    heard.seen.clear();
    bag->UseItemEnd(1);
    ASSERT_EQ(heard.Names(), (std::vector<std::string>{"item_use_end", "item_after_use"})) << c.what;
    for (const SSeen& s : heard.seen) {
      EXPECT_EQ(s.ints, (std::vector<int32_t>{0, 0, 0, 1})) << c.what;
      EXPECT_EQ(s.target.kind, c.kind) << c.what;
      EXPECT_EQ(s.target.creature, c.targetId == -1 ? other : nullptr) << c.what;
      EXPECT_FLOAT_EQ(s.target.x, c.x) << c.what;
    }
    EXPECT_EQ(bag->GetUsingPos(), SItemPos());
    EXPECT_EQ(bag->GetUsingItem(), nullptr);
  }
  owner->GetSkills()->SetRunningRelease(nullptr);
  // An empty slot is still recorded; nothing is announced.
  heard.seen.clear();
  bag->UseItemBegin(0, 3, 3, &aim);
  EXPECT_EQ(bag->GetUsingPos(), SItemPos(0, 3, 3));
  EXPECT_TRUE(heard.seen.empty());
  items.world->DestroyObject(other, true);
}

TEST_F(ContainerTest, ItemsOfOneCooldownTypeShareTheirEntry) {
  items.AddClass(8).m_ReleaseParam.TypeCDId = 7;
  items.AddClass(9).m_ReleaseParam.TypeCDId = 7;
  items.AddClass(10);
  EXPECT_EQ(bag->FindItemCd(8), 0u) << "an empty table";
  bag->SetItemCd(8, 5000);
  EXPECT_EQ(bag->FindItemCd(9), 5000u);
  bag->SetItemCd(9, 6000);
  EXPECT_EQ(bag->FindItemCd(8), 6000u);
  EXPECT_EQ(bag->FindItemCd(10), 0u);
  bag->SetItemCd(10, 100);
  EXPECT_EQ(bag->FindItemCd(10), 100u);
  EXPECT_EQ(bag->FindItemCd(11), 0u) << "no template";
  EXPECT_EQ(bag->GetItemCds().size(), 2u);
}

TEST_F(ContainerTest, TheNetworkFormIsTheBagsThenTheRemainingCooldowns) {
  items.AddClass(8);
  CItemInstance* armour = Make(1);
  ASSERT_TRUE(bag->AddItem(armour, true, 0));
  EvNowTick = 10000;
  bag->SetItemCd(8, 12500);
  EvMemPacket p(2048, 128);
  p.BeginWrite();
  bag->Serialize(p, 0);
  ASSERT_FALSE(p.IsError());
  EvMemPacket bagsOnly(2048, 128);
  bagsOnly.BeginWrite();
  bag->SerializeBags(bagsOnly);
  EXPECT_EQ(WrittenBytes(p), WrittenBytes(bagsOnly) + Bytes().u16(1).u32(8).u32(2500).str());
  // Read 3 s later on the other side: the end is its own clock plus the rest.
  EvNowTick = 90000;
  p.BeginRead();
  CItemContainer other;
  other.Serialize(p, 0);
  ASSERT_FALSE(p.IsError());
  ASSERT_EQ(other.GetBagCount(), 2);
  EXPECT_TRUE(other.GetItem(0, 0, 0)->IsSame(armour));
  EXPECT_EQ(other.GetItemCds().at(8), 92500u);
  // An entry that has ended travels as 0 and arrives as now.
  p.BeginWrite();
  bag->Serialize(p, 0);
  p.BeginRead();
  other.Serialize(p, 0);
  EXPECT_EQ(other.GetItemCds().at(8), 90000u);
  other.Destroy();
}

TEST_F(ContainerTest, AContainerThatStillHasBagsSaysSoWhenItGoes) {
  {
    CItemContainer forgotten(owner);
  }
  EXPECT_TRUE(Logged("ERRO [CItemContainer::~CItemContainer] 未显式调用Destroy\n")) << All();
  lines.clear();
  {
    CItemContainer tidy(owner);
    tidy.Destroy();
  }
  EXPECT_TRUE(lines.empty()) << All();
}

TEST_F(ContainerTest, TheItemEventsAreLocalWithTheirFormats) {
  const struct {
    const char* name;
    const char* format;
  } cases[] = {{"bag_item_update", "piiiii"},    {"bag_item_exchange_grid", "piiiiii"},
               {"bag_item_before_remove", "piiii"}, {"bag_item_removed", "piiiIii"},
               {"bag_item_before_add", "piiidi"}, {"bag_item_added", "piiidi"},
               {"item_use_begin", "piiip"},       {"item_use_end", "piiiip"},
               {"item_after_use", "piiiip"},      {"item_created", "p"},
               {"item_compose_begin", "pw"},      {"item_compose_end", "pwi"},
               {"item_decompose", "pi"},          {"item_identify_end", "pddb"},
               {"item_smithing_end", "pddddddb"}, {"soul_makestone_end", "pbd"},
               {"equipment item changed", "pii"}, {"equipment item equiped", "pii"},
               {"equipment item unequiped", "piIi"}, {"soulflash_changed", "pi"},
               {"soulflash_equiped", "pi"},       {"soulflash_unequiped", "pIi"},
               {"soulflash_birth_begin", "pd"},   {"soulflash_birth_end", "pdd"},
               {"soulflash_practice_begin", "p"}, {"soulflash_practice_end", "pb"},
               {"item_identify_begin", "pdd"},    {"item_smithing_begin", "pdddddd"},
               {"soul_makestone_begin", "p"},     {"soulflash_combat_begin", "p"},
               {"soulflash_combat_end", "p"},     {"soulflash_combat_hit", "pd"},
               {"cev_item_l_clicked", "pp"},      {"cev_item_r_clicked", "pp"},
               {"cev_item_l_drag_in", "iiip"}};
  ASSERT_EQ(g_itemEventCount, static_cast<int>(sizeof cases / sizeof cases[0]));
  for (int i = 0; i < g_itemEventCount; ++i) {
    const EvEvent* ev = EvEvent::Find(cases[i].name);
    ASSERT_NE(ev, nullptr) << cases[i].name;
    EXPECT_EQ(ev, g_itemEvents[i]) << cases[i].name;
    EXPECT_STREQ(ev->GetFormat(), cases[i].format) << cases[i].name;
    EXPECT_EQ(ev->GetFlags(), static_cast<uint32_t>(ED_LOCAL)) << cases[i].name;
    EXPECT_EQ(ev->GetEventSet(), nullptr) << cases[i].name;
  }
  EXPECT_FALSE(EvEvent::HasDefinitionError()) << EvEvent::GetDefinitionError();
}

TEST_F(ContainerTest, TheServerRepliesBelongToTheNetworkSetWithTheirFormats) {
  const struct {
    const EvEvent* ev;
    const char* name;
    const char* format;
  } cases[] = {{&g_evSevItemIdentifyResult, "sev_item_identify_result", "b"},
               {&g_evSevItemSmithingResult, "sev_item_smithing_result", "b"},
               {&g_evSevSoulMakeStoneResult, "sev_soul_makestone_result", "bd"}};
  EXPECT_EQ(GetItemNetEventCount(), 78);
  for (const auto& c : cases) {
    EXPECT_EQ(EvEvent::Find(c.name), c.ev) << c.name;
    EXPECT_STREQ(c.ev->GetFormat(), c.format) << c.name;
    EXPECT_EQ(c.ev->GetFlags(), static_cast<uint32_t>(ED_SERVER_TO_CLIENT)) << c.name;
    EXPECT_EQ(c.ev->GetEventSet(), GetServerClientEventSet()) << c.name;
  }
}

}  // namespace
