// Assertions that never return: a failed check becomes a text that is thrown
// as a `const char*` exception. Device code raises formatted errors the same way.
#pragma once

[[noreturn]] void EvAssertFailed(const char* expression, const char* file, int line);
[[noreturn]] void EvRaiseError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The engine checks its assumptions in release builds too.
#define EV_ASSERT(expr) ((expr) ? (void)0 : EvAssertFailed(#expr, __FILE__, __LINE__))
