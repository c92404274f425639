#include "gl/gl_present.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <memory>

namespace evd3d {

namespace {

thread_local EGLContext t_current = EGL_NO_CONTEXT;

// One surfaceless OpenGL compatibility context for the whole process: every
// device draws into its own framebuffer objects, so they can share it.
class EglSurfacelessPresenter final : public GlPresenter {
 public:
  bool Start(std::string* why) {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
      *why = "EGL has no eglGetPlatformDisplayEXT";
      return false;
    }
    m_display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (m_display == EGL_NO_DISPLAY || !eglInitialize(m_display, &major, &minor)) {
      *why = "no surfaceless EGL display";
      return false;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
      *why = "EGL cannot bind OpenGL";
      return false;
    }
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    eglChooseConfig(m_display, configAttribs, &config, 1, &count);
    const EGLint ctxAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 4,
                                 EGL_CONTEXT_MINOR_VERSION, 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                 EGL_NONE};
    m_context = eglCreateContext(m_display, count ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, ctxAttribs);
    if (m_context == EGL_NO_CONTEXT) {
      *why = "no OpenGL 4.3 compatibility context on the EGL display";
      return false;
    }
    if (!eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context)) {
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
    if (eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context) != EGL_TRUE) return false;
    t_current = m_context;
    return true;
  }
  bool HasWindowFramebuffer(HWND) override { return false; }
  void SwapBuffers(HWND) override {}
  bool DrawableSize(HWND, int*, int*) override { return false; }
  void* GetProcAddress(const char* name) override { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

 private:
  EGLDisplay m_display = EGL_NO_DISPLAY;
  EGLContext m_context = EGL_NO_CONTEXT;
};

}  // namespace

GlPresenter* GetGlPresenter(std::string* why) {
  // The window layer's presenter goes here once it exports its GL calls; until
  // then every device draws headless.
  static std::unique_ptr<EglSurfacelessPresenter> egl;
  static std::string failure;
  static bool tried = false;
  if (!tried) {
    tried = true;
    std::unique_ptr<EglSurfacelessPresenter> p(new EglSurfacelessPresenter());
    if (p->Start(&failure)) egl = std::move(p);
  }
  if (!egl && why) *why = failure;
  return egl.get();
}

}  // namespace evd3d
