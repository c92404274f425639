#include "shared/gs_calendar/gs_calendar.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/core/ev_smartptr.h"
#include "base/core/ev_text_util.h"
#include "script/ev_lua.h"
#include "script/ev_lua_bind.h"
#include "script/ev_script.h"
#include "shared/gs_business/csv_table_reader.h"
#include "shared/misc/game_script_reg_mgr.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"

EV_OBJECT_IMPLEMENT_ABSTRACT(CGameSystemCal, CGameSystemImp, 0, nullptr)

namespace {

const char kSource[] = "..\\shared\\gs_calendar\\gs_calendar";

CGameSystemCal* s_pCalendar = nullptr;

void DestroyScript(EvLuaBase*& script) {
  if (!script) return;
  if (EvScriptMgr* mgr = ScriptMgr()) mgr->DestroyScript(script);
  script = nullptr;
}

struct SEventList : ev_base::EvCalendarVisitContext {
  std::vector<ev_base::EvCalendarEvent*> events;
};
bool CollectEvent(ev_base::EvCalendarEvent* event, ev_base::EvCalendarVisitContext* context) {
  static_cast<SEventList*>(context)->events.push_back(event);
  return false;
}

// One event as the calendar packet carries it.
struct SPacketEvent {
  std::string name;
  int32_t id = 0, kind = 0, every = 0;
  uint32_t start = 0, end = 0, count = 0, interval = 0, duration = 0, weekdays = 0;
  uint8_t running = 0;
};

// A 4-byte field copied by the packet's mode.
template <class T>
void Field(ev_base::EvMemPacket& packet, T& value) {
  static_assert(sizeof(T) == 4, "4-byte field");
  packet.Serialize(&value, 4);
}

}  // namespace

// ---- activity classes ------------------------------------------------------------------------

SCalClass::~SCalClass() { DestroyScript(script); }

void SCalClass::Start(int16_t sequence) {
  if (script) CallScriptFunc(script, "Start", "i", mCalId);
  const int16_t next = static_cast<int16_t>(startCounter + 1);
  startCounter = sequence > next ? sequence : next;
}

void SCalClass::Stop() {
  if (script) CallScriptFunc(script, "Stop", "i", mCalId);
}

void SCalClass::LoadScript() {
  if (scriptFile.empty()) return;
  DestroyScript(script);
  EvScriptMgr* mgr = ScriptMgr();
  script = mgr ? mgr->CreateScript() : nullptr;
  if (!script) return;
  if (CGameScriptRegMgr* registrations = GetGameScriptRegMgr()) registrations->RegisterAll(script);
  const std::string path = GetCommonDir() + "calendar/" + scriptFile;
  if (!script->DoFile(path.c_str())) {
    if (ev_base::EvLog* log = RootLog())
      log->Error("CALENDAR %s, %d:\"Register script %s for event:%d failed\"\n", kSource, 121, scriptFile.c_str(),
                 mCalId);
  }
}

// ---- the calendar ----------------------------------------------------------------------------

CGameCal::~CGameCal() {
  // The engine's destructor ends running events through its own handler;
  // ours are gone by then.
}

void CGameCal::OnBegin(ev_base::EvCalendarEvent* event, uint32_t time, const char* command) {
  OnEventStart(event, time, command);
}
void CGameCal::OnEnd(ev_base::EvCalendarEvent* event, uint32_t time, const char* command) {
  OnEventStop(event, time, command);
}
void CGameCal::OnRemove(ev_base::EvCalendarEvent* event) { OnEventRemoved(event); }

void CGameCal::OnEventStart(ev_base::EvCalendarEvent* event, uint32_t time, const char* text) {
  if (CGameSystemCal* system = GetGsCalendar()) system->OnActivityStart(event, time, text);
}

void CGameCal::OnEventStop(ev_base::EvCalendarEvent* event, uint32_t time, const char* text) {
  if (CGameSystemCal* system = GetGsCalendar()) system->OnActivityStop(event, time, text);
}

void CGameCal::OnEventRemoved(ev_base::EvCalendarEvent* event) {
  if (CGameSystemCal* system = GetGsCalendar()) system->OnActivityStop(event, 0, nullptr);
  if (ev_base::EvLog* log = RootLog())
    log->Info("CALENDAR %s, %d:\"The event [%d, %s] is removed.\"\n", kSource, 337, event->GetId(),
              event->GetName());
}

