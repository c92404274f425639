#include "gs_loginsession/game_stage_select_char.h"

#include <evplat/win32/kernel.h>

#include <cstdio>
#include <cstring>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/data/ev_dict_number.h"
#include "base/core/ev_process.h"
#include "base/data/ev_file.h"
#include "client_events.h"
#include "game_client.h"
#include "game_main.h"
#include "gs_loginsession/game_stage_start.h"
#include "graph/evg_device.h"
#include "shared/misc/gs_common.h"
#include "shared/gs_misc/gs_misc.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"
#include "ui/ui_security_pwd.h"
#include "ui/ui_message_box.h"
#include "ui/widgets/evui_button.h"

namespace {

// One bit of the packet's bit part; false also when it cannot be read.
bool ReadBit(ev_base::EvMemPacket* packet, bool& failed) {
  uint32_t bit = 0;
  if (!packet->SerializeBits(&bit, 1)) failed = true;
  return bit != 0;
}

// The stage the message handlers speak for (the one whose Init ran last).
CGameStageSelectChar* s_pSelectStage = nullptr;

const int32_t kShowcaseOrder[CGameStageSelectChar::SHOWCASE_ROLES] = {0, 1, 2, 3, 4, 5};

#define SELECT_HANDLER(fn) \
  int32_t fn(ev_base::EvMemPacket* packet) { return s_pSelectStage ? s_pSelectStage->fn(packet) : 1; }
SELECT_HANDLER(OnLoginRet)
SELECT_HANDLER(OnServerList)
SELECT_HANDLER(OnSelectWorldRet)
SELECT_HANDLER(OnRedir)
SELECT_HANDLER(OnGameLoginRet)
SELECT_HANDLER(OnListChar)
SELECT_HANDLER(OnEnterGame)
SELECT_HANDLER(OnCloseReason)
SELECT_HANDLER(OnWaiting)
SELECT_HANDLER(OnCheckSecurityPwd)
SELECT_HANDLER(OnCheckSecurityPwdRet)
SELECT_HANDLER(OnDelActorRet)
SELECT_HANDLER(OnCharChgNameRet)
#undef SELECT_HANDLER

const EvClassHandlerEntry kSelectCharHandlers[] = {
    {&g_evProcTimerStart, EV_HANDLER(&CGameStageSelectChar::OnProcTimerStart)},
    {&g_evProcTimerTick, EV_HANDLER(&CGameStageSelectChar::OnProcTimerTick)},
    {&g_evProcTimerEnd, EV_HANDLER(&CGameStageSelectChar::OnProcTimerEnd)},
    {nullptr, EvEventHandler{}},
};

// Closes the open boxes, then a modal box with the text.
void ShowModal(const char* text, bool cancel) {
  if (!g_pUiMain) return;
  g_pUiMain->CloseMessageBoxes();
  if (ui::EvUiMessageBox* box = g_pUiMain->CreateMessageBox()) box->Show(text, "", true, cancel);
}

// A box that does not hold the screen.
void ShowPlain(const char* text) {
  if (!g_pUiMain) return;
  if (ui::EvUiMessageBox* box = g_pUiMain->CreateMessageBox()) box->Setup(text, "", true, false);
}

bool IsIntegerKind(int type) {
  return type == ev_base::EVDICT_BOOL || type == ev_base::EVDICT_INT || type == ev_base::EVDICT_INT64;
}

// "dbid": 64-bit unchanged, 32-bit kinds sign-extended, a float truncated.
int64_t DictInt64(const ev_base::EvDictValue& v) {
  switch (v.m_iType) {
    case ev_base::EVDICT_INT64: return v.m_data.i64;
    case ev_base::EVDICT_INT: return static_cast<int64_t>(v.m_data.i);
    case ev_base::EVDICT_BOOL: return static_cast<int64_t>(static_cast<int32_t>(v.m_data.b));
    case ev_base::EVDICT_FLOAT: return ev_base::EvDictFloatToInt64(v.m_data.f);
    default: return 0;
  }
}

// Integer kinds as they are (low 32 bits), a float truncated, others 0.
int32_t DictInt(const ev_base::EvDictValue& v) {
  if (v.m_iType == ev_base::EVDICT_BOOL) return v.m_data.b;
  if (IsIntegerKind(v.m_iType)) return v.m_data.i;
  if (v.m_iType == ev_base::EVDICT_FLOAT) return ev_base::EvDictFloatToInt(v.m_data.f);
  return 0;
}

// Makes one folder level under the data root; unsafe names make none.
void MakeRoleFolder(const std::string& path) {
  if (ev_base::EvFile* files = g_pEvBase ? g_pEvBase->GetFileSystem() : nullptr) files->MakeDir(path.c_str(), false);
}

}  // namespace

