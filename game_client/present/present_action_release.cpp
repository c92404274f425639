// The release actions: melee, range, lead (channel) and pre-pose. They share
// the release initialisation: the release parameters and presentation record
// of the released skill or item, the target point, a copy of the results and
// the weapon state the record asks for.
#include <cmath>

#include "actor/actor_sys.h"
#include "actor/ev_actor_instance.h"
#include "present/actor_instance.h"
#include "present/area_effect.h"
#include "present/path_weapon.h"
#include "present/present.h"
#include "present/present_action.h"
#include "present/present_creature.h"
#include "present/present_scene.h"
#include "present/scene_object.h"
#include "present/track_missile.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_skill/release_param.h"

EV_OBJECT_IMPLEMENT(CMeleeAction, CPresentAction, 0, nullptr)
EV_OBJECT_IMPLEMENT(CRangeAction, CPresentAction, 0, nullptr)
EV_OBJECT_IMPLEMENT(CLeadAction, CPresentAction, 0, nullptr)
EV_OBJECT_IMPLEMENT(CPrePoseAction, CPresentAction, 0, nullptr)

namespace {

const char* const kRushEffect = "eff_q_skill15";

bool IsEvent(const SPoseEvent* event, const char* name) { return event && event->m_name == name; }

// The release's target point: the creature's own place without one.
EvVector3 TargetPoint(CPresentCreature* creature, CPresentScene* scene, float x, float y) {
  if (x == 0.0f && y == 0.0f) return creature->m_vPos;
  float z = 0.0f;
  scene->GetGroundHeight(x, y, z, true);
  return EvVector3(x, y, z);
}

void AddModelEffect(CPresentCreature* creature, const std::string& name, int32_t loop, const std::string& link,
                    uint32_t value, const char* message) {
  if (name.empty()) return;
  if (!creature->AddEffect(name.c_str(), loop, link.c_str(), value, true, nullptr, 1.0f))
    PresentLogInfo(message, name.c_str());
}

// One track missile per target in view; 0 when one could not be made.
int32_t LaunchTrackMissiles(CPresent* present, CPresentScene* scene, CPresentCreature* caster,
                            const SReleaseParam* release, const SSkillPresentParam* graph,
                            const std::list<SActionResult>& results) {
  for (const SActionResult& result : results) {
    if (!present->FindPresentCreature(static_cast<uint32_t>(result.targetId))) continue;
    STrackMissileContext context;
    context.pReleaseParam = release;
    context.pPresentParam = graph;
    context.Result = result;
    context.vStart = caster->GetBodyPos(graph->graph_MissileParam[1], false);
    context.fSpeed = graph->graph_MissileParam[0];
    context.fHeightFactor = graph->graph_MissileParam[2];
    CTrackMissile* missile = new CTrackMissile();
    if (!missile->Init(present, scene, caster, graph->graph_FlyEff.c_str(), &context)) {
      delete missile;
      continue;
    }
    if (!scene->AddSceneObject(missile)) {
      missile->Shutdown(0);
      delete missile;
    }
  }
  return 1;
}

// The start the three release actions share: the release and its
// presentation found by the context's source, the target point and the
// results taken, the first step set and the weapon drawn or sheathed as the
// presentation asks. 0, with its line, when any of it fails.
template <class TContext>
int32_t StartReleaseAction(CPresentReleaseAction* action, const char* op, CPresent* pPresent, CPresentScene* pScene,
                           CPresentCreature* pPresentCre, void* pvContext, TContext*& context,
                           bool lookUpBoth = false) {
  if (!action->StartInit(pPresent, pScene, pPresentCre, pvContext, op, false)) return 0;
  context = static_cast<TContext*>(pvContext);
  const SReleaseParam*& release = action->m_pReleaseParam;
  const SSkillPresentParam*& present = action->m_pPresentParam;
  release = action->GetReleaseParam(context->m_sourceKind, context->m_sourceId);
  // The range action looks both records up before it judges them.
  present = release || lookUpBoth ? action->GetPresentParam(context->m_sourceKind, context->m_sourceId) : nullptr;
  if (!release || !present) {
    PresentLogError(release ? "m_pPresentParam" : "m_pReleaseParam", __LINE__, op);
    action->CPresentAction::Shutdown(0);
    return 0;
  }
  action->m_vTargetPos = TargetPoint(pPresentCre, pScene, context->m_targetX, context->m_targetY);
  action->m_listResult.assign(context->m_results.begin(), context->m_results.end());
  // Step 0 waits in every release action.
  if (!action->EnterFirstStep(0, op)) return 0;
  if (present->bLaunchHideWeapon)
    pPresentCre->SetWeaponState(0, 1, true);
  else
    pPresentCre->SetWeaponState(1, 0, true);
  return 1;
}

}  // namespace

