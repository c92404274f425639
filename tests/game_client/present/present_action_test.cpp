// The present actions' step tables: each step, the notification or tick that
// leaves it and the step that follows; the stamp of a replaced pose judged
// by the step being left; actions cut short still showing their hits or
// launching; and bad input (unknown skills, empty columns) refused with a
// "Present" line.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "actor/ev_actor_instance.h"
#include "game_client/present/present_action_test_support.h"
#include "present/area_effect.h"
#include "present/path_weapon.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_item/soul_flash_class.h"
#include "present/user_operation.h"
#include "present/present_tables.h"
#include "present_creature_test_support.h"
#include "sdk/actor/actor_test_support.h"
#include "shared/gs_creature/action.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"

namespace present_action_test {

using presenttest::PresentCreatureTest;

namespace {

const int32_t kSkill = 7301;
const uint32_t kCaster = 7, kTarget = 8;

SPose Pose(const char* name, int first, int last, std::vector<const char*> events = {}) {
  SPose pose;
  pose.m_name = name;
  pose.m_first = first;
  pose.m_last = last;
  for (const char* event : events) {
    SPoseEvent e;
    e.m_name = event;
    e.m_frame = (first + last) / 2;
    pose.m_events.push_back(e);
  }
  return pose;
}

void WriteActor(const char* name, const std::vector<SPose>& poses) {
  EV_Actor def;
  def.m_frameCount = 60;
  def.m_bones.push_back(actortest::MakeBone("root", "NULL", {}));
  def.m_bones.push_back(actortest::MakeBone("hit", "root", {}));
  for (int f = 0; f < 60; ++f) def.m_frameBoxes.push_back({EvVector3(20, 20, 30), EvVector3(0, 0, 30)});
  for (const SPose& pose : poses) def.m_poses.Set(pose.m_name.c_str(), pose);
  def.Build();
  actortest::WriteBytes(std::string("m/") + name + ".koa", actortest::ActorFileBytes(def));
}

class PresentActionTest : public PresentCreatureTest {
 protected:
  void SetUp() override {
    PresentCreatureTest::SetUp();
    WriteActor("area", {Pose("effect", 0, 9, {"hit", "shit"})});
    WriteActor("missile", {Pose("effect", 0, 9)});
    graph = &presenttest::PutSkill(kSkill, 400);
    graph->graph_StartPose = "attack";
    graph->graph_HitEff = "eff";
    graph->graph_FlyEff = "missile";
    graph->graph_MissileParam[0] = 0.1f;
    graph->graph_MissileParam[1] = 0.5f;
    graph->graph_MissileParam[2] = 0.5f;
    caster = MakePresent(&Row(), kCaster);
    target = MakePresent(&Row(), kTarget);
    ASSERT_TRUE(caster && target) << All();
    target->m_pGameCre->m_position.Set(1100, 1000, 50);
    caster->Tick(0);
    target->Tick(0);
    m_present.m_mapPresentCre[kCaster] = caster;
    m_present.m_mapPresentCre[kTarget] = target;
    m_lines.clear();
  }
  void TearDown() override {
    m_present.m_mapPresentCre.clear();
    presenttest::DropSkill(kSkill);
    PresentCreatureTest::TearDown();
  }
  // A release game action of the test's skill at the target, not yet started.
  template <class Game>
  Game* Release(int kind, uint8_t serial = 3) {
    Game* game = new Game();
    game->Init(static_cast<uint8_t>(kind), serial);
    game->m_sourceKind = RELEASE_SOURCE_SKILL;
    game->m_sourceId = kSkill;
    SActionResult result;
    result.targetId = static_cast<int32_t>(kTarget);
    result.serial = serial;
    game->m_results.push_back(result);
    game->m_bAlive = true;
    m_games.emplace_back(game);
    return game;
  }
  template <class Action>
  Action* Start(CAction* game) {
    Action* action = new Action();
    if (!action->Init(&m_present, m_scene, caster, game)) {
      delete action;
      return nullptr;
    }
    EXPECT_EQ(caster->SetPresentAction(action), 1);
    return action;
  }
  // A magic weapon on the caster's main hand, idle on its path; the
  // creature owns it. Its start, loading, loading-end and fly paths.
  CPathWeapon* HoldPathWeapon() {
    auto writePath = [](const char* name, const std::vector<SPose>& poses) {
      EV_Actor def;
      def.m_frameCount = 60;
      def.m_bones.push_back(actortest::MakeBone("root", "NULL", {}));
      def.m_bones.push_back(actortest::MakeBone("w1", "root", {}));
      for (int f = 0; f < 60; ++f) def.m_frameBoxes.push_back({EvVector3(5, 5, 5), EvVector3(0, 0, 5)});
      for (const SPose& pose : poses) def.m_poses.Set(pose.m_name.c_str(), pose);
      def.Build();
      actortest::WriteBytes(std::string("m/") + name + ".koa", actortest::ActorFileBytes(def));
    };
    writePath("path_idle", {Pose("effect", 0, 9), Pose("wait", 10, 19), Pose("walk", 20, 29)});
    for (const char* name : {"path_start", "path_loading", "path_loading_end"}) writePath(name, {Pose("effect", 0, 9)});
    writePath("path_fly", {Pose("effect", 0, 9, {"hit"})});
    WriteActor("blade", {Pose("wait", 0, 9)});
    if (caster->m_apWeapon[weapon_equip_main_hand]) return nullptr;
    CPathWeapon* weapon = new CPathWeapon(1, {"w1"}, "path_idle");
    if (!weapon->Init(&m_present, m_scene, caster, "blade", nullptr)) {
      delete weapon;
      return nullptr;
    }
    caster->m_apWeapon[weapon_equip_main_hand] = weapon;
    return weapon;
  }
  // The id of the latest hit effect on the target: each hit shown adds one.
  int32_t HitId() { return target->GetEffect("eff", 0).id; }
  std::string Current(CPresentCreature* creature) {
    const SPose* pose = creature->m_pGraph->GetCurrentPose();
    return pose ? pose->m_name : std::string("(none)");
  }
  static SPoseEvent Event(const char* name) {
    SPoseEvent e;
    e.m_name = name;
    return e;
  }

