// The activities of each day of a month, from the events of a calendar:
// per day, per event in calendar order, the times its windows start that
// day (a window that began the evening before and runs past midnight is
// listed with the time it began). Dates are local to the process's zone;
// callers put the zone they want first. No UI: the fuzz harness reads it.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace ev_base {
class EvCalendarEvent;
}

// One activity of a day: the event and its start times that day, ascending.
struct SCalDayEntry {
  uint32_t eventId = 0;
  std::vector<uint32_t> times;
};

typedef std::unordered_map<int32_t, std::vector<SCalDayEntry>> CalDayMap;

// The event's starts on that day appended to the day's list when it has any.
void CollectDayOccurrences(ev_base::EvCalendarEvent* event, int32_t year, int32_t month, int32_t day,
                           std::vector<SCalDayEntry>& out);
// Every day 1 .. the month's length, each with its (possibly empty) list.
CalDayMap CollectMonth(const std::vector<ev_base::EvCalendarEvent*>& events, int32_t year, int32_t month);
