#include "base/ev_assert.h"

#include <cstdarg>
#include <cstdio>

namespace {
char g_assertText[512];
char g_raisedText[512];
}  // namespace

void EvAssertFailed(const char* expression, const char* file, int line) {
  if (expression) {
    if (file)
      snprintf(g_assertText, sizeof g_assertText, "File: '%s' Line: %d \nAssert: %s\n", file, line,
               expression);
    else
      snprintf(g_assertText, sizeof g_assertText, "File: Unknown. Line: %d \nAssert: %s\n", line,
               expression);
  } else {
    if (file)
      snprintf(g_assertText, sizeof g_assertText, "Unknown assert, File: '%s' Line: %d\n", file,
               line);
    else
      snprintf(g_assertText, sizeof g_assertText, "Unknown assert, File: Unknown Line: %d\n", line);
  }
  throw static_cast<const char*>(g_assertText);
}

void EvRaiseError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // At most 500 characters; a longer text is cut there.
  vsnprintf(g_raisedText, 501, format, args);
  va_end(args);
  g_raisedText[500] = 0;
  throw static_cast<const char*>(g_raisedText);
}
