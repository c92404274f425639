// The Direct3D 8 device: its log, creation, the framework hooks around the
// platform device's life, the frame, and the window and mode switches.
#include "graph/dx8/evg_device_d3d8.h"

#include <evplat/dxutil/dxutil.h>
#include <evplat/win32/user.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "base/core/ev_smartptr.h"
#include "base/core/ev_str.h"
#include "base/core/ev_var.h"
#include "graph/dx8/evg_buf_mgr_d3d8.h"
#include "graph/dx8/evg_debug_font.h"
#include "graph/dx8/evg_stat_d3d8.h"
#include "graph/dx8/evg_texture_d3d8.h"
#include "graph/evg_image.h"
#include "graph/window.h"
#include "evg_device_d3d8_internal.h"

namespace ev_graph_dx8 {
namespace {

// The "d3d8" category, held while a device exists.
ev_base::SmartPtr<ev_base::EvLog> g_d3d8Log;

void PlatformLogLine(EvD3D8LogLevel level, const char* text) {
  EvgLogD3D8(level == EVD3D8_LOG_ERROR ? EVG_LOG_ERROR : level == EVD3D8_LOG_WARNING ? EVG_LOG_WARN : EVG_LOG_INFO,
             "%s\n", text);
}

// Engine colour-format code of a back-buffer format, or -1.
int32_t DisplayFormatCode(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_A8R8G8B8: return 0;
    case D3DFMT_X8R8G8B8: return 1;
    case D3DFMT_R8G8B8: return 2;
    case D3DFMT_A4R4G4B4: return 3;
    case D3DFMT_A1R5G5B5: return 4;
    case D3DFMT_R5G6B5: return 5;
    case D3DFMT_X1R5G5B5: return 6;
    case D3DFMT_X4R4G4B4: return 7;
    default: return -1;
  }
}

}  // namespace

ev_base::EvLog* EvgD3D8Log() { return g_d3d8Log.Get(); }

void EvgLogD3D8(EvgLogLevel level, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  ev_base::EvLog* log = g_d3d8Log.Get();
  if (!log && EvGetBase()) log = EvGetBase()->GetRootLog();
  if (!log) return;
  if (level == EVG_LOG_ERROR)
    log->Error("%s", text);
  else if (level == EVG_LOG_WARN)
    log->Warn("%s", text);
  else
    log->Info("%s", text);
}

const char* EvgD3DFormatName(D3DFORMAT f, bool full) {
  const char* name = nullptr;
  switch (f) {
#define EVG_FMT(x) \
  case D3DFMT_##x: name = "D3DFMT_" #x; break;
    EVG_FMT(R8G8B8) EVG_FMT(A8R8G8B8) EVG_FMT(X8R8G8B8) EVG_FMT(R5G6B5) EVG_FMT(X1R5G5B5) EVG_FMT(A1R5G5B5)
    EVG_FMT(A4R4G4B4) EVG_FMT(R3G3B2) EVG_FMT(A8) EVG_FMT(A8R3G3B2) EVG_FMT(X4R4G4B4) EVG_FMT(A2B10G10R10)
    EVG_FMT(G16R16) EVG_FMT(A8P8) EVG_FMT(P8) EVG_FMT(L8) EVG_FMT(A8L8) EVG_FMT(A4L4) EVG_FMT(V8U8)
    EVG_FMT(L6V5U5) EVG_FMT(X8L8V8U8) EVG_FMT(Q8W8V8U8) EVG_FMT(V16U16) EVG_FMT(W11V11U10) EVG_FMT(A2W10V10U10)
    EVG_FMT(UYVY) EVG_FMT(YUY2) EVG_FMT(DXT1) EVG_FMT(DXT2) EVG_FMT(DXT3) EVG_FMT(DXT4) EVG_FMT(DXT5)
    EVG_FMT(D16_LOCKABLE) EVG_FMT(D32) EVG_FMT(D15S1) EVG_FMT(D24S8) EVG_FMT(D16) EVG_FMT(D24X8)
    EVG_FMT(D24X4S4) EVG_FMT(VERTEXDATA) EVG_FMT(INDEX16) EVG_FMT(INDEX32)
#undef EVG_FMT
    default:
      return "Unknown format";
  }
  return full ? name : name + 7;
}

EV_OBJECT_IMPLEMENT(EvgDeviceD3D8, ev_graph::EvgDevice, 0, nullptr)

