// The present scene's life, effects, ground cursor, scene objects, tick and
// drawing; the area bookkeeping is in present_scene_area.cpp.
#include "present/present_scene.h"

#include <new>

#include "actor/actor_sys.h"
#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_log.h"
#include "base/core/ev_memory.h"
#include "base/math/evm_matrix.h"
#include "base/math/evm_vertex.h"
#include "graph/evg_device.h"
#include "graph/evg_graph.h"
#include "present/present_scene_creature.h"
#include "present/present_scene_log.h"
#include "audio/ev_music.h"
#include "present/scene_object.h"
#include "present/present.h"
#include "present/present_damage.h"
#include "shared/gs_scene/gs_scene.h"
#include "shared/gs_scene/scene_area.h"

EvEvent g_evUserLeaveArea("UserLeaveArea", "p", ED_LOCAL);
EvEvent g_evUserEnterArea("UserEnterArea", "p", ED_LOCAL);
EvEvent g_evWalkBlock("WalkBlock", "iiip", ED_LOCAL);

EV_OBJECT_IMPLEMENT(CSceneEffect, TslObjAgentShadow, 0, nullptr)
EV_OBJECT_IMPLEMENT(CPresentScene, TslSceneGraph, 0, nullptr)
EV_OBJECT_IMPLEMENT(CPresentSceneMgr, TslSceneGraphMgr, 0, nullptr)

namespace {

const char* const kEffectPose = "effect";
const EvVector3 kDefaultFacing(0.0f, 1.0f, 0.0f);
const EvVector3 kUp(0.0f, 0.0f, 1.0f);
// The walk-block overlay's boxes: half extents, height above the ground, and
// the height used where there is no ground.
const EvVector3 kBlockBoxHalf(5.0f, 5.0f, 2.0f);
const float kBlockBoxRaise = 10.0f;
const float kBlockBoxNoGround = 600.0f;

void DestroyInstance(EV_ActorInstance*& instance) {
  if (!instance) return;
  if (EvEngineActor* engine = EvEngineActor_Get()) engine->DestroyInstance(instance);
  instance = nullptr;
}

// A new actor instance of the named file, or null.
EV_ActorInstance* CreateActorInstance(const char* name) {
  EvEngineActor* engine = EvEngineActor_Get();
  if (!engine) return nullptr;
  EV_ObjectInst* made = engine->CreateInstance(EV_DATA_ACTOR, name);
  EV_ActorInstance* instance = dynamic_cast<EV_ActorInstance*>(made);
  if (made && !instance) engine->DestroyInstance(made);
  return instance;
}

// Identity, moved to the point, looking along the direction with z up.
void Place(EV_ActorInstance* instance, const EvVector3& position, const EvVector3& direction) {
  EvMatrix43_Orient(instance->GetPlacementMatrix(), position, &direction, &kUp, EvVector3(1.0f, 1.0f, 1.0f));
}

}  // namespace

ev_base::EvLog* PresentSceneLog() {
  ev_base::EvLog* root = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr;
  return root ? root->GetChild("Present").Get() : nullptr;
}

void PresentSceneLogError(const char* expression, int line, const char* function) {
  if (ev_base::EvLog* log = PresentSceneLog()) log->Error("LOG_PROCESS_ERROR(%s) at line %d in %s\n", expression, line, function);
}

// ---- CSceneEffect ------------------------------------------------------------------

CSceneEffect::CSceneEffect() : m_nId(0), m_pGraph(nullptr), m_vPos(0, 0, 0), m_vDir(kDefaultFacing) {}

CSceneEffect::~CSceneEffect() {}

void CSceneEffect::Draw(const ev_base::EvCamera*, ev_graph::EvgDevice* device, uint32_t passFlags) {
  Render(device, passFlags);
}

void CSceneEffect::Render(ev_graph::EvgDevice* device, uint32_t pass) {
  if (m_pGraph && device) m_pGraph->Render(device, static_cast<int>(pass));
}

