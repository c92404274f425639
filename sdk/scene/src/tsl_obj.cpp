#include "scene/tsl_obj.h"

#include <cmath>

#include "audio/ev_sound.h"
#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/data/ev_archive.h"
#include "base/math/ev_camera.h"
#include "graph/evg_device.h"
#include "graph/evg_render_param.h"
#include "scene/tsl_block_graph.h"
#include "scene/tsl_obj_actor.h"
#include "scene/tsl_scene_graph.h"

EV_OBJECT_IMPLEMENT_ABSTRACT(TslObject, ev_base::EvObject, 0, nullptr)
EV_OBJECT_IMPLEMENT(TslObjDummy, TslObject, 401, nullptr)
EV_OBJECT_IMPLEMENT(TslObjPos, TslObject, 403, nullptr)
EV_OBJECT_IMPLEMENT_ABSTRACT(TslObjBoard, TslObjPos, 0, nullptr)
EV_OBJECT_IMPLEMENT(TslObjLight, TslObjBoard, 409, nullptr)
EV_OBJECT_IMPLEMENT(TslObjAudio, TslObjBoard, 411, nullptr)
EV_OBJECT_IMPLEMENT(TslObjMatrix, TslObject, 404, nullptr)
EV_OBJECT_IMPLEMENT(TslObjAgent, TslObject, 407, nullptr)

// The class record of a class, as the checks name it.
#define EV_CLASS_TYPE(Class) (&Class::ms_classType)

namespace {

// Circular heads of the active and the inactive list.
struct ListHead {
  TslObjLink link;
  ListHead() { link.m_pPrev = link.m_pNext = link.m_pHead = &link; }
};
ListHead g_active;
ListHead g_inactive;

void Unlink(TslObjLink& l) {
  if (!l.m_pHead) return;
  l.m_pPrev->m_pNext = l.m_pNext;
  l.m_pNext->m_pPrev = l.m_pPrev;
  l.m_pPrev = l.m_pNext = l.m_pHead = nullptr;
}

void Append(TslObjLink& head, TslObjLink& l) {
  l.m_pHead = &head;
  l.m_pPrev = head.m_pPrev;
  l.m_pNext = &head;
  head.m_pPrev->m_pNext = &l;
  head.m_pPrev = &l;
}

void Detach(TslObjLink& head) {
  TslObjLink* l = head.m_pNext;
  while (l != &head) {
    TslObjLink* next = l->m_pNext;
    l->m_pPrev = l->m_pNext = l->m_pHead = nullptr;
    l = next;
  }
  head.m_pPrev = head.m_pNext = &head;
}

ev_graph::EvRenderParam* g_lightIcon = nullptr;
ev_graph::EvRenderParam* g_audioIcon = nullptr;

bool LoadIconInto(ev_graph::EvRenderParam*& icon, ev_graph::EvgDevice* device, const char* name) {
  if (!device || !name) return false;
  if (!icon) icon = new ev_graph::EvRenderParam();
  // A second load (another scene set up) gives the first texture back.
  if (icon->stages[0].texture) device->ReleaseTexture(icon->stages[0].texture);
  icon->alphaTest = 1;
  icon->stageCount = 1;
  icon->stages[0].texture = device->CreateTexture(name, 0, true, 1, 0, false);
  return icon->stages[0].texture != 0;
}

void ReleaseIconOf(ev_graph::EvRenderParam*& icon, ev_graph::EvgDevice* device) {
  if (!icon) return;
  if (device && icon->stages[0].texture) device->ReleaseTexture(icon->stages[0].texture);
  delete icon;
  icon = nullptr;
}

}  // namespace

// ---- TslObject --------------------------------------------------------------------

TslObject::TslObject()
    : m_uid(0), m_iVisit(0), m_dwReserved(0), m_iKind(KIND_PLAIN), m_pScene(nullptr), m_bActive(0), m_bDelete(0) {
  m_link.m_pObject = this;
  m_matrix.SetIdentity();
  Append(g_inactive.link, m_link);
}

TslObject::~TslObject() { Unlink(m_link); }

bool TslObject::Serialize(ev_base::EvArchive& ar) {
  ar.Serialize(&m_uid, 4);
  if (ar.Error()) return false;
  if (!SerializeData(ar)) return false;
  if (ar.IsLoading()) OnLoaded();
  return true;
}

