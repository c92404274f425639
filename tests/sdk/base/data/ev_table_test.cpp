#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/data/ev_archive.h"
#include "base/core/ev_memory.h"
#include "base/data/ev_table.h"
#include "base/core/ev_unicode.h"
#include "sdk/base/ev_file_test_support.h"

using ev_base::EvArchive;
using ev_base::EvCsv;
using ev_base::EvMemoryArchive;
using ev_base::EvTable;
using ev_base::EvTableLoader;

namespace {

typedef std::vector<std::vector<std::string>> Grid;

bool LoadText(EvTable& table, const std::string& text) {
  EvMemoryArchive ar(text.data(), static_cast<int>(text.size()));
  return table.LoadArchive(&ar);
}

// Every position of every line; absent cells show as "<absent>".
Grid Cells(const EvTable& table) {
  Grid grid;
  for (int line = 0; line < table.m_iLineCount; ++line) {
    std::vector<std::string> row;
    for (int pos = 0; pos < table.m_iMaxRow; ++pos) {
      int probe = 0;
      row.push_back(table.GetValue(line, pos, probe) ? table.GetCell(line, pos) : "<absent>");
    }
    grid.push_back(row);
  }
  return grid;
}

struct SplitCase {
  const char* name;
  std::string text;
  Grid expected;
};

TEST(EvTableSplit, CellsLinesAndQuotes) {
  ASSERT_TRUE(EvIsDBCSLeadByte(0x81)) << "the tests expect the GBK code page";
  const SplitCase cases[] = {
      {"empty", "", {}},
      {"crlf at end", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
      {"no final line end", "a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}},
      {"lf lf is one line end", "a\n\nb", {{"a"}, {"b"}}},
      {"crlf crlf keeps an empty line", "a\r\n\r\nb", {{"a"}, {""}, {"b"}}},
      {"lf cr is one line end", "a\n\rb", {{"a"}, {"b"}}},
      {"cr cr cr", "a\r\r\rb", {{"a"}, {""}, {"b"}}},
      {"a lone line end", "\n", {{""}}},
      {"quoted comma, line break and quote", "\"x,\r\ny\"\"z\",w", {{"x,\r\ny\"z", "w"}}},
      {"text around a quoted run", "a\"b,c\"d", {{"ab,cd"}}},
      {"separator before a line end", "a,b,\nc", {{"a", "b", ""}, {"c", "<absent>", "<absent>"}}},
      {"separator at the very end", "a,b\nc,", {{"a", "b"}, {"c", "<absent>"}}},
      {"empty middle cell", "a,,b", {{"a", "", "b"}}},
      {"spaces belong to cells", " a , b ", {{" a ", " b "}}},
      {"empty quoted cell at the end", "a,\"\"", {{"a", ""}}},
      {"unterminated quote takes the rest", "a,\"bc\nd", {{"a", "bc\nd"}}},
      {"double-byte character keeps its quote byte", "\"\x81\",b\"", {{"\x81\",b"}}},
      {"lone lead byte at the end of a run", "x,\"ab\x81", {{"x", "ab\x81"}}},
      {"GBK text", "\xD6\xD0\xCE\xC4,\xB2\xE2", {{"\xD6\xD0\xCE\xC4", "\xB2\xE2"}}},
      // Long quoted runs are moved down in blocks: the quote, a lead byte
      // and the end are met wherever they stand in a block.
      {"long quoted run", "\"GetItemCount(123) >= 4 && AddExp(500)\",b",
       {{"GetItemCount(123) >= 4 && AddExp(500)", "b"}}},
      {"doubled quote after sixteen bytes", "\"0123456789abcdef\"\"x\"\"0123456789abcdefg\",z",
       {{"0123456789abcdef\"x\"0123456789abcdefg", "z"}}},
      {"lead byte with a quote byte late in a run", "\"0123456789abcdefghij\x81\",k\"\n\"q\"",
       {{"0123456789abcdefghij\x81\",k"}, {"q"}}},
      {"high byte that leads nothing in a run", "\"0123456789abcdef\x80xyz\",1", {{"0123456789abcdef\x80xyz", "1"}}},
      {"unterminated long run", "a,\"0123456789abcdef0123456789", {{"a", "0123456789abcdef0123456789"}}},
      {"two quoted runs in one cell", "\"0123456789abcdefghi\"-\"jklmnopqrstuvwxyz01\"", {{"0123456789abcdefghi-jklmnopqrstuvwxyz01"}}},
  };
  for (const SplitCase& c : cases) {
    EvCsv table;
    ASSERT_TRUE(LoadText(table, c.text)) << c.name;
    EXPECT_EQ(Cells(table), c.expected) << c.name;
    size_t width = c.expected.empty() ? 0 : c.expected[0].size();
    EXPECT_EQ(table.m_iMaxRow, static_cast<int>(width)) << c.name;
    EXPECT_STREQ(table.GetFileName(), "arc") << c.name;
  }
}

TEST(EvTableSplit, OtherSeparator) {
  EvTable table('\t');
  ASSERT_TRUE(LoadText(table, "a,b\tc\n\"d\te\"\tf"));
  EXPECT_EQ(Cells(table), (Grid{{"a,b", "c"}, {"d\te", "f"}}));
}

// The rules of the split read one byte at a time: a separator ends a cell,
// CR or LF ends a cell and its line (one CR or LF right after belongs to the
// same line end), a quote runs to the next single quote (a doubled one is a
// quote, a lead byte takes the byte after it), and a last line that read
// nothing has no cell. Lines hold only the cells they have.
Grid ByteByByteSplit(const std::string& text, char separator) {
  Grid lines;
  std::vector<std::string> row;
  std::string cell;
  bool read = false;  // bytes taken since the cell began
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const char c = text[i];
    if (c == separator) {
      row.push_back(cell);
      cell.clear();
      read = false;
      ++i;
    } else if (c == '\r' || c == '\n') {
      row.push_back(cell);
      lines.push_back(row);
      row.clear();
      cell.clear();
      read = false;
      ++i;
      if (i < n && (text[i] == '\r' || text[i] == '\n')) ++i;
    } else if (c == '"') {
      read = true;
      for (++i; i < n;) {
        const char q = text[i];
        if (q == '"') {
          if (i + 1 < n && text[i + 1] == '"') {
            cell += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        if (EvIsDBCSLeadByte(static_cast<uint8_t>(q)) && i + 1 < n) {
          cell.append(text, i, 2);
          i += 2;
          continue;
        }
        cell += q;
        ++i;
      }
    } else {
      cell += c;
      read = true;
      ++i;
    }
  }
  if (read) {
    row.push_back(cell);
    lines.push_back(row);
  } else if (!row.empty()) {
    lines.push_back(row);
  }
  return lines;
}

// The byte-by-byte lines filled to the widest one with "<absent>", as Cells
// reads a table; *width is that width.
Grid Padded(const Grid& lines, size_t* width) {
  *width = 0;
  for (const std::vector<std::string>& line : lines) *width = std::max(*width, line.size());
  Grid padded = lines;
  for (std::vector<std::string>& line : padded) line.resize(*width, "<absent>");
  return padded;
}

// The text loads, and its lines, its width and every cell are those the
// byte-by-byte rules give.
void CheckSplitAsByteByByte(const std::string& text) {
  SCOPED_TRACE(::testing::PrintToString(text));
  const Grid lines = ByteByByteSplit(text, ',');
  EvCsv table;
  ASSERT_TRUE(LoadText(table, text));
  ASSERT_EQ(table.m_iLineCount, static_cast<int>(lines.size()));
  size_t width = 0;
  const Grid expected = Padded(lines, &width);
  ASSERT_EQ(table.m_iMaxRow, static_cast<int>(width));
  ASSERT_EQ(Cells(table), expected);
}

// Quoted cells wherever they stand in the scanner's 64-byte blocks, opening
// their cell or not, doubled quotes, lead bytes, line ends and separators at
// block edges: every text splits as the byte-by-byte rules say.
TEST(EvTableSplit, EveryTextSplitsAsTheByteByByteRulesSay) {
  ASSERT_TRUE(EvIsDBCSLeadByte(0x81)) << "the tests expect the GBK code page";
  const char* const kPieces[] = {"a",  "bc", "0123456789abcdef", ",", ",",    "\"",  "\"",   "\"\"",
                                 "\r", "\n", "\r\n",              "\x81", "\x80", "\xD6\xD0", "\"x,y\"", ";"};
  const size_t kCount = sizeof kPieces / sizeof kPieces[0];
  uint32_t x = 2463534242u;
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  // Texts that end a cell at every byte, for blocks full of cells.
  std::vector<std::string> dense;
  for (size_t n : {63, 64, 65, 127, 128, 129, 200, 1000})
    for (const char* unit : {",", "\n", ",\n", ",\r\n", ",\"\","}) {
      std::string text;
      while (text.size() < n) text += unit;
      dense.push_back(text);
    }
  for (size_t round = 0; round < 3000 + dense.size(); ++round) {
    std::string text;
    if (round < dense.size()) {
      text = dense[round];
    } else {
      const uint32_t pieces = next() % 60;
      for (uint32_t p = 0; p < pieces; ++p) text += kPieces[next() % kCount];
    }
    ASSERT_NO_FATAL_FAILURE(CheckSplitAsByteByByte(text));
  }
}

// A cell that is one quoted run, opening at every place of a 64-byte block
// and closing in the same block, the next or one after, with nothing but
// plain bytes inside or with a separator, a lead byte, a high byte or a
// doubled quote in its middle or at its end, and a separator, line end, more text, a doubled
// quote or the text's end after it: each splits as the byte-by-byte rules
// say, and the cell after it is read from its own place.
TEST(EvTableSplit, AQuotedCellClosingAnywhereSplitsAsTheByteByByteRulesSay) {
  ASSERT_TRUE(EvIsDBCSLeadByte(0x81)) << "the tests expect the GBK code page";
  const char* const kInside[] = {"", ",", "\x81", "\x81\"", "\x80", "\"\"", "\xD6\xD0"};
  const char* const kAfter[] = {",next", "\nnext", "x,next", "\"\",next", ""};
  for (size_t offset = 0; offset < 67; ++offset) {
    for (size_t length : {0, 1, 2, 3, 7, 8, 15, 16, 17, 31, 32, 33, 47, 62, 63, 64, 65, 100, 130}) {
      for (const char* inside : kInside) {
        for (const char* after : kAfter) {
          for (const bool atEnd : {false, true}) {
          std::string text(offset, 'p');
          text += ",\"";
          std::string run;
          for (size_t k = 0; k < length; ++k) run += static_cast<char>('a' + k % 26);
          run.insert(atEnd ? run.size() : run.size() / 2, inside);
          text += run + "\"" + after;
          ASSERT_NO_FATAL_FAILURE(CheckSplitAsByteByByte(text));
          }
        }
      }
    }
  }
}

// Quoted, unquoted and empty cells, runs of separators and line ends after a
// cell opening at every place of a 64-byte block and the one after: quoted
// cells holding separators (alone, in runs, at their ends), doubled quotes
// and lead bytes among them, each splits as the byte-by-byte rules say.
TEST(EvTableSplit, QuotedSeparatorsAndSeparatorRunsAtEveryPlaceSplitAsTheByteByByteRulesSay) {
  ASSERT_TRUE(EvIsDBCSLeadByte(0x81)) << "the tests expect the GBK code page";
  const char* const kCells[] = {"\"a,b\"",      "\"a,,b,\"",   "\",\"",        "\",,,\"",   "\"\"",
                                "\"x,\"\"y\"",    "\"\x81,\"",    "\"p,\x81\",q\"", "\"\xD6\xD0,\"", "plain",
                                "",             "\"0123456789,abcdef,0123456789abcdef,0123456789abcdef,0123456789\""};
  const char* const kAfter[] = {",", ",,", ",,,x", "\r\n", "\n,,", "\r\n\r\n", "", "\"", ",\"q,r\"\r\n", "x,"};
  for (size_t offset = 0; offset < 130; ++offset) {
    for (const char* cell : kCells) {
      for (const char* after : kAfter) {
        std::string text;
        for (size_t k = 0; k < offset; ++k) text += k % 5 == 4 ? ',' : static_cast<char>('a' + k % 26);
        text += ',';
        text += cell;
        text += after;
        text += "\"z,\",";
        ASSERT_NO_FATAL_FAILURE(CheckSplitAsByteByByte(text));
      }
    }
  }
}

// Rows of quoted cells one right after another (as a table of expression
// texts has them), shifted through every place of two 64-byte blocks so that
// each quote, separator and line end falls on a block's edge once, and texts
// that end inside a quote that never closes: each splits as the
// byte-by-byte rules say.
TEST(EvTableSplit, QuotedCellsInARowAndTextsEndingInsideAQuoteSplitAsTheByteByByteRulesSay) {
  const char* const kRows[] = {
      "1,\"a(1) == 0\",\"b(2, 3)\",\"c\",,\"d;e(4, 5)\",7\r\n",
      "\"x\",\"\",\",\",\"y,z\"\r\n\"w\"\n",
      "\"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef\",\"q\"\r\n",
      "2,\"open,never closed\r\nstill inside",
      "3,\"a\",\"b",
      "4,\"",
      "\"a\"\"b\",\"c\"x,\"d\"\r",
  };
  for (size_t offset = 0; offset < 130; ++offset) {
    for (const char* rows : kRows) {
      std::string text(offset, 'p');
      text += ',';
      for (int copy = 0; copy < 3; ++copy) text += rows;
      ASSERT_NO_FATAL_FAILURE(CheckSplitAsByteByByte(text));
    }
  }
}

// A text the counting pass never saw, or no text at all, is a broken
// precondition of the filling pass.
TEST(EvTableSplit, AssertionTexts) {
  EvCsv table;
  ASSERT_TRUE(LoadText(table, "a"));
  EvFree(table.m_pContent);
  static const char kWider[] = "a,b";
  table.m_pContent = static_cast<char*>(EvMalloc(sizeof kWider));
  memcpy(table.m_pContent, kWider, sizeof kWider);
  std::string text;
  try {
    table.Split(true);
  } catch (const char* what) {
    text = what;
  }
  EXPECT_NE(text.find("Assert: iLine<m_iLineCount && iRow<m_iMaxRow"), std::string::npos) << text;

  EvFree(table.m_pContent);
  table.m_pContent = nullptr;
  text.clear();
  try {
    table.Split(false);
  } catch (const char* what) {
    text = what;
  }
  EXPECT_NE(text.find("Assert: m_pContent!=NULL"), std::string::npos) << text;
}

TEST(EvTableAccess, OutsideAbsentAndEmpty) {
  EvCsv table;
  ASSERT_TRUE(LoadText(table, "1,2,3\n4"));
  EXPECT_EQ(table.GetCell(-1, 0), nullptr);
  EXPECT_EQ(table.GetCell(2, 0), nullptr);
  EXPECT_EQ(table.GetCell(0, 3), nullptr);
  EXPECT_STREQ(table.GetCell(1, 2), "");
  int v = 77;
  EXPECT_FALSE(table.GetValue(1, 2, v));
  EXPECT_EQ(v, 77);
  EXPECT_FALSE(table.GetValue(5, 0, v));
  EXPECT_EQ(v, 77);
  EXPECT_TRUE(table.GetValue(1, 0, v));
  EXPECT_EQ(v, 4);
}

TEST(EvTableAccess, TypedValues) {
  EvCsv table;
  ASSERT_TRUE(LoadText(table, "-5,300,-40000,70000,12abc,,2.5,-1,4294967295"));
  int8_t i8 = 0;
  uint8_t u8 = 0;
  int16_t i16 = 0;
  uint16_t u16 = 0;
  int i = 9;
  unsigned int u = 0;
  long l = 0;
  unsigned long ul = 0;
  float f = 0;
  double d = 0;
  EXPECT_TRUE(table.GetValue(0, 0, i8));
  EXPECT_EQ(i8, -5);
  EXPECT_TRUE(table.GetValue(0, 1, u8));
  EXPECT_EQ(u8, 300 & 0xFF);
  EXPECT_TRUE(table.GetValue(0, 2, i16));
  EXPECT_EQ(i16, static_cast<int16_t>(-40000));
  EXPECT_TRUE(table.GetValue(0, 3, u16));
  EXPECT_EQ(u16, 70000 & 0xFFFF);
  EXPECT_TRUE(table.GetValue(0, 4, i));
  EXPECT_EQ(i, 12);
  EXPECT_TRUE(table.GetValue(0, 5, i));  // an empty cell reads as 0
  EXPECT_EQ(i, 0);
  EXPECT_TRUE(table.GetValue(0, 6, f));
  EXPECT_FLOAT_EQ(f, 2.5f);
  EXPECT_TRUE(table.GetValue(0, 6, d));
  EXPECT_DOUBLE_EQ(d, 2.5);
  EXPECT_TRUE(table.GetValue(0, 7, u));
  EXPECT_EQ(u, 0xFFFFFFFFu);
  EXPECT_TRUE(table.GetValue(0, 8, l));
  EXPECT_EQ(l, 4294967295L);
  EXPECT_TRUE(table.GetValue(0, 7, ul));
  EXPECT_EQ(ul, static_cast<unsigned long>(-1L));
}

TEST(EvTableAccess, FindTitleAndKey) {
  EvCsv table;
  ASSERT_TRUE(LoadText(table,
                       "comment,id, ID\r\n"
                       "ID,Name,Level\r\n"
                       "7,Wolf,3\r\n"
                       "9,Bear\r\n"
                       "7,Second,5\r\n"));
  EXPECT_EQ(table.FindRowOf("ID"), 1);
  EXPECT_EQ(table.FindColumnOf("ID"), 0);
  EXPECT_EQ(table.FindRowOf("missing"), -1);
  EXPECT_EQ(table.FindColumnOf("missing"), -1);
  int line = -1, pos = -1;
  EXPECT_TRUE(table.FindCell("Bear", line, pos));
  EXPECT_EQ(line, 3);
  EXPECT_EQ(pos, 1);

  EXPECT_EQ(table.GetTitleRow(), 0);
  table.m_iTitleRow = table.FindRowOf("ID");
  table.m_iKeyColumn = 0;
  EXPECT_STREQ(table.GetByTitle(2, "Name"), "Wolf");
  EXPECT_STREQ(table.GetByTitle(3, "Level"), "");  // absent
  EXPECT_STREQ(table.GetByTitle(2, "Speed"), "");
  EXPECT_STREQ(table.GetByTitle(-1, "Name"), "");
  EXPECT_STREQ(table.GetByTitle(99, "Name"), "");
  EXPECT_STREQ(table.GetByKey("7", "Name"), "Wolf");  // the first line of a key
  EXPECT_STREQ(table.GetByKey("9", "Name"), "Bear");
  EXPECT_STREQ(table.GetByKey("ID", "Name"), "Name");  // the title row is searched too
  EXPECT_STREQ(table.GetByKey("8", "Name"), "");
  EXPECT_EQ(table.FindRow("9").m_iLine, 3);
  EXPECT_STREQ(table.FindRow("9").GetCell(1), "Bear");
  EXPECT_STREQ(table.FindRow("9").GetCell(2), "");  // absent
  EXPECT_EQ(table.FindRow("9").GetCell(3), nullptr);  // outside
  const EvTableRow& none = table.FindRow("nope");
  EXPECT_EQ(none.m_iLine, -1);
  EXPECT_STREQ(none.GetCell(0), "");
  EXPECT_STREQ(none.GetCell(7), "");
}

TEST(EvTableLoad, FreeEmptiesEverything) {
  EvCsv table;
  ASSERT_TRUE(LoadText(table, "a,b\nc,d"));
  table.m_iTitleRow = 1;
  table.m_iKeyColumn = 1;
  table.Free();
  EXPECT_EQ(table.m_iLineCount, 0);
  EXPECT_EQ(table.m_iMaxRow, 0);
  EXPECT_EQ(table.GetTitleRow(), 0);
  EXPECT_EQ(table.GetKeyColumn(), 0);
  EXPECT_STREQ(table.GetFileName(), "");
  EXPECT_EQ(table.GetCell(0, 0), nullptr);
  // A second load replaces the first.
  ASSERT_TRUE(LoadText(table, "x"));
  EXPECT_EQ(Cells(table), (Grid{{"x"}}));
}

const char* TableLookup(const char* key) {
  if (strcmp(key, "comma") == 0) return "x,y\r\nz";
  if (strcmp(key, "quote") == 0) return "say \"hi\", ok";
  if (strcmp(key, "ui_title") == 0) return "Title";
  if (strcmp(key, "empty") == 0) return "";
  return nullptr;
}

TEST(EvTableLoad, LocalisedCellsStayWhole) {
  EvCsv table;
  const std::string text = "ID,Text\n1,$L:comma$\n2,$L:quote$\n3,a$L:empty$b";
  EvMemoryArchive ar(text.data(), static_cast<int>(text.size()));
  ASSERT_TRUE(table.LoadArchive(&ar, TableLookup, nullptr));
  EXPECT_EQ(Cells(table), (Grid{{"ID", "Text"},
                                {"1", "x,y\r\nz"},
                                {"2", "say \"hi\", ok"},
                                {"3", "ab"}}));

  const std::string withPrefix = "$L:title$,b";
  EvMemoryArchive ar2(withPrefix.data(), static_cast<int>(withPrefix.size()));
  ASSERT_TRUE(table.LoadArchive(&ar2, TableLookup, "ui"));
  EXPECT_EQ(Cells(table), (Grid{{"Title", "b"}}));

  // One unknown name leaves every cell as written.
  const std::string unknown = "$L:comma$,$L:nothing$";
  EvMemoryArchive ar3(unknown.data(), static_cast<int>(unknown.size()));
  ASSERT_TRUE(table.LoadArchive(&ar3, TableLookup, nullptr));
  EXPECT_EQ(Cells(table), (Grid{{"$L:comma$", "$L:nothing$"}}));
}

const char* NoMarkers(const char*) { return nullptr; }

// A look-up changes only the cells that hold markers: the cells, quotes and
// double-byte characters of the text come out as a plain load reads them.
TEST(EvTableLoad, LookupReadsTheSameCellsAsAPlainLoad) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"cell ending in a lead byte", "a\xEF,b\r\nc,d\r\ne,f\r\n"},
      {"lead byte at the end of a line", "x\x81\ny,z\n"},
      {"lead byte before a doubled quote", "\"\x81\"\",b\"\n2,3"},
      {"quoted comma and line break", "\"x,\r\ny\"\"z\",w\r\n1,2"},
      {"GBK text", "\xD6\xD0\xCE\xC4,\xB2\xE2\r\n\xB2\xE2,\xD6\xD0"},
      {"separator at the very end", "a,b\nc,"},
  };
  for (const auto& c : cases) {
    EvCsv plain, looked;
    ASSERT_TRUE(LoadText(plain, c.text)) << c.name;
    EvMemoryArchive ar(c.text.data(), static_cast<int>(c.text.size()));
    ASSERT_TRUE(looked.LoadArchive(&ar, NoMarkers, nullptr)) << c.name;
    ASSERT_EQ(looked.m_iLineCount, plain.m_iLineCount) << c.name;
    ASSERT_EQ(looked.m_iMaxRow, plain.m_iMaxRow) << c.name;
    for (int line = 0; line < plain.m_iLineCount; ++line)
      for (int pos = 0; pos < plain.m_iMaxRow; ++pos)
        EXPECT_STREQ(looked.GetCell(line, pos), plain.GetCell(line, pos))
            << c.name << " at " << line << "," << pos;
  }
  // And with markers the rest of each line stays as written.
  EvCsv table;
  const std::string text = "a\xEF,$L:comma$\r\n\xB2\xE2\xEF,b\r\nc,d\r\n";
  EvMemoryArchive ar(text.data(), static_cast<int>(text.size()));
  ASSERT_TRUE(table.LoadArchive(&ar, TableLookup, nullptr));
  EXPECT_EQ(Cells(table), (Grid{{"a\xEF", "x,y\r\nz"}, {"\xB2\xE2\xEF", "b"}, {"c", "d"}}));
}

// With a look-up every position of every line reads as a cell, as it always
// has: a short line's missing cells are empty cells, not absent ones.
TEST(EvTableLoad, LookupGivesShortLinesEmptyCells) {
  EvCsv table;
  const std::string text = "a,b,c\n$L:empty$\n";
  EvMemoryArchive ar(text.data(), static_cast<int>(text.size()));
  ASSERT_TRUE(table.LoadArchive(&ar, TableLookup, nullptr));
  EXPECT_EQ(Cells(table), (Grid{{"a", "b", "c"}, {"", "", ""}}));
  EXPECT_EQ(table.FindRowOf(""), 1);
  // A plain load of the same text keeps them absent.
  ASSERT_TRUE(LoadText(table, text));
  EXPECT_EQ(Cells(table), (Grid{{"a", "b", "c"}, {"$L:empty$", "<absent>", "<absent>"}}));
  EXPECT_EQ(table.FindRowOf(""), -1);
}

// The peak memory a child process reaches while it loads text into a
// table, in kB above where it started; -1 when the child failed.
long LoadPeakInChild(const std::string& text, EvLangLookup lookup) {
  auto peak = [] {
    FILE* f = fopen("/proc/self/status", "r");
    long kb = 0;
    char line[256];
    while (f && fgets(line, sizeof line, f))
      if (sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
    if (f) fclose(f);
    return kb;
  };
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // A runaway load is stopped rather than left to run for minutes.
    struct rlimit cpu = {20, 20};
    setrlimit(RLIMIT_CPU, &cpu);
    const long before = peak();
    EvCsv table;
    EvMemoryArchive ar(text.data(), static_cast<int>(text.size()));
    const bool ok = table.LoadArchive(&ar, lookup, nullptr) && table.GetCell(1, 0) &&
                    table.GetCell(table.m_iLineCount - 1, 0);
    const long grew = ok ? peak() - before : -1;
    if (write(fds[1], &grew, sizeof grew) != sizeof grew) _exit(2);
    _exit(0);
  }
  close(fds[1]);
  long grew = -1;
  if (read(fds[0], &grew, sizeof grew) != sizeof grew) grew = -1;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? grew : -1;
}

// A small ragged text (one very wide line, many short ones) loaded with a
// look-up costs about what a plain load of it costs: the short lines' missing
// cells are never written out and parsed again.
TEST(EvTableLoad, RaggedTextWithALookupCostsAboutAPlainLoad) {
  std::string text(999, ',');
  text += "\n";
  for (int i = 0; i < 1000; ++i) text += "x$L:empty$\n";
  ASSERT_LT(text.size(), 64u * 1024);
  const long plain = LoadPeakInChild(text, nullptr);
  const long looked = LoadPeakInChild(text, TableLookup);
  ASSERT_GE(plain, 0);
  ASSERT_GE(looked, 0) << "the load with a look-up failed or ran out of time";
  EXPECT_LE(looked, 2 * plain + 16 * 1024) << "plain " << plain << " kB, with a look-up "
                                          << looked << " kB";
}

// A table loaded again and again keeps its buffers; every load still reads
// exactly what a fresh table reads, whatever came before it.
TEST(EvTableLoad, ReloadingOneTableReadsWhatAFreshTableReads) {
  std::string wide;
  for (int line = 0; line < 2000; ++line)
    wide += std::to_string(line) + ",name" + std::to_string(line) + ",\"q,\"\"" +
            std::to_string(line % 7) + "\",\xD6\xD0\r\n";
  const std::string texts[] = {
      wide,
      "a,b\nc",
      "x\n",
      std::string(300, ',') + "\n1\n2\n",
      wide.substr(0, wide.size() / 3),
      "",
      "ID,Name\r\n1,\"Sword, long\"\r\n",
  };
  EvCsv reused;
  for (int round = 0; round < 2; ++round) {
    for (const std::string& text : texts) {
      EvCsv fresh;
      ASSERT_TRUE(LoadText(fresh, text));
      ASSERT_TRUE(LoadText(reused, text));
      EXPECT_EQ(Cells(reused), Cells(fresh)) << text.substr(0, 40);
      EXPECT_EQ(reused.m_iLineCount, fresh.m_iLineCount);
      EXPECT_EQ(reused.GetRow(reused.m_iLineCount - 1).GetLine(), reused.m_iLineCount - 1);
    }
  }
}

// Where the text of a load ends: past the NUL of the cell that lies
// furthest on (a localised text is laid out again, cell after cell).
const char* TextEnd(const EvTable& table) {
  const char* end = table.m_pContent + strlen(table.m_pContent) + 1;
  for (size_t i = 0; i < static_cast<size_t>(table.m_iLineCount) * static_cast<size_t>(table.m_iMaxRow); ++i)
    if (const uint32_t at = table.m_pCells[i]) {
      const char* cell = table.m_pContent + (at - 1);
      end = std::max(end, cell + strlen(cell) + 1);
    }
  return end;
}

// Readers load 16 bytes from any place of a cell: the text's NUL is followed
// by zero bytes of the table's own, also when a shorter text goes into the
// block of a longer one and when a look-up lays the text out again.
TEST(EvTableLoad, TheTextEndsInZeroPadding) {
  const std::string longer(4000, 'x');
  const std::string texts[] = {"a,b\nc,d", "ID,Name\r\n1,\"Sword, long\"\r\n", "x", "", "1,$L:ui_title$\n2,3"};
  EvCsv table;
  for (const std::string& text : texts) {
    for (bool lookUp : {false, true}) {
      ASSERT_TRUE(LoadText(table, longer + "," + longer));
      EvMemoryArchive ar(text.data(), static_cast<int>(text.size()));
      ASSERT_TRUE(table.LoadArchive(&ar, lookUp ? TableLookup : nullptr, nullptr)) << text;
      const char* end = lookUp ? TextEnd(table) : table.m_pContent + text.size() + 1;
      EXPECT_EQ(end[-1], '\0') << text;
      for (size_t i = 0; i < EvTable::kContentPadding; ++i)
        EXPECT_EQ(end[i], '\0') << text << " with a look-up " << lookUp << ", byte " << i << " past the end";
    }
  }
}

// An archive that promises more bytes than it delivers.
class ShortArchive : public EvArchive {
 public:
  explicit ShortArchive(std::string text) : m_text(std::move(text)) { SetLoading(true); }
  int Serialize(void* buffer, int count) override {
    int n = std::min<int>(count, static_cast<int>(m_text.size()));
    memcpy(buffer, m_text.data(), static_cast<size_t>(n));
    return n;
  }
  int Length() override { return static_cast<int>(m_text.size()) + 10; }

