// Engine render states, vertex formats, transforms, lights, materials,
// filters, fog and render parameters mapped onto Direct3D 8, most of them
// behind a cache that skips unchanged values.
#include <algorithm>
#include <cstring>

#include "base/core/ev_assert.h"
#include "base/math/ev_ligth.h"
#include "evg_device_d3d8_internal.h"
#include "graph/dx8/evg_device_d3d8.h"
#include "graph/dx8/evg_stat_d3d8.h"
#include "graph/dx8/evg_texture_d3d8.h"

namespace ev_graph_dx8 {
namespace {

using ev_graph::EVGTS_TEXTURE;

struct VertexFormat {
  uint32_t code;
  DWORD fvf;
};

// The only codes a draw may use; any other is drawn as position only.
const VertexFormat kVertexFormats[] = {
    {5, D3DFVF_XYZ | D3DFVF_NORMAL},
    {9, D3DFVF_XYZ | D3DFVF_DIFFUSE},
    {10, D3DFVF_XYZRHW | D3DFVF_DIFFUSE},
    {17, D3DFVF_XYZ | D3DFVF_TEX1},
    {18, D3DFVF_XYZRHW | D3DFVF_TEX1},
    {21, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1},
    {25, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1},
    {26, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1},
    {29, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1},
    {33, D3DFVF_XYZ | D3DFVF_TEX2},
    {34, D3DFVF_XYZRHW | D3DFVF_TEX2},
    {37, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2},
    {41, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2},
    {42, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2},
    {45, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2},
    {69, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX3},
    {73, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX3},
    {77, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX3},
    {133, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX4},
    {137, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX4},
    {141, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX4},
    {285, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1},
};

uint32_t VertexSize(DWORD fvf) {
  uint32_t size = (fvf & D3DFVF_XYZRHW) == D3DFVF_XYZRHW ? 16 : 12;
  if (fvf & D3DFVF_NORMAL) size += 12;
  if (fvf & D3DFVF_DIFFUSE) size += 4;
  if (fvf & D3DFVF_SPECULAR) size += 4;
  size += 8 * ((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
  return size;
}

bool MapTransform(int32_t mode, D3DTRANSFORMSTATETYPE* out) {
  switch (mode) {
    case ev_graph::EVGTS_WORLD: *out = D3DTS_WORLD; return true;
    case ev_graph::EVGTS_VIEW: *out = D3DTS_VIEW; return true;
    case ev_graph::EVGTS_PROJECTION: *out = D3DTS_PROJECTION; return true;
    default: return false;
  }
}

D3DCOLORVALUE Unpack(uint32_t c) {
  return D3DCOLORVALUE{static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                       static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>((c >> 24) & 0xFF) / 255.0f};
}

uint32_t PackComponent(float v) {
  float scaled = v * 255.0f;
  if (!(scaled > 0.0f)) return 0;
  if (scaled >= 255.0f) return 255;
  return static_cast<uint32_t>(scaled);
}

uint32_t PackFloats(const float* c, bool withAlpha) {
  uint32_t a = withAlpha ? PackComponent(c[3]) : 255;
  return (a << 24) | (PackComponent(c[0]) << 16) | (PackComponent(c[1]) << 8) | PackComponent(c[2]);
}

D3DCOLORVALUE FloatColour(const float* c, bool withAlpha) {
  return D3DCOLORVALUE{c[0], c[1], c[2], withAlpha ? c[3] : 1.0f};
}

}  // namespace

// Where the render-parameter rules of the device base send their states.
class RenderParamTarget : public ev_graph::EvgRenderParamTarget {
 public:
  explicit RenderParamTarget(EvgDeviceD3D8* device) : m_device(device) {}
  void SetState(int32_t state, uint32_t value) override {
    if (state == ev_graph::EVGRS_SRC_BLEND || state == ev_graph::EVGRS_DEST_BLEND)
      value = MapBlend(static_cast<int32_t>(value));
    m_device->SetRenderState(state, value);
  }
  void SetTextureFactor(uint32_t colour) override {
    EvgTimedSection timed(EVGC_SET_STATE);
    m_device->m_pd3dDevice->SetRenderState(D3DRS_TEXTUREFACTOR, colour);
  }
  void SetStageState(int32_t stage, ev_graph::EvgStageState state, uint32_t value) override {
    EvgTimedSection timed(EVGC_SET_STATE);
    IDirect3DDevice8* d = m_device->m_pd3dDevice;
    const DWORD s = static_cast<DWORD>(stage);
    switch (state) {
      case ev_graph::EVGSS_COLOROP: d->SetTextureStageState(s, D3DTSS_COLOROP, MapTextureOp(value)); break;
      case ev_graph::EVGSS_ALPHAOP: d->SetTextureStageState(s, D3DTSS_ALPHAOP, MapTextureOp(value)); break;
      case ev_graph::EVGSS_COLORARG1: d->SetTextureStageState(s, D3DTSS_COLORARG1, MapTextureArg(value)); break;
      case ev_graph::EVGSS_COLORARG2: d->SetTextureStageState(s, D3DTSS_COLORARG2, MapTextureArg(value)); break;
      case ev_graph::EVGSS_COLORARG0: d->SetTextureStageState(s, D3DTSS_COLORARG0, MapTextureArg(value)); break;
      case ev_graph::EVGSS_ALPHAARG1: d->SetTextureStageState(s, D3DTSS_ALPHAARG1, MapTextureArg(value)); break;
      case ev_graph::EVGSS_ALPHAARG2: d->SetTextureStageState(s, D3DTSS_ALPHAARG2, MapTextureArg(value)); break;
      case ev_graph::EVGSS_ALPHAARG0: d->SetTextureStageState(s, D3DTSS_ALPHAARG0, MapTextureArg(value)); break;
      case ev_graph::EVGSS_RESULTARG: d->SetTextureStageState(s, D3DTSS_RESULTARG, MapTextureArg(value)); break;
      case ev_graph::EVGSS_TEXCOORDINDEX: {
        // The base has turned the own-stage and set codes into set numbers;
        // the camera-space sources arrive as their codes.
        DWORD v = value;
        if (value == ev_graph::EVGTCS_CAMERASPACENORMAL) v = D3DTSS_TCI_CAMERASPACENORMAL;
        else if (value == ev_graph::EVGTCS_CAMERASPACEPOSITION) v = D3DTSS_TCI_CAMERASPACEPOSITION;
        else if (value == ev_graph::EVGTCS_CAMERASPACEREFLECTION) v = D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR;
        d->SetTextureStageState(s, D3DTSS_TEXCOORDINDEX, v);
        break;
      }
      case ev_graph::EVGSS_TRANSFORMFLAGS: d->SetTextureStageState(s, D3DTSS_TEXTURETRANSFORMFLAGS, value); break;
      case ev_graph::EVGSS_BUMPENVMAT00: d->SetTextureStageState(s, D3DTSS_BUMPENVMAT00, value); break;
      case ev_graph::EVGSS_BUMPENVMAT01: d->SetTextureStageState(s, D3DTSS_BUMPENVMAT01, value); break;
      case ev_graph::EVGSS_BUMPENVMAT10: d->SetTextureStageState(s, D3DTSS_BUMPENVMAT10, value); break;
      case ev_graph::EVGSS_BUMPENVMAT11: d->SetTextureStageState(s, D3DTSS_BUMPENVMAT11, value); break;
      case ev_graph::EVGSS_BUMPENVLSCALE: d->SetTextureStageState(s, D3DTSS_BUMPENVLSCALE, value); break;
      case ev_graph::EVGSS_BUMPENVLOFFSET: d->SetTextureStageState(s, D3DTSS_BUMPENVLOFFSET, value); break;
    }
  }
  void SetStageTransform(int32_t stage, const EvMatrix4& matrix) override {
    m_device->SetTextureTransform(stage, matrix);
  }
  void UseTexture(int32_t stage, uint32_t texture) override {
    if (m_device->GetTextureManager()) m_device->GetTextureManager()->UseTexture(stage, texture);
  }

 private:
  EvgDeviceD3D8* m_device;
};

// ---- render states -----------------------------------------------------------------------

bool EvgDeviceD3D8::SetRenderState(int32_t state, uint32_t value) {
  EvgTimedSection timed(EVGC_SET_STATE);
  EV_ASSERT(m_pd3dDevice!=0);
  if (state < 0 || state >= ev_graph::EVGRS_COUNT) {
    EvgLogD3D8(EVG_LOG_ERROR, "SetRenderState: state %d out of range.\n", state);
    return false;
  }
  EvgRenderStateCacheEntry& e = m_aRenderStates[state];
  if (e.valid && e.value == value) return true;
  e.valid = 1;
  e.value = value;
  DWORD sent = state == ev_graph::EVGRS_COLOR_WRITE ? (value ? 15u : 0u) : value;
  EvgTimedSection real(EVGC_SET_STATE_REAL);
  return SUCCEEDED(m_pd3dDevice->SetRenderState(kRenderStateMap[state], sent));
}

uint32_t EvgDeviceD3D8::GetRenderState(int32_t state) {
  if (state < 0 || state >= ev_graph::EVGRS_COUNT) {
    EvgLogD3D8(EVG_LOG_ERROR, "GetRenderState: state %d out of range.\n", state);
    return 0;
  }
  return m_aRenderStates[state].value;
}

bool EvgDeviceD3D8::SetAmbient(uint32_t colour) { return SetRenderState(ev_graph::EVGRS_AMBIENT, colour); }

bool EvgDeviceD3D8::EnableLighting(bool on) { return SetRenderState(ev_graph::EVGRS_LIGHTING, on ? 1u : 0u); }

void EvgDeviceD3D8::ResetRenderStateCache() {
  auto set = [this](int32_t state, uint32_t value) {
    m_aRenderStates[state].valid = 1;
    m_aRenderStates[state].value = value;
  };
  set(ev_graph::EVGRS_DEPTH_FUNC, D3DCMP_LESSEQUAL);
  set(ev_graph::EVGRS_ALPHA_TEST, m_renderParamCache.alphaTest ? 1u : 0u);
  set(ev_graph::EVGRS_ALPHA_REF, 1);
  set(ev_graph::EVGRS_ALPHA_FUNC, D3DCMP_GREATEREQUAL);
  set(ev_graph::EVGRS_CULL_MODE, m_iCullingOn ? static_cast<uint32_t>(m_iNormalCullMode) : static_cast<uint32_t>(D3DCULL_NONE));
  set(ev_graph::EVGRS_ALPHA_BLEND, m_renderParamCache.blend ? 1u : 0u);
  set(ev_graph::EVGRS_SRC_BLEND, MapBlend(m_renderParamCache.srcBlend));
  set(ev_graph::EVGRS_DEST_BLEND, MapBlend(m_renderParamCache.destBlend));
  set(ev_graph::EVGRS_MULTISAMPLE, 0);
  set(ev_graph::EVGRS_EDGE_ANTIALIAS, 0);
  // Unknown: a stage that turns its transform on sends its flags again. The
  // reset device holds no transform, so a stage without one sends nothing.
  for (int32_t s = 0; s < ev_graph::EVG_MAX_TEXTURE_STAGES; ++s) {
    m_adwStageTransformFlags[s] = 0xFFFFFFFFu;
    m_adwStageTransformOn[s] = 0;
  }
  for (int32_t i = 0; i < ev_graph::EVGRS_COUNT; ++i) {
    const EvgRenderStateCacheEntry& e = m_aRenderStates[i];
    if (!e.valid) continue;
    DWORD sent = i == ev_graph::EVGRS_COLOR_WRITE ? (e.value ? 15u : 0u) : e.value;
    m_pd3dDevice->SetRenderState(kRenderStateMap[i], sent);
  }
}

// ---- vertex formats -----------------------------------------------------------------------

bool EvgDeviceD3D8::ApplyVertexFormat() {
  const uint32_t code = m_dwVertexFormat;
  if (code == m_dwLastVertexFormat && m_pd3dDevice) return true;
  if (code == ev_graph::EVGVF_UNSUPPORTED) EvAssertFailed("Unsupported VertexShader", __FILE__, __LINE__);
  DWORD fvf = D3DFVF_XYZ;
  for (const VertexFormat& f : kVertexFormats)
    if (f.code == code) fvf = f.fvf;
  m_dwPlatformVertexFormat = fvf;
  m_iVertexStride = static_cast<int32_t>(VertexSize(fvf));
  // Without a device the format waits for the restore, which sets it.
  if (!m_pd3dDevice) return false;
  m_dwLastVertexFormat = code;
  return SUCCEEDED(m_pd3dDevice->SetVertexShader(fvf));
}

// ---- transforms ------------------------------------------------------------------------------

int32_t EvgDeviceD3D8::SetTransform(ev_graph::EvgTransformMode eMode, const EvMatrix4& matrix) {
  EV_ASSERT(eMode!=EVGTS_TEXTURE);
  D3DTRANSFORMSTATETYPE state;
  if (!MapTransform(eMode, &state) || !m_pd3dDevice) {
    EvgLogD3D8(EVG_LOG_ERROR, "SetTransform: transform %d cannot be set.\n", static_cast<int>(eMode));
    return D3DERR_INVALIDCALL;
  }
  D3DMATRIX m;
  std::memcpy(&m, matrix.m, sizeof m);
  return m_pd3dDevice->SetTransform(state, &m);
}

int32_t EvgDeviceD3D8::GetTransform(ev_graph::EvgTransformMode eMode, EvMatrix4& matrix) {
  EV_ASSERT(eMode!=EVGTS_TEXTURE);
  D3DTRANSFORMSTATETYPE state;
  if (!MapTransform(eMode, &state) || !m_pd3dDevice) {
    EvgLogD3D8(EVG_LOG_ERROR, "GetTransform: transform %d cannot be read.\n", static_cast<int>(eMode));
    return D3DERR_INVALIDCALL;
  }
  D3DMATRIX m;
  HRESULT hr = m_pd3dDevice->GetTransform(state, &m);
  if (SUCCEEDED(hr)) std::memcpy(matrix.m, &m, sizeof m);
  return hr;
}

int32_t EvgDeviceD3D8::SetTextureTransform(int32_t iIdx, const EvMatrix4& matrix) {
  EV_ASSERT(iIdx>=0 && iIdx<m_Ability.iMaxMultiTextures);
  D3DMATRIX m;
  std::memcpy(&m, matrix.m, sizeof m);
  return m_pd3dDevice->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + iIdx), &m);
}

int32_t EvgDeviceD3D8::GetTextureTransform(int32_t iIdx, EvMatrix4& matrix) {
  EV_ASSERT(iIdx>0 && iIdx<m_Ability.iMaxMultiTextures);
  D3DMATRIX m;
  HRESULT hr = m_pd3dDevice->GetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + iIdx), &m);
  if (SUCCEEDED(hr)) std::memcpy(matrix.m, &m, sizeof m);
  return hr;
}