  SSkillPresentParam* graph = nullptr;
  CPresentCreature* caster = nullptr;
  CPresentCreature* target = nullptr;
  std::vector<std::unique_ptr<CAction>> m_games;
};

// ---- melee ---------------------------------------------------------------------------

struct MeleeTrigger {
  const char* what;
  int32_t next;  // the step after the trigger
  bool hits;     // the target shows its hit
};

TEST_F(PresentActionTest, AMeleeStrikeShowsItsHitsAtTheHitEventThePoseEndOrTheTickAfterAReplacement) {
  const MeleeTrigger cases[] = {
      {"hit", 3, true},  {"shit", 3, true}, {"emit", 2, false}, {"pose end", 3, true},
      {"replaced", 2, false},  // the stamp only; the tick moves on
      {"tick", 2, false},
  };
  for (const MeleeTrigger& c : cases) {
    SCOPED_TRACE(c.what);
    CActionMelee* game = Release<CActionMelee>(ACT_Melee);
    CMeleeAction* action = Start<CMeleeAction>(game);
    ASSERT_NE(action, nullptr) << All();
    EXPECT_EQ(action->CanPlayHurtPose(), 0);
    caster->Tick(16);
    EXPECT_EQ(action->GetCurStep(), CMeleeAction::STEP_WAIT) << "the game side has not started it";
    game->m_bStarted = true;
    caster->Tick(16);
    ASSERT_EQ(action->GetCurStep(), CMeleeAction::STEP_ATTACK) << "a plain strike skips the rush";
    EXPECT_EQ(Current(caster), "attack");
    const int32_t before = HitId();
    const std::string trigger = c.what;
    const SPose* attack = caster->m_pGraph->GetCurrentPose();
    if (trigger == "pose end") {
      caster->OnPoseEnd(attack);
    } else if (trigger == "replaced") {
      caster->PlayPose("hurt", 0, 1.0f, false);
    } else if (trigger == "tick") {
      caster->Tick(16);
    } else {
      const SPoseEvent e = Event(c.what);
      caster->OnPoseEvent(attack, &e);
    }
    EXPECT_EQ(action->GetCurStep(), c.next);
    EXPECT_EQ(HitId() != before, c.hits);
    if (trigger == "replaced") {
      caster->Tick(16);
      EXPECT_EQ(action->GetCurStep(), CMeleeAction::STEP_HITS) << "the stamp is seen at the next tick";
      EXPECT_NE(HitId(), before);
    }
    caster->ClearPresentAction();
  }
  EXPECT_EQ(Count("LOG_PROCESS_ERROR"), 0) << All();
}

TEST_F(PresentActionTest, ARushWalksUntilArrivedAndItsAttackPoseStampsTheRushStepSoHitsComeNextTick) {
  CActionMelee* game = Release<CActionMelee>(ACT_Melee);
  game->m_moveMode = 2;
  game->m_bStarted = true;
  CMeleeAction* action = Start<CMeleeAction>(game);
  ASSERT_NE(action, nullptr) << All();
  caster->Tick(16);
  ASSERT_EQ(action->GetCurStep(), CMeleeAction::STEP_RUSH);
  EXPECT_EQ(Current(caster), "walk");
  EXPECT_EQ(caster->m_strLoopPose, "walk");
  caster->Tick(16);
  EXPECT_EQ(action->GetCurStep(), CMeleeAction::STEP_RUSH);
  const int32_t before = HitId();
  game->m_arrived = 1;
  caster->Tick(16);
  ASSERT_EQ(action->GetCurStep(), CMeleeAction::STEP_ATTACK);
  EXPECT_EQ(Current(caster), "attack");
  EXPECT_TRUE(caster->m_strLoopPose.empty()) << "the walk is forgotten";
  EXPECT_EQ(HitId(), before);
  caster->Tick(16);
  EXPECT_EQ(action->GetCurStep(), CMeleeAction::STEP_HITS);
  EXPECT_NE(HitId(), before);
}

TEST_F(PresentActionTest, AMeleeCutShortInAnyStepStillShowsItsHitsOnce) {
  for (int32_t stop : {0, 1, 2}) {
    SCOPED_TRACE(stop);
    CActionMelee* game = Release<CActionMelee>(ACT_Melee);
    game->m_moveMode = stop == 1 ? 2 : 0;
    CMeleeAction* action = Start<CMeleeAction>(game);
    ASSERT_NE(action, nullptr) << All();
    if (stop > 0) {
      game->m_bStarted = true;
      caster->Tick(16);
    }
    ASSERT_EQ(action->GetCurStep(), stop);
    const int32_t before = HitId();
    caster->ClearPresentAction();
    EXPECT_EQ(HitId(), before + 1);
    EXPECT_EQ(caster->m_pAction, nullptr);
  }
}

TEST_F(PresentActionTest, AMeleeWithASceneEffectLeavesAnAreaEffectThatReportsAtItsFirstHitEventOnce) {
  graph->graph_SceneEff = "area";
  CActionMelee* game = Release<CActionMelee>(ACT_Melee);
  game->m_bStarted = true;
  game->m_targetX = 1100;
  game->m_targetY = 1000;
  CMeleeAction* action = Start<CMeleeAction>(game);
  ASSERT_NE(action, nullptr) << All();
  caster->Tick(16);
  const int32_t before = HitId();
  caster->OnPoseEnd(caster->m_pGraph->GetCurrentPose());
  ASSERT_EQ(action->GetCurStep(), CMeleeAction::STEP_HITS);
  EXPECT_EQ(HitId(), before) << "the area effect reports, not the action";
  ASSERT_EQ(m_scene->GetSceneObjects().size(), 1u) << All();
  CAreaEffect* area = dynamic_cast<CAreaEffect*>(m_scene->GetSceneObjects().front());
  ASSERT_NE(area, nullptr);
  EXPECT_FLOAT_EQ(area->m_vPos.x, 1100.0f);
  // Both key events fire on one frame; the hits are shown once, and the end
  // of the pose adds nothing.
  for (int i = 0; i < 20 && !area->GetActor()->IsShuttingDown(); ++i) {
    area->GetActor()->Update(100);
    area->Tick(100);
  }
  EXPECT_TRUE(area->GetActor()->IsShuttingDown()) << "its pose ended";
  EXPECT_EQ(HitId(), before + 1) << All();
  EXPECT_EQ(area->m_nReported, 1);
}

// The record's two switches place the area effect: facing away from the
// caster, and standing at the caster on the ground point's height.
TEST_F(PresentActionTest, TheAreaEffectFacesAwayFromTheCasterOrStandsAtItAsTheRecordSays) {
  graph->graph_SceneEff = "area";
  // The release plays in a sloped scene, so the two points' heights differ.
  ASSERT_TRUE(presenttest::StartSceneEngine());
  CPresentScene* sloped = presenttest::MakeSlopedScene();
  CPresentScene* const plain = m_scene;
  float groundZ = 0.0f, casterZ = 0.0f;
  sloped->GetGroundHeight(1100.0f, 1000.0f, groundZ, true);
  sloped->GetGroundHeight(1000.0f, 1000.0f, casterZ, true);
  EXPECT_NE(groundZ, casterZ);
  const struct {
    const char* what;
    int dir, pos;
    float x, targetX;
  } cases[] = {
      {"at the ground point, facing the caster", 0, 0, 1100.0f, 1000.0f},
      {"facing away", 1, 0, 1100.0f, 1200.0f},
      {"at the caster", 0, 1, 1000.0f, 1000.0f},
      {"at the caster, facing away from it", 1, 1, 1000.0f, 1200.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    graph->graph_SceneEffDir = c.dir;
    graph->graph_SceneEffPos = c.pos;
    CActionMelee* game = Release<CActionMelee>(ACT_Melee);
    game->m_bStarted = true;
    game->m_targetX = 1100;
    game->m_targetY = 1000;
    m_scene = sloped;
    CMeleeAction* action = Start<CMeleeAction>(game);
    m_scene = plain;
    ASSERT_NE(action, nullptr) << All();
    caster->Tick(16);
    caster->OnPoseEnd(caster->m_pGraph->GetCurrentPose());
    // Each release adds its own; the scene is closed once at the end, as
    // closing it drops its ground too.
    ASSERT_EQ(sloped->GetSceneObjects().size(), static_cast<size_t>(&c - cases + 1)) << All();
    CAreaEffect* area = dynamic_cast<CAreaEffect*>(sloped->GetSceneObjects().back());
    ASSERT_NE(area, nullptr);
    EXPECT_FLOAT_EQ(area->m_vPos.x, c.x);
    EXPECT_FLOAT_EQ(area->m_vPos.y, 1000.0f);
    EXPECT_FLOAT_EQ(area->m_vPos.z, groundZ) << "the ground point's height";
    EXPECT_FLOAT_EQ(area->m_vTarget.x, c.targetX);
    EXPECT_FLOAT_EQ(area->m_vTarget.z, groundZ);
    caster->ClearPresentAction();
  }
  sloped->Close();
  presenttest::DestroyScene(sloped);
  presenttest::StopSceneEngine();
}

TEST_F(PresentActionTest, UnknownSkillsAndUnknownStepsAreRefusedWithALine) {
  CActionMelee* game = Release<CActionMelee>(ACT_Melee);
  game->m_sourceId = 9999;
  EXPECT_EQ(Start<CMeleeAction>(game), nullptr);
  EXPECT_EQ(Count("Can not find the skill 9999."), 1) << All();
  EXPECT_EQ(Count("LOG_PROCESS_ERROR(m_pReleaseParam) at line"), 1) << All();
  // An item source without an item class.
  CActionRange* range = Release<CActionRange>(ACT_Range);
  range->m_sourceKind = RELEASE_SOURCE_ITEM;
  range->m_sourceId = 4321;
  EXPECT_EQ(Start<CRangeAction>(range), nullptr);
  EXPECT_EQ(Count("Can not find the item 4321."), 2) << "the range looks both records up first";
  // A step no class knows.
  CMeleeAction* action = Start<CMeleeAction>(Release<CActionMelee>(ACT_Melee));
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->SetCurStep(9), 0);
  EXPECT_EQ(action->m_bActive, 0);
  EXPECT_EQ(Count("LOG_PROCESS_ERROR(false) at line"), 1) << All();
  caster->Tick(16);
  EXPECT_EQ(caster->m_pAction, nullptr) << "the creature removed it";
}

// ---- range ---------------------------------------------------------------------------

struct RangeCase {
  const char* what;
  uint8_t missileType;
  int32_t targetType;
  bool targetInView;
  bool withResults;
  size_t missiles;
};

TEST_F(PresentActionTest, ARangeReleaseLaunchesItsMissilesAtEmitOrWhenCutShort) {
  const RangeCase cases[] = {
      {"track", 1, 1, true, true, 1},
      {"track, target out of view", 1, 1, false, true, 0},
      {"parabola", 2, 1, true, true, 1},
      {"parabola at a ground point without results", 2, 2, true, false, 1},
      {"parabola at a creature without results", 2, 1, true, false, 0},
      {"ellipse", 3, 1, true, true, 1},
      {"no missile", 0, 1, true, true, 0},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.what);
    graph->graph_MissileType = c.missileType;
    GetGsSkill()->GetSkillClass(kSkill)->Release.TargetType = c.targetType;
    if (!c.targetInView) m_present.m_mapPresentCre.erase(kTarget);
    for (bool cutShort : {false, true}) {
      SCOPED_TRACE(cutShort ? "cut short" : "emit");
      CActionRange* game = Release<CActionRange>(ACT_Range);
      game->m_targetX = 1100;
      game->m_targetY = 1000;
      if (!c.withResults) game->m_results.clear();
      CRangeAction* action = Start<CRangeAction>(game);
      ASSERT_NE(action, nullptr) << All();
      EXPECT_EQ(action->CanPlayHurtPose(), 0);
      if (cutShort) {
        caster->ClearPresentAction();
      } else {
        game->m_bStarted = true;
        caster->Tick(16);
        ASSERT_EQ(action->GetCurStep(), CRangeAction::STEP_ATTACK);
        const SPoseEvent hit = Event("hit");
        caster->OnPoseEvent(caster->m_pGraph->GetCurrentPose(), &hit);
        EXPECT_EQ(action->GetCurStep(), CRangeAction::STEP_ATTACK) << "a range waits for emit";
        const SPoseEvent emit = Event("emit");
        caster->OnPoseEvent(caster->m_pGraph->GetCurrentPose(), &emit);
        EXPECT_EQ(action->GetCurStep(), CRangeAction::STEP_LAUNCH);
        EXPECT_TRUE(action->m_listResult.empty());
      }
      EXPECT_EQ(m_scene->GetSceneObjects().size(), c.missiles) << All();
      m_scene->Close();
      caster->ClearPresentAction();
    }
    m_present.m_mapPresentCre[kTarget] = target;
  }
}

TEST_F(PresentActionTest, ATrackMissileOfARangeReleaseCarriesTheHitToTheTarget) {
  graph->graph_MissileType = 1;
  CActionRange* game = Release<CActionRange>(ACT_Range);
  game->m_bStarted = true;
  CRangeAction* action = Start<CRangeAction>(game);
  ASSERT_NE(action, nullptr) << All();
  caster->Tick(16);
  caster->OnPoseEnd(caster->m_pGraph->GetCurrentPose());
  ASSERT_EQ(action->GetCurStep(), CRangeAction::STEP_LAUNCH);
  const int32_t before = HitId();
  // 100 units at 0.1 per ms, less the target's reach: about a second.
  int ticks = 0;
  ASSERT_EQ(m_scene->GetSceneObjects().size(), 1u);
  CSceneObject* missile = m_scene->GetSceneObjects().front();
  while (missile->m_nActiveFlag && ticks < 200) {
    missile->Tick(16);
    ++ticks;
  }
  EXPECT_EQ(missile->m_nActiveFlag, 0);
  EXPECT_EQ(HitId(), before + 1) << All();
  EXPECT_GT(ticks, 40);
  EXPECT_LT(ticks, 70);
}


// A release without a missile whose record names a fly path: the caster's
// magic weapon starts on the start path with the attack pose, flies at the
// emit event carrying the results, and shows the hit itself at its own hit
// event; nothing joins the scene.
TEST_F(PresentActionTest, ARangeReleaseWithoutAMissileFliesOnlyTheHeldMagicWeapon) {
  CPathWeapon* weapon = HoldPathWeapon();
  ASSERT_NE(weapon, nullptr) << All();

  graph->graph_MissileType = 0;
  graph->graph_StartPath = "path_start";
  graph->graph_FlyMWPath = "path_fly";
  CActionRange* game = Release<CActionRange>(ACT_Range);
  game->m_bStarted = true;
  CRangeAction* action = Start<CRangeAction>(game);
  ASSERT_NE(action, nullptr) << All();
  caster->Tick(16);
  ASSERT_EQ(action->GetCurStep(), CRangeAction::STEP_ATTACK);
  EXPECT_EQ(weapon->m_nState, CPathWeapon::STATE_START);
  const SPoseEvent emit = Event("emit");
  caster->OnPoseEvent(caster->m_pGraph->GetCurrentPose(), &emit);
  ASSERT_EQ(action->GetCurStep(), CRangeAction::STEP_LAUNCH);
  EXPECT_EQ(weapon->m_nState, CPathWeapon::STATE_FLY);
  EXPECT_EQ(weapon->m_listHit.size(), 1u) << "the weapon took the results";
  EXPECT_TRUE(action->m_listResult.empty());
  EXPECT_TRUE(m_scene->GetSceneObjects().empty()) << "no missile";
  const int32_t before = HitId();
  weapon->m_pPath->Update(200);
  EXPECT_EQ(HitId(), before + 1) << All();
}
// ---- lead, pre-pose ------------------------------------------------------------------

TEST_F(PresentActionTest, ALeadChannelsLaunchesAVolleyAtEveryEmitAndEndsThroughItsEndPose) {
  graph->graph_StartPose = "";
  graph->graph_LoadingPose = "long";
  graph->graph_EndPose = "attack";
  graph->graph_MissileType = 1;
  CActionLead* game = Release<CActionLead>(ACT_Lead);
  game->m_bStarted = true;
  CLeadAction* action = Start<CLeadAction>(game);
  ASSERT_NE(action, nullptr) << All();
  caster->Tick(16);
  ASSERT_EQ(action->GetCurStep(), CLeadAction::STEP_CHANNEL) << "no start pose";
  EXPECT_EQ(action->CanPlayHurtPose(), 1);
  EXPECT_EQ(Current(caster), "long");
  const SPoseEvent emit = Event("emit");
  for (size_t volley = 1; volley <= 3; ++volley) {
    caster->OnPoseEvent(caster->m_pGraph->GetCurrentPose(), &emit);
    EXPECT_EQ(action->GetCurStep(), CLeadAction::STEP_EMIT);
    EXPECT_EQ(m_scene->GetSceneObjects().size(), volley) << "the same targets each time";
  }
  EXPECT_EQ(action->CanPlayHurtPose(), 0);
  // End from the emit step: the emit step does not stamp, the end pose plays.
  action->End();
  EXPECT_EQ(action->GetCurStep(), CLeadAction::STEP_END);
  EXPECT_EQ(Current(caster), "attack");
  caster->Tick(16);
  EXPECT_EQ(action->GetCurStep(), CLeadAction::STEP_END);
  caster->OnPoseEnd(caster->m_pGraph->GetCurrentPose());
  EXPECT_EQ(action->m_bActive, 0);
  EXPECT_EQ(Current(caster), "wait");
  caster->Tick(16);
  EXPECT_EQ(caster->m_pAction, nullptr);
}

// The held magic weapon follows the channel: the start path with the start
// pose, the loading path with the channel, the loading-end path with the end
// pose, each aimed at the first target; the action's end leaves it idle.
TEST_F(PresentActionTest, ALeadTakesTheHeldMagicWeaponThroughItsStartLoadingAndEndPaths) {
  CPathWeapon* weapon = HoldPathWeapon();
  ASSERT_NE(weapon, nullptr) << All();
  graph->graph_StartPose = "attack";
  graph->graph_LoadingPose = "long";
  graph->graph_EndPose = "hurt";
  graph->graph_StartPath = "path_start";
  graph->graph_LoadingPath = "path_loading";
  graph->graph_LoadingEndPath = "path_loading_end";
  CActionLead* game = Release<CActionLead>(ACT_Lead);
  game->m_targetX = 1300;  // a point beside the target: the target's place wins
  game->m_targetY = 1000;
  game->m_bStarted = true;
  CLeadAction* action = Start<CLeadAction>(game);
  ASSERT_NE(action, nullptr) << All();
  caster->Tick(16);
  ASSERT_EQ(action->GetCurStep(), CLeadAction::STEP_START);
  EXPECT_EQ(weapon->m_nState, CPathWeapon::STATE_START);
  EXPECT_FLOAT_EQ(action->m_vTargetPos.x, target->m_vPos.x);
  caster->OnPoseEnd(caster->m_pGraph->GetCurrentPose());
  ASSERT_EQ(action->GetCurStep(), CLeadAction::STEP_CHANNEL);
  EXPECT_EQ(weapon->m_nState, CPathWeapon::STATE_LOADING);
  action->End();
  ASSERT_EQ(action->GetCurStep(), CLeadAction::STEP_END);
  EXPECT_EQ(weapon->m_nState, CPathWeapon::STATE_LOADING_END);
  caster->ClearPresentAction();
  EXPECT_EQ(weapon->m_nState, CPathWeapon::STATE_IDLE);
}

TEST_F(PresentActionTest, ALeadEndedFromTheChannelEndsAtTheFirstTickOfItsEndStep) {
  graph->graph_StartPose = "attack";
  graph->graph_LoadingPose = "long";
  graph->graph_EndPose = "hurt";
  CActionLead* game = Release<CActionLead>(ACT_Lead);
  game->m_bStarted = true;
  game->m_bFlushed = true;  // joined late: no start pose
  CLeadAction* action = Start<CLeadAction>(game);
  ASSERT_NE(action, nullptr) << All();
  caster->Tick(16);
  ASSERT_EQ(action->GetCurStep(), CLeadAction::STEP_CHANNEL);
  action->End();
  ASSERT_EQ(action->GetCurStep(), CLeadAction::STEP_END);
  EXPECT_EQ(Current(caster), "hurt");
  caster->Tick(16);
  // The creature deletes an ended action in the tick that ends it.
  EXPECT_EQ(caster->m_pAction, nullptr) << "the end pose replaced the channel pose in step 2";
}

// The channel's link effect hangs from the caster's link point, is
// stretched to the target's hit point (its model covers graph_LoadingEffTick
// units at scale 1), is aimed at it every tick and ends the action once the
// target has gone.
TEST_F(PresentActionTest, ALeadLinkEffectStretchesToTheTargetAndEndsTheChannelWhenTheTargetGoes) {
  graph->graph_StartPose = "";
  graph->graph_LoadingPose = "long";
  graph->graph_LoadingEff = "eff";
  graph->graph_LoadingEffLink = "hit";
  graph->graph_LoadingEffTick = 40;
  CActionLead* game = Release<CActionLead>(ACT_Lead);
  game->m_bStarted = true;
  CLeadAction* action = Start<CLeadAction>(game);
  ASSERT_NE(action, nullptr) << All();
  caster->Tick(16);
  ASSERT_EQ(action->GetCurStep(), CLeadAction::STEP_CHANNEL);
  EV_ActorInstance* link = action->m_pDynamicLinkGraph;
  ASSERT_NE(link, nullptr) << All();
  EXPECT_EQ(link->GetParent(), caster->m_pGraph);
  EXPECT_EQ(caster->GetEffect("eff", 0).id, 0) << "a link, not a model effect";

  // Both ends are the "hit" link points: the target's model row names it.
  const auto linkWorld = [](CPresentCreature* creature) {
    creature->m_pGraph->UpdateMatrices();
    const EvMatrix43* at = creature->m_pGraph->FindLinkPoint("hit");
    EXPECT_NE(at, nullptr);
    EvMatrix43 world;
    EvMatrix43_Multiply(world, *at, creature->m_pGraph->GetWorldMatrix());
    return EvVector3(world.row[3].x, world.row[3].y, world.row[3].z);
  };
  const EvVector3 from = linkWorld(caster);
  const EvVector3 to = linkWorld(target);
  EXPECT_NEAR(action->m_vLinkTarget.x, to.x, 1e-3f);
  EXPECT_NEAR(action->m_vLinkTarget.y, to.y, 1e-3f);
  EXPECT_NEAR(action->m_vLinkTarget.z, to.z, 1e-3f);
  const float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
  const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  ASSERT_GT(distance, 50.0f);
  EXPECT_NEAR(link->GetWorldScale().y, distance / 40.0f, 1e-3f);

  // Each tick aims it from the link point: the effect's model lies along
  // its -y axis, so the far end of its 40 units reaches the target.
  caster->Tick(16);
  ASSERT_TRUE(link->HasWorldMatrix());
  link->UpdateMatrices();
  const EvMatrix43& aimed = link->GetWorldMatrix();
  EXPECT_NEAR(aimed.row[3].x, from.x, 1e-3f);
  EXPECT_NEAR(aimed.row[3].y, from.y, 1e-3f);
  EXPECT_NEAR(aimed.row[3].z, from.z, 1e-3f);
  const EvVector3 end(from.x - 40.0f * aimed.row[1].x, from.y - 40.0f * aimed.row[1].y,
                      from.z - 40.0f * aimed.row[1].z);
  EXPECT_NEAR(end.x, to.x, 0.05f);
  EXPECT_NEAR(end.y, to.y, 0.05f);
  EXPECT_NEAR(end.z, to.z, 0.05f);
  // The caster turning away does not swing it off the target.
  caster->m_pGraph->GetPlacementMatrix().RotateWorldZ(1.0f);
  caster->m_pGraph->UpdateMatrices();
  link->UpdateMatrices();
  EXPECT_NEAR(link->GetWorldMatrix().row[1].x, aimed.row[1].x, 1e-4f);

  // The target leaves the view: the next 32 ms check ends the channel.
  caster->Tick(16);  // a check with the target there
  ASSERT_EQ(caster->m_pAction, action);
  m_present.m_mapPresentCre.erase(kTarget);
  caster->Tick(16);
  EXPECT_EQ(caster->m_pAction, action) << "checked every 32 ms only";
  caster->Tick(16);
  EXPECT_EQ(caster->m_pAction, nullptr);
}

TEST_F(PresentActionTest, ALeadLinkEffectThatCannotHangOrAimIsDroppedWithItsLine) {
  struct Case {
    const char* effect;
    const char* link;
    int32_t targetType;
    const char* line;
  };
  const Case cases[] = {
      {"nothing", "hit", 1, "Lead link effect nothing error."},
      {"eff", "nolink", 1, "Lead link effect link nolink error."},
      {"eff", "hit", 2, ""},  // a ground point has no creature to aim at
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.effect) + "/" + c.link);
    graph->graph_StartPose = "";
    graph->graph_LoadingPose = "long";
    graph->graph_LoadingEff = c.effect;
    graph->graph_LoadingEffLink = c.link;
    graph->graph_LoadingEffTick = 40;
    GetGsSkill()->GetSkillClass(kSkill)->Release.TargetType = c.targetType;
    m_lines.clear();
    CActionLead* game = Release<CActionLead>(ACT_Lead);
    game->m_bStarted = true;
    CLeadAction* action = Start<CLeadAction>(game);
    ASSERT_NE(action, nullptr) << All();
    caster->Tick(16);
    EXPECT_EQ(action->GetCurStep(), CLeadAction::STEP_CHANNEL);
    EXPECT_EQ(action->m_pDynamicLinkGraph, nullptr);
    if (*c.line) {
      EXPECT_NE(All().find(c.line), std::string::npos) << All();
    }
    // The channel goes on without its link.
    caster->Tick(40);
    EXPECT_EQ(caster->m_pAction, action);
    action->End();
    caster->Tick(16);
  }
}

