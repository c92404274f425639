// The release state machine, its target search and scripts, and the skill
// container's hold of its one running release.
#include "shared/gs_skill/gs_skill_release.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "../gs_creature/cre_internal.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/target_info.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/gs_scene/scene_position.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_events.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/gs_util.h"

EV_OBJECT_IMPLEMENT_ABSTRACT(CReleaseAction, ev_base::EvObject, 0, nullptr)

namespace {

using cre_internal::B;
using cre_internal::D;
using cre_internal::Fire;
using cre_internal::P;
using cre_internal::RootLog;

CReleaseAction* s_pCurrent = nullptr;

// Sets the current release for the span of one operation and clears it on
// return, as nested operations do too.
struct SCurrent {
  explicit SCurrent(CReleaseAction* r) { s_pCurrent = r; }
  ~SCurrent() { s_pCurrent = nullptr; }
};

// What Tick does for a running loading of fixed length without pulses that
// does not reach its end: the time is counted and the current release is
// left cleared. Most buffs spend their whole life in this state, so their
// container's tick takes it without the call; false for anything else.
inline bool TickQuietLoading(CReleaseAction* r, uint32_t step) {
  if (!r->running || r->state != RELEASE_STATE_LOADING || r->loadingPeriod != 0 || r->loadingTime == 0) return false;
  const uint32_t elapsed = r->elapsed + step;
  if (elapsed >= r->loadingTime) return false;
  r->elapsed = elapsed;
  s_pCurrent = nullptr;
  return true;
}

CGameExpression* Expr() { return GetGameExpression(); }

int32_t EvalInt(SkillExpr* e, CGameCreature* c, int32_t fallback) {
  if (!e || !Expr()) return fallback;
  SExprContent ctx(c);
  ExprValue* v = Expr()->Execute(e, &ctx, 0, false);
  return v ? ExprValue_GetTruncated(*v) : fallback;
}

float ReleaseClamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

bool RandomHit(float p) {
  if (p <= 0.0f || p < 0.000001f) return false;
  // Unsigned: the library's rand reaches 2^31 - 1, and a signed shift of it
  // overflowed into a negative draw that always hit.
  const unsigned r = ((static_cast<unsigned>(std::rand()) << 16) | static_cast<unsigned>(std::rand())) % 1000000u;
  return p * 1000000.0f > static_cast<float>(r);
}

const float kDeg = 0.0174532924f;
const float kPi = 3.14159265f;

bool AngleBelow(float a, float b, float limit) {
  const float d = std::fabs(a - b);
  return d < limit || std::fabs(d - 2 * kPi) < limit;
}

// The PK protection of the candidate against the caster; true when refused.
bool PkProtected(CGameCreature* caster, CGameCreature* other, int* why) {
  CGameCreature* a = caster ? caster->GetController() : nullptr;
  CGameCreature* b = other ? other->GetController() : nullptr;
  if (!a || !b || !a->IsUser() || !b->IsUser()) return false;
  if (a->m_pDuelOpponent == b) return false;
  if (b->GetData().m_pk >= GetBattleSettings().pkRed) return false;
  for (CGameCreature* c : {a, b})
    if (c->m_pkAreaKind == 1 && !c->IsInDungeonEctype()) return *why = 1, true;
  for (CGameCreature* c : {a, b})
    if (c->GetData().m_level < GetBattleSettings().pkProtectLevel && !c->IsInDungeonEctype())
      return *why = 2, true;
  return false;
}

bool ConditionsHold(const SReleaseParam& param, CGameCreature* self, CGameCreature* caster,
                    const SReleaseTarget* target, CReleaseAction* release, int* failed) {
  if (param.TargetCondition.empty() || !Expr()) return true;
  SExprContent ctx(self);
  ctx.release = release;
  if (target && target->kind == 13) ctx.targetItemSerial = target->itemSerial;
  if (target && target->kind == 2) {
    ctx.x = target->x;
    ctx.y = target->y;
    ctx.z = target->z;
  }
  (void)caster;
  return Expr()->GetExprBoolList(param.TargetCondition, &ctx, failed);
}

}  // namespace

