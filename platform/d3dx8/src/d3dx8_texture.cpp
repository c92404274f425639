// D3DXCreateTextureFromFileInMemoryEx: a decoded file becomes a texture of the
// size, format and level count asked for, through the device's own calls.
#include <cstring>
#include <vector>

#include "d3dx8_internal.h"

namespace {

using evd3dx::Fail;
using evd3dx::Picture;

const char kCall[] = "D3DXCreateTextureFromFileInMemoryEx";

UINT CeilPow2(UINT v) {
  UINT p = 1;
  while (p < v) p <<= 1;
  return p;
}

UINT TextureFullChain(UINT w, UINT h) {
  UINT side = w > h ? w : h, n = 0;
  while (side) {
    side >>= 1;
    ++n;
  }
  return n;
}

// Resizes ARGB texels. Point sampling takes the texel under each target
// centre; the box filter averages the source texels each target texel covers
// (one texel when enlarging).
std::vector<uint32_t> Scale(const std::vector<uint32_t>& src, UINT sw, UINT sh, UINT tw, UINT th, bool point) {
  std::vector<uint32_t> out(size_t(tw) * th);
  for (UINT y = 0; y < th; ++y) {
    UINT y0 = UINT(uint64_t(y) * sh / th), y1 = UINT(uint64_t(y + 1) * sh / th);
    if (point) y0 = UINT((uint64_t(y) * 2 + 1) * sh / (uint64_t(th) * 2));
    if (y1 <= y0 || point) y1 = y0 + 1;
    for (UINT x = 0; x < tw; ++x) {
      UINT x0 = UINT(uint64_t(x) * sw / tw), x1 = UINT(uint64_t(x + 1) * sw / tw);
      if (point) x0 = UINT((uint64_t(x) * 2 + 1) * sw / (uint64_t(tw) * 2));
      if (x1 <= x0 || point) x1 = x0 + 1;
      uint64_t sum[4] = {0, 0, 0, 0}, n = uint64_t(x1 - x0) * (y1 - y0);
      for (UINT sy = y0; sy < y1; ++sy)
        for (UINT sx = x0; sx < x1; ++sx) {
          uint32_t c = src[size_t(sy) * sw + sx];
          for (int k = 0; k < 4; ++k) sum[k] += (c >> (8 * k)) & 0xFF;
        }
      uint32_t c = 0;
      for (int k = 0; k < 4; ++k) c |= uint32_t((sum[k] + n / 2) / n) << (8 * k);
      out[size_t(y) * tw + x] = c;
    }
  }
  return out;
}

bool PointFilter(DWORD filter) {
  DWORD kind = filter & 0xFFFF;
  return filter != D3DX_DEFAULT && (kind == D3DX_FILTER_NONE || kind == D3DX_FILTER_POINT);
}

HRESULT FillLevel(IDirect3DTexture8* tex, UINT level, const uint8_t* rows, UINT rowBytes, UINT rowCount) {
  D3DLOCKED_RECT lr{};
  HRESULT hr = tex->LockRect(level, &lr, nullptr, 0);
  if (FAILED(hr)) return Fail(hr, kCall, "LockRect of level %u failed", level);
  for (UINT y = 0; y < rowCount; ++y)
    std::memcpy(static_cast<uint8_t*>(lr.pBits) + size_t(y) * UINT(lr.Pitch), rows + size_t(y) * rowBytes, rowBytes);
  hr = tex->UnlockRect(level);
  if (FAILED(hr)) return Fail(hr, kCall, "UnlockRect of level %u failed", level);
  return D3D_OK;
}

}  // namespace

