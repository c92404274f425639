#include "gs_scene/gs_scene_clt.h"

#include <evplat/win32/kernel.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/core/ev_memory.h"
#include "client_events.h"
#include "gs_item/gs_item_clt.h"
#include "local_user.h"
#include "world_creature.h"
#include "gs_scene/scene_cache.h"
#include "scene/tslb_block.h"
#include "shared/gs_scene/scene_walk_grid.h"
#include "present/present.h"
#include "present/present_creature.h"
#include "present/present_scene.h"
#include "present/scene_minimap.h"
#include "client_expression.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_scene/scene_area.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_npc/npc_tables.h"
#include "gs_sync/gs_sync_clt.h"
#include "shared/gs_sync/sync_events.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/interactive.h"

namespace {
const EvClassHandlerEntry kSceneCltHandlers[] = {
    {&g_evSceneGetRebornPos, EV_HANDLER(&CGsSceneClt::OnSceneGetRebornPos)}, {nullptr, EvEventHandler()}};
}  // namespace
EV_OBJECT_IMPLEMENT(CGsSceneClt, CGsScene, 0, kSceneCltHandlers)

namespace {

CGsSceneClt* s_pSceneClt = nullptr;

TslSceneMgr* SceneEngine() {
  ev_base::EvEngine* engine = g_pEvBase ? g_pEvBase->FindEngine("Tessaline") : nullptr;
  if (!engine || !engine->IsKindOf(&TslSceneMgr::ms_classType)) return nullptr;
  return static_cast<TslSceneMgr*>(engine);
}

void* LoadSceneDoc(const char* file, bool option1, bool option2) {
  TslSceneMgr* engine = SceneEngine();
  if (!engine) {
    if (ev_base::EvLog* log = RootLog()) log->Error("没有初始化场景引擎\n");
    return nullptr;
  }
  return engine->LoadScene(file, option1, option2);
}

void UnloadSceneDoc(void* doc) {
  TslScene* scene = static_cast<TslScene*>(doc);
  if (TslSceneMgr* owner = scene ? scene->GetOwner() : nullptr) owner->DestroyScene(scene);
}

// Makes every creature of the scene leave it; all but the local player are
// destroyed with it.
void ClearSceneObjects(CGameScene* scene) {
  CGameWorld* world = GetGameWorld();
  if (!scene || !world) return;
  CGameUser* user = GetUser();
  for (uint32_t id : scene->GetObjectIds()) {
    CGameCreature* creature = world->FindCreature(id);
    if (!creature) continue;
    creature->LeaveScene();
    if (creature != static_cast<CGameCreature*>(user) && !(creature->GetFlags() & CGameObject::FLAG_DESTROYED))
      world->DestroyObject(creature, true);
  }
}

}  // namespace

namespace {
bool ReadBlockGrid(void* doc, int32_t* width, int32_t* height, int32_t* originX, int32_t* originY) {
  const TslScene* scene = static_cast<const TslScene*>(doc);
  *width = scene->GetWidth();
  *height = scene->GetHeight();
  *originX = scene->GetOriginX();
  *originY = scene->GetOriginY();
  return true;
}
uint8_t* FindTileAttr(void* doc, int32_t tx, int32_t ty) { return static_cast<TslScene*>(doc)->FindTileAttr(tx, ty); }
uint8_t* FindTileAttrAt(void* doc, float x, float y) { return static_cast<TslScene*>(doc)->FindTileAttrAt(x, y); }
// The block number of the block map keys the path nodes of its block.
bool ReadBlockTiles(void* doc, int32_t tx, int32_t ty, CGameScene::SBlockInfo* info) {
  const TslBlock* block = static_cast<const TslScene*>(doc)->GetBlockTiles(tx, ty, nullptr, nullptr);
  if (!block) return false;
  const TslBlockMap* map = block->GetBlockMap();
  info->hasPathMap = map != nullptr;
  info->pathKey = map ? map->m_id : 0;
  return true;
}
}  // namespace

