// Declarations of the network events whose systems are not built yet.
#include "shared/event/pending_net_events.h"

#include <deque>

#include "base/core/ev_event.h"
#include "shared/gs_auction/auction_events.h"
#include "shared/gs_bank/bank_events.h"
#include "shared/gs_battle/battle_events.h"
#include "shared/gs_business/business_events.h"
#include "shared/gs_chat/chat_events.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_item/item_events.h"
#include "shared/gs_misc/misc_events.h"
#include "shared/gs_npc/npc_events.h"
#include "shared/gs_skill/skill_events.h"
#include "shared/gs_stall/stall_events.h"
#include "shared/gs_sync/sync_events.h"
#include "shared/gs_task/task_events.h"
#include "shared/gs_team/gs_team.h"

namespace {

struct PendingNetEvent {
  const char* name;
  const char* format;
  uint32_t flags;
};

// Sorted by name. A line goes when the module that owns the event declares it.
const PendingNetEvent kPending[] = {
    {"CEV_ATTI_ROBOT_GETCODE", "", ED_CLIENT_TO_SERVER},
    {"CEV_GUILDTERR_TRADE_CANCEL", "im", ED_SERVER_TO_CLIENT},
    {"CEV_GUILD_BUILD_INFO", "", ED_CLIENT_TO_SERVER},
    {"CEV_GUILD_BUILD_UPGRADE", "i", ED_CLIENT_TO_SERVER},
    {"CEV_GUILD_QUERY_INFO", "im", ED_CLIENT_TO_SERVER},
    {"EV_C2S_AllowDefender", "dI", ED_CLIENT_TO_SERVER},
    {"EV_C2S_CancelRegAttacker", "d", ED_CLIENT_TO_SERVER},
    {"EV_C2S_CancelRegDefender", "d", ED_CLIENT_TO_SERVER},
    {"EV_C2S_ContactReq", "m", ED_CLIENT_TO_SERVER},
    {"EV_C2S_GETREWARD", "iii", ED_CLIENT_TO_SERVER},
    {"EV_C2S_GetWarAttackerFlag", "", ED_CLIENT_TO_SERVER},
    {"EV_C2S_RealeaseOrder", "m", ED_CLIENT_TO_SERVER},
    {"EV_C2S_RegAttacker", "d", ED_CLIENT_TO_SERVER},
    {"EV_C2S_RegDefender", "d", ED_CLIENT_TO_SERVER},
    {"EV_C2S_UserDelMail", "I", ED_CLIENT_TO_SERVER},
    {"EV_C2S_UserGetAccessory", "Ii", ED_CLIENT_TO_SERVER},
    {"EV_C2S_UserGetGift", "m", ED_CLIENT_TO_SERVER},
    {"EV_C2S_UserReadMail", "I", ED_CLIENT_TO_SERVER},
    {"EV_C2S_UserSendMail", "m", ED_CLIENT_TO_SERVER},
    {"EV_CALENDAR_C2S_REQUEST", "im", ED_CLIENT_TO_SERVER},
    {"EV_CALENDAR_S2C_PROMPT", "bsii", ED_SERVER_TO_CLIENT},
    {"EV_CALENDAR_S2C_RESPONSE", "im", ED_SERVER_TO_CLIENT},
    {"EV_CALENDAR_S2C_START", "cd", ED_SERVER_TO_CLIENT},
    {"EV_ECTYPE_C2S_RESPONSE_INFO", "im", ED_SERVER_TO_CLIENT},
    {"EV_ECTYPE_S2C_QUERY_INFO", "im", ED_CLIENT_TO_SERVER},
    {"EV_S2C_ACHIEVE_UPDATE", "m", ED_SERVER_TO_CLIENT},
    {"EV_S2C_ContactRep", "m", ED_SERVER_TO_CLIENT},
    {"EV_S2C_NotifyMonitor", "Iim", ED_SERVER_TO_CLIENT},
    {"EV_S2C_ReleaseOrderResponse", "i", ED_SERVER_TO_CLIENT},
    {"EV_S2C_UpdateOrders", "iim", ED_SERVER_TO_CLIENT},
    {"EV_S2C_UpdateUserWarState", "dii", ED_SERVER_TO_CLIENT},
    {"EV_S2C_UserDelMailRep", "Ii", ED_SERVER_TO_CLIENT},
    {"EV_S2C_UserGetAccessoryRep", "Iii", ED_SERVER_TO_CLIENT},
    {"EV_S2C_UserGetGiftRep", "cs", ED_SERVER_TO_CLIENT},
    {"EV_S2C_UserReadMailRep", "Id", ED_SERVER_TO_CLIENT},
    {"EV_S2C_UserSendMailRep", "i", ED_SERVER_TO_CLIENT},
    {"EV_S2C_UserViewMail", "d", ED_SERVER_TO_CLIENT},
    {"EV_S2C_WarAreaInfoShow", "d", ED_SERVER_TO_CLIENT},
    {"RANK_C2S_QUERY_RACERANK", "id", ED_CLIENT_TO_SERVER},
    {"RANK_C2S_QUERY_RANK", "iid", ED_CLIENT_TO_SERVER},
    {"RANK_S2C_UPDATE_RACERANK", "dim", ED_SERVER_TO_CLIENT},
    {"RANK_S2C_UPDATE_RANK", "diim", ED_SERVER_TO_CLIENT},
    {"SEV_ANTI_ROBOT_SENDCODE", "s", ED_SERVER_TO_CLIENT},
    {"SEV_GUILD_BUILD_INFO", "m", ED_SERVER_TO_CLIENT},
    {"SEV_GUILD_RESPONSE_INFO", "im", ED_SERVER_TO_CLIENT},
    {"cev_accept_student", "I", ED_CLIENT_TO_SERVER},
    {"cev_add_school_talk_page_item", "Ss", ED_CLIENT_TO_SERVER},
    {"cev_answer_invite_student", "si", ED_CLIENT_TO_SERVER},
    {"cev_ar_answer", "ds", ED_CLIENT_TO_SERVER},
    {"cev_ard", "i", ED_CLIENT_TO_SERVER},
    {"cev_clear_school_talk", "", ED_CLIENT_TO_SERVER},
    {"cev_dungeon_enter", "db", ED_CLIENT_TO_SERVER},
    {"cev_dungeon_pair_query", "", ED_CLIENT_TO_SERVER},
    {"cev_dungeon_quit", "", ED_CLIENT_TO_SERVER},
    {"cev_dungeon_room_response", "db", ED_CLIENT_TO_SERVER},
    {"cev_dungeon_team_create", "s", ED_CLIENT_TO_SERVER},
    {"cev_dungeon_team_data_query", "", ED_CLIENT_TO_SERVER},
    {"cev_dungeon_team_destroy", "", ED_CLIENT_TO_SERVER},
    {"cev_dungeon_team_invite", "d", ED_CLIENT_TO_SERVER},
    {"cev_dungeon_team_invite_by_name", "s", ED_CLIENT_TO_SERVER},
    {"cev_dungeon_team_kick", "I", ED_CLIENT_TO_SERVER},
    {"cev_dungeon_team_leave", "", ED_CLIENT_TO_SERVER},
    {"cev_dungeon_team_rank_query", "i", ED_CLIENT_TO_SERVER},
    {"cev_dungeon_team_response", "sb", ED_CLIENT_TO_SERVER},
    {"cev_dungeon_team_set_joinstate", "Ii", ED_CLIENT_TO_SERVER},
    {"cev_dungeon_team_set_official", "Ii", ED_CLIENT_TO_SERVER},
    {"cev_get_defend_equip_rank", "i", ED_CLIENT_TO_SERVER},
    {"cev_get_god_lev_rank_page_by_rank", "i", ED_CLIENT_TO_SERVER},
    {"cev_get_lev_rank_page_by_name", "s", ED_CLIENT_TO_SERVER},
    {"cev_get_lev_rank_page_by_rank", "i", ED_CLIENT_TO_SERVER},
    {"cev_get_main_trump_rank", "i", ED_CLIENT_TO_SERVER},
    {"cev_get_request_teacher_list", "", ED_CLIENT_TO_SERVER},
    {"cev_guild_bulletin", "S", ED_CLIENT_TO_SERVER},
    {"cev_guild_bulletin_clear", "", ED_CLIENT_TO_SERVER},
    {"cev_guild_create", "s", ED_CLIENT_TO_SERVER},
    {"cev_guild_data_query", "", ED_CLIENT_TO_SERVER},
    {"cev_guild_destroy", "b", ED_CLIENT_TO_SERVER},
    {"cev_guild_invite", "d", ED_CLIENT_TO_SERVER},
    {"cev_guild_invite_by_name", "s", ED_CLIENT_TO_SERVER},
    {"cev_guild_kick", "I", ED_CLIENT_TO_SERVER},
    {"cev_guild_leave", "", ED_CLIENT_TO_SERVER},
    {"cev_guild_official", "Ii", ED_CLIENT_TO_SERVER},
    {"cev_guild_rank_query", "", ED_CLIENT_TO_SERVER},
    {"cev_guild_response", "sb", ED_CLIENT_TO_SERVER},
    {"cev_guild_set_household", "Ii", ED_CLIENT_TO_SERVER},
    {"cev_guild_set_household_name", "Iis", ED_CLIENT_TO_SERVER},
    {"cev_guild_set_to_leader", "I", ED_CLIENT_TO_SERVER},
    {"cev_guild_title", "Is", ED_CLIENT_TO_SERVER},
    {"cev_guild_upload_icon", "m", ED_CLIENT_TO_SERVER},
    {"cev_guildbank_history_query", "", ED_CLIENT_TO_SERVER},
    {"cev_guildterr_contribute", "d", ED_CLIENT_TO_SERVER},
    {"cev_guildterr_query_info", "I", ED_CLIENT_TO_SERVER},
    {"cev_guildterr_shop_apply", "dd", ED_CLIENT_TO_SERVER},
    {"cev_guildterr_shop_buy", "dd", ED_CLIENT_TO_SERVER},
    {"cev_guildterr_shop_query", "w", ED_CLIENT_TO_SERVER},
    {"cev_guildterr_shop_viewscene", "d", ED_CLIENT_TO_SERVER},
    {"cev_guildterr_trade_agree", "d", ED_CLIENT_TO_SERVER},
    {"cev_guildterr_trade_ask", "s", ED_CLIENT_TO_SERVER},
    {"cev_guildterr_trade_lock", "dm", ED_CLIENT_TO_SERVER},
    {"cev_guildterr_trade_reply", "db", ED_CLIENT_TO_SERVER},
    {"cev_invite_student", "s", ED_CLIENT_TO_SERVER},
    {"cev_kick_student", "I", ED_CLIENT_TO_SERVER},
    {"cev_leave_school", "I", ED_CLIENT_TO_SERVER},
    {"cev_murder_apply", "sddbd", ED_CLIENT_TO_SERVER},
    {"cev_refresh_self_school", "", ED_CLIENT_TO_SERVER},
    {"cev_refresh_teacher_school", "", ED_CLIENT_TO_SERVER},
    {"cev_register_equipment", "dbb", ED_CLIENT_TO_SERVER},
    {"cev_register_request_teacher_list", "", ED_CLIENT_TO_SERVER},
    {"cev_report_grade", "I", ED_CLIENT_TO_SERVER},
    {"cev_request_enter_school", "s", ED_CLIENT_TO_SERVER},
    {"cev_request_teacher_from_list", "Isii", ED_CLIENT_TO_SERVER},
    {"cev_unregister_request_teacher_list", "", ED_CLIENT_TO_SERVER},
    {"cev_update_guildbank_item", "iiiiiiii", ED_CLIENT_TO_SERVER},
    {"cev_update_guildbank_money", "bd", ED_CLIENT_TO_SERVER},
    {"cev_view_school_talk", "s", ED_CLIENT_TO_SERVER},
    {"ev_ectype_c2s_enter", "d", ED_CLIENT_TO_SERVER},
    {"ev_ectype_c2s_join_pushitem", "d", ED_CLIENT_TO_SERVER},
    {"ev_ectype_c2s_join_submit", "wb", ED_CLIENT_TO_SERVER},
    {"ev_ectype_c2s_leave", "i", ED_CLIENT_TO_SERVER},
    {"ev_ectype_c2s_req", "d", ED_CLIENT_TO_SERVER},
    {"ev_ectype_s2c_end", "ic", ED_SERVER_TO_CLIENT},
    {"ev_ectype_s2c_enter", "idcs", ED_SERVER_TO_CLIENT},
    {"ev_ectype_s2c_join_refresh", "m", ED_SERVER_TO_CLIENT},
    {"ev_ectype_s2c_msg_show", "iSbbc", ED_SERVER_TO_CLIENT},
    {"ev_ectype_s2c_quit", "id", ED_SERVER_TO_CLIENT},
    {"ev_ectype_s2c_ready", "ddi", ED_SERVER_TO_CLIENT},
    {"ev_ectype_s2c_upt_data", "bim", ED_SERVER_TO_CLIENT},
    {"event_ectype_s2c_enter_queue", "d", ED_SERVER_TO_CLIENT},
    {"sev_ar_ask", "mi", ED_SERVER_TO_CLIENT},
    {"sev_ar_lock_user", "i", ED_SERVER_TO_CLIENT},
    {"sev_ar_unlock_user", "", ED_SERVER_TO_CLIENT},
    {"sev_defend_equip_rank_group_ret", "m", ED_SERVER_TO_CLIENT},
    {"sev_dialog_teacher_point_change_npc", "d", ED_SERVER_TO_CLIENT},
    {"sev_dungeon_actor_dict_update", "dms", ED_SERVER_TO_CLIENT},
    {"sev_dungeon_begin", "d", ED_SERVER_TO_CLIENT},
    {"sev_dungeon_bulletin", "s", ED_SERVER_TO_CLIENT},
    {"sev_dungeon_data", "dm", ED_SERVER_TO_CLIENT},
    {"sev_dungeon_dcit_update", "dms", ED_SERVER_TO_CLIENT},
    {"sev_dungeon_end", "dc", ED_SERVER_TO_CLIENT},
    {"sev_dungeon_msg_hide", "d", ED_SERVER_TO_CLIENT},
    {"sev_dungeon_msg_show", "dSbbc", ED_SERVER_TO_CLIENT},
    {"sev_dungeon_pair_update", "m", ED_SERVER_TO_CLIENT},
    {"sev_dungeon_room_request", "ddb", ED_SERVER_TO_CLIENT},
    {"sev_dungeon_team_attrib_data", "m", ED_SERVER_TO_CLIENT},
    {"sev_dungeon_team_create", "bs", ED_SERVER_TO_CLIENT},
    {"sev_dungeon_team_data", "m", ED_SERVER_TO_CLIENT},
    {"sev_dungeon_team_destroy", "I", ED_SERVER_TO_CLIENT},
    {"sev_dungeon_team_invite", "ss", ED_SERVER_TO_CLIENT},
    {"sev_dungeon_team_rank_data", "im", ED_SERVER_TO_CLIENT},
    {"sev_dungeon_team_response", "bs", ED_SERVER_TO_CLIENT},
    {"sev_dungeon_team_user_data_change", "m", ED_SERVER_TO_CLIENT},
    {"sev_dungeon_team_user_joined", "m", ED_SERVER_TO_CLIENT},
    {"sev_dungeon_team_user_left", "Ic", ED_SERVER_TO_CLIENT},
    {"sev_god_lev_rank_page_ret", "m", ED_SERVER_TO_CLIENT},
    {"sev_guild_bulletin", "S", ED_SERVER_TO_CLIENT},
    {"sev_guild_create", "bs", ED_SERVER_TO_CLIENT},
    {"sev_guild_data", "mb", ED_SERVER_TO_CLIENT},
    {"sev_guild_household_update", "im", ED_SERVER_TO_CLIENT},
    {"sev_guild_invite", "ss", ED_SERVER_TO_CLIENT},
    {"sev_guild_leader_change", "I", ED_SERVER_TO_CLIENT},
    {"sev_guild_rank_data", "m", ED_SERVER_TO_CLIENT},
    {"sev_guild_real_destroy", "I", ED_SERVER_TO_CLIENT},
    {"sev_guild_response", "bs", ED_SERVER_TO_CLIENT},
    {"sev_guild_to_destroy", "Id", ED_SERVER_TO_CLIENT},
    {"sev_guild_ui_create_show", "d", ED_SERVER_TO_CLIENT},
    {"sev_guild_user_area_changed", "Is", ED_SERVER_TO_CLIENT},
    {"sev_guild_user_contribute_changed", "Idd", ED_SERVER_TO_CLIENT},
    {"sev_guild_user_data_change", "m", ED_SERVER_TO_CLIENT},
    {"sev_guild_user_joined", "m", ED_SERVER_TO_CLIENT},
    {"sev_guild_user_left", "Ic", ED_SERVER_TO_CLIENT},
    {"sev_guild_user_level_changed", "Ic", ED_SERVER_TO_CLIENT},
    {"sev_guild_user_official_changed", "Ic", ED_SERVER_TO_CLIENT},
    {"sev_guild_user_online_changed", "Ib", ED_SERVER_TO_CLIENT},
    {"sev_guild_user_title_changed", "Is", ED_SERVER_TO_CLIENT},
    {"sev_guildbank_data", "md", ED_SERVER_TO_CLIENT},
    {"sev_guildbank_history_data", "m", ED_SERVER_TO_CLIENT},
    {"sev_guildbank_item_added", "cccm", ED_SERVER_TO_CLIENT},
    {"sev_guildbank_item_exchange_grid", "cccccc", ED_SERVER_TO_CLIENT},
    {"sev_guildbank_item_removed", "ccc", ED_SERVER_TO_CLIENT},
    {"sev_guildbank_item_update", "cccm", ED_SERVER_TO_CLIENT},
    {"sev_guildbank_money_updated", "d", ED_SERVER_TO_CLIENT},
    {"sev_guildterr_data", "Idbm", ED_SERVER_TO_CLIENT},
    {"sev_guildterr_info", "m", ED_SERVER_TO_CLIENT},
    {"sev_guildterr_shop_info", "m", ED_SERVER_TO_CLIENT},
    {"sev_guildterr_trade_begin", "dsds", ED_SERVER_TO_CLIENT},
    {"sev_guildterr_trade_cancel", "d", ED_SERVER_TO_CLIENT},
    {"sev_guildterr_trade_end", "ddb", ED_SERVER_TO_CLIENT},
    {"sev_guildterr_trade_otherask", "ds", ED_SERVER_TO_CLIENT},
    {"sev_guildterr_trade_otherreply", "sb", ED_SERVER_TO_CLIENT},
    {"sev_guildterr_trade_someoneagree", "d", ED_SERVER_TO_CLIENT},
    {"sev_guildterr_trade_someonelock", "dm", ED_SERVER_TO_CLIENT},
    {"sev_lev_rank_page_ret", "m", ED_SERVER_TO_CLIENT},
    {"sev_main_trump_rank_group_ret", "m", ED_SERVER_TO_CLIENT},
    {"sev_murder_apply_result", "b", ED_SERVER_TO_CLIENT},
    {"sev_murder_begin", "m", ED_SERVER_TO_CLIENT},
    {"sev_murder_end", "Iss", ED_SERVER_TO_CLIENT},
    {"sev_rank_error_code", "i", ED_SERVER_TO_CLIENT},
    {"sev_register_equipment", "", ED_SERVER_TO_CLIENT},
    {"sev_request_teacher_success", "ss", ED_SERVER_TO_CLIENT},
    {"sev_school_been_kicked_out_by_teacher", "s", ED_SERVER_TO_CLIENT},
    {"sev_school_error_code", "i", ED_SERVER_TO_CLIENT},
    {"sev_school_leave_school_success", "s", ED_SERVER_TO_CLIENT},
    {"sev_school_notify_invite_student", "s", ED_SERVER_TO_CLIENT},
    {"sev_school_notify_request_enter_school", "sI", ED_SERVER_TO_CLIENT},
    {"sev_school_refresh_self_school", "m", ED_SERVER_TO_CLIENT},
    {"sev_school_refresh_teacher_list", "m", ED_SERVER_TO_CLIENT},
    {"sev_school_refresh_teacher_school", "m", ED_SERVER_TO_CLIENT},
    {"sev_student_deny_teacher_invite", "s", ED_SERVER_TO_CLIENT},
    {"sev_student_get_award", "ssiii", ED_SERVER_TO_CLIENT},
    {"sev_student_graduate_success", "ss", ED_SERVER_TO_CLIENT},
    {"sev_teacher_add_student_success", "ss", ED_SERVER_TO_CLIENT},
    {"sev_teacher_deny_student_enterSchool", "s", ED_SERVER_TO_CLIENT},
    {"sev_teacher_get_award", "ssiii", ED_SERVER_TO_CLIENT},
    {"sev_teacher_point_change", "ii", ED_SERVER_TO_CLIENT},
    {"sev_view_school_talk", "ms", ED_SERVER_TO_CLIENT},
};

// Made before main, like every event definition; a deque never moves them.
struct Declarations {
  std::deque<EvEvent> events;
  // The modules that took their lines from here; asking them keeps them
  // linked wherever this module is, so the set is numbered alike everywhere.
  int moved;
  Declarations()
      : moved(GetChatNetEventCount() + GetItemNetEventCount() + GetCreatureNetEventCount() + GetSkillNetEventCount() +
              GetSyncNetEventCount() + GetNpcNetEventCount() + GetTaskNetEventCount() + GetTeamNetEventCount() +
              GetBusinessNetEventCount() + GetAuctionNetEventCount() + GetBankNetEventCount() +
              GetStallNetEventCount() + GetBattleNetEventCount() + GetMiscNetEventCount()) {
    for (const PendingNetEvent& e : kPending)
      events.emplace_back(e.name, e.format, e.flags, GetServerClientEventSet());
  }
};

Declarations g_declarations;

}  // namespace

int GetPendingNetEventCount() { return static_cast<int>(g_declarations.events.size()); }
