#include "base/core/ev_performance.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/core/ev_hardware_win32.h"
#include "base/core/ev_var.h"
#include "sdk/base/base_test_support.h"

namespace {

// Dumps list every alone node of the process, so the tests that read them
// start and end with none (other tests of the program may leave one behind).
void ClearAloneNodes() {
  for (EvPerfNode* n = EvPerfGetAloneRoot()->m_firstChild; n;) {
    EvPerfNode* next = n->m_nextSibling;
    delete n;
    n = next;
  }
  EvPerfGetAloneRoot()->m_firstChild = nullptr;
  EvPerfGetAloneRoot()->m_calls = 0;
  EvPerfGetAloneRoot()->m_ticks = 0;
}

// A clock the test moves by hand: one tick is one millisecond.
uint64_t g_fakeNow = 0;
uint64_t FakeTicks() { return g_fakeNow; }

class PerfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_savedSecondsPerTick = EvSecondsPerTick;
    EvSecondsPerTick = 0.001;
    g_fakeNow = 1000000;
    EvSetHighResTickSource(FakeTicks);
    EvPerfCleanup();
    EvPerfReset();
  }
  void TearDown() override {
    EvPerfCleanup();
    EvSetHighResTickSource(nullptr);
    EvSecondsPerTick = m_savedSecondsPerTick;
  }
  static void Advance(uint64_t ms) { g_fakeNow += ms; }

  double m_savedSecondsPerTick = 0;
};

// Literals with one identity each, as callers use them.
const char kFrame[] = "Frame";
const char kRender[] = "Render";
const char kLogic[] = "Logic";
const char kSystem[] = "System";

TEST_F(PerfTest, NestedScopesBuildTheTreeAndTimeEachNode) {
  EvPerfStartProfile(kFrame);
  Advance(10);
  EvPerfStartProfile(kRender);
  Advance(40);
  EvPerfStopProfile();
  EvPerfStartProfile(kLogic);
  Advance(30);
  EvPerfStopProfile();
  Advance(20);
  EvPerfStopProfile();
  EXPECT_EQ(EvPerfGetCurrent(), EvPerfGetRoot());

  EvPerfNode* frame = EvPerfGetRoot()->GetFirstChild();
  ASSERT_NE(frame, nullptr);
  EXPECT_STREQ(frame->GetName(), "Frame");
  ASSERT_EQ(frame->GetChildCount(), 2);
  // The newest child comes first.
  EvPerfNode* logic = frame->GetChildAt(0);
  EvPerfNode* render = frame->GetChildAt(1);
  EXPECT_EQ(logic->GetName(), kLogic);
  EXPECT_EQ(render->GetName(), kRender);
  EXPECT_EQ(frame->GetChildAt(2), nullptr);
  EXPECT_FLOAT_EQ(frame->GetTotalSeconds(), 0.100f);
  EXPECT_FLOAT_EQ(render->GetTotalSeconds(), 0.040f);
  EXPECT_FLOAT_EQ(render->GetPercentOfParent(), 40.0f);
  EXPECT_FLOAT_EQ(logic->GetPercentOfParent(), 30.0f);
  EXPECT_FLOAT_EQ(EvPerfGetPercentOfTotal(render), 40.0f);
  EXPECT_FLOAT_EQ(EvPerfGetPercentOfTotal(frame), 100.0f);
  EXPECT_FLOAT_EQ(frame->GetMsPerCall(), 100.0f);
}

TEST_F(PerfTest, RecursionCountsEveryCallButOnlyTheOuterInterval) {
  EvPerfStartProfile(kFrame);
  Advance(5);
  EvPerfStartProfile(kFrame);
  Advance(5);
  EvPerfStartProfile(kFrame);
  Advance(5);
  EvPerfStopProfile();
  EvPerfStopProfile();
  EXPECT_EQ(EvPerfGetCurrent()->GetName(), kFrame);
  Advance(5);
  EvPerfStopProfile();
  EvPerfNode* frame = EvPerfGetRoot()->GetFirstChild();
  EXPECT_EQ(frame->GetCalls(), 3);
  EXPECT_FLOAT_EQ(frame->GetTotalSeconds(), 0.020f);
  EXPECT_EQ(frame->GetChildCount(), 0);
  EXPECT_FLOAT_EQ(frame->GetMsPerCall(), 20.0f / 3.0f);
}

