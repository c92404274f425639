#include "shared/gs_npc/ai_fsm.h"

#include <cstring>

#include "base/core/ev_clock.h"

CFsm::ClockFn CFsm::s_pfnCalendar = &EvGetTime;

CFsm::CFsm() : m_pCurState(&m_initState), m_pNextState(nullptr), m_pPrevState(nullptr) {
  m_initState.Set(this, "init", &CFsm::InitEnter, &CFsm::InitUpdate, &CFsm::InitLeave);
}

CFsm::~CFsm() {}

void CFsm::Update() {
  if (m_pNextState) {
    CState* next = m_pNextState;
    m_pNextState = nullptr;
    m_pCurState->Leave();
    m_pCurState = next;
    if (Halted()) return;
    m_pCurState->Enter();
    if (Halted()) return;
  }
  m_pCurState->Update();
}

bool CFsm::ChangeState(CState* state) {
  if (!state) return true;
  if (m_pNextState) {
    if (m_pNextState == state) return true;
    Update();
  }
  if (strcmp(m_pCurState->m_name, state->m_name) == 0) return true;
  m_pPrevState = m_pCurState;
  m_pNextState = state;
  state->m_enterTime = static_cast<uint32_t>(s_pfnCalendar ? s_pfnCalendar() : 0);
  return true;
}
