#include "scene/tsl_obj_actor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "actor/actor_sys.h"
#include "actor/ev_actor_instance.h"
#include "actor/ev_object_data.h"
#include "actor/ev_skin.h"
#include "actor/ev_skin_instance.h"
#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/data/ev_archive.h"
#include "graph/evg_device.h"
#include "graph/evg_render_param.h"
#include "scene/tsl_obj_catalog.h"
#include "scene/tsl_plant_batch.h"
#include "scene/tsl_scene_graph.h"

EV_OBJECT_IMPLEMENT_ABSTRACT(TslObjActor, TslObjMatrix, 0, nullptr)
EV_OBJECT_IMPLEMENT(TslObjModel, TslObjActor, 406, nullptr)
EV_OBJECT_IMPLEMENT_ABSTRACT(TslObjAgentShadow, TslObjActor, 0, nullptr)

int TslObjModel::ms_modelCount = 0;
int TslObjModel::ms_loadedCount = 0;
int TslObjModel::ms_loadsThisFrame = 0;
int TslObjModel::ms_loadLimit = 12345678;

namespace {
enum { OBJ_ACTOR_TYPE = 0 };

float RowLength(const EvMatrix4& m, int r) {
  return std::sqrt(m.m[4 * r] * m.m[4 * r] + m.m[4 * r + 1] * m.m[4 * r + 1] + m.m[4 * r + 2] * m.m[4 * r + 2]);
}
}  // namespace

TslObjActor::TslObjActor() : m_byShade(0), m_bIsModel(0) { m_iKind = KIND_ACTOR; }

TslObjAgentShadow::~TslObjAgentShadow() {
  // As for agents: the scene lets go of it as head or focus of its list too.
  if (m_pScene && m_bInDrawList) m_pScene->RemoveFromDrawList(this);
  if (m_pDrawPrev) m_pDrawPrev->m_pDrawNext = m_pDrawNext;
  if (m_pDrawNext) m_pDrawNext->m_pDrawPrev = m_pDrawPrev;
  m_pDrawPrev = m_pDrawNext = nullptr;
}

void TslObjAgentShadow::OnShadow() {}

// ---- TslObjModel ---------------------------------------------------------------------

TslObjModel::TslObjModel()
    : m_bInBlock(0),
      m_byAlphaCap(100),
      m_wFlags(0),
      m_bFar(0),
      m_byDistanceAlpha(100),
      m_farTexture(0),
      m_pSkinC(nullptr),
      m_pSkinW(nullptr),
      m_pSkinH(nullptr),
      m_dwLastUsed(0),
      m_dwModelId(0),
      m_pEntry(nullptr),
      m_pInstance(nullptr) {
  m_bIsModel = 1;
  ++ms_modelCount;
}

TslObjModel::~TslObjModel() {
  Unload();
  --ms_modelCount;
}

bool TslObjModel::SerializeData(ev_base::EvArchive& ar) {
  ar.Serialize(m_matrix.m, 64);
  ar.Serialize(&m_dwModelId, 4);
  ar.Serialize(&m_wFlags, 2);
  uint32_t count = static_cast<uint32_t>(m_colours.size());
  ar.Serialize(&count, 4);
  if (ar.Error()) return false;
  if (ar.IsLoading()) {
    // A count the rest of the archive cannot hold is a broken record.
    const int left = ar.Length() >= 0 ? ar.Length() - ar.Tell() : -1;
    if (count > (1u << 24) || (left >= 0 && count > static_cast<uint32_t>(left) / 4)) return false;
    m_colours.assign(count, 0);
  }
  if (count) ar.Serialize(m_colours.data(), static_cast<int>(count * 4));
  return ar.Error() == 0;
}

namespace {

// The far picture's vertex: position, colour, one texture pair.
struct FarVertex {
  float x, y, z;
  uint32_t diffuse;
  float u, v;
};
constexpr uint32_t kFarFormat = ev_graph::EVGVF_XYZ | ev_graph::EVGVF_DIFFUSE | ev_graph::EVGVF_TEX1;

// A quad in the model's x-z plane spanning its box: corners (cx - hx, cz +
// hz), (cx + hx, cz + hz), (cx + hx, cz - hz), (cx - hx, cz - hz).
void FarQuad(const EvVector3& c, const EvVector3& h, const EvMatrix4* placement, uint32_t colour, FarVertex out[4]) {
  const float xs[4] = {c.x - h.x, c.x + h.x, c.x + h.x, c.x - h.x};
  const float zs[4] = {c.z + h.z, c.z + h.z, c.z - h.z, c.z - h.z};
  const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
  for (int k = 0; k < 4; ++k) {
    EvVector3 p(xs[k], 0.0f, zs[k]);
    if (placement) {
      const float* m = placement->m;
      p = EvVector3(p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                    p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]);
    }
    out[k] = {p.x, p.y, p.z, colour, us[k], vs[k]};
  }
}

