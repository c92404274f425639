// The PK-attribute refresh of the skill client's timer: 2,000 creatures
// spread over the sample scene (two blocks a side) each given the attribute
// of the PK area under it, through the sample scene's own PK-area script,
// against a loop that only reads their positions. Between the refreshes the
// creatures stand still, as most do in the game, and each refresh finds
// their notes of the last look-up holding; a last pair of benchmarks moves
// every creature before each refresh.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "ev_bench_ratio.h"
#include "game_bench.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/gs_scene/scene_area.h"

namespace {

constexpr int kCreatures = 2000;

struct SDoc {
  int unused = 0;
};
void TileToWorld(const void*, int32_t tx, int32_t ty, float& x, float& y) {
  x = (static_cast<float>(tx) + 0.5f) * 20.0f;
  y = (static_cast<float>(ty) + 0.5f) * 20.0f;
}
bool ReadDoc(const TslScene* doc, SAreaScene* scene, std::string* file) {
  scene->width = scene->height = 2;
  scene->originX = scene->originY = 0;
  scene->scene = doc;
  scene->tileToWorld = &TileToWorld;
  *file = "sample.scn";
  return true;
}

struct SAreaWorld {
  CGameWorld* world = nullptr;
  CGameScene* scene = nullptr;
  CPkAreaMgr* pk = nullptr;
  std::vector<CGameCreature*> creatures;
};

SAreaWorld& World() {
  static SAreaWorld w = [] {
    SAreaWorld s;
    static SDoc doc;
    SetAreaDocReader(&ReadDoc);
    s.pk = new CPkAreaMgr();
    if (!s.pk->LoadFromScript(reinterpret_cast<const TslScene*>(&doc),
                              EV_CLIENT_DIR "/local/common/scene/sample/sample_pkarea.lua"))
      fprintf(stderr, "the sample PK-area script did not load\n");
    s.world = new CGameWorld();
    s.world->Init(nullptr);
    s.scene = new CGameScene();
    s.scene->SetupGridBlocks(2, 2, 0, 0, 300);
    uint32_t x = game_bench::kSeed;
    for (int i = 0; i < kCreatures; ++i) {
      CGameCreature* c = static_cast<CGameCreature*>(s.world->CreateObject(1004, 0, 0, 0));
      c->EnterScene(s.scene, static_cast<float>(game_bench::NextRandom(&x) % 10240u),
                    static_cast<float>(game_bench::NextRandom(&x) % 10240u), 0);
      s.creatures.push_back(c);
    }
    return s;
  }();
  return w;
}

void BM_PkRefresh(benchmark::State& state) {
  SAreaWorld& w = World();
  // The manager a caller holds for its loop, not read again a creature.
  const CPkAreaMgr* const pk = w.pk;
  for (auto _ : state) {
    for (CGameCreature* c : w.creatures) pk->UpdatePkAttr(c, c->m_position.x, c->m_position.y);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCreatures);
}

// The skill client's timer as it runs: the world's list of the same
// creatures, in its order (the walk takes the array the world keeps of it).
void BM_PkRefreshWorldList(benchmark::State& state) {
  SAreaWorld& w = World();
  size_t listed = 0;
  for (CGameCreature* c = w.world->GetFirstCreature(); c; c = c->m_worldLink.pNext) ++listed;
  if (listed != w.creatures.size()) {
    state.SkipWithError("the world lists other creatures");
    return;
  }
  for (auto _ : state) {
    w.pk->UpdatePkAttrs(w.world);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCreatures);
}

// The same with the PK switch the client installs (on): every creature
// takes the switch's path.
bool PkSwitchOn() { return true; }
void BM_PkRefreshWorldListWithSwitch(benchmark::State& state) {
  SAreaWorld& w = World();
  CPkAreaMgr::SetPkEnableQuery(&PkSwitchOn);
  for (auto _ : state) {
    w.pk->UpdatePkAttrs(w.world);
    benchmark::ClobberMemory();
  }
  CPkAreaMgr::SetPkEnableQuery(nullptr);
  state.SetItemsProcessed(state.iterations() * kCreatures);
}

// The refresh of the world's list when every creature has moved since the
// last (each stepped half a unit, back and forth): no creature's note of its
// last look-up holds, so each is looked up, as a crowd on the move is.
void BM_PkRefreshAllMoved(benchmark::State& state) {
  SAreaWorld& w = World();
  float step = 0.5f;
  for (auto _ : state) {
    for (CGameCreature* c : w.creatures) c->m_position.x += step;
    step = -step;
    w.pk->UpdatePkAttrs(w.world);
    benchmark::ClobberMemory();
  }
  // Back where they stood after an odd number of steps.
  if (step < 0)
    for (CGameCreature* c : w.creatures) c->m_position.x += step;
  state.SetItemsProcessed(state.iterations() * kCreatures);
}

// Its baseline: the same steps, then every position read and summed.
void BM_StepsAlone(benchmark::State& state) {
  SAreaWorld& w = World();
  float step = 0.5f, sum = 0;
  for (auto _ : state) {
    for (CGameCreature* c : w.creatures) c->m_position.x += step;
    step = -step;
    for (CGameCreature* c : w.creatures) sum += c->m_position.x + c->m_position.y;
    benchmark::DoNotOptimize(sum);
  }
  if (step < 0)
    for (CGameCreature* c : w.creatures) c->m_position.x += step;
  state.SetItemsProcessed(state.iterations() * kCreatures);
}

// The plain loop: every creature's position read and summed.
void BM_PositionsAlone(benchmark::State& state) {
  SAreaWorld& w = World();
  float sum = 0;
  for (auto _ : state) {
    for (CGameCreature* c : w.creatures) sum += c->m_position.x + c->m_position.y;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kCreatures);
}

BENCHMARK(BM_PkRefresh)->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(BM_PkRefreshWorldList)->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(BM_PkRefreshWorldListWithSwitch)->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(BM_PkRefreshAllMoved)->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(BM_StepsAlone)->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(BM_PositionsAlone)->Unit(benchmark::kMicrosecond)->Repetitions(9);

}  // namespace

int main(int argc, char** argv) {
  if (!evBaseInit("+[base.engine]\nscript = \"local,EvScriptMgr\"\n[base]\nName = bench\n[script]\n"
                  "language = \"lua\"\nlog = false\n",
                  nullptr, nullptr))
    return 1;
  ev_bench::RunOptions options;
  options.interleave = true;
  const int rc = ev_bench::RunWithRatios(
      argc, argv,
      {{"PK refresh of 2000 creatures / positions alone", "BM_PkRefresh", "BM_PositionsAlone", 2.0},
       {"PK refresh of the world's list of 2000 / positions alone", "BM_PkRefreshWorldList", "BM_PositionsAlone",
        2.0},
       {"the same with the client's PK switch / positions alone", "BM_PkRefreshWorldListWithSwitch",
        "BM_PositionsAlone", 2.0},
       {"the world's list after every creature moved / the same steps alone", "BM_PkRefreshAllMoved",
        "BM_StepsAlone", 0}},
      options);
  World().pk->Unload();
  evBaseExit();
  return rc;
}
