// An "items.csv" of 1,000, 5,000 or 20,000 rows with its overlay of texts
// loaded by the item table's row reader, against the same two loads through
// the table template with a row reader that reads nothing: the reader's own
// cost (about sixty cells per row, the release columns and the checks) over
// the template's, at sizes whose records fit the caches and sizes whose
// records do not.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "game_bench.h"
#include "shared/gs_item/item_tables.h"

namespace {

const char kTitles[] =
    "ID,m_Type,m_Party,m_WeaponType,m_ItemLevel,m_bCanTrade,m_bCanShop,m_bCanDrop,m_bCanDelete,m_bCanBank,"
    "m_bCanSmithing,m_bCountable,m_UseType,Icon,Model,Model_Ultra1,weaponLink,m_iPathNum,m_vstrPathLinks,"
    "m_InitCount,m_MaxCount,m_bNeedLog,m_MaxHardiness,m_Value,DecomposeId,WorstColor,DefaultAttrib,"
    "DefaultAttribNum,InitValue,ReleaseType,TargetType,PublicCDTime,TypeCDId,PoseTime,Special,graph_StartPose,"
    "graph_StartEff,graph_HitEff,graph_Param2,DefaultSkill,bcache,Skills,KeyItem,DropBag\r\n";

// The two files of `rows` rows, made once for each size.
std::string MakeBase(int rows) {
  std::string t = kTitles;
  uint32_t x = game_bench::kSeed;
  char line[512];
  for (int id = 1; id <= rows; ++id) {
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
}

std::string MakeOverlay(int rows) {
  std::string t = "ID,Name,Desc,EquipConditionError1\r\n";
  char line[256];
  for (int id = 1; id <= rows; ++id) {
    snprintf(line, sizeof line, "%d,\xC7\xE0\xB7\xE6\xBD\xA3 %d,\xD2\xBB\xB0\xD1\xB3\xA4\xBD\xA3 %d,\r\n", id, id, id);
    t += line;
  }
  return t;
}

const std::string& Base(int rows) {
  static std::map<int, std::string> texts;
  std::string& text = texts[rows];
  if (text.empty()) text = MakeBase(rows);
  return text;
}

const std::string& Overlay(int rows) {
  static std::map<int, std::string> texts;
  std::string& text = texts[rows];
  if (text.empty()) text = MakeOverlay(rows);
  return text;
}

// The template's own work: keys, records and the two files, no cells read.
class EmptyReaderTable : public CGameResTable<CItemClass> {
 public:
  bool ReadRow(const EvTableRow&, CItemClass*, bool) override { return true; }
};

template <class Table>
void LoadBoth(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const std::string& base = Base(rows);
  const std::string& overlay = Overlay(rows);
  for (auto _ : state) {
    Table table;
    bool ok = table.LoadFromMemory("items.csv", base.data(), static_cast<int>(base.size()), false, nullptr, nullptr) &&
              table.LoadFromMemory("items_desc.csv", overlay.data(), static_cast<int>(overlay.size()), true, nullptr,
                                   nullptr);
    if (!ok) state.SkipWithError("the table did not load");
    benchmark::DoNotOptimize(table.Find(rows));
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

void BM_ItemTableLoad(benchmark::State& state) { LoadBoth<CGameResTableItem>(state); }
void BM_EmptyReaderLoad(benchmark::State& state) { LoadBoth<EmptyReaderTable>(state); }

BENCHMARK(BM_ItemTableLoad)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyReaderLoad)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return game_bench::Main(
      argc, argv,
      {{"item table 1000 rows / empty row reader", "BM_ItemTableLoad/1000", "BM_EmptyReaderLoad/1000", 2.0, 1.0, false, true},
       {"item table / empty row reader", "BM_ItemTableLoad/5000", "BM_EmptyReaderLoad/5000", 2.0, 1.0, false, true},
       {"item table 20000 rows / empty row reader", "BM_ItemTableLoad/20000", "BM_EmptyReaderLoad/20000", 2.0, 1.0, false,
        true}});
}
