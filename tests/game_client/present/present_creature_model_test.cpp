// Building a present creature's model: a data change with the same row keeps
// the same instance and says nothing of leaving; the row's skins that fail
// to load are logged and skipped; the blob shadow follows the shadow level
// and the player's own creature; "spawn" pose events add their effect once,
// for the right sex, at "root" or at the model; a rider buff mounts.
#include <memory>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_random.h"
#include "actor/ev_actor_instance.h"
#include "shared/gs_creature/action.h"
#include "shared/gs_creature/object_action.h"
#include "gs_loginsession/game_stage_game.h"
#include "present_creature_test_support.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/create_string.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_records.h"
#include "support/call_log.h"
#include "present/hud.h"
#include "shared/gs_task/traffic_manager.h"
#include "shared/gs_scene/game_scene.h"

using presenttest::PresentCreatureTest;

namespace {

int s_leaves = 0;
std::string Current(const EV_ActorInstance* instance) {
  const SPose* pose = instance ? instance->GetCurrentPose() : nullptr;
  return pose ? pose->m_name : std::string("(none)");
}
void CountLeave(uintptr_t, uintptr_t) { ++s_leaves; }

class PresentModelTest : public PresentCreatureTest {
 protected:
  void TearDown() override { PresentCreatureTest::TearDown(); }
};

TEST_F(PresentModelTest, ADataChangeWithTheSameRowKeepsTheModelInstance) {
  SModel& row = Row();
  row.hairSkin = "no_hair";
  row.linkEffect = "eff";
  row.linkBone = "hit";
  row.armet = "[0;0;eff_ride;hit;1;0]";
  CPresentCreature* creature = MakePresent(&row);
  ASSERT_NE(creature, nullptr) << All();
  // Once from the build, once when the helmet effect restores the row's hair.
  EXPECT_EQ(Count("Load model " + std::to_string(row.id) + " hair skin error."), 2) << All();
  EXPECT_TRUE(creature->m_astrPartSkin[CPresentCreature::SKIN_HAIR].empty());
  EXPECT_NE(creature->GetEffect("eff", 0).pGraph, nullptr) << "the row's linked effect";
  EXPECT_NE(creature->GetEffect("eff_ride", 0).pGraph, nullptr) << "the row's helmet for party 0, sex 0";
  EV_ActorInstance* body = creature->m_pGraph;
  EvEvent* leave = EvEvent::Find("present creature leave scene");
  ASSERT_NE(leave, nullptr);
  s_leaves = 0;
  GetEventBroadcast()->SubscribeFunction(leave, &CountLeave);
  EXPECT_EQ(creature->OnDataChange(), 1);
  EXPECT_EQ(creature->m_pGraph, body);
  EXPECT_EQ(s_leaves, 0);
  // Another row rebuilds, and the old model leaves first.
  SModel& other = Row();
  creature->m_pGameCre->m_pModel = &other;
  EXPECT_EQ(creature->OnDataChange(), 1);
  EXPECT_EQ(creature->m_pModel, &other);
  EXPECT_EQ(s_leaves, 1);
  EXPECT_EQ(creature->GetEffect("eff", 0).pGraph, nullptr);
}

// A flight's mount is the traffic tables' air rider of the creature's flight
// value; without that rider nothing is mounted.
TEST_F(PresentModelTest, TheFlightsRiderIsTheTrafficManagersAirRider) {
  CPresentCreature* creature = MakePresent(&Row());
  ASSERT_NE(creature, nullptr) << All();
  CTrafficManager* saved = GetTrafficManager();
  std::unique_ptr<CTrafficManager> traffic(new CTrafficManager());
  SetTrafficManager(traffic.get());
  creature->m_pGameCre->m_airValue = 3;
  const std::string missing = "Can not find the act file no_flyer.koa.";
  EXPECT_EQ(creature->AirRide(), 1);
  EXPECT_EQ(Count(missing), 0) << All();
  EXPECT_EQ(creature->GetRideGraph(), nullptr);
  traffic->AddAirRider(3)->Model = "no_flyer.koa";
  EXPECT_EQ(creature->AirRide(), 1);
  EXPECT_EQ(Count(missing), 1) << All();
  // Another flight value finds no rider of its own.
  creature->m_pGameCre->m_airValue = 4;
  EXPECT_EQ(creature->AirRide(), 1);
  EXPECT_EQ(Count(missing), 1) << All();
  creature->m_pGameCre->m_airValue = 0;
  SetTrafficManager(saved);
}

// The glide events of a flight look at the climb between the flight's
// current point and the one before it; one count serves both events.
TEST_F(PresentModelTest, GlideEventsOfAFlightGlideOnAClimbAndFlyOnAFallOrAfterFiveEvents) {
  CPresentCreature* creature = MakePresent(&Row());
  ASSERT_NE(creature, nullptr) << All();
  CTrafficManager* saved = GetTrafficManager();
  std::unique_ptr<CTrafficManager> traffic(new CTrafficManager());
  SetTrafficManager(traffic.get());
  SAirRider* rider = traffic->AddAirRider(3);
  rider->Model = "horse";
  rider->FlyPose = "ride_wait";
  rider->GlidePose = "ride_walk";
  traffic->AddAirPath(5)->m_points = {EvVector3(0, 0, 100), EvVector3(0, 0, 200), EvVector3(0, 0, 150)};
  CGameCreature* cre = creature->m_pGameCre;
  cre->m_airValue = 3;
  cre->m_airRouteId = 5;
  ASSERT_EQ(creature->AirRide(), 1);
  ASSERT_NE(creature->GetRideGraph(), nullptr) << All();
  CActionAir* air = cre->GetObjectAction()->SetAir(5, 3, 0);
  ASSERT_NE(air, nullptr);
  SPose pose;
  pose.m_name = "walk";
  SPoseEvent glide, glideEnd;
  glide.m_name = "air_glide";
  glideEnd.m_name = "air_gilderet";
  // Fire one event; whether it set the remembered pose anew.
  auto fire = [&](const SPoseEvent& event) {
    creature->m_strLoopPose = "none";
    creature->OnPoseEvent(&pose, &event);
    return creature->m_strLoopPose;
  };
  // A fall resets the shared count once it passes 2: from there it is known.
  air->m_pointIndex = 2;
  int tries = 0;
  while (fire(glideEnd) != "walk" && ++tries < 10) {
  }
  ASSERT_LT(tries, 10) << "a fall flies on";
  // A climb of 100: nothing for five events, then a glide one time in three.
  air->m_pointIndex = 1;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(fire(glide), "none") << i;
  EvSRand(11);
  std::string glided;
  for (tries = 0; tries < 200 && glided != "gilde"; ++tries) glided = fire(glide);
  EXPECT_EQ(glided, "gilde");
  EXPECT_GT(tries, 0);
  EXPECT_EQ(Current(creature->GetRideGraph()), "ride_walk") << "the flyer's glide pose";
  // No fall: the glide ends only after more than four events.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(fire(glideEnd), "none") << i;
  EXPECT_EQ(fire(glideEnd), "walk");
  EXPECT_EQ(Current(creature->GetRideGraph()), "ride_wait");
  // A climb of 40 or less never glides.
  traffic->AddAirPath(5)->m_points[1].z = 140;
  for (int i = 0; i < 60; ++i) EXPECT_EQ(fire(glide), "none") << i;
  // An unknown path stops the handling.
  fire(glideEnd);  // counter is past 4: resets
  air->m_routeId = 77;
  air->m_pointIndex = 2;
  for (int i = 0; i < 8; ++i) EXPECT_EQ(fire(glideEnd), "none") << i;
  cre->m_airValue = 0;
  cre->m_airRouteId = 0;
  SetTrafficManager(saved);
}

TEST_F(PresentModelTest, TheBlobShadowFollowsTheShadowLevelAndThePlayersOwnCreature) {
  CGameUser* user = new CGameUser();
  user->SetObjectId(1);
  user->m_pModel = &Row();
  m_creatures.push_back(user);
  SetUser(user);
  CPresentCreature* own = new CPresentCreature();
  ASSERT_TRUE(own->Init(&m_present, m_scene, user)) << All();
  m_presents.push_back(own);
  CPresentCreature* other = MakePresent(&Row(), 2);
  ASSERT_NE(other, nullptr) << All();
  struct Case {
    int32_t level;
    bool own, other;
  } cases[] = {{0, true, false}, {1, false, true}, {2, false, true}, {3, false, false}};
  for (const Case& c : cases) {
    m_present.m_nShadowLevel = c.level;
    own->OnGraphOpt();
    other->OnGraphOpt();
    EXPECT_EQ(own->GetEffect("eff_shadow", 0).pGraph != nullptr, c.own) << c.level;
    EXPECT_EQ(other->GetEffect("eff_shadow", 0).pGraph != nullptr, c.other) << c.level;
  }
  // The type of the player's scene decides: type 10 draws no blob shadows.
  m_present.m_nShadowLevel = 1;
  CGameScene userScene;
  CGameScene* const saved = user->m_pScene;
  user->m_pScene = &userScene;
  const struct {
    int32_t type;
    int32_t result;
  } types[] = {{0, 1}, {9, 1}, {10, 0}, {11, 1}};
  for (const auto& t : types) {
    userScene.SetSceneType(t.type);
    EXPECT_EQ(other->OnGraphOpt(), t.result) << t.type;
    EXPECT_EQ(other->GetEffect("eff_shadow", 0).pGraph != nullptr, t.result == 1) << t.type;
  }
  user->m_pScene = saved;
  // Without the player's creature nothing is decided.
  SetUser(nullptr);
  EXPECT_EQ(other->OnGraphOpt(), 0);
  EXPECT_EQ(Count("LOG_PROCESS_ERROR(pUser) at line"), 1) << All();
}

TEST_F(PresentModelTest, SpawnEventsAddTheirEffectOnceForTheRightSex) {
  CPresentCreature* creature = MakePresent(&Row());
  ASSERT_NE(creature, nullptr) << All();
  creature->m_pGameCre->GetData().m_sex = 1;
  SPose pose;
  pose.m_name = "wait";
  SPoseEvent event;
  event.m_name = "spawn";
  struct Case {
    const char* param;
    bool added;
    const char* link;
  } cases[] = {
      {"eff 1 0", false, ""},    // for sex 0 only
      {"eff 1 2", true, "root"}, // any sex, at the root
      {"eff 1 2", false, ""},    // already attached
  };
  for (const Case& c : cases) {
    const size_t before = creature->m_mapEffect.size();
    event.m_param = c.param;
    creature->OnPoseEvent(&pose, &event);
    EXPECT_EQ(creature->m_mapEffect.size(), before + (c.added ? 1 : 0)) << c.param;
    if (c.added) {
      EXPECT_EQ(creature->GetEffect("eff", 0).pGraph->GetLinkName(), c.link);
    }
  }
  creature->RemoveAllEffects();
  event.m_param = "eff";
  creature->OnPoseEvent(&pose, &event);
  ASSERT_NE(creature->GetEffect("eff", 0).pGraph, nullptr);
  EXPECT_NE(creature->GetEffect("eff", 0).pGraph->GetLinkName(), "root") << "no link without a second token";
  EXPECT_EQ(creature->GetEffect("eff", 0).flags, 1u);
}

TEST_F(PresentModelTest, ARiderBuffMountsAndShowsItsEffects) {
  SModel& row = Row();
  row.dotHitPoint = "hit";
  CPresentCreature* creature = MakePresent(&row);
  ASSERT_NE(creature, nullptr) << All();
  creature->m_pGameCre->m_rideItemSerial = GiveRideItem(creature->m_pGameCre, 10, 1, "horse");
  CBuffClass rider;
  rider.m_Type = 111;
  rider.m_graph_Eff = "eff";
  EXPECT_EQ(creature->OnBuffer(&rider, 1), 1) << All();
  EXPECT_NE(creature->m_pRideGraph, nullptr);
  EXPECT_NE(creature->GetEffect("eff_ride", 0).pGraph, nullptr);
  EXPECT_EQ(creature->GetEffect("eff", 0).flags, 8u) << "the lasting buff effect";
  EXPECT_EQ(creature->OnBuffer(nullptr, 1), 0);
  EXPECT_EQ(Count("LOG_PROCESS_ERROR(pBuffClass) at line"), 1) << All();
  // The refresh takes the buff effects off and shows the creature's buffs again.
  CBuffInstance* buff = new CBuffInstance();
  buff->m_id = 40;
  buff->m_pClass = &rider;
  CSkillContainer* skills = creature->m_pGameCre->GetSkills();
  ASSERT_TRUE(skills->AddBuff(buff, 1));
  EXPECT_EQ(creature->_BufferRefresh(), 1);
  EXPECT_EQ(creature->GetEffect("eff", 0).flags, 8u);
  ASSERT_TRUE(skills->RemoveBuff(40));
  EXPECT_EQ(creature->_BufferRefresh(), 1);
  EXPECT_EQ(creature->GetEffect("eff", 0).pGraph, nullptr);
}

}  // namespace
