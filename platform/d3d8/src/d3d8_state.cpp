// The state shadow: render states, texture-stage states, transforms, lights,
// material, viewport, textures, streams, indices, shaders and state blocks.
// A value equal to the shadow is not passed on; while a state block records,
// calls go into the block and leave the device as it is.
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "d3d8_device.h"

namespace evd3d {

namespace {

// Keeps an object in the first empty slot, or a new one at the end; its
// handle is the slot's number from 1, so that 0 names nothing.
template <class T>
DWORD KeepInSlot(std::vector<std::unique_ptr<T>>& slots, std::unique_ptr<T> object) {
  for (size_t i = 0; i < slots.size(); ++i)
    if (!slots[i]) {
      slots[i] = std::move(object);
      return DWORD(i + 1);
    }
  slots.push_back(std::move(object));
  return DWORD(slots.size());
}

const DWORD kRenderStateList[] = {
    D3DRS_ZENABLE, D3DRS_FILLMODE, D3DRS_SHADEMODE, D3DRS_LINEPATTERN, D3DRS_ZWRITEENABLE, D3DRS_ALPHATESTENABLE,
    D3DRS_LASTPIXEL, D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_CULLMODE, D3DRS_ZFUNC, D3DRS_ALPHAREF, D3DRS_ALPHAFUNC,
    D3DRS_DITHERENABLE, D3DRS_ALPHABLENDENABLE, D3DRS_FOGENABLE, D3DRS_SPECULARENABLE, D3DRS_ZVISIBLE,
    D3DRS_FOGCOLOR, D3DRS_FOGTABLEMODE, D3DRS_FOGSTART, D3DRS_FOGEND, D3DRS_FOGDENSITY, D3DRS_EDGEANTIALIAS,
    D3DRS_ZBIAS, D3DRS_RANGEFOGENABLE, D3DRS_STENCILENABLE, D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL,
    D3DRS_STENCILPASS, D3DRS_STENCILFUNC, D3DRS_STENCILREF, D3DRS_STENCILMASK, D3DRS_STENCILWRITEMASK,
    D3DRS_TEXTUREFACTOR, D3DRS_WRAP0, D3DRS_WRAP1, D3DRS_WRAP2, D3DRS_WRAP3, D3DRS_WRAP4, D3DRS_WRAP5, D3DRS_WRAP6,
    D3DRS_WRAP7, D3DRS_CLIPPING, D3DRS_LIGHTING, D3DRS_AMBIENT, D3DRS_FOGVERTEXMODE, D3DRS_COLORVERTEX,
    D3DRS_LOCALVIEWER, D3DRS_NORMALIZENORMALS, D3DRS_DIFFUSEMATERIALSOURCE, D3DRS_SPECULARMATERIALSOURCE,
    D3DRS_AMBIENTMATERIALSOURCE, D3DRS_EMISSIVEMATERIALSOURCE, D3DRS_VERTEXBLEND, D3DRS_CLIPPLANEENABLE,
    D3DRS_SOFTWAREVERTEXPROCESSING, D3DRS_POINTSIZE, D3DRS_POINTSIZE_MIN, D3DRS_POINTSPRITEENABLE,
    D3DRS_POINTSCALEENABLE, D3DRS_POINTSCALE_A, D3DRS_POINTSCALE_B, D3DRS_POINTSCALE_C, D3DRS_MULTISAMPLEANTIALIAS,
    D3DRS_MULTISAMPLEMASK, D3DRS_PATCHEDGESTYLE, D3DRS_PATCHSEGMENTS, D3DRS_DEBUGMONITORTOKEN, D3DRS_POINTSIZE_MAX,
    D3DRS_INDEXEDVERTEXBLENDENABLE, D3DRS_COLORWRITEENABLE, D3DRS_TWEENFACTOR, D3DRS_BLENDOP, D3DRS_POSITIONORDER,
    D3DRS_NORMALORDER};

// Render states a pixel-state block holds; the rest of a vertex-state block's.
const DWORD kPixelStates[] = {
    D3DRS_ZENABLE, D3DRS_FILLMODE, D3DRS_SHADEMODE, D3DRS_LINEPATTERN, D3DRS_ZWRITEENABLE, D3DRS_ALPHATESTENABLE,
    D3DRS_LASTPIXEL, D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_ZFUNC, D3DRS_ALPHAREF, D3DRS_ALPHAFUNC,
    D3DRS_DITHERENABLE, D3DRS_FOGSTART, D3DRS_FOGEND, D3DRS_FOGDENSITY, D3DRS_EDGEANTIALIAS, D3DRS_ALPHABLENDENABLE,
    D3DRS_ZBIAS, D3DRS_STENCILENABLE, D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL, D3DRS_STENCILPASS, D3DRS_STENCILFUNC,
    D3DRS_STENCILREF, D3DRS_STENCILMASK, D3DRS_STENCILWRITEMASK, D3DRS_TEXTUREFACTOR, D3DRS_WRAP0, D3DRS_WRAP1,
    D3DRS_WRAP2, D3DRS_WRAP3, D3DRS_WRAP4, D3DRS_WRAP5, D3DRS_WRAP6, D3DRS_WRAP7, D3DRS_COLORWRITEENABLE,
    D3DRS_BLENDOP};
const DWORD kVertexStates[] = {
    D3DRS_SHADEMODE, D3DRS_SPECULARENABLE, D3DRS_CULLMODE, D3DRS_FOGENABLE, D3DRS_FOGVERTEXMODE, D3DRS_FOGCOLOR,
    D3DRS_FOGTABLEMODE, D3DRS_FOGSTART, D3DRS_FOGEND, D3DRS_FOGDENSITY, D3DRS_RANGEFOGENABLE, D3DRS_AMBIENT,
    D3DRS_COLORVERTEX, D3DRS_CLIPPING, D3DRS_LIGHTING, D3DRS_NORMALIZENORMALS, D3DRS_LOCALVIEWER,
    D3DRS_EMISSIVEMATERIALSOURCE, D3DRS_AMBIENTMATERIALSOURCE, D3DRS_DIFFUSEMATERIALSOURCE,
    D3DRS_SPECULARMATERIALSOURCE, D3DRS_VERTEXBLEND, D3DRS_CLIPPLANEENABLE, D3DRS_SOFTWAREVERTEXPROCESSING,
    D3DRS_POINTSIZE, D3DRS_POINTSIZE_MIN, D3DRS_POINTSPRITEENABLE, D3DRS_POINTSCALEENABLE, D3DRS_POINTSCALE_A,
    D3DRS_POINTSCALE_B, D3DRS_POINTSCALE_C, D3DRS_MULTISAMPLEANTIALIAS, D3DRS_MULTISAMPLEMASK,
    D3DRS_PATCHEDGESTYLE, D3DRS_PATCHSEGMENTS, D3DRS_POINTSIZE_MAX, D3DRS_INDEXEDVERTEXBLENDENABLE,
    D3DRS_TWEENFACTOR, D3DRS_POSITIONORDER, D3DRS_NORMALORDER};

struct RsTable {
  bool valid[kRenderStates] = {};
  RsTable() {
    for (DWORD s : kRenderStateList) valid[s] = true;
  }
};
const RsTable g_rs;

DWORD F2D(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

bool InRange(DWORD v, DWORD lo, DWORD hi) { return v >= lo && v <= hi; }

// Values of enumerated render states must name a member.
bool RsValueOk(DWORD s, DWORD v) {
  switch (s) {
    case D3DRS_ZENABLE:
      return v <= 2;
    case D3DRS_FILLMODE:
    case D3DRS_SHADEMODE:
    case D3DRS_CULLMODE:
      return InRange(v, 1, 3);
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
      return InRange(v, 1, 13);
    case D3DRS_ZFUNC:
    case D3DRS_ALPHAFUNC:
    case D3DRS_STENCILFUNC:
      return InRange(v, 1, 8);
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
      return InRange(v, 1, 8);
    case D3DRS_FOGTABLEMODE:
    case D3DRS_FOGVERTEXMODE:
      return v <= 3;
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE:
      return v <= 2;
    case D3DRS_BLENDOP:
      return InRange(v, 1, 5);
    case D3DRS_COLORWRITEENABLE:
      return v <= 15;
    default:
      return true;
  }
}

bool TssTypeOk(DWORD t) { return InRange(t, 1, 28) && t != 12; }

bool ArgOk(DWORD a) { return (a & D3DTA_SELECTMASK) <= D3DTA_TEMP && (a & ~0x3Fu) == 0; }

bool TssValueOk(DWORD t, DWORD v) {
  switch (t) {
    case D3DTSS_COLOROP:
    case D3DTSS_ALPHAOP:
      return InRange(v, 1, 26);
    case D3DTSS_COLORARG0:
    case D3DTSS_COLORARG1:
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAARG0:
    case D3DTSS_ALPHAARG1:
    case D3DTSS_ALPHAARG2:
      return ArgOk(v);
    case D3DTSS_RESULTARG:
      return v == D3DTA_CURRENT || v == D3DTA_TEMP;
    case D3DTSS_TEXCOORDINDEX:
      return (v & 0xFFFF) < kMaxStages && (v >> 16) <= 3;
    case D3DTSS_ADDRESSU:
    case D3DTSS_ADDRESSV:
    case D3DTSS_ADDRESSW:
      return InRange(v, 1, 5);
    case D3DTSS_MAGFILTER:
    case D3DTSS_MINFILTER:
    case D3DTSS_MIPFILTER:
      return v <= 5;
    case D3DTSS_TEXTURETRANSFORMFLAGS:
      return (v & ~0x100u) <= 4;
    default:
      return true;
  }
}

int TransformSlot(D3DTRANSFORMSTATETYPE t) {
  if (t == D3DTS_WORLD) return kWorld;
  if (t == D3DTS_VIEW) return kView;
  if (t == D3DTS_PROJECTION) return kProjection;
  if (t >= D3DTS_TEXTURE0 && t <= D3DTS_TEXTURE7) return kTexture0 + (t - D3DTS_TEXTURE0);
  return -1;
}

const D3DMATRIX kIdentity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};

void Hold(Texture*& slot, Texture* t) {
  if (t) t->AddRef();
  if (slot) slot->Release();
  slot = t;
}
void Hold(VertexBuffer*& slot, VertexBuffer* v) {
  if (v) v->AddRef();
  if (slot) slot->Release();
  slot = v;
}
void Hold(IndexBuffer*& slot, IndexBuffer* v) {
  if (v) v->AddRef();
  if (slot) slot->Release();
  slot = v;
}

bool LightOk(const D3DLIGHT8& l) {
  if (l.Type < D3DLIGHT_POINT || l.Type > D3DLIGHT_DIRECTIONAL) return false;
  if (!(l.Range >= 0.0f) || !std::isfinite(l.Range)) return false;
  if (l.Attenuation0 < 0 || l.Attenuation1 < 0 || l.Attenuation2 < 0) return false;
  if (l.Type == D3DLIGHT_SPOT && !(l.Theta >= 0 && l.Theta <= l.Phi && l.Phi <= 3.1416f)) return false;
  return true;
}

}  // namespace

void Device::ReleaseStateRefs(State& s) {
  for (auto& t : s.textures) Hold(t, nullptr);
  for (auto& st : s.streams) Hold(st.vb, nullptr);
  Hold(s.indices, nullptr);
}

void Device::ResetState() {
  State& s = m_st;
  std::memset(s.rs, 0, sizeof s.rs);
  DWORD* r = s.rs;
  r[D3DRS_ZENABLE] = m_pp.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
  r[D3DRS_FILLMODE] = D3DFILL_SOLID;
  r[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  r[D3DRS_ZWRITEENABLE] = TRUE;
  r[D3DRS_LASTPIXEL] = TRUE;
  r[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  r[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  r[D3DRS_CULLMODE] = D3DCULL_CCW;
  r[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  r[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  r[D3DRS_FOGEND] = F2D(1.0f);
  r[D3DRS_FOGDENSITY] = F2D(1.0f);
  r[D3DRS_STENCILFAIL] = r[D3DRS_STENCILZFAIL] = r[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
  r[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
  r[D3DRS_STENCILMASK] = r[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
  r[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
  r[D3DRS_CLIPPING] = TRUE;
  r[D3DRS_LIGHTING] = TRUE;
  r[D3DRS_COLORVERTEX] = TRUE;
  r[D3DRS_LOCALVIEWER] = TRUE;
  r[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
  r[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
  r[D3DRS_SOFTWAREVERTEXPROCESSING] = (m_behavior & D3DCREATE_SOFTWARE_VERTEXPROCESSING) ? TRUE : FALSE;
  r[D3DRS_POINTSIZE] = F2D(1.0f);
  r[D3DRS_POINTSCALE_A] = F2D(1.0f);
  r[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
  r[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFFu;
  r[D3DRS_PATCHSEGMENTS] = F2D(1.0f);
  r[D3DRS_POINTSIZE_MAX] = F2D(64.0f);
  r[D3DRS_COLORWRITEENABLE] = 15;
  r[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
  r[D3DRS_POSITIONORDER] = 3;
  r[D3DRS_NORMALORDER] = 1;
  std::memset(s.tss, 0, sizeof s.tss);
  for (DWORD i = 0; i < kMaxStages; ++i) {
    DWORD* t = s.tss[i];
    t[D3DTSS_COLOROP] = i == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    t[D3DTSS_ALPHAOP] = i == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    t[D3DTSS_COLORARG1] = t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    t[D3DTSS_COLORARG2] = t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    t[D3DTSS_COLORARG0] = t[D3DTSS_ALPHAARG0] = t[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    t[D3DTSS_TEXCOORDINDEX] = i;
    t[D3DTSS_ADDRESSU] = t[D3DTSS_ADDRESSV] = t[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
    t[D3DTSS_MAGFILTER] = t[D3DTSS_MINFILTER] = D3DTEXF_POINT;
    t[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
    t[D3DTSS_MAXANISOTROPY] = 1;
  }
  for (auto& m : s.transform) m = kIdentity;
  s.lights.clear();
  std::memset(&s.material, 0, sizeof s.material);
  s.viewport = D3DVIEWPORT8{0, 0, m_rt->width, m_rt->height, 0.0f, 1.0f};
  ReleaseStateRefs(s);
  for (auto& st : s.streams) st.stride = 0;
  s.baseVertex = 0;
  s.fvf = 0;
  s.ps = 0;
  std::memset(s.psConst, 0, sizeof s.psConst);
  for (uint32_t& n : m_serial) ++n;
}

// ---- appliers ---------------------------------------------------------------------

void Device::ApplyRs(DWORD st, DWORD v) {
  if (m_st.rs[st] == v) return;
  m_st.rs[st] = v;
  Bump(kDirtyRs);
}

void Device::ApplyTss(DWORD stage, DWORD t, DWORD v) {
  if (m_st.tss[stage][t] == v) return;
  m_st.tss[stage][t] = v;
  Bump(kDirtyTss);
}

void Device::ApplyTransform(int slot, const D3DMATRIX& m) {
  if (std::memcmp(&m_st.transform[slot], &m, sizeof m) == 0) return;
  m_st.transform[slot] = m;
  Bump(kDirtyTransform);
}

void Device::ApplyLight(DWORD i, const D3DLIGHT8& l) {
  if (i >= m_st.lights.size()) m_st.lights.resize(i + 1);
  LightSlot& s = m_st.lights[i];
  if (s.set && std::memcmp(&s.light, &l, sizeof l) == 0) return;
  s.light = l;
  s.set = true;
  Bump(kDirtyLights);
}

bool Device::ApplyLightEnable(DWORD i, bool on) {
  if (i >= m_st.lights.size()) m_st.lights.resize(i + 1);
  LightSlot& s = m_st.lights[i];
  if (!s.set) {
    // Enabling a light never set gives the default white directional light.
    D3DLIGHT8 d{};
    d.Type = D3DLIGHT_DIRECTIONAL;
    d.Diffuse = D3DCOLORVALUE{1, 1, 1, 0};
    d.Direction = D3DVECTOR{0, 0, 1};
    s.light = d;
    s.set = true;
    Bump(kDirtyLights);
  }
  if (s.enabled == on) return true;
  if (on) {
    UINT n = 0;
    for (const LightSlot& l : m_st.lights) n += l.enabled ? 1 : 0;
    if (n >= m_caps.MaxActiveLights) return false;
  }
  s.enabled = on;
  Bump(kDirtyLights);
  return true;
}

void Device::ApplyMaterial(const D3DMATERIAL8& m) {
  if (std::memcmp(&m_st.material, &m, sizeof m) == 0) return;
  m_st.material = m;
  Bump(kDirtyMaterial);
}

void Device::ApplyViewport(const D3DVIEWPORT8& v) {
  if (std::memcmp(&m_st.viewport, &v, sizeof v) == 0) return;
  m_st.viewport = v;
  Bump(kDirtyViewport);
}

void Device::ApplyTexture(DWORD stage, Texture* t) {
  if (m_st.textures[stage] == t) return;
  Hold(m_st.textures[stage], t);
  Bump(kDirtyTextures);
}

void Device::ApplyStream(UINT n, VertexBuffer* vb, UINT stride) {
  Stream& s = m_st.streams[n];
  if (s.vb == vb && s.stride == stride) return;
  Hold(s.vb, vb);
  s.stride = stride;
  Bump(kDirtyStreams);
}

void Device::ApplyIndices(IndexBuffer* ib, UINT base) {
  if (m_st.indices == ib && m_st.baseVertex == base) return;
  Hold(m_st.indices, ib);
  m_st.baseVertex = base;
  Bump(kDirtyStreams);
}

void Device::ApplyFvf(DWORD fvf) {
  if (m_st.fvf == fvf) return;
  m_st.fvf = fvf;
  Bump(kDirtyFvf);
}

void Device::ApplyPs(DWORD ps) {
  if (m_st.ps == ps) return;
  m_st.ps = ps;
  Bump(kDirtyPs);
}

void Device::ApplyPsConst(UINT reg, const float* v) {
  if (std::memcmp(m_st.psConst[reg], v, 16) == 0) return;
  std::memcpy(m_st.psConst[reg], v, 16);
  Bump(kDirtyPsConst);
}

// ---- public state calls ------------------------------------------------------------

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE st, DWORD v) {
  EVD3D_BEGIN("SetRenderState", "%u, %u", DWORD(st), v);
  if (DWORD(st) >= kRenderStates || !g_rs.valid[st])
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "SetRenderState", "no render state %u", DWORD(st)));
  if (!RsValueOk(st, v))
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "SetRenderState", "value %u is out of range for render state %u", v,
                   DWORD(st)));
  if (m_recordingBlock) {
    m_recordingBlock->state.rs[st] = v;
    m_recordingBlock->mask.rs[st] = true;
    EVD3D_RET(D3D_OK);
  }
  ApplyRs(st, v);
  EVD3D_RET(D3D_OK);
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE st, DWORD* p) {
  if (DWORD(st) >= kRenderStates || !g_rs.valid[st] || !p)
    return Fail(D3DERR_INVALIDCALL, "GetRenderState", "no render state %u or null argument", DWORD(st));
  *p = m_st.rs[st];
  return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE t, DWORD v) {
  EVD3D_BEGIN("SetTextureStageState", "%u, %u, %u", stage, DWORD(t), v);
  if (stage >= kMaxStages || !TssTypeOk(t))
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "SetTextureStageState", "stage %u state %u", stage, DWORD(t)));
  if (!TssValueOk(t, v))
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "SetTextureStageState", "value %u is out of range for stage state %u", v,
                   DWORD(t)));
  if (m_recordingBlock) {
    m_recordingBlock->state.tss[stage][t] = v;
    m_recordingBlock->mask.tss[stage][t] = true;
    EVD3D_RET(D3D_OK);
  }
  ApplyTss(stage, t, v);
  EVD3D_RET(D3D_OK);
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE t, DWORD* p) {
  if (stage >= kMaxStages || !TssTypeOk(t) || !p)
    return Fail(D3DERR_INVALIDCALL, "GetTextureStageState", "stage %u state %u", stage, DWORD(t));
  *p = m_st.tss[stage][t];
  return D3D_OK;
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE t, const D3DMATRIX* m) {
  EVD3D_BEGIN("SetTransform", "%u, %s", DWORD(t), m ? "matrix" : "null");
  int slot = TransformSlot(t);
  if (slot < 0 || !m) EVD3D_RET(Fail(D3DERR_INVALIDCALL, "SetTransform", "transform %u", DWORD(t)));
  if (cs_.on)
    cs_.Args("%u, [%g %g %g %g | %g %g %g %g | %g %g %g %g | %g %g %g %g]", DWORD(t), m->_11, m->_12, m->_13, m->_14,
             m->_21, m->_22, m->_23, m->_24, m->_31, m->_32, m->_33, m->_34, m->_41, m->_42, m->_43, m->_44);
  if (m_recordingBlock) {
    m_recordingBlock->state.transform[slot] = *m;
    m_recordingBlock->mask.transform[slot] = true;
    EVD3D_RET(D3D_OK);
  }
  ApplyTransform(slot, *m);
  EVD3D_RET(D3D_OK);
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE t, D3DMATRIX* m) {
  int slot = TransformSlot(t);
  if (slot < 0 || !m) return Fail(D3DERR_INVALIDCALL, "GetTransform", "transform %u", DWORD(t));
  *m = m_st.transform[slot];
  return D3D_OK;
}

HRESULT Device::MultiplyTransform(D3DTRANSFORMSTATETYPE t, const D3DMATRIX* m) {
  int slot = TransformSlot(t);
  if (slot < 0 || !m) return Fail(D3DERR_INVALIDCALL, "MultiplyTransform", "transform %u", DWORD(t));
  // The given matrix applies first: result = m * current.
  D3DMATRIX r{};
  const D3DMATRIX& c = m_st.transform[slot];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r.m[i][j] += m->m[i][k] * c.m[k][j];
  return SetTransform(t, &r);
}

HRESULT Device::SetViewport(const D3DVIEWPORT8* v) {
  EVD3D_BEGIN("SetViewport", "%u, %u, %u, %u, %g, %g", v ? v->X : 0, v ? v->Y : 0, v ? v->Width : 0,
              v ? v->Height : 0, v ? v->MinZ : 0.0, v ? v->MaxZ : 0.0);
  if (!v || v->Width == 0 || v->Height == 0 || v->X > m_rt->width || v->Y > m_rt->height ||
      v->Width > m_rt->width - v->X || v->Height > m_rt->height - v->Y || !(v->MinZ >= 0.0f) || !(v->MaxZ <= 1.0f) ||
      !(v->MinZ <= v->MaxZ))
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "SetViewport", "viewport does not fit the %ux%u render target", m_rt->width,
                   m_rt->height));
  if (m_recordingBlock) {
    m_recordingBlock->state.viewport = *v;
    m_recordingBlock->mask.viewport = true;
    EVD3D_RET(D3D_OK);
  }
  ApplyViewport(*v);
  EVD3D_RET(D3D_OK);
}

HRESULT Device::GetViewport(D3DVIEWPORT8* v) {
  if (!v) return Fail(D3DERR_INVALIDCALL, "GetViewport", "null argument");
  *v = m_st.viewport;
  return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL8* m) {
  EVD3D_BEGIN("SetMaterial", "%s", m ? "material" : "null");
  if (!m) EVD3D_RET(Fail(D3DERR_INVALIDCALL, "SetMaterial", "null argument"));
  if (cs_.on)
    cs_.Args("d(%g %g %g %g) a(%g %g %g %g) s(%g %g %g %g) e(%g %g %g %g) p %g", m->Diffuse.r, m->Diffuse.g,
             m->Diffuse.b, m->Diffuse.a, m->Ambient.r, m->Ambient.g, m->Ambient.b, m->Ambient.a, m->Specular.r,
             m->Specular.g, m->Specular.b, m->Specular.a, m->Emissive.r, m->Emissive.g, m->Emissive.b, m->Emissive.a,
             m->Power);
  if (m_recordingBlock) {
    m_recordingBlock->state.material = *m;
    m_recordingBlock->mask.material = true;
    EVD3D_RET(D3D_OK);
  }
  ApplyMaterial(*m);
  EVD3D_RET(D3D_OK);
}

HRESULT Device::GetMaterial(D3DMATERIAL8* m) {
  if (!m) return Fail(D3DERR_INVALIDCALL, "GetMaterial", "null argument");
  *m = m_st.material;
  return D3D_OK;
}

HRESULT Device::SetLight(DWORD i, const D3DLIGHT8* l) {
  EVD3D_BEGIN("SetLight", "%u, %d", i, l ? int(l->Type) : 0);
  if (i >= kMaxLightIndex || !l || !LightOk(*l))
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "SetLight", "light %u: bad index, type, range, attenuation or cone", i));
  if (m_recordingBlock) {
    StateBlock& b = *m_recordingBlock;
    if (i >= b.state.lights.size()) b.state.lights.resize(i + 1);
    if (i >= b.mask.lightSet.size()) b.mask.lightSet.resize(i + 1), b.mask.lightEnable.resize(i + 1);
    b.state.lights[i].light = *l;
    b.state.lights[i].set = true;
    b.mask.lightSet[i] = true;
    EVD3D_RET(D3D_OK);
  }
  ApplyLight(i, *l);
  EVD3D_RET(D3D_OK);
}

HRESULT Device::GetLight(DWORD i, D3DLIGHT8* l) {
  if (!l || i >= m_st.lights.size() || !m_st.lights[i].set)
    return Fail(D3DERR_INVALIDCALL, "GetLight", "light %u was never set", i);
  *l = m_st.lights[i].light;
  return D3D_OK;
}

HRESULT Device::LightEnable(DWORD i, BOOL on) {
  EVD3D_BEGIN("LightEnable", "%u, %d", i, on);
  if (i >= kMaxLightIndex) EVD3D_RET(Fail(D3DERR_INVALIDCALL, "LightEnable", "light %u", i));
  if (m_recordingBlock) {
    StateBlock& b = *m_recordingBlock;
    if (i >= b.state.lights.size()) b.state.lights.resize(i + 1);
    if (i >= b.mask.lightSet.size()) b.mask.lightSet.resize(i + 1), b.mask.lightEnable.resize(i + 1);
    b.state.lights[i].enabled = on != 0;
    b.mask.lightEnable[i] = true;
    EVD3D_RET(D3D_OK);
  }
  if (!ApplyLightEnable(i, on != 0))
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "LightEnable", "light %u would be more than %u lights on", i,
                   m_caps.MaxActiveLights));
  EVD3D_RET(D3D_OK);
}

HRESULT Device::GetLightEnable(DWORD i, BOOL* p) {
  if (!p || i >= m_st.lights.size() || !m_st.lights[i].set)
    return Fail(D3DERR_INVALIDCALL, "GetLightEnable", "light %u was never set", i);
  *p = m_st.lights[i].enabled ? TRUE : FALSE;
  return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture8* bt) {
  Texture* t = bt ? AsTexture(bt) : nullptr;
  EVD3D_BEGIN("SetTexture", "%u, %s", stage, ObjName("tex", t).c_str());
  if (stage >= kMaxStages) EVD3D_RET(Fail(D3DERR_INVALIDCALL, "SetTexture", "stage %u", stage));
  if (t && (t->dev != this || (t->usage & D3DUSAGE_DEPTHSTENCIL) || t->pool == D3DPOOL_SYSTEMMEM))
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "SetTexture", "tex#%d cannot be sampled by this device", t->id));
  if (m_recordingBlock) {
    Hold(m_recordingBlock->state.textures[stage], t);
    m_recordingBlock->mask.textures[stage] = true;
    EVD3D_RET(D3D_OK);
  }
  ApplyTexture(stage, t);
  EVD3D_RET(D3D_OK);
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture8** pp) {
  if (stage >= kMaxStages || !pp) return Fail(D3DERR_INVALIDCALL, "GetTexture", "stage %u", stage);
  Texture* t = m_st.textures[stage];
  if (t) t->AddRef();
  *pp = t;
  return D3D_OK;
}

HRESULT Device::SetVertexShader(DWORD h) {
  EVD3D_BEGIN("SetVertexShader", "%u", h);
  if (!IsSupportedFvf(h))
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "SetVertexShader", "0x%X is no flexible vertex format this device draws", h));
  if (m_recordingBlock) {
    m_recordingBlock->state.fvf = h;
    m_recordingBlock->mask.fvf = true;
    EVD3D_RET(D3D_OK);
  }
  ApplyFvf(h);
  EVD3D_RET(D3D_OK);
}

