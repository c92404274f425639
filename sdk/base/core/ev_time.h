// Points in time and durations. EvTime is unsigned seconds since 1970 plus
// milliseconds, broken down in the machine's local time zone for its
// accessors, calendar arithmetic, formatting with named months and weekdays,
// and parsing. A time the calendar cannot represent is the invalid time (all
// bits of the seconds set); parsing that fails returns false (or the invalid
// time) and writes one line on the "Base" category.
#pragma once

#include <cstdint>
#include <string>

enum {
  EV_SECONDS_PER_DAY = 86400,
  EV_SECONDS_PER_HOUR = 3600,
  EV_SECONDS_PER_MINUTE = 60,
};

// A signed duration; milliseconds are kept from 0 to 1000.
class EvTimeSpan {
 public:
  EvTimeSpan() : m_seconds(0), m_milliseconds(0) {}
  EvTimeSpan(int32_t seconds, int32_t milliseconds);
  EvTimeSpan(int32_t days, int32_t hours, int32_t minutes, int32_t seconds, int32_t milliseconds);

  EvTimeSpan operator+(const EvTimeSpan& other) const;
  EvTimeSpan operator-(const EvTimeSpan& other) const;
  EvTimeSpan operator-() const { return EvTimeSpan(-m_seconds, -m_milliseconds); }
  EvTimeSpan Abs() const { return m_seconds < 0 ? -*this : *this; }

  int32_t GetSeconds() const { return m_seconds; }
  int32_t GetMilliseconds() const { return m_milliseconds; }
  int32_t Days() const { return m_seconds / EV_SECONDS_PER_DAY; }
  int32_t Hours() const { return m_seconds % EV_SECONDS_PER_DAY / EV_SECONDS_PER_HOUR; }
  int32_t Minutes() const { return m_seconds % EV_SECONDS_PER_HOUR / EV_SECONDS_PER_MINUTE; }
  int32_t Seconds() const { return m_seconds % EV_SECONDS_PER_MINUTE; }
  double TotalDays() const { return TotalIn(EV_SECONDS_PER_DAY); }
  double TotalHours() const { return TotalIn(EV_SECONDS_PER_HOUR); }
  double TotalMinutes() const { return TotalIn(EV_SECONDS_PER_MINUTE); }
  double TotalSeconds() const { return TotalIn(1); }
  int64_t TotalMilliseconds() const { return int64_t(m_seconds) * 1000 + m_milliseconds; }
  // -1, 0 or 1.
  int Compare(const EvTimeSpan& other) const;

 private:
  double TotalIn(int unit) const { return double(TotalMilliseconds()) / (unit * 1000.0); }

  int32_t m_seconds;
  int32_t m_milliseconds;
};

class EvTime {
 public:
  enum : uint32_t { INVALID_SECONDS = 0xFFFFFFFFu };
  enum { FORMAT_LIMIT = 255 };

  EvTime() : m_seconds(0), m_milliseconds(0), m_reserved(0) {}
  EvTime(uint32_t seconds, int16_t milliseconds)
      : m_seconds(seconds), m_milliseconds(milliseconds), m_reserved(0) {}
  EvTime(uint32_t seconds, int16_t milliseconds, uint16_t reserved)
      : m_seconds(seconds), m_milliseconds(milliseconds), m_reserved(reserved) {}

  // Local calendar fields, daylight saving taken as not in force; a date the
  // calendar cannot represent gives the invalid time.
  static EvTime FromLocal(int year, int month, int day, int hour, int minute, int second,
                          int milliseconds = 0, uint16_t reserved = 0);
  // The calendar seconds of the current base tick, 0 milliseconds.
  static EvTime Now();
  // Local midnight of the current base tick's date.
  static EvTime Today();
  static EvTime Invalid() { return EvTime(INVALID_SECONDS, 0); }
  static EvTime FromPacked(uint64_t packed);

  uint32_t GetSeconds() const { return m_seconds; }
  int16_t GetMilliseconds() const { return m_milliseconds; }
  uint16_t GetReserved() const { return m_reserved; }
  bool IsInvalid() const { return m_seconds == INVALID_SECONDS; }
  // seconds x 65536 + milliseconds in the low 48 bits, reserved in the top 16.
  uint64_t Packed() const;
  uint32_t Hash() const;

  int GetYear() const;
  int GetMonth() const;       // 1-12
  int GetDay() const;
  // The local hour, plus 1 while daylight saving is in force.
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  int GetWeekday() const;     // 0 Sunday
  int GetDayOfYear() const;   // 1-366
  EvTime DatePart() const;
  EvTimeSpan TimeOfDay() const;

  EvTime operator+(const EvTimeSpan& span) const;
  EvTime operator-(const EvTimeSpan& span) const;
  EvTimeSpan operator-(const EvTime& other) const;
  // value x unit: the whole seconds, and the milliseconds modulo 1000.
  EvTime AddDays(float days) const { return AddScaled(days, EV_SECONDS_PER_DAY); }
  EvTime AddHours(float hours) const { return AddScaled(hours, EV_SECONDS_PER_HOUR); }
  EvTime AddMinutes(float minutes) const { return AddScaled(minutes, EV_SECONDS_PER_MINUTE); }
  EvTime AddSeconds(float seconds) const { return AddScaled(seconds, 1); }
  EvTime AddMilliseconds(float milliseconds) const;
  // Rebuilt from the local fields; an impossible day rolls into the next month.
  EvTime AddYears(int years) const;
  EvTime AddMonths(int months) const;

  int Compare(const EvTime& other) const;
  bool operator<(const EvTime& other) const { return Compare(other) < 0; }
  bool operator>(const EvTime& other) const { return Compare(other) > 0; }
  bool operator==(const EvTime& other) const { return Compare(other) == 0; }
  bool operator!=(const EvTime& other) const { return Compare(other) != 0; }

  // Pattern letters y M d w H h m s (see the table in the source); an empty
  // or null format is "yyyy-MM-dd HH:mm:ss". At most 255 characters.
  std::string Format(const char* format) const;
  // False (and a log line) when a field finds no digits or is out of range.
  static bool Parse(const char* text, const char* format, EvTime* out);
  // The invalid time when the text does not parse.
  static EvTime FromText(const char* text, const char* format);
  // "yyyy-MM-dd HH:mm:ss", then "yyyy-MM-dd HH:mm".
  static EvTime FromText(const char* text);

 private:
  EvTime AddScaled(float value, int unit) const;
  EvTime AddRaw(int64_t seconds, int64_t milliseconds) const;
  static bool ParseFields(const char* text, const char* format, EvTime* out);

  uint32_t m_seconds;
  int16_t m_milliseconds;
  uint16_t m_reserved;
};

int EvDaysInMonth(int year, int month);
bool EvIsLeapYear(int year);

// Name tables (GBK), Sunday and January first.
extern const char* const EvMonthNames[12];
extern const char* const EvMonthShortNames[12];
extern const char* const EvWeekdayNames[7];
extern const char* const EvWeekdayShortNames[7];
