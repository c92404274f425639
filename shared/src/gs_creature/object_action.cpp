#include "shared/gs_creature/object_action.h"

#include "base/core/ev_assert.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_mem_packet.h"
#include "cre_internal.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_skill/gs_skill.h"

using namespace cre_internal;

namespace {

template <class T>
CAction* MakeChunk() {
  // Chunks live as long as the program: actions are never freed one by one.
  T* chunk = new T[ActionPool::CHUNK];
  for (int i = 0; i < ActionPool::CHUNK - 1; ++i) chunk[i].m_pNextFree = &chunk[i + 1];
  chunk[ActionPool::CHUNK - 1].m_pNextFree = nullptr;
  return chunk;
}

typedef CAction* (*ChunkMaker)();
const ChunkMaker kMakers[ACT_Max] = {
    nullptr,
    &MakeChunk<CActionSoulFlashPractice>,
    &MakeChunk<CActionSit>,
    &MakeChunk<CActionPlayPose>,
    &MakeChunk<CActionPrePose>,
    &MakeChunk<CActionLead>,
    &MakeChunk<CActionClear>,
    &MakeChunk<CActionMoveTo>,
    &MakeChunk<CActionSetPos>,
    &MakeChunk<CActionMelee>,
    &MakeChunk<CActionRange>,
    &MakeChunk<CActionBeatenDown>,
    &MakeChunk<CActionAir>,
    &MakeChunk<CActionSoulFlashBirth>,
};

bool ValidKind(int kind) { return kind > ACT_None && kind < ACT_Max; }

}  // namespace

// ---- pools ----

ActionPool* ActionPool::Of(int kind) {
  static ActionPool* pools[ACT_Max] = {};
  if (!ValidKind(kind)) return nullptr;
  if (!pools[kind]) pools[kind] = new ActionPool(kind);
  return pools[kind];
}

CAction* ActionPool::NewChunk() {
  CAction* first = kMakers[m_kind]();
  m_capacity += CHUNK;
  return first;
}

CAction* ActionPool::Take() {
  if (!m_pFree) m_pFree = NewChunk();
  CAction* action = m_pFree;
  m_pFree = action->m_pNextFree;
  action->m_pNextFree = nullptr;
  ++m_inUse;
  return action;
}

void ActionPool::Give(CAction* action) {
  action->Release();
  action->m_pNextFree = m_pFree;
  m_pFree = action;
  --m_inUse;
}

bool CObjectAction_StaticInit() {
  for (int kind = ACT_None + 1; kind < ACT_Max; ++kind)
    if (!ActionPool::Of(kind)) return false;
  return true;
}

// ---- the slot ----

CObjectAction::CObjectAction(CGameCreature* creature)
    : m_pGameCre(creature), m_pAction(nullptr), m_pPending(nullptr), m_pendingTime(0) {
  if (!creature) EvAssertFailed("pGameCre", __FILE__, __LINE__);
  m_deleted.reserve(24);
}

CObjectAction::~CObjectAction() {
  // A creature deleted without Shutdown still returns what it holds.
  if (m_pAction) GiveBack(m_pAction);
  for (CAction* action : m_deleted) GiveBack(action);
  if (m_pPending) GiveBack(m_pPending);
}

void CObjectAction::GiveBack(CAction* action) {
  if (ActionPool* pool = ActionPool::Of(action->m_nKind)) pool->Give(action);
}

CAction* CObjectAction::_CreateAction(int kind, uint8_t serial) {
  if (!ValidKind(kind)) {
    CreLogProcessError("(eActID > ACT_None) && (eActID < ACT_Max)", __LINE__,
                       "CObjectAction::_CreateAction");
    return nullptr;
  }
  CAction* action = ActionPool::Of(kind)->Take();
  if (!action) EvAssertFailed("pRetNewAction", __FILE__, __LINE__);
  action->Init(static_cast<uint8_t>(kind), serial ? serial : m_pGameCre->NextSequence());
  action->m_pOwner = this;
  action->m_bAlive = true;
  action->m_bStarted = false;
  return action;
}

