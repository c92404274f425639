// The platform window: creation, the shared window procedure and the main loop.
#include "graph/window_win32.h"

#include <evplat/win32/kernel.h>
#include <evplat/win32/user.h>

#include <cstring>
#include <string>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "base/core/ev_text_util.h"

EV_OBJECT_IMPLEMENT(EvWin32Window, ev_graph::EvWindow, 0, nullptr)

namespace {

const char16_t kClassName[] = u"evWin32Wnd";
const char kErrorCaption[] = "错误信息";

HINSTANCE g_hInstance = nullptr;

HINSTANCE ModuleInstance() {
  if (!g_hInstance) g_hInstance = GetModuleHandleA(nullptr);
  return g_hInstance;
}

// The system's text for the last error, in a box.
void ShowLastError() {
  char* text = nullptr;
  FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 GetLastError(), 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
  MessageBoxA(nullptr, text ? text : "", kErrorCaption, MB_ICONINFORMATION);
  if (text) LocalFree(text);
}

// Stands for other native windows in focus events; made once and kept.
EvWin32Window& Scratch() {
  static EvWin32Window* scratch = new EvWin32Window();
  return *scratch;
}

}  // namespace

EvWin32Window::EvWin32Window() : m_hWnd(nullptr), m_pfnOldWndProc(nullptr) {}

EvWin32Window::~EvWin32Window() {}

ev_graph::EvWindow* EvWin32Window::Attach(HWND hwnd, bool subclass) {
  m_hWnd = hwnd;
  m_bActive = true;
  if (subclass) {
    m_pfnOldWndProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWL_WNDPROC));
    SetWindowLongPtrW(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&EvWin32Window::SharedWindowProc));
  }
  return this;
}

bool EvWin32Window::Create(const char* title, int32_t x, int32_t y, int32_t width, int32_t height) {
  m_hWnd = nullptr;
  HWND hwnd = MakeNativeWindow(title ? title : "", x, y, width, height);
  if (!hwnd) {
    if (ev_base::EvLog* log = GetRootLog()) log->Error("创建窗口 '%s' 失败。\n", title ? title : "");
    return false;
  }
  Attach(hwnd, false);
  OnCreate();
  m_bActive = true;
  return true;
}

HWND EvWin32Window::MakeNativeWindow(const char* title, int32_t x, int32_t y, int32_t width, int32_t height) {
  HINSTANCE instance = ModuleInstance();
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  HICON icon = ExtractIconA(instance, path, 0);

  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.style = m_bDoubleClick ? CS_DBLCLKS : 0;
  wc.lpfnWndProc = &EvWin32Window::SharedWindowProc;
  wc.hInstance = instance;
  wc.hIcon = icon;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = kClassName;
  if (!RegisterClassExW(&wc)) {
    // A class left by an earlier window is registered again with this
    // window's style, so a later window can be made at all.
    if (GetLastError() != ERROR_CLASS_ALREADY_EXISTS || !UnregisterClassW(kClassName, instance) ||
        !RegisterClassExW(&wc)) {
      ShowLastError();
      return nullptr;
    }
  }

  if (width == 0) width = 640;
  if (height == 0) height = 480;
  // A negative size is no window: refused like any other the platform refuses.
  if (width < 0 || height < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    ShowLastError();
    return nullptr;
  }

  std::string titleText = title;
  if (title[0] == '?') {
    EvCommandLine options(title + 1);
    const char* value = nullptr;
    if (options.GetOption("title", &value) && value) titleText = value;
  }

  RECT outer = {0, 0, width, height};
  AdjustWindowRect(&outer, kStyle, FALSE);
  int outerWidth = outer.right - outer.left;
  int outerHeight = outer.bottom - outer.top;
  if (x < 0) {
    DEVMODEA dm = {};
    dm.dmSize = sizeof dm;
    if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &dm)) {
      x = (static_cast<int32_t>(dm.dmPelsWidth) - outerWidth) / 2;
      y = (static_cast<int32_t>(dm.dmPelsHeight) - outerHeight) / 2;
    }
  }

  char16_t wideTitle[TITLE_UNITS + 1] = {};
  MultiByteToWideChar(CP_ACP, 0, titleText.c_str(), static_cast<int>(titleText.size()), wideTitle,
                      TITLE_BYTES / static_cast<int>(sizeof(char16_t)));
  wideTitle[TITLE_UNITS] = 0;

  HWND hwnd = CreateWindowExW(0, kClassName, wideTitle, kStyle, x, y, outerWidth, outerHeight, nullptr, nullptr,
                              instance, nullptr);
  if (!hwnd) {
    ShowLastError();
    return nullptr;
  }
  GetClientRect(hwnd, &m_rcClient);
  GetWindowRect(hwnd, &m_rcWindow);
  return hwnd;
}

