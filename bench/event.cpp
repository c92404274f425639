// Broadcasting one event with one argument to 100 subscribed objects, against
// calling a virtual function on the same 100 objects directly.
#include <benchmark/benchmark.h>

#include "ev_bench_ratio.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "base/core/ev_event.h"
#include "base/core/ev_object.h"

using ev_base::EvEventBroadcast;
using ev_base::EvObject;

// The direct form: what a listener interface with a virtual function costs.
// It has external linkage and its bodies are opaque, so the compiler can
// neither prove the only override nor inline it: the loop really calls.
class DirectListener {
 public:
  virtual ~DirectListener() {}
  virtual void OnTick(int32_t elapsed) = 0;
};

class BenchListener : public EvObject, public DirectListener {
  EV_OBJECT_DECLARE(BenchListener)

 public:
  __attribute__((noipa)) void OnTick(int32_t elapsed) override { m_total += elapsed; }
  // The event handler does the same work without the virtual step.
  __attribute__((noipa)) void OnTickEvent(int32_t elapsed) { m_total += elapsed; }
  int64_t m_total = 0;
};
EV_OBJECT_IMPLEMENT(BenchListener, ev_base::EvObject, 0, nullptr)

namespace {

constexpr int kSubscribers = 100;

EvEvent evBenchTick("BenchTick", "i", ED_LOCAL);

struct Listeners {
  Listeners() {
    EvEvent::StartupEventSystem();
    EvClassType::InitRegistry();
    EvEventBroadcast::GetGlobal()->Init();
    for (int i = 0; i < kSubscribers; ++i) {
      objects.emplace_back(new BenchListener());
      EvEventBroadcast::GetGlobal()->Subscribe(&evBenchTick, objects.back().get(),
                                               EV_HANDLER(&BenchListener::OnTickEvent));
      direct.push_back(objects.back().get());
    }
  }
  std::vector<std::unique_ptr<BenchListener>> objects;
  std::vector<DirectListener*> direct;
};

Listeners& Shared() {
  static Listeners listeners;
  return listeners;
}

void BM_Broadcast100(benchmark::State& state) {
  Listeners& l = Shared();
  int32_t elapsed = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(elapsed);
    EvEventBroadcast::GetGlobal()->BroadcastEvent1(&evBenchTick, EvArg('i', elapsed));
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(l.objects[0]->m_total);
  state.SetItemsProcessed(state.iterations() * kSubscribers);
}
BENCHMARK(BM_Broadcast100);

void BM_DirectVirtual100(benchmark::State& state) {
  Listeners& l = Shared();
  int32_t elapsed = 1;
  for (auto _ : state) {
    DirectListener* const* targets = l.direct.data();
    benchmark::DoNotOptimize(targets);
    benchmark::DoNotOptimize(elapsed);
    for (int i = 0; i < kSubscribers; ++i) targets[i]->OnTick(elapsed);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(l.objects[0]->m_total);
  state.SetItemsProcessed(state.iterations() * kSubscribers);
}
BENCHMARK(BM_DirectVirtual100);

}  // namespace

int main(int argc, char** argv) {
  return ev_bench::RunWithRatios(
      argc, argv, {{"broadcast to 100 vs 100 virtual calls", "BM_Broadcast100", "BM_DirectVirtual100", 0}});
}
