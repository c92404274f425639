#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "ai_test_support.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "script/ev_script_var.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_script.h"
#include "shared/misc/game_expression.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_battle/gs_battle.h"
#include "shared/gs_scene/gs_scene.h"
#include "support/path_node_graph.h"

namespace npctest {
namespace {

class AiDecisionTest : public AiTest {
 protected:
  CGameUser* Foe(float x, float y) {
    CGameUser* u = User(x, y, 0, 1);
    u->GetData().m_hp = 100;
    return u;
  }
  CTestAiNpc* Fighter(float x, float y) {
    CTestAiNpc* m = Npc(100, x, y);
    m->GetData().m_faction = 0;
    return m;
  }
};

TEST_F(AiDecisionTest, AnAiScriptsSkillUseAimsAtTheCreatureTheHateMadeItsTarget) {
  Monster(100);
  CTestAiNpc* m = Fighter(100, 100);
  Give(m, "monster");
  CGameUser* foe = Foe(130, 100);
  CSkillClass& strike = items.AddSkill(70);
  strike.SkillType = 1;
  strike.SkillMaxLevel = 1;
  strike.IsPassive = false;
  strike.Release.HasLaunch = true;
  strike.Release.TargetType = 1;
  strike.Release.MaxTargetRange = GetGameExpression()->Compile("200");
  ASSERT_NE(m->GetSkills()->FindOrAddSkill(70, 1), nullptr);
  m->m_bCooldownSwitch = 0;
  m->ChangeSpecialState(SS_ATTACK, true, false);
  foe->ChangeSpecialState(5, true, false);
  m->AddHate(foe, 100, 0);
  ASSERT_EQ(m->GetCurrentTargetId(), static_cast<int32_t>(foe->GetObjectId()));
  m->m_shownTargetId = 0;  // shown later, by the sync
  {
    SReleaseTarget aim;
    aim.kind = 1;
    aim.creature = foe;
    ASSERT_TRUE(m->GetSkills()->CanUseSkill(m->GetSkills()->FindSkill(70), &aim, 0, 0))
        << "[" << m->GetSkills()->GetMessage() << "]";
  }
  EvScriptMgr* scripts = static_cast<EvScriptMgr*>(g_pEvBase->FindEngine("EvScriptMgr"));
  ASSERT_NE(scripts, nullptr);
  EvLuaBase* script = scripts->CreateScript();
  RegisterSkillScriptFunctions(script);
  GetSkillUses().clear();
  const std::string call = "R = CheckUseSkill(" + std::to_string(m->GetObjectId()) + ", 70, 0, 0)";
  ASSERT_TRUE(script->DoString(call.c_str())) << script->GetError();
  EXPECT_EQ(static_cast<int>(script->GetScriptVar("R").GetNumber()), 0) << m->GetSkills()->GetMessage();
  ASSERT_EQ(GetSkillUses().size(), 1u);
  EXPECT_EQ(GetSkillUses()[0].targetId, foe->GetObjectId());
  scripts->DestroyScript(script);
}

// An area skill without a target is released on the NPC's own place only
// when it reaches at least two creatures; a point skill is never released
// by the script.
TEST_F(AiDecisionTest, AnAiScriptsAreaSkillNeedsTwoTargetsAndAPointSkillIsNotReleased) {
  Monster(100);
  CTestAiNpc* m = Fighter(100, 100);
  Give(m, "monster");
  m->m_bCooldownSwitch = 0;
  EvScriptMgr* scripts = static_cast<EvScriptMgr*>(g_pEvBase->FindEngine("EvScriptMgr"));
  ASSERT_NE(scripts, nullptr);
  EvLuaBase* script = scripts->CreateScript();
  RegisterSkillScriptFunctions(script);
  struct Case {
    int targetType;
    const char* targetCount;
    bool released;
  } cases[] = {{0, "2", true}, {0, "1", false}, {0, nullptr, false}, {2, "2", false}};
  int32_t id = 80;
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.targetType) + "/" + (k.targetCount ? k.targetCount : "none"));
    CSkillClass& c = items.AddSkill(++id);
    c.SkillType = 1;
    c.SkillMaxLevel = 1;
    c.IsPassive = false;
    c.Release.HasLaunch = true;
    c.Release.TargetType = k.targetType;
    c.Release.TargetCount = k.targetCount ? GetGameExpression()->Compile(k.targetCount) : nullptr;
    ASSERT_NE(m->GetSkills()->FindOrAddSkill(id, 1), nullptr);
    GetSkillUses().clear();
    const std::string call = "R = CheckUseSkill(" + std::to_string(m->GetObjectId()) + ", " + std::to_string(id) + ", 0, 0)";
    ASSERT_TRUE(script->DoString(call.c_str())) << script->GetError();
    EXPECT_EQ(static_cast<int>(script->GetScriptVar("R").GetNumber()), 0);
    ASSERT_EQ(GetSkillUses().size(), k.released ? 1u : 0u);
    if (k.released) {
      EXPECT_EQ(GetSkillUses()[0].skillId, id);
      EXPECT_EQ(GetSkillUses()[0].targetKind, 2);
      EXPECT_FLOAT_EQ(GetSkillUses()[0].x, 100.0f);
    }
  }
  scripts->DestroyScript(script);
}

