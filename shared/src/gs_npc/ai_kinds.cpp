// The kinds' own steps and message handling.
#include "shared/gs_npc/ai_kinds.h"

#include <algorithm>
#include <cmath>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_log.h"
#include "base/core/ev_random.h"
#include "shared/gs_creature/action.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_creature/object_ai.h"
#include "shared/gs_creature/target_info.h"
#include "shared/gs_guild/gs_guild.h"
#include "shared/gs_misc/gs_misc.h"
#include "shared/gs_npc/ai_mgr.h"
#include "shared/gs_npc/game_npc.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_npc/gs_npc_pet.h"
#include "shared/gs_npc/pet_info.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_npc/npc_events.h"
#include "shared/gs_npc/npc_kinds.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_util.h"

uint32_t AISecondsIn(const CState& state);

namespace {
bool InState(CGameCreature* c, CAIObject::State CAIObject::*state) {
  return c && c->m_pAi && c->m_pAi->IsInState(c->m_pAi->*state);
}
}  // namespace

// ---- messages shared by all kinds ----

bool CAIObject::CheckArgc(const SAIMsg& msg, int32_t argc) {
  if (msg.argc == argc) return true;
  if (ev_base::EvLog* log = RootLog()) log->Error("[AI Error]Msg %s Format Error\n", AIMsgName(msg.id));
  return false;
}

bool CAIObject::OnMessage(const SAIMsg& msg) {
  if (m_aiDisabled || !m_pOwner || m_pOwner->IsDead()) return false;
  if (msg.id == AIMSG_BEATTACKED) {
    m_freezeUntil = 0;
    if (!m_pOwner->IsFirstBeAttackedDone() && msg.Cre(0) &&
        !RaiseEvent(AIEV_FIRST_BE_ATTACKED, static_cast<int32_t>(msg.Cre(0)->GetObjectId())))
      return false;
  } else if (msg.id == AIMSG_ESCORTEE_BEATTACKED && msg.Cre(0)) {
    m_pOwner->AddHate(msg.Cre(0), 0, 2);
  }
  m_searchActive = true;
  return true;
}

void (*g_pfnAiCreatureSpeech)(CGameCreature* creature, int32_t lineId) = nullptr;

void CAIObject::Speak() {
  const SNpc* row = Row();
  if (!row || !row->AutoSpeek || m_pOwner->GetData().m_hp <= m_pOwner->GetData().GetMaxHp() / 2) return;
  if (!GetProb(0.05)) return;
  CGsMisc* misc = FindGsMisc();
  const int32_t line = misc ? misc->GetRandomStaticTalkId() : 0;
  if (line != 0 && g_pfnAiCreatureSpeech) g_pfnAiCreatureSpeech(m_pOwner, line);
}

bool CAIObject::MonsterOnMessage(const SAIMsg& msg, bool masterCheck, bool speech) {
  if (!CAIObject::OnMessage(msg)) return false;
  switch (msg.id) {
    case AIMSG_KILL:
      if (!CheckArgc(msg, 2)) return false;
      if (msg.Cre(1) == m_pOwner && msg.Cre(0)) m_pOwner->RemoveHate(msg.Cre(0));
      return true;
    case AIMSG_BEATTACKED: {
      if (!CheckArgc(msg, 2)) return false;
      CGameCreature* a = msg.Cre(0);
      if (masterCheck && InState(m_pOwner->m_pMaster, &CAIObject::m_stReturn)) return true;
      if (!a) return true;
      if (IsInState(m_stIdle) || IsInState(m_stPatrol)) {
        m_pOwner->AddHate(a, 0, 2);
        m_combatDelayUntil = EvNowTick + 700;
        if (speech) Speak();
        CallForHelp(a);
      } else if (IsInState(m_stCombat) || IsInState(m_stRunaway)) {
        CallForHelp(a);
      } else if (IsInState(m_stSpecial) || IsInState(m_stWait)) {
        m_pOwner->AddHate(a, 0, 2);
      }
      return true;
    }
    case AIMSG_BEDAMAGED: {
      if (!CheckArgc(msg, 3)) return false;
      if (IsInState(m_stReturn)) {
        if (ev_base::EvLog* log = RootLog()) log->Error("[AI Error]Npc Be Damaged In State Return\n");
        return false;
      }
      if (msg.Cre(0)) m_pOwner->AddHate(msg.Cre(0), msg.Int(2), 0);
      if (msg.Int(2) != 0 && !RaiseEvent(AIEV_HP_LOWER)) return true;
      RaiseEvent(AIEV_RECV_DAMAGE, msg.Cre(0) ? static_cast<int32_t>(msg.Cre(0)->GetObjectId()) : 0,
                 msg.Cre(1) ? static_cast<int32_t>(msg.Cre(1)->GetObjectId()) : 0, msg.Int(2));
      return true;
    }
    case AIMSG_CRE_BEHEALED:
      if (!CheckArgc(msg, 3)) return false;
      if (IsInState(m_stReturn)) return true;
      if (msg.Cre(1) && msg.Cre(1) == m_pOwner->GetTarget() && msg.Cre(0))
        m_pOwner->AddHate(msg.Cre(0), msg.Int(2), 1);
      return true;
    default: break;
  }
  if (!masterCheck) return true;  // the common NPC stops here
  switch (msg.id) {
    case AIMSG_UNDERLING_BEATTACKED:
      if (!CheckArgc(msg, 2)) return false;
      if (msg.Cre(0)) m_pOwner->AddHate(msg.Cre(0), 0, 2);
      if (!IsInState(m_stCombat)) ChangeState(&m_stCombat);
      return true;
    case AIMSG_UNDERLING_BEKILLED:
      if (!CheckArgc(msg, 2)) return false;
      if (msg.Cre(0)) m_pOwner->RemoveServant(msg.Cre(0));
      return true;
    case AIMSG_PRE_BETAMED:
      if (!CheckArgc(msg, 1)) return false;
      if (msg.Cre(0)) m_pOwner->AddHate(msg.Cre(0), 1, 2);
      if (!IsInState(m_stCombat)) ChangeState(&m_stCombat);
      return true;
    default: return true;
  }
}

