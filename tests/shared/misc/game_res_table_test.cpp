#include "shared/misc/game_res_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/core/ev_text_util.h"
#include "base/data/ev_archive.h"
#include "base/data/ev_table.h"
#include "shared/misc/row_cells.h"
#include "shared/misc/text_pieces.h"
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

// A row reader that loads a table of its own before it reads its row: the
// inner load must leave the outer load's table and cells as they were.
class NestingTable : public CGameResTable<SRow> {
 public:
  bool ReadRow(const EvTableRow& row, SRow* record, bool) override {
    TestTable inner;
    const ev_base::EvTable* t = row.GetTable();
    if (!inner.LoadFromMemory("in.csv", innerText.data(), static_cast<int>(innerText.size()), false, nullptr,
                              nullptr))
      return false;
    innerLevels += inner.Find(5) ? inner.Find(5)->level : -1;
    record->name = GetRowCell(row, "Name");
    record->desc = t->GetByTitle(row.GetLine(), "Desc");
    record->level = atoi(GetRowCell(row, "Level"));
    return true;
  }
  std::string innerText;
  int innerLevels = 0;
};

TEST_F(ResTableTest, ATableLoadedWhileARowIsReadLeavesThatRowsTableAlone) {
  // The inner text is longer than the outer one and has other titles, so
  // it would take the outer table's place and blocks if it could.
  std::string inner = "Level,Other,ID,Name\n";
  for (int id = 1; id <= 300; ++id) inner += std::to_string(id * 2) + ",\"o,o\"," + std::to_string(id) + ",in\n";
  NestingTable table;
  table.innerText = inner;
  const std::string outer = "ID,Name,Desc,Level\n1,a,\"x,y\",10\n2,b,,20\n3,c,z,30\n";
  ASSERT_TRUE(table.LoadFromMemory("out.csv", outer.data(), static_cast<int>(outer.size()), false, nullptr, nullptr));
  EXPECT_EQ(table.innerLevels, 3 * 10);
  const char* const names[] = {"a", "b", "c"};
  const char* const descs[] = {"x,y", "", "z"};
  for (int id = 1; id <= 3; ++id) {
    SCOPED_TRACE(id);
    ASSERT_NE(table.Find(id), nullptr);
    EXPECT_EQ(table.Find(id)->name, names[id - 1]);
    EXPECT_EQ(table.Find(id)->desc, descs[id - 1]);
    EXPECT_EQ(table.Find(id)->level, 10 * id);
  }
}

