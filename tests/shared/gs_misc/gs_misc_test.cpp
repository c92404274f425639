// The miscellaneous system: the name rules in rule and table mode (BIG5
// ranges, cut double-byte characters, the allowed-character file), the hint,
// the six switches of [game], the monster talk table with its random pick,
// Init's one failure and the look-up that asserts.
#include "shared/gs_misc/gs_misc.h"

#include "../gs_creature/cre_test_support.h"
#include "base/core/ev_unicode.h"
#include "base/data/ev_ini.h"
#include "shared/misc/gs_localize.h"

namespace {

using namespace cretest;

class MiscForTest : public CGsMisc {
 public:
  void Update(int32_t elapsed) override { (void)elapsed; }
  int32_t Query(int32_t a, int32_t b) override { return (void)a, (void)b, 0; }
  // The draws the test wants, in order.
  mutable std::vector<int> draws;

 protected:
  int Random() const override {
    if (draws.empty()) return 0;
    const int d = draws.front();
    draws.erase(draws.begin());
    return d;
  }
};

std::string Pair(int lead, int trail) { return std::string(1, char(lead)) + char(trail); }

class MiscTest : public CreTest {
 protected:
  void SetUp() override {
    CreTest::SetUp();
    EvSetCodePage("GBK");
    GetNameCheck()->Reset();
    GetGameSwitches() = SGameSwitches();
  }
  void TearDown() override {
    misc.Exit();
    EvSetCodePage("GBK");
    GetNameCheck()->Reset();
    GetGameSwitches() = SGameSwitches();
    CreTest::TearDown();
  }
  MiscForTest misc;
};

struct NameCase {
  const char* what;
  std::string name;
  bool passes;
};

void Expect(const CNameCheck& rule, const std::vector<NameCase>& cases) {
  for (const NameCase& c : cases) EXPECT_EQ(rule.Check(c.name.c_str()), c.passes) << c.what;
}

TEST_F(MiscTest, RuleModeFollowsTheKindsAndTheAcceptedSymbols) {
  CNameCheck rule;
  rule.Setup("", true, false, true, "_");
  EXPECT_FALSE(rule.IsTableMode());
  Expect(rule, {
                   {"letters and the symbol", "ab_c", true},
                   {"a digit", "ab_1", false},
                   {"a space", "a b", false},
                   {"another symbol", "a#b", false},
                   {"GBK characters", "\xbd\xa3\xbf\xcd", true},
                   {"empty", "", true},
                   {"a lone lead byte at the end", std::string("ab") + '\xbd', false},
               });
  EXPECT_FALSE(rule.Check(nullptr));
  rule.Setup(nullptr, false, true, false, " ");
  Expect(rule, {{"digits", "123", true},
                {"a letter", "a1", false},
                {"a space stays out", "1 2", false},
                {"wide", "\xbd\xa3", false}});
}

TEST_F(MiscTest, UnderBig5OnlyTheIdeographRangesPass) {
  CNameCheck rule;
  rule.Setup("", true, true, true, "");
  ASSERT_TRUE(EvSetCodePage("BIG5"));
  Expect(rule, {
                   {"A440", Pair(0xA4, 0x40), true},
                   {"C6A1", Pair(0xC6, 0xA1), false},
                   {"A140", Pair(0xA1, 0x40), false},
                   {"A3C0", Pair(0xA3, 0xC0), false},
                   {"C87E", Pair(0xC8, 0x7E), false},
                   {"F9D5", Pair(0xF9, 0xD5), true},
                   {"F9D6", Pair(0xF9, 0xD6), false},
                   {"a trail between 7F and A0", Pair(0xB0, 0x80), false},
                   {"a lead below A1", Pair(0x90, 0x40), false},
               });
  ASSERT_TRUE(EvSetCodePage("GBK"));
  Expect(rule, {{"A440 under GBK", Pair(0xA4, 0x40), true}, {"C6A1 under GBK", Pair(0xC6, 0xA1), true}});
}

TEST_F(MiscTest, AnAllowedCharacterFileDecidesEveryCharacter) {
  Put("allowed.txt", "ab \r\n\xbd\xa3\n7\xbf");  // the lone lead byte at the end is dropped
  CNameCheck rule;
  lines.clear();
  rule.Setup("allowed.txt", false, false, false, "");
  ASSERT_TRUE(rule.IsTableMode());
  EXPECT_EQ(rule.CountAllowed(), 4);
  EXPECT_TRUE(Logged("INFO Load (4) chars for NameCheck (allowed.txt)\n")) << All();
  Expect(rule, {
                   {"marked letters", "ab", true},
                   {"a marked pair", "a\xbd\xa3", true},
                   {"a digit of the file", "7", true},
                   {"an unmarked letter", "abc", false},
                   {"space", "a b", false},
                   {"line feed", "a\nb", false},
                   {"carriage return", "a\rb", false},
                   {"an unmarked pair", "\xbd\xa4", false},
                   {"a lone lead byte", std::string("a") + '\xbd', false},
                   {"empty", "", true},
               });
  // A file that is not there leaves rule mode in force.
  rule.Setup("missing.txt", true, true, true, "");
  EXPECT_FALSE(rule.IsTableMode());
  EXPECT_TRUE(rule.Check("abc1"));
}

TEST_F(MiscTest, TheHintListsTheAllowedKindsWithoutATrailingComma) {
  const std::string table = "STRID,LAN\nmsg_name_can_contain,ONLY:\nmsg_name_digit,D\nmsg_name_letter,L\nmsg_name_mulbytes,W\n";
  ASSERT_TRUE(AddLanguageTableFromMemory("names.csv", table.data(), static_cast<int>(table.size()), nullptr));
  struct Case {
    bool letter, digit, wide;
    const char* text;
  } cases[] = {{true, true, true, "ONLY:D,L,W"}, {true, false, false, "ONLY:L"}, {false, true, true, "ONLY:D,W"},
               {false, false, false, "ONLY:"}};
  for (const Case& c : cases) {
    CNameCheck rule;
    rule.Setup("", c.letter, c.digit, c.wide, "");
    EXPECT_EQ(rule.GetHint(), c.text);
  }
}

TEST_F(MiscTest, TheSwitchesKeepTheirValuesUnlessTheirKeysArePresent) {
  ev_base::EvIni ini;
  ASSERT_TRUE(ini.LoadString("[game]\nname = \"x\"\n"));
  ReadGameSwitches(ini);
  const SGameSwitches& s = GetGameSwitches();
  EXPECT_FALSE(s.sendMoneyByUser);
  EXPECT_TRUE(s.levelRankScoreDisplay);
  EXPECT_TRUE(s.gmhelpFormIsShow);
  EXPECT_EQ(s.factionChatLimitTime, 30);
  EXPECT_FALSE(s.showAccord);
  EXPECT_EQ(GetCanTradeAfterSoulBindRemoved(), 0u);
  ASSERT_TRUE(ini.LoadString("[game]\nSendMoneyByUser = true\nLevelRankScoreDisplay = false\nGmhelpFormIsShow = false\n"
                             "FactionChatLimitTime = \"45\"\nShowAccord = true\nCanTradeAfterSoulBindRemoved = 10\n"));
  ReadGameSwitches(ini);
  EXPECT_TRUE(s.sendMoneyByUser);
  EXPECT_FALSE(s.levelRankScoreDisplay);
  EXPECT_FALSE(s.gmhelpFormIsShow);
  EXPECT_EQ(s.factionChatLimitTime, 45);
  EXPECT_TRUE(IsShowAccord());
  EXPECT_EQ(GetCanTradeAfterSoulBindRemoved(), 600u) << "minutes kept as seconds";
}

TEST_F(MiscTest, InitLoadsTheTalkTableTheNameRulesAndTheSwitches) {
  Put("local/static_talk.csv", "ID,Content\n1,hello\n2,go away\n5,\n");
  Put("local/allowed.txt", "xyz");
  Put("local/game_special.ini",
      "[namecheck]\nAllowLetter = true\nAcceptStr = \"-\"\n[game]\nCanTradeAfterSoulBindRemoved = 2\n");
  ASSERT_TRUE(misc.Init(nullptr)) << All();
  ASSERT_NE(misc.FindStaticTalk(2), nullptr);
  EXPECT_EQ(misc.FindStaticTalk(2)->content, "go away");
  EXPECT_EQ(misc.FindStaticTalk(5)->content, "");
  EXPECT_EQ(misc.FindStaticTalk(3), nullptr);
  EXPECT_EQ(misc.FindStaticTalk(0x10001)->id, 1) << "the id is taken as 16 bits";
  EXPECT_TRUE(GetNameCheck()->Check("ab-c"));
  EXPECT_FALSE(GetNameCheck()->Check("ab1")) << "digits are off when the key is absent";
  EXPECT_EQ(GetCanTradeAfterSoulBindRemoved(), 120u);

  // Without the ini the defaults stay and Init still succeeds.
  misc.Exit();
  GetNameCheck()->Reset();
  std::remove("local/game_special.ini");
  ASSERT_TRUE(misc.Init(nullptr)) << All();
  EXPECT_TRUE(GetNameCheck()->Check("ab1"));
}

TEST_F(MiscTest, ABrokenTalkTableStopsInit) {
  for (const char* table : {"ID,Content\n1,a\n65535,b\n", "nothing here\n"}) {
    SCOPED_TRACE(table);
    Put("local/static_talk.csv", table);
    lines.clear();
    EXPECT_FALSE(misc.Init(nullptr));
    EXPECT_TRUE(LoggedPart("初始化 [StaticTalk] 表格出错")) << All();
    misc.Exit();
  }
  std::remove("local/static_talk.csv");
  EXPECT_FALSE(misc.Init(nullptr));
  Put("local/static_talk.csv", "ID,Content\n65534,last\n");
  EXPECT_TRUE(misc.Init(nullptr)) << "65534 is the highest id";
}

TEST_F(MiscTest, TheRandomTalkDrawsTwiceAtMost) {
  Put("local/static_talk.csv", "ID,Content\n1,a\n2,b\n5,c\n");
  ASSERT_TRUE(misc.Init(nullptr)) << All();
  struct Case {
    std::vector<int> draws;
    int id;
  } cases[] = {
      {{0}, 1},      // 0 % 3 + 1
      {{4}, 2},      // 4 % 3 + 1
      {{2, 1}, 2},   // 3 misses, then 2
      {{2, 5}, 0},   // 3 misses twice
  };
  for (const Case& c : cases) {
    misc.draws = c.draws;
    EXPECT_EQ(misc.GetRandomStaticTalkId(), c.id);
  }
  misc.Exit();
  EXPECT_EQ(misc.GetRandomStaticTalkId(), 0) << "no table";
}

TEST_F(MiscTest, TheLookUpAssertsWithoutAMiscSystem) {
  ResetGsMiscCache();
  EXPECT_EQ(FindGsMisc(), nullptr);
  std::string thrown;
  try {
    GetGsMisc();
  } catch (const char* text) {
    thrown = text;
  }
  EXPECT_NE(thrown.find("pGsMisc"), std::string::npos) << thrown;
}

}  // namespace