uint32_t FarColour(uint8_t distanceAlpha) {
  const uint32_t a = distanceAlpha >= 100 ? 255u : std::min(255u, 2u * distanceAlpha);
  return a << 24 | 0x00FFFFFFu;
}

}  // namespace

uint32_t TslObjModel::FarTexture(ev_graph::EvgDevice* device) {
  if (!m_farTexture && m_pEntry && !m_pEntry->m_farImage.empty())
    m_farTexture = device->CreateTexture(m_pEntry->m_farImage.c_str(), 1, true, 1, 0, true);
  return m_farTexture;
}

void TslObjModel::Draw(const ev_base::EvCamera* view, ev_graph::EvgDevice* device, uint32_t passFlags) {
  (void)view;
  // The use time keeps a drawn model out of the unload sweep.
  m_dwLastUsed = EvNowTick;
  // A model of a shared entry has no instance of its own: drawn one by one,
  // it draws its owner's where it stands itself.
  EV_ActorInstance* instance = GetDrawInstance();
  const TslObjModel* lender = instance && instance != m_pInstance ? m_pEntry->m_pInstanceOwner : nullptr;
  if (!instance || !device) return;
  if (m_bFar) {
    if (!(passFlags & 1)) return;
    FarVertex v[4];
    FarQuad(instance->GetBoundBox().m_centre, instance->GetBoundBox().m_half, nullptr,
            FarColour(m_byDistanceAlpha), v);
    static const uint16_t order[6] = {0, 2, 1, 0, 3, 2};
    ev_graph::EvRenderParam param;
    param.blend = 1;
    param.stageCount = 1;
    param.stages[0].texture = FarTexture(device);
    param.stages[0].alphaOp = ev_graph::EVGTOP_MODULATE;
    device->SetTransform(ev_graph::EVGTS_WORLD, m_matrix);
    device->SetVertexShader(kFarFormat);
    device->SetRenderState(ev_graph::EVGRS_LIGHTING, 0);
    device->BeginRenderParam(param);
    const bool drawn = device->DrawIndexPrimitive(ev_graph::EVGPT_TRIANGLELIST, v, 4, order, 6, 2);
    device->EndRenderParam(param);
    if (!drawn)
      if (ev_base::EvLog* log = tsl::Log()) log->Error("DrawIndexPrimitive失败\n");
    return;
  }
  instance->SetAlpha(GetDrawAlpha());
  // A model in the ground's shadow gets the object lights dimmed by its
  // shade level for its own draw.
  const bool shaded = m_byShade > 0 && m_pScene;
  if (shaded) m_pScene->SetObjectLights(device, static_cast<float>(255 - m_byShade) / 255.0f);
  if (lender) PlaceInstance(instance);
  instance->Render(device, static_cast<int>(passFlags));
  if (lender) lender->PlaceInstance(instance);
  if (shaded) m_pScene->SetObjectLights(device, 1.0f);
  if (m_pInstance && m_pScene && m_pScene->m_bBoundBox) DrawBoxes(device);
}

void TslObjModel::DrawBoxes(ev_graph::EvgDevice* device) {
  // The instance's box turned with it, and the axis-aligned box of the
  // object in the world, in the device's default drawing colour.
  EvMatrix4 identity;
  identity.SetIdentity();
  device->SetTransform(ev_graph::EVGTS_WORLD, identity);
  const uint32_t lighting = device->GetRenderState(ev_graph::EVGRS_LIGHTING);
  device->SetRenderState(ev_graph::EVGRS_LIGHTING, 0);
  const SActorBox& box = m_pInstance->GetBoundBox();
  EvMatrix43 placed;
  placed.SetIdentity();
  placed.row[3] = box.m_centre;
  placed.Multiply(placed, m_pInstance->GetWorldMatrix());
  EvMatrix4 oriented;
  oriented.FromMatrix43(placed);
  device->DrawBox(box.m_half, oriented, nullptr);
  EvVector3 low, high;
  GetBoundBox(low, high);
  device->DrawBoxMinMax(low, high, nullptr);
  device->SetRenderState(ev_graph::EVGRS_LIGHTING, lighting);
}

