// The debug text font of the Direct3D 8 device: the printable ASCII
// characters of one font are rasterised once into an A4R4G4B4 texture, and
// text is drawn as pre-transformed textured quads through a dynamic vertex
// buffer with the font's own state block around it (the caller's states come
// back afterwards). The device drives the device objects from its own hooks.
//
// Glyphs come from a glyph source: the GDI text layer where it is connected
// (EvgSetGlyphSource), otherwise a built-in 5x7 bitmap face scaled to the
// height, so the font works with or without system fonts.
//
// Failure rule: a call without a device, or a Direct3D call that fails,
// returns the failing code (E_FAIL without a device) and writes one line on
// the "d3d8" log; characters outside 32..126 are skipped without moving.
#pragma once

#include <evplat/d3d8/d3d8.h>

#include <cstdint>

namespace ev_graph_dx8 {

// A top-down 32-bit bitmap, 0x00RRGGBB per pixel, as a DIB section holds it.
struct EvgGlyphBitmap {
  uint32_t* pixels;
  int32_t width, height;
};

// Draws single characters of one face, white on black.
class EvgGlyphSource {
 public:
  virtual ~EvgGlyphSource() {}
  // pixelHeight is the cell height in pixels (a negative font height in GDI).
  virtual bool Begin(const char* face, int32_t pixelHeight, bool bold, bool italic) = 0;
  // The character's cell: advance width and height in pixels.
  virtual bool Measure(char c, int32_t* width, int32_t* height) = 0;
  // Fills the character's cell at (x, y), opaque: white ink on black,
  // clipped to the bitmap (a cell may reach past its edge).
  virtual void Draw(char c, EvgGlyphBitmap& bitmap, int32_t x, int32_t y) = 0;
  virtual void End() = 0;
};

// The source fonts are made with; null selects the built-in face. Returns the
// previous source (null when it was the built-in one).
EvgGlyphSource* EvgSetGlyphSource(EvgGlyphSource* source);
EvgGlyphSource& EvgBuiltinGlyphSource();

class EvgDebugFont {
 public:
  enum : uint32_t { FONT_BOLD = 1, FONT_ITALIC = 2, FONT_ZENABLE = 4 };
  enum : uint32_t { DRAW_FILTERED = 4 };
  enum { NAME_SIZE = 80, MAX_VERTICES = 300, VERTEX_SIZE = 28, FIRST_CHAR = 32, CHAR_COUNT = 96 };
  // Logical pixels per inch of the screen the glyphs are made for.
  enum { LOGICAL_DPI = 96 };

  EvgDebugFont(const char* fontName, uint32_t height, uint32_t flags = 0);
  ~EvgDebugFont();
  EvgDebugFont(const EvgDebugFont&) = delete;
  EvgDebugFont& operator=(const EvgDebugFont&) = delete;

  HRESULT InitDeviceObjects(IDirect3DDevice8* device);
  HRESULT RestoreDeviceObjects();
  HRESULT InvalidateDeviceObjects();
  void DeleteDeviceObjects();

  HRESULT DrawText(float x, float y, uint32_t colour, const char* text, uint32_t flags = 0);

  // What tests read.
  uint32_t GetTextureWidth() const { return m_dwTexWidth; }
  uint32_t GetTextureHeight() const { return m_dwTexHeight; }
  float GetTextScale() const { return m_fTextScale; }
  // Texture co-ordinates (left, top, right, bottom) of a character 32..127.
  const float* GetTexCoords(char c) const;
  // Width and height of the text on screen in pixels (newlines start lines).
  void GetTextExtent(const char* text, float* width, float* height) const;
  // Batches drawn by the last DrawText.
  int32_t GetLastBatchCount() const { return m_iLastBatches; }
  IDirect3DDevice8* GetDevice() const { return m_pd3dDevice; }

 private:
  HRESULT FillTexture();
  HRESULT RecordStateBlock(DWORD* token);

  char m_strFontName[NAME_SIZE];
  uint32_t m_dwFontHeight;
  uint32_t m_dwFontFlags;
  IDirect3DDevice8* m_pd3dDevice;
  IDirect3DTexture8* m_pTexture;
  IDirect3DVertexBuffer8* m_pVB;
  uint32_t m_dwTexWidth;
  uint32_t m_dwTexHeight;
  float m_fTextScale;
  float m_fTexCoords[CHAR_COUNT][4];
  DWORD m_dwSavedStateBlock;
  DWORD m_dwDrawTextStateBlock;
  int32_t m_iLastBatches;
};

}  // namespace ev_graph_dx8