HRESULT Device::GetVertexShader(DWORD* p) {
  if (!p) return Fail(D3DERR_INVALIDCALL, "GetVertexShader", "null argument");
  *p = m_st.fvf;
  return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT n, IDirect3DVertexBuffer8* pvb, UINT stride) {
  VertexBuffer* vb = static_cast<VertexBuffer*>(pvb);
  EVD3D_BEGIN("SetStreamSource", "%u, %s, %u", n, ObjName("vb", vb).c_str(), stride);
  if (n >= m_caps.MaxStreams || n >= kMaxStreams || stride > m_caps.MaxStreamStride || (vb && vb->dev != this))
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "SetStreamSource", "stream %u stride %u", n, stride));
  if (m_recordingBlock) {
    Hold(m_recordingBlock->state.streams[n].vb, vb);
    m_recordingBlock->state.streams[n].stride = stride;
    m_recordingBlock->mask.streams[n] = true;
    EVD3D_RET(D3D_OK);
  }
  ApplyStream(n, vb, stride);
  EVD3D_RET(D3D_OK);
}

HRESULT Device::GetStreamSource(UINT n, IDirect3DVertexBuffer8** pp, UINT* stride) {
  if (n >= kMaxStreams || !pp || !stride) return Fail(D3DERR_INVALIDCALL, "GetStreamSource", "stream %u", n);
  *pp = m_st.streams[n].vb;
  if (*pp) (*pp)->AddRef();
  *stride = m_st.streams[n].stride;
  return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer8* pib, UINT base) {
  IndexBuffer* ib = static_cast<IndexBuffer*>(pib);
  EVD3D_BEGIN("SetIndices", "%s, %u", ObjName("ib", ib).c_str(), base);
  if ((ib && ib->dev != this) || base > m_caps.MaxVertexIndex)
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "SetIndices", "base vertex %u", base));
  if (m_recordingBlock) {
    Hold(m_recordingBlock->state.indices, ib);
    m_recordingBlock->state.baseVertex = base;
    m_recordingBlock->mask.indices = true;
    EVD3D_RET(D3D_OK);
  }
  ApplyIndices(ib, base);
  EVD3D_RET(D3D_OK);
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer8** pp, UINT* base) {
  if (!pp || !base) return Fail(D3DERR_INVALIDCALL, "GetIndices", "null argument");
  *pp = m_st.indices;
  if (*pp) (*pp)->AddRef();
  *base = m_st.baseVertex;
  return D3D_OK;
}

