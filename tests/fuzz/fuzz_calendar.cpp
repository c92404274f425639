// Calendar entries as the server sends them: the calendar packet form (u32
// event count, then per event its name as a text, id, start, end, repeat
// count, period, duration, recurrence kind, recurrence value and weekday
// bits, four bytes each, and a running byte) read into the engine calendar
// the way the calendar client reads it: the events rebuilt when the count
// differs, each event's fields and recurrence set, started or stopped by its
// running byte. Two packets are read into the same calendar (the input is a
// u16 length, the first packet's bytes, the second packet's), then the
// calendar is ticked and every event asked for its next occurrences and for
// its starts and ends on a few days. Times are read in UTC.
//
// The calendar client itself is not built yet; this harness reads the form as
// it will, and bounds the event count by the bytes left, as a reader that
// checks before it allocates would.
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "base/core/ev_calendar.h"
#include "base/core/ev_mem_packet.h"
#include "support/fuzz_support.h"

using ev_base::EvCalendar;
using ev_base::EvCalendarEvent;
using ev_base::EvMemPacket;

namespace {

// The smallest event in the packet: an empty name (length and zero), nine
// fields and the running byte.
constexpr uint32_t kSmallestEvent = 3 + 9 * 4 + 1;

// Counts what the calendar reports instead of queueing console commands.
class Calendar : public EvCalendar {
 public:
  int begins = 0, ends = 0, removed = 0;
  void OnBegin(EvCalendarEvent*, uint32_t, const char*) override { ++begins; }
  void OnEnd(EvCalendarEvent*, uint32_t, const char*) override { ++ends; }
  void OnRemove(EvCalendarEvent*) override { ++removed; }
};

std::vector<EvCalendarEvent*> Events(Calendar& calendar) {
  struct Context : ev_base::EvCalendarVisitContext {
    std::vector<EvCalendarEvent*> events;
  };
  Context* context = new Context();
  ev_base::SmartPtr<ev_base::EvCalendarVisitContext> keep(context);
  calendar.Visit(
      [](EvCalendarEvent* e, ev_base::EvCalendarVisitContext* c) {
        static_cast<Context*>(c)->events.push_back(e);
        return false;
      },
      keep);
  return context->events;
}

void ReadPacket(Calendar& calendar, const std::string& bytes) {
  EvMemPacket packet(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
  if (!packet.LoadForRead(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0)) return;
  packet.BeginRead();
  uint32_t count = 0;
  packet.SerializeValue(count);
  if (packet.IsError()) return;
  const uint32_t fits = static_cast<uint32_t>(bytes.size() / kSmallestEvent);
  if (count > fits) count = fits;
  std::vector<EvCalendarEvent*> events = Events(calendar);
  if (events.size() != count) {
    // In list order: the first event with an id is the one removed by it.
    for (EvCalendarEvent* e : events) calendar.RemoveEvent(e->GetId());
    for (uint32_t i = 0; i < count; ++i) calendar.AddEvent(0, false);
    events = Events(calendar);
  }
  for (EvCalendarEvent* e : events) {
    std::string name;
    packet.SerializeStdString(name);
    uint32_t f[9] = {};
    for (uint32_t& v : f) packet.SerializeValue(v);
    uint8_t running = 0;
    packet.SerializeValue(running);
    if (packet.IsError()) break;
    e->SetName(name.c_str());
    e->SetId(static_cast<int32_t>(f[0]));
    e->SetStart(f[1]);
    e->SetEnd(f[2]);
    e->SetCount(f[3]);
    e->SetInterval(f[4]);
    e->SetDuration(f[5]);
    const int32_t every = static_cast<int32_t>(f[7]);
    const uint32_t days = f[8];
    switch (f[6]) {
      case EvCalendarEvent::DAILY: e->SetOncePerDays(every); break;
      case EvCalendarEvent::WEEKLY:
        e->SetEveryWeeks(every, days & 1, days & 2, days & 4, days & 8, days & 16, days & 32, days & 64);
        break;
      case EvCalendarEvent::MONTHLY: e->SetEveryMonths(every); break;
      case EvCalendarEvent::YEARLY: e->SetEveryYears(every); break;
      default: break;
    }
    if (running == 1) e->BeginNow();
    else e->EndNow();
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
