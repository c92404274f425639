// Tables the device's sources share: engine codes to Direct3D 8 values.
#pragma once

#include <evplat/d3d8/d3d8.h>

#include <cstdint>
#include <cstring>

#include "graph/evg_device.h"

namespace ev_graph_dx8 {

// Engine render-state index to the Direct3D render state.
constexpr D3DRENDERSTATETYPE kRenderStateMap[ev_graph::EVGRS_COUNT] = {
    D3DRS_ZENABLE,          D3DRS_ZWRITEENABLE,         D3DRS_ZFUNC,
    D3DRS_COLORWRITEENABLE, D3DRS_ALPHATESTENABLE,      D3DRS_ALPHAREF,
    D3DRS_ALPHAFUNC,        D3DRS_CULLMODE,             D3DRS_DITHERENABLE,
    D3DRS_LIGHTING,         D3DRS_ALPHABLENDENABLE,     D3DRS_SRCBLEND,
    D3DRS_DESTBLEND,        D3DRS_AMBIENT,              D3DRS_FILLMODE,
    D3DRS_DIFFUSEMATERIALSOURCE, D3DRS_SPECULARMATERIALSOURCE, D3DRS_AMBIENTMATERIALSOURCE,
    D3DRS_EMISSIVEMATERIALSOURCE, D3DRS_SPECULARENABLE, D3DRS_BLENDOP,
    D3DRS_MULTISAMPLEANTIALIAS, D3DRS_NORMALIZENORMALS, D3DRS_EDGEANTIALIAS,
};

inline DWORD FloatBits(float f) {
  DWORD bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// Blend code k (0..12) is Direct3D blend k + 1.
inline DWORD MapBlend(int32_t code) { return static_cast<DWORD>(code + 1); }

// Texture-operation code k (0..25) is Direct3D operation k + 1.
inline DWORD MapTextureOp(uint32_t code) { return code + 1; }

// Argument codes: 0 selects nothing, 1..6 diffuse, current, texture,
// texture factor, specular, temporary.
inline DWORD MapTextureArg(uint32_t code) { return code == 0 || code > 6 ? D3DTA_SELECTMASK : code - 1; }

// Primitive types 0..5; false past the table.
inline bool MapPrimitive(int32_t type, D3DPRIMITIVETYPE* out) {
  static const D3DPRIMITIVETYPE kTypes[6] = {D3DPT_TRIANGLELIST, D3DPT_TRIANGLEFAN, D3DPT_TRIANGLESTRIP,
                                             D3DPT_LINELIST,     D3DPT_LINESTRIP,   D3DPT_POINTLIST};
  if (type < 0 || type > 5) return false;
  *out = kTypes[type];
  return true;
}

}  // namespace ev_graph_dx8