// ---- melee ----------------------------------------------------------------------

CMeleeAction::CMeleeAction() : m_pMelee(nullptr) {}

int32_t CMeleeAction::Init(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre, void* pvContext) {
  return StartReleaseAction(this, "CMeleeAction::Init", pPresent, pScene, pPresentCre, pvContext, m_pMelee);
}

int32_t CMeleeAction::Shutdown(int32_t flag) {
  // An attack cut short still shows its hits.
  if (m_nCurStep >= STEP_WAIT && m_nCurStep <= STEP_ATTACK) SetCurStep(STEP_HITS);
  if (m_pPresentCre) {
    ClearKeepPose("walk");
    if (m_pPresentCre->m_pGraph) m_pPresentCre->m_pGraph->ClearDelay();
    m_pPresentCre->RemoveEffect(kRushEffect, 0);
    m_pPresentCre->SetWeaponState(0, 0, false);
  }
  m_listResult.clear();
  return CPresentAction::Shutdown(flag);
}

int32_t CMeleeAction::Tick(uint32_t dwElapse) {
  CPresentAction::Tick(dwElapse);
  switch (m_nCurStep) {
    case STEP_WAIT:
      // A game action gone before it started ends here; Shutdown shows the hits.
      if (GameActionGone(m_pMelee, m_nActionKind, m_byActionSerial)) {
        m_bActive = 0;
      } else if (m_pMelee->m_bAlive && m_pMelee->m_bStarted) {
        SetCurStep(m_pMelee->m_moveMode != 0 ? STEP_RUSH : STEP_ATTACK);
      }
      return 1;
    case STEP_RUSH:
      if (GameActionGone(m_pMelee, m_nActionKind, m_byActionSerial) || m_pMelee->m_arrived) SetCurStep(STEP_ATTACK);
      return 1;
    case STEP_ATTACK:
      if (TakePoseChange()) SetCurStep(STEP_HITS);
      return 1;
    case STEP_HITS:
      return 1;
    default:
      return Fail("false", __LINE__, "CMeleeAction::Tick");
  }
}

int32_t CMeleeAction::SetCurStep(int32_t step) {
  static const char* const kOp = "CMeleeAction::SetCurStep";
  if (step == m_nCurStep) return 1;
  switch (step) {
    case STEP_WAIT:
      break;
    case STEP_RUSH:
      if (!m_pMelee->m_arrived) _PlayWalkPose();
      break;
    case STEP_ATTACK:
      ClearKeepPose("walk");
      m_pPresentCre->PlayPoseInTime(m_pPresentParam->graph_StartPose.c_str(),
                                    static_cast<uint32_t>(m_pReleaseParam->PoseTime), 0, false);
      AddModelEffect(m_pPresentCre, m_pPresentParam->graph_StartEff, 0, m_pPresentParam->graph_StartEffLink, 5,
                     "Melee start effect %s error.");
      break;
    case STEP_HITS:
      if (!m_pPresentParam->graph_SceneEff.empty()) {
        PresentLaunchAreaEffect(m_pPresent, m_pScene, m_pPresentCre, m_vTargetPos.x, m_vTargetPos.y, m_pReleaseParam,
                                m_pPresentParam, m_listResult, kOp);
      } else {
        for (const SActionResult& result : m_listResult) {
          SActionResult hit = result;
          m_pPresent->OnAction(m_pPresentCre->m_dwCreatureId, m_pReleaseParam, m_pPresentParam, &hit);
        }
      }
      m_listResult.clear();
      break;
    default:
      return Fail("false", __LINE__, kOp);
  }
  return CPresentAction::SetCurStep(step);
}

void CMeleeAction::OnPoseEnd(const SPose*) {
  if (m_nCurStep == STEP_ATTACK) SetCurStep(STEP_HITS);
}

void CMeleeAction::OnPoseEvent(const SPose*, const SPoseEvent* event) {
  if (m_nCurStep == STEP_ATTACK && (IsEvent(event, "hit") || IsEvent(event, "shit"))) SetCurStep(STEP_HITS);
}

void CMeleeAction::OnPoseChange(const SPose*, const SPose*) {
  if (m_nCurStep == STEP_RUSH || m_nCurStep == STEP_ATTACK) StampPoseChange();
}

