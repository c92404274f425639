// The millisecond clock of the UI's timers (the garbage collection pace):
// the platform's timeGetTime unless a test installs its own.
#pragma once

#include <cstdint>

namespace ui {

typedef uint32_t (*EvUiClockFn)();

// Installs a clock (null: the platform's) and gives back the previous one.
EvUiClockFn EvUiSetClock(EvUiClockFn clock);
uint32_t EvUiNow();

}  // namespace ui
