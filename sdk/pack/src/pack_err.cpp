#include "pack/pack_err.h"

#include <cstdio>

#include "pack_env.h"

CFileErr& CFileErrStd::Report(std::string text) {
  fwrite(text.data(), 1, text.size(), stdout);
  return *this;
}

CPackErr& CPackStdReport::Report(std::string text) {
  fwrite(text.data(), 1, text.size(), stdout);
  return *this;
}

CDebugInterface& CDebugInterface::operator<<(int32_t value) {
  if (m_enabled) WriteString(std::to_string(value));
  return *this;
}

CDebugInterface& CDebugInterface::operator<<(uint32_t value) {
  if (m_enabled) WriteString(std::to_string(value));
  return *this;
}

void CEvDebug::Write(const char* text) {
  if (m_name == "err")
    pack_env::LogError(text);
  else
    pack_env::LogInfo(text);
}

void CEvDebug::WriteString(const std::string& text) { Write(text.c_str()); }

CDebugInterface& PackTrace() {
  static CNullDebug channel;
  return channel;
}

CDebugInterface& PackErrorChannel() {
  static CEvDebug channel("err");
  return channel;
}

CDebugInterface& PackLogChannel() {
  static CEvDebug channel("log");
  return channel;
}
