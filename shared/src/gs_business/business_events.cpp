// Only definitions live here, so that the anchor pulls in nothing else.
#include "shared/gs_business/business_events.h"

EvEvent g_evC2SBuyItems("c2s_buy_items", "dbidi", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SSaleItems("c2s_sale_items", "ddi", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evS2COpenNpcShop("s2c_open_npc_shop", "ddm", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2COpenNpcLimitShop("s2c_open_npc_limit_shop", "ddm", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2COpenSaleUi("s2c_open_sale_ui", "dd", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evC2SBuyItemsFromPointShop("c2s_buy_items_from_point_shop", "dd", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SPointShopQueryPoint("c2s_point_shop_query_point", "", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SPointShopQueryOpen("c2s_point_shop_query_open", "", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evS2CPointShopOpen("s2c_point_shop_open", "", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2CPointShopGetPoint("s2c_point_shop_get_point", "ii", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evPShopGoodsUpt("Ev_PShop_Goods_Upt", "dbdd", ED_LOCAL);
EvEvent g_evPShopOpenReq("Ev_PShop_Open_Req", "ddd", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evPShopOpenRep("Ev_PShop_Open_Rep", "dddm", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evPShopSyncInfo("EV_pShop_Sync_Info", "fm", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evC2SRequestTrade("c2s_request_trade", "d", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SAgreeRequestTrade("c2s_agree_request_trade", "d", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SRefuseRequestTrade("c2s_refuse_request_trade", "d", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SChangeTradeMoney("c2s_change_trade_money", "d", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SChangeTradePoint("c2s_change_trade_point", "d", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SAddTradeItem("c2s_add_trade_item", "d", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SDelTradeItem("c2s_del_trade_item", "d", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SLockTradeItems("c2s_lock_trade_items", "", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SConfirmTrade("c2s_confirm_trade", "", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SCancelTrade("c2s_cancel_trade", "", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evS2CRequestTrade("s2c_request_trade", "d", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2CBeginTrade("s2c_begin_trade", "d", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2CChangeTradeMoney("s2c_change_trade_money", "d", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2CChangeTradePoint("s2c_change_trade_point", "d", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2CAddTradeItem("s2c_add_trade_item", "m", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2CDelTradeItem("s2c_del_trade_item", "d", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2CLockTrade("s2c_lock_trade", "", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2COtherLockTrade("s2c_other_lock_trade", "", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2CUnlockTrade("s2c_unlock_trade", "", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2COtherUnlockTrade("s2c_other_unlock_trade", "", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2CCancelTrade("s2c_cancel_trade", "", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2CFinishTrade("s2c_finish_trade", "", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evC2CEraseTradeItem("c2c_erase_trade_item", "d", ED_LOCAL);

int GetBusinessNetEventCount() { return 35; }