CAction* CObjectAction::_SetAction(CAction* action) {
  static const char* const kName = "CObjectAction::_SetAction";
  if (!action) {
    CreLogProcessError("pNewAction", __LINE__, kName);
    return nullptr;
  }
  const int kind = action->m_nKind;
  if (!ValidKind(kind)) {
    CreLogProcessError("(eNewActID > ACT_None) && (eNewActID < ACT_Max)", __LINE__, kName);
    return nullptr;
  }
  const int current = m_pAction ? static_cast<int>(m_pAction->m_nKind) : static_cast<int>(ACT_None);
  bool accept = true;
  if (m_pGameCre->IsDead() && kind != ACT_BeatenDown && kind != ACT_SetPos) accept = false;
  if (accept && m_pGameCre->IsRide() && kind != ACT_Clear && kind != ACT_MoveTo && kind != ACT_SetPos)
    accept = false;
  if (accept && ActionPriority(current) > ActionPriority(kind)) accept = false;
  if (accept) {
    switch (kind) {
      case ACT_Sit:
        if (current == ACT_SoulFlashPractice || current == ACT_Sit || current == ACT_Air ||
            m_pGameCre->m_bInBattle)
          accept = false;
        break;
      case ACT_Clear: accept = current != ACT_Clear; break;
      case ACT_MoveTo: accept = m_pGameCre->IsStateOn(SS_MOVE); break;
      case ACT_BeatenDown: accept = current != ACT_BeatenDown; break;
      default: break;
    }
  }
  if (!accept) {
    GiveBack(action);
    return nullptr;
  }
  if (m_pAction) {
    action->m_nPrevKind = current;
    DeleteAction(m_pAction, action);
    m_pAction = nullptr;
    m_pGameCre->DecCounter();
  }
  m_pAction = action;
  m_pGameCre->IncCounter();
  return action;
}

CAction* CObjectAction::Set(int kind, uint8_t serial) {
  CAction* action = _CreateAction(kind, serial);
  if (!action) {
    CreLogProcessError("pRetNewAction", __LINE__, "CObjectAction::Set");
    return nullptr;
  }
  return _SetAction(action);
}

CActionMoveTo* CObjectAction::SetMoveTo(float x, float y, uint8_t serial) {
  CActionMoveTo* action = static_cast<CActionMoveTo*>(Set(ACT_MoveTo, serial));
  if (action) {
    action->m_targetX = x;
    action->m_targetY = y;
  }
  return action;
}

CActionAir* CObjectAction::SetAir(uint16_t routeId, uint16_t value, uint8_t serial) {
  CActionAir* action = static_cast<CActionAir*>(Set(ACT_Air, serial));
  if (action) {
    action->m_routeId = routeId;
    action->m_value = value;
    action->m_pointIndex = 1;
  }
  return action;
}

CActionPlayPose* CObjectAction::SetPlayPose(uint16_t poseId, uint8_t hold, uint8_t serial) {
  CActionPlayPose* action = static_cast<CActionPlayPose*>(Set(ACT_PlayPose, serial));
  if (action) {
    action->m_poseId = poseId;
    action->m_hold = hold;
  }
  return action;
}

CActionSetPos* CObjectAction::SetPos(float x, float y, uint8_t serial) {
  CActionSetPos* action = static_cast<CActionSetPos*>(Set(ACT_SetPos, serial));
  if (action) {
    action->m_x = x;
    action->m_y = y;
  }
  return action;
}

void CObjectAction::DeleteAction(CAction* action, CAction* replacement) {
  if (!action) EvAssertFailed("pAction", __FILE__, __LINE__);
  if (action->m_bDeleted) {
    if (ev_base::EvLog* log = RootLog())
      log->Error("The action %c has been deleted twice.\r\n", action->m_nKind);
    return;
  }
  CGameCreature* cre = m_pGameCre;
  switch (action->m_nKind) {
    case ACT_Sit:
      if (action->m_bStarted) {
        cre->m_data.m_hpReg.percent = static_cast<int16_t>(cre->m_data.m_hpReg.percent - 100);
        cre->m_data.m_mpReg.percent = static_cast<int16_t>(cre->m_data.m_mpReg.percent - 100);
      }
      break;
    case ACT_SetPos:
      if (!action->m_bStarted) {
        CActionSetPos* setPos = static_cast<CActionSetPos*>(action);
        cre->SetPosition(setPos->m_x, setPos->m_y);
      }
      break;
    case ACT_Melee: {
      CActionMelee* melee = static_cast<CActionMelee*>(action);
      if (melee->m_moveMode != 0 && !melee->m_arrived) {
        cre->FaceTo(melee->m_targetX, melee->m_targetY);
        cre->SetPosition(melee->m_targetX, melee->m_targetY);
      }
      break;
    }
    default: break;
  }
  action->m_nNextKind = replacement ? replacement->m_nKind : 0;
  cre->OnActionEnd(action);
  action->m_bAlive = false;
  action->m_bDeleted = true;
  m_deleted.push_back(action);
}

void CObjectAction::Tick(uint32_t dt) {
  CAction* action = m_pAction;
  if (!action) return;
  if (!action->m_bStarted) _ActionInit(action);
  _ActionTick(action, dt);
  if (!action->m_bAlive && action == m_pAction) {
    DeleteAction(action, nullptr);
    m_pAction = nullptr;
    m_pGameCre->DecCounter();
  }
  for (CAction* deleted : m_deleted) GiveBack(deleted);
  m_deleted.clear();
  if (m_pPending && EvNowTick > m_pendingTime + PENDING_DELAY) {
    CAction* pending = m_pPending;
    m_pPending = nullptr;
    _SetAction(pending);
  }
}

