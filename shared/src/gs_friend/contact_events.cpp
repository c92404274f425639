// Only definitions live here, so that the anchor pulls in nothing else.
#include "shared/gs_friend/contact_events.h"

EvEvent g_evContactReq("EV_C2S_ContactReq", "m", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evContactRep("EV_S2C_ContactRep", "m", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evNotifyMonitor("EV_S2C_NotifyMonitor", "Iim", ED_SERVER_TO_CLIENT, GetServerClientEventSet());

int GetContactNetEventCount() { return 3; }
