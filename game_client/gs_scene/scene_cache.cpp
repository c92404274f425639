#include "gs_scene/scene_cache.h"

#include <evplat/win32/kernel.h>

#include <algorithm>
#include <cstring>

#include "actor/actor_sys.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/data/ev_file.h"
#include "client_events.h"
#include "local_user.h"
#include "gs_scene/gs_scene_clt.h"
#include "present/actor_instance.h"
#include "scene/tslb_block.h"
#include "scene/tslb_scene.h"
#include "script/ev_lua.h"
#include "script/ev_lua_bind.h"
#include "script/ev_script.h"
#include "script/ev_script_var.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/gs_scene/gs_scene.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"

const char* const CSceneCache::kMarkerFile = "__build_scene_cache__.txt";
const char* const CSceneCache::kIndexFile = "scene/scene_npc_idx.dat";

// ---- the file's bytes -------------------------------------------------------------------

namespace {

class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : m_p(data), m_end(data + size) {}
  bool U32(uint32_t* out) { return Take(out, 4); }
  bool Left(size_t bytes) const { return static_cast<size_t>(m_end - m_p) >= bytes; }
  size_t Remaining() const { return static_cast<size_t>(m_end - m_p); }
  const uint8_t* Here() const { return m_p; }
  void Skip(size_t n) { m_p += n; }
  bool Take(void* out, size_t n) {
    if (!Left(n)) return false;
    memcpy(out, m_p, n);
    m_p += n;
    return true;
  }

 private:
  const uint8_t* m_p;
  const uint8_t* m_end;
};

void PutU32(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }

}  // namespace

ESceneNpcIndexRead ReadSceneNpcIndex(const uint8_t* data, size_t size, const SSceneNpcIndexLookups& lookups,
                                     SceneNpcIndex* index) {
  ByteReader in(data, size);
  uint32_t scenes = 0;
  if (!in.U32(&scenes)) return SCENE_NPC_INDEX_SIZE_ERROR;
  for (uint32_t s = 0; s < scenes; ++s) {
    uint32_t sceneId = 0, blocks = 0;
    if (!in.U32(&sceneId) || !in.U32(&blocks)) return SCENE_NPC_INDEX_CUT_SHORT;
    SceneBlockNpcs map;
    bool cut = false;
    for (uint32_t b = 0; b < blocks && !cut; ++b) {
      uint32_t block = 0, count = 0;
      // A count is believed only as far as the bytes reach: no lying count
      // makes the reader reserve more than the file holds.
      if (!in.U32(&block) || !in.U32(&count) || in.Remaining() / SCENE_NPC_RECORD_BYTES < count) {
        cut = true;
        break;
      }
      std::vector<SSceneNpcEntry>& list = map[block];
      const size_t first = list.size();
      list.resize(first + count);
      const uint8_t* record = in.Here();
      in.Skip(static_cast<size_t>(count) * SCENE_NPC_RECORD_BYTES);
      SSceneNpcEntry* entry = list.data() + first;
      for (uint32_t n = 0; n < count; ++n, ++entry, record += SCENE_NPC_RECORD_BYTES) {
        memcpy(&entry->x, record, 4);
        memcpy(&entry->y, record + 4, 4);
        memcpy(&entry->reserved, record + 8, 4);
        entry->dir = record[12];
        uint16_t npcId = 0, modelId = 0;
        memcpy(&npcId, record + 13, 2);
        memcpy(&modelId, record + 15, 2);
        if (npcId && lookups.npc) entry->npc = lookups.npc(npcId);
        if (modelId && lookups.model) entry->model = lookups.model(modelId);
      }
    }
    (*index)[sceneId] = std::move(map);
    if (cut) return SCENE_NPC_INDEX_CUT_SHORT;
  }
  return SCENE_NPC_INDEX_OK;
}

namespace {

// The keys of a map in ascending order.
template <class Map>
std::vector<uint32_t> SortedKeys(const Map& map) {
  std::vector<uint32_t> keys;
  keys.reserve(map.size());
  for (const auto& entry : map) keys.push_back(entry.first);
  std::sort(keys.begin(), keys.end());
  return keys;
}

}  // namespace