std::vector<ev_base::EvCalendarEvent*> CGameCal::GetEvents() const {
  SEventList* list = new SEventList();
  ev_base::SmartPtr<ev_base::EvCalendarVisitContext> context(list);
  const_cast<CGameCal*>(this)->Visit(&CollectEvent, context);
  return list->events;
}

void CGameCal::Clear() {
  // Removing the first event each time keeps ids that repeat apart.
  for (std::vector<ev_base::EvCalendarEvent*> events = GetEvents(); !events.empty(); events = GetEvents())
    RemoveEvent(events.front()->GetId());
}

bool CGameCal::WriteToPacket(ev_base::EvMemPacket& packet) {
  std::vector<ev_base::EvCalendarEvent*> events = GetEvents();
  int32_t count = static_cast<int32_t>(events.size());
  Field(packet, count);
  for (ev_base::EvCalendarEvent* e : events) {
    std::string name = e->GetName();
    packet.SerializeStdString(name);
    int32_t id = e->GetId();
    uint32_t start = e->GetStart(), end = e->GetEnd(), count2 = e->GetCount(), interval = e->GetInterval(),
             duration = e->GetDuration();
    Field(packet, id);
    Field(packet, start);
    Field(packet, end);
    Field(packet, count2);
    Field(packet, interval);
    Field(packet, duration);
    int32_t kind = e->GetRecurrence(), every = e->GetEvery();
    uint32_t weekdays = e->GetWeekdays();
    Field(packet, kind);
    Field(packet, every);
    Field(packet, weekdays);
    uint8_t running = e->IsRunning() ? 1 : 0;
    packet.Serialize(&running, 1);
  }
  if (packet.IsError()) {
    if (ev_base::EvLog* log = RootLog())
      log->Error("CALENDAR %s, %d:\"The packet is not enough for the activities!\"\n", kSource, 214);
  }
  return !packet.IsError();
}

bool CGameCal::ReadFromPacket(ev_base::EvMemPacket& packet) {
  packet.BeginRead();
  int32_t count = 0;
  Field(packet, count);
  const int32_t remaining = packet.GetByteLimit() - packet.GetBytePosition();
  // A count the bytes present cannot hold is the sender's error: nothing is
  // rebuilt from it.
  if (packet.IsError() || count < 0 || count > remaining / PACKET_EVENT_MIN_BYTES) {
    if (ev_base::EvLog* log = RootLog())
      log->Error("CALENDAR %s, %d:\"Read events from the packet error!\"\n", kSource, 300);
    return false;
  }
  // The events are read whole first. An id names one event: a later event
  // with an id already read replaces the earlier one in its place, as two
  // would list twice and start and stop each other's activity.
  std::vector<SPacketEvent> read;
  int32_t repeated = 0;
  for (int32_t i = 0; i < count; ++i) {
    SPacketEvent e;
    packet.SerializeStdString(e.name);
    Field(packet, e.id);
    Field(packet, e.start);
    Field(packet, e.end);
    Field(packet, e.count);
    Field(packet, e.interval);
    Field(packet, e.duration);
    Field(packet, e.kind);
    Field(packet, e.every);
    Field(packet, e.weekdays);
    packet.Serialize(&e.running, 1);
    if (packet.IsError()) break;
    auto same = std::find_if(read.begin(), read.end(), [&e](const SPacketEvent& r) { return r.id == e.id; });
    if (same == read.end()) {
      read.push_back(std::move(e));
      continue;
    }
    ++repeated;
    if (ev_base::EvLog* log = RootLog())
      log->Error("CALENDAR %s, %d:\"The event id %d comes again in the packet: the later event replaces the earlier\"\n",
                 kSource, __LINE__, e.id);
    *same = std::move(e);
  }
  m_runningIds.clear();
  if (count - repeated != GetEventCount()) {
    Clear();
    for (int32_t i = 0; i < count - repeated; ++i) AddEvent(0, false);
  }
  std::vector<ev_base::EvCalendarEvent*> events = GetEvents();
  for (size_t i = 0; i < read.size() && i < events.size(); ++i) {
    const SPacketEvent& r = read[i];
    ev_base::EvCalendarEvent* e = events[i];
    e->SetName(r.name.c_str());
    e->SetId(r.id);
    e->SetStart(r.start);
    e->SetEnd(r.end);
    e->SetCount(r.count);
    e->SetInterval(r.interval);
    e->SetDuration(r.duration);
    if (r.running == 1) {
      m_runningIds.push_back(r.id);
      e->BeginNow();
    } else {
      e->EndNow();
    }
    switch (r.kind) {
      case ev_base::EvCalendarEvent::DAILY: e->SetOncePerDays(r.every); break;
      case ev_base::EvCalendarEvent::WEEKLY:
        e->SetEveryWeeks(r.every, r.weekdays & 1, r.weekdays & 2, r.weekdays & 4, r.weekdays & 8, r.weekdays & 16,
                         r.weekdays & 32, r.weekdays & 64);
        break;
      case ev_base::EvCalendarEvent::MONTHLY: e->SetEveryMonths(r.every); break;
      case ev_base::EvCalendarEvent::YEARLY: e->SetEveryYears(r.every); break;
      default: break;
    }
  }
  if (packet.IsError()) {
    if (ev_base::EvLog* log = RootLog())
      log->Error("CALENDAR %s, %d:\"Read events from the packet error!\"\n", kSource, 300);
  }
  return !packet.IsError();
}

