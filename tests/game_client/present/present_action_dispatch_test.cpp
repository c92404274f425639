// A begun game action becomes the present action of its kind on the
// creature's present creature; an ended one ends or drops it.
#include <memory>
#include <string>
#include <vector>

#include "actor/ev_actor_instance.h"
#include "game_client/present/present_creature_test_support.h"
#include "game_client/present/present_test_support.h"
#include "shared/gs_creature/action.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/object_action.h"
#include "standin/standin_calls.h"
#include "standin/standin_present_action.h"

using presenttest::PresentTest;

namespace {

class ActionDispatchTest : public PresentTest {
 protected:
  void SetUp() override {
    PresentTest::SetUp();
    CPresentAction::s_bFailInit = false;
    present.SetScene(&presentScene);
  }
  void TearDown() override {
    CPresentAction::s_bFailInit = false;
    PresentTest::TearDown();
  }
  // A live game action of the kind, in the class the slot would hand out.
  CAction* Action(int kind, uint8_t serial = 1) {
    std::unique_ptr<CAction> action;
    if (kind == ACT_PlayPose) action.reset(new CActionPlayPose());
    else if (kind == ACT_Lead) action.reset(new CActionLead());
    else action.reset(new CAction());
    action->Init(static_cast<uint8_t>(kind), serial);
    action->m_bAlive = true;
    actions.push_back(std::move(action));
    return actions.back().get();
  }
  // A present creature already playing a plain action of kind 42.
  CPresentCreature* Playing(CGameCreature* cre, CPresentAction*& previous) {
    CPresentCreature* creature = Enter(cre);
    EXPECT_NE(creature, nullptr);
    previous = new CPresentAction(42);
    if (creature) {
      EXPECT_EQ(creature->SetPresentAction(previous), 1);
    }
    StandInCalls().clear();
    lines.clear();
    return creature;
  }
  // What the actions were asked to do (the pose notices they hear aside).
  std::vector<std::string> ActionCalls() const {
    std::vector<std::string> calls = CallsOf({"action::", "CMoveToAction::", "CPlayPoseAction::", "CMeleeAction::", "CPrePoseAction::",
                    "CRangeAction::", "CLeadAction::", "CSitAction::", "CSoulFlashPracticeAction::",
                    "CSoulFlashBirthAction::"});
    std::vector<std::string> out;
    for (const std::string& call : calls)
      if (call.find("::OnPose") == std::string::npos) out.push_back(call);
    return out;
  }
  size_t ErrorLines() const {
    size_t n = 0;
    for (const std::string& line : lines) n += line.rfind("ERRO ", 0) == 0;
    return n;
  }
  std::vector<std::unique_ptr<CAction>> actions;
};

struct KindCase {
  int kind;
  const char* created;  // null: no present action for the kind
};

const KindCase kKinds[] = {
    {ACT_None, nullptr},
    {ACT_SoulFlashPractice, "CSoulFlashPracticeAction"},
    {ACT_Sit, "CSitAction"},
    {ACT_PlayPose, "CPlayPoseAction"},
    {ACT_PrePose, "CPrePoseAction"},
    {ACT_Lead, "CLeadAction"},
    {ACT_Clear, nullptr},
    {ACT_MoveTo, "CMoveToAction"},
    {ACT_SetPos, nullptr},
    {ACT_Melee, "CMeleeAction"},
    {ACT_Range, "CRangeAction"},
    {ACT_BeatenDown, nullptr},
    {ACT_Air, nullptr},
    {ACT_SoulFlashBirth, "CSoulFlashBirthAction"},
};

TEST_F(ActionDispatchTest, EachKindCreatesItsPresentActionAndKindsWithoutOneKeepThePreviousRunning) {
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.kind);
    CPresentAction* previous = nullptr;
    CPresentCreature* creature = Playing(NewCreature(10.0f + c.kind, 10), previous);
    ASSERT_NE(creature, nullptr);
    CGameCreature* cre = creature->m_pGameCre;
    present.Event_ActionBegin(cre, Action(c.kind));
    if (c.created) {
      const std::string tag = c.created;
      ASSERT_NE(creature->m_pPresentAction, nullptr);
      EXPECT_NE(creature->m_pPresentAction, previous);
      EXPECT_EQ(creature->m_pPresentAction->m_strTag, tag);
      EXPECT_EQ(creature->GetPresentActionType(), c.kind);
      // Made and tied first; then the previous one is stopped and deleted.
      const std::vector<std::string> expected = {tag + "::Init " + std::to_string(c.kind), "action::Stop 0",
                                                 "action::Delete"};
      EXPECT_EQ(ActionCalls(), expected);
    } else {
      EXPECT_EQ(creature->m_pPresentAction, previous);
      EXPECT_EQ(creature->GetPresentActionType(), 42);
      EXPECT_TRUE(ActionCalls().empty());
    }
    EXPECT_EQ(ErrorLines(), 0u) << All();
  }
}