// Builds a role record from one dictionary of the role list; false (with the
// reason) when a value breaks its limit, so that the role is dropped.
bool RoleInfoFromDict(const ev_base::EvDict& dict, SRoleInfo& info, const char** reason) {
  info.llDbid = DictInt64(dict.Get("dbid"));
  info.strName = dict.GetString("name", "");
  const ev_base::EvDictValue& faction = dict.Get("faction");
  info.cFaction = static_cast<int8_t>(IsIntegerKind(faction.m_iType) || faction.m_iType == ev_base::EVDICT_FLOAT
                                          ? DictInt(faction)
                                          : 0);
  info.nParty = DictInt(dict.Get("party"));
  info.nLevel = DictInt(dict.Get("level"));
  info.Equipment = dict.Get("equipment");
  const ev_base::EvDictValue& look = dict.Get("appearance");
  const int32_t appearance = IsIntegerKind(look.m_iType) ? DictInt(look) : 0;
  info.cHead = static_cast<uint8_t>(appearance & 7);
  info.cHair = static_cast<uint8_t>((appearance >> 3) & 7);
  info.cSex = static_cast<uint8_t>((appearance >> 6) & 1);
  info.nLocked = DictInt(dict.Get("locked"));
  info.nLockedTime = DictInt(dict.Get("lockedtime"));
  const ev_base::EvDictValue& rename = dict.Get("changename");
  info.cChangeName = static_cast<uint8_t>(IsIntegerKind(rename.m_iType) ? DictInt(rename) : 0);
  const char* broken = nullptr;
  if (info.cFaction < 0 || info.cFaction >= MAX_FACTION) broken = "faction";
  else if (info.nParty < 0 || info.nParty >= MAX_PARTY) broken = "party";
  else if (info.cSex >= MAX_SEX) broken = "sex";
  else if (info.cHead >= MAX_HEAD) broken = "head";
  else if (info.cHair >= MAX_HAIR) broken = "hair";
  if (reason) *reason = broken;
  return broken == nullptr;
}

EV_OBJECT_IMPLEMENT(CGameStageSelectChar, CGameStage, 0, kSelectCharHandlers)

CGameStageSelectChar::CGameStageSelectChar()
    : CGameStageShowcase(UiMain::LAYER_SELECT, "laySelectChar.btLeft", "laySelectChar.btRight"),
      m_wRedirPort(0),
      m_dwToken1(0),
      m_dwToken2(0),
      m_llToken3(0),
      m_nRememberedIndex(-1),
      m_pSelectedRole(nullptr),
      m_nSelectedIndex(-1),
      m_cForbidFaction(0),
      m_nShowcaseCounter(0) {}

CGameStageSelectChar::~CGameStageSelectChar() {
  ClearRoles();
  if (s_pSelectStage == this) s_pSelectStage = nullptr;
}

// ---- stage slots ---------------------------------------------------------------

