// The Direct3D object: adapters, modes, format checks and device creation,
// answered by the platform of the back end chosen through EVPLAT_D3D8.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "d3d8_device.h"

namespace evd3d {

UINT g_liveObjects = 0;

int NextObjectId() {
  static int next = 0;
  return ++next;
}

void FullCaps(D3DDEVTYPE type, D3DCAPS8* c) {
  std::memset(c, 0, sizeof *c);
  c->DeviceType = type;
  c->Caps2 = D3DCAPS2_CANRENDERWINDOWED | D3DCAPS2_DYNAMICTEXTURES | D3DCAPS2_CANMANAGERESOURCE;
  c->Caps3 = D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD;
  c->PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
  c->CursorCaps = D3DCURSORCAPS_COLOR;
  c->DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY |
               D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_DRAWPRIMITIVES2 |
               D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION |
               D3DDEVCAPS_PUREDEVICE;
  c->PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                         D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_TSSARGTEMP | D3DPMISCCAPS_BLENDOP;
  c->RasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE |
                  D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_ZBIAS | D3DPRASTERCAPS_FOGRANGE |
                  D3DPRASTERCAPS_ZFOG | D3DPRASTERCAPS_COLORPERSPECTIVE | D3DPRASTERCAPS_STRETCHBLTMULTISAMPLE;
  c->ZCmpCaps = c->AlphaCmpCaps = 0xFF;
  c->SrcBlendCaps = c->DestBlendCaps = 0x1FFF;
  c->ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB | D3DPSHADECAPS_ALPHAGOURAUDBLEND |
                 D3DPSHADECAPS_FOGGOURAUD;
  c->TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_PROJECTED |
                   D3DPTEXTURECAPS_MIPMAP;
  c->TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                         D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
  c->TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                          D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV | D3DPTADDRESSCAPS_MIRRORONCE;
  c->LineCaps = D3DLINECAPS_TEXTURE | D3DLINECAPS_ZTEST | D3DLINECAPS_BLEND | D3DLINECAPS_ALPHACMP | D3DLINECAPS_FOG;
  c->MaxTextureWidth = c->MaxTextureHeight = kMaxDimension;
  c->MaxTextureRepeat = 8192;
  c->MaxTextureAspectRatio = kMaxDimension;
  c->MaxAnisotropy = 1;
  c->MaxVertexW = 1e10f;
  c->GuardBandLeft = c->GuardBandTop = -8192.0f;
  c->GuardBandRight = c->GuardBandBottom = 8192.0f;
  c->StencilCaps = 0xFF;
  c->FVFCaps = 8;
  c->TextureOpCaps = 0x03FFFFFF;
  c->MaxTextureBlendStages = kMaxStages;
  c->MaxSimultaneousTextures = kMaxStages;
  c->VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                            D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
  c->MaxActiveLights = kMaxLights;
  c->MaxPointSize = 64.0f;
  c->MaxPrimitiveCount = 0xFFFFF;
  c->MaxVertexIndex = 0xFFFFFF;
  c->MaxStreams = kMaxStreams;
  c->MaxStreamStride = 508;
  c->VertexShaderVersion = D3DVS_VERSION(1, 1);
  c->PixelShaderVersion = D3DPS_VERSION(1, 3);
  c->MaxPixelShaderValue = 1.0f;
}

// ---- call log ---------------------------------------------------------------

void CallScope::Args(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  m_args = buf;
}

bool CallScope::Injected() { return on && RecordTakeFailure(m_method, &injected); }

HRESULT CallScope::Done(HRESULT hr) {
  if (on) {
    std::string line = m_method;
    line += "(" + m_args + ")";
    if (FAILED(hr)) {
      char tail[32];
      std::snprintf(tail, sizeof tail, " = 0x%08X", unsigned(hr));
      line += tail;
    }
    RecordCall(line);
  }
  return hr;
}

// ---- the Direct3D object ------------------------------------------------------

D3D::D3D(Platform* platform) : m_platform(platform), m_id(NextObjectId()) { ++g_liveObjects; }

D3D::~D3D() { --g_liveObjects; }

ULONG D3D::AddRef() { return ++m_ref; }

ULONG D3D::Release() {
  if (m_ref == 0) return 0;
  ULONG r = --m_ref;
  if (r == 0) delete this;
  return r;
}

#define EVD3D_OBJ_BEGIN(name, ...)                      \
  CallScope cs_(m_platform->Recording(), name);         \
  if (cs_.on) cs_.Args(__VA_ARGS__);                    \
  if (cs_.Injected()) return cs_.Done(cs_.injected)

UINT D3D::GetAdapterCount() { return m_platform->AdapterCount(); }

HRESULT D3D::GetAdapterIdentifier(UINT Adapter, DWORD Flags, D3DADAPTER_IDENTIFIER8* p) {
  EVD3D_OBJ_BEGIN("GetAdapterIdentifier", "%u, %u", Adapter, Flags);
  if (Adapter >= m_platform->AdapterCount() || !p)
    return cs_.Done(Fail(D3DERR_INVALIDCALL, "GetAdapterIdentifier", "adapter %u or null record", Adapter));
  std::memset(p, 0, sizeof *p);
  const AdapterInfo& a = m_platform->Adapter(Adapter);
  std::snprintf(p->Driver, sizeof p->Driver, "%s", m_platform->Name());
  std::snprintf(p->Description, sizeof p->Description, "%s", a.description.c_str());
  p->DeviceIdentifier.Data1 = 0x45564433u;  // our own mark
  p->DeviceIdentifier.Data2 = WORD(Adapter);
  return cs_.Done(D3D_OK);
}

UINT D3D::GetAdapterModeCount(UINT Adapter) {
  if (Adapter >= m_platform->AdapterCount()) return 0;
  return UINT(m_platform->Adapter(Adapter).modes.size());
}

HRESULT D3D::EnumAdapterModes(UINT Adapter, UINT Mode, D3DDISPLAYMODE* pMode) {
  if (Adapter >= m_platform->AdapterCount() || !pMode || Mode >= m_platform->Adapter(Adapter).modes.size())
    return Fail(D3DERR_INVALIDCALL, "EnumAdapterModes", "adapter %u mode %u", Adapter, Mode);
  *pMode = m_platform->Adapter(Adapter).modes[Mode];
  return D3D_OK;
}

HRESULT D3D::GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) {
  EVD3D_OBJ_BEGIN("GetAdapterDisplayMode", "%u", Adapter);
  if (Adapter >= m_platform->AdapterCount() || !pMode)
    return cs_.Done(Fail(D3DERR_INVALIDCALL, "GetAdapterDisplayMode", "adapter %u or null record", Adapter));
  *pMode = m_platform->Adapter(Adapter).desktop;
  return cs_.Done(D3D_OK);
}

