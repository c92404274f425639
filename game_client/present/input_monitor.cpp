#include "present/input_monitor.h"

void CInputMonitor::Start() {
  m_bStarted = true;
  for (uint32_t& count : m_aCount) count = 0;
  m_nRepeat = 0;
  m_nLastAction = -1;
}

void CInputMonitor::CountAction(int32_t action) {
  if (!m_bStarted) return;
  ++m_nRepeat;
  m_nLastAction = action;
}

uint32_t CInputMonitor::GetCount(int32_t kind) const {
  if (kind < 0 || kind >= INPUT_KIND_COUNT) return 0;
  return m_aCount[kind];
}

CInputMonitor* GetInputMonitor() {
  static CInputMonitor s_monitor;
  return &s_monitor;
}

void InputMonitor_Start(CInputMonitor* monitor) {
  if (monitor) monitor->Start();
}
void InputMonitor_ResetRepeat(CInputMonitor* monitor) {
  if (monitor) monitor->ResetRepeat();
}
void InputMonitor_CountAction(CInputMonitor* monitor, int32_t action) {
  if (monitor) monitor->CountAction(action);
}
