// The client framework's start-up and shut-down: the engines, the game
// systems, the stages, the present system and the cursors come up in the
// order DoInit numbers, and Shutdown takes them down again.
#include "game_client.h"

#include <evplat/win32/user.h>

#include <cstring>

#include "actor/actor_sys.h"
#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/data/ev_file.h"
#include "client_console.h"
#include "client_events.h"
#include "game_cursor.h"
#include "game_main.h"
#include "game_stage.h"
#include "graph/evg_device.h"
#include "graph/window.h"
#include "gs_loginsession/game_stage_create_char.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_loginsession/game_stage_select_char.h"
#include "gs_loginsession/game_stage_start.h"
#include "gs_npc/creature_operator_clt.h"
#include "gs_scene/gs_scene_clt.h"
#include "local_user.h"
#include "shared/gs_creature/game_user.h"
#include "gs_world_event/gs_world_event_clt.h"
#include "net/ev_net_device.h"
#include "present/present.h"
#include "client_expression.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "script/game_script_reg_mgr_clt.h"
#include "shared/event/ghttp.h"
#include "shared/gs_creature/game_world.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/game_system.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"
#include "small_client_systems.h"
#include "ui/ui_layer_login.h"
#include "ui/ui_main.h"

namespace {

uint32_t g_dwLoadingPicture = 0;

}  // namespace

uint32_t CGameClient::GetLoadingPicture() const { return g_dwLoadingPicture; }

bool CGameClient::DoInit() {
  // 1. The actor engine's detail setting. Its search folders are the present
  // system's to register (CPresent::Init), before any stage loads an actor.
  if (EvEngineActor* actors = EvEngineActor_Get()) actors->m_iDetail = 2;

  // 2. The client's script registration manager.
  // A manager left by an earlier engine run in this process goes with it.
  CGameScriptRegMgr* old = GetGameScriptRegMgr();
  SetGameScriptRegMgr(nullptr);
  delete old;
  SetGameScriptRegMgr(new CGameScriptRegMgr_Clt());
  if (!GetGameScriptRegMgr()->Init()) return Fail("[CGameClient::DoInit] Init ScriptRegMgr Error!\n");

  // 3. The game configuration.
  if (!m_gameConfig.LoadFile("client_game.ini")) return Fail("load client_game.ini FAILED\n");

  // 4. Localisation; it logs for itself.
  if (!CGsLocalize::GetInstance()->Init(&m_gameConfig)) return false;

  // 5. Settings; they log for themselves.
  if (!LoadSettings()) return false;

  // 6. The world registry, told that it runs in the client.
  if (!GetGameWorld()) {
    CGameWorld* world = new CGameWorld();
    SetGameWorld(world);
    if (!world->Init(&m_gameConfig)) return false;
  }
  GetGameWorld()->SetClient(true);

  // 7. The game systems of section "game system"; the manager logs the failing one.
  CGameSystemMgr* systems = new CGameSystemMgr();
  CGameSystemMgr::SetCurrent(systems);
  if (!systems->Init(&m_gameConfig)) return false;

  // 8. Expressions.
  GetGameExpression()->SetLogCompileError(false);
  RegisterClientExpressionFunctions();

  // 9. Version texts and the special settings.
  if (!LoadVersionAndSpecial()) return false;

  // 10. The network engine.
  m_pNetDevice = static_cast<EV_NetDevice*>(g_pEvBase->FindEngine("net"));
  if (!m_pNetDevice || !m_pNetDevice->IsKindOf(&EV_NetDevice::ms_classType)) {
    m_pNetDevice = nullptr;
    return false;
  }

  // 11. The loading picture, shown for 100 ms of the window's loop.
  const char* picture = nullptr;
  ev_base::EvFile* files = g_pEvBase->GetFileSystem();
  if (files && files->Exists("loading.bmp", true)) {
    picture = "loading";
  } else {
    picture = m_specialSettings.GetString("game", "LoadingImg");
    if (!picture) picture = "login_loading";
  }
  if (ev_graph::EvgDevice* device = GetDevice()) {
    g_dwLoadingPicture = device->CreateTexture(picture, 0, true, 1, 0, false);
    if (ev_graph::EvWindow* window = GetWindow()) window->MessageLoop(100);
    device->ReleaseTexture(g_dwLoadingPicture);
  }
  g_dwLoadingPicture = 0;

  // 12. Game URLs without a handler of their own come here.
  m_pGhttpClient->SetDefaultHandler(this);

  // 13. The stages; a stage that fails does not stop start-up.
  CreateStages();

  // 14. The login page switch.
  bool platform = false;
  if (m_specialSettings.GetBool("game", "IsPlatformOpen", platform)) {
    UiLayerLogin::SetGuideMode(platform);
    const char* url = nullptr;
    if (platform && GetCommandLineOptions().GetOption("url", &url)) UiLayerLogin::SetPlatformUrl(url ? url : "");
  } else {
    UiLayerLogin::SetGuideMode(false);
  }

  // 15. Traffic routes.
  if (!GetTrafficManagerClt()->Init(&m_gameConfig)) return Fail("初始化交通路线失败");

  // 16. The present system.
  if (!GetPresent()->Init(&m_userSettings, &m_specialSettings)) return Fail("初始化显示系统失败\n");

  // 17. Cursors.
  if (!GetGameCursor()->Init(GetPresent())) return Fail("初始化鼠标失败\n");

  // 18. The first stage; from here on the frame runs.
  SetStage("gs_start");
  m_bInitialized = true;
  AnswerKeyScript(true);

  // 19. Console commands.
  RegisterClientConsoleCommands();

  // 20. The client creature operator.
  GetCreatureOperatorClt()->RegisterEvents();

  // 21. The network events, numbered as the client numbers them.
  EvEventSet* set = GetServerClientEventSet();
  set->SetServerSide(false);
  set->Sort();

  // 22. Engine events.
  ev_base::EvEventBroadcast* broadcast = GetEventBroadcast();
  broadcast->Subscribe(&g_evRequestQuitGame, this, EV_HANDLER(&CGameClient::OnQuitRequest));
  broadcast->Subscribe(&g_evWndClose, this, EV_HANDLER(&CGameClient::OnQuitRequest));
  broadcast->Subscribe(&g_evConfigChange, this, EV_HANDLER(&CGameClient::OnConfigChange));
  broadcast->Subscribe(&g_evSnapShot, this, EV_HANDLER(&CGameClient::OnSnapShot));
  WorldEventClientStart();

  // 23. The client's configuration script.
  EvScriptMgr* scripts = static_cast<EvScriptMgr*>(GetEvScriptMgr());
  m_pClientScript = scripts ? scripts->CreateScript() : nullptr;
  if (!m_pClientScript) return Fail("GameClient Init FAILED! Load game_client_config.lua ERROR!\n");
  GetGameScriptRegMgr()->RegisterAll(m_pClientScript);
  // The expression functions that run script texts run them here.
  SetExprScriptHost(m_pClientScript);
  const std::string config = GetLocalizeCommonFile("game_client_config.lua");
  if (!m_pClientScript->DoFile(config.c_str())) return Fail("GameClient Init FAILED! Load game_client_config.lua ERROR!\n");
  return true;
}

