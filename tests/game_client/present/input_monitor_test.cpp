// The input-pattern monitor: one count per input kind while it runs, the run
// of the player's own actions and its reset.
#include <gtest/gtest.h>

#include <vector>

#include "present/input_monitor.h"

namespace {

struct ReportCase {
  const char* name;
  void (CInputMonitor::*report)();
  int kind;
};

const std::vector<ReportCase>& Reports() {
  static const std::vector<ReportCase> cases = {
      {"left down", &CInputMonitor::OnLButtonDown, CInputMonitor::INPUT_LBUTTON_DOWN},
      {"left up", &CInputMonitor::OnLButtonUp, CInputMonitor::INPUT_LBUTTON_UP},
      {"right down", &CInputMonitor::OnRButtonDown, CInputMonitor::INPUT_RBUTTON_DOWN},
      {"right up", &CInputMonitor::OnRButtonUp, CInputMonitor::INPUT_RBUTTON_UP},
      {"middle down", &CInputMonitor::OnMButtonDown, CInputMonitor::INPUT_MBUTTON_DOWN},
      {"middle up", &CInputMonitor::OnMButtonUp, CInputMonitor::INPUT_MBUTTON_UP},
      {"move", &CInputMonitor::OnMouseMove, CInputMonitor::INPUT_MOUSE_MOVE},
      {"left drag", &CInputMonitor::OnLDrag, CInputMonitor::INPUT_LDRAG},
      {"middle drag", &CInputMonitor::OnMDrag, CInputMonitor::INPUT_MDRAG},
      {"right drag", &CInputMonitor::OnRDrag, CInputMonitor::INPUT_RDRAG},
      {"wheel", &CInputMonitor::OnMouseWheel, CInputMonitor::INPUT_MOUSE_WHEEL},
      {"key down", &CInputMonitor::OnKeyDown, CInputMonitor::INPUT_KEY_DOWN},
      {"key up", &CInputMonitor::OnKeyUp, CInputMonitor::INPUT_KEY_UP},
  };
  return cases;
}

TEST(InputMonitorTest, EachReportCountsItsOwnKindOnlyWhileTheMonitorRuns) {
  CInputMonitor monitor;
  ASSERT_EQ(Reports().size(), static_cast<size_t>(CInputMonitor::INPUT_KIND_COUNT));
  // Before the start nothing is counted.
  for (const ReportCase& c : Reports()) (monitor.*c.report)();
  for (int k = 0; k < CInputMonitor::INPUT_KIND_COUNT; ++k) EXPECT_EQ(monitor.GetCount(k), 0u) << k;

  InputMonitor_Start(&monitor);
  for (size_t i = 0; i < Reports().size(); ++i) {
    const ReportCase& c = Reports()[i];
    SCOPED_TRACE(c.name);
    // Report kind i one more time than its index: every count tells its kind.
    for (size_t n = 0; n <= i; ++n) (monitor.*c.report)();
  }
  for (size_t i = 0; i < Reports().size(); ++i)
    EXPECT_EQ(monitor.GetCount(Reports()[i].kind), i + 1) << Reports()[i].name;
  EXPECT_EQ(monitor.GetCount(-1), 0u);
  EXPECT_EQ(monitor.GetCount(CInputMonitor::INPUT_KIND_COUNT), 0u);

  // A stopped monitor keeps its counts; a new start clears them.
  monitor.Stop();
  monitor.OnKeyUp();
  EXPECT_EQ(monitor.GetCount(CInputMonitor::INPUT_KEY_UP), Reports().size());
  InputMonitor_Start(&monitor);
  EXPECT_EQ(monitor.GetCount(CInputMonitor::INPUT_KEY_UP), 0u);
}

TEST(InputMonitorTest, OwnActionsRunUpUntilTheRepeatCountIsReset) {
  CInputMonitor monitor;
  InputMonitor_CountAction(&monitor, 7);
  EXPECT_EQ(monitor.GetRepeatCount(), 0) << "not started";
  EXPECT_EQ(monitor.GetLastAction(), -1);
  InputMonitor_Start(&monitor);
  for (int action : {7, 7, 3, 7}) InputMonitor_CountAction(&monitor, action);
  EXPECT_EQ(monitor.GetRepeatCount(), 4);
  EXPECT_EQ(monitor.GetLastAction(), 7);
  InputMonitor_ResetRepeat(&monitor);
  EXPECT_EQ(monitor.GetRepeatCount(), 0);
  InputMonitor_CountAction(&monitor, 3);
  EXPECT_EQ(monitor.GetRepeatCount(), 1);
  EXPECT_EQ(monitor.GetLastAction(), 3);
  // A new start begins a new run.
  InputMonitor_Start(&monitor);
  EXPECT_EQ(monitor.GetRepeatCount(), 0);
  EXPECT_EQ(monitor.GetLastAction(), -1);
}

TEST(InputMonitorTest, TheOperationsOnNoMonitorDoNothingAndTheProcessHasOne) {
  InputMonitor_Start(nullptr);
  InputMonitor_CountAction(nullptr, 7);
  InputMonitor_ResetRepeat(nullptr);
  ASSERT_NE(GetInputMonitor(), nullptr);
  EXPECT_EQ(GetInputMonitor(), GetInputMonitor());
}

}  // namespace
