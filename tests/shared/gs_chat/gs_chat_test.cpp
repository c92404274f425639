// The shared chat system: start-up from chat_config.lua, the chat clock,
// the frequency counters and send limits, the entry points every system
// uses, and the four script functions.
#include "chat_test_support.h"
#include "base/core/ev_base.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "shared/gs_creature/game_user.h"

namespace {

using namespace chattest;

class GsChatTest : public ChatTest {
 protected:
  // Runs a chunk in the chat system's own state.
  bool Run(const std::string& chunk) { return Chat()->GetScript()->DoString(chunk.c_str()); }
  CGameUser* NewUser(const char* name) {
    CGameUser* u = world->CreateUser();
    EXPECT_NE(u, nullptr);
    u->GetData().m_name = name;
    u->OnEnterWorld();
    u->EnterScene(scene, 100, 100, 0);
    return u;
  }
};

// ---- start-up ----

TEST_F(GsChatTest, TheFrequencyTableDecidesWhetherTheSystemStarts) {
  struct Case {
    const char* script;
    bool ok;
    std::vector<int32_t> list;
  } cases[] = {
      {"Frequency = {}\n", false, {}},
      {"Frequency = {5}\n", true, {5}},
      {"Frequency = {3, 1.9, 'x'}\n", true, {3, 1, 0}},
      {"Other = 1\n", false, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StartChat(c.script), c.ok) << c.script;
    EXPECT_EQ(CGameSystemChatShared::GetFrequencyList(), c.list) << c.script;
    TearDownManager();
  }
}

TEST_F(GsChatTest, AMissingOrBrokenScriptStopsTheStartWithItsLine) {
  for (const char* script : {"", "Frequency = {"}) {
    lines.clear();
    if (*script) {
      EXPECT_FALSE(StartChat(script));
    } else {
      m_pManager = new CGameSystemMgr();
      CGameSystemMgr::SetCurrent(m_pManager);
      ev_base::EvIni ini;
      ASSERT_TRUE(ini.LoadString("[game system]\nchat = ChatTestSystem\n"));
      EXPECT_FALSE(m_pManager->Init(&ini));
    }
    EXPECT_TRUE(Logged("ERRO [CGameSystemChatShared::Init] Load chat_config.lua ERROR!\n")) << All();
    TearDownManager();
  }
}

TEST_F(GsChatTest, WithoutARegistrationManagerTheStartFailsWithItsLine) {
  SetGameScriptRegMgr(nullptr);
  lines.clear();
  EXPECT_FALSE(StartChat());
  EXPECT_TRUE(Logged("ERRO [CGameSystemChatShared::Init] no script registration manager\n")) << All();
}

TEST_F(GsChatTest, TheSharedClassCannotBeMadeByName) {
  EXPECT_EQ(EvClassType::CreateInstanceByName("CGameSystemChatShared"), nullptr);
  EXPECT_TRUE(LoggedPart("Cannot instanciate abstract class CGameSystemChatShared.")) << All();
}

TEST_F(GsChatTest, UpdateAdvancesTheChatClockAndExitGivesTheScriptBack) {
  ASSERT_TRUE(StartChat());
  const uint32_t start = CGameSystemChatShared::GetChatClock();
  m_pManager->Update(40);
  m_pManager->Update(2);
  EXPECT_EQ(CGameSystemChatShared::GetChatClock() - start, 42u);
  EXPECT_NE(Chat()->GetScript(), nullptr);
  Chat()->Exit();
  EXPECT_EQ(Chat()->GetScript(), nullptr);
}

// ---- frequency and limits ----

TEST(ChatFrequency, AverageIntervalAndFrequencyOfStamps) {
  struct Case {
    std::vector<uint32_t> stamps;
    float interval;
    float frequency;
  } cases[] = {
      {{1000, 2500, 4000}, 1.5f, 1.0f / 1.5f},
      {{1000}, -1.0f, -1.0f},
      {{}, -1.0f, -1.0f},
      {{1000, 1000}, 0.0f, -1.0f},
      {{0xFFFFFF00u, 0x000000F0u}, 0.496f, 1000.0f / 496.0f},  // the clock wrapped
  };
  for (const Case& c : cases) {
    CFrequencyByCount counter(10);
    for (uint32_t s : c.stamps) counter.AddTimeAt(s);
    EXPECT_FLOAT_EQ(counter.GetAverageInterval(), c.interval);
    EXPECT_FLOAT_EQ(counter.GetFrequency(), c.frequency);
  }
}

TEST(ChatFrequency, ACounterKeepsTheNewestStamps) {
  CFrequencyByCount counter(3);
  for (uint32_t s : {1u, 2u, 3u, 4u, 10u}) counter.AddTimeAt(s);
  EXPECT_EQ(counter.GetTimes(), (std::vector<uint32_t>{3, 4, 10}));
}

class ChatLimitTest : public GsChatTest {
 protected:
  void SetUp() override {
    GsChatTest::SetUp();
    ASSERT_TRUE(StartChat());
  }
  void Advance(uint32_t ms) { m_pManager->Update(static_cast<int32_t>(ms)); }
};

TEST_F(ChatLimitTest, WithMinTimeOneTheMeanOfTheLastSendsMustExceedASecond) {
  SChatLimit limit(100, 0, 1, 10);
  EXPECT_TRUE(limit.CheckFrequency(7)) << "one stamp";
  Advance(500);
  EXPECT_FALSE(limit.CheckFrequency(7)) << "mean 0.5 s";
  Advance(1100);
  EXPECT_FALSE(limit.CheckFrequency(7)) << "mean of 0, 500 and 1600 ms is 0.8 s";
  EXPECT_TRUE(limit.CheckFrequency(8)) << "every sender has a counter of its own";
  Advance(5000);
  EXPECT_TRUE(limit.CheckFrequency(7)) << "mean 2.2 s";
  ASSERT_EQ(limit.counters.size(), 2u);
  EXPECT_EQ(limit.counters[7]->GetTimes().size(), 4u) << "refused attempts count as sends";
}

TEST_F(ChatLimitTest, WithMinTimeZeroTwoSendsAtOneTimeAreRefused) {
  SChatLimit limit(100, 0, 0, 10);
  EXPECT_TRUE(limit.CheckFrequency(1));
  EXPECT_FALSE(limit.CheckFrequency(1));
  Advance(1);
  EXPECT_TRUE(limit.CheckFrequency(1)) << "mean 0.0005 s is above 0";
}

TEST_F(ChatLimitTest, ContentAndLevelLimits) {
  SChatLimit limit(100, 20, 0, 10);
  EXPECT_TRUE(limit.CheckContent(std::string(100, 'x'), false));
  EXPECT_FALSE(limit.CheckContent(std::string(101, 'x'), false));
  EXPECT_TRUE(limit.CheckContent(std::string(1024, 'x'), true));
  EXPECT_FALSE(limit.CheckContent(std::string(1025, 'x'), true));
  EXPECT_TRUE(limit.CheckLevel(20));
  EXPECT_FALSE(limit.CheckLevel(19));
  EXPECT_FALSE(limit.CheckLevel(-1));
}

TEST_F(ChatLimitTest, ACopyOwnsCopiesOfTheCounters) {
  SChatLimit limit(100, 0, 1, 10);
  limit.CheckFrequency(3);
  {
    SChatLimit copy(limit);
    ASSERT_EQ(copy.counters.size(), 1u);
    EXPECT_NE(copy.counters[3], limit.counters[3]);
    SChatLimit assigned;
    assigned = limit;
    EXPECT_EQ(assigned.minTime, 1);
    EXPECT_EQ(assigned.counters[3]->GetTimes(), limit.counters[3]->GetTimes());
  }
  EXPECT_EQ(limit.counters[3]->GetTimes().size(), 1u) << "the copies took their own counters with them";
}

// ---- entry points ----

TEST_F(GsChatTest, WithoutAChatSystemTheEntryPointsAssert) {
  CGameSystemMgr empty;
  CGameSystemMgr::SetCurrent(&empty);
  try {
    ChatSystemMessage("x", CHAT_MSG_WINDOW, CHANNEL_SYSTEM, nullptr, nullptr);
    FAIL() << "no assertion";
  } catch (const char* text) {
    EXPECT_NE(std::string(text).find("System chat not exist!!!!!"), std::string::npos) << text;
  }
  CGameSystemMgr::SetCurrent(nullptr);
}

TEST_F(GsChatTest, NoticesGoToTheSystemChannelWithTheirFlags) {
  ASSERT_TRUE(StartChat());
  ItemListPacket items;
  ChatSystemMessage("hello", CHAT_MSG_WINDOW, CHANNEL_SYSTEM, &items, nullptr);
  ChatSystemMessage("centre", CHAT_MSG_CENTER, CHANNEL_SYSTEM, nullptr, nullptr);
  ChatBroadcast("all", CHAT_MSG_WINDOW, 3, nullptr, nullptr);
  ChatMediaMessage("smithed", &items, 99);
  ChatBroadcastTo("some", {4, 5, 6}, CHAT_MSG_WINDOW, 2, nullptr, nullptr);
  ChatBroadcastTo("one", {9}, CHAT_MSG_WINDOW, 2, nullptr, nullptr);
  ASSERT_EQ(Calls().size(), 6u);
  struct Want {
    const char* kind;
    int32_t channel;
    const char* text;
    int32_t flags;
    bool items;
    std::vector<int32_t> ids;
  } want[] = {{"show", 7, "hello", 18, true, {}},      {"show", 7, "centre", 17, false, {}},
              {"broadcast", 3, "all", 18, false, {}},  {"broadcast", 14, "smithed", 18, true, {}},
              {"broadcast", 2, "some", 18, false, {4, 5, 6}}, {"broadcast", 2, "one", 18, false, {9}}};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(Calls()[i].kind, want[i].kind) << i;
    EXPECT_EQ(Calls()[i].channel, want[i].channel) << i;
    EXPECT_EQ(Calls()[i].text, want[i].text) << i;
    EXPECT_EQ(Calls()[i].flags, want[i].flags) << i;
    EXPECT_EQ(Calls()[i].items != nullptr, want[i].items) << i;
    EXPECT_EQ(Calls()[i].ids, want[i].ids) << i;
    EXPECT_EQ(Calls()[i].target, nullptr) << i;
  }
}

