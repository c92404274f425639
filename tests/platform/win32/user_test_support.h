// Shared by the window-system tests: a window procedure that writes every
// message it gets as a line, and a pump that takes and dispatches what waits.
#pragma once

#include <evplat/win32/user.h>
#include <evplat/win32/user_null.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace usertest {

inline std::vector<std::string>& Seen() {
  static std::vector<std::string> seen;
  return seen;
}

inline const char* MessageName(UINT m) {
  switch (m) {
    case WM_NCCREATE: return "WM_NCCREATE";
    case WM_CREATE: return "WM_CREATE";
    case WM_DESTROY: return "WM_DESTROY";
    case WM_NCDESTROY: return "WM_NCDESTROY";
    case WM_MOVE: return "WM_MOVE";
    case WM_SIZE: return "WM_SIZE";
    case WM_ACTIVATE: return "WM_ACTIVATE";
    case WM_SETFOCUS: return "WM_SETFOCUS";
    case WM_KILLFOCUS: return "WM_KILLFOCUS";
    case WM_CLOSE: return "WM_CLOSE";
    case WM_SHOWWINDOW: return "WM_SHOWWINDOW";
    case WM_SETCURSOR: return "WM_SETCURSOR";
    case WM_KEYDOWN: return "WM_KEYDOWN";
    case WM_KEYUP: return "WM_KEYUP";
    case WM_CHAR: return "WM_CHAR";
    case WM_SYSKEYDOWN: return "WM_SYSKEYDOWN";
    case WM_SYSKEYUP: return "WM_SYSKEYUP";
    case WM_SYSCOMMAND: return "WM_SYSCOMMAND";
    case WM_MOUSEMOVE: return "WM_MOUSEMOVE";
    case WM_LBUTTONDOWN: return "WM_LBUTTONDOWN";
    case WM_LBUTTONUP: return "WM_LBUTTONUP";
    case WM_LBUTTONDBLCLK: return "WM_LBUTTONDBLCLK";
    case WM_RBUTTONDOWN: return "WM_RBUTTONDOWN";
    case WM_RBUTTONUP: return "WM_RBUTTONUP";
    case WM_MBUTTONDOWN: return "WM_MBUTTONDOWN";
    case WM_MBUTTONUP: return "WM_MBUTTONUP";
    case WM_MOUSEWHEEL: return "WM_MOUSEWHEEL";
    case WM_MOUSELEAVE: return "WM_MOUSELEAVE";
    case WM_CAPTURECHANGED: return "WM_CAPTURECHANGED";
    case WM_ENTERSIZEMOVE: return "WM_ENTERSIZEMOVE";
    case WM_EXITSIZEMOVE: return "WM_EXITSIZEMOVE";
  }
  return nullptr;
}

// "name wParam lParam" in hex, with the window's tag in front when it has one.
inline std::string Line(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  char text[160];
  const char* name = MessageName(m);
  char number[16];
  if (!name) {
    snprintf(number, sizeof number, "0x%04X", m);
    name = number;
  }
  LONG_PTR tag = GetWindowLongPtrW(hwnd, GWL_USERDATA);
  snprintf(text, sizeof text, "%s%s %llX %llX", tag ? reinterpret_cast<const char*>(tag) : "", name,
           static_cast<unsigned long long>(w), static_cast<unsigned long long>(static_cast<uint32_t>(l)));
  return text;
}

// Writes the message, then does what Windows does by default; WM_DESTROY ends
// the loop as a main window's procedure would.
inline LRESULT RecordingProc(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  if (MessageName(m)) Seen().push_back(Line(hwnd, m, w, l));
  if (m == WM_DESTROY) PostQuitMessage(7);
  return DefWindowProcW(hwnd, m, w, l);
}

// Takes and dispatches every waiting message; returns the WM_QUIT exit code,
// or -1 when none came.
inline int Pump() {
  MSG msg;
  int quit = -1;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      quit = static_cast<int>(msg.wParam);
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return quit;
}

// A fresh window system, with a class "usertest" (and "usertest.dbl" with
// CS_DBLCLKS) whose windows write what they get.
class UserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_STREQ(EvPlatWindowBackend(), "null");
    EvPlatNullReset();
    Seen().clear();
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = u"usertest";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    wc.style = CS_DBLCLKS;
    wc.lpszClassName = u"usertest.dbl";
    ASSERT_NE(RegisterClassExW(&wc), 0);
  }
  void TearDown() override { EvPlatNullReset(); }

  // A visible captioned window at (x, y) whose client area is w by h.
  HWND Make(const char16_t* cls, int x, int y, int w, int h, const char* tag = nullptr) {
    const DWORD style = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
    RECT r = {0, 0, w, h};
    AdjustWindowRect(&r, style, FALSE);
    HWND hwnd = CreateWindowExW(0, cls, u"test", style, x, y, r.right - r.left, r.bottom - r.top, nullptr,
                                nullptr, nullptr, nullptr);
    if (hwnd && tag) SetWindowLongPtrW(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(tag));
    Pump();
    Seen().clear();
    return hwnd;
  }
};

}  // namespace usertest
