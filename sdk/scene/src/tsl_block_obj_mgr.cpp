#include "scene/tsl_block_obj_mgr.h"

#include <algorithm>
#include <map>
#include <set>

#include "base/core/ev_base.h"
#include "base/data/ev_archive.h"
#include "scene/tsl_block_graph.h"
#include "scene/tsl_obj_actor.h"
#include "scene/tsl_obj_catalog.h"
#include "scene/tsl_scene_graph.h"

TslBlockObjMgr::TslBlockObjMgr() : m_pBlock(nullptr), m_dwCounter(1) {}

TslBlockObjMgr::~TslBlockObjMgr() { ReleaseAll(); }

bool TslBlockObjMgr::Bind(TslBlockGraph* block) {
  m_pBlock = block;
  return true;
}

uint32_t TslBlockObjMgr::NewUid() {
  const uint8_t number = m_pBlock && m_pBlock->GetBlockMap() ? m_pBlock->GetBlockMap()->m_id : 0;
  const uint32_t uid = (uint32_t(number) << 24) | (m_dwCounter & 0xFFFFFF);
  ++m_dwCounter;
  return uid;
}

void TslBlockObjMgr::SetUpModel(TslObject* object, bool lookUpEntry) {
  if (object->GetKind() != TslObject::KIND_ACTOR || !static_cast<TslObjActor*>(object)->m_bIsModel) return;
  TslObjModel* model = static_cast<TslObjModel*>(object);
  model->m_bInBlock = 1;
  if (lookUpEntry && !model->ResolveEntry()) {
    if (ev_base::EvLog* log = tsl::Log())
      log->Warn("警告: ID为[%d]的模型找不到，该物件将被删除.\n", model->GetModelId());
    model->MarkForDelete();
    return;
  }
  TslObjEntry* entry = model->GetEntry();
  if (entry && entry->m_shaded && m_pBlock) {
    const EvVector3 p = model->GetPosition();
    model->m_byShade = m_pBlock->GetShadowColor(p.x, p.y);
  }
}

void TslBlockObjMgr::AddObject(TslObject* object) {
  if (!object) return;
  SetUpModel(object, false);
  if (m_objects.count(object->GetUid())) {
    if (ev_base::EvLog* log = tsl::Log())
      log->Warn("添加到场景块的Object的UID(0x%08X)重复，无法添加\n", object->GetUid());
    return;
  }
  m_objects[object->GetUid()] = object;
}

void TslBlockObjMgr::RemoveObject(uint32_t uid) {
  if (!m_objects.erase(uid))
    if (ev_base::EvLog* log = tsl::Log()) log->Warn("从场景块删除的Object的UID(0x%08X)没有找到，无法删除\n", uid);
}

TslObject* TslBlockObjMgr::FindObject(uint32_t uid) const {
  auto it = m_objects.find(uid);
  return it == m_objects.end() ? nullptr : it->second;
}

void TslBlockObjMgr::EnsureObject(uint32_t uid) {
  if (m_objects.count(uid)) return;
  TslObjDummy* dummy = new TslObjDummy();
  dummy->SetUid(uid);
  if (m_pBlock) dummy->SetScene(m_pBlock->GetSceneGraph());
  m_objects[uid] = dummy;
}

void TslBlockObjMgr::ReleaseAll() {
  for (auto& kv : m_objects) delete kv.second;
  m_objects.clear();
  m_dwCounter = 1;
  if (!m_pBlock) return;
  for (int i = 0; i < TslBlockGraph::CELLS * TslBlockGraph::CELLS; ++i)
    m_pBlock->Cell(i % 16, i / 16).objects.clear();
}

void TslBlockObjMgr::RefreshShades() {
  for (auto& kv : m_objects) SetUpModel(kv.second, false);
}

void TslBlockObjMgr::ResetReferences() {
  for (auto& kv : m_objects)
    if (kv.second->GetKind() == TslObject::KIND_DUMMY) static_cast<TslObjDummy*>(kv.second)->ForgetBlock();
}

