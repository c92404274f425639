// The Direct3D 8 texture manager: the format table and choice, the pixel
// converters from 0xAARRGGBB rows, and the platform operations.
#include "graph/dx8/evg_texture_d3d8.h"

#include <evplat/d3dx8/d3dx8.h>

#include <cstring>
#include <vector>

#include "base/core/ev_assert.h"
#include "graph/dx8/evg_device_d3d8.h"
#include "graph/dx8/evg_stat_d3d8.h"
#include "graph/evg_image.h"

namespace ev_graph_dx8 {
namespace {

using ev_graph::EvgTextureLock;
using ev_graph::EvgTextureRecord;

// Rows of 0xAARRGGBB to 32-bit texels: a plain copy, or alpha forced.
template <uint32_t kOr>
void Convert32(int32_t w, int32_t h, void* bits, int32_t pitch, const uint32_t* src, int32_t srcPitch) {
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* d = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(bits) + int64_t(y) * pitch);
    const uint32_t* s = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(src) + int64_t(y) * srcPitch);
    for (int32_t x = 0; x < w; ++x) d[x] = s[x] | kOr;
  }
}

// Three bytes per texel, blue first.
void Convert24(int32_t w, int32_t h, void* bits, int32_t pitch, const uint32_t* src, int32_t srcPitch) {
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* d = static_cast<uint8_t*>(bits) + int64_t(y) * pitch;
    const uint32_t* s = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(src) + int64_t(y) * srcPitch);
    for (int32_t x = 0; x < w; ++x) {
      d[3 * x] = uint8_t(s[x]);
      d[3 * x + 1] = uint8_t(s[x] >> 8);
      d[3 * x + 2] = uint8_t(s[x] >> 16);
    }
  }
}

// 16-bit texels with a, r, g, b bits from the top of each byte.
template <int A, int R, int G, int B, bool kForceAlpha>
void Convert16(int32_t w, int32_t h, void* bits, int32_t pitch, const uint32_t* src, int32_t srcPitch) {
  for (int32_t y = 0; y < h; ++y) {
    uint16_t* d = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(bits) + int64_t(y) * pitch);
    const uint32_t* s = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(src) + int64_t(y) * srcPitch);
    for (int32_t x = 0; x < w; ++x) {
      uint32_t p = s[x];
      uint32_t a = kForceAlpha ? 0xFFu : p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      uint32_t v = (b >> (8 - B)) | (g >> (8 - G)) << B | (r >> (8 - R)) << (B + G);
      if (A) v |= (a >> (8 - A)) << (B + G + R);
      else if (kForceAlpha && R + G + B < 16) v |= ((1u << (16 - R - G - B)) - 1) << (B + G + R);
      d[x] = uint16_t(v);
    }
  }
}

// Bump formats take their signed components from red and green (and
// luminance from blue), as they were given.
void ConvertV8U8(int32_t w, int32_t h, void* bits, int32_t pitch, const uint32_t* src, int32_t srcPitch) {
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* d = static_cast<uint8_t*>(bits) + int64_t(y) * pitch;
    const uint32_t* s = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(src) + int64_t(y) * srcPitch);
    for (int32_t x = 0; x < w; ++x) {
      d[2 * x] = uint8_t(s[x] >> 16);
      d[2 * x + 1] = uint8_t(s[x] >> 8);
    }
  }
}

void ConvertL6V5U5(int32_t w, int32_t h, void* bits, int32_t pitch, const uint32_t* src, int32_t srcPitch) {
  for (int32_t y = 0; y < h; ++y) {
    uint16_t* d = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(bits) + int64_t(y) * pitch);
    const uint32_t* s = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(src) + int64_t(y) * srcPitch);
    for (int32_t x = 0; x < w; ++x) {
      uint32_t p = s[x];
      d[x] = uint16_t((((p >> 16) & 0xFF) >> 3) | (((p >> 8) & 0xFF) >> 3) << 5 | ((p & 0xFF) >> 2) << 10);
    }
  }
}

