#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_object.h"
#include "base/core/ev_process.h"
#include "sdk/base/ev_event_test_support.h"

using ev_base::EvObject;
using ev_base::EvProcess;
using ev_base::EvProcessList;
using ev_base::EvProcessTimer;
using ev_base::SmartPtr;
using evtest::EventFixture;

namespace {

// What processes and timer targets saw, in order.
std::vector<std::string> g_log;
int g_destroyed = 0;

class PtTarget : public EvObject {
  EV_OBJECT_DECLARE(PtTarget)

 public:
  void OnStart(uint32_t id, uint32_t user) { Note("start", id, user, 0); }
  void OnTick(uint32_t id, uint32_t user, uint32_t ms) {
    ++m_ticks;
    Note("tick", id, user, ms);
    if (m_killOnTick) EvKillTimer(id);
  }
  void OnEnd(uint32_t id, uint32_t user) { Note("end", id, user, 0); }

  void Note(const char* what, uint32_t id, uint32_t user, uint32_t ms) {
    m_events.push_back(std::string(what) + " id=" + std::to_string(id) + " user=" + std::to_string(user) +
                       (ms ? " ms=" + std::to_string(ms) : std::string()) + " at=" + std::to_string(m_now));
  }

  std::vector<std::string> m_events;
  uint32_t m_now = 0;  // elapsed time as the test counts it
  int m_ticks = 0;
  bool m_killOnTick = false;
};

const EvClassHandlerEntry s_targetHandlers[] = {
    {&g_evProcTimerStart, EV_HANDLER(&PtTarget::OnStart)},
    {&g_evProcTimerTick, EV_HANDLER(&PtTarget::OnTick)},
    {&g_evProcTimerEnd, EV_HANDLER(&PtTarget::OnEnd)},
    {nullptr, EvEventHandler()},
};
EV_OBJECT_IMPLEMENT(PtTarget, ev_base::EvObject, 0, s_targetHandlers)

// A process that notes its ticks and can act on others.
class Noter : public EvProcess {
 public:
  explicit Noter(const char* name) { SetName(name); }
  ~Noter() override {
    ++g_destroyed;
    g_log.push_back(m_name + ":gone");
  }
  void OnStart() override { g_log.push_back(m_name + ":start"); }
  void Tick(uint32_t ms) override {
    EvProcess::Tick(ms);
    g_log.push_back(m_name + ":tick " + std::to_string(ms));
    if (m_kill) m_kill->Kill();
    if (m_remove) m_list->Remove(m_remove);
    if (m_stopAll) m_list->StopAll();
  }
  EvProcess* m_kill = nullptr;
  EvProcess* m_remove = nullptr;
  EvProcessList* m_list = nullptr;
  bool m_stopAll = false;
};

// A timer without a target reports through its own operations.
class OwnTimer : public EvProcessTimer {
 public:
  OwnTimer(uint32_t interval, int32_t repeat) : EvProcessTimer(interval, repeat, nullptr, 0) {}
  void OnTimerStart() override { g_log.push_back("own:start"); }
  void OnTimerTick(uint32_t fired) override { g_log.push_back("own:tick " + std::to_string(fired)); }
  void OnTimerEnd() override { g_log.push_back("own:end"); }
};

SmartPtr<EvProcess> Make(EvProcess* p) { return SmartPtr<EvProcess>(p); }

class ProcessListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    g_destroyed = 0;
  }
  EvProcessList m_list;
};

// ---- the process and its list -------------------------------------------------------

TEST(Process, StartsAliveActiveAndUnpaused) {
  Noter p("p");
  EXPECT_FALSE(p.IsDead());
  EXPECT_TRUE(p.IsActive());
  EXPECT_FALSE(p.IsPaused());
  EXPECT_FALSE(p.IsInList());
  EXPECT_TRUE(p.TogglePause());
  EXPECT_FALSE(p.TogglePause());
  p.SetInList(true);
  EXPECT_TRUE(p.IsInList());
  p.Kill();
  EXPECT_TRUE(p.IsDead());
  EXPECT_STREQ(p.GetName(), "p");
}