struct PrePoseCase {
  const char* preStart;
  const char* endPose;
  int32_t afterStart;  // the step after the game side started it
  bool endsAtOnce;     // End finishes the action in the same call
};

TEST_F(PresentActionTest, APrePoseGoesThroughItsPreStartToThePreparationAndEndsByItsEndPose) {
  const PrePoseCase cases[] = {
      {"", "attack", CPrePoseAction::STEP_PREPARE, false},
      {"attack", "attack", CPrePoseAction::STEP_PRE_START, false},
      {"", "", CPrePoseAction::STEP_PREPARE, true},
  };
  for (const PrePoseCase& c : cases) {
    SCOPED_TRACE(std::string(c.preStart) + "/" + c.endPose);
    graph->graph_PreStartPose = c.preStart;
    graph->graph_PrePose = "long";
    graph->graph_EndPose = c.endPose;
    CActionPrePose* game = new CActionPrePose();
    game->Init(ACT_PrePose, 5);
    game->m_sourceKind = RELEASE_SOURCE_SKILL;
    game->m_sourceId = kSkill;
    game->m_bAlive = game->m_bStarted = true;
    m_games.emplace_back(game);
    CPrePoseAction* action = Start<CPrePoseAction>(game);
    ASSERT_NE(action, nullptr) << All();
    caster->Tick(16);
    ASSERT_EQ(action->GetCurStep(), c.afterStart);
    if (c.afterStart == CPrePoseAction::STEP_PRE_START) {
      caster->OnPoseEnd(caster->m_pGraph->GetCurrentPose());
      ASSERT_EQ(action->GetCurStep(), CPrePoseAction::STEP_PREPARE);
    }
    EXPECT_EQ(action->CanPlayHurtPose(), 1);
    EXPECT_EQ(Current(caster), "long");
    action->End();
    EXPECT_EQ(action->m_bActive == 0, c.endsAtOnce);
    caster->Tick(16);
    EXPECT_EQ(caster->m_pAction, nullptr) << "ended, or the end pose replaced the loop in step 2";
  }
}

