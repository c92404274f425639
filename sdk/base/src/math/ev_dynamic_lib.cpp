#include "base/math/ev_dynamic_lib.h"

#include <evplat/win32/kernel.h>

#include "base/math/ev_math.h"

namespace ev_base {

bool EvDynamicLib::Load(const char* fileName) {
  module = fileName ? LoadLibraryA(fileName) : nullptr;
  if (!module) {
    EvMath_LogError("载入DynamicLib [%s] 失败。\n", fileName ? fileName : "");
    return false;
  }
  path = fileName;
  return true;
}

EvProcAddress EvDynamicLib::GetProc(const char* functionName) {
  FARPROC proc = functionName ? GetProcAddress(module, functionName) : nullptr;
  if (!proc) {
    EvMath_LogError("DynamicLib [%s] 中未找到创建函数 [%s]。\n", path.c_str(),
                    functionName ? functionName : "");
    return nullptr;
  }
  return reinterpret_cast<EvProcAddress>(proc);
}

void EvDynamicLib::Free() { FreeLibrary(module); }

}  // namespace ev_base
