#include "standin/standin_skill_client.h"

#include "standin/standin_calls.h"

EvEvent g_evAttackTarget("AttackTarget", "i", ED_LOCAL);

int32_t CSkillOperator_Clt::UseSkill(int32_t skillId, int32_t level, const SSkillTarget& target, int32_t flags) {
  m_vecUses.push_back({skillId, level, target, flags});
  return 1;
}

CSkillOperator_Clt* GetGsSkillClt() {
  static CSkillOperator_Clt s_client;
  return &s_client;
}

void ResetSkillClientStandIn() {
  GetGsSkillClt()->m_vecUses.clear();
  GetGsSkillClt()->ClearPendingTarget();
}

void DropSystemSend(const EvEvent* event, uint32_t value) {
  StandInCall("drop %s %u", event ? event->GetName() : "(null)", value);
}