bool TslBlockObjMgr::Serialize(ev_base::EvArchive& ar) {
  uint8_t version = VERSION;
  ar.Serialize(&version, 1);
  uint32_t counter = m_dwCounter;
  ar.Serialize(&counter, 4);  // ignored on reading: the objects decide
  if (ar.Error()) return false;
  if (ar.IsLoading()) return LoadFromSerialize(ar);
  uint32_t count = static_cast<uint32_t>(m_objects.size());
  ar.Serialize(&count, 4);
  for (auto& kv : m_objects)
    if (!ar.WriteObject(kv.second, true)) return false;
  return ar.Error() == 0;
}

bool TslBlockObjMgr::LoadFromSerialize(ev_base::EvArchive& ar) {
  ReleaseAll();
  uint32_t count = 0;
  ar.Serialize(&count, 4);
  m_dwCounter = 0;
  uint32_t highest = 0;
  TslSceneGraph* scene = m_pBlock ? m_pBlock->GetSceneGraph() : nullptr;
  for (uint32_t i = 0; i < count && !ar.Error(); ++i) {
    EvClassType* type = ar.ReadClass();
    // Only scene objects may come out of a block file: anything else is
    // refused here, before the class check that would fail its assertion.
    ev_base::EvObject* created = type && type->IsDerivedFrom(&TslObject::ms_classType)
                                     ? ar.ReadObject(TslObject::IsKindOfObject(type))
                                     : nullptr;
    if (!created) {
      if (ev_base::EvLog* log = tsl::Log()) log->Warn("TslBlockObjMgr::LoadFromSerialize：发现一个不能创建的Object\n");
      continue;
    }
    TslObject* object = static_cast<TslObject*>(created);
    object->SetScene(scene);
    SetUpModel(object, true);
    auto it = m_objects.find(object->GetUid());
    if (it != m_objects.end()) {
      delete it->second;  // a repeated uid replaces the earlier object
      it->second = object;
    } else {
      m_objects[object->GetUid()] = object;
    }
    const uint32_t low = object->GetUid() & 0xFFFFFF;
    if (low > highest) highest = low;
  }
  m_dwCounter = highest + 1;
  return ar.Error() == 0;
}

void TslBlockObjMgr::DropUnreferenced() {
  if (!m_pBlock) return;
  std::map<TslObject*, int> links;
  for (int i = 0; i < TslBlockGraph::CELLS * TslBlockGraph::CELLS; ++i)
    for (TslObject* o : m_pBlock->Cell(i % 16, i / 16).objects) ++links[o];
  std::vector<TslObject*> unused;
  for (auto& kv : m_objects)
    if (!links.count(kv.second)) unused.push_back(kv.second);
  for (TslObject* o : unused) {
    if (ev_base::EvLog* log = tsl::Log()) log->Warn("检查到没有在场景块中使用的物件[0x%x]\n", o->GetUid());
    RemoveObject(o->GetUid());
    delete o;
  }
}

void TslBlockObjMgr::RemoveDeleted() {
  if (!m_pBlock) return;
  std::set<TslObject*> marked;
  std::vector<TslObject*> order;
  for (int i = 0; i < TslBlockGraph::CELLS * TslBlockGraph::CELLS; ++i)
    for (TslObject* o : m_pBlock->Cell(i % 16, i / 16).objects)
      if (o && o->IsMarkedForDelete() && marked.insert(o).second) order.push_back(o);
  TslSceneGraph* scene = m_pBlock->GetSceneGraph();
  for (TslObject* o : order) {
    if (scene) scene->RemoveObject(o);
    // No cell may keep the object it is about to lose.
    for (int i = 0; i < TslBlockGraph::CELLS * TslBlockGraph::CELLS; ++i) {
      std::vector<TslObject*>& list = m_pBlock->Cell(i % 16, i / 16).objects;
      list.erase(std::remove(list.begin(), list.end(), o), list.end());
    }
    if (FindObject(o->GetUid()) == o) {
      RemoveObject(o->GetUid());
      delete o;
    }
  }
}
