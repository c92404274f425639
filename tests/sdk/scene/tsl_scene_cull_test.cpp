// Culling a frame without a device: terrain quads at the detail level of
// their cell's distance from the camera, the cracks towards coarser cells
// closed, quads sorted into texture layers, water cells as one quad or a
// quad per tile, models faded and switched to their far picture by
// distance, and the four shadow-map slots kept for the nearest blocks.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/math/ev_camera.h"
#include "scene/tsl_obj.h"
#include "scene/tsl_obj_actor.h"
#include "scene/tsl_obj_catalog.h"
#include "scene/tsl_water_manager.h"
#include "scene_test_support.h"

using namespace scenetest;

namespace {

// Opens the culling to the test: the camera position stands in for a view.
class ProbeScene : public TslSceneGraph {
 public:
  using TslSceneGraph::Cull;
  using TslSceneGraph::BuildWaterQuads;
  void SetEye(float x, float y) { m_vCamera = EvVector3(x, y, 500.0f); }
  void SetViewer(float x, float y) { m_vViewer = EvVector3(x, y, 0.0f); }
  // A new frame's culling: objects are visited once per frame.
  void CullNow() {
    NextFrame();
    Cull(nullptr);
  }
};

class SceneCullTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    m_scene = new ProbeScene();
    m_scene->Init(nullptr);
    ASSERT_TRUE(m_scene->AllocBlockMaps(2, 1, 0, 0));
  }
  void TearDown() override {
    m_scene->Close();
    delete m_scene;
    SceneTest::TearDown();
  }
  // A loaded flat block at a grid column with vertex heights from a rule.
  TslBlockGraph* Block(int col, float (*height)(int, int) = nullptr) {
    TslBlockMap* map = m_scene->GetBlockMapRaw(col, 0);
    map->m_id = static_cast<uint8_t>(col + 1);
    TslBlockGraph* block = static_cast<TslBlockGraph*>(m_scene->CreateBlock(map));
    map->m_pBlock = block;
    block->CreateNew(false, col, 0);
    block->Build(false, true);
    if (height)
      for (int y = 0; y < TslBlockGraph::VERTS; ++y)
        for (int x = 0; x < TslBlockGraph::VERTS; ++x) block->Vertex(x, y).pos.z = height(x, y);
    return block;
  }
  // The camera on the centre of a terrain tile.
  // (Tiles are found by truncation: negative ones from the far side.)
  void EyeOnTile(int tx, int ty) {
    auto centre = [](int t) { return (t >= 0 ? t + 0.5f : t - 0.5f) * 40.0f; };
    m_scene->SetEye(centre(tx), centre(ty));
  }
  // Quads whose first corner lies in the cell of block-local first tile (cx, cy).
  std::vector<TslSceneGraph::TerrainQuad> QuadsOfCell(const TslBlockGraph* block, int cx, int cy) {
    std::vector<TslSceneGraph::TerrainQuad> out;
    const float x0 = block->GetOriginX() + cx * 40.0f, y0 = block->GetOriginY() + cy * 40.0f;
    for (const auto& q : m_scene->GetTerrainQuads())
      if (q.block == block && q.v[0]->pos.x >= x0 && q.v[0]->pos.x < x0 + 320 && q.v[0]->pos.y >= y0 &&
          q.v[0]->pos.y < y0 + 320)
        out.push_back(q);
    return out;
  }
  ProbeScene* m_scene = nullptr;
};

TEST(SceneDetailLevelTest, SquaredTileDistancesFallIntoFourLevelsAtTheThresholds) {
  const int32_t thresholds[3] = {900, 4900, 14400};
  struct Case {
    int32_t d;
    int level;
  } cases[] = {{0, 0}, {899, 0}, {900, 1}, {4899, 1}, {4900, 2}, {14399, 2}, {14400, 3}, {INT32_MAX, 3}};
  for (const Case& c : cases) EXPECT_EQ(TslSceneGraph::DetailLevel(c.d, thresholds), c.level) << c.d;
}

