// The present action base, its shared helpers and the pose-only actions
// (move-to, play-pose, sit, soul-flash practice and birth).
#include "present/present_action.h"

#include <evplat/win32/kernel.h>

#include "actor/ev_actor_instance.h"
#include "present/path_weapon.h"
#include "present/present_equip.h"
#include "present/present.h"
#include "present/present_creature.h"
#include "present/present_scene.h"
#include "present/scene_object.h"
#include "local_user.h"
#include "present/user_operation.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_item/soul_flash_class.h"
#include "shared/gs_skill/release_param.h"
#include "present/present_tables.h"
#include "shared/gs_item/create_string.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_records.h"

EV_OBJECT_IMPLEMENT(CPresentAction, ev_base::EvObject, 0, nullptr)
EV_OBJECT_IMPLEMENT(CMoveToAction, CPresentAction, 0, nullptr)
EV_OBJECT_IMPLEMENT(CPlayPoseAction, CPresentAction, 0, nullptr)
EV_OBJECT_IMPLEMENT(CSitAction, CPresentAction, 0, nullptr)
EV_OBJECT_IMPLEMENT(CSoulFlashPracticeAction, CPresentAction, 0, nullptr)
EV_OBJECT_IMPLEMENT(CSoulFlashBirthAction, CPresentAction, 0, nullptr)

// ---- base ---------------------------------------------------------------------

CPresentAction::CPresentAction()
    : m_bActive(0), m_nCurStep(0), m_dwStepTime(0), m_dwTotalTime(0), m_pPresentCre(nullptr), m_pPresent(nullptr),
      m_pScene(nullptr), m_dwPoseChangeTime(0), m_nParty(6), m_nActionKind(0), m_byActionSerial(0) {}

CPresentAction::~CPresentAction() {}

int32_t CPresentAction::Init(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre, void* pvContext) {
  static const char* const kOp = "CPresentAction::Init";
  if (!PRESENT_CHECK(pPresent, "pPresent", kOp) || !PRESENT_CHECK(pScene, "pScene", kOp) ||
      !PRESENT_CHECK(pPresentCre, "pPresentCre", kOp) || !PRESENT_CHECK(pvContext, "pvContext", kOp))
    return 0;
  m_pPresent = pPresent;
  m_pScene = pScene;
  m_pPresentCre = pPresentCre;
  CGameCreature* gameCre = pPresentCre->m_pGameCre;
  if (!PRESENT_CHECK(gameCre, "pGameCre", kOp)) return 0;
  const CAction* action = static_cast<const CAction*>(pvContext);
  m_nParty = static_cast<int8_t>(gameCre->GetData().m_party);
  m_nActionKind = action->m_nKind;
  m_byActionSerial = action->m_nSerial;
  m_dwStepTime = m_dwTotalTime = 0;
  m_bActive = 1;
  return 1;
}

int32_t CPresentAction::StartInit(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre,
                                  void* pvContext, const char* op, bool contextFirst) {
  if (contextFirst && !PRESENT_CHECK(pvContext, "pvContext", op)) return 0;
  if (!PRESENT_CHECK(pPresent, "pPresent", op) || !PRESENT_CHECK(pScene, "pScene", op) ||
      !PRESENT_CHECK(pPresentCre, "pPresentCre", op))
    return 0;
  if (!contextFirst && !PRESENT_CHECK(pvContext, "pvContext", op)) return 0;
  if (!CPresentAction::Init(pPresent, pScene, pPresentCre, pvContext)) {
    PresentLogError("nPresentActionInitFlag", __LINE__, op);
    return 0;
  }
  return 1;
}

int32_t CPresentAction::EnterFirstStep(int32_t step, const char* op) {
  if (SetCurStep(step)) return 1;
  PresentLogError("nRetCode", __LINE__, op);
  CPresentAction::Shutdown(0);
  return 0;
}

int32_t CPresentAction::Shutdown(int32_t) {
  if (m_pPresentCre) m_pPresentCre->RemoveReffEffects();
  m_bActive = 0;
  return 1;
}

int32_t CPresentAction::Tick(uint32_t dwElapse) {
  if (m_bActive) {
    m_dwStepTime += dwElapse;
    m_dwTotalTime += dwElapse;
  }
  return 1;
}

