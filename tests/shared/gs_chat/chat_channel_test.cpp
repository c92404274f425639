// Chat channels: the table's rows, copies, the send checks with their
// notices, the send arguments, and received messages composed per net flag.
#include <memory>

#include "chat_test_support.h"
#include "shared/gs_creature/game_user.h"
#include "shared/misc/gs_localize.h"

namespace chat_channel_test {

namespace {

using namespace chattest;
typedef std::vector<std::string> Lines;

const char kTable[] =
    "ID,MinTime,MinLevel,ContentLength,Color,NetFlag,SendDisplayPrefix,ReceiveDisplayPrefix,UIFlag\n"
    "1,1,10,100,ffffffff,1,,[Say]%s%s:,say\n"
    "2,0,0,200,ff00ff00,5,To %s:,[From]%s%s:,private\n"
    "3,0,0,300,xyz,7,,[System],system\n"
    "4,0,0,100,ff0000ff,10,,[World]%s%s:,world\n"
    "5,0,0,100,,17,,[Area]%s%s:,area\n"
    "6,0,0,100,ff123456,12,,[Team]%s%s:,team\n";

CGameUser* s_pLocal = nullptr;
CGameUser* LocalUser() { return s_pLocal; }
const char* InstanceName(uint16_t id) { return id == 3 ? "Cave" : nullptr; }
const char* s_area = nullptr;
const char* AreaName(CGameUser*) { return s_area; }

class ChannelTest : public ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    s_pLocal = nullptr;
    s_area = nullptr;
  }
  void TearDown() override {
    s_pLocal = nullptr;
    ChatTest::TearDown();
  }
  void LoadTable(const std::string& text = kTable) {
    Put("local/chat/channel_info.csv", text);
    ASSERT_TRUE(LoadChannelTable()) << All();
  }
  // A local player of that level and privilege.
  CGameUser* Local(int level = 20, int privilege = 0) {
    if (!world) {
      LoadAll();
      MakeWorld();
    }
    CGameUser* u = world->CreateUser();
    u->GetData().m_name = "Me";
    u->GetData().m_level = static_cast<int16_t>(level);
    u->m_privLevel = privilege;
    u->OnEnterWorld();
    s_pLocal = u;
    SChatClientHooks hooks;
    hooks.localUser = &LocalUser;
    hooks.instanceName = &InstanceName;
    hooks.areaName = &AreaName;
    SetChatClientHooks(hooks);
    return u;
  }
  Lines Compose(int32_t netFlag, CValueList values) {
    CChannelPtr channel = GetChannel(netFlag);
    EXPECT_FALSE(channel.IsNull()) << netFlag;
    if (channel.IsNull()) return {};
    channel->ComposeReceived(values, DisplayChain());
    RecordingWindow window;
    channel->Render(&window);
    return window.calls;
  }
  static CValueList Speaker(unsigned long id, const std::string& name, const std::string& text, bool gm = false) {
    CValueList values;
    values.PushULong(id).PushString(name).PushString(text).PushBool(gm);
    return values;
  }
};

// ---- the table ----

TEST_F(ChannelTest, RowsBecomeChannelsOfTheClassTheirNetFlagChooses) {
  LoadTable();
  EXPECT_EQ(GetChannelPrototypeCount(), 6);
  struct Case {
    int32_t netFlag;
    const char* kind;
    uint32_t colour;
    const char* uiFlag;
  } cases[] = {{1, "normal", 0xffffffffu, "say"},   {5, "private", 0xff00ff00u, "private"},
               {7, "system", 0xff00ff00u, "system"}, {10, "normal", 0xff0000ffu, "world"},
               {17, "normal", 0xff0000ffu, "area"},  {12, "normal", 0xff123456u, "team"}};
  for (const Case& c : cases) {
    CChannelPtr channel = GetChannel(c.netFlag);
    ASSERT_FALSE(channel.IsNull()) << c.netFlag;
    const std::string kind = dynamic_cast<CSysChannel*>(channel.Get())       ? "system"
                             : dynamic_cast<CPrivateChannel*>(channel.Get()) ? "private"
                             : dynamic_cast<CNormalChannel*>(channel.Get())  ? "normal"
                                                                             : "?";
    EXPECT_EQ(kind, c.kind) << c.netFlag;
    EXPECT_EQ(channel->GetColor(), c.colour) << c.netFlag << " (a Color that is no hex keeps the row before's)";
    EXPECT_TRUE(channel->IsUIFlag(c.uiFlag));
    EXPECT_TRUE(channel->IsNetFlag(c.netFlag));
    EXPECT_EQ(channel->GetLimits().sampleCount, 10u);
  }
  CChannelPtr say = GetChannel(1);
  EXPECT_EQ(say->GetLimits().minTime, 1);
  EXPECT_EQ(say->GetLimits().minLevel, 10);
  EXPECT_EQ(say->GetLimits().contentLength, 100);
  EXPECT_EQ(GetChannel(5)->GetSendPrefix(), "To %s:");
  EXPECT_EQ(GetChannel(5)->GetReceivePrefix(), "[From]%s%s:");
}