// ---- script functions ----

TEST_F(GsChatTest, ScriptFunctionsReachTheChatAndThePlayers) {
  LoadAll();
  MakeWorld();
  ASSERT_TRUE(StartChat());
  CGameUser* ann = NewUser("Ann");
  const std::string id = std::to_string(ann->GetObjectId());
  ASSERT_TRUE(Run("SendMedia('media', 3)"));
  ASSERT_TRUE(Run("BroadcastMsg('news', 12)"));
  ASSERT_TRUE(Run("ReceiveMsg(" + id + ", 'to ann', 4)"));
  ASSERT_TRUE(Run("CenterMsg(" + id + ", 'centre')"));
  ASSERT_TRUE(Run("ReceiveMsg(99999, 'nobody', 4)"));
  // The two players' lines reach the chat as messages to Ann; nobody's none.
  ASSERT_EQ(Calls().size(), 4u);
  struct Want {
    const char* kind;
    int32_t channel;
    const char* text;
    int32_t flags;
    CGameCreature* target;
  } want[] = {{"broadcast", 14, "media", 18, nullptr},
              {"broadcast", 12, "news", 18, nullptr},
              {"show", 4, "to ann", 18, ann},
              {"show", 7, "centre", 17, ann}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Calls()[i].kind, want[i].kind) << i;
    EXPECT_EQ(Calls()[i].channel, want[i].channel) << i;
    EXPECT_EQ(Calls()[i].text, want[i].text) << i;
    EXPECT_EQ(Calls()[i].flags, want[i].flags) << i;
    EXPECT_EQ(Calls()[i].target, want[i].target) << i;
    EXPECT_EQ(Calls()[i].speaker, nullptr) << i;
    EXPECT_EQ(Calls()[i].items, nullptr) << i;
  }
}