void TslObject::Draw(const ev_base::EvCamera* view, ev_graph::EvgDevice* device, uint32_t passFlags) {
  (void)view;
  (void)device;
  (void)passFlags;
}
void TslObject::GetBoundBox(EvVector3& min, EvVector3& max) {
  (void)min;
  (void)max;
}
void TslObject::GetTransform(EvVector3& position, EvVector3& scale, EvVector3 axes[3]) {
  (void)position;
  (void)scale;
  (void)axes;
}
void TslObject::GetTileRect(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) {
  (void)x0;
  (void)y0;
  (void)x1;
  (void)y1;
}
bool TslObject::Load() { return true; }
void TslObject::OnLoaded() {}

void TslObject::SetActive(bool on) {
  if ((m_bActive != 0) == on) return;
  m_bActive = on ? 1 : 0;
  Unlink(m_link);
  Append(on ? g_active.link : g_inactive.link, m_link);
}

bool TslObject::MarkVisited() {
  const int32_t stamp = m_pScene ? m_pScene->GetFrameStamp() : 0;
  if (m_iVisit == stamp) return false;
  m_iVisit = stamp;
  return true;
}

EvClassType* TslObject::IsKindOfObject(EvClassType* pClass) {
  EV_ASSERT(pClass!=NULL);
  EV_ASSERT(pClass->IsDerivedFrom(EV_CLASS_TYPE(TslObject)));
  return pClass;
}

bool TslObject::StaticInit() {
  // The object lists are ready from program start; the per-frame load count
  // starts afresh with each scene engine.
  TslObjModel::BeginFrame();
  return true;
}

void TslObject::StaticShutdown() {
  ev_base::EvLog* log = tsl::Log();
  if (g_active.link.m_pNext != &g_active.link) {
    if (log) log->Warn("TslObject::StaticShutdown: 物件未全部删除。\n");
    Detach(g_active.link);
  }
  if (g_inactive.link.m_pNext != &g_inactive.link) {
    if (log) log->Warn("TslObject::StaticShutdown: 物件未全部删除。\n");
    Detach(g_inactive.link);
  }
}

TslObject* TslObject::FirstActive() {
  return g_active.link.m_pNext != &g_active.link ? g_active.link.m_pNext->m_pObject : nullptr;
}

TslObject* TslObject::FirstInactive() {
  return g_inactive.link.m_pNext != &g_inactive.link ? g_inactive.link.m_pNext->m_pObject : nullptr;
}

TslObject* TslObject::NextInList() const {
  if (!m_link.m_pHead) return nullptr;
  TslObjLink* next = m_link.m_pNext;
  return next != m_link.m_pHead ? next->m_pObject : nullptr;
}

void TslObject::WorldToCell(float x, float y, int32_t& cx, int32_t& cy) const {
  const int32_t ox = m_pScene ? m_pScene->GetOriginX() : 0, oy = m_pScene ? m_pScene->GetOriginY() : 0;
  cx = tsl::TruncSat((x + ox * 5120.0f) / 320.0f);
  cy = tsl::TruncSat((y + oy * 5120.0f) / 320.0f);
}

// ---- TslObjDummy ------------------------------------------------------------------

TslObjDummy::TslObjDummy() : m_pResolved(nullptr), m_pBlockMap(nullptr) { m_iKind = KIND_DUMMY; }

bool TslObjDummy::SerializeData(ev_base::EvArchive& ar) {
  (void)ar;
  return true;
}

TslObject* TslObjDummy::Resolve() {
  if (!m_pScene) return nullptr;
  if (!m_pBlockMap) {
    m_pBlockMap = m_pScene->FindBlockMapByObjectId(m_uid);
    if (!m_pBlockMap) return nullptr;
  }
  if (!m_pBlockMap->IsBlockLoaded() && !m_pBlockMap->LoadBlockMap(true, true, true, true)) return nullptr;
  TslBlockGraph* block = dynamic_cast<TslBlockGraph*>(m_pBlockMap->m_pBlock);
  if (!block) return nullptr;
  m_pResolved = block->GetObjMgr().FindObject(m_uid);
  return m_pResolved;
}

void TslObjDummy::ForgetBlock() {
  m_pBlockMap = nullptr;
  m_pResolved = nullptr;
}

// ---- TslObjPos, TslObjBoard, lights and sound sources ---------------------------------

bool TslObjPos::SerializeData(ev_base::EvArchive& ar) {
  ar.Serialize(&m_matrix.m[12], 12);
  return ar.Error() == 0;
}

