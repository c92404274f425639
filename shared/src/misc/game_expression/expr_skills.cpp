// The skill in use, skills and per-skill modifiers of a creature, and buffs:
// of the context and of the target.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_log.h"
#include "base/core/ev_random.h"
#include "shared/gs_creature/cre_formulas.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_skill/skill_events.h"
#include "expr_internal.h"

using namespace gexpr;

namespace {

const CSkillClass* ContextSkill() {
  const SExprContent* ctx = Ctx();
  return ctx->skillId ? GetGsSkill()->GetSkillClass(ctx->skillId) : nullptr;
}

// The creature formula with the context skill's own party.
int32_t StdDmg(int32_t skillId, const CSkillClass* skill, int level) {
  return GetSkillStdDmg(skill->SkillParty, skillId, level);
}

bool DpsAndSkill(int count, EvExprValue** args, EvExprValue* result, CGameCreature* c, int which) {
  const CSkillClass* skill = ContextSkill();
  if (!c || !skill || count != 2) return false;
  const SCreData& d = c->GetData();
  const int32_t D = which == 0 ? CreData_GetDpsAvg(d) : which == 1 ? CreData_GetDpsMin(d) : CreData_GetDpsMax(d);
  SetInt(result, TruncD(static_cast<double>(StdDmg(Ctx()->skillId, skill, Ctx()->skillLevel)) * ArgFloat(args, 1) +
                        static_cast<double>(D) * ArgFloat(args, 0)));
  return true;
}

int32_t SkillLevelOf(CGameCreature* c, int32_t id) {
  const CSkillInstance* s = c->GetSkills() ? c->GetSkills()->FindSkill(id) : nullptr;
  return s ? s->GetLevel() : 0;
}

template <typename Apply>
bool Modifier(EvExprInst* inst, int count, EvExprValue** args, Apply apply) {
  CGameCreature* t = Target();
  if (!t || count < 2) return false;
  const int32_t id = ArgInt(args, 0);
  SSkillModifier& m = t->GetSkills()->GetOrCreateSkillModifier(id);
  apply(m, Undo(inst));
  t->GetSkills()->FireSkillUltraUpdate(id);
  return true;
}

int32_t IntArg(EvExprValue** args, bool undo) {
  const int64_t v = ArgInt(args, 1);
  return Wrap32(undo ? -v : v);
}
float FloatArg(EvExprValue** args, bool undo) {
  const float v = ArgFloat(args, 1);
  return undo ? -v : v;
}
void SkillAdd16(int16_t& f, int32_t n) { f = static_cast<int16_t>(static_cast<uint16_t>(f + static_cast<uint32_t>(n))); }
void SkillAdd32(int32_t& f, int32_t n) { f = Wrap32(static_cast<int64_t>(f) + n); }

// A buff of the target read through one accessor: 0 when it lacks it.
template <typename Read>
bool TargetBuffQuery(int count, EvExprValue** args, EvExprValue* result, Read read) {
  CGameCreature* t = Target();
  if (!t || count < 1) return false;
  const CBuffInstance* b = t->GetSkills()->FindBuff(ArgInt(args, 0));
  SetInt(result, b ? read(*b) : 0);
  return true;
}

int32_t ContextBuffParam(int index) {
  const SExprContent* ctx = Ctx();
  if (ctx->release) return ctx->release->params[index];
  if (ctx->buff) return ctx->buff->GetParam(index);
  return 0;
}

}  // namespace

// ---- the skill in use ----

GEXPR_FUNC(UsingSkillLevel) {
  if (Ctx()->skillId == 0) return false;
  SetInt(result, Ctx()->skillLevel);
  return true;
}

GEXPR_FUNC(UsingSkillStudyLevel) {
  const CSkillClass* skill = ContextSkill();
  if (!skill) return false;
  SetInt(result, skill->GetStudyNeedLevel(Ctx()->skillLevel));
  return true;
}

GEXPR_FUNC(SkillStdDmg) {
  const CSkillClass* skill = ContextSkill();
  if (!skill) return false;
  SetInt(result, StdDmg(Ctx()->skillId, skill, Ctx()->skillLevel));
  return true;
}

GEXPR_FUNC(SkillStdDmgMin) {
  const CSkillClass* skill = ContextSkill();
  if (!skill) return false;
  SetInt(result, RateDec(StdDmg(Ctx()->skillId, skill, Ctx()->skillLevel), 0.05f));
  return true;
}

