// Money, experience, nimbus, special states, looks, stall, binding, flight,
// riding, master and servants, and the sync distance of a creature.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/core/ev_assert.h"
#include "base/data/ev_ini.h"
#include "cre_internal.h"
#include "shared/gs_ectype/gs_ectype.h"
#include "shared/gs_npc/ai_mgr.h"
#include "shared/gs_npc/gs_npc_pet.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_ai.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_task/traffic_manager.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_scene/gs_scene.h"
#include "shared/gs_scene/view_pair.h"
#include "shared/misc/gs_localize.h"

using namespace cre_internal;

namespace {
// The flight buff a creature carries while it flies a travel route.
constexpr int32_t kFlightBuff = 113;

// The fatigue rule: false when the gain is dropped, else the amount to use.
bool ApplyFatigue(const CGameCreature* cre, int32_t* amount) {
  if (!g_bHealthyPlay || !cre->IsUser()) return true;
  const int32_t state = cre->GetHealthyState();
  if (state == 0) return true;
  if (*amount <= 0 || state == 2) return false;
  if (state == 1) *amount /= 2;
  return true;
}

double PositiveRate(double rate) { return rate > 0 ? rate : 0; }

}  // namespace

void CreRules_ReadGameSpecial(ev_base::EvIni& ini) {
  uint8_t healthy = 0;
  g_bHealthyPlay = ini.GetInt("game", "HealthyPlay", healthy) && healthy != 0;
  float rate = 1.0f;
  if (!ini.GetFloat("game", "ConvertToBindMoneyRate", rate) || !(rate >= 1.0f)) rate = 1.0f;
  g_fConvertToBindMoneyRate = std::min(rate, 1.5f);
}

void CreRules_ReadClientConfig(ev_base::EvIni& ini) {
  float rate = 1.0f;
  if (!ini.GetFloat("game", "NimbusMaxRate", rate)) rate = 1.0f;
  g_fNimbusMaxRate = rate;
}

// ---- money ----

uint32_t CGameCreature::GetMoney(int kind) const {
  switch (kind) {
    case MONEY_KIND_BOUND: return static_cast<uint32_t>(m_data.m_bindMoney);
    case MONEY_KIND_UNBOUND: return static_cast<uint32_t>(m_data.m_money - m_data.m_bindMoney);
    case MONEY_KIND_TOTAL: return static_cast<uint32_t>(m_data.m_money);
    default: return 0;
  }
}

void CGameCreature::AddMoney(int32_t amount, int32_t reason, int32_t source, int kind) {
  if (source == 0 && !ApplyFatigue(this, &amount)) return;
  if (amount <= 0 || amount > kMoneyCap) return;
  // 64-bit sums: a total near the cap plus an amount near it must not wrap.
  if (kind == MONEY_KIND_BOUND) {
    const int64_t room = static_cast<int64_t>(kMoneyCap) - m_data.m_money;
    if (amount > room) amount = static_cast<int32_t>(room < 0 ? 0 : room);
    m_data.m_bindMoney += amount;
  }
  m_data.m_money = static_cast<int32_t>(
      std::min<int64_t>(static_cast<int64_t>(m_data.m_money) + amount, kMoneyCap));
  Fire(g_evMoneyChange, P(this), I(amount), I(reason), I(source));
}

int32_t CGameCreature::DecMoney(int32_t amount, int32_t reason, int32_t source, int kind) {
  if (amount <= 0) return 0;
  SCreData& d = m_data;
  if (amount > d.m_money) amount = d.m_money;
  if (kind == MONEY_KIND_BOUND) {
    if (amount > d.m_bindMoney) amount = d.m_bindMoney;
    d.m_bindMoney -= amount;
  } else if (kind == MONEY_KIND_UNBOUND) {
    const int32_t unbound = d.m_money - d.m_bindMoney;
    if (amount > unbound) amount = unbound;
  } else if (kind == MONEY_KIND_TOTAL) {
    d.m_bindMoney = std::max(d.m_bindMoney - amount, 0);
  }
  if (amount < 0) amount = 0;
  d.m_money -= amount;
  Fire(g_evMoneyChange, P(this), I(-amount), I(reason), I(source));
  return amount;
}

int32_t CGameCreature::ConvertMoney(int32_t amount, int mode) {
  if (amount <= 0 || mode != 1) return 0;
  SCreData& d = m_data;
  const int32_t unbound = d.m_money - d.m_bindMoney;
  if (amount > unbound) amount = unbound;
  if (amount <= 0) return 0;
  const int32_t gained = static_cast<int32_t>(amount * static_cast<double>(g_fConvertToBindMoneyRate));
  const int64_t total = static_cast<int64_t>(d.m_money) - amount + gained;
  if (total > kMoneyCap) return 0;
  d.m_money = static_cast<int32_t>(total);
  d.m_bindMoney += gained;
  return gained;
}

