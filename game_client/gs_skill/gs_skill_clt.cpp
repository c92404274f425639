#include "gs_skill/gs_skill_clt.h"

#include "base/core/ev_assert.h"

EV_OBJECT_IMPLEMENT(CGsSkillClt, CGsSkill, 0, nullptr)

EvEvent g_evAttackTarget("AttackTarget", "i", ED_LOCAL);

int32_t CGsSkillClt::UseSkill(int32_t skillId, int32_t level, const SSkillTarget& target, int32_t flags) {
  m_vecUses.push_back({skillId, level, target, flags});
  return 1;
}

void CGsSkillClt::ForgetUses() {
  m_vecUses.clear();
  ClearPendingTarget();
}

CGsSkillClt* GetGsSkillClt() {
  CGsSkill* skill = GetGsSkill();
  if (!skill->IsKindOf(&CGsSkillClt::ms_classType)) EvAssertFailed("pGsSkill", __FILE__, __LINE__);
  return static_cast<CGsSkillClt*>(skill);
}
