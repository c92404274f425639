#include "present/path_weapon.h"

#include <cmath>

#include "base/core/ev_random.h"
#include "present/actor_instance.h"
#include "present/area_effect.h"
#include "present/present.h"
#include "present/present_creature.h"
#include "present/present_scene.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_skill/release_param.h"

EV_OBJECT_IMPLEMENT(CPathWeapon, CPresentWeapon, 0, nullptr)

namespace {

// The pose the path plays in a state and whether it loops.
const char* StatePose(int32_t state, bool& loop) {
  loop = state == CPathWeapon::STATE_PREPARE || state == CPathWeapon::STATE_LOADING ||
         state == CPathWeapon::STATE_WALK || state == CPathWeapon::STATE_SIT;
  switch (state) {
    case CPathWeapon::STATE_WALK:
      return "walk";
    case CPathWeapon::STATE_SIT:
      return "sit";
    case CPathWeapon::STATE_SIT_DOWN:
      return "sitdown";
    case CPathWeapon::STATE_STAND_UP:
      return "situp";
    default:
      return "effect";
  }
}

bool HidesWeapon(const char* name) {
  return PresentStartsWith(name, "sit") || PresentStartsWith(name, "die") || PresentStartsWith(name, "dead");
}

}  // namespace

CPathWeapon::CPathWeapon() : CPathWeapon(0, std::vector<std::string>(), std::string()) {}

CPathWeapon::CPathWeapon(int32_t modelCount, const std::vector<std::string>& links, const std::string& idlePath)
    : m_nState(0), m_pPath(nullptr), m_nModelCount(modelCount), m_vecLinkName(links), m_strIdlePath(idlePath),
      m_fPathScale(1.0f), m_pReleaseParam(nullptr), m_pPresentParam(nullptr), m_vTargetPos(0, 0, 0), m_nPoseDone(1) {
  m_nType = TYPE_PATH_WEAPON;
}

void CPathWeapon::DestroyPath() {
  for (SMagicEffect& effect : m_aMagicEffect) {
    DestroyActorInstance(effect.pGraph);
    effect.strLink.clear();
  }
  if (m_pGraph) m_pGraph->Unlink();
  for (EV_ActorInstance* extra : m_vecExtraGraph)
    if (extra) extra->Unlink();
  DestroyActorInstance(m_pPath);
}

int32_t CPathWeapon::Init(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre,
                          const char* pcszActFileName, void* pvContext) {
  static const char* const kOp = "CPathWeapon::Init";
  if (!PRESENT_CHECK(pPresent, "pPresent", kOp) || !PRESENT_CHECK(pScene, "pScene", kOp) ||
      !PRESENT_CHECK(pPresentCre, "pPresentCre", kOp) || !PRESENT_CHECK(pcszActFileName, "pcszActFileName", kOp))
    return 0;
  if (!CPresentWeapon::Init(pPresent, pScene, pPresentCre, pcszActFileName, pvContext)) {
    PresentLogError("nPresentWeaponInitFlag", __LINE__, kOp);
    return 0;
  }
  const char* failed = nullptr;
  m_vecExtraGraph.clear();
  if (!pPresentCre->m_pModel) failed = "pModel";
  // One link point per weapon model, or the copies hang nowhere.
  if (!failed && m_nModelCount > 1 && static_cast<int32_t>(m_vecLinkName.size()) < m_nModelCount)
    failed = "m_vecLinkName.size() >= m_nModelCount";
  if (!failed && m_vecLinkName.empty()) failed = "!m_vecLinkName.empty()";
  for (int32_t i = 1; !failed && i < m_nModelCount; ++i) {
    bool made = false;
    EV_ActorInstance* extra = PresentMakeInstance(pcszActFileName, &made);
    if (!extra) failed = made ? "nRetCode" : "act";
    else m_vecExtraGraph.push_back(extra);
  }
  if (!failed && !SetPath(STATE_IDLE, nullptr, nullptr, nullptr, 0, nullptr)) failed = "nRetCode";
  if (!failed && !pPresentCre->m_pGameCre) failed = "pGameCre";
  if (failed) {
    PresentLogError(failed, __LINE__, kOp);
    DestroyPath();
    for (EV_ActorInstance*& extra : m_vecExtraGraph) DestroyActorInstance(extra);
    m_vecExtraGraph.clear();
    CPresentWeapon::Shutdown(0);
    return 0;
  }
  CGameCreature* gameCre = pPresentCre->m_pGameCre;
  CObjectAction* slot = gameCre->GetObjectAction();
  if ((slot && slot->GetActionType() == ACT_Sit) || gameCre->IsRide()) Hide();
  return 1;
}