bool CGameStageSelectChar::Init(ev_base::EvIni* gameConfig) {
  CGameStage::Init(gameConfig);
  s_pSelectStage = this;
  m_strScript = GetLocalizeCommonFile("loginsession/select_role.lua");
  RegisterCmd(MSG_LOGIN_RET, &::OnLoginRet, "a2c_login_ret", "");
  RegisterCmd(MSG_SERVER_LIST, &::OnServerList, "a2c_game_server_list", "");
  RegisterCmd(MSG_SELECT_WORLD_RET, &::OnSelectWorldRet, "a2c_select_world_ret", "");
  RegisterCmd(MSG_REDIR, &::OnRedir, "a2c_redir", "");
  RegisterCmd(MSG_GAME_LOGIN_RET, &::OnGameLoginRet, "s2c_login_ret", "");
  RegisterCmd(MSG_LIST_CHAR, &::OnListChar, "s2c_list_char", "");
  RegisterCmd(MSG_ENTER_GAME, &::OnEnterGame, "s2c_enter_game", "");
  RegisterCmd(MSG_CLOSE_REASON, &::OnCloseReason, "sys_close_reason", "");
  RegisterCmd(MSG_WAITING, &::OnWaiting, "s2c_waiting", "");
  RegisterCmd(MSG_CHECK_SECURITY_PWD, &::OnCheckSecurityPwd, "s2c_check_security_pwd", "");
  RegisterCmd(MSG_CHECK_SECURITY_PWD_RET, &::OnCheckSecurityPwdRet, "s2c_check_security_pwd_ret", "");
  RegisterCmd(MSG_DEL_ACTOR_RET, &::OnDelActorRet, "s2c_del_actor_ret", "");
  RegisterCmd(MSG_CHAR_CHGNAME_RET, &::OnCharChgNameRet, "s2c_char_chgname_ret", "");
  StartTimer(0);
  return true;
}

void CGameStageSelectChar::Render(ev_graph::EvgDevice* device) {
  m_render.Render(device);
  m_render.BeforeRenderRole(device);
  for (SSelectRole& role : m_aRoles) DrawRole(role, device);
  m_render.AfterRenderRole(device);
}

void CGameStageSelectChar::Enter() {
  m_render.m_cRenderStep = 0;
  StartScene();
  RebuildRoles();
  int64_t chosen = 0;
  if (CGameClient* client = GetGameClient(); client && !client->GetRoleList().empty()) {
    SelectRole(m_nRememberedIndex == -1 ? 0 : m_nRememberedIndex);
    if (m_pSelectedRole) chosen = m_pSelectedRole->RoleInfo.llDbid;
  } else {
    SelectRole(-1);
  }
  GetEventBroadcast()->BroadcastEvent2(&g_evReceiveRoleInfoList, EvArg('p', static_cast<const void*>(&chosen)),
                                       EvArg('i', 0));
}

void CGameStageSelectChar::Leave() {
  m_nRememberedIndex = m_pSelectedRole ? m_pSelectedRole->nIndex : -1;
  SelectRole(-1);
  StopScene();
  ClearRoles();
}

void CGameStageSelectChar::Activate(bool active) {
  if (!g_pUiMain) return;
  if (active) g_pUiMain->SetLayer(UiMain::LAYER_SELECT);
  else g_pUiMain->HideLayer(UiMain::LAYER_SELECT);
}

void CGameStageSelectChar::OnRButtonDown(int32_t x, int32_t y) {
  m_fTurnAngle = 0.0f;
  if (LayerExists()) ShowTurnButtons(false);
  m_render.OnMouseRDown(x, y);
}
void CGameStageSelectChar::OnClickCreateRoleStart() { m_render.OnClickCreateRoleStart(); }
void CGameStageSelectChar::OnClickCreateRoleEnd() { m_render.OnClickCreateRoleEnd(); }

void CGameStageSelectChar::OnProcTimerStart(int32_t, int32_t) {}
void CGameStageSelectChar::OnProcTimerTick(int32_t, int32_t, int32_t) {}
void CGameStageSelectChar::OnProcTimerEnd(int32_t, int32_t) {}

// ---- requests ---------------------------------------------------------------------

namespace {

ev_base::EvMemPacket* BeginRequest(uint16_t id) {
  ev_base::EvMemPacket* packet = GetNetPacket();
  if (!packet) return nullptr;
  packet->BeginWrite();
  packet->SerializeValue(id);
  return packet->IsError() ? nullptr : packet;
}

bool Send(ev_base::EvMemPacket* packet) {
  CGameClient* client = GetGameClient();
  return packet && !packet->IsError() && client && client->SendPacket(packet);
}

}  // namespace