TEST_F(ChannelTest, AnUnknownNetFlagGivesAnEmptyPointer) {
  LoadTable();
  CChannelPtr none = GetChannel(99);
  EXPECT_TRUE(none.IsNull());
  EXPECT_EQ(none.GetCount(), 1) << "an empty pointer owns its count too";
}

TEST_F(ChannelTest, BadNumbersAndMissingColumnsReadAsZeroWithALine) {
  LoadTable("ID,NetFlag,MinTime,Color\n1,abc,x2,\n2,,3,12\n3\n");
  ASSERT_EQ(GetChannelPrototypeCount(), 3);
  EXPECT_TRUE(LoggedPart("row 1: NetFlag 'abc' is not a number, 0 taken")) << All();
  EXPECT_TRUE(LoggedPart("row 1: MinTime 'x2' is not a number, 0 taken")) << All();
  CChannelPtr first = GetChannel(0);
  ASSERT_FALSE(first.IsNull());
  EXPECT_EQ(first->GetColor(), 0u) << "an empty first Color is 0";
  EXPECT_EQ(first->GetLimits().contentLength, 0);
  EXPECT_EQ(first->GetUIFlag(), "");
}

TEST_F(ChannelTest, ATableThatDoesNotOpenLeavesNoChannel) {
  EXPECT_FALSE(LoadChannelTable());
  EXPECT_EQ(GetChannelPrototypeCount(), 0);
  EXPECT_TRUE(GetChannel(1).IsNull());
}

// ---- copies and sends ----

TEST_F(ChannelTest, CopiesKeepFrequencyHistoriesOfTheirOwn) {
  LoadTable();
  ASSERT_TRUE(StartChat());
  Local();
  CGsLocalize::SetShowNotFound(true);
  CChannelPtr first = GetChannel(1);
  first->SetContent("hi");
  EXPECT_TRUE(first->CanSend(Chat()));
  m_pManager->Update(400);
  EXPECT_FALSE(first->CanSend(Chat()));
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].text, "msg_chat_speak_too_quick");
  // Another send channel, then back: a fresh copy with a fresh history.
  CChannelPtr again = GetChannel(1);
  again->SetContent("hi");
  EXPECT_TRUE(again->CanSend(Chat()));
  EXPECT_NE(again.Get(), first.Get());
}

TEST_F(ChannelTest, ACloneSharesTheTokensOfItsMessage) {
  LoadTable();
  CChannelPtr say = GetChannel(1);
  CValueList values = Speaker(1, "A", "x#1");
  say->ComposeReceived(values, DisplayChain());
  std::unique_ptr<CChannel> clone(say->Clone());
  ASSERT_EQ(clone->GetTokens().size(), say->GetTokens().size());
  for (size_t i = 0; i < say->GetTokens().size(); ++i) EXPECT_EQ(clone->GetTokens()[i].Get(), say->GetTokens()[i].Get());
}