TEST_F(PerfTest, TwoStringsWithTheSameTextAreTwoNodes) {
  static char first[] = "Same";
  static char second[] = "Same";
  EvPerfNode* alone = EvPerfGetAloneRoot();
  EvPerfNode* a = alone->GetSubNode(first, nullptr);
  EvPerfNode* b = alone->GetSubNode(second, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(alone->GetSubNode(first, nullptr), a);
}

struct ShareCase {
  const char* what;
  uint64_t parentMs;
  uint64_t childMs;
  float expected;
};

class PerfShareTest : public PerfTest, public ::testing::WithParamInterface<ShareCase> {};

TEST_P(PerfShareTest, ShareOfParentIsBoundedAndDefinedForZero) {
  const ShareCase& c = GetParam();
  EvPerfNode parent("P", nullptr);
  EvPerfNode* child = parent.GetSubNode("C", nullptr);
  parent.m_ticks = c.parentMs;
  child->m_ticks = c.childMs;
  EXPECT_FLOAT_EQ(child->GetPercentOfParent(), c.expected) << c.what;
  EXPECT_FLOAT_EQ(parent.GetPercentOfParent(), 100.0f) << "a node without a parent";
  delete child;
  parent.m_firstChild = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Shares, PerfShareTest,
    ::testing::Values(ShareCase{"parent without time gives 100", 0, 5, 100.0f},
                      ShareCase{"child above its parent is cut to 100", 10, 25, 100.0f},
                      ShareCase{"a quarter", 80, 20, 25.0f},
                      ShareCase{"nothing", 50, 0, 0.0f}));

TEST_F(PerfTest, ResetClearsTheRootTreeButNotTheAloneCounters) {
  EvPerfNode* system = EvPerfGetAloneNode(kSystem, nullptr);
  system->Call();
  Advance(7);
  system->Return();
  EvPerfStartProfile(kFrame);
  Advance(3);
  EvPerfStopProfile();
  EvPerfIncrementFrame();
  EXPECT_EQ(EvPerfGetFrame(), 1);
  EvPerfReset();
  EXPECT_EQ(EvPerfGetFrame(), 0);
  EXPECT_EQ(EvPerfGetRoot()->GetFirstChild()->GetCalls(), 0);
  EXPECT_EQ(EvPerfGetRoot()->GetFirstChild()->m_ticks, 0u);
  EXPECT_EQ(system->GetCalls(), 1);
  EXPECT_FLOAT_EQ(system->GetTotalSeconds(), 0.007f);
  EXPECT_EQ(EvPerfGetTimeSinceReset(), 0.0);
  EvPerfGetAloneRoot()->m_firstChild = system->m_nextSibling;
  delete system;
}

TEST_F(PerfTest, CleanupDeletesTheRootTreeAndMakesRootCurrent) {
  EvPerfStartProfile(kFrame);
  EvPerfStartProfile(kRender);
  EvPerfCleanup();
  EXPECT_EQ(EvPerfGetRoot()->GetFirstChild(), nullptr);
  EXPECT_EQ(EvPerfGetCurrent(), EvPerfGetRoot());
}

TEST_F(PerfTest, BindingNeedsAnExistingFloatVariable) {
  static float value = 2.5f;
  EvVar var("perf_test_bound", EvVar::VF_FLOAT, &value, 0.0f, -1.0f);
  EvBase::GetVarRoot().RegisterPending();
  EvPerfNode* node = EvPerfGetSubNodeOfCurrent(kFrame, "perf_test_bound");
  // The node takes the variable's value, and the variable now reads the node.
  EXPECT_FLOAT_EQ(node->m_boundValue, 2.5f);
  node->m_boundValue = 4.0f;
  EXPECT_FLOAT_EQ(var.GetFloat(), 4.0f);
  ASSERT_TRUE(var.SetFloat(6.0f));
  EXPECT_FLOAT_EQ(node->m_boundValue, 6.0f);
  EvPerfCleanup();
  // The variable is back on storage of its own after the node went.
  ASSERT_TRUE(var.SetFloat(7.0f));
  EXPECT_FLOAT_EQ(var.GetFloat(), 7.0f);
  EXPECT_FLOAT_EQ(value, 2.5f);

  std::string missing =
      evtest::Thrown([] { EvPerfGetAloneRoot()->GetSubNode(kLogic, "perf_no_such_var"); });
  EXPECT_EQ(missing.find("File: 'ev_performance' Line: "), 0u) << missing;
  EXPECT_NE(missing.find("\nAssert: pVar!=NULL\n"), std::string::npos) << missing;
  static int32_t whole = 1;
  EvVar intVar("perf_test_int", EvVar::VF_INT, &whole, 0, -1);
  EvBase::GetVarRoot().RegisterPending();
  static const char kIntNode[] = "IntNode";
  std::string text = evtest::Thrown([] { EvPerfGetAloneRoot()->GetSubNode(kIntNode, "perf_test_int"); });
  EXPECT_NE(text.find("Assert: pVar->GetType()==EvVar::VF_FLOAT"), std::string::npos) << text;
  // Clean the alone tree of what the failed bindings left.
  ClearAloneNodes();
}

// ---- dumps -------------------------------------------------------------------

class PerfDumpTest : public PerfTest {
 protected:
  void SetUp() override {
    PerfTest::SetUp();
    ClearAloneNodes();
    m_dir.Enter("/tmp/ev_perf_XXXXXX");
    // Frame 100 ms: Render 40, Logic 35; an alone counter of 12 ms.
    EvPerfStartProfile(kFrame);
    EvPerfStartProfile(kRender);
    Advance(40);
    EvPerfStopProfile();
    EvPerfStartProfile(kLogic);
    Advance(35);
    EvPerfStopProfile();
    Advance(25);
    EvPerfStopProfile();
    EvPerfNode* system = EvPerfGetAloneNode(kSystem, nullptr);
    system->Call();
    Advance(12);
    system->Return();
  }
  void TearDown() override {
    ClearAloneNodes();
    m_dir.Leave();
    PerfTest::TearDown();
  }
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n') {
        lines.push_back(text.substr(start, i - start));
        start = i + 1;
      }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
  }

  evtest::ScratchDir m_dir;
};

