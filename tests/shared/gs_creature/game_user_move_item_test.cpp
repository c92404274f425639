// Moving items between the player's containers: plain moves, swaps, merges
// into stacks, moves to anywhere, the refusals and the reason codes of the
// slot reports.
#include <memory>

#include "cre_test_support.h"

namespace {

using namespace cretest;
using SChange = CItemContainer::SSlotChange;

enum { POTION = 1, SWORD = 2, QUEST = 3, ROCK = 4 };
enum { BAGS = 0, BANK = 1, GUILD = 2 };

class MoveItemTest : public CreTest {
 protected:
  void SetUp() override {
    CreTest::SetUp();
    LoadAll();
    MakeWorld(40, 40);
    SItemClass potion;
    potion.id = POTION;
    potion.m_bCountable = true;
    potion.m_MaxCount = 10;
    potion.m_bCanBank = true;
    RegisterItemClass(potion);
    SItemClass sword;
    sword.id = SWORD;
    sword.m_bCanBank = true;
    RegisterItemClass(sword);
    SItemClass quest;
    quest.id = QUEST;
    quest.m_bTaskItem = true;
    quest.m_bCanBank = true;
    RegisterItemClass(quest);
    SItemClass rock;  // never banked
    rock.id = ROCK;
    rock.m_bCountable = true;
    rock.m_MaxCount = 5;
    RegisterItemClass(rock);
    user = world->CreateUser();
    ASSERT_NE(user, nullptr);
    user->OnEnterWorld();
    user->EnterScene(scene, 100, 100, 0);
    bags = user->GetContainer(BAGS);
    bank = user->GetContainer(BANK);
    ASSERT_TRUE(bags && bank);
    EXPECT_EQ(bags->GetKind(), ITEM_CONTAINER_BAGS);
    EXPECT_EQ(bank->GetKind(), ITEM_CONTAINER_BANK);
    bags->AddBag(2, 3, false);
    bags->AddBag(1, 2, true);
    bank->AddBag(2, 2, false);
  }
  void JoinGuild() {
    warehouse.reset(new CItemContainer(nullptr, ITEM_CONTAINER_GUILD));
    warehouse->AddBag(1, 2, false);
    RegisterGuild(77, "G", 0)->warehouse = warehouse.get();
    user->m_guildId = 77;
  }
  CItemInstance* Put(CItemContainer* c, int bag, int row, int column, int classId, int count = 1) {
    CItemInstance* item = new CItemInstance();
    item->serial = ++serial;
    item->classId = classId;
    item->count = count;
    EXPECT_TRUE(c->PutItemAt(item, bag, row, column, 0));
    return item;
  }
  // The reports a container made since the mark.
  std::vector<SChange> Since(CItemContainer* c, size_t mark) const {
    return std::vector<SChange>(c->GetSlotChanges().begin() + static_cast<long>(mark), c->GetSlotChanges().end());
  }

