// Stand-in of the skill client as far as the user operation reaches it, and of
// the "drop" game system's sender, until those clients exist: the skill
// client keeps the pending attack target the pointer set and records every
// UseSkill asked of it; the drop sender writes what it would send to the
// stand-in call log. "AttackTarget" (the normal attack on the current target)
// is declared here for the skill client that will handle it.
#pragma once

#include <cstdint>
#include <vector>

#include "base/core/ev_event.h"

class CGameObject;

// "AttackTarget" i: the kind of attack (5 the normal attack).
extern EvEvent g_evAttackTarget;

// What a skill is aimed at: kind 1 an object, kind 2 a ground point.
struct SSkillTarget {
  enum { TARGET_OBJECT = 1, TARGET_POS = 2 };
  int32_t nKind = 0;
  CGameObject* pObject = nullptr;
  float fX = 0.0f, fY = 0.0f;
};

class CSkillOperator_Clt {
 public:
  struct SUse {
    int32_t nSkillId;
    int32_t nSkillLevel;
    SSkillTarget target;
    int32_t nFlags;
  };
  // Recorded; answers 1.
  int32_t UseSkill(int32_t skillId, int32_t level, const SSkillTarget& target, int32_t flags);
  // The attack target the skill client still means to reach; 0 for none.
  void SetPendingTarget(uint32_t id) { m_dwPendingTargetId = id; }
  void ClearPendingTarget() { m_dwPendingTargetId = 0; }
  uint32_t GetPendingTarget() const { return m_dwPendingTargetId; }

  uint32_t m_dwPendingTargetId = 0;
  std::vector<SUse> m_vecUses;
};
CSkillOperator_Clt* GetGsSkillClt();
// Empties the record and the pending target.
void ResetSkillClientStandIn();

// The "drop" game system's request towards the server, one 'd' argument.
void DropSystemSend(const EvEvent* event, uint32_t value);
