// The image object: pixel block, geometry operations, settings, loading and
// saving through the codecs, GDI bitmaps and the stream helpers the codecs share.
#include "graph/evg_image.h"

#include <strings.h>

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/data/ev_archive.h"
#include "base/data/ev_file.h"
#include "base/data/ev_path.h"
#include "evg_image_internal.h"
#include "graph/evg_image_codec.h"

using ev_base::EvArchive;

// ---- settings ----------------------------------------------------------------

int EvImageCodec_KeepCompressed = 0;

namespace {

int g_jpegQuality = 80;
int32_t g_maxWidth = 512;
int32_t g_maxHeight = 512;
bool g_squareOnly = false;
// FlipVertical's row buffer, kept between calls.
uint8_t* g_scratchRow = nullptr;
int32_t g_scratchBytes = 0;

ev_base::EvFile* FileSystem() { return EvGetBase()->GetFileSystem(); }

bool ValidSize(int64_t w, int64_t h) { return w > 0 && h > 0 && w <= kEvImageMaxSide && h <= kEvImageMaxSide; }

}  // namespace

void EvImage_SetJpegQuality(int quality) { g_jpegQuality = quality < 0 ? 0 : (quality > 100 ? 100 : quality); }
int EvImage_GetJpegQuality() { return g_jpegQuality; }

void EvImage_SetDeviceLimits(int32_t maxWidth, int32_t maxHeight, bool squareOnly) {
  g_maxWidth = maxWidth;
  g_maxHeight = maxHeight;
  g_squareOnly = squareOnly;
}

void EvImage_GetDeviceLimits(int32_t* maxWidth, int32_t* maxHeight, bool* squareOnly) {
  if (maxWidth) *maxWidth = g_maxWidth;
  if (maxHeight) *maxHeight = g_maxHeight;
  if (squareOnly) *squareOnly = g_squareOnly;
}

// Nothing to set up: the scratch row is taken on first use.
void ImageLibraryStartup() {}

void ImageLibraryShutdown() {
  if (!g_scratchRow) return;
  g_scratchRow[0] = 0;
  std::free(g_scratchRow);
  g_scratchRow = nullptr;
  g_scratchBytes = 0;
}

int32_t EvImage_ScratchRowBytes() { return g_scratchBytes; }

// ---- shared helpers ------------------------------------------------------------

namespace evimage {

void LogError(const char* format, ...) {
  ev_base::EvLog* root = EvGetBase()->GetRootLog();
  if (!root) return;
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  root->GetChild("Graph")->Error("%s", text);
}

uint8_t* AllocPixels(int64_t bytes) {
  if (bytes <= 0 || bytes > INT32_MAX) return nullptr;
  return static_cast<uint8_t*>(std::malloc(size_t(bytes)));
}

void FreePixels(uint8_t* block) { std::free(block); }

bool ReadExact(EvArchive* stream, void* buffer, int64_t count) {
  uint8_t* out = static_cast<uint8_t*>(buffer);
  while (count > 0) {
    int part = count > (1 << 30) ? (1 << 30) : int(count);
    int got = stream->Serialize(out, part);
    if (got != part) return false;
    out += part;
    count -= part;
  }
  return true;
}

bool SeekTo(EvArchive* stream, int64_t offset) {
  int len = stream->Length();
  if (offset < 0 || offset > INT32_MAX || (len >= 0 && offset > len)) return false;
  stream->Seek(int(offset), 0);
  int at = stream->Tell();
  return at < 0 || at == offset;
}

bool Skip(EvArchive* stream, int64_t count) {
  if (count <= 0) return count == 0;
  int at = stream->Tell();
  if (at >= 0) return SeekTo(stream, int64_t(at) + count);
  uint8_t sink[256];
  while (count > 0) {
    int part = count > int64_t(sizeof sink) ? int(sizeof sink) : int(count);
    if (stream->Serialize(sink, part) != part) return false;
    count -= part;
  }
  return true;
}

int64_t Remaining(EvArchive* stream) {
  int len = stream->Length(), at = stream->Tell();
  if (len < 0 || at < 0) return -1;
  return at > len ? 0 : int64_t(len) - at;
}

}  // namespace evimage

// ---- the image -----------------------------------------------------------------