EvgDeviceD3D8::EvgDeviceD3D8()
    : m_hRenderWnd(nullptr),
      m_hRenderFullWnd(nullptr),
      m_bSeparateFullWnd(false),
      m_aRenderStates{},
      m_dwLastVertexFormat(0xFFFFFFFFu),
      m_fDeviceTime(0.0f),
      m_fDeviceElapsed(0.0f),
      m_abStatSwitches{},
      m_dwUploadVertexBytes(0),
      m_dwUploadIndexBytes(0),
      m_pCurrentVertexEntry(nullptr),
      m_pCurrentIndexEntry(nullptr),
      m_bDynamicTexturesSupported(true),
      m_bTextureAlphaSupported(true),
      m_bHasFocus(false),
      m_pDebugFont(new EvgDebugFont("Courier New", 10, EvgDebugFont::FONT_BOLD)),
      m_pDebugLines(new EvgDebugLines()),
      m_pOpeningFilesVar(nullptr),
      m_pSavedColorSurface(nullptr),
      m_pSavedDepthSurface(nullptr),
      m_dwPostBackId(0),
      m_dwPostFrontId(0),
      m_dwGlowShader(0),
      m_dwTintShader(0),
      m_bPostActive(false),
      m_iFrameRedrawMode(0),
      m_bOverdrawFrame(false),
      m_pRedrawImage(nullptr),
      m_dwRedrawImageSize(0),
      m_fOverdrawPercent(0.0f) {
  g_d3d8Log = ev_base::SmartPtr<ev_base::EvLog>();
  if (EvGetBase() && EvGetBase()->GetRootLog()) g_d3d8Log = EvGetBase()->GetRootLog()->GetChild("d3d8");
  EvD3D8SetLogHook(PlatformLogLine);
  std::strcpy(m_szName, "DeviceDX8");
  m_pTextures = new EvgTextureDev();
  m_iNormalCullMode = D3DCULL_CW;
  m_dwPlatformVertexFormat = D3DFVF_XYZ;
  m_iVertexStride = 12;
  m_bUseDepthBuffer = true;
}

EvgDeviceD3D8::~EvgDeviceD3D8() {
  try {
    ReleasePools();
  } catch (const char*) {
    // A destructor cannot pass the failure on; the log already has it.
  }
  delete[] m_pRedrawImage;
  m_pRedrawImage = nullptr;
  delete m_pTextures;
  m_pTextures = nullptr;
  delete m_pDebugFont;
  m_pDebugFont = nullptr;
  delete m_pDebugLines;
  m_pDebugLines = nullptr;
  EvD3D8SetLogHook(nullptr);
  g_d3d8Log = ev_base::SmartPtr<ev_base::EvLog>();
}

void EvgDeviceD3D8::ReleasePools() {
  auto* vb = static_cast<EvRenderStreamD3d*>(m_pVertexStreams);
  auto* ib = static_cast<EvRenderStreamD3d*>(m_pIndexStreams);
  m_pVertexStreams = m_pIndexStreams = nullptr;
  m_pCurrentVertexEntry = m_pCurrentIndexEntry = nullptr;
  for (EvRenderStreamD3d* pool : {vb, ib}) {
    if (!pool) continue;
    pool->ReleaseFixedStreams();
    delete pool;
  }
}

D3DVertexStreamManager* EvgDeviceD3D8::GetVertexStreamManager() const {
  return static_cast<D3DVertexStreamManager*>(m_pVertexStreams);
}
D3DIndexStreamManager* EvgDeviceD3D8::GetIndexStreamManager() const {
  return static_cast<D3DIndexStreamManager*>(m_pIndexStreams);
}
EvgTextureDev* EvgDeviceD3D8::GetTextureDev() const { return static_cast<EvgTextureDev*>(m_pTextures); }

// ---- start-up and shut-down ---------------------------------------------------------------

bool EvgDeviceD3D8::Init(ev_base::EvIni& ini) {
  if (!EvgDevice::Init(ini)) return false;
  ev_base::EvSystemInfoImplWin32::SetDisplayFactsSource(EvgD3D8DisplayFacts);
  if (ev_base::EvEventBroadcast* b = GetEventBroadcast()) {
    b->Subscribe(&g_evWindowSetFocus, this, EV_HANDLER(&EvgDeviceD3D8::HSetFocus));
    b->Subscribe(&g_evWindowKillFocus, this, EV_HANDLER(&EvgDeviceD3D8::HKillFocus));
  }
  if (EvGetBase()) {
    EvBase::GetVarRoot().Register(m_pStatGraphVar);
    EvBase::GetVarRoot().Register(m_pStatRenderVar);
  }
  return true;
}

void EvgDeviceD3D8::Shutdown() {
  ev_base::EvSystemInfoImplWin32::SetDisplayFactsSource(nullptr);
  EvgDevice::Shutdown();
  delete m_pTextures;
  m_pTextures = nullptr;
}

bool EvgD3D8DisplayFacts(ev_base::EvDisplayFacts* facts) {
  if (!facts) return false;
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  if (!d3d) return false;
  const UINT count = d3d->GetAdapterCount();
  for (UINT i = 0; i < count; ++i) {
    D3DADAPTER_IDENTIFIER8 id;
    D3DDISPLAYMODE mode;
    if (FAILED(d3d->GetAdapterIdentifier(i, 0, &id)) || FAILED(d3d->GetAdapterDisplayMode(i, &mode)))
      continue;
    // Each adapter overwrites the one before: the last one's facts remain.
    EvStr::Copynz(facts->m_szDescription, id.Description, int(sizeof facts->m_szDescription));
    EvStr::Copynz(facts->m_szDriver, id.Driver, int(sizeof facts->m_szDriver));
    facts->m_iWidth = static_cast<int>(mode.Width);
    facts->m_iHeight = static_cast<int>(mode.Height);
    facts->m_iRefreshRate = static_cast<int>(mode.RefreshRate);
    facts->m_iFormat = static_cast<int>(mode.Format);
    facts->m_bHasAdapter = true;
  }
  d3d->Release();
  return true;
}