ev_graph::EvWindow* EvWin32Window::Other(HWND hwnd) {
  if (!hwnd) return nullptr;
  Scratch().Attach(hwnd, false);
  return &Scratch();
}

LRESULT EvWin32Window::SharedWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  for (ev_graph::EvWindow* w = ev_graph::GetFirstWindow(); w;
       w = w->m_link.pNext ? w->m_link.pNext->pOwner : nullptr) {
    if (w->GetHandle() == hwnd) return w->WindowProc(hwnd, message, wParam, lParam);
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT EvWin32Window::PassOn(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pfnOldWndProc) return CallWindowProcW(m_pfnOldWndProc, hwnd, message, wParam, lParam);
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void EvWin32Window::RefreshKeyStates() {
  for (int vk = 0; vk < 256; ++vk) m_abKeyDown[vk] = (GetKeyState(vk) & 0x8000) != 0;
}

void EvWin32Window::StoreButtons(WPARAM keyFlags) {
  m_bLButton = (keyFlags & MK_LBUTTON) != 0;
  m_bRButton = (keyFlags & MK_RBUTTON) != 0;
  m_bMButton = (keyFlags & MK_MBUTTON) != 0;
}

LRESULT EvWin32Window::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      OnDestroy();
      PostQuitMessage(0);
      break;
    case WM_SIZE:
      if (wParam == SIZE_MINIMIZED || wParam == 4 /* another window maximised */) {
        m_bActive = false;
        OnActivate(false);
      } else {
        m_bActive = true;
        RefreshKeyStates();
        OnActivate(true);
      }
      break;
    case WM_ACTIVATE:
      m_bActive = HIWORD(wParam) == 0 && LOWORD(wParam) != 0;
      if (m_bActive) RefreshKeyStates();
      OnActivate(m_bActive);
      break;
    case WM_SETFOCUS:
      RefreshKeyStates();
      OnSetFocus(Other(reinterpret_cast<HWND>(wParam)));
      break;
    case WM_KILLFOCUS: {
      HWND other = reinterpret_cast<HWND>(wParam);
      HWND top = other;
      for (HWND p = top ? GetParent(top) : nullptr; p; p = GetParent(p)) top = p;
      if (!other || top != m_hWnd) OnKillFocus(Other(other));
      break;
    }
    case WM_PAINT:
      ValidateRect(hwnd, nullptr);
      return 0;
    case WM_ERASEBKGND:
      return 0;
    case WM_SHOWWINDOW:
      OnShowWindow(wParam == 1);
      if (wParam == 1) m_bActive = true;
      break;
    case WM_SETCURSOR:
      if (m_bCursorEvent && m_bActive) {
        OnSetCursor();
        return 1;
      }
      break;
    case WM_MOUSEACTIVATE:
      OnMouseEnter();
      break;
    case WM_COPYDATA: {
      const COPYDATASTRUCT* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      if (copy) OnCopyData(copy->lpData, static_cast<int32_t>(copy->cbData));
      break;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      m_abKeyDown[wParam & 0xFF] = true;
      OnKeyDown(static_cast<uint8_t>(wParam & 0xFF));
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      m_abKeyDown[wParam & 0xFF] = false;
      OnKeyUp(static_cast<uint8_t>(wParam & 0xFF));
      if ((wParam & 0xFF) == VK_MENU) return 1;
      break;
    case WM_CHAR: {
      char16_t unit = static_cast<char16_t>(wParam & 0xFFFF);
      char bytes[CHAR_BYTES];
      int n = WideCharToMultiByte(CP_ACP, 0, &unit, 1, bytes, CHAR_BYTES, nullptr, nullptr);
      for (int i = 0; i < n; ++i) OnChar(static_cast<uint8_t>(bytes[i]));
      break;
    }
    case WM_SYSCOMMAND:
      switch (wParam) {
        case SC_SIZE:
        case SC_MOVE:
        case SC_MAXIMIZE:
        case SC_KEYMENU:
        case SC_MONITORPOWER:
          if (!m_bSysCommand) return 1;
          break;
      }
      if (m_bCloseEvent && wParam == SC_CLOSE) {
        GetEventBroadcast()->BroadcastEvent0(&g_evWndClose);
        return 1;
      }
      break;
    case WM_TIMER:
      OnTimer();
      break;
    case WM_ENTERIDLE:
      OnEnterIdle();
      break;
    case WM_MOUSEMOVE: {
      if (!m_bMouseMoveEvent) break;
      StoreButtons(wParam);
      int32_t x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
      int32_t dx = x - m_iLastMouseX, dy = y - m_iLastMouseY;
      bool drag = true;
      if (m_bLButton)
        OnMouseLDrag(x, y, dx, dy);
      else if (m_bMButton)
        OnMouseMDrag(x, y, dx, dy);
      else if (m_bRButton)
        OnMouseRDrag(x, y, dx, dy);
      else
        drag = false;
      if (drag && m_bCaptureMouse) SetCapture(m_hWnd);
      if (!drag) OnMouseMove(x, y, dx, dy);
      m_iLastMouseX = x;
      m_iLastMouseY = y;
      break;
    }
    // A class with double clicks gets the second quick press of a button as
    // a double-click message instead of a press: it is a press all the same.
    case WM_LBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      StoreButtons(wParam);
      int32_t x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
      if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK)
        OnLeftButtonDown(x, y);
      else if (message == WM_MBUTTONDOWN || message == WM_MBUTTONDBLCLK)
        OnMiddleButtonDown(x, y);
      else
        OnRightButtonDown(x, y);
      m_iLastMouseX = x;
      m_iLastMouseY = y;
      break;
    }
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
    case WM_RBUTTONUP: {
      StoreButtons(wParam);
      int32_t x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
      if (message == WM_LBUTTONUP)
        OnLeftButtonUp(x, y);
      else if (message == WM_MBUTTONUP)
        OnMiddleButtonUp(x, y);
      else
        OnRightButtonUp(x, y);
      if (m_bCaptureMouse && GetCapture()) ReleaseCapture();
      m_iLastMouseX = x;
      m_iLastMouseY = y;
      break;
    }
    case WM_MOUSEWHEEL: {
      StoreButtons(GET_KEYSTATE_WPARAM(wParam));
      POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ScreenToClient(hwnd, &p);
      OnMouseWheel(GET_WHEEL_DELTA_WPARAM(wParam), p.x, p.y);
      m_iLastMouseX = p.x;
      m_iLastMouseY = p.y;
      break;
    }
    case WM_POWERBROADCAST:
      if (wParam == 0 || wParam == 7) return 1;
      break;
    case WM_EXITSIZEMOVE:
      if (m_bActive) {
        int32_t oldWidth = m_rcClient.right - m_rcClient.left;
        int32_t oldHeight = m_rcClient.bottom - m_rcClient.top;
        GetWindowRect(hwnd, &m_rcWindow);
        GetClientRect(hwnd, &m_rcClient);
        int32_t width = m_rcClient.right - m_rcClient.left;
        int32_t height = m_rcClient.bottom - m_rcClient.top;
        if (width != oldWidth || height != oldHeight) OnSize(width, height);
      }
      break;
    case WM_MOUSEHOVER:
      OnMouseHover();
      break;
    case WM_MOUSELEAVE:
      OnMouseLeave();
      break;
  }
  return PassOn(hwnd, message, wParam, lParam);
}

