#include "gs_loginsession/game_stage_start.h"

#include <cstdio>
#include <cstring>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_object.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "base/core/ev_md5.h"
#include "base/core/ev_mem_packet.h"
#include "base/data/ev_file.h"
#include "client_events.h"
#include "game_client.h"
#include "game_main.h"
#include "gs_loginsession/get_gate_list.h"
#include "gs_loginsession/game_stage_select_char.h"
#include "audio/ev_music.h"
#include "present/present_scene.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"

char g_szCurrentAccount[32] = {0};

namespace {

// The stage the message handlers speak for.
CGameStageStart* s_pStartStage = nullptr;

int32_t LoginStart(ev_base::EvMemPacket* packet) { return s_pStartStage ? s_pStartStage->OnLoginStart(packet) : -1; }
int32_t LoginRet(ev_base::EvMemPacket* packet) { return s_pStartStage ? s_pStartStage->OnLoginRet(packet) : -1; }
int32_t CloseReason(ev_base::EvMemPacket* packet) { return s_pStartStage ? s_pStartStage->OnCloseReason(packet) : -1; }

bool SkipLogin() { return GetClientSwitches().iSkipLogin != 0; }

}  // namespace

EV_OBJECT_IMPLEMENT(CGameStageStart, CGameStage, 0, nullptr)

CGetGateList* CGameStageStart::GetGateList() { return s_pStartStage ? s_pStartStage->m_pGateList : nullptr; }

CGameStageStart::CGameStageStart() : m_wServerPort(0), m_iHashFlag(0), m_pGateList(nullptr) {}

CGameStageStart::~CGameStageStart() {
  // A client shut down while this stage is current never leaves it.
  delete m_pGateList;
  m_pGateList = nullptr;
  if (s_pStartStage == this) s_pStartStage = nullptr;
}

bool CGameStageStart::Init(ev_base::EvIni* gameConfig) {
  CGameStage::Init(gameConfig);
  s_pStartStage = this;
  RegisterCmd(MSG_GAME_LOGIN_RET, &LoginRet, "s2c_login_ret", "");
  RegisterCmd(MSG_LOGIN, &LoginRet, "a2c_login_ret", "");
  RegisterCmd(MSG_LOGIN_START, &LoginStart, "a2c_login_start", "");
  RegisterCmd(MSG_CLOSE_REASON, &CloseReason, "sys_close_reason", "");
  GetEventBroadcast()->Subscribe(&g_evEnterBtnConnectServer, this,
                                 EV_HANDLER(&CGameStageStart::OnEnterBtnConnectServer));
  // Asked for here so that the music engine is up before the login scene plays.
  ev_audio::EvMusic::GetInstance();
  const std::string path = GetLocalizeCommonFile("loginsession/login.lua");
  if (!m_render.LoadScript(path.c_str())) {
    if (ev_base::EvLog* log = RootLog()) log->Error("载入[登录]脚本失败\n");
    return false;
  }
  return true;
}

void CGameStageStart::Tick(uint32_t elapsedMs) {
  m_render.Tick(elapsedMs);
  if (m_pGateList) m_pGateList->Tick();
}

void CGameStageStart::Render(ev_graph::EvgDevice* device) { m_render.Render(device); }

void CGameStageStart::Enter() {
  m_render.Start();
  m_render.m_cRenderStep = 0;
  CGameClient* client = GetGameClient();
  if (!m_pGateList && m_strServerAddress.empty() && !SkipLogin() && client) {
    m_pGateList = new CGetGateList(client->GetServerAddress().c_str(), client->GetServerPort(), this,
                                   static_cast<uint32_t>(GetClientSwitches().iListRetrySeconds));
  }
  if (client) {
    client->GetRoleList().clear();
    client->SetWindowCaption(MakeCaption(*client));
  }
}

std::string CGameStageStart::MakeCaption(CGameClient& client) {
  const std::string& tag = client.GetSessionText(CGameClient::SESSION_VERSION_TAG);
  return client.GetSessionText(CGameClient::SESSION_TITLE1) + " | " +
         (tag.empty() ? client.GetSessionText(CGameClient::SESSION_GAME_NAME) : tag) + " " +
         client.GetSessionText(CGameClient::SESSION_MAJOR_VERSION) + "." +
         client.GetSessionText(CGameClient::SESSION_MINOR_VERSION) + ".1188." +
         client.GetSessionText(CGameClient::SESSION_RES_VERSION) + " " + client.GetSessionText(CGameClient::SESSION_TITLE3);
}

void CGameStageStart::Leave() {
  delete m_pGateList;
  m_pGateList = nullptr;
  m_render.Stop();
}

void CGameStageStart::Activate(bool active) {
  if (!g_pUiMain) return;
  if (active) g_pUiMain->SetLayer(UiMain::LAYER_LOGIN);
  else g_pUiMain->HideLayer(UiMain::LAYER_LOGIN);
}

void CGameStageStart::OnMouseWheel(int32_t delta, int32_t, int32_t) { m_render.OnMouseWheel(delta); }
void CGameStageStart::OnLButtonDown(int32_t x, int32_t y) { m_render.OnMouseLDown(x, y); }
void CGameStageStart::OnLButtonUp(int32_t x, int32_t y) { m_render.OnMouseLUp(x, y); }
void CGameStageStart::OnLDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) { m_render.OnMouseLDrag(x, y, dx, dy); }
void CGameStageStart::OnRDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) { m_render.OnMouseRDrag(x, y, dx, dy); }
void CGameStageStart::OnKeyDown(uint8_t key) { m_render.OnKeyDown(key); }