int32_t CMeleeAction::_PlayWalkPose() {
  static const char* const kOp = "CMeleeAction::_PlayWalkPose";
  if (!PRESENT_CHECK(m_pPresentCre, "m_pPresentCre", kOp) || !PRESENT_CHECK(m_pMelee, "m_pMelee", kOp) ||
      !PRESENT_CHECK(m_pMelee->m_moveMode == 2, "m_pMelee->GetSubType() == CActionMelee::melee_rush", kOp))
    return 0;
  m_pPresentCre->PlayPose("walk", 1, 6.0f, true);
  m_pPresentCre->AddEffect(kRushEffect, 1, "root", 1, true, nullptr, 1.0f);
  return 1;
}

// ---- range ----------------------------------------------------------------------

CRangeAction::CRangeAction() : m_pAction(nullptr) {}

int32_t CRangeAction::Init(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre, void* pvContext) {
  return StartReleaseAction(this, "CRangeAction::Init", pPresent, pScene, pPresentCre, pvContext, m_pAction, true);
}

int32_t CRangeAction::Shutdown(int32_t flag) {
  // A release cut short still launches.
  if (m_nCurStep == STEP_WAIT || m_nCurStep == STEP_ATTACK) SetCurStep(STEP_LAUNCH);
  if (m_pPresentCre) m_pPresentCre->SetWeaponState(0, 0, false);
  m_listResult.clear();
  return CPresentAction::Shutdown(flag);
}

int32_t CRangeAction::Tick(uint32_t dwElapse) {
  CPresentAction::Tick(dwElapse);
  switch (m_nCurStep) {
    case STEP_WAIT:
      if (GameActionGone(m_pAction, m_nActionKind, m_byActionSerial))
        m_bActive = 0;
      else if (m_pAction->m_bAlive && m_pAction->m_bStarted)
        SetCurStep(STEP_ATTACK);
      return 1;
    case STEP_ATTACK:
      if (TakePoseChange()) SetCurStep(STEP_LAUNCH);
      return 1;
    case STEP_LAUNCH:
      return 1;
    default:
      return Fail("false", __LINE__, "CRangeAction::Tick");
  }
}

int32_t CRangeAction::SetCurStep(int32_t step) {
  if (step == m_nCurStep) return 1;
  switch (step) {
    case STEP_WAIT:
      break;
    case STEP_ATTACK:
      m_pPresentCre->PlayPoseInTime(m_pPresentParam->graph_StartPose.c_str(),
                                    static_cast<uint32_t>(m_pReleaseParam->PoseTime), 0, false);
      AddModelEffect(m_pPresentCre, m_pPresentParam->graph_StartEff, 0, m_pPresentParam->graph_StartEffLink, 1,
                     "Range start effect %s error");
      if (!m_pPresentParam->graph_StartPath.empty())
        if (CPathWeapon* path = PathWeapon())
          path->SetPath(CPathWeapon::STATE_START, m_pReleaseParam, m_pPresentParam, &m_vTargetPos,
                        m_pPresentParam->graph_bFlyMWScale, nullptr);
      break;
    case STEP_LAUNCH:
      switch (m_pPresentParam->graph_MissileType) {
        case 1:
          _TrackMissileAttack();
          break;
        case 2:
          _ParabolaMissileAttack();
          break;
        case 3:
          _EllipseMissileAttack();
          break;
        default:
          break;
      }
      if (!m_pPresentParam->graph_FlyMWPath.empty()) _PathWeaponAttack();
      m_listResult.clear();
      break;
    default:
      return Fail("false", __LINE__, "CRangeAction::SetCurStep");
  }
  return CPresentAction::SetCurStep(step);
}

void CRangeAction::OnPoseEnd(const SPose*) {
  if (m_nCurStep == STEP_ATTACK) SetCurStep(STEP_LAUNCH);
}

void CRangeAction::OnPoseEvent(const SPose*, const SPoseEvent* event) {
  if (m_nCurStep == STEP_ATTACK && IsEvent(event, "emit")) SetCurStep(STEP_LAUNCH);
}

void CRangeAction::OnPoseChange(const SPose*, const SPose*) {
  if (m_nCurStep == STEP_ATTACK) StampPoseChange();
}

int32_t CRangeAction::_TrackMissileAttack() {
  return LaunchTrackMissiles(m_pPresent, m_pScene, m_pPresentCre, m_pReleaseParam, m_pPresentParam, m_listResult);
}