bool CGameStageSelectChar::SendPin(const char* text) {
  ev_base::EvMemPacket* packet = BeginRequest(REQ_PIN);
  if (!packet) return false;
  packet->WriteString(text ? text : "");
  return Send(packet);
}

bool CGameStageSelectChar::SelectServer(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(m_listGameServerInfo.size())) return false;
  auto it = m_listGameServerInfo.begin();
  std::advance(it, index);
  if (it->llKey == 0) return false;
  ev_base::EvMemPacket* packet = BeginRequest(REQ_SELECT_SERVER);
  if (!packet) return false;
  uint64_t key = it->llKey;
  packet->SerializeValue(key);
  if (packet->IsError()) return false;
  CGameClient* client = GetGameClient();
  if (!client) return false;
  client->SetSessionText(CGameClient::SESSION_SERVER_NAME, it->strName.c_str());
  m_strCaption = MakeCaption(*client, it->strName);
  client->SetWindowCaption(m_strCaption);
  return Send(packet);
}

std::string CGameStageSelectChar::MakeCaption(CGameClient& client, const std::string& serverName) {
  std::string caption = client.GetSessionText(CGameClient::SESSION_TITLE1) + " | ";
  const std::string& region = client.GetSessionText(CGameClient::SESSION_TITLE2);
  if (!region.empty()) caption += region + " | ";
  caption += serverName + " | ";
  const std::string& tag = client.GetSessionText(CGameClient::SESSION_VERSION_TAG);
  caption += tag.empty() ? client.GetSessionText(CGameClient::SESSION_GAME_NAME) : tag;
  caption += " 1.2.1188." + client.GetSessionText(CGameClient::SESSION_RES_VERSION) + " " +
             client.GetSessionText(CGameClient::SESSION_TITLE3);
  return caption;
}

bool CGameStageSelectChar::LoginGameServer() {
  ev_base::EvMemPacket* packet = BeginRequest(REQ_LOGIN_GAME_SERVER);
  if (!packet) return false;
  packet->SerializeValue(m_dwToken1);
  packet->SerializeValue(m_dwToken2);
  packet->SerializeValue(m_llToken3);
  return Send(packet);
}

bool CGameStageSelectChar::DeleteRole() {
  if (!m_pSelectedRole) return false;
  ev_base::EvMemPacket* packet = BeginRequest(REQ_DELETE_ROLE);
  if (!packet) return false;
  int64_t id = m_pSelectedRole->RoleInfo.llDbid;
  packet->SerializeValue(id);
  return Send(packet);
}

SSelectRole* CGameStageSelectChar::SelectedOrRemembered() {
  if (m_pSelectedRole) return m_pSelectedRole;
  for (SSelectRole& role : m_aRoles) {
    if (role.nIndex != -1 && role.nIndex == m_nRememberedIndex) {
      m_pSelectedRole = &role;
      m_nSelectedIndex = role.nIndex;
      return m_pSelectedRole;
    }
  }
  return nullptr;
}

const SRoleInfo* CGameStageSelectChar::GetSelectedRoleInfo() {
  SSelectRole* role = SelectedOrRemembered();
  return role ? &role->RoleInfo : nullptr;
}

bool CGameStageSelectChar::EnterGame() {
  SSelectRole* role = SelectedOrRemembered();
  if (!role) return false;
  if (role->RoleInfo.cChangeName) {
    if (g_pUiMain) {
      if (ui::EvUiInputBox* box = g_pUiMain->CreateInputBox()) {
        box->m_okHandlers.Add(ui::UiHandler(&CGameStageSelectChar::OnRenameBoxOk, this));
        box->ShowModal(LanFind("msg_need_changename"), "", "", true, true);
      }
    }
    return false;
  }
  ev_base::EvMemPacket* packet = BeginRequest(REQ_ENTER_GAME);
  if (!packet) return false;
  int64_t id = role->RoleInfo.llDbid;
  packet->SerializeValue(id);
  packet->WriteString("");
  if (!Send(packet)) return false;
  GetGameClient()->SetSessionText(CGameClient::SESSION_ROLE_NAME, role->RoleInfo.strName.c_str());
  return true;
}

