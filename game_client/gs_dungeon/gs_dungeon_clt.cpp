#include "gs_dungeon/gs_dungeon_clt.h"

#include <algorithm>
#include <cstring>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/data/ev_ini.h"
#include "game_client.h"
#include "gs_dungeon/dungeon_team_clt.h"
#include "gs_dungeon/ui_dungeons.h"
#include "local_user.h"
#include "gs_misc/gs_misc_clt.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_dungeon/dungeon_events.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "shared/gs_chat/gs_chat.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"

namespace {

const EvClassHandlerEntry kDungeonHandlers[] = {
    {&g_evSevDungeonBegin, EV_HANDLER(&CGsDungeonClt::Event_DungeonBegin)},
    {&g_evSevDungeonEnd, EV_HANDLER(&CGsDungeonClt::Event_DungeonEnd)},
    {&g_evSevDungeonData, EV_HANDLER(&CGsDungeonClt::Event_DungeonData)},
    {&g_evSevDungeonActorDictUpdate, EV_HANDLER(&CGsDungeonClt::Event_ActorDictUpdate)},
    {&g_evSevDungeonDictUpdate, EV_HANDLER(&CGsDungeonClt::Event_DungeonDictUpdate)},
    {&g_evSevDungeonMsgShow, EV_HANDLER(&CGsDungeonClt::Event_MsgShow)},
    {&g_evSevDungeonMsgHide, EV_HANDLER(&CGsDungeonClt::Event_MsgHide)},
    {&g_evSevDungeonRoomRequest, EV_HANDLER(&CGsDungeonClt::Event_RoomRequest)},
    {&g_evSevDungeonBulletin, EV_HANDLER(&CGsDungeonClt::Event_Bulletin)},
    {&g_evSevDungeonPairUpdate, EV_HANDLER(&CGsDungeonClt::Event_PairUpdate)},
    {&g_evSevDungeonTeamCreate, EV_HANDLER(&CGsDungeonClt::Event_TeamCreate)},
    {&g_evSevDungeonTeamDestroy, EV_HANDLER(&CGsDungeonClt::Event_TeamDestroy)},
    {&g_evSevDungeonTeamInvite, EV_HANDLER(&CGsDungeonClt::Event_TeamInvite)},
    {&g_evSevDungeonTeamResponse, EV_HANDLER(&CGsDungeonClt::Event_TeamResponse)},
    {&g_evSevDungeonTeamUserJoined, EV_HANDLER(&CGsDungeonClt::Event_TeamUserJoined)},
    {&g_evSevDungeonTeamUserLeft, EV_HANDLER(&CGsDungeonClt::Event_TeamUserLeft)},
    {&g_evSevDungeonTeamData, EV_HANDLER(&CGsDungeonClt::Event_TeamData)},
    {&g_evSevDungeonTeamAttribData, EV_HANDLER(&CGsDungeonClt::Event_TeamAttribData)},
    {&g_evSevDungeonTeamUserDataChange, EV_HANDLER(&CGsDungeonClt::Event_TeamUserDataChange)},
    {&g_evSevDungeonTeamRankData, EV_HANDLER(&CGsDungeonClt::Event_TeamRankData)},
    {nullptr, EvEventHandler()},
};

CGsDungeonClt* s_pGsDungeonClt = nullptr;

// The engine's scratch text buffer holds 2047 characters.
std::string Scratch(const std::string& text) { return text.size() < 2048 ? text : text.substr(0, 2047); }

// Chat lines of the team events: a line of the system channel.
void Line(const std::string& text) { DungeonNotice(Scratch(text), 18); }

std::string Format1(const char* key, const char* a) {
  TypedFormatter f(LanFind(key));
  f.PutCharPtr(a ? a : "");
  return f.str();
}

void Warn(const char* format, const char* what, long long value) {
  if (g_pEvBase && g_pEvBase->GetRootLog()) g_pEvBase->GetRootLog()->Warn(format, what, value);
}

bool Begin(ev_base::EvMemPacket* packet) {
  if (!packet) return false;
  packet->BeginRead();
  return true;
}

EvArg DungeonText(const char* text) { return EvArg('s', static_cast<const void*>(text ? text : "")); }

}  // namespace

EV_OBJECT_IMPLEMENT(CGsDungeonClt, CGsDungeon, 0, kDungeonHandlers)

