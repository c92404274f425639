#include "call_log.h"

#include <cstdarg>
#include <cstdio>

std::vector<std::string>& CallLog() {
  static std::vector<std::string> calls;
  return calls;
}

void LogCall(const char* format, ...) {
  // The log only serves the tests; a long run must not grow it without end.
  if (CallLog().size() >= 1000000) CallLog().clear();
  char line[256];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  CallLog().push_back(line);
}
