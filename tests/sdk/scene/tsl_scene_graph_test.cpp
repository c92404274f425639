#include <algorithm>
#include <cmath>

#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <string>

#include "../audio/tiny_wav.h"
#include "audio/ev_sound.h"
#include "base/core/ev_command.h"
#include "base/math/ev_camera.h"
#include "scene/tsl_obj.h"
#include "scene/tsl_obj_actor.h"
#include "scene_record_device.h"
#include "scene_test_support.h"

using namespace scenetest;

namespace {

// Counts the viewer's block changes.
class WatchedScene : public TslSceneGraph {
 public:
  void OnViewerBlockChanged(TslBlock* block, TslBlock* previous) override {
    changes.push_back({block, previous});
  }
  std::vector<std::pair<TslBlock*, TslBlock*>> changes;
};

class SceneGraphTest : public SceneTest {
 protected:
  // A width x height graph scene whose every cell has block files on disk
  // (empty blocks); no block is loaded.
  WatchedScene* StreamedScene(int width, int height) {
    WatchedScene* scene = new WatchedScene();
    scene->Init(nullptr);
    m_own.push_back(scene);
    EXPECT_TRUE(scene->AllocBlockMaps(width, height, 0, 0));
    scene->SetFileName("strm.scn");
    for (int row = 0; row < height; ++row)
      for (int col = 0; col < width; ++col) {
        TslBlockMap* map = scene->GetBlockMapRaw(col, row);
        map->m_id = static_cast<uint8_t>(1 + col + row * width);
        map->SetFileName(("b" + std::to_string(col) + "_" + std::to_string(row)).c_str());
        LoadEmpty(scene, col, row);
        EXPECT_TRUE(map->SaveBlockMap());
        map->UnloadBlock();
      }
    m_lines.clear();
    return scene;
  }
  // The "LoadBlock"/"ClearBlock" lines logged, in order.
  std::vector<std::string> Streamed() {
    std::vector<std::string> out;
    for (const std::string& l : m_lines)
      if (l.find("LoadBlock ") != std::string::npos || l.find("ClearBlock ") != std::string::npos)
        out.push_back(l.substr(l.find(l.find("LoadBlock ") != std::string::npos ? "LoadBlock " : "ClearBlock ")));
    m_lines.clear();
    return out;
  }
  static std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
  }
  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    for (const std::string& l : Streamed()) out.push_back(Trim(l));
    return out;
  }
};

TEST_F(SceneGraphTest, TheViewerLoadsTheBlocksWithinReachRowByRowAndNeverTwice) {
  WatchedScene* scene = StreamedScene(3, 3);
  // Centre of block (1, 1): the square of +-1000 stays inside it.
  scene->UpdateViewer(EvVector3(7680, 7680, 0));
  EXPECT_EQ(Lines(), std::vector<std::string>({"LoadBlock 1 1"}));
  // Near the corner shared with blocks (0, 0), (1, 0) and (0, 1).
  scene->UpdateViewer(EvVector3(5200, 5200, 0));
  EXPECT_EQ(Lines(), std::vector<std::string>({"LoadBlock 0 0", "LoadBlock 1 0", "LoadBlock 0 1"}));
  // The same place again loads nothing.
  scene->UpdateViewer(EvVector3(5200, 5200, 0));
  EXPECT_TRUE(Lines().empty());
  // The grid's corner: only blocks that exist, no negative column or row.
  scene->UpdateViewer(EvVector3(100, 100, 0));
  EXPECT_TRUE(Lines().empty());
  EXPECT_TRUE(scene->GetBlockMapRaw(0, 0)->IsBlockLoaded());
  EXPECT_FALSE(scene->GetBlockMapRaw(2, 2)->IsBlockLoaded());
}

// A block read with an object whose model the catalogue does not know drops
// that object in the first frame after the viewer's pass loaded the block,
// even where the object stands beyond the viewer's model reach.
TEST_F(SceneGraphTest, ObjectsOfUnknownModelsGoInTheFrameAfterTheirBlockLoads) {
  WatchedScene* scene = StreamedScene(1, 1);
  TslBlockMap* map = scene->GetBlockMapRaw(0, 0);
  TslBlockGraph* made = static_cast<TslBlockGraph*>(LoadEmpty(scene, 0, 0));
  TslObjModel* lost = new TslObjModel();
  lost->SetScene(scene);
  lost->GetMatrix().SetIdentity();
  lost->SetPosition(4900, 4900, 0);
  lost->SetUid((1u << 24) | 5);
  lost->SetModelId(77);  // no such entry
  made->GetObjMgr().AddObject(lost);
  made->Cell(15, 15).objects.push_back(lost);
  ASSERT_TRUE(map->SaveBlockMap());
  map->UnloadBlock();
  m_lines.clear();

  const uint32_t uid = (1u << 24) | 5;
  auto linked = [&] {
    TslBlockGraph* block = dynamic_cast<TslBlockGraph*>(map->m_pBlock);
    if (!block) return -1;
    int n = 0;
    for (TslObject* o : block->Cell(15, 15).objects) n += o && o->GetUid() == uid;
    return n;
  };
  scene->UpdateViewer(EvVector3(100, 100, 0));  // far from the object
  ASSERT_TRUE(map->IsBlockLoaded());
  ASSERT_EQ(linked(), 1) << "read back and linked into its cell";
  ASSERT_TRUE(scene->Render(nullptr, nullptr, 2));
  EXPECT_EQ(linked(), 0);
  TslBlockGraph* block = dynamic_cast<TslBlockGraph*>(map->m_pBlock);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->GetObjMgr().FindObject(uid), nullptr);
}

TEST_F(SceneGraphTest, TheViewerBlockChangesOnlyWhenABorderIsCrossed) {
  WatchedScene* scene = StreamedScene(2, 1);
  scene->UpdateViewer(EvVector3(2560, 2560, 0));
  ASSERT_EQ(scene->changes.size(), 1u);
  EXPECT_EQ(scene->changes[0].first, scene->GetBlockMapRaw(0, 0)->m_pBlock);
  EXPECT_EQ(scene->changes[0].second, nullptr);
  scene->UpdateViewer(EvVector3(5000, 2560, 0));  // less than a block on
  EXPECT_EQ(scene->changes.size(), 1u);
  scene->UpdateViewer(EvVector3(5200, 2560, 0));  // into block (1, 0)
  ASSERT_EQ(scene->changes.size(), 2u);
  EXPECT_EQ(scene->changes[1].first, scene->GetBlockMapRaw(1, 0)->m_pBlock);
  EXPECT_EQ(scene->changes[1].second, scene->GetBlockMapRaw(0, 0)->m_pBlock);
  EXPECT_EQ(scene->GetViewerColumn(), 1);
}

