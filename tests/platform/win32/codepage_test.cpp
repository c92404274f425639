// Code page conversions: GBK, CP950, UTF-8 and 1252 against UTF-16.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "evplat/win32/kernel.h"

namespace {

const char16_t kGuard = 0xBEEF;

struct ToWideCase {
  const char* name;
  UINT codePage;
  DWORD flags;
  std::string bytes;
  std::u16string expected;   // ignored when failing
  DWORD error;               // 0: the conversion succeeds
};

class ToWide : public ::testing::TestWithParam<ToWideCase> {};

TEST_P(ToWide, Converts) {
  const ToWideCase& c = GetParam();
  SetLastError(0);
  // Size query first, then the conversion into a buffer with a guard after it.
  int needed = MultiByteToWideChar(c.codePage, c.flags, c.bytes.data(), static_cast<int>(c.bytes.size()),
                                   nullptr, 0);
  std::vector<char16_t> out(c.expected.size() + 4, kGuard);
  int n = MultiByteToWideChar(c.codePage, c.flags, c.bytes.data(), static_cast<int>(c.bytes.size()),
                              out.data(), static_cast<int>(out.size() - 1));
  if (c.error) {
    EXPECT_EQ(0, needed);
    EXPECT_EQ(0, n);
    EXPECT_EQ(c.error, GetLastError());
    return;
  }
  ASSERT_EQ(static_cast<int>(c.expected.size()), needed);
  ASSERT_EQ(needed, n);
  EXPECT_EQ(c.expected, std::u16string(out.data(), static_cast<size_t>(n)));
  EXPECT_EQ(kGuard, out[static_cast<size_t>(n)]);
}

const ToWideCase kToWide[] = {
    {"Ascii", 936, 0, "Hello, 1!", u"Hello, 1!", 0},
    {"Chinese", 936, 0, "\xD6\xD0\xCE\xC4", u"中文", 0},
    {"AcpIsGbk", CP_ACP, 0, "a\xD6\xD0", u"a中", 0},
    {"NulInside", 936, 0, std::string("a\0b", 3), std::u16string(u"a\0b", 3), 0},
    {"TrailLooksLikeBackslash", 936, 0, "\x95\x5C", u"\u661E", 0},
    {"EuroSingleByte", 936, 0, "\x80", u"\u20AC", 0},
    {"BadLeadByte", 936, 0, "\xFF" "a", u"?a", 0},
    {"BadLeadByteStrict", 936, MB_ERR_INVALID_CHARS, "\xFF" "a", u"", ERROR_NO_UNICODE_TRANSLATION},
    // A byte that can never be a trail byte is read again on its own.
    {"BadTrailKeepsAscii", 936, 0, "\x81 x", u"? x", 0},
    {"BadTrailDel", 936, 0, "\xD6\x7F", u"?\x7F", 0},
    {"BadTrailStrict", 936, MB_ERR_INVALID_CHARS, "\x81 x", u"", ERROR_NO_UNICODE_TRANSLATION},
    // A pair from the trail range that the page does not assign is one '?'.
    {"UnassignedPair", 936, 0, "\xAA\xA1" "b", u"?b", 0},
    {"UnassignedPairStrict", 936, MB_ERR_INVALID_CHARS, "\xAA\xA1", u"", ERROR_NO_UNICODE_TRANSLATION},
    {"TruncatedAtEnd", 936, 0, "a\xD6", u"a?", 0},
    {"TruncatedAtEndStrict", 936, MB_ERR_INVALID_CHARS, "a\xD6", u"", ERROR_NO_UNICODE_TRANSLATION},
    {"Big5", 950, 0, "\xA4\xA4" "1", u"中1", 0},
    {"Utf8", CP_UTF8, 0, "\xE4\xB8\xAD" "a", u"中a", 0},
    {"Utf8Supplementary", CP_UTF8, 0, "\xF0\x9F\x98\x80", u"\U0001F600", 0},
    {"Utf8Overlong", CP_UTF8, 0, "\xC0\xAF" "a", u"\uFFFD\uFFFDa", 0},
    {"Utf8Truncated", CP_UTF8, 0, "a\xE4\xB8", u"a\uFFFD", 0},
    {"Utf8EncodedSurrogate", CP_UTF8, 0, "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", 0},
    {"Utf8Strict", CP_UTF8, MB_ERR_INVALID_CHARS, "a\xE4\xB8", u"", ERROR_NO_UNICODE_TRANSLATION},
    {"Latin1252", 1252, 0, "\x80\x81\xE9", u"\u20AC\u0081\u00E9", 0},
    {"UnknownCodePage", 12345, 0, "a", u"", ERROR_INVALID_PARAMETER},
};

INSTANTIATE_TEST_SUITE_P(Cases, ToWide, ::testing::ValuesIn(kToWide),
                         [](const ::testing::TestParamInfo<ToWideCase>& i) { return i.param.name; });

TEST(ToWideEdges, MinusOneLengthCountsTheTerminator) {
  char16_t out[8];
  EXPECT_EQ(3, MultiByteToWideChar(936, 0, "\xD6\xD0\xCE\xC4", -1, nullptr, 0));
  ASSERT_EQ(3, MultiByteToWideChar(936, 0, "\xD6\xD0\xCE\xC4", -1, out, 8));
  EXPECT_EQ(std::u16string(u"中文\0", 3), std::u16string(out, 3));
}

TEST(ToWideEdges, NeverReadsPastTheGivenLength) {
  // The byte after the given length would complete the character.
  const char bytes[] = "\xD6\xD0";
  char16_t out[4] = {kGuard, kGuard, kGuard, kGuard};
  ASSERT_EQ(1, MultiByteToWideChar(936, 0, bytes, 1, out, 4));
  EXPECT_EQ(u'?', out[0]);
  EXPECT_EQ(kGuard, out[1]);
}

TEST(ToWideEdges, CutOutputFailsWithoutWritingPastTheBuffer) {
  char16_t out[4] = {kGuard, kGuard, kGuard, kGuard};
  SetLastError(0);
  EXPECT_EQ(0, MultiByteToWideChar(936, 0, "\xD6\xD0\xCE\xC4", 4, out, 1));
  EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
  EXPECT_EQ(kGuard, out[1]);
}

TEST(ToWideEdges, BadArguments) {
  char16_t out[4];
  const struct {
    const char* src;
    int srcBytes;
    char16_t* dst;
    int dstChars;
  } cases[] = {{nullptr, 3, out, 4}, {"abc", 0, out, 4}, {"abc", -2, out, 4},
               {"abc", 3, nullptr, 4}, {"abc", 3, out, -1}};
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(0, MultiByteToWideChar(936, 0, c.src, c.srcBytes, c.dst, c.dstChars));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
  }
}

