// The events of the city-war protocol. Each is one global definition made
// before main; the network ones join the set "ServerClient" before it is
// sorted and numbered, so a program that numbers the set must hold all of
// them (the pending declarations module calls GetWarNetEventCount, which
// keeps this module wherever the set is built).
#pragma once

#include "base/core/ev_event.h"

extern EvEvent g_evC2SRegAttacker;         // "EV_C2S_RegAttacker" d
extern EvEvent g_evC2SRegDefender;         // "EV_C2S_RegDefender" d
extern EvEvent g_evC2SAllowDefender;       // "EV_C2S_AllowDefender" dI
extern EvEvent g_evC2SGetWarAttackerFlag;  // "EV_C2S_GetWarAttackerFlag"
extern EvEvent g_evC2SCancelRegAttacker;   // "EV_C2S_CancelRegAttacker" d
extern EvEvent g_evC2SCancelRegDefender;   // "EV_C2S_CancelRegDefender" d
extern EvEvent g_evS2CWarAreaInfoShow;     // "EV_S2C_WarAreaInfoShow" d
extern EvEvent g_evS2CUpdateUserWarState;  // "EV_S2C_UpdateUserWarState" dii

// The number of network events declared here.
int GetWarNetEventCount();
