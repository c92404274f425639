// The first stage, "gs_start": the login scene of its script renderer, the
// list-server query for the game server's address, the connection when the
// login screen submits, the login request when the server invites it, and on
// a successful login the change to "gs_select_char", which reads the rest of
// the answer. A refused login closes the connection (except refusal 22) and
// passes the code to the login screen through "CEV_LOGIN_RET".
//
// Failure rule: message handlers answer 1 for a body shorter than its
// fields; a login script that does not load fails Init with one ERRO line.
#pragma once

#include <cstdint>
#include <string>

#include "game_stage.h"
#include "gs_loginsession/stage_script_render.h"

class CGameClient;
class CGetGateList;

class CGameStageStart : public CGameStage {
  EV_OBJECT_DECLARE(CGameStageStart)

 public:
  enum {
    MSG_CLOSE_REASON = 3,
    MSG_GAME_LOGIN_RET = 1101,
    MSG_LOGIN = 5001,
    MSG_LOGIN_START = 5005,
    RESULT_KEEP_CONNECTION = 22,
    ACCOUNT_TEMPORARY = 1,
  };

  CGameStageStart();
  ~CGameStageStart() override;

  bool Init(ev_base::EvIni* gameConfig) override;
  void Tick(uint32_t elapsedMs) override;
  void Render(ev_graph::EvgDevice* device) override;
  void Uninit() override {}
  void Enter() override;
  void Leave() override;
  void Activate(bool active) override;
  const char* GetName() const override { return "gs_start"; }
  void OnMouseWheel(int32_t delta, int32_t x, int32_t y) override;
  void OnLButtonDown(int32_t x, int32_t y) override;
  void OnLButtonUp(int32_t x, int32_t y) override;
  void OnLDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) override;
  void OnRDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) override;
  void OnKeyDown(uint8_t key) override;

  void SetServerAddress(const char* address, uint16_t port);
  bool Connect();
  bool SendLogin();
  // The login layer's submit ("EnterBtnConnectServer": password, account, hash flag).
  void OnEnterBtnConnectServer(const char* password, const char* account, int32_t hashFlag);

  int32_t OnLoginStart(ev_base::EvMemPacket* packet);
  int32_t OnLoginRet(ev_base::EvMemPacket* packet);
  int32_t OnCloseReason(ev_base::EvMemPacket* packet);

  // The main window's caption that Enter sets: the caption text, the name
  // (or version tag) and the version with its build number.
  static std::string MakeCaption(CGameClient& client);

  CStageScriptRender& GetRender() { return m_render; }
  const std::string& GetServerAddressText() const { return m_strServerAddress; }
  uint16_t GetServerPortValue() const { return m_wServerPort; }
  const std::string& GetAccount() const { return m_strAccount; }
  // The query of the start stage the messages go to, or null.
  static CGetGateList* GetGateList();

 private:
  CStageScriptRender m_render;
  std::string m_strServerAddress;
  uint16_t m_wServerPort;
  std::string m_strAccount;
  std::string m_strPassword;
  int32_t m_iHashFlag;
  // The list-server query: made by Enter, deleted by Leave; one stage, one query.
  CGetGateList* m_pGateList;
};

// The account of the last successful login (at most 30 characters), for
// crash reports.
extern char g_szCurrentAccount[32];

// Whether a server- or user-given name may become one folder under
// "misc/account": no separators, no "..", not empty.
bool IsSafeAccountFolder(const std::string& name);