// ---- lights and materials ----------------------------------------------------------------------

bool EvgDeviceD3D8::SetLight(int32_t index, const EvLightRecord* light) {
  if (!m_pd3dDevice) return false;
  const int32_t maxLights = static_cast<int32_t>(std::min<DWORD>(m_d3dCaps.MaxActiveLights, 0x7FFFFFFF));
  if (index < 0 || index >= maxLights) return false;
  if (!light) {
    for (int32_t i = index; i < std::min(maxLights, 8); ++i) m_pd3dDevice->LightEnable(static_cast<DWORD>(i), FALSE);
    return true;
  }
  D3DLIGHT8 l;
  std::memset(&l, 0, sizeof l);
  switch (light->type) {
    case EV_LIGHT_POINT: l.Type = D3DLIGHT_POINT; break;
    case EV_LIGHT_SPOT: l.Type = D3DLIGHT_SPOT; break;
    case EV_LIGHT_DIRECTIONAL: l.Type = D3DLIGHT_DIRECTIONAL; break;
    default:
      EvgLogD3D8(EVG_LOG_ERROR, "SetLight: light type %d is unknown.\n", light->type);
      return false;
  }
  if (!(m_d3dCaps.VertexProcessingCaps & D3DVTXPCAPS_POSITIONALLIGHTS)) l.Type = D3DLIGHT_DIRECTIONAL;
  l.Diffuse = D3DCOLORVALUE{light->color[0], light->color[1], light->color[2], 0.0f};
  // The specular colour sits where the record keeps its first reserved values.
  l.Specular = D3DCOLORVALUE{light->reserved0[0], light->reserved0[1], light->reserved0[2], 0.0f};
  l.Range = light->range;
  l.Attenuation0 = light->attenuation0;
  l.Attenuation1 = light->attenuation1;
  l.Attenuation2 = light->attenuation2;
  const D3DVECTOR position{light->position.x, light->position.y, light->position.z};
  const D3DVECTOR direction{light->direction.x, light->direction.y, light->direction.z};
  if (l.Type == D3DLIGHT_POINT) {
    l.Position = position;
  } else if (l.Type == D3DLIGHT_SPOT) {
    l.Position = position;
    l.Direction = direction;
    l.Falloff = light->reserved1[0];
    l.Theta = light->reserved1[1];
    l.Phi = light->reserved1[2];
  } else {
    l.Direction = direction;
  }
  m_pd3dDevice->LightEnable(static_cast<DWORD>(index), TRUE);
  return SUCCEEDED(m_pd3dDevice->SetLight(static_cast<DWORD>(index), &l));
}

