// Small drawing helpers the widget classes share: alpha scaling of colours,
// an image over a rectangle and a text through the desktop's font manager.
// Each does nothing while the desktop has no such back end.
#pragma once

#include <cstdint>
#include <string>

#include "ui/evui_desktop.h"
#include "ui/evui_font_evimpl.h"
#include "ui/evui_interfaces.h"

namespace ui {
namespace paint {

// The colour with its alpha byte multiplied by alpha (truncated).
inline uint32_t ScaleAlpha(uint32_t colour, float alpha) {
  // Full opacity, as most widgets draw, leaves the colour as it is.
  if (alpha == 1.0f) return colour;
  const uint32_t a = static_cast<uint32_t>(static_cast<int64_t>(static_cast<double>(colour >> 24) * alpha)) & 0xFF;
  return (colour & 0x00FFFFFF) | (a << 24);
}

inline void Image(IUiImage* image, const SUiRect& rect, uint32_t placement, const SUiRect* clip, float alpha) {
  IUiRenderDevice* device = EvUiGetDesktop().GetRenderDevice();
  if (!device || !image) return;
  if (IUiImage* current = image->GetCurrentImage()) device->DrawImage(current, rect, placement, clip, alpha);
}

// A text height in the named font (empty or unknown: the default) scaled to
// the font's glyph cells when they are taller than its size, as a font drawn
// from a face of another height makes them; other fonts keep the height.
inline int32_t CellHeight(IUiFontManager* fonts, const char* name, int32_t height) {
  const EvUiFontImpl_Ev* font = fonts ? dynamic_cast<const EvUiFontImpl_Ev*>(fonts->PickFont(name)) : nullptr;
  if (!font || font->m_iSize == 0 || font->GetCellSize() == font->m_iSize) return height;
  return static_cast<int32_t>(static_cast<int64_t>(height) * font->GetCellSize() / font->m_iSize);
}

inline void Text(const std::string& text, const SUiRect& rect, uint32_t colour, bool wrap, uint32_t align,
                 bool underline, const SUiRect* clip, int32_t size, const std::string& font) {
  IUiFontManager* fonts = EvUiGetDesktop().GetFontManager();
  if (!fonts) return;
  fonts->DrawText(text.c_str(), rect, &colour, wrap, align, underline, clip, size, font.c_str());
}

}  // namespace paint
}  // namespace ui
