#include "present/scene_object.h"

#include <cmath>
#include <cstring>
#include <string>

#include "actor/actor_sys.h"
#include "present/actor_instance.h"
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

bool PresentStartsWith(const char* text, const char* prefix) {
  return text && prefix && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

CSceneObject::CSceneObject()
    : m_pPresent(nullptr), m_pScene(nullptr), m_dwLauncherId(0), m_nType(TYPE_OBJECT), m_nActiveFlag(0),
      m_dwTotalTime(0), m_pGraph(nullptr), m_vPos(0, 0, 0), m_vTarget(0, 0, 0) {}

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
  m_dwLauncherId = pPresentCre->m_dwCreatureId;
  m_pGraph = MakeActorInstance(pcszActFileName);
  if (!m_pGraph) {
    const std::string line = std::string("Can not find the act file ") + pcszActFileName + ".\n";
    PresentLogErrorText(line.c_str());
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