// ---- pose-only actions ----------------------------------------------------------------

TEST_F(PresentActionTest, SittingDownSitsAndStandingUpEndsWithThePoseEndOrSixSeconds) {
  for (bool late : {false, true}) {
    SCOPED_TRACE(late ? "joined late" : "from the start");
    CAction* game = new CActionSit();
    game->Init(ACT_Sit, 2);
    game->m_bAlive = game->m_bStarted = true;
    game->m_bFlushed = late;
    m_games.emplace_back(game);
    CSitAction* action = Start<CSitAction>(game);
    ASSERT_NE(action, nullptr);
    caster->Tick(16);
    EXPECT_EQ(action->GetCurStep(), late ? CSitAction::STEP_SIT : CSitAction::STEP_SIT_DOWN);
    if (!late) {
      caster->OnPoseEnd(nullptr);
      EXPECT_EQ(action->GetCurStep(), CSitAction::STEP_SIT);
    }
    action->End();
    EXPECT_EQ(action->GetCurStep(), CSitAction::STEP_STAND_UP);
    caster->Tick(3000);
    EXPECT_EQ(action->m_bActive, 1);
    caster->Tick(2999);
    EXPECT_EQ(action->m_bActive, 1) << "5999 ms is not over";
    caster->Tick(1);
    EXPECT_EQ(caster->m_pAction, nullptr);
  }
}

