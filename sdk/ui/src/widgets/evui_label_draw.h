// The text draw of a label, inline for the two places that draw labels by
// the many: the label's own draw and a list's pass over its plain cells
// (EvUiLabel::DrawPlain). Only the label's and the list box's sources
// include it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "evui_widget_paint.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_widgetcontainer.h"
#include "ui/widgets/evui_label.h"

namespace ui {
namespace labeldraw {

// A layout may place a label at the ends of the int range: the margins stop
// there instead of wrapping.
inline int32_t Saturated(int64_t v) {
  return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v)));
}

inline void Shift(SUiRect& r, int32_t dx, int32_t dy) {
  r = SUiRect(Saturated(int64_t(r.left) + dx), Saturated(int64_t(r.top) + dy), Saturated(int64_t(r.right) + dx),
              Saturated(int64_t(r.bottom) + dy));
}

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

}  // namespace labeldraw

inline const std::string& EvUiLabel::DrawnText(IUiFont* font, int32_t width) {
  const SDrawnFit& f = m_drawnFit;
  if (f.font != font->GetSerial() || f.size != m_iTextSize || f.width != width ||
      f.text.size() != m_strText.size() || !labeldraw::SameText(f.text.data(), m_strText.data(), m_strText.size()))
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
    const std::string& text = DrawnText(font, labeldraw::Saturated(int64_t(area.right) - area.left + 1));
    const SUiRect* textClip = m_bClipText ? clip : nullptr;
    if (m_shadowOffset.x != 0 || m_shadowOffset.y != 0) {
      SUiRect shadow = area;
      labeldraw::Shift(shadow, m_shadowOffset.x, m_shadowOffset.y);
      const uint32_t c = paint::ScaleAlpha(m_dwShadowColor, alpha);
      font->DrawText(text.c_str(), shadow, &c, false, m_dwTextAlign, underline, textClip, m_iTextSize);
    }
    const uint32_t c = paint::ScaleAlpha(colour, alpha);
    font->DrawText(text.c_str(), area, &c, false, m_dwTextAlign, underline, textClip, m_iTextSize);
  }
}

inline void EvUiLabel::PrefetchChildList() const {
  if (m_pChildren) m_pChildren->PrefetchEntries();
}

inline __attribute__((always_inline)) bool EvUiLabel::DrawPlain(float parentAlpha, const SUiRect* clip,
                                                                IUiFontManager* fonts) {
  // Anything Draw would do besides the text and the flush is left to Draw.
  // The pointers and words are tested together: one branch for most of it.
  const uintptr_t parts =
      reinterpret_cast<uintptr_t>(m_pBackgroundImage) | reinterpret_cast<uintptr_t>(m_pBorderImage) |
      reinterpret_cast<uintptr_t>(m_pForegroundImage) | reinterpret_cast<uintptr_t>(m_pCoverModel) |
      reinterpret_cast<uintptr_t>(m_pHighlightImage) | reinterpret_cast<uintptr_t>(m_pImageSequence) |
      m_dwBackgroundColor | static_cast<uint32_t>(m_bTextOverlays) | static_cast<uint32_t>(m_bDepthMode) |
      static_cast<uint32_t>(m_bResortChildren);
  // With those clear, the only overlay left to ask about is the flicker.
  if (parts != 0 || (m_iBorderSize != 0 && m_dwBorderColor != 0) ||
      (m_bFlickerShown && m_pFlickerImage && m_dFlickerCycle > 0.0) ||
      (m_pChildren && m_pChildren->GetCount() > 0) || m_dCooldown > 0.0 || !m_OnDrawList.IsEmpty())
    return false;
  if (!(m_dwFlag & UIFLAG_SHOW) || !fonts) return true;
  if (!m_strText.empty())
    PaintText(fonts, m_dwTextColor, m_rcRemembered, m_bTextUnderline, m_fAlpha * parentAlpha, clip);
  fonts->FlushAll();
  return true;
}

}  // namespace ui
