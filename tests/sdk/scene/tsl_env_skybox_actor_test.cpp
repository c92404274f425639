// The sky's actors through a started actor engine: the sky actor "_sky" made
// on creation, the movie actor playing its "effect" pose in a loop, removed
// by an empty name and made again after the sky lets go of its device.
#include "scene/tsl_env_skybox.h"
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

}  // namespace
