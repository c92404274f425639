// The contact events: the client's add and delete requests, the server's
// replies and its status notices. One global definition each, made before
// main in the set "ServerClient"; GetContactNetEventCount keeps this module
// linked wherever the set is numbered.
#pragma once

#include "base/core/ev_event.h"

extern EvEvent g_evContactReq;  // "EV_C2S_ContactReq" m
extern EvEvent g_evContactRep;  // "EV_S2C_ContactRep" m
extern EvEvent g_evNotifyMonitor;  // "EV_S2C_NotifyMonitor" Iim

int GetContactNetEventCount();