int32_t CPathWeapon::Shutdown(int32_t flag) {
  m_listHit.clear();
  DestroyPath();
  for (EV_ActorInstance*& extra : m_vecExtraGraph) DestroyActorInstance(extra);
  m_vecExtraGraph.clear();
  return CPresentWeapon::Shutdown(flag);
}

int32_t CPathWeapon::DrawIn() { return SetPath(STATE_IDLE, nullptr, nullptr, nullptr, 0, nullptr); }

int32_t CPathWeapon::SetPath(int32_t state, const SReleaseParam* pReleaseParam,
                             const SSkillPresentParam* pPresentParam, const EvVector3* pTargetPos, int32_t scale,
                             const std::list<SActionResult>* pResults) {
  static const char* const kOp = "CPathWeapon::SetPath";
  if (!PRESENT_CHECK(m_pPresentCre, "m_pPresentCre", kOp)) return 0;
  if (IsIdleFamily(state)) {
    if (IsIdleFamily(m_nState) && m_pPath) return state == m_nState ? 1 : SetState(state);
  } else {
    if (state == STATE_PREPARE) PresentLogInfo("SetPath Called Start: prepose");
    if (!pReleaseParam || !pPresentParam) {
      PresentLogError(pReleaseParam ? "pPresentParam" : "pReleaseParam", __LINE__, kOp);
      DestroyPath();
      m_nActiveFlag = 0;
      return 0;
    }
    if (state == STATE_PRE_START && m_nState != STATE_IDLE) return 1;
    if (state == STATE_PREPARE && m_nState != STATE_IDLE && m_nState != STATE_PRE_START && m_nState != STATE_FLY)
      return 1;
  }
  DestroyPath();
  // A flight not yet reported shows its hits now, with its own release.
  _OnPose();
  m_pReleaseParam = pReleaseParam;
  m_pPresentParam = pPresentParam;
  std::string file;
  const std::vector<std::string>* effects = nullptr;
  const std::vector<std::string>* effectLinks = nullptr;
  const char* sizeText = nullptr;
  switch (state) {
    case STATE_IDLE:
    case STATE_WALK:
    case STATE_SIT:
    case STATE_SIT_DOWN:
    case STATE_STAND_UP:
      file = m_strIdlePath;
      m_fPathScale = 1.0f;
      break;
    case STATE_PRE_START:
      file = pPresentParam->graph_PreStartWMPath;
      break;
    case STATE_PREPARE:
      file = pPresentParam->graph_PreMWPath;
      effects = &pPresentParam->graph_PreMWEff;
      effectLinks = &pPresentParam->graph_PreMWEffLink;
      sizeText = "m_pPresentParam->graph_PreMWEff.size() == m_pPresentParam->graph_PreMWEffLink.size()";
      break;
    case STATE_START:
      file = pPresentParam->graph_StartPath;
      break;
    case STATE_FLY:
      file = pPresentParam->graph_FlyMWPath;
      effects = &pPresentParam->graph_FlyMWEff;
      effectLinks = &pPresentParam->graph_FlyMWEffLink;
      sizeText = "m_pPresentParam->graph_FlyMWEff.size() == m_pPresentParam->graph_FlyMWEffLink.size()";
      break;
    case STATE_LOADING:
      file = pPresentParam->graph_LoadingPath;
      break;
    case STATE_LOADING_END:
      file = pPresentParam->graph_LoadingEndPath;
      break;
    default:
      PresentLogError("false", __LINE__, kOp);
      m_nActiveFlag = 0;
      return 0;
  }
  const char* failed = nullptr;
  bool made = false;
  m_pPath = PresentMakeInstance(file.c_str(), &made);
  if (!m_pPath) {
    if (!made) PresentLogInfo("Can not find the path file %s", file.c_str());
    failed = made ? "nRetCode" : "m_pPath";
  } else {
    m_pPath->SetPoseNotify(this);
    EV_ActorInstance* owner = m_pPresentCre->GetActor();
    if (owner) m_pPath->LinkTo(owner, "root");
  }
  if (!failed && effects) {
    if (effects->size() != effectLinks->size()) {
      failed = sizeText;
    } else {
      for (size_t i = 0; i < effects->size() && i < MAGIC_EFFECTS && !failed; ++i) {
        bool effectMade = false;
        EV_ActorInstance* effect = PresentMakeInstance((*effects)[i].c_str(), &effectMade);
        if (!effect) {
          if (!effectMade) PresentLogInfo("The magic weapon effect %s error.", (*effects)[i].c_str());
          failed = effectMade ? "nRetCode" : "pEffect";
          break;
        }
        m_aMagicEffect[i].pGraph = effect;
        m_aMagicEffect[i].strLink = (*effectLinks)[i];
      }
    }
  }
  if (!failed && !SetState(state)) failed = "nRetCode";
  if (!failed && pTargetPos) SetTargetPos(pTargetPos->x, pTargetPos->y, pTargetPos->z, scale);
  if (!failed && !_TickPosition()) failed = "nRetCode";
  if (failed) {
    PresentLogError(failed, __LINE__, kOp);
    DestroyPath();
    m_nActiveFlag = 0;
    return 0;
  }
  if (pResults) m_listHit.assign(pResults->begin(), pResults->end());
  return 1;
}