EvImage::EvImage()
    : m_nWidth(0),
      m_nHeight(0),
      m_nSize(0),
      m_nFormat(EVIMAGE_RGBA),
      m_nMipCount(1),
      m_bHasAlpha(0),
      m_bRaw(0),
      m_pPixels(nullptr),
      m_bLoaded(0),
      m_bColorKey(0),
      m_nColorKey{0, 0, 0},
      m_nFileType(EVIMAGE_FILE_NONE) {}

EvImage::~EvImage() { FreePixels(); }

void EvImage::FreePixels() {
  evimage::FreePixels(m_pPixels);
  m_pPixels = nullptr;
}

bool EvImage::Create(int32_t width, int32_t height, bool hasAlpha) {
  // A re-used image would otherwise lose its old block without freeing it.
  FreePixels();
  if (!ValidSize(width, height)) {
    evimage::LogError("EvImage::Create: size %d x %d is out of range\n", width, height);
    return false;
  }
  int64_t bytes = int64_t(width) * height * 4;
  m_pPixels = evimage::AllocPixels(bytes);
  if (!m_pPixels) {
    evimage::LogError("EvImage::Create: no memory for %d x %d pixels\n", width, height);
    return false;
  }
  std::memset(m_pPixels, 0, size_t(bytes));
  m_nWidth = width;
  m_nHeight = height;
  m_nSize = int32_t(bytes);
  m_nFormat = EVIMAGE_RGBA;
  m_bRaw = 0;
  m_bHasAlpha = hasAlpha ? 1 : 0;
  return true;
}

void EvImage::FlipVertical(bool force) {
  if (m_bRaw || !m_pPixels || (!m_bLoaded && !force)) return;
  int32_t row = m_nWidth * 4;
  if (row > g_scratchBytes) {
    uint8_t* grown = static_cast<uint8_t*>(std::realloc(g_scratchRow, size_t(row)));
    if (!grown) {
      evimage::LogError("EvImage::FlipVertical: no memory for a row of %d bytes\n", row);
      return;
    }
    g_scratchRow = grown;
    g_scratchBytes = row;
  }
  for (int32_t i = 0; i < m_nHeight / 2; ++i) {
    uint8_t* a = m_pPixels + int64_t(i) * row;
    uint8_t* b = m_pPixels + int64_t(m_nHeight - 1 - i) * row;
    std::memcpy(g_scratchRow, a, size_t(row));
    std::memcpy(a, b, size_t(row));
    std::memcpy(b, g_scratchRow, size_t(row));
  }
}

void EvImage::SetColorKey(bool on, int32_t red, int32_t green, int32_t blue) {
  m_bColorKey = on ? 1 : 0;
  m_nColorKey[0] = red;
  m_nColorKey[1] = green;
  m_nColorKey[2] = blue;
}

void EvImage::ColorKeyFromCorner() {
  if (!m_bLoaded || m_bRaw || !m_pPixels || m_nHeight <= 0) return;
  const uint8_t* p = m_pPixels + int64_t(m_nHeight - 1) * m_nWidth * 4;
  SetColorKey(true, p[0], p[1], p[2]);
}

int EvImage::GetMipLevelCount() const {
  int32_t side = m_nWidth > m_nHeight ? m_nWidth : m_nHeight;
  int count = 0;
  while (side > 0) {
    side /= 2;
    ++count;
  }
  return count;
}

void EvImage::ResizeCanvas(int32_t width, int32_t height) {
  if (!m_bLoaded || m_bRaw || !m_pPixels || (width == m_nWidth && height == m_nHeight)) return;
  if (!ValidSize(width, height)) {
    evimage::LogError("EvImage::ResizeCanvas: size %d x %d is out of range\n", width, height);
    return;
  }
  int64_t bytes = int64_t(width) * height * 4;
  uint8_t* block = evimage::AllocPixels(bytes);
  if (!block) {
    evimage::LogError("EvImage::ResizeCanvas: no memory for %d x %d pixels\n", width, height);
    return;
  }
  std::memset(block, 0, size_t(bytes));
  int32_t cols = width < m_nWidth ? width : m_nWidth;
  int32_t rows = height < m_nHeight ? height : m_nHeight;
  for (int32_t y = 0; y < rows; ++y)
    std::memcpy(block + int64_t(y) * width * 4, m_pPixels + int64_t(y) * m_nWidth * 4, size_t(cols) * 4);
  FreePixels();
  m_pPixels = block;
  m_nWidth = width;
  m_nHeight = height;
  m_nSize = int32_t(bytes);
}