int32_t CRangeAction::_EllipseMissileAttack() {
  const float* param = m_pPresentParam->graph_MissileParam;
  for (const SActionResult& result : m_listResult) {
    CPresentCreature* target = m_pPresent->FindPresentCreature(static_cast<uint32_t>(result.targetId));
    if (!target) continue;
    SMissileContext context;
    context.pReleaseParam = m_pReleaseParam;
    context.pPresentParam = m_pPresentParam;
    context.vStart = m_pPresentCre->GetBodyPos(param[1], false);
    context.vTarget = target->GetBodyPos(param[2], false);
    context.fSpeed = param[0];
    context.Result = result;
    CEllipseMissile* missile = new CEllipseMissile();
    if (!missile->Init(m_pPresent, m_pScene, m_pPresentCre, m_pPresentParam->graph_FlyEff.c_str(), &context)) {
      delete missile;
      continue;
    }
    if (!m_pScene->AddSceneObject(missile)) {
      missile->Shutdown(0);
      delete missile;
    }
  }
  return 1;
}

int32_t CRangeAction::_ParabolaMissileAttack() {
  static const char* const kOp = "CRangeAction::_ParabolaMissileAttack";
  const float* param = m_pPresentParam->graph_MissileParam;
  SMissileContext context;
  context.pReleaseParam = m_pReleaseParam;
  context.pPresentParam = m_pPresentParam;
  context.listResult = m_listResult;
  context.fSpeed = param[0];
  context.vStart = m_pPresentCre->GetBodyPos(param[1], false);
  if (m_pReleaseParam->TargetType == 2) {
    context.vTarget = m_vTargetPos;
  } else {
    if (!PRESENT_CHECK(!m_listResult.empty(), "!(m_listResult.empty())", kOp)) return 0;
    CPresentCreature* target = m_pPresent->FindPresentCreature(static_cast<uint32_t>(m_listResult.front().targetId));
    if (!target) return 0;
    context.vTarget = target->GetBodyPos(param[2], false);
  }
  CParabolaMissile* missile = new CParabolaMissile();
  if (!missile->Init(m_pPresent, m_pScene, m_pPresentCre, m_pPresentParam->graph_FlyEff.c_str(), &context)) {
    PresentLogError("nParabolaMissileInitFlag", __LINE__, kOp);
    delete missile;
    return 0;
  }
  if (!m_pScene->AddSceneObject(missile)) {
    missile->Shutdown(0);
    delete missile;
    return 0;
  }
  return 1;
}

int32_t CRangeAction::_PathWeaponAttack() {
  static const char* const kOp = "CRangeAction::_PathWeaponAttack";
  if (!PRESENT_CHECK(m_pPresentCre, "m_pPresentCre", kOp)) return 0;
  CPathWeapon* path = PathWeapon();
  if (!path) return 0;
  if (!path->SetPath(CPathWeapon::STATE_FLY, m_pReleaseParam, m_pPresentParam, &m_vTargetPos,
                     m_pPresentParam->graph_bFlyMWScale, &m_listResult)) {
    PresentLogError("nRetCode", __LINE__, kOp);
    return 0;
  }
  return 1;
}

// ---- lead -------------------------------------------------------------------------

namespace {

// Where the model's link point is now: the model's matrices are brought up to
// date first, as the creature may have moved since its last update.
bool LinkPointWorld(EV_ActorInstance* body, const std::string& link, EvVector3* out) {
  if (!body) return false;
  body->UpdateMatrices();
  const EvMatrix43* at = body->FindLinkPoint(link.c_str());
  if (!at) return false;
  EvMatrix43 world;
  EvMatrix43_Multiply(world, *at, body->GetWorldMatrix());
  out->Set(world.row[3].x, world.row[3].y, world.row[3].z);
  return true;
}

}  // namespace

CLeadAction::CLeadAction() : m_pAction(nullptr), m_pDynamicLinkGraph(nullptr) {}

int32_t CLeadAction::Init(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre, void* pvContext) {
  return StartReleaseAction(this, "CLeadAction::Init", pPresent, pScene, pPresentCre, pvContext, m_pAction);
}

