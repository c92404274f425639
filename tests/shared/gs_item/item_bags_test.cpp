// Bags and bag sets: slot addressing, where new items go, stacking and
// splitting, removal, exchange, counts, the notifications of every change and
// the two bag-list forms with what their readers refuse.
#include "item_test_support.h"

#include <algorithm>
#include <sstream>

#include "shared/gs_creature/game_user.h"

namespace {

using namespace itemtest;
using ev_base::EvMemPacket;

// A plain bag set that writes down its notifications.
class CLoggingBags : public CItemBags {
 public:
  CLoggingBags() = default;
  ~CLoggingBags() override { DestroyBags(); }
  std::vector<std::string> log;
  bool refuse = false;
  bool CanAddItem(CItemInstance* item) override { return (void)item, !refuse; }
  void OnUpdate(int b, int r, int c, int delta, int reason) override { Add("update", b, r, c, delta, reason); }
  void OnExchange(int b, int r, int c, int b2, int r2, int c2) override {
    std::ostringstream s;
    s << "exchange " << b << r << c << " " << b2 << r2 << c2;
    log.push_back(s.str());
  }
  void OnBeforeRemove(CItemInstance* item, int b, int r, int c, int reason) override {
    Add("before_remove", b, r, c, item ? item->m_ItemId : -1, reason);
  }
  void OnRemoved(int b, int r, int c, uint64_t dbId, uint16_t itemId, int reason) override {
    Add("removed", b, r, c, itemId, reason);
    removedDbIds.push_back(dbId);
  }
  void OnBeforeAdd(CItemInstance* item, int b, int r, int c, int reason) override {
    Add("before_add", b, r, c, item->m_ItemId, reason);
    EXPECT_EQ(GetItem(b, r, c), item) << "stored before it is announced";
  }
  void OnAdded(CItemInstance* item, int b, int r, int c, int reason) override {
    Add("added", b, r, c, item->m_ItemId, reason);
  }
  std::vector<uint64_t> removedDbIds;

