// Stand-in bodies of the present system's mouse entry points until the hit
// test and mouse handling arrive: each call is written to the stand-in call
// log, the mouse position is kept for the picks, and the ground pick answers
// the point a test set.
#include "present/present.h"
#include "standin/standin_calls.h"

void CPresent::_OnMouse(int32_t event, int32_t x, int32_t y) {
  m_nMouseX = x;
  m_nMouseY = y;
  StandInCall("CPresent::_OnMouse %d %d %d", event, x, y);
}
void CPresent::OnMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy) {
  m_nMouseX = x;
  m_nMouseY = y;
  StandInCall("CPresent::OnMouseMove %d %d %d %d", x, y, dx, dy);
}
void CPresent::OnRDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) {
  StandInCall("CPresent::OnRDrag %d %d %d %d", x, y, dx, dy);
}
void CPresent::OnMouseWheel(int32_t delta, int32_t x, int32_t y) {
  StandInCall("CPresent::OnMouseWheel %d %d %d", delta, x, y);
}
int32_t CPresent::PickGround(EvVector3*, uint32_t flags) {
  StandInCall("CPresent::PickGround %u", flags);
  return m_pScene ? 0 : 1;
}

namespace {
bool s_bPickHit = false;
EvVector3 s_vPick(0.0f, 0.0f, 0.0f);
}  // namespace

bool CPresent::_PickGround(EvVector3* point, uint32_t mask) {
  StandInCall("CPresent::_PickGround %u", mask);
  if (!s_bPickHit) return false;
  if (point) *point = s_vPick;
  return true;
}
void CPresent::SetPickPoint(const EvVector3* point) {
  s_bPickHit = point != nullptr;
  if (point) s_vPick = *point;
}
