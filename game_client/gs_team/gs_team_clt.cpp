#include "gs_team/gs_team_clt.h"

#include <cstring>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/data/ev_ini.h"
#include "game_client.h"
#include "local_user.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_user.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "shared/gs_chat/gs_chat.h"
#include "ui/ui_events.h"
#include "ui/ui_popmenu.h"

namespace {

const EvClassHandlerEntry kTeamHandlers[] = {
    {&g_evTeamS2CInvite, EV_HANDLER(&CGameSystemTeamClt::OnInvite)},
    {&g_evTeamS2CRequest, EV_HANDLER(&CGameSystemTeamClt::OnRequest)},
    {&g_evTeamS2CElevateCaptain, EV_HANDLER(&CGameSystemTeamClt::OnElevateCaptain)},
    {&g_evTeamS2CJoinMember, EV_HANDLER(&CGameSystemTeamClt::OnJoinMember)},
    {&g_evTeamS2CLeaveMember, EV_HANDLER(&CGameSystemTeamClt::OnLeaveMember)},
    {&g_evTeamS2CDismiss, EV_HANDLER(&CGameSystemTeamClt::OnDismiss)},
    {&g_evTeamS2CUpdateInfo, EV_HANDLER(&CGameSystemTeamClt::OnUpdateInfo)},
    {&g_evTeamS2CSetAttribute, EV_HANDLER(&CGameSystemTeamClt::OnSetAttribute)},
    {&g_evTeamNotifyClt, EV_HANDLER(&CGameSystemTeamClt::NotifyEvent)},
    {&g_evTeamS2CUpdateMbrsInfo, EV_HANDLER(&CGameSystemTeamClt::OnUpdateMembersInfo)},
    {&g_evTeamS2CElevateRaid, EV_HANDLER(&CGameSystemTeamClt::OnElevateRaid)},
    {&g_evTeamS2CSetRank, EV_HANDLER(&CGameSystemTeamClt::OnSetRank)},
    {&g_evTeamS2CSwapMbr, EV_HANDLER(&CGameSystemTeamClt::OnSwapMember)},
    {&g_evTeamS2CSetAutoTeam, EV_HANDLER(&CGameSystemTeamClt::OnSetAutoTeam)},
    {nullptr, EvEventHandler()},
};

struct SNoticeKey {
  uint32_t code;
  const char* key;
};
const SNoticeKey kNoticeKeys[] = {
    {0x544D0001, "MSG_TEAM_THAT_PROPOSER_ALREADY_IN_OTHER_TEAM"},
    {0x544D0002, "MSG_TEAM_YOU_CAN_NOT_JOIN_TEAM_OVERFLOW"},
    {0x544D0004, "MSG_TEAM_THAT_PROPOSER_IN_TEAM"},
    {0x544D0005, "msg_team_other_refuse_your_invite"},
    {0x544D0006, "MSG_TEAM_YOU_LEAVE"},
    {0x544D0007, "MSG_TEAM_YOU_BANISH_BY_CAPTAIN"},
    {0x544D0008, "MSG_TEAM_OTHER_LEAVE"},
    {0x544D0009, "MSG_TEAM_YOU_JOIN_IN_TEAM"},
    {0x544D000A, "MSG_TEAM_YOUR_JOIN_IN_RAID"},
    {0x544D000B, "MSG_TEAM_OTHER_JOIN_IN_TEAM"},
    {0x544D000C, "MSG_TEAM_DISMISS"},
    {0x544D000D, "msg_team_elevate_other"},
    {0x544D000E, "msg_team_only_captain_can_invite"},
    {0x544D000F, "MSG_TEAM_TEAM_OVERFLOW"},
    {0x544D0010, "MSG_TEAM_INVITE_FACTION_ERROR"},
    {0x544D0011, "MSG_TEAM_YOU_CAN_NOT_JOIN_TEAM_OVERFLOW"},
    {0x544D0012, "msg_team_other_refuse_your_request"},
    {0x544D0013, "msg_team_other_forbidden"},
};

CGameUser* User() { return GetUser(); }

uint64_t UserRole() {
  CGameUser* user = User();
  return user ? static_cast<uint64_t>(user->m_dbid) : 0;
}

void SystemLine(const std::string& text) {
  ChatSystemMessage(TeamBoundedText(text, CGameSystemTeamClt::NOTICE_SIZE), 18, CHANNEL_SYSTEM, nullptr, nullptr);
}

}  // namespace