TEST_F(ActionDispatchTest, TheHandlersAnswerWhetherTheCreatureGotTheAction) {
  CPresentAction* previous = nullptr;
  CPresentCreature* creature = Playing(NewCreature(10, 10), previous);
  ASSERT_NE(creature, nullptr);
  EXPECT_EQ(present._range_action_begin(creature->m_pGameCre, Action(ACT_Range)), 1);
  EXPECT_EQ(creature->GetPresentActionType(), ACT_Range);
  EXPECT_EQ(present._melee_action_begin(NewCreature(20, 20), Action(ACT_Melee)), 0) << "not entered";
  EXPECT_EQ(present._sit_action_begin(nullptr, Action(ACT_Sit)), 0);
  EXPECT_TRUE(LoggedError("pGameCre", "CPresent::_sit_action_begin")) << All();
  EXPECT_EQ(present._sit_action_begin(creature->m_pGameCre, nullptr), 0);
  EXPECT_TRUE(LoggedError("pAction", "CPresent::_sit_action_begin")) << All();
  CGameCreature* cre = creature->m_pGameCre;
  present.SetScene(nullptr);
  EXPECT_EQ(present._move_to_action_begin(cre, Action(ACT_MoveTo)), 0);
  EXPECT_TRUE(LoggedError("m_pScene", "CPresent::_move_to_action_begin")) << All();
}

TEST_F(ActionDispatchTest, ADeadActionOrAnUnknownCreatureShowsNothingAndLogsNothing) {
  CPresentAction* previous = nullptr;
  CPresentCreature* creature = Playing(NewCreature(10, 10), previous);
  ASSERT_NE(creature, nullptr);
  CAction* dead = Action(ACT_Melee);
  dead->m_bAlive = false;
  present.Event_ActionBegin(creature->m_pGameCre, dead);
  EXPECT_EQ(creature->m_pPresentAction, previous);
  CGameCreature* stranger = NewCreature(30, 30);
  lines.clear();  // the client's own present system, without map, saw it enter
  for (int kind : {ACT_Melee, ACT_MoveTo, ACT_Lead}) present.Event_ActionBegin(stranger, Action(kind));
  present.Event_ActionEnd(stranger, Action(ACT_Melee));
  EXPECT_TRUE(ActionCalls().empty());
  EXPECT_TRUE(lines.empty()) << All();
}

struct BadBegin {
  const char* what;
  bool scene, creature, action;
  const char* expression;
};

TEST_F(ActionDispatchTest, BadBeginArgumentsAreLoggedAndChangeNothing) {
  const BadBegin cases[] = {
      {"no scene", false, true, true, "m_pScene"},
      {"no creature", true, false, true, "pGameCre"},
      {"no action", true, true, false, "pAction"},
  };
  for (const BadBegin& c : cases) {
    SCOPED_TRACE(c.what);
    present.SetScene(&presentScene);
    CPresentAction* previous = nullptr;
    CPresentCreature* creature = Playing(NewCreature(10, 10), previous);
    ASSERT_NE(creature, nullptr);
    CGameCreature* cre = creature->m_pGameCre;
    // Leaving the map drops the present creatures with it.
    if (!c.scene) present.SetScene(nullptr);
    present.Event_ActionBegin(c.creature ? cre : nullptr, c.action ? Action(ACT_Melee) : nullptr);
    EXPECT_TRUE(LoggedError(c.expression, "CPresent::Event_ActionBegin")) << All();
    EXPECT_EQ(ErrorLines(), 1u) << All();
    if (c.scene) {
      EXPECT_EQ(creature->m_pPresentAction, previous);
    }
  }
}

