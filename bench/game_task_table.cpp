// A 2,000-task "task/task.csv" read by the task table's row reader (every
// column, its lists split and its condition and reward texts compiled),
// against compiling the same expression texts in a plain loop: the cost of
// the row reader's own work over the compilation that any reader pays.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "ev_bench_ratio.h"
#include "game_bench.h"
#include "shared/gs_task/task_info.h"
#include "shared/misc/game_expression.h"

namespace {

constexpr int kRows = 2000;

const char kTitles[] =
    "ID,force,group,period_type,accept_req,finish_req,finish_exe,reward_fix,reward_fix_exp,reward_select,"
    "lev,dif,day_num,day_rate,accept_min_lev,accept_max_lev,accept_party,accept_faction,time_limit,"
    "kill_npc_id,kill_npc_num,get_item_id,get_item_num,ultra_coord,related_type,item_drop_npcid,item_drop_id,"
    "item_drop_rate,item_drop_num\r\n";

// The expression texts of one row, in column order.
void RowTexts(int id, uint32_t x, std::vector<std::string>& out) {
  char text[128];
  snprintf(text, sizeof text, "CheckTaskFinished(%d) == 0", id % 4000 + 1);
  out.push_back(text);
  snprintf(text, sizeof text, "GetItemCount(%u) >= %u", x % 900 + 1, x % 5 + 1);
  out.push_back(text);
  snprintf(text, sizeof text, "RemoveItem(%u, %u)", x % 900 + 1, x % 5 + 1);
  out.push_back(text);
  snprintf(text, sizeof text, "AddMoney(%u)", x % 9000 + 100);
  out.push_back(text);
  snprintf(text, sizeof text, "AddExp(%u)", x % 90000 + 100);
  out.push_back(text);
  snprintf(text, sizeof text, "AddItem(%u, 1)", x % 900 + 1);
  out.push_back(text);
  snprintf(text, sizeof text, "AddItem(%u, 2)", x % 800 + 1);
  out.push_back(text);
}

struct SData {
  std::string csv;
  std::vector<std::string> texts;
};

const SData& Data() {
  static const SData data = [] {
    SData d;
    d.csv = kTitles;
    uint32_t x = game_bench::kSeed;
    char line[1024];
    for (int id = 1; id <= kRows; ++id) {
      game_bench::NextRandom(&x);
      std::vector<std::string> t;
      RowTexts(id, x, t);
      d.texts.insert(d.texts.end(), t.begin(), t.end());
      snprintf(line, sizeof line,
               "%d,%u,%u,%u,\"%s\",\"%s\",\"%s\",\"%s\",\"%s\",\"%s;%s\",%u,%u,%u,%u.5,%u,%u,all,2,%u,%u;%u,%u;%u,%u,%u,%u;%u,0,%u,%u,0.5,1\r\n",
               id, x % 9, x % 3 == 0 ? x % 50 : 0u, x % 4, t[0].c_str(), t[1].c_str(), t[2].c_str(), t[3].c_str(),
               t[4].c_str(), t[5].c_str(), t[6].c_str(), x % 90 + 1, x % 5, x % 3, x % 2, x % 50, x % 50 + 50,
               x % 2 ? 600u : 0u, x % 3000, x % 2000, x % 9 + 1, x % 4 + 1, x % 900 + 1, x % 5 + 1, x % 3000, x % 3000,
               x % 3000, x % 900 + 1);
      d.csv += line;
    }
    return d;
  }();
  return data;
}

void BM_TaskTableLoad(benchmark::State& state) {
  const SData& data = Data();
  for (auto _ : state) {
    CGameResTableTask table;
    if (!table.LoadFromMemory("task.csv", data.csv.data(), static_cast<int>(data.csv.size()), false, nullptr,
                              nullptr))
      state.SkipWithError("the table did not load");
    benchmark::DoNotOptimize(table.Find(kRows));
    ClearTaskGroups();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_CompileTheSameTexts(benchmark::State& state) {
  const SData& data = Data();
  CGameExpression* expressions = GetGameExpression();
  std::vector<EvTaskExpr*> compiled;
  compiled.reserve(data.texts.size());
  for (auto _ : state) {
    for (const std::string& text : data.texts) compiled.push_back(expressions->EvExprManager::Compile(text.c_str(), nullptr));
    for (EvTaskExpr* expr : compiled)
      if (expr) expressions->FreeExpr(expr);
    compiled.clear();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_TaskTableLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileTheSameTexts)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!evBaseInit("+[base.engine]\n[base]\nName = bench\n", nullptr, nullptr)) return 1;
  ev_bench::RunOptions options;
  options.interleave = true;
  const int rc = ev_bench::RunWithRatios(
      argc, argv, {{"task table / compiling its texts", "BM_TaskTableLoad", "BM_CompileTheSameTexts", 1.3}}, options);
  evBaseExit();
  return rc;
}