void EvgDeviceD3D8::HSetFocus(ev_graph::EvWindow*, ev_graph::EvWindow*) {
  const ev_graph::EvgDisplaySlot& slot = GetDisplaySlot(m_iCurrentSlot);
  if (slot.fullscreen) ChangeDisplayMode(slot);
}

void EvgDeviceD3D8::HKillFocus(ev_graph::EvWindow* window, ev_graph::EvWindow*) {
  const ev_graph::EvgDisplaySlot& slot = GetDisplaySlot(m_iCurrentSlot);
  if (!slot.fullscreen) return;
  ResumeDefaultDisplayMode();
  if (window && window->GetHandle()) ShowWindow(window->GetHandle(), SW_MINIMIZE);
}

bool EvgDeviceD3D8::CreateDevice() {
  if (!m_hInstance) m_hInstance = GetModuleHandleA(nullptr);

  // A second creation starts from fresh pools.
  ReleasePools();
  auto* vb = new D3DVertexStreamManager(this);
  m_pVertexStreams = vb;
  const uint32_t vbSizes[EVG_VB_FIXED_STREAMS] = {EVG_VB_FIXED_SIZE, EVG_VB_FIXED_SIZE, EVG_VB_FIXED_SIZE,
                                                  EVG_VB_FIXED_SIZE};
  if (!vb->Init(EVG_VB_FIXED_STREAMS, vbSizes, 0, 0)) {
    EvgLogD3D8(EVG_LOG_ERROR, "Create VB FAILED.\n");
    return false;
  }
  auto* ib = new D3DIndexStreamManager(this);
  m_pIndexStreams = ib;
  const uint32_t ibSizes[EVG_IB_FIXED_STREAMS] = {EVG_IB_FIXED_SIZE, EVG_IB_FIXED_SIZE, EVG_IB_FIXED_SIZE,
                                                  EVG_IB_FIXED_SIZE};
  if (!ib->Init(EVG_IB_FIXED_STREAMS, ibSizes, 0, 0)) {
    EvgLogD3D8(EVG_LOG_ERROR, "Create IB FAILED.\n");
    return false;
  }

  ev_graph::EvWindow* renderWindow = GetSlotWindow(0);
  ev_graph::EvWindow* fullWindow = GetSlotWindow(2);
  m_hRenderWnd = renderWindow ? renderWindow->GetHandle() : nullptr;
  m_hRenderFullWnd = fullWindow ? fullWindow->GetHandle() : nullptr;
  EV_ASSERT(m_hRenderWnd || m_hRenderFullWnd);
  m_hWnd = m_hRenderWnd;
  m_hWndFocus = m_hRenderWnd;
  m_bSeparateFullWnd = fullWindow != nullptr;

  if (FAILED(CD3DApplication::Create(static_cast<HINSTANCE>(m_hInstance)))) {
    EvgLogD3D8(EVG_LOG_ERROR, "Create D3D Device FAILED.\n");
    return false;
  }
  GetTextureDev()->SetDevice(m_pd3dDevice, this);
  return true;
}

bool EvgDeviceD3D8::DestroyDevice() {
  ReleaseEnvironment();
  ReleasePools();
  if (EvgTextureDev* t = GetTextureDev()) t->SetDevice(nullptr, this);
  return true;
}

// ---- framework hooks ------------------------------------------------------------------------

HRESULT EvgDeviceD3D8::ConfirmBehavior(D3DCAPS8* caps, DWORD behavior, D3DFORMAT) {
  if (behavior & D3DCREATE_PUREDEVICE) return E_FAIL;
  if (!(caps->Caps2 & D3DCAPS2_DYNAMICTEXTURES)) m_bDynamicTexturesSupported = false;
  if (!(caps->TextureCaps & (D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_ALPHAPALETTE))) {
    m_bTextureAlphaSupported = false;
    return E_FAIL;
  }
  return S_OK;
}

HRESULT EvgDeviceD3D8::AdjustWindowStyle() {
  if (!m_bSeparateFullWnd) return CD3DApplication::AdjustWindowStyle();
  if (m_bWindowed) {
    if (m_hRenderFullWnd) ShowWindow(m_hRenderFullWnd, SW_HIDE);
    m_hWnd = m_hRenderWnd;
  } else {
    if (IsIconic(m_hRenderFullWnd)) ShowWindow(m_hRenderFullWnd, SW_RESTORE);
    ShowWindow(m_hRenderFullWnd, SW_SHOW);
    m_hWnd = m_hRenderFullWnd;
  }
  return S_OK;
}

bool EvgDeviceD3D8::OnErrorMessage(const char* text, int) {
  char message[2 * D3DAPP_ERROR_TEXT_SIZE + 64];
  std::snprintf(message, sizeof message, "%s", text ? text : "");
  if (std::strncmp(message, "This sample requires functionality that is", 42) == 0) {
    if (!m_bDynamicTexturesSupported)
      std::strncat(message, "\nNot supported dynamic texture", sizeof message - std::strlen(message) - 1);
    if (!m_bTextureAlphaSupported)
      std::strncat(message, "\nNot supported texture alpha", sizeof message - std::strlen(message) - 1);
  }
  ReportError(message);
  return true;
}