GEXPR_FUNC(SkillStdDmgMax) {
  const CSkillClass* skill = ContextSkill();
  if (!skill) return false;
  SetInt(result, RateInc(StdDmg(Ctx()->skillId, skill, Ctx()->skillLevel), 0.05f));
  return true;
}

GEXPR_FUNC(DpsAndSkillAvg) { return DpsAndSkill(count, args, result, Target(), 0); }
GEXPR_FUNC(DpsAndSkillMin) { return DpsAndSkill(count, args, result, Target(), 1); }
GEXPR_FUNC(DpsAndSkillMax) { return DpsAndSkill(count, args, result, Target(), 2); }
GEXPR_FUNC(selfDpsAndSkillAvg) { return DpsAndSkill(count, args, result, Self(), 0); }
GEXPR_FUNC(selfDpsAndSkillMin) { return DpsAndSkill(count, args, result, Self(), 1); }
GEXPR_FUNC(selfDpsAndSkillMax) { return DpsAndSkill(count, args, result, Self(), 2); }

// ---- skills of a creature ----

GEXPR_FUNC(FindSkill) {
  CGameCreature* t = Target();
  if (!t || count < 1) return false;
  const CSkillInstance* s = t->GetSkills() ? t->GetSkills()->FindSkill(ArgInt(args, 0)) : nullptr;
  SetInt(result, s && s->GetLevel() >= ArgIntOr(count, args, 1, 1) ? 1 : 0);
  return true;
}

GEXPR_FUNC(GetSkillLevel) {
  CGameCreature* t = Target();
  if (!t || count < 1) return false;
  SetInt(result, SkillLevelOf(t, ArgInt(args, 0)));
  return true;
}

GEXPR_FUNC(selfGetSkillLevel) {
  CGameCreature* s = Self();
  if (!s || count < 1) return false;
  SetInt(result, SkillLevelOf(s, ArgInt(args, 0)));
  return true;
}

GEXPR_FUNC(SetSkillCoolDown) {
  CGameCreature* t = Target();
  if (!t || count < 2) return false;
  const int32_t id = ArgInt(args, 0);
  const int32_t ms = ArgInt(args, 1);
  t->GetSkills()->SetSkillCdEndTime(id, EvNowTick + static_cast<uint32_t>(ms));
  // Told through the user's own remote sender (its connection); a creature
  // without one, as every creature on the client, has no one to tell.
  if (t->IsUser() && t->m_pRemoteSender)
    t->ProcessRemoteEvent2(0, &g_evSevSkillCdTimeUpdate, EvArg('w', id), EvArg('d', ms));
  return true;
}

GEXPR_FUNC(ClearTalent) {
  CGameCreature* t = Target();
  if (!t) return false;
  t->GetSkills()->ClearTalents();
  return true;
}

GEXPR_FUNC(GetTalentPointUsed) {
  CGameCreature* t = Target();
  if (!t || !t->IsUser()) return false;
  // The points the user earned minus those still free.
  CSkillContainer* skills = t->GetSkills();
  SetInt(result, skills ? skills->GetEarnedTalentPoints() - skills->GetFreeTalentPoints() : 0);
  return true;
}

// ---- per-skill modifiers ----

