// The C heap's settings, made once for the whole process before main runs.
//
// Why every program: the software GL rasteriser (llvmpipe) and our own frame
// code free and allocate large blocks every frame. With glibc's defaults the
// heap gives its top back to the system whenever a free leaves more than
// 128 KiB there, and a block of 128 KiB or more is a mapping of its own that
// each free unmaps; either way the pages fault in again on the next frame,
// and every unmapping stalls all the rasteriser's threads. A raised trim
// threshold, a large top pad and a high mapping threshold keep that memory in
// the heap. The game client, the tools, the benchmarks and the tests all draw
// or load the same way, so the setting belongs to the process, not to a
// device: it lives in ev_win32, which every program links, and runs from a
// static initialiser (the library's link options keep its object in every
// program), so no main can forget it and none can run before it.
#pragma once

#include <cstddef>

namespace evplat {

struct ProcessHeapSettings {
  size_t trimThreshold;  // free bytes at a heap's top before any is given back
  size_t topPad;         // extra bytes asked for when a heap grows, and kept when it shrinks
  size_t mmapThreshold;  // blocks at least this large are mappings of their own
};

// The values set at start-up.
const ProcessHeapSettings& GetProcessHeapSettings();
// True when the C library took every value (false under a sanitizer's own
// allocator, which ignores them).
bool ProcessHeapSettingsApplied();

}  // namespace evplat
