// 1,000 skill containers of five running buffs each ticked once per frame,
// against a plain loop over the same 5,000 buff release timers: the cost of
// the container's tick (its stun, release, trigger and removal steps and the
// walk over its buffs) over the timers' bare countdown.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "game_bench.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_item/create_string.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_records.h"

namespace {

constexpr int kContainers = 1000;
constexpr int kBuffs = 5;
constexpr int32_t kFrame = 16;
constexpr int32_t kLasting = 0x7FFFFFFF;  // no buff runs out while measured

struct Containers {
  Containers() {
    for (int i = 0; i < kBuffs; ++i) {
      classes.emplace_back(new CBuffClass());
      classes.back()->ID = i + 1;
    }
    for (int c = 0; c < kContainers; ++c) {
      containers.emplace_back(new CSkillContainer(nullptr));
      for (int i = 0; i < kBuffs; ++i) {
        CBuffInstance* buff = new CBuffInstance();
        buff->m_id = static_cast<uint16_t>(i + 1);
        buff->m_pClass = classes[i].get();
        if (!containers.back()->AddBuff(buff, 1)) {
          delete buff;
          continue;
        }
        CReleaseAction* release = new CReleaseAction();
        release->kind = RELEASE_BUFF;
        release->state = 2;
        release->running = 1;
        release->loadingTime = kLasting;
        buff->SetRelease(release);
      }
    }
  }
  ~Containers() {
    for (auto& c : containers) c->Destroy();
  }
  std::vector<std::unique_ptr<CBuffClass>> classes;
  std::vector<std::unique_ptr<CSkillContainer>> containers;
};

void BM_ContainerTick(benchmark::State& state) {
  Containers all;
  for (const auto& c : all.containers)
    if (c->GetBuffs().size() != kBuffs) state.SkipWithError("a buff was refused");
  for (auto _ : state) {
    for (const auto& c : all.containers) c->Tick(kFrame);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kContainers * kBuffs);
}

// The bare work on the same buffs: their release timers, reached through a
// flat list, count the frame and are checked for their end.
void BM_PlainTimerLoop(benchmark::State& state) {
  Containers all;
  std::vector<CReleaseAction*> timers;
  for (const auto& c : all.containers)
    for (CBuffInstance* b : c->GetBuffs()) timers.push_back(b->GetRelease());
  int ended = 0;
  for (auto _ : state) {
    for (CReleaseAction* t : timers) {
      t->Tick(kFrame);
      ended += t->state == RELEASE_STATE_END;
    }
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(ended);
  state.SetItemsProcessed(state.iterations() * kContainers * kBuffs);
}

BENCHMARK(BM_ContainerTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainTimerLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return game_bench::Main(argc, argv, {{"buff containers / plain timer loop", "BM_ContainerTick", "BM_PlainTimerLoop", 2.0}});
}