// ---- experience and nimbus ----

void CGameCreature::AddExp(int32_t amount, bool raw) {
  if (!CanGainExp(amount)) return;
  if (!raw) amount = static_cast<int32_t>(PositiveRate(m_expRate) * amount);
  if (!ApplyFatigue(this, &amount)) return;
  if (amount <= 0) return;
  m_data.m_exp += amount;
  Fire(g_evExpChange, P(this), I(amount));
  for (;;) {
    const SExpInfo* row = GetExpRes(m_data.m_level);
    if (!row || static_cast<uint32_t>(m_data.m_exp) < static_cast<uint32_t>(row->exp)) break;
    // Levels stop at 99 whatever rows the table holds beyond it.
    if (m_data.m_level >= MAX_CRE_LEVEL - 1) break;
    ++m_data.m_level;
    m_data.m_exp -= row->exp;
    OnLevelUp();
    m_data.FillHpMp();
  }
}

int32_t CGameCreature::DecExp(int32_t amount) {
  if (amount > m_data.m_exp) amount = m_data.m_exp;
  if (amount <= 0) return 0;
  m_data.m_exp -= amount;
  Fire(g_evExpChange, P(this), I(-amount));
  return amount;
}

void CGameCreature::AddNimbus(int32_t amount, bool raw) {
  if (!raw) amount = static_cast<int32_t>(PositiveRate(m_nimbusRate) * amount);
  if (amount <= 0) return;
  m_data.m_nimbus += amount;
  Fire(g_evNimbusChange, P(this), I(amount));
  const int32_t max = GetMaxNimbus(m_data.m_level);
  if (m_data.m_nimbus > max) m_data.m_nimbus = max;
}

int32_t CGameCreature::DecNimbus(int32_t amount) {
  if (amount > m_data.m_nimbus) amount = m_data.m_nimbus;
  if (amount <= 0) return 0;
  m_data.m_nimbus -= amount;
  Fire(g_evNimbusChange, P(this), I(-amount));
  return amount;
}

// ---- special states ----

void CGameCreature::ChangeSpecialState(int index, bool add, bool notify) {
  if (index < 0 || index >= SPECIAL_STATE_COUNT) return;
  int32_t& counter = m_specialState[index];
  if (add) {
    if (counter > 0) return;
    if (++counter == 1) OnSpecialStateChanged(index, true, notify);
  } else {
    if (counter-- == 1) OnSpecialStateChanged(index, false, notify);
  }
}

void CGameCreature::ResetSpecialState(int index) {
  if (index >= 0 && index < SPECIAL_STATE_COUNT) m_specialState[index] = 1;
}

uint32_t CGameCreature::GetSpecialStateBits() const {
  uint32_t bits = 0;
  for (int i = 0; i < SPECIAL_STATE_COUNT; ++i)
    if (m_specialState[i] > 0) bits |= 1u << i;
  return bits;
}

void CGameCreature::SetSpecialStateBits(uint32_t bits) {
  for (int i = 0; i < SPECIAL_STATE_COUNT; ++i) m_specialState[i] = (bits >> i) & 1;
  if (!IsStateOn(SS_MOVE) && m_pObjectAction->GetActionType() == ACT_MoveTo && !m_bFrozen)
    m_pObjectAction->Set(ACT_Clear, 0);
}

void CGameCreature::OnSpecialStateChanged(int index, bool on, bool notify) {
  if (notify && (index == 1 || index == 2 || (index >= 4 && index <= 7)))
    Fire(g_evSpecialStateChanged, P(this));
  if (index == SS_MOVE && !on && m_pObjectAction->GetActionType() == ACT_MoveTo && !m_bFrozen)
    m_pObjectAction->Set(ACT_Clear, 0);
}

// ---- looks and marks ----

bool CGameCreature::SetModel(int modelId) {
  if (m_pModel && m_pModel->id == modelId) return true;
  m_pObjectAction->Set(ACT_Clear, 0);
  const SModel* model = GetModelRes(modelId);
  if (!model) {
    if (ev_base::EvLog* log = RootLog())
      log->Error("The creature %s want to set a model %d that lost!\n", m_data.m_name.c_str(), modelId);
    return false;
  }
  const bool had = m_pModel != nullptr;
  m_pModel = model;
  if (had) Fire(g_evCreModelChanged, P(this));
  return true;
}

