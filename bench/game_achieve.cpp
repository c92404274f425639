// The achievement system's start: its three tables of 1,000 rows each
// (rewards with one stage, requirements, achievements with their lists)
// read into the process-wide maps, against reading the same cells of the
// same files with the engine's table reader alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/core/ev_base.h"
#include "base/data/ev_table.h"
#include "ev_bench_ratio.h"
#include "shared/gs_achievement/gs_achievement.h"
#include "shared/misc/gs_localize.h"

namespace {

constexpr int kRows = 1000;

class BenchAchieve : public CGsAchieve {
  EV_OBJECT_DECLARE(BenchAchieve)

 public:
  void Update(int32_t) override {}
  int32_t Query(int32_t, int32_t) override { return 0; }
};
EV_OBJECT_IMPLEMENT(BenchAchieve, CGsAchieve, 0, nullptr)

const char kReward[] = "local/achieve/reward.csv";
const char kRequire[] = "local/common/achieve/require.csv";
const char kAchieve[] = "local/common/achieve/achieve.csv";

void Write(const char* path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

void WriteTables() {
  // Each table opens with a row of its own before the title row.
  std::string reward = "rewards\nID,reward\n", require = "requirements\nID,type,desc,tarid,req\n",
              achieve = "achievements\nID,type,faction,party,activeLev,name,desc,mainflag,maxprog,background,reqs,depends,rewards,"
                        "reqItems\n";
  for (int i = 1; i <= kRows; ++i) {
    const std::string id = std::to_string(i);
    reward += id + ",[100;1]\n";
    require += id + ",2,kill " + id + " wolves," + id + ",10\n";
    achieve += id + ",1,2,6,1,name " + id + ",desc " + id + ",flag" + id + ".tga,100,," + id + ";" +
               std::to_string(i % kRows + 1) + "," + std::to_string(i > 1 ? i - 1 : 1) + "," + id + ",3;4\n";
  }
  Write(kReward, reward);
  Write(kRequire, require);
  Write(kAchieve, achieve);
}

void BM_AchieveTables(benchmark::State& state) {
  BenchAchieve system;
  for (auto _ : state) {
    if (!system.Init(nullptr)) state.SkipWithError("the tables did not load");
    benchmark::DoNotOptimize(GetAchieveInfo(kRows));
  }
  state.SetItemsProcessed(state.iterations() * 3 * kRows);
}

// The same files loaded and the same cells read by title.
void BM_EvTableCells(benchmark::State& state) {
  static const char* const kRewardCells[] = {"ID", "reward"};
  static const char* const kRequireCells[] = {"ID", "type", "desc", "tarid", "req"};
  static const char* const kAchieveCells[] = {"ID",   "type",     "faction",    "party", "activeLev",
                                              "name", "mainflag", "maxprog",    "background", "desc",
                                              "reqs", "depends",  "rewards",    "reqItems"};
  int64_t sum = 0;
  for (auto _ : state) {
    struct {
      const char* path;
      const char* const* cells;
      int count;
    } tables[] = {{kReward, kRewardCells, 2}, {kRequire, kRequireCells, 5}, {kAchieve, kAchieveCells, 14}};
    for (const auto& t : tables) {
      ev_base::EvTable table(',');
      if (!table.LoadFile(t.path, &LanFind, "table")) state.SkipWithError("a table did not load");
      const int title = table.FindRowOf("ID");
      table.m_iTitleRow = title;
      for (int line = title + 1; line < table.GetLineCount(); ++line)
        for (int c = 0; c < t.count; ++c) sum += atoi(table.GetByTitle(line, t.cells[c]));
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 3 * kRows);
}

BENCHMARK(BM_AchieveTables)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_EvTableCells)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  char dir[] = "/tmp/bench_achieve_XXXXXX";
  if (!mkdtemp(dir) || !std::filesystem::exists(dir)) return 1;
  std::filesystem::current_path(dir);
  WriteTables();
  if (!evBaseInit("+[base.engine]\n[base]\nName = bench\n", nullptr, nullptr)) return 1;
  ev_bench::RunOptions options;
  options.interleave = true;
  const int rc = ev_bench::RunWithRatios(
      argc, argv, {{"3 achievement tables of 1000 rows / EvTable cells", "BM_AchieveTables", "BM_EvTableCells", 3.0}},
      options);
  evBaseExit();
  std::filesystem::current_path("/tmp");
  std::filesystem::remove_all(dir);
  return rc;
}
