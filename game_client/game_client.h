// The client application object. The graph engine makes it by class name as
// its framework, so every window, device, render and frame event reaches it
// through the framework's slots; the program entry then runs DoInit, which
// builds the game side in a fixed order, the main loop drives Tick, Render
// and the routed input, and Shutdown takes it down again and saves the
// settings. It also holds the server connection, the four stages and the
// configuration documents.
//
// Failure rule: a failing DoInit step writes its one line at error priority
// on the root log (some steps log for themselves, some fail silently, as each
// says) and answers false at once without undoing earlier steps. Tick,
// Render and input do nothing until DoInit has switched to the first stage.
#pragma once

#include <evplat/win32/user_defs.h>

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "base/data/ev_dict.h"
#include "base/data/ev_ini.h"
#include "base/math/ev_camera.h"
#include "graph/evg_framework.h"
#include "net_notify.h"
#include "shared/misc/server_time.h"

class CGameStage;
class CGhttpClient;
class EV_NetDevice;
class EV_NetClient;
class EvLuaBase;
struct EV_NetStats;
struct SGurl;

namespace ev_base {
class EvMemPacket;
}

// One role of the account, as the selection and creation stages keep it.
struct SRoleRecord {
  ev_base::EvDict m_dict;
  std::string m_strText;
};

// The display mode that the settings ask the device for.
struct SClientDisplayMode {
  bool m_bFullScreen = false;
  int32_t m_iWidth = 0;
  int32_t m_iHeight = 0;
  int32_t m_iColorBits = 0;
  int32_t m_iRefresh = 0;
};

class CGameClient : public ev_graph::EvFramework {
  EV_OBJECT_DECLARE(CGameClient)

 public:
  enum {
    PLAYER_SESSION_TEXTS = 8,
    // The texts of the running session, in their fixed order.
    SESSION_GAME_NAME = 0,
    SESSION_VERSION_TAG,
    SESSION_MAJOR_VERSION,
    SESSION_MINOR_VERSION,
    SESSION_RES_VERSION,
    SESSION_TITLE1,
    SESSION_TITLE2,
    SESSION_TITLE3,
    SESSION_SERVER_NAME,
    SESSION_ACCOUNT,
    SESSION_ROLE_NAME,
    SESSION_USER_SETTINGS_PATH,
    SESSION_TEXTS,
    // The list server's port when nothing names one.
    DEFAULT_SERVER_PORT = 8888,
    // A tick longer than this is always logged.
    SLOW_TICK_MS = 100,
    // Message ids of what the framework sends itself.
    MSG_FRAMEWORK_EVENT = 1116,
    MSG_SYSTEM_EVENT = 1117,
    MSG_GAME_URL = 1119,
    GAME_URL_TEXT_SIZE = 200,
    VERSION_TAG_SIZE = 200,
    // What the connection's close operation is asked to wait.
    CLOSE_DELAY_MS = 100,
  };

  CGameClient();
  ~CGameClient() override;

