// The definitions of every skill and buff, read once at start-up: a row of
// "skill/skills.csv" (or "skill/buffs.csv") joined with the row of the same
// id in the language overlay "skills_desc.csv" (or "buffs_desc.csv"). They
// never change afterwards; the rest of the game holds plain pointers to them.
//
// Skills take their presentation records from the script function
// AddSkillPresentParam, which the presentation script calls before the skill
// rows are read; a skill without one gets a default record and a warning.
//
// A row fails (and with it the table load) for an id that is negative as a
// 16-bit value and for a release "Special" outside 0..15; an expression that
// does not compile is left out and the row goes on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/gs_skill/release_param.h"
#include "shared/misc/game_res_table.h"
#include "shared/misc/inline_list.h"
#include "shared/misc/record_blocks.h"

struct lua_State;

enum {
  // Combat events whose trigger lists skills and buffs carry (index 0 unused).
  SKILL_TRIGGER_COUNT = 10,
  SKILL_PARTY_COUNT = 6,
  SKILL_TYPE_STUDY = 2,  // studied by level: enters the study map
};

typedef ev_base::ev_expr::EvExprInst SkillExpr;
typedef std::vector<SkillExpr*> SkillExprList;
// The short lists a skill row keeps, held in the record for their usual
// lengths (see CInlineList).
typedef CInlineList<SkillExpr*, 2> SkillConditionList;
typedef CInlineList<int32_t, 4> WeaponTypeList;
typedef CInlineList<int32_t, 8> StudyLevelList;

class CSkillClass {
 public:
  CSkillClass() { Reset(false); }
  ~CSkillClass() { Reset(true); FreeKeptLists(); }
  CSkillClass(const CSkillClass&) = delete;
  CSkillClass& operator=(const CSkillClass&) = delete;

  // Clears the definition before a main row (true frees the compiled
  // expressions). SkillParty becomes 6, IsPassive and m_bTalentOverlay true;
  // the study levels, the use-condition texts and the trigger lists stay.
  void Reset(bool freeExpressions);
  // The creature level needed to study the skill at that level: 1 below level
  // 1 or without study levels, the largest int above the highest level or
  // beyond the list. An overlaying talent answers with its skill's table.
  int32_t GetStudyNeedLevel(int32_t level) const;
  bool CheckNeedWeaponType(int32_t weaponType) const;
  // Appends the presentation records the script gave for this id; without
  // any, one default record and a warning.
  void AttachPresentParams();

  int32_t ID;
  int32_t SkillType;
  WeaponTypeList NeedWeaponType;  // empty: any weapon
  int32_t SkillParty;
  int32_t SkillMaxLevel;
  std::string Name;
  bool IsPassive;
  SkillExpr* UseMp;
  SkillConditionList ReleaseCondition;
  SkillExprList AddTmpAction;
  bool IsSequenceHit;
  bool IsStopAttack;
  bool m_bPetSkill;
  bool m_bHide;
  SReleaseParam Release;
  StudyLevelList SkillStudyNeedLev;
  ConditionErrorList UseConditionErrors;
  bool IsTalent;
  int32_t m_TalentMaxLevel;
  bool m_bTalentOverlay;
  std::vector<int32_t> EnhanceTalents;
  int32_t TalentCategory;
  int32_t TalentSubCategory;
  int32_t StudyNeedTalent;
  int32_t StudyNeedCategoryPoints;
  // Set by the talent links of the skill system; not owned.
  CSkillClass* OverlayTalent;
  std::vector<CSkillClass*> EnhancingTalents;
  CSkillClass* OverlaidSkill;
  bool HasTriggers;
  SkillExprList SelfTriggers[SKILL_TRIGGER_COUNT];
  SkillExprList TargetTriggers[SKILL_TRIGGER_COUNT];
  std::string Desc;
  std::string Icon;
  std::string TalentDesc;

  // A talent used like a skill: neither passive nor laid over a skill.
  bool IsUsableTalent() const { return IsTalent && !IsPassive && !OverlaidSkill; }

 private:
  void FreeKeptLists();
};

class CBuffClass {
 public:
  // Buff kinds the presentation tells apart.
  enum : uint16_t { BUFF_TYPE_RIDER = 111, BUFF_TYPE_FLIGHT = 113 };

  CBuffClass() { Reset(false); }
  ~CBuffClass() { Reset(true); }
  CBuffClass(const CBuffClass&) = delete;
  CBuffClass& operator=(const CBuffClass&) = delete;

  // Clears every field (the die-disappear and count-miss flags become true).
  void Reset(bool freeExpressions);
  bool HasEffect() const { return !m_graph_Eff.empty(); }

  int32_t ID;
  std::string Name;
  uint16_t m_Type;
  int32_t m_BuffMaxLevel;  // the cell reduced to 16 bits
  uint16_t m_DeBuffWeakType;
  SkillExprList m_pAddCondition;
  bool m_bOverlayOnSameLevel;
  bool m_bDisableSelfRemove;
  SkillExprList m_pEffectEndAction;
  bool m_bAttackDisappear, m_bBeAttackDisappear, m_bMoveDisappear, m_bDieDisappear;
  SReleaseParam Release;  // always loading only
  bool m_Trigger_Every;
  SkillExpr* m_Trigger_Total;
  bool m_bTrigger_CountMiss;
  SkillExpr* m_Trigger_MissRate;
  SkillExprList SelfTriggers[SKILL_TRIGGER_COUNT];
  SkillExprList TargetTriggers[SKILL_TRIGGER_COUNT];
  std::string Desc;
  std::string Icon;
  bool m_bNotShowInfo;
  bool m_bHide;
  std::string m_graph_StartEff, m_graph_StartEffLink, m_graph_Eff, m_graph_EffLink;
  bool bcache;
};

// The row readers: the main table without the language flag, the overlay
// with it. False for a row the table must refuse.
class CGameResTableSkill : public CGameResTable<CSkillClass> {
 public:
  CGameResTableSkill() = default;
  // Ends the records of both indexes and gives their blocks back.
  ~CGameResTableSkill() override;
  bool ReadRow(const EvTableRow& row, CSkillClass* record, bool overlay) override;

 protected:
  // The records lie in blocks the table owns (see CRecordBlocks).
  void* NewRecord() override;
  void DeleteRecord(void* record) override;

 private:
  CRecordBlocks<CSkillClass> m_records;
  CSkillClass* m_pFresh = nullptr;  // made by the load for the row it reads next
};

class CGameResTableBuff : public CGameResTable<CBuffClass> {
 public:
  bool ReadRow(const EvTableRow& row, CBuffClass* record, bool overlay) override;
};

// The process-wide list of skill presentation records the presentation
// script fills; the skill system empties it when it is made. Each call
// counts as a change: the next skill load takes the records as they are
// then and shares them among the skills of their id, so change the list
// through a call made after the last load, not a reference kept from before.
std::vector<SSkillPresentParam>& GetSkillPresentParams();
// Script function AddSkillPresentParam(table): one record from the table's
// string keys (numbers count as their text; other kinds as empty text).
int AddSkillPresentParam(lua_State* L);
// The same from key/value texts already read (for the script function).
void AddSkillPresentParamFromPairs(const std::vector<std::pair<std::string, std::string>>& pairs);