TEST_F(SceneGraphTest, AViewerFarOutsideTheGridHasTheEdgeBlockNearestItLoadedAndUnderIt) {
  WatchedScene* scene = StreamedScene(2, 2);
  struct Case {
    float x, y;
    int col, row;
  } cases[] = {{-100000.0f, -100000.0f, 0, 0}, {1e9f, 1e9f, 1, 1}, {-1e9f, 7680.0f, 0, 1}, {7680.0f, -50.0f, 1, 0}};
  size_t changes = 0;
  for (const Case& c : cases) {
    scene->UpdateViewer(EvVector3(c.x, c.y, 0));
    const std::string line = "LoadBlock " + std::to_string(c.col) + " " + std::to_string(c.row);
    EXPECT_EQ(Lines(), std::vector<std::string>({line})) << c.x << "," << c.y;
    EXPECT_TRUE(scene->GetBlockMapRaw(c.col, c.row)->IsBlockLoaded());
    ASSERT_EQ(scene->changes.size(), ++changes);
    EXPECT_EQ(scene->changes.back().first, scene->GetBlockMapRaw(c.col, c.row)->m_pBlock);
    EXPECT_EQ(scene->GetViewerColumn(), c.col);
  }
  // Only the four blocks: nothing is cleared while six may stay.
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 2; ++col) EXPECT_TRUE(scene->GetBlockMapRaw(col, row)->IsBlockLoaded());
  EXPECT_TRUE(scene->Render(nullptr, nullptr, 2));
}

TEST_F(SceneGraphTest, BeyondThePreloadSquareTheSixLatestLoadedBlocksStay) {
  WatchedScene* scene = StreamedScene(10, 1);
  for (int col = 0; col < 8; ++col) {
    ASSERT_TRUE(scene->GetBlockMapRaw(col, 0)->LoadBlockMap(true, true, true, true));
    scene->GetBlockMapRaw(col, 0)->m_dwLoadTime = 1000u + col;
  }
  m_lines.clear();
  // Column 9's centre: its preload square reaches no other block.
  scene->UpdateViewer(EvVector3(9 * 5120 + 2560, 2560, 0));
  EXPECT_EQ(Lines(), std::vector<std::string>({"LoadBlock 9 0", "ClearBlock 1 0", "ClearBlock 0 0"}));
  for (int col = 2; col < 8; ++col) EXPECT_TRUE(scene->GetBlockMapRaw(col, 0)->IsBlockLoaded()) << col;
  EXPECT_FALSE(scene->GetBlockMapRaw(0, 0)->IsBlockLoaded());
}

TEST_F(SceneGraphTest, HeightsAndColoursComeFromTheBlockUnderThePoint) {
  TslSceneGraph* scene = static_cast<TslSceneGraph*>(MakeScene(2, 1, 1, 0, true));
  // Block (1, 0) is the one whose lower corner is world (0, 0).
  TslBlockGraph* block = static_cast<TslBlockGraph*>(LoadEmpty(scene, 1, 0));
  for (int y = 0; y < 129; ++y)
    for (int x = 0; x < 129; ++x) {
      block->HeightPair(x, y)[0] = uint8_t(y + 10);  // surface 8y + 80
      block->HeightPair(x, y)[1] = 5;                // walk 40
      block->Vertex(x, y).colourA = 0xFF336699;
    }
  block->Build(false, true);
  struct Case {
    float x, y, start;
    bool found;
    float ground, surface;
  } cases[] = {
      {20, 20, 0.5f, true, 40, 84},       // cast from 2040
      {100, 400, 3000, true, 40, 160},
      {100, 400, 30, false, 0, 0},        // starts below the walk height
      {-20, 20, 3000, false, 0, 0},       // block (0, 0) is not loaded
      {5200, 20, 3000, false, 0, 0},      // beyond the grid
  };
  for (const Case& c : cases) {
    float h = c.start;
    EXPECT_EQ(scene->GetGroundHeight(c.x, c.y, h, false), c.found) << c.x << "," << c.y << "," << c.start;
    if (c.found) {
      EXPECT_NEAR(h, c.ground, 0.01f) << c.x;
    }
    float s = 0;
    const bool surface = scene->GetSurfaceHeightAt(c.x, c.y, s);
    if (c.start >= 1000 || c.start < 1) {
      EXPECT_EQ(surface, c.found) << c.x;
      if (c.found) {
        EXPECT_NEAR(s, c.surface, 0.01f) << c.x;
      }
    }
  }
  int32_t tx = -1, ty = -1;
  float h = 0;
  ASSERT_TRUE(scene->GetSurfaceHeight(EvVector3(100, 400, 3000), h, &tx, &ty));
  // Terrain tiles are world-relative: block column 0 after the origin.
  EXPECT_EQ(tx, 2);
  EXPECT_EQ(ty, 10);
  EXPECT_EQ(scene->GetTileColorArgb(100, 100), 0xFF336699u);
  EXPECT_EQ(scene->GetTileColorArgb(-100, 100), 0xFF000000u);
}

TEST_F(SceneGraphTest, TheDrawListKeepsTheFarthestFirst) {
  TslSceneGraph* scene = static_cast<TslSceneGraph*>(MakeScene(1, 1, 0, 0, true));
  std::vector<TslObjPos*> objects;
  for (float d : {10.0f, 30.0f, 20.0f, 20.0f}) {
    TslObjPos* o = new TslObjPos();
    o->SetUid(static_cast<uint32_t>(objects.size() + 1));
    o->SetPosition(d, 0, 0);
    objects.push_back(o);
    scene->AddToDrawList(o->GetPosition(), o, objects.size() == 1);
  }
  std::vector<uint32_t> order;
  for (TslObject* o = scene->GetDrawListHead(); o; o = o->m_pDrawNext) order.push_back(o->GetUid());
  // Equal keys keep their order of arrival.
  EXPECT_EQ(order, std::vector<uint32_t>({2, 3, 4, 1}));
  EXPECT_EQ(scene->GetFocusObject(), objects[0]);
  EXPECT_TRUE(scene->IsInDrawListById(3));
  scene->RemoveFromDrawList(objects[0]);
  EXPECT_EQ(scene->GetFocusObject(), nullptr);
  scene->RemoveFromDrawListById(2);
  order.clear();
  for (TslObject* o = scene->GetDrawListHead(); o; o = o->m_pDrawNext) order.push_back(o->GetUid());
  EXPECT_EQ(order, std::vector<uint32_t>({3, 4}));
  TslObjPos zero;
  EXPECT_EQ(scene->RemoveObject(&zero), 1);
  scene->ClearFrameLists();
  EXPECT_EQ(scene->GetDrawListHead(), nullptr);
  for (TslObjPos* o : objects) delete o;
}