// The looks and marks below change nothing for a value they already hold: a
// second freeze or order mark must not stack another state removal that one
// thaw or clearing would then leave in place.
void CGameCreature::SetScale(float scale, bool notify) {
  if (scale == m_scale) return;
  m_scale = scale;
  if (notify) Fire(g_evCreScaleChanged, P(this));
}

void CGameCreature::SetFrozen(bool on, bool notify) {
  if ((m_bFrozen != 0) == on) return;
  m_bFrozen = on ? 1 : 0;
  ChangeSpecialState(SS_MOVE, !on, notify);
  ChangeSpecialState(SS_ATTACK, !on, notify);
  if (notify) Fire(g_evCreFreezeChanged, P(this));
}

void CGameCreature::SetForceColor(bool on, const float (&colour)[3], bool notify) {
  m_bForceColor = on ? 1 : 0;
  for (int i = 0; i < 3; ++i) m_forceColor[i] = colour[i];
  if (notify) NotifyForceColorChanged();
}

void CGameCreature::SetTitle(uint16_t title) {
  if (title == m_title) return;
  m_title = title;
  Fire(g_evCreTitleChanged, P(this));
  NotifyRareShowAttribChanged(RARE_TITLE);
}

void CGameCreature::LockPose(uint16_t poseId) {
  if (poseId == m_lockedPose) return;
  m_lockedPose = poseId;
  NotifyRareShowAttribChanged(RARE_TITLE);
}

void CGameCreature::SetOrderMark(int32_t value) {
  if (value == m_orderMark) return;
  m_orderMark = value;
  if (value != 0) {
    ChangeSpecialState(SS_ATTACK, false, true);
    ChangeSpecialState(SS_USE_ITEM, false, true);
  } else {
    if (m_specialState[SS_ATTACK] < 1) ChangeSpecialState(SS_ATTACK, true, true);
    if (m_specialState[SS_USE_ITEM] < 1) ChangeSpecialState(SS_USE_ITEM, true, true);
  }
  NotifyRareShowAttribChanged(RARE_ORDER_MARK);
}

void CGameCreature::SetPkMode(int32_t mode) {
  if (mode == m_pkMode) return;
  m_pkMode = mode;
  OnPkModeChanged();
}

bool CGameCreature::IsInNonDungeonEctype() const {
  const SEctypeInfo* info = GetEctypeInfo(m_instanceKind);
  return info && info->m_type != ECTYPE_TYPE_DUNGEON;
}

bool CGameCreature::IsInDungeonEctype() const {
  const SEctypeInfo* info = GetEctypeInfo(m_instanceKind);
  return info && info->m_type == ECTYPE_TYPE_DUNGEON;
}

float CGameCreature::GetMoveSpeed() const {
  const int32_t speed = CreValue_Calc(m_data.m_moveSpeed);
  return static_cast<float>(speed < 0 ? 0 : speed) / 1000.0f;
}

CItemInstance* CGameCreature::GetWeapon() { return m_pEquipments ? m_pEquipments->GetEquip(0) : nullptr; }

int32_t CGameCreature::GetWeaponType() { return m_pEquipments ? m_pEquipments->GetWeaponType() : 0; }

int32_t CGameCreature::GetWeaponLevel() {
  CItemInstance* weapon = GetWeapon();
  if (!weapon) return m_data.m_level;
  return std::min(weapon->GetItemLevel(), m_pEquipments->GetEquipLevel(0));
}

int32_t CGameCreature::GetNormalAttackSkill() {
  if (m_pEquipments) return m_pEquipments->GetNormalAttackSkill();
  if (IsUser()) {
    if (m_data.m_party >= MAX_PARTY || m_data.m_sex >= MAX_SEX) return 0;
    const SActor* actor = GetActorRes(static_cast<int8_t>(m_data.m_party), static_cast<int8_t>(m_data.m_sex));
    return actor ? actor->noWeaponSkill : 0;
  }
  const SNpc* row = GetNpcRes();
  return row ? row->DefaultAttack : 0;
}

// ---- stall and binding ----

void CGameCreature::SetStallState(bool on) {
  m_stallState = on ? 1 : 0;
  for (int index : {SS_ATTACK, SS_MOVE, SS_TRANSFER}) {
    if (on)
      ChangeSpecialState(index, false, true);
    else if (m_specialState[index] < 1)
      ChangeSpecialState(index, true, true);
  }
  Fire(g_evCreStallStateChanged, P(this));
}

void CGameCreature::SetStallSlogan(const char* text) {
  const std::string value = text ? text : "";
  if (value == m_stallSlogan) return;
  m_stallSlogan = value;
  Fire(g_evCreStallSloganChanged, P(this));
}