void TslObjPos::GetBoundBox(EvVector3& min, EvVector3& max) {
  const EvVector3 p = GetPosition();
  min.Set(p.x - 5.0f, p.y - 5.0f, p.z - 5.0f);
  max.Set(p.x + 5.0f, p.y + 5.0f, p.z + 5.0f);
}

void TslObjPos::GetTransform(EvVector3& position, EvVector3& scale, EvVector3 axes[3]) {
  position = GetPosition();
  scale.Set(0.1f, 0.1f, 0.1f);
  axes[0].Set(1, 0, 0);
  axes[1].Set(0, 1, 0);
  axes[2].Set(0, 0, 1);
}

void TslObjPos::GetTileRect(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) {
  WorldToCell(m_matrix.m[12], m_matrix.m[13], x0, y0);
  x1 = x0;
  y1 = y0;
}

// A 40-unit square facing the camera with the icon's texture; without the
// scene's icon switch or an icon (the sound source's is never loaded) there
// is nothing to draw.
void TslObjBoard::Draw(const ev_base::EvCamera* view, ev_graph::EvgDevice* device, uint32_t passFlags) {
  (void)passFlags;
  ev_graph::EvRenderParam* icon = static_cast<ev_graph::EvRenderParam*>(GetDrawable());
  if (!device || !icon || !m_pScene || !m_pScene->m_bIcon) return;
  struct IconVertex {
    float x, y, z;
    uint32_t diffuse;
    float u, v;
  };
  static const IconVertex quad[4] = {{-20, 20, 0, 0xFFFFFFFFu, 0, 0},
                                     {20, 20, 0, 0xFFFFFFFFu, 1, 0},
                                     {20, -20, 0, 0xFFFFFFFFu, 1, 1},
                                     {-20, -20, 0, 0xFFFFFFFFu, 0, 1}};
  static const uint16_t order[6] = {0, 2, 1, 0, 3, 2};
  // The view's rotation undone: the quad's axes become the screen's.
  EvMatrix4 world;
  world.SetIdentity();
  if (view)
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) world.m[4 * r + c] = view->m_matView.m[4 * c + r];
  const EvVector3 p = GetPosition();
  world.m[12] = p.x;
  world.m[13] = p.y;
  world.m[14] = p.z;
  device->SetTransform(ev_graph::EVGTS_WORLD, world);
  device->SetVertexShader(ev_graph::EVGVF_XYZ | ev_graph::EVGVF_DIFFUSE | ev_graph::EVGVF_TEX1);
  device->SetRenderState(ev_graph::EVGRS_LIGHTING, 0);
  device->BeginRenderParam(*icon);
  const bool drawn = device->DrawIndexPrimitive(ev_graph::EVGPT_TRIANGLELIST, quad, 4, order, 6, 2);
  device->EndRenderParam(*icon);
  if (!drawn)
    if (ev_base::EvLog* log = tsl::Log()) log->Error("DrawIndexPrimitive失败\n");
}

TslObjLight::TslObjLight() { m_iKind = KIND_LIGHT; }

bool TslObjLight::SerializeData(ev_base::EvArchive& ar) {
  ar.Serialize(&m_matrix.m[12], 12);
  ar.Serialize(&m_desc, sizeof m_desc);
  return ar.Error() == 0;
}

void* TslObjLight::GetDrawable() { return g_lightIcon; }
bool TslObjLight::LoadIcon(ev_graph::EvgDevice* device, const char* textureName) {
  return LoadIconInto(g_lightIcon, device, textureName);
}
void TslObjLight::ReleaseIcon(ev_graph::EvgDevice* device) { ReleaseIconOf(g_lightIcon, device); }

TslObjAudio::TslObjAudio()
    : m_bPositional(0), m_byVolume(100), m_pEntity(nullptr), m_pSoundOwner(nullptr), m_bGlobalOwner(0) {
  m_iKind = KIND_AUDIO;
}

TslObjAudio::~TslObjAudio() {
  // The process's engine takes its entities with it when it shuts down
  // first; an engine given to the scene lives as long as its objects.
  const bool ownerAlive = !m_bGlobalOwner || ev_audio::EvSound::GetInstance() == m_pSoundOwner;
  if (m_pEntity && m_pSoundOwner && ownerAlive) m_pSoundOwner->DestroyEntity(m_pEntity);
  m_pEntity = nullptr;
}

bool TslObjAudio::SerializeData(ev_base::EvArchive& ar) {
  ar.Serialize(&m_matrix.m[12], 12);
  ev_base::EvArchive::SerializeStdString(ar, m_file);
  ar.Serialize(&m_bPositional, 1);
  ar.Serialize(&m_byVolume, 1);
  return ar.Error() == 0;
}