TEST_F(ActionDispatchTest, AKindPastTheTableIsLoggedAndShowsNothing) {
  CPresentAction* previous = nullptr;
  CPresentCreature* creature = Playing(NewCreature(10, 10), previous);
  ASSERT_NE(creature, nullptr);
  for (int kind : {static_cast<int>(ACT_Max), 200, 255}) {
    present.Event_ActionBegin(creature->m_pGameCre, Action(kind));
    EXPECT_EQ(creature->m_pPresentAction, previous);
  }
  EXPECT_EQ(ErrorLines(), 3u) << All();
  EXPECT_TRUE(LoggedError("pAction->m_nKind < ACT_Max", "CPresent::Event_ActionBegin")) << All();
}

TEST_F(ActionDispatchTest, AFailedInitDeletesTheNewActionWithoutStoppingItAndKeepsThePrevious) {
  CPresentAction* previous = nullptr;
  CPresentCreature* creature = Playing(NewCreature(10, 10), previous);
  ASSERT_NE(creature, nullptr);
  CPresentAction::s_bFailInit = true;
  EXPECT_EQ(present._melee_action_begin(creature->m_pGameCre, Action(ACT_Melee)), 0);
  const std::vector<std::string> expected = {"CMeleeAction::Init 9", "CMeleeAction::Delete"};
  EXPECT_EQ(ActionCalls(), expected);
  EXPECT_TRUE(LoggedError("nActionInitFlag", "CPresent::_melee_action_begin")) << All();
  EXPECT_EQ(creature->m_pPresentAction, previous);
}

TEST_F(ActionDispatchTest, ARefusedHandOverStopsAndDeletesTheNewActionAndKeepsThePrevious) {
  CPresentAction* previous = nullptr;
  CPresentCreature* creature = Playing(NewCreature(10, 10), previous);
  ASSERT_NE(creature, nullptr);
  // Without its body the creature has nothing to play an action on.
  EV_ActorInstance* body = creature->m_pGraph;
  creature->m_pGraph = nullptr;
  const int32_t answer = present._lead_action_begin(creature->m_pGameCre, Action(ACT_Lead));
  creature->m_pGraph = body;
  EXPECT_EQ(answer, 0);
  const std::vector<std::string> expected = {"CLeadAction::Init 5", "CLeadAction::Stop 0", "CLeadAction::Delete"};
  EXPECT_EQ(ActionCalls(), expected);
  EXPECT_TRUE(LoggedError("m_pGraph", "CPresentCreature::SetPresentAction")) << All();
  EXPECT_TRUE(LoggedError("nRetCode", "CPresent::_lead_action_begin")) << All();
  EXPECT_EQ(creature->m_pPresentAction, previous);
}

TEST_F(ActionDispatchTest, HandingOverTheRunningActionAgainKeepsIt) {
  CPresentAction* previous = nullptr;
  CPresentCreature* creature = Playing(NewCreature(10, 10), previous);
  ASSERT_NE(creature, nullptr);
  EXPECT_EQ(creature->SetPresentAction(previous), 1);
  EXPECT_EQ(creature->m_pPresentAction, previous);
  EXPECT_TRUE(ActionCalls().empty());
  EXPECT_EQ(creature->SetPresentAction(nullptr), 0);
  EXPECT_EQ(creature->m_pPresentAction, previous);
}

struct EndCase {
  const char* what;
  int nextKind;
  bool slotClearing;  // the slot's current action is a clear action
  bool ends;          // End (finishes) rather than dropped at once
};

TEST_F(ActionDispatchTest, AnEndedActionFinishesOnlyWhenClearedWhileTheSlotIsNotClearing) {
  const EndCase cases[] = {
      {"cleared, slot busy elsewhere", ACT_Clear, false, true},
      {"cleared, slot clearing", ACT_Clear, true, false},
      {"ended by itself", ACT_None, false, false},
      {"replaced by a move", ACT_MoveTo, false, false},
      {"replaced by a melee", ACT_Melee, false, false},
      {"replaced by a beaten down", ACT_BeatenDown, true, false},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.what);
    CGameCreature* cre = NewCreature(10, 10);
    CPresentCreature* creature = Enter(cre);
    ASSERT_NE(creature, nullptr);
    CAction* melee = Action(ACT_Melee, 7);
    present.Event_ActionBegin(cre, melee);
    CPresentAction* running = creature->m_pPresentAction;
    ASSERT_NE(running, nullptr);
    // A creature enters with a clear action in its slot.
    CObjectAction* slot = cre->GetObjectAction();
    if (c.slotClearing && slot->GetActionType() != ACT_Clear) {
      ASSERT_NE(slot->Set(ACT_Clear, 3), nullptr);
    }
    if (!c.slotClearing) {
      ASSERT_NE(slot->Set(ACT_PlayPose, 3), nullptr);
    }
    EXPECT_EQ(cre->GetObjectAction()->GetActionType(), c.slotClearing ? ACT_Clear : ACT_PlayPose);
    melee->m_nNextKind = c.nextKind;
    StandInCalls().clear();
    present.Event_ActionEnd(cre, melee);
    if (c.ends) {
      EXPECT_EQ(ActionCalls(), std::vector<std::string>{"CMeleeAction::End"});
      EXPECT_EQ(creature->m_pPresentAction, running);
      EXPECT_TRUE(running->IsEnding());
    } else {
      const std::vector<std::string> expected = {"CMeleeAction::Stop 0", "CMeleeAction::Delete"};
      EXPECT_EQ(ActionCalls(), expected);
      EXPECT_EQ(creature->m_pPresentAction, nullptr);
    }
  }
}