void CGameCreature::SetBinder(int32_t binderId) {
  CGameWorld* world = GetGameWorld();
  if (world && m_binderId)
    if (CGameCreature* old = world->FindCreature(static_cast<uint32_t>(m_binderId)))
      old->m_bound.erase(GetObjectId());
  if (world && binderId)
    if (CGameCreature* binder = world->FindCreature(static_cast<uint32_t>(binderId)))
      binder->m_bound.insert(GetObjectId());
  m_binderId = binderId;
  Fire(g_evCreSetBinder, P(this));
}

// ---- flight ----

bool CGameCreature::EnterAir(uint16_t routeId, uint16_t value, bool notify) {
  UnRide();
  if (!IsStateOn(SS_TRANSFER)) {
    if (IsUser() && m_stallState && notify) SendSysMsg(LanFind("msg_stall_notbe_transfer"));
    return false;
  }
  if (IsRide() || m_bDead || !IsStateOn(SS_ATTACK) || !IsStateOn(SS_RIDE) ||
      !HasAirRider(value))
    return false;
  if (IsUser() && notify) {
    if (CGameSystemPet* pets = GetGameSystemPet()) pets->RecallPetBeforeFlight(this);
    ReleaseServants();
  }
  if (routeId) {
    const std::vector<EvVector3>* path = FindAirPathPoints(routeId);
    if (!path || path->size() < 2) return false;
    const EvVector3& first = (*path)[0];
    SetPosition3(first.x, first.y, first.z);
  }
  m_airRouteId = routeId;
  m_airValue = value;
  m_pObjectAi->Clear();
  if (CActionAir* air = m_pObjectAction->SetAir(routeId, value, 0)) air->m_straight = notify ? 1 : 0;
  Fire(g_evCreEnterAir, P(this));
  NotifyRareShowAttribChanged(RARE_FLIGHT);
  if (m_pSkills) m_pSkills->AddBuffById(kFlightBuff, 1, this, 0, 0, 0, 0);
  SetTimer(CRE_TIMER_AIR, 1000);
  return true;
}

bool CGameCreature::LeaveAir() {
  if (m_airRouteId == 0 && m_airValue == 0) return false;
  if (m_airRouteId) {
    const std::vector<EvVector3>* path = FindAirPathPoints(m_airRouteId);
    if (path && !path->empty()) {
      const EvVector3& last = path->back();
      SetPosition3(last.x, last.y, last.z);
    }
  }
  if (m_pSkills) m_pSkills->RemoveBuff(kFlightBuff);
  m_airRouteId = m_airValue = 0;
  m_pObjectAi->Clear();
  m_pObjectAction->Set(ACT_Clear, 0);
  Fire(g_evCreLeaveAir, P(this));
  NotifyRareShowAttribChanged(RARE_FLIGHT);
  return true;
}

// ---- riding ----

bool CGameCreature::Ride(uint32_t itemSerial) {
  if (IsRide() || m_bInBattle || m_airRouteId || m_airValue || !m_pBag || !m_pSkills) return false;
  CItemInstance* item = m_pBag->GetItemBySerial(itemSerial);
  const CItemClass* itemClass = item ? item->GetItemClass() : nullptr;
  // The template names its ride buff in "OtherParam"; the buff takes the
  // item's smithing level and id.
  if (!itemClass || itemClass->m_OtherParam.empty()) return false;
  const int32_t buffId = static_cast<int32_t>(strtol(itemClass->m_OtherParam.c_str(), nullptr, 10));
  const CBuffClass* buff = GetGsSkill()->GetBuffClass(buffId);
  if (!buff) return false;
  if (buff->m_Type != CBuffClass::BUFF_TYPE_RIDER) {
    if (ev_base::EvLog* log = RootLog())
      log->Error("[CGameCreature::Ride] the effect's type is not BUFF_TYPE_RIDER\n");
    return false;
  }
  const int32_t rideLevel = item->m_SmithLevel;
  const int32_t rideItem = item->m_ItemId;
  if (m_pSkills->FindBuff(buffId) || !m_pSkills->AddBuffById(buffId, 1, this, 2, rideLevel, rideItem, 0))
    return false;
  m_rideItemSerial = itemSerial;
  m_rideValue = rideLevel;
  m_rideItemValue = rideItem;
  ChangeSpecialState(SS_ATTACK, false, true);
  return true;
}