void TslObjAudio::OnLoaded() {
  if (m_pEntity) m_pEntity->SetPosition(m_matrix.m[12], m_matrix.m[13], m_matrix.m[14]);
}

void* TslObjAudio::GetDrawable() { return g_audioIcon; }
bool TslObjAudio::LoadIcon(ev_graph::EvgDevice* device, const char* textureName) {
  return LoadIconInto(g_audioIcon, device, textureName);
}
void TslObjAudio::ReleaseIcon(ev_graph::EvgDevice* device) { ReleaseIconOf(g_audioIcon, device); }

void TslObjAudio::Update() {
  ev_audio::EvSound* global = ev_audio::EvSound::GetInstance();
  if (m_pEntity) {
    // Back into the engine's active list, unless the engine has gone.
    if (!m_bGlobalOwner || global == m_pSoundOwner) m_pEntity->Activate();
    return;
  }
  // The scene's engine makes the entity; an object in no scene uses the
  // process's.
  ev_audio::EvSound* sound = m_pScene ? m_pScene->GetSoundEngine() : global;
  if (!sound) return;
  m_pEntity = sound->CreateEntity(m_file.c_str(), m_bPositional ? 2 : 1, 1, m_byVolume / 100.0f);
  if (!m_pEntity) return;
  m_pSoundOwner = sound;
  m_bGlobalOwner = sound == global ? 1 : 0;
  m_pEntity->SetDistances(m_bPositional * 1000.0f, m_bPositional * 500.0f);
  OnLoaded();
}

void TslObjAudio::Play() {
  if (m_pEntity) m_pEntity->Start();
}

void TslObjAudio::Stop() {
  if (m_pEntity) m_pEntity->Stop();
}

// ---- TslObjMatrix and TslObjAgent ---------------------------------------------------

TslObjMatrix::TslObjMatrix() : m_half(1, 1, 1), m_centre(0, 0, 0) {}

bool TslObjMatrix::SerializeData(ev_base::EvArchive& ar) {
  ar.Serialize(m_matrix.m, 64);
  return ar.Error() == 0;
}

void TslObjMatrix::GetBoundBox(EvVector3& min, EvVector3& max) {
  min.Set(1e10f, 1e10f, 1e10f);
  max.Set(-1e10f, -1e10f, -1e10f);
  for (int i = 0; i < 8; ++i) {
    const EvVector3 corner(m_centre.x + ((i & 1) ? m_half.x : -m_half.x),
                           m_centre.y + ((i & 2) ? m_half.y : -m_half.y),
                           m_centre.z + ((i & 4) ? m_half.z : -m_half.z));
    EvVector3 w;
    EvVector3_Transform(w, corner, m_matrix);
    for (int k = 0; k < 3; ++k) {
      if (w[k] < min[k]) min[k] = w[k];
      if (w[k] > max[k]) max[k] = w[k];
    }
  }
}

void TslObjMatrix::GetTransform(EvVector3& position, EvVector3& scale, EvVector3 axes[3]) {
  EvVector3_Transform(position, m_centre, m_matrix);
  for (int k = 0; k < 3; ++k) {
    axes[k].Set(m_matrix.m[4 * k], m_matrix.m[4 * k + 1], m_matrix.m[4 * k + 2]);
    const float length = axes[k].Length();
    scale[k] = m_half[k] * length;
    if (length > 0) axes[k].Set(axes[k].x / length, axes[k].y / length, axes[k].z / length);
  }
}

void TslObjMatrix::GetTileRect(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) {
  EvVector3 min, max;
  GetBoundBox(min, max);
  WorldToCell(min.x, min.y, x0, y0);
  WorldToCell(max.x, max.y, x1, y1);
}

TslObjAgent::~TslObjAgent() {
  // Out of the scene graph's draw list before it goes; through the scene when
  // it has one, which also lets go of it as the list's head or focus.
  if (m_pScene && m_bInDrawList) m_pScene->RemoveFromDrawList(this);
  if (m_pDrawPrev) m_pDrawPrev->m_pDrawNext = m_pDrawNext;
  if (m_pDrawNext) m_pDrawNext->m_pDrawPrev = m_pDrawPrev;
  m_pDrawPrev = m_pDrawNext = nullptr;
}

bool TslObjAgent::SerializeData(ev_base::EvArchive& ar) {
  (void)ar;
  return true;
}