  // ---- the framework's slots -----------------------------------------------
  void OnExit() override {}
  void OnShutdown() override;
  bool OnInit() override;
  void OnKeyDown(uint8_t key) override;
  void OnKeyUp(uint8_t key) override;
  void OnChar(uint8_t code) override;
  void OnMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy) override;
  void OnMouseWheel(int32_t delta, int32_t x, int32_t y) override;
  void OnLButtonDown(int32_t x, int32_t y) override;
  void OnLButtonUp(int32_t x, int32_t y) override;
  void OnLDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) override;
  void OnMButtonDown(int32_t x, int32_t y) override;
  void OnMButtonUp(int32_t x, int32_t y) override;
  void OnMDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) override;
  void OnRButtonDown(int32_t x, int32_t y) override;
  void OnRButtonUp(int32_t x, int32_t y) override;
  void OnRDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) override;
  void OnSetCursor() override;
  void OnDeviceReset() override;
  void OnRenderScene() override { Render(); }
  void OnFrameMove(float elapsed) override { Tick(elapsed); }

  // ---- start-up, frame, shut-down ------------------------------------------
  bool DoInit();
  void Shutdown();
  void Tick(float seconds);
  void Render();
  // A headless run (the null window) keeps its last frame as a screenshot
  // when its loop has ended, whatever ended it; a run whose quit was asked
  // in a box keeps the frame from before the box instead (the game the
  // player left, not the question).
  void KeepLastFrame();

  // ---- stages ----------------------------------------------------------------
  bool CreateStage(const char* name, ev_base::EvIni* gameConfig);
  bool CreateStages();
  CGameStage* FindStage(const char* name) const;
  void RemoveStage(const char* name);
  void SetStage(const char* name);
  CGameStage* GetCurrentStage() const { return m_pCurrentStage; }
  const std::list<CGameStage*>& GetStages() const { return m_stages; }

  // ---- connection ------------------------------------------------------------
  bool Connect();
  bool Disconnect();
  bool SendPacket(ev_base::EvMemPacket* packet);
  uint32_t GetServerTime() const;
  uint32_t GetServerClock() const;
  EV_NetStats* GetConnectionStats(EV_NetStats* record) const;
  void OnConnect(EV_NetClient* connection, int32_t result);
  void OnDisconnect(EV_NetClient* connection, int32_t reason);
  // Set by the creature-sync client when the server introduces the player.
  void SetServerTimeSync(uint32_t serverTime, uint32_t serverClock, uint32_t localMs);
  bool IsConnected() const { return m_bConnected; }
  EV_NetClient* GetConnection() const { return m_pConnection; }
  CNetRemoteEvent_Clt& GetRemoteSender() { return m_remoteEvent; }
  void SetConnectionAddress(const char* address, int16_t port);
  const std::string& GetConnectionAddress() const { return m_strConnectAddress; }
  int16_t GetConnectionPort() const { return m_nConnectPort; }
  const std::string& GetServerAddress() const { return m_strServerAddress; }
  uint16_t GetServerPort() const { return m_wServerPort; }
  EV_NetDevice* GetNetDevice() const { return m_pNetDevice; }
  void SetNetDevice(EV_NetDevice* device) { m_pNetDevice = device; }

  // ---- configuration ---------------------------------------------------------
  bool LoadSettings();
  // Resource version, version texts and the special settings (DoInit step 9).
  bool LoadVersionAndSpecial();
  void SaveSettings();
  ev_base::EvIni& GetUserSettings() { return m_userSettings; }
  ev_base::EvIni& GetGameConfig() { return m_gameConfig; }
  ev_base::EvIni& GetSettings() { return m_settings; }
  ev_base::EvIni& GetSpecialSettings() { return m_specialSettings; }
  const SClientDisplayMode& GetDisplayMode() const { return m_displayMode; }
  // Hands the settings' display mode to the device (slot 1 for full screen).
  void ApplyDisplayMode();
  // The language's texture folder, also on the texture manager's search path.
  const std::string& GetLocalTexturePath() const { return m_strLocalTexturePath; }

  // ---- engine events and console ---------------------------------------------
  void OnQuitRequest();
  void OnConfigChange(const char* text);
  void OnSnapShot(int32_t value);
  // The class handler of "gurl": forwards the game URL to the server.
  void OnGurl(void* source, void* sender, SGurl* gurl);
  bool ForwardGameUrl(const SGurl* gurl);

  // ---- texts and the rest ----------------------------------------------------
  const std::string& GetSessionText(int index) const { return m_astrSession[index]; }
  void SetSessionText(int index, const char* text) { m_astrSession[index] = text ? text : ""; }
  // Whether the key script's stage and widget names are answered by this
  // client (from the first stage until the shut-down).
  void AnswerKeyScript(bool on);
  // The answer itself: "stage" NAME is the current stage; "widget" PATH is
  // shown and enabled, `where` (may be null) its rectangle on the screen.
  static bool ResolveKeyScriptName(const char* kind, const char* name, RECT* where);
  // The main window's caption (GBK); false without a window.
  bool SetWindowCaption(const std::string& text);
  std::string& PlayerSessionText(int index) { return m_astrPlayerSession[index]; }
  std::list<SRoleRecord>& GetRoleList() { return m_roles; }
  EvLuaBase* GetClientScript() const { return m_pClientScript; }
  CGhttpClient* GetGhttpClient() const { return m_pGhttpClient; }
  ev_base::EvCameraGame& GetCamera() { return m_camera; }
  bool IsInitialized() const { return m_bInitialized; }
  uint32_t GetLoadingPicture() const;
  // The frame's milliseconds after the rounding carry (for tests: Tick's m).
  uint32_t GetLastTickMs() const { return m_dwLastTickMs; }

 private:
  bool Fail(const char* line);
  // Whether the UI consumed the event; reports to the input monitor first.
  void RenderLoadingPicture();
  void RenderFrame();
  void ClearConnection();

  uint32_t m_dwServerTimeAtSync;
  uint32_t m_dwServerClockAtSync;
  uint32_t m_dwLocalMsAtSync;
  EV_NetDevice* m_pNetDevice;
  EV_NetClient* m_pConnection;
  bool m_bConnected;
  CNetRemoteEvent_Clt m_remoteEvent;
  std::string m_strLocalAddress;
  int32_t m_iLocalPort;
  CGameStage* m_pCurrentStage;
  std::list<CGameStage*> m_stages;
  ev_base::EvIni m_userSettings;
  ev_base::EvIni m_gameConfig;
  ev_base::EvIni m_settings;
  ev_base::EvIni m_specialSettings;
  bool m_bInitialized;
  std::string m_strServerAddress;
  uint16_t m_wServerPort;
  std::string m_strConnectAddress;
  int16_t m_nConnectPort;
  ev_base::EvCameraGame m_camera;
  CGhttpClient* m_pGhttpClient;
  std::string m_astrPlayerSession[PLAYER_SESSION_TEXTS];
  std::list<SRoleRecord> m_roles;
  std::string m_astrSession[SESSION_TEXTS];
  EvLuaBase* m_pClientScript;
  SClientDisplayMode m_displayMode;
  std::string m_strLocalTexturePath;
  uint32_t m_dwLastTickMs;
  bool m_bQuitFrameKept = false;
};

// ---- process-wide accessors ---------------------------------------------------
CGameClient* GetGameClient();
void SetGameClient(CGameClient* client);
EvLuaBase* GetClientScript();
// The client's tick carry and slowest logged tick, back to their start values
// (for a second client in one process).
void ResetClientTickState();

// Switches other code reads, filled at start-up: the skip-login switch from
// the network settings, the rest from section "game" of "game_special.ini".
struct SClientSwitches {
  int32_t iSkipLogin = 0;
  // Seconds between two connections to a list server that does not answer.
  int32_t iListRetrySeconds = 3;
  bool bDeleteCharacter = true;
  int32_t iChatImageNum = 100;
  bool bHealthyPlay = false;
  double dNimbusMaxRate = 1.0;
  float fConvertToBindMoneyRate = 0.0f;
  int32_t iForbidTradeInterval = 10;
  // The budget of one server script run ([script] of the settings).
  int32_t iServerScriptSteps = 10000000;
  int32_t iServerScriptMemoryKB = 16384;
};
SClientSwitches& GetClientSwitches();

// The client framework's registration function: publishes "GameApplyControl".
void RegisterGameClientScriptFunctions(EvLuaBase* script);
