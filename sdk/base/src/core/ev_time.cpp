#include "base/core/ev_time.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"

const char* const EvMonthNames[12] = {"一月", "二月", "三月", "四月",   "五月",   "六月",
                                      "七月", "八月", "九月", "十月", "十一月", "十二月"};
const char* const EvMonthShortNames[12] = {"1月", "2月", "3月", "4月",  "5月",  "6月",
                                           "7月", "8月", "9月", "10月", "11月", "12月"};
const char* const EvWeekdayNames[7] = {"星期日", "星期一", "星期二", "星期三",
                                       "星期四", "星期五", "星期六"};
const char* const EvWeekdayShortNames[7] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};

namespace {

// Local breakdown of unsigned seconds; a zeroed record when it fails.
struct tm Local(uint32_t seconds) {
  struct tm out;
  memset(&out, 0, sizeof out);
  time_t t = static_cast<time_t>(seconds);
  if (!localtime_r(&t, &out)) memset(&out, 0, sizeof out);
  return out;
}

// Well outside the years that 32-bit seconds reach (1970 to 2106) in local
// time; beyond them date arithmetic gives the invalid time at once.
const int64_t kFirstYear = 1900;
const int64_t kLastYear = 2200;

// Whatever lies outside the 32-bit seconds cannot be an EvTime.
uint32_t ToSeconds(time_t t) {
  if (t < 0 || t >= static_cast<time_t>(EvTime::INVALID_SECONDS)) return EvTime::INVALID_SECONDS;
  return static_cast<uint32_t>(t);
}

void LogParseFailure(const char* text, const char* format) {
  ev_base::EvLog* log = g_pEvBase ? g_pEvBase->GetBaseLog() : nullptr;
  if (log) log->Error("EvTime: '%s' does not parse as '%s'\n", text ? text : "", format ? format : "");
}

}  // namespace

// ---- spans ---------------------------------------------------------------------

EvTimeSpan::EvTimeSpan(int32_t seconds, int32_t milliseconds)
    : m_seconds(seconds), m_milliseconds(milliseconds) {
  while (m_milliseconds < 0) {
    m_milliseconds += 1000;
    --m_seconds;
  }
  while (m_milliseconds > 1000) {
    m_milliseconds -= 1000;
    ++m_seconds;
  }
}

EvTimeSpan::EvTimeSpan(int32_t days, int32_t hours, int32_t minutes, int32_t seconds,
                       int32_t milliseconds)
    : EvTimeSpan(days * EV_SECONDS_PER_DAY + hours * EV_SECONDS_PER_HOUR +
                     minutes * EV_SECONDS_PER_MINUTE + seconds,
                 milliseconds) {}

EvTimeSpan EvTimeSpan::operator+(const EvTimeSpan& other) const {
  return EvTimeSpan(m_seconds + other.m_seconds, m_milliseconds + other.m_milliseconds);
}

EvTimeSpan EvTimeSpan::operator-(const EvTimeSpan& other) const {
  return EvTimeSpan(m_seconds - other.m_seconds, m_milliseconds - other.m_milliseconds);
}

int EvTimeSpan::Compare(const EvTimeSpan& other) const {
  if (m_seconds != other.m_seconds) return m_seconds < other.m_seconds ? -1 : 1;
  if (m_milliseconds != other.m_milliseconds) return m_milliseconds < other.m_milliseconds ? -1 : 1;
  return 0;
}

// ---- construction ------------------------------------------------------------------

EvTime EvTime::FromLocal(int year, int month, int day, int hour, int minute, int second,
                         int milliseconds, uint16_t reserved) {
  struct tm t;
  memset(&t, 0, sizeof t);
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = 0;
  return EvTime(ToSeconds(mktime(&t)), static_cast<int16_t>(milliseconds), reserved);
}

EvTime EvTime::Now() { return EvTime(EvNowTime, 0); }

EvTime EvTime::Today() { return EvTime(EvNowTime, 0).DatePart(); }

EvTime EvTime::FromPacked(uint64_t packed) {
  return EvTime(static_cast<uint32_t>(packed >> 16), static_cast<int16_t>(packed & 0xFFFF),
                static_cast<uint16_t>(packed >> 48));
}

uint64_t EvTime::Packed() const {
  uint64_t low = (uint64_t(m_seconds) * 65536u + uint16_t(m_milliseconds)) & 0xFFFFFFFFFFFFull;
  return (uint64_t(m_reserved) << 48) | low;
}

uint32_t EvTime::Hash() const {
  return (uint32_t(uint16_t(m_milliseconds)) | uint32_t(m_reserved) * 65536u) ^ m_seconds;
}

// ---- local accessors ---------------------------------------------------------------

