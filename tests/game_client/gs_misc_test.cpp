// The role-name rule of the misc system: which bytes and double-byte pairs
// pass by kind and by a custom table, the BIG5 ideograph ranges, a cut
// double-byte character, and the rule text listing the allowed kinds.
#include <string>
#include <vector>

#include "client_test_support.h"
#include "gs_misc/gs_misc.h"

namespace {

struct NameCase {
  const char* what;
  std::string name;
  bool passes;
};

void Expect(const CGsMisc& misc, const std::vector<NameCase>& cases) {
  for (const NameCase& c : cases) EXPECT_EQ(misc.CheckName(c.name.c_str()), c.passes) << c.what;
}

TEST(GsMiscTest, ByDefaultLettersDigitsAndDoubleByteCharactersPassAndASpaceNever) {
  CGsMisc misc;
  Expect(misc, {
                   {"letters", "Abz", true},
                   {"digits", "a09", true},
                   {"GBK characters", "剑客", true},
                   {"mixed", "剑a1", true},
                   {"empty", "", true},
                   {"a space", "a b", false},
                   {"only a space", " ", false},
                   {"punctuation", "ab_", false},
                   {"a control byte", "ab\t", false},
                   {"a lead byte cut off at the end", std::string("ab") + '\xbd', false},
               });
  EXPECT_FALSE(misc.CheckName(nullptr));
}

TEST(GsMiscTest, EachKindCanBeTurnedOffAndExtrasLetSingleBytesIn) {
  struct Case {
    const char* what;
    bool letter, digit, wide;
    const char* extras;
    std::vector<NameCase> names;
  } cases[] = {
      {"no letters", false, true, true, "", {{"letter", "a", false}, {"digit", "1", true}, {"wide", "剑", true}}},
      {"no digits", true, false, true, "", {{"letter", "a", true}, {"digit", "1", false}}},
      {"no wide", true, true, false, "", {{"wide", "剑", false}, {"letter", "ab", true}}},
      {"extras", true, true, true, "_-", {{"underscore", "a_b", true}, {"dash", "a-b", true}, {"dot", "a.b", false}}},
      {"a space stays out", true, true, true, " _", {{"space", "a b", false}, {"underscore", "a_", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CGsMisc misc;
    misc.SetAllowLetter(c.letter);
    misc.SetAllowDigit(c.digit);
    misc.SetAllowMulByte(c.wide);
    misc.SetExtraChars(c.extras);
    Expect(misc, c.names);
  }
}

TEST(GsMiscTest, UnderBig5OnlyTheIdeographRangesPass) {
  CGsMisc misc;
  misc.SetCodePage(CGsMisc::CODE_PAGE_BIG5);
  auto pair = [](int lead, int trail) { return std::string(1, char(lead)) + char(trail); };
  Expect(misc, {
                   {"first ideograph", pair(0xA4, 0x40), true},
                   {"a trail byte in the upper run", pair(0xB0, 0xA1), true},
                   {"symbols A140-A3BF", pair(0xA1, 0x40), false},
                   {"A3C0-A3FE", pair(0xA3, 0xC0), false},
                   {"C6A1-C8FE", pair(0xC7, 0x40), false},
                   {"C6A1-C8FE end", pair(0xC8, 0xFE), false},
                   {"just below C6A1", pair(0xC6, 0x7E), true},
                   {"F9D6 and above", pair(0xF9, 0xD6), false},
                   {"F9D5", pair(0xF9, 0xD5), true},
                   {"a lead below A1", pair(0x90, 0x40), false},
                   {"a trail between 7F and A0", pair(0xB0, 0x80), false},
                   {"a lead above F9", pair(0xFA, 0x40), false},
               });
  misc.SetCodePage(CGsMisc::CODE_PAGE_GBK);
  EXPECT_TRUE(misc.CheckName(pair(0xA1, 0x40).c_str())) << "GBK takes any pair";
}

TEST(GsMiscTest, ACustomTableDecidesEveryByteAndPair) {
  CGsMisc misc;
  misc.SetCustomTable({'a', 'b', ' ', 0xBDA3});
  EXPECT_TRUE(misc.HasCustomTable());
  Expect(misc, {
                 {"marked letters", "ab", true},
                 {"an unmarked letter", "abc", false},
                 {"a marked space", "a b", true},
                 {"a marked pair", "a\xbd\xa3", true},
                 {"an unmarked pair", "\xbd\xa4", false},
                 {"a digit", "1", false},
             });
  misc.SetCustomTable({});
  EXPECT_FALSE(misc.HasCustomTable());
  EXPECT_TRUE(misc.CheckName("abc1"));
}

class GsMiscTextTest : public clienttest::ClientTest {};

TEST_F(GsMiscTextTest, TheRuleTextListsTheAllowedKindsWithoutATrailingComma) {
  clienttest::Put("local/chs/language/message.csv",
                  "STRID,LAN\nmsg_name_can_contain,ONLY:\nmsg_name_digit,D\nmsg_name_letter,L\nmsg_name_mulbytes,W\n");
  ASSERT_TRUE(StartClient()) << All();
  struct Case {
    bool letter, digit, wide;
    const char* text;
  } cases[] = {{true, true, true, "ONLY:D,L,W"}, {true, false, true, "ONLY:L,W"}, {false, true, false, "ONLY:D"},
               {false, false, false, "ONLY:"}};
  for (const Case& c : cases) {
    CGsMisc misc;
    misc.SetAllowLetter(c.letter);
    misc.SetAllowDigit(c.digit);
    misc.SetAllowMulByte(c.wide);
    EXPECT_EQ(misc.GetNameRuleText(), c.text);
  }
  EXPECT_NE(GetGsMisc(), nullptr);
  EXPECT_EQ(GetGsMisc(), GetGsMisc());
}

}  // namespace
