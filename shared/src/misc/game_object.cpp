#include "shared/misc/game_object.h"

namespace {

// The registry head: a static link that starts self-linked and, at process
// exit, lets every member go.
struct STimerRegistry {
  SGameObjectLink head;
  // The link the running TickAllTimers visits next. An object that leaves the
  // registry while the walk runs (its own OnTimer killing all its timers, or
  // another object's destroying it) moves this on, so the walk never follows
  // a link that has gone.
  SGameObjectLink* pWalkNext = nullptr;
  // The link being ticked; cleared when its object leaves during its tick,
  // which then hands the walk the link that followed it (pWalkNext).
  SGameObjectLink* pWalkCurrent = nullptr;

  STimerRegistry() {
    head.pHead = &head;
    head.pNext = head.pPrev = &head;
    head.pOwner = nullptr;
  }
  ~STimerRegistry() {
    while (head.pNext != &head) {
      SGameObjectLink* link = head.pNext;
      head.pNext = link->pNext;
      link->MakeFree();
    }
    head.pPrev = &head;
  }
};

STimerRegistry& Registry() {
  static STimerRegistry registry;
  return registry;
}

}  // namespace

EV_OBJECT_IMPLEMENT(CGameObject, ev_base::EvObject, 1001, nullptr)

CGameObject::CGameObject()
    : m_iObjectId(0),
      m_dwFlags(0),
      m_iInitValue1(0),
      m_iInitValue2(0),
      m_pfnDelayedStub(nullptr),
      m_delayedMethod{},
      m_iDelayedArg1(0),
      m_iDelayedArg2(0) {
  m_registryLink.MakeFree();
  m_registryLink.pOwner = this;
}

CGameObject::~CGameObject() {
  KillAllTimers();
  UnlinkFromRegistry();
}

STimerEntry* CGameObject::Find(int32_t id) {
  for (STimerEntry& entry : m_timers)
    if (entry.m_iId == id) return &entry;
  return nullptr;
}

const STimerEntry* CGameObject::FindTimer(int32_t id) const {
  for (const STimerEntry& entry : m_timers)
    if (entry.m_iId == id) return &entry;
  return nullptr;
}

void CGameObject::LinkToRegistry() {
  UnlinkFromRegistry();
  SGameObjectLink& head = Registry().head;
  m_registryLink.pHead = &head;
  m_registryLink.pPrev = head.pPrev;
  m_registryLink.pNext = &head;
  head.pPrev->pNext = &m_registryLink;
  head.pPrev = &m_registryLink;
  m_dwFlags |= FLAG_IN_TIMER_REGISTRY;
}

void CGameObject::UnlinkFromRegistry() {
  if (!m_registryLink.IsLinked()) return;
  STimerRegistry& registry = Registry();
  if (registry.pWalkNext == &m_registryLink) registry.pWalkNext = m_registryLink.pNext;
  if (registry.pWalkCurrent == &m_registryLink) {
    registry.pWalkCurrent = nullptr;
    registry.pWalkNext = m_registryLink.pNext;
  }
  m_registryLink.pPrev->pNext = m_registryLink.pNext;
  m_registryLink.pNext->pPrev = m_registryLink.pPrev;
  m_registryLink.MakeFree();
}

void CGameObject::SetTimer(int32_t id, int32_t milliseconds) {
  if (milliseconds == 0) {
    KillTimer(id);
    return;
  }
  STimerEntry* entry = Find(id);
  if (!entry) {
    m_timers.push_back(STimerEntry{0, 1, id, 0, 0});
    entry = &m_timers.back();
  }
  entry->m_bActive = 1;
  entry->m_iInterval = milliseconds;
  entry->m_iRemaining = milliseconds;
  if (!m_registryLink.IsLinked()) LinkToRegistry();
}

bool CGameObject::KillTimer(int32_t id) {
  STimerEntry* entry = Find(id);
  if (!entry) return false;
  entry->m_bActive = 0;
  return true;
}

bool CGameObject::EnableTimer(int32_t id, bool enable) {
  STimerEntry* entry = Find(id);
  if (!entry) return false;
  entry->m_bEnabled = enable ? 1 : 0;
  if (enable && !m_registryLink.IsLinked()) LinkToRegistry();
  return true;
}

void CGameObject::KillAllTimers() {
  // A TickTimers walk on this object may be running (OnTimer called us): it
  // walks by index and stops once the list is shorter than its position.
  m_timers.clear();
  if (m_registryLink.IsLinked()) {
    UnlinkFromRegistry();
    m_dwFlags &= ~static_cast<uint32_t>(FLAG_IN_TIMER_REGISTRY);
  }
}

void CGameObject::TickTimers(int32_t elapsed) {
  // By index, never holding an entry across OnTimer: the callback may append
  // timers (visited in this pass), kill them, or clear them all.
  size_t i = 0;
  while (i < m_timers.size()) {
    STimerEntry& entry = m_timers[i];
    if (!entry.m_bEnabled) {
      ++i;
      continue;
    }
    if (!entry.m_bActive) {
      m_timers.erase(m_timers.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    entry.m_iRemaining -= elapsed;
    if (entry.m_iRemaining > 0) {
      ++i;
      continue;
    }
    entry.m_iRemaining += entry.m_iInterval;
    const int32_t id = entry.m_iId;
    OnTimer(id);
    ++i;
  }
}

void CGameObject::TickAllTimers(int32_t elapsed) {
  STimerRegistry& registry = Registry();
  SGameObjectLink* const head = &registry.head;
  // A walk is never nested, but keep one safe.
  SGameObjectLink* const outerNext = registry.pWalkNext;
  SGameObjectLink* const outerCurrent = registry.pWalkCurrent;
  SGameObjectLink* link = head->pNext;
  while (link && link != head) {
    registry.pWalkCurrent = link;
    registry.pWalkNext = link->pNext;
    CGameObject* object = link->pOwner;
    if (object && !(object->m_dwFlags & FLAG_DESTROYED)) object->TickTimers(elapsed);
    // The object that follows it now, so that one linked at the tail during
    // this tick is ticked in this pass; an object that left (or was deleted)
    // during its tick hands on the link that followed it then.
    link = registry.pWalkCurrent ? link->pNext : registry.pWalkNext;
  }
  registry.pWalkNext = outerNext;
  registry.pWalkCurrent = outerCurrent;
}

int CGameObject::GetRegistryCount() {
  SGameObjectLink* head = &Registry().head;
  int n = 0;
  for (SGameObjectLink* link = head->pNext; link != head; link = link->pNext) ++n;
  return n;
}

void CGameObject::OnTimer(int32_t id) {
  if (id != DELAYED_CALL_TIMER) return;
  if (m_pfnDelayedStub) m_pfnDelayedStub(this, m_delayedMethod, m_iDelayedArg1, m_iDelayedArg2);
  KillTimer(DELAYED_CALL_TIMER);
}

bool CGameObject::Init(int32_t value1, int32_t value2) {
  m_iInitValue1 = value1;
  m_iInitValue2 = value2;
  return true;
}
