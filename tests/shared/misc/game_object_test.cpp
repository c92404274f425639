#include "shared/misc/game_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/shared_test_support.h"

namespace {

// Records every firing as "id@tick" and can act from inside its callback.
class Ticker : public CGameObject {
 public:
  void OnTimer(int32_t id) override {
    fired.push_back(std::to_string(id) + "@" + std::to_string(tick));
    if (journal) journal->push_back(name);
    if (id == killSelfOn) KillAllTimers();
    if (id == killOneOn) KillTimer(killOneOn);
    if (id == addOn) SetTimer(addId, addMs);
    CGameObject::OnTimer(id);
  }
  void F(int32_t a, int32_t b) { calls.push_back("f(" + std::to_string(a) + "," + std::to_string(b) + ")"); }
  void G(int32_t a, int32_t b) { calls.push_back("g(" + std::to_string(a) + "," + std::to_string(b) + ")"); }

  int tick = 0;
  std::string name;
  std::vector<std::string>* journal = nullptr;
  int killSelfOn = -1;
  int killOneOn = -1;
  int addOn = -1;
  int addId = 0;
  int addMs = 0;
  std::vector<std::string> fired;
  std::vector<std::string> calls;
};

// The fake clock: every tick hands the registry the given milliseconds.
void Ticks(std::vector<Ticker*> objects, const std::vector<int>& steps) {
  for (size_t i = 0; i < steps.size(); ++i) {
    for (Ticker* t : objects) t->tick = static_cast<int>(i);
    CGameObject::TickAllTimers(steps[i]);
  }
}

std::vector<std::string> V(std::initializer_list<const char*> items) {
  return std::vector<std::string>(items.begin(), items.end());
}

class GameObjectTest : public gstest::SharedTest {};

TEST_F(GameObjectTest, ANewObjectHasNoTimersAndIsOutsideTheRegistry) {
  Ticker t;
  EXPECT_TRUE(t.GetTimers().empty());
  EXPECT_EQ(t.GetObjectId(), 0);
  EXPECT_EQ(t.GetFlags(), 0u);
  EXPECT_FALSE(t.IsInTimerRegistry());
  EXPECT_EQ(t.GetDict().GetCount(), 0);
  EXPECT_EQ(t.GetRuntimeDict().GetCount(), 0);
  EXPECT_STREQ(t.GetClassType()->GetName(), "CGameObject");
}

TEST_F(GameObjectTest, TheClassIsRegisteredAsCGameObjectWithId1001) {
  EvClassType* type = EvClassType::FindByName("CGameObject");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->GetClassTypeID(), 1001);
  ev_base::EvObject* made = EvClassType::CreateInstanceByName("CGameObject");
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(&CGameObject::ms_classType));
  delete made;
}

TEST_F(GameObjectTest, ZeroMillisecondsOnAnUnknownTimerDoesNothing) {
  Ticker t;
  t.SetTimer(5, 0);
  EXPECT_TRUE(t.GetTimers().empty());
  EXPECT_FALSE(t.IsInTimerRegistry());
  EXPECT_EQ(t.GetFlags() & CGameObject::FLAG_IN_TIMER_REGISTRY, 0u);
}

TEST_F(GameObjectTest, ArmingTheSameIdTwiceKeepsOneEntryAndRestartsIt) {
  Ticker t;
  t.SetTimer(7, 100);
  Ticks({&t}, {60});
  ASSERT_EQ(t.FindTimer(7)->m_iRemaining, 40);
  t.SetTimer(7, 100);
  ASSERT_EQ(t.GetTimers().size(), 1u);
  EXPECT_EQ(t.FindTimer(7)->m_iRemaining, 100);
  EXPECT_TRUE(t.IsInTimerRegistry());
  EXPECT_EQ(t.GetFlags() & CGameObject::FLAG_IN_TIMER_REGISTRY, 1u);
}

// Interval 100: tick lengths and what remains after each, computed by hand
// from remaining -= elapsed, and += interval on a firing.
struct TickCase {
  const char* name;
  int interval;
  std::vector<int> steps;
  std::vector<std::string> fired;
  int remaining;
};

class TimerTickTest : public GameObjectTest, public ::testing::WithParamInterface<TickCase> {};