struct ToBytesCase {
  const char* name;
  UINT codePage;
  std::u16string text;
  const char* defaultChar;
  std::string expected;
  bool usedDefault;
};

class ToBytes : public ::testing::TestWithParam<ToBytesCase> {};

TEST_P(ToBytes, Converts) {
  const ToBytesCase& c = GetParam();
  bool utf8 = c.codePage == CP_UTF8;
  BOOL used = 77;
  int needed = WideCharToMultiByte(c.codePage, 0, c.text.data(), static_cast<int>(c.text.size()),
                                   nullptr, 0, c.defaultChar, utf8 ? nullptr : &used);
  ASSERT_EQ(static_cast<int>(c.expected.size()), needed);
  std::string out(c.expected.size() + 2, '#');
  int n = WideCharToMultiByte(c.codePage, 0, c.text.data(), static_cast<int>(c.text.size()), &out[0],
                              static_cast<int>(out.size() - 1), c.defaultChar, utf8 ? nullptr : &used);
  ASSERT_EQ(needed, n);
  EXPECT_EQ(c.expected, out.substr(0, static_cast<size_t>(n)));
  EXPECT_EQ('#', out[static_cast<size_t>(n)]);
  if (!utf8) {
    EXPECT_EQ(c.usedDefault ? TRUE : FALSE, used);
  }
}

const ToBytesCase kToBytes[] = {
    {"Ascii", 936, u"abc", nullptr, "abc", false},
    {"Chinese", 936, u"中文", nullptr, "\xD6\xD0\xCE\xC4", false},
    {"Euro", 936, u"\u20AC", nullptr, "\x80", false},
    {"MissingCharacter", 936, u"a\u0E01b", nullptr, "a?b", true},
    {"OwnDefaultCharacter", 936, u"\u0E01", "*", "*", true},
    {"SurrogatePairIsOneCharacter", 936, u"\U0001F600x", nullptr, "?x", true},
    {"LoneSurrogate", 936, u"\xD800y", nullptr, "?y", true},
    {"Big5", 950, u"中", nullptr, "\xA4\xA4", false},
    {"Utf8", CP_UTF8, u"中a", nullptr, "\xE4\xB8\xAD" "a", false},
    {"Utf8Supplementary", CP_UTF8, u"\U0001F600", nullptr, "\xF0\x9F\x98\x80", false},
    {"Utf8LoneSurrogate", CP_UTF8, u"\xDC00", nullptr, "\xEF\xBF\xBD", false},
    {"Latin1252", 1252, u"\u20AC\u00E9", nullptr, "\x80\xE9", false},
};

INSTANTIATE_TEST_SUITE_P(Cases, ToBytes, ::testing::ValuesIn(kToBytes),
                         [](const ::testing::TestParamInfo<ToBytesCase>& i) { return i.param.name; });

TEST(ToBytesEdges, MinusOneLengthCountsTheTerminator) {
  char out[8];
  ASSERT_EQ(5, WideCharToMultiByte(936, 0, u"中文", -1, out, 8, nullptr, nullptr));
  EXPECT_EQ(std::string("\xD6\xD0\xCE\xC4\0", 5), std::string(out, 5));
}

