// Helpers the item module's sources share: events fired to the global
// broadcast, error lines, and the character record's byte-buffer values the
// item code saves (container, cool-downs, equipment, soul flash).
#pragma once

#include "base/core/ev_event.h"

namespace ev_base {
class EvDict;
class EvMemPacket;
}  // namespace ev_base

// The steps of a broadcast: out of line, so a sender whose event nobody
// hears makes no room for the arguments.
template <class... A>
__attribute__((noinline)) void FireToListeners(EvEvent& ev, const A&... args) {
  ev_base::EvEventBroadcast* broadcast = ev_base::EvEventBroadcast::GetGlobal();
  if (!broadcast || !broadcast->IsInitialized()) return;
  const EvArg list[] = {args...};
  broadcast->BroadcastEventArgs(&ev, static_cast<int>(sizeof...(A)), list);
}

// Broadcasts the event with its arguments; nothing while no broadcast runs.
template <class... A>
inline __attribute__((always_inline)) void Fire(EvEvent& ev, const A&... args) {
  // Without a listener a broadcast does nothing.
  if (ev_base::EvEventBroadcast::GlobalHasNoListeners(&ev)) return;
  ::FireToListeners(ev, args...);
}

// The system named "item" of the current manager, or null when it has
// none; kept for the manager as GetGsItem keeps it.
class CGsItem;
CGsItem* FindGsItem();

// A formatted error line in the root log (cut at 255 bytes).
void ItemLogError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The written packet in its saved form, as the key's byte-buffer value.
bool StoreSavedRecord(ev_base::EvDict& record, const char* key, const ev_base::EvMemPacket& p);
// The key's buffer; false when it is missing or empty.
bool FindSavedRecord(ev_base::EvDict& record, const char* key, const void** data, int* size);
