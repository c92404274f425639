#include <cmath>

#include "shared/gs_item/item_test_system.h"
#include "cre_test_support.h"
#include "shared/gs_task/traffic_test_support.h"

namespace movement_test {
namespace {

// The one presentation record of a melee release with its move parameter.
SSkillPresentParam MeleePresent(int32_t param2) {
  SSkillPresentParam present;
  present.Sex = 0;
  present.graph_Param2 = param2;
  return present;
}

class MovementTest : public cretest::CreTest {
 protected:
  void SetUp() override {
    CreTest::SetUp();
    MakeWorld(20, 20);
  }
  // A creature standing still at the point, its entry clear action gone.
  CGameCreature* Standing(float x, float y) {
    CGameCreature* cre = NewCreature(x, y);
    cre->GetObjectAction()->Tick(ACTION_DEFAULT_DURATION);
    cre->GetObjectAction()->Tick(0);
    return cre;
  }
  static float Centre(int tile) { return tile * 20.0f + 10.0f; }
};

TEST_F(MovementTest, TheTestGridFindsPathsAroundWallsAndRefusesBlockedTargets) {
  for (int y = 0; y < 8; ++y) grid->SetTile(5, y, CWalkGrid::TILE_BLOCKED);
  WalkPathPtr path = grid->FindPath(2, 2, 8, 2, 20);
  ASSERT_TRUE(path->IsValid());
  EXPECT_EQ(path->m_points.front(), std::make_pair(2, 2));
  EXPECT_EQ(path->m_points.back(), std::make_pair(8, 2));
  for (const auto& pt : path->m_points) EXPECT_FALSE(grid->GetTile(pt.first, pt.second) & 1);
  EXPECT_FALSE(grid->FindPath(2, 2, 5, 3, 20)->IsValid());   // into a wall
  EXPECT_FALSE(grid->FindPath(2, 2, 30, 2, 60)->IsValid());  // outside the grid
  EXPECT_FALSE(grid->FindPath(2, 2, 8, 2, 3)->IsValid());    // beyond the search distance
  EXPECT_FALSE(grid->IsLineClear(2, 2, 8, 2, 255));
  EXPECT_TRUE(grid->IsLineClear(2, 9, 8, 9, 255));
}

TEST_F(MovementTest, AWalkFollowsTheFoundPathAndArrivesInTheComputedTime) {
  CGameCreature* cre = Standing(Centre(2), Centre(2));
  cre->GetData().m_moveSpeed.base = 200;  // 0.2 map units per ms
  ASSERT_NE(cre->GetObjectAction()->SetMoveTo(Centre(6) + 4, Centre(2) - 3, 0), nullptr);
  // Four straight tiles of 20 units: 80 / 0.2 = 400 ms.
  cre->GetObjectAction()->Tick(0);  // begins
  for (int t = 0; t < 39; ++t) cre->GetObjectAction()->Tick(10);
  EXPECT_EQ(cre->GetObjectAction()->GetActionType(), ACT_MoveTo);
  EXPECT_NEAR(cre->m_position.x, Centre(2) + 78, 1e-3);
  cre->GetObjectAction()->Tick(10);
  EXPECT_EQ(cre->GetObjectAction()->GetActionType(), ACT_None);
  // It ends on the centre of the target's tile, not on the target point.
  EXPECT_FLOAT_EQ(cre->m_position.x, Centre(6));
  EXPECT_FLOAT_EQ(cre->m_position.y, Centre(2));
}

TEST_F(MovementTest, AWalkAroundAWallTakesTheLengthOfItsPath) {
  for (int y = 0; y < 8; ++y) grid->SetTile(5, y, CWalkGrid::TILE_BLOCKED);
  CGameCreature* cre = Standing(Centre(2), Centre(2));
  WalkPathPtr path = grid->FindPath(2, 2, 8, 2, 20);
  float length = 0;
  for (size_t i = 1; i < path->m_points.size(); ++i)
    length += std::hypot(20.0f * (path->m_points[i].first - path->m_points[i - 1].first),
                         20.0f * (path->m_points[i].second - path->m_points[i - 1].second));
  const int expectedMs = static_cast<int>(std::ceil(length / 0.1f));
  ASSERT_NE(cre->GetObjectAction()->SetMoveTo(Centre(8), Centre(2), 0), nullptr);
  cre->GetObjectAction()->Tick(0);
  int elapsed = 0;
  while (cre->GetObjectAction()->GetActionType() == ACT_MoveTo && elapsed < 100000) {
    cre->GetObjectAction()->Tick(1);
    ++elapsed;
    int tx = static_cast<int>(cre->m_position.x) / 20, ty = static_cast<int>(cre->m_position.y) / 20;
    ASSERT_FALSE(grid->GetTile(tx, ty) & 1) << "walked into the wall at " << tx << "," << ty;
  }
  EXPECT_NEAR(elapsed, expectedMs, 2);
  EXPECT_FLOAT_EQ(cre->m_position.x, Centre(8));
}

TEST_F(MovementTest, AWalkIntoABlockedTileFailsWithALineAndStaysPut) {
  grid->SetTile(9, 9, CWalkGrid::TILE_BLOCKED);
  CGameCreature* cre = Standing(Centre(2), Centre(2));
  ASSERT_NE(cre->GetObjectAction()->SetMoveTo(Centre(9), Centre(9), 0), nullptr);
  cre->GetObjectAction()->Tick(10);
  EXPECT_EQ(cre->GetObjectAction()->GetActionType(), ACT_None);
  EXPECT_TRUE(LoggedPart("LOG_PROCESS_ERROR(pMoveto->m_pPath)")) << All();
  EXPECT_FLOAT_EQ(cre->m_position.x, Centre(2));
}

TEST_F(MovementTest, AWalkToTheTileUnderTheFeetEndsAtOnceWithoutAFaultLine) {
  CGameCreature* cre = Standing(Centre(4), Centre(4));
  // Another point of the same tile.
  ASSERT_NE(cre->GetObjectAction()->SetMoveTo(Centre(4) + 5.0f, Centre(4) - 5.0f, 0), nullptr);
  cre->GetObjectAction()->Tick(10);
  EXPECT_EQ(cre->GetObjectAction()->GetActionType(), ACT_None);
  EXPECT_FALSE(LoggedPart("LOG_PROCESS_ERROR")) << All();
  EXPECT_FLOAT_EQ(cre->m_position.x, Centre(4));
  EXPECT_FLOAT_EQ(cre->m_position.y, Centre(4));
  // The next tile still walks.
  ASSERT_NE(cre->GetObjectAction()->SetMoveTo(Centre(5), Centre(4), 0), nullptr);
  cre->GetObjectAction()->Tick(10);
  EXPECT_EQ(cre->GetObjectAction()->GetActionType(), ACT_MoveTo);
}

TEST_F(MovementTest, ALongSearchSerialReachesSixtyTiles) {
  world->DestroyObject(world->GetFirstCreature(), true);
  delete scene;
  delete grid;
  grid = new CWalkGrid(80, 4);
  scene = new CGameScene();
  scene->SetWalkGrid(grid);
  scene->SetupGridBlocks(1, 1, 0, 0, 400);
  for (uint8_t serial : {uint8_t(1), uint8_t(ACTION_SERIAL_LONG_SEARCH)}) {
    CGameCreature* cre = Standing(Centre(1), Centre(1));
    cre->GetObjectAction()->SetMoveTo(Centre(41), Centre(1), serial);
    cre->GetObjectAction()->Tick(0);
    EXPECT_EQ(cre->GetObjectAction()->GetActionType(), serial == 1 ? ACT_None : ACT_MoveTo) << int(serial);
    world->DestroyObject(cre, true);
  }
}

TEST_F(MovementTest, BoundCreaturesTrailEightyUnitsBehindInAChain) {
  CGameCreature* mover = Standing(Centre(15), Centre(10));
  CGameCreature* near = Standing(Centre(15) - 80, Centre(10));  // exactly 80: stays
  CGameCreature* far = Standing(Centre(15) - 200, Centre(10));
  near->SetBinder(mover->GetObjectId());
  far->SetBinder(mover->GetObjectId());
  DragBoundCreatures(mover);
  EXPECT_FLOAT_EQ(near->m_position.x, Centre(15) - 80);
  // The one that stayed does not lead the chain: the far one trails the mover.
  EXPECT_FLOAT_EQ(far->m_position.x, Centre(15) - 80);
  mover->SetPosition(Centre(17), Centre(10));
  // A tick of 0 ms moves nothing but still drags.
  ASSERT_NE(mover->GetObjectAction()->SetMoveTo(Centre(19), Centre(10), 0), nullptr);
  mover->GetObjectAction()->Tick(0);  // begins and advances by nothing
  EXPECT_FLOAT_EQ(mover->m_position.x, Centre(17));
  EXPECT_NEAR(near->m_position.x, Centre(17) - 80, 1e-3);
  EXPECT_NEAR(far->m_position.x, Centre(17) - 160, 1e-3);  // 80 behind the one before it
  world->DestroyObject(far, true);
  DragBoundCreatures(mover);
  EXPECT_EQ(mover->m_bound.size(), 1u);
}

TEST_F(MovementTest, ABoundCreatureBehindAWallIsPulledOntoTheOneBeforeIt) {
  for (int y = 0; y < 20; ++y) grid->SetTile(8, y, CWalkGrid::TILE_BLOCKED);
  CGameCreature* mover = Standing(Centre(12), Centre(5));
  CGameCreature* bound = Standing(Centre(3), Centre(5));
  bound->SetBinder(mover->GetObjectId());
  DragBoundCreatures(mover);
  EXPECT_FLOAT_EQ(bound->m_position.x, Centre(12));
}

TEST_F(MovementTest, AKnockBackDeceleratesToStopOnItsDestination) {
  CGameCreature* cre = Standing(Centre(2), Centre(2));
  CActionBeatenDown* knock = static_cast<CActionBeatenDown*>(cre->GetObjectAction()->Set(ACT_BeatenDown, 0));
  ASSERT_NE(knock, nullptr);
  knock->m_destX = Centre(2) + 100;
  knock->m_destY = Centre(2);
  cre->GetObjectAction()->Tick(0);
  const float speed0 = std::sqrt(100.0f * 0.00256f);  // 0.506
  EXPECT_FLOAT_EQ(knock->m_speed, speed0);
  EXPECT_EQ(knock->m_nDuration, 395u);  // trunc(200 / 0.506)
  // Each 10 ms step moves by the speed of its start and then slows down.
  float x = Centre(2), speed = speed0;
  for (int t = 0; t < 10; ++t) {
    cre->GetObjectAction()->Tick(10);
    x += 10 * speed;
    speed -= 0.00128f * 10;
    EXPECT_NEAR(cre->m_position.x, x, 1e-2) << t;
  }
  for (int t = 0; t < 60 && cre->GetObjectAction()->GetActionType() == ACT_BeatenDown; ++t)
    cre->GetObjectAction()->Tick(10);
  EXPECT_EQ(cre->GetObjectAction()->GetActionType(), ACT_None);
  EXPECT_NEAR(cre->m_position.x, Centre(2) + 100, 3.0f);
  EXPECT_LE(cre->m_position.x, Centre(2) + 100);
}

TEST_F(MovementTest, AKnockBackTowardABlockedTileDoesNotMove) {
  grid->SetTile(4, 2, CWalkGrid::TILE_BLOCKED);
  CGameCreature* cre = Standing(Centre(2), Centre(2));
  CActionBeatenDown* knock = static_cast<CActionBeatenDown*>(cre->GetObjectAction()->Set(ACT_BeatenDown, 0));
  knock->m_destX = Centre(6);
  knock->m_destY = Centre(2);
  cre->GetObjectAction()->Tick(10);
  EXPECT_EQ(cre->GetObjectAction()->GetActionType(), ACT_None);
  EXPECT_FLOAT_EQ(cre->m_position.x, Centre(2));
}

TEST_F(MovementTest, AMeleeDashStopsAfterTwoSecondsAndSnapsOntoItsTarget) {
  SItemTestSystem items;
  ASSERT_TRUE(items.Start());
  SReleaseParam& param = items.AddSkill(20).Release;
  param.PoseTime = 300;
  param.PresentParams.push_back(MeleePresent(7));
  CGameCreature* cre = Standing(10, 10);
  cre->GetData().m_moveSpeed.base = 1;  // 0.001 * 6 per ms: far too slow to arrive
  CActionMelee* melee = static_cast<CActionMelee*>(cre->GetObjectAction()->Set(ACT_Melee, 0));
  melee->m_sourceKind = RELEASE_SOURCE_SKILL;
  melee->m_sourceId = 20;
  melee->m_targetX = 310;
  melee->m_targetY = 10;
  cre->GetObjectAction()->Tick(0);
  EXPECT_EQ(melee->GetMoveMode(), 2);
  for (int t = 0; t < 200; ++t) cre->GetObjectAction()->Tick(10);
  EXPECT_FALSE(melee->GetArrived());
  EXPECT_NEAR(cre->m_position.x, 10 + 2000 * 0.006f, 1e-2);
  cre->GetObjectAction()->Tick(10);  // elapsed 2010: arrives and snaps
  EXPECT_TRUE(melee->GetArrived());
  EXPECT_FLOAT_EQ(cre->m_position.x, 310);
  cre->GetObjectAction()->Tick(299);
  EXPECT_EQ(cre->GetObjectAction()->GetActionType(), ACT_Melee);
  cre->GetObjectAction()->Tick(1);
  EXPECT_EQ(cre->GetObjectAction()->GetActionType(), ACT_None);
}

TEST_F(MovementTest, AMeleeSnapReplacedBeforeArrivingIsPlacedOnItsTarget) {
  SItemTestSystem items;
  ASSERT_TRUE(items.Start());
  SReleaseParam& param = items.AddSkill(21).Release;
  param.PoseTime = 300;
  param.PresentParams.push_back(MeleePresent(6));
  CGameCreature* cre = Standing(10, 10);
  CActionMelee* melee = static_cast<CActionMelee*>(cre->GetObjectAction()->Set(ACT_Melee, 0));
  melee->m_sourceKind = RELEASE_SOURCE_SKILL;
  melee->m_sourceId = 21;
  melee->m_targetX = 90;
  melee->m_targetY = 50;
  cre->GetObjectAction()->_ActionInit(melee);
  EXPECT_EQ(melee->GetMoveMode(), 1);
  ASSERT_NE(cre->GetObjectAction()->SetPos(5, 5, 0), nullptr);
  EXPECT_FLOAT_EQ(cre->m_position.x, 90);
  EXPECT_FLOAT_EQ(cre->m_position.y, 50);
}

class FlightTest : public MovementTest {
 protected:
  void SetUp() override {
    MovementTest::SetUp();
    traffictest::PutAirPath(1, {EvVector3(100, 100, 50), EvVector3(1100, 100, 50), EvVector3(1100, 1100, 50)});
    traffictest::PutAirRider(3);
  }
};

TEST_F(FlightTest, AStraightFlightVisitsTheRoutePointsAndEndsAfterTheLast) {
  CGameCreature* cre = Standing(10, 10);
  cre->GetData().m_moveSpeed.base = 1000;  // 1 unit per ms
  ASSERT_TRUE(cre->EnterAir(1, 3, true));
  CActionAir* air = static_cast<CActionAir*>(cre->GetObjectAction()->GetAction());
  ASSERT_EQ(air->m_straight, 1);
  cre->GetObjectAction()->Tick(0);
  EXPECT_EQ(air->m_pointIndex, 1);
  EXPECT_FLOAT_EQ(air->m_direction.x, 1.0f);
  // A tick of 1500 ms moves by the distance of 1000.
  cre->GetObjectAction()->Tick(1500);
  EXPECT_FLOAT_EQ(cre->m_position.x, 1100);
  EXPECT_FLOAT_EQ(cre->m_position.z, 50);
  EXPECT_EQ(air->m_pointIndex, 2);
  EXPECT_FLOAT_EQ(air->m_direction.y, 1.0f);
  cre->GetObjectAction()->Tick(500);
  EXPECT_FLOAT_EQ(cre->m_position.y, 600);
  // The step that reaches the last point ends the flight without moving.
  cre->GetObjectAction()->Tick(500);
  EXPECT_EQ(cre->GetObjectAction()->GetActionType(), ACT_None);
  EXPECT_FLOAT_EQ(cre->m_position.y, 600);
}

TEST_F(FlightTest, ASteeredFlightTurnsTowardThePointAndBanks) {
  CGameCreature* cre = Standing(10, 10);
  cre->GetData().m_moveSpeed.base = 1000;
  ASSERT_TRUE(cre->EnterAir(1, 3, false));
  CActionAir* air = static_cast<CActionAir*>(cre->GetObjectAction()->GetAction());
  cre->GetObjectAction()->Tick(0);
  air->m_direction = EvVector3(0, 1, 0);  // facing away from the point ahead (+x)
  cre->GetObjectAction()->Tick(100);
  // Step 100 * (10/100 + 1) = 110 along +y, then a turn toward the point.
  EXPECT_FLOAT_EQ(cre->m_position.y, 210);
  EXPECT_GT(air->m_direction.x, 0.0f);
  EXPECT_NEAR(std::hypot(air->m_direction.x, air->m_direction.y), 1.0f, 1e-5);
  EXPECT_NE(air->m_bank, 0);
  EXPECT_EQ(air->m_sincePoint, 100);
}

TEST_F(FlightTest, AFlightWhoseCreatureLostItsRouteEndsOnTheNextTick) {
  CGameCreature* cre = Standing(10, 10);
  ASSERT_TRUE(cre->EnterAir(1, 3, true));
  cre->GetObjectAction()->Tick(10);
  cre->m_airRouteId = 0;
  cre->GetObjectAction()->Tick(10);
  EXPECT_EQ(cre->GetObjectAction()->GetActionType(), ACT_None);
}

TEST_F(FlightTest, AFlightOnAnUnknownRouteOrABadPointIndexFails) {
  CGameCreature* cre = Standing(10, 10);
  CActionAir* air = cre->GetObjectAction()->SetAir(9, 3, 0);
  ASSERT_NE(air, nullptr);
  cre->GetObjectAction()->Tick(10);
  EXPECT_TRUE(LoggedPart("LOG_PROCESS_ERROR(pPath)")) << All();
  EXPECT_EQ(cre->GetObjectAction()->GetActionType(), ACT_None);
  cre->m_airRouteId = 1;
  air = cre->GetObjectAction()->SetAir(1, 3, 0);
  cre->GetObjectAction()->Tick(0);
  air->m_pointIndex = 65535;
  cre->GetObjectAction()->Tick(10);
  EXPECT_EQ(cre->GetObjectAction()->GetActionType(), ACT_None);
}

}  // namespace

}  // namespace movement_test
