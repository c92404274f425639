// A 500-row "ectype/ectype.csv" whose rows carry requirement expressions,
// read by the instance table's row reader (points, windows, lists, events
// and compiled requirements), against the same file read by a resource table
// whose row reader does nothing: the cost of the row reader's work over the
// loading that every table pays.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/core/ev_base.h"
#include "ev_bench_ratio.h"
#include "game_bench.h"
#include "shared/gs_ectype/gs_ectype.h"
#include "shared/misc/game_res_table.h"

namespace {

constexpr int kRows = 500;

const char kTitles[] =
    "ID,ectypeId,Name,SceneResID,Type,bOpen,OpenPeriod,ReqFaction,BornPos,ExitPos,ExitScene,Limit,MinChr,MaxChr,"
    "enterCountPerDay,RunMinTime,ReqMaxCount,ReqTeam,ReqLev,LevBound,ReqItem,reqOther,reqOther1,reqOther2,"
    "QueueSty,Event,ScriptFile\r\n";

const std::string& Csv() {
  static const std::string csv = [] {
    std::string text = kTitles;
    uint32_t x = game_bench::kSeed;
    char line[1024];
    for (int id = 1; id <= kRows; ++id) {
      game_bench::NextRandom(&x);
      snprintf(line, sizeof line,
               "%d,%d,ectype_%d,%u,%u,1,%02u:00-%02u:30,2,\"%u,%u,0;%u,%u,0\",\"%u,%u,0\",scene_%u,%u,1,%u,%u,%u,%u,"
               "%u,%u,%u,\"%u,%u,0,0,0\",\"GetLev() >= %u;GetParty() != %u\",msg_a,msg_b,%u,OnTimer;OnEnterBattle,\r\n",
               id, 1000 + id, id, x % 40, x % 4, x % 10, 12 + x % 10, x % 500, x % 400, x % 300, x % 200, x % 100,
               x % 90, x % 60, x % 10 + 1, x % 5, x % 30, x % 8, x % 2, x % 90, x % 99, x % 900, x % 800, x % 90,
               x % 6, x % 3, x % 7);
      text += line;
    }
    return text;
  }();
  return csv;
}

struct SNothing {};
// The baseline: the same loader with a row reader that does nothing.
class CEmptyTable : public CGameResTable<SNothing> {
 public:
  bool ReadRow(const EvTableRow&, SNothing*, bool) override { return true; }
};

void BM_EctypeTableLoad(benchmark::State& state) {
  const std::string& csv = Csv();
  for (auto _ : state) {
    CGameResTableEctype table;
    if (!table.LoadFromMemory("ectype.csv", csv.data(), static_cast<int>(csv.size()), false, nullptr, nullptr))
      state.SkipWithError("the table did not load");
    benchmark::DoNotOptimize(table.Find(kRows));
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_EmptyRowReader(benchmark::State& state) {
  const std::string& csv = Csv();
  for (auto _ : state) {
    CEmptyTable table;
    if (!table.LoadFromMemory("ectype.csv", csv.data(), static_cast<int>(csv.size()), false, nullptr, nullptr))
      state.SkipWithError("the table did not load");
    benchmark::DoNotOptimize(table.Find(kRows));
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_EctypeTableLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyRowReader)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!evBaseInit("+[base.engine]\n[base]\nName = bench\n", nullptr, nullptr)) return 1;
  ev_bench::RunOptions options;
  options.interleave = true;
  const int rc = ev_bench::RunWithRatios(
      argc, argv, {{"instance table / empty row reader", "BM_EctypeTableLoad", "BM_EmptyRowReader", 3.0, 1.0, false, true}}, options);
  evBaseExit();
  return rc;
}
