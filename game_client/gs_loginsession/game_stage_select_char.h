// The select-character stage, "gs_select_char". The client enters it after a
// successful account login: it receives the world list, asks for the PIN when
// the server wants one, selects a world, follows the server's redirection to
// the chosen game server and logs in there, receives the account's roles and
// shows up to six of them on the link points "Box01".."Box06" of the login
// scene's actor "login", lets the player turn and pick them, and enters the
// game with the selected role, deletes one, or renames one that must take a
// new name. The selection layer calls the public operations and listens to
// the events the stage broadcasts.
//
// Failure rule: message handlers answer 1 for a body shorter than its fields
// and keep what was read before; a role that breaks a limit (party, faction,
// sex, hair, head) is dropped with one WARN line, and a role whose showcase
// model cannot be built is left out of the scene (one WARN line); a server-
// or role name that cannot be one folder under "misc/account" makes no
// folder (one ERRO line). Requests answer false when not written or sent.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "base/core/ev_mem_packet.h"
#include "gs_loginsession/game_stage_showcase.h"
#include "gs_loginsession/select_role.h"
#include "gs_loginsession/stage_script_render.h"
#include "ui/evui_event.h"

struct SModel;
class CItemInstance;
class CGameClient;
struct EvVector3;
namespace ui {
class EvUiWidget;
struct SUiEvent;
}

class CGameStageSelectChar : public CGameStageShowcase, public ui::IUiEventReceiver {
  EV_OBJECT_DECLARE(CGameStageSelectChar)

 public:
  enum {
    SHOWCASE_ROLES = 6,
    // Requests.
    REQ_PIN = 5002,
    REQ_SELECT_SERVER = 5004,
    REQ_LOGIN_GAME_SERVER = 1102,
    REQ_ENTER_GAME = 1103,
    REQ_DELETE_ROLE = 1105,
    // Messages.
    MSG_CLOSE_REASON = 3,
    MSG_LOGIN_RET = 5001,
    MSG_SERVER_LIST = 5002,
    MSG_SELECT_WORLD_RET = 5003,
    MSG_REDIR = 5004,
    MSG_GAME_LOGIN_RET = 1101,
    MSG_LIST_CHAR = 1102,
    MSG_ENTER_GAME = 1103,
    MSG_WAITING = 1121,
    MSG_CHECK_SECURITY_PWD = 1128,
    MSG_CHECK_SECURITY_PWD_RET = 1129,
    MSG_DEL_ACTOR_RET = 1130,
    MSG_CHAR_CHGNAME_RET = 1131,
  };

  CGameStageSelectChar();
  ~CGameStageSelectChar() override;

  // ---- stage slots -----------------------------------------------------------
  bool Init(ev_base::EvIni* gameConfig) override;
  void Render(ev_graph::EvgDevice* device) override;
  void Enter() override;
  void Leave() override;
  void Activate(bool active) override;
  const char* GetName() const override { return "gs_select_char"; }
  void OnRButtonDown(int32_t x, int32_t y) override;
  void OnClickCreateRoleStart() override;
  void OnClickCreateRoleEnd() override;

  // ---- what the selection screen calls ----------------------------------------
  bool SendPin(const char* text);
  bool SelectServer(int32_t index);
  bool LoginGameServer();
  bool SelectRole(int32_t index);
  const SRoleInfo* GetSelectedRoleInfo();
  bool EnterGame();
  bool DeleteRole();
  void ClearRoles();
  bool ReadLoginResult(ev_base::EvMemPacket* packet);
  // The names the screens know these requests by.
  bool SendSecurityPassword(const char* text) { return SendPin(text); }
  bool SendEnterWorld() { return LoginGameServer(); }
  bool DeleteSelectedRole() { return DeleteRole(); }
  void Reset() { ClearRoles(); }
  // The showcase turn the selection screen's turn buttons steer while held.
  int32_t GetTurn() const { return m_nTurn; }
  void ChangeTurn(int32_t delta) { m_nTurn += delta; }
  void StopTurn() { m_nTurn = 0; }

  // ---- message bodies ----------------------------------------------------------
  bool ReadServerList(ev_base::EvMemPacket* packet);
  bool ReadRoleList(ev_base::EvMemPacket* packet);
  // The input box's OK of a rename: checks the name, then request 1103.
  void OnRenameOk(const char* text);
  // Left button down: the nearest showcase body under the remembered mouse
  // position becomes the selected role.
  void PickRole() override;
  // The showcase role whose body the segment hits first (the earlier slot on
  // a tie), or null.
  SSelectRole* PickNearest(const EvVector3& from, const EvVector3& to);

  // ---- showcase roles ------------------------------------------------------------
  bool _AddRole(const SRoleInfo& info);
  int32_t AddEffect(SSelectRole* role, const char* effectName, bool loop, const char* linkPoint, int32_t value,
                    bool replace, const char* tag);
  SEffectData GetEffect(SSelectRole* role, const char* effectName, int32_t id);
  int32_t RemoveEffect(SSelectRole* role, const char* effectName, int32_t id);
  int32_t AddEquipEffect(SSelectRole* role, const SRoleInfo* info, int32_t party, int32_t sex, const char* modelName,
                         const char* part, const SModel* model);

