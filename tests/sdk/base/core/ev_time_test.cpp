#include "base/core/ev_time.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <string>
#include <vector>

#include "sdk/base/base_test_support.h"

namespace ev_time_test {

namespace {

// Local time is China's standard time (no daylight saving), whatever the
// machine's zone, so that expected seconds can be worked out from UTC.
class TimeZoneTest : public ::testing::Test {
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
  // Seconds of a UTC+8 wall-clock time, from the UTC calendar.
  static uint32_t China(int y, int mo, int d, int h, int mi, int s) {
    struct tm t = {};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    return static_cast<uint32_t>(timegm(&t) - 8 * 3600);
  }

  bool m_hadTz = false;
  std::string m_oldTz;
};

using TimeTest = TimeZoneTest;

TEST_F(TimeTest, LocalFieldsRoundTrip) {
  EvTime t = EvTime::FromLocal(2010, 12, 16, 9, 34, 13, 250);
  EXPECT_EQ(t.GetSeconds(), China(2010, 12, 16, 9, 34, 13));
  EXPECT_EQ(t.GetMilliseconds(), 250);
  EXPECT_EQ(t.GetYear(), 2010);
  EXPECT_EQ(t.GetMonth(), 12);
  EXPECT_EQ(t.GetDay(), 16);
  EXPECT_EQ(t.GetHour(), 9);
  EXPECT_EQ(t.GetMinute(), 34);
  EXPECT_EQ(t.GetSecond(), 13);
  EXPECT_EQ(t.GetWeekday(), 4);      // a Thursday
  EXPECT_EQ(t.GetDayOfYear(), 350);  // 334 days before December, then 16
  EXPECT_EQ(t.DatePart().GetSeconds(), China(2010, 12, 16, 0, 0, 0));
  EvTimeSpan day = t.TimeOfDay();
  EXPECT_EQ(day.GetSeconds(), 9 * 3600 + 34 * 60 + 13);
  EXPECT_EQ(day.GetMilliseconds(), 250);
}

TEST_F(TimeTest, TheInvalidTimeHasEveryBitOfTheSecondsSet) {
  EXPECT_EQ(EvTime::Invalid().GetSeconds(), 4294967295u);
  EXPECT_TRUE(EvTime::FromLocal(1900, 1, 1, 0, 0, 0).IsInvalid());
  EXPECT_FALSE(EvTime::FromLocal(2000, 1, 1, 0, 0, 0).IsInvalid());
}

TEST_F(TimeTest, MillisecondsCarryOnlyPastAThousand) {
  EvTime t(1000, 500);
  EvTime a = t.AddMilliseconds(600);
  EXPECT_EQ(a.GetSeconds(), 1001u);
  EXPECT_EQ(a.GetMilliseconds(), 100);
  EvTime b = t.AddMilliseconds(500);
  EXPECT_EQ(b.GetSeconds(), 1000u);
  EXPECT_EQ(b.GetMilliseconds(), 1000);
  EvTime c = t - EvTimeSpan(0, 700);
  EXPECT_EQ(c.GetSeconds(), 999u);
  EXPECT_EQ(c.GetMilliseconds(), 800);
  EvTime d = t.AddSeconds(-0.25f);
  EXPECT_EQ(d.GetSeconds(), 1000u);
  EXPECT_EQ(d.GetMilliseconds(), 250);
  EvTime e = t.AddDays(1.5f);
  EXPECT_EQ(e.GetSeconds(), 1000u + 86400u + 43200u);
}

struct SpanCase {
  int32_t seconds, milliseconds;
  int32_t wantSeconds, wantMilliseconds;
};

class TimeSpanNormaliseTest : public ::testing::TestWithParam<SpanCase> {};

TEST_P(TimeSpanNormaliseTest, KeepsMillisecondsFromZeroToAThousand) {
  const SpanCase& c = GetParam();
  EvTimeSpan s(c.seconds, c.milliseconds);
  EXPECT_EQ(s.GetSeconds(), c.wantSeconds);
  EXPECT_EQ(s.GetMilliseconds(), c.wantMilliseconds);
}

INSTANTIATE_TEST_SUITE_P(Spans, TimeSpanNormaliseTest,
                         ::testing::Values(SpanCase{0, -1, -1, 999}, SpanCase{5, 1000, 5, 1000},
                                           SpanCase{5, 1001, 6, 1}, SpanCase{0, -2500, -3, 500},
                                           SpanCase{2, 3500, 5, 500}));

TEST(TimeSpanTest, PartsAndTotals) {
  EvTimeSpan s(1, 2, 3, 4, 500);
  EXPECT_EQ(s.GetSeconds(), 86400 + 7200 + 180 + 4);
  EXPECT_EQ(s.Days(), 1);
  EXPECT_EQ(s.Hours(), 2);
  EXPECT_EQ(s.Minutes(), 3);
  EXPECT_EQ(s.Seconds(), 4);
  EXPECT_EQ(s.TotalMilliseconds(), int64_t(s.GetSeconds()) * 1000 + 500);
  EXPECT_DOUBLE_EQ(s.TotalHours(), (s.GetSeconds() * 1000.0 + 500) / 3600000.0);
  EXPECT_EQ((-s).Abs().Compare(s), 0);
  EXPECT_EQ(EvTimeSpan(3, 0).Compare(EvTimeSpan(2, 999)), 1);
  EXPECT_EQ((EvTimeSpan(1, 600) + EvTimeSpan(0, 600)).GetSeconds(), 2);
}

TEST_F(TimeTest, MonthAndYearArithmeticRebuildsTheDate) {
  EvTime jan31 = EvTime::FromLocal(2010, 1, 31, 12, 0, 0);
  EvTime next = jan31.AddMonths(1);  // 31 February rolls over
  EXPECT_EQ(next.GetMonth(), 3);
  EXPECT_EQ(next.GetDay(), 3);
  EXPECT_EQ(EvTime::FromLocal(2008, 1, 31, 12, 0, 0).AddMonths(1).GetDay(), 2);
  EvTime t = EvTime::FromLocal(2010, 11, 5, 8, 0, 0);
  EvTime later = t.AddMonths(14);
  EXPECT_EQ(later.GetYear(), 2012);
  EXPECT_EQ(later.GetMonth(), 1);
  EvTime earlier = t.AddMonths(-11);
  EXPECT_EQ(earlier.GetYear(), 2009);
  EXPECT_EQ(earlier.GetMonth(), 12);
  EvTime leap = EvTime::FromLocal(2008, 2, 29, 0, 0, 0).AddYears(1);
  EXPECT_EQ(leap.GetMonth(), 3);
  EXPECT_EQ(leap.GetDay(), 1);
  EXPECT_EQ((later - t).GetSeconds(), static_cast<int32_t>(later.GetSeconds() - t.GetSeconds()));
}

TEST_F(TimeTest, MonthsAndYearsPastTheSecondsRangeGiveTheInvalidTime) {
  // April: a month count of 2^31 - 1 added to it passes the int range.
  const EvTime t = EvTime::FromLocal(2010, 4, 5, 8, 0, 0);
  EXPECT_TRUE(t.AddYears(2147483647).IsInvalid());
  EXPECT_TRUE(t.AddYears(-2147483647 - 1).IsInvalid());
  EXPECT_TRUE(t.AddMonths(2147483647).IsInvalid());
  EXPECT_TRUE(t.AddMonths(-2147483647 - 1).IsInvalid());
  EXPECT_TRUE(t.AddYears(200).IsInvalid());
  EXPECT_TRUE(t.AddMonths(-12 * 50).IsInvalid());
  // Within the range nothing changes.
  EXPECT_EQ(t.AddYears(90).GetYear(), 2100);
  EXPECT_EQ(t.AddMonths(-12 * 40).GetYear(), 1970);
  EXPECT_TRUE(EvTime::Invalid().AddYears(1).IsInvalid());
}

struct MonthCase {
  int year, month, days;
};

class DaysInMonthTest : public TimeZoneTest, public ::testing::WithParamInterface<MonthCase> {};

TEST_P(DaysInMonthTest, CountsTheDaysOfTheMonth) {
  const MonthCase& c = GetParam();
  EXPECT_EQ(EvDaysInMonth(c.year, c.month), c.days);
}

INSTANTIATE_TEST_SUITE_P(Months, DaysInMonthTest,
                         ::testing::Values(MonthCase{2008, 2, 29}, MonthCase{2010, 2, 28},
                                           MonthCase{2000, 2, 29}, MonthCase{2100, 2, 28},
                                           MonthCase{2010, 4, 30}, MonthCase{2010, 12, 31},
                                           MonthCase{2011, 1, 31}));

TEST_F(TimeTest, LeapYearsFollowTheGregorianRule) {
  // Divisible by 4, except centuries not divisible by 400.
  for (int year = 1996; year <= 2104; ++year) {
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    EXPECT_EQ(EvIsLeapYear(year), leap) << year;
  }
}

TEST_F(TimeTest, ComparisonIsUnsignedThenMilliseconds) {
  EXPECT_LT(EvTime(5, 0), EvTime(0x80000000u, 0));
  EXPECT_LT(EvTime(5, 1), EvTime(5, 2));
  EXPECT_EQ(EvTime(5, 2).Compare(EvTime(5, 2)), 0);
  EXPECT_GT(EvTime::Invalid(), EvTime(4000000000u, 999));
}

TEST_F(TimeTest, PackedFormAndHash) {
  EvTime t(0x12345678u, 0x0102, 0xBEEF);
  EXPECT_EQ(t.Packed(), 0xBEEF000000000000ull | (0x12345678ull << 16) | 0x0102);
  EvTime back = EvTime::FromPacked(t.Packed());
  EXPECT_EQ(back.GetSeconds(), t.GetSeconds());
  EXPECT_EQ(back.GetMilliseconds(), t.GetMilliseconds());
  EXPECT_EQ(back.GetReserved(), t.GetReserved());
  EXPECT_EQ(t.Hash(), (0x0102u | 0xBEEFu * 65536u) ^ 0x12345678u);
}

// ---- formatting ----------------------------------------------------------------

struct FormatCase {
  const char* format;
  const char* expected;
};

class TimeFormatTest : public TimeZoneTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(TimeFormatTest, ReplacesPatternLettersAndCopiesTheRest) {
  EvTime t = EvTime::FromLocal(2010, 12, 16, 9, 34, 13);
  EXPECT_EQ(t.Format(GetParam().format), GetParam().expected) << GetParam().format;
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, TimeFormatTest,
    ::testing::Values(FormatCase{"yyyy-MM-dd HH:mm:ss", "2010-12-16 09:34:13"},
                      FormatCase{"", "2010-12-16 09:34:13"},
                      FormatCase{"MMMM d wwww", "十二月 16 星期四"},
                      FormatCase{"MMM", "12月"}, FormatCase{"www", "周四"},
                      FormatCase{"yy/M/d", "10/12/16"}, FormatCase{"yyy", "102010"},
                      FormatCase{"y", "2010"}, FormatCase{"w ww", "4 04"},
                      FormatCase{"h:m:s", "9:34:13"}, FormatCase{"hh H", "09 9"},
                      FormatCase{"[x] at T", "[x] at T"}));

TEST_F(TimeTest, HalfDayHoursRunFromZeroToEleven) {
  EXPECT_EQ(EvTime::FromLocal(2010, 1, 1, 12, 5, 0).Format("hh"), "00");
  EXPECT_EQ(EvTime::FromLocal(2010, 1, 1, 23, 5, 0).Format("h"), "11");
  EXPECT_EQ(EvTime::FromLocal(2010, 5, 1, 0, 0, 0).Format("MMMM"), "五月");
  EXPECT_EQ(EvTime::FromLocal(2010, 5, 2, 0, 0, 0).Format("wwww"), "星期日");
}

TEST_F(TimeTest, FormattedTextStopsAt255Characters) {
  std::string format(300, 'x');
  EXPECT_EQ(EvTime(0, 0).Format(format.c_str()).size(), 255u);
}

// ---- parsing -------------------------------------------------------------------

struct ParseCase {
  const char* text;
  const char* format;
  bool ok;
  int y, mo, d, h, mi, s;
};

class TimeParseTest : public TimeZoneTest, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(TimeParseTest, ReadsFieldsOrFails) {
  const ParseCase& c = GetParam();
  EvTime t(12345, 0);
  bool ok = EvTime::Parse(c.text, c.format, &t);
  ASSERT_EQ(ok, c.ok) << c.text << " / " << c.format;
  if (!c.ok) {
    EXPECT_EQ(t.GetSeconds(), 12345u) << "a failed parse leaves the output";
    return;
  }
  EXPECT_EQ(t.GetSeconds(), China(c.y, c.mo, c.d, c.h, c.mi, c.s)) << c.text;
  EXPECT_EQ(t.GetMilliseconds(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TimeParseTest,
    ::testing::Values(
        ParseCase{"2010-12-16 09:34:13", "yyyy-MM-dd HH:mm:ss", true, 2010, 12, 16, 9, 34, 13},
        ParseCase{"2010-02-30", "yyyy-MM-dd", true, 2010, 3, 2, 0, 0, 0},
        ParseCase{"2008-02-29 23:59:59", "yyyy-MM-dd HH:mm:ss", true, 2008, 2, 29, 23, 59, 59},
        ParseCase{"2010-12-31", "yyyy-MM-dd", true, 2010, 12, 31, 0, 0, 0},
        ParseCase{"60-01-01", "yy-MM-dd", true, 2060, 1, 1, 0, 0, 0},
        ParseCase{"61-01-01", "yy-MM-dd", false, 0, 0, 0, 0, 0, 0},
        ParseCase{"2010-13-01", "yyyy-MM-dd", false, 0, 0, 0, 0, 0, 0},
        ParseCase{"2061-01-01", "yyyy-MM-dd", false, 0, 0, 0, 0, 0, 0},
        ParseCase{"1899-12-31", "yyyy-MM-dd", false, 0, 0, 0, 0, 0, 0},
        ParseCase{"2010-12-16 09:34", "yyyy-MM-dd HH:mm:ss", false, 0, 0, 0, 0, 0, 0},
        ParseCase{"2010-1-5 7:3:9", "y-M-d H:m:s", true, 2010, 1, 5, 7, 3, 9},
        ParseCase{"2010/12/16 24:00", "yyyy/MM/dd HH:mm", false, 0, 0, 0, 0, 0, 0},
        ParseCase{"2010-12-00", "yyyy-MM-dd", false, 0, 0, 0, 0, 0, 0},
        ParseCase{"2010-12-32", "yyyy-MM-dd", false, 0, 0, 0, 0, 0, 0},
        ParseCase{"10-12-16", "yyy-MM-dd", false, 0, 0, 0, 0, 0, 0},
        ParseCase{"Thu 2010-12-16", "www yyyy-MM-dd", true, 2010, 12, 16, 0, 0, 0},
        ParseCase{"201x-12-16", "yyyy-MM-dd", false, 0, 0, 0, 0, 0, 0},
        ParseCase{"", "yyyy", false, 0, 0, 0, 0, 0, 0},
        ParseCase{"12:61", "HH:mm", false, 0, 0, 0, 0, 0, 0}));

TEST_F(TimeTest, TwelveHourFieldsReadAsTwentyFourHourValues) {
  EvTime t;
  ASSERT_TRUE(EvTime::Parse("2010-06-01 13:05", "yyyy-MM-dd hh:mm", &t));
  EXPECT_EQ(t.GetSeconds(), China(2010, 6, 1, 13, 5, 0));
}

TEST_F(TimeTest, WrappersGiveTheInvalidTimeAndLogWhenNothingParses) {
  EXPECT_EQ(EvTime::FromText("2010-12-16 09:34").GetSeconds(), China(2010, 12, 16, 9, 34, 0));
  EXPECT_EQ(EvTime::FromText("2010-12-16 09:34:13").GetSeconds(), China(2010, 12, 16, 9, 34, 13));
  EXPECT_TRUE(EvTime::FromText("not a date").IsInvalid());
  EXPECT_TRUE(EvTime::FromText("2010-13-01", "yyyy-MM-dd").IsInvalid());
  EXPECT_TRUE(EvTime::FromText(nullptr).IsInvalid());
}

class TimeLogTest : public evtest::StartedBaseTest {
 protected:
  TimeLogTest() : StartedBaseTest("+[base.engine]\n[base]\nName=timetest\n") {}
};

TEST_F(TimeLogTest, ATextThatDoesNotParseWritesOneLine) {
  EXPECT_TRUE(EvTime::FromText("2010-12-16 09").IsInvalid());
  ASSERT_EQ(m_seen.size(), 1u);
  EXPECT_EQ(m_seen[0].m_message, "EvTime: '2010-12-16 09' does not parse as 'yyyy-MM-dd HH:mm'\n");
  EXPECT_EQ(m_seen[0].m_priority, EV_LOG_ERRO);
  m_seen.clear();
  EXPECT_FALSE(EvTime::FromText("2010-12-16 09:34").IsInvalid());
  EXPECT_TRUE(m_seen.empty());
}

}  // namespace

}  // namespace ev_time_test