SReleaseTarget ToReleaseTarget(const STargetInfo& in) {
  SReleaseTarget out;
  out.kind = in.kind;
  out.x = in.x;
  out.y = in.y;
  out.z = in.z;
  out.itemSerial = in.kind == TARGET_VALUE ? in.value : 0;
  if (in.kind != TARGET_POINT && in.kind != TARGET_VALUE && in.object &&
      in.object->IsKindOf(&CGameCreature::ms_classType))
    out.creature = static_cast<CGameCreature*>(in.object);
  return out;
}

bool CanUseSkillFor(CGameCreature* caster, int32_t skillId, const STargetInfo& target, int32_t rangeSlack) {
  CSkillContainer* skills = caster ? caster->GetSkills() : nullptr;
  if (!skills) return false;
  const SReleaseTarget rt = ToReleaseTarget(target);
  return skills->CanUseSkillById(skillId, &rt, rangeSlack, 0);
}

bool ReleaseSkillFor(CGameCreature* caster, int32_t skillId, int32_t level, const STargetInfo& target) {
  CGsSkill* system = FindGsSkill();
  ISkillOperator* op = system ? system->GetSkillOperator() : nullptr;
  return op && op->ReleaseSkill(caster, skillId, level, ToReleaseTarget(target), 0, 0);
}

CReleaseAction* GetCurrentRelease() { return s_pCurrent; }
void SetCurrentRelease(CReleaseAction* release) { s_pCurrent = release; }

bool CheckBenefit(CGameCreature* caster, CGameCreature* creature, int32_t benefit) {
  if (!creature) return false;
  switch (benefit) {
    case 0:
      if (creature == caster || creature->IsDead()) return false;
      return caster && caster->GetRelation(creature->GetObjectId()) == 1;
    case 1:
      return caster && caster->GetRelation(creature->GetObjectId()) == 2;
    case 2: {
      if (creature == caster) return false;
      if (!creature->IsUser()) {
        SNpc* row = creature->GetNpcRes();
        if (row && row->AIType == "noncombatant_pet") return false;
        if (row && row->AttackFlag == 0) return false;
      }
      return creature->IsStateOn(5);
    }
    default:
      return true;
  }
}

// ---- the release ----

CReleaseAction::CReleaseAction(IReleaseActionControl* releaseControl) : control(releaseControl) {
  if (control) control->m_pRelease = this;
}

CReleaseAction::~CReleaseAction() {
  delete control;
  damageList.clear();
}

bool CReleaseAction::Begin(int32_t releaseKind, int32_t id, const SReleaseParam* releaseParam,
                           CGameCreature* releaseCaster, const SReleaseTarget& releaseTarget, bool effectsOn) {
  SCurrent current(this);
  if (!releaseParam || !releaseCaster) return false;
  const SReleaseParam& p = *releaseParam;
  if (!p.HasLoading && !p.HasLaunch) return false;
  if (p.HasPreAction && !p.PreTime) return false;
  if (!IsValidDmgType(static_cast<uint32_t>(p.DmgType))) return false;
  if (releaseKind < RELEASE_SKILL || releaseKind > RELEASE_ITEM || id == 0) return false;
  sourceId = id;
  kind = releaseKind;
  param = releaseParam;
  caster = releaseCaster;
  effects = effectsOn;
  target = releaseTarget;
  if ((kind == RELEASE_SKILL || kind == RELEASE_ITEM) && target.GetCreature() && target.GetCreature()->GetSkills())
    target.GetCreature()->GetSkills()->AddAimingCaster(static_cast<uint32_t>(caster->GetObjectId()));
  running = 0;
  endReason = 0;
  CSkillContainer* skills = caster->GetSkills();
  if (kind == RELEASE_SKILL) {
    skill = skills ? skills->FindSkill(id) : nullptr;
    if (!skill) return false;
    bool pre = false, loading = false, launch = false;
    skills->GetSkillReleaseFlags(skill, &pre, &loading, &launch);
    hasPreAction = pre;
    hasLoading = loading;
    hasLaunch = launch;
    if (hasPreAction) preTime = static_cast<uint32_t>(skills->GetSkillPreTime(skill));
    if (hasLoading) {
      loadingTime = static_cast<uint32_t>(skills->GetSkillLoadingTime(skill));
      loadingPeriod = static_cast<uint32_t>(p.LoadingPeriod);
    }
    return true;
  }
  if (kind == RELEASE_BUFF) {
    buff = skills ? skills->FindBuff(id) : nullptr;
    if (!buff) return false;
  } else {
    CItemContainer* bags = caster->GetBag();
    item = bags ? bags->GetItemBySerial(static_cast<uint32_t>(id)) : nullptr;
    if (!item) return false;
  }
  hasPreAction = p.HasPreAction;
  hasLoading = p.HasLoading;
  hasLaunch = p.HasLaunch;
  if (hasPreAction) preTime = static_cast<uint32_t>(EvalInt(p.PreTime, caster, static_cast<int32_t>(preTime)));
  if (hasLoading) {
    loadingTime = static_cast<uint32_t>(EvalInt(p.LoadingTime, caster, static_cast<int32_t>(loadingTime)));
    loadingPeriod = static_cast<uint32_t>(p.LoadingPeriod);
  }
  return true;
}

