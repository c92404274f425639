// The Direct3D 8 device on a real window (glfw on X11, run under Xvfb): the
// device draws in the window's own GL context and each frame it renders is
// presented into the window; a windowed mode switch resizes the real window.
#include <evplat/d3d8/d3d8_gl.h>
#include <evplat/win32/user.h>
#include <stdlib.h>

#include <cstring>

#include "dx8_test_support.h"
#include "graph/window.h"
#include "sdk/base/base_test_support.h"

using namespace dx8test;

namespace {

// The window layer picks its back end once per process, on first use.
const int kGlfw = (setenv("EVPLAT_WINDOW", "glfw", 1), 0);

typedef unsigned int GLenum;
typedef int GLint;
typedef int GLsizei;
typedef unsigned int GLuint;
enum : GLenum { kReadFramebuffer = 0x8CA8, kBack = 0x0405, kBgra = 0x80E1, kUnsignedByte = 0x1401 };

class WindowDeviceTest : public Dx8Test {
 protected:
  WindowDeviceTest() : Dx8Test("gl") {}
};

// The devices of a process draw in the context of the window that was active
// when the first of them asked for GL: only the process's first window shows
// their frames.
TEST_F(WindowDeviceTest, AFramePresentedByTheDeviceShowsInTheWindow) {
  if (evtest::RanInAFreshProcess()) return;
  (void)kGlfw;
  ASSERT_STREQ(EvPlatWindowBackend(), "glfw");
  ASSERT_TRUE(Start());
  EXPECT_TRUE(Device()->IsWindowed());
  Device()->m_dwClearColor = 0xFF3366CCu;
  for (int frame = 0; frame < 3; ++frame) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    ASSERT_EQ(Device()->RenderScene(), 0);
  }
  EXPECT_EQ(EventsFrom("RenderBegin").size(), 9u);  // three frames of three events

  // The window's own framebuffer holds the frame the device blitted into it
  // (llvmpipe keeps the back buffer's pixels across the swap).
  ASSERT_TRUE(EvD3D8GlMakeCurrent(Platform()));
  auto bind = reinterpret_cast<void (*)(GLenum, GLuint)>(EvD3D8GlGetProcAddress("glBindFramebuffer"));
  auto readBuffer = reinterpret_cast<void (*)(GLenum)>(EvD3D8GlGetProcAddress("glReadBuffer"));
  auto readPixels = reinterpret_cast<void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*)>(
      EvD3D8GlGetProcAddress("glReadPixels"));
  ASSERT_TRUE(bind && readBuffer && readPixels);
  bind(kReadFramebuffer, 0);
  readBuffer(kBack);
  unsigned char px[4] = {};
  readPixels(10, 10, 1, 1, kBgra, kUnsignedByte, px);
  EXPECT_EQ(px[2], 0x33);  // red
  EXPECT_EQ(px[1], 0x66);  // green
  EXPECT_EQ(px[0], 0xCC);  // blue
  EXPECT_EQ(EvD3D8GlTakeError(Platform()), 0u);
}

// The video settings' switch to another windowed size: the window itself
// takes the new client size and the device goes on drawing frames of it.
TEST_F(WindowDeviceTest, AWindowedModeSwitchResizesTheRealWindow) {
  (void)kGlfw;
  ASSERT_STREQ(EvPlatWindowBackend(), "glfw");
  ASSERT_TRUE(Start());
  const ev_graph::EvgDisplaySlot& slot = Device()->GetDisplaySlot(0);
  ASSERT_TRUE(slot.valid && slot.window);
  HWND hwnd = slot.window->GetHandle();
  ASSERT_NE(hwnd, nullptr);
  RECT before = {};
  ASSERT_TRUE(GetClientRect(hwnd, &before));
  ASSERT_EQ(before.right - before.left, 320);
  Device()->SwitchDisplayMode(0, 400, 300, 32, 60);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  RECT after = {};
  ASSERT_TRUE(GetClientRect(hwnd, &after));
  EXPECT_EQ(after.right - after.left, 400);
  EXPECT_EQ(after.bottom - after.top, 300);
  EXPECT_EQ(Device()->GetDisplaySlot(0).width, 400);
  EXPECT_EQ(Device()->GetDisplaySlot(0).height, 300);
  EXPECT_FALSE(Device()->GetDisplaySlot(0).fullscreen);
  EXPECT_EQ(Device()->RenderScene(), 0);
  EXPECT_EQ(EvD3D8GlTakeError(Platform()), 0u);
}

}  // namespace
