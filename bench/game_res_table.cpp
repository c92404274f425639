// A 20,000-row resource table loaded through the table template (title row,
// keys, records, a row reader reading five columns) against the engine's CSV
// load of the same bytes, which only splits them into cells (so the line is
// a share, not a ratio). After the runs the program checks that loads leave
// the heap in use as it was (a repetition slower than the one before is the
// machine's load, not state kept between runs) and fails when they do not.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/data/ev_archive.h"
#include "base/data/ev_table.h"
#include "game_bench.h"
#include "shared/misc/game_res_table.h"

namespace {

constexpr int kRows = 20000;

const std::string& Table() {
  static const std::string text = [] {
    std::string t = "ID,Name,Level,Price,Icon,Desc\r\n";
    uint32_t x = game_bench::kSeed;
    char line[256];
    for (int id = 1; id <= kRows; ++id) {
      game_bench::NextRandom(&x);
      snprintf(line, sizeof line, "%d,item_%u,%u,%u,icon/%u.dds,\xD2\xBB\xB0\xD1\xC6\xD5\xCD\xA8\xB5\xC4\xB5\xB6 %u\r\n",
               id, x % 100000, x % 60, x % 99999, x % 700, x & 0xFFFF);
      t += line;
    }
    return t;
  }();
  return text;
}

struct SItem {
  std::string name;
  int level = 0;
  int price = 0;
  std::string icon;
  std::string desc;
};

class ItemTable : public CGameResTable<SItem> {
 public:
  bool ReadRow(const EvTableRow& row, SItem* item, bool overlay) override {
    (void)overlay;
    const ev_base::EvTable* t = row.GetTable();
    const int line = row.GetLine();
    item->name = t->GetByTitle(line, "Name");
    item->level = atoi(t->GetByTitle(line, "Level"));
    item->price = atoi(t->GetByTitle(line, "Price"));
    item->icon = t->GetByTitle(line, "Icon");
    item->desc = t->GetByTitle(line, "Desc");
    return true;
  }
};

void BM_ResTableLoad(benchmark::State& state) {
  const std::string& text = Table();
  for (auto _ : state) {
    ItemTable table;
    bool ok = table.LoadFromMemory("items.csv", text.data(), static_cast<int>(text.size()), false,
                                   nullptr, nullptr);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(table.Find(kRows));
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// The engine's own load of the same bytes, kept out of line.
__attribute__((noinline)) bool CsvLoad(ev_base::EvCsv& table, const std::string& text) {
  ev_base::EvMemoryArchive ar(text.data(), static_cast<int>(text.size()));
  return table.LoadArchive(&ar);
}

void BM_EngineCsvLoad(benchmark::State& state) {
  const std::string& text = Table();
  for (auto _ : state) {
    ev_base::EvCsv table;
    bool ok = CsvLoad(table, text);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(table.GetCell(table.m_iLineCount - 1, 0));
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_ResTableLoad)->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK(BM_EngineCsvLoad)->Unit(benchmark::kMillisecond)->Repetitions(9);

// Bytes held in the heap after loads of the table: a load must leave
// nothing behind, or each repetition would start from a larger heap.
size_t HeldAfterLoads(int loads) {
  const std::string& text = Table();
  for (int i = 0; i < loads; ++i) {
    ItemTable table;
    if (!table.LoadFromMemory("items.csv", text.data(), static_cast<int>(text.size()), false, nullptr, nullptr))
      return SIZE_MAX;
  }
  return mallinfo2().uordblks;
}

}  // namespace

int main(int argc, char** argv) {
  ev_bench::RunOptions options;
  size_t before = 0, after = 0;
  options.consistent = [&before, &after] {
    // Measured after the runs, when every lazily made table already exists.
    before = HeldAfterLoads(1);
    after = HeldAfterLoads(20);
    std::printf("heap in use after 1 load: %zu bytes, after 20 more: %zu bytes\n", before, after);
    return after != SIZE_MAX && after <= before + 4096;
  };
  return game_bench::Main(argc, argv,
                          {{"resource table / engine CSV load", "BM_ResTableLoad", "BM_EngineCsvLoad", 0, 1.0, true}},
                          options);
}
