// The item tables' rows, the item system's start-up from its files, and the
// create-string readers.
#include "item_rules_support.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "base/core/ev_text_util.h"
#include "shared/gs_creature/cre_data.h"
#include "shared/gs_creature/item_formulas.h"
#include "shared/gs_item/create_string.h"
#include "shared/gs_item/item_tables.h"
#include "shared/gs_item/soul_flash_class.h"

namespace {

using namespace rulestest;

const char kItemTitles[] =
    "ID,m_Type,m_Party,m_ItemLevel,m_bCountable,m_InitCount,m_MaxCount,m_iPathNum,m_vstrPathLinks,"
    "DefaultAttrib,Special,ReleaseType,graph_MissileType,graph_MissileParam,graph_Param2,Skills\n";

class ItemTablesTest : public RulesTest {
 protected:
  // Loads the item rows under the standard titles; the table is kept.
  bool LoadItems(const std::string& rows) {
    table.reset(new CGameResTableItem());
    const std::string text = kItemTitles + rows;
    return table->LoadFromMemory("items.csv", text.data(), static_cast<int>(text.size()), false, nullptr, nullptr);
  }
  template <class Table>
  static bool LoadInto(Table& t, const std::string& text) {
    return t.LoadFromMemory("t.csv", text.data(), static_cast<int>(text.size()), false, nullptr, nullptr);
  }
  std::unique_ptr<CGameResTableItem> table;
};

TEST_F(ItemTablesTest, ItemLevelsTakeOneOrTwoNumbers) {
  const struct {
    const char* cell;
    bool ok;
    int32_t min, max;
  } cases[] = {{"", true, 0, 99}, {"5", true, 5, 99}, {"5;10", true, 5, 10}, {"5;", true, 5, 99}, {"1;2;3", false, 0, 0}};
  for (const auto& c : cases) {
    ASSERT_EQ(LoadItems(std::string("7,1,0,") + c.cell + ",0,0,0,0,,,0\n"), c.ok) << c.cell;
    if (!c.ok) continue;
    const CItemClass* item = table->Find(7);
    ASSERT_NE(item, nullptr) << c.cell;
    EXPECT_EQ(item->m_MinLevel, c.min) << c.cell;
    EXPECT_EQ(item->m_MaxLevel, c.max) << c.cell;
  }
}

TEST_F(ItemTablesTest, RowChecksOfPathLinksCountsAndIds) {
  const struct {
    const char* row;
    bool ok;
  } cases[] = {
      {"7,1,0,1,0,0,0,2,a;;b,,0", true},   // the empty part is dropped
      {"7,1,0,1,0,0,0,2,a,,0", false},     // one link for two
      {"7,30,0,1,1,0,5,0,,,0", false},     // a stack of none
      {"7,30,0,1,1,1,256,0,,,0", false},   // larger than a byte
      {"7,30,0,1,1,5,4,0,,,0", false},     // largest below the first
      {"7,30,0,1,1,1,1,0,,,0", true},
      {"7,30,0,1,0,0,0,0,,,0", true},      // not countable: no count checks
      {"40000,1,0,1,0,0,0,0,,,0", false},  // negative in 16 bits
      {"7,1,0,1,0,0,0,0,,,16", false},     // release Special beyond 15
  };
  for (const auto& c : cases) EXPECT_EQ(LoadItems(std::string(c.row) + "\n"), c.ok) << c.row;
  EXPECT_TRUE(Logged("ERRO ReleaseParam Special Error!\n")) << All();
}

TEST_F(ItemTablesTest, ListsKeepOrDropTheirEmptyParts) {
  ASSERT_TRUE(LoadItems("1,1,0,1,0,0,0,0,,,0,,,,,4;;5\n2,1,0,1,0,0,0,0,,12;,0\n3,1,0,1,0,0,0,0,,12;;5,0\n")) << All();
  EXPECT_TRUE(table->Find(1)->m_DefaultAttrib.empty());
  EXPECT_EQ(table->Find(1)->m_Skills, (std::vector<int32_t>{4, 5}));
  EXPECT_EQ(table->Find(2)->m_DefaultAttrib, (std::vector<int32_t>{12}));
  EXPECT_EQ(table->Find(3)->m_DefaultAttrib, (std::vector<int32_t>{12, 0, 5}));
}

// Each release type's stages, the types outside 1 to 3 (read as atoi reads
// them) giving none.
TEST_F(ItemTablesTest, EachReleaseTypeGivesItsStages) {
  struct Case {
    const char* type;
    bool preAction, loading, launch;
  };
  const Case cases[] = {{"", false, false, false},   {"0", false, false, false},    {"1", false, false, true},
                        {"2", true, false, true},    {"3", false, true, false},     {"4", false, false, false},
                        {"-1", false, false, false}, {"-3", false, false, false},   {"2x", true, false, true},
                        {"03", false, true, false},  {"65539", false, false, false}};
  std::string rows;
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    rows += std::to_string(i + 1) + ",1,0,1,0,0,0,0,,,0," + cases[i].type + "\n";
  ASSERT_TRUE(LoadItems(rows)) << All();
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    SCOPED_TRACE(cases[i].type);
    const CItemClass* c = table->Find(static_cast<int>(i + 1));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_ReleaseParam.HasPreAction, cases[i].preAction);
    EXPECT_EQ(c->m_ReleaseParam.HasLoading, cases[i].loading);
    EXPECT_EQ(c->m_ReleaseParam.HasLaunch, cases[i].launch);
  }
}

TEST_F(ItemTablesTest, TheRowCarriesItsPresentationAndTheOverlayItsTexts) {
  ASSERT_TRUE(LoadItems("9,1,0,1,0,0,0,0,,,3,2,1,500;1;2;3;4;5,5\n8,1,0,1,0,0,0,0,,,0,3,1,500;1,6\n")) << All();
  const SReleaseParam& release = table->Find(9)->m_ReleaseParam;
  EXPECT_TRUE(release.HasPreAction && release.HasLaunch && !release.HasLoading);
  EXPECT_EQ(release.Special, 3);
  ASSERT_EQ(release.PresentParams.size(), 1u);
  EXPECT_FLOAT_EQ(release.PresentParams[0].graph_MissileParam[0], 0.5f);
  EXPECT_FLOAT_EQ(release.PresentParams[0].graph_MissileParam[5], 5.0f);
  EXPECT_EQ(release.PresentParams[0].graph_Param2, 0);  // 5 is a retired move mode
  EXPECT_EQ(table->Find(8)->m_ReleaseParam.PresentParams[0].graph_Param2, 6);
  EXPECT_TRUE(Logged("ERRO SReleaseParam::LoadFromLine: parse 子弹参数 error.\n")) << All();
  const std::string overlay = "ID,Name,Desc,EquipConditionError2,TargetConditionError1\n9,Bow,Long bow,too weak,no target\n77,None,\n";
  ASSERT_TRUE(table->LoadFromMemory("items_desc.csv", overlay.data(), static_cast<int>(overlay.size()), true, nullptr, nullptr));
  const CItemClass* bow = table->Find(9);
  EXPECT_EQ(bow->m_Name, "Bow");
  EXPECT_EQ(bow->m_EquipConditionErrors, (std::vector<std::string>{"", "too weak", ""}));
  EXPECT_EQ(bow->m_ReleaseParam.TargetConditionErrors, (std::vector<std::string>{"no target", "", ""}));
  EXPECT_EQ(table->Find(8)->m_Name, "");
  EXPECT_EQ(table->Find(77), nullptr);
}

// Templates view their texts where their table keeps them: copies taken
// from a table keep their texts when the table is reloaded and ended (a
// dangling view shows under a memory checker, and as wrong texts).
TEST_F(ItemTablesTest, CopiesOfTemplatesKeepTheirTextsAfterTheirTableIsReloadedAndEnded) {
  const char titles[] = "ID,m_ItemLevel,Icon,Model,Model_Ultra1,m_iPathNum,m_vstrPathLinks,graph_StartPose,graph_HitEff\n";
  const auto rows = [&](const std::string& tag) {
    return titles + std::string("5,1,icon_") + tag + ",m_" + tag + ",model_" + tag +
           "_of_more_than_sixteen.koa,2,tip_" + tag + ";root,pose_" + tag + ",hit_" + tag + "\n";
  };
  const auto expectTexts = [](const CItemClass& c, const std::string& tag) {
    EXPECT_EQ(c.m_Icon, "icon_" + tag);
    EXPECT_EQ(c.m_Models[0], "m_" + tag);
    EXPECT_EQ(c.m_Models[1], "model_" + tag + "_of_more_than_sixteen.koa");
    EXPECT_EQ(c.m_vstrPathLinks, (std::vector<std::string>{"tip_" + tag, "root"}));
    EXPECT_EQ(c.m_Name, "name_" + tag);
    // A row read again appends its record to those of the first reading.
    ASSERT_FALSE(c.m_ReleaseParam.PresentParams.empty());
    EXPECT_EQ(c.m_ReleaseParam.PresentParams.back().graph_StartPose, "pose_" + tag);
    EXPECT_EQ(c.m_ReleaseParam.PresentParams.back().graph_HitEff, "hit_" + tag);
    EXPECT_EQ(c.m_ReleaseParam.PresentParams.front().graph_StartPose, "pose_a");
  };
  const auto overlay = [](const std::string& tag) { return "ID,Name\n5,name_" + tag + "\n"; };
  std::unique_ptr<CGameResTableItem> items(new CGameResTableItem());
  ASSERT_TRUE(LoadInto(*items, rows("a"))) << All();
  const std::string first = overlay("a");
  ASSERT_TRUE(items->LoadFromMemory("d.csv", first.data(), static_cast<int>(first.size()), true, nullptr, nullptr));
  // Read as constant, so that no list takes records of its own.
  const CItemClass* const item = items->Find(5);
  ASSERT_TRUE(item->m_Icon.IsView());
  ASSERT_TRUE(item->m_ReleaseParam.PresentParams[0].graph_StartPose.IsView());
  const CItemClass copy = *item;
  const SReleaseParam release = item->m_ReleaseParam;
  EXPECT_TRUE(release.PresentParams[0].graph_StartPose.IsView());  // shared with the template
  const SSkillPresentParam present = item->m_ReleaseParam.PresentParams[0];
  // Written through, a list takes records (and texts) of its own.
  SReleaseParam changed = item->m_ReleaseParam;
  changed.PresentParams[0].graph_StartEff = "eff_own";
  EXPECT_FALSE(changed.PresentParams[0].graph_StartPose.IsView());
  EXPECT_FALSE(copy.m_Icon.IsView());
  EXPECT_FALSE(present.graph_StartPose.IsView());

  // The same table read again: its template reads the new texts, the copies the old.
  ASSERT_TRUE(LoadInto(*items, rows("b"))) << All();
  const std::string second = overlay("b");
  ASSERT_TRUE(items->LoadFromMemory("d.csv", second.data(), static_cast<int>(second.size()), true, nullptr, nullptr));
  expectTexts(*item, "b");
  EXPECT_EQ(item->m_ReleaseParam.PresentParams.size(), 2u);
  expectTexts(copy, "a");
  EXPECT_EQ(copy.m_ReleaseParam.PresentParams.size(), 1u);
  const CItemClass reloaded = *item;
  items.reset();
  // A table churning the allocator over the freed blocks.
  ASSERT_TRUE(LoadItems("7,1,0,1,0,0,0,0,,,0,1,0,,0\n"));
  expectTexts(copy, "a");
  expectTexts(reloaded, "b");
  EXPECT_EQ(release.PresentParams[0].graph_StartPose, "pose_a");
  EXPECT_EQ(release.PresentParams[0].graph_HitEff, "hit_a");
  EXPECT_EQ(present.graph_StartPose, "pose_a");
  EXPECT_EQ(changed.PresentParams[0].graph_StartPose, "pose_a");
  EXPECT_EQ(changed.PresentParams[0].graph_StartEff, "eff_own");
}

