// The platform window: one native window class "evWin32Wnd", the main window,
// the shared window procedure that turns native messages into window events,
// and the main loop that runs one engine frame (WindowTick) whenever no
// message waits. Also the display adapter and mode listing, which nothing in
// the engine calls.
//
// Failure rule: a window that cannot be registered or made shows the system's
// text in a box captioned "错误信息", logs one line and fails; messages for
// native windows no object owns go to the default procedure.
#pragma once

#include <evplat/win32/user_defs.h>

#include <cstdint>
#include <vector>

#include "graph/window.h"

class EvWin32Window : public ev_graph::EvWindow {
  EV_OBJECT_DECLARE(EvWin32Window)

 public:
  enum { TITLE_UNITS = 50, TITLE_BYTES = 100, CHAR_BYTES = 100 };
  static constexpr DWORD kStyle = WS_VISIBLE | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                                  WS_MINIMIZEBOX;

  EvWin32Window();
  // Leaves the native window to the platform.
  ~EvWin32Window() override;

  HWND GetHandle() const override { return m_hWnd; }
  EvWindow* Attach(HWND hwnd, bool subclass) override;
  bool Create(const char* title, int32_t x, int32_t y, int32_t width, int32_t height) override;
  int MessageLoop(uint32_t limitMs) override;
  LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

  // The procedure every native window of the class (or subclassed) gets.
  static LRESULT SharedWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  HWND m_hWnd;
  WNDPROC m_pfnOldWndProc;

 private:
  HWND MakeNativeWindow(const char* title, int32_t x, int32_t y, int32_t width, int32_t height);
  LRESULT PassOn(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void RefreshKeyStates();
  void StoreButtons(WPARAM keyFlags);
  // The stand-in for another native window in focus events, or null.
  static EvWindow* Other(HWND hwnd);
};

// The window library's creation function of this module (see
// EvCreateWindowFn for the contract).
extern "C" ev_graph::EvWindow* CreateWndInst(const char* title, int32_t x, int32_t y, int32_t width,
                                             int32_t height, ev_base::EvEventBroadcast* broadcast);

// ---- display adapters and modes ------------------------------------------------

struct EvDisplayDepth {
  int32_t bits;
  std::vector<int32_t> refreshRates;
};

struct EvDisplayModeRecord {
  int32_t width;
  int32_t height;
  std::vector<EvDisplayDepth> depths;
};

struct EvDisplayAdapter {
  enum { DESCRIPTION_SIZE = 256, DRIVER_SIZE = 64 };
  uint8_t identifier[16];
  char description[DESCRIPTION_SIZE];
  char driverName[DRIVER_SIZE];
  std::vector<EvDisplayModeRecord> modes;
};

// The adapter callback: identifier (null for the primary display), its
// description and driver name, and the list of adapter records to fill.
// Always goes on with the next adapter.
BOOL EvEnumAdapterCallback(const GUID* identifier, const char* description, const char* driverName,
                           void* adapterList);
// The first mode callback: a (width, height) record once per size.
BOOL EvEnumModeCallback(const DEVMODEA* mode, void* adapter);
// The second mode callback: colour depths and refresh rates of a listed size.
BOOL EvEnumModeDepthCallback(const DEVMODEA* mode, void* adapter);
// Runs the adapter callback over every display (and, with depths, the second
// mode callback over each adapter's modes); the records come out in
// enumeration order.
void EvEnumDisplayAdapters(std::vector<EvDisplayAdapter>& adapters, bool withDepths);