void CGameStageSelectChar::OnRenameBoxOk(ui::EvUiWidget*, ui::SUiEvent* event) {
  // The box's OK names the box itself in the event's first argument.
  ui::EvUiInputBox* box = event ? reinterpret_cast<ui::EvUiInputBox*>(event->Arg1) : nullptr;
  const std::string text = box && box->GetEdit() ? box->GetEdit()->getText() : std::string();
  OnRenameOk(text.c_str());
}

void CGameStageSelectChar::OnRenameOk(const char* text) {
  const std::string name = text ? text : "";
  // The game's name rules decide; a name must also stay one folder of the
  // account's files, whatever the rules allow.
  CNameCheck* rule = GetNameCheck();
  if (!rule->Check(name.c_str()) || !IsValidRoleName(name)) {
    ShowModal(rule->GetHint().c_str(), false);
    return;
  }
  if (!m_pSelectedRole) return;
  ev_base::EvMemPacket* packet = BeginRequest(REQ_ENTER_GAME);
  if (!packet) return;
  int64_t id = m_pSelectedRole->RoleInfo.llDbid;
  packet->SerializeValue(id);
  packet->WriteString(name.c_str());
  Send(packet);
}

// ---- selection ----------------------------------------------------------------------

bool CGameStageSelectChar::SelectRole(int32_t index) {
  SSelectRole* found = nullptr;
  for (SSelectRole& role : m_aRoles) {
    if (index >= 0 && index < SHOWCASE_ROLES && role.nIndex == index) {
      found = &role;
      break;
    }
  }
  if (!found) {
    if (LayerExists()) {
      m_fTurnAngle = 0.0f;
      ShowTurnButtons(false);
    }
    m_pSelectedRole = nullptr;
    m_nSelectedIndex = -1;
    return true;
  }
  m_pSelectedRole = found;
  m_nSelectedIndex = index;
  if (m_render.FindRole2(found->RoleInfo.strName) == found) m_render.OnSelectRole2(found);
  m_render.m_nCurRoleIndex = index;
  if (LayerExists()) {
    static const char* const kChecks[3] = {"laySelectChar.ckbSelectChar00", "laySelectChar.ckbSelectChar01",
                                           "laySelectChar.ckbSelectChar02"};
    for (const char* path : kChecks) SetStageChecked(path, false);
    for (int n = 0; n < 3; ++n) {
      if (kShowcaseOrder[n] == index) SetStageChecked(kChecks[n], true);
    }
    m_fTurnAngle = 0.0f;
    ShowTurnButtons(true);
  }
  return true;
}

void CGameStageSelectChar::PickRole() {
  EvVector3 origin, end;
  if (!PickSegment(origin, end)) return;
  SSelectRole* best = PickNearest(origin, end);
  if (!best) return;
  m_pSelectedRole = best;
  SelectRole(best->nIndex);
}

SSelectRole* CGameStageSelectChar::PickNearest(const EvVector3& from, const EvVector3& to) {
  return NearestBody(m_aRoles, from, to, [](const SSelectRole&) { return true; });
}

// ---- lists ------------------------------------------------------------------------------

bool CGameStageSelectChar::ReadLoginResult(ev_base::EvMemPacket* packet) {
  uint8_t kind = 0;
  packet->SerializeValue(kind);
  if (packet->IsError()) return false;
  if (kind == 0) return ReadServerList(packet);
  if (kind == 1) {
    GetEventBroadcast()->BroadcastEvent2(&g_evReceivePP, EvArg('i', 1), EvArg('p', static_cast<const void*>(nullptr)));
    return true;
  }
  if (kind == 2) {
    if (!packet->ReadBytes(m_abPinCells, 3) || packet->IsError()) return false;
    GetEventBroadcast()->BroadcastEvent2(&g_evReceivePP, EvArg('i', 2), EvArg('p', static_cast<const void*>(m_abPinCells)));
    return true;
  }
  return false;
}

