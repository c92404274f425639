#include "shared/misc/table_text.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(TableText, ViewsOfTheStoreAndCopiesOfTheirOwn) {
  CTableTextStore store(16);
  CTableText viewed;
  store.Set(viewed, "model_12_u1.koa");
  EXPECT_TRUE(viewed.IsView());
  EXPECT_EQ(viewed, "model_12_u1.koa");
  EXPECT_EQ(viewed.size(), 15u);
  EXPECT_EQ(viewed.c_str()[viewed.size()], '\0');

  // A copy has its own bytes; a move keeps the view.
  CTableText copied(viewed);
  EXPECT_FALSE(copied.IsView());
  EXPECT_NE(copied.data(), viewed.data());
  EXPECT_EQ(copied, viewed);
  CTableText assigned;
  assigned = viewed;
  EXPECT_FALSE(assigned.IsView());
  EXPECT_EQ(assigned, "model_12_u1.koa");
  const char* where = viewed.data();
  CTableText moved(std::move(viewed));
  EXPECT_EQ(moved.data(), where);
  EXPECT_TRUE(moved.IsView());
  EXPECT_TRUE(viewed.empty());  // NOLINT: a moved-from text is empty

  // An empty cell empties the text; texts longer than a block get their own.
  store.Set(moved, "");
  EXPECT_TRUE(moved.empty());
  EXPECT_FALSE(moved.IsView());
  const std::string longText(100, 'x');
  CTableText longer;
  store.Set(longer, longText.c_str());
  EXPECT_EQ(longer, longText);
  CTableText next;
  store.Set(next, "a");
  EXPECT_EQ(next, "a");
  EXPECT_EQ(longer, longText);
}

// However a text came to be empty, it reads "" and owns nothing, and
// clearing it or setting a view over it again gives what it gives a text
// of its own or a view: a record's texts are cleared and set many times.
TEST(TableText, EmptiedAndClearedTextsReadTheEmptyText) {
  CTableTextStore store(64);
  std::vector<CTableText> texts;
  texts.emplace_back();
  texts.emplace_back("");
  texts.emplace_back("own", 0);
  texts.emplace_back(std::string());
  texts.push_back(CTableText::View("view", 0));
  CTableText assigned("x");
  assigned.assign("", 0);
  texts.push_back(std::move(assigned));
  CTableText set("y");
  store.Set(set, "");
  texts.push_back(std::move(set));
  CTableText moved("z");
  CTableText taken(std::move(moved));
  texts.push_back(std::move(moved));  // NOLINT: a moved-from text is empty
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(i);
    CTableText& t = texts[i];
    EXPECT_TRUE(t.empty());
    EXPECT_STREQ(t.c_str(), "");
    EXPECT_FALSE(t.IsView());
    t.clear();
    EXPECT_STREQ(t.c_str(), "");
    t.SetView(store.Add("seen", 4), 4);
    EXPECT_EQ(t, "seen");
    EXPECT_TRUE(t.IsView());
    t.clear();
    EXPECT_TRUE(t.empty());
    EXPECT_STREQ(t.c_str(), "");
  }
  // A text of its own, cleared or viewed over, gives its bytes back (the
  // sanitized runs see a leak or a second free) and reads what it was set to.
  CTableText own("owned text");
  own.clear();
  EXPECT_TRUE(own.empty());
  EXPECT_STREQ(own.c_str(), "");
  own = "owned again";
  own.SetView(store.Add("view", 4), 4);
  EXPECT_TRUE(own.IsView());
  EXPECT_EQ(own, "view");
  own = "own once more";
  own.SetView("", 0);
  EXPECT_TRUE(own.empty());
  EXPECT_FALSE(own.IsView());
  EXPECT_STREQ(own.c_str(), "");
  const CTableText view = CTableText::View(store.Add("made", 4), 4);
  EXPECT_TRUE(view.IsView());
  EXPECT_EQ(view, "made");
}

// Cells as a loaded table holds them: NUL-terminated one after another,
// with 16 zero bytes after the last.
struct SPaddedCells {
  std::vector<char> bytes;
  std::vector<size_t> starts;
  explicit SPaddedCells(const std::vector<std::string>& cells) {
    for (const std::string& cell : cells) {
      starts.push_back(bytes.size());
      bytes.insert(bytes.end(), cell.begin(), cell.end());
      bytes.push_back('\0');
    }
    bytes.resize(bytes.size() + 16, '\0');
  }
  const char* operator[](size_t i) const { return bytes.data() + starts[i]; }
};