TEST_F(SceneGraphTest, LightsNearAPointComeNearestFirstAfterTheSun) {
  TslSceneGraph* scene = static_cast<TslSceneGraph*>(MakeScene(1, 1, 0, 0, true));
  TslBlockGraph* block = static_cast<TslBlockGraph*>(LoadEmpty(scene, 0, 0));
  struct Lamp {
    float x, y, range;
  } lamps[] = {{1000, 1000, 200}, {1300, 1000, 200}, {1100, 1000, 50}, {2300, 1000, 5000}};
  std::vector<TslObjLight*> made;
  for (const Lamp& l : lamps) {
    TslObjLight* light = new TslObjLight();
    light->SetPosition(l.x, l.y, 0);
    light->m_desc.range = l.range;
    made.push_back(light);
    block->Cell(int(l.x / 320), int(l.y / 320)).objects.push_back(light);
  }
  // From (1000, 1000) with extra range 100: lamp 0 at 0 joins, lamp 1 at
  // 300 <= 100 + 200 joins, lamp 2 at 100 > 100 + 50? no: 100 <= 150 joins,
  // lamp 3 at 1300 is outside the searched cells (k = 1000 / 320 = 3 cells).
  const std::vector<TslLightRef> lights =
      scene->CollectLights(EvVector3(1000, 1000, 0), 1000, 100, TslSceneGraph::LIGHTS_OBJECTS | TslSceneGraph::LIGHTS_SUN, nullptr);
  ASSERT_EQ(lights.size(), 4u);
  EXPECT_EQ(lights[0].object, nullptr);  // the sun
  EXPECT_EQ(lights[1].object, made[0]);
  EXPECT_EQ(lights[2].object, made[2]);
  EXPECT_FLOAT_EQ(lights[2].key, 100.0f * 100.0f);
  EXPECT_EQ(lights[3].object, made[1]);
  // A smaller extra range drops lamp 1 (300 > 50 + 200).
  EXPECT_EQ(scene->CollectLights(EvVector3(1000, 1000, 0), 1000, 50, TslSceneGraph::LIGHTS_OBJECTS, nullptr).size(), 2u);
  for (int i = 0; i < 16 * 16; ++i) block->Cell(i % 16, i / 16).objects.clear();
  for (TslObjLight* l : made) delete l;
}

TEST_F(SceneGraphTest, CellsOutsideTheGridOrWithoutABlockAreNone) {
  TslSceneGraph* scene = static_cast<TslSceneGraph*>(MakeScene(2, 1, 0, 0, true));
  LoadEmpty(scene, 0, 0);
  EXPECT_NE(scene->GetCell(15, 15, false), nullptr);
  EXPECT_EQ(scene->GetCell(-1, 0, false), nullptr);
  EXPECT_EQ(scene->GetCell(0, 16, false), nullptr);
  EXPECT_EQ(scene->GetCell(16, 0, false), nullptr);  // block (1, 0) is not loaded
  EXPECT_EQ(scene->GetCellAt(330, 10), &static_cast<TslBlockGraph*>(scene->GetBlockMapRaw(0, 0)->m_pBlock)->Cell(1, 0));
}

TEST_F(SceneGraphTest, RaysAndPicksTestTheBlocksTheyShould) {
  TslSceneGraph* scene = static_cast<TslSceneGraph*>(MakeScene(2, 2, 0, 0, true));
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 2; ++col) {
      TslBlockGraph* b = static_cast<TslBlockGraph*>(LoadEmpty(scene, col, row));
      // Block (1, 0) climbs from 80 at its west edge to 2040 one tile in.
      const bool ridge = col == 1 && row == 0;
      for (int y = 0; y < 129; ++y)
        for (int x = 0; x < 129; ++x) b->HeightPair(x, y)[0] = b->HeightPair(x, y)[1] = ridge && x > 0 ? 255 : 10;
      b->Build(false, true);
    }
  // From block (0, 0) to block (1, 1) at height 100: the segment crosses
  // block (1, 0) (x passes 5120 while y is still below it), whose slope
  // stops it, so the corner blocks must be tested for it to be stopped.
  const float free = scene->RayTrack(EvVector3(5100, 5000, 100), EvVector3(5200, 5200, 100), TslBlockGraph::RAY_SURFACE, nullptr);
  EXPECT_EQ(free, 0.0f);
  // Within block (0, 0) alone the way is clear.
  EXPECT_FLOAT_EQ(scene->RayTrack(EvVector3(100, 100, 100), EvVector3(900, 900, 100), TslBlockGraph::RAY_SURFACE, nullptr), 1.0f);

  // Picks look only at the blocks of the last culled frame.
  float d = 0;
  int32_t tx = -1, ty = -1;
  TslObject* hit = nullptr;
  EXPECT_EQ(scene->PickRay(EvVector3(100, 100, 1000), EvVector3(0, 0, -1), &d, &tx, &ty, TslBlockGraph::RAY_SURFACE, &hit), 0);
  ASSERT_TRUE(scene->Render(nullptr, nullptr, 2));
  EXPECT_EQ(scene->GetVisibleBlocks().size(), 4u);
  EXPECT_EQ(scene->PickRay(EvVector3(100, 5220, 1000), EvVector3(0, 0, -1), &d, &tx, &ty, TslBlockGraph::RAY_SURFACE, &hit), -1);
  EXPECT_NEAR(d, 920.0f, 0.01f);
  // Terrain tiles of the scene: 100 / 40 = 2, 5220 / 40 = 130.
  EXPECT_EQ(tx, 2);
  EXPECT_EQ(ty, 130);
  // A segment that ends above the ground misses it.
  EXPECT_EQ(scene->PickSegment(EvVector3(100, 100, 1000), EvVector3(100, 100, 500), &d, &tx, &ty, TslBlockGraph::RAY_SURFACE, &hit), 0);
  EXPECT_EQ(scene->PickSegment(EvVector3(100, 100, 1000), EvVector3(100, 100, 0), &d, &tx, &ty, TslBlockGraph::RAY_SURFACE, &hit), -1);
}