int32_t CPresentAction::Render(void*, ev_graph::EvgDevice*, int32_t) { return 1; }

int32_t CPresentAction::SetCurStep(int32_t step) {
  m_nCurStep = step;
  m_dwStepTime = 0;
  return 1;
}

int32_t CPresentAction::End() { return 1; }
int32_t CPresentAction::CanPlayHurtPose() { return 1; }
void CPresentAction::OnPoseStart(const SPose*) {}
void CPresentAction::OnPoseEnd(const SPose*) {}
void CPresentAction::OnPoseEvent(const SPose*, const SPoseEvent*) {}
void CPresentAction::OnPoseChange(const SPose*, const SPose*) {}

int32_t CPresentAction::Fail(const char* text, int line, const char* op) {
  PresentLogError(text, line, op);
  m_bActive = 0;
  return 0;
}

void CPresentAction::StampPoseChange() {
  m_dwPoseChangeTime = timeGetTime();
  // 0 means "none pending".
  if (!m_dwPoseChangeTime) m_dwPoseChangeTime = 1;
}

bool CPresentAction::TakePoseChange() {
  if (!m_dwPoseChangeTime) return false;
  m_dwPoseChangeTime = 0;
  return true;
}

bool CPresentAction::GameActionGone(const CAction* action, int32_t kind, uint8_t serial) {
  return !action || action->m_bDeleted || action->m_nKind != kind || action->m_nSerial != serial;
}

bool CPresentAction::GameActionStarted(const CAction* action, int32_t kind, uint8_t serial) {
  return !GameActionGone(action, kind, serial) && action->m_bAlive && action->m_bStarted;
}

void CPresentAction::ClearKeepPose(const std::string& pose) {
  if (m_pPresentCre && !pose.empty() && m_pPresentCre->m_strLoopPose == pose) m_pPresentCre->m_strLoopPose.clear();
}

CPathWeapon* CPresentAction::PathWeapon() const {
  return m_pPresentCre ? dynamic_cast<CPathWeapon*>(m_pPresentCre->GetPathWeapon()) : nullptr;
}

void CPresentAction::PlayWait() {
  if (m_pPresentCre) m_pPresentCre->PlayPose("wait", 0, 1.0f, false);
}

const SReleaseParam* CPresentAction::GetReleaseParam(int32_t sourceKind, uint16_t id) {
  static const char* const kOp = "CPresentAction::GetReleaseParam";
  if (sourceKind == RELEASE_SOURCE_SKILL) {
    CGsSkill* skills = GetGsSkill();
    CSkillClass* skill = skills ? skills->GetSkillClass(id) : nullptr;
    if (!skill) {
      PresentLogInfo("Can not find the skill %u.", static_cast<unsigned>(id));
      return nullptr;
    }
    return &skill->Release;
  }
  if (sourceKind == RELEASE_SOURCE_ITEM) {
    CGsItem* items = PresentItemSystem();
    CItemClass* item = items ? items->FindItemClass(id) : nullptr;
    if (!item) {
      PresentLogInfo("Can not find the item %u.", static_cast<unsigned>(id));
      return nullptr;
    }
    return &item->m_ReleaseParam;
  }
  PresentLogError("false", __LINE__, kOp);
  return nullptr;
}

const SSkillPresentParam* CPresentAction::GetPresentParam(int32_t sourceKind, uint16_t id) {
  const SReleaseParam* release = GetReleaseParam(sourceKind, id);
  if (!release) return nullptr;
  if (sourceKind == RELEASE_SOURCE_ITEM) return release->FindGraphParam(0, 0, SSkillPresentParam::SEX_ANY);
  CGameCreature* gameCre = m_pPresentCre ? m_pPresentCre->m_pGameCre : nullptr;
  if (!gameCre) return nullptr;
  return release->FindGraphParam(id, gameCre->GetWeaponType(), gameCre->GetData().m_sex);
}

// ---- pose names -----------------------------------------------------------------

