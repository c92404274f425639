// Scene models with real actor instances. Baking a model's lighting: the
// lights that reach its box and a quarter of the terrain colour under it
// give one colour per vertex, kept in the model and handed to the instance
// made again; a model without an instance is left alone. Focus occlusion:
// block models whose collision mesh stands between the focus object and the
// camera are drawn half see-through, and the scene hears of the nearest.
#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <string>

#include "actor/ev_material.h"
#include "actor/ev_skin.h"
#include "scene/tsl_obj.h"
#include "scene/tsl_obj_actor.h"
#include "scene/tsl_obj_catalog.h"
#include "scene_model_support.h"
#include "scene_record_device.h"
#include "sdk/actor/actor_test_support.h"

namespace tsl_scene_model_test {

using namespace scenetest;

namespace {

// Opens the focus occlusion to the test and records what it reports.
class ProbeScene : public TslSceneGraph {
 public:
  using TslSceneGraph::OccludeFocus;
  using TslSceneGraph::DrawObjects;
  void SetEye(const EvVector3& eye) { m_vCamera = eye; }
  void OnFocusOccluded(const EvVector3& position, const EvVector3& direction, float distance) override {
    ++m_reports;
    m_position = position;
    m_direction = direction;
    m_distance = distance;
  }
  int m_reports = 0;
  EvVector3 m_position, m_direction;
  float m_distance = 0;
};

class SceneModelTest : public ModelSceneTest<ProbeScene> {
 protected:
  void SetUp() override {
    ModelSceneTest::SetUp();
  }

  // A lit actor file holding one still skin of three vertices facing +z with
  // a white material (no emissive).
  void WriteLamp() {
    EV_Actor lamp;
    actortest::FillSimpleActor(lamp, 1);
    EV_VaSkin* s = StillSkin("a", {0, 1, 2}, true);
    for (int i = 0; i < 3; ++i) s->m_baseVertices.push_back({EvVector3(float(i), 0, 0), EvVector3(0, 0, 1), 0, 0});
    lamp.m_skins.push_back(s);
    actortest::WriteBytes("m/lamp.koa", actortest::ActorFileBytes(lamp));
  }

  // A wall of 100 x 100 in the model's x-z plane (y = 0), as the skin that
  // carries the collision mark.
  void WriteWall() {
    EV_Actor wall;
    actortest::FillSimpleActor(wall, 1);
    EV_VaSkin* s = StillSkin("hss_c", {0, 1, 2, 1, 3, 2}, false);
    const float corners[4][2] = {{-50, 0}, {50, 0}, {-50, 100}, {50, 100}};
    for (const auto& c : corners) s->m_baseVertices.push_back({EvVector3(c[0], 0, c[1]), EvVector3(0, -1, 0), 0, 0});
    wall.m_skins.push_back(s);
    actortest::WriteBytes("m/wall.koa", actortest::ActorFileBytes(wall));
  }

  TslObjModel* PlaceModel(float x, float y, const char* name = "lamp") {
    TslObjEntry*& entry = m_entries[name];
    if (!entry) entry = m_scene->GetCatalog().AddEntry(0, name, name);
    EXPECT_NE(entry, nullptr);
    TslObjModel* model = new TslObjModel();
    m_objects.push_back(model);
    model->SetScene(m_scene);
    model->GetMatrix().SetIdentity();
    model->SetPosition(x, y, 0.0f);
    EXPECT_TRUE(model->SetModelId(static_cast<uint32_t>(entry->m_idx)));
    return model;
  }

  // A light object standing in the cell under it.
  TslObjLight* PlaceLight(float x, float y, float z, uint32_t type, float range, float r, float g, float b) {
    TslObjLight* light = new TslObjLight();
    m_objects.push_back(light);
    light->SetScene(m_scene);
    light->GetMatrix().SetIdentity();
    light->SetPosition(x, y, z);
    light->m_desc.type = type;
    light->m_desc.position[0] = x;
    light->m_desc.position[1] = y;
    light->m_desc.position[2] = z;
    light->m_desc.direction[2] = -1.0f;
    light->m_desc.range = range;
    light->m_desc.colour[0] = r;
    light->m_desc.colour[1] = g;
    light->m_desc.colour[2] = b;
    m_block->Cell(int(x / 320), int(y / 320)).objects.push_back(light);
    return light;
  }

