// Scene grid hot paths. (1) Range queries over 2,000 creatures spread on a
// two-block map: the ring search of the creature grid against the same rings
// of a plain grid (the aim would catch the search taking twice its time),
// and against a loop over every creature with the same distance test and
// cap. (2) 1,000 creatures
// moved in one frame and told to the scene (cell changes, list relinks and
// the grid event) against the same moves with their cells alone computed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "game_bench.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_scene/game_scene.h"

namespace {

constexpr int kQueryCreatures = 2000;
constexpr int kQueries = 1000;
constexpr int kMovers = 1000;
constexpr int kBlocks = 2;
constexpr int32_t kCell = 300;
constexpr int32_t kRadius = 600;
constexpr float kMap = kBlocks * 5120.0f;

struct SSceneWorld {
  CGameWorld* world = nullptr;
  CGameScene* scene = nullptr;
  std::vector<CGameCreature*> creatures;
  std::vector<std::pair<int32_t, int32_t>> centres;
};

SSceneWorld MakeWorld(int creatures) {
  SSceneWorld s;
  s.world = new CGameWorld();
  s.world->Init(nullptr);
  s.scene = new CGameScene();
  s.scene->SetupGridBlocks(kBlocks, kBlocks, 0, 0, kCell);
  uint32_t x = game_bench::kSeed;
  for (int i = 0; i < creatures; ++i) {
    CGameCreature* cre = static_cast<CGameCreature*>(s.world->CreateObject(1004, 0, 0, 0));
    const float px = static_cast<float>(game_bench::NextRandom(&x) % 10240u);
    const float py = static_cast<float>(game_bench::NextRandom(&x) % 10240u);
    cre->EnterScene(s.scene, px, py, 0);
    s.creatures.push_back(cre);
  }
  for (int i = 0; i < kQueries; ++i) {
    const int32_t cx = static_cast<int32_t>(game_bench::NextRandom(&x) % 10240u);
    const int32_t cy = static_cast<int32_t>(game_bench::NextRandom(&x) % 10240u);
    s.centres.push_back({cx, cy});
  }
  return s;
}

SSceneWorld& QueryWorld() {
  static SSceneWorld w = MakeWorld(kQueryCreatures);
  return w;
}

void BM_QueryCreatures(benchmark::State& state) {
  SSceneWorld& w = QueryWorld();
  int32_t found = 0;
  for (auto _ : state) {
    for (const auto& c : w.centres) {
      w.scene->QueryCreatures(c.first, c.second, kRadius, SCENE_QUERY_MAX, SCENE_KIND_ALL);
      found += w.scene->GetQueryCount();
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kQueries);
}

// The plain answer: every creature tested, the first 50 within the radius kept.
void BM_QueryLoopAll(benchmark::State& state) {
  SSceneWorld& w = QueryWorld();
  std::vector<std::pair<float, float>> positions;
  for (CGameCreature* c : w.creatures) positions.push_back({c->m_position.x, c->m_position.y});
  CGameCreature* out[SCENE_QUERY_MAX];
  int32_t found = 0;
  const float radiusSq = static_cast<float>(kRadius) * kRadius;
  for (auto _ : state) {
    for (const auto& c : w.centres) {
      const float x = static_cast<float>(c.first), y = static_cast<float>(c.second);
      int32_t n = 0;
      for (size_t i = 0; i < positions.size() && n < SCENE_QUERY_MAX; ++i) {
        const float dx = positions[i].first - x, dy = positions[i].second - y;
        if (dx * dx + dy * dy < radiusSq) out[n++] = w.creatures[i];
      }
      found += n;
    }
    benchmark::DoNotOptimize(found);
    benchmark::DoNotOptimize(out[0]);
  }
  state.SetItemsProcessed(state.iterations() * kQueries);
}

// The same indexed work plainly: the creatures' positions copied into a
// grid of the scene's cells, each cell listing its creatures as the scene
// links them (the last to enter first); a query walks the same rings from
// the centre cell out (each ring's top row, bottom row, left column, right
// column), tests every creature of every cell of them and stops at the
// same cap. It answers the same creatures in the same order (checked before
// the queries are timed); it only skips no cell the circle misses.
struct SPlainGrid {
  int32_t width = 0, height = 0, cell = 0;
  std::vector<uint32_t> starts;                      // where each cell's creatures start
  std::vector<uint32_t> ids;                         // creature indices, cell after cell
  std::vector<std::pair<float, float>> positions;    // by creature index
};

SPlainGrid MakePlainGrid(const SSceneWorld& w) {
  SPlainGrid g;
  g.width = w.scene->GetGridWidth();
  g.height = w.scene->GetGridHeight();
  g.cell = w.scene->GetCellSize();
  std::vector<std::vector<uint32_t>> cells(static_cast<size_t>(g.width) * g.height);
  for (CGameCreature* c : w.creatures) g.positions.push_back({c->m_position.x, c->m_position.y});
  for (size_t i = w.creatures.size(); i-- > 0;) {
    const int32_t col = static_cast<int32_t>(g.positions[i].first) / g.cell;
    const int32_t row = static_cast<int32_t>(g.positions[i].second) / g.cell;
    cells[static_cast<size_t>(col) + static_cast<size_t>(row) * g.width].push_back(static_cast<uint32_t>(i));
  }
  for (const std::vector<uint32_t>& c : cells) {
    g.starts.push_back(static_cast<uint32_t>(g.ids.size()));
    g.ids.insert(g.ids.end(), c.begin(), c.end());
  }
  g.starts.push_back(static_cast<uint32_t>(g.ids.size()));
  return g;
}

// The creatures within the radius of (x, y), at most `cap`, into out.
__attribute__((noinline)) int32_t PlainGridQuery(const SPlainGrid& g, CGameCreature* const* creatures, int32_t x,
                                                 int32_t y, int32_t radius, int32_t cap, CGameCreature** out) {
  const int32_t cx = x / g.cell, cy = y / g.cell;
  const int32_t rings = radius / g.cell + 1;
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  const float radiusSq = static_cast<float>(radius) * static_cast<float>(radius);
  int32_t n = 0;
  const auto take = [&](int32_t col, int32_t row) {
    const size_t cell = static_cast<size_t>(col) + static_cast<size_t>(row) * g.width;
    for (uint32_t k = g.starts[cell]; k < g.starts[cell + 1]; ++k) {
      if (n >= cap) return false;
      const uint32_t i = g.ids[k];
      const float dx = g.positions[i].first - fx, dy = g.positions[i].second - fy;
      if (dx * dx + dy * dy < radiusSq) out[n++] = creatures[i];
    }
    return true;
  };
  bool open = take(cx, cy);
  for (int32_t i = 1; open && i <= rings && n < cap; ++i) {
    const int32_t c0 = std::max(cx - i, 0), c1 = std::min(cx + i, g.width - 1);
    if (cy - i >= 0)
      for (int32_t c = c0; open && c <= c1; ++c) open = take(c, cy - i);
    if (cy + i < g.height)
      for (int32_t c = c0; open && c <= c1; ++c) open = take(c, cy + i);
    const int32_t r0 = std::max(cy - i + 1, 0), r1 = std::min(cy + i - 1, g.height - 1);
    if (cx - i >= 0)
      for (int32_t r = r0; open && r <= r1; ++r) open = take(cx - i, r);
    if (cx + i < g.width)
      for (int32_t r = r0; open && r <= r1; ++r) open = take(cx + i, r);
  }
  return n;
}

void BM_QueryPlainGrid(benchmark::State& state) {
  SSceneWorld& w = QueryWorld();
  const SPlainGrid g = MakePlainGrid(w);
  CGameCreature* out[SCENE_QUERY_MAX];
  // Once, untimed: the same creatures in the same order as the scene's query.
  for (const auto& c : w.centres) {
    const int32_t n = PlainGridQuery(g, w.creatures.data(), c.first, c.second, kRadius, SCENE_QUERY_MAX, out);
    w.scene->QueryCreatures(c.first, c.second, kRadius, SCENE_QUERY_MAX, SCENE_KIND_ALL);
    if (n != w.scene->GetQueryCount() || !std::equal(out, out + n, w.scene->GetQueryResults())) {
      state.SkipWithError("the plain grid answers other creatures than the scene's query");
      return;
    }
  }
  int32_t found = 0;
  for (auto _ : state) {
    for (const auto& c : w.centres)
      found += PlainGridQuery(g, w.creatures.data(), c.first, c.second, kRadius, SCENE_QUERY_MAX, out);
    benchmark::DoNotOptimize(found);
    benchmark::DoNotOptimize(out[0]);
  }
  state.SetItemsProcessed(state.iterations() * kQueries);
}

// ---- moves ----

struct SMoves {
  SSceneWorld world;
  std::vector<std::pair<float, float>> steps;  // per creature, per frame
};

SMoves& Moves() {
  static SMoves m = [] {
    SMoves s;
    s.world = MakeWorld(kMovers);
    uint32_t x = game_bench::kSeed ^ 0x5A5A5A5Au;
    for (int i = 0; i < kMovers; ++i) {
      // A walk of up to 12 units a frame: a creature crosses a cell every
      // 25 frames or so, as walking creatures do.
      const float dx = static_cast<float>(game_bench::NextRandom(&x) % 25u) - 12.0f;
      const float dy = static_cast<float>(game_bench::NextRandom(&x) % 25u) - 12.0f;
      s.steps.push_back({dx, dy});
    }
    return s;
  }();
  return m;
}

// The next position, turned back at the map's edges.
inline float Step(float value, float& step) {
  float next = value + step;
  if (next < 0.0f || next > kMap) {
    step = -step;
    next = value + step;
  }
  return next;
}

void BM_SceneMoves(benchmark::State& state) {
  SMoves& m = Moves();
  std::vector<std::pair<float, float>> steps = m.steps;
  for (auto _ : state) {
    for (int i = 0; i < kMovers; ++i) {
      CGameCreature* c = m.world.creatures[i];
      c->m_position.x = Step(c->m_position.x, steps[i].first);
      c->m_position.y = Step(c->m_position.y, steps[i].second);
      m.world.scene->OnObjectMoved(c);
    }
  }
  benchmark::DoNotOptimize(m.world.creatures[0]->m_gridX);
  state.SetItemsProcessed(state.iterations() * kMovers);
}

// The cell of a position as the scene's cell test finds it.
inline void CellOf(float px, float py, int32_t minX, int32_t maxX, int32_t minY, int32_t maxY,
                   std::pair<int32_t, int32_t>* cell) {
  const int32_t x = static_cast<int32_t>(px), y = static_cast<int32_t>(py);
  if (x < minX || x > maxX || y < minY || y > maxY) {
    cell->first = SCENE_NO_CELL;
    return;
  }
  *cell = {(x - minX) / kCell, (y - minY) / kCell};
}

// The same moves of the same creatures with only the cell of each new
// position computed and kept: what the moves themselves cost (the creatures'
// positions read and written where they live) is the same on both sides, so
// the difference is what telling the scene costs over the cells alone. The
// creatures are put back where they were afterwards, untimed, so that the
// scene's grid still holds them when the moves above run again.
void BM_CellsAlone(benchmark::State& state) {
  SMoves& m = Moves();
  std::vector<std::pair<float, float>> steps = m.steps;
  std::vector<std::pair<float, float>> kept;
  for (CGameCreature* c : m.world.creatures) kept.push_back({c->m_position.x, c->m_position.y});
  std::vector<std::pair<int32_t, int32_t>> cells(kMovers);
  const int32_t minX = m.world.scene->GetMinX(), maxX = m.world.scene->GetMaxX();
  const int32_t minY = m.world.scene->GetMinY(), maxY = m.world.scene->GetMaxY();
  for (auto _ : state) {
    for (int i = 0; i < kMovers; ++i) {
      CGameCreature* c = m.world.creatures[i];
      c->m_position.x = Step(c->m_position.x, steps[i].first);
      c->m_position.y = Step(c->m_position.y, steps[i].second);
      CellOf(c->m_position.x, c->m_position.y, minX, maxX, minY, maxY, &cells[i]);
    }
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(cells[0].first);
  for (int i = 0; i < kMovers; ++i) {
    m.world.creatures[i]->m_position.x = kept[i].first;
    m.world.creatures[i]->m_position.y = kept[i].second;
  }
  state.SetItemsProcessed(state.iterations() * kMovers);
}

// The cells alone over a packed copy of the positions (no aim): the moves
// then touch 16 kB rather than a line of each creature.
void BM_CellsOfACopy(benchmark::State& state) {
  SMoves& m = Moves();
  std::vector<std::pair<float, float>> steps = m.steps;
  std::vector<std::pair<float, float>> positions;
  for (CGameCreature* c : m.world.creatures) positions.push_back({c->m_position.x, c->m_position.y});
  std::vector<std::pair<int32_t, int32_t>> cells(kMovers);
  const int32_t minX = m.world.scene->GetMinX(), maxX = m.world.scene->GetMaxX();
  const int32_t minY = m.world.scene->GetMinY(), maxY = m.world.scene->GetMaxY();
  for (auto _ : state) {
    for (int i = 0; i < kMovers; ++i) {
      positions[i].first = Step(positions[i].first, steps[i].first);
      positions[i].second = Step(positions[i].second, steps[i].second);
      CellOf(positions[i].first, positions[i].second, minX, maxX, minY, maxY, &cells[i]);
    }
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(cells[0].first);
  state.SetItemsProcessed(state.iterations() * kMovers);
}

BENCHMARK(BM_QueryCreatures)->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(BM_QueryLoopAll)->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(BM_QueryPlainGrid)->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(BM_SceneMoves)->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(BM_CellsAlone)->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(BM_CellsOfACopy)->Unit(benchmark::kMicrosecond)->Repetitions(9);

}  // namespace

int main(int argc, char** argv) {
  return game_bench::Main(argc, argv,
                          {{"QueryCreatures over 2000 creatures / the same rings of a plain grid", "BM_QueryCreatures",
                            "BM_QueryPlainGrid", 1.3},
                           {"QueryCreatures over 2000 creatures / loop over all", "BM_QueryCreatures",
                            "BM_QueryLoopAll", 0.3},
                           {"1000 OnObjectMoved a frame / cells alone", "BM_SceneMoves", "BM_CellsAlone", 1.5},
                           {"1000 OnObjectMoved a frame / cells of a packed copy", "BM_SceneMoves", "BM_CellsOfACopy", 0}});
}
