// The character record's container over and over: the saved form of a full
// and of a sparse container against the bytes they have always had, and a
// bag list read over bags and items a container already holds against the
// same read into a container that holds nothing, for good forms and for
// forms cut short or lying.
#include "item_test_support.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_clock.h"
#include "base/data/ev_dict.h"

namespace {

using namespace itemtest;
using ev_base::EvDict;
using ev_base::EvMemPacket;

uint32_t Next(uint32_t& x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

uint64_t Fnv(const void* data, int size) {
  uint64_t h = 1469598103934665603ull;
  for (int i = 0; i < size; ++i) h = (h ^ static_cast<const uint8_t*>(data)[i]) * 1099511628211ull;
  return h;
}

// An item of fields drawn from the seed, every field zero about one time in
// three so that every presence bit is both set and clear somewhere; lists
// past the four parameters a record keeps inside itself, and binary
// parameters of 0 to 2 blocks.
CItemInstance* Drawn(uint32_t& x) {
  auto* item = new CItemInstance();
  auto pick = [&x](uint32_t v) { return Next(x) % 3 == 0 ? 0u : v; };
  item->m_ItemId = static_cast<uint16_t>(1 + Next(x) % 4);  // 4 has no template
  item->m_Serial = Next(x) | 1;
  item->m_SmithLevel = static_cast<uint8_t>(pick(Next(x) % 12));
  item->m_Locked = static_cast<uint8_t>(Next(x) % 2);
  for (SItemGem& gem : item->m_Gems) {
    gem.attrib = static_cast<uint16_t>(pick(1 + Next(x) % 12));
    gem.value = Next(x);  // dropped by the read where there is no attribute
  }
  item->m_Bind = static_cast<int32_t>(Next(x) % 3);
  item->m_UnlockRequestTime = pick(Next(x));
  item->m_ExpireTime = pick(Next(x));
  item->m_EnchantAttrib = static_cast<uint16_t>(pick(Next(x) & 0xffff));
  item->m_AttribId = static_cast<uint16_t>(pick(1 + Next(x) % 12));
  item->m_AttribNum = static_cast<uint8_t>(Next(x));
  item->m_AttribDelta = static_cast<int8_t>(Next(x));
  item->m_HoleCount = static_cast<uint8_t>(pick(Next(x) % 4));
  item->m_Mark = static_cast<uint8_t>(pick(Next(x) % 3));
  item->m_Count = static_cast<uint8_t>(pick(Next(x)));
  item->m_SmithingMax = static_cast<uint8_t>(pick(Next(x) % 20));
  item->m_SmithingFailOnHistory = static_cast<uint8_t>(pick(Next(x) % 5));
  item->m_SmithingFailScript = static_cast<uint8_t>(pick(Next(x) % 2));
  item->m_DbId = Next(x) % 5 == 0 ? 0 : (static_cast<uint64_t>(Next(x)) << 32) | Next(x);
  const int params = static_cast<int>(Next(x) % 7);
  for (int k = 0; k < params; ++k) item->m_Param.push_back(static_cast<int32_t>(Next(x)));
  const int blocks = static_cast<int>(Next(x) % 3);
  for (int k = 0; k < blocks; ++k) {
    uint8_t block[40];
    const int size = 1 + static_cast<int>(Next(x) % 40);
    for (int i = 0; i < size; ++i) block[i] = static_cast<uint8_t>(Next(x));
    item->m_BinParam.Append(block, size);
  }
  return item;
}

struct SLayout {
  const char* name;
  int bags;
  bool full;
};
const SLayout kFull{"a full container", CItemBags::MAX_BAGS, true};
const SLayout kSparse{"a sparse container", 4, false};

// The container of the layout, the same every time.
void Fill(CItemContainer& c, const SLayout& layout) {
  c.Destroy();
  uint32_t x = layout.full ? 0x9E3779B9u : 0x7F4A7C15u;
  for (int b = 0; b < layout.bags; ++b) {
    const int rows = layout.full ? 6 : 1 + b % 6, columns = layout.full ? 6 : 6 - b;
    ASSERT_TRUE(c.AddBag(new CItemBag(rows, columns, b == 1 ? CItemBag::KIND_TASK : CItemBag::KIND_NORMAL)));
    for (int slot = 0; slot < rows * columns; ++slot) {
      if (!layout.full && Next(x) % 2) continue;
      ASSERT_TRUE(c.PutItemAt(Drawn(x), b, slot / columns, slot % columns, 0));
    }
  }
}

struct SSaved {
  int size;
  uint64_t hash;
};

SSaved SavedValue(EvDict& record, const char* key) {
  const void* data = nullptr;
  int size = 0;
  if (!record.Find(key) || !record.Find(key)->GetBuffer(&data, &size)) return {-1, 0};
  return {size, Fnv(data, size)};
}

class ItemRereadTest : public ItemTest {
 protected:
  void SetUp() override {
    ItemTest::SetUp();
    for (uint16_t id = 1; id <= 3; ++id) items.AddClass(id, 5);
    for (uint16_t a = 1; a <= 12; ++a) items.AddAttrib(a, a % 7);
    EvNowTick = 100000;
    EvNowTime = 1000000;
  }
  void TearDown() override {
    for (CItemContainer* c : {&a, &held, &fresh}) c->Destroy();
    ItemTest::TearDown();
  }
  // The saved form of the layout, with three cool-downs beside it.
  EvDict Record(const SLayout& layout) {
    Fill(a, layout);
    a.SetItemCd(1, EvNowTick + 90500);
    a.SetItemCd(2, EvNowTick + 7000);
    a.SetItemCd(3, EvNowTick - 5);
    EvDict record;
    EXPECT_TRUE(a.Save(record)) << All();
    return record;
  }
  CItemContainer a{nullptr};
  CItemContainer held{nullptr};
  CItemContainer fresh{nullptr};
};

TEST_F(ItemRereadTest, TheSavedFormOfAContainerIsTheOneItHasAlwaysBeen) {
  struct Case {
    const SLayout* layout;
    SSaved item, itemcd;
  } cases[] = {
      {&kFull, {44992, 6499539298401786341ull}, {31, 9409735916779893061ull}},
      {&kSparse, {1421, 13565127898809203893ull}, {31, 9409735916779893061ull}},
  };
  for (const Case& c : cases) {
    EvDict record = Record(*c.layout);
    const SSaved item = SavedValue(record, "item"), itemcd = SavedValue(record, "itemcd");
    EXPECT_EQ(item.size, c.item.size) << c.layout->name;
    EXPECT_EQ(item.hash, c.item.hash) << c.layout->name;
    EXPECT_EQ(itemcd.size, c.itemcd.size) << c.layout->name;
    EXPECT_EQ(itemcd.hash, c.itemcd.hash) << c.layout->name;
    // A save over the values a record holds gives the same bytes.
    ASSERT_TRUE(a.Save(record));
    EXPECT_EQ(SavedValue(record, "item").hash, item.hash) << c.layout->name;
    EXPECT_EQ(SavedValue(record, "itemcd").hash, itemcd.hash) << c.layout->name;
  }
}

// Everything a read leaves in an item but its serial, caches included.
void ExpectSameItem(const CItemInstance& got, const CItemInstance& want, const std::string& where) {
  EXPECT_EQ(got.m_ItemId, want.m_ItemId) << where;
  EXPECT_EQ(got.m_SmithLevel, want.m_SmithLevel) << where;
  EXPECT_EQ(got.m_Locked, want.m_Locked) << where;
  for (int g = 0; g < CItemInstance::GEM_SLOTS; ++g) {
    EXPECT_EQ(got.m_Gems[g].attrib, want.m_Gems[g].attrib) << where << ", gem " << g;
    EXPECT_EQ(got.m_Gems[g].value, want.m_Gems[g].value) << where << ", gem " << g;
    EXPECT_EQ(got.GetGemAttrib(g + 1), want.GetGemAttrib(g + 1)) << where << ", gem " << g;
  }
  EXPECT_EQ(got.m_Bind, want.m_Bind) << where;
  EXPECT_EQ(got.m_UnlockRequestTime, want.m_UnlockRequestTime) << where;
  EXPECT_EQ(got.m_ExpireTime, want.m_ExpireTime) << where;
  EXPECT_EQ(got.m_EnchantAttrib, want.m_EnchantAttrib) << where;
  EXPECT_EQ(got.m_AttribId, want.m_AttribId) << where;
  EXPECT_EQ(got.m_AttribNum, want.m_AttribNum) << where;
  EXPECT_EQ(got.m_AttribDelta, want.m_AttribDelta) << where;
  EXPECT_EQ(got.GetAttrib(), want.GetAttrib()) << where;
  EXPECT_EQ(got.m_HoleCount, want.m_HoleCount) << where;
  EXPECT_EQ(got.m_Mark, want.m_Mark) << where;
  EXPECT_EQ(got.m_Count, want.m_Count) << where;
  EXPECT_EQ(got.m_SmithingMax, want.m_SmithingMax) << where;
  EXPECT_EQ(got.m_SmithingFailOnHistory, want.m_SmithingFailOnHistory) << where;
  EXPECT_EQ(got.m_SmithingFailScript, want.m_SmithingFailScript) << where;
  EXPECT_EQ(got.m_Param, want.m_Param) << where;
  EXPECT_EQ(got.m_DbId, want.m_DbId) << where;
  EXPECT_EQ(got.m_Version, want.m_Version) << where;
  EXPECT_TRUE(got.m_BinParam == want.m_BinParam) << where;
  EXPECT_EQ(got.GetItemClass(), want.GetItemClass()) << where;
}

// The bag lists slot by slot. With a serial step, each of got's items has a
// new serial that many below want's: the reads numbered their items in turn.
void ExpectSameBags(const CItemContainer& got, const CItemContainer& want, const std::string& what,
                    uint32_t serialStep) {
  ASSERT_EQ(got.GetBagCount(), want.GetBagCount()) << what;
  for (int b = 0; b < got.GetBagCount(); ++b) {
    const CItemBag* g = got.GetBag(b);
    const CItemBag* w = want.GetBag(b);
    const std::string bag = what + ", bag " + std::to_string(b);
    EXPECT_EQ(g->GetKind(), w->GetKind()) << bag;
    ASSERT_EQ(g->GetRows(), w->GetRows()) << bag;
    ASSERT_EQ(g->GetColumns(), w->GetColumns()) << bag;
    EXPECT_EQ(g->GetUsed(), w->GetUsed()) << bag;
    for (int r = 0; r < CItemBag::MAX_ROWS; ++r)
      for (int c = 0; c < CItemBag::MAX_COLUMNS; ++c) {
        const std::string slot = bag + ", slot " + std::to_string(r) + "," + std::to_string(c);
        const CItemInstance* gi = g->GetItem(r, c);
        const CItemInstance* wi = w->GetItem(r, c);
        ASSERT_EQ(gi == nullptr, wi == nullptr) << slot;
        if (!gi) continue;
        ExpectSameItem(*gi, *wi, slot);
        if (serialStep) {
          EXPECT_EQ(gi->m_Serial + serialStep, wi->m_Serial) << slot;
        }
      }
  }
}

// A saved form of these parts as the key's value.
void PutParts(EvDict& record, const char* key, const uint8_t* bytes, int byteCount, const uint8_t* bits,
              int bitCount) {
  EvMemPacket p(byteCount, bitCount);
  ASSERT_TRUE(p.LoadRaw(bytes, byteCount, bits, bitCount));
  std::vector<uint8_t> saved(static_cast<size_t>(p.GetSaveSize()));
  int size = static_cast<int>(saved.size());
  ASSERT_TRUE(p.SaveToBuffer(saved.data(), &size));
  record.GetOrAdd(key)->SetBufferBytes(saved.data(), size);
}

TEST_F(ItemRereadTest, ALoadOverTheBagsAndItemsHeldGivesWhatALoadIntoNothingGives) {
  EvDict records[2] = {Record(kFull), Record(kSparse)};
  const SLayout* layouts[2] = {&kFull, &kSparse};
  struct Held {
    const char* what;
    void (*make)(CItemContainer&, EvDict* other);
  } helds[] = {
      {"nothing held", [](CItemContainer& c, EvDict*) { c.Destroy(); }},
      {"the starting bags", [](CItemContainer& c, EvDict*) { c.InitBags(); }},
      {"every slot of every bag, long lists, caches found",
       [](CItemContainer& c, EvDict*) {
         c.Destroy();
         uint32_t x = 12345;
         for (int b = 0; b < CItemBags::MAX_BAGS; ++b) {
           c.AddBag(new CItemBag(6, 6, b % 2 ? CItemBag::KIND_NORMAL : CItemBag::KIND_TASK));
           for (int slot = 0; slot < 36; ++slot) {
             CItemInstance* item = Drawn(x);
             for (int k = 0; k < 12; ++k) item->m_Param.push_back(-k);
             uint8_t block[200] = {7};
             item->m_BinParam.Append(block, sizeof block);
             item->m_AttribId = 3;
             item->m_Gems[2].attrib = 5;
             item->GetItemClass();
             item->GetAttrib();
             item->GetGemAttrib(3);
             c.PutItemAt(item, b, slot / 6, slot % 6, 0);
           }
         }
       }},
      {"one small task bag", [](CItemContainer& c, EvDict*) {
         c.Destroy();
         uint32_t x = 99;
         c.AddBag(new CItemBag(2, 2, CItemBag::KIND_TASK));
         c.PutItemAt(Drawn(x), 0, 1, 1, 0);
         c.PutItemAt(Drawn(x), 0, 0, 0, 0);
       }},
      {"the other record read before", [](CItemContainer& c, EvDict* other) { ASSERT_TRUE(c.Load(*other)); }},
  };
  for (int r = 0; r < 2; ++r)
    for (const Held& h : helds) {
      const std::string what = std::string(layouts[r]->name) + " over " + h.what;
      h.make(held, &records[1 - r]);
      fresh.Destroy();
      lines.clear();
      ASSERT_TRUE(held.Load(records[r])) << what << All();
      const std::vector<std::string> heldLines = lines;
      lines.clear();
      ASSERT_TRUE(fresh.Load(records[r])) << what << All();
      EXPECT_EQ(heldLines, lines) << what;
      const int n = fresh.GetUsedSlotCount(true, true);
      EXPECT_EQ(held.GetUsedSlotCount(true, true), n) << what;
      ExpectSameBags(held, fresh, what, static_cast<uint32_t>(n));
      // And both write back what was read.
      EvDict again[2];
      ASSERT_TRUE(held.Save(again[0]));
      ASSERT_TRUE(fresh.Save(again[1]));
      EXPECT_EQ(SavedValue(again[0], "item").hash, SavedValue(records[r], "item").hash) << what;
      EXPECT_EQ(SavedValue(again[1], "item").hash, SavedValue(records[r], "item").hash) << what;
    }
}

TEST_F(ItemRereadTest, AFormThatFailsOverTheBagsHeldEndsAsItEndsOverNothing) {
  EvDict good = Record(kFull);
  const void* data = nullptr;
  int size = 0;
  ASSERT_TRUE(good.Find("item")->GetBuffer(&data, &size));
  EvMemPacket whole(data, size);
  ASSERT_FALSE(whole.IsError());
  const int byteCount = whole.GetByteLimit(), bitCount = whole.GetBitLimit();
  std::vector<uint8_t> bytes(whole.GetByteBuffer(), whole.GetByteBuffer() + byteCount);
  const std::vector<uint8_t> bits(whole.GetBitBuffer(), whole.GetBitBuffer() + (bitCount + 7) / 8);
  struct Case {
    std::string what;
    int bytes, bits;
    int patchAt;  // a byte set to 7 (a bag's rows), -1 for none
  };
  std::vector<Case> cases = {
      {"the version only", 1, bitCount, -1},
      {"the bag count only", 2, bitCount, -1},
      {"cut in the first item", 9, bitCount, -1},
      {"cut in the first bag", 700, bitCount, -1},
      {"cut halfway", byteCount / 2, bitCount, -1},
      {"cut in the last item", byteCount - 1, bitCount, -1},
      {"presence bits for two bags and a bit", byteCount, 73, -1},
      {"a first bag of seven rows", byteCount, bitCount, 3},
  };
  for (const Case& c : cases) {
    EvDict bad;
    PutParts(bad, "item", bytes.data(), c.bytes, bits.data(), c.bits);
    if (c.patchAt >= 0) {
      ev_base::EvDictBuffer* buffer = bad.Find("item")->m_data.buffer;
      buffer->m_pData[2 + c.patchAt] = 7;
    }
    PutParts(bad, "itemcd", reinterpret_cast<const uint8_t*>("\x01\x00\x00"), 3, nullptr, 0);
    ASSERT_TRUE(held.Load(good)) << c.what << All();
    fresh.Destroy();
    lines.clear();
    EXPECT_FALSE(held.Load(bad)) << c.what;
    const std::vector<std::string> heldLines = lines;
    lines.clear();
    EXPECT_FALSE(fresh.Load(bad)) << c.what;
    EXPECT_EQ(heldLines, lines) << c.what;
    EXPECT_TRUE(Logged("ERRO [CItemContainer::Load] Serialize Error!\n")) << c.what << All();
    EXPECT_LT(fresh.GetUsedSlotCount(true, true), 16 * 36) << c.what;
    ExpectSameBags(held, fresh, c.what, 0);
  }
}

}  // namespace

namespace {

TEST(ItemShortCopy, EveryLengthIsCopiedWholeAndNothingBesideIt) {
  std::vector<uint8_t> from(320);
  for (size_t i = 0; i < from.size(); ++i) from[i] = static_cast<uint8_t>(i * 37 + 11);
  for (size_t n = 0; n <= 300; ++n)
    for (size_t at = 0; at < 8; ++at) {
      std::vector<uint8_t> to(n + 32, 0xEE);
      CopyShortBytes(to.data() + 8 + at % 3, from.data() + at, n);
      for (size_t i = 0; i < to.size(); ++i) {
        const bool inside = i >= 8 + at % 3 && i < 8 + at % 3 + n;
        ASSERT_EQ(to[i], inside ? from[at + i - 8 - at % 3] : 0xEE) << "length " << n << ", byte " << i;
      }
    }
}

}  // namespace