bool CompareDungeonActors(const SDungeonActor& a, const SDungeonActor& b) {
  const int32_t ka = a.GetInt("k"), kb = b.GetInt("k");
  if (ka != kb) return ka > kb;
  const int32_t da = a.GetInt("bk"), db = b.GetInt("bk");
  if (da != db) return da < db;
  return a.m_roleId < b.m_roleId;
}

bool CompareTeamMembers(const SDungeonTeamMember* a, const SDungeonTeamMember* b) {
  if (a->official != b->official) return a->official > b->official;
  if ((a->online != 0) != (b->online != 0)) return a->online != 0;
  if (a->level != b->level) return a->level > b->level;
  return a->roleId < b->roleId;
}

CDungeonTeam* GetCreatureDungeonTeam(CGameCreature* creature) {
  CGsDungeonClt* system = GetGsDungeonClt();
  return system ? system->GetUserTeam(creature) : nullptr;
}

SDungeonTeamMember* GetUserTeamMember(CGameCreature* creature) {
  CGsDungeonClt* system = GetGsDungeonClt();
  return system ? system->GetUserTeamMember(creature) : nullptr;
}

CGsDungeonClt* GetGsDungeonClt() {
  if (s_pGsDungeonClt) return s_pGsDungeonClt;
  s_pGsDungeonClt = FindGameSystemAs<CGsDungeonClt>("dungeon");
  return s_pGsDungeonClt;
}

void ResetGsDungeonCltCache() { s_pGsDungeonClt = nullptr; }

CGsDungeonClt::CGsDungeonClt()
    : m_Sender(this),
      m_pPanels(nullptr),
      m_pOperator(nullptr),
      m_roomId(0),
      m_roomClass(0),
      m_roomFlag(1),
      m_pSettings(nullptr),
      m_bSubscribed(false) {
  m_pRemoteSender = &m_Sender;
}

CGsDungeonClt::~CGsDungeonClt() {
  if (s_pGsDungeonClt == this) s_pGsDungeonClt = nullptr;
  delete m_pPanels;
  delete m_pOperator;
  m_pPanels = nullptr;
  m_pOperator = nullptr;
  for (CDungeon* dungeon : m_dungeons) {
    UnregisterDungeon(dungeon);
    delete dungeon;
  }
  m_dungeons.clear();
  for (CDungeonTeam* team : m_ownedTeams) {
    UnregisterTeam(team);
    delete team;
  }
  m_ownedTeams.clear();
  m_pRemoteSender = nullptr;
}

bool CGsDungeonClt::Init(ev_base::EvIni* ini) {
  if (!CGsDungeon::Init(ini)) return false;
  delete m_pPanels;
  m_pPanels = new CUiDungeons();
  if (!m_pPanels->Init()) {
    delete m_pPanels;
    m_pPanels = nullptr;
    return false;
  }
  delete m_pOperator;
  m_pOperator = new CDungeonTeamOperator_Clt();
  if (!m_pOperator->Init()) {
    if (g_pEvBase && g_pEvBase->GetRootLog())
      g_pEvBase->GetRootLog()->Error("[CGsDungeonClt::Init] the dungeon team windows or \"banned_chat_and_name.csv\" do not load\n");
    delete m_pOperator;
    m_pOperator = nullptr;
    return false;
  }
  if (!m_bSubscribed) {
    if (ev_base::EvEventBroadcast* events = GetEventBroadcast()) {
      events->Subscribe(&g_evCreKill, this, EV_HANDLER(&CGsDungeonClt::Event_CreKill));
      m_bSubscribed = true;
    }
  }
  return true;
}

void CGsDungeonClt::Update(int32_t elapsed) {
  if (m_pPanels) m_pPanels->Tick(static_cast<uint32_t>(elapsed < 0 ? 0 : elapsed));
}

void CGsDungeonClt::Exit() {
  if (m_pOperator) m_pOperator->CloseWindows();
  CGsDungeon::Exit();
}

CDungeon* CGsDungeonClt::FindUserDungeon() const {
  CGameUser* user = GetUser();
  return user ? FindDungeon(user->m_curDungeon) : nullptr;
}

ev_base::EvIni* CGsDungeonClt::Settings() const {
  if (m_pSettings) return m_pSettings;
  CGameClient* client = GetGameClient();
  return client ? &client->GetUserSettings() : nullptr;
}

void CGsDungeonClt::RefreshTeamWindow() {
  if (CUiDungeonTeam* window = m_pOperator ? m_pOperator->GetTeamWindow() : nullptr) window->Refresh();
}

