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
#include "support/call_log.h"
#include "game_client/present/present_action_test_support.h"

using presenttest::PresentTest;

namespace {

const int32_t kSkill = 7101;
const uint16_t kWaitPose = 40;

class ActionDispatchTest : public PresentTest {
 protected:
  void SetUp() override {
    PresentTest::SetUp();
    presenttest::PutSkill(kSkill);
    // A pose table whose row kWaitPose names "wait".
    const std::string text = "ID,Name,Time\n" + std::to_string(kWaitPose) + ",wait,500\n";
    ASSERT_TRUE(poses.LoadFromMemory("pose.csv", text.data(), static_cast<int>(text.size()), false, nullptr, nullptr));
    keptPoses = g_creTables.pPose;
    g_creTables.pPose = &poses;
    present.SetScene(&presentScene);
  }
  void TearDown() override {
    // The creatures' actions read the skill's records while they shut down:
    // they go before the skill does.
    present.SetScene(nullptr);
    g_creTables.pPose = keptPoses;
    presenttest::DropSkill(kSkill);
    PresentTest::TearDown();
  }
  // A live game action of the kind, in the class the slot would hand out;
  // releases name the test's skill, a play pose the pose "wait".
  CAction* Action(int kind, uint8_t serial = 1) {
    std::unique_ptr<CAction> action;
    CActionRelease* release = nullptr;
    switch (kind) {
      case ACT_PlayPose: {
        CActionPlayPose* pose = new CActionPlayPose();
        action.reset(pose);
        break;
      }
      case ACT_Lead: action.reset(release = new CActionLead()); break;
      case ACT_Range: action.reset(release = new CActionRange()); break;
      case ACT_Melee: action.reset(release = new CActionMelee()); break;
      case ACT_MoveTo: action.reset(new CActionMoveTo()); break;
      case ACT_PrePose: action.reset(new CActionPrePose()); break;
      case ACT_SoulFlashPractice: action.reset(new CActionSoulFlashPractice()); break;
      case ACT_SoulFlashBirth: action.reset(new CActionSoulFlashBirth()); break;
      default: action.reset(new CAction()); break;
    }
    action->Init(static_cast<uint8_t>(kind), serial);
    if (release) {
      release->m_sourceKind = RELEASE_SOURCE_SKILL;
      release->m_sourceId = kSkill;
    }
    if (kind == ACT_PrePose) {
      static_cast<CActionPrePose*>(action.get())->m_sourceKind = RELEASE_SOURCE_SKILL;
      static_cast<CActionPrePose*>(action.get())->m_sourceId = kSkill;
    }
    if (kind == ACT_PlayPose) static_cast<CActionPlayPose*>(action.get())->m_poseId = kWaitPose;
    action->m_bAlive = true;
    actions.push_back(std::move(action));
    return actions.back().get();
  }
  // A present creature already playing a recorded action of kind 42.
  CPresentCreature* Playing(CGameCreature* cre, CPresentAction*& previous) {
    CPresentCreature* creature = Enter(cre);
    EXPECT_NE(creature, nullptr);
    previous = new presenttest::CRecordedAction(42);
    if (creature) {
      EXPECT_EQ(creature->SetPresentAction(previous), 1);
    }
    CallLog().clear();
    lines.clear();
    return creature;
  }
  std::vector<std::string> ActionCalls() const { return CallsOf({"action::"}); }
  size_t ErrorLines() const {
    size_t n = 0;
    for (const std::string& line : lines) n += line.rfind("ERRO ", 0) == 0;
    return n;
  }
  static std::string ClassOf(const CPresentAction* action) {
    return action ? action->GetClassType()->GetName() : std::string("(none)");
  }
  std::vector<std::unique_ptr<CAction>> actions;
  CGameResTablePose poses;
  CGameResTablePose* keptPoses = nullptr;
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
      ASSERT_NE(creature->m_pAction, nullptr);
      EXPECT_NE(creature->m_pAction, previous);
      EXPECT_EQ(ClassOf(creature->m_pAction), tag);
      EXPECT_EQ(creature->GetPresentActionType(), c.kind);
      // Made and tied first; then the previous one is shut down and deleted.
      const std::vector<std::string> expected = {"action::Shutdown 0", "action::Delete"};
      EXPECT_EQ(ActionCalls(), expected);
    } else {
      EXPECT_EQ(creature->m_pAction, previous);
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
  EXPECT_EQ(creature->m_pAction, previous);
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
      EXPECT_EQ(creature->m_pAction, previous);
    }
  }
}

