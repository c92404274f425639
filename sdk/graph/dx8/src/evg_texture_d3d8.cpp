// The texture-format table and the format choice of the Direct3D 8 texture
// manager.
#include "graph/dx8/evg_texture_d3d8.h"

#include "graph/dx8/evg_device_d3d8.h"

namespace ev_graph_dx8 {
namespace {

struct FormatRow {
  D3DFORMAT platform;
  int32_t colorBits, alphaBits, red, green, blue;
};

// One row per engine format code, in code order.
const FormatRow kRows[EvgTextureDev::DEVICE_FORMATS] = {
    {D3DFMT_A8R8G8B8, 32, 8, 8, 8, 8}, {D3DFMT_A8R8G8B8, 32, 0, 8, 8, 8}, {D3DFMT_R8G8B8, 32, 0, 8, 8, 8},
    {D3DFMT_A4R4G4B4, 16, 4, 4, 4, 4}, {D3DFMT_A1R5G5B5, 16, 1, 5, 5, 5}, {D3DFMT_R5G6B5, 16, 0, 5, 6, 5},
    {D3DFMT_X1R5G5B5, 16, 0, 5, 5, 5}, {D3DFMT_X4R4G4B4, 16, 0, 4, 4, 4}, {D3DFMT_V8U8, 16, 0, 8, 8, 0},
    {D3DFMT_L6V5U5, 16, 0, 6, 5, 5},   {D3DFMT_X8L8V8U8, 32, 0, 8, 8, 8},
};

}  // namespace

bool EvgTextureDev::s_bDxt5Supported = false;

EvgTextureDev::EvgTextureDev()
    : m_pd3dDevice(nullptr),
      m_pOwner(nullptr),
      colorDepth(32),
      formatCount(0),
      formats{},
      fullAlphaFormat(nullptr),
      opaqueFormat(nullptr),
      oneBitAlphaFormat(nullptr) {}

void EvgTextureDev::SetDevice(IDirect3DDevice8* device, EvgDeviceD3D8* owner) {
  m_pd3dDevice = device;
  m_pOwner = owner;
}

void EvgTextureDev::ResetFormats() {
  formatCount = DEVICE_FORMATS;
  for (int32_t i = 0; i < DEVICE_FORMATS; ++i) {
    const FormatRow& r = kRows[i];
    formats[i] = EvgTextureFormat{i, 0, r.colorBits, r.alphaBits, r.red, r.green, r.blue, nullptr};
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

bool EvgTextureDev::UseTexture(int32_t stage, uint32_t id) {
  if (id != 0 || !m_pd3dDevice) return false;
  return SUCCEEDED(m_pd3dDevice->SetTexture(static_cast<DWORD>(stage), nullptr));
}

}  // namespace ev_graph_dx8