void CObjectAction::Shutdown() {
  if (m_pAction) {
    DeleteAction(m_pAction, nullptr);
    m_pAction = nullptr;
  }
  m_pGameCre->DecCounter();
  for (CAction* deleted : m_deleted) GiveBack(deleted);
  m_deleted.clear();
  if (m_pPending) GiveBack(m_pPending);
  m_pPending = nullptr;
  m_pendingTime = EvNowTick;
}

int CObjectAction::GetActionType() const { return m_pAction ? static_cast<int>(m_pAction->m_nKind) : static_cast<int>(ACT_None); }

void CObjectAction::SetPending(CAction* action) {
  if (m_pPending) GiveBack(m_pPending);
  m_pPending = action;
  m_pendingTime = EvNowTick;
}

void CObjectAction::FlushPending() {
  if (m_pPending) {
    CAction* pending = m_pPending;
    m_pPending = nullptr;
    _SetAction(pending);
  }
  if (m_pAction) m_pAction->m_bFlushed = true;
}

void CObjectAction::ApplyPendingBeatenDown(int32_t sourceId) {
  if (!m_pPending || m_pPending->m_nKind != ACT_BeatenDown) return;
  if (static_cast<CActionBeatenDown*>(m_pPending)->m_sourceId != sourceId) return;
  CAction* pending = m_pPending;
  m_pPending = nullptr;
  _SetAction(pending);
}

bool CObjectAction::Serialize(ev_base::EvMemPacket* packet) {
  static const char* const kName = "CObjectAction::Serialize";
  if (!packet) {
    CreLogProcessError("pPacket", __LINE__, kName);
    return false;
  }
  if (packet->GetMode() != ev_base::EvMemPacket::MODE_READ) {
    uint8_t kind = static_cast<uint8_t>(GetActionType());
    packet->SerializeValue(kind);
    if (kind && !m_pAction->Serialize(packet)) {
      CreLogProcessError("nRetCode", __LINE__, kName);
      return false;
    }
    if (packet->IsError()) {
      CreLogProcessError("!(pPacket->IsError())", __LINE__, kName);
      return false;
    }
    return true;
  }
  uint8_t kind = 0;
  packet->SerializeValue(kind);
  if (packet->IsError()) {
    CreLogProcessError("!(pPacket->IsError())", __LINE__, kName);
    return false;
  }
  if (kind == ACT_None) return true;
  CAction* action = _CreateAction(kind, 0);
  if (!action) {
    CreLogProcessError("pAction", __LINE__, kName);
    return false;
  }
  if (!action->Serialize(packet)) {
    GiveBack(action);
    CreLogProcessError("nRetCode", __LINE__, kName);
    return false;
  }
  if (kind == ACT_BeatenDown)
    SetPending(action);
  else
    _SetAction(action);
  return true;
}

bool CreSetPosition(CGameCreature* creature, float x, float y, bool clear) {
  if (!creature) return false;
  if (clear) creature->GetObjectAction()->Set(ACT_Clear, 0);
  creature->SetPosition(x, y);
  Fire(g_evCreatureSetPosition, P(creature), F(x), F(y), I(clear ? 1 : 0));
  return true;
}

// ---- begin and advance ----

