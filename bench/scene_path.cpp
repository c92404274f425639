// Path finding on one 256 x 256 walk-grid block strewn with wall pieces.
//  - The scene's path finder over 512 start/target pairs 10 to 40 tiles
//    apart whose straight line is blocked (so each call searches), against a
//    plain A* of our own on the same grid: eight neighbours, unit steps, the
//    Chebyshev distance as its estimate, a binary heap, the same depth limit
//    (60 steps) and node budget (600) so both answer the same question, and
//    the route handed back as a list of points.
//  - The finder's line-of-walk test over the same pairs, against a plain
//    walk of the same 4-connected line on the bare grid.
// The baselines read the grid through an opaque pointer and sit behind
// noinline calls; every result goes to DoNotOptimize. Ratios are medians of
// the repetitions (ev_bench_ratio.h). Counters give nodes and tests a second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "base/core/ev_base.h"
#include "base/data/ev_ini.h"
#include "ev_bench_ratio.h"
#include "scene/tslb_block.h"
#include "scene/tslb_scene.h"

namespace {

constexpr int kSide = 256;
constexpr int kPairs = 512;
constexpr int kStepLimit = 60;
constexpr int kNodeBudget = 600;

struct Pair {
  int32_t sx, sy, tx, ty;
};

struct Fixture {
  TslSceneMgr engine;
  TslScene* scene = nullptr;
  const uint8_t* grid = nullptr;
  std::vector<Pair> pairs;
};

uint32_t Next(uint32_t& s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return s;
}

Fixture& Scene() {
  static Fixture* f = [] {
    Fixture* fx = new Fixture();
    ev_base::EvIni ini;
    fx->engine.Init(ini);
    fx->scene = new TslScene();
    fx->scene->Init(&fx->engine);
    fx->scene->AllocBlockMaps(1, 1, 0, 0);
    TslBlockMap* map = fx->scene->GetBlockMapRaw(0, 0);
    map->m_id = 1;
    map->m_pBlock = fx->scene->CreateBlock(map);
    map->m_pBlock->CreateNew(false, 0, 0);
    uint8_t* g = map->m_pBlock->GetWalkGrid();
    // Wall pieces of 4 to 19 tiles, across and along, about a fifth of the
    // tiles in all: searches have to go round them.
    uint32_t seed = 2463534242u;
    for (int w = 0; w < 1400; ++w) {
      const int x = static_cast<int>(Next(seed) % kSide), y = static_cast<int>(Next(seed) % kSide);
      const int len = 4 + static_cast<int>(Next(seed) % 16);
      const bool across = Next(seed) & 1;
      for (int i = 0; i < len; ++i) {
        const int px = across ? x + i : x, py = across ? y : y + i;
        if (px < kSide && py < kSide) g[py * kSide + px] = tsl::ATTR_OBSTACLE;
      }
    }
    fx->grid = g;
    TslPathFind& finder = fx->scene->GetPathFind();
    while (static_cast<int>(fx->pairs.size()) < kPairs) {
      Pair p;
      p.sx = static_cast<int32_t>(Next(seed) % kSide);
      p.sy = static_cast<int32_t>(Next(seed) % kSide);
      const int32_t d = 10 + static_cast<int32_t>(Next(seed) % 31);
      p.tx = p.sx + ((Next(seed) & 1) ? d : -d);
      p.ty = p.sy + static_cast<int32_t>(Next(seed) % (2 * d + 1)) - d;
      if (Next(seed) & 1) std::swap(p.tx, p.ty), std::swap(p.sx, p.sy);
      if (p.tx < 0 || p.ty < 0 || p.tx >= kSide || p.ty >= kSide) continue;
      if (g[p.sy * kSide + p.sx] || g[p.ty * kSide + p.tx]) continue;
      if (finder.LineClear(p.sx, p.sy, p.tx, p.ty)) continue;
      fx->pairs.push_back(p);
    }
    return fx;
  }();
  return *f;
}

// ---- the plain A* ----------------------------------------------------------------

struct PlainAStar {
  struct Open {
    int32_t f;
    int32_t g;
    int32_t tile;
  };
  std::vector<uint32_t> stamp = std::vector<uint32_t>(kSide * kSide, 0);
  std::vector<int32_t> best = std::vector<int32_t>(kSide * kSide, 0);
  std::vector<int32_t> parent = std::vector<int32_t>(kSide * kSide, -1);
  std::vector<Open> heap;
  std::vector<int32_t> route;
  uint32_t generation = 0;
  int64_t expanded = 0;