// ---- monster family ----

bool CAIMonster::Attach(CGameCreature* owner) {
  if (!CAIObject::Attach(owner)) return false;
  const SNpc* row = Row();
  if (!row) return false;
  if (row->IsPatrol) {
    if (row->IsDefaultPatrol) m_patrolActive = true;
    std::vector<SAIPatrolPoint> points;
    for (const SNpcPatrolPoint& p : row->PatrolPath) points.push_back({p.x, p.y, p.seq});
    SetPatrolPath(points);
  } else {
    m_combatStartPos[0] = m_spawnPos[0];
    m_combatStartPos[1] = m_spawnPos[1];
  }
  return true;
}

void CAIMonster::RunawayUpdate() {
  if (AISecondsIn(m_stRunaway) <= 30) {
    CAIObject::RunawayUpdate();
    return;
  }
  ChangeState(GetTarget() ? &m_stCombat : &m_stReturn);
}

void CAIMonster::PatrolLeave() {
  if (m_pOwner && m_pOwner->GetObjectAi()) m_pOwner->GetObjectAi()->Clear();
}

void CAIMonster::BlastUpdate() {
  if (m_pPrevState && m_pPrevState != &m_stBlast) m_pPrevState->Update();
  if (m_pMgr && m_pOwner) m_pMgr->CallOnBlast(m_pOwner);
}

// ---- underling ----

bool CAIUnderling::Attach(CGameCreature* owner) {
  if (!CAIObject::Attach(owner)) return false;
  const SNpc* row = Row();
  if (!row) return true;
  for (const SNpcEvent& ev : row->Events) {
    if (ev.kind != AIEV_ARRIVE_POINT) continue;
    // The first value is the count of coordinates that follow it; a (0, 0)
    // point within the count is a real point.
    const int available = static_cast<int>(sizeof ev.params / sizeof ev.params[0]) - 1;
    const int count = std::min(std::max(ev.params[0], 0), available);
    for (int i = 0; i + 1 < count; i += 2) m_arrivePoints.push_back({ev.params[1 + i], ev.params[2 + i]});
    break;
  }
  return true;
}

void CAIUnderling::CombatEnter() {
  CGameCreature* master = m_pOwner->m_pMaster;
  if (master && master->IsNpc() && !master->IsDead()) {
    if (!master->m_pAi || master->m_pAi->IsInState(master->m_pAi->m_stCombat)) return;
    if (CGameCreature* t = m_pOwner->GetTarget()) master->AddHate(t, 0, 2);
  }
  if (!m_homeRecorded) {
    m_combatStartPos[0] = m_spawnPos[0] = m_pOwner->m_position.x;
    m_combatStartPos[1] = m_spawnPos[1] = m_pOwner->m_position.y;
    m_homeRecorded = true;
  }
}

