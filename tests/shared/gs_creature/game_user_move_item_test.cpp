// Moving items between the player's containers: plain moves, swaps, merges
// into stacks, moves to anywhere, the refusals and the reason codes of the
// slot reports.
#include <memory>

#include "cre_test_support.h"
#include "shared/gs_item/item_events.h"
#include "shared/gs_guild/guild_test_support.h"
#include "shared/gs_item/item_test_system.h"

namespace {

using namespace cretest;
// One count change of a slot: a removal counts the whole stack out, an
// addition in.
struct SChange {
  int bag, row, column, change, reason;
  bool operator==(const SChange& o) const {
    return bag == o.bag && row == o.row && column == o.column && change == o.change && reason == o.reason;
  }
};

enum { POTION = 1, SWORD = 2, QUEST = 3, ROCK = 4 };
enum { BAGS = 0, BANK = 1, GUILD = 2 };
enum { RED_ATTRIB = 50 };

// The slot changes of one creature's bags container, as its bag events
// tell them: an update its count delta, a removal the stack it takes out, an
// addition the stack it puts in.
class CBagLog : public ev_base::EvObject {
 public:
  CBagLog(CGameCreature* owner, CItemBags* bags) : m_pOwner(owner), m_pBags(bags) {
    ev_base::EvEventBroadcast* b = ev_base::EvEventBroadcast::GetGlobal();
    b->Subscribe(&g_evBagItemUpdate, this, EV_HANDLER(&CBagLog::OnUpdate));
    b->Subscribe(&g_evBagItemBeforeRemove, this, EV_HANDLER(&CBagLog::OnBeforeRemove));
    b->Subscribe(&g_evBagItemAdded, this, EV_HANDLER(&CBagLog::OnAdded));
  }
  std::vector<SChange> changes;

