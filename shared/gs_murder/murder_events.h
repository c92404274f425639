// The events of the murder-contract system: the application, the server's
// answer and its notices of a contract's start and end, and the two local
// events AddMurder and RemoveMurder raise. Each is one global definition
// made before main; the network ones join the set "ServerClient" before it
// is sorted and numbered (the pending declarations module calls
// GetMurderNetEventCount, which keeps this module linked).
#pragma once

#include "base/core/ev_event.h"

extern EvEvent g_evCevMurderApply;         // "cev_murder_apply" sddbd
extern EvEvent g_evSevMurderApplyResult;   // "sev_murder_apply_result" b
extern EvEvent g_evSevMurderBegin;         // "sev_murder_begin" m
extern EvEvent g_evSevMurderEnd;           // "sev_murder_end" Iss
extern EvEvent g_evMurderBegin;            // "murder_begin" p
extern EvEvent g_evMurderEnd;              // "murder_end" p

int GetMurderNetEventCount();