TEST_F(ProcessListTest, TicksActiveUnpausedProcessesInOrder) {
  SmartPtr<EvProcess> a = Make(new Noter("a"));
  SmartPtr<EvProcess> b = Make(new Noter("b"));
  SmartPtr<EvProcess> c = Make(new Noter("c"));
  m_list.Append(a);
  m_list.Append(b);
  m_list.Append(c);
  EXPECT_TRUE(b->IsInList());
  b->TogglePause();
  c->SetActive(false);
  m_list.Run(16);
  EXPECT_EQ(g_log, std::vector<std::string>({"a:start", "a:tick 16"}));
  b->TogglePause();
  c->SetActive(true);
  m_list.Run(17);
  EXPECT_EQ(g_log, std::vector<std::string>(
                       {"a:start", "a:tick 16", "a:tick 17", "b:start", "b:tick 17", "c:start", "c:tick 17"}));
}

TEST_F(ProcessListTest, DeadProcessLeavesAtTheNextRunAndGoesWithItsLastReference) {
  m_list.Append(Make(new Noter("a")));
  EvProcess* weak = nullptr;
  {
    SmartPtr<EvProcess> b = Make(new Noter("b"));
    weak = b.Get();
    m_list.Append(b);
  }
  weak->Kill();
  EXPECT_TRUE(m_list.Contains(weak));
  m_list.Run(1);
  EXPECT_EQ(m_list.GetCount(), 1);
  EXPECT_EQ(g_destroyed, 1);
  EXPECT_EQ(g_log, std::vector<std::string>({"a:start", "a:tick 1", "b:gone"}));
}

TEST_F(ProcessListTest, SuccessorJoinsAndRunsInTheSamePass) {
  SmartPtr<EvProcess> first = Make(new Noter("first"));
  SmartPtr<EvProcess> next = Make(new Noter("next"));
  first->SetSuccessor(next);
  m_list.Append(first);
  first->Kill();
  EXPECT_TRUE(m_list.IsProcessActive("first"));  // dead, with a successor waiting
  EXPECT_FALSE(m_list.IsProcessActive("next"));
  m_list.Run(5);
  EXPECT_EQ(g_log, std::vector<std::string>({"next:start", "next:tick 5"}));
  EXPECT_TRUE(next->IsInList());
  EXPECT_FALSE(first->IsInList());
  EXPECT_TRUE(first->GetSuccessor().IsNull());
  EXPECT_FALSE(m_list.IsProcessActive("first"));
  EXPECT_TRUE(m_list.IsProcessActive("next"));
  EXPECT_FALSE(m_list.IsProcessActive("NEXT"));
}

TEST_F(ProcessListTest, KilledBehindTheWalkLeavesAtTheNextRun) {
  SmartPtr<EvProcess> victim = Make(new Noter("victim"));
  SmartPtr<EvProcess> killer = Make(new Noter("killer"));
  static_cast<Noter*>(killer.Get())->m_kill = victim.Get();
  m_list.Append(victim);
  m_list.Append(killer);
  m_list.Run(1);
  EXPECT_TRUE(victim->IsDead());
  EXPECT_TRUE(m_list.Contains(victim.Get()));
  static_cast<Noter*>(killer.Get())->m_kill = nullptr;
  m_list.Run(1);
  EXPECT_FALSE(m_list.Contains(victim.Get()));
  EXPECT_EQ(g_log, std::vector<std::string>(
                       {"victim:start", "victim:tick 1", "killer:start", "killer:tick 1", "killer:tick 1"}));
}

TEST_F(ProcessListTest, RemovedAheadOfTheWalkIsNotTicked) {
  SmartPtr<EvProcess> remover = Make(new Noter("remover"));
  SmartPtr<EvProcess> removed = Make(new Noter("removed"));
  static_cast<Noter*>(remover.Get())->m_remove = removed.Get();
  static_cast<Noter*>(remover.Get())->m_list = &m_list;
  m_list.Append(remover);
  m_list.Append(removed);
  m_list.Append(removed);  // twice: every entry goes
  m_list.Run(2);
  EXPECT_EQ(g_log, std::vector<std::string>({"remover:start", "remover:tick 2"}));
  EXPECT_FALSE(removed->IsInList());
  EXPECT_EQ(m_list.GetCount(), 1);
}

TEST_F(ProcessListTest, ProcessThatRemovesItselfIsSafe) {
  {
    SmartPtr<EvProcess> self = Make(new Noter("self"));
    static_cast<Noter*>(self.Get())->m_remove = self.Get();
    static_cast<Noter*>(self.Get())->m_list = &m_list;
    m_list.Append(self);
  }
  m_list.Run(3);
  EXPECT_EQ(m_list.GetCount(), 0);
  EXPECT_EQ(g_log, std::vector<std::string>({"self:start", "self:tick 3", "self:gone"}));
}