 private:
  std::string m_text;
};

class EvTableLogTest : public evtest::BaseLogTest {};

TEST_F(EvTableLogTest, ShortReadFailsWithOneLine) {
  EvCsv table;
  ASSERT_TRUE(LoadText(table, "keep"));
  ShortArchive ar("a,b\nc");
  EXPECT_FALSE(table.LoadArchive(&ar));
  EXPECT_EQ(table.m_iLineCount, 0);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0], "ERRO EvTable: 'arc' read 5 of 15 bytes\n");
  ShortArchive ar2("a,b\nc");
  EXPECT_FALSE(table.LoadArchive(&ar2, TableLookup, nullptr));
}

TEST_F(EvTableLogTest, RaggedHostileTextIsRefused) {
  // 200000 lines and one line of 1000 positions ask for 2e8 cells.
  std::string text(999, ',');
  text += "\n";
  for (int i = 0; i < 200000; ++i) text += "\r\n";
  EvCsv table;
  EXPECT_FALSE(LoadText(table, text));
  EXPECT_EQ(table.m_iLineCount, 0);
  EXPECT_EQ(table.GetCell(0, 0), nullptr);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("too many cells"), std::string::npos) << logged[0];
}

// ---- files and loaders -------------------------------------------------------

class EvTableFileTest : public evtest::ScratchDirTest {};