bool CGameStageSelectChar::ReadServerList(ev_base::EvMemPacket* packet) {
  m_listGameServerInfo.clear();
  bool failed = false;
  bool more = ReadBit(packet, failed);
  while (!failed && !packet->IsError() && more) {
    SGameServerInfo info;
    const char* name = nullptr;
    packet->SerializeValue(info.llKey);
    if (!packet->ReadString(&name) || packet->IsError()) return false;
    info.strName = name ? name : "";
    packet->SerializeValue(info.dwValueA);
    packet->SerializeValue(info.dwValueB);
    info.bFlag = ReadBit(packet, failed);
    packet->SerializeValue(info.cValueC);
    if (failed || packet->IsError()) return false;
    m_listGameServerInfo.push_back(info);
    more = ReadBit(packet, failed);
  }
  if (failed || packet->IsError()) return false;
  m_llPreselectKey = 0;
  if (CGameClient* client = GetGameClient()) {
    const char* last = client->GetSettings().GetString("User", "LastLoginServer");
    for (const SGameServerInfo& info : m_listGameServerInfo) {
      if (last && info.strName == last) {
        m_llPreselectKey = info.llKey;
        break;
      }
    }
  }
  GetEventBroadcast()->BroadcastEvent1(&g_evReceiveServerInfoList, EvArg('p', static_cast<const void*>(&m_llPreselectKey)));
  return true;
}

bool CGameStageSelectChar::ReadRoleList(ev_base::EvMemPacket* packet) {
  CGameClient* client = GetGameClient();
  if (!client) return false;
  std::list<SRoleRecord>& roles = client->GetRoleList();
  roles.clear();
  uint8_t count = 0;
  packet->SerializeValue(count);
  if (packet->IsError()) return false;
  const std::string account = client->GetSessionText(CGameClient::SESSION_ACCOUNT);
  const std::string server = client->GetSessionText(CGameClient::SESSION_SERVER_NAME);
  const std::string folder = "misc/account/" + account + "/" + server;
  const bool safeFolder = IsSafeRoleFolder(account) && IsSafeRoleFolder(server);
  if (count > 0) {
    if (safeFolder) MakeRoleFolder(folder);
    else if (ev_base::EvLog* log = RootLog())
      log->Error("Refused role folder [%s] [%s]\n", account.c_str(), server.c_str());
  }
  for (int n = 0; n < count; ++n) {
    SRoleRecord record;
    if (!ev_base::EvDict::SerializePacket(*packet, record.m_dict) || packet->IsError()) return false;
    SRoleInfo info;
    const char* broken = nullptr;
    if (!RoleInfoFromDict(record.m_dict, info, &broken)) {
      if (ev_base::EvLog* log = RootLog()) log->Warn("Dropped role [%s]: %s out of range\n", info.strName.c_str(), broken);
      continue;
    }
    if (safeFolder && IsSafeRoleFolder(info.strName)) MakeRoleFolder(folder + "/" + info.strName);
    else if (ev_base::EvLog* log = RootLog())
      log->Error("Refused role folder [%s]\n", info.strName.c_str());
    record.m_strText = info.strName;
    roles.push_back(record);
  }
  int64_t lastRole = 0;
  uint32_t serverTime = 0, serverClock = 0;
  packet->SerializeValue(lastRole);
  packet->SerializeValue(serverTime);
  packet->SerializeValue(serverClock);
  packet->SerializeValue(m_cForbidFaction);
  if (packet->IsError()) return false;
  RebuildRoles();
  client->SetServerTimeSync(serverTime, serverClock, timeGetTime());
  int64_t chosen = 0;
  if (lastRole != 0) {
    int n = 0;
    for (const SRoleRecord& record : roles) {
      if (DictInt64(record.m_dict.Get("dbid")) == lastRole) {
        SelectRole(n);
        chosen = lastRole;
        break;
      }
      ++n;
    }
  } else {
    const char* last = client->GetSettings().GetString("User", "LastLoginRole");
    int n = 0;
    for (const SRoleRecord& record : roles) {
      if (last && record.m_strText == last) {
        SelectRole(n);
        chosen = DictInt64(record.m_dict.Get("dbid"));
        break;
      }
      ++n;
    }
  }
  if (chosen == 0) {
    if (!roles.empty()) {
      SelectRole(0);
      if (SSelectRole* role = SelectedOrRemembered()) chosen = role->RoleInfo.llDbid;
    } else {
      SelectRole(-1);
    }
  }
  m_llPreselectRole = chosen;
  GetEventBroadcast()->BroadcastEvent2(&g_evReceiveRoleInfoList, EvArg('p', static_cast<const void*>(&m_llPreselectRole)),
                                       EvArg('i', 1));
  return true;
}