// ---- pixel shaders --------------------------------------------------------------------

HRESULT Device::CreatePixelShader(const DWORD* fn, DWORD* ph) {
  EVD3D_BEGIN("CreatePixelShader", "%s", fn ? "tokens" : "null");
  if (!fn || !ph) EVD3D_RET(Fail(D3DERR_INVALIDCALL, "CreatePixelShader", "null argument"));
  *ph = 0;
  std::unique_ptr<PixelShader> ps(new PixelShader());
  std::string why;
  if (!ParsePixelShader(fn, ps.get(), &why)) EVD3D_RET(Fail(D3DERR_INVALIDCALL, "CreatePixelShader", "%s", why.c_str()));
  if (!m_backend->CreatePixelShader(ps.get(), &why))
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "CreatePixelShader", "%s", why.c_str()));
  const DWORD h = KeepInSlot(m_shaders, std::move(ps));
  *ph = h;
  if (cs_.on) cs_.Args("tokens -> %u", h);
  EVD3D_RET(D3D_OK);
}

HRESULT Device::SetPixelShader(DWORD h) {
  EVD3D_BEGIN("SetPixelShader", "%u", h);
  if (h && !pixelShader(h)) EVD3D_RET(Fail(D3DERR_INVALIDCALL, "SetPixelShader", "no pixel shader %u", h));
  if (m_recordingBlock) {
    m_recordingBlock->state.ps = h;
    m_recordingBlock->mask.ps = true;
    EVD3D_RET(D3D_OK);
  }
  ApplyPs(h);
  EVD3D_RET(D3D_OK);
}