namespace {

bool HasPose(CPresentCreature* creature, const std::string& name) {
  return creature && creature->m_pGraph && !name.empty() && creature->m_pGraph->FindPose(name.c_str()) != nullptr;
}

// The name through the creature's pose-name hook, or the plain one when the
// model lacks it.
std::string Hooked(CPresentCreature* creature, const std::string& name, const std::string& plain) {
  std::string mapped = name;
  creature->GetRealPoseName(mapped);
  return HasPose(creature, mapped) ? mapped : plain;
}

// The suffix a player of party 3 falls back to.
const char* Party3Suffix(CGameCreature* gameCre) {
  CItemInstance* weapon = gameCre ? gameCre->GetWeapon() : nullptr;
  const CItemClass* itemClass = PresentItemClass(weapon);
  return itemClass && itemClass->m_WeaponType == 7 ? "_ci" : "_dao";
}

bool IsParty3Player(CGameCreature* gameCre) { return gameCre && gameCre->IsUser() && gameCre->GetData().m_party == 3; }

}  // namespace

std::string GetCreaturePoseName(CPresentCreature* creature, uint16_t poseId, bool preferLoop) {
  if (poseId >= POSE_ID_MAX + 1 || !creature || !creature->m_pGraph) return "";
  const SPoseInfo* info = GetPoseInfoRes(poseId);
  std::string name = info ? info->name : std::string();
  if (name.empty()) return "";
  if (preferLoop) {
    name = Hooked(creature, name + "_loop", name);
  } else {
    creature->GetRealPoseName(name);
  }
  if (IsParty3Player(creature->m_pGameCre) && !HasPose(creature, name)) name += Party3Suffix(creature->m_pGameCre);
  return name;
}

// ---- move-to --------------------------------------------------------------------

CMoveToAction::CMoveToAction()
    : m_nBaseSpeed(0), m_nBonusSpeed(0), m_nSpeedPercent(0), m_pSpeedSeen(nullptr), m_pAction(nullptr), m_fMoveSpeed(0) {}

int32_t CMoveToAction::Init(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre, void* pvContext) {
  static const char* const kOp = "CMoveToAction::Init";
  if (!StartInit(pPresent, pScene, pPresentCre, pvContext, kOp, false)) return 0;
  m_pAction = static_cast<CActionMoveTo*>(pvContext);
  if (!EnterFirstStep(STEP_WAIT, kOp)) return 0;
  return 1;
}

int32_t CMoveToAction::Shutdown(int32_t flag) {
  ClearKeepPose("walk");
  CGameCreature* gameCre = m_pPresentCre ? m_pPresentCre->m_pGameCre : nullptr;
  const bool nextWalks = m_pAction && !GameActionGone(m_pAction, m_nActionKind, m_byActionSerial) &&
                         m_pAction->m_nNextKind == ACT_MoveTo;
  CUserOperation* operation = GetUserOperation();
  const bool keepWalk = gameCre && gameCre == static_cast<CGameCreature*>(GetUser()) && operation &&
                        operation->m_bKeepWalk;
  if (m_pPresentCre && !nextWalks && !keepWalk) {
    m_pPresentCre->StopPose("walk");
    if (CPathWeapon* path = PathWeapon()) path->SetPath(CPathWeapon::STATE_IDLE, nullptr, nullptr, nullptr, 0, nullptr);
  }
  return CPresentAction::Shutdown(flag);
}

int32_t CMoveToAction::Tick(uint32_t dwElapse) {
  // The walk's speed lies two objects away, the present creature and then
  // its game creature: the game creature read last is asked for now, so
  // that both arrive together rather than one after the other. A stale
  // pointer is harmless here (a prefetch never faults).
  __builtin_prefetch(m_pSpeedSeen ? &m_pSpeedSeen->GetData().m_moveSpeed : nullptr);
  CPresentAction::Tick(dwElapse);
  switch (m_nCurStep) {
    case STEP_WAIT:
      if (GameActionStarted(m_pAction, m_nActionKind, m_byActionSerial)) SetCurStep(STEP_WALK);
      return 1;
    case STEP_WALK: {
      // The common answer, the speed as it was, here; the checks, their
      // lines and the change in _CheckSpeed.
      const CGameCreature* gameCre = m_pPresentCre ? m_pPresentCre->m_pGameCre : nullptr;
      if (gameCre) {
        if (gameCre != m_pSpeedSeen) m_pSpeedSeen = gameCre;
        const SCreValue& speed = gameCre->GetData().m_moveSpeed;
        if (speed.base == m_nBaseSpeed && speed.bonus == m_nBonusSpeed && speed.percent == m_nSpeedPercent) return 1;
      }
      _CheckSpeed();
      return 1;
    }
    case STEP_DONE:
      return 1;
    default:
      return Fail("false", __LINE__, "CMoveToAction::Tick");
  }
}

