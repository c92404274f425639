#include "ui/widgets/evui_label.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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

namespace {

// A layout may place a label at the ends of the int range: the margins stop
// there instead of wrapping.
int32_t Saturated(int64_t v) {
  return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v)));
}

void Shift(SUiRect& r, int32_t dx, int32_t dy) {
  r = SUiRect(Saturated(int64_t(r.left) + dx), Saturated(int64_t(r.top) + dy), Saturated(int64_t(r.right) + dx),
              Saturated(int64_t(r.bottom) + dy));
}

}  // namespace

void EvUiLabel::Refresh() {
  m_rcRemembered = SUiRect(Saturated(int64_t(m_rcRect.left) + m_iMarginX), Saturated(int64_t(m_rcRect.top) + m_iMarginY),
                           Saturated(int64_t(m_rcRect.right) - m_iMarginX),
                           Saturated(int64_t(m_rcRect.bottom) - m_iMarginY));
}

void EvUiLabel::MoveInList(int32_t dx, int32_t dy) {
  if (m_pChildren && m_pChildren->GetCount() > 0) {
    Offset(SUiPoint(dx, dy), false, false);
    return;
  }
  m_rcRect.Offset(dx, dy);
  m_rcRemembered.Offset(dx, dy);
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
  f.text = m_strText;
  f.font = font->GetSerial();
  f.size = m_iTextSize;
  f.width = width;
}

namespace {

// Whether two texts of n bytes are equal, in whole words without a call: a
// label checks its kept text against its own on every draw, and cell texts
// are short.
inline bool SameText(const char* a, const char* b, size_t n) {
  auto word = [](const char* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  };
  if (n >= 8) {
    uint64_t diff = word(a + n - 8) ^ word(b + n - 8);
    for (size_t i = 0; i + 8 < n; i += 8) diff |= word(a + i) ^ word(b + i);
    return diff == 0;
  }
  if (n >= 4) {
    uint32_t x[2], y[2];
    std::memcpy(&x[0], a, 4);
    std::memcpy(&x[1], a + n - 4, 4);
    std::memcpy(&y[0], b, 4);
    std::memcpy(&y[1], b + n - 4, 4);
    return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
  }
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace

inline const std::string& EvUiLabel::DrawnText(IUiFont* font, int32_t width) {
  const SDrawnFit& f = m_drawnFit;
  if (f.font != font->GetSerial() || f.size != m_iTextSize || f.width != width ||
      f.text.size() != m_strText.size() || !SameText(f.text.data(), m_strText.data(), m_strText.size()))
    Refit(font, width);
  return f.isCut ? f.cut : m_strText;
}

// The text in that colour, place and underline, with its shadow: the
// text part of DrawText, shared with DrawPlain.
inline __attribute__((always_inline)) void EvUiLabel::PaintText(IUiFontManager* fonts, uint32_t colour,
                                                                const SUiRect& area, bool underline, float alpha,
                                                                const SUiRect* clip) {
  // The font the manager would pick for each call, picked once; without
  // one the manager draws nothing.
  if (IUiFont* font = fonts->PickFont(m_strFontName.c_str())) {
    const std::string& text = DrawnText(font, Saturated(int64_t(area.right) - area.left + 1));
    const SUiRect* textClip = m_bClipText ? clip : nullptr;
    if (m_shadowOffset.x != 0 || m_shadowOffset.y != 0) {
      SUiRect shadow = area;
      Shift(shadow, m_shadowOffset.x, m_shadowOffset.y);
      const uint32_t c = paint::ScaleAlpha(m_dwShadowColor, alpha);
      font->DrawText(text.c_str(), shadow, &c, false, m_dwTextAlign, underline, textClip, m_iTextSize);
    }
    const uint32_t c = paint::ScaleAlpha(colour, alpha);
    font->DrawText(text.c_str(), area, &c, false, m_dwTextAlign, underline, textClip, m_iTextSize);
  }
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
        Shift(area, 1, 1);
      } else {
        colour = desktop.GetLinkColor();
      }
      underline = desktop.GetLinkUnderline();
    }
    PaintText(fonts, colour, area, underline, alpha, clip);
  }
  if (HasOverlays()) EvUiWidget::DrawText(alpha, clip);
}

bool EvUiLabel::DrawPlain(float parentAlpha, const SUiRect* clip, IUiFontManager* fonts) {
  // Anything Draw would do besides the text and the flush is left to Draw.
  // The pointers and words are tested together: one branch for most of it.
  const uintptr_t parts =
      reinterpret_cast<uintptr_t>(m_pBackgroundImage) | reinterpret_cast<uintptr_t>(m_pBorderImage) |
      reinterpret_cast<uintptr_t>(m_pForegroundImage) | reinterpret_cast<uintptr_t>(m_pCoverModel) |
      reinterpret_cast<uintptr_t>(m_pHighlightImage) | reinterpret_cast<uintptr_t>(m_pImageSequence) |
      m_dwBackgroundColor | static_cast<uint32_t>(m_link.kind) | m_ultraText1.text.size() | m_ultraText2.text.size() |
      static_cast<uint32_t>(m_bDepthMode) | static_cast<uint32_t>(m_bResortChildren);
  if (parts != 0 || (m_iBorderSize != 0 && m_dwBorderColor != 0) || HasOverlays() ||
      (m_pChildren && m_pChildren->GetCount() > 0) || m_dCooldown > 0.0 || !m_OnDrawList.IsEmpty())
    return false;
  if (!(m_dwFlag & UIFLAG_SHOW) || !fonts) return true;
  if (!m_strText.empty())
    PaintText(fonts, m_dwTextColor, m_rcRemembered, m_bTextUnderline, m_fAlpha * parentAlpha, clip);
  fonts->FlushAll();
  return true;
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
