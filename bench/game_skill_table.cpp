// A 2,000-row "skills.csv" with its overlay of texts loaded by the skill
// table's row reader, against the same two loads through the table template
// with a row reader that reads nothing: the reader's own cost (its columns,
// the expressions it compiles and the presentation records it attaches)
// over the template's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "game_bench.h"
#include "shared/gs_skill/skill_class.h"

namespace {

constexpr int kRows = 2000;

const char kTitles[] =
    "ID,SkillType,NeedWeaponType,SkillParty,SkillMaxLevel,IsPassive,IsTalent,m_TalentMaxLevel,m_bTalentOverlay,"
    "EnhanceTalents,TalentCategory,TalentSubCategory,StudyNeedCategoryPoints,SkillStudyNeedLev,UseMp,"
    "ReleaseCondition,ReleaseType,PreTime,TargetType,Benefit,TargetCount,MaxTargetRange,DamageMinMax,CDTime,"
    "PublicCDTime,DmgType,Special,Icon\r\n";

const std::string& Base() {
  static const std::string text = [] {
    std::string t = kTitles;
    uint32_t x = game_bench::kSeed;
    char line[512];
    for (int id = 1; id <= kRows; ++id) {
      game_bench::NextRandom(&x);
      const bool talent = (x & 7) == 0;
      snprintf(line, sizeof line,
               "%d,%u,%u;%u,%u,%u,0,%d,%d,0,%s,%u,%u,%u,1;5;10;15;20,%u,%u > 1,%u,%u,1,%u,1,%u,%u;%u,%u,1000,%u,"
               "%u,icon_%d\r\n",
               id, talent ? 0 : 2, x % 5, x % 7, x % 6, x % 10 + 1, talent ? 1 : 0, talent ? 3 : 0,
               talent ? (id > 1 ? "1" : "") : "", talent ? x % 12 + 1 : 0, talent ? x % 4 + 1 : 0, x % 20, x % 90,
               x % 3, x % 3 + 1, x % 3000, x % 2, x % 30, x % 100 + 10, x % 200 + 110, x % 9000, x % 6,
               x % 16, id);
      t += line;
    }
    return t;
  }();
  return text;
}

const std::string& Overlay() {
  static const std::string text = [] {
    std::string t = "ID,Name,Desc,UseConditionErrors1,TargetConditionError1\r\n";
    char line[256];
    for (int id = 1; id <= kRows; ++id) {
      snprintf(line, sizeof line, "%d,\xD6\xD8\xBB\xF7 %d,\xD3\xC3\xC1\xA6\xD2\xBB\xBB\xF7 %d,,\r\n", id, id, id);
      t += line;
    }
    return t;
  }();
  return text;
}

// The template's own work: keys, records and the two files, no cells read.
class EmptyReaderTable : public CGameResTable<CSkillClass> {
 public:
  bool ReadRow(const EvTableRow&, CSkillClass*, bool) override { return true; }
};

template <class Table>
void LoadBoth(benchmark::State& state) {
  const std::string& base = Base();
  const std::string& overlay = Overlay();
  // Every skill finds its presentation record, as the sample data's do.
  GetSkillPresentParams().assign(1, SSkillPresentParam());
  for (int id = 2; id <= kRows; ++id) {
    GetSkillPresentParams().emplace_back();
    GetSkillPresentParams().back().ID = id;
  }
  GetSkillPresentParams()[0].ID = 1;
  for (auto _ : state) {
    Table table;
    bool ok = table.LoadFromMemory("skills.csv", base.data(), static_cast<int>(base.size()), false, nullptr, nullptr) &&
              table.LoadFromMemory("skills_desc.csv", overlay.data(), static_cast<int>(overlay.size()), true, nullptr,
                                   nullptr);
    if (!ok) state.SkipWithError("the table did not load");
    benchmark::DoNotOptimize(table.Find(kRows));
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_SkillTableLoad(benchmark::State& state) { LoadBoth<CGameResTableSkill>(state); }
void BM_EmptyReaderLoad(benchmark::State& state) { LoadBoth<EmptyReaderTable>(state); }

BENCHMARK(BM_SkillTableLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyReaderLoad)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return game_bench::Main(argc, argv, {{"skill table / empty row reader", "BM_SkillTableLoad", "BM_EmptyReaderLoad", 3.0, 1.0, false, true}});
}
