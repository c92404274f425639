#include "base/core/ev_process.h"

#include <cstring>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_object.h"

EvEvent g_evProcTimerStart("ProcTimerStart", "dd", ED_LOCAL);
EvEvent g_evProcTimerTick("ProcTimerTick", "ddd", ED_LOCAL);
EvEvent g_evProcTimerEnd("ProcTimerEnd", "dd", ED_LOCAL);

namespace {

// Every timer, oldest first; constant-initialised.
ev_base::EvProcessTimer* s_pFirstTimer = nullptr;
ev_base::EvProcessTimer* s_pLastTimer = nullptr;
int s_timerCount = 0;
uint32_t s_lastTimerId = 0;

}  // namespace

namespace ev_base {

// ---- process --------------------------------------------------------------------

EvProcess::EvProcess()
    : m_bDead(false), m_bActive(true), m_bPaused(false), m_bInitialUpdate(true), m_listFlags(0) {}

EvProcess::~EvProcess() {}

bool EvProcess::IsDead() const { return m_bDead; }
void EvProcess::Kill() { m_bDead = true; }
const char* EvProcess::GetName() const { return m_name.c_str(); }
void EvProcess::SetName(const char* name) { m_name = name ? name : ""; }
bool EvProcess::IsActive() const { return m_bActive; }
void EvProcess::SetActive(bool active) { m_bActive = active; }
bool EvProcess::IsInList() const { return (m_listFlags & LIST_FLAG_IN_LIST) != 0; }

void EvProcess::SetInList(bool inList) {
  if (inList) m_listFlags |= LIST_FLAG_IN_LIST;
  else m_listFlags &= ~static_cast<uint32_t>(LIST_FLAG_IN_LIST);
}

bool EvProcess::IsPaused() const { return m_bPaused; }

bool EvProcess::TogglePause() {
  m_bPaused = !m_bPaused;
  return m_bPaused;
}

void EvProcess::SetSuccessor(const SmartPtr<EvProcess>& successor) {
  if (!m_successor.IsNull()) m_successor.Reset(nullptr);
  m_successor = successor;
}

void EvProcess::Tick(uint32_t) {
  if (m_bInitialUpdate) {
    OnStart();
    m_bInitialUpdate = false;
  }
}

void EvProcess::OnStart() {}

// ---- timer ----------------------------------------------------------------------

EvProcessTimer::EvProcessTimer(uint32_t intervalMs, int32_t repeat, EvObject* target, uintptr_t userValue)
    : m_elapsed(0), m_interval(intervalMs), m_nextFiring(intervalMs), m_end(NO_END), m_firedCount(0),
      m_pTarget(target), m_id(++s_lastTimerId), m_userValue(userValue), m_pPrevTimer(s_pLastTimer),
      m_pNextTimer(nullptr) {
  m_name = "timer";
  if (repeat >= 0) {
    // A product beyond 32 bits would wrap to an early end: such a timer runs
    // for longer than the counter can tell, so it has no end.
    uint64_t end = static_cast<uint64_t>(intervalMs) * static_cast<uint64_t>(repeat) + 1;
    m_end = end < NO_END ? static_cast<uint32_t>(end) : NO_END;
  }
  if (s_pLastTimer) s_pLastTimer->m_pNextTimer = this;
  else s_pFirstTimer = this;
  s_pLastTimer = this;
  ++s_timerCount;
}

EvProcessTimer::~EvProcessTimer() {
  if (m_pPrevTimer) m_pPrevTimer->m_pNextTimer = m_pNextTimer;
  else s_pFirstTimer = m_pNextTimer;
  if (m_pNextTimer) m_pNextTimer->m_pPrevTimer = m_pPrevTimer;
  else s_pLastTimer = m_pPrevTimer;
  --s_timerCount;
}

void EvProcessTimer::Kill() {
  m_pTarget = nullptr;
  EvProcess::Kill();
}

void EvProcessTimer::OnStart() {
  if (m_pTarget)
    m_pTarget->ProcessEvent2(&g_evProcTimerStart, EvArg('d', m_id), EvArg('d', m_userValue));
  else
    OnTimerStart();
}

void EvProcessTimer::Tick(uint32_t elapsedMs) {
  if (m_bInitialUpdate) {
    OnStart();
    m_bInitialUpdate = false;
  }
  // Killed by its own start event: nothing more reaches anyone.
  if (!IsActive() || IsDead()) return;
  m_elapsed += elapsedMs;
  if (m_elapsed >= m_end) {
    if (m_pTarget)
      m_pTarget->ProcessEvent2(&g_evProcTimerEnd, EvArg('d', m_id), EvArg('d', m_userValue));
    else
      OnTimerEnd();
    Kill();
    return;
  }
  if (m_elapsed < m_nextFiring) return;
  // One firing per tick: a long tick is caught up by the following ones.
  ++m_firedCount;
  m_nextFiring += m_interval;
  if (m_pTarget)
    m_pTarget->ProcessEvent3(&g_evProcTimerTick, EvArg('d', m_id), EvArg('d', m_userValue),
                             EvArg('d', elapsedMs));
  else
    OnTimerTick(m_firedCount);
}

void EvProcessTimer::OnTimerTick(uint32_t) {}
void EvProcessTimer::OnTimerStart() {}
void EvProcessTimer::OnTimerEnd() {}

uint32_t EvProcessTimer::SetTarget(EvObject* target, uintptr_t userValue) {
  m_pTarget = target;
  m_userValue = userValue;
  return m_id;
}

EvProcessTimer* EvProcessTimer::Find(uint32_t id) {
  for (EvProcessTimer* timer = s_pFirstTimer; timer; timer = timer->m_pNextTimer)
    if (timer->m_id == id) return timer;
  return nullptr;
}

int EvProcessTimer::GetTimerCount() { return s_timerCount; }

// ---- process list -------------------------------------------------------------------

struct EvProcessList::Entry {
  SmartPtr<EvProcess> process;  // emptied when removed during a run
  Entry* pPrev;
  Entry* pNext;
};

EvProcessList::EvProcessList() : m_pFirst(nullptr), m_pLast(nullptr), m_iRunning(0) {}

EvProcessList::~EvProcessList() {
  while (m_pFirst) Unlink(m_pFirst);
}

void EvProcessList::Unlink(Entry* entry) {
  if (entry->pPrev) entry->pPrev->pNext = entry->pNext;
  else m_pFirst = entry->pNext;
  if (entry->pNext) entry->pNext->pPrev = entry->pPrev;
  else m_pLast = entry->pPrev;
  delete entry;
}

void EvProcessList::Append(const SmartPtr<EvProcess>& process) {
  if (process.IsNull()) return;
  Entry* entry = new Entry{process, m_pLast, nullptr};
  if (m_pLast) m_pLast->pNext = entry;
  else m_pFirst = entry;
  m_pLast = entry;
  process->SetInList(true);
}

void EvProcessList::Remove(EvProcess* process) {
  if (!process) return;
  // The caller's process may be held only by the list.
  SmartPtr<EvProcess> keep;
  for (Entry* entry = m_pFirst; entry;) {
    Entry* next = entry->pNext;
    if (entry->process.Get() == process) {
      if (keep.IsNull()) keep = entry->process;
      if (m_iRunning > 0) entry->process.Reset(nullptr);
      else Unlink(entry);
    }
    entry = next;
  }
  process->SetInList(false);
}

void EvProcessList::DropEmptied() {
  for (Entry* entry = m_pFirst; entry;) {
    Entry* next = entry->pNext;
    if (entry->process.IsNull()) Unlink(entry);
    entry = next;
  }
}

void EvProcessList::Run(uint32_t elapsedMs) {
  struct RunScope {
    EvProcessList* list;
    explicit RunScope(EvProcessList* l) : list(l) { ++list->m_iRunning; }
    ~RunScope() {
      if (--list->m_iRunning == 0) list->DropEmptied();
    }
  } scope(this);
  // Entries appended during the run are reached by this same walk.
  for (Entry* entry = m_pFirst; entry; entry = entry->pNext) {
    SmartPtr<EvProcess> process = entry->process;
    if (process.IsNull()) continue;
    if (process->IsDead()) {
      SmartPtr<EvProcess> successor = process->GetSuccessor();
      if (!successor.IsNull()) {
        process->SetSuccessor(SmartPtr<EvProcess>());
        Append(successor);
      }
      Remove(process.Get());
    } else if (process->IsActive() && !process->IsPaused()) {
      process->Tick(elapsedMs);
    }
  }
}

void EvProcessList::StopAll() {
  if (m_iRunning > 0) {
    // Inside a run only the places are emptied; the run drops them.
    for (Entry* entry = m_pFirst; entry; entry = entry->pNext)
      if (!entry->process.IsNull()) Remove(entry->process.Get());
    return;
  }
  while (m_pFirst) {
    if (m_pFirst->process.IsNull()) {
      Unlink(m_pFirst);
      continue;
    }
    Remove(m_pFirst->process.Get());
  }
}

bool EvProcessList::IsProcessActive(const char* name) const {
  if (!name) return false;
  for (Entry* entry = m_pFirst; entry; entry = entry->pNext) {
    EvProcess* process = entry->process.Get();
    if (!process || strcmp(process->GetName(), name) != 0) continue;
    if (!process->IsDead() || !process->GetSuccessor().IsNull()) return true;
  }
  return false;
}

int EvProcessList::GetCount() const {
  int count = 0;
  for (Entry* entry = m_pFirst; entry; entry = entry->pNext)
    if (!entry->process.IsNull()) ++count;
  return count;
}

bool EvProcessList::Contains(const EvProcess* process) const {
  for (Entry* entry = m_pFirst; entry; entry = entry->pNext)
    if (entry->process.Get() == process) return true;
  return false;
}

}  // namespace ev_base

uint32_t EvSetTimer(uint32_t intervalMs, int32_t repeat, ev_base::EvObject* target, uintptr_t userValue) {
  ev_base::EvProcessTimer* timer = new ev_base::EvProcessTimer(intervalMs, repeat, target, userValue);
  uint32_t id = timer->GetID();
  EvGetProcessList().Append(ev_base::SmartPtr<ev_base::EvProcess>(timer));
  return id;
}

void EvKillTimer(uint32_t id) {
  if (ev_base::EvProcessTimer* timer = ev_base::EvProcessTimer::Find(id)) timer->Kill();
}

ev_base::EvProcessList& EvGetProcessList() { return EvGetBase()->GetProcessList(); }
