// Calendar of recurring events. Each event has a start, an optional end, a
// recurrence (once, every n days, weeks on chosen weekdays, months or years)
// and within each occurrence count + 1 windows, interval seconds apart and
// duration seconds long. Ticking the calendar begins and ends the windows
// and queues their begin and end command texts with the console command
// manager; expired events are removed. Times are EvTime seconds in the
// machine's local time zone. An event whose dates cannot be scheduled
// (invalid start, end before start, a recurrence of every 0, a weekly one
// without weekdays) expires at its
// first update with one line on the "Event" category.
#pragma once

#include <cstdint>

#include "base/core/ev_smartptr.h"

namespace ev_base {

class EvCalendar;

class EvCalendarEvent {
 public:
  enum { TEXT_SIZE = 256, MAX_DAY_LIST = 100 };
  enum { ONCE = 0, DAILY = 1, WEEKLY = 2, MONTHLY = 3, YEARLY = 4 };

  void SetId(int32_t id) { m_id = id; }
  void SetStart(uint32_t start) { m_start = start; }
  void SetEnd(uint32_t end) { m_end = end; }
  void SetCount(uint32_t count) { m_count = count; }
  void SetInterval(uint32_t interval) { m_interval = interval; }
  void SetDuration(uint32_t duration) { m_duration = duration; }
  void SetReportInside(bool inside) { m_reportInside = inside ? 1 : 0; }
  // Texts of at most 255 bytes; null empties the field.
  void SetBeginCommand(const char* text) { SetText(m_beginCommand, text); }
  void SetEndCommand(const char* text) { SetText(m_endCommand, text); }
  void SetExtraText(const char* text) { SetText(m_extraText, text); }
  void SetName(const char* text) { SetText(m_name, text); }

  void SetOncePerDays(int32_t n);
  // Seven flags, Sunday first.
  void SetEveryWeeks(int32_t n, bool sunday, bool monday, bool tuesday, bool wednesday,
                     bool thursday, bool friday, bool saturday);
  void SetEveryMonths(int32_t n);
  void SetEveryYears(int32_t n);

  void BeginNow();
  void EndNow();
  // Ends a running window with the current base tick's time.
  void EndIfRunning();

  int32_t GetId() const { return m_id; }
  uint32_t GetStart() const { return m_start; }
  uint32_t GetEnd() const { return m_end; }
  uint32_t GetCurrent() const { return m_current; }
  uint32_t GetActiveUntil() const { return m_activeUntil; }
  uint32_t GetStartedMarker() const { return m_startedMarker; }
  int32_t GetRecurrence() const { return m_recurrence; }
  int32_t GetEvery() const { return m_every; }
  uint32_t GetWeekdays() const { return m_weekdays; }
  const char* GetBeginCommand() const { return m_beginCommand; }
  const char* GetEndCommand() const { return m_endCommand; }
  const char* GetExtraText() const { return m_extraText; }
  const char* GetName() const { return m_name; }
  bool IsRunning() const { return m_running != 0; }
  bool IsExpired() const { return m_expired != 0; }
  bool HasDuration() const { return m_duration != 0; }
  uint32_t GetCount() const { return m_count; }
  uint32_t GetInterval() const { return m_interval; }
  uint32_t GetDuration() const { return m_duration; }
  uint32_t GetSpan() const { return m_interval * m_count + m_duration; }

  // The next time at or after t at which a window starts, or t while inside
  // one; 0 when the event has expired.
  uint32_t NextOccurrence(uint32_t t, bool flag);
  // Begins or ends a window when due; the time of the next transition or 0.
  uint32_t Update(uint32_t now);

  // Window starts and window ends that fall on t's local date, at most 100
  // each, in a static table shared by both lists. Listing leaves the
  // schedule (current occurrence and expiry) as it was.
  const uint32_t* GetStartsOnDay(uint32_t t, int* count);
  const uint32_t* GetEndsOnDay(uint32_t t, int* count);

 private:
  friend class EvCalendar;
  EvCalendarEvent(EvCalendar* calendar, uint32_t start, bool startNow);
  EvCalendarEvent(const EvCalendarEvent&) = delete;
  EvCalendarEvent& operator=(const EvCalendarEvent&) = delete;

  static void SetText(char* field, const char* text);
  uint32_t Window(uint32_t o, uint32_t t) const;
  uint32_t NextWeekly(uint32_t t);
  // False (and one log line) when the dates cannot be scheduled.
  bool CheckSchedule();

  EvCalendar* m_calendar;
  int32_t m_id;
  uint32_t m_start;
  uint32_t m_end;
  uint32_t m_count;
  uint32_t m_interval;
  uint32_t m_duration;
  uint8_t m_reportInside;
  int32_t m_recurrence;
  int32_t m_every;
  uint32_t m_weekdays;
  char m_beginCommand[TEXT_SIZE];
  char m_endCommand[TEXT_SIZE];
  char m_extraText[TEXT_SIZE];
  char m_name[TEXT_SIZE];
  uint32_t m_startedMarker;
  uint32_t m_current;
  uint32_t m_activeUntil;
  uint8_t m_expired;
  uint8_t m_startNow;
  uint8_t m_running;
};

// Whatever a visitor needs, kept alive for the visit.
class EvCalendarVisitContext {
 public:
  virtual ~EvCalendarVisitContext() {}
};
typedef bool (*EvCalendarVisitor)(EvCalendarEvent* event, EvCalendarVisitContext* context);

class EvCalendar {
 public:
  EvCalendar();
  // Running events get their end command (with the current base tick's time).
  virtual ~EvCalendar();
  EvCalendar(const EvCalendar&) = delete;
  EvCalendar& operator=(const EvCalendar&) = delete;

  // Queue the command text (context 0 and 0, level 100, the "Event" category,
  // at the back of the queue) while the calendar is enabled.
  virtual void OnBegin(EvCalendarEvent* event, uint32_t time, const char* command);
  virtual void OnEnd(EvCalendarEvent* event, uint32_t time, const char* command);
  virtual void OnRemove(EvCalendarEvent* event);

  // A new event (id -1) owned by the calendar, for the caller to fill in.
  EvCalendarEvent* AddEvent(uint32_t start, bool startNow);
  EvCalendarEvent* FindEvent(int32_t id) const;
  void RemoveEvent(int32_t id);
  // Updates every event; expired ones are removed.
  void Tick(uint32_t now);
  int GetEventCount() const;
  // Stops at the first visitor that returns true, and is then true.
  bool Visit(EvCalendarVisitor visitor, SmartPtr<EvCalendarVisitContext> context);

  void SetEnabled(bool enabled) { m_bEnabled = enabled ? 1 : 0; }
  bool IsEnabled() const { return m_bEnabled != 0; }

 protected:
  uint8_t m_bEnabled;

 private:
  struct Node {
    EvCalendarEvent* event;
    Node* next;
  };
  Node* m_pFirst;
  Node* m_pLast;
};

}  // namespace ev_base
