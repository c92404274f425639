// The study rules of a creature's skill container: the trainer's skills and
// the talent tree.
#include "shared/gs_skill/skill_container.h"

#include <string>

#include "../gs_creature/cre_internal.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_skill/skill_events.h"
#include "shared/gs_skill/skill_records.h"

using cre_internal::Fire;
using cre_internal::P;

namespace {

CSkillClass* ClassOf(int32_t id) {
  CGsSkill* system = FindGsSkill();
  return system ? system->GetSkillClass(id) : nullptr;
}

}  // namespace

bool CSkillContainer::CanStudySkill(int32_t id, int32_t level) {
  SetMessage(std::string());
  CSkillClass* c = ClassOf(id);
  CGameCreature* owner = GetOwner();
  if (!c || !owner) return false;
  if (c->IsTalent && (c->IsPassive || c->OverlaidSkill || level <= 1)) return false;
  CSkillInstance* learned = FindSkill(id);
  if (learned && learned->GetLevel() >= c->SkillMaxLevel) return false;
  if (static_cast<int16_t>(owner->GetData().m_level) < c->GetStudyNeedLevel(level)) return false;
  if (level > 1 && (!learned || learned->GetLevel() != level - 1)) return false;
  if (owner->GetMoney(3) < GetSkillStudyNeedMoney(id, level)) return false;
  return static_cast<uint32_t>(owner->GetData().m_nimbus) >= static_cast<uint32_t>(GetSkillStudyNeedNimbus(id, level));
}

bool CSkillContainer::CanStudyTalent(int32_t id, int32_t level) {
  SetMessage(std::string());
  CSkillClass* c = ClassOf(id);
  CGameCreature* owner = GetOwner();
  if (!c || !c->IsTalent || !owner) return false;
  if (!c->IsPassive && !c->OverlaidSkill && level > 1) return false;
  if (CSkillInstance* learned = FindSkill(id))
    if (learned->GetLevel() >= c->m_TalentMaxLevel || level != learned->GetLevel() + 1) return false;
  if (c->StudyNeedTalent != 0 && !FindSkill(c->StudyNeedTalent)) return false;
  if (GetCategoryTalentPoints(c->TalentCategory) < c->StudyNeedCategoryPoints ||
      GetFreeTalentPoints() <= 0)
    return false;
  return c->IsPassive || owner->GetData().m_level >= c->GetStudyNeedLevel(1);
}

bool CSkillContainer::StudyTalent(int32_t id, int32_t level) {
  SetMessage(std::string());
  CSkillClass* c = ClassOf(id);
  if (!c || !c->IsTalent || !CanStudyTalent(id, level)) return false;
  if (CSkillInstance* learned = FindSkill(id)) {
    if (!c->IsPassive) {
      learned->SetLevel(static_cast<uint8_t>(learned->GetLevel() + 1));
      Fire(g_evSkillUpdate, P(m_pOwner), P(learned));
      return true;
    }
    // A passive talent is learned again so that its lasting effects are
    // those of the new level.
    RemoveSkill(id);
    return FindOrAddSkill(id, level) != nullptr;
  }
  return FindOrAddSkill(id, 1) != nullptr;
}
