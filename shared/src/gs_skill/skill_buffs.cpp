// The buffs of a skill container: adding, replacing and refusing, the tick
// with its triggers, removal, debuff weakening and the buff forms; and the
// skill system's makers of learned skills and buffs.
#include <algorithm>
#include <map>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "../gs_creature/cre_internal.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_events.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/gs_util.h"

using ev_base::EvMemPacket;

namespace {

using cre_internal::B;
using cre_internal::D;
using cre_internal::Fire;
using cre_internal::I;
using cre_internal::P;
using cre_internal::RootLog;



bool IsCurrentBuffRelease(int32_t buffId) {
  const CReleaseAction* current = GetCurrentRelease();
  return current && current->GetKind() == RELEASE_BUFF && current->GetSourceId() == buffId;
}

// The ids one sync read listed; one per process, so sync reads must not nest.
std::map<uint16_t, bool> s_syncScratch;

}  // namespace

// ---- the skill system's makers ----

CGsSkill* FindGsSkill() {
  return FindGameSystemAs<CGsSkill>("skill");
}

CSkillInstance* CGsSkill::CreateSkillInstance(int32_t id, int32_t level) {
  CGsSkill* skills = FindGsSkill();
  if (!skills || !skills->GetSkillClass(id)) return nullptr;
  CSkillInstance* skill = new CSkillInstance();
  skill->SetResId(id);
  skill->SetLevel(static_cast<uint8_t>(level));
  skill->GetClass();
  return skill;
}

CSkillInstance* CGsSkill::CreateSkillInstanceFromPacket(EvMemPacket& packet) {
  CSkillInstance* skill = new CSkillInstance();
  if (!skill->SerializeSync(packet) || !skill->GetClass()) {
    if (!packet.IsError())
      if (ev_base::EvLog* log = RootLog())
        log->Error("[CGsSkill::CreateSkillInstanceFromPacket] skill %d has no definition\n", skill->GetResId());
    delete skill;
    return nullptr;
  }
  return skill;
}

CSkillInstance* CGsSkill::CreateSkillInstanceFromDatabase(EvMemPacket& packet) {
  CSkillInstance* skill = new CSkillInstance();
  if (!skill->SerializeDatabase(packet)) {
    delete skill;
    return nullptr;
  }
  return skill;
}

void CGsSkill::DeleteSkillInstance(CSkillInstance** skill) {
  if (!skill) return;
  delete *skill;
  *skill = nullptr;
}

CBuffInstance* CGsSkill::CreateBuffInstance(int32_t id, int32_t level, CGameCreature* caster, int paramCount,
                                            int32_t p0, int32_t p1) {
  CGsSkill* skills = FindGsSkill();
  CBuffClass* c = skills ? skills->GetBuffClass(id) : nullptr;
  if (!c) return nullptr;
  CBuffInstance* buff = new CBuffInstance();
  buff->m_id = static_cast<uint16_t>(id);
  buff->m_level = static_cast<uint8_t>(level >= 1 ? std::min(level, c->m_BuffMaxLevel) : 1);
  buff->m_pClass = c;
  buff->m_casterId = caster ? static_cast<uint32_t>(caster->GetObjectId()) : 0;
  buff->m_casterWeaponLevel = caster ? caster->GetWeaponLevel() : 1;
  CGameCreature* controller = caster ? caster->GetController() : nullptr;
  buff->m_controllerId = controller ? static_cast<uint32_t>(controller->GetObjectId()) : 0;
  if (paramCount == 1 || paramCount == 2) buff->m_params[0] = p0;
  if (paramCount == 2) buff->m_params[1] = p1;
  if (c->m_Trigger_Total) {
    SExprContent ctx;
    ctx.buff = buff;
    buff->m_triggerCount = GetGameExpression()->GetExprInteger(c->m_Trigger_Total, &ctx, 0);
  }
  return buff;
}

