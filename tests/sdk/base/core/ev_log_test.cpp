#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "sdk/base/base_test_support.h"

using ev_base::EvLog;
using ev_base::EvLogOutput;
using ev_base::SmartPtr;
using evtest::LocalTimeOf;

namespace {

// Keeps what reaches it, and names the output so that order can be checked.
struct Seen {
  std::string output;
  EvLogEvent event;
};

class CaptureOutput : public EvLogOutput {
 public:
  CaptureOutput(const char* name, std::vector<Seen>* seen) : EvLogOutput(name), m_seen(seen) {}

 protected:
  void DoAppend(const EvLogEvent& event) override { m_seen->push_back({GetName(), event}); }

 private:
  std::vector<Seen>* m_seen;
};

// An output that writes back into the category it serves.
class EchoOutput : public EvLogOutput {
 public:
  EchoOutput(EvLog* log, std::vector<std::string>* seen)
      : EvLogOutput("echo"), m_log(log), m_seen(seen) {}

 protected:
  void DoAppend(const EvLogEvent& event) override {
    m_seen->push_back(event.m_message);
    m_log->Error("inner\n");
  }

 private:
  EvLog* m_log;
  std::vector<std::string>* m_seen;
};

SmartPtr<EvLogOutput> Capture(const char* name, std::vector<Seen>* seen) {
  return SmartPtr<EvLogOutput>(new CaptureOutput(name, seen));
}

// INFO "hello\n" on "Base" on 4 March 2009 at 05:06:07 local time.
EvLogEvent HelloEvent() {
  EvLogEvent e;
  e.m_category = "Base";
  e.m_message = "hello\n";
  e.m_file = "test";
  e.m_line = 0;
  e.m_priority = EV_LOG_INFO;
  e.m_time = static_cast<uint32_t>(LocalTimeOf(2009, 3, 4, 5, 6, 7));
  return e;
}

std::string ReadLogFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string TempDir(const char* name) {
  std::string dir = std::string(EV_TEST_BINARY_DIR) + "/corelog_" + name;
  std::string command = "rm -rf '" + dir + "'";
  if (system(command.c_str()) != 0) ADD_FAILURE() << command;
  mkdir(dir.c_str(), 0755);
  return dir;
}

// ---- priorities ------------------------------------------------------------------

TEST(LogPriority, NamesByNumber) {
  const char* expected[] = {"FATAL", "ALERT", "CRIT", "ERRO", "WARN", "NOTICE", "INFO", "DEBUG"};
  for (int i = 0; i < 8; ++i) {
    EXPECT_STREQ(EvLogPriorityName(i), expected[i]);
    EXPECT_EQ(EvLogPriorityFromName(expected[i]), i);
  }
  EXPECT_EQ(EvLogPriorityName(8), nullptr);
  EXPECT_EQ(EvLogPriorityName(-1), nullptr);
}

TEST(LogPriority, UnknownNamesAreDebug) {
  EXPECT_EQ(EvLogPriorityFromName("erro"), 7);
  EXPECT_EQ(EvLogPriorityFromName("ERROR"), 7);
  EXPECT_EQ(EvLogPriorityFromName(""), 7);
  EXPECT_EQ(EvLogPriorityFromName(nullptr), 7);
}

// ---- thresholds --------------------------------------------------------------------

struct GateCase {
  int threshold;
  std::vector<int> passed;  // entry priorities that arrive, of Fatal..Debug
};

class GateTest : public ::testing::TestWithParam<GateCase> {};

TEST_P(GateTest, FixedEntriesFollowTheGoverningThreshold) {
  std::vector<Seen> seen;
  EvLog log("root");
  log.AddOutput(Capture("c", &seen));
  log.SetPriority(GetParam().threshold);
  log.Fatal("0");
  log.Alert("1");
  log.Error("3");
  log.Warn("4");
  log.Notice("5");
  log.Info("6");
  log.Debug("7");
  std::vector<int> got;
  for (auto& s : seen) got.push_back(s.event.m_priority);
  EXPECT_EQ(got, GetParam().passed);
}

INSTANTIATE_TEST_SUITE_P(All, GateTest,
                         ::testing::Values(GateCase{2, {0, 1}}, GateCase{-1, {}},
                                           GateCase{7, {0, 1, 3, 4, 5, 6, 7}},
                                           GateCase{12, {0, 1, 3, 4, 5, 6, 7}},
                                           GateCase{4, {0, 1, 3, 4}}));

TEST(LogThreshold, TheTopmostAncestorGoverns) {
  std::vector<Seen> seen;
  SmartPtr<EvLog> root(new EvLog("root"));
  SmartPtr<EvLog> child = root->GetChild("A");
  child->AddOutput(Capture("c", &seen));
  root->SetPriority(7);
  child->SetPriority(0);
  child->Debug("still written\n");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(child->GetGoverningPriority(), 7);

  // Detached, the child's own threshold governs.
  root->RemoveChild("A");
  child->Debug("dropped\n");
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(child->GetParent(), nullptr);
}

TEST(LogThreshold, LogAtIsGatedAtErro) {
  std::vector<Seen> seen;
  EvLog log("root");
  log.AddOutput(Capture("c", &seen));
  log.SetPriority(3);
  log.LogAt(7, "debug at three\n");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].event.m_priority, 7);
  log.SetPriority(2);
  log.LogAt(0, "fatal at two\n");
  log.WriteText(0, "text");
  log.WriteString(0, "string");
  log.WriteHex(0, "ab", 2);
  EXPECT_EQ(seen.size(), 1u);
  // The ungated forms write whatever the threshold.
  log.Write(5, "direct", "f.cpp", 9);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].event.m_file, "f.cpp");
  EXPECT_EQ(seen[1].event.m_line, 9);
}