GEXPR_FUNC(SkillAddCdTime) {
  return Modifier(inst, count, args, [&](SSkillModifier& m, bool u) { SkillAdd32(m.cdTime, IntArg(args, u)); });
}
GEXPR_FUNC(SkillAddPreTime) {
  return Modifier(inst, count, args, [&](SSkillModifier& m, bool u) { SkillAdd32(m.preTime, IntArg(args, u)); });
}
GEXPR_FUNC(SkillAddLoadingTime) {
  return Modifier(inst, count, args, [&](SSkillModifier& m, bool u) { SkillAdd32(m.loadingTime, IntArg(args, u)); });
}
GEXPR_FUNC(SkillAddUseMp) {
  return Modifier(inst, count, args, [&](SSkillModifier& m, bool u) { SkillAdd16(m.useMp, IntArg(args, u)); });
}
GEXPR_FUNC(SkillAddMaxTargetCount) {
  return Modifier(inst, count, args, [&](SSkillModifier& m, bool u) { SkillAdd16(m.maxTargetCount, IntArg(args, u)); });
}
GEXPR_FUNC(SkillAddMaxTargetRange) {
  return Modifier(inst, count, args, [&](SSkillModifier& m, bool u) { SkillAdd16(m.maxTargetRange, IntArg(args, u)); });
}
GEXPR_FUNC(SkillAddTargetRadius) {
  return Modifier(inst, count, args, [&](SSkillModifier& m, bool u) { SkillAdd16(m.targetRadius, IntArg(args, u)); });
}
GEXPR_FUNC(SkillAddDamage) {
  return Modifier(inst, count, args, [&](SSkillModifier& m, bool u) { SkillAdd32(m.damage, IntArg(args, u)); });
}
GEXPR_FUNC(SkillAddCriticalRate) {
  return Modifier(inst, count, args, [&](SSkillModifier& m, bool u) { m.criticalRate += FloatArg(args, u); });
}
GEXPR_FUNC(SkillAddCriticalDamageRate) {
  return Modifier(inst, count, args,
                  [&](SSkillModifier& m, bool u) { m.criticalDamageRate += FloatArg(args, u); });
}

// ---- buffs of the context ----

GEXPR_FUNC(BuffParam1) {
  SetInt(result, ContextBuffParam(0));
  return true;
}

GEXPR_FUNC(BuffParam2) {
  SetInt(result, ContextBuffParam(1));
  return true;
}

GEXPR_FUNC(BuffLevel) {
  SetInt(result, Ctx()->buff ? Ctx()->buff->m_level : 0);
  return true;
}

GEXPR_FUNC(BuffStop) {
  if (!Ctx()->release) return false;
  Ctx()->release->Stop(3);
  return true;
}

GEXPR_FUNC(BuffStopIf) {
  CReleaseAction* release = Ctx()->release;
  if (!release || count < 1 || args[0]->m_iTag != ev_base::ev_expr::ET_STRING) return false;
  if (RunSubExpr(args[0]->GetText(), "[CExpr_BuffStopIf] Analyse Expr Error! (expr=%s)\n") == 1)
    release->Stop(3);
  return true;
}

// ---- buffs of the target ----

GEXPR_FUNC(FindBuff) {
  return TargetBuffQuery(count, args, result, [](const CBuffInstance&) { return 1; });
}

GEXPR_FUNC(FindBuffLevel) {
  return TargetBuffQuery(count, args, result, [](const CBuffInstance& b) { return static_cast<int32_t>(b.m_level); });
}

GEXPR_FUNC(FindBuffParam1) {
  return TargetBuffQuery(count, args, result, [](const CBuffInstance& b) { return b.GetParam(0); });
}

GEXPR_FUNC(FindBuffParam2) {
  return TargetBuffQuery(count, args, result, [](const CBuffInstance& b) { return b.GetParam(1); });
}

GEXPR_FUNC(GetBuffLeftMSeconds) {
  return TargetBuffQuery(count, args, result, [](const CBuffInstance& b) {
    const CReleaseAction* r = b.GetRunningRelease();
    return r ? std::max(Wrap32(static_cast<int64_t>(r->loadingTime) - r->elapsed), 0) : 0;
  });
}

GEXPR_FUNC(FindSpecialBuffs) {
  CGameCreature* t = Target();
  if (!t || count < 1) return false;
  SetInt(result, t->GetSkills()->FindBuffBySpecial(ArgInt(args, 0)) ? 1 : 0);
  return true;
}

GEXPR_FUNC(ModifyBuffParam1) {
  CGameCreature* t = Target();
  if (!t || count < 2) return false;
  t->GetSkills()->SetBuffParam(ArgInt(args, 0), 0, ArgInt(args, 1));
  return true;
}

GEXPR_FUNC(ModifyBuffParam2) {
  CGameCreature* t = Target();
  if (!t || count < 2) return false;
  t->GetSkills()->SetBuffParam(ArgInt(args, 0), 1, ArgInt(args, 1));
  return true;
}

