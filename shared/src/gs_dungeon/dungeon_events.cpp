// Only definitions and class declarations live here, so that the anchor
// pulls in nothing else.
#include "shared/gs_dungeon/dungeon_events.h"

#include "shared/gs_dungeon/gs_dungeon.h"
#include "shared/gs_team/team_build.h"

#define DUNGEON_C2S(var, name, format) \
  EvEvent var(name, format, ED_CLIENT_TO_SERVER, GetServerClientEventSet());
#define DUNGEON_S2C(var, name, format) \
  EvEvent var(name, format, ED_SERVER_TO_CLIENT, GetServerClientEventSet());

EvEvent g_evDungeonBegin("event_dungeon_begin", "p", ED_LOCAL);
EvEvent g_evDungeonEnd("event_dungeon_end", "p", ED_LOCAL);
EvEvent g_evDungeonActorDictUpdate("event_dungeon_actor_dict_update", "pps", ED_LOCAL);
EvEvent g_evDungeonDictUpdate("event_dungeon_dict_update", "ps", ED_LOCAL);
EvEvent g_evDungeonTeamCreated("dungeon_team_created", "pd", ED_LOCAL);
EvEvent g_evDungeonTeamBeforeDestroy("dungeon_team_before_destroy", "p", ED_LOCAL);
EvEvent g_evDungeonTeamDestroyed("dungeon_team_destroyed", "Id", ED_LOCAL);
EvEvent g_evDungeonTeamUserJoined("dungeon_team_user_joined", "pp", ED_LOCAL);
EvEvent g_evDungeonTeamUserLeft("dungeon_team_user_left", "pIc", ED_LOCAL);
EvEvent g_evDungeonTeamMemberDataChanged("dungeon_team_member_data_changed", "pp", ED_LOCAL);
EvEvent g_evDungeonTeamAttribDataChanged("dungeon_team_attrib_data_changed", "p", ED_LOCAL);

DUNGEON_C2S(g_evCevDungeonEnter, "cev_dungeon_enter", "db")
DUNGEON_C2S(g_evCevDungeonQuit, "cev_dungeon_quit", "")
DUNGEON_C2S(g_evCevDungeonRoomResponse, "cev_dungeon_room_response", "db")
DUNGEON_C2S(g_evCevDungeonPairQuery, "cev_dungeon_pair_query", "")
DUNGEON_C2S(g_evCevDungeonTeamCreate, "cev_dungeon_team_create", "s")
DUNGEON_C2S(g_evCevDungeonTeamDestroy, "cev_dungeon_team_destroy", "")
DUNGEON_C2S(g_evCevDungeonTeamInvite, "cev_dungeon_team_invite", "d")
DUNGEON_C2S(g_evCevDungeonTeamInviteByName, "cev_dungeon_team_invite_by_name", "s")
DUNGEON_C2S(g_evCevDungeonTeamResponse, "cev_dungeon_team_response", "sb")
DUNGEON_C2S(g_evCevDungeonTeamKick, "cev_dungeon_team_kick", "I")
DUNGEON_C2S(g_evCevDungeonTeamLeave, "cev_dungeon_team_leave", "")
DUNGEON_C2S(g_evCevDungeonTeamDataQuery, "cev_dungeon_team_data_query", "")
DUNGEON_C2S(g_evCevDungeonTeamSetOfficial, "cev_dungeon_team_set_official", "Ii")
DUNGEON_C2S(g_evCevDungeonTeamSetJoinState, "cev_dungeon_team_set_joinstate", "Ii")
DUNGEON_C2S(g_evCevDungeonTeamRankQuery, "cev_dungeon_team_rank_query", "i")

DUNGEON_S2C(g_evSevDungeonBegin, "sev_dungeon_begin", "d")
DUNGEON_S2C(g_evSevDungeonEnd, "sev_dungeon_end", "dc")
DUNGEON_S2C(g_evSevDungeonData, "sev_dungeon_data", "dm")
DUNGEON_S2C(g_evSevDungeonActorDictUpdate, "sev_dungeon_actor_dict_update", "dms")
DUNGEON_S2C(g_evSevDungeonDictUpdate, "sev_dungeon_dcit_update", "dms")
DUNGEON_S2C(g_evSevDungeonMsgShow, "sev_dungeon_msg_show", "dSbbc")
DUNGEON_S2C(g_evSevDungeonMsgHide, "sev_dungeon_msg_hide", "d")
DUNGEON_S2C(g_evSevDungeonRoomRequest, "sev_dungeon_room_request", "ddb")
DUNGEON_S2C(g_evSevDungeonBulletin, "sev_dungeon_bulletin", "s")
DUNGEON_S2C(g_evSevDungeonPairUpdate, "sev_dungeon_pair_update", "m")
DUNGEON_S2C(g_evSevDungeonTeamCreate, "sev_dungeon_team_create", "bs")
DUNGEON_S2C(g_evSevDungeonTeamDestroy, "sev_dungeon_team_destroy", "I")
DUNGEON_S2C(g_evSevDungeonTeamInvite, "sev_dungeon_team_invite", "ss")
DUNGEON_S2C(g_evSevDungeonTeamResponse, "sev_dungeon_team_response", "bs")
DUNGEON_S2C(g_evSevDungeonTeamUserJoined, "sev_dungeon_team_user_joined", "m")
DUNGEON_S2C(g_evSevDungeonTeamUserLeft, "sev_dungeon_team_user_left", "Ic")
DUNGEON_S2C(g_evSevDungeonTeamData, "sev_dungeon_team_data", "m")
DUNGEON_S2C(g_evSevDungeonTeamAttribData, "sev_dungeon_team_attrib_data", "m")
DUNGEON_S2C(g_evSevDungeonTeamUserDataChange, "sev_dungeon_team_user_data_change", "m")
DUNGEON_S2C(g_evSevDungeonTeamRankData, "sev_dungeon_team_rank_data", "im")

// The class declarations beside the events. The world-event system declares
// its own.
EV_OBJECT_IMPLEMENT_ABSTRACT(CGsDungeon, CGameSystemImp, 0, nullptr)
// Referenced from here so that the team finder's base is linked (and so can
// be created by name) wherever the dungeon events are.
extern EvClassType* const g_dungeonDeclaredClasses[2];
EvClassType* const g_dungeonDeclaredClasses[2] = {&CGsDungeon::ms_classType, &CGameSystemTeamBuild::ms_classType};

int GetDungeonNetEventCount() { return 35; }
