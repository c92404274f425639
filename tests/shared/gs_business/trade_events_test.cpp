// The events of the trade systems: each with its name, format, direction
// and set, found by name, the network ones counted by their modules' anchors.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "shared/gs_auction/auction_events.h"
#include "shared/gs_bank/bank_events.h"
#include "shared/gs_business/business_events.h"
#include "shared/gs_stall/stall_events.h"

namespace {

struct EventCase {
  const EvEvent* ev;
  const char* name;
  const char* format;
  uint32_t flags;
};

const EventCase kEvents[] = {
    {&g_evC2SBuyItems, "c2s_buy_items", "dbidi", ED_CLIENT_TO_SERVER},
    {&g_evC2SSaleItems, "c2s_sale_items", "ddi", ED_CLIENT_TO_SERVER},
    {&g_evS2COpenNpcShop, "s2c_open_npc_shop", "ddm", ED_SERVER_TO_CLIENT},
    {&g_evS2COpenNpcLimitShop, "s2c_open_npc_limit_shop", "ddm", ED_SERVER_TO_CLIENT},
    {&g_evS2COpenSaleUi, "s2c_open_sale_ui", "dd", ED_SERVER_TO_CLIENT},
    {&g_evC2SBuyItemsFromPointShop, "c2s_buy_items_from_point_shop", "dd", ED_CLIENT_TO_SERVER},
    {&g_evC2SPointShopQueryPoint, "c2s_point_shop_query_point", "", ED_CLIENT_TO_SERVER},
    {&g_evC2SPointShopQueryOpen, "c2s_point_shop_query_open", "", ED_CLIENT_TO_SERVER},
    {&g_evS2CPointShopOpen, "s2c_point_shop_open", "", ED_SERVER_TO_CLIENT},
    {&g_evS2CPointShopGetPoint, "s2c_point_shop_get_point", "ii", ED_SERVER_TO_CLIENT},
    {&g_evPShopGoodsUpt, "Ev_PShop_Goods_Upt", "dbdd", ED_LOCAL},
    {&g_evPShopOpenReq, "Ev_PShop_Open_Req", "ddd", ED_CLIENT_TO_SERVER},
    {&g_evPShopOpenRep, "Ev_PShop_Open_Rep", "dddm", ED_SERVER_TO_CLIENT},
    {&g_evPShopSyncInfo, "EV_pShop_Sync_Info", "fm", ED_SERVER_TO_CLIENT},
    {&g_evC2SRequestTrade, "c2s_request_trade", "d", ED_CLIENT_TO_SERVER},
    {&g_evC2SAgreeRequestTrade, "c2s_agree_request_trade", "d", ED_CLIENT_TO_SERVER},
    {&g_evC2SRefuseRequestTrade, "c2s_refuse_request_trade", "d", ED_CLIENT_TO_SERVER},
    {&g_evC2SChangeTradeMoney, "c2s_change_trade_money", "d", ED_CLIENT_TO_SERVER},
    {&g_evC2SChangeTradePoint, "c2s_change_trade_point", "d", ED_CLIENT_TO_SERVER},
    {&g_evC2SAddTradeItem, "c2s_add_trade_item", "d", ED_CLIENT_TO_SERVER},
    {&g_evC2SDelTradeItem, "c2s_del_trade_item", "d", ED_CLIENT_TO_SERVER},
    {&g_evC2SLockTradeItems, "c2s_lock_trade_items", "", ED_CLIENT_TO_SERVER},
    {&g_evC2SConfirmTrade, "c2s_confirm_trade", "", ED_CLIENT_TO_SERVER},
    {&g_evC2SCancelTrade, "c2s_cancel_trade", "", ED_CLIENT_TO_SERVER},
    {&g_evS2CRequestTrade, "s2c_request_trade", "d", ED_SERVER_TO_CLIENT},
    {&g_evS2CBeginTrade, "s2c_begin_trade", "d", ED_SERVER_TO_CLIENT},
    {&g_evS2CChangeTradeMoney, "s2c_change_trade_money", "d", ED_SERVER_TO_CLIENT},
    {&g_evS2CChangeTradePoint, "s2c_change_trade_point", "d", ED_SERVER_TO_CLIENT},
    {&g_evS2CAddTradeItem, "s2c_add_trade_item", "m", ED_SERVER_TO_CLIENT},
    {&g_evS2CDelTradeItem, "s2c_del_trade_item", "d", ED_SERVER_TO_CLIENT},
    {&g_evS2CLockTrade, "s2c_lock_trade", "", ED_SERVER_TO_CLIENT},
    {&g_evS2COtherLockTrade, "s2c_other_lock_trade", "", ED_SERVER_TO_CLIENT},
    {&g_evS2CUnlockTrade, "s2c_unlock_trade", "", ED_SERVER_TO_CLIENT},
    {&g_evS2COtherUnlockTrade, "s2c_other_unlock_trade", "", ED_SERVER_TO_CLIENT},
    {&g_evS2CCancelTrade, "s2c_cancel_trade", "", ED_SERVER_TO_CLIENT},
    {&g_evS2CFinishTrade, "s2c_finish_trade", "", ED_SERVER_TO_CLIENT},
    {&g_evS2CUserViewAuction, "EV_S2C_UserViewAuction", "d", ED_SERVER_TO_CLIENT},
    {&g_evS2CUserViewStorageItem, "EV_S2C_UserViewStorageItem", "d", ED_SERVER_TO_CLIENT},
    {&g_evS2CUserAuctionRep, "EV_S2C_UserAuctionRep", "di", ED_SERVER_TO_CLIENT},
    {&g_evS2CUserCancelAuctionRep, "EV_S2C_UserCancelAuctionRep", "i", ED_SERVER_TO_CLIENT},
    {&g_evS2CUserBidItemRep, "EV_S2C_UserBidItemRep", "m", ED_SERVER_TO_CLIENT},
    {&g_evC2SUserBrowseItem, "EV_C2S_UserBrowseItem", "m", ED_CLIENT_TO_SERVER},
    {&g_evC2SUserAuctionItem, "EV_C2S_UserAuctionItem", "m", ED_CLIENT_TO_SERVER},
    {&g_evC2SUserCancelAuction, "EV_C2S_UserCancelAuction", "m", ED_CLIENT_TO_SERVER},
    {&g_evC2SUserBidItem, "EV_C2S_UserBidItem", "m", ED_CLIENT_TO_SERVER},
    {&g_evC2SUserGetAucItem, "EV_C2S_UserGetAucItem", "m", ED_CLIENT_TO_SERVER},
    {&g_evCevUpdateBankItem, "cev_update_bank_item", "iiiiiiii", ED_CLIENT_TO_SERVER},
    {&g_evCevUpdateBankMoney, "cev_update_bank_money", "bd", ED_CLIENT_TO_SERVER},
    {&g_evSevBankData, "sev_bank_data", "md", ED_SERVER_TO_CLIENT},
    {&g_evSevBankItemUpdate, "sev_bank_item_update", "cccm", ED_SERVER_TO_CLIENT},
    {&g_evSevBankItemExchangeGrid, "sev_bank_item_exchange_grid", "cccccc", ED_SERVER_TO_CLIENT},
    {&g_evSevBankItemRemoved, "sev_bank_item_removed", "iii", ED_SERVER_TO_CLIENT},
    {&g_evSevBankItemAdded, "sev_bank_item_added", "iiim", ED_SERVER_TO_CLIENT},
    {&g_evSevBankMoneyUpdated, "sev_bank_money_updated", "d", ED_SERVER_TO_CLIENT},
    {&g_evBankItemUpdate, "bank_item_update", "piiii", ED_LOCAL},
    {&g_evBankItemExchangeGrid, "bank_item_exchange_grid", "piiiiii", ED_LOCAL},
    {&g_evBankItemAdded, "bank_item_added", "piiid", ED_LOCAL},
    {&g_evBankItemRemoved, "bank_item_removed", "piiiI", ED_LOCAL},
    {&g_evBankMoneyChanged, "bank_money_changed", "pi", ED_LOCAL},
    {&g_evCevOpenStall, "cev_open_stall", "", ED_CLIENT_TO_SERVER},
    {&g_evCevCloseStall, "cev_close_stall", "", ED_CLIENT_TO_SERVER},
    {&g_evCevClearStall, "cev_clear_stall", "", ED_CLIENT_TO_SERVER},
    {&g_evCevSetSlogan, "cev_set_slogan", "s", ED_CLIENT_TO_SERVER},
    {&g_evCevAddStallItem, "cev_add_stall_item", "dd", ED_CLIENT_TO_SERVER},
    {&g_evCevDelStallItem, "cev_del_stall_item", "d", ED_CLIENT_TO_SERVER},
    {&g_evCevViewOtherStall, "cev_view_other_stall", "d", ED_CLIENT_TO_SERVER},
    {&g_evCevBuyStallItem, "cev_buy_stall_item", "ddi", ED_CLIENT_TO_SERVER},
    {&g_evSevRefreshStall, "sev_refresh_stall", "dm", ED_SERVER_TO_CLIENT},
    {&g_evSevStallTradeHistory, "sev_stall_trade_history", "sssddd", ED_SERVER_TO_CLIENT},
    {&g_evCevViewStallTalk, "cev_view_stall_talk", "d", ED_CLIENT_TO_SERVER},
    {&g_evCevAddStallTalkPageItem, "cev_add_stall_talk_page_item", "dS", ED_CLIENT_TO_SERVER},
    {&g_evCevClearStallTalk, "cev_clear_stall_talk", "", ED_CLIENT_TO_SERVER},
    {&g_evSevViewStallTalk, "sev_view_stall_talk", "dm", ED_SERVER_TO_CLIENT},
};

TEST(TradeEvents, EveryEventCarriesItsFormatDirectionAndSet) {
  int network = 0;
  std::set<std::string> names;
  for (const EventCase& c : kEvents) {
    EXPECT_TRUE(names.insert(c.name).second) << c.name;
    EXPECT_EQ(EvEvent::Find(c.name), c.ev) << c.name;
    EXPECT_STREQ(c.ev->GetFormat(), c.format) << c.name;
    EXPECT_EQ(c.ev->GetFlags(), c.flags) << c.name;
    if (c.flags == ED_LOCAL) {
      EXPECT_EQ(c.ev->GetEventSet(), nullptr) << c.name;
    } else {
      ++network;
      EXPECT_EQ(c.ev->GetEventSet(), GetServerClientEventSet()) << c.name;
    }
  }
  EXPECT_EQ(network, GetBusinessNetEventCount() + GetAuctionNetEventCount() + GetBankNetEventCount() +
                         GetStallNetEventCount());
  EXPECT_FALSE(EvEvent::HasDefinitionError()) << EvEvent::GetDefinitionError();
}

}  // namespace
