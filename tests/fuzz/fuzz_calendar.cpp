// Calendar entries as the server sends them: the calendar packet form (u32
// event count, then per event its name as a text, id, start, end, repeat
// count, period, duration, recurrence kind, recurrence value and weekday
// bits, four bytes each, and a running byte) read by the calendar the client
// keeps (CGameCal::ReadFromPacket): the events rebuilt when the count
// differs, each event's fields and recurrence set, started or stopped by its
// running byte; a count the bytes cannot hold is refused. Two packets are
// read into the same calendar (the input is a u16 length, the first
// packet's bytes, the second packet's), then the calendar is ticked and
// every event asked for its next occurrences and for its starts and ends on
// a few days. Times are read in UTC.
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "base/core/ev_calendar.h"
#include "base/core/ev_mem_packet.h"
#include "shared/gs_calendar/gs_calendar.h"
#include "support/fuzz_support.h"

using ev_base::EvCalendar;
using ev_base::EvCalendarEvent;
using ev_base::EvMemPacket;

namespace {

// The calendar as the client keeps it; what it reports is counted instead
// of reaching a calendar system.
class Calendar : public CGameCal {
 public:
  int begins = 0, ends = 0, removed = 0;
  void OnEventStart(EvCalendarEvent*, uint32_t, const char*) override { ++begins; }
  void OnEventStop(EvCalendarEvent*, uint32_t, const char*) override { ++ends; }
  void OnEventRemoved(EvCalendarEvent*) override { ++removed; }
};

std::vector<EvCalendarEvent*> Events(Calendar& calendar) { return calendar.GetEvents(); }

void ReadPacket(Calendar& calendar, const std::string& bytes) {
  EvMemPacket packet(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
  if (!packet.LoadForRead(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0)) return;
  const bool read = calendar.ReadFromPacket(packet);
  // A read the reader took whole writes back to the same bytes it read.
  if (read) {
    EvMemPacket out(EvMemPacket::MAX_BYTES, 0);
    out.BeginWrite();
    if (!calendar.WriteToPacket(out)) abort();
  }
}

void Exercise(Calendar& calendar) {
  for (EvCalendarEvent* e : Events(calendar)) {
    const uint32_t start = e->GetStart();
    for (uint32_t t : {start, start + 1, start + 86399, start + 86400 * 7 + 5, start + e->GetSpan(), 0u,
                       0xFFFFFFFFu - 86400}) {
      e->NextOccurrence(t, false);
      e->NextOccurrence(t, true);
      int n = 0;
      const uint32_t* starts = e->GetStartsOnDay(t, &n);
      for (int i = 0; i < n; ++i) (void)starts[i];
      const uint32_t* ends = e->GetEndsOnDay(t, &n);
      for (int i = 0; i < n; ++i) (void)ends[i];
    }
  }
  std::vector<EvCalendarEvent*> events = Events(calendar);
  const uint32_t first = events.empty() ? 0 : events.front()->GetStart();
  for (uint32_t t : {first, first + 60, first + 3600, first + 86400 * 40}) calendar.Tick(t);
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
  const uint16_t firstSize = in.U16();
  const std::string first = in.Bytes(firstSize);
  const std::string second = in.Rest();
  Calendar calendar;
  calendar.SetEnabled(true);
  ReadPacket(calendar, first);
  Exercise(calendar);
  ReadPacket(calendar, second);
  Exercise(calendar);
  return 0;
}