void InstallSceneDocLoader() {
  CGameScene::SetDocLoader(&LoadSceneDoc, &UnloadSceneDoc);
  CGameScene::SetBlockGridReader(&ReadBlockGrid);
  CGameScene::SetTileAttrFinders(&FindTileAttr, &FindTileAttrAt);
  CGameScene::SetWalkGridMaker(&MakeSceneWalkGrid);
  CGameScene::SetBlockTilesReader(&ReadBlockTiles);
}

namespace {
TslScene* CurrentDoc() {
  CGsSceneClt* system = GetGsSceneClt();
  CGameScene* scene = system ? system->GetGameScene() : nullptr;
  return scene ? static_cast<TslScene*>(scene->GetSceneData()) : nullptr;
}
}  // namespace

bool CurrentSceneExists() { return CurrentDoc() != nullptr; }

bool CurrentSceneWorldToTile(float x, float y, int32_t* tx, int32_t* ty) {
  TslScene* doc = CurrentDoc();
  if (!doc) return false;
  doc->WorldToTile(x, y, *tx, *ty);
  return true;
}

bool CurrentSceneTileToWorld(int32_t tx, int32_t ty, float* x, float* y) {
  TslScene* doc = CurrentDoc();
  if (!doc) return false;
  doc->TileToWorld(tx, ty, *x, *y);
  return true;
}

bool CurrentSceneGroundHeight(float x, float y, float* height) {
  TslScene* doc = CurrentDoc();
  if (!doc || !doc->IsKindOf(&TslSceneGraph::ms_classType)) return false;
  return static_cast<TslSceneGraph*>(doc)->GetGroundHeight(x, y, *height, false);
}

namespace {
int32_t g_iModelLoadBudget = SCENE_MODEL_LOAD_BUDGET_DEFAULT;
}  // namespace

int32_t GetSceneModelLoadBudget() {
  if (CGsSceneClt* system = GetGsSceneClt()) {
    const uint32_t budget = system->GetLoadObjMaxNumPreFrame();
    if (budget != CGsScene::LOAD_OBJ_UNSET) return budget > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(budget);
  }
  return g_iModelLoadBudget;
}
void SetSceneModelLoadBudget(int32_t budget) { g_iModelLoadBudget = budget; }

CGsSceneClt* GetGsSceneClt() {
  if (!s_pSceneClt) {
    s_pSceneClt = FindGameSystemAs<CGsSceneClt>("scene");
  }
  return s_pSceneClt;
}

void ResetGsSceneCltCache() {
  s_pSceneClt = nullptr;
  ResetGsSceneCache();
}

// ---- life --------------------------------------------------------------------------------

CGsSceneClt::CGsSceneClt() : m_pGameScene(nullptr), m_pSceneCache(nullptr) {}

CGsSceneClt::~CGsSceneClt() {
  if (s_pSceneClt == this) s_pSceneClt = nullptr;
  // A system freed without Exit must not leave a scene or a cache behind.
  if (m_pGameScene || m_pSceneCache) {
    if (ev_base::EvLog* log = RootLog()) log->Error("CGsSceneClt: destroyed with a scene left (m_pGameScene==NULL)\n");
    Exit();
  }
}

bool CGsSceneClt::Init(ev_base::EvIni* ini) {
  if (!CGsScene::Init(ini)) return false;
  // The client has one scene system: the one started last answers.
  s_pSceneClt = this;
  InstallSceneDocLoader();
  delete m_pSceneCache;
  m_pSceneCache = new CSceneCache();
  if (!m_pSceneCache->Init()) return false;
  RegisterCmd(101, this, &CGsSceneClt::OnUserEnterScene, "s2c_user_enter_scene", "");
  RegisterCmd(102, this, &CGsSceneClt::OnGridEnter, "s2c_grid_enter", "");
  RegisterCmd(103, this, &CGsSceneClt::OnGridChanged, "s2c_grid_changed", "");
  RegisterCmd(104, this, &CGsSceneClt::OnGridLeave, "s2c_grid_leave", "");
  RegisterCmd(105, this, &CGsSceneClt::OnUserLeaveScene, "s2c_user_leave_scene", "");
  RegisterCmd(106, this, &CGsSceneClt::OnWalkBlock, "s2c_walk_block", "");
  if (g_pEvBase && GetEventBroadcast())
    GetEventBroadcast()->Subscribe(&g_evCreLeaveView, this, EV_HANDLER(&CGsSceneClt::Event_CreatureLeaveView));
  SetTimer(SCENE_CLT_TIMER, SCENE_CLT_TIMER_MS);
  return true;
}

