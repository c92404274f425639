// The client's team system ("team" in [game system]): it keeps the player's
// team or raid, held in the player's "team" data slot, current from the
// server's team events, turns the server's notices into system chat lines,
// answers invitations (a box, or a refusal at once when the player's
// "TeamSmall" setting asks for it) and sends every team request as a
// client-to-server event. It owns the team panel.
//
// Failure rule: an event that needs a team does nothing without one; a team
// record that does not read leaves the player without a team and logs a
// line. Server texts (names, notices) only ever fill format arguments, and
// every notice is cut to 256 bytes. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "gs_team/team_ui.h"
#include "net_notify.h"
#include "shared/gs_team/gs_team.h"

namespace ev_base {
class EvIni;
class EvMemPacket;
}  // namespace ev_base

// The text cut to fit a buffer of that size with its NUL.
std::string TeamBoundedText(std::string text, size_t size);
// The message key of a pick mode (1 to 3) or a pick level (1 to 3); null
// for any other value.
const char* TeamPickModeKey(int32_t value);
const char* TeamPickLevelKey(int32_t value);
// Look-up records that match a member by one field only: the shared
// records made from a role id or a name hold zeros elsewhere, which would
// also match any member whose object id or role id is 0.
CTeamMbr TeamKeyByRole(uint64_t roleId);
CTeamMbr TeamKeyByName(const std::string& name);
CTeamMbr TeamKeyByObject(uint32_t objectId);

class CGameSystemTeamClt : public CGameSystemTeam {
  EV_OBJECT_DECLARE(CGameSystemTeamClt)

 public:
  enum { NOTICE_SIZE = 256 };

  CGameSystemTeamClt();
  ~CGameSystemTeamClt() override;

  using CGameSystemTeam::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Update(int32_t elapsed) override { (void)elapsed; }
  void Exit() override {}
  int32_t Query(int32_t value1, int32_t value2) override { return (void)value1, (void)value2, -1; }

  void InviteByName(const char* name);
  void Notify(uint32_t code, const char* text);

  // ---- the server's events ----
  void OnInvite(const char* name, int32_t number, int32_t party, int32_t invitation);
  void OnRequest(const char* name, int32_t number, int32_t party, int32_t invitation);
  void OnElevateCaptain(const char* name);
  void OnJoinMember(const uint64_t* leaderId, ev_base::EvMemPacket* record);
  void OnLeaveMember(const uint64_t* removerId, const char* name);
  void OnDismiss(const uint64_t* id);
  void OnUpdateInfo(int32_t kind, ev_base::EvMemPacket* record);
  void OnSetAttribute(int32_t kind, int32_t value);
  void OnUpdateMembersInfo(ev_base::EvMemPacket* record);
  void OnElevateRaid();
  void OnSetRank(const uint64_t* memberId, int32_t rank);
  void OnSwapMember(const uint64_t* movedId, int32_t teamIndex, const uint64_t* otherId);
  void OnSetAutoTeam(int32_t flag);
  void NotifyEvent(int32_t code, const char* text) { Notify(static_cast<uint32_t>(code), text); }

  // ---- local events ----
  void OnPopmenuAddItem(void* object);
  void OnUserEnterWorld(void* creature);
  void OnUserLeaveWorld(void* creature);
  void OnInviteByNameEvent(void* name) { InviteByName(static_cast<const char*>(name)); }

  // The player's team or raid; null without a player or a team.
  CTeamBase* GetUserTeam() const;
  CTeamUi& GetUi() { return m_ui; }
  const std::map<uint32_t, std::string>& GetMessages() const { return m_messages; }
  // The last notice as shown.
  const char* GetNotice() const { return m_notice; }
  // The settings "TeamSmall" is read from; the client's user settings
  // unless a test gives its own.
  void SetSettings(ev_base::EvIni* ini) { m_pSettings = ini; }

  CNetSysEventClient m_Sender;

 private:
  void DeleteUserTeam();
  void SetUserTeam(CTeamBase* team);
  ev_base::EvIni* Settings() const;

  CTeamUi m_ui;
  std::map<uint32_t, std::string> m_messages;
  char m_notice[NOTICE_SIZE];
  ev_base::EvIni* m_pSettings;
  bool m_bSubscribed;
};

// The "team" system as the client's; null when the client has none.
CGameSystemTeamClt* FindGsTeamClt();