namespace {
// A player still in the world leaves it before anything that answers the
// going of creatures (the present system, the panels) is taken down: his
// scene with its creatures, then he himself, as when the server takes him
// out. The world then ends with nothing left in it, and no buff or
// equipment of his is let go after the presentation has gone.
void LeaveWorldAtExit() {
  CGameWorld* world = GetGameWorld();
  CGameUser* user = GetUser();
  if (CGsSceneClt* scene = GetGsSceneClt()) {
    if (user) user->LeaveScene();
    scene->UnloadScene();
  }
  if (world && user) world->DestroyObject(user, false);
  SetUser(nullptr);
  if (world) world->CompletePendingDestructions();
}
}  // namespace

void CGameClient::Shutdown() {
  m_bInitialized = false;
  LeaveWorldAtExit();
  WorldEventClientStop();
  AnswerKeyScript(false);
  m_roles.clear();
  GetGameCursor()->Exit();
  GetPresent()->Shutdown();
  delete g_pUiMain;
  g_pUiMain = nullptr;
  if (CGameWorld* world = GetGameWorld()) world->Exit();
  CGameSystemMgr* systems = CGameSystemMgr::GetCurrent();
  if (systems) systems->Exit();
  delete GetGameWorld();
  SetGameWorld(nullptr);
  delete systems;
  CGameSystemMgr::SetCurrent(nullptr);
  CGsLocalize::GetInstance()->Exit();
  CGsLocalize::DestroyInstance();
  for (const char* name : {"gs_game", "gs_create_char", "gs_select_char", "gs_start"}) RemoveStage(name);
  SaveSettings();
}

// ---- stages --------------------------------------------------------------------------

bool CGameClient::CreateStage(const char* name, ev_base::EvIni* gameConfig) {
  if (!name) return false;
  CGameStage* stage = nullptr;
  if (strcmp(name, "gs_start") == 0)
    stage = new CGameStageStart();
  else if (strcmp(name, "gs_select_char") == 0)
    stage = new CGameStageSelectChar();
  else if (strcmp(name, "gs_create_char") == 0)
    stage = new CGameStageCreateChar();
  else if (strcmp(name, "gs_game") == 0)
    stage = new CGameStageGame();
  if (!stage) return false;
  if (!stage->Init(gameConfig)) {
    delete stage;
    return false;
  }
  m_stages.push_back(stage);
  return true;
}

bool CGameClient::CreateStages() {
  for (const char* name : {"gs_start", "gs_select_char", "gs_create_char", "gs_game"})
    if (!CreateStage(name, &m_gameConfig)) return false;
  return true;
}
