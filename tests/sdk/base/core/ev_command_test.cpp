#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include <cstdio>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_command.h"
#include "base/core/ev_log.h"
#include "sdk/base/ev_event_test_support.h"

using ev_base::EvCommandMgr;
using ev_base::EvCommandMgrInst;
using ev_base::EvLog;
using ev_base::EvLogOutput;
using ev_base::SmartPtr;
using evtest::KeepOutput;
using evtest::Thrown;

namespace {

// What the recording handlers saw, one text per run.
std::vector<std::string> g_runs;

std::string Describe(const EvCommandArgs* args) {
  std::string text = args->name ? args->name : "<null>";
  for (int i = 0; i < args->count; ++i) text += std::string("|") + args->args[i];
  return text;
}

bool Record(EvCommandArgs* args, SmartPtr<EvLog>) {
  g_runs.push_back(Describe(args));
  return true;
}

bool RecordOther(EvCommandArgs* args, SmartPtr<EvLog>) {
  g_runs.push_back("other:" + Describe(args));
  return true;
}

bool Refuse(EvCommandArgs* args, SmartPtr<EvLog>) {
  g_runs.push_back("refuse:" + Describe(args));
  return false;
}

bool RecordContext(EvCommandArgs* args, SmartPtr<EvLog>) {
  g_runs.push_back(std::to_string(args->context1) + "," + std::to_string(args->context2) + "," +
                   std::to_string(args->level));
  return true;
}

// Writes one line to the log it is given.
bool Answer(EvCommandArgs* args, SmartPtr<EvLog> log) {
  if (log.IsNull()) {
    g_runs.push_back("no log");
    return false;
  }
  log->Info("answer %s", args->count > 0 ? args->args[0] : "");
  return true;
}

EvCommandMgrInst* g_mgr = nullptr;

// Queues "late" at the back and "early" at the front while the queue runs.
bool Requeue(EvCommandArgs* args, SmartPtr<EvLog> log) {
  g_runs.push_back(Describe(args));
  g_mgr->Execute("rec late", log, EvCommandMgr::QUEUE_BACK);
  g_mgr->Execute("rec early", log, EvCommandMgr::QUEUE_FRONT);
  return true;
}

bool Unregisters(EvCommandArgs* args, SmartPtr<EvLog>) {
  g_runs.push_back(Describe(args));
  g_mgr->UnregisterCommand("rec");
  return true;
}

bool Throws(EvCommandArgs*, SmartPtr<EvLog>) { throw "handler failed"; }

class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_runs.clear();
    g_mgr = m_pMgr;
    m_log.Reset(new EvLog("cmd"));
    m_log->AddOutput(SmartPtr<EvLogOutput>(new KeepOutput(&m_lines)));
  }
  void TearDown() override {
    m_mgr.Shutdown();
    // Its destructor may throw: it checks that everything went back.
    delete m_pMgr;
    g_mgr = nullptr;
  }

  // Held by pointer: the destructor checks its pools and may throw.
  EvCommandMgrInst* m_pMgr = new EvCommandMgrInst();
  EvCommandMgrInst& m_mgr = *m_pMgr;
  SmartPtr<EvLog> m_log;
  std::vector<std::string> m_lines;
};

// ---- registration ------------------------------------------------------------------