int32_t CLeadAction::Shutdown(int32_t flag) {
  if (m_pPresentCre && m_pPresentParam) {
    ClearKeepPose(m_pPresentParam->graph_LoadingPose);
    if (CPathWeapon* path = PathWeapon()) path->SetPath(CPathWeapon::STATE_IDLE, nullptr, nullptr, nullptr, 0, nullptr);
    if (!m_pPresentParam->graph_SceneEff.empty() && m_pScene)
      m_pScene->RemoveEffect(m_pPresentParam->graph_SceneEff.c_str(), 0);
    if (m_pPresentParam->graph_LoadingEffTick != 0) {
      DestroyActorInstance(m_pDynamicLinkGraph);
    } else if (!m_pPresentParam->graph_LoadingEff.empty()) {
      m_pPresentCre->ShutdownEffect(m_pPresentParam->graph_LoadingEff.c_str(), 0);
    }
    m_pPresentCre->SetWeaponState(0, 0, false);
  }
  DestroyActorInstance(m_pDynamicLinkGraph);
  m_listResult.clear();
  return CPresentAction::Shutdown(flag);
}

int32_t CLeadAction::Tick(uint32_t dwElapse) {
  CPresentAction::Tick(dwElapse);
  switch (m_nCurStep) {
    case STEP_WAIT:
      if (GameActionStarted(m_pAction, m_nActionKind, m_byActionSerial))
        SetCurStep(m_pPresentParam->graph_StartPose.empty() || m_pAction->m_bFlushed ? STEP_CHANNEL : STEP_START);
      return 1;
    case STEP_START:
      if (TakePoseChange()) SetCurStep(STEP_CHANNEL);
      return 1;
    case STEP_CHANNEL:
      if (m_pDynamicLinkGraph) {
        if (m_dwStepTime >= LINK_CHECK_MS) {
          m_dwStepTime = 0;
          if (!_DynamicLinkCheckTarget()) {
            m_bActive = 0;
            return 0;
          }
        }
        // The effect hangs from the caster's link point; its world matrix is
        // set outright, so the caster's turns do not swing it off the target.
        EvVector3 from;
        if (LinkPointWorld(m_pPresentCre->m_pGraph, m_pPresentParam->graph_LoadingEffLink, &from)) {
          EvMatrix4 aim;
          aim.SetIdentity();
          aim.m[12] = from.x;
          aim.m[13] = from.y;
          aim.m[14] = from.z;
          // A target on the link point itself leaves the axes as they are.
          aim.LookAtZUp(m_vLinkTarget);
          aim.Scale(1.0f, m_pDynamicLinkGraph->GetWorldScale().y, 1.0f);
          EvMatrix43 world;
          aim.ToMatrix43(world);
          m_pDynamicLinkGraph->SetWorldMatrix(world);
        }
      }
      return 1;
    case STEP_END:
      if (m_dwStepTime > CLOSING_STEP_MS || TakePoseChange()) SetCurStep(STEP_DONE);
      return 1;
    case STEP_DONE:
      return 1;
    case STEP_EMIT:
      if (TakePoseChange()) SetCurStep(STEP_EMIT);
      return 1;
    default:
      return Fail("false", __LINE__, "CLeadAction::Tick");
  }
}

int32_t CLeadAction::Render(void*, ev_graph::EvgDevice* device, int32_t pass) {
  if (m_bActive && m_nCurStep == STEP_CHANNEL && m_pDynamicLinkGraph && device) m_pDynamicLinkGraph->Render(device, pass);
  return 1;
}

