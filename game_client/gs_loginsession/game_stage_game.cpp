#include "gs_loginsession/game_stage_game.h"
#include "gs_loginsession/game_stage_select_char.h"

#include <cmath>
#include <cstring>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/data/ev_file.h"
#include "base/math/evm_vertex.h"
#include "client_events.h"
#include "game_client.h"
#include "game_cursor.h"
#include "gs_loginsession/server_script.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "shared/event/ghttp.h"
#include "shared/gs_chat/gs_chat.h"
#include "shared/gs_creature/action.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_action.h"
#include "gs_sync/gs_sync_clt.h"
#include "shared/gs_scene/scene_position.h"
#include "shared/gs_sync/sync_events.h"
#include "shared/misc/game_system.h"
#include "shared/misc/gs_localize.h"
#include "shared/gs_misc/observe_data.h"
#include "ui/ui_gm_cmd.h"
#include "ui/ui_shortcut.h"
#include "ui/ui_bulletin.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/ui_security_pwd.h"

namespace {

CGameUser* s_pUser = nullptr;
CGameUser* s_pUser2 = nullptr;

ev_base::EvLog* StageLog() { return g_pEvBase ? g_pEvBase->GetRootLog() : nullptr; }

void CreNotFound(uint32_t objectId) {
  if (ev_base::EvEventBroadcast* broadcast = GetEventBroadcast())
    broadcast->BroadcastEvent1(&g_evCevCreNotFind, EvArg('d', objectId));
}

// The action record buffer of "s2c_action_begin": one for the process, made
// on first use, valid during one handler call.
ev_base::EvMemPacket& ActionRecord() {
  static ev_base::EvMemPacket* s_record = new ev_base::EvMemPacket();
  return *s_record;
}

float Distance3D(const EvVector3& a, float x, float y, float z) {
  const float dx = a.x - x, dy = a.y - y, dz = a.z - z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Handlers in registration order.
struct SStageHandler {
  int32_t id;
  CmdFunction function;
  const char* name;
};
const SStageHandler kHandlers[GAME_STAGE_HANDLERS] = {
    {MSG_S2C_EVENT, &CGameStageGame::OnEvent, "s2c_event"},
    {MSG_S2C_SYS_EVENT, &CGameStageGame::OnSysEvent, "s2c_sys_event"},
    {MSG_GAME_SYSTEM, &CGameStageGame::OnGameSystem, "game_system"},
    {MSG_S2C_SERIALIZE_MODE, &CGameStageGame::OnSerializeMode, "s2c_serialize_mode"},
    {MSG_S2C_GHTTP, &CGameStageGame::OnGhttp, "s2c_ghttp"},
    {MSG_S2C_SHORTCUT, &CGameStageGame::OnShortcut, "s2c_shortcut"},
    {MSG_SYS_CLOSE_REASON, &CGameStageGame::OnCloseReason, "sys_close_reason"},
    {MSG_S2C_MOVETO, &CGameStageGame::OnMoveTo, "s2c_moveto"},
    {MSG_S2C_AIR, &CGameStageGame::OnAir, "s2c_air"},
    {MSG_S2C_ACTION_BEGIN, &CGameStageGame::OnActionBegin, "s2c_action_begin"},
    {MSG_S2C_BULLETIN, &CGameStageGame::OnBulletin, "s2c_bulletin"},
    {MSG_S2C_DATA_CHANGE, &CGameStageGame::OnDataChange, "s2c_data_change"},
    {MSG_S2C_UPDATE_TEAM, &CGameStageGame::OnUpdateTeam, "s2c_update_team"},
    {MSG_S2C_CLIENT_RUN_SCRIPT, &CGameStageGame::OnRunScript, "s2c_client_run_script"},
    {MSG_S2C_CLIENT_RUN_SCRIPTFILE, &CGameStageGame::OnRunScriptFile, "s2c_client_run_scriptfile"},
    {MSG_S2C_RETURNTO_SELECTCHAR_RET, &CGameStageGame::OnReturnToSelectChar, "s2c_returnto_selectchar_ret"},
    {MSG_S2C_OBSERVE_DATA, &CGameStageGame::OnObserveData, "s2c_observe_data"},
    {MSG_S2C_CHECK_SECURITY_PWD, &CGameStageGame::OnCheckSecurityPwd, "s2c_check_security_pwd"},
    {MSG_S2C_CHECK_SECURITY_PWD_RET, &CGameStageGame::OnCheckSecurityPwdRet, "s2c_check_security_pwd_ret"},
};

const EvClassHandlerEntry kStageHandlers[] = {
    {nullptr, EvEventHandler{}},
};

}  // namespace

EV_OBJECT_IMPLEMENT(CGameStageGame, CGameStage, 0, kStageHandlers)

CGameUser* GetUser() { return s_pUser; }
CGameUser* GetUser2() { return s_pUser2; }
void SetUser(CGameUser* user) {
  s_pUser = user;
  s_pUser2 = user;
}

CGameStageGame::CGameStageGame() {
  for (const SStageHandler& h : kHandlers) RegisterCmd(h.id, h.function, h.name, "");
  if (g_pEvBase) {
    if (ev_base::EvEventBroadcast* broadcast = GetEventBroadcast())
      broadcast->Subscribe(&g_evCreLeaveWorld, this, EV_HANDLER(&CGameStageGame::OnCreLeaveWorld));
  }
  RegisterConsoleCommands();
}

CGameStageGame::~CGameStageGame() {
  UnregisterConsoleCommands();
  DestroyServerScript();
}

bool CGameStageGame::Init(ev_base::EvIni* gameConfig) {
  CGameStage::Init(gameConfig);
  return true;
}

void CGameStageGame::Tick(uint32_t elapsedMs) {
  if (CGameSystemMgr* systems = CGameSystemMgr::GetCurrent()) systems->Update(static_cast<int32_t>(elapsedMs));
  if (CGameWorld* world = GetGameWorld()) world->Tick(static_cast<int32_t>(elapsedMs));
}

void CGameStageGame::Render(ev_graph::EvgDevice*) {}
void CGameStageGame::Uninit() {}

// The role's own settings lie under the account's folder; the server names
// the server and the role, so a name that would climb out of that folder is
// refused rather than written to at exit.
std::string CGameStageGame::RoleSettingsPath(const std::string& account, const std::string& server,
                                             const std::string& role) {
  // Both names must be given: empty ones would name the account's folder.
  if (server.empty() || role.empty()) return "";
  const std::string folder = UserFolderPath(account, server, role);
  return folder.empty() ? "" : folder + "/client_user.ini";
}

void CGameStageGame::Enter() {
  CGameClient* client = GetGameClient();
  if (!client) return;
  const std::string& account = client->GetSessionText(CGameClient::SESSION_ACCOUNT);
  const std::string& server = client->GetSessionText(CGameClient::SESSION_SERVER_NAME);
  const std::string& role = client->GetSessionText(CGameClient::SESSION_ROLE_NAME);
  const std::string path = RoleSettingsPath(account, server, role);
  if (path.empty() && StageLog())
    StageLog()->Error("gs_game: refused the role settings path of server [%s] role [%s]\n", server.c_str(),
                      role.c_str());
  client->SetSessionText(CGameClient::SESSION_USER_SETTINGS_PATH, path.c_str());

  ev_base::EvIni& user = client->GetUserSettings();
  user.Clear();
  const std::string base = GetLanguageDir() + "config\\client_user.ini";
  user.LoadFile(base.c_str());
  if (!path.empty()) {
    ev_base::EvFile* files = g_pEvBase ? g_pEvBase->GetFileSystem() : nullptr;
    if (files && files->Exists(path.c_str(), true)) user.MergeFile(path.c_str());
  }

  ev_base::EvIni& record = client->GetSettings();
  record.SetString("User", "LastLoginServer", server.c_str(), true);
  record.SetString("User", "LastLoginRole", role.c_str(), true);

  if (ev_base::EvEventBroadcast* broadcast = GetEventBroadcast())
    broadcast->BroadcastEvent1(&g_evConfigChange, EvArg('s', static_cast<const void*>("")));
}

void CGameStageGame::Leave() {
  if (s_pUser) {
    if (CGameWorld* world = GetGameWorld()) world->DestroyObject(s_pUser, false);
  }
  s_pUser = nullptr;
  s_pUser2 = nullptr;
  if (CGameCursor* cursor = GetGameCursor()) cursor->SetCursor(1, nullptr, 0);
}

void CGameStageGame::Activate(bool active) {
  if (!g_pUiMain) return;
  if (active)
    g_pUiMain->ShowLayer(UiMain::LAYER_WORLD);
  else
    g_pUiMain->HideLayer(UiMain::LAYER_WORLD);
}

// The stage runs only with its world layer: a key without one is a broken
// start, not an input to drop.
static UiLayerWorld* KeyWorldLayer() {
  UiLayerWorld* world = GetUiLayerWorld();
  if (!world) EvAssertFailed("pWorldLayer", "game_stage_play", __LINE__);
  return world;
}

void CGameStageGame::OnKeyDown(uint8_t key) { KeyWorldLayer()->OnKeyDown(key); }
void CGameStageGame::OnKeyUp(uint8_t key) { KeyWorldLayer()->OnKeyUp(key); }

void CGameStageGame::OnCreLeaveWorld(CGameCreature* creature) {
  if (!creature) return;
  if (creature == s_pUser) s_pUser = nullptr;
  if (creature == s_pUser2) s_pUser2 = nullptr;
}

// ---- BeginCreatureAction ---------------------------------------------------

bool BeginCreatureAction(uint32_t objectId, float x, float y, ev_base::EvMemPacket* packet) {
  CGameCreature* creature = FindWorldCreature(objectId);
  if (!creature) {
    CreNotFound(objectId);
    return false;
  }
  CGameUser* user = GetUser();
  if (!user) return false;
  if (creature != user && creature->GetDistance2D(x, y) > kPlaceDistance) creature->SetPosition(x, y);
  CObjectAction* slot = creature->GetObjectAction();
  return slot && packet && slot->Serialize(packet);
}

// ---- the messages ----------------------------------------------------------

int32_t CGameStageGame::OnEvent(ev_base::EvMemPacket* packet) {
  CGameClient* client = GetGameClient();
  if (client && client->GetRemoteSender().ReceiveEvent(packet, nullptr)) return 0;
  if (ev_base::EvLog* log = StageLog()) log->Error("客户端版本错误（事件集错误）");
  return -1;
}

int32_t CGameStageGame::OnSysEvent(ev_base::EvMemPacket* packet) {
  uint8_t systemId = 0;
  packet->SerializeValue(systemId);
  if (packet->IsError()) return 1;
  CGameSystemMgr* manager = CGameSystemMgr::GetCurrent();
  CGameSystemImp* system = manager ? manager->FindById(systemId) : nullptr;
  CGameClient* client = GetGameClient();
  if (!system || !client) {
    if (StageLog()) StageLog()->Info("s2c_sys_event: no game system %u\n", systemId);
    return 0;
  }
  if (!client->GetRemoteSender().ReceiveEvent(packet, system) && StageLog())
    StageLog()->Info("s2c_sys_event: unreadable event for system %u\n", systemId);
  return 0;
}

int32_t CGameStageGame::OnGameSystem(ev_base::EvMemPacket* packet) {
  uint8_t systemId = 0;
  int16_t command = 0;
  packet->SerializeValue(systemId);
  packet->SerializeValue(command);
  if (packet->IsError()) return 1;
  CGameSystemMgr* manager = CGameSystemMgr::GetCurrent();
  CGameSystemImp* system = manager ? manager->FindById(systemId) : nullptr;
  if (system) system->OnCmd(static_cast<int32_t>(command), packet);
  return 0;
}

int32_t CGameStageGame::OnSerializeMode(ev_base::EvMemPacket* packet) {
  uint32_t objectId = 0;
  int8_t classByte = 0;
  uint32_t flags = 0;
  packet->SerializeValue(objectId);
  packet->SerializeValue(classByte);
  packet->SerializeValue(flags);
  if (packet->IsError()) return 1;
  CGameWorld* world = GetGameWorld();
  if (!world) return 0;
  CGameObject* object = world->FindObject(objectId);
  if (!object) {
    // No game-object class id fits in a byte, so this does not make one;
    // the message is dropped when nothing can be made.
    object = world->CreateObject(static_cast<uint16_t>(static_cast<int16_t>(classByte)), objectId, 0, 0);
    if (!object) {
      if (StageLog())
        StageLog()->Info("s2c_serialize_mode: unknown object %u (class byte %d) dropped\n", objectId, classByte);
      return 0;
    }
  }
  object->Serialize(*packet, flags);
  return 0;
}

int32_t CGameStageGame::OnGhttp(ev_base::EvMemPacket* packet) {
  CGameClient* client = GetGameClient();
  if (client && client->GetGhttpClient()) client->GetGhttpClient()->OnReceive(packet);
  return 0;
}

int32_t CGameStageGame::OnShortcut(ev_base::EvMemPacket* packet) {
  GetUiShortcut()->Load(packet);
  return 0;
}

int32_t CGameStageGame::OnCloseReason(ev_base::EvMemPacket* packet) {
  const char* text = nullptr;
  if (!packet->ReadString(&text)) return 1;
  if (ev_base::EvEventBroadcast* broadcast = GetEventBroadcast())
    broadcast->BroadcastEvent1(&g_evSystemCloseReason, EvArg('s', static_cast<const void*>(text)));
  return 0;
}

int32_t CGameStageGame::OnMoveTo(ev_base::EvMemPacket* packet) {
  if (!GetUser()) return -1;
  uint32_t objectId = 0;
  packet->SerializeValue(objectId);
  if (packet->IsError()) return 1;
  CGameCreature* creature = FindWorldCreature(objectId);
  if (!creature) {
    CreNotFound(objectId);
    return -1;
  }
  float x = 0, y = 0;
  packet->SerializeValue(x);
  if (packet->IsError()) return 1;
  packet->SerializeValue(y);
  if (packet->IsError()) return 1;
  if (creature->GetDistance2D(x, y) > kPlaceDistance) creature->SetPosition(x, y);
  float targetX = 0, targetY = 0;
  uint8_t flags = 0;
  packet->SerializeValue(targetX);
  if (packet->IsError()) return 1;
  packet->SerializeValue(targetY);
  if (packet->IsError()) return 1;
  packet->SerializeValue(flags);
  if (packet->IsError()) return 1;
  if (creature->IsDead()) creature->Revive(creature, 1);
  if (CObjectAction* slot = creature->GetObjectAction()) slot->SetMoveTo(targetX, targetY, flags);
  return 0;
}

int8_t AirSpeedDelta(int8_t delta, uint16_t ownIndex, uint16_t serverIndex, bool behind) {
  int value = delta;
  if (ownIndex > serverIndex) {
    if (value > 0) value = 0;
    value -= 3;
    if (value < -50) value = -50;
  } else if (ownIndex < serverIndex) {
    if (value < 0) value = 0;
    value += 5;
    if (value > 50) value = 50;
  } else {
    value += behind ? -2 : 2;
  }
  // Unclamped steps of an equal index wrap as the signed byte does.
  return static_cast<int8_t>(static_cast<uint8_t>(value & 0xFF));
}

int32_t CGameStageGame::OnAir(ev_base::EvMemPacket* packet) {
  CGameUser* user = GetUser();
  if (!user) return -1;
  uint32_t objectId = 0;
  packet->SerializeValue(objectId);
  if (packet->IsError()) return 1;
  CGameCreature* creature = FindWorldCreature(objectId);
  if (!creature) {
    CreNotFound(objectId);
    return -1;
  }
  uint16_t routeId = 0, pointIndex = 0;
  float x = 0, y = 0, z = 0, dx = 0, dy = 0, dz = 0;
  uint8_t value = 0;
  packet->SerializeRecord(routeId, pointIndex, x, y, z, dx, dy, dz, value);
  if (packet->IsError()) return 1;

  bool behind = true;
  CObjectAction* slot = creature->GetObjectAction();
  CAction* current = slot ? slot->GetAction() : nullptr;
  CActionAir* air = current && current->GetKind() == ACT_Air ? static_cast<CActionAir*>(current) : nullptr;
  const EvVector3 direction(dx, dy, dz);
  // A direction too short (or too wild) to take a facing from is none: the
  // creature and its flight keep the one they have.
  EvVector3 unit = direction;
  const bool facing = EvVector3_TryNormalize(unit);
  if (creature != user) {
    if (Distance3D(creature->m_position, x, y, z) > kAirPlaceDistance) creature->SetPosition3(x, y, z);
    if (facing) {
      creature->SetDirection(direction);
      if (air) air->m_direction = direction;
    }
  } else {
    if (creature->GetDistance2D(creature->m_entryPosition.x, creature->m_entryPosition.y) > kAirUserPlaceDistance) {
      creature->SetPosition3(creature->m_entryPosition.x, creature->m_entryPosition.y, z);
      if (facing) creature->SetDirection(direction);
      if (air) {
        if (facing) air->m_direction = direction;
        air->m_routeId = routeId;
        air->m_pointIndex = pointIndex;
        air->m_speedDelta = 0;
        air->m_bank = 0;
        air->m_sincePoint = 0;
      }
    }
    const double pi = 3.14159265358979323846;
    const double a = std::atan2(creature->m_direction.y, creature->m_direction.x);
    const double b = std::atan2(y - creature->m_position.y, x - creature->m_position.x);
    const double d = std::fabs(a - b);
    if (d < pi / 2)
      behind = false;
    else if (std::fabs(d - 2 * pi) < pi / 2)
      behind = false;
  }
  if (creature->IsDead()) creature->Revive(creature, 1);
  if (!air) {
    CActionAir* made = slot ? slot->SetAir(routeId, value, 0) : nullptr;
    if (made) made->m_pointIndex = pointIndex;
    return 0;
  }
  air->m_speedDelta = AirSpeedDelta(air->m_speedDelta, air->m_pointIndex, pointIndex, behind);
  if (ev_base::EvLog* log = StageLog())
    log->Error("[Fly Data ##########] distance = %d (deltaFlySpeed = %d) \n",
               ScenePositionToInt(Distance3D(creature->m_position, x, y, z)), static_cast<int>(air->m_speedDelta));
  return 0;
}

int32_t CGameStageGame::OnActionBegin(ev_base::EvMemPacket* packet) {
  uint32_t objectId = 0;
  float x = 0, y = 0;
  packet->SerializeRecord(objectId, x, y);
  if (packet->IsError()) return 1;
  const void* block = nullptr;
  int size = 0;
  if (!packet->ReadBlock(&block, &size)) return 1;
  ev_base::EvMemPacket& record = ActionRecord();
  if (!record.LoadRaw(block, size, nullptr, 0)) return 1;
  return BeginCreatureAction(objectId, x, y, &record) ? 0 : -1;
}

int32_t CGameStageGame::OnBulletin(ev_base::EvMemPacket* packet) {
  const char* text = nullptr;
  if (!packet->ReadString(&text)) return 1;
  uint16_t kind = 0;
  uint32_t colour = 0;
  packet->SerializeValue(kind);
  if (packet->IsError()) kind = 0;
  packet->SerializeValue(colour);
  if (packet->IsError()) colour = 0;
  if (CBulletinManager* bulletins = GetBulletinManager())
    bulletins->AddBulletin(text, static_cast<int16_t>(kind), colour);
  return 0;
}

int32_t CGameStageGame::OnDataChange(ev_base::EvMemPacket* packet) {
  CGameUser* user = GetUser();
  if (!user) return 0;
  const float speed = user->GetMoveSpeed();
  user->SerializeCreData(*packet);
  SyncNoteMoveSpeed(user, speed);
  // Each field is read on its own, so what cannot be read keeps its value.
  float x = user->m_entryPosition.x, y = user->m_entryPosition.y;
  if (packet->ReadBytes(&x, 4)) user->m_entryPosition.x = x;
  if (packet->ReadBytes(&y, 4)) user->m_entryPosition.y = y;
  uint32_t extra = 0;
  if (packet->SerializeBits(&extra, 1) && extra == 1) {
    uint32_t ignored[4] = {};
    packet->ReadBytes(ignored, sizeof ignored);
  }
  user->NotifyShowAttribChanged(7);
  return 0;
}

int32_t CGameStageGame::OnUpdateTeam(ev_base::EvMemPacket*) { return 0; }

int32_t CGameStageGame::OnRunScript(ev_base::EvMemPacket* packet) {
  const char* text = nullptr;
  if (!packet->ReadString(&text)) return 1;
  const bool ok = server_script::RunText("s2c_client_run_script", text);
  ChatSystemMessage(ok ? "Execute SUCCESS" : "Execute FAILED", CHAT_MSG_WINDOW, CHANNEL_SYSTEM, nullptr, nullptr);
  return 0;
}

int32_t CGameStageGame::OnRunScriptFile(ev_base::EvMemPacket* packet) {
  const char* name = nullptr;
  if (!packet->ReadString(&name)) return 1;
  if (!IsServerScriptFileAllowed(name)) {
    if (StageLog()) StageLog()->Error("s2c_client_run_scriptfile: refused [%s]\n", name);
    return 0;
  }
  server_script::RunFile("s2c_client_run_scriptfile", name);
  return 0;
}

int32_t CGameStageGame::OnReturnToSelectChar(ev_base::EvMemPacket* packet) {
  uint8_t accepted = 0;
  packet->SerializeValue(accepted);
  if (packet->IsError()) return 1;
  if (accepted) {
    if (CGameClient* client = GetGameClient()) client->SetStage("gs_select_char");
    if (g_pUiMain) g_pUiMain->OnBackToSelect();
  }
  return 0;
}

int32_t CGameStageGame::OnObserveData(ev_base::EvMemPacket* packet) {
  uint32_t flags = 0;
  packet->SerializeValue(flags);
  if (packet->IsError()) return 1;
  if (GetObserveData().Serialize(*packet, flags)) UiWorldShowObserve();
  return 0;
}

int32_t CGameStageGame::OnCheckSecurityPwd(ev_base::EvMemPacket* packet) {
  uint16_t kind = 0;
  packet->SerializeValue(kind);
  if (packet->IsError()) return 1;
  if ((kind == 2 || kind == 3) && g_pUiMain) {
    if (CUiSecurityPwd* pwd = g_pUiMain->NewSecurityPwd()) {
      pwd->SetMode(kind, 0);
      pwd->Ask();
    }
  }
  return 0;
}

int32_t CGameStageGame::OnCheckSecurityPwdRet(ev_base::EvMemPacket* packet) {
  uint32_t kind = 0;
  uint16_t result = 0;
  packet->SerializeValue(kind);
  if (packet->IsError()) return 1;
  packet->SerializeValue(result);
  if (packet->IsError()) return 1;
  if ((kind == 2 || kind == 3) && result == 0 && g_pUiMain) {
    if (ui::EvUiMessageBox* box = g_pUiMain->CreateMessageBox()) {
      const char* text = LanFind("msg_security_pwd_error");
      // A notice, not a question: the world stays usable while it shows.
      box->ShowMessage(text ? text : "msg_security_pwd_error", "", true, false);
    }
  }
  return 0;
}

// ---- the server's script state -----------------------------------------------

EvLuaBase* CGameStageGame::GetServerScript() { return server_script::Get(); }

void CGameStageGame::DestroyServerScript() { server_script::Destroy(); }

bool CGameStageGame::IsServerScriptFileAllowed(const std::string& name) { return server_script::IsFileAllowed(name); }
