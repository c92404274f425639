#include "shared/misc/typed_formatter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace {

// One format, the arguments fed in order, and the finished text worked out
// by hand from the splitting and spec rules.
struct FormatCase {
  const char* name;
  const char* format;
  std::function<void(TypedFormatter&)> feed;
  std::string expected;
};

class TypedFormatterTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(TypedFormatterTest, WritesEachArgumentWithItsSpec) {
  const FormatCase& c = GetParam();
  TypedFormatter f(c.format);
  c.feed(f);
  EXPECT_EQ(f.str(), c.expected);
  // Finishing again changes nothing.
  EXPECT_EQ(std::string(f.c_str()), c.expected);
}

auto Int(int32_t v) {
  return [v](TypedFormatter& f) { f.PutInt(v); };
}
auto Text(const char* v) {
  return [v](TypedFormatter& f) { f.PutCharPtr(v); };
}
auto Nothing() {
  return [](TypedFormatter&) {};
}

INSTANTIATE_TEST_SUITE_P(
    Ints, TypedFormatterTest,
    ::testing::Values(
        FormatCase{"Literal", "a%db", Int(5), "a5b"},
        FormatCase{"NoArgument", "a%db", Nothing(), "ab"},
        FormatCase{"PercentAfter", "%d%%", Int(7), "7%"},
        FormatCase{"LonePercentAtTheEnd", "100%", Nothing(), "100"},
        FormatCase{"LeftAdjusted", "%-5d|", Int(42), "42   |"},
        FormatCase{"RightAdjusted", "%5d|", Int(42), "   42|"},
        FormatCase{"Hex", "%x", Int(255), "ff"},
        FormatCase{"HexUpperWithBase", "%#X", Int(255), "0XFF"},
        FormatCase{"Octal", "%o", Int(8), "10"},
        FormatCase{"UnsignedOfMinusOne", "%u", Int(-1), "4294967295"},
        FormatCase{"HexOfMinusOne", "%x", Int(-1), "ffffffff"},
        FormatCase{"Plus", "%+d", Int(3), "+3"},
        FormatCase{"ZeroFillGoesBeforeTheSign", "%05d", Int(-42), "00-42"},
        FormatCase{"LongLongIsAccepted", "%lld!", Int(9), "9!"},
        FormatCase{"SingleLIsInvalid", "%ld items", Int(3), "ld items"},
        FormatCase{"IntoTextSpecWritesNothing", "[%s]", Int(3), "[]"},
        FormatCase{"SurplusArgumentsAreIgnored", "%d %d",
                   [](TypedFormatter& f) { f.PutInt(1).PutInt(2).PutInt(3); }, "1 2"},
        // The fill goes before the sign as well.
        FormatCase{"FlagsDoNotLeakToTheNext", "%+05d,%d",
                   [](TypedFormatter& f) { f.PutInt(4).PutInt(4); }, "000+4,4"},
        FormatCase{"BaseDoesNotLeak", "%x,%d",
                   [](TypedFormatter& f) { f.PutInt(255).PutInt(255); }, "ff,255"},
        FormatCase{"ShortIsWidenedWithItsSign", "%d,%u",
                   [](TypedFormatter& f) { f.PutShort(-2).PutShort(-2); }, "-2,4294967294"},
        FormatCase{"UnsignedShort", "%d", [](TypedFormatter& f) { f.PutUShort(65535); }, "65535"},
        FormatCase{"UnsignedIntAsSigned", "%d,%u",
                   [](TypedFormatter& f) { f.PutUInt(0xFFFFFFFFu).PutUInt(0xFFFFFFFFu); },
                   "-1,4294967295"},
        FormatCase{"UnsignedCharAsNumberAndCharacter", "%d%c%X",
                   [](TypedFormatter& f) { f.PutUChar(65).PutUChar(66).PutUChar(200); }, "65BC8"},
        FormatCase{"IntIntoCharSpecWritesNothing", "<%c>", Int(65), "<>"},
        FormatCase{"SecondIntegerType", "%d/%x",
                   [](TypedFormatter& f) { f.PutCharPtrC(-1).PutCharPtrC(-1); }, "-1/ffffffff"}),
    [](const ::testing::TestParamInfo<FormatCase>& i) { return std::string(i.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Texts, TypedFormatterTest,
    ::testing::Values(
        FormatCase{"Text", "<%s>", Text("abc"), "<abc>"},
        FormatCase{"Precision", "%.3s", Text("abcdef"), "abc"},
        FormatCase{"Width", "%5s|", Text("ab"), "   ab|"},
        FormatCase{"TextIntoIntSpecWritesNothing", "[%d]", Text("abc"), "[]"},
        FormatCase{"StdString", "%s!", [](TypedFormatter& f) { f.PutStdString("xy"); }, "xy!"},
        FormatCase{"StdStringIsNoPointer", "%p!", [](TypedFormatter& f) { f.PutStdString("xy"); }, "!"},
        FormatCase{"CharArrayStopsAtItsSize", "%s",
                   [](TypedFormatter& f) { f.PutCharArray("abcdef", 4); }, "abcd"},
        FormatCase{"NullTextWritesNothing", "[%s]", Text(nullptr), "[]"},
        FormatCase{"GbkBytesPassUnchanged", "%s", Text("中文"), "中文"}),
    [](const ::testing::TestParamInfo<FormatCase>& i) { return std::string(i.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Floats, TypedFormatterTest,
    ::testing::Values(
        FormatCase{"Fixed", "%5.2f", [](TypedFormatter& f) { f.PutDouble(3.14159f); }, " 3.14"},
        FormatCase{"DefaultPrecision", "%f", [](TypedFormatter& f) { f.PutDouble64(0.5); }, "0.500000"},
        FormatCase{"Scientific", "%.2e", [](TypedFormatter& f) { f.PutDouble64(1234.5); }, "1.23e+03"},
        FormatCase{"ScientificUpper", "%.1E", [](TypedFormatter& f) { f.PutDouble64(0.25); }, "2.5E-01"},
        // Before any f, e or E the precision counts significant digits.
        FormatCase{"GeneralBeforeAnyNotation", "%.3d", [](TypedFormatter& f) { f.PutDouble64(3.14159); }, "3.14"},
        // After e the stream is left in fixed notation.
        FormatCase{"NotationCarriesOver", "%.1e %.2d",
                   [](TypedFormatter& f) { f.PutDouble64(100.0).PutDouble64(2.0); }, "1.0e+02 2.00"},
        FormatCase{"PointWithHash", "%#.0f", [](TypedFormatter& f) { f.PutDouble64(3.0); }, "3."}),
    [](const ::testing::TestParamInfo<FormatCase>& i) { return std::string(i.param.name); });

// What each value writer leaves on the stream for the next spec.
INSTANTIATE_TEST_SUITE_P(
    Writers, TypedFormatterTest,
    ::testing::Values(
        FormatCase{"UpperHexThenDecimal", "%X %d", [](TypedFormatter& f) { f.PutInt(255).PutInt(255); }, "FF 255"},
        FormatCase{"UpperHexOfUnsigned", "%X %u", [](TypedFormatter& f) { f.PutUInt(255).PutUInt(255); },
                   "FF 255"},
        FormatCase{"WidthOnlyForItsValue", "%8d|%d", [](TypedFormatter& f) { f.PutInt(42).PutInt(42); },
                   "      42|42"},
        FormatCase{"PrecisionOnlyForItsValue", "%.2f %f",
                   [](TypedFormatter& f) { f.PutDouble64(1.0).PutDouble64(1.0); }, "1.00 1.000000"},
        FormatCase{"ScientificLeavesFixed", "%e %d",
                   [](TypedFormatter& f) { f.PutDouble64(1.5).PutDouble64(2.0); }, "1.500000e+00 2.000000"},
        FormatCase{"TextIntoHexLeavesDecimal", "[%x]%d",
                   [](TypedFormatter& f) { f.PutCharPtr("ab").PutInt(255); }, "[]255"},
        FormatCase{"TextCutAtItsPrecisionWithWidth", "%6.2s|", Text("abcdef"), "    ab|"}),
    [](const ::testing::TestParamInfo<FormatCase>& i) { return std::string(i.param.name); });

TEST(TypedFormatterSplit, AFormatEndingInASpecHasAsManyPiecesAsSpecs) {
  TypedFormatter a("x%dy%s");
  EXPECT_EQ(a.GetLiteralCount(), 2u);
  EXPECT_EQ(a.GetSpecCount(), 2u);
  TypedFormatter b("x%dy%sz");
  EXPECT_EQ(b.GetLiteralCount(), 3u);
  EXPECT_EQ(b.GetSpecCount(), 2u);
}

TEST(TypedFormatterSplit, AnInvalidSpecKeepsTheTextAfterItsPercent) {
  TypedFormatter f("%5%|%zf");
  f.PutInt(1);
  // "%5%" is invalid, "5" stays; the second "%" opens "%|%" (invalid, "|"
  // stays), then "%zf" (invalid, "zf" stays).
  EXPECT_EQ(f.str(), "5|zf");
}

TEST(TypedFormatterSplit, ParsingAgainStartsANewText) {
  TypedFormatter f("%d");
  f.PutInt(1);
  EXPECT_EQ(f.str(), "1");
  f.Parse("<%d>");
  f.PutInt(2);
  EXPECT_EQ(f.str(), "<2>");
}

TEST(TypedFormatterSplit, AnAbsurdWidthIsHeldToTheLimit) {
  TypedFormatter f("%99999999999d");
  f.PutInt(1);
  EXPECT_EQ(f.str().size(), 0xFFFFu);
}

TEST(TypedFormatterSplit, PointerSpecWritesTheTextsAddress) {
  const char* text = "abc";
  char expected[64];
  snprintf(expected, sizeof expected, "%p", static_cast<const void*>(text));
  TypedFormatter f("%p");
  f.PutCharPtr(text);
  EXPECT_EQ(f.str(), expected);
}

// ---- buffers ----------------------------------------------------------------------

struct BufCase {
  const char* name;
  std::function<int(char*, int)> call;
  std::string text;
};

class FormatBufTest : public ::testing::TestWithParam<BufCase> {};

TEST_P(FormatBufTest, CopiesOnlyWhenTheTextAndItsNulFit) {
  const BufCase& c = GetParam();
  const int need = static_cast<int>(c.text.size()) + 1;
  char buffer[128];
  memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(c.call(buffer, need - 1), -1);
  EXPECT_EQ(buffer[0], '#');  // untouched
  EXPECT_EQ(c.call(buffer, need), need);
  EXPECT_EQ(std::string(buffer), c.text);
  EXPECT_EQ(c.call(buffer, sizeof buffer), need);
}

INSTANTIATE_TEST_SUITE_P(
    Members, FormatBufTest,
    ::testing::Values(
        BufCase{"Zero", [](char* b, int n) { return FormatBuf0(b, n, "50%%"); }, "50%"},
        BufCase{"Int", [](char* b, int n) { return FormatBufInt(b, n, "%d", 12345); }, "12345"},
        BufCase{"IntStr", [](char* b, int n) { return FormatBufIntStr(b, n, "%d:%s", 3, "x"); }, "3:x"},
        BufCase{"StrStrInt",
                [](char* b, int n) { return FormatBufStrStrInt(b, n, "%s%s%d", "a", "b", 1); }, "ab1"},
        BufCase{"StrStrIntInt",
                [](char* b, int n) { return FormatBufStrStrIntInt(b, n, "%s%s%d%d", "a", "b", 1, 2); },
                "ab12"},
        BufCase{"CharPtr", [](char* b, int n) { return FormatBufCharPtr(b, n, "[%s]", "q"); }, "[q]"},
        BufCase{"CharPtrB", [](char* b, int n) { return FormatBufCharPtrB(b, n, "[%s]", "q"); }, "[q]"},
        BufCase{"CharPtr2", [](char* b, int n) { return FormatBufCharPtr2(b, n, "%s-%s", "a", "b"); }, "a-b"},
        BufCase{"Str", [](char* b, int n) { return FormatBufStr(b, n, "%u", -2); }, "4294967294"},
        BufCase{"Long2", [](char* b, int n) { return FormatBufLong2(b, n, "%d,%d", 1, 2); }, "1,2"},
        BufCase{"TwoB", [](char* b, int n) { return FormatBuf2B(b, n, "%d,%d", -3, 1024); }, "-3,1024"},
        BufCase{"Long3", [](char* b, int n) { return FormatBufLong3(b, n, "%d,%d,%x", 1, 2, 26); },
                "1,2,1a"},
        BufCase{"CharPtr4",
                [](char* b, int n) { return FormatBufCharPtr4(b, n, "%s%s%s%s", "a", "b", "c", "d"); },
                "abcd"}),
    [](const ::testing::TestParamInfo<BufCase>& i) { return std::string(i.param.name); });

TEST(FormatBuf, FiveDigitsNeedSixCharacters) {
  char buffer[8] = "zzzzzzz";
  EXPECT_EQ(FormatBufInt(buffer, 4, "%d", 12345), -1);
  EXPECT_STREQ(buffer, "zzzzzzz");
  EXPECT_EQ(FormatBufInt(buffer, 6, "%d", 12345), 6);
  EXPECT_STREQ(buffer, "12345");
  EXPECT_EQ(FormatBufInt(nullptr, 6, "%d", 1), -1);
}

TEST(FormatTypeName, NamesTheTypesThatSuitEachLetter) {
  EXPECT_STREQ(GetFormatTypeName('c'), "字符");
  EXPECT_STREQ(GetFormatTypeName('i'), GetFormatTypeName('d'));
  EXPECT_STREQ(GetFormatTypeName('E'), GetFormatTypeName('e'));
  EXPECT_STREQ(GetFormatTypeName('s'), "c风格字符串或string");
  EXPECT_STREQ(GetFormatTypeName('p'), "void指针");
  EXPECT_STREQ(GetFormatTypeName('q'), "未知类型");
}

TEST(TypedFormatSpec, WriteIntRestoresBaseAndCase) {
  std::ostringstream s;
  TypedFormatSpec upper = TypedFormatSpec::Parse("X", 1);
  TypedFormatSpec octal = TypedFormatSpec::Parse("o", 1);
  TypedFormatSpec plain = TypedFormatSpec::Parse("d", 1);
  upper.WriteInt(s, 0xab);
  s << ' ';
  octal.WriteInt(s, 9);
  s << ' ';
  plain.WriteInt(s, 171);
  s << ' ' << 0xab;
  EXPECT_EQ(s.str(), "AB 11 171 171");
}

}  // namespace

namespace {

TEST(TypedFormatSpec, EachWriterPutsTheStreamBackAfterItsLetter) {
  std::ostringstream s;
  const TypedFormatSpec upper = TypedFormatSpec::Parse("X", 1);
  const TypedFormatSpec plain = TypedFormatSpec::Parse("d", 1);
  const TypedFormatSpec sci = TypedFormatSpec::Parse("e", 1);
  upper.WriteSigned(s, 255);
  s << ' ';
  plain.WriteSigned(s, 255);
  s << ' ';
  upper.WriteCString(s, "ab");
  s << ' ' << 255 << ' ';
  plain.WriteString(s, std::string("cd"));
  s << ' ';
  sci.WriteSigned(s, -3);
  s << ' ' << 1.5;
  EXPECT_EQ(s.str(), "FF 255 ab 255 cd -3 1.500000");
  // A pointer is written as the runtime's "%p" writes it.
  std::ostringstream p;
  int target = 0;
  TypedFormatSpec::Parse("p", 1).WritePointer(p, &target);
  char expected[32];
  snprintf(expected, sizeof expected, "%p", static_cast<void*>(&target));
  EXPECT_EQ(p.str(), expected);
}

TEST(TypedFormatter, AWidthOrPrecisionHoldsForItsOwnValueOnly) {
  TypedFormatter f("%8d|%d|%.2f|%f|%X|%d");
  f.PutInt(42).PutInt(42).PutDouble64(1.0).PutDouble64(1.0).PutInt(255).PutInt(255);
  EXPECT_EQ(f.str(), "      42|42|1.00|1.000000|FF|255");
}

}  // namespace
