// Corpse loot: entries and owners with their refusals, who may loot, the
// take codes, per-owner copies, the team's money share, and the wire forms
// of the record and its entries, whole and cut.
#include <memory>
#include <string>
#include <vector>

#include "game_npc_fixture.h"
#include "shared/gs_team/team_data.h"
#include "shared/gs_team/team_test_support.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_instance.h"
#include "shared/packet_bytes.h"

namespace {

using npctest::GameNpcTest;

class LootTest : public GameNpcTest {
 protected:
  SDropItem* Money(int32_t amount) {
    SDropItem* e = new SDropItem();
    e->m_kind = DROP_KIND_MONEY;
    e->m_amount = amount;
    loot.AddItem(e);
    return e;
  }
  SDropItem* Item(uint16_t itemId, bool perOwner = false) {
    SDropItem* e = new SDropItem();
    e->m_kind = DROP_KIND_ITEM;
    e->m_pItem = items.system->CreateItem(itemId, 0, 0, 0);
    e->m_bPerOwner = perOwner;
    loot.AddItem(e);
    return e;
  }
  SLootBody loot;
};

TEST_F(LootTest, EntriesAndOwnersRefuseRepeatsAndMissingIds) {
  SDropItem* first = Money(5);
  SDropItem* second = Money(6);
  EXPECT_EQ(second->m_id, first->m_id + 1);
  SDropItem* again = new SDropItem();
  again->m_id = first->m_id;
  EXPECT_FALSE(loot.AddItem(again));
  EXPECT_TRUE(Logged("ERRO Drop Item Add Error: Id Repeated [" + std::to_string(first->m_id) + "]\n")) << All();
  EXPECT_EQ(loot.m_itemCount, 2);
  EXPECT_FALSE(loot.TakeItem(-4));
  EXPECT_FALSE(loot.RemoveItem(-5));
  EXPECT_TRUE(Logged("ERRO RemoveItem Error: Id Cannot be Found [-4]\n")) << All();
  EXPECT_TRUE(Logged("ERRO RemoveItem Error: Id Cannot be Found [-5]\n")) << All();
  EXPECT_TRUE(loot.RemoveItem(first->m_id));
  EXPECT_EQ(loot.m_itemCount, 1);

  CGameUser* owner = User(120, 100, 0x100000007LL);
  CGameUser* stranger = User();
  loot.AddOwner(owner);
  loot.AddOwner(owner);
  EXPECT_TRUE(Logged("ERRO AddOwner Error: Id Repeated [7]\n")) << All();
  EXPECT_EQ(loot.m_owners.size(), 1u);
  EXPECT_EQ(loot.FindOwner(owner), 0x100000007ULL);
  EXPECT_EQ(loot.FindOwner(stranger), 0u);
  EXPECT_TRUE(loot.CanLoot(owner));
  EXPECT_FALSE(loot.CanLoot(stranger));
  loot.ClearItems();
  EXPECT_FALSE(loot.CanLoot(owner));  // nothing left
  loot.RemoveOwner(stranger);
  EXPECT_TRUE(LoggedPart("ERRO RemoveOwner Error: Id Cannot be Found [")) << All();
  loot.RemoveOwner(owner);
  EXPECT_TRUE(loot.m_owners.empty());
}

TEST_F(LootTest, PickAnswersItsCodes) {
  items.AddClass(3001);
  CItemClass& single = items.AddClass(3002);
  single.m_bSingle = true;
  CGameUser* user = User();
  user->m_thirdRate = 1.5;
  SDropItem* locked = Money(10);
  locked->m_bLocked = true;
  SDropItem* money = Money(10);
  SDropItem* empty = new SDropItem();
  empty->m_kind = DROP_KIND_ITEM;
  loot.AddItem(empty);
  SDropItem* sword = Item(3001);
  SDropItem* ring = Item(3002);
  SDropItem* odd = new SDropItem();
  odd->m_kind = 9;
  loot.AddItem(odd);
  CItemInstance* held = items.system->CreateItem(3002, 0, 0, 0);
  ASSERT_TRUE(user->GetBag()->AddItem(held, false, 0));
  chattest::ChatTestSystem::Calls().clear();

  const struct {
    int32_t id;
    int code;
  } cases[] = {
      {-1, PICK_NO_ENTRY}, {locked->m_id, PICK_LOCKED}, {money->m_id, PICK_TAKEN}, {empty->m_id, PICK_NO_ENTRY},
      {ring->m_id, PICK_BAGS_FULL}, {sword->m_id, PICK_TAKEN}, {odd->m_id, PICK_TAKEN}, {sword->m_id, PICK_NO_ENTRY},
  };
  for (const auto& c : cases) EXPECT_EQ(loot.Pick(user, c.id), c.code) << c.id;
  EXPECT_EQ(user->GetData().m_money, 15);
  EXPECT_EQ(user->GetBag()->GetItemCount(3001), 1);
  EXPECT_EQ(loot.m_itemCount, 3);  // locked, empty and ring stay
  ASSERT_EQ(chattest::ChatTestSystem::Calls().size(), 1u);
  EXPECT_EQ(chattest::ChatTestSystem::Calls()[0].channel, 7);
  EXPECT_EQ(chattest::ChatTestSystem::Calls()[0].flags, 18);
  EXPECT_EQ(chattest::ChatTestSystem::Calls()[0].text, "only one of these");  // the bags' refusal
  EXPECT_EQ(loot.m_taken.size(), 3u);
  // Released: the taken sword belongs to the user, the rest goes.
  loot.ReleaseItems();
  EXPECT_TRUE(loot.m_taken.empty());
  EXPECT_EQ(user->GetBag()->GetItemCount(3001), 1);
}

TEST_F(LootTest, EachOwnerTakesOneCopyOfAPerOwnerEntry) {
  items.AddClass(3001);
  CGameUser* a = User();
  CGameUser* b = User();
  CGameUser* c = User();
  SDropItem* gem = Item(3001, true);
  gem->m_owners = {static_cast<uint64_t>(a->m_dbid), static_cast<uint64_t>(b->m_dbid)};
  EXPECT_EQ(loot.Pick(c, gem->m_id), PICK_NOT_OWNER);
  EXPECT_EQ(loot.Pick(a, gem->m_id), PICK_ONE_COPY);
  EXPECT_EQ(loot.m_itemCount, 1);
  EXPECT_EQ(gem->m_owners, std::vector<uint64_t>{static_cast<uint64_t>(b->m_dbid)});
  EXPECT_EQ(loot.Pick(a, gem->m_id), PICK_NOT_OWNER);
  EXPECT_EQ(loot.Pick(b, gem->m_id), PICK_ONE_COPY);
  EXPECT_EQ(loot.m_itemCount, 0);
  EXPECT_EQ(loot.Pick(c, gem->m_id), PICK_NO_ENTRY);
  EXPECT_EQ(a->GetBag()->GetItemCount(3001), 1);
  EXPECT_EQ(b->GetBag()->GetItemCount(3001), 1);
  EXPECT_EQ(c->GetBag()->GetItemCount(3001), 0);
}

TEST_F(LootTest, TeamMoneyIsSharedAmongMembersNearThePicker) {
  CGameUser* a = User(100, 100);
  CGameUser* b = User(400, 100);
  CGameUser* c = User(100, 600);  // exactly 500 away
  CGameUser* far = User(100, 601);
  // A team of the four and a member who is not in the world.
  teamtest::ScopedTeamSystem teams;
  ASSERT_TRUE(teams.ok);
  auto team = std::make_unique<CTeam>(CTeamMbr::CTeamMbr_FromCreature(a));
  for (CGameUser* u : {b, c, far}) ASSERT_EQ(team->AddMember(CTeamMbr::CTeamMbr_FromCreature(u)), 0u);
  ASSERT_EQ(team->AddMember(CTeamMbr::CTeamMbr_ById(999999)), 0u);
  EXPECT_EQ(loot.Pick(a, Money(10)->m_id), PICK_TAKEN);
  for (CGameUser* u : {a, b, c}) EXPECT_EQ(u->GetData().m_money, 3);
  EXPECT_EQ(far->GetData().m_money, 0);
  EXPECT_EQ(a->GetData().m_bindMoney, 3);  // outside an instance: bound money
  // Less than one each: each still gets 1; a negative rate gives nothing.
  b->m_thirdRate = -2.0;
  EXPECT_EQ(loot.Pick(a, Money(2)->m_id), PICK_TAKEN);
  EXPECT_EQ(a->GetData().m_money, 4);
  EXPECT_EQ(b->GetData().m_money, 3);
  EXPECT_EQ(c->GetData().m_money, 4);
  // Alone: the whole amount at the picker's rate.
  team.reset();
  EXPECT_EQ(loot.Pick(a, Money(10)->m_id), PICK_TAKEN);
  EXPECT_EQ(a->GetData().m_money, 14);
}

TEST_F(LootTest, TheRecordAndItsEntriesReadBackWhatWasWritten) {
  items.AddClass(3001);
  CGameUser* a = User(100, 100, 0x1122334455LL);
  CGameUser* b = User();
  loot.m_bodyDuration = 90;
  loot.m_deathTime = 1234;
  loot.AddOwner(a);
  loot.AddOwner(b);
  loot.m_pickMode = 3;
  loot.m_pickLevel = 4;
  Money(50);
  loot.m_bReceived = true;
  ev_base::EvMemPacket p;
  p.BeginWrite();
  loot.Serialize(p);
  EXPECT_FALSE(loot.m_bReceived);
  EXPECT_EQ(p.GetBytePosition(), 4 + 4 + 4 + 1 + 2 * 12 + 2 + 2);
  p.BeginRead();
  SLootBody copy;
  copy.m_owners.push_back({1, 1});
  copy.Serialize(p);
  EXPECT_FALSE(p.IsError());
  EXPECT_TRUE(copy.m_bReceived);
  EXPECT_EQ(copy.m_bodyDuration, 90);
  EXPECT_EQ(copy.m_deathTime, 1234);
  EXPECT_EQ(copy.m_itemCount, 1);
  ASSERT_EQ(copy.m_owners.size(), 2u);
  EXPECT_EQ(copy.m_owners[0].roleId, 0x1122334455ULL);
  EXPECT_EQ(copy.m_owners[0].objectId, a->GetObjectId());
  EXPECT_EQ(copy.m_pickMode, 3);
  EXPECT_EQ(copy.m_pickLevel, 4);

  // A read owner count of 0 empties the list.
  ev_base::EvMemPacket none;
  none.BeginWrite();
  SLootBody nobody;
  nobody.Serialize(none);
  none.BeginRead();
  copy.Serialize(none);
  EXPECT_TRUE(copy.m_owners.empty());

  SDropItem entry;
  entry.m_kind = DROP_KIND_ITEM;
  entry.m_value1 = 7;
  entry.m_amount = 3;
  entry.m_bPerOwner = true;
  entry.m_value2 = -2;
  entry.m_rollStart = 100;
  entry.m_rollTime = 30;
  entry.m_bLocked = true;
  entry.m_pItem = items.system->CreateItem(3001, 0, 0, 0);
  ev_base::EvMemPacket q;
  q.BeginWrite();
  entry.Serialize(q);
  q.BeginRead();
  SDropItem back;
  back.Serialize(q);
  EXPECT_FALSE(q.IsError());
  EXPECT_EQ(back.m_id, entry.m_id);
  EXPECT_EQ(back.m_value1, 7);
  EXPECT_EQ(back.m_kind, DROP_KIND_ITEM);
  EXPECT_EQ(back.m_amount, 3);
  EXPECT_TRUE(back.m_bPerOwner);
  EXPECT_EQ(back.m_value2, -2);
  EXPECT_EQ(back.m_rollStart, 100);
  EXPECT_EQ(back.m_rollTime, 30);
  EXPECT_TRUE(back.m_bLocked);
  ASSERT_NE(back.m_pItem, nullptr);
  EXPECT_EQ(back.m_pItem->m_ItemId, 3001);
}

TEST_F(LootTest, BadLootInputRaisesTheErrorFlagAndKeepsWhatWasRead) {
  // 255 owners announced in ten bytes.
  std::vector<uint8_t> bytes = {60, 0, 0, 0, 9, 0, 0, 0, 2, 0, 0, 0, 255};
  bytes.resize(bytes.size() + 10, 1);
  ev_base::EvMemPacket p;
  ASSERT_TRUE(p.LoadForRead(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0));
  loot.Serialize(p);
  EXPECT_TRUE(p.IsError());
  EXPECT_EQ(loot.m_bodyDuration, 60);
  EXPECT_EQ(loot.m_deathTime, 9);
  EXPECT_EQ(loot.m_itemCount, 2);
  EXPECT_TRUE(loot.m_owners.empty());
  EXPECT_EQ(loot.m_pickMode, 1);

  // Flags other than 1 read as false; an item of an unknown template fails.
  SDropItem entry;
  entry.m_kind = DROP_KIND_ITEM;
  entry.m_bPerOwner = true;
  ev_base::EvMemPacket q;
  q.BeginWrite();
  entry.Serialize(q);  // no item to write
  uint8_t unknown[] = {0, 0, 0x39, 0x30, 1};  // mask, item 12345, count
  q.WriteBytes(unknown, sizeof unknown);
  q.GetByteBuffer()[14] = 2;  // the per-owner flag reads 2
  q.BeginRead();
  SDropItem back;
  back.Serialize(q);
  EXPECT_TRUE(q.IsError());
  EXPECT_FALSE(back.m_bPerOwner);
  EXPECT_EQ(back.m_kind, DROP_KIND_ITEM);
  EXPECT_EQ(back.m_pItem, nullptr);
}

}  // namespace
