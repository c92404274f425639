// A 3,000-row "npc/npc.csv" read by the NPC table's row reader, against the
// same load with a row reader that reads the same cells by column index
// (each number parsed once, each text copied): the cost of reading the
// cells by title and of the columns' own rules over reading them plainly.
// The event script is in place, so it runs once, as in the game.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/core/ev_base.h"
#include "base/data/ev_table.h"
#include "ev_bench_ratio.h"
#include "game_bench.h"
#include "shared/gs_npc/npc_tables.h"

namespace {

constexpr int kRows = 3000;

const char kTitles[] =
    "ID,Type,BelongFaction,NpcParty,DetailType,title,EliteRate1,EliteRate2,Force,CreditReward,ModelID,Name,Comment,"
    "AttackFlag,BodyDuration,TameType,ResourceType,Lev,HP,MP,Dam,Dodge,elemArm,AutoSpeek,NotMove,Buffs,"
    "DefaultAttack,Skills,PetSkills,AttRange,AttSpeed,MovSpeed,Hearing,Home,Exp,Nimbus,Gold,GoldRate,"
    "AddMasterEffect,DefTalk,bHideHud,DropType,DropItemBags1,DropRate1,DropItemBags2,DropRate2,Func,GroupTask,"
    "SortItem,AcceptTask,FinishTask,RelatedTask,TrafficStation,LifeSkill,Foods,EffectResist,Coor,BloodColorBound,"
    "Select,LeaveViewUncache,AIType,AIScript,Circle,Date,Faction,IsPatrol,IsDefaultPatrol,AcyclicPatrol,IsActive,"
    "IsBoss,RecoverFlag,ViewRange,ControlRange,MoveRange,Courage,LifeCycle,Underling,PatrolPath,RelatedNpc\r\n";

const std::string& NpcCsv() {
  static const std::string text = [] {
    std::string t = kTitles;
    uint32_t x = game_bench::kSeed;
    char line[1024];
    for (int id = 1; id <= kRows; ++id) {
      game_bench::NextRandom(&x);
      snprintf(line, sizeof line,
               "%d,%u,%u,6,0,0,0.1,0.2,%u,\"1,%u;2,5\",%u,Npc %d,comment %d,%u,30,%u,0,%u,%u,%u,%u,%u,1;2;3;4;5,0,%u,"
               "%u,%u,\"%u,0.5;%u,0.25\",\"%u,1\",40,1500,120,100,0,%u,%u,%u,0.5,0,,0,%u,%u,0.5,%u;%u,2,"
               "talk;shop;task,,0,%u;%u,%u,,0,,%u,3;5,%u;%u,0.3;0.6,3,0,monster,,0,,%u,%u,0,0,%u,0,0,300,600,100,1,0,,"
               "%u %u;%u %u,%u\r\n",
               id, x % 10 + 1, x % 3, x % 8, x % 100, x % 500, id, id, x % 2, x % 9, x % 90 + 1, x % 9000, x % 500,
               x % 200, x % 50, x % 2, x % 30, x % 30, x % 40, x % 40, x % 40, x % 2000, x % 100, x % 200, x % 8 + 1,
               x % 300, x % 300, x % 300, x % 90, x % 900, x % 900, x % 900, x % 900, x % 5, x % 2, x % 2, x % 200,
               x % 200, x % 200, x % 200, x % 3000, x % 7);
      t += line;
    }
    return t;
  }();
  return text;
}

// Every cell of the row read by its position: numbers parsed, texts copied.
class ByIndexTable : public CGameResTable<SNpc> {
 public:
  bool ReadRow(const EvTableRow& row, SNpc* npc, bool) override {
    int64_t sum = 0;
    for (int p = 0;; ++p) {
      const char* cell = row.GetCell(p);
      if (!cell) break;
      if (p == 11 || p == 12 || p == 39 || p == 46 || p == 60 || p == 61 || p == 63)
        npc->Name = cell;
      else
        sum += strtol(cell, nullptr, 10);
    }
    npc->HP = static_cast<int32_t>(sum);
    return true;
  }
};

template <class Table>
void Load(benchmark::State& state) {
  const std::string& text = NpcCsv();
  for (auto _ : state) {
    Table table;
    if (!table.LoadFromMemory("npc.csv", text.data(), static_cast<int>(text.size()), false, nullptr, nullptr))
      state.SkipWithError("the table did not load");
    benchmark::DoNotOptimize(table.Find(kRows));
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_NpcTableLoad(benchmark::State& state) { Load<CGameResTableNpc>(state); }
void BM_NpcCellsByIndex(benchmark::State& state) { Load<ByIndexTable>(state); }

BENCHMARK(BM_NpcTableLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NpcCellsByIndex)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The event script the row reader runs once, in a scratch directory.
  char dir[] = "/tmp/npc_bench_XXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) return 1;
  std::filesystem::create_directories("local/common/npc");
  std::ofstream("local/common/npc/ai_main.lua") << "event = { [1] = { { 'OnDead', 'a.lua' } } }\n";
  if (!evBaseInit("+[base.engine]\nscript = \"local,EvScriptMgr\"\n[base]\nName = bench\n[script]\n"
                  "language = \"lua\"\nlog = false\n",
                  nullptr, nullptr))
    return 1;
  ev_bench::RunOptions options;
  options.interleave = true;
  const int rc = ev_bench::RunWithRatios(
      argc, argv, {{"npc table / cells by index", "BM_NpcTableLoad", "BM_NpcCellsByIndex", 1.5}}, options);
  evBaseExit();
  std::filesystem::remove_all(dir);
  return rc;
}
