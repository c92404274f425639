// A 2,000-row "business/npc_shop.csv" loaded by the shop system (owners,
// both entry forms, the item and class checks, the copies per owner),
// against the comma table reader walking the same cells and summing their
// numbers: the cost of the shop rules over reading the table plainly.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_text_util.h"
#include "ev_bench_ratio.h"
#include "game_bench.h"
#include "shared/gs_business/csv_table_reader.h"
#include "shared/gs_business/gs_business.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_test_system.h"

class CGameSystemBusinessBench : public CGameSystemBusiness {
  EV_OBJECT_DECLARE(CGameSystemBusinessBench)

 public:
  void Exit() override {}
  int32_t Query(int32_t, int32_t) override { return 0; }
};
EV_OBJECT_IMPLEMENT(CGameSystemBusinessBench, CGameSystemBusiness, 0, nullptr)

namespace {

constexpr int kRows = 2000;
constexpr int kItems = 200;
const char kFile[] = "npc_shop.csv";

void WriteShops() {
  std::ofstream out(kFile);
  out << "ID,Name,OwnerID,SaleAgio,LimitItems,SaleItems\n";
  uint32_t x = game_bench::kSeed;
  for (int id = 1; id <= kRows; ++id) {
    game_bench::NextRandom(&x);
    out << id << ",Shop " << id << "," << id << ";" << id + kRows << "," << 1 + x % 3 << ",\"";
    for (int i = 0; i < 4; ++i)
      out << (i ? ";" : "") << 1000 + (x >> i) % kItems << (i % 2 ? ",3,3600,1,0" : "") << ":" << i + 1 << ":" << i;
    out << "\",\"";
    for (int i = 0; i < 8; ++i) out << (i ? ";" : "") << 1000 + (x >> (i + 4)) % kItems << (i % 3 ? "" : ",0,0,2,0");
    out << "\"\n";
  }
}

void BM_ShopTableLoad(benchmark::State& state) {
  for (auto _ : state) {
    CGameSystemBusinessBench shops;
    if (!shops.LoadNpcShops(kFile)) state.SkipWithError("the shops did not load");
    benchmark::DoNotOptimize(shops.FindNpcShop(kRows));
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// The same cells read through the reader, their numbers split and summed.
void BM_ShopCellsPlain(benchmark::State& state) {
  std::vector<int> numbers;
  for (auto _ : state) {
    CCsvTableReader reader;
    if (!reader.Open(kFile, "ID", "table")) state.SkipWithError("the table did not open");
    int64_t sum = 0;
    for (int i = 0; i < reader.GetRowCount(); ++i) {
      numbers.clear();
      for (const char* title : {"ID", "OwnerID", "SaleAgio", "LimitItems", "SaleItems"})
        EvStrSplitInt(reader.GetCell(i, title), ";:,", numbers, true);
      std::string name = reader.GetCell(i, "Name");
      for (int n : numbers) sum += n;
      sum += static_cast<int64_t>(name.size());
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_ShopTableLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShopCellsPlain)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  char dir[] = "/tmp/shop_bench_XXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) return 1;
  if (!evBaseInit("+[base.engine]\n[base]\nName = bench\n", nullptr, nullptr)) return 1;
  WriteShops();
  int rc = 1;
  {
    SItemTestSystem items;
    if (items.Start()) {
      for (int id = 1000; id < 1000 + kItems; ++id) items.AddClass(static_cast<uint16_t>(id), 1, 6);
      ev_bench::RunOptions options;
      options.interleave = true;
      rc = ev_bench::RunWithRatios(argc, argv,
                                   {{"shop table / cells read plainly", "BM_ShopTableLoad", "BM_ShopCellsPlain", 2.0}},
                                   options);
    }
  }
  evBaseExit();
  std::filesystem::remove_all(dir);
  return rc;
}