// ---- play-pose -------------------------------------------------------------------------

class PlayPoseTest : public PresentActionTest {
 protected:
  void SetUp() override {
    PresentActionTest::SetUp();
    // Row 40 names "long", which the body has only plainly; 41 "bow", which
    // the party-3 body has only with its weapon suffixes; 42 "wave", in three
    // parts on that body.
    const char text[] = "ID,Name,Time\n40,long,500\n41,bow,500\n42,wave,500\n";
    ASSERT_TRUE(poses.LoadFromMemory("pose.csv", text, static_cast<int>(sizeof text - 1), false, nullptr, nullptr));
    keptPoses = g_creTables.pPose;
    g_creTables.pPose = &poses;
    WriteActor("body3", {Pose("wait", 0, 9), Pose("bow_dao", 10, 19), Pose("bow_ci", 20, 29), Pose("wave_begin", 30, 34),
                         Pose("wave_loop", 35, 39), Pose("wave_end", 40, 44)});
  }
  void TearDown() override {
    g_creTables.pPose = keptPoses;
    if (player) {
      player->Shutdown(0);
      delete player;
    }
    delete user;
    PresentActionTest::TearDown();
  }
  CActionPlayPose* Game(uint16_t pose, uint8_t hold) {
    auto* game = new CActionPlayPose();
    game->Init(ACT_PlayPose, 4);
    game->m_poseId = pose;
    game->m_hold = hold;
    game->m_bAlive = game->m_bStarted = true;
    m_games.emplace_back(game);
    return game;
  }
  // A player of party 3 on the suffixed body.
  CPresentCreature* Party3Player() {
    SModel& row = Row();
    row.act = "body3";
    user = new CGameUser();
    user->SetObjectId(9);
    user->m_pModel = &row;
    user->m_position.Set(1000, 1000, 50);
    user->m_direction.Set(0, 1, 0);
    user->GetData().m_party = 3;
    player = new CPresentCreature();
    if (!player->Init(&m_present, m_scene, user)) return nullptr;
    return player;
  }

