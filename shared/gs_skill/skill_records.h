// The per-creature records of the skill system: a learned skill with its use
// statistics, a buff on a creature, the per-skill modifier and one entry of
// the expression damage list. The container (skill_container.h) owns the
// first three; the expression host keeps the damage list.
#pragma once

#include <cstdint>
#include <map>

namespace ev_base {
class EvMemPacket;
}
class CSkillClass;
class CBuffClass;
class CItemInstance;
class CReleaseAction;
class CGameCreature;

// The use statistics of a learned skill. The creature's changed-skill form
// carries six of its values (SKILL_STAT_VALUES); the flag byte marks the
// record as changed since it was last sent.
enum { SKILL_STAT_VALUES = 6 };
struct SSkillUseStats {
  int32_t useCount = 0;
  int32_t damageTotal = 0;
  int32_t counters[3] = {};
  float time = 0.0f;  // accumulated seconds of use
  uint8_t flag = 0;
  // The six values in their form order (the time as the bits of its float).
  void GetValues(int32_t values[SKILL_STAT_VALUES]) const;
  void SetValues(const int32_t values[SKILL_STAT_VALUES]);
};

class CSkillInstance {
 public:
  CSkillInstance() { Reset(); }

  void Reset();
  void ResetUseStatistics(uint8_t flag);
  bool IsSame(const CSkillInstance& other);

  int32_t GetResId() const { return m_id; }
  void SetResId(int32_t id);
  uint8_t GetLevel() const { return m_level; }
  void SetLevel(uint8_t level) { m_level = level; }
  uint16_t GetExp() const { return m_exp; }
  void SetExp(uint16_t exp) { m_exp = exp; }
  CItemInstance* GetItem() const { return m_pItem; }
  void SetItem(CItemInstance* item) { m_pItem = item; }
  // The definition, looked up by id on first use and kept; null when the
  // skill table has none (or no skill system runs).
  CSkillClass* GetClass();
  // The experience that completes the current level.
  int32_t GetNeededExp() const { return m_level * 5 + 5; }

  // Flags (bit 0 level, bit 1 experience), id, then the flagged fields.
  bool Serialize(ev_base::EvMemPacket& packet, uint8_t flags);
  // Writing computes the flags from the record; reading resets it first.
  bool SerializeSync(ev_base::EvMemPacket& packet);
  // Version byte 1, then the sync form; reading refuses other versions and
  // ids without a definition, with a line.
  bool SerializeDatabase(ev_base::EvMemPacket& packet);

  SSkillUseStats m_stats;

 private:
  uint16_t m_id;
  uint8_t m_level;
  uint16_t m_exp;
  CSkillClass* m_pClass;
  CItemInstance* m_pItem;
};

// True for the life-skill types 3, 4 and 5.
bool IsLifeSkillType(int32_t skillType);
// True for the damage types 0..5.
bool IsValidDmgType(uint32_t value);
// Ordering predicate of the study-level sort: b is not below a.
bool CompareDescendingUInt(uint32_t a, uint32_t b);

// Per-skill additive modifiers that expression functions add to.
struct SSkillModifier {
  int32_t cdTime = 0, preTime = 0, loadingTime = 0;
  int16_t useMp = 0, maxTargetCount = 0, maxTargetRange = 0, targetRadius = 0;
  int32_t damage = 0;
  float criticalRate = 0, criticalDamageRate = 0;
  int32_t searchParam = 0;

  void Clear() { *this = SSkillModifier(); }
  bool IsZero() const;
  // Field-wise sum (16-bit fields wrap).
  void Add(const SSkillModifier& other);
  // The eleven fields in declared order, in the packet's direction.
  void Serialize(ev_base::EvMemPacket& packet);
};

// One entry of the expression damage list.
struct SDamageInfo {
  uint32_t objectId = 0;  // the target, 0 for none
  uint16_t flags = 0xA001;
  uint8_t hpPercent = 0;
  uint8_t reserved = 0;
  int32_t amount = 0;
  // No target; flag bits 0, 13 and 15 set; the rest 0.
  void Reset() { *this = SDamageInfo(); }
};

// A buff on a creature. Its duration and periodic effects are carried by a
// release (kind 2) that the listener of "skill_buff_added" makes; the buff
// owns it.
class CBuffInstance {
 public:
  CBuffInstance() = default;
  ~CBuffInstance();
  CBuffInstance(const CBuffInstance&) = delete;
  CBuffInstance& operator=(const CBuffInstance&) = delete;

  int32_t GetId() const { return m_id; }
  const CBuffClass* GetClass() const { return m_pClass; }
  int32_t GetParam(int32_t index) const;
  bool HasParam(int32_t index) const { return m_params.count(index) != 0; }
  void SetParam(int32_t index, int32_t value) { m_params[index] = value; }
  // The release when it runs (state neither 0 nor 4), else null.
  CReleaseAction* GetRunningRelease() const;
  CReleaseAction* GetRelease() const { return m_pRelease; }
  // Takes the release (any earlier one is deleted).
  void SetRelease(CReleaseAction* release);
  void Tick(int32_t elapsed);  // ticks the release, when there is one

  // Flags, id, then the flagged fields; the class is looked up after reading.
  bool SerializeNet(ev_base::EvMemPacket& packet);
  // Version byte 1, then the network form.
  bool SerializeDatabase(ev_base::EvMemPacket& packet);
  // Only level and the two parameters; read with SerializeNet.
  bool SerializeSync(ev_base::EvMemPacket& packet);
  // The form's flags this buff would be written with (all five kinds).
  uint8_t GetWriteFlags() const;

  uint16_t m_id = 0;
  uint8_t m_level = 1;
  std::map<int32_t, int32_t> m_params;
  const CBuffClass* m_pClass = nullptr;
  uint32_t m_remainTime = 0;
  int32_t m_triggerCount = 0;
  uint32_t m_casterId = 0;
  int32_t m_casterWeaponLevel = 0;
  uint32_t m_controllerId = 0;

 private:
  bool SerializeBody(ev_base::EvMemPacket& packet, uint8_t writeFlags);
  CReleaseAction* m_pRelease = nullptr;
};
