#include "base/core/ev_calendar.h"

#include <cstring>
#include <ctime>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_command.h"
#include "base/core/ev_log.h"
#include "base/core/ev_time.h"

namespace ev_base {

namespace {

const uint32_t kDay = EV_SECONDS_PER_DAY;
const uint32_t kWeek = 7 * EV_SECONDS_PER_DAY;

SmartPtr<EvLog> EventLog() {
  EvLog* root = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr;
  return root ? root->GetChild("Event") : SmartPtr<EvLog>();
}

bool SameLocalDate(uint32_t a, uint32_t b) {
  EvTime ta(a, 0), tb(b, 0);
  return ta.DatePart() == tb.DatePart();
}

// Both day lists live in one table: starts first, ends second.
uint32_t s_dayTable[2 * EvCalendarEvent::MAX_DAY_LIST];

}  // namespace

// ---- events --------------------------------------------------------------------

EvCalendarEvent::EvCalendarEvent(EvCalendar* calendar, uint32_t start, bool startNow)
    : m_calendar(calendar),
      m_id(-1),
      m_start(start),
      m_end(0),
      m_count(0),
      m_interval(0),
      m_duration(0),
      m_reportInside(1),
      m_recurrence(ONCE),
      m_every(0),
      m_weekdays(0),
      m_startedMarker(0),
      m_current(0),
      m_activeUntil(0),
      m_expired(0),
      m_startNow(startNow ? 1 : 0),
      m_running(0) {
  m_beginCommand[0] = m_endCommand[0] = m_extraText[0] = m_name[0] = 0;
}

void EvCalendarEvent::SetText(char* field, const char* text) {
  if (!text) {
    field[0] = 0;
    return;
  }
  size_t n = strlen(text);
  if (n > TEXT_SIZE - 1) n = TEXT_SIZE - 1;
  memcpy(field, text, n);
  field[n] = 0;
}

void EvCalendarEvent::SetOncePerDays(int32_t n) {
  m_recurrence = DAILY;
  m_every = n;
}

void EvCalendarEvent::SetEveryWeeks(int32_t n, bool sunday, bool monday, bool tuesday,
                                    bool wednesday, bool thursday, bool friday, bool saturday) {
  m_recurrence = WEEKLY;
  m_every = n;
  const bool days[7] = {sunday, monday, tuesday, wednesday, thursday, friday, saturday};
  m_weekdays = 0;
  for (int i = 0; i < 7; ++i)
    if (days[i]) m_weekdays |= 1u << i;
}

void EvCalendarEvent::SetEveryMonths(int32_t n) {
  m_recurrence = MONTHLY;
  m_every = n;
}

void EvCalendarEvent::SetEveryYears(int32_t n) {
  m_recurrence = YEARLY;
  m_every = n;
}

void EvCalendarEvent::BeginNow() {
  m_running = 1;
  m_calendar->OnBegin(this, EvNowTime, m_beginCommand);
}

void EvCalendarEvent::EndNow() {
  m_running = 0;
  m_calendar->OnEnd(this, EvNowTime, m_endCommand);
}

void EvCalendarEvent::EndIfRunning() {
  if (m_expired || m_activeUntil == 0) return;
  m_running = 0;
  m_calendar->OnEnd(this, EvNowTime, m_endCommand);
}

// All arithmetic wraps in 32 bits, like the seconds themselves.
uint32_t EvCalendarEvent::Window(uint32_t o, uint32_t t) const {
  uint32_t d = t - o;
  if (d >= m_count * m_interval + m_duration) return 0;
  // Without an interval every window of the occurrence is the first one.
  uint32_t k = m_interval ? d / m_interval : 0;
  if (m_reportInside && d < k * m_interval + m_duration) return t;
  return o + (k + 1) * m_interval;
}

bool EvCalendarEvent::CheckSchedule() {
  const char* why = nullptr;
  if (m_start == EvTime::INVALID_SECONDS)
    why = "its start is not a date";
  else if (m_end != 0 && m_end < m_start)
    why = "it ends before it starts";
  else if (m_recurrence >= DAILY && m_recurrence <= YEARLY && m_every <= 0)
    why = "it recurs every 0";
  else if (m_recurrence == WEEKLY && (m_weekdays & 0x7F) == 0)
    why = "it has no weekday";
  if (!why) return true;
  SmartPtr<EvLog> log = EventLog();
  if (log) log->Error("EvCalendar: event %d '%s' cannot be scheduled: %s\n", m_id, m_name, why);
  return false;
}

uint32_t EvCalendarEvent::NextWeekly(uint32_t t) {
  EvTime start(m_start, 0);
  struct tm s;
  time_t st = static_cast<time_t>(m_start);
  localtime_r(&st, &s);
  // The Sunday of the start's week, at midnight.
  uint32_t base = start.DatePart().GetSeconds() - static_cast<uint32_t>(s.tm_wday) * kDay;
  // A long cycle does not fit 32 bits: a server may ask for any number of weeks.
  const uint64_t period = static_cast<uint64_t>(m_every) * kWeek;
  const uint64_t m = t < base ? 0 : (t - base) / period;
  const uint64_t c = base + m * period;
  if (t >= c && t - c < kWeek) {
    EvTime tt(t, 0);
    uint32_t r = EvTime::FromLocal(tt.GetYear(), tt.GetMonth(), tt.GetDay(), s.tm_hour, s.tm_min,
                                   s.tm_sec)
                     .GetSeconds();
    for (int g = tt.GetWeekday(); g <= 6; ++g, r += kDay) {
      if (!(m_weekdays & (1u << g))) continue;
      if (r >= t) return r;
      uint32_t w = Window(r, t);
      if (w) return w;
    }
  }
  uint64_t r = c + period + static_cast<uint32_t>(s.tm_hour * 3600 + s.tm_min * 60 + s.tm_sec);
  for (int g = 0; g <= 6; ++g, r += kDay) {
    if (!(m_weekdays & (1u << g))) continue;
    // The next cycle lies past the last time the seconds can hold.
    if (r >= EvTime::INVALID_SECONDS) break;
    return static_cast<uint32_t>(r);
  }
  m_expired = 1;
  return 0;
}

uint32_t EvCalendarEvent::NextOccurrence(uint32_t t, bool flag) {
  if (m_expired) return 0;
  if (m_end != 0 && m_end < t) {
    m_expired = 1;
    return 0;
  }
  switch (m_recurrence) {
    case DAILY: {
      if (t < m_start) return m_start;
      if (m_every <= 0) break;
      const uint64_t p = static_cast<uint64_t>(m_every) * kDay;
      const uint32_t o = static_cast<uint32_t>(m_start + ((t - m_start) / p) * p);
      uint32_t w = Window(o, t);
      if (w) return w;
      if (o + p >= EvTime::INVALID_SECONDS) break;
      return static_cast<uint32_t>(o + p);
    }
    case WEEKLY:
      if (m_every <= 0) break;
      return NextWeekly(t);
    case MONTHLY: {
      if (t < m_start) return m_start;
      if (m_every <= 0) break;
      EvTime start(m_start, 0), now(t, 0);
      int k = ((now.GetYear() - start.GetYear()) * 12 + now.GetMonth() - start.GetMonth()) / m_every;
      uint32_t occurrence = start.AddMonths(k * m_every).GetSeconds();
      if (occurrence < t) occurrence = start.AddMonths((k + 1) * m_every).GetSeconds();
      if (occurrence == EvTime::INVALID_SECONDS) break;
      uint32_t w = Window(occurrence, t);
      return w ? w : occurrence;
    }
    case YEARLY: {
      if (t < m_start) return m_start;
      if (m_every <= 0) break;
      EvTime start(m_start, 0), now(t, 0);
      int k = m_every * ((now.GetYear() - start.GetYear()) / m_every);
      EvTime o = start.AddYears(k);
      if (o.GetSeconds() > t) return o.GetSeconds();
      uint32_t w = Window(o.GetSeconds(), t);
      if (w) return w;
      const uint32_t next = o.AddYears(m_every).GetSeconds();
      if (next == EvTime::INVALID_SECONDS) break;
      return next;
    }
    default: {
      if (t < m_start) return m_start;
      uint32_t w = Window(m_start, t);
      if (w) return w;
      if (flag) return m_start;
      m_expired = 1;
      return 0;
    }
  }
  // A recurrence of every 0, or one whose next occurrence lies past the
  // last time the seconds can hold, has no next occurrence.
  m_expired = 1;
  return 0;
}

uint32_t EvCalendarEvent::Update(uint32_t now) {
  uint32_t first = 0;
  if (m_startedMarker == 0) {
    m_startedMarker = m_startNow ? 1 : now;
    if (!CheckSchedule()) m_expired = 1;
    m_current = NextOccurrence(now, m_startNow != 0);
    first = m_current;
  }
  if (m_expired) return first;
  if (m_end != 0 && m_end < now) {
    m_expired = 1;
    return m_end;
  }
  if (m_activeUntil != 0) {
    if (now < m_activeUntil) return m_activeUntil;
    m_running = 0;
    m_calendar->OnEnd(this, now, m_endCommand);
    m_startedMarker = now + 1;
  } else {
    if (now < m_current) return 0;
    m_running = 1;
    m_calendar->OnBegin(this, now, m_beginCommand);
    m_startedMarker = now + 1;
    if (m_duration != 0) {
      m_activeUntil = m_current + m_duration;
      return m_activeUntil;
    }
  }
  m_current = NextOccurrence(now + 1, false);
  m_activeUntil = 0;
  return m_current;
}

const uint32_t* EvCalendarEvent::GetStartsOnDay(uint32_t t, int* count) {
  uint32_t* list = s_dayTable;
  const uint32_t savedCurrent = m_current;
  const uint8_t savedExpired = m_expired;
  int n = 0;
  uint32_t b = t;
  while (n < MAX_DAY_LIST) {
    uint32_t o;
    if (m_current < b && b < m_current + m_duration) {
      o = m_current;
    } else {
      if (!SameLocalDate(b, t) || b < m_start || (m_end != 0 && b > m_end)) break;
      o = NextOccurrence(b, false);
      if (o == 0 || !SameLocalDate(o, t)) break;
    }
    m_current = o;
    list[n++] = o;
    b = o + m_duration + 1;
  }
  m_current = savedCurrent;
  m_expired = savedExpired;
  if (count) *count = n;
  return list;
}

const uint32_t* EvCalendarEvent::GetEndsOnDay(uint32_t t, int* count) {
  uint32_t* list = s_dayTable + MAX_DAY_LIST;
  const uint32_t savedCurrent = m_current;
  const uint8_t savedExpired = m_expired;
  int n = 0;
  uint32_t q = t - m_duration;
  while (n < MAX_DAY_LIST) {
    if (!SameLocalDate(m_current + m_duration, t)) break;
    if (q < m_start || (m_end != 0 && q > m_end)) break;
    uint32_t o = NextOccurrence(q, false);
    if (o == 0) break;
    uint32_t e = o + m_duration;
    if (!SameLocalDate(e, t)) break;
    m_current = o;
    list[n++] = e;
    q = e + 1;
  }
  m_current = savedCurrent;
  m_expired = savedExpired;
  if (count) *count = n;
  return list;
}

// ---- the calendar -----------------------------------------------------------------

EvCalendar::EvCalendar() : m_bEnabled(0), m_pFirst(nullptr), m_pLast(nullptr) {}

EvCalendar::~EvCalendar() {
  Node* node = m_pFirst;
  while (node) {
    Node* next = node->next;
    EvCalendarEvent* e = node->event;
    // The base class's handler: a deriving calendar is already gone here.
    if (e->IsRunning() && !e->IsExpired()) EvCalendar::OnEnd(e, EvNowTime, e->m_endCommand);
    delete e;
    delete node;
    node = next;
  }
  m_pFirst = m_pLast = nullptr;
}

void EvCalendar::OnBegin(EvCalendarEvent*, uint32_t, const char* command) {
  if (!m_bEnabled || !command || !g_pEvBase) return;
  EvCommandMgr* manager = g_pEvBase->GetCommandMgr();
  if (manager) manager->ExecuteEx(command, 0, 0, 100, EventLog(), EvCommandMgr::QUEUE_BACK);
}

void EvCalendar::OnEnd(EvCalendarEvent*, uint32_t, const char* command) {
  if (!m_bEnabled || !command || !g_pEvBase) return;
  EvCommandMgr* manager = g_pEvBase->GetCommandMgr();
  if (manager) manager->ExecuteEx(command, 0, 0, 100, EventLog(), EvCommandMgr::QUEUE_BACK);
}

void EvCalendar::OnRemove(EvCalendarEvent*) {}

EvCalendarEvent* EvCalendar::AddEvent(uint32_t start, bool startNow) {
  EvCalendarEvent* e = new EvCalendarEvent(this, start, startNow);
  Node* node = new Node{e, nullptr};
  if (m_pLast)
    m_pLast->next = node;
  else
    m_pFirst = node;
  m_pLast = node;
  return e;
}

EvCalendarEvent* EvCalendar::FindEvent(int32_t id) const {
  for (Node* node = m_pFirst; node; node = node->next)
    if (node->event->m_id == id) return node->event;
  return nullptr;
}

void EvCalendar::RemoveEvent(int32_t id) {
  Node* previous = nullptr;
  for (Node* node = m_pFirst; node; previous = node, node = node->next) {
    EvCalendarEvent* e = node->event;
    if (e->m_id != id) continue;
    if (e->IsRunning() && !e->IsExpired()) OnEnd(e, EvNowTime, e->m_endCommand);
    OnRemove(e);
    (previous ? previous->next : m_pFirst) = node->next;
    if (m_pLast == node) m_pLast = previous;
    delete e;
    delete node;
    return;
  }
}

void EvCalendar::Tick(uint32_t now) {
  Node* previous = nullptr;
  Node* node = m_pFirst;
  while (node) {
    Node* next = node->next;
    EvCalendarEvent* e = node->event;
    e->Update(now);
    if (e->IsExpired()) {
      OnRemove(e);
      (previous ? previous->next : m_pFirst) = next;
      if (m_pLast == node) m_pLast = previous;
      delete e;
      delete node;
    } else {
      previous = node;
    }
    node = next;
  }
}

int EvCalendar::GetEventCount() const {
  int n = 0;
  for (Node* node = m_pFirst; node; node = node->next) ++n;
  return n;
}

bool EvCalendar::Visit(EvCalendarVisitor visitor, SmartPtr<EvCalendarVisitContext> context) {
  if (!visitor) return false;
  for (Node* node = m_pFirst; node; node = node->next)
    if (visitor(node->event, context.Get())) return true;
  return false;
}

}  // namespace ev_base
