// The sky's actors through a started actor engine: the sky actor "_sky" made
// on creation, the movie actor playing its "effect" pose in a loop, removed
// by an empty name and made again after the sky lets go of its device; the
// sky actor drawn around the camera without writing depth.
#include "actor/ev_material.h"
#include "actor/ev_material_instance.h"
#include "actor/ev_skin.h"
#include "actor/ev_skin_instance.h"
#include "base/math/ev_camera.h"
#include "scene/tsl_env_skybox.h"
#include "scene_record_device.h"
#include "sdk/actor/actor_test_support.h"

using namespace actortest;

namespace {

class SkyActorTest : public ActorEngineTest {
 protected:
  void SetUp() override {
    ActorEngineTest::SetUp();
    ::mkdir("m", 0755);
    m_engine->AddSearchPath("m/", EV_DATA_ACTOR);
    EV_Actor sky;
    FillSimpleActor(sky, 2);
    WriteBytes("m/_sky.koa", ActorFileBytes(sky));
    EV_Actor cloud;
    FillSimpleActor(cloud, 4);
    SPose effect;
    effect.m_name = "effect";
    effect.m_first = 1;
    effect.m_last = 3;
    cloud.m_poses.Set("effect", effect);
    cloud.Build();
    WriteBytes("m/cloud.koa", ActorFileBytes(cloud));
  }
};

TEST_F(SkyActorTest, CreatingMakesTheSkyActorAndTheMovieActorLoopsItsEffectPose) {
  TslEnvSkyBox sky;
  sky.Create();
  ASSERT_NE(sky.GetSkyInstance(), nullptr);
  EXPECT_NE(sky.GetBand(), nullptr);
  sky.SetMovieActor("cloud");
  EV_ActorInstance* movie = sky.GetMovieInstance();
  ASSERT_NE(movie, nullptr);
  ASSERT_NE(movie->GetCurrentPose(), nullptr);
  EXPECT_EQ(movie->GetCurrentPose()->m_name, "effect");
  EXPECT_TRUE(movie->IsLooping());
  sky.SetMovieActor("cloud");  // the same name: kept
  EXPECT_EQ(sky.GetMovieInstance(), movie);
  sky.SetMovieActor("");
  EXPECT_EQ(sky.GetMovieInstance(), nullptr);
}

TEST_F(SkyActorTest, AfterReleaseTheSameMovieActorIsMadeAgain) {
  TslEnvSkyBox sky;
  sky.Create();
  sky.SetMovieActor("cloud");
  ASSERT_NE(sky.GetMovieInstance(), nullptr);
  sky.Release();
  EXPECT_EQ(sky.GetSkyInstance(), nullptr);
  EXPECT_EQ(sky.GetMovieInstance(), nullptr);
  sky.Create();
  // The weather names the same movie every frame; it must come back.
  sky.SetMovieActor("cloud");
  EXPECT_NE(sky.GetMovieInstance(), nullptr);
}

TEST_F(SkyActorTest, ASkyActorWithoutASkinCannotTakeAMaterial) {
  TslEnvSkyBox sky;
  sky.Create();
  ASSERT_NE(sky.GetSkyInstance(), nullptr);
  std::string thrown;
  try {
    sky.SetMaterial("sky_day");
  } catch (const char* text) {
    thrown = text;
  }
  EXPECT_NE(thrown.find("Assert: pSkinInstance"), std::string::npos) << thrown;
  EXPECT_FALSE(sky.SetMaterial(""));
}

// A sky actor with one skin: a quad overhead with an opaque and a blended
// material.
void WriteSkyWithSkin() {
  EV_Actor sky;
  FillSimpleActor(sky, 1);
  EV_VaSkin* s = new EV_VaSkin();
  s->m_kind = EV_OBJKIND_EMBEDDED;
  s->m_skinName = "dome";
  const float corners[4][2] = {{-100, -100}, {100, -100}, {-100, 100}, {100, 100}};
  for (const auto& c : corners) s->m_baseVertices.push_back({EvVector3(c[0], c[1], 500), EvVector3(0, 0, -1), 0, 0});
  s->m_sections.push_back({"day", "", {0, 1, 2}});
  s->m_sections.push_back({"haze", "", {1, 3, 2}});
  s->m_pMaterialLibrary = new EV_MaterialLib();
  EV_MtlStandard* day = new EV_MtlStandard();
  day->m_materialName = "day";
  s->m_pMaterialLibrary->Add(day);
  EV_MtlBlend* haze = new EV_MtlBlend();
  haze->m_materialName = "haze";
  s->m_pMaterialLibrary->Add(haze);
  sky.m_skins.push_back(s);
  WriteBytes("m/_sky.koa", ActorFileBytes(sky));
}

std::vector<EV_Material*> SkyMaterials(EV_ActorInstance* sky) {
  std::vector<EV_Material*> out;
  for (EV_ObjectInst* inst : sky->GetSkins())
    if (EV_SkinInstance* skin = dynamic_cast<EV_SkinInstance*>(inst))
      if (skin->GetMaterials())
        for (EV_MtlInstance* m : skin->GetMaterials()->m_instances)
          if (m && m->m_pMaterial) out.push_back(m->m_pMaterial);
  return out;
}

TEST_F(SkyActorTest, TheSkyActorIsDrawnAroundTheCameraWithoutWritingDepth) {
  WriteSkyWithSkin();
  scenetest::SceneRecordDevice device;
  TslEnvSkyBox sky;
  ev_base::EvCamera camera;
  camera.SetProjection(0.8f, 4.0f / 3.0f, 10.0f, 8000.0f);
  camera.LookAt(EvVector3(1200, 3400, 150), EvVector3(1300, 3400, 250), EvVector3(0, 0, 1));
  device.SetRenderState(ev_graph::EVGRS_DEPTH_WRITE, 1);
  device.SetRenderState(ev_graph::EVGRS_LIGHTING, 1);
  sky.Draw(&camera, &device);
  ASSERT_NE(sky.GetSkyInstance(), nullptr);
  const std::vector<EV_Material*> materials = SkyMaterials(sky.GetSkyInstance());
  ASSERT_EQ(materials.size(), 2u);
  for (EV_Material* m : materials) EXPECT_TRUE(m->m_bNoDepthWrite) << m->m_materialName;
  ASSERT_FALSE(device.draws.empty()) << "the sky actor drew";
  for (const scenetest::IndexedDraw& d : device.draws) {
    // Placed at the camera's x and y, on the ground plane.
    EXPECT_FLOAT_EQ(d.world.m[12], 1200.0f);
    EXPECT_FLOAT_EQ(d.world.m[13], 3400.0f);
    EXPECT_FLOAT_EQ(d.world.m[14], 0.0f);
  }
  EXPECT_EQ(device.GetRenderState(ev_graph::EVGRS_DEPTH_WRITE), 1u) << "depth writes restored";
  EXPECT_EQ(device.GetRenderState(ev_graph::EVGRS_LIGHTING), 1u) << "lighting restored";
  EXPECT_FLOAT_EQ(sky.GetSkyInstance()->GetAlphaFactor(), 1.0f);

  // A half-faded sky hands its opacity on; a hidden one draws nothing and
  // leaves the actor's opacity as it was.
  sky.SetOpacity(0.5f);
  sky.Draw(&camera, &device);
  const float half = sky.GetSkyInstance()->GetAlphaFactor();
  EXPECT_FLOAT_EQ(half, 0.5f);
  const size_t before = device.draws.size();
  sky.SetOpacity(-0.0f);
  sky.Draw(&camera, &device);
  EXPECT_EQ(device.draws.size(), before);
  EXPECT_FLOAT_EQ(sky.GetSkyInstance()->GetAlphaFactor(), half);
  sky.Release();
}

TEST_F(SkyActorTest, TheSameSkyMaterialTwiceChangesNothingTheSecondTime) {
  WriteSkyWithSkin();
  TslEnvSkyBox sky;
  sky.Create();
  ASSERT_NE(sky.GetSkyInstance(), nullptr);
  // No pooled library of the name: the skin keeps its own materials.
  EXPECT_TRUE(sky.SetMaterial("_sky_mtl"));
  EXPECT_EQ(sky.GetMaterialName(), "_sky_mtl");
  EXPECT_EQ(SkyMaterials(sky.GetSkyInstance()).size(), 2u);
  EXPECT_FALSE(sky.SetMaterial("_sky_mtl"));
  EXPECT_FALSE(sky.SetMaterial(""));
  EXPECT_EQ(sky.GetMaterialName(), "_sky_mtl");
}

}  // namespace