bool EvgDeviceD3D8::SetMaterial(const ev_graph::EvgMaterial& material) {
  m_material = material;
  if (!m_pd3dDevice) return false;
  D3DMATERIAL8 m;
  m.Diffuse = Unpack(material.diffuse);
  m.Ambient = Unpack(material.ambient);
  m.Specular = Unpack(material.specular);
  m.Emissive = Unpack(material.emissive);
  m.Power = material.power;
  return SUCCEEDED(m_pd3dDevice->SetMaterial(&m));
}

namespace {

bool SetFloatMaterial(EvgDeviceD3D8* device, const float* diffuse, const float* ambient, const float* specular,
                      const float* emissive, float power, bool withAlpha) {
  if (!diffuse || !ambient || !specular || !emissive) {
    EvgLogD3D8(EVG_LOG_ERROR, "SetMaterial: a colour is missing.\n");
    return false;
  }
  device->m_material.diffuse = PackFloats(diffuse, withAlpha);
  device->m_material.ambient = PackFloats(ambient, withAlpha);
  device->m_material.specular = PackFloats(specular, withAlpha);
  device->m_material.emissive = PackFloats(emissive, withAlpha);
  device->m_material.power = power;
  if (!device->m_pd3dDevice) return false;
  D3DMATERIAL8 m;
  m.Diffuse = FloatColour(diffuse, withAlpha);
  m.Ambient = FloatColour(ambient, withAlpha);
  m.Specular = FloatColour(specular, withAlpha);
  m.Emissive = FloatColour(emissive, withAlpha);
  m.Power = power;
  return SUCCEEDED(device->m_pd3dDevice->SetMaterial(&m));
}

}  // namespace

