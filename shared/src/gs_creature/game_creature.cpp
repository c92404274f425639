#include "shared/gs_npc/ai_mgr.h"
#include "shared/gs_creature/game_creature.h"

#include <algorithm>
#include <cmath>

#include "base/core/ev_assert.h"
#include "base/math/evm_vertex.h"
#include "cre_internal.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_ai.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_scene/gs_scene.h"

using namespace cre_internal;

bool g_bHealthyPlay = false;
float g_fConvertToBindMoneyRate = 1.0f;

namespace {
const EvClassHandlerEntry kCreatureHandlers[] = {
    {&g_evCreTargetChanged, EV_HANDLER(&CGameCreature::OnTargetChangedEvent)},
    {nullptr, EvEventHandler()},
};

}  // namespace

EV_OBJECT_IMPLEMENT(CGameCreature, CGameObject, 1004, kCreatureHandlers)

CGameCreature::CGameCreature()
    : m_pScene(nullptr),
      m_pModel(nullptr),
      m_byteAfterModel(1),
      m_position(0, 0, 0),
      m_pNextInCell(nullptr),
      m_pPrevInCell(nullptr),
      m_gridX(-1),
      m_gridY(-1),
      m_entryPosition(0, 0, 0),
      m_direction(1, 1, 0),
      m_scale(1.0f),
      m_bFrozen(0),
      m_bForceColor(0),
      m_forceColor{0, 0, 0},
      m_pkMode(0),
      m_bInBattle(0),
      m_valueAfterBattle(0),
      m_elapsed(0),
      m_pMaster(nullptr),
      m_masterId(0),
      m_shownTargetId(0),
      m_instanceSide(255),
      m_pDuelOpponent(nullptr),
      m_duelValue1(0),
      m_duelValue2(0),
      m_duelCentre{0.0f, 0.0f, 0.0f},
      m_orderMark(0),
      m_sceneValue(0),
      m_rideItemSerial(0),
      m_rideValue(0),
      m_rideItemValue(0),
      m_pInteractive(nullptr),
      m_pAi(nullptr),
      m_targetId(0),
      m_bDead(0),
      m_deathTime(0),
      m_reviveTime(0),
      m_valueAfterRevive(0),
      m_bKilledByPlayer(0),
      m_fullFormBytes{0, 0},
      m_lockedPose(0),
      m_pOperator(nullptr),
      m_mpRegRemainder(0),
      m_sequence(0),
      m_shield(0),
      m_bCooldownSwitch(1),
      m_bTalentSwitch(0),
      m_expRate(1.0),
      m_nimbusRate(1.0),
      m_thirdRate(1.0),
      m_factor1(1.0f),
      m_factor2(1.0f),
      m_stallState(0),
      m_stallId(0),
      m_title(0),
      m_gaugeCountdown(0),
      m_airRouteId(0),
      m_airValue(0),
      m_reviveDelay(0),
      m_binderId(0),
      m_counter(0),
      m_pPairList(nullptr),
      m_visibleUserCount(0),
      m_instanceKind(0),
      m_smallPetPutAway(0),
      m_smallPetNpcId(0),
      m_smallPetObjectId(0),
      m_smallPetLevel(0),
      m_smallPetValue(0),
      m_smallPetTargetId(0),
      m_smallPetValues{0, 0},
      m_guildId(0),
      m_bSkillSync(1),
      m_bInWorld(0),
      m_syncDistance(0) {
  m_pBag = new CItemContainer(this);
  m_pEquipments = new CCreatureEquipments(this);
  m_pSoulFlash = new CSoulFlash(this);
  m_pSkills = new CSkillContainer(this);
  m_pObjectAction = new CObjectAction(this);
  m_pObjectAi = new CObjectAi(this);
  for (int32_t& counter : m_specialState) counter = 1;
}

CGameCreature::~CGameCreature() {
  m_bound.clear();
  delete m_pInteractive;
  delete m_pObjectAction;
  delete m_pObjectAi;
  delete m_pSkills;
  delete m_pSoulFlash;
  delete m_pEquipments;
  delete m_pBag;
}

bool CGameCreature::Init(int32_t a, int32_t b) { return CGameObject::Init(a, b); }

