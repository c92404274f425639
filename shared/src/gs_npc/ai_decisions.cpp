// The combat decisions: which creature to fight or heal, how to attack, the
// attack itself, chase and flee points, the call for help and the searches
// of the monster, common NPC and tower kinds.
#include <cmath>
#include <vector>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_log.h"
#include "base/core/ev_random.h"
#include "base/math/ev_math.h"
#include "shared/gs_creature/action.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_creature/object_ai.h"
#include "shared/gs_creature/target_info.h"
#include "shared/gs_npc/ai_object.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/gs_scene/scene_position.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_util.h"

namespace {
CSkillClass* SkillDef(int32_t id) {
  CGsSkill* gs = GetGsSkill();
  return gs ? gs->GetSkillClass(id) : nullptr;
}

bool Learned(CGameCreature* c, int32_t id) { return c->GetSkills() && c->GetSkills()->FindSkill(id); }

int32_t SkillLevel(CGameCreature* c, int32_t id) {
  CSkillInstance* skill = c->GetSkills() ? c->GetSkills()->FindSkill(id) : nullptr;
  return skill ? skill->GetLevel() : 1;
}

STargetInfo CreatureTarget(CGameCreature* c) {
  STargetInfo info;
  info.kind = TARGET_CREATURE;
  info.object = c;
  return info;
}

STargetInfo PointTarget(const EvVector3& p) {
  STargetInfo info;
  info.kind = TARGET_POINT;
  info.x = p.x;
  info.y = p.y;
  info.z = p.z;
  return info;
}

bool Travelling(CGameCreature* c) { return c->m_airRouteId != 0; }
}  // namespace

CGameCreature* CAIObject::GetTarget() {
  if (!m_pOwner) return nullptr;
  for (int guard = 0; guard < 64; ++guard) {
    CGameCreature* cur = m_pOwner->GetTarget();
    CGameCreature* top = m_pOwner->GetFirstHated();
    CGameCreature* candidate = nullptr;
    if (cur && top && cur != top) {
      SelectAttackMode(top, false);
      if (m_attackMode == 0) {
        m_pOwner->SetTarget(nullptr);
        return nullptr;
      }
      const bool curListed = [&] {
        for (const SHateEntry& e : m_pOwner->m_hateList)
          if (e.id == static_cast<int32_t>(cur->GetObjectId())) return true;
        return false;
      }();
      const double factor = m_attackMode == AIATK_CLOSE_IN ? 1.3 : 1.1;
      const double curHate = m_pOwner->GetHate(static_cast<int32_t>(cur->GetObjectId())) * factor;
      const double topHate = m_pOwner->GetHate(static_cast<int32_t>(top->GetObjectId()));
      candidate = (curListed && curHate < topHate) ? top : cur;
    } else {
      candidate = cur ? cur : top;
    }
    if (candidate) {
      SelectAttackMode(candidate, false);
      if (m_attackMode == AIATK_CLOSE_IN && IsBeyondControlRange(candidate)) {
        m_pOwner->RemoveHate(candidate);
        if (m_pOwner->GetTarget() == candidate) m_pOwner->SetTarget(nullptr);
        continue;
      }
      m_pOwner->SetTarget(candidate);
      return candidate;
    }
    break;
  }
  for (CGameCreature* s : Servants()) {
    if (!s->IsNpc() || !s->m_pAi) continue;
    if (CGameCreature* t = s->m_pAi->GetTarget()) {
      m_pOwner->SetTarget(t);
      return t;
    }
  }
  m_pOwner->SetTarget(nullptr);
  return nullptr;
}

CGameCreature* CAIObject::SelectHealTarget() {
  const SNpc* row = Row();
  if (!row || row->Skills.empty()) return nullptr;
  bool has = false;
  for (const SNpcSkill& s : row->Skills) {
    CSkillClass* def = SkillDef(s.id);
    if (def && def->Release.Benefit == 1 && Learned(m_pOwner, s.id)) {
      has = true;
      break;
    }
  }
  if (!has) return nullptr;
  CGameCreature* target = FindHealTarget();
  if (target) SelectAttackMode(target, true);
  return target;
}