// ---- requests --------------------------------------------------------------------------------

bool CGsDungeonClt::SendEnter(int32_t classId, uint8_t mode) {
  return ProcessRemoteEvent2(0, &g_evCevDungeonEnter, EvArg('d', classId), EvArg('b', static_cast<int32_t>(mode)));
}

bool CGsDungeonClt::SendQuit() { return ProcessRemoteEvent0(0, &g_evCevDungeonQuit); }

bool CGsDungeonClt::SendTeamCreate(const char* name) { return ProcessRemoteEvent1(0, &g_evCevDungeonTeamCreate, DungeonText(name)); }

bool CGsDungeonClt::SendTeamDestroy() { return ProcessRemoteEvent0(0, &g_evCevDungeonTeamDestroy); }

bool CGsDungeonClt::SendTeamInviteByName(const char* name) {
  return ProcessRemoteEvent1(0, &g_evCevDungeonTeamInviteByName, DungeonText(name));
}

bool CGsDungeonClt::SendTeamKick(int64_t roleId) {
  return ProcessRemoteEvent1(0, &g_evCevDungeonTeamKick, EvArg('I', static_cast<const void*>(&roleId)));
}

bool CGsDungeonClt::SendTeamLeave() { return ProcessRemoteEvent0(0, &g_evCevDungeonTeamLeave); }

bool CGsDungeonClt::SendTeamDataQuery() { return ProcessRemoteEvent0(0, &g_evCevDungeonTeamDataQuery); }

bool CGsDungeonClt::SendPairQuery() { return ProcessRemoteEvent0(0, &g_evCevDungeonPairQuery); }

bool CGsDungeonClt::SendTeamSetOfficial(int64_t roleId, int32_t office) {
  return ProcessRemoteEvent2(0, &g_evCevDungeonTeamSetOfficial, EvArg('I', static_cast<const void*>(&roleId)),
                             EvArg('i', office));
}

bool CGsDungeonClt::SendTeamSetJoinState(int64_t roleId, int32_t state) {
  return ProcessRemoteEvent2(0, &g_evCevDungeonTeamSetJoinState, EvArg('I', static_cast<const void*>(&roleId)),
                             EvArg('i', state));
}

bool CGsDungeonClt::SendTeamRankQuery(int32_t kind) {
  return ProcessRemoteEvent1(0, &g_evCevDungeonTeamRankQuery, EvArg('i', kind));
}

// ---- the server's dungeon events --------------------------------------------------------------

void CGsDungeonClt::Event_DungeonBegin(int32_t) {
  if (!m_pOperator) return;
  if (CUiDungeonTeam* w = m_pOperator->GetTeamWindow()) w->Hide();
  if (CUiDungeonSelect* w = m_pOperator->GetSelectWindow()) w->Hide();
  if (CUiDungeonRank* w = m_pOperator->GetRankWindow()) w->Hide();
}

void CGsDungeonClt::Event_DungeonEnd(int32_t dungeonId, uint8_t winner) {
  CDungeon* dungeon = FindDungeon(dungeonId);
  if (!dungeon) {
    Warn("CGsDungeonClt: %s %lld is not known\n", "the end of dungeon", dungeonId);
    return;
  }
  dungeon->m_winner = winner;
  dungeon->m_endTime = static_cast<int32_t>(GetServerTime());
}

void CGsDungeonClt::Event_DungeonData(int32_t dungeonId, ev_base::EvMemPacket* packet) {
  if (!Begin(packet)) return;
  // A record is found again by the id it opens with: one cut before it, or
  // naming 0, could never be found, and each would be one more record kept.
  int32_t recordId = 0;
  packet->SerializeValue(recordId);
  if (packet->IsError() || recordId == 0) {
    Warn("CGsDungeonClt: %s %lld names no dungeon; dropped\n", "the data of dungeon", dungeonId);
    return;
  }
  packet->BeginRead();
  CDungeon* dungeon = FindDungeon(dungeonId);
  const bool known = dungeon != nullptr;
  if (!known) {
    dungeon = new CDungeon();
    m_dungeons.push_back(dungeon);
  }
  // Out of the table while it reads: the record may name another id, and the
  // table must never hold it under one it no longer has.
  UnregisterDungeon(dungeon);
  if (!dungeon->Serialize(*packet))
    Warn("CGsDungeonClt: %s %lld was cut short\n", "the data of dungeon", dungeonId);
  // The record may name another class than the one looked up before.
  dungeon->m_pClass = nullptr;
  if (CDungeon* other = FindDungeon(dungeon->m_objectId)) {
    if (other != dungeon) {
      UnregisterDungeon(other);
      m_dungeons.erase(std::remove(m_dungeons.begin(), m_dungeons.end(), other), m_dungeons.end());
      delete other;
    }
  }
  RegisterDungeon(dungeon);
}

