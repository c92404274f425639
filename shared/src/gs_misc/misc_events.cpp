// Only definitions live here, so that the anchor pulls in nothing else.
#include "shared/gs_misc/misc_events.h"

EvEvent g_evSevUserBorn("sev_user_born", "p", ED_LOCAL);
EvEvent g_evS2cUserBorn("s2c_user_born", "d", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2cPlayEffect("s2c_play_effect", "ffs", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evCustomMsgUpdate("ev_custommsg_update", "p", ED_LOCAL);
EvEvent g_evC2sModifyCustomMsg("c2sev_modify_custommsg", "S", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evS2cCustomMsgUpdate("s2cev_custommsg_update", "S", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2cShowGmUi("s2cev_show_gm_ui", "", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2cPrizeAward("ev_s2c_prizeaward", "iid", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evC2sPrizeAward("ev_c2s_prizeaward", "ii", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evS2cMonsterStaticTalk("s2cev_monster_static_talk", "dw", ED_SERVER_TO_CLIENT, GetServerClientEventSet());

int GetMiscNetEventCount() { return 8; }