void ConvertX8L8V8U8(int32_t w, int32_t h, void* bits, int32_t pitch, const uint32_t* src, int32_t srcPitch) {
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* d = static_cast<uint8_t*>(bits) + int64_t(y) * pitch;
    const uint32_t* s = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(src) + int64_t(y) * srcPitch);
    for (int32_t x = 0; x < w; ++x) {
      d[4 * x] = uint8_t(s[x] >> 16);
      d[4 * x + 1] = uint8_t(s[x] >> 8);
      d[4 * x + 2] = uint8_t(s[x]);
      d[4 * x + 3] = 0;
    }
  }
}

typedef void (*Converter)(int32_t, int32_t, void*, int32_t, const uint32_t*, int32_t);

struct FormatRow {
  D3DFORMAT platform;
  int32_t colorBits, alphaBits, red, green, blue;
  Converter convert;
};

// One row per engine format code, in code order. Code 1 is created as
// A8R8G8B8, so its converter writes an opaque alpha.
const FormatRow kRows[EvgTextureDev::DEVICE_FORMATS] = {
    {D3DFMT_A8R8G8B8, 32, 8, 8, 8, 8, Convert32<0u>},
    {D3DFMT_A8R8G8B8, 32, 0, 8, 8, 8, Convert32<0xFF000000u>},
    {D3DFMT_R8G8B8, 32, 0, 8, 8, 8, Convert24},
    {D3DFMT_A4R4G4B4, 16, 4, 4, 4, 4, Convert16<4, 4, 4, 4, false>},
    {D3DFMT_A1R5G5B5, 16, 1, 5, 5, 5, Convert16<1, 5, 5, 5, false>},
    {D3DFMT_R5G6B5, 16, 0, 5, 6, 5, Convert16<0, 5, 6, 5, false>},
    {D3DFMT_X1R5G5B5, 16, 0, 5, 5, 5, Convert16<0, 5, 5, 5, true>},
    {D3DFMT_X4R4G4B4, 16, 0, 4, 4, 4, Convert16<0, 4, 4, 4, true>},
    {D3DFMT_V8U8, 16, 0, 8, 8, 0, ConvertV8U8},
    {D3DFMT_L6V5U5, 16, 0, 6, 5, 5, ConvertL6V5U5},
    {D3DFMT_X8L8V8U8, 32, 0, 8, 8, 8, ConvertX8L8V8U8},
};

// Image RGBA bytes to 0xAARRGGBB, one row.
void RgbaToArgb(const uint8_t* rgba, uint32_t* out, int64_t count) {
  for (int64_t i = 0; i < count; ++i, rgba += 4)
    out[i] = uint32_t(rgba[3]) << 24 | uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
}

// The render target locked last and the level-0 surface its lock holds.
EvgTextureRecord* g_pLastTextureLockItem = nullptr;
IDirect3DSurface8* g_pLastLockSurface = nullptr;

}  // namespace

EvgTextureDev::EvgTextureDev()
    : m_pd3dDevice(nullptr),
      m_pOwner(nullptr),
      colorDepth(32),
      formatCount(0),
      formats{},
      fullAlphaFormat(nullptr),
      opaqueFormat(nullptr),
      oneBitAlphaFormat(nullptr) {}

EvgTextureDev::~EvgTextureDev() {
  // Whatever the device did not release goes before the records do.
  ReleaseAll();
}

void EvgTextureDev::SetDevice(IDirect3DDevice8* device, EvgDeviceD3D8* owner) {
  m_pd3dDevice = device;
  m_pOwner = owner;
}

void EvgTextureDev::ResetFormats() {
  formatCount = DEVICE_FORMATS;
  for (int32_t i = 0; i < DEVICE_FORMATS; ++i) {
    const FormatRow& r = kRows[i];
    formats[i] = EvgTextureFormat{i, 0, r.colorBits, r.alphaBits, r.red, r.green, r.blue, r.convert};
  }
}

