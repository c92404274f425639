// Only definitions live here, so that the anchor pulls in nothing else.
#include "shared/gs_team/gs_team.h"

#define TEAM_C2S(var, name, format) \
  EvEvent var(name, format, ED_CLIENT_TO_SERVER, GetServerClientEventSet());
#define TEAM_S2C(var, name, format) \
  EvEvent var(name, format, ED_SERVER_TO_CLIENT, GetServerClientEventSet());

TEAM_C2S(g_evTeamC2SInviteByName, "ev_team_c2s_invite_by_name", "s")
TEAM_C2S(g_evTeamC2SElevateCaptain, "ev_team_c2s_elevate_captain", "s")
TEAM_C2S(g_evTeamC2SBanishByName, "ev_team_c2s_banish_by_name", "s")
TEAM_C2S(g_evTeamC2SDismiss, "ev_team_c2s_dismiss", "")
TEAM_C2S(g_evTeamC2SLeave, "ev_team_c2s_leave", "")
TEAM_C2S(g_evTeamC2SAgreeInvite, "ev_team_c2s_agree_invite", "sd")
TEAM_C2S(g_evTeamC2SAgreeRequest, "EV_TEAM_C2S_AGREE_REQUEST", "sd")
TEAM_C2S(g_evTeamC2SRefuseInvite, "ev_team_c2s_refuse_invite", "s")
TEAM_C2S(g_evTeamC2SRefuseRequest, "EV_TEAM_C2S_REFUSE_REQUEST", "s")
TEAM_C2S(g_evTeamC2SSetAttrib, "ev_team_c2s_set_attrib", "ii")
TEAM_C2S(g_evTeamC2SSetRank, "ev_team_c2s_set_rank", "Ic")
TEAM_C2S(g_evTeamC2SElevateRaid, "ev_team_c2s_elevate_raid", "")
TEAM_C2S(g_evTeamC2SSwapMbr, "ev_team_c2s_swap_mbr", "IiI")
TEAM_C2S(g_evTeamC2SSetAutoTeam, "EV_TEAM_C2S_SET_AUTO_TEAM", "b")

TEAM_S2C(g_evTeamS2CInvite, "ev_team_s2c_invite", "siid")
TEAM_S2C(g_evTeamS2CRequest, "EV_TEAM_S2C_REQUEST", "siid")
TEAM_S2C(g_evTeamS2CElevateCaptain, "ev_team_s2c_elevate_captain", "s")
TEAM_S2C(g_evTeamS2CJoinMember, "ev_team_s2c_join_member", "Im")
TEAM_S2C(g_evTeamS2CLeaveMember, "ev_team_s2c_leave_member", "Is")
TEAM_S2C(g_evTeamS2CDismiss, "ev_team_s2c_dismiss", "I")
TEAM_S2C(g_evTeamS2CSetAttribute, "ev_team_s2c_set_attribute", "ii")
TEAM_S2C(g_evTeamS2CSetRank, "ev_team_s2c_set_rank", "Ic")
TEAM_S2C(g_evTeamS2CUpdateInfo, "ev_team_s2c_update_info", "im")
TEAM_S2C(g_evTeamS2CUpdateMbrsInfo, "ev_team_s2c_update_mbrs_info", "m")
TEAM_S2C(g_evTeamS2CElevateRaid, "ev_team_s2c_elevate_raid", "")
TEAM_S2C(g_evTeamS2CSetAutoTeam, "EV_TEAM_S2C_SET_AUTO_TEAM", "b")
TEAM_S2C(g_evTeamS2CSwapMbr, "ev_team_s2c_swap_mbr", "IiI")
TEAM_S2C(g_evTeamNotifyClt, "ev_team_notify_clt", "is")

// The older definitions: declared so that the set numbers alike, neither
// sent nor handled.
namespace {
TEAM_C2S(s_c2sInviteById, "c2s_team_invite_by_id", "I")
TEAM_C2S(s_c2sInviteByName, "c2s_team_invite_by_name", "s")
TEAM_C2S(s_c2sSeeMember, "c2s_team_see_member", "I")
TEAM_C2S(s_c2sElevateCaptain, "c2s_team_elevate_captain", "I")
TEAM_C2S(s_c2sBanishById, "c2s_team_banish_by_id", "I")
TEAM_C2S(s_c2sDismiss, "c2s_team_dismiss", "")
TEAM_C2S(s_c2sLeave, "c2s_team_leave", "")
TEAM_C2S(s_c2sAgreeInvite, "c2s_team_agree_invite", "I")
TEAM_C2S(s_c2sRefuseInvite, "c2s_team_refuse_invite", "I")
TEAM_C2S(s_c2sSetAttrib, "c2s_team_set_attrib", "ii")
TEAM_S2C(s_s2cMessage, "s2c_team_message", "S")
TEAM_S2C(s_s2cByInvite, "s2c_team_by_invite", "Is")
TEAM_S2C(s_s2cElevateCaptain, "s2c_elevate_captain", "I")
TEAM_S2C(s_s2cOnlineMember, "s2c_online_member", "I")
TEAM_S2C(s_s2cOfflineMember, "s2c_offline_member", "I")
TEAM_S2C(s_s2cAddMember, "s2c_add_team_member", "I")
TEAM_S2C(s_s2cDelMember, "s2c_del_team_member", "I")
TEAM_S2C(s_s2cClearAll, "s2c_team_clear_all", "")
TEAM_S2C(s_s2cUpdateOne, "s2c_team_update_one_member", "m")
TEAM_S2C(s_s2cUpdateSome, "s2c_team_update_some_member", "m")
TEAM_S2C(s_s2cSetAttrib, "s2c_team_set_attrib", "ii")
}  // namespace

EvEvent g_evSevTeamCreate("sev_team_create", "p", ED_LOCAL);
EvEvent g_evSevTeamAddMember("sev_team_add_member", "pp", ED_LOCAL);
EvEvent g_evSevTeamDelMember("sev_team_del_member", "pp", ED_LOCAL);
EvEvent g_evSevTeamDismiss("sev_team_dismiss", "p", ED_LOCAL);
EvEvent g_evSevTeamChgMember("sev_team_chg_member", "pppp", ED_LOCAL);
EvEvent g_evCevTeamInviteByName("cev_team_invite_by_name", "p", ED_LOCAL);

// 28 current and 21 older network definitions.
int GetTeamNetEventCount() { return 49; }