GEXPR_FUNC(AddBuff) {
  SExprContent* ctx = Ctx();
  CGameCreature* t = ctx->target;
  if (!t || count < 1) return false;
  const CReleaseAction* release = ctx->release;
  int sourceKind = 1;
  if (release) sourceKind = release->kind >= 1 && release->kind <= 3 ? release->kind : 0;
  const int32_t id = ArgInt(args, 0);
  const int32_t level = ArgIntOr(count, args, 1, 1);
  const int32_t p0 = ArgIntOr(count, args, 2, 0);
  const int32_t p1 = ArgIntOr(count, args, 3, 0);
  const int paramCount = count >= 4 ? 2 : count >= 3 ? 1 : 0;
  const float probability = ArgFloatOr(count, args, 4, 1.0f);
  if (release && release->kind == RELEASE_BUFF && id == release->sourceId) {
    if (g_pEvBase && g_pEvBase->GetRootLog())
      g_pEvBase->GetRootLog()->Error("[CExpr_AddBuff::OnCall] Effect Add Error!(effect = %d)\n", id);
    return false;
  }
  if (Undo(inst)) {
    t->GetSkills()->StopBuff(id, 1, false);
    return true;
  }
  if (!GetProb(probability)) return true;
  const CBuffClass* c = GetGsSkill()->GetBuffClass(id);
  if (c && c->Release.Benefit != 1 && release && release->caster && t != release->caster) {
    CGameCreature* caster = release->caster;
    const double r = c->Release.Special > 0 && c->Release.Special < SKILL_IMMUNITY_COUNT ? t->GetSkills()->m_immunity[c->Release.Special] : 0.0;
    const double g = CreData_LevelGapResist(caster->GetWeaponLevel(), caster, t);
    if (GetProb(g + r)) return true;
  }
  t->GetSkills()->AddBuffById(id, level, release ? release->caster : nullptr, paramCount, p0, p1, sourceKind);
  return true;
}

GEXPR_FUNC(RemoveBuff) {
  CGameCreature* t = Target();
  if (!t || count < 1) return false;
  t->GetSkills()->StopBuff(ArgInt(args, 0), 3, false);
  return true;
}

GEXPR_FUNC(RemoveSpecialBuffs) {
  CGameCreature* t = Target();
  if (!t || count < 1) return false;
  t->GetSkills()->StopBuffsBySpecial(ArgInt(args, 0));
  return true;
}

GEXPR_FUNC(RemoveCombatPetSpecialBuffs) {
  CGameCreature* t = Target();
  if (!t || count < 1) return false;
  if (CGameCreature* pet = t->GetPet()) pet->GetSkills()->StopBuffsBySpecial(ArgInt(args, 0));
  return true;
}

GEXPR_FUNC(AddBuffResist) {
  CGameCreature* t = Target();
  if (!t || count < 2 || !IsNumber(*args[0])) return false;
  const int32_t special = ArgInt(args, 0);
  if (special < 1 || special > 15) return false;
  const float amount = ArgFloat(args, 1);
  t->GetSkills()->m_immunity[special] += Undo(inst) ? -amount : amount;
  return true;
}

GEXPR_FUNC(GetRandomBenefitEffect) {
  CGameCreature* t = Target();
  if (!t || count < 1) return false;
  const int32_t kind = ArgInt(args, 0);
  int32_t rideBuff = -1;
  if (t->IsRide()) {
    const CItemInstance* rideItem = t->GetBag() ? t->GetBag()->GetItemBySerial(t->m_rideItemSerial) : nullptr;
    const CItemClass* c = rideItem ? rideItem->GetItemClass() : nullptr;
    if (c) rideBuff = std::atoi(c->m_OtherParam.c_str());
  }
  std::vector<int32_t> ids;
  for (const CBuffInstance* b : t->GetSkills()->GetBuffs()) {
    if (!b->GetRunningRelease()) continue;
    const CBuffClass* c = b->GetClass();
    if (!c || c->Release.Benefit != kind) continue;
    if (kind == 1 && (c->m_bDisableSelfRemove || c->m_bHide)) continue;
    if (b->m_id == rideBuff) continue;
    ids.push_back(b->m_id);
  }
  SetInt(result, ids.empty() ? 0 : ids[static_cast<size_t>(EvRand()) % ids.size()]);
  return true;
}

GEXPR_FUNC(CalcBuffAttenuation) {
  if (!Target() || count < 4) return false;
  // Level differences of hostile values must not overflow in the formula.
  auto level = [&](int i) { return std::min(std::max(ArgInt(args, i), -1000000), 1000000); };
  SetInt(result, CalcBuffAttenuation(ArgInt(args, 0), level(1), level(2), ArgFloat(args, 3)));
  return true;
}
