// A 5,000-row "items.csv" with its overlay of texts loaded by the item
// table's row reader, against the same two loads through the table template
// with a row reader that reads nothing: the reader's own cost (about sixty
// cells per row, the release columns and the checks) over the template's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "game_bench.h"
#include "shared/gs_item/item_tables.h"

namespace {

constexpr int kRows = 5000;

const char kTitles[] =
    "ID,m_Type,m_Party,m_WeaponType,m_ItemLevel,m_bCanTrade,m_bCanShop,m_bCanDrop,m_bCanDelete,m_bCanBank,"
    "m_bCanSmithing,m_bCountable,m_UseType,Icon,Model,Model_Ultra1,weaponLink,m_iPathNum,m_vstrPathLinks,"
    "m_InitCount,m_MaxCount,m_bNeedLog,m_MaxHardiness,m_Value,DecomposeId,WorstColor,DefaultAttrib,"
    "DefaultAttribNum,InitValue,ReleaseType,TargetType,PublicCDTime,TypeCDId,PoseTime,Special,graph_StartPose,"
    "graph_StartEff,graph_HitEff,graph_Param2,DefaultSkill,bcache,Skills,KeyItem,DropBag\r\n";

const std::string& Base() {
  static const std::string text = [] {
    std::string t = kTitles;
    uint32_t x = game_bench::kSeed;
    char line[512];
    for (int id = 1; id <= kRows; ++id) {
      game_bench::NextRandom(&x);
      const bool countable = (x & 3) == 0;
      snprintf(line, sizeof line,
               "%d,%u,%u,%u,%u;%u,1,1,1,1,1,%d,%d,%u,icon_%u,model_%u.koa,model_%u_u1.koa,r_hand,2,trail_a;trail_b,"
               "%d,%d,1,%u,%u,%u,%u,%u;%u,1,,%u,1,1500,%u,500,%u,pose_%u,eff_%u,hit_%u,%u,%u,1,%u;%u,,%u\r\n",
               id, x % 90 + 1, x % 7, x % 5, x % 60, x % 60 + 40, countable ? 0 : 1, countable ? 1 : 0, x % 4,
               x % 900, x % 300, x % 300, countable ? 1 : 0, countable ? 99 : 0, x % 200, x % 99999, x % 40, x % 3,
               x % 500, x % 500 + 1, x % 3 + 1, x % 200, x % 16, x % 50, x % 80, x % 90, x % 8, x % 3000,
               x % 3000, x % 3000 + 1, x % 40);
      t += line;
    }
    return t;
  }();
  return text;
}

const std::string& Overlay() {
  static const std::string text = [] {
    std::string t = "ID,Name,Desc,EquipConditionError1\r\n";
    char line[256];
    for (int id = 1; id <= kRows; ++id) {
      snprintf(line, sizeof line, "%d,\xC7\xE0\xB7\xE6\xBD\xA3 %d,\xD2\xBB\xB0\xD1\xB3\xA4\xBD\xA3 %d,\r\n", id, id, id);
      t += line;
    }
    return t;
  }();
  return text;
}

// The template's own work: keys, records and the two files, no cells read.
class EmptyReaderTable : public CGameResTable<CItemClass> {
 public:
  bool ReadRow(const EvTableRow&, CItemClass*, bool) override { return true; }
};

template <class Table>
void LoadBoth(benchmark::State& state) {
  const std::string& base = Base();
  const std::string& overlay = Overlay();
  for (auto _ : state) {
    Table table;
    bool ok = table.LoadFromMemory("items.csv", base.data(), static_cast<int>(base.size()), false, nullptr, nullptr) &&
              table.LoadFromMemory("items_desc.csv", overlay.data(), static_cast<int>(overlay.size()), true, nullptr,
                                   nullptr);
    if (!ok) state.SkipWithError("the table did not load");
    benchmark::DoNotOptimize(table.Find(kRows));
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ItemTableLoad(benchmark::State& state) { LoadBoth<CGameResTableItem>(state); }
void BM_EmptyReaderLoad(benchmark::State& state) { LoadBoth<EmptyReaderTable>(state); }

BENCHMARK(BM_ItemTableLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyReaderLoad)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return game_bench::Main(argc, argv, {{"item table / empty row reader", "BM_ItemTableLoad", "BM_EmptyReaderLoad", 2.0, 1.0, false, true}});
}
