// Assertions that never return: a failed check becomes a text that is thrown
// as a `const char*` exception. Device code raises formatted errors the same way.
#pragma once

#include <cstdint>

[[noreturn]] void EvAssertFailed(const char* expression, const char* file, int line);
[[noreturn]] void EvRaiseError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The engine checks its assumptions in release builds too.
#define EV_ASSERT(expr) ((expr) ? (void)0 : EvAssertFailed(#expr, __FILE__, __LINE__))

// The interactive assertion box: logs, then asks. 0 = go on, 1 = retry (after
// a debugger breakpoint).
int EvAssertBox(const char* expression, const char* file, int line);
// Shows the system's text for the last error and ends the process with it.
[[noreturn]] void EvFatalSystemError(const char* name);

// Return addresses of the caller's frames, found by following the saved frame
// pointers: at most min(n, 5) entries, a 0 after the last when shorter, and 1
// in the first entry when the walk stopped at a broken frame.
enum { EV_CALL_STACK_MAX = 5 };
void EvCaptureCallStack(uintptr_t* frames, int n);
// One line per frame ("    file (line): function\r\n"), skipping frames in the
// allocator's own sources; written into out (size bytes, always terminated).
const char* EvCallStackText(const uintptr_t* frames, int n, char* out, int size);
// True for source files of the allocators, whose frames say nothing.
bool EvIsAllocatorSource(const char* lowerCaseFile);