HRESULT EvgDeviceD3D8::OnDeviceCreated() {
  if (m_pDebugFont) m_pDebugFont->InitDeviceObjects(m_pd3dDevice);
  FireDeviceCreate();
  return S_OK;
}

void EvgDeviceD3D8::OnReadCaps() {
  for (int32_t i = 0; i < ev_graph::EVGRS_COUNT; ++i) {
    DWORD value = 0;
    m_pd3dDevice->GetRenderState(kRenderStateMap[i], &value);
    m_aRenderStates[i].value = value;
  }

  const D3DCAPS8& c = m_d3dCaps;
  ev_graph::EvgDeviceAbility& a = m_Ability;
  a.iFullscreenAntialias = (c.RasterCaps & D3DPRASTERCAPS_STRETCHBLTMULTISAMPLE) ? 0 : 1;
  a.iMaxTextureWidth = static_cast<int32_t>(c.MaxTextureWidth);
  a.iMaxTextureHeight = static_cast<int32_t>(c.MaxTextureHeight);
  a.iMaxMultiTextures = static_cast<int32_t>(c.MaxSimultaneousTextures);
  a.iMaxBlendStages = static_cast<int32_t>(c.MaxTextureBlendStages);
  a.bSquareTexturesOnly = (c.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) ? 1 : 0;
  a.bBumpEnvMap = (c.TextureOpCaps & D3DTEXOPCAPS_BUMPENVMAP) ? 1 : 0;
  a.bBumpMap = a.bBumpEnvMap;
  a.bLuminanceBumpMap = (c.TextureOpCaps & D3DTEXOPCAPS_BUMPENVMAPLUMINANCE) ? 1 : 0;
  a.bDotProduct3 = (c.TextureOpCaps & D3DTEXOPCAPS_DOTPRODUCT3) ? 1 : 0;
  a.bMultiplyAdd = (c.TextureOpCaps & D3DTEXOPCAPS_MULTIPLYADD) ? 1 : 0;
  a.bDynamicTextures = (c.Caps2 & D3DCAPS2_DYNAMICTEXTURES) ? 1 : 0;
  a.bBorderAddress = (c.TextureAddressCaps & D3DPTADDRESSCAPS_BORDER) ? 1 : 0;
  a.bClampAddress = (c.TextureAddressCaps & D3DPTADDRESSCAPS_CLAMP) ? 1 : 0;
  a.bWrapAddress = (c.TextureAddressCaps & D3DPTADDRESSCAPS_WRAP) ? 1 : 0;
  a.bMipMap = (c.TextureCaps & D3DPTEXTURECAPS_MIPMAP) ? 1 : 0;
  a.bTempArgument = (c.PrimitiveMiscCaps & D3DPMISCCAPS_TSSARGTEMP) ? 1 : 0;
  a.iMaxPrimitiveCount = static_cast<int32_t>(c.MaxPrimitiveCount);
  a.iMaxVertexIndex = static_cast<int32_t>(c.MaxVertexIndex);
  a.iMaxStreams = static_cast<int32_t>(c.MaxStreams);
  a.iMaxStreamStride = static_cast<int32_t>(c.MaxStreamStride);
  a.iVertexShaderMajor = static_cast<int16_t>(D3DSHADER_VERSION_MAJOR(c.VertexShaderVersion));
  a.iVertexShaderMinor = static_cast<int16_t>(D3DSHADER_VERSION_MINOR(c.VertexShaderVersion));
  a.bVertexShader = a.iVertexShaderMajor >= 1 ? 1 : 0;
  a.iPixelShaderMajor = static_cast<int16_t>(D3DSHADER_VERSION_MAJOR(c.PixelShaderVersion));
  a.iPixelShaderMinor = static_cast<int16_t>(D3DSHADER_VERSION_MINOR(c.PixelShaderVersion));
  a.bPixelShader = a.iPixelShaderMajor >= 1 ? 1 : 0;
  // Pictures are fitted to what this device takes.
  EvImage_SetDeviceLimits(a.iMaxTextureWidth, a.iMaxTextureHeight, a.bSquareTexturesOnly != 0);
  for (int32_t s = 0; s < ev_graph::EVG_MAX_TEXTURE_STAGES; ++s) m_aiStageAvailable[s] = s < a.iMaxMultiTextures ? 1 : 0;

  EvgLogD3D8(EVG_LOG_INFO, "----- Device: %s ----------\n", m_strDeviceStats);
  EvgLogD3D8(EVG_LOG_INFO, "    Maximum texture size: %dx%d\n", a.iMaxTextureWidth, a.iMaxTextureHeight);
  EvgLogD3D8(EVG_LOG_INFO, "    Maximum number of texture stages: %d\n", a.iMaxMultiTextures);
  if (a.bVertexShader)
    EvgLogD3D8(EVG_LOG_INFO, "    Vertex shader version = '%d.%d'\n", a.iVertexShaderMajor, a.iVertexShaderMinor);
  else
    EvgLogD3D8(EVG_LOG_INFO, "    Unsupported vertex shader.\n");
  if (a.bPixelShader)
    EvgLogD3D8(EVG_LOG_INFO, "    Pixel shader version = '%d.%d'\n", a.iPixelShaderMajor, a.iPixelShaderMinor);
  else
    EvgLogD3D8(EVG_LOG_INFO, "    Unsupported pixel shader.\n");
  struct Missing {
    bool missing;
    const char* text;
  } const lines[] = {
      {a.bSquareTexturesOnly != 0, "    All textures must be square.\n"},
      {!a.bDynamicTextures, "    Unsupported dynamic textures.\n"},
      {!a.bBumpEnvMap, "    Unsupported D3DTOP_BUMPENVMAP.\n"},
      {!a.bDotProduct3, "    Unsupported D3DTEXOPCAPS_DOTPRODUCT3.\n"},
      {!a.bMultiplyAdd, "    Unsupported D3DTEXOPCAPS_MULTIPLYADD.\n"},
      {!a.bMipMap, "    Unsupported D3DPTEXTURECAPS_MIPMAP.\n"},
      {!a.bBorderAddress, "    Unsupported coordinates border mode.\n"},
      {!a.bClampAddress, "    Unsupported coordinates clamp mode.\n"},
      {!a.bWrapAddress, "    Unsupported coordinates wrap mode.\n"},
      {a.iFullscreenAntialias == 0, "    Unsupported fullscrene antialiasing.\n"},
      {!(c.RasterCaps & D3DPRASTERCAPS_FOGRANGE), "    Unsupported fog range.\n"},
      {!(c.RasterCaps & D3DPRASTERCAPS_FOGTABLE), "    Unsupported fog table.\n"},
      {!(c.RasterCaps & D3DPRASTERCAPS_FOGVERTEX), "    Unsupported fog vertex.\n"},
  };
  for (const Missing& m : lines)
    if (m.missing) EvgLogD3D8(EVG_LOG_INFO, "%s", m.text);

  // Filters the device cannot do fall back to what it can; the next restore
  // applies the lowered values.
  const DWORD f = c.TextureFilterCaps;
  if (!(f & D3DPTFILTERCAPS_MAGFLINEAR)) {
    EvgLogD3D8(EVG_LOG_INFO, "    Unsupported D3DPTFILTERCAPS_MAGFLINEAR.\n");
    m_iMagFilter = 1;
    if (!(f & D3DPTFILTERCAPS_MAGFPOINT)) {
      EvgLogD3D8(EVG_LOG_INFO, "    Unsupported D3DPTFILTERCAPS_MAGFPOINT.\n");
      m_iMagFilter = 0;
    }
  }
  if (!(f & D3DPTFILTERCAPS_MINFLINEAR)) {
    EvgLogD3D8(EVG_LOG_INFO, "    Unsupported D3DPTFILTERCAPS_MINFLINEAR.\n");
    m_iMinFilter = 1;
    if (!(f & D3DPTFILTERCAPS_MINFPOINT)) {
      EvgLogD3D8(EVG_LOG_INFO, "    Unsupported D3DPTFILTERCAPS_MINFPOINT.\n");
      m_iMinFilter = 0;
    }
  }
  if (f & D3DPTFILTERCAPS_MIPFLINEAR) return;
  EvgLogD3D8(EVG_LOG_INFO, "    Unsupported D3DPTFILTERCAPS_MIPFLINEAR.\n");
  m_iMipFilter = 1;
  if (!(f & D3DPTFILTERCAPS_MIPFPOINT)) {
    EvgLogD3D8(EVG_LOG_INFO, "    Unsupported D3DPTFILTERCAPS_MIPFPOINT.\n");
    m_iMipFilter = 0;
  }
}