void EvImage::Resample(int32_t width, int32_t height) {
  if (!m_bLoaded || m_bRaw || !m_pPixels || (width == m_nWidth && height == m_nHeight)) return;
  if (!ValidSize(width, height)) {
    evimage::LogError("EvImage::Resample: size %d x %d is out of range\n", width, height);
    return;
  }
  int64_t bytes = int64_t(width) * height * 4;
  uint8_t* block = evimage::AllocPixels(bytes);
  if (!block) {
    evimage::LogError("EvImage::Resample: no memory for %d x %d pixels\n", width, height);
    return;
  }
  EvImageResample(m_pPixels, m_nWidth, m_nHeight, block, width, height, 2);
  FreePixels();
  m_pPixels = block;
  m_nWidth = width;
  m_nHeight = height;
  m_nSize = int32_t(bytes);
}

void EvImage::FitToDevice() {
  if (!m_bLoaded) return;
  int32_t w = int32_t(EvImage_FloorPowerOfTwo(uint32_t(m_nWidth)));
  int32_t h = int32_t(EvImage_FloorPowerOfTwo(uint32_t(m_nHeight)));
  if (w > g_maxWidth) w = g_maxWidth;
  if (h > g_maxHeight) h = g_maxHeight;
  if (g_squareOnly) w = h = (w < h ? w : h);
  Resample(w, h);
}

HBITMAP EvImage::CreateBitmap(HDC dc) const {
  if (m_bRaw || !m_pPixels || !ValidSize(m_nWidth, m_nHeight)) {
    evimage::LogError("EvImage::CreateBitmap: the image holds no RGBA pixels\n");
    return nullptr;
  }
  HBITMAP bitmap = CreateCompatibleBitmap(dc, m_nWidth, m_nHeight);
  if (!bitmap) {
    evimage::LogError("EvImage::CreateBitmap: CreateCompatibleBitmap failed\n");
    return nullptr;
  }
  BITMAPINFO info;
  std::memset(&info, 0, sizeof info);
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = m_nWidth;
  info.bmiHeader.biHeight = m_nHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  int64_t pitch = (int64_t(m_nWidth) * 3 + 3) & ~int64_t(3);
  uint8_t* rows = evimage::AllocPixels(pitch * m_nHeight);
  if (!rows) {
    DeleteObject(bitmap);
    evimage::LogError("EvImage::CreateBitmap: no memory for the rows\n");
    return nullptr;
  }
  std::memset(rows, 0, size_t(pitch * m_nHeight));
  for (int32_t y = 0; y < m_nHeight; ++y) {
    const uint8_t* s = m_pPixels + int64_t(y) * m_nWidth * 4;
    uint8_t* d = rows + int64_t(y) * pitch;
    for (int32_t x = 0; x < m_nWidth; ++x, s += 4, d += 3) {
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
    }
  }
  SetDIBits(dc, bitmap, 0, UINT(m_nHeight), rows, &info, DIB_RGB_COLORS);
  evimage::FreePixels(rows);
  return bitmap;
}

int32_t EvImage::GetFileType(const char* name) {
  if (!name) return EVIMAGE_FILE_BMP;
  const char* ext = EvGetExtension(name);
  if (strcasecmp(ext, "DDS") == 0) return EVIMAGE_FILE_DDS;
  if (strcasecmp(ext, "BMP") == 0) return EVIMAGE_FILE_BMP;
  if (strcasecmp(ext, "TGA") == 0) return EVIMAGE_FILE_TGA;
  if (strcasecmp(ext, "JPG") == 0) return EVIMAGE_FILE_JPG;
  return EVIMAGE_FILE_BMP;
}

bool EvImage::LoadFromStream(const char* name, EvArchive* stream) {
  m_bColorKey = 0;
  m_bLoaded = 0;
  m_nFileType = GetFileType(name);
  bool ok = false;
  switch (m_nFileType) {
    case EVIMAGE_FILE_DDS:
      ok = EvImageCodec_ReadDds(stream, this);
      break;
    case EVIMAGE_FILE_TGA:
      ok = EvImageCodec_ReadTga(stream, this);
      break;
    case EVIMAGE_FILE_JPG:
      ok = EvImageCodec_ReadJpeg(stream, this);
      break;
    default:
      ok = EvImageCodec_ReadBmp(stream, this);
      break;
  }
  if (ok) m_bLoaded = 1;
  return ok;
}