 private:
  void Add(const char* what, int b, int r, int c, int v, int reason) {
    std::ostringstream s;
    s << what << " " << b << r << c << " " << v << " " << reason;
    log.push_back(s.str());
  }
};

class ItemBagsTest : public ItemTest {
 protected:
  void SetUp() override {
    ItemTest::SetUp();
    items.AddClass(1, 5);                       // a piece of armour
    items.AddStackable(2, 1, 10);               // potions, stacks of ten
    items.AddStackable(3, 1, 10).m_bTaskItem = true;
    items.AddClass(4).m_bSingle = true;
  }
  // Bags of the given sizes; task bags are marked with a leading 't'.
  void Bags(std::initializer_list<const char*> shapes) {
    for (const char* shape : shapes) {
      const bool task = shape[0] == 't';
      const int rows = shape[task ? 1 : 0] - '0', columns = shape[task ? 3 : 2] - '0';
      ASSERT_TRUE(bags.AddBag(new CItemBag(rows, columns, task ? CItemBag::KIND_TASK : CItemBag::KIND_NORMAL)));
    }
  }
  CItemInstance* Stack(uint16_t id, int count) {
    CItemInstance* item = Make(id);
    item->m_Count = static_cast<uint8_t>(count);
    return item;
  }
  CLoggingBags bags;
};

TEST_F(ItemBagsTest, SlotsAreAddressedWithinEachBagsSizes) {
  Bags({"5x6", "6x6"});
  struct Case {
    int bag, row, column;
    bool valid;
  } cases[] = {{0, 4, 5, true}, {0, 5, 0, false}, {0, 0, 6, false}, {1, 5, 5, true},
               {2, 0, 0, false}, {-1, 0, 0, false}, {0, -1, 0, false}};
  for (const Case& c : cases) EXPECT_EQ(bags.IsValidGrid(c.bag, c.row, c.column), c.valid) << c.bag << c.row << c.column;
  CItemInstance* item = Make(1);
  ASSERT_TRUE(bags.PutItemAt(item, 0, 4, 5, 0));
  // Slot 29 of the fixed 6 x 6 grid: column + row x 6.
  EXPECT_EQ(bags.GetBag(0)->GetItem(4, 5), item);
  EXPECT_EQ(bags.GetItemPos(item->m_Serial), SItemPos(0, 4, 5));
  EXPECT_FALSE(bags.PutItemAt(Make(1), 0, 5, 0, 0)) << "row 5 of a 5-row bag";
}

TEST_F(ItemBagsTest, AStackInALaterBagComesBeforeAnEmptySlotInAnEarlierOne) {
  Bags({"2x2", "2x2"});
  CItemInstance* held = Stack(2, 3);
  ASSERT_TRUE(bags.PutItemAt(held, 1, 1, 1, 0));
  bags.log.clear();
  CItemInstance* incoming = Stack(2, 4);
  int b = -1, r = -1, c = -1;
  ASSERT_TRUE(bags.AddItem(incoming, &b, &r, &c, true, 7));
  EXPECT_EQ(SItemPos(b, r, c), SItemPos(1, 1, 1));
  EXPECT_EQ(incoming, held) << "the caller holds the stack";
  EXPECT_EQ(held->m_Count, 7);
  EXPECT_EQ(bags.log, (std::vector<std::string>{"update 111 4 7"}));
  // A stack that cannot take it: the first empty slot, announced twice.
  CItemInstance* more = Stack(2, 5);
  ASSERT_TRUE(bags.AddItem(more, &b, &r, &c, true, 8));
  EXPECT_EQ(SItemPos(b, r, c), SItemPos(0, 0, 0));
  EXPECT_EQ(bags.log.back(), "added 000 2 8");
  EXPECT_EQ(bags.log[bags.log.size() - 2], "before_add 000 2 8");
}

TEST_F(ItemBagsTest, TaskItemsGoOnlyToTaskBagsAndOthersNeverThere) {
  Bags({"1x1", "t1x1"});
  CItemInstance* task = Stack(3, 1);
  int b = -1, r, c;
  ASSERT_TRUE(bags.AddItem(task, &b, &r, &c, true, 0));
  EXPECT_EQ(b, 1);
  CItemInstance* armour = Make(1);
  ASSERT_TRUE(bags.AddItem(armour, &b, &r, &c, true, 0));
  EXPECT_EQ(b, 0);
  CItemInstance* second = Make(1);
  EXPECT_FALSE(bags.AddItem(second, true, 0)) << "the normal bag is full, the task bag has room";
  ASSERT_NE(second, nullptr) << "a refused item stays the caller's";
  CGsItem::DeleteItem(second);
  // An exchange does not check kinds: its callers do.
  EXPECT_TRUE(bags.ExchangeGrid(0, 0, 0, 1, 0, 0));
  EXPECT_EQ(bags.GetItem(1, 0, 0), armour);
  EXPECT_EQ(bags.log.back(), "exchange 000 100");
}

TEST_F(ItemBagsTest, TwentyFiveUnitsBecomeStacksOfTenTenAndFive) {
  Bags({"2x3"});
  CItemInstance* potion = Make(2);
  ASSERT_TRUE(bags.AddItems(potion, 25, 3));
  std::vector<int> counts;
  std::vector<uint32_t> serials;
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c)
      if (CItemInstance* item = bags.GetItem(0, r, c)) {
        counts.push_back(item->m_Count);
        serials.push_back(item->m_Serial);
      }
  EXPECT_EQ(counts, (std::vector<int>{10, 10, 5}));
  EXPECT_NE(serials[0], serials[1]);
  EXPECT_NE(serials[1], serials[2]);
  EXPECT_EQ(bags.GetItemCount(2), 25);
  // Not enough free slots for the stacks needed: nothing is placed.
  CItemInstance* more = Make(2);
  EXPECT_FALSE(bags.AddItems(more, 40, 3));
  ASSERT_NE(more, nullptr);
  CGsItem::DeleteItem(more);
  EXPECT_EQ(bags.GetItemCount(2), 25);
  // Single items are copied one by one.
  CItemInstance* armour = Make(1);
  ASSERT_TRUE(bags.AddItems(armour, 3, 0));
  EXPECT_EQ(bags.GetItemCount(1), 3);
  CItemInstance* none = Make(1);
  EXPECT_FALSE(bags.AddItems(none, 0, 0));
  CGsItem::DeleteItem(none);
}

