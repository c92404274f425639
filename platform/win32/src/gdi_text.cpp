// GDI fonts and text: DIB sections, object selection, fonts resolved through
// "fonts.ini" and fontconfig, and text drawn and measured with FreeType into
// the bitmap selected in a context. One lock guards FreeType, which is not
// safe to share between threads. Both libraries are opened when the first
// font is made (evplat/win32/text_libs.h).
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "evplat/win32/text_libs.h"
#include "gdi_internal.h"
#include "user_internal.h"

struct EvPlatFontFace {
  FT_Face face = nullptr;
  int pixelSize = 0;  // em height in pixels
  ~EvPlatFontFace() {
    if (face) evplat::g_freeType.FT_Done_Face(face);
  }
};

namespace {

using evgdi::IsLive;
using evgdi::Track;

std::recursive_mutex g_textLock;
FT_Library g_library = nullptr;

// Whether a font library is open. A library that cannot be opened is said
// once a load, and fonts then fail to be made as when no face is found.
bool FontLibraryOpen(bool (*load)(std::string*), evplat::LibLoader& loader, int* saidAtLoad) {
  std::string why;
  if (load(&why)) return true;
  const int loads = loader.LoadCount();
  if (*saidAtLoad != loads) {
    *saidAtLoad = loads;
    fprintf(stderr, "[gdi] no fonts: %s\n", why.c_str());
  }
  return false;
}

FT_Library Library() {
  static int saidAtLoad = 0;
  if (!FontLibraryOpen(evplat::LoadFreeType, evplat::FreeTypeLoader(), &saidAtLoad)) return nullptr;
  if (!g_library && evplat::g_freeType.FT_Init_FreeType(&g_library) != 0) g_library = nullptr;
  return g_library;
}

// Tokens handed out for "the context's default" by SelectObject.
int g_stockBitmapToken;
HGDIOBJ StockBitmap() { return reinterpret_cast<HGDIOBJ>(&g_stockBitmapToken); }
HGDIOBJ StockFont() { return GetStockObject(13); }  // SYSTEM_FONT

std::string Lowered(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Face names as GDI callers write them (code page 936) in UTF-8, as the
// resource file keeps them.
std::string FaceToUtf8(const char* face) {
  if (!face || !*face) return std::string();
  char16_t wide[LF_FACESIZE + 1];
  int n = MultiByteToWideChar(CP_ACP, 0, face, static_cast<int>(strnlen(face, LF_FACESIZE)), wide, LF_FACESIZE);
  if (n <= 0) return std::string();
  char out[LF_FACESIZE * 4 + 1];
  int m = WideCharToMultiByte(CP_UTF8, 0, wide, n, out, sizeof out - 1, nullptr, nullptr);
  if (m <= 0) return std::string();
  return std::string(out, size_t(m));
}

// The face table of "fonts.ini": [fonts] face = fontconfig family, and
// [default] face = the face that stands for unmapped ones.
struct FontTable {
  bool loaded = false;
  std::map<std::string, std::string> families;  // lower-case UTF-8 face -> family
  std::string defaultFace;                       // UTF-8
};

FontTable& Table() {
  static FontTable table;
  if (table.loaded) return table;
  table.loaded = true;
  std::ifstream in(evplat::ResourcePath("fonts.ini"));
  std::string line, section;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      section = Lowered(Trim(line.substr(1, line.find(']') == std::string::npos ? std::string::npos : line.find(']') - 1)));
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
    if (section == "fonts" && !key.empty() && !value.empty()) table.families[Lowered(key)] = value;
    if (section == "default" && Lowered(key) == "face") table.defaultFace = value;
  }
  if (table.families.empty()) fprintf(stderr, "[gdi] no font faces in %s\n", evplat::ResourcePath("fonts.ini").c_str());
  return table;
}

// The installed file of a fontconfig family, or false when fontconfig
// would only offer some other family for it.
bool FindFile(const std::string& family, std::string* file, int* index) {
  static int saidAtLoad = 0;
  if (!FontLibraryOpen(evplat::LoadFontconfig, evplat::FontconfigLoader(), &saidAtLoad)) return false;
  if (!evplat::g_fontconfig.FcInit()) return false;
  FcPattern* pattern = evplat::g_fontconfig.FcPatternCreate();
  evplat::g_fontconfig.FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  evplat::g_fontconfig.FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  evplat::g_fontconfig.FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = evplat::g_fontconfig.FcFontMatch(nullptr, pattern, &result);
  bool found = false;
  if (match) {
    FcChar8* path = nullptr;
    int idx = 0;
    for (int i = 0;; ++i) {
      FcChar8* name = nullptr;
      if (evplat::g_fontconfig.FcPatternGetString(match, FC_FAMILY, i, &name) != FcResultMatch) break;
      if (Lowered(reinterpret_cast<const char*>(name)) == Lowered(family)) found = true;
    }
    if (found && evplat::g_fontconfig.FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
      evplat::g_fontconfig.FcPatternGetInteger(match, FC_INDEX, 0, &idx);
      *file = reinterpret_cast<const char*>(path);
      *index = idx;
    } else {
      found = false;
    }
    evplat::g_fontconfig.FcPatternDestroy(match);
  }
  evplat::g_fontconfig.FcPatternDestroy(pattern);
  return found;
}

std::shared_ptr<EvPlatFontFace> OpenFace(const std::string& family, LONG height) {
  std::string file;
  int index = 0;
  FT_Library lib = Library();
  if (!lib || !FindFile(family, &file, &index)) return nullptr;
  auto face = std::make_shared<EvPlatFontFace>();
  if (evplat::g_freeType.FT_New_Face(lib, file.c_str(), index, &face->face) != 0) {
    face->face = nullptr;
    return nullptr;
  }
  evplat::g_freeType.FT_Select_Charmap(face->face, FT_ENCODING_UNICODE);
  // Negative heights are the character (em) height, positive ones the cell
  // height, which the em takes in the ratio of the font's own design.
  int px = 16;
  if (height < 0) px = int(-height);
  if (height > 0) {
    FT_Face f = face->face;
    long cell = long(f->ascender) - long(f->descender);
    px = cell > 0 ? int(std::lround(double(height) * f->units_per_EM / double(cell))) : int(height);
  }
  if (px < 1) px = 1;
  if (px > 2048) px = 2048;
  face->pixelSize = px;
  if (FT_IS_SCALABLE(face->face)) {
    if (evplat::g_freeType.FT_Set_Pixel_Sizes(face->face, 0, FT_UInt(px)) != 0) return nullptr;
  } else if (face->face->num_fixed_sizes > 0) {
    evplat::g_freeType.FT_Select_Size(face->face, 0);
  }
  return face;
}

HFONT MakeFont(const LOGFONTA& lf) {
  std::lock_guard<std::recursive_mutex> hold(g_textLock);
  FontTable& table = Table();
  char faceBytes[LF_FACESIZE];
  std::memcpy(faceBytes, lf.lfFaceName, LF_FACESIZE);
  faceBytes[LF_FACESIZE - 1] = 0;
  std::string wanted = FaceToUtf8(faceBytes);
  std::shared_ptr<EvPlatFontFace> face;
  std::string reported;
  auto it = table.families.find(Lowered(wanted));
  if (it != table.families.end()) {
    face = OpenFace(it->second, lf.lfHeight);
    reported = faceBytes;
  }
  if (!face) {
    // GDI substitutes another face and says so through GetTextFace.
    auto def = table.families.find(Lowered(table.defaultFace));
    if (def != table.families.end()) face = OpenFace(def->second, lf.lfHeight);
    char back[LF_FACESIZE * 2] = {0};
    char16_t w[LF_FACESIZE + 1];
    int n = MultiByteToWideChar(CP_UTF8, 0, table.defaultFace.c_str(), int(table.defaultFace.size()), w, LF_FACESIZE);
    int m = n > 0 ? WideCharToMultiByte(CP_ACP, 0, w, n, back, LF_FACESIZE - 1, nullptr, nullptr) : 0;
    reported.assign(back, size_t(m > 0 ? m : 0));
  }
  if (!face) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  EvPlatGdiObject* font = new EvPlatGdiObject();
  font->kind = EVPLAT_GDI_FONT;
  font->face = face;
  font->faceName = reported;
  font->weight = lf.lfWeight;
  font->italic = lf.lfItalic != 0;
  font->mono = lf.lfQuality == NONANTIALIASED_QUALITY;
  Track(font);
  return font;
}

EvPlatGdiObject* Object(HGDIOBJ o, int kind) { return IsLive(o) && o->kind == kind ? o : nullptr; }

EvPlatGdiObject* DcBitmap(HDC dc) {
  if (!dc->bitmap || !IsLive(dc->bitmap)) return nullptr;
  return dc->bitmap;
}

// The context's font, or a default font made once for contexts without one.
EvPlatGdiObject* DcFont(HDC dc) {
  if (dc->font && IsLive(dc->font) && dc->font->kind == EVPLAT_GDI_FONT) return dc->font;
  static HFONT fallback = nullptr;
  if (!fallback) {
    LOGFONTA lf;
    std::memset(&lf, 0, sizeof lf);
    lf.lfHeight = -16;
    lf.lfWeight = FW_NORMAL;
    fallback = MakeFont(lf);
  }
  return fallback;
}

struct Metrics {
  int ascent = 0, descent = 0;
};

Metrics FontMetrics(EvPlatGdiObject* font) {
  Metrics m;
  FT_Face f = font->face->face;
  m.ascent = int((f->size->metrics.ascender + 63) >> 6);
  m.descent = int((-f->size->metrics.descender + 63) >> 6);
  if (m.ascent + m.descent < font->face->pixelSize) m.ascent = font->face->pixelSize - m.descent;
  return m;
}

void Style(EvPlatGdiObject* font) {
  FT_Face f = font->face->face;
  if (font->italic) {
    FT_Matrix shear = {0x10000, 0x5800, 0, 0x10000};  // about 19 degrees
    evplat::g_freeType.FT_Set_Transform(f, &shear, nullptr);
  } else {
    evplat::g_freeType.FT_Set_Transform(f, nullptr, nullptr);
  }
}

// Loads one code point; false when FreeType fails (the caller then skips it).
bool LoadGlyph(EvPlatGdiObject* font, uint32_t code, bool render) {
  FT_Face f = font->face->face;
  FT_UInt index = evplat::g_freeType.FT_Get_Char_Index(f, code);  // 0: the font's missing-glyph box
  FT_Int32 flags = FT_LOAD_DEFAULT | (font->mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
  if (evplat::g_freeType.FT_Load_Glyph(f, index, flags) != 0) return false;
  if (font->weight >= 600) evplat::g_freeType.FT_GlyphSlot_Embolden(f->glyph);
  if (render && f->glyph->format != FT_GLYPH_FORMAT_BITMAP &&
      evplat::g_freeType.FT_Render_Glyph(f->glyph, font->mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
    return false;
  return true;
}

// UTF-16 units to code points; a lone surrogate becomes U+FFFD.
std::vector<uint32_t> CodePoints(const char16_t* s, int n) {
  std::vector<uint32_t> out;
  out.reserve(size_t(n));
  for (int i = 0; i < n; ++i) {
    uint32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(s[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    out.push_back(c);
  }
  return out;
}

bool Widen(LPCSTR text, int count, std::u16string* out) {
  out->clear();
  if (count == 0) return true;
  int n = MultiByteToWideChar(CP_ACP, 0, text, count, nullptr, 0);
  if (n <= 0) return false;
  out->resize(size_t(n));
  return MultiByteToWideChar(CP_ACP, 0, text, count, &(*out)[0], n) == n;
}

int Advance(EvPlatGdiObject* font, uint32_t code) {
  if (!LoadGlyph(font, code, false)) return 0;
  return int((font->face->face->glyph->advance.x + 32) >> 6);
}

int Extent(EvPlatGdiObject* font, const std::vector<uint32_t>& codes) {
  Style(font);
  int w = 0;
  for (uint32_t c : codes) w += Advance(font, c);
  return w;
}

inline uint32_t Blend(uint32_t dst, uint32_t src, uint32_t a) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t d = (dst >> shift) & 0xFF, s = (src >> shift) & 0xFF;
    out |= ((d * (255 - a) + s * a + 127) / 255) << shift;
  }
  return out;
}

// COLORREF is 0x00BBGGRR; pixels are 0x00RRGGBB.
inline uint32_t Pixel(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

void PutPixel(EvPlatGdiObject* bm, int x, int y, uint32_t colour, uint32_t alpha) {
  if (x < 0 || y < 0 || x >= bm->width || y >= bm->height || alpha == 0) return;
  int row = bm->bottomUp ? bm->height - 1 - y : y;
  uint32_t& p = bm->pixels[size_t(row) * size_t(bm->width) + size_t(x)];
  p = alpha >= 255 ? colour : Blend(p, colour, alpha);
}

std::string CodesToUtf8(const std::vector<uint32_t>& codes) {
  std::string out;
  for (uint32_t c : codes) {
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Text whose font has no glyph for one of its characters is drawn with the
// font's missing-glyph boxes: say which face and text, once for each pair.
void ReportMissingGlyphs(EvPlatGdiObject* font, const std::vector<uint32_t>& codes) {
  FT_Face f = font->face->face;
  std::vector<uint32_t> missing;
  for (uint32_t c : codes)
    if (c >= 0x20 && c != 0x7F && evplat::g_freeType.FT_Get_Char_Index(f, c) == 0) missing.push_back(c);
  if (missing.empty()) return;
  static std::set<std::string> reported;
  const std::string face = FaceToUtf8(font->faceName.c_str());
  const std::string text = CodesToUtf8(codes);
  if (!reported.insert(face + '\n' + text).second) return;
  char first[16];
  snprintf(first, sizeof first, "U+%04X", unsigned(missing[0]));
  fprintf(stderr, "[gdi] face \"%s\" (%s) has no glyph for %s and %zu more in \"%s\"\n", face.c_str(),
          f->family_name ? f->family_name : "?", first, missing.size() - 1, text.c_str());
}

BOOL DrawCodes(HDC dc, int x, int y, const std::vector<uint32_t>& codes) {
  std::lock_guard<std::recursive_mutex> hold(g_textLock);
  EvPlatGdiObject* font = DcFont(dc);
  if (!font) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  EvPlatGdiObject* bm = DcBitmap(dc);
  if (!bm) return TRUE;  // a memory context's default bitmap shows nothing
  Metrics m = FontMetrics(font);
  int width = Extent(font, codes);
  int height = m.ascent + m.descent;
  uint32_t hAlign = dc->align & 6u, vAlign = dc->align & 24u;
  if (hAlign == TA_RIGHT) x -= width;
  if (hAlign == TA_CENTER) x -= width / 2;
  if (vAlign == TA_BOTTOM) y -= height;
  if (vAlign == TA_BASELINE) y -= m.ascent;
  if (dc->backMode == OPAQUE) {
    uint32_t back = Pixel(dc->backColour);
    for (int yy = y; yy < y + height; ++yy)
      for (int xx = x; xx < x + width; ++xx) PutPixel(bm, xx, yy, back, 255);
  }
  ReportMissingGlyphs(font, codes);
  uint32_t fore = Pixel(dc->textColour);
  FT_Face f = font->face->face;
  int pen = x;
  for (uint32_t c : codes) {
    if (!LoadGlyph(font, c, true)) continue;
    const FT_Bitmap& b = f->glyph->bitmap;
    int left = pen + f->glyph->bitmap_left, top = y + m.ascent - f->glyph->bitmap_top;
    for (unsigned r = 0; r < b.rows; ++r) {
      const unsigned char* src = b.buffer + int64_t(r) * b.pitch;
      for (unsigned col = 0; col < b.width; ++col) {
        uint32_t a = 0;
        if (b.pixel_mode == FT_PIXEL_MODE_MONO)
          a = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
        else if (b.pixel_mode == FT_PIXEL_MODE_GRAY)
          a = b.num_grays > 1 && b.num_grays != 256 ? src[col] * 255u / (b.num_grays - 1) : src[col];
        PutPixel(bm, left + int(col), top + int(r), fore, a);
      }
    }
    pen += int((f->glyph->advance.x + 32) >> 6);
  }
  return TRUE;
}

BOOL Measure(HDC dc, const std::vector<uint32_t>& codes, LPSIZE size) {
  std::lock_guard<std::recursive_mutex> hold(g_textLock);
  EvPlatGdiObject* font = DcFont(dc);
  if (!font) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Metrics m = FontMetrics(font);
  size->cx = Extent(font, codes);
  size->cy = m.ascent + m.descent;
  return TRUE;
}

bool CheckDc(HDC dc) {
  if (IsLive(dc)) return true;
  SetLastError(ERROR_INVALID_HANDLE);
  return false;
}

}  // namespace

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset) {
  if (bits) *bits = nullptr;
  if (!CheckDc(dc)) return nullptr;
  if (!info || usage != DIB_RGB_COLORS || section || offset) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < 40 || h.biPlanes != 1 || h.biBitCount != 32 || h.biCompression != BI_RGB || h.biWidth <= 0 ||
      h.biWidth > EVPLAT_GDI_MAX_SIDE || h.biHeight == 0 || h.biHeight > EVPLAT_GDI_MAX_SIDE ||
      h.biHeight < -EVPLAT_GDI_MAX_SIDE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  EvPlatGdiObject* bm = new EvPlatGdiObject();
  bm->kind = EVPLAT_GDI_DIBSECTION;
  bm->width = h.biWidth;
  bm->height = h.biHeight > 0 ? h.biHeight : -h.biHeight;
  bm->bottomUp = h.biHeight > 0;
  bm->pixels.assign(size_t(bm->width) * size_t(bm->height), 0u);
  Track(bm);
  if (bits) *bits = bm->pixels.data();
  return bm;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  if (!CheckDc(dc)) return nullptr;
  if (object == StockBitmap()) {
    HGDIOBJ old = DcBitmap(dc) ? dc->bitmap : StockBitmap();
    dc->bitmap = nullptr;
    return old;
  }
  if (object == StockFont()) {
    HGDIOBJ old = dc->font && IsLive(dc->font) ? dc->font : StockFont();
    dc->font = nullptr;
    return old;
  }
  if (Object(object, EVPLAT_GDI_BITMAP) || Object(object, EVPLAT_GDI_DIBSECTION)) {
    HGDIOBJ old = DcBitmap(dc) ? dc->bitmap : StockBitmap();
    dc->bitmap = object;
    return old;
  }
  if (Object(object, EVPLAT_GDI_FONT)) {
    HGDIOBJ old = dc->font && IsLive(dc->font) ? dc->font : StockFont();
    dc->font = object;
    return old;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

HFONT CreateFontIndirectA(const LOGFONTA* font) {
  if (!font) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return MakeFont(*font);
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR faceName) {
  LOGFONTA lf;
  std::memset(&lf, 0, sizeof lf);
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = BYTE(italic);
  lf.lfUnderline = BYTE(underline);
  lf.lfStrikeOut = BYTE(strikeOut);
  lf.lfCharSet = BYTE(charSet);
  lf.lfOutPrecision = BYTE(outPrecision);
  lf.lfClipPrecision = BYTE(clipPrecision);
  lf.lfQuality = BYTE(quality);
  lf.lfPitchAndFamily = BYTE(pitchAndFamily);
  if (faceName) std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

int GetTextFaceA(HDC dc, int count, LPSTR faceName) {
  if (!CheckDc(dc)) return 0;
  std::lock_guard<std::recursive_mutex> hold(g_textLock);
  EvPlatGdiObject* font = DcFont(dc);
  if (!font || count <= 0 || !faceName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = font->faceName.size() < size_t(count - 1) ? font->faceName.size() : size_t(count - 1);
  std::memcpy(faceName, font->faceName.data(), n);
  faceName[n] = 0;
  return int(n);
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* tm) {
  if (!CheckDc(dc)) return FALSE;
  std::lock_guard<std::recursive_mutex> hold(g_textLock);
  EvPlatGdiObject* font = DcFont(dc);
  if (!font || !tm) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::memset(tm, 0, sizeof *tm);
  Metrics m = FontMetrics(font);
  Style(font);
  tm->tmAscent = m.ascent;
  tm->tmDescent = m.descent;
  tm->tmHeight = m.ascent + m.descent;
  tm->tmInternalLeading = tm->tmHeight - font->face->pixelSize > 0 ? tm->tmHeight - font->face->pixelSize : 0;
  tm->tmAveCharWidth = Advance(font, 'x');
  tm->tmMaxCharWidth = int((font->face->face->size->metrics.max_advance + 63) >> 6);
  tm->tmWeight = font->weight ? font->weight : FW_NORMAL;
  tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
  tm->tmFirstChar = 32;
  tm->tmLastChar = 255;
  tm->tmDefaultChar = '?';
  tm->tmBreakChar = ' ';
  tm->tmItalic = font->italic ? 1 : 0;
  tm->tmPitchAndFamily = FT_IS_FIXED_WIDTH(font->face->face) ? 0 : 1;
  tm->tmCharSet = GB2312_CHARSET;
  return TRUE;
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
  if (!CheckDc(dc)) return CLR_INVALID;
  COLORREF old = dc->textColour;
  dc->textColour = colour & 0xFFFFFF;
  return old;
}

COLORREF SetBkColor(HDC dc, COLORREF colour) {
  if (!CheckDc(dc)) return CLR_INVALID;
  COLORREF old = dc->backColour;
  dc->backColour = colour & 0xFFFFFF;
  return old;
}

int SetBkMode(HDC dc, int mode) {
  if (!CheckDc(dc) || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int old = dc->backMode;
  dc->backMode = mode;
  return old;
}

UINT SetTextAlign(HDC dc, UINT align) {
  if (!CheckDc(dc)) return GDI_ERROR;
  UINT old = dc->align;
  dc->align = align;
  return old;
}

int SetMapMode(HDC dc, int mode) {
  if (!CheckDc(dc) || mode != MM_TEXT) return 0;
  int old = dc->mapMode;
  dc->mapMode = mode;
  return old;
}

int GetDeviceCaps(HDC dc, int index) {
  if (!CheckDc(dc)) return 0;
  return index == LOGPIXELSX || index == LOGPIXELSY ? 96 : 0;
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count) {
  if (!CheckDc(dc)) return FALSE;
  std::u16string wide;
  if (count < 0 || (count > 0 && !text) || !Widen(text, count, &wide)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return DrawCodes(dc, x, y, CodePoints(wide.data(), int(wide.size())));
}

BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count) {
  if (!CheckDc(dc)) return FALSE;
  if (count < 0 || (count > 0 && !text)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return DrawCodes(dc, x, y, CodePoints(text, count));
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, LPSIZE size) {
  if (!CheckDc(dc)) return FALSE;
  std::u16string wide;
  if (!size || count < 0 || (count > 0 && !text) || !Widen(text, count, &wide)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Measure(dc, CodePoints(wide.data(), int(wide.size())), size);
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size) {
  if (!CheckDc(dc)) return FALSE;
  if (!size || count < 0 || (count > 0 && !text)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Measure(dc, CodePoints(text, count), size);
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  if (!CheckDc(dc)) return 0;
  uint32_t colour;
  if (brush == GetStockObject(BLACK_BRUSH))
    colour = 0x000000;
  else if (brush == GetStockObject(WHITE_BRUSH))
    colour = 0xFFFFFF;
  else {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  EvPlatGdiObject* bm = DcBitmap(dc);
  if (!bm) return 1;
  for (LONG y = rect->top < 0 ? 0 : rect->top; y < rect->bottom && y < bm->height; ++y)
    for (LONG x = rect->left < 0 ? 0 : rect->left; x < rect->right && x < bm->width; ++x)
      PutPixel(bm, x, y, colour, 255);
  return 1;
}

BOOL GdiFlush() { return TRUE; }

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  int64_t p = int64_t(number) * numerator, d = denominator;
  // Rounds half away from zero, as the Windows call does.
  bool negative = (p < 0) != (d < 0);
  int64_t ap = p < 0 ? -p : p, ad = d < 0 ? -d : d;
  int64_t q = (ap + ad / 2) / ad;
  if (negative) q = -q;
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return int(q);
}