 private:
  static int W(uintptr_t w) { return static_cast<int32_t>(static_cast<uint32_t>(w)); }
  int CountAt(uintptr_t bag, uintptr_t row, uintptr_t column) const {
    CItemInstance* item = m_pBags->GetItem(W(bag), W(row), W(column));
    return item ? item->m_Count : 0;
  }
  void OnUpdate(uintptr_t owner, uintptr_t bag, uintptr_t row, uintptr_t column, uintptr_t delta, uintptr_t reason) {
    if (reinterpret_cast<CGameCreature*>(owner) == m_pOwner)
      changes.push_back({W(bag), W(row), W(column), W(delta), W(reason)});
  }
  void OnBeforeRemove(uintptr_t owner, uintptr_t bag, uintptr_t row, uintptr_t column, uintptr_t reason) {
    if (reinterpret_cast<CGameCreature*>(owner) == m_pOwner)
      changes.push_back({W(bag), W(row), W(column), -CountAt(bag, row, column), W(reason)});
  }
  void OnAdded(uintptr_t owner, uintptr_t bag, uintptr_t row, uintptr_t column, uintptr_t serial, uintptr_t reason) {
    (void)serial;
    if (reinterpret_cast<CGameCreature*>(owner) == m_pOwner)
      changes.push_back({W(bag), W(row), W(column), CountAt(bag, row, column), W(reason)});
  }
  CGameCreature* m_pOwner;
  CItemBags* m_pBags;
};

// A warehouse for the test (the user's own or a guild's, by storage kind)
// without bags of its own: its slot notifications keep each count change
// with its reason before the warehouse raises its events.
class CTestWarehouse : public CItemBank {
 public:
  CTestWarehouse(CGameUser* owner, int kind) : CItemBank(owner) {
    m_storageKind = kind;
    DestroyBags();
  }
  void OnUpdate(int bag, int row, int column, int countDelta, int reason) override {
    changes.push_back({bag, row, column, countDelta, reason});
    CItemBank::OnUpdate(bag, row, column, countDelta, reason);
  }
  void OnBeforeRemove(CItemInstance* item, int bag, int row, int column, int reason) override {
    changes.push_back({bag, row, column, -static_cast<int>(item->m_Count), reason});
    CItemBank::OnBeforeRemove(item, bag, row, column, reason);
  }
  void OnAdded(CItemInstance* item, int bag, int row, int column, int reason) override {
    changes.push_back({bag, row, column, static_cast<int>(item->m_Count), reason});
    CItemBank::OnAdded(item, bag, row, column, reason);
  }
  std::vector<SChange> changes;
};

class MoveItemTest : public CreTest {
 protected:
  void SetUp() override {
    CreTest::SetUp();
    LoadAll();
    MakeWorld(40, 40);
    items.moreSystems = "guild = CGsGuildTest\n";
    ASSERT_TRUE(items.Start());
    CItemClass& potion = items.AddStackable(POTION, 1, 10);
    potion.m_bCanBank = true;
    CItemClass& sword = items.AddClass(SWORD, 5);
    sword.m_bCanBank = true;
    sword.m_bCanTrade = true;
    CItemClass& quest = items.AddClass(QUEST, 5);
    quest.m_bTaskItem = true;
    quest.m_bCanBank = true;
    items.AddStackable(ROCK, 1, 5).m_bCanBank = false;  // never banked
    items.AddAttrib(RED_ATTRIB, 3);
    items.Reindex();
    user = world->CreateUser();
    ASSERT_NE(user, nullptr);
    user->OnEnterWorld();
    user->EnterScene(scene, 100, 100, 0);
    bags = user->GetBag();
    ASSERT_TRUE(bags && user->GetContainer(BAGS) == bags);
    delete user->m_pBank;
    user->m_pBank = bank = new CTestWarehouse(user, CItemBags::STORAGE_BANK);
    ASSERT_EQ(user->GetContainer(BANK), bank);
    ASSERT_TRUE(bank);
    EXPECT_EQ(bags->GetStorageKind(), CItemBags::STORAGE_CARRIED);
    EXPECT_EQ(bank->GetStorageKind(), CItemBags::STORAGE_BANK);
    bags->DestroyBags();
    bags->AddBag(new CItemBag(2, 3, CItemBag::KIND_NORMAL));
    bags->AddBag(new CItemBag(1, 2, CItemBag::KIND_TASK));
    bank->AddBag(new CItemBag(2, 2, CItemBag::KIND_NORMAL));
    log.reset(new CBagLog(user, bags));
  }
  void TearDown() override {
    log.reset();
    for (CGameCreature* c = world->GetFirstCreature(); c; c = world->GetFirstCreature()) world->DestroyObject(c, true);
    warehouse = nullptr;  // the territory's, gone with the guild system
    items.Stop();
    CreTest::TearDown();
  }
  void JoinGuild() {
    // The guild's warehouse is its territory's bank, here one that records.
    CGsGuild* guilds = FindGsGuild();
    ASSERT_NE(guilds, nullptr);
    guilds->CreateGuild(77)->m_name = "G";
    warehouse = new CTestWarehouse(nullptr, CItemBags::STORAGE_GUILD_BANK);
    warehouse->AddBag(new CItemBag(1, 2, CItemBag::KIND_NORMAL));
    guilds->AddTerritory(3, 77)->SetBank(warehouse);
    user->m_guildId = 77;
  }
  CItemInstance* Put(CItemBags* c, int bag, int row, int column, uint16_t classId, int count = 1) {
    CItemInstance* item = items.system->CreateItem(classId, 0, 0, 0);
    EXPECT_NE(item, nullptr);
    item->m_Count = static_cast<uint8_t>(count);
    EXPECT_TRUE(c->PutItemAt(item, bag, row, column, 0));
    return item;
  }
  // The slot changes of the bags bags, or of a bank's slot list, since
  // the mark.
  size_t Mark(CItemBags* c) const { return Changes(c).size(); }
  std::vector<SChange> Since(CItemBags* c, size_t mark) const {
    const std::vector<SChange>& all = Changes(c);
    return std::vector<SChange>(all.begin() + static_cast<long>(mark), all.end());
  }
  const std::vector<SChange>& Changes(CItemBags* c) const {
    return c == bags ? log->changes : static_cast<CTestWarehouse*>(c)->changes;
  }