void CGameStageSelectChar::RebuildRoles() {
  ClearRoles();
  CGameClient* client = GetGameClient();
  if (!client) return;
  for (const SRoleRecord& record : client->GetRoleList()) {
    SRoleInfo info;
    if (!RoleInfoFromDict(record.m_dict, info, nullptr)) continue;
    if (!_AddRole(info)) {
      // The role stays in the list for the screens; only its model is missing.
      if (ev_base::EvLog* log = RootLog()) log->Warn("No showcase model for role [%s]\n", info.strName.c_str());
    }
  }
}

// ---- messages -----------------------------------------------------------------------------

int32_t CGameStageSelectChar::OnLoginRet(ev_base::EvMemPacket* packet) {
  uint8_t result = 0;
  packet->SerializeValue(result);
  if (packet->IsError()) return 1;
  if (CGameClient* client = GetGameClient()) {
    client->Disconnect();
    client->SetStage("gs_start");
  }
  // Its bytes read on from where the result ends, as in the message.
  m_loginRet.CopyAll(*packet);
  GetEventBroadcast()->PostEventAfterMs2(&g_evLoginRet, 100, EvArg('c', static_cast<int32_t>(static_cast<int8_t>(result))),
                                         EvArg('p', static_cast<const void*>(&m_loginRet)));
  return 0;
}

int32_t CGameStageSelectChar::OnServerList(ev_base::EvMemPacket* packet) { return ReadServerList(packet) ? 0 : 1; }

int32_t CGameStageSelectChar::OnSelectWorldRet(ev_base::EvMemPacket* packet) {
  uint8_t result = 0;
  packet->SerializeValue(result);
  if (packet->IsError()) return 1;
  if (result == 0) return 0;
  ShowModal(LanFind(result == 3 ? "unallowed_login" : "server_maintenance"), true);
  return 0;
}

int32_t CGameStageSelectChar::OnRedir(ev_base::EvMemPacket* packet) {
  uint32_t token1 = 0, token2 = 0;
  uint64_t token3 = 0;
  const char* host = nullptr;
  uint16_t port = 0;
  packet->SerializeValue(token1);
  packet->SerializeValue(token2);
  packet->SerializeValue(token3);
  if (packet->IsError() || !packet->ReadString(&host) || packet->IsError()) return 1;
  packet->SerializeValue(port);
  if (packet->IsError()) return 1;
  m_dwToken1 = token1;
  m_dwToken2 = token2;
  m_llToken3 = token3;
  m_strRedirHost = host ? host : "";
  m_wRedirPort = port;
  GetEventBroadcast()->BroadcastEvent0(&g_evRedirection);
  if (CGameClient* client = GetGameClient()) {
    // The old session is dropped before its close arrives, so the client
    // never reports it as a lost connection.
    client->SetConnectionAddress(m_strRedirHost.c_str(), static_cast<int16_t>(port));
    client->Disconnect();
    client->Connect();
  }
  return 0;
}

int32_t CGameStageSelectChar::OnGameLoginRet(ev_base::EvMemPacket* packet) {
  uint8_t value = 0;
  packet->SerializeValue(value);
  return packet->IsError() ? 1 : 0;
}

