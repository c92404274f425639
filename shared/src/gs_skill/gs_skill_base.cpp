// The skill use checks, the release target checks, the life-skill study
// checks and the formulas that give a learned skill's effective values, its
// study costs and a creature's talent points. Every failing check leaves the
// user-visible reason in the container's message.
#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>

#include "../gs_creature/cre_internal.h"
#include "base/core/ev_clock.h"
#include "shared/gs_battle/gs_battle.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_names.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/gs_util.h"
#include "shared/gs_item/create_string.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_records.h"
#include "shared/misc/typed_formatter.h"

namespace {

CSkillClass* SkillClassOf(int32_t id) {
  CGsSkill* skills = FindGsSkill();
  return skills ? skills->GetSkillClass(id) : nullptr;
}

// The text a failing expression gives of itself, at most 1023 characters.
std::string ExprText(SkillExpr* e) {
  char text[1024] = {0};
  if (e) e->EvalString(text, sizeof text);
  return text;
}

// The message of a failing condition list: its own error text when given,
// else the expression's text.
template <class Conditions>
std::string ConditionMessage(const ConditionErrorList& errors, const Conditions& list, int failed) {
  if (failed >= 0 && failed < static_cast<int>(errors.size()) && !errors[static_cast<size_t>(failed)].empty())
    return errors[static_cast<size_t>(failed)];
  if (failed >= 0 && failed < static_cast<int>(list.size())) return ExprText(list[static_cast<size_t>(failed)]);
  return std::string();
}

std::string Formatted(const char* key, int32_t value) {
  TypedFormatter f(LanFind(key));
  f.PutInt(value);
  return f.str();
}

bool TooFarOrNear(float distance, float radius, int32_t maxRange, int32_t minRange, int32_t slack,
                  std::string& message) {
  if (distance - radius > static_cast<float>(maxRange + slack)) {
    message = LanFind("MSG_USESKILL_ERROR9");
    return true;
  }
  if (distance < static_cast<float>(minRange - slack)) {
    message = LanFind("MSG_USESKILL_ERROR11");
    return true;
  }
  return false;
}

bool InNoPkArea(CGameCreature* c) { return c->m_pkAreaKind == 1 && !c->IsInDungeonEctype(); }
bool PkLevelProtected(CGameCreature* c) {
  return c->GetData().m_level < GetBattleSettings().pkProtectLevel && !c->IsInDungeonEctype();
}

}  // namespace

// ---- release checks ----

