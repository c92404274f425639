// The sample scene as the scene tool wrote it from client/scene_src/sample.txt:
// its catalogue and blocks load through the block maps of a fresh scene and
// hold what the description says.
#include <cmath>
#include <string>

#include "actor/actor_sys.h"
#include "base/data/ev_ini.h"
#include "scene/tsl_obj.h"
#include "scene/tsl_obj_actor.h"
#include "scene_test_support.h"

using namespace scenetest;

namespace {

const std::string kSceneDir = std::string(EV_CLIENT_DIR) + "/packed/scene/sample/";

class SampleSceneTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    m_scene = new TslSceneGraph();
    m_scene->Init(nullptr);
    ASSERT_TRUE(m_scene->AllocBlockMaps(2, 2, 0, 0));
    m_scene->SetFileName((kSceneDir + "sample.scn").c_str());
    // The texture list the scene file will carry: ids 1 to 4.
    for (int i = 0; i < 4; ++i) m_scene->GetTerrainManager().AddTexture();
    ASSERT_TRUE(m_scene->GetCatalog().LoadXml((kSceneDir + "scene_objects.xml").c_str()));
    for (int row = 0; row < 2; ++row)
      for (int col = 0; col < 2; ++col) {
        TslBlockMap* map = m_scene->GetBlockMapRaw(col, row);
        map->m_id = static_cast<uint8_t>(1 + col + 2 * row);
        map->SetFileName(("sample_" + std::to_string(col) + "_" + std::to_string(row)).c_str());
        ASSERT_TRUE(map->LoadBlockMap(true, true, true, true)) << map->m_szFileName;
      }
  }
  void TearDown() override {
    m_scene->Close();
    delete m_scene;
    SceneTest::TearDown();
  }
  TslBlockGraph* Block(int col, int row) { return static_cast<TslBlockGraph*>(m_scene->GetBlockRaw(col, row)); }

  TslSceneGraph* m_scene = nullptr;
};

TEST_F(SampleSceneTest, TheCatalogueNamesTheSampleActors) {
  const TslObjCatalog& cat = m_scene->GetCatalog();
  ASSERT_EQ(cat.GetEntries().size(), 4u);
  EXPECT_EQ(cat.GetEntries()[0]->m_name, "dummy");
  EXPECT_EQ(cat.GetEntries()[0]->m_file, "dummy");
  EXPECT_EQ(cat.GetEntries()[1]->m_file, "lamp");
  EXPECT_EQ(cat.GetEntries()[2]->m_file, "wall");
  EXPECT_EQ(cat.GetEntries()[3]->m_file, "yard_wall");
  EXPECT_EQ(cat.m_maxcid, 3);  // figures, props, lights
  EXPECT_EQ(cat.m_maxoid, 4);
}

TEST_F(SampleSceneTest, TheYardWallHasAGateTheFinderWalksThrough) {
  struct Case {
    int x, y;
    uint8_t attr;
  } cases[] = {{100, 100, 1}, {160, 130, 1}, {110, 160, 1}, {130, 160, 0}, {130, 130, 0}, {80, 180, 1}};
  for (const Case& c : cases) EXPECT_EQ(*m_scene->GetTileAttr(c.x, c.y), c.attr) << c.x << "," << c.y;
  // From south-west of the yard to the dummy's tile (2600 / 20 = 130): the
  // straight line meets the wall, the route goes through the gate.
  EXPECT_FALSE(m_scene->GetPathFind().LineClear(105, 175, 130, 130));
  TslPathPtr path = m_scene->GetPathFind().FindPath(105, 175, 130, 130, 60, 0, 0, 0xFF);
  ASSERT_FALSE(path.IsNull());
  EXPECT_EQ(path->m_reached, 1);
  EXPECT_EQ(path->Last()->x, 130);
  EXPECT_EQ(path->Last()->y, 130);
  bool throughGate = false;
  // Where the segment that crosses the wall's row meets it (segments are
  // straight lines, so the crossing lies on the line between the corners).
  for (TslPathPoint* p = path->First(); p && p->pNext; p = p->pNext) {
    const TslPathPoint* q = p->pNext;
    if (p->y == q->y || (p->y - 160) * (q->y - 160) > 0) continue;
    const int x = p->x + (160 - p->y) * (q->x - p->x) / (q->y - p->y);
    throughGate = x >= 126 && x <= 134;
  }
  EXPECT_TRUE(throughGate);
  // Into the walled yard from the west there is no straight way.
  EXPECT_FALSE(m_scene->GetPathFind().LineClear(90, 130, 130, 130));
}