// ---- CPresentSceneMgr --------------------------------------------------------------

CPresentSceneMgr::CPresentSceneMgr() {}
CPresentSceneMgr::~CPresentSceneMgr() {}

TslScene* CPresentSceneMgr::CreateSceneObject() { return new (std::nothrow) CPresentScene(); }

// ---- CPresentScene: life -----------------------------------------------------------

CPresentScene::CPresentScene()
    : m_pSceneAreaMgr(nullptr), m_pPkAreaMgr(nullptr), m_pPresent(nullptr), m_nNextEffectId(0), m_dwLoadTime(0) {}

CPresentScene::~CPresentScene() {
  EvFree(m_WalkBlock.grid);
  m_WalkBlock.grid = nullptr;
  // Close has released the effects' instances; a scene never closed still
  // must not leave its own objects behind.
  for (auto& entry : m_mapEffect) delete entry.second;
  m_mapEffect.clear();
  for (CSceneObject* object : m_lstSceneObj) delete object;
  m_lstSceneObj.clear();
  ReleaseAreaManagers();
}

bool CPresentScene::OnInit() {
  if (!TslSceneGraph::OnInit()) return false;
  m_bSky = 1;
  m_bFocusOcclusion = 1;
  m_pPresent = ::GetPresent();
  ev_base::EvEventBroadcast* events = EvGetBase() ? EvGetBase()->GetEventBroadcast() : nullptr;
  if (events && events->IsInitialized()) {
    events->Subscribe(&g_evWalkBlock, this, EV_HANDLER(&CPresentScene::SetWalkBlock));
    events->Subscribe(&g_evMusicFinished, this, EV_HANDLER(&CPresentScene::OnMusicFinished));
  }
  return true;
}

void CPresentScene::ReleaseAreaManagers() {
  if (m_pSceneAreaMgr) {
    m_pSceneAreaMgr->Unload();
    delete m_pSceneAreaMgr;
    m_pSceneAreaMgr = nullptr;
  }
  if (m_pPkAreaMgr) {
    m_pPkAreaMgr->Unload();
    delete m_pPkAreaMgr;
    m_pPkAreaMgr = nullptr;
  }
  m_pCurArea = m_pLastEnterArea = nullptr;
}

void CPresentScene::OnClose() {
  // A scene that was never opened has nothing of ours to give back; its
  // graph still closes.
  if (!m_pPresent) PresentSceneLogError("m_pPresent", __LINE__, "CPresentScene::Close");
  ReleaseAreaManagers();
  ReleaseMouseEffect();
  RemoveAllEffects();
  for (CSceneObject* object : m_lstSceneObj) {
    object->Shutdown(0);
    RemoveFromDrawList(object);
    delete object;
  }
  m_lstSceneObj.clear();
  TslSceneGraph::OnClose();
}

void CPresentScene::OnLoaded() {
  TslSceneGraph::OnLoaded();
  if (m_pSceneAreaMgr || m_pPkAreaMgr) {
    PresentSceneLogError("m_pSceneAreaMgr==NULL", __LINE__, "CPresentScene::OnLoaded");
    return;
  }
  // The areas come from the scene system's table: without it, none.
  if (FindGsScene()) {
    InstallPresentAreaReader();
    m_pSceneAreaMgr = new CSceneAreaMgr();
    m_pPkAreaMgr = new CPkAreaMgr();
    m_pSceneAreaMgr->Load(this);
    m_pPkAreaMgr->Load(this);
  }
  m_dwLoadTime = EvNowTime;
}

// ---- scene effects ---------------------------------------------------------------