namespace {

CBuffInstance* ReadBuff(EvMemPacket& packet, bool database) {
  CBuffInstance* buff = new CBuffInstance();
  const bool read = database ? buff->SerializeDatabase(packet) : buff->SerializeNet(packet);
  if (!read || !buff->GetClass()) {
    // A buff without its definition is never kept: the container's rules
    // need the class.
    if (read)
      if (ev_base::EvLog* log = RootLog())
        log->Error("[CGsSkill::CreateBuffInstance] effect %d has no definition\n", buff->GetId());
    delete buff;
    return nullptr;
  }
  return buff;
}

}  // namespace

CBuffInstance* CGsSkill::CreateBuffInstanceFromPacket(EvMemPacket& packet) { return ReadBuff(packet, false); }
CBuffInstance* CGsSkill::CreateBuffInstanceFromDatabase(EvMemPacket& packet) { return ReadBuff(packet, true); }

void CGsSkill::DeleteBuffInstance(CBuffInstance** buff) {
  if (!buff) return;
  delete *buff;
  *buff = nullptr;
}

// ---- adding ----

bool CSkillContainer::AddBuffById(int32_t id, int32_t level, CGameCreature* caster, int paramCount, int32_t p0,
                                  int32_t p1, int32_t addFlag) {
  CBuffInstance* buff = CGsSkill::CreateBuffInstance(id, level, caster, paramCount, p0, p1);
  if (!buff) return false;
  if (!AddBuff(buff, addFlag)) {
    CGsSkill::DeleteBuffInstance(&buff);
    return false;
  }
  return true;
}

bool CSkillContainer::CanAddBuff(CBuffInstance* buff) {
  m_message.clear();
  const CBuffClass* c = buff ? buff->GetClass() : nullptr;
  if (!c) return false;
  if (c->Release.bDungeonOnly && !(m_pOwner && m_pOwner->IsInDungeonEctype())) {
    m_message = LanFind("msg_dungeon_only");
    return false;
  }
  if (!c->m_pAddCondition.empty()) {
    SExprContent ctx(m_pOwner);
    ctx.buff = buff;
    if (!GetGameExpression()->GetExprBoolList(c->m_pAddCondition, &ctx)) return false;
  }
  return true;
}

bool CSkillContainer::AddBuff(CBuffInstance* buff, int32_t addFlag) {
  if (!buff || buff->GetRelease() || !buff->GetClass()) return false;
  if (!CanAddBuff(buff)) return false;
  if (!IsDeBuffWeakRefused(buff)) return false;
  bool replaced = false;
  const uint16_t type = buff->GetClass()->m_Type;
  for (auto it = m_buffs.begin(); it != m_buffs.end(); ++it) {
    CBuffInstance* e = *it;
    bool replace = false;
    if (e->m_id == buff->m_id) {
      if (e->m_level > buff->m_level) return false;
      if (e->m_level < buff->m_level || buff->GetClass()->m_bOverlayOnSameLevel) {
        replace = true;
        replaced = true;
      } else {
        return false;
      }
    } else if (type != 0 && e->GetClass() && e->GetClass()->m_Type == type) {
      if (IsCurrentBuffRelease(e->m_id)) return false;
      replace = true;
    }
    if (!replace) continue;
    // A replaced buff leaves without its end scripts or removal event. Its
    // release's stage scripts may add or remove buffs: find the node again.
    if (CReleaseAction* release = e->GetRunningRelease()) release->Stop(1);
    auto at = std::find(m_buffs.begin(), m_buffs.end(), e);
    // Gone already: whoever took it away freed it.
    if (at != m_buffs.end()) {
      m_buffs.erase(at);
      CGsSkill::DeleteBuffInstance(&e);
    }
    break;
  }
  m_buffs.push_back(buff);
  Fire(g_evSkillBuffAdded, P(m_pOwner), P(buff), I(addFlag), B(replaced ? 1 : 0));
  return true;
}

// ---- looking up and changing ----

CBuffInstance* CSkillContainer::FindBuff(int32_t id) const {
  for (CBuffInstance* b : m_buffs)
    if (b->m_id == id) return b;
  return nullptr;
}

