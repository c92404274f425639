// Font creation, the glyph cache and the two rasterisers.
#include "ui/evui_font_evimpl.h"

#include <evplat/win32/gdi.h>
#include <evplat/win32/text_libs.h>
#include <evplat/win32/user.h>

#include <cstring>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_unicode.h"
#include "base/data/ev_archive.h"
#include "base/data/ev_file.h"
#include "graph/evg_device.h"
#include "ui/evui_desktop.h"
#include "ui/evui_renderdevice_evimpl.h"

namespace ui {

struct EvUiFontImpl_Ev::GdiState {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HFONT font = nullptr;
  uint32_t* bits = nullptr;
  TEXTMETRICA metrics{};
};

namespace {

const int32_t kRowBytes = EvUiFontImpl_Ev::PAGE_SIZE * 4;

ev_base::EvFile* FileSystem() {
  ev_base::EvFile* fs = g_pEvBase ? g_pEvBase->GetFileSystem() : nullptr;
  return fs ? fs : ev_base::EvFileAnsi::GetDefault();
}

void Log(const char* format, const char* a, const char* b = nullptr) {
  if (ev_base::EvLog* log = UiLog()) log->Error(format, a, b);
}

// The key's bytes as they lie in memory: one, or two when the high byte is
// set.
int KeyBytes(uint16_t key, char out[2]) {
  out[0] = char(key & 0xFF);
  out[1] = char(key >> 8);
  return (key >> 8) ? 2 : 1;
}

}  // namespace

// ---- creation -------------------------------------------------------------------------

EvUiFontImpl_Ev::EvUiFontImpl_Ev(const char* kind, const char* name, const char* face, int32_t size,
                                 const char* file, int32_t pageCount, FT_LibraryRec_* library)
    : m_iPageCount(pageCount > 0 ? (pageCount < PAGE_LIMIT ? pageCount : PAGE_LIMIT) : 1), m_pLibrary(library) {
  m_strKind = kind ? kind : "";
  m_strName = name ? name : "";
  // A texture count read from a settings file: more pages than the glyph
  // table can index would hand one cell to two glyphs, and a huge count
  // would ask for its megabyte per page all at once.
  if (pageCount > PAGE_LIMIT)
    if (ev_base::EvLog* log = UiLog())
      log->Warn("[UI] font '%s': %d pages asked for, %d made\n", m_strName.c_str(), pageCount, int(PAGE_LIMIT));
  m_strFace = face ? face : "";
  m_strFile = file ? file : "";
  m_iSize = size;
  m_iLineHeight = size;
}

EvUiFontImpl_Ev::~EvUiFontImpl_Ev() { ReleaseResources(); }

bool EvUiFontImpl_Ev::Create(ev_graph::EvgDevice* pEvgDevice) {
  m_glyphs.assign(KEY_COUNT, GlyphEntry{0, 0, 0, 0, 0});
  m_iGlyphCount = -1;
  if (!pEvgDevice) EvAssertFailed("pEvgDevice", "evui_font_evimpl", 44);
  m_pDevice = pEvgDevice;
  if (m_iSize <= 0) return false;
  if (!OpenFace()) return false;
  if (m_iCellSize <= 0 || m_iCellSize + CELL_GAP > PAGE_SIZE) return false;
  IUiTextureSource* textures = UiTextureSource(m_pDevice);
  m_pages.clear();
  m_pages.resize(size_t(m_iPageCount));
  for (Page& page : m_pages) {
    page.dirty = 0;
    page.pixels.assign(size_t(PAGE_SIZE) * size_t(kRowBytes), 0);
    ev_graph::EvRenderParam& p = page.param;
    p.alphaTest = 0;
    p.twoSided = 0;
    p.blend = 1;
    p.srcBlend = ev_graph::EVGBLEND_SRCALPHA;
    p.destBlend = ev_graph::EVGBLEND_INVSRCALPHA;
    p.textureFactor = 0xFFFFFFFFu;
    p.stageCount = 1;
    ev_graph::EvRenderStage& st = p.stages[0];
    st.texture = textures->CreateDynamicTexture(PAGE_SIZE, PAGE_SIZE);
    st.colorOp = ev_graph::EVGTOP_ADD;
    st.colorArg1 = ev_graph::EVGTA_TEXTURE;
    st.colorArg2 = ev_graph::EVGTA_DIFFUSE;
    st.alphaOp = ev_graph::EVGTOP_MODULATE;
    st.alphaArg1 = ev_graph::EVGTA_TEXTURE;
    st.alphaArg2 = ev_graph::EVGTA_DIFFUSE;
  }
  const int32_t b = GetCellsPerRow();
  m_iCapacity = b * b * m_iPageCount;
  return true;
}

bool EvUiFontImpl_Ev::OpenFace() {
  if (m_strKind == "ft") return OpenFreeType();
  if (m_strKind == "gdi") return OpenGdi();
  return false;
}

bool EvUiFontImpl_Ev::OpenFreeType() {
  ev_base::EvFile* fs = FileSystem();
  ev_base::EvArchive* ar = fs ? fs->OpenRead(m_strFile.c_str(), 0) : nullptr;
  if (!ar) {
    Log("Read File %s Error!\n", m_strFile.c_str());
    return false;
  }
  int32_t length = ar->Length();
  m_faceData.assign(length > 0 ? size_t(length) : 0, 0);
  int32_t got = length > 0 ? ar->Serialize(m_faceData.data(), length) : 0;
  // An empty file reads whole; it fails below as a face like any non-font.
  if (length < 0 || got < length) {
    fs->CloseArchive(ar);
    Log("Serialize File %s Error!\n", m_strFile.c_str());
    return false;
  }
  FT_Face face = nullptr;
  if (!m_pLibrary ||
      evplat::g_freeType.FT_New_Memory_Face(m_pLibrary, m_faceData.data(), FT_Long(length), 0, &face) != 0) {
    fs->CloseArchive(ar);
    Log("[EvUiFontImpl_Ev::Create] Create Font Error!(fontname = %s, fontfile = %s)\n", m_strName.c_str(),
        m_strFile.c_str());
    return false;
  }
  m_pFace = face;
  evplat::g_freeType.FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  fs->CloseArchive(ar);
  // Sizes past what a page can hold fail below, before FreeType sees them.
  if (m_iSize + CELL_GAP > PAGE_SIZE) return false;
  evplat::g_freeType.FT_Set_Pixel_Sizes(face, 0, FT_UInt(m_iSize));
  m_iCellSize = m_iSize;
  return true;
}

bool EvUiFontImpl_Ev::OpenGdi() {
  if (m_gdi && m_gdi->bitmap) EvAssertFailed("m_hBitmap == NULL", "evui_font_evimpl", 55);
  if (m_gdi && m_gdi->dc) EvAssertFailed("m_hDC == NULL", "evui_font_evimpl", 56);
  if (m_iSize + CELL_GAP > PAGE_SIZE) return false;
  m_gdi.reset(new GdiState());
  m_gdi->dc = CreateCompatibleDC(nullptr);
  if (!m_gdi->dc) return false;
  LOGFONTA lf;
  std::memset(&lf, 0, sizeof lf);
  lf.lfHeight = -m_iSize;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  // A long face name is cut whole characters at a time.
  const size_t faceBytes = EvCutLength(m_strFace.c_str(), LF_FACESIZE - 1);
  std::memcpy(lf.lfFaceName, m_strFace.data(), faceBytes);
  m_gdi->font = CreateFontIndirectA(&lf);
  if (!m_gdi->font) return false;
  SelectObject(m_gdi->dc, m_gdi->font);
  // A face GDI replaced with another would draw the wrong font silently.
  char chosen[LF_FACESIZE] = {0};
  GetTextFaceA(m_gdi->dc, LF_FACESIZE, chosen);
  if (m_strFace.compare(0, faceBytes, chosen) != 0) return false;
  GetTextMetricsA(m_gdi->dc, &m_gdi->metrics);
  m_iCellSize = m_gdi->metrics.tmHeight;
  if (m_iCellSize <= 0 || m_iCellSize + CELL_GAP > PAGE_SIZE) return false;
  BITMAPINFO info;
  std::memset(&info, 0, sizeof info);
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = m_iCellSize;
  info.bmiHeader.biHeight = m_iCellSize;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  m_gdi->bitmap = CreateDIBSection(m_gdi->dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!m_gdi->bitmap) {
    if (ev_base::EvLog* log = UiLog()) log->Error("Create font bitmap fail!\n");
    return false;
  }
  m_gdi->bits = static_cast<uint32_t*>(bits);
  SelectObject(m_gdi->dc, m_gdi->bitmap);
  SetTextColor(m_gdi->dc, 0xFFFFFF);
  SetBkColor(m_gdi->dc, 0x000000);
  SetTextAlign(m_gdi->dc, TA_LEFT | TA_TOP);
  return true;
}

void EvUiFontImpl_Ev::ReleaseResources() {
  IUiTextureSource* textures = m_pDevice ? UiTextureSource(m_pDevice) : nullptr;
  (void)textures;
  for (Page& page : m_pages) {
    std::vector<uint8_t>().swap(page.pixels);
    if (m_pDevice && page.param.stages[0].texture) m_pDevice->ReleaseRenderParamTextures(page.param);
    page.param.stages[0].texture = 0;
    page.screen.clear();
    page.world.clear();
  }
  m_pages.clear();
  m_iCapacity = 0;
  if (m_pFace) {
    evplat::g_freeType.FT_Done_Face(m_pFace);
    m_pFace = nullptr;
  }
  if (m_gdi) {
    if (m_gdi->dc) DeleteDC(m_gdi->dc);
    if (m_gdi->bitmap) DeleteObject(m_gdi->bitmap);
    if (m_gdi->font) DeleteObject(m_gdi->font);
    m_gdi.reset();
  }
}

void EvUiFontImpl_Ev::ResetCache() {
  std::fill(m_glyphs.begin(), m_glyphs.end(), GlyphEntry{0, 0, 0, 0, 0});
  m_iGlyphCount = -1;
}

// ---- the cache --------------------------------------------------------------------------

void EvUiFontImpl_Ev::EnsureGlyph(uint16_t key) {
  if (m_glyphs.empty() || m_glyphs[key].cached || m_iCapacity <= 0) return;
  ++m_iGlyphCount;
  if (m_iGlyphCount >= m_iCapacity) {
    // Full: everything queued is drawn, then the whole cache starts over.
    Flush();
    std::fill(m_glyphs.begin(), m_glyphs.end(), GlyphEntry{0, 0, 0, 0, 0});
    m_iGlyphCount = 0;
  }
  const int32_t b = GetCellsPerRow(), perPage = b * b, n = m_iGlyphCount;
  GlyphEntry& e = m_glyphs[key];
  e.cached = 1;
  e.page = uint8_t(n / perPage);
  e.row = uint8_t((n % perPage) / b);
  e.column = uint8_t((n % perPage) % b);
  Page& page = m_pages[e.page];
  uint8_t* cell = page.pixels.data() + size_t(e.row) * size_t(m_iCellSize + CELL_GAP) * size_t(kRowBytes) +
                  size_t(e.column) * size_t(m_iCellSize + CELL_GAP) * 4;
  e.advance = uint8_t(Rasterise(key, cell) & 0xFF);
  page.dirty = 1;
}

int32_t EvUiFontImpl_Ev::Rasterise(uint16_t key, uint8_t* cell) {
  if (m_strKind == "gdi") return RasteriseGdi(key, cell);
  return RasteriseFreeType(key, cell);
}

int32_t EvUiFontImpl_Ev::RasteriseGdi(uint16_t key, uint8_t* cell) {
  if (!m_gdi || !m_gdi->bits) return 0;
  const int32_t c = m_iCellSize;
  RECT all = {0, 0, c, c};
  FillRect(m_gdi->dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  char bytes[2];
  int n = KeyBytes(key, bytes);
  SIZE extent = {0, 0};
  if (EvConverterReady()) {
    char wide[8] = {0};
    const char* in = bytes;
    size_t inLeft = size_t(n);
    char* out = wide;
    size_t outLeft = sizeof wide;
    EvToUcs2(&in, &inLeft, &out, &outLeft);
    char16_t unit = char16_t(uint8_t(wide[0]) | (uint8_t(wide[1]) << 8));
    if (unit == 0) unit = u'?';  // bytes that are no character
    TextOutW(m_gdi->dc, 0, 0, &unit, 1);
    GetTextExtentPoint32W(m_gdi->dc, &unit, 1, &extent);
  } else {
    int count = (n == 2 && EvIsDBCSLeadByte(uint8_t(bytes[0]))) ? 2 : 1;
    TextOutA(m_gdi->dc, 0, 0, bytes, count);
    GetTextExtentPoint32A(m_gdi->dc, bytes, count, &extent);
  }
  // The blue byte of each DIB pixel becomes the cell's alpha; both are stored
  // bottom row first.
  for (int32_t row = 0; row < c; ++row) {
    const uint32_t* src = m_gdi->bits + size_t(row) * size_t(c);
    uint8_t* dst = cell + size_t(row) * size_t(kRowBytes);
    for (int32_t x = 0; x < c; ++x) dst[x * 4 + 3] = uint8_t(src[x] & 0xFF);
  }
  return extent.cx & 0xFF;
}

int32_t EvUiFontImpl_Ev::RasteriseFreeType(uint16_t key, uint8_t* cell) {
  const int32_t c = m_iCellSize;
  for (int32_t row = 0; row < c; ++row) std::memset(cell + size_t(row) * size_t(kRowBytes), 0, size_t(c) * 4);
  if (!m_pFace) return 0;
  uint32_t code = key;
  if (EvIsDBCSLeadByte(uint8_t(key & 0xFF))) {
    char bytes[2];
    int n = KeyBytes(key, bytes);
    WCHAR unit = 0;
    code = MultiByteToWideChar(GetOEMCP(), 0, bytes, n, &unit, 1) > 0 ? unit : u'?';
  }
  if (code == 32) return m_iSize / 2;
  FT_Face face = m_pFace;
  FT_Vector zero = {0, 0};
  evplat::g_freeType.FT_Set_Transform(face, nullptr, &zero);
  if (evplat::g_freeType.FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_FORCE_AUTOHINT | FT_LOAD_TARGET_LIGHT) != 0)
    return 0;
  FT_GlyphSlot g = face->glyph;
  const FT_Bitmap& bm = g->bitmap;
  int32_t advance = int32_t(g->advance.x >> 6);
  if (int32_t(bm.width) > advance) advance = int32_t(bm.width);
  const FT_Size_Metrics& m = face->size->metrics;
  int32_t t = 0;
  // A glyph wholly below the baseline has a negative top: scaled by a
  // multiplication, which a left shift of a negative value is not.
  if (m.height > 0) t = int32_t((int64_t(m.ascender) * c * 64 / m.height - int64_t(g->bitmap_top) * 64 + 32) >> 6);
  if (t < 0) t = 0;
  // A broken face can render a glyph with a size and no pixels: it draws as
  // a blank of its advance.
  const int32_t rows = bm.buffer ? int32_t(bm.rows) : 0;
  int32_t below = c - (rows + t);
  if (below < 0) below = 0;
  const int32_t width = int32_t(bm.width) < c ? int32_t(bm.width) : c;
  int32_t margin = g->bitmap_left;
  if (margin < 0 || margin + width > c) margin = 0;
  if (bm.pixel_mode != FT_PIXEL_MODE_MONO && bm.pixel_mode != FT_PIXEL_MODE_GRAY && rows > 0)
    EvAssertFailed("0", "evui_font_evimpl", 1068);
  // Storage rows from the bottom: blank rows below, the bitmap's rows last
  // to first, blank rows above; rows past the cell are dropped from the top
  // of the glyph.
  int32_t out = below;
  for (int32_t r = rows - 1; r >= 0 && out < c; --r, ++out) {
    const unsigned char* src = bm.buffer + int64_t(r) * bm.pitch;
    uint8_t* dst = cell + size_t(out) * size_t(kRowBytes);
    for (int32_t x = 0; x < width; ++x) {
      uint8_t a = bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0) : src[x];
      uint8_t* px = dst + size_t(margin + x) * 4;
      px[3] = a;
      // The pixel after it turns white, so glyph pixels show white under the
      // page's additive colour; the cell's first column stays 0.
      if (margin + x + 1 < c + CELL_GAP) px[4] = px[5] = px[6] = 255;
    }
  }
  return advance & 0xFF;
}