std::string TeamBoundedText(std::string text, size_t size) {
  if (size > 0 && text.size() >= size) text.resize(size - 1);
  return text;
}

CTeamMbr TeamKeyByRole(uint64_t roleId) { return CTeamMbr::CTeamMbr_ById(roleId); }

CTeamMbr TeamKeyByName(const std::string& name) { return CTeamMbr::CTeamMbr_ByName(name); }

CTeamMbr TeamKeyByObject(uint32_t objectId) { return CTeamMbr::CTeamMbr_ByObjectId(objectId); }

namespace {
// A 64-bit event argument: the argument buffer keeps it at 4-byte alignment.
uint64_t EventId(const uint64_t* value) {
  uint64_t id = 0;
  if (value) memcpy(&id, value, sizeof id);
  return id;
}
}  // namespace

EV_OBJECT_IMPLEMENT(CGameSystemTeamClt, CGameSystemTeam, 0, kTeamHandlers)

CGameSystemTeamClt::CGameSystemTeamClt() : m_Sender(this), m_pSettings(nullptr), m_bSubscribed(false) {
  m_notice[0] = '\0';
  m_pRemoteSender = &m_Sender;
  m_ui.SetTeamClt(this);
}

CGameSystemTeamClt::~CGameSystemTeamClt() {
  DeleteUserTeam();
  m_messages.clear();
  m_pRemoteSender = nullptr;
}

CGameSystemTeamClt* FindGsTeamClt() {
  return FindGameSystemAs<CGameSystemTeamClt>("team");
}

bool CGameSystemTeamClt::Init(ev_base::EvIni* ini) {
  (void)ini;
  if (!m_bSubscribed && g_pEvBase && GetEventBroadcast()) {
    ev_base::EvEventBroadcast* events = GetEventBroadcast();
    events->Subscribe(&g_evPopmenuAddItem, this, EV_HANDLER(&CGameSystemTeamClt::OnPopmenuAddItem));
    events->Subscribe(&g_evPopmenuAddOfflineItem, this, EV_HANDLER(&CGameSystemTeamClt::OnPopmenuAddItem));
    events->Subscribe(&g_evCreLeaveWorld, this, EV_HANDLER(&CGameSystemTeamClt::OnUserLeaveWorld));
    events->Subscribe(&g_evCreEnterWorld, this, EV_HANDLER(&CGameSystemTeamClt::OnUserEnterWorld));
    events->Subscribe(&g_evCevTeamInviteByName, this, EV_HANDLER(&CGameSystemTeamClt::OnInviteByNameEvent));
    m_bSubscribed = true;
  }
  m_messages.clear();
  for (const SNoticeKey& entry : kNoticeKeys) m_messages[entry.code] = LanFind(entry.key);
  m_ui.Init();
  return true;
}

// ---- the player's team ----------------------------------------------------------------------

CTeamBase* CGameSystemTeamClt::GetUserTeam() const {
  CGameUser* user = User();
  return user ? CTeamMbr::CTeamMbr_FromCreature(user).GetTeam() : nullptr;
}

void CGameSystemTeamClt::SetUserTeam(CTeamBase* team) {
  if (CGameUser* user = User()) CTeamMbr::CTeamMbr_FromCreature(user).SetTeam(team);
}

void CGameSystemTeamClt::DeleteUserTeam() {
  CTeamBase* team = GetUserTeam();
  if (!team) return;
  // The team's destructor clears the links of its members' creatures; the
  // player's own link goes in any case.
  SetUserTeam(nullptr);
  delete team;
}

ev_base::EvIni* CGameSystemTeamClt::Settings() const {
  if (m_pSettings) return m_pSettings;
  CGameClient* client = GetGameClient();
  return client ? &client->GetUserSettings() : nullptr;
}

// ---- requests and notices -------------------------------------------------------------------

void CGameSystemTeamClt::InviteByName(const char* name) {
  ProcessRemoteEvent1(0, &g_evTeamC2SInviteByName, EvArg('s', static_cast<const void*>(name ? name : "")));
}