  static bool Before(const Open& a, const Open& b) { return a.f > b.f || (a.f == b.f && a.g < b.g); }
};

int32_t Chebyshev(int32_t dx, int32_t dy) {
  dx = dx < 0 ? -dx : dx;
  dy = dy < 0 ? -dy : dy;
  return dx > dy ? dx : dy;
}

// Points of the route, start first, in a.route; false when there is none
// within the limits.
__attribute__((noinline)) bool PlainFind(PlainAStar& a, const uint8_t* grid, const Pair& p) {
  static const int kDx[8] = {0, 0, -1, 1, -1, 1, -1, 1};
  static const int kDy[8] = {-1, 1, 0, 0, -1, 1, 1, -1};
  if (++a.generation == 0) {
    std::fill(a.stamp.begin(), a.stamp.end(), 0u);
    a.generation = 1;
  }
  a.heap.clear();
  a.route.clear();
  const int32_t start = p.sy * kSide + p.sx, target = p.ty * kSide + p.tx;
  a.stamp[start] = a.generation;
  a.best[start] = 0;
  a.parent[start] = -1;
  a.heap.push_back({Chebyshev(p.tx - p.sx, p.ty - p.sy), 0, start});
  int nodes = 1;
  while (!a.heap.empty()) {
    std::pop_heap(a.heap.begin(), a.heap.end(), PlainAStar::Before);
    const PlainAStar::Open cur = a.heap.back();
    a.heap.pop_back();
    if (cur.g != a.best[cur.tile]) continue;  // a stale entry
    ++a.expanded;
    if (cur.tile == target) {
      for (int32_t t = cur.tile; t >= 0; t = a.parent[t]) a.route.push_back(t);
      std::reverse(a.route.begin(), a.route.end());
      return true;
    }
    const int32_t x = cur.tile % kSide, y = cur.tile / kSide, g = cur.g + 1;
    if (g >= kStepLimit) continue;
    for (int k = 0; k < 8; ++k) {
      const int32_t nx = x + kDx[k], ny = y + kDy[k];
      if (nx < 0 || ny < 0 || nx >= kSide || ny >= kSide) continue;
      const int32_t n = ny * kSide + nx;
      if (grid[n]) continue;
      if (a.stamp[n] == a.generation && a.best[n] <= g) continue;
      if (++nodes > kNodeBudget) return false;
      a.stamp[n] = a.generation;
      a.best[n] = g;
      a.parent[n] = cur.tile;
      a.heap.push_back({g + Chebyshev(p.tx - nx, p.ty - ny), g, n});
      std::push_heap(a.heap.begin(), a.heap.end(), PlainAStar::Before);
    }
  }
  return false;
}

// The same 4-connected line as the finder's test, on the bare grid.
__attribute__((noinline)) bool PlainLine(const uint8_t* grid, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  auto blocked = [&](int32_t x, int32_t y) {
    return x < 0 || y < 0 || x >= kSide || y >= kSide || grid[y * kSide + x] != 0;
  };
  const int32_t sx = x0, sy = y0;
  const bool yMajor = std::abs(x1 - x0) < std::abs(y1 - y0);
  if (yMajor) {
    std::swap(x0, y0);
    std::swap(x1, y1);
  }
  if (x0 > x1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const int32_t D = x1 - x0, d = std::abs(y1 - y0), step = y1 > y0 ? 1 : -1;
  int32_t err = -D, y = y0;
  for (int32_t x = x0;;) {
    const int32_t tx = yMajor ? y : x, ty = yMajor ? x : y;
    if (!(tx == sx && ty == sy) && blocked(tx, ty)) return false;
    if (++x > x1) return true;
    err += 2 * d;
    if (err >= 0) {
      if (yMajor ? blocked(y, x) : blocked(x, y)) return false;
      err -= 2 * D;
      y += step;
    }
  }
}

// ---- benchmarks -------------------------------------------------------------------

void BM_FindPath(benchmark::State& state) {
  Fixture& f = Scene();
  TslPathFind& finder = f.scene->GetPathFind();
  int64_t nodes = 0, found = 0;
  for (auto _ : state) {
    for (const Pair& p : f.pairs) {
      TslPathPtr path = finder.FindPath(p.sx, p.sy, p.tx, p.ty, kStepLimit, 0, 0, 0xFF);
      found += path.Get() != nullptr;
      nodes += finder.GetLastNodesUsed();
      benchmark::DoNotOptimize(path.Get());
    }
  }
  state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FindPath)->Unit(benchmark::kMicrosecond);

void BM_PlainAStar(benchmark::State& state) {
  Fixture& f = Scene();
  PlainAStar a;
  const uint8_t* grid = f.grid;
  int64_t found = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(grid);
    for (const Pair& p : f.pairs) {
      found += PlainFind(a, grid, p);
      benchmark::DoNotOptimize(a.route.data());
    }
    benchmark::ClobberMemory();
  }
  state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(a.expanded), benchmark::Counter::kIsRate);
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PlainAStar)->Unit(benchmark::kMicrosecond);