HRESULT Device::GetPixelShader(DWORD* p) {
  if (!p) return Fail(D3DERR_INVALIDCALL, "GetPixelShader", "null argument");
  *p = m_st.ps;
  return D3D_OK;
}

HRESULT Device::DeletePixelShader(DWORD h) {
  EVD3D_BEGIN("DeletePixelShader", "%u", h);
  PixelShader* ps = pixelShader(h);
  if (!ps) EVD3D_RET(Fail(D3DERR_INVALIDCALL, "DeletePixelShader", "no pixel shader %u", h));
  if (m_st.ps == h) ApplyPs(0);
  m_backend->DeletePixelShader(ps);
  m_shaders[h - 1].reset();
  EVD3D_RET(D3D_OK);
}

HRESULT Device::SetPixelShaderConstant(DWORD reg, const void* data, DWORD count) {
  EVD3D_BEGIN("SetPixelShaderConstant", "%u, %s, %u", reg, data ? "data" : "null", count);
  if (!data || reg >= kPsConstants || count > kPsConstants - reg)
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "SetPixelShaderConstant", "registers %u..%u", reg, reg + count));
  const float* f = static_cast<const float*>(data);
  for (DWORD i = 0; i < count; ++i) {
    if (m_recordingBlock) {
      std::memcpy(m_recordingBlock->state.psConst[reg + i], f + 4 * i, 16);
      m_recordingBlock->mask.psConst[reg + i] = true;
    } else {
      ApplyPsConst(reg + i, f + 4 * i);
    }
  }
  EVD3D_RET(D3D_OK);
}