void CAIUnderling::CombatUpdate() {
  CGameCreature* t = SearchTarget();
  CGameCreature* master = m_pOwner->m_pMaster;
  if (!t || t->GetData().m_hp < 1 ||
      (master && master->IsNpc() &&
       m_pOwner->GetDistance2D(master->m_position.x, master->m_position.y) > 800.0f)) {
    ChangeState(&m_stFollow);
    return;
  }
  if (!master && m_pOwner->GetDistance2D(m_spawnPos[0], m_spawnPos[1]) > 400.0f) {
    ChangeState(&m_stReturn);
    return;
  }
  SelectAttackMode(t, false);
  switch (m_attackMode) {
    case AIATK_NONE: return;
    case AIATK_CLOSE_IN: {
      EvVector3 p;
      if (GetChasePoint(t, &p)) MoveTo(p.x, p.y);
      return;
    }
    case AIATK_NORMAL: {
      const SNpc* row = Row();
      const uint32_t speed = static_cast<uint32_t>(row ? row->AttSpeed : 0);
      if (EvNowTime - m_lastAttackTime < speed) return;
      const int32_t normal = m_pOwner->GetNormalAttackSkill();
      STargetInfo info;
      info.kind = TARGET_CREATURE;
      info.object = t;
      if (CanUseSkillFor(m_pOwner, normal, info, 10) && ReleaseSkillFor(m_pOwner, normal, 1, info))
        m_lastAttackTime = EvNowTime;
      return;
    }
    case AIATK_SKILL: {
      if (CObjectAi* queue = m_pOwner->GetObjectAi()) {
        SAiCommand* cmd = queue->GetCurrentCmd();
        if (cmd && cmd->kind == AI_Attack && static_cast<SACAttack*>(cmd)->id == m_skillId) return;
      }
      CSkillClass* def = GetGsSkill() ? GetGsSkill()->GetSkillClass(m_skillId) : nullptr;
      if (!def) return;
      STargetInfo info;
      if (def->Release.TargetType == 1 && m_pSkillTarget) {
        info.kind = TARGET_CREATURE;
        info.object = m_pSkillTarget;
      } else if (def->Release.TargetType == 2) {
        info.kind = TARGET_POINT;
        info.x = m_pOwner->m_position.x;
        info.y = m_pOwner->m_position.y;
      } else {
        return;
      }
      ReleaseSkillFor(m_pOwner, m_skillId, 1, info);
      return;
    }
    case AIATK_FLEE: ChangeState(&m_stRunaway); return;
    default:
      if (ev_base::EvLog* log = RootLog()) log->Error("[AI Error]AI In State Combat, But Cannot Get Attack Mode\n");
  }
}

// A servant hurries after its master.
void CAIUnderling::FollowEnter() {
  m_pOwner->OnReturnHome();
  m_pOwner->GetData().m_moveSpeed.percent = 130;
  m_pOwner->NotifyRareShowAttribChanged(4);
}

void CAIUnderling::FollowUpdate() {
  if (SearchTarget()) {
    ChangeState(&m_stCombat);
    return;
  }
  CGameCreature* master = m_pOwner->m_pMaster;
  if (!master) {
    CAIObject::IdleUpdate();
    return;
  }
  for (const auto& p : m_arrivePoints) {
    if (m_pOwner->GetDistance2D(static_cast<float>(p.first) * 20.0f, static_cast<float>(p.second) * 20.0f) < 300.0f) {
      RaiseEvent(AIEV_ARRIVE_POINT, p.first, p.second);
      return;
    }
  }
  const SNpc* row = Row();
  if (row && row->MoveRange == 0) return;
  const float x = master->m_position.x + static_cast<float>(EvRand() % 60 - 30);
  const float y = master->m_position.y + static_cast<float>(EvRand() % 60 - 30);
  const float d = m_pOwner->GetDistance2D(x, y);
  if (d < 30.0f) return;
  if (d > 300.0f) m_pOwner->SetPosition(x, y);
  else MoveTo(x, y);
}

CGameCreature* CAIUnderling::SearchTarget() {
  CGameNpc* npc = m_pOwner->IsKindOf(&CGameNpc::ms_classType) ? static_cast<CGameNpc*>(m_pOwner) : nullptr;
  if (npc && npc->GetEscortInfo().task) return nullptr;
  CGameCreature* master = m_pOwner->m_pMaster;
  CGameCreature* cur = m_pOwner->GetTarget();
  if (cur && !cur->IsDead()) {
    if (master && cur->GetRelation(static_cast<int32_t>(master->GetObjectId())) == 2) {
      m_pOwner->SetTarget(nullptr);
      return nullptr;
    }
    return cur;
  }
  CGameCreature* t = nullptr;
  if (!master || master->IsNpc()) t = GetTarget();
  if ((!t || t->IsDead()) && master) t = master->GetTarget();
  return t && !t->IsDead() ? t : nullptr;
}