// Loads keep their table's blocks for the next load: texts of other sizes
// and layouts in turn, failing ones among them, each read what it holds.
TEST_F(ResTableTest, LoadsOfOtherSizesInTurnReadWhatEachTextHolds) {
  // Name and Level where the width puts them, then filler columns.
  auto text = [](int rows, int width, bool nameFirst) {
    std::string out = nameFirst ? "Name,Level,ID" : "ID,Level,Name";
    for (int c = 3; c < width; ++c) out += ",C" + std::to_string(c);
    out += "\n";
    for (int id = 1; id <= rows; ++id) {
      const std::string name = "\"n," + std::to_string(id) + "\"", level = std::to_string(id * 7 + width);
      out += nameFirst ? name + "," + level + "," + std::to_string(id) : std::to_string(id) + "," + level + "," + name;
      for (int c = 3; c < width; ++c) out += "," + std::to_string(id * 100 + c);
      out += id % 3 ? "\n" : "\r\n";
    }
    return out;
  };
  const struct {
    int rows, width;
    bool nameFirst, bad;
  } loads[] = {{400, 12, false, false}, {3, 3, true, false},    {50, 40, false, true}, {2000, 5, true, false},
               {1, 3, false, false},    {60, 20, true, true},   {400, 12, false, false}};
  for (const auto& load : loads) {
    SCOPED_TRACE(std::to_string(load.rows) + " x " + std::to_string(load.width));
    std::string csv = text(load.rows, load.width, load.nameFirst);
    if (load.bad) csv += load.nameFirst ? "BAD,0,9999\n" : "9999,0,BAD\n";
    TestTable table;
    EXPECT_EQ(LoadText(table, csv), !load.bad);
    EXPECT_EQ(table.GetIdIndex().size(), static_cast<size_t>(load.rows));
    for (int id = 1; id <= load.rows; ++id) {
      const SRow* row = table.Find(id);
      ASSERT_NE(row, nullptr) << id;
      EXPECT_EQ(row->name, "n," + std::to_string(id));
      EXPECT_EQ(row->level, id * 7 + load.width);
    }
  }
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

// The titles row readers ask for, as the literals whose addresses
// GetRowCell keeps.
const char* const kTitleLiterals[] = {"ID", "Name", "Level", "Desc", "Order", "Missing", "Other"};

const char* TitleLiteral(const std::string& name) {
  for (const char* title : kTitleLiterals)
    if (name == title) return title;
  return nullptr;
}

// Reads, on each row, the titles its "Order" cell lists (";" between them)
// by GetRowCell and keeps "title=cell|" for each; a cell that differs from
// the table's own look-up by title is kept as "title!" instead. With a
// second table, the same titles are read from its row too, in between.
// With rowCells set, the cells come through a reader's own CRowCells instead.
class OrderTable : public CGameResTable<SRow> {
 public:
  explicit OrderTable(bool useRowCells = false) : rowCells(useRowCells) {}
  bool ReadRow(const EvTableRow& row, SRow* record, bool) override {
    const ev_base::EvTable* t = row.GetTable();
    std::unique_ptr<CRowCells> mine, theirs;
    if (rowCells) {
      mine.reset(new CRowCells(row, order));
      if (other) theirs.reset(new CRowCells(other->GetRow(otherLine), otherOrder));
    }
    std::vector<std::string> titles;
    EvStrSplit(t->GetByTitle(row.GetLine(), "Order"), ";", titles, true);
    for (const std::string& name : titles) {
      const char* title = TitleLiteral(name);
      const std::string cell = mine ? (*mine)(title) : GetRowCell(row, title);
      record->desc += cell == t->GetByTitle(row.GetLine(), title) ? name + "=" + cell + "|" : name + "!";
      if (other) {
        const std::string more = theirs ? (*theirs)(title) : GetRowCell(other->GetRow(otherLine), title);
        record->desc += more == other->GetByTitle(otherLine, title) ? "+" + more + "|" : "+!";
      }
    }
    return true;
  }
  const ev_base::EvTable* other = nullptr;
  int otherLine = 0;
  bool rowCells;
  SRowTitleOrder order;
  SRowTitleOrder otherOrder;
};

struct RowCellCase {
  const char* name;
  std::string text;
  // The reads of the rows with ids 1, 2, 3, ... in turn.
  std::vector<std::string> reads;
};

void PrintTo(const RowCellCase& c, std::ostream* os) { *os << c.name; }

class RowCellTest : public ResTableTest, public ::testing::WithParamInterface<RowCellCase> {};

TEST_P(RowCellTest, CellsAreThoseUnderTheirTitlesInAnyOrderOfReading) {
  const RowCellCase& c = GetParam();
  for (bool rowCells : {false, true}) {
    SCOPED_TRACE(rowCells ? "CRowCells" : "GetRowCell");
    OrderTable table(rowCells);
    ASSERT_TRUE(table.LoadFromMemory("o.csv", c.text.data(), static_cast<int>(c.text.size()), false, nullptr,
                                     nullptr));
    for (size_t i = 0; i < c.reads.size(); ++i) {
      SCOPED_TRACE(i + 1);
      ASSERT_NE(table.Find(static_cast<int>(i + 1)), nullptr);
      EXPECT_EQ(table.Find(static_cast<int>(i + 1))->desc, c.reads[i]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RowCellTest,
    ::testing::Values(
        RowCellCase{"SameOrder",
                    "ID,Name,Level,Order\n1,a,10,Name;Level\n2,b,20,Name;Level\n",
                    {"Name=a|Level=10|", "Name=b|Level=20|"}},
        RowCellCase{"SkippedAndAdded",
                    "ID,Name,Level,Desc,Order\n1,a,1,x,Name;Level;Desc\n2,b,2,y,Name;Desc\n"
                    "3,c,3,z,Desc;Name;Level;Name\n4,d,4,w,Name;Level;Desc\n",
                    {"Name=a|Level=1|Desc=x|", "Name=b|Desc=y|", "Desc=z|Name=c|Level=3|Name=c|",
                     "Name=d|Level=4|Desc=w|"}},
        RowCellCase{"MissingTitleAndShortRows",
                    "ID,Name,Level,Order\n1,a,1,Missing;Name;Order\n2,,,\n3,c\n4,d,4,Level;Missing;Name\n",
                    {"Missing=|Name=a|Order=Missing;Name;Order|", "", "", "Level=4|Missing=|Name=d|"}},
        RowCellCase{"TitlesInAnotherOrder",
                    "Level,Order,Name,ID\n10,Name;Level,a,1\n20,Level;Name,b,2\n",
                    {"Name=a|Level=10|", "Level=20|Name=b|"}},
        RowCellCase{"ManyTitles",
                    "ID,Name,Level,Desc,Other,Order\n1,a,1,x,o1," + std::string(
                        "Name;Level;Desc;Other;Name;Level;Desc;Other;Name;Level;Desc;Other") +
                        "\n2,b,2,y,o2,Other;Desc;Level;Name\n",
                    {"Name=a|Level=1|Desc=x|Other=o1|Name=a|Level=1|Desc=x|Other=o1|Name=a|Level=1|Desc=x|Other=o1|",
                     "Other=o2|Desc=y|Level=2|Name=b|"}},
        // Forty titles, some alike, one empty and one repeated: the first
        // of a repeated title is its column.
        RowCellCase{"WideRowWithARepeatedTitle",
                    [] {
                      std::string titles = "ID", cells = "1";
                      for (int i = 0; i < 32; ++i) {
                        titles += ",c" + std::to_string(i);
                        cells += ",v" + std::to_string(i);
                      }
                      return titles + ",Nam,Names,,Name,Level,Name,Desc,Order\n" + cells +
                             ",p,q,e,a,5,b,d,Name;Level;Desc;Missing;Name\n";
                    }(),
                    {"Name=a|Level=5|Desc=d|Missing=|Name=a|"}}),
    [](const ::testing::TestParamInfo<RowCellCase>& i) { return std::string(i.param.name); });

TEST_F(ResTableTest, CellsOfTwoTablesReadInTurnComeFromTheirOwnTable) {
  ev_base::EvCsv other;
  const std::string otherText = "Other,Name,ID,Level\no,z,9,99\n";
  ev_base::EvMemoryArchive archive(otherText.data(), static_cast<int>(otherText.size()));
  ASSERT_TRUE(other.LoadArchive(&archive));
  other.m_iTitleRow = 0;
  for (bool rowCells : {false, true}) {
    OrderTable table(rowCells);
    table.other = &other;
    table.otherLine = 1;
    const std::string text = "ID,Name,Level,Order\n1,a,1,Name;Level;Missing\n2,b,2,Level;Name\n";
    ASSERT_TRUE(table.LoadFromMemory("o.csv", text.data(), static_cast<int>(text.size()), false, nullptr, nullptr));
    EXPECT_EQ(table.Find(1)->desc, "Name=a|+z|Level=1|+99|Missing=|+|") << rowCells;
    EXPECT_EQ(table.Find(2)->desc, "Level=2|+99|Name=b|+z|") << rowCells;
  }
}

TEST_F(ResTableTest, ALoadAgainWithColumnsMovedReadsTheNewColumns) {
  for (bool rowCells : {false, true}) {
    OrderTable table(rowCells);
    table.SetWarnOnDuplicate(false);
    const std::string first = "ID,Name,Level,Order\n1,a,1,Name;Level\n2,b,2,Name;Level\n";
    const std::string second = "Level,Order,Name,ID\n3,Name;Level,c,1\n4,Name;Level,d,2\n";
    ASSERT_TRUE(table.LoadFromMemory("a.csv", first.data(), static_cast<int>(first.size()), false, nullptr, nullptr));
    ASSERT_TRUE(table.LoadFromMemory("b.csv", second.data(), static_cast<int>(second.size()), false, nullptr, nullptr));
    EXPECT_EQ(table.Find(1)->desc, "Name=a|Level=1|Name=c|Level=3|") << rowCells;
    EXPECT_EQ(table.Find(2)->desc, "Name=b|Level=2|Name=d|Level=4|") << rowCells;
  }
}

// The pieces and numbers row readers take from list cells are those the
// text splitter and atoi give.
TEST(TextPieces, PiecesAreThoseOfTheSplitter) {
  const char* const texts[] = {"",     "1",     "1;2",  "1;",     ";1",     ";;",    "1;;2", "a;b;c;",
                               ";",    "  ;x",  "1;2;", "x;;",    "12;-3;+4", " 5 ; 6"};
  for (const char* delimiters : {";", "; ,", "\n\r;"})
    for (bool skip : {false, true})
      for (const char* text : texts) {
        SCOPED_TRACE(std::string(text) + " / " + delimiters + (skip ? " skip" : ""));
        std::vector<std::string> want;
        EvStrSplit(text, delimiters, want, skip);
        std::vector<std::string> got;
        ForEachTextPiece(text, delimiters, skip,
                         [&got](const char* b, const char* e) { got.emplace_back(b, static_cast<size_t>(e - b)); });
        EXPECT_EQ(got, want);
      }
  int calls = 0;
  ForEachTextPiece(nullptr, ";", false, [&calls](const char*, const char*) { ++calls; });
  EXPECT_EQ(calls, 0);
}

// The one-delimiter readers give what the splitters give, appended after
// what the list held, for plain, empty, malformed and long pieces.
TEST(TextPieces, OneDelimiterReadersAreTheSplitters) {
  const std::string longPiece(100, '7');
  const std::string texts[] = {"",      "1",      "1;2",     "1;",      ";1",       ";;",         "1;;2",
                               "a;b;c;", ";",     "  ;x",    "1;2;",    "x;;",      "12;-3;+4",   " 5 ; 6",
                               "12abc;0x10;99999999999;2147483648;-2147483649", "007;1234567890;123456789",
                               "4;  ;" + longPiece, longPiece + ";" + longPiece};
  for (bool skip : {false, true})
    for (const std::string& t : texts) {
      const char* text = t.c_str();
      SCOPED_TRACE(t + (skip ? " skip" : ""));
      std::vector<std::string> wantTexts = {"kept"};
      EvStrSplit(text, ";", wantTexts, skip);
      std::vector<std::string> gotTexts = {"kept"};
      AppendPieceTexts(text, ';', skip, gotTexts);
      EXPECT_EQ(gotTexts, wantTexts);
      std::vector<std::string> pieces;
      ForEachPieceOf(text, ';', skip,
                     [&pieces](const char* b, const char* e) { pieces.emplace_back(b, static_cast<size_t>(e - b)); });
      EXPECT_EQ(pieces, std::vector<std::string>(wantTexts.begin() + 1, wantTexts.end()));
      std::vector<int> wantInts = {-1};
      EvStrSplitInt(text, ";", wantInts, skip);
      std::vector<int32_t> gotInts = {-1};
      AppendPieceInts(text, ';', skip, gotInts);
      EXPECT_EQ(gotInts, std::vector<int32_t>(wantInts.begin(), wantInts.end()));
    }
  int calls = 0;
  ForEachPieceOf(nullptr, ';', false, [&calls](const char*, const char*) { ++calls; });
  EXPECT_EQ(calls, 0);
  std::string text = "old";
  AssignCell(text, "");
  EXPECT_EQ(text, "");
  AssignCell(text, "a longer text than fits in place");
  EXPECT_EQ(text, "a longer text than fits in place");
  // A text read again (a repeated id's row) holds only the new cell, shorter
  // or longer than what it held.
  const char* const cells[] = {"", "x", "short", "a longer text than fits in place", "\xC7\xE0\xB7\xE6 1"};
  for (const char* before : cells)
    for (const char* cell : cells) {
      SCOPED_TRACE(std::string(before) + " -> " + cell);
      std::string reused = before;
      AssignCell(reused, cell);
      EXPECT_EQ(reused, std::string(cell));
      EXPECT_EQ(reused.size(), strlen(cell));
    }
}

TEST(TextPieces, CellNumbersAreAtoisAndPiecesEndWhereTheyEnd) {
  const char* const texts[] = {"",          "0",           "7",           "123456789",  "1234567890",
                               "2147483647", "2147483648",  "99999999999", "-5",         "+5",
                               " 12",       "12abc",       "1;2",         "007",        "-2147483649",
                               "abc",       "\t9",         "0x10",        "99999999999999999999999"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(CellAtoi(text), atoi(text));
  }
  // A piece is read as a text of its own: the number of "1 2" split at the
  // space is 1, then 2, not 1 and " 2"'s leading blank skipped into another.
  const std::string cell = std::string("4;  ;") + std::string(100, '7');
  std::vector<int> values;
  ForEachTextPiece(cell.c_str(), ";", false, [&values](const char* b, const char* e) {
    values.push_back(ReadTextPiece(b, e, [](const char* t) { return atoi(t); }));
  });
  EXPECT_EQ(values, (std::vector<int>{4, 0, atoi(std::string(100, '7').c_str())}));
  const char* spaced = "1  2";
  std::vector<int> words;
  ForEachTextPiece(spaced, " ", false, [&words](const char* b, const char* e) {
    words.push_back(ReadTextPiece(b, e, [](const char* t) { return atoi(t); }));
  });
  EXPECT_EQ(words, (std::vector<int>{1, 0, 2}));
}

TEST_F(ResTableTest, GetRowCellRefusesWhatIsNoCellOfATable) {
  OrderTable table;
  const std::string text = "ID,Name,Order\n1,a,Name\n";
  ASSERT_TRUE(table.LoadFromMemory("o.csv", text.data(), static_cast<int>(text.size()), false, nullptr, nullptr));
  EXPECT_STREQ(GetRowCell(EvTableRow(), "Name"), "");
  EXPECT_STREQ(GetRowCell(EvTableRow(nullptr, 0), "Name"), "");
  SRowTitleOrder order;
  EXPECT_STREQ(CRowCells(EvTableRow(), order)("Name"), "");
  EXPECT_STREQ(CRowCells(EvTableRow(nullptr, 0), order)("Name"), "");
}

// A cell as a loaded table holds it: its text, its NUL and the table's
// padding after them.
std::vector<char> PaddedCell(const std::string& text) {
  std::vector<char> cell(text.begin(), text.end());
  cell.resize(cell.size() + 1 + ev_base::EvTable::kContentPadding, '\0');
  return cell;
}

// The row readers' own number readers give what CellAtoi and the splitter
// give, for plain, signed, spaced, malformed, long and empty cells and
// pieces, runs of digits of every length up to a word and past it, ended by
// every kind of byte; the cell splitter gives the splitter's pieces.
TEST(TextPieces, RowCellNumbersAreThoseOfCellAtoiAndTheSplitter) {
  const std::string longPiece(100, '7');
  std::vector<std::string> texts = {"",          "0",          "7",           "42",          "123456789",
                                    "1234567890", "2147483647", "2147483648",  "99999999999", "-5",
                                    "+5",        " 12",        "12abc",       "007",         "abc",
                                    "\t9",       "0x10",       "3.9",         "1;2",         "1;",
                                    ";1",        ";;",         "1;;2",        "a;b;c;",      ";",
                                    "  ;x",      "12;-3;+4",   " 5 ; 6",      "007;1234567890;123456789",
                                    "4;  ;" + longPiece,       "12abc;0x10;99999999999;2147483648;-2147483649",
                                    "\xC7\xE0;1",  "1\xC7;22\x80",  "9/;0:;5@"};
  const std::string digits = "9081726354";
  for (size_t n = 1; n <= digits.size(); ++n)
    for (const char* end : {"", ";", ";;", ";7", "x", " ", "/", ":", "\x80", "\xFF", ";" "123456;1234567;"}) {
      texts.push_back(digits.substr(0, n) + end);
      texts.push_back("1;" + digits.substr(0, n) + end);
    }
  for (const std::string& t : texts) {
    const std::vector<char> cell = PaddedCell(t);
    const char* text = cell.data();
    SCOPED_TRACE(t);
    EXPECT_EQ(ReadCellInt(text), CellAtoi(text));
    EXPECT_EQ(ReadCellInt(text), atoi(text));
    EXPECT_EQ(ReadCellFlag(text), atoi(text) != 0);
    for (bool skip : {false, true}) {
      std::vector<int> want;
      EvStrSplitInt(text, ";", want, skip);
      std::vector<int> got;
      ForEachNumberPiece(text, skip, [&got](int value) { got.push_back(value); });
      EXPECT_EQ(got, want) << (skip ? "skip" : "keep");
      std::vector<std::string> wantPieces;
      EvStrSplit(text, ";", wantPieces, skip);
      std::vector<std::string> pieces;
      ForEachCellPiece(text, ';', skip,
                       [&pieces](const char* b, const char* e) { pieces.emplace_back(b, static_cast<size_t>(e - b)); });
      EXPECT_EQ(pieces, wantPieces) << (skip ? "skip" : "keep");
    }
  }
  // Pieces of every length about the 16 bytes the splitter reads at once.
  for (size_t n = 0; n <= 40; ++n) {
    const std::string piece(n, 'p');
    for (const std::string& t : {piece, piece + ";" + piece + ";q", ";" + piece, piece + ";"}) {
      const std::vector<char> cell = PaddedCell(t);
      for (bool skip : {false, true}) {
        std::vector<std::string> want;
        EvStrSplit(cell.data(), ";", want, skip);
        std::vector<std::string> got;
        ForEachCellPiece(cell.data(), ';', skip,
                         [&got](const char* b, const char* e) { got.emplace_back(b, static_cast<size_t>(e - b)); });
        EXPECT_EQ(got, want) << t << (skip ? " skip" : " keep");
      }
    }
  }
}

// A reader's cells by column: "" (or null from Get) for a title the table
// lacks, a cell the line does not have and a row outside its table; the
// columns are found again for the first row of each load.
TEST_F(ResTableTest, ColumnCellsGiveTheCellsOfTheirTitlesInEachLoad) {
  static const char* const kTitles[3] = {"Name", "Level", "Missing"};
  struct SColumnRow {
    std::string cells;
    bool renewed = false;
  };
  class ColumnTable : public CGameResTable<SColumnRow> {
   public:
    bool ReadRow(const EvTableRow& row, SColumnRow* record, bool) override {
      static SColumnsOfLoad<3> s_columns;
      const CColumnCells<3> cell(row, s_columns, kTitles);
      record->renewed = cell.Renewed();
      record->cells.clear();
      for (int c = 0; c < 3; ++c)
        record->cells += std::string(cell[c]) + (cell.Get(c) ? "+" : "-") + (cell.Has(c) ? "h" : "") + "|";
      return true;
    }
  };
  ColumnTable table;
  table.SetWarnOnDuplicate(false);
  const std::string first = "ID,Name,Level\n1,a,5\n2,,\n3\n";
  ASSERT_TRUE(table.LoadFromMemory("a.csv", first.data(), static_cast<int>(first.size()), false, nullptr, nullptr));
  EXPECT_EQ(table.Find(1)->cells, "a+h|5+h|-|");
  EXPECT_TRUE(table.Find(1)->renewed);
  EXPECT_EQ(table.Find(2)->cells, "+h|+h|-|");
  EXPECT_FALSE(table.Find(2)->renewed);
  EXPECT_EQ(table.Find(3)->cells, "-h|-h|-|");  // the short line lacks the cells
  // The same table again with the columns moved, and one title more.
  const std::string second = "Missing,Level,ID,Name\nm,6,1,b\n";
  ASSERT_TRUE(table.LoadFromMemory("a.csv", second.data(), static_cast<int>(second.size()), false, nullptr, nullptr));
  EXPECT_EQ(table.Find(1)->cells, "b+h|6+h|m+h|");
  EXPECT_TRUE(table.Find(1)->renewed);
  static SColumnsOfLoad<3> outside;
  for (const EvTableRow& row : {EvTableRow(), EvTableRow(nullptr, 0)}) {
    const CColumnCells<3> cell(row, outside, kTitles);
    for (int c = 0; c < 3; ++c) {
      EXPECT_STREQ(cell[c], "");
      EXPECT_EQ(cell.Get(c), nullptr);
      EXPECT_FALSE(cell.Has(c));
    }
    EXPECT_FALSE(cell.Renewed());
  }
}

// The number readers give the C readers' values, to the bit, and stop
// where they stop.
TEST(TextPieces, NumberReadersAreTheCReaders) {
  std::vector<std::string> texts = {
      "",      "0",        "-0",        "7",          "0.1",       "0.2",      "0.5;3",     "5.",
      ".5",    "-.5",      ".",         "-",          "+5",        " 1.5",     "1.5.3",     "1e5",
      "1E-3",  "0x1A",     "0X2",       "inf",        "nan",       "1,5",      "3;0.25",    "-12.75",
      "9007199254740993", "9007199254740992.5", "123456789012345678", "1234567890123456789",
      "0.0000000000000000000001", "0.00000000000000000000001", "16777217", "16777216.5",
      "0.3333333333", "0.33333333333", "99999999999.9", "2147483648", "-2147483649", "00012", "12abc",
      "1 2",   "\t3",      "3.14159265358979323846"};
  // Decimals of many shapes from the xorshift sequence.
  uint32_t x = 2463534242u;
  char text[64];
  for (int i = 0; i < 20000; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    const unsigned after = x % 12;
    snprintf(text, sizeof text, "%s%u.%0*u", (x & 1) ? "-" : "", (x >> 8) % 100000, static_cast<int>(after),
             after ? (x >> 3) % 1000000000u : 0u);
    texts.push_back(after ? text : std::string(text, strlen(text) - 1));
  }
  for (const std::string& t : texts) {
    SCOPED_TRACE(t);
    const char* c = t.c_str();
    char* wantEnd = nullptr;
    char* gotEnd = nullptr;
    const double wd = strtod(c, &wantEnd);
    const double gd = CellStrtod(c, &gotEnd);
    EXPECT_EQ(memcmp(&wd, &gd, sizeof wd), 0) << wd << " " << gd;
    EXPECT_EQ(gotEnd, wantEnd);
    const float wf = strtof(c, &wantEnd);
    const float gf = CellStrtof(c, &gotEnd);
    EXPECT_EQ(memcmp(&wf, &gf, sizeof wf), 0) << wf << " " << gf;
    EXPECT_EQ(gotEnd, wantEnd);
    const long wl = strtol(c, &wantEnd, 10);
    EXPECT_EQ(CellStrtol(c, &gotEnd), wl);
    EXPECT_EQ(gotEnd, wantEnd);
  }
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
