// Image files as the engine reads them: the first byte picks the reader (DDS,
// BMP, TGA or JPEG in its low two bits), whether DDS data stays compressed
// (bit 2) and whether the same bytes also go to the D3DX texture loader on a
// record device (bit 3); the rest is the file. A picture that loads is then
// flipped, resampled, written back as BMP and JPEG and turned into a bitmap.
#include <cstdint>
#include <cstdlib>

#include "base/data/ev_archive.h"
#include "evplat/d3dx8/d3dx8.h"
#include "evplat/win32/gdi.h"
#include "graph/evg_image.h"
#include "graph/evg_image_codec.h"
#include "support/fuzz_support.h"

namespace {

IDirect3DDevice8* RecordDevice() {
  static IDirect3DDevice8* dev = [] {
    setenv("EVPLAT_D3D8", "record", 1);
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    IDirect3DDevice8* d = nullptr;
    if (d3d) {
      D3DPRESENT_PARAMETERS pp{};
      pp.BackBufferWidth = 16;
      pp.BackBufferHeight = 16;
      pp.BackBufferFormat = D3DFMT_A8R8G8B8;
      pp.BackBufferCount = 1;
      pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
      pp.Windowed = TRUE;
      d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &d);
    }
    return d;
  }();
  return dev;
}

void Silent(EvD3D8LogLevel, const char*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::StartBase();
  if (size == 0 || size > evfuzz::kMaxField) return 0;
  const uint8_t mode = data[0];
  const uint8_t* file = data + 1;
  const int length = int(size - 1);
  static const char* names[4] = {"f.dds", "f.bmp", "f.tga", "f.jpg"};
  EvImageCodec_KeepCompressed = (mode & 4) ? 1 : 0;
  EvImage img;
  ev_base::EvMemoryArchive in(file, length);
  if (img.LoadFromStream(names[mode & 3], &in) && !img.m_bRaw) {
    img.FlipVertical(false);
    img.Resample(img.m_nWidth > 64 ? 64 : img.m_nWidth + 1, 3);
    ev_base::EvMemoryArchive out;
    if (out.BeginWrite(1024)) {
      img.SaveBmp(&out);
      ev_base::EvMemoryArchive jpg;
      if (jpg.BeginWrite(1024)) img.SaveJpg(&jpg);
    }
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = img.CreateBitmap(dc);
    if (bm) DeleteObject(bm);
    DeleteDC(dc);
  }
  EvImageCodec_KeepCompressed = 0;
  if (mode & 8) {
    EvD3D8SetLogHook(Silent);
    if (IDirect3DDevice8* dev = RecordDevice()) {
      IDirect3DTexture8* tex = nullptr;
      D3DXIMAGE_INFO info;
      if (D3DXCreateTextureFromFileInMemoryEx(dev, file, UINT(length), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                              D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info,
                                              nullptr, &tex) == D3D_OK)
        tex->Release();
    }
  }
  return 0;
}