TEST_F(ItemBagsTest, ACopyThatFailsAfterTheFirstStackLeavesThatStackToTheBags) {
  Bags({"2x3"});
  // Too large to copy through the database form.
  CItemInstance* potion = Make(2);
  for (int i = 0; i < 5; ++i) potion->m_BinParam.Append(std::string(255, 'p').data(), 255);
  CItemInstance* held = potion;
  EXPECT_FALSE(bags.AddItems(held, 25, 0));
  EXPECT_EQ(held, nullptr) << "not the caller's to free";
  EXPECT_EQ(bags.GetItem(0, 0, 0), potion);
  EXPECT_EQ(bags.GetItemCount(2), 10);
  CGsItem::DeleteItem(held);  // what a caller does on false: nothing now
}

TEST_F(ItemBagsTest, RemovingSevenOrTwelveUnitsOverTwoStacksOfFive) {
  struct Case {
    int wanted, removed;
    std::vector<int> left;
  } cases[] = {{7, 7, {3}}, {12, 10, {}}, {5, 5, {5}}, {0, 0, {5, 5}}};
  for (const Case& c : cases) {
    CLoggingBags set;
    ASSERT_TRUE(set.AddBag(new CItemBag(1, 3)));
    ASSERT_TRUE(set.PutItemAt(Stack(2, 5), 0, 0, 0, 0));
    ASSERT_TRUE(set.PutItemAt(Stack(2, 5), 0, 0, 1, 0));
    set.log.clear();
    EXPECT_EQ(set.RemoveItemsById(2, c.wanted, 9), c.removed) << c.wanted;
    std::vector<int> left;
    for (int col = 0; col < 3; ++col)
      if (CItemInstance* item = set.GetItem(0, 0, col)) left.push_back(item->m_Count);
    EXPECT_EQ(left, c.left) << c.wanted;
    if (c.wanted == 7) {
      EXPECT_EQ(set.log, (std::vector<std::string>{"before_remove 000 2 9", "removed 000 2 9", "update 001 0 9"}));
    }
  }
  EXPECT_EQ(bags.RemoveItemsById(77, 1, 0), 0) << "an id without template";
}

TEST_F(ItemBagsTest, DecreasingTheLastUnitRemovesTheItem) {
  Bags({"1x2"});
  CItemInstance* two = Stack(2, 2);
  const uint64_t dbId = two->m_DbId;
  ASSERT_TRUE(bags.PutItemAt(two, 0, 0, 0, 0));
  bags.log.clear();
  ASSERT_TRUE(bags.DecreaseCount(0, 0, 0, 100));
  EXPECT_EQ(bags.log, (std::vector<std::string>{"update 000 -1 100"}));
  ASSERT_TRUE(bags.DecreaseCount(0, 0, 0, 100));
  EXPECT_EQ(bags.log, (std::vector<std::string>{"update 000 -1 100", "before_remove 000 2 100", "removed 000 2 100"}));
  EXPECT_EQ(bags.removedDbIds, (std::vector<uint64_t>{dbId}));
  EXPECT_EQ(bags.GetItem(0, 0, 0), nullptr);
  EXPECT_FALSE(bags.DecreaseCount(0, 0, 0, 100));
  EXPECT_FALSE(bags.DecreaseCount(0, 0, 9, 100));
}

