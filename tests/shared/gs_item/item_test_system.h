// A registered item system for tests, fuzz harnesses and benches: the
// subclass "CGsItemTest" of the abstract item system, made by the game-system
// manager under the name "item" as the client will make its own, with tables
// that take records directly instead of reading files, and a clock the test
// sets; beside it the skill system "skill", its tables filled the same way. StartItemSystem also makes the world whose counter numbers the items
// when none exists yet.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/soul_flash_class.h"
#include "shared/gs_skill/gs_skill.h"

class CGameWorld;

// A table whose records the test adds by id.
template <class T>
class CTestResTable : public CGameResTable<T> {
 public:
  bool ReadRow(const EvTableRow&, T*, bool) override { return true; }
  T& Add(int32_t id) {
    T*& slot = this->m_idIndex[id];
    if (!slot) slot = new T();
    return *slot;
  }
  void Remove(int32_t id) {
    auto it = this->m_idIndex.find(id);
    if (it == this->m_idIndex.end()) return;
    delete it->second;
    this->m_idIndex.erase(it);
  }
};

// The soul-flash table with the classes the test adds by id.
class CTestSoulFlashTable : public CGameResTableSoulFlash {
 public:
  CSoulFlashClass& Add(int32_t id) {
    CSoulFlashClass*& slot = m_idIndex[id];
    if (!slot) slot = new CSoulFlashClass();
    slot->m_ID = id;
    return *slot;
  }
};

// One item use asked of the test item system's operator: the user, the
// item's place and the target descriptor passed by address.
struct SItemUse {
  int32_t userId = 0;
  int bag = 0, row = 0, column = 0;
  int32_t targetKind = 0;
  int32_t targetId = 0;
  float x = 0, y = 0;
};

class CRecordingItemOperator : public ItemOperator {
 public:
  bool UseItemAt(CGameCreature* creature, int bag, int row, int column, intptr_t a, int32_t b) override;
  std::vector<SItemUse> uses;
  // Each use takes one off the item's stack, the last one away with the item.
  bool consumes = false;
};

class CGsItemTest : public CGsItem {
  EV_OBJECT_DECLARE(CGsItemTest)

 public:
  ItemOperator* GetItemOperator() override { return &m_operator; }
  CRecordingItemOperator m_operator;
  using CGsItem::Init;
  bool Init(ev_base::EvIni* ini) override { return (void)ini, true; }
  int32_t Query(int32_t a, int32_t b) override { return (void)a, (void)b, 0; }
  // The test's clock when set, else the engine's.
  uint32_t GetCurrentTime() override { return m_now ? m_now : CGsItem::GetCurrentTime(); }
  uint32_t m_now = 0;
};

// One release asked of the test skill system's operator.
struct SSkillUse {
  int32_t casterId = 0;
  int32_t skillId = 0;
  int32_t level = 0;
  int32_t targetKind = 0;
  int32_t targetId = 0;
  float x = 0, y = 0;
};
// The releases asked, in order; emptied when a test system starts.
std::vector<SSkillUse>& GetSkillUses();

// Records each release it is asked for and counts the use on the skill.
class CRecordingSkillOperator : public ISkillOperator {
 public:
  bool ReleaseSkill(CGameCreature* caster, int32_t skillId, int32_t level, const SReleaseTarget& target,
                    int32_t check, int32_t unused) override;
};

// The skill system beside it, with tables the test fills by id.
class CGsSkillTest : public CGsSkill {
  EV_OBJECT_DECLARE(CGsSkillTest)

 public:
  using CGsSkill::Init;
  bool Init(ev_base::EvIni* ini) override { return (void)ini, true; }
  void Update(int32_t elapsed) override { (void)elapsed; }
  ISkillOperator* GetSkillOperator() override { return &m_operator; }
  CRecordingSkillOperator m_operator;
};

struct SItemTestSystem {
  SItemTestSystem() = default;
  ~SItemTestSystem() { Stop(); }
  SItemTestSystem(const SItemTestSystem&) = delete;
  SItemTestSystem& operator=(const SItemTestSystem&) = delete;

  CGameSystemMgr* manager = nullptr;
  CGsItemTest* system = nullptr;
  CTestResTable<CItemClass>* classes = nullptr;
  CTestResTable<SAttribAddtion>* attribs = nullptr;
  CTestResTable<SItemCompose>* recipes = nullptr;
  // The skill system "skill" of the class named here (a subclass of the
  // skill system whose Init needs no files), with its two tables.
  const char* skillClass = "CGsSkillTest";
  CGsSkill* skillSystem = nullptr;
  CTestResTable<CSkillClass>* skills = nullptr;
  CTestResTable<CBuffClass>* buffs = nullptr;
  CGameWorld* world = nullptr;  // made here, when there was none
  bool ownWorld = false;
  // More "name = class" lines of the manager's list, set before Start.
  std::string moreSystems;
  // The first id the manager handed out; Stop hands it out again.
  uint32_t firstSystemId = 1;

  // The manager with the one system "item", current from here on; Stop (or
  // the destructor) takes it away again. Without a world of its own, items
  // made while no world exists keep serial 0.
  bool Start(bool withWorld = true);
  void Stop();
  // A template of that id, type and party (countable when maxCount > 0).
  CItemClass& AddClass(uint16_t id, int type = 1, int party = 0);
  CItemClass& AddStackable(uint16_t id, int16_t initCount, int16_t maxCount, int type = 30);
  // An attribute entered in the index for the parties and types given.
  SAttribAddtion& AddAttrib(uint16_t id, int colour, std::initializer_list<int> parties = {},
                            std::initializer_list<int> types = {}, double valueRate = 1.0);
  SItemCompose& AddRecipe(int32_t id);
  // A skill or buff definition of that id (made on first request).
  CSkillClass& AddSkill(int32_t id);
  CBuffClass& AddBuff(int32_t id);
  // Rebuilds the random-attribute index after attributes were changed.
  void Reindex();
};