void CGsDungeonClt::Event_ActorDictUpdate(int32_t objectId, ev_base::EvMemPacket* packet, const char* key) {
  CDungeon* dungeon = FindUserDungeon();
  SDungeonActor* actor = dungeon ? dungeon->FindActor(objectId) : nullptr;
  if (!actor) {
    Warn("CGsDungeonClt: %s %lld is not in the player's dungeon\n", "actor", objectId);
    return;
  }
  if (!Begin(packet)) return;
  if (key && *key) {
    ev_base::EvDictValue value;
    if (ev_base::EvDictValue::SerializePacket(*packet, value) && !packet->IsError())
      actor->m_data.GetOrAdd(key)->Assign(value);
    return;
  }
  ev_base::EvDict::SerializePacket(*packet, actor->m_data);
}

void CGsDungeonClt::Event_DungeonDictUpdate(int32_t, ev_base::EvMemPacket* packet, const char* key) {
  CDungeon* dungeon = FindUserDungeon();
  if (!dungeon || !Begin(packet)) return;
  if (key && *key) {
    ev_base::EvDictValue value;
    if (ev_base::EvDictValue::SerializePacket(*packet, value) && !packet->IsError())
      dungeon->m_data.GetOrAdd(key)->Assign(value);
    return;
  }
  ev_base::EvDict::SerializePacket(*packet, dungeon->m_data);
}

void CGsDungeonClt::Event_MsgShow(int32_t, const char* content, bool modal, bool quitButton, uint8_t) {
  if (!m_pPanels) return;
  m_pPanels->SetContent(content);
  m_pPanels->ShowMessage(modal, quitButton);
}

void CGsDungeonClt::Event_MsgHide(int32_t) {
  if (m_pPanels) m_pPanels->HideMessage();
}

void CGsDungeonClt::Event_Bulletin(const char* text) {
  if (!m_pPanels) return;
  m_pPanels->SetBulletin(text ? text : "", CUiDungeons::s_pfnFrameMs());
  m_pPanels->ShowBulletin();
}

void CGsDungeonClt::Event_RoomRequest(int32_t roomId, int32_t classId, bool flag) {
  CDungeonClass* cls = FindDungeonClass(classId);
  if (!cls) {
    Warn("CGsDungeonClt: %s %lld is not known\n", "the room request's dungeon class", classId);
    return;
  }
  m_roomId = roomId;
  m_roomClass = classId;
  m_roomFlag = flag ? 1 : 0;
  ui::EvUiMessageBox* box = g_pUiMain ? g_pUiMain->CreateMessageBox() : nullptr;
  if (!box) return;
  box->m_okHandlers.Add(ui::UiHandler(&CGsDungeonClt::OnRoomAccept, this));
  const std::string text = Scratch(Format1("msg_dungeon_room_request", cls->m_name.c_str()));
  if (ui::EvUiWidget* ok = box->GetOkButton()) ok->SetTextString(LanFind("msg_dungeon_room_btn_ok"));
  box->Setup(text.c_str(), "", true, false);
  if (ui::EvUiWidget* form = box->GetForm()) form->Show();
}

void CGsDungeonClt::OnRoomAccept(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_roomId != 0 && m_roomClass != 0)
    ProcessRemoteEvent2(0, &g_evCevDungeonRoomResponse, EvArg('d', m_roomId), EvArg('b', 1));
}

void CGsDungeonClt::Event_CreKill(void* killer, void* victim) {
  CGameUser* user = GetUser();
  auto* dead = static_cast<CGameCreature*>(victim);
  if (!user || killer != user || !dead || !dead->IsUser() || user->m_curDungeon == 0) return;
  if (m_pPanels) m_pPanels->ShowKiller();
}

// ---- the server's team events -----------------------------------------------------------------

