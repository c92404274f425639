#include "base/core/ev_clock.h"

#include <evplat/win32/kernel.h>

#include <cstdio>
#include <ctime>

int64_t EvClockBaseSeconds = static_cast<int64_t>(time(nullptr));
uint32_t EvClockBaseTick = timeGetTime();

EvClock EvNow;
uint32_t EvNowTime = 0;
uint32_t EvNowTick = 0;
double EvNowSeconds = 0.0;

namespace {

// Local midnight of 1 January of a year with daylight saving not in force, as
// 32-bit seconds since 1970; -1 when that does not fit.
int32_t LocalNewYear(int year) {
  struct tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = 0;
  t.tm_mday = 1;
  t.tm_isdst = 0;
  time_t value = mktime(&t);
  if (value < 0 || value > INT32_MAX) return -1;
  return static_cast<int32_t>(value);
}

}  // namespace

const int32_t EvTimeOf2026 = LocalNewYear(2026);
const int32_t EvTimeOf1900 = LocalNewYear(1900);

void EvClock::Update() {
  int32_t d = static_cast<int32_t>(timeGetTime() - EvClockBaseTick);
  if (d < 0) {
    // The counter wrapped, or the base is more than about 24.8 days old.
    EvClockBaseTick = timeGetTime();
    EvClockBaseSeconds = static_cast<int64_t>(time(nullptr));
    m_seconds = static_cast<int32_t>(EvClockBaseSeconds);
    m_milliseconds = 0;
    return;
  }
  m_seconds = static_cast<int32_t>(EvClockBaseSeconds + d / 1000);
  m_milliseconds = d % 1000;
}

void EvUpdateNow() {
  EvNow.Update();
  EvNowTime = static_cast<uint32_t>(time(nullptr));
  EvNowTick = timeGetTime();
  EvNowSeconds = EvNow.ToSeconds();
}

int64_t EvGetTime() { return static_cast<int64_t>(time(nullptr)); }

void EvLocalTime::Update() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  m_year = st.wYear;
  m_month = st.wMonth;
  m_weekday = st.wDayOfWeek;
  m_day = st.wDay;
  m_hour = st.wHour;
  m_minute = st.wMinute;
  m_second = st.wSecond;
  m_milliseconds = st.wMilliseconds;
}

bool EvLocalTime::SetTime(uint32_t t) {
  time_t value = static_cast<time_t>(t);
  struct tm broken;
  if (!localtime_r(&value, &broken)) {
    m_year = 1900;
    m_month = 1;
    m_weekday = 1;
    m_day = 1;
    m_hour = 0;
    m_minute = 0;
    m_second = 0;
    m_milliseconds = 0;
    return false;
  }
  m_year = broken.tm_year + 1900;
  m_month = broken.tm_mon + 1;
  m_weekday = broken.tm_wday;
  m_day = broken.tm_mday;
  m_hour = broken.tm_hour;
  m_minute = broken.tm_min;
  m_second = broken.tm_sec;
  m_milliseconds = 0;
  return true;
}

const char* EvTimeText() {
  static char text[35];
  static const char* const kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  time_t now = time(nullptr);
  struct tm broken;
  if (!localtime_r(&now, &broken) || broken.tm_wday < 0 || broken.tm_wday > 6 ||
      broken.tm_mon < 0 || broken.tm_mon > 11) {
    text[0] = 0;
    return text;
  }
  snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %04d\n", kDays[broken.tm_wday],
           kMonths[broken.tm_mon], broken.tm_mday, broken.tm_hour, broken.tm_min, broken.tm_sec,
           broken.tm_year + 1900);
  return text;
}

void EvSleep(uint32_t milliseconds) { Sleep(milliseconds); }

int EvSleepSecondsToMs(float seconds) {
  // A negative duration would become a sleep of weeks as an unsigned count.
  if (!(seconds > 0.0f)) return 0;
  float ms = seconds * 1000.0f;
  if (ms >= 2147483647.0f) return 2147483647;
  return static_cast<int>(ms);
}

void EvSleepSeconds(float seconds) {
  EvSleep(static_cast<uint32_t>(EvSleepSecondsToMs(seconds)));
}
