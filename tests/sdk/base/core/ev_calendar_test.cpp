#include "base/core/ev_calendar.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_command.h"
#include "base/core/ev_time.h"
#include "sdk/base/base_test_support.h"

using ev_base::EvCalendar;
using ev_base::EvCalendarEvent;

namespace {

// Seconds of a UTC+8 wall-clock time, worked out from the UTC calendar.
uint32_t China(int y, int mo, int d, int h, int mi, int s) {
  struct tm t = {};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  return static_cast<uint32_t>(timegm(&t) - 8 * 3600);
}

struct Transition {
  bool begin;
  int32_t id;
  uint32_t time;
  std::string command;
  bool operator==(const Transition& o) const {
    return begin == o.begin && id == o.id && time == o.time && command == o.command;
  }
};

std::ostream& operator<<(std::ostream& out, const Transition& t) {
  return out << (t.begin ? "begin " : "end ") << t.id << " at " << t.time << " '" << t.command << "'";
}

// Keeps every begin, end and removal instead of queuing commands.
class RecordingCalendar : public EvCalendar {
 public:
  void OnBegin(EvCalendarEvent* e, uint32_t time, const char* command) override {
    seen.push_back(Transition{true, e->GetId(), time, command});
  }
  void OnEnd(EvCalendarEvent* e, uint32_t time, const char* command) override {
    seen.push_back(Transition{false, e->GetId(), time, command});
  }
  void OnRemove(EvCalendarEvent* e) override { removed.push_back(e->GetId()); }