CBuffInstance* CSkillContainer::FindBuffBySpecial(int32_t special) const {
  for (CBuffInstance* b : m_buffs)
    if (b->GetClass() && b->GetClass()->Release.Special == special) return b;
  return nullptr;
}

bool CSkillContainer::SetBuffParam(int32_t id, int32_t index, int32_t value) {
  CBuffInstance* buff = FindBuff(id);
  if (!buff || !buff->HasParam(index)) return false;
  buff->SetParam(index, value);
  Fire(g_evSkillBuffUpdate, P(m_pOwner), P(buff));
  return true;
}

// ---- removing ----

void CSkillContainer::RunBuffEndAction(CBuffInstance* buff) {
  const CBuffClass* c = buff->GetClass();
  if (!c || c->m_pEffectEndAction.empty()) return;
  SExprContent ctx(m_pOwner);
  ctx.buff = buff;
  GetGameExpression()->ExecuteList(c->m_pEffectEndAction, &ctx, 0, false);
}

void CSkillContainer::OnBuffRemoved(int32_t id, uint16_t type) {
  Fire(g_evSkillBuffRemoved, P(m_pOwner), D(id));
  if (type == CBuffClass::BUFF_TYPE_RIDER && m_pOwner) {
    m_pOwner->m_rideItemSerial = 0;
    m_pOwner->m_rideValue = 0;
    m_pOwner->m_rideItemValue = 0;
  }
}

bool CSkillContainer::RemoveBuff(int32_t id) {
  if (IsCurrentBuffRelease(id)) {
    EvAssertFailed("0", "gs_skill_base", __LINE__);
    return false;
  }
  auto it = std::find_if(m_buffs.begin(), m_buffs.end(), [id](const CBuffInstance* b) { return b->m_id == id; });
  if (it == m_buffs.end()) return false;
  CBuffInstance* buff = *it;
  if (CReleaseAction* release = buff->GetRunningRelease()) release->Stop(1);
  RunBuffEndAction(buff);
  const uint16_t type = buff->GetClass() ? buff->GetClass()->m_Type : 0;
  // The end scripts may have changed the list: find the node again.
  it = std::find(m_buffs.begin(), m_buffs.end(), buff);
  if (it != m_buffs.end()) m_buffs.erase(it);
  CGsSkill::DeleteBuffInstance(&buff);
  OnBuffRemoved(id, type);
  return true;
}

bool CSkillContainer::StopBuff(int32_t id, int reason, bool remove) {
  CBuffInstance* buff = FindBuff(id);
  if (!buff) return false;
  if (CReleaseAction* release = buff->GetRunningRelease()) release->Stop(reason);
  if (remove) RemoveBuff(id);
  return true;
}

bool CSkillContainer::RemoveAllBuffs(bool now) {
  if (!now) {
    for (CBuffInstance* b : m_buffs)
      if (CReleaseAction* release = b->GetRunningRelease()) release->Stop(3);
    return true;
  }
  while (!m_buffs.empty()) {
    CBuffInstance* first = m_buffs.front();
    if (CReleaseAction* release = first->GetRelease()) release->effects = false;
    if (CReleaseAction* release = first->GetRunningRelease()) release->Stop(3);
    if (!FindBuff(first->m_id) || !RemoveBuff(first->m_id)) return false;
  }
  return true;
}

bool CSkillContainer::StopBuffsBySpecial(int32_t special) {
  if (special == 0) return false;
  std::vector<int32_t> ids;
  for (CBuffInstance* b : m_buffs)
    if (b->GetClass() && b->GetClass()->Release.Special == special) ids.push_back(b->m_id);
  for (int32_t id : ids)
    if (CBuffInstance* b = FindBuff(id))
      if (CReleaseAction* release = b->GetRunningRelease()) release->Stop(3);
  return true;
}

