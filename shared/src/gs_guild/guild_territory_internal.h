// The file-local helpers that the guild territory's files (the territory,
// its bank and the bank's history, its buildings) share.
#pragma once

#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "shared/gs_creature/game_world.h"
#include "shared/misc/gs_common.h"

namespace {

inline void LogError(const char* line) {
  if (ev_base::EvLog* log = BaseLog()) log->Error("%s", line);
}

inline void TerritoryBroadcast(EvEvent& ev, int count, const EvArg* args) {
  ev_base::EvEventBroadcast* events = ev_base::EvEventBroadcast::GetGlobal();
  if (events && events->IsInitialized()) events->BroadcastEventArgs(&ev, count, args);
}

inline EvArg PtrArg(const void* pointer) { return EvArg('p', pointer); }

inline CGameWorld* World() { return GetGameWorld(); }

}  // namespace