int32_t CMoveToAction::SetCurStep(int32_t step) {
  if (step == m_nCurStep) return 1;
  switch (step) {
    case STEP_WAIT:
      break;
    case STEP_WALK:
      _PlayWalkPose();
      break;
    case STEP_DONE:
      m_pAction = nullptr;
      m_bActive = 0;
      break;
    default:
      return Fail("false", __LINE__, "CMoveToAction::SetCurStep");
  }
  return CPresentAction::SetCurStep(step);
}

int32_t CMoveToAction::End() {
  if (m_pPresentCre && m_pPresentCre->m_pGraph)
    m_pPresentCre->m_pGraph->SetPoseSpeed(m_pPresentCre->m_pGraph->GetPoseRate() * m_pPresentCre->m_fScale);
  SetCurStep(STEP_DONE);
  return 1;
}

int32_t CMoveToAction::_PlayWalkPose() {
  if (!m_pPresentCre) return 0;
  CGameCreature* gameCre = m_pPresentCre->m_pGameCre;
  if (gameCre && gameCre->m_lockedPose != 0) return 1;
  m_pPresentCre->PlayPose("walk", 1, 1.0f, true);
  if (CPathWeapon* path = PathWeapon()) path->SetPath(CPathWeapon::STATE_WALK, nullptr, nullptr, nullptr, 0, nullptr);
  // A fresh walk takes the speed again.
  m_nBaseSpeed = m_nBonusSpeed = m_nSpeedPercent = 0;
  _CheckSpeed();
  return 1;
}

int32_t CMoveToAction::_CheckSpeed() {
  static const char* const kOp = "CMoveToAction::_CheckSpeed";
  if (!PRESENT_CHECK(m_pPresentCre, "m_pPresentCre", kOp)) return 0;
  CGameCreature* gameCre = m_pPresentCre->m_pGameCre;
  if (!PRESENT_CHECK(gameCre, "pGameCre", kOp)) return 0;
  if (gameCre != m_pSpeedSeen) m_pSpeedSeen = gameCre;
  const SCreValue& speed = gameCre->GetData().m_moveSpeed;
  if (speed.base == m_nBaseSpeed && speed.bonus == m_nBonusSpeed && speed.percent == m_nSpeedPercent) return 1;
  // Every walking creature asks each frame and its speed seldom changes: the
  // change is taken out of line.
  const auto takeSpeed = [this, gameCre, &speed]() __attribute__((noinline)) -> int32_t {
    m_fMoveSpeed = gameCre->GetMoveSpeed();
    m_nBaseSpeed = speed.base;
    m_nBonusSpeed = speed.bonus;
    m_nSpeedPercent = speed.percent;
    float factor = 1.0f;
    if (m_pPresentCre->IsRiding()) {
      // The stride is the ride item's: its class names the mount model for
      // the item's level, whatever model went up when the creature mounted.
      SPresentRideItem item;
      if (FindRideItem(gameCre, &item)) {
        const SRideInfo* ride = GetPresentTables().GetRide(item.model);
        float stride = ride ? ride->fSpeed : 150.0f;
        if (stride < 1.0f) stride = 157.0f;
        factor = m_fMoveSpeed * 1000.0f / stride;
      }
      if (!PRESENT_CHECK(m_pPresentCre->m_pRideGraph, "pRideGraph", kOp)) return 0;
      m_pPresentCre->m_pRideGraph->SetPoseSpeed(factor);
    } else if (m_pPresentCre->m_pModel && m_pPresentCre->m_pModel->moveSpeed > 0) {
      factor = m_fMoveSpeed * 1000.0f / static_cast<float>(m_pPresentCre->m_pModel->moveSpeed);
    }
    if (!PRESENT_CHECK(m_pPresentCre->m_pGraph, "pGraph", kOp)) return 0;
    m_pPresentCre->m_pGraph->SetPoseSpeed(factor);
    return 1;
  };
  return takeSpeed();
}

// ---- play pose ------------------------------------------------------------------

CPlayPoseAction::CPlayPoseAction() : m_pPlayPose(nullptr) {}