  std::map<std::string, TslObjEntry*> m_entries;
};

// value x 255 truncated, kept within 0..255.
uint32_t Channel(float v) {
  const int i = int(v * 255.0f);
  return uint32_t(i < 0 ? 0 : i > 255 ? 255 : i);
}

TEST_F(SceneModelTest, TheLightsReachingTheBoxAndAQuarterOfTheGroundColourLightEveryVertex) {
  WriteLamp();
  // Ground colour A red 128, green 64, blue 32 everywhere.
  for (int y = 0; y < TslBlockGraph::VERTS; ++y)
    for (int x = 0; x < TslBlockGraph::VERTS; ++x) m_block->Vertex(x, y).colourA = 0xFF804020u;
  TslObjModel* model = PlaceModel(1000.0f, 1000.0f);
  TslObjModel::BeginFrame();
  ASSERT_TRUE(model->Load());
  EV_ActorInstance* before = model->GetInstance();
  ASSERT_NE(before, nullptr);

  // Straight down from above the box; a point light out of reach (the box's
  // radius, sqrt(20^2 + 20^2 + 30^2) about 41, plus its range 10 is short of
  // 600) and a red point light in reach but too far for the skin's vertices
  // to get any (its range ends before them) must add nothing.
  PlaceLight(1000.0f, 1000.0f, 100.0f, 2, 200.0f, 0.5f, 0.25f, 1.0f);
  PlaceLight(1600.0f, 1000.0f, 30.0f, 0, 10.0f, 1.0f, 0.0f, 0.0f);
  PlaceLight(1000.0f, 1060.0f, 30.0f, 0, 30.0f, 1.0f, 0.0f, 0.0f);

  TslObjModel::BeginFrame();
  ASSERT_TRUE(m_scene->BakeModelLighting(model));
  // Ambient = ground colour / 255 x 0.25 times the material's ambient 1,
  // plus the light's colour on a normal facing it.
  const float ground[3] = {128.0f, 64.0f, 32.0f};
  const float light[3] = {0.5f, 0.25f, 1.0f};
  uint32_t want = 255u << 24;
  for (int k = 0; k < 3; ++k) want |= Channel(ground[k] / 255.0f * 0.25f + light[k]) << (16 - 8 * k);
  ASSERT_EQ(model->m_colours.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    char text[64];
    std::snprintf(text, sizeof text, "vertex %zu: got %08X want %08X", i, model->m_colours[i], want);
    EXPECT_EQ(model->m_colours[i], want) << text;
  }
  // Loaded again, so that the instance is made with the baked colours.
  EXPECT_NE(model->GetInstance(), nullptr);
  EXPECT_TRUE(model->IsActive());

  // Baking again gives the same list, not a longer one.
  TslObjModel::BeginFrame();
  ASSERT_TRUE(m_scene->BakeModelLighting(model));
  EXPECT_EQ(model->m_colours.size(), 3u);
}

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

// The object pass hands a model's own two light references to the slots
// after the light index and clears the slot after the last one set; it does
// not look for lights itself, so a model just put into the draw list (its
// first reference cleared) gets none, even with a light object in reach.
TEST_F(SceneModelTest, AModelLightsTheSlotsAfterTheLightIndexWithItsOwnReferencesOnly) {
  WriteLamp();
  TslObjModel* model = PlaceModel(1000.0f, 1000.0f);
  TslObjLight* nearLight = PlaceLight(1000.0f, 1000.0f, 100.0f, 0, 500.0f, 1.0f, 0.0f, 0.0f);
  TslObjLight* other = PlaceLight(1100.0f, 1000.0f, 100.0f, 0, 500.0f, 0.0f, 1.0f, 0.0f);
  m_scene->m_iLightIndex = 1;
  m_scene->m_objectSun[0] = 0.5f;
  TslObjModel::BeginFrame();
  m_scene->AddToDrawList(model->GetPosition(), model, false);
  ASSERT_TRUE(m_scene->IsInDrawList(model));
  EXPECT_EQ(model->m_pLightRefs[0], nullptr);

  LightRecordDevice device;
  m_scene->DrawObjects(nullptr, &device, 2);
  ASSERT_TRUE(device.lightSet[1]) << "the sun in the light index's slot";
  EXPECT_FLOAT_EQ(device.lights[1].color[0], 0.5f);
  ASSERT_TRUE(device.lightSet.count(2));
  EXPECT_FALSE(device.lightSet[2]) << "no reference: the next slot is cleared";
  EXPECT_FALSE(device.lightSet.count(3));
  EXPECT_EQ(model->m_pLightRefs[0], nullptr) << "the pass gathers no lights of its own";

  model->m_pLightRefs[0] = &nearLight->m_desc;
  model->m_pLightRefs[1] = &other->m_desc;
  device.lightSet.clear();
  m_scene->DrawObjects(nullptr, &device, 1);
  ASSERT_TRUE(device.lightSet[2]);
  EXPECT_FLOAT_EQ(device.lights[2].color[0], 1.0f);
  ASSERT_TRUE(device.lightSet[3]);
  EXPECT_FLOAT_EQ(device.lights[3].color[1], 1.0f);
  ASSERT_TRUE(device.lightSet.count(4));
  EXPECT_FALSE(device.lightSet[4]);

  // One reference: it, then the slot after it cleared.
  model->m_pLightRefs[0] = &other->m_desc;
  model->m_pLightRefs[1] = nullptr;
  device.lightSet.clear();
  m_scene->DrawObjects(nullptr, &device, 1);
  ASSERT_TRUE(device.lightSet[2]);
  EXPECT_FLOAT_EQ(device.lights[2].color[1], 1.0f);
  EXPECT_FALSE(device.lightSet[3]);
  m_scene->ClearFrameLists();
}

TEST_F(SceneModelTest, AModelWithoutAnInstanceIsNotBaked) {
  TslObjModel* model = PlaceModel(1000.0f, 1000.0f);
  model->m_colours = {1, 2, 3};
  EXPECT_FALSE(m_scene->BakeModelLighting(model));
  EXPECT_EQ(model->m_colours, (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_FALSE(m_scene->BakeModelLighting(nullptr));
}

TEST_F(SceneModelTest, BlockModelsBetweenTheFocusAndTheCameraTurnHalfSeeThrough) {
  WriteWall();
  // The camera looks along +y at the focus; walls stand across the line
  // between them, beside it, and behind the focus.
  m_scene->SetEye(EvVector3(0, -1000, 50));
  TslObjLight* focus = PlaceLight(0, 0, 50, 0, 10, 1, 1, 1);
  struct Case {
    const char* what;
    float x, y;
    uint8_t inBlock;
    uint8_t want;  // the cap after the walk, from 30
  } cases[] = {
      {"behind the focus", 0, 500, 1, 100},
      {"across the line at 300", 0, -300, 1, 50},
      {"across the line at 600", 0, -600, 1, 50},
      {"beside the line", 500, -200, 1, 100},
      {"across the line but not the block's", 0, -100, 0, 30},
  };
  TslObjModel::BeginFrame();
  std::vector<TslObjModel*> models;
  for (const Case& c : cases) {
    TslObjModel* m = PlaceModel(c.x, c.y, "wall");
    m->m_bInBlock = c.inBlock;
    m_scene->AddToDrawList(m->GetPosition(), m, false);
    ASSERT_NE(m->GetInstance(), nullptr) << c.what;
    ASSERT_NE(m->m_pSkinC, nullptr) << c.what << ": the wall's skin carries the collision mark";
    m->m_byAlphaCap = 30;
    models.push_back(m);
  }
  m_scene->AddToDrawList(focus->GetPosition(), focus, true);
  ASSERT_EQ(m_scene->GetFocusObject(), focus);

  // Switched off: nothing changes.
  m_scene->m_bFocusOcclusion = 0;
  m_scene->OccludeFocus();
  for (TslObjModel* m : models) EXPECT_EQ(m->m_byAlphaCap, 30);
  EXPECT_EQ(m_scene->m_reports, 0);

  m_scene->m_bFocusOcclusion = 1;
  m_scene->OccludeFocus();
  for (size_t i = 0; i < models.size(); ++i) EXPECT_EQ(models[i]->m_byAlphaCap, cases[i].want) << cases[i].what;
  // From the focus towards the camera, the nearest wall 300 away.
  ASSERT_EQ(m_scene->m_reports, 1);
  EXPECT_FLOAT_EQ(m_scene->m_position.y, 0.0f);
  EXPECT_FLOAT_EQ(m_scene->m_position.z, 50.0f);
  EXPECT_NEAR(m_scene->m_direction.y, -1.0f, 1e-6f);
  EXPECT_NEAR(m_scene->m_distance, 300.0f, 1e-3f);

  // With the walls moved aside, nobody is told and every block model is whole.
  for (TslObjModel* m : models) {
    m->m_byAlphaCap = 30;
    m->GetMatrix().m[12] += 1000.0f;
  }
  m_scene->OccludeFocus();
  EXPECT_EQ(m_scene->m_reports, 1);
  for (size_t i = 0; i < models.size(); ++i)
    EXPECT_EQ(models[i]->m_byAlphaCap, cases[i].inBlock ? 100 : 30) << cases[i].what;
  m_scene->ClearFrameLists();
}

}  // namespace

}  // namespace tsl_scene_model_test