TEST_P(TimerTickTest, FiresAtMostOncePerTickAndCarriesTheOvershoot) {
  const TickCase& c = GetParam();
  Ticker t;
  t.SetTimer(3, c.interval);
  Ticks({&t}, c.steps);
  EXPECT_EQ(t.fired, c.fired);
  ASSERT_NE(t.FindTimer(3), nullptr);
  EXPECT_EQ(t.FindTimer(3)->m_iRemaining, c.remaining);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimerTickTest,
    ::testing::Values(
        TickCase{"Waits", 100, {40, 40}, {}, 20},
        TickCase{"ExactlyDue", 100, {100}, {"3@0"}, 100},
        TickCase{"EveryFrame", 100, {60, 60, 60, 60}, {"3@1", "3@3"}, 60},
        // 90 then 250: remaining 10, then -240 + 100 = -140; 16 ms ticks fire
        // again until it is positive: -56, 28.
        TickCase{"CatchesUp", 100, {90, 250, 16, 16}, {"3@1", "3@2", "3@3"}, 28}),
    [](const ::testing::TestParamInfo<TickCase>& i) { return std::string(i.param.name); });

TEST_F(GameObjectTest, AKilledTimerIsRemovedByTheNextTick) {
  Ticker t;
  t.SetTimer(2, 50);
  EXPECT_TRUE(t.KillTimer(2));
  EXPECT_FALSE(t.KillTimer(9));
  ASSERT_EQ(t.GetTimers().size(), 1u);
  Ticks({&t}, {100});
  EXPECT_TRUE(t.GetTimers().empty());
  EXPECT_TRUE(t.fired.empty());
  // Leaving the list does not leave the registry.
  EXPECT_TRUE(t.IsInTimerRegistry());
}

TEST_F(GameObjectTest, APausedTimerKeepsItsTimeAndIsNotRemovedWhenKilled) {
  Ticker t;
  t.SetTimer(4, 100);
  Ticks({&t}, {30});
  EXPECT_TRUE(t.EnableTimer(4, false));
  EXPECT_FALSE(t.EnableTimer(8, false));
  Ticks({&t}, {500});
  EXPECT_EQ(t.FindTimer(4)->m_iRemaining, 70);
  EXPECT_TRUE(t.KillTimer(4));
  Ticks({&t}, {500});
  ASSERT_NE(t.FindTimer(4), nullptr);
  // Re-arming activates it but leaves it paused.
  t.SetTimer(4, 100);
  EXPECT_EQ(t.FindTimer(4)->m_bActive, 1);
  EXPECT_EQ(t.FindTimer(4)->m_bEnabled, 0);
  Ticks({&t}, {500});
  EXPECT_TRUE(t.fired.empty());
  EXPECT_TRUE(t.EnableTimer(4, true));
  Ticks({&t}, {100});
  EXPECT_EQ(t.fired, V({"4@0"}));
}

TEST_F(GameObjectTest, ADestroyedObjectKeepsItsEntriesButNothingFires) {
  Ticker t;
  t.SetTimer(1, 10);
  t.SetTimer(2, 10);
  t.SetFlags(t.GetFlags() | CGameObject::FLAG_DESTROYED);
  Ticks({&t}, {50, 50});
  EXPECT_TRUE(t.fired.empty());
  EXPECT_EQ(t.GetTimers().size(), 2u);
  EXPECT_EQ(t.FindTimer(2)->m_iRemaining, 10);
}

TEST_F(GameObjectTest, ObjectsAreTickedInTheOrderTheyWereLinked) {
  Ticker a, b, c;
  std::vector<std::string> order;
  a.name = "a";
  b.name = "b";
  c.name = "c";
  for (Ticker* t : {&a, &b, &c}) t->journal = &order;
  b.SetTimer(1, 10);
  c.SetTimer(1, 10);
  a.SetTimer(1, 10);
  const int before = CGameObject::GetRegistryCount();
  EXPECT_EQ(before, 3);
  Ticks({&a, &b, &c}, {10});
  EXPECT_EQ(order, V({"b", "c", "a"}));
  // Re-arming a linked object keeps its place.
  b.SetTimer(1, 10);
  Ticks({&a, &b, &c}, {10});
  EXPECT_EQ(order, V({"b", "c", "a", "b"}));
}

TEST_F(GameObjectTest, ATimerKilledFromItsOwnCallbackFiresOnceAndIsRemoved) {
  Ticker t;
  t.killOneOn = 6;
  t.SetTimer(6, 20);
  t.SetTimer(8, 20);
  Ticks({&t}, {20, 20, 20});
  EXPECT_EQ(t.fired, V({"6@0", "8@0", "8@1", "8@2"}));
  EXPECT_EQ(t.FindTimer(6), nullptr);
}

