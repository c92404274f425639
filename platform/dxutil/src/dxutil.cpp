#include "evplat/dxutil/dxutil.h"

#include <cstring>

#include "evplat/win32/kernel.h"
#include "evplat/win32/user.h"

namespace {

EvDxUtilClock g_clock = nullptr;
EvDxCursorSource g_cursorSource = EvDxUtilWindowCursorSource;

struct Timer {
  bool stopped = true;
  bool started = false;
  double base = 0, stopAt = 0, lastElapsed = 0;
};
Timer g_timer;

double Now() {
  if (g_clock) return g_clock();
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return f.QuadPart ? double(c.QuadPart) / double(f.QuadPart) : 0.0;
}

// The Direct3D layer's log carries the sample utilities' lines too.
void Warn(const char* text) { EvD3D8LogLine(EVD3D8_LOG_ERROR, text); }

}  // namespace

void EvDxUtilSetClock(EvDxUtilClock clock) {
  g_clock = clock;
  g_timer = Timer();
}

FLOAT DXUtil_Timer(TIMER_COMMAND command) {
  Timer& t = g_timer;
  double now = Now();
  if (!t.started) {
    // A timer never reset counts from its first use, stopped.
    t.started = true;
    t.base = t.lastElapsed = t.stopAt = now;
  }
  // While stopped, time stands at the moment of the stop.
  double at = t.stopped ? t.stopAt : now;
  switch (command) {
    case TIMER_RESET:
      t.base = t.lastElapsed = t.stopAt = now;
      t.stopped = false;
      return 0.0f;
    case TIMER_START:
      if (t.stopped) t.base += now - t.stopAt;
      t.stopped = false;
      t.lastElapsed = now;
      return 0.0f;
    case TIMER_STOP:
      if (!t.stopped) {
        t.stopAt = now;
        t.lastElapsed = now;
        t.stopped = true;
      }
      return 0.0f;
    case TIMER_ADVANCE:
      t.stopAt += 0.1;
      return 0.0f;
    case TIMER_GETABSOLUTETIME:
      return FLOAT(now);
    case TIMER_GETAPPTIME:
      return FLOAT(at - t.base);
    case TIMER_GETELAPSEDTIME: {
      double e = at - t.lastElapsed;
      t.lastElapsed = at;
      return FLOAT(e);
    }
  }
  return -1.0f;
}

void EvDxUtilSetCursorSource(EvDxCursorSource source) {
  g_cursorSource = source ? source : EvDxUtilWindowCursorSource;
}

bool EvDxUtilWindowCursorSource(HCURSOR cursor, EvDxCursorImage* image) {
  int width = 0, height = 0, hotX = 0, hotY = 0;
  if (!image || !EvPlatGetIconInfo(cursor, &width, &height, &hotX, &hotY)) return false;
  const uint32_t* pixels = EvPlatGetIconPixels(cursor);
  if (!pixels || width <= 0 || height <= 0) return false;
  // A larger picture keeps its top-left 32x32 corner, as the device cursor
  // holds no more.
  image->width = UINT(width < 32 ? width : 32);
  image->height = UINT(height < 32 ? height : 32);
  image->hotX = UINT(hotX < 31 ? (hotX < 0 ? 0 : hotX) : 31);
  image->hotY = UINT(hotY < 31 ? (hotY < 0 ? 0 : hotY) : 31);
  for (UINT y = 0; y < image->height; ++y)
    for (UINT x = 0; x < image->width; ++x) image->pixels[y * 32 + x] = pixels[size_t(y) * size_t(width) + x];
  return true;
}

HRESULT D3DUtil_SetDeviceCursor(LPDIRECT3DDEVICE8 dev, HCURSOR cursor, BOOL watermark) {
  if (!dev || !cursor) {
    Warn("D3DUtil_SetDeviceCursor failed: no device or no cursor");
    return E_FAIL;
  }
  EvDxCursorImage image;
  std::memset(&image, 0, sizeof image);
  if (!g_cursorSource || !g_cursorSource(cursor, &image) || image.width > 32 || image.height > 32 ||
      image.hotX >= 32 || image.hotY >= 32) {
    Warn("D3DUtil_SetDeviceCursor failed: the cursor's picture cannot be had");
    return E_FAIL;
  }
  IDirect3DSurface8* surface = nullptr;
  HRESULT hr = dev->CreateImageSurface(32, 32, D3DFMT_A8R8G8B8, &surface);
  if (FAILED(hr)) return hr;
  D3DLOCKED_RECT lr;
  hr = surface->LockRect(&lr, nullptr, 0);
  if (FAILED(hr)) {
    surface->Release();
    return hr;
  }
  for (UINT y = 0; y < 32; ++y) {
    DWORD* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + size_t(y) * UINT(lr.Pitch));
    for (UINT x = 0; x < 32; ++x) {
      DWORD p = (x < image.width && y < image.height) ? image.pixels[y * 32 + x] : 0;
      if (watermark && x < 4 && y < 4) p = 0xFFFFFFFFu;
      row[x] = p;
    }
  }
  surface->UnlockRect();
  hr = dev->SetCursorProperties(image.hotX, image.hotY, surface);
  surface->Release();
  return hr;
}