TEST_F(ItemBagsTest, SettingASlotReplacesByTheSerial) {
  Bags({"1x2"});
  CItemInstance* first = Make(1);
  ASSERT_TRUE(bags.SetItemAt(first, 0, 0, 0, 1));
  CItemInstance* update = new CItemInstance(*first);
  update->m_SmithLevel = 4;
  bags.log.clear();
  ASSERT_TRUE(bags.SetItemAt(update, 0, 0, 0, 2));
  EXPECT_EQ(bags.log, (std::vector<std::string>{"update 000 0 2"}));
  EXPECT_EQ(bags.GetItem(0, 0, 0), update);
  bags.log.clear();
  CItemInstance* other = Make(2);
  ASSERT_TRUE(bags.SetItemAt(other, 0, 0, 0, 3));
  EXPECT_EQ(bags.log, (std::vector<std::string>{"before_remove 000 1 3", "removed 000 1 3", "before_add 000 2 3",
                                                "added 000 2 3"}));
  CItemInstance* outside = Make(1);
  EXPECT_FALSE(bags.SetItemAt(outside, 0, 2, 0, 0));
  CGsItem::DeleteItem(outside);
}

TEST_F(ItemBagsTest, LookupsSkipZeroIdsAndCountWhatTheyFind) {
  Bags({"2x2", "t1x2"});
  CItemInstance* armour = Make(1);
  armour->m_DbId = 0;
  ASSERT_TRUE(bags.PutItemAt(armour, 0, 1, 0, 0));
  ASSERT_TRUE(bags.PutItemAt(Stack(2, 4), 0, 1, 1, 0));
  ASSERT_TRUE(bags.PutItemAt(Stack(3, 2), 1, 0, 1, 0));
  EXPECT_EQ(bags.FindItemByDbId(0, 0), nullptr);
  EXPECT_EQ(bags.FindItemByResId(0), nullptr);
  EXPECT_EQ(bags.FindItemByResId(1), armour);
  EXPECT_EQ(bags.FindItemPosByType(5), SItemPos(0, 1, 0));
  EXPECT_EQ(bags.FindItemPosByType(0), SItemPos());
  EXPECT_EQ(bags.GetItemCount(2), 4);
  EXPECT_EQ(bags.GetItemCount(1), 1);
  std::vector<CItemInstance*> found{armour};
  bags.CollectItemsById(3, found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->m_ItemId, 3);
  struct Case {
    bool normal, task;
    int total, used, free;
    bool full, empty;
  } cases[] = {{true, false, 4, 2, 2, false, false}, {false, true, 2, 1, 1, false, false},
               {true, true, 6, 3, 3, false, false}, {false, false, 0, 0, 0, true, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(bags.GetTotalSlotCount(c.normal, c.task), c.total);
    EXPECT_EQ(bags.GetUsedSlotCount(c.normal, c.task), c.used);
    EXPECT_EQ(bags.GetFreeSlotCount(c.normal, c.task), c.free);
    EXPECT_EQ(bags.IsFull(c.normal, c.task), c.full);
    EXPECT_EQ(bags.IsEmpty(c.normal, c.task), c.empty);
  }
  ASSERT_TRUE(bags.RemoveAllItems(true, false));
  EXPECT_TRUE(bags.IsEmpty(true, false));
  EXPECT_FALSE(bags.IsEmpty(false, true));
}

TEST_F(ItemBagsTest, ABagSetHoldsSixteenBags) {
  for (int i = 0; i < CItemBags::MAX_BAGS; ++i) ASSERT_TRUE(bags.AddBag(new CItemBag(1, 1)));
  CItemBag* extra = new CItemBag(1, 1);
  EXPECT_FALSE(bags.AddBag(extra));
  delete extra;
  EXPECT_TRUE(bags.RemoveBag(3));
  EXPECT_FALSE(bags.RemoveBag(15));
  EXPECT_EQ(bags.GetBagCount(), 15);
}

TEST_F(ItemBagsTest, StorageKindsAdmitByBankingTradingAndBagKind) {
  CItemClass& bankable = items.AddClass(10);
  bankable.m_bCanTrade = true;
  items.AddClass(11).m_bCanBank = false;
  CItemBank bank;  // one 4 x 6 bag
  struct Case {
    int storage;
    int bag;
    uint16_t id;
    bool put;
  } cases[] = {{CItemBags::STORAGE_PLAIN, -1, 11, true}, {CItemBags::STORAGE_BANK, -1, 11, false},
               {CItemBags::STORAGE_BANK, 0, 10, true},   {CItemBags::STORAGE_BANK, 0, 3, false},
               {CItemBags::STORAGE_BANK, 1, 10, false},  {CItemBags::STORAGE_PLAIN, 0, 99, false}};
  for (const Case& c : cases) {
    CItemInstance item;
    item.m_ItemId = c.id;
    const CItemBags& set = c.storage == CItemBags::STORAGE_BANK ? static_cast<CItemBags&>(bank) : bags;
    EXPECT_EQ(set.CanPutItem(c.bag, &item), c.put) << c.storage << " " << c.bag << " " << c.id;
  }
  EXPECT_TRUE(bags.CanPutItem(0, nullptr));
}

// ---- the bag-list forms ----

TEST_F(ItemBagsTest, ABagRecordIsKindSizesPresenceBitsAndItems) {
  Bags({"2x3", "t1x1"});
  CItemInstance* armour = Make(1);
  armour->m_Serial = 0x01020304;
  armour->m_DbId = 0;
  ASSERT_TRUE(bags.PutItemAt(armour, 0, 1, 2, 0));
  EvMemPacket p(1024, 64);
  p.BeginWrite();
  bags.SerializeBags(p);
  ASSERT_FALSE(p.IsError());
  CItemInstance copy(*armour);
  EvMemPacket one;
  one.BeginWrite();
  ASSERT_TRUE(copy.Serialize(one));
  EXPECT_EQ(WrittenBytes(p), Bytes().u8(2).u8(0).u8(2).u8(3).add(WrittenBytes(one)).u8(1).u8(1).u8(1).str());
  EXPECT_EQ(WrittenBits(p), "0000010");
  // Read back into another set, whose old bags go.
  CLoggingBags other;
  other.AddBag(new CItemBag(4, 4));
  p.BeginRead();
  other.SerializeBags(p);
  ASSERT_FALSE(p.IsError());
  ASSERT_EQ(other.GetBagCount(), 2);
  EXPECT_EQ(other.GetBag(0)->GetRows(), 2);
  EXPECT_TRUE(other.GetBag(1)->IsTaskBag());
  ASSERT_NE(other.GetItem(0, 1, 2), nullptr);
  EXPECT_TRUE(other.GetItem(0, 1, 2)->IsSame(armour));
  EXPECT_EQ(other.GetBag(0)->GetUsed(), 1);
  EXPECT_TRUE(other.log.empty()) << "reading announces nothing";
}

// A bag record written the plain way: the kind, the sizes, then for each
// slot in order its presence bit and, when there is an item, the item.
void WriteBagBitBySlot(EvMemPacket& p, const CItemBag& bag, bool database) {
  uint8_t kind = bag.GetKind();
  p.Serialize(&kind, 1);
  uint8_t rows = static_cast<uint8_t>(bag.GetRows()), columns = static_cast<uint8_t>(bag.GetColumns());
  p.SerializeRecord(rows, columns);
  for (int r = 0; r < bag.GetRows(); ++r)
    for (int c = 0; c < bag.GetColumns(); ++c) {
      CItemInstance* item = bag.GetItem(r, c);
      uint32_t present = item ? 1u : 0u;
      p.SerializeBits(&present, 1);
      if (item) database ? item->SerializeDatabase(p) : item->Serialize(p);
    }
}

// Runs of empty slots of every kind that matters (none, all, at either end,
// around the 32nd slot, scattered, a bag of one slot), in both record forms:
// the bag writes the bytes and bits the plain slot-by-slot form makes, reads
// them back into the same slots, and fails wherever the bits are cut short.
TEST_F(ItemBagsTest, ARecordsPresenceBitsAreTheSlotBySlotFormsWhateverTheEmptyRuns) {
  std::vector<int> all(36);
  for (int i = 0; i < 36; ++i) all[static_cast<size_t>(i)] = i;
  const struct {
    const char* what;
    int rows, columns;
    std::vector<int> items;  // slot indices, row by row
  } cases[] = {
      {"an empty bag", 6, 6, {}},
      {"a full bag", 6, 6, all},
      {"the first slot", 6, 6, {0}},
      {"the last slot", 6, 6, {35}},
      {"the 32nd slot", 6, 6, {31}},
      {"the 33rd slot", 6, 6, {32}},
      {"both sides of the 32nd", 6, 6, {30, 31, 32, 33}},
      {"scattered", 5, 6, {1, 2, 9, 17, 28}},
      {"every other slot", 6, 6, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34}},
      {"one slot, full", 1, 1, {0}},
      {"one slot, empty", 1, 1, {}},
      // Rows shorter than the grid's stride: each item lands in its own row
      // and column, also after a run of empty slots that passes rows.
      {"one column", 6, 1, {0, 3, 5}},
      {"five columns", 6, 5, {4, 5, 9, 10, 29}},
      {"after a run of 32 empty slots", 6, 6, {33, 35}},
  };
  for (bool database : {false, true}) {
    for (const auto& c : cases) {
      const std::string what = std::string(c.what) + (database ? " (database)" : "");
      CItemBag bag(c.rows, c.columns);
      for (int slot : c.items) {
        CItemInstance* item = Make(1);
        item->m_DbId = 100 + static_cast<uint64_t>(slot);
        ASSERT_TRUE(bag.PutItem(item, slot / c.columns, slot % c.columns)) << what;
      }
      EvMemPacket plain(8192, 64);
      plain.BeginWrite();
      WriteBagBitBySlot(plain, bag, database);
      ASSERT_FALSE(plain.IsError()) << what;
      EvMemPacket p(8192, 64);
      p.BeginWrite();
      ASSERT_TRUE(database ? bag.SerializeDatabase(p) : bag.Serialize(p)) << what;
      EXPECT_EQ(WrittenBytes(p), WrittenBytes(plain)) << what;
      const std::string bits = WrittenBits(plain);
      EXPECT_EQ(WrittenBits(p), bits) << what;

      CItemBag back(2, 2);
      p.BeginRead();
      ASSERT_TRUE(database ? back.SerializeDatabase(p) : back.Serialize(p)) << what;
      EXPECT_EQ(p.GetBitPosition(), static_cast<int>(bits.size())) << what;
      EXPECT_EQ(back.GetUsed(), static_cast<int>(c.items.size())) << what;
      for (int slot = 0; slot < c.rows * c.columns; ++slot) {
        const CItemInstance* item = back.GetItem(slot / c.columns, slot % c.columns);
        const bool wanted = std::find(c.items.begin(), c.items.end(), slot) != c.items.end();
        ASSERT_EQ(item != nullptr, wanted) << what << ", slot " << slot;
        // The database id travels in both forms: it tells the item's slot.
        if (item) {
          EXPECT_EQ(item->m_DbId, 100 + static_cast<uint64_t>(slot)) << what << ", slot " << slot;
        }
      }
      for (size_t cut = 0; cut < bits.size(); ++cut) {
        CItemBag shortened(2, 2);
        EvMemPacket q(8192, 64);
        LoadForRead(q, WrittenBytes(plain), bits.substr(0, cut));
        EXPECT_FALSE(database ? shortened.SerializeDatabase(q) : shortened.Serialize(q)) << what << ", cut at " << cut;
      }
    }
  }
}