bool EvgDeviceD3D8::FillTextureFormats() {
  EvgTextureDev* textures = GetTextureDev();
  if (!textures) return false;
  textures->SetDevice(m_pd3dDevice, this);
  textures->ResetFormats();
  const D3DDeviceInfo& device = CurrentDeviceInfo();
  const D3DFORMAT adapterFormat = m_bWindowed ? CurrentAdapter().d3ddmDesktop.Format : CurrentMode().Format;
  const bool hal = device.DeviceType == D3DDEVTYPE_HAL;
  for (int32_t code = 0; code < EvgTextureDev::DEVICE_FORMATS; ++code) {
    bool supported = true;
    if (hal)
      supported = SUCCEEDED(m_pD3D->CheckDeviceFormat(m_dwAdapter, device.DeviceType, adapterFormat, 0,
                                                      D3DRTYPE_TEXTURE, EvgTextureDev::PlatformFormat(code)));
    textures->SetFormatSupported(code, supported);
  }
  // DDS pictures stay compressed when the hardware takes DXT5 textures.
  EvImageCodec_KeepCompressed =
      !hal || SUCCEEDED(m_pD3D->CheckDeviceFormat(m_dwAdapter, device.DeviceType, adapterFormat, 0, D3DRTYPE_TEXTURE,
                                                  D3DFMT_DXT5))
          ? 1
          : 0;
  return textures->SelectTextureFormats(m_iDisplayBits);
}

