// A present creature fades in on its 30 ms timer after Init and is finished
// only once hidden and fully faded; effects get ids that are never 0 and are
// found and removed by name, id and scheme; the body position comes from the
// hit box or the bound box; bad rows, missing actor and effect files and a
// dead model log one "Present" line and never crash.
#include <cmath>

#include "base/core/ev_event.h"
#include "base/core/ev_process.h"
#include "present_creature_test_support.h"
#include "present/present_user.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_skill/release_param.h"
#include "support/call_log.h"
#include "game_client/present/present_action_test_support.h"
#include "present/hud.h"

using presenttest::PresentCreatureTest;

namespace {

TEST_F(PresentCreatureTest, SubclassesCarryTheirPresentTypeAndStartAtTheConstructedValues) {
  CPresentUser user;
  CPresentNpc npc;
  CPresentCreature base;
  EXPECT_EQ(user.m_nPresentType, 1);
  EXPECT_EQ(npc.m_nPresentType, 2);
  EXPECT_EQ(base.m_nPresentType, 0);
  EXPECT_EQ(base.m_fAlpha, 0.0f);
  EXPECT_EQ(base.m_fAlphaTarget, 0.0f);
  EXPECT_EQ(base.m_fScale, 1.0f);
  EXPECT_EQ(base.m_fScaleTarget, 1.0f);
  EXPECT_EQ(base.m_vUp.z, 1.0f);
  EXPECT_EQ(base.m_fLoopPoseSpeed, 1.0f);
  EXPECT_EQ(base.m_dwResumeDelay, 64u);
  EXPECT_STREQ(user.GetClassType()->GetName(), "CPresentUser");
}

TEST_F(PresentCreatureTest, InitFadesInOnTheGraphTimerAndHidingFadesOutUntilFinished) {
  CPresentCreature* creature = MakePresent(&Row());
  ASSERT_NE(creature, nullptr) << All();
  EXPECT_NE(creature->m_dwGraphTimer, 0u);
  EXPECT_EQ(creature->m_bActive, 1);
  EXPECT_EQ(creature->m_fAlphaTarget, 1.0f);
  EXPECT_EQ(creature->m_dwCreatureId, 7u);
  // Each 30 ms call moves 0.03; the timer reaches the creature through the
  // engine's timer event.
  float expected = 0.0f;
  for (int call = 0; call < 10; ++call) {
    creature->ProcessEvent3(&g_evProcTimerTick, EvArg('d', creature->m_dwGraphTimer), EvArg('d', 1), EvArg('d', 30));
    expected += 0.03f;
    EXPECT_NEAR(creature->m_fAlpha, expected, 1e-5f) << call;
  }
  // A long interval moves more; the last step snaps once within a step + 0.01.
  creature->OnTimer(0, 1, 500);
  EXPECT_NEAR(creature->m_fAlpha, 0.8f, 1e-5f);
  creature->m_fAlpha = 0.95f;
  creature->OnTimer(0, 1, 30);
  EXPECT_NEAR(creature->m_fAlpha, 0.98f, 1e-5f) << "0.05 is more than a step + 0.01";
  creature->OnTimer(0, 1, 30);
  EXPECT_EQ(creature->m_fAlpha, 1.0f) << "0.02 snaps";
  // Another timer id is not the graph timer.
  creature->m_fAlpha = 0.5f;
  creature->OnTimer(0, 2, 30);
  EXPECT_EQ(creature->m_fAlpha, 0.5f);
  creature->m_fAlpha = 1.0f;

  creature->SetShow(false);
  EXPECT_EQ(creature->m_pGameCre, nullptr);
  EXPECT_EQ(creature->m_fAlphaTarget, 0.0f);
  EXPECT_FALSE(creature->IsFinished());
  creature->m_fAlpha = 0.005f;
  EXPECT_FALSE(creature->IsFinished()) << "0.005 is not yet faded";
  creature->OnTimer(0, 1, 30);
  EXPECT_EQ(creature->m_fAlpha, 0.0f);
  EXPECT_TRUE(creature->IsFinished());
}

TEST_F(PresentCreatureTest, TheVisibleTargetIsCappedByTheModelAndNeverNegative) {
  SModel& row = Row();
  row.visible = 0.6f;
  CPresentCreature* creature = MakePresent(&row);
  ASSERT_NE(creature, nullptr) << All();
  struct Case {
    float asked, target;
  } cases[] = {{2.0f, 0.6f}, {0.25f, 0.25f}, {-1.0f, 0.0f}, {0.6f, 0.6f}};
  for (const Case& c : cases) {
    EXPECT_EQ(creature->SetVisible(c.asked), 1);
    EXPECT_FLOAT_EQ(creature->m_fAlphaTarget, c.target) << c.asked;
  }
  CPresentCreature bare;
  EXPECT_EQ(bare.SetVisible(1.0f), 0);
  EXPECT_EQ(Count("LOG_PROCESS_ERROR(m_pModel) at line"), 1) << All();
}

TEST_F(PresentCreatureTest, ApproachValueStepsAtLeastThirtyMillisecondsWorthInEitherDirection) {
  struct Case {
    float current, target;
    uint32_t elapsed;
    float after;
  } cases[] = {
      {0.0f, 1.0f, 10, 0.03f},   // short intervals count as 30 ms
      {1.0f, 0.0f, 30, 0.97f},   // downwards
      {0.0f, 1.0f, 100, 0.1f},   // longer intervals move more
      {0.97f, 1.0f, 30, 1.0f},   // 0.03 <= 0.03 + 0.01: snaps
      {0.5f, 0.5f, 30, 0.5f},    // nothing to do
      {1.0f, 2.5f, 1000, 2.0f},  // scale too: 1.0 per second
  };
  for (const Case& c : cases) {
    float value = c.current;
    CPresentCreature::ApproachValue(value, c.target, c.elapsed);
    EXPECT_NEAR(value, c.after, 1e-5f) << c.current << " -> " << c.target << " in " << c.elapsed;
  }
}

TEST_F(PresentCreatureTest, EffectsGetIdsFromOneAreFoundByNameAndIdAndRemovedByIdOrScheme) {
  CPresentCreature* creature = MakePresent(&Row());
  ASSERT_NE(creature, nullptr) << All();
  const int32_t a = creature->AddEffect("eff", 0, "hit", 0, false, "armet", 1.0f);
  const int32_t b = creature->AddEffect("eff", 1, nullptr, 4, false, nullptr, 2.0f);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(creature->GetEffect("eff", 0).id, a) << "id 0 finds the first";
  EXPECT_EQ(creature->GetEffect("eff", b).loop, 1);
  EXPECT_EQ(creature->GetEffect("eff", b).scheme, "none") << "an effect added without a tag";
  EXPECT_EQ(creature->GetEffect("eff", a).scheme, "armet");
  EXPECT_EQ(creature->GetEffect("eff", 99).pGraph, nullptr);
  EXPECT_EQ(creature->GetEffect("eff", a).pGraph->GetParent(), creature->m_pGraph) << "linked at the bone";
  EXPECT_EQ(creature->RemoveEffect("eff", b), 1);
  ASSERT_EQ(creature->m_mapEffect.size(), 1u);
  EXPECT_EQ(creature->m_mapEffect.begin()->second.id, a);
  EXPECT_EQ(creature->RemoveEffect("nothing", 0), 0);
  EXPECT_EQ(creature->RemoveSchemeEffect("armet"), 1);
  EXPECT_TRUE(creature->m_mapEffect.empty());
  EXPECT_EQ(creature->RemoveSchemeEffect(nullptr), 0);
  EXPECT_EQ(Count("LOG_PROCESS_ERROR(pcszSceme)"), 1) << All();
  // Replacing removes the old effects of the name first.
  creature->AddEffect("eff", 0, nullptr, 0, false, nullptr, 1.0f);
  const int32_t c = creature->AddEffect("eff", 0, nullptr, 0, true, nullptr, 1.0f);
  EXPECT_EQ(c, 4);
  EXPECT_EQ(creature->m_mapEffect.size(), 1u);
  // The largest id wraps past 0 to 1.
  creature->m_nEffectId = -1;
  EXPECT_EQ(creature->AddEffect("eff", 0, nullptr, 0, false, nullptr, 1.0f), 1);
  creature->m_nEffectId = 0x7FFFFFFF;
  EXPECT_EQ(creature->AddEffect("eff", 0, nullptr, 0, false, nullptr, 1.0f), static_cast<int32_t>(0x80000000u));
  // Flags and release names.
  creature->AddEffect("eff", 0, nullptr, 4, false, nullptr, 1.0f);
  const size_t before = creature->m_mapEffect.size();
  creature->RemoveEffectsByFlag(4);
  EXPECT_EQ(creature->m_mapEffect.size(), before - 1);
  creature->RemoveAllEffects();
  EXPECT_TRUE(creature->m_mapEffect.empty());
}

TEST_F(PresentCreatureTest, MissingEffectFilesAndBonesLogAndLeaveTheMapUnchanged) {
  CPresentCreature* creature = MakePresent(&Row());
  ASSERT_NE(creature, nullptr) << All();
  EXPECT_EQ(creature->AddEffect("missing_eff", 0, nullptr, 0, false, nullptr, 1.0f), 0);
  EXPECT_EQ(Count("Can not find the effect missing_eff."), 1) << All();
  EXPECT_EQ(creature->AddEffect("eff", 0, "no_bone", 0, false, nullptr, 1.0f), 0);
  EXPECT_EQ(Count("The effect eff can not link to model body bone no_bone."), 1) << All();
  EXPECT_EQ(creature->AddEffect(nullptr, 0, nullptr, 0, false, nullptr, 1.0f), 0);
  EXPECT_EQ(Count("LOG_PROCESS_ERROR(pcszEffName) at line"), 1) << All();
  EXPECT_TRUE(creature->m_mapEffect.empty());
  EXPECT_EQ(creature->m_nEffectId, 0) << "no id is spent on a failure";
}

TEST_F(PresentCreatureTest, ANonLoopingEffectShutsDownAfterItsPoseAndALoopingOneStays) {
  CPresentCreature* creature = MakePresent(&Row());
  ASSERT_NE(creature, nullptr) << All();
  const int32_t once = creature->AddEffect("eff", 0, nullptr, 0, false, nullptr, 1.0f);
  const int32_t looped = creature->AddEffect("eff", 1, nullptr, 0, false, nullptr, 1.0f);
  EV_ActorInstance* onceGraph = creature->GetEffect("eff", once).pGraph;
  ASSERT_NE(onceGraph, nullptr);
  // The pose of six frames ends well within a second of engine time.
  for (int i = 0; i < 20 && onceGraph->GetCurrentPose(); ++i) onceGraph->Update(100);
  ASSERT_EQ(onceGraph->GetCurrentPose(), nullptr);
  creature->TickEffects();
  // The tick shuts it down; one with nothing left to fade is erased (and
  // freed) in the same tick, so it is looked up again, not read.
  if (EV_ActorInstance* left = creature->GetEffect("eff", once).pGraph) {
    EXPECT_TRUE(left->IsShuttingDown());
    for (int i = 0; i < 200 && !left->IsShutdownFinished(); ++i) left->Update(100);
    creature->TickEffects();
  }
  EXPECT_EQ(creature->GetEffect("eff", once).pGraph, nullptr) << "erased once finished";
  EXPECT_NE(creature->GetEffect("eff", looped).pGraph, nullptr);
}

TEST_F(PresentCreatureTest, TheBodyPositionComesFromTheHitBoxOrTheBoundBox) {
  CPresentCreature* creature = MakePresent(&Row());
  ASSERT_NE(creature, nullptr) << All();
  EV_ActorInstance* body = creature->m_pGraph;
  body->GetPlacementMatrix().SetIdentity();
  body->GetPlacementMatrix().row[3].Set(300, 400, 100);
  // Frame 10's box: half z 40, centre z 40 (the bound box keeps frame 0's:
  // half z 30, centre z 30); 100 up in the world.
  body->EvaluateFrame(10.0f);
  struct Case {
    float ratio;
    bool hitBox;
    float z;
  } cases[] = {
      {0.5f, false, 100 + 0 + 0.5f * 60 + 2},
      {0.5f, true, 100 + 0 + 0.5f * 80 + 2},
      {1.0f, true, 100 + 80 + 2},
      {0.0f, false, 100 + 2},
  };
  for (const Case& c : cases) {
    const EvVector3 p = creature->GetBodyPos(c.ratio, c.hitBox);
    EXPECT_FLOAT_EQ(p.x, 300.0f);
    EXPECT_FLOAT_EQ(p.y, 400.0f);
    EXPECT_FLOAT_EQ(p.z, c.z) << c.ratio << " " << c.hitBox;
  }
  CPresentCreature bare;
  const EvVector3 none = bare.GetBodyPos(0.5f, false);
  EXPECT_EQ(none.z, 0.0f);
  EXPECT_EQ(Count("LOG_PROCESS_ERROR(m_pGraph) at line"), 1) << All();
}

TEST_F(PresentCreatureTest, BadRowsAndMissingFilesLogUnderPresentAndDrawNothing) {
  // A creature whose model id has no row of models.csv keeps a null row.
  CPresentCreature* noRow = MakePresent(nullptr, 8);
  EXPECT_EQ(noRow, nullptr);
  EXPECT_EQ(Count("LOG_PROCESS_ERROR(pModel) at line"), 1) << All();
  EXPECT_EQ(Count("LOG_PROCESS_ERROR(nOnDataChangeFlag) at line"), 1) << All();

  // A row whose actor file is missing.
  m_lines.clear();
  SModel& missing = Row();
  missing.act = "no_such_actor";
  EXPECT_EQ(MakePresent(&missing, 9), nullptr);
  EXPECT_EQ(Count("Can not create the model " + std::to_string(missing.id) + " 's no_such_actor"), 1) << All();

  // A row whose weapon model is missing fails the build and leaves no body.
  m_lines.clear();
  SModel& armed = Row();
  armed.weapon1 = "no_such_sword";
  EXPECT_EQ(MakePresent(&armed, 10), nullptr);
  EXPECT_EQ(Count("LOG_PROCESS_ERROR(nRetCode) at line"), 2) << All();

  // A creature that lost its body draws and ticks nothing, with one line each.
  CPresentCreature* creature = MakePresent(&Row(), 11);
  ASSERT_NE(creature, nullptr) << All();
  creature->Release();
  m_lines.clear();
  CallLog().clear();
  creature->Render(nullptr, nullptr, 1);
  EXPECT_EQ(creature->Tick(16), 0);
  EXPECT_EQ(Count("LOG_PROCESS_ERROR(m_pGraph) at line"), 2) << All();
  EXPECT_EQ(Count("CPresentCreature::Render"), 1) << All();
  EXPECT_TRUE(CallLog().empty()) << "no weapon, effect or action is drawn";
  EXPECT_EQ(creature->PlayPose("wait", 0, 1.0f, false), 0);
}

std::vector<uintptr_t>& Left() {
  static std::vector<uintptr_t> left;
  return left;
}
void OnLeft(uintptr_t creature, uintptr_t) { Left().push_back(creature); }

TEST_F(PresentCreatureTest, AFailedInitNeverSaysTheCreatureLeftTheScene) {
  GetEventBroadcast()->SubscribeFunction(&g_evPresentCreatureLeaveScene, &OnLeft);
  Left().clear();
  // No model row, then a row whose actor file is missing: both fail in the
  // model build, before anything entered the scene.
  EXPECT_EQ(MakePresent(nullptr, 8), nullptr);
  SModel& missing = Row();
  missing.act = "no_such_actor";
  EXPECT_EQ(MakePresent(&missing, 9), nullptr);
  EXPECT_EQ(Count("LOG_PROCESS_ERROR(nOnDataChangeFlag) at line"), 2) << All();
  EXPECT_TRUE(Left().empty()) << Left().size();
  // One that entered says so once when it goes.
  CPresentCreature* creature = MakePresent(&Row(), 10);
  ASSERT_NE(creature, nullptr) << All();
  creature->Shutdown(0);
  EXPECT_EQ(Left(), std::vector<uintptr_t>{reinterpret_cast<uintptr_t>(creature)});
}

TEST_F(PresentCreatureTest, ADeadVanishingModelSwitchesToItsDeadModelAfterTheDiePose) {
  SModel& row = Row();
  row.vanishType = 4;
  row.deadModel = "eff";
  CPresentCreature* creature = MakePresent(&row);
  ASSERT_NE(creature, nullptr) << All();
  EV_ActorInstance* living = creature->m_pGraph;
  creature->m_pGameCre->m_bDead = 1;
  creature->OnDie();
  EXPECT_EQ(creature->m_nDeadState, 1);
  ASSERT_NE(living->GetCurrentPose(), nullptr);
  EXPECT_EQ(living->GetCurrentPose()->m_name, "die");
  creature->OnPoseEnd(living->GetCurrentPose());
  EXPECT_EQ(creature->m_nDeadState, 2);
  EXPECT_EQ(creature->Tick(16), 1) << All();
  EXPECT_EQ(creature->m_nDeadState, 3);
  EXPECT_NE(creature->m_pGraph, nullptr);
  EXPECT_TRUE(creature->m_pGraph->FindPose("effect")) << "the dead model is shown";
  EXPECT_TRUE(creature->m_mapEffect.empty());

  // A dead model whose file is missing: one line, nothing drawn, no crash.
  SModel& broken = Row();
  broken.vanishType = 4;
  broken.deadModel = "no_dead_model";
  CPresentCreature* other = MakePresent(&broken, 12);
  ASSERT_NE(other, nullptr) << All();
  other->m_pGameCre->m_bDead = 1;
  other->m_nDeadState = 2;
  m_lines.clear();
  EXPECT_EQ(other->Tick(16), 0);
  EXPECT_EQ(Count("Can not create the model " + std::to_string(broken.id) + " 's no_dead_model"), 1) << All();
  EXPECT_EQ(other->m_pGraph, nullptr);
  EXPECT_EQ(other->m_bActive, 0);
  other->Render(nullptr, nullptr, 1);
}

TEST_F(PresentCreatureTest, HitsPlayHurtUnlessRidingAndAddTheHitEffectAtItsBone) {
  CPresentCreature* creature = MakePresent(&Row());
  ASSERT_NE(creature, nullptr) << All();
  SReleaseParam release;
  SActionResult hit;
  SSkillPresentParam graph;
  graph.graph_HitEff = "eff";
  EXPECT_TRUE(creature->OnAction(3, &release, &graph, &hit));
  EXPECT_EQ(creature->m_pGraph->GetCurrentPose()->m_name, "hurt");
  EXPECT_EQ(creature->GetEffect("eff", 0).flags, 1u);
  EXPECT_EQ(creature->GetEffect("eff", 0).pGraph->GetLinkName(), "hit") << "the model's hit point";
  // "ground" makes a scene effect.
  graph.graph_HitEffLink = "ground";
  const size_t sceneEffects = m_scene->CountEffects();
  EXPECT_TRUE(creature->OnAction(3, &release, &graph, &hit));
  EXPECT_EQ(m_scene->CountEffects(), sceneEffects + 1) << All();
  EXPECT_EQ(creature->m_mapEffect.size(), 1u);
  // Missing release parameters.
  EXPECT_FALSE(creature->OnAction(3, nullptr, &graph, &hit));
  EXPECT_EQ(Count("LOG_PROCESS_ERROR(pReleaseParam)"), 1) << All();
}

TEST_F(PresentCreatureTest, ShutdownBroadcastsTheLeaveAndGivesBackEverything) {
  CPresentCreature* creature = MakePresent(&Row());
  ASSERT_NE(creature, nullptr) << All();
  creature->AddEffect("eff", 1, nullptr, 0, false, nullptr, 1.0f);
  creature->SetPresentAction(new presenttest::CRecordedAction(3));
  CallLog().clear();
  EXPECT_EQ(creature->Shutdown(0), 1);
  EXPECT_EQ(creature->m_dwGraphTimer, 0u);
  EXPECT_EQ(creature->m_pGraph, nullptr);
  EXPECT_EQ(creature->m_pAction, nullptr);
  EXPECT_TRUE(creature->m_mapEffect.empty());
  EXPECT_EQ(Calls("action::Shutdown 0").size(), 1u);
  EXPECT_EQ(creature->m_bActive, 0);
  EXPECT_EQ(creature->m_fAlphaTarget, 0.0f);
  EXPECT_EQ(creature->m_pGameCre, nullptr);
}

}  // namespace
