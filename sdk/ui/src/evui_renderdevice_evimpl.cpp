#include "ui/evui_renderdevice_evimpl.h"

#include "base/core/ev_assert.h"
#include "graph/evg_device.h"

namespace ui {

EV_OBJECT_IMPLEMENT(EvUiImageImpl_Ev, IUiImage, 0, nullptr)
EV_OBJECT_IMPLEMENT(EvUiModelImpl_Ev, IUiModel, 0, nullptr)

SUiRect& EvUiRenderDeviceImpl_Ev::GetScreenRect(SUiRect& out) {
  out = m_pDevice ? SUiRect(0, 0, m_pDevice->m_iDisplayWidth - 1, m_pDevice->m_iDisplayHeight - 1) : SUiRect();
  return out;
}

bool EvUiRenderDeviceImpl_Ev::SetDevice(ev_graph::EvgDevice* pEvgDevice) {
  if (!pEvgDevice) EvAssertFailed("pEvgDevice", __FILE__, __LINE__);
  m_pDevice = pEvgDevice;
  return true;
}

bool EvUiImageImpl_Ev::Load(const char* fileName) {
  if (ev_base::EvLog* log = UiLog()) log->Warn("[UI] image '%s' not loaded: no image back end yet\n", fileName);
  return false;
}

bool EvUiImageImpl_Ev::CreateBlank(uint32_t, uint32_t) { return false; }

bool EvUiModelImpl_Ev::Load(const char* fileName) {
  if (ev_base::EvLog* log = UiLog()) log->Warn("[UI] model '%s' not loaded: no model back end yet\n", fileName);
  return false;
}

IUiFont* EvUiFontManagerImpl_Ev::CreateFont(const char* name, const char*, int32_t, const char*, int32_t) {
  if (ev_base::EvLog* log = UiLog()) log->Warn("[UI] font '%s' not made: no font back end yet\n", name);
  return nullptr;
}

}  // namespace ui