HRESULT EvgDeviceD3D8::OnDeviceReset() {
  m_iDisplayWidth = static_cast<int32_t>(m_d3dsdBackBuffer.Width);
  m_iDisplayHeight = static_cast<int32_t>(m_d3dsdBackBuffer.Height);
  DEVMODEA desktop;
  std::memset(&desktop, 0, sizeof desktop);
  desktop.dmSize = sizeof desktop;
  m_iDisplayRefresh =
      EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &desktop) ? static_cast<int32_t>(desktop.dmDisplayFrequency) : 0;

  int32_t code = DisplayFormatCode(m_d3dsdBackBuffer.Format);
  if (code < 0) {
    EvgLogD3D8(EVG_LOG_ERROR, "Backbuffer unsupport format '%s'\n", EvgD3DFormatName(m_d3dsdBackBuffer.Format));
    return E_FAIL;
  }
  m_iDisplayFormat = code;
  m_iDisplayBits = static_cast<int32_t>(FormatBits(m_d3dsdBackBuffer.Format));

  SetMaterial(m_material);

  if (!FillTextureFormats()) return E_FAIL;
  const EvgTextureFormat* render = GetTextureDev()->opaqueFormat;
  int32_t renderCode = render ? render->code : -1;
  if (renderCode != 0 && renderCode != 1 && renderCode != 5 && renderCode != 6) {
    EvgLogD3D8(EVG_LOG_ERROR, "Device unsupport any RenderTarget format\n");
    return E_FAIL;
  }

  const bool software = (m_dwCreateFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0;
  for (EvRenderStreamD3d* pool : {static_cast<EvRenderStreamD3d*>(m_pVertexStreams),
                                  static_cast<EvRenderStreamD3d*>(m_pIndexStreams)}) {
    if (!pool) continue;
    pool->SetSoftwareProcessing(software);
    try {
      if (!pool->HasFixedStreams()) pool->CreateFixedStreams();
    } catch (const char* text) {
      // A reset that cannot make its buffers fails like any other reset.
      EvgLogD3D8(EVG_LOG_ERROR, "%s\n", text);
      return E_FAIL;
    }
  }
  FireDeviceReset();
  if (m_pDebugFont) m_pDebugFont->RestoreDeviceObjects();
  ReapplySamplerStates();

  ResetRenderStateCache();
  m_pd3dDevice->SetRenderState(D3DRS_FOGENABLE, m_dwFogEnabled ? TRUE : FALSE);
  m_pd3dDevice->SetRenderState(D3DRS_FOGCOLOR, m_dwFogColor);
  m_pd3dDevice->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
  m_pd3dDevice->SetRenderState(D3DRS_FOGSTART, FloatBits(m_fFogStart));
  m_pd3dDevice->SetRenderState(D3DRS_FOGEND, FloatBits(m_fFogEnd));
  m_pd3dDevice->SetRenderState(D3DRS_TEXTUREFACTOR, m_renderParamCache.textureFactor);
  m_pd3dDevice->SetVertexShader(m_dwPlatformVertexFormat);
  return S_OK;
}

HRESULT EvgDeviceD3D8::OnDeviceLost() {
  FireDeviceLost();
  ReleaseSavedSurfaces();
  // A bound buffer holds a reference of its own: the ring could not go, and
  // the reset would find it alive.
  if (m_pd3dDevice) {
    const UINT streams = std::min<UINT>(m_d3dCaps.MaxStreams, 16);
    for (UINT s = 0; s < streams; ++s) m_pd3dDevice->SetStreamSource(s, nullptr, 0);
    m_pd3dDevice->SetIndices(nullptr, 0);
  }
  for (EvRenderStreamD3d* pool : {static_cast<EvRenderStreamD3d*>(m_pVertexStreams),
                                  static_cast<EvRenderStreamD3d*>(m_pIndexStreams)})
    if (pool) pool->ReleaseFixedStreams();
  m_pCurrentVertexEntry = m_pCurrentIndexEntry = nullptr;
  ReleasePostEffects(false);
  if (m_pDebugFont) m_pDebugFont->InvalidateDeviceObjects();
  return S_OK;
}

HRESULT EvgDeviceD3D8::OnDeviceDestroyed() {
  ReleaseSavedSurfaces();
  ReleasePostEffects(true);
  if (m_pDebugFont) m_pDebugFont->DeleteDeviceObjects();
  FireDeviceDestroy();
  return S_OK;
}

HRESULT EvgDeviceD3D8::OnFrameMove() {
  EvgTimedSection timed(EVGC_GTICK);
  FireFrameMove(m_fDeviceElapsed);
  return S_OK;
}

// ---- frames --------------------------------------------------------------------------------

int EvgDeviceD3D8::Tick() {
  float t = DXUtil_Timer(TIMER_GETAPPTIME);
  float dt = DXUtil_Timer(TIMER_GETELAPSEDTIME);
  const bool step = !m_bFrameMoving && m_bSingleStep;
  if (dt <= 0.0f && !step) return 0;
  if (dt > 0.0f && !m_bFrameMoving && !m_bSingleStep) return 0;
  m_fDeviceTime = t;
  m_fDeviceElapsed = dt;
  m_fTime = t;
  m_fElapsedTime = dt;
  HRESULT hr = OnFrameMove();
  if (FAILED(hr)) return hr;
  m_bSingleStep = false;
  return 0;
}

