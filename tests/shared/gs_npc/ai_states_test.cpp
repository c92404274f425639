// The AI states that only scripts and some kinds ask for: Special hands the
// NPC to its script until the script lets go, Wait watches for a target,
// Duel locks the NPC, fights and reports its health at the end, Funk backs
// away and then stumbles about, Talk stops what the NPC was doing; in a
// dungeon instance a patrolling NPC returns to the route point nearest it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ai_test_support.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_creature/object_ai.h"
#include "shared/gs_ectype/ectype_test_support.h"

namespace npctest {
namespace {

class AiStatesTest : public AiTest {
 protected:
  void SetUp() override {
    AiTest::SetUp();
    Monster(100);
    npc = Npc(100, 200, 200);
    npc->GetData().m_faction = 0;
    ai = Give(npc, "monster");
    EvNowTime += 11;  // past the freeze of a new AI object
    Pass();
    Pass();
    ASSERT_STREQ(ai->GetState(), "Idle");
  }
  // The state asked for is entered at the next pass.
  void Enter(const char* state) {
    ASSERT_TRUE(ai->GoState(state));
    Pass();
    ASSERT_STREQ(ai->GetState(), state);
  }
  int Count(int32_t kind) const {
    char prefix[16];
    snprintf(prefix, sizeof prefix, "%x ", static_cast<unsigned>(kind));
    int n = 0;
    for (const std::string& e : npc->events) n += e.compare(0, strlen(prefix), prefix) == 0;
    return n;
  }

