#include "shared/gs_skill/skill_records.h"

#include <cstring>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_item/create_string.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/misc/gs_common.h"

using ev_base::EvMemPacket;

namespace {

}  // namespace

// ---- use statistics ----

void SSkillUseStats::GetValues(int32_t values[SKILL_STAT_VALUES]) const {
  values[0] = useCount;
  values[1] = damageTotal;
  for (int i = 0; i < 3; ++i) values[2 + i] = counters[i];
  std::memcpy(&values[5], &time, sizeof time);
}

void SSkillUseStats::SetValues(const int32_t values[SKILL_STAT_VALUES]) {
  useCount = values[0];
  damageTotal = values[1];
  for (int i = 0; i < 3; ++i) counters[i] = values[2 + i];
  std::memcpy(&time, &values[5], sizeof time);
}

// ---- learned skills ----

void CSkillInstance::Reset() {
  m_id = 0;
  m_level = 1;
  m_exp = 0;
  m_pClass = nullptr;
  m_pItem = nullptr;
}

void CSkillInstance::ResetUseStatistics(uint8_t flag) {
  m_stats = SSkillUseStats();
  m_stats.flag = flag;
}

bool CSkillInstance::IsSame(const CSkillInstance& other) {
  CSkillInstance& o = const_cast<CSkillInstance&>(other);
  return m_id == o.m_id && GetClass() == o.GetClass() && m_level == o.m_level && m_exp == o.m_exp;
}

void CSkillInstance::SetResId(int32_t id) {
  m_id = static_cast<uint16_t>(id);
  m_pClass = nullptr;
}

CSkillClass* CSkillInstance::GetClass() {
  if (!m_pClass) {
    CGsSkill* skills = FindGsSkill();
    m_pClass = skills ? skills->GetSkillClass(m_id) : nullptr;
  }
  return m_pClass;
}

bool CSkillInstance::Serialize(EvMemPacket& p, uint8_t flags) {
  p.SerializeValue(flags);
  p.SerializeValue(m_id);
  if (flags & 1)
    p.SerializeValue(m_level);
  else if (Reading(p))
    m_level = 1;
  if (flags & 2) p.SerializeValue(m_exp);
  if (Reading(p)) {
    m_pClass = nullptr;
    if (!p.IsError()) GetClass();
  }
  return !p.IsError();
}

bool CSkillInstance::SerializeSync(EvMemPacket& p) {
  if (Reading(p)) {
    Reset();
    return Serialize(p, 0);
  }
  return Serialize(p, static_cast<uint8_t>((m_level != 1 ? 1 : 0) | (m_exp != 0 ? 2 : 0)));
}

bool CSkillInstance::SerializeDatabase(EvMemPacket& p) {
  uint8_t version = 1;
  p.SerializeValue(version);
  if (p.IsError()) return false;
  if (version != 1) {
    if (ev_base::EvLog* log = RootLog()) log->Error("[CSkillInstance::SerializeDatabase] Invalid Skill Version!\n");
    return false;
  }
  if (!SerializeSync(p)) return false;
  if (Reading(p) && !GetClass()) {
    if (ev_base::EvLog* log = RootLog())
      log->Error("[CSkillInstance::SerializeDatabase] Skill ResId %d NOT FOUND\n", static_cast<int>(m_id));
    return false;
  }
  return true;
}

bool IsLifeSkillType(int32_t skillType) { return skillType >= 3 && skillType <= 5; }
bool IsValidDmgType(uint32_t value) { return value <= 5; }
bool CompareDescendingUInt(uint32_t a, uint32_t b) { return b >= a; }

// ---- modifiers ----

bool SSkillModifier::IsZero() const {
  return cdTime == 0 && preTime == 0 && loadingTime == 0 && useMp == 0 && maxTargetCount == 0 &&
         maxTargetRange == 0 && targetRadius == 0 && damage == 0 && criticalRate == 0.0f &&
         criticalDamageRate == 0.0f && searchParam == 0;
}