TEST_F(SceneGraphTest, GroundMeshesCopyTileQuadsAndStopBeforeOneThatDoesNotFit) {
  TslSceneGraph* scene = static_cast<TslSceneGraph*>(MakeScene(1, 1, 0, 0, true));
  TslBlockGraph* b = static_cast<TslBlockGraph*>(LoadEmpty(scene, 0, 0));
  for (int y = 0; y < 129; ++y)
    for (int x = 0; x < 129; ++x) b->HeightPair(x, y)[0] = uint8_t(x);  // height 8x
  b->Build(false, true);
  EvVector3 v[16];
  uint16_t idx[24];
  int32_t nv = 16, ni = 24;
  // Terrain tiles (1, 0) and (2, 0).
  ASSERT_TRUE(scene->CollectGroundMesh(EvVector3(50, 10, 0), EvVector3(90, 30, 0), v, nv, idx, ni, 2.0f));
  ASSERT_EQ(nv, 8);
  ASSERT_EQ(ni, 12);
  struct Corner {
    int i;
    float x, y, z;
  } corners[] = {{0, 40, 0, 8 + 2}, {1, 80, 0, 16 + 2}, {2, 40, 40, 8 + 2}, {3, 80, 40, 16 + 2}, {4, 80, 0, 16 + 2}, {7, 120, 40, 24 + 2}};
  for (const Corner& c : corners) {
    EXPECT_FLOAT_EQ(v[c.i].x, c.x) << c.i;
    EXPECT_FLOAT_EQ(v[c.i].y, c.y) << c.i;
    EXPECT_FLOAT_EQ(v[c.i].z, c.z) << c.i;
  }
  const uint16_t expected[12] = {0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(idx[i], expected[i]) << i;
  nv = 6;
  ni = 24;
  ASSERT_TRUE(scene->CollectGroundMesh(EvVector3(50, 10, 0), EvVector3(90, 30, 0), v, nv, idx, ni, 0));
  EXPECT_EQ(nv, 4);
  EXPECT_EQ(ni, 6);
  // The centre and half-size form: the square (70, 0)..(90, 30) covers the
  // same two tiles, raised the same.
  nv = 16;
  ni = 24;
  EvVector3 w[16];
  uint16_t widx[24];
  ASSERT_TRUE(scene->CollectGroundMesh(EvVector3(70, 15, 500), 15.0f, w, nv, widx, ni, 2.0f));
  ASSERT_EQ(nv, 8);
  ASSERT_EQ(ni, 12);
  for (const Corner& c : corners) {
    EXPECT_FLOAT_EQ(w[c.i].x, c.x) << c.i;
    EXPECT_FLOAT_EQ(w[c.i].z, c.z) << c.i;
  }
  for (int i = 0; i < 12; ++i) EXPECT_EQ(widx[i], expected[i]) << i;
  // Outside the grid nothing is produced.
  nv = 16;
  ni = 24;
  ASSERT_TRUE(scene->CollectGroundMesh(EvVector3(-900, -900, 0), EvVector3(-800, -800, 0), v, nv, idx, ni, 0));
  EXPECT_EQ(nv, 0);
  EXPECT_EQ(ni, 0);
  // The height bytes are world-relative terrain vertices.
  EXPECT_EQ(scene->GetHeightByte(5, 3, 0), 5);
  scene->SetHeightByte(5, 3, false, true, 77);
  EXPECT_EQ(scene->GetHeightByte(5, 3, 1), 77);
  EXPECT_EQ(scene->GetHeightByte(5, 3, 0), 5);
  EXPECT_EQ(scene->GetTerrainTile(-1, 0), nullptr);
}

TEST_F(SceneGraphTest, RemovingAnObjectWhoseBlockIsGoneGivesZero) {
  TslSceneGraph* scene = static_cast<TslSceneGraph*>(MakeScene(1, 1, 0, 0, true));
  TslBlockGraph* b = static_cast<TslBlockGraph*>(LoadEmpty(scene, 0, 0));
  TslObjPos o;
  o.SetPosition(100, 100, 0);
  b->Cell(0, 0).objects.push_back(&o);
  o.SetUid(0x77000001);  // block number 0x77 is no block map of this scene
  EXPECT_EQ(scene->RemoveObject(&o), 0);
  EXPECT_EQ(b->Cell(0, 0).objects.size(), 1u);
  o.SetUid(0x01000001);  // block 1: its cell list loses the entry
  EXPECT_EQ(scene->RemoveObject(&o), 1);
  EXPECT_TRUE(b->Cell(0, 0).objects.empty());
}

// Cell entries refer to an object by its id: a placeholder with the same id
// goes with it, another object stays.
TEST_F(SceneGraphTest, RemovingAnObjectTakesEveryCellEntryWithItsId) {
  TslSceneGraph* scene = static_cast<TslSceneGraph*>(MakeScene(1, 1, 0, 0, true));
  TslBlockGraph* b = static_cast<TslBlockGraph*>(LoadEmpty(scene, 0, 0));
  TslObjPos o, other;
  TslObjDummy stand;
  o.SetPosition(100, 100, 0);
  o.SetUid(0x01000005);
  stand.SetUid(0x01000005);
  other.SetUid(0x01000006);
  b->Cell(0, 0).objects = {&o, &other, &stand};
  EXPECT_EQ(scene->RemoveObject(&o), 2);
  EXPECT_EQ(b->Cell(0, 0).objects, (std::vector<TslObject*>{&other}));
  EXPECT_EQ(scene->RemoveObject(&o), 0) << "nothing left to remove";
  b->Cell(0, 0).objects.clear();
}

TEST_F(SceneGraphTest, ANewSceneStartsWithItsDefaultEnvironmentAndSwitches) {
  TslSceneGraph scene;
  EXPECT_EQ(scene.GetViewerColumn(), -1);
  EXPECT_EQ(scene.m_dwTerrainAmbient, 0xFF808080u);
  EXPECT_EQ(scene.m_dwFogColor, 0x008080FFu);
  EXPECT_FLOAT_EQ(scene.m_fFogNear, 300.0f);
  EXPECT_FLOAT_EQ(scene.m_fFadeStart, 3500.0f);
  EXPECT_EQ(scene.m_detailThreshold[2], 14400);
  EXPECT_EQ(scene.m_iTerrainFvf, 285);
  EXPECT_EQ(scene.m_iTerrainVertexSize, 40);
  const uint32_t on[] = {scene.m_bWater, scene.m_bSky, scene.m_bFlicker, scene.m_bModel, scene.m_bPlant, scene.m_bTerrain};
  for (uint32_t v : on) EXPECT_EQ(v, 1u);
  const uint32_t off[] = {scene.m_bWireframe, scene.m_bBoundBox, scene.m_bPlantOpt, scene.m_bIcon, scene.m_bPath, scene.m_bAttr};
  for (uint32_t v : off) EXPECT_EQ(v, 0u);
  // Sun angles (250, 0, 0): the third row of a rotation about x by 250
  // degrees, (0, -sin 250, cos 250).
  const float a = 250.0f * 3.14159265f / 180.0f;
  EXPECT_NEAR(scene.GetSunDirection().x, 0.0f, 1e-5f);
  EXPECT_NEAR(scene.GetSunDirection().y, -std::sin(a), 1e-4f);
  EXPECT_NEAR(scene.GetSunDirection().z, std::cos(a), 1e-4f);
  // Without weather the working colours follow the scene's own.
  scene.m_dwSceneAmbient = 0xFF102030;
  scene.m_sceneObjectSun[2] = 0.25f;
  scene.UpdateEnvironment(EvVector3(0, 0, 0));
  EXPECT_EQ(scene.m_dwTerrainAmbient, 0xFF102030u);
  EXPECT_FLOAT_EQ(scene.m_objectSun[2], 0.25f);
}

TEST_F(SceneGraphTest, TheRenderCommandTogglesItsSwitches) {
  TslSceneGraph* scene = static_cast<TslSceneGraph*>(MakeScene(1, 1, 0, 0, true));
  std::vector<std::string> console;
  ev_base::EvLog log("console");
  log.AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(new evtest::LineCapture(&console)));
  auto run = [&](std::vector<const char*> words) {
    EvCommandArgs args;
    args.count = static_cast<int>(words.size());
    for (size_t i = 0; i < words.size(); ++i) args.args[i] = words[i];
    console.clear();
    scene->HandleRenderCommand(&args, &log);
    std::string all;
    for (const std::string& l : console) all += l;
    return all;
  };
  struct Case {
    std::vector<const char*> words;
    const char* printed;
  } cases[] = {
      {{"wireframe"}, "render wireframe 1"},
      {{"wireframe"}, "render wireframe 0"},
      {{"boundbox"}, "render boundbox 1"},
      {{"water"}, "render water 0"},
      {{"sky"}, "render sky 0"},
      {{"flicker"}, "render flicker 0"},
      {{"model"}, "render model 0"},
      {{"plant"}, "render plant 0"},
      {{"plantopt"}, "render plant optimize 1"},
      {{"terrain"}, "render terrain 0"},
      {{"icon"}, "render icon 1"},
      {{"shadow"}, "render shadow 0"},
      {{"path"}, "render path 1"},
      {{"help"}, "render help 0"},  // no actor engine started: stays off
      {{"attr"}, "render attr [clear|num]"},
      {{"attr", "9"}, "render attr 1 [80]"},
      {{"attr", "9"}, "render attr 0 [00]"},
      {{"attr", "-4"}, "render attr 1 [01]"},
      {{"attr", "3"}, "render attr 1 [09]"},
      {{"attr", "99999999999999999999"}, "render attr 1 [89]"},  // past any int: still the top bit
      {{"attr", "4294967296"}, "render attr 1 [09]"},
      {{"attr", "clear"}, "render attr 0 [00]"},
      {{"Water"}, "wireframe, boundbox, water, sky, flicker, model, plant, plantopt, terrain, icon, shadow"},
  };
  for (const Case& c : cases) {
    const std::string out = run(c.words);
    EXPECT_NE(out.find(c.printed), std::string::npos) << c.printed << " / " << out;
  }
  EXPECT_EQ(scene->m_bWater, 0u);  // "Water" changed nothing
  EXPECT_NE(run({"Water"}).find("    path, help, attr, grid"), std::string::npos);
  EXPECT_EQ(run({"attr", "1", "2"}), "");
}