bool TslObjModel::ResolveEntry() {
  m_pEntry = m_pScene ? m_pScene->GetCatalog().FindEntry(static_cast<int32_t>(m_dwModelId)) : nullptr;
  return m_pEntry != nullptr;
}

bool TslObjModel::SetModelId(uint32_t id) {
  m_dwModelId = id;
  if (ResolveEntry()) {
    Load();
    return true;
  }
  if (ev_base::EvLog* log = tsl::Log()) log->Warn("警告: ID为[%d]的模型找不到，该物件将被删除.\n", id);
  m_bDelete = 1;
  return false;
}

bool TslObjModel::Load() {
  if (m_bActive) {
    // A sharer draws with its owner's instance: once the owner has gone it
    // has nothing to draw with, and loads again, as the entry's new owner.
    if (GetDrawInstance()) return true;
    --ms_loadedCount;
    SetActive(false);
  }
  if (m_pEntry && m_pEntry->m_nearFactor == 0.0f) return true;
  if (ms_loadsThisFrame >= ms_loadLimit) return true;
  ++ms_loadsThisFrame;
  m_dwLastUsed = EvNowTick;
  if (!m_pEntry) return false;
  TslObjModel* owner = m_pEntry->m_pInstanceOwner;
  const bool shareOwner = m_pScene && m_pScene->m_bSharedModels && m_pEntry->m_shared && owner && owner != this;
  if (shareOwner) {
    m_pInstance = nullptr;
    m_pSkinC = m_pSkinW = m_pSkinH = nullptr;
    m_half = owner->m_half;
    m_centre = owner->m_centre;
  } else {
    EvEngineActor* engine = EvEngineActor_Get();
    if (!engine) return false;
    const char* file = m_pEntry->m_file.c_str();
    if (*file == '/' || *file == '\\') ++file;
    EV_ObjectInst* inst = engine->CreateInstance(OBJ_ACTOR_TYPE, file);
    EV_ActorInstance* actor = dynamic_cast<EV_ActorInstance*>(inst);
    // The related act files' poses are in place before "scene" plays.
    if (!actor || !actor->GetActor() || !actor->GetActor()->LoadRelatedActFiles(0)) {
      if (inst) engine->DestroyInstance(inst);
      return false;
    }
    actor->Create(m_pScene ? m_pScene->GetDevice() : nullptr, m_colours.empty() ? nullptr : &m_colours);
    actor->PlayPose("scene", true, 1.0f, false, false, false);
    actor->SetActive(false, false);
    m_pInstance = actor;
    if (m_pEntry->m_shared) m_pEntry->m_pInstanceOwner = this;
    // Marked skins: "hss_" then h, c and w, each optional, in this order. The
    // scan runs backwards so that the first marked skin of the list wins.
    m_pSkinC = m_pSkinW = m_pSkinH = nullptr;
    const std::vector<EV_ObjectInst*>& skins = actor->GetSkins();
    for (size_t i = skins.size(); i-- > 0;) {
      EV_ObjectData* data = skins[i] ? skins[i]->GetData() : nullptr;
      if (!data) continue;
      // Skins embedded in an actor file have no pool key: their own name
      // carries the mark.
      const EV_Skin* skin = dynamic_cast<const EV_Skin*>(data);
      const std::string& name = skin && !skin->m_skinName.empty() ? skin->m_skinName : data->m_key;
      if (name.compare(0, 4, "hss_") != 0) continue;
      const char* p = name.c_str() + 4;
      if (*p == 'h') m_pSkinH = skins[i], ++p;
      if (*p == 'c') m_pSkinC = skins[i], ++p;
      if (*p == 'w') m_pSkinW = skins[i];
    }
    m_half = actor->GetBoundBox().m_half;
    m_centre = actor->GetBoundBox().m_centre;
  }
  OnLoaded();
  SetActive(true);
  ++ms_loadedCount;
  return true;
}