int32_t CPathWeapon::SetState(int32_t state) {
  static const char* const kOp = "CPathWeapon::SetState";
  if (!PRESENT_CHECK(m_nActiveFlag, "m_nActiveFlag", kOp) || !PRESENT_CHECK(m_pPresentCre, "m_pPresentCre", kOp) ||
      !PRESENT_CHECK(m_pPath, "m_pPath", kOp))
    return 0;
  if (state < STATE_IDLE || state > STATE_STAND_UP) {
    PresentLogError("false", __LINE__, kOp);
    return 0;
  }
  if (state == STATE_PREPARE || state == STATE_FLY)
    for (SMagicEffect& effect : m_aMagicEffect)
      if (effect.pGraph) effect.pGraph->PlayPose("effect", true, 1.0f, false, false, false);
  bool loop = false;
  const char* pose = StatePose(state, loop);
  m_pPath->PlayPose(pose, loop, 1.0f, false, false, false);
  if (state == STATE_FLY) m_nPoseDone = 0;
  m_nState = state;
  return 1;
}

int32_t CPathWeapon::SetTargetPos(float x, float y, float z, int32_t scale) {
  if (x == 0.0f && y == 0.0f) return 0;
  m_vTargetPos = EvVector3(x, y, z);
  m_fPathScale = 1.0f;
  if (scale && m_pPresentCre) {
    const EvVector3& from = m_pPresentCre->m_vPos;
    const float dx = x - from.x, dy = y - from.y, dz = z - from.z;
    m_fPathScale = std::sqrt(dx * dx + dy * dy + dz * dz) / SCALE_UNIT;
  }
  return 1;
}

int32_t CPathWeapon::_TickPosition() {
  if (!m_pGraph || !m_pPath || !m_pPresentCre) return 0;
  if (!m_vecLinkName.empty()) m_pGraph->LinkTo(m_pPath, m_vecLinkName[0].c_str());
  for (size_t i = 0; m_nModelCount > 1 && i < m_vecExtraGraph.size() && i + 1 < m_vecLinkName.size(); ++i)
    m_vecExtraGraph[i]->LinkTo(m_pPath, m_vecLinkName[i + 1].c_str());
  if (m_fPathScale != 1.0f) m_pPath->SetScale(1.0f, m_fPathScale, 1.0f);
  return 1;
}

int32_t CPathWeapon::Tick(uint32_t dwElapse) {
  static const char* const kOp = "CPathWeapon::Tick";
  if (!m_nActiveFlag || !m_pPresentCre || !m_pPath) {
    PresentLogError(!m_nActiveFlag ? "m_nActiveFlag" : (!m_pPresentCre ? "m_pPresentCre" : "m_pPath"), __LINE__, kOp);
    m_nActiveFlag = 0;
    return 0;
  }
  if (!m_pPresentCre->IsActive()) return 1;
  if (!CPresentWeapon::Tick(dwElapse)) {
    PresentLogError("nRetCode", __LINE__, kOp);
    m_nActiveFlag = 0;
    return 0;
  }
  if (m_nState < STATE_IDLE || m_nState > STATE_STAND_UP) {
    PresentLogError("false", __LINE__, kOp);
    m_nActiveFlag = 0;
    return 0;
  }
  if (!m_pPath->GetCurrentPose()) {
    switch (m_nState) {
      case STATE_IDLE:
        m_pPath->PlayPose(EvRand() % 100 <= 80 ? "wait" : "waiting", false, 1.0f, false, false, false);
        break;
      case STATE_PRE_START:
      case STATE_START:
      case STATE_FLY:
      case STATE_LOADING_END:
        SetPath(STATE_IDLE, nullptr, nullptr, nullptr, 0, nullptr);
        return 1;
      default:
        break;
    }
  }
  if (!_TickPosition()) {
    PresentLogError("nRetCode", __LINE__, kOp);
    m_nActiveFlag = 0;
    return 0;
  }
  return 1;
}

