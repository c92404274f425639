#include "gl/gl_present.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>
#include <memory>

#include "evplat/d3d8/d3d8_gl_libs.h"
#include "evplat/win32/user.h"

namespace evd3d {

namespace {

thread_local EGLContext t_current = EGL_NO_CONTEXT;

// One surfaceless OpenGL compatibility context for the whole process: every
// device draws into its own framebuffer objects, so they can share it.
class EglSurfacelessPresenter final : public GlPresenter {
 public:
  bool Start(std::string* why) {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(g_egl.eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
      *why = "EGL has no eglGetPlatformDisplayEXT";
      return false;
    }
    m_display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (m_display == EGL_NO_DISPLAY || !g_egl.eglInitialize(m_display, &major, &minor)) {
      *why = "no surfaceless EGL display";
      return false;
    }
    if (!g_egl.eglBindAPI(EGL_OPENGL_API)) {
      *why = "EGL cannot bind OpenGL";
      return false;
    }
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    g_egl.eglChooseConfig(m_display, configAttribs, &config, 1, &count);
    const EGLint ctxAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 4,
                                 EGL_CONTEXT_MINOR_VERSION, 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                 EGL_NONE};
    m_context = g_egl.eglCreateContext(m_display, count ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, ctxAttribs);
    if (m_context == EGL_NO_CONTEXT) {
      *why = "no OpenGL 4.3 compatibility context on the EGL display";
      return false;
    }
    if (!g_egl.eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context)) {
      *why = "the surfaceless context cannot be made current";
      return false;
    }
    t_current = m_context;
    return true;
  }

  bool MakeCurrent(HWND) override {
    // Asking EGL costs a system call per draw (the dispatch checks the
    // process id), so this thread remembers that it made the context current.
    if (t_current == m_context) return true;
    if (g_egl.eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context) != EGL_TRUE) return false;
    t_current = m_context;
    return true;
  }
  bool HasWindowFramebuffer(HWND) override { return false; }
  void SwapBuffers(HWND) override {}
  bool DrawableSize(HWND, int*, int*) override { return false; }
  void* GetProcAddress(const char* name) override { return reinterpret_cast<void*>(g_egl.eglGetProcAddress(name)); }

 private:
  EGLDisplay m_display = EGL_NO_DISPLAY;
  EGLContext m_context = EGL_NO_CONTEXT;
};

// The window layer's GL: every device draws in the context of one window,
// the window that was active when the first device asked for GL, since the
// window layer's contexts share nothing. Present blits into that window and
// swaps it; any other window has no framebuffer here.
class WindowPresenter final : public GlPresenter {
 public:
  explicit WindowPresenter(HWND window) : m_window(window) {}

  bool MakeCurrent(HWND) override {
    if (t_window == m_window && IsWindow(m_window)) return true;
    if (!EvPlatGlMakeCurrent(m_window)) return false;
    t_window = m_window;
    return true;
  }
  bool HasWindowFramebuffer(HWND window) override { return window == m_window && IsWindow(m_window); }
  void SwapBuffers(HWND window) override {
    if (window == m_window) EvPlatGlSwapBuffers(m_window);
  }
  bool DrawableSize(HWND window, int* width, int* height) override {
    return window == m_window && EvPlatGlGetDrawableSize(m_window, width, height);
  }
  void* GetProcAddress(const char* name) override {
    // The window layer looks names up in the current context only.
    if (!MakeCurrent(m_window)) return nullptr;
    return EvPlatGlGetProcAddress(name);
  }

 private:
  static thread_local HWND t_window;
  HWND m_window;
};

thread_local HWND WindowPresenter::t_window = nullptr;

}  // namespace

GlPresenter* GetGlPresenter(std::string* why) {
  // With the glfw window layer and a window on screen, devices draw in that
  // window's context; otherwise (no display, the null layer, or no window
  // yet) every device draws headless through EGL. The choice holds for the
  // process.
  static std::unique_ptr<GlPresenter> presenter;
  static std::string failure;
  static bool tried = false;
  // Every presenter draws through libGL's OpenGL 1.1. A library that cannot
  // be opened is remembered by its loader, not here.
  if (!LoadGl11(why)) return nullptr;
  if (!tried) {
    HWND active = GetActiveWindow();
    if (active && std::strcmp(EvPlatWindowBackend(), "glfw") == 0) {
      std::unique_ptr<WindowPresenter> w(new WindowPresenter(active));
      if (w->MakeCurrent(active)) {
        presenter = std::move(w);
      } else {
        failure = "the window's GL context cannot be made current";
      }
    }
    if (!presenter) {
      if (!LoadEgl(why)) return nullptr;
      std::unique_ptr<EglSurfacelessPresenter> p(new EglSurfacelessPresenter());
      if (p->Start(&failure)) presenter = std::move(p);
    }
    tried = true;
  }
  if (!presenter && why) *why = failure;
  return presenter.get();
}

}  // namespace evd3d
