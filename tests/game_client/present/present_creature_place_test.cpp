// Placing a present creature over a block whose ground climbs 0.2 units per
// unit east: an upright model stands on the ground facing its direction, a
// terrain-following one tilts with the slope, a flying one keeps its own
// height and banks by its air action (a bank past 10000 counts as 10000);
// the shadow's ground mesh comes from the terrain tiles, or is the flat 3 x 3
// grid where there are none. Expected matrices are built from hand-worked
// directions and up vectors with the engine's orientation.
#include <cmath>

#include "base/math/evm_matrix.h"
#include "present_creature_test_support.h"
#include "shared/gs_creature/action.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/object_action.h"

using presenttest::PresentCreatureTest;

namespace {

class PresentPlaceTest : public PresentCreatureTest {
 protected:
  void SetUp() override {
    PresentCreatureTest::SetUp();
    ASSERT_TRUE(presenttest::StartSceneEngine());
    m_graph = presenttest::MakeSlopedScene();
    m_scene = m_graph;
  }
  void TearDown() override {
    PresentCreatureTest::TearDown();
    m_scene = nullptr;
    presenttest::DestroyScene(m_graph);
    presenttest::StopSceneEngine();
  }

  // The matrix the engine orients with: position, facing and up.
  static EvMatrix43 Expected(const EvVector3& pos, const EvVector3& dir, const EvVector3& up) {
    EvMatrix43 m;
    EvMatrix43_Orient(m, pos, &dir, &up, EvVector3(1, 1, 1));
    return m;
  }
  static void ExpectNear(const EvMatrix43& actual, const EvMatrix43& expected) {
    for (int r = 0; r < 4; ++r) {
      EXPECT_NEAR(actual.row[r].x, expected.row[r].x, 1e-3f) << "row " << r;
      EXPECT_NEAR(actual.row[r].y, expected.row[r].y, 1e-3f) << "row " << r;
      EXPECT_NEAR(actual.row[r].z, expected.row[r].z, 1e-3f) << "row " << r;
    }
  }