void CGameCreature::OnDestroy() {
  if (m_pAi) {
    CAIObject* ai = m_pAi;
    m_pAi = nullptr;
    CAIMgr::DestroyAI(ai);
    m_hateList.clear();
  }
  if (CAIMgr* ais = GetAIMgr()) ais->ForgetOwner(this);
  m_pObjectAi->Clear();
  m_pObjectAction->Shutdown();
  if (m_pScene) {
    CGameScene* scene = m_pScene;
    scene->RemoveObject(this);
    OnLeaveScene(scene);
    m_pScene = nullptr;
  }
  int32_t reason = 0;
  if (const ev_base::EvDictValue* value = GetDict().Find("LeaveWorldReason")) {
    if (value->m_iType == 2)
      reason = value->m_data.i;
    else if (value->m_iType == 3)
      reason = static_cast<int32_t>(value->m_data.i64);
    else if (value->m_iType == 4)
      reason = static_cast<int32_t>(value->m_data.f);
  }
  OnLeaveWorld(reason);
  // A creature may lack any of its containers.
  if (m_pSoulFlash) m_pSoulFlash->OnOwnerDestroy();
  if (m_pEquipments) m_pEquipments->UnequipAll(true, true, 0);
  if (m_pBag) m_pBag->Destroy();
  if (m_pSkills) m_pSkills->Destroy();
  CGsScene::RemoveAllViews(this);
  // A creature left in the list would go on seeing one that is gone.
  if (m_pPairList) EvAssertFailed("headView.Next()==NULL", __FILE__, __LINE__);
}

// ---- timers and tick ----

void CGameCreature::OnTimer(int32_t id) {
  CGameObject::OnTimer(id);
  if (id == CRE_TIMER_REGEN && !m_bDead) {
    bool changed = false;
    SCreData& d = m_data;
    const int32_t maxHp = d.GetMaxHp(), maxMp = d.GetMaxMp();
    if (!(d.m_hp == maxHp && d.m_mp == maxMp)) {
      changed = true;
      const float hpReg = static_cast<float>(CreValue_Calc(d.m_hpReg));
      const float mpReg = static_cast<float>(CreValue_Calc(d.m_mpReg));
      if (m_bInBattle) {
        m_mpRegRemainder += mpReg / 5.0f * 2.0f;
        if (m_mpRegRemainder > 1.0f) {
          const int32_t whole = static_cast<int32_t>(m_mpRegRemainder);
          d.m_mp = std::min(std::max(d.m_mp + whole, 0), maxMp);
          m_mpRegRemainder -= static_cast<float>(whole);
        }
      } else {
        d.m_hp = std::min(std::max(static_cast<int32_t>(hpReg * 2.0f + d.m_hp), 0), maxHp);
        d.m_mp = std::min(std::max(static_cast<int32_t>(mpReg * 2.0f + d.m_mp), 0), maxMp);
      }
    }
    if (!m_bInBattle && d.m_party == 0) {
      if (d.m_energy > d.m_energyStay) {
        d.m_energy = static_cast<uint8_t>(d.m_energy > 4 ? d.m_energy - 4 : 0);
        changed = true;
      } else if (d.m_energy < d.m_energyStay) {
        d.m_energy = d.m_energyStay;
        changed = true;
      }
      d.ClampClassGauge();
    }
    if (d.m_party == 3) {
      if (d.m_energy != 100) {
        d.m_energy = static_cast<uint8_t>(std::min(d.m_energy + 20, 100));
        changed = true;
      }
      if (m_gaugeCountdown != 0) {
        if (m_gaugeCountdown <= 2000) {
          m_gaugeCountdown = 0;
          d.m_points = 0;
        } else {
          m_gaugeCountdown = static_cast<uint16_t>(m_gaugeCountdown - 2000);
        }
      }
    }
    if (changed) NotifyShowAttribChanged(4);
  }
  if (m_pOperator) m_pOperator->OnTimer(this, id);
}

void CGameCreature::Tick(int32_t elapsed) {
  m_elapsed += static_cast<uint32_t>(elapsed);
  if (m_pSkills) m_pSkills->Tick(elapsed);
  m_pObjectAi->Tick(elapsed);
  m_pObjectAction->Tick(static_cast<uint32_t>(elapsed));
  if (m_pOperator) m_pOperator->OnTick(this);
}

// ---- world and scene ----

void CGameCreature::OnEnterWorld() {
  Fire(g_evCreEnterWorld, P(this));
  m_bInWorld = 1;
}

