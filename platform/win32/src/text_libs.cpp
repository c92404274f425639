#include "evplat/win32/text_libs.h"

namespace evplat {

FreeTypeLib g_freeType;
FontconfigLib g_fontconfig;

LibLoader& FreeTypeLoader() {
  static LibLoader loader("libfreetype.so.6");
  return loader;
}

LibLoader& FontconfigLoader() {
  static LibLoader loader("libfontconfig.so.1");
  return loader;
}

}  // namespace evplat
