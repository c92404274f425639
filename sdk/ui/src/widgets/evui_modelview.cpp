#include "ui/widgets/evui_modelview.h"

#include "ui/evui_desktop.h"

namespace ui {

EV_OBJECT_IMPLEMENT(EvUiModelView, EvUiWidget, 0, nullptr)

EvUiModelView::EvUiModelView() : m_Model(nullptr) {}

EvUiModelView::~EvUiModelView() { UiSafeRelease(m_Model); }

void EvUiModelView::ResetView() {
  m_iType = 19;
  m_dwFlag = 0x4083;
  m_rcRect = m_rcRemembered = SUiRect(0, 0, 30, 10);
  UiSafeRelease(m_Model);
}

void EvUiModelView::Reset() {
  EvUiWidget::Reset();
  ResetView();
}

bool EvUiModelView::Create(int32_t id) {
  if (!EvUiWidget::Create(id)) return false;
  ResetView();
  Refresh();
  return true;
}

void EvUiModelView::Destroy() {
  ResetView();
  EvUiWidget::Destroy();
}

void EvUiModelView::Update(uint32_t elapsedMs) {
  if (!getVisible()) return;
  if (m_Model) m_Model->Update(elapsedMs);
  EvUiWidget::Update(elapsedMs);
}

void EvUiModelView::DrawText(float parentAlpha, const SUiRect* clip) {
  const float alpha = m_fAlpha * parentAlpha;
  if (m_Model)
    if (IUiRenderDevice* device = EvUiGetDesktop().GetRenderDevice()) device->DrawModel(m_Model, m_rcRect, clip, alpha);
  EvUiWidget::DrawText(alpha, clip);
}

void EvUiModelView::DrawBackground(float alpha, const SUiRect* clip) {
  EvUiWidget::DrawBackground(alpha * m_fAlpha, clip);
}

bool EvUiModelView::CopyFrom(EvUiWidget* source) {
  if (!source || !source->IsKindOf(&EvUiModelView::ms_classType)) return false;
  return EvUiWidget::CopyFrom(source);
}

void EvUiModelView::Refresh() { m_rcRemembered = m_rcRect; }

void EvUiModelView::OnOffsetChanged(const SUiPoint&) { Refresh(); }

}  // namespace ui
