// The run-time extensions and their Windows results.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "evplat/win32/crt.h"

namespace {

TEST(Snprintf, WindowsResults) {
  const struct {
    size_t count;
    int result;
    const char* stored;   // the bytes before the first untouched one
    bool terminated;
  } cases[] = {
      {10, 5, "ab 12", true},   // fits
      {5, 5, "ab 12", false},   // exactly full: no terminator, length returned
      {3, -1, "ab ", false},    // cut: buffer full, no terminator
      {1, -1, "a", false},
  };
  for (const auto& c : cases) {
    char buffer[16];
    memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(c.result, _snprintf(buffer, c.count, "%s %d", "ab", 12)) << c.count;
    size_t n = strlen(c.stored);
    EXPECT_EQ(std::string(c.stored), std::string(buffer, n)) << c.count;
    if (c.terminated)
      EXPECT_EQ('\0', buffer[n]);
    else
      EXPECT_EQ('#', buffer[n]) << c.count;
  }
}

TEST(Snprintf, ZeroCountWritesNothing) {
  char buffer[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(-1, _snprintf(buffer, 0, "abc"));
  EXPECT_EQ(0, _snprintf(buffer, 0, "%s", ""));
  EXPECT_EQ('#', buffer[0]);
}

TEST(Snprintf, LongTextCut) {
  std::string big(5000, 'x');
  char buffer[64];
  EXPECT_EQ(-1, _snprintf(buffer, sizeof buffer, "%s!", big.c_str()));
  EXPECT_EQ(std::string(64, 'x'), std::string(buffer, 64));
}

TEST(Stricmp, AsciiCaseOnly) {
  const struct {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"abc", "ABC", 0},       {"Hello", "hELLO", 0}, {"abc", "abd", -1},   {"b", "A", 1},
      {"abc", "ab", 1},        {"", "", 0},           {"", "a", -1},        {"[", "{", -1},
      // GBK: the letters before a character fold, the character's bytes do not.
      {"X\xD6\xD0", "x\xD6\xD0", 0},
      {"\x81\x41", "\x81\x61", -1},   // trail bytes that look like A and a differ
      {"\xC4\xE3z", "\xC4\xE3Z", 0},
  };
  for (const auto& c : cases) {
    int r = _stricmp(c.a, c.b);
    EXPECT_EQ(c.sign, (r > 0) - (r < 0)) << c.a << " / " << c.b;
    int back = _stricmp(c.b, c.a);
    EXPECT_EQ(-c.sign, (back > 0) - (back < 0)) << c.b << " / " << c.a;
  }
}

TEST(Stricmp, Bounded) {
  EXPECT_EQ(0, _strnicmp("abcX", "ABCy", 3));
  EXPECT_NE(0, _strnicmp("abcX", "ABCy", 4));
  EXPECT_EQ(0, _strnicmp("abc", "xyz", 0));
  EXPECT_EQ(0, strnicmp("ab", "AB", 10));
  EXPECT_EQ(0, stricmp("Path\\File.TXT", "path\\file.txt"));
}

TEST(CaseFolding, LeavesGbkBytesAlone) {
  char lower[] = "ABC\x81\x41Z\xD6\xD0q";
  EXPECT_EQ(lower, _strlwr(lower));
  EXPECT_EQ(std::string("abc\x81\x41z\xD6\xD0q"), lower);
  char upper[] = "abc\x81\x61z";
  _strupr(upper);
  EXPECT_EQ(std::string("ABC\x81\x61Z"), upper);
  char dangling[] = "a\xD6";   // a lead byte at the end is left as it is
  _strupr(dangling);
  EXPECT_EQ(std::string("A\xD6"), dangling);
}

TEST(Itoa, Radixes) {
  char buffer[80];
  const struct {
    int value;
    int radix;
    const char* text;
  } cases[] = {{0, 10, "0"},     {-123, 10, "-123"}, {INT_MIN, 10, "-2147483648"},
               {255, 16, "ff"},  {-1, 16, "ffffffff"}, {5, 2, "101"}, {35, 36, "z"}};
  for (const auto& c : cases) EXPECT_STREQ(c.text, _itoa(c.value, buffer, c.radix));
  EXPECT_STREQ("-9223372036854775808", _i64toa(LLONG_MIN, buffer, 10));
  EXPECT_STREQ("7fffffffffffffff", _i64toa(LLONG_MAX, buffer, 16));
  EXPECT_STREQ("ffffffffffffffff", _i64toa(-1, buffer, 16));
  EXPECT_STREQ("18446744073709551615", _ui64toa(ULLONG_MAX, buffer, 10));
}

TEST(Atoi64, Parses) {
  EXPECT_EQ(-42, _atoi64("  -42abc"));
  EXPECT_EQ(1234567890123LL, _atoi64("1234567890123"));
  EXPECT_EQ(0, _atoi64("x1"));
  EXPECT_EQ(LLONG_MAX, _atoi64("99999999999999999999"));
  EXPECT_EQ(0, _atoi64(nullptr));
}

}  // namespace