void CGameSystemTeamClt::Notify(uint32_t code, const char* text) {
  // The notice's text is the table's; the server's text only fills its one
  // string argument.
  TypedFormatter format(m_messages[code].c_str());
  format.PutCharPtr(text ? text : "");
  const std::string line = TeamBoundedText(format.str(), NOTICE_SIZE);
  memcpy(m_notice, line.c_str(), line.size() + 1);
  ChatSystemMessage(m_notice, 18, CHANNEL_SYSTEM, nullptr, nullptr);
}

// ---- server events --------------------------------------------------------------------------

void CGameSystemTeamClt::OnInvite(const char* name, int32_t number, int32_t party, int32_t invitation) {
  int small = 0;
  if (ev_base::EvIni* ini = Settings()) {
    if (!ini->GetInt("interface.advanced.messagebox", "TeamSmall", small)) small = 0;
  }
  if (small != 0) {
    ProcessRemoteEvent1(0, &g_evTeamC2SRefuseInvite, EvArg('s', static_cast<const void*>(name ? name : "")));
    return;
  }
  m_ui.ShowInviteBox(name, number, party, invitation, true);
}

void CGameSystemTeamClt::OnRequest(const char* name, int32_t number, int32_t party, int32_t invitation) {
  m_ui.ShowInviteBox(name, number, party, invitation, false);
}

void CGameSystemTeamClt::OnElevateCaptain(const char* name) {
  CTeamBase* team = GetUserTeam();
  if (!team || !name) return;
  // The server names only the new master: the elevation is from the one the
  // team holds now.
  CTeamMbr current;
  team->GetMaster(current);
  const std::string master = team->ElevateCaptain(current.GetName().c_str(), name);
  if (master.empty()) return;
  m_ui.Refresh();
  Notify(0x544D000D, name);
}

void CGameSystemTeamClt::OnJoinMember(const uint64_t* leaderId, ev_base::EvMemPacket* record) {
  if (!record) return;
  CTeamMbr member;
  if (!member.ReadFromPacket(*record)) {
    if (ev_base::EvLog* log = RootLog()) log->Error("ev_team_s2c_join_member: the member record does not read\n");
    return;
  }
  const uint64_t me = UserRole();
  if (member.GetRoleId() == me) return;
  CTeamBase* team = GetUserTeam();
  if (!team) {
    CGameUser* user = User();
    if (!user || !leaderId || EventId(leaderId) != me || me == 0) return;
    team = CTeam::CTeam_FromMember(CTeamMbr::CTeamMbr_FromCreature(user));
    SetUserTeam(team);
  }
  uint32_t code = team->AddMember(member);
  if (code == TEAM_RESULT_OK) {
    m_ui.Refresh();
    code = 0x544D000B;
  }
  Notify(code, member.GetName().c_str());
}

void CGameSystemTeamClt::OnLeaveMember(const uint64_t* removerId, const char* name) {
  CTeamBase* team = GetUserTeam();
  CGameUser* user = User();
  if (!team || !user) return;
  const std::string who = name ? name : "";
  uint32_t code;
  const char* argument = nullptr;
  if (who == user->GetData().m_name) {
    DeleteUserTeam();
    code = EventId(removerId) != 0 ? 0x544D0007 : 0x544D0006;
  } else {
    team->RemoveMember(TeamKeyByName(who));
    code = 0x544D0008;
    argument = who.c_str();
  }
  m_ui.Refresh();
  Notify(code, argument);
}

void CGameSystemTeamClt::OnDismiss(const uint64_t*) {
  if (!GetUserTeam()) return;
  DeleteUserTeam();
  m_ui.Refresh();
  Notify(0x544D000C, nullptr);
}

void CGameSystemTeamClt::OnUpdateInfo(int32_t kind, ev_base::EvMemPacket* record) {
  DeleteUserTeam();
  if (!record) return;
  CTeamBase* team = kind == TEAM_KIND_RAID ? static_cast<CTeamBase*>(new CRaid()) : new CTeam();
  if (!team->ReadFrom(*record)) {
    // A record that lies leaves the player without a team rather than with
    // half of one.
    if (ev_base::EvLog* log = RootLog()) log->Error("ev_team_s2c_update_info: the team record does not read\n");
    delete team;
    SetUserTeam(nullptr);
    m_ui.Refresh();
    return;
  }
  // The whole record carries no pick settings: they read 0 until the server
  // sets them.
  team->m_attribs.clear();
  SetUserTeam(team);
  m_ui.Refresh();
  CTeamMbr master;
  team->GetMaster(master);
  Notify(kind == TEAM_KIND_RAID ? 0x544D000A : 0x544D0009, master.GetName().c_str());
}

