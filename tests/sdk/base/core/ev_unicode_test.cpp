#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_unicode.h"

namespace ev_unicode_test {

namespace {

// Converts a whole text; returns the result and what was written (terminator
// included) and what was left over.
struct Converted {
  int result;
  std::string bytes;  // output up to and including the terminator
  size_t inLeft;
  size_t outLeft;
};

Converted ToUcs2(const std::string& in, size_t outSize) {
  std::string buffer(outSize + 8, '\x7F');
  const char* src = in.data();
  size_t inLeft = in.size();
  char* dst = &buffer[0];
  size_t outLeft = outSize;
  int r = EvToUcs2(&src, &inLeft, &dst, &outLeft);
  size_t written = size_t(dst - buffer.data());
  // The terminator sits at the advanced position and is not counted.
  return {r, buffer.substr(0, written + (r == -1 && outSize < 2 ? 0 : 2)), inLeft, outLeft};
}

Converted FromUcs2(const std::string& in, size_t outSize) {
  std::string buffer(outSize + 8, '\x7F');
  const char* src = in.data();
  size_t inLeft = in.size();
  char* dst = &buffer[0];
  size_t outLeft = outSize;
  int r = EvFromUcs2(&src, &inLeft, &dst, &outLeft);
  size_t written = size_t(dst - buffer.data());
  return {r, buffer.substr(0, written + (outSize < 1 ? 0 : 1)), inLeft, outLeft};
}

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += char(v);
  return s;
}

class EvUnicodeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(EvSetCodePage("GBK")); }
  void TearDown() override { EvSetCodePage("GBK"); }
};

TEST_F(EvUnicodeTest, GbkSelectsItsNumberAndOpensConverters) {
  EXPECT_EQ(EvGetCodePage(), 936);
  EXPECT_STREQ(EvGetCodePageName(), "GBK");
  EXPECT_TRUE(EvConverterReady());
}

TEST_F(EvUnicodeTest, GbkToUcs2ExactBytes) {
  // The literal is GBK at run time: D6 D0 CE C4.
  std::string text = "中文a";
  ASSERT_EQ(text, Bytes({0xD6, 0xD0, 0xCE, 0xC4, 'a'}));
  Converted c = ToUcs2(text, 32);
  EXPECT_EQ(c.result, 0);
  EXPECT_EQ(c.bytes, Bytes({0x2D, 0x4E, 0x87, 0x65, 'a', 0, 0, 0}));
  EXPECT_EQ(c.inLeft, 0u);
  EXPECT_EQ(c.outLeft, 32u - 6u);
}

TEST_F(EvUnicodeTest, Ucs2ToGbkExactBytes) {
  Converted c = FromUcs2(Bytes({0x2D, 0x4E, 0x87, 0x65, '!', 0}), 32);
  EXPECT_EQ(c.result, 0);
  EXPECT_EQ(c.bytes, Bytes({0xD6, 0xD0, 0xCE, 0xC4, '!', 0}));
  EXPECT_EQ(c.inLeft, 0u);
  EXPECT_EQ(c.outLeft, 32u - 5u);
}

TEST_F(EvUnicodeTest, InvalidDoubleByteSequenceFailsAtTheBadByte) {
  // 0x81 leads, but 0x20 is no trail byte.
  std::string text = Bytes({'a', 0x81, 0x20, 'b'});
  Converted c = ToUcs2(text, 32);
  EXPECT_EQ(c.result, -1);
  EXPECT_EQ(c.bytes, Bytes({'a', 0, 0, 0}));
  EXPECT_EQ(c.inLeft, 3u);
}

TEST_F(EvUnicodeTest, TruncatedDoubleByteSequenceFails) {
  std::string text = Bytes({'a', 0xD6});
  Converted c = ToUcs2(text, 32);
  EXPECT_EQ(c.result, -1);
  EXPECT_EQ(c.bytes, Bytes({'a', 0, 0, 0}));
  EXPECT_EQ(c.inLeft, 1u);
}