void CReleaseAction::FinishNow() {
  if (running) return;
  SCurrent current(this);
  running = 1;
  switch (state) {
    case RELEASE_STATE_START:
      if (hasPreAction)
        EnterPreAction();
      else if (hasLoading)
        EnterLoading();
      else if (hasLaunch)
        EnterLaunch();
      break;
    case RELEASE_STATE_PREACT:
      elapsed = 0;
      if (hasLoading)
        EnterLoading();
      else if (hasLaunch)
        EnterLaunch();
      else
        End(RELEASE_END_DONE);
      break;
    case RELEASE_STATE_LOADING:
      elapsed = 0;
      if (hasLaunch)
        EnterLaunch();
      else
        End(RELEASE_END_DONE);
      break;
    case RELEASE_STATE_LAUNCH:
      End(RELEASE_END_DONE);
      break;
    default:
      break;
  }
  Tick(0);
}

void CReleaseAction::Tick(int32_t dt) {
  if (!running) return;
  SCurrent current(this);
  const uint32_t step = static_cast<uint32_t>(dt);
  switch (state) {
    case RELEASE_STATE_PREACT:
      elapsed += step;
      if (elapsed >= preTime) EndPreAction();
      break;
    case RELEASE_STATE_LOADING: {
      if (loadingPeriod != 0) {
        const uint32_t before = elapsed / loadingPeriod;
        elapsed += step;
        const uint32_t after = elapsed / loadingPeriod;
        for (uint32_t i = before; i < after && state == RELEASE_STATE_LOADING; ++i) LoadingPulse();
      } else {
        elapsed += step;
      }
      if (state != RELEASE_STATE_LOADING || !running) break;
      if (loadingTime != 0) {
        if (elapsed >= loadingTime) EndLoading();
      } else if ((kind == RELEASE_SKILL || kind == RELEASE_ITEM) && param && param->Benefit == 0 &&
                 param->TargetType == 1 && target.GetCreature()) {
        CGameCreature* t = target.GetCreature();
        if (t->IsDead() || t->GetSpecialCounter(5) < 1) EndLoading();
      }
      break;
    }
    case RELEASE_STATE_LAUNCH:
      elapsed += step;
      if (param && elapsed >= static_cast<uint32_t>(param->LaunchTime)) End(RELEASE_END_DONE);
      break;
    default:
      break;
  }
}

bool CReleaseAction::Stop(int reason) {
  SCurrent current(this);
  if (state == RELEASE_STATE_LAUNCH) {
    if (ev_base::EvLog* log = RootLog()) log->Error("The action  is stateLunch, stop is not allowed\n");
    return false;
  }
  if (state == RELEASE_STATE_END) return false;
  if (state == RELEASE_STATE_LOADING && effects) {
    if (tmpSelfApplied) RunScripts(2, caster, &target, 1);
    if (tmpTargetApplied) RunOnTarget(3, 1);
    tmpSelfApplied = tmpTargetApplied = 0;
  }
  End(reason);
  return true;
}

float CReleaseAction::GetProgress() const {
  switch (state) {
    case RELEASE_STATE_PREACT:
      return preTime ? static_cast<float>(elapsed) / static_cast<float>(preTime) : 1.0f;
    case RELEASE_STATE_LOADING:
      return loadingTime ? 1.0f - static_cast<float>(elapsed) / static_cast<float>(loadingTime) : 1.0f;
    case RELEASE_STATE_LAUNCH:
      return 1.0f;
    default:
      return 0.0f;
  }
}

