// Only definitions live here, so that the anchor pulls in nothing else.
#include "shared/gs_war/war_events.h"

EvEvent g_evC2SRegAttacker("EV_C2S_RegAttacker", "d", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SRegDefender("EV_C2S_RegDefender", "d", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SAllowDefender("EV_C2S_AllowDefender", "dI", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SGetWarAttackerFlag("EV_C2S_GetWarAttackerFlag", "", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SCancelRegAttacker("EV_C2S_CancelRegAttacker", "d", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SCancelRegDefender("EV_C2S_CancelRegDefender", "d", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evS2CWarAreaInfoShow("EV_S2C_WarAreaInfoShow", "d", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2CUpdateUserWarState("EV_S2C_UpdateUserWarState", "dii", ED_SERVER_TO_CLIENT, GetServerClientEventSet());

int GetWarNetEventCount() { return 8; }