bool CAIUnderling::OnMessage(const SAIMsg& msg) {
  if (!CAIMonster::OnMessage(msg)) return false;
  if (msg.id != AIMSG_BOSS_BEATTACKED) return true;
  if (!CheckArgc(msg, 2)) return false;
  CGameCreature* boss = m_pOwner->m_pMaster;
  if (!boss) {
    if (ev_base::EvLog* log = RootLog()) log->Error("[AI Error] msg_boss_beattacked Para Error (m_pBoss==NULL)\n");
    return true;
  }
  if (msg.Cre(1) != boss) {
    if (ev_base::EvLog* log = RootLog()) log->Error("[AI Error] msg_boss_beattacked Para Error\n");
    return false;
  }
  if (InState(boss, &CAIObject::m_stReturn)) return true;
  CGameNpc* npc = m_pOwner->IsKindOf(&CGameNpc::ms_classType) ? static_cast<CGameNpc*>(m_pOwner) : nullptr;
  if ((!npc || !npc->GetEscortInfo().task) && !m_pOwner->GetTarget() && msg.Cre(0)) m_pOwner->SetTarget(msg.Cre(0));
  return true;
}

// ---- common NPC ----

bool CAICommonNpc::Attach(CGameCreature* owner) {
  if (!CAIObject::Attach(owner)) return false;
  const SNpc* row = GetNpcData(owner->GetNpcResId());
  if (!row) return false;
  if (row->IsPatrol) {
    if (row->IsDefaultPatrol) m_patrolActive = true;
    std::vector<SAIPatrolPoint> points;
    for (const SNpcPatrolPoint& p : row->PatrolPath) points.push_back({p.x, p.y, p.seq});
    SetPatrolPath(points);
  } else {
    m_combatStartPos[0] = m_spawnPos[0];
    m_combatStartPos[1] = m_spawnPos[1];
  }
  return true;
}

void CAICommonNpc::PatrolLeave() {
  if (m_pOwner && m_pOwner->GetObjectAi()) m_pOwner->GetObjectAi()->Clear();
}

void CAICommonNpc::InteractiveEnter() {
  if (m_pOwner && m_pOwner->GetObjectAction()) m_pOwner->GetObjectAction()->Set(ACT_Clear, 0);
}

void CAICommonNpc::InteractiveUpdate() {
  if (m_interactTime && EvNowTime - m_interactTime > 10) {
    m_interactTime = 0;
    ChangeState(&m_stPatrol);
  }
}

void CAICommonNpc::InteractiveLeave() {
  if (m_pOwner) m_pOwner->SetDirection(m_interactDir);
}

bool CAICommonNpc::OnMessage(const SAIMsg& msg) {
  if (msg.id != AIMSG_INTERACTIVE) return MonsterOnMessage(msg, false, false);
  if (!CAIObject::OnMessage(msg)) return false;
  if (!CheckArgc(msg, 2)) return false;
  if (!IsInState(m_stPatrol) && !IsInState(m_stInteractive)) return true;
  m_interactTime = EvNowTime;
  if (IsInState(m_stInteractive)) return true;
  if (!m_interactDirSaved) {
    m_interactDir = m_pOwner->m_direction;
    m_interactDirSaved = true;
  }
  if (CGameCreature* u = msg.Cre(0)) m_pOwner->FaceTo(u->m_position.x, u->m_position.y);
  ChangeState(&m_stInteractive);
  return true;
}

// ---- door and plant ----

void CAIDoor::OnEnter() {
  if (CGameDoor* door = AsDoor(m_pOwner)) door->Open();
}

void CAIDoor::OffEnter() {
  CGameDoor* door = AsDoor(m_pOwner);
  if (!door || door->GetCreType() != 4) {
    EvAssertFailed("m_pOwner->GetType()==eObjDoor", __FILE__, __LINE__);
    return;
  }
  door->Close();
}

bool CAIDoor::OnMessage(const SAIMsg& msg) {
  if (!CAIObject::OnMessage(msg)) return false;
  if (msg.id != AIMSG_BEOPENED) return true;
  if (!CheckArgc(msg, 2)) return false;
  if (IsInState(m_stOn)) {
    if (ev_base::EvLog* log = RootLog()) log->Info("door is opened, reopened\n");
  } else if (IsInState(m_stOff)) {
    ChangeState(&m_stOn);
  }
  return true;
}

