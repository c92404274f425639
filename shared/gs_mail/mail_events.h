// The mail events: the requests a client makes at a mailbox and the server's
// answers. Each is one global definition made before main; they join the set
// "ServerClient" before it is sorted and numbered, so a program that numbers
// the set must hold all of them (the pending declarations module calls
// GetMailNetEventCount, which keeps this module wherever the set is built).
#pragma once

#include "base/core/ev_event.h"

extern EvEvent g_evUserSendMail;  // "EV_C2S_UserSendMail" m
extern EvEvent g_evUserDelMail;  // "EV_C2S_UserDelMail" I
extern EvEvent g_evUserGetAccessory;  // "EV_C2S_UserGetAccessory" Ii
extern EvEvent g_evUserReadMail;  // "EV_C2S_UserReadMail" I
extern EvEvent g_evUserGetGift;  // "EV_C2S_UserGetGift" m
extern EvEvent g_evUserViewMail;  // "EV_S2C_UserViewMail" d
extern EvEvent g_evUserSendMailRep;  // "EV_S2C_UserSendMailRep" i
extern EvEvent g_evUserDelMailRep;  // "EV_S2C_UserDelMailRep" Ii
extern EvEvent g_evUserGetAccessoryRep;  // "EV_S2C_UserGetAccessoryRep" Iii
extern EvEvent g_evUserReadMailRep;  // "EV_S2C_UserReadMailRep" Id
extern EvEvent g_evUserGetGiftRep;  // "EV_S2C_UserGetGiftRep" cs

// The number of network events declared here.
int GetMailNetEventCount();