TEST_F(CommandTest, NamesAreExactAndCutTo31Characters) {
  const std::string longName(40, 'n');
  m_mgr.RegisterCommand("var", Record, "var name [= value]", 0);
  m_mgr.RegisterCommand(longName.c_str(), Record, std::string(200, 'h').c_str(), 0);

  ASSERT_NE(m_mgr.FindCommand("var"), nullptr);
  EXPECT_STREQ(m_mgr.FindCommand("var")->help, "var name [= value]");
  EXPECT_EQ(m_mgr.FindCommand("Var"), nullptr);
  EXPECT_FALSE(m_mgr.Execute("Var x", m_log, EvCommandMgr::RUN_NOW));

  // Stored under its first 31 characters, help under its first 127.
  EvCmdType* cut = m_mgr.FindCommand(longName.substr(0, 31).c_str());
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(std::string(cut->name), longName.substr(0, 31));
  EXPECT_EQ(std::string(cut->help), std::string(127, 'h'));
  // Look-ups by name take the name as given; a text's first word is cut.
  EXPECT_EQ(m_mgr.FindCommand(longName.c_str()), nullptr);
  EXPECT_EQ(m_mgr.FindCommandOfText(("  " + longName + " a").c_str()), cut);
  EXPECT_TRUE(m_mgr.Execute((longName + " a").c_str(), m_log, EvCommandMgr::RUN_NOW));
  ASSERT_EQ(g_runs.size(), 1u);
  EXPECT_EQ(g_runs[0], longName + "|a");
}

TEST_F(CommandTest, RegisteringAgainReplacesAndRecyclesTheRecord) {
  m_mgr.RegisterCommand("rec", Record, "one", 0);
  m_mgr.RegisterCommand("rec", RecordOther, "two", 3);
  EXPECT_EQ(m_mgr.GetTypePool().GetAllocCount(), 1);
  EXPECT_STREQ(m_mgr.FindCommand("rec")->help, "two");
  EXPECT_FALSE(m_mgr.ExecuteEx("rec", 0, 0, 2, m_log, EvCommandMgr::RUN_NOW));
  EXPECT_TRUE(m_mgr.ExecuteEx("rec", 0, 0, 3, m_log, EvCommandMgr::RUN_NOW));
  EXPECT_EQ(g_runs, std::vector<std::string>({"other:rec"}));
}

TEST_F(CommandTest, SettersChangeOneFieldOfARegisteredCommand) {
  m_mgr.RegisterCommand("rec", Record, "help", 0);
  m_mgr.SetCommandLevel("rec", 7);
  m_mgr.SetCommandHelp("rec", std::string(300, 'x').c_str());
  m_mgr.SetCommandHandler("rec", RecordOther);
  m_mgr.SetCommandLevel("nothere", 1);
  m_mgr.SetCommandHelp("nothere", "x");
  m_mgr.SetCommandHandler("nothere", Record);
  EvCmdType* type = m_mgr.FindCommand("rec");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->level, 7);
  EXPECT_EQ(std::string(type->help), std::string(127, 'x'));
  EXPECT_EQ(type->handler, &RecordOther);
  EXPECT_EQ(m_mgr.FindCommand("nothere"), nullptr);

  m_mgr.UnregisterCommand("rec");
  m_mgr.UnregisterCommand("rec");
  EXPECT_EQ(m_mgr.FindCommand("rec"), nullptr);
  EXPECT_EQ(m_mgr.GetTypePool().GetAllocCount(), 0);
}

TEST_F(CommandTest, EnumerationVisitsEveryCommandOnce) {
  const char* name = nullptr;
  const char* help = nullptr;
  int32_t level = -1;
  EXPECT_FALSE(m_mgr.GetFirstCommand(&name, &help, &level));

  m_mgr.RegisterCommand("a", Record, "ha", 1);
  m_mgr.RegisterCommand("b", Record, "hb", 2);
  m_mgr.RegisterCommand("c", Record, "hc", 3);
  std::vector<std::string> seen;
  for (bool more = m_mgr.GetFirstCommand(&name, &help, &level); more;
       more = m_mgr.GetNextCommand(&name, &help, &level))
    seen.push_back(std::string(name) + ":" + help + ":" + std::to_string(level));
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, std::vector<std::string>({"a:ha:1", "b:hb:2", "c:hc:3"}));
  EXPECT_FALSE(m_mgr.GetNextCommand(&name, &help, &level));
}

