// AI command queues of 2,000 creatures ticked once per frame through the
// world: each follows a partner (approach, stop, re-check every 512 ms) and
// every 64 frames the queues are cleared and refilled, so the command pools
// are exercised as well. An iteration is one such cycle of 64 frames: the
// frames after a refill find paths and cost many times the others, so a
// count over part of a cycle would depend on how many iterations ran.
// Reported per frame and per creature, with the share of a plain loop that
// makes the same distance tests per creature for as many frames (a share:
// the loop keeps no queues, pools or world).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "game_bench.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_creature/object_ai.h"

namespace {

constexpr int kCreatures = 2000;
constexpr int kGrid = 200;
constexpr int kCycleFrames = 64;
using game_bench::kFrameMs;

struct SAiWorld : game_bench::SWalkScene {
  std::vector<CGameCreature*> followers;
  std::vector<CGameCreature*> targets;
};

SAiWorld& AiWorld() {
  static SAiWorld w = [] {
    SAiWorld s;
    static_cast<game_bench::SWalkScene&>(s) = game_bench::MakeWalkScene(kGrid);
    static const char kTable[] = "ID,ExePri,QuePri,OnlyExec\n1,10,20,0\n2,11,21,1\n3,12,22,0\n4,13,23,1\n";
    g_creTables.pAiPriority = new CGameResTableAiPriority();
    g_creTables.pAiPriority->LoadFromMemory("ai_cmd_info.csv", kTable, sizeof kTable - 1, false, nullptr, nullptr);
    InitAiPriority();
    uint32_t x = game_bench::kSeed;
    for (int i = 0; i < kCreatures / 2; ++i) {
      game_bench::NextRandom(&x);
      const float fx = static_cast<float>(x % 3600 + 100), fy = static_cast<float>((x >> 12) % 3600 + 100);
      for (int k = 0; k < 2; ++k) {
        CGameCreature* c = static_cast<CGameCreature*>(s.world->CreateObject(1004, 0, 0, 0));
        c->EnterScene(s.scene, fx + k * 150.0f, fy, 0);
        c->GetData().m_moveSpeed.base = 150;
        c->GetObjectAction()->Tick(ACTION_DEFAULT_DURATION);
        (k == 0 ? s.followers : s.targets).push_back(c);
      }
    }
    return s;
  }();
  return w;
}

void Refill(SAiWorld& w) {
  for (size_t i = 0; i < w.followers.size(); ++i) {
    w.followers[i]->GetObjectAi()->Clear();
    w.followers[i]->GetObjectAi()->AddFollow(w.targets[i]->GetObjectId());
  }
}

void BM_AiQueues(benchmark::State& state) {
  SAiWorld& w = AiWorld();
  Refill(w);
  for (auto _ : state) {
    for (int frame = 0; frame < kCycleFrames; ++frame) w.world->Tick(kFrameMs);
    Refill(w);
  }
  benchmark::DoNotOptimize(w.followers[0]->m_position.x);
  state.SetItemsProcessed(state.iterations() * kCycleFrames * kCreatures);
}

// ---- the plain loop: one distance test and a re-check clock per creature ----
struct SPlain {
  float x, y, tx, ty, radius;
  uint32_t elapsed;
  int state;
};

std::vector<SPlain>& Plain() {
  static std::vector<SPlain> v = [] {
    SAiWorld& w = AiWorld();
    std::vector<SPlain> p;
    for (size_t i = 0; i < w.followers.size(); ++i)
      p.push_back({w.followers[i]->m_position.x, w.followers[i]->m_position.y, w.targets[i]->m_position.x,
                   w.targets[i]->m_position.y, 20, 0, 0});
    return p;
  }();
  return v;
}

__attribute__((noinline)) int PlainFrame(std::vector<SPlain>& v, uint32_t dt) {
  int rechecks = 0;
  for (SPlain& p : v) {
    p.elapsed += dt;
    const float d = std::hypot(p.tx - p.x, p.ty - p.y) - p.radius;
    if (d <= kAiFollowNear) {
      p.state = 1;
    } else {
      // Step toward the target as a walk would.
      const float step = 0.15f * static_cast<float>(dt) / (d + p.radius);
      p.x += (p.tx - p.x) * step;
      p.y += (p.ty - p.y) * step;
    }
    if (p.elapsed > kAiRecheckMs) {
      p.elapsed = 0;
      ++rechecks;
    }
  }
  return rechecks;
}

void BM_PlainAi(benchmark::State& state) {
  std::vector<SPlain>& v = Plain();
  uint32_t dt = kFrameMs;
  int total = 0;
  for (auto _ : state) {
    for (int frame = 0; frame < kCycleFrames; ++frame) {
      benchmark::DoNotOptimize(dt);
      total += PlainFrame(v, dt);
      benchmark::ClobberMemory();
    }
  }
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(state.iterations() * kCycleFrames * kCreatures);
}

BENCHMARK(BM_AiQueues)->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(BM_PlainAi)->Unit(benchmark::kMicrosecond)->Repetitions(9);

}  // namespace

int main(int argc, char** argv) {
  ev_bench::RunOptions options;
  options.notes = [](const ev_bench::RatioReporter& reporter) {
    const double frameUs = reporter.Median("BM_AiQueues") / 1000 / kCycleFrames;
    if (frameUs > 0)
      printf("\nAI queues of %d creatures: %.1f us per frame, %.1f ns per creature (median)\n", kCreatures, frameUs,
             frameUs * 1000 / kCreatures);
  };
  return game_bench::Main(argc, argv, {{"world tick with AI queues / plain distance loop", "BM_AiQueues", "BM_PlainAi", 0, 1.0, true}},
                          options);
}