bool CAIPlant::OnMessage(const SAIMsg& msg) {
  if (!CAIObject::OnMessage(msg)) return false;
  if (msg.id != AIMSG_PRE_BEPICKED && msg.id != AIMSG_PRE_BEOPENED) return true;
  if (!CheckArgc(msg, 2)) return false;
  CallForHelp(msg.Cre(0));
  return true;
}

// ---- user ----

bool CAIUser::Attach(CGameCreature* owner) {
  if (!CAIObject::Attach(owner)) return false;
  m_controlMode = 2;
  return true;
}

void CAIUser::FunkEnter() {
  for (int s : {3, 4, 6, 7}) m_pOwner->ChangeSpecialState(s, false, true);
  CAIObject::FunkEnter();
}

void CAIUser::FunkLeave() {
  for (int s : {3, 4, 6, 7}) m_pOwner->ChangeSpecialState(s, true, true);
}

// ---- pets ----

CGameCreature* CAIPetBase::Master() const { return m_pOwner ? m_pOwner->GetOwner() : nullptr; }

bool CAIPetBase::ShouldUpdate() { return CAIObject::ShouldUpdate() && Master() != nullptr; }

bool CAIPetBase::Attach(CGameCreature* owner) {
  if (!CAIObject::Attach(owner)) return false;
  m_freezeUntil = 0;
  return true;
}

// The pet keeps its master's pace: the master's speed percent above 100 is
// added to the pet's, and replaced when the master's changes.
void CAIPetBase::MatchSpeed() {
  CGameCreature* master = Master();
  if (!master) return;
  const int32_t masterPercent = master->GetData().m_moveSpeed.percent;
  if (masterPercent == m_petSpeedDelta + 100) return;
  int16_t& percent = m_pOwner->GetData().m_moveSpeed.percent;
  percent = static_cast<int16_t>(percent - m_petSpeedDelta);
  m_petSpeedDelta = static_cast<int16_t>(masterPercent - 100);
  percent = static_cast<int16_t>(percent + m_petSpeedDelta);
  m_pOwner->NotifyRareShowAttribChanged(4);
}

void CAIPetBase::FollowLeave() {
  if (!Master()) return;
  int16_t& percent = m_pOwner->GetData().m_moveSpeed.percent;
  percent = static_cast<int16_t>(percent - m_petSpeedDelta);
  m_petSpeedDelta = 0;
  m_pOwner->NotifyRareShowAttribChanged(4);
}

void CAICombatantPet::FollowEnter() { m_pOwner->OnLeaveBattle(); }

void CAICombatantPet::FollowUpdate() {
  MatchSpeed();
  if (SearchTarget()) {
    ChangeState(&m_stCombat);
    return;
  }
  CGameCreature* master = Master();
  if (!master) return;
  EvVector3 p;
  GetLeftPoint(master->m_position, master->m_direction, p, 30);
  const float d = m_pOwner->GetDistance2D(master->m_position.x, master->m_position.y);
  if (d <= 40.0f) return;
  if (d > 400.0f) m_pOwner->SetPosition(p.x, p.y);
  else MoveTo(p.x, p.y);
}

CGameCreature* CAICombatantPet::SearchTarget() {
  CGameCreature* t = m_pOwner->GetTarget();
  if (t && t->IsDead()) {
    m_pOwner->SetTarget(nullptr);
    return nullptr;
  }
  return t;
}