void CReleaseAction::SetPreActionElapsed(uint32_t ms) {
  if (state != RELEASE_STATE_PREACT) return;
  SCurrent current(this);
  elapsed = ms;
  Notify(g_evReleasePrePlayback);
}

bool CReleaseAction::RemoveTarget(uint32_t objectId) {
  for (int32_t i = 0; i < targetCount; ++i) {
    if (targets[i] && static_cast<uint32_t>(targets[i]->GetObjectId()) == objectId) {
      std::copy(targets + i + 1, targets + targetCount, targets + i);
      targets[--targetCount] = nullptr;
      return true;
    }
  }
  return false;
}

void CReleaseAction::ForgetCreature(const CGameCreature* gone) {
  if (!gone) return;
  if (target.creature == gone) target.creature = nullptr;
  int32_t kept = 0;
  for (int32_t i = 0; i < targetCount; ++i)
    if (targets[i] != gone) targets[kept++] = targets[i];
  for (int32_t i = kept; i < targetCount; ++i) targets[i] = nullptr;
  targetCount = kept;
}

int32_t CReleaseAction::GetMaxTargetCount() const {
  if (kind == RELEASE_SKILL && skill && caster && caster->GetSkills())
    return caster->GetSkills()->GetSkillMaxTargetCount(skill);
  return param ? param->GetTargetCount(caster) : 0;
}

void CReleaseAction::Notify(EvEvent& event) {
  Fire(event, P(this), P(caster), D(sourceId));
}

void CReleaseAction::EnterPreAction() {
  state = RELEASE_STATE_PREACT;
  damageList.clear();
  Notify(g_evReleasePreactBegin);
  if (control) control->OnPreactBegin();
}

void CReleaseAction::EndPreAction() {
  if (state != RELEASE_STATE_PREACT) return;
  running = 0;
  Notify(g_evReleasePreactEnd);
  if (control) control->OnPreactEnd();
}

void CReleaseAction::EnterLoading() {
  state = RELEASE_STATE_LOADING;
  targetCount = 0;
  tmpSelfApplied = tmpTargetApplied = 0;
  if (effects && !ExpressionMissed()) {
    RunScripts(2, caster, &target, 0);
    tmpSelfApplied = 1;
    RunOnTarget(3, 0);
    tmpTargetApplied = 1;
    RunScripts(0, caster, &target, 0);
    RunOnTarget(1, 0);
  }
  StartCoolDown();
  damageList.clear();
  Notify(g_evReleaseLoadingBegin);
  if (control) control->OnLoadingBegin();
}

void CReleaseAction::EndLoading() {
  if (state != RELEASE_STATE_LOADING) return;
  if (tmpSelfApplied) RunScripts(2, caster, &target, 1);
  if (tmpTargetApplied) RunOnTarget(3, 1);
  tmpSelfApplied = tmpTargetApplied = 0;
  running = 0;
  Notify(g_evReleaseLoadingEnd);
  if (control) control->OnLoadingEnd();
}

void CReleaseAction::EnterLaunch() {
  if (hasPreAction && effects && param) {
    std::string message;
    int32_t maxRange = param->GetMaxTargetRange(caster), minRange = param->GetMinTargetRange(caster);
    if (kind == RELEASE_SKILL && skill && caster->GetSkills()) {
      maxRange = caster->GetSkills()->GetSkillMaxRange(skill);
      minRange = caster->GetSkills()->GetSkillMinRange(skill);
    }
    if (!CheckReleaseTarget(caster, &target, *param, message, maxRange, minRange, LAUNCH_SLACK)) {
      Stop(RELEASE_END_CHECK);
      return;
    }
  }
  state = RELEASE_STATE_LAUNCH;
  SearchTargets();
  StartCoolDown();
  damageList.clear();
  Notify(g_evReleaseLaunchBegin);
  if (control) control->OnLaunchBegin();
  if (state != RELEASE_STATE_LAUNCH) return;  // a handler stopped it
  if (effects) ApplyStage(true);
  targetCount = 0;
  Notify(g_evReleaseLaunchEnd);
  if (control) control->OnLaunchEnd();
  End(RELEASE_END_DONE);
}

void CReleaseAction::LoadingPulse() {
  SearchTargets();
  if (effects) ApplyStage(false);
  targetCount = 0;
  damageList.clear();
}