TEST_F(ActionDispatchTest, AKindPastTheTableIsLoggedAndShowsNothing) {
  CPresentAction* previous = nullptr;
  CPresentCreature* creature = Playing(NewCreature(10, 10), previous);
  ASSERT_NE(creature, nullptr);
  for (int kind : {static_cast<int>(ACT_Max), 200, 255}) {
    present.Event_ActionBegin(creature->m_pGameCre, Action(kind));
    EXPECT_EQ(creature->m_pAction, previous);
  }
  EXPECT_EQ(ErrorLines(), 3u) << All();
  EXPECT_TRUE(LoggedError("pAction->m_nKind < ACT_Max", "CPresent::Event_ActionBegin")) << All();
}

TEST_F(ActionDispatchTest, AFailedInitDeletesTheNewActionAndKeepsThePrevious) {
  CPresentAction* previous = nullptr;
  CPresentCreature* creature = Playing(NewCreature(10, 10), previous);
  ASSERT_NE(creature, nullptr);
  // A skill the skill system does not know.
  CAction* melee = Action(ACT_Melee);
  static_cast<CActionMelee*>(melee)->m_sourceId = 999;
  EXPECT_EQ(present._melee_action_begin(creature->m_pGameCre, melee), 0);
  EXPECT_TRUE(ActionCalls().empty());
  EXPECT_NE(All().find("Can not find the skill 999."), std::string::npos) << All();
  EXPECT_TRUE(LoggedError("m_pReleaseParam", "CMeleeAction::Init")) << All();
  EXPECT_TRUE(LoggedError("nActionInitFlag", "CPresent::_melee_action_begin")) << All();
  EXPECT_EQ(creature->m_pAction, previous);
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
  EXPECT_TRUE(ActionCalls().empty()) << "the previous action is untouched";
  EXPECT_TRUE(LoggedError("m_pGraph", "CPresentCreature::SetPresentAction")) << All();
  EXPECT_TRUE(LoggedError("nRetCode", "CPresent::_lead_action_begin")) << All();
  EXPECT_EQ(creature->m_pAction, previous);
}

TEST_F(ActionDispatchTest, HandingOverTheRunningActionAgainKeepsIt) {
  CPresentAction* previous = nullptr;
  CPresentCreature* creature = Playing(NewCreature(10, 10), previous);
  ASSERT_NE(creature, nullptr);
  EXPECT_EQ(creature->SetPresentAction(previous), 1);
  EXPECT_EQ(creature->m_pAction, previous);
  EXPECT_TRUE(ActionCalls().empty());
  EXPECT_EQ(creature->SetPresentAction(nullptr), 0);
  EXPECT_EQ(creature->m_pAction, previous);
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
    CPresentAction* running = new presenttest::CRecordedAction(ACT_Melee);
    ASSERT_EQ(creature->SetPresentAction(running), 1);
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
    CallLog().clear();
    present.Event_ActionEnd(cre, melee);
    if (c.ends) {
      EXPECT_EQ(ActionCalls(), std::vector<std::string>{"action::End"});
      EXPECT_EQ(creature->m_pAction, running);
    } else {
      const std::vector<std::string> expected = {"action::Shutdown 0", "action::Delete"};
      EXPECT_EQ(ActionCalls(), expected);
      EXPECT_EQ(creature->m_pAction, nullptr);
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
  EXPECT_EQ(creature->m_pAction, previous);
  present.SetScene(nullptr);
  lines.clear();
  CallLog().clear();
  CGameCreature* cre = NewCreature(10, 10);
  lines.clear();  // the client's own present system, without map, saw it enter
  present.Event_ActionEnd(cre, Action(ACT_Melee));
  present.Event_ActionEnd(nullptr, nullptr);
  EXPECT_TRUE(lines.empty()) << All();
  EXPECT_TRUE(ActionCalls().empty());
}

}  // namespace
