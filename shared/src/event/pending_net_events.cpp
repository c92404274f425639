// Declarations of the network events whose systems are not built yet.
#include "shared/event/pending_net_events.h"

#include <deque>
#include <vector>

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
#include "shared/gs_guild/gs_guild.h"
#include "shared/gs_item/item_events.h"
#include "shared/gs_mail/mail_events.h"
#include "shared/gs_misc/misc_events.h"
#include "shared/gs_murder/murder_events.h"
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

// Sorted by name. A line goes when the module that owns the event declares
// it; every module declares its own now.
const std::vector<PendingNetEvent> kPending = {};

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
              GetGuildNetEventCount() +
              GetMurderNetEventCount() +
              GetWarNetEventCount() +
              0) {
    for (const PendingNetEvent& e : kPending)
      events.emplace_back(e.name, e.format, e.flags, GetServerClientEventSet());
  }
};

Declarations g_declarations;

}  // namespace

int GetPendingNetEventCount() { return static_cast<int>(g_declarations.events.size()); }
