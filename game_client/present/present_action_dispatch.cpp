// Game actions turned into present actions: every begun action of a kind with
// a handler gets the present action of its class on the creature's present
// creature, and an ended action ends or drops it.
#include "present/present.h"

#include "present/present_creature.h"
#include "shared/gs_creature/action.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/object_action.h"
#include "present/present_action.h"

namespace {

typedef int32_t (CPresent::*ActionBeginHandler)(CGameCreature*, CAction*);

// Indexed by action kind (none, soul-flash practice, sit, play pose,
// pre-pose, lead, clear, move-to, set position, melee, range, beaten down,
// air, soul-flash birth); kinds without an entry show nothing.
const ActionBeginHandler kActionBegin[ACT_Max] = {
    nullptr,
    &CPresent::_soulflash_practice_action_begin,
    &CPresent::_sit_action_begin,
    &CPresent::_play_pose_action_begin,
    &CPresent::_preskill_action_begin,
    &CPresent::_lead_action_begin,
    nullptr,
    &CPresent::_move_to_action_begin,
    nullptr,
    &CPresent::_melee_action_begin,
    &CPresent::_range_action_begin,
    nullptr,
    nullptr,
    &CPresent::_soulflash_birth_action_begin,
};

// The one procedure of the nine handlers: make the present action, tie it to
// the present creature, hand it over. Answers 1 when the creature has it.
template <class Action>
int32_t BeginPresentAction(CPresent* present, CGameCreature* gameCre, CAction* action, const char* op) {
  CPresentScene* scene = present->GetScene();
  if (!PRESENT_CHECK(scene, "m_pScene", op) || !PRESENT_CHECK(gameCre, "pGameCre", op) ||
      !PRESENT_CHECK(action, "pAction", op))
    return 0;
  CPresentCreature* creature = present->FindPresentCreature(static_cast<uint32_t>(gameCre->GetObjectId()));
  if (!creature) return 0;
  CPresentAction* presentAction = new Action();
  if (!presentAction->Init(present, scene, creature, action)) {
    PresentLogError("nActionInitFlag", __LINE__, op);
    delete presentAction;
    return 0;
  }
  if (!creature->SetAction(presentAction)) {
    PresentLogError("nRetCode", __LINE__, op);
    presentAction->Shutdown(0);
    delete presentAction;
    return 0;
  }
  return 1;
}

}  // namespace

void CPresent::Event_ActionBegin(CGameCreature* gameCre, CAction* action) {
  static const char* const kOp = "CPresent::Event_ActionBegin";
  if (!PRESENT_CHECK(m_pScene, "m_pScene", kOp) || !PRESENT_CHECK(gameCre, "pGameCre", kOp) ||
      !PRESENT_CHECK(action, "pAction", kOp))
    return;
  if (!action->m_bAlive) return;
  // The kind comes off the wire: one past the table is not a handler.
  if (!PRESENT_CHECK(action->m_nKind < ACT_Max, "pAction->m_nKind < ACT_Max", kOp)) return;
  const ActionBeginHandler handler = kActionBegin[action->m_nKind];
  if (handler) (this->*handler)(gameCre, action);
}

void CPresent::Event_ActionEnd(CGameCreature* gameCre, CAction* action) {
  static const char* const kOp = "CPresent::Event_ActionEnd";
  if (!m_pScene) return;
  if (!PRESENT_CHECK(gameCre, "pGameCre", kOp) || !PRESENT_CHECK(action, "pAction", kOp)) return;
  CPresentCreature* creature = FindPresentCreature(static_cast<uint32_t>(gameCre->GetObjectId()));
  if (!creature) return;
  CObjectAction* slot = gameCre->GetObjectAction();
  const int current = slot ? slot->GetActionType() : static_cast<int>(ACT_None);
  // Cleared while the slot is not clearing itself: the present action may
  // finish its steps; any other replacement drops it at once.
  if (action->m_nNextKind == ACT_Clear && current != ACT_Clear)
    creature->StopAction();
  else
    creature->EndAction();
}

int32_t CPresent::_soulflash_practice_action_begin(CGameCreature* gameCre, CAction* action) {
  return BeginPresentAction<CSoulFlashPracticeAction>(this, gameCre, action,
                                                      "CPresent::_soulflash_practice_action_begin");
}
int32_t CPresent::_sit_action_begin(CGameCreature* gameCre, CAction* action) {
  return BeginPresentAction<CSitAction>(this, gameCre, action, "CPresent::_sit_action_begin");
}
int32_t CPresent::_play_pose_action_begin(CGameCreature* gameCre, CAction* action) {
  return BeginPresentAction<CPlayPoseAction>(this, gameCre, action, "CPresent::_play_pose_action_begin");
}
int32_t CPresent::_preskill_action_begin(CGameCreature* gameCre, CAction* action) {
  return BeginPresentAction<CPrePoseAction>(this, gameCre, action, "CPresent::_preskill_action_begin");
}
int32_t CPresent::_lead_action_begin(CGameCreature* gameCre, CAction* action) {
  return BeginPresentAction<CLeadAction>(this, gameCre, action, "CPresent::_lead_action_begin");
}
int32_t CPresent::_move_to_action_begin(CGameCreature* gameCre, CAction* action) {
  return BeginPresentAction<CMoveToAction>(this, gameCre, action, "CPresent::_move_to_action_begin");
}
int32_t CPresent::_melee_action_begin(CGameCreature* gameCre, CAction* action) {
  return BeginPresentAction<CMeleeAction>(this, gameCre, action, "CPresent::_melee_action_begin");
}
int32_t CPresent::_range_action_begin(CGameCreature* gameCre, CAction* action) {
  return BeginPresentAction<CRangeAction>(this, gameCre, action, "CPresent::_range_action_begin");
}
int32_t CPresent::_soulflash_birth_action_begin(CGameCreature* gameCre, CAction* action) {
  return BeginPresentAction<CSoulFlashBirthAction>(this, gameCre, action,
                                                   "CPresent::_soulflash_birth_action_begin");
}