HRESULT Device::GetPixelShaderConstant(DWORD reg, void* data, DWORD count) {
  if (!data || reg >= kPsConstants || count > kPsConstants - reg)
    return Fail(D3DERR_INVALIDCALL, "GetPixelShaderConstant", "registers %u..%u", reg, reg + count);
  std::memcpy(data, m_st.psConst[reg], 16 * count);
  return D3D_OK;
}

HRESULT Device::ValidateDevice(DWORD* passes) {
  if (!passes) return Fail(D3DERR_INVALIDCALL, "ValidateDevice", "null argument");
  *passes = 1;
  return D3D_OK;
}

// ---- state blocks -------------------------------------------------------------------------

void Device::CaptureInto(StateBlock& b) {
  StateMask& m = b.mask;
  State& s = b.state;
  for (DWORD i = 0; i < kRenderStates; ++i)
    if (m.rs[i]) s.rs[i] = m_st.rs[i];
  for (DWORD st = 0; st < kMaxStages; ++st)
    for (DWORD t = 0; t < kStageStates; ++t)
      if (m.tss[st][t]) s.tss[st][t] = m_st.tss[st][t];
  for (int i = 0; i < kTransforms; ++i)
    if (m.transform[i]) s.transform[i] = m_st.transform[i];
  for (size_t i = 0; i < m.lightSet.size(); ++i) {
    if (i >= s.lights.size()) s.lights.resize(i + 1);
    if (i < m_st.lights.size()) {
      if (m.lightSet[i]) {
        s.lights[i].light = m_st.lights[i].light;
        s.lights[i].set = m_st.lights[i].set;
      }
      if (m.lightEnable[i]) s.lights[i].enabled = m_st.lights[i].enabled;
    }
  }
  if (m.material) s.material = m_st.material;
  if (m.viewport) s.viewport = m_st.viewport;
  for (DWORD i = 0; i < kMaxStages; ++i)
    if (m.textures[i]) Hold(s.textures[i], m_st.textures[i]);
  for (UINT i = 0; i < kMaxStreams; ++i)
    if (m.streams[i]) {
      Hold(s.streams[i].vb, m_st.streams[i].vb);
      s.streams[i].stride = m_st.streams[i].stride;
    }
  if (m.indices) {
    Hold(s.indices, m_st.indices);
    s.baseVertex = m_st.baseVertex;
  }
  if (m.fvf) s.fvf = m_st.fvf;
  if (m.ps) s.ps = m_st.ps;
  for (UINT i = 0; i < kPsConstants; ++i)
    if (m.psConst[i]) std::memcpy(s.psConst[i], m_st.psConst[i], 16);
}

