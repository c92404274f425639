// The UI's engine fonts: "gdi" fonts that the system's GDI rasterises and
// "ft" fonts read through the engine file system and rasterised with
// FreeType. Each font caches every character it has drawn in one square
// cell of its 512 x 512 page textures, found by a flat table over the 16-bit
// character key (a GBK single byte, or lead byte + trail byte x 256). A full
// cache is flushed and recycled all at once. Text is measured, laid out in a
// rectangle (alignment, wrapping, clipping, underline) and queued as one quad
// per visible glyph; Flush draws each page's queue in one call.
//
// Failure rule: a font that cannot be made (file unreadable, face not
// created, GDI face substituted, bitmap refused, size 0 or less) logs one line
// where there is something to say and CreateFont gives null, so the name
// falls back to the default font. Bad text never reads past its terminator or
// its count: a lead byte without its trail is one byte of its own, and bytes
// that are no character draw as the replacement glyph.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graph/evg_render_param.h"
#include "ui/evui_interfaces.h"

namespace ev_graph {
class EvgDevice;
}
struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace ui {

class EvUiFontImpl_Ev : public IUiFont {
 public:
  enum { PAGE_SIZE = 512, KEY_COUNT = 65536, CELL_GAP = 2, LAYOUT_RESERVE = 400 };
  // A glyph's page index is one byte: pages past this could not be told apart.
  enum { PAGE_LIMIT = 256 };

  struct GlyphEntry {
    uint8_t cached;
    uint8_t page;
    uint8_t row;
    uint8_t column;
    uint8_t advance;
  };
  struct ScreenQuad {
    int16_t x, y;
    double depth;
    int16_t width, height;
    double uLeft, vEnd, uRight, vStart;
    uint32_t colour;
  };
  struct WorldQuad {
    uint16_t key;
    float position[3], right[3], up[3];
    uint32_t colour;
    int32_t size;
  };
  struct Page {
    uint8_t dirty = 0;
    std::vector<uint8_t> pixels;  // blue, green, red, alpha; rows of 2,048 bytes
    ev_graph::EvRenderParam param;
    std::vector<ScreenQuad> screen;
    std::vector<WorldQuad> world;
  };
  struct LayoutRecord {
    uint16_t key;
    int16_t x, y, srcX, srcY, width, height, srcWidth, srcHeight;
  };

  // kind "gdi" or "ft"; a page count of 0 or less becomes 1.
  EvUiFontImpl_Ev(const char* kind, const char* name, const char* face, int32_t size, const char* file,
                  int32_t pageCount, FT_LibraryRec_* library);
  ~EvUiFontImpl_Ev() override;

  // Asserts "pEvgDevice" for a null device.
  bool Create(ev_graph::EvgDevice* pEvgDevice);
  void EnsureGlyph(uint16_t key);

  void ReleaseResources() override;
  void ResetCache() override;
  void DrawText3D(const char* text, SUiVector& position, const SUiVector& right, const SUiVector& up,
                  const uint32_t* colour, int32_t a, int32_t b, int32_t c, int32_t d, int32_t size) override;
  void DrawText(const char* text, const SUiRect& rect, const uint32_t* colour, bool wrap, uint32_t align,
                bool underline, const SUiRect* clip, int32_t size) override;
  // The full form: the underline argument's low byte is the underline flag,
  // and its value is the start for alignments other than 0, 1 and 2.
  void DrawTextEx(const char* text, const SUiRect& rect, uint32_t colour, bool wrap, uint32_t align,
                  uint32_t underline, const SUiRect* clip, int32_t size);
  void Flush() override;
  int32_t GetTextWidth(const char* text, int32_t count, int32_t size) override;
  int32_t GetTextHeight(const char* text, int32_t count, int32_t size) override;
  bool GetCharIndexAtWidth(int32_t width, int32_t* index, bool* doubleByte, bool* edge, const char* text,
                           int32_t size, int32_t spacing) override;
  bool GetCharIndexAtPoint(const SUiPoint& point, int32_t* index, bool* doubleByte, bool* edge, const char* text,
                           const SUiRect& rect, int32_t size, int32_t spacing) override;

  // Reading the cache and the queues.
  int32_t GetCellSize() const { return m_iCellSize; }
  int32_t GetCellsPerRow() const { return PAGE_SIZE / (m_iCellSize + CELL_GAP); }
  int32_t GetCapacity() const { return m_iCapacity; }
  int32_t GetGlyphCount() const { return m_iGlyphCount; }
  int32_t GetPageCount() const { return m_iPageCount; }
  const GlyphEntry& GetGlyph(uint16_t key) const { return m_glyphs[key]; }
  const Page& GetPage(int32_t index) const { return m_pages[size_t(index)]; }
  // The records of the last layout.
  static const std::vector<LayoutRecord>& LastLayout();
  // The render device that draws underlines and gives the depth and the
  // screen; null means the desktop's.
  void SetRenderDevice(IUiRenderDevice* device) { m_pRenderDevice = device; }

 protected:
  // The kind's own part of Create: opens the face and sets the cell size.
  virtual bool OpenFace();
  // Draws the key into its cell (c x c pixels at `cell`, rows of 2,048
  // bytes, bottom row first) and gives the advance in pixels.
  virtual int32_t Rasterise(uint16_t key, uint8_t* cell);

  int32_t ScaledAdvance(uint16_t key, int32_t size);
  int32_t ScaledLineHeight(int32_t size) const;
  IUiRenderDevice* RenderDevice() const;

  int32_t m_iCellSize = 0;

 private:
  struct GdiState;
  bool OpenGdi();
  bool OpenFreeType();
  int32_t RasteriseGdi(uint16_t key, uint8_t* cell);
  int32_t RasteriseFreeType(uint16_t key, uint8_t* cell);
  // One character at text[i]: its key and byte count (0 at the end).
  int32_t NextChar(const char* text, int32_t i, int32_t length, uint16_t* key) const;
  // The pen starts at (x, y), which may lie past the int range.
  void Layout(const char* text, int32_t length, const SUiRect& visible, int64_t x, int64_t y, bool wrap,
              int32_t size);
  // Glyph clipping: false when nothing of the glyph is visible, or it lies
  // where a quad cannot be placed.
  bool ClipGlyph(uint16_t key, const SUiRect& r, int64_t x, int64_t y, int32_t size, LayoutRecord* out);
  void QueueGlyph(uint16_t key, uint32_t colour, int32_t x, int32_t y, int32_t width, int32_t height, int32_t srcX,
                  int32_t srcY, int32_t srcWidth, int32_t srcHeight);

  int32_t m_iPageCount;
  std::vector<GlyphEntry> m_glyphs;
  std::vector<Page> m_pages;
  int32_t m_iGlyphCount = -1;
  int32_t m_iCapacity = 0;
  std::unique_ptr<GdiState> m_gdi;
  ev_graph::EvgDevice* m_pDevice = nullptr;
  FT_LibraryRec_* m_pLibrary;
  FT_FaceRec_* m_pFace = nullptr;
  std::vector<uint8_t> m_faceData;  // lives as long as the face
  IUiRenderDevice* m_pRenderDevice = nullptr;
  double m_dQueueDepth = 1.0;  // the render device's depth for this text
};

class EvUiFontManagerImpl_Ev : public IUiFontManager {
 public:
  explicit EvUiFontManagerImpl_Ev(ev_graph::EvgDevice* device);
  ~EvUiFontManagerImpl_Ev() override;
  IUiFont* CreateFont(const char* name, const char* face, int32_t size, const char* file,
                      int32_t pageCount) override;

 private:
  // FreeType, started at the first "ft" font; null when it cannot be.
  FT_LibraryRec_* FreeTypeLibrary();

  ev_graph::EvgDevice* m_pDevice;
  FT_LibraryRec_* m_pLibrary = nullptr;
  bool m_bLibraryTried = false;
};

}  // namespace ui
