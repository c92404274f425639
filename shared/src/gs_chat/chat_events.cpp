// Only definitions live here, so that the anchor pulls in nothing else.
#include "shared/gs_chat/chat_events.h"

EvEvent g_evC2SChat("c2s_chat", "isS", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evC2SChatWithItem("c2s_chat_with_item", "isSim", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evS2CChat("s2c_chat", "ccdsS", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2CChatWithItem("s2c_chat_with_item", "ccdsSim", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2CSystemChat("s2c_system_chat", "cS", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2CSystemChatWithItem("s2c_system_chat_with_item", "cSim", ED_SERVER_TO_CLIENT,
                                  GetServerClientEventSet());
EvEvent g_evS2CSystemChatCenter("s2c_system_chat_center", "cS", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2CNextMsgIsGm("s2c_next_msg_is_gm", "", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2CListenChat("s2c_listen_chat", "ccssS", ED_SERVER_TO_CLIENT, GetServerClientEventSet());

EvEvent g_evGmLogin("gm_login", "Ibss", ED_LOCAL);
EvEvent g_evDisplayItemInChat("cev_display_item_in_chat", "p", ED_LOCAL);
EvEvent g_evItemAddToChat("item_add_to_chat", "dss", ED_LOCAL);

int GetChatNetEventCount() { return 9; }
