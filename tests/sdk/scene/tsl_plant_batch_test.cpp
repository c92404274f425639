#include <algorithm>
// Near plants of a shared catalogue entry merged into one draw: the first
// skin of the entry's instance copied once per plant, placed by each plant's
// matrix, its first section's indices shifted by the vertices before it and
// its colours carrying each plant's draw alpha; drawn on a recording device.
#include <sys/stat.h>

#include <cmath>
#include <vector>

#include "actor/actor_sys.h"
#include "actor/ev_material.h"
#include "actor/ev_skin.h"
#include "base/core/ev_clock.h"
#include "scene/tsl_obj_actor.h"
#include "scene/tsl_obj_catalog.h"
#include "scene/tsl_plant_batch.h"
#include "scene_record_device.h"
#include "scene_model_support.h"
#include "sdk/actor/actor_test_support.h"

using namespace scenetest;

namespace {

// The bush's skin: a 10 x 10 quad standing in the x-z plane, two triangles.
const EvVector3 kCorners[4] = {EvVector3(-5, 0, 0), EvVector3(5, 0, 0), EvVector3(-5, 0, 10), EvVector3(5, 0, 10)};
const std::vector<uint16_t> kSection = {0, 1, 2, 1, 3, 2};

class PlantBatchTest : public ModelSceneTest<> {
 protected:
  void SetUp() override {
    ModelSceneTest::SetUp();
    m_scene->SetShadow(false);
    m_scene->m_bTerrain = 0;  // only the objects draw
  }