TEST_F(ItemTablesTest, PresentationRecordsOfManyRowsReadAsFreshOnesAndStayApart) {
  // More rows than the records kept together in one block, and a repeated id.
  const int rows = 150;
  auto param2Of = [](int id) { return id % 7; };
  std::string text;
  for (int id = 1; id <= rows; ++id)
    text += std::to_string(id) + ",1,0,1,0,0,0,0,,,0,1," + (id % 2 ? "1," : "0,") + std::to_string(id * 10) +
            ";1;2;3;4;5," + std::to_string(param2Of(id)) + ",\n";
  text += "9,1,0,1,0,0,0,0,,,0,1,0,,3,\n";
  ASSERT_TRUE(LoadItems(text)) << All();
  const SSkillPresentParam fresh;
  for (int id = 1; id <= rows; ++id) {
    SCOPED_TRACE(id);
    const CItemClass* item = table->Find(id);
    ASSERT_NE(item, nullptr);
    const CPresentParamList& list = item->m_ReleaseParam.PresentParams;
    ASSERT_EQ(list.size(), id == 9 ? 2u : 1u);
    const SSkillPresentParam& p = list[0];
    const int param2 = param2Of(id) == 4 || param2Of(id) == 5 ? 0 : param2Of(id);
    EXPECT_EQ(p.graph_Param2, param2);
    EXPECT_EQ(p.graph_MissileType, id % 2 ? 1 : 0);
    EXPECT_FLOAT_EQ(p.graph_MissileParam[0], id % 2 ? id * 10 / 1000.0f : 0.0f);
    EXPECT_FLOAT_EQ(p.graph_MissileParam[5], id % 2 ? 5.0f : 0.0f);
    // What the row does not name is as in a record just made.
    EXPECT_EQ(p.ID, fresh.ID);
    EXPECT_EQ(p.Sex, fresh.Sex);
    EXPECT_EQ(p.WeaponType, fresh.WeaponType);
    EXPECT_EQ(p.graph_StartPose, fresh.graph_StartPose);
    EXPECT_EQ(p.graph_HitEff, fresh.graph_HitEff);
    EXPECT_EQ(p.graph_FlyMWEff, fresh.graph_FlyMWEff);
    EXPECT_EQ(p.bcache, fresh.bcache);
  }
  // The repeated row added a record of its own after the first row's.
  EXPECT_EQ(table->Find(9)->m_ReleaseParam.PresentParams[1].graph_Param2, 3);
  EXPECT_EQ(table->Find(9)->m_ReleaseParam.PresentParams[1].graph_MissileType, 0);
  // A record changed through one item leaves its neighbours alone.
  CItemClass* first = table->Find(1);
  first->m_ReleaseParam.PresentParams[0].graph_Param2 = 42;
  first->m_ReleaseParam.PresentParams[0].graph_HitEff = "hit";
  EXPECT_EQ(table->Find(1)->m_ReleaseParam.PresentParams[0].graph_Param2, 42);
  EXPECT_EQ(table->Find(2)->m_ReleaseParam.PresentParams[0].graph_Param2, param2Of(2));
  EXPECT_EQ(table->Find(2)->m_ReleaseParam.PresentParams[0].graph_HitEff, "");
  // A list handed on outlives the table that read it.
  const CPresentParamList kept = table->Find(3)->m_ReleaseParam.PresentParams;
  table.reset();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].graph_Param2, param2Of(3));
  EXPECT_FLOAT_EQ(kept[0].graph_MissileParam[0], 0.03f);
}

// Number cells and number lists read as atoi and the splitter read them,
// whatever stands in the cell: signs, blanks, letters after digits, ten
// digits or more, nothing.
TEST_F(ItemTablesTest, BadNumberCellsReadAsTheCReadersReadThem) {
  const char* const cells[] = {"",   "7",         "-3",         "12x",         "+4",  "007",
                               "abc", "123456789", "1234567890", "99999999999", "3.9", "40000"};
  for (const char* v : cells) {
    SCOPED_TRACE(v);
    const std::string list = std::string(v) + ";" + v;
    const std::string text = std::string("ID,m_Party,m_MaxHardiness,m_bCanTrade,ModelDiff,DefaultAttrib,Skills,") +
                             "m_ItemLevel,Special,graph_Param2,graph_LoadingEffTick\n5," + v + "," + v + "," + v + "," +
                             v + "," + list + "," + list + ";," + v + ",0," + v + "," + v + "\n";
    table.reset(new CGameResTableItem());
    const int level = atoi(v);
    ASSERT_TRUE(table->LoadFromMemory("items.csv", text.data(), static_cast<int>(text.size()), false, nullptr,
                                      nullptr))
        << All();
    const CItemClass* c = table->Find(5);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_Party, atoi(v));
    EXPECT_EQ(c->m_MaxHardiness, static_cast<int16_t>(atoi(v)));
    EXPECT_EQ(c->m_bCanTrade, atoi(v) != 0);
    EXPECT_EQ(c->m_ModelDiff, atoi(v));
    EXPECT_EQ(c->m_MinLevel, level);
    EXPECT_EQ(c->m_MaxLevel, 99);
    std::vector<int> attribs, skills;
    EvStrSplitInt(list.c_str(), ";", attribs, false);
    EvStrSplitInt((list + ";").c_str(), ";", skills, true);
    EXPECT_EQ(c->m_DefaultAttrib, std::vector<int32_t>(attribs.begin(), attribs.end()));
    EXPECT_EQ(c->m_Skills, std::vector<int32_t>(skills.begin(), skills.end()));
    const SSkillPresentParam& p = c->m_ReleaseParam.PresentParams[0];
    const int param2 = atoi(v) == 4 || atoi(v) == 5 ? 0 : atoi(v);
    EXPECT_EQ(p.graph_Param2, param2);
    EXPECT_EQ(p.graph_LoadingEffTick, atoi(v));
  }
}

