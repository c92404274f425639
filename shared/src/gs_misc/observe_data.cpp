#include "shared/gs_misc/observe_data.h"

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/skill_records.h"
#include "shared/misc/gs_common.h"

namespace {

SObserveData::Clock s_clock = nullptr;
// The clock's last reading and the 2^32 ms it has wrapped past since.
uint32_t s_lastTick = 0;
uint64_t s_wraps = 0;

void Value(ev_base::EvMemPacket& p, SCreValue& v) {
  p.SerializeValue(v.base);
  p.SerializeValue(v.bonus);
  p.SerializeValue(v.percent);
}

void Text(ev_base::EvMemPacket& p, std::string& text) { ev_base::EvMemPacket::SerializeStdString(p, text); }

// A u16 count: the container's size when writing; the count read otherwise.
uint16_t Count(ev_base::EvMemPacket& p, size_t size) {
  uint16_t n = static_cast<uint16_t>(size);
  p.SerializeValue(n);
  return p.IsError() ? 0 : n;
}

// Remaining milliseconds on the wire, an expiry time in the record.
void Cooldowns(ev_base::EvMemPacket& p, std::map<int32_t, uint64_t>& map) {
  const uint64_t now = SObserveData::Now();
  if (Reading(p)) {
    const uint16_t n = Count(p, 0);
    for (uint16_t i = 0; i < n && !p.IsError(); ++i) {
      uint32_t id = 0, left = 0;
      p.SerializeValue(id);
      p.SerializeValue(left);
      if (!p.IsError()) map[static_cast<int32_t>(id)] = now + left;
    }
    return;
  }
  Count(p, map.size());
  for (auto& entry : map) {
    uint32_t id = static_cast<uint32_t>(entry.first);
    uint32_t left = SObserveData::MsLeft(entry.second, now);
    p.SerializeValue(id);
    p.SerializeValue(left);
  }
}

template <class T, class Each>
void List(ev_base::EvMemPacket& p, std::vector<T>& list, Each each) {
  const uint16_t n = Count(p, list.size());
  if (Reading(p)) list.assign(n, T());
  for (size_t i = 0; i < list.size() && !p.IsError(); ++i) each(list[i]);
  if (Reading(p) && p.IsError()) list.clear();
}

void Attributes(ev_base::EvMemPacket& p, SObserveData& d) {
  p.SerializeValue(d.objectId);
  Text(p, d.name);
  p.SerializeValue(d.faction);
  p.SerializeValue(d.party);
  p.SerializeValue(d.resId);
  for (uint8_t& b : d.baseBytes) p.SerializeValue(b);
  Value(p, d.maxHp);
  Value(p, d.maxMp);
  p.SerializeValue(d.dpsBase);
  p.SerializeValue(d.dpsMin);
  p.SerializeValue(d.dpsMax);
  p.SerializeValue(d.reachMin);
  for (SCreValue* v : {&d.str, &d.dex, &d.wit, &d.con, &d.spr}) Value(p, *v);
  for (int k = 0; k < SObserveData::DMG_KINDS; ++k) {
    Value(p, d.dmg[k]);
    Value(p, d.armor[k]);
    p.SerializeValue(d.chitRate[k]);
    p.SerializeValue(d.chitDmgRate[k]);
    p.SerializeValue(d.deltaDmgRate[k]);
    p.SerializeValue(d.deltaDmg[k]);
  }
  p.SerializeValue(d.ultraHeal);
  for (float* f : {&d.ultraHealRate, &d.ultraHate, &d.hitAdd, &d.dodgeAdd, &d.chitAdd, &d.toughAdd, &d.parryAdd,
                   &d.healChitRate})
    p.SerializeValue(*f);
  Value(p, d.moveSpeed);
  for (SCreValue* v : {&d.hit, &d.dodge, &d.chit, &d.tough, &d.parry, &d.hpRecover, &d.mpRecover}) Value(p, *v);
  p.SerializeValue(d.absorbHpRate);
  p.SerializeValue(d.hp);
  p.SerializeValue(d.mp);
  p.SerializeValue(d.level);
  p.SerializeValue(d.exp);
  p.SerializeValue(d.nimbus);
  p.SerializeValue(d.energy);
  p.SerializeValue(d.energyRecover);
  p.SerializeValue(d.energyStay);
  p.SerializeValue(d.points);
  p.SerializeValue(d.pkValue);
  p.SerializeValue(d.money);
  p.SerializeValue(d.inBattle);
  p.SerializeValue(d.dead);
  p.SerializeValue(d.sceneId);
  for (float* f : {&d.posX, &d.posY, &d.posZ, &d.scale}) p.SerializeValue(*f);
  p.SerializeValue(d.modelId);
  Text(p, d.duelTarget);
  p.SerializeValue(d.ridingItemResId);
  p.SerializeValue(d.runCd);
  p.SerializeValue(d.dmgPreReceive);
  for (float* f : {&d.expRate, &d.nimbusRate, &d.moneyRate}) p.SerializeValue(*f);
  p.SerializeValue(d.title);
  p.SerializeValue(d.airPath);
  p.SerializeValue(d.airRider);
  p.SerializeValue(d.ultraTalentPoint);
  p.SerializeValue(d.ectypeRunnerValue);
  for (uint32_t& s : d.stateCounts) p.SerializeValue(s);
  Value(p, d.skillBreakPre);
  Value(p, d.skillBreakLoading);
  p.SerializeValue(d.skillPreTimeRate);
  p.SerializeValue(d.useMpRate);
  for (float& r : d.resist) p.SerializeValue(r);
  for (int i = 0; i < SObserveData::TRIGGERS; ++i) {
    p.SerializeValue(d.triggerActive[i]);
    p.SerializeValue(d.triggerValue[i]);
  }
  List(p, d.enemyList, [&p](SObserveData::SEnemy& e) {
    p.SerializeValue(e.id);
    p.SerializeValue(e.isUser);
    p.SerializeValue(e.damage);
  });
}

void Line(const char* format, unsigned count) {
  if (g_pEvBase && g_pEvBase->GetRootLog()) g_pEvBase->GetRootLog()->Error(format, count);
}

// Learned skills or buffs in their saved forms. An entry the client has no
// definition for is read past and dropped; a cut one ends the list. One line
// tells how many were dropped, however many the packet claims.
template <typename T, typename Make>
void Instances(ev_base::EvMemPacket& p, std::vector<std::unique_ptr<T, SObserveSkillDeleter>>& list, Make make,
               const char* what) {
  if (!Reading(p)) {
    Count(p, list.size());
    for (auto& entry : list) entry->SerializeDatabase(p);
    return;
  }
  const uint16_t n = Count(p, 0);
  unsigned dropped = 0;
  for (uint16_t i = 0; i < n && !p.IsError(); ++i) {
    T* made = make(p);
    if (made)
      list.emplace_back(made);
    else if (!p.IsError())
      ++dropped;
  }
  if (dropped) Line(what, dropped);
}

bool Skills(ev_base::EvMemPacket& p, SObserveData& d) {
  Instances(p, d.skills, &CGsSkill::CreateSkillInstanceFromDatabase,
            "[SObserveData] %u learned skill entries have no definition here: left out\n");
  if (p.IsError()) return false;
  Instances(p, d.buffs, &CGsSkill::CreateBuffInstanceFromDatabase,
            "[SObserveData] %u buff entries have no definition here: left out\n");
  if (p.IsError()) return false;
  if (Reading(p)) {
    const uint16_t n = Count(p, 0);
    for (uint16_t i = 0; i < n && !p.IsError(); ++i) {
      uint32_t id = 0;
      SObserveSkillModifier m;
      p.SerializeValue(id);
      p.SerializeRecord(m.cd, m.pre, m.loading, m.mp, m.tarCount, m.tarRange, m.radius, m.dmg, m.chitRate,
                        m.chitDmgRate, m.searchParam1);
      if (!p.IsError()) d.skillModifiers[static_cast<int32_t>(id)] = m;
    }
  } else {
    Count(p, d.skillModifiers.size());
    for (auto& entry : d.skillModifiers) {
      uint32_t id = static_cast<uint32_t>(entry.first);
      SObserveSkillModifier& m = entry.second;
      p.SerializeValue(id);
      p.SerializeRecord(m.cd, m.pre, m.loading, m.mp, m.tarCount, m.tarRange, m.radius, m.dmg, m.chitRate,
                        m.chitDmgRate, m.searchParam1);
    }
  }
  Cooldowns(p, d.skillCooldowns);
  List(p, d.composings, [&p](uint32_t& id) { p.SerializeValue(id); });
  return true;
}

void Ai(ev_base::EvMemPacket& p, SObserveData& d) {
  p.SerializeValue(d.currentTarget);
  p.SerializeValue(d.boss);
  List(p, d.hateList, [&p](std::pair<uint32_t, uint32_t>& e) {
    p.SerializeValue(e.first);
    p.SerializeValue(e.second);
  });
  List(p, d.healList, [&p](std::pair<uint32_t, float>& e) {
    p.SerializeValue(e.first);
    p.SerializeValue(e.second);
  });
  List(p, d.underlings, [&p](uint32_t& id) { p.SerializeValue(id); });
}

}  // namespace

