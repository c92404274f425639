// Helpers of the creature sources: the root log and firing a local event on
// the global broadcast (nothing happens before the event system is up).
#pragma once

#include <cstdint>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "shared/misc/gs_common.h"

namespace cre_internal {

using ::RootLog;

// The steps of a broadcast: out of line, so a sender whose event nobody
// hears makes no room for the arguments.
template <class... A>
__attribute__((noinline)) void FireToListeners(EvEvent& ev, const A&... args) {
  ev_base::EvEventBroadcast* broadcast = ev_base::EvEventBroadcast::GetGlobal();
  if (!broadcast || !broadcast->IsInitialized()) return;
  const EvArg list[] = {args...};
  broadcast->BroadcastEventArgs(&ev, static_cast<int>(sizeof...(A)), list);
}

template <class... A>
inline __attribute__((always_inline)) void Fire(EvEvent& ev, const A&... args) {
  // Without a listener a broadcast does nothing.
  if (ev_base::EvEventBroadcast::GlobalHasNoListeners(&ev)) return;
  cre_internal::FireToListeners(ev, args...);
}

inline EvArg P(const void* pointer) { return EvArg('p', pointer); }
inline EvArg I(int32_t value) { return EvArg('i', value); }
inline EvArg D(int32_t value) { return EvArg('d', value); }
inline EvArg C(int32_t value) { return EvArg('c', value); }
inline EvArg B(int32_t value) { return EvArg('b', value); }
inline EvArg F(float value) { return EvArg('f', value); }

// Sums that must not wrap (damage totals, hate): held at the int range.
inline int32_t Saturate32(int64_t v) {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}
// A double truncated toward zero, held at the int range; 0 for NaN.
inline int32_t Trunc32(double d) {
  if (d != d) return 0;
  if (d >= 2147483647.0) return INT32_MAX;
  if (d <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(d);
}

}  // namespace cre_internal

#define CRE_PROCESS_ERROR(expr, function) \
  CreLogProcessError(#expr, __LINE__, function)
