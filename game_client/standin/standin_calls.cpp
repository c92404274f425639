#include "standin/standin_calls.h"

#include <cstdarg>
#include <cstdio>

std::vector<std::string>& StandInCalls() {
  static std::vector<std::string> calls;
  return calls;
}

void StandInCall(const char* format, ...) {
  // The log only serves the tests; a long run must not grow it without end.
  if (StandInCalls().size() >= 1000000) StandInCalls().clear();
  char line[256];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  StandInCalls().push_back(line);
}
