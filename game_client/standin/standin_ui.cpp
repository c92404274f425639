#include "standin/standin_ui.h"

#include "standin/standin_calls.h"

namespace ui {

bool EvUiDesktop::OnMouseDown(int32_t button, int32_t x, int32_t y) {
  StandInCall("EvUiDesktop::OnMouseDown %d %d %d", button, x, y);
  return m_bConsume;
}
bool EvUiDesktop::OnMouseUp(int32_t button, int32_t x, int32_t y) {
  StandInCall("EvUiDesktop::OnMouseUp %d %d %d", button, x, y);
  return m_bConsume;
}
void EvUiDesktop::OnMouseMove(int32_t x, int32_t y) { StandInCall("EvUiDesktop::OnMouseMove %d %d", x, y); }
bool EvUiDesktop::OnMouseWheel(int32_t delta, int32_t x, int32_t y) {
  StandInCall("EvUiDesktop::OnMouseWheel %d %d %d", delta, x, y);
  return m_bConsume;
}
bool EvUiDesktop::OnKeyDown(uint8_t key) {
  StandInCall("EvUiDesktop::OnKeyDown %u", key);
  return m_bConsume;
}
bool EvUiDesktop::OnKeyUp(uint8_t key) {
  StandInCall("EvUiDesktop::OnKeyUp %u", key);
  return m_bConsume;
}
bool EvUiDesktop::OnChar(uint8_t code) {
  StandInCall("EvUiDesktop::OnChar %u", code);
  return m_bConsume;
}
void EvUiDesktop::Render(ev_graph::EvgDevice*) { StandInCall("EvUiDesktop::Render"); }
void EvUiDesktop::OnDeviceReset() { StandInCall("EvUiDesktop::OnDeviceReset"); }

}  // namespace ui

ui::EvUiDesktop* GetUiDesktop() {
  static ui::EvUiDesktop s_desktop;
  return &s_desktop;
}

UiMain* g_pUiMain = nullptr;

void UiMain::Tick(uint32_t elapsedMs) { StandInCall("UiMain::Tick %u", elapsedMs); }
void UiMain::Render(ev_graph::EvgDevice*) { StandInCall("UiMain::Render"); }

void UiLayerLogin::SetGuideMode(bool on) { StandInCall("UiLayerLogin::SetGuideMode %d", on ? 1 : 0); }
void UiLayerLogin::SetPlatformUrl(const char* url) { StandInCall("UiLayerLogin::SetPlatformUrl %s", url ? url : ""); }