  SItemTestSystem items;
  CGameUser* user = nullptr;
  CItemContainer* bags = nullptr;
  CTestWarehouse* bank = nullptr;
  CTestWarehouse* warehouse = nullptr;
  std::unique_ptr<CBagLog> log;
};

TEST_F(MoveItemTest, AnItemMovesToAnEmptySlotAndTwoItemsSwap) {
  CItemInstance* sword = Put(bags, 0, 0, 0, SWORD);
  size_t mark = Mark(bags);
  ASSERT_TRUE(user->MoveItem(BAGS, 0, 0, 0, BAGS, 0, 1, 2));
  EXPECT_EQ(bags->GetItem(0, 0, 0), nullptr);
  EXPECT_EQ(bags->GetItem(0, 1, 2), sword);
  EXPECT_EQ(Since(bags, mark), (std::vector<SChange>{{0, 0, 0, -1, 0}, {0, 1, 2, 1, 0}}));

  CItemInstance* potion = Put(bags, 0, 0, 1, POTION, 4);
  ASSERT_TRUE(user->MoveItem(BAGS, 0, 0, 1, BAGS, 0, 1, 2));
  EXPECT_EQ(bags->GetItem(0, 1, 2), potion);
  EXPECT_EQ(bags->GetItem(0, 0, 1), sword);
  EXPECT_EQ(potion->m_Count, 4);

  // The same slot of the same kind is done at once, with nothing reported.
  mark = Mark(bags);
  EXPECT_TRUE(user->MoveItem(BAGS, 0, 0, 1, BAGS, 0, 0, 1));
  EXPECT_EQ(Mark(bags), mark);
  // The same numbers in another container are a real move.
  ASSERT_TRUE(user->MoveItem(BAGS, 0, 0, 1, BANK, 0, 0, 1));
  EXPECT_EQ(bank->GetItem(0, 0, 1), sword);
  EXPECT_EQ(bags->GetItem(0, 0, 1), nullptr);
}

TEST_F(MoveItemTest, StacksMergeWholeOrUpToTheirLimitWithReasonZero) {
  struct Case {
    const char* what;
    int srcCount, dstCount;
    bool srcLeft;
    int srcAfter, dstAfter;
  } cases[] = {
      {"whole", 4, 3, false, 0, 7},
      {"up to the limit", 8, 5, true, 3, 10},
      {"exactly the room", 5, 5, false, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CItemInstance* src = Put(bags, 0, 0, 0, POTION, c.srcCount);
    CItemInstance* dst = Put(bank, 0, 1, 1, POTION, c.dstCount);
    const size_t bagMark = Mark(bags), bankMark = bank->changes.size();
    ASSERT_TRUE(user->MoveItem(BAGS, 0, 0, 0, BANK, 0, 1, 1));
    EXPECT_EQ(bank->GetItem(0, 1, 1), dst);
    EXPECT_EQ(dst->m_Count, c.dstAfter);
    const int moved = c.dstAfter - c.dstCount;
    EXPECT_EQ(Since(bank, bankMark), (std::vector<SChange>{{0, 1, 1, moved, 0}}));
    EXPECT_EQ(Since(bags, bagMark), (std::vector<SChange>{{0, 0, 0, -moved, 0}}));
    if (c.srcLeft) {
      EXPECT_EQ(bags->GetItem(0, 0, 0), src);
      EXPECT_EQ(src->m_Count, c.srcAfter);
      bags->RemoveItemAt(0, 0, 0, true, 0);
    } else {
      EXPECT_EQ(bags->GetItem(0, 0, 0), nullptr);
    }
    bank->RemoveItemAt(0, 1, 1, true, 0);
  }
}

TEST_F(MoveItemTest, ItemsThatMayNotShareAStackSwapInstead) {
  struct Case {
    const char* what;
    int dstCount;
    int srcBind, dstBind;
    int dstColour;
    bool merged;
  } cases[] = {
      {"bound 1 and 2 stack", 2, 1, 2, 0, true},
      {"bound 0 and 1 swap", 2, 0, 1, 0, false},
      {"colours differ", 2, 0, 0, 3, false},
      {"a full stack", 10, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CItemInstance* src = Put(bags, 0, 0, 0, POTION, 3);
    CItemInstance* dst = Put(bags, 0, 0, 1, POTION, c.dstCount);
    src->m_Bind = c.srcBind;
    dst->m_Bind = c.dstBind;
    dst->m_AttribId = c.dstColour ? RED_ATTRIB : 0;
    ASSERT_EQ(dst->GetColor(), c.dstColour);
    ASSERT_TRUE(user->MoveItem(BAGS, 0, 0, 0, BAGS, 0, 0, 1));
    if (c.merged) {
      EXPECT_EQ(bags->GetItem(0, 0, 1), dst);
      EXPECT_EQ(dst->m_Count, c.dstCount + 3);
      EXPECT_EQ(bags->GetItem(0, 0, 0), nullptr);
    } else {
      EXPECT_EQ(bags->GetItem(0, 0, 1), src);
      EXPECT_EQ(bags->GetItem(0, 0, 0), dst);
      EXPECT_EQ(src->m_Count, 3);
      EXPECT_EQ(dst->m_Count, c.dstCount);
    }
    bags->RemoveItemAt(0, 0, 0, true, 0);
    bags->RemoveItemAt(0, 0, 1, true, 0);
  }
}

TEST_F(MoveItemTest, TheBankAndTheGuildWarehouseGiveTheirReasonCodes) {
  JoinGuild();
  CItemInstance* sword = Put(bags, 0, 0, 0, SWORD);
  size_t mark = Mark(bags);
  ASSERT_TRUE(user->MoveItem(BAGS, 0, 0, 0, BANK, 0, 0, 0));
  EXPECT_EQ(Since(bags, mark), (std::vector<SChange>{{0, 0, 0, -1, 109}}));
  EXPECT_EQ(bank->changes.back(), (SChange{0, 0, 0, 1, 109}));
  mark = Mark(warehouse);
  ASSERT_TRUE(user->MoveItem(BANK, 0, 0, 0, GUILD, 0, 0, 1));
  EXPECT_EQ(warehouse->GetItem(0, 0, 1), sword);
  EXPECT_EQ(Since(warehouse, mark), (std::vector<SChange>{{0, 0, 1, 1, 109}})) << "the bank comes first";
  mark = Mark(warehouse);
  ASSERT_TRUE(user->MoveItem(GUILD, 0, 0, 1, BAGS, 0, 1, 1));
  EXPECT_EQ(Since(warehouse, mark), (std::vector<SChange>{{0, 0, 1, -1, 116}}));
  EXPECT_EQ(bags->GetItem(0, 1, 1), sword);
}

TEST_F(MoveItemTest, RefusedMovesLeaveEverythingWhereItWas) {
  CItemInstance* sword = Put(bags, 0, 0, 0, SWORD);
  CItemInstance* rock = Put(bags, 0, 0, 1, ROCK, 2);
  CItemInstance* quest = Put(bags, 1, 0, 0, QUEST);
  CItemInstance* untradable = Put(bags, 0, 1, 0, SWORD);
  untradable->m_Bind = ITEM_BIND_BOUND;
  CItemInstance* banked = Put(bank, 0, 0, 0, SWORD);
  struct Case {
    const char* what;
    int srcKind, srcBag, srcRow, srcColumn, dstKind, dstBag, dstRow, dstColumn;
    bool guild;
  } cases[] = {
      {"empty source slot", BAGS, 0, 1, 2, BAGS, 0, 1, 1, false},
      {"source outside the bags", BAGS, 0, 2, 0, BAGS, 0, 1, 1, false},
      {"source bag missing", BAGS, 5, 0, 0, BAGS, 0, 1, 1, false},
      {"destination outside", BAGS, 0, 0, 0, BAGS, 0, 0, 3, false},
      {"container kind 7", BAGS, 0, 0, 0, 7, 0, 0, 0, false},
      {"no guild, no warehouse", BAGS, 0, 0, 0, GUILD, 0, 0, 0, false},
      {"a rock is never banked", BAGS, 0, 0, 1, BANK, 0, 0, 0, false},
      {"a quest item only in a task bag", BAGS, 1, 0, 0, BAGS, 0, 1, 1, false},
      {"a sword never in a task bag", BAGS, 0, 0, 0, BAGS, 1, 0, 1, false},
      {"the swap would bank the rock", BANK, 0, 0, 0, BAGS, 0, 0, 1, false},
      {"the warehouse takes only tradable items", BAGS, 0, 1, 0, GUILD, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.guild) JoinGuild();
    const size_t mark = Mark(bags);
    EXPECT_FALSE(user->MoveItem(c.srcKind, c.srcBag, c.srcRow, c.srcColumn, c.dstKind, c.dstBag, c.dstRow,
                                c.dstColumn));
    EXPECT_EQ(bags->GetItem(0, 0, 0), sword);
    EXPECT_EQ(bags->GetItem(0, 0, 1), rock);
    EXPECT_EQ(bags->GetItem(1, 0, 0), quest);
    EXPECT_EQ(bags->GetItem(0, 1, 0), untradable);
    EXPECT_EQ(bank->GetItem(0, 0, 0), banked);
    EXPECT_EQ(Mark(bags), mark);
  }
  // A quest item goes to the other slot of its task bag.
  EXPECT_TRUE(user->MoveItem(BAGS, 1, 0, 0, BAGS, 1, 0, 1));
  EXPECT_EQ(bags->GetItem(1, 0, 1), quest);
}

TEST_F(MoveItemTest, AUserWhoMayNotUseItemsMovesNothing) {
  CItemInstance* sword = Put(bags, 0, 0, 0, SWORD);
  user->ChangeSpecialState(SS_USE_ITEM, false, false);
  ASSERT_FALSE(user->IsStateOn(SS_USE_ITEM));
  EXPECT_FALSE(user->MoveItem(BAGS, 0, 0, 0, BAGS, 0, 0, 1));
  EXPECT_EQ(bags->GetItem(0, 0, 0), sword);
  user->ChangeSpecialState(SS_USE_ITEM, true, false);
  EXPECT_TRUE(user->MoveItem(BAGS, 0, 0, 0, BAGS, 0, 0, 1));
}

// A stack takes a moved item only whole: what does not fit takes the first
// free slot instead.
TEST_F(MoveItemTest, AMoveToAnywhereStacksFirstThenTakesAFreeSlotOrGoesBack) {
  CItemInstance* kept = Put(bank, 0, 0, 0, POTION, 8);
  Put(bags, 0, 0, 0, POTION, 2);
  size_t mark = Mark(bank);
  ASSERT_TRUE(user->MoveItem(BAGS, 0, 0, 0, BANK, -1, 0, 0));
  EXPECT_EQ(kept->m_Count, 10);
  EXPECT_EQ(bags->GetItem(0, 0, 0), nullptr);
  EXPECT_EQ(bank->GetItem(0, 0, 1), nullptr);
  EXPECT_EQ(Since(bank, mark), (std::vector<SChange>{{0, 0, 0, 2, 109}}));
  CItemInstance* potion = Put(bags, 0, 0, 1, POTION, 5);
  mark = Mark(bank);
  ASSERT_TRUE(user->MoveItem(BAGS, 0, 0, 1, BANK, -1, 0, 0));
  EXPECT_EQ(kept->m_Count, 10);
  EXPECT_EQ(bank->GetItem(0, 0, 1), potion) << "the first free slot";
  EXPECT_EQ(potion->m_Count, 5);
  EXPECT_EQ(bags->GetItem(0, 0, 1), nullptr);
  EXPECT_EQ(Since(bank, mark), (std::vector<SChange>{{0, 0, 1, 5, 109}}));
  // The bank full: the sword goes back where it was.
  Put(bank, 0, 1, 0, SWORD);
  Put(bank, 0, 1, 1, SWORD);
  CItemInstance* sword = Put(bags, 0, 1, 2, SWORD);
  EXPECT_FALSE(user->MoveItem(BAGS, 0, 1, 2, BANK, 0, -1, 0));
  EXPECT_EQ(bags->GetItem(0, 1, 2), sword);
  EXPECT_EQ(bank->GetUsedSlotCount(true, true), 4);
}

}  // namespace