void CObjectAction::_ActionInit(CAction* action) {
  static const char* const kName = "CObjectAction::_ActionInit";
  if (!action) EvAssertFailed("pAction", __FILE__, __LINE__);
  CGameCreature* cre = m_pGameCre;
  cre->OnActionBegin(action);
  bool ok = true;
  if (action->m_bAlive) {
    switch (action->m_nKind) {
      case ACT_SoulFlashPractice:
      case ACT_PlayPose:
      case ACT_Clear:
      case ACT_SoulFlashBirth:
        break;
      case ACT_Sit:
        cre->m_data.m_hpReg.percent = static_cast<int16_t>(cre->m_data.m_hpReg.percent + 100);
        cre->m_data.m_mpReg.percent = static_cast<int16_t>(cre->m_data.m_mpReg.percent + 100);
        break;
      case ACT_PrePose: {
        CActionPrePose* pre = static_cast<CActionPrePose*>(action);
        if (pre->m_targetId) {
          if (CGameCreature* target = FindWorldCreature(static_cast<uint32_t>(pre->m_targetId)))
            cre->FaceTo(target->m_position.x, target->m_position.y);
        } else if (pre->m_targetX != 0 || pre->m_targetY != 0) {
          cre->FaceTo(pre->m_targetX, pre->m_targetY);
        }
        break;
      }
      case ACT_Lead:
      case ACT_Melee:
      case ACT_Range: {
        CActionRelease* release = static_cast<CActionRelease*>(action);
        if (release->m_sourceKind == RELEASE_SOURCE_SKILL) {
          const CSkillClass* skill = GetGsSkill()->GetSkillClass(release->m_sourceId);
          if (skill) release->m_pReleaseParam = &skill->Release;
        }
        else if (release->m_sourceKind == RELEASE_SOURCE_ITEM) {
          const CItemClass* itemClass = GetGsItem()->FindItemClass(static_cast<uint32_t>(release->m_sourceId));
          if (itemClass) release->m_pReleaseParam = &itemClass->m_ReleaseParam;
        }
        if (!release->m_pReleaseParam) {
          CreLogProcessError("pActionRelease->m_pReleaseParam", __LINE__, kName);
          ok = false;
          break;
        }
        release->m_nDuration = static_cast<uint32_t>(release->m_pReleaseParam->PoseTime);
        if (release->m_targetX != 0 || release->m_targetY != 0) {
          const SNpc* npc = cre->IsNpc() ? cre->GetNpcRes() : nullptr;
          if (!(npc && npc->NotMove)) cre->FaceTo(release->m_targetX, release->m_targetY);
        }
        if (action->m_nKind == ACT_Melee) {
          CActionMelee* melee = static_cast<CActionMelee*>(action);
          const SSkillPresentParam* present =
              release->m_pReleaseParam->FindGraphParam(release->m_sourceId, cre->GetWeaponType(), cre->m_data.m_sex);
          const int32_t param2 = present ? present->graph_Param2 : 0;
          if (param2 == 0) {
            melee->m_moveMode = 0;
            melee->m_arrived = 1;
          } else if (param2 == 6) {
            melee->m_moveMode = 1;
          } else if (param2 == 7) {
            melee->m_moveMode = 2;
          } else {
            if (ev_base::EvLog* log = RootLog())
              log->Error("skill %d weapon %d param2 %d\n", release->m_sourceId, cre->GetWeaponType(), param2);
            CreLogProcessError("false", __LINE__, kName);
            ok = false;
          }
        }
        break;
      }
      case ACT_MoveTo: ok = MoveTo_Begin(cre, static_cast<CActionMoveTo*>(action)); break;
      case ACT_BeatenDown: ok = BeatenDown_Begin(cre, static_cast<CActionBeatenDown*>(action)); break;
      case ACT_Air: ok = Air_Begin(cre, static_cast<CActionAir*>(action)); break;
      case ACT_SetPos: {
        CActionSetPos* setPos = static_cast<CActionSetPos*>(action);
        cre->SetPosition(setPos->m_x, setPos->m_y);
        break;
      }
      default:
        CreLogProcessError("false", __LINE__, kName);
        ok = false;
        break;
    }
  }
  action->m_bStarted = true;
  if (!ok) action->m_bAlive = false;
}

void CObjectAction::_ActionTick(CAction* action, uint32_t dt) {
  if (!action) EvAssertFailed("pAction", __FILE__, __LINE__);
  if (!action->m_bAlive) return;
  CGameCreature* cre = m_pGameCre;
  action->m_nElapsed += dt;
  switch (action->m_nKind) {
    case ACT_SoulFlashPractice:
    case ACT_Sit:
    case ACT_Lead:
    case ACT_SoulFlashBirth:
      break;
    case ACT_PlayPose:
      if (!static_cast<CActionPlayPose*>(action)->m_hold && action->m_nElapsed >= action->m_nDuration)
        action->m_bAlive = false;
      break;
    case ACT_Clear:
    case ACT_Range:
      if (action->m_nElapsed >= action->m_nDuration) action->m_bAlive = false;
      break;
    case ACT_PrePose: {
      CActionPrePose* pre = static_cast<CActionPrePose*>(action);
      if (pre->m_targetId && pre->m_nElapsed > 512) {
        pre->m_nElapsed = 0;
        if (CGameCreature* target = FindWorldCreature(static_cast<uint32_t>(pre->m_targetId)))
          cre->FaceTo(target->m_position.x, target->m_position.y);
      }
      break;
    }
    case ACT_MoveTo:
      if (!MoveTo_Tick(cre, static_cast<CActionMoveTo*>(action), dt)) action->m_bAlive = false;
      break;
    case ACT_SetPos: SetPos_Tick(cre, static_cast<CActionSetPos*>(action)); break;
    case ACT_Melee:
      if (!Melee_Tick(cre, static_cast<CActionMelee*>(action), dt)) action->m_bAlive = false;
      break;
    case ACT_BeatenDown: BeatenDown_Tick(cre, static_cast<CActionBeatenDown*>(action), dt); break;
    case ACT_Air:
      if (!Air_Tick(cre, static_cast<CActionAir*>(action), dt)) action->m_bAlive = false;
      break;
    default: EvAssertFailed("NULL", __FILE__, __LINE__);
  }
}