// Cells read with one 16-byte load and store give the texts Set gives, at
// every length about 16 and at every place of a block's end, and no text
// written later changes one written before.
TEST(TableText, CellsOfAPaddedTableReadAsSetReadsThem) {
  std::vector<std::string> cells;
  for (size_t n = 0; n <= 40; ++n) {
    std::string cell;
    for (size_t i = 0; i < n; ++i) cell += static_cast<char>('a' + (n + i) % 26);
    cells.push_back(cell);
  }
  cells.push_back("\xC7\xE0\xB7\xE6\xBD\xA3 1");
  const SPaddedCells padded(cells);
  for (size_t block : {16, 17, 31, 40, 64, 4096}) {
    CTableTextStore store(block);
    std::vector<CTableText> texts(cells.size() * 2);
    for (size_t i = 0; i < cells.size(); ++i) {
      texts[2 * i] = "old";
      store.SetCell(texts[2 * i], padded[i]);
      // A piece: the first half of the cell, the rest of it after.
      const size_t half = cells[i].size() / 2;
      texts[2 * i + 1].SetView(store.AddFromCell(padded[i], half), half);
    }
    for (size_t i = 0; i < cells.size(); ++i) {
      EXPECT_EQ(texts[2 * i], cells[i]) << "block " << block << ", cell " << i;
      EXPECT_EQ(texts[2 * i].IsView(), !cells[i].empty()) << "block " << block << ", cell " << i;
      EXPECT_EQ(texts[2 * i].c_str()[cells[i].size()], '\0') << "block " << block << ", cell " << i;
      const std::string half = cells[i].substr(0, cells[i].size() / 2);
      EXPECT_EQ(texts[2 * i + 1], half) << "block " << block << ", cell " << i;
      EXPECT_EQ(texts[2 * i + 1].c_str()[half.size()], '\0') << "block " << block << ", cell " << i;
    }
  }
}

TEST(TableText, ReadsAndComparesLikeAStdString) {
  const struct {
    const char* a;
    const char* b;
  } cases[] = {{"", ""}, {"a", ""}, {"", "a"}, {"abc", "abd"}, {"ab", "abc"}, {"\xC7\xE0", "\xC7\xE0"}, {"z", "a"}};
  for (const auto& c : cases) {
    const CTableText a(c.a), b(c.b);
    const std::string sa(c.a), sb(c.b);
    EXPECT_EQ(a == b, sa == sb) << c.a << "|" << c.b;
    EXPECT_EQ(a != sb, sa != sb) << c.a << "|" << c.b;
    EXPECT_EQ(sa == b, sa == sb) << c.a << "|" << c.b;
    EXPECT_EQ(a == c.b, sa == sb) << c.a << "|" << c.b;
    EXPECT_EQ(a < b, sa < sb) << c.a << "|" << c.b;
    EXPECT_EQ((a.compare(b) > 0), (sa.compare(sb) > 0)) << c.a << "|" << c.b;
    EXPECT_EQ(a + "/" + b, sa + "/" + sb);
    EXPECT_EQ(std::string(a), sa);
    std::ostringstream out;
    out << a;
    EXPECT_EQ(out.str(), sa);
  }
  CTableText t = std::string("hello world");
  EXPECT_EQ(t.substr(6), "world");
  EXPECT_EQ(t.substr(0, 5), "hello");
  t = t.c_str() + 6;  // a part of itself
  EXPECT_EQ(t, "world");
  t.assign("abcdef", 3);
  EXPECT_EQ(t, "abc");
  t.clear();
  EXPECT_TRUE(t.empty());
  EXPECT_STREQ(t.c_str(), "");
}

TEST(TableText, ListsCopyTheirTextsAndReadAsListsOfStrings) {
  CTableTextStore store;
  CTableTextList links;
  for (const char* link : {"a", "tip", "root", "b", "c"}) store.Set(links.emplace_back(), link);
  EXPECT_FALSE(links.IsInline());
  const std::vector<std::string> expected = {"a", "tip", "root", "b", "c"};
  EXPECT_EQ(links, expected);
  const CTableTextList copy = links;
  for (const CTableText& link : copy) EXPECT_FALSE(link.IsView());
  EXPECT_EQ(copy, expected);
  const std::vector<std::string> asStrings = copy;
  EXPECT_EQ(asStrings, expected);
  CTableTextList few;
  few = {"x"};
  EXPECT_EQ(few, (std::vector<std::string>{"x"}));
  EXPECT_NE(few, expected);
}

}  // namespace
