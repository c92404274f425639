// The events of the auction house.
// Each is one global definition made before main; the network ones join the
// set "ServerClient" before it is sorted and numbered, so a program that
// numbers the set must hold all of them (the pending declarations module
// calls GetAuctionNetEventCount, which keeps this module wherever the set is built).
#pragma once

#include "base/core/ev_event.h"

extern EvEvent g_evS2CUserViewAuction;  // "EV_S2C_UserViewAuction" d
extern EvEvent g_evS2CUserViewStorageItem;  // "EV_S2C_UserViewStorageItem" d
extern EvEvent g_evS2CUserAuctionRep;  // "EV_S2C_UserAuctionRep" di
extern EvEvent g_evS2CUserCancelAuctionRep;  // "EV_S2C_UserCancelAuctionRep" i
extern EvEvent g_evS2CUserBidItemRep;  // "EV_S2C_UserBidItemRep" m
extern EvEvent g_evC2SUserBrowseItem;  // "EV_C2S_UserBrowseItem" m
extern EvEvent g_evC2SUserAuctionItem;  // "EV_C2S_UserAuctionItem" m
extern EvEvent g_evC2SUserCancelAuction;  // "EV_C2S_UserCancelAuction" m
extern EvEvent g_evC2SUserBidItem;  // "EV_C2S_UserBidItem" m
extern EvEvent g_evC2SUserGetAucItem;  // "EV_C2S_UserGetAucItem" m

// The number of network events declared here.
int GetAuctionNetEventCount();
