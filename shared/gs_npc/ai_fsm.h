// The small state machine under every NPC AI: named states with enter,
// update and leave steps, one of them current. A change is a request that
// the next Update carries out, so steps may request changes freely while
// they run. The machine never owns its states.
#pragma once

#include <cstdint>

class CState {
 public:
  CState() : m_enterTime(0), m_name("init") {}
  virtual ~CState() {}
  virtual void Enter() = 0;
  virtual void Update() = 0;
  virtual void Leave() = 0;

  // Calendar seconds of the last request for this state.
  uint32_t m_enterTime;
  const char* m_name;
};

// A state whose steps are member functions of its owner. The owner's steps
// are virtual, so a subclass of T that overrides one gets it called.
template <class T>
class CStateTm : public CState {
 public:
  typedef void (T::*Step)();
  CStateTm() : m_pOwner(nullptr), m_pfnEnter(nullptr), m_pfnUpdate(nullptr), m_pfnLeave(nullptr) {}
  ~CStateTm() override {
    m_pOwner = nullptr;
    m_pfnEnter = m_pfnUpdate = m_pfnLeave = nullptr;
  }
  void Set(T* owner, const char* name, Step enter, Step update, Step leave) {
    m_pOwner = owner;
    m_name = name;
    m_pfnEnter = enter;
    m_pfnUpdate = update;
    m_pfnLeave = leave;
  }
  void Enter() override { Call(m_pfnEnter); }
  void Update() override { Call(m_pfnUpdate); }
  void Leave() override { Call(m_pfnLeave); }

  T* m_pOwner;
  Step m_pfnEnter, m_pfnUpdate, m_pfnLeave;

 private:
  void Call(Step step) {
    if (m_pOwner && step) (m_pOwner->*step)();
  }
};

class CFsm {
 public:
  CFsm();
  virtual ~CFsm();
  // Carries out a pending change (leave, enter), then updates the current state.
  virtual void Update();
  virtual void InitEnter() {}
  virtual void InitUpdate() {}
  virtual void InitLeave() {}
  // Called by the AI manager just before it deletes the machine.
  virtual void Release() {}
  // True once the machine must run no further step (its owner went away
  // while a step ran): Update stops between steps.
  virtual bool Halted() const { return false; }

  // Requests a change; always true, also when nothing changed.
  bool ChangeState(CState* state);
  const char* GetState() const { return m_pCurState->m_name; }
  CState* GetCurState() const { return m_pCurState; }
  CState* GetPrevState() const { return m_pPrevState; }
  CState* GetNextState() const { return m_pNextState; }

  // The calendar clock ChangeState stamps with (the system's by default);
  // tests put their own clock here.
  typedef int64_t (*ClockFn)();
  static ClockFn s_pfnCalendar;

 protected:
  CState* m_pCurState;
  CState* m_pNextState;
  CState* m_pPrevState;
  CStateTm<CFsm> m_initState;
};
