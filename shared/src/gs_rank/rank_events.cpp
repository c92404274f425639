// Only definitions live here, so that the anchor pulls in nothing else.
#include "shared/gs_rank/rank_events.h"

EvEvent g_evCevGetLevRankPageByRank("cev_get_lev_rank_page_by_rank", "i", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevGetLevRankPageByName("cev_get_lev_rank_page_by_name", "s", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevGetGodLevRankPageByRank("cev_get_god_lev_rank_page_by_rank", "i", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevRegisterEquipment("cev_register_equipment", "dbb", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevGetMainTrumpRank("cev_get_main_trump_rank", "i", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevGetDefendEquipRank("cev_get_defend_equip_rank", "i", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evSevRankErrorCode("sev_rank_error_code", "i", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevLevRankPageRet("sev_lev_rank_page_ret", "m", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevGodLevRankPageRet("sev_god_lev_rank_page_ret", "m", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevRegisterEquipment("sev_register_equipment", "", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevMainTrumpRankGroupRet("sev_main_trump_rank_group_ret", "m", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevDefendEquipRankGroupRet("sev_defend_equip_rank_group_ret", "m", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evRankC2SQueryRank("RANK_C2S_QUERY_RANK", "iid", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evRankS2CUpdateRank("RANK_S2C_UPDATE_RANK", "diim", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evRankC2SQueryRaceRank("RANK_C2S_QUERY_RACERANK", "id", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evRankS2CUpdateRaceRank("RANK_S2C_UPDATE_RACERANK", "dim", ED_SERVER_TO_CLIENT, GetServerClientEventSet());

int GetRankNetEventCount() { return 16; }