void CGameSystemTeamClt::OnSetAttribute(int32_t kind, int32_t value) {
  CTeamBase* team = GetUserTeam();
  if (!team) return;
  if (GetTeamAttrib(User(), kind, team) == value) return;
  SetTeamAttrib(User(), kind, value, team);
  const char* key = nullptr;
  const char* title = nullptr;
  if (kind == TEAM_ATTRIB_DIVIDE_MODE) {
    title = "msg_team_divide_mode";
    key = TeamPickModeKey(value);
  } else if (kind == TEAM_ATTRIB_DIVIDE_LEVEL) {
    title = "msg_team_divide_level";
    key = TeamPickLevelKey(value);
  }
  if (!title) return;
  SystemLine(std::string(LanFind(title)) + (key ? LanFind(key) : ""));
}

void CGameSystemTeamClt::OnUpdateMembersInfo(ev_base::EvMemPacket* record) {
  CTeamBase* team = GetUserTeam();
  if (!team || !record) return;
  if (!team->ReadMembersInfo(*record)) {
    if (ev_base::EvLog* log = RootLog()) log->Error("ev_team_s2c_update_mbrs_info: the member records do not read\n");
  }
  m_ui.Refresh();
}

void CGameSystemTeamClt::OnElevateRaid() {
  CTeamBase* team = GetUserTeam();
  CTeam* plain = dynamic_cast<CTeam*>(team);
  if (!plain) return;
  CRaid* raid = CRaid::CRaid_FromTeam(plain);
  SetUserTeam(raid);
  m_ui.Refresh();
  Notify(0x544D000A, nullptr);
}

void CGameSystemTeamClt::OnSetRank(const uint64_t* memberId, int32_t rank) {
  CTeamBase* team = GetUserTeam();
  if (!team || !memberId) return;
  CTeamMbr* member = team->FindMember(TeamKeyByRole(EventId(memberId)));
  if (!member || EventId(memberId) == 0) return;
  member->m_rank = static_cast<uint8_t>(rank);
  m_ui.Refresh();
}

void CGameSystemTeamClt::OnSwapMember(const uint64_t* movedId, int32_t teamIndex, const uint64_t* otherId) {
  CRaid* raid = dynamic_cast<CRaid*>(GetUserTeam());
  if (!raid || !movedId) return;
  if (teamIndex < 0 || teamIndex >= raid->TeamCount()) {
    if (ev_base::EvLog* log = RootLog()) log->Error("ev_team_s2c_swap_mbr: no team %d in the raid\n", teamIndex);
    return;
  }
  if (raid->SwapMember(EventId(movedId), teamIndex, EventId(otherId))) m_ui.Refresh();
}

void CGameSystemTeamClt::OnSetAutoTeam(int32_t flag) {
  CTeamBase* team = GetUserTeam();
  if (!team) {
    if (ev_base::EvLog* log = RootLog()) log->Error("Duplicate auto-team setting: %d\n", flag);
    return;
  }
  team->SetAutoTeam(flag != 0);
  SystemLine(std::string(LanFind("msg_team_auto_request")) + LanFind(flag ? "msg_team_auto_on" : "msg_team_auto_off"));
}

// ---- local events ---------------------------------------------------------------------------

void CGameSystemTeamClt::OnPopmenuAddItem(void* object) {
  SPopmenuObject* target = static_cast<SPopmenuObject*>(object);
  if (target && target->nKind == SPopmenuObject::KIND_PLAYER) m_ui.OnPopmenuAddItem(target);
}

void CGameSystemTeamClt::OnUserEnterWorld(void* creature) {
  if (creature && creature == User()) m_ui.Refresh();
}

void CGameSystemTeamClt::OnUserLeaveWorld(void* creature) {
  if (creature && creature == User()) DeleteUserTeam();
}
