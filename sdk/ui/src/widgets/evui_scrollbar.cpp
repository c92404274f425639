#include "ui/widgets/evui_scrollbar.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ui/evui_desktop.h"
#include "ui/evui_widgetfactory.h"
#include "ui/widgets/evui_button.h"

namespace ui {

EV_OBJECT_IMPLEMENT(EvUiScrollBarV, EvUiWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(EvUiScrollBarH, EvUiWidget, 0, nullptr)

namespace {

// Low bound first, so an inverted range settles on its maximum.
int32_t ClampTo(int64_t v, int32_t lo, int32_t hi) {
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return static_cast<int32_t>(v);
}

// A floating value truncated toward zero, kept inside the int range.
int32_t Truncate(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(v);
}

}  // namespace

// ---- shared behaviour -------------------------------------------------------------------

EvUiScrollBarBase::EvUiScrollBarBase(bool vertical)
    : m_iLineStep(vertical ? 13 : 12), m_iHandleLength(vertical ? 24 : 20), m_bVertical(vertical) {}

EvUiScrollBarBase::~EvUiScrollBarBase() { ReleaseParts(); }

void EvUiScrollBarBase::SetRangeFields(int32_t min, int32_t max, int32_t pos) {
  if (min >= 0) m_iMinimum = min;
  if (max >= 0) m_iMaximum = max;
  if (pos >= 0) m_iPosition = pos;
  m_dPageRatio = -1.0;
}

void EvUiScrollBarBase::Fire(int32_t previous) {
  if (!m_pSelf || m_OnScroll.IsEmpty()) return;
  SUiEvent event(UIEVENT_SCROLL);
  event.Arg1 = static_cast<uintptr_t>(static_cast<intptr_t>(previous));
  m_OnScroll.Fire(m_pSelf, &event);
}

void EvUiScrollBarBase::SetScrollRange(int32_t min, int32_t max, int32_t pos, double) {
  SetRangeFields(min, max, pos);
  // Kept as given (callers set the ends one call at a time), but said once.
  if (m_iMinimum > m_iMaximum)
    if (ev_base::EvLog* log = UiLog())
      log->Warn("[EvUiScrollBar] range %d..%d of '%s' is inverted\n", m_iMinimum, m_iMaximum,
                m_pSelf ? m_pSelf->GetFullName().c_str() : "");
  if (m_pSelf) m_pSelf->Refresh();
}

void EvUiScrollBarBase::SetMinimum(int32_t min) {
  m_iMinimum = min;
  if (m_iMaximum < min) m_iMaximum = min;
  if (m_iPosition < min) m_iPosition = min;
  if (m_pSelf) m_pSelf->Refresh();
}

void EvUiScrollBarBase::SetMaximum(int32_t max) {
  m_iMaximum = max;
  if (m_iMinimum > max) m_iMinimum = max;
  if (m_iPosition > max) m_iPosition = max;
  if (m_pSelf) m_pSelf->Refresh();
}

void EvUiScrollBarBase::SetPageRatio(float) {
  m_dPageRatio = -1.0;
  if (m_pSelf) m_pSelf->Refresh();
}

void EvUiScrollBarBase::SetScrollPos(int32_t pos) {
  const int32_t previous = m_iPosition;
  m_iPosition = ClampTo(pos, m_iMinimum, m_iMaximum);
  if (m_pSelf) m_pSelf->Refresh();
  Fire(previous);
}

void EvUiScrollBarBase::ScrollToBegin() {
  const int32_t previous = m_iPosition;
  m_iPosition = m_iMinimum;
  if (m_pSelf) m_pSelf->Refresh();
  Fire(previous);
}

void EvUiScrollBarBase::ScrollToEnd() {
  const int32_t previous = m_iPosition;
  m_iPosition = m_iMaximum;
  if (m_pSelf) m_pSelf->Refresh();
  Fire(previous);
}

void EvUiScrollBarBase::ScrollLines(int32_t n) {
  if (n == 0) return;
  const int32_t previous = m_iPosition;
  m_iPosition = ClampTo(static_cast<int64_t>(m_iPosition) + static_cast<int64_t>(n) * m_iLineStep, m_iMinimum,
                        m_iMaximum);
  if (m_pSelf) m_pSelf->Refresh();
  Fire(previous);
}

void EvUiScrollBarBase::LineBack(int32_t n) {
  const int32_t previous = m_iPosition;
  int64_t v = static_cast<int64_t>(m_iPosition) - static_cast<int64_t>(n) * m_iLineStep;
  if (v < m_iMinimum) v = m_iMinimum;
  m_iPosition = ClampTo(v, INT32_MIN, INT32_MAX);
  if (m_pSelf) m_pSelf->Refresh();
  Fire(previous);
}

void EvUiScrollBarBase::LineForward(int32_t n) {
  const int32_t previous = m_iPosition;
  int64_t v = static_cast<int64_t>(m_iPosition) + static_cast<int64_t>(n) * m_iLineStep;
  if (v > m_iMaximum) v = m_iMaximum;
  m_iPosition = ClampTo(v, INT32_MIN, INT32_MAX);
  if (m_pSelf) m_pSelf->Refresh();
  Fire(previous);
}

void EvUiScrollBarBase::ResetBar() {
  m_iMinimum = 0;
  m_iMaximum = 100;
  m_iPosition = 0;
  m_dPageRatio = 0.2f;
  m_iLineStep = m_bVertical ? 13 : 12;
  m_iHandleLength = MinHandle();
  // The horizontal bar keeps its drag offset over a reset.
  if (m_bVertical) m_iDragOffset = 0;
}

bool EvUiScrollBarBase::CreateParts(EvUiWidget* self) {
  EvUiWidgetFactory* factory = EvUiGetDesktop().GetWidgetFactory();
  if (!factory) return false;
  EvUiWidget* back = factory->CreateWidget(UITYPE_BUTTON, m_bVertical ? "$BtnUp" : "$BtnLeft");
  if (!back) return false;
  m_pBackButton = static_cast<EvUiButton*>(back);
  back->ModifyFlag(0, UIFLAG_ACTIVE);
  self->AddChild(back);
  EvUiWidget* forward = factory->CreateWidget(UITYPE_BUTTON, m_bVertical ? "$BtnDown" : "$BtnRight");
  if (!forward) return false;
  m_pForwardButton = static_cast<EvUiButton*>(forward);
  forward->ModifyFlag(0, UIFLAG_ACTIVE);
  self->AddChild(forward);
  EvUiWidget* handle = factory->CreateWidget(UITYPE_WIDGET, "$WgtHandle");
  if (!handle) return false;
  m_pHandle = handle;
  handle->ModifyFlag(UIFLAG_MOUSEEVENT, 0);
  self->AddChild(handle);
  return true;
}

void EvUiScrollBarBase::ReleaseParts() {
  UiSafeRelease(m_pBackButton);
  UiSafeRelease(m_pForwardButton);
  UiSafeRelease(m_pHandle);
}

bool EvUiScrollBarBase::IsPart(int32_t id) const {
  return (m_pBackButton && m_pBackButton->getId() == id) || (m_pForwardButton && m_pForwardButton->getId() == id) ||
         (m_pHandle && m_pHandle->getId() == id);
}

void EvUiScrollBarBase::PlaceParts(const SUiRect& r) {
  // Along the bar's axis: a0..a1; across it: c0..c1. Worked in 64 bits: a
  // bar at the end of the int range keeps its parts at that end.
  const int64_t a0 = m_bVertical ? r.top : r.left;
  const int64_t a1 = m_bVertical ? r.bottom : r.right;
  const int32_t c0 = m_bVertical ? r.left : r.top;
  const int32_t c1 = m_bVertical ? r.right : r.bottom;
  auto make = [this](int64_t from, int64_t to, int32_t c0, int32_t c1) {
    return m_bVertical ? SUiRect(c0, UiSaturate(from), c1, UiSaturate(to))
                       : SUiRect(UiSaturate(from), c0, UiSaturate(to), c1);
  };
  const int64_t across = int64_t(c1) - c0;
  const int64_t backEnd = std::min(a1, a0 + across);
  const int64_t forwardStart = std::max(a1 - across, a0);
  if (m_pBackButton) m_pBackButton->SetRect(make(a0, backEnd, c0, c1), true, false, false);
  if (m_pForwardButton) m_pForwardButton->SetRect(make(forwardStart, a1, c0, c1), true, false, false);
  const int64_t t0 = backEnd + 1;
  const int64_t t1 = std::max(forwardStart - 1, t0);
  m_iTrackStart = UiSaturate(t0);
  m_iTrackEnd = UiSaturate(t1);
  const int64_t n = t1 - t0 + 1;
  int64_t length = Truncate(static_cast<double>(n) * m_dPageRatio);
  if (length < MinHandle())
    length = MinHandle();
  else if (length > n)
    length = n;
  m_iHandleLength = UiSaturate(length);
  const int64_t room = n - length;
  SUiRect handle;
  if (room <= 0 || m_iMaximum == m_iMinimum) {
    handle = make(t0, t0 + length - 1, c0, c1);
  } else {
    const int64_t h = length / 2;
    // Within a few times the int range, so the cast is exact.
    const int64_t c = static_cast<int64_t>(static_cast<double>(room) * (static_cast<double>(m_iPosition) - m_iMinimum) /
                                               (static_cast<double>(m_iMaximum) - m_iMinimum) +
                                           static_cast<double>(h + t0));
    handle = make(c - h, c + h, c0, c1);
  }
  if (m_pHandle) m_pHandle->SetRect(handle, true, false, false);
}

void EvUiScrollBarBase::PressHandle() {
  if (!m_pHandle) return;
  EvUiDesktop& desktop = EvUiGetDesktop();
  const SUiRect& h = m_pHandle->GetRect();
  // In 64 bits: the handle may lie at the end of the int range, or span it.
  m_iDragOffset = UiSaturate(m_bVertical ? desktop.GetMouseY() - (int64_t(h.top) + h.bottom + 1) / 2
                                         : desktop.GetMouseX() - (int64_t(h.left) + h.right + 1) / 2);
}

void EvUiScrollBarBase::DragHandle(EvUiWidget* sender) {
  EvUiDesktop& desktop = EvUiGetDesktop();
  if (!m_pHandle || desktop.GetCaptureWidget() != m_pHandle || sender != m_pHandle) return;
  // In 64 bits: the track may lie at the end of the int range, or span it.
  const int64_t p = int64_t(m_bVertical ? desktop.GetMouseY() : desktop.GetMouseX()) - m_iDragOffset;
  const int64_t a = m_iHandleLength;
  const int64_t d = m_iTrackStart + a / 2;
  const int64_t e = m_iTrackEnd - a / 2;
  int32_t value;
  if (p <= d)
    value = m_iMinimum;
  else if (p >= e)
    value = m_iMaximum;
  else
    value = Truncate((p - d) / ((e - d) / (static_cast<double>(m_iMaximum) - m_iMinimum + 1)) + m_iMinimum);
  if (m_bVertical && value == m_iPosition) return;
  const int32_t previous = m_iPosition;
  m_iPosition = value;
  if (m_pSelf) m_pSelf->Refresh();
  Fire(previous);
}

void EvUiScrollBarBase::PressTrack() {
  const int32_t previous = m_iPosition;
  if (m_pHandle) {
    EvUiDesktop& desktop = EvUiGetDesktop();
    const SUiRect& h = m_pHandle->GetRect();
    const int32_t at = m_bVertical ? desktop.GetMouseY() : desktop.GetMouseX();
    const int32_t nearEdge = m_bVertical ? h.top : h.left;
    const int32_t farEdge = m_bVertical ? h.bottom : h.right;
    const int64_t span = static_cast<int64_t>(m_iMaximum) - m_iMinimum;
    int64_t v = m_iPosition;
    if (at >= farEdge)
      v += span;
    else if (at <= nearEdge)
      v -= span;
    m_iPosition = ClampTo(v, m_iMinimum, m_iMaximum);
  }
  if (m_pSelf) m_pSelf->Refresh();
  Fire(previous);
}

void EvUiScrollBarBase::Wheel(SUiEvent* event) {
  if (!event) return;
  const int32_t d = static_cast<int32_t>(static_cast<intptr_t>(event->Arg1));
  const int32_t q = d / 100;
  if (d < 0)
    LineForward(1 - q);
  else
    LineBack(q + 1);
}

bool EvUiScrollBarBase::CopyBar(EvUiScrollBarBase* other) {
  m_iMinimum = other->m_iMinimum;
  m_iMaximum = other->m_iMaximum;
  m_iPosition = other->m_iPosition;
  m_dPageRatio = other->m_dPageRatio;
  m_iHandleLength = other->m_iHandleLength;
  EvUiWidgetFactory* factory = EvUiGetDesktop().GetWidgetFactory();
  auto copy = [&](EvUiWidget** mine, EvUiWidget* theirs, int type) {
    if (!theirs) {
      // Only the horizontal bar lets go of a part the other lacks.
      if (!m_bVertical && *mine) {
        EvUiWidget* gone = *mine;
        *mine = nullptr;
        gone->Release();
      }
      return true;
    }
    if (!*mine) {
      if (m_bVertical || !factory) return true;
      *mine = factory->CreateWidget(type, "");
      if (!*mine) return false;
    }
    return (*mine)->CopyFrom(theirs);
  };
  EvUiWidget* back = m_pBackButton;
  EvUiWidget* forward = m_pForwardButton;
  const bool ok = copy(&back, other->m_pBackButton, UITYPE_BUTTON) &&
                  copy(&forward, other->m_pForwardButton, UITYPE_BUTTON) &&
                  copy(&m_pHandle, other->m_pHandle, UITYPE_WIDGET);
  m_pBackButton = static_cast<EvUiButton*>(back);
  m_pForwardButton = static_cast<EvUiButton*>(forward);
  return ok;
}

// ---- vertical bar -------------------------------------------------------------------------

EvUiScrollBarV* EvUiScrollBarV::MakeFromSystemTemplate(const char* owner) {
  EvUiDesktop& desktop = EvUiGetDesktop();
  EvUiWidget* templ = nullptr;
  if (!desktop.FindWidget("$laySystem.$AutoSbv", &templ)) {
    if (ev_base::EvLog* log = UiLog())
      log->Error("[%s] the system scroll bar '$laySystem.$AutoSbv' is missing\n", owner);
    return nullptr;
  }
  EvUiWidgetFactory* factory = desktop.GetWidgetFactory();
  EvUiWidget* made = factory ? factory->CreateWidget(UITYPE_SCROLLBARV, "") : nullptr;
  if (made) {
    made->SetName("$Sbv", "");
    if (!made->CopyFrom(templ)) {
      made->Release();
      made = nullptr;
    }
  }
  templ->Release();
  return static_cast<EvUiScrollBarV*>(made);
}

EvUiScrollBarV::EvUiScrollBarV() : EvUiScrollBarBase(true) { m_pSelf = this; }
EvUiScrollBarV::~EvUiScrollBarV() {}

void EvUiScrollBarV::Reset() {
  EvUiWidget::Reset();
  m_iType = 8;
  m_dwFlag = 0x40A3;
  m_rcRect = m_rcRemembered = SUiRect(0, 0, 12, 30);
  ResetBar();
}

bool EvUiScrollBarV::Create(int32_t id) {
  if (!EvUiWidget::Create(id)) return false;
  Reset();
  if (!CreateParts(this)) return false;
  m_pBackButton->m_OnLClick.Add(UiHandler(&EvUiScrollBarV::OnBackClick, this));
  m_pForwardButton->m_OnLClick.Add(UiHandler(&EvUiScrollBarV::OnForwardClick, this));
  m_pHandle->m_OnMouseMoveList.Add(UiHandler(&EvUiScrollBarV::OnHandleMove, this));
  m_pHandle->m_OnMouseLDown.Add(UiHandler(&EvUiScrollBarV::OnHandleDown, this));
  m_OnMouseLDown.Add(UiHandler(&EvUiScrollBarV::OnTrackDown, this));
  return true;
}

void EvUiScrollBarV::Destroy() {
  ResetBar();
  ReleaseParts();
  EvUiWidget::Destroy();
}

void EvUiScrollBarV::Refresh() {
  m_rcRemembered = m_rcRect;
  PlaceParts(m_rcRect);
}

void EvUiScrollBarV::DrawText(float alpha, const SUiRect* clip) { EvUiWidget::DrawText(alpha * m_fAlpha, clip); }
void EvUiScrollBarV::DrawBackground(float alpha, const SUiRect* clip) {
  EvUiWidget::DrawBackground(alpha * m_fAlpha, clip);
}

bool EvUiScrollBarV::CopyFrom(EvUiWidget* source) {
  if (!source || source->GetClassType() != GetClassType()) return false;
  if (!EvUiWidget::CopyFrom(source)) return false;
  return CopyBar(static_cast<EvUiScrollBarV*>(source));
}

bool EvUiScrollBarV::IsSubWidgetId(int32_t id) const { return EvUiWidget::IsSubWidgetId(id) || IsPart(id); }

void EvUiScrollBarV::OnMouseWheel(SUiEvent* event) {
  Wheel(event);
  EvUiWidget::OnMouseWheel(event);
}

bool EvUiScrollBarV::BindScriptEvent(const char* name) {
  const bool own = name && strcmp(name, "OnScroll") == 0;
  if (own) m_OnScroll.Add(UiHandler(&EvUiScrollBarV::ScriptOnScroll, this));
  return EvUiWidget::BindScriptEvent(name) || own;
}

void EvUiScrollBarV::ScriptOnScroll(EvUiWidget* sender, SUiEvent* event) { CallScriptEvent("OnScroll", sender, event); }

// ---- horizontal bar -------------------------------------------------------------------------

EvUiScrollBarH::EvUiScrollBarH() : EvUiScrollBarBase(false) { m_pSelf = this; }
EvUiScrollBarH::~EvUiScrollBarH() {}

void EvUiScrollBarH::Reset() {
  EvUiWidget::Reset();
  m_iType = 9;
  m_dwFlag = 0x40A3;
  m_rcRect = m_rcRemembered = SUiRect(0, 0, 30, 14);
  ResetBar();
}

bool EvUiScrollBarH::Create(int32_t id) {
  if (!EvUiWidget::Create(id)) return false;
  Reset();
  if (!CreateParts(this)) return false;
  m_pBackButton->m_OnLClick.Add(UiHandler(&EvUiScrollBarH::OnBackClick, this));
  m_pForwardButton->m_OnLClick.Add(UiHandler(&EvUiScrollBarH::OnForwardClick, this));
  m_pHandle->m_OnMouseMoveList.Add(UiHandler(&EvUiScrollBarH::OnHandleMove, this));
  m_pHandle->m_OnMouseLDown.Add(UiHandler(&EvUiScrollBarH::OnHandleDown, this));
  m_OnMouseLDown.Add(UiHandler(&EvUiScrollBarH::OnTrackDown, this));
  return true;
}

void EvUiScrollBarH::Destroy() {
  ResetBar();
  ReleaseParts();
  EvUiWidget::Destroy();
}

void EvUiScrollBarH::Refresh() {
  m_rcRemembered = m_rcRect;
  PlaceParts(m_rcRect);
}

void EvUiScrollBarH::DrawText(float alpha, const SUiRect* clip) { EvUiWidget::DrawText(alpha * m_fAlpha, clip); }
void EvUiScrollBarH::DrawBackground(float alpha, const SUiRect* clip) {
  EvUiWidget::DrawBackground(alpha * m_fAlpha, clip);
}

bool EvUiScrollBarH::CopyFrom(EvUiWidget* source) {
  if (!source || source->GetClassType() != GetClassType()) return false;
  if (!EvUiWidget::CopyFrom(source)) return false;
  return CopyBar(static_cast<EvUiScrollBarH*>(source));
}

bool EvUiScrollBarH::IsSubWidgetId(int32_t id) const { return EvUiWidget::IsSubWidgetId(id) || IsPart(id); }

void EvUiScrollBarH::OnMouseWheel(SUiEvent* event) {
  Wheel(event);
  EvUiWidget::OnMouseWheel(event);
}

bool EvUiScrollBarH::BindScriptEvent(const char* name) {
  const bool own = name && strcmp(name, "OnScroll") == 0;
  if (own) m_OnScroll.Add(UiHandler(&EvUiScrollBarH::ScriptOnScroll, this));
  return EvUiWidget::BindScriptEvent(name) || own;
}

void EvUiScrollBarH::ScriptOnScroll(EvUiWidget* sender, SUiEvent* event) { CallScriptEvent("OnScroll", sender, event); }

}  // namespace ui