bool CheckReleaseTarget(CGameCreature* caster, const SReleaseTarget* target, const SReleaseParam& param,
                        std::string& message, int32_t maxRange, int32_t minRange, int32_t slack) {
  static const SReleaseTarget kNone;
  if (!target) target = &kNone;
  if (!caster) {
    message = LanFind("MSG_USESKILL_ERROR10");
    return false;
  }
  auto creatureKind = [&](int32_t wanted) {
    CGameCreature* c = target->GetCreature();
    if (!c) {
      message = LanFind("MSG_USESKILL_ERROR10");
      return false;
    }
    if (c->GetCreType() != wanted) {
      message = LanFind("MSG_USESKILL_ERROR8");
      return false;
    }
    return !TooFarOrNear(caster->GetDistance2D(c->m_position.x, c->m_position.y), c->GetRadius(), maxRange,
                         minRange, slack, message);
  };
  switch (param.TargetType) {
    case 1:
    case 10:
    case 11: {
      CGameCreature* c = param.TargetType == 1    ? target->GetCreature()
                         : param.TargetType == 10 ? caster->GetOwner()
                                                  : caster->GetPet();
      if (!c) {
        message = LanFind("MSG_USESKILL_ERROR10");
        return false;
      }
      SNpc* row = c->IsUser() ? nullptr : c->GetNpcRes();
      if ((row && row->AIType == "noncombatant_pet") || c->IsDead() || (!c->IsStateOn(5) && param.Benefit == 0) ||
          !CheckBenefit(caster, c, param.Benefit)) {
        message = LanFind("MSG_USESKILL_ERROR8");
        return false;
      }
      if (param.Benefit == 0) {
        CGameCreature* a = caster->GetController();
        CGameCreature* b = c->GetController();
        if (a && b && a->IsUser() && b->IsUser() && a->m_pDuelOpponent != b &&
            b->GetData().m_pk < GetBattleSettings().pkRed) {
          if (InNoPkArea(a) || InNoPkArea(b)) {
            message = LanFind("MSG_PK_AREA_INVALID");
            return false;
          }
          if (PkLevelProtected(a) || PkLevelProtected(b)) {
            message = Formatted("MSG_PK_LEVEL_PROTECT", GetBattleSettings().pkProtectLevel);
            return false;
          }
        }
      }
      if (TooFarOrNear(caster->GetDistance2D(c->m_position.x, c->m_position.y), c->GetRadius(), maxRange, minRange,
                       slack, message))
        return false;
      if (param.Special != 0 && c->GetSkills() && c->GetSkills()->m_immunity[param.Special] > 0.99f) {
        message = LanFind("MSG_USESKILL_ERROR8");
        return false;
      }
      break;
    }
    case 12:
      message = LanFind("MSG_USESKILL_ERROR10");
      return false;
    case 2:
      if (target->kind != 2) {
        message = LanFind("MSG_USESKILL_ERROR8");
        return false;
      }
      if (TooFarOrNear(caster->GetDistance2D(target->x, target->y), 0.0f, maxRange, minRange, slack, message))
        return false;
      break;
    case 3: {
      CGameCreature* c = target->GetCreature();
      if (!c) {
        message = LanFind("MSG_USESKILL_ERROR10");
        return false;
      }
      if (!c->IsDead() || !CheckBenefit(caster, c, param.Benefit)) {
        message = LanFind("MSG_USESKILL_ERROR8");
        return false;
      }
      if (TooFarOrNear(caster->GetDistance2D(c->m_position.x, c->m_position.y), c->GetRadius(), maxRange, minRange,
                       slack, message))
        return false;
      break;
    }
    case 4:
    case 6:
    case 7:
    case 8:
      if (!creatureKind(5)) return false;
      break;
    case 5:
      if (!creatureKind(4)) return false;
      break;
    case 9:
      if (!creatureKind(8)) return false;
      break;
    default:
      break;
  }
  if (param.TargetType == 0 || param.TargetCondition.empty() || !GetGameExpression()) return true;
  CGameCreature* self = target->GetCreature();
  SExprContent ctx(self);
  if (target->kind == 13) ctx.targetItemSerial = target->itemSerial;
  if (target->kind == 2) {
    ctx.x = target->x;
    ctx.y = target->y;
    ctx.z = target->z;
  }
  int failed = -1;
  if (GetGameExpression()->GetExprBoolList(param.TargetCondition, &ctx, &failed)) return true;
  message = ConditionMessage(param.TargetConditionErrors, param.TargetCondition, failed);
  return false;
}

// ---- use checks ----