void CReleaseAction::NotifyHits() {
  for (int32_t i = 0; i < targetCount && state != RELEASE_STATE_END; ++i)
    Fire(g_evReleaseHit, P(this), P(caster), D(sourceId), P(targets[i]), B(hit));
}

void CReleaseAction::ApplyStage(bool launch) {
  const int tmpSelf = launch ? 10 : 6, tmpTarget = launch ? 11 : 7;
  const int self = launch ? 8 : 4, other = launch ? 9 : 5;
  const bool pointOnce = param && param->TargetType == 2 && GetMaxTargetCount() == 0;
  bool selfApplied = false, targetApplied = false;
  if (!ExpressionMissed()) {
    RunScripts(tmpSelf, caster, &target, 0);
    selfApplied = true;
    if (!pointOnce) {
      for (int32_t i = 0; i < targetCount; ++i) RunScripts(tmpTarget, targets[i], nullptr, 0);
    } else {
      RunScripts(tmpTarget, nullptr, &target, 0);
    }
    targetApplied = true;
    RunScripts(self, caster, &target, 0);
    if (Expr()) damageList.insert(damageList.end(), Expr()->GetDamages().begin(), Expr()->GetDamages().end());
    if (!pointOnce) {
      for (int32_t i = 0; i < targetCount; ++i) {
        RunScripts(other, targets[i], nullptr, 0);
        if (Expr()) damageList.insert(damageList.end(), Expr()->GetDamages().begin(), Expr()->GetDamages().end());
      }
    } else {
      RunScripts(other, nullptr, &target, 0);
    }
  }
  if (state != RELEASE_STATE_END) NotifyHits();
  if (selfApplied) RunScripts(tmpSelf, caster, &target, 1);
  if (targetApplied) {
    if (!pointOnce) {
      for (int32_t i = 0; i < targetCount; ++i) RunScripts(tmpTarget, targets[i], nullptr, 1);
    } else {
      RunScripts(tmpTarget, nullptr, &target, 1);
    }
  }
  if (param && !param->MuseAttack && param->Benefit != 1) {
    for (int32_t i = 0; i < targetCount; ++i) {
      CGameCreature* t = targets[i];
      if (!t || t == caster) continue;
      caster->OnAttack(t);
      t->OnBeAttacked(caster);
      if (launch || kind != RELEASE_BUFF) {
        if (!caster->m_bInBattle) caster->OnEnterBattle();
        if (!t->m_bInBattle) t->OnEnterBattle();
      }
    }
  }
}

bool CReleaseAction::ExpressionMissed() {
  float p = 0.0f;
  if (kind == RELEASE_SKILL && skill && caster && caster->GetSkills()) {
    p = caster->GetSkills()->GetSkillExpressionMissRate(skill);
  } else if (param && param->ExpressionMissRate && Expr()) {
    SExprContent ctx(caster);
    p = Expr()->GetExprFloat(param->ExpressionMissRate, &ctx, 0);
  }
  return GetProb(ReleaseClamp01(p));
}

void CReleaseAction::RunOnTarget(int list, int undo) {
  if (target.kind == 1)
    RunScripts(list, target.GetCreature(), nullptr, undo);
  else
    RunScripts(list, caster, &target, undo);
}

void CReleaseAction::RunScripts(int list, CGameCreature* object, const SReleaseTarget* scriptTarget, int undo) {
  if (list < 0 || list >= SReleaseParam::STAGE_SCRIPTS) {
    EvAssertFailed("type >= 0 && type < raction_Count", "gs_skill_release", __LINE__);
    return;
  }
  CGameExpression* e = Expr();
  if (!e || !param) return;
  SExprContent ctx(object);
  ctx.release = this;
  if (scriptTarget && scriptTarget->kind == 2) {
    ctx.x = scriptTarget->x;
    ctx.y = scriptTarget->y;
    ctx.z = scriptTarget->z;
  }
  e->ClearDamages();
  CSkillClass* c = skill ? skill->GetClass() : nullptr;
  CSkillContainer* skills = caster ? caster->GetSkills() : nullptr;
  if (!c) {
    if (!param->StageScripts[list].empty()) e->ExecuteList(param->StageScripts[list], &ctx, undo, false);
    return;
  }
  CSkillClass* overlay = c->OverlayTalent;
  if (overlay && skills && skills->FindSkill(overlay->ID)) {
    if (!overlay->Release.StageScripts[list].empty())
      e->ExecuteList(overlay->Release.StageScripts[list], &ctx, undo, false);
    return;
  }
  if (!c->Release.StageScripts[list].empty()) e->ExecuteList(c->Release.StageScripts[list], &ctx, undo, false);
  for (CSkillClass* talent : c->EnhancingTalents)
    if (skills && skills->FindSkill(talent->ID) && !talent->Release.StageScripts[list].empty())
      e->ExecuteList(talent->Release.StageScripts[list], &ctx, undo, false);
}