  CGameResTablePose poses;
  CGameResTablePose* keptPoses = nullptr;
  CGameUser* user = nullptr;
  CPresentCreature* player = nullptr;
};

TEST_F(PlayPoseTest, AOnePartPosePlaysOnceAndEndsInWait) {
  CPlayPoseAction* action = Start<CPlayPoseAction>(Game(40, 0));
  ASSERT_NE(action, nullptr) << All();
  EXPECT_TRUE(action->m_strLoopPose.empty());
  caster->Tick(16);
  EXPECT_EQ(action->GetCurStep(), CPlayPoseAction::STEP_BEGIN);
  EXPECT_EQ(Current(caster), "long");
  caster->OnPoseEnd(nullptr);
  EXPECT_EQ(action->m_bActive, 0) << "no loop: straight to the end";
  EXPECT_EQ(Current(caster), "wait");
}

TEST_F(PlayPoseTest, AThreePartPoseOnAPlainModelPlaysThePlainNameThrice) {
  CPlayPoseAction* action = Start<CPlayPoseAction>(Game(40, 1));
  ASSERT_NE(action, nullptr) << All();
  EXPECT_EQ(action->m_strStartPose, "long");
  EXPECT_EQ(action->m_strLoopPose, "long");
  EXPECT_EQ(action->m_strEndPose, "long");
  caster->Tick(16);
  caster->OnPoseEnd(nullptr);
  EXPECT_EQ(action->GetCurStep(), CPlayPoseAction::STEP_LOOP);
  action->End();
  EXPECT_EQ(action->GetCurStep(), CPlayPoseAction::STEP_END);
  caster->Tick(6000);
  EXPECT_EQ(caster->m_pAction, nullptr) << "the end pose is cut off after six seconds";
}

TEST_F(PlayPoseTest, APoseTheModelLacksOrAnIdOutOfTheTableFailsWithALine) {
  EXPECT_EQ(Start<CPlayPoseAction>(Game(41, 0)), nullptr);
  EXPECT_EQ(Count("The creature does not have pose bow."), 1) << All();
  EXPECT_EQ(Start<CPlayPoseAction>(Game(62, 0)), nullptr);
  EXPECT_EQ(Count("LOG_PROCESS_ERROR(m_pPlayPose->m_wPoseID < POSE_Max)"), 1) << All();
}

TEST_F(PlayPoseTest, APartyThreePlayerTakesTheSuffixOfItsWeaponForEveryPart) {
  ASSERT_NE(Party3Player(), nullptr) << All();
  auto* action = new CPlayPoseAction();
  ASSERT_EQ(action->Init(&m_present, m_scene, player, Game(41, 1)), 1) << All();
  EXPECT_EQ(action->m_strStartPose, "bow_dao") << "no weapon of type 7";
  EXPECT_EQ(action->m_strLoopPose, "bow_dao");
  EXPECT_EQ(action->m_strEndPose, "bow_dao");
  action->Shutdown(0);
  delete action;
  // The name that a forced pose takes comes the same way.
  EXPECT_EQ(GetCreaturePoseName(player, 41, true), "bow_dao");
  EXPECT_EQ(GetCreaturePoseName(player, 42, true), "wave_loop");
  EXPECT_EQ(GetCreaturePoseName(player, 42, false), "wave_dao") << "the plain name is not on this body";
  EXPECT_EQ(GetCreaturePoseName(player, 62, true), "");
}

TEST_F(PlayPoseTest, AForcedPosePlaysItsLoopingNameInsteadOfTheAskedPose) {
  ASSERT_NE(Party3Player(), nullptr) << All();
  user->m_lockedPose = 42;
  player->PlayPose("walk", 1, 1.0f, false);
  EXPECT_EQ(player->m_pGraph->GetCurrentPose()->m_name, "wave_loop");
  user->m_lockedPose = 41;
  player->PlayPose("walk", 1, 1.0f, false);
  EXPECT_EQ(player->m_pGraph->GetCurrentPose()->m_name, "bow_dao");
  user->m_lockedPose = 0;
}