static bool IsDisplayFormat(D3DFORMAT f) {
  return f == D3DFMT_X8R8G8B8 || f == D3DFMT_A8R8G8B8 || f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5 ||
         f == D3DFMT_A1R5G5B5 || f == D3DFMT_R8G8B8;
}

HRESULT D3D::CheckDeviceType(UINT Adapter, D3DDEVTYPE CheckType, D3DFORMAT DisplayFormat, D3DFORMAT BackBufferFormat,
                             BOOL Windowed) {
  EVD3D_OBJ_BEGIN("CheckDeviceType", "%u, %d, %d, %d, %d", Adapter, int(CheckType), int(DisplayFormat),
                  int(BackBufferFormat), Windowed);
  if (Adapter >= m_platform->AdapterCount() || CheckType < D3DDEVTYPE_HAL || CheckType > D3DDEVTYPE_SW)
    return cs_.Done(Fail(D3DERR_INVALIDCALL, "CheckDeviceType", "adapter %u type %d", Adapter, int(CheckType)));
  if (!m_platform->DeviceTypeAvailable(CheckType)) return cs_.Done(D3DERR_NOTAVAILABLE);
  if (!IsDisplayFormat(DisplayFormat) || !IsDisplayFormat(BackBufferFormat)) return cs_.Done(D3DERR_NOTAVAILABLE);
  if (!m_platform->FormatSupported(CheckType, DisplayFormat, 0) ||
      !m_platform->FormatSupported(CheckType, BackBufferFormat, D3DUSAGE_RENDERTARGET))
    return cs_.Done(D3DERR_NOTAVAILABLE);
  if (Windowed && DisplayFormat != m_platform->Adapter(Adapter).desktop.Format) return cs_.Done(D3DERR_NOTAVAILABLE);
  return cs_.Done(D3D_OK);
}