TEST(LogThreshold, OutOfRangePrioritiesStayInRange) {
  std::vector<Seen> seen;
  EvLog log("root");
  log.AddOutput(Capture("c", &seen));
  log.LogAt(42, "high\n");
  log.LogAt(-5, "low\n");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].event.m_priority, 7);
  EXPECT_EQ(seen[1].event.m_priority, 0);
}

// ---- messages ----------------------------------------------------------------------

TEST(LogMessage, LongMessagesAreCutAt1023) {
  std::vector<Seen> seen;
  EvLog log("root");
  log.AddOutput(Capture("c", &seen));
  std::string big(5000, 'x');
  log.Error("%s", big.c_str());
  log.WriteText(3, big.c_str());
  log.WriteString(3, big);
  ASSERT_EQ(seen.size(), 3u);
  for (auto& s : seen) EXPECT_EQ(s.event.m_message, std::string(1023, 'x'));
}

TEST(LogMessage, EventCarriesCategoryFileLineAndTime) {
  std::vector<Seen> seen;
  EvLog log("Present");
  log.AddOutput(Capture("c", &seen));
  uint32_t before = static_cast<uint32_t>(time(nullptr));
  log.Info("frame %d\n", 12);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].event.m_category, "Present");
  EXPECT_EQ(seen[0].event.m_message, "frame 12\n");
  EXPECT_EQ(seen[0].event.m_file, "test");
  EXPECT_EQ(seen[0].event.m_line, 0);
  EXPECT_EQ(seen[0].event.m_priority, 6);
  EXPECT_GE(seen[0].event.m_time, before);
}

TEST(LogMessage, WriteHexTakesAtMost340Bytes) {
  std::vector<Seen> seen;
  EvLog log("root");
  log.AddOutput(Capture("c", &seen));
  unsigned char bytes[400];
  for (int i = 0; i < 400; ++i) bytes[i] = static_cast<unsigned char>(i);
  bytes[0] = 0x80;
  bytes[1] = 0xFF;
  bytes[2] = 0x0a;
  log.WriteHex(4, bytes, 400);
  log.WriteHex(4, bytes, 0);
  ASSERT_EQ(seen.size(), 2u);
  const std::string& text = seen[0].event.m_message;
  EXPECT_EQ(text.size(), 1020u);
  EXPECT_EQ(text.substr(0, 12), "80 FF 0A 03 ");
  EXPECT_EQ(text.substr(1017), "53 ");  // byte 339
  EXPECT_EQ(seen[1].event.m_message, "");
}