TEST_F(PresentActionTest, AWalkPlaysAtTheSpeedTheCreatureMovesAndKeepsWalkingIntoTheNextSegment) {
  SModel& row = Row();
  row.moveSpeed = 200;
  CPresentCreature* walker = MakePresent(&row, 9);
  ASSERT_NE(walker, nullptr);
  walker->m_pGameCre->GetData().m_moveSpeed.base = 100;
  walker->m_pGameCre->GetData().m_moveSpeed.percent = 100;
  CActionMoveTo game;
  game.Init(ACT_MoveTo, 4);
  game.m_bAlive = game.m_bStarted = true;
  CMoveToAction* action = new CMoveToAction();
  ASSERT_EQ(action->Init(&m_present, m_scene, walker, &game), 1);
  ASSERT_EQ(walker->SetPresentAction(action), 1);
  walker->Tick(16);
  ASSERT_EQ(action->GetCurStep(), CMoveToAction::STEP_WALK);
  EXPECT_EQ(walker->m_pGraph->GetCurrentPose()->m_name, "walk");
  // 100 units a second over a stride of 200: half speed.
  EXPECT_FLOAT_EQ(walker->m_pGraph->GetPoseRate(), 0.5f);
  walker->m_pGameCre->GetData().m_moveSpeed.percent = 200;
  walker->Tick(16);
  EXPECT_FLOAT_EQ(walker->m_pGraph->GetPoseRate(), 1.0f);
  // The next segment is a walk too: the pose goes on.
  game.m_nNextKind = ACT_MoveTo;
  walker->ClearPresentAction();
  EXPECT_EQ(walker->m_pGraph->GetCurrentPose()->m_name, "walk");
}

// A segment's end stops the walk, except for the player's own creature
// while the user operation keeps walking.
TEST_F(PresentActionTest, OnlyThePlayerInKeepWalkModeKeepsWalkingWhenASegmentEnds) {
  CGameUser* user = new CGameUser();
  user->SetObjectId(1);
  user->m_pModel = &Row();
  user->m_position.Set(1000, 1000, 50);
  m_creatures.push_back(user);
  SetUser(user);
  CPresentCreature* own = new CPresentCreature();
  ASSERT_TRUE(own->Init(&m_present, m_scene, user)) << All();
  m_presents.push_back(own);
  CPresentCreature* other = MakePresent(&Row(), 9);
  ASSERT_NE(other, nullptr) << All();
  const struct {
    const char* what;
    bool player;
    int32_t keepWalk;
    bool walking;
  } cases[] = {
      {"the player keeping the walk", true, 1, true},
      {"the player", true, 0, false},
      {"another creature while the player keeps walking", false, 1, false},
  };
  CUserOperation* operation = GetUserOperation();
  const int32_t saved = operation->m_bKeepWalk;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CPresentCreature* walker = c.player ? own : other;
    operation->m_bKeepWalk = c.keepWalk;
    CActionMoveTo game;
    game.Init(ACT_MoveTo, 4);
    game.m_bAlive = game.m_bStarted = true;
    CMoveToAction* action = new CMoveToAction();
    ASSERT_EQ(action->Init(&m_present, m_scene, walker, &game), 1);
    ASSERT_EQ(walker->SetPresentAction(action), 1);
    walker->Tick(16);
    ASSERT_EQ(Current(walker), "walk");
    game.m_nNextKind = ACT_Clear;
    walker->ClearPresentAction();
    EXPECT_EQ(Current(walker) == "walk", c.walking);
  }
  operation->m_bKeepWalk = saved;
}

// Each walking tick takes the speed of the game creature its present
// creature holds then, whichever that is: another one, none (a line, the
// pose rate kept), the first again. Equal speed values are not taken again,
// whoever holds them.
TEST_F(PresentActionTest, AWalkReadsTheSpeedOfTheGameCreatureItsCreatureHoldsAtEachTick) {
  SModel& row = Row();
  row.moveSpeed = 200;
  CPresentCreature* walker = MakePresent(&row, 9);
  CPresentCreature* other = MakePresent(&row, 10);
  ASSERT_TRUE(walker && other);
  CGameCreature* own = walker->m_pGameCre;
  CGameCreature* borrowed = other->m_pGameCre;
  for (CGameCreature* cre : {own, borrowed}) cre->GetData().m_moveSpeed.percent = 100;
  own->GetData().m_moveSpeed.base = 100;
  CActionMoveTo game;
  game.Init(ACT_MoveTo, 4);
  game.m_bAlive = game.m_bStarted = true;
  CMoveToAction* action = new CMoveToAction();
  ASSERT_EQ(action->Init(&m_present, m_scene, walker, &game), 1);
  ASSERT_EQ(walker->SetPresentAction(action), 1);
  walker->Tick(16);
  ASSERT_EQ(action->GetCurStep(), CMoveToAction::STEP_WALK);
  ASSERT_FLOAT_EQ(walker->m_pGraph->GetPoseRate(), 0.5f);
  struct Case {
    const char* what;
    CGameCreature* held;
    int32_t base;  // of the held creature
    float rate;    // base units a second over the stride of 200
    int lines;
  };
  const Case cases[] = {
      {"another game creature", borrowed, 300, 1.5f, 0},
      {"its speed changes", borrowed, 100, 0.5f, 0},
      {"none", nullptr, 0, 0.5f, 1},
      {"the first again, faster", own, 400, 2.0f, 0},
      {"the first again, unchanged", own, 400, 2.0f, 0},
      {"another with the same values", borrowed, 400, 2.0f, 0},
      {"the first again, slower", own, 200, 1.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.held) c.held->GetData().m_moveSpeed.base = c.base;
    walker->m_pGameCre = c.held;
    m_lines.clear();
    EXPECT_EQ(action->Tick(16), 1);
    EXPECT_EQ(action->GetCurStep(), CMoveToAction::STEP_WALK);
    EXPECT_FLOAT_EQ(walker->m_pGraph->GetPoseRate(), c.rate);
    EXPECT_EQ(Count("LOG_PROCESS_ERROR(pGameCre) at line"), c.lines) << All();
  }
  walker->m_pGameCre = own;
  // The walk reads its game action, which lives on this stack.
  walker->ClearPresentAction();
}

