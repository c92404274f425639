// The window system library (GLFW 3.3 on X11, with X11 and xcb below it),
// opened when the first real window back end starts
// (evplat/win32/lib_loader.h): with the null back end no process maps it.
// Only the types and constants come from its header.
#pragma once

#include <GLFW/glfw3.h>

#include <string>

#include "evplat/win32/lib_loader.h"

#define EVPLAT_GLFW_FUNCTIONS(X) \
  X(glfwCreateCursor) \
  X(glfwCreateWindow) \
  X(glfwDefaultWindowHints) \
  X(glfwDestroyCursor) \
  X(glfwDestroyWindow) \
  X(glfwFocusWindow) \
  X(glfwGetClipboardString) \
  X(glfwGetCurrentContext) \
  X(glfwGetCursorPos) \
  X(glfwGetFramebufferSize) \
  X(glfwGetMonitorName) \
  X(glfwGetMonitors) \
  X(glfwGetPrimaryMonitor) \
  X(glfwGetProcAddress) \
  X(glfwGetVideoMode) \
  X(glfwGetVideoModes) \
  X(glfwGetWindowAttrib) \
  X(glfwGetWindowUserPointer) \
  X(glfwHideWindow) \
  X(glfwIconifyWindow) \
  X(glfwInit) \
  X(glfwMakeContextCurrent) \
  X(glfwPollEvents) \
  X(glfwRestoreWindow) \
  X(glfwSetCharCallback) \
  X(glfwSetClipboardString) \
  X(glfwSetCursor) \
  X(glfwSetCursorEnterCallback) \
  X(glfwSetCursorPos) \
  X(glfwSetCursorPosCallback) \
  X(glfwSetErrorCallback) \
  X(glfwSetInputMode) \
  X(glfwSetKeyCallback) \
  X(glfwSetMouseButtonCallback) \
  X(glfwSetScrollCallback) \
  X(glfwSetWindowAttrib) \
  X(glfwSetWindowCloseCallback) \
  X(glfwSetWindowFocusCallback) \
  X(glfwSetWindowIcon) \
  X(glfwSetWindowIconifyCallback) \
  X(glfwSetWindowPos) \
  X(glfwSetWindowPosCallback) \
  X(glfwSetWindowShouldClose) \
  X(glfwSetWindowSize) \
  X(glfwSetWindowSizeCallback) \
  X(glfwSetWindowTitle) \
  X(glfwSetWindowUserPointer) \
  X(glfwShowWindow) \
  X(glfwSwapBuffers) \
  X(glfwWaitEventsTimeout) \
  X(glfwWindowHint)

namespace evplat {

struct GlfwLib {
  EVPLAT_GLFW_FUNCTIONS(EVPLAT_LIB_MEMBER)
  EVPLAT_LIB_RESOLVER(EVPLAT_GLFW_FUNCTIONS)
};

// Filled by the first load that finds everything.
extern GlfwLib g_glfw;
// Its loader (libglfw.so.3).
LibLoader& GlfwLoader();
inline bool LoadGlfw(std::string* why) { return GlfwLoader().Load(g_glfw, why); }

}  // namespace evplat