TEST_F(ActionDispatchTest, BadEndArgumentsAreLoggedAndWithoutSceneNothingHappens) {
  CPresentAction* previous = nullptr;
  CPresentCreature* creature = Playing(NewCreature(10, 10), previous);
  ASSERT_NE(creature, nullptr);
  present.Event_ActionEnd(nullptr, Action(ACT_Melee));
  EXPECT_TRUE(LoggedError("pGameCre", "CPresent::Event_ActionEnd")) << All();
  present.Event_ActionEnd(creature->m_pGameCre, nullptr);
  EXPECT_TRUE(LoggedError("pAction", "CPresent::Event_ActionEnd")) << All();
  EXPECT_EQ(creature->m_pPresentAction, previous);
  present.SetScene(nullptr);
  lines.clear();
  StandInCalls().clear();
  CGameCreature* cre = NewCreature(10, 10);
  lines.clear();  // the client's own present system, without map, saw it enter
  present.Event_ActionEnd(cre, Action(ACT_Melee));
  present.Event_ActionEnd(nullptr, nullptr);
  EXPECT_TRUE(lines.empty()) << All();
  EXPECT_TRUE(ActionCalls().empty());
}

// ---- what the present actions show ----

const SPose* CurrentPose(CPresentCreature* creature) {
  return creature->m_pGraph ? creature->m_pGraph->GetCurrentPose() : nullptr;
}

TEST_F(ActionDispatchTest, AMoveWalksWhileItsGameActionRunsAndGoesWithIt) {
  CGameCreature* cre = NewCreature(10, 10);
  CPresentCreature* creature = Enter(cre);
  ASSERT_NE(creature, nullptr);
  CAction* move = Action(ACT_MoveTo, 4);
  present.Event_ActionBegin(cre, move);
  ASSERT_EQ(creature->GetPresentActionType(), ACT_MoveTo);
  ASSERT_NE(CurrentPose(creature), nullptr);
  EXPECT_EQ(CurrentPose(creature)->m_name, "walk");
  creature->Tick(16);
  EXPECT_EQ(creature->GetPresentActionType(), ACT_MoveTo) << "still moving";
  // The pool hands the same object out for a later move: a new serial is not ours.
  move->m_nSerial = 5;
  creature->Tick(16);
  EXPECT_EQ(creature->m_pPresentAction, nullptr);
}

TEST_F(ActionDispatchTest, AnAttackWithoutItsPoseOnTheModelIsGoneAtTheNextTick) {
  CGameCreature* cre = NewCreature(10, 10);
  CPresentCreature* creature = Enter(cre);
  ASSERT_NE(creature, nullptr);
  // The body here has no "attack": there is nothing to wait for.
  present.Event_ActionBegin(cre, Action(ACT_Range));
  ASSERT_EQ(creature->GetPresentActionType(), ACT_Range);
  creature->Tick(16);
  EXPECT_EQ(creature->m_pPresentAction, nullptr);
}

using ActionPoseTest = presenttest::PresentCreatureTest;

