// The process-wide heap settings (see process_heap.h for why they are made
// here, once, before main).
#include "evplat/win32/process_heap.h"

#include <malloc.h>

namespace evplat {

namespace {

// Nothing a frame frees goes back to the system: a quarter of a gigabyte may
// lie free at a heap's top before it shrinks.
constexpr size_t kTrimThreshold = size_t(256) << 20;
// A heap grows by 64 MiB more than asked. The same pad is what a shrinking
// heap keeps, and a thread's heap (64 MiB at most) is then never released
// whole while its arena is in use.
constexpr size_t kTopPad = size_t(64) << 20;
// The largest value the C library accepts (half a thread heap): textures and
// scene bins below it come from the heap and are reused, not mapped anew.
constexpr size_t kMmapThreshold = size_t(32) << 20;

const ProcessHeapSettings kSettings = {kTrimThreshold, kTopPad, kMmapThreshold};

bool g_applied = false;

// Before the C++ static initialisers of the program (priority 101 is the
// first a program may use), so their allocations already follow it.
__attribute__((constructor(101))) void SetProcessHeap() {
  // Setting any of these by hand also stops glibc from moving the mapping
  // threshold on its own, so all three are set together.
  const bool trim = mallopt(M_TRIM_THRESHOLD, int(kTrimThreshold)) == 1;
  const bool pad = mallopt(M_TOP_PAD, int(kTopPad)) == 1;
  const bool mmap = mallopt(M_MMAP_THRESHOLD, int(kMmapThreshold)) == 1;
  g_applied = trim && pad && mmap;
}

}  // namespace

const ProcessHeapSettings& GetProcessHeapSettings() { return kSettings; }

bool ProcessHeapSettingsApplied() { return g_applied; }

}  // namespace evplat

// Named by the library's link options, so that the linker takes this object
// into every program even though nothing calls into it.
extern "C" void evplat_process_heap_link() {}