TEST_F(ProcessListTest, StopAllDropsWithoutKillingOrStartingSuccessors) {
  SmartPtr<EvProcess> a = Make(new Noter("a"));
  a->SetSuccessor(Make(new Noter("a2")));
  m_list.Append(a);
  m_list.Append(Make(new Noter("b")));
  a->Kill();
  m_list.StopAll();
  EXPECT_EQ(m_list.GetCount(), 0);
  EXPECT_FALSE(a->IsInList());
  EXPECT_EQ(g_log, std::vector<std::string>({"b:gone"}));
  a = SmartPtr<EvProcess>();
  EXPECT_EQ(g_destroyed, 3);  // a and its successor, never started
}

TEST_F(ProcessListTest, StopAllFromInsideARun) {
  SmartPtr<EvProcess> stopper = Make(new Noter("stopper"));
  static_cast<Noter*>(stopper.Get())->m_stopAll = true;
  static_cast<Noter*>(stopper.Get())->m_list = &m_list;
  m_list.Append(stopper);
  m_list.Append(Make(new Noter("after")));
  m_list.Run(4);
  EXPECT_EQ(m_list.GetCount(), 0);
  EXPECT_EQ(g_log, std::vector<std::string>({"stopper:start", "stopper:tick 4", "after:gone"}));
}

// ---- timers -----------------------------------------------------------------------------

class TimerTest : public EventFixture {
 protected:
  void SetUp() override {
    EventFixture::SetUp();
    g_log.clear();
  }
  EvProcessList& List() { return EvGetProcessList(); }

  // n runs of ms each, the target told the elapsed time first.
  void RunTicks(PtTarget* target, int n, uint32_t ms) {
    for (int i = 0; i < n; ++i) {
      if (target) target->m_now += ms;
      List().Run(ms);
    }
  }
};

TEST_F(TimerTest, ThreeFiringsThenTheEnd) {
  PtTarget target;
  uint32_t id = EvSetTimer(1000, 3, &target, 7);
  EvProcessTimer* timer = EvProcessTimer::Find(id);
  ASSERT_NE(timer, nullptr);
  EXPECT_STREQ(timer->GetName(), "timer");
  EXPECT_EQ(timer->GetEnd(), 3001u);
  EXPECT_TRUE(timer->IsInList());
  const std::string tag = " id=" + std::to_string(id) + " user=7";
  for (int i = 0; i < 31; ++i) {
    target.m_now += 100;
    List().Run(100);
  }
  EXPECT_EQ(target.m_events, std::vector<std::string>({"start" + tag + " at=100", "tick" + tag + " ms=100 at=1000",
                                                        "tick" + tag + " ms=100 at=2000",
                                                        "tick" + tag + " ms=100 at=3000", "end" + tag + " at=3100"}));
  // Dead now; it leaves the list at the next tick.
  EXPECT_NE(EvProcessTimer::Find(id), nullptr);
  RunTicks(&target, 29, 100);
  EXPECT_EQ(EvProcessTimer::Find(id), nullptr);
  EXPECT_EQ(target.m_events.size(), 5u);
}

TEST_F(TimerTest, LongTicksAreCaughtUpOneFiringPerTick) {
  PtTarget target;
  uint32_t id = EvSetTimer(100, 5, &target, 0);
  List().Run(0);    // start
  List().Run(350);  // elapsed 350: one firing
  EXPECT_EQ(target.m_ticks, 1);
  List().Run(0);    // the next two catch up
  List().Run(0);
  List().Run(0);    // 350 is short of the next firing at 400
  EXPECT_EQ(target.m_ticks, 3);
  EXPECT_EQ(EvProcessTimer::Find(id)->GetFiredCount(), 3u);
  EXPECT_EQ(EvProcessTimer::Find(id)->GetNextFiring(), 400u);
  List().Run(200);  // elapsed 550 passes the end at 501
  EXPECT_EQ(target.m_ticks, 3);
  EXPECT_EQ(target.m_events.back().rfind("end", 0), 0u);
}

TEST_F(TimerTest, ZeroRepeatsEndsAtTheFirstMillisecondWithoutFiring) {
  PtTarget target;
  EvSetTimer(50, 0, &target, 1);
  List().Run(0);
  EXPECT_EQ(target.m_events.size(), 1u);  // started, still running
  List().Run(1);
  ASSERT_EQ(target.m_events.size(), 2u);
  EXPECT_EQ(target.m_events[1].rfind("end", 0), 0u);
  EXPECT_EQ(target.m_ticks, 0);
}