void CGsSceneClt::OnTimer(int32_t id) {
  CGsScene::OnTimer(id);
  if (id == SCENE_CLT_TIMER && m_pSceneCache) m_pSceneCache->Tick();
}

namespace {
// The expression functions' view of the shown scene's named areas: the grid
// answers record places plus 1.
const CSceneAreaMgr* g_pShownAreas = nullptr;
const SSceneAreaRecord* ShownAreaRecord(uint32_t key) {
  static SSceneAreaRecord s_record;
  if (!g_pShownAreas || key == 0 || key > g_pShownAreas->GetAreas().size()) return nullptr;
  const SSceneArea* area = g_pShownAreas->GetAreas()[key - 1];
  s_record.id = area->id;
  s_record.zone = area->zone;
  return &s_record;
}
void SetShownAreas(CSceneAreaMgr* areas) {
  g_pShownAreas = areas;
  SetCurrentSceneAreas(areas, areas ? &ShownAreaRecord : nullptr);
}
}  // namespace

void CGsSceneClt::Exit() {
  m_mapWaitDelete.clear();
  if (m_pGameScene) {
    if (CPresent* present = GetPresent()) {
      if (present->GetScene() == GetPresentScene()) present->SetScene(nullptr);
    }
    SetShownAreas(nullptr);
    ClearSceneObjects(m_pGameScene);
    if (CGameWorld* world = GetGameWorld()) world->DestroyObject(m_pGameScene, true);
    m_pGameScene = nullptr;
  }
  if (m_pSceneCache) {
    m_pSceneCache->ReleaseAll();
    delete m_pSceneCache;
    m_pSceneCache = nullptr;
  }
  m_walkBlockCells.clear();
  CGsScene::Exit();
}


void CGsSceneClt::OnSceneGetRebornPos(void* user, void* from, EvVector3* position, EvVector3* direction) {
  (void)user, (void)direction;
  const EvVector3* at = static_cast<const EvVector3*>(from);
  CPresentScene* shown = GetPresentScene();
  CSceneAreaMgr* areas = shown ? shown->GetSceneAreaMgr() : nullptr;
  if (!position || !at || !areas) return;
  *position = areas->GetRevivePosNear(at->x, at->y);
}

CPresentScene* CGsSceneClt::GetPresentScene() const {
  if (!m_pGameScene || !m_pGameScene->GetSceneData()) return nullptr;
  TslScene* doc = static_cast<TslScene*>(m_pGameScene->GetSceneData());
  return doc->IsKindOf(&CPresentScene::ms_classType) ? static_cast<CPresentScene*>(doc) : nullptr;
}

// ---- entering and leaving ------------------------------------------------------------------

