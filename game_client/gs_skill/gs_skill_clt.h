// The client's skill system (CGsSkillClt, "skill" in [game system]): the
// shared skill system with its tables, which it loads at start-up, and what
// the pointer and the action bar ask of it so far: the attack target it still
// means to reach and every skill use asked of it, kept in order. The server
// messages, cool-downs, windows and the use itself come later.
#pragma once

#include <cstdint>
#include <vector>

#include "base/core/ev_event.h"
#include "shared/gs_skill/gs_skill.h"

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

class CGsSkillClt : public CGsSkill {
  EV_OBJECT_DECLARE(CGsSkillClt)

 public:
  struct SUse {
    int32_t nSkillId;
    int32_t nSkillLevel;
    SSkillTarget target;
    int32_t nFlags;
  };

  using CGsSkill::Init;
  void Update(int32_t elapsed) override { (void)elapsed; }

  // Kept in order; answers 1.
  int32_t UseSkill(int32_t skillId, int32_t level, const SSkillTarget& target, int32_t flags);
  // The attack target the skill client still means to reach; 0 for none.
  void SetPendingTarget(uint32_t id) { m_dwPendingTargetId = id; }
  void ClearPendingTarget() { m_dwPendingTargetId = 0; }
  uint32_t GetPendingTarget() const { return m_dwPendingTargetId; }
  // Forgets the uses and the pending target.
  void ForgetUses();

  uint32_t m_dwPendingTargetId = 0;
  std::vector<SUse> m_vecUses;
};

// The system named "skill" as the client's; asserts "pGsSkill" without one.
CGsSkillClt* GetGsSkillClt();