TEST_F(ActionPoseTest, AnAttackPlaysOnceAndLastsThroughEndUntilItsPoseEnds) {
  CPresentCreature* creature = MakePresent(&Row());
  ASSERT_NE(creature, nullptr) << All();
  CAction melee;
  melee.Init(ACT_Melee, 3);
  melee.m_bAlive = true;
  CMeleeAction* action = new CMeleeAction();
  ASSERT_NE(action->Init(&m_present, m_scene, creature, &melee), 0);
  ASSERT_EQ(creature->SetPresentAction(action), 1);
  const SPose* pose = creature->m_pGraph->GetCurrentPose();
  ASSERT_NE(pose, nullptr);
  EXPECT_EQ(pose->m_name, "attack");
  action->End();
  melee.m_bAlive = false;
  creature->Tick(16);
  EXPECT_EQ(creature->m_pPresentAction, action) << "finishing its pose";
  SPose other;
  other.m_name = "wait";
  creature->OnPoseEnd(&other);
  creature->Tick(16);
  EXPECT_EQ(creature->m_pPresentAction, action) << "another pose's end is not ours";
  creature->OnPoseEnd(pose);
  EXPECT_FALSE(action->IsAlive());
  creature->Tick(16);
  EXPECT_EQ(creature->m_pPresentAction, nullptr);
}

TEST_F(ActionPoseTest, ALoopingActionEndsAtTheTickAfterEnd) {
  CPresentCreature* creature = MakePresent(&Row());
  ASSERT_NE(creature, nullptr) << All();
  CAction sit;
  sit.Init(ACT_Sit, 3);
  sit.m_bAlive = true;
  CSitAction* action = new CSitAction();
  ASSERT_NE(action->Init(&m_present, m_scene, creature, &sit), 0);
  ASSERT_EQ(creature->SetPresentAction(action), 1);
  creature->Tick(16);
  EXPECT_EQ(creature->m_pPresentAction, action) << "sitting while the game action runs";
  action->End();
  creature->Tick(16);
  EXPECT_EQ(creature->m_pPresentAction, nullptr);
}

TEST_F(ActionDispatchTest, APlayPoseShowsTheStandingPoseWhenThePoseTableHasNoRow) {
  CGameCreature* cre = NewCreature(10, 10);
  CPresentCreature* creature = Enter(cre);
  ASSERT_NE(creature, nullptr);
  CActionPlayPose* pose = static_cast<CActionPlayPose*>(Action(ACT_PlayPose));
  pose->m_poseId = 60000;
  present.Event_ActionBegin(cre, pose);
  ASSERT_NE(creature->m_pPresentAction, nullptr);
  EXPECT_EQ(creature->m_pPresentAction->GetPose(), "wait");
  EXPECT_EQ(CPlayPoseAction::BuildPoseName(nullptr, 1), "wait");
}

TEST_F(ActionDispatchTest, ALeadKeepsTheSerialOfItsGameAction) {
  CGameCreature* cre = NewCreature(10, 10);
  CPresentCreature* creature = Enter(cre);
  ASSERT_NE(creature, nullptr);
  present.Event_ActionBegin(cre, Action(ACT_Lead, 0x5A));
  CLeadAction* lead = dynamic_cast<CLeadAction*>(creature->m_pPresentAction);
  ASSERT_NE(lead, nullptr);
  EXPECT_EQ(lead->GetType(), 5);
  EXPECT_EQ(lead->GetSerial(), 0x5A);
  EXPECT_NE(lead->GetReleaseParam(), nullptr);
  EXPECT_NE(lead->GetGraphParam(), nullptr);
}

}  // namespace

namespace {

struct PoseNameCase {
  const char* row;  // the pose-table row's pose, null for no row
  const char* shown;
};

TEST_F(ActionPoseTest, APlayPoseShowsItsRowsPoseInItsLoopingFormOrElseTheStandingPose) {
  const PoseNameCase cases[] = {
      {"attack", "attack"},  // the body has no "attack_loop"
      {"long", "long"},
      {"missing", "wait"},
      {"", "wait"},
      {nullptr, "wait"},
  };
  CPresentCreature* creature = MakePresent(&Row());
  ASSERT_NE(creature, nullptr) << All();
  CGameResTablePose* kept = g_creTables.pPose;
  for (const PoseNameCase& c : cases) {
    SCOPED_TRACE(c.row ? c.row : "no row");
    CGameResTablePose table;
    const std::string text = std::string("ID,Name,Time\n") + (c.row ? "40," + std::string(c.row) + ",500\n" : "");
    ASSERT_TRUE(table.LoadFromMemory("pose.csv", text.data(), static_cast<int>(text.size()), false, nullptr, nullptr));
    g_creTables.pPose = &table;
    EXPECT_EQ(CPlayPoseAction::BuildPoseName(creature, 40), c.shown);
    g_creTables.pPose = kept;
  }
}

}  // namespace