void CGameCreature::OnPostEnterWorld() { Fire(g_evCrePostEnterWorld, P(this)); }

void CGameCreature::OnLeaveWorld(int32_t reason) {
  (void)reason;
  Fire(g_evCreLeaveWorld, P(this));
  m_bInWorld = 0;
}

void CGameCreature::OnEnterScene(CGameScene* scene) { Fire(g_evCreEnterScene, P(this), P(scene)); }

void CGameCreature::OnLeaveScene(CGameScene* scene) {
  if (IsUser()) {
    RemoveFromAllEnemies();
    m_enemies.clear();
  }
  Fire(g_evCreLeaveScene, P(this), P(scene));
}

void CGameCreature::OnMove() { Fire(g_evCreMove, P(this)); }

void CGameCreature::EnterScene(CGameScene* scene, float x, float y, float z) {
  if (m_pScene || !scene) return;
  m_pObjectAction->Set(ACT_Clear, 0);
  m_position = EvVector3(x, y, z);
  m_entryPosition = m_position;
  m_pScene = scene;
  OnEnterScene(scene);
  scene->AddObject(this);
  m_sceneValue = scene->GetSceneValue();
}

void CGameCreature::LeaveScene() {
  if (!m_pScene) return;
  CGameScene* scene = m_pScene;
  scene->RemoveObject(this);
  OnLeaveScene(scene);
  m_pScene = nullptr;
}

bool CGameCreature::SetPosition(float x, float y) { return SetPosition3(x, y, m_position.z); }

bool CGameCreature::SetPosition3(float x, float y, float z) {
  if (!m_pScene) return false;
  m_position = EvVector3(x, y, z);
  m_pScene->OnObjectMoved(this);
  OnMove();
  return true;
}

void CGameCreature::FaceTo(float x, float y) {
  const float dx = x - m_position.x, dy = y - m_position.y;
  // A point too near (or too wild) to take a direction from gives no
  // facing: the creature keeps the one it has.
  EvVector3 facing(dx, dy, 0.0f);
  if (!EvVector3_TryNormalize(facing)) return;
  m_direction = EvVector3(dx, dy, 0.0f);
}

float CGameCreature::GetRadius() const { return m_pModel ? m_pModel->modelRadius * m_scale : 20.0f; }

float CGameCreature::GetDisplayScale() const { return m_scale * (m_pModel ? m_pModel->modelScale[0] : 1.0f); }

float CGameCreature::GetDistance2D(float x, float y) const {
  const float dx = x - m_position.x, dy = y - m_position.y;
  return std::sqrt(dx * dx + dy * dy);
}

void CGameCreature::ToRelative(float x, float y, int16_t* dx, int16_t* dy) const {
  *dx = static_cast<int16_t>(static_cast<int32_t>(x - m_entryPosition.x));
  *dy = static_cast<int16_t>(static_cast<int32_t>(y - m_entryPosition.y));
}

void CGameCreature::FromRelative(int16_t dx, int16_t dy, float* x, float* y) const {
  *x = m_entryPosition.x + dx;
  *y = m_entryPosition.y + dy;
}

uint8_t CGameCreature::NextSequence() {
  if (++m_sequence >= 127) m_sequence = 1;
  return m_sequence;
}

CInteractive* CGameCreature::GetInteractive(bool create) {
  if (!m_pInteractive && create) {
    m_pInteractive = new CInteractive();
    m_pInteractive->SetOwner(this);
  }
  return m_pInteractive;
}

CGameCreature* CGameCreature::GetController() {
  if (GetOwnerId() != 0) {
    CGameCreature* owner = FindWorldCreature(static_cast<uint32_t>(GetOwnerId()));
    return owner ? owner : this;
  }
  CGameCreature* master = FindWorldCreature(static_cast<uint32_t>(m_masterId));
  return master ? master : this;
}

CGameCreature* CGameCreature::GetOwnerOrMaster() {
  if (CGameCreature* owner = GetOwner()) return owner;
  CGameCreature* master = FindWorldCreature(static_cast<uint32_t>(m_masterId));
  return master ? master : this;
}

CGameCreature* CGameCreature::GetTarget() {
  if (!m_targetId || !m_pScene) return nullptr;
  CGameCreature* target = m_pScene->FindCreature(m_targetId);
  if (target && target->IsDead()) {
    m_targetId = 0;
    return nullptr;
  }
  return target;
}