  CTestAiNpc* npc = nullptr;
  CAIObject* ai = nullptr;
};

TEST_F(AiStatesTest, AnNpcThatMayNotWanderTurnsBackToItsPlacedFacingWheneverItIsIdle) {
  mgr->m_moveRate = 100;  // every idle pass would wander if the row let it
  const EvVector3 placed(0.0f, 1.0f, 0.0f);
  npc->m_bornDir = placed;
  const struct {
    int32_t range;
    bool turnsBack;
  } cases[] = {{0, true}, {-5, true}, {60, false}};  // only a range of 0 also keeps it from walking
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    npc->GetNpcRes()->MoveRange = c.range;
    npc->SetDirection(EvVector3(1.0f, 0.0f, 0.0f));
    Enter("Wait");
    Enter("Idle");
    const EvVector3 facing = c.turnsBack ? placed : EvVector3(1.0f, 0.0f, 0.0f);
    EXPECT_EQ(npc->m_direction.x, facing.x);
    EXPECT_EQ(npc->m_direction.y, facing.y);
    if (c.range != 0) continue;
    for (int i = 0; i < 5; ++i) Pass();
    CObjectAction* action = npc->GetObjectAction();
    EXPECT_FALSE(action && action->GetActionType() == ACT_MoveTo) << "an NPC without a move range never wanders";
    EXPECT_EQ(npc->m_position.x, 200.0f);
    EXPECT_EQ(npc->m_position.y, 200.0f);
  }
}

TEST_F(AiStatesTest, SpecialRunsItsScriptOnceAndHoldsTheNpcUntilTheScriptLetsGo) {
  Enter("Special");
  Pass();
  EXPECT_EQ(Count(AIEV_SCRIPT), 1);
  EXPECT_EQ(ai->m_controlMode, 1);
  // The passes skip it now, a request of another state too.
  ai->GoState("Idle");
  Pass();
  Pass();
  EXPECT_STREQ(ai->GetState(), "Special");
  EXPECT_EQ(Count(AIEV_SCRIPT), 1);
  // The script releases the control mode first; leaving keeps it at 0.
  ai->SetAIControl(0);
  ai->GoState("Idle");
  Pass();
  EXPECT_STREQ(ai->GetState(), "Idle");
  EXPECT_EQ(ai->m_controlMode, 0);
}

TEST_F(AiStatesTest, WaitWatchesUntilATargetComesAndFightsFromWhereItStands) {
  Enter("Wait");
  Pass();
  EXPECT_STREQ(ai->GetState(), "Wait") << "nothing to fight";
  CGameUser* foe = User(260, 200, 0, 1);
  npc->SetTarget(foe);
  npc->SetPosition(210, 205);
  Pass();
  Pass();
  EXPECT_STREQ(ai->GetState(), "Combat");
  EXPECT_FLOAT_EQ(ai->m_combatStartPos[0], 210);
  EXPECT_FLOAT_EQ(ai->m_combatStartPos[1], 205);
}

TEST_F(AiStatesTest, ADuelLocksTheNpcAndReportsItsHealthWhenTheFoeFalls) {
  CGameUser* foe = User(240, 220, 0, 1);
  foe->GetData().m_hp = 100;
  npc->SetTarget(foe);
  npc->SetDuelTar(foe->GetObjectId());
  npc->GetData().m_maxHp.base = 200;
  npc->GetData().m_maxHp.bonus = 0;
  npc->GetData().m_maxHp.percent = 100;
  npc->GetData().m_hp = 150;
  Enter("Duel");
  EXPECT_TRUE(npc->IsInteractiveLocked());
  EXPECT_FLOAT_EQ(ai->m_combatStartPos[0], 240);
  EXPECT_FLOAT_EQ(ai->m_combatStartPos[1], 220);
  char start[64];
  snprintf(start, sizeof start, "%x %d 0 0", static_cast<unsigned>(AIEV_START_DUEL), foe->GetObjectId());
  EXPECT_TRUE(std::find(npc->events.begin(), npc->events.end(), start) != npc->events.end()) << start;
  Pass();
  EXPECT_STREQ(ai->GetState(), "Duel") << "the foe still stands";
  foe->GetData().m_hp = 0;
  Pass();
  Pass();
  EXPECT_STREQ(ai->GetState(), "Return");
  EXPECT_FALSE(npc->IsInteractiveLocked());
  char end[64];
  snprintf(end, sizeof end, "%x 75 %d 0", static_cast<unsigned>(AIEV_END_DUEL), foe->GetObjectId());
  EXPECT_TRUE(std::find(npc->events.begin(), npc->events.end(), end) != npc->events.end()) << end;
  EXPECT_EQ(npc->GetDuelTar(), 0);
}

TEST_F(AiStatesTest, FunkBacksAwayFirstAndWaitsWhileItWalks) {
  npc->SetDirection(EvVector3(1, 0, 0));
  Enter("Funk");
  ASSERT_EQ(npc->GetObjectAction()->GetActionType(), ACT_MoveTo);
  // Backing away from where it faces: the walk heads for a smaller x.
  const CActionMoveTo* walk = static_cast<const CActionMoveTo*>(npc->GetObjectAction()->GetAction());
  ASSERT_NE(walk, nullptr);
  EXPECT_LT(walk->m_targetX, 200);
  const float x = walk->m_targetX, y = walk->m_targetY;
  Pass();
  const CActionMoveTo* still = static_cast<const CActionMoveTo*>(npc->GetObjectAction()->GetAction());
  EXPECT_FLOAT_EQ(still->m_targetX, x) << "no new walk while it walks";
  EXPECT_FLOAT_EQ(still->m_targetY, y);
}

TEST_F(AiStatesTest, TalkClearsTheNpcsQueuedOrders) {
  ASSERT_NE(npc->GetObjectAi()->AddCommand(AI_MoveTo_XX), nullptr);
  ASSERT_EQ(npc->GetObjectAi()->GetCommandCount(), 1);
  Enter("Talk");
  EXPECT_EQ(npc->GetObjectAi()->GetCommandCount(), 0);
}

// The sample's instance 102 is a dungeon (its table is read, not written).
TEST_F(AiStatesTest, InADungeonAPatrollingNpcReturnsToTheNearestRoutePoint) {
  std::unique_ptr<CGsEctype> ectypes(new ectypetest::EctypeTestSystem());
  ASSERT_TRUE(ectypes->Init(nullptr)) << All();
  std::vector<SAIPatrolPoint> route(2);
  route[0].x = route[0].y = 600;
  route[1].x = route[1].y = 900;
  const struct {
    uint16_t instance;
    bool moved;
  } cases[] = {{0, false}, {102, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.instance);
    npc->m_instanceKind = c.instance;
    ai->SetPatrolPath(route);
    ai->m_spawnPos[0] = ai->m_spawnPos[1] = 200;  // home before the fight
    ASSERT_EQ(npc->IsInDungeonEctype(), c.moved);
    npc->SetPosition(580, 590);
    Enter("Return");
    if (!c.moved) {
      EXPECT_FLOAT_EQ(ai->m_spawnPos[0], 200);
      EXPECT_FLOAT_EQ(ai->m_spawnPos[1], 200);
    } else {
      for (int axis = 0; axis < 2; ++axis) {
        EXPECT_GE(ai->m_spawnPos[axis], 580);
        EXPECT_LE(ai->m_spawnPos[axis], 619);
        EXPECT_FLOAT_EQ(ai->m_patrolTarget[axis], ai->m_spawnPos[axis]);
        EXPECT_FLOAT_EQ(ai->m_combatStartPos[axis], ai->m_spawnPos[axis]);
      }
      EXPECT_EQ(ai->m_patrolIter->x, 600);
    }
    npc->m_instanceKind = 0;
    ASSERT_TRUE(ai->GoState("Idle"));
    Pass();
  }
  ectypes->Exit();
}

}  // namespace
}  // namespace npctest
