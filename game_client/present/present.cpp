#include "present/present_scene.h"
#include "present/camera.h"
#include "present/present.h"
#include "present/user_operation.h"

#include <algorithm>
#include <cstdio>

#include "actor/actor_sys.h"
#include "actor/ev_actor_instance.h"
#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "base/core/ev_process.h"
#include "base/math/ev_camera.h"
#include "client_events.h"
#include "ui/ui_events.h"
#include "game_client.h"
#include "graph/evg_device.h"
#include "local_user.h"
#include "gs_order/gs_order_clt.h"
#include "present/present_creature.h"
#include "present/present_internal.h"
#include "shared/gs_scene/game_scene.h"
#include "present/present_user.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "present/present_tables.h"
#include "present/hud.h"
#include "present/present_number.h"
#include "present/scene_minimap.h"
#include "base/math/evm_vertex.h"
#include "present/present_cache.h"
#include "present/present_event.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_widgetcontainer.h"

// Declared for the panels that raise it; nothing here handles it.
EvEvent g_evInteractive("Interactive", "pp", ED_LOCAL);
EvEvent g_evMouseMoveLeaveCre("MouseMoveLeaveCre", "p", ED_LOCAL);

namespace {

// Made by Init with one reference, released by Shutdown; widgets put here
// are left out of the ground picks.
ui::EvUiWidgetContainer* s_pUnpickUiWidgetContainer = nullptr;

// The HUD pass: the creatures drawn, and the camera axes the HUDs face.
std::vector<CPresentCreature*> s_lstHudDraw;
EvVector3 s_vHudRight(1.0f, 0.0f, 0.0f);
EvVector3 s_vHudDown(0.0f, 0.0f, -1.0f);
EvVector3 s_vHudEye(0.0f, 0.0f, 0.0f);

// The scene library's periodic call falls on every seventh drawn frame.
int32_t s_nFrameCounter = 6;

// The actor engine asks the shown scene for the ground under its projected
// effects; without a scene there is none.
bool GroundMeshProvider(const float* area, float* positions, int* vertexCount, uint16_t* indices,
                        int* indexCount, float one) {
  CPresentScene* scene = GetPresent()->GetScene();
  if (!scene || !area || !positions || !vertexCount || !indices || !indexCount) return false;
  // The area is half extents then centre; the engine wants two corners.
  const EvVector3 corner0(area[3] - area[0], area[4] - area[1], area[5] - area[2]);
  const EvVector3 corner1(area[3] + area[0], area[4] + area[1], area[5] + area[2]);
  static_assert(sizeof(EvVector3) == 3 * sizeof(float), "positions are packed x, y, z");
  int32_t vertices = *vertexCount, indexCapacity = *indexCount;
  const bool built = scene->CollectGroundMesh(corner0, corner1, reinterpret_cast<EvVector3*>(positions), vertices,
                                              indices, indexCapacity, one);
  *vertexCount = vertices;
  *indexCount = indexCapacity;
  return built;
}

bool DistanceFromEyeGreater(CPresentCreature* a, CPresentCreature* b) {
  const EvVector3 pa = a->GetBodyPos(1.0f, true), pb = b->GetBodyPos(1.0f, true);
  const float dxa = pa.x - s_vHudEye.x, dya = pa.y - s_vHudEye.y, dza = pa.z - s_vHudEye.z;
  const float dxb = pb.x - s_vHudEye.x, dyb = pb.y - s_vHudEye.y, dzb = pb.z - s_vHudEye.z;
  return dxa * dxa + dya * dya + dza * dza > dxb * dxb + dyb * dyb + dzb * dzb;
}

// The actor engine's statistics, among the device's debug-text lines.
void RenderActorStats(ev_graph::EvgDevice* device) {
  if (EvEngineActor* actors = EvEngineActor_Get()) actors->PrintStats(device);
}

void ShutdownAndDelete(CPresentCreature* creature) {
  creature->Shutdown(0);
  delete creature;
}

const EvClassHandlerEntry kPresentHandlers[] = {
    {&g_evProcTimerStart, EV_HANDLER(&CPresent::OnProcTimerStart)},
    {&g_evProcTimerTick, EV_HANDLER(&CPresent::OnProcTimerTick)},
    {&g_evProcTimerEnd, EV_HANDLER(&CPresent::OnProcTimerEnd)},
    {nullptr, EvEventHandler{}},
};

}  // namespace

