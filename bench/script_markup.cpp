// Game markup to rich-text XML over 100 KB of task texts (reported as a
// share of a plain byte copy of the same texts, no aim), and one million area look-ups
// over 500 areas through the grid against the same cells of a plain grid
// (copies of the rectangles that reach each cell; the aim would catch the
// grid taking twice its time) and against a scan of every area's rectangles
// (at most a tenth of its time). All look-up sides answer the same first
// area for the same points.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ev_bench_ratio.h"
#include "shared/misc/game_area.h"
#include "shared/misc/game_markup.h"

namespace {

// ---- markup ----

// Task texts of about 200 bytes each, 100 KB in all, one per line.
const std::vector<std::string>& Texts() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> v;
    const char* parts[] = {"Find #Rthe old smith#n near the #hwest gate#n and ask him about the ",
                           "#Gcopper ore#n. He may need #u10 pieces#n before he agrees to forge it.#r",
                           "Bring back #c00ccffthree wolf pelts#n and ##2 \"fresh\" herbs. ",
                           "\xb0\xa1\xb0\xa2 #Yreward:#n 500 coins#r"};
    size_t total = 0;
    for (int i = 0; total < 100 * 1024; ++i) {
      std::string t = std::string(parts[i % 4]) + parts[(i + 1) % 4] + parts[(i + 2) % 4];
      total += t.size();
      v.push_back(t);
    }
    return v;
  }();
  return texts;
}