void EvgTextureDev::SetFormatSupported(int32_t code, bool supported) {
  if (code >= 0 && code < formatCount) formats[code].supported = supported ? 1 : 0;
}

D3DFORMAT EvgTextureDev::PlatformFormat(int32_t code) {
  return code >= 0 && code < DEVICE_FORMATS ? kRows[code].platform : D3DFMT_UNKNOWN;
}

bool EvgTextureDev::SelectTextureFormats(int32_t bits) {
  if (formatCount <= 0) {
    EvgLogD3D8(EVG_LOG_ERROR, "Unsupport any texture format.");
    return false;
  }
  for (int32_t depth = bits < 24 ? 16 : 32;; depth = 16) {
    colorDepth = depth;
    fullAlphaFormat = opaqueFormat = oneBitAlphaFormat = nullptr;
    for (int32_t i = 0; i < formatCount; ++i) {
      const EvgTextureFormat& f = formats[i];
      if (!f.supported || f.colorBits != depth) continue;
      if (!fullAlphaFormat && f.alphaBits > 1) fullAlphaFormat = &f;
      if (!oneBitAlphaFormat && f.alphaBits == 1) oneBitAlphaFormat = &f;
      if (!opaqueFormat && f.alphaBits == 0) opaqueFormat = &f;
    }
    if (fullAlphaFormat) {
      if (!opaqueFormat) opaqueFormat = fullAlphaFormat;
      if (!oneBitAlphaFormat) oneBitAlphaFormat = fullAlphaFormat;
      return true;
    }
    if (depth == 16) break;
  }
  EvgLogD3D8(EVG_LOG_WARN, "Unsupport any alpha texture format.");
  fullAlphaFormat = opaqueFormat = oneBitAlphaFormat = &formats[0];
  return false;
}

const EvgTextureFormat* EvgTextureDev::ChooseFormat(const EvgTextureRecord* r) const {
  static const int32_t kByFormat[] = {-1, 0, 3, 4, 8, 9, 10};
  if (r->format >= 1 && r->format <= 6 && kByFormat[r->format] < formatCount) return &formats[kByFormat[r->format]];
  const EvgTextureFormat* f = r->alphaClass == 1 ? opaqueFormat : r->alphaClass == 3 ? oneBitAlphaFormat : fullAlphaFormat;
  if (f) return f;
  // Before any choice was made the first record of the table stands in.
  static const EvgTextureFormat kFirst = {0, 0, 32, 8, 8, 8, 8, Convert32<0u>};
  return formatCount > 0 ? &formats[0] : &kFirst;
}

bool EvgTextureDev::DynamicSupported() const { return m_pOwner && m_pOwner->m_Ability.bDynamicTextures; }

D3DFORMAT EvgTextureDev::BackBufferFormat() const {
  return m_pOwner ? m_pOwner->m_d3dsdBackBuffer.Format : D3DFMT_A8R8G8B8;
}

// ---- creation ----------------------------------------------------------------------

bool EvgTextureDev::CreateFromMemoryDev(EvgTextureRecord* r) {
  if (!r->data) EvAssertFailed("pItem->pSrcRGBData!=NULL", __FILE__, __LINE__);
  if (!m_pd3dDevice) return false;
  D3DXIMAGE_INFO info = {};
  IDirect3DTexture8* tex = nullptr;
  HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(m_pd3dDevice, r->data, UINT(r->dataSize), D3DX_DEFAULT,
                                                   D3DX_DEFAULT, UINT(r->mipLevels), 0, D3DFMT_UNKNOWN,
                                                   D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr,
                                                   &tex);
  if (FAILED(hr) || !tex) {
    EvgLogD3D8(EVG_LOG_WARN, "D3D8.CreateTextureByMem.D3DXCreateTextureFromFileInMemoryEx FAILED: %d, %d\n", int(hr),
               r->dataSize);
    return false;
  }
  r->platformTexture = tex;
  r->mipLevels = static_cast<int16_t>(tex->GetLevelCount());
  r->managed = 1;
  r->width = int32_t(info.Width);
  r->height = int32_t(info.Height);
  return true;
}

