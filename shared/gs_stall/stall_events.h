// The events of the stall protocol.
// Each is one global definition made before main; the network ones join the
// set "ServerClient" before it is sorted and numbered, so a program that
// numbers the set must hold all of them (the pending declarations module
// calls GetStallNetEventCount, which keeps this module wherever the set is built).
#pragma once

#include "base/core/ev_event.h"

extern EvEvent g_evCevOpenStall;  // "cev_open_stall"
extern EvEvent g_evCevCloseStall;  // "cev_close_stall"
extern EvEvent g_evCevClearStall;  // "cev_clear_stall"
extern EvEvent g_evCevSetSlogan;  // "cev_set_slogan" s
extern EvEvent g_evCevAddStallItem;  // "cev_add_stall_item" dd
extern EvEvent g_evCevDelStallItem;  // "cev_del_stall_item" d
extern EvEvent g_evCevViewOtherStall;  // "cev_view_other_stall" d
extern EvEvent g_evCevBuyStallItem;  // "cev_buy_stall_item" ddi
extern EvEvent g_evSevRefreshStall;  // "sev_refresh_stall" dm
extern EvEvent g_evSevStallTradeHistory;  // "sev_stall_trade_history" sssddd
extern EvEvent g_evCevViewStallTalk;  // "cev_view_stall_talk" d
extern EvEvent g_evCevAddStallTalkPageItem;  // "cev_add_stall_talk_page_item" dS
extern EvEvent g_evCevClearStallTalk;  // "cev_clear_stall_talk"
extern EvEvent g_evSevViewStallTalk;  // "sev_view_stall_talk" dm

// The number of network events declared here.
int GetStallNetEventCount();
