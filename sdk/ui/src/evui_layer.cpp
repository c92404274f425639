#include "ui/evui_layer.h"

#include "ui/evui_desktop.h"
#include "ui/evui_widgetcontainer.h"

namespace ui {

EV_OBJECT_IMPLEMENT(EvUiLayer, EvUiWidget, 0, nullptr)

void EvUiLayer::SetLayerDefaults() {
  m_rcRemembered = SUiRect(0, 0, LAYER_EXTENT, LAYER_EXTENT);
  m_rcRect = SUiRect(0, 0, LAYER_EXTENT, LAYER_EXTENT);
  m_iType = 3;
  m_dwFlag = LAYER_FLAGS;
  NoteChange();
}

void EvUiLayer::Destroy() {
  SetLayerDefaults();
  EvUiWidget::Destroy();
}

void EvUiLayer::Reset() {
  EvUiWidget::Reset();
  SetLayerDefaults();
}

bool EvUiLayer::Create(int32_t id) {
  if (!EvUiWidget::Create(id)) return false;
  SetLayerDefaults();
  return true;
}

void EvUiLayer::Update(uint32_t elapsedMs) {
  if (!getVisible() || !m_pChildren) return;
  m_pChildren->Update(elapsedMs);
}

bool EvUiLayer::HitTest(const SUiPoint& point, EvUiWidget** out, uint32_t flags, EvUiWidgetContainer* excluded) {
  EvUiWidget* hit = nullptr;
  if (!EvUiWidget::HitTest(point, &hit, flags, excluded)) return false;
  if (hit == this) {
    hit->Release();
    return false;
  }
  if (out) {
    if (*out) (*out)->Release();
    *out = hit;
  } else {
    hit->Release();
  }
  return true;
}

void EvUiLayer::Draw(float alpha, EvUiWidgetContainer* excluded) {
  if (!getVisible() || !m_pChildren) return;
  if (m_bResortChildren) ResortChildren();
  SUiRect screen;
  EvUiGetDesktop().GetScreenRect(screen);
  const float a = m_fAlpha * alpha;
  m_pChildren->ForEachListed([&](EvUiWidget* child) {
    if (!excluded || excluded->IndexOfId(child->getId()) < 0) child->Draw(a, &screen, false);
  });
}

void EvUiLayer::Dump(const std::string& indent) {
  ev_base::EvLog* log = UiLog();
  if (log) log->Info("[Layer %s]\n", m_strFullName.c_str());
  if (m_pChildren)
    for (EvUiWidget* w : *m_pChildren) w->DumpTree(indent + "    ");
  if (log) log->Info("\n");
}

}  // namespace ui