TEST_F(PerfDumpTest, CsvHasATitleRowAndOneIndentedRowPerNode) {
  ASSERT_TRUE(EvPerfDump("perf.csv", EV_PERF_CSV));
  std::vector<std::string> lines = Lines(evtest::ReadFileBytes("perf.csv"));
  const std::vector<std::string> expected = {
      "\"Name\",\"EatParentTime\",\"EatTotalTime\",\"EatTotalTime\",\"TimePreFrame\",\"TotalTime\",\"TotalCall\",",
      "\"Frame\",\"100.000%\",\"100.000 %\",\"\",\"100.000ms\",\"0.100s\",\"1\"",
      "\" Logic\",\"35.000%\",\"35.000 %\",\"35.000 %\",\"35.000ms\",\"0.035s\",\"1\"",
      "\" Render\",\"40.000%\",\"40.000 %\",\"40.000 %\",\"40.000ms\",\"0.040s\",\"1\"",
      "\" MissingTime\",\"25.000%\",\"25.000%\",\"25.000%\",\"\",\"\",\"\"",
      // The alone root has no time, so its child takes 100 % of it and the
      // share of the total compares with Frame.
      "\"AloneRoot\",\"100.000%\",\"0.000 %\",\"\",\"0.000ms\",\"0.000s\",\"0\"",
      "\" System\",\"100.000%\",\"12.000 %\",\"12.000 %\",\"12.000ms\",\"0.012s\",\"1\"",
      "\" MissingTime\",\"0.000%\",\"-12.000%\",\"-12.000%\",\"\",\"\",\"\"",
  };
  EXPECT_EQ(lines, expected);
}

