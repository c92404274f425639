#include "ui/widgets/evui_button.h"

#include "evui_widget_paint.h"
#include "ui/evui_desktop.h"

namespace ui {

EV_OBJECT_IMPLEMENT(EvUiButton, EvUiWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(EvUiCheckButton, EvUiButton, 0, nullptr)

// ---- button ------------------------------------------------------------------------------

EvUiButton::EvUiButton()
    : m_iPushedOffsetX(0), m_iPushedOffsetY(0), m_pNormalImage(nullptr), m_pPushedImage(nullptr),
      m_pDisabledImage(nullptr) {}

EvUiButton::~EvUiButton() {
  UiSafeRelease(m_pNormalImage);
  UiSafeRelease(m_pPushedImage);
  UiSafeRelease(m_pDisabledImage);
}

void EvUiButton::ResetButton() {
  m_iType = 5;
  m_dwFlag = 0x4183;
  m_rcRect = m_rcRemembered = SUiRect(0, 0, 30, 10);
  m_dwTextAlign = 0x00010001;
  m_iPushedOffsetX = m_iPushedOffsetY = 0;
  UiSafeRelease(m_pNormalImage);
  UiSafeRelease(m_pPushedImage);
  UiSafeRelease(m_pDisabledImage);
  m_animationSet.clear();
  m_strPlayingAnimation.clear();
}

bool EvUiButton::PlayAnimation(const std::string& name) {
  for (const std::string& n : m_animationSet)
    if (n == name) {
      m_strPlayingAnimation = name;
      return true;
    }
  return false;
}

void EvUiButton::Reset() {
  EvUiWidget::Reset();
  ResetButton();
}

bool EvUiButton::Create(int32_t id) {
  if (!EvUiWidget::Create(id)) return false;
  ResetButton();
  return true;
}

void EvUiButton::Destroy() {
  UiSafeRelease(m_pNormalImage);
  UiSafeRelease(m_pPushedImage);
  UiSafeRelease(m_pDisabledImage);
  EvUiWidget::Destroy();
}

void EvUiButton::Refresh() { m_rcRemembered = m_rcRect; }

bool EvUiButton::IsPushed() const {
  if (!getEnable()) return false;
  return EvUiGetDesktop().GetCaptureWidget() == this || m_bPushedLocked;
}

bool EvUiButton::IsHighlighted() const {
  if (!getEnable()) return false;
  return EvUiGetDesktop().GetHighlightWidget() == this || m_bHighlightLocked;
}

void EvUiButton::DrawText(float parentAlpha, const SUiRect* clip) {
  EvUiDesktop& desktop = EvUiGetDesktop();
  const bool enabled = getEnable();
  if (desktop.GetDragWidget() == this && desktop.IsDrawingDrag()) {
    paint::Image(enabled ? m_pNormalImage : m_pDisabledImage, m_rcRemembered, 0, clip, 1.0f);
    return;
  }
  const float alpha = m_fAlpha * parentAlpha;
  const bool pushed = IsPushed();
  paint::Image(m_pNormalImage, m_rcRemembered, 0, clip, alpha);
  if (pushed)
    paint::Image(m_pPushedImage, m_rcRemembered, 0, clip, alpha);
  else if (!enabled)
    paint::Image(m_pDisabledImage, m_rcRemembered, 0, clip, alpha);
  if (!m_strText.empty()) {
    SUiRect area = m_rcRect;
    if (pushed) area.Offset(m_iPushedOffsetX, m_iPushedOffsetY);
    if (m_shadowOffset.x != 0 || m_shadowOffset.y != 0) {
      SUiRect shadow = area;
      shadow.Offset(m_shadowOffset.x, m_shadowOffset.y);
      paint::Text(m_strText, shadow, paint::ScaleAlpha(m_dwShadowColor, alpha), false, m_dwTextAlign, false, clip,
                  m_iTextSize, m_strFontName);
    }
    const uint32_t colour = m_bHasHighlightColor && IsHighlighted() ? m_dwHighlightColor : m_dwTextColor;
    paint::Text(m_strText, area, paint::ScaleAlpha(colour, alpha), false, m_dwTextAlign, false, clip, m_iTextSize,
                m_strFontName);
  }
  EvUiWidget::DrawText(alpha, clip);
}

void EvUiButton::DrawBackground(float alpha, const SUiRect* clip) { EvUiWidget::DrawBackground(alpha * m_fAlpha, clip); }

bool EvUiButton::CopyFrom(EvUiWidget* source) {
  if (!source || source->GetClassType() != GetClassType()) return false;
  if (!EvUiWidget::CopyFrom(source)) return false;
  const EvUiButton* other = static_cast<const EvUiButton*>(source);
  UiAssign(m_pNormalImage, other->m_pNormalImage);
  UiAssign(m_pPushedImage, other->m_pPushedImage);
  UiAssign(m_pDisabledImage, other->m_pDisabledImage);
  m_iPushedOffsetX = other->m_iPushedOffsetX;
  m_iPushedOffsetY = other->m_iPushedOffsetY;
  m_animationSet = other->m_animationSet;
  m_strPlayingAnimation = other->m_strPlayingAnimation;
  return true;
}

// ---- check button ----------------------------------------------------------------------------

EvUiCheckButton::EvUiCheckButton()
    : m_dwCheckedTextColor(0xFFFFFFFF), m_bChecked(0), m_bCheckStyle(0), m_pCheckImage(nullptr),
      m_pCheckDisabledImage(nullptr), m_pHighlightCheckImage(nullptr) {}

EvUiCheckButton::~EvUiCheckButton() {
  UiSafeRelease(m_pCheckImage);
  UiSafeRelease(m_pCheckDisabledImage);
  UiSafeRelease(m_pHighlightCheckImage);
}

void EvUiCheckButton::ResetCheck() {
  m_iType = 14;
  m_bChecked = 0;
  m_bCheckStyle = 0;
  UiSafeRelease(m_pCheckImage);
  UiSafeRelease(m_pCheckDisabledImage);
  UiSafeRelease(m_pHighlightCheckImage);
}

void EvUiCheckButton::Reset() {
  EvUiButton::Reset();
  ResetCheck();
}

bool EvUiCheckButton::Create(int32_t id) {
  if (!EvUiButton::Create(id)) return false;
  ResetCheck();
  return true;
}

void EvUiCheckButton::Destroy() {
  UiSafeRelease(m_pCheckImage);
  UiSafeRelease(m_pCheckDisabledImage);
  UiSafeRelease(m_pHighlightCheckImage);
  EvUiButton::Destroy();
}

void EvUiCheckButton::SetCheckStyle(bool square) {
  m_bCheckStyle = square ? 1 : 0;
  Refresh();
}

void EvUiCheckButton::Refresh() {
  const SUiRect& r = m_rcRect;
  m_rcRemembered = r;
  if (m_bCheckStyle) {
    // In 64 bits: the button may lie at the end of the int range.
    const int64_t side = int64_t(r.bottom) - r.top;
    m_rcCheck = SUiRect(r.left, r.top, UiSaturate(r.left + side), r.bottom);
    m_rcText = SUiRect(UiSaturate(r.left + side + 4), r.top, r.right, r.bottom);
  } else {
    m_rcCheck = m_rcText = r;
  }
}

void EvUiCheckButton::OnOffsetChanged(const SUiPoint&) { Refresh(); }

void EvUiCheckButton::OnClick(SUiEvent* event) {
  if (event && event->Arg1 == UIMB_LEFT) m_bChecked = m_bChecked ? 0 : 1;
  EvUiButton::OnClick(event);
}

void EvUiCheckButton::DrawText(float parentAlpha, const SUiRect* clip) {
  m_dwTextAlign = m_bCheckStyle ? 0x00010000 : 0x00010001;
  const float alpha = m_fAlpha * parentAlpha;
  const bool highlighted = IsHighlighted();
  if (getEnable()) {
    paint::Image(m_pNormalImage, m_rcCheck, 0, clip, alpha);
    if (EvUiGetDesktop().GetCaptureWidget() == this) paint::Image(m_pPushedImage, m_rcCheck, 0, clip, alpha);
    if (highlighted) paint::Image(m_pHighlightCheckImage, m_rcCheck, 0, clip, alpha);
    if (m_bChecked) paint::Image(m_pCheckImage, m_rcCheck, 0, clip, alpha);
  } else {
    paint::Image(m_pDisabledImage, m_rcCheck, 0, clip, alpha);
    if (m_bChecked) paint::Image(m_pCheckDisabledImage, m_rcCheck, 0, clip, alpha);
  }
  if (!m_strText.empty()) {
    const SUiRect* textClip = m_bClipText ? clip : nullptr;
    SUiRect area = m_rcText;
    if (IsPushed()) area.Offset(m_iPushedOffsetX, m_iPushedOffsetY);
    if (m_shadowOffset.x != 0 || m_shadowOffset.y != 0) {
      SUiRect shadow = area;
      shadow.Offset(m_shadowOffset.x, m_shadowOffset.y);
      paint::Text(m_strText, shadow, paint::ScaleAlpha(m_dwShadowColor, alpha), false, m_dwTextAlign, false,
                  textClip, m_iTextSize, m_strFontName);
    }
    uint32_t colour = m_dwTextColor;
    if (m_bHasHighlightColor && highlighted) colour = m_dwHighlightColor;
    if (m_bChecked && !m_bCheckStyle) colour = m_dwCheckedTextColor;
    paint::Text(m_strText, area, paint::ScaleAlpha(colour, alpha), false, m_dwTextAlign, false, textClip,
                m_iTextSize, m_strFontName);
  }
  EvUiWidget::DrawText(alpha, clip);
}

bool EvUiCheckButton::CopyFrom(EvUiWidget* source) {
  if (!EvUiButton::CopyFrom(source)) return false;
  const EvUiCheckButton* other = static_cast<const EvUiCheckButton*>(source);
  m_bChecked = other->m_bChecked;
  m_bCheckStyle = other->m_bCheckStyle;
  UiAssign(m_pCheckImage, other->m_pCheckImage);
  UiAssign(m_pCheckDisabledImage, other->m_pCheckDisabledImage);
  UiAssign(m_pHighlightCheckImage, other->m_pHighlightCheckImage);
  m_rcCheck = other->m_rcCheck;
  m_rcText = other->m_rcText;
  return true;
}

}  // namespace ui
