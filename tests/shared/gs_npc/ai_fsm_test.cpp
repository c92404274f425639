#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/core/ev_clock.h"
#include "shared/gs_npc/ai_fsm.h"

namespace {

int64_t g_now = 1000;
int64_t Now() { return g_now; }

// A machine of three states that writes down every step.
class TestFsm : public CFsm {
 public:
  TestFsm() {
    a.Set(this, "A", &TestFsm::AEnter, &TestFsm::AUpdate, &TestFsm::ALeave);
    b.Set(this, "B", &TestFsm::BEnter, &TestFsm::BUpdate, &TestFsm::BLeave);
    twin.Set(this, "A", &TestFsm::AEnter, &TestFsm::AUpdate, &TestFsm::ALeave);
  }
  void InitUpdate() override { steps.push_back("init update"); }
  void AEnter() { steps.push_back("enter A"); }
  void AUpdate() { steps.push_back("update A"); }
  void ALeave() { steps.push_back("leave A"); }
  void BEnter() { steps.push_back("enter B"); }
  void BUpdate() { steps.push_back("update B"); }
  void BLeave() { steps.push_back("leave B"); }
  CStateTm<TestFsm> a, b, twin;
  std::vector<std::string> steps;
};

class FsmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 1000;
    CFsm::s_pfnCalendar = &Now;
  }
  void TearDown() override { CFsm::s_pfnCalendar = &EvGetTime; }
};

TEST_F(FsmTest, StartsInInitAndChangesOnlyAtTheNextUpdate) {
  TestFsm m;
  EXPECT_STREQ(m.GetState(), "init");
  m.Update();
  EXPECT_EQ(m.steps, (std::vector<std::string>{"init update"}));
  EXPECT_TRUE(m.ChangeState(&m.a));
  EXPECT_STREQ(m.GetState(), "init");
  EXPECT_EQ(m.GetNextState(), &m.a);
  m.Update();
  EXPECT_STREQ(m.GetState(), "A");
  EXPECT_EQ(m.steps, (std::vector<std::string>{"init update", "enter A", "update A"}));
  EXPECT_EQ(m.GetNextState(), nullptr);
}

TEST_F(FsmTest, RequestingTheCurrentStateByNameChangesNothing) {
  TestFsm m;
  m.ChangeState(&m.a);
  m.Update();
  const uint32_t stamped = m.a.m_enterTime;
  g_now = 2000;
  m.steps.clear();
  // Another object with the same name counts as the same state.
  EXPECT_TRUE(m.ChangeState(&m.twin));
  EXPECT_EQ(m.GetNextState(), nullptr);
  EXPECT_EQ(m.twin.m_enterTime, 0u);
  EXPECT_TRUE(m.ChangeState(&m.a));
  EXPECT_EQ(m.a.m_enterTime, stamped);
  m.Update();
  EXPECT_EQ(m.steps, (std::vector<std::string>{"update A"}));
}

TEST_F(FsmTest, ASecondRequestRunsOneWholeUpdateFirst) {
  TestFsm m;
  m.ChangeState(&m.b);
  m.Update();
  m.steps.clear();
  m.ChangeState(&m.a);
  EXPECT_EQ(m.GetPrevState(), &m.b);  // set at the request, while B is still current
  m.ChangeState(&m.b);
  EXPECT_EQ(m.steps, (std::vector<std::string>{"leave B", "enter A", "update A"}));
  EXPECT_STREQ(m.GetState(), "A");
  EXPECT_EQ(m.GetNextState(), &m.b);
  EXPECT_EQ(m.GetPrevState(), &m.a);
  m.steps.clear();
  m.Update();
  EXPECT_EQ(m.steps, (std::vector<std::string>{"leave A", "enter B", "update B"}));
}

TEST_F(FsmTest, RequestingThePendingStateAgainRunsNothing) {
  TestFsm m;
  m.ChangeState(&m.a);
  m.Update();
  m.steps.clear();
  g_now = 1500;
  m.ChangeState(&m.b);
  g_now = 1600;
  m.ChangeState(&m.b);
  EXPECT_TRUE(m.steps.empty());
  EXPECT_EQ(m.b.m_enterTime, 1500u);  // stamped at the first request, not at entry
  g_now = 1900;
  m.Update();
  EXPECT_EQ(m.b.m_enterTime, 1500u);
}

}  // namespace