void CGameStageStart::SetServerAddress(const char* address, uint16_t port) {
  m_strServerAddress = address ? address : "";
  m_wServerPort = port;
  if (CGameClient* client = GetGameClient()) {
    client->SetConnectionAddress(m_strServerAddress.c_str(), static_cast<int16_t>(port));
  }
  if (ev_base::EvLog* log = RootLog()) log->Info("服务器地址 '%s.%d\n", m_strServerAddress.c_str(), port);
}

bool CGameStageStart::Connect() {
  CGameClient* client = GetGameClient();
  if (client && (!m_strServerAddress.empty() || SkipLogin())) {
    client->SetConnectionAddress(m_strServerAddress.c_str(), static_cast<int16_t>(m_wServerPort));
    client->Connect();
    return true;
  }
  GetEventBroadcast()->BroadcastEvent0(&g_evGetServerListFail);
  return false;
}

bool CGameStageStart::SendLogin() {
  CGameClient* client = GetGameClient();
  ev_base::EvMemPacket* packet = GetNetPacket();
  if (!client || !packet) return false;
  packet->BeginWrite();
  uint16_t id = MSG_LOGIN;
  packet->SerializeValue(id);
  packet->WriteString(m_strAccount.c_str());
  if (m_iHashFlag) {
    EvMD5 md5;
    md5.DigestString(m_strPassword.c_str());
    packet->WriteString(md5.GetHexString().c_str());
  } else {
    packet->WriteString(m_strPassword.c_str());
  }
  client->SetSessionText(CGameClient::SESSION_ACCOUNT, m_strAccount.c_str());
  return client->SendPacket(packet);
}

void CGameStageStart::OnEnterBtnConnectServer(const char* password, const char* account, int32_t hashFlag) {
  m_strPassword = password ? password : "";
  m_strAccount = account ? account : "";
  m_iHashFlag = hashFlag;
  Connect();
}

int32_t CGameStageStart::OnLoginStart(ev_base::EvMemPacket*) {
  CGameClient* client = GetGameClient();
  if (client && client->GetCurrentStage() == this && !SendLogin()) {
    if (ui::EvUiMessageBox* box = ShowMessageBox(true)) box->Show(LanFind("login_connect_failed"), "", false, true);
  }
  return 1;
}

int32_t CGameStageStart::OnLoginRet(ev_base::EvMemPacket* packet) {
  uint8_t result = 0;
  packet->SerializeValue(result);
  if (packet->IsError()) return 1;
  CGameClient* client = GetGameClient();
  if (result != 0) {
    if (result != RESULT_KEEP_CONNECTION && client) client->Disconnect();
    GetEventBroadcast()->BroadcastEvent2(&g_evLoginRet, EvArg('c', static_cast<int32_t>(static_cast<int8_t>(result))),
                                         EvArg('p', static_cast<const void*>(packet)));
    return 0;
  }
  uint8_t kind = 0;
  uint32_t remaining = 0;
  packet->SerializeValue(kind);
  if (kind == ACCOUNT_TEMPORARY) packet->SerializeValue(remaining);
  const void* block = nullptr;
  int size = 0;
  packet->ReadBlock(&block, &size);
  if (packet->IsError() || !client) return 1;
  const std::string account = client->GetSessionText(CGameClient::SESSION_ACCOUNT);
  if (!IsSafeAccountFolder(account)) {
    if (ev_base::EvLog* log = RootLog()) log->Error("Refused account folder name [%s]\n", account.c_str());
  } else if (ev_base::EvFile* files = g_pEvBase ? g_pEvBase->GetFileSystem() : nullptr) {
    files->MakeDir(("misc/account/" + account).c_str(), true);
  }
  snprintf(g_szCurrentAccount, sizeof(g_szCurrentAccount), "%.30s", account.c_str());
  client->SetStage("gs_select_char");
  if (!SkipLogin()) {
    CGameStageSelectChar* select = dynamic_cast<CGameStageSelectChar*>(client->GetCurrentStage());
    if (!select) EvAssertFailed("pSelectCharStage", "game_stage_start", __LINE__);
    if (!select->ReadLoginResult(packet)) return 1;
  }
  if (kind == ACCOUNT_TEMPORARY && g_pUiMain) {
    if (ui::EvUiMessageBox* box = g_pUiMain->CreateMessageBox()) {
      char text[256];
      snprintf(text, sizeof(text), LanFind("msg_acc_temp_remind"), static_cast<int>(remaining / 3600));
      box->Show(text, LanFind("msg_acc_temp_title"), true, false);
    }
  }
  return 0;
}

int32_t CGameStageStart::OnCloseReason(ev_base::EvMemPacket* packet) {
  const char* text = nullptr;
  if (!packet->ReadString(&text) || packet->IsError()) return 1;
  GetEventBroadcast()->BroadcastEvent1(&g_evSystemCloseReason, EvArg('s', static_cast<const void*>(text)));
  return 0;
}

bool IsSafeAccountFolder(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find("..") != std::string::npos) return false;
  return name.find_first_of("/\\:") == std::string::npos;
}
