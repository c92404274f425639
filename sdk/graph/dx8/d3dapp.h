// The Direct3D 8 application framework: owns the Direct3D object and device
// of one window it is given (it never makes windows), enumerates adapters,
// device types and display modes, picks the starting device, creates, resets
// and releases the device, switches between window and full screen and
// renders one frame (cooperative-level test, render hook, frame-rate text,
// present). A subclass fills in the hooks.
//
// Failure rule: every creation error goes through ReportFrameworkError, which
// offers the text to OnErrorMessage, shows a box only when the hook leaves it
// unhandled, keeps the text as the last error and returns the code. A lost
// device is no error: frames draw nothing until the device can be reset.
#pragma once

#include <evplat/d3d8/d3d8.h>
#include <evplat/win32/user_defs.h>

class EvVar;

namespace ev_graph_dx8 {

// Limits of the enumeration records.
enum {
  D3DAPP_MAX_ADAPTERS = 10,
  D3DAPP_MAX_DEVICES = 5,
  D3DAPP_MAX_MODES = 150,
  D3DAPP_MAX_ENUM_MODES = 100,
  D3DAPP_MAX_ENUM_FORMATS = 20,
  D3DAPP_TEXT_SIZE = 90,
  D3DAPP_ERROR_TEXT_SIZE = 256,
};

// The framework's own error codes.
constexpr HRESULT D3DAPPERR_NODIRECT3D = static_cast<HRESULT>(0x82000001u);
constexpr HRESULT D3DAPPERR_NOWINDOW = static_cast<HRESULT>(0x82000002u);
constexpr HRESULT D3DAPPERR_NOCOMPATIBLEDEVICES = static_cast<HRESULT>(0x82000003u);
constexpr HRESULT D3DAPPERR_NOWINDOWABLEDEVICES = static_cast<HRESULT>(0x82000004u);
constexpr HRESULT D3DAPPERR_NOHARDWAREDEVICE = static_cast<HRESULT>(0x82000005u);
constexpr HRESULT D3DAPPERR_HALNOTCOMPATIBLE = static_cast<HRESULT>(0x82000006u);
constexpr HRESULT D3DAPPERR_NOWINDOWEDHAL = static_cast<HRESULT>(0x82000007u);
constexpr HRESULT D3DAPPERR_NODESKTOPHAL = static_cast<HRESULT>(0x82000008u);
constexpr HRESULT D3DAPPERR_NOHALTHISMODE = static_cast<HRESULT>(0x82000009u);
constexpr HRESULT D3DAPPERR_NONZEROREFCOUNT = static_cast<HRESULT>(0x8200000Au);
constexpr HRESULT D3DAPPERR_MEDIANOTFOUND = static_cast<HRESULT>(0x8200000Bu);
constexpr HRESULT D3DAPPERR_RESIZEFAILED = static_cast<HRESULT>(0x8200000Cu);
constexpr HRESULT D3DAPPERR_NULLREFDEVICE = static_cast<HRESULT>(0x8200000Du);

// Report kinds of ReportFrameworkError.
enum { MSG_NONE = 0, MSGERR_APPMUSTEXIT = 1, MSGWARN_SWITCHEDTOREF = 2 };

struct D3DModeInfo {
  DWORD Width;
  DWORD Height;
  D3DFORMAT Format;
  DWORD dwBehavior;
  D3DFORMAT DepthStencilFormat;
};

struct D3DDeviceInfo {
  D3DDEVTYPE DeviceType;
  D3DCAPS8 d3dCaps;
  const char* strDesc;
  BOOL bCanDoWindowed;
  DWORD dwNumModes;
  D3DModeInfo modes[D3DAPP_MAX_MODES];
  DWORD dwCurrentMode;
  BOOL bWindowed;
  D3DMULTISAMPLE_TYPE MultiSampleTypeWindowed;
  D3DMULTISAMPLE_TYPE MultiSampleTypeFullscreen;
};

struct D3DAdapterInfo {
  D3DADAPTER_IDENTIFIER8 d3dAdapterIdentifier;
  D3DDISPLAYMODE d3ddmDesktop;
  DWORD dwNumDevices;
  DWORD dwCurrentDevice;
  D3DDeviceInfo devices[D3DAPP_MAX_DEVICES];
};

// The text of the last reported framework error.
const char* D3DAppLastError();
// The text of a code, as ReportFrameworkError shows it (kind 2 appends the
// reference-rasterizer paragraph).
void D3DAppErrorText(HRESULT code, int kind, char* out, size_t size);

class CD3DApplication {
 public:
  CD3DApplication();
  virtual ~CD3DApplication();