int32_t CPlayPoseAction::Init(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre,
                              void* pvContext) {
  static const char* const kOp = "CPlayPoseAction::Init";
  if (!StartInit(pPresent, pScene, pPresentCre, pvContext, kOp, true)) return 0;
  m_pPlayPose = static_cast<CActionPlayPose*>(pvContext);
  const char* failed = nullptr;
  const uint16_t poseId = m_pPlayPose->m_poseId;
  const SPoseInfo* info = poseId <= POSE_ID_MAX ? GetPoseInfoRes(poseId) : nullptr;
  const std::string plain = info ? info->name : std::string();
  if (poseId > POSE_ID_MAX) {
    failed = "m_pPlayPose->m_wPoseID < POSE_Max";
  } else if (plain.empty()) {
    failed = "!m_strStartPose.empty()";
  } else if (!pPresentCre->m_pGraph) {
    failed = "pGraph";
  }
  if (!failed) {
    if (m_pPlayPose->m_hold) {
      m_strLoopPose = Hooked(pPresentCre, plain + "_loop", plain);
      m_strEndPose = Hooked(pPresentCre, plain + "_end", plain);
      m_strStartPose = Hooked(pPresentCre, plain + "_begin", plain);
    } else {
      m_strStartPose = plain;
      pPresentCre->GetRealPoseName(m_strStartPose);
    }
    if (IsParty3Player(pPresentCre->m_pGameCre) && !HasPose(pPresentCre, m_strStartPose)) {
      m_strStartPose += Party3Suffix(pPresentCre->m_pGameCre);
      m_strLoopPose = m_strEndPose = m_strStartPose;
    }
    if (HasPose(pPresentCre, m_strStartPose)) {
      if (SetCurStep(STEP_WAIT)) {
        pPresentCre->SetWeaponState(0, 1, true);
        return 1;
      }
      failed = "nRetCode";
    } else {
      PresentLogInfo("The creature does not have pose %s.", m_strStartPose.c_str());
    }
  }
  if (failed) PresentLogError(failed, __LINE__, kOp);
  CPresentAction::Shutdown(0);
  return 0;
}

int32_t CPlayPoseAction::Shutdown(int32_t flag) {
  ClearKeepPose(m_strLoopPose);
  if (m_pPresentCre) m_pPresentCre->SetWeaponState(0, 0, false);
  return CPresentAction::Shutdown(flag);
}

int32_t CPlayPoseAction::Tick(uint32_t dwElapse) {
  CPresentAction::Tick(dwElapse);
  switch (m_nCurStep) {
    case STEP_WAIT:
      if (GameActionStarted(m_pPlayPose, m_nActionKind, m_byActionSerial))
        SetCurStep(m_pPlayPose->m_bFlushed ? STEP_LOOP : STEP_BEGIN);
      return 1;
    case STEP_BEGIN:
      if (TakePoseChange()) SetCurStep(STEP_LOOP);
      return 1;
    case STEP_LOOP:
    case STEP_DONE:
      return 1;
    case STEP_END:
      if (m_dwStepTime > CLOSING_STEP_MS || TakePoseChange()) SetCurStep(STEP_DONE);
      return 1;
    default:
      return Fail("false", __LINE__, "CPlayPoseAction::Tick");
  }
}

int32_t CPlayPoseAction::SetCurStep(int32_t step) {
  if (step == m_nCurStep) return 1;
  switch (step) {
    case STEP_WAIT:
      break;
    case STEP_BEGIN:
      m_pPresentCre->PlayPose(m_strStartPose.c_str(), 0, 1.0f, false);
      break;
    case STEP_LOOP:
      if (m_strLoopPose.empty()) return SetCurStep(STEP_DONE);
      m_pPresentCre->PlayPose(m_strLoopPose.c_str(), 1, 1.0f, true);
      break;
    case STEP_END:
      ClearKeepPose(m_strLoopPose);
      if (m_strEndPose.empty()) return SetCurStep(STEP_DONE);
      m_pPresentCre->PlayPose(m_strEndPose.c_str(), 0, 1.0f, false);
      m_pPlayPose = nullptr;
      break;
    case STEP_DONE:
      PlayWait();
      m_bActive = 0;
      m_pPlayPose = nullptr;
      break;
    default:
      return Fail("false", __LINE__, "CPlayPoseAction::SetCurStep");
  }
  return CPresentAction::SetCurStep(step);
}