void Device::ApplyBlock(const StateBlock& b) {
  const StateMask& m = b.mask;
  const State& s = b.state;
  for (DWORD i = 0; i < kRenderStates; ++i)
    if (m.rs[i]) ApplyRs(i, s.rs[i]);
  for (DWORD st = 0; st < kMaxStages; ++st)
    for (DWORD t = 0; t < kStageStates; ++t)
      if (m.tss[st][t]) ApplyTss(st, t, s.tss[st][t]);
  for (int i = 0; i < kTransforms; ++i)
    if (m.transform[i]) ApplyTransform(i, s.transform[i]);
  for (size_t i = 0; i < m.lightSet.size() && i < s.lights.size(); ++i) {
    if (m.lightSet[i] && s.lights[i].set) ApplyLight(DWORD(i), s.lights[i].light);
    if (m.lightEnable[i]) ApplyLightEnable(DWORD(i), s.lights[i].enabled);
  }
  if (m.material) ApplyMaterial(s.material);
  // A viewport larger than the target now in use is not taken.
  if (m.viewport && s.viewport.X + s.viewport.Width <= m_rt->width && s.viewport.Y + s.viewport.Height <= m_rt->height)
    ApplyViewport(s.viewport);
  for (DWORD i = 0; i < kMaxStages; ++i)
    if (m.textures[i]) ApplyTexture(i, s.textures[i]);
  for (UINT i = 0; i < kMaxStreams; ++i)
    if (m.streams[i]) ApplyStream(i, s.streams[i].vb, s.streams[i].stride);
  if (m.indices) ApplyIndices(s.indices, s.baseVertex);
  if (m.fvf && s.fvf) ApplyFvf(s.fvf);
  if (m.ps) ApplyPs(pixelShader(s.ps) ? s.ps : 0);
  for (UINT i = 0; i < kPsConstants; ++i)
    if (m.psConst[i]) ApplyPsConst(i, s.psConst[i]);
}