  // ---- hooks, in slot order ----
  virtual HRESULT AdjustWindowStyle();
  virtual HRESULT ConfirmBehavior(D3DCAPS8* caps, DWORD behavior, D3DFORMAT format);
  virtual HRESULT OnInitOnce() { return S_OK; }
  virtual HRESULT OnDeviceCreated() { return S_OK; }
  virtual HRESULT OnDeviceReset() { return S_OK; }
  virtual HRESULT OnFrameMove() { return S_OK; }
  virtual HRESULT OnRender() { return S_OK; }
  virtual HRESULT OnDeviceLost() { return S_OK; }
  virtual HRESULT OnDeviceDestroyed() { return S_OK; }
  virtual HRESULT OnFinalCleanup() { return S_OK; }
  virtual void OnReadCaps() {}
  // False: not handled (the framework shows a box).
  virtual bool OnErrorMessage(const char* text, int kind);
  virtual HRESULT Create(HINSTANCE instance);
  virtual INT Run();

  HRESULT RenderFrame();
  HRESULT ResetEnvironment();
  HRESULT ToggleWindowMode();
  HRESULT ForceWindowMode();
  void ReleaseEnvironment();
  HRESULT ReportFrameworkError(HRESULT code, int kind);
  bool FindFullscreenMode(DWORD width, DWORD height, DWORD bits);
  HRESULT CreateEnvironment();
  HRESULT EnumerateDevices();
  BOOL ChooseDepthStencilFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, D3DFORMAT* depthStencil);

  D3DAdapterInfo& CurrentAdapter() { return m_Adapters[m_dwAdapter]; }
  D3DDeviceInfo& CurrentDeviceInfo() {
    D3DAdapterInfo& a = m_Adapters[m_dwAdapter];
    return a.devices[a.dwCurrentDevice];
  }
  D3DModeInfo& CurrentMode() {
    D3DDeviceInfo& d = CurrentDeviceInfo();
    return d.modes[d.dwCurrentMode];
  }
  // 32 for the 24- and 32-bit RGB formats, else 16.
  static DWORD FormatBits(D3DFORMAT format);

  D3DAdapterInfo m_Adapters[D3DAPP_MAX_ADAPTERS];
  DWORD m_dwNumAdapters;
  DWORD m_dwAdapter;
  bool m_bWindowed;
  bool m_bActive;
  bool m_bReady;
  bool m_bFrameMoving;
  bool m_bSingleStep;

  HWND m_hWnd;
  HWND m_hWndFocus;
  DWORD m_dwWindowStyle;
  HMENU m_hMenu;
  RECT m_rcWindowBounds;
  RECT m_rcWindowClient;

  LPDIRECT3D8 m_pD3D;
  LPDIRECT3DDEVICE8 m_pd3dDevice;
  D3DPRESENT_PARAMETERS m_d3dpp;
  D3DCAPS8 m_d3dCaps;
  D3DSURFACE_DESC m_d3dsdBackBuffer;
  DWORD m_dwCreateFlags;

  float m_fTime;
  float m_fElapsedTime;
  float m_fFPS;
  char m_strDeviceStats[D3DAPP_TEXT_SIZE];
  char m_strFrameStats[D3DAPP_TEXT_SIZE];

  bool m_bUseDepthBuffer;
  DWORD m_dwMinDepthBits;
  DWORD m_dwMinStencilBits;
  bool m_bShowCursorWhenFullscreen;
  bool m_bClipCursorWhenFullscreen;

  // "gstat_graph" and "gstat_render": the previous frame's whole and render
  // times in seconds.
  EvVar* m_pStatGraphVar;
  EvVar* m_pStatRenderVar;

 protected:
  // Frame-rate bookkeeping of RenderFrame.
  float m_fLastFpsTime;
  DWORD m_dwFrames;
  double m_dFrameGraphSeconds;
  double m_dFrameRenderSeconds;

 private:
  void ApplyCursorSettings();
  void FillPresentParameters();
  void UpdateFrameStats();
};

}  // namespace ev_graph_dx8