void EvgDeviceD3D8::UpdateTime() { m_fDeviceTime = DXUtil_Timer(TIMER_GETAPPTIME); }

int EvgDeviceD3D8::RenderScene() {
  // While the framework is not ready (no device, or a switch under way)
  // nothing is drawn.
  if (!m_pd3dDevice || !m_bReady) return 0;
  HRESULT hr = RenderFrame();
  if (FAILED(hr)) {
    EvgLogD3D8(EVG_LOG_ERROR, "D3D8::RenderScene error.\n");
    if (m_hRenderWnd) PostMessageW(m_hRenderWnd, WM_CLOSE, 0, 0);
  }
  return hr;
}

HRESULT EvgDeviceD3D8::OnRender() {
  if (FAILED(m_pd3dDevice->BeginScene())) return S_OK;
  EvgRollCounters();
  m_iPrimitivesDrawn = 0;
  m_dwUploadVertexBytes = m_dwUploadIndexBytes = 0;
  if (auto* vb = GetVertexStreamManager()) vb->m_dwSwitchCount = 0;
  if (auto* ib = GetIndexStreamManager()) ib->m_dwSwitchCount = 0;
  PreparePostEffects();

  DWORD flags = D3DCLEAR_TARGET;
  if (m_iRenderTargetStackSize == 0 || m_aRenderTargetDepth[m_iRenderTargetStackSize - 1] != 0)
    flags |= D3DCLEAR_ZBUFFER;
  HRESULT hr;
  {
    EvgTimedSection timed(EVGC_CLEAR);
    hr = m_pd3dDevice->Clear(0, nullptr, flags, m_dwClearColor, 1.0f, 0);
  }
  if (FAILED(hr)) {
    // The scene is closed so that a later reset finds the device outside it.
    m_pd3dDevice->EndScene();
    return ReportFrameworkError(hr, MSGERR_APPMUSTEXIT);
  }

  FireRenderBegin();
  FireRenderScene();
  FireRenderEnd();
  if (m_iClearDepthAfterRender) {
    {
      EvgTimedSection timed(EVGC_CLEAR);
      m_pd3dDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    }
    FireRenderClearZ();
  }
  AddStatisticsText();
  DrawDebugLines();
  m_pd3dDevice->EndScene();
  return S_OK;
}

// ---- switches and modes ----------------------------------------------------------------------