TEST_F(TimerTest, NegativeRepeatNeverEnds) {
  PtTarget target;
  uint32_t id = EvSetTimer(10, -1, &target, 0);
  EXPECT_EQ(EvProcessTimer::Find(id)->GetEnd(), EvProcessTimer::NO_END);
  RunTicks(&target, 1000, 10);
  EXPECT_EQ(target.m_ticks, 1000);
  EXPECT_NE(EvProcessTimer::Find(id), nullptr);
  EvKillTimer(id);
}

TEST_F(TimerTest, HugeRepeatCountsDoNotWrapToAnEarlyEnd) {
  PtTarget target;
  // 100000 x 100000 + 1 does not fit in 32 bits.
  uint32_t id = EvSetTimer(100000, 100000, &target, 0);
  EXPECT_EQ(EvProcessTimer::Find(id)->GetEnd(), EvProcessTimer::NO_END);
  RunTicks(&target, 5, 100000);
  EXPECT_EQ(target.m_ticks, 5);
  EvKillTimer(id);
}

TEST_F(TimerTest, KillingByIdStopsEveryFurtherEvent) {
  PtTarget target;
  uint32_t id = EvSetTimer(100, -1, &target, 0);
  RunTicks(&target, 1, 100);
  EXPECT_EQ(target.m_ticks, 1);
  EvKillTimer(id + 1000);  // unknown: nothing happens
  EXPECT_FALSE(EvProcessTimer::Find(id)->IsDead());
  EvKillTimer(id);
  EXPECT_EQ(EvProcessTimer::Find(id)->GetTarget(), nullptr);
  RunTicks(&target, 5, 100);
  EXPECT_EQ(target.m_ticks, 1);
  EXPECT_EQ(EvProcessTimer::Find(id), nullptr);
}

TEST_F(TimerTest, TargetThatKillsItsTimerGetsNothingMore) {
  PtTarget target;
  target.m_killOnTick = true;
  EvSetTimer(10, 5, &target, 0);
  RunTicks(&target, 20, 10);
  EXPECT_EQ(target.m_ticks, 1);
  EXPECT_EQ(target.m_events.size(), 2u);  // start, one tick; no end
}

TEST_F(TimerTest, IdsCountUpFromTheLastOne) {
  uint32_t a = EvSetTimer(10, 1, nullptr, 0);
  uint32_t b = EvSetTimer(10, 1, nullptr, 0);
  EXPECT_EQ(b, a + 1);
  EXPECT_GE(a, 1u);
}

TEST_F(TimerTest, WithoutTargetTheOwnOperationsRun) {
  EvGetProcessList().Append(SmartPtr<EvProcess>(new OwnTimer(10, 2)));
  for (int i = 0; i < 5; ++i) List().Run(10);
  EXPECT_EQ(g_log, std::vector<std::string>({"own:start", "own:tick 1", "own:tick 2", "own:end"}));
}

TEST_F(TimerTest, RetargetingKeepsTheIdAndMovesTheEvents) {
  PtTarget first;
  PtTarget second;
  uint32_t id = EvSetTimer(10, -1, &first, 1);
  RunTicks(nullptr, 1, 10);
  EXPECT_EQ(EvProcessTimer::Find(id)->SetTarget(&second, 2), id);
  RunTicks(nullptr, 1, 10);
  EXPECT_EQ(first.m_ticks, 1);
  EXPECT_EQ(second.m_ticks, 1);
  EXPECT_NE(second.m_events[0].find(" user=2"), std::string::npos);
  EvKillTimer(id);
}

TEST_F(TimerTest, BaseTickRunsTimersAndExitDropsThem) {
  PtTarget target;
  const int before = EvProcessTimer::GetTimerCount();
  uint32_t id = EvSetTimer(1, -1, &target, 0);
  EXPECT_EQ(EvProcessTimer::GetTimerCount(), before + 1);
  g_pEvBase->Tick();
  ASSERT_FALSE(target.m_events.empty());
  EXPECT_EQ(target.m_events[0].rfind("start", 0), 0u);
  EXPECT_TRUE(EvGetProcessList().IsProcessActive("timer"));
  EXPECT_TRUE(evBaseExit());
  EXPECT_EQ(EvProcessTimer::Find(id), nullptr);
  EXPECT_EQ(EvProcessTimer::GetTimerCount(), before);
}

}  // namespace
