// The dungeon events, global definitions made before main: local ones that
// announce changes inside the process, and the requests ("cev_") and server
// messages ("sev_") of the set "ServerClient". GetDungeonNetEventCount
// keeps the module linked wherever the set is numbered.
#pragma once

#include "base/core/ev_event.h"

// ---- local ----
extern EvEvent g_evDungeonBegin;              // "event_dungeon_begin" p
extern EvEvent g_evDungeonEnd;                // "event_dungeon_end" p
extern EvEvent g_evDungeonActorDictUpdate;    // "event_dungeon_actor_dict_update" pps
extern EvEvent g_evDungeonDictUpdate;         // "event_dungeon_dict_update" ps
extern EvEvent g_evDungeonTeamCreated;        // "dungeon_team_created" pd
extern EvEvent g_evDungeonTeamBeforeDestroy;  // "dungeon_team_before_destroy" p
extern EvEvent g_evDungeonTeamDestroyed;      // "dungeon_team_destroyed" Id
extern EvEvent g_evDungeonTeamUserJoined;     // "dungeon_team_user_joined" pp
extern EvEvent g_evDungeonTeamUserLeft;       // "dungeon_team_user_left" pIc
extern EvEvent g_evDungeonTeamMemberDataChanged;  // "dungeon_team_member_data_changed" pp
extern EvEvent g_evDungeonTeamAttribDataChanged;  // "dungeon_team_attrib_data_changed" p

// ---- requests ----
extern EvEvent g_evCevDungeonEnter;            // db
extern EvEvent g_evCevDungeonQuit;             //
extern EvEvent g_evCevDungeonRoomResponse;     // db
extern EvEvent g_evCevDungeonPairQuery;        //
extern EvEvent g_evCevDungeonTeamCreate;       // s
extern EvEvent g_evCevDungeonTeamDestroy;      //
extern EvEvent g_evCevDungeonTeamInvite;       // d
extern EvEvent g_evCevDungeonTeamInviteByName; // s
extern EvEvent g_evCevDungeonTeamResponse;     // sb
extern EvEvent g_evCevDungeonTeamKick;         // I
extern EvEvent g_evCevDungeonTeamLeave;        //
extern EvEvent g_evCevDungeonTeamDataQuery;    //
extern EvEvent g_evCevDungeonTeamSetOfficial;  // Ii
extern EvEvent g_evCevDungeonTeamSetJoinState; // Ii
extern EvEvent g_evCevDungeonTeamRankQuery;    // i

// ---- server messages ----
extern EvEvent g_evSevDungeonBegin;              // d
extern EvEvent g_evSevDungeonEnd;                // dc
extern EvEvent g_evSevDungeonData;               // dm
extern EvEvent g_evSevDungeonActorDictUpdate;    // dms
extern EvEvent g_evSevDungeonDictUpdate;         // dms, "sev_dungeon_dcit_update"
extern EvEvent g_evSevDungeonMsgShow;            // dSbbc
extern EvEvent g_evSevDungeonMsgHide;            // d
extern EvEvent g_evSevDungeonRoomRequest;        // ddb
extern EvEvent g_evSevDungeonBulletin;           // s
extern EvEvent g_evSevDungeonPairUpdate;         // m
extern EvEvent g_evSevDungeonTeamCreate;         // bs
extern EvEvent g_evSevDungeonTeamDestroy;        // I
extern EvEvent g_evSevDungeonTeamInvite;         // ss
extern EvEvent g_evSevDungeonTeamResponse;       // bs
extern EvEvent g_evSevDungeonTeamUserJoined;     // m
extern EvEvent g_evSevDungeonTeamUserLeft;       // Ic
extern EvEvent g_evSevDungeonTeamData;           // m
extern EvEvent g_evSevDungeonTeamAttribData;     // m
extern EvEvent g_evSevDungeonTeamUserDataChange; // m
extern EvEvent g_evSevDungeonTeamRankData;       // im

int GetDungeonNetEventCount();