// Scenes and blocks go by ascending id: the maps' own order changes with
// their history, and the file is to come out the same from the same index.
std::string WriteSceneNpcIndex(const SceneNpcIndex& index) {
  std::string out;
  PutU32(out, static_cast<uint32_t>(index.size()));
  for (const uint32_t sceneId : SortedKeys(index)) {
    const SceneBlockNpcs& blocks = index.at(sceneId);
    PutU32(out, sceneId);
    PutU32(out, static_cast<uint32_t>(blocks.size()));
    for (const uint32_t blockId : SortedKeys(blocks)) {
      const std::vector<SSceneNpcEntry>& entries = blocks.at(blockId);
      PutU32(out, blockId);
      PutU32(out, static_cast<uint32_t>(entries.size()));
      for (const SSceneNpcEntry& e : entries) {
        out.append(reinterpret_cast<const char*>(&e.x), 4);
        out.append(reinterpret_cast<const char*>(&e.y), 4);
        // The reserved word is written as 0: readers ignore it.
        PutU32(out, 0);
        out.push_back(static_cast<char>(e.dir));
        const uint16_t npcId = e.npc ? e.npc->ID : 0;
        const uint16_t modelId = e.model ? static_cast<uint16_t>(e.model->id) : 0;
        out.append(reinterpret_cast<const char*>(&npcId), 2);
        out.append(reinterpret_cast<const char*>(&modelId), 2);
      }
    }
  }
  return out;
}

// ---- the cache --------------------------------------------------------------------------

namespace {

ev_base::EvFile* Files() { return g_pEvBase ? g_pEvBase->GetFileSystem() : nullptr; }

const SNpc* LookNpc(uint16_t id) { return GetNpcData(id); }
const SModel* LookModel(uint16_t id) { return GetModelRes(id); }

EV_ObjectData* LoadActorObject(const std::string& name, int kind) {
  if (name.empty()) return nullptr;
  EvEngineActor* actors = EvEngineActor_Get();
  return actors ? actors->LoadObject(ObjectLoadName(kind, name.c_str()).c_str(), kind) : nullptr;
}

void ReleaseActorObject(EV_ObjectData* data) {
  if (!data) return;
  if (EvEngineActor* actors = EvEngineActor_Get()) actors->UnloadObject(data);
}

ui::IUiImage* LoadHeadIcon(const std::string& name) {
  if (name.empty()) return nullptr;
  ui::IUiImageFactory* images = ui::EvUiGetDesktop().GetImageFactory();
  return images ? images->CreateImage(name.c_str()) : nullptr;
}

// A script variable read as the entry's field.
double FieldNumber(const EvScriptTable& table, const char* key) {
  auto found = table.find(EvScriptVar(key));
  if (found == table.end() || found->second.GetKind() != EV_SCRIPTVAR_NUMBER) return 0.0;
  return found->second.GetNumber();
}

}  // namespace

CSceneCache::CSceneCache() : m_capacity(CAPACITY), m_subscribed(false) {}

CSceneCache::~CSceneCache() {
  ReleaseAll();
  FreeAllSubscriptions(this);
}

bool CSceneCache::Init() {
  const uint32_t start = timeGetTime();
  if (!BuildBlockNpcIndex()) {
    if (ev_base::EvLog* log = RootLog()) log->Error("[CSceneCache::Init] BuildBlockNpcIndex ERROR!\n");
    return false;
  }
  if (ev_base::EvLog* log = RootLog())
    log->Info("scene cache cost: %d ms\n", static_cast<int>(timeGetTime() - start));
  if (!m_subscribed && g_pEvBase && GetEventBroadcast()) {
    GetEventBroadcast()->Subscribe(&g_evCreLeaveScene, this, EV_HANDLER(&CSceneCache::OnCreatureLeaveScene));
    m_subscribed = true;
  }
  return true;
}

bool CSceneCache::BuildBlockNpcIndex() {
  ev_base::EvFile* files = Files();
  const std::string indexPath = GetLocalizeCommonFile(kIndexFile);
  if (!files || !files->Exists(kMarkerFile, false)) {
    SerializeIndex(indexPath.c_str(), 0);
    return true;
  }
  CGsScene* scenes = FindGsScene();
  if (scenes) {
    for (auto it = scenes->GetSceneRowsBegin(); it != scenes->GetSceneRowsEnd(); ++it) {
      const SSceneData* row = *it;
      if (!BuildScene(static_cast<uint32_t>(row->id), row->monsterFile, row->file)) return false;
    }
  }
  SerializeIndex(indexPath.c_str(), 1);
  return true;
}