int32_t CGsSceneClt::OnUserEnterScene(ev_base::EvMemPacket* packet) {
  ev_base::EvLog* log = RootLog();
  CGameWorld* world = GetGameWorld();
  if (!packet || !world) return 1;
  // The server says the player enters a scene once; a second entry without a
  // leave is its error, not a reason to stop the client.
  if (m_pGameScene) {
    if (log) log->Error("s2c_user_enter_scene: a scene is loaded already (m_pGameScene==NULL); refused\n");
    return 1;
  }
  uint32_t objectId = 0;
  uint8_t value = 0;
  if (!packet->ReadBytes(&objectId, 4) || !packet->ReadBytes(&value, 1)) return 1;
  if (world->FindObject(objectId)) {
    if (log) log->Error("s2c_user_enter_scene: object %u exists already; refused\n", objectId);
    return 1;
  }
  CGameObject* object = world->CreateObject(1003, objectId, 0, 0);
  if (!object || !object->IsKindOf(&CGameScene::ms_classType)) {
    if (log) log->Error("s2c_user_enter_scene: no scene object made\n");
    if (object) world->DestroyObject(object, true);
    return 1;
  }
  m_pGameScene = static_cast<CGameScene*>(object);
  m_pGameScene->Serialize(*packet, 0);
  if (packet->IsError()) return 1;
  float x = 0, y = 0, z = 0;
  if (!packet->ReadBytes(&x, 4) || !packet->ReadBytes(&y, 4) || !packet->ReadBytes(&z, 4)) return 1;

  // The file name is the server's text: only the file of the row its scene id
  // names is opened.
  const char* file = m_pGameScene->GetFileName().c_str();
  const SSceneData* row = GetSceneData(m_pGameScene->GetSceneId());
  if (!row || row->file != m_pGameScene->GetFileName()) {
    if (log)
      log->Error("s2c_user_enter_scene: scene %d does not name the file [%s]; not opened\n",
                 m_pGameScene->GetSceneId(), file);
  } else if (!m_pGameScene->LoadScene(row->file.c_str(), false, false, row->id)) {
    if (log) log->Error("打开场景文件[%s]失败\n", row->file.c_str());
  } else if (CPresent* present = GetPresent(); present && present->m_pSceneMinimap && m_pGameScene->GetSceneData()) {
    // The minimap's description lies beside the scene file: "<folder><name>.xml".
    const TslScene* doc = static_cast<const TslScene*>(m_pGameScene->GetSceneData());
    char minimap[256];
    snprintf(minimap, sizeof minimap, "%s%s.xml", doc->GetFolder(), doc->GetBaseName());
    if (!present->m_pSceneMinimap->Load(minimap) && log) log->Error("打开地图文件[%s]失败\n", minimap);
  }

  // The scene system answers the scene's own events (the revive point).
  m_pGameScene->SetEventTarget(this);
  CPresentScene* shown = GetPresentScene();
  if (CPresent* present = GetPresent()) present->SetScene(shown);
  SetShownAreas(shown ? shown->GetSceneAreaMgr() : nullptr);
  CGameUser* user = GetUser2();
  if (!user) {
    if (log) log->Error("s2c_user_enter_scene: no player (pGameCre!=NULL)\n");
    return 0;
  }
  // The blocks around the player load before the player stands in them.
  if (shown) shown->UpdateViewer(EvVector3(x, y, 0.0f));
  user->EnterScene(m_pGameScene, x, y, z);
  if (CGsItemClt* items = GetGsItemClt()) items->UpdateSuitEffect(user);
  if (log)
    log->Info("CGsSceneClt: the player enters scene %d [%s]%s\n", m_pGameScene->GetSceneId(), file,
              shown ? "" : " without its map");
  return 0;
}

int32_t CGsSceneClt::OnUserLeaveScene(ev_base::EvMemPacket* packet) {
  uint32_t objectId = 0;
  if (!packet || !packet->ReadBytes(&objectId, 4)) return 1;
  CGameWorld* world = GetGameWorld();
  CGameObject* object = world ? world->FindObject(objectId) : nullptr;
  if (object && object->IsKindOf(&CGameUser::ms_classType)) {
    const int32_t scene = m_pGameScene ? m_pGameScene->GetSceneId() : 0;
    static_cast<CGameUser*>(object)->LeaveScene();
    UnloadScene();
    if (ev_base::EvLog* log = RootLog()) log->Info("CGsSceneClt: the player leaves scene %d\n", scene);
  }
  return 0;
}

void CGsSceneClt::UnloadScene() {
  if (!m_pGameScene) return;
  m_mapWaitDelete.clear();
  if (CPresent* present = GetPresent()) {
    if (present->GetScene() != GetPresentScene()) {
      if (ev_base::EvLog* log = RootLog()) log->Error("CGsSceneClt::UnloadScene: the shown scene is another one\n");
    }
    present->SetScene(nullptr);
  }
  SetShownAreas(nullptr);
  ClearSceneObjects(m_pGameScene);
  if (CGameWorld* world = GetGameWorld()) world->DestroyObject(m_pGameScene, false);
  m_pGameScene = nullptr;
}

// ---- the view grid -------------------------------------------------------------------------