void CAIObject::SelectAttackMode(CGameCreature* tar, bool forHeal) {
  EV_ASSERT(tar != NULL);
  m_attackMode = AIATK_NONE;
  if (!m_pOwner) return;
  if (!m_pOwner->IsStateOn(SS_ATTACK)) return;
  if (!m_pOwner->IsStateOn(SS_MOVE) && IsOutOfReach(tar)) return;
  if (IsBeyondControlRange(tar)) m_attackMode = AIATK_CLOSE_IN;
  if (!forHeal && IsOutOfReach(tar)) m_attackMode = AIATK_CLOSE_IN;
  const SNpc* row = Row();
  if (row && row->Courage == 0 && m_canFlee && m_pOwner->GetData().m_hp < m_pOwner->GetData().GetMaxHp() / 5) {
    m_canFlee = false;
    EvVector3 p(0, 0, 0);
    if (FindFleePoint(&p) && p.x != 0 && p.y != 0) {
      m_attackMode = AIATK_FLEE;
      m_fleePos = p;
      return;
    }
  }
  const bool recentSkill = m_lastSkillTime != 0 && EvNowTime - m_lastSkillTime <= 1;
  if (row && !recentSkill) {
    for (const SNpcSkill& entry : row->Skills) {
      if (!GetProb(entry.rate) || !Learned(m_pOwner, entry.id)) continue;
      CSkillClass* def = SkillDef(entry.id);
      if (!def) continue;
      const int32_t benefit = def->Release.Benefit, type = def->Release.TargetType;
      STargetInfo info;
      int32_t slack = 30;
      if (!forHeal) {
        if (benefit == 0 && type == 1) info = CreatureTarget(tar);
        else if ((benefit == 0 || benefit == 1) && type == 2) info = PointTarget(tar->m_position);
        else if (benefit == 0 && type == 0 && def->Release.GetTargetCount(m_pOwner) > 1)
          info = PointTarget(m_pOwner->m_position);
        else continue;
      } else {
        if (benefit != 1) continue;
        const float gap = m_pOwner->GetDistance2D(tar->m_position.x, tar->m_position.y) - tar->GetRadius();
        if (gap > static_cast<float>(def->Release.GetMaxTargetRange(m_pOwner) + 30)) {
          m_attackMode = AIATK_CLOSE_IN;
          return;
        }
        info = CreatureTarget(tar);
        slack = 0;
      }
      if (CanUseSkillFor(m_pOwner, entry.id, info, slack)) {
        m_attackMode = AIATK_SKILL;
        m_skillId = entry.id;
        m_pSkillTarget = tar;
        return;
      }
    }
  }
  if (m_attackMode == AIATK_CLOSE_IN) return;
  if (forHeal) {
    m_attackMode = AIATK_NONE;
    return;
  }
  const int32_t normal = m_pOwner->GetNormalAttackSkill();
  if (normal && Learned(m_pOwner, normal) && CanUseSkillFor(m_pOwner, normal, CreatureTarget(tar), 10))
    m_attackMode = AIATK_NORMAL;
}

void CAIObject::DoAttack(CGameCreature* target) {
  if (!m_pOwner) return;
  const SNpc* row = Row();
  switch (m_attackMode) {
    case AIATK_NONE: return;
    case AIATK_CLOSE_IN: {
      EvVector3 point;
      const bool havePoint = target && GetChasePoint(target, &point);
      const EvVector3 before = m_lastChasePos;
      bool issued = false;
      CObjectAction* action = m_pOwner->GetObjectAction();
      bool keep = false;
      if (action && action->GetActionType() == ACT_MoveTo) {
        CActionMoveTo* move = static_cast<CActionMoveTo*>(action->GetAction());
        if (move && move->m_pPath.Get() && move->m_pPath->IsValid()) {
          const size_t left = move->m_pPath->m_points.size() - move->m_pPath->m_cursor;
          keep = left > 3 || m_chaseStuck != 0;
        }
      }
      if (!keep && havePoint) {
        MoveTo(point.x, point.y);
        issued = true;
      }
      m_lastChasePos = m_pOwner->m_position;
      const float dx = m_lastChasePos.x - before.x, dy = m_lastChasePos.y - before.y, dz = m_lastChasePos.z - before.z;
      if (std::sqrt(dx * dx + dy * dy + dz * dz) <= 1.0f) ++m_chaseStuck;
      else if (issued) m_chaseStuck = 0;
      if (m_chaseStuck > 20) ChangeState(&m_stReturn);
      return;
    }
    case AIATK_NORMAL: {
      const uint32_t speed = static_cast<uint32_t>(row ? row->AttSpeed : 0);
      if (EvNowTime - m_lastAttackTime < speed || EvNowTime < m_nextActTime || !target) return;
      const int32_t normal = m_pOwner->GetNormalAttackSkill();
      const STargetInfo info = CreatureTarget(target);
      if (!CanUseSkillFor(m_pOwner, normal, info, 10)) return;
      if (ReleaseSkillFor(m_pOwner, normal, SkillLevel(m_pOwner, normal), info)) {
        m_lastAttackTime = EvNowTime;
        m_nextActTime = EvNowTime + speed;
      }
      return;
    }
    case AIATK_SKILL: {
      if (CObjectAi* queue = m_pOwner->GetObjectAi()) {
        SAiCommand* cmd = queue->GetCurrentCmd();
        if (cmd && cmd->kind == AI_Attack && static_cast<SACAttack*>(cmd)->id == m_skillId) return;
      }
      CSkillClass* def = SkillDef(m_skillId);
      if (!def) return;
      CSkillInstance* skill = m_pOwner->GetSkills() ? m_pOwner->GetSkills()->FindSkill(m_skillId) : nullptr;
      const int32_t pre = skill ? m_pOwner->GetSkills()->GetSkillPreTime(skill) : 0;
      const double wait = (pre + def->Release.PoseTime) / 1000.0;
      if (static_cast<double>(EvNowTime - m_lastSkillTime) < wait) return;
      STargetInfo info;
      const int32_t type = def->Release.TargetType;
      if (type == 1 && m_pSkillTarget) info = CreatureTarget(m_pSkillTarget);
      else if (type == 2 && m_pSkillTarget) info = PointTarget(m_pSkillTarget->m_position);
      else if (type == 0 && def->Release.GetTargetCount(m_pOwner) > 1) info = PointTarget(m_pOwner->m_position);
      else if (type == 0 && def->Release.Benefit == 1) info = CreatureTarget(m_pOwner);
      else return;
      if (CanUseSkillFor(m_pOwner, m_skillId, info, 30) &&
          ReleaseSkillFor(m_pOwner, m_skillId, SkillLevel(m_pOwner, m_skillId), info)) {
        m_lastSkillTime = EvNowTime;
        m_nextActTime = EvNowTime + static_cast<uint32_t>(wait);
      }
      return;
    }
    case AIATK_FLEE:
      MoveTo(m_fleePos.x, m_fleePos.y);
      ChangeState(&m_stRunaway);
      return;
    default:
      if (ev_base::EvLog* log = RootLog()) log->Error("[AI Error]AI In State Combat, But Cannot Get Attack Mode\n");
      return;
  }
}