bool CSkillContainer::StopBuffsOfCaster(uint32_t objectId) {
  if (objectId == 0) return false;
  std::vector<int32_t> ids;
  for (CBuffInstance* b : m_buffs)
    if (b->m_casterId == objectId || b->m_controllerId == objectId) ids.push_back(b->m_id);
  for (int32_t id : ids)
    if (CBuffInstance* b = FindBuff(id))
      if (CReleaseAction* release = b->GetRunningRelease()) release->Stop(3);
  return true;
}

// ---- debuff weakening ----

SDeBuffWeakRecord* CSkillContainer::FindWeakRecord(uint32_t weakType, uint32_t casterId) {
  for (SDeBuffWeakRecord& r : m_weakRecords)
    if (r.weakType == weakType && r.casterId == casterId) return &r;
  return nullptr;
}

bool CSkillContainer::IsDeBuffWeakRefused(CBuffInstance* buff) {
  if (!buff) return false;
  const CBuffClass* c = buff->GetClass();
  const uint32_t weakType = c ? c->m_DeBuffWeakType : 0;
  if (weakType == 0) return true;
  CGameCreature* caster = FindWorldCreature(buff->m_casterId);
  if (!caster || !m_pOwner) return true;
  if (!IsDeBuffWeakPair(static_cast<uint32_t>(caster->GetObjectId()), static_cast<uint32_t>(m_pOwner->GetObjectId())))
    return true;
  SDeBuffWeakRecord* r = FindWeakRecord(weakType, static_cast<uint32_t>(caster->GetObjectId()));
  if (!r) return true;
  return !(EvNowTick <= r->startTime + GetDeBuffWeakTime() && r->count > 1);
}

void CSkillContainer::DoDeBuffWeak(CBuffInstance* buff) {
  CReleaseAction* release = buff ? buff->GetRelease() : nullptr;
  const CBuffClass* c = buff ? buff->GetClass() : nullptr;
  if (!release || !c || c->m_DeBuffWeakType == 0 || release->loadingTime == 0) return;
  CGameCreature* caster = FindWorldCreature(buff->m_casterId);
  CGameCreature* carrier = release->GetCaster();
  if (!caster || !carrier || !carrier->GetSkills()) return;
  const uint32_t casterId = static_cast<uint32_t>(caster->GetObjectId());
  if (!IsDeBuffWeakPair(casterId, static_cast<uint32_t>(carrier->GetObjectId()))) return;
  CSkillContainer* skills = carrier->GetSkills();
  SDeBuffWeakRecord* r = skills->FindWeakRecord(c->m_DeBuffWeakType, casterId);
  if (!r) {
    skills->m_weakRecords.push_back({c->m_DeBuffWeakType, casterId, EvNowTick, 1});
  } else if (EvNowTick > r->startTime + GetDeBuffWeakTime()) {
    r->count = 1;
    r->startTime = EvNowTick;
  } else if (r->count == 1) {
    release->loadingTime >>= 1;
    r->count = 2;
  } else {
    if (ev_base::EvLog* log = RootLog()) log->Error("[CSkillContainer::DoDeBuffWeak] Error In DeBuff Weak\n");
    ++r->count;
  }
}

// ---- the tick ----

