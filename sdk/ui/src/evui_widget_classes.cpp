#include "ui/evui_widget_classes.h"

#include <cstring>

#include "ui/evui_desktop.h"
#include "ui/evui_widgetcontainer.h"

namespace ui {

EV_OBJECT_IMPLEMENT(EvUiLabel, EvUiWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(EvUiButton, EvUiWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(EvUiCheckButton, EvUiButton, 0, nullptr)
EV_OBJECT_IMPLEMENT(EvUiForm, EvUiWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(EvUiEditBox, EvUiWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(EvUiScrollBarV, EvUiWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(EvUiScrollBarH, EvUiWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(EvUiListBox, EvUiWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(EvUiProgressBar, EvUiWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(EvUiComboBox, EvUiWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(EvUiTabCtrl, EvUiWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(EvUiTree, EvUiWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(EvUiPopupMenu, EvUiWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(EvUiMediaFrame, EvUiWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(EvUiSliderV, EvUiWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(EvUiModelView, EvUiWidget, 0, nullptr)

// ---- form -------------------------------------------------------------------------

void EvUiForm::Reset() {
  EvUiWidget::Reset();
  m_iType = 6;
  m_dwFlag = 0x4183;
  m_bMovable = true;
  m_bEscapeHide = 0;
}

bool EvUiForm::CopyFrom(EvUiWidget* source) {
  if (!EvUiWidget::CopyFrom(source)) return false;
  EvUiForm* form = static_cast<EvUiForm*>(source);
  m_bMovable = form->m_bMovable;
  m_bEscapeHide = form->m_bEscapeHide;
  return true;
}

// ---- scroll bars ----------------------------------------------------------------------

void EvUiScrollBarBase::SetRangeFields(int32_t min, int32_t max, int32_t pos) {
  if (min >= 0) m_iMinimum = min;
  if (max >= 0) m_iMaximum = max;
  if (pos >= 0) m_iPosition = pos;
  m_dPageRatio = -1.0;
}

namespace {

void FireScroll(EvUiWidget* bar, EvUiEventHandlers& list, int32_t previous) {
  if (list.IsEmpty()) return;
  SUiEvent event(UIEVENT_SCROLL);
  event.Arg1 = static_cast<uintptr_t>(static_cast<intptr_t>(previous));
  list.Fire(bar, &event);
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

void EvUiScrollBarV::Reset() {
  EvUiWidget::Reset();
  m_iType = 8;
  m_dwFlag = 0x40A3;
  m_rcRect = m_rcRemembered = SUiRect(0, 0, 12, 30);
  m_iMinimum = 0;
  m_iMaximum = 100;
  m_iPosition = 0;
  m_dPageRatio = 0.2f;
}

bool EvUiScrollBarV::CopyFrom(EvUiWidget* source) {
  if (!EvUiWidget::CopyFrom(source)) return false;
  EvUiScrollBarV* bar = static_cast<EvUiScrollBarV*>(source);
  m_iMinimum = bar->m_iMinimum;
  m_iMaximum = bar->m_iMaximum;
  m_iPosition = bar->m_iPosition;
  m_dPageRatio = bar->m_dPageRatio;
  return true;
}

bool EvUiScrollBarV::BindScriptEvent(const char* name) {
  if (name && strcmp(name, "OnScroll") == 0) {
    m_OnScroll.Add(UiHandler(&EvUiScrollBarV::ScriptOnScroll, this));
    return true;
  }
  return EvUiWidget::BindScriptEvent(name);
}

void EvUiScrollBarV::SetScrollRange(int32_t min, int32_t max, int32_t pos, double) {
  SetRangeFields(min, max, pos);
  Refresh();
}

void EvUiScrollBarV::SetScrollPos(int32_t pos) {
  const int32_t previous = m_iPosition;
  m_iPosition = Clamp(pos, m_iMinimum, m_iMaximum);
  Refresh();
  FireScroll(this, m_OnScroll, previous);
}

void EvUiScrollBarV::ScriptOnScroll(EvUiWidget* sender, SUiEvent* event) { CallScriptEvent("OnScroll", sender, event); }

void EvUiScrollBarH::Reset() {
  EvUiWidget::Reset();
  m_iType = 9;
  m_dwFlag = 0x40A3;
  m_rcRect = m_rcRemembered = SUiRect(0, 0, 30, 14);
  m_iMinimum = 0;
  m_iMaximum = 100;
  m_iPosition = 0;
  m_dPageRatio = 0.2f;
}

bool EvUiScrollBarH::CopyFrom(EvUiWidget* source) {
  if (!EvUiWidget::CopyFrom(source)) return false;
  EvUiScrollBarH* bar = static_cast<EvUiScrollBarH*>(source);
  m_iMinimum = bar->m_iMinimum;
  m_iMaximum = bar->m_iMaximum;
  m_iPosition = bar->m_iPosition;
  m_dPageRatio = bar->m_dPageRatio;
  return true;
}

bool EvUiScrollBarH::BindScriptEvent(const char* name) {
  if (name && strcmp(name, "OnScroll") == 0) {
    m_OnScroll.Add(UiHandler(&EvUiScrollBarH::ScriptOnScroll, this));
    return true;
  }
  return EvUiWidget::BindScriptEvent(name);
}

void EvUiScrollBarH::SetScrollRange(int32_t min, int32_t max, int32_t pos, double) {
  SetRangeFields(min, max, pos);
  Refresh();
}

void EvUiScrollBarH::SetScrollPos(int32_t pos) {
  const int32_t previous = m_iPosition;
  m_iPosition = Clamp(pos, m_iMinimum, m_iMaximum);
  Refresh();
  FireScroll(this, m_OnScroll, previous);
}

void EvUiScrollBarH::ScriptOnScroll(EvUiWidget* sender, SUiEvent* event) { CallScriptEvent("OnScroll", sender, event); }

// ---- media frame ----------------------------------------------------------------------

void EvUiMediaFrame::Reset() {
  EvUiWidget::Reset();
  m_iType = 17;
  m_dwFlag = 0x4183;
  m_dwTextAlign = 0;
  m_Link.Clear();
}

bool EvUiMediaFrame::BindScriptEvent(const char* name) {
  if (name && strcmp(name, "OnHyperLink") == 0) {
    m_OnHyperLink.Add(UiHandler(&EvUiMediaFrame::ScriptOnHyperLink, this));
    return true;
  }
  return EvUiWidget::BindScriptEvent(name);
}

void EvUiMediaFrame::SetLink(const UiRichLink* link) {
  if (!link) {
    m_Link.kind = 0;
    return;
  }
  m_Link.kind = link->kind;
  m_Link.text = link->text;
  m_Link.byte = link->byte;
  EvUiGetDesktop().SetHyperLinkFrame(this);
}

void EvUiMediaFrame::ProcessLink() {
  AddRef();
  switch (m_Link.kind) {
    case UiRichLink::KIND_STRING:
      if (!m_OnHyperLink.IsEmpty()) {
        SUiEvent event(UIEVENT_HYPERLINK);
        event.Arg1 = reinterpret_cast<uintptr_t>(&m_Link);
        m_OnHyperLink.Fire(this, &event);
      }
      break;
    case UiRichLink::KIND_FILE:
    case UiRichLink::KIND_WIDGET:
      // Replacing the frame's children by a layout or a widget's children is
      // the media frame's own work.
      if (ev_base::EvLog* log = UiLog())
        log->Warn("[EvUiMediaFrame] link '%s' of kind %d is not followed yet\n", m_Link.text.c_str(), m_Link.kind);
      break;
    default:
      break;
  }
  m_Link.Clear();
  Release();
}

void EvUiMediaFrame::ScriptOnHyperLink(EvUiWidget* sender, SUiEvent* event) {
  CallScriptEvent("OnHyperLink", sender, event);
}

}  // namespace ui