TEST_F(SceneCullTest, WithACameraEachBlockPrependsTheCellsInViewRowByRow) {
  TslBlockGraph* block = Block(0);
  ev_base::EvCamera camera;
  camera.SetProjection(0.3f, 1.0f, 10.0f, 5000.0f);
  camera.LookAt(EvVector3(1120, 1000, 1500), EvVector3(1120, 1120, 0), EvVector3(0, 0, 1));
  // The cells the camera sees, in the order a walk row by row meets them.
  std::vector<TslBlockCell*> seen;
  for (int cy = 0; cy < 16; ++cy)
    for (int cx = 0; cx < 16; ++cx)
      if (camera.IsBoxVisible(block->Cell(cx, cy).min, block->Cell(cx, cy).max)) seen.push_back(&block->Cell(cx, cy));
  ASSERT_GT(seen.size(), 0u);
  ASSERT_LT(seen.size(), 256u);
  m_scene->NextFrame();
  m_scene->Cull(&camera);
  // Each one was put before the ones found earlier.
  const std::vector<TslBlockCell*> want(seen.rbegin(), seen.rend());
  EXPECT_EQ(m_scene->GetVisibleCells(), want);
  // The block's own chain: the same cells linked through their next pointer.
  EvFrustum planes;
  planes.FromCamera(&camera);
  TslBlockCell* chain = nullptr;
  block->CollectVisibleCells(planes, chain);
  std::vector<TslBlockCell*> linked;
  for (TslBlockCell* c = chain; c; c = c->pNextVisible) linked.push_back(c);
  EXPECT_EQ(linked, want);
}

// Clearing the frame lists empties the draw list and gives back the visible
// cells, the terrain quads and their layer lists; the visible blocks stay
// for the picks.
TEST_F(SceneCullTest, ClearingTheFrameListsGivesBackTheCellsAndQuadsButKeepsTheBlocks) {
  Block(0);
  m_scene->SetEye(100.0f, 100.0f);
  m_scene->CullNow();
  ASSERT_FALSE(m_scene->GetVisibleCells().empty());
  ASSERT_FALSE(m_scene->GetTerrainQuads().empty());
  ASSERT_GT(m_scene->CountLayerLists(), 0);
  TslObjPos marker;
  m_scene->AddToDrawList(EvVector3(0, 0, 0), &marker, true);
  ASSERT_EQ(m_scene->GetFocusObject(), &marker);
  m_scene->ClearFrameLists();
  EXPECT_TRUE(m_scene->GetVisibleCells().empty());
  EXPECT_TRUE(m_scene->GetTerrainQuads().empty());
  EXPECT_EQ(m_scene->CountLayerLists(), 0);
  EXPECT_EQ(m_scene->GetDrawListHead(), nullptr);
  EXPECT_EQ(m_scene->GetFocusObject(), nullptr);
  EXPECT_EQ(m_scene->GetVisibleBlocks().size(), 1u);
}