void CSkillContainer::RunBuffTriggers(CBuffInstance* buff) {
  const CBuffClass* c = buff->GetClass();
  if (!c) return;
  bool gone = false;
  // One list of a trigger, run on `self`; the scripts may take the buff
  // away, which ends the run for it. The miss chance is always the owner's:
  // the buff is his, whoever its target list acts on.
  auto runOne = [&](const SkillExprList& list, CGameCreature* self) {
    CReleaseAction* release = buff->GetRelease();
    if (gone || list.empty() || !self || !release || release->state == RELEASE_STATE_END) return;
    auto context = [&](CGameCreature* on) {
      SExprContent ctx(on);
      ctx.release = release;
      ctx.buff = buff;
      if (release->target.kind == 2) {
        ctx.x = release->target.x;
        ctx.y = release->target.y;
        ctx.z = release->target.z;
      }
      return ctx;
    };
    SExprContent ownerCtx = context(m_pOwner);
    const float miss =
        c->m_Trigger_MissRate ? GetGameExpression()->GetExprFloat(c->m_Trigger_MissRate, &ownerCtx, 0) : 0.0f;
    SExprContent ctx = context(self);
    if (GetProb(miss)) {
      if (!c->m_bTrigger_CountMiss) return;
    } else {
      GetGameExpression()->ExecuteList(list, &ctx, 0, false);
      if (std::find(m_buffs.begin(), m_buffs.end(), buff) == m_buffs.end()) {
        gone = true;
        return;
      }
    }
    --buff->m_triggerCount;
    Fire(g_evSkillBuffUpdate, P(m_pOwner), P(buff));
  };
  for (int i = 0; i < SKILL_TRIGGER_FLAGS && !gone; ++i) {
    if (!m_triggers[i]) continue;
    runOne(c->SelfTriggers[i], m_pOwner);
    runOne(c->TargetTriggers[i], FindWorldCreature(m_triggerPartners[i]));
  }
  if (gone) return;
  if (buff->m_triggerCount <= 0)
    if (CReleaseAction* release = buff->GetRunningRelease()) release->Stop(1);
}

// ---- forms ----

bool CSkillContainer::SerializeBuffs(EvMemPacket& p) {
  if (!Reading(p)) {
    uint16_t count = static_cast<uint16_t>(m_buffs.size());
    p.SerializeValue(count);
    for (CBuffInstance* b : m_buffs)
      if (!b->SerializeDatabase(p)) return false;
    return !p.IsError();
  }
  uint16_t count = 0;
  p.SerializeValue(count);
  if (p.IsError()) return false;
  for (int i = 0; i < count; ++i) {
    CBuffInstance* buff = CGsSkill::CreateBuffInstanceFromDatabase(p);
    if (!buff) {
      if (p.IsError()) return false;
      continue;  // an unknown id, logged and passed over
    }
    const uint16_t type = buff->GetClass()->m_Type;
    if (type == CBuffClass::BUFF_TYPE_RIDER || type == CBuffClass::BUFF_TYPE_FLIGHT || !AddBuff(buff, 1))
      CGsSkill::DeleteBuffInstance(&buff);
  }
  return !p.IsError();
}

bool CSkillContainer::SerializeBuffSync(EvMemPacket& p) {
  if (p.GetMode() == EvMemPacket::MODE_WRITE) {
    std::vector<CBuffInstance*> shown;
    for (CBuffInstance* b : m_buffs)
      if (!b->GetClass() || !b->GetClass()->m_bHide) shown.push_back(b);
    // The count is one byte: a longer list is cut rather than sent with a
    // count that disagrees with the records.
    if (shown.size() > 255) shown.resize(255);
    uint8_t count = static_cast<uint8_t>(shown.size());
    p.SerializeValue(count);
    for (CBuffInstance* b : shown)
      if (!b->SerializeSync(p)) return false;
    return !p.IsError();
  }
  if (p.GetMode() != EvMemPacket::MODE_READ) {
    EvAssertFailed("0", "gs_skill_base", __LINE__);
    return false;
  }
  s_syncScratch.clear();
  uint8_t count = 0;
  p.SerializeValue(count);
  if (p.IsError()) return false;
  for (int i = 0; i < count; ++i) {
    CBuffInstance* buff = new CBuffInstance();
    if (!buff->SerializeNet(p)) {
      delete buff;
      return false;
    }
    s_syncScratch[buff->m_id] = true;
    if (!buff->GetClass()) {
      if (ev_base::EvLog* log = RootLog())
        log->Error("[CSkillContainer::SerializeBuffSync] effect %d has no definition\n", buff->GetId());
      delete buff;
      continue;
    }
    if (!AddBuff(buff, 1)) delete buff;
  }
  std::vector<int32_t> gone;
  for (CBuffInstance* b : m_buffs)
    if (!s_syncScratch.count(b->m_id)) gone.push_back(b->m_id);
  for (int32_t id : gone) RemoveBuff(id);
  return !p.IsError();
}