void CAICombatantPet::SelectAttackMode(CGameCreature* tar, bool forHeal) {
  (void)forHeal;
  EV_ASSERT(tar != NULL);
  m_petAttackMode = AIATK_NONE;
  m_attackMode = AIATK_NONE;
  if (!m_pOwner->IsStateOn(SS_ATTACK)) return;
  if (!m_pOwner->IsStateOn(SS_MOVE) && IsOutOfReach(tar)) return;
  if (IsBeyondControlRange(tar) || IsOutOfReach(tar)) {
    m_petAttackMode = m_attackMode = AIATK_CLOSE_IN;
    return;
  }
  bool skillChosen = false;
  if (const SPetInfo* pet = ActivePetRecord()) {
    STargetInfo self;
    self.kind = TARGET_CREATURE;
    self.object = m_pOwner;
    // Skills without a target go off at once, the first allowed one only.
    for (const SPetSkill& skill : pet->skills) {
      if (!skill.autoUse || !IsPetSkillUsable(skill.id) || SkillTargetType(skill.id) != 0) continue;
      if (!CanUseSkillFor(m_pOwner, skill.id, self, 10)) continue;
      STargetInfo point;
      point.kind = TARGET_POINT;
      point.x = m_pOwner->m_position.x;
      point.y = m_pOwner->m_position.y;
      ReleaseSkillFor(m_pOwner, skill.id, 1, point);
      break;
    }
    if (!m_skillOrdered) {
      STargetInfo at;
      at.kind = TARGET_CREATURE;
      at.object = tar;
      for (const SPetSkill& skill : pet->skills) {
        if (!skill.autoUse || !IsPetSkillUsable(skill.id) || SkillTargetType(skill.id) != 1) continue;
        if (!CanUseSkillFor(m_pOwner, skill.id, at, 10)) continue;
        m_petAttackMode = m_attackMode = AIATK_SKILL;
        m_skillId = skill.id;
        m_pSkillTarget = tar;
        skillChosen = true;
        break;
      }
    }
  }
  if (skillChosen) return;
  const int32_t normal = m_pOwner->GetNormalAttackSkill();
  STargetInfo info;
  info.kind = TARGET_CREATURE;
  info.object = tar;
  bool allowed = false;
  if (normal && m_pOwner->GetSkills() && m_pOwner->GetSkills()->FindSkill(normal))
    allowed = CanUseSkillFor(m_pOwner, normal, info, 10);
  if (allowed || m_petAttackMode == AIATK_NONE) m_petAttackMode = m_attackMode = AIATK_NORMAL;
}

// The master's active pet record, which lists the pet's skills.
const SPetInfo* CAICombatantPet::ActivePetRecord() const {
  CGameSystemPet* pets = GetGameSystemPet();
  CPetList* list = pets ? pets->GetPetList(Master()) : nullptr;
  return list ? list->GetActivePet() : nullptr;
}

// Learned, and the pet's level reaches what its kind asks for the skill
// (nothing when the kind does not list it).
bool CAICombatantPet::IsPetSkillUsable(int32_t skillId) const {
  if (!m_pOwner->GetSkills() || !m_pOwner->GetSkills()->FindSkill(skillId)) return false;
  const SNpc* row = Row();
  const SPetTypeData* kind = row ? GetPetTypeData(row->TameType) : nullptr;
  int32_t needed = 0;
  if (kind)
    for (const SPetSkillDef& def : kind->Skills)
      if (def.id == skillId) {
        needed = def.value;
        break;
      }
  return m_pOwner->GetData().m_level >= needed;
}

int32_t CAICombatantPet::SkillTargetType(int32_t skillId) const {
  CSkillClass* def = GetGsSkill() ? GetGsSkill()->GetSkillClass(skillId) : nullptr;
  return def ? def->Release.TargetType : -1;
}

void CAICombatantPet::CombatUpdate() {
  CGameCreature* master = Master();
  if (!master) return;
  if (m_pOwner->GetDistance2D(master->m_position.x, master->m_position.y) > 800.0f) {
    m_pOwner->SetTarget(nullptr);
    ChangeState(&m_stFollow);
    return;
  }
  CGameCreature* t = SearchTarget();
  if (!t) {
    ChangeState(&m_stFollow);
    return;
  }
  if (m_pOwner->GetRelation(static_cast<int32_t>(t->GetObjectId())) == 2) {
    m_pOwner->SetTarget(nullptr);
    ChangeState(&m_stFollow);
    return;
  }
  SelectAttackMode(t, false);
  const SNpc* row = Row();
  const uint32_t speed = static_cast<uint32_t>(row ? row->AttSpeed : 0);
  switch (m_petAttackMode) {
    case AIATK_NONE: return;
    case AIATK_CLOSE_IN: {
      EvVector3 p;
      if (GetChasePoint(t, &p)) MoveTo(p.x, p.y);
      return;
    }
    case AIATK_NORMAL: {
      if (m_skillOrdered || EvNowTime - m_lastAttackTime < speed) break;
      const int32_t normal = m_pOwner->GetNormalAttackSkill();
      STargetInfo info;
      info.kind = TARGET_CREATURE;
      info.object = t;
      if (ReleaseSkillFor(m_pOwner, normal, 1, info)) m_lastAttackTime = EvNowTime;
      break;
    }
    case AIATK_SKILL: {
      if (m_skillOrdered || EvNowTime - m_lastAttackTime < speed) break;
      CSkillClass* def = GetGsSkill() ? GetGsSkill()->GetSkillClass(m_skillId) : nullptr;
      STargetInfo info;
      if (def && def->Release.TargetType == 1 && m_pSkillTarget) {
        info.kind = TARGET_CREATURE;
        info.object = m_pSkillTarget;
      } else if (def && def->Release.TargetType == 2) {
        info.kind = TARGET_POINT;
        info.x = m_pOwner->m_position.x;
        info.y = m_pOwner->m_position.y;
      } else {
        break;
      }
      ReleaseSkillFor(m_pOwner, m_skillId, 1, info);
      m_lastAttackTime = EvNowTime;
      break;
    }
    default:
      if (ev_base::EvLog* log = RootLog()) log->Error("[AI Error]AI In State Combat, But Cannot Get Attack Mode\n");
      return;
  }
  if (m_skillOrdered && m_pOwner->GetObjectAi()) {
    CSkillClass* def = GetGsSkill() ? GetGsSkill()->GetSkillClass(m_skillId) : nullptr;
    STargetInfo info;
    if (def && def->Release.TargetType == 1) {
      info.kind = TARGET_CREATURE;
      info.object = t;
    } else {
      info.kind = TARGET_POINT;
      info.x = m_pOwner->m_position.x;
      info.y = m_pOwner->m_position.y;
    }
    if (def) ReleaseSkillFor(m_pOwner, m_skillId, 1, info);
    m_skillOrdered = false;
  }
}

