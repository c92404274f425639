// The activity calendar ("calendar" in [game system]): the activity classes
// of "calendar/activity.csv" (icon, least level, lead quests, texts, script)
// and the calendar of timed events the server sends with their schedule and
// running state. The shared class is abstract; the client and the server
// make their own subclasses, which call Init from theirs.
//
// Calendar packet: the event count (4 bytes), then per event its name
// (string), id, start, end, count, interval, duration, recurrence kind,
// recurrence interval, weekday bits (4 bytes each) and the running flag
// (1 byte).
//
// Failure rule: a missing table or a repeated activity id fails Init with a
// line (none for the missing table). A calendar packet that is short, or
// whose event count is more than its remaining bytes can hold, is refused
// with a line; a short one keeps what was read before it ran out. An event
// whose id an earlier event of the packet has replaces that one, with a line.
// An activity script that does not run is logged and kept. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/core/ev_calendar.h"
#include "shared/misc/game_system.h"

namespace ev_base {
class EvMemPacket;
}
class EvLuaBase;

// One activity class (a row of "calendar/activity.csv").
struct SCalClass {
  SCalClass() = default;
  virtual ~SCalClass();
  SCalClass(const SCalClass&) = delete;
  SCalClass& operator=(const SCalClass&) = delete;

  bool HasIcon() const { return !icon.empty(); }
  // Calls the script's "Start" (or "Stop") with the activity id; the start
  // counter becomes the greater of the sequence value and counter + 1.
  void Start(int16_t sequence);
  void Stop();
  void LoadScript();

  int32_t mCalId = 0;
  int32_t minLevel = 0;
  std::string icon;
  std::vector<int32_t> headTasks;
  std::string description;
  std::string startText;
  std::string stopText;
  int16_t startCounter = 0;
  std::string scriptFile;
  EvLuaBase* script = nullptr;  // owned
};

// The calendar of timed events, with the ids the last packet marked running.
class CGameCal : public ev_base::EvCalendar {
 public:
  // Each event is the minimum an event takes in the packet: an empty name
  // (3 bytes), nine 4-byte fields and the flag.
  enum { PACKET_EVENT_MIN_BYTES = 3 + 9 * 4 + 1 };

  ~CGameCal() override;
  void OnBegin(ev_base::EvCalendarEvent* event, uint32_t time, const char* command) override;
  void OnEnd(ev_base::EvCalendarEvent* event, uint32_t time, const char* command) override;
  void OnRemove(ev_base::EvCalendarEvent* event) override;
  virtual void OnEventStart(ev_base::EvCalendarEvent* event, uint32_t time, const char* text);
  virtual void OnEventStop(ev_base::EvCalendarEvent* event, uint32_t time, const char* text);
  virtual void OnEventRemoved(ev_base::EvCalendarEvent* event);

  bool WriteToPacket(ev_base::EvMemPacket& packet);
  bool ReadFromPacket(ev_base::EvMemPacket& packet);
  // Removes every event, stopping the running ones first.
  void Clear();
  // The events in calendar order.
  std::vector<ev_base::EvCalendarEvent*> GetEvents() const;
  const std::vector<int32_t>& GetRunningIds() const { return m_runningIds; }

 private:
  std::vector<int32_t> m_runningIds;
};

class CGameSystemCal : public CGameSystemImp {
  EV_OBJECT_DECLARE(CGameSystemCal)

 public:
  CGameSystemCal() = default;
  ~CGameSystemCal() override;

  using CGameSystemImp::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Update(int32_t elapsed) override { (void)elapsed; }
  void Exit() override {}
  int32_t Query(int32_t value1, int32_t value2) override {
    (void)value1, (void)value2;
    return 0;
  }
  // Hooks the server half fills; they do nothing here.
  virtual void OnActivityStart(ev_base::EvCalendarEvent* event, uint32_t time, const char* text);
  virtual void OnActivityStop(ev_base::EvCalendarEvent* event, uint32_t time, const char* text);

  SCalClass* CreateCalClass(int32_t calId, const char* icon, int32_t minLevel);
  SCalClass* FindCalClass(int32_t calId) const;
  ev_base::EvCalendarEvent* FindEvent(int32_t id) const;
  bool IsEventActive(int32_t id) const;

  CGameCal& GetCalendar() { return m_calendar; }
  const std::unordered_map<int32_t, SCalClass*>& GetClasses() const { return m_classes; }

 private:
  CGameCal m_calendar;
  std::unordered_map<int32_t, SCalClass*> m_classes;
};

// The "calendar" system, found once by name; null when it is not listed.
CGameSystemCal* GetGsCalendar();
// Forgets the cached system (a test that makes a new manager calls it).
void ResetGsCalendarCache();

// The calendar events ("EV_CALENDAR_C2S_REQUEST" ...).
extern EvEvent g_evCalendarC2SRequest;
extern EvEvent g_evCalendarS2CResponse;
extern EvEvent g_evCalendarS2CStart;
extern EvEvent g_evCalendarStart;
extern EvEvent g_evCalendarStop;
extern EvEvent g_evCalendarS2CPrompt;
// The number of network events declared with the calendar.
int GetCalendarNetEventCount();
