// The comma table reader: the title row wherever it stands, cells by title,
// reopening and the failures that leave nothing to read.
#include "shared/gs_business/csv_table_reader.h"

#include "shared/shared_test_support.h"

namespace {

class CsvTableReaderTest : public gstest::FileTest {};

TEST_F(CsvTableReaderTest, TheTitleRowIsTheFirstRowHoldingTheKeyTitle) {
  struct Case {
    const char* what;
    std::string text;
    int firstDataRow;
    int rows;
    const char* firstName;
  } cases[] = {
      {"title first", "ID,Name\n1,a\n2,b\n", 1, 2, "a"},
      {"comment lines above", "# the shop\n,note\nID,Name\n1,a\n", 3, 1, "a"},
      {"key in a data cell above", "x,ID\nID,Name\n1,a\n", 1, 2, ""},
  };
  for (const Case& c : cases) {
    Put("t.csv", c.text);
    CCsvTableReader reader;
    ASSERT_TRUE(reader.Open("t.csv", "ID", "table")) << c.what;
    EXPECT_EQ(reader.GetFirstDataRow(), c.firstDataRow) << c.what;
    EXPECT_EQ(reader.GetRowCount(), c.rows) << c.what;
    EXPECT_STREQ(reader.GetCell(0, "Name"), c.firstName) << c.what;
    EXPECT_EQ(reader.GetKeyTitle(), "ID");
    EXPECT_EQ(reader.GetCategory(), "table");
  }
}

TEST_F(CsvTableReaderTest, CellsByTitleAndMissingOnesAsEmpty) {
  Put("t.csv", "ID,Name,Price\n1,sword,10\n2,shield\n");
  CCsvTableReader reader;
  ASSERT_TRUE(reader.Open("t.csv", "ID", ""));
  EXPECT_STREQ(reader.GetCell(0, "Price"), "10");
  EXPECT_STREQ(reader.GetCell(1, "Price"), "");
  EXPECT_STREQ(reader.GetCell(0, "Weight"), "");
  EXPECT_STREQ(reader.GetCell(2, "Name"), "");
  EXPECT_STREQ(reader.GetCell(-1, "Name"), "");
  EXPECT_EQ(reader.GetRow(1).GetLine(), 2);
  EXPECT_EQ(reader.GetTable().GetKeyColumn(), 0);
}

TEST_F(CsvTableReaderTest, FailuresLeaveNothingToReadAndKeepTheNames) {
  Put("a.csv", "ID,Name\n1,a\n");
  Put("nokey.csv", "Key,Name\n1,b\n");
  CCsvTableReader reader;
  ASSERT_TRUE(reader.Open("a.csv", "ID", "table"));
  for (const char* name : {"nokey.csv", "missing.csv"}) {
    EXPECT_FALSE(reader.Open(name, "ID", "other")) << name;
    EXPECT_EQ(reader.GetRowCount(), 0) << name;
    EXPECT_STREQ(reader.GetCell(0, "Name"), "") << name;
    EXPECT_EQ(reader.GetFileName(), "a.csv") << "names change only with a successful open";
    EXPECT_EQ(reader.GetCategory(), "table");
  }
  EXPECT_TRUE(lines.empty()) << "the reader writes nothing itself: " << All();
}

TEST_F(CsvTableReaderTest, ReopeningReplacesTheTableAndATitleRowCanBeChosen) {
  Put("a.csv", "ID,Name\n1,a\n2,b\n");
  Put("b.csv", "ID,Name\n7,z\n[page],Price\nx,5\n");
  CCsvTableReader reader;
  ASSERT_TRUE(reader.Open("a.csv", "ID", ""));
  ASSERT_TRUE(reader.Open("b.csv", "ID", ""));
  EXPECT_EQ(reader.GetFileName(), "b.csv");
  EXPECT_EQ(reader.GetRowCount(), 3);
  EXPECT_STREQ(reader.GetCell(0, "Name"), "z");
  ASSERT_TRUE(reader.SelectTitleRow("[page]"));
  EXPECT_EQ(reader.GetRowCount(), 1);
  EXPECT_STREQ(reader.GetCell(0, "Price"), "5");
  EXPECT_FALSE(reader.SelectTitleRow("nowhere"));
  EXPECT_STREQ(reader.GetCell(0, "Price"), "5");
}

}  // namespace