void SSkillModifier::Add(const SSkillModifier& o) {
  auto add32 = [](int32_t& a, int32_t b) {
    a = static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
  };
  auto add16 = [](int16_t& a, int16_t b) {
    a = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(a) + static_cast<uint16_t>(b)));
  };
  add32(cdTime, o.cdTime);
  add32(preTime, o.preTime);
  add32(loadingTime, o.loadingTime);
  add16(useMp, o.useMp);
  add16(maxTargetCount, o.maxTargetCount);
  add16(maxTargetRange, o.maxTargetRange);
  add16(targetRadius, o.targetRadius);
  add32(damage, o.damage);
  criticalRate += o.criticalRate;
  criticalDamageRate += o.criticalDamageRate;
  add32(searchParam, o.searchParam);
}

void SSkillModifier::Serialize(EvMemPacket& p) {
  p.SerializeValue(cdTime);
  p.SerializeValue(preTime);
  p.SerializeValue(loadingTime);
  p.SerializeValue(useMp);
  p.SerializeValue(maxTargetCount);
  p.SerializeValue(maxTargetRange);
  p.SerializeValue(targetRadius);
  p.SerializeValue(damage);
  p.SerializeValue(criticalRate);
  p.SerializeValue(criticalDamageRate);
  p.SerializeValue(searchParam);
}

// ---- buffs ----

CBuffInstance::~CBuffInstance() { delete m_pRelease; }

int32_t CBuffInstance::GetParam(int32_t index) const {
  auto it = m_params.find(index);
  return it == m_params.end() ? 0 : it->second;
}

CReleaseAction* CBuffInstance::GetRunningRelease() const {
  return m_pRelease && m_pRelease->IsRunning() ? m_pRelease : nullptr;
}

void CBuffInstance::SetRelease(CReleaseAction* release) {
  if (release == m_pRelease) return;
  delete m_pRelease;
  m_pRelease = release;
}

void CBuffInstance::Tick(int32_t elapsed) {
  if (m_pRelease) m_pRelease->Tick(elapsed);
}

uint8_t CBuffInstance::GetWriteFlags() const {
  uint8_t flags = 0;
  if (m_level != 1) flags |= 1;
  if (GetParam(0) != 0) flags |= 2;
  if (GetParam(1) != 0) flags |= 4;
  if (m_pRelease && m_pRelease->loadingTime != 0) flags |= 8;
  if (m_triggerCount > 0) flags |= 16;
  return flags;
}

bool CBuffInstance::SerializeBody(EvMemPacket& p, uint8_t flags) {
  p.SerializeValue(flags);
  p.SerializeValue(m_id);
  if (flags & 1) p.SerializeValue(m_level);
  if (flags & 2) {
    int32_t v = GetParam(0);
    p.SerializeValue(v);
    if (Reading(p)) m_params[0] = v;
  }
  if (flags & 4) {
    int32_t v = GetParam(1);
    p.SerializeValue(v);
    if (Reading(p)) m_params[1] = v;
  }
  if (flags & 8) {
    uint32_t remain = 0;
    if (!Reading(p) && m_pRelease) {
      const uint32_t loading = m_pRelease->loadingTime;
      const uint32_t elapsed = m_pRelease->elapsed;
      if (loading > 0 && loading > elapsed) remain = loading - elapsed;
    }
    p.SerializeValue(remain);
    if (Reading(p)) m_remainTime = remain;
  }
  if (flags & 16) p.SerializeValue(m_triggerCount);
  if (Reading(p)) {
    CGsSkill* skills = FindGsSkill();
    m_pClass = skills && !p.IsError() ? skills->GetBuffClass(m_id) : nullptr;
  }
  return !p.IsError();
}

bool CBuffInstance::SerializeNet(EvMemPacket& p) { return SerializeBody(p, GetWriteFlags()); }

bool CBuffInstance::SerializeSync(EvMemPacket& p) {
  return SerializeBody(p, static_cast<uint8_t>(GetWriteFlags() & 7));
}

bool CBuffInstance::SerializeDatabase(EvMemPacket& p) {
  uint8_t version = 1;
  p.SerializeValue(version);
  if (p.IsError()) return false;
  if (version != 1) {
    if (ev_base::EvLog* log = RootLog()) log->Error("[CBuffInstance::SerializeDatabase] Invalid Effect Version!\n");
    return false;
  }
  return SerializeNet(p);
}