EV_OBJECT_IMPLEMENT(CPresent, ev_base::EvObject, 0, kPresentHandlers)

bool CPresent::s_bStat = false;

// ---- module state shared with the other files of the present system --------------

namespace present_detail {

uint32_t g_dwTargetMark = 0;
std::set<uint32_t> g_setAreaMark;
int32_t g_nOnlyShowNpc = 0;
int32_t g_nOnlyShowNpcLast = 0;

ev_base::EvLog* Log() {
  ev_base::EvLog* root = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr;
  return root ? root->GetChild("Present").Get() : nullptr;
}

void LogProcessError(const char* expression, int line, const char* function) {
  if (ev_base::EvLog* log = Log()) log->Error("LOG_PROCESS_ERROR(%s) at line %d in %s", expression, line, function);
}

void Broadcast1(const EvEvent* event, const EvArg& arg) {
  if (g_pEvBase && GetEventBroadcast()) GetEventBroadcast()->BroadcastEvent1(event, arg);
}

bool UserSceneDrawsNoShadows(const CGameCreature* user) {
  const CGameScene* scene = user ? user->GetScene() : nullptr;
  return scene && scene->GetSceneType() == CGameScene::SCENE_TYPE_NO_SHADOW;
}

bool ScaleMarkToModel(CPresentCreature* creature, const char* effect) {
  if (!creature->m_pModel) return false;
  const CPresentCreature::SEffectData mark = creature->GetEffect(effect, 0);
  const float r = creature->m_pModel->modelRadius / 20.0f;
  if (mark.pGraph) mark.pGraph->SetScale(r, r, 1.0f);
  return true;
}

}  // namespace present_detail

using present_detail::LogProcessError;

void GetPresentHudAxes(EvVector3& right, EvVector3& down) {
  right = s_vHudRight;
  down = s_vHudDown;
}

// ---- construction ------------------------------------------------------------------

CPresent::CPresent()
    : m_nMouseX(0),
      m_nMouseY(0),
      m_bShowCreatureHud(1),
      m_bFaceCamera(0),
      m_pScene(nullptr),
      m_pSceneMinimap(nullptr),
      m_pMouseOnCre(nullptr),
      m_dwHitTestTimer(0),
      m_dwDragMouseTimer(0),
      m_nShadowLevel(1),
      m_nViewDistance(0),
      m_pUserSettings(nullptr) {
  present_detail::ClearWalkState();
}

CPresent::~CPresent() {
  for (auto& entry : m_mapPresentCre) delete entry.second;
}

CPresent* GetPresent() {
  static CPresent s_present;
  return &s_present;
}

// ---- Init and Shutdown ---------------------------------------------------------------