void CReleaseAction::StartCoolDown() {
  if (!caster || !caster->m_bCooldownSwitch) return;
  CSkillContainer* skills = caster->GetSkills();
  if (kind == RELEASE_SKILL && skill && skills) {
    // NPCs use the same formula: their cool-down attribute is not kept apart.
    skills->SetSkillCdEndTime(sourceId, EvNowTick + static_cast<uint32_t>(skills->GetSkillCdTime(skill)));
  } else if (kind == RELEASE_ITEM && item) {
    CItemClass* c = item->GetItemClass();
    CItemContainer* bags = caster->GetBag();
    if (!c || !bags) return;
    const int32_t cd = EvalInt(c->m_ReleaseParam.CDTime, caster, 0);
    bags->SetItemCdEndTime(static_cast<uint16_t>(c->m_ID), EvNowTick + static_cast<uint32_t>(cd));
  }
}

void CReleaseAction::End(int reason) {
  if (state == RELEASE_STATE_END) return;
  endReason = reason;
  state = RELEASE_STATE_END;
  running = 0;
  if (effects && caster) {
    CGameCreature* t = target.GetCreature();
    if ((kind == RELEASE_SKILL || kind == RELEASE_ITEM) && t && t->GetSkills())
      t->GetSkills()->RemoveAimingCaster(static_cast<uint32_t>(caster->GetObjectId()));
    if (t) {
      endedTargetKind = target.kind;
      endedTargetId = t->GetObjectId();
      target.creature = nullptr;
    }
    RunScripts(12, caster, &target, 0);
    if (param && param->TargetType == 2 && GetMaxTargetCount() == 0) {
      RunScripts(13, nullptr, &target, 0);
    } else {
      for (int32_t i = 0; i < targetCount; ++i) RunScripts(13, targets[i], nullptr, 0);
    }
  } else if (CGameCreature* t = target.GetCreature()) {
    // Without effects the target is still remembered by id: the owner's end
    // of use reads it after the creature may have left.
    endedTargetKind = target.kind;
    endedTargetId = t->GetObjectId();
  }
  if (!caster) return;
  if (kind == RELEASE_SKILL && caster->GetSkills()) {
    caster->GetSkills()->EndSkillUse(reason);
  } else if (kind == RELEASE_ITEM && caster->GetBag()) {
    caster->GetBag()->UseItemEnd(reason);
  }
}