HRESULT D3D::CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage,
                               D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) {
  EVD3D_OBJ_BEGIN("CheckDeviceFormat", "%u, %d, %d, %u, %d, %d", Adapter, int(DeviceType), int(AdapterFormat), Usage,
                  int(RType), int(CheckFormat));
  if (Adapter >= m_platform->AdapterCount() || DeviceType < D3DDEVTYPE_HAL || DeviceType > D3DDEVTYPE_SW)
    return cs_.Done(Fail(D3DERR_INVALIDCALL, "CheckDeviceFormat", "adapter %u type %d", Adapter, int(DeviceType)));
  if (!m_platform->DeviceTypeAvailable(DeviceType) || !IsDisplayFormat(AdapterFormat))
    return cs_.Done(D3DERR_NOTAVAILABLE);
  bool depth = (Usage & D3DUSAGE_DEPTHSTENCIL) != 0;
  bool ok;
  if (RType != D3DRTYPE_SURFACE && RType != D3DRTYPE_TEXTURE) {
    ok = false;
  } else if (depth) {
    ok = IsDepthFormat(CheckFormat);
  } else if (Usage & D3DUSAGE_RENDERTARGET) {
    ok = IsDisplayFormat(CheckFormat) && CheckFormat != D3DFMT_R8G8B8;
  } else {
    ok = IsKnownColorFormat(CheckFormat);
  }
  if (ok) ok = m_platform->FormatSupported(DeviceType, CheckFormat, Usage);
  return cs_.Done(ok ? D3D_OK : D3DERR_NOTAVAILABLE);
}

HRESULT D3D::CheckDeviceMultiSampleType(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SurfaceFormat, BOOL Windowed,
                                        D3DMULTISAMPLE_TYPE MultiSampleType) {
  EVD3D_OBJ_BEGIN("CheckDeviceMultiSampleType", "%u, %d, %d, %d, %d", Adapter, int(DeviceType), int(SurfaceFormat),
                  Windowed, int(MultiSampleType));
  if (Adapter >= m_platform->AdapterCount())
    return cs_.Done(Fail(D3DERR_INVALIDCALL, "CheckDeviceMultiSampleType", "adapter %u", Adapter));
  // Render targets are single-sampled here.
  return cs_.Done(MultiSampleType == D3DMULTISAMPLE_NONE ? D3D_OK : D3DERR_NOTAVAILABLE);
}

HRESULT D3D::CheckDepthStencilMatch(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
                                    D3DFORMAT RenderTargetFormat, D3DFORMAT DepthStencilFormat) {
  EVD3D_OBJ_BEGIN("CheckDepthStencilMatch", "%u, %d, %d, %d, %d", Adapter, int(DeviceType), int(AdapterFormat),
                  int(RenderTargetFormat), int(DepthStencilFormat));
  if (Adapter >= m_platform->AdapterCount())
    return cs_.Done(Fail(D3DERR_INVALIDCALL, "CheckDepthStencilMatch", "adapter %u", Adapter));
  if (!IsDepthFormat(DepthStencilFormat) || !m_platform->FormatSupported(DeviceType, DepthStencilFormat,
                                                                         D3DUSAGE_DEPTHSTENCIL))
    return cs_.Done(D3DERR_NOTAVAILABLE);
  return cs_.Done(D3D_OK);
}

