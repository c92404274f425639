#include "evplat/d3d8/d3d8_gl_libs.h"

namespace evd3d {

Gl11Lib g_gl11;
EglLib g_egl;

evplat::LibLoader& Gl11Loader() {
  static evplat::LibLoader loader("libGL.so.1");
  return loader;
}

evplat::LibLoader& EglLoader() {
  static evplat::LibLoader loader("libEGL.so.1");
  return loader;
}

}  // namespace evd3d