TEST_F(SceneCullTest, EachCellIsCoveredByQuadsOfItsDetailLevel) {
  TslBlockGraph* block = Block(0);
  struct Case {
    int eyeX, eyeY;  // camera terrain tile
    int cellX, cellY;
    int quads;       // (8 / step)^2, the level worked out by hand
  } cases[] = {
      {0, 0, 0, 0, 64},        // a = c = 4: 32, level 0
      {0, 0, 4, 0, 16},        // a = 36, c = 4: 1312, level 1
      {0, 0, 9, 0, 4},         // a = 76, c = 4: 5792, level 2
      {0, 0, 15, 15, 1},       // a = c = 124: 30752, level 3
      {4, -26, 0, 0, 16},      // a = 0, c = 30: exactly 900, level 1
      {4, -116, 0, 0, 1},      // a = 0, c = 120: exactly 14400, level 3
      {4, -115, 0, 0, 4},      // c = 119: 14161, level 2
  };
  for (const Case& c : cases) {
    EyeOnTile(c.eyeX, c.eyeY);
    m_scene->CullNow();
    const auto quads = QuadsOfCell(block, c.cellX * 8, c.cellY * 8);
    EXPECT_EQ(static_cast<int>(quads.size()), c.quads) << c.eyeX << "," << c.eyeY << " cell " << c.cellX;
    // The quads span the cell exactly: s x s tiles each.
    const int step = 8 / static_cast<int>(std::lround(std::sqrt(static_cast<double>(quads.size()))));
    for (const auto& q : quads) EXPECT_FLOAT_EQ(q.v[3]->pos.x - q.v[0]->pos.x, step * 40.0f);
  }
  // Without detail levels, or with the attribute display, every tile is a quad.
  EyeOnTile(0, 0);
  m_scene->m_bDetailLevels = 0;
  m_scene->CullNow();
  EXPECT_EQ(QuadsOfCell(block, 120, 120).size(), 64u);
  EXPECT_EQ(m_scene->GetTerrainQuads().size(), 128u * 128u);
  m_scene->m_bDetailLevels = 1;
  m_scene->m_bAttr = 1;
  m_scene->CullNow();
  EXPECT_EQ(m_scene->GetTerrainQuads().size(), 128u * 128u);
}

float Bumpy(int x, int y) { return static_cast<float>((x * 37 + y * y * 11) % 53); }

TEST_F(SceneCullTest, AFineCellMeetsItsCoarserNeighboursStraightEdgeWithoutAGap) {
  TslBlockGraph* block = Block(0, &Bumpy);
  // Camera tile (0, 0): cell 3 of the first row has a = 28, c = 4 (800,
  // level 0); its right neighbour a = 36 (1312, level 1), 2 tiles a quad.
  EyeOnTile(0, 0);
  m_scene->CullNow();
  const auto fine = QuadsOfCell(block, 24, 0);
  ASSERT_EQ(fine.size(), 64u);
  ASSERT_EQ(QuadsOfCell(block, 32, 0).size(), 16u);
  // The shared edge is x = 32 tiles; the coarse edge runs straight between
  // vertices 2 tiles apart, so at odd y it lies at the mean of its ends.
  auto coarse = [&](int y) {
    if (y % 2 == 0) return Bumpy(32, y);
    return 0.5f * (Bumpy(32, y - 1) + Bumpy(32, y + 1));
  };
  int checked = 0;
  for (const auto& q : fine) {
    if (q.v[1]->pos.x != 32 * 40.0f) continue;  // right column only
    const int y0 = static_cast<int>(q.v[1]->pos.y / 40.0f);
    EXPECT_FLOAT_EQ(q.h[1], coarse(y0)) << y0;
    EXPECT_FLOAT_EQ(q.h[3], coarse(y0 + 1)) << y0;
    // The other corners keep their vertices' heights.
    EXPECT_FLOAT_EQ(q.h[0], q.v[0]->pos.z);
    ++checked;
  }
  EXPECT_EQ(checked, 8);
  // The left edge faces a finer or equal cell: unchanged.
  for (const auto& q : fine)
    for (int k = 0; k < 4; ++k)
      if (q.v[k]->pos.x == 24 * 40.0f) {
        EXPECT_FLOAT_EQ(q.h[k], q.v[k]->pos.z);
      }
}