bool CAICombatantPet::OnMessage(const SAIMsg& msg) {
  if (!CAIObject::OnMessage(msg)) return false;
  CGameCreature* master = Master();
  switch (msg.id) {
    case AIMSG_BEATTACKED:
      if (!CheckArgc(msg, 2)) return false;
      if (!master) return true;
      m_pOwner->OnEnterBattle();
      if (m_pOwner->GetPetValueC() == 1 && msg.Cre(0) != master && !m_pOwner->GetTarget() && msg.Cre(0))
        m_pOwner->SetTarget(msg.Cre(0));
      return true;
    case AIMSG_MASTER_BEATTACKED:
      if (!CheckArgc(msg, 2)) return false;
      if (!master) return true;
      if (msg.Cre(1) != master) {
        if (ev_base::EvLog* log = RootLog()) log->Error("[AI Error]Msg msg_master_beattacked Para Error\n");
        return false;
      }
      if (m_pOwner->GetPetValueC() == 1 && !m_pOwner->GetTarget() && msg.Cre(0)) m_pOwner->SetTarget(msg.Cre(0));
      return true;
    case AIMSG_PET_ATTACK:
      if (!CheckArgc(msg, 3)) return false;
      m_pOwner->SetTarget(msg.Cre(1));
      if (msg.Cre(1)) {
        if (msg.Int(2) == 1) m_skillOrdered = true;
        ChangeState(&m_stCombat);
      }
      return true;
    case AIMSG_PET_RETURN:
      if (!CheckArgc(msg, 1)) return false;
      m_pOwner->SetTarget(nullptr);
      return true;
    default: return true;
  }
}

void CAINonCombatantPet::FollowUpdate() {
  MatchSpeed();
  if (!m_lootList.empty()) {
    ChangeState(&m_stLoot);
    return;
  }
  CGameCreature* master = Master();
  if (!master) return;
  const float d = m_pOwner->GetDistance2D(master->m_position.x, master->m_position.y);
  if (d < 30.0f) return;
  EvVector3 p;
  GetRightPoint(master->m_position, master->m_direction, p, 30);
  if (d > 400.0f) m_pOwner->SetPosition(p.x, p.y);
  else MoveTo(p.x, p.y);
}

void CAINonCombatantPet::LootUpdate() {
  if (m_lootList.empty()) {
    ChangeState(&m_stFollow);
    return;
  }
  const std::vector<SAILootEntry> copy = m_lootList;
  auto drop = [this](int32_t id) {
    m_lootList.erase(std::remove_if(m_lootList.begin(), m_lootList.end(),
                                    [id](const SAILootEntry& e) { return e.objectId == id; }),
                     m_lootList.end());
  };
  for (const SAILootEntry& e : copy) {
    if (m_pOwner->GetDistance2D(e.x, e.y) > 80.0f) {
      const EvVector3 before = m_lastChasePos;
      MoveTo(e.x, e.y);
      m_lastChasePos = m_pOwner->m_position;
      const float dx = m_lastChasePos.x - before.x, dy = m_lastChasePos.y - before.y,
                  dz = m_lastChasePos.z - before.z;
      if (std::sqrt(dx * dx + dy * dy + dz * dz) <= 1.0f) ++m_chaseStuck;
      else m_chaseStuck = 0;
      if (m_chaseStuck > 6) drop(e.objectId);
    } else {
      drop(e.objectId);
      if (MayAskServerToLoot()) {
        if (CGameSystemPet* pets = GetGameSystemPet())
          pets->ProcessRemoteEvent1(0, &g_evC2SLootBodyAll, EvArg('d', static_cast<uint32_t>(e.objectId)));
        return;
      }
    }
  }
}

