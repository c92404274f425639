// The AI manager's pass over 2,000 NPCs, a third idle, a third walking a
// patrol route, a third fighting a partner, against the same state-machine
// updates called from a plain vector: the price of the manager's intrusive
// list and its cursor. Reported per NPC.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "ev_bench_ratio.h"
#include "game_bench.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_npc/ai_mgr.h"
#include "shared/gs_npc/game_npc.h"
#include "shared/gs_npc/gs_npc.h"

namespace {

constexpr int kNpcs = 2000;
constexpr int kGrid = 200;

class CBenchNpcTable : public CGameResTable<SNpc> {
 public:
  bool ReadRow(const EvTableRow&, SNpc*, bool) override { return true; }
  SNpc& Add(int32_t id) {
    SNpc*& slot = m_idIndex[id];
    if (!slot) slot = new SNpc();
    slot->ID = static_cast<uint16_t>(id);
    return *slot;
  }
};

struct SAiBench {
  game_bench::SWalkScene walk;
  CAIMgr* mgr = nullptr;
  std::vector<CAIObject*> plain;
};

SAiBench& Bench() {
  static SAiBench b = [] {
    SAiBench s;
    s.walk = game_bench::MakeWalkScene(kGrid);
    CBenchNpcTable* table = new CBenchNpcTable();
    SNpc& idle = table->Add(1);
    idle.MoveRange = 0;
    SNpc& patrol = table->Add(2);
    patrol.IsPatrol = patrol.IsDefaultPatrol = true;
    patrol.PatrolPath = {{200, 200, 1}, {1800, 1800, 2}};
    SNpc& fight = table->Add(3);
    fight.AttackFlag = 1;
    fight.ControlRange = 4000;
    fight.AttRange = 4000;
    fight.HP = 100;
    SetNpcTable(table);
    s.mgr = new CAIMgr();
    uint32_t x = game_bench::kSeed;
    CGameNpc* partner = nullptr;
    for (int i = 0; i < kNpcs; ++i) {
      const int kind = 1 + i % 3;
      CGameNpc* npc = static_cast<CGameNpc*>(s.walk.world->CreateObject(NPC_CLASS_ID, 0, kind, 0));
      const float px = static_cast<float>(100 + game_bench::NextRandom(&x) % (kGrid * 20 - 200));
      const float py = static_cast<float>(100 + game_bench::NextRandom(&x) % (kGrid * 20 - 200));
      npc->EnterScene(s.walk.scene, px, py, 0);
      CAIObject* ai = s.mgr->CreateAI("monster");
      npc->m_pAi = ai;
      ai->Attach(npc);
      ai->m_freezeUntil = 0;
      if (kind == 3) {
        if (partner) {
          npc->AddHate(partner, 10, 0);
          partner->AddHate(npc, 10, 0);
          partner = nullptr;
        } else {
          partner = npc;
        }
      }
      s.plain.push_back(ai);
    }
    // Two passes bring everyone into its state: Idle, then Patrol or Combat.
    for (int i = 0; i < 3; ++i) s.mgr->OnTimer(AI_TIMER_ID);
    return s;
  }();
  return b;
}

void BM_AiPass(benchmark::State& state) {
  SAiBench& b = Bench();
  for (auto _ : state) {
    b.mgr->OnTimer(AI_TIMER_ID);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kNpcs);
}

void BM_PlainVector(benchmark::State& state) {
  SAiBench& b = Bench();
  for (auto _ : state) {
    for (CAIObject* ai : b.plain)
      if (ai->ShouldUpdate()) ai->Update();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kNpcs);
}

BENCHMARK(BM_AiPass)->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(BM_PlainVector)->Unit(benchmark::kMicrosecond)->Repetitions(9);

}  // namespace

int main(int argc, char** argv) {
  ev_bench::RunOptions options;
  options.notes = [](const ev_bench::RatioReporter& reporter) {
    const double passUs = reporter.Median("BM_AiPass") / 1000;
    if (passUs > 0)
      printf("\nAI pass over %d NPCs: %.1f us per pass, %.1f ns per NPC (median)\n", kNpcs, passUs,
             passUs * 1000 / kNpcs);
  };
  return game_bench::Main(argc, argv, {{"AI pass / plain vector of the same updates", "BM_AiPass", "BM_PlainVector", 1.2}},
                          options);
}
