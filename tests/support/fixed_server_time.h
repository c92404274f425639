// A fixed server clock for tests that run the shared rules without the
// client's shell: SetServerTime installs it and sets the time it answers.
#pragma once

#include <cstdint>

#include "shared/misc/server_time.h"

namespace evtest {
inline uint32_t& FixedServerTime() {
  static uint32_t s_seconds = 0;
  return s_seconds;
}
inline uint32_t ReadFixedServerTime() { return FixedServerTime(); }
// Back to 0, leaving whichever clock is installed (a client's stays).
inline void ResetFixedServerTime() { FixedServerTime() = 0; }
}  // namespace evtest

inline void SetServerTime(uint32_t seconds) {
  evtest::FixedServerTime() = seconds;
  SetServerTimeSource(&evtest::ReadFixedServerTime);
}