// The owner's own small pet, while the owner carries one of the looting
// buffs: the server is asked to take the corpse's loot for the owner.
bool CAINonCombatantPet::MayAskServerToLoot() const {
  CGameCreature* master = Master();
  CGameSystemPet* pets = GetGameSystemPet();
  CPetList* list = pets && master ? pets->GetPetList(master) : nullptr;
  const SPetInfo* small = list ? list->GetSmallPet() : nullptr;
  if (!small || small->unsent == 0 || small->key != m_pOwner->GetObjectId()) return false;
  CSkillContainer* skills = master->GetSkills();
  if (!skills) return false;
  for (int32_t buff : {LOOT_BUFF_A, LOOT_BUFF_B, LOOT_BUFF_C})
    if (skills->FindBuff(buff)) return true;
  return false;
}

bool CAINonCombatantPet::OnMessage(const SAIMsg& msg) {
  if (!CAIObject::OnMessage(msg)) return false;
  if (msg.id != AIMSG_ITEM_DROPED) return true;
  if (!CheckArgc(msg, 1)) return false;
  CGameObject* item = reinterpret_cast<CGameObject*>(msg.argv[0]);
  if (!m_pOwner->GetOwner() || !item) return true;
  SAILootEntry e;
  e.objectId = static_cast<int32_t>(item->GetObjectId());
  if (item->IsKindOf(&CGameCreature::ms_classType)) {
    const CGameCreature* c = static_cast<CGameCreature*>(item);
    e.x = c->m_position.x;
    e.y = c->m_position.y;
    e.z = c->m_position.z;
  }
  m_lootList.push_back(e);
  ChangeState(&m_stLoot);
  return true;
}

// ---- the guild's pet ----

int32_t CAIGuildPet::GuildEnergy() const {
  CGuild* guild = m_pOwner ? m_pOwner->GetGuild() : nullptr;
  const CGuildPetInfo* pet = guild ? guild->FindPet(m_pOwner->GetNpcResId()) : nullptr;
  return pet ? pet->m_energy : -1;
}

void CAIGuildPet::LetGo() {
  CGameCreature* master = Master();
  if (master) master->RemoveServant(m_pOwner);
  if (m_pOwner && m_pOwner->GetOwner()) m_pOwner->SetOwner(nullptr, true);
}

void CAIGuildPet::IdleUpdate() {
  CAIObject::IdleUpdate();
  if (!m_pOwner || !IsInState(m_stIdle)) return;
  const SNpc* row = Row();
  if (row && AISecondsIn(m_stIdle) > 120 &&
      m_pOwner->GetDistance2D(m_spawnPos[0], m_spawnPos[1]) > static_cast<float>(row->MoveRange)) {
    // Put back by a set-position action, which the viewers see.
    CObjectAction* action = m_pOwner->GetObjectAction();
    if (!action || !action->SetPos(m_spawnPos[0], m_spawnPos[1], 0)) m_pOwner->SetPosition(m_spawnPos[0], m_spawnPos[1]);
  }
  const int32_t energy = GuildEnergy();
  if (energy >= 0 && energy <= GUILD_PET_SLEEP_ENERGY) ChangeState(&m_stSleep);
}

void CAIGuildPet::FollowUpdate() {
  CGameCreature* master = Master();
  const int32_t energy = GuildEnergy();
  if (!master || (energy >= 0 && energy <= GUILD_PET_SLEEP_ENERGY)) {
    ChangeState(&m_stIdle);
    return;
  }
  MatchSpeed();
  const float d = m_pOwner->GetDistance2D(master->m_position.x, master->m_position.y);
  if (d < 30.0f) return;
  if (d > 400.0f || master->GetScene() != m_pOwner->GetScene()) {
    LetGo();
    return;
  }
  EvVector3 p;
  GetBackPoint(master->m_position, master->m_direction, p, 80);
  MoveTo(p.x, p.y);
}

void CAIGuildPet::SleepEnter() { LetGo(); }

void CAIGuildPet::SleepUpdate() {
  if (GuildEnergy() >= GUILD_PET_WAKE_ENERGY) ChangeState(&m_stIdle);
}