bool EvgTextureDev::CreateTextureDev(EvgTextureRecord* r, bool managed) {
  if (!m_pd3dDevice) return false;
  const EvgTextureFormat* f = ChooseFormat(r);
  IDirect3DTexture8* tex = nullptr;
  if (FAILED(m_pd3dDevice->CreateTexture(UINT(r->width), UINT(r->height), UINT(r->mipLevels), 0,
                                         PlatformFormat(f->code), managed ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT,
                                         &tex)) ||
      !tex) {
    EvgLogD3D8(EVG_LOG_WARN, "D3D8.CreateTexture FAILED.\n");
    return false;
  }
  if (int32_t(tex->GetLevelCount()) != r->mipLevels) {
    tex->Release();
    EvAssertFailed("pTex->GetLevelCount()==pItem->iMipMapCount", __FILE__, __LINE__);
  }
  r->managed = managed ? 1 : 0;
  r->platformTexture = tex;
  if (r->data) UploadDynamic(r, reinterpret_cast<const uint32_t*>(r->data));
  return true;
}

bool EvgTextureDev::CreateDynamicDev(EvgTextureRecord* r) {
  if (!DynamicSupported()) return CreateTextureDev(r, true);
  if (r->mipLevels != 1) EvAssertFailed("pItem->iMipMapCount==1", __FILE__, __LINE__);
  if (!m_pd3dDevice) return false;
  IDirect3DTexture8* tex = nullptr;
  if (FAILED(m_pd3dDevice->CreateTexture(UINT(r->width), UINT(r->height), 1, D3DUSAGE_DYNAMIC,
                                         PlatformFormat(ChooseFormat(r)->code), D3DPOOL_DEFAULT, &tex)) ||
      !tex) {
    EvgLogD3D8(EVG_LOG_WARN, "D3D8.CreateDynamicTexture FAILED: %d, %d, %d\n", r->width, r->height,
               int(ChooseFormat(r)->code));
    return false;
  }
  if (tex->GetLevelCount() != 1) {
    tex->Release();
    EvAssertFailed("pTex->GetLevelCount()==1", __FILE__, __LINE__);
  }
  r->platformTexture = tex;
  r->managed = 0;
  if (r->data) UploadDynamic(r, reinterpret_cast<const uint32_t*>(r->data));
  return true;
}

bool EvgTextureDev::CreateBumpMapDev(EvgTextureRecord* r) {
  if (r->mipLevels != 1) EvAssertFailed("pItem->iMipMapCount==1", __FILE__, __LINE__);
  if (!m_pd3dDevice) return false;
  IDirect3DTexture8* tex = nullptr;
  if (FAILED(m_pd3dDevice->CreateTexture(UINT(r->width), UINT(r->height), 1, 0, PlatformFormat(r->format == 5 ? 9 : 8),
                                         D3DPOOL_MANAGED, &tex)) ||
      !tex) {
    EvgLogD3D8(EVG_LOG_WARN, "D3D8.CreateBumpMap FAILED: %d, %d\n", r->width, r->height);
    return false;
  }
  r->platformTexture = tex;
  r->managed = 1;
  return true;
}

