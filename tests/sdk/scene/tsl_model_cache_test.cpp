// The model cache of the scene objects: marked skins found by name when a
// model loads, the per-frame load limit, and the sweep that unloads one stale
// model a frame once 200 or more are loaded.
#include <string>
#include <vector>

#include "actor/ev_actor_instance.h"
#include "actor/ev_skin.h"
#include "base/core/ev_clock.h"
#include "scene/tsl_obj_actor.h"
#include "scene/tsl_obj_catalog.h"
#include "scene_model_support.h"
#include "sdk/actor/actor_test_support.h"

using namespace scenetest;

namespace {

class ModelCacheTest : public ModelSceneTest<> {
 protected:
  void TearDown() override {
    TslObjModel::SetLoadLimit(12345678);
    EvNowTick = m_savedTick;
    ModelSceneTest::TearDown();
  }

  // An actor file whose skins are small quads with the given names.
  void WriteActor(const std::string& file, const std::vector<std::string>& skinNames) {
    EV_Actor actor;
    actortest::FillSimpleActor(actor, 1);
    for (const std::string& name : skinNames) {
      EV_VaSkin* s = StillSkin(name.c_str(), {0, 1, 2, 1, 3, 2}, false);
      const float corners[4][2] = {{-5, 0}, {5, 0}, {-5, 10}, {5, 10}};
      for (const auto& c : corners) s->m_baseVertices.push_back({EvVector3(c[0], 0, c[1]), EvVector3(0, -1, 0), 0, 0});
      actor.m_skins.push_back(s);
    }
    actortest::WriteBytes("m/" + file, actortest::ActorFileBytes(actor));
  }

  TslObjModel* Model(TslObjEntry* entry) {
    TslObjModel* model = new TslObjModel();
    m_objects.push_back(model);
    model->SetScene(m_scene);
    EXPECT_TRUE(model->SetModelId(static_cast<uint32_t>(entry->m_idx)));
    return model;
  }

  // The name of the skin behind one of a model's marks, "" for none.
  static std::string NameOf(const EV_ObjectInst* skin) {
    const EV_Skin* data = skin ? dynamic_cast<const EV_Skin*>(skin->GetData()) : nullptr;
    return data ? data->m_skinName : "";
  }