// Short lines read their missing cells as empty while the padding stays
// within its bounds; a small file padded into a huge grid is refused with a
// line and leaves the table empty.
TEST_F(EvTableFileTest, RaggedFilesLoadUntilTheirPaddingOutgrowsTheText) {
  auto wideThenShort = [](int width, int lines) {
    std::string text(static_cast<size_t>(width - 1), ',');
    text += "\n";
    for (int i = 0; i < lines; ++i) text += "\r\n";
    return text;
  };
  const struct {
    const char* what;
    std::string text;
    int lines;  // 0: refused
  } cases[] = {
      {"short rows of a game table", "ID,Name,Level\r\n1,Sword\r\n2\r\n3,Bow,4\r\n", 4},
      {"padding up to the floor", wideThenShort(1000, 1000), 1001},
      {"one wide line over 8000 empty ones", wideThenShort(8001, 8000), 0},
      {"one wide line over 2000 empty ones", wideThenShort(4000, 2000), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    logged.clear();
    Put("ragged.csv", c.text);
    EvCsv table;
    const bool loaded = table.LoadFile("ragged.csv");
    EXPECT_EQ(loaded, c.lines > 0);
    EXPECT_EQ(table.m_iLineCount, c.lines);
    if (c.lines > 0) {
      EXPECT_TRUE(logged.empty()) << logged[0];
      // The last line's missing cells read as empty, and as no value.
      EXPECT_STREQ(table.GetCell(c.lines - 1, table.m_iMaxRow - 1), c.lines == 4 ? "4" : "");
      EXPECT_STREQ(table.GetCell(2, table.m_iMaxRow - 1), "");
      int value = -7;
      EXPECT_FALSE(table.GetValue(2, table.m_iMaxRow - 1, value));
      EXPECT_EQ(value, -7);
    } else {
      EXPECT_EQ(table.GetCell(0, 0), nullptr);
      ASSERT_EQ(logged.size(), 1u);
      EXPECT_EQ(logged[0].rfind("ERRO EvTable: 'ragged.csv' is too ragged (", 0), 0u) << logged[0];
    }
  }
}

TEST_F(EvTableFileTest, LoadFileKeepsTheOldTableWhenMissing) {
  Put("items.csv", "ID,Name\r\n1,Sword\r\n");
  EvCsv table;
  ASSERT_TRUE(table.LoadFile("items.csv"));
  EXPECT_STREQ(table.GetFileName(), "items.csv");
  EXPECT_EQ(Cells(table), (Grid{{"ID", "Name"}, {"1", "Sword"}}));
  EXPECT_FALSE(table.LoadFile("missing.csv"));
  EXPECT_STREQ(table.GetFileName(), "items.csv");
  EXPECT_STREQ(table.GetCell(1, 1), "Sword");
  EXPECT_THROW(table.LoadFile(nullptr), const char*);
}

struct Item {
  int id = -1;
  std::string name;
  int level = 0;
  static int alive;
  Item() { ++alive; }
  ~Item() { --alive; }
};
int Item::alive = 0;

class ItemLoader : public EvTableLoader {
 public:
  ~ItemLoader() override { DestroyRecords(); }
  bool OnTable(EvTable& table) override {
    table.m_iTitleRow = table.FindRowOf("ID");
    table.m_iKeyColumn = table.FindColumnOf("ID");
    return table.m_iTitleRow >= 0;
  }
  bool OnHeader() override { return true; }
  bool OnEnd() override { return true; }
  int OnRow(int, const EvTableRow& row) override {
    return strcmp(row.GetCell(1), "skip") == 0 ? -1 : 1;
  }
  void* CreateRecord() override { return new Item; }
  void DestroyRecord(void* record) override { delete static_cast<Item*>(record); }
  int OnField(int, const char* title, const char*& cell, void* record) override {
    Item* item = static_cast<Item*>(record);
    if (strcmp(title, "ID") == 0) item->id = atoi(cell);
    if (strcmp(title, "Name") == 0) {
      if (strcmp(cell, "stop") == 0) return -1;
      if (strcmp(cell, "fail") == 0) return 0;
      item->name = cell;
    }
    if (strcmp(title, "Level") == 0) item->level = atoi(cell);
    return 1;
  }
  int OnRecordEnd(int, void* record) override {
    return static_cast<Item*>(record)->level < 0 ? -1 : 1;
  }
};

TEST_F(EvTableFileTest, LoaderKeepsTheFirstLineOfAnId) {
  Put("monsters.csv",
      "note,,\r\n"
      "ID,Name,Level\r\n"
      "7,Wolf,3\r\n"
      "8,skip,1\r\n"
      "9,stop,2\r\n"
      "10,Imp,-1\r\n"
      ",NoId,4\r\n"
      "7,Second wolf,5\r\n"
      "11,Bear,6\r\n");
  {
    ItemLoader loader;
    ASSERT_TRUE(loader.LoadFile("monsters.csv"));
    ASSERT_EQ(loader.RecordCount(), 3);  // 7, the empty id (0) and 11
    Item* wolf = static_cast<Item*>(loader.FindRecord(7));
    ASSERT_NE(wolf, nullptr);
    EXPECT_EQ(wolf->name, "Wolf");
    EXPECT_EQ(wolf->level, 3);
    EXPECT_EQ(loader.FindRecord(8), nullptr);
    EXPECT_EQ(loader.FindRecord(9), nullptr);
    EXPECT_EQ(loader.FindRecord(10), nullptr);
    EXPECT_EQ(static_cast<Item*>(loader.GetRecordAt(2))->name, "Bear");
    EXPECT_EQ(loader.GetRecordAt(3), nullptr);
    EXPECT_EQ(loader.GetRecordAt(-1), nullptr);
    EXPECT_EQ(Item::alive, 3);

    // Reload sees the changed file, not the old records.
    Put("monsters.csv", "ID,Name,Level\r\n7,Grey wolf,4\r\n");
    ASSERT_TRUE(loader.Reload());
    ASSERT_EQ(loader.RecordCount(), 1);
    EXPECT_EQ(static_cast<Item*>(loader.FindRecord(7))->name, "Grey wolf");
    EXPECT_EQ(Item::alive, 1);

    // A reload that fails keeps what the last load gave, and drops what it
    // read on the way.
    Put("monsters.csv", "ID,Name,Level\r\n12,Boar,2\r\n13,fail,2\r\n");
    EXPECT_FALSE(loader.Reload());
    ASSERT_EQ(loader.RecordCount(), 1);
    EXPECT_EQ(static_cast<Item*>(loader.FindRecord(7))->name, "Grey wolf");
    EXPECT_EQ(loader.FindRecord(12), nullptr);
    EXPECT_EQ(Item::alive, 1);
    ASSERT_EQ(remove("monsters.csv"), 0);
    EXPECT_FALSE(loader.Reload());
    EXPECT_EQ(static_cast<Item*>(loader.FindRecord(7))->name, "Grey wolf");
    EXPECT_EQ(Item::alive, 1);
  }
  EXPECT_EQ(Item::alive, 0);
}

// Takes every line of a table that has no title line, keyed by column 0.
class UntitledLoader : public EvTableLoader {
 public:
  bool OnTable(EvTable& table) override {
    table.m_iTitleRow = table.FindRowOf("ID");  // -1
    return true;
  }
  bool OnHeader() override { return true; }
  bool OnEnd() override { return true; }
  int OnRow(int, const EvTableRow&) override { return 1; }
  void* CreateRecord() override { return new std::string; }
  void DestroyRecord(void* record) override { delete static_cast<std::string*>(record); }
  int OnField(int, const char* title, const char*& cell, void* record) override {
    *static_cast<std::string*>(record) += std::string("[") + title + "]" + cell;
    return 1;
  }
  int OnRecordEnd(int, void*) override { return 1; }
  ~UntitledLoader() override { DestroyRecords(); }
};

TEST_F(EvTableFileTest, LoaderWithoutATitleLine) {
  Put("raw.csv", "5,x\r\n6\r\n5,dup\r\n");
  UntitledLoader loader;
  ASSERT_TRUE(loader.LoadFile("raw.csv"));
  ASSERT_EQ(loader.RecordCount(), 2);
  EXPECT_EQ(*static_cast<std::string*>(loader.FindRecord(5)), "[]5[]x");
  EXPECT_EQ(*static_cast<std::string*>(loader.FindRecord(6)), "[]6[]");
}

TEST_F(EvTableFileTest, LoaderFailures) {
  Put("t.csv", "ID,Name\r\n1,A\r\n2,fail\r\n3,C\r\n");
  {
    ItemLoader loader;
    EXPECT_FALSE(loader.LoadFile("t.csv"));
    EXPECT_EQ(loader.RecordCount(), 1);  // kept so far
    EXPECT_EQ(Item::alive, 1);
    EXPECT_FALSE(loader.LoadFile("none.csv"));
  }
  EXPECT_EQ(Item::alive, 0);
  // A table without the title cell.
  Put("notitle.csv", "1,A\r\n2,B\r\n");
  {
    ItemLoader loader;
    EXPECT_FALSE(loader.LoadFile("notitle.csv"));
    EXPECT_EQ(loader.RecordCount(), 0);
  }
  EvTableLoader defaults;
  EXPECT_FALSE(defaults.LoadFile("t.csv"));
  EXPECT_STREQ(defaults.GetFileName(), "t.csv");
  EXPECT_EQ(defaults.RecordCount(), 0);
}

}  // namespace