int32_t CLeadAction::SetCurStep(int32_t step) {
  if (step == m_nCurStep && step != STEP_EMIT) return 1;
  const SSkillPresentParam& graph = *m_pPresentParam;
  switch (step) {
    case STEP_WAIT:
      break;
    case STEP_START:
      if (graph.graph_StartPose.empty()) return SetCurStep(STEP_CHANNEL);
      m_pPresentCre->PlayPose(graph.graph_StartPose.c_str(), 0, 1.0f, false);
      AddModelEffect(m_pPresentCre, graph.graph_StartEff, 0, graph.graph_StartEffLink, 1, "Lead start effect %s error.");
      if (!graph.graph_StartPath.empty())
        if (CPathWeapon* path = PathWeapon()) {
          _TrackTarget();
          path->SetPath(CPathWeapon::STATE_START, m_pReleaseParam, m_pPresentParam, &m_vTargetPos,
                        graph.graph_bLoadingStartScale, nullptr);
        }
      break;
    case STEP_CHANNEL:
      m_pPresentCre->PlayPose(graph.graph_LoadingPose.c_str(), 1, 1.0f, true);
      if (!graph.graph_LoadingEff.empty()) {
        if (graph.graph_LoadingEffTick != 0)
          _DynamicLinkAttack();
        else
          AddModelEffect(m_pPresentCre, graph.graph_LoadingEff, 1, graph.graph_LoadingEffLink, 1,
                         "Lead start effect %s error.");
      }
      if (!graph.graph_LoadingPath.empty())
        if (CPathWeapon* path = PathWeapon()) {
          _TrackTarget();
          path->SetPath(CPathWeapon::STATE_LOADING, m_pReleaseParam, m_pPresentParam, &m_vTargetPos,
                        graph.graph_bLoadingScale, nullptr);
        }
      if (!graph.graph_SceneEff.empty() &&
          !m_pScene->AddEffect(graph.graph_SceneEff.c_str(), 1, m_vTargetPos, EvVector3(0.0f, 1.0f, 0.0f), false))
        PresentLogInfo("Lead scene effect %s error.", graph.graph_SceneEff.c_str());
      break;
    case STEP_END:
      ClearKeepPose(graph.graph_LoadingPose);
      if (graph.graph_EndPose.empty()) return SetCurStep(STEP_DONE);
      m_pPresentCre->PlayPose(graph.graph_EndPose.c_str(), 0, 1.0f, false);
      AddModelEffect(m_pPresentCre, graph.graph_EndEff, 0, graph.graph_EndEffLink, 1, "Lead end effect %s error.");
      if (!graph.graph_LoadingEndPath.empty())
        if (CPathWeapon* path = PathWeapon()) {
          _TrackTarget();
          path->SetPath(CPathWeapon::STATE_LOADING_END, m_pReleaseParam, m_pPresentParam, &m_vTargetPos,
                        graph.graph_bLoadingEndScale, nullptr);
        }
      m_pAction = nullptr;
      break;
    case STEP_DONE:
      PlayWait();
      m_pAction = nullptr;
      m_bActive = 0;
      break;
    case STEP_EMIT:
      if (graph.graph_MissileType == 1) _TrackMissileAttack();
      break;
    default:
      return Fail("false", __LINE__, "CLeadAction::SetCurStep");
  }
  return CPresentAction::SetCurStep(step);
}

void CLeadAction::OnPoseEnd(const SPose*) {
  if (m_nCurStep == STEP_START) SetCurStep(STEP_CHANNEL);
  else if (m_nCurStep == STEP_END) SetCurStep(STEP_DONE);
}

void CLeadAction::OnPoseEvent(const SPose*, const SPoseEvent* event) {
  if ((m_nCurStep == STEP_CHANNEL || m_nCurStep == STEP_EMIT) && IsEvent(event, "emit")) SetCurStep(STEP_EMIT);
}

void CLeadAction::OnPoseChange(const SPose*, const SPose*) {
  if (m_nCurStep >= STEP_START && m_nCurStep <= STEP_END) StampPoseChange();
}

CPresentCreature* CLeadAction::_TrackTarget() {
  static const char* const kOp = "CLeadAction::_TrackTarget";
  if (!PRESENT_CHECK(m_pPresent, "m_pPresent", kOp) || !PRESENT_CHECK(m_pReleaseParam, "m_pReleaseParam", kOp))
    return nullptr;
  if (m_pReleaseParam->TargetType == 2) return nullptr;
  if (!PRESENT_CHECK(!m_listResult.empty(), "it != m_listResult.end()", kOp)) return nullptr;
  CPresentCreature* target = m_pPresent->FindPresentCreature(static_cast<uint32_t>(m_listResult.front().targetId));
  if (!target) return nullptr;
  m_vTargetPos = target->m_vPos;
  return target;
}

int32_t CLeadAction::_DynamicLinkAttack() {
  static const char* const kOp = "CLeadAction::_DynamicLinkAttack";
  const SSkillPresentParam& graph = *m_pPresentParam;
  bool made = false;
  m_pDynamicLinkGraph = PresentMakeInstance(graph.graph_LoadingEff.c_str(), &made);
  if (!m_pDynamicLinkGraph) {
    if (made)
      PresentLogError("nRetCode", __LINE__, kOp);
    else
      PresentLogInfo("Lead link effect %s error.", graph.graph_LoadingEff.c_str());
    return 0;
  }
  const char* failed = nullptr;
  if (!m_pDynamicLinkGraph->LinkTo(m_pPresentCre->m_pGraph, graph.graph_LoadingEffLink.c_str())) {
    PresentLogInfo("Lead link effect link %s error.", graph.graph_LoadingEffLink.c_str());
    failed = "";
  } else if (!m_pDynamicLinkGraph->PlayPose("effect", true, 1.0f, false, false, false)) {
    failed = "nRetCode";
  } else if (_DynamicLinkCheckTarget()) {
    return 1;
  } else {
    failed = "";
  }
  if (*failed) PresentLogError(failed, __LINE__, kOp);
  DestroyActorInstance(m_pDynamicLinkGraph);
  return 0;
}

