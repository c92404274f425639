// The events of NPC trading, the point shop and player trade.
// Each is one global definition made before main; the network ones join the
// set "ServerClient" before it is sorted and numbered, so a program that
// numbers the set must hold all of them (the pending declarations module
// calls GetBusinessNetEventCount, which keeps this module wherever the set is built).
#pragma once

#include "base/core/ev_event.h"

extern EvEvent g_evC2SBuyItems;  // "c2s_buy_items" dbidi
extern EvEvent g_evC2SSaleItems;  // "c2s_sale_items" ddi
extern EvEvent g_evS2COpenNpcShop;  // "s2c_open_npc_shop" ddm
extern EvEvent g_evS2COpenNpcLimitShop;  // "s2c_open_npc_limit_shop" ddm
extern EvEvent g_evS2COpenSaleUi;  // "s2c_open_sale_ui" dd
extern EvEvent g_evC2SBuyItemsFromPointShop;  // "c2s_buy_items_from_point_shop" dd
extern EvEvent g_evC2SPointShopQueryPoint;  // "c2s_point_shop_query_point"
extern EvEvent g_evC2SPointShopQueryOpen;  // "c2s_point_shop_query_open"
extern EvEvent g_evS2CPointShopOpen;  // "s2c_point_shop_open"
extern EvEvent g_evS2CPointShopGetPoint;  // "s2c_point_shop_get_point" ii
extern EvEvent g_evPShopGoodsUpt;  // "Ev_PShop_Goods_Upt" dbdd
extern EvEvent g_evPShopOpenReq;  // "Ev_PShop_Open_Req" ddd
extern EvEvent g_evPShopOpenRep;  // "Ev_PShop_Open_Rep" dddm
extern EvEvent g_evPShopSyncInfo;  // "EV_pShop_Sync_Info" fm
extern EvEvent g_evC2SRequestTrade;  // "c2s_request_trade" d
extern EvEvent g_evC2SAgreeRequestTrade;  // "c2s_agree_request_trade" d
extern EvEvent g_evC2SRefuseRequestTrade;  // "c2s_refuse_request_trade" d
extern EvEvent g_evC2SChangeTradeMoney;  // "c2s_change_trade_money" d
extern EvEvent g_evC2SChangeTradePoint;  // "c2s_change_trade_point" d
extern EvEvent g_evC2SAddTradeItem;  // "c2s_add_trade_item" d
extern EvEvent g_evC2SDelTradeItem;  // "c2s_del_trade_item" d
extern EvEvent g_evC2SLockTradeItems;  // "c2s_lock_trade_items"
extern EvEvent g_evC2SConfirmTrade;  // "c2s_confirm_trade"
extern EvEvent g_evC2SCancelTrade;  // "c2s_cancel_trade"
extern EvEvent g_evS2CRequestTrade;  // "s2c_request_trade" d
extern EvEvent g_evS2CBeginTrade;  // "s2c_begin_trade" d
extern EvEvent g_evS2CChangeTradeMoney;  // "s2c_change_trade_money" d
extern EvEvent g_evS2CChangeTradePoint;  // "s2c_change_trade_point" d
extern EvEvent g_evS2CAddTradeItem;  // "s2c_add_trade_item" m
extern EvEvent g_evS2CDelTradeItem;  // "s2c_del_trade_item" d
extern EvEvent g_evS2CLockTrade;  // "s2c_lock_trade"
extern EvEvent g_evS2COtherLockTrade;  // "s2c_other_lock_trade"
extern EvEvent g_evS2CUnlockTrade;  // "s2c_unlock_trade"
extern EvEvent g_evS2COtherUnlockTrade;  // "s2c_other_unlock_trade"
extern EvEvent g_evS2CCancelTrade;  // "s2c_cancel_trade"
extern EvEvent g_evS2CFinishTrade;  // "s2c_finish_trade"
// Raised by the inventory when an item dragged out of the trade window lands.
extern EvEvent g_evC2CEraseTradeItem;  // "c2c_erase_trade_item"

// The number of network events declared here.
int GetBusinessNetEventCount();