  // An actor file whose only skin is the bush quad, with vertex colours when
  // given.
  void WriteBush(const char* file, const std::vector<uint32_t>& colours) {
    EV_Actor bush;
    actortest::FillSimpleActor(bush, 1);
    EV_VaSkin* s = StillSkin("leaves", kSection, false);
    const float uv[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    for (int i = 0; i < 4; ++i) s->m_baseVertices.push_back({kCorners[i], EvVector3(0, -1, 0), uv[i][0], uv[i][1]});
    s->m_colours = colours;
    bush.m_skins.push_back(s);
    actortest::WriteBytes(std::string("m/") + file, actortest::ActorFileBytes(bush));
  }

  TslObjEntry* SharedEntry(const char* name) {
    TslObjEntry* entry = m_scene->GetCatalog().AddEntry(0, name, name);
    EXPECT_NE(entry, nullptr);
    entry->m_shared = 1;
    return entry;
  }

  // A plant turned by `angle` about z and standing at (x, y), in the cell
  // under it.
  TslObjModel* Plant(TslObjEntry* entry, float x, float y, float angle) {
    TslObjModel* model = new TslObjModel();
    m_objects.push_back(model);
    model->SetScene(m_scene);
    EvMatrix4& m = model->GetMatrix();
    m.SetIdentity();
    // Row vectors: x' = x cos + y (-sin)... the rows are the turned axes.
    m.m[0] = std::cos(angle);
    m.m[1] = std::sin(angle);
    m.m[4] = -std::sin(angle);
    m.m[5] = std::cos(angle);
    model->SetPosition(x, y, 0.0f);
    EXPECT_TRUE(model->SetModelId(static_cast<uint32_t>(entry->m_idx)));
    m_block->Cell(static_cast<int>(x / 320), static_cast<int>(y / 320)).objects.push_back(model);
    return model;
  }

};

TEST_F(PlantBatchTest, WithoutBatchingEachPlantOfASharedEntryDrawsTheOwnersInstanceWhereItStands) {
  WriteBush("bush.koa", {});
  TslObjEntry* bush = SharedEntry("bush");
  const float xs[3] = {1000, 1040, 990};
  std::vector<TslObjModel*> plants;
  for (float x : xs) plants.push_back(Plant(bush, x, 1000, 0.0f));
  ASSERT_EQ(bush->m_pInstanceOwner, plants[0]);
  ASSERT_EQ(plants[1]->GetInstance(), nullptr);
  m_scene->m_bPlantOpt = 0;
  m_scene->UpdateViewer(EvVector3(1000, 1000, 0));
  SceneRecordDevice device;
  ASSERT_TRUE(m_scene->Render(nullptr, &device, 2));
  ASSERT_EQ(device.draws.size(), 3u) << "one draw per plant";
  std::vector<float> drawnAt;
  for (const IndexedDraw& d : device.draws) drawnAt.push_back(d.world.m[12]);
  std::sort(drawnAt.begin(), drawnAt.end());
  EXPECT_FLOAT_EQ(drawnAt[0], 990.0f);
  EXPECT_FLOAT_EQ(drawnAt[1], 1000.0f);
  EXPECT_FLOAT_EQ(drawnAt[2], 1040.0f);
  // The owner's instance stands where its own plant does again.
  EXPECT_FLOAT_EQ(plants[0]->GetInstance()->GetWorldMatrix().row[3].x, 1000.0f);
  // The plants go before the scene does: the frame lets go of them first.
  m_scene->ClearFrameLists();
}

TEST_F(PlantBatchTest, NearPlantsOfASharedEntryDrawInOneCallWithTheSkinCopiedOncePerPlant) {
  WriteBush("bush.koa", {});
  TslObjEntry* bush = SharedEntry("bush");
  struct Case {
    float x, y, angle;
  } cases[] = {{1000, 1000, 0.0f}, {1040, 1010, 1.5707963f}, {990, 1050, 3.1415927f}, {1020, 960, 0.5f}};
  std::vector<TslObjModel*> plants;
  for (const Case& c : cases) plants.push_back(Plant(bush, c.x, c.y, c.angle));
  m_scene->m_bPlantOpt = 1;
  m_scene->UpdateViewer(EvVector3(1000, 1000, 0));
  SceneRecordDevice device;
  ASSERT_TRUE(m_scene->Render(nullptr, &device, 2));
  ASSERT_EQ(m_scene->GetPlantBatch().size(), plants.size()) << "every plant is near and batched";

  ASSERT_EQ(device.draws.size(), 1u) << "one draw for all near plants";
  const IndexedDraw& d = device.draws[0];
  const int n = static_cast<int>(plants.size());
  EXPECT_EQ(d.format, TslPlantBatch::FORMAT);
  EXPECT_EQ(SceneRecordDevice::Stride(d.format), 36);
  EXPECT_EQ(d.vertexCount, 4 * n);
  ASSERT_EQ(d.indices.size(), kSection.size() * n);
  EXPECT_EQ(d.primitives, 2 * n);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(d.world.m[i], i % 5 == 0 ? 1.0f : 0.0f) << "identity world";
  for (int p = 0; p < n; ++p) {
    for (size_t k = 0; k < kSection.size(); ++k)
      EXPECT_EQ(d.indices[p * kSection.size() + k], kSection[k] + 4 * p) << "plant " << p;
    const float c = std::cos(cases[p].angle), s = std::sin(cases[p].angle);
    for (int v = 0; v < 4; ++v) {
      const int at = 4 * p + v;
      // x' = x cos - z*0 ...: a corner (x, 0, z) turned about z and moved.
      EXPECT_NEAR(d.Float(at, 36, 0), kCorners[v].x * c + cases[p].x, 1e-3f) << p << "/" << v;
      EXPECT_NEAR(d.Float(at, 36, 1), kCorners[v].x * s + cases[p].y, 1e-3f) << p << "/" << v;
      EXPECT_NEAR(d.Float(at, 36, 2), kCorners[v].z, 1e-3f);
      // The normal (0, -1, 0) turned: (sin, -cos, 0).
      EXPECT_NEAR(d.Float(at, 36, 3), s, 1e-5f);
      EXPECT_NEAR(d.Float(at, 36, 4), -c, 1e-5f);
      // No skin colours: white, with the full draw alpha.
      EXPECT_EQ(d.Word(at, 36, 6), 0xFFFFFFFFu);
    }
  }
}

TEST_F(PlantBatchTest, SkinColoursKeepTheirRgbAndTakeThePlantsDrawAlpha) {
  const std::vector<uint32_t> colours = {0xFF102030u, 0x80405060u, 0xFFA0B0C0u, 0x00FFFFFFu};
  WriteBush("tinted.koa", colours);
  TslObjEntry* tinted = SharedEntry("tinted");
  TslObjModel* whole = Plant(tinted, 1000, 1000, 0.0f);
  TslObjModel* faded = Plant(tinted, 1010, 1000, 0.0f);
  ASSERT_TRUE(whole->Load());
  ASSERT_NE(whole->GetDrawable(), nullptr);
  ASSERT_TRUE(faded->GetDrawable() || faded->Load());
  whole->m_byDistanceAlpha = 100;
  whole->m_byAlphaCap = 100;
  faded->m_byDistanceAlpha = 40;  // draw alpha 0.4: A = 102
  faded->m_byAlphaCap = 100;
  TslPlantMesh mesh;
  ASSERT_TRUE(TslPlantBatch::BuildNear({whole, faded}, mesh));
  ASSERT_EQ(mesh.plants, 2);
  ASSERT_EQ(mesh.vertices.size(), 8u);
  const uint32_t a = static_cast<uint32_t>(std::lround(0.4 * 255));
  for (int v = 0; v < 4; ++v) {
    EXPECT_EQ(mesh.vertices[v].colour, colours[v]) << v;
    EXPECT_EQ(mesh.vertices[4 + v].colour, colours[v] & ((a << 24) | 0xFFFFFFu)) << v;
  }
  // A plant switched to its far picture is not part of the near mesh.
  faded->m_bFar = 1;
  ASSERT_TRUE(TslPlantBatch::BuildNear({whole, faded}, mesh));
  EXPECT_EQ(mesh.plants, 1);
  EXPECT_EQ(mesh.vertices.size(), 4u);
}

// The batch of one shared entry as the scene hands it over: far pictures in
// one draw of quads, near plants in one draw of the merged skin.
TEST_F(PlantBatchTest, DrawBatchDrawsFarPicturesAndNearPlantsOfAnEntryInOneCallEach) {
  WriteBush("bush.koa", {});
  TslObjEntry* bush = SharedEntry("bush");
  struct Case {
    float x, y;
    bool far;
  } cases[] = {{1000, 1000, false}, {1100, 1000, true}, {1010, 1040, false}, {1300, 1200, true},
               {990, 980, false}};
  std::vector<TslObjModel*> plants;
  int nearCount = 0, farCount = 0;
  for (const Case& c : cases) {
    TslObjModel* p = Plant(bush, c.x, c.y, 0.0f);
    ASSERT_NE(p->GetDrawInstance(), nullptr);
    p->m_bFar = c.far ? 1 : 0;
    (c.far ? farCount : nearCount) += 1;
    p->m_dwLastUsed = 0;
    plants.push_back(p);
  }
  SceneRecordDevice device;
  const uint32_t savedTick = EvNowTick;
  EvNowTick = 777;
  TslObjModel::DrawBatch(nullptr, &device, plants);
  EvNowTick = savedTick;
  ASSERT_EQ(device.draws.size(), 2u);
  const IndexedDraw& far = device.draws[0];
  const IndexedDraw& near = device.draws[1];
  EXPECT_NE(far.format, TslPlantBatch::FORMAT);
  EXPECT_EQ(far.vertexCount, 4 * farCount);
  EXPECT_EQ(far.indices.size(), 6u * farCount);
  EXPECT_EQ(near.format, TslPlantBatch::FORMAT);
  EXPECT_EQ(near.vertexCount, 4 * nearCount);
  EXPECT_EQ(near.indices.size(), kSection.size() * nearCount);
  // The far quads stand where their plants do, around the owner's box.
  const EvVector3 half = bush->m_pInstanceOwner->GetInstance()->GetBoundBox().m_half;
  const EvVector3 centre = bush->m_pInstanceOwner->GetInstance()->GetBoundBox().m_centre;
  const int stride = SceneRecordDevice::Stride(far.format);
  int q = 0;
  for (const Case& c : cases) {
    if (!c.far) continue;
    EXPECT_NEAR(far.Float(4 * q, stride, 0), c.x + centre.x - half.x, 1e-3f) << q;
    EXPECT_NEAR(far.Float(4 * q + 1, stride, 0), c.x + centre.x + half.x, 1e-3f) << q;
    ++q;
  }
  // Every plant of the batch counts as used.
  for (TslObjModel* p : plants) EXPECT_EQ(p->m_dwLastUsed, 777u);
  TslObjModel::DrawBatch(nullptr, nullptr, plants);
  TslObjModel::DrawBatch(nullptr, &device, {});
  EXPECT_EQ(device.draws.size(), 2u);
}

TEST_F(PlantBatchTest, PlantsWithoutGeometryGiveNoMeshAndNoDraw) {
  TslObjEntry* missing = SharedEntry("no_such_bush");
  TslObjModel* plant = Plant(missing, 1000, 1000, 0.0f);
  EXPECT_FALSE(plant->Load());
  TslPlantMesh mesh;
  EXPECT_FALSE(TslPlantBatch::BuildNear({plant}, mesh));
  EXPECT_FALSE(TslPlantBatch::BuildNear({}, mesh));
  EXPECT_FALSE(TslPlantBatch::BuildNear({nullptr}, mesh));
  SceneRecordDevice device;
  TslPlantBatch::DrawNear(nullptr, &device, {plant});
  TslPlantBatch::DrawNear(nullptr, nullptr, {plant});
  EXPECT_TRUE(device.draws.empty());
}

}  // namespace
