// Reading the sync form of 1,000 NPCs, each a user's pet (the longest NPC
// block): the creature's block of flags 0 (its guild) and the NPC block with
// the pet block, through the NPC's own routine, against plain packet reads
// of the same fields into a flat record. Aim: at most 1.2 times the plain
// reads.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "game_bench.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_npc/game_npc.h"

namespace {

constexpr int kNpcs = 1000;

struct SForms {
  std::string bytes;
  std::vector<CGameNpc*> npcs;
};

SForms& Forms() {
  static SForms f = [] {
    SForms s;
    CGameUser owner;
    owner.GetData().m_name = "Owner";
    CGameNpc source;
    source.m_guildName = "Guild";
    source.SetOwner(&owner, false);
    source.m_nAttackFlag = 1;
    source.m_nPetSlot = 2;
    source.m_byEnjoyRate = 70;
    source.m_nFreePoints = 6;
    source.m_nDuelTarget = 9;
    ev_base::EvMemPacket p(4096, 256);
    p.BeginWrite();
    source.SerializeSync(p, 0);
    s.bytes.assign(reinterpret_cast<const char*>(p.GetByteBuffer()), p.GetBytePosition());
    source.m_pOwner = nullptr;
    for (int i = 0; i < kNpcs; ++i) s.npcs.push_back(new CGameNpc());
    return s;
  }();
  return f;
}

void BM_NpcSyncForms(benchmark::State& state) {
  SForms& f = Forms();
  ev_base::EvMemPacket p(4096, 256);
  for (auto _ : state) {
    for (CGameNpc* npc : f.npcs) {
      p.LoadRaw(f.bytes.data(), static_cast<int>(f.bytes.size()), nullptr, 0);
      npc->SerializeSync(p, 0);
    }
    benchmark::DoNotOptimize(p.IsError());
  }
  state.SetItemsProcessed(state.iterations() * kNpcs);
}

// The same fields read one by one into a plain record.
struct SPlainNpc {
  uint64_t guildId;
  std::string guildName;
  uint8_t state, locked, pet, enjoy, gauge;
  int32_t attackFlag, slot, ownerId, valueC, syncValue, freePoints, maxLevel, added[4], values[4], duel;
  std::string ownerName;
};

void BM_PlainReads(benchmark::State& state) {
  SForms& f = Forms();
  std::vector<SPlainNpc> plain(kNpcs);
  ev_base::EvMemPacket p(4096, 256);
  for (auto _ : state) {
    for (SPlainNpc& n : plain) {
      p.LoadRaw(f.bytes.data(), static_cast<int>(f.bytes.size()), nullptr, 0);
      p.SerializeValue(n.guildId);
      p.SerializeStdString(n.guildName);
      p.SerializeValue(n.state);
      p.SerializeValue(n.attackFlag);
      p.SerializeValue(n.locked);
      p.SerializeValue(n.pet);
      p.SerializeValue(n.slot);
      p.SerializeValue(n.ownerId);
      p.SerializeValue(n.valueC);
      p.SerializeValue(n.enjoy);
      p.SerializeValue(n.syncValue);
      p.SerializeValue(n.gauge);
      p.SerializeValue(n.freePoints);
      p.SerializeValue(n.maxLevel);
      for (int32_t& v : n.added) p.SerializeValue(v);
      for (int32_t& v : n.values) p.SerializeValue(v);
      p.SerializeStdString(n.ownerName);
      p.SerializeValue(n.duel);
    }
    benchmark::DoNotOptimize(p.IsError());
  }
  state.SetItemsProcessed(state.iterations() * kNpcs);
}

BENCHMARK(BM_NpcSyncForms)->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(BM_PlainReads)->Unit(benchmark::kMicrosecond)->Repetitions(9);

}  // namespace

int main(int argc, char** argv) {
  return game_bench::Main(argc, argv, {{"sync form of 1000 NPCs / plain reads", "BM_NpcSyncForms", "BM_PlainReads", 1.2}});
}