HRESULT Device::BeginStateBlock() {
  EVD3D_BEGIN("BeginStateBlock", "%s", "");
  if (m_recordingBlock) EVD3D_RET(Fail(D3DERR_INVALIDCALL, "BeginStateBlock", "a state block is already recording"));
  m_recordingBlock = new StateBlock();
  EVD3D_RET(D3D_OK);
}

HRESULT Device::EndStateBlock(DWORD* token) {
  EVD3D_BEGIN("EndStateBlock", "%s", token ? "token" : "null");
  if (!m_recordingBlock || !token)
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "EndStateBlock", "no state block is recording or null argument"));
  std::unique_ptr<StateBlock> b(m_recordingBlock);
  m_recordingBlock = nullptr;
  const DWORD h = KeepInSlot(m_blocks, std::move(b));
  *token = h;
  if (cs_.on) cs_.Args("-> %u", h);
  EVD3D_RET(D3D_OK);
}

HRESULT Device::ApplyStateBlock(DWORD token) {
  EVD3D_BEGIN("ApplyStateBlock", "%u", token);
  if (token == 0 || token > m_blocks.size() || !m_blocks[token - 1] || m_recordingBlock)
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "ApplyStateBlock", "no state block %u", token));
  ApplyBlock(*m_blocks[token - 1]);
  EVD3D_RET(D3D_OK);
}

