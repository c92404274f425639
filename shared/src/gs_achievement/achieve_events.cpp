// Only definitions live here, so that the anchor pulls in nothing else.
#include "base/core/ev_event.h"

EvEvent g_evS2CAchieveUpdate("EV_S2C_ACHIEVE_UPDATE", "m", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evC2SGetReward("EV_C2S_GETREWARD", "iii", ED_CLIENT_TO_SERVER, GetServerClientEventSet());

int GetAchieveNetEventCount() { return 2; }