// Every number and flag column of an item row, each row given a mix of
// plain, long, signed, spaced and malformed cells, reads as the C reader
// reads its cell, in its own field: a reader that read one column into
// another's field, or read a cell past its end, shows here. A row whose
// counts or path links break the table is refused as the checks say.
TEST_F(ItemTablesTest, EveryNumberColumnReadsAsTheCReaderReadsItsCell) {
  using Item = CItemClass;
  enum Kind { INT, SHORT, BYTE, SIGNED_BYTE, FLAG };
  struct Column {
    const char* title;
    Kind kind;
    std::function<int64_t(const Item&)> field;
  };
  const std::vector<Column> columns = {
      {"m_Type", SHORT, [](const Item& c) { return c.m_Type; }},
      {"m_Party", INT, [](const Item& c) { return c.m_Party; }},
      {"m_WeaponType", INT, [](const Item& c) { return c.m_WeaponType; }},
      {"m_bCanTrade", FLAG, [](const Item& c) { return c.m_bCanTrade; }},
      {"m_bCanShop", FLAG, [](const Item& c) { return c.m_bCanShop; }},
      {"m_bCanDrop", FLAG, [](const Item& c) { return c.m_bCanDrop; }},
      {"m_bCanDelete", FLAG, [](const Item& c) { return c.m_bCanDelete; }},
      {"m_bCanBank", FLAG, [](const Item& c) { return c.m_bCanBank; }},
      {"m_bCanSmithing", FLAG, [](const Item& c) { return c.m_bCanSmithing; }},
      {"m_bCountable", FLAG, [](const Item& c) { return c.m_bCountable; }},
      {"m_bTaskItem", FLAG, [](const Item& c) { return c.m_bTaskItem; }},
      {"m_bSingle", FLAG, [](const Item& c) { return c.m_bSingle; }},
      {"m_UseType", INT, [](const Item& c) { return c.m_UseType; }},
      {"ModelDiff", INT, [](const Item& c) { return c.m_ModelDiff; }},
      {"m_bBothHand", FLAG, [](const Item& c) { return c.m_bBothHand; }},
      {"m_iPathNum", INT, [](const Item& c) { return c.m_iPathNum; }},
      {"m_InitCount", SHORT, [](const Item& c) { return c.m_InitCount; }},
      {"m_MaxCount", SHORT, [](const Item& c) { return c.m_MaxCount; }},
      {"m_bConsume", FLAG, [](const Item& c) { return c.m_bConsume; }},
      {"m_bPkDropLock", FLAG, [](const Item& c) { return c.m_bPkDropLock; }},
      {"m_bNeedLog", FLAG, [](const Item& c) { return c.m_bNeedLog; }},
      {"m_MaxHardiness", SHORT, [](const Item& c) { return c.m_MaxHardiness; }},
      {"m_Value", INT, [](const Item& c) { return c.m_Value; }},
      {"m_CardPoints", INT, [](const Item& c) { return c.m_CardPoints; }},
      {"m_bNoDBID", FLAG, [](const Item& c) { return c.m_bNoDBID; }},
      {"DecomposeId", INT, [](const Item& c) { return c.m_DecomposeId; }},
      {"WorstColor", INT, [](const Item& c) { return c.m_WorstColor; }},
      {"DefaultAttribNum", BYTE, [](const Item& c) { return c.m_DefaultAttribNum; }},
      {"AttribDelta", SIGNED_BYTE, [](const Item& c) { return c.m_AttribDelta; }},
      {"GemmyLevel", INT, [](const Item& c) { return c.m_GemmyLevel; }},
      {"m_IgnoreClientUseCheck", FLAG, [](const Item& c) { return c.m_IgnoreClientUseCheck; }},
      {"DefaultSkill", INT, [](const Item& c) { return c.m_DefaultSkill; }},
      {"bcache", FLAG, [](const Item& c) { return c.m_bCache; }},
      {"DropBag", INT, [](const Item& c) { return c.m_DropBag; }},
      {"TargetType", INT, [](const Item& c) { return c.m_ReleaseParam.TargetType; }},
      {"Benefit", INT, [](const Item& c) { return c.m_ReleaseParam.Benefit; }},
      {"LoadingPeriod", INT, [](const Item& c) { return c.m_ReleaseParam.LoadingPeriod; }},
      {"SearchBenefit", INT, [](const Item& c) { return c.m_ReleaseParam.SearchBenefit; }},
      {"SearchStyle", INT, [](const Item& c) { return c.m_ReleaseParam.SearchStyle; }},
      {"PublicCDTime", INT, [](const Item& c) { return c.m_ReleaseParam.PublicCDTime; }},
      {"ForbiddenTime", INT, [](const Item& c) { return c.m_ReleaseParam.ForbiddenTime; }},
      {"PoseTime", INT, [](const Item& c) { return c.m_ReleaseParam.PoseTime; }},
      {"TypeCDId", INT, [](const Item& c) { return c.m_ReleaseParam.TypeCDId; }},
      {"NoDamage", FLAG, [](const Item& c) { return c.m_ReleaseParam.NoDamage; }},
      {"MuseAttack", FLAG, [](const Item& c) { return c.m_ReleaseParam.MuseAttack; }},
      {"RealDmgTime", INT, [](const Item& c) { return c.m_ReleaseParam.RealDmgTime; }},
      {"AddtionShowParam", INT, [](const Item& c) { return c.m_ReleaseParam.AddtionShowParam; }},
      {"DmgType", INT, [](const Item& c) { return c.m_ReleaseParam.DmgType; }},
      {"bNotCheckAttState", FLAG, [](const Item& c) { return c.m_ReleaseParam.bNotCheckAttState; }},
      {"bDungeonOnly", FLAG, [](const Item& c) { return c.m_ReleaseParam.bDungeonOnly; }},
      {"graph_LoadingEffTick", INT,
       [](const Item& c) { return c.m_ReleaseParam.PresentParams[0].graph_LoadingEffTick; }},
  };
  const char* const cells[] = {"0",     "1",   "7",   "42",  "99",         "100",         "305", "4500",
                               "65535", "65536", "40000", "123456", "1234567", "-3",        "-40000", "+4",
                               "007",   "12x", "abc", "",    " 9",         "2147483647",  "3.9", "99999999999"};
  const size_t kinds = sizeof cells / sizeof cells[0];
  auto expected = [](Kind kind, const char* cell) -> int64_t {
    const int value = atoi(cell);
    switch (kind) {
      case INT: return value;
      case SHORT: return static_cast<int16_t>(value);
      case BYTE: return static_cast<uint8_t>(value);
      case SIGNED_BYTE: return static_cast<int8_t>(value);
      case FLAG: return value != 0;
    }
    return 0;
  };
  std::string titles = "ID,m_ItemLevel,m_vstrPathLinks,Special";
  for (const Column& column : columns) titles += std::string(",") + column.title;
  titles += '\n';
  int loaded = 0, refused = 0;
  for (size_t row = 0; row < 3 * kinds; ++row) {
    // Neighbouring columns, and each column from row to row, get other cells.
    std::vector<const char*> values;
    for (size_t i = 0; i < columns.size(); ++i) values.push_back(cells[(i * 7 + row * 5 + row / kinds) % kinds]);
    auto at = [&](const char* title) -> const char*& {
      for (size_t i = 0; i < columns.size(); ++i)
        if (!strcmp(columns[i].title, title)) return values[i];
      return values.front();
    };
    // Every other row passes the checks of counts and path links.
    if (row % 2) {
      at("m_bCountable") = "0";
      if (static_cast<unsigned>(atoi(at("m_iPathNum"))) > 64) at("m_iPathNum") = "007";
    }
    const int paths = atoi(at("m_iPathNum"));
    std::string links;
    for (int i = 0; paths > 0 && paths <= 64 && i < paths; ++i) links += (i ? ";l" : "l") + std::to_string(i);
    const bool countable = atoi(at("m_bCountable")) != 0;
    const int16_t init = static_cast<int16_t>(atoi(at("m_InitCount")));
    const int16_t max = static_cast<int16_t>(atoi(at("m_MaxCount")));
    const bool ok = (paths == 0 || !links.empty()) && (!countable || (init >= 1 && max <= 255 && max >= init));
    std::string text = titles + "5,3;40," + links + ",0";
    for (const char* v : values) text += std::string(",") + v;
    text += '\n';
    SCOPED_TRACE(text);
    table.reset(new CGameResTableItem());
    ASSERT_EQ(table->LoadFromMemory("items.csv", text.data(), static_cast<int>(text.size()), false, nullptr, nullptr),
              ok)
        << All();
    if (!ok) {
      ++refused;
      EXPECT_EQ(table->Find(5), nullptr);
      continue;
    }
    ++loaded;
    const CItemClass* c = table->Find(5);
    ASSERT_NE(c, nullptr);
    for (size_t i = 0; i < columns.size(); ++i)
      EXPECT_EQ(columns[i].field(*c), expected(columns[i].kind, values[i])) << columns[i].title << " = " << values[i];
  }
  // Both kinds of rows were met.
  EXPECT_GT(loaded, static_cast<int>(kinds));
  EXPECT_GT(refused, 0);
}

