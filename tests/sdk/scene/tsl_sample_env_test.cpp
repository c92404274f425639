// The sample scene's weather and plants as the scene tool wrote them from
// client/scene_src/sample.env.
#include <string>

#include "scene/tsl_plant.h"
#include "scene/tsl_weather.h"
#include "scene_test_support.h"

using namespace scenetest;

namespace {

class SampleEnvTest : public SceneTest {
 protected:
  static std::string Path(const char* name) { return std::string(EV_CLIENT_DIR) + "/packed/scene/sample/" + name; }
};

TEST_F(SampleEnvTest, TheWeatherHasAHazeOverTheMeadowAndAMistOverThePond) {
  TslWeatherManager weather;
  ASSERT_TRUE(weather.LoadWeather(Path("weather.xml").c_str()));
  ASSERT_EQ(weather.GetGroups().size(), 2u);
  const TslWeatherGroup* mist = weather.FindGroup("pond_mist");
  ASSERT_NE(mist, nullptr);
  EXPECT_EQ(mist->CountAreas(), 2);
  EXPECT_FLOAT_EQ(mist->m_fogFar, 2500.0f);
  EXPECT_FLOAT_EQ(mist->m_fog[2], 0xD0 / 255.0f);
  // The middle of the meadow block is inside the haze; 200 past its east
  // edge, with a range of 400, the haze weighs a half.
  const TslWeatherGroup* haze = weather.FindGroup("meadow_haze");
  ASSERT_NE(haze, nullptr);
  EXPECT_FLOAT_EQ(haze->GetWeight(2560, 2560), 1.0f);
  EXPECT_FLOAT_EQ(haze->GetWeight(5320, 2560), 0.5f);
}

TEST_F(SampleEnvTest, ThePlantsPickTheRoadsideLamp) {
  TslPlantManager plants;
  ASSERT_TRUE(plants.LoadPlants(Path("plant.xml").c_str()));
  ASSERT_EQ(plants.CountGroups(), 2);
  const TslPlantGroup* road = plants.FindGroup("roadside");
  ASSERT_NE(road, nullptr);
  int32_t id = 0;
  float scale = 0;
  ASSERT_NE(plants.PickPlant(road->m_index, &id, &scale), nullptr);
  EXPECT_EQ(id, 2);
  EXPECT_GE(scale, 0.8f);
  EXPECT_LT(scale, 1.2f);
}

}  // namespace