bool CSceneCache::BuildScene(uint32_t sceneId, const std::string& monsterFile, const std::string& sceneFile) {
  ev_base::EvLog* log = RootLog();
  const std::string path = GetLocalizeCommonFile(monsterFile.c_str());
  EvScriptMgr* manager = ScriptMgr();
  EvLuaBase* script = manager ? manager->CreateScript() : nullptr;
  if (!script || !script->DoFile(path.c_str())) {
    if (log) log->Error("[CSceneCache::BuildBlockNpcIndex] Load Script %s Error\n", path.c_str());
    if (script) manager->DestroyScript(script);
    return false;
  }
  const char* tableName = nullptr;
  if (const char* error = CallScriptFunc(script, "GetName", ":s", &tableName)) {
    if (log) log->Error("Script %s Error: %s\n", path.c_str(), error);
    manager->DestroyScript(script);
    return false;
  }
  const std::string name = tableName ? tableName : "";
  CGameWorld* world = GetGameWorld();
  CGameObject* object = world ? world->CreateObject(1003, 0, 0, 0) : nullptr;
  CGameScene* scene = object && object->IsKindOf(&CGameScene::ms_classType) ? static_cast<CGameScene*>(object) : nullptr;
  if (!scene || !scene->LoadScene(sceneFile.c_str(), true, false, static_cast<int32_t>(sceneId))) {
    if (log) log->Error("Load scene file %s error!\n", sceneFile.c_str());
    if (object) world->DestroyObject(object, true);
    manager->DestroyScript(script);
    return false;
  }
  const TslScene* doc = static_cast<const TslScene*>(scene->GetSceneData());

  SceneBlockNpcs blocks;
  EvScriptTable table;
  EvScriptVar_ToTable(table, script->GetScriptVar(name.c_str()));
  const int32_t n = static_cast<int32_t>(table.size());
  for (int32_t i = 0; i < n; ++i) {
    auto found = table.find(EvScriptVar(i));
    if (found == table.end() || found->second.GetKind() != EV_SCRIPTVAR_TABLE) continue;
    const EvScriptTable& fields = found->second.GetTable();
    const uint32_t resId = static_cast<uint32_t>(FieldNumber(fields, "resId"));
    const float x = static_cast<float>(FieldNumber(fields, "x"));
    const float y = static_cast<float>(FieldNumber(fields, "y"));
    const uint8_t dir = static_cast<uint8_t>(FieldNumber(fields, "dir"));
    const SNpc* npc = GetNpcData(static_cast<int32_t>(resId));
    if (!npc) {
      if (log) log->Error("Npc Id %d Can NOT found!\n", static_cast<int>(resId));
      continue;
    }
    const SModel* model = GetModelRes(npc->DefaultModel);
    int32_t column = 0, row = 0;
    doc->WorldToBlock(x, y, column, row);
    const TslBlockMap* cell = doc->GetBlockMap(column, row);
    if (!cell) continue;
    SSceneNpcEntry entry;
    entry.npc = npc;
    entry.model = model;
    entry.x = x;
    entry.y = y;
    entry.dir = dir;
    blocks[cell->m_id].push_back(entry);
  }
  world->DestroyObject(scene, true);
  manager->DestroyScript(script);
  m_index[sceneId] = std::move(blocks);
  return true;
}