bool EvgTextureDev::CreateRenderTargetDev(EvgTextureRecord* r) {
  if (r->mipLevels != 1) EvAssertFailed("pItem->iMipMapCount==1", __FILE__, __LINE__);
  if (!m_pd3dDevice) return false;
  IDirect3DTexture8* tex = nullptr;
  if (FAILED(m_pd3dDevice->CreateTexture(UINT(r->width), UINT(r->height), 1, D3DUSAGE_RENDERTARGET, BackBufferFormat(),
                                         D3DPOOL_DEFAULT, &tex)) ||
      !tex) {
    EvgLogD3D8(EVG_LOG_WARN, "D3D8.CreateTextureRenderTarget.CreateTexture FAILED.\n");
    return false;
  }
  if (r->readable) {
    IDirect3DSurface8* copy = nullptr;
    if (FAILED(m_pd3dDevice->CreateImageSurface(UINT(r->width), UINT(r->height), BackBufferFormat(), &copy)) || !copy) {
      // The texture made above is not kept: the record stays without one.
      tex->Release();
      EvgLogD3D8(EVG_LOG_WARN, "D3D8.CreateTextureRenderTarget.CreateImageSurface FAILED.\n");
      return false;
    }
    r->surface = copy;
  }
  r->platformTexture = tex;
  r->managed = 0;
  return true;
}

bool EvgTextureDev::CreateDepthStencilDev(EvgTextureRecord* r) {
  if (r->mipLevels != 1) EvAssertFailed("pItem->iMipMapCount==1", __FILE__, __LINE__);
  if (!m_pd3dDevice || !fullAlphaFormat) return false;
  IDirect3DTexture8* tex = nullptr;
  if (FAILED(m_pd3dDevice->CreateTexture(UINT(r->width), UINT(r->height), 1, D3DUSAGE_DEPTHSTENCIL,
                                         PlatformFormat(fullAlphaFormat->code), D3DPOOL_DEFAULT, &tex)) ||
      !tex) {
    EvgLogD3D8(EVG_LOG_WARN, "D3D8.CreateTextureDepthStencil.CreateTexture FAILED.\n");
    return false;
  }
  r->platformTexture = tex;
  r->managed = 0;
  return true;
}

bool EvgTextureDev::CreateTextureFromImage(EvgTextureRecord* r, EvImage* image) {
  if (!m_pd3dDevice || !image || !image->m_pPixels) return false;
  bool compressed = image->m_bRaw && image->m_nFormat >= EVIMAGE_DXT1;
  D3DFORMAT format;
  const EvgTextureFormat* f = nullptr;
  if (compressed) {
    static const D3DFORMAT kDxt[] = {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4};
    int32_t c = image->m_nFormat;
    format = c >= 2 && c <= 5 ? kDxt[c - 2] : D3DFMT_DXT5;
  } else {
    f = r->alphaClass == 5 ? &formats[8] : ChooseFormat(r);
    format = PlatformFormat(f->code);
  }
  // A compressed image holds the blocks of its top level only: that one level
  // is made, so that no deeper level is left unwritten for a minified draw.
  if (compressed) r->mipLevels = 1;
  int32_t levels = r->mipLevels > 0 ? r->mipLevels : 1;
  IDirect3DTexture8* tex = nullptr;
  if (FAILED(m_pd3dDevice->CreateTexture(UINT(image->m_nWidth), UINT(image->m_nHeight), UINT(levels), 0, format,
                                         D3DPOOL_MANAGED, &tex)) ||
      !tex) {
    EvgLogD3D8(EVG_LOG_WARN, "D3D8.CreateTextureByMem.CreateTexture FAILED.\n");
    return false;
  }
  if (int32_t(tex->GetLevelCount()) != levels) {
    tex->Release();
    EvAssertFailed("pTex->GetLevelCount()==pItem->iMipMapCount", __FILE__, __LINE__);
  }
  int32_t w = image->m_nWidth, h = image->m_nHeight;
  // The image holds one level only. Deeper levels of an uncompressed image
  // are made here, each the 2 x 2 average of the level above, so that a
  // minified texture shows the picture rather than empty levels.
  std::vector<uint8_t> level, next;
  if (!compressed) level.assign(image->m_pPixels, image->m_pPixels + int64_t(w) * h * 4);
  for (int32_t i = 0; i < levels; ++i) {
    D3DLOCKED_RECT lr;
    if (SUCCEEDED(tex->LockRect(UINT(i), &lr, nullptr, D3DLOCK_NOSYSLOCK))) {
      if (compressed) {
        std::memcpy(lr.pBits, image->m_pPixels, size_t(image->m_nSize));
      } else {
        std::vector<uint32_t> row(static_cast<size_t>(w));
        for (int32_t y = 0; y < h; ++y) {
          RgbaToArgb(level.data() + int64_t(y) * w * 4, row.data(), w);
          f->converter(w, 1, static_cast<uint8_t*>(lr.pBits) + int64_t(y) * lr.Pitch, lr.Pitch, row.data(), 4 * w);
        }
      }
      tex->UnlockRect(UINT(i));
    }
    const int32_t nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
    if (!compressed && i + 1 < levels) {
      next.assign(size_t(nw) * size_t(nh) * 4, 0);
      for (int32_t y = 0; y < nh; ++y)
        for (int32_t x = 0; x < nw; ++x) {
          // A side of 1 has no second row or column to average.
          const int32_t x1 = w > 1 ? 2 * x + 1 : 0, y1 = h > 1 ? 2 * y + 1 : 0;
          const int32_t xs[2] = {w > 1 ? 2 * x : 0, x1}, ys[2] = {h > 1 ? 2 * y : 0, y1};
          for (int c = 0; c < 4; ++c) {
            int32_t sum = 0;
            for (int32_t sy : ys)
              for (int32_t sx : xs) sum += level[(size_t(sy) * size_t(w) + size_t(sx)) * 4 + size_t(c)];
            next[(size_t(y) * size_t(nw) + size_t(x)) * 4 + size_t(c)] = uint8_t(sum / 4);
          }
        }
      level.swap(next);
    }
    w = nw;
    h = nh;
  }
  r->platformTexture = tex;
  r->width = image->m_nWidth;
  r->height = image->m_nHeight;
  r->managed = 1;
  return true;
}

