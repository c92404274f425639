#include "present/scene_object.h"

#include <cmath>
#include <cstring>

#include "actor/actor_sys.h"
#include "gs_loginsession/stage_script_render.h"
#include "graph/evg_graph.h"
#include "present/present_creature.h"
#include "present/present_scene.h"

EV_OBJECT_IMPLEMENT(CSceneObject, TslObjAgentShadow, 0, nullptr)

EV_ActorInstance* PresentMakeInstance(const char* actFile, bool* created) {
  if (created) *created = false;
  EV_ActorInstance* instance = MakeActorInstance(actFile);
  if (!instance) return nullptr;
  if (created) *created = true;
  if (!instance->Create(EvGraph_GetDevice(), nullptr)) {
    DestroyActorInstance(instance);
    return nullptr;
  }
  return instance;
}

namespace {

// The look-at of the maths library with Z up, worked out in closed form: its
// turn is a rotation about Z followed by one about X, and with Z up the
// roll correction only scales two axes by the horizontal length d of the
// unit direction f, so the inverse it takes is a transpose divided by d.
// Multiplied out, the rows are (-fy, fx, 0) / d^2, -f and
// (-fx fz, -fy fz, d^2) / d^2; in the unnormalised direction that is one
// square root and two divisions, as the placement runs for every flying
// object every frame. The inputs are read into locals first: the output
// could otherwise alias them and have them read again after each row.
inline void LookAtZUp(EvMatrix43& out, const EvVector3& pos, float dx, float dy, float dz) {
  const float px = pos.x, py = pos.y, pz = pos.z;
  const float h2 = dx * dx + dy * dy;
  const float len = std::sqrt(h2 + dz * dz);
  const float invH2 = 1.0f / h2, invLen = 1.0f / len;
  const float side = len * invH2;
  const float lift = dz * invH2;
  out.row[0].Set(-dy * side, dx * side, 0.0f);
  out.row[1].Set(-dx * invLen, -dy * invLen, -dz * invLen);
  out.row[2].Set(-dx * lift, -dy * lift, 1.0f);
  out.row[3].Set(px, py, pz);
}

}  // namespace

void PresentPlaceFacing(EV_ActorInstance* instance, const EvVector3& pos, const EvVector3& target) {
  if (!instance) return;
  const float dx = target.x - pos.x, dy = target.y - pos.y, dz = target.z - pos.z;
  EvMatrix43& placement = instance->GetPlacementMatrix();
  // A point straight above or below (or on) the object gives the look-at no
  // turn to take with Z up: the model is only moved there.
  if (dx * dx + dy * dy < 1e-8f) {
    const float px = pos.x, py = pos.y, pz = pos.z;
    placement.SetIdentity();
    placement.row[3].Set(px, py, pz);
    return;
  }
  LookAtZUp(placement, pos, dx, dy, dz);
}

void PresentLookAtZUp(EvMatrix43& out, const EvVector3& pos, const EvVector3& dir) {
  LookAtZUp(out, pos, dir.x, dir.y, dir.z);
}

bool PresentStartsWith(const char* text, const char* prefix) {
  return text && prefix && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

CSceneObject::CSceneObject()
    : m_nType(TYPE_OBJECT), m_nActiveFlag(0), m_dwTotalTime(0), m_pPresent(nullptr), m_pScene(nullptr),
      m_dwLauncherId(0), m_pGraph(nullptr), m_vPos(0, 0, 0), m_vTarget(0, 0, 0) {}

// A live object is shut down before it is deleted; the model is not ours to
// free here.
CSceneObject::~CSceneObject() {}

void CSceneObject::Draw(const ev_base::EvCamera*, ev_graph::EvgDevice* device, uint32_t passFlags) {
  Render(nullptr, device, static_cast<int32_t>(passFlags));
}

int32_t CSceneObject::Init(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre,
                           const char* pcszActFileName, void*) {
  static const char* const kOp = "CSceneObject::Init";
  if (!PRESENT_CHECK(pPresent, "pPresent", kOp) || !PRESENT_CHECK(pScene, "pScene", kOp) ||
      !PRESENT_CHECK(pPresentCre, "pPresentCre", kOp) || !PRESENT_CHECK(pcszActFileName, "pcszActFileName", kOp))
    return 0;
  m_pPresent = pPresent;
  m_pScene = pScene;
  m_dwLauncherId = pPresentCre->m_dwCreId;
  m_pGraph = MakeActorInstance(pcszActFileName);
  if (!m_pGraph) {
    PresentLogInfo("Can not find the act file %s.", pcszActFileName);
    return 0;
  }
  if (!m_pGraph->Create(EvGraph_GetDevice(), nullptr)) {
    PresentLogError("nRetCode", __LINE__, kOp);
    DestroyActorInstance(m_pGraph);
    return 0;
  }
  m_pGraph->SetPoseNotify(this);
  m_nActiveFlag = 1;
  return 1;
}

int32_t CSceneObject::Shutdown(int32_t) {
  // Weapons and the soul flash are drawn by their creature, never listed.
  if (IsFree() && m_pScene) m_pScene->RemoveFromDrawList(this);
  if (m_pGraph) m_pGraph->SetPoseNotify(nullptr);
  DestroyActorInstance(m_pGraph);
  m_nActiveFlag = 0;
  return 1;
}

int32_t CSceneObject::Tick(uint32_t dwElapse) {
  if (!m_nActiveFlag) {
    PresentLogError("m_nActiveFlag", __LINE__, "CSceneObject::Tick");
    return 0;
  }
  m_dwTotalTime += dwElapse;
  return 1;
}

int32_t CSceneObject::_TickPosition() {
  if (!PRESENT_CHECK(m_pGraph, "m_pGraph", "CSceneObject::_TickPosition")) return 0;
  // Only placed here: its worlds are made once a frame, by the engine's
  // update or, when that came before this pass, when it is drawn.
  PresentPlaceFacing(m_pGraph, m_vPos, m_vTarget);
  // The scene graph sorts its draw list by the object's own position.
  SetPosition(m_vPos.x, m_vPos.y, m_vPos.z);
  return 1;
}

int32_t CSceneObject::Render(void*, ev_graph::EvgDevice* device, int32_t pass) {
  if (!m_pGraph) {
    PresentLogError("m_pGraph", __LINE__, "CSceneObject::Render");
    m_nActiveFlag = 0;
    return 0;
  }
  // A free object is drawn where its last placement put it, whether or not
  // the engine has updated it since (an unchanged one is not made again).
  if (IsFree()) m_pGraph->UpdateMatrices();
  if (device) m_pGraph->Render(device, pass);
  return 1;
}
