// Baked colours of scene models reaching their actor instances: baking gives
// one colour per vertex of the shown skins, the model is made again and its
// instance draws each skin with its part of them (a hidden skin takes none);
// colours a model brings from its block file are handed to the instance
// when it loads, and a list that no longer fits the model's skins is logged
// and left out of the drawing but kept in the model.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "actor/ev_material.h"
#include "actor/ev_skin.h"
#include "actor/ev_skin_instance.h"
#include "scene/tsl_obj.h"
#include "scene/tsl_obj_actor.h"
#include "scene/tsl_obj_catalog.h"
#include "scene_model_support.h"
#include "sdk/actor/actor_test_support.h"

using namespace scenetest;

namespace {

// value x 255 truncated, kept within 0..255.
uint32_t Channel(float v) {
  const int i = int(v * 255.0f);
  return uint32_t(i < 0 ? 0 : i > 255 ? 255 : i);
}

uint32_t Argb(const float rgb[3]) {
  return 0xFF000000u | Channel(rgb[0]) << 16 | Channel(rgb[1]) << 8 | Channel(rgb[2]);
}

class SceneModelColourTest : public ModelSceneTest<> {
 protected:
  void SetUp() override {
    ModelSceneTest::SetUp();
    WritePost();
    m_entry = m_scene->GetCatalog().AddEntry(0, "post", "post");
    ASSERT_NE(m_entry, nullptr);
  }

  // A still skin of n vertices with the given normal and a white material
  // (ambient and diffuse 1, no emissive).
  static EV_VaSkin* Strip(const char* name, int n, const EvVector3& normal, bool hidden) {
    EV_VaSkin* s = StillSkin(name, {0, 1, 2}, true);
    s->m_bHidden = hidden;
    for (int i = 0; i < n; ++i) s->m_baseVertices.push_back({EvVector3(float(i), 0, 0), normal, 0, 0});
    return s;
  }
  // A lit post: a top of three vertices facing up, a hidden helper of three,
  // and a side of three facing +x.
  void WritePost() {
    EV_Actor post;
    actortest::FillSimpleActor(post, 1);
    post.m_skins.push_back(Strip("top", 3, EvVector3(0, 0, 1), false));
    post.m_skins.push_back(Strip("helper", 3, EvVector3(0, 0, 1), true));
    post.m_skins.push_back(Strip("side", 3, EvVector3(1, 0, 0), false));
    actortest::WriteBytes("m/post.koa", actortest::ActorFileBytes(post));
  }
  TslObjModel* PlaceModel(float x, float y, const std::vector<uint32_t>& colours) {
    TslObjModel* model = new TslObjModel();
    m_objects.push_back(model);
    model->SetScene(m_scene);
    model->GetMatrix().SetIdentity();
    model->SetPosition(x, y, 0.0f);
    model->m_colours = colours;
    TslObjModel::BeginFrame();
    EXPECT_TRUE(model->SetModelId(static_cast<uint32_t>(m_entry->m_idx)));
    return model;
  }
  static const EV_SkinInstance* Skin(const TslObjModel* model, size_t i) {
    return dynamic_cast<const EV_SkinInstance*>(model->GetInstance()->GetSkins().at(i));
  }
  // The colours each skin of the model's instance draws with, skin by skin;
  // empty for a skin without colours.
  static std::vector<std::vector<uint32_t>> Drawn(const TslObjModel* model) {
    std::vector<std::vector<uint32_t>> out;
    for (size_t i = 0; i < model->GetInstance()->GetSkins().size(); ++i) {
      const EV_SkinInstance* s = Skin(model, i);
      std::vector<uint32_t> colours;
      if (s->HasVertexColours())
        for (size_t v = 0; v < s->GetVertices().size(); ++v)
          colours.push_back((*s->GetVertexColours())[s->GetFirstColour() + v]);
      out.push_back(colours);
    }
    return out;
  }

  TslObjEntry* m_entry = nullptr;
};

TEST_F(SceneModelColourTest, BakedColoursReachEachShownSkinOfTheInstanceMadeAgain) {
  // Ground colour A red 128, green 64, blue 32 everywhere; a light shining
  // straight down on the model.
  for (int y = 0; y < TslBlockGraph::VERTS; ++y)
    for (int x = 0; x < TslBlockGraph::VERTS; ++x) m_block->Vertex(x, y).colourA = 0xFF804020u;
  TslObjModel* model = PlaceModel(1000.0f, 1000.0f, {});
  ASSERT_NE(model->GetInstance(), nullptr);
  EXPECT_FALSE(Skin(model, 0)->HasVertexColours()) << "nothing baked yet";
  TslObjLight* light = new TslObjLight();
  m_objects.push_back(light);
  light->SetScene(m_scene);
  light->GetMatrix().SetIdentity();
  light->SetPosition(1000.0f, 1000.0f, 100.0f);
  light->m_desc.type = 2;
  light->m_desc.direction[2] = -1.0f;
  light->m_desc.range = 200.0f;
  const float sun[3] = {0.5f, 0.25f, 1.0f};
  for (int k = 0; k < 3; ++k) light->m_desc.colour[k] = sun[k];
  m_block->Cell(3, 3).objects.push_back(light);

  TslObjModel::BeginFrame();
  ASSERT_TRUE(m_scene->BakeModelLighting(model));
  ASSERT_NE(model->GetInstance(), nullptr);
  // The top faces the light: a quarter of the ground colour plus the light;
  // the side is lit sideways: the quarter of the ground colour alone.
  const float ground[3] = {128.0f, 64.0f, 32.0f};
  float top[3], side[3];
  for (int k = 0; k < 3; ++k) {
    side[k] = ground[k] / 255.0f * 0.25f;
    top[k] = side[k] + sun[k];
  }
  const uint32_t t = Argb(top), s = Argb(side);
  const std::vector<uint32_t> baked = {t, t, t, s, s, s};
  EXPECT_EQ(model->m_colours, baked);
  EXPECT_EQ(model->GetInstance()->GetVertexColors(), baked);
  const std::vector<std::vector<uint32_t>> want = {{t, t, t}, {}, {s, s, s}};
  EXPECT_EQ(Drawn(model), want);
  EXPECT_FALSE(Logged("SetVC Error"));
}

TEST_F(SceneModelColourTest, ColoursBroughtByTheModelAreDrawnAndAListThatNoLongerFitsIsLoggedAndKept) {
  const std::vector<uint32_t> fits = {1, 2, 3, 4, 5, 6};
  TslObjModel* a = PlaceModel(500.0f, 500.0f, fits);
  ASSERT_NE(a->GetInstance(), nullptr);
  EXPECT_EQ(Drawn(a), (std::vector<std::vector<uint32_t>>{{1, 2, 3}, {}, {4, 5, 6}}));

  // Nine colours: the hidden skin counted in, as a model file of another
  // version of the post might carry.
  const std::vector<uint32_t> stale = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  TslObjModel* b = PlaceModel(700.0f, 500.0f, stale);
  ASSERT_NE(b->GetInstance(), nullptr);
  std::string all;
  for (const std::string& line : m_lines) all += line;
  EXPECT_TRUE(Logged("SetVC Error: obj = post.koa,ver = 6,vc = 9")) << all;
  EXPECT_EQ(Drawn(b), (std::vector<std::vector<uint32_t>>{{}, {}, {}}));
  EXPECT_EQ(b->m_colours, stale);
}

}  // namespace
