// The skill game system, named "skill": it loads and owns every skill and
// buff definition, links talents to the skills they enhance, builds the
// talent tree and the study map, reads the study and talent settings of
// "skill/skill_config.lua" and hands out definitions. It keeps no creature's
// state. The class registry knows it by name but refuses to make it: the
// client makes its subclass (CGsSkillClt), tests theirs.
//
// Start-up stops at the first fault with its line on the root log at error
// level; what was made so far stays for Exit.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "shared/gs_skill/skill_class.h"
#include "shared/gs_skill/skill_records.h"
#include "shared/misc/game_system.h"

class EvLuaBase;
class CGameCreature;
class CGameUser;
namespace ev_base {
class EvDict;
}
struct SReleaseTarget;

// How shared code (the AI's use-skill command, the pet rules, the scripts)
// has a creature release a skill: the client's skill operator starts the
// local release; without one nothing is released.
class ISkillOperator {
 public:
  virtual ~ISkillOperator() = default;
  virtual bool ReleaseSkill(CGameCreature* caster, int32_t skillId, int32_t level, const SReleaseTarget& target,
                            int32_t check, int32_t unused) = 0;
};

// The settings the configuration script gives, one set per process.
struct SSkillSettings {
  int32_t StudyLifeSkill_NeedLevel = 0;
  uint32_t StudyLifeSkill_NeedMoney = 0;
  int32_t LifeSkill_StartLevel = 0;
  int32_t StudyTalent_StartLevel = 0;
};
SSkillSettings& GetSkillSettings();
// The talent version each user carries; 0 until the skill system starts.
extern uint8_t g_talentVersion;

class CGsSkill : public CGameSystemImp {
  EV_OBJECT_DECLARE(CGsSkill)

 public:
  typedef std::vector<std::pair<int32_t, int32_t>> StudyList;  // (skill id, level)
  typedef std::map<int32_t, StudyList> StudyMap;                // by creature level

  CGsSkill();
  ~CGsSkill() override;

  // "user_save": the user's skills go into the inner record; a skill list
  // that does not save sets the error flag.
  void OnUserSave(CGameUser* user, ev_base::EvDict* inner, bool* error);

  using CGameSystemImp::Init;
  // Runs the loader and presentation scripts, loads the tables, then the
  // configuration script; false when any step fails or TalentVersion is 0.
  bool Init(ev_base::EvIni* ini) override;
  // The tables, the talent links, the talent tree and the study map.
  bool LoadResource();
  // Frees both tables and the configuration script.
  void Exit() override;
  int32_t Query(int32_t value1, int32_t value2) override { return (void)value1, (void)value2, 0; }
  // The operator through which shared code releases skills; null when the
  // system has none.
  virtual ISkillOperator* GetSkillOperator() { return nullptr; }

  CSkillClass* GetSkillClass(int32_t id) const;
  CBuffClass* GetBuffClass(int32_t id) const;
  // The tables (owned); set by LoadResource or by a test.
  void SetSkillTable(CGameResTable<CSkillClass>* table);
  void SetBuffTable(CGameResTable<CBuffClass>* table);
  CGameResTable<CSkillClass>* GetSkillTable() const { return m_pSkillTable; }
  CGameResTable<CBuffClass>* GetBuffTable() const { return m_pBuffTable; }
  // Walks over every definition (the table's own order).
  typedef CGameResTable<CSkillClass>::IdIndex::const_iterator SkillIterator;
  typedef CGameResTable<CBuffClass>::IdIndex::const_iterator BuffIterator;
  SkillIterator SkillTableBegin() const;
  SkillIterator SkillTableEnd() const;
  BuffIterator BuffTableBegin() const;
  BuffIterator BuffTableEnd() const;

  // The talent tree: null when the key has no entry.
  const std::vector<int32_t>* GetTalentCategories(int32_t party) const;
  const std::vector<int32_t>* GetTalentSubCategories(int32_t category) const;
  const std::vector<int32_t>* GetTalentSkills(int32_t subCategory) const;
  // What becomes studyable for a party (0..5); null outside.
  const StudyMap* GetStudyMap(int32_t party) const;

  // The talent links, the tree and the study map over the loaded skill
  // table (LoadResource's last steps; a test's table may call them alone).
  bool LinkTalents();
  void BuildTalentTree();
  void BuildStudyMap();

  EvLuaBase* GetConfigScript() const { return m_pConfigScript; }

  // Learned skills and buffs are made and freed here. A maker gives null for
  // an id without a definition (the packet readers log it); the level of a
  // buff is held to 1..m_BuffMaxLevel.
  static CSkillInstance* CreateSkillInstance(int32_t id, int32_t level);
  static CSkillInstance* CreateSkillInstanceFromPacket(ev_base::EvMemPacket& packet);
  static CSkillInstance* CreateSkillInstanceFromDatabase(ev_base::EvMemPacket& packet);
  static void DeleteSkillInstance(CSkillInstance** skill);
  static CBuffInstance* CreateBuffInstance(int32_t id, int32_t level, CGameCreature* caster, int paramCount,
                                           int32_t p0, int32_t p1);
  static CBuffInstance* CreateBuffInstanceFromPacket(ev_base::EvMemPacket& packet);
  static CBuffInstance* CreateBuffInstanceFromDatabase(ev_base::EvMemPacket& packet);
  static void DeleteBuffInstance(CBuffInstance** buff);

 protected:
  bool RunLoaderScript();
  bool ReadConfigScript();

  CGameResTable<CSkillClass>* m_pSkillTable;
  CGameResTable<CBuffClass>* m_pBuffTable;
  std::map<int32_t, std::vector<int32_t>> m_talentCategories;
  std::map<int32_t, std::vector<int32_t>> m_talentSubCategories;
  std::map<int32_t, std::vector<int32_t>> m_talentSkills;
  StudyMap m_studyMaps[SKILL_PARTY_COUNT];
  EvLuaBase* m_pConfigScript;
};

// The system named "skill"; asserts "pGsSkill" when the configuration does
// not list it.
CGsSkill* GetGsSkill();
// The same, or null without one (records of creatures made in a process
// without a skill system find no definitions).
CGsSkill* FindGsSkill();
// The localised name of a talent category 1..12 (others: the unknown text).
std::string GetTalentCategoryName(int32_t category);