int32_t CGsSceneClt::OnGridEnter(ev_base::EvMemPacket* packet) {
  ev_base::EvLog* log = RootLog();
  if (!m_pGameScene) {
    if (log) log->Error("s2c_grid_enter: no scene is loaded\n");
    return -1;
  }
  CGameWorld* world = GetGameWorld();
  if (!packet || !world) return 1;
  bool created = false;
  CGameObject* object = world->CreateObjectFromPacket(*packet, &created);
  if (!object) return 1;
  if (!object->IsKindOf(&CGameCreature::ms_classType)) {
    if (log) log->Error("s2c_grid_enter: object %d is no creature\n", object->GetObjectId());
    if (created) world->DestroyObject(object, true);
    return 1;
  }
  CGameCreature* creature = static_cast<CGameCreature*>(object);
  if (creature == static_cast<CGameCreature*>(GetUser())) return 0;
  uint8_t flags = 0;
  if (!packet->ReadBytes(&flags, 1)) return 1;
  const float speed = creature->GetMoveSpeed();
  creature->SerializeSync(*packet, flags);
  // A creature met again may walk at another speed than when it was seen.
  if (!created && !packet->IsError()) SyncNoteMoveSpeed(creature, speed);
  uint32_t marked = 0;
  if (packet->IsError() || !packet->SerializeBits(&marked, 1)) return 1;
  if (marked) {
    // The mark byte: the highest mark of the NPC's entries for this player.
    CInteractive* entries = creature->GetInteractive(true);
    if (!entries) return 1;
    entries->Serialize(*packet, nullptr, true);
    if (packet->IsError()) return 1;
  } else if (CInteractive* entries = creature->GetInteractive(false)) {
    entries->ClearEntries();
  }
  const uint32_t id = static_cast<uint32_t>(creature->GetObjectId());
  m_mapWaitDelete.erase(id);
  if (created) {
    creature->OnEnterWorld();
    creature->EnterScene(m_pGameScene, creature->m_position.x, creature->m_position.y, 0.0f);
  } else if (m_pGameScene->FindCreature(static_cast<int32_t>(id))) {
    if (g_pEvBase && GetEventBroadcast())
      GetEventBroadcast()->BroadcastEvent1(&g_evCreatureDataChange, EvArg('p', creature));
  } else {
    creature->EnterScene(m_pGameScene, creature->m_position.x, creature->m_position.y, 0.0f);
  }
  if (!BeginCreatureAction(id, creature->m_position.x, creature->m_position.y, packet)) return 1;
  if (CObjectAction* slot = creature->GetObjectAction()) {
    if (slot->GetPending()) slot->SetPending(nullptr);
  }
  if (CGsItemClt* items = GetGsItemClt()) items->UpdateSuitEffect(creature);
  // The server sends the attributes of creatures in view: what they put on
  // here changes none of them.
  if (CCreatureEquipments* equipment = creature->GetEquipments()) equipment->m_bApplyAttrib = false;
  if (CPresent* present = GetPresent()) {
    if (CPresentCreature* shown = present->FindPresentCreature(id))
      shown->SetForceColor(creature->m_bForceColor != 0, creature->m_forceColor[0], creature->m_forceColor[1],
                           creature->m_forceColor[2]);
  }
  if (log) log->Info("CGsSceneClt: %s 进入视野\n", creature->m_data.m_name.c_str());
  return 0;
}

int32_t CGsSceneClt::OnGridChanged(ev_base::EvMemPacket* packet) {
  uint8_t count = 0;
  if (!packet || !packet->ReadBytes(&count, 1)) return 1;
  for (int i = 0; i < count; ++i) {
    const int32_t result = OnGridEnter(packet);
    if (result) return result;
  }
  return 0;
}

int32_t CGsSceneClt::OnGridLeave(ev_base::EvMemPacket* packet) {
  uint8_t count = 0;
  if (!packet || !packet->ReadBytes(&count, 1)) return 1;
  for (int i = 0; i < count; ++i) {
    uint32_t id = 0;
    if (!packet->ReadBytes(&id, 4)) return 1;
    if (g_pEvBase && GetEventBroadcast())
      GetEventBroadcast()->BroadcastEvent1(&g_evCreLeaveView, EvArg('d', static_cast<int32_t>(id)));
  }
  return 0;
}