bool CSkillContainer::CanUseSkill(CSkillInstance* skill, const SReleaseTarget* target, int32_t rangeSlack,
                                  uint32_t timeSlack) {
  m_message.clear();
  CSkillClass* c = skill ? skill->GetClass() : nullptr;
  if (!c || !m_pOwner) return false;
  if (m_skillInUse != 0) return false;
  const SCreData& data = m_pOwner->GetData();
  if (data.m_pk >= GetBattleSettings().pkDisableActionValue) {
    m_message = LanFind("MSG_PK_DISABLE_USE");
    return false;
  }
  if (m_pOwner->GetBag() && m_pOwner->GetBag()->GetUsingItem()) {
    m_message = LanFind("MSG_USESKILL_ERROR1");
    return false;
  }
  if (m_pOwner->IsDead()) return false;
  const uint32_t now = EvNowTick;
  if (m_pOwner->m_bCooldownSwitch) {
    const uint32_t end = GetSkillCdEndTime(skill->GetResId());
    if (end != 0 && end - timeSlack > now) {
      m_message = LanFind("MSG_USESKILL_ERROR2");
      return false;
    }
  }
  if (c->IsPassive) return false;
  if (m_pOwner->IsUser() && c->m_bPetSkill) return false;
  if (c->SkillType == 2 && m_publicCdEnd != 0 && m_publicCdEnd - timeSlack > now) return false;
  if (!CanUseSkillClass(c->ID)) return false;
  if (m_pOwner->m_bCooldownSwitch) {
    const int32_t cost = GetSkillUseCost(skill, skill->GetLevel());
    if (data.m_party == 0 || data.m_party == 3 || m_pOwner->IsUserPet()) {
      if (static_cast<int32_t>(data.m_energy) < cost) {
        m_message = LanFind("MSG_USESKILL_ERROR5");
        return false;
      }
    } else if (data.m_mp < cost) {
      m_message = LanFind("MSG_USESKILL_ERROR6");
      return false;
    }
  }
  if (c->Release.bDungeonOnly && !m_pOwner->IsInDungeonEctype()) {
    m_message = LanFind("msg_dungeon_only");
    return false;
  }
  const int32_t weaponType = m_pOwner->GetWeapon() ? m_pOwner->GetWeaponType() : 0;
  if (!c->CheckNeedWeaponType(weaponType)) {
    if (c->NeedWeaponType.size() == 1) {
      TypedFormatter f(LanFind("MSG_SKILL_NEED_WEAPON"));
      f.PutStdString(GetItemTypeName(c->NeedWeaponType[0]));
      m_message = f.str();
    } else if (c->NeedWeaponType.size() == 2) {
      TypedFormatter f(LanFind("MSG_SKILL_NEED_WEAPON_2"));
      f.PutStdString(GetItemTypeName(c->NeedWeaponType[0]));
      f.PutStdString(GetItemTypeName(c->NeedWeaponType[1]));
      m_message = f.str();
    }
    return false;
  }
  if (!c->ReleaseCondition.empty() && GetGameExpression()) {
    SExprContent ctx(m_pOwner);
    ctx.skillId = c->ID;
    ctx.skillLevel = skill->GetLevel();
    if (target && target->kind == 13) ctx.targetItemSerial = target->itemSerial;
    int failed = -1;
    if (!GetGameExpression()->GetExprBoolList(c->ReleaseCondition.data(), c->ReleaseCondition.size(), &ctx,
                                              &failed)) {
      m_message = ConditionMessage(c->UseConditionErrors, c->ReleaseCondition, failed);
      return false;
    }
  }
  return CheckReleaseTarget(m_pOwner, target, c->Release, m_message, GetSkillMaxRange(skill),
                            GetSkillMinRange(skill), rangeSlack);
}

bool CSkillContainer::CanUseSkillById(int32_t id, const SReleaseTarget* target, int32_t rangeSlack,
                                      uint32_t timeSlack) {
  CSkillInstance* skill = FindSkill(id);
  if (!skill) {
    m_message = LanFind("MSG_USESKILL_ERROR7");
    return false;
  }
  return CanUseSkill(skill, target, rangeSlack, timeSlack);
}

bool CSkillContainer::CanUseSkillClass(int32_t id) {
  CSkillClass* c = SkillClassOf(id);
  if (!c || !m_pOwner) return false;
  if (!m_pOwner->IsStateOn(SS_ATTACK) && !c->Release.bNotCheckAttState) {
    m_message = LanFind("MSG_USESKILL_ERROR4");
    return false;
  }
  if (!m_pOwner->IsStateOn(SS_RANGE_ATTACK) && c->Release.GetMaxTargetRange(m_pOwner) >= 200 &&
      c->Release.TargetType == 1 && c->Release.Benefit != 1) {
    m_message = LanFind("MSG_RANGEATT_INVALID");
    return false;
  }
  return true;
}

bool CSkillContainer::CanStudyLifeSkill(int32_t id) {
  m_message.clear();
  if (!SkillClassOf(id) || !m_pOwner) return false;
  int lifeSkills = 0;
  for (auto& entry : m_skills) {
    if (entry.first == id) {
      m_message = LanFind("MSG_LIFESKILL_EXIST");
      return false;
    }
    CSkillClass* c = entry.second->GetClass();
    if (c && IsLifeSkillType(c->SkillType)) ++lifeSkills;
  }
  if (lifeSkills >= 2) {
    m_message = LanFind("MSG_LIFESKILL_ERROR5");
    return false;
  }
  const SSkillSettings& settings = GetSkillSettings();
  if (m_pOwner->GetData().m_level < settings.StudyLifeSkill_NeedLevel) {
    m_message = Formatted("MSG_LEV_NOTENOUGH", settings.StudyLifeSkill_NeedLevel);
    return false;
  }
  if (m_pOwner->GetMoney(3) < settings.StudyLifeSkill_NeedMoney) {
    m_message = LanFind("MSG_GOLD_NOTENOUGH");
    return false;
  }
  return true;
}

