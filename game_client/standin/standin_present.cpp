#include "standin/standin_present.h"

#include "standin/present_tables.h"
#include "standin/standin_calls.h"
#include "standin/standin_present_action.h"

bool CPresent::s_bFailInit = false;

bool CPresent::Init(ev_base::EvIni*, ev_base::EvIni*) {
  StandInCall("CPresent::Init");
  if (s_bFailInit) return false;
  // The hair, head and ride tables come first; without them the present
  // system does not start.
  if (!GetPresentTables()._LoadResource()) {
    GetPresentTables()._ClearRideTable();
    return false;
  }
  return true;
}
void CPresent::Tick(uint32_t elapsedMs) { StandInCall("CPresent::Tick %u", elapsedMs); }
void CPresent::Render(ev_graph::EvgDevice*) { StandInCall("CPresent::Render"); }
void CPresent::Exit() { StandInCall("CPresent::Exit"); }
void CPresent::_OnMouse(int32_t event, int32_t x, int32_t y) { StandInCall("CPresent::_OnMouse %d %d %d", event, x, y); }
void CPresent::OnMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy) {
  StandInCall("CPresent::OnMouseMove %d %d %d %d", x, y, dx, dy);
}
void CPresent::OnRDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) {
  StandInCall("CPresent::OnRDrag %d %d %d %d", x, y, dx, dy);
}
void CPresent::OnMouseWheel(int32_t delta, int32_t x, int32_t y) {
  StandInCall("CPresent::OnMouseWheel %d %d %d", delta, x, y);
}
void CPresent::OnKeyDown(uint8_t key) { StandInCall("CPresent::OnKeyDown %u", key); }
void CPresent::OnKeyUp(uint8_t key) { StandInCall("CPresent::OnKeyUp %u", key); }
CPresentCreature* CPresent::FindPresentCreature(int32_t) { return nullptr; }
int32_t CPresent::PickGround(EvVector3*, uint32_t flags) {
  StandInCall("CPresent::PickGround %u", flags);
  return m_pScene ? 0 : 1;
}

void CPresent::CollectDrawCreatures() { StandInCall("CPresent::CollectDrawCreatures"); }
bool CPresent::_PickGround(EvVector3* point, uint32_t mask) {
  StandInCall("CPresent::_PickGround %u", mask);
  if (!m_bPickHit) return false;
  if (point) *point = m_vPick;
  return true;
}
void CPresent::SetPickPoint(const EvVector3* point) {
  m_bPickHit = point != nullptr;
  if (point) m_vPick = *point;
}

CPresent* GetPresent() {
  static CPresent s_present;
  return &s_present;
}

void CInputMonitor::Report(const char* kind) { StandInCall("CInputMonitor::Report %s", kind); }

CInputMonitor* GetInputMonitor() {
  static CInputMonitor s_monitor;
  return &s_monitor;
}
