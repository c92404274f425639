// The Direct3D 8 application framework: creation, reset, window switches,
// the frame and the error report. Enumeration lives in d3dapp_enum.cpp.
#include "graph/dx8/d3dapp.h"

#include <evplat/dxutil/dxutil.h>
#include <evplat/win32/user.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_var.h"
#include "graph/dx8/evg_stat_d3d8.h"

namespace ev_graph_dx8 {
namespace {

char g_szLastError[D3DAPP_ERROR_TEXT_SIZE];

const char* CodeText(HRESULT code) {
  switch (static_cast<uint32_t>(code)) {
    case 0x82000001u:
      return "Could not initialize Direct3D. You may\nwant to check that the latest version of\nDirectX is correctly "
             "installed on your\nsystem.  Also make sure that this program\nwas compiled with header files that "
             "match\nthe installed DirectX DLLs.";
    case 0x82000003u:
      return "Could not find any compatible Direct3D\ndevices.";
    case 0x82000004u:
      return "This sample cannot run in a desktop\nwindow with the current display settings.\nPlease change your "
             "desktop settings to a\n16- or 32-bit display mode and re-run this\nsample.";
    case 0x82000005u:
      return "No hardware-accelerated Direct3D devices\nwere found.";
    case 0x82000006u:
      return "This sample requires functionality that is\nnot available on your Direct3D hardware\naccelerator.";
    case 0x82000007u:
      return "Your Direct3D hardware accelerator cannot\nrender into a window.\n";
    case 0x82000008u:
      return "Your Direct3D hardware accelerator cannot\nrender into a window with the current\ndesktop display "
             "settings.\n";
    case 0x82000009u:
      return "This sample requires functionality that is\nnot available on your Direct3D hardware\naccelerator with "
             "the current desktop display\nsettings.\n";
    case 0x8200000Au:
      return "A D3D object has a non-zero reference\ncount (meaning things were not properly\ncleaned up).";
    case 0x8200000Bu:
      return "Could not load required media.";
    case 0x8200000Cu:
      return "Could not reset the Direct3D device.";
    case 0x8200000Du:
      return "Warning: Nothing will be rendered.\nThe reference rendering device was selected, but your\ncomputer "
             "only has a reduced-functionality reference device\ninstalled.  Install the DirectX SDK to get the "
             "full\nreference device.\n";
    case 0x8007000Eu:
      return "Not enough memory.";
    default:
      if (code == D3DERR_OUTOFVIDEOMEMORY) return "Not enough video memory.";
      return "Generic application error. Enable\ndebug output for detailed information.";
  }
}

const char* kSwitchedToRef =
    "\n\nSwitching to the reference rasterizer,\na software device that implements the entire\nDirect3D feature "
    "set, but runs very slowly.";

double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

const char* DepthSuffix(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_D16: return " (D16)";
    case D3DFMT_D15S1: return " (D15S1)";
    case D3DFMT_D24X8: return " (D24X8)";
    case D3DFMT_D24S8: return " (D24S8)";
    case D3DFMT_D24X4S4: return " (D24X4S4)";
    case D3DFMT_D32: return " (D32)";
    default: return "";
  }
}

}  // namespace

const char* D3DAppLastError() { return g_szLastError; }

void D3DAppErrorText(HRESULT code, int kind, char* out, size_t size) {
  if (!out || size == 0) return;
  std::snprintf(out, size, "%s%s", CodeText(code), kind == MSGWARN_SWITCHEDTOREF ? kSwitchedToRef : "");
}

DWORD CD3DApplication::FormatBits(D3DFORMAT f) {
  return (f == D3DFMT_R8G8B8 || f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8) ? 32 : 16;
}

CD3DApplication::CD3DApplication()
    : m_dwNumAdapters(0),
      m_dwAdapter(0),
      m_bWindowed(true),
      m_bActive(false),
      m_bReady(false),
      m_bFrameMoving(true),
      m_bSingleStep(false),
      m_hWnd(nullptr),
      m_hWndFocus(nullptr),
      m_dwWindowStyle(0),
      m_hMenu(nullptr),
      m_rcWindowBounds{},
      m_rcWindowClient{},
      m_pD3D(nullptr),
      m_pd3dDevice(nullptr),
      m_d3dpp{},
      m_d3dCaps{},
      m_d3dsdBackBuffer{},
      m_dwCreateFlags(0),
      m_fTime(0.0f),
      m_fElapsedTime(0.0f),
      m_fFPS(0.0f),
      m_strDeviceStats{},
      m_strFrameStats{},
      m_bUseDepthBuffer(false),
      m_dwMinDepthBits(16),
      m_dwMinStencilBits(0),
      m_bShowCursorWhenFullscreen(false),
      m_bClipCursorWhenFullscreen(true),
      m_pStatGraphVar(new EvVar("gstat_graph", EvVar::VF_FLOAT | EvVar::VF_STAT, 0.0f, 0.0f, -1.0f)),
      m_pStatRenderVar(new EvVar("gstat_render", EvVar::VF_FLOAT | EvVar::VF_STAT, 0.0f, 0.0f, -1.0f)),
      m_fLastFpsTime(0.0f),
      m_dwFrames(0),
      m_dFrameGraphSeconds(0.0),
      m_dFrameRenderSeconds(0.0) {
  std::memset(m_Adapters, 0, sizeof m_Adapters);
}

