#include "shared/gs_item/item_test_system.h"

#include <string>

#include "base/data/ev_ini.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/target_info.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_container.h"

EV_OBJECT_IMPLEMENT(CGsItemTest, CGsItem, 0, nullptr)
EV_OBJECT_IMPLEMENT(CGsSkillTest, CGsSkill, 0, nullptr)

std::vector<SSkillUse>& GetSkillUses() {
  static std::vector<SSkillUse> uses;
  return uses;
}

bool CRecordingSkillOperator::ReleaseSkill(CGameCreature* caster, int32_t skillId, int32_t level,
                                           const SReleaseTarget& target, int32_t check, int32_t unused) {
  (void)check, (void)unused;
  SSkillUse use;
  use.casterId = caster ? caster->GetObjectId() : 0;
  use.skillId = skillId;
  use.level = level;
  use.targetKind = target.kind;
  use.targetId = target.GetCreature() ? target.GetCreature()->GetObjectId() : 0;
  use.x = target.x;
  use.y = target.y;
  GetSkillUses().push_back(use);
  if (caster && caster->GetSkills())
    if (CSkillInstance* entry = caster->GetSkills()->FindSkill(skillId)) ++entry->m_stats.useCount;
  return true;
}

bool CRecordingItemOperator::UseItemAt(CGameCreature* creature, int bag, int row, int column, intptr_t a,
                                       int32_t b) {
  (void)b;
  SItemUse use;
  use.userId = creature ? creature->GetObjectId() : 0;
  use.bag = bag;
  use.row = row;
  use.column = column;
  if (const STargetInfo* target = reinterpret_cast<const STargetInfo*>(a)) {
    use.targetKind = target->kind;
    use.targetId = target->object ? target->object->GetObjectId() : 0;
    use.x = target->x;
    use.y = target->y;
  }
  uses.push_back(use);
  if (consumes && creature && creature->GetBag()) creature->GetBag()->DecreaseCount(bag, row, column, 0);
  return true;
}

bool SItemTestSystem::Start(bool withWorld) {
  GetSkillUses().clear();
  ev_base::EvIni ini;
  const std::string systems =
      std::string("[game system]\nitem = CGsItemTest\nskill = ") + skillClass + "\n" + moreSystems;
  if (!ini.LoadString(systems.c_str())) return false;
  firstSystemId = CGameSystemMgr::PeekNextId();
  manager = new CGameSystemMgr();
  CGameSystemMgr::SetCurrent(manager);
  if (!manager->Init(&ini)) return false;
  CGameSystemImp* found = manager->FindByName("item");
  if (!found || !found->IsKindOf(&CGsItemTest::ms_classType)) return false;
  system = static_cast<CGsItemTest*>(found);
  classes = new CTestResTable<CItemClass>();
  system->SetItemTable(classes);
  attribs = new CTestResTable<SAttribAddtion>();
  system->UseAttribTable()->SetTable(attribs);
  recipes = new CTestResTable<SItemCompose>();
  system->UseComposeTable()->SetTable(recipes);
  CGameSystemImp* skill = manager->FindByName("skill");
  if (!skill || !skill->IsKindOf(&CGsSkill::ms_classType)) return false;
  skillSystem = static_cast<CGsSkill*>(skill);
  skills = new CTestResTable<CSkillClass>();
  skillSystem->SetSkillTable(skills);
  buffs = new CTestResTable<CBuffClass>();
  skillSystem->SetBuffTable(buffs);
  if (withWorld && !GetGameWorld()) {
    world = new CGameWorld();
    ownWorld = true;
  }
  return true;
}

void SItemTestSystem::Stop() {
  if (manager) {
    manager->Exit();
    if (CGameSystemMgr::GetCurrent() == manager) CGameSystemMgr::SetCurrent(nullptr);
    delete manager;
    // The ids go back for the next manager of the process: a creature keeps
    // data for the first 64 only.
    CGameSystemMgr::SetNextIdForTest(firstSystemId);
  }
  manager = nullptr;
  system = nullptr;
  classes = nullptr;
  attribs = nullptr;
  recipes = nullptr;
  skillSystem = nullptr;
  skills = nullptr;
  buffs = nullptr;
  if (ownWorld) delete world;
  world = nullptr;
  ownWorld = false;
}

CItemClass& SItemTestSystem::AddClass(uint16_t id, int type, int party) {
  CItemClass& c = classes->Add(id);
  c.m_ID = id;
  c.m_Type = type;
  c.m_Party = party;
  return c;
}

CItemClass& SItemTestSystem::AddStackable(uint16_t id, int16_t initCount, int16_t maxCount, int type) {
  CItemClass& c = AddClass(id, type);
  c.m_bCountable = true;
  c.m_InitCount = initCount;
  c.m_MaxCount = maxCount;
  return c;
}

SAttribAddtion& SItemTestSystem::AddAttrib(uint16_t id, int colour, std::initializer_list<int> parties,
                                           std::initializer_list<int> types, double valueRate) {
  SAttribAddtion& a = attribs->Add(id);
  a.ID = id;
  a.FactorColor = colour;
  a.ValueRate = valueRate;
  a.FactorParty.assign(parties.begin(), parties.end());
  a.FactorType.assign(types.begin(), types.end());
  Reindex();
  return a;
}

SItemCompose& SItemTestSystem::AddRecipe(int32_t id) {
  SItemCompose& r = recipes->Add(id);
  r.ID = id;
  return r;
}

CSkillClass& SItemTestSystem::AddSkill(int32_t id) {
  CSkillClass& s = skills->Add(id);
  s.ID = id;
  return s;
}

CBuffClass& SItemTestSystem::AddBuff(int32_t id) {
  CBuffClass& b = buffs->Add(id);
  b.ID = id;
  return b;
}

void SItemTestSystem::Reindex() { system->UseAttribTable()->SetTable(attribs); }