TEST_F(ChannelTest, RefusedSendsShowTheirNoticeOnTheSystemChannel) {
  LoadTable();
  ASSERT_TRUE(StartChat());
  CGsLocalize::SetShowNotFound(true);
  struct Case {
    const char* what;
    bool local;
    int level;
    int privilege;
    std::string content;
    bool ok;
    const char* notice;  // null: refused or allowed silently
  } cases[] = {
      {"no local player", false, 20, 0, "hi", false, nullptr},
      {"empty line", true, 20, 0, "", false, nullptr},
      {"100 bytes", true, 20, 0, std::string(100, 'a'), true, nullptr},
      {"101 bytes", true, 20, 0, std::string(101, 'a'), false, "msg_chat_content_too_long"},
      {"1024 bytes, privileged", true, 20, 1, std::string(1024, 'a'), true, nullptr},
      {"1025 bytes, privileged", true, 20, 1, std::string(1025, 'a'), false, "msg_chat_content_too_long"},
      {"level 9", true, 9, 0, "hi", false, "msg_chat_level_too_low"},
  };
  for (const Case& c : cases) {
    Calls().clear();
    s_pLocal = nullptr;
    if (c.local) Local(c.level, c.privilege);
    CChannelPtr say = GetChannel(1);
    say->SetContent(c.content);
    EXPECT_EQ(say->CanSend(Chat()), c.ok) << c.what;
    if (!c.notice) {
      EXPECT_TRUE(Calls().empty()) << c.what;
      continue;
    }
    ASSERT_EQ(Calls().size(), 1u) << c.what;
    EXPECT_EQ(Calls()[0].kind, "show");
    EXPECT_EQ(Calls()[0].text, c.notice) << c.what;
    EXPECT_EQ(Calls()[0].channel, 7) << c.what;
    EXPECT_EQ(Calls()[0].flags, 18) << c.what;
  }
}

TEST_F(ChannelTest, SendArgumentsNeedAContentAndOnThePrivateChannelAPartner) {
  LoadTable();
  CParseChain input;
  CParse::AddParser(input, CParsePtr(new CChannelContentParse()));
  RecordingWindow window;
  struct Case {
    int32_t netFlag;
    const char* target;
    const char* line;
    bool ok;
    const char* sentTarget;
  } cases[] = {{5, "", "hello", false, ""},  {5, "Bob", "", false, ""},   {5, "Bob", "hello", true, "Bob"},
               {1, "Bob", "hello", true, ""}, {7, "", "notice", true, ""}, {1, "", "", false, ""}};
  for (const Case& c : cases) {
    CChannelPtr channel = GetChannel(c.netFlag);
    window.target = c.target;
    window.input = c.line;
    channel->ParseInput(&window, input);
    CValueList values;
    EXPECT_EQ(channel->AppendSendArgs(values), c.ok) << c.netFlag << c.target << c.line;
    if (!c.ok) {
      EXPECT_TRUE(values.Empty());
      continue;
    }
    int netFlag = 0;
    std::string target = "?", text;
    values.PopInt(netFlag).PopString(target).PopString(text);
    EXPECT_EQ(netFlag, c.netFlag);
    EXPECT_EQ(target, c.sentTarget);
    EXPECT_EQ(text, c.line);
  }
}

// ---- composing received messages ----

TEST_F(ChannelTest, ASpeakersMessageIsStyleSenderTextAndParagraphEnd) {
  LoadTable();
  EXPECT_EQ(Compose(1, Speaker(42, "Bob", "hello #Rred")),
            (Lines{"default ffffffff", "sender [say][[Say]%s%s:][Bob] 42", "text hello ", "color ffff0000",
                   "text red", "endline", "paragraph 1"}));
  EXPECT_EQ(Compose(12, Speaker(0xFFFFFFFFul, "Ann", "x")),
            (Lines{"default ff123456", "sender [team][[Team]%s%s:][Ann] -1", "text x", "endline", "paragraph 1"}));
}

TEST_F(ChannelTest, ASystemMessageIsTextInTheChannelsColour) {
  LoadTable();
  CValueList values;
  values.PushString("note #1");
  EXPECT_EQ(Compose(7, values), (Lines{"default ff00ff00", "color ff00ff00", "sender [system][[System]][] 0",
                                       "text note ", "face 1", "endline", "paragraph 1"}));
}

TEST_F(ChannelTest, GameMastersSpeakInTheSystemColourOrTheirChannelsWithoutIt) {
  LoadTable();
  EXPECT_EQ(Compose(1, Speaker(9, "GM", "hi", true))[0], "default ff00ff00");
  EXPECT_EQ(Compose(1, Speaker(9, "GM", "hi", true))[1], "sender [say][[Say]%s%s:][GM] 9 gm");
  LoadTable("ID,Color,NetFlag,UIFlag\n1,ffabcdef,1,say\n");
  EXPECT_EQ(Compose(1, Speaker(9, "GM", "hi", true))[0], "default ffabcdef");
}