uint32_t CPresentScene::AddEffect(const char* name, int32_t loop, const EvVector3& position,
                                  const EvVector3& facing, bool replace) {
  static const char* const kFunc = "CPresentScene::AddEffect";
  if (!name) {
    PresentSceneLogError("effect", __LINE__, kFunc);
    return 0;
  }
  if (replace) RemoveEffect(name, 0);
  EV_ActorInstance* instance = CreateActorInstance(name);
  if (!instance) {
    if (ev_base::EvLog* log = PresentSceneLog()) log->Error("Can not find the effect %s.\n", name);
    PresentSceneLogError("false", __LINE__, kFunc);
    return 0;
  }
  if (!instance->Create(EvGraph_GetDevice(), nullptr)) {
    PresentSceneLogError("nRetCode", __LINE__, kFunc);
    DestroyInstance(instance);
    return 0;
  }
  instance->SetPoseNotify(this);
  instance->PlayPose(kEffectPose, loop != 0, 1.0f, false, false, false);
  CSceneEffect* effect = new (std::nothrow) CSceneEffect();
  if (!effect) {
    PresentSceneLogError("pSceneEffect", __LINE__, kFunc);
    DestroyInstance(instance);
    return 0;
  }
  effect->m_pGraph = instance;
  effect->m_vPos = position;
  // A facing with no direction to take (zero, too short, not finite) has
  // none to look along; it faces the default way.
  EvVector3 along = facing;
  effect->m_vDir = EvVector3_TryNormalize(along) ? along : kDefaultFacing;
  effect->SetPosition(position.x, position.y, position.z);
  effect->SetScene(this);
  uint32_t id = m_nNextEffectId + 1;
  if (id == 0) id = 1;
  m_nNextEffectId = id;
  effect->m_nId = id;
  m_mapEffect.insert(EffectMap::value_type(name, effect));
  return id;
}

CSceneEffect* CPresentScene::GetEffect(const char* name, uint32_t id) {
  if (!name) {
    PresentSceneLogError("effect", __LINE__, "CPresentScene::GetEffect");
    return nullptr;
  }
  auto range = m_mapEffect.equal_range(name);
  for (auto it = range.first; it != range.second; ++it)
    if (it->second->m_nId == id) return it->second;
  return nullptr;
}

int32_t CPresentScene::ShutdownEffect(const char* name, uint32_t id) {
  if (!name) {
    PresentSceneLogError("effect", __LINE__, "CPresentScene::ShutdownEffect");
    return 0;
  }
  auto range = m_mapEffect.equal_range(name);
  if (range.first == range.second) return 0;
  for (auto it = range.first; it != range.second; ++it) {
    if (id != 0 && it->second->m_nId != id) continue;
    EV_ActorInstance* instance = it->second->m_pGraph;
    if (instance && !instance->IsShuttingDown()) instance->Shutdown();
  }
  return 1;
}

void CPresentScene::DestroyEffect(CSceneEffect* effect) {
  RemoveFromDrawList(effect);
  DestroyInstance(effect->m_pGraph);
  delete effect;
}

int32_t CPresentScene::RemoveEffect(const char* name, uint32_t id) {
  if (!name) {
    PresentSceneLogError("effect", __LINE__, "CPresentScene::RemoveEffect");
    return 0;
  }
  auto range = m_mapEffect.equal_range(name);
  if (range.first == range.second) return 0;
  for (auto it = range.first; it != range.second;) {
    if (id != 0 && it->second->m_nId != id) {
      ++it;
      continue;
    }
    DestroyEffect(it->second);
    it = m_mapEffect.erase(it);
  }
  return 1;
}

int32_t CPresentScene::RemoveAllEffects() {
  for (auto& entry : m_mapEffect) DestroyEffect(entry.second);
  m_mapEffect.clear();
  return 1;
}

// ---- the ground cursor -----------------------------------------------------------