void CPlayPoseAction::OnPoseEnd(const SPose*) {
  if (m_nCurStep == STEP_BEGIN) SetCurStep(STEP_LOOP);
  else if (m_nCurStep == STEP_END) SetCurStep(STEP_DONE);
}

void CPlayPoseAction::OnPoseChange(const SPose*, const SPose*) {
  if (m_nCurStep >= STEP_BEGIN && m_nCurStep <= STEP_END) StampPoseChange();
}

// ---- sit ------------------------------------------------------------------------

CSitAction::CSitAction() : m_pAction(nullptr) {}

int32_t CSitAction::Init(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre, void* pvContext) {
  static const char* const kOp = "CSitAction::Init";
  if (!StartInit(pPresent, pScene, pPresentCre, pvContext, kOp, true)) return 0;
  m_pAction = static_cast<CAction*>(pvContext);
  if (!EnterFirstStep(STEP_WAIT, kOp)) return 0;
  return 1;
}

int32_t CSitAction::Tick(uint32_t dwElapse) {
  CPresentAction::Tick(dwElapse);
  switch (m_nCurStep) {
    case STEP_WAIT:
      if (GameActionStarted(m_pAction, m_nActionKind, m_byActionSerial))
        SetCurStep(m_pAction->m_bFlushed ? STEP_SIT : STEP_SIT_DOWN);
      return 1;
    case STEP_SIT_DOWN:
    case STEP_SIT:
    case STEP_DONE:
      return 1;
    case STEP_STAND_UP:
      if (m_dwStepTime > CLOSING_STEP_MS || TakePoseChange()) SetCurStep(STEP_DONE);
      return 1;
    default:
      return Fail("false", __LINE__, "CSitAction::Tick");
  }
}

int32_t CSitAction::SetCurStep(int32_t step) {
  if (step == m_nCurStep) return 1;
  int32_t pathState = 0;
  switch (step) {
    case STEP_WAIT:
      break;
    case STEP_SIT_DOWN: {
      m_pPresentCre->PlayPose("sitdown", 0, 1.0f, false);
      pathState = CPathWeapon::STATE_SIT_DOWN;
      const SPose* pose = m_pPresentCre->GetActor() ? m_pPresentCre->GetActor()->GetCurrentPose() : nullptr;
      CGameCreature* who = m_pPresentCre->m_pGameCre;
      PresentLogInfo("present: %s sits down: pose %s", who ? who->m_data.m_name.c_str() : "?",
                     pose ? pose->m_name.c_str() : "none");
      break;
    }
    case STEP_SIT:
      m_pPresentCre->PlayPose("sit", 1, 1.0f, false);
      pathState = CPathWeapon::STATE_SIT;
      break;
    case STEP_STAND_UP:
      m_pPresentCre->PlayPose("situp", 0, 1.0f, false);
      m_pAction = nullptr;
      pathState = CPathWeapon::STATE_IDLE;
      break;
    case STEP_DONE:
      m_bActive = 0;
      m_pAction = nullptr;
      pathState = CPathWeapon::STATE_IDLE;
      break;
    default:
      return Fail("false", __LINE__, "CSitAction::SetCurStep");
  }
  if (pathState)
    if (CPathWeapon* path = PathWeapon()) path->SetPath(pathState, nullptr, nullptr, nullptr, 0, nullptr);
  return CPresentAction::SetCurStep(step);
}

void CSitAction::OnPoseEnd(const SPose*) {
  if (m_nCurStep == STEP_SIT_DOWN) SetCurStep(STEP_SIT);
  else if (m_nCurStep == STEP_STAND_UP) SetCurStep(STEP_DONE);
}

// Standing up is cut short by a later pose, not by the change from "sit".
void CSitAction::OnPoseChange(const SPose*, const SPose*) {
  if (m_nCurStep == STEP_STAND_UP) StampPoseChange();
}

// ---- soul-flash practice and birth ----------------------------------------------