void CReleaseAction::SearchTargets() {
  targetCount = 0;
  if (!param || !caster) return;
  const SReleaseParam& p = *param;
  CSkillContainer* skills = caster->GetSkills();
  const bool skillKind = kind == RELEASE_SKILL && skill && skills;
  const int32_t n = GetMaxTargetCount();
  CGameCreature* excluded = p.SearchBenefit == 0 ? caster : nullptr;
  if (target.kind == 2 || n > 0) {
    float cx = caster->m_position.x, cy = caster->m_position.y;
    if (target.kind == 2) {
      cx = static_cast<float>(ScenePositionToInt(target.x));
      cy = static_cast<float>(ScenePositionToInt(target.y));
      caster->FaceTo(cx, cy);
    } else if (target.kind == 1 && target.GetCreature()) {
      cx = target.GetCreature()->m_position.x;
      cy = target.GetCreature()->m_position.y;
      caster->FaceTo(cx, cy);
    }
    CGameScene* scene = caster->GetScene();
    CGameCreature* found[MAX_TARGETS] = {};
    int32_t count = 0;
    const int32_t px = ScenePositionToInt(caster->m_position.x), py = ScenePositionToInt(caster->m_position.y);
    auto radius = [&]() {
      return skillKind ? skills->GetSkillTargetRadius(skill) : EvalInt(p.TargetRadius, caster, 0);
    };
    auto searchParam = [&]() {
      return skillKind ? skills->GetSkillSearchParam(skill) : EvalInt(p.SearchParam1, caster, 0);
    };
    if (scene && p.SearchStyle == 1) {
      count = scene->GetCreaturesInRange(px, py, found, std::min<int32_t>(std::max(n, 30), MAX_TARGETS), radius(),
                                         excluded, 15);
      const float angle =
          (kind == RELEASE_ITEM ? EvalInt(p.SearchParam1, caster, 0) : kind == RELEASE_SKILL ? searchParam() : 0) *
          kDeg;
      const float facing = std::atan2(cy - caster->m_position.y, cx - caster->m_position.x);
      int32_t kept = 0;
      for (int32_t i = 0; i < count; ++i) {
        const float bearing =
            std::atan2(found[i]->m_position.y - caster->m_position.y, found[i]->m_position.x - caster->m_position.x);
        if (AngleBelow(facing, bearing, angle / 2)) found[kept++] = found[i];
      }
      count = kept;
    } else if (scene && p.SearchStyle == 2) {
      const int32_t d = searchParam();
      count = scene->GetCreaturesInRange(px, py, found, std::min<int32_t>(std::max(n, 50), MAX_TARGETS), d, excluded,
                                         15);
      float fx = caster->m_direction.x, fy = caster->m_direction.y;
      const float len = std::sqrt(fx * fx + fy * fy);
      if (len > 0) {
        fx /= len;
        fy /= len;
      } else {
        fx = 1;
        fy = 0;
      }
      const float sx = caster->m_position.x + 20 * fx, sy = caster->m_position.y + 20 * fy;
      const float ax = sx - 40 * fy, ay = sy + 40 * fx;  // turned by +90 degrees
      const float bx = sx + 40 * fy, by = sy - 40 * fx;  // turned by -90 degrees
      const float ccx = ax + d * fx, ccy = ay + d * fy;
      auto bearing = [](float x0, float y0, float x1, float y1) { return std::atan2(y1 - y0, x1 - x0); };
      int32_t kept = 0;
      for (int32_t i = 0; i < count; ++i) {
        const float qx = found[i]->m_position.x, qy = found[i]->m_position.y;
        if (AngleBelow(bearing(ax, ay, ccx, ccy), bearing(ax, ay, qx, qy), kPi / 2) &&
            AngleBelow(bearing(ax, ay, bx, by), bearing(ax, ay, qx, qy), kPi / 2) &&
            AngleBelow(bearing(bx, by, ax, ay), bearing(bx, by, qx, qy), kPi / 2))
          found[kept++] = found[i];
      }
      count = kept;
    } else if (scene) {
      count = scene->GetCreaturesInRange(ScenePositionToInt(cx), ScenePositionToInt(cy), found,
                                         std::min<int32_t>(std::max(n, 30), MAX_TARGETS), radius(), excluded, 15);
    }
    // The refused are collected first and taken out afterwards.
    std::vector<CGameCreature*> refused;
    for (int32_t i = 0; i < count; ++i) {
      CGameCreature* c = found[i];
      int why = 0;
      SNpc* row = c->IsUser() ? nullptr : c->GetNpcRes();
      if (!CheckBenefit(caster, c, p.SearchBenefit) ||
          (c->IsUser() && !static_cast<CGameUser*>(c)->m_bGmShow) || (row && row->Select == 0) ||
          (p.SearchBenefit != 1 && PkProtected(caster, c, &why)) ||
          !ConditionsHold(p, c, caster, nullptr, this, nullptr) ||
          (p.Special != 0 && c->GetSkills() && c->GetSkills()->m_immunity[p.Special] > 0.99f))
        refused.push_back(c);
    }
    for (int32_t i = 0; i < count; ++i) targets[targetCount++] = found[i];
    for (CGameCreature* c : refused) RemoveTarget(static_cast<uint32_t>(c->GetObjectId()));
    if (targetCount > n) {
      for (int32_t i = std::max(n, 0); i < targetCount; ++i) targets[i] = nullptr;
      targetCount = std::max(n, 0);
    }
  } else if (target.kind == 10 || target.kind == 11) {
    CGameCreature* c = target.kind == 10 ? caster->GetOwner() : caster->GetPet();
    if (c && ConditionsHold(p, c, caster, nullptr, this, nullptr)) targets[targetCount++] = c;
  } else if (target.kind == 1 && target.GetCreature()) {
    CGameCreature* c = target.GetCreature();
    if (!p.HasLoading || kind == RELEASE_BUFF ||
        (CheckBenefit(caster, c, p.SearchBenefit) && ConditionsHold(p, c, caster, nullptr, this, nullptr)))
      targets[targetCount++] = c;
  }
  hit = 1;
  float miss = 0.0f;
  if (skillKind) {
    miss = skills->GetSkillExecuteMissRate(skill);
  } else if (p.ExecuteMissRate && Expr()) {
    SExprContent ctx(caster);
    ExprValue* v = Expr()->Execute(p.ExecuteMissRate, &ctx, 0, false);
    miss = v ? ExprValue_GetFloat(*v) : 0.0f;
  } else {
    return;
  }
  if (RandomHit(ReleaseClamp01(miss))) hit = 0;
}