bool EvgDeviceD3D8::SetMaterialRgba(const float* diffuse, const float* ambient, const float* specular,
                                    const float* emissive, float power) {
  return SetFloatMaterial(this, diffuse, ambient, specular, emissive, power, true);
}

bool EvgDeviceD3D8::SetMaterialRgb(const float* diffuse, const float* ambient, const float* specular,
                                   const float* emissive, float power) {
  return SetFloatMaterial(this, diffuse, ambient, specular, emissive, power, false);
}

// ---- filters and addressing ---------------------------------------------------------------------

void EvgDeviceD3D8::SetStageFilters(D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  if (!m_pd3dDevice) return;
  for (int32_t s = 0; s < m_Ability.iMaxMultiTextures; ++s)
    m_pd3dDevice->SetTextureStageState(static_cast<DWORD>(s), type, value);
}

namespace {
// Filter codes 0..3 are none, point, linear and anisotropic, as Direct3D numbers them.
bool ValidFilter(int32_t code) { return code >= 0 && code <= 3; }
}  // namespace

void EvgDeviceD3D8::SetMipFilter(int32_t filter) {
  if (filter == m_iMipFilter) return;
  if (!ValidFilter(filter)) {
    EvgLogD3D8(EVG_LOG_ERROR, "SetMipFilter: filter %d is unknown.\n", filter);
    return;
  }
  m_iMipFilter = filter;
  SetStageFilters(D3DTSS_MIPFILTER, static_cast<DWORD>(filter));
}