int32_t CGameStageSelectChar::OnListChar(ev_base::EvMemPacket* packet) {
  EV_ASSERT(packet);
  return ReadRoleList(packet) ? 0 : 1;
}

int32_t CGameStageSelectChar::OnEnterGame(ev_base::EvMemPacket* packet) {
  // The server names the set and counts its events; ids are our own sort.
  if (!EvEvent::ReadInitPacket(packet, false)) return 1;
  if (CGameClient* client = GetGameClient()) client->SetStage("gs_game");
  GetEventBroadcast()->BroadcastEvent1(&g_evUserEnterGame, EvArg('p', static_cast<const void*>(packet)));
  return 0;
}

int32_t CGameStageSelectChar::OnCloseReason(ev_base::EvMemPacket* packet) { return BroadcastCloseReason(*packet); }

int32_t CGameStageSelectChar::OnWaiting(ev_base::EvMemPacket* packet) {
  uint32_t number = 0;
  packet->SerializeValue(number);
  if (packet->IsError()) return 1;
  GetEventBroadcast()->BroadcastEvent1(&g_evGameWaitting, EvArg('i', static_cast<int32_t>(number)));
  return 0;
}

int32_t CGameStageSelectChar::OnCheckSecurityPwd(ev_base::EvMemPacket* packet) {
  uint16_t kind = 0;
  uint32_t value1 = 0, value2 = 0;
  packet->SerializeValue(kind);
  packet->SerializeValue(value1);
  packet->SerializeValue(value2);
  if (packet->IsError() || kind != 1) return 1;
  m_nSecurityAsks++;
  m_adwSecurityValues[0] = value1;
  m_adwSecurityValues[1] = value2;
  // The eight bytes go back unchanged with the answer's digest.
  if (g_pUiMain) {
    if (CUiSecurityPwd* pwd = g_pUiMain->NewSecurityPwd()) {
      pwd->SetMode(CUiSecurityPwd::MODE_SELECT_CHAR, static_cast<uint64_t>(value2) << 32 | value1);
      pwd->Ask();
    }
  }
  return 0;
}

int32_t CGameStageSelectChar::OnCheckSecurityPwdRet(ev_base::EvMemPacket* packet) {
  uint32_t kind = 0;
  uint16_t result = 0;
  packet->SerializeValue(kind);
  packet->SerializeValue(result);
  if (packet->IsError() || kind != 1) return 1;
  if (result == 0) ShowPlain(LanFind("msg_security_pwd_error"));
  return 0;
}

int32_t CGameStageSelectChar::OnDelActorRet(ev_base::EvMemPacket* packet) {
  const char* text = nullptr;
  if (!packet->ReadString(&text) || packet->IsError()) return 1;
  ShowPlain(text ? text : "");
  return 0;
}

int32_t CGameStageSelectChar::OnCharChgNameRet(ev_base::EvMemPacket* packet) {
  uint8_t result = 0;
  packet->SerializeValue(result);
  if (packet->IsError()) return 1;
  static const char* const kKeys[6] = {nullptr, "msg_login5", "msg_login24", "msg_login7", "msg_login22", "msg_login23"};
  if (result >= 1 && result <= 5) ShowModal(LanFind(kKeys[result]), false);
  return 0;
}

bool IsSafeRoleFolder(const std::string& name) {
  if (name.empty() || name == "." || name.find("..") != std::string::npos) return false;
  return name.find_first_of("/\\:") == std::string::npos;
}

std::string UserFolderPath(const std::string& account, const std::string& server, const std::string& role) {
  if (!IsSafeAccountFolder(account)) return "";
  const std::string folder = "misc/account/" + account;
  if (server.empty() && role.empty()) return folder;
  if (!IsSafeRoleFolder(server) || !IsSafeRoleFolder(role)) return "";
  return folder + "/" + server + "/" + role;
}

bool IsValidRoleName(const std::string& name) {
  // A name that fits the wire and can be one folder.
  return name.size() >= 1 && name.size() <= 31 && IsSafeRoleFolder(name) &&
         name.find_first_of(" \t\r\n") == std::string::npos;
}
