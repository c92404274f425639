#include "shared/gs_skill/gs_skill.h"

#include <algorithm>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "script/ev_lua.h"
#include "script/ev_lua_bind.h"
#include "script/ev_script.h"
#include "script/ev_script_var.h"
#include "base/core/ev_event.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_records.h"
#include "shared/misc/game_script_bind.h"
#include "shared/misc/game_script_reg_mgr.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"

EV_OBJECT_IMPLEMENT_ABSTRACT(CGsSkill, CGameSystemImp, 0, nullptr)

uint8_t g_talentVersion = 0;

SSkillSettings& GetSkillSettings() {
  static SSkillSettings s_settings;
  return s_settings;
}

namespace {

CGsSkill* s_pGsSkill = nullptr;
CGameSystemMgr* s_pGsSkillMgr = nullptr;  // the manager it was found in
// The loader script state lives for the process, as its functions may.
EvLuaBase* s_pLoaderScript = nullptr;

void AddOnce(std::vector<int32_t>& list, int32_t value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

template <class T>
const std::vector<int32_t>* FindList(const std::map<int32_t, T>& map, int32_t key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

}  // namespace

CGsSkill::CGsSkill() : m_pSkillTable(nullptr), m_pBuffTable(nullptr), m_pConfigScript(nullptr) {
  GetSkillPresentParams().clear();
  // A player's saved record takes the user's skills from here: the record's
  // own save writes none of them.
  // Made before the event broadcast runs, it cannot listen: say so, as the
  // saved records will then lack the skills.
  ev_base::EvEventBroadcast* broadcast = ev_base::EvEventBroadcast::GetGlobal();
  if (broadcast && broadcast->IsInitialized())
    broadcast->Subscribe(&g_evUserSave, this, EV_HANDLER(&CGsSkill::OnUserSave));
  else if (ev_base::EvLog* log = RootLog())
    log->Error("CGsSkill: no event broadcast to hear \"%s\": users will be saved without their skills\n",
               g_evUserSave.GetName());
}

void CGsSkill::OnUserSave(CGameUser* user, ev_base::EvDict* inner, bool* error) {
  if (!user || !inner || !error) return;
  if (user->GetSkills() && !user->GetSkills()->Save(*inner)) *error = true;
}

CGsSkill::~CGsSkill() {
  if (s_pGsSkill == this) s_pGsSkill = nullptr;
  // Exit frees the tables; a system never started frees its own here.
  delete m_pSkillTable;
  delete m_pBuffTable;
}

void CGsSkill::SetSkillTable(CGameResTable<CSkillClass>* table) {
  if (table != m_pSkillTable) delete m_pSkillTable;
  m_pSkillTable = table;
}

void CGsSkill::SetBuffTable(CGameResTable<CBuffClass>* table) {
  if (table != m_pBuffTable) delete m_pBuffTable;
  m_pBuffTable = table;
}

CSkillClass* CGsSkill::GetSkillClass(int32_t id) const { return m_pSkillTable ? m_pSkillTable->Find(id) : nullptr; }
CBuffClass* CGsSkill::GetBuffClass(int32_t id) const { return m_pBuffTable ? m_pBuffTable->Find(id) : nullptr; }

namespace {
const CGameResTable<CSkillClass>::IdIndex& NoSkills() {
  static const CGameResTable<CSkillClass>::IdIndex s_empty;
  return s_empty;
}
const CGameResTable<CBuffClass>::IdIndex& NoBuffs() {
  static const CGameResTable<CBuffClass>::IdIndex s_empty;
  return s_empty;
}
}  // namespace

CGsSkill::SkillIterator CGsSkill::SkillTableBegin() const {
  return (m_pSkillTable ? m_pSkillTable->GetIdIndex() : NoSkills()).begin();
}
CGsSkill::SkillIterator CGsSkill::SkillTableEnd() const {
  return (m_pSkillTable ? m_pSkillTable->GetIdIndex() : NoSkills()).end();
}
CGsSkill::BuffIterator CGsSkill::BuffTableBegin() const {
  return (m_pBuffTable ? m_pBuffTable->GetIdIndex() : NoBuffs()).begin();
}
CGsSkill::BuffIterator CGsSkill::BuffTableEnd() const {
  return (m_pBuffTable ? m_pBuffTable->GetIdIndex() : NoBuffs()).end();
}

const std::vector<int32_t>* CGsSkill::GetTalentCategories(int32_t party) const {
  return FindList(m_talentCategories, party);
}
const std::vector<int32_t>* CGsSkill::GetTalentSubCategories(int32_t category) const {
  return FindList(m_talentSubCategories, category);
}
const std::vector<int32_t>* CGsSkill::GetTalentSkills(int32_t subCategory) const {
  return FindList(m_talentSkills, subCategory);
}
const CGsSkill::StudyMap* CGsSkill::GetStudyMap(int32_t party) const {
  return party >= 0 && party < SKILL_PARTY_COUNT ? &m_studyMaps[party] : nullptr;
}

bool CGsSkill::RunLoaderScript() {
  EvScriptMgr* mgr = ScriptMgr();
  s_pLoaderScript = mgr ? mgr->CreateScript() : nullptr;
  if (!s_pLoaderScript) return Fail("CGsSkill init error: no script state\n");
  if (lua_State* L = s_pLoaderScript->GetLuaState()) {
    gsbind::Publish(L, "ScriptLoadFile", &ScriptLoadFile);
    EvLua_PushCFunction(L, &AddSkillPresentParam);
    EvLua_SetGlobal(L, "AddSkillPresentParam");
  }
  // The script host logs why a file does not run.
  if (!s_pLoaderScript->DoFile(GetLocalizeCommonFile("skill/skill_load.lua").c_str())) return false;
  if (const char* error = CallScriptFunc(s_pLoaderScript, "LoadSkill", "s:", "skill/skill_present.lua")) {
    if (ev_base::EvLog* log = RootLog()) log->Error("CGsSkill init error: %s\n", error);
    return false;
  }
  return true;
}

bool CGsSkill::ReadConfigScript() {
  EvScriptMgr* mgr = ScriptMgr();
  m_pConfigScript = mgr ? mgr->CreateScript() : nullptr;
  const std::string path = GetLocalizeCommonFile("skill/skill_config.lua");
  if (!m_pConfigScript || !m_pConfigScript->DoFile(path.c_str())) {
    if (ev_base::EvLog* log = RootLog()) log->Error("CGsSkill init error: cannot run %s\n", path.c_str());
    return false;
  }
  if (CGameScriptRegMgr* registrations = GetGameScriptRegMgr()) registrations->RegisterAll(m_pConfigScript);
  EvLuaBase& lua = *m_pConfigScript;
  SSkillSettings& s = GetSkillSettings();
  int value = 0;
  unsigned int money = 0;
  s.StudyLifeSkill_NeedLevel = EvScriptVar_ToInt(value, lua.GetScriptVar("StudyLifeSkill_NeedLevel"));
  s.StudyLifeSkill_NeedMoney = EvScriptVar_ToUInt(money, lua.GetScriptVar("StudyLifeSkill_NeedMoney"));
  s.LifeSkill_StartLevel = EvScriptVar_ToInt(value, lua.GetScriptVar("LifeSkill_StartLevel"));
  s.StudyTalent_StartLevel = EvScriptVar_ToInt(value, lua.GetScriptVar("StudyTalent_StartLevel"));
  unsigned char version = 0;
  g_talentVersion = EvScriptVar_ToUChar(version, lua.GetScriptVar("TalentVersion"));
  return g_talentVersion != 0;
}

bool CGsSkill::Init(ev_base::EvIni* ini) {
  (void)ini;
  if (!RunLoaderScript()) return false;
  if (!LoadResource()) return false;
  return ReadConfigScript();
}

bool CGsSkill::LoadResource() {
  CGameResTableSkill* skills = new CGameResTableSkill();
  SetSkillTable(skills);
  if (!skills->Load(GetLocalizeCommonFile("skill/skills.csv").c_str(), false, &LanFind, "table"))
    return Fail("初始化 Common [Skill] 表格出错\n");
  // Joined directly: the language directory keeps its closing separator.
  if (!skills->Load((GetLanguageTextDir() + "skills_desc.csv").c_str(), true, nullptr, nullptr))
    return Fail("初始化 Common [Skill] 语言出错\n");
  CGameResTableBuff* buffs = new CGameResTableBuff();
  SetBuffTable(buffs);
  if (!buffs->Load(GetLocalizeCommonFile("skill/buffs.csv").c_str(), false, &LanFind, "table"))
    return Fail("初始化 Common [Buff] 表格出错\n");
  if (!buffs->Load((GetLanguageTextDir() + "buffs_desc.csv").c_str(), true, nullptr, nullptr))
    return Fail("初始化 Common [Buff] 语言出错\n");
  if (!LinkTalents()) return false;
  BuildTalentTree();
  BuildStudyMap();
  return true;
}

bool CGsSkill::LinkTalents() {
  if (!m_pSkillTable) return true;
  for (const auto& entry : m_pSkillTable->GetIdIndex()) {
    CSkillClass* talent = entry.second;
    if (!talent->IsTalent) continue;
    for (int32_t id : talent->EnhanceTalents) {
      CSkillClass* skill = GetSkillClass(id);
      if (!skill) {
        if (ev_base::EvLog* log = RootLog())
          log->Error("天赋[%s]所增强的技能[ID=%d]不存在\n", talent->Name.c_str(), id);
        return false;
      }
      if (talent->m_bTalentOverlay) {
        skill->OverlayTalent = talent;
        talent->OverlaidSkill = skill;
        // The talent finds the skill's records under its own id.
        talent->Release.PresentParams = skill->Release.PresentParams;
        for (SSkillPresentParam& p : talent->Release.PresentParams) p.ID = talent->ID;
      } else {
        skill->EnhancingTalents.push_back(talent);
      }
    }
  }
  return true;
}

void CGsSkill::BuildTalentTree() {
  m_talentCategories.clear();
  m_talentSubCategories.clear();
  m_talentSkills.clear();
  if (!m_pSkillTable) return;
  for (const auto& entry : m_pSkillTable->GetIdIndex()) {
    const CSkillClass* s = entry.second;
    if (!s->IsTalent || s->TalentCategory == 0 || s->TalentSubCategory == 0) continue;
    if (s->SkillParty < 0 || s->SkillParty >= SKILL_PARTY_COUNT) continue;
    AddOnce(m_talentCategories[s->SkillParty], s->TalentCategory);
    AddOnce(m_talentSubCategories[s->TalentCategory], s->TalentSubCategory);
    AddOnce(m_talentSkills[s->TalentSubCategory], s->ID);
  }
  // Both predicates answer "not below", which also holds for equal values;
  // a sort needs a strict order, so it asks the converse with the arguments
  // swapped.
  auto ascending = [](int32_t a, int32_t b) {
    return !CompareDescendingUInt(static_cast<uint32_t>(b), static_cast<uint32_t>(a));
  };
  for (auto& entry : m_talentCategories) std::sort(entry.second.begin(), entry.second.end(), ascending);
  for (auto& entry : m_talentSubCategories) std::sort(entry.second.begin(), entry.second.end(), ascending);
  // The study-points predicate looks skills up in the game's skill system; a
  // table loaded outside it orders by its own classes.
  const bool registered = FindGsSkill() == this;
  for (auto& entry : m_talentSkills)
    std::stable_sort(entry.second.begin(), entry.second.end(), [this, registered](int32_t a, int32_t b) {
      if (registered) return !CompareSkillsByStudyPoints(b, a);
      return GetSkillClass(a)->StudyNeedCategoryPoints < GetSkillClass(b)->StudyNeedCategoryPoints;
    });
}

void CGsSkill::BuildStudyMap() {
  for (StudyMap& map : m_studyMaps) map.clear();
  if (!m_pSkillTable) return;
  for (int32_t party = 0; party < SKILL_PARTY_COUNT; ++party) {
    for (const auto& entry : m_pSkillTable->GetIdIndex()) {
      const CSkillClass* s = entry.second;
      if (s->SkillParty != party || s->IsTalent || s->SkillType != SKILL_TYPE_STUDY) continue;
      for (size_t level = 1; level <= s->SkillStudyNeedLev.size(); ++level)
        m_studyMaps[party][s->SkillStudyNeedLev[level - 1]].emplace_back(s->ID, static_cast<int32_t>(level));
    }
  }
}

void CGsSkill::Exit() {
  SetSkillTable(nullptr);
  SetBuffTable(nullptr);
  if (m_pConfigScript)
    if (EvScriptMgr* mgr = ScriptMgr()) mgr->DestroyScript(m_pConfigScript);
  m_pConfigScript = nullptr;
}

CGsSkill* GetGsSkill() {
  // Found once per manager: a process may switch managers (tests do).
  CGameSystemMgr* mgr = CGameSystemMgr::GetCurrent();
  if (!s_pGsSkill || mgr != s_pGsSkillMgr) {
    s_pGsSkill = FindGameSystemAs<CGsSkill>("skill");
    s_pGsSkillMgr = mgr;
    if (!s_pGsSkill) EvAssertFailed("pGsSkill", __FILE__, __LINE__);
  }
  return s_pGsSkill;
}

std::string GetTalentCategoryName(int32_t category) {
  static const char* const kNames[] = {"TALENT_CAT_XL1", "TALENT_CAT_XL2", "TALENT_CAT_XJ1",  "TALENT_CAT_XJ2",
                                       "TALENT_CAT_TY1", "TALENT_CAT_TY2", "TALENT_CAT_MT1",  "TALENT_CAT_MT2",
                                       "TALENT_CAT_ZY1", "TALENT_CAT_ZY2", "TALENT_CAT_SZR1", "TALENT_CAT_SZR2"};
  const char* key = category >= 1 && category <= 12 ? kNames[category - 1] : "MSG_ITEM_TYPE_UNKNOWN";
  return LanFind(key);
}
