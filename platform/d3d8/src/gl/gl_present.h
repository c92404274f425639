// How the GL back end reaches a GL context and shows a frame. With the glfw
// window layer and a window on screen, the window's own context serves every
// device and Present shows the frame in it; otherwise the EGL surfaceless
// presenter serves them headless (Mesa llvmpipe). GetGlPresenter
// (gl_present.cpp) is the only place that chooses.
#pragma once

#include <string>

#include "evplat/win32/wintypes.h"

namespace evd3d {

class GlPresenter {
 public:
  virtual ~GlPresenter() = default;
  // Makes a GL context for the window current (any window, or none, may share
  // one context); false when there is none.
  virtual bool MakeCurrent(HWND window) = 0;
  // Whether the window has a default framebuffer that Present blits into.
  virtual bool HasWindowFramebuffer(HWND window) = 0;
  virtual void SwapBuffers(HWND window) = 0;
  virtual bool DrawableSize(HWND window, int* width, int* height) = 0;
  virtual void* GetProcAddress(const char* name) = 0;
};

// The presenter in use, made on first call; null with a reason when no GL
// context can be had.
GlPresenter* GetGlPresenter(std::string* why);

}  // namespace evd3d