int32_t CPresentScene::AddMouseEffect(const char* name, int32_t length, int32_t baseLength) {
  static const char* const kFunc = "CPresentScene::AddMouseEffect";
  if (!name) {
    PresentSceneLogError("effect", __LINE__, kFunc);
    return 0;
  }
  if (m_MouseEffect.pMouseEff && m_MouseEffect.m_strMouseEff == name) return 1;
  ReleaseMouseEffect();
  const char* failed = nullptr;
  int line = 0;
  EV_ActorInstance* instance = CreateActorInstance(name);
  m_MouseEffect.pMouseEff = instance;
  if (!instance) {
    failed = "m_MouseEffect.pMouseEff";
    line = __LINE__;
  } else if (!instance->Create(EvGraph_GetDevice(), nullptr) ||
             !instance->PlayPose(kEffectPose, true, 1.0f, false, false, false)) {
    failed = "nRetCode";
    line = __LINE__;
  } else if (baseLength == 0) {
    failed = "nOrignalLength";
    line = __LINE__;
  }
  if (failed) {
    PresentSceneLogError(failed, line, kFunc);
    ReleaseMouseEffect();
    return 0;
  }
  m_MouseEffect.m_strMouseEff = name;
  const float s = static_cast<float>(length) / static_cast<float>(baseLength);
  instance->SetScale(s, s, 1.0f);
  return 1;
}

int32_t CPresentScene::ReleaseMouseEffect() {
  DestroyInstance(m_MouseEffect.pMouseEff);
  m_MouseEffect.m_strMouseEff.clear();
  return 1;
}

// ---- scene objects ---------------------------------------------------------------

int32_t CPresentScene::AddSceneObject(CSceneObject* object) {
  // Only a live object is kept; the caller disposes of one refused.
  if (!object || !object->m_nActiveFlag) return 0;
  object->SetScene(this);
  m_lstSceneObj.push_back(object);
  return 1;
}

// ---- per frame -------------------------------------------------------------------

int32_t CPresentScene::Tick(uint32_t dt) {
  static const char* const kFunc = "CPresentScene::Tick";
  // Shared by every scene: only one is shown at a time.
  static uint32_t s_nAreaTick = 0;
  static uint32_t s_nPkTick = 0;
  if (!m_pPresent) {
    PresentSceneLogError("m_pPresent", __LINE__, kFunc);
    return 0;
  }
  CGameCreature* pCtrlCre = PresentSceneCtrlCre();
  if (!pCtrlCre) {
    PresentSceneLogError("pCtrlCre", __LINE__, kFunc);
    return 0;
  }

  if (EvNowTime <= m_dwLoadTime + LOAD_WINDOW_SECONDS)
    TslObjModel::SetLoadLimit(SCENE_MODEL_LOAD_UNLIMITED);
  else
    TslObjModel::SetLoadLimit(GetSceneModelLoadBudget());

  PlaceEffects();

  const CPresentFrameClock frameClock;
  for (auto it = m_lstSceneObj.begin(); it != m_lstSceneObj.end();) {
    CSceneObject* object = *it;
    object->Tick(dt);
    if (object->m_nActiveFlag) {
      ++it;
      continue;
    }
    object->Shutdown(0);
    // The graph walks its draw list when it next culls.
    RemoveFromDrawList(object);
    delete object;
    it = m_lstSceneObj.erase(it);
  }

  float x = 0, y = 0;
  PresentSceneCrePosition(pCtrlCre, x, y);
  if (s_nAreaTick++ % AREA_TICKS == 0) UpdateArea(x, y);
  if (s_nPkTick++ % AREA_TICKS == 0) UpdatePkArea(pCtrlCre, x, y);

  EvVector3 point(0, 0, 0);
  if (m_MouseEffect.pMouseEff && m_pPresent->_PickGround(&point, GROUND_PICK_MASK))
    Place(m_MouseEffect.pMouseEff, point, kDefaultFacing);
  return 1;
}