void BM_LineClear(benchmark::State& state) {
  Fixture& f = Scene();
  TslPathFind& finder = f.scene->GetPathFind();
  int64_t clear = 0;
  for (auto _ : state)
    for (const Pair& p : f.pairs) {
      // Both directions and a shorter line, so lines that end clear count too.
      clear += finder.LineClear(p.sx, p.sy, p.tx, p.ty);
      clear += finder.LineClear(p.tx, p.ty, p.sx, p.sy);
      clear += finder.LineClear(p.sx, p.sy, (p.sx + p.tx) / 2, (p.sy + p.ty) / 2);
      benchmark::DoNotOptimize(clear);
    }
  state.counters["tests/s"] = benchmark::Counter(3.0 * kPairs * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LineClear)->Unit(benchmark::kMicrosecond);

void BM_PlainLine(benchmark::State& state) {
  Fixture& f = Scene();
  const uint8_t* grid = f.grid;
  int64_t clear = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(grid);
    for (const Pair& p : f.pairs) {
      clear += PlainLine(grid, p.sx, p.sy, p.tx, p.ty);
      clear += PlainLine(grid, p.tx, p.ty, p.sx, p.sy);
      clear += PlainLine(grid, p.sx, p.sy, (p.sx + p.tx) / 2, (p.sy + p.ty) / 2);
      benchmark::DoNotOptimize(clear);
    }
  }
  state.counters["tests/s"] = benchmark::Counter(3.0 * kPairs * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainLine)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!evBaseInit("+[base.engine]\n[base]\nName=bench\n[base.log]\nPriority = 3\n", nullptr, nullptr)) {
    std::fprintf(stderr, "bench: %s\n", evBaseError);
    return 1;
  }
  // Both sides must agree on which pairs have a route, or they do not do the
  // same work.
  {
    Fixture& f = Scene();
    PlainAStar a;
    int ours = 0, plain = 0, lines = 0;
    for (const Pair& p : f.pairs) {
      ours += f.scene->GetPathFind().FindPath(p.sx, p.sy, p.tx, p.ty, kStepLimit, 0, 0, 0xFF).Get() != nullptr;
      plain += PlainFind(a, f.grid, p);
      lines += f.scene->GetPathFind().LineClear(p.sx, p.sy, (p.sx + p.tx) / 2, (p.sy + p.ty) / 2) ==
               PlainLine(f.grid, p.sx, p.sy, (p.sx + p.tx) / 2, (p.sy + p.ty) / 2);
    }
    std::printf("pairs %d: routes found by the finder %d, by the plain A* %d; line tests agreeing %d\n", kPairs,
                ours, plain, lines);
  }
  const int rc = ev_bench::RunWithRatios(
      argc, argv,
      {{"path finder vs plain A* (same limits)", "BM_FindPath", "BM_PlainAStar", 1.2},
       {"line-of-walk test vs plain line walk", "BM_LineClear", "BM_PlainLine", 0}});
  Fixture& f = Scene();
  f.scene->Close();
  delete f.scene;
  f.engine.Shutdown();
  evBaseExit();
  return rc;
}