// ---- the tree ----------------------------------------------------------------------

TEST(LogTree, ChildMessagesReachTheParentAfterTheChild) {
  std::vector<Seen> seen;
  SmartPtr<EvLog> root(new EvLog("root"));
  SmartPtr<EvLog> a = root->GetChild("A");
  a->AddOutput(Capture("a-out", &seen));
  root->AddOutput(Capture("root-out", &seen));
  a->Error("x\n");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].output, "a-out");
  EXPECT_EQ(seen[1].output, "root-out");
  EXPECT_EQ(seen[0].event.m_category, "A");
  EXPECT_EQ(seen[1].event.m_category, "A");
  EXPECT_EQ(seen[0].event.m_time, seen[1].event.m_time);
}

TEST(LogTree, ClearedToParentKeepsMessagesBelow) {
  std::vector<Seen> seen;
  SmartPtr<EvLog> root(new EvLog("root"));
  SmartPtr<EvLog> a = root->GetChild("A");
  SmartPtr<EvLog> a1 = a->GetChild("A1");
  a->AddOutput(Capture("a-out", &seen));
  root->AddOutput(Capture("root-out", &seen));
  a->SetToParent(false);
  a1->Error("deep\n");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].output, "a-out");
  EXPECT_EQ(seen[0].event.m_category, "A1");
}

TEST(LogTree, AnOutputLoggingToItsCategoryIsNotRecursed) {
  std::vector<std::string> seen;
  EvLog log("root");
  log.AddOutput(SmartPtr<EvLogOutput>(new EchoOutput(&log, &seen)));
  log.Error("outer\n");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "outer\n");
  // The lock is free again afterwards.
  log.Error("again\n");
  EXPECT_EQ(seen.size(), 2u);
}

TEST(LogTree, GetChildIsIdempotentAndNamesAreExact) {
  SmartPtr<EvLog> root(new EvLog("root"));
  SmartPtr<EvLog> first = root->GetChild("GameUI");
  SmartPtr<EvLog> second = root->GetChild("GameUI");
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->GetParent(), root.Get());
  EXPECT_FALSE(root->AddChild(SmartPtr<EvLog>(new EvLog("GameUI"))));
  EXPECT_TRUE(root->AddChild(SmartPtr<EvLog>(new EvLog("gameui"))));
  EXPECT_TRUE(root->HasChild("gameui"));
  EXPECT_FALSE(root->HasChild("GAMEUI"));
  EXPECT_EQ(root->GetChildCount(), 2u);
  EXPECT_FALSE(root->RemoveChild("none"));
  EXPECT_FALSE(root->AddChild(SmartPtr<EvLog>()));
}

TEST(LogTree, RemoveAllChildrenClearsTheParentLinks) {
  SmartPtr<EvLog> root(new EvLog("root"));
  SmartPtr<EvLog> a = root->GetChild("A");
  SmartPtr<EvLog> b = root->GetChild("B");
  root->RemoveAllChildren();
  EXPECT_EQ(root->GetChildCount(), 0u);
  EXPECT_EQ(a->GetParent(), nullptr);
  EXPECT_EQ(b->GetParent(), nullptr);
}

TEST(LogTree, AChildHeldElsewhereOutlivesItsParent) {
  SmartPtr<EvLog> child;
  {
    SmartPtr<EvLog> root(new EvLog("root"));
    child = root->GetChild("A");
  }
  EXPECT_EQ(child->GetParent(), nullptr);
  child->Error("no parent to reach\n");
}