void EvgDeviceD3D8::SetMinFilter(int32_t filter) {
  if (filter == m_iMinFilter) return;
  if (!ValidFilter(filter)) {
    EvgLogD3D8(EVG_LOG_ERROR, "SetMinFilter: filter %d is unknown.\n", filter);
    return;
  }
  m_iMinFilter = filter;
  SetStageFilters(D3DTSS_MINFILTER, static_cast<DWORD>(filter));
}

void EvgDeviceD3D8::SetMagFilter(int32_t filter) {
  if (filter == m_iMagFilter) return;
  if (!ValidFilter(filter)) {
    EvgLogD3D8(EVG_LOG_ERROR, "SetMagFilter: filter %d is unknown.\n", filter);
    return;
  }
  m_iMagFilter = filter;
  SetStageFilters(D3DTSS_MAGFILTER, static_cast<DWORD>(filter));
}

void EvgDeviceD3D8::SetAddressMode(int32_t address) {
  if (address == m_iAddressMode) return;
  if (address < 0 || address > 4) {
    EvgLogD3D8(EVG_LOG_ERROR, "SetAddressMode: address mode %d is unknown.\n", address);
    return;
  }
  m_iAddressMode = address;
  SetStageFilters(D3DTSS_ADDRESSU, static_cast<DWORD>(address + 1));
  SetStageFilters(D3DTSS_ADDRESSV, static_cast<DWORD>(address + 1));
}