  std::vector<Transition> seen;
  std::vector<int32_t> removed;
};

class CalendarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = getenv("TZ");
    m_hadTz = tz != nullptr;
    if (tz) m_oldTz = tz;
    setenv("TZ", "CST-8", 1);
    tzset();
  }
  void TearDown() override {
    if (m_hadTz)
      setenv("TZ", m_oldTz.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

  static EvCalendarEvent* Add(EvCalendar& cal, int32_t id, uint32_t start, uint32_t duration) {
    EvCalendarEvent* e = cal.AddEvent(start, false);
    e->SetId(id);
    e->SetDuration(duration);
    e->SetBeginCommand(("begin " + std::to_string(id)).c_str());
    e->SetEndCommand(("end " + std::to_string(id)).c_str());
    return e;
  }
  // Ticks from..to inclusive in steps.
  static void TickRange(EvCalendar& cal, uint32_t from, uint32_t to, uint32_t step) {
    for (uint32_t t = from; t <= to; t += step) cal.Tick(t);
  }
  static std::vector<Transition> Window(int32_t id, uint32_t begin, uint32_t end) {
    return {Transition{true, id, begin, "begin " + std::to_string(id)},
            Transition{false, id, end, "end " + std::to_string(id)}};
  }
  static void Append(std::vector<Transition>& to, const std::vector<Transition>& more) {
    to.insert(to.end(), more.begin(), more.end());
  }

  bool m_hadTz = false;
  std::string m_oldTz;
};

TEST_F(CalendarTest, DailyNextOccurrenceInsideAndAfterTheWindow) {
  RecordingCalendar cal;
  EvCalendarEvent* e = Add(cal, 1, China(2010, 5, 1, 10, 0, 0), 3600);
  e->SetOncePerDays(1);
  e->SetInterval(60);
  EXPECT_EQ(e->NextOccurrence(China(2010, 5, 3, 10, 30, 0), false), China(2010, 5, 3, 10, 30, 0));
  EXPECT_EQ(e->NextOccurrence(China(2010, 5, 3, 11, 30, 0), false), China(2010, 5, 4, 10, 0, 0));
  EXPECT_EQ(e->NextOccurrence(China(2010, 4, 1, 0, 0, 0), false), China(2010, 5, 1, 10, 0, 0));
  // Outside the report the next window start counts: 30 intervals of 60 s have passed.
  e->SetReportInside(false);
  EXPECT_EQ(e->NextOccurrence(China(2010, 5, 3, 10, 30, 0), false), China(2010, 5, 3, 10, 31, 0));
}

TEST_F(CalendarTest, TheWindowTestFindsTheNextWindowOfAnOccurrence) {
  RecordingCalendar cal;
  uint32_t start = China(2010, 5, 1, 10, 0, 0);
  EvCalendarEvent* e = Add(cal, 1, start, 60);
  e->SetCount(2);
  e->SetInterval(600);
  EXPECT_EQ(e->NextOccurrence(start + 700, false), start + 1200);
  EXPECT_EQ(e->NextOccurrence(start + 630, false), start + 630);
  EXPECT_EQ(e->GetSpan(), 1260u);
  EXPECT_FALSE(e->IsExpired());
  EXPECT_EQ(e->NextOccurrence(start + 1260, false), 0u);
  EXPECT_TRUE(e->IsExpired());
}

TEST_F(CalendarTest, MonthlyEveryThreeMonths) {
  RecordingCalendar cal;
  EvCalendarEvent* e = Add(cal, 1, China(2010, 1, 10, 12, 0, 0), 3600);
  e->SetEveryMonths(3);
  EXPECT_EQ(e->NextOccurrence(China(2010, 4, 5, 0, 0, 0), false), China(2010, 4, 10, 12, 0, 0));
  EXPECT_EQ(e->NextOccurrence(China(2010, 4, 20, 0, 0, 0), false), China(2010, 7, 10, 12, 0, 0));
  EXPECT_EQ(e->NextOccurrence(China(2010, 11, 1, 0, 0, 0), false), China(2011, 1, 10, 12, 0, 0));
}

TEST_F(CalendarTest, YearlyEveryTwoYears) {
  RecordingCalendar cal;
  EvCalendarEvent* e = Add(cal, 1, China(2010, 3, 1, 8, 0, 0), 60);
  e->SetEveryYears(2);
  EXPECT_EQ(e->NextOccurrence(China(2011, 1, 1, 0, 0, 0), false), China(2012, 3, 1, 8, 0, 0));
  EXPECT_EQ(e->NextOccurrence(China(2012, 2, 1, 0, 0, 0), false), China(2012, 3, 1, 8, 0, 0));
  EXPECT_EQ(e->NextOccurrence(China(2012, 3, 1, 8, 0, 30), false), China(2012, 3, 1, 8, 0, 30));
  EXPECT_EQ(e->NextOccurrence(China(2012, 3, 1, 9, 0, 0), false), China(2014, 3, 1, 8, 0, 0));
}

TEST_F(CalendarTest, WindowsThatSpanMidnightBeginAndEndOncePerDay) {
  RecordingCalendar cal;
  EvCalendarEvent* e = Add(cal, 7, China(2010, 5, 1, 23, 30, 0), 3600);
  e->SetOncePerDays(1);
  TickRange(cal, China(2010, 5, 1, 23, 0, 0), China(2010, 5, 3, 2, 0, 0), 60);
  std::vector<Transition> expected;
  Append(expected, Window(7, China(2010, 5, 1, 23, 30, 0), China(2010, 5, 2, 0, 30, 0)));
  Append(expected, Window(7, China(2010, 5, 2, 23, 30, 0), China(2010, 5, 3, 0, 30, 0)));
  EXPECT_EQ(cal.seen, expected);
  EXPECT_EQ(cal.GetEventCount(), 1);
}

TEST_F(CalendarTest, AMonthlyWindowAcrossTheMonthEnd) {
  RecordingCalendar cal;
  EvCalendarEvent* e = Add(cal, 3, China(2010, 1, 31, 20, 0, 0), 6 * 3600);
  e->SetEveryMonths(1);
  TickRange(cal, China(2010, 1, 31, 18, 0, 0), China(2010, 2, 1, 6, 0, 0), 300);
  EXPECT_EQ(cal.seen, Window(3, China(2010, 1, 31, 20, 0, 0), China(2010, 2, 1, 2, 0, 0)));
  // One month on from 31 January is 31 February, which the calendar reads as 3 March.
  EXPECT_EQ(e->GetCurrent(), China(2010, 3, 3, 20, 0, 0));
}

TEST_F(CalendarTest, AYearlyWindowAcrossTheYearEnd) {
  RecordingCalendar cal;
  EvCalendarEvent* e = Add(cal, 4, China(2010, 12, 31, 22, 0, 0), 4 * 3600);
  e->SetEveryYears(1);
  TickRange(cal, China(2010, 12, 31, 21, 0, 0), China(2011, 1, 1, 3, 0, 0), 120);
  TickRange(cal, China(2011, 12, 31, 21, 0, 0), China(2012, 1, 1, 3, 0, 0), 120);
  std::vector<Transition> expected;
  Append(expected, Window(4, China(2010, 12, 31, 22, 0, 0), China(2011, 1, 1, 2, 0, 0)));
  Append(expected, Window(4, China(2011, 12, 31, 22, 0, 0), China(2012, 1, 1, 2, 0, 0)));
  EXPECT_EQ(cal.seen, expected);
}

TEST_F(CalendarTest, SeveralWindowsOfOneOccurrenceEachBeginAndEndOnce) {
  RecordingCalendar cal;
  EvCalendarEvent* e = Add(cal, 5, China(2010, 5, 1, 10, 0, 0), 60);
  e->SetOncePerDays(1);
  e->SetCount(2);
  e->SetInterval(600);
  TickRange(cal, China(2010, 5, 1, 9, 0, 0), China(2010, 5, 1, 11, 0, 0), 20);
  std::vector<Transition> expected;
  for (int k = 0; k < 3; ++k)
    Append(expected, Window(5, China(2010, 5, 1, 10, 10 * k, 0), China(2010, 5, 1, 10, 10 * k + 1, 0)));
  EXPECT_EQ(cal.seen, expected);
}

TEST_F(CalendarTest, WeeklyOnChosenWeekdays) {
  RecordingCalendar cal;
  // 2010-05-03 is a Monday.
  EvCalendarEvent* e = Add(cal, 6, China(2010, 5, 3, 9, 0, 0), 3600);
  e->SetEveryWeeks(1, false, true, false, true, false, false, false);
  EXPECT_EQ(e->GetWeekdays(), (1u << 1) | (1u << 3));
  TickRange(cal, China(2010, 5, 3, 0, 0, 0), China(2010, 5, 16, 23, 0, 0), 600);
  std::vector<Transition> expected;
  for (int day : {3, 5, 10, 12})
    Append(expected, Window(6, China(2010, 5, day, 9, 0, 0), China(2010, 5, day, 10, 0, 0)));
  EXPECT_EQ(cal.seen, expected);
}

TEST_F(CalendarTest, EveryOtherWeekSkipsTheWeekBetween) {
  RecordingCalendar cal;
  EvCalendarEvent* e = Add(cal, 8, China(2010, 5, 3, 9, 0, 0), 60);
  e->SetEveryWeeks(2, false, false, false, false, false, true, false);  // Fridays
  EXPECT_EQ(e->NextOccurrence(China(2010, 5, 3, 12, 0, 0), false), China(2010, 5, 7, 9, 0, 0));
  EXPECT_EQ(e->NextOccurrence(China(2010, 5, 8, 12, 0, 0), false), China(2010, 5, 21, 9, 0, 0));
}

// Rules from the server may ask for any count of days, weeks, months or
// years: a cycle too long for the 32-bit seconds ends the event after its
// first occurrence instead of wrapping (or dividing by a wrapped zero).
struct LongCycle {
  const char* what;
  int recurrence;  // 1 daily, 2 weekly (Fridays), 3 monthly, 4 yearly
  int32_t every;
};

class CalendarLongCycleTest : public CalendarTest, public ::testing::WithParamInterface<LongCycle> {};

TEST_P(CalendarLongCycleTest, TheFirstOccurrenceRunsThenTheEventEnds) {
  const LongCycle& c = GetParam();
  RecordingCalendar cal;
  // 2010-04-09 is a Friday.
  const uint32_t start = China(2010, 4, 9, 9, 0, 0);
  EvCalendarEvent* e = Add(cal, 40, start, 3600);
  if (c.recurrence == 1) e->SetOncePerDays(c.every);
  if (c.recurrence == 2) e->SetEveryWeeks(c.every, false, false, false, false, false, true, false);
  if (c.recurrence == 3) e->SetEveryMonths(c.every);
  if (c.recurrence == 4) e->SetEveryYears(c.every);
  EXPECT_EQ(e->NextOccurrence(China(2010, 4, 9, 8, 0, 0), false), start) << c.what;
  // Inside the window: the query time itself, except for the monthly rule,
  // which looks at the next occurrence only, and there is none.
  const bool monthly = c.recurrence == 3;
  EXPECT_EQ(e->NextOccurrence(China(2010, 4, 9, 9, 30, 0), false), monthly ? 0u : China(2010, 4, 9, 9, 30, 0))
      << c.what;
  EXPECT_EQ(e->IsExpired(), monthly) << c.what;
  EXPECT_EQ(e->NextOccurrence(China(2010, 4, 10, 0, 0, 0), false), 0u) << c.what;
  EXPECT_TRUE(e->IsExpired()) << c.what;

  RecordingCalendar ticked;
  EvCalendarEvent* f = Add(ticked, 41, start, 3600);
  if (c.recurrence == 1) f->SetOncePerDays(c.every);
  if (c.recurrence == 2) f->SetEveryWeeks(c.every, false, false, false, false, false, true, false);
  if (c.recurrence == 3) f->SetEveryMonths(c.every);
  if (c.recurrence == 4) f->SetEveryYears(c.every);
  TickRange(ticked, China(2010, 4, 9, 8, 0, 0), China(2010, 4, 9, 11, 0, 0), 600);
  EXPECT_EQ(ticked.seen, Window(41, start, China(2010, 4, 9, 10, 0, 0))) << c.what;
  EXPECT_EQ(ticked.GetEventCount(), 0) << c.what;
  EXPECT_EQ(ticked.removed, std::vector<int32_t>{41}) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, CalendarLongCycleTest,
    ::testing::Values(LongCycle{"every 49711 days (the period wraps 32 bits)", 1, 49711},
                      LongCycle{"every 2^31 - 1 days", 1, 2147483647},
                      LongCycle{"every 2^25 weeks (the period wraps to 0)", 2, 33554432},
                      LongCycle{"every 2^31 - 1 weeks", 2, 2147483647},
                      LongCycle{"every 2^31 - 1 months", 3, 2147483647},
                      LongCycle{"every 2^31 - 1 years", 4, 2147483647}));

TEST_F(CalendarTest, ALongWeeklyCycleStillGivesTheDaysOfItsFirstWeek) {
  RecordingCalendar cal;
  // 2010-05-03 is a Monday: Monday and Thursday of that week, then nothing.
  EvCalendarEvent* e = Add(cal, 42, China(2010, 5, 3, 9, 0, 0), 600);
  e->SetEveryWeeks(33554432, false, true, false, false, true, false, false);
  EXPECT_EQ(e->NextOccurrence(China(2010, 5, 3, 12, 0, 0), false), China(2010, 5, 6, 9, 0, 0));
  EXPECT_EQ(e->NextOccurrence(China(2010, 5, 6, 12, 0, 0), false), 0u);
  EXPECT_TRUE(e->IsExpired());
}

TEST_F(CalendarTest, AnEventWithoutDurationBeginsWithoutAnEnd) {
  RecordingCalendar cal;
  EvCalendarEvent* e = Add(cal, 9, China(2010, 5, 1, 12, 0, 0), 0);
  e->SetOncePerDays(1);
  TickRange(cal, China(2010, 5, 1, 11, 0, 0), China(2010, 5, 2, 13, 0, 0), 60);
  std::vector<Transition> expected = {Transition{true, 9, China(2010, 5, 1, 12, 0, 0), "begin 9"},
                                      Transition{true, 9, China(2010, 5, 2, 12, 0, 0), "begin 9"}};
  EXPECT_EQ(cal.seen, expected);
}

TEST_F(CalendarTest, AnEventPastItsEndIsRemovedAtTheNextTick) {
  RecordingCalendar cal;
  EvCalendarEvent* e = Add(cal, 10, China(2010, 5, 1, 12, 0, 0), 60);
  e->SetOncePerDays(1);
  e->SetEnd(China(2010, 5, 3, 0, 0, 0));
  cal.Tick(China(2010, 5, 2, 0, 0, 0));
  EXPECT_EQ(cal.GetEventCount(), 1);
  cal.Tick(China(2010, 5, 3, 0, 0, 1));
  EXPECT_EQ(cal.GetEventCount(), 0);
  EXPECT_EQ(cal.removed, std::vector<int32_t>{10});
  EXPECT_TRUE(cal.seen.empty());
}

TEST_F(CalendarTest, AOnceEventStartedNowBeginsAtOnceThenExpires) {
  RecordingCalendar cal;
  uint32_t start = China(2010, 5, 1, 12, 0, 0);
  EvCalendarEvent* e = cal.AddEvent(start, true);
  e->SetId(11);
  e->SetDuration(600);
  e->SetReportInside(false);
  uint32_t now = start + 3600;
  // The past occurrence is taken and begins at once; its window is over already.
  EXPECT_EQ(e->Update(now), start + 600);
  EXPECT_TRUE(e->IsRunning());
  EXPECT_EQ(e->GetStartedMarker(), now + 1);
  cal.Tick(now + 1);
  std::vector<Transition> expected = {Transition{true, 11, now, ""}, Transition{false, 11, now + 1, ""}};
  EXPECT_EQ(cal.seen, expected);
  EXPECT_EQ(cal.GetEventCount(), 0) << "the once event has no further window";
}

TEST_F(CalendarTest, RemovingARunningEventEndsItFirst) {
  RecordingCalendar cal;
  EvCalendarEvent* e = Add(cal, 12, China(2010, 5, 1, 12, 0, 0), 600);
  e->SetOncePerDays(1);
  cal.Tick(China(2010, 5, 1, 12, 0, 0));
  ASSERT_TRUE(e->IsRunning());
  EXPECT_EQ(cal.FindEvent(12), e);
  EXPECT_EQ(cal.FindEvent(13), nullptr);
  cal.RemoveEvent(12);
  ASSERT_EQ(cal.seen.size(), 2u);
  EXPECT_FALSE(cal.seen[1].begin);
  EXPECT_EQ(cal.seen[1].time, EvNowTime);
  EXPECT_EQ(cal.removed, std::vector<int32_t>{12});
  EXPECT_EQ(cal.GetEventCount(), 0);
}

TEST_F(CalendarTest, DayListsGiveTheWindowsOfOneDateAndLeaveTheSchedule) {
  RecordingCalendar cal;
  EvCalendarEvent* e = Add(cal, 14, China(2010, 5, 1, 10, 0, 0), 60);
  e->SetOncePerDays(1);
  e->SetCount(2);
  e->SetInterval(600);
  cal.Tick(China(2010, 5, 2, 5, 0, 0));
  uint32_t current = e->GetCurrent();
  ASSERT_EQ(current, China(2010, 5, 2, 10, 0, 0));
  int n = 0;
  const uint32_t* starts = e->GetStartsOnDay(China(2010, 5, 2, 0, 0, 0), &n);
  ASSERT_EQ(n, 3);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(starts[k], China(2010, 5, 2, 10, 10 * k, 0));
  const uint32_t* ends = e->GetEndsOnDay(China(2010, 5, 2, 0, 0, 0), &n);
  ASSERT_EQ(n, 3);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(ends[k], China(2010, 5, 2, 10, 10 * k + 1, 0));
  EXPECT_EQ(e->GetCurrent(), current);
  EXPECT_FALSE(e->IsExpired());
}

TEST_F(CalendarTest, ListingADayAfterAOnceEventDoesNotExpireIt) {
  RecordingCalendar cal;
  EvCalendarEvent* e = Add(cal, 15, China(2010, 5, 2, 10, 0, 0), 60);
  cal.Tick(China(2010, 5, 2, 5, 0, 0));
  int n = -1;
  e->GetStartsOnDay(China(2010, 5, 3, 0, 0, 0), &n);
  EXPECT_EQ(n, 0);
  EXPECT_FALSE(e->IsExpired());
  TickRange(cal, China(2010, 5, 2, 9, 0, 0), China(2010, 5, 2, 11, 0, 0), 60);
  EXPECT_EQ(cal.seen, Window(15, China(2010, 5, 2, 10, 0, 0), China(2010, 5, 2, 10, 1, 0)));
}

TEST_F(CalendarTest, VisitingStopsAtTheFirstVisitorThatAnswersTrue) {
  struct Seen : ev_base::EvCalendarVisitContext {
    std::vector<int32_t> ids;
  };
  RecordingCalendar cal;
  for (int id = 1; id <= 4; ++id) Add(cal, id, 1000, 10);
  ev_base::SmartPtr<ev_base::EvCalendarVisitContext> context(new Seen());
  bool stopped = cal.Visit(
      [](EvCalendarEvent* e, ev_base::EvCalendarVisitContext* c) {
        static_cast<Seen*>(c)->ids.push_back(e->GetId());
        return e->GetId() == 3;
      },
      context);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(static_cast<Seen*>(context.Get())->ids, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_FALSE(cal.Visit([](EvCalendarEvent*, ev_base::EvCalendarVisitContext*) { return false; },
                         context));
}

TEST_F(CalendarTest, TextsAreCutAt255Bytes) {
  RecordingCalendar cal;
  EvCalendarEvent* e = cal.AddEvent(1000, false);
  std::string longText(400, 'a');
  e->SetName(longText.c_str());
  EXPECT_EQ(std::string(e->GetName()), longText.substr(0, 255));
  e->SetName(nullptr);
  EXPECT_STREQ(e->GetName(), "");
  EXPECT_EQ(e->GetId(), -1);
}

// ---- the command queue and bad entries --------------------------------------------

int g_commandRuns = 0;
std::vector<std::string> g_commandTexts;
bool CountCommand(EvCommandArgs* args, ev_base::SmartPtr<ev_base::EvLog>) {
  ++g_commandRuns;
  g_commandTexts.push_back(args->count > 0 ? args->args[0] : "");
  return true;
}

class EnabledCalendar : public EvCalendar {
 public:
  EnabledCalendar() { SetEnabled(true); }
};

class CalendarBaseTest : public evtest::StartedBaseTest {
 protected:
  CalendarBaseTest() : StartedBaseTest("+[base.engine]\n[base]\nName=caltest\n") {}
  void SetUp() override {
    StartedBaseTest::SetUp();
    const char* tz = getenv("TZ");
    m_hadTz = tz != nullptr;
    if (tz) m_oldTz = tz;
    setenv("TZ", "CST-8", 1);
    tzset();
    g_commandRuns = 0;
    g_commandTexts.clear();
    EvGetBase()->GetCommandMgr()->RegisterCommand("caltest", CountCommand, "caltest", 0);
  }
  void TearDown() override {
    if (m_hadTz)
      setenv("TZ", m_oldTz.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
    StartedBaseTest::TearDown();
  }
  bool m_hadTz = false;
  std::string m_oldTz;
};

TEST_F(CalendarBaseTest, BeginAndEndCommandsAreQueuedOncePerWindow) {
  EnabledCalendar cal;
  EvCalendarEvent* e = cal.AddEvent(China(2010, 5, 1, 12, 0, 0), false);
  e->SetOncePerDays(1);
  e->SetDuration(120);
  e->SetBeginCommand("caltest open");
  e->SetEndCommand("caltest close");
  ev_base::EvCommandMgrInst* manager = EvGetBase()->GetCommandMgr();
  for (uint32_t t = China(2010, 5, 1, 11, 58, 0); t <= China(2010, 5, 1, 12, 5, 0); t += 10) cal.Tick(t);
  EXPECT_EQ(g_commandRuns, 0) << "queued, not run";
  EXPECT_EQ(manager->GetQueuedCount(), 2);
  manager->RunQueued();
  EXPECT_EQ(g_commandTexts, (std::vector<std::string>{"open", "close"}));
}

TEST_F(CalendarBaseTest, ADisabledCalendarQueuesNothing) {
  EvCalendar cal;
  EvCalendarEvent* e = cal.AddEvent(China(2010, 5, 1, 12, 0, 0), false);
  e->SetBeginCommand("caltest open");
  cal.Tick(China(2010, 5, 1, 12, 0, 0));
  EXPECT_EQ(EvGetBase()->GetCommandMgr()->GetQueuedCount(), 0);
}

struct BadEntry {
  const char* what;
  uint32_t start;
  uint32_t end;
  int recurrence;   // 1 daily, 2 weekly, 3 monthly, 4 yearly, 5 weekly on no day, else once
  int every;
  const char* reason;
};

class CalendarBadEntryTest : public CalendarBaseTest, public ::testing::WithParamInterface<BadEntry> {};

TEST_P(CalendarBadEntryTest, ExpiresAtItsFirstTickWithOneLine) {
  const BadEntry& c = GetParam();
  RecordingCalendar cal;
  EvCalendarEvent* e = cal.AddEvent(c.start, false);
  e->SetId(21);
  e->SetName("bad");
  e->SetEnd(c.end);
  e->SetDuration(60);
  if (c.recurrence == 1) e->SetOncePerDays(c.every);
  if (c.recurrence == 2) e->SetEveryWeeks(c.every, true, true, true, true, true, true, true);
  if (c.recurrence == 5) e->SetEveryWeeks(1, false, false, false, false, false, false, false);
  if (c.recurrence == 3) e->SetEveryMonths(c.every);
  if (c.recurrence == 4) e->SetEveryYears(c.every);
  cal.Tick(China(2010, 5, 1, 12, 0, 0));
  EXPECT_EQ(cal.GetEventCount(), 0) << c.what;
  EXPECT_TRUE(cal.seen.empty()) << c.what;
  ASSERT_EQ(m_seen.size(), 1u) << c.what;
  EXPECT_EQ(m_seen[0].m_category, "Event");
  EXPECT_EQ(m_seen[0].m_message, std::string("EvCalendar: event 21 'bad' cannot be scheduled: ") + c.reason + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Entries, CalendarBadEntryTest,
    ::testing::Values(
        BadEntry{"a start that did not parse", 0xFFFFFFFFu, 0, 0, 0, "its start is not a date"},
        BadEntry{"an end before the start", 1300000000u, 1200000000u, 1, 1, "it ends before it starts"},
        BadEntry{"every 0 days", 1200000000u, 0, 1, 0, "it recurs every 0"},
        BadEntry{"every 0 weeks", 1200000000u, 0, 2, 0, "it recurs every 0"},
        BadEntry{"every -1 months", 1200000000u, 0, 3, -1, "it recurs every 0"},
        BadEntry{"every 0 years", 1200000000u, 0, 4, 0, "it recurs every 0"},
        BadEntry{"a week without any window", 1200000000u, 0, 5, 1, "it has no weekday"}));

TEST_F(CalendarTest, WindowsWithoutAnIntervalOrLengthAreDefined) {
  RecordingCalendar cal;
  uint32_t start = China(2010, 5, 1, 12, 0, 0);
  EvCalendarEvent* e = Add(cal, 30, start, 60);
  e->SetOncePerDays(1);
  e->SetCount(3);
  e->SetInterval(0);
  EXPECT_EQ(e->NextOccurrence(start + 30, false), start + 30);
  e->SetReportInside(false);
  EXPECT_EQ(e->NextOccurrence(start + 30, false), start);
  EvCalendarEvent* empty = Add(cal, 31, start, 0);
  empty->SetOncePerDays(1);
  EXPECT_EQ(empty->NextOccurrence(start + 30, false), start + 86400);
  TickRange(cal, start - 60, start + 200, 10);
  // The empty window begins once; the one without interval once, ending after 60 s.
  int begins30 = 0, ends30 = 0, begins31 = 0;
  for (const Transition& t : cal.seen) {
    if (t.id == 30) (t.begin ? begins30 : ends30)++;
    if (t.id == 31 && t.begin) ++begins31;
  }
  EXPECT_EQ(begins30, 1);
  EXPECT_EQ(ends30, 1);
  EXPECT_EQ(begins31, 1);
}

}  // namespace