// A table's presentation columns are found for each load: a load with other
// columns reads those, and what a table lacks stays as in a record just
// made; a missile type without its parameters is logged as before.
TEST_F(ItemTablesTest, PresentationReadsTheColumnsEachLoadHas) {
  const std::string first =
      "graph_bFlyMWScale,ID,graph_StartPose,graph_FlyMWEff,graph_MissileType,bLaunchHideWeapon,graph_SceneEff\n"
      "1,4,swing,a;b;,1,1,\n";
  const std::string second = "ID,graph_HitEff,graph_MissileParam,graph_PreMWEffLink\n4,spark,500;1;2;3;4;5,x\n";
  const SSkillPresentParam fresh;
  table.reset(new CGameResTableItem());
  ASSERT_TRUE(table->LoadFromMemory("items.csv", first.data(), static_cast<int>(first.size()), false, nullptr,
                                    nullptr))
      << All();
  EXPECT_TRUE(Logged("ERRO SReleaseParam::LoadFromLine: parse 子弹参数 error.\n")) << All();
  const SSkillPresentParam& p = table->Find(4)->m_ReleaseParam.PresentParams[0];
  EXPECT_TRUE(p.graph_bFlyMWScale);
  EXPECT_EQ(p.graph_StartPose, "swing");
  EXPECT_EQ(p.graph_FlyMWEff, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(p.graph_MissileType, 1);
  EXPECT_FLOAT_EQ(p.graph_MissileParam[0], 0.0f);
  EXPECT_TRUE(p.bLaunchHideWeapon);
  EXPECT_EQ(p.graph_SceneEff, fresh.graph_SceneEff);
  EXPECT_EQ(p.graph_HitEff, fresh.graph_HitEff);
  EXPECT_EQ(p.bcache, fresh.bcache);

  lines.clear();
  table.reset(new CGameResTableItem());
  ASSERT_TRUE(table->LoadFromMemory("items.csv", second.data(), static_cast<int>(second.size()), false, nullptr,
                                    nullptr))
      << All();
  EXPECT_FALSE(Logged("ERRO SReleaseParam::LoadFromLine: parse 子弹参数 error.\n")) << All();
  const SSkillPresentParam& q = table->Find(4)->m_ReleaseParam.PresentParams[0];
  EXPECT_EQ(q.graph_HitEff, "spark");
  EXPECT_EQ(q.graph_PreMWEffLink, (std::vector<std::string>{"x"}));
  // No missile type column: the parameters are not read.
  EXPECT_EQ(q.graph_MissileType, 0);
  EXPECT_FLOAT_EQ(q.graph_MissileParam[0], 0.0f);
  EXPECT_EQ(q.graph_StartPose, fresh.graph_StartPose);
  EXPECT_EQ(q.graph_FlyMWEff, fresh.graph_FlyMWEff);
  EXPECT_EQ(q.graph_bFlyMWScale, fresh.graph_bFlyMWScale);
  EXPECT_EQ(q.bLaunchHideWeapon, fresh.bLaunchHideWeapon);
}

// Overlay rows in any order, with unknown, empty and short lines among
// them, each reach their own template (the next line's template is asked
// for ahead of it).
TEST_F(ItemTablesTest, OverlayRowsInAnyOrderReachTheirOwnTemplates) {
  std::string rows;
  for (int id = 1; id <= 20; ++id) rows += std::to_string(id) + ",1,0,1,0,0,0,0,,,0\n";
  ASSERT_TRUE(LoadItems(rows)) << All();
  const int order[] = {7, 3, 99, 20, 0, 1, 12, 5, 6, 19, 2};
  std::string overlay = "Desc,ID,Name,EquipConditionError3\n";
  for (int id : order) {
    if (id == 0)
      overlay += "lost,,nobody,\n";
    else if (id == 6)
      overlay += "short,6\n";
    else
      overlay += "d" + std::to_string(id) + "," + std::to_string(id) + ",n" + std::to_string(id) + ",e" +
                 std::to_string(id) + "\n";
  }
  lines.clear();
  ASSERT_TRUE(table->LoadFromMemory("items_desc.csv", overlay.data(), static_cast<int>(overlay.size()), true,
                                    nullptr, nullptr))
      << All();
  EXPECT_TRUE(Logged("ERRO Res Table 'items_desc.csv': ID lan text '99' not found.\n")) << All();
  for (int id = 1; id <= 20; ++id) {
    SCOPED_TRACE(id);
    const CItemClass* c = table->Find(id);
    ASSERT_NE(c, nullptr);
    const bool named = std::find(std::begin(order), std::end(order), id) != std::end(order) && id != 6;
    EXPECT_EQ(c->m_Name, named ? "n" + std::to_string(id) : "");
    EXPECT_EQ(c->m_Desc, named ? "d" + std::to_string(id) : id == 6 ? "short" : "");
    const bool overlaid = std::find(std::begin(order), std::end(order), id) != std::end(order);
    EXPECT_EQ(c->m_EquipConditionErrors.size(), overlaid ? 3u : 0u);
    if (named) {
      EXPECT_EQ(c->m_EquipConditionErrors[2], "e" + std::to_string(id));
    }
    EXPECT_EQ(c->m_ReleaseParam.TargetConditionErrors.size(), overlaid ? 3u : 0u);
  }
}

TEST_F(ItemTablesTest, PresentationRecordsAreFoundByIdWeaponAndSex) {
  SReleaseParam release;
  auto add = [&](int id, int weapon, int sex, int param2) {
    SSkillPresentParam p;
    p.ID = id, p.WeaponType = weapon, p.Sex = sex, p.graph_Param2 = param2;
    release.PresentParams.push_back(p);
  };
  add(5, 3, 0, 1);
  EXPECT_EQ(release.FindGraphParam(9, 7, 1)->graph_Param2, 1);  // the only record, whatever the keys
  add(5, 0, 1, 2);
  add(5, 0, 0, 3);
  add(5, 4, 1, 4);
  const struct {
    int weapon, sex, param2;  // -1: none
  } cases[] = {{3, 0, 1}, {3, 2, 1}, {4, 1, 4}, {4, 0, 3}, {9, 2, 3}, {9, 1, 2}, {3, 1, 2}};
  for (const auto& c : cases) {
    const SSkillPresentParam* p = release.FindGraphParam(5, c.weapon, c.sex);
    ASSERT_NE(p, nullptr) << c.weapon << " " << c.sex;
    EXPECT_EQ(p->graph_Param2, c.param2) << c.weapon << " " << c.sex;
  }
  EXPECT_EQ(release.FindGraphParam(6, 3, 0), nullptr);
}

TEST_F(ItemTablesTest, AttributesEnterTheListsOfTheirPartiesTypesAndColour) {
  CGameResTableAttribAddtion* attribs = new CGameResTableAttribAddtion();
  ASSERT_TRUE(LoadInto(*attribs,
                       "ID,FactorColor,FactorParty,FactorType,pStr\n"
                       "1,2,,5,1\n2,2,6;2,5;199,2\n3,3,0;3,5,3\n4,1,1;;2,7,4\n5,2,,,5\n6,2,,0;5,6\n"))
      << All();
  CItemAttribTable index;
  index.SetTable(attribs);
  EXPECT_EQ(index.Find(4)->FactorParty, (std::vector<int32_t>{1, 0, 2}));
  EXPECT_EQ(index.Find(2)->FactorParty.size(), 7u);
  EXPECT_NE(index.Find(1)->m_pExprs[2], nullptr);  // "pStr"
  const struct {
    uint32_t party, type, colour;
    std::vector<int> ids;
  } cases[] = {{0, 5, 2, {1, 2}}, {6, 5, 2, {1, 2}}, {2, 199, 2, {2}}, {3, 5, 3, {3}}, {1, 5, 3, {}},
               {0, 7, 1, {4}},    {2, 7, 1, {4}},    {3, 7, 1, {}}};
  for (const auto& c : cases) {
    std::vector<int> got;
    for (const SAttribAddtion* a : index.GetIndexList(c.party, c.type, c.colour)) got.push_back(a->ID);
    EXPECT_EQ(got, c.ids) << c.party << "/" << c.type << "/" << c.colour;
  }
  // Ids 5 and 6 name no type: in no list, found by id.
  ASSERT_NE(index.Find(5), nullptr);
  EXPECT_EQ(index.Find(0), nullptr);
  std::map<int, int> picked;
  for (int i = 0; i < 400; ++i) ++picked[index.PickRandom(0, 5, 2)->ID];
  EXPECT_GT(picked[1], 100);
  EXPECT_GT(picked[2], 100);
  EXPECT_EQ(index.PickRandom(0, 5, 0), nullptr);
  EXPECT_EQ(index.PickRandom(7, 5, 2), nullptr);
  EXPECT_EQ(index.PickRandom(0, 200, 2), nullptr);
}

TEST_F(ItemTablesTest, AttributeRowsWithoutAPlaceInTheIndexFailTheTable) {
  const struct {
    const char* row;
    const char* line;
  } cases[] = {{"1,2,,5;200", "ERRO [Item Attrib Table] Factor Type Must < 200\n"},
               {"65535,2,,5", nullptr},
               {"70000,2,,5", nullptr},  // past 16 bits
               {"-1,2,,5", nullptr},
               {"1,7,,5", "ERRO [Item Attrib Table] Factor Color Must < 7\n"},
               {"1,2,0;7,5", "ERRO [Item Attrib Table] Factor Party Must < 7\n"},
               {"1,2,,5;-1", "ERRO [Item Attrib Table] Factor Type Must >= 0\n"}};
  for (const auto& c : cases) {
    lines.clear();
    CGameResTableAttribAddtion attribs;
    EXPECT_FALSE(LoadInto(attribs, std::string("ID,FactorColor,FactorParty,FactorType\n") + c.row + "\n")) << c.row;
    if (c.line) {
      EXPECT_TRUE(Logged(c.line)) << c.row << All();
    }
  }
}

TEST_F(ItemTablesTest, ComposeDecomposeAndSmithingRows) {
  const std::string compose = "ID,Product,Materials,MaterialNums\n";
  const struct {
    const char* rows;
    bool ok;
  } composeCases[] = {{"1,9,101;102,2;5", true}, {"1,9,0,", true}, {"1,9,0;101,", true},
                      {"1,9,101,", false},       {"65535,9,,", false}};
  for (const auto& c : composeCases) {
    CGameResTableItemCompose t;
    EXPECT_EQ(LoadInto(t, compose + c.rows + "\n"), c.ok) << c.rows;
  }
  CGameResTableItemCompose recipes;
  ASSERT_TRUE(LoadInto(recipes, compose + "1,9,101;102,2;5\n2,9,0;101,\n"));
  EXPECT_EQ(recipes.Find(1)->Materials, (std::vector<int32_t>{101, 102}));
  EXPECT_EQ(recipes.Find(1)->MaterialNums, (std::vector<int32_t>{2, 5}));
  EXPECT_TRUE(recipes.Find(2)->Materials.empty());

  CGameResTableItemDecompose rules;
  ASSERT_TRUE(LoadInto(rules, "ID,Color,Items,Rates\n1,1,,\n"));
  EXPECT_EQ(rules.Find(1)->Items, (std::vector<int32_t>{0}));
  EXPECT_EQ(rules.Find(1)->Rates, (std::vector<float>{0.0f}));
  CGameResTableItemDecompose broken;
  EXPECT_FALSE(LoadInto(broken, "ID,Color,Items,Rates\n1,1,5;6,0.5\n"));

  const struct {
    const char* row;
    bool ok;
  } smithCases[] = {{"1,2,1", false}, {"1,0,0", true}, {"1,-1,3", false}, {"1,1,3", true}};
  for (const auto& c : smithCases) {
    CGameResTableItemSmithing t;
    EXPECT_EQ(LoadInto(t, std::string("ID,Falling_Min,Falling_Max\n") + c.row + "\n"), c.ok) << c.row;
  }
}

// A repeated id is reported and its row read into the first record: its
// lists replace the first row's, so the table still loads.
TEST_F(ItemTablesTest, ARepeatedIdsRowReplacesTheListsOfTheFirst) {
  ASSERT_TRUE(LoadItems("7,1,0,1,0,0,0,2,a;b,12;5,0\n7,1,0,1,0,0,0,1,c,13,0\n")) << All();
  EXPECT_TRUE(Logged("ERRO Res Table 'items.csv': ID '7' dup.\n")) << All();
  EXPECT_EQ(table->Find(7)->m_vstrPathLinks, (std::vector<std::string>{"c"}));
  EXPECT_EQ(table->Find(7)->m_DefaultAttrib, (std::vector<int32_t>{13}));

  CGameResTableItemCompose recipes;
  ASSERT_TRUE(LoadInto(recipes, "ID,Product,Materials,MaterialNums\n1,9,101;102,2;5\n1,9,103,4\n")) << All();
  EXPECT_EQ(recipes.Find(1)->Materials, (std::vector<int32_t>{103}));
  EXPECT_EQ(recipes.Find(1)->MaterialNums, (std::vector<int32_t>{4}));

  CGameResTableItemDecompose rules;
  ASSERT_TRUE(LoadInto(rules, "ID,Color,Items,Rates\n1,1,5;6,0.5;0.25\n1,2,8,0.75\n")) << All();
  EXPECT_EQ(rules.Find(1)->Items, (std::vector<int32_t>{8}));
  EXPECT_EQ(rules.Find(1)->Rates, (std::vector<float>{0.75f}));
  EXPECT_EQ(rules.Find(1)->Color, 2);

  CGameResTableSoulFlash flashes;
  ASSERT_TRUE(LoadInto(flashes, "ID,AttribGrow\n3,1&2;3&4\n3,5&6\n")) << All();
  EXPECT_EQ(flashes.Find(3)->m_GrowAttribs, (std::vector<int32_t>{6}));
  EXPECT_EQ(flashes.Find(3)->m_GrowValues, (std::vector<int32_t>{5}));
}

TEST_F(ItemTablesTest, EggRowsAddToTheirGroupsAndSuitRowsCountTheirItems) {
  CItemEggRewardMgr eggs;
  CGameResTableItemEgg egg(&eggs);
  // A sum past 100 stops there; kind 1 keeps its colour chances as fractions,
  // kind 2 none; a row without rewards still makes its group.
  ASSERT_TRUE(LoadInto(egg, "ID,GroupId,RewardType,Items,Rates,ColorRate3\n1,7,1,11;12,80;50,25\n"
                            "2,7,2,13,20,40\n3,9,1,,,\n")) << All();
  const SItemEggRewardGroup* seven = eggs.FindGroup(7);
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(seven->m_Params, (std::vector<int32_t>{11, 12, 13}));
  EXPECT_EQ(seven->m_Types, (std::vector<int32_t>{1, 1, 2}));
  EXPECT_EQ(seven->m_CumRates, (std::vector<double>{80, 100, 100}));
  EXPECT_EQ(seven->m_ColorRates[2], (std::vector<double>{0.25, 0.25, 0.0}));
  ASSERT_NE(eggs.FindGroup(9), nullptr);
  EXPECT_TRUE(eggs.FindGroup(9)->m_Params.empty());
  CItemEggRewardMgr other;
  CGameResTableItemEgg uneven(&other);
  EXPECT_FALSE(LoadInto(uneven, "ID,GroupId,RewardType,Items,Rates\n1,7,1,1;2,60\n"));
  EXPECT_TRUE(Logged("ERRO [CGameResTableItemEgg::LoadLine] Param count != rate count\n")) << All();

  const std::string ten = "1;2;3;4;5;6;7;8;9;10";
  const struct {
    std::string items;
    bool ok;
  } suitCases[] = {{"1", false}, {"1;2", true}, {ten, true}, {ten + ";11", false}, {"", false}};
  for (const auto& c : suitCases) {
    CGameResTableItemSuit suits;
    lines.clear();
    EXPECT_EQ(LoadInto(suits, "ID,Items\n4," + c.items + "\n"), c.ok) << c.items;
    EXPECT_EQ(Logged("ERRO [CGameResTableItemSuit::LoadLine] the suit items count is invalid\n"), !c.ok)
        << c.items << All();
  }
  CGameResTableItemSuit suits;
  ASSERT_TRUE(LoadInto(suits, "ID,Items,AppearenceEffect,EffectLink,EffectLink_Women\n4,1;2,glow,chest,back\n"));
  const SItemSuit* suit = suits.Find(4);
  ASSERT_NE(suit, nullptr);
  EXPECT_EQ(suit->AppearenceEffect_Women, "glow") << "the men's effect stands in";
  EXPECT_EQ(suit->EffectLink_Women, "back");
  EXPECT_TRUE(suit->Name.empty()) << "no overlay row";
  for (const std::string& hint : suit->m_ActionHints) EXPECT_TRUE(hint.empty());
}

TEST_F(ItemTablesTest, EachLoadFindsItsOwnColumnsWhateverTheTitleOrder) {
  const char* const texts[] = {"ID,Product,NeedSkill\n1,10,20\n", "ID,NeedSkill,Product\n1,10,20\n",
                               "ID,NeedSkill\n1,10\n", "ID,Product,NeedSkill\n1,10,20\n"};
  const int products[] = {10, 20, 0, 10};
  for (int i = 0; i < 4; ++i) {
    CGameResTableItemCompose t;
    ASSERT_TRUE(LoadInto(t, texts[i])) << i;
    EXPECT_EQ(t.Find(1)->Product, products[i]) << i;
  }
}

// Every field an item row and its overlay row give, as one text.
std::string ItemFields(const CItemClass& c) {
  std::ostringstream o;
  o << c.m_ID << '|' << c.m_Type << '|' << c.m_Party << '|' << c.m_WeaponType << '|' << c.m_MinLevel << '|'
    << c.m_MaxLevel << '|' << c.m_bCanTrade << c.m_bCanShop << c.m_bCanDrop << c.m_bCanDelete << c.m_bCanBank
    << c.m_bCanSmithing << c.m_bCountable << c.m_bTaskItem << c.m_bSingle << '|' << c.m_UseType << '|'
    << c.m_EquipCondition.size() << '|' << c.m_Icon << '|' << c.m_ModelDiff << '|';
  for (const CTableText& m : c.m_Models) o << m << ';';
  o << '|' << c.m_WeaponLink << '|' << c.m_WeaponLink2 << '|' << c.m_Weapon1DrawInLink << '|'
    << c.m_Weapon1DrawInLink2 << '|' << c.m_bBothHand << '|' << c.m_iPathNum << '|' << c.m_strInitPath << '|'
    << c.m_Sound << '|' << c.m_InitCount << '|' << c.m_MaxCount << '|' << c.m_bConsume << c.m_bPkDropLock
    << c.m_bNeedLog << '|' << c.m_MaxHardiness << '|' << c.m_Value << '|' << c.m_CardPoints << '|' << c.m_bNoDBID
    << '|' << c.m_DecomposeId << '|' << c.m_WorstColor << '|';
  for (int32_t a : c.m_DefaultAttrib) o << a << ';';
  o << '|' << int(c.m_DefaultAttribNum) << '|' << int(c.m_AttribDelta) << '|' << c.m_InitValue << '|'
    << c.m_OtherParam << '|' << c.m_OtherParam2 << '|' << c.m_OtherParam3 << '|' << c.m_GemmyLevel << '|';
  for (int32_t g : c.m_GemmyType) o << g << ';';
  o << '|';
  for (const CTableText& l : c.m_vstrPathLinks) o << l << ';';
  o << '|' << c.m_pPickAction.size() << c.m_pEquipAction.size() << '|' << !!c.m_pEquipPhyArmor
    << !!c.m_pEquipMagicArm << !!c.m_pEquipDps << !!c.m_pEquipParry << !!c.m_pEquipDamageAbsorb << '|'
    << c.m_EquipDpsRate << '|' << c.m_UseCondition.size() << '|' << c.m_IgnoreClientUseCheck << '|'
    << c.m_ReleaseParam.HasLaunch << c.m_ReleaseParam.HasPreAction << '|' << c.m_ReleaseParam.Special << '|'
    << c.m_DefaultSkill << '|' << c.m_bCache << '|';
  for (int32_t k : c.m_Skills) o << k << ';';
  o << '|';
  for (int32_t k : c.m_KeyItem) o << k << ';';
  o << '|' << c.m_DropBag << '|' << c.m_Name << '|' << c.m_Desc << '|';
  for (const std::string& e : c.m_EquipConditionErrors) o << e << ';';
  o << '|';
  for (const std::string& e : c.m_ReleaseParam.TargetConditionErrors) o << e << ';';
  return o.str();
}

// Every number, flag and expression of a release, as one text.
std::string ReleaseFields(const SReleaseParam& r) {
  std::ostringstream o;
  o << r.HasPreAction << r.HasLoading << r.HasLaunch << '|' << r.LoadingPeriod << '|' << r.LaunchTime << '|'
    << r.PublicCDTime << '|' << r.TypeCDId << '|' << r.ForbiddenTime << '|' << r.PoseTime << '|' << r.TargetType
    << '|' << r.Benefit << '|' << r.Special << '|' << r.NoDamage << r.MuseAttack << '|' << r.RealDmgTime << '|'
    << r.SearchBenefit << '|' << r.SearchStyle << '|' << r.AddtionShowParam << '|' << r.DmgType << '|'
    << r.bNotCheckAttState << r.bDungeonOnly << '|';
  for (const SReleaseParam::Expr* e :
       {r.PreTime, r.LoadingTime, r.CDTime, r.SearchParam1, r.TargetCount, r.MaxTargetRange, r.MinTargetRange,
        r.TargetRadius, r.DamageMin, r.DamageMax, r.CriticalRate, r.CriticalDmgRate, r.ExecuteMissRate,
        r.ExpressionMissRate, r.pBreakMissExpr})
    o << !!e;
  o << '|' << r.TargetCondition.size() << '|';
  for (const auto& list : r.StageScripts) o << list.size();
  o << '|' << r.PresentParams.size() << '|' << r.TargetConditionErrors.size();
  return o.str();
}

TEST(ItemRecordStartTest, AFreshTemplateHoldsWhatResetGives) {
  const CItemClass fresh;
  // Every field of another one set otherwise, then reset.
  CItemClass reset;
  ItemExpr* const any = reinterpret_cast<ItemExpr*>(&reset);  // marks a field only, never evaluated
  reset.m_ID = reset.m_Type = reset.m_Party = reset.m_WeaponType = reset.m_MinLevel = 7;
  reset.m_MaxLevel = 8;
  reset.m_bCanTrade = reset.m_bCanShop = reset.m_bCanDrop = reset.m_bCanDelete = reset.m_bCountable = true;
  reset.m_bTaskItem = reset.m_bSingle = reset.m_bBothHand = reset.m_bConsume = reset.m_bPkDropLock = true;
  reset.m_bCanBank = reset.m_bCanSmithing = reset.m_bNeedLog = false;
  reset.m_bNoDBID = reset.m_IgnoreClientUseCheck = reset.m_bCache = true;
  reset.m_UseType = reset.m_ModelDiff = reset.m_iPathNum = reset.m_Value = reset.m_CardPoints = 3;
  reset.m_DecomposeId = reset.m_WorstColor = reset.m_GemmyLevel = reset.m_DefaultSkill = reset.m_DropBag = 4;
  reset.m_InitCount = reset.m_MaxCount = reset.m_MaxHardiness = 5;
  reset.m_DefaultAttribNum = 6;
  reset.m_AttribDelta = -1;
  reset.m_EquipDpsRate = 1.5f;
  reset.m_pEquipPhyArmor = reset.m_pEquipMagicArm = reset.m_pEquipDps = any;
  reset.m_pEquipParry = reset.m_pEquipDamageAbsorb = any;
  reset.m_Icon = reset.m_WeaponLink = reset.m_WeaponLink2 = reset.m_Weapon1DrawInLink = "t";
  reset.m_Weapon1DrawInLink2 = reset.m_strInitPath = reset.m_Sound = reset.m_InitValue = "t";
  reset.m_OtherParam = reset.m_OtherParam2 = reset.m_OtherParam3 = reset.m_Name = reset.m_Desc = "t";
  for (CTableText& model : reset.m_Models) model = "m";
  reset.m_EquipCondition.push_back(any);
  reset.m_pPickAction.push_back(any);
  reset.m_pEquipAction.push_back(any);
  reset.m_UseCondition.push_back(any);
  reset.m_DefaultAttrib.push_back(1);
  reset.m_GemmyType.push_back(1);
  reset.m_vstrPathLinks.emplace_back("p");
  reset.m_Skills.push_back(1);
  reset.m_KeyItem.push_back(1);
  reset.m_EquipConditionErrors.push_back("e");
  SReleaseParam& r = reset.m_ReleaseParam;
  r.HasPreAction = r.HasLoading = r.HasLaunch = r.NoDamage = r.MuseAttack = true;
  r.bNotCheckAttState = r.bDungeonOnly = true;
  r.LoadingPeriod = r.LaunchTime = r.PublicCDTime = r.TypeCDId = r.ForbiddenTime = r.PoseTime = 2;
  r.TargetType = r.Benefit = r.Special = r.RealDmgTime = r.SearchBenefit = r.SearchStyle = 2;
  r.AddtionShowParam = r.DmgType = 2;
  for (SReleaseParam::Expr** e :
       {&r.PreTime, &r.LoadingTime, &r.CDTime, &r.SearchParam1, &r.TargetCount, &r.MaxTargetRange,
        &r.MinTargetRange, &r.TargetRadius, &r.DamageMin, &r.DamageMax, &r.CriticalRate, &r.CriticalDmgRate,
        &r.ExecuteMissRate, &r.ExpressionMissRate, &r.pBreakMissExpr})
    *e = reinterpret_cast<SReleaseParam::Expr*>(any);
  r.TargetCondition.push_back(nullptr);
  for (auto& list : r.StageScripts) list.push_back(nullptr);
  reset.m_pSuit = reinterpret_cast<const SItemSuit*>(&reset);
  ASSERT_NE(ItemFields(reset), ItemFields(fresh));
  ASSERT_NE(ReleaseFields(reset.m_ReleaseParam), ReleaseFields(fresh.m_ReleaseParam));
  reset.Reset();
  EXPECT_EQ(ItemFields(reset), ItemFields(fresh));
  EXPECT_EQ(ReleaseFields(reset.m_ReleaseParam), ReleaseFields(fresh.m_ReleaseParam));
  EXPECT_EQ(fresh.m_pSuit, nullptr);
  EXPECT_EQ(reset.m_pSuit, nullptr);
  EXPECT_EQ(fresh.m_MaxLevel, 99);
  EXPECT_TRUE(fresh.m_bCanBank && fresh.m_bCanSmithing && fresh.m_bNeedLog);
}

// A table of columns (title, then a cell for each row), written in the
// given order of columns, leaving out the titles named.
std::string ColumnsText(const std::vector<std::vector<std::string>>& columns, const std::vector<size_t>& order,
                        const std::set<std::string>& without) {
  std::string text;
  for (size_t line = 0; line < columns[0].size(); ++line) {
    bool first = true;
    for (size_t c : order) {
      if (without.count(columns[c][0])) continue;
      if (!first) text += ',';
      first = false;
      text += columns[c][line];
    }
    text += '\n';
  }
  return text;
}

TEST_F(ItemTablesTest, RowsReadTheSameWhateverTheColumnOrderAndWithoutOptionalColumns) {
  std::vector<std::vector<std::string>> base = {
      {"ID", "3", "4"},
      {"m_Type", "30", "2"},
      {"m_Party", "2", "1"},
      {"m_WeaponType", "4", "0"},
      {"m_ItemLevel", "10;20", "5"},
      {"m_bCanTrade", "1", "0"},
      {"m_bCanShop", "0", "1"},
      {"m_bCanDrop", "1", "1"},
      {"m_bCanDelete", "1", "0"},
      {"m_bCanBank", "0", "1"},
      {"m_bCanSmithing", "0", "1"},
      {"m_bCountable", "1", "0"},
      {"m_bTaskItem", "1", "0"},
      {"m_bSingle", "0", "1"},
      {"m_UseType", "3", "7"},
      {"m_EquipCondition", "1;2", ""},
      {"Icon", "icon_a", "icon_b"},
      {"ModelDiff", "2", "0"},
      {"Model", "m.koa", "n.koa"},
      {"Model_Ultra2", "mu2.koa", ""},
      {"Model2_Ultra3", "", "n2u3.koa"},
      {"weaponLink", "r_hand", "l_hand"},
      {"weaponLink2", "back", ""},
      {"weapon1DrawInLink", "", "hip"},
      {"m_bBothHand", "1", "0"},
      {"m_iPathNum", "2", "0"},
      {"m_strInitPath", "p0", ""},
      {"m_Sound", "snd", "snd2"},
      {"m_InitCount", "1", "0"},
      {"m_MaxCount", "99", "0"},
      {"m_bConsume", "1", "0"},
      {"m_bPkDropLock", "0", "1"},
      {"m_bNeedLog", "0", "1"},
      {"m_MaxHardiness", "300", "120"},
      {"m_Value", "4500", "12"},
      {"m_CardPoints", "7", "0"},
      {"m_bNoDBID", "0", "1"},
      {"DecomposeId", "11", "0"},
      {"WorstColor", "2", "1"},
      {"DefaultAttrib", "5;;6", "9"},
      {"DefaultAttribNum", "3", "1"},
      {"AttribDelta", "-2", "4"},
      {"InitValue", "iv", ""},
      {"OtherParam", "op", "op1"},
      {"OtherParam3", "", "op3"},
      {"GemmyLevel", "2", "0"},
      {"GemmyType", "1;2", ""},
      {"m_vstrPathLinks", "a;b", ""},
      {"m_pPickAction", "1", ""},
      {"m_pEquipAction", "", "2;3"},
      {"m_pEquipPhyArmor", "10", ""},
      {"EquipMagicArm", "", "12"},
      {"m_pEquipDps", "3", "4"},
      {"m_EquipDpsRate", "1.5", "0.25"},
      {"UseCondition", "1", ""},
      {"m_IgnoreClientUseCheck", "1", "0"},
      {"ReleaseType", "2", "1"},
      {"Special", "3", "0"},
      {"DefaultSkill", "101", "0"},
      {"bcache", "1", "0"},
      {"Skills", "4;5", ""},
      {"KeyItem", "", "8;9"},
      {"DropBag", "6", "0"},
  };
  std::vector<std::vector<std::string>> overlay = {
      {"ID", "3", "4"},
      {"Name", "Axe", "Cup"},
      {"Desc", "an axe", ""},
      {"EquipConditionError1", "weak", ""},
      {"EquipConditionError3", "", "young"},
      {"TargetConditionError2", "far", ""},
  };
  auto inOrder = [](size_t n) {
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = i;
    return order;
  };
  auto reversed = [&](size_t n) {
    std::vector<size_t> order = inOrder(n);
    std::reverse(order.begin(), order.end());
    return order;
  };
  // Every third column moved to the front.
  auto shuffled = [&](size_t n) {
    std::vector<size_t> order;
    for (size_t i = 0; i < n; i += 3) order.push_back(n - 1 - i);
    for (size_t i = 0; i < n; ++i)
      if (std::find(order.begin(), order.end(), i) == order.end()) order.push_back(i);
    return order;
  };
  auto load = [&](const std::vector<size_t>& baseOrder, const std::vector<size_t>& overlayOrder,
                  const std::set<std::string>& without) {
    table.reset(new CGameResTableItem());
    const std::string text = ColumnsText(base, baseOrder, without);
    const std::string desc = ColumnsText(overlay, overlayOrder, without);
    EXPECT_TRUE(table->LoadFromMemory("items.csv", text.data(), static_cast<int>(text.size()), false, nullptr, nullptr))
        << All();
    EXPECT_TRUE(table->LoadFromMemory("items_desc.csv", desc.data(), static_cast<int>(desc.size()), true, nullptr,
                                      nullptr))
        << All();
    std::vector<std::string> rows;
    for (int id : {3, 4}) rows.push_back(table->Find(id) ? ItemFields(*table->Find(id)) : "missing");
    return rows;
  };

  const std::vector<std::string> natural = load(inOrder(base.size()), inOrder(overlay.size()), {});
  const CItemClass* axe = table->Find(3);
  ASSERT_NE(axe, nullptr);
  EXPECT_EQ(axe->m_MinLevel, 10);
  EXPECT_EQ(axe->m_MaxLevel, 20);
  EXPECT_TRUE(axe->m_bTaskItem);
  EXPECT_EQ(axe->m_Models[2], "mu2.koa");
  EXPECT_EQ(axe->m_WeaponLink2, "back");
  EXPECT_EQ(axe->m_MaxCount, 99);
  EXPECT_EQ(axe->m_DefaultAttrib, (std::vector<int32_t>{5, 0, 6}));
  EXPECT_EQ(int(axe->m_AttribDelta), -2);
  EXPECT_EQ(axe->m_vstrPathLinks, (std::vector<std::string>{"a", "b"}));
  EXPECT_NE(axe->m_pEquipPhyArmor, nullptr);
  EXPECT_EQ(axe->m_pEquipMagicArm, nullptr);
  EXPECT_FLOAT_EQ(axe->m_EquipDpsRate, 1.5f);
  EXPECT_EQ(axe->m_ReleaseParam.Special, 3);
  EXPECT_EQ(axe->m_Name, "Axe");
  EXPECT_EQ(axe->m_EquipConditionErrors, (std::vector<std::string>{"weak", "", ""}));
  EXPECT_EQ(axe->m_ReleaseParam.TargetConditionErrors, (std::vector<std::string>{"", "far", ""}));
  const CItemClass* cup = table->Find(4);
  ASSERT_NE(cup, nullptr);
  EXPECT_EQ(cup->m_MaxLevel, 99);
  EXPECT_EQ(cup->m_Models[7], "n2u3.koa");
  EXPECT_EQ(cup->m_Weapon1DrawInLink, "hip");
  EXPECT_EQ(cup->m_pEquipAction.size(), 2u);
  EXPECT_EQ(cup->m_KeyItem, (std::vector<int32_t>{8, 9}));
  EXPECT_EQ(cup->m_EquipConditionErrors, (std::vector<std::string>{"", "", "young"}));

  // Other orders read the same rows, one load after another (each load
  // finds its own columns, also after a load in the natural order).
  const std::vector<size_t> baseOrders[] = {reversed(base.size()), shuffled(base.size()), inOrder(base.size())};
  const std::vector<size_t> overlayOrders[] = {reversed(overlay.size()), shuffled(overlay.size()),
                                               inOrder(overlay.size())};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(load(baseOrders[i], overlayOrders[i], {}), natural) << i;

  // Without optional columns (in any order), their fields read as a fresh
  // item's: the natural load's rows with those fields as they start.
  const std::set<std::string> without = {"m_bTaskItem", "Model_Ultra2", "weaponLink2", "GemmyType", "KeyItem",
                                         "EquipMagicArm", "Desc", "TargetConditionError2"};
  std::vector<std::vector<std::string>> lessBase, lessOverlay;
  for (const auto& column : base) {
    lessBase.push_back(column);
    if (without.count(column[0])) std::fill(lessBase.back().begin() + 1, lessBase.back().end(), "");
  }
  for (const auto& column : overlay) {
    lessOverlay.push_back(column);
    if (without.count(column[0])) std::fill(lessOverlay.back().begin() + 1, lessOverlay.back().end(), "");
  }
  std::swap(lessBase, base);
  std::swap(lessOverlay, overlay);
  const std::vector<std::string> emptied = load(inOrder(base.size()), inOrder(overlay.size()), {});
  std::swap(lessBase, base);
  std::swap(lessOverlay, overlay);
  EXPECT_NE(emptied, natural);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(load(baseOrders[i], overlayOrders[i], without), emptied) << i;
  EXPECT_FALSE(table->Find(3)->m_bTaskItem);
  EXPECT_EQ(table->Find(3)->m_Models[2], "");
  EXPECT_EQ(table->Find(3)->m_pEquipMagicArm, nullptr);
  EXPECT_EQ(table->Find(3)->m_Desc, "");
}

// A template read again from a load that lacks whole groups of columns
// (the later models and weapon links, the paths, the other parameters, the
// equipment expressions) reads as one read from that load alone: what the
// first load gave those fields is gone.
TEST_F(ItemTablesTest, AReloadWithoutWholeGroupsOfColumnsReadsAsAFreshLoad) {
  const std::string full =
      "ID,m_ItemLevel,Model,Model_Ultra2,Model2,Model2_Ultra3,weaponLink,weaponLink2,weapon1DrawInLink,"
      "weapon1DrawInLink2,m_strInitPath,m_Sound,OtherParam,OtherParam2,OtherParam3,m_pPickAction,m_pEquipAction,"
      "m_pEquipPhyArmor,EquipMagicArm,m_pEquipDps,m_EquipDpsRate,m_pEquipParry,m_pEquipDamageAbsorb,UseCondition\n"
      "7,5,m,mu2,m2,m2u3,r,l2,d1,d2,path,snd,p1,p2,p3,1,2;3,4,5,6,1.5,7,8,9\n";
  const std::string less = "ID,m_ItemLevel,Model,weaponLink\n7,6,n,q\n";
  CGameResTableItem reloaded;
  reloaded.SetWarnOnDuplicate(false);
  ASSERT_TRUE(LoadInto(reloaded, full));
  const CItemClass* first = reloaded.Find(7);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->m_Models[7], "m2u3");
  EXPECT_EQ(first->m_Weapon1DrawInLink2, "d2");
  EXPECT_EQ(first->m_Sound, "snd");
  EXPECT_EQ(first->m_OtherParam2, "p2");
  EXPECT_NE(first->m_pEquipDamageAbsorb, nullptr);
  EXPECT_FLOAT_EQ(first->m_EquipDpsRate, 1.5f);
  EXPECT_EQ(first->m_UseCondition.size(), 1u);
  const std::string before = ItemFields(*first);
  ASSERT_TRUE(LoadInto(reloaded, less));
  ASSERT_EQ(reloaded.Find(7), first);
  CGameResTableItem fresh;
  ASSERT_TRUE(LoadInto(fresh, less));
  ASSERT_NE(fresh.Find(7), nullptr);
  EXPECT_EQ(ItemFields(*reloaded.Find(7)), ItemFields(*fresh.Find(7)));
  EXPECT_NE(ItemFields(*reloaded.Find(7)), before);
  EXPECT_EQ(first->m_Models[0], "n");
  EXPECT_EQ(first->m_Models[7], "");
  EXPECT_EQ(first->m_WeaponLink2, "");
  EXPECT_EQ(first->m_strInitPath, "");
  EXPECT_EQ(first->m_OtherParam3, "");
  EXPECT_EQ(first->m_pEquipPhyArmor, nullptr);
  EXPECT_EQ(first->m_EquipDpsRate, 0.0f);
  EXPECT_TRUE(first->m_pPickAction.empty());
}