TEST_F(ItemBagsTest, TheDatabaseFormStoresNoSerials) {
  Bags({"1x2"});
  ASSERT_TRUE(bags.PutItemAt(Stack(2, 3), 0, 0, 1, 0));
  const uint32_t serial = bags.GetItem(0, 0, 1)->m_Serial;
  EvMemPacket p(1024, 64);
  p.BeginWrite();
  ASSERT_TRUE(bags.SerializeDatabase(p));
  p.BeginRead();
  CLoggingBags other;
  ASSERT_TRUE(other.SerializeDatabase(p));
  ASSERT_NE(other.GetItem(0, 0, 1), nullptr);
  EXPECT_NE(other.GetItem(0, 0, 1)->m_Serial, serial);
  EXPECT_EQ(other.GetItem(0, 0, 1)->m_Count, 3);
}

TEST_F(ItemBagsTest, ListReadersRefuseWhatNoBagHoldsAndNeverCrash) {
  const std::string emptyBag = Bytes().u8(0).u8(1).u8(1).str();
  std::string seventeen = Bytes().u8(17).str();
  for (int i = 0; i < 17; ++i) seventeen += emptyBag;
  struct Case {
    const char* what;
    std::string bytes;
    std::string bits;
    bool ok;
    int bags;
  } cases[] = {
      {"seventeen bags keep sixteen", seventeen, std::string(17, '0'), true, 16},
      {"a bag of seven rows", Bytes().u8(1).u8(0).u8(7).u8(1).str(), "0000000", false, 0},
      {"a bag of no columns", Bytes().u8(1).u8(0).u8(1).u8(0).str(), "", false, 0},
      {"a second bag of seven rows after a good one", Bytes().u8(2).add(emptyBag).u8(0).u8(7).u8(6).str(), "0", false, 1},
      {"a bag announced, none there", Bytes().u8(3).add(emptyBag).str(), "0", false, 1},
      {"an item announced, no record", Bytes().u8(1).add(emptyBag).str(), "1", false, 0},
      {"no bits for the slots", Bytes().u8(1).add(emptyBag).str(), "", false, 0},
      {"nothing at all", "", "", false, 0},
  };
  for (bool database : {false, true}) {
    for (const Case& c : cases) {
      CLoggingBags set;
      set.AddBag(new CItemBag(3, 3));
      EvMemPacket p(1024, 64);
      LoadForRead(p, c.bytes, c.bits);
      const bool ok = database ? set.SerializeDatabase(p) : (set.SerializeBags(p), !p.IsError());
      EXPECT_EQ(ok, c.ok) << c.what << (database ? " (database)" : "");
      EXPECT_EQ(set.GetBagCount(), c.bags) << c.what;
    }
  }
}

