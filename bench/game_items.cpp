// A full carried inventory (16 bags of 6 x 6, every slot an item with gems,
// an attribute and parameters) written and read back in the network form and
// in the database form, each against a plain loop that writes the same fields
// of plain records and reads them back from the same bytes. The readers make
// their items anew as the game does; the loop copies into records it keeps.
// Aim: at most 2 times the plain loop. The character record's Save and Load
// of the same container (the saved values "item" and "itemcd" in a record)
// run against the plain database loop that also copies its bytes into a
// record's blob and reads them back from there. Aim: at most 1.5 times.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "base/data/ev_dict.h"
#include "game_bench.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_test_system.h"

namespace {

using ev_base::EvMemPacket;

constexpr int kBags = 16;
constexpr int kSide = 6;

// ---- the plain records of the baseline ----

struct SPlainItem {
  uint16_t mask, itemId;
  uint8_t paramCount;
  int32_t params[4];
  uint8_t blockCount;
  uint8_t blockSize;
  uint8_t block[16];
  uint8_t bind;
  uint32_t expire;
  uint16_t attribId;
  uint8_t attribNum;
  int8_t attribDelta;
  uint8_t holes;
  uint64_t dbId;
  uint32_t serial;
  uint8_t count, smith;
  uint16_t gemAttrib[3];
  uint32_t gemValue[3];
  uint8_t locked;
  uint32_t unlock;
};

struct SPlainBag {
  uint8_t kind, rows, columns;
  bool present[36];
  SPlainItem items[36];
};

// A byte cursor and a bit cursor over one buffer pair.
struct SCursor {
  uint8_t* bytes;
  int pos = 0;
  uint8_t* bits;
  int bit = 0;
  template <class T>
  void Put(const T& v) {
    memcpy(bytes + pos, &v, sizeof v);
    pos += sizeof v;
  }
  template <class T>
  void Get(T& v) {
    memcpy(&v, bytes + pos, sizeof v);
    pos += sizeof v;
  }
  void PutBit(bool on) {
    if (on) bits[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
    ++bit;
  }
  bool GetBit() {
    const bool on = (bits[bit / 8] >> (bit % 8)) & 1;
    ++bit;
    return on;
  }
};

void PlainWriteItem(SCursor& c, const SPlainItem& i, bool withSerial) {
  const uint16_t mask = withSerial ? i.mask : static_cast<uint16_t>(i.mask & ~0x0020);
  c.Put(mask);
  c.Put(i.itemId);
  c.Put(i.paramCount);
  for (int k = 0; k < i.paramCount; ++k) c.Put(i.params[k]);
  c.Put(i.blockCount);
  for (int k = 0; k < i.blockCount; ++k) {
    c.Put(static_cast<uint16_t>(i.blockSize));
    memcpy(c.bytes + c.pos, i.block, i.blockSize);
    c.pos += i.blockSize;
  }
  c.Put(i.bind);
  if (mask & 0x0001) c.Put(i.expire);
  if (mask & 0x0002) c.Put(i.attribId), c.Put(i.attribNum), c.Put(i.attribDelta);
  if (mask & 0x0004) c.Put(i.holes);
  if (mask & 0x0010) c.Put(i.dbId);
  if (mask & 0x0020) c.Put(i.serial);
  if (mask & 0x0040) c.Put(i.count);
  if (mask & 0x0080) c.Put(i.smith);
  for (int g = 0; g < 3; ++g)
    if (mask & (0x0100 << g)) c.Put(i.gemAttrib[g]), c.Put(i.gemValue[g]);
  c.Put(i.locked);
  c.Put(i.unlock);
}

void PlainReadItem(SCursor& c, SPlainItem& i) {
  c.Get(i.mask);
  c.Get(i.itemId);
  c.Get(i.paramCount);
  for (int k = 0; k < i.paramCount; ++k) c.Get(i.params[k]);
  c.Get(i.blockCount);
  for (int k = 0; k < i.blockCount; ++k) {
    uint16_t size;
    c.Get(size);
    i.blockSize = static_cast<uint8_t>(size);
    memcpy(i.block, c.bytes + c.pos, size);
    c.pos += size;
  }
  c.Get(i.bind);
  if (i.mask & 0x0001) c.Get(i.expire);
  if (i.mask & 0x0002) c.Get(i.attribId), c.Get(i.attribNum), c.Get(i.attribDelta);
  if (i.mask & 0x0004) c.Get(i.holes);
  if (i.mask & 0x0010) c.Get(i.dbId);
  if (i.mask & 0x0020) c.Get(i.serial);
  if (i.mask & 0x0040) c.Get(i.count);
  if (i.mask & 0x0080) c.Get(i.smith);
  for (int g = 0; g < 3; ++g)
    if (i.mask & (0x0100 << g)) c.Get(i.gemAttrib[g]), c.Get(i.gemValue[g]);
  c.Get(i.locked);
  c.Get(i.unlock);
}

// Writes the plain bags, then reads them back from the bytes just written.
__attribute__((noinline)) int PlainRoundTrip(const std::vector<SPlainBag>& from, std::vector<SPlainBag>& to,
                                             std::vector<uint8_t>& bytes, std::vector<uint8_t>& bits,
                                             bool database) {
  std::fill(bits.begin(), bits.end(), 0);
  SCursor w{bytes.data(), 0, bits.data(), 0};
  w.Put(static_cast<uint8_t>(from.size()));
  for (const SPlainBag& b : from) {
    w.Put(b.kind), w.Put(b.rows), w.Put(b.columns);
    for (int s = 0; s < b.rows * b.columns; ++s) {
      w.PutBit(b.present[s]);
      if (!b.present[s]) continue;
      if (database) w.Put(static_cast<uint8_t>(4));
      PlainWriteItem(w, b.items[s], !database);
    }
  }
  SCursor r{bytes.data(), 0, bits.data(), 0};
  uint8_t count;
  r.Get(count);
  to.resize(count);
  for (SPlainBag& b : to) {
    r.Get(b.kind), r.Get(b.rows), r.Get(b.columns);
    for (int s = 0; s < b.rows * b.columns; ++s) {
      b.present[s] = r.GetBit();
      if (!b.present[s]) continue;
      if (database) r.pos += 1;
      PlainReadItem(r, b.items[s]);
    }
  }
  return r.pos;
}

// ---- the data ----

struct SInventory {
  SItemTestSystem items;
  CItemContainer* source = nullptr;
  CItemContainer* reader = nullptr;
  std::vector<SPlainBag> plain;
};

SInventory& Inventory() {
  static SInventory* d = [] {
    SInventory* s = new SInventory();
    s->items.Start();
    for (int id = 1; id <= 8; ++id) s->items.AddStackable(static_cast<uint16_t>(id), 1, 20, 5);
    for (int a = 1; a <= 12; ++a) s->items.AddAttrib(static_cast<uint16_t>(a), a % 7);
    s->source = new CItemContainer();
    s->reader = new CItemContainer();
    uint32_t x = game_bench::kSeed;
    for (int b = 0; b < kBags; ++b) {
      s->source->AddBag(new CItemBag(kSide, kSide, b == 1 ? CItemBag::KIND_TASK : CItemBag::KIND_NORMAL));
      for (int slot = 0; slot < kSide * kSide; ++slot) {
        CItemInstance* item = new CItemInstance();
        item->m_ItemId = static_cast<uint16_t>(1 + game_bench::NextRandom(&x) % 8);
        item->m_Serial = game_bench::NextRandom(&x) | 1;
        item->m_DbId = (static_cast<uint64_t>(game_bench::NextRandom(&x)) << 32) | game_bench::NextRandom(&x);
        item->m_Param = {static_cast<int32_t>(game_bench::NextRandom(&x)), 7};
        const uint64_t block = (static_cast<uint64_t>(game_bench::NextRandom(&x)) << 32) | 5;
        item->m_BinParam.Append(&block, sizeof block);
        item->m_Bind = 2;
        item->m_ExpireTime = 2000000000u + slot;
        item->m_AttribId = static_cast<uint16_t>(1 + game_bench::NextRandom(&x) % 12);
        item->m_AttribNum = 1;
        item->m_AttribDelta = -3;
        item->m_HoleCount = 3;
        for (int g = 0; g < 3; ++g) {
          item->m_Gems[g].attrib = static_cast<uint16_t>(1 + (slot + g) % 12);
          item->m_Gems[g].value = game_bench::NextRandom(&x);
        }
        item->m_Count = static_cast<uint8_t>(1 + slot % 20);
        item->m_SmithLevel = static_cast<uint8_t>(slot % 10);
        s->source->PutItemAt(item, b, slot / kSide, slot % kSide, 0);
      }
    }
    // The same fields as plain records.
    s->plain.resize(kBags);
    for (int b = 0; b < kBags; ++b) {
      SPlainBag& p = s->plain[static_cast<size_t>(b)];
      p.kind = s->source->GetBag(b)->GetKind();
      p.rows = p.columns = kSide;
      for (int slot = 0; slot < kSide * kSide; ++slot) {
        const CItemInstance* i = s->source->GetItem(b, slot / kSide, slot % kSide);
        SPlainItem& q = p.items[slot];
        p.present[slot] = true;
        q.mask = i->ComputeMask(true);
        q.itemId = i->m_ItemId;
        q.paramCount = static_cast<uint8_t>(i->m_Param.size());
        for (size_t k = 0; k < i->m_Param.size(); ++k) q.params[k] = i->m_Param[k];
        q.blockCount = 1;
        q.blockSize = static_cast<uint8_t>(i->m_BinParam.Size(0));
        memcpy(q.block, i->m_BinParam.Data(0), q.blockSize);
        q.bind = static_cast<uint8_t>(i->m_Bind);
        q.expire = i->m_ExpireTime;
        q.attribId = i->m_AttribId;
        q.attribNum = i->m_AttribNum;
        q.attribDelta = i->m_AttribDelta;
        q.holes = i->m_HoleCount;
        q.dbId = i->m_DbId;
        q.serial = i->m_Serial;
        q.count = i->m_Count;
        q.smith = i->m_SmithLevel;
        for (int g = 0; g < 3; ++g) q.gemAttrib[g] = i->m_Gems[g].attrib, q.gemValue[g] = i->m_Gems[g].value;
        q.locked = i->m_Locked;
        q.unlock = i->m_UnlockRequestTime;
      }
    }
    return s;
  }();
  return *d;
}

void Container(benchmark::State& state, bool database) {
  SInventory& d = Inventory();
  EvMemPacket p(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
  bool ok = true;
  for (auto _ : state) {
    p.BeginWrite();
    ok &= database ? d.source->SerializeDatabase(p) : (d.source->SerializeBags(p), !p.IsError());
    p.BeginRead();
    ok &= database ? d.reader->SerializeDatabase(p) : (d.reader->SerializeBags(p), !p.IsError());
  }
  if (!ok || d.reader->GetUsedSlotCount(true, true) != kBags * kSide * kSide)
    state.SkipWithError("the bags did not read back");
  state.counters["bytes"] = p.GetBytePosition();
}

void Plain(benchmark::State& state, bool database) {
  SInventory& d = Inventory();
  std::vector<uint8_t> bytes(EvMemPacket::MAX_BYTES), bits(EvMemPacket::MAX_BITS / 8 + 1);
  std::vector<SPlainBag> back;
  int read = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(d.plain.data());
    read = PlainRoundTrip(d.plain, back, bytes, bits, database);
    benchmark::ClobberMemory();
  }
  if (back.size() != kBags || back[3].items[7].itemId != d.plain[3].items[7].itemId)
    state.SkipWithError("the plain bags did not read back");
  state.counters["bytes"] = read;
}

void SaveLoad(benchmark::State& state) {
  SInventory& d = Inventory();
  ev_base::EvDict record;
  bool ok = true;
  for (auto _ : state) {
    ok &= d.source->Save(record);
    ok &= d.reader->Load(record);
  }
  if (!ok || d.reader->GetUsedSlotCount(true, true) != kBags * kSide * kSide)
    state.SkipWithError("the record did not read back");
}

void PlainSaveLoad(benchmark::State& state) {
  SInventory& d = Inventory();
  std::vector<uint8_t> bytes(EvMemPacket::MAX_BYTES), bits(EvMemPacket::MAX_BITS / 8 + 1);
  std::vector<SPlainBag> back;
  ev_base::EvDict record;
  int read = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(d.plain.data());
    read = PlainRoundTrip(d.plain, back, bytes, bits, true);
    // The blob a record keeps, stored and taken back.
    record.GetOrAdd("item")->SetBufferBytes(bytes.data(), read);
    const void* data = nullptr;
    int size = 0;
    record.Find("item")->GetBuffer(&data, &size);
    benchmark::DoNotOptimize(data);
    benchmark::ClobberMemory();
  }
  if (back.size() != kBags) state.SkipWithError("the plain bags did not read back");
}

void BM_ContainerNetwork(benchmark::State& state) { Container(state, false); }
void BM_ContainerSaveLoad(benchmark::State& state) { SaveLoad(state); }
void BM_PlainSaveLoad(benchmark::State& state) { PlainSaveLoad(state); }
void BM_ContainerDatabase(benchmark::State& state) { Container(state, true); }
void BM_PlainNetwork(benchmark::State& state) { Plain(state, false); }
void BM_PlainDatabase(benchmark::State& state) { Plain(state, true); }

BENCHMARK(BM_ContainerNetwork)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainNetwork)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ContainerDatabase)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainDatabase)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ContainerSaveLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainSaveLoad)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Interleaved, so the load of a shared machine falls on both sides alike.
  ev_bench::RunOptions options;
  options.interleave = true;
  options.repetitions = 9;
  return game_bench::Main(argc, argv,
                          {{"full container, network form written and read / plain loop", "BM_ContainerNetwork",
                            "BM_PlainNetwork", 2.0},
                           {"full container, database form written and read / plain loop", "BM_ContainerDatabase",
                            "BM_PlainDatabase", 2.0},
                           {"full container, character record Save and Load / plain loop with a blob",
                            "BM_ContainerSaveLoad", "BM_PlainSaveLoad", 1.5}},
                          options, [] {
                            SInventory& d = Inventory();
                            d.source->Destroy();
                            d.reader->Destroy();
                            d.items.Stop();
                          });
}