HRESULT D3D::GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS8* pCaps) {
  EVD3D_OBJ_BEGIN("GetDeviceCaps", "%u, %d", Adapter, int(DeviceType));
  if (Adapter >= m_platform->AdapterCount() || !pCaps || DeviceType < D3DDEVTYPE_HAL || DeviceType > D3DDEVTYPE_SW)
    return cs_.Done(Fail(D3DERR_INVALIDCALL, "GetDeviceCaps", "adapter %u type %d", Adapter, int(DeviceType)));
  if (!m_platform->DeviceTypeAvailable(DeviceType)) return cs_.Done(D3DERR_NOTAVAILABLE);
  m_platform->Caps(DeviceType, pCaps);
  pCaps->AdapterOrdinal = Adapter;
  return cs_.Done(D3D_OK);
}

HRESULT D3D::CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                          D3DPRESENT_PARAMETERS* pp, IDirect3DDevice8** ppDevice) {
  EVD3D_OBJ_BEGIN("CreateDevice", "%u, %d, %s, %u", Adapter, int(DeviceType), hFocusWindow ? "hwnd" : "null",
                  BehaviorFlags);
  if (!ppDevice || !pp) return cs_.Done(Fail(D3DERR_INVALIDCALL, "CreateDevice", "null argument"));
  *ppDevice = nullptr;
  if (Adapter >= m_platform->AdapterCount())
    return cs_.Done(Fail(D3DERR_INVALIDCALL, "CreateDevice", "no adapter %u", Adapter));
  if (DeviceType < D3DDEVTYPE_HAL || DeviceType > D3DDEVTYPE_SW || !m_platform->DeviceTypeAvailable(DeviceType))
    return cs_.Done(Fail(D3DERR_NOTAVAILABLE, "CreateDevice", "device type %d not available", int(DeviceType)));
  DWORD vp = BehaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                              D3DCREATE_MIXED_VERTEXPROCESSING);
  if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
      vp != D3DCREATE_MIXED_VERTEXPROCESSING)
    return cs_.Done(Fail(D3DERR_INVALIDCALL, "CreateDevice", "behaviour 0x%X names no single vertex processing",
                         BehaviorFlags));
  Device* dev = new Device(this, Adapter, DeviceType, hFocusWindow, BehaviorFlags);
  HRESULT hr = dev->Init(*pp);
  if (FAILED(hr)) {
    dev->Release();
    return cs_.Done(hr);
  }
  *ppDevice = dev;
  return cs_.Done(D3D_OK);
}

}  // namespace evd3d

IDirect3D8* Direct3DCreate8(UINT SDKVersion) {
  if (SDKVersion != D3D_SDK_VERSION) {
    evd3d::Log(EVD3D8_LOG_ERROR, "Direct3DCreate8 failed: SDK version %u, this layer is %u", SDKVersion,
               D3D_SDK_VERSION);
    return nullptr;
  }
  const char* kind = std::getenv("EVPLAT_D3D8");
  std::string why;
  evd3d::Platform* p = nullptr;
  if (kind && std::strcmp(kind, "record") == 0) {
    p = evd3d::CreateRecordPlatform(&why);
  } else if (!kind || !*kind || std::strcmp(kind, "gl") == 0) {
    p = evd3d::CreateGlPlatform(&why);
  } else {
    why = std::string("EVPLAT_D3D8 names no back end: ") + kind;
  }
  if (!p) {
    evd3d::Log(EVD3D8_LOG_ERROR, "Direct3DCreate8 failed: %s", why.c_str());
    return nullptr;
  }
  return new evd3d::D3D(p);
}

UINT EvD3D8LiveObjects() { return evd3d::g_liveObjects; }
