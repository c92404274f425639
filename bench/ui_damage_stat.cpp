// The value-statistics window's per-frame rebuild of a team table of 40
// members (headers, sort by amount, three cells a row into the list box)
// against a plain loop that formats the same 120 cells into strings. The
// desktop, world layer and window are those of the client tests.
// Ratios are medians of the repetitions (CPU time).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "client_test_support.h"
#include "ev_bench_ratio.h"
#include "gs_loginsession/game_stage_game.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "ui/ui_damage_stat.h"
#include "ui/ui_layer_world.h"
#include "ui/widgets/evui_combobox.h"
#include "ui/widgets/evui_listbox.h"

namespace {

constexpr int kRows = 40;

class Frame : public clienttest::ClientTest {
 public:
  void TestBody() override {}
  bool Start() {
    SetUp();
    WriteClientFiles();
    if (!StartClient()) return false;
    UiLayerWorld* world = GetUiLayerWorld();
    if (!world || !g_uiDamageStat.GetForm()) return false;
    world->Show();
    user = GetGameWorld()->CreateUser();
    SetUser(user);
    std::vector<STeamStatEntry>& entries = user->GetTeamStat(0);
    for (int i = 0; i < kRows; ++i) {
      STeamStatEntry e;
      e.dbid = uint64_t(i + 1);
      e.name = "member" + std::to_string(i);
      // Amounts on both sides of the thousands cell, in no order.
      e.total = (i * 7919) % 5000;
      entries.push_back(e);
    }
    for (CUiDamageStat::Widget w : {CUiDamageStat::W_VALUE, CUiDamageStat::W_TYPE_TEAM}) {
      ui::EvUiWidget* widget = g_uiDamageStat.GetWidget(w);
      widget->m_OnLClick.Fire(widget, nullptr);
    }
    g_uiDamageStat.GetTableCombo()->Select(0);
    return true;
  }
  void Stop() {
    SetUser(nullptr);
    TearDown();
  }
  CGameUser* user = nullptr;
};

Frame* g_frame = nullptr;

void BM_StatRebuild(benchmark::State& state) {
  for (auto _ : state) g_uiDamageStat.Refresh();
  if (g_uiDamageStat.GetListBox()->getLineCount() != kRows) state.SkipWithError("the table has not 40 rows");
}

void BM_FormatCells(benchmark::State& state) {
  const std::vector<STeamStatEntry>& entries = g_frame->user->GetTeamStat(0);
  std::vector<std::string> cells(size_t(kRows) * 3);
  for (auto _ : state) {
    int32_t total = 0;
    for (const STeamStatEntry& e : entries) total += e.total;
    size_t at = 0;
    for (const STeamStatEntry& e : entries) {
      cells[at++] = e.name;
      cells[at++] = CUiDamageStat::AmountText(e.total);
      cells[at++] = CUiDamageStat::ShareText(e.total, total);
    }
    benchmark::DoNotOptimize(cells.data());
  }
}

BENCHMARK(BM_StatRebuild);
BENCHMARK(BM_FormatCells);

}  // namespace

int main(int argc, char** argv) {
  Frame frame;
  if (!frame.Start()) {
    std::fprintf(stderr, "the statistics window did not start\n");
    return 1;
  }
  g_frame = &frame;
  const int result = ev_bench::RunWithRatios(
      argc, argv, {{"statistics rebuild of 40 rows vs formatting the cells", "BM_StatRebuild", "BM_FormatCells", 2.0}});
  frame.Stop();
  return result;
}