void CGsDungeonClt::Event_PairUpdate(ev_base::EvMemPacket* packet) {
  if (!m_pOperator || !Begin(packet)) return;
  uint8_t state = 0, mode = 0;
  int32_t classId = 0;
  packet->SerializeValue(state);
  packet->SerializeValue(classId);
  packet->SerializeValue(mode);
  if (packet->IsError()) {
    Warn("CGsDungeonClt: %s was cut short (%lld)\n", "the matching state", 0);
    return;
  }
  m_pOperator->m_pairState = state;
  m_pOperator->m_pairClass = classId;
  m_pOperator->m_pairMode = mode;
  RefreshTeamWindow();
}

void CGsDungeonClt::Event_TeamCreate(bool success, const char* text) {
  if (success)
    Line(LanFind("dteam_create_success"));
  else if (text && *text)
    Line(text);
}

void CGsDungeonClt::Event_TeamDestroy(const int64_t* teamId) {
  if (CGameUser* user = GetUser()) user->m_dungeonTeam = 0;
  if (teamId) DeleteTeam(FindTeam(*teamId));
  RefreshTeamWindow();
}

void CGsDungeonClt::DeleteTeam(CDungeonTeam* team) {
  if (!team) return;
  UnregisterTeam(team);
  m_ownedTeams.erase(team);
  delete team;
}

void CGsDungeonClt::Event_TeamInvite(const char* first, const char* second) {
  int small = 0;
  if (ev_base::EvIni* ini = Settings())
    if (!ini->GetInt("interface.advanced.messagebox", "DungeonTeamSmall", small)) small = 0;
  if (small == 0) {
    ShowTeamInvite(first, second);
    return;
  }
  AddDungeonTeamReminder(first, second);
}

void CGsDungeonClt::AddDungeonTeamReminder(const char* first, const char* second) {
  CGameSystemMiscClt* misc = GetGameSystemMiscClt();
  if (!misc) return;
  const std::string a = first ? first : "", b = second ? second : "";
  misc->AddReminder([this, a, b]() { OnRemindRequestDungeonTeam(a, b); });
}

void CGsDungeonClt::OnRemindRequestDungeonTeam(const std::string& first, const std::string& second) {
  ShowTeamInvite(first.c_str(), second.c_str());
}

void CGsDungeonClt::ShowTeamInvite(const char* first, const char* second) {
  ui::EvUiMessageBox* box = g_pUiMain ? g_pUiMain->CreateMessageBox() : nullptr;
  if (!box) return;
  std::string kept = first ? first : "";
  if (kept.size() > 1023) kept.resize(1023);
  m_inviteBoxes[box] = kept;
  TypedFormatter f(LanFind("dteam_other_invite"));
  f.PutCharPtr(first ? first : "").PutCharPtr(second ? second : "");
  box->Show(Scratch(f.str()).c_str(), "", true, true);
  box->m_okHandlers.Add(ui::UiHandler(&CGsDungeonClt::OnInviteAccept, this));
  box->m_cancelHandlers.Add(ui::UiHandler(&CGsDungeonClt::OnInviteDecline, this));
  box->m_closeHandlers.Add(ui::UiHandler(&CGsDungeonClt::OnInviteClosed, this));
}

bool CGsDungeonClt::TakeInviteText(ui::SUiEvent* event, std::string* text) {
  auto it = m_inviteBoxes.find(event ? reinterpret_cast<const void*>(event->Arg1) : nullptr);
  if (it == m_inviteBoxes.end()) return false;
  *text = it->second;
  m_inviteBoxes.erase(it);
  return true;
}

void CGsDungeonClt::OnInviteAccept(ui::EvUiWidget*, ui::SUiEvent* event) {
  std::string text;
  if (TakeInviteText(event, &text))
    ProcessRemoteEvent2(0, &g_evCevDungeonTeamResponse, DungeonText(text.c_str()), EvArg('b', 1));
}

void CGsDungeonClt::OnInviteDecline(ui::EvUiWidget*, ui::SUiEvent* event) {
  std::string text;
  if (TakeInviteText(event, &text))
    ProcessRemoteEvent2(0, &g_evCevDungeonTeamResponse, DungeonText(text.c_str()), EvArg('b', 0));
}

void CGsDungeonClt::OnInviteClosed(ui::EvUiWidget*, ui::SUiEvent* event) {
  std::string text;
  TakeInviteText(event, &text);
}

void CGsDungeonClt::Event_TeamResponse(bool agreed, const char* name) {
  Line(Format1(agreed ? "dteam_response_agree" : "dteam_response_decline", name));
}