void BM_MarkupToRichLine(benchmark::State& state) {
  const std::vector<std::string>* texts = &Texts();
  benchmark::DoNotOptimize(texts);
  size_t bytes = 0;
  for (auto _ : state) {
    size_t total = 0;
    for (const std::string& t : *texts) {
      std::string out;
      GameMarkupToRichLine(out, t, 0xffe0e0e0u, "font", 12, 10, 20, "hint");
      total += out.size();
      bytes += t.size();
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

__attribute__((noinline)) size_t CopyText(std::string& out, const std::string& text) {
  out.assign(text);
  return out.size();
}

void BM_PlainCopy(benchmark::State& state) {
  const std::vector<std::string>* texts = &Texts();
  benchmark::DoNotOptimize(texts);
  size_t bytes = 0;
  for (auto _ : state) {
    size_t total = 0;
    for (const std::string& t : *texts) {
      std::string out;
      total += CopyText(out, t);
      bytes += t.size();
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

// ---- areas ----

constexpr int kAreas = 500;
constexpr int kLookups = 1000000;

void TileToWorld(const void*, int32_t tx, int32_t ty, float& x, float& y) {
  x = (static_cast<float>(tx) + 0.5f) * 20.0f;
  y = (static_cast<float>(ty) + 0.5f) * 20.0f;
}

struct AreaData {
  CAreaMgr grid;
  // The scan's rectangles in world units, by ascending area id.
  struct Rect {
    uint32_t area;
    float minX, minY, maxX, maxY;
  };
  std::vector<Rect> rects;
  std::vector<float> xs, ys;
};

AreaData& Areas() {
  static AreaData* d = [] {
    AreaData* a = new AreaData();
    SAreaScene scene;
    scene.width = scene.height = 8;  // 40960 units square
    scene.tileToWorld = &TileToWorld;
    a->grid.Init("UserArea", scene);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pos(0, 2000), size(5, 60);
    for (uint32_t id = 1; id <= kAreas; ++id) {
      const int x = pos(rng), y = pos(rng);
      const CAreaMgr::STileRect r = {x, y, x + size(rng), y + size(rng)};
      a->grid.AddRect(id, r);
      float x1, y1, x2, y2;
      TileToWorld(nullptr, r.x1, r.y1, x1, y1);
      TileToWorld(nullptr, r.x2, r.y2, x2, y2);
      a->rects.push_back({id, x1, y1, x2, y2});
    }
    a->grid.Build();
    std::uniform_real_distribution<float> p(0.0f, 40960.0f);
    for (int i = 0; i < kLookups; ++i) {
      a->xs.push_back(p(rng));
      a->ys.push_back(p(rng));
    }
    return a;
  }();
  return *d;
}

__attribute__((noinline)) uint32_t ScanFind(const std::vector<AreaData::Rect>& rects, float x, float y) {
  for (const AreaData::Rect& r : rects)
    if (r.minX <= x && x < r.maxX && r.minY <= y && y < r.maxY) return r.area;
  return 0;
}

// The same indexed work plainly: the scene cut into the grid's 300-unit
// cells, each holding a copy of the rectangles that reach it, in area order;
// a look-up tests its cell's rectangles and the first that holds the point
// answers.
struct PlainGrid {
  static constexpr float kCell = 300.0f;
  static constexpr float kSide = 40960.0f;
  int32_t side = 0;                      // cells a side
  std::vector<uint32_t> starts;          // where each cell's rectangles start
  std::vector<AreaData::Rect> entries;   // the cells' rectangles, cell after cell
};

PlainGrid MakePlainGrid(const std::vector<AreaData::Rect>& rects) {
  PlainGrid g;
  g.side = static_cast<int32_t>(PlainGrid::kSide / PlainGrid::kCell) + 1;
  const auto cell = [&](float v) { return std::min(static_cast<int32_t>(v / PlainGrid::kCell), g.side - 1); };
  std::vector<std::vector<AreaData::Rect>> cells(static_cast<size_t>(g.side) * g.side);
  for (const AreaData::Rect& r : rects)
    for (int32_t row = cell(r.minY); row <= cell(r.maxY); ++row)
      for (int32_t col = cell(r.minX); col <= cell(r.maxX); ++col) cells[col + static_cast<size_t>(row) * g.side].push_back(r);
  for (const std::vector<AreaData::Rect>& c : cells) {
    g.starts.push_back(static_cast<uint32_t>(g.entries.size()));
    g.entries.insert(g.entries.end(), c.begin(), c.end());
  }
  g.starts.push_back(static_cast<uint32_t>(g.entries.size()));
  return g;
}

const PlainGrid& Plain() {
  static const PlainGrid g = MakePlainGrid(Areas().rects);
  return g;
}

__attribute__((noinline)) uint32_t PlainGridFind(const PlainGrid& g, float x, float y) {
  if (!(x >= 0.0f && x <= PlainGrid::kSide && y >= 0.0f && y <= PlainGrid::kSide)) return 0;
  const int32_t col = std::min(static_cast<int32_t>(x / PlainGrid::kCell), g.side - 1);
  const int32_t row = std::min(static_cast<int32_t>(y / PlainGrid::kCell), g.side - 1);
  const size_t cell = static_cast<size_t>(col) + static_cast<size_t>(row) * g.side;
  for (uint32_t i = g.starts[cell]; i < g.starts[cell + 1]; ++i) {
    const AreaData::Rect& r = g.entries[i];
    if (r.minX <= x && x < r.maxX && r.minY <= y && y < r.maxY) return r.area;
  }
  return 0;
}

void BM_AreaGrid(benchmark::State& state) {
  AreaData& d = Areas();
  const CAreaMgr* grid = &d.grid;
  benchmark::DoNotOptimize(grid);
  for (auto _ : state) {
    uint64_t sum = 0;
    for (int i = 0; i < kLookups; ++i) sum += grid->FindArea(d.xs[i], d.ys[i]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kLookups);
}

void BM_AreaScan(benchmark::State& state) {
  AreaData& d = Areas();
  const std::vector<AreaData::Rect>* rects = &d.rects;
  benchmark::DoNotOptimize(rects);
  for (auto _ : state) {
    uint64_t sum = 0;
    for (int i = 0; i < kLookups; ++i) sum += ScanFind(*rects, d.xs[i], d.ys[i]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kLookups);
}

void BM_AreaPlainGrid(benchmark::State& state) {
  AreaData& d = Areas();
  const PlainGrid* grid = &Plain();
  benchmark::DoNotOptimize(grid);
  for (auto _ : state) {
    uint64_t sum = 0;
    for (int i = 0; i < kLookups; ++i) sum += PlainGridFind(*grid, d.xs[i], d.ys[i]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kLookups);
}

BENCHMARK(BM_MarkupToRichLine)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_AreaGrid)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_AreaScan)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_AreaPlainGrid)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  // The three sides must agree before they are timed.
  AreaData& d = Areas();
  for (int i = 0; i < kLookups; ++i) {
    const uint32_t scan = ScanFind(d.rects, d.xs[i], d.ys[i]);
    if (d.grid.FindArea(d.xs[i], d.ys[i]) != scan || PlainGridFind(Plain(), d.xs[i], d.ys[i]) != scan) {
      std::fprintf(stderr, "grid, plain grid and scan disagree at look-up %d\n", i);
      return 1;
    }
  }
  return ev_bench::RunWithRatios(argc, argv,
                                 {{"100 KB task markup / plain copy", "BM_MarkupToRichLine", "BM_PlainCopy", 0, 1.0, true},
                                  {"area grid / plain cell grid", "BM_AreaGrid", "BM_AreaPlainGrid", 1.6},
                                  {"area grid / rectangle scan", "BM_AreaGrid", "BM_AreaScan", 0.1}},
                                 ev_bench::RunOptions());
}