// ---- uploads and locks ---------------------------------------------------------------

bool EvgTextureDev::UploadDynamic(EvgTextureRecord* r, const uint32_t* pixels) {
  if (!DynamicSupported() || r->managed) return UpdateTextureDev(r, pixels);
  IDirect3DTexture8* tex = PlatformTexture(r);
  D3DLOCKED_RECT lr;
  if (!tex || FAILED(tex->LockRect(0, &lr, nullptr, D3DLOCK_DISCARD))) {
    EvgLogD3D8(EVG_LOG_WARN, "D3D8.UpdateTextureDynamic.LockRect FAILED\n");
    return false;
  }
  ChooseFormat(r)->converter(r->width, r->height, lr.pBits, lr.Pitch, pixels, 4 * r->width);
  tex->UnlockRect(0);
  return true;
}

bool EvgTextureDev::UpdateDynamicDev(EvgTextureRecord* r, const uint32_t* pixels) {
  int32_t size = r->width * r->height * 4;
  if (!r->data) {
    r->data = new uint8_t[size];
    r->dataSize = size;
  } else if (r->dataSize != size) {
    EvgLogD3D8(EVG_LOG_WARN, "D3D8.UpdateTextureDynamic.Size error\n");
    return false;
  }
  std::memcpy(r->data, pixels, size_t(size));
  if (!r->platformTexture) return true;
  return UploadDynamic(r, reinterpret_cast<const uint32_t*>(r->data));
}

bool EvgTextureDev::UpdateTextureDev(EvgTextureRecord* r, const uint32_t* pixels) {
  EvgTextureLock lock = {};
  if (!LockTextureDev(r, lock)) return false;
  ChooseFormat(r)->converter(r->width, r->height, lock.bits, lock.pitch, pixels, 4 * r->width);
  UnlockTextureDev(r, lock);
  return true;
}

