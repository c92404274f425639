#include "net/ev_net_clock.h"

#include <atomic>

#include "evplat/win32/kernel.h"

namespace {

uint32_t SystemClock() { return static_cast<uint32_t>(timeGetTime()); }

std::atomic<EvNetClockSource> s_source{nullptr};

}  // namespace

uint32_t EvNetGetTime() {
  EvNetClockSource source = s_source.load(std::memory_order_relaxed);
  return source ? source() : SystemClock();
}

void EvNetSetClockSource(EvNetClockSource source) {
  s_source.store(source, std::memory_order_relaxed);
}
