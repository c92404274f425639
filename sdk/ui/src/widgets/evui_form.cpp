#include "ui/widgets/evui_form.h"

#include "ui/evui_desktop.h"
#include "ui/evui_widgetfactory.h"
#include "ui/widgets/evui_button.h"

namespace ui {

EV_OBJECT_IMPLEMENT(EvUiForm, EvUiWidget, 0, nullptr)

EvUiForm::EvUiForm() : m_bFormMovable(1), m_bEscapeHide(0), m_pTitleBar(nullptr), m_pCloseButton(nullptr) {}

void EvUiForm::LayoutSubWidgets() {
  if (m_pCloseButton) {
    m_pCloseButton->Reset();
    m_pCloseButton->SetRect(SUiRect(0, 0, 15, 15), false, true, true);
    m_pCloseButton->SetTextString("X");
    m_pCloseButton->SetBackgroundColorValue(0xAA000000);
    m_pCloseButton->Show();
  }
  if (m_pTitleBar) {
    m_pTitleBar->Reset();
    m_pTitleBar->SetRect(SUiRect(0, 0, 100, 20), false, true, true);
    m_pTitleBar->SetTextString("TitleBar");
    m_pTitleBar->SetBackgroundColorValue(0x30000000);
    m_pTitleBar->Show();
  }
}

void EvUiForm::ResetForm() {
  m_iType = 6;
  m_dwFlag = 0x4183;
  m_bFormMovable = 1;
  m_bEscapeHide = 0;
  LayoutSubWidgets();
}

void EvUiForm::Reset() {
  EvUiWidget::Reset();
  ResetForm();
}

bool EvUiForm::Create(int32_t id) {
  if (!EvUiWidget::Create(id)) return false;
  ResetForm();
  EvUiWidgetFactory* factory = EvUiGetDesktop().GetWidgetFactory();
  if (!factory) return false;
  EvUiWidget* close = factory->CreateWidget(UITYPE_BUTTON, "$Close");
  if (!close) return false;
  m_pCloseButton = static_cast<EvUiButton*>(close);
  AddChild(close);
  close->SetScrollWithParent(false);
  EvUiWidget* title = factory->CreateWidget(UITYPE_BUTTON, "$TitleBar");
  if (!title) {
    close->Release();
    return false;
  }
  m_pTitleBar = static_cast<EvUiButton*>(title);
  AddChild(title);
  title->SetScrollWithParent(false);
  LayoutSubWidgets();
  title->m_OnMouseMoveList.Add(UiHandler(&EvUiForm::OnTitleBarMove, this));
  close->m_OnLClick.Add(UiHandler(&EvUiForm::OnCloseClick, this));
  // The children container holds them now.
  close->Release();
  title->Release();
  return true;
}

void EvUiForm::Destroy() {
  m_pTitleBar = nullptr;
  m_pCloseButton = nullptr;
  ResetForm();
  EvUiWidget::Destroy();
}

void EvUiForm::OnTitleBarMove(EvUiWidget* sender, SUiEvent*) {
  if (m_pTitleBar && m_pTitleBar->TestFlag(UIFLAG_ACTIVE, false)) m_pTitleBar->ModifyFlag(0, UIFLAG_ACTIVE);
  EvUiDesktop& desktop = EvUiGetDesktop();
  if (!m_bFormMovable || !sender || desktop.GetCaptureWidget() != sender) return;
  Offset(SUiPoint(desktop.GetMouseDX(), desktop.GetMouseDY()), true, true);
  SUiRect screen;
  desktop.GetScreenRect(screen);
  // In 64 bits: the form may lie at the end of the int range.
  const SUiRect& r = m_rcRect;
  int64_t dx = 0;
  int64_t dy = 0;
  if (r.right < 50)
    dx = 50 - int64_t(r.right);
  else if (int64_t(screen.right) - 50 < r.left)
    dx = int64_t(screen.right) - r.left - 50;
  if (r.top < -5)
    dy = -int64_t(r.top) - 5;
  else if (int64_t(screen.bottom) - 10 < r.top)
    dy = int64_t(screen.bottom) - r.top - 10;
  if (dx != 0 || dy != 0) UiOffsetInSteps(dx, dy, [this](const SUiPoint& d) { Offset(d, true, true); });
}

void EvUiForm::OnCloseClick(EvUiWidget*, SUiEvent*) { Hide(); }

void EvUiForm::OnAddChild(EvUiWidget*) {
  if (m_pTitleBar) BringChildToTop(m_pTitleBar->getId());
  if (m_pCloseButton) BringChildToTop(m_pCloseButton->getId());
}

void EvUiForm::OnRemoveChild(EvUiWidget* child) {
  EvUiWidget::OnRemoveChild(child);
  if (child && child == static_cast<EvUiWidget*>(m_pTitleBar)) m_pTitleBar = nullptr;
  if (child && child == static_cast<EvUiWidget*>(m_pCloseButton)) m_pCloseButton = nullptr;
}

bool EvUiForm::IsSubWidgetId(int32_t id) const {
  if (m_pTitleBar && m_pTitleBar->getId() == id) return true;
  if (m_pCloseButton && m_pCloseButton->getId() == id) return true;
  return EvUiWidget::IsSubWidgetId(id);
}

void EvUiForm::Refresh() {
  m_rcRemembered = m_rcRect;
  if (m_bWantAutoScrollV || m_bWantAutoScrollH) UpdateAutoScroll();
}

void EvUiForm::OnOffsetChanged(const SUiPoint&) { Refresh(); }

void EvUiForm::DrawText(float alpha, const SUiRect* clip) { EvUiWidget::DrawText(alpha * m_fAlpha, clip); }
void EvUiForm::DrawBackground(float alpha, const SUiRect* clip) { EvUiWidget::DrawBackground(alpha * m_fAlpha, clip); }

bool EvUiForm::CopyFrom(EvUiWidget* source) {
  if (!source || source->GetClassType() != GetClassType()) return false;
  if (!EvUiWidget::CopyFrom(source)) return false;
  EvUiForm* other = static_cast<EvUiForm*>(source);
  m_bFormMovable = other->m_bFormMovable;
  m_bEscapeHide = other->m_bEscapeHide;
  EvUiWidgetFactory* factory = EvUiGetDesktop().GetWidgetFactory();
  EvUiButton** mine[2] = {&m_pTitleBar, &m_pCloseButton};
  EvUiButton* theirs[2] = {other->m_pTitleBar, other->m_pCloseButton};
  for (int i = 0; i < 2; ++i) {
    EvUiButton*& field = *mine[i];
    if (theirs[i]) {
      if (!field) {
        EvUiWidget* made = factory ? factory->CreateWidget(UITYPE_BUTTON, "") : nullptr;
        if (!made) return false;
        field = static_cast<EvUiButton*>(made);
        AddChild(made);
        made->SetScrollWithParent(false);
        made->Release();
      }
      if (!field->CopyFrom(theirs[i])) return false;
    } else if (field) {
      // Forgotten first, so the base's refusal to remove sub-widgets lets it go.
      EvUiButton* gone = field;
      field = nullptr;
      RemoveChild(gone->getId(), false);
    }
  }
  return true;
}

}  // namespace ui
