#include "gs_calendar/calendar_month.h"

#include <algorithm>

#include "base/core/ev_calendar.h"
#include "base/core/ev_time.h"

void CollectDayOccurrences(ev_base::EvCalendarEvent* event, int32_t year, int32_t month, int32_t day,
                           std::vector<SCalDayEntry>& out) {
  if (!event) return;
  const EvTime midnight = EvTime::FromLocal(year, month, day, 0, 0, 0);
  if (midnight.IsInvalid()) return;
  const uint32_t t0 = midnight.GetSeconds();
  const uint32_t duration = event->GetDuration();
  int count = 0;
  // A window of the evening before that runs past midnight: the engine's day
  // list gives midnight for it (a window in progress), the player wants the
  // time it began.
  uint32_t carried = 0;
  const uint32_t* before = t0 >= EV_SECONDS_PER_DAY ? event->GetStartsOnDay(t0 - EV_SECONDS_PER_DAY, &count) : nullptr;
  for (int i = 0; before && i < count; ++i)
    if (before[i] < t0 && static_cast<uint64_t>(before[i]) + duration > t0) carried = before[i];
  // Both lists share one table: the starts are copied before the ends come.
  const uint32_t* starts = event->GetStartsOnDay(t0, &count);
  std::vector<uint32_t> times;
  for (int i = 0; i < count; ++i)
    if (!(carried && starts[i] == t0)) times.push_back(starts[i]);
  if (carried) times.push_back(carried);
  const uint32_t* ends = event->GetEndsOnDay(t0, &count);
  for (int i = 0; i < count; ++i) {
    // An end earlier than its own duration would wrap round to the far future.
    if (ends[i] < duration) continue;
    const uint32_t start = ends[i] - duration;
    if (std::find(times.begin(), times.end(), start) == times.end()) times.push_back(start);
  }
  if (times.empty()) return;
  std::sort(times.begin(), times.end());
  out.push_back({static_cast<uint32_t>(event->GetId()), times});
}

CalDayMap CollectMonth(const std::vector<ev_base::EvCalendarEvent*>& events, int32_t year, int32_t month) {
  CalDayMap days;
  if (month < 1 || month > 12) return days;
  for (int32_t d = 1; d <= EvDaysInMonth(year, month); ++d) {
    std::vector<SCalDayEntry>& list = days[d];
    for (ev_base::EvCalendarEvent* event : events) CollectDayOccurrences(event, year, month, d, list);
  }
  return days;
}