int32_t CPresent::Init(ev_base::EvIni* userSettings, ev_base::EvIni* specialSettings) {
  static const char kMethod[] = "CPresent::Init";
  bool loadResourceFlag = false, dynamicNumberInitFlag = false, cameraInitFlag = false;
  bool cacheInitFlag = false, userOperationInitFlag = false, presentEventInitFlag = false;
  m_pUserSettings = userSettings;

  // 1. The folders the actor engine looks the game's objects up in; a folder
  // already known for its kind is not added twice.
  if (EvEngineActor* actors = EvEngineActor_Get()) {
    static const struct {
      const char* prefix;
      int type;
    } kSearchPaths[] = {
        {"model\\actor\\", EV_DATA_ACTOR},    {"model\\material\\", EV_DATA_MATERIAL_LIB},
        {"model\\effect\\", EV_DATA_EFFECT},  {"model\\actor\\", EV_DATA_SKIN},
        {"scene\\actor\\", EV_DATA_ACTOR},    {"scene\\material\\", EV_DATA_MATERIAL_LIB},
        {"scene\\effect\\", EV_DATA_EFFECT},
    };
    for (const auto& path : kSearchPaths) {
      const std::vector<std::string>& known = actors->GetSearchPaths(path.type);
      if (std::find(known.begin(), known.end(), path.prefix) == known.end())
        actors->AddSearchPath(path.prefix, path.type);
    }
  }

  do {
    // 2.-7. The tables and the single helpers, each undone on failure.
    if (!_LoadResource()) {
      LogProcessError("nLoadResourceFlag", __LINE__, kMethod);
      break;
    }
    loadResourceFlag = true;
    CGameClient* client = GetGameClient();
    GetDynamicNumber()->m_pUserSettings = userSettings;
    if (!GetDynamicNumber()->Init(specialSettings, client ? client->GetDevice() : nullptr)) {
      LogProcessError("nDynamicNumberInitFlag", __LINE__, kMethod);
      break;
    }
    dynamicNumberInitFlag = true;
    if (!GetCamera()->Init(this)) {
      LogProcessError("nCameraInitFlag", __LINE__, kMethod);
      break;
    }
    cameraInitFlag = true;
    if (!GetPresentCache()->Init(0)) {
      LogProcessError("nCacheInitFlag", __LINE__, kMethod);
      break;
    }
    cacheInitFlag = true;
    if (!GetUserOperation()->Init(this)) {
      LogProcessError("nUserOperationInitFlag", __LINE__, kMethod);
      break;
    }
    userOperationInitFlag = true;
    if (!GetPresentEvent()->Init(this)) {
      LogProcessError("nPresentEventInitFlag", __LINE__, kMethod);
      break;
    }
    presentEventInitFlag = true;

    // 8. The minimap, with the two settings files and its mask.
    if (!m_pSceneMinimap) m_pSceneMinimap = new CSceneMinimap();
    m_pSceneMinimap->Init(specialSettings ? specialSettings : (client ? &client->GetSpecialSettings() : nullptr));
    m_pSceneMinimap->SetMask("minimap/minimapmask.tga", 0.0f, 0.0f, 1.0f, 1.0f);

    // 9. The hit-test and drag timers.
    m_dwHitTestTimer = EvSetTimer(HIT_TEST_TIMER_MS, -1, this, HIT_TEST_TIMER_VALUE);
    if (!m_dwHitTestTimer) {
      LogProcessError("m_dwHitTestTimer", __LINE__, kMethod);
      break;
    }
    m_dwDragMouseTimer = EvSetTimer(DRAG_TIMER_MS, -1, this, DRAG_TIMER_VALUE);
    if (!m_dwDragMouseTimer) {
      LogProcessError("m_dwDragMouseTimer", __LINE__, kMethod);
      break;
    }

    // 10. The container of the widgets picks go through.
    if (!s_pUnpickUiWidgetContainer) {
      s_pUnpickUiWidgetContainer = new ui::EvUiWidgetContainer();
      s_pUnpickUiWidgetContainer->AddRef();
    }

    // 11. The actor engine's ground provider.
    if (EvEngineActor* actors = EvEngineActor_Get()) actors->m_pfnGroundHook = &GroundMeshProvider;

    // 12. The events the present system follows.
    if (g_pEvBase) {
      if (ev_base::EvEventBroadcast* broadcast = GetEventBroadcast()) {
        const struct {
          const EvEvent* event;
          EvEventHandler handler;
        } kSubscriptions[] = {
            {&g_evCreEnterScene, EV_HANDLER(&CPresent::Event_CreatureEnterScene)},
            {&g_evCreLeaveScene, EV_HANDLER(&CPresent::Event_CreatureLeaveScene)},
            {&g_evMouse, EV_HANDLER(&CPresent::Event_Mouse)},
            {&g_evCreActionBegin, EV_HANDLER(&CPresent::Event_ActionBegin)},
            {&g_evCreActionEnd, EV_HANDLER(&CPresent::Event_ActionEnd)},
            {&g_evReleaseDamageList, EV_HANDLER(&CPresent::Event_SkillDamageList)},
            {&g_evCreShowAttribChanged, EV_HANDLER(&CPresent::Event_CreShowAttribChanged)},
            {&g_evPresentBloodRefresh, EV_HANDLER(&CPresent::Event_PresentBloodRefresh)},
            {&g_evCreDie, EV_HANDLER(&CPresent::Event_CreatureDie)},
            {&g_evCreRevive, EV_HANDLER(&CPresent::Event_CreatureRevive)},
            {&g_evConfigChange, EV_HANDLER(&CPresent::Event_ConfigChange)},
            {&g_evCreModelChanged, EV_HANDLER(&CPresent::Event_CreatureModelChanged)},
            {&g_evCreatureDataChange, EV_HANDLER(&CPresent::Event_CreatureDataChange)},
            {&g_evSkillBuffAdded, EV_HANDLER(&CPresent::Event_SkillBuffAdded)},
            {&g_evSkillBuffRemoved, EV_HANDLER(&CPresent::Event_SkillBuffRemoved)},
            {&g_evTargetCreature, EV_HANDLER(&CPresent::Event_TargetCreature)},
            {&g_evClearTarget, EV_HANDLER(&CPresent::Event_ClearTarget)},
            {&g_evAddMapNote, EV_HANDLER(&CPresent::Event_AddMapNote)},
            {&g_evClearAllMapNote, EV_HANDLER(&CPresent::Event_ClearAllMapNote)},
            {&g_evOnlyShowNpc, EV_HANDLER(&CPresent::Event_OnlyShowNpc)},
            {&g_evReturnToSelChar, EV_HANDLER(&CPresent::Event_ReturnToSelChar)},
        };
        for (const auto& subscription : kSubscriptions) broadcast->Subscribe(subscription.event, this, subscription.handler);
      }
    }

    // 13. The console command.
    if (g_pEvBase) {
      if (ev_base::EvCommandMgrInst* commands = g_pEvBase->GetCommandMgr()) {
        commands->RegisterCommand("present", &CPresent::OnConsolePresent, "present", 0);
        commands->RegisterCommand("net_stat", &CPresent::OnConsoleNetStat, "net_stat", 0);
      }
    }
    return 1;
  } while (false);

  // Failure: undo, newest first, what was made.
  if (s_pUnpickUiWidgetContainer) {
    s_pUnpickUiWidgetContainer->Release();
    s_pUnpickUiWidgetContainer = nullptr;
  }
  if (m_dwHitTestTimer) EvKillTimer(m_dwHitTestTimer);
  if (m_dwDragMouseTimer) EvKillTimer(m_dwDragMouseTimer);
  m_dwHitTestTimer = m_dwDragMouseTimer = 0;
  if (m_pSceneMinimap) {
    delete m_pSceneMinimap;
    m_pSceneMinimap = nullptr;
  }
  if (presentEventInitFlag) GetPresentEvent()->Shutdown();
  if (userOperationInitFlag) GetUserOperation()->Shutdown();
  if (cacheInitFlag) GetPresentCache()->Shutdown(0);
  if (cameraInitFlag) GetCamera()->Shutdown();
  if (dynamicNumberInitFlag) GetDynamicNumber()->Clear();
  if (loadResourceFlag) _ClearRideTable();
  return 0;
}