// The console's "render" goes to every scene of the engine that the base
// lists as "Tessaline", as typed into the running client: here two maps
// entered through that engine, each switched and each answering once.
TEST(SceneEngineCommandTest, RenderSwitchesEveryLoadedSceneOfTheListedEngine) {
  evtest::ScratchDir scratch;
  scratch.Enter("/tmp/ev_scene_render_XXXXXX");
  ASSERT_TRUE(evBaseInit("+[base.engine]\nscene = \"local,TslSceneGraphMgr\"\n[base]\n", nullptr, nullptr))
      << evBaseError;
  TslSceneMgr* engine = dynamic_cast<TslSceneMgr*>(EvGetBase()->FindEngine("Tessaline"));
  ASSERT_NE(engine, nullptr);
  // A second engine, started later and holding no scene, is not the one
  // the command looks for.
  TslSceneGraphMgr stray;
  ev_base::EvIni ini;
  ASSERT_TRUE(stray.Init(ini));
  const char* files[] = {"one.scn", "two.scn"};
  for (const char* name : files) {
    TslSceneGraph made;
    made.Init(nullptr);
    ASSERT_TRUE(made.AllocBlockMaps(1, 1, 0, 0));
    made.GetBlockMapRaw(0, 0)->m_id = 1;
    made.GetBlockMapRaw(0, 0)->SetFileName("blk_0_0");
    made.SetFileName(name);
    ASSERT_TRUE(made.Save(name)) << name;
    made.Close();
  }
  std::vector<TslSceneGraph*> scenes;
  for (const char* name : files) {
    TslSceneGraph* g = dynamic_cast<TslSceneGraph*>(engine->LoadScene(name, false, false));
    ASSERT_NE(g, nullptr) << name;
    scenes.push_back(g);
  }
  ASSERT_EQ(engine->CountScenes(), 2);
  std::vector<std::string> console;
  ev_base::SmartPtr<ev_base::EvLog> log(new ev_base::EvLog("console"));
  log->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(new evtest::LineCapture(&console)));
  for (uint32_t want : {1u, 0u}) {
    console.clear();
    EXPECT_TRUE(EvGetBase()->ExecuteCommand("render wireframe", log));
    for (TslSceneGraph* g : scenes) EXPECT_EQ(g->m_bWireframe, want);
    const std::string line = "render wireframe " + std::to_string(want);
    EXPECT_EQ(std::count_if(console.begin(), console.end(),
                            [&](const std::string& l) { return l.find(line) != std::string::npos; }),
              2)
        << line;
  }
  for (TslSceneGraph* g : scenes) engine->DestroyScene(g);
  stray.Shutdown();
  evBaseExit();
  scratch.Leave();
}