  // ---- engine timer (30 ms, aimed at the stage; nothing to do yet) ----------------
  void OnProcTimerStart(int32_t id, int32_t interval);
  void OnProcTimerTick(int32_t id, int32_t fired, int32_t elapsed);
  void OnProcTimerEnd(int32_t id, int32_t fired);

  // ---- state the screens read ------------------------------------------------------
  const std::list<SGameServerInfo>& GetServerList() const { return m_listGameServerInfo; }
  SSelectRole& GetShowcaseRole(int slot) { return m_aRoles[slot]; }
  SSelectRole* GetSelectedRole() const { return m_pSelectedRole; }
  int32_t GetSelectedIndex() const { return m_nSelectedIndex; }
  int32_t GetRememberedIndex() const { return m_nRememberedIndex; }
  float GetRotation() const { return m_fTurnAngle; }
  void SetRotation(float angle) { m_fTurnAngle = angle; }
  uint8_t GetForbidFactionMask() const { return m_cForbidFaction; }
  const std::string& GetRedirHost() const { return m_strRedirHost; }
  uint16_t GetRedirPort() const { return m_wRedirPort; }
  uint32_t GetRedirToken1() const { return m_dwToken1; }
  uint32_t GetRedirToken2() const { return m_dwToken2; }
  uint64_t GetRedirToken3() const { return m_llToken3; }
  int32_t GetTimerId() const { return static_cast<int32_t>(m_dwTimerId); }
  // The main window's caption the last world choice made.
  const std::string& GetCaption() const { return m_strCaption; }
  static std::string MakeCaption(CGameClient& client, const std::string& serverName);
  // The last security-password request (count, and its two values).
  int32_t GetSecurityAsks() const { return m_nSecurityAsks; }
  uint32_t GetSecurityValue(int i) const { return m_adwSecurityValues[i]; }
  int32_t GetShowcaseCounter() const { return m_nShowcaseCounter; }

  // Message handlers (the command channel's plain functions call these).
  int32_t OnLoginRet(ev_base::EvMemPacket* packet);
  int32_t OnServerList(ev_base::EvMemPacket* packet);
  int32_t OnSelectWorldRet(ev_base::EvMemPacket* packet);
  int32_t OnRedir(ev_base::EvMemPacket* packet);
  int32_t OnGameLoginRet(ev_base::EvMemPacket* packet);
  int32_t OnListChar(ev_base::EvMemPacket* packet);
  int32_t OnEnterGame(ev_base::EvMemPacket* packet);
  int32_t OnCloseReason(ev_base::EvMemPacket* packet);
  int32_t OnWaiting(ev_base::EvMemPacket* packet);
  int32_t OnCheckSecurityPwd(ev_base::EvMemPacket* packet);
  int32_t OnCheckSecurityPwdRet(ev_base::EvMemPacket* packet);
  int32_t OnDelActorRet(ev_base::EvMemPacket* packet);
  int32_t OnCharChgNameRet(ev_base::EvMemPacket* packet);

 private:
  void RebuildRoles();
  // Dresses a showcase body from the role's saved equipment, or in the
  // model row's own skins when the role has none.
  void DressRole(SSelectRole* slot, const SModel* model);
  void AddWeapon(SSelectRole* slot, const CItemInstance* item, const SModel* model);
  void DrawRole(SSelectRole& role, ev_graph::EvgDevice* device);
  SSelectRole* SelectedOrRemembered();
  void OnRenameBoxOk(ui::EvUiWidget* sender, ui::SUiEvent* event);

  std::list<SGameServerInfo> m_listGameServerInfo;
  std::string m_strRedirHost;
  uint16_t m_wRedirPort;
  uint32_t m_dwToken1;
  uint32_t m_dwToken2;
  uint64_t m_llToken3;
  SSelectRole m_aRoles[SHOWCASE_ROLES];
  int32_t m_nRememberedIndex;
  SSelectRole* m_pSelectedRole;
  int32_t m_nSelectedIndex;
  int32_t m_nTurn = 0;
  uint8_t m_cForbidFaction;
  int32_t m_nShowcaseCounter;
  std::string m_strCaption;
  uint8_t m_abPinCells[3] = {0, 0, 0};
  uint64_t m_llPreselectKey = 0;
  int64_t m_llPreselectRole = 0;
  int32_t m_nSecurityAsks = 0;
  uint32_t m_adwSecurityValues[2] = {0, 0};
  // The refusal the login screen reads 100 ms after it came: the message
  // itself lies in the net device's receive packet, which the next message
  // fills again.
  ev_base::EvMemPacket m_loginRet;
};

// Whether a server-sent server or role name may become one folder under
// "misc/account": not empty, not "." or "..", no "..", "/", "\" or ":".
bool IsSafeRoleFolder(const std::string& name);
// The folder of the player's own files under "misc/account/": the account's
// ("misc/account/" + account) when server and role are both empty, else the
// role's (+ "/" + server + "/" + role). "" when a name fails its check
// (IsSafeAccountFolder for the account, IsSafeRoleFolder for the others):
// nothing of the player's may then be read or written.
std::string UserFolderPath(const std::string& account, const std::string& server, const std::string& role);
// The least a new role name must be until the community rules exist: 1 to 31
// bytes, a safe folder name, no blanks.
bool IsValidRoleName(const std::string& name);
// One role of the role list; false (reason set) when a value breaks its limit.
bool RoleInfoFromDict(const ev_base::EvDict& dict, SRoleInfo& info, const char** reason);