// ---- the manager --------------------------------------------------------------------------

EvUiFontManagerImpl_Ev::EvUiFontManagerImpl_Ev(ev_graph::EvgDevice* device) : m_pDevice(device) {}

FT_LibraryRec_* EvUiFontManagerImpl_Ev::FreeTypeLibrary() {
  // Opened and started at the first "ft" font: most managers only ever make
  // "gdi" ones. Without FreeType only "gdi" fonts can be made; "ft" ones fail
  // to create.
  if (m_bLibraryTried) return m_pLibrary;
  m_bLibraryTried = true;
  std::string why;
  if (!evplat::LoadFreeType(&why)) {
    Log("[UI] no FreeType: %s\n", why.c_str());
    return nullptr;
  }
  FT_Library library = nullptr;
  if (evplat::g_freeType.FT_Init_FreeType(&library) != 0) library = nullptr;
  m_pLibrary = library;
  return m_pLibrary;
}

EvUiFontManagerImpl_Ev::~EvUiFontManagerImpl_Ev() {
  for (IUiFont* font : m_fonts) {
    font->ReleaseResources();
    delete font;
  }
  m_fonts.clear();
  m_pDefaultFont = nullptr;
  if (m_pLibrary) evplat::g_freeType.FT_Done_FreeType(m_pLibrary);
}

IUiFont* EvUiFontManagerImpl_Ev::CreateFont(const char* name, const char* face, int32_t size, const char* file,
                                           int32_t pageCount) {
  const bool ft = file && *file;
  EvUiFontImpl_Ev* font =
      new EvUiFontImpl_Ev(ft ? "ft" : "gdi", name, face, size, file, pageCount, ft ? FreeTypeLibrary() : nullptr);
  if (!m_pDevice || !font->Create(m_pDevice)) {
    if (ev_base::EvLog* log = UiLog())
      log->Warn("[UI] font '%s' (%s, %d) not made\n", name ? name : "", ft ? file : (face ? face : ""), size);
    delete font;
    return nullptr;
  }
  return font;
}

}  // namespace ui