TEST_F(CommandTest, PoolsGrowInChunksOfTwenty) {
  for (int i = 0; i < 21; ++i) m_mgr.RegisterCommand(("c" + std::to_string(i)).c_str(), Record, "", 0);
  EXPECT_EQ(m_mgr.GetTypePool().GetAllocCount(), 21);
  EXPECT_EQ(m_mgr.GetTypePool().GetCapacity(), 40);
  m_mgr.Shutdown();
  EXPECT_EQ(m_mgr.GetTypePool().GetAllocCount(), 0);
  EXPECT_EQ(m_mgr.GetTypePool().GetCapacity(), 40);
}

// ---- levels and look-up --------------------------------------------------------------

struct LevelCase {
  int32_t callerLevel;
  bool runs;
};

class CommandLevelTest : public CommandTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(CommandLevelTest, CallerNeedsTheCommandsLevel) {
  m_mgr.RegisterCommand("rec", Record, "", 5);
  const LevelCase& c = GetParam();
  EXPECT_EQ(m_mgr.ExecuteEx("rec x", 0, 0, c.callerLevel, m_log, EvCommandMgr::RUN_NOW), c.runs);
  EXPECT_EQ(g_runs.size(), c.runs ? 1u : 0u);
  // Refusals are silent.
  EXPECT_TRUE(m_lines.empty());
}

INSTANTIATE_TEST_SUITE_P(Levels, CommandLevelTest,
                         ::testing::Values(LevelCase{0, false}, LevelCase{4, false}, LevelCase{5, true},
                                           LevelCase{6, true}, LevelCase{100, true}));

TEST_F(CommandTest, ExecuteRunsAtLevelZero) {
  m_mgr.RegisterCommand("rec", RecordContext, "", 1);
  EXPECT_FALSE(m_mgr.Execute("rec", m_log, EvCommandMgr::RUN_NOW));
  m_mgr.SetCommandLevel("rec", 0);
  EXPECT_TRUE(m_mgr.Execute("rec", m_log, EvCommandMgr::RUN_NOW));
  EXPECT_TRUE(m_mgr.ExecuteEx("rec", 11, -12, 13, m_log, EvCommandMgr::RUN_NOW));
  EXPECT_EQ(g_runs, std::vector<std::string>({"0,0,0", "11,-12,13"}));
}

struct NoCommandCase {
  const char* text;
};

class NoCommandTest : public CommandTest, public ::testing::WithParamInterface<NoCommandCase> {};