void TslObjModel::PlaceInstance(EV_ActorInstance* instance) const {
  EvMatrix43& placement = instance->GetPlacementMatrix();
  for (int r = 0; r < 3; ++r) {
    const float length = RowLength(m_matrix, r);
    const float inv = length > 0 ? 1.0f / length : 0.0f;
    placement.row[r].Set(m_matrix.m[4 * r] * inv, m_matrix.m[4 * r + 1] * inv, m_matrix.m[4 * r + 2] * inv);
  }
  placement.row[3].Set(m_matrix.m[12], m_matrix.m[13], m_matrix.m[14]);
  instance->SetScale(RowLength(m_matrix, 0), RowLength(m_matrix, 1), RowLength(m_matrix, 2));
  instance->UpdateMatrices();
}

void TslObjModel::OnLoaded() {
  if (!m_pInstance) return;
  PlaceInstance(m_pInstance);
  m_pInstance->SetActive(true, true);
  m_pInstance->UpdateMatrices();
}

void* TslObjModel::GetDrawable() { return m_pInstance; }

EV_ActorInstance* TslObjModel::GetDrawInstance() const {
  if (m_pInstance) return m_pInstance;
  const TslObjModel* owner = m_pEntry ? m_pEntry->m_pInstanceOwner : nullptr;
  return owner && owner != this ? owner->m_pInstance : nullptr;
}

const EV_SkinInstance* TslObjModel::GetCollisionMesh(int which) const {
  if (!m_pInstance) return nullptr;
  return dynamic_cast<const EV_SkinInstance*>(which == 0 ? m_pSkinC : which == 1 ? m_pSkinW : nullptr);
}

void TslObjModel::Unload() {
  const bool wasLoaded = m_bActive != 0;
  if (m_pInstance) {
    if (EvEngineActor* engine = EvEngineActor_Get()) engine->DestroyInstance(m_pInstance);
    m_pInstance = nullptr;
    m_pSkinC = m_pSkinW = m_pSkinH = nullptr;
    if (m_pEntry && m_pEntry->m_shared && m_pEntry->m_pInstanceOwner == this) m_pEntry->m_pInstanceOwner = nullptr;
  }
  // A model that shares another's instance counts as loaded too.
  if (wasLoaded) {
    --ms_loadedCount;
    SetActive(false);
  }
  if (m_farTexture) {
    if (m_pScene && m_pScene->GetDevice()) m_pScene->GetDevice()->ReleaseTexture(m_farTexture);
    m_farTexture = 0;
  }
}

float TslObjModel::GetDrawAlpha() const {
  return (m_byAlphaCap < m_byDistanceAlpha ? m_byAlphaCap : m_byDistanceAlpha) / 100.0f;
}

void TslObjModel::UnloadOld() {
  if (ms_loadedCount < UNLOAD_THRESHOLD) return;
  for (TslObject* o = FirstActive(); o; o = o->NextInList()) {
    if (o->GetKind() != KIND_ACTOR) continue;
    TslObjActor* a = static_cast<TslObjActor*>(o);
    if (!a->m_bIsModel) continue;
    TslObjModel* m = static_cast<TslObjModel*>(a);
    if (m->m_dwLastUsed != 0 && EvNowTick - m->m_dwLastUsed > static_cast<uint32_t>(STALE_MS)) {
      m->Unload();
      return;
    }
  }
}

void TslObjModel::UnloadAllPossible() {
  for (TslObject* o = FirstActive(); o; o = o->NextInList()) {
    if (o->GetKind() != KIND_ACTOR || !static_cast<TslObjActor*>(o)->m_bIsModel) continue;
    TslObjModel* m = static_cast<TslObjModel*>(o);
    if (m->m_dwLastUsed != 0 && m->m_dwLastUsed != EvNowTick) {
      m->Unload();
      break;
    }
  }
  if (ev_base::EvLog* log = tsl::Log()) log->Info("UnloadAllPossible, CurCnt=%d\n", ms_loadedCount);
}

void TslObjModel::UnloadType(uint32_t modelId) {
  bool any = false;
  TslObject* o = FirstActive();
  while (o) {
    TslObject* next = o->NextInList();
    if (o->GetKind() == KIND_ACTOR && static_cast<TslObjActor*>(o)->m_bIsModel) {
      TslObjModel* m = static_cast<TslObjModel*>(o);
      if (m->m_dwModelId == modelId) {
        m->Unload();
        any = true;
      }
    }
    o = next;
  }
  if (any)
    if (ev_base::EvLog* log = tsl::Log()) log->Info("Unload Type, CurrentCnt=%d\n", ms_loadedCount);
}

