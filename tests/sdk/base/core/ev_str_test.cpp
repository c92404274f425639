#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_log.h"
#include "base/core/ev_str.h"
#include "sdk/base/base_test_support.h"

using evtest::Thrown;

namespace {

bool ThrownHas(const std::function<void()>& fn, const char* expression) {
  return Thrown(fn).find(std::string("Assert: ") + expression + "\n") != std::string::npos;
}

// ---- growth and the inline buffer ----

TEST(EvStrTest, InlineUpTo19BytesThenBlocksOf32) {
  EvStr s19("0123456789012345678");
  EXPECT_TRUE(s19.IsInline());
  EXPECT_EQ(s19.Capacity(), 20);

  EvStr s20("01234567890123456789");
  EXPECT_FALSE(s20.IsInline());
  EXPECT_EQ(s20.Capacity(), 32);
  EXPECT_STREQ(s20.c_str(), "01234567890123456789");

  EvStr s32(std::string(32, 'x').c_str());
  EXPECT_EQ(s32.Capacity(), 64);
  EXPECT_EQ(s32.Length(), 32);
}

TEST(EvStrTest, ReserveRoundsUpAndKeepsText) {
  EvStr s("abc");
  s.Reserve(33);
  EXPECT_EQ(s.Capacity(), 64);
  EXPECT_STREQ(s.c_str(), "abc");
  s.Reserve(64);  // already enough
  EXPECT_EQ(s.Capacity(), 64);
  EXPECT_TRUE(ThrownHas([&] { s.Reserve(0); }, "amount > 0"));
}

TEST(EvStrTest, ReserveWithoutKeepLeavesAnEmptyText) {
  EvStr s("abcdef");
  s.Reserve(40, false);
  EXPECT_EQ(s.Capacity(), 64);
  EXPECT_EQ(s.Length(), 0);
  EXPECT_STREQ(s.c_str(), "");
  EXPECT_EQ(s[0], 0);
  // Indexing past the (now empty) text is refused.
  EXPECT_TRUE(ThrownHas([&] { (void)s[3]; }, "( index >= 0 ) && ( index <= len )"));
  s += "xy";
  EXPECT_STREQ(s.c_str(), "xy");
  EXPECT_EQ(s.Length(), 2);

  // Room that is already there keeps the text.
  EvStr kept("abc");
  kept.Reserve(10, false);
  EXPECT_STREQ(kept.c_str(), "abc");
  EXPECT_EQ(kept.Length(), 3);
}

TEST(EvStrTest, ClearKeepsInlineBufferAndReleaseDropsBlock) {
  EvStr fresh;
  fresh.Clear();
  EXPECT_TRUE(fresh.IsInline());
  EXPECT_EQ(fresh.Capacity(), 20);

  EvStr big("a text that is longer than nineteen bytes");
  big.ReleaseBuffer();
  EXPECT_TRUE(big.IsInline());
  EXPECT_EQ(big.Length(), 0);
  EXPECT_STREQ(big.c_str(), "");
}

TEST(EvStrTest, NullConstructsEmptyAndCopiesAreIndependent) {
  EvStr n(static_cast<const char*>(nullptr));
  EXPECT_EQ(n.Length(), 0);
  EvStr a("first text beyond the inline size");
  EvStr b(a);
  b += "!";
  EXPECT_STREQ(a.c_str(), "first text beyond the inline size");
  EXPECT_STREQ(b.c_str(), "first text beyond the inline size!");
  a = b;
  EXPECT_EQ(a, b);
}

TEST(EvStrTest, AssigningOwnSuffixShiftsInPlace) {
  EvStr s("some/long/path/name.txt");
  const char* block = s.c_str();
  s = s.c_str() + 10;
  EXPECT_STREQ(s.c_str(), "path/name.txt");
  EXPECT_EQ(s.c_str(), block);
  s = s.c_str();  // the whole text: nothing to do
  EXPECT_STREQ(s.c_str(), "path/name.txt");
}

TEST(EvStrTest, IndexAllowsTerminatorAndAssertsOutside) {
  EvStr s("abc");
  EXPECT_EQ(s[3], 0);
  EXPECT_EQ(s[0], 'a');
  EXPECT_TRUE(ThrownHas([&] { (void)s[4]; }, "( index >= 0 ) && ( index <= len )"));
  EXPECT_TRUE(ThrownHas([&] { (void)s[-1]; }, "( index >= 0 ) && ( index <= len )"));
}

TEST(EvStrTest, AppendForms) {
  EvStr s;
  s.Append('a');
  s.Append("bc");
  s.Append(static_cast<const char*>(nullptr));
  s.Append(EvStr("de"));
  s.Append("fghij", 2);
  s.Append("xyz", 0);
  EXPECT_STREQ(s.c_str(), "abcdefg");
  EXPECT_EQ(s.Length(), 7);

  // The length grows by l even when the source ends first; the gap is zeros.
  EvStr t("x");
  t.Append("ab", 4);
  EXPECT_EQ(t.Length(), 5);
  EXPECT_EQ(std::string(t.c_str(), 5), std::string("xab\0\0", 5));

  // Appending our own text across a reallocation.
  EvStr self("0123456789abcdef");
  self.Append(self.c_str());
  EXPECT_STREQ(self.c_str(), "0123456789abcdef0123456789abcdef");
  self.Append(self);
  EXPECT_EQ(self.Length(), 64);

  EvStr joined = "pre" + EvStr("fix");
  EXPECT_STREQ(joined.c_str(), "prefix");
}

TEST(EvStrTest, Truncate) {
  EvStr s("abcdef");
  s.Truncate(10);
  EXPECT_STREQ(s.c_str(), "abcdef");
  s.Truncate(2);
  EXPECT_STREQ(s.c_str(), "ab");
  EXPECT_EQ(s.Length(), 2);
}

// ---- comparison ----

struct CompareCase {
  int (*fn)(const char*, const char*);
  const char* a;
  const char* b;
  int expected;
};

TEST(EvStrTest, ComparisonTable) {
  const CompareCase cases[] = {
      {EvStr::Compare, "abc", "abc", 0},
      {EvStr::Compare, "abc", "abd", -1},
      {EvStr::Compare, "abd", "abc", 1},
      {EvStr::Compare, "ab", "abc", -1},
      // Bytes compare as signed values: a GBK byte sorts before ASCII.
      {EvStr::Compare, "\xB0\xA1", "a", -1},
      {EvStr::CompareNoCase, "ABC", "abc", 0},
      {EvStr::CompareNoCase, "\xC1", "\xE1", -1},  // no folding outside A-Z
      {EvStr::CompareNoCaseNoColor, "^1Hello", "hel^2lo", 0},
      {EvStr::CompareNoCaseNoColor, "^ a", "^ A", 0},  // "^ " is no escape
      {EvStr::ComparePaths, "a/b/c", "a/b.txt", -1},
      {EvStr::ComparePaths, "a/b.txt", "a/b/c", 1},
      {EvStr::ComparePaths, "A\\B", "a/b", 0},
      {EvStr::ComparePaths, "a/b", "a/c", -1},
      {EvStr::ComparePaths, "a/b", "a/b/c", 1},
  };
  for (const CompareCase& c : cases)
    EXPECT_EQ(c.fn(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(EvStrTest, CountedComparisons) {
  EXPECT_EQ(EvStr::Comparen("abcX", "abcY", 3), 0);
  EXPECT_EQ(EvStr::Comparen("abcX", "abcY", 4), -1);
  EXPECT_EQ(EvStr::ComparenNoCase("ABCx", "abcy", 3), 0);
  EXPECT_EQ(EvStr::ComparenPaths("A\\b\\x", "a/B/y", 4), 0);
  EXPECT_TRUE(ThrownHas([] { EvStr::Comparen("a", "b", -1); }, "n >= 0"));
  EXPECT_TRUE(ThrownHas([] { EvStr::ComparenNoCase("a", "b", -1); }, "n >= 0"));
  EXPECT_TRUE(ThrownHas([] { EvStr::ComparenPaths("a", "b", -1); }, "n >= 0"));
  EvStr s("abc");
  EXPECT_EQ(s.Cmpn("abz", 2), 0);
  EXPECT_TRUE(ThrownHas([&] { s.Cmpn(nullptr, 2); }, "text"));
}

// ---- classification ----

TEST(EvStrTest, Classification) {
  EXPECT_TRUE(EvStr::IsNumeric("-12.5"));
  EXPECT_TRUE(EvStr::IsNumeric(""));
  EXPECT_FALSE(EvStr::IsNumeric("1.2.3"));
  EXPECT_FALSE(EvStr::IsNumeric("12a"));
  EXPECT_FALSE(EvStr::IsNumeric("+1"));
  EXPECT_TRUE(EvStr::HasLower("ABc"));
  EXPECT_FALSE(EvStr::HasLower("ABC"));
  EXPECT_FALSE(EvStr::HasLower(nullptr));
  EXPECT_TRUE(EvStr::HasUpper("abC"));
  EXPECT_FALSE(EvStr::HasUpper(nullptr));
  EXPECT_TRUE(EvStr::CharIsLower(0xE5));
  EXPECT_TRUE(EvStr::CharIsUpper(0xC5));
  EXPECT_FALSE(EvStr::CharIsUpper(0xE5));
  EXPECT_EQ(EvStr::ToLower('Q'), 'q');
  EXPECT_EQ(EvStr::ToLower('\xC1'), '\xC1');
  EXPECT_EQ(EvStr::LengthWithoutColors("^1ab^7c"), 3);
  EXPECT_EQ(EvStr::LengthWithoutColors(nullptr), 0);
  char text[] = "^3red^ and";
  EXPECT_STREQ(EvStr::RemoveColors(text), "red^ and");
  const float* grey = EvStr::ColorForIndex(8);
  EXPECT_FLOAT_EQ(grey[0], 0.5f);
  EXPECT_FLOAT_EQ(grey[3], 1.0f);
  const float* yellow = EvStr::ColorForIndex(3 + 16);
  EXPECT_FLOAT_EQ(yellow[0], 1.0f);
  EXPECT_FLOAT_EQ(yellow[1], 1.0f);
  EXPECT_FLOAT_EQ(yellow[2], 0.0f);
  EXPECT_FLOAT_EQ(EvStr::ColorForIndex(12)[0], 0.0f);
}

// ---- search ----

TEST(EvStrTest, SearchNeverStartsPastTheEnd) {
  EvStr s("abc");
  EXPECT_EQ(s.Find("bc"), 1);
  EXPECT_EQ(s.Find("c"), 2);
  EXPECT_EQ(s.Find("cd"), -1);
  EXPECT_EQ(s.Find("BC", false), 1);
  EXPECT_EQ(s.Find("BC", true), -1);
  EXPECT_EQ(EvStr::FindText("abcabc", "abc", true, 1), 3);
  EXPECT_EQ(EvStr::FindText("abcabc", "abc", true, 1, 5), -1);  // must start by 5 - 3
  EXPECT_EQ(EvStr::FindText("abc", "abc", true, 0, 100), 0);    // end beyond the text is clipped
  EXPECT_EQ(s.Find('c'), 2);
  EXPECT_EQ(s.Find('c', 0, 1), -1);
  EXPECT_EQ(EvStr("a.b.c").Last('.'), 3);
  EXPECT_EQ(s.Last('z'), -1);
}

// ---- trimming ----

TEST(EvStrTest, Trimming) {
  EvStr s("xxabcxx");
  s.TrimLeading('x');
  s.TrimTrailing('x');
  EXPECT_STREQ(s.c_str(), "abc");

  EvStr blanks("abc \t\r\n");
  blanks.TrimTrailingBlanks();
  EXPECT_STREQ(blanks.c_str(), "abc");

  EvStr rep("ababXab");
  rep.TrimLeading("ab");
  EXPECT_STREQ(rep.c_str(), "Xab");
  EXPECT_TRUE(rep.TrimTrailingOnce("ab"));
  EXPECT_FALSE(rep.TrimTrailingOnce("ab"));
  EXPECT_STREQ(rep.c_str(), "X");
  EvStr once("abab");
  EXPECT_TRUE(once.TrimLeadingOnce("ab"));
  EXPECT_STREQ(once.c_str(), "ab");
  EvStr tail("x--");
  tail.TrimTrailing("-");
  EXPECT_STREQ(tail.c_str(), "x");
  EvStr none("abc");
  none.TrimLeading("");  // an empty text removes nothing and ends
  EXPECT_STREQ(none.c_str(), "abc");

  EvStr q("\"quoted\"");
  q.RemoveQuotes();
  EXPECT_STREQ(q.c_str(), "quoted");
  EvStr open("\"open");
  open.RemoveQuotes();
  EXPECT_STREQ(open.c_str(), "open");
  EvStr lone("\"");
  lone.RemoveQuotes();
  EXPECT_STREQ(lone.c_str(), "");
}

// ---- paths ----

TEST(EvStrTest, PathSurgery) {
  EXPECT_STREQ(EvStr("a\\b\\c").ToSlashes().c_str(), "a/b/c");
  EXPECT_STREQ(EvStr("dir.v2/file.tar.gz").RemoveExtension().c_str(), "dir.v2/file.tar");
  EXPECT_STREQ(EvStr("dir.v2/file.tar.gz").RemoveAllExtensions().c_str(), "dir");
  EXPECT_STREQ(EvStr("a/b\\c.txt").RemoveFileName().c_str(), "a/b");
  EXPECT_STREQ(EvStr("file.txt").RemoveFileName().c_str(), "");
  EXPECT_STREQ(EvStr("a/b\\c.txt").RemoveDirectory().c_str(), "c.txt");
  EXPECT_STREQ(EvStr("c.txt").RemoveDirectory().c_str(), "c.txt");
  EXPECT_STREQ(EvStr("a/b.txt").ReplaceExtension("dds").c_str(), "a/b.dds");
  EXPECT_STREQ(EvStr("a/b.txt").ReplaceExtension(".dds").c_str(), "a/b.dds");
  EXPECT_STREQ(EvStr("a/b").AddExtensionIfNone("ini").c_str(), "a/b.ini");
  EXPECT_STREQ(EvStr("a.d/b").AddExtensionIfNone("ini").c_str(), "a.d/b");
  EXPECT_STREQ(EvStr("data").JoinPath("/sub\\x.txt").c_str(), "data/sub/x.txt");
  EXPECT_STREQ(EvStr("data/").JoinPath("x").c_str(), "data/x");
  EXPECT_STREQ(EvStr("").JoinPath("x").c_str(), "x");
  EXPECT_STREQ(EvStr("data").JoinPath("").c_str(), "data");
  EXPECT_STREQ(EvStr("x.txt").PrependDirectory("base/").c_str(), "base/x.txt");
  EXPECT_STREQ(EvStr("/x.txt").PrependDirectory("base/").c_str(), "/x.txt");

  EvStr out;
  EvStr("a/b\\c.tar.gz").GetDirectoryPart(out);
  EXPECT_STREQ(out.c_str(), "a/b\\");
  EvStr("noDir").GetDirectoryPart(out);
  EXPECT_STREQ(out.c_str(), "");
  EvStr("a/b/c.tar.gz").GetFileNamePart(out);
  EXPECT_STREQ(out.c_str(), "c.tar.gz");
  EvStr("").GetFileNamePart(out);
  EXPECT_STREQ(out.c_str(), "");
  EvStr("a/b/c.tar.gz").GetBaseName(out);
  EXPECT_STREQ(out.c_str(), "c");
  EvStr("a/b/c.tar.gz").GetExtensionPart(out);
  EXPECT_STREQ(out.c_str(), "gz");
  EvStr("a/b/c").GetExtensionPart(out);
  EXPECT_STREQ(out.c_str(), "");
  EvStr::MakeLowerKey("Data\\Tex.DDS", out);
  EXPECT_STREQ(out.c_str(), "data/tex");
}

TEST(EvStrTest, PathHashFoldsCaseAndSeparators) {
  // "ab": 'a' * 119 + 'b' * 120 = 11543 + 11760 = 23303; & 1023 = 775.
  EXPECT_EQ(EvStr::PathHash("ab"), 775);
  EXPECT_EQ(EvStr::PathHash("AB.txt"), 775);
  EXPECT_EQ(EvStr::PathHash("A\\B"), EvStr::PathHash("a/b"));
  EXPECT_EQ(EvStr::PathHash(""), 0);
  // Signed bytes: 0xB0 counts as -80.
  EXPECT_EQ(EvStr::PathHash("\xB0"), (-80 * 119) & 1023);
}

// ---- substrings and replace ----

TEST(EvStrTest, SubstringsAndReplace) {
  EvStr s("abcdef");
  EvStr out;
  EXPECT_STREQ(s.Mid(2, 3, out), "cde");
  EXPECT_STREQ(s.Mid(4, 100, out), "ef");
  EXPECT_EQ(s.Mid(6, 1, out), nullptr);
  EXPECT_EQ(s.Mid(1, 0, out), nullptr);
  EXPECT_EQ(out.Length(), 0);
  EXPECT_STREQ(s.Left(2).c_str(), "ab");
  EXPECT_STREQ(s.Right(2).c_str(), "ef");
  EXPECT_STREQ(s.Right(10).c_str(), "abcdef");

  EvStr r("a-b-c--");
  r.Replace("-", "+=");
  EXPECT_STREQ(r.c_str(), "a+=b+=c+=+=");
  EvStr o("aaa");
  o.Replace("aa", "b");  // non-overlapping, left to right
  EXPECT_STREQ(o.c_str(), "ba");
  EvStr same("abc");
  same.Replace("x", "y");
  same.Replace("", "y");
  EXPECT_STREQ(same.c_str(), "abc");
}

// ---- formatting ----

TEST(EvStrTest, FormatAndBoundedFormat) {
  EvStr out;
  EXPECT_EQ(EvStr::Format(out, "%d-%s", 42, "x"), 4);
  EXPECT_STREQ(out.c_str(), "42-x");
  std::string big(40000, 'z');
  EXPECT_EQ(EvStr::Format(out, "%s", big.c_str()), -1);
  EXPECT_EQ(out.Length(), 31998);

  char dest[6];
  memset(dest, 'Q', sizeof dest);
  EXPECT_EQ(EvStr::FormatBounded(dest, sizeof dest, "%s", "abcde"), 5);
  EXPECT_STREQ(dest, "abcde");
  EXPECT_EQ(EvStr::FormatBounded(dest, sizeof dest, "%s", "abcdef"), -1);
  EXPECT_STREQ(dest, "abcde");
  EXPECT_EQ(EvStr::FormatBounded(dest, 0, "%s", "a"), -1);
}

TEST(EvStrTest, FormatByteSize) {
  struct Case {
    int64_t value;
    bool rate;
    const char* text;
    int power;
  } cases[] = {
      {1024, false, "1024.0 B", 0},
      {1025, false, "1.0 KB", 1},
      {1048577, false, "1.0 MB", 2},
      {2000000000, false, "1.9 GB", 3},
      {2000000000, true, "1.9 GB/s", 3},
      {0, true, "0.0 B/s", 0},
  };
  for (const Case& c : cases) {
    EvStr s("old");
    EXPECT_EQ(s.FormatByteSize("%.1f", c.value, c.rate), c.power);
    EXPECT_STREQ(s.c_str(), c.text);
  }
  EvStr s;
  EXPECT_EQ(s.FormatByteSizeIn("%.2f", 3 * 1048576, 2, false), 2);
  EXPECT_STREQ(s.c_str(), "3.00 MB");
}

TEST(EvStrTest, ExpandDateTokens) {
  EvStr out;
  EvStr::ExpandDateTokens(out, "log/plain.txt");
  EXPECT_STREQ(out.c_str(), "log/plain.txt");

  // Compare against the local time around the call (retry across a second).
  for (int attempt = 0; attempt < 3; attempt++) {
    EvLocalTime before;
    before.Update();
    EvStr::ExpandDateTokens(out, "[D]_[T]|[D]|[Y][m][d]|[M]");
    EvLocalTime after;
    after.Update();
    if (before.m_second != after.m_second) continue;
    char expected[128];
    int y = before.m_year - 2000;
    snprintf(expected, sizeof expected, "%02d%02d%02d_%02d%02d%02d|%02d%02d%02d|%02d%02d%02d|%02d%02d",
             y, before.m_month, before.m_day, before.m_hour, before.m_minute, before.m_second, y,
             before.m_month, before.m_day, y, before.m_month, before.m_day, y, before.m_month);
    EXPECT_STREQ(out.c_str(), expected);
    return;
  }
  FAIL() << "clock kept crossing seconds";
}

TEST(EvStrTest, FloatsToTextTrimsZeros) {
  const float v[] = {1.5f, 2.0f, -0.25f, 10.0f};
  EXPECT_STREQ(EvStr::FloatsToText(v, 4, 3), "1.5 2 -0.25 10");
  EXPECT_STREQ(EvStr::FloatsToText(v, 2, 0), "2 2");
  EXPECT_STREQ(EvStr::FloatsToText(v, 0, 3), "");
  EXPECT_STREQ(EvFloatArrayToString(v + 2, 2, 2), "-0.25 10");
  // Four rotating buffers: a result survives the next three calls.
  const char* first = EvStr::FloatsToText(v, 1, 1);
  EvStr::FloatsToText(v, 2, 1);
  EvStr::FloatsToText(v, 3, 1);
  EvStr::FloatsToText(v, 4, 1);
  EXPECT_STREQ(first, "1.5");
  EvStr::FloatsToText(v + 1, 1, 1);
  EXPECT_STREQ(first, "2");
}

TEST(EvStrTest, FloatsToTextStopsAtItsBuffer) {
  std::vector<float> many(5000, 123456.125f);
  const char* text = EvStr::FloatsToText(many.data(), int(many.size()), 3);
  EXPECT_LT(strlen(text), 16384u);
  EXPECT_EQ(strncmp(text, "123456.125 123456.125", 21), 0);
}

// ---- wildcard match ----

TEST(EvStrTest, MatchTable) {
  struct Case {
    const char* pattern;
    const char* name;
    bool cs;
    bool expected;
  } cases[] = {
      {"*.txt", "a.txt.bak", true, true},  // used up once ".txt" is found
      {"*.txt", "a.bak", true, false},
      {"a[b-d]c", "acc", true, true},
      {"a[b-d]c", "aec", true, false},
      {"a[[b", "a[b", true, true},
      {"a?", "a", true, true},
      {"a?c", "abc", true, true},
      {"*", "", true, true},
      {"ABC", "abc", false, true},
      {"ABC", "abc", true, false},
      {"a[B-D]c", "acc", false, true},
      {"a[x-]", "a-", true, true},  // '-' before ']' is a member
      {"a[]]]", "a]", true, true},  // "]]" is a member ']'
      {"a[", "a[", true, false},    // '[' ending the pattern fails
      {"*[[x", "ab[x", true, true},
      {"a*c", "abbbc", true, true},
      {"a*c", "abbb", true, false},
      {"[abc]", "", true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EvStr::Match(c.pattern, c.name, c.cs), c.expected) << c.pattern << " ~ " << c.name;
}

// ---- bounded functions ----

TEST(EvStrTest, CopynzCutsAndTerminates) {
  char dest[4];
  memset(dest, 'Q', sizeof dest);
  EvStr::Copynz(dest, "abcdef", sizeof dest);
  EXPECT_STREQ(dest, "abc");
  EvStr::Copynz(dest, "x", sizeof dest);
  EXPECT_STREQ(dest, "x");

  char untouched[4] = "zz";
  EvStr::Copynz(untouched, nullptr, sizeof untouched);
  EXPECT_STREQ(untouched, "zz");
  EvStr::Copynz(untouched, "abc", 0);
  EXPECT_STREQ(untouched, "zz");
}

TEST(EvStrTest, AppendBounded) {
  char dest[8] = "abc";
  EvStr::Append(dest, sizeof dest, "defghij");
  EXPECT_STREQ(dest, "abcdefg");
  EvStr::Append(dest, sizeof dest, "x");  // full: nothing more fits
  EXPECT_STREQ(dest, "abcdefg");

  // A destination without a terminator inside its size is not read past it.
  char guarded[12];
  memset(guarded, 'A', sizeof guarded);
  guarded[11] = 0;
  EvStr::Append(guarded, 4, "x");
  EXPECT_EQ(std::string(guarded, 4), "AAAA");
}

TEST(EvStrTest, SnPrintfReturnsSizeWhenCut) {
  char dest[4];
  EXPECT_EQ(EvStr::snPrintf(dest, sizeof dest, "%s", "abcdef"), 4);
  EXPECT_STREQ(dest, "abc");
  EXPECT_EQ(EvStr::snPrintf(dest, sizeof dest, "%d", 12), 2);
  EXPECT_STREQ(dest, "12");
  std::string big(40000, 'z');
  EXPECT_EQ(EvStr::snPrintf(dest, sizeof dest, "%s", big.c_str()), -1);
  EXPECT_STREQ(dest, "");
}

// ---- the log lines of the bounded functions ----

class EvStrLogTest : public evtest::StartedBaseTest {
 protected:
  EvStrLogTest() : StartedBaseTest("+[base.engine]\n[base]\nName=strtest\n") {}
};

TEST_F(EvStrLogTest, BoundedFunctionsLogOnTheRoot) {
  char dest[4];
  EvStr::Copynz(dest, nullptr, sizeof dest);
  EvStr::Copynz(dest, "a", 0);
  EvStr::snPrintf(dest, sizeof dest, "%s", "abcdef");
  char full[4] = "abc";
  full[3] = 'x';  // no terminator within the size
  EvStr::Append(full, 4, "y");
  std::string big(40000, 'z');
  EvStr::snPrintf(dest, sizeof dest, "%s", big.c_str());

  struct Expected {
    int priority;
    const char* message;
  } expected[] = {
      {EV_LOG_WARN, "EvStr::Copynz: NULL src"},
      {EV_LOG_WARN, "EvStr::Copynz: destsize < 1"},
      {EV_LOG_WARN, "EvStr::snPrintf: overflow of 6 in 4\n"},
      {EV_LOG_ERRO, "EvStr::Append: already overflowed"},
      {EV_LOG_WARN, "EvStr::Copynz: destsize < 1"},
      {EV_LOG_ERRO, "EvStr::snPrintf: overflowed buffer"},
  };
  ASSERT_EQ(m_seen.size(), sizeof expected / sizeof expected[0]);
  for (size_t i = 0; i < m_seen.size(); i++) {
    EXPECT_EQ(m_seen[i].m_priority, expected[i].priority) << i;
    EXPECT_EQ(m_seen[i].m_message, expected[i].message) << i;
    EXPECT_EQ(m_seen[i].m_category, "root") << i;
  }
}

}  // namespace
