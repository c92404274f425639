// The AI command queue: priorities from the command table, displacement and
// refusal, the busy counter, and attack, move-to-and-interact, follow and
// path-walk commands driven by the world tick.
#include <cmath>

#include "cre_test_support.h"
#include "shared/gs_scene/gs_scene.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/object_ai.h"
#include "shared/gs_creature/target_info.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/misc/game_expression.h"
#include "support/path_node_graph.h"

namespace {

using namespace cretest;

class ObjectAiTest : public CreTest {
 protected:
  void SetUp() override {
    CreTest::SetUp();
    LoadAll();
    MakeWorld(40, 40);
    // Attack outranks waiting follows; a path walk ties an attack; a
    // move-to-XX may only run at once.
    static const char kTable[] =
        "ID,ExePri,QuePri,OnlyExec\n1,50,30,0\n2,40,20,1\n3,10,25,0\n4,35,50,0\n";
    ASSERT_TRUE(g_creTables.pAiPriority->LoadFromMemory("ai_cmd_info.csv", kTable, sizeof kTable - 1,
                                                        false, nullptr, nullptr));
    ASSERT_TRUE(InitAiPriority());
  }
  std::vector<int> Kinds(CGameCreature* c) {
    std::vector<int> kinds;
    for (SAiCommand* cmd : c->GetObjectAi()->GetCommands()) kinds.push_back(cmd->kind);
    return kinds;
  }
  CGameCreature* Walker(float x, float y) {
    CGameCreature* c = NewCreature(x, y);
    c->GetData().m_moveSpeed.base = 200;
    c->GetObjectAction()->Tick(ACTION_DEFAULT_DURATION);
    c->GetObjectAction()->Tick(0);
    return c;
  }
  void Run(int ms) {
    for (int t = 0; t < ms; t += 16) world->Tick(16);
  }
};

TEST_F(ObjectAiTest, ANewCommandWaitsBehindOneThatOutranksItAndDisplacesTheRest) {
  CGameCreature* c = Walker(100, 100);
  ASSERT_NE(c->GetObjectAi()->AddCommand(AI_Attack), nullptr);
  EXPECT_EQ(c->m_counter, 1) << "an empty queue raises the busy counter once";
  SAiCommand* follow = c->GetObjectAi()->AddCommand(AI_Follow);
  ASSERT_NE(follow, nullptr);
  EXPECT_EQ(Kinds(c), (std::vector<int>{AI_Attack, AI_Follow}));
  EXPECT_EQ(c->GetObjectAi()->AddCommand(AI_MoveTo_XX), nullptr) << "only-exec behind a stronger one";
  EXPECT_EQ(Kinds(c), (std::vector<int>{AI_Attack, AI_Follow}));
  SAiCommand* attack = c->GetObjectAi()->GetCurrentCmd();
  // The path walk's queue priority equals the attack's execute priority:
  // a tie displaces the running command too.
  ASSERT_NE(c->GetObjectAi()->AddCommand(AI_MoveTo), nullptr);
  EXPECT_EQ(Kinds(c), (std::vector<int>{AI_MoveTo}));
  EXPECT_EQ(follow->releaseReason, AI_MoveTo);
  EXPECT_EQ(attack->releaseReason, AI_MoveTo);
  EXPECT_EQ(c->m_counter, 1);
  c->GetObjectAi()->Clear();
  EXPECT_EQ(c->m_counter, 0);
  c->GetObjectAi()->Clear();
  EXPECT_EQ(c->m_counter, 0) << "clearing an empty queue leaves the counter";
}

TEST_F(ObjectAiTest, ACommandClearedOrFinishedIsReleasedWithoutAReason) {
  CGameCreature* c = Walker(100, 100);
  SAiCommand* attack = c->GetObjectAi()->AddCommand(AI_Attack);
  SAiCommand* follow = c->GetObjectAi()->AddCommand(AI_Follow);
  ASSERT_NE(attack, nullptr);
  ASSERT_NE(follow, nullptr);
  attack->releaseReason = follow->releaseReason = AI_MoveTo;
  c->GetObjectAi()->Clear();
  EXPECT_EQ(attack->releaseReason, 0);
  EXPECT_EQ(follow->releaseReason, 0);
  // A follow of a creature that is gone ends by itself on its tick.
  SAiCommand* lost = c->GetObjectAi()->AddFollow(98765);
  ASSERT_NE(lost, nullptr);
  lost->releaseReason = AI_MoveTo;
  c->GetObjectAi()->Tick(16);
  EXPECT_EQ(c->GetObjectAi()->GetCommandCount(), 0);
  EXPECT_EQ(lost->releaseReason, 0);
  EXPECT_EQ(c->m_counter, 0);
}

TEST_F(ObjectAiTest, CommandsComeFromPoolsThatGrowByAHundred) {
  CGameCreature* c = Walker(100, 100);
  AiCommandPool* pool = AiCommandPool::Of(AI_Follow);
  const int before = pool->GetInUse();
  c->GetObjectAi()->AddFollow(1);
  EXPECT_EQ(pool->GetInUse(), before + 1);
  EXPECT_EQ(pool->GetCapacity() % 100, 0);
  c->GetObjectAi()->Clear();
  EXPECT_EQ(pool->GetInUse(), before);
  EXPECT_EQ(AiCommandPool::Of(0), nullptr);
  EXPECT_EQ(AiCommandPool::Of(AI_Max), nullptr);
}

TEST_F(ObjectAiTest, AnAttackWalksUpToItsTargetThenUsesTheSkillOnce) {
  CGameCreature* c = Walker(100, 100);
  CGameCreature* target = Walker(500, 100);
  SItemTestSystem items;
  ASSERT_TRUE(items.Start());
  items.AddSkill(300).Release.MaxTargetRange = GetGameExpression()->Compile("50");
  items.AddSkill(300).IsPassive = false;  // a skill to use
  cretest::Learn(c, 300);
  SACAttack* a = static_cast<SACAttack*>(c->GetObjectAi()->AddCommand(AI_Attack));
  ASSERT_NE(a, nullptr);
  a->id = 300;
  a->targetKind = 0;
  a->targetId = target->GetObjectId();
  a->range = 50;
  world->Tick(16);
  EXPECT_EQ(c->GetObjectAction()->GetActionType(), ACT_MoveTo) << "out of reach: it walks";
  EXPECT_TRUE(GetSkillUses().empty());
  Run(4000);
  ASSERT_EQ(GetSkillUses().size(), 1u);
  EXPECT_EQ(GetSkillUses()[0].targetId, target->GetObjectId());
  // Within range + 20 of the target's body edge when it acted.
  const float edge = c->GetDistance2D(target->m_position.x, target->m_position.y) - target->GetRadius();
  EXPECT_LE(edge, 50 + 20 + 1);
  EXPECT_EQ(c->GetObjectAi()->GetCommandCount(), 0) << "without repeat it is done";
  // The queue gave its count back; the stop action holds the slot's until it ends.
  Run(ACTION_DEFAULT_DURATION + 100);
  EXPECT_EQ(c->m_counter, 0);
  c->GetSkills()->RemoveSkill(300);  // before its definition goes
}

TEST_F(ObjectAiTest, AnItemAttackUsesTheItemThroughTheItemSystemsOperatorOnItsTarget) {
  CGameCreature* c = Walker(100, 100);
  CGameCreature* target = Walker(130, 100);
  SItemTestSystem items;
  ASSERT_TRUE(items.Start());
  // An item whose use the bags' check allows (used by releasing it).
  CItemClass& usable = items.AddClass(60, 1);
  usable.m_UseType = 2;
  usable.m_Party = ITEM_PARTY_ANY;
  CItemInstance* item = items.system->CreateItem(60, 0, 0, 0);
  ASSERT_NE(item, nullptr);
  const uint32_t serial = item->m_Serial;
  ASSERT_TRUE(c->GetBag()->AddItem(item, false, 0));
  int bag = -1, row = -1, column = -1;
  ASSERT_TRUE(c->GetBag()->FindItemPos(serial, &bag, &row, &column));
  struct Case {
    const char* what;
    uint32_t serial;
    bool dead;  // the bags refuse any use of a dead owner
    size_t uses;
  } cases[] = {
      {"an item not in the bags is not used", serial + 1000, false, 0},
      {"an item the bags' use check refuses is not used", serial, true, 0},
      {"the item in the bags is used once", serial, false, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    items.system->m_operator.uses.clear();
    c->m_bDead = k.dead ? 1 : 0;
    SACAttack* a = static_cast<SACAttack*>(c->GetObjectAi()->AddCommand(AI_Attack));
    ASSERT_NE(a, nullptr);
    a->sourceKind = 1;
    a->id = static_cast<int32_t>(k.serial);
    a->targetKind = 0;
    a->targetId = target->GetObjectId();
    a->range = 50;
    Run(200);
    EXPECT_EQ(c->GetObjectAi()->GetCommandCount(), 0);
    const std::vector<SItemUse>& uses = items.system->m_operator.uses;
    ASSERT_EQ(uses.size(), k.uses) << c->GetBag()->GetLastError();
    if (uses.empty()) continue;
    EXPECT_EQ(uses[0].userId, c->GetObjectId());
    EXPECT_EQ(uses[0].bag, bag);
    EXPECT_EQ(uses[0].row, row);
    EXPECT_EQ(uses[0].column, column);
    EXPECT_EQ(uses[0].targetKind, TARGET_CREATURE);
    EXPECT_EQ(uses[0].targetId, target->GetObjectId());
  }
}

// A repeated item attack whose use takes the last of the item ends with that
// use; one with more of the item left goes on.
TEST_F(ObjectAiTest, ARepeatedItemAttackEndsWithTheUseThatConsumesTheItem) {
  CGameCreature* c = Walker(100, 100);
  CGameCreature* target = Walker(130, 100);
  SItemTestSystem items;
  ASSERT_TRUE(items.Start());
  CItemClass& usable = items.AddClass(60, 1);
  usable.m_UseType = 2;
  usable.m_Party = ITEM_PARTY_ANY;
  usable.m_MaxCount = 10;
  items.system->m_operator.consumes = true;
  const struct {
    int count;
    bool goesOn;
  } cases[] = {{1, false}, {3, true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.count);
    c->GetObjectAi()->Clear();
    items.system->m_operator.uses.clear();
    CItemInstance* item = items.system->CreateItem(60, 0, 0, 0);
    ASSERT_NE(item, nullptr);
    item->m_Count = static_cast<uint8_t>(k.count);
    const uint32_t serial = item->m_Serial;
    ASSERT_TRUE(c->GetBag()->AddItem(item, false, 0));
    SACAttack* a = static_cast<SACAttack*>(c->GetObjectAi()->AddCommand(AI_Attack));
    ASSERT_NE(a, nullptr);
    a->sourceKind = 1;
    a->id = static_cast<uint16_t>(serial);
    a->targetKind = 0;
    a->targetId = target->GetObjectId();
    a->range = 50;
    a->repeat = true;
    // Tick by tick up to the first use; the command is looked at right after.
    for (int t = 0; t < 20 && items.system->m_operator.uses.empty(); ++t) world->Tick(16);
    ASSERT_EQ(items.system->m_operator.uses.size(), 1u) << c->GetBag()->GetLastError();
    CItemInstance* left = c->GetBag()->GetItemBySerial(serial);
    EXPECT_EQ(left != nullptr, k.goesOn);
    EXPECT_EQ(c->GetObjectAi()->GetCommandCount(), k.goesOn ? 1 : 0);
    c->GetObjectAi()->Clear();
    if (left) {
      EXPECT_TRUE(c->GetBag()->RemoveItemBySerial(serial, true, 0));
    }
  }
}

TEST_F(ObjectAiTest, AnAttackOnAPointInReachActsAtOnceAndOneOnAVanishedTargetEnds) {
  CGameCreature* c = Walker(100, 100);
  SItemTestSystem items;
  ASSERT_TRUE(items.Start());
  items.AddSkill(301).Release.MaxTargetRange = GetGameExpression()->Compile("100");
  items.AddSkill(301).IsPassive = false;
  cretest::Learn(c, 301);
  SACAttack* a = static_cast<SACAttack*>(c->GetObjectAi()->AddCommand(AI_Attack));
  a->id = 301;
  a->targetKind = 1;
  a->targetX = 150;
  a->targetY = 100;
  a->range = 100;
  world->Tick(16);
  ASSERT_EQ(GetSkillUses().size(), 1u);
  EXPECT_EQ(GetSkillUses()[0].targetKind, TARGET_POINT);
  SACAttack* gone = static_cast<SACAttack*>(c->GetObjectAi()->AddCommand(AI_Attack));
  gone->targetKind = 0;
  gone->targetId = 987654;
  world->Tick(16);
  EXPECT_EQ(c->GetObjectAi()->GetCommandCount(), 0);
  c->GetSkills()->RemoveSkill(301);  // before its definition goes
}

TEST_F(ObjectAiTest, WhenTheFirstCommandEndsTheNextRunsInTheSameTick) {
  CGameCreature* c = Walker(100, 100);
  CGameCreature* target = Walker(130, 100);
  SACAttack* a = static_cast<SACAttack*>(c->GetObjectAi()->AddCommand(AI_Attack));
  a->targetKind = 0;
  a->targetId = 424242;  // gone: the attack ends at initialisation
  c->GetObjectAi()->AddFollow(target->GetObjectId());
  EXPECT_EQ(Kinds(c), (std::vector<int>{AI_Attack, AI_Follow}));
  world->Tick(16);
  ASSERT_EQ(Kinds(c), (std::vector<int>{AI_Follow}));
  SAiCommand* follow = c->GetObjectAi()->GetCurrentCmd();
  EXPECT_TRUE(follow->initialised);
  EXPECT_EQ(follow->elapsed, 16u) << "ticked with the same elapsed time";
}

TEST_F(ObjectAiTest, AFollowerClosesInAndStopsWithinItsDistance) {
  CGameCreature* c = Walker(100, 100);
  CGameCreature* target = Walker(350, 100);
  ASSERT_NE(c->GetObjectAi()->AddFollow(target->GetObjectId()), nullptr);
  Run(3000);
  const float edge = c->GetDistance2D(target->m_position.x, target->m_position.y) - target->GetRadius();
  EXPECT_LE(edge, kAiFollowNear);
  EXPECT_NE(c->GetObjectAction()->GetActionType(), ACT_MoveTo) << "it stopped";
  ASSERT_EQ(c->GetObjectAi()->GetCommandCount(), 1) << "a follow waits on";
  EXPECT_EQ(c->GetObjectAi()->GetCurrentCmd()->state, 1);
}

TEST_F(ObjectAiTest, AFollowTargetTooFarAwayEndsTheFollow) {
  struct Case {
    float targetX;
    int commandsLeft;
  } cases[] = {{100 + 301 + 0.5f, 0}, {100 + 299, 1}};
  for (const Case& k : cases) {
    CGameCreature* c = Walker(100, 300);
    CGameCreature* target = Walker(k.targetX, 300);
    c->GetObjectAi()->AddFollow(target->GetObjectId());
    world->Tick(16);
    EXPECT_EQ(c->GetObjectAi()->GetCommandCount(), k.commandsLeft) << k.targetX;
    world->DestroyObject(c, true);
    world->DestroyObject(target, true);
  }
}

TEST_F(ObjectAiTest, AMoveToInteractWalksUpToTheObjectThenInteracts) {
  CEventRecorder recorder;
  recorder.Listen<&g_evCreInteractive>();
  CGameUser* user = world->CreateUser();
  user->OnEnterWorld();
  user->EnterScene(scene, 100, 100, 0);
  user->GetData().m_moveSpeed.base = 200;
  CGameCreature* npc = Walker(500, 120);
  npc->GetInteractive(true)->AddStringEntry("talk", "<Line/>", false);
  SACMoveTo_XX* m = static_cast<SACMoveTo_XX*>(user->GetObjectAi()->AddCommand(AI_MoveTo_XX));
  ASSERT_NE(m, nullptr);
  m->act = 1;
  m->targetId = npc->GetObjectId();
  world->Tick(16);
  EXPECT_EQ(recorder.Fired("Cre Interactive"), 0);
  Run(4000);
  EXPECT_EQ(recorder.Fired("Cre Interactive"), 1);
  EXPECT_EQ(user->GetObjectAi()->GetCommandCount(), 0);
}

TEST_F(ObjectAiTest, APathWalkGoesNodeByNodeAndLogsAMissingGraph) {
  CGameCreature* c = Walker(110, 110);
  // No scene-library scene: the first check fails with its line.
  c->GetObjectAi()->AddMoveTo(0, 700, 110);
  world->Tick(16);
  EXPECT_EQ(c->GetObjectAi()->GetCommandCount(), 0);
  EXPECT_TRUE(LoggedPart("LOG_PROCESS_ERROR(pTslScene)")) << All();
  scene->SetTslScene(true);
  for (int bx = 0; bx < 20; ++bx)
    for (int by = 0; by < 20; ++by) scene->SetBlock(bx, by, CGameScene::SBlockInfo());
  c->GetObjectAi()->AddMoveTo(0, 700, 110);
  world->Tick(16);
  EXPECT_TRUE(LoggedPart("LOG_PROCESS_ERROR(it != g_mapPathNodeMgr.end())")) << All();
  evtest::PathNodeGraph graph;
  graph.AddNode(1, 5, 5, 0);
  graph.AddNode(2, 15, 5, 0);
  graph.AddNode(3, 25, 5, 0);
  graph.AddNode(4, 34, 5, 0);
  graph.Link(1, 2);
  graph.Link(2, 3);
  graph.Link(3, 4);
  g_mapPathNodeMgr[scene->GetSceneId()] = graph.Mgr();
  ASSERT_NE(c->GetObjectAi()->AddMoveTo(0, 700, 110), nullptr);
  Run(8000);
  EXPECT_EQ(c->GetObjectAi()->GetCommandCount(), 0);
  EXPECT_NEAR(c->m_position.x, 710, 20) << "the last leg ends at the destination's tile";
  g_mapPathNodeMgr.clear();
}


// The approach router: where the short grid search finds no way to the
// approach point (a wall across the grid, its gap too far round), the
// router takes the creature there and the command stays approaching without
// a move of its own; where the grid leads there, or with no router, the
// command walks by its own move as ever.
std::vector<std::pair<float, float>> g_routed;
bool RecordRoute(CGameCreature*, float x, float y, bool) {
  g_routed.push_back({x, y});
  return true;
}

TEST_F(ObjectAiTest, AnApproachTheGridCannotBeginGoesToTheRouterInsteadOfAMoveThatFails) {
  // A wall at tile x 20 from y 0 to 38: the only gap is at y 39.
  for (int y = 0; y < 39; ++y) grid->SetTile(20, y, CWalkGrid::TILE_BLOCKED);
  SItemTestSystem items;
  ASSERT_TRUE(items.Start());
  items.AddSkill(300).Release.MaxTargetRange = GetGameExpression()->Compile("50");
  const struct {
    bool router;
    float targetX;
    bool legRuns;
    bool routed;
  } cases[] = {
      {true, 30 * 20.0f + 10, false, true},    // behind the wall: routed, no move
      {false, 30 * 20.0f + 10, false, false},  // no router: the move starts and fails on its own
      {true, 15 * 20.0f + 10, false, false},   // on this side: its own move
      {true, 15 * 20.0f + 10, true, true},     // a leg of the long walk runs: the router keeps it
  };
  for (const auto& k : cases) {
    g_routed.clear();
    CObjectAi::SetApproachRouter(k.router ? &RecordRoute : nullptr);
    CGameCreature* c = Walker(5 * 20.0f + 10, 5 * 20.0f + 10);
    cretest::Learn(c, 300);
    CGameCreature* target = Walker(k.targetX, 5 * 20.0f + 10);
    if (k.legRuns) {
      ASSERT_NE(c->GetObjectAction()->SetMoveTo(5 * 20.0f + 10, 30 * 20.0f + 10, ACTION_SERIAL_LONG_SEARCH), nullptr);
    }
    SACAttack* a = static_cast<SACAttack*>(c->GetObjectAi()->AddCommand(AI_Attack));
    ASSERT_NE(a, nullptr);
    a->id = 300;
    a->targetId = target->GetObjectId();
    a->range = 50;
    c->GetObjectAi()->Tick(16);
    EXPECT_EQ(!g_routed.empty(), k.routed) << k.targetX;
    if (k.routed && k.legRuns) {
      ASSERT_EQ(c->GetObjectAction()->GetActionType(), ACT_MoveTo);
      EXPECT_EQ(c->GetObjectAction()->GetAction()->GetSerial(), ACTION_SERIAL_LONG_SEARCH) << "the leg goes on";
    } else if (k.routed) {
      EXPECT_NE(c->GetObjectAction()->GetActionType(), ACT_MoveTo) << "no move of its own";
      EXPECT_EQ(c->GetObjectAi()->GetCommandCount(), 1) << "still approaching";
      // The point is the approach point before the target.
      EXPECT_LT(std::hypot(g_routed[0].first - target->m_position.x, g_routed[0].second - target->m_position.y),
                target->GetRadius() + 50 + 21);
    } else {
      EXPECT_EQ(c->GetObjectAction()->GetActionType(), ACT_MoveTo) << k.targetX;
    }
    c->GetObjectAi()->Clear();
    world->DestroyObject(c, true);
    world->DestroyObject(target, true);
  }
  CObjectAi::SetApproachRouter(nullptr);
}

}  // namespace
