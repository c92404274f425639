// The mouse pick over 500 present creatures: CPresent::_PickCreature with a
// ray at waist height along a row of the crowd (it meets the row's 25 boxes
// and misses the rest), against a plain loop that tests the same ray against
// the same hit boxes under the same world matrices, copied into an array once:
// per creature the inverse matrix, the segment in model space and the
// segment-box test, keeping the nearest. The bodies carry no hit mesh, so
// both answer from the boxes; the program checks that they pick the same
// creature. The pick first drops the creatures whose world-aligned bounds
// the ray misses; so does the second plain loop, the same work done plainly
// over the array, while the first tests every box. Both aims would catch the
// pick taking twice its time. Ratios are medians of the repetitions (CPU
// time).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/core/ev_base.h"
#include "base/math/evm_collision.h"
#include "base/math/evm_matrix.h"
#include "ev_bench_ratio.h"
#include "present_bench.h"

namespace {

present_bench::Crowd* g_crowd = nullptr;

const float kRange = CPresent::HIT_RANGE;

// The row at y = 600 seen from 300 units west of it, slightly rising and
// falling so that the ray crosses each box at its own place.
EvVector3 Origin() { return EvVector3(-300.0f, 600.0f, 45.0f); }
EvVector3 Direction() {
  EvVector3 d(1.0f, 0.004f, -0.01f);
  d.Normalize();
  return d;
}

struct Target {
  EvMatrix43 world;
  EvVector3 lo, hi;
  EvVector3 centre, half;  // the box as the creature gives it
};

std::vector<Target> Targets() {
  std::vector<Target> out;
  for (const auto& entry : g_crowd->present.m_mapPresentCre) {
    EV_ActorInstance* actor = entry.second->GetActor();
    const SActorBox& box = actor->GetHitBox();
    Target t;
    t.world = actor->GetWorldMatrix();
    t.lo.Set(box.m_centre.x - box.m_half.x, box.m_centre.y - box.m_half.y, box.m_centre.z - box.m_half.z);
    t.hi.Set(box.m_centre.x + box.m_half.x, box.m_centre.y + box.m_half.y, box.m_centre.z + box.m_half.z);
    t.centre = box.m_centre;
    t.half = box.m_half;
    out.push_back(t);
  }
  return out;
}

// Whether the segment a-b may meet the target's box: the box's world-aligned
// bounds under its matrix, widened as the pick widens them, against the
// segment, one axis after another.
bool MayMeet(const Target& t, const EvVector3& a, const EvVector3& b) {
  float s0 = 0.0f, s1 = 1.0f;
  for (int k = 0; k < 3; ++k) {
    const float c = t.centre.x * t.world.row[0][k] + t.centre.y * t.world.row[1][k] + t.centre.z * t.world.row[2][k] +
                    t.world.row[3][k];
    const float e = std::fabs(t.half.x * t.world.row[0][k]) + std::fabs(t.half.y * t.world.row[1][k]) +
                    std::fabs(t.half.z * t.world.row[2][k]);
    const float pad = 0.01f + 1e-4f * (std::fabs(c) + e);
    const float lo = c - e - pad, hi = c + e + pad;
    const float d = b[k] - a[k];
    if (d == 0.0f) {
      if (a[k] < lo || a[k] > hi) return false;
      continue;
    }
    const float t0 = std::min((lo - a[k]) / d, (hi - a[k]) / d), t1 = std::max((lo - a[k]) / d, (hi - a[k]) / d);
    s0 = std::max(s0, t0);
    s1 = std::min(s1, t1);
    if (s0 > s1) return false;
  }
  return true;
}

// The nearest box the ray meets within the pick range, else the first box
// met at all, else -1. With `cull`, the boxes whose world-aligned bounds the
// ray misses are passed over first, as the pick passes them.
template <bool cull>
__attribute__((noinline)) int PlainPick(const Target* targets, int count, const EvVector3& origin,
                                        const EvVector3& direction) {
  const EvVector3 far(origin.x + direction.x * kRange, origin.y + direction.y * kRange,
                      origin.z + direction.z * kRange);
  float best = kRange;
  int nearest = -1, first = -1;
  for (int i = 0; i < count; ++i) {
    if (cull && !MayMeet(targets[i], origin, far)) continue;
    EvMatrix43 inverse;
    EvMatrix43_Inverse(inverse, targets[i].world);
    EvVector3 p0, p1;
    EvVector3_MulMatrix43(p0, origin, inverse);
    EvVector3_MulMatrix43(p1, far, inverse);
    const EvVector3 d(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z);
    const float length = d.Length();
    float fraction = 0.0f;
    if (!EvCollision_SegmentBox(p0, p1, targets[i].lo, targets[i].hi, &fraction)) continue;
    if (first < 0) first = i;
    if (fraction * length < best) {
      best = fraction * length;
      nearest = i;
    }
  }
  return nearest >= 0 ? nearest : first;
}

// The index of the creature in map order, -1 for none.
int IndexOf(const CPresentCreature* creature) {
  int i = 0;
  for (const auto& entry : g_crowd->present.m_mapPresentCre) {
    if (entry.second == creature) return i;
    ++i;
  }
  return -1;
}

void BM_PickCreature(benchmark::State& state) {
  EvVector3 origin = Origin(), direction = Direction();
  CPresentCreature* picked = nullptr;
  for (auto _ : state) {
    benchmark::DoNotOptimize(origin);
    benchmark::DoNotOptimize(direction);
    picked = g_crowd->present._PickCreature(origin, direction);
    benchmark::DoNotOptimize(picked);
  }
  const std::vector<Target> targets = Targets();
  const int plain = PlainPick<false>(targets.data(), static_cast<int>(targets.size()), origin, direction);
  const int culled = PlainPick<true>(targets.data(), static_cast<int>(targets.size()), origin, direction);
  if (!picked || IndexOf(picked) != plain || culled != plain)
    state.SkipWithError("the pick and the plain loops disagree");
}

template <bool cull>
void PlainBoxLoop(benchmark::State& state) {
  const std::vector<Target> targets = Targets();
  EvVector3 origin = Origin(), direction = Direction();
  const Target* data = targets.data();
  int count = static_cast<int>(targets.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(data);
    benchmark::DoNotOptimize(count);
    benchmark::DoNotOptimize(origin);
    benchmark::DoNotOptimize(direction);
    int found = PlainPick<cull>(data, count, origin, direction);
    benchmark::DoNotOptimize(found);
  }
}

void BM_PlainBoxLoop(benchmark::State& state) { PlainBoxLoop<false>(state); }
void BM_PlainCulledBoxLoop(benchmark::State& state) { PlainBoxLoop<true>(state); }

BENCHMARK(BM_PickCreature)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainBoxLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainCulledBoxLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!evBaseInit("+[base.engine]\n[base]\nName = bench\n[base.log]\nPriority = 3\n", nullptr, nullptr)) {
    std::fprintf(stderr, "the engine base did not start\n");
    return 1;
  }
  present_bench::Crowd crowd;
  g_crowd = &crowd;
  int rc = 1;
  if (!crowd.Build()) {
    std::fprintf(stderr, "the creatures could not be made\n");
  } else {
    ev_bench::RunOptions options;
    options.interleave = true;
    rc = ev_bench::RunWithRatios(
        argc, argv,
        {{"pick over 500 creatures vs plain box loop with the same bounds test", "BM_PickCreature",
          "BM_PlainCulledBoxLoop", 4.5},
         {"pick over 500 creatures vs plain box loop", "BM_PickCreature", "BM_PlainBoxLoop", 0.5}},
        options);
  }
  crowd.Drop();
  evBaseExit();
  return rc;
}