  CGameUser* user = nullptr;
  CItemContainer* bags = nullptr;
  CItemContainer* bank = nullptr;
  std::unique_ptr<CItemContainer> warehouse;
  uint32_t serial = 0;
};

TEST_F(MoveItemTest, AnItemMovesToAnEmptySlotAndTwoItemsSwap) {
  CItemInstance* sword = Put(bags, 0, 0, 0, SWORD);
  size_t mark = bags->GetSlotChanges().size();
  ASSERT_TRUE(user->MoveItem(BAGS, 0, 0, 0, BAGS, 0, 1, 2));
  EXPECT_EQ(bags->GetItem(0, 0, 0), nullptr);
  EXPECT_EQ(bags->GetItem(0, 1, 2), sword);
  EXPECT_EQ(Since(bags, mark), (std::vector<SChange>{{0, 0, 0, -1, 0}, {0, 1, 2, 1, 0}}));

  CItemInstance* potion = Put(bags, 0, 0, 1, POTION, 4);
  ASSERT_TRUE(user->MoveItem(BAGS, 0, 0, 1, BAGS, 0, 1, 2));
  EXPECT_EQ(bags->GetItem(0, 1, 2), potion);
  EXPECT_EQ(bags->GetItem(0, 0, 1), sword);
  EXPECT_EQ(potion->count, 4);

  // The same slot of the same kind is done at once, with nothing reported.
  mark = bags->GetSlotChanges().size();
  EXPECT_TRUE(user->MoveItem(BAGS, 0, 0, 1, BAGS, 0, 0, 1));
  EXPECT_EQ(bags->GetSlotChanges().size(), mark);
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
    const size_t bagMark = bags->GetSlotChanges().size(), bankMark = bank->GetSlotChanges().size();
    ASSERT_TRUE(user->MoveItem(BAGS, 0, 0, 0, BANK, 0, 1, 1));
    EXPECT_EQ(bank->GetItem(0, 1, 1), dst);
    EXPECT_EQ(dst->count, c.dstAfter);
    const int moved = c.dstAfter - c.dstCount;
    EXPECT_EQ(Since(bank, bankMark), (std::vector<SChange>{{0, 1, 1, moved, 0}}));
    EXPECT_EQ(Since(bags, bagMark), (std::vector<SChange>{{0, 0, 0, -moved, 0}}));
    if (c.srcLeft) {
      EXPECT_EQ(bags->GetItem(0, 0, 0), src);
      EXPECT_EQ(src->count, c.srcAfter);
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
    src->bind = c.srcBind;
    dst->bind = c.dstBind;
    dst->colour = c.dstColour;
    ASSERT_TRUE(user->MoveItem(BAGS, 0, 0, 0, BAGS, 0, 0, 1));
    if (c.merged) {
      EXPECT_EQ(bags->GetItem(0, 0, 1), dst);
      EXPECT_EQ(dst->count, c.dstCount + 3);
      EXPECT_EQ(bags->GetItem(0, 0, 0), nullptr);
    } else {
      EXPECT_EQ(bags->GetItem(0, 0, 1), src);
      EXPECT_EQ(bags->GetItem(0, 0, 0), dst);
      EXPECT_EQ(src->count, 3);
      EXPECT_EQ(dst->count, c.dstCount);
    }
    bags->RemoveItemAt(0, 0, 0, true, 0);
    bags->RemoveItemAt(0, 0, 1, true, 0);
  }
}

TEST_F(MoveItemTest, TheBankAndTheGuildWarehouseGiveTheirReasonCodes) {
  JoinGuild();
  CItemInstance* sword = Put(bags, 0, 0, 0, SWORD);
  size_t mark = bags->GetSlotChanges().size();
  ASSERT_TRUE(user->MoveItem(BAGS, 0, 0, 0, BANK, 0, 0, 0));
  EXPECT_EQ(Since(bags, mark), (std::vector<SChange>{{0, 0, 0, -1, 109}}));
  EXPECT_EQ(bank->GetSlotChanges().back(), (SChange{0, 0, 0, 1, 109}));
  mark = warehouse->GetSlotChanges().size();
  ASSERT_TRUE(user->MoveItem(BANK, 0, 0, 0, GUILD, 0, 0, 1));
  EXPECT_EQ(warehouse->GetItem(0, 0, 1), sword);
  EXPECT_EQ(Since(warehouse.get(), mark), (std::vector<SChange>{{0, 0, 1, 1, 109}})) << "the bank comes first";
  mark = warehouse->GetSlotChanges().size();
  ASSERT_TRUE(user->MoveItem(GUILD, 0, 0, 1, BAGS, 0, 1, 1));
  EXPECT_EQ(Since(warehouse.get(), mark), (std::vector<SChange>{{0, 0, 1, -1, 116}}));
  EXPECT_EQ(bags->GetItem(0, 1, 1), sword);
}

TEST_F(MoveItemTest, RefusedMovesLeaveEverythingWhereItWas) {
  CItemInstance* sword = Put(bags, 0, 0, 0, SWORD);
  CItemInstance* rock = Put(bags, 0, 0, 1, ROCK, 2);
  CItemInstance* quest = Put(bags, 1, 0, 0, QUEST);
  CItemInstance* untradable = Put(bags, 0, 1, 0, SWORD);
  untradable->tradable = false;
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
    const size_t mark = bags->GetSlotChanges().size();
    EXPECT_FALSE(user->MoveItem(c.srcKind, c.srcBag, c.srcRow, c.srcColumn, c.dstKind, c.dstBag, c.dstRow,
                                c.dstColumn));
    EXPECT_EQ(bags->GetItem(0, 0, 0), sword);
    EXPECT_EQ(bags->GetItem(0, 0, 1), rock);
    EXPECT_EQ(bags->GetItem(1, 0, 0), quest);
    EXPECT_EQ(bags->GetItem(0, 1, 0), untradable);
    EXPECT_EQ(bank->GetItem(0, 0, 0), banked);
    EXPECT_EQ(bags->GetSlotChanges().size(), mark);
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

TEST_F(MoveItemTest, AMoveToAnywhereStacksFirstThenTakesAFreeSlotOrGoesBack) {
  CItemInstance* kept = Put(bank, 0, 0, 0, POTION, 8);
  CItemInstance* potion = Put(bags, 0, 0, 0, POTION, 5);
  ASSERT_TRUE(user->MoveItem(BAGS, 0, 0, 0, BANK, -1, 0, 0));
  EXPECT_EQ(kept->count, 10);
  EXPECT_EQ(bank->GetItem(0, 0, 1), potion) << "the rest takes the first free slot";
  EXPECT_EQ(potion->count, 3);
  EXPECT_EQ(bags->GetItem(0, 0, 0), nullptr);
  // The bank full: the sword goes back where it was.
  Put(bank, 0, 1, 0, SWORD);
  Put(bank, 0, 1, 1, SWORD);
  CItemInstance* sword = Put(bags, 0, 1, 2, SWORD);
  EXPECT_FALSE(user->MoveItem(BAGS, 0, 1, 2, BANK, 0, -1, 0));
  EXPECT_EQ(bags->GetItem(0, 1, 2), sword);
  EXPECT_EQ(bank->GetItemCount(), 4);
}

}  // namespace