HRESULT Device::CaptureStateBlock(DWORD token) {
  EVD3D_BEGIN("CaptureStateBlock", "%u", token);
  if (token == 0 || token > m_blocks.size() || !m_blocks[token - 1] || m_recordingBlock)
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "CaptureStateBlock", "no state block %u", token));
  CaptureInto(*m_blocks[token - 1]);
  EVD3D_RET(D3D_OK);
}

HRESULT Device::DeleteStateBlock(DWORD token) {
  EVD3D_BEGIN("DeleteStateBlock", "%u", token);
  if (token == 0 || token > m_blocks.size() || !m_blocks[token - 1])
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "DeleteStateBlock", "no state block %u", token));
  ReleaseStateRefs(m_blocks[token - 1]->state);
  m_blocks[token - 1].reset();
  EVD3D_RET(D3D_OK);
}

HRESULT Device::CreateStateBlock(D3DSTATEBLOCKTYPE type, DWORD* token) {
  EVD3D_BEGIN("CreateStateBlock", "%d", int(type));
  if (!token || type < D3DSBT_ALL || type > D3DSBT_VERTEXSTATE || m_recordingBlock)
    EVD3D_RET(Fail(D3DERR_INVALIDCALL, "CreateStateBlock", "type %d", int(type)));
  std::unique_ptr<StateBlock> b(new StateBlock());
  StateMask& m = b->mask;
  bool all = type == D3DSBT_ALL, pixel = type == D3DSBT_PIXELSTATE, vertex = type == D3DSBT_VERTEXSTATE;
  if (all) {
    for (DWORD s : kRenderStateList) m.rs[s] = true;
  } else {
    if (pixel)
      for (DWORD s : kPixelStates) m.rs[s] = true;
    if (vertex)
      for (DWORD s : kVertexStates) m.rs[s] = true;
  }
  for (DWORD st = 0; st < kMaxStages; ++st)
    for (DWORD t = 1; t < kStageStates; ++t) {
      if (!TssTypeOk(t)) continue;
      bool vertexOnly = t == D3DTSS_TEXCOORDINDEX || t == D3DTSS_TEXTURETRANSFORMFLAGS;
      m.tss[st][t] = all || (pixel && !vertexOnly) || (vertex && vertexOnly);
    }
  if (all || vertex) {
    m.lightSet.assign(m_st.lights.size(), true);
    m.lightEnable.assign(m_st.lights.size(), true);
    m.fvf = true;
  }
  if (all) {
    for (bool& t : m.transform) t = true;
    m.material = m.viewport = m.indices = true;
    for (bool& t : m.textures) t = true;
    for (bool& s : m.streams) s = true;
  }
  if (all || pixel) {
    m.ps = true;
    for (bool& c : m.psConst) c = true;
  }
  CaptureInto(*b);
  const DWORD h = KeepInSlot(m_blocks, std::move(b));
  *token = h;
  if (cs_.on) cs_.Args("%d -> %u", int(type), h);
  EVD3D_RET(D3D_OK);
}

}  // namespace evd3d
