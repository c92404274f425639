#include "gs_loginsession/game_stage_showcase.h"

#include <evplat/win32/user.h>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_mem_packet.h"
#include "base/core/ev_process.h"
#include "base/math/evm_collision.h"
#include "client_events.h"
#include "game_main.h"
#include "graph/evg_device.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_button.h"

namespace {

const float kShowcaseTurnSpeed = 0.002f;  // radians per millisecond while a turn button is held

}  // namespace

ui::EvUiWidget* FindStageWidget(const std::string& path) {
  ui::EvUiWidget* widget = nullptr;
  if (!ui::EvUiGetDesktop().FindWidget(path, &widget)) return nullptr;
  return widget;
}

void ShowStageWidget(const std::string& path, bool show) {
  if (ui::EvUiWidget* widget = FindStageWidget(path)) {
    if (show) widget->Show();
    else widget->Hide();
    widget->Release();
  }
}

void SetStageChecked(const std::string& path, bool on) {
  if (ui::EvUiWidget* widget = FindStageWidget(path)) {
    if (ui::EvUiCheckButton* button = dynamic_cast<ui::EvUiCheckButton*>(widget)) button->SetChecked(on);
    widget->Release();
  }
}

CGameStageShowcase::CGameStageShowcase(int32_t layer, const char* turnLeftButton, const char* turnRightButton)
    : m_nLayer(layer), m_pTurnLeftButton(turnLeftButton), m_pTurnRightButton(turnRightButton) {}

CGameStageShowcase::~CGameStageShowcase() {
  if (m_dwTimerId) EvKillTimer(m_dwTimerId);
}

bool CGameStageShowcase::LayerExists() const { return g_pUiMain && g_pUiMain->GetLayer(m_nLayer); }

void CGameStageShowcase::StartScene() {
  m_render.LoadScript(m_strScript.c_str());
  m_render.Start();
}

void CGameStageShowcase::StopScene() {
  m_render.Stop();
  m_render.UnloadScript();
}

void CGameStageShowcase::StartTimer(uintptr_t userValue) {
  if (!m_dwTimerId) m_dwTimerId = EvSetTimer(TIMER_INTERVAL_MS, -1, this, userValue);
}

void CGameStageShowcase::Uninit() {
  if (m_dwTimerId) EvKillTimer(m_dwTimerId);
  m_dwTimerId = 0;
}

void CGameStageShowcase::Tick(uint32_t elapsedMs) {
  if (LayerExists()) {
    ui::EvUiWidget* pressed = ui::EvUiGetDesktop().GetCaptureWidget();
    const std::string name = pressed ? pressed->GetFullName() : std::string();
    if (name == m_pTurnLeftButton) m_fTurnAngle -= elapsedMs * kShowcaseTurnSpeed;
    else if (name == m_pTurnRightButton) m_fTurnAngle += elapsedMs * kShowcaseTurnSpeed;
  }
  m_render.Tick(elapsedMs);
}

void CGameStageShowcase::ShowTurnButtons(bool show) {
  ShowStageWidget(m_pTurnLeftButton, show);
  ShowStageWidget(m_pTurnRightButton, show);
}

// ---- input ---------------------------------------------------------------------

void CGameStageShowcase::OnMouseMove(int32_t x, int32_t y, int32_t, int32_t) {
  // While the right button turns the view the pick point stays.
  if (GetKeyState(VK_RBUTTON) & 0x8000) return;
  m_nMouseX = x;
  m_nMouseY = y;
}
void CGameStageShowcase::OnMouseWheel(int32_t delta, int32_t, int32_t) { m_render.OnMouseWheel(delta); }
void CGameStageShowcase::OnLButtonDown(int32_t x, int32_t y) {
  m_render.OnMouseLDown(x, y);
  PickRole();
}
void CGameStageShowcase::OnLButtonUp(int32_t x, int32_t y) { m_render.OnMouseLUp(x, y); }
void CGameStageShowcase::OnLDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) { m_render.OnMouseLDrag(x, y, dx, dy); }
void CGameStageShowcase::OnRDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) { m_render.OnMouseRDrag(x, y, dx, dy); }
void CGameStageShowcase::OnKeyDown(uint8_t key) { m_render.OnKeyDown(key); }

// ---- picking -------------------------------------------------------------------

bool CGameStageShowcase::PickSegment(EvVector3& from, EvVector3& to) {
  ev_graph::EvgDevice* device = m_render.GetDevice();
  if (!device) return false;
  EvVector3 direction;
  device->GetPickRay(m_nMouseX, m_nMouseY, from, direction);
  to = EvVector3(from.x + direction.x * 2000.0f, from.y + direction.y * 2000.0f, from.z + direction.z * 2000.0f);
  return true;
}

bool CGameStageShowcase::HitsBody(const EV_ActorInstance& body, const EvVector3& from, const EvVector3& to, float* t) {
  EvMatrix43 inverse;
  body.GetWorldMatrix().Inverse(inverse);
  EvVector3 p0, p1;
  EvVector3_MulMatrix43(p0, from, inverse);
  EvVector3_MulMatrix43(p1, to, inverse);
  const SActorBox& box = body.GetHitBox();
  const EvVector3 lo(box.m_centre.x - box.m_half.x, box.m_centre.y - box.m_half.y, box.m_centre.z - box.m_half.z);
  const EvVector3 hi(box.m_centre.x + box.m_half.x, box.m_centre.y + box.m_half.y, box.m_centre.z + box.m_half.z);
  *t = 1.0f;
  return EvCollision_SegmentBox(p0, p1, lo, hi, t) != 0;
}

// ---- messages ------------------------------------------------------------------

int32_t CGameStageShowcase::BroadcastCloseReason(ev_base::EvMemPacket& packet) {
  const char* text = nullptr;
  if (!packet.ReadString(&text) || packet.IsError()) return 1;
  GetEventBroadcast()->BroadcastEvent1(&g_evSystemCloseReason, EvArg('s', static_cast<const void*>(text)));
  return 0;
}