bool CAIObject::GetChasePoint(CGameCreature* target, EvVector3* point) {
  if (!m_pOwner || !target) return false;
  if (m_pOwner->GetDistance2D(target->m_position.x, target->m_position.y) < 30.0f) return false;
  m_pOwner->FaceTo(target->m_position.x, target->m_position.y);
  const SNpc* row = Row();
  EvVector3 p;
  GetFrontPoint(m_pOwner->m_position, m_pOwner->m_direction, p,
                target->GetRadius() + static_cast<float>(row ? row->AttRange : 0) + 10.0f);
  if (!AIIsWalkable(m_pOwner, p.x, p.y)) p = target->m_position;
  EvVector3 offset;
  EvVectorFromDirection16(offset, static_cast<unsigned char>(EvRandRange(16, 0)));
  p.x += offset.x * 20.0f;
  p.y += offset.y * 20.0f;
  *point = p;
  return true;
}

bool CAIObject::FindFleePoint(EvVector3* point) {
  if (!m_pOwner || !m_pOwner->GetScene()) return false;
  const SNpc* row = Row();
  if (!row || row->Faction == 0) return false;
  CGameCreature* found[20];
  const int32_t n = m_pOwner->GetScene()->GetCreaturesInRange(
      ScenePositionToInt(m_pOwner->m_position.x), ScenePositionToInt(m_pOwner->m_position.y), found, 20, 1000,
      m_pOwner, SCENE_KIND_ALL);
  CGameCreature* ally = nullptr;
  int32_t best = 0;
  for (int32_t i = 0; i < n; ++i) {
    CGameCreature* c = found[i];
    if (!c->IsNpc() || c->IsDead() || Travelling(c) || !c->m_pAi || !c->GetNpcRes()) continue;
    if (c->GetNpcRes()->Faction != row->Faction || c->GetAttackFlag() == 0) continue;
    if (!c->m_pAi->IsInState(c->m_pAi->m_stIdle) && !c->m_pAi->IsInState(c->m_pAi->m_stPatrol)) continue;
    const int32_t d = static_cast<int32_t>(m_pOwner->GetDistance2D(c->m_position.x, c->m_position.y));
    if (!ally || d < best) {
      ally = c;
      best = d;
    }
  }
  if (!ally) return false;
  const int32_t g = best - (row->ViewRange - 40);
  if (g <= 0) return false;
  m_pOwner->FaceTo(ally->m_position.x, ally->m_position.y);
  EvVector3 p;
  GetFrontPoint(m_pOwner->m_position, m_pOwner->m_direction, p, static_cast<float>(g));
  if (!AIIsWalkable(m_pOwner, p.x, p.y)) p = ally->m_position;
  *point = p;
  return true;
}