void EvgDeviceD3D8::SetBorderColor(uint32_t colour) {
  if (colour == m_dwBorderColor) return;
  m_dwBorderColor = colour;
  SetStageFilters(D3DTSS_BORDERCOLOR, colour);
}

int32_t EvgDeviceD3D8::GetAddressMode() {
  DWORD value = 0;
  if (!m_pd3dDevice || FAILED(m_pd3dDevice->GetTextureStageState(0, D3DTSS_ADDRESSU, &value))) return 0;
  return value >= D3DTADDRESS_WRAP && value <= D3DTADDRESS_MIRRORONCE ? static_cast<int32_t>(value) - 1 : 0;
}

void EvgDeviceD3D8::ReapplySamplerStates() {
  const int32_t mip = m_iMipFilter, minf = m_iMinFilter, mag = m_iMagFilter, address = m_iAddressMode;
  const uint32_t border = m_dwBorderColor;
  m_iMipFilter = m_iMinFilter = m_iMagFilter = 4;
  m_iAddressMode = 5;
  m_dwBorderColor = 0;
  SetMipFilter(mip);
  SetMinFilter(minf);
  SetMagFilter(mag);
  SetAddressMode(address);
  SetBorderColor(border);
}

// ---- render parameters -----------------------------------------------------------------------------

int32_t EvgDeviceD3D8::BeginRenderParam(ev_graph::EvRenderParam& param) {
  EvgTimedSection timed(EVGC_SET_SHADE);
  if (!m_pd3dDevice) return D3DERR_INVALIDCALL;
  RenderParamTarget target(this);
  int32_t result = ApplyRenderParam(param, target);
  // Passes count every stage the record asks for, beyond the eight it holds.
  const int32_t deviceStages = m_Ability.iMaxMultiTextures > 0 ? m_Ability.iMaxMultiTextures : 1;
  const int32_t asked = param.stageCount > 0 ? param.stageCount : 0;
  m_iPassesNeeded = (asked + deviceStages - 1) / deviceStages;
  return result;
}

void EvgDeviceD3D8::ReleaseRenderParamTextures(ev_graph::EvRenderParam& param) { ReleaseParamTextures(param); }

// ---- fog ----------------------------------------------------------------------------------------------

void EvgDeviceD3D8::EnableFog(bool on) {
  if ((m_dwFogEnabled != 0) == on || !m_pd3dDevice) return;
  EvgTimedSection timed(EVGC_SET_STATE);
  m_dwFogEnabled = on ? 1 : 0;
  m_pd3dDevice->SetRenderState(D3DRS_FOGENABLE, on ? TRUE : FALSE);
  if (on) {
    m_pd3dDevice->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    m_pd3dDevice->SetRenderState(D3DRS_RANGEFOGENABLE, TRUE);
  }
}

void EvgDeviceD3D8::SetFogColor(uint32_t colour) {
  if (colour == m_dwFogColor || !m_pd3dDevice) return;
  EvgTimedSection timed(EVGC_SET_STATE);
  m_dwFogColor = colour;
  m_pd3dDevice->SetRenderState(D3DRS_FOGCOLOR, colour);
}

void EvgDeviceD3D8::SetFogStart(float start) {
  if (start == m_fFogStart || !m_pd3dDevice) return;
  EvgTimedSection timed(EVGC_SET_STATE);
  m_fFogStart = start;
  m_pd3dDevice->SetRenderState(D3DRS_FOGSTART, FloatBits(start));
}

void EvgDeviceD3D8::SetFogEnd(float end) {
  if (end == m_fFogEnd || !m_pd3dDevice) return;
  EvgTimedSection timed(EVGC_SET_STATE);
  m_fFogEnd = end;
  m_pd3dDevice->SetRenderState(D3DRS_FOGEND, FloatBits(end));
}

int32_t EvgDeviceD3D8::SetFog(uint32_t colour, float start, float end) {
  SetFogColor(colour);
  SetFogStart(start);
  SetFogEnd(end);
  return 0;
}

}  // namespace ev_graph_dx8
