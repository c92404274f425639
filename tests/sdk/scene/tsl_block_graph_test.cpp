#include <cmath>

#include "scene/tsl_obj.h"
#include "scene_test_support.h"

using namespace scenetest;

namespace {

class BlockGraphTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    m_scene = static_cast<TslSceneGraph*>(MakeScene(1, 1, 0, 0, true));
    m_block = static_cast<TslBlockGraph*>(LoadEmpty(m_scene, 0, 0));
    // A slope along x: surface byte x + 10 (height 8x + 80), walk byte 5.
    for (int y = 0; y < 129; ++y)
      for (int x = 0; x < 129; ++x) {
        m_block->HeightPair(x, y)[0] = uint8_t(x + 10);
        m_block->HeightPair(x, y)[1] = 5;
        m_block->Vertex(x, y).colourA = uint32_t(x) << 16;  // red = x
      }
    m_block->Build(false, true);
  }
  TslSceneGraph* m_scene = nullptr;
  TslBlockGraph* m_block = nullptr;
};

TEST_F(BlockGraphTest, HeightsFollowTheTrianglesOfEachTile) {
  struct Case {
    float x, y;
    float surface;  // 8 * (x / 40 + 10) on this plane
  } cases[] = {{0, 0, 80}, {20, 20, 84}, {100, 3000, 100}, {5119, 5119, 80 + 8 * 5119 / 40.0f}};
  for (const Case& c : cases) {
    float h = 0;
    int32_t tx = -1, ty = -1;
    ASSERT_TRUE(m_block->GetSurfaceHeight(EvVector3(c.x, c.y, 3000), &h, &tx, &ty)) << c.x;
    EXPECT_NEAR(h, c.surface, 0.01f) << c.x;
    EXPECT_EQ(tx, int(c.x / 40)) << c.x;
    float g = 0;
    ASSERT_TRUE(m_block->GetGroundHeight(EvVector3(c.x, c.y, 3000), &g, nullptr, nullptr, true));
    EXPECT_NEAR(g, 40.0f, 0.01f);
  }
  float h = 0;
  EXPECT_FALSE(m_block->GetSurfaceHeight(EvVector3(5120, 10, 3000), &h, nullptr, nullptr));  // far edge
  EXPECT_FALSE(m_block->GetSurfaceHeight(EvVector3(-1, 10, 3000), &h, nullptr, nullptr));
  EvVector3 n;
  h = 0;  // below 1: cast from 2040
  ASSERT_TRUE(m_block->GetSurfaceHeightAndNormal(60, 60, &h, &n));
  EXPECT_NEAR(h, 92.0f, 0.01f);
  // Edges (40, 0, 8) and (0, 40, 0): normal (-320, 0, 1600), not normalised.
  EXPECT_NEAR(n.x / n.z, -0.2f, 1e-4f);
  EXPECT_NEAR(n.y, 0.0f, 1e-3f);
}

TEST_F(BlockGraphTest, RaysAboveTheGroundAreClearAndRaysIntoItHit) {
  float d = -1;
  EXPECT_EQ(m_block->RayTrack(EvVector3(100, 100, 3000), EvVector3(4000, 200, 3000), 0x8, &d), 1.0f);
  // From (1000, 50, 300) towards (2000, 50, 300) - the slope climbs as
  // z = 0.2x + 80 and reaches 300 at x = 1100: the hit lies 100 units on.
  d = -1;
  const float f = m_block->RayTrack(EvVector3(1000, 50, 300), EvVector3(2000, 50, 300), 0x8, &d);
  EXPECT_EQ(f, 0.0f);
  EXPECT_NEAR(d, 100.0f, 0.05f);
  // The same segment cut before the hill is clear.
  EXPECT_EQ(m_block->RayTrack(EvVector3(1000, 50, 300), EvVector3(1090, 50, 300), 0x8, &d), 1.0f);
  int32_t tx = -1, ty = -1;
  TslObject* hit = nullptr;
  // Straight down onto (1000, 1000): surface 8 * 25 + 80 = 280.
  EXPECT_EQ(m_block->PickRay(EvVector3(1000, 1000, 500), EvVector3(0, 0, -1), &d, &tx, &ty, 0x8, &hit, nullptr), -1);
  EXPECT_NEAR(d, 220.0f, 0.01f);
  EXPECT_EQ(tx, 25);
  EXPECT_EQ(m_block->PickRay(EvVector3(1000, 1000, 500), EvVector3(0, 0, -1), &d, &tx, &ty, 0x1, &hit, nullptr), -1);
  EXPECT_NEAR(d, 460.0f, 0.01f);
  EXPECT_EQ(tx, 50);  // the logical tile of the hit
  EXPECT_EQ(m_block->PickRay(EvVector3(1000, 1000, 500), EvVector3(0, 0, 1), &d, &tx, &ty, 0x8, &hit, nullptr), 0);
}