TEST(LogOutputs, NamesAreUniquePerCategoryAndOutputsShared) {
  std::vector<Seen> seen;
  SmartPtr<EvLogOutput> shared = Capture("shared", &seen);
  EvLog a("a"), b("b");
  EXPECT_TRUE(a.AddOutput(shared));
  EXPECT_TRUE(b.AddOutput(shared));
  EXPECT_FALSE(a.AddOutput(Capture("shared", &seen)));
  EXPECT_EQ(a.GetOutput("shared"), shared);
  EXPECT_TRUE(a.GetOutput("Shared").IsNull());
  a.Error("1");
  b.Error("2");
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_TRUE(a.RemoveOutput("shared"));
  EXPECT_FALSE(a.RemoveOutput("shared"));
  b.RemoveAllOutputs();
  EXPECT_EQ(b.GetOutputCount(), 0u);
  EXPECT_EQ(shared.GetRefCount(), 1);
}

// ---- output switches -----------------------------------------------------------------

TEST(LogOutputSwitches, NewOutputsTakeEverything) {
  std::vector<Seen> seen;
  SmartPtr<EvLogOutput> out = Capture("c", &seen);
  EXPECT_EQ(out->GetPriority(), 8);
  for (int p = 0; p < 8; ++p) EXPECT_TRUE(out->IsPriorityEnabled(p));
  EXPECT_FALSE(out->IsPriorityEnabled(8));
  EXPECT_FALSE(out->IsPriorityEnabled(-1));
}

TEST(LogOutputSwitches, SetPriorityKeepsTheMoreSevere) {
  std::vector<Seen> seen;
  SmartPtr<EvLogOutput> out = Capture("c", &seen);
  out->SetPriority(3);
  EXPECT_EQ(out->GetPriority(), 4);
  EvLog log("root");
  log.AddOutput(out);
  log.Fatal("f");
  log.Error("e");
  log.Warn("w");
  log.Debug("d");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].event.m_priority, 3);

  out->SetPriority(12);
  EXPECT_EQ(out->GetPriority(), 8);
  out->SetPriority(3);
  out->SetPriority(-1);
  EXPECT_EQ(out->GetPriority(), 8);
}

TEST(LogOutputSwitches, GetPriorityCountsFromTheTop) {
  std::vector<Seen> seen;
  SmartPtr<EvLogOutput> out = Capture("c", &seen);
  out->SetPriority(7);
  out->DisablePriority(0);
  EXPECT_EQ(out->GetPriority(), 0);
  EXPECT_TRUE(out->IsPriorityEnabled(7));
  out->EnablePriority(0);
  out->DisablePriority(9);  // ignored
  out->EnablePriority(-2);  // ignored
  EXPECT_EQ(out->GetPriority(), 8);
}

class DropAll : public EvLogOutput::Filter {
 public:
  int32_t Decide(const EvLogEvent& event) override {
    return event.m_message == "drop me" ? -1 : 0;
  }
};

TEST(LogOutputSwitches, FilterMinusOneDrops) {
  std::vector<Seen> seen;
  SmartPtr<EvLogOutput> out = Capture("c", &seen);
  out->SetFilter(SmartPtr<EvLogOutput::Filter>(new DropAll));
  EvLog log("root");
  log.AddOutput(out);
  log.Error("drop me");
  log.Error("keep me");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].event.m_message, "keep me");
  EXPECT_FALSE(out->GetFilter().IsNull());
}

// ---- layouts -------------------------------------------------------------------------

TEST(LogLayout, BasicLine) {
  EvLogOutput::LayoutBase layout;
  char line[EV_LOG_LINE_SIZE];
  int n = layout.Format(HelloEvent(), line, sizeof line);
  EXPECT_STREQ(line, "[20090304 05:06:07 INFO Base] hello\n");
  EXPECT_EQ(n, static_cast<int>(strlen(line)));
}

TEST(LogLayout, DefaultFormatAddsThePosition) {
  char line[EV_LOG_LINE_SIZE];
  int n = EvLogFormatDefault(HelloEvent(), line, sizeof line);
  EXPECT_STREQ(line, "[20090304 05:06:07 INFO Base test:0] hello\n");
  EXPECT_EQ(n, static_cast<int>(strlen(line)));
}

