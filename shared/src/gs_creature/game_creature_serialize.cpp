// The five packet forms of a creature: full, others' view, the attribute
// record's changes, the small-pet summary and the changed skill entries.
#include "base/core/ev_mem_packet.h"
#include "base/math/ev_math.h"
#include "cre_internal.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_world.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_util.h"

using namespace cre_internal;
using ev_base::EvMemPacket;

namespace {

void SerializeDirection(EvMemPacket& p, EvVector3& direction) {
  uint8_t code = 0;
  if (!Reading(p)) code = EvDirection16FromVector(direction);
  p.SerializeValue(code);
  if (Reading(p) && !p.IsError()) EvVectorFromDirection16(direction, code);
}

void SerializeScale(EvMemPacket& p, float& scale) {
  uint8_t code = 0;
  if (!Reading(p)) code = EncodeScaleByte(scale);
  p.SerializeValue(code);
  if (Reading(p) && !p.IsError()) scale = DecodeScaleByte(code);
}

// A flag bit: written from the condition, read back as the answer.
bool SerializeFlag(EvMemPacket& p, bool condition) {
  uint32_t bit = condition ? 1u : 0u;
  p.SerializeBits(&bit, 1);
  return bit != 0;
}

void SerializeModel(EvMemPacket& p, CGameCreature* cre) {
  uint16_t modelId = 0;
  if (!Reading(p)) modelId = cre->m_pModel ? static_cast<uint16_t>(cre->m_pModel->id) : 0;
  p.SerializeValue(modelId);
  if (Reading(p) && !p.IsError()) cre->SetModel(static_cast<int16_t>(modelId));
}

void SerializeMaster(EvMemPacket& p, CGameCreature* cre) {
  p.SerializeValue(cre->m_masterId);
  if (!Reading(p) && !cre->m_pMaster) cre->m_masterName.clear();
  p.SerializeStdString(cre->m_masterName);
}

}  // namespace

void CGameCreature::Serialize(EvMemPacket& p, uint32_t flags) {
  if (flags & 1) {
    p.SerializeValue(m_position.x);
    p.SerializeValue(m_position.y);
    p.SerializeValue(m_position.z);
    SerializeDirection(p, m_direction);
    p.SerializeValue(m_bInBattle);
    p.SerializeValue(m_bDead);
    p.SerializeValue(m_title);
    p.SerializeValue(m_byteAfterModel);
    m_data.Serialize(p);
    SerializeScale(p, m_scale);
  }
  if (flags & 8) SerializeModel(p, this);
  if (flags == 255) {
    if (SerializeFlag(p, m_pSkills != nullptr) && m_pSkills) m_pSkills->Serialize(p);
    if (SerializeFlag(p, m_pBag != nullptr) && m_pBag) m_pBag->Serialize(p, 0);
    if (SerializeFlag(p, m_pEquipments != nullptr) && m_pEquipments) m_pEquipments->Serialize(p);
    if (SerializeFlag(p, m_pSoulFlash != nullptr) && m_pSoulFlash) m_pSoulFlash->SerializeFull(p);
    p.SerializeStdString(m_defHome);
    p.SerializeValue(m_bKilledByPlayer);
    p.SerializeValue(m_fullFormBytes[0]);
    p.SerializeValue(m_fullFormBytes[1]);
    p.SerializeValue(m_instanceKind);
    p.SerializeValue(m_instanceId);
    p.SerializeValue(m_instanceSide);
    p.SerializeValue(m_lockedPose);
    SerializeMaster(p, this);
    if (Reading(p)) {
      // Only a creature can be a master; the id stays as read either way.
      CGameWorld* world = GetGameWorld();
      CGameObject* master = world && m_masterId ? world->FindObject(static_cast<uint32_t>(m_masterId)) : nullptr;
      m_pMaster = master && master->IsKindOf(&CGameCreature::ms_classType)
                      ? static_cast<CGameCreature*>(master)
                      : nullptr;
    }
  }
  p.SerializeValue(m_guildId);
  p.SerializeStdString(m_guildName);
}

