// Creature hot paths. (1) 5,000 creatures walking paths found on a walk grid,
// ticked once per frame through the world (action slot, walk rule, scene
// grid, move notification) against a plain loop that makes the same position
// updates over the same waypoints (a share: the loop does only the moves). (2) Reading 10,000 visible creature forms
// (the others' view with position, record, model and guild), reported per form.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "game_bench.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_action.h"

namespace {

constexpr int kCreatures = 5000;
constexpr int kForms = 10000;
constexpr int kGrid = 200;
using game_bench::kFrameMs;

struct SWalkWorld : game_bench::SWalkScene {
  std::vector<CGameCreature*> creatures;
  std::vector<std::pair<float, float>> ends[2];
  std::vector<int> leg;
};

float Centre(int tile) { return tile * 20.0f + 10.0f; }

// Every creature walks between two points 30 tiles apart on a grid with a
// few walls, so the found paths bend.
SWalkWorld& Walkers() {
  static SWalkWorld w = [] {
    SWalkWorld s;
    static_cast<game_bench::SWalkScene&>(s) = game_bench::MakeWalkScene(kGrid, [](CWalkGrid& grid) {
      for (int y = 20; y < kGrid; y += 40)
        for (int x = 0; x < kGrid - 10; ++x) grid.SetTile(x + (y / 40 % 2) * 10, y, CWalkGrid::TILE_BLOCKED);
    });
    uint32_t x = game_bench::kSeed;
    for (int i = 0; i < kCreatures; ++i) {
      int tx, ty, ux, uy;
      // Only pairs that a search of 60 tiles joins.
      do {
        game_bench::NextRandom(&x);
        tx = static_cast<int>(x % (kGrid - 40)) + 5;
        ty = static_cast<int>((x >> 12) % (kGrid - 50)) + 5;
        ux = tx + 30;
        uy = ty + 12;
      } while (!s.grid->FindPath(tx, ty, ux, uy, 60)->IsValid() ||
               !s.grid->FindPath(ux, uy, tx, ty, 60)->IsValid());
      CGameCreature* cre = static_cast<CGameCreature*>(s.world->CreateObject(1004, 0, 0, 0));
      cre->EnterScene(s.scene, Centre(tx), Centre(ty), 0);
      cre->GetObjectAction()->Tick(ACTION_DEFAULT_DURATION);  // the entry clear runs out
      s.creatures.push_back(cre);
      s.ends[0].push_back({Centre(tx), Centre(ty)});
      s.ends[1].push_back({Centre(ux), Centre(uy)});
      s.leg.push_back(1);
    }
    return s;
  }();
  return w;
}

// A new walk for every creature that arrived; the search runs here, not in the timed frame.
void RestartArrived(SWalkWorld& w) {
  for (int i = 0; i < kCreatures; ++i) {
    CObjectAction* slot = w.creatures[i]->GetObjectAction();
    if (slot->GetActionType() == ACT_MoveTo) continue;
    w.leg[i] ^= 1;
    const auto& end = w.ends[w.leg[i]][i];
    slot->SetMoveTo(end.first, end.second, ACTION_SERIAL_LONG_SEARCH);
    slot->Tick(0);
  }
}

void BM_WorldWalk(benchmark::State& state) {
  SWalkWorld& w = Walkers();
  RestartArrived(w);
  int frame = 0;
  for (auto _ : state) {
    w.world->Tick(kFrameMs);
    if (++frame % 64 == 0) {
      state.PauseTiming();
      RestartArrived(w);
      state.ResumeTiming();
    }
  }
  benchmark::DoNotOptimize(w.creatures[0]->m_position.x);
  state.SetItemsProcessed(state.iterations() * kCreatures);
}

// ---- the plain loop: the same waypoints, the same interpolation ----
struct SPlainWalker {
  float x, y;
  float segStartX, segStartY, wayX, wayY, segLength, travelled, speed;
  std::vector<std::pair<float, float>> points;
  size_t next;
};

std::vector<SPlainWalker>& PlainWalkers() {
  static std::vector<SPlainWalker> walkers = [] {
    SWalkWorld& w = Walkers();
    std::vector<SPlainWalker> v(kCreatures);
    for (int i = 0; i < kCreatures; ++i) {
      int fx, fy, tx, ty;
      w.grid->WorldToTile(w.ends[0][i].first, w.ends[0][i].second, &fx, &fy);
      w.grid->WorldToTile(w.ends[1][i].first, w.ends[1][i].second, &tx, &ty);
      WalkPathPtr path = w.grid->FindPath(fx, fy, tx, ty, 60);
      for (const auto& p : path->m_points) v[i].points.push_back({Centre(p.first), Centre(p.second)});
      v[i].speed = 0.1f;
    }
    return v;
  }();
  return walkers;
}

void Restart(SPlainWalker& p) {
  // Walk the other way when a path ran out.
  std::vector<std::pair<float, float>> back(p.points.rbegin(), p.points.rend());
  p.points.swap(back);
  p.x = p.segStartX = p.points[0].first;
  p.y = p.segStartY = p.points[0].second;
  p.wayX = p.points[1].first;
  p.wayY = p.points[1].second;
  p.segLength = std::hypot(p.wayX - p.x, p.wayY - p.y);
  p.travelled = 0;
  p.next = 2;
}

__attribute__((noinline)) void PlainFrame(std::vector<SPlainWalker>& walkers, uint32_t dt) {
  for (SPlainWalker& p : walkers) {
    p.travelled += static_cast<float>(dt) * p.speed;
    bool arrived = false;
    while (p.segLength <= p.travelled) {
      p.segStartX = p.wayX;
      p.segStartY = p.wayY;
      if (p.next >= p.points.size()) {
        arrived = true;
        break;
      }
      p.wayX = p.points[p.next].first;
      p.wayY = p.points[p.next].second;
      ++p.next;
      p.travelled -= p.segLength;
      p.segLength = std::hypot(p.wayX - p.segStartX, p.wayY - p.segStartY);
    }
    if (arrived) {
      p.x = p.wayX;
      p.y = p.wayY;
      Restart(p);
      continue;
    }
    const float f = p.travelled / p.segLength;
    p.x = p.segStartX + f * (p.wayX - p.segStartX);
    p.y = p.segStartY + f * (p.wayY - p.segStartY);
  }
}

void BM_PlainWalk(benchmark::State& state) {
  std::vector<SPlainWalker>& walkers = PlainWalkers();
  for (SPlainWalker& p : walkers) Restart(p);
  uint32_t dt = kFrameMs;
  for (auto _ : state) {
    benchmark::DoNotOptimize(dt);
    PlainFrame(walkers, dt);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(walkers[0].x);
  state.SetItemsProcessed(state.iterations() * kCreatures);
}

// ---- reading visible forms ----
struct SForms {
  std::string bytes;
  std::string bits;
  int bitCount = 0;
  std::vector<CGameCreature*> readers;
};

SForms& Forms() {
  static SForms f = [] {
    SForms s;
    static const char kModels[] = "ID,modelRadius,moveSpeed\n1,20,100\n2,30,120\n";
    g_creTables.pModel = new CGameResTableModel();
    g_creTables.pModel->LoadFromMemory("models.csv", kModels, sizeof kModels - 1, false, nullptr, nullptr);
    ev_base::EvMemPacket p(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
    CGameCreature source;
    source.SetModel(1);
    source.GetData().m_name = "Creature";
    source.GetData().m_party = 2;
    source.m_guildName = "Guild";
    // One form written; the same bytes are read 10,000 times over.
    p.BeginWrite();
    source.SerializeSync(p, 1 | 8);
    s.bytes.assign(reinterpret_cast<const char*>(p.GetByteBuffer()), p.GetBytePosition());
    s.bitCount = p.GetBitPosition();
    s.bits.assign(reinterpret_cast<const char*>(p.GetBitBuffer()), (s.bitCount + 7) / 8);
    SWalkWorld& w = Walkers();
    for (int i = 0; i < kForms; ++i) s.readers.push_back(w.creatures[i % kCreatures]);
    return s;
  }();
  return f;
}

void BM_ReadVisibleForms(benchmark::State& state) {
  SForms& f = Forms();
  ev_base::EvMemPacket p(1024, 256);
  for (auto _ : state) {
    for (int i = 0; i < kForms; ++i) {
      p.LoadRaw(f.bytes.data(), static_cast<int>(f.bytes.size()), f.bits.data(), f.bitCount);
      f.readers[i]->SerializeSync(p, 1 | 8);
    }
    benchmark::DoNotOptimize(p.IsError());
  }
  state.SetItemsProcessed(state.iterations() * kForms);
}

BENCHMARK(BM_WorldWalk)->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(BM_PlainWalk)->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(BM_ReadVisibleForms)->Unit(benchmark::kMillisecond)->Repetitions(9);

}  // namespace

int main(int argc, char** argv) {
  ev_bench::RunOptions options;
  options.notes = [](const ev_bench::RatioReporter& reporter) {
    const double formNs = reporter.Median("BM_ReadVisibleForms") / kForms;
    if (formNs > 0) printf("visible creature form read: %.1f ns per form (median over %d forms)\n", formNs, kForms);
  };
  return game_bench::Main(
      argc, argv, {{"world tick of 5000 walkers / plain position loop", "BM_WorldWalk", "BM_PlainWalk", 0, 1.0, true}}, options);
}
