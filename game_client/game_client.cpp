// The client framework: its class record, its accessors and the switching
// of stages. Start-up and shut-down, the frame work, the connection, the
// settings and the event handlers live in the game_client_*.cpp sources
// beside this one.
#include "game_client.h"

#include <evplat/win32/user.h>

#include <lua.hpp>

#include <cmath>
#include <cstring>

#include "base/core/ev_base.h"
#include "base/core/ev_command.h"
#include "base/core/ev_event.h"
#include "client_events.h"
#include "graph/evg_device.h"
#include "graph/window.h"
#include "present/present_number.h"
#include "game_stage.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "shared/event/ghttp.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/game_expression.h"
#include "ui/evui_desktop.h"

namespace {

CGameClient* g_pGameClient = nullptr;

const EvClassHandlerEntry kGameClientHandlers[] = {
    {&g_evGurl, EV_HANDLER(&CGameClient::OnGurl)},
    {nullptr, EvEventHandler{}},
};

// The shared rules' server clock: the current client's, 0 without one.
uint32_t ClientServerTime() { return g_pGameClient ? g_pGameClient->GetServerTime() : 0; }

int LuaGameApplyControl(lua_State* L) {
  lua_pushboolean(L, 1);
  return 1;
}

}  // namespace

EV_OBJECT_IMPLEMENT(CGameClient, ev_graph::EvFramework, 0, kGameClientHandlers)

CGameClient* GetGameClient() { return g_pGameClient; }
void SetGameClient(CGameClient* client) { g_pGameClient = client; }
EvLuaBase* GetClientScript() { return g_pGameClient ? g_pGameClient->GetClientScript() : nullptr; }

SClientSwitches& GetClientSwitches() {
  static SClientSwitches s_switches;
  return s_switches;
}

void RegisterGameClientScriptFunctions(EvLuaBase* script) {
  lua_State* L = script ? script->GetLuaState() : nullptr;
  if (!L) return;
  lua_pushcfunction(L, LuaGameApplyControl);
  lua_setglobal(L, "GameApplyControl");
}

CGameClient::CGameClient()
    : m_dwServerTimeAtSync(0),
      m_dwServerClockAtSync(0),
      m_dwLocalMsAtSync(0),
      m_pNetDevice(nullptr),
      m_pConnection(nullptr),
      m_bConnected(false),
      m_remoteEvent(GetServerClientEventSet()),
      m_strLocalAddress("localhost"),
      m_iLocalPort(0),
      m_pCurrentStage(nullptr),
      m_bInitialized(false),
      m_wServerPort(DEFAULT_SERVER_PORT),
      m_nConnectPort(0),
      m_pGhttpClient(new CGhttpClient()),
      m_pClientScript(nullptr),
      m_dwLastTickMs(0) {
  m_pRemoteSender = &m_remoteEvent;
  SetServerTimeSource(&ClientServerTime);
  m_astrSession[SESSION_RES_VERSION] = "0";
}

CGameClient::~CGameClient() {
  if (m_pClientScript) {
    if (GetExprScriptHost() == m_pClientScript) SetExprScriptHost(nullptr);
    if (EvScriptMgr* scripts = static_cast<EvScriptMgr*>(GetEvScriptMgr())) scripts->DestroyScript(m_pClientScript);
    m_pClientScript = nullptr;
  }
  delete m_pGhttpClient;
  m_pGhttpClient = nullptr;
  m_pRemoteSender = nullptr;
  if (g_pGameClient == this) g_pGameClient = nullptr;
}

bool CGameClient::Fail(const char* line) {
  if (ev_base::EvLog* log = RootLog()) log->Error("%s", line);
  return false;
}

// The graph engine takes its device down next. A start-up that stopped after
// the present system took its texture never ran the client's own shut-down,
// and the number display outlives the engine: it gives the texture back to
// this device now rather than to a freed one on the next start.
void CGameClient::OnShutdown() { GetDynamicNumber()->Clear(); }

bool CGameClient::OnInit() {
  ev_graph::EvgDevice* device = GetDevice();
  float aspect = 4.0f / 3.0f;
  if (device && device->m_iDisplayHeight > 0)
    aspect = static_cast<float>(device->m_iDisplayWidth) / static_cast<float>(device->m_iDisplayHeight);
  m_camera.SetProjection(45.0f * static_cast<float>(M_PI) / 180.0f, aspect, 10.0f, 5000.0f);
  m_camera.m_fHeight = 30.0f;
  m_camera.SetDistance(400.0f);
  return true;
}

void CGameClient::OnDeviceReset() {
  ev_graph::EvgDevice* device = GetDevice();
  if (device && device->m_iDisplayHeight > 0)
    m_camera.SetAspect(static_cast<float>(device->m_iDisplayWidth) / static_cast<float>(device->m_iDisplayHeight));
  ui::EvUiGetDesktop().OnScreenResized();
}

bool CGameClient::SetWindowCaption(const std::string& text) {
  ev_graph::EvWindow* window = GetWindow();
  return window && window->GetHandle() && SetWindowTextA(window->GetHandle(), text.c_str());
}

// ---- stages --------------------------------------------------------------------------

CGameStage* CGameClient::FindStage(const char* name) const {
  if (!name) return nullptr;
  for (CGameStage* stage : m_stages)
    if (strcmp(stage->GetName(), name) == 0) return stage;
  return nullptr;
}

void CGameClient::RemoveStage(const char* name) {
  CGameStage* stage = FindStage(name);
  if (!stage) return;
  stage->Uninit();
  m_stages.remove(stage);
  // The frame and the network must never reach a stage that is gone.
  if (m_pCurrentStage == stage) m_pCurrentStage = nullptr;
  delete stage;
}

void CGameClient::SetStage(const char* name) {
  if (m_pCurrentStage && name && strcmp(m_pCurrentStage->GetName(), name) == 0) return;
  if (m_pCurrentStage) {
    m_pCurrentStage->Activate(false);
    m_pCurrentStage->Leave();
  }
  m_pCurrentStage = FindStage(name);
  if (m_pCurrentStage) {
    m_pCurrentStage->Enter();
    m_pCurrentStage->Activate(true);
  }
}
