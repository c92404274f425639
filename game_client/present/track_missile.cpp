#include "present/track_missile.h"

#include <evplat/win32/kernel.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "present/area_effect.h"
#include "present/present.h"
#include "present/present_creature.h"
#include "present/present_damage.h"
#include "present/present_scene.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_skill/release_param.h"

EV_OBJECT_IMPLEMENT(CPointingMissile, CSceneObject, 0, nullptr)
EV_OBJECT_IMPLEMENT(CEllipseMissile, CPointingMissile, 0, nullptr)
EV_OBJECT_IMPLEMENT(CParabolaMissile, CPointingMissile, 0, nullptr)
EV_OBJECT_IMPLEMENT(CTrackMissile, CSceneObject, 0, nullptr)

namespace {

const float kPi = 3.1415927f;
const float kReturnHeightFactor = 0.75f;

float Distance(const EvVector3& a, const EvVector3& b) {
  const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// What every missile needs to start (the creature may be missing); false,
// with a line naming the first that is not there.
bool HasMissileArgs(const CPresent* pPresent, const CPresentScene* pScene, const char* pcszActFileName,
                    const void* pvContext, const char* op) {
  return PRESENT_CHECK(pPresent, "pPresent", op) && PRESENT_CHECK(pScene, "pScene", op) &&
         PRESENT_CHECK(pcszActFileName, "pcszActFileName", op) && PRESENT_CHECK(pvContext, "pvContext", op);
}

int32_t Report(CPresent* present, uint32_t launcherId, const SReleaseParam* release,
               const SSkillPresentParam* graph, const SActionResult& result) {
  if (!present) return 0;
  SActionResult hit = result;
  return present->OnAction(launcherId, release, graph, &hit);
}

}  // namespace

// ---- pointing missile -------------------------------------------------------

CPointingMissile::CPointingMissile() : m_nReached(0), m_dwElapse(0), m_dwFlyTime(0) {
  m_nType = TYPE_POINTING_MISSILE;
}

int32_t CPointingMissile::Init(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre,
                               const char* pcszActFileName, void* pvContext) {
  static const char* const kOp = "CPointingMissile::Init";
  if (!HasMissileArgs(pPresent, pScene, pcszActFileName, pvContext, kOp)) return 0;
  const SMissileContext& context = *static_cast<const SMissileContext*>(pvContext);
  // Without a positive speed there is no flight time to fly.
  if (!PRESENT_CHECK(context.fSpeed > 0.0f, "pContext->fSpeed > 0.0f", kOp)) return 0;
  if (!CSceneObject::Init(pPresent, pScene, pPresentCre, pcszActFileName, pvContext)) {
    PresentLogError("nSceneObjInitFlag", __LINE__, kOp);
    return 0;
  }
  m_Context.pReleaseParam = context.pReleaseParam;
  m_Context.pPresentParam = context.pPresentParam;
  m_Context.vStart = context.vStart;
  m_Context.vTarget = context.vTarget;
  m_Context.fSpeed = context.fSpeed;
  m_Context.Result = context.Result;
  m_vTarget = context.vTarget;
  m_vPos = context.vStart;
  if (!_TickPosition()) {
    PresentLogError("nRetCode", __LINE__, kOp);
    Shutdown(0);
    return 0;
  }
  m_dwElapse = 0;
  // A target placed far off the map (or a crawl of a speed) asks a flight
  // longer than the timer holds: it is held at the timer's most.
  const double flyTime = Distance(m_vPos, m_vTarget) / context.fSpeed;
  m_dwFlyTime = flyTime < 4294967296.0 ? static_cast<uint32_t>(flyTime) : flyTime == flyTime ? UINT32_MAX : 0;
  m_pGraph->PlayPose("effect", true, 1.0f, false, false, false);
  return 1;
}

int32_t CPointingMissile::Shutdown(int32_t flag) { return CSceneObject::Shutdown(flag); }

int32_t CPointingMissile::Tick(uint32_t dwElapse) {
  if (!m_nActiveFlag) {
    PresentLogError("m_nActiveFlag", __LINE__, "CPointingMissile::Tick");
    return 0;
  }
  CSceneObject::Tick(dwElapse);
  m_dwElapse += dwElapse;
  if (!m_nReached && m_dwElapse >= m_dwFlyTime) OnReachTarget();
  return 1;
}

int32_t CPointingMissile::OnReachTarget() {
  m_nReached = 1;
  return 1;
}

// ---- ellipse ---------------------------------------------------------------

CEllipseMissile::CEllipseMissile()
    : m_nBack(1), m_fRatio(0.5f), m_nDir(1), m_dwPhase(0), m_fAngleSpeed(0), m_fRadius(0), m_fSpeedZ(0) {
  m_nType = TYPE_ELLIPSE_MISSILE;
  m_vCenter[0] = m_vCenter[1] = m_vAxisU[0] = m_vAxisU[1] = m_vAxisW[0] = m_vAxisW[1] = 0.0f;
}

int32_t CEllipseMissile::Init(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre,
                              const char* pcszActFileName, void* pvContext) {
  static const char* const kOp = "CEllipseMissile::Init";
  if (!HasMissileArgs(pPresent, pScene, pcszActFileName, pvContext, kOp)) return 0;
  const SMissileContext& context = *static_cast<const SMissileContext*>(pvContext);
  if (!PRESENT_CHECK(context.pPresentParam, "pPresentParam", kOp)) return 0;
  // Ends that meet on the ground leave no axis to build the ellipse on.
  const float gx = context.vStart.x - context.vTarget.x, gy = context.vStart.y - context.vTarget.y;
  if (!PRESENT_CHECK(gx * gx + gy * gy > 0.0f, "fRadius > 0.0f", kOp)) return 0;
  if (!CPointingMissile::Init(pPresent, pScene, pPresentCre, pcszActFileName, pvContext)) {
    PresentLogError("nPointingMissileInitFlag", __LINE__, kOp);
    return 0;
  }
  const float* param = m_Context.pPresentParam->graph_MissileParam;
  m_fRatio = param[3];
  m_nBack = std::abs(static_cast<int32_t>(param[4]));
  m_nDir = param[5] != 0.0f ? 1 : -1;
  // A flight shorter than a millisecond is flown in one.
  const float T = static_cast<float>(m_dwFlyTime ? m_dwFlyTime : 1);
  m_fSpeedZ = (m_vTarget.z - m_vPos.z) / T;
  m_fAngleSpeed = kPi / T;
  m_vCenter[0] = (m_vPos.x + m_vTarget.x) * 0.5f;
  m_vCenter[1] = (m_vPos.y + m_vTarget.y) * 0.5f;
  m_vAxisU[0] = m_vPos.x - m_vCenter[0];
  m_vAxisU[1] = m_vPos.y - m_vCenter[1];
  m_fRadius = std::sqrt(m_vAxisU[0] * m_vAxisU[0] + m_vAxisU[1] * m_vAxisU[1]);
  m_vAxisU[0] /= m_fRadius;
  m_vAxisU[1] /= m_fRadius;
  m_vAxisW[0] = -m_vAxisU[1];
  m_vAxisW[1] = m_vAxisU[0];
  return 1;
}

int32_t CEllipseMissile::Shutdown(int32_t flag) { return CPointingMissile::Shutdown(flag); }

int32_t CEllipseMissile::Tick(uint32_t dwElapse) {
  static const char* const kOp = "CEllipseMissile::Tick";
  if (!m_nActiveFlag) {
    PresentLogError("m_nActiveFlag", __LINE__, kOp);
    return 0;
  }
  if (!CPointingMissile::Tick(dwElapse)) {
    PresentLogError("nRetCode", __LINE__, kOp);
    m_nActiveFlag = 0;
    return 0;
  }
  if (m_dwElapse < m_dwFlyTime) {
    const float angle = static_cast<float>(m_nDir) * m_fAngleSpeed * static_cast<float>(m_dwElapse + m_dwPhase);
    const float a = m_fRadius * std::cos(angle);
    const float b = m_fRatio * m_fRadius * std::sin(angle);
    m_vPos.x = m_vAxisU[0] * a + m_vCenter[0] + m_vAxisW[0] * b;
    m_vPos.y = m_vAxisU[1] * a + m_vCenter[1] + m_vAxisW[1] * b;
    m_vPos.z += m_fSpeedZ * static_cast<float>(dwElapse);
  } else if (m_nBack) {
    CPresentCreature* launcher = m_pPresent ? m_pPresent->FindPresentCreature(m_dwLauncherId) : nullptr;
    if (!launcher) {
      m_nActiveFlag = 0;
      return 0;
    }
    m_vTarget = launcher->GetBodyPos(kReturnHeightFactor, false);
    m_dwPhase = m_dwElapse;
    m_dwElapse = 0;
    m_nBack = 0;
    const float T = static_cast<float>(m_dwFlyTime ? m_dwFlyTime : 1);
    m_fSpeedZ = (m_vTarget.z - m_vPos.z) / T;
  } else {
    m_nActiveFlag = 0;
  }
  if (!_TickPosition()) {
    PresentLogError("nRetCode", __LINE__, kOp);
    m_nActiveFlag = 0;
    return 0;
  }
  return 1;
}

int32_t CEllipseMissile::OnReachTarget() {
  if (m_nReached) return 1;
  m_nReached = 1;
  Report(m_pPresent, m_dwLauncherId, m_Context.pReleaseParam, m_Context.pPresentParam, m_Context.Result);
  return 1;
}

// ---- parabola ---------------------------------------------------------------

CParabolaMissile::CParabolaMissile() : m_fSpeedX(0), m_fSpeedY(0), m_fSpeedZ(0) { m_nType = TYPE_PARABOLA_MISSILE; }

int32_t CParabolaMissile::Init(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre,
                               const char* pcszActFileName, void* pvContext) {
  static const char* const kOp = "CParabolaMissile::Init";
  if (!HasMissileArgs(pPresent, pScene, pcszActFileName, pvContext, kOp)) return 0;
  if (!CPointingMissile::Init(pPresent, pScene, pPresentCre, pcszActFileName, pvContext)) {
    PresentLogError("nPointingMissileInitFlag", __LINE__, kOp);
    return 0;
  }
  m_listHit = static_cast<const SMissileContext*>(pvContext)->listResult;
  const float T = static_cast<float>(m_dwFlyTime ? m_dwFlyTime : 1);
  m_fSpeedX = (m_vTarget.x - m_vPos.x) / T;
  m_fSpeedY = (m_vTarget.y - m_vPos.y) / T;
  m_fSpeedZ = (m_vTarget.z - m_vPos.z + GRAVITY * T * T) / T;
  return 1;
}

int32_t CParabolaMissile::Shutdown(int32_t flag) {
  m_listHit.clear();
  return CPointingMissile::Shutdown(flag);
}

int32_t CParabolaMissile::Tick(uint32_t dwElapse) {
  static const char* const kOp = "CParabolaMissile::Tick";
  if (!m_nActiveFlag) {
    PresentLogError("m_nActiveFlag", __LINE__, kOp);
    return 0;
  }
  if (!CPointingMissile::Tick(dwElapse)) {
    PresentLogError("nRetCode", __LINE__, kOp);
    m_nActiveFlag = 0;
    return 0;
  }
  if (m_nReached) return 1;
  m_vPos.x += m_fSpeedX * static_cast<float>(dwElapse);
  m_vPos.y += m_fSpeedY * static_cast<float>(dwElapse);
  const float t = static_cast<float>(m_dwElapse);
  m_vPos.z = m_Context.vStart.z + m_fSpeedZ * t - GRAVITY * t * t;
  if (!_TickPosition()) {
    PresentLogError("nRetCode", __LINE__, kOp);
    m_nActiveFlag = 0;
    return 0;
  }
  return 1;
}

int32_t CParabolaMissile::OnReachTarget() {
  m_nReached = 1;
  m_vPos = m_vTarget;
  for (const SActionResult& hit : m_listHit)
    Report(m_pPresent, m_dwLauncherId, m_Context.pReleaseParam, m_Context.pPresentParam, hit);
  m_listHit.clear();
  int32_t result = 1;
  const SSkillPresentParam* graph = m_Context.pPresentParam;
  CPresentCreature* launcher = m_pPresent ? m_pPresent->FindPresentCreature(m_dwLauncherId) : nullptr;
  if (graph && !graph->graph_SceneEff.empty() && launcher)
    result = PresentLaunchAreaEffect(m_pPresent, m_pScene, launcher, m_vTarget.x, m_vTarget.y,
                                     m_Context.pReleaseParam, graph, std::list<SActionResult>(),
                                     "CParabolaMissile::OnReachTarget");
  m_nActiveFlag = 0;
  return result;
}

// ---- track missile ----------------------------------------------------------

CTrackMissile::CTrackMissile() : m_dwNextTrackTime(0), m_nClose(0) { m_nType = TYPE_TRACK_MISSILE; }

int32_t CTrackMissile::Init(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre,
                            const char* pcszActFileName, void* pvContext) {
  static const char* const kOp = "CTrackMissile::Init";
  if (!HasMissileArgs(pPresent, pScene, pcszActFileName, pvContext, kOp)) return 0;
  const STrackMissileContext& context = *static_cast<const STrackMissileContext*>(pvContext);
  // A missile that cannot move never arrives.
  if (!PRESENT_CHECK(context.fSpeed > 0.0f, "pContext->fSpeed > 0.0f", kOp)) return 0;
  if (!CSceneObject::Init(pPresent, pScene, pPresentCre, pcszActFileName, pvContext)) {
    PresentLogError("nSceneObjInitFlag", __LINE__, kOp);
    return 0;
  }
  m_Context = context;
  m_vPos = context.vStart;
  CPresentCreature* target = pPresent->FindPresentCreature(static_cast<uint32_t>(context.Result.targetId));
  if (!target) {
    Shutdown(0);
    return 0;
  }
  if (target->m_pGameCre)
    m_Context.fTargetRadius = target->m_pGameCre->GetRadius();
  else
    m_Context.fTargetRadius = target->m_pModel ? target->m_pModel->modelRadius : 0.0f;
  if (!_RefreshTarget(target) || !_TickPosition()) {
    PresentLogError("nRetCode", __LINE__, kOp);
    Shutdown(0);
    return 0;
  }
  m_pGraph->PlayPose("effect", true, 1.0f, false, false, false);
  return 1;
}

int32_t CTrackMissile::Shutdown(int32_t flag) { return CSceneObject::Shutdown(flag); }

int32_t CTrackMissile::_RefreshTarget(CPresentCreature* target) {
  m_vTarget = target->GetBodyPos(m_Context.fHeightFactor, false);
  m_dwNextTrackTime = PresentFrameNow() + TRACK_REFRESH_MS;
  return 1;
}

int32_t CTrackMissile::_OnTrack() {
  CPresentCreature* target =
      m_pPresent ? m_pPresent->FindPresentCreature(static_cast<uint32_t>(m_Context.Result.targetId)) : nullptr;
  if (!target) return 0;
  if (!_RefreshTarget(target)) {
    PresentLogError("nRetCode", __LINE__, "CTrackMissile::_OnTrack");
    return 0;
  }
  return 1;
}

int32_t CTrackMissile::Tick(uint32_t dwElapse) {
  static const char* const kOp = "CTrackMissile::Tick";
  if (!m_nActiveFlag) {
    PresentLogError("m_nActiveFlag", __LINE__, kOp);
    return 0;
  }
  // The placement and the draw position written at the end lie elsewhere
  // (one line of the model's, one of the scene graph object's): asked for
  // now, they arrive while the step is worked out.
  if (const EV_ActorInstance* graph = m_pGraph) __builtin_prefetch(&graph->GetPlacementMatrix(), 1);
  __builtin_prefetch(&static_cast<const TslObject*>(this)->GetMatrix().m[12], 1);
  if (!CSceneObject::Tick(dwElapse)) {
    PresentLogError("nRetCode", __LINE__, kOp);
    m_nActiveFlag = 0;
    return 0;
  }
  const float d = Distance(m_vPos, m_vTarget);
  const float reach = REACH + m_Context.fTargetRadius;
  if (d <= reach || m_nClose) {
    Report(m_pPresent, m_dwLauncherId, m_Context.pReleaseParam, m_Context.pPresentParam, m_Context.Result);
    m_nActiveFlag = 0;
    return 1;
  }
  float step = m_Context.fSpeed * static_cast<float>(dwElapse);
  if (m_Context.fTargetRadius > d - step) step = d - m_Context.fTargetRadius;
  if (!(step > 0.0f)) {
    PresentLogError("fMoveDistance > 0.0f", __LINE__, kOp);
    m_nActiveFlag = 0;
    return 0;
  }
  m_vPos.x += step * (m_vTarget.x - m_vPos.x) / d;
  m_vPos.y += step * (m_vTarget.y - m_vPos.y) / d;
  m_vPos.z += step * (m_vTarget.z - m_vPos.z) / d;
  if (Distance(m_vPos, m_vTarget) <= reach) m_nClose = 1;
  if (static_cast<int32_t>(PresentFrameNow() - m_dwNextTrackTime) >= 0 && !_OnTrack()) {
    m_nActiveFlag = 0;
    return 0;
  }
  if (m_dwTotalTime > LONGEST_FLIGHT_MS) {
    PresentLogInfo("The track missile run too long time.");
    m_nActiveFlag = 0;
    return 0;
  }
  if (!_TickPosition()) {
    PresentLogError("nRetCode", __LINE__, kOp);
    m_nActiveFlag = 0;
    return 0;
  }
  return 1;
}