// ---- the start-up from files ----

// Every file of the item system, good, under "local/".
std::map<std::string, std::string> GoodFiles() {
  return {
      {"local/item/items.csv",
       "ID,m_Type,m_Party,m_ItemLevel,m_bCountable,m_InitCount,m_MaxCount,m_bCanSmithing,InitValue\n"
       "1001,1,0,10,0,0,0,1,\n1002,4,6,12,0,0,0,1,\n1003,5,6,12,0,0,0,1,\n2001,30,6,1,1,1,20,0,\n"
       "2002,54,6,35,1,1,20,0,\n2003,64,6,1,1,1,5,0,1\n"},
      {"local/items_desc.csv", "ID,Name,Desc\n1001,Sword,A sword\n1002,Helm,\n2001,Potion,\n2002,Stone,\n"},
      {"local/item/item.lua",
       "ItemMaxSmithingLevel = 2\nItemColorAttribDeltaRateMax = 266\nbSmithingFailMedia = true\n"
       "ItemSmithing_PlusAttrib_Trump = {0, 5}\nItemSmithing_PlusAttrib_Armor = {0, 6, 7}\n"},
      {"local/item/item_attribs.csv", "ID,ValueRate,FactorColor,FactorParty,FactorType,pStr\n5,1,1,6,1,1\n6,1,2,0;3,4,2\n"},
      {"local/item/item_compose.csv", "ID,Name,Product,Materials,MaterialNums\n1,Brew,2001,2001,2\n"},
      {"local/item/item_smithing.csv", "ID,Rate,Falling_Min,Falling_Max\n1,90,0,0\n2,80,0,1\n3,70,1,1\n"},
      {"local/item/data_itemsmith.csv",
       "ID,DmgRate,DmgAbs,ArmorRate,ArmorAbs,MagicArmorRate,MagicArmorAbs\n1,1.1,1,1.1,1,1.1,1\n2,1.2,2,1.2,2,1.2,2\n"},
      {"local/item/item_eggs.csv", "ID,GroupId,RewardType,Items,Rates,ColorRate3\n1,7,1,1001,60,25\n2,7,2,100,39.5,25\n"},
      {"local/item/item_suits.csv", "ID,Icon,AppearenceEffect,EffectLink,Items\n1,suit,glow,root,1002;1003\n"},
      {"local/itemsuits_desc.csv", "ID,Name,Action2_hint\n1,Iron,two pieces\n"},
      {"local/item/item_decompose.csv", "ID,Color,MinLevel,MaxLevel,Items,Rates\n1,1,1,20,2001,0.5\n"},
      {"local/creature/soulflash.csv", "ID,Name,ItemResId,AttackMode,AttribGrow\n1,Flash,3001,1,5&2\n"},
      {"local/creature/soul.lua",
       "Soul_MakeStone_MinLevel = 20\nSoulStone_OpenLev = 30\nSoul_MakeStone_LowerLev = 5\n"
       "SoulStone_TradeNeedLev = 40\n"
       "SoulStoneTypes = { [1] = { needSoulRate = 1.5, composeNeedMoney = {10, 20},\n"
       "  partyItems = { {party = 0, items = {3001}}, {party = 0, items = {3002, 3003}} } } }\n"
       "SoulFlash_Birth_NeedMoney = 100\nSoulFlash_ExpRate = 0.5\n"
       "SoulFlashBonus_AttackMode = { [1] = 5, [2] = 6 }\nSoulFlashBonus_DefenceMode = { [2] = 7 }\n"
       "SoulFlashBonus_AttackPlusMode = {}\n"
       "SoulFlashDamageExpr_AttackMode = \"1+2\"\nSoulFlashDamageExpr_DefenceMode = \"3\"\n"
       "SoulFlashDamageExpr_AttackPlusMode = \"4*2\"\nSoulFlashCD_DefenceMode = 1500\n"
       "function GetMakeSoulStoneNeed_Base(l) return l * 10 end\n"},
  };
}