bool EvgTextureDev::LockTextureDev(EvgTextureRecord* r, EvgTextureLock& lock) {
  IDirect3DTexture8* tex = PlatformTexture(r);
  if (!tex) return false;
  D3DLOCKED_RECT lr;
  if (r->kind == ev_graph::EVGTK_RENDER_TARGET) {
    IDirect3DSurface8* copy = static_cast<IDirect3DSurface8*>(r->surface);
    if (!r->readable || !copy) return false;
    // One render-target lock at a time: a second one would lose the first's surface.
    if (g_pLastTextureLockItem) return false;
    IDirect3DSurface8* level = nullptr;
    if (FAILED(tex->GetSurfaceLevel(0, &level)) || !level) return false;
    if (FAILED(m_pd3dDevice->CopyRects(level, nullptr, 0, copy, nullptr))) {
      level->Release();
      EvgLogD3D8(EVG_LOG_WARN, "D3D8.TextureLock.CopyRects FAILED\n");
      return false;
    }
    if (FAILED(copy->LockRect(&lr, nullptr, 0))) {
      level->Release();
      EvgLogD3D8(EVG_LOG_WARN, "D3D8.TextureLock.LockRect FAILED\n");
      return false;
    }
    g_pLastTextureLockItem = r;
    g_pLastLockSurface = level;
  } else if (FAILED(tex->LockRect(0, &lr, nullptr, D3DLOCK_NOSYSLOCK))) {
    EvgLogD3D8(EVG_LOG_WARN, "D3D8.TextureLock.LockRect FAILED\n");
    return false;
  }
  lock.listIndex = r->listIndex;
  lock.width = r->width;
  lock.height = r->height;
  lock.pitch = lr.Pitch;
  lock.bits = lr.pBits;
  return true;
}

void EvgTextureDev::UnlockTextureDev(EvgTextureRecord* r, EvgTextureLock&) {
  IDirect3DTexture8* tex = PlatformTexture(r);
  if (!tex) return;
  if (r->kind != ev_graph::EVGTK_RENDER_TARGET) {
    if (FAILED(tex->UnlockRect(0))) EvgLogD3D8(EVG_LOG_WARN, "D3D8.TextureUnlock.UnlockRect FAILED\n");
    return;
  }
  IDirect3DSurface8* copy = static_cast<IDirect3DSurface8*>(r->surface);
  if (!r->readable || !copy) return;
  if (FAILED(copy->UnlockRect())) EvgLogD3D8(EVG_LOG_WARN, "D3D8.TextureUnlock.UnlockRect FAILED\n");
  if (g_pLastTextureLockItem != r) EvAssertFailed("pLastTextureLockItem==pItem", __FILE__, __LINE__);
  if (FAILED(m_pd3dDevice->CopyRects(copy, nullptr, 0, g_pLastLockSurface, nullptr)))
    EvgLogD3D8(EVG_LOG_WARN, "D3D8.TextureUnlock.CopyRects FAILED\n");
  g_pLastLockSurface->Release();
  g_pLastLockSurface = nullptr;
  g_pLastTextureLockItem = nullptr;
}

bool EvgTextureDev::DeleteTextureDev(EvgTextureRecord* r) {
  if (!r) {
    EvgLogD3D8(EVG_LOG_WARN, "D3D8.DeleteTexture FAILED\n");
    return false;
  }
  if (r->surface) static_cast<IDirect3DSurface8*>(r->surface)->Release();
  if (r->platformTexture) PlatformTexture(r)->Release();
  r->surface = nullptr;
  r->platformTexture = nullptr;
  return true;
}

bool EvgTextureDev::UseTextureDev(int32_t stage, EvgTextureRecord* r) {
  if (!m_pd3dDevice) return false;
  EvgTimedSection timed(EVGC_USE_TEX);
  return SUCCEEDED(m_pd3dDevice->SetTexture(static_cast<DWORD>(stage), PlatformTexture(r)));
}

}  // namespace ev_graph_dx8