// ---- the container's release ----

CReleaseAction* CSkillContainer::CreateRelease(IReleaseActionControl* control) {
  if (m_pRelease) {
    m_pRelease->Stop(RELEASE_END_STOP);
    // The replaced release is no longer held but may still be on the stack
    // (a stage handler may start the next use): it is freed at the next tick
    // rather than lost.
    m_retiredReleases.push_back(m_pRelease);
    m_pRelease = nullptr;
  }
  m_pRelease = new CReleaseAction(control);
  return m_pRelease;
}

void CSkillContainer::FreeRetiredReleases() {
  std::vector<CReleaseAction*> retired;
  retired.swap(m_retiredReleases);
  for (CReleaseAction* r : retired) delete r;
}

void CSkillContainer::TickRelease(int32_t elapsed) {
  if (!m_retiredReleases.empty()) FreeRetiredReleases();
  if (!m_pRelease) return;
  if (m_pRelease->IsRunning()) m_pRelease->Tick(elapsed);
  if (m_pRelease && (m_pRelease->state == RELEASE_STATE_START || m_pRelease->IsEnded())) {
    delete m_pRelease;
    m_pRelease = nullptr;
  }
}

namespace {

// Ended buffs leave after the walk, in list order.
__attribute__((noinline)) void RemoveEndedBuffs(CSkillContainer* container) {
  std::vector<int32_t> ended;
  for (CBuffInstance* buff : container->GetBuffs())
    if (buff->GetRelease() && buff->GetRelease()->state == RELEASE_STATE_END) ended.push_back(buff->m_id);
  for (int32_t id : ended) container->RemoveBuff(id);
}

}  // namespace

// Beside the release's tick, whose common case it takes in place.
void CSkillContainer::TickBuffs(int32_t elapsed) {
  bool anyEnded = false;
  const uint32_t step = static_cast<uint32_t>(elapsed);
  // By index: the trigger scripts may add, replace or remove buffs.
  for (size_t i = 0; i < m_buffs.size(); ++i) {
    CBuffInstance* buff = m_buffs[i];
    CReleaseAction* release = buff->GetRelease();
    if (release && !TickQuietLoading(release, step)) {
      release->Tick(elapsed);
      // A stage that has ended waits for its owner: the buff moves it on.
      if (release->IsRunning() && !release->running) release->FinishNow();
      release = buff->GetRelease();
    }
    if (buff->m_triggerCount > 0) {
      RunBuffTriggers(buff);
      if (i >= m_buffs.size() || m_buffs[i] != buff) continue;  // the scripts took it away
      release = buff->GetRelease();
    }
    anyEnded |= release && release->state == RELEASE_STATE_END;
  }
  if (anyEnded) RemoveEndedBuffs(this);
}

void CSkillContainer::AddAimingCaster(uint32_t objectId) {
  if (std::find(m_aimingCasters.begin(), m_aimingCasters.end(), objectId) == m_aimingCasters.end())
    m_aimingCasters.push_back(objectId);
}

void CSkillContainer::RemoveAimingCaster(uint32_t objectId) {
  auto it = std::find(m_aimingCasters.begin(), m_aimingCasters.end(), objectId);
  if (it != m_aimingCasters.end()) m_aimingCasters.erase(it);
}
