// The engine's two views of time: a cheap millisecond clock sampled once at
// the start of every base tick, and broken-down local time for texts.
#pragma once

#include <cstdint>

// Seconds since 1970-01-01 UTC and milliseconds 0..999.
struct EvClock {
  int32_t m_seconds = 0;
  int32_t m_milliseconds = 0;

  // Advances with the millisecond counter from the clock base; re-bases on the
  // calendar when the counter difference turns negative.
  void Update();
  double ToSeconds() const { return m_seconds + m_milliseconds * 0.001; }
  int MsSince(int32_t seconds, int32_t milliseconds) const {
    return (m_seconds - seconds) * 1000 + m_milliseconds - milliseconds;
  }
  int MsSince(const EvClock& earlier) const {
    return MsSince(earlier.m_seconds, earlier.m_milliseconds);
  }
};

// The clock base: calendar seconds and the millisecond counter, taken at
// program start and replaced whenever the clock re-bases.
extern int64_t EvClockBaseSeconds;
extern uint32_t EvClockBaseTick;

// The tick clock and its companions, refreshed by EvUpdateNow.
extern EvClock EvNow;
extern uint32_t EvNowTime;     // calendar seconds since 1970 at the start of the tick
extern uint32_t EvNowTick;     // millisecond counter at the start of the tick
extern double EvNowSeconds;    // EvNow as seconds

// Samples the tick clock once: base start-up and the start of every base tick.
void EvUpdateNow();

// The system's current calendar time (not the tick value).
int64_t EvGetTime();

struct EvLocalTime {
  int32_t m_year = 0;          // four digits
  int32_t m_month = 0;         // 1..12
  int32_t m_weekday = 0;       // 0..6, 0 is Sunday
  int32_t m_day = 0;           // 1..31
  int32_t m_hour = 0;
  int32_t m_minute = 0;
  int32_t m_second = 0;
  int32_t m_milliseconds = 0;

  EvLocalTime() {}
  // Broken down from a calendar time, as SetTime does.
  explicit EvLocalTime(uint32_t t) { SetTime(t); }
  // The same, by its other name.
  static EvLocalTime EvLocalTimeFromTime(uint32_t t) { return EvLocalTime(t); }

  // All eight fields from the system's local time.
  void Update();
  // t is taken as unsigned seconds since 1970; a time the system cannot
  // convert gives 1900-01-01 00:00:00, weekday 1, and false.
  bool SetTime(uint32_t t);
};

// Local midnight of 1 January 2026 (a calendar window reads it), and of
// 1 January 1900, which cannot be represented and is -1.
extern const int32_t EvTimeOf2026;
extern const int32_t EvTimeOf1900;

// The current local time as "Www Mmm dd hh:mm:ss yyyy\n" in a static buffer;
// empty when the conversion fails.
const char* EvTimeText();

void EvSleep(uint32_t milliseconds);
void EvSleepSeconds(float seconds);
// What EvSleepSeconds sleeps: seconds x 1000, truncated toward zero.
int EvSleepSecondsToMs(float seconds);