TEST(LogLayout, LongLinesAreCutTo1223) {
  EvLogEvent e = HelloEvent();
  e.m_message = std::string(1023, 'm');
  char line[EV_LOG_LINE_SIZE];
  EvLogOutput::LayoutBase layout;
  int n = layout.Format(e, line, sizeof line);
  EXPECT_EQ(n, 1023 + static_cast<int>(strlen("[20090304 05:06:07 INFO Base] ")));
  e.m_category = std::string(300, 'c');
  n = layout.Format(e, line, sizeof line);
  EXPECT_EQ(n, 1223);
  EXPECT_EQ(strlen(line), 1223u);
}

struct PatternCase {
  const char* pattern;
  const char* expected;
};

class PatternTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(PatternTest, FormatsTheHelloEvent) {
  EvLogOutput::LayoutPattern layout(GetParam().pattern);
  char line[EV_LOG_LINE_SIZE];
  int n = layout.Format(HelloEvent(), line, sizeof line);
  EXPECT_STREQ(line, GetParam().expected);
  EXPECT_EQ(n, static_cast<int>(strlen(GetParam().expected)));
}

INSTANTIATE_TEST_SUITE_P(
    All, PatternTest,
    ::testing::Values(PatternCase{"%x", ":("}, PatternCase{"abc%", "abc%"},
                      PatternCase{"%%m", ":(m"}, PatternCase{"", ""},
                      PatternCase{"%d-%t %c: %m", "20090304-05:06:07 Base: hello\n"},
                      PatternCase{"%f", "test:0"}, PatternCase{"[%t %p] %m", "[05:06:07 INFO] hello\n"},
                      PatternCase{"%T|%p|%c", "20090304 05:06:07|INFO|Base"},
                      PatternCase{"lit only", "lit only"}, PatternCase{"%", "%"}));

TEST(LogLayout, PatternSecondIsTheRawTime) {
  EvLogEvent e = HelloEvent();
  e.m_time = 1234567;
  EvLogOutput::LayoutPattern layout("%s");
  char line[64];
  layout.Format(e, line, sizeof line);
  EXPECT_STREQ(line, "1234567");
}

TEST(LogLayout, PatternStopsWhenTheBufferIsFull) {
  EvLogOutput::LayoutPattern layout("%c-%m");
  char line[8];
  int n = layout.Format(HelloEvent(), line, sizeof line);
  EXPECT_EQ(n, 7);
  EXPECT_STREQ(line, "Base-he");
}

TEST(LogLayout, ComponentsSplitLiteralsAndConversions) {
  EXPECT_EQ(EvLogOutput::LayoutPattern("[%t %p] %m").GetComponentCount(), 6u);
  EXPECT_EQ(EvLogOutput::LayoutPattern("").GetComponentCount(), 0u);
}

TEST(LogLayout, OutputsPickTheirLayout) {
  std::vector<Seen> seen;
  SmartPtr<EvLogOutput> out = Capture("c", &seen);
  char line[EV_LOG_LINE_SIZE];
  ASSERT_FALSE(out->GetLayout().IsNull());
  out->GetLayout()->Format(HelloEvent(), line, sizeof line);
  EXPECT_STREQ(line, "[20090304 05:06:07 INFO Base] hello\n");
  out->SetPatternLayout("%p");
  out->GetLayout()->Format(HelloEvent(), line, sizeof line);
  EXPECT_STREQ(line, "INFO");
  out->SetBasicLayout();
  out->GetLayout()->Format(HelloEvent(), line, sizeof line);
  EXPECT_STREQ(line, "[20090304 05:06:07 INFO Base] hello\n");
  out->SetLayout(SmartPtr<EvLogOutput::Layout>());
  EXPECT_TRUE(out->GetLayout().IsNull());
}

