#include "present/area_effect.h"

#include "present/present.h"
#include "present/present_creature.h"
#include "present/present_scene.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_skill/release_param.h"

EV_OBJECT_IMPLEMENT(CAreaEffect, CSceneObject, 0, nullptr)

int32_t PresentLaunchAreaEffect(CPresent* present, CPresentScene* scene, CPresentCreature* caster, float x, float y,
                                const SReleaseParam* releaseParam, const SSkillPresentParam* presentParam,
                                const std::list<SActionResult>& hits, const char* op) {
  if (!presentParam || presentParam->graph_SceneEff.empty()) return 1;
  CAreaEffect* effect = new CAreaEffect();
  effect->m_vGroundPos[0] = x;
  effect->m_vGroundPos[1] = y;
  effect->m_pReleaseParam = releaseParam;
  effect->m_pPresentParam = presentParam;
  effect->m_listHit = hits;
  if (!effect->Init(present, scene, caster, presentParam->graph_SceneEff.c_str(), nullptr)) {
    PresentLogError("nAreaEffectInitFlag", __LINE__, op);
    delete effect;
    return 0;
  }
  if (!scene->AddSceneObject(effect)) {
    PresentLogError("nRetCode", __LINE__, op);
    effect->Shutdown(0);
    delete effect;
    return 0;
  }
  return 1;
}

CAreaEffect::CAreaEffect() : m_pReleaseParam(nullptr), m_pPresentParam(nullptr), m_nReported(0) {
  m_nType = TYPE_AREA_EFFECT;
  m_vGroundPos[0] = m_vGroundPos[1] = 0.0f;
}

int32_t CAreaEffect::Init(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre,
                          const char* pcszActFileName, void* pvContext) {
  static const char* const kOp = "CAreaEffect::Init";
  if (!PRESENT_CHECK(pPresent, "pPresent", kOp) || !PRESENT_CHECK(pScene, "pScene", kOp) ||
      !PRESENT_CHECK(pPresentCre, "pPresentCre", kOp) || !PRESENT_CHECK(pcszActFileName, "pcszActFileName", kOp)) {
    m_listHit.clear();
    return 0;
  }
  if (!CSceneObject::Init(pPresent, pScene, pPresentCre, pcszActFileName, pvContext)) {
    PresentLogError("nSceneObjInitFlag", __LINE__, kOp);
    m_listHit.clear();
    return 0;
  }
  float z = 0.0f;
  pScene->GetGroundHeight(m_vGroundPos[0], m_vGroundPos[1], z, true);
  m_vPos = EvVector3(m_vGroundPos[0], m_vGroundPos[1], z);
  const EvVector3 caster = pPresentCre->m_vPos;
  m_vTarget = EvVector3(caster.x, caster.y, z);
  if (m_pPresentParam) {
    if (m_pPresentParam->graph_SceneEffDir == 1) {
      m_vTarget.x = 2.0f * m_vPos.x - caster.x;
      m_vTarget.y = 2.0f * m_vPos.y - caster.y;
    }
    // Standing at the caster needs its game creature; without one it stays.
    if (m_pPresentParam->graph_SceneEffPos == 1 && pPresentCre->m_pGameCre) {
      m_vPos.x = pPresentCre->m_pGameCre->m_position.x;
      m_vPos.y = pPresentCre->m_pGameCre->m_position.y;
    }
  }
  if (!_TickPosition()) {
    PresentLogError("nRetCode", __LINE__, kOp);
    m_listHit.clear();
    Shutdown(0);
    return 0;
  }
  m_pGraph->PlayPose("effect", false, 1.0f, false, false, false);
  return 1;
}

void CAreaEffect::_ReportHits() {
  if (m_nReported) return;
  for (const SActionResult& hit : m_listHit) {
    SActionResult copy = hit;
    if (m_pPresent) m_pPresent->OnAction(m_dwLauncherId, m_pReleaseParam, m_pPresentParam, &copy);
  }
  m_nReported = 1;
}

void CAreaEffect::OnPoseEvent(const SPose*, const SPoseEvent* event) {
  if (event && (event->m_name == "hit" || event->m_name == "shit")) _ReportHits();
}

void CAreaEffect::OnPoseEnd(const SPose*) {
  _ReportHits();
  if (m_pGraph && !m_pGraph->IsShuttingDown()) m_pGraph->Shutdown();
}

int32_t CAreaEffect::Tick(uint32_t dwElapse) {
  static const char* const kOp = "CAreaEffect::Tick";
  if (!m_nActiveFlag) {
    PresentLogError("m_nActiveFlag", __LINE__, kOp);
    return 0;
  }
  if (!CSceneObject::Tick(dwElapse) || !_TickPosition()) {
    PresentLogError("nRetCode", __LINE__, kOp);
    m_nActiveFlag = 0;
    return 0;
  }
  if (m_pGraph->IsShuttingDown() && m_pGraph->IsShutdownFinished()) m_nActiveFlag = 0;
  return 1;
}

int32_t CAreaEffect::Shutdown(int32_t flag) {
  m_listHit.clear();
  return CSceneObject::Shutdown(flag);
}
