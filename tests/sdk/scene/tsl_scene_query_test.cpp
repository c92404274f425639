// Scene queries that meet the models standing on the ground: the walk
// surface of a bridge gives ground heights, ground meshes and picks; a
// wall's skins stop a ray track; the rays leave their crossings in the debug
// lines; terrain normals come from six neighbours and vertices are relit
// from the lights around them.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "actor/ev_material.h"
#include "actor/ev_skin.h"
#include "scene/tsl_obj.h"
#include "scene/tsl_obj_actor.h"
#include "scene/tsl_obj_catalog.h"
#include "scene_model_support.h"
#include "scene_record_device.h"
#include "sdk/actor/actor_test_support.h"

namespace tsl_scene_query_test {

using namespace scenetest;

namespace {

class SceneQueryTest : public ModelSceneTest<> {
 protected:
  // A bridge: one still skin marked as the walk surface ("hss_w"), a square
  // of 200 x 200 at height 100 in the model's space, facing up.
  void WriteBridge() {
    EV_Actor bridge;
    actortest::FillSimpleActor(bridge, 1);
    EV_VaSkin* s = StillSkin("hss_w", {0, 1, 2, 1, 3, 2}, false);
    const float corners[4][2] = {{-100, -100}, {100, -100}, {-100, 100}, {100, 100}};
    for (const auto& c : corners) s->m_baseVertices.push_back({EvVector3(c[0], c[1], 100), EvVector3(0, 0, 1), 0, 0});
    bridge.m_skins.push_back(s);
    actortest::WriteBytes("m/bridge.koa", actortest::ActorFileBytes(bridge));
  }
  // A wall of 100 x 100 in the model's x-z plane, its one skin unmarked.
  void WriteWall() {
    EV_Actor wall;
    actortest::FillSimpleActor(wall, 1);
    EV_VaSkin* s = StillSkin("wall", {0, 1, 2, 1, 3, 2}, false);
    const float corners[4][2] = {{-50, 0}, {50, 0}, {-50, 100}, {50, 100}};
    for (const auto& c : corners) s->m_baseVertices.push_back({EvVector3(c[0], 0, c[1]), EvVector3(0, -1, 0), 0, 0});
    wall.m_skins.push_back(s);
    actortest::WriteBytes("m/wall.koa", actortest::ActorFileBytes(wall));
  }
  // A model of the file, loaded, standing in the cell under it.
  TslObjModel* Place(const char* file, float x, float y) {
    TslObjEntry* entry = m_scene->GetCatalog().AddEntry(0, file, file);
    TslObjModel* model = new TslObjModel();
    m_objects.push_back(model);
    model->SetScene(m_scene);
    model->GetMatrix().SetIdentity();
    model->SetPosition(x, y, 0.0f);
    EXPECT_TRUE(model->SetModelId(static_cast<uint32_t>(entry->m_idx)));
    TslObjModel::BeginFrame();
    EXPECT_TRUE(model->Load());
    m_block->Cell(int(x / 320), int(y / 320)).objects.push_back(model);
    // The cell's box grows to the model's top, as when a block's objects load.
    m_block->UpdateBounds(0, 0, 128, 128);
    return model;
  }
  TslObjLight* PlaceLight(float x, float y, float z, float range, float r, float g, float b) {
    TslObjLight* light = new TslObjLight();
    m_objects.push_back(light);
    light->SetScene(m_scene);
    light->GetMatrix().SetIdentity();
    light->SetPosition(x, y, z);
    light->m_desc.type = 0;
    light->m_desc.position[0] = x;
    light->m_desc.position[1] = y;
    light->m_desc.position[2] = z;
    light->m_desc.range = range;
    light->m_desc.colour[0] = r;
    light->m_desc.colour[1] = g;
    light->m_desc.colour[2] = b;
    m_block->Cell(int(x / 320), int(y / 320)).objects.push_back(light);
    return light;
  }
};

TEST_F(SceneQueryTest, ABridgesWalkSurfaceIsTheGroundWithinAHundredUnitsBelowTheStart) {
  WriteBridge();
  TslObjModel* bridge = Place("bridge", 1000, 1000);
  ASSERT_NE(bridge->GetCollisionMesh(1), nullptr) << "the skin carries the walk mark";
  EXPECT_EQ(bridge->GetCollisionMesh(0), nullptr);
  struct Case {
    const char* what;
    float x, start;
    bool withObjects;
    float want;
  } cases[] = {
      {"on the bridge", 1000, 150, true, 100},
      {"without objects: the terrain", 1000, 150, false, 0},
      {"under the bridge", 1000, 50, true, 0},
      {"too high above it: the cast is 100 long", 1000, 250, true, 0},
      {"beside it", 1150, 150, true, 0},
  };
  for (const Case& c : cases) {
    float h = c.start;
    ASSERT_TRUE(m_scene->GetGroundHeight(c.x, 1000, h, c.withObjects)) << c.what;
    EXPECT_NEAR(h, c.want, 1e-3f) << c.what;
  }
  float h = 150;
  EvVector3 n;
  ASSERT_TRUE(m_scene->GetGroundHeightAndNormal(1000, 1000, h, n, true));
  EXPECT_NEAR(h, 100, 1e-3f);
  EXPECT_GT(n.z, 0.0f);
  EXPECT_NEAR(n.x, 0.0f, 1e-3f);
  h = 150;
  ASSERT_TRUE(m_scene->GetObjectHeight(1000, 1000, h, &n));
  EXPECT_NEAR(h, 100, 1e-3f);
}

TEST_F(SceneQueryTest, AGroundMeshTakesTheBridgeAfterTheTerrainQuadsAndStopsBeforeWhatDoesNotFit) {
  WriteBridge();
  Place("bridge", 1000, 1000);
  EvVector3 v[32];
  uint16_t idx[48];
  // Terrain tiles 24 and 25 on both axes: four quads, then the bridge.
  int32_t nv = 32, ni = 48;
  ASSERT_TRUE(m_scene->CollectGroundMesh(EvVector3(980, 980, 0), EvVector3(1020, 1020, 0), v, nv, idx, ni, 1.0f));
  ASSERT_EQ(nv, 16 + 4);
  ASSERT_EQ(ni, 24 + 6);
  const float corners[4][2] = {{900, 900}, {1100, 900}, {900, 1100}, {1100, 1100}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(v[16 + i].x, corners[i][0]) << i;
    EXPECT_FLOAT_EQ(v[16 + i].y, corners[i][1]) << i;
    EXPECT_FLOAT_EQ(v[16 + i].z, 101.0f) << i;
  }
  const uint16_t bridgeIndices[6] = {16, 17, 18, 17, 19, 18};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(idx[24 + i], bridgeIndices[i]) << i;
  EXPECT_FLOAT_EQ(v[0].z, 1.0f) << "the terrain raised too";

  // The same area as a box record: half extents, then centre.
  const float area[6] = {20, 20, 0, 1000, 1000, 0};
  int32_t nv2 = 32, ni2 = 48;
  EvVector3 v2[32];
  uint16_t idx2[48];
  ASSERT_TRUE(m_scene->CollectGroundMesh(area, v2, nv2, idx2, ni2, 1.0f));
  ASSERT_EQ(nv2, nv);
  ASSERT_EQ(ni2, ni);
  for (int i = 0; i < nv; ++i) EXPECT_FLOAT_EQ(v2[i].z, v[i].z) << i;

  // Room for the terrain but not the bridge: the bridge is left out.
  nv = 18;
  ni = 48;
  ASSERT_TRUE(m_scene->CollectGroundMesh(EvVector3(980, 980, 0), EvVector3(1020, 1020, 0), v, nv, idx, ni, 0));
  EXPECT_EQ(nv, 16);
  EXPECT_EQ(ni, 24);
}

TEST_F(SceneQueryTest, APickDownMeetsTheBridgesWalkSurfaceOnlyWhenAskedForTheSecondMesh) {
  WriteBridge();
  TslObjModel* bridge = Place("bridge", 1000, 1000);
  ASSERT_TRUE(m_scene->Render(nullptr, nullptr, 2));  // the frame's visible blocks
  struct Case {
    const char* what;
    uint32_t flags;
    int32_t want;
    float distance;
  } cases[] = {
      {"walk terrain and second mesh", 0x101, 1, 200},
      {"walk terrain alone", 0x1, -1, 300},
      {"first mesh: the bridge has none", 0x81, -1, 300},
      {"its box, without terrain", 0x2, 1, -1},
  };
  for (const Case& c : cases) {
    float d = 0;
    int32_t tx = 0, ty = 0;
    TslObject* hit = nullptr;
    EXPECT_EQ(m_scene->PickRay(EvVector3(1000, 1000, 300), EvVector3(0, 0, -1), &d, &tx, &ty, c.flags, &hit), c.want)
        << c.what;
    if (c.distance >= 0) {
      EXPECT_NEAR(d, c.distance, 1e-2f) << c.what;
    }
    if (c.want == 1) {
      EXPECT_EQ(hit, bridge) << c.what;
    }
  }
  m_scene->ClearFrameLists();
}

// A see-through model taken in by its own bit is tested only through the
// box or the mesh the ray asks for: without any of them it is not hit.
TEST_F(SceneQueryTest, ASeeThroughModelIsPickedOnlyByTheTestTheRayAsksFor) {
  WriteBridge();
  TslObjModel* bridge = Place("bridge", 1000, 1000);
  bridge->m_wFlags = TslObjModel::FLAG_SEE_THROUGH_SWITCH;
  ASSERT_TRUE(m_scene->Render(nullptr, nullptr, 2));
  struct Case {
    const char* what;
    uint32_t flags;
    int32_t want;
  } cases[] = {
      {"its own bit alone: no test asked for", 0x41, -1},
      {"its own bit and the second mesh", 0x141, 1},
      {"its own bit and the box, without terrain", 0x42, 1},
      {"the second mesh without its own bit", 0x101, -1},
  };
  for (const Case& c : cases) {
    float d = 0;
    int32_t tx = 0, ty = 0;
    TslObject* hit = nullptr;
    EXPECT_EQ(m_scene->PickRay(EvVector3(1000, 1000, 300), EvVector3(0, 0, -1), &d, &tx, &ty, c.flags, &hit), c.want)
        << c.what;
    if (c.want == 1) {
      EXPECT_EQ(hit, bridge) << c.what;
    }
  }
  m_scene->ClearFrameLists();
}

TEST_F(SceneQueryTest, AWallsSkinsStopARayTrackThatAsksForObjects) {
  WriteWall();
  TslObjModel* wall = Place("wall", 2000, 1000);
  const EvVector3 from(2000, 700, 50), to(2000, 1300, 50);
  struct Case {
    const char* what;
    uint16_t modelFlags;
    uint32_t rayFlags;
    float want;
  } cases[] = {
      {"objects asked for", 0, 0x2 | 0x1, 0.0f},
      {"terrain only", 0, 0x1, 1.0f},
      {"a see-through model needs its own bit", 4, 0x2, 1.0f},
      {"and is stopped by it", 4, 0x40, 0.0f},
      {"pickable entries only: it is pickable", 0, 0x8002, 0.0f},
  };
  for (const Case& c : cases) {
    wall->m_wFlags = c.modelFlags;
    float d = -1;
    EXPECT_EQ(m_scene->RayTrack(from, to, c.rayFlags, &d), c.want) << c.what;
    if (c.want == 0.0f) {
      EXPECT_NEAR(d, 300.0f, 1e-2f) << c.what;
    }
  }
  wall->m_wFlags = 0;
  wall->GetEntry()->m_pickable = 0;
  EXPECT_EQ(m_scene->RayTrack(from, to, 0x8002, nullptr), 1.0f) << "an entry that is not pickable is left out";
}

// Keeps the colour of every line drawn.
class LineDevice : public SceneRecordDevice {
 public:
  bool DrawPrimitive(ev_graph::EvgPrimitiveType type, const void* vertices, int32_t count, int32_t primitives) override {
    if (type == ev_graph::EVGPT_LINELIST && count == 2) {
      uint32_t colour;
      std::memcpy(&colour, static_cast<const uint8_t*>(vertices) + 12, 4);
      colours.push_back(colour);
    }
    return SceneRecordDevice::DrawPrimitive(type, vertices, count, primitives);
  }
  std::vector<uint32_t> colours;
};

TEST_F(SceneQueryTest, WithTheRayDebugSwitchOnARayLeavesItsTileCrossingsAsDebugLines) {
  // Along x at height 50 from 100 into a hill that starts at tile 5 (x 200).
  for (int y = 0; y < 129; ++y)
    for (int x = 5; x < 129; ++x) m_block->HeightPair(x, y)[0] = 200;
  m_block->Build(false, true);
  const EvVector3 from(100, 100, 50), to(1000, 100, 50);
  EXPECT_EQ(m_scene->RayTrack(from, to, 0x8, nullptr), 0.0f);
  EXPECT_EQ(m_scene->CountDebugLines(), 0u) << "switched off";
  m_scene->SetDebugRay(from, to);
  EXPECT_TRUE(m_scene->IsDebugRayOn());
  float d = 0;
  EXPECT_EQ(m_scene->RayTrack(from, to, 0x8, &d), 0.0f);
  // Tiles 2, 3 and 4 (x from 100 to 200), the hill's slope in tile 4.
  const std::vector<EvVector3>& lines = m_scene->GetDebugLines();
  ASSERT_EQ(m_scene->CountDebugLines(), 3u);
  const float xs[4] = {100, 120, 160, 200};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(lines[2 * i].x, xs[i]) << i;
    EXPECT_FLOAT_EQ(lines[2 * i + 1].x, xs[i + 1]) << i;
    EXPECT_FLOAT_EQ(lines[2 * i].y, 100.0f);
    EXPECT_FLOAT_EQ(lines[2 * i].z, 50.0f);
  }
  LineDevice device;
  m_scene->DrawDebugLines(&device);
  EXPECT_EQ(device.colours, (std::vector<uint32_t>{0xFFFF0000u, 0xFF0000FFu, 0xFF00FF00u}));
  m_scene->ClearDebugRay();
  m_scene->RayTrack(from, to, 0x8, nullptr);
  EXPECT_EQ(m_scene->CountDebugLines(), 3u) << "switched off again";
}

TEST_F(SceneQueryTest, AVertexNormalComesFromItsSixNeighbours) {
  // Only the neighbour across the tiles' diagonal, (+1, -1), is raised.
  m_block->HeightPair(11, 9)[0] = 30;  // 240 units
  m_block->Build(false, true);
  const EvVector3& n = m_block->Vertex(10, 10).normal;
  const float k = 1.0f / std::sqrt(3.0f);
  EXPECT_NEAR(n.x, -k, 1e-4f);
  EXPECT_NEAR(n.y, k, 1e-4f);
  EXPECT_NEAR(n.z, k, 1e-4f);
  // The first vertex of the scene lacks the tiles before it: untouched.
  m_block->HeightPair(1, 0)[0] = 30;
  m_block->Build(false, true);
  EXPECT_FLOAT_EQ(m_block->Vertex(0, 0).normal.z, 1.0f);
  EXPECT_FLOAT_EQ(m_block->Vertex(0, 0).normal.x, 0.0f);
}

TEST_F(SceneQueryTest, RelightingGivesEachVertexTheLightsAroundItAndTheSunUnderItsWalkHeight) {
  m_scene->UpdateSunDirection();
  const EvVector3 sun = m_scene->GetSunDirection();
  ASSERT_LT(sun.z, 0.0f) << "the sun shines down";
  // A point light 100 above vertex (25, 25) at (1000, 1000): 1 / (0.005 x 100) = 2 times its colour.
  PlaceLight(1000, 1000, 100, 500, 0.1f, 0.2f, 0.3f);
  m_scene->RelightVertex(25, 25, 0);
  const auto channel = [](uint32_t c, int k) { return int((c >> (16 - 8 * k)) & 0xFF); };
  const uint32_t lit = m_block->Vertex(25, 25).colourA;
  const float want[3] = {0.2f, 0.4f, 0.6f};
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(channel(lit, k), want[k] * 255.0f, 1.0f) << k;
  // Colour B adds the sun: from above at -sun.z, in the terrain's sunlight.
  const uint32_t litB = m_block->Vertex(25, 25).colourB;
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(channel(litB, k), std::min(255.0f, (want[k] - sun.z) * 255.0f), 1.0f) << k;
  // Far from the light: colour A black, colour B the sun alone.
  m_block->Vertex(100, 100).colourA = 0xFF123456u;
  m_scene->RelightVertex(100, 100, 0);
  EXPECT_EQ(m_block->Vertex(100, 100).colourA, 0u);
  EXPECT_NEAR(channel(m_block->Vertex(100, 100).colourB, 0), -sun.z * 255.0f, 1.0f);
  // A block built with relighting lights every vertex the same way.
  m_block->Vertex(25, 25).colourA = 0;
  m_block->Build(true, false);
  EXPECT_EQ(m_block->Vertex(25, 25).colourA, lit);
  EXPECT_EQ(m_block->Vertex(100, 100).colourA, 0u);
}

TEST_F(SceneQueryTest, DynamicObjectsTakeIdsFromOneAndArePickedByTheirBoxes) {
  WriteWall();
  TslObjModel* wall = Place("wall", 2000, 1000);
  ASSERT_NE(wall->GetInstance(), nullptr);
  wall->GetInstance()->SetActive(true, false);
  TslObjPos* marker = new TslObjPos();
  m_objects.push_back(marker);
  marker->GetMatrix().SetIdentity();
  marker->SetPosition(500, 500, 10);
  const int32_t first = m_scene->AddDynamicObject(marker);
  const int32_t second = m_scene->AddDynamicObject(wall);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  EXPECT_EQ(marker->GetUid(), 1u) << "the id is kept in the object";
  EXPECT_FALSE(wall->GetInstance()->IsActive()) << "its actor is parked";
  EXPECT_EQ(m_scene->FindDynamicObject(2), wall);
  EXPECT_EQ(m_scene->FindDynamicObject(3), nullptr);
  // A ray down onto the marker's box (position +- 5), one beside it.
  EXPECT_EQ(m_scene->PickDynamicObject(EvVector3(500, 500, 300), EvVector3(0, 0, -1)), 1);
  EXPECT_EQ(m_scene->PickDynamicObject(EvVector3(600, 500, 300), EvVector3(0, 0, -1)), 0);
  // Too far away: the ray reaches 10,000 units.
  EXPECT_EQ(m_scene->PickDynamicObject(EvVector3(500, 500, 20000), EvVector3(0, 0, -1)), 0);
  // A frame puts the dynamic objects into its draw list (no camera: all).
  ASSERT_TRUE(m_scene->Render(nullptr, nullptr, 2));
  EXPECT_TRUE(m_scene->IsInDrawList(marker));
  EXPECT_TRUE(m_scene->IsInDrawListById(1));
  m_scene->ClearFrameLists();
  m_scene->RemoveDynamicObject(1);
  EXPECT_EQ(m_scene->FindDynamicObject(1), nullptr);
  ASSERT_TRUE(m_scene->Render(nullptr, nullptr, 2));
  EXPECT_FALSE(m_scene->IsInDrawList(marker));
  m_scene->ClearFrameLists();
  EXPECT_EQ(m_scene->PickDynamicObject(EvVector3(500, 500, 300), EvVector3(0, 0, -1)), 0);
  EXPECT_EQ(m_scene->AddDynamicObject(marker), 3) << "ids are not given twice";
}

TEST_F(SceneQueryTest, LookUpsOfBlocksTilesCellsColoursAndObjectLists) {
  for (int y = 0; y < 129; ++y)
    for (int x = 0; x < 129; ++x) {
      m_block->HeightPair(x, y)[0] = 20;  // surface 160
      m_block->HeightPair(x, y)[1] = 5;   // walk 40
      m_block->Vertex(x, y).colourB = 0xFF204080u;
    }
  m_block->Build(false, true);
  int32_t tx = -1, ty = -1;
  EXPECT_EQ(m_scene->GetBlockAndTileAt(130, 250, tx, ty), m_block);
  EXPECT_EQ(tx, 6);
  EXPECT_EQ(ty, 12);
  EXPECT_EQ(m_scene->GetBlockAndTerrainTileAt(130, 250, tx, ty), m_block);
  EXPECT_EQ(tx, 3);
  EXPECT_EQ(ty, 6);
  tx = ty = -1;
  EXPECT_EQ(m_scene->GetBlockAndTileAt(-10, 250, tx, ty), nullptr);
  EXPECT_EQ(tx, -1) << "untouched outside";
  EXPECT_EQ(m_scene->GetCellAt(650, 330), &m_block->Cell(2, 1));
  EXPECT_EQ(m_scene->GetCellAt(-1, 330), nullptr);
  // Colour B as ARGB, alpha 255.
  EXPECT_EQ(m_scene->GetTileColorBArgb(130, 250), 0xFF204080u);
  EXPECT_EQ(m_scene->GetTileColorBArgb(-130, 250), 0xFF000000u);
  // Ground height from a full point, with the terrain tile.
  float h = 0;
  ASSERT_TRUE(m_scene->GetGroundHeightAtPoint(EvVector3(130, 250, 500), h, &tx, &ty, false));
  EXPECT_NEAR(h, 40.0f, 1e-3f);
  EXPECT_EQ(tx, 3);
  EXPECT_EQ(ty, 6);
  EXPECT_FALSE(m_scene->GetGroundHeightAtPoint(EvVector3(130, 250, 20), h, nullptr, nullptr, false))
      << "cast from below the walk surface";
  // Object cell links: made on the first ask, found afterwards.
  EXPECT_EQ(m_scene->FindObjectList(0x01000004u), nullptr);
  m_scene->GetObjectList(0x01000004u).push_back({3, 4});
  ASSERT_NE(m_scene->FindObjectList(0x01000004u), nullptr);
  EXPECT_EQ(m_scene->FindObjectList(0x01000004u)->size(), 1u);
  EXPECT_EQ(m_scene->FindObjectList(0x01000005u), nullptr);
  // Debug values stand beside the lines and are not drawn.
  m_scene->AddDebugValue(2.5f);
  m_scene->AddDebugLine(EvVector3(0, 0, 0), EvVector3(1, 1, 1));
  EXPECT_EQ(m_scene->CountDebugLines(), 1u);
}

// A block pick ray that is given a hit list puts every object it hits into
// it, nearest first, in nodes of the scene's pool; the next scene pick hands
// the pool's nodes out again.
TEST_F(SceneQueryTest, ABlockPickFillsAHitListNearestFirstFromTheScenesPool) {
  TslObjPos low, high, middle;
  low.SetPosition(1000, 1000, 100);
  high.SetPosition(1000, 1000, 800);
  middle.SetPosition(1000, 1000, 500);
  TslObjPos aside;
  aside.SetPosition(1200, 1000, 500);
  std::vector<TslObject*>& cell = m_block->Cell(3, 3).objects;
  cell = {&low, &high, &middle, &aside};
  float d = 0;
  int32_t tx = 0, ty = 0;
  TslObject* hit = nullptr;
  TslPickNode* hits = nullptr;
  EXPECT_EQ(m_block->PickRay(EvVector3(1000, 1000, 3000), EvVector3(0, 0, -1), &d, &tx, &ty,
                             TslBlockGraph::RAY_MARKERS, &hit, &hits),
            1);
  EXPECT_EQ(hit, &high);
  EXPECT_GE(d, 3000 - 820 - 0.01f);  // within the top marker's box
  EXPECT_LE(d, 3000 - 780 + 0.01f);
  std::vector<TslObject*> order;
  for (TslPickNode* n = hits; n && order.size() < 10; n = n->next) order.push_back(n->object);
  EXPECT_EQ(order, (std::vector<TslObject*>{&high, &middle, &low}));
  EXPECT_EQ(m_scene->CountPickNodes(), 3u);

  // Nothing hit: an empty list, and the pool keeps its nodes.
  EXPECT_EQ(m_block->PickRay(EvVector3(4000, 4000, 3000), EvVector3(0, 0, -1), &d, &tx, &ty,
                             TslBlockGraph::RAY_MARKERS, &hit, &hits),
            0);
  EXPECT_EQ(hits, nullptr);
  EXPECT_EQ(m_scene->CountPickNodes(), 3u);
  m_scene->PickRay(EvVector3(1000, 1000, 3000), EvVector3(0, 0, -1), &d, &tx, &ty, TslBlockGraph::RAY_MARKERS,
                   &hit);
  EXPECT_EQ(m_scene->CountPickNodes(), 0u) << "a scene pick starts the pool afresh";
  TslPickNode* node = m_scene->AllocPickNode();
  EXPECT_EQ(node->object, nullptr);
  EXPECT_EQ(node->next, nullptr);
  cell.clear();
}

}  // namespace

}  // namespace tsl_scene_query_test
