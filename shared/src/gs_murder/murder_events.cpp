// Only definitions live here, so that the anchor pulls in nothing else.
#include "shared/gs_murder/murder_events.h"

EvEvent g_evCevMurderApply("cev_murder_apply", "sddbd", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evSevMurderApplyResult("sev_murder_apply_result", "b", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevMurderBegin("sev_murder_begin", "m", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevMurderEnd("sev_murder_end", "Iss", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evMurderBegin("murder_begin", "p", ED_LOCAL);
EvEvent g_evMurderEnd("murder_end", "p", ED_LOCAL);

int GetMurderNetEventCount() { return 4; }