bool CGameCreature::UnRide() {
  if (!IsRide() || !m_pBag || !m_pSkills) return false;
  CItemInstance* item = m_pBag->GetItemBySerial(m_rideItemSerial);
  const CItemClass* itemClass = item ? item->GetItemClass() : nullptr;
  if (!itemClass || itemClass->m_OtherParam.empty()) return false;
  const int32_t buffId = static_cast<int32_t>(strtol(itemClass->m_OtherParam.c_str(), nullptr, 10));
  if (!m_pSkills->FindBuff(buffId) || !m_pSkills->RemoveBuff(buffId)) return false;
  m_rideItemSerial = 0;
  m_rideValue = m_rideItemValue = 0;
  ChangeSpecialState(SS_ATTACK, true, true);
  return true;
}

int32_t CGameCreature::GetRideSpeed(int level, int32_t itemClassId) const {
  // The ride speed is the template's "InitValue" as a number.
  const CItemClass* itemClass = GetGsItem()->FindItemClass(static_cast<uint32_t>(itemClassId));
  return (itemClass ? atoi(itemClass->m_InitValue.c_str()) : 0) + level * 10;
}

// ---- master and servants ----

void CGameCreature::SetMaster(CGameCreature* master, bool notify) {
  if (master != m_pMaster || (master ? master->GetObjectId() : 0) != m_masterId) {
    CGameCreature* old = m_pMaster;
    if (old) OnMasterUnset(old, notify);
    m_pMaster = master;
    m_masterId = master ? master->GetObjectId() : 0;
    m_masterName = master ? master->m_data.m_name : std::string();
    if (master) OnMasterSet(master, notify);
  }
  NotifyRareShowAttribChanged(RARE_MASTER);
}

namespace {
// The creatures this one shares a view pair with, copied: releasing a pair
// changes the list.
std::vector<CGameCreature*> ViewPartners(CGameCreature* creature) {
  std::vector<CGameCreature*> partners;
  for (CrePairEntry* e = creature->m_pPairList; e; e = e->next) partners.push_back(e->other);
  return partners;
}
}  // namespace

void CGameCreature::OnMasterSet(CGameCreature* master, bool notify) {
  CGsScene::AddView(this, master, VIEW_REASON_GRID, true);
  if (m_pScene && notify) Fire(g_evCreGridChanged, P(this), I(1), I(-10), I(-10));
}

void CGameCreature::OnMasterUnset(CGameCreature* oldMaster, bool notify) {
  if (m_pScene) {
    if (notify) {
      const int32_t x = m_gridX;
      m_gridX -= 1000;
      Fire(g_evCreGridChanged, P(this), I(2), I(x), I(m_gridY));
      m_gridX = x;
    } else {
      for (CGameCreature* viewer : ViewPartners(this))
        if (viewer->GetController() != oldMaster) CGsScene::ReleaseFirstReason(oldMaster, viewer);
    }
  }
  CGsScene::RemoveView(this, oldMaster, VIEW_REASON_GRID, true, false);
}

void CGameCreature::AddServant(CGameCreature* creature) {
  if (!creature) return;
  const int32_t id = creature->GetObjectId();
  if (std::find(m_servants.begin(), m_servants.end(), id) == m_servants.end()) m_servants.push_back(id);
}

void CGameCreature::RemoveServant(CGameCreature* creature) {
  if (creature) m_servants.erase(std::remove(m_servants.begin(), m_servants.end(), creature->GetObjectId()),
                                 m_servants.end());
}

void CGameCreature::ReleaseServants() {
  CGameWorld* world = GetGameWorld();
  if (!world) return;
  const std::vector<int32_t> servants = m_servants;
  for (int32_t id : servants) {
    CGameCreature* servant = world->FindCreature(static_cast<uint32_t>(id));
    if (!servant) continue;
    servant->SetMaster(nullptr, false);
    servant->SetOwner(nullptr, true);
    const SNpc* row = servant->GetNpcRes();
    if (row && row->AIType == "guild_pet") continue;
    CAIObject* ai = servant->m_pAi;
    servant->m_pAi = nullptr;
    CAIMgr::DestroyAI(ai);
    servant->m_hateList.clear();
    Fire(g_evNpcDisapper, P(servant));
    world->DestroyObject(servant, false);
    m_servants.erase(std::remove(m_servants.begin(), m_servants.end(), id), m_servants.end());
  }
}

void CGameCreature::SetSyncDistance(int32_t level) {
  if (!m_pScene || level <= 3 || m_syncDistance >= 3) return;
  for (CGameCreature* viewer : ViewPartners(this)) CGsScene::ReleaseFirstReason(viewer, this);
  m_syncDistance = level;
  m_pScene->AddCellMark(m_gridX, m_gridY);
  Fire(g_evCreGridChanged, P(this), I(1), I(-10), I(-10));
}