// Tile conversions give the tile's centre: the viewer and the tile
// positions stand there, on the ground or the surface below it.
TEST_F(SceneGraphTest, TheViewerAndTilePositionsStandOnTileCentres) {
  for (int origin : {0, 1}) {
    TslSceneGraph* scene = static_cast<TslSceneGraph*>(MakeScene(2, 1, origin, 0, true));
    TslBlockGraph* block = static_cast<TslBlockGraph*>(LoadEmpty(scene, origin, 0));
    for (int y = 0; y < 129; ++y)
      for (int x = 0; x < 129; ++x) {
        block->HeightPair(x, y)[0] = 20;  // surface 160
        block->HeightPair(x, y)[1] = 5;   // walk 40
      }
    block->Build(false, true);
    // Walk tile 3 spans 60..80 and terrain tile 3 spans 120..160.
    scene->UpdateViewerAtTile(3, 5);
    EXPECT_FLOAT_EQ(scene->GetViewerPosition().x, 70.0f) << origin;
    EXPECT_FLOAT_EQ(scene->GetViewerPosition().y, 110.0f) << origin;
    EXPECT_NEAR(scene->GetViewerPosition().z, 40.0f, 0.01f) << origin;
    scene->UpdateViewerAtTerrainTile(3, 5);
    EXPECT_FLOAT_EQ(scene->GetViewerPosition().x, 140.0f) << origin;
    EXPECT_FLOAT_EQ(scene->GetViewerPosition().y, 220.0f) << origin;
    EXPECT_NEAR(scene->GetViewerPosition().z, 160.0f, 0.01f) << origin;
    EvVector3 p(0, 0, 0);
    ASSERT_TRUE(scene->GetTilePosition(3, 5, p)) << origin;
    EXPECT_FLOAT_EQ(p.x, 70.0f);
    EXPECT_FLOAT_EQ(p.y, 110.0f);
    EXPECT_NEAR(p.z, 40.0f, 0.01f);
    ASSERT_TRUE(scene->GetTerrainTilePosition(3, 5, p)) << origin;
    EXPECT_FLOAT_EQ(p.x, 140.0f);
    EXPECT_FLOAT_EQ(p.y, 220.0f);
    EXPECT_NEAR(p.z, 160.0f, 0.01f);
    // A tile whose centre lies outside the loaded block: no height there.
    scene->UpdateViewerAtTile(-3, 5);
    EXPECT_FLOAT_EQ(scene->GetViewerPosition().x, -50.0f);
    EXPECT_FLOAT_EQ(scene->GetViewerPosition().z, 0.0f);
  }
}

// The started sound engine is taken at set-up (one given before stays); the
// listener then follows the position given, and the sound sources within
// 300 units of it make their sounds.
class SceneSoundTest : public SceneGraphTest {
 protected:
  void SetUp() override {
    const char* driver = getenv("SDL_AUDIODRIVER");
    if (driver) m_driver = driver;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SceneGraphTest::SetUp();
    ::mkdir("audio", 0755);
    evtest::WriteFileBytes("audio/step.wav", audiotest::TinyWav());
    m_sound = new ev_audio::EvSound();
    ev_base::EvIni ini;
    ASSERT_TRUE(m_sound->Init(ini));
  }
  void TearDown() override {
    for (TslObjAudio* a : m_sources) delete a;
    m_sources.clear();
    TearDownScenes();
    m_sound->Shutdown();
    delete m_sound;
    SceneGraphTest::TearDown();
    if (m_driver.empty())
      unsetenv("SDL_AUDIODRIVER");
    else
      setenv("SDL_AUDIODRIVER", m_driver.c_str(), 1);
  }
  TslObjAudio* Source(TslBlockGraph* block, float x, float y) {
    TslObjAudio* a = new TslObjAudio();
    a->SetFile("step.wav");
    a->SetPositional(true);
    a->SetPosition(x, y, 0);
    block->Cell(int(x / 320), int(y / 320)).objects.push_back(a);
    m_sources.push_back(a);
    return a;
  }
  ev_audio::EvSound* m_sound = nullptr;
  std::vector<TslObjAudio*> m_sources;
  std::string m_driver;
};

TEST_F(SceneSoundTest, TheListenerFollowsThePositionAndNearSourcesSound) {
  ASSERT_TRUE(m_sound->HasDevice());
  TslSceneGraph* scene = static_cast<TslSceneGraph*>(MakeScene(1, 1, 0, 0, true));
  TslBlockGraph* block = static_cast<TslBlockGraph*>(LoadEmpty(scene, 0, 0));
  TslObjAudio* near = Source(block, 100, 100);
  TslObjAudio* far = Source(block, 1500, 1500);
  scene->UpdateListener(EvVector3(150, 200, 30));
  EXPECT_FLOAT_EQ(m_sound->GetListener().x, 150.0f);
  EXPECT_FLOAT_EQ(m_sound->GetListener().y, 200.0f);
  EXPECT_FLOAT_EQ(m_sound->GetListener().z, 30.0f);
  ASSERT_NE(near->GetEntity(), nullptr);
  EXPECT_FLOAT_EQ(near->GetEntity()->GetPosition().x, 100.0f);
  EXPECT_EQ(far->GetEntity(), nullptr);
  EXPECT_EQ(m_sound->GetEntityCount(), 1);
  block->Cell(0, 0).objects.clear();
  block->Cell(4, 4).objects.clear();

  // A scene given its engine before set-up keeps it.
  ev_audio::EvSound other;
  TslSceneGraph* given = new TslSceneGraph();
  m_own.push_back(given);
  given->SetSoundEngine(&other);
  given->Init(nullptr);
  given->UpdateListener(EvVector3(7, 8, 9));
  EXPECT_FLOAT_EQ(other.GetListener().x, 7.0f);
  EXPECT_FLOAT_EQ(m_sound->GetListener().x, 150.0f);
}