int32_t CLeadAction::_DynamicLinkCheckTarget() {
  static const char* const kOp = "CLeadAction::_DynamicLinkCheckTarget";
  if (!PRESENT_CHECK(m_pDynamicLinkGraph, "m_pDynamicLinkGraph", kOp)) return 0;
  CPresentCreature* target = _TrackTarget();
  if (!target) return 0;
  const SSkillPresentParam& graph = *m_pPresentParam;
  const std::string hitLink = !graph.graph_HitEffLink.empty()
                                  ? graph.graph_HitEffLink.str()
                                  : (target->m_pModel ? target->m_pModel->hitPoint : graph.graph_HitEffLink.str());
  if (!hitLink.empty() && target->m_pGraph) {
    target->m_pGraph->UpdateMatrices();
    const EvMatrix43* link = target->m_pGraph->FindLinkPoint(hitLink.c_str());
    if (!PRESENT_CHECK(link, "pMatrix12", kOp)) return 0;
    EvMatrix43 world;
    EvMatrix43_Multiply(world, *link, target->m_pGraph->GetWorldMatrix());
    m_vLinkTarget = EvVector3(world.row[3].x, world.row[3].y, world.row[3].z);
  } else {
    m_vLinkTarget = target->GetBodyPos(0.5f, false);
  }
  if (!PRESENT_CHECK(!graph.graph_LoadingEffLink.empty(), "!m_pPresentParam->graph_LoadingEffLink.empty()", kOp))
    return 0;
  EvVector3 from;
  if (!PRESENT_CHECK(LinkPointWorld(m_pPresentCre->m_pGraph, graph.graph_LoadingEffLink, &from), "pMatrix12", kOp))
    return 0;
  const float dx = m_vLinkTarget.x - from.x, dy = m_vLinkTarget.y - from.y, dz = m_vLinkTarget.z - from.z;
  const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (!PRESENT_CHECK(graph.graph_LoadingEffTick != 0, "m_pPresentParam->graph_LoadingEffTick", kOp)) return 0;
  m_pDynamicLinkGraph->SetScale(1.0f, distance / static_cast<float>(graph.graph_LoadingEffTick), 1.0f);
  if (CPathWeapon* path = PathWeapon()) path->SetTargetPos(m_vTargetPos.x, m_vTargetPos.y, m_vTargetPos.z, 1);
  return 1;
}

int32_t CLeadAction::_TrackMissileAttack() {
  LaunchTrackMissiles(m_pPresent, m_pScene, m_pPresentCre, m_pReleaseParam, m_pPresentParam, m_listResult);
  PresentLogInfo("_TrackMissileAttack");
  return 1;
}

// ---- pre-pose ---------------------------------------------------------------------

CPrePoseAction::CPrePoseAction() : m_pAction(nullptr), m_pReleaseParam(nullptr), m_pPresentParam(nullptr) {}

int32_t CPrePoseAction::Init(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre,
                             void* pvContext) {
  static const char* const kOp = "CPrePoseAction::Init";
  if (!StartInit(pPresent, pScene, pPresentCre, pvContext, kOp, true)) return 0;
  m_pAction = static_cast<CActionPrePose*>(pvContext);
  m_pReleaseParam = GetReleaseParam(m_pAction->m_sourceKind, m_pAction->m_sourceId);
  if (!m_pReleaseParam) {
    PresentLogError("m_pReleaseParam", __LINE__, kOp);
    CPresentAction::Shutdown(0);
    return 0;
  }
  m_pPresentParam = GetPresentParam(m_pAction->m_sourceKind, m_pAction->m_sourceId);
  if (!m_pPresentParam) {
    PresentLogError("m_pPresentParam", __LINE__, kOp);
    CPresentAction::Shutdown(0);
    return 0;
  }
  if (!EnterFirstStep(STEP_WAIT, kOp)) return 0;
  if (m_pPresentParam->bPrePoseDrawInWeapon)
    pPresentCre->SetWeaponState(0, 1, true);
  else
    pPresentCre->SetWeaponState(1, 0, true);
  return 1;
}

int32_t CPrePoseAction::Shutdown(int32_t flag) {
  if (m_pPresentCre && m_pPresentParam) {
    ClearKeepPose(m_pPresentParam->graph_PrePose);
    if (CPathWeapon* path = PathWeapon()) path->SetPath(CPathWeapon::STATE_IDLE, nullptr, nullptr, nullptr, 0, nullptr);
    if (!m_pPresentParam->graph_PreEff.empty()) m_pPresentCre->ShutdownEffect(m_pPresentParam->graph_PreEff.c_str(), 0);
    m_pPresentCre->SetWeaponState(0, 0, false);
  }
  return CPresentAction::Shutdown(flag);
}

