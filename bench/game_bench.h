// What the game-system benchmarks share: the engine started the way the game
// starts it around the runs, their ratios reported with interleaved
// repetitions, the one pseudo-random sequence their data comes from, and a
// world with one scene on a walk grid for the creature benchmarks.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/core/ev_base.h"
#include "ev_bench_ratio.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/game_creature.h"
#include "tests/support/walk_grid_fixture.h"

namespace game_bench {

// The next of the xorshift sequence every game benchmark draws its data from.
inline uint32_t NextRandom(uint32_t* x) {
  *x ^= *x << 13;
  *x ^= *x >> 17;
  *x ^= *x << 5;
  return *x;
}

// The seed of that sequence, so every program makes the same data.
constexpr uint32_t kSeed = 2463534242u;

// One frame of the world's tick, in ms.
constexpr int32_t kFrameMs = 16;

struct SWalkScene {
  CGameWorld* world = nullptr;
  CWalkGrid* grid = nullptr;
  CGameScene* scene = nullptr;
};

// A world and one scene over a square grid of `tiles` a side (20 units a
// tile); `walls` may block tiles before the scene takes the grid. Kept for
// the whole run, as the benchmarks' data is.
inline SWalkScene MakeWalkScene(int tiles, const std::function<void(CWalkGrid&)>& walls = nullptr) {
  SWalkScene s;
  s.world = new CGameWorld();
  s.world->Init(nullptr);
  s.grid = new CWalkGrid(tiles, tiles);
  if (walls) walls(*s.grid);
  s.scene = new CGameScene();
  s.scene->SetWalkGrid(s.grid);
  const int blocks = (tiles * 20 + 5119) / 5120;
  s.scene->SetupGridBlocks(blocks, blocks, 0, 0, 400);
  return s;
}

// The body of main: the engine started, the runs interleaved, the ratios,
// then `beforeExit` (what the program itself must close) and the engine's exit.
inline int Main(int argc, char** argv, const std::vector<ev_bench::Ratio>& ratios,
                ev_bench::RunOptions options = ev_bench::RunOptions(),
                const std::function<void()>& beforeExit = nullptr) {
  if (!evBaseInit("+[base.engine]\n[base]\nName = bench\n", nullptr, nullptr)) return 1;
  options.interleave = true;
  const int rc = ev_bench::RunWithRatios(argc, argv, ratios, options);
  if (beforeExit) beforeExit();
  evBaseExit();
  return rc;
}

}  // namespace game_bench
