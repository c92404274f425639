// GDI device contexts and bitmaps: objects in memory, kept in a table of live
// handles so that a stale or foreign handle is refused instead of followed.
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "gdi_internal.h"

// Stock objects are tokens of the user layer and never in the live table.
namespace evgdi {

namespace {
std::mutex g_lock;
std::unordered_set<const void*>& Live() {
  static std::unordered_set<const void*> live;
  return live;
}
}  // namespace

bool IsLive(const void* p) {
  std::lock_guard<std::mutex> hold(g_lock);
  return p && Live().count(p) != 0;
}

void Track(const void* p) {
  std::lock_guard<std::mutex> hold(g_lock);
  Live().insert(p);
}

bool Untrack(const void* p) {
  std::lock_guard<std::mutex> hold(g_lock);
  return p && Live().erase(p) != 0;
}

}  // namespace evgdi

namespace {

using evgdi::IsLive;
using evgdi::Track;
using evgdi::Untrack;

// The row layout a BITMAPINFO describes, or false when it is one we do not take.
struct DibShape {
  int64_t width, height, pitch;
  int bytesPerPixel;
  bool bottomUp;
};

bool Shape(const BITMAPINFO* info, DibShape* s) {
  if (!info) return false;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < 40 || h.biPlanes != 1 || h.biCompression != BI_RGB || (h.biBitCount != 24 && h.biBitCount != 32))
    return false;
  if (h.biWidth <= 0 || h.biWidth > EVPLAT_GDI_MAX_SIDE || h.biHeight == 0 || h.biHeight < -EVPLAT_GDI_MAX_SIDE ||
      h.biHeight > EVPLAT_GDI_MAX_SIDE)
    return false;
  s->width = h.biWidth;
  s->bottomUp = h.biHeight > 0;
  s->height = s->bottomUp ? h.biHeight : -int64_t(h.biHeight);
  s->bytesPerPixel = h.biBitCount / 8;
  s->pitch = (s->width * s->bytesPerPixel + 3) & ~int64_t(3);
  return true;
}

EvPlatGdiObject* Bitmap(HGDIOBJ object) {
  return IsLive(object) && (object->kind == EVPLAT_GDI_BITMAP || object->kind == EVPLAT_GDI_DIBSECTION) ? object
                                                                                                         : nullptr;
}

// Where row `top` (counted from the top of the picture) lies in storage.
uint32_t* StoredRow(EvPlatGdiObject* bm, int64_t top) {
  int64_t row = bm->bottomUp ? bm->height - 1 - top : top;
  return bm->pixels.data() + row * bm->width;
}

// Checks the common arguments of SetDIBits and GetDIBits; the rows the call
// touches are [first, first + count) counted from the top of the bitmap.
bool DibArgs(HDC dc, HBITMAP bitmap, UINT usage, EvPlatGdiObject** bm) {
  if (!IsLive(dc) || !(*bm = Bitmap(bitmap))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (usage != DIB_RGB_COLORS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

}  // namespace

HDC CreateCompatibleDC(HDC) {
  HDC dc = new EvPlatDc();
  Track(dc);
  return dc;
}

BOOL DeleteDC(HDC dc) {
  if (!Untrack(dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  delete dc;
  return TRUE;
}

BOOL DeleteObject(HGDIOBJ object) {
  if (!Untrack(object)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  delete object;
  return TRUE;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  if (!IsLive(dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (width <= 0 || height <= 0 || width > EVPLAT_GDI_MAX_SIDE || height > EVPLAT_GDI_MAX_SIDE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  EvPlatGdiObject* bm = new EvPlatGdiObject();
  bm->kind = EVPLAT_GDI_BITMAP;
  bm->width = width;
  bm->height = height;
  bm->pixels.assign(size_t(width) * size_t(height), 0u);
  Track(bm);
  return bm;
}

int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  EvPlatGdiObject* bm = nullptr;
  DibShape s;
  if (!DibArgs(dc, bitmap, usage, &bm)) return 0;
  if (!bits || !Shape(info, &s)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const uint8_t* src = static_cast<const uint8_t*>(bits);
  int done = 0;
  for (int64_t i = 0; i < int64_t(lines); ++i) {
    int64_t dibRow = int64_t(start) + i;  // from the bottom of the DIB
    if (dibRow >= s.height) break;
    int64_t top = s.bottomUp ? s.height - 1 - dibRow : dibRow;
    if (top >= bm->height) continue;
    const uint8_t* row = src + i * s.pitch;
    uint32_t* out = StoredRow(bm, top);
    int64_t cols = s.width < bm->width ? s.width : bm->width;
    for (int64_t x = 0; x < cols; ++x, row += s.bytesPerPixel)
      out[x] = uint32_t(row[0]) | (uint32_t(row[1]) << 8) | (uint32_t(row[2]) << 16);
    ++done;
  }
  return done;
}

int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage) {
  EvPlatGdiObject* bm = nullptr;
  if (!DibArgs(dc, bitmap, usage, &bm)) return 0;
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!bits) {
    BITMAPINFOHEADER& h = info->bmiHeader;
    h.biSize = 40;
    h.biWidth = bm->width;
    h.biHeight = bm->height;
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    h.biSizeImage = DWORD(bm->width) * DWORD(bm->height) * 4;
    return bm->height;
  }
  DibShape s;
  if (!Shape(info, &s)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  uint8_t* dst = static_cast<uint8_t*>(bits);
  int done = 0;
  for (int64_t i = 0; i < int64_t(lines); ++i) {
    int64_t dibRow = int64_t(start) + i;
    if (dibRow >= s.height) break;
    int64_t top = s.bottomUp ? s.height - 1 - dibRow : dibRow;
    uint8_t* row = dst + i * s.pitch;
    std::memset(row, 0, size_t(s.pitch));
    if (top < bm->height) {
      const uint32_t* in = StoredRow(bm, top);
      int64_t cols = s.width < bm->width ? s.width : bm->width;
      for (int64_t x = 0; x < cols; ++x, row += s.bytesPerPixel) {
        row[0] = uint8_t(in[x]);
        row[1] = uint8_t(in[x] >> 8);
        row[2] = uint8_t(in[x] >> 16);
      }
    }
    ++done;
  }
  return done;
}