TEST_F(GsChatTest, ACreaturesChatLinesNeedNoChatSystem) {
  LoadAll();
  MakeWorld();
  CGameUser* ann = NewUser("Ann");
  CGameSystemMgr noChat;
  CGameSystemMgr::SetCurrent(&noChat);
  // Without a chat system a line to a player is nothing, never an assertion.
  ann->SendChatMsg(ann, "lost", 7, nullptr, nullptr, CHAT_MSG_WINDOW);
  ann->SendSysMsg("lost too");
  EXPECT_TRUE(Calls().empty());
  CGameSystemMgr::SetCurrent(nullptr);
  ASSERT_TRUE(StartChat());
  ann->SendChatMsg(ann, "found", 11, nullptr, ann, CHAT_MSG_WINDOW);
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].speaker, ann);
  EXPECT_EQ(Calls()[0].channel, 11);
}

TEST_F(GsChatTest, ScriptCallsWithoutATextAreIgnoredWithALine) {
  ASSERT_TRUE(StartChat());
  for (const char* chunk : {"SendMedia(5, 3)", "BroadcastMsg(nil, 2)", "ReceiveMsg(1, {}, 2)", "CenterMsg(1)"}) {
    lines.clear();
    ASSERT_TRUE(Run(chunk)) << chunk;
    EXPECT_TRUE(LoggedPart("the text is not a string, call ignored")) << chunk << All();
  }
  EXPECT_TRUE(Calls().empty());
}

TEST_F(GsChatTest, AScriptCallWithoutAChatSystemIsCaughtAtTheBinding) {
  ASSERT_TRUE(StartChat());
  ChatSystemMessage("cached", CHAT_MSG_WINDOW, CHANNEL_SYSTEM, nullptr, nullptr);
  // The system goes, and the cache with it.
  TearDownManager();
  CGameSystemMgr empty;
  CGameSystemMgr::SetCurrent(&empty);
  EvScriptMgr* mgr = static_cast<EvScriptMgr*>(GetEvScriptMgr());
  EvLuaBase* state = mgr->CreateScript();
  RegisterChatScriptFunctions(state);
  EXPECT_TRUE(state->DoString("SendMedia('x', 1)"));
  EXPECT_TRUE(LoggedPart("System chat not exist!!!!!")) << All();
  mgr->DestroyScript(state);
  CGameSystemMgr::SetCurrent(nullptr);
}

}  // namespace
