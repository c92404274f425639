#include "shared/gs_team/gs_team.h"

#include "base/core/ev_assert.h"
#include "shared/gs_creature/game_creature.h"

EV_OBJECT_IMPLEMENT_ABSTRACT(CGameSystemTeam, CGameSystemImp, 0, nullptr)

int32_t CGameSystemTeam::GetTeamKind(CGameCreature* user) {
  if (!user) EvAssertFailed("user", "shared/gs_team/team_data", __LINE__);
  CTeamBase* group = static_cast<CTeamBase*>(user->GetSystemData(GetSystemId()));
  return group ? group->GetKind() : TEAM_KIND_NONE;
}

const char* TeamResultMessage(uint32_t code) {
  static const char* const kMessages[] = {
      "MSG_TEAM_THAT_PROPOSER_ALREADY_IN_OTHER_TEAM",  // 1
      "MSG_TEAM_YOU_CAN_NOT_JOIN_TEAM_OVERFLOW",       // 2
      nullptr,                                         // 3
      "MSG_TEAM_THAT_PROPOSER_IN_TEAM",                // 4
      "msg_team_other_refuse_your_invite",             // 5
      "MSG_TEAM_YOU_LEAVE",                            // 6
      "MSG_TEAM_YOU_BANISH_BY_CAPTAIN",                // 7
      "MSG_TEAM_OTHER_LEAVE",                          // 8
      "MSG_TEAM_YOU_JOIN_IN_TEAM",                     // 9
      "MSG_TEAM_YOUR_JOIN_IN_RAID",                    // 0xA
      "MSG_TEAM_OTHER_JOIN_IN_TEAM",                   // 0xB
      "MSG_TEAM_DISMISS",                              // 0xC
      "msg_team_elevate_other",                        // 0xD
      "msg_team_only_captain_can_invite",              // 0xE
      "MSG_TEAM_TEAM_OVERFLOW",                        // 0xF
      "MSG_TEAM_INVITE_FACTION_ERROR",                 // 0x10
      "MSG_TEAM_YOU_CAN_NOT_JOIN_TEAM_OVERFLOW",       // 0x11
      "msg_team_other_refuse_your_request",            // 0x12
      "msg_team_other_forbidden",                      // 0x13
  };
  if (code < TEAM_RESULT_FIRST || code > TEAM_RESULT_LAST) return nullptr;
  return kMessages[code - TEAM_RESULT_FIRST];
}