class ItemStartTest : public ItemTablesTest {
 protected:
  void PutAll(const std::map<std::string, std::string>& files) {
    for (const auto& f : files) CreTest::Put(f.first, f.second);
  }
};

TEST_F(ItemStartTest, TheSystemStartsFromItsFilesAndExitFreesEverything) {
  PutAll(GoodFiles());
  CGsItem system;
  ASSERT_TRUE(system.Init(nullptr)) << All();
  EXPECT_EQ(system.FindItemClass(1001)->m_Name, "Sword");
  EXPECT_EQ(system.FindItemClass(1003)->m_Name, "");  // no overlay row
  ASSERT_NE(system.GetSuitMgr()->Find(1), nullptr);
  EXPECT_EQ(system.FindItemClass(1002)->m_pSuit, system.GetSuitMgr()->Find(1));
  EXPECT_EQ(system.FindItemClass(1001)->m_pSuit, nullptr);
  EXPECT_EQ(system.GetSuitMgr()->Find(1)->EffectLink_Women, "root");
  EXPECT_EQ(system.GetSuitMgr()->Find(1)->m_ActionHints[2], "two pieces");
  EXPECT_EQ(system.m_ItemMaxSmithingLevel, 2);
  EXPECT_EQ(system.m_ItemColorAttribDeltaRateMax, 10);  // the low byte of 266
  EXPECT_TRUE(system.m_bSmithingFailMedia);
  EXPECT_EQ(system.m_ItemSmithing_PlusAttrib_Armor, (std::vector<uint32_t>{0, 6, 7}));
  ASSERT_EQ(ItemSmithLevels.size(), 3u);
  EXPECT_FLOAT_EQ(ItemSmithLevels[0].DmgRate, 1.0f);
  EXPECT_EQ(ItemSmithLevels[0].DmgAbs, 0);
  EXPECT_FLOAT_EQ(ItemSmithLevels[2].ArmorRate, 1.2f);
  ASSERT_NE(system.GetSmithingTable()->Find(3), nullptr);  // kept beyond the highest level
  ASSERT_NE(system.GetEggRewardMgr()->FindGroup(7), nullptr);
  EXPECT_DOUBLE_EQ(system.GetEggRewardMgr()->FindGroup(7)->m_RateSum, 99.5);
  EXPECT_DOUBLE_EQ(system.GetEggRewardMgr()->FindGroup(7)->m_ColorRates[2][0], 0.25);
  EXPECT_DOUBLE_EQ(system.GetEggRewardMgr()->FindGroup(7)->m_ColorRates[2][1], 0.0);  // kind 2
  EXPECT_EQ(system.GetAttribTable()->GetIndexList(3, 4, 2).size(), 1u);
  ASSERT_NE(system.GetComposeTable()->Find(1), nullptr);
  ASSERT_NE(system.GetDecomposeTable()->FindRow(10, 1), nullptr);
  ASSERT_NE(system.FindSoulFlashClass(1), nullptr);
  const SSoulStoneType* stone = system.FindSoulStoneType(1);
  ASSERT_NE(stone, nullptr);
  EXPECT_DOUBLE_EQ(stone->needSoulRate, 1.5);
  EXPECT_EQ(stone->composeNeedMoney, (std::vector<int32_t>{10, 20}));
  ASSERT_EQ(stone->partyItems.size(), 1u);  // the second list of party 0 wins
  EXPECT_EQ(stone->partyItems[0].second, (std::vector<int32_t>{3002, 3003}));
  EXPECT_EQ(system.m_SoulStone_TradeNeedLev, 40);
  EXPECT_EQ(system.m_SoulFlash_Birth_NeedMoney, 100u);
  EXPECT_FLOAT_EQ(system.m_SoulFlash_ExpRate, 0.5f);
  EXPECT_EQ(system.m_SoulFlashModes[0].m_Bonus[2], 6u);
  EXPECT_EQ(system.m_SoulFlashModes[1].m_Bonus[2], 7u);
  EXPECT_EQ(system.m_SoulFlashModes[1].m_CD, 1500u);
  for (const SSoulFlashModeSetting& mode : system.m_SoulFlashModes) EXPECT_NE(mode.m_pDamageExpr, nullptr);
  ASSERT_NE(system.m_pItemScript, nullptr);
  ASSERT_NE(system.m_pSoulScript, nullptr);
  system.Exit();
  EXPECT_EQ(system.GetItemTable(), nullptr);
  EXPECT_EQ(system.GetSuitMgr(), nullptr);
  EXPECT_EQ(system.m_pSoulScript, nullptr);
  // Settings the scripts leave out read as 0; the script host names them.
  for (const std::string& l : lines)
    if (l.rfind("ERRO get script var ", 0) != 0) {
      EXPECT_NE(l.rfind("ERRO", 0), 0u) << l << All();
    }
}