int32_t CPresent::Shutdown() {
  if (s_pUnpickUiWidgetContainer) {
    s_pUnpickUiWidgetContainer->Release();
    s_pUnpickUiWidgetContainer = nullptr;
  }
  if (m_dwHitTestTimer) EvKillTimer(m_dwHitTestTimer);
  if (m_dwDragMouseTimer) EvKillTimer(m_dwDragMouseTimer);
  m_dwHitTestTimer = m_dwDragMouseTimer = 0;
  m_mapDelayedDamage.clear();
  m_mapDelayedDie.clear();
  GetPresentEvent()->Shutdown();
  GetUserOperation()->Shutdown();
  GetPresentCache()->Shutdown(0);
  GetCamera()->Shutdown();
  GetDynamicNumber()->Clear();
  _ClearRideTable();
  delete m_pSceneMinimap;
  m_pSceneMinimap = nullptr;
  // The map may hold the creature under the mouse: it goes with the rest.
  m_pMouseOnCre = nullptr;
  _DeleteAllCreatures();
  _ReleaseInstances();
  present_detail::ClearWalkKeys();
  CSceneMinimap::ReleaseData();
  ReleaseHudWidgetPools();
  if (EvEngineActor* actors = EvEngineActor_Get()) {
    if (actors->m_pfnGroundHook == &GroundMeshProvider) actors->m_pfnGroundHook = nullptr;
  }
  m_pUserSettings = nullptr;
  return 1;
}

