// One frame of the present scene's flying work: 1,000 track missiles, each
// following one of 500 present creatures across the crowd, and 500 walking
// present actions (one per creature) ticked by the same 16 ms. The baseline
// does the same vector steps on plain arrays: per missile the distance to
// its aim point, the step towards it, the reach test, the facing placement
// it is drawn with (turned towards its aim, at its place) and the re-aim at
// its target when the clock, read once a frame, says it is due; per walker
// the comparison of its three cached speed values. Both read the clock once
// a frame, the missiles through the pass's frame clock as the present
// scene's tick gives it to them. Neither side makes the world matrices the
// placements lead to: the engine's update makes each once a frame (or its
// drawing, when that comes first). The missiles are slow enough never to
// arrive, and their flight clock is set back outside the timing, once every
// 1,000 frames: pausing the timer reads the process clock, about 2 us of
// counted time a pause on this machine, which a pause every frame charged to
// the missiles' side alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <evplat/win32/kernel.h>

#include "base/core/ev_base.h"
#include "ev_bench_ratio.h"
#include "present/present_action.h"
#include "present/present_damage.h"
#include "present/track_missile.h"
#include "present_bench.h"
#include "shared/gs_creature/action.h"
#include "shared/gs_skill/release_param.h"

namespace {

constexpr int kMissiles = 1000;
constexpr uint32_t kFrameMs = 16;
constexpr uint32_t kFramesPerReset = 1000;

present_bench::Crowd* g_crowd = nullptr;
SReleaseParam g_release;
SSkillPresentParam g_graph;
std::vector<std::unique_ptr<CTrackMissile>> g_missiles;
std::vector<std::unique_ptr<CActionMoveTo>> g_walks;
std::vector<CMoveToAction*> g_walkers;

bool Launch() {
  present_bench::Crowd& crowd = *g_crowd;
  for (int i = 0; i < kMissiles; ++i) {
    CPresentCreature* from = crowd.creatures[size_t(i) % crowd.creatures.size()];
    CPresentCreature* to = crowd.creatures[size_t(i + 250) % crowd.creatures.size()];
    STrackMissileContext context;
    context.pReleaseParam = &g_release;
    context.pPresentParam = &g_graph;
    context.Result.targetId = static_cast<int32_t>(to->m_dwCreatureId);
    context.vStart = from->GetBodyPos(0.5f, false);
    context.fSpeed = 0.00001f;
    std::unique_ptr<CTrackMissile> missile(new CTrackMissile());
    if (!missile->Init(&crowd.present, &crowd.scene, from, "body", &context)) return false;
    g_missiles.push_back(std::move(missile));
  }
  for (CPresentCreature* creature : crowd.creatures) {
    std::unique_ptr<CActionMoveTo> walk(new CActionMoveTo());
    walk->Init(ACT_MoveTo, 1);
    walk->m_bAlive = walk->m_bStarted = true;
    creature->m_pGameCre->GetData().m_moveSpeed.base = 80;
    CMoveToAction* action = new CMoveToAction();
    if (!action->Init(&crowd.present, &crowd.scene, creature, walk.get())) return false;
    creature->SetPresentAction(action);
    action->Tick(0);  // into its walking step
    g_walkers.push_back(action);
    g_walks.push_back(std::move(walk));
  }
  return true;
}

void BM_MissilesAndActions(benchmark::State& state) {
  uint32_t frames = 0;
  for (auto& missile : g_missiles) missile->m_dwTotalTime = 0;
  for (auto _ : state) {
    {
      // The clock of the pass, read once, as the present scene's tick does.
      const CPresentFrameClock frameClock;
      for (auto& missile : g_missiles) missile->Tick(kFrameMs);
    }
    for (CMoveToAction* walker : g_walkers) walker->Tick(kFrameMs);
    // Set back well before the longest flight (3,750 frames).
    if (++frames % kFramesPerReset == 0) {
      state.PauseTiming();
      for (auto& missile : g_missiles) missile->m_dwTotalTime = 0;
      state.ResumeTiming();
    }
  }
}

struct SPlainMissile {
  float pos[3], aim[3], speed, radius;
  int close;
  uint32_t nextTrack;
  int target;
  float place[4][3];
};
struct SPlainWalker {
  int32_t base, bonus, percent, cachedBase, cachedBonus, cachedPercent;
  uint32_t step, total;
};

void BM_PlainSteps(benchmark::State& state) {
  std::vector<SPlainMissile> missiles(kMissiles);
  for (int i = 0; i < kMissiles; ++i) {
    const CTrackMissile& m = *g_missiles[size_t(i)];
    missiles[size_t(i)] = {{m.m_vPos.x, m.m_vPos.y, m.m_vPos.z},
                           {m.m_vTarget.x, m.m_vTarget.y, m.m_vTarget.z},
                           m.m_Context.fSpeed,
                           m.m_Context.fTargetRadius,
                           0,
                           m.m_dwNextTrackTime,
                           (i + 250) % static_cast<int>(g_crowd->creatures.size()),
                           {}};
  }
  // The targets' aim points, where a re-aim reads them.
  std::vector<SPlainMissile> aims(g_crowd->creatures.size());
  for (int i = 0; i < kMissiles; ++i) {
    const CTrackMissile& m = *g_missiles[size_t(i)];
    for (int k = 0; k < 3; ++k) aims[size_t(missiles[size_t(i)].target)].aim[k] = (&m.m_vTarget.x)[k];
  }
  std::vector<SPlainWalker> walkers(g_walkers.size(), SPlainWalker{80, 0, 100, 80, 0, 100, 0, 0});
  for (auto _ : state) {
    const uint32_t now = timeGetTime();
    for (SPlainMissile& m : missiles) {
      const float dx = m.aim[0] - m.pos[0], dy = m.aim[1] - m.pos[1], dz = m.aim[2] - m.pos[2];
      const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
      const float reach = 2.0f + m.radius;
      if (d <= reach) continue;
      float step = m.speed * static_cast<float>(kFrameMs);
      if (m.radius > d - step) step = d - m.radius;
      m.pos[0] += step * dx / d;
      m.pos[1] += step * dy / d;
      m.pos[2] += step * dz / d;
      const float ex = m.aim[0] - m.pos[0], ey = m.aim[1] - m.pos[1], ez = m.aim[2] - m.pos[2];
      if (std::sqrt(ex * ex + ey * ey + ez * ez) <= reach) m.close = 1;
      if (static_cast<int32_t>(now - m.nextTrack) >= 0) {
        const SPlainMissile& t = aims[size_t(m.target)];
        m.aim[0] = t.aim[0];
        m.aim[1] = t.aim[1];
        m.aim[2] = t.aim[2];
        m.nextTrack = now + CTrackMissile::TRACK_REFRESH_MS;
      }
      const float fx = m.aim[0] - m.pos[0], fy = m.aim[1] - m.pos[1], fz = m.aim[2] - m.pos[2];
      const float h2 = fx * fx + fy * fy;
      if (h2 < 1e-8f) {
        const float place[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {m.pos[0], m.pos[1], m.pos[2]}};
        std::memcpy(m.place, place, sizeof place);
        continue;
      }
      const float len = std::sqrt(h2 + fz * fz);
      const float side = len / h2, lift = fz / h2, inv = 1.0f / len;
      const float place[4][3] = {{-fy * side, fx * side, 0.0f},
                                 {-fx * inv, -fy * inv, -fz * inv},
                                 {-fx * lift, -fy * lift, 1.0f},
                                 {m.pos[0], m.pos[1], m.pos[2]}};
      std::memcpy(m.place, place, sizeof place);
    }
    for (SPlainWalker& w : walkers) {
      w.step += kFrameMs;
      w.total += kFrameMs;
      if (w.base != w.cachedBase || w.bonus != w.cachedBonus || w.percent != w.cachedPercent) w.cachedBase = w.base;
    }
    benchmark::DoNotOptimize(missiles.data());
    benchmark::DoNotOptimize(walkers.data());
  }
}

BENCHMARK(BM_MissilesAndActions)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainSteps)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!evBaseInit("+[base.engine]\n[base]\nName = bench\n[base.log]\nPriority = 3\n", nullptr, nullptr)) {
    std::fprintf(stderr, "the engine base did not start\n");
    return 1;
  }
  present_bench::Crowd crowd;
  g_crowd = &crowd;
  int rc = 1;
  if (!crowd.Build() || !Launch()) {
    std::fprintf(stderr, "the creatures or missiles could not be made\n");
  } else {
    ev_bench::RunOptions options;
    options.interleave = true;
    rc = ev_bench::RunWithRatios(
        argc, argv,
        {{"1,000 track missiles and 500 actions vs plain vector steps", "BM_MissilesAndActions", "BM_PlainSteps", 1.5}},
        options);
  }
  for (auto& missile : g_missiles) missile->Shutdown(0);
  g_missiles.clear();
  for (CPresentCreature* creature : crowd.creatures) creature->ClearPresentAction();
  g_walkers.clear();
  crowd.Drop();
  evBaseExit();
  return rc;
}