// Creatures are placed at the walk height and the ground is drawn at the
// surface height: over the hill, the rocky slope and the flat ground alike
// the two agree, so that a figure (standing or lying dead) is not sunk into
// the ground it is drawn on.
TEST_F(SampleSceneTest, TheWalkHeightIsTheDrawnGroundsHeightEverywhere) {
  int checked = 0;
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 2; ++col)
      for (float y = 10; y < 5120; y += 130)
        for (float x = 10; x < 5120; x += 130) {
          const EvVector3 point(col * 5120 + x, row * 5120 + y, 3000);
          float walk = 0, surface = 0;
          ASSERT_TRUE(Block(col, row)->GetGroundHeight(point, &walk, nullptr, nullptr, false));
          ASSERT_TRUE(Block(col, row)->GetSurfaceHeight(point, &surface, nullptr, nullptr));
          EXPECT_NEAR(walk, surface, 0.01f) << "block " << col << "," << row << " at " << point.x << "," << point.y;
          ++checked;
          if (HasFailure()) return;
        }
  EXPECT_GT(checked, 6000);
}

TEST_F(SampleSceneTest, HeightsColoursLayersAndWaterAreThoseDescribed) {
  float h = 0;
  // The slope of block (1, 0): bytes 12 to 60 over vertices 0 to 128; vertex
  // 64 has 12 + 48 * 64 / 128 = 36, height 288.
  ASSERT_TRUE(Block(1, 0)->GetSurfaceHeight(EvVector3(5120 + 64 * 40, 1000, 3000), &h, nullptr, nullptr));
  EXPECT_NEAR(h, 288.0f, 0.01f);
  // Flat ground elsewhere: byte 12, height 96.
  ASSERT_TRUE(Block(0, 1)->GetSurfaceHeight(EvVector3(1000, 5120 + 1000, 3000), &h, nullptr, nullptr));
  EXPECT_NEAR(h, 96.0f, 0.01f);
  EXPECT_EQ(Block(0, 0)->Vertex(0, 0).colourA, 0xFF9AA07Au);
  EXPECT_EQ(Block(1, 1)->Vertex(10, 64).colourA, 0xFF707070u);  // the road's tint
  EXPECT_EQ(Block(0, 0)->m_layerIds[0], 1u);
  EXPECT_EQ(Block(0, 0)->m_layerIds[1], 2u);
  EXPECT_EQ(Block(0, 0)->Vertex(40, 90).weight[1], 180);
  EXPECT_EQ(Block(0, 0)->Vertex(0, 0).weight[1], 0);
  EXPECT_EQ(Block(0, 1)->Cell(5, 5).waterId, 1);
  EXPECT_EQ(Block(0, 1)->Cell(6, 6).waterHeight, 14);
  EXPECT_EQ(Block(0, 1)->Cell(7, 7).waterId, 0);
  // The walls' shadows fall east of them, along the foot of the yard's east
  // wall; the yard's open ground lies in the sun.
  EXPECT_EQ(Block(0, 0)->ShadowPlane(0)[300 * 512 + 325], 96);
  EXPECT_EQ(Block(0, 0)->ShadowPlane(0)[300 * 512 + 300], 0);
  EXPECT_EQ(Block(0, 0)->ShadowPlane(0)[240 * 512 + 240], 0);
}

TEST_F(SampleSceneTest, TheDummyAndTheLampsStandWhereTheyWerePlaced) {
  const TslObjEntry* dummy = m_scene->GetCatalog().GetEntries()[0];
  int dummies = 0;
  for (const auto& kv : Block(0, 0)->GetObjMgr().GetObjects()) {
    if (kv.second->GetKind() != TslObject::KIND_ACTOR) continue;
    TslObjModel* m = static_cast<TslObjModel*>(kv.second);
    // The yard's wall stands in this block too.
    if (m->GetEntry() && m->GetEntry()->m_file == "yard_wall") continue;
    EXPECT_EQ(m->GetModelId(), static_cast<uint32_t>(dummy->m_idx));
    EXPECT_EQ(m->GetEntry(), dummy);
    EXPECT_EQ(m->GetPosition().x, 2600.0f);
    EXPECT_EQ(m->GetPosition().z, 96.0f);
    // Turned 45 degrees about Z.
    EXPECT_NEAR(m->GetMatrix().m[1], std::sin(3.14159265f / 4), 1e-5f);
    EXPECT_EQ(kv.first >> 24, 1u);  // block number 1
    ++dummies;
  }
  EXPECT_EQ(dummies, 1);
  // The training dummy stands in cell (8, 8) of its block: 2600 / 320,
  // inside the yard's wall.
  ASSERT_EQ(Block(0, 0)->Cell(8, 8).objects.size(), 1u);
  int lamps = 0, lights = 0;
  for (const auto& kv : Block(1, 1)->GetObjMgr().GetObjects()) {
    lamps += kv.second->GetKind() == TslObject::KIND_ACTOR;
    if (kv.second->GetKind() == TslObject::KIND_LIGHT) {
      ++lights;
      EXPECT_EQ(static_cast<TslObjLight*>(kv.second)->m_desc.range, 600.0f);
      EXPECT_EQ(kv.second->GetPosition().x, 5120.0f + 2560.0f);
    }
  }
  EXPECT_EQ(lamps, 3);
  EXPECT_EQ(lights, 1);
}