int32_t CPresent::_LoadResource() { return GetPresentTables()._LoadResource(); }

void CPresent::_ClearRideTable() { GetPresentTables()._ClearRideTable(); }

void CPresent::_DeleteAllCreatures() {
  for (auto it = m_mapPresentCre.begin(); it != m_mapPresentCre.end(); it = m_mapPresentCre.erase(it))
    ShutdownAndDelete(it->second);
}

void CPresent::_ReleaseInstances() {
  EvEngineActor* actors = EvEngineActor_Get();
  for (EV_ObjectInst* instance : m_vecReleaseInstance) {
    if (actors && instance) actors->DestroyInstance(instance);
  }
  m_vecReleaseInstance.clear();
}

// ---- frame -------------------------------------------------------------------------

int32_t CPresent::Tick(uint32_t elapsedMs) {
  CGameUser* user = GetUser();
  if (!m_pScene || !user) return 1;
  TslObjModel::BeginFrame();
  _CameraTick(elapsedMs);
  m_pScene->UpdateWater(elapsedMs);
  m_pScene->TickAmbientSound(elapsedMs);
  for (auto it = m_mapPresentCre.begin(); it != m_mapPresentCre.end();) {
    CPresentCreature* creature = it->second;
    creature->Tick(elapsedMs);
    if (creature->IsFinished()) {
      if (m_pMouseOnCre == creature) m_pMouseOnCre = nullptr;
      ShutdownAndDelete(creature);
      it = m_mapPresentCre.erase(it);
    } else {
      ++it;
    }
  }
  m_pScene->Tick(elapsedMs);
  _TickDelayed();
  GetDynamicNumber()->Tick(elapsedMs);
  GetUserOperation()->Tick(elapsedMs);
  _TickAreaMarks();
  if (m_pSceneMinimap) m_pSceneMinimap->Tick();
  if (m_bFaceCamera && GetUser()) {
    CGameClient* client = GetGameClient();
    if (client) {
      EvVector3 origin, direction;
      client->GetCamera().GetCenterRay(origin, direction);
      direction.Normalize();
      user->FaceTo(user->m_position.x + direction.x, user->m_position.y + direction.y);
    }
  }
  EvVector3 walkTo;
  if (_GetWalkPos(walkTo)) GetUserOperation()->UserMoveTo(walkTo.x, walkTo.y, 0);
  return 1;
}

int32_t CPresent::_CameraTick(uint32_t elapsedMs) {
  if (!m_pScene) {
    LogProcessError("m_pScene", __LINE__, "CPresent::_CameraTick");
    return 0;
  }
  CGameUser* controlled = GetUser2();
  if (controlled) {
    const EvVector3 pos = controlled->m_position;
    m_pScene->UpdateViewer(EvVector3(pos.x, pos.y, 0.0f));
    EvVector3 focus(pos.x, pos.y, pos.z);
    bool placed = true;
    // A flyer is looked at where it flies, whatever route (if any) it took.
    if (controlled->m_airValue == 0) {
      float height = 0.0f;
      if (m_pScene->GetGroundHeight(pos.x, pos.y, height, true)) focus.z = height;
      else placed = false;
    }
    if (placed) {
      GetCamera()->Tick(elapsedMs, focus);
      m_pScene->UpdateListener(focus);
    }
  }
  return 1;
}


