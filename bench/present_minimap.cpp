// The minimap's tick over 500 NPCs around the player (CSceneMinimap::Tick:
// the hover hint, each creature classified by SMinimapMark::FromCreature, the
// notes, the sort by texture) against a loop building the same mark records
// straight from the creatures' fields and sorting them alike. Ratios are
// medians of the repetitions (CPU time).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "base/core/ev_base.h"
#include "ev_bench_ratio.h"
#include "game_bench.h"
#include "gs_loginsession/game_stage_game.h"
#include "present/scene_minimap.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"

// An NPC without a system behind it: the relation of every creature (1).
class CBenchMinimapNpc : public CGameCreature {
  EV_OBJECT_DECLARE(CBenchMinimapNpc)

 public:
  enum { CLASS_ID = 1997 };
  bool IsNpc() const override { return true; }
};
EV_OBJECT_IMPLEMENT(CBenchMinimapNpc, CGameCreature, CBenchMinimapNpc::CLASS_ID, nullptr)

namespace {

const int kCreatures = 500;

struct Shared {
  game_bench::SWalkScene walk;
  CGameUser* user = nullptr;
  CSceneMinimap minimap;
  Shared() {
    walk = game_bench::MakeWalkScene(200);
    SetGameWorld(walk.world);
    walk.world->SetClient(true);
    uint32_t seed = game_bench::kSeed;
    for (int i = 0; i < kCreatures; ++i) {
      CGameCreature* cre = static_cast<CGameCreature*>(walk.world->CreateObject(CBenchMinimapNpc::CLASS_ID, 0, 0, 0));
      cre->GetData().m_name = "npc" + std::to_string(i);
      cre->m_position = EvVector3(float(game_bench::NextRandom(&seed) % 4000), float(game_bench::NextRandom(&seed) % 4000), 0);
    }
    user = walk.world->CreateUser();
    user->m_position = EvVector3(2000, 2000, 0);
    user->m_direction = EvVector3(0, 1, 0);
    SetUser(user);
  }
};

Shared& Data() {
  static Shared s_shared;
  return s_shared;
}

void BM_MinimapTick(benchmark::State& state) {
  Shared& data = Data();
  for (auto _ : state) {
    data.minimap.Tick();
    benchmark::DoNotOptimize(data.minimap.GetMarks().data());
  }
  if (data.minimap.GetMarks().size() != size_t(kCreatures) + 2) state.SkipWithError("not every creature was marked");
}

void BM_PlainMarks(benchmark::State& state) {
  Shared& data = Data();
  const uint32_t* colours = MinimapColours();
  std::vector<std::shared_ptr<SMinimapMark>> marks;
  for (auto _ : state) {
    marks.clear();
    for (CGameCreature* c = data.walk.world->GetFirstCreature(); c; c = c->m_worldLink.pNext) {
      auto mark = std::make_shared<SMinimapMark>();
      mark->x = c->m_position.x;
      mark->y = c->m_position.y;
      mark->name = mark->hint = c->GetData().m_name;
      if (c == data.user) {
        auto upper = std::make_shared<SMinimapMark>(*mark);
        upper->texture = SMinimapMark::TEX_ARROW_TOP;
        upper->colour = colours[3];
        marks.push_back(upper);
        mark->texture = SMinimapMark::TEX_ARROW;
        mark->colour = mark->displayColour = colours[2];
      } else {
        mark->colour = mark->displayColour = colours[7];
      }
      marks.push_back(mark);
    }
    std::stable_sort(marks.begin(), marks.end(),
                     [](const std::shared_ptr<SMinimapMark>& a, const std::shared_ptr<SMinimapMark>& b) {
                       return CSceneMinimap::GetMarkTexture(a->texture) < CSceneMinimap::GetMarkTexture(b->texture);
                     });
    benchmark::DoNotOptimize(marks.data());
  }
}

BENCHMARK(BM_MinimapTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainMarks)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return game_bench::Main(argc, argv, {{"minimap tick over 500 NPCs vs building the marks", "BM_MinimapTick",
                                        "BM_PlainMarks", 2.0}},
                          ev_bench::RunOptions(), [] {
                            SetUser(nullptr);
                            SetGameWorld(nullptr);
                          });
}
