// The base steps of the nineteen states.
#include <cmath>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_log.h"
#include "base/core/ev_random.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_creature/object_ai.h"
#include "shared/gs_npc/ai_mgr.h"
#include "shared/gs_npc/ai_object.h"
#include "shared/gs_npc/game_npc.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_util.h"

namespace {
void FireDisappear(CGameCreature* c) {
  ev_base::EvEventBroadcast* broadcast = ev_base::EvEventBroadcast::GetGlobal();
  if (!broadcast || !broadcast->IsInitialized()) return;
  const EvArg list[] = {EvArg('p', static_cast<const void*>(c))};
  broadcast->BroadcastEventArgs(&g_evNpcDisapper, 1, list);
}

CGameNpc* AsStateNpc(CGameCreature* c) {
  return c && c->IsKindOf(&CGameNpc::ms_classType) ? static_cast<CGameNpc*>(c) : nullptr;
}
}  // namespace

// A change is stamped with the calendar as it happens, which may already be
// a second past the tick's own time: such a stamp counts as no time yet.
uint32_t AISecondsIn(const CState& state) {
  return EvNowTime > state.m_enterTime ? EvNowTime - state.m_enterTime : 0;
}

// ---- Idle ----

void CAIObject::IdleEnter() {
  const SNpc* row = Row();
  if (!row || row->MoveRange > 0 || !m_pOwner->IsNpc()) return;
  if (CGameNpc* npc = AsStateNpc(m_pOwner)) {
    m_pOwner->SetDirection(npc->m_bornDir);
    m_pOwner->NotifyRareShowAttribChanged(RARE_TITLE);
  }
}

void CAIObject::IdleUpdate() {
  if (!m_pOwner) return;
  const SNpc* row = Row();
  if (row && row->IsPatrol && m_patrolActive) {
    ChangeState(&m_stPatrol);
    return;
  }
  if (GetTarget() || SearchTarget()) {
    if (EvNowTick < m_combatDelayUntil) return;
    m_combatDelayUntil = 0;
    m_combatStartPos[0] = m_pOwner->m_position.x;
    m_combatStartPos[1] = m_pOwner->m_position.y;
    ChangeState(&m_stCombat);
    return;
  }
  CGameNpc* npc = AsStateNpc(m_pOwner);
  if (npc && m_pOwner->IsNpc() && npc->GetCreatorId() != 0 && AISecondsIn(m_stIdle) > 5) {
    CGameWorld* world = GetGameWorld();
    CGameCreature* creator = FindWorldCreature(static_cast<uint32_t>(npc->GetCreatorId()));
    bool vanish = creator == nullptr;
    if (creator && creator->IsNpc() && creator->m_pAi && row && creator->GetNpcRes() &&
        creator->GetNpcRes()->Faction == row->Faction && creator->m_pAi->IsInState(creator->m_pAi->m_stIdle))
      vanish = true;
    if (vanish) {
      FireDisappear(m_pOwner);
      if (world) world->DestroyObject(m_pOwner, false);
    }
    return;
  }
  if (!row || row->MoveRange == 0 || IsOwnerMoving()) return;
  if (!GetProb((m_pMgr ? m_pMgr->m_moveRate : 20) / 100.0)) return;
  float x = 0, y = 0;
  if (m_pOwner->GetDistance2D(m_spawnPos[0], m_spawnPos[1]) > static_cast<float>(row->MoveRange)) {
    x = m_spawnPos[0];
    y = m_spawnPos[1];
  } else {
    GetWanderPoint(&x, &y);
  }
  if (x != 0 && y != 0) MoveTo(x, y);
}

void CAIObject::IdleLeave() {}

// ---- Combat ----

void CAIObject::CombatEnter() {
  CGameCreature* target = GetTarget();
  if (!target) return;
  // The event's script may destroy creatures at once (its own owner among
  // them): the target and each servant are looked up again by id.
  const uint32_t targetId = static_cast<uint32_t>(target->GetObjectId());
  if (!RaiseEvent(AIEV_ENTER_BATTLE)) return;
  if (m_controlMode != 0) return;
  const std::vector<int32_t> servants = m_pOwner->m_servants;
  for (int32_t id : servants) {
    CGameScene* scene = m_pOwner ? m_pOwner->GetScene() : nullptr;
    CGameCreature* s = scene ? scene->FindCreature(static_cast<uint32_t>(id)) : nullptr;
    target = FindWorldCreature(targetId);
    if (!s || !target) continue;
    if (!s->IsNpc() || (s->GetFlags() & CGameObject::FLAG_DESTROYED) || s->m_pMaster != m_pOwner || !s->m_pAi) continue;
    if (s->m_pAi->IsInState(s->m_pAi->m_stCombat)) continue;
    s->AddHate(target, 0, 2);
    s->m_pAi->ChangeState(&s->m_pAi->m_stCombat);
  }
  target = FindWorldCreature(targetId);
  if (m_pOwner && target) CallForHelp(target);
}