// ---- the system ------------------------------------------------------------------------------

CGameSystemCal::~CGameSystemCal() {
  if (s_pCalendar == this) s_pCalendar = nullptr;
  for (auto& entry : m_classes) delete entry.second;
  m_classes.clear();
}

bool CGameSystemCal::Init(ev_base::EvIni* ini) {
  (void)ini;
  const std::string path = GetLanguageDir() + "calendar/activity.csv";
  CCsvTableReader table;
  if (!table.Open(path.c_str(), "ID", "table")) return false;
  for (int i = 0; i < table.GetRowCount(); ++i) {
    const int32_t id = atoi(table.GetCell(i, "ID"));
    SCalClass* c = CreateCalClass(id, table.GetCell(i, "icon"), atoi(table.GetCell(i, "min_level")));
    if (!c) {
      if (ev_base::EvLog* log = RootLog())
        log->Error("CALENDAR %s, %d:\"Failed to create calendar class:%d, %s\"\n", kSource, 382, id,
                   table.GetCell(i, "start_time"));
      return false;
    }
    std::vector<int> tasks;
    EvStrSplitInt(table.GetCell(i, "HeadTask"), "; ,", tasks, true);
    c->headTasks.assign(tasks.begin(), tasks.end());
    c->description = table.GetCell(i, "description");
    c->scriptFile = table.GetCell(i, "script_file");
    c->startText = LanFind(table.GetCell(i, "start_cmd"));
    c->stopText = LanFind(table.GetCell(i, "stop_cmd"));
  }
  return true;
}

void CGameSystemCal::OnActivityStart(ev_base::EvCalendarEvent* event, uint32_t time, const char* text) {
  (void)event, (void)time, (void)text;
}
void CGameSystemCal::OnActivityStop(ev_base::EvCalendarEvent* event, uint32_t time, const char* text) {
  (void)event, (void)time, (void)text;
}

SCalClass* CGameSystemCal::CreateCalClass(int32_t calId, const char* icon, int32_t minLevel) {
  if (m_classes.count(calId)) return nullptr;
  SCalClass* c = new SCalClass();
  c->mCalId = calId;
  c->icon = icon ? icon : "";
  c->minLevel = minLevel;
  m_classes[calId] = c;
  return c;
}

SCalClass* CGameSystemCal::FindCalClass(int32_t calId) const {
  auto it = m_classes.find(calId);
  if (it == m_classes.end()) return nullptr;
  if (it->second->mCalId != calId) {
    // A class whose id was changed after it was entered: not the one asked for.
    if (ev_base::EvLog* log = RootLog())
      log->Error("File: '%s' Line: %d \nAssert: cIt->second->mCalId == calId\n", kSource, 451);
    return nullptr;
  }
  return it->second;
}

ev_base::EvCalendarEvent* CGameSystemCal::FindEvent(int32_t id) const { return m_calendar.FindEvent(id); }

bool CGameSystemCal::IsEventActive(int32_t id) const {
  const ev_base::EvCalendarEvent* e = FindEvent(id);
  return e && e->IsRunning();
}

CGameSystemCal* GetGsCalendar() {
  if (!s_pCalendar) {
    s_pCalendar = FindGameSystemAs<CGameSystemCal>("calendar");
  }
  return s_pCalendar;
}

void ResetGsCalendarCache() { s_pCalendar = nullptr; }
