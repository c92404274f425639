#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/data/ev_archive.h"
#include "base/core/ev_text_util.h"
#include "sdk/base/base_test_support.h"

using evtest::Thrown;

namespace {

using Strings = std::vector<std::string>;

// ---- splitting ----

TEST(EvTextUtilTest, SplitTable) {
  struct Case {
    const char* text;
    const char* delimiters;
    bool skipEmpty;
    Strings expected;
  } cases[] = {
      {"", ",", false, {""}},
      {"", ",", true, {}},
      {"a,,b", ",", false, {"a", "", "b"}},
      {"a,,b", ",", true, {"a", "b"}},
      {"a,", ",", false, {"a"}},  // a trailing delimiter adds no empty part
      {",a", ",", false, {"", "a"}},
      {"x y;z", " ;", false, {"x", "y", "z"}},
      {"no delimiter", ",", false, {"no delimiter"}},
  };
  for (const Case& c : cases) {
    Strings out{"kept"};
    int n = EvStrSplit(c.text, c.delimiters, out, c.skipEmpty);
    EXPECT_EQ(n, int(c.expected.size())) << c.text;
    Strings expected{"kept"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(out, expected) << c.text;
  }
}

TEST(EvTextUtilTest, SplitNumbers) {
  std::vector<int> ints;
  EXPECT_EQ(EvStrSplitInt("1,,3", ",", ints, false), 3);
  EXPECT_EQ(ints, (std::vector<int>{1, 0, 3}));
  ints.clear();
  EXPECT_EQ(EvStrSplitInt("7.2.0.16", ".", ints, true), 4);
  EXPECT_EQ(ints, (std::vector<int>{7, 2, 0, 16}));

  // Each part reads as atoi reads it alone: signs, blanks, trailing text,
  // long and out-of-range parts, and a part longer than a stack copy.
  const std::string longPart = std::string(70, '0') + "42";
  const struct {
    std::string text;
    std::vector<int> expected;
  } cases[] = {
      {"123456789;1234567890;-12;+7; 8;12ab;x", {123456789, 1234567890, -12, 7, 8, 12, 0}},
      {"99999999999;007;" + longPart, {atoi("99999999999"), 7, 42}},
      {";5;", {0, 5}},
  };
  for (const auto& c : cases) {
    ints.clear();
    EXPECT_EQ(EvStrSplitInt(c.text.c_str(), ";", ints, false), static_cast<int>(c.expected.size())) << c.text;
    EXPECT_EQ(ints, c.expected) << c.text;
  }

  std::vector<float> floats;
  EXPECT_EQ(EvStrSplitFloat("1.5, -2,x", ",", floats, false), 3);
  ASSERT_EQ(floats.size(), 3u);
  EXPECT_FLOAT_EQ(floats[0], 1.5f);
  EXPECT_FLOAT_EQ(floats[1], -2.0f);
  EXPECT_FLOAT_EQ(floats[2], 0.0f);
}

// ---- numbers to text ----

TEST(EvTextUtilTest, IntToStrSharesOneBuffer) {
  const char* a = EvIntToStr(-42);
  EXPECT_STREQ(a, "-42");
  const char* b = EvIntToStr(7);
  EXPECT_EQ(a, b);
  EXPECT_STREQ(a, "7");
}

TEST(EvTextUtilTest, FormatThousandsTable) {
  struct Case {
    uint32_t value;
    int size;
    const char* expected;
  } cases[] = {
      {1234567, 32, "1,234,567"},
      {1234567, 6, "4,567"},
      {1234567, 5, ",567"},  // the cut can leave a leading comma
      {0, 32, "0"},
      {999, 32, "999"},
      {1000, 32, "1,000"},
      {uint32_t(-1), 32, "4,294,967,295"},  // a negative value is taken unsigned
      {uint32_t(-1000), 32, "4,294,966,296"},
      {123, 1, ""},
  };
  for (const Case& c : cases) {
    char buffer[32];
    memset(buffer, 'Q', sizeof buffer);
    EXPECT_STREQ(EvFormatThousands(buffer, c.size, c.value), c.expected) << c.value << "/" << c.size;
  }
  char untouched[4] = "abc";
  EXPECT_STREQ(EvFormatThousands(untouched, 0, 5), "");
  EXPECT_STREQ(untouched, "abc");
  EXPECT_STREQ(EvFormatThousands(nullptr, 10, 5), "");
}

TEST(EvTextUtilTest, TempFormatRotatesFourBuffers) {
  const char* first = EvTempFormat("%d", 1);
  EvTempFormat("%d", 2);
  EvTempFormat("%d", 3);
  EvTempFormat("%d", 4);
  EXPECT_STREQ(first, "1");
  const char* fifth = EvTempFormat("%s", "five");
  EXPECT_EQ(fifth, first);
  EXPECT_STREQ(first, "five");
  std::string big(20000, 'x');
  EXPECT_EQ(strlen(EvTempFormat("%s", big.c_str())), 16383u);
}

// ---- hexadecimal texts ----

TEST(EvTextUtilTest, HexRoundTrips) {
  char out[16] = {};
  EXPECT_EQ(EvWriteHex8(out, 0xA5), 2);
  EXPECT_EQ(std::string(out, 2), "A5");
  EXPECT_EQ(EvWriteHex16(out, 0x0F3C), 4);
  EXPECT_EQ(std::string(out, 4), "0F3C");
  EXPECT_EQ(EvWriteHex32(out, 0xDEADBEEF), 8);
  EXPECT_EQ(std::string(out, 8), "DEADBEEF");

  uint8_t b = 0;
  uint16_t w = 0;
  uint32_t d = 0;
  EXPECT_EQ(EvReadHex8("a5", b), 2);
  EXPECT_EQ(b, 0xA5);
  EXPECT_EQ(EvReadHex16("0f3C", w), 4);
  EXPECT_EQ(w, 0x0F3C);
  EXPECT_EQ(EvReadHex32("DEADbeef", d), 8);
  EXPECT_EQ(d, 0xDEADBEEFu);
}

TEST(EvTextUtilTest, HexTexts) {
  char out[32] = {};
  EXPECT_EQ(EvWriteHexText(out, "abc"), 7);
  EXPECT_EQ(std::string(out, 7), "0003abc");

  char buffer[8];
  EXPECT_EQ(EvReadHexText("0003abcXYZ", buffer, sizeof buffer), 7);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(EvReadHexText("0006abcdef", buffer, 4), 10);  // cut to the buffer
  EXPECT_STREQ(buffer, "abc");
  std::string s;
  EXPECT_EQ(EvReadHexText("0002hi!", s), 6);
  EXPECT_EQ(s, "hi");

  // A length that claims more than the text holds stops at its end.
  EXPECT_EQ(EvReadHexText("FFFFab", buffer, sizeof buffer), 6);
  EXPECT_STREQ(buffer, "ab");
  EXPECT_EQ(EvReadHexText("00", s), 0);
  EXPECT_EQ(s, "");

  EXPECT_NE(Thrown([] {
              static char huge[70000];
              std::string big(60000, 'x');
              EvWriteHexText(huge, big.c_str());
            }).find("Assert: i<60000\n"),
            std::string::npos);
}

// ---- searching and editing ----

TEST(EvTextUtilTest, SearchAndEdit) {
  const char* text = "a/b\\c/d";
  EXPECT_EQ(EvStrLastChar(text, '/'), text + 5);
  EXPECT_EQ(EvStrLastChar(text, 'z'), nullptr);
  EXPECT_EQ(EvStrLastOf(text, "\\x"), text + 3);
  EXPECT_EQ(EvStrLastOf(text, "xyz"), nullptr);
  EXPECT_NE(Thrown([] { EvStrLastChar(nullptr, 'a'); }).find("Assert: pStr!=NULL\n"),
            std::string::npos);
  EXPECT_NE(Thrown([] { EvStrLastOf(nullptr, "a"); }).find("Assert: pStr!=NULL\n"),
            std::string::npos);
  EXPECT_EQ(EvStrIndexOf(text, 'b'), 2);
  EXPECT_EQ(EvStrIndexOf(text, 'q'), -1);

  char blanks[] = " a\tb\nc\x07 d\re ";
  EXPECT_STREQ(EvStrRemoveBlanks(blanks), "abcd\re");

  unsigned char zeros[5] = {0, 0, 0, 0, 1};
  EXPECT_TRUE(EvIsAllZero(zeros, 4));
  EXPECT_FALSE(EvIsAllZero(zeros, 5));

  char x[] = "abc";
  char y[] = "xyz";
  EvSwapBytes(x, y, 3);
  EXPECT_STREQ(x, "xyz");
  EXPECT_STREQ(y, "abc");
}

TEST(EvTextUtilTest, JoinPath) {
  EXPECT_EQ(EvJoinPath("a", "b"), "ab");  // no separator after a one-byte directory
  EXPECT_EQ(EvJoinPath("c:\\dir", "b"), "c:\\dir\\b");
  EXPECT_EQ(EvJoinPath("dir/", "b"), "dir/b");
  EXPECT_EQ(EvJoinPath("dir\\", "*"), "dir\\*");
  EXPECT_EQ(EvJoinPath("", "b"), "b");
  EXPECT_EQ(EvJoinPath(nullptr, "b"), "b");
}

TEST(EvTextUtilTest, IdentifierAndBlankTests) {
  EXPECT_TRUE(EvIsIdentChar('_'));
  EXPECT_TRUE(EvIsIdentChar('Z'));
  EXPECT_TRUE(EvIsIdentChar('5'));
  EXPECT_FALSE(EvIsIdentChar('-'));
  EXPECT_FALSE(EvIsIdentChar(0xD6));
  EXPECT_TRUE(EvIsBlank('\r'));
  EXPECT_FALSE(EvIsBlank('\v'));
}

// ---- line reader ----

TEST(EvTextUtilTest, ReadLineSkipsEmptyLines) {
  const char bytes[] = "a\r\n\r\nb";
  ev_base::EvMemoryArchive ar(bytes, int(sizeof bytes - 1));
  ev_base::EvLexical lex(&ar);
  ASSERT_TRUE(lex.IsValid());
  EXPECT_EQ(lex.GetArchive(), &ar);
  char line[16];
  int length = -1;
  ASSERT_TRUE(lex.ReadLine(line, sizeof line, &length));
  EXPECT_STREQ(line, "a");
  EXPECT_EQ(length, 1);
  EXPECT_FALSE(lex.IsEnd());
  ASSERT_TRUE(lex.ReadLine(line, sizeof line, &length));
  EXPECT_STREQ(line, "b");
  EXPECT_TRUE(lex.IsEnd());
  EXPECT_FALSE(lex.ReadLine(line, sizeof line, &length));
  EXPECT_STREQ(line, "");
  EXPECT_EQ(length, 0);
}

TEST(EvTextUtilTest, LongLineIsCutAndTheRestDropped) {
  const char bytes[] = "abcdefgh\nxy\n\n";
  ev_base::EvMemoryArchive ar(bytes, int(sizeof bytes - 1));
  ev_base::EvLexical lex(&ar);
  char line[4];
  ASSERT_TRUE(lex.ReadLine(line, sizeof line));
  EXPECT_STREQ(line, "abc");
  ASSERT_TRUE(lex.ReadLine(line, sizeof line));
  EXPECT_STREQ(line, "xy");
  EXPECT_FALSE(lex.ReadLine(line, sizeof line));
  EXPECT_TRUE(lex.IsEnd());
}

TEST(EvTextUtilTest, ReadLineAsStringAndReSourcing) {
  const char first[] = "one\ntwo";
  const char second[] = "\n\nthree";
  ev_base::EvMemoryArchive a(first, int(sizeof first - 1));
  ev_base::EvMemoryArchive b(second, int(sizeof second - 1));
  ev_base::EvLexical lex(&a);
  EXPECT_EQ(lex.ReadLine(), "one");
  EXPECT_EQ(lex.ReadLine(), "two");
  EXPECT_EQ(lex.ReadLine(), "");
  EXPECT_TRUE(lex.IsEnd());
  lex.SetArchive(&b);
  EXPECT_FALSE(lex.IsEnd());
  EXPECT_EQ(lex.ReadLine(), "three");
}

TEST(EvTextUtilTest, ReadLineWithoutArchiveFailsCleanly) {
  ev_base::EvLexical none;
  EXPECT_FALSE(none.IsValid());
  char line[8] = "junk";
  EXPECT_FALSE(none.ReadLine(line, sizeof line));
  EXPECT_STREQ(line, "");
  ev_base::EvLexical overText("some text");
  EXPECT_EQ(overText.GetArchive(), nullptr);
  EXPECT_FALSE(overText.ReadLine(line, sizeof line));
}

// ---- option lists ----

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs PairsOf(const EvCommandLine& cl) {
  Pairs out;
  for (int i = 0; i < cl.GetCount(); i++) {
    const char* name = nullptr;
    const char* value = nullptr;
    EXPECT_TRUE(cl.GetPair(i, &name, &value));
    out.emplace_back(name, value);
  }
  return out;
}

TEST(EvTextUtilTest, CommandLineTable) {
  struct Case {
    const char* text;
    Pairs expected;
    bool error;
  } cases[] = {
      {" a=1; b = \"x \"\"y\"\" z\" ;c", {{"a", "1"}, {"b", "x \"y\" z"}, {"c", ""}}, false},
      {"x=", {{"x", ""}}, false},
      {"=1", {}, true},
      {"", {}, false},
      {"k = v v  ; q=\"\"", {{"k", "v v"}, {"q", ""}}, false},
      {"a=1;b=\"xx", {{"a", "1"}, {"b", ""}}, true},        // missing closing quote
      {"a=\"x\" y;b=2", {{"a", ""}}, true},                 // junk after the quote
      {"a b=1", {}, true},                                  // name followed by junk
      {"flag;other = 2;", {{"flag", ""}, {"other", "2"}}, false},
      {"a=1;-b=2", {{"a", "1"}}, true},
  };
  for (const Case& c : cases) {
    EvCommandLine cl(c.text);
    EXPECT_EQ(PairsOf(cl), c.expected) << c.text;
    EXPECT_EQ(cl.HasError(), c.error) << c.text;
  }
}

TEST(EvTextUtilTest, CommandLineOptionsAndReuse) {
  EvCommandLine cl;
  EXPECT_EQ(cl.GetCount(), 0);
  EXPECT_TRUE(cl.Parse("Width=800;HEIGHT = 600"));
  const char* value = nullptr;
  EXPECT_TRUE(cl.GetOption("width", &value));
  EXPECT_STREQ(value, "800");
  EXPECT_TRUE(cl.GetOption("Height"));
  EXPECT_FALSE(cl.GetOption("depth", &value));
  EXPECT_FALSE(cl.GetPair(2, &value));
  EXPECT_FALSE(cl.GetPair(-1, &value));

  EXPECT_TRUE(cl.Parse("depth=32"));
  EXPECT_EQ(cl.GetCount(), 1);
  EXPECT_FALSE(cl.GetOption("width"));
  EXPECT_FALSE(cl.Parse(nullptr));
  EXPECT_EQ(cl.GetCount(), 0);
  cl.Clear();
  EXPECT_EQ(cl.GetCount(), 0);
}

// ---- console command tokens ----

Strings ArgsOf(const EvCommandTokenRecord& r) {
  Strings out;
  for (int i = 0; i < r.count; i++) out.push_back(r.args[i]);
  return out;
}

TEST(EvTextUtilTest, CommandTokensWithBraces) {
  EvCommandTokenRecord r;
  const char* text = "  say {hello {big} world} now;next";
  const char* rest = EvCommandTokens(&r, text);
  EXPECT_STREQ(r.name, "say");
  EXPECT_EQ(ArgsOf(r), (Strings{"hello {big} world", "now"}));
  ASSERT_NE(rest, nullptr);
  EXPECT_STREQ(rest, "next");
  EXPECT_EQ(rest, text + strlen(text) - 4);  // points into the caller's text

  rest = EvCommandTokens(&r, "say {hello {big} world} now ; next");
  EXPECT_EQ(ArgsOf(r), (Strings{"hello {big} world", "now", ""}));
  EXPECT_STREQ(rest, "next");
}

// After a braced word the very next byte decides: a ";" ends the command
// there, a blank goes on to the next word, anything else starts one.
TEST(EvTextUtilTest, CommandTokensAfterABracedWord) {
  const struct {
    const char* text;
    Strings words;
    const char* rest;
  } cases[] = {
      {"say {x};next", {"x"}, "next"},
      {"say {x} ;next", {"x", ""}, "next"},
      {"say {a b};{c}", {"a b"}, "{c}"},
      {"say {x}", {"x"}, nullptr},
      {"say {x} ", {"x"}, nullptr},
      {"say {x}y;z", {"x", "y"}, "z"},
      {"say {a}{b};z", {"a", "b"}, "z"},
      {"say {}", {""}, nullptr},
      {"say {};z", {""}, "z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EvCommandTokenRecord r;
    const char* rest = EvCommandTokens(&r, c.text);
    EXPECT_STREQ(r.name, "say");
    EXPECT_EQ(ArgsOf(r), c.words);
    if (c.rest) {
      EXPECT_STREQ(rest, c.rest);
    } else {
      EXPECT_EQ(rest, nullptr);
    }
  }
}

TEST(EvTextUtilTest, CommandTokensEdges) {
  EvCommandTokenRecord r;
  EXPECT_EQ(EvCommandTokens(&r, "cmd"), nullptr);
  EXPECT_STREQ(r.name, "cmd");
  EXPECT_EQ(r.count, 0);

  EXPECT_EQ(EvCommandTokens(&r, "cmd a;   "), nullptr);
  EXPECT_EQ(ArgsOf(r), (Strings{"a"}));

  EXPECT_STREQ(EvCommandTokens(&r, "cmd;b c"), "b c");
  EXPECT_STREQ(r.name, "cmd");
  EXPECT_EQ(r.count, 0);

  EXPECT_EQ(EvCommandTokens(&r, "set {a}b"), nullptr);
  EXPECT_EQ(ArgsOf(r), (Strings{"a", "b"}));

  EXPECT_EQ(EvCommandTokens(&r, "say {abc"), nullptr);
  EXPECT_EQ(r.count, -1);
  EXPECT_EQ(EvCommandTokens(&r, "say {"), nullptr);
  EXPECT_EQ(r.count, -1);
  EXPECT_EQ(EvCommandTokens(&r, "say {a} {b;c"), nullptr);
  EXPECT_EQ(r.count, -1);

  EXPECT_EQ(EvCommandTokens(&r, "   "), nullptr);
  EXPECT_STREQ(r.name, "");
  EXPECT_EQ(r.count, 0);
  EXPECT_EQ(EvCommandTokens(&r, nullptr), nullptr);
  EXPECT_EQ(r.count, 0);
}

TEST(EvTextUtilTest, CommandTokensCountLimit) {
  std::string text = "cmd";
  for (int i = 0; i < 63; i++) text += " w" + std::to_string(i);
  EvCommandTokenRecord r;
  const std::string fits = text + ";x";
  EXPECT_STREQ(EvCommandTokens(&r, fits.c_str()), "x");
  EXPECT_EQ(r.count, 63);
  EXPECT_STREQ(r.args[62], "w62");
  const std::string tooMany = text + " w63;x";
  EXPECT_EQ(EvCommandTokens(&r, tooMany.c_str()), nullptr);
  EXPECT_EQ(r.count, -2);
}

TEST(EvTextUtilTest, CommandTokensLongTextIsCut) {
  std::string text = "cmd " + std::string(3000, 'a');
  EvCommandTokenRecord r;
  EXPECT_EQ(EvCommandTokens(&r, text.c_str()), nullptr);
  ASSERT_EQ(r.count, 1);
  EXPECT_EQ(strlen(r.args[0]), 2047u - 4u);
}

TEST(EvTextUtilTest, CommandTokenRecordCopiesPointIntoThemselves) {
  EvCommandTokenRecord r;
  EvCommandTokens(&r, "give item 3");
  EvCommandTokenRecord copy(r);
  EvCommandTokens(&r, "other words here");
  EXPECT_STREQ(copy.name, "give");
  EXPECT_EQ(ArgsOf(copy), (Strings{"item", "3"}));
  EXPECT_GE(copy.name, copy.text);
  EXPECT_LT(copy.name, copy.text + sizeof copy.text);
}

TEST(EvTextUtilTest, CommandTokensAppend) {
  EvCommandTokenRecord r;
  EvCommandTokensAppend(&r, "first");
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(r.args[0], r.text);
  EvCommandTokensAppend(&r, "second");
  EXPECT_EQ(ArgsOf(r), (Strings{"first", "second"}));
  EXPECT_EQ(r.args[1], r.text + 6);
  // Cut at the end of the buffer.
  std::string big(3000, 'z');
  EvCommandTokensAppend(&r, big.c_str());
  ASSERT_EQ(r.count, 3);
  EXPECT_EQ(strlen(r.args[2]), size_t(EvCommandTokenRecord::TEXT_SIZE - 13 - 1));
}

}  // namespace