TEST_F(AiDecisionTest, TableSkillsGoByTargetKindAndRestASecondAfterTheLast) {
  SNpc& row = Monster(100);
  CTestAiNpc* m = Fighter(100, 100);
  CAIObject* ai = Give(m, "monster");
  CGameUser* foe = Foe(130, 100);
  m->m_bCooldownSwitch = 0;
  m->ChangeSpecialState(SS_ATTACK, true, false);
  foe->ChangeSpecialState(5, true, false);
  auto skill = [&](int32_t id, const char* targets) {
    CSkillClass& c = items.AddSkill(id);
    c.SkillType = 1;
    c.SkillMaxLevel = 1;
    c.IsPassive = false;
    c.Release.HasLaunch = true;
    c.Release.Benefit = 0;
    c.Release.TargetType = 0;  // about the caster
    c.Release.MaxTargetRange = GetGameExpression()->Compile("200");
    c.Release.TargetCount = GetGameExpression()->Compile(targets);
    ASSERT_NE(m->GetSkills()->FindOrAddSkill(id, 1), nullptr);
  };
  skill(71, "1");  // a single target about the caster is no table choice
  skill(72, "3");
  row.Skills = {{71, 1.0f}, {72, 1.0f}};
  const struct {
    uint32_t last;  // the last table skill, seconds before now; 0 none
    bool skill;
  } cases[] = {{0, true}, {1, false}, {2, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.last);
    ai->m_lastSkillTime = c.last ? static_cast<uint32_t>(EvNowTime) - c.last : 0;
    ai->SelectAttackMode(foe, false);
    if (c.skill) {
      EXPECT_EQ(ai->m_attackMode, AIATK_SKILL) << m->GetSkills()->GetMessage();
      EXPECT_EQ(ai->m_skillId, 72);
    } else {
      EXPECT_NE(ai->m_attackMode, AIATK_SKILL);
    }
  }
}

TEST_F(AiDecisionTest, TheCurrentTargetStaysUnlessTheTopHateIsClearlyHigher) {
  Monster(100);
  // Both stand out of reach, so the mode is "close in" and the factor 1.3.
  const struct {
    int32_t topHate;
    bool switches;
  } cases[] = {{100, false}, {129, false}, {131, true}};
  for (const auto& c : cases) {
    CTestAiNpc* m = Fighter(200, 200);
    CAIObject* ai = Give(m, "monster");
    CGameUser* cur = Foe(300, 200);
    CGameUser* top = Foe(200, 300);
    m->AddHate(cur, 100, 0);
    m->AddHate(top, c.topHate, 0);
    m->SetTarget(cur);
    CGameCreature* chosen = ai->GetTarget();
    EXPECT_EQ(ai->m_attackMode, AIATK_CLOSE_IN);
    EXPECT_EQ(chosen, c.switches ? top : cur) << c.topHate;
    EXPECT_EQ(m->GetTarget(), chosen);
  }
}

TEST_F(AiDecisionTest, ATargetBeyondTheControlRangeLeavesTheHateList) {
  Monster(100, 300, 600);
  CTestAiNpc* m = Fighter(100, 100);
  CAIObject* ai = Give(m, "monster");
  CGameUser* far = Foe(750, 100);
  m->AddHate(far, 10, 0);
  EXPECT_EQ(ai->GetTarget(), nullptr);
  EXPECT_TRUE(m->m_hateList.empty());
  // A monster that may not attack chooses nobody but keeps its hate.
  CGameUser* a = Foe(200, 100);
  CGameUser* b = Foe(100, 200);
  m->AddHate(a, 10, 0);
  m->AddHate(b, 50, 0);
  m->SetTarget(a);
  m->ChangeSpecialState(SS_ATTACK, false, false);
  EXPECT_EQ(ai->GetTarget(), nullptr);
  EXPECT_EQ(m->GetTarget(), nullptr);
  EXPECT_EQ(m->m_hateList.size(), 2u);
}