// ---- formulas ----

void CSkillContainer::GetSkillReleaseFlags(CSkillInstance* skill, bool* pre, bool* loading, bool* launch) {
  *pre = *loading = *launch = false;
  CSkillClass* c = skill ? skill->GetClass() : nullptr;
  if (!c) return;
  auto orIn = [&](const CSkillClass* k) {
    *pre = *pre || k->Release.HasPreAction;
    *loading = *loading || k->Release.HasLoading;
    *launch = *launch || k->Release.HasLaunch;
  };
  if (c->IsTalent && c->m_bTalentOverlay && c->OverlaidSkill) {
    if (!FindSkill(c->OverlaidSkill->ID)) return;
    orIn(c->OverlaidSkill);
    orIn(c);
  } else {
    orIn(c);
    if (c->OverlayTalent && FindSkill(c->OverlayTalent->ID)) orIn(c->OverlayTalent);
  }
  if (m_pOwner && m_pOwner->GetData().m_skillPreTimeRate <= 0.0f && *pre && *launch) *pre = false;
}

template <typename T, typename Column, typename Modifier>
T CSkillContainer::ModifiedValue(CSkillInstance* skill, Column column, Modifier modifier) {
  CSkillClass* c = skill ? skill->GetClass() : nullptr;
  CGameExpression* e = GetGameExpression();
  if (!c || !e) return T(0);
  CSkillInstance* base = skill;
  CSkillClass* baseClass = c;
  const CSkillClass* overlay = nullptr;
  if (c->IsTalent && c->m_bTalentOverlay && c->OverlaidSkill) {
    base = FindSkill(c->OverlaidSkill->ID);
    if (!base) return T(0);
    baseClass = c->OverlaidSkill;
    overlay = c;
  } else if (c->OverlayTalent && FindSkill(c->OverlayTalent->ID)) {
    overlay = c->OverlayTalent;
  }
  auto eval = [&](const CSkillClass* k, CSkillInstance* learned) -> T {
    SkillExpr* x = column(*k);
    if (!x) return T(0);
    SExprContent ctx(m_pOwner);
    ctx.skillId = learned->GetResId();
    ctx.skillLevel = learned->GetLevel();
    ExprValue* v = e->Execute(x, &ctx, 0, false);
    if (!v) return T(0);
    if constexpr (std::is_integral<T>::value) return ExprValue_GetTruncated(*v);
    return static_cast<T>(ExprValue_GetFloat(*v));
  };
  T value = eval(overlay ? overlay : baseClass, base);
  for (CSkillClass* talent : baseClass->EnhancingTalents)
    if (CSkillInstance* learned = FindSkill(talent->ID)) value += eval(talent, learned);
  if (SSkillModifier* m = FindSkillModifier(base->GetResId())) value += static_cast<T>(modifier(*m));
  return value;
}

namespace {
int32_t AtLeast0(int32_t v) { return v < 0 ? 0 : v; }
float Clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }
int32_t NoModifier(const SSkillModifier&) { return 0; }
}  // namespace

int32_t CSkillContainer::GetSkillPreTime(CSkillInstance* skill) {
  int32_t v = ModifiedValue<int32_t>(
      skill, [](const CSkillClass& k) { return k.Release.PreTime; }, [](const SSkillModifier& m) { return m.preTime; });
  const float rate = m_pOwner ? m_pOwner->GetData().m_skillPreTimeRate : 1.0f;
  if (rate != 1.0f) v = cre_internal::Trunc32(static_cast<float>(v) * rate);
  return AtLeast0(v);
}