void CAIObject::CombatUpdate() {
  if (m_controlMode != 0 || !m_pOwner) return;
  if (IsFarFromCombatStart()) {
    ChangeState(&m_stReturn);
    return;
  }
  if (IsOwnerCasting()) return;
  if (CGameCreature* friendTarget = SelectHealTarget()) {
    if (m_attackMode != 0) {
      DoAttack(friendTarget);
      return;
    }
  }
  CGameCreature* target = GetTarget();
  if (target && target->GetData().m_hp > 0) {
    if (!target->IsUser() && !target->IsUserPet()) {
      DoAttack(target);
    } else if (m_pOwner->GetAttackFlag() != 0) {
      DoAttack(target);
    } else {
      if (ev_base::EvLog* log = RootLog())
        log->Error("Npc %d target is user|pet, but itself cannot be attacked\n", m_pOwner->GetNpcResId());
      ChangeState(&m_stReturn);
    }
    return;
  }
  if (m_pOwner->IsInDungeonEctype() && SearchTarget()) return;
  ChangeState(&m_stReturn);
}

void CAIObject::CombatLeave() {}

// ---- Return ----

void CAIObject::ReturnEnter() {
  m_canFlee = true;
  if (!m_pOwner) return;
  m_pOwner->OnReturnHome();
  if (!m_patrolPath.empty() && m_pOwner->IsInDungeonEctype()) {
    const float px = m_pOwner->m_position.x, py = m_pOwner->m_position.y;
    float best = std::hypot(px - m_spawnPos[0], py - m_spawnPos[1]);
    auto winner = m_patrolPath.end();
    for (auto it = m_patrolPath.begin(); it != m_patrolPath.end(); ++it) {
      const float d = std::hypot(px - static_cast<float>(it->x), py - static_cast<float>(it->y));
      if (d < best) {
        best = d;
        winner = it;
      }
    }
    if (winner != m_patrolPath.end()) {
      m_spawnPos[0] = static_cast<float>(winner->x + EvRandRange(40, 0) - 20);
      m_spawnPos[1] = static_cast<float>(winner->y + EvRandRange(40, 0) - 20);
      m_patrolIter = winner;
      m_patrolTarget[0] = m_combatStartPos[0] = m_spawnPos[0];
      m_patrolTarget[1] = m_combatStartPos[1] = m_spawnPos[1];
    }
  }
  if (m_pOwner->GetScene() && m_pOwner->GetObjectAi()) MoveTo(m_spawnPos[0], m_spawnPos[1]);
  if (!RaiseEvent(AIEV_LEAVE_BATTLE)) return;
  for (CGameCreature* s : Servants())
    if (s->IsNpc() && s->m_pAi) s->m_pAi->ChangeState(&s->m_pAi->m_stFollow);
}

void CAIObject::ReturnUpdate() {
  if (!m_pOwner) return;
  if (AISecondsIn(m_stReturn) > 10) {
    m_pOwner->SetPosition(m_spawnPos[0], m_spawnPos[1]);
    ChangeState(&m_stIdle);
    return;
  }
  if (m_pOwner->GetObjectAi() && !IsOwnerMoving() &&
      m_pOwner->GetDistance2D(m_spawnPos[0], m_spawnPos[1]) < 30.0f)
    ChangeState(&m_stIdle);
}

void CAIObject::ReturnLeave() {
  if (m_pOwner) m_pOwner->SetDirection(m_spawnDir);
}

// ---- Runaway ----

void CAIObject::RunawayEnter() {
  if (m_pOwner && m_pOwner->GetObjectAi() && IsOwnerMoving()) RaiseEvent(AIEV_RUNAWAY);
}

void CAIObject::RunawayUpdate() {
  if (!m_pOwner || !m_pOwner->GetObjectAi() || IsOwnerMoving()) return;
  if (CGameCreature* target = GetTarget()) CallForHelp(target);
  ChangeState(&m_stCombat);
}

void CAIObject::RunawayLeave() {}

// ---- Patrol and the states that only kinds fill ----