TEST_F(AiDecisionTest, TheSearchPicksTheFarthestFoeWithinView) {
  Monster(100, 300, 600);
  CTestAiNpc* m = Fighter(200, 200);
  CAIObject* ai = Give(m, "monster");
  CGameUser* touching = Foe(210, 200);  // squared distance 100: never chosen
  CGameUser* near = Foe(300, 200);
  CGameUser* farther = Foe(200, 450);
  CGameUser* outside = Foe(200, 520);  // beyond the view range
  for (CGameUser* u : {touching, near, farther, outside}) CGameCreature::AddViewPair(m, u, 0, false);
  EXPECT_EQ(ai->SearchTarget(), nullptr);  // the search is still off
  ai->m_searchActive = true;
  EXPECT_EQ(ai->SearchTarget(), farther);
  EXPECT_EQ(m->m_hateList.size(), 1u);
  // A common NPC searches without being switched on, a null AI never.
  Row(102) = Row(100);
  Row(102).ID = 102;
  CTestAiNpc* c = Npc(102, 200, 200);
  c->GetData().m_faction = 0;
  CAIObject* common = Give(c, "common");
  common->m_searchActive = false;
  for (CGameUser* u : {touching, near, farther, outside}) CGameCreature::AddViewPair(c, u, 0, false);
  EXPECT_EQ(common->SearchTarget(), farther);
  CAIObject* none = Give(c, "null");
  none->m_searchActive = true;
  EXPECT_EQ(none->SearchTarget(), nullptr);
}

