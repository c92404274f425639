// The skill state of one creature, shared by client and server: its learned
// skills, buffs, per-skill modifiers, skill and composing cool-downs, learned
// composings, its running skill release and the small state the use checks,
// the release and the combat code share (skill in use, public cool-down, stun
// end, trigger flags, immunity and break rates). The creature makes it,
// ticks it and calls Destroy before deleting it; the character's saved record
// reaches it through Load and Save, the network forms through Serialize and
// SerializeBuffSync.
//
// Times are the game's millisecond clock (EvNowTick) and the calendar seconds
// (EvNowTime), compared as unsigned 32-bit values. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <map>
#include <vector>

#include "base/core/ev_object.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_records.h"

namespace ev_base {
class EvDict;
}
struct SItemCompose;

enum { SKILL_IMMUNITY_COUNT = 16, SKILL_TRIGGER_FLAGS = 10 };

struct SBreakRate {
  int32_t base = 50;
  int32_t added = 0;
  int16_t limit = 100;
};

struct SDeBuffWeakRecord {
  uint32_t weakType = 0;
  uint32_t casterId = 0;
  uint32_t startTime = 0;
  int32_t count = 0;
};

// The debuff-weakening window (ms) of the battle settings; 0 switches the
// rule off.
uint32_t GetDeBuffWeakTime();
void SetDeBuffWeakTime(uint32_t ms);
// Both ids name users or user pets, and the window is not 0.
bool IsDeBuffWeakPair(uint32_t a, uint32_t b);
// The money and nimbus a study of the skill at that level costs; all bits
// set (money) or the largest int (nimbus) when it does not apply.
uint32_t GetSkillStudyNeedMoney(int32_t id, int32_t level);
int32_t GetSkillStudyNeedNimbus(int32_t id, int32_t level);
// Ordering predicate: b's category points are not below a's.
bool CompareSkillsByStudyPoints(int32_t a, int32_t b);

class CSkillContainer : public ev_base::EvObject {
  EV_OBJECT_DECLARE(CSkillContainer)

 public:
  typedef std::map<uint16_t, CSkillInstance*> SkillMap;
  typedef std::vector<CBuffInstance*> BuffList;  // in order of addition

  explicit CSkillContainer(CGameCreature* owner);
  ~CSkillContainer() override;
  CSkillContainer(const CSkillContainer&) = delete;
  CSkillContainer& operator=(const CSkillContainer&) = delete;

  virtual bool Load(ev_base::EvDict& dict);
  virtual bool Save(ev_base::EvDict& dict);

  void Destroy();
  void Tick(int32_t elapsed);
  CGameCreature* GetOwner() const { return m_pOwner; }

  // ---- learned skills ----
  CSkillInstance* FindSkill(int32_t id) const;
  // The one already learned under S's id when there is one (S stays the
  // caller's); otherwise S is taken and "skill_added" fires.
  CSkillInstance* AddSkill(CSkillInstance* skill);
  CSkillInstance* FindOrAddSkill(int32_t id, int32_t level);
  bool RemoveSkill(int32_t id);
  bool RemoveSkillsByType(bool first, bool second, bool third);
  bool RemoveSkillsByKind(bool first, bool second, bool third) { return RemoveSkillsByType(first, second, third); }
  bool ClearTalents();
  const SkillMap& GetSkills() const { return m_skills; }
  // The first learned skill, in id order, whose definition has that name.
  CSkillInstance* FindSkillByName(const char* name) const;
  void AddSkillExp(int32_t id, uint16_t amount);

  // ---- study ----
  // Each clears the message; an id without a definition answers false.
  // Level, previous level, money and nimbus of the study of the skill at
  // that level; a talent only for its later levels, and not a passive or
  // overlaying one.
  bool CanStudySkill(int32_t id, int32_t level);
  // The talent's next level (any level when not learned), the talent it
  // needs, the points spent in its category, a free point and, for a talent
  // that is used, the owner's level.
  bool CanStudyTalent(int32_t id, int32_t level);
  // Raises a learned talent a level (a passive one is learned again at the
  // level so that its lasting effects follow) or learns it at level 1;
  // whether a learned talent came back.
  bool StudyTalent(int32_t id, int32_t level);

