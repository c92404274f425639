// Processes: small cooperative tasks that the base ticks every frame until
// they are killed; a dead process hands its place to its successor. The
// timer is the engine's own process: it fires events at an object at a fixed
// interval, a number of times or for ever.
#pragma once

#include <cstdint>
#include <string>

#include "base/core/ev_smartptr.h"

class EvEvent;

namespace ev_base {

class EvObject;

class EvProcess {
 public:
  enum { LIST_FLAG_IN_LIST = 1 };

  EvProcess();
  virtual ~EvProcess();
  EvProcess(const EvProcess&) = delete;
  EvProcess& operator=(const EvProcess&) = delete;

  virtual bool IsDead() const;
  virtual void Kill();
  virtual const char* GetName() const;
  virtual void SetName(const char* name);
  virtual bool IsActive() const;
  virtual void SetActive(bool active);
  virtual bool IsInList() const;
  virtual void SetInList(bool inList);
  virtual bool IsPaused() const;
  // Returns the new state.
  virtual bool TogglePause();
  // Drops a successor held before.
  virtual void SetSuccessor(const SmartPtr<EvProcess>& successor);
  // The first tick calls OnStart.
  virtual void Tick(uint32_t elapsedMs);
  virtual void OnStart();

  const SmartPtr<EvProcess>& GetSuccessor() const { return m_successor; }

 protected:
  std::string m_name;
  bool m_bDead;
  bool m_bActive;
  bool m_bPaused;
  bool m_bInitialUpdate;
  SmartPtr<EvProcess> m_successor;
  uint32_t m_listFlags;
};

class EvProcessTimer : public EvProcess {
 public:
  enum : uint32_t { NO_END = 0xFFFFFFFFu };

  // A negative repeat count never ends. The target is not owned; without one
  // the On... operations are called instead of sending events.
  EvProcessTimer(uint32_t intervalMs, int32_t repeat, EvObject* target, uintptr_t userValue);
  ~EvProcessTimer() override;

  // Detaches the target, then dies.
  void Kill() override;
  void Tick(uint32_t elapsedMs) override;
  void OnStart() override;
  virtual void OnTimerTick(uint32_t firedCount);
  virtual void OnTimerStart();
  virtual void OnTimerEnd();

  // A new target and user value; returns the id.
  uint32_t SetTarget(EvObject* target, uintptr_t userValue);

  uint32_t GetID() const { return m_id; }
  uint32_t GetElapsed() const { return m_elapsed; }
  uint32_t GetInterval() const { return m_interval; }
  uint32_t GetNextFiring() const { return m_nextFiring; }
  uint32_t GetEnd() const { return m_end; }
  uint32_t GetFiredCount() const { return m_firedCount; }
  EvObject* GetTarget() const { return m_pTarget; }
  uintptr_t GetUserValue() const { return m_userValue; }

  // The first live timer with that id, walking from the oldest.
  static EvProcessTimer* Find(uint32_t id);
  static int GetTimerCount();

 private:
  uint32_t m_elapsed;
  uint32_t m_interval;
  uint32_t m_nextFiring;
  uint32_t m_end;
  uint32_t m_firedCount;
  EvObject* m_pTarget;
  uint32_t m_id;
  uintptr_t m_userValue;
  EvProcessTimer* m_pPrevTimer;
  EvProcessTimer* m_pNextTimer;
};

// The base's running processes, in order. Removing an entry while the list
// is being run is safe: the place is emptied and dropped after the run.
class EvProcessList {
 public:
  EvProcessList();
  ~EvProcessList();
  EvProcessList(const EvProcessList&) = delete;
  EvProcessList& operator=(const EvProcessList&) = delete;

  // At the end, with the in-list flag set.
  void Append(const SmartPtr<EvProcess>& process);
  // Every entry holding it; clears its in-list flag.
  void Remove(EvProcess* process);
  // One tick: dead processes leave (their successors join at the end and
  // run in this same pass), the others tick while active and not paused.
  void Run(uint32_t elapsedMs);
  // Drops every process without killing or ticking it; successors never start.
  void StopAll();
  // A process of exactly that name that is alive, or dead with a successor waiting.
  bool IsProcessActive(const char* name) const;
  int GetCount() const;
  bool Contains(const EvProcess* process) const;

 private:
  struct Entry;
  void Unlink(Entry* entry);
  void DropEmptied();

  Entry* m_pFirst;
  Entry* m_pLast;
  int m_iRunning;
};

}  // namespace ev_base

// Starts a timer in the base process list and returns its id (1 for the first).
uint32_t EvSetTimer(uint32_t intervalMs, int32_t repeat, ev_base::EvObject* target, uintptr_t userValue);
// Kills the first timer with that id; an unknown id does nothing.
void EvKillTimer(uint32_t id);
// The base process list (the base object is created when needed).
ev_base::EvProcessList& EvGetProcessList();

// Sent to a timer's target: (id, user value), (id, user value, ms of this tick), (id, user value).
extern EvEvent g_evProcTimerStart;  // "ProcTimerStart"
extern EvEvent g_evProcTimerTick;   // "ProcTimerTick"
extern EvEvent g_evProcTimerEnd;    // "ProcTimerEnd"
