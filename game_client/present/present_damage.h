// The damage display's flag bits and the clock it holds damage and deaths
// by. A damage entry's 32-bit flags are the wire form: bit 0 hit, bits 1-2 dodge, bits 3-4 parry, bit 5 critical, bits 6-7
// the damage kind (1: brought by a missile or weapon hit), bits 8-12 the hit
// count, bits 13-15 the highlight, bits 16-23 the target's life percent and
// bits 24-31 the serial of the releasing action.
#pragma once

#include <cstdint>

namespace present_damage {

enum : uint32_t {
  DODGE_HALF = 2,   // of the dodge and parry codes
  KIND_HIT = 1,     // held until the missile or weapon hits
  HOLD_DAMAGE_MS = 2000,
  HOLD_DEATH_MS = 1000,
  COLOR_YELLOW = 0xFFFFFF00,
  COLOR_BLUE = 0xFF0000FF,
  COLOR_RED = 0xFFFF0000,
  COLOR_GREEN = 0xFF00FF00,
  COLOR_WHITE = 0xFFFFFFFF,
  COLOR_ORANGE = 0xFFF26521,
};

inline bool IsHit(uint32_t flags) { return (flags & 1u) != 0; }
inline uint32_t Dodge(uint32_t flags) { return (flags >> 1) & 3u; }
inline uint32_t Parry(uint32_t flags) { return (flags >> 3) & 3u; }
inline bool IsCritical(uint32_t flags) { return (flags & 0x20u) != 0; }
inline uint32_t Kind(uint32_t flags) { return (flags >> 6) & 3u; }
inline uint32_t HitCount(uint32_t flags) { return (flags >> 8) & 31u; }
inline uint32_t Highlight(uint32_t flags) { return (flags >> 13) & 7u; }
inline uint8_t Serial(uint32_t flags) { return static_cast<uint8_t>(flags >> 24); }

// True once more than holdMs have passed since then; the clock wraps.
inline bool IsDue(uint32_t since, uint32_t now, uint32_t holdMs) { return now - since > holdMs; }

}  // namespace present_damage

// The millisecond clock of held damage and deaths: the platform's timeGetTime
// unless a test installs its own (null restores it). Gives back the previous.
typedef uint32_t (*PresentClockFn)();
PresentClockFn PresentSetClock(PresentClockFn clock);
uint32_t PresentNow();

// One pass over the scene's flying objects reads that clock once, as a frame
// is one moment to them: while a CPresentFrameClock lives, PresentFrameNow
// gives the time it read (the outermost one's, when nested); otherwise it is
// PresentNow.
class CPresentFrameClock {
 public:
  CPresentFrameClock();
  ~CPresentFrameClock();
  CPresentFrameClock(const CPresentFrameClock&) = delete;
  CPresentFrameClock& operator=(const CPresentFrameClock&) = delete;
};
// Read by every flying object on every tick, hence inline.
namespace present_frame_clock {
extern int g_depth;
extern uint32_t g_now;
}  // namespace present_frame_clock
inline uint32_t PresentFrameNow() {
  return present_frame_clock::g_depth > 0 ? present_frame_clock::g_now : PresentNow();
}
