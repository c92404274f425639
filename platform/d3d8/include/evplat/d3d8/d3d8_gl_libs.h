// The GL and EGL libraries of the "gl" back end, opened when the first GL
// device is made (evplat/win32/lib_loader.h): a process that never makes one
// (every test on the recording back end) maps neither them nor libGL's X11.
// OpenGL 1.1 is called through libGL's own exports, as a linked call would
// be; newer entry points are still fetched through the context's
// proc-address call. Only the types and constants come from the headers.
#pragma once

#include <EGL/egl.h>
#include <GL/gl.h>

#include <string>

#include "evplat/win32/lib_loader.h"

#define EVD3D_GL11_FUNCTIONS(X) \
  X(glBindTexture) \
  X(glBlendFunc) \
  X(glClear) \
  X(glClearColor) \
  X(glClearDepth) \
  X(glClearStencil) \
  X(glColorMask) \
  X(glCullFace) \
  X(glDeleteTextures) \
  X(glDepthFunc) \
  X(glDepthMask) \
  X(glDepthRange) \
  X(glDisable) \
  X(glDrawArrays) \
  X(glDrawBuffer) \
  X(glEnable) \
  X(glFinish) \
  X(glFlush) \
  X(glFrontFace) \
  X(glGenTextures) \
  X(glGetError) \
  X(glGetIntegerv) \
  X(glGetString) \
  X(glPixelStorei) \
  X(glPointSize) \
  X(glPolygonMode) \
  X(glPolygonOffset) \
  X(glReadBuffer) \
  X(glReadPixels) \
  X(glScissor) \
  X(glStencilFunc) \
  X(glStencilMask) \
  X(glStencilOp) \
  X(glTexImage2D) \
  X(glTexParameteri) \
  X(glTexSubImage2D) \
  X(glViewport)
#define EVD3D_EGL_FUNCTIONS(X) \
  X(eglGetProcAddress)         \
  X(eglInitialize)             \
  X(eglBindAPI)                \
  X(eglChooseConfig)           \
  X(eglCreateContext)          \
  X(eglMakeCurrent)

namespace evd3d {

struct Gl11Lib {
  EVD3D_GL11_FUNCTIONS(EVPLAT_LIB_MEMBER)
  EVPLAT_LIB_RESOLVER(EVD3D_GL11_FUNCTIONS)
};
struct EglLib {
  EVD3D_EGL_FUNCTIONS(EVPLAT_LIB_MEMBER)
  EVPLAT_LIB_RESOLVER(EVD3D_EGL_FUNCTIONS)
};

// Filled by the first load that finds everything.
extern Gl11Lib g_gl11;
extern EglLib g_egl;
// Their loaders (libGL.so.1, libEGL.so.1).
evplat::LibLoader& Gl11Loader();
evplat::LibLoader& EglLoader();
inline bool LoadGl11(std::string* why) { return Gl11Loader().Load(g_gl11, why); }
inline bool LoadEgl(std::string* why) { return EglLoader().Load(g_egl, why); }

}  // namespace evd3d