// ---- file and console outputs -----------------------------------------------------------

TEST(LogFileOutput, WritesEveryLineAtOnce) {
  std::string dir = TempDir("file");
  std::string path = dir + "/a.log";
  EvLog log("Base");
  ASSERT_TRUE(log.AddFileOutput("log", path.c_str(), false));
  log.Info("hello\n");
  log.Warn("second\n");
  // Flushed per line: readable before the output closes.
  std::string text = ReadLogFile(path);
  EXPECT_NE(text.find(" INFO Base] hello\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" WARN Base] second\n"), std::string::npos) << text;
  EXPECT_EQ(text.front(), '[');
}

TEST(LogFileOutput, EmptyLayoutWritesTheDefaultFormat) {
  std::string dir = TempDir("default");
  std::string path = dir + "/d.log";
  SmartPtr<EvLogOutput> out = EvLogCreateFileOutput("log", path.c_str(), false);
  ASSERT_FALSE(out.IsNull());
  out->SetLayout(SmartPtr<EvLogOutput::Layout>());
  EvLog log("Base");
  log.AddOutput(out);
  log.Error("x\n");
  EXPECT_NE(ReadLogFile(path).find(" ERRO Base test:0] x\n"), std::string::npos) << ReadLogFile(path);
}

TEST(LogFileOutput, AppendAddsASeparatorAndTruncateEmpties) {
  std::string dir = TempDir("append");
  std::string path = dir + "/b.log";
  {
    std::ofstream old(path);
    old << "old line\n";
  }
  {
    EvLog log("Base");
    ASSERT_TRUE(log.AddFileOutput("log", path.c_str(), true));
    log.Info("new\n");
  }
  std::string text = ReadLogFile(path);
  std::string separator = std::string(47, '-') + "\n";
  ASSERT_EQ(text.substr(0, 9 + 48), "old line\n" + separator) << text;
  EXPECT_NE(text.find("] new\n"), std::string::npos);

  {
    EvLog log("Base");
    ASSERT_TRUE(log.AddFileOutput("log", path.c_str(), false));
  }
  EXPECT_EQ(ReadLogFile(path), "");
}

TEST(LogFileOutput, UnopenableFileFails) {
  std::string dir = TempDir("missing");
  std::string path = dir + "/no/such/dir/c.log";
  EvLog log("Base");
  EXPECT_TRUE(EvLogCreateFileOutput("log", path.c_str(), false).IsNull());
  EXPECT_FALSE(log.AddFileOutput("log", path.c_str(), false));
  EXPECT_EQ(log.GetOutputCount(), 0u);
}

TEST(LogFileOutput, DuplicateNameStillSucceedsButIsNotAdded) {
  std::string dir = TempDir("dup");
  EvLog log("Base");
  ASSERT_TRUE(log.AddFileOutput("log", (dir + "/1.log").c_str(), false));
  EXPECT_TRUE(log.AddFileOutput("log", (dir + "/2.log").c_str(), false));
  EXPECT_EQ(log.GetOutputCount(), 1u);
  log.Info("only one\n");
  EXPECT_NE(ReadLogFile(dir + "/1.log").find("only one"), std::string::npos);
  EXPECT_EQ(ReadLogFile(dir + "/2.log"), "");
}

TEST(LogConsoleOutput, WritesPatternLinesToStandardOutput) {
  EvLog log("root");
  ASSERT_TRUE(log.AddConsoleOutput("console", 0));
  SmartPtr<EvLogOutput> console = log.GetOutput("console");
  ASSERT_FALSE(console.IsNull());
  char line[64];
  console->GetLayout()->Format(HelloEvent(), line, sizeof line);
  EXPECT_STREQ(line, "[05:06:07 INFO] hello\n");

  fflush(stdout);
  ::testing::internal::CaptureStdout();
  log.Info("to the console\n");
  fflush(stdout);
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" INFO] to the console\n"), std::string::npos) << out;
  EXPECT_EQ(out.front(), '[');
}

}  // namespace
