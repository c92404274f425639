// Shared by the present action tests: a present action that writes what the
// core asks of it to the stand-in call log, and a skill put into the skill
// system with one presentation record the tests fill.
#pragma once

#include <cstdint>

#include "present/present_action.h"
#include "shared/gs_skill/release_param.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_item/create_string.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_records.h"
#include "support/call_log.h"

namespace presenttest {

// Any kind; writes "action::Shutdown 0", "action::End", "action::Delete".
class CRecordedAction : public CPresentAction {
 public:
  explicit CRecordedAction(int32_t kind) {
    m_nActionKind = kind;
    m_bActive = 1;
  }
  ~CRecordedAction() override { LogCall("action::Delete"); }
  int32_t Shutdown(int32_t flag) override {
    LogCall("action::Shutdown %d", flag);
    return CPresentAction::Shutdown(flag);
  }
  int32_t End() override {
    LogCall("action::End");
    return 1;
  }
};

// The skill system's table, made a test table the tests fill by id.
inline CTestResTable<CSkillClass>* TestSkillTable() {
  CGsSkill* skills = GetGsSkill();
  auto* table = dynamic_cast<CTestResTable<CSkillClass>*>(skills->GetSkillTable());
  if (!table) {
    table = new CTestResTable<CSkillClass>();
    skills->SetSkillTable(table);
  }
  return table;
}

// The skill id's entry in the skill system, its release parameters emptied
// and given one presentation record (any weapon, any sex), returned to fill.
inline SSkillPresentParam& PutSkill(int32_t id, int32_t poseTime = 400) {
  CSkillClass& skill = TestSkillTable()->Add(id);
  skill.ID = id;
  skill.Release.PresentParams.assign(1, SSkillPresentParam());
  skill.Release.PoseTime = poseTime;
  skill.Release.TargetType = 1;
  SSkillPresentParam& graph = skill.Release.PresentParams[0];
  graph.ID = id;
  return graph;
}

inline void DropSkill(int32_t id) { TestSkillTable()->Remove(id); }

}  // namespace presenttest