TEST_F(EvUnicodeTest, CharacterWithoutGbkFormIsRejectedOnTheWayBack) {
  // U+0E01, a Thai letter, has no GBK form.
  Converted c = FromUcs2(Bytes({0x01, 0x0E}), 8);
  EXPECT_EQ(c.result, -1);
  EXPECT_EQ(c.bytes, std::string(1, '\0'));
}

TEST_F(EvUnicodeTest, OutputThatDoesNotFitIsCutAndTerminated) {
  // Room for one character and the terminator only.
  Converted c = ToUcs2("中文", 5);
  EXPECT_EQ(c.result, -1);
  EXPECT_EQ(c.bytes, Bytes({0x2D, 0x4E, 0, 0}));
  EXPECT_EQ(c.inLeft, 2u);

  Converted back = FromUcs2(Bytes({0x2D, 0x4E, 0x87, 0x65}), 3);
  EXPECT_EQ(back.result, -1);
  EXPECT_EQ(back.bytes, Bytes({0xD6, 0xD0, 0}));

  // Not even the terminator fits: nothing is written.
  std::string buffer(4, '\x7F');
  const char* src = "a";
  size_t inLeft = 1;
  char* dst = &buffer[0];
  size_t outLeft = 1;
  EXPECT_EQ(EvToUcs2(&src, &inLeft, &dst, &outLeft), -1);
  EXPECT_EQ(buffer, std::string(4, '\x7F'));
}

TEST_F(EvUnicodeTest, UnknownNameKeepsConvertersAndUsesTheSystemCodePage) {
  EXPECT_FALSE(EvSetCodePage("KLINGON"));
  EXPECT_EQ(EvGetCodePage(), 0);
  EXPECT_STREQ(EvGetCodePageName(), "KLINGON");
  EXPECT_TRUE(EvConverterReady());
  // The converters are still the GBK ones.
  EXPECT_EQ(ToUcs2("中", 8).bytes, Bytes({0x2D, 0x4E, 0, 0}));
  EXPECT_FALSE(EvSetCodePage("gbk"));  // names match exactly
}

TEST_F(EvUnicodeTest, TableNumbers) {
  struct Case {
    const char* name;
    int number;
  } cases[] = {{"CP850", 850}, {"CP866", 866},         {"CP874", 874},    {"GBK", 936},
               {"CP949", 949}, {"BIG5", 950},          {"SHIFT_JIS", 932}, {"CP1258", 1258},
               {"VISCII", 850}, {"UCS-2LE", 1200},     {"UCS-2BE", 1201}};
  for (const Case& c : cases) {
    EXPECT_TRUE(EvSetCodePage(c.name)) << c.name;
    EXPECT_EQ(EvGetCodePage(), c.number) << c.name;
  }
}

TEST_F(EvUnicodeTest, Big5ConvertsItsOwnBytes) {
  ASSERT_TRUE(EvSetCodePage("BIG5"));
  EXPECT_EQ(ToUcs2(Bytes({0xA4, 0xA4}), 8).bytes, Bytes({0x2D, 0x4E, 0, 0}));
}

TEST_F(EvUnicodeTest, ClosedConvertersFail) {
  EvCloseCodePageConverters();
  EXPECT_FALSE(EvConverterReady());
  EXPECT_EQ(ToUcs2("a", 8).result, -1);
  EXPECT_EQ(FromUcs2(Bytes({'a', 0}), 8).result, -1);
  EvCloseCodePageConverters();  // twice is harmless
}

TEST_F(EvUnicodeTest, LeadBytes) {
  EXPECT_TRUE(EvIsDBCSLeadByte(0xD6));
  EXPECT_TRUE(EvIsDBCSLeadByte(0x81));
  EXPECT_TRUE(EvIsDBCSLeadByte(0xFE));
  EXPECT_FALSE(EvIsDBCSLeadByte('a'));
  EXPECT_FALSE(EvIsDBCSLeadByte(0x80));
  EXPECT_FALSE(EvIsDBCSLeadByte(0xFF));
}

