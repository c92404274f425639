// Helpers of the creature sources: the root log and firing a local event on
// the global broadcast (nothing happens before the event system is up).
#pragma once

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"

namespace cre_internal {

inline ev_base::EvLog* RootLog() { return g_pEvBase ? g_pEvBase->GetRootLog() : nullptr; }

template <class... A>
inline void Fire(EvEvent& ev, const A&... args) {
  ev_base::EvEventBroadcast* broadcast = ev_base::EvEventBroadcast::GetGlobal();
  if (!broadcast || !broadcast->IsInitialized()) return;
  const EvArg list[] = {args...};
  broadcast->BroadcastEventArgs(&ev, static_cast<int>(sizeof...(A)), list);
}

inline EvArg P(const void* pointer) { return EvArg('p', pointer); }
inline EvArg I(int32_t value) { return EvArg('i', value); }
inline EvArg D(int32_t value) { return EvArg('d', value); }
inline EvArg C(int32_t value) { return EvArg('c', value); }
inline EvArg F(float value) { return EvArg('f', value); }

}  // namespace cre_internal

#define CRE_PROCESS_ERROR(expr, function) \
  CreLogProcessError(#expr, __LINE__, function)
