#include "shared/gs_skill/skill_study.h"

#include "shared/gs_creature/game_creature.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_records.h"

namespace {

CSkillClass* ClassOf(int32_t id) {
  CGsSkill* system = FindGsSkill();
  return system ? system->GetSkillClass(id) : nullptr;
}

}  // namespace

bool CanStudySkill(CSkillContainer* skills, int32_t id, int32_t level) {
  if (!skills) return false;
  skills->SetMessage(std::string());
  CSkillClass* c = ClassOf(id);
  CGameCreature* owner = skills->GetOwner();
  if (!c || !owner) return false;
  if (c->IsTalent && (c->IsPassive || c->OverlaidSkill || level <= 1)) return false;
  CSkillInstance* learned = skills->FindSkill(id);
  if (learned && learned->GetLevel() >= c->SkillMaxLevel) return false;
  if (static_cast<int16_t>(owner->GetData().m_level) < c->GetStudyNeedLevel(level)) return false;
  if (level > 1 && (!learned || learned->GetLevel() != level - 1)) return false;
  if (owner->GetMoney(3) < GetSkillStudyNeedMoney(id, level)) return false;
  return static_cast<uint32_t>(owner->GetData().m_nimbus) >= static_cast<uint32_t>(GetSkillStudyNeedNimbus(id, level));
}

bool CanStudyTalent(CSkillContainer* skills, int32_t id, int32_t level) {
  if (!skills) return false;
  skills->SetMessage(std::string());
  CSkillClass* c = ClassOf(id);
  CGameCreature* owner = skills->GetOwner();
  if (!c || !c->IsTalent || !owner) return false;
  if (!c->IsPassive && !c->OverlaidSkill && level > 1) return false;
  if (CSkillInstance* learned = skills->FindSkill(id))
    if (learned->GetLevel() >= c->m_TalentMaxLevel || level != learned->GetLevel() + 1) return false;
  if (c->StudyNeedTalent != 0 && !skills->FindSkill(c->StudyNeedTalent)) return false;
  if (skills->GetCategoryTalentPoints(c->TalentCategory) < c->StudyNeedCategoryPoints ||
      skills->GetFreeTalentPoints() <= 0)
    return false;
  return c->IsPassive || owner->GetData().m_level >= c->GetStudyNeedLevel(1);
}