  CPresentScene* m_graph = nullptr;
};

TEST_F(PresentPlaceTest, AnUprightModelStandsOnTheSlopeFacingItsDirection) {
  CPresentCreature* creature = MakePresent(&Row());
  ASSERT_NE(creature, nullptr) << All();
  creature->m_pGameCre->m_direction.Set(0, 3, 0);
  ASSERT_EQ(creature->_MakePosDir(), 1) << All();
  // z = 0.2 x under (1000, 1000).
  EXPECT_NEAR(creature->m_vPos.z, 200.0f, 0.5f);
  EXPECT_FLOAT_EQ(creature->m_vDir.y, 1.0f) << "normalised";
  const float len = std::sqrt(0.04f + 1.0f);
  EXPECT_NEAR(creature->m_vGroundNormal.x, -0.2f / len, 1e-3f);
  EXPECT_NEAR(creature->m_vGroundNormal.z, 1.0f / len, 1e-3f);
  ExpectNear(creature->m_pGraph->GetPlacementMatrix(),
             Expected(EvVector3(1000, 1000, creature->m_vPos.z), EvVector3(0, 1, 0), EvVector3(0, 0, 1)));
}

TEST_F(PresentPlaceTest, ATerrainFollowingModelTiltsWithTheGroundNormal) {
  SModel& row = Row();
  row.moveType = 2;
  CPresentCreature* creature = MakePresent(&row);
  ASSERT_NE(creature, nullptr) << All();
  ASSERT_EQ(creature->_MakePosDir(), 1) << All();
  // Normal n = (-0.2, 0, 1) / |.|; facing +y projected on the plane:
  // n x ((0, 1, 0) x n) = (0, nx^2 + nz^2, 0) = (0, 1, 0).
  const float len = std::sqrt(0.04f + 1.0f);
  const EvVector3 n(-0.2f / len, 0.0f, 1.0f / len);
  EXPECT_NEAR(creature->m_vDir.x, 0.0f, 1e-4f);
  EXPECT_NEAR(creature->m_vDir.y, 1.0f, 1e-4f);
  ExpectNear(creature->m_pGraph->GetPlacementMatrix(),
             Expected(EvVector3(1000, 1000, creature->m_vPos.z), EvVector3(0, 1, 0), n));
  // Facing +x the model pitches up the slope: n x ((1, 0, 0) x n) =
  // (nz^2, 0, -nx nz), which normalised is (1, 0, 0.2) / |.|.
  creature->m_pGameCre->m_direction.Set(1, 0, 0);
  ASSERT_EQ(creature->_MakePosDir(), 1);
  EXPECT_NEAR(creature->m_vDir.x, 1.0f / len, 1e-3f);
  EXPECT_NEAR(creature->m_vDir.z, 0.2f / len, 1e-3f);
}

TEST_F(PresentPlaceTest, AFlyingModelKeepsItsHeightAndBanksWithItsAirAction) {
  CPresentCreature* creature = MakePresent(&Row());
  ASSERT_NE(creature, nullptr) << All();
  CGameCreature* game = creature->m_pGameCre;
  game->m_airValue = 3;
  game->m_position.Set(1000, 1000, 777);
  CActionAir* air = static_cast<CActionAir*>(game->GetObjectAction()->Set(12, 0));
  ASSERT_NE(air, nullptr);
  // side = (0, 1, 0) x (0, 0, 1) = (1, 0, 0); up = (0, 0, 1) + side b;
  // facing up x ((0, 1, 0) x up) = (0, 1, 0) for every b.
  struct Case {
    int16_t bank;
    float b;
  } cases[] = {{0, 0.0f}, {5000, 0.5f}, {10000, 1.0f}, {20000, 1.0f}, {-20000, -1.0f}};
  for (const Case& c : cases) {
    air->m_bank = c.bank;
    ASSERT_EQ(creature->_MakePosDir(), 1) << All();
    EXPECT_FLOAT_EQ(creature->m_vPos.z, 777.0f) << "its own height";
    const float len = std::sqrt(c.b * c.b + 1.0f);
    const EvVector3 up(c.b / len, 0.0f, 1.0f / len);
    EXPECT_NEAR(creature->m_vUp.x, up.x, 1e-4f) << c.bank;
    EXPECT_NEAR(creature->m_vUp.z, up.z, 1e-4f) << c.bank;
    ExpectNear(creature->m_pGraph->GetPlacementMatrix(), Expected(EvVector3(1000, 1000, 777), EvVector3(0, 1, 0), up));
  }
}

TEST_F(PresentPlaceTest, TheShadowMeshFollowsTheTerrainOrIsAFlatGrid) {
  CPresentCreature* creature = MakePresent(&Row());
  ASSERT_NE(creature, nullptr) << All();
  ASSERT_EQ(creature->BuildShadowMesh(EvVector3(30, 30, 30), EvVector3(1000, 1000, 200)), 1);
  ASSERT_GT(CPresentCreature::s_nShadowVertexCount, 0);
  for (int i = 0; i < CPresentCreature::s_nShadowVertexCount; ++i) {
    const EvVector3& v = CPresentCreature::s_aShadowVertex[i];
    EXPECT_NEAR(v.z, 0.2f * v.x + 1.0f, 0.05f) << "raised by 1 over the tile at " << v.x;
  }
  // Where no block lies, the flat grid 1 above the centre.
  ASSERT_EQ(creature->BuildShadowMesh(EvVector3(10, 20, 5), EvVector3(-5000, -5000, 40)), 1);
  ASSERT_EQ(CPresentCreature::s_nShadowVertexCount, 9);
  ASSERT_EQ(CPresentCreature::s_nShadowIndexCount, 24);
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      const EvVector3& v = CPresentCreature::s_aShadowVertex[3 * row + col];
      EXPECT_FLOAT_EQ(v.x, -5000.0f + 10.0f * (col - 1));
      EXPECT_FLOAT_EQ(v.y, -5000.0f - 20.0f * (row - 1));
      EXPECT_FLOAT_EQ(v.z, 41.0f);
    }
  const uint16_t first[6] = {0, 3, 4, 0, 4, 1};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(CPresentCreature::s_aShadowIndex[i], first[i]);
  // Without a scene there is no mesh.
  CPresentCreature bare;
  EXPECT_EQ(bare.BuildShadowMesh(EvVector3(1, 1, 1), EvVector3(0, 0, 0)), 0);
}

TEST_F(PresentPlaceTest, PlacementWithoutItsPartsLogsAndWithoutASceneDoesNothing) {
  CPresentCreature* creature = MakePresent(&Row());
  ASSERT_NE(creature, nullptr) << All();
  CGameCreature* game = creature->m_pGameCre;
  creature->m_pGameCre = nullptr;
  EXPECT_EQ(creature->_MakePosDir(), 0);
  EXPECT_EQ(Count("LOG_PROCESS_ERROR(m_pGameCre) at line"), 1) << All();
  creature->m_pGameCre = game;
  creature->m_pScene = nullptr;
  creature->m_vPos.Set(1, 2, 3);
  EXPECT_EQ(creature->_MakePosDir(), 1);
  EXPECT_EQ(creature->m_vPos.x, 1.0f) << "nothing done";
  creature->m_pScene = m_scene;
}

}  // namespace