CD3DApplication::~CD3DApplication() {
  delete m_pStatGraphVar;
  delete m_pStatRenderVar;
}

bool CD3DApplication::OnErrorMessage(const char*, int) { return false; }

HRESULT CD3DApplication::ConfirmBehavior(D3DCAPS8*, DWORD, D3DFORMAT) { return S_OK; }

HRESULT CD3DApplication::Create(HINSTANCE) {
  m_pD3D = Direct3DCreate8(D3D_SDK_VERSION);
  if (!m_pD3D) return ReportFrameworkError(D3DAPPERR_NODIRECT3D, MSGERR_APPMUSTEXIT);

  HRESULT hr = EnumerateDevices();
  if (FAILED(hr)) {
    m_pD3D->Release();
    m_pD3D = nullptr;
    return ReportFrameworkError(hr, MSGERR_APPMUSTEXIT);
  }

  EV_ASSERT(m_hWnd != NULL);
  if (!m_hWndFocus) m_hWndFocus = m_hWnd;
  m_dwWindowStyle = static_cast<DWORD>(GetWindowLongW(m_hWnd, GWL_STYLE));
  GetWindowRect(m_hWnd, &m_rcWindowBounds);
  GetClientRect(m_hWnd, &m_rcWindowClient);
  DXUtil_Timer(TIMER_START);
  m_fLastFpsTime = DXUtil_Timer(TIMER_GETABSOLUTETIME);

  hr = OnInitOnce();
  if (SUCCEEDED(hr)) hr = CreateEnvironment();
  if (FAILED(hr)) {
    m_pD3D->Release();
    m_pD3D = nullptr;
    return ReportFrameworkError(hr, MSGERR_APPMUSTEXIT);
  }
  m_bReady = true;
  return S_OK;
}

HRESULT CD3DApplication::AdjustWindowStyle() {
  // Windows of this platform have no menu bar, so only the style moves.
  if (m_bWindowed)
    SetWindowLongW(m_hWnd, GWL_STYLE, static_cast<LONG>(m_dwWindowStyle));
  else
    SetWindowLongW(m_hWnd, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_SYSMENU | WS_VISIBLE));
  return S_OK;
}

void CD3DApplication::FillPresentParameters() {
  D3DAdapterInfo& adapter = CurrentAdapter();
  D3DDeviceInfo& device = CurrentDeviceInfo();
  D3DModeInfo& mode = CurrentMode();
  std::memset(&m_d3dpp, 0, sizeof m_d3dpp);
  m_d3dpp.Windowed = device.bWindowed;
  m_d3dpp.BackBufferCount = 1;
  m_d3dpp.MultiSampleType = device.bWindowed ? device.MultiSampleTypeWindowed : device.MultiSampleTypeFullscreen;
  m_d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  m_d3dpp.EnableAutoDepthStencil = m_bUseDepthBuffer;
  m_d3dpp.AutoDepthStencilFormat = mode.DepthStencilFormat;
  m_d3dpp.hDeviceWindow = m_hWnd;
  if (m_bWindowed) {
    m_d3dpp.BackBufferWidth = static_cast<UINT>(m_rcWindowClient.right - m_rcWindowClient.left);
    m_d3dpp.BackBufferHeight = static_cast<UINT>(m_rcWindowClient.bottom - m_rcWindowClient.top);
    m_d3dpp.BackBufferFormat = adapter.d3ddmDesktop.Format;
  } else {
    m_d3dpp.BackBufferWidth = mode.Width;
    m_d3dpp.BackBufferHeight = mode.Height;
    m_d3dpp.BackBufferFormat = mode.Format;
  }
}

