// Only definitions live here, so that the anchor pulls in nothing else.
#include "base/core/ev_event.h"

EvEvent g_evCalendarC2SRequest("EV_CALENDAR_C2S_REQUEST", "im", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCalendarS2CResponse("EV_CALENDAR_S2C_RESPONSE", "im", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evCalendarS2CStart("EV_CALENDAR_S2C_START", "cd", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evCalendarStart("EV_CALENDAR_START", "dw", ED_LOCAL);
EvEvent g_evCalendarStop("EV_CALENDAR_STOP", "d", ED_LOCAL);
EvEvent g_evCalendarS2CPrompt("EV_CALENDAR_S2C_PROMPT", "bsii", ED_SERVER_TO_CLIENT, GetServerClientEventSet());

int GetCalendarNetEventCount() { return 4; }
