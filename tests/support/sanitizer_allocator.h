// Whether the process allocates through a sanitizer's allocator, which keeps
// no C library heap: mallopt settings, mallinfo2 and the break tell nothing
// there. Asked at run time, not from the compiler's macros: a test's own
// object may come from a build without the sanitizers and be linked into a
// sanitized program, whose run-time then defines these.
#pragma once

extern "C" {
__attribute__((weak)) void __asan_init();
__attribute__((weak)) void __tsan_init();
}

namespace evtest {
inline bool SanitizerAllocator() { return __asan_init != nullptr || __tsan_init != nullptr; }
}  // namespace evtest
