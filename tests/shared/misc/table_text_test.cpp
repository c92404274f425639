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