  const uint32_t m_savedTick = EvNowTick;
};

TEST_F(ModelCacheTest, MarkedSkinsAreTakenFromTheirNamesAndTheFirstOfAMarkWins) {
  struct Case {
    std::vector<std::string> skins;
    const char *h, *c, *w;
  } cases[] = {
      {{"hss_hcw"}, "hss_hcw", "hss_hcw", "hss_hcw"},
      {{"hss_cw"}, "", "hss_cw", "hss_cw"},
      {{"hss_w"}, "", "", "hss_w"},
      {{"walls"}, "", "", ""},
      {{"hss_wc"}, "", "", "hss_wc"},  // the letters count only in their order
      {{"body", "hss_c_first", "hss_c_second", "hss_hw"}, "hss_hw", "hss_c_first", "hss_hw"},
      {{"hss_w1", "hss_cw"}, "", "hss_cw", "hss_w1"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string file = "marks" + std::to_string(n++);
    WriteActor(file + ".koa", c.skins);
    TslObjEntry* entry = m_scene->GetCatalog().AddEntry(0, file.c_str(), file.c_str());
    TslObjModel* model = Model(entry);
    ASSERT_NE(model->GetInstance(), nullptr) << file;
    ASSERT_EQ(model->GetInstance()->GetSkins().size(), c.skins.size());
    EXPECT_EQ(NameOf(model->m_pSkinH), c.h) << file;
    EXPECT_EQ(NameOf(model->m_pSkinC), c.c) << file;
    EXPECT_EQ(NameOf(model->m_pSkinW), c.w) << file;
    model->Unload();
    EXPECT_EQ(model->m_pSkinH, nullptr);
    EXPECT_EQ(model->m_pSkinC, nullptr);
    EXPECT_EQ(model->m_pSkinW, nullptr);
  }
}

TEST_F(ModelCacheTest, ModelsBeyondTheFrameLimitReportSuccessAndLoadOnALaterFrame) {
  WriteActor("rock.koa", {"stone"});
  TslObjEntry* rock = m_scene->GetCatalog().AddEntry(0, "rock", "rock");
  TslObjModel::SetLoadLimit(2);
  TslObjModel::BeginFrame();
  std::vector<TslObjModel*> models;
  for (int i = 0; i < 3; ++i) models.push_back(Model(rock));
  EXPECT_NE(models[0]->GetInstance(), nullptr);
  EXPECT_NE(models[1]->GetInstance(), nullptr);
  EXPECT_EQ(models[2]->GetInstance(), nullptr);
  EXPECT_FALSE(models[2]->IsActive());
  EXPECT_TRUE(models[2]->Load()) << "the limit is no failure";
  EXPECT_EQ(models[2]->GetInstance(), nullptr);
  TslObjModel::BeginFrame();
  EXPECT_TRUE(models[2]->Load());
  EXPECT_NE(models[2]->GetInstance(), nullptr);
  EXPECT_TRUE(models[2]->IsActive());
}

TEST_F(ModelCacheTest, TheSweepStartsAtTwoHundredLoadedAndTakesTheFirstModelUnusedForMoreThanTwentySeconds) {
  ASSERT_EQ(TslObjModel::GetLoadedCount(), 0);
  WriteActor("rock.koa", {"stone"});
  TslObjEntry* rock = m_scene->GetCatalog().AddEntry(0, "rock", "rock");
  std::vector<TslObjModel*> models;
  for (int i = 0; i < 199; ++i) models.push_back(Model(rock));
  ASSERT_EQ(TslObjModel::GetLoadedCount(), 199);
  EvNowTick = 1000000;
  for (TslObjModel* m : models) m->m_dwLastUsed = 1;  // all long unused
  TslObjModel::UnloadOld();
  EXPECT_EQ(TslObjModel::GetLoadedCount(), 199) << "below 200 nothing goes";

  models.push_back(Model(rock));
  ASSERT_EQ(TslObjModel::GetLoadedCount(), 200);
  for (TslObjModel* m : models) m->m_dwLastUsed = EvNowTick;
  models[0]->m_dwLastUsed = 0;                 // never used: stays
  models[1]->m_dwLastUsed = EvNowTick - 20000;  // exactly 20 s: stays
  models[5]->m_dwLastUsed = EvNowTick - 20001;
  models[9]->m_dwLastUsed = EvNowTick - 50000;
  TslObjModel::UnloadOld();
  EXPECT_EQ(TslObjModel::GetLoadedCount(), 199);
  EXPECT_FALSE(models[5]->IsActive()) << "the first stale one in list order";
  EXPECT_EQ(models[5]->GetInstance(), nullptr);
  EXPECT_TRUE(models[9]->IsActive());
  EXPECT_TRUE(models[0]->IsActive());
  EXPECT_TRUE(models[1]->IsActive());
  TslObjModel::UnloadOld();
  EXPECT_TRUE(models[9]->IsActive()) << "back below 200";

  // Loaded again, the model goes to the end of the list; the next sweep
  // takes the other stale one.
  TslObjModel::BeginFrame();
  ASSERT_TRUE(models[5]->Load());
  ASSERT_EQ(TslObjModel::GetLoadedCount(), 200);
  models[5]->m_dwLastUsed = 1;
  TslObjModel::UnloadOld();
  EXPECT_FALSE(models[9]->IsActive());
  EXPECT_TRUE(models[5]->IsActive());
}

// Taking an entry out of the catalogue unloads the models that use it, with
// a line, and leaves them without the entry; other models stay loaded.
TEST_F(ModelCacheTest, RemovingAnEntryUnloadsItsModelsAndTheyLetGoOfIt) {
  WriteActor("rock.koa", {"stone"});
  TslObjCatalog& catalog = m_scene->GetCatalog();
  TslObjEntry* rock = catalog.AddEntry(0, "rock", "rock");
  TslObjEntry* boulder = catalog.AddEntry(0, "boulder", "rock");
  const int32_t rockIdx = rock->m_idx;
  TslObjModel* a = Model(rock);
  TslObjModel* b = Model(rock);
  TslObjModel* other = Model(boulder);
  TslObjModel* unloaded = new TslObjModel();  // names the entry, never loaded
  m_objects.push_back(unloaded);
  unloaded->SetScene(m_scene);
  TslObjModel::SetLoadLimit(0);
  unloaded->SetModelId(static_cast<uint32_t>(rockIdx));
  TslObjModel::SetLoadLimit(12345678);
  ASSERT_EQ(unloaded->GetEntry(), rock);
  ASSERT_EQ(TslObjModel::GetLoadedCount(), 3);
  m_lines.clear();
  ASSERT_TRUE(catalog.RemoveEntry(rockIdx));
  EXPECT_EQ(a->GetInstance(), nullptr);
  EXPECT_FALSE(a->IsActive());
  EXPECT_FALSE(b->IsActive());
  EXPECT_EQ(a->GetEntry(), nullptr);
  EXPECT_EQ(unloaded->GetEntry(), nullptr);
  EXPECT_TRUE(other->IsActive());
  EXPECT_EQ(other->GetEntry(), boulder);
  EXPECT_EQ(TslObjModel::GetLoadedCount(), 1);
  EXPECT_EQ(m_lines, (std::vector<std::string>{"Unload Type, CurrentCnt=1\n"}));
  // Without its entry the model cannot load again.
  TslObjModel::BeginFrame();
  EXPECT_FALSE(a->Load());
  // An idx no loaded model uses unloads nothing and says nothing.
  m_lines.clear();
  TslObjModel::UnloadType(999);
  EXPECT_TRUE(m_lines.empty());
  EXPECT_TRUE(other->IsActive());
}

}  // namespace