TEST_P(NoCommandTest, FindsNothingAndRunsNothing) {
  m_mgr.RegisterCommand("rec", Record, "", 0);
  EXPECT_FALSE(m_mgr.Execute(GetParam().text, m_log, EvCommandMgr::RUN_NOW));
  EXPECT_FALSE(m_mgr.Execute(GetParam().text, m_log, EvCommandMgr::QUEUE_BACK));
  EXPECT_EQ(m_mgr.GetQueuedCount(), 0);
  EXPECT_TRUE(g_runs.empty());
  EXPECT_TRUE(m_lines.empty());
  EXPECT_EQ(m_mgr.GetNodePool().GetAllocCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Texts, NoCommandTest,
                         ::testing::Values(NoCommandCase{""}, NoCommandCase{"   \t\r\n "},
                                           NoCommandCase{"Rec"}, NoCommandCase{"recx"},
                                           NoCommandCase{"unknown rec"}, NoCommandCase{";rec"}));

TEST_F(CommandTest, NullTextFindsNothing) {
  m_mgr.RegisterCommand("rec", Record, "", 0);
  EXPECT_FALSE(m_mgr.Execute(nullptr, m_log, EvCommandMgr::RUN_NOW));
}

// ---- bad input -------------------------------------------------------------------------

struct FormatCase {
  std::string text;
  const char* message;
};

class CommandFormatTest : public CommandTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(CommandFormatTest, BrokenTextsAreReportedOnTheGivenLog) {
  m_mgr.RegisterCommand("rec", Record, "", 0);
  EXPECT_FALSE(m_mgr.Execute(GetParam().text.c_str(), m_log, EvCommandMgr::RUN_NOW));
  EXPECT_TRUE(g_runs.empty());
  ASSERT_EQ(m_lines.size(), 1u);
  EXPECT_EQ(m_lines[0], GetParam().message);
  EXPECT_EQ(m_mgr.GetNodePool().GetAllocCount(), 0);
  // Without a log nothing is written and nothing breaks.
  EXPECT_FALSE(m_mgr.Execute(GetParam().text.c_str(), SmartPtr<EvLog>(), EvCommandMgr::QUEUE_BACK));
  EXPECT_EQ(m_mgr.GetQueuedCount(), 0);
}

std::string Words(int n) {
  std::string text = "rec";
  for (int i = 0; i < n; ++i) text += " w" + std::to_string(i);
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CommandFormatTest,
    ::testing::Values(FormatCase{"rec {open", "Parameters format error\n"},
                      FormatCase{"rec a {b {c} d", "Parameters format error\n"},
                      FormatCase{"rec {", "Parameters format error\n"},
                      FormatCase{Words(64), "Too many parameters\n"},
                      FormatCase{Words(200), "Too many parameters\n"}));

TEST_F(CommandTest, SixtyThreeWordsAreAccepted) {
  m_mgr.RegisterCommand("rec", Record, "", 0);
  EXPECT_TRUE(m_mgr.Execute(Words(63).c_str(), m_log, EvCommandMgr::RUN_NOW));
  ASSERT_EQ(g_runs.size(), 1u);
  EXPECT_EQ(g_runs[0].rfind("rec|w0|w1|", 0), 0u);
  EXPECT_NE(g_runs[0].find("|w62"), std::string::npos);
}

TEST_F(CommandTest, PiecesBeforeABrokenPieceStillRun) {
  m_mgr.RegisterCommand("rec", Record, "", 0);
  EXPECT_TRUE(m_mgr.Execute("rec a; rec {b; rec c", m_log, EvCommandMgr::RUN_NOW));
  EXPECT_EQ(g_runs, std::vector<std::string>({"rec|a"}));
  EXPECT_EQ(m_lines, std::vector<std::string>({"Parameters format error\n"}));
}

TEST_F(CommandTest, OverlongTextIsCutNotOverrun) {
  m_mgr.RegisterCommand("rec", Record, "", 0);
  std::string text = "rec " + std::string(5000, 'x');
  EXPECT_TRUE(m_mgr.Execute(text.c_str(), m_log, EvCommandMgr::RUN_NOW));
  ASSERT_EQ(g_runs.size(), 1u);
  EXPECT_EQ(g_runs[0], "rec|" + std::string(2047 - 4, 'x'));
}

// ---- several commands in one text ---------------------------------------------------------

TEST_F(CommandTest, EachPieceRunsItsOwnCommand) {
  m_mgr.RegisterCommand("rec", Record, "", 0);
  m_mgr.RegisterCommand("other", RecordOther, "", 0);
  m_mgr.RegisterCommand("high", Record, "", 9);
  EXPECT_TRUE(m_mgr.Execute("rec a;other {b c} d;nothere x; high y ;rec", m_log, EvCommandMgr::RUN_NOW));
  // The unknown piece and the piece above the caller's level are left out.
  EXPECT_EQ(g_runs, std::vector<std::string>({"rec|a", "other:other|b c|d", "rec"}));
  EXPECT_EQ(m_mgr.GetNodePool().GetAllocCount(), 0);
}

TEST_F(CommandTest, ABracedLastWordEndsItsCommand) {
  m_mgr.RegisterCommand("rec", Record, "", 0);
  EXPECT_TRUE(m_mgr.Execute("rec {a b};rec c", m_log, EvCommandMgr::RUN_NOW));
  EXPECT_EQ(g_runs, std::vector<std::string>({"rec|a b", "rec|c"}));
}

TEST_F(CommandTest, ResultCountsHandlersThatReturnTrue) {
  m_mgr.RegisterCommand("no", Refuse, "", 0);
  m_mgr.RegisterCommand("rec", Record, "", 0);
  EXPECT_FALSE(m_mgr.Execute("no", m_log, EvCommandMgr::RUN_NOW));
  EXPECT_TRUE(m_mgr.Execute("no ;rec", m_log, EvCommandMgr::RUN_NOW));
  EXPECT_EQ(g_runs, std::vector<std::string>({"refuse:no", "refuse:no|", "rec"}));
}

// The command of a text is its first word up to a blank: a ";" right after
// it belongs to the word, so that word names no command.
TEST_F(CommandTest, FirstWordEndsOnlyAtABlank) {
  m_mgr.RegisterCommand("rec", Record, "", 0);
  EXPECT_EQ(m_mgr.FindCommandOfText("rec;rec"), nullptr);
  EXPECT_FALSE(m_mgr.Execute("rec;rec", m_log, EvCommandMgr::RUN_NOW));
  EXPECT_FALSE(m_mgr.Execute("rec;rec", m_log, EvCommandMgr::QUEUE_BACK));
  EXPECT_EQ(m_mgr.GetQueuedCount(), 0);
  EXPECT_TRUE(g_runs.empty());
  EXPECT_EQ(m_mgr.FindCommandOfText(" rec\t;rec"), m_mgr.FindCommand("rec"));
  EXPECT_TRUE(m_mgr.Execute("rec a;rec", m_log, EvCommandMgr::RUN_NOW));
  EXPECT_EQ(g_runs, std::vector<std::string>({"rec|a", "rec"}));
  EXPECT_EQ(m_mgr.GetNodePool().GetAllocCount(), 0);
}

// ---- the queue ---------------------------------------------------------------------------

TEST_F(CommandTest, QueueHoldsTwentyAndRunsThemInOrder) {
  m_mgr.RegisterCommand("rec", Record, "", 0);
  for (int i = 0; i < 20; ++i)
    EXPECT_TRUE(m_mgr.Execute(("rec " + std::to_string(i)).c_str(), m_log, EvCommandMgr::QUEUE_BACK)) << i;
  EXPECT_FALSE(m_mgr.Execute("rec 20", m_log, EvCommandMgr::QUEUE_BACK));
  EXPECT_FALSE(m_mgr.Execute("rec 21", m_log, EvCommandMgr::QUEUE_FRONT));
  EXPECT_EQ(m_mgr.GetQueuedCount(), 20);
  EXPECT_TRUE(g_runs.empty());
  m_mgr.RunQueued();
  ASSERT_EQ(g_runs.size(), 20u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(g_runs[i], "rec|" + std::to_string(i));
  EXPECT_EQ(m_mgr.GetQueuedCount(), 0);
  EXPECT_EQ(m_mgr.GetNodePool().GetAllocCount(), 0);
  // Warm pools: another round takes no new chunk.
  const int capacity = m_mgr.GetNodePool().GetCapacity();
  for (int i = 0; i < 20; ++i) m_mgr.Execute("rec", m_log, EvCommandMgr::QUEUE_BACK);
  m_mgr.RunQueued();
  EXPECT_EQ(m_mgr.GetNodePool().GetCapacity(), capacity);
}

TEST_F(CommandTest, FrontGoesAheadBackGoesBehind) {
  m_mgr.RegisterCommand("rec", Record, "", 0);
  m_mgr.Execute("rec 1", m_log, EvCommandMgr::QUEUE_BACK);
  m_mgr.Execute("rec 2", m_log, EvCommandMgr::QUEUE_BACK);
  m_mgr.Execute("rec 0", m_log, EvCommandMgr::QUEUE_FRONT);
  m_mgr.Execute("rec 3", m_log, 7);  // any other mode is the back
  // One text at the front keeps its own order there.
  m_mgr.Execute("rec a; rec b", m_log, EvCommandMgr::QUEUE_FRONT);
  m_mgr.RunQueued();
  EXPECT_EQ(g_runs, std::vector<std::string>({"rec|a", "rec|b", "rec|0", "rec|1", "rec|2", "rec|3"}));
}

TEST_F(CommandTest, QueuedCommandsKeepTheirOwnCopyOfTheText) {
  m_mgr.RegisterCommand("rec", Record, "", 0);
  char text[32] = "rec one two";
  m_mgr.Execute(text, m_log, EvCommandMgr::QUEUE_BACK);
  snprintf(text, sizeof text, "xxxxxxxxxxxxxxx");
  m_mgr.RunQueued();
  EXPECT_EQ(g_runs, std::vector<std::string>({"rec|one|two"}));
}

TEST_F(CommandTest, DuringARunBackRunsNowAndFrontWaits) {
  m_mgr.RegisterCommand("requeue", Requeue, "", 0);
  m_mgr.RegisterCommand("rec", Record, "", 0);
  m_mgr.Execute("requeue", m_log, EvCommandMgr::QUEUE_BACK);
  m_mgr.Execute("rec last", m_log, EvCommandMgr::QUEUE_BACK);
  m_mgr.RunQueued();
  EXPECT_EQ(g_runs, std::vector<std::string>({"requeue", "rec|last", "rec|late"}));
  EXPECT_EQ(m_mgr.GetQueuedCount(), 1);
  m_mgr.RunQueued();
  EXPECT_EQ(g_runs.back(), "rec|early");
  EXPECT_EQ(m_mgr.GetQueuedCount(), 0);
}

TEST_F(CommandTest, QueuedCommandOfAnUnregisteredCommandIsSkipped) {
  m_mgr.RegisterCommand("drop", Unregisters, "", 0);
  m_mgr.RegisterCommand("rec", Record, "", 0);
  m_mgr.Execute("drop", m_log, EvCommandMgr::QUEUE_BACK);
  m_mgr.Execute("rec 1", m_log, EvCommandMgr::QUEUE_BACK);
  // A new command takes the pooled record "rec" had; the queued node must
  // not run it.
  m_mgr.RunQueued();
  EXPECT_EQ(g_runs, std::vector<std::string>({"drop"}));
  EXPECT_EQ(m_mgr.GetNodePool().GetAllocCount(), 0);
}

TEST_F(CommandTest, QueuedCommandRunsTheCurrentRegistration) {
  m_mgr.RegisterCommand("rec", Record, "", 0);
  m_mgr.Execute("rec 1", m_log, EvCommandMgr::QUEUE_BACK);
  m_mgr.RegisterCommand("rec", RecordOther, "", 0);
  m_mgr.RunQueued();
  EXPECT_EQ(g_runs, std::vector<std::string>({"other:rec|1"}));
}

TEST_F(CommandTest, HandlerThatThrowsLeavesTheRestQueued) {
  m_mgr.RegisterCommand("boom", Throws, "", 0);
  m_mgr.RegisterCommand("rec", Record, "", 0);
  m_mgr.Execute("boom", m_log, EvCommandMgr::QUEUE_BACK);
  m_mgr.Execute("rec after", m_log, EvCommandMgr::QUEUE_BACK);
  EXPECT_EQ(Thrown([&] { m_mgr.RunQueued(); }), "handler failed");
  EXPECT_EQ(m_mgr.GetQueuedCount(), 1);
  EXPECT_EQ(m_mgr.GetNodePool().GetAllocCount(), 1);
  m_mgr.RunQueued();
  EXPECT_EQ(g_runs, std::vector<std::string>({"rec|after"}));
}

TEST_F(CommandTest, ShutdownDropsQueuedCommandsUnrun) {
  m_mgr.RegisterCommand("rec", Record, "", 0);
  m_mgr.Execute("rec 1", m_log, EvCommandMgr::QUEUE_BACK);
  m_mgr.Execute("rec 2", m_log, EvCommandMgr::QUEUE_FRONT);
  m_mgr.Shutdown();
  EXPECT_EQ(m_mgr.GetQueuedCount(), 0);
  EXPECT_EQ(m_mgr.GetNodePool().GetAllocCount(), 0);
  EXPECT_EQ(m_mgr.GetTypePool().GetAllocCount(), 0);
  m_mgr.RunQueued();
  EXPECT_TRUE(g_runs.empty());
  EXPECT_EQ(m_mgr.FindCommand("rec"), nullptr);
}

TEST_F(CommandTest, QueuedNodesHoldTheirLogUntilTheyRun) {
  m_mgr.RegisterCommand("answer", Answer, "", 0);
  m_mgr.Execute("answer hello", m_log, EvCommandMgr::QUEUE_BACK);
  const int32_t held = m_log.GetRefCount();
  EXPECT_GE(held, 2);
  m_mgr.RunQueued();
  EXPECT_EQ(m_lines, std::vector<std::string>({"answer hello"}));
  // Nodes back in the pool keep no log alive.
  EXPECT_EQ(m_log.GetRefCount(), 1);
}

TEST(CommandManager, DestroyedWithRecordsOutAsserts) {
  EvCommandMgrInst* mgr = new EvCommandMgrInst();
  mgr->RegisterCommand("rec", Record, "", 0);
  std::string text = Thrown([&] { delete mgr; });
  EXPECT_NE(text.find("Assert: m_poolCmdType.GetAllocCount()==0"), std::string::npos) << text;
  EXPECT_NE(text.find("ev_command"), std::string::npos) << text;
}

// ---- joining words ------------------------------------------------------------------------

struct JoinCase {
  const char* text;
  int first;
  int last;
  bool braced;
  const char* expected;
};

class JoinTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinTest, JoinsTheChosenWords) {
  const JoinCase& c = GetParam();
  EvCommandArgs args;
  EvCommandTokens(&args, c.text);
  EXPECT_STREQ(args.Join(c.first, c.last, c.braced), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JoinTest,
    ::testing::Values(JoinCase{"say a b c", 0, -1, false, "a b c"},
                      JoinCase{"say a b c", 1, 1, false, "b"},
                      JoinCase{"say a b c", 1, 99, false, "b c"},
                      JoinCase{"say a b c", 2, 1, false, ""},
                      JoinCase{"say a b c", 2, 1, true, "{}"},
                      JoinCase{"say a {b c} d", 0, -1, true, "{a} {b c} {d}"},
                      JoinCase{"say c:\\dir x", 0, -1, true, "{c:\\\\dir} {x}"},
                      JoinCase{"say c:\\dir x", 0, -1, false, "c:\\dir x"},
                      JoinCase{"say", 0, -1, false, ""},
                      JoinCase{"say", 0, -1, true, "{}"}));

TEST(CommandJoin, StopsAtTheEndOfItsBuffer) {
  EvCommandArgs args;
  std::string text = "say";
  for (int i = 0; i < 50; ++i) text += " " + std::string(38, 'a' + i % 26);
  EvCommandTokens(&args, text.c_str());
  ASSERT_EQ(args.count, 50);
  std::string joined = args.Join(0, -1, true);
  EXPECT_EQ(joined.size(), static_cast<size_t>(EvCommandArgs::JOIN_SIZE - 1));
  EXPECT_EQ(joined.rfind("{aaaa", 0), 0u);
}

TEST(CommandJoin, NegativeFirstIndexAsserts) {
  EvCommandArgs args;
  EvCommandTokens(&args, "say a");
  EXPECT_NE(Thrown([&] { args.Join(-1, -1, false); }).find("first >= 0"), std::string::npos);
}

// ---- inside the base -----------------------------------------------------------------------

class BaseCommandTest : public evtest::EventFixture {};

TEST_F(BaseCommandTest, StartUpRegistersTheBaseCommands) {
  EvCommandMgrInst* mgr = g_pEvBase->GetCommandMgr();
  ASSERT_NE(mgr, nullptr);
  struct Expected {
    const char* name;
    const char* help;
  } expected[] = {{"var", "var name [= value]"},
                  {"eventdef", "eventdef"},
                  {"memoryDump", "memoryDump"},
                  {"memoryDumpCompressed", "memoryDumpCompressed"}};
  for (const Expected& e : expected) {
    EvCmdType* type = mgr->FindCommand(e.name);
    ASSERT_NE(type, nullptr) << e.name;
    EXPECT_STREQ(type->help, e.help);
    EXPECT_EQ(type->level, 0);
  }
}

TEST_F(BaseCommandTest, ExecuteRunsNowAndQueueRunsAtTheNextTick) {
  g_runs.clear();
  g_pEvBase->GetCommandMgr()->RegisterCommand("rec", Record, "", 0);
  EXPECT_TRUE(g_pEvBase->ExecuteCommand("rec now", SmartPtr<EvLog>()));
  EXPECT_FALSE(g_pEvBase->ExecuteCommand("nothere", SmartPtr<EvLog>()));
  EXPECT_FALSE(g_pEvBase->QueueCommand("rec later", SmartPtr<EvLog>()));
  EXPECT_EQ(g_runs, std::vector<std::string>({"rec|now"}));
  g_pEvBase->Tick();
  EXPECT_EQ(g_runs, std::vector<std::string>({"rec|now", "rec|later"}));
}

TEST_F(BaseCommandTest, EmptyLogMeansTheRootCategory) {
  g_pEvBase->GetCommandMgr()->RegisterCommand("answer", Answer, "", 0);
  EXPECT_TRUE(g_pEvBase->ExecuteCommand("answer root", SmartPtr<EvLog>()));
  EXPECT_TRUE(Logged("answer root")) << AllLines();
}

TEST_F(BaseCommandTest, MemoryDumpCommandsRun) {
  EXPECT_TRUE(g_pEvBase->ExecuteCommand("memoryDump", SmartPtr<EvLog>()));
  EXPECT_TRUE(g_pEvBase->ExecuteCommand("memoryDumpCompressed", SmartPtr<EvLog>()));
}

TEST_F(BaseCommandTest, EventdefWithAnUnknownSetWritesNoFile) {
  const std::string file = std::string(EV_TEST_BINARY_DIR) + "/cmdvar_eventdef.csv";
  remove(file.c_str());
  EXPECT_TRUE(g_pEvBase->ExecuteCommand(("eventdef exportset NoSuchSet " + file).c_str(), SmartPtr<EvLog>()));
  EXPECT_TRUE(Logged("eventset not found")) << AllLines();
  struct stat st;
  EXPECT_NE(stat(file.c_str(), &st), 0);
  // Other forms do nothing.
  m_lines.clear();
  EXPECT_TRUE(g_pEvBase->ExecuteCommand("eventdef exportset NoSuchSet", SmartPtr<EvLog>()));
  EXPECT_TRUE(g_pEvBase->ExecuteCommand("eventdef", SmartPtr<EvLog>()));
  EXPECT_TRUE(m_lines.empty()) << AllLines();
}

TEST_F(BaseCommandTest, EventdefExportsAKnownSet) {
  const std::string file = std::string(EV_TEST_BINARY_DIR) + "/cmdvar_eventdef_sc.csv";
  remove(file.c_str());
  GetServerClientEventSet();
  EXPECT_TRUE(g_pEvBase->ExecuteCommand(("eventdef exportset ServerClient " + file).c_str(), SmartPtr<EvLog>()));
  FILE* f = fopen(file.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char line[64] = {0};
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  fclose(f);
  EXPECT_STREQ(line, "name,id\n");
  remove(file.c_str());
}

TEST_F(BaseCommandTest, ExitWithCommandsQueuedDropsThem) {
  g_runs.clear();
  g_pEvBase->GetCommandMgr()->RegisterCommand("rec", Record, "", 0);
  g_pEvBase->QueueCommand("rec never", SmartPtr<EvLog>());
  EXPECT_TRUE(evBaseExit());
  EXPECT_EQ(g_pEvBase, nullptr);
  EXPECT_TRUE(g_runs.empty());
}

}  // namespace
