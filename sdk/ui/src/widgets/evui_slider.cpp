#include "ui/widgets/evui_slider.h"

#include <cmath>
#include <cstring>

#include "evui_widget_paint.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widgetfactory.h"
#include "ui/widgets/evui_button.h"

namespace ui {

EV_OBJECT_IMPLEMENT(EvUiSliderV, EvUiWidget, 0, nullptr)

namespace {

int32_t SliderTruncate(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(v);
}

}  // namespace

EvUiSliderV::EvUiSliderV()
    : m_iValue(0), m_iMinimum(0), m_iMaximum(1000), m_iMargin(10), m_pRailwayImage(nullptr), m_pSliderBar(nullptr) {}

EvUiSliderV::~EvUiSliderV() {
  UiSafeRelease(m_pRailwayImage);
  UiSafeRelease(m_pSliderBar);
}

void EvUiSliderV::ResetSlider() {
  m_iType = 18;
  m_dwFlag = 0x4183;
  m_rcRect = m_rcRemembered = SUiRect(0, 0, 180, 12);
  m_iValue = 0;
  m_iMinimum = 0;
  m_iMaximum = 1000;
  m_iMargin = 10;
  UiSafeRelease(m_pRailwayImage);
}

void EvUiSliderV::Reset() {
  EvUiWidget::Reset();
  ResetSlider();
}

bool EvUiSliderV::Create(int32_t id) {
  if (!EvUiWidget::Create(id)) return false;
  ResetSlider();
  EvUiWidgetFactory* factory = EvUiGetDesktop().GetWidgetFactory();
  EvUiWidget* bar = factory ? factory->CreateWidget(UITYPE_BUTTON, "") : nullptr;
  if (!bar) return false;
  m_pSliderBar = static_cast<EvUiButton*>(bar);
  bar->m_OnMouseLDown.Add(UiHandler(&EvUiSliderV::OnBarDown, this));
  bar->m_OnMouseMoveList.Add(UiHandler(&EvUiSliderV::OnBarMove, this));
  AddChild(bar);
  Refresh();
  return true;
}

void EvUiSliderV::Destroy() {
  ResetSlider();
  UiSafeRelease(m_pSliderBar);
  EvUiWidget::Destroy();
}

void EvUiSliderV::FireUpdate() {
  SUiEvent event(UIEVENT_UPDATEVALUE);
  FireList(m_OnUpdateValue, &event);
}

void EvUiSliderV::SetRange(int32_t min, int32_t max, int32_t value) {
  if (min >= max) {
    if (ev_base::EvLog* log = UiLog())
      log->Warn("[EvUiSliderV] range %d..%d of '%s' refused: the minimum must be below the maximum\n", min, max,
                m_strFullName.c_str());
    return;
  }
  m_iMinimum = min;
  m_iMaximum = max;
  m_iValue = value < min ? min : (value > max ? max : value);
  PlaceBar(m_iValue);
  FireUpdate();
}

void EvUiSliderV::SetValue(int32_t value) {
  if (value == m_iValue) return;
  m_iValue = value > m_iMaximum ? m_iMaximum : value;
  PlaceBar(m_iValue);
  FireUpdate();
}

void EvUiSliderV::PlaceBar(int32_t value) {
  if (!m_pSliderBar || value < m_iMinimum || value > m_iMaximum || m_iMaximum <= m_iMinimum) return;
  const SUiRect& r = m_rcRect;
  // In 64 bits and doubles: the slider may lie at the end of the int range.
  const int64_t n = int64_t(r.right) - 2 * int64_t(m_iMargin) - r.left + 1;
  const int32_t c = SliderTruncate(static_cast<double>(n) / (static_cast<double>(m_iMaximum) - m_iMinimum) *
                                       (static_cast<double>(value) - m_iMinimum) +
                                   static_cast<double>(r.left) + m_iMargin);
  m_pSliderBar->SetRect(SUiRect(UiSub(c, 6), r.top, UiAdd(c, 5), r.bottom), true, false, false);
}

int32_t EvUiSliderV::ValueAtX(int32_t x) const {
  const SUiRect& r = m_rcRect;
  const double n = static_cast<double>(int64_t(r.right) - 2 * int64_t(m_iMargin) - r.left + 1);
  const double span = static_cast<double>(m_iMaximum) - m_iMinimum;
  if (n <= 0.0 || span <= 0.0) return m_iMinimum;
  double f = static_cast<double>(int64_t(x) - m_iMargin - r.left) / n + 0.5 / span;
  if (f < 0.0) f = 0.0;
  if (f > 1.0) f = 1.0;
  return SliderTruncate(f * span + m_iMinimum);
}

void EvUiSliderV::TakePoint(int32_t x) {
  const int32_t value = ValueAtX(x);
  if (value == m_iValue) return;
  SetValue(value);
  PlaceBar(m_iValue);
  FireUpdate();
}

void EvUiSliderV::OnBarDown(EvUiWidget*, SUiEvent*) { TakePoint(EvUiGetDesktop().GetMouseX()); }

void EvUiSliderV::OnBarMove(EvUiWidget* sender, SUiEvent*) {
  EvUiDesktop& desktop = EvUiGetDesktop();
  if (!sender || desktop.GetCaptureWidget() != sender) return;
  TakePoint(desktop.GetMouseX());
}

void EvUiSliderV::Refresh() {
  m_rcRemembered = m_rcRect;
  PlaceBar(m_iValue);
}

void EvUiSliderV::OnOffsetChanged(const SUiPoint& distance) {
  EvUiWidget::OnOffsetChanged(distance);
  Refresh();
}

void EvUiSliderV::DrawText(float parentAlpha, const SUiRect* clip) {
  const float alpha = parentAlpha * m_fAlpha;
  paint::Image(m_pRailwayImage, m_rcRect, 0, clip, alpha);
  EvUiWidget::DrawText(alpha, clip);
}

void EvUiSliderV::DrawBackground(float alpha, const SUiRect* clip) {
  EvUiWidget::DrawBackground(alpha * m_fAlpha, clip);
}

bool EvUiSliderV::CopyFrom(EvUiWidget* source) {
  if (!source || source->GetClassType() != GetClassType()) return false;
  if (!EvUiWidget::CopyFrom(source)) return false;
  EvUiSliderV* other = static_cast<EvUiSliderV*>(source);
  m_iMinimum = other->m_iMinimum;
  m_iMaximum = other->m_iMaximum;
  m_iValue = other->m_iValue;
  if (m_pSliderBar && other->m_pSliderBar) m_pSliderBar->CopyFrom(other->m_pSliderBar);
  UiAssign(m_pRailwayImage, other->m_pRailwayImage);
  return true;
}

bool EvUiSliderV::IsSubWidgetId(int32_t id) const {
  return EvUiWidget::IsSubWidgetId(id) || (m_pSliderBar && m_pSliderBar->getId() == id);
}

bool EvUiSliderV::BindScriptEvent(const char* name) {
  const bool own = name && strcmp(name, "OnUpdateValue") == 0;
  if (own) m_OnUpdateValue.Add(UiHandler(&EvUiSliderV::ScriptOnUpdateValue, this));
  return EvUiWidget::BindScriptEvent(name) || own;
}

void EvUiSliderV::ScriptOnUpdateValue(EvUiWidget* sender, SUiEvent* event) {
  CallScriptEvent("OnUpdateValue", sender, event);
}

}  // namespace ui