TEST(ToBytesEdges, CutOutputKeepsWholeCharactersOnly) {
  char out[4] = {'#', '#', '#', '#'};
  SetLastError(0);
  EXPECT_EQ(0, WideCharToMultiByte(936, 0, u"中文", 2, out, 3, nullptr, nullptr));
  EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
  EXPECT_EQ('#', out[2]);
  EXPECT_EQ('#', out[3]);
}

TEST(ToBytesEdges, Utf8RefusesADefaultCharacter) {
  char out[8];
  BOOL used;
  SetLastError(0);
  EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, 0, u"a", 1, out, 8, nullptr, &used));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
}

TEST(ToBytesEdges, RoundTripOfEveryAssignedGbkPair) {
  // Each pair that decodes must encode back to the same two bytes.
  int checked = 0;
  for (int lead = 0x81; lead <= 0xFE; ++lead)
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      char16_t wide[2];
      if (MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, in, 2, wide, 2) != 1) continue;
      char back[3] = {0, 0, 0};
      ASSERT_EQ(2, WideCharToMultiByte(936, 0, wide, 1, back, 3, nullptr, nullptr)) << lead << "," << trail;
      ASSERT_EQ(in[0], back[0]);
      ASSERT_EQ(in[1], back[1]);
      ++checked;
    }
  EXPECT_GT(checked, 20000);   // GBK assigns about 21,886 pairs
}

TEST(LeadBytes, ByCodePage) {
  const struct {
    UINT codePage;
    BYTE byte;
    BOOL lead;
  } cases[] = {{936, 0x80, FALSE}, {936, 0x81, TRUE},  {936, 0xFE, TRUE},     {936, 0xFF, FALSE},
               {936, 'A', FALSE},  {CP_ACP, 0xD6, TRUE}, {950, 0xA4, TRUE},    {932, 0xA4, FALSE},
               {932, 0x81, TRUE},  {1252, 0xD6, FALSE}, {CP_UTF8, 0xD6, FALSE}};
  for (const auto& c : cases)
    EXPECT_EQ(c.lead, IsDBCSLeadByteEx(c.codePage, c.byte)) << c.codePage << " " << int(c.byte);
  EXPECT_TRUE(IsDBCSLeadByte(0xD6));
  EXPECT_EQ(936u, GetACP());
}

}  // namespace

// The library's own converters for names and paths (not in a public header).
namespace evplat {
std::string GbkToUtf8(const char* text, size_t length);
std::string Utf8ToGbk(const char* text, size_t length);
}  // namespace evplat

namespace {

// The converters fetch the GBK table only at the first byte beyond ASCII:
// texts whose first such byte comes first, late, or never give what the
// table-driven conversion above gives for them.
TEST(NameConversion, UnchangedWhereverTheFirstByteBeyondAsciiFalls) {
  const struct {
    std::string utf8;
    std::string gbk;
  } cases[] = {
      {"", ""},
      {"plain ascii 0123 ~\x7f", "plain ascii 0123 ~\x7f"},
      {std::string("nul\0inside", 10), std::string("nul\0inside", 10)},
      {"\xE4\xB8\xAD\xE6\x96\x87", "\xD6\xD0\xCE\xC4"},
      {"a/b/c \xE4\xB8\xAD", "a/b/c \xD6\xD0"},
      {"\xE4\xB8\xAD tail", "\xD6\xD0 tail"},
      {"x\xF0\x9F\x98\x80y", "x?y"},                       // GBK lacks it
      {"bad \xC0\xAF then \xE4\xB8\xAD", "bad \xC0\xAF then \xD6\xD0"},  // not UTF-8: kept
      {"\xFF only bad", "\xFF only bad"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(evplat::Utf8ToGbk(c.utf8.data(), c.utf8.size()), c.gbk) << c.utf8;
    // Each valid one against the conversion through UTF-16.
    char16_t wide[64];
    char bytes[128];
    const int n = c.utf8.empty() ? 0 : MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.utf8.data(),
                                                           static_cast<int>(c.utf8.size()), wide, 64);
    if (n > 0) {
      const int m = WideCharToMultiByte(936, 0, wide, n, bytes, sizeof bytes, nullptr, nullptr);
      EXPECT_EQ(std::string(bytes, static_cast<size_t>(m)), c.gbk) << c.utf8;
    }
    // And back, where the text was UTF-8 and GBK held every character.
    if ((n > 0 || c.utf8.empty()) && c.gbk.find('?') == std::string::npos) {
      EXPECT_EQ(evplat::GbkToUtf8(c.gbk.data(), c.gbk.size()), c.utf8) << c.utf8;
    }
  }
}

TEST(Literals, NarrowLiteralsAreGbk) {
  // The build compiles narrow literals to GBK: the conversions above rely on it.
  EXPECT_EQ(std::string("\xD6\xD0\xCE\xC4"), std::string("中文"));
}

}  // namespace