void CPresent::Render(ev_graph::EvgDevice* device) {
  if (!device) {
    LogProcessError("pDevice", __LINE__, "CPresent::Render");
    return;
  }
  if (!m_pScene || !GetUser() || !GetPresentRenderScene()) return;
  ev_base::EvCamera* camera = device->GetCamera();
  m_pScene->SetDraw(true);
  m_pScene->Render(camera, device, 2);
  m_pScene->Render(camera, device, 1);

  if (m_bShowCreatureHud) {
    s_lstHudDraw.clear();
    for (auto& entry : m_mapPresentCre) {
      CPresentCreature* creature = entry.second;
      if (!creature->m_pHud) continue;
      const EvVector3 pos = creature->GetBodyPos(1.0f, true);
      creature->m_pHud->m_afPos[0] = pos.x;
      creature->m_pHud->m_afPos[1] = pos.y;
      creature->m_pHud->m_afPos[2] = pos.z;
      s_lstHudDraw.push_back(creature);
    }
    if (camera) {
      s_vHudRight = camera->m_vRight;
      s_vHudDown = EvVector3(-camera->m_vUp.x, -camera->m_vUp.y, -camera->m_vUp.z);
      s_vHudEye = camera->m_vPosition;
    }
    std::stable_sort(s_lstHudDraw.begin(), s_lstHudDraw.end(), &DistanceFromEyeGreater);
    ui::IUiRenderDevice* uiDevice = ui::EvUiGetDesktop().GetRenderDevice();
    ui::IUiFontManager* fonts = ui::EvUiGetDesktop().GetFontManager();
    if (uiDevice) uiDevice->BeginRender();
    for (CPresentCreature* creature : s_lstHudDraw) creature->m_pHud->Render(camera, device, 3);
    if (fonts) fonts->FlushAll();
    if (uiDevice) uiDevice->EndRender();
  } else {
    for (auto& entry : m_mapPresentCre) {
      if (entry.second->m_pHud) entry.second->m_pHud->Hide();
    }
  }

  GetDynamicNumber()->Render(device);
  if (CGameSystemOrderClt* orders = FindGsOrderClt()) orders->RenderLinks(device, 3);
  if (s_bStat) RenderActorStats(device);
  // Counted down from 6 at start and after each call: the 7th, 14th, 21st ...
  // drawn frame makes it.
  if (--s_nFrameCounter < 0) {
    TslSceneGraph::PeriodicCall();
    s_nFrameCounter = 6;
  }
}

// ---- scene and creatures -------------------------------------------------------------

int32_t CPresent::SetScene(CPresentScene* scene) {
  if (!scene) {
    if (m_pMouseOnCre) {
      if (!m_pMouseOnCre->m_pGameCre) {
        LogProcessError("pGameCre", __LINE__, "CPresent::SetScene");
        return 0;
      }
      if (g_pEvBase && GetEventBroadcast())
        GetEventBroadcast()->BroadcastEvent1(&g_evMouseMoveLeaveCre, EvArg('p', m_pMouseOnCre->m_pGameCre));
      m_pMouseOnCre = nullptr;
    }
    present_detail::g_dwTargetMark = 0;
    present_detail::g_setAreaMark.clear();
    // Held damage and deaths go with the creatures they wait for: a creature
    // of the same id in the next scene (the player above all) must not show them.
    m_mapDelayedDamage.clear();
    m_mapDelayedDie.clear();
    _DeleteAllCreatures();
    _ReleaseInstances();
  }
  m_pScene = scene;
  if (m_pScene) {
    m_pScene->SetDraw(true);
    _ApplyViewDistance();
  }
  return 1;
}

CPresentCreature* CPresent::FindPresentCreature(uint32_t id) {
  if (id == 0) return nullptr;
  auto it = m_mapPresentCre.find(id);
  if (it == m_mapPresentCre.end()) return nullptr;
  CPresentCreature* pRetPresentCre = it->second;
  EV_ASSERT(pRetPresentCre);
  return pRetPresentCre;
}

bool CPresent::IsInFrontOfCamera(const EvVector3& point) {
  CGameClient* client = GetGameClient();
  if (!client) return false;
  const ev_base::EvCamera& camera = client->GetCamera();
  EvVector3 origin, direction;
  camera.GetCenterRay(origin, direction);
  const float dx = point.x - camera.m_vPosition.x, dy = point.y - camera.m_vPosition.y,
              dz = point.z - camera.m_vPosition.z;
  return dx * direction.x + dy * direction.y + dz * direction.z > 0.0f;
}