TEST_F(PerfDumpTest, XmlElementsNestTheChildrenAndTheMissingTime) {
  ASSERT_TRUE(EvPerfDump("perf.xml", EV_PERF_XML_ELEMENTS));
  std::string text = evtest::ReadFileBytes("perf.xml");
  std::vector<std::string> lines = Lines(text);
  ASSERT_GE(lines.size(), 20u);
  EXPECT_EQ(lines[0], "<?xml version='1.0' encoding='GB2312'?>");
  const std::vector<std::string> frameHead = {
      "<Frame>", "<EatParentTime>100.000%</EatParentTime>", "<EatTotalTime>100.000%</EatTotalTime>",
      "<TimePreFrame>100.000ms</TimePreFrame>", "<TotalTime>0.100s</TotalTime>",
      "<TotalCall>     1</TotalCall>", "<Logic>"};
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 8), frameHead);
  const std::string missing =
      "<MissingTime>\n<EatParentTime>25.000%</EatParentTime>\n<EatTotalTime>25.000%</EatTotalTime>\n"
      "</MissingTime>\n</Frame>\n<AloneRoot>\n";
  EXPECT_NE(text.find(missing), std::string::npos) << text;
  EXPECT_NE(text.find("</Render>\n<MissingTime>"), std::string::npos);
  EXPECT_EQ(lines.back(), "</AloneRoot>");
}

TEST_F(PerfDumpTest, XmlAttributesCloseLinesOnlyAfterClosingTags) {
  ASSERT_TRUE(EvPerfDump("perf.xml", EV_PERF_XML_ATTRIBUTES));
  std::vector<std::string> lines = Lines(evtest::ReadFileBytes("perf.xml"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1],
            "<Frame ppercent=\"100.000 %\" tpercent=\"100.000 %\" pre=\"100.000ms\" total=\"0.100s\" "
            "call=\"      1\">"
            "<Logic ppercent=\"35.000 %\" tpercent=\"35.000 %\" pre=\"35.000ms\" total=\"0.035s\" "
            "call=\"      1\"/>"
            "<Render ppercent=\"40.000 %\" tpercent=\"40.000 %\" pre=\"40.000ms\" total=\"0.040s\" "
            "call=\"      1\"/>"
            "<missing_time ppercent=\"25.000%\" tpercent=\"25.000%\"/></Frame>");
  EXPECT_EQ(lines[2].substr(0, 10), "<AloneRoot");
}

TEST_F(PerfDumpTest, ADumpWhileAScopeIsOpenCountsUpToNowAndGoesOn) {
  EvPerfStartProfile(kFrame);
  Advance(50);
  ASSERT_TRUE(EvPerfDump("open.csv", EV_PERF_CSV));
  std::vector<std::string> lines = Lines(evtest::ReadFileBytes("open.csv"));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "\"Frame\",\"100.000%\",\"100.000 %\",\"\",\"75.000ms\",\"0.150s\",\"2\"");
  Advance(10);
  EvPerfStopProfile();
  EXPECT_FLOAT_EQ(EvPerfGetRoot()->GetFirstChild()->GetTotalSeconds(), 0.160f);
}

TEST_F(PerfDumpTest, AFileThatDoesNotOpenOrAnUnknownFormatIsFalse) {
  EXPECT_FALSE(EvPerfDump("no_such_dir/perf.csv", EV_PERF_CSV));
  EXPECT_FALSE(EvPerfDump("perf.csv", 3));
  EXPECT_EQ(evtest::ReadFileBytes("perf.csv"), "<missing>");
}

}  // namespace

namespace {

class PerfBaseTest : public evtest::StartedBaseTest {
 protected:
  PerfBaseTest() : StartedBaseTest("+[base.engine]\n[base]\nName=perftest\n") {}
};

TEST_F(PerfBaseTest, BaseShutDownFreesTheRootTreeOnly) {
  static const char kScope[] = "Scope";
  static const char kAlone[] = "KeptAlone";
  EvPerfStartProfile(kScope);
  EvPerfStopProfile();
  EvPerfNode* alone = EvPerfGetAloneNode(kAlone, nullptr);
  ASSERT_NE(EvPerfGetRoot()->GetFirstChild(), nullptr);
  evBaseExit();
  EXPECT_EQ(EvPerfGetRoot()->GetFirstChild(), nullptr);
  EXPECT_EQ(EvPerfGetCurrent(), EvPerfGetRoot());
  EXPECT_EQ(EvPerfGetAloneRoot()->GetFirstChild(), alone);
  EvPerfGetAloneRoot()->m_firstChild = alone->m_nextSibling;
  delete alone;
}

}  // namespace