TEST_F(EvUnicodeTest, NextCharSteps) {
  std::string text = "a中b";  // 61 D6 D0 62
  const char* s = text.c_str();
  EXPECT_EQ(EvNextChar(s), s + 1);
  EXPECT_EQ(EvNextChar(s + 1), s + 3);
  EXPECT_EQ(EvNextChar(s + 3), nullptr);  // would land on the terminator
  EXPECT_EQ(EvNextChar(s + 4), nullptr);  // at the terminator
  EXPECT_EQ(EvNextChar(s + 1, s + 3), nullptr);  // not before the limit
  EXPECT_EQ(EvNextChar(s + 1, s + 4), s + 3);
  const char* out = s;
  EXPECT_TRUE(EvNextChar(s, nullptr, &out));
  EXPECT_EQ(out, s + 1);

  std::string cut = Bytes({'a', 0xD6});  // a lead byte followed by the end
  EXPECT_EQ(EvNextChar(cut.c_str() + 1), nullptr);
  EXPECT_FALSE(EvNextChar(cut.c_str() + 1, nullptr, &out));
  EXPECT_EQ(out, nullptr);
}

TEST_F(EvUnicodeTest, PrevCharSteps) {
  std::string text = "a中";  // 61 D6 D0
  const char* s = text.c_str();
  EXPECT_EQ(EvPrevChar(s, s + 3), s + 1);  // lands on the lead byte
  EXPECT_EQ(EvPrevChar(s, s + 1), s);
  EXPECT_EQ(EvPrevChar(s, s), nullptr);
  const char* out = nullptr;
  EXPECT_TRUE(EvPrevChar(s, s + 3, &out));
  EXPECT_EQ(out, s + 1);
  EXPECT_FALSE(EvPrevChar(s, s, &out));

  // A trail byte that looks like a lead byte must not be taken for one.
  std::string mixed = "中a";  // D6 D0 61
  EXPECT_EQ(EvPrevChar(mixed.c_str(), mixed.c_str() + 3), mixed.c_str() + 2);
  std::string two = "中中";  // D6 D0 D6 D0
  EXPECT_EQ(EvPrevChar(two.c_str(), two.c_str() + 4), two.c_str() + 2);
  EXPECT_EQ(EvPrevChar(two.c_str(), two.c_str() + 2), two.c_str());

  // Walking back from the end visits every character start.
  std::string walk = "x中文yz";
  const char* p = walk.c_str() + walk.size();
  std::vector<size_t> starts;
  while ((p = EvPrevChar(walk.c_str(), p)) != nullptr) starts.push_back(size_t(p - walk.c_str()));
  EXPECT_EQ(starts, (std::vector<size_t>{6, 5, 3, 1, 0}));
}

// A cut to a byte limit keeps whole characters: a double-byte character that
// does not fit goes whole, and so does a lead byte the text ends on.
TEST_F(EvUnicodeTest, CutsNeverKeepHalfACharacter) {
  const struct {
    std::string text;
    size_t limit;
    size_t kept;
  } cases[] = {
      {"abc", 10, 3},
      {"abc", 2, 2},
      {"ab中", 3, 2},        // 61 62 D6 D0: the character needs bytes 2 and 3
      {"ab中", 4, 4},
      {"中文", 3, 2},
      {"中a文", 3, 3},
      {Bytes({'a', 0xD6}), 5, 1},  // a lead byte at the end is no character
      {Bytes({0xD6, 'a', 'b'}), 2, 2},  // lead and trail as the reader pairs them
      {"", 4, 0},
      {"abc", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EvCutLength(c.text.c_str(), c.limit), c.kept) << c.text << " / " << c.limit;
    char out[16];
    std::memset(out, 'X', sizeof out);
    EvCopyCut(out, c.limit + 1, c.text.c_str());
    EXPECT_EQ(std::string(out), c.text.substr(0, c.kept)) << c.text << " / " << c.limit;
  }
  EXPECT_EQ(EvCutLength(nullptr, 4), 0u);
  char out[4] = {'X', 'X', 'X', 'X'};
  EvCopyCut(out, sizeof out, nullptr);
  EXPECT_EQ(out[0], 0);
  EvCopyCut(out, 0, "abc");  // no room: nothing is written
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 'X');
}

}  // namespace

}  // namespace ev_unicode_test