TEST_F(BlockGraphTest, ColoursAndShadowsAreLookedUpInsideTheBlockOnly) {
  const EvVector3 c = m_block->GetTileColor(60.0f, 10.0f);  // between red 1 and 2
  EXPECT_NEAR(c.x, 1.5f, 1e-4f);
  // Tiles are found by truncation: 5 units before the block is still tile
  // 0 (red running on from 0 towards 1 the other way), 45 units is outside.
  EXPECT_NEAR(m_block->GetTileColor(-5.0f, 0).x, -0.125f, 1e-4f);
  EXPECT_FALSE(Logged("取颜色错误"));
  float h = 0;
  EXPECT_FALSE(m_block->GetSurfaceHeight(EvVector3(-5, 10, 3000), &h, nullptr, nullptr)) << "no triangle there";
  EXPECT_EQ(m_block->GetTileColor(-45.0f, 0).x, 0.0f);
  EXPECT_TRUE(Logged("取颜色错误(-45.0, 0.0)"));
  EXPECT_EQ(m_block->GetTileColor(5120.0f, 0).x, 0.0f);
  EXPECT_TRUE(Logged("取颜色错误(5120.0, 0.0)"));
  m_block->ShadowPlane(0)[511] = 99;
  EXPECT_EQ(m_block->GetShadowColor(5119.9f, 0.0f), 99);
  m_lines.clear();
  EXPECT_EQ(m_block->GetShadowColor(5120.0f, 0.0f), 0);
  EXPECT_TRUE(Logged("GetShadowColor: 错误(5120.0, 0.0)"));
  EXPECT_NEAR(m_block->m_boxMax.z, 8.0f * 138, 0.01f);
  EXPECT_NEAR(m_block->m_boxMin.z, 80.0f, 0.01f);
}

TEST_F(BlockGraphTest, GraphBlocksWriteAndReadTheirTerrainAndObjects) {
  m_scene->SetFileName("./land.scn");
  TslBlockMap* map = m_scene->GetBlockMapRaw(0, 0);
  m_scene->GetTerrainManager().AddTexture();
  m_block->m_layers[0] = m_scene->GetTerrainManager().FindTexture(1);
  TslObjPos* marker = new TslObjPos();
  marker->SetUid(m_block->GetObjMgr().NewUid());
  marker->SetPosition(100, 100, 0);
  m_block->GetObjMgr().AddObject(marker);
  m_block->Cell(0, 0).objects.push_back(marker);
  m_block->ShadowPlane(0)[1234] = 7;
  ASSERT_TRUE(map->SaveBlockMap());
  map->UnloadBlock();
  ASSERT_TRUE(map->LoadBlockMap(true, true, true, true));
  TslBlockGraph* b = static_cast<TslBlockGraph*>(map->m_pBlock);
  EXPECT_TRUE(b->IsLoaded());
  EXPECT_EQ(b->HeightPair(7, 3)[0], 17);
  EXPECT_EQ(b->Vertex(9, 0).colourA, 9u << 16);
  EXPECT_EQ(b->ShadowPlane(2)[1234], 0);
  EXPECT_EQ(b->ShadowPlane(0)[1234], 7);
  EXPECT_EQ(b->m_layers[0], m_scene->GetTerrainManager().FindTexture(1));
  ASSERT_EQ(b->Cell(0, 0).objects.size(), 1u);
  EXPECT_EQ(b->Cell(0, 0).objects[0]->GetUid(), 0x01000001u);
  EXPECT_EQ(b->GetObjMgr().GetCounter(), 2u);
  float h = 0;
  ASSERT_TRUE(b->GetSurfaceHeight(EvVector3(20, 20, 3000), &h, nullptr, nullptr));
  EXPECT_NEAR(h, 84.0f, 0.01f);
}

TEST_F(BlockGraphTest, ABlockReadAgainLinksEachObjectToItsCellsOnce) {
  // The scene keeps what each object stands in while the scene is open, and
  // a block streamed out and back in reads the same cells again.
  m_scene->SetFileName("./land.scn");
  TslBlockMap* map = m_scene->GetBlockMapRaw(0, 0);
  TslObjPos* marker = new TslObjPos();
  marker->SetUid(m_block->GetObjMgr().NewUid());
  m_block->GetObjMgr().AddObject(marker);
  m_block->Cell(0, 0).objects.push_back(marker);
  m_block->Cell(3, 2).objects.push_back(marker);
  ASSERT_TRUE(map->SaveBlockMap());
  for (int round = 1; round <= 3; ++round) {
    map->UnloadBlock();
    ASSERT_TRUE(map->LoadBlockMap(true, true, true, true));
    const std::vector<TslObjCellLink>* links = m_scene->FindObjectList(0x01000001u);
    ASSERT_NE(links, nullptr);
    ASSERT_EQ(links->size(), 2u) << "round " << round;
    EXPECT_EQ((*links)[0].cellX, 0);
    EXPECT_EQ((*links)[0].cellY, 0);
    EXPECT_EQ((*links)[1].cellX, 3);
    EXPECT_EQ((*links)[1].cellY, 2);
  }
}

}  // namespace