void CGameCreature::SerializeSync(EvMemPacket& p, uint32_t flags) {
  if (flags & 1) {
    p.SerializeValue(m_position.x);
    p.SerializeValue(m_position.y);
    SerializeDirection(p, m_direction);
    p.SerializeValue(m_bInBattle);
    p.SerializeValue(m_bDead);
    p.SerializeValue(m_title);
    p.SerializeValue(m_byteAfterModel);
    m_data.SerializeLight(p);
    if (SerializeFlag(p, m_instanceId != 0)) {
      p.SerializeValue(m_instanceKind);
      p.SerializeValue(m_instanceId);
      p.SerializeValue(m_instanceSide);
    }
    if (SerializeFlag(p, m_airRouteId != 0 || m_airValue != 0)) {
      p.SerializeValue(m_airRouteId);
      p.SerializeValue(m_airValue);
      p.SerializeValue(m_position.z);
    } else if (Reading(p)) {
      m_airRouteId = m_airValue = 0;
      m_position.z = 0;
    }
    if (SerializeFlag(p, m_lockedPose != 0))
      p.SerializeValue(m_lockedPose);
    else if (Reading(p))
      m_lockedPose = 0;
    SerializeScale(p, m_scale);
    p.SerializeValue(m_orderMark);
  }
  if (flags & 8) {
    SerializeModel(p, this);
    const bool on = SerializeFlag(p, m_bForceColor != 0);
    if (Reading(p)) m_bForceColor = on ? 1 : 0;
    if (on)
      for (float& c : m_forceColor) p.SerializeValue(c);
  }
  if (flags & 2) {
    if (m_pEquipments) m_pEquipments->SerializeSync(p);
    if (m_pSoulFlash) m_pSoulFlash->SerializeSync(p);
  }
  if ((flags & 4) && m_pSkills) m_pSkills->SerializeBuffSync(p);
  if (flags & (1 | 2 | 4 | 8)) {
    p.SerializeValue(m_masterId);
    p.SerializeStdString(m_masterName);
    p.SerializeValue(m_shownTargetId);
    if (IsUser()) SerializeSmallPet(p);
  }
  p.SerializeValue(m_guildId);
  p.SerializeStdString(m_guildName);
}

bool CGameCreature::SerializeCreData(EvMemPacket& p) {
  const bool changed = SerializeFlag(p, !Reading(p) && m_data.DiffersForSync(m_sentData));
  if (changed && Reading(p)) {
    // A field the change does not carry keeps what the reader holds: the
    // full record it read at entry never passed through the sent copy.
    const SCreData held = m_data;
    m_data.SerializeDelta(p, held);
  } else if (changed) {
    m_data.SerializeDelta(p, m_sentData);
  }
  m_sentData = m_data;
  return changed && !p.IsError();
}

bool CGameCreature::SerializeSmallPet(EvMemPacket& p) {
  p.SerializeValue(m_smallPetPutAway);
  p.SerializeValue(m_smallPetNpcId);
  p.SerializeValue(m_smallPetObjectId);
  p.SerializeValue(m_smallPetLevel);
  p.SerializeStdString(m_smallPetName);
  p.SerializeValue(m_smallPetValue);
  p.SerializeValue(m_smallPetTargetId);
  p.SerializeValue(m_smallPetValues[0]);
  p.SerializeValue(m_smallPetValues[1]);
  if (Reading(p)) Fire(g_evSmallPetChanged, P(this));
  return !p.IsError();
}

bool CGameCreature::SerializeSkills(EvMemPacket& p) {
  if (!Reading(p)) {
    uint8_t on = m_bSkillSync ? 1 : 0;
    p.SerializeValue(on);
    if (!on) return !p.IsError();
    uint8_t has = m_pSkills ? 1 : 0;
    p.SerializeValue(has);
    if (!has) return !p.IsError();
    uint16_t count = 0;
    for (const auto& entry : m_pSkills->GetSkills()) count += entry.second->m_stats.flag ? 1 : 0;
    p.SerializeValue(count);
    for (const auto& entry : m_pSkills->GetSkills()) {
      CSkillInstance* skill = entry.second;
      if (!skill->m_stats.flag) continue;
      int32_t id = skill->GetResId();
      int32_t values[SKILL_STAT_VALUES];
      skill->m_stats.GetValues(values);
      p.SerializeValue(id);
      for (int32_t& value : values) p.SerializeValue(value);
      skill->m_stats.flag = 0;
    }
    return !p.IsError();
  }
  uint8_t on = 0, has = 0;
  p.SerializeValue(on);
  if (on != 1) return !p.IsError();
  p.SerializeValue(has);
  if (has != 1 || !m_pSkills) return !p.IsError();
  uint16_t count = 0;
  p.SerializeValue(count);
  for (int i = 0; i < count && !p.IsError(); ++i) {
    int32_t id = 0;
    int32_t values[SKILL_STAT_VALUES] = {};
    p.SerializeValue(id);
    for (int32_t& value : values) p.SerializeValue(value);
    if (p.IsError()) break;
    if (CSkillInstance* skill = m_pSkills->FindSkill(id)) skill->m_stats.SetValues(values);
  }
  return !p.IsError();
}