int32_t CPathWeapon::Render(void* sceneGraph, ev_graph::EvgDevice* device, int32_t pass) {
  static const char* const kOp = "CPathWeapon::Render";
  if (!m_nActiveFlag || !m_pGraph || !m_pPresentCre) {
    PresentLogError(!m_nActiveFlag ? "m_nActiveFlag" : (!m_pGraph ? "m_pGraph" : "m_pPresentCre"), __LINE__, kOp);
    return 0;
  }
  if (!m_nVisible) return 1;
  if (device) {
    if (m_pPath) {
      TakeOwnerAlpha(m_pPath);
      m_pPath->Render(device, pass);
    }
    for (EV_ActorInstance* extra : m_vecExtraGraph) {
      TakeOwnerAlpha(extra);
      extra->Render(device, pass);
    }
    for (SMagicEffect& effect : m_aMagicEffect)
      if (effect.pGraph) {
        TakeOwnerAlpha(effect.pGraph);
        effect.pGraph->Render(device, pass);
      }
  }
  return CPresentWeapon::Render(sceneGraph, device, pass);
}

int32_t CPathWeapon::_OnPose() {
  static const char* const kOp = "CPathWeapon::_OnPose";
  if (m_nPoseDone) return 1;
  if (!m_pReleaseParam || !m_pPresentParam) {
    PresentLogError(m_pReleaseParam ? "m_pPresentParam" : "m_pReleaseParam", __LINE__, kOp);
  } else {
    for (const SActionResult& hit : m_listHit) {
      SActionResult copy = hit;
      if (m_pPresent) m_pPresent->OnAction(m_dwLauncherId, m_pReleaseParam, m_pPresentParam, &copy);
    }
    m_listHit.clear();
    if (!m_pPresentParam->graph_SceneEff.empty() && m_pScene)
      PresentLaunchAreaEffect(m_pPresent, m_pScene, m_pPresentCre, m_vTargetPos.x, m_vTargetPos.y, m_pReleaseParam,
                              m_pPresentParam, std::list<SActionResult>(), kOp);
  }
  m_nPoseDone = 1;
  return 1;
}

void CPathWeapon::OnPoseEnd(const SPose*) {
  if (m_nState == STATE_FLY) _OnPose();
}

void CPathWeapon::OnPoseEvent(const SPose*, const SPoseEvent* event) {
  if (m_nState == STATE_FLY && event && (event->m_name == "hit" || event->m_name == "shit")) _OnPose();
}

void CPathWeapon::OnPoseChange(const SPose*, const SPose*) { PresentLogErrorText("Path weapon pose has been broken.\n"); }

int32_t CPathWeapon::OnPlayPose(const char* pcszName, bool, float) {
  if (!PRESENT_CHECK(pcszName, "pcszName", "CPathWeapon::OnPlayPose")) return 0;
  if (!m_pPath) return 1;
  if (PresentStartsWith(pcszName, "dead"))
    m_pPath->PlayPose("dead", true, 1.0f, false, false, false);
  else if (PresentStartsWith(pcszName, "die"))
    m_pPath->PlayPose("die", false, 1.0f, false, false, false);
  return 1;
}

int32_t CPathWeapon::OnPlayPoseInTime(const char* pcszName, uint32_t, bool) {
  if (!PRESENT_CHECK(pcszName, "pcszName", "CPathWeapon::OnPlayPoseInTime")) return 0;
  if (HidesWeapon(pcszName)) Hide();
  return 1;
}

int32_t CPathWeapon::OnOwnerPoseEnd(const SPose* pose) {
  if (pose && PresentStartsWith(pose->m_name.c_str(), "situp")) Show();
  return 1;
}

int32_t CPathWeapon::OnOwnerPoseChange(const SPose* oldPose, const SPose* newPose) {
  CPresentWeapon::OnOwnerPoseChange(oldPose, newPose);
  if (oldPose && HidesWeapon(oldPose->m_name.c_str())) Show();
  return 1;
}