bool CSceneCache::SerializeIndex(const char* path, int mode) {
  ev_base::EvLog* log = RootLog();
  ev_base::EvFile* files = Files();
  if (mode == 1) {
    ev_base::EvArchive* ar = files ? files->OpenWrite(0, path, ev_base::EVFILE_WRITE_QUIET) : nullptr;
    if (!ar) {
      if (log) log->Error("write file %s error\n", path);
      return false;
    }
    std::string bytes = WriteSceneNpcIndex(m_index);
    bool ok = ar->Serialize(&bytes[0], static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
    if (!ar->Close()) ok = false;
    files->CloseArchive(ar);
    if (!ok && log) log->Error("write file %s error\n", path);
    return ok;
  }
  if (mode != 0) return true;
  ev_base::EvArchive* ar = files ? files->OpenRead(path, ev_base::EVFILE_READ_QUIET) : nullptr;
  if (!ar) {
    if (log) log->Info("read file %s error\n", path);
    return false;
  }
  // One read of the whole file, then the records from memory.
  const int length = ar->Length();
  std::vector<uint8_t> bytes(length > 0 ? static_cast<size_t>(length) : 0);
  const int got = bytes.empty() ? 0 : ar->Serialize(bytes.data(), static_cast<int>(bytes.size()));
  const bool readError = got != static_cast<int>(bytes.size());
  files->CloseArchive(ar);
  SSceneNpcIndexLookups lookups;
  lookups.npc = &LookNpc;
  lookups.model = &LookModel;
  switch (ReadSceneNpcIndex(bytes.data(), readError ? 0 : bytes.size(), lookups, &m_index)) {
    case SCENE_NPC_INDEX_SIZE_ERROR:
      if (log) log->Info("read file %s error: size error\n", path);
      return false;
    case SCENE_NPC_INDEX_CUT_SHORT:
      if (log) log->Error("read file %s error: the records are cut short\n", path);
      return false;
    case SCENE_NPC_INDEX_OK:
      break;
  }
  return true;
}

void CSceneCache::Tick() {
  CGsSceneClt* system = GetGsSceneClt();
  CGameScene* scene = system ? system->GetGameScene() : nullptr;
  const TslScene* doc = scene ? static_cast<const TslScene*>(scene->GetSceneData()) : nullptr;
  CGameUser* user = GetUser();
  if (!doc || !user) return;
  int32_t column = 0, row = 0;
  doc->WorldToBlock(user->m_position.x, user->m_position.y, column, row);
  const TslBlockMap* cell = doc->GetBlockMap(column, row);
  if (!cell) return;
  TickInBlock(static_cast<uint32_t>(scene->GetSceneId()), cell->m_id);
}

void CSceneCache::TickInBlock(uint32_t sceneId, uint32_t block) {
  auto held = m_useCounts.find(block);
  if (held != m_useCounts.end()) {
    ++held->second;
    return;
  }
  // A block without NPCs holds nothing, so it never makes a held block give way.
  auto scene = m_index.find(sceneId);
  if (scene == m_index.end() || scene->second.find(block) == scene->second.end()) return;
  if (static_cast<int32_t>(m_precached.size()) < m_capacity || ReleaseOneBlock()) PrecacheBlock(block, sceneId);
}

void CSceneCache::PrecacheBlock(uint32_t block) {
  CGsSceneClt* system = GetGsSceneClt();
  CGameScene* scene = system ? system->GetGameScene() : nullptr;
  if (!scene) return;
  PrecacheBlock(block, static_cast<uint32_t>(scene->GetSceneId()));
}

void CSceneCache::PrecacheBlock(uint32_t block, uint32_t sceneId) {
  const uint32_t start = timeGetTime();
  if (m_precached.count(block)) return;
  auto scene = m_index.find(sceneId);
  if (scene == m_index.end()) return;
  auto list = scene->second.find(block);
  if (list == scene->second.end()) return;
  std::vector<SPrecachedNpc>& held = m_precached[block];
  for (const SSceneNpcEntry& entry : list->second) {
    const SModel* model = entry.model;
    if (!model) continue;
    SPrecachedNpc objects;
    objects.actor = LoadActorObject(model->act, 0);
    objects.skin = LoadActorObject(model->replaceSkin, 1);
    objects.material = LoadActorObject(model->replaceMat, 2);
    objects.deadModel = LoadActorObject(model->deadModel, 0);
    objects.headIcon = LoadHeadIcon(model->headIcon);
    held.push_back(objects);
  }
  m_useCounts[block] = 1;
  if (ev_base::EvLog* log = RootLog())
    log->Info("Precache block [%d] costs %d milliseconds.\r\n", static_cast<int>(block),
              static_cast<int>(timeGetTime() - start));
}

void CSceneCache::ReleaseBlock(uint32_t block) {
  auto found = m_precached.find(block);
  if (found == m_precached.end()) return;
  for (SPrecachedNpc& objects : found->second) {
    ReleaseActorObject(objects.actor);
    ReleaseActorObject(objects.skin);
    ReleaseActorObject(objects.material);
    ReleaseActorObject(objects.deadModel);
    if (objects.headIcon) objects.headIcon->Release();
  }
  m_precached.erase(found);
  m_useCounts.erase(block);
}

void CSceneCache::ReleaseAll() {
  while (!m_precached.empty()) ReleaseBlock(m_precached.begin()->first);
}

bool CSceneCache::ReleaseOneBlock() {
  if (m_precached.empty()) return false;
  uint32_t chosen = 0, fewest = 0;
  bool any = false;
  for (const auto& held : m_precached) {
    const uint32_t uses = GetUseCount(held.first);
    if (!any || uses < fewest || (uses == fewest && held.first < chosen)) {
      chosen = held.first;
      fewest = uses;
      any = true;
    }
  }
  ReleaseBlock(chosen);
  return true;
}

void CSceneCache::OnCreatureLeaveScene(void* creature, void* scene) {
  (void)scene;
  CGameUser* user = GetUser();
  if (creature && user && creature == static_cast<void*>(static_cast<CGameCreature*>(user))) ReleaseAll();
}

const std::vector<SPrecachedNpc>* CSceneCache::GetPrecached(uint32_t block) const {
  auto found = m_precached.find(block);
  return found == m_precached.end() ? nullptr : &found->second;
}

uint32_t CSceneCache::GetUseCount(uint32_t block) const {
  auto found = m_useCounts.find(block);
  return found == m_useCounts.end() ? 0 : found->second;
}
