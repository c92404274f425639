// The team game system and the team protocol. "CGameSystemTeam" is known to
// the class registry but abstract: creating it by name logs one line and
// gives no object; the client's subclass is the one the system list makes.
// The team events are global definitions made before main; the network ones
// join the set "ServerClient" (GetTeamNetEventCount keeps this module linked
// wherever the set is numbered). Result codes 0x544D0001 to 0x544D0013 name
// the notices; TeamResultMessage gives the message id of one.
#pragma once

#include <cstdint>

#include "base/core/ev_event.h"
#include "shared/gs_team/team_data.h"
#include "shared/misc/game_system.h"

class CGameCreature;

class CGameSystemTeam : public CGameSystemImp {
  EV_OBJECT_DECLARE(CGameSystemTeam)

 public:
  // The kind of the user's group (0 none, 1 team, 2 raid); asserts "user".
  int32_t GetTeamKind(CGameCreature* user);
};

enum : uint32_t {
  TEAM_RESULT_FIRST = 0x544D0001,
  TEAM_RESULT_LAST = 0x544D0013,
};
// The message id of a result code; null for a code without one.
const char* TeamResultMessage(uint32_t code);

int GetTeamNetEventCount();

// ---- the client's requests ----
extern EvEvent g_evTeamC2SInviteByName;     // "ev_team_c2s_invite_by_name" s
extern EvEvent g_evTeamC2SElevateCaptain;   // "ev_team_c2s_elevate_captain" s
extern EvEvent g_evTeamC2SBanishByName;     // "ev_team_c2s_banish_by_name" s
extern EvEvent g_evTeamC2SDismiss;          // "ev_team_c2s_dismiss"
extern EvEvent g_evTeamC2SLeave;            // "ev_team_c2s_leave"
extern EvEvent g_evTeamC2SAgreeInvite;      // "ev_team_c2s_agree_invite" sd
extern EvEvent g_evTeamC2SAgreeRequest;     // "EV_TEAM_C2S_AGREE_REQUEST" sd
extern EvEvent g_evTeamC2SRefuseInvite;     // "ev_team_c2s_refuse_invite" s
extern EvEvent g_evTeamC2SRefuseRequest;    // "EV_TEAM_C2S_REFUSE_REQUEST" s
extern EvEvent g_evTeamC2SSetAttrib;        // "ev_team_c2s_set_attrib" ii
extern EvEvent g_evTeamC2SSetRank;          // "ev_team_c2s_set_rank" Ic
extern EvEvent g_evTeamC2SElevateRaid;      // "ev_team_c2s_elevate_raid"
extern EvEvent g_evTeamC2SSwapMbr;          // "ev_team_c2s_swap_mbr" IiI
extern EvEvent g_evTeamC2SSetAutoTeam;      // "EV_TEAM_C2S_SET_AUTO_TEAM" b
// ---- what the client handles ----
extern EvEvent g_evTeamS2CInvite;           // "ev_team_s2c_invite" siid
extern EvEvent g_evTeamS2CRequest;          // "EV_TEAM_S2C_REQUEST" siid
extern EvEvent g_evTeamS2CElevateCaptain;   // "ev_team_s2c_elevate_captain" s
extern EvEvent g_evTeamS2CJoinMember;       // "ev_team_s2c_join_member" Im
extern EvEvent g_evTeamS2CLeaveMember;      // "ev_team_s2c_leave_member" Is
extern EvEvent g_evTeamS2CDismiss;          // "ev_team_s2c_dismiss" I
extern EvEvent g_evTeamS2CSetAttribute;     // "ev_team_s2c_set_attribute" ii
extern EvEvent g_evTeamS2CSetRank;          // "ev_team_s2c_set_rank" Ic
extern EvEvent g_evTeamS2CUpdateInfo;       // "ev_team_s2c_update_info" im
extern EvEvent g_evTeamS2CUpdateMbrsInfo;   // "ev_team_s2c_update_mbrs_info" m
extern EvEvent g_evTeamS2CElevateRaid;      // "ev_team_s2c_elevate_raid"
extern EvEvent g_evTeamS2CSetAutoTeam;      // "EV_TEAM_S2C_SET_AUTO_TEAM" b
extern EvEvent g_evTeamS2CSwapMbr;          // "ev_team_s2c_swap_mbr" IiI
extern EvEvent g_evTeamNotifyClt;           // "ev_team_notify_clt" is
// ---- local ----
extern EvEvent g_evSevTeamCreate;           // "sev_team_create" p
extern EvEvent g_evSevTeamAddMember;        // "sev_team_add_member" pp
extern EvEvent g_evSevTeamDelMember;        // "sev_team_del_member" pp
extern EvEvent g_evSevTeamDismiss;          // "sev_team_dismiss" p
extern EvEvent g_evSevTeamChgMember;        // "sev_team_chg_member" pppp
extern EvEvent g_evCevTeamInviteByName;     // "cev_team_invite_by_name" p