// The yard's wall as a player sees it: lengths end to end along all four
// sides of the walk-blocked square, open only at the gate, each standing on
// the ground along its whole length (its foot buried, its top well above).
TEST_F(SampleSceneTest, TheYardIsWalledRoundButForItsGateAndEveryLengthStandsOnTheGround) {
  const float kLength = 100, kHeight = 70, kNear = 2010, kFar = 3210;
  int north = 0, south = 0, west = 0, east = 0;
  for (const auto& kv : Block(0, 0)->GetObjMgr().GetObjects()) {
    if (kv.second->GetKind() != TslObject::KIND_ACTOR) continue;
    TslObjModel* m = static_cast<TslObjModel*>(kv.second);
    if (!m->GetEntry() || m->GetEntry()->m_file != "yard_wall") continue;
    const EvVector3 at = m->GetPosition();
    // Turned 90 degrees, a length runs north-south.
    const bool turned = std::fabs(m->GetMatrix().m[1]) > 0.5f;
    if (!turned && at.y == kNear) ++north;
    if (!turned && at.y == kFar) ++south;
    if (turned && at.x == kNear) ++west;
    if (turned && at.x == kFar) ++east;
    // A south length keeps clear of the gate (tiles 125 to 135).
    if (!turned && at.y == kFar) {
      EXPECT_TRUE(at.x + kLength / 2 <= 2510 || at.x - kLength / 2 >= 2700) << at.x;
    }
    for (float along : {-kLength / 2, 0.0f, kLength / 2}) {
      const EvVector3 point = turned ? EvVector3(at.x, at.y + along, 3000) : EvVector3(at.x + along, at.y, 3000);
      float ground = 0;
      ASSERT_TRUE(Block(0, 0)->GetSurfaceHeight(point, &ground, nullptr, nullptr)) << point.x << "," << point.y;
      EXPECT_LE(at.z, ground + 0.5f) << "hangs above the ground at " << point.x << "," << point.y;
      EXPECT_GE(at.z + kHeight, ground + 30) << "sunk at " << point.x << "," << point.y;
    }
  }
  // 1200 a side: twelve lengths, and five either side of the gate.
  EXPECT_EQ(north, 12);
  EXPECT_EQ(west, 12);
  EXPECT_EQ(east, 12);
  EXPECT_EQ(south, 10);
}

// Every model the four blocks place (the yard's, the pond's, the slope's and
// the road's lamps) is found by the actor pool under the name it asks for
// first, so loading them writes no missing-file line.
TEST_F(SampleSceneTest, EveryModelTheSampleBlocksPlaceLoadsWithoutAMissingFileLine) {
  EvEngineActor actors;
  ev_base::EvIni ini;
  ASSERT_TRUE(actors.Init(ini));
  actors.AddSearchPath((std::string(EV_CLIENT_DIR) + "/packed/model/actor/").c_str(), EV_DATA_ACTOR);
  m_lines.clear();
  int models = 0, lamps = 0;
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 2; ++col)
      for (const auto& kv : Block(col, row)->GetObjMgr().GetObjects()) {
        if (kv.second->GetKind() != TslObject::KIND_ACTOR) continue;
        TslObjModel* m = static_cast<TslObjModel*>(kv.second);
        ASSERT_NE(m->GetEntry(), nullptr);
        EV_ObjectInst* inst = actors.CreateInstance(EV_DATA_ACTOR, m->GetEntry()->m_file.c_str());
        EXPECT_NE(inst, nullptr) << m->GetEntry()->m_file << " in block " << col << "," << row;
        if (inst) actors.DestroyInstance(inst);
        ++models;
        lamps += m->GetEntry()->m_file == "lamp";
      }
  EXPECT_GT(models, 4);
  EXPECT_EQ(lamps, 3);
  for (const std::string& line : m_lines) EXPECT_EQ(line.find("Can't find file"), std::string::npos) << line;
  actors.Shutdown();
}

}  // namespace
