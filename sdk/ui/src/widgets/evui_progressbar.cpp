#include "ui/widgets/evui_progressbar.h"

#include <cmath>

#include "evui_widget_paint.h"
#include "ui/evui_desktop.h"

namespace ui {

EV_OBJECT_IMPLEMENT(EvUiProgressBar, EvUiWidget, 0, nullptr)

EvUiProgressBar::EvUiProgressBar()
    : m_Value(1.0), m_ProgressImage(nullptr), m_LeadingImage(nullptr), m_LeadingWidth(10), m_ShowLeading(false) {}

EvUiProgressBar::~EvUiProgressBar() {
  UiSafeRelease(m_ProgressImage);
  UiSafeRelease(m_LeadingImage);
}

void EvUiProgressBar::ResetBar() {
  m_iType = 11;
  m_dwFlag = 0x4081;
  m_dwTextAlign = 0x00010001;
  m_bClipText = false;
  m_rcRect = m_rcRemembered = SUiRect(0, 0, 30, 10);
  m_Value = 1.0;
  UiSafeRelease(m_ProgressImage);
  UiSafeRelease(m_LeadingImage);
  m_LeadingWidth = 10;
  m_ShowLeading = false;
}

void EvUiProgressBar::Reset() {
  EvUiWidget::Reset();
  ResetBar();
}

bool EvUiProgressBar::Create(int32_t id) {
  if (!EvUiWidget::Create(id)) return false;
  ResetBar();
  Refresh();
  return true;
}

void EvUiProgressBar::Destroy() {
  ResetBar();
  EvUiWidget::Destroy();
}

void EvUiProgressBar::SetValue(double value) {
  // NaN is not a fraction of anything: it reads as empty.
  if (std::isnan(value) || value < 0.0) value = 0.0;
  if (value > 1.0) value = 1.0;
  m_Value = value;
  Refresh();
}

void EvUiProgressBar::Refresh() {
  const SUiRect& r = m_rcRect;
  m_rcRemembered = r;
  // In 64 bits: the bar may lie at the end of the int range, or span it.
  const int64_t right =
      static_cast<int64_t>(static_cast<double>(r.left) - 1 + static_cast<double>(int64_t(r.right) - r.left + 1) * m_Value);
  m_FillRect = SUiRect(r.left, r.top, UiSaturate(right), r.bottom);
  if (m_Value > 0.0) {
    const int64_t w = m_LeadingWidth;
    m_LeadingRect = SUiRect(UiSaturate(right - (w - w / 2)), r.top, UiSaturate(right + w / 2), r.bottom);
  } else {
    m_LeadingRect = SUiRect();
  }
}

void EvUiProgressBar::OnOffsetChanged(const SUiPoint&) { Refresh(); }

void EvUiProgressBar::DrawText(float parentAlpha, const SUiRect* clip) {
  const float alpha = m_fAlpha * parentAlpha;
  paint::Image(m_ProgressImage, m_FillRect, 0, clip, alpha);
  if (m_ShowLeading) paint::Image(m_LeadingImage, m_LeadingRect, 0, clip, alpha);
  if (!m_strText.empty()) {
    SUiRect area = m_rcRect;
    IUiFontManager* fonts = EvUiGetDesktop().GetFontManager();
    const int32_t fontHeight = fonts ? fonts->GetFontHeight(m_strFontName.c_str()) : 0;
    if (area.Height() < fontHeight) {
      // Up to the end of the int range: the bar may lie there.
      area.top = UiSub(area.top, fontHeight / 2);
      area.bottom = UiAdd(area.bottom, fontHeight / 2);
    }
    paint::Text(m_strText, area, paint::ScaleAlpha(m_dwTextColor, alpha), true, m_dwTextAlign, false,
                m_bClipText ? clip : nullptr, m_iTextSize, std::string());
  }
  EvUiWidget::DrawText(alpha, clip);
}

void EvUiProgressBar::DrawBackground(float alpha, const SUiRect* clip) {
  EvUiWidget::DrawBackground(alpha * m_fAlpha, clip);
}

bool EvUiProgressBar::CopyFrom(EvUiWidget* source) {
  if (!source || source->GetClassType() != GetClassType()) return false;
  if (!EvUiWidget::CopyFrom(source)) return false;
  EvUiProgressBar* other = static_cast<EvUiProgressBar*>(source);
  m_Value = other->m_Value;
  UiAssign(m_ProgressImage, other->m_ProgressImage);
  UiAssign(m_LeadingImage, other->m_LeadingImage);
  m_FillRect = other->m_FillRect;
  m_LeadingRect = other->m_LeadingRect;
  return true;
}

}  // namespace ui
