// Declarations of the network events whose systems are not built yet.
#include "shared/event/pending_net_events.h"

#include <deque>

#include "base/core/ev_event.h"
#include "shared/gs_auction/auction_events.h"
#include "shared/gs_achievement/gs_achievement.h"
#include "shared/gs_bank/bank_events.h"
#include "shared/gs_battle/battle_events.h"
#include "shared/gs_business/business_events.h"
#include "shared/gs_calendar/gs_calendar.h"
#include "shared/gs_chat/chat_events.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_dungeon/dungeon_events.h"
#include "shared/gs_ectype/gs_ectype.h"
#include "shared/gs_friend/contact_events.h"
#include "shared/gs_item/item_events.h"
#include "shared/gs_mail/mail_events.h"
#include "shared/gs_misc/misc_events.h"
#include "shared/gs_npc/npc_events.h"
#include "shared/gs_anti_robot/anti_robot_events.h"
#include "shared/gs_rank/rank_events.h"
#include "shared/gs_school/school_events.h"
#include "shared/gs_skill/skill_events.h"
#include "shared/gs_stall/stall_events.h"
#include "shared/orders/gs_order.h"
#include "shared/gs_sync/sync_events.h"
#include "shared/gs_task/task_events.h"
#include "shared/gs_team/gs_team.h"
#include "shared/gs_war/war_events.h"

namespace {

struct PendingNetEvent {
  const char* name;
  const char* format;
  uint32_t flags;
};

// Sorted by name. A line goes when the module that owns the event declares it.
const PendingNetEvent kPending[] = {
    {"CEV_GUILDTERR_TRADE_CANCEL", "im", ED_SERVER_TO_CLIENT},
    {"CEV_GUILD_BUILD_INFO", "", ED_CLIENT_TO_SERVER},
    {"CEV_GUILD_BUILD_UPGRADE", "i", ED_CLIENT_TO_SERVER},
    {"CEV_GUILD_QUERY_INFO", "im", ED_CLIENT_TO_SERVER},
    {"SEV_GUILD_BUILD_INFO", "m", ED_SERVER_TO_CLIENT},
    {"SEV_GUILD_RESPONSE_INFO", "im", ED_SERVER_TO_CLIENT},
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
    {"cev_murder_apply", "sddbd", ED_CLIENT_TO_SERVER},
    {"cev_update_guildbank_item", "iiiiiiii", ED_CLIENT_TO_SERVER},
    {"cev_update_guildbank_money", "bd", ED_CLIENT_TO_SERVER},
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
    {"sev_murder_apply_result", "b", ED_SERVER_TO_CLIENT},
    {"sev_murder_begin", "m", ED_SERVER_TO_CLIENT},
    {"sev_murder_end", "Iss", ED_SERVER_TO_CLIENT},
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
              GetStallNetEventCount() +
              GetEctypeNetEventCount() +
              GetDungeonNetEventCount() +
              GetOrderNetEventCount() +
              GetCalendarNetEventCount() +
              GetAchieveNetEventCount() +
              GetRankNetEventCount() +
              GetSchoolNetEventCount() +
              GetAntiRobotNetEventCount() +
              GetMailNetEventCount() +
              GetContactNetEventCount() +
              GetBattleNetEventCount() +
              GetMiscNetEventCount() +
              GetWarNetEventCount() +
              0) {
    for (const PendingNetEvent& e : kPending)
      events.emplace_back(e.name, e.format, e.flags, GetServerClientEventSet());
  }
};

Declarations g_declarations;

}  // namespace

int GetPendingNetEventCount() { return static_cast<int>(g_declarations.events.size()); }