bool EvImage::LoadFromFile(const char* path) {
  ev_base::EvFile* fs = FileSystem();
  EvArchive* ar = (fs && path) ? fs->OpenRead(path, 0) : nullptr;
  if (!ar) {
    evimage::LogError("EvImage::LoadFromFile: cannot open %s\n", path ? path : "(null)");
    return false;
  }
  bool ok = LoadFromStream(path, ar);
  fs->CloseArchive(ar);
  return ok;
}

bool EvImage::LoadBmpFromMemory(const void* bytes, int32_t count) {
  if (!bytes || count <= 0) {
    evimage::LogError("EvImage::LoadBmpFromMemory: no data\n");
    return false;
  }
  ev_base::EvMemoryArchive ar(bytes, count);
  m_bColorKey = 0;
  m_bLoaded = 0;
  m_nFileType = EVIMAGE_FILE_BMP;
  if (!EvImageCodec_ReadBmp(&ar, this)) return false;
  m_bLoaded = 1;
  return true;
}

namespace {

typedef bool (*StreamWriter)(EvArchive*, const EvImage*);

bool WriteFile(const char* what, const char* path, const EvImage* image, StreamWriter write) {
  ev_base::EvFile* fs = FileSystem();
  EvArchive* ar = (fs && path) ? fs->OpenWrite(0, path, 0) : nullptr;
  if (!ar) {
    evimage::LogError("%s: cannot open %s for writing\n", what, path ? path : "(null)");
    return false;
  }
  bool ok = write ? write(ar, image) : false;
  if (!write) evimage::LogError("%s: TGA files are not written\n", what);
  fs->CloseArchive(ar);
  return ok;
}

}  // namespace

bool EvImage::SaveBmp(const char* path) const { return WriteFile("EvImage::SaveBmp", path, this, EvImageCodec_WriteBmp); }
bool EvImage::SaveBmp(EvArchive* stream) const { return EvImageCodec_WriteBmp(stream, this); }
bool EvImage::SaveJpg(const char* path) const { return WriteFile("EvImage::SaveJpg", path, this, EvImageCodec_WriteJpeg); }
bool EvImage::SaveJpg(EvArchive* stream) const { return EvImageCodec_WriteJpeg(stream, this); }
bool EvImage::SaveTga(const char* path) const { return WriteFile("EvImage::SaveTga", path, this, nullptr); }
bool EvImage::SaveTga(EvArchive*) const {
  evimage::LogError("EvImage::SaveTga: TGA files are not written\n");
  return false;
}

// ---- free functions --------------------------------------------------------------

bool EvImage_ProbeBmp(const void* bytes, int32_t count, int32_t* width, int32_t* height) {
  if (!bytes || count < kEvBmpHeaderSize) return false;
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  using evimage::Le16;
  using evimage::Le32;
  if (Le16(p) != 0x4D42 || Le32(p + 2) != uint32_t(count) || Le32(p + 10) != 54 || Le32(p + 14) != 40 ||
      Le16(p + 26) != 1 || Le16(p + 28) != 24 || Le32(p + 30) != 0)
    return false;
  if (width) *width = int32_t(Le32(p + 18));
  if (height) *height = int32_t(Le32(p + 22));
  return true;
}

bool EvImage_ProbeBmp(const char* path, int32_t* width, int32_t* height) {
  ev_base::EvFile* fs = FileSystem();
  EvArchive* ar = (fs && path) ? fs->OpenRead(path, 0) : nullptr;
  if (!ar) {
    evimage::LogError("EvImage_ProbeBmp: cannot open %s\n", path ? path : "(null)");
    return false;
  }
  int len = ar->Length();
  uint8_t* data = len > 0 ? evimage::AllocPixels(len) : nullptr;
  bool ok = false;
  if (!data)
    evimage::LogError("EvImage_ProbeBmp: no memory for %s (%d bytes)\n", path, len);
  else if (evimage::ReadExact(ar, data, len))
    ok = EvImage_ProbeBmp(data, len, width, height);
  evimage::FreePixels(data);
  fs->CloseArchive(ar);
  return ok;
}