int EvTime::GetYear() const { return Local(m_seconds).tm_year + 1900; }
int EvTime::GetMonth() const { return Local(m_seconds).tm_mon + 1; }
int EvTime::GetDay() const { return Local(m_seconds).tm_mday; }
int EvTime::GetHour() const {
  struct tm t = Local(m_seconds);
  return t.tm_hour + (t.tm_isdst > 0 ? 1 : 0);
}
int EvTime::GetMinute() const { return Local(m_seconds).tm_min; }
int EvTime::GetSecond() const { return Local(m_seconds).tm_sec; }
int EvTime::GetWeekday() const { return Local(m_seconds).tm_wday; }
int EvTime::GetDayOfYear() const { return Local(m_seconds).tm_yday + 1; }

EvTime EvTime::DatePart() const {
  struct tm t = Local(m_seconds);
  t.tm_hour = t.tm_min = t.tm_sec = 0;
  t.tm_isdst = -1;
  return EvTime(ToSeconds(mktime(&t)), 0);
}

EvTimeSpan EvTime::TimeOfDay() const {
  struct tm t = Local(m_seconds);
  return EvTimeSpan(t.tm_hour * EV_SECONDS_PER_HOUR + t.tm_min * EV_SECONDS_PER_MINUTE + t.tm_sec,
                    m_milliseconds);
}

// ---- arithmetic ------------------------------------------------------------------

// Milliseconds carry only past 1000, so exactly 1000 stays; a negative sum
// borrows down to 0-999.
EvTime EvTime::AddRaw(int64_t seconds, int64_t milliseconds) const {
  int64_t s = int64_t(m_seconds) + seconds;
  int64_t ms = int64_t(m_milliseconds) + milliseconds;
  if (ms > 1000) {
    s += ms / 1000;
    ms %= 1000;
  }
  while (ms < 0) {
    ms += 1000;
    --s;
  }
  return EvTime(static_cast<uint32_t>(s), static_cast<int16_t>(ms), m_reserved);
}

EvTime EvTime::AddScaled(float value, int unit) const {
  double scaled = double(value) * unit;
  int64_t seconds = static_cast<int64_t>(scaled);
  int64_t milliseconds = static_cast<int64_t>(scaled * 1000.0) % 1000;
  return AddRaw(seconds, milliseconds);
}

EvTime EvTime::AddMilliseconds(float milliseconds) const {
  int64_t ms = static_cast<int64_t>(double(milliseconds));
  return AddRaw(ms / 1000, ms % 1000);
}

EvTime EvTime::operator+(const EvTimeSpan& span) const {
  return AddRaw(span.GetSeconds(), span.GetMilliseconds());
}

EvTime EvTime::operator-(const EvTimeSpan& span) const {
  return AddRaw(-int64_t(span.GetSeconds()), -int64_t(span.GetMilliseconds()));
}

EvTimeSpan EvTime::operator-(const EvTime& other) const {
  return EvTimeSpan(static_cast<int32_t>(m_seconds - other.m_seconds),
                    m_milliseconds - other.m_milliseconds);
}

// Years and months are added in 64 bits: a count from outside (a calendar
// rule of every 2^31 - 1 years) must not overflow. A year that no 32-bit
// seconds value reaches gives the invalid time.
EvTime EvTime::AddYears(int years) const {
  struct tm t = Local(m_seconds);
  const int64_t year = int64_t(t.tm_year) + 1900 + years;
  if (year < kFirstYear || year > kLastYear) return Invalid();
  return FromLocal(static_cast<int>(year), t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                   m_milliseconds, m_reserved);
}

EvTime EvTime::AddMonths(int months) const {
  struct tm t = Local(m_seconds);
  const int64_t total = int64_t(t.tm_mon) + months;
  int64_t year = t.tm_year + 1900 + total / 12;
  int64_t month = total % 12;
  if (month < 0) {
    month += 12;
    --year;
  }
  if (year < kFirstYear || year > kLastYear) return Invalid();
  return FromLocal(static_cast<int>(year), static_cast<int>(month) + 1, t.tm_mday, t.tm_hour, t.tm_min,
                   t.tm_sec, m_milliseconds, m_reserved);
}

int EvTime::Compare(const EvTime& other) const {
  if (m_seconds != other.m_seconds) return m_seconds < other.m_seconds ? -1 : 1;
  if (m_milliseconds != other.m_milliseconds) return m_milliseconds < other.m_milliseconds ? -1 : 1;
  return 0;
}

int EvDaysInMonth(int year, int month) {
  return EvTime::FromLocal(year, month, 1, 5, 0, 0).AddMonths(1).AddDays(-1).GetDay();
}

bool EvIsLeapYear(int year) { return EvDaysInMonth(year, 2) == 29; }

// ---- formatting ------------------------------------------------------------------

namespace {

// The length of the run of c at p, at most limit.
int RunLength(const char* p, char c, int limit) {
  int n = 0;
  while (n < limit && p[n] == c) ++n;
  return n;
}

}  // namespace