int EvWin32Window::MessageLoop(uint32_t limitMs) {
  DWORD start = timeGetTime();
  EV_ASSERT(m_hWnd!=NULL);
  MSG msg;
  memset(&msg, 0, sizeof msg);
  if (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) && msg.message == WM_QUIT)
    return static_cast<int>(msg.wParam);
  memset(&msg, 0, sizeof msg);
  do {
    MSG next;
    bool got = PeekMessageW(&next, nullptr, 0, 0, PM_REMOVE) != FALSE;
    if (got) msg = next;
    if (!m_bActive) EvSleep(100);
    DWORD t = timeGetTime();
    if (got) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    } else {
      if (m_pBroadcast) m_pBroadcast->BroadcastEvent1(&g_evWindowTick, EvArg('p', this));
      DWORD spent = timeGetTime() - t;
      if (m_dwFrameInterval != 0 && spent < m_dwFrameInterval) EvSleep(m_dwFrameInterval - spent);
      // Wrap-safe: the deadline is passed once more time than the limit went by.
      if (limitMs != 0 && static_cast<int32_t>(t - start - limitMs) > 0) break;
    }
  } while (msg.message != WM_QUIT);
  return static_cast<int>(msg.wParam);
}

extern "C" ev_graph::EvWindow* CreateWndInst(const char* title, int32_t x, int32_t y, int32_t width,
                                             int32_t height, ev_base::EvEventBroadcast* broadcast) {
  EvWin32Window* window = new EvWin32Window();
  window->m_pBroadcast = broadcast;
  // Without a title the object is wanted for attaching.
  if (!title) return window;
  if (!window->Create(title, x, y, width, height)) {
    delete window;
    return nullptr;
  }
  return window;
}