bool EvImageResample(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, uint8_t* target,
                     int32_t targetWidth, int32_t targetHeight, int mode) {
  if (!source || !target || sourceWidth <= 0 || sourceHeight <= 0 || targetWidth <= 0 || targetHeight <= 0)
    return false;
  float sx = float(targetWidth) / float(sourceWidth);
  float sy = float(targetHeight) / float(sourceHeight);
  const int32_t lastCol = sourceWidth - 1, lastRow = sourceHeight - 1;
  for (int32_t y = 0; y < targetHeight; ++y) {
    int32_t sr = int32_t(std::floor(float(y) / sy));
    if (sr > lastRow) sr = lastRow;
    const uint8_t* srow = source + int64_t(sr) * sourceWidth * 4;
    uint8_t* d = target + int64_t(y) * targetWidth * 4;
    for (int32_t x = 0; x < targetWidth; ++x, d += 4) {
      float u = float(x) / sx;
      int32_t c = int32_t(std::floor(u));
      if (c > lastCol) c = lastCol;
      const uint8_t* a = srow + int64_t(c) * 4;
      if (mode == 0) {
        std::memcpy(d, a, 4);
        continue;
      }
      // The last column has no right neighbour: it blends with itself.
      const uint8_t* b = c < lastCol ? a + 4 : a;
      float f = u - std::floor(u);
      float w = (1.0f - std::cos(f * 3.1415927f)) * 0.5f;
      for (int k = 0; k < 4; ++k) d[k] = uint8_t(int(w * float(b[k]) + (1.0f - w) * float(a[k])));
    }
  }
  return true;
}

bool EvImage_IsPowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

uint32_t EvImage_FloorPowerOfTwo(uint32_t value) {
  if (value == 0) return 0;
  uint32_t p = 1;
  while (p <= value / 2 && p < (1u << 28)) p <<= 1;
  return p;
}

// ---- texel converters ------------------------------------------------------------

namespace {

template <typename Texel>
inline void ConvertRows(int32_t columns, int32_t rows, void* target, int32_t targetPitch, const void* source,
                        int32_t sourcePitch, Texel texel) {
  uint8_t* drow = static_cast<uint8_t*>(target);
  const uint8_t* srow = static_cast<const uint8_t*>(source);
  for (int32_t y = 0; y < rows; ++y, drow += targetPitch, srow += sourcePitch) {
    uint8_t* d = drow;
    const uint8_t* s = srow;
    for (int32_t x = 0; x < columns; ++x, s += 4) d = texel(d, s[0], s[1], s[2], s[3]);
  }
}

inline uint8_t* Put16(uint8_t* d, uint32_t v) {
  d[0] = uint8_t(v);
  d[1] = uint8_t(v >> 8);
  return d + 2;
}

}  // namespace

#define EV_CONVERTER(name, body)                                                                              \
  void name(int32_t columns, int32_t rows, void* target, int32_t targetPitch, const void* source,            \
            int32_t sourcePitch) {                                                                            \
    ConvertRows(columns, rows, target, targetPitch, source, sourcePitch,                                     \
                [](uint8_t* d, uint32_t r, uint32_t g, uint32_t b, uint32_t a) -> uint8_t* { body });         \
  }

EV_CONVERTER(EvImage_ConvertA8R8G8B8, d[0] = uint8_t(b); d[1] = uint8_t(g); d[2] = uint8_t(r); d[3] = uint8_t(a);
             return d + 4;)
EV_CONVERTER(EvImage_ConvertX8R8G8B8, d[0] = uint8_t(b); d[1] = uint8_t(g); d[2] = uint8_t(r); d[3] = uint8_t(a);
             return d + 4;)
EV_CONVERTER(EvImage_ConvertR8G8B8, (void)a; d[0] = uint8_t(b); d[1] = uint8_t(g); d[2] = uint8_t(r); return d + 3;)
EV_CONVERTER(EvImage_ConvertA4R4G4B4, return Put16(d, ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));)
EV_CONVERTER(EvImage_ConvertA8R3G3B2, return Put16(d, (a << 8) | (r & 0xE0) | ((g >> 5) << 2) | (b >> 6));)
EV_CONVERTER(EvImage_ConvertA1R5G5B5, return Put16(d, ((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));)
EV_CONVERTER(EvImage_ConvertR5G6B5, (void)a; return Put16(d, ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));)
EV_CONVERTER(EvImage_ConvertX1R5G5B5, (void)a; return Put16(d, ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));)
EV_CONVERTER(EvImage_ConvertX4R4G4B4, (void)a; return Put16(d, ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));)
EV_CONVERTER(EvImage_ConvertV8U8, (void)a; (void)b; d[0] = uint8_t(r); d[1] = uint8_t(g); return d + 2;)
EV_CONVERTER(EvImage_ConvertL6V5U5, (void)a; return Put16(d, ((r >> 2) << 10) | ((g >> 3) << 5) | (b >> 3));)

#undef EV_CONVERTER