TEST_F(ItemBagsTest, ABagRecordOfOtherSizesKeepsTheBagsOwnAndIsRefused) {
  CItemBag bag(3, 4);
  EvMemPacket p(64, 64);
  LoadForRead(p, Bytes().u8(0).u8(7).u8(2).str(), std::string(14, '0'));
  EXPECT_FALSE(bag.Serialize(p));
  EXPECT_EQ(bag.GetRows(), 3);
  EXPECT_EQ(bag.GetColumns(), 4);
  // A smaller size that would leave an item outside is refused as well.
  ASSERT_TRUE(bag.PutItem(Make(1), 2, 3));
  EXPECT_FALSE(bag.SetSize(2, 4));
  EXPECT_FALSE(bag.SetSize(3, 3));
  EXPECT_TRUE(bag.SetSize(6, 6));
}

TEST_F(ItemBagsTest, ABagThatCannotBeWrittenEndsTheList) {
  Bags({"1x1", "1x1"});
  CItemInstance* huge = Make(1);
  huge->m_Param.assign(300, 1);
  ASSERT_TRUE(bags.PutItemAt(huge, 1, 0, 0, 0));
  EvMemPacket p(4096, 64);
  p.BeginWrite();
  EXPECT_FALSE(bags.SerializeDatabase(p));
  EXPECT_TRUE(p.IsError());
}

}  // namespace
