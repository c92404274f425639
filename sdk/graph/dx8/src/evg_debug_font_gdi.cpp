#include "graph/dx8/evg_debug_font_gdi.h"

#include <evplat/win32/gdi.h>

#include <algorithm>

namespace ev_graph_dx8 {

namespace {

class GdiSource : public EvgGlyphSource {
 public:
  bool Begin(const char* face, int32_t pixelHeight, bool bold, bool italic) override {
    End();
    if (pixelHeight <= 0) return false;
    m_dc = CreateCompatibleDC(nullptr);
    if (!m_dc) return false;
    m_font = CreateFontA(-pixelHeight, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic ? 1 : 0, 0, 0, DEFAULT_CHARSET,
                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, face);
    if (!m_font) {
      End();
      return false;
    }
    SelectObject(m_dc, m_font);
    SetTextColor(m_dc, RGB(255, 255, 255));
    SetBkColor(m_dc, RGB(0, 0, 0));
    SetBkMode(m_dc, OPAQUE);
    return true;
  }

  bool Measure(char c, int32_t* width, int32_t* height) override {
    SIZE size = {0, 0};
    if (!m_font || !GetTextExtentPoint32A(m_dc, &c, 1, &size)) return false;
    *width = size.cx;
    *height = size.cy;
    return true;
  }

  void Draw(char c, EvgGlyphBitmap& bitmap, int32_t x, int32_t y) override {
    int32_t w = 0, h = 0;
    if (!Measure(c, &w, &h) || w <= 0 || h <= 0) return;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // top-down, as the font's bitmap
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP cell = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!cell || !bits) return;
    HGDIOBJ old = SelectObject(m_dc, cell);
    TextOutA(m_dc, 0, 0, &c, 1);
    GdiFlush();
    const uint32_t* from = static_cast<const uint32_t*>(bits);
    // Only the part of the cell inside the target is copied.
    const int32_t x0 = std::max(0, -x), y0 = std::max(0, -y);
    const int32_t x1 = std::min(w, bitmap.width - x), y1 = std::min(h, bitmap.height - y);
    for (int32_t row = y0; row < y1; ++row)
      for (int32_t col = x0; col < x1; ++col)
        bitmap.pixels[(y + row) * bitmap.width + (x + col)] = from[row * w + col] & 0x00FFFFFFu;
    SelectObject(m_dc, old);
    DeleteObject(cell);
  }

  void End() override {
    if (m_font) DeleteObject(m_font);
    if (m_dc) DeleteDC(m_dc);
    m_font = nullptr;
    m_dc = nullptr;
  }

 private:
  HDC m_dc = nullptr;
  HFONT m_font = nullptr;
};

}  // namespace

EvgGlyphSource& EvgGdiGlyphSource() {
  static GdiSource source;
  return source;
}

}  // namespace ev_graph_dx8
