// A real window under X11 (run under xvfb-run): made, drawn into through its
// OpenGL context and closed through WM_CLOSE.
#include <evplat/win32/user.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace {

std::vector<UINT>& Seen() {
  static std::vector<UINT> seen;
  return seen;
}

LRESULT Proc(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_CLOSE || m == WM_DESTROY || m == WM_CREATE || m == WM_SIZE) Seen().push_back(m);
  if (m == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(hwnd, m, w, l);
}

class GlfwWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The unit label's null back end is not what this test is about.
    setenv("EVPLAT_WINDOW", "glfw", 1);
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = Proc;
    wc.hIcon = ExtractIconA(nullptr, "game", 0);
    wc.lpszClassName = u"x11test";
    RegisterClassExW(&wc);
  }
};

typedef void (*ClearColorFn)(float, float, float, float);
typedef void (*ClearFn)(unsigned);
typedef unsigned (*GetErrorFn)();
typedef void (*ReadPixelsFn)(int, int, int, int, unsigned, unsigned, void*);

}  // namespace

TEST_F(GlfwWindowTest, ARealWindowDrawsThroughItsContextAndClosesThroughWmClose) {
  ASSERT_STREQ(EvPlatWindowBackend(), "glfw");
  const DWORD style = WS_VISIBLE | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
  RECT r = {0, 0, 160, 120};
  AdjustWindowRect(&r, style, FALSE);
  HWND hwnd = CreateWindowExW(0, u"x11test", u"x11 窗口", style, 20, 20, r.right - r.left, r.bottom - r.top,
                              nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  RECT client;
  ASSERT_TRUE(GetClientRect(hwnd, &client));
  EXPECT_EQ(client.right, 160);
  EXPECT_EQ(client.bottom, 120);

  ASSERT_TRUE(EvPlatGlMakeCurrent(hwnd));
  int w = 0, h = 0;
  ASSERT_TRUE(EvPlatGlGetDrawableSize(hwnd, &w, &h));
  EXPECT_EQ(w, 160);
  EXPECT_EQ(h, 120);
  auto clearColor = reinterpret_cast<ClearColorFn>(EvPlatGlGetProcAddress("glClearColor"));
  auto clear = reinterpret_cast<ClearFn>(EvPlatGlGetProcAddress("glClear"));
  auto getError = reinterpret_cast<GetErrorFn>(EvPlatGlGetProcAddress("glGetError"));
  auto readPixels = reinterpret_cast<ReadPixelsFn>(EvPlatGlGetProcAddress("glReadPixels"));
  ASSERT_TRUE(clearColor && clear && getError && readPixels);
  clearColor(1.0f, 0.0f, 0.0f, 1.0f);
  clear(0x00004000);  // GL_COLOR_BUFFER_BIT
  unsigned char pixel[4] = {};
  readPixels(10, 10, 1, 1, 0x1908 /* GL_RGBA */, 0x1401 /* GL_UNSIGNED_BYTE */, pixel);
  EXPECT_EQ(pixel[0], 255);
  EXPECT_EQ(pixel[1], 0);
  EvPlatGlSwapBuffers(hwnd);
  EXPECT_EQ(getError(), 0u);

  // Closing the way the frame's button does, then the loop runs dry.
  Seen().clear();
  ASSERT_TRUE(PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0));
  MSG msg;
  int exitCode = -1;
  for (int i = 0; i < 1000 && exitCode < 0; ++i) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        exitCode = static_cast<int>(msg.wParam);
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(Seen(), (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(GlfwWindowTest, TheScreenIsListedFromTheMonitorsGlfwReports) {
  DISPLAY_DEVICEA dev = {};
  dev.cb = sizeof dev;
  ASSERT_TRUE(EnumDisplayDevicesA(nullptr, 0, &dev, 0));
  DEVMODEA dm;
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &dm));
  EXPECT_GT(dm.dmPelsWidth, 0u);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), static_cast<int>(dm.dmPelsWidth));
  // The desktop keeps its mode; asking for the one in force succeeds.
  EXPECT_EQ(ChangeDisplaySettingsA(&dm, 0), DISP_CHANGE_SUCCESSFUL);
}

TEST_F(GlfwWindowTest, ClipboardTextCrossesX11AsUtf8AndComesBackAsGbk) {
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, 16);
  strcpy(static_cast<char*>(GlobalLock(mem)), "剪贴板");
  GlobalUnlock(mem);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  ASSERT_NE(SetClipboardData(CF_TEXT, mem), nullptr);
  HANDLE back = GetClipboardData(CF_TEXT);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(back))), std::string("剪贴板"));
  GlobalUnlock(back);
  CloseClipboard();
}