TEST_F(SceneCullTest, QuadsJoinTheLayersTheirCornersWeighAndTheFirstCoversThem) {
  TslBlockGraph* block = Block(0);
  TslTerrainTexture* grass = m_scene->GetTerrainManager().AddTexture();
  TslTerrainTexture* sand = m_scene->GetTerrainManager().AddTexture();
  block->m_layers[0] = grass;
  block->m_layers[2] = sand;
  // Tile (0, 0): grass at every corner, sand at one; tile (5, 0): sand only
  // at corner 3; layer 4 has weight but no texture.
  for (int k : {0, 1}) {
    for (int y : {0, 1}) block->Vertex(k, y).weight[0] = 200;
  }
  block->Vertex(1, 1).weight[2] = 77;
  block->Vertex(6, 1).weight[2] = 90;
  block->Vertex(10, 10).weight[4] = 255;
  m_scene->m_bDetailLevels = 0;
  m_scene->CullNow();
  const TslSceneGraph::LayerList* grassList = nullptr;
  const TslSceneGraph::LayerList* sandList = nullptr;
  ASSERT_GE(m_scene->CountLayerLists(), 3);
  const TslSceneGraph::LayerList& byDefault = m_scene->GetLayerList(0);
  EXPECT_EQ(byDefault.block, nullptr);
  for (int32_t i = 1; i < m_scene->CountLayerLists(); ++i) {
    const auto& l = m_scene->GetLayerList(i);
    EXPECT_FALSE(l.quads.empty());  // only non-empty lists are chained
    if (l.layer == 0) grassList = &l;
    if (l.layer == 2) sandList = &l;
  }
  ASSERT_NE(grassList, nullptr);
  ASSERT_NE(sandList, nullptr);
  EXPECT_EQ(m_scene->CountLayerLists(), 3);
  auto corner0 = [&](const TslSceneGraph::LayerQuad& lq) { return m_scene->GetTerrainQuads()[lq.quad].v[0]; };
  // Grass: tiles (0, 0) and (1, 0), (0, 1), (1, 1) touch the weighted
  // vertices; the first layer each joins, so all four weights are 255.
  EXPECT_EQ(grassList->quads.size(), 4u);
  for (const auto& lq : grassList->quads)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(lq.w[k], 255);
  // Sand: the four tiles around (1, 1) and the four around (6, 1); those
  // also in grass keep their own weights, the others are covered.
  EXPECT_EQ(sandList->quads.size(), 8u);
  for (const auto& lq : sandList->quads) {
    const TslTerrainVertex* v = corner0(lq);
    if (v->pos.x < 80.0f) {
      // Tile (0, 0): corner 3 is vertex (1, 1).
      if (v->pos.x == 0.0f && v->pos.y == 0.0f) {
        const uint8_t want[4] = {0, 0, 0, 77};
        for (int k = 0; k < 4; ++k) EXPECT_EQ(lq.w[k], want[k]);
      }
    } else {
      for (int k = 0; k < 4; ++k) EXPECT_EQ(lq.w[k], 255);
    }
  }
  // Every other tile, the textureless layer 4 included, is in the default list.
  EXPECT_EQ(byDefault.quads.size(), 128u * 128u - 4u - 4u);
  for (const auto& lq : byDefault.quads)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(lq.w[k], 255);
}

float Deep(int, int) { return 0.0f; }

TEST_F(SceneCullTest, AWaterCellIsOneQuadOverDeepGroundAndATileEachNearTheShore) {
  TslBlockGraph* block = Block(0, &Deep);
  m_scene->GetWaterManager().UseWater(3);
  // The water surface 56 above the ground (height byte 7).
  for (int cx : {0, 1}) {
    block->Cell(cx, 0).waterId = 3;
    block->Cell(cx, 0).waterHeight = 7;  // 56 units
  }
  block->Cell(2, 0).waterId = 9;  // no water record: skipped
  block->Cell(2, 0).waterHeight = 7;
  // One corner of cell 1 rises to 17: the ground lies 39 below the surface.
  block->Vertex(12, 3).pos.z = 17.0f;
  m_scene->CullNow();
  m_scene->BuildWaterQuads();
  ASSERT_EQ(m_scene->CountWaterLists(), 1);
  const auto& list = m_scene->GetWaterList(0);
  EXPECT_EQ(list.id, 3);
  EXPECT_EQ(list.quads.size(), 1u + 64u);
  const auto& whole = list.quads[0].v[0]->pos.x < 320.0f ? list.quads[0] : list.quads.back();
  EXPECT_FLOAT_EQ(whole.v[0]->pos.x, 0.0f);
  EXPECT_FLOAT_EQ(whole.v[3]->pos.x, 320.0f);
  EXPECT_FLOAT_EQ(whole.v[3]->pos.y, 320.0f);
  for (const auto& q : list.quads) EXPECT_FLOAT_EQ(q.height, 56.0f);
}

