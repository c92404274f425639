// The look forms of 1,000 players (13 slots each, most of them worn: item id
// and smithing level) read into their equipment as the sync messages do,
// against a loop that reads the same bytes into plain per-player records.
// Read again at the same tick, each slot already shows the record it reads;
// read at a later tick (the second pair), each worn item is taken off and
// the read record put on (the taken-off record made into it, its template
// looked up) with the equip event. The loop only copies. Aim: at most 3
// times the plain loop.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "base/core/ev_clock.h"
#include "base/core/ev_mem_packet.h"
#include "game_bench.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/item_test_system.h"

namespace {

using ev_base::EvMemPacket;

constexpr int kPlayers = 1000;
constexpr int kSlots = CCreatureEquipments::SLOTS;

struct SPlainSlot {
  bool present;
  uint16_t itemId;
  uint8_t smith;
};
struct SPlainLook {
  SPlainSlot slots[kSlots];
};

struct SLooks {
  SItemTestSystem items;
  std::vector<std::unique_ptr<CCreatureEquipments>> players;
  std::vector<uint8_t> bytes;  // the look forms one after another
  int size = 0;
};

SLooks& Looks() {
  static SLooks* s = [] {
    SLooks* l = new SLooks();
    l->items.Start(false);
    for (int type = 1; type <= 12; ++type)
      for (int k = 0; k < 8; ++k) l->items.AddClass(static_cast<uint16_t>(type * 100 + k), type);
    EvMemPacket p(EvMemPacket::MAX_BYTES, 8);
    p.BeginWrite();
    uint32_t x = game_bench::kSeed;
    for (int i = 0; i < kPlayers; ++i) {
      uint8_t count = kSlots;
      p.SerializeValue(count);
      for (int slot = 0; slot < kSlots; ++slot) {
        uint8_t present = game_bench::NextRandom(&x) % 8 != 0 ? 1 : 0;
        p.SerializeValue(present);
        if (!present) continue;
        const int type = slot < 9 ? slot + 1 : slot < 11 ? 10 : slot;
        uint16_t id = static_cast<uint16_t>(type * 100 + x % 8);
        uint8_t smith = static_cast<uint8_t>(x % 10);
        p.SerializeRecord(id, smith);
      }
    }
    l->size = p.GetBytePosition();
    l->bytes.assign(p.GetByteBuffer(), p.GetByteBuffer() + l->size);
    for (int i = 0; i < kPlayers; ++i) l->players.emplace_back(new CCreatureEquipments(nullptr));
    return l;
  }();
  return *s;
}

void BM_EquipmentLookForms(benchmark::State& state) {
  SLooks& l = Looks();
  EvMemPacket p;
  bool ok = true;
  // Read once untimed: the benchmark before may have left other records
  // worn, and an iteration that replaces them would cost what the later
  // tick's benchmark measures, more the fewer iterations a repetition runs.
  p.LoadRaw(l.bytes.data(), l.size, nullptr, 0);
  for (auto& player : l.players) ok &= player->SerializeSync(p);
  for (auto _ : state) {
    p.LoadRaw(l.bytes.data(), l.size, nullptr, 0);
    for (auto& player : l.players) ok &= player->SerializeSync(p);
  }
  int worn = 0;
  for (int slot = 0; slot < kSlots; ++slot) worn += l.players[7]->GetEquip(slot) != nullptr;
  if (!ok || worn == 0) state.SkipWithError("the look forms did not read");
}

// The same forms each read at a later tick, as the sync messages come: a
// read record's serial is its tick, so every worn item differs from the
// one read and is replaced (taken off, the read record put on, the equip
// event raised).
void BM_EquipmentLookFormsEachTick(benchmark::State& state) {
  SLooks& l = Looks();
  EvMemPacket p;
  bool ok = true;
  // The ticks go on from the last repetition's: a repetition of a single
  // iteration would otherwise read at the tick its predecessor read at.
  static uint32_t s_tick = EvNowTick;
  const uint32_t tick = EvNowTick;
  EvNowTick = s_tick;
  for (auto _ : state) {
    ++EvNowTick;
    p.LoadRaw(l.bytes.data(), l.size, nullptr, 0);
    for (auto& player : l.players) ok &= player->SerializeSync(p);
  }
  const CItemInstance* item = l.players[7]->GetEquip(0);
  const bool fresh = item == nullptr || item->m_Serial == EvNowTick;
  s_tick = EvNowTick;
  EvNowTick = tick;
  if (!ok || !fresh) state.SkipWithError("the look forms did not read");
}

void BM_PlainLookForms(benchmark::State& state) {
  SLooks& l = Looks();
  std::vector<SPlainLook> looks(kPlayers);
  EvMemPacket p;
  for (auto _ : state) {
    p.LoadRaw(l.bytes.data(), l.size, nullptr, 0);
    for (SPlainLook& look : looks) {
      uint8_t count = 0;
      p.SerializeValue(count);
      for (int slot = 0; slot < count && slot < kSlots; ++slot) {
        SPlainSlot& s = look.slots[slot];
        uint8_t present = 0;
        p.SerializeValue(present);
        s.present = present != 0;
        if (s.present) p.SerializeRecord(s.itemId, s.smith);
      }
    }
    benchmark::DoNotOptimize(looks.data());
    benchmark::ClobberMemory();
  }
  if (p.IsError()) state.SkipWithError("the plain loop did not read");
}

BENCHMARK(BM_EquipmentLookForms)->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(BM_EquipmentLookFormsEachTick)->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(BM_PlainLookForms)->Unit(benchmark::kMicrosecond)->Repetitions(9);

}  // namespace

int main(int argc, char** argv) {
  return game_bench::Main(argc, argv,
                          {{"1,000 look forms read into equipment / plain loop", "BM_EquipmentLookForms",
                            "BM_PlainLookForms", 3.0},
                           {"the same read each at a later tick / plain loop", "BM_EquipmentLookFormsEachTick",
                            "BM_PlainLookForms", 3.0}},
                          ev_bench::RunOptions(), [] {
                            SLooks& l = Looks();
                            for (auto& player : l.players) player->UnequipAll(true, false, 0);
                            l.players.clear();
                            l.items.Stop();
                          });
}