bool SObserveSkillModifier::IsEmpty() const {
  return cd == 0 && pre == 0 && loading == 0 && mp == 0 && tarCount == 0 && tarRange == 0 && radius == 0 &&
         dmg == 0 && chitRate == 0 && chitDmgRate == 0 && searchParam1 == 0;
}

void SObserveData::SetClock(Clock clock) {
  s_clock = clock;
  s_lastTick = 0;
  s_wraps = 0;
}

uint64_t SObserveData::Now() {
  const uint32_t tick = s_clock ? s_clock() : EvNowTick;
  // A step down by more than half the counter's range is the counter
  // wrapping (every 2^32 ms, 49.7 days), not time going back.
  if (tick < s_lastTick && s_lastTick - tick > 0x80000000u) s_wraps += uint64_t(1) << 32;
  s_lastTick = tick;
  return s_wraps + tick;
}

uint32_t SObserveData::MsLeft(uint64_t end, uint64_t now) {
  if (end <= now) return 0;
  return end - now > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(end - now);
}

void SObserveSkillDeleter::operator()(CSkillInstance* skill) const { CGsSkill::DeleteSkillInstance(&skill); }
void SObserveSkillDeleter::operator()(CBuffInstance* buff) const { CGsSkill::DeleteBuffInstance(&buff); }

void SObserveData::Clear() {
  enemyList.clear();
  skills.clear();
  buffs.clear();
  skillModifiers.clear();
  skillCooldowns.clear();
  composings.clear();
  itemCooldowns.clear();
  currentTarget = boss = 0;
  hateList.clear();
  healList.clear();
  underlings.clear();
}

bool SObserveData::Serialize(ev_base::EvMemPacket& packet, uint32_t mask) {
  if (Reading(packet)) Clear();
  if (mask & SEC_ATTRIB) Attributes(packet, *this);
  if ((mask & SEC_SKILL) && !packet.IsError() && !Skills(packet, *this)) return false;
  if ((mask & SEC_ITEM) && !packet.IsError()) Cooldowns(packet, itemCooldowns);
  if ((mask & SEC_NPC) && !packet.IsError()) Ai(packet, *this);
  return !packet.IsError();
}

SObserveData& GetObserveData() {
  static SObserveData s_record;
  return s_record;
}