  // ---- skill use ----
  void BeginSkillUse(int32_t id, void* unused, void* target);
  void EndSkillUse(int32_t result);
  void SetPublicCd(int32_t ms);
  int32_t GetSkillInUse() const { return m_skillInUse; }
  // The creature's running skill release (owned); null when none.
  CReleaseAction* GetRunningRelease() const { return m_pRelease; }
  // Takes the release; the one before it is deleted.
  void SetRunningRelease(CReleaseAction* release);
  // Stops the running release (reason 3) and makes a new one with the
  // control; the stopped one is freed at the next TickRelease.
  CReleaseAction* CreateRelease(IReleaseActionControl* control);
  // Ticks the running release; one in state 0 or 4 is then deleted.
  void TickRelease(int32_t elapsed);
  // The casters whose releases aim at this creature.
  void AddAimingCaster(uint32_t objectId);
  void RemoveAimingCaster(uint32_t objectId);
  const std::vector<uint32_t>& GetAimingCasters() const { return m_aimingCasters; }
  void EndStun();

  // ---- use checks (false leaves the reason in GetMessage) ----
  bool CanUseSkill(CSkillInstance* skill, const SReleaseTarget* target, int32_t rangeSlack, uint32_t timeSlack);
  bool CanUseSkillById(int32_t id, const SReleaseTarget* target, int32_t rangeSlack, uint32_t timeSlack);
  bool CanUseSkillClass(int32_t id);
  bool CanStudyLifeSkill(int32_t id);
  CSkillInstance* GetUsingSkill() const { return m_skillInUse ? FindSkill(m_skillInUse) : nullptr; }
  void SetMessage(const std::string& text) { m_message = text; }

  // ---- formulas: the class's column, talents and modifier added ----
  void GetSkillReleaseFlags(CSkillInstance* skill, bool* pre, bool* loading, bool* launch);
  int32_t GetSkillPreTime(CSkillInstance* skill);
  int32_t GetSkillLoadingTime(CSkillInstance* skill);
  int32_t GetSkillCdTime(CSkillInstance* skill);
  int32_t GetSkillUseCost(CSkillInstance* skill, int32_t level);
  int32_t GetSkillMaxTargetCount(CSkillInstance* skill);
  int32_t GetSkillMaxRange(CSkillInstance* skill);
  int32_t GetSkillMinRange(CSkillInstance* skill);
  int32_t GetSkillSearchParam(CSkillInstance* skill);
  int32_t GetSkillTargetRadius(CSkillInstance* skill);
  float GetSkillCriticalRate(CSkillInstance* skill);
  float GetSkillCriticalDmgRate(CSkillInstance* skill);
  float GetSkillExecuteMissRate(CSkillInstance* skill);
  float GetSkillExpressionMissRate(CSkillInstance* skill);
  float GetSkillBreakMissRate(CSkillInstance* skill);
  void GetSkillDamageRange(CSkillInstance* skill, int32_t* minimum, int32_t* maximum);
  bool IsSkillSequenceHit(CSkillInstance* skill);

  // ---- talent points ----
  int32_t GetEarnedTalentPoints();
  int32_t GetSpentTalentPoints();
  int32_t GetFreeTalentPoints();
  int32_t GetCategoryTalentPoints(int32_t category);

  // ---- modifiers ----
  SSkillModifier* FindSkillModifier(int32_t id) const;
  SSkillModifier& GetOrCreateSkillModifier(int32_t id);
  void FireSkillUltraUpdate(int32_t id);

  // ---- cool-downs ----
  uint32_t GetSkillCdEndTime(int32_t id) const;
  void SetSkillCdEndTime(int32_t id, uint32_t end);
  uint32_t GetComposingCdEndTime(int32_t recipeId) const;
  void SetComposingCdEndTime(int32_t recipeId, uint32_t end) { m_composingCd[recipeId] = end; }
  void ClearComposingCds() { m_composingCd.clear(); }

  // ---- composings ----
  bool HasComposing(int32_t recipeId) const;
  bool AddComposing(SItemCompose* recipe);
  bool AddComposingById(int32_t recipeId);
  bool RemoveComposing(int32_t recipeId);
  int CollectComposingsBySkill(int32_t skillId, std::vector<SItemCompose*>& out) const;
  bool RemoveComposingsBySkill(int32_t skillId);
  const std::vector<SItemCompose*>& GetComposings() const { return m_composings; }

