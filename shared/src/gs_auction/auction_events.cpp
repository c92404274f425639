// Only definitions live here, so that the anchor pulls in nothing else.
#include "shared/gs_auction/auction_events.h"

EvEvent g_evS2CUserViewAuction("EV_S2C_UserViewAuction", "d", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2CUserViewStorageItem("EV_S2C_UserViewStorageItem", "d", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2CUserAuctionRep("EV_S2C_UserAuctionRep", "di", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2CUserCancelAuctionRep("EV_S2C_UserCancelAuctionRep", "i", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2CUserBidItemRep("EV_S2C_UserBidItemRep", "m", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evC2SUserBrowseItem("EV_C2S_UserBrowseItem", "m", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SUserAuctionItem("EV_C2S_UserAuctionItem", "m", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SUserCancelAuction("EV_C2S_UserCancelAuction", "m", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SUserBidItem("EV_C2S_UserBidItem", "m", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SUserGetAucItem("EV_C2S_UserGetAucItem", "m", ED_CLIENT_TO_SERVER, GetServerClientEventSet());

int GetAuctionNetEventCount() { return 10; }