void CPresent::CollectDrawCreatures() {
  if (!m_pScene || !GetPresentRenderCreature()) return;
  CGameUser* user = GetUser();
  CGameUser* controlled = GetUser2();
  const bool onlyNpc = present_detail::g_nOnlyShowNpc != 0;
  const bool wasOnlyNpc = present_detail::g_nOnlyShowNpcLast != 0;
  for (auto& entry : m_mapPresentCre) {
    CPresentCreature* pPresentCre = entry.second;
    EV_ASSERT(pPresentCre->GetActor());
    if (!IsInFrontOfCamera(pPresentCre->m_vPos)) continue;
    CGameCreature* gameCre = pPresentCre->m_pGameCre;
    if (onlyNpc) {
      if (!gameCre) continue;
      const bool otherPlayer = gameCre->IsUser() && gameCre != user;
      const bool otherPet = gameCre->IsUserPet() && gameCre->GetOwner() != user;
      if (otherPlayer || otherPet) {
        if (pPresentCre->m_pHud) pPresentCre->m_pHud->Hide();
        continue;
      }
    } else if (wasOnlyNpc && pPresentCre->m_pHud) {
      pPresentCre->m_pHud->Show();
    }
    m_pScene->AddToDrawList(pPresentCre->m_vPos, pPresentCre, gameCre && gameCre == controlled);
  }
  present_detail::g_nOnlyShowNpcLast = present_detail::g_nOnlyShowNpc;
}

void CPresent::Event_CreatureEnterScene(CGameCreature* pGameCre, void* pScene) {
  static const char kMethod[] = "CPresent::Event_CreatureEnterScene";
  if (!pGameCre) return LogProcessError("pGameCre", __LINE__, kMethod);
  if (!pScene) return LogProcessError("pScene", __LINE__, kMethod);
  if (!m_pScene) return LogProcessError("m_pScene", __LINE__, kMethod);
  CPresentCreature* pPresentCre = nullptr;
  if (pGameCre->IsUser()) pPresentCre = new CPresentUser();
  else pPresentCre = new CPresentNpc();
  if (!pPresentCre->Init(this, m_pScene, pGameCre)) {
    LogProcessError("nPresentCreInitFlag", __LINE__, kMethod);
    delete pPresentCre;
    return;
  }
  const uint32_t id = static_cast<uint32_t>(pGameCre->GetObjectId());
  auto it = m_mapPresentCre.find(id);
  if (it != m_mapPresentCre.end()) {
    CPresentCreature* old = it->second;
    if (m_pMouseOnCre == old) m_pMouseOnCre = nullptr;
    ShutdownAndDelete(old);
    it->second = pPresentCre;
    return;
  }
  const bool inserted = m_mapPresentCre.insert(std::make_pair(id, pPresentCre)).second;
  if (!inserted) EvAssertFailed("pairRet.second", __FILE__, __LINE__);
}

void CPresent::Event_CreatureLeaveScene(CGameCreature* pGameCre, void* pScene) {
  static const char kMethod[] = "CPresent::Event_CreatureLeaveScene";
  if (!m_pScene) return;
  if (!pScene) return LogProcessError("pScene", __LINE__, kMethod);
  if (!pGameCre) return LogProcessError("pGameCre", __LINE__, kMethod);
  CPresentCreature* creature = FindPresentCreature(static_cast<uint32_t>(pGameCre->GetObjectId()));
  if (!creature || !creature->m_bActive) return;
  if (creature == m_pMouseOnCre) {
    creature->RemoveEffect("eff_point", 0);
    if (g_pEvBase && GetEventBroadcast())
      GetEventBroadcast()->BroadcastEvent1(&g_evMouseMoveLeaveCre, EvArg('p', pGameCre));
    m_pMouseOnCre = nullptr;
  }
  if (present_detail::g_dwTargetMark == creature->m_dwCreatureId) {
    creature->RemoveEffect("eff_pitch", 0);
    present_detail::g_dwTargetMark = 0;
  }
  creature->RemoveEffect("eff_point", 0);
  present_detail::g_setAreaMark.erase(creature->m_dwCreatureId);
  creature->SetShow(false);
}