TEST_F(GameObjectTest, KillingAllTimersFromACallbackEndsTheWalkSafely) {
  Ticker t, after;
  t.killSelfOn = 1;
  t.SetTimer(1, 10);
  t.SetTimer(2, 10);
  after.SetTimer(5, 10);
  Ticks({&t, &after}, {10, 10});
  // Timer 2 never fires: the clear came first. The next object still ticks.
  EXPECT_EQ(t.fired, V({"1@0"}));
  EXPECT_TRUE(t.GetTimers().empty());
  EXPECT_FALSE(t.IsInTimerRegistry());
  EXPECT_EQ(after.fired, V({"5@0", "5@1"}));
}

TEST_F(GameObjectTest, ATimerAddedDuringTheWalkIsCountedDownInTheSamePass) {
  Ticker t;
  t.addOn = 1;
  t.addId = 9;
  t.addMs = 5;
  t.SetTimer(1, 10);
  Ticks({&t}, {10});
  // Timer 9 was armed with 5 and then counted down by this tick's 10 ms.
  EXPECT_EQ(t.fired, V({"1@0", "9@0"}));
}

// The walk moves on from an object after its tick: one that a callback of
// the last member arms joins at the tail and is ticked in the same pass, also
// when the arming object then leaves the registry.
TEST_F(GameObjectTest, AnObjectArmedByTheLastMembersCallbackTicksInTheSamePass) {
  struct Arming : Ticker {
    Ticker* other = nullptr;
    bool leave = false;
    void OnTimer(int32_t id) override {
      Ticker::OnTimer(id);
      if (other) other->SetTimer(4, 5);
      other = nullptr;
      if (leave) KillAllTimers();
    }
  };
  for (bool leave : {false, true}) {
    SCOPED_TRACE(leave ? "the arming object leaves" : "the arming object stays");
    Ticker first;
    Arming last;
    Ticker armed;
    last.other = &armed;
    last.leave = leave;
    first.SetTimer(1, 10);
    last.SetTimer(1, 10);
    Ticks({&first, &last, &armed}, {10});
    EXPECT_EQ(first.fired, V({"1@0"}));
    EXPECT_EQ(last.fired, V({"1@0"}));
    // Armed with 5 and counted down by this tick's 10 ms.
    EXPECT_EQ(armed.fired, V({"4@0"}));
  }
}

TEST_F(GameObjectTest, TheLastDelayedCallReplacesTheFirstAndRunsOnce) {
  Ticker t;
  t.SetDelayedCall(&Ticker::F, 300, 1, 2);
  t.SetDelayedCall(&Ticker::G, 50, 3, 4);
  Ticks({&t}, {49});
  EXPECT_TRUE(t.calls.empty());
  Ticks({&t}, {1, 300, 300});
  EXPECT_EQ(t.calls, V({"g(3,4)"}));
}

TEST_F(GameObjectTest, DestructionLeavesTheRegistry) {
  const int before = CGameObject::GetRegistryCount();
  {
    Ticker t;
    t.SetTimer(1, 10);
    EXPECT_EQ(CGameObject::GetRegistryCount(), before + 1);
  }
  EXPECT_EQ(CGameObject::GetRegistryCount(), before);
  CGameObject::TickAllTimers(10);
}

TEST_F(GameObjectTest, AnObjectDeletedByAnotherDuringTheWalkIsNotVisited) {
  struct Killer : Ticker {
    Ticker* victim = nullptr;
    void OnTimer(int32_t id) override {
      Ticker::OnTimer(id);
      delete victim;
      victim = nullptr;
    }
  };
  Killer k;
  Ticker* victim = new Ticker();
  k.victim = victim;
  k.SetTimer(1, 10);
  victim->SetTimer(1, 10);
  CGameObject::TickAllTimers(10);
  EXPECT_EQ(k.fired.size(), 1u);
  EXPECT_EQ(k.victim, nullptr);
}

TEST_F(GameObjectTest, DefaultHooksAnswerAsTheBaseDoes) {
  CGameObject o;
  EXPECT_TRUE(o.Init(11, 22));
  EXPECT_EQ(o.GetInitValue1(), 11);
  EXPECT_EQ(o.GetInitValue2(), 22);
  ev_base::EvDict record;
  EXPECT_TRUE(o.Load(record));
  EXPECT_TRUE(o.Save(record));
  o.OnTimer(5);  // ignored
}

}  // namespace
