// Only definitions live here, so that the anchor pulls in nothing else.
#include "shared/gs_stall/stall_events.h"

EvEvent g_evCevOpenStall("cev_open_stall", "", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevCloseStall("cev_close_stall", "", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevClearStall("cev_clear_stall", "", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevSetSlogan("cev_set_slogan", "s", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevAddStallItem("cev_add_stall_item", "dd", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevDelStallItem("cev_del_stall_item", "d", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevViewOtherStall("cev_view_other_stall", "d", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevBuyStallItem("cev_buy_stall_item", "ddi", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evSevRefreshStall("sev_refresh_stall", "dm", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevStallTradeHistory("sev_stall_trade_history", "sssddd", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evCevViewStallTalk("cev_view_stall_talk", "d", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevAddStallTalkPageItem("cev_add_stall_talk_page_item", "dS", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevClearStallTalk("cev_clear_stall_talk", "", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evSevViewStallTalk("sev_view_stall_talk", "dm", ED_SERVER_TO_CLIENT, GetServerClientEventSet());

int GetStallNetEventCount() { return 14; }
