#include <cstdio>

#include "d3d8_internal.h"

namespace {
EvD3D8LogHook g_hook = nullptr;
}

void EvD3D8SetLogHook(EvD3D8LogHook hook) { g_hook = hook; }

void EvD3D8LogLine(EvD3D8LogLevel level, const char* text) { evd3d::Log(level, "%s", text ? text : ""); }

namespace evd3d {

static void Emit(EvD3D8LogLevel level, const char* fmt, va_list ap) {
  char line[1024];
  std::vsnprintf(line, sizeof line, fmt, ap);
  if (g_hook) {
    g_hook(level, line);
  } else {
    std::fprintf(stderr, "d3d8: %s\n", line);
  }
}

void Log(EvD3D8LogLevel level, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  Emit(level, fmt, ap);
  va_end(ap);
}

HRESULT Fail(HRESULT hr, const char* method, const char* fmt, ...) {
  char reason[768];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(reason, sizeof reason, fmt, ap);
  va_end(ap);
  Log(EVD3D8_LOG_ERROR, "%s failed: %s", method, reason);
  return hr;
}

}  // namespace evd3d
