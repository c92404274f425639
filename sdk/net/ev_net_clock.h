// The millisecond clock behind every time-out, keep-alive and statistic of
// the network layer: the multimedia timer, unless a test has put in its own
// so that the long time-outs can be stepped through without waiting.
#pragma once

#include <cstdint>

typedef uint32_t (*EvNetClockSource)();

// Milliseconds; wraps at 2^32 like the timer it reads.
uint32_t EvNetGetTime();
// Null puts the multimedia timer back.
void EvNetSetClockSource(EvNetClockSource source);

// True when time a lies after time b on the wrapping clock.
inline bool EvNetTimeAfter(uint32_t a, uint32_t b) {
  return static_cast<int32_t>(a - b) > 0;
}
