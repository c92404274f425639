// "s2c_moveto" through the in-game stage's channel for 1,000 creatures,
// against the same world work (look-up, placing test, move-to action) done
// straight from an array of the decoded fields. Each pass hands 100,000
// messages over; the notes give the stage's time per message.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "game_bench.h"
#include "gs_loginsession/game_stage_game.h"
#include "shared/gs_creature/action.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/object_action.h"

namespace {

const int kCreatures = 1000;
const int kMessages = 100000;
const int kBodies = 4096;  // distinct bodies, cycled
const int kTiles = 400;

struct SMove {
  uint32_t id;
  float x, y, targetX, targetY;
  uint8_t flags;
};

struct Shared {
  game_bench::SWalkScene walk;
  CGameStageGame* stage = nullptr;
  std::vector<SMove> moves;
  std::vector<ev_base::EvMemPacket*> packets;

  Shared() {
    walk = game_bench::MakeWalkScene(kTiles);
    SetGameWorld(walk.world);
    walk.world->SetClient(true);
    uint32_t seed = game_bench::kSeed;
    auto coordinate = [&seed]() { return static_cast<float>(game_bench::NextRandom(&seed) % (kTiles * 20 - 40) + 20); };
    std::vector<uint32_t> ids;
    for (int i = 0; i < kCreatures; ++i) {
      CGameCreature* cre = static_cast<CGameCreature*>(walk.world->CreateObject(1004, 0, 0, 0));
      cre->EnterScene(walk.scene, coordinate(), coordinate(), 0);
      cre->GetObjectAction()->Tick(ACTION_DEFAULT_DURATION);
      ids.push_back(cre->GetObjectId());
    }
    CGameUser* user = walk.world->CreateUser();
    user->EnterScene(walk.scene, 100, 100, 0);
    SetUser(user);
    stage = new CGameStageGame();
    for (int i = 0; i < kBodies; ++i) {
      // About one message in four is far enough to place the creature.
      const uint32_t id = ids[game_bench::NextRandom(&seed) % kCreatures];
      const float x = coordinate(), y = coordinate();
      SMove m{id, x, y, x + 30.0f, y + 10.0f, 0};
      moves.push_back(m);
      ev_base::EvMemPacket* p = new ev_base::EvMemPacket();
      p->BeginWrite();
      p->SerializeRecord(m.id, m.x, m.y, m.targetX, m.targetY, m.flags);
      ev_base::EvMemPacket* r = new ev_base::EvMemPacket();
      r->LoadRaw(p->GetByteBuffer(), p->GetBytePosition(), nullptr, 0);
      delete p;
      packets.push_back(r);
    }
  }
};

Shared& Get() {
  static Shared* shared = new Shared();
  return *shared;
}

// The same world work as the handler, from fields already decoded, behind a
// call the compiler cannot see through.
__attribute__((noinline)) void DirectMove(CGameWorld* world, const SMove* m) {
  CGameCreature* creature = world->FindCreature(m->id);
  if (!creature) return;
  if (creature->GetDistance2D(m->x, m->y) > kPlaceDistance) creature->SetPosition(m->x, m->y);
  if (creature->IsDead()) creature->Revive(creature, 1);
  creature->GetObjectAction()->SetMoveTo(m->targetX, m->targetY, m->flags);
}

void BM_StageMoveTo(benchmark::State& state) {
  Shared& s = Get();
  for (auto _ : state) {
    for (int m = 0; m < kMessages; ++m) {
      ev_base::EvMemPacket* p = s.packets[m % kBodies];
      p->SetPositions(0, 0);
      benchmark::DoNotOptimize(p);
      s.stage->OnCmd(MSG_S2C_MOVETO, p);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_StageMoveTo)->Unit(benchmark::kMillisecond);

void BM_DirectMoveTo(benchmark::State& state) {
  Shared& s = Get();
  for (auto _ : state) {
    for (int m = 0; m < kMessages; ++m) {
      const SMove* move = &s.moves[m % kBodies];
      benchmark::DoNotOptimize(move);
      DirectMove(s.walk.world, move);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_DirectMoveTo)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  ev_bench::RunOptions options;
  options.notes = [](const ev_bench::RatioReporter& reporter) {
    int count = 0;
    const double ns = reporter.Median("BM_StageMoveTo", &count);
    if (ns > 0) printf("s2c_moveto through the stage: %.1f ns per message (median of %d)\n", ns / kMessages, count);
  };
  return game_bench::Main(argc, argv,
                          {{"100,000 s2c_moveto for 1,000 creatures: stage channel vs direct world calls",
                            "BM_StageMoveTo", "BM_DirectMoveTo", 0}},
                          options);
}