void CGameCreature::SetTarget(CGameCreature* creature) {
  m_targetId = creature ? creature->GetObjectId() : 0;
  if (m_targetId != m_shownTargetId) {
    m_shownTargetId = m_targetId;
    NotifyRareShowAttribChanged(RARE_TITLE);
  }
}

void CGameCreature::OnTargetChangedEvent(int32_t targetId) { m_shownTargetId = targetId; }

// ---- death and revival ----

void CGameCreature::Die(CGameCreature* killer, int32_t kind) {
  if (m_bDead) return;
  UnRide();
  LeaveAir();
  m_pObjectAi->Clear();
  m_pObjectAction->Set(ACT_Clear, 0);
  m_bDead = 1;
  m_deathTime = m_reviveTime = GetServerTime();
  if (killer) {
    if (killer->IsUser() || killer->IsUserPet()) m_bKilledByPlayer = 1;
    m_reviveTime += killer->m_reviveDelay;
    killer->OnKill(this);
  }
  OnDie(killer, kind);
  RemoveFromAllEnemies();
  if (IsUser() || IsUserPet()) m_enemies.clear();
}

bool CGameCreature::CanRevive() { return m_bDead && GetServerTime() >= m_reviveTime; }

void CGameCreature::Revive(CGameCreature* by, int32_t kind) {
  if (!CanRevive()) return;
  m_bDead = 0;
  m_deathTime = m_reviveTime = 0;
  m_valueAfterRevive = 0;
  m_bKilledByPlayer = 0;
  OnRevive(by, kind);
  m_data.m_hp = m_data.GetMaxHp() / 2;
  m_data.UpdateMaxHp();
  NotifyShowAttribChanged(4);
}

// ---- notifications ----

void CGameCreature::StatDamageDealt(CGameCreature*, int32_t, int32_t) {}
void CGameCreature::StatHealDealt(CGameCreature*, int32_t, int32_t) {}
void CGameCreature::StatDamageTaken(int32_t) {}
void CGameCreature::StatHealTaken(int32_t, int32_t) {}
void CGameCreature::OnAttack(CGameCreature* target) { Fire(g_evCreAttack, P(this), P(target)); }
void CGameCreature::OnDie(CGameCreature* killer, int32_t kind) { Fire(g_evCreDie, P(this), P(killer), C(kind)); }
void CGameCreature::OnRevive(CGameCreature* by, int32_t kind) { Fire(g_evCreRevive, P(this), P(by), C(kind)); }
void CGameCreature::OnKill(CGameCreature* victim) { Fire(g_evCreKill, P(this), P(victim)); }
void CGameCreature::OnRecvDamage(CGameCreature* attacker, int32_t amount) {
  Fire(g_evCreRecvDamage, P(this), P(attacker), I(amount));
}
void CGameCreature::OnRecvHp(CGameCreature* healer, int32_t amount, float rate) {
  Fire(g_evCreRecvHp, P(this), P(healer), I(amount), F(rate));
}
void CGameCreature::OnPkModeChanged() { Fire(g_evCrePkModeChanged, P(this)); }
void CGameCreature::OnLevelUp() {
  m_data.Recompute();
  Fire(g_evCreLevelUp, P(this));
}
void CGameCreature::OnGodLevelUp() { Fire(g_evCreGodLevelUp, P(this)); }
bool CGameCreature::CanInteract(CGameCreature*) { return false; }
void CGameCreature::OnActionBegin(CAction* action) { Fire(g_evCreActionBegin, P(this), P(action)); }
void CGameCreature::OnActionChange(CAction* action) { Fire(g_evCreActionChange, P(this), P(action)); }
void CGameCreature::OnActionEnd(CAction* action) { Fire(g_evCreActionEnd, P(this), P(action)); }
void CGameCreature::OnMoveToFailed(int32_t, int32_t, int32_t, int32_t) {}

void CGameCreature::NotifyShowAttribChanged(int kind) {
  Fire(g_evCreShowAttribChanged, P(this), C(kind));
}
void CGameCreature::NotifyRareShowAttribChanged(int32_t bits) {
  Fire(g_evCreRareShowAttribChanged, P(this), I(bits));
}
void CGameCreature::NotifyForceColorChanged() { Fire(g_evCreForceColorChanged, P(this)); }