void CGsDungeonClt::Event_TeamUserJoined(ev_base::EvMemPacket* packet) {
  CGameUser* user = GetUser();
  CDungeonTeam* team = user ? GetUserTeam(user) : nullptr;
  if (!team || !Begin(packet)) return;
  SDungeonTeamMember* member = new SDungeonTeamMember();
  if (!member->Serialize(*packet)) {
    Warn("CGsDungeonClt: %s was cut short (%lld)\n", "a joined member", 0);
    delete member;
    return;
  }
  const std::string name = member->name;
  if (!team->AddMember(member, false)) {
    // A record without a database id stays with the caller.
    if (member->roleId == 0) delete member;
    return;
  }
  Line(Format1("dteam_new_member", name.c_str()));
  RefreshTeamWindow();
}

void CGsDungeonClt::Event_TeamUserLeft(const int64_t* roleId, uint8_t reason) {
  CGameUser* user = GetUser();
  CDungeonTeam* team = user ? GetUserTeam(user) : nullptr;
  SDungeonTeamMember* member = team && roleId ? team->FindMember(*roleId) : nullptr;
  if (!member) return;
  if (reason == 0)
    Line(Format1("dteam_member_leave", member->name.c_str()));
  else if (reason == 1)
    Line(Format1("dteam_member_be_kicked", member->name.c_str()));
  const int64_t id = *roleId;
  team->RemoveMember(id, reason);
  RefreshTeamWindow();
  if (id == user->m_dbid) {
    DeleteTeam(FindTeam(user->m_dungeonTeam));
    user->m_dungeonTeam = 0;
    RefreshTeamWindow();
  }
}

void CGsDungeonClt::Event_TeamData(ev_base::EvMemPacket* packet) {
  if (!Begin(packet)) return;
  int64_t key = 0;
  packet->SerializeValue(key);
  if (packet->IsError()) {
    Warn("CGsDungeonClt: %s was cut short (%lld)\n", "the team data", 0);
    return;
  }
  CDungeonTeam* team = FindTeam(key);
  if (!team) {
    team = new CDungeonTeam();
    m_ownedTeams.insert(team);
  }
  // Out of the table while it reads: the record carries its own id.
  UnregisterTeam(team);
  if (!team->Serialize(*packet)) Warn("CGsDungeonClt: %s %lld was cut short\n", "the data of team", key);
  CDungeonTeam* other = FindTeam(team->m_teamId);
  if (other && other != team) DeleteTeam(other);
  RegisterTeam(team);
  CGameUser* user = GetUser();
  if (user && user->m_dungeonTeam == 0 && team->FindMember(user->m_dbid)) user->m_dungeonTeam = team->m_teamId;
  RefreshTeamWindow();
}

void CGsDungeonClt::Event_TeamAttribData(ev_base::EvMemPacket* packet) {
  if (Begin(packet)) {
    int64_t key = 0;
    packet->SerializeValue(key);
    CDungeonTeam* team = packet->IsError() ? nullptr : FindTeam(key);
    if (team && !team->SerializeAttrib(*packet))
      Warn("CGsDungeonClt: %s %lld was cut short\n", "the statistics of team", key);
  }
  RefreshTeamWindow();
}

void CGsDungeonClt::Event_TeamUserDataChange(ev_base::EvMemPacket* packet) {
  CGameUser* user = GetUser();
  CDungeonTeam* team = user ? GetUserTeam(user) : nullptr;
  if (!team || !Begin(packet)) return;
  SDungeonTeamMember read;
  if (!read.Serialize(*packet)) {
    Warn("CGsDungeonClt: %s was cut short (%lld)\n", "a member's data", 0);
    return;
  }
  SDungeonTeamMember* member = team->FindMember(read.roleId);
  if (!member) {
    Warn("CGsDungeonClt: %s %lld is not in the team\n", "member", read.roleId);
    return;
  }
  CDungeonTeam* link = member->team;
  *member = read;
  member->team = link;
  RefreshTeamWindow();
}

void CGsDungeonClt::Event_TeamRankData(int32_t kind, ev_base::EvMemPacket* packet) {
  if ((kind == 0 || kind == 1) && Begin(packet)) {
    if (!SerializeDungeonTeamRankList(*packet, GetRankList(kind)))
      Warn("CGsDungeonClt: %s %lld was cut short\n", "the rank list of kind", kind);
  }
  if (CUiDungeonRank* window = m_pOperator ? m_pOperator->GetRankWindow() : nullptr) window->Refresh();
}