void CD3DApplication::ApplyCursorSettings() {
  if (m_bShowCursorWhenFullscreen && !m_bWindowed) {
    // The window layer keeps no class cursor to ask for; the cursor in force
    // stands in for it.
    D3DUtil_SetDeviceCursor(m_pd3dDevice, GetCursor(), TRUE);
    m_pd3dDevice->ShowCursor(TRUE);
  }
  if (m_bClipCursorWhenFullscreen) {
    if (m_bWindowed) {
      ClipCursor(nullptr);
    } else {
      RECT rc;
      GetWindowRect(m_hWnd, &rc);
      ClipCursor(&rc);
    }
  }
}

HRESULT CD3DApplication::CreateEnvironment() {
  AdjustWindowStyle();
  FillPresentParameters();
  D3DAdapterInfo& adapter = CurrentAdapter();
  D3DDeviceInfo& device = CurrentDeviceInfo();
  D3DModeInfo& mode = CurrentMode();

  if (device.d3dCaps.PrimitiveMiscCaps & D3DPMISCCAPS_NULLREFERENCE)
    ReportFrameworkError(D3DAPPERR_NULLREFDEVICE, MSG_NONE);

  HRESULT hr = m_pD3D->CreateDevice(m_dwAdapter, device.DeviceType, m_hWndFocus, mode.dwBehavior, &m_d3dpp,
                                    &m_pd3dDevice);
  if (FAILED(hr)) return D3DAPPERR_NOHARDWAREDEVICE;

  if (m_bWindowed)
    SetWindowPos(m_hWnd, HWND_NOTOPMOST, m_rcWindowBounds.left, m_rcWindowBounds.top,
                 m_rcWindowBounds.right - m_rcWindowBounds.left, m_rcWindowBounds.bottom - m_rcWindowBounds.top,
                 SWP_SHOWWINDOW);

  m_pd3dDevice->GetDeviceCaps(&m_d3dCaps);
  m_dwCreateFlags = mode.dwBehavior;
  const bool hal = device.DeviceType == D3DDEVTYPE_HAL;
  const char* sim = hal ? "" : "simulated ";
  char behaviour[40] = "";
  if ((m_dwCreateFlags & D3DCREATE_HARDWARE_VERTEXPROCESSING) && (m_dwCreateFlags & D3DCREATE_PUREDEVICE))
    std::snprintf(behaviour, sizeof behaviour, " (%spure hw vp)", sim);
  else if (m_dwCreateFlags & D3DCREATE_HARDWARE_VERTEXPROCESSING)
    std::snprintf(behaviour, sizeof behaviour, " (%shw vp)", sim);
  else if (m_dwCreateFlags & D3DCREATE_MIXED_VERTEXPROCESSING)
    std::snprintf(behaviour, sizeof behaviour, " (%smixed vp)", sim);
  else if (m_dwCreateFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING)
    std::snprintf(behaviour, sizeof behaviour, " (sw vp)");
  // The line is only shown: a long adapter description is cut to fit.
  std::string stats = device.strDesc;
  stats += behaviour;
  if (hal) {
    stats += ": ";
    stats += adapter.d3dAdapterIdentifier.Description;
  }
  std::snprintf(m_strDeviceStats, sizeof m_strDeviceStats, "%s", stats.c_str());

  LPDIRECT3DSURFACE8 backBuffer = nullptr;
  if (SUCCEEDED(m_pd3dDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer))) {
    backBuffer->GetDesc(&m_d3dsdBackBuffer);
    backBuffer->Release();
  }
  OnReadCaps();
  ApplyCursorSettings();

  if (SUCCEEDED(OnDeviceCreated()) && SUCCEEDED(OnDeviceReset())) {
    m_bActive = true;
    return S_OK;
  }
  OnDeviceLost();
  OnDeviceDestroyed();
  m_pd3dDevice->Release();
  m_pd3dDevice = nullptr;
  return D3DAPPERR_NOHARDWAREDEVICE;
}

HRESULT CD3DApplication::ResetEnvironment() {
  HRESULT hr = OnDeviceLost();
  if (FAILED(hr)) return hr;
  hr = m_pd3dDevice->Reset(&m_d3dpp);
  if (FAILED(hr)) return hr;
  LPDIRECT3DSURFACE8 backBuffer = nullptr;
  if (SUCCEEDED(m_pd3dDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer))) {
    backBuffer->GetDesc(&m_d3dsdBackBuffer);
    backBuffer->Release();
  }
  ApplyCursorSettings();
  hr = OnDeviceReset();
  if (FAILED(hr)) return hr;
  if (!m_bFrameMoving) {
    m_bSingleStep = true;
    DXUtil_Timer(TIMER_START);
    DXUtil_Timer(TIMER_STOP);
  }
  return S_OK;
}