int32_t CPrePoseAction::Tick(uint32_t dwElapse) {
  CPresentAction::Tick(dwElapse);
  switch (m_nCurStep) {
    case STEP_WAIT:
      if (GameActionStarted(m_pAction, m_nActionKind, m_byActionSerial))
        SetCurStep(m_pPresentParam->graph_PreStartPose.empty() || m_pAction->m_bFlushed ? STEP_PREPARE
                                                                                        : STEP_PRE_START);
      return 1;
    case STEP_PRE_START:
      if (TakePoseChange()) SetCurStep(STEP_PREPARE);
      return 1;
    case STEP_PREPARE:
    case STEP_DONE:
      return 1;
    case STEP_END:
      if (m_dwStepTime >= CLOSING_STEP_MS + 1 || TakePoseChange()) SetCurStep(STEP_DONE);
      return 1;
    default:
      return Fail("false", __LINE__, "CPrePoseAction::Tick");
  }
}

int32_t CPrePoseAction::SetCurStep(int32_t step) {
  if (step == m_nCurStep) return 1;
  const SSkillPresentParam& graph = *m_pPresentParam;
  switch (step) {
    case STEP_WAIT:
      break;
    case STEP_PRE_START:
      m_pPresentCre->PlayPose(graph.graph_PreStartPose.c_str(), 0, 1.0f, false);
      if (!graph.graph_PreStartEff.empty() &&
          !m_pPresentCre->AddEffect(graph.graph_PreStartEff.c_str(), 0, graph.graph_PreStartEffLink.c_str(), 1, true,
                                    nullptr, 1.0f))
        PresentLogInfo("Prepose pre start effect error.");
      if (!graph.graph_PreStartWMPath.empty())
        if (CPathWeapon* path = PathWeapon())
          path->SetPath(CPathWeapon::STATE_PRE_START, m_pReleaseParam, m_pPresentParam, nullptr, 0, nullptr);
      break;
    case STEP_PREPARE:
      m_pPresentCre->PlayPose(graph.graph_PrePose.c_str(), 1, 1.0f, true);
      if (!graph.graph_PreEff.empty() &&
          !m_pPresentCre->AddEffect(graph.graph_PreEff.c_str(), 1, graph.graph_PreEffLink.c_str(), 1, true, nullptr,
                                    1.0f))
        PresentLogInfo("Prepose pre effect error.");
      if (!graph.graph_PreMWPath.empty())
        if (CPathWeapon* path = PathWeapon())
          path->SetPath(CPathWeapon::STATE_PREPARE, m_pReleaseParam, m_pPresentParam, nullptr, 0, nullptr);
      break;
    case STEP_END:
      ClearKeepPose(graph.graph_PrePose);
      if (graph.graph_EndPose.empty()) return SetCurStep(STEP_DONE);
      m_pPresentCre->PlayPose(graph.graph_EndPose.c_str(), 0, 1.0f, false);
      if (!graph.graph_EndEff.empty() &&
          !m_pPresentCre->AddEffect(graph.graph_EndEff.c_str(), 0, graph.graph_EndEffLink.c_str(), 1, true, nullptr,
                                    1.0f))
        PresentLogInfo("Prepose end effect error.");
      if (!graph.graph_LoadingEndPath.empty())
        if (CPathWeapon* path = PathWeapon())
          path->SetPath(CPathWeapon::STATE_LOADING_END, m_pReleaseParam, m_pPresentParam, nullptr, 0, nullptr);
      m_pAction = nullptr;
      break;
    case STEP_DONE:
      PlayWait();
      m_bActive = 0;
      m_pAction = nullptr;
      break;
    default:
      return Fail("false", __LINE__, "CPrePoseAction::SetCurStep");
  }
  return CPresentAction::SetCurStep(step);
}

void CPrePoseAction::OnPoseEnd(const SPose*) {
  if (m_nCurStep == STEP_PRE_START) SetCurStep(STEP_PREPARE);
  else if (m_nCurStep == STEP_END) SetCurStep(STEP_DONE);
}

void CPrePoseAction::OnPoseChange(const SPose*, const SPose*) {
  if (m_nCurStep >= STEP_PRE_START && m_nCurStep <= STEP_END) StampPoseChange();
}
