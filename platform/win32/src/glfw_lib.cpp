#include "evplat/win32/glfw_lib.h"

namespace evplat {

GlfwLib g_glfw;

LibLoader& GlfwLoader() {
  static LibLoader loader("libglfw.so.3");
  return loader;
}

}  // namespace evplat