TEST_F(PresentActionTest, AMountWalksAtTheStrideOfTheRideItemsClassModel) {
  SRideInfo horse;
  horse.strModel = "horse";
  horse.fSpeed = 400.0f;
  GetPresentTables().SetRideRow(horse);
  SRideInfo pony = horse;
  pony.strModel = "pony";
  pony.fSpeed = 0.5f;  // below 1: a stride of 157
  GetPresentTables().SetRideRow(pony);
  SModel& row = Row();
  row.moveSpeed = 200;
  CPresentCreature* rider = MakePresent(&row, 9);
  ASSERT_NE(rider, nullptr);
  CGameCreature* game = rider->m_pGameCre;
  game->GetData().m_moveSpeed.base = 100;
  game->GetData().m_moveSpeed.percent = 100;
  game->m_rideItemSerial = GiveRideItem(game, 310, 1, "horse");
  ASSERT_EQ(rider->Ride(), 1) << All();
  CActionMoveTo move;
  move.Init(ACT_MoveTo, 4);
  move.m_bAlive = move.m_bStarted = true;
  CMoveToAction* action = new CMoveToAction();
  ASSERT_EQ(action->Init(&m_present, m_scene, rider, &move), 1);
  ASSERT_EQ(rider->SetPresentAction(action), 1);
  rider->Tick(16);
  ASSERT_EQ(action->GetCurStep(), CMoveToAction::STEP_WALK);
  struct Case {
    const char* what;
    const char* model;  // the ride item's class names it now; null: no class
    float rate;         // 100 units a second over the stride
  };
  const Case cases[] = {
      {"the horse it mounted", "horse", 100.0f / 400.0f},
      {"the class now names a pony", "pony", 100.0f / 157.0f},
      {"a model without a row", "mule", 100.0f / 150.0f},
      {"no class for the ride item", nullptr, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CItemInstance* item = game->GetBag()->GetItemBySerial(game->m_rideItemSerial);
    ASSERT_NE(item, nullptr);
    if (c.model) {
      for (CTableText& look : m_items.AddClass(310, 30).m_Models) look = c.model;
    } else {
      item->m_ItemId = 311;  // an id the item table does not know
    }
    // A new walk takes the speed again; the shown mount stays the horse.
    action->_PlayWalkPose();
    EXPECT_EQ(rider->m_strRideModel, "horse");
    EXPECT_FLOAT_EQ(rider->m_pRideGraph->GetPoseRate(), c.rate);
    EXPECT_FLOAT_EQ(rider->m_pGraph->GetPoseRate(), c.rate);
  }
  game->GetBag()->GetItemBySerial(game->m_rideItemSerial)->m_ItemId = 310;
  rider->ClearPresentAction();
  GetPresentTables()._ClearRideTable();
}

TEST_F(PresentActionTest, AGameActionThatNeverStartsKeepsTheActionWaitingUntilItGoes) {
  CActionMelee* game = Release<CActionMelee>(ACT_Melee);
  CMeleeAction* action = Start<CMeleeAction>(game);
  ASSERT_NE(action, nullptr);
  for (int i = 0; i < 5; ++i) caster->Tick(100);
  EXPECT_EQ(action->GetCurStep(), CMeleeAction::STEP_WAIT);
  // The pool hands the game action out again under another serial.
  const int32_t before = HitId();
  game->m_nSerial = 4;
  caster->Tick(16);
  EXPECT_EQ(caster->m_pAction, nullptr);
  EXPECT_EQ(HitId(), before + 1) << "its hits are still shown";
}

// ---- soul flash practice ------------------------------------------------------------

// The template's practice pose and effect, the effect at the practice link
// of the player's party and sex; End forgets the pose, and a pose that then
// replaces it, or a second at the latest, brings "wait". A template the
// table lacks keeps the action waiting without a line.
TEST_F(PresentActionTest, PractisingWithASoulFlashShowsItsTemplatesPoseAndEffectUntilEnded) {
  auto* flashes = new CTestSoulFlashTable();
  m_items.system->SetSoulFlashTable(flashes);
  CSoulFlashClass& cls = flashes->Add(6);
  cls.m_CrePracticePose = "long";
  cls.m_PracticeEffect = "eff";
  ReadSoulFlashLinks("root&hit", cls.m_PracticeLinks);
  caster->m_pGameCre->GetData().m_party = 0;
  caster->m_pGameCre->GetData().m_sex = 1;
  for (bool replaced : {true, false}) {
    SCOPED_TRACE(replaced ? "ended, then another pose" : "ended, then a second");
    CActionSoulFlashPractice game;
    game.Init(ACT_SoulFlashPractice, 5);
    game.m_soulFlashId = 6;
    game.m_bAlive = true;
    CSoulFlashPracticeAction* action = new CSoulFlashPracticeAction();
    ASSERT_EQ(action->Init(&m_present, m_scene, caster, &game), 1) << All();
    ASSERT_EQ(caster->SetPresentAction(action), 1);
    caster->Tick(16);
    EXPECT_EQ(action->GetCurStep(), CSoulFlashPracticeAction::STEP_WAIT) << "the game side has not started";
    game.m_bStarted = true;
    caster->Tick(16);
    ASSERT_EQ(action->GetCurStep(), CSoulFlashPracticeAction::STEP_PRACTISE) << All();
    EXPECT_EQ(Current(caster), "long");
    const CPresentCreature::SEffectData effect = caster->GetEffect("eff", 0);
    ASSERT_NE(effect.pGraph, nullptr) << All();
    EXPECT_EQ(effect.pGraph->GetLinkName(), "hit") << "party 0, sex 1";
    EXPECT_EQ(action->m_strPracticeEffect, "eff");
    action->End();
    EXPECT_EQ(action->GetCurStep(), CSoulFlashPracticeAction::STEP_ENDING);
    EXPECT_EQ(action->m_pAction, nullptr);
    if (replaced) {
      caster->PlayPose("attack", 0, 1.0f, false);
      caster->Tick(16);
    } else {
      caster->Tick(900);
      EXPECT_EQ(caster->m_pAction, action);
      caster->Tick(200);
    }
    EXPECT_EQ(caster->m_pAction, nullptr) << "finished in \"wait\"";
    EXPECT_EQ(Current(caster), "wait");
  }
  // The birth of a soul flash plays the same template from its own action.
  CActionSoulFlashBirth birth;
  birth.Init(ACT_SoulFlashBirth, 7);
  birth.m_soulFlashId = 6;
  birth.m_bAlive = birth.m_bStarted = true;
  CSoulFlashBirthAction* born = new CSoulFlashBirthAction();
  ASSERT_EQ(born->Init(&m_present, m_scene, caster, &birth), 1) << All();
  ASSERT_EQ(caster->SetPresentAction(born), 1);
  caster->Tick(16);
  EXPECT_EQ(born->GetCurStep(), CSoulFlashPracticeAction::STEP_PRACTISE) << All();
  EXPECT_EQ(Current(caster), "long");
  caster->ClearPresentAction();
  EXPECT_EQ(caster->GetEffect("eff", 0).pGraph == nullptr || caster->GetEffect("eff", 0).pGraph->IsShuttingDown(), true)
      << "its effect told to finish";
  CActionSoulFlashPractice unknown;
  unknown.Init(ACT_SoulFlashPractice, 6);
  unknown.m_soulFlashId = 99;
  unknown.m_bAlive = unknown.m_bStarted = true;
  CSoulFlashPracticeAction* waiting = new CSoulFlashPracticeAction();
  ASSERT_EQ(waiting->Init(&m_present, m_scene, caster, &unknown), 1);
  ASSERT_EQ(caster->SetPresentAction(waiting), 1);
  m_lines.clear();
  for (int i = 0; i < 3; ++i) caster->Tick(16);
  EXPECT_EQ(caster->m_pAction, waiting);
  EXPECT_EQ(waiting->GetCurStep(), CSoulFlashPracticeAction::STEP_WAIT);
  EXPECT_EQ(Count("LOG_PROCESS_ERROR"), 0) << All();
  caster->ClearPresentAction();
  m_items.system->SetSoulFlashTable(nullptr);
}

}  // namespace

}  // namespace present_action_test
