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

}  // namespace labeldraw

inline const std::string& EvUiLabel::DrawnText(IUiFont* font, int64_t width) {
  const SDrawnFit& f = m_drawnFit;
  // A width past the int range (kept cut to it) is fitted again each time.
  if (f.font != font->GetSerial() || f.size != m_iTextSize || f.width != width || f.textStamp != m_textStamp)
    Refit(font, labeldraw::Saturated(width));
  return f.isCut ? f.cut : m_strText;
}

// The text in that colour, place and underline, with its shadow (unless
// the caller knows there is none): the text part of DrawText, shared with
// DrawPlain.
inline __attribute__((always_inline)) void EvUiLabel::PaintText(IUiFontManager* fonts, uint32_t colour,
                                                                const SUiRect& area, bool underline, float alpha,
                                                                const SUiRect* clip, bool mayShadow) {
  // The font the manager would pick for each call, picked once; without
  // one the manager draws nothing.
  if (IUiFont* font = fonts->PickFont(m_strFontName.c_str()))
    PaintTextWith(font, colour, area, underline, alpha, clip, mayShadow);
}

inline __attribute__((always_inline)) void EvUiLabel::PaintTextWith(IUiFont* font, uint32_t colour,
                                                                    const SUiRect& area, bool underline,
                                                                    float alpha, const SUiRect* clip,
                                                                    bool mayShadow) {
  const std::string& text = DrawnText(font, int64_t(area.right) - area.left + 1);
  const SUiRect* textClip = m_bClipText ? clip : nullptr;
  if (mayShadow && (m_shadowOffset.x | m_shadowOffset.y) != 0) {
    SUiRect shadow = area;
    labeldraw::Shift(shadow, m_shadowOffset.x, m_shadowOffset.y);
    const uint32_t c = paint::ScaleAlpha(m_dwShadowColor, alpha);
    font->DrawText(text.c_str(), shadow, &c, true, m_dwTextAlign, underline, textClip, m_iTextSize);
  }
  const uint32_t c = paint::ScaleAlpha(colour, alpha);
  font->DrawText(text.c_str(), area, &c, true, m_dwTextAlign, underline, textClip, m_iTextSize);
}

inline void EvUiLabel::MoveInList(int32_t dx, int32_t dy) {
  if (__builtin_expect(m_pChildren != nullptr, 0) && m_pChildren->GetCount() > 0) {
    Offset(SUiPoint(dx, dy), false, false);
    return;
  }
  m_rcRect.Offset(dx, dy);
  m_rcRemembered.Offset(dx, dy);
  NoteChange();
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
  // The rest but the children first as raw words too: a cell has all of
  // them zero, and only a word that is not zero needs its own question.
  // With those clear, the only overlay left to ask about is the flicker.
  uint64_t cooldownBits;
  std::memcpy(&cooldownBits, &m_dCooldown, sizeof cooldownBits);
  const uint64_t rest = parts | static_cast<uint32_t>(m_iBorderSize) | static_cast<uint32_t>(m_bFlickerShown) |
                        cooldownBits | static_cast<uint32_t>(m_OnDrawList.GetCount());
  if ((__builtin_expect(rest != 0, 0) &&
       (parts != 0 || (m_iBorderSize != 0 && m_dwBorderColor != 0) ||
        (m_bFlickerShown && m_pFlickerImage && m_dFlickerCycle > 0.0) || m_dCooldown > 0.0 ||
        !m_OnDrawList.IsEmpty())) ||
      (m_pChildren && m_pChildren->GetCount() > 0))
    return false;
  DrawPlainChecked(parentAlpha, clip, fonts);
  return true;
}

inline __attribute__((always_inline)) void EvUiLabel::DrawPlainChecked(float parentAlpha, const SUiRect* clip,
                                                                       IUiFontManager* fonts) {
  if (!(m_dwFlag & UIFLAG_SHOW) || !fonts) return;
  if (!m_strText.empty())
    PaintText(fonts, m_dwTextColor, m_rcRemembered, m_bTextUnderline, m_fAlpha * parentAlpha, clip, true);
  fonts->FlushAll();
}

inline bool EvUiLabel::IsShownUnshadowedText() const {
  return (m_dwFlag & UIFLAG_SHOW) && !m_strText.empty() && (m_shadowOffset.x | m_shadowOffset.y) == 0;
}

inline __attribute__((always_inline)) void EvUiLabel::DrawPlainKnown(float parentAlpha, const SUiRect* clip,
                                                                     IUiFontManager* fonts, IUiFont* defaultFont) {
  if (!fonts) return;
  IUiFont* font = m_strFontName.empty() ? defaultFont : fonts->PickFont(m_strFontName.c_str());
  if (font) PaintTextWith(font, m_dwTextColor, m_rcRemembered, m_bTextUnderline, m_fAlpha * parentAlpha, clip, false);
  fonts->FlushAll();
}

}  // namespace ui
