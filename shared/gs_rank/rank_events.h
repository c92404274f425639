// The events of the ranking protocol.
// Each is one global definition made before main; the network ones join the
// set "ServerClient" before it is sorted and numbered, so a program that
// numbers the set must hold all of them (the pending declarations module
// calls GetRankNetEventCount, which keeps this module wherever the set is built).
#pragma once

#include "base/core/ev_event.h"

extern EvEvent g_evCevGetLevRankPageByRank;  // "cev_get_lev_rank_page_by_rank" i
extern EvEvent g_evCevGetLevRankPageByName;  // "cev_get_lev_rank_page_by_name" s
extern EvEvent g_evCevGetGodLevRankPageByRank;  // "cev_get_god_lev_rank_page_by_rank" i
extern EvEvent g_evCevRegisterEquipment;  // "cev_register_equipment" dbb
extern EvEvent g_evCevGetMainTrumpRank;  // "cev_get_main_trump_rank" i
extern EvEvent g_evCevGetDefendEquipRank;  // "cev_get_defend_equip_rank" i
extern EvEvent g_evSevRankErrorCode;  // "sev_rank_error_code" i
extern EvEvent g_evSevLevRankPageRet;  // "sev_lev_rank_page_ret" m
extern EvEvent g_evSevGodLevRankPageRet;  // "sev_god_lev_rank_page_ret" m
extern EvEvent g_evSevRegisterEquipment;  // "sev_register_equipment"
extern EvEvent g_evSevMainTrumpRankGroupRet;  // "sev_main_trump_rank_group_ret" m
extern EvEvent g_evSevDefendEquipRankGroupRet;  // "sev_defend_equip_rank_group_ret" m
extern EvEvent g_evRankC2SQueryRank;  // "RANK_C2S_QUERY_RANK" iid
extern EvEvent g_evRankS2CUpdateRank;  // "RANK_S2C_UPDATE_RANK" diim
extern EvEvent g_evRankC2SQueryRaceRank;  // "RANK_C2S_QUERY_RACERANK" id
extern EvEvent g_evRankS2CUpdateRaceRank;  // "RANK_S2C_UPDATE_RACERANK" dim

// The number of network events declared here.
int GetRankNetEventCount();