  // ---- buffs ----
  bool AddBuffById(int32_t id, int32_t level, CGameCreature* caster, int paramCount, int32_t p0, int32_t p1,
                   int32_t addFlag);
  // On true the container owns the buff; on false the caller keeps it.
  bool AddBuff(CBuffInstance* buff, int32_t addFlag);
  bool CanAddBuff(CBuffInstance* buff);
  CBuffInstance* FindBuff(int32_t id) const;
  CBuffInstance* FindBuffBySpecial(int32_t special) const;
  bool SetBuffParam(int32_t id, int32_t index, int32_t value);
  bool RemoveBuff(int32_t id);
  bool StopBuff(int32_t id, int reason, bool remove);
  bool RemoveAllBuffs(bool now);
  bool StopBuffsBySpecial(int32_t special);
  bool StopBuffsOfCaster(uint32_t objectId);
  // The NPC code's name for the same: every buff that creature cast or controls.
  bool StopBuffsOf(uint32_t objectId) { return StopBuffsOfCaster(objectId); }
  // True when the buff may be added under the weakening rule.
  bool IsDeBuffWeakRefused(CBuffInstance* buff);
  void DoDeBuffWeak(CBuffInstance* buff);
  void TickBuffs(int32_t elapsed);
  const BuffList& GetBuffs() const { return m_buffs; }

  // ---- triggers ----
  // Set by the combat code during a tick; cleared by the tick.
  void MarkTrigger(int index, uint32_t partnerId);
  bool GetTriggerFlag(int index) const { return index >= 0 && index < SKILL_TRIGGER_FLAGS && m_triggers[index]; }
  uint32_t GetTriggerPartner(int index) const {
    return index >= 0 && index < SKILL_TRIGGER_FLAGS ? m_triggerPartners[index] : 0;
  }

  // ---- forms ----
  bool SkillSerializeDatabase(ev_base::EvMemPacket& packet);
  bool SerializeSkillCd(ev_base::EvMemPacket& packet);
  bool SerializeComposings(ev_base::EvMemPacket& packet);
  bool SerializeComposingCd(ev_base::EvMemPacket& packet);
  bool SerializeBuffs(ev_base::EvMemPacket& packet);
  bool Serialize(ev_base::EvMemPacket& packet);
  bool SerializeBuffSync(ev_base::EvMemPacket& packet);

  // The failure text of the last check that writes one.
  const std::string& GetMessage() const { return m_message; }

  SBreakRate m_breakRatePre;
  SBreakRate m_breakRateLoading;
  float m_immunity[SKILL_IMMUNITY_COUNT];
  uint32_t m_stunEnd;
  uint32_t m_publicCdEnd;
  int32_t m_publicCdLength;

 private:
  bool RemoveSkillClassInfo(CSkillInstance* skill);
  void DeactivatePassive(CSkillInstance* skill);
  void RunPassiveTriggers();
  void RunBuffEndAction(CBuffInstance* buff);
  void OnBuffRemoved(int32_t id, uint16_t type);
  void RunBuffTriggers(CBuffInstance* buff);
  uint32_t CdKey(int32_t id) const;
  void FreeRetiredReleases();
  // One modified value: the base column (or the overlay's), the learned
  // enhancing talents' and the modifier's field.
  template <typename T, typename Column, typename Modifier>
  T ModifiedValue(CSkillInstance* skill, Column column, Modifier modifier);
  SDeBuffWeakRecord* FindWeakRecord(uint32_t weakType, uint32_t casterId);

  CReleaseAction* m_pRelease;
  std::vector<CReleaseAction*> m_retiredReleases;
  std::vector<uint32_t> m_aimingCasters;
  uint8_t m_triggers[SKILL_TRIGGER_FLAGS];
  uint32_t m_triggerPartners[SKILL_TRIGGER_FLAGS];
  std::string m_message;
  std::vector<SDeBuffWeakRecord> m_weakRecords;
  std::vector<CSkillClass*> m_passives;
  CGameCreature* m_pOwner;
  SkillMap m_skills;
  BuffList m_buffs;
  std::map<uint16_t, SSkillModifier*> m_modifiers;
  int32_t m_skillInUse;
  std::map<uint32_t, uint32_t> m_skillCd;
  std::vector<SItemCompose*> m_composings;
  std::map<uint32_t, uint32_t> m_composingCd;
};