HRESULT CD3DApplication::ToggleWindowMode() {
  D3DAdapterInfo& adapter = CurrentAdapter();
  D3DDeviceInfo& device = CurrentDeviceInfo();
  D3DModeInfo& mode = CurrentMode();
  if (!m_bWindowed && !device.bCanDoWindowed) return ForceWindowMode();

  m_bReady = false;
  device.bWindowed = !device.bWindowed;
  m_bWindowed = !m_bWindowed;
  AdjustWindowStyle();

  m_d3dpp.Windowed = device.bWindowed;
  m_d3dpp.MultiSampleType = m_bWindowed ? device.MultiSampleTypeWindowed : device.MultiSampleTypeFullscreen;
  m_d3dpp.AutoDepthStencilFormat = mode.DepthStencilFormat;
  m_d3dpp.hDeviceWindow = m_hWnd;
  if (m_bWindowed) {
    m_d3dpp.BackBufferWidth = static_cast<UINT>(m_rcWindowClient.right - m_rcWindowClient.left);
    m_d3dpp.BackBufferHeight = static_cast<UINT>(m_rcWindowClient.bottom - m_rcWindowClient.top);
    m_d3dpp.BackBufferFormat = adapter.d3ddmDesktop.Format;
    m_d3dpp.FullScreen_PresentationInterval = 0;
  } else {
    m_d3dpp.BackBufferWidth = mode.Width;
    m_d3dpp.BackBufferHeight = mode.Height;
    m_d3dpp.BackBufferFormat = mode.Format;
    m_d3dpp.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  }

  if (FAILED(ResetEnvironment())) {
    if (!m_bWindowed) return E_FAIL;
    return ForceWindowMode();
  }
  if (m_bWindowed)
    SetWindowPos(m_hWnd, HWND_NOTOPMOST, m_rcWindowBounds.left, m_rcWindowBounds.top,
                 m_rcWindowBounds.right - m_rcWindowBounds.left, m_rcWindowBounds.bottom - m_rcWindowBounds.top,
                 SWP_SHOWWINDOW);
  m_bReady = true;
  return S_OK;
}

HRESULT CD3DApplication::ForceWindowMode() {
  if (!CurrentDeviceInfo().bCanDoWindowed) {
    bool found = false;
    for (DWORD a = 0; a < m_dwNumAdapters && !found; ++a)
      for (DWORD d = 0; d < m_Adapters[a].dwNumDevices && !found; ++d)
        if (m_Adapters[a].devices[d].bCanDoWindowed) {
          m_dwAdapter = a;
          m_Adapters[a].dwCurrentDevice = d;
          found = true;
        }
    if (!found) return E_FAIL;
  }
  CurrentDeviceInfo().bWindowed = TRUE;
  m_bWindowed = true;
  m_bReady = false;
  OnDeviceLost();
  OnDeviceDestroyed();
  if (m_pd3dDevice) {
    ULONG left = m_pd3dDevice->Release();
    m_pd3dDevice = nullptr;
    if (left > 0) return ReportFrameworkError(D3DAPPERR_NONZEROREFCOUNT, MSGERR_APPMUSTEXIT);
  }
  HRESULT hr = CreateEnvironment();
  if (FAILED(hr)) return ReportFrameworkError(hr, MSGERR_APPMUSTEXIT);
  m_bReady = true;
  return S_OK;
}

void CD3DApplication::ReleaseEnvironment() {
  m_bActive = false;
  m_bReady = false;
  if (m_pd3dDevice) {
    OnDeviceLost();
    OnDeviceDestroyed();
    m_pd3dDevice->Release();
    m_pd3dDevice = nullptr;
    if (m_pD3D) m_pD3D->Release();
    m_pD3D = nullptr;
  }
  OnFinalCleanup();
}

