// A present creature's poses: a one-shot pose gives way to the remembered
// pose 64 ms after the pose change, "wait" picks an idle variant at most every
// 8 seconds, poses stretched to a time never outlast their natural length,
// current-pose tests compare prefixes, mounts play the ride poses; weapons are
// drawn out and in by part, and unequipping puts the model's default skins
// back.
#include <evplat/win32/kernel.h>

#include "actor/actor_sys.h"
#include "present_creature_test_support.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_skill/release_param.h"
#include "support/call_log.h"
#include "present/hud.h"

using presenttest::PresentCreatureTest;

namespace present_creature_pose_test {

std::string Current(const EV_ActorInstance* instance) {
  const SPose* pose = instance ? instance->GetCurrentPose() : nullptr;
  return pose ? pose->m_name : std::string("(none)");
}

class PresentPoseTest : public PresentCreatureTest {
 protected:
  void TearDown() override { PresentCreatureTest::TearDown(); }
};

TEST_F(PresentPoseTest, AOneShotPoseResumesTheRememberedPoseSixtyFourMillisecondsAfterTheChange) {
  CPresentCreature* creature = MakePresent(&Row());
  ASSERT_NE(creature, nullptr) << All();
  ASSERT_EQ(creature->PlayPose("walk", 1, 1.5f, true), 1);
  EXPECT_EQ(creature->m_strLoopPose, "walk");
  EXPECT_EQ(creature->m_fLoopPoseSpeed, 1.5f);
  EXPECT_EQ(creature->m_bLoopPoseLoop, 1);
  ASSERT_EQ(creature->PlayPose("attack", 0, 1.0f, false), 1);
  EXPECT_EQ(Current(creature->m_pGraph), "attack");
  EXPECT_EQ(creature->m_strLoopPose, "walk") << "a pose not remembered leaves the remembered one";
  // The attack ends: the body changes pose and the creature stamps the time.
  creature->OnPoseChange(creature->m_pGraph->GetCurrentPose(), nullptr);
  ASSERT_NE(creature->m_dwPoseChangeTime, 0u);
  // Within the 64 ms nothing is replayed.
  creature->m_dwPoseChangeTime = timeGetTime();
  ASSERT_EQ(creature->Tick(16), 1) << All();
  EXPECT_EQ(Current(creature->m_pGraph), "attack");
  EXPECT_NE(creature->m_dwPoseChangeTime, 0u);
  // 65 ms later the remembered pose plays again and the stamp is cleared.
  creature->m_dwPoseChangeTime = timeGetTime() - 65;
  ASSERT_EQ(creature->Tick(16), 1) << All();
  EXPECT_EQ(Current(creature->m_pGraph), "walk");
  EXPECT_TRUE(creature->m_pGraph->IsLooping());
  EXPECT_EQ(creature->m_dwPoseChangeTime, 0u);
  // Without a remembered pose the stamp is just cleared.
  creature->ClearLoopPose("wa");
  EXPECT_TRUE(creature->m_strLoopPose.empty());
  creature->m_dwPoseChangeTime = timeGetTime();
  creature->Tick(16);
  EXPECT_EQ(creature->m_dwPoseChangeTime, 0u);
}

TEST_F(PresentPoseTest, PoseRulesForDeadCreaturesMissingPosesAndTheCurrentPose) {
  CPresentCreature* creature = MakePresent(&Row());
  ASSERT_NE(creature, nullptr) << All();
  creature->PlayPose("walk", 1, 1.0f, false);
  EXPECT_TRUE(creature->IsCurPose("wa")) << "prefix test";
  EXPECT_FALSE(creature->IsCurPose("wait"));
  EXPECT_EQ(creature->StopPose("attack"), 1) << "not current: nothing stops";
  EXPECT_EQ(Current(creature->m_pGraph), "walk");
  EXPECT_EQ(creature->PlayPose("no_such_pose", 0, 1.0f, true), 0);
  EXPECT_TRUE(creature->m_strLoopPose.empty()) << "a missing pose remembers nothing";
  EXPECT_EQ(creature->PlayPose(nullptr, 0, 1.0f, false), 0);
  EXPECT_EQ(Count("LOG_PROCESS_ERROR(pcszName) at line"), 1) << All();
  // "dead" on a living creature resets the die state and plays nothing.
  creature->m_nDeadState = 3;
  EXPECT_EQ(creature->PlayPose("dead", 1, 1.0f, false), 1);
  EXPECT_EQ(creature->m_nDeadState, 0);
  EXPECT_EQ(Current(creature->m_pGraph), "walk");
  // "wait" on a dead creature changes nothing.
  creature->m_pGameCre->m_bDead = 1;
  EXPECT_EQ(creature->PlayPose("wait", 0, 1.0f, false), 1);
  EXPECT_EQ(Current(creature->m_pGraph), "walk");
  // Dying is not interrupted.
  creature->m_pGameCre->m_bDead = 0;
  creature->PlayPose("die", 0, 1.0f, false);
  EXPECT_EQ(creature->PlayPose("attack", 0, 1.0f, false), 1);
  EXPECT_EQ(Current(creature->m_pGraph), "die");
  EXPECT_EQ(creature->StopPose("di"), 1);
  EXPECT_EQ(Current(creature->m_pGraph), "(none)");
}

TEST_F(PresentPoseTest, WaitPicksAnIdleVariantOnlyWhenEightSecondsHavePassed) {
  SModel& row = Row();
  row.waitingPoseCount = 2;  // "waiting01" is missing from the body: "wait" again
  CPresentCreature* creature = MakePresent(&row);
  ASSERT_NE(creature, nullptr) << All();
  const uint32_t created = creature->m_dwWaitPickTime;
  for (int i = 0; i < 20; ++i) {
    creature->m_pGraph->StopPose(false);
    creature->PlayPose("wait", 0, 1.0f, false);
    EXPECT_EQ(Current(creature->m_pGraph), "wait") << "within 8 seconds of creation";
  }
  EXPECT_EQ(creature->m_dwWaitPickTime, created);
  int waiting = 0, wait = 0;
  for (int i = 0; i < 60; ++i) {
    creature->m_dwWaitPickTime = created - 9;
    creature->m_pGraph->StopPose(false);
    creature->PlayPose("wait", 0, 1.0f, false);
    const std::string pose = Current(creature->m_pGraph);
    EXPECT_TRUE(pose == "wait" || pose == "waiting") << pose;
    (pose == "waiting" ? waiting : wait)++;
    EXPECT_GE(creature->m_dwWaitPickTime, created) << "the choice restarts the 8 seconds";
  }
  EXPECT_GT(waiting, 0) << "one draw in three is 1";
  EXPECT_GT(wait, 0);
}

TEST_F(PresentPoseTest, WaitBlendsInWhicheverIdleVariantItPicksWhileOtherNamesDoNot) {
  SModel& row = Row();
  row.waitingPoseCount = 1;  // "wait" or "waiting", one draw in two
  int waiting = 0;
  for (int i = 0; i < 64 && waiting < 3; ++i) {
    CPresentCreature* creature = MakePresent(&row, 100 + i);
    ASSERT_NE(creature, nullptr) << All();
    ASSERT_EQ(creature->PlayPose("attack", 1, 1.0f, false), 1);
    ASSERT_FALSE(creature->m_pGraph->IsBlending());
    creature->m_dwWaitPickTime -= 9;
    ASSERT_EQ(creature->PlayPose("wait", 1, 1.0f, false), 1);
    const std::string pose = Current(creature->m_pGraph);
    ASSERT_TRUE(pose == "wait" || pose == "waiting") << pose;
    waiting += pose == "waiting";
    EXPECT_TRUE(creature->m_pGraph->IsBlending()) << pose;
  }
  EXPECT_GT(waiting, 0) << "one draw in two picks the variant";
  // The variant asked for by its own name, like any other pose, does not blend.
  CPresentCreature* creature = MakePresent(&row, 300);
  ASSERT_NE(creature, nullptr) << All();
  ASSERT_EQ(creature->PlayPose("attack", 1, 1.0f, false), 1);
  ASSERT_EQ(creature->PlayPose("waiting", 1, 1.0f, false), 1);
  EXPECT_EQ(Current(creature->m_pGraph), "waiting");
  EXPECT_FALSE(creature->m_pGraph->IsBlending());
}

TEST_F(PresentPoseTest, PosesInATimeNeverOutlastTheirNaturalLength) {
  CPresentCreature* creature = MakePresent(&Row());
  ASSERT_NE(creature, nullptr) << All();
  CallLog().clear();
  // "long" runs frames 0..30: 30 frames at 30 per second, 1000 ms.
  struct Case {
    uint32_t asked, used;
  } cases[] = {{5000, 1000}, {400, 400}, {1000, 1000}};
  for (const Case& c : cases) {
    creature->m_pGraph->StopPose(false);
    EXPECT_EQ(creature->PlayPoseInTime("long", c.asked, 0, true), 1);
    EXPECT_EQ(creature->m_dwLoopPoseTime, c.used) << c.asked;
    EXPECT_EQ(Current(creature->m_pGraph), "long");
  }
  EXPECT_EQ(creature->PlayPoseInTime("nothing", 400, 0, false), 0);
  EXPECT_EQ(Count("The model " + std::to_string(creature->m_pModel->id) + " has no pose nothing."), 1) << All();
}

// A model file's pose that ends before it starts has no length; one whose
// frames span the int range is longer than any time asked.
TEST_F(PresentPoseTest, APoseOfWildFramesPlaysInNoTimeOrTheTimeAsked) {
  CPresentCreature* creature = MakePresent(&Row());
  ASSERT_NE(creature, nullptr) << All();
  const struct {
    const char* pose;
    uint32_t asked, used;
  } cases[] = {{"backward", 400, 0}, {"endless", 400, 400}, {"endless", 4000000000u, 4000000000u}};
  for (const auto& c : cases) {
    creature->m_pGraph->StopPose(false);
    EXPECT_EQ(creature->PlayPoseInTime(c.pose, c.asked, 0, true), 1) << c.pose;
    EXPECT_EQ(creature->m_dwLoopPoseTime, c.used) << c.pose << " " << c.asked;
  }
}

TEST_F(PresentPoseTest, WeaponsAreDrawnOutAndInByPartAndAWrongPartIsRefused) {
  SModel& row = Row();
  row.weapon1 = "sword";
  row.weapon1Link = "hit";
  row.weapon1DrawInLink = "root";
  row.weapon2 = "sword";
  row.weapon2Link = "hit";
  row.weapon2DrawInLink = "root";
  CPresentCreature* creature = MakePresent(&row);
  ASSERT_NE(creature, nullptr) << All();
  CPresentWeapon* main = creature->GetWeapon(0);
  CPresentWeapon* second = creature->GetWeapon(1);
  ASSERT_TRUE(main && second);
  EXPECT_EQ(creature->GetWeapon(2), nullptr);
  EXPECT_EQ(creature->GetPathWeapon(), nullptr) << "a normal weapon";
  struct Case {
    int32_t part;
    bool out;
    bool mainOut, secondOut;
  } cases[] = {
      {0, true, true, false},  {1, true, true, true},   {2, false, false, false},
      {2, true, true, true},   {1, false, true, false}, {0, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.out ? creature->_DrawOutWeapon(c.part, 6) : creature->_DrawInWeapon(c.part), 1);
    EXPECT_EQ(main->IsDrawOut(), c.mainOut) << c.part << " " << c.out;
    EXPECT_EQ(second->IsDrawOut(), c.secondOut) << c.part << " " << c.out;
    // Drawn out the sword hangs at "hit", stowed at "root".
    EXPECT_EQ(main->GetActor()->GetLinkName(), c.mainOut ? "hit" : "root");
    EXPECT_EQ(second->GetActor()->GetLinkName(), c.secondOut ? "hit" : "root");
  }
  EXPECT_EQ(creature->_DrawOutWeapon(3, 6), 0);
  EXPECT_EQ(creature->_DrawInWeapon(-1), 0);
  EXPECT_EQ(Count("LOG_PROCESS_ERROR((eWeaponPart >= weapon_equip_main_hand) && (eWeaponPart <= "
                  "weapon_equip_part_total))"),
            2)
      << All();
  creature->HideWeapons();
  EXPECT_FALSE(main->IsShown() || second->IsShown());
  creature->ShowWeapons();
  EXPECT_TRUE(main->IsShown() && second->IsShown());
  // Poses reach the weapons: the sword has no "walk" and stands in "wait";
  // a pose it has ("wait" again) is not restarted.
  creature->PlayPose("walk", 1, 1.0f, false);
  EXPECT_EQ(Current(main->GetActor()), "wait");
  main->GetActor()->SetFrame(5.0f);
  creature->PlayPose("wait", 1, 1.0f, false);
  EXPECT_EQ(main->GetActor()->GetFrame(), 5.0f);
}

TEST_F(PresentPoseTest, UnequippingADynamicModelRestoresItsDefaultSkinsAndDropsWeapons) {
  SModel& row = Row();
  row.dynamic = true;
  row.weapon1 = "sword";
  CPresentCreature* creature = MakePresent(&row);
  ASSERT_NE(creature, nullptr) << All();
  EXPECT_EQ(creature->Unequip(13), 0);
  EXPECT_EQ(Count("LOG_PROCESS_ERROR((eEquipPart < equip_Count) && (eEquipPart > equip_None))"), 1) << All();
  // With nothing equipped in the main hand, the data change took the row's
  // weapon off already; unequipping again is harmless.
  EXPECT_EQ(creature->GetWeapon(0), nullptr);
  EXPECT_EQ(creature->Unequip(0), 1);
  // A hand skin that is not attached stays empty when the default is missing.
  creature->m_astrPartSkin[CPresentCreature::SKIN_HAND] = "glove";
  EXPECT_EQ(creature->Unequip(4), 1);
  EXPECT_TRUE(creature->m_astrPartSkin[CPresentCreature::SKIN_HAND].empty());
  // A row that is not dynamic changes nothing.
  SModel& still = Row();
  still.weapon1 = "sword";
  CPresentCreature* other = MakePresent(&still, 8);
  ASSERT_NE(other, nullptr) << All();
  EXPECT_EQ(other->Unequip(0), 1);
  EXPECT_NE(other->GetWeapon(0), nullptr);
}

TEST_F(PresentPoseTest, RidingPlaysTheRidePosesOnTheMountAndDismountingShowsTheWeapons) {
  SModel& row = Row();
  row.weapon1 = "sword";
  CPresentCreature* creature = MakePresent(&row);
  ASSERT_NE(creature, nullptr) << All();
  creature->m_pGameCre->m_rideItemSerial = GiveRideItem(creature->m_pGameCre, 300, 2, "horse");
  ASSERT_EQ(creature->Ride(), 1) << All();
  ASSERT_NE(creature->m_pRideGraph, nullptr);
  EXPECT_EQ(creature->m_pGraph->GetParent(), creature->m_pRideGraph);
  EXPECT_EQ(creature->m_pGraph->GetLinkName(), "BR");
  EXPECT_TRUE(creature->IsRiding());
  EXPECT_FALSE(creature->GetWeapon(0)->IsShown());
  EXPECT_EQ(creature->m_bPeaceStance, 1);
  EXPECT_EQ(Current(creature->m_pRideGraph), "ride_wait");
  creature->PlayPose("walk", 1, 1.0f, false);
  EXPECT_EQ(Current(creature->m_pRideGraph), "ride_walk");
  EXPECT_TRUE(creature->IsCurPose("walk"));
  // A pose no ride row names is not played on the rider.
  creature->PlayPose("attack", 0, 1.0f, false);
  EXPECT_NE(Current(creature->m_pGraph), "attack");
  // OnAction on a rider plays no hurt pose but still adds the hit effect.
  SReleaseParam release;
  SActionResult hit;
  SSkillPresentParam graph;
  graph.graph_HitEff = "eff";
  EXPECT_TRUE(creature->OnAction(1, &release, &graph, &hit));
  EXPECT_NE(Current(creature->m_pGraph), "hurt");
  EXPECT_NE(creature->GetEffect("eff", 0).pGraph, nullptr);

  EXPECT_EQ(creature->UnRide(), 1) << All();
  EXPECT_EQ(creature->m_pRideGraph, nullptr);
  EV_ActorInstance* parent = creature->m_pGraph->GetParent();
  EXPECT_TRUE(parent == m_engine->GetUpdateRoot() || parent == m_engine->GetParkedRoot()) << "back under a root";
  EXPECT_TRUE(creature->GetWeapon(0)->IsShown());
  EXPECT_EQ(creature->m_bPeaceStance, 0);
  EXPECT_EQ(creature->UnRide(), 1) << "nothing to dismount";

  // A creature that does not ride logs and keeps no mount.
  creature->m_pGameCre->m_rideItemSerial = 0;
  EXPECT_EQ(creature->Ride(), 0);
  EXPECT_EQ(Count("LOG_PROCESS_ERROR(m_pGameCre->IsRide())"), 1) << All();
  // A missing mount file leaves the creature unmounted.
  creature->m_pGameCre->m_rideItemSerial = GiveRideItem(creature->m_pGameCre, 301, 1, "no_horse");
  EXPECT_EQ(creature->Ride(), 0);
  EXPECT_EQ(Count("Can not find the act file no_horse."), 1) << All();
  EXPECT_EQ(creature->m_pRideGraph, nullptr);
}

}  // namespace present_creature_pose_test
