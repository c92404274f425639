// Asking for memory ahead of its use, for the places that know what they
// will read a frame later.
#pragma once

namespace ui {

// Asks for the memory line holding p (when not null) ahead of its use. A
// volatile instruction: the compiler would drop a loop of mere prefetches as
// a loop without effect.
inline void UiPrefetchLine(const void* p) {
  if (!p) return;
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
  __builtin_prefetch(p);
#endif
}

}  // namespace ui
