// The base of every game-logic object: millisecond timers that call back into
// the object, one delayed member call built on timer 1, two named-value
// dictionaries and the fixed hooks (init, destroy, serialise, load, save)
// that the world, network and database code call without knowing the class.
// Objects that hold timers are chained in one process-wide registry that the
// game ticks once per frame. Timer operations never fail loudly: an unknown
// id answers false, a zero interval stops the timer. Game thread only.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_object.h"
#include "base/data/ev_dict.h"

namespace ev_base {
class EvMemPacket;
}

class CGameObject;

// A place in the timer registry. A free link points to itself.
struct SGameObjectLink {
  SGameObjectLink* pHead;
  SGameObjectLink* pNext;
  SGameObjectLink* pPrev;
  CGameObject* pOwner;

  void MakeFree() {
    pHead = nullptr;
    pNext = pPrev = this;
  }
  bool IsLinked() const { return pHead != nullptr; }
};

// One timer of an object, at most one per id.
struct STimerEntry {
  uint8_t m_bActive;   // 0 marks the entry for removal
  uint8_t m_bEnabled;  // 0 pauses: neither counted down nor removed
  int32_t m_iId;
  int32_t m_iInterval;
  int32_t m_iRemaining;  // may go below 0 when a tick overshoots
};

class CGameObject : public ev_base::EvObject {
  EV_OBJECT_DECLARE(CGameObject)

 public:
  enum {
    FLAG_IN_TIMER_REGISTRY = 1,
    FLAG_DESTROYED = 2,
    // The timer that runs the delayed call.
    DELAYED_CALL_TIMER = 1,
  };

  CGameObject();
  ~CGameObject() override;

  // Virtual operations after those of EvObject, in slot order.
  using ev_base::EvObject::Serialize;
  virtual void OnTimer(int32_t id);
  virtual bool Init(int32_t value1, int32_t value2);
  virtual void OnDestroy() {}
  virtual void Serialize(ev_base::EvMemPacket& packet, uint32_t flags) {
    (void)packet;
    (void)flags;
  }
  virtual void SerializeData(ev_base::EvMemPacket& packet) { (void)packet; }
  virtual void OnHook(int32_t value1, int32_t value2) {
    (void)value1;
    (void)value2;
  }
  virtual bool Load(ev_base::EvDict& record) {
    (void)record;
    return true;
  }
  virtual bool Save(ev_base::EvDict& record) {
    (void)record;
    return true;
  }

  // ---- timers ----
  // 0 ms stops the timer; otherwise (re)arms it and links the object.
  void SetTimer(int32_t id, int32_t milliseconds);
  bool KillTimer(int32_t id);
  bool EnableTimer(int32_t id, bool enable);
  void KillAllTimers();
  void TickTimers(int32_t elapsed);
  static void TickAllTimers(int32_t elapsed);

  // One delayed call per object: a later one replaces it and restarts timer 1.
  template <class C>
  void SetDelayedCall(void (C::*method)(int32_t, int32_t), int32_t milliseconds, int32_t arg1,
                      int32_t arg2) {
    static_assert(sizeof(method) <= sizeof(m_delayedMethod), "member pointer too large");
    memcpy(m_delayedMethod, &method, sizeof(method));
    m_pfnDelayedStub = &DelayedStub<C>;
    m_iDelayedArg1 = arg1;
    m_iDelayedArg2 = arg2;
    SetTimer(DELAYED_CALL_TIMER, milliseconds);
  }

  // ---- plain fields of the world registry ----
  int32_t GetObjectId() const { return m_iObjectId; }
  void SetObjectId(int32_t id) { m_iObjectId = id; }
  uint32_t GetFlags() const { return m_dwFlags; }
  void SetFlags(uint32_t flags) { m_dwFlags = flags; }
  int32_t GetInitValue1() const { return m_iInitValue1; }
  int32_t GetInitValue2() const { return m_iInitValue2; }
  // The scripts' creature parameters 1 and 2 are these values.
  void SetInitValue(int slot, int32_t value) {
    if (slot == 1) m_iInitValue1 = value;
    if (slot == 2) m_iInitValue2 = value;
  }
  ev_base::EvDict& GetDict() { return m_dict; }
  ev_base::EvDict& GetRuntimeDict() { return m_runtimeDict; }

  // ---- inspection ----
  const std::vector<STimerEntry>& GetTimers() const { return m_timers; }
  const STimerEntry* FindTimer(int32_t id) const;
  bool IsInTimerRegistry() const { return m_registryLink.IsLinked(); }
  // Members of the registry, in tick order.
  static int GetRegistryCount();

 private:
  typedef void (*DelayedStubFn)(CGameObject* self, const unsigned char* method, int32_t a,
                                int32_t b);
  template <class C>
  static void DelayedStub(CGameObject* self, const unsigned char* method, int32_t a, int32_t b) {
    void (C::*fn)(int32_t, int32_t);
    memcpy(&fn, method, sizeof(fn));
    (static_cast<C*>(self)->*fn)(a, b);
  }

  STimerEntry* Find(int32_t id);
  void LinkToRegistry();
  void UnlinkFromRegistry();

  std::vector<STimerEntry> m_timers;
  ev_base::EvDict m_dict;
  ev_base::EvDict m_runtimeDict;
  int32_t m_iObjectId;
  uint32_t m_dwFlags;
  int32_t m_iInitValue1;
  int32_t m_iInitValue2;
  DelayedStubFn m_pfnDelayedStub;
  alignas(void*) unsigned char m_delayedMethod[2 * sizeof(void*)];
  int32_t m_iDelayedArg1;
  int32_t m_iDelayedArg2;
  SGameObjectLink m_registryLink;
};