void CD3DApplication::UpdateFrameStats() {
  ++m_dwFrames;
  float now = DXUtil_Timer(TIMER_GETABSOLUTETIME);
  if (now - m_fLastFpsTime <= 1.0f) return;
  m_fFPS = static_cast<float>(m_dwFrames) / (now - m_fLastFpsTime);
  m_fLastFpsTime = now;
  m_dwFrames = 0;
  D3DFORMAT display = m_d3dsdBackBuffer.Format;
  D3DDISPLAYMODE current;
  if (m_pd3dDevice && SUCCEEDED(m_pd3dDevice->GetDisplayMode(&current))) display = current.Format;
  std::snprintf(m_strFrameStats, sizeof m_strFrameStats, "%.02f fps (%dx%dx%d)", m_fFPS,
                static_cast<int>(m_d3dsdBackBuffer.Width), static_cast<int>(m_d3dsdBackBuffer.Height),
                display == D3DFMT_X8R8G8B8 ? 32 : 16);
  if (m_bUseDepthBuffer) {
    std::strncat(m_strFrameStats, DepthSuffix(CurrentMode().DepthStencilFormat),
                 sizeof m_strFrameStats - std::strlen(m_strFrameStats) - 1);
  }
  D3DDeviceInfo& device = CurrentDeviceInfo();
  int samples = static_cast<int>(m_bWindowed ? device.MultiSampleTypeWindowed : device.MultiSampleTypeFullscreen);
  if (samples >= 2 && samples <= 16) {
    char text[24];
    std::snprintf(text, sizeof text, " (%dx Multisample)", samples);
    std::strncat(m_strFrameStats, text, sizeof m_strFrameStats - std::strlen(m_strFrameStats) - 1);
  }
}

HRESULT CD3DApplication::RenderFrame() {
  if (m_pStatGraphVar) m_pStatGraphVar->SetFloat(static_cast<float>(m_dFrameGraphSeconds));
  if (m_pStatRenderVar) m_pStatRenderVar->SetFloat(static_cast<float>(m_dFrameRenderSeconds));
  const double frameStart = Seconds();
  struct FrameTimer {
    double start;
    double* out;
    ~FrameTimer() { *out = Seconds() - start; }
  } frameTimer{frameStart, &m_dFrameGraphSeconds};

  if (!m_pd3dDevice) return E_FAIL;
  HRESULT hr = m_pd3dDevice->TestCooperativeLevel();
  if (SUCCEEDED(hr)) {
    const double renderStart = Seconds();
    hr = OnRender();
    m_dFrameRenderSeconds = Seconds() - renderStart;
    if (FAILED(hr)) return hr;
    UpdateFrameStats();
    EvgTimedSection timed(EVGC_PRESENT);
    m_pd3dDevice->Present(nullptr, nullptr, nullptr, nullptr);
    return S_OK;
  }
  if (hr == D3DERR_DEVICELOST) return S_OK;
  if (hr == D3DERR_DEVICENOTRESET) {
    if (m_bWindowed) {
      m_pD3D->GetAdapterDisplayMode(m_dwAdapter, &CurrentAdapter().d3ddmDesktop);
      m_d3dpp.BackBufferFormat = CurrentAdapter().d3ddmDesktop.Format;
    }
    return ResetEnvironment();
  }
  return hr;
}

INT CD3DApplication::Run() {
  // No accelerator table is among our resources; the loop runs without one.
  MSG msg;
  std::memset(&msg, 0, sizeof msg);
  while (msg.message != WM_QUIT) {
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      continue;
    }
    if (!m_bActive) Sleep(3);
    if (m_bActive && m_bReady && FAILED(RenderFrame())) PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
  }
  return static_cast<INT>(msg.wParam);
}

HRESULT CD3DApplication::ReportFrameworkError(HRESULT code, int kind) {
  // The whole text is shown; only the kept copy is cut to its buffer.
  char text[2 * D3DAPP_ERROR_TEXT_SIZE];
  D3DAppErrorText(code, kind, text, sizeof text);
  const char* caption = EvGetBase() ? EvGetBase()->GetName() : "";
  if (kind == MSGERR_APPMUSTEXIT) {
    if (!OnErrorMessage(text, kind)) {
      MessageBoxA(m_hWnd, text, caption, MB_ICONERROR | MB_OK);
      if (m_hWnd) PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
    }
  } else if (!OnErrorMessage(text, kind)) {
    MessageBoxA(m_hWnd, text, caption, MB_ICONWARNING | MB_OK);
  }
  std::strncpy(g_szLastError, text, sizeof g_szLastError - 1);
  g_szLastError[sizeof g_szLastError - 1] = 0;
  return code;
}

bool CD3DApplication::FindFullscreenMode(DWORD width, DWORD height, DWORD bits) {
  D3DDeviceInfo& device = CurrentDeviceInfo();
  for (DWORD m = 0; m < device.dwNumModes; ++m) {
    const D3DModeInfo& mode = device.modes[m];
    if (mode.Width == width && mode.Height == height && FormatBits(mode.Format) == bits) {
      device.dwCurrentMode = m;
      return true;
    }
  }
  return false;
}

}  // namespace ev_graph_dx8