int32_t CSkillContainer::GetSkillLoadingTime(CSkillInstance* skill) {
  return AtLeast0(ModifiedValue<int32_t>(
      skill, [](const CSkillClass& k) { return k.Release.LoadingTime; },
      [](const SSkillModifier& m) { return m.loadingTime; }));
}

int32_t CSkillContainer::GetSkillCdTime(CSkillInstance* skill) {
  return AtLeast0(ModifiedValue<int32_t>(
      skill, [](const CSkillClass& k) { return k.Release.CDTime; }, [](const SSkillModifier& m) { return m.cdTime; }));
}

int32_t CSkillContainer::GetSkillUseCost(CSkillInstance* skill, int32_t level) {
  if (!skill) return 0;
  const uint8_t kept = skill->GetLevel();
  if (level > 0) skill->SetLevel(static_cast<uint8_t>(level));
  int32_t v = ModifiedValue<int32_t>(
      skill, [](const CSkillClass& k) { return k.UseMp; }, [](const SSkillModifier& m) { return m.useMp; });
  skill->SetLevel(kept);
  const float rate = m_pOwner ? m_pOwner->GetData().m_useMpRate : 1.0f;
  v = static_cast<int32_t>(static_cast<float>(v) * rate);
  return AtLeast0(v);
}

int32_t CSkillContainer::GetSkillMaxTargetCount(CSkillInstance* skill) {
  return AtLeast0(ModifiedValue<int32_t>(
      skill, [](const CSkillClass& k) { return k.Release.TargetCount; },
      [](const SSkillModifier& m) { return m.maxTargetCount; }));
}

int32_t CSkillContainer::GetSkillMaxRange(CSkillInstance* skill) {
  if (skill && m_pOwner && m_pOwner->IsNpc() && skill->GetResId() == m_pOwner->GetNormalAttackSkill())
    if (SNpc* row = m_pOwner->GetNpcRes()) return AtLeast0(row->AttRange);
  return AtLeast0(ModifiedValue<int32_t>(
      skill, [](const CSkillClass& k) { return k.Release.MaxTargetRange; },
      [](const SSkillModifier& m) { return m.maxTargetRange; }));
}

int32_t CSkillContainer::GetSkillMinRange(CSkillInstance* skill) {
  return ModifiedValue<int32_t>(skill, [](const CSkillClass& k) { return k.Release.MinTargetRange; }, NoModifier);
}

int32_t CSkillContainer::GetSkillSearchParam(CSkillInstance* skill) {
  return AtLeast0(ModifiedValue<int32_t>(
      skill, [](const CSkillClass& k) { return k.Release.SearchParam1; },
      [](const SSkillModifier& m) { return m.searchParam; }));
}

int32_t CSkillContainer::GetSkillTargetRadius(CSkillInstance* skill) {
  return AtLeast0(ModifiedValue<int32_t>(
      skill, [](const CSkillClass& k) { return k.Release.TargetRadius; },
      [](const SSkillModifier& m) { return m.targetRadius; }));
}

float CSkillContainer::GetSkillCriticalRate(CSkillInstance* skill) {
  return Clamp01(ModifiedValue<float>(
      skill, [](const CSkillClass& k) { return k.Release.CriticalRate; },
      [](const SSkillModifier& m) { return m.criticalRate; }));
}

float CSkillContainer::GetSkillCriticalDmgRate(CSkillInstance* skill) {
  return std::max(0.0f, ModifiedValue<float>(
                            skill, [](const CSkillClass& k) { return k.Release.CriticalDmgRate; },
                            [](const SSkillModifier& m) { return m.criticalDamageRate; }));
}

float CSkillContainer::GetSkillExecuteMissRate(CSkillInstance* skill) {
  return Clamp01(
      ModifiedValue<float>(skill, [](const CSkillClass& k) { return k.Release.ExecuteMissRate; }, NoModifier));
}

float CSkillContainer::GetSkillExpressionMissRate(CSkillInstance* skill) {
  return Clamp01(
      ModifiedValue<float>(skill, [](const CSkillClass& k) { return k.Release.ExpressionMissRate; }, NoModifier));
}

