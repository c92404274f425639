#include <gtest/gtest.h>
#include <evplat/win32/kernel.h>

#include <cstring>
#include <ctime>
#include <string>

#include "base/core/ev_clock.h"
#include "sdk/base/base_test_support.h"
#include "sdk/base/text_match.h"

using evtest::LocalTimeOf;

namespace {

// Puts the clock base back after a test moved it.
class ClockBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_seconds = EvClockBaseSeconds;
    m_tick = EvClockBaseTick;
  }
  void TearDown() override {
    EvClockBaseSeconds = m_seconds;
    EvClockBaseTick = m_tick;
  }
  int64_t m_seconds = 0;
  uint32_t m_tick = 0;
};

struct MsSinceCase {
  int32_t seconds, ms, earlierSeconds, earlierMs, expected;
};

class MsSinceTest : public ::testing::TestWithParam<MsSinceCase> {};

TEST_P(MsSinceTest, CountsMilliseconds) {
  const MsSinceCase& c = GetParam();
  EvClock clock;
  clock.m_seconds = c.seconds;
  clock.m_milliseconds = c.ms;
  EXPECT_EQ(clock.MsSince(c.earlierSeconds, c.earlierMs), c.expected);
}

INSTANTIATE_TEST_SUITE_P(All, MsSinceTest,
                         ::testing::Values(MsSinceCase{100, 250, 100, 250, 0},
                                           MsSinceCase{101, 100, 100, 900, 200},
                                           MsSinceCase{105, 0, 100, 0, 5000},
                                           MsSinceCase{100, 0, 101, 500, -1500}));

TEST(Clock, ToSecondsAddsTheMilliseconds) {
  EvClock clock;
  clock.m_seconds = 12;
  clock.m_milliseconds = 345;
  EXPECT_DOUBLE_EQ(clock.ToSeconds(), 12.345);
  EXPECT_EQ(clock.MsSince(clock), 0);
}

TEST_F(ClockBaseTest, AdvancesFromTheBase) {
  EvClockBaseSeconds = 1000;
  EvClockBaseTick = timeGetTime() - 2500;
  EvClock clock;
  clock.Update();
  EXPECT_GE(clock.m_seconds, 1002);
  EXPECT_GE(clock.MsSince(1000, 0), 2500);
  EXPECT_GE(clock.m_milliseconds, 0);
  EXPECT_LE(clock.m_milliseconds, 999);
  // No re-base happened: the base stays where it was put.
  EXPECT_EQ(EvClockBaseSeconds, 1000);
}

TEST_F(ClockBaseTest, RebasesWhenTheDifferenceTurnsNegative) {
  // A base in the future of the counter (as after a wrap).
  EvClockBaseSeconds = 1000;
  uint32_t future = timeGetTime() + 60000;
  EvClockBaseTick = future;
  EvClock clock;
  clock.Update();
  EXPECT_EQ(clock.m_milliseconds, 0);
  EXPECT_NE(EvClockBaseTick, future);
  EXPECT_EQ(clock.m_seconds, static_cast<int32_t>(EvClockBaseSeconds));
  EXPECT_GT(EvClockBaseSeconds, 1000);
  EXPECT_LE(EvClockBaseSeconds, static_cast<int64_t>(time(nullptr)));
}

TEST_F(ClockBaseTest, RebasesWhenTheBaseIsMoreThanTwoToTheThirtyOneAgo) {
  EvClockBaseSeconds = 1000;
  EvClockBaseTick = timeGetTime() - 0x80000000u - 10u;
  EvClock clock;
  clock.Update();
  EXPECT_EQ(clock.m_milliseconds, 0);
  EXPECT_GT(EvClockBaseSeconds, 1000);
}

TEST(Clock, UpdateNowFillsTheCompanions) {
  EvUpdateNow();
  EXPECT_DOUBLE_EQ(EvNowSeconds, EvNow.ToSeconds());
  int64_t now = EvGetTime();
  EXPECT_LE(static_cast<int64_t>(EvNowTime), now);
  EXPECT_GE(static_cast<int64_t>(EvNowTime), now - 5);
}

struct SleepCase {
  float seconds;
  int ms;
};

class SleepSecondsTest : public ::testing::TestWithParam<SleepCase> {};

TEST_P(SleepSecondsTest, TruncatesTowardZero) {
  EXPECT_EQ(EvSleepSecondsToMs(GetParam().seconds), GetParam().ms);
}

INSTANTIATE_TEST_SUITE_P(All, SleepSecondsTest,
                         ::testing::Values(SleepCase{0.0019f, 1}, SleepCase{0.0009f, 0},
                                           SleepCase{1.5f, 1500}, SleepCase{0.0f, 0},
                                           // A negative time never becomes a huge sleep.
                                           SleepCase{-1.0f, 0}));

TEST(LocalTime, SetTimeBreaksDownLocalTime) {
  time_t t = LocalTimeOf(2009, 3, 4, 5, 6, 7);
  EvLocalTime lt;
  lt.m_milliseconds = 77;
  EXPECT_TRUE(lt.SetTime(static_cast<uint32_t>(t)));
  EXPECT_EQ(lt.m_year, 2009);
  EXPECT_EQ(lt.m_month, 3);
  EXPECT_EQ(lt.m_day, 4);
  EXPECT_EQ(lt.m_weekday, 3);  // a Wednesday
  EXPECT_EQ(lt.m_hour, 5);
  EXPECT_EQ(lt.m_minute, 6);
  EXPECT_EQ(lt.m_second, 7);
  EXPECT_EQ(lt.m_milliseconds, 0);

  EvLocalTime fromTime(static_cast<uint32_t>(t));
  EXPECT_EQ(fromTime.m_year, 2009);
  EXPECT_EQ(fromTime.m_second, 7);
  EvLocalTime named = EvLocalTime::EvLocalTimeFromTime(static_cast<uint32_t>(t));
  EXPECT_EQ(named.m_year, 2009);
  EXPECT_EQ(named.m_weekday, 3);
  EXPECT_EQ(named.m_minute, 6);
}

TEST(LocalTime, UpdateGivesTheCurrentDate) {
  EvLocalTime lt;
  lt.Update();
  time_t now = time(nullptr);
  struct tm broken;
  localtime_r(&now, &broken);
  EXPECT_EQ(lt.m_year, broken.tm_year + 1900);
  EXPECT_GE(lt.m_month, 1);
  EXPECT_LE(lt.m_month, 12);
  EXPECT_GE(lt.m_weekday, 0);
  EXPECT_LE(lt.m_weekday, 6);
  EXPECT_LE(lt.m_milliseconds, 999);
}

TEST(LocalTime, CalendarConstants) {
  EvLocalTime newYear(static_cast<uint32_t>(EvTimeOf2026));
  EXPECT_EQ(newYear.m_year, 2026);
  EXPECT_EQ(newYear.m_month, 1);
  EXPECT_EQ(newYear.m_day, 1);
  EXPECT_EQ(newYear.m_hour + newYear.m_minute + newYear.m_second, 0);
  EXPECT_EQ(EvTimeOf1900, -1);
}

TEST(LocalTime, TimeTextHasTheFixedShape) {
  std::string text = EvTimeText();
  ASSERT_EQ(text.size(), 25u) << text;
  EXPECT_TRUE(evtest::MatchesWhole(
      text, "(Sun|Mon|Tue|Wed|Thu|Fri|Sat) "
            "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-3][0-9] "
            "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}\n"))
      << text;
}

}  // namespace
