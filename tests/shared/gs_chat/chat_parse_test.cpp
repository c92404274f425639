// Chat markup: the display chain's codes as a table of texts and what they
// draw, banned words, the input chain, plain-text rendering, the banned-word
// table, long texts, numbers, and the cutting checked against a recursive
// cutting written straight from the rule on many random texts.
#include <random>

#include "chat_test_support.h"
#include "shared/misc/gs_localize.h"

namespace chat_parse_test {

namespace {

using namespace chattest;
typedef std::vector<std::string> Lines;

class ChatParseTest : public ChatTest {};

struct MarkupCase {
  const char* name;
  std::string text;
  Lines drawn;
};

class MarkupTableTest : public ChatParseTest, public ::testing::WithParamInterface<MarkupCase> {};

TEST_P(MarkupTableTest, TheDisplayChainCutsTheTextIntoTheseTokens) {
  const MarkupCase& c = GetParam();
  EXPECT_EQ(DrawnText(DisplayChain({"bad"}), c.text), c.drawn);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkupTableTest,
    ::testing::Values(
        MarkupCase{"EscapeOutranksEveryCode", "a##b", {"text a", "text #", "text b"}},
        MarkupCase{"ColourThenRestore", "#cff0000red#n", {"color ffff0000", "text red", "restore"}},
        MarkupCase{"NamedColourIsItsHexForm", "#Rx", {"color ffff0000", "text x"}},
        MarkupCase{"ShortHexIsTheLowDigits", "#cf00x", {"color ff000f00", "text x"}},
        MarkupCase{"ColourWithoutDigitsVanishes", "#cxyz", {"text xyz"}},
        MarkupCase{"ColourAtTheEndFallsToTheFace", "ab#c", {"text ab", "text c"}},
        MarkupCase{"HashAtTheEndStays", "a#", {"text a#"}},
        MarkupCase{"FaceThenText", "#12abc", {"face 12", "text abc"}},
        MarkupCase{"FaceTakesThreeDigits", "#1234", {"face 123", "text 4"}},
        MarkupCase{"HashWithoutDigitsVanishes", "#x", {"text x"}},
        MarkupCase{"TwinkleAndBlueDiffer", "#bx#Bx", {"twinkle", "text x", "color ff0000ff", "text x"}},
        MarkupCase{"LineEndAndRedDiffer", "#rx#Rx", {"endline", "text x", "color ffff0000", "text x"}},
        MarkupCase{"UnderlineAndNamedColours", "#u#G#Y#W#K",
                   {"underline", "color ff00ff00", "color ffffff00", "color ffffffff", "color ff000000"}},
        MarkupCase{"BannedWordMasked", "badly", {"text ***ly"}},
        // The banned word is first in the chain: it cuts before the colour
        // can see its digits.
        MarkupCase{"BannedWordCutsFirst", "#cbadbad", {"text c", "text ***", "text ***"}},
        // 0xB0 takes the next byte as its trail: neither a code nor the
        // banned word starts there.
        MarkupCase{"NoCodeOnATrailByte", "\xB0#1", {"text \xB0#1"}},
        MarkupCase{"NoWordOnATrailByte", "\xB0" "bad", {"text \xB0" "bad"}},
        MarkupCase{"WholeCharactersStillMatch", "\xB0\xA1#1", {"text \xB0\xA1", "face 1"}},
        MarkupCase{"OrderIsByChainNotByPlace", "#c#Rab", {"text c", "color ffff0000", "text ab"}}),
    [](const ::testing::TestParamInfo<MarkupCase>& i) { return std::string(i.param.name); });

TEST_F(ChatParseTest, BannedEntriesThatAreEmptyOrTheMaskDoNothing) {
  for (const char* word : {"", "*", "**", "***"}) {
    CBannedString banned(word, "*");
    EXPECT_TRUE(banned.IsDisabled()) << word;
    std::string before, after;
    EXPECT_FALSE(banned.Match(std::string("a*b**c***"), before, after)) << word;
  }
  EXPECT_EQ(DrawnText(DisplayChain({"", "*", "**"}), "x**y"), Lines{"text x**y"});
  EXPECT_FALSE(CBannedString("bad", "*").IsDisabled());
}

TEST_F(ChatParseTest, AMaskIsDrawnFromTheReplacementCharacters) {
  CBannedString banned("abcd", "xy");
  std::string before, after;
  ASSERT_TRUE(banned.Match(std::string("1abcd2"), before, after));
  EXPECT_EQ(before, "1");
  ASSERT_EQ(after.size(), 5u);
  EXPECT_EQ(after.substr(4), "2");
  for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(after[i] == 'x' || after[i] == 'y') << after;
}

TEST_F(ChatParseTest, RenderKeepsOnlyThePlainText) {
  std::string out = "old";
  CParse::Render(DisplayChain(), "#cff0000Tom##1", out);
  EXPECT_EQ(out, "Tom#1");
  CParseChain onlyEscape;
  CParse::AddParser(onlyEscape, CParsePtr(new CReplaceParse("##", CControlPtr(new CStringControl("#")))));
  CParse::Render(onlyEscape, "hello", out);
  EXPECT_EQ(out, "") << "text no parser takes is lost";
  CParse::Render(DisplayChain({"bad"}), "#Rbad#1 news", out);
  EXPECT_EQ(out, "*** news");
}

TEST_F(ChatParseTest, FindFirstAnswersTheEarliestParserInChainOrder) {
  const CParseChain chain = DisplayChain();
  std::string before, after;
  CControlPtr token = CParse::FindFirst(chain, "x#1y##z", before, after);
  ASSERT_NE(token.Get(), nullptr);
  EXPECT_EQ(before, "x#1y");
  EXPECT_EQ(after, "z");
  EXPECT_EQ(Drawn({token}), Lines{"text #"});
  CParseChain empty;
  EXPECT_TRUE(CParse::FindFirst(empty, "x", before, after).IsNull());
}

TEST_F(ChatParseTest, ShortcutsSetTheNetFlagAndTheRestIsTheContent) {
  CParseChain input;
  CParse::AddParser(input, CParsePtr(new CReplaceParse("/w ", CControlPtr(new CNetFlagControl(10)))));
  CParse::AddParser(input, CParsePtr(new CReplaceParse("/p ", CControlPtr(new CNetFlagControl(5)))));
  CParse::AddParser(input, CParsePtr(new CChannelContentParse()));
  CNormalChannel channel(1, SChatLimit(), 0, "say", "%s%s", "");
  RecordingWindow window;
  window.input = "/w hello all";
  channel.ParseInput(&window, input);
  EXPECT_EQ(channel.GetNetFlag(), 10);
  EXPECT_EQ(channel.GetContent(), "hello all");
  window.input = "/p ";
  channel.ParseInput(&window, input);
  EXPECT_EQ(channel.GetNetFlag(), 5);
  EXPECT_EQ(channel.GetContent(), "hello all") << "no content token, no change";
}

TEST_F(ChatParseTest, TalkParsersMatchAWholeTextAndTheirTokenUsesTheSelectedName) {
  ASSERT_TRUE(StartChat());
  CParseChain chain;
  CParse::AddParser(chain, CParsePtr(new CTalkParse(
                               "/", "wave", "-", CControlPtr(new CTalkControl("$N$n waves at you", Chat())))));
  CNormalChannel channel(1, SChatLimit(), 0, "say", "", "");
  RecordingWindow window;
  window.input = "/w-a-v-e";
  channel.SetContent("kept");
  channel.ParseInput(&window, chain);
  EXPECT_EQ(channel.GetContent(), "kept") << "no one selected: the channel stays";
  Chat()->selected = "Ann";
  channel.ParseInput(&window, chain);
  EXPECT_EQ(channel.GetContent(), "Ann waves at you");
  std::string before, after;
  EXPECT_FALSE(chain[0]->Match(std::string("x/wave"), before, after));
  EXPECT_FALSE(chain[0]->Match(std::string("/waves"), before, after));
}

TEST_F(ChatParseTest, TheBannedTableFillsAChainAndSkipsAllMaskRowsWithALine) {
  Put("local/banned_chat_and_name.csv", "ID,Banned\n1,bad\n2,**\n3,\n4,ugly\n");
  CParseChain chain;
  ASSERT_TRUE(CParse::LoadBannedChain(chain, "banned_chat_and_name.csv"));
  ASSERT_EQ(chain.size(), 4u) << "bad, the empty row, ugly and the get-all";
  EXPECT_TRUE(LoggedPart("banned word '**' is all mask, skipped")) << All();
  std::string out;
  CParse::Render(chain, "bad ** ugly", out);
  EXPECT_EQ(out, "*** ** ****");
  CParseChain missing;
  EXPECT_FALSE(CParse::LoadBannedChain(missing, "none.csv"));
  EXPECT_TRUE(missing.empty());
}

TEST_F(ChatParseTest, LongTextsFullOfCodesAreCutWithoutDeepCalls) {
  std::string faces;
  for (int i = 0; i < 200000; ++i) faces += "#7";
  CControlList tokens;
  CParse::Split(DisplayChain(), faces, tokens);
  ASSERT_EQ(tokens.size(), 200000u);
  EXPECT_EQ(Drawn({tokens.back()}), Lines{"face 7"});
  std::string nested;
  for (int i = 0; i < 3000; ++i) nested += "#R#u";
  tokens.clear();
  CParse::Split(DisplayChain(), nested + "end", tokens);
  ASSERT_EQ(tokens.size(), 6001u);
  EXPECT_EQ(Drawn({tokens[0], tokens[1], tokens.back()}), (Lines{"color ffff0000", "underline", "text end"}));
}

TEST_F(ChatParseTest, NumbersReadThroughAStreamKeepThePreviousValueOnFailure) {
  struct Case {
    const char* text;
    int base;
    unsigned long expected;
  } cases[] = {{"ff00ff00", 16, 0xff00ff00ul}, {"12", 10, 12}, {"zz", 16, 77}, {"", 16, 77},
               {"1ffffffff", 16, 77},          {"7f", 16, 0x7f}};
  for (const Case& c : cases) {
    unsigned long value = 77;
    StringToULong(c.text, value, c.base, 0, '0');
    EXPECT_EQ(value, c.expected) << c.text;
  }
  int i = 5;
  StringToInt("12abc", i, 10, 0, '0');
  EXPECT_EQ(i, 12);
  StringToInt("abc", i, 10, 0, '0');
  EXPECT_EQ(i, 12);
  StringToInt("99999999999", i, 10, 0, '0');
  EXPECT_EQ(i, 12);
  unsigned long fromNull = 3;
  StringToULong(static_cast<const char*>(nullptr), fromNull, 16, 0, '0');
  EXPECT_EQ(fromNull, 3u);
}

// ---- the cutting against the rule itself ----

void ReferenceSplit(const CParseChain& chain, const std::string& text, CControlList& tokens) {
  std::string before, after;
  CControlPtr token = CParse::FindFirst(chain, text, before, after);
  if (!before.empty()) ReferenceSplit(chain, before, tokens);
  if (!token.IsNull()) tokens.push_back(token);
  if (!after.empty()) ReferenceSplit(chain, after, tokens);
}

TEST_F(ChatParseTest, TheSharedCuttingAgreesWithTheRecursiveRuleOnRandomTexts) {
  // Banned words with GBK characters and masks the rest can meet.
  const CParseChain chain = DisplayChain({"ab", "\xB0\xA1" "c", "#1", "b*"});
  const std::vector<std::string> pieces = {"#",  "##", "#c", "#R", "#n", "#u", "#b", "#r", "1",    "23",
                                           "f",  "a",  "b",  "c",  "x",  "*",  " ", "\xB0", "\xA1", "\xB0\xA1"};
  std::mt19937 rng(12345);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int n = static_cast<int>(rng() % 14);
    for (int i = 0; i < n; ++i) text += pieces[rng() % pieces.size()];
    srand(static_cast<unsigned>(round));
    CControlList fast;
    CParse::Split(chain, text, fast);
    srand(static_cast<unsigned>(round));
    CControlList reference;
    if (!text.empty()) ReferenceSplit(chain, text, reference);
    const Lines got = Drawn(fast);
    const Lines want = text.empty() ? Drawn(fast) : Drawn(reference);
    ASSERT_EQ(got, want) << "text: " << text;
  }
}

}  // namespace

}  // namespace chat_parse_test