void CPresentScene::PlaceEffects() {
  for (auto it = m_mapEffect.begin(); it != m_mapEffect.end();) {
    CSceneEffect* effect = it->second;
    EV_ActorInstance* instance = effect->m_pGraph;
    // An effect whose pose has ended starts to go; it is removed on a later
    // tick, once its emitters have died out.
    if (!instance->GetCurrentPose() && !instance->IsShuttingDown()) {
      instance->Shutdown();
    } else if (instance->IsShuttingDown() && instance->IsShutdownFinished()) {
      DestroyEffect(effect);
      it = m_mapEffect.erase(it);
      continue;
    }
    Place(instance, effect->m_vPos, effect->m_vDir);
    ++it;
  }
}

void CPresentScene::AfterCull(const ev_base::EvCamera*, ev_graph::EvgDevice*, uint32_t) { CollectDrawObjects(); }

void CPresentScene::CollectDrawObjects() {
  for (CSceneObject* object : m_lstSceneObj) AddToDrawList(object->m_vPos, object, false);
  for (auto& entry : m_mapEffect) AddToDrawList(entry.second->m_vPos, entry.second, false);
  if (m_pPresent) m_pPresent->CollectDrawCreatures();
}

void CPresentScene::AfterDraw(const ev_base::EvCamera*, ev_graph::EvgDevice* device, uint32_t flags, uint32_t) {
  RenderOverlay(device, flags);
}

void CPresentScene::RenderOverlay(ev_graph::EvgDevice* device, uint32_t pass) {
  if (!device) return;
  if (m_MouseEffect.pMouseEff) m_MouseEffect.pMouseEff->Render(device, static_cast<int>(pass));
  if (!m_WalkBlock.grid) return;
  EvMatrix4 identity;
  identity.SetIdentity();
  device->SetTransform(ev_graph::EVGTS_WORLD, identity);
  const int32_t r = m_WalkBlock.r;
  const int32_t side = 2 * r + 1;
  for (int32_t row = 0; row < side; ++row)
    for (int32_t col = 0; col < side; ++col) {
      if (!m_WalkBlock.grid[row * side + col]) continue;
      float x = 0, y = 0, ground = 0;
      TileToWorld(m_WalkBlock.x - r + col, m_WalkBlock.y - r + row, x, y);
      const float z = GetGroundHeight(x, y, ground, false) ? ground + kBlockBoxRaise : kBlockBoxNoGround;
      EvMatrix4 at;
      at.SetIdentity();
      at.m[12] = x;
      at.m[13] = y;
      at.m[14] = z;
      device->DrawBox(kBlockBoxHalf, at, nullptr);
    }
}

// ---- events ----------------------------------------------------------------------

void CPresentScene::SetWalkBlock(int32_t x, int32_t y, int32_t radius, uint8_t* grid) {
  EvFree(m_WalkBlock.grid);
  m_WalkBlock.x = x;
  m_WalkBlock.y = y;
  m_WalkBlock.r = radius;
  m_WalkBlock.grid = grid;
  // A radius that lays out no grid cannot be drawn from the block we were given.
  if (radius < 0 && grid) {
    EvFree(grid);
    m_WalkBlock.grid = nullptr;
    m_WalkBlock.r = 0;
  }
}

void CPresentScene::ApplyViewDistances(int32_t level) {
  if (const CGsScene* system = FindGsScene()) {
    SetViewDistances(static_cast<float>(system->GetFogNear(level)), static_cast<float>(system->GetFogFar(level)),
                     system->GetModelAlphaDistance(level), system->GetModelShowDistance(level),
                     system->GetLod0DistanceSq(level), static_cast<float>(system->GetLod1DistanceSq(level)),
                     static_cast<float>(system->GetLod2DistanceSq(level)));
  } else {
    // The tables' values for a level outside them.
    SetViewDistances(400.0f, 4000.0f, 3500, 4000, 900, 4900.0f, 14400.0f);
  }
  m_bFogOverride = 1;
  m_bDetailLevels = 1;
}
