// What the creature harnesses share: one small world (a scene on a 32x32 walk
// grid with a wall, the model table, one air route and the item system that
// creatures' bags read their items through) made once, the packet
// an input is read as, the leak checks every input ends with, and the fixed
// series of mutations the replay build runs over each seed. A creature input
// is a count of bit bytes, the bit bytes, then the byte part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_action.h"
#include "tests/support/walk_grid_fixture.h"
#include "shared/gs_item/item_test_system.h"
#include "support/fuzz_support.h"
#include "support/fuzz_world.h"
#include "shared/gs_task/traffic_test_support.h"

namespace evfuzz {

struct SCreatureWorld {
  CGameWorld* world = nullptr;
  CGameScene* scene = nullptr;
  CWalkGrid* grid = nullptr;
};

inline SCreatureWorld& CreatureWorld() {
  static SCreatureWorld w = [] {
    StartBase();
    SCreatureWorld s;
    s.world = GetGameWorld() ? GetGameWorld() : new CGameWorld();
    s.grid = new CWalkGrid(32, 32);
    for (int y = 4; y < 28; ++y) s.grid->SetTile(16, y, CWalkGrid::TILE_BLOCKED);
    s.scene = new CGameScene();
    s.scene->SetWalkGrid(s.grid);
    if (!g_creTables.pModel) {
      static const char kModels[] = "ID,modelRadius\n1,20\n2,30\n";
      g_creTables.pModel = new CGameResTableModel();
      g_creTables.pModel->LoadFromMemory("models.csv", kModels, sizeof kModels - 1, false, nullptr,
                                         nullptr);
    }
    traffictest::PutAirPath(1, {EvVector3(40, 40, 10), EvVector3(300, 40, 10), EvVector3(300, 300, 10)});
    // Kept to the end of the process; the world above numbers its items.
    static SItemTestSystem* items = new SItemTestSystem();
    if (!items->Start()) abort();
    items->AddClass(1);
    items->AddStackable(2, 1, 20);
    return s;
  }();
  return w;
}

// The first byte says how many of the following bytes feed the bit part.
inline void LoadCreaturePacket(ev_base::EvMemPacket& packet, const uint8_t* data, size_t size) {
  size_t bits = size ? data[0] % 64 : 0;
  if (size) {
    ++data;
    --size;
  }
  if (bits > size) bits = size;
  if (size - bits > static_cast<size_t>(ev_base::EvMemPacket::MAX_BYTES))
    size = bits + ev_base::EvMemPacket::MAX_BYTES;
  packet.LoadRaw(data + bits, static_cast<int>(size - bits), data, static_cast<int>(bits * 8));
}

// An input must leave no object in the world and no action taken from a
// pool: anything else is a leak the fuzzer reports as a crash. The next
// input meets a new world, whose ids (creatures made without one, items'
// serials) start again.
inline void CheckCreatureWorldEmpty(const char* harness) {
  SCreatureWorld& w = CreatureWorld();
  if (w.world->GetObjectCount() != 0) {
    fprintf(stderr, "%s: %d objects left in the world\n", harness, w.world->GetObjectCount());
    abort();
  }
  for (int kind = 1; kind < ACT_Max; ++kind) {
    if (ActionPool::Of(kind)->GetInUse() != 0) {
      fprintf(stderr, "%s: %d actions of kind %d never given back\n", harness,
              ActionPool::Of(kind)->GetInUse(), kind);
      abort();
    }
  }
  w.world = RenewGameWorld(harness, false);
}

// A seed, an empty input and 400 mutations of the seed: bytes flipped, cut,
// repeated and overwritten, drawn from a fixed xorshift series.
inline std::vector<std::string> CreatureMutations(const std::string& seed) {
  std::vector<std::string> out{seed, ""};
  uint32_t x = 0x9E3779B9u;
  for (int i = 0; i < 400; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    std::string m = seed;
    switch (x % 4) {
      case 0:
        if (!m.empty()) m[(x >> 8) % m.size()] ^= static_cast<char>(1 + (x >> 16) % 255);
        break;
      case 1: m.resize((x >> 8) % (m.size() + 1)); break;
      case 2: m += m.substr(0, (x >> 8) % (m.size() + 1)); break;
      default:
        if (!m.empty()) m[(x >> 8) % m.size()] = static_cast<char>(x >> 24);
        if (m.size() > 1) m[(x >> 4) % m.size()] = static_cast<char>(0xFF);
        break;
    }
    out.push_back(m);
  }
  return out;
}

// Runs one input, or in the replay build the input and its mutations, and
// checks after each. In the replay build a seed that reached the readers
// must have most of its mutations reach them too, so a seed that went stale
// (its form no longer read) fails the replay instead of passing quietly.
template <class Run>
inline void RunCreatureInput(const char* harness, const uint8_t* data, size_t size, Run run) {
#ifdef EV_FUZZ_REPLAY
  const std::string seed(reinterpret_cast<const char*>(data), size);
  int reached = 0, count = 0;
  bool seedReached = false;
  for (const std::string& input : CreatureMutations(seed)) {
    const bool hit = run(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    CheckCreatureWorldEmpty(harness);
    if (count == 0) seedReached = hit;
    reached += hit ? 1 : 0;
    ++count;
  }
  if (seedReached && reached * 4 < count) {
    fprintf(stderr, "%s: only %d of %d mutations reached the readers\n", harness, reached, count);
    abort();
  }
#else
  run(data, size);
  CheckCreatureWorldEmpty(harness);
#endif
}

}  // namespace evfuzz
