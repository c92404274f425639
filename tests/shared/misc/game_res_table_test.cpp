#include "shared/misc/game_res_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/data/ev_table.h"
#include "shared/shared_test_support.h"

namespace {

struct SRow {
  std::string name;
  int level = 0;
  std::string desc;
  int reads = 0;
};

// Base rows set Name always and Level when the cell has one; overlay rows
// set only Desc. A row named BAD cannot be used.
class TestTable : public CGameResTable<SRow> {
 public:
  bool ReadRow(const EvTableRow& row, SRow* record, bool overlay) override {
    const ev_base::EvTable* t = row.GetTable();
    ++record->reads;
    if (overlay) {
      record->desc = t->GetByTitle(row.GetLine(), "Desc");
      return true;
    }
    record->name = t->GetByTitle(row.GetLine(), "Name");
    if (record->name == "BAD") return false;
    const char* level = t->GetByTitle(row.GetLine(), "Level");
    if (*level) record->level = atoi(level);
    return true;
  }
  void OnRowKey(std::string& key) override { keys += key + ";"; }
  std::string keys;
};

class ResTableTest : public gstest::FileTest {
 protected:
  bool LoadText(TestTable& table, const std::string& text, bool overlay = false,
                const char* name = "t.csv") {
    return table.LoadFromMemory(name, text.data(), static_cast<int>(text.size()), overlay, nullptr,
                                nullptr);
  }
};

TEST_F(ResTableTest, RowsAreKeyedByTheirIdBelowTheTitleRow) {
  TestTable table;
  Put("item/items.csv", "ID,Name,Level\r\n1,sword,10\r\n2,shield,20\r\n");
  ASSERT_TRUE(table.Load("item/items.csv", false, nullptr, nullptr));
  EXPECT_TRUE(table.IsIdLoaded());
  EXPECT_FALSE(table.IsStrIdLoaded());
  EXPECT_EQ(table.GetFileName(), "item/items.csv");
  EXPECT_EQ(table.GetCategory(), "");
  ASSERT_NE(table.Find(2), nullptr);
  EXPECT_EQ(table.Find(2)->name, "shield");
  EXPECT_EQ(table.Find(1)->level, 10);
  EXPECT_EQ(table.Find(3), nullptr);
  EXPECT_EQ(table.GetIdIndex().size(), 2u);
  EXPECT_TRUE(lines.empty()) << All();
}

TEST_F(ResTableTest, ZeroEmptyAndNonNumericIdsAreSkippedSilently) {
  TestTable table;
  ASSERT_TRUE(LoadText(table, "ID,Name\n0,zero\n,empty\nabc,letters\n7x,seven\n"));
  EXPECT_EQ(table.GetIdIndex().size(), 1u);
  ASSERT_NE(table.Find(7), nullptr);
  EXPECT_EQ(table.Find(7)->name, "seven");
  EXPECT_TRUE(lines.empty()) << All();
}

TEST_F(ResTableTest, RowsAboveALaterTitleRowAreIgnored) {
  TestTable table;
  ASSERT_TRUE(LoadText(table, "comment,1,2\n5,notes\nID,Name\n5,real\n"));
  EXPECT_EQ(table.GetIdIndex().size(), 1u);
  EXPECT_EQ(table.Find(5)->name, "real");
}

TEST_F(ResTableTest, ADuplicateIdIsReportedOnceAndMergesIntoOneRecord) {
  TestTable table;
  ASSERT_TRUE(LoadText(table, "ID,Name,Level\n4,first,30\n4,second,\n", false, "dup.csv"));
  EXPECT_EQ(table.GetIdIndex().size(), 1u);
  EXPECT_EQ(table.Find(4)->name, "second");  // the second row sets it
  EXPECT_EQ(table.Find(4)->level, 30);       // the second row leaves it
  EXPECT_EQ(table.Find(4)->reads, 2);
  EXPECT_EQ(lines, (std::vector<std::string>{"ERRO Res Table 'dup.csv': ID '4' dup.\n"}));
}

TEST_F(ResTableTest, WithoutTheDuplicateWarningDuplicatesMergeSilently) {
  TestTable table;
  table.SetWarnOnDuplicate(false);
  ASSERT_TRUE(LoadText(table, "ID,Name\n4,first\n4,second\n"));
  EXPECT_EQ(table.Find(4)->name, "second");
  EXPECT_TRUE(lines.empty()) << All();
}

TEST_F(ResTableTest, AnOverlayFillsTextsAndNeverAddsRecords) {
  TestTable table;
  ASSERT_TRUE(LoadText(table, "ID,Name\n1,sword\n2,shield\n"));
  ASSERT_TRUE(LoadText(table, "ID,Desc\n2,round\n9,ghost\n2,again\n", true, "desc.csv"));
  EXPECT_EQ(table.GetIdIndex().size(), 2u);
  EXPECT_EQ(table.Find(2)->desc, "again");
  EXPECT_EQ(table.Find(2)->name, "shield");
  EXPECT_EQ(table.Find(1)->desc, "");
  EXPECT_EQ(table.Find(9), nullptr);
  // Overlay rows are not duplicates of the base rows or of each other.
  EXPECT_EQ(lines, (std::vector<std::string>{"ERRO Res Table 'desc.csv': ID lan text '9' not found.\n"}));
}

TEST_F(ResTableTest, AFailingRowStopsTheLoadAndKeepsTheRowsBeforeIt) {
  TestTable table;
  EXPECT_FALSE(LoadText(table, "ID,Name\n1,a\n2,b\n7,BAD\n8,later\n", false, "bad.csv"));
  EXPECT_FALSE(table.IsIdLoaded());
  EXPECT_NE(table.Find(1), nullptr);
  EXPECT_NE(table.Find(2), nullptr);
  EXPECT_EQ(table.Find(7), nullptr);
  EXPECT_EQ(table.Find(8), nullptr);
  // Line 3 counts from 0 with the title row included.
  EXPECT_EQ(lines, (std::vector<std::string>{"INFO Res Table 'bad.csv': Error, line = 3, id = '7'\n"}));
}

struct BadFileCase {
  const char* name;
  std::string text;
  std::string line;
};

class ResTableBadFileTest : public ResTableTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(ResTableBadFileTest, RefusesWithOneLine) {
  const BadFileCase& c = GetParam();
  TestTable table;
  EXPECT_FALSE(LoadText(table, c.text, false, "x.csv"));
  EXPECT_TRUE(table.GetIdIndex().empty());
  EXPECT_EQ(lines, (std::vector<std::string>{c.line}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResTableBadFileTest,
    ::testing::Values(
        BadFileCase{"NoTitleRow", "Id,Name\n1,a\n", "ERRO Res Table 'x.csv': No 'ID' title line.\n"},
        BadFileCase{"Empty", "", "ERRO Res Table 'x.csv': No 'ID' title line.\n"},
        BadFileCase{"OnlyNuls", std::string(5, '\0'), "ERRO Res Table 'x.csv': No 'ID' title line.\n"}),
    [](const ::testing::TestParamInfo<BadFileCase>& i) { return std::string(i.param.name); });

TEST_F(ResTableTest, AMissingFileCannotBeOpened) {
  TestTable table;
  EXPECT_FALSE(table.Load("item/none.csv", false, nullptr, "table"));
  EXPECT_EQ(table.GetCategory(), "table");
  EXPECT_TRUE(Logged("ERRO Res Table 'item/none.csv': Cannot open.\n")) << All();
  EXPECT_FALSE(table.LoadFromMemory("mem", nullptr, 4, false, nullptr, nullptr));
  EXPECT_TRUE(Logged("ERRO Res Table 'mem': Cannot open.\n")) << All();
}

TEST_F(ResTableTest, RaggedRowsInvalidGbkAndHugeCellsLoad) {
  const std::string huge(1 << 20, 'x');
  std::string text = "ID,Name,Level,Extra\n";
  text += "1\n";                                // fewer cells than titles
  text += "2,two,5,a,b,c,d,e\n";                // more
  text += "3,\xFF\xFE\x81,1\n";                 // bytes that are no GBK text
  text += "4," + huge + ",9\n";                 // a 1 MB cell
  text += "5,\"quoted, with comma\",2\n";
  TestTable table;
  ASSERT_TRUE(LoadText(table, text));
  EXPECT_EQ(table.GetIdIndex().size(), 5u);
  EXPECT_EQ(table.Find(1)->name, "");
  EXPECT_EQ(table.Find(2)->level, 5);
  EXPECT_EQ(table.Find(3)->name, "\xFF\xFE\x81");
  EXPECT_EQ(table.Find(4)->name.size(), huge.size());
  EXPECT_EQ(table.Find(4)->level, 9);
  EXPECT_EQ(table.Find(5)->name, "quoted, with comma");
}

TEST_F(ResTableTest, TextKeyedRowsPassTheirKeyToTheHookFirst) {
  TestTable table;
  ASSERT_TRUE(table.LoadByStrIdFromMemory("s.csv", "STRID,Name\nMSG_A,a\n,skipped\nMSG_B,b\nMSG_A,c\n", 44,
                                          false, nullptr, nullptr));
  EXPECT_TRUE(table.IsStrIdLoaded());
  EXPECT_EQ(table.keys, "MSG_A;MSG_B;MSG_A;");
  ASSERT_NE(table.FindByStrId("MSG_A"), nullptr);
  EXPECT_EQ(table.FindByStrId("MSG_A")->name, "c");
  EXPECT_EQ(table.FindByStrId("msg_a"), nullptr);
  EXPECT_EQ(lines, (std::vector<std::string>{"ERRO Res Table 's.csv': ID 'MSG_A' dup.\n"}));
  lines.clear();
  const std::string overlay = "STRID,Desc\nMSG_B,bee\nMSG_Z,zed\n";
  ASSERT_TRUE(table.LoadByStrIdFromMemory("o.csv", overlay.data(), static_cast<int>(overlay.size()),
                                          true, nullptr, nullptr));
  EXPECT_EQ(table.FindByStrId("MSG_B")->desc, "bee");
  EXPECT_EQ(table.FindByStrId("MSG_Z"), nullptr);
  EXPECT_EQ(lines, (std::vector<std::string>{"ERRO Res Table 'o.csv': ID lan text MSG_Z not found.\n"}));
  lines.clear();
  EXPECT_FALSE(table.LoadByStrIdFromMemory("n.csv", "ID,Name\n", 8, false, nullptr, nullptr));
  EXPECT_EQ(lines, (std::vector<std::string>{"ERRO Res Table 'n.csv': No 'STRID' title line.\n"}));
}

const char* TableTexts(const char* key) {
  if (std::string(key) == "table_sword") return "Blade";
  return nullptr;
}

TEST_F(ResTableTest, TheTextFunctionExpandsMarkersWithTheCategory) {
  TestTable table;
  const std::string text = "ID,Name\n1,$L:sword$\n";
  ASSERT_TRUE(table.LoadFromMemory("m.csv", text.data(), static_cast<int>(text.size()), false,
                                   &TableTexts, "table"));
  EXPECT_EQ(table.Find(1)->name, "Blade");
  EXPECT_EQ(table.GetTextFunction(), &TableTexts);
}

}  // namespace