TEST_F(SceneCullTest, TheFramesWaterUpdateStartsTheWaterListsAfreshAndScrollsTheKinds) {
  TslBlockGraph* block = Block(0, &Deep);
  TslWaterTexture* water = m_scene->GetWaterManager().UseWater(3);
  TslWaterManager::SetSpeed(water, 0.001f, 0.0f);
  block->Cell(0, 0).waterId = 3;
  block->Cell(0, 0).waterHeight = 7;
  m_scene->CullNow();
  m_scene->BuildWaterQuads();
  ASSERT_EQ(m_scene->CountWaterLists(), 1);
  // A frame whose culling is then skipped has no water of the last frame.
  m_scene->UpdateWater(500);
  EXPECT_EQ(m_scene->CountWaterLists(), 0);
  EXPECT_FLOAT_EQ(water->m_transform[6], 0.5f);
  m_scene->BuildWaterQuads();
  EXPECT_EQ(m_scene->CountWaterLists(), 1);
}

TEST(SceneWaterAlphaTest, TheWaterFadesOutOverTheLastFortyUnitsOfDepth) {
  struct Case {
    float alpha, depth, want;  // by hand: alpha x depth / 40 up to 40
  } cases[] = {
      {1.0f, 100.0f, 1.0f}, {0.5f, 41.0f, 0.5f}, {0.5f, 20.0f, 0.25f}, {1.0f, 10.0f, 0.25f},
      {1.0f, 0.0f, 0.0f},   {1.0f, -5.0f, 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(TslSceneGraph::WaterAlphaFor(c.alpha, c.depth), c.want, 1.0f / 255) << c.alpha << " " << c.depth;
}

TEST_F(SceneCullTest, ModelsFadeWithDistanceAndShowTheirFarPictureFurtherOut) {
  TslBlockGraph* block = Block(0);
  Block(1);
  TslObjEntry* tree = m_scene->GetCatalog().AddEntry(0, "tree", "model/tree.koa");
  ASSERT_NE(tree, nullptr);
  // No near model (it would need the actor engine): only the far picture,
  // out to 1.5 x the view distance 4000, fading after 1.5 x 3500.
  tree->m_nearFactor = 0.0f;
  tree->m_farFactor = 1.5f;
  tree->m_hasFarImage = 1;
  tree->m_farImage = "tree_far.tga";
  tree->m_shared = 1;
  m_scene->m_bPlantOpt = 1;  // shared entries collect in the plant batch
  struct Case {
    float d;
    bool shown;
    int alpha;  // (6000 - d) x 100 / 750 beyond 5250
  } cases[] = {{1000, true, 100}, {5249, true, 100}, {5625, true, 50}, {5940, true, 8}, {6000, false, 0}};
  std::vector<TslObjModel*> models;
  for (const Case& c : cases) {
    TslObjModel* m = new TslObjModel();
    m->SetScene(m_scene);
    m->GetMatrix().SetIdentity();
    m->SetPosition(100.0f + c.d, 100.0f, 0.0f);
    m->SetModelId(static_cast<uint32_t>(tree->m_idx));
    m->m_half = EvVector3(10, 10, 10);
    m->m_centre = EvVector3(0, 0, 10);
    m->m_byDistanceAlpha = 77;
    const float x = 100.0f + c.d;
    TslBlockGraph* owner = static_cast<TslBlockGraph*>(m_scene->GetBlockAt(x, 100.0f));
    ASSERT_NE(owner, nullptr);
    owner->Cell(static_cast<int>((x - owner->GetOriginX()) / 320), 0).objects.push_back(m);
    models.push_back(m);
  }
  m_scene->SetViewer(100.0f, 100.0f);
  m_scene->CullNow();
  const auto& batch = m_scene->GetPlantBatch();
  for (size_t i = 0; i < models.size(); ++i) {
    const bool inBatch = std::find(batch.begin(), batch.end(), models[i]) != batch.end();
    EXPECT_EQ(inBatch, cases[i].shown) << cases[i].d;
    if (!cases[i].shown) continue;
    EXPECT_EQ(models[i]->m_bFar, 1) << cases[i].d;
    EXPECT_NEAR(models[i]->m_byDistanceAlpha, cases[i].alpha, 1) << cases[i].d;
  }
  // A fade start at the view distance leaves no band to fade in: shown
  // whole up to the view distance, with no division by zero.
  m_scene->m_fFadeStart = m_scene->m_fViewDistance;
  m_scene->CullNow();
  EXPECT_EQ(models[2]->m_byDistanceAlpha, 100);
  EXPECT_EQ(std::count(batch.begin(), batch.end(), models[4]), 0);
  m_scene->m_fFadeStart = 3500.0f;
  // Switches: models off, then plants off for models flagged as plants.
  m_scene->m_bModel = 0;
  m_scene->CullNow();
  EXPECT_TRUE(m_scene->GetPlantBatch().empty());
  m_scene->m_bModel = 1;
  m_scene->m_bPlant = 0;
  models[0]->m_wFlags = 4;
  m_scene->CullNow();
  EXPECT_EQ(std::count(batch.begin(), batch.end(), models[0]), 0);
  EXPECT_EQ(std::count(batch.begin(), batch.end(), models[1]), 1);
  // Without plant batching a model with no instance is not drawn at all.
  m_scene->m_bPlantOpt = 0;
  m_scene->CullNow();
  EXPECT_EQ(m_scene->GetDrawListHead(), nullptr);
  for (TslBlockGraph* b : {block, static_cast<TslBlockGraph*>(m_scene->GetBlockRaw(1, 0))})
    for (int i = 0; i < 16; ++i) b->Cell(i, 0).objects.clear();
  for (TslObjModel* m : models) delete m;
}

TEST_F(SceneCullTest, TheFourNearestVisibleBlocksHoldTheShadowSlots) {
  m_scene->Close();
  delete m_scene;
  m_scene = new ProbeScene();
  m_scene->Init(nullptr);
  ASSERT_TRUE(m_scene->AllocBlockMaps(6, 1, 0, 0));
  for (int c = 0; c < 6; ++c) Block(c);
  auto held = [&]() {
    std::vector<int> columns;
    for (int i = 0; i < TslSceneGraph::SHADOW_SLOTS; ++i)
      if (m_scene->GetShadowSlot(i).inUse) columns.push_back(m_scene->GetShadowSlot(i).column);
    std::sort(columns.begin(), columns.end());
    return columns;
  };
  // Eye over block 0: blocks 0..3 are nearest, each in a slot marked for upload.
  m_scene->SetEye(100.0f, 2560.0f);
  m_scene->CullNow();
  EXPECT_EQ(held(), (std::vector<int>{0, 1, 2, 3}));
  int slotOfBlock1 = -1;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(m_scene->GetShadowSlot(i).upload, 1);
    if (m_scene->GetShadowSlot(i).column == 1) slotOfBlock1 = i;
  }
  // Eye over block 5: blocks 2..5; block 2 and 3 keep their slots, 0 and 1
  // give theirs to 4 and 5.
  m_scene->SetEye(5 * 5120.0f + 5000.0f, 2560.0f);
  m_scene->CullNow();
  EXPECT_EQ(held(), (std::vector<int>{2, 3, 4, 5}));
  EXPECT_NE(m_scene->GetShadowSlot(slotOfBlock1).column, 1);
  // The shadow switch off leaves the slots as they are.
  m_scene->SetShadow(false);
  m_scene->SetEye(100.0f, 2560.0f);
  m_scene->CullNow();
  EXPECT_EQ(held(), (std::vector<int>{2, 3, 4, 5}));
}

}  // namespace