HRESULT D3DXCreateTextureFromFileInMemoryEx(LPDIRECT3DDEVICE8 dev, const void* data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* info, PALETTEENTRY*, LPDIRECT3DTEXTURE8* ppTexture) {
  if (ppTexture) *ppTexture = nullptr;
  if (!dev || !data || size == 0 || !ppTexture) return Fail(D3DERR_INVALIDCALL, kCall, "null argument or no data");
  Picture pic;
  std::string why;
  if (!evd3dx::DecodePicture(static_cast<const uint8_t*>(data), size, &pic, &why))
    return Fail(D3DXERR_INVALIDDATA, kCall, "%s", why.c_str());
  if (info) {
    info->Width = pic.width;
    info->Height = pic.height;
    info->Depth = 1;
    info->MipLevels = pic.fileLevels;
    info->Format = pic.fileTexelFormat;
    info->ResourceType = D3DRTYPE_TEXTURE;
    info->ImageFileFormat = pic.fileFormat;
  }
  const bool dxt = pic.dxt != D3DFMT_UNKNOWN;
  if (format == D3DFMT_UNKNOWN || format == D3DFORMAT(D3DX_DEFAULT)) {
    format = dxt ? pic.dxt : (pic.hasAlpha || colorKey != 0 ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8);
  } else if (dxt ? format != pic.dxt : (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8)) {
    return Fail(D3DERR_INVALIDCALL, kCall, "the picture is not converted to format %u", UINT(format));
  }
  D3DCAPS8 caps{};
  HRESULT hr = dev->GetDeviceCaps(&caps);
  if (FAILED(hr)) return Fail(hr, kCall, "GetDeviceCaps failed");
  UINT w = width == 0 || width == D3DX_DEFAULT ? pic.width : width;
  UINT h = height == 0 || height == D3DX_DEFAULT ? pic.height : height;
  if (w > evd3dx::kMaxSide || h > evd3dx::kMaxSide)
    return Fail(D3DERR_INVALIDCALL, kCall, "size %u x %u is out of range", w, h);
  if (!dxt) {
    if (caps.TextureCaps & D3DPTEXTURECAPS_POW2) {
      w = CeilPow2(w);
      h = CeilPow2(h);
    }
    if (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) w = h = (w > h ? w : h);
    while (caps.MaxTextureWidth && w > caps.MaxTextureWidth) w = w > 1 ? w / 2 : 1;
    while (caps.MaxTextureHeight && h > caps.MaxTextureHeight) h = h > 1 ? h / 2 : 1;
  } else if (w != pic.width || h != pic.height) {
    return Fail(D3DERR_INVALIDCALL, kCall, "DXT data of %u x %u is not resized to %u x %u", pic.width, pic.height, w,
                h);
  }
  UINT levels = mipLevels == 0 || mipLevels == D3DX_DEFAULT ? (dxt ? pic.fileLevels : TextureFullChain(w, h)) : mipLevels;
  UINT most = dxt ? pic.fileLevels : TextureFullChain(w, h);
  if (levels > most) levels = most;

  IDirect3DTexture8* tex = nullptr;
  hr = dev->CreateTexture(w, h, levels, usage, format, pool, &tex);
  if (FAILED(hr)) return Fail(hr, kCall, "CreateTexture of %u x %u, %u levels failed", w, h, levels);
  UINT made = tex->GetLevelCount();
  if (dxt) {
    const UINT blockBytes = pic.dxt == D3DFMT_DXT1 ? 8 : 16;
    UINT lw = w, lh = h;
    for (UINT i = 0; i < made && i < pic.levels.size() && SUCCEEDED(hr); ++i) {
      hr = FillLevel(tex, i, pic.levels[i].data(), (lw + 3) / 4 * blockBytes, (lh + 3) / 4);
      lw = lw > 1 ? lw / 2 : 1;
      lh = lh > 1 ? lh / 2 : 1;
    }
  } else {
    if (colorKey != 0)
      for (uint32_t& c : pic.argb)
        if (c == colorKey) c = 0;
    std::vector<uint32_t> level = (w == pic.width && h == pic.height)
                                      ? std::move(pic.argb)
                                      : Scale(pic.argb, pic.width, pic.height, w, h, PointFilter(filter));
    UINT lw = w, lh = h;
    for (UINT i = 0; i < made && SUCCEEDED(hr); ++i) {
      if (i > 0) {
        UINT nw = lw > 1 ? lw / 2 : 1, nh = lh > 1 ? lh / 2 : 1;
        level = Scale(level, lw, lh, nw, nh, PointFilter(mipFilter));
        lw = nw;
        lh = nh;
      }
      if (format == D3DFMT_X8R8G8B8)
        for (uint32_t& c : level) c |= 0xFF000000u;
      hr = FillLevel(tex, i, reinterpret_cast<const uint8_t*>(level.data()), lw * 4, lh);
    }
  }
  if (FAILED(hr)) {
    tex->Release();
    return hr;
  }
  *ppTexture = tex;
  return D3D_OK;
}