void TslObjModel::ForgetEntry(const TslObjEntry* entry) {
  for (int list = 0; list < 2; ++list)
    for (TslObject* o = list ? FirstInactive() : FirstActive(); o; o = o->NextInList())
      if (o->GetKind() == KIND_ACTOR && static_cast<TslObjActor*>(o)->m_bIsModel &&
          static_cast<TslObjModel*>(o)->m_pEntry == entry)
        static_cast<TslObjModel*>(o)->m_pEntry = nullptr;
}

float TslObjModel::MeasureModel(const char* fileName) {
  EvEngineActor* engine = EvEngineActor_Get();
  if (!engine || !fileName) return 0.0f;
  EV_ObjectInst* inst = engine->CreateInstance(OBJ_ACTOR_TYPE, fileName);
  EV_ActorInstance* actor = dynamic_cast<EV_ActorInstance*>(inst);
  if (!actor) {
    if (inst) engine->DestroyInstance(inst);
    return 0.0f;
  }
  actor->Create(nullptr, nullptr);
  const EvVector3& half = actor->GetBoundBox().m_half;
  float s = 2.0f * half.x;
  if (2.0f * half.y > s) s = 2.0f * half.y;
  if (2.0f * half.z > s) s = 2.0f * half.z;
  engine->DestroyInstance(actor);
  return s < 100.0f ? std::sqrt(s / 100.0f) : 1.0f;
}

void TslObjModel::DrawBatch(const ev_base::EvCamera* view, ev_graph::EvgDevice* device,
                            const std::vector<TslObjModel*>& models) {
  if (!device || models.empty()) return;
  // Far pictures of the entry in one list of quads, each the owner's box
  // around its centre placed by the model's matrix.
  std::vector<FarVertex> vertices;
  std::vector<uint16_t> indices;
  std::vector<TslObjModel*> near;
  TslObjModel* first = nullptr;
  for (TslObjModel* m : models) {
    if (!m) continue;
    m->m_dwLastUsed = EvNowTick;
    if (!m->m_bFar) {
      near.push_back(m);
      continue;
    }
    const TslObjEntry* entry = m->m_pEntry;
    const TslObjModel* owner = entry && entry->m_pInstanceOwner ? entry->m_pInstanceOwner : m;
    if (!owner->m_pInstance || vertices.size() + 4 > 65535) continue;
    if (!first) first = m;
    FarVertex v[4];
    FarQuad(owner->m_pInstance->GetBoundBox().m_centre, owner->m_pInstance->GetBoundBox().m_half, &m->m_matrix,
            FarColour(m->m_byDistanceAlpha), v);
    static const uint16_t order[6] = {0, 2, 1, 0, 3, 2};
    const uint16_t base = static_cast<uint16_t>(vertices.size());
    for (const FarVertex& fv : v) vertices.push_back(fv);
    for (uint16_t o : order) indices.push_back(static_cast<uint16_t>(base + o));
  }
  if (first) {
    EvMatrix4 identity;
    identity.SetIdentity();
    ev_graph::EvRenderParam param;
    param.blend = 1;
    param.stageCount = 1;
    param.stages[0].texture = first->FarTexture(device);
    param.stages[0].alphaOp = ev_graph::EVGTOP_MODULATE;
    device->SetTransform(ev_graph::EVGTS_WORLD, identity);
    device->SetVertexShader(kFarFormat);
    device->SetRenderState(ev_graph::EVGRS_LIGHTING, 0);
    device->BeginRenderParam(param);
    device->DrawIndexPrimitive(ev_graph::EVGPT_TRIANGLELIST, vertices.data(),
                               static_cast<int32_t>(vertices.size()), indices.data(),
                               static_cast<int32_t>(indices.size()), static_cast<int32_t>(indices.size() / 3));
    device->EndRenderParam(param);
  }
  // Near ones as one mesh merged from the owner's first skin.
  if (!near.empty()) TslPlantBatch::DrawNear(view, device, near);
}

int TslObjModel::GetModelCount() { return ms_modelCount; }
int TslObjModel::GetLoadedCount() { return ms_loadedCount; }
