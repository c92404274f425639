#include "ui/widgets/evui_label.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "evui_label_draw.h"
#include "evui_widget_paint.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_widgetcontainer.h"

namespace ui {

EV_OBJECT_IMPLEMENT(EvUiLabel, EvUiWidget, 0, nullptr)

EvUiLabel::EvUiLabel() : m_iMarginX(DEFAULT_MARGIN), m_iMarginY(DEFAULT_MARGIN) {}

void EvUiLabel::ResetLabel() {
  m_iType = 4;
  m_dwFlag = UI_WIDGET_RESET_FLAGS;
  m_dwTextAlign = 0;
  m_iMarginX = m_iMarginY = DEFAULT_MARGIN;
  RemoveAllChildren(nullptr);
  NoteChange();
}

void EvUiLabel::Reset() {
  EvUiWidget::Reset();
  ResetLabel();
}

bool EvUiLabel::Create(int32_t id) {
  if (!EvUiWidget::Create(id)) return false;
  ResetLabel();
  return true;
}

void EvUiLabel::Destroy() {
  ResetLabel();
  EvUiWidget::Destroy();
}

void EvUiLabel::Refresh() {
  using labeldraw::Saturated;
  m_rcRemembered = SUiRect(Saturated(int64_t(m_rcRect.left) + m_iMarginX), Saturated(int64_t(m_rcRect.top) + m_iMarginY),
                           Saturated(int64_t(m_rcRect.right) - m_iMarginX),
                           Saturated(int64_t(m_rcRect.bottom) - m_iMarginY));
  NoteChange();
}

std::string EvUiLabel::FitText(const std::string& text, int32_t width) const {
  std::string cut;
  return FitTextInto(text, width, &cut);
}

const std::string& EvUiLabel::FitTextInto(const std::string& text, int32_t width, std::string* cut) const {
  return FitWith(EvUiGetDesktop().GetFontManager(), text, width, cut);
}

namespace {

// The text, or the longest prefix that fits the width in that font followed
// by "..." (kept in *cut). No font measures nothing: the text.
const std::string& FitIn(IUiFont* font, int32_t size, const std::string& text, int32_t width, std::string* cut) {
  if (!font || std::memchr(text.data(), '\n', text.size())) return text;
  // Most labels fit: they are drawn from their own text, copying nothing.
  if (font->GetTextWidth(text.c_str(), -1, size) <= width) return text;
  const int32_t budget = width - font->GetTextWidth("...", -1, size);
  // Longest prefix that fits; a double-byte character is never split.
  int32_t best = -1;
  for (size_t i = 0; i < text.size();) {
    const size_t step = (static_cast<uint8_t>(text[i]) >= 0x81 && i + 1 < text.size()) ? 2 : 1;
    const int32_t end = static_cast<int32_t>(i + step);
    if (font->GetTextWidth(text.c_str(), end, size) > budget) break;
    best = end;
    i += step;
  }
  if (best < 0) return text;
  cut->assign(text, 0, static_cast<size_t>(best));
  cut->append("...");
  return *cut;
}

}  // namespace

const std::string& EvUiLabel::FitWith(IUiFontManager* fonts, const std::string& text, int32_t width,
                                      std::string* cut) const {
  return fonts ? FitIn(fonts->PickFont(m_strFontName.c_str()), m_iTextSize, text, width, cut) : text;
}

void EvUiLabel::Refit(IUiFont* font, int32_t width) {
  SDrawnFit& f = m_drawnFit;
  std::string cut;
  f.isCut = &FitIn(font, m_iTextSize, m_strText, width, &cut) == &cut;
  f.cut = f.isCut ? std::move(cut) : std::string();
  f.textStamp = m_textStamp;
  f.font = font->GetSerial();
  f.size = m_iTextSize;
  f.width = width;
}

void EvUiLabel::DrawText(float parentAlpha, const SUiRect* clip) {
  const float alpha = m_fAlpha * parentAlpha;
  EvUiDesktop& desktop = EvUiGetDesktop();
  // Without a font manager nothing of the text is drawn, shadow or not.
  IUiFontManager* fonts = desktop.GetFontManager();
  if (!m_strText.empty() && fonts) {
    uint32_t colour = m_dwTextColor;
    SUiRect area = m_rcRemembered;
    bool underline = m_bTextUnderline;
    if (m_link.kind != 0) {
      if (desktop.GetHighlightWidget() == this) {
        colour = desktop.GetLinkHoverColor();
        labeldraw::Shift(area, 1, 1);
      } else {
        colour = desktop.GetLinkColor();
      }
      underline = desktop.GetLinkUnderline();
    }
    PaintText(fonts, colour, area, underline, alpha, clip, true);
  }
  if (HasOverlays()) EvUiWidget::DrawText(alpha, clip);
}

void EvUiLabel::DrawBackground(float alpha, const SUiRect* clip) {
  // A list's cells have no background: passed over without a call.
  if (HasBackgroundParts() || EvUiGetDesktop().GetDebug()) EvUiWidget::DrawBackground(alpha * m_fAlpha, clip);
}

bool EvUiLabel::CopyFrom(EvUiWidget* source) {
  if (!source || source->GetClassType() != GetClassType()) return false;
  return EvUiWidget::CopyFrom(source);
}

}  // namespace ui