float CSkillContainer::GetSkillBreakMissRate(CSkillInstance* skill) {
  return Clamp01(
      ModifiedValue<float>(skill, [](const CSkillClass& k) { return k.Release.pBreakMissExpr; }, NoModifier));
}

void CSkillContainer::GetSkillDamageRange(CSkillInstance* skill, int32_t* minimum, int32_t* maximum) {
  *minimum = ModifiedValue<int32_t>(
      skill, [](const CSkillClass& k) { return k.Release.DamageMin; }, [](const SSkillModifier& m) { return m.damage; });
  *maximum = ModifiedValue<int32_t>(
      skill, [](const CSkillClass& k) { return k.Release.DamageMax; }, [](const SSkillModifier& m) { return m.damage; });
}

bool CSkillContainer::IsSkillSequenceHit(CSkillInstance* skill) {
  CSkillClass* c = skill ? skill->GetClass() : nullptr;
  if (!c) return false;
  CSkillClass* baseClass = c;
  if (c->IsTalent && c->m_bTalentOverlay && c->OverlaidSkill) return c->IsSequenceHit;
  if (c->OverlayTalent && FindSkill(c->OverlayTalent->ID)) return c->OverlayTalent->IsSequenceHit;
  bool flag = baseClass->IsSequenceHit;
  for (CSkillClass* talent : baseClass->EnhancingTalents)
    if (FindSkill(talent->ID)) flag = talent->IsSequenceHit;
  return flag;
}

// ---- talent points ----

int32_t CSkillContainer::GetEarnedTalentPoints() {
  if (!m_pOwner) return 0;
  const int32_t start = GetSkillSettings().StudyTalent_StartLevel;
  const int32_t level = m_pOwner->GetData().m_level;
  if (level < start) return 0;
  return level - start + 1 + static_cast<uint16_t>(m_pOwner->GetData().m_ultraTalentPoint);
}

int32_t CSkillContainer::GetSpentTalentPoints() {
  int32_t spent = 0;
  for (auto& entry : m_skills) {
    CSkillClass* c = entry.second->GetClass();
    if (c && c->IsTalent) spent += std::min<int32_t>(entry.second->GetLevel(), c->m_TalentMaxLevel);
  }
  return spent;
}

int32_t CSkillContainer::GetFreeTalentPoints() { return std::max(0, GetEarnedTalentPoints() - GetSpentTalentPoints()); }

int32_t CSkillContainer::GetCategoryTalentPoints(int32_t category) {
  int32_t spent = 0;
  for (auto& entry : m_skills) {
    CSkillClass* c = entry.second->GetClass();
    if (c && c->IsTalent && c->TalentCategory == category)
      spent += std::min<int32_t>(entry.second->GetLevel(), c->m_TalentMaxLevel);
  }
  return spent;
}

// ---- study costs ----

uint32_t GetSkillStudyNeedMoney(int32_t id, int32_t level) {
  CSkillClass* c = SkillClassOf(id);
  if (!c) return 0xFFFFFFFFu;
  const int32_t need = c->GetStudyNeedLevel(level);
  const SExpInfo* row = need > 1 ? GetExpRes(need) : nullptr;
  // A negative experience prices nothing: the level is not for study, as
  // one without a row.
  if (!row || row->exp < 0) return 0xFFFFFFFFu;
  const double money = static_cast<double>(row->exp / 30) / (need / 40.0 + 1.0);
  return std::min<uint32_t>(static_cast<uint32_t>(money), 500000u);
}

int32_t GetSkillStudyNeedNimbus(int32_t id, int32_t level) {
  CSkillClass* c = SkillClassOf(id);
  if (!c || static_cast<uint32_t>(c->SkillParty) > 5) return 2147483647;
  const int32_t need = c->GetStudyNeedLevel(level);
  const SExpInfo* row = need > 1 ? GetExpRes(need - 1) : nullptr;
  if (!row) return 2147483647;
  return row->nimbus / 10;
}

bool CompareSkillsByStudyPoints(int32_t a, int32_t b) {
  CSkillClass* x = SkillClassOf(a);
  CSkillClass* y = SkillClassOf(b);
  if (!x || !y) return true;
  return y->StudyNeedCategoryPoints >= x->StudyNeedCategoryPoints;
}