// An NPC a server placed past the int range has no neighbours: its call for
// help reaches no one, and it finds no one to flee to or heal.
TEST_F(AiDecisionTest, AnNpcPastTheIntRangeFindsNoNeighbours) {
  Monster(100, 300, 600);
  CTestAiNpc* m = Fighter(200, 200);
  CAIObject* ai = Give(m, "monster");
  CTestAiNpc* ally = Fighter(220, 200);
  Give(ally, "monster");
  CGameUser* foe = Foe(300, 200);
  ally->GetData().m_hp = 1;
  ASSERT_NE(ai->FindHealTarget(), nullptr) << "beside it, someone to heal";
  ASSERT_EQ(ally->GetTarget(), nullptr);
  for (float x : {1e30f, -3.19e38f, std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(std::to_string(x));
    m->SetPosition(x, 200);
    ai->CallForHelp(foe);
    EXPECT_EQ(ally->GetTarget(), nullptr);
    EvVector3 point;
    EXPECT_FALSE(ai->FindFleePoint(&point));
    EXPECT_EQ(ai->FindHealTarget(), nullptr);
    m->SetPosition(200, 200);
  }
}

TEST_F(AiDecisionTest, AChaseThatMakesNoHeadwayGivesUpAfterTwentyOneSteps) {
  Monster(100, 300, 600);
  CTestAiNpc* m = Fighter(200, 200);
  CAIObject* ai = Give(m, "monster");
  CGameUser* u = Foe(400, 200);
  ai->m_attackMode = AIATK_CLOSE_IN;
  int steps = 0;
  while (!ai->GetNextState() && steps < 40) {
    ai->DoAttack(u);
    ++steps;
    m->GetObjectAction()->Set(ACT_Clear, 0);  // it never gets anywhere
  }
  EXPECT_EQ(steps, 22);  // the first step moved from nowhere
  EXPECT_EQ(ai->GetNextState(), &ai->m_stReturn);
}

TEST_F(AiDecisionTest, APatrolWalksItsRouteAndTurnsBackAtTheEnd) {
  for (bool acyclic : {false, true}) {
    SNpc& r = Monster(110);
    r.IsActive = false;
    r.IsPatrol = true;
    r.IsDefaultPatrol = true;
    r.AcyclicPatrol = acyclic;
    r.PatrolPath = {{100, 100, 1}, {300, 100, 2}, {300, 300, 3}};
    CTestAiNpc* m = Npc(110, 150, 120);
    CAIObject* ai = Give(m, "monster");
    EXPECT_FLOAT_EQ(ai->m_spawnPos[0], 100);  // an NPC outside dungeons starts at the first point
    EvNowTime += 11;
    Pass();
    Pass();
    Pass();
    EXPECT_STREQ(ai->GetState(), "Patrol");
    EXPECT_EQ(m->GetObjectAction()->GetActionType(), ACT_MoveTo);
    const float stops[][2] = {{100, 100}, {300, 100}, {300, 300}};
    for (const auto& s : stops) {
      m->GetObjectAction()->Set(ACT_Clear, 0);
      m->SetPosition(s[0], s[1]);
      Pass();
    }
    EXPECT_EQ(m->events, (std::vector<std::string>{"1 1 0 0", "1 2 0 0", "1 3 1 0"})) << acyclic;
    EXPECT_FLOAT_EQ(ai->m_spawnPos[0], 300);  // each arrival records home again
    EXPECT_FLOAT_EQ(ai->m_spawnPos[1], 300);
    if (acyclic) {
      EXPECT_FALSE(ai->m_patrolActive);
      Pass();
      EXPECT_STREQ(ai->GetState(), "Idle");
    } else {
      // Reversed: the NPC heads back for the middle point.
      EXPECT_FLOAT_EQ(ai->m_patrolTarget[0], 300);
      EXPECT_FLOAT_EQ(ai->m_patrolTarget[1], 100);
      EXPECT_EQ(ai->m_patrolPath.front().index, 3);
    }
    world->DestroyObject(m, true);
  }
}

// A wall down tile column 10 cuts the map in two: the leg across it goes
// through the map's path nodes; the leg beside the wall stays as it is.
TEST_F(AiDecisionTest, ARouteLegThePathFinderCannotWalkIsBridgedByPathNodes) {
  for (int y = 0; y < 40; ++y) grid->SetTile(10, y, CWalkGrid::TILE_BLOCKED);
  for (int bx = 0; bx < 20; ++bx)
    for (int by = 0; by < 20; ++by) scene->SetBlock(bx, by, CGameScene::SBlockInfo());
  evtest::PathNodeGraph graph;
  graph.AddNode(1, 6, 5, 0);
  graph.AddNode(2, 10, 39, 0);  // the one way round, say a bridge at the wall's end
  graph.AddNode(3, 14, 5, 0);
  graph.AddNode(4, 30, 30, 0);
  graph.Link(1, 2);
  graph.Link(2, 3);
  graph.Link(3, 4);
  const auto place = [](int tx, int ty) {
    float x = 0, y = 0;
    GridToWorld(tx, ty, &x, &y);
    return std::make_pair(static_cast<int32_t>(x), static_cast<int32_t>(y));
  };
  const std::vector<SAIPatrolPoint> route = {{100, 100, 1}, {300, 100, 2}, {300, 300, 3}};
  struct Case {
    const char* what;
    bool withGraph;
    std::vector<std::pair<int32_t, int32_t>> expected;
    std::vector<int32_t> indexes;
  } cases[] = {
      {"no node set: the route as given", false, {{100, 100}, {300, 100}, {300, 300}}, {1, 2, 3}},
      {"bridged",
       true,
       {{100, 100}, place(6, 5), place(10, 39), place(14, 5), {300, 100}, {300, 300}},
       {1, -1, -1, -1, 2, 3}},
  };
  Monster(110);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.withGraph) g_mapPathNodeMgr[scene->GetSceneId()] = graph.Mgr();
    CAIObject* ai = Give(Npc(110, 150, 120), "monster");
    ai->SetPatrolPath(route);
    std::vector<std::pair<int32_t, int32_t>> got;
    std::vector<int32_t> indexes;
    for (const SAIPatrolPoint& p : ai->m_patrolPath) {
      got.push_back({p.x, p.y});
      indexes.push_back(p.index);
    }
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(indexes, c.indexes);
  }
  g_mapPathNodeMgr.clear();
}

TEST_F(AiDecisionTest, AnIdleNpcWhoseCreatorIsGoneDisappears) {
  const struct {
    int creator;  // 0 gone, 1 an idle NPC of its faction, 2 of another faction
    bool vanishes;
  } cases[] = {{0, true}, {1, true}, {2, false}};
  for (const auto& c : cases) {
    Monster(120).Faction = 3;
    Monster(121).Faction = 4;
    CTestAiNpc* m = Npc(120, 200, 200);
    CAIObject* ai = Give(m, "monster");
    uint32_t creatorId = 99999;
    if (c.creator) {
      CTestAiNpc* creator = Npc(c.creator == 1 ? 120 : 121, 300, 300);
      CAIObject* creatorAi = Give(creator, "monster");
      creatorAi->ChangeState(&creatorAi->m_stIdle);
      creatorAi->Update();
      creatorAi->DisActiveAI();
      creatorId = creator->GetObjectId();
    }
    m->SetCreatorId(static_cast<int32_t>(creatorId));
    EvNowTime += 11;
    Pass();
    Pass(6);
    EXPECT_FALSE(m->GetFlags() & CGameObject::FLAG_DESTROYED);
    Pass();
    EXPECT_EQ((m->GetFlags() & CGameObject::FLAG_DESTROYED) != 0, c.vanishes) << c.creator;
    (void)ai;
  }
}

}  // namespace
}  // namespace npctest