TEST_F(ChannelTest, OnTheTaggedChannelTheFirstByteCountsTheTag) {
  LoadTable();
  struct Case {
    std::string name;
    std::string sender;
  } cases[] = {
      {"\x04" "ABCTom", "sender [world][[World][ABC]%s%s:][Tom] 1"},
      {"\x01Tom", "sender [world][[World][]%s%s:][Tom] 1"},
      {"(npc)Guard", "sender [world][[World]%s%s:][(npc)Guard] 1"},
      {"(npc)", "sender [world][[World]%s%s:][(npc)] 1"},
      {"\x09" "AB", "sender [world][[World]%s%s:][\x09" "AB] 1"},
      {"\xB0\xA1Tom", "sender [world][[World]%s%s:][\xB0\xA1Tom] 1"},
      {"", "sender [world][[World]%s%s:][] 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(Compose(10, Speaker(1, c.name, "x"))[1], c.sender) << c.name;
}

TEST_F(ChannelTest, AStrayConversionInTheTablesPrefixReadsNothingItWasNotGiven) {
  CNormalChannel tagged(10, SChatLimit(), 0, "world", "%d%s%s%s%n", "");
  CValueList values = Speaker(1, "\x02" "ATom", "x");
  tagged.ComposeReceived(values, DisplayChain());
  const Lines drawn = Drawn(tagged.GetTokens());
  ASSERT_GE(drawn.size(), 2u);
  // "%d" takes the tag text and writes nothing, "%s" takes "%s", the specs
  // left without an argument vanish and "%n" is no conversion here.
  EXPECT_EQ(drawn[1], "sender [world][%sn][Tom] 1");
}

TEST_F(ChannelTest, OnTheLocationChannelTheLocalPlayersPlaceLeadsTheSender) {
  LoadTable();
  CGameUser* me = Local();
  struct Case {
    int32_t instance;
    const char* area;
    const char* format;
  } cases[] = {{3, "Forest", "[Cave][Area]%s%s:"},
               {4, "Forest", "[Area]%s%s:"},  // an instance nobody knows
               {0, "Forest", "[Forest][Area]%s%s:"},
               {0, nullptr, "[Area]%s%s:"}};
  for (const Case& c : cases) {
    me->SetInstance(c.instance);
    s_area = c.area;
    EXPECT_EQ(Compose(17, Speaker(5, "Bob", "x"))[1], std::string("sender [area][") + c.format + "][Bob] 5");
  }
  s_pLocal = nullptr;
  EXPECT_EQ(Compose(17, Speaker(5, "Bob", "x"))[1], "sender [area][[Area]%s%s:][Bob] 5");
}

TEST_F(ChannelTest, MissingOrMistypedValuesAreReportedAndReadAsDefaults) {
  LoadTable();
  CValueList values;
  values.PushString("only text");
  testing::internal::CaptureStdout();
  const Lines drawn = Compose(1, values);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(drawn, (Lines{"default ffffffff", "sender [say][[Say]%s%s:][] 0", "endline", "paragraph 1"}));
  EXPECT_EQ(out,
            "[Error: ][std::string] and [unsigned long]is not match!!\n"
            "[Error: ]Value list is empty,get value false.\n"
            "[Error: ]Value list is empty,get value false.\n"
            "[Error: ]Value list is empty,get value false.\n");
}

TEST_F(ChannelTest, ItemLabelsStayWholeBetweenTheCutTexts) {
  CControlList tokens;
  SplitAroundLabels("take [Sword] now #1", {"[Sword]", "[Shield]"}, DisplayChain(), tokens);
  EXPECT_EQ(Drawn(tokens), (Lines{"text take ", "text [Sword]", "text  now ", "face 1"}));
  tokens.clear();
  SplitAroundLabels("[#1]", {"[#1]"}, DisplayChain(), tokens);
  EXPECT_EQ(Drawn(tokens), Lines{"text [#1]"}) << "a label is not cut for codes";
}

}  // namespace

}  // namespace chat_channel_test