void CAIObject::FollowEnter() {}
void CAIObject::FollowUpdate() {}
void CAIObject::FollowLeave() {}
void CAIObject::PatrolEnter() {}
void CAIObject::PatrolUpdate() { PatrolStep(); }
void CAIObject::PatrolLeave() {}
void CAIObject::InteractiveEnter() {}
void CAIObject::InteractiveUpdate() {}
void CAIObject::InteractiveLeave() {}
void CAIObject::BlastEnter() {}
void CAIObject::BlastUpdate() {}
void CAIObject::BlastLeave() {}

void CAIObject::TalkEnter() {
  if (!m_pOwner) return;
  if (CObjectAi* queue = m_pOwner->GetObjectAi()) queue->Clear();
  if (CSkillContainer* skills = m_pOwner->GetSkills())
    if (CReleaseAction* release = skills->GetRunningRelease()) release->Stop(3);
}
void CAIObject::TalkUpdate() {}
void CAIObject::TalkLeave() {}

void CAIObject::SpecialEnter() {}
void CAIObject::SpecialUpdate() {
  if (m_pOwner && !RaiseEvent(AIEV_SCRIPT)) return;
  m_controlMode = 1;
}
void CAIObject::SpecialLeave() { m_controlMode = 0; }

void CAIObject::WaitEnter() {}
void CAIObject::WaitUpdate() {
  if (!m_pOwner || !(GetTarget() || SearchTarget())) return;
  const SNpc* row = Row();
  if (row && row->IsPatrol) {
    RecordHome();
  } else {
    m_combatStartPos[0] = m_pOwner->m_position.x;
    m_combatStartPos[1] = m_pOwner->m_position.y;
  }
  ChangeState(&m_stCombat);
}
void CAIObject::WaitLeave() {}

// ---- Duel ----

void CAIObject::DuelEnter() {
  if (!m_pOwner) return;
  m_pOwner->LockInteractive();
  if (CGameCreature* target = GetTarget()) {
    m_combatStartPos[0] = target->m_position.x;
    m_combatStartPos[1] = target->m_position.y;
  }
  RaiseEvent(AIEV_START_DUEL, m_pOwner->GetDuelTar());
}

void CAIObject::DuelUpdate() {
  if (!m_pOwner) return;
  CGameCreature* target = GetTarget();
  if (target && target->GetData().m_hp > 0 && !IsFarFromCombatStart()) {
    if (!IsOwnerCasting()) DoAttack(target);
    return;
  }
  ChangeState(&m_stReturn);
}

void CAIObject::DuelLeave() {
  if (!m_pOwner) return;
  m_pOwner->UnLockInteractive();
  const int32_t maxHp = m_pOwner->GetData().GetMaxHp();
  const int32_t percent =
      maxHp > 0 ? static_cast<int32_t>(static_cast<int64_t>(m_pOwner->GetData().m_hp) * 100 / maxHp) : 0;
  if (!RaiseEvent(AIEV_END_DUEL, percent, m_pOwner->GetDuelTar())) return;
  m_pOwner->SetDuelTar(0);
}

void CAIObject::LootEnter() {}
void CAIObject::LootUpdate() {}
void CAIObject::LootLeave() {}

// ---- Funk ----

void CAIObject::FunkEnter() {
  if (!m_pOwner) return;
  EvVector3 p = m_pOwner->m_position;
  ProbeBackward(m_pOwner, &p, 100);
  MoveTo(p.x, p.y);
}

void CAIObject::FunkUpdate() {
  if (!m_pOwner || IsOwnerMoving()) return;
  EvVector3 p = m_pOwner->m_position;
  switch (EvRandRange(4, 0)) {
    case 0: ProbeForward(m_pOwner, &p, 100); break;
    case 1: ProbeBackward(m_pOwner, &p, 100); break;
    case 2: ProbeLeft(m_pOwner, &p, 100); break;
    default: ProbeRight(m_pOwner, &p, 100); break;
  }
  MoveTo(p.x, p.y);
}
void CAIObject::FunkLeave() {}

void CAIObject::AutoEnter() {}
void CAIObject::AutoUpdate() {}
void CAIObject::AutoLeave() {}
void CAIObject::TraceEnter() {}
void CAIObject::TraceUpdate() {}
void CAIObject::TraceLeave() {}
void CAIObject::SleepEnter() {}
void CAIObject::SleepUpdate() {}
void CAIObject::SleepLeave() {}
void CAIObject::OnEnter() {}
void CAIObject::OnUpdate() {}
void CAIObject::OnLeave() {}
void CAIObject::OffEnter() {}
void CAIObject::OffUpdate() {}
void CAIObject::OffLeave() {}
