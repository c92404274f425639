// The container in the character record: the two saved values and their
// defaults, cool-downs across the wall clock, a full container of long items,
// truncated and lying values, the network form's cool-downs and snapshots.
#include "item_test_support.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "base/core/ev_clock.h"
#include "base/data/ev_dict.h"

namespace {

using namespace itemtest;
using ev_base::EvDict;
using ev_base::EvMemPacket;

class PersistTest : public ItemTest {
 protected:
  void SetUp() override {
    ItemTest::SetUp();
    items.AddClass(1, 5);
    items.AddClass(2, 5).m_ReleaseParam.TypeCDId = 7;
    items.AddClass(3, 5).m_ReleaseParam.TypeCDId = 7;
    EvNowTick = 100000;
    EvNowTime = 1000000;
  }
  void TearDown() override {
    for (CItemContainer* c : {&a, &b}) c->Destroy();
    ItemTest::TearDown();
  }
  // A saved packet of these bytes as the value's buffer.
  static void PutSaved(EvDict& record, const char* key, const std::string& bytes) {
    EvMemPacket p(static_cast<int>(bytes.size()) + 8, 64);
    p.BeginWrite();
    p.WriteBytes(bytes.data(), static_cast<int>(bytes.size()));
    std::string saved(static_cast<size_t>(p.GetSaveSize()), '\0');
    int size = static_cast<int>(saved.size());
    ASSERT_TRUE(p.SaveToBuffer(&saved[0], &size));
    record.GetOrAdd(key)->SetBufferBytes(saved.data(), size);
  }
  static int BufferSize(EvDict& record, const char* key) {
    const void* data = nullptr;
    int size = 0;
    return record.Find(key) && record.Find(key)->GetBuffer(&data, &size) ? size : -1;
  }
  CItemContainer a{nullptr};
  CItemContainer b{nullptr};
};

TEST_F(PersistTest, ARecordWithoutCoolDownsKeepsTheBagsAndReadsNoItems) {
  EvDict record;
  PutSaved(record, "item", "\x01garbage");
  a.AddBag(new CItemBag(2, 2));
  EXPECT_TRUE(a.Load(record));
  EXPECT_EQ(a.GetBagCount(), 3) << "the constructed bags stay";
  EXPECT_TRUE(lines.empty()) << All();
}

TEST_F(PersistTest, ARecordWithCoolDownsButNoItemsGetsTheStartingBags) {
  EvDict record;
  PutSaved(record, "itemcd", Bytes().u8(1).u16(0).str());
  a.AddBag(new CItemBag(2, 2));
  EXPECT_TRUE(a.Load(record));
  ASSERT_EQ(a.GetBagCount(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(a.GetBag(i)->GetRows(), 5);
    EXPECT_EQ(a.GetBag(i)->GetColumns(), 6);
    EXPECT_EQ(a.GetBag(i)->IsTaskBag(), i == 1);
  }
}

TEST_F(PersistTest, ACoolDownRunsOnWhileOfflineAndEndedOnesAreDropped) {
  a.SetItemCd(1, EvNowTick + 90500);
  a.SetItemCd(2, EvNowTick - 1);  // ended before the save
  CItemInstance* item = Make(1);
  ASSERT_TRUE(a.AddItem(item, false, 0));
  EvDict record;
  ASSERT_TRUE(a.Save(record));
  // "itemcd": version, count, then key and end second (0 for the ended one).
  {
    const void* data = nullptr;
    int size = 0;
    ASSERT_TRUE(record.Find("itemcd")->GetBuffer(&data, &size));
    EvMemPacket p(data, size);
    uint8_t version = 0;
    uint16_t count = 0;
    p.SerializeRecord(version, count);
    EXPECT_EQ(version, 1);
    EXPECT_EQ(count, 2);
    std::map<int32_t, uint32_t> ends;
    for (int i = 0; i < count; ++i) {
      int32_t key = 0;
      uint32_t end = 0;
      p.SerializeRecord(key, end);
      ends[key] = end;
    }
    EXPECT_FALSE(p.IsError());
    EXPECT_EQ(ends[1], 1000000u + 90u) << "the half second is dropped";
    EXPECT_EQ(ends[7], 0u) << "item 2 keys its cool-down by its TypeCDId";
  }
  EvNowTime += 30;
  EvNowTick = 555;
  ASSERT_TRUE(b.Load(record)) << All();
  EXPECT_EQ(b.FindItemCd(1), 555u + 60000u);
  EXPECT_EQ(b.GetItemCds().count(7), 0u);
  EXPECT_EQ(b.GetUsedSlotCount(true, true), 1);
}

TEST_F(PersistTest, TemplatesOfOneTypeCdIdShareOneCoolDown) {
  a.SetItemCd(2, 5000);
  EXPECT_EQ(a.FindItemCd(3), 5000u);
  a.SetItemCd(3, 9000);
  EXPECT_EQ(a.FindItemCd(2), 9000u);
  EXPECT_EQ(a.FindItemCd(1), 0u);
  EXPECT_EQ(a.GetItemCds().size(), 1u);
}

TEST_F(PersistTest, TheNetworkFormSendsAnEndedCoolDownAsZeroLeft) {
  a.SetItemCd(1, EvNowTick + 2500);
  a.SetItemCd(2, EvNowTick - 10);
  EvMemPacket p(4096, 256);
  p.BeginWrite();
  a.Serialize(p, 0);
  EvNowTick += 1000;
  p.BeginRead();
  b.Serialize(p, 0);
  EXPECT_FALSE(p.IsError());
  EXPECT_EQ(b.FindItemCd(1), EvNowTick + 2500);
  EXPECT_EQ(b.FindItemCd(2), EvNowTick) << "arrives as ending now";
}

TEST_F(PersistTest, AFullContainerOfLongItemsIsSavedWhole) {
  a.DestroyBags();
  for (int bagIndex = 0; bagIndex < CItemBags::MAX_BAGS; ++bagIndex) {
    a.AddBag(new CItemBag(6, 6));
    for (int slot = 0; slot < 36; ++slot) {
      CItemInstance* item = Make(1);
      for (int k = 0; k < 20; ++k) item->m_Param.push_back(bagIndex * 1000 + slot * 20 + k);
      ASSERT_TRUE(a.PutItemAt(item, bagIndex, slot / 6, slot % 6, 0));
    }
  }
  EvDict record;
  ASSERT_TRUE(a.Save(record)) << All();
  EXPECT_GT(BufferSize(record, "item"), static_cast<int>(CItemContainer::SAVE_BYTES))
      << "more than the packet held at first";
  ASSERT_TRUE(b.Load(record)) << All();
  ASSERT_EQ(b.GetUsedSlotCount(true, true), 16 * 36);
  const CItemInstance* last = b.GetItem(15, 5, 5);
  ASSERT_NE(last, nullptr);
  ASSERT_EQ(last->m_Param.size(), 20u);
  EXPECT_EQ(last->m_Param[19], 15 * 1000 + 35 * 20 + 19);
  // A second save reuses the grown packet and gives the same bytes.
  EvDict again;
  ASSERT_TRUE(a.Save(again));
  EXPECT_EQ(BufferSize(again, "item"), BufferSize(record, "item"));
}

TEST_F(PersistTest, ASaveOverAnEarlierOneInTheSameRecordGivesWhatAFreshRecordGets) {
  // Three items, one, then five: the second save finds a larger buffer held,
  // the third a smaller one.
  EvDict reused;
  const int counts[] = {3, 1, 5};
  for (int round = 0; round < 3; ++round) {
    const int n = counts[round];
    a.Destroy();
    a.AddBag(new CItemBag(2, 3));
    for (int i = 0; i < n; ++i) {
      CItemInstance* item = Make(1);
      item->m_DbId = 1000u * static_cast<uint64_t>(round + 1) + static_cast<uint64_t>(i);
      item->m_Param.push_back(round * 10 + i);
      ASSERT_TRUE(a.PutItemAt(item, 0, i / 3, i % 3, 0));
    }
    a.SetItemCd(1, EvNowTick + 5000u * static_cast<uint32_t>(round + 1));
    EvDict fresh;
    ASSERT_TRUE(a.Save(reused)) << All();
    ASSERT_TRUE(a.Save(fresh)) << All();
    for (const char* key : {"item", "itemcd"}) {
      const void* got = nullptr;
      const void* want = nullptr;
      int gotSize = 0, wantSize = 0;
      ASSERT_TRUE(reused.Find(key)->GetBuffer(&got, &gotSize));
      ASSERT_TRUE(fresh.Find(key)->GetBuffer(&want, &wantSize));
      ASSERT_EQ(gotSize, wantSize) << key << ", round " << round;
      EXPECT_EQ(memcmp(got, want, static_cast<size_t>(wantSize)), 0) << key << ", round " << round;
    }
    b.Destroy();
    ASSERT_TRUE(b.Load(reused)) << All();
    ASSERT_EQ(b.GetUsedSlotCount(true, true), n) << "round " << round;
    for (int i = 0; i < n; ++i) {
      const CItemInstance* item = b.GetItem(0, i / 3, i % 3);
      ASSERT_NE(item, nullptr) << "round " << round << ", item " << i;
      EXPECT_EQ(item->m_DbId, 1000u * static_cast<uint64_t>(round + 1) + static_cast<uint64_t>(i));
      ASSERT_EQ(item->m_Param.size(), 1u);
      EXPECT_EQ(item->m_Param[0], round * 10 + i);
    }
    EXPECT_EQ(b.FindItemCd(1), EvNowTick + 5000u * static_cast<uint32_t>(round + 1)) << "round " << round;
  }
}

TEST_F(PersistTest, ALoadReadsTheSavedValuesWhereTheyLieAndLeavesThemUnchanged) {
  a.DestroyBags();
  a.AddBag(new CItemBag(2, 3));
  for (int i = 0; i < 4; ++i) {
    CItemInstance* item = Make(1 + i % 3);
    item->m_DbId = 500u + static_cast<uint64_t>(i);
    item->m_Param = {i, -i};
    ASSERT_TRUE(a.PutItemAt(item, 0, i / 3, i % 3, 0));
  }
  a.SetItemCd(1, EvNowTick + 9000u);
  EvDict record;
  ASSERT_TRUE(a.Save(record)) << All();
  // Each saved value on a read-only page of its own: a store into either
  // while it is read ends the test with a fault.
  struct SPage {
    uint8_t* page = nullptr;
    size_t size = 0;
    const uint8_t* data = nullptr;
    int used = 0;
    std::vector<uint8_t> copy;
  } pages[2];
  const char* keys[2] = {"item", "itemcd"};
  for (int k = 0; k < 2; ++k) {
    const void* data = nullptr;
    int size = 0;
    ASSERT_TRUE(record.Find(keys[k])->GetBuffer(&data, &size));
    SPage& p = pages[k];
    p.size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    ASSERT_LE(static_cast<size_t>(size), p.size);
    p.page = static_cast<uint8_t*>(mmap(nullptr, p.size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(p.page, MAP_FAILED);
    memcpy(p.page + p.size - size, data, static_cast<size_t>(size));
    ASSERT_EQ(mprotect(p.page, p.size, PROT_READ), 0);
    p.data = p.page + p.size - size;
    p.used = size;
    p.copy.assign(p.data, p.data + size);
  }
  ASSERT_TRUE(b.LoadSaved(pages[0].data, pages[0].used, pages[1].data, pages[1].used)) << All();
  CItemContainer fresh{nullptr};
  ASSERT_TRUE(fresh.Load(record)) << All();
  ASSERT_EQ(b.GetUsedSlotCount(true, true), 4);
  ASSERT_EQ(fresh.GetUsedSlotCount(true, true), 4);
  for (int i = 0; i < 4; ++i) {
    const CItemInstance* got = b.GetItem(0, i / 3, i % 3);
    const CItemInstance* want = fresh.GetItem(0, i / 3, i % 3);
    ASSERT_NE(got, nullptr) << i;
    ASSERT_NE(want, nullptr) << i;
    EXPECT_EQ(got->m_ItemId, want->m_ItemId) << i;
    EXPECT_EQ(got->m_DbId, 500u + static_cast<uint64_t>(i)) << i;
    EXPECT_EQ(got->m_Param, want->m_Param) << i;
  }
  EXPECT_EQ(b.FindItemCd(1), EvNowTick + 9000u);
  for (SPage& p : pages) {
    EXPECT_TRUE(std::equal(p.copy.begin(), p.copy.end(), p.data));
    munmap(p.page, p.size);
  }
  fresh.Destroy();
}

TEST_F(PersistTest, AnItemIsNotWrittenIntoAReadOnlyView) {
  CItemInstance* item = Make(1);
  item->m_Param = {3};
  EvMemPacket written(256, 64);
  written.BeginWrite();
  ASSERT_TRUE(item->Serialize(written));
  std::vector<uint8_t> saved(static_cast<size_t>(written.GetSaveSize()));
  int size = static_cast<int>(saved.size());
  ASSERT_TRUE(written.SaveToBuffer(saved.data(), &size));
  const std::vector<uint8_t> before = saved;
  // Begun for writing, the view still has room by its limits: the item's
  // writer must refuse it rather than store through the buffer.
  for (bool database : {false, true}) {
    EvMemPacket view(EvMemPacket::VIEW, saved.data(), size);
    view.BeginWrite();
    EXPECT_FALSE(database ? item->SerializeDatabase(view) : item->Serialize(view)) << database;
    EXPECT_TRUE(view.IsError()) << database;
    EXPECT_EQ(saved, before) << database;
  }
  delete item;
}

TEST_F(PersistTest, BadSavedValuesFailWithTheirLineAndChangeNothingHalfway) {
  const std::string goodItems = [this] {
    CItemContainer source(nullptr);
    CItemInstance* item = Make(1);
    source.AddItem(item, false, 0);
    EvDict record;
    source.Save(record);
    source.Destroy();
    const void* data = nullptr;
    int size = 0;
    record.Find("item")->GetBuffer(&data, &size);
    EvMemPacket p(data, size);
    return std::string(reinterpret_cast<const char*>(p.GetByteBuffer()), static_cast<size_t>(p.GetByteLimit()));
  }();
  struct Case {
    const char* what;
    std::string cds;
    std::string bags;  // empty: no "item" value
    const char* line;
  } cases[] = {
      {"cool-downs cut in an entry", Bytes().u8(1).u16(1).u32(1).str(), "",
       "ERRO [CItemContainer::Load] Cd Serialize Error!\n"},
      {"a count that lies", Bytes().u8(1).u16(5).u32(1).u32(1000100).u32(2).u32(1000100).str(), "",
       "ERRO [CItemContainer::Load] Cd Serialize Error!\n"},
      {"no count", Bytes().u8(1).str(), "", "ERRO [CItemContainer::Load] Cd Serialize Error!\n"},
      {"bags cut short", Bytes().u8(1).u16(0).str(), goodItems.substr(0, goodItems.size() - 3),
       "ERRO [CItemContainer::Load] Serialize Error!\n"},
      {"a bag count past the bytes", Bytes().u8(1).u16(0).str(), Bytes().u8(1).u8(3).str(),
       "ERRO [CItemContainer::Load] Serialize Error!\n"},
  };
  for (const Case& c : cases) {
    a.SetItemCd(1, 4242);
    EvDict record;
    PutSaved(record, "itemcd", c.cds);
    if (!c.bags.empty()) PutSaved(record, "item", c.bags);
    lines.clear();
    EXPECT_FALSE(a.Load(record)) << c.what;
    EXPECT_TRUE(Logged(c.line)) << c.what << All();
    EXPECT_EQ(a.FindItemCd(1), 4242u) << c.what << ": cool-downs of a failed read are not kept";
    EXPECT_EQ(a.GetItemCds().size(), 1u) << c.what;
  }
  // An empty value counts as missing.
  EvDict empty;
  empty.GetOrAdd("itemcd")->SetBufferBytes("", 0);
  EXPECT_TRUE(a.Load(empty));
}

TEST_F(PersistTest, ASnapshotIsRestoredOnceWithTheOldSerials) {
  CItemInstance* item = Make(1);
  const uint32_t serial = item->m_Serial;
  ASSERT_TRUE(a.AddItem(item, false, 0));
  const uint32_t next = items.world->GetNextObjectId();
  const uint32_t id = a.TakeSnapshot();
  EXPECT_EQ(id, next) << "drawn from the world's object-id counter";
  EXPECT_NE(a.TakeSnapshot(), id) << "a new snapshot replaces the held one";
  const uint32_t held = items.world->GetNextObjectId() - 1;
  ASSERT_TRUE(a.RemoveItemBySerial(serial, true, 0));
  EXPECT_FALSE(a.RestoreSnapshot(id)) << "not the held one";
  EXPECT_EQ(a.GetUsedSlotCount(true, true), 0) << "a refused restore changes nothing";
  ASSERT_TRUE(a.RestoreSnapshot(held));
  ASSERT_EQ(a.GetUsedSlotCount(true, true), 1);
  EXPECT_EQ(a.GetItem(0, 0, 0)->m_Serial, serial);
  ASSERT_TRUE(a.RemoveItemAt(0, 0, 0, true, 0));
  EXPECT_FALSE(a.RestoreSnapshot(held)) << "once only";
  EXPECT_EQ(a.GetUsedSlotCount(true, true), 0);
  EXPECT_FALSE(b.RestoreSnapshot(0)) << "none held";
}

}  // namespace