// A sound source makes its sound through its scene's engine: with another
// engine given (here one without a device) the process's engine gets no
// entity, and a scene without an engine makes no sound at all.
TEST_F(SceneSoundTest, SourcesSoundThroughTheirScenesEngine) {
  ASSERT_TRUE(m_sound->HasDevice());
  TslSceneGraph* scene = static_cast<TslSceneGraph*>(MakeScene(1, 1, 0, 0, true));
  TslBlockGraph* block = static_cast<TslBlockGraph*>(LoadEmpty(scene, 0, 0));
  ASSERT_EQ(scene->GetSoundEngine(), m_sound);
  TslObjAudio* own = Source(block, 100, 100);
  own->SetScene(scene);
  scene->UpdateListener(EvVector3(150, 200, 30));
  ASSERT_NE(own->GetEntity(), nullptr);
  EXPECT_EQ(m_sound->GetEntityCount(), 1);
  // Asked again, the entity is kept.
  ev_audio::EvSoundEntity* entity = own->GetEntity();
  scene->UpdateListener(EvVector3(150, 200, 30));
  EXPECT_EQ(own->GetEntity(), entity);
  EXPECT_EQ(m_sound->GetEntityCount(), 1);
  block->Cell(0, 0).objects.clear();

  ev_audio::EvSound silent;  // never started: it has no device
  TslObjAudio* elsewhere = Source(block, 100, 100);
  elsewhere->SetScene(scene);
  scene->SetSoundEngine(&silent);
  scene->UpdateListener(EvVector3(150, 200, 30));
  EXPECT_EQ(elsewhere->GetEntity(), nullptr);
  EXPECT_EQ(m_sound->GetEntityCount(), 1) << "nothing made in the process's engine";
  scene->SetSoundEngine(nullptr);
  elsewhere->Update();
  EXPECT_EQ(elsewhere->GetEntity(), nullptr);
  block->Cell(0, 0).objects.clear();
  // The source that sounded gives its entity back to the engine that made it.
  m_sources.erase(std::find(m_sources.begin(), m_sources.end(), own));
  delete own;
  EXPECT_EQ(m_sound->GetEntityCount(), 0);
}

// Set-up loads the light icon on the scene's device and closing gives it
// back; with the switch "icon" on, lights are drawn as a 40-unit square
// facing the camera with that texture.
TEST_F(SceneGraphTest, LightsShowTheirIconWhileTheIconSwitchIsOn) {
  ::mkdir("icons", 0755);
  evtest::WriteFileBytes("icons/sn_editor_light.tga", std::string("not drawn here"));
  SceneRecordDevice device;
  device.m_textures.AddSearchPath("icons");
  TslSceneGraph* scene = new TslSceneGraph();
  m_own.push_back(scene);
  scene->SetDevice(&device);
  scene->Init(nullptr);
  ASSERT_TRUE(scene->AllocBlockMaps(1, 1, 0, 0));
  scene->GetBlockMapRaw(0, 0)->m_id = 1;
  TslBlockGraph* block = static_cast<TslBlockGraph*>(LoadEmpty(scene, 0, 0));
  block->Build(false, true);
  TslObjLight light;
  ASSERT_NE(light.GetDrawable(), nullptr);
  const uint32_t icon = static_cast<ev_graph::EvRenderParam*>(light.GetDrawable())->stages[0].texture;
  EXPECT_NE(icon, 0u);
  light.SetScene(scene);
  light.SetPosition(100, 200, 30);
  block->Cell(0, 0).objects.push_back(&light);
  scene->m_bTerrain = 0;
  scene->m_bSky = 0;
  scene->SetShadow(false);
  scene->m_bShadow = 0;
  auto iconDraws = [&]() {
    std::vector<IndexedDraw> out;
    for (const IndexedDraw& d : device.draws)
      if (d.param.stages[0].texture == icon) out.push_back(d);
    device.draws.clear();
    return out;
  };

  ASSERT_TRUE(scene->Render(nullptr, &device, 2));
  EXPECT_TRUE(iconDraws().empty()) << "the switch is off";
  scene->m_bIcon = 1;
  ASSERT_TRUE(scene->Render(nullptr, &device, 2));
  std::vector<IndexedDraw> drawn = iconDraws();
  ASSERT_EQ(drawn.size(), 1u);
  const IndexedDraw& d = drawn[0];
  EXPECT_EQ(d.format, uint32_t(ev_graph::EVGVF_XYZ | ev_graph::EVGVF_DIFFUSE | ev_graph::EVGVF_TEX1));
  ASSERT_EQ(d.vertexCount, 4);
  EXPECT_EQ(d.primitives, 2);
  EXPECT_EQ(d.indices, (std::vector<uint16_t>{0, 2, 1, 0, 3, 2}));
  const float corners[4][4] = {{-20, 20, 0, 0}, {20, 20, 1, 0}, {20, -20, 1, 1}, {-20, -20, 0, 1}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(d.Float(k, 24, 0), corners[k][0]) << k;
    EXPECT_FLOAT_EQ(d.Float(k, 24, 1), corners[k][1]) << k;
    EXPECT_FLOAT_EQ(d.Float(k, 24, 2), 0.0f) << k;
    EXPECT_EQ(d.Word(k, 24, 3), 0xFFFFFFFFu) << k;
    EXPECT_FLOAT_EQ(d.Float(k, 24, 4), corners[k][2]) << k;
    EXPECT_FLOAT_EQ(d.Float(k, 24, 5), corners[k][3]) << k;
  }
  // Without a camera the square lies in x and y about the light.
  EXPECT_FLOAT_EQ(d.world.m[0], 1.0f);
  EXPECT_FLOAT_EQ(d.world.m[5], 1.0f);
  EXPECT_FLOAT_EQ(d.world.m[12], 100.0f);
  EXPECT_FLOAT_EQ(d.world.m[13], 200.0f);
  EXPECT_FLOAT_EQ(d.world.m[14], 30.0f);

  // Seen by a camera looking down at a slant, each corner lies at its own
  // offset from the light in the camera's view.
  ev_base::EvCamera camera;
  camera.LookAt(EvVector3(400, -300, 500), EvVector3(100, 200, 30), EvVector3(0, 0, 1));
  light.Draw(&camera, &device, 2);
  drawn = iconDraws();
  ASSERT_EQ(drawn.size(), 1u);
  EvVector3 centre;
  EvVector3_Transform(centre, EvVector3(100, 200, 30), camera.m_matView);
  for (int k = 0; k < 4; ++k) {
    EvVector3 world, seen;
    EvVector3_Transform(world, EvVector3(corners[k][0], corners[k][1], 0), drawn[0].world);
    EvVector3_Transform(seen, world, camera.m_matView);
    EXPECT_NEAR(seen.x - centre.x, corners[k][0], 1e-3f) << k;
    EXPECT_NEAR(seen.y - centre.y, corners[k][1], 1e-3f) << k;
    EXPECT_NEAR(seen.z - centre.z, 0.0f, 1e-3f) << k;
  }
  block->Cell(0, 0).objects.clear();

  // Closing gives the texture back and leaves lights without an icon.
  device.m_textures.released.clear();
  scene->Close();
  EXPECT_EQ(std::count(device.m_textures.released.begin(), device.m_textures.released.end(), icon), 1);
  EXPECT_EQ(light.GetDrawable(), nullptr);
  light.Draw(nullptr, &device, 2);
  EXPECT_TRUE(iconDraws().empty());
  // The scene goes before its device.
  m_own.erase(std::find(m_own.begin(), m_own.end(), scene));
  delete scene;
}

}  // namespace