int32_t CGsSceneClt::OnWalkBlock(ev_base::EvMemPacket* packet) {
  int32_t x = 0, y = 0;
  int16_t radius = 0;
  if (!packet || !packet->ReadBytes(&x, 4) || !packet->ReadBytes(&y, 4) || !packet->ReadBytes(&radius, 2)) return 1;
  // The radius is the server's word: it may ask for no more cells than the
  // cap allows and than the packet's bits carry.
  const int bitsLeft = packet->GetBitLimit() - packet->GetBitPosition();
  const int64_t side = 2 * static_cast<int64_t>(radius) + 1;
  if (radius < 0 || radius > SCENE_WALK_BLOCK_MAX_RADIUS || side * side > bitsLeft) {
    if (ev_base::EvLog* log = RootLog())
      log->Error("s2c_walk_block: radius %d is refused (%d cell bits carried)\n", radius, bitsLeft);
    return 1;
  }
  std::vector<uint8_t> cells(static_cast<size_t>(side * side), 0);
  for (uint8_t& cell : cells) {
    uint32_t bit = 0;
    if (!packet->SerializeBits(&bit, 1)) return 1;
    cell = bit ? 1 : 0;
  }
  m_walkBlockCells.swap(cells);
  // The shown scene takes the block and frees the one it replaces; without
  // one nobody would free it.
  if (!GetPresentScene() || !g_pEvBase || !GetEventBroadcast()) return 0;
  uint8_t* block = static_cast<uint8_t*>(EvMalloc(m_walkBlockCells.size()));
  if (!block) return 0;
  memcpy(block, m_walkBlockCells.data(), m_walkBlockCells.size());
  GetEventBroadcast()->BroadcastEvent4(&g_evWalkBlock, EvArg('i', x), EvArg('i', y),
                                       EvArg('i', static_cast<int32_t>(radius)), EvArg('p', block));
  return 0;
}

void CGsSceneClt::Event_CreatureLeaveView(int32_t objectId) {
  ev_base::EvLog* log = RootLog();
  CGameWorld* world = GetGameWorld();
  const uint32_t id = static_cast<uint32_t>(objectId);
  CGameCreature* creature = FindWorldCreature(id);
  if (!creature) {
    if (log) log->Error("Event_CreatureLeaveView: 未找到ID为[%d]的Creature\n", objectId);
    return;
  }
  // The player never leaves his own view: destroying him would leave the
  // stage and the present holding a freed player.
  if (creature == static_cast<CGameCreature*>(GetUser())) {
    if (log) log->Error("Event_CreatureLeaveView: [%d] is the player; ignored\n", objectId);
    return;
  }
  if (log) log->Info("CGameStageGame: %s 离开视野\n", creature->m_data.m_name.c_str());
  // NPCs whose row says so are not kept for a return.
  if (const SNpc* row = creature->GetNpcRes(); row && row->LeaveViewUncache) {
    m_mapWaitDelete.erase(id);
    world->DestroyObject(creature, true);
    return;
  }
  auto it = m_mapWaitDelete.find(id);
  if (it == m_mapWaitDelete.end()) {
    m_mapWaitDelete[id] = EvNowTick;
    return;
  }
  if (log) log->Error("The creature %u enter wait for delete list two times", id);
  m_mapWaitDelete.erase(it);
  world->DestroyObject(creature, false);
}

void CGsSceneClt::Update(int32_t elapsed) {
  (void)elapsed;
  CGameWorld* world = GetGameWorld();
  const uint32_t now = EvNowTick;
  for (auto it = m_mapWaitDelete.begin(); it != m_mapWaitDelete.end();) {
    CGameCreature* creature = FindWorldCreature(it->first);
    if (!creature) {
      it = m_mapWaitDelete.erase(it);
      continue;
    }
    const int kind = creature->GetObjectAction() ? creature->GetObjectAction()->GetActionType() : ACT_None;
    const bool acting = kind != ACT_None && kind != ACT_Clear;
    if (it->second + SCENE_LEAVE_VIEW_KEEP_MS >= now || (acting && it->second + SCENE_LEAVE_VIEW_ACTING_MS >= now)) {
      ++it;
      continue;
    }
    world->DestroyObject(creature, false);
    it = m_mapWaitDelete.erase(it);
  }
}
