// The calendar response as the client's month view takes it: the calendar
// packet (read by CGameCal::ReadFromPacket) and, when it reads, the day lists
// of a month (CollectMonth): each event's window starts on each day, a
// window from the evening before listed with the time it began. The input
// is a u16 year offset from 1970, a byte month, then the packet. Every day
// list must hold each event at most once with ascending times on that day
// or the evening before. Times are read in UTC.
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>

#include "base/core/ev_calendar.h"
#include "base/core/ev_mem_packet.h"
#include "base/core/ev_time.h"
#include "game_client/gs_calendar/calendar_month.h"
#include "shared/gs_calendar/gs_calendar.h"
#include "support/fuzz_support.h"

namespace {

// The calendar as the client keeps it, without a calendar system to tell.
class Calendar : public CGameCal {
 public:
  void OnEventStart(ev_base::EvCalendarEvent*, uint32_t, const char*) override {}
  void OnEventStop(ev_base::EvCalendarEvent*, uint32_t, const char*) override {}
  void OnEventRemoved(ev_base::EvCalendarEvent*) override {}
};

void Check(const CalDayMap& days, int32_t year, int32_t month) {
  for (const auto& day : days) {
    if (day.first < 1 || day.first > EvDaysInMonth(year, month)) abort();
    const uint32_t midnight = EvTime::FromLocal(year, month, day.first, 0, 0, 0).GetSeconds();
    std::set<uint32_t> seen;
    for (const SCalDayEntry& entry : day.second) {
      if (entry.times.empty() || !seen.insert(entry.eventId).second) abort();
      for (size_t i = 0; i < entry.times.size(); ++i) {
        if (i > 0 && entry.times[i] < entry.times[i - 1]) abort();
        // On the day, or a window of the evening before (ends give at most a day back).
        if (entry.times[i] >= midnight + EV_SECONDS_PER_DAY) abort();
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool utc = [] {
    setenv("TZ", "UTC", 1);
    tzset();
    return true;
  }();
  (void)utc;
  evfuzz::StartBase();
  evfuzz::Reader in(data, size);
  const int32_t year = 1970 + in.U16() % 130;
  const int32_t month = 1 + in.U8() % 12;
  const std::string bytes = in.Rest();
  ev_base::EvMemPacket packet(ev_base::EvMemPacket::MAX_BYTES, 0);
  if (!packet.LoadForRead(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0)) return 0;
  Calendar calendar;
  if (!calendar.ReadFromPacket(packet)) return 0;
  Check(CollectMonth(calendar.GetEvents(), year, month), year, month);
  // The month of each event's own start too, where its windows are.
  for (ev_base::EvCalendarEvent* event : calendar.GetEvents()) {
    const EvTime start(event->GetStart(), 0);
    if (start.IsInvalid() || start.GetYear() > 2099) continue;
    Check(CollectMonth(calendar.GetEvents(), start.GetYear(), start.GetMonth()), start.GetYear(), start.GetMonth());
  }
  return 0;
}