namespace {

const CSoulFlashClass* FindSoulFlash(uint16_t id) {
  CGsItem* items = PresentItemSystem();
  return items ? items->FindSoulFlashClass(id) : nullptr;
}

// The link entry party x 2 + sex; a party past the table or a sex other than
// 0 or 1 reads as the first entry's, which every template holds.
const std::string& PracticeLink(const CSoulFlashClass& flash, int32_t party, int32_t sex) {
  if (party < 0 || party >= CSoulFlashClass::LINKS) party = 0;
  return sex == 1 ? flash.m_PracticeLinks[party].second : flash.m_PracticeLinks[party].first;
}

}  // namespace

CSoulFlashPracticeAction::CSoulFlashPracticeAction() : m_pAction(nullptr), m_wSoulFlashId(0) {}

int32_t CSoulFlashPracticeAction::Init(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre,
                                       void* pvContext) {
  if (!pvContext || !pPresent || !pScene || !pPresentCre) return 0;
  if (!CPresentAction::Init(pPresent, pScene, pPresentCre, pvContext)) {
    // Left inactive: the creature removes it at its next tick.
    CPresentAction::Shutdown(0);
    return 1;
  }
  m_pAction = static_cast<CAction*>(pvContext);
  m_wSoulFlashId = m_nActionKind == ACT_SoulFlashBirth ? static_cast<CActionSoulFlashBirth*>(m_pAction)->m_soulFlashId
                                                       : static_cast<CActionSoulFlashPractice*>(m_pAction)->m_soulFlashId;
  SetCurStep(STEP_WAIT);
  return 1;
}

int32_t CSoulFlashPracticeAction::Shutdown(int32_t flag) {
  const CSoulFlashClass* flash = FindSoulFlash(m_wSoulFlashId);
  if (!flash) {
    // Nothing of the template was shown; the action still goes.
    m_bActive = 0;
    return 0;
  }
  ClearKeepPose(flash->m_CrePracticePose);
  if (!m_strPracticeEffect.empty() && m_pPresentCre) m_pPresentCre->ShutdownEffect(m_strPracticeEffect.c_str(), 0);
  return CPresentAction::Shutdown(flag);
}

int32_t CSoulFlashPracticeAction::Tick(uint32_t dwElapse) {
  CPresentAction::Tick(dwElapse);
  switch (m_nCurStep) {
    case STEP_WAIT:
      if (GameActionStarted(m_pAction, m_nActionKind, m_byActionSerial)) SetCurStep(STEP_PRACTISE);
      return 1;
    case STEP_PRACTISE:
    case STEP_DONE:
      return 1;
    case STEP_ENDING:
      if (m_dwStepTime > ENDING_MS || TakePoseChange()) SetCurStep(STEP_DONE);
      return 1;
    default:
      return Fail("false", __LINE__, (std::string(Name()) + "::Tick").c_str());
  }
}

int32_t CSoulFlashPracticeAction::SetCurStep(int32_t step) {
  if (step == m_nCurStep) return 1;
  const CSoulFlashClass* flash = FindSoulFlash(m_wSoulFlashId);
  if (!flash) return 0;
  switch (step) {
    case STEP_WAIT:
      break;
    case STEP_PRACTISE: {
      m_pPresentCre->PlayPose(flash->m_CrePracticePose.c_str(), 1, 1.0f, true);
      CGameCreature* gameCre = m_pPresentCre->m_pGameCre;
      const std::string& link =
          PracticeLink(*flash, gameCre ? gameCre->GetData().m_party : 0, gameCre ? gameCre->GetData().m_sex : 0);
      if (!m_pPresentCre->AddEffect(flash->m_PracticeEffect.c_str(), 1, link.c_str(), 1, true, nullptr, 1.0f))
        return Fail("nRetCode", __LINE__, (std::string(Name()) + "::SetCurStep").c_str());
      m_strPracticeEffect = flash->m_PracticeEffect;
      break;
    }
    case STEP_ENDING:
      ClearKeepPose(flash->m_CrePracticePose);
      m_pAction = nullptr;
      break;
    case STEP_DONE:
      PlayWait();
      m_bActive = 0;
      m_pAction = nullptr;
      break;
    default:
      return Fail("false", __LINE__, (std::string(Name()) + "::SetCurStep").c_str());
  }
  return CPresentAction::SetCurStep(step);
}

void CSoulFlashPracticeAction::OnPoseChange(const SPose*, const SPose*) {
  if (m_nCurStep == STEP_PRACTISE || m_nCurStep == STEP_ENDING) StampPoseChange();
}