TEST_F(ItemStartTest, AZeroArmourRateOfASmithingLevelGivesNoArmourAndALine) {
  // Level 1 has both armour rates 0; level 2 lacks the magic column, which
  // reads as 0.
  std::map<std::string, std::string> files = GoodFiles();
  files["local/item/data_itemsmith.csv"] =
      "ID,DmgRate,DmgAbs,ArmorRate,ArmorAbs,MagicArmorRate,MagicArmorAbs\n1,1.1,1,0,1,0,1\n2,1.2,2,1.2,2,,2\n";
  PutAll(files);
  CGsItem system;
  ASSERT_TRUE(system.Init(nullptr)) << All();
  EXPECT_TRUE(Logged("WARN data_itemsmith.csv: smith lev [1] has ArmorRate 0, its armour counts as 0\n")) << All();
  EXPECT_TRUE(Logged("WARN data_itemsmith.csv: smith lev [1] has MagicArmorRate 0, its armour counts as 0\n"))
      << All();
  EXPECT_TRUE(Logged("WARN data_itemsmith.csv: smith lev [2] has MagicArmorRate 0, its armour counts as 0\n"))
      << All();
  EXPECT_FALSE(LoggedPart("smith lev [2] has ArmorRate")) << All();
  const double savedMax = g_creDataConst.ELEMENT_ARMOR_DRR_MAX;
  for (double elementMax : {0.0, 0.5}) {
    g_creDataConst.ELEMENT_ARMOR_DRR_MAX = elementMax;
    for (int colour : {0, 6})
      for (int party : {0, 5}) {
        EXPECT_EQ(ItemAttrBase(ITEM_ATTR_ARMOR, 30, colour, party, 1), 0) << colour << " " << party;
        EXPECT_EQ(ItemGetAttr(ITEM_ATTR_ARMOR, 30, colour, party, 4, 1), 0);
        EXPECT_GT(ItemGetAttr(ITEM_ATTR_ARMOR, 30, colour, party, 4, 2), 0) << "level 2 keeps its armour";
      }
    for (int type : {2, 4, 11})
      for (int smith : {1, 2}) EXPECT_EQ(ItemGetMagicArmor(30, 3, type, smith), 0) << type << " " << smith;
  }
  g_creDataConst.ELEMENT_ARMOR_DRR_MAX = savedMax;
  system.Exit();
}