bool EvgDeviceD3D8::ResetDevice(bool fullscreen, int32_t width, int32_t height, int32_t bits) {
  EvgLogD3D8(EVG_LOG_INFO, "Device reset %s: %dx%dx%d\n", fullscreen ? "Fullscreen" : "Window", width, height, bits);
  if (!m_pd3dDevice) return false;
  if (fullscreen == !m_bWindowed && static_cast<UINT>(width) == m_d3dsdBackBuffer.Width &&
      static_cast<UINT>(height) == m_d3dsdBackBuffer.Height) {
    if (m_bWindowed) return true;
    if (static_cast<DWORD>(bits) == FormatBits(m_d3dsdBackBuffer.Format)) return true;
  }
  if (fullscreen) {
    if (!SetFullscreenMode(width, height, bits)) {
      EvgLogD3D8(EVG_LOG_ERROR, "Unsupport fullscreen mode(%dx%dx%d).\n", width, height, bits);
      return false;
    }
  } else if (!m_bWindowed && !CurrentDeviceInfo().bCanDoWindowed) {
    return SUCCEEDED(ForceWindowMode());
  }

  m_bReady = false;
  m_bWindowed = !fullscreen;
  CurrentDeviceInfo().bWindowed = m_bWindowed ? TRUE : FALSE;
  AdjustWindowStyle();

  if (m_bWindowed) {
    RECT rc;
    GetClientRect(m_hWnd, &rc);
    POINT topLeft{rc.left, rc.top};
    ClientToScreen(m_hWnd, &topLeft);
    rc.left = topLeft.x;
    rc.top = topLeft.y;
    rc.right = rc.left + width;
    rc.bottom = rc.top + height;
    AdjustWindowRect(&rc, m_dwWindowStyle, FALSE);
    if (rc.left < 0) {
      rc.right -= rc.left;
      rc.left = 0;
    }
    if (rc.top < 0) {
      rc.bottom -= rc.top;
      rc.top = 0;
    }
    MoveWindow(m_hWnd, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
    GetWindowRect(m_hWnd, &m_rcWindowBounds);
    GetClientRect(m_hWnd, &m_rcWindowClient);
  }

  const D3DDeviceInfo& device = CurrentDeviceInfo();
  const D3DModeInfo& mode = CurrentMode();
  m_d3dpp.Windowed = m_bWindowed ? TRUE : FALSE;
  m_d3dpp.MultiSampleType = m_bWindowed ? device.MultiSampleTypeWindowed : device.MultiSampleTypeFullscreen;
  m_d3dpp.AutoDepthStencilFormat = mode.DepthStencilFormat;
  m_d3dpp.hDeviceWindow = m_hWnd;
  if (m_bWindowed) {
    m_d3dpp.BackBufferWidth = static_cast<UINT>(m_rcWindowClient.right - m_rcWindowClient.left);
    m_d3dpp.BackBufferHeight = static_cast<UINT>(m_rcWindowClient.bottom - m_rcWindowClient.top);
    m_d3dpp.BackBufferFormat = CurrentAdapter().d3ddmDesktop.Format;
  } else {
    m_d3dpp.BackBufferWidth = mode.Width;
    m_d3dpp.BackBufferHeight = mode.Height;
    m_d3dpp.BackBufferFormat = mode.Format;
  }

  if (FAILED(ResetEnvironment())) return m_bWindowed ? SUCCEEDED(ForceWindowMode()) : false;
  if (m_bWindowed)
    SetWindowPos(m_hWnd, HWND_NOTOPMOST, m_rcWindowBounds.left, m_rcWindowBounds.top,
                 m_rcWindowBounds.right - m_rcWindowBounds.left, m_rcWindowBounds.bottom - m_rcWindowBounds.top,
                 SWP_SHOWWINDOW);
  m_bReady = true;
  return true;
}

bool EvgDeviceD3D8::ToggleFullscreen() { return m_pd3dDevice && SUCCEEDED(ToggleWindowMode()); }

bool EvgDeviceD3D8::SetFullscreenMode(int32_t width, int32_t height, int32_t bits) {
  if (m_dwNumAdapters == 0 || width <= 0 || height <= 0 || bits <= 0) return false;
  return FindFullscreenMode(static_cast<DWORD>(width), static_cast<DWORD>(height), static_cast<DWORD>(bits));
}

int32_t EvgDeviceD3D8::EnumDisplayModes(ev_graph::EvgDisplayMode* out, int32_t maxCount) {
  if (!m_pD3D || m_dwNumAdapters == 0) return 0;
  const int32_t capacity = maxCount <= 0 ? 268435455 : maxCount;
  const D3DDeviceInfo& device = CurrentDeviceInfo();
  const UINT adapterModes = m_pD3D->GetAdapterModeCount(m_dwAdapter);
  int32_t written = 0;
  for (DWORD m = 0; m < device.dwNumModes && static_cast<int32_t>(m) < capacity; ++m) {
    const D3DModeInfo& mode = device.modes[m];
    for (UINT k = 0; k < adapterModes; ++k) {
      D3DDISPLAYMODE dm;
      if (FAILED(m_pD3D->EnumAdapterModes(m_dwAdapter, k, &dm))) continue;
      if (dm.Width != mode.Width || dm.Height != mode.Height || dm.Format != mode.Format) continue;
      if (written >= capacity) continue;
      if (out) {
        out[written].width = static_cast<int32_t>(dm.Width);
        out[written].height = static_cast<int32_t>(dm.Height);
        out[written].bits = static_cast<int32_t>(FormatBits(dm.Format));
        out[written].refresh = static_cast<int32_t>(dm.RefreshRate);
      }
      ++written;
    }
  }
  return written;
}

int32_t EvgDeviceD3D8::OnWindowResized() {
  if (!m_pd3dDevice || !m_hWnd) return 0;
  RECT window, client;
  GetWindowRect(m_hWnd, &window);
  GetClientRect(m_hWnd, &client);
  m_rcWindowBounds = window;
  if (client.right - client.left == m_rcWindowClient.right - m_rcWindowClient.left &&
      client.bottom - client.top == m_rcWindowClient.bottom - m_rcWindowClient.top)
    return 0;
  m_rcWindowClient = client;
  m_d3dpp.BackBufferWidth = static_cast<UINT>(client.right - client.left);
  m_d3dpp.BackBufferHeight = static_cast<UINT>(client.bottom - client.top);
  m_bReady = false;
  m_pD3D->GetAdapterDisplayMode(m_dwAdapter, &CurrentAdapter().d3ddmDesktop);
  m_d3dpp.BackBufferFormat = CurrentAdapter().d3ddmDesktop.Format;
  if (FAILED(ResetEnvironment())) return ReportFrameworkError(D3DAPPERR_RESIZEFAILED, MSGERR_APPMUSTEXIT);
  m_bReady = true;
  return 0;
}

bool EvgDeviceD3D8::CanRenderWindowed() { return m_dwNumAdapters > 0 && CurrentDeviceInfo().bCanDoWindowed; }

const char* EvgDeviceD3D8::GetDeviceDescription() {
  return m_dwNumAdapters > 0 && CurrentDeviceInfo().strDesc ? CurrentDeviceInfo().strDesc : "";
}

uint32_t EvgDeviceD3D8::GetAvailableTextureMem() {
  return m_pd3dDevice ? m_pd3dDevice->GetAvailableTextureMem() : 0;
}

bool EvgDeviceD3D8::SelectTextureFormats(int32_t colourBits) {
  EvgTextureDev* textures = GetTextureDev();
  return textures && textures->SelectTextureFormats(colourBits);
}

}  // namespace ev_graph_dx8