//   yyyy %04d year   yy year % 100   y year      MMMM/MMM month names   MM/M month
//   dd/d day          wwww/www weekday names      ww/w weekday number (0 Sunday)
//   HH/H hour         hh/h hour % 12             mm/m minute            ss/s second
std::string EvTime::Format(const char* format) const {
  if (!format || !*format) format = "yyyy-MM-dd HH:mm:ss";
  struct tm t = Local(m_seconds);
  const int year = t.tm_year + 1900, month = t.tm_mon + 1, hour = GetHour();
  std::string out;
  char number[16];
  auto put = [&out](const char* text) { out += text; };
  auto num = [&](const char* f, int v) {
    snprintf(number, sizeof number, f, v);
    put(number);
  };
  for (const char* p = format; *p && out.size() < FORMAT_LIMIT;) {
    int n;
    switch (*p) {
      case 'y':
        n = RunLength(p, 'y', 4);
        if (n == 4) num("%04d", year);
        else if (n >= 2) num("%02d", year % 100), n = 2;
        else num("%d", year);
        p += n;
        break;
      case 'M':
        n = RunLength(p, 'M', 4);
        if (n == 4) put(EvMonthNames[(month + 11) % 12]);
        else if (n == 3) put(EvMonthShortNames[(month + 11) % 12]);
        else num(n == 2 ? "%02d" : "%d", month);
        p += n;
        break;
      case 'w':
        n = RunLength(p, 'w', 4);
        if (n == 4) put(EvWeekdayNames[t.tm_wday % 7]);
        else if (n == 3) put(EvWeekdayShortNames[t.tm_wday % 7]);
        else num(n == 2 ? "%02d" : "%d", t.tm_wday);
        p += n;
        break;
      case 'd':
      case 'H':
      case 'h':
      case 'm':
      case 's': {
        int value = *p == 'd' ? t.tm_mday : *p == 'H' ? hour : *p == 'h' ? hour % 12
                  : *p == 'm' ? t.tm_min : t.tm_sec;
        n = RunLength(p, *p, 2);
        num(n == 2 ? "%02d" : "%d", value);
        p += n;
        break;
      }
      default:
        out += *p++;
        break;
    }
  }
  if (out.size() > FORMAT_LIMIT) out.resize(FORMAT_LIMIT);
  return out;
}

// ---- parsing -----------------------------------------------------------------------

namespace {

// Exactly count digits (count 0: one or more); false when they are not there.
bool ReadNumber(const char*& text, int count, int* value) {
  int v = 0, n = 0;
  while (isdigit(static_cast<unsigned char>(text[n])) && (count == 0 || n < count)) {
    if (v < 100000000) v = v * 10 + (text[n] - '0');
    ++n;
  }
  if (n == 0 || (count != 0 && n != count)) return false;
  text += n;
  *value = v;
  return true;
}

}  // namespace

bool EvTime::ParseFields(const char* text, const char* format, EvTime* out) {
  if (!text || !format) return false;
  int year = 1900, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  const char* s = text;
  for (const char* f = format; *f;) {
    char c = *f;
    int value = 0;
    if (c == 'y') {
      int n = RunLength(f, 'y', 4);
      if (n == 3) return false;
      if (!ReadNumber(s, n == 1 ? 0 : n, &value)) return false;
      year = n == 2 ? 2000 + value : value;
      if (year < 1900 || year > 2060) return false;
      f += n;
    } else if (c == 'M' || c == 'd' || c == 'H' || c == 'h' || c == 'm' || c == 's') {
      int n = RunLength(f, c, 2);
      if (!ReadNumber(s, n == 2 ? 2 : 0, &value)) return false;
      if (c == 'M') {
        if (value < 1 || value > 12) return false;
        month = value;
      } else if (c == 'd') {
        if (value < 1 || value > 31) return false;
        day = value;
      } else if (c == 'H' || c == 'h') {
        if (value > 23) return false;
        hour = value;
      } else {
        if (value > 59) return false;
        (c == 'm' ? minute : second) = value;
      }
      f += n;
    } else if (c == 'w') {
      int n = RunLength(f, 'w', 0x7FFFFFFF);
      for (int i = 0; i < n && *s; ++i) ++s;
      f += n;
    } else {
      if (*s) ++s;
      ++f;
    }
  }
  // Each field moves the time by the difference between wanted and current,
  // so a day past its month's end rolls over into the next month.
  EvTime t = Invalid();
  t = t.AddYears(year - t.GetYear());
  t = t.AddMonths(month - t.GetMonth());
  t = t.AddDays(static_cast<float>(day - t.GetDay()));
  t = t.AddHours(static_cast<float>(hour - t.GetHour()));
  t = t.AddMinutes(static_cast<float>(minute - t.GetMinute()));
  t = t.AddSeconds(static_cast<float>(second - t.GetSecond()));
  if (out) *out = t;
  return true;
}

bool EvTime::Parse(const char* text, const char* format, EvTime* out) {
  if (ParseFields(text, format, out)) return true;
  LogParseFailure(text, format);
  return false;
}

EvTime EvTime::FromText(const char* text, const char* format) {
  EvTime t;
  return Parse(text, format, &t) ? t : Invalid();
}

EvTime EvTime::FromText(const char* text) {
  EvTime t;
  if (ParseFields(text, "yyyy-MM-dd HH:mm:ss", &t)) return t;
  return Parse(text, "yyyy-MM-dd HH:mm", &t) ? t : Invalid();
}