TEST_F(ItemStartTest, EachBrokenFileStopsTheStartWithItsLine) {
  const struct {
    const char* file;
    const char* text;  // nullptr: the file is missing
    const char* line;  // nullptr: no line of the start-up's own
  } cases[] = {
      {"local/item/items.csv", nullptr, "ERRO 初始化 [Item] 表格出错\n"},
      {"local/item/items.csv", "ID,m_ItemLevel\n1001,1;2;3\n", "ERRO 初始化 [Item] 表格出错\n"},
      {"local/items_desc.csv", nullptr, "ERRO 初始化 [Item] 语言出错\n"},
      {"local/item/item.lua", "ItemMaxSmithingLevel = ", "ERRO [CGsItem::Init] Load item.lua ERROR!\n"},
      {"local/item/item.lua", "ItemMaxSmithingLevel = 0", nullptr},
      {"local/item/item.lua",
       "ItemMaxSmithingLevel = 256\nItemSmithing_PlusAttrib_Trump = {}\nItemSmithing_PlusAttrib_Armor = {}\n",
       "ERRO [CGsItem::Init] ItemMaxSmithingLevel 256 > 255\n"},
      {"local/item/item.lua", "ItemMaxSmithingLevel = 2\nItemSmithing_PlusAttrib_Trump = {1, 2}\nItemSmithing_PlusAttrib_Armor = {1}\n",
       "ERRO [CGsItem::Init] sizeof(ItemSmithing_PlusAttrib_Trump或者ItemSmithing_PlusAttrib_Armor) < ItemMaxSmithingLevel"},
      {"local/item/item_attribs.csv", "ID,FactorColor,FactorType\n5,1,5;200\n", "ERRO [CGsItem::Init] Attrib Init Error!\n"},
      {"local/item/item_compose.csv", "ID,Materials,MaterialNums\n1,101,\n", "ERRO [CGsItem::Init] ItemCompose Init Error!\n"},
      {"local/item/item_smithing.csv", "ID,Rate\n1,90\n", "ERRO Init [ItemSmithing] Table Error!\n"},
      {"local/item/data_itemsmith.csv", "ID,DmgRate\n1,1.5\n", "ERRO can't find smith lev [2]\n"},
      {"local/item/item_eggs.csv", "ID,GroupId,RewardType,Items,Rates\n1,7,1,1,60\n2,7,1,2,38\n",
       "ERRO [CItemEggRewardMgr::LoadResource] 出现几率之和不等于100 (GroupID=7,Rate=98)\n"},
      {"local/item/item_eggs.csv", "ID,GroupId,RewardType,Items,Rates\n1,7,6,1,100\n",
       "ERRO [CGameResTableItemEgg::LoadLine] Invalid magicEgg type\n"},
      {"local/item/item_suits.csv", "ID,Items\n1,1002\n", "ERRO [CGameResTableItemSuit::LoadLine] the suit items count is invalid\n"},
      {"local/item/item_suits.csv", "ID,Items\n1,1002;9999\n", "ERRO [CItemSuitMgr::LoadResource] the suit item index [9999] NOT FOUND\n"},
      {"local/itemsuits_desc.csv", nullptr, "ERRO [ItemSuit] Desc Table Init FAILED\n"},
      {"local/item/item_decompose.csv", "ID,Items,Rates\n1,5;6,0.5\n", "ERRO [CGsItem::Init] ItemDecompose Init Error!\n"},
      {"local/creature/soulflash.csv", "ID,AttribGrow\n1,5\n", "ERRO [CGsItem::Init] soulflash FAILED\n"},
      {"local/creature/soul.lua", "SoulStoneTypes = {", "ERRO [CGsItem::Init] Load soul.lua ERROR!\n"},
      {"local/creature/soul.lua", "SoulStoneTypes = { [0] = {} }", "ERRO [CGsItem::Init] Invalid SoulStone Type 0\n"},
      {"local/creature/soul.lua",
       "SoulFlashDamageExpr_AttackMode = \"1\"\nSoulFlashBonus_DefenceMode = { [3] = 7 }\nSoulFlashDamageExpr_DefenceMode = \"1\"\n",
       nullptr},
      {"local/creature/soul.lua", "SoulFlashDamageExpr_AttackMode = \"1\"\nSoulFlashDamageExpr_DefenceMode = \"1\"\n", nullptr},
      {"local/creature/soul.lua", "SoulFlashDamageExpr_AttackMode = \"1+\"\n", "ERRO [CGsItem::Init] SoulFlashDamageExpr_AttackMode: "},
  };
  for (const auto& c : cases) {
    std::map<std::string, std::string> files = GoodFiles();
    std::filesystem::remove_all("local");
    if (c.text)
      files[c.file] = c.text;
    else
      files.erase(c.file);
    PutAll(files);
    lines.clear();
    {
      CGsItem system;
      EXPECT_FALSE(system.Init(nullptr)) << c.file << " " << (c.text ? c.text : "(missing)");
      system.Exit();
    }
    bool found = false, startLine = false;
    for (const std::string& l : lines) {
      if (c.line) found |= l.rfind(c.line, 0) == 0;
      startLine |= l.find("[CGsItem::Init]") != std::string::npos;
    }
    if (c.line) {
      EXPECT_TRUE(found) << c.file << " " << All();
    } else {
      EXPECT_FALSE(startLine) << c.file << " " << All();
    }
    EXPECT_TRUE(ItemSmithLevels.empty());
  }
}

// ---- create strings ----

class CreateStringTest : public ItemTablesTest {
 protected:
  void SetUp() override {
    ItemTablesTest::SetUp();
    items.AddClass(1001, 5);
    items.system->m_ItemMaxSmithingLevel = 9;
  }
  bool Read(const char* text, std::vector<SCreateItem>& out, int& flag) {
    return items.system->AnalyseCreateString(text, out, flag);
  }
};

TEST_F(CreateStringTest, WholeStringsFromTheFormatsList) {
  const struct {
    const char* text;
    bool ok;
    size_t records;
    int flag;
    const char* line;
  } cases[] = {
      {"v=1;s=1;b=0|i=1001;%=3;c=2", true, 1, 0, nullptr},
      {"v=1;s=2|u$=500|exp=1000", true, 2, 1, nullptr},
      {"v=1;s=1;b=1;|i=1001;|", true, 1, 1, nullptr},
      {"v=1;s=2|i=1001", false, 0, 1, "ERRO [CGsItem::AnalyseCreateString] Count error!(count=2)\n"},
      {"v=2;s=1|i=1001", false, 0, 1, "ERRO [CGsItem::AnalyseCreateString] Invalid version!(version=2)\n"},
      {"i=1001", false, 0, -7, "ERRO [CGsItem::AnalyseCreateString] string split size is invalid (size = 1)\n"},
      {"", false, 0, -7, "ERRO [CGsItem::AnalyseCreateString] string split size is invalid (size = 1)\n"},
      {"v=1;;s=1|i=1001", false, 0, 1, nullptr},
      {"v=1;s=1|i=1001;;c=1", true, 1, 1, nullptr},
      {"v=1;s=2||i=1001", false, 0, 1, nullptr},
      {"v=1;s=1;x=5|i=1001", true, 1, 1, "ERRO [CGsItem::AnalyseCreateString] Invalid token(ignored)!(token=x)\n"},
      {"v=1;s=1|i=1001;q=5", true, 1, 1, "ERRO [SCreateItem::LoadFromString] Invalid token(ignored)!(token=q)\n"},
      {"v=1;s=1|i=1001;c", false, 0, 1, nullptr},
      {"v=1;s=3|i=1001|$=5|i=1001;c=7", false, 2, 1, nullptr},
  };
  for (const auto& c : cases) {
    lines.clear();
    std::vector<SCreateItem> out;
    int flag = -7;
    EXPECT_EQ(Read(c.text, out, flag), c.ok) << c.text << All();
    EXPECT_EQ(out.size(), c.records) << c.text;
    EXPECT_EQ(flag, c.flag) << c.text;
    if (c.line) {
      EXPECT_TRUE(Logged(c.line)) << c.text << All();
    }
  }
  std::vector<SCreateItem> out;
  int flag = 0;
  ASSERT_TRUE(Read("v=1;s=1;b=0|i=1001;%=3;c=2", out, flag));
  EXPECT_EQ(out[0].itemId, 1001);
  EXPECT_EQ(out[0].count, 3);
  EXPECT_EQ(out[0].colour, 2);
}

TEST_F(CreateStringTest, ClausesKeepTheLowBitsAndTheValidityRule) {
  const struct {
    const char* clause;
    bool ok;
  } cases[] = {{"i=1001;c=7", false},  {"$=5;i=60000", true}, {"i=1001;%=0", false}, {"i=1001;smL=-1", false},
               {"i=1001;b=-1", false}, {"i=1001;smL=9", true}, {"i=1001;smL=10", false}, {"==i=1001", true},
               {"i=1001=2", true},     {"", false},           {"i=66537", true}};
  for (const auto& c : cases) {
    SCreateItem record;
    EXPECT_EQ(record.LoadFromString(c.clause), c.ok) << c.clause;
  }
  SCreateItem a;
  ASSERT_TRUE(a.LoadFromString("i=1001;attR=-5;att=65537"));
  EXPECT_EQ(a.attribRate, -5);
  EXPECT_EQ(a.attribId, 1);
  SCreateItem b;
  ASSERT_TRUE(b.LoadFromString("i=1001;attR=200"));
  EXPECT_EQ(b.attribRate, -56);
  SCreateItem wide;
  EXPECT_TRUE(wide.LoadFromString("i=66537"));
  EXPECT_EQ(wide.itemId, 1001);  // 66537 keeps its low 16 bits
  lines.clear();
  SCreateItem tooLong;
  EXPECT_FALSE(tooLong.LoadFromString(("i=1001;" + std::string(2048, 'x')).c_str()));
  EXPECT_TRUE(Logged("ERRO [SCreateItem::LoadFromString] Clause is too long!(MaxSize=2048)\n")) << All();
}

TEST_F(CreateStringTest, WhatTheWriterWritesReadsBackAndLongStringsWarn) {
  std::vector<SCreateItem> records(3);
  records[0].itemId = 1001, records[0].count = 4, records[0].colour = 3, records[0].smithLevel = 2;
  records[0].bind = 1, records[0].attribId = 70, records[0].attribRate = -5, records[0].lifetime = 600;
  records[0].gems = 2;
  records[1].money2 = 900, records[1].exp = -3;
  records[2].itemId = 1001;
  std::string text;
  ASSERT_TRUE(BuildCreateString(records, &text, 0)) << All();
  std::vector<SCreateItem> back;
  int flag = 9;
  ASSERT_TRUE(Read(text.c_str(), back, flag)) << text << All();
  EXPECT_EQ(flag, 0);
  ASSERT_EQ(back.size(), 3u);
  std::string again;
  ASSERT_TRUE(BuildCreateString(back, &again, 0));
  EXPECT_EQ(again, text);
  EXPECT_EQ(back[0].lifetime, 600);
  EXPECT_EQ(back[1].exp, -3);
  std::string longText = "v=1;s=1|i=1001";
  while (longText.size() <= 300) longText += ";c=1";
  lines.clear();
  back.clear();
  EXPECT_TRUE(Read(longText.c_str(), back, flag));
  bool warned = false;
  for (const std::string& l : lines) warned |= l.rfind("WARN AnalyseCreateString string length ", 0) == 0;
  EXPECT_TRUE(warned) << All();
  CItemInstance* made = items.system->CreateItemFromString("i=1001;c=2;smL=3");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->m_ItemId, 1001);
  EXPECT_EQ(made->m_SmithLevel, 3);
  CGsItem::DeleteItem(made);
  EXPECT_EQ(items.system->CreateItemFromString("i=1001;c=9"), nullptr);
}

}  // namespace