namespace {

// Records which light each device slot was given last (null when cleared).
class LightRecordDevice : public SceneRecordDevice {
 public:
  bool SetLight(int32_t index, const EvLightRecord* light) override {
    lightSet[index] = light != nullptr;
    if (light) lights[index] = *light;
    return true;
  }
  std::map<int32_t, bool> lightSet;
  std::map<int32_t, EvLightRecord> lights;
};

}  // namespace

// Terrain vertices are white with the layer weight as alpha and carry colour
// A as their specular colour, whatever the layer's render state; the sun in
// the terrain sunlight colour takes the light index's slot. The four shadow
// maps are made in use and to be filled; the first culling frees those that
// no visible block takes.
TEST_F(SceneGraphTest, TerrainVerticesAreWhiteWithTheLayerWeightAndColourAAsSpecular) {
  LightRecordDevice device;
  TslSceneGraph* scene = new TslSceneGraph();
  m_own.push_back(scene);
  scene->SetDevice(&device);
  scene->Init(nullptr);
  ASSERT_TRUE(scene->AllocBlockMaps(1, 1, 0, 0));
  scene->GetBlockMapRaw(0, 0)->m_id = 1;
  TslBlockGraph* block = static_cast<TslBlockGraph*>(LoadEmpty(scene, 0, 0));
  block->Build(false, true);
  for (int y = 0; y < TslBlockGraph::VERTS; ++y)
    for (int x = 0; x < TslBlockGraph::VERTS; ++x) block->Vertex(x, y).colourA = 0x80402010u + uint32_t(x);
  scene->m_bSky = 0;
  scene->m_terrainSun[0] = 0.25f;
  scene->m_terrainSun[1] = 0.5f;
  scene->m_terrainSun[2] = 0.75f;
  scene->m_iLightIndex = 2;

  // Only the transparent pass: no culling, so the new maps keep their marks.
  ASSERT_TRUE(scene->Render(nullptr, &device, 1));
  for (int i = 0; i < TslSceneGraph::SHADOW_SLOTS; ++i) {
    EXPECT_EQ(scene->GetShadowSlot(i).inUse, 1) << i;
    EXPECT_EQ(scene->GetShadowSlot(i).upload, 1) << i;
    EXPECT_NE(scene->GetShadowSlot(i).texture, 0u) << i;
  }

  device.draws.clear();
  device.lightSet.clear();
  ASSERT_TRUE(scene->Render(nullptr, &device, 2));
  int held = 0;
  for (int i = 0; i < TslSceneGraph::SHADOW_SLOTS; ++i) held += scene->GetShadowSlot(i).inUse;
  EXPECT_EQ(held, 1) << "only the one visible block keeps a map";

  int terrainDraws = 0;
  const int stride = TslSceneGraph::TERRAIN_VERTEX_SIZE;
  for (const IndexedDraw& d : device.draws) {
    if (d.format != uint32_t(TslSceneGraph::TERRAIN_FVF)) continue;
    ++terrainDraws;
    for (int k = 0; k < d.vertexCount; ++k) {
      // Without texture layers every quad is in the default layer, weight 255.
      EXPECT_EQ(d.Word(k, stride, 6), 0xFFFFFFFFu) << k;
      const int column = int(d.Float(k, stride, 0) / 40.0f + 0.5f);
      EXPECT_EQ(d.Word(k, stride, 7), 0x80402010u + uint32_t(column)) << k;
    }
  }
  EXPECT_GT(terrainDraws, 0);
  ASSERT_TRUE(device.lightSet.count(2));
  ASSERT_TRUE(device.lightSet[2]);
  EXPECT_FLOAT_EQ(device.lights[2].color[0], 0.25f);
  EXPECT_FLOAT_EQ(device.lights[2].color[1], 0.5f);
  EXPECT_FLOAT_EQ(device.lights[2].color[2], 0.75f);
  scene->Close();
  scene->SetDevice(nullptr);
}

// Of the device's events only a lost device marks the shadow maps for
// filling again; a device made or reset leaves them as they are.
TEST_F(SceneGraphTest, OnlyALostDeviceMarksTheShadowMapsForFillingAgain) {
  SceneRecordDevice device;
  TslSceneGraph* scene = new TslSceneGraph();
  m_own.push_back(scene);
  scene->SetDevice(&device);
  scene->Init(nullptr);
  ASSERT_TRUE(scene->AllocBlockMaps(1, 1, 0, 0));
  scene->GetBlockMapRaw(0, 0)->m_id = 1;
  static_cast<TslBlockGraph*>(LoadEmpty(scene, 0, 0))->Build(false, true);
  // Before the first frame no map waits for filling.
  for (int i = 0; i < TslSceneGraph::SHADOW_SLOTS; ++i) ASSERT_EQ(scene->GetShadowSlot(i).upload, 0) << i;
  device.FireDeviceCreate();
  device.FireDeviceReset();
  for (int i = 0; i < TslSceneGraph::SHADOW_SLOTS; ++i) EXPECT_EQ(scene->GetShadowSlot(i).upload, 0) << i;
  device.FireDeviceLost();
  for (int i = 0; i < TslSceneGraph::SHADOW_SLOTS; ++i) EXPECT_EQ(scene->GetShadowSlot(i).upload, 1) << i;
  scene->Close();
  scene->SetDevice(nullptr);
}