void CAIObject::CallForHelp(CGameCreature* attacker) {
  const SNpc* row = Row();
  if (!row || row->ViewRange == 0 || !attacker || !m_pOwner->GetScene()) return;
  CGameCreature* found[30];
  const int32_t n = m_pOwner->GetScene()->GetCreaturesInRange(
      ScenePositionToInt(m_pOwner->m_position.x), ScenePositionToInt(m_pOwner->m_position.y), found, 30,
      row->ViewRange, m_pOwner, SCENE_KIND_ALL);
  for (int32_t i = 0; i < n; ++i) {
    CGameCreature* c = found[i];
    if (!c->IsNpc() || c->IsDead() || Travelling(c) || !c->m_pAi) continue;
    if (m_pOwner->GetRelation(static_cast<int32_t>(c->GetObjectId())) != 2) continue;
    if (c->m_pAi->IsInState(c->m_pAi->m_stIdle)) {
      c->SetTarget(attacker);
      c->AddHate(attacker, 0, 2);
    } else if (c->m_pAi->IsInState(c->m_pAi->m_stCombat)) {
      c->AddHate(attacker, 0, 2);
    }
  }
}

CGameCreature* CAIObject::SearchByView(int kind) {
  const SNpc* row = Row();
  if (!row || !row->IsActive || m_pOwner->GetAttackFlag() == 0) return nullptr;
  if (kind != SEARCH_COMMON && !m_searchActive) return nullptr;
  int32_t count = 0;
  CGameCreature** list = CGameCreature::GetViewCreatures(m_pOwner, &count, false, false);
  const bool dungeon = m_pOwner->IsInDungeonEctype();
  const int64_t view = row->ViewRange;
  int64_t best = view + 1;
  CGameCreature* winner = nullptr;
  for (int32_t i = 0; list && i < count; ++i) {
    CGameCreature* c = list[i];
    if (!c || c == m_pOwner) continue;
    if (IsBeyondControlRange(c) || IsBeyondViewRange(c) || c->IsDead()) continue;
    const int32_t relation = m_pOwner->GetRelation(static_cast<int32_t>(c->GetObjectId()));
    if (kind == SEARCH_COMMON) {
      if (dungeon) {
        if (relation != 1) continue;
      } else if (!c->IsUser() && !c->IsUserPet()) {
        continue;
      }
      if (c->IsUserPet() && c->GetNpcRes() && c->GetNpcRes()->AIType == "noncombatant_pet") continue;
      CGameCreature* user = c->IsUser() ? c : c->IsUserPet() ? c->GetOwner() : nullptr;
      if (user && user->GetData().m_faction == m_pOwner->GetData().m_faction) continue;
    } else {
      if (relation != 1 || Travelling(c)) continue;
    }
    const int64_t dx = static_cast<int64_t>(c->m_position.x - m_pOwner->m_position.x);
    const int64_t dy = static_cast<int64_t>(c->m_position.y - m_pOwner->m_position.y);
    const int64_t d2 = dx * dx + dy * dy;
    if (d2 > best && d2 <= view * view) {
      best = d2;
      winner = c;
    }
  }
  if (winner) m_pOwner->AddHate(winner, 0, 2);
  return winner;
}

CGameCreature* CAIObject::MonsterFindHealTarget() {
  const SNpc* row = Row();
  if (!row || m_pOwner->GetAttackFlag() == 0 || !m_pOwner->GetScene()) return nullptr;
  CGameCreature* found[20];
  const int32_t n = m_pOwner->GetScene()->GetCreaturesInRange(
      ScenePositionToInt(m_pOwner->m_position.x), ScenePositionToInt(m_pOwner->m_position.y), found, 20,
      row->ViewRange, nullptr, SCENE_KIND_ALL);
  if (n <= 0) {
    m_pOwner->ClearWeights();
    return nullptr;
  }
  for (int32_t i = 0; i < n; ++i) {
    CGameCreature* c = found[i];
    if (IsBeyondControlRange(c) || !c->IsNpc() || !c->GetNpcRes() || c->GetNpcRes()->Faction != row->Faction)
      continue;
    const int32_t maxHp = c->GetData().GetMaxHp();
    const float ratio = maxHp > 0 ? static_cast<float>(c->GetData().m_hp) / static_cast<float>(maxHp) : 0.0f;
    if (ratio <= 0.7f) m_pOwner->SetAiWeight(c, ratio);
  }
  bool self = false;
  for (const SWeightEntry& e : m_pOwner->m_weightList)
    if (e.id == static_cast<int32_t>(m_pOwner->GetObjectId())) self = true;
  if (!self) {
    SWeightEntry e;
    e.id = static_cast<int32_t>(m_pOwner->GetObjectId());
    e.weight = 0.0f;
    m_pOwner->m_weightList.push_back(e);
  }
  return m_pOwner->GetFirstWeighted();
}
