// Path finding on one 256 x 256 walk-grid block strewn with wall pieces.
//  - The scene's path finder over 512 start/target pairs 10 to 40 tiles
//    apart whose straight line is blocked (so each call searches), against a
//    plain search of our own on the same grid asking the same question: best
//    first on the squared distance, eight neighbours, the same depth limit
//    (60 steps) and node budget (600), the route handed back as its corners
//    after the same merging and smoothing. Both must give the same corners
//    for every pair, or the program fails before timing anything.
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

// ---- the plain best-first search -----------------------------------------------
//
// The question the finder answers, asked in plain C++ on the bare grid: best
// first on the squared distance to the target (the newest of equal nodes
// first), eight neighbours in the finder's order, a tile taken again only by
// a shorter way, at most 59 steps deep and 600 nodes with the start; the
// route's straight runs merged and its corners smoothed by the same line test
// at each turn. The two must hand back the same corners for every pair.

bool PlainLine(const uint8_t* grid, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

struct PlainSearch {
  struct Node {
    int32_t tile;
    int32_t steps;
    int32_t parent;  // node number, -1 for the start
  };
  struct Open {
    uint32_t key;  // estimate << 16 | (0xFFFF - node number): smallest first
    int32_t node;
  };
  std::vector<uint32_t> stamp = std::vector<uint32_t>(kSide * kSide, 0);
  std::vector<int32_t> best = std::vector<int32_t>(kSide * kSide, 0);
  std::vector<Node> nodes;
  std::vector<Open> heap;
  std::vector<int32_t> chain;
  std::vector<std::pair<int32_t, int32_t>> route;  // the corners, start first
  uint32_t generation = 0;
  int64_t used = 0;

  static bool After(const Open& a, const Open& b) { return a.key > b.key; }
};

uint32_t Estimate(int32_t x, int32_t y, const Pair& p) {
  const int64_t ex = int64_t(p.tx) - x, ey = int64_t(p.ty) - y;
  int64_t e = ex * ex + ey * ey;
  if (e > 0x7FFFFFFF) e = 0x7FFFFFFF;
  return uint32_t(e & 0xFFFF);
}

// A corner list built as points come: a point that goes on in the same
// direction moves the last corner; at a turn the corners since the anchor
// that a straight line can skip are dropped first.
void PlainAddPoint(PlainSearch& a, const uint8_t* grid, int32_t x, int32_t y, uint8_t* direction,
                   size_t* anchor) {
  auto& r = a.route;
  if (r.empty()) {
    r.push_back({x, y});
    *direction = 0;
    *anchor = 0;
    return;
  }
  uint8_t code = x > r.back().first ? 0x20 : x < r.back().first ? 0x10 : 0;
  code |= y > r.back().second ? 0x02 : y < r.back().second ? 0x01 : 0;
  if (code == *direction) {
    r.back() = {x, y};
    return;
  }
  const size_t last = r.size() - 1;
  if (*anchor + 1 < last) {
    while (!PlainLine(grid, r[*anchor].first, r[*anchor].second, r[last].first, r[last].second)) {
      if (++*anchor + 1 == last) break;
    }
    r.erase(r.begin() + static_cast<std::ptrdiff_t>(*anchor) + 1, r.begin() + static_cast<std::ptrdiff_t>(last));
  }
  r.push_back({x, y});
  *direction = code;
}

// True with the corners in a.route when a route was found within the limits.
__attribute__((noinline)) bool PlainFind(PlainSearch& a, const uint8_t* grid, const Pair& p) {
  static const int kDx[8] = {0, 0, -1, 1, -1, 1, -1, 1};
  static const int kDy[8] = {-1, 1, 0, 0, -1, 1, 1, -1};
  a.route.clear();
  uint8_t direction = 0;
  size_t anchor = 0;
  if (PlainLine(grid, p.sx, p.sy, p.tx, p.ty)) {
    PlainAddPoint(a, grid, p.sx, p.sy, &direction, &anchor);
    PlainAddPoint(a, grid, p.tx, p.ty, &direction, &anchor);
    return true;
  }
  if (++a.generation == 0) {
    std::fill(a.stamp.begin(), a.stamp.end(), 0u);
    a.generation = 1;
  }
  a.nodes.clear();
  a.heap.clear();
  const int32_t start = p.sy * kSide + p.sx, target = p.ty * kSide + p.tx;
  // The start counts as reached in no steps, so no way comes back to it.
  a.stamp[start] = a.generation;
  a.best[start] = 0;
  a.nodes.push_back({start, 0, -1});
  a.heap.push_back({Estimate(p.sx, p.sy, p) << 16 | 0xFFFFu, 0});
  int32_t found = -1;
  while (!a.heap.empty() && found < 0) {
    std::pop_heap(a.heap.begin(), a.heap.end(), PlainSearch::After);
    const int32_t current = a.heap.back().node;
    a.heap.pop_back();
    const PlainSearch::Node cur = a.nodes[static_cast<size_t>(current)];
    if (cur.tile == target) {
      found = current;
      break;
    }
    const int32_t x = cur.tile % kSide, y = cur.tile / kSide, s = cur.steps + 1;
    for (int k = 0; k < 8; ++k) {
      const int32_t nx = x + kDx[k], ny = y + kDy[k];
      if (nx < 0 || ny < 0 || nx >= kSide || ny >= kSide) continue;
      const int32_t n = ny * kSide + nx;
      if (grid[n] || s >= kStepLimit) continue;
      if (a.stamp[n] == a.generation && s >= a.best[n]) continue;
      a.stamp[n] = a.generation;
      a.best[n] = s;
      if (a.nodes.size() == static_cast<size_t>(kNodeBudget)) {
        a.used += kNodeBudget;
        return false;
      }
      const int32_t number = static_cast<int32_t>(a.nodes.size());
      a.nodes.push_back({n, s, current});
      a.heap.push_back({Estimate(nx, ny, p) << 16 | (0xFFFFu - uint32_t(number)), number});
      std::push_heap(a.heap.begin(), a.heap.end(), PlainSearch::After);
    }
  }
  a.used += static_cast<int64_t>(a.nodes.size());
  if (found < 0) return false;
  a.chain.clear();
  for (int32_t n = found; n >= 0; n = a.nodes[static_cast<size_t>(n)].parent) a.chain.push_back(n);
  for (auto it = a.chain.rbegin(); it != a.chain.rend(); ++it) {
    const int32_t tile = a.nodes[static_cast<size_t>(*it)].tile;
    PlainAddPoint(a, grid, tile % kSide, tile / kSide, &direction, &anchor);
  }
  // The last smoothing pass, as the finder makes once the route is whole.
  const size_t last = a.route.size() - 1;
  if (anchor + 1 < last) {
    while (!PlainLine(grid, a.route[anchor].first, a.route[anchor].second, a.route[last].first,
                      a.route[last].second)) {
      if (++anchor + 1 == last) break;
    }
    a.route.erase(a.route.begin() + static_cast<std::ptrdiff_t>(anchor) + 1,
                  a.route.begin() + static_cast<std::ptrdiff_t>(last));
  }
  return true;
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

void BM_PlainBestFirst(benchmark::State& state) {
  Fixture& f = Scene();
  PlainSearch a;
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
  state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(a.used), benchmark::Counter::kIsRate);
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PlainBestFirst)->Unit(benchmark::kMicrosecond);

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
  // Both sides must hand back the same corners for every pair, or they do
  // not do the same work; a difference fails the program.
  int disagreeing = 0;
  {
    Fixture& f = Scene();
    PlainSearch a;
    int ours = 0, plain = 0, lines = 0;
    for (const Pair& p : f.pairs) {
      TslPathPtr path = f.scene->GetPathFind().FindPath(p.sx, p.sy, p.tx, p.ty, kStepLimit, 0, 0, 0xFF);
      const bool plainFound = PlainFind(a, f.grid, p);
      ours += path.Get() != nullptr;
      plain += plainFound;
      std::vector<std::pair<int32_t, int32_t>> corners;
      if (path.Get())
        for (TslPathPoint* q = path->First(); q; q = q->pNext) corners.push_back({q->x, q->y});
      if ((path.Get() != nullptr) != plainFound || (plainFound && corners != a.route)) {
        if (disagreeing++ < 5)
          std::fprintf(stderr, "pair (%d,%d)->(%d,%d): the finder %s %zu corners, the plain search %s %zu\n", p.sx,
                       p.sy, p.tx, p.ty, path.Get() ? "found" : "did not find", corners.size(),
                       plainFound ? "found" : "did not find", a.route.size());
      }
      lines += f.scene->GetPathFind().LineClear(p.sx, p.sy, (p.sx + p.tx) / 2, (p.sy + p.ty) / 2) ==
               PlainLine(f.grid, p.sx, p.sy, (p.sx + p.tx) / 2, (p.sy + p.ty) / 2);
    }
    std::printf("pairs %d: routes found by the finder %d, by the plain search %d; pairs whose corners differ %d; "
                "line tests agreeing %d\n",
                kPairs, ours, plain, disagreeing, lines);
    if (lines != kPairs) ++disagreeing;
  }
  if (disagreeing) {
    std::fprintf(stderr, "bench: the finder and the plain search disagree\n");
    Fixture& f = Scene();
    f.scene->Close();
    delete f.scene;
    f.engine.Shutdown();
    evBaseExit();
    return 1;
  }
  const int rc = ev_bench::RunWithRatios(
      argc, argv,
      {{"path finder vs plain best-first search (same rules)", "BM_FindPath", "BM_PlainBestFirst", 1.2},
       {"line-of-walk test vs plain line walk", "BM_LineClear", "BM_PlainLine", 0}});
  Fixture& f = Scene();
  f.scene->Close();
  delete f.scene;
  f.engine.Shutdown();
  evBaseExit();
  return rc;
}
