// The scene graph with its water, weather, plants and skies: the water list
// stored in the scene file after the terrain textures and read back byte for
// byte, "weather.xml" and "plant.xml" read and written with the scene, and the
// lighting and skies at the viewer blended from the weather groups around it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "scene/tsl_env_skybox.h"
#include "scene/tsl_plant.h"
#include "scene/tsl_scene_doc.h"
#include "scene/tsl_water_manager.h"
#include "scene/tsl_weather.h"
#include "scene_test_support.h"

namespace tsl_scene_env_test {

using namespace scenetest;

namespace {

void PutF32(Bytes& b, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  PutU32(b, u);
}
void PutText(Bytes& b, const std::string& text) {
  PutU32(b, static_cast<uint32_t>(text.size()));
  b.insert(b.end(), text.begin(), text.end());
}

// The body of a chunk of a scene file: magic, then chunks of id, size, body.
Bytes ChunkBody(const Bytes& file, uint16_t id) {
  size_t at = 4;
  while (at + 6 <= file.size()) {
    const uint16_t got = uint16_t(file[at] | file[at + 1] << 8);
    uint32_t size = 0;
    for (int i = 0; i < 4; ++i) size |= uint32_t(file[at + 2 + i]) << (8 * i);
    at += 6;
    if (at + size > file.size()) break;
    if (got == id) return Bytes(file.begin() + long(at), file.begin() + long(at + size));
    at += size;
  }
  return Bytes();
}

class SceneEnvTest : public SceneTest {
 protected:
  TslSceneGraph* Graph() { return static_cast<TslSceneGraph*>(MakeScene(1, 1, 0, 0, true)); }
  TslSceneGraph* Fresh() {
    TslSceneGraph* g = new TslSceneGraph();
    g->Init(nullptr);
    m_own.push_back(g);
    return g;
  }
  bool Load(TslSceneGraph* g, const char* file) {
    TslSceneDoc* doc = g->CreateDoc();
    const bool ok = doc->LoadSceneFile(file, false, false);
    delete doc;
    return ok;
  }
};

TEST_F(SceneEnvTest, TheWaterListFollowsTheTerrainTexturesAndReadsBackByteForByte) {
  TslSceneGraph* scene = Graph();
  scene->SetVersion(1537);
  scene->SetFileName("water.scn");
  TslWaterTexture* w = scene->GetWaterManager().UseWater(3);
  w->m_name = "lake";
  w->m_file = "water\\lake.bmp";
  w->m_alpha = 200;
  TslWaterManager::SetSpeed(w, 0.5f, 0.25f);
  ASSERT_TRUE(scene->Save("water.scn"));
  const Bytes first = FileBytes("water.scn");

  // Terrain list: version 1, no records, next id 1. Water list: version 5,
  // one record: id 3, name, two files, four values, scale, 3 x 3 transform,
  // alpha, the two speed words.
  Bytes expected;
  expected.push_back(1);
  PutU32(expected, 0);
  PutU32(expected, 1);
  expected.push_back(5);
  PutU32(expected, 1);
  expected.push_back(3);
  PutText(expected, "lake");
  PutText(expected, "water\\lake.bmp");
  PutText(expected, "");
  for (int32_t v : {0, -1, -1, 0}) PutU32(expected, static_cast<uint32_t>(v));
  PutF32(expected, 20.0f);
  for (float f : {0.02f, 0.0f, 0.0f, 0.0f, 0.02f, 0.0f, 0.0f, 0.0f, 1.0f}) PutF32(expected, f);
  expected.push_back(200);
  PutF32(expected, 0.5f);
  PutF32(expected, 0.25f);
  EXPECT_EQ(ChunkBody(first, 0x0102), expected);

  TslSceneGraph* again = Fresh();
  ASSERT_TRUE(Load(again, "water.scn"));
  TslWaterManager& back = again->GetWaterManager();
  for (uint8_t id = 1; id < TslWaterManager::MAX_WATER; ++id) EXPECT_EQ(back.IsInUse(id), id == 3) << int(id);
  EXPECT_EQ(back.GetWater(3)->m_name, "lake");
  EXPECT_EQ(back.GetWater(3)->m_alpha, 200);
  EXPECT_FLOAT_EQ(TslWaterManager::GetSpeed(back.GetWater(3), 1), 0.25f);
  ASSERT_TRUE(again->Save("water.scn"));
  EXPECT_EQ(FileBytes("water.scn"), first);
}

TEST_F(SceneEnvTest, AWaterIdPastTheTableFailsTheLoadWithALogLine) {
  TslSceneGraph* scene = Graph();
  scene->SetVersion(1537);
  scene->GetWaterManager().UseWater(3)->m_name = "lake";
  ASSERT_TRUE(scene->Save("water.scn"));
  Bytes file = FileBytes("water.scn");
  // The id byte follows the terrain list (9 bytes) and the water list's
  // version and count (5 bytes) in the texture chunk.
  const Bytes textures = ChunkBody(file, 0x0102);
  ASSERT_FALSE(textures.empty());
  const size_t chunkAt = size_t(std::search(file.begin(), file.end(), textures.begin(), textures.end()) - file.begin());
  ASSERT_EQ(file[chunkAt + 14], 3);
  file[chunkAt + 14] = 25;
  evtest::WriteFileBytes("hostile.scn", std::string(file.begin(), file.end()));

  TslSceneGraph* again = Fresh();
  m_lines.clear();
  EXPECT_FALSE(Load(again, "hostile.scn"));
  EXPECT_TRUE(Logged("water id 25 is out of range"));
  for (uint8_t id = 1; id < TslWaterManager::MAX_WATER; ++id) EXPECT_FALSE(again->GetWaterManager().IsInUse(id));
}

TEST_F(SceneEnvTest, WeatherAndPlantFilesAreReadWithTheSceneAndWrittenWithIt) {
  TslSceneGraph* scene = Graph();
  scene->SetVersion(1537);
  TslWeatherGroup* rain = scene->GetWeatherManager().AddGroup("rain");
  scene->GetWeatherManager().AddArea(rain, 10, 20, 30, 40);
  const int32_t grass = scene->GetPlantManager().AddGroup("grass");
  scene->GetPlantManager().AddItem(grass, 7)->m_density = 3;
  ASSERT_TRUE(scene->Save("env.scn"));
  EXPECT_FALSE(scene->GetWeatherManager().IsModified());

  TslSceneGraph* again = Fresh();
  ASSERT_TRUE(Load(again, "env.scn"));
  const TslWeatherGroup* back = again->GetWeatherManager().FindGroup("rain");
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->CountAreas(), 1);
  EXPECT_FLOAT_EQ(back->GetArea(0)->m_right, 30.0f);
  TslPlantGroup* plants = again->GetPlantManager().FindGroup("grass");
  ASSERT_NE(plants, nullptr);
  ASSERT_NE(again->GetPlantManager().FindItem(plants->m_index, 7), nullptr);
  EXPECT_EQ(again->GetPlantManager().FindItem(plants->m_index, 7)->m_density, 3);

  // A change made after loading is written by the next save of the scene.
  again->GetWeatherManager().AddGroup("snow");
  again->GetPlantManager().AddGroup("reed");
  ASSERT_TRUE(again->Save("env.scn"));
  TslSceneGraph* third = Fresh();
  ASSERT_TRUE(Load(third, "env.scn"));
  EXPECT_EQ(third->GetWeatherManager().GetGroups().size(), 2u);
  EXPECT_NE(third->GetPlantManager().FindGroup("reed"), nullptr);
}

TEST_F(SceneEnvTest, ASceneWithoutWeatherOrPlantFilesLoadsWithNoGroups) {
  TslSceneGraph* scene = Graph();
  scene->SetVersion(1537);
  ASSERT_TRUE(scene->Save("bare.scn"));
  std::remove("weather.xml");
  std::remove("plant.xml");
  TslSceneGraph* again = Fresh();
  EXPECT_TRUE(Load(again, "bare.scn"));
  EXPECT_TRUE(again->GetWeatherManager().GetGroups().empty());
  EXPECT_EQ(again->GetPlantManager().CountGroups(), 0);
}

class WeatherBlendTest : public SceneEnvTest {
 protected:
  void SetUp() override {
    SceneEnvTest::SetUp();
    m_scene = Graph();
    // The viewer's block keeps the areas that reach it.
    LoadEmpty(m_scene, 0, 0);
    // The scene's own light: black ambients, white terrain sun, black object
    // sun, black fog from 300 to 3000.
    m_scene->m_dwSceneAmbient = 0xFF000000;
    m_scene->m_dwSceneObjectAmbient = 0xFF000000;
    m_scene->m_dwFogColor = 0;
    for (int i = 0; i < 3; ++i) {
      m_scene->m_sceneSun[i] = 1.0f;
      m_scene->m_sceneObjectSun[i] = 0.0f;
    }
  }
  // A group over the square (0, 0)-(200, 200) with a fade border of 100.
  TslWeatherGroup* Dusk() {
    TslWeatherGroup* g = m_scene->GetWeatherManager().AddGroup("dusk");
    g->m_range = 100.0f;
    const float env[3] = {1.0f, 0.5f, 0.25f};
    for (int i = 0; i < 3; ++i) {
      g->m_env[i] = g->m_envo[i] = env[i];
      g->m_sun[i] = 0.5f;
      g->m_suno[i] = 1.0f;
    }
    std::strcpy(g->m_skyMovieActor, "dusk_clouds");
    m_scene->GetWeatherManager().AddArea(g, 0, 0, 200, 200);
    m_scene->RefreshWeatherAreas();
    return g;
  }
  TslSceneGraph* m_scene = nullptr;
};

TEST_F(WeatherBlendTest, TheViewerNearAnAreaGetsTheGroupsLightByItsWeight) {
  Dusk();
  struct Case {
    float x, y;
    float weight;  // by hand: 1 inside, (100 - d) / 100 at d outside
  } cases[] = {
      {100, 100, 1.0f},   // inside
      {250, 100, 0.5f},   // 50 right of the area
      {100, 275, 0.25f},  // 75 below it
      {400, 100, 0.0f},   // beyond the border
  };
  for (const Case& c : cases) {
    m_scene->UpdateEnvironment(EvVector3(c.x, c.y, 0));
    const float w = c.weight;
    // Each value is group * w + base * (1 - w); ambients are packed to bytes
    // by truncation.
    const uint32_t expected = 0xFF000000u | uint32_t(255.0f * w) << 16 | uint32_t(127.5f * w) << 8 |
                              uint32_t(63.75f * w);
    EXPECT_EQ(m_scene->m_dwTerrainAmbient, expected) << c.x << "," << c.y;
    EXPECT_EQ(m_scene->m_dwObjectAmbient, expected) << c.x << "," << c.y;
    for (int i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(m_scene->m_terrainSun[i], 0.5f * w + 1.0f * (1 - w)) << c.x;
      EXPECT_FLOAT_EQ(m_scene->m_objectSun[i], w) << c.x;
    }
    // One group: the main sky shows it at its weight, the second sky the
    // default material with the rest; none: the main sky alone.
    TslEnvSkyBox* main = m_scene->GetSky(0);
    TslEnvSkyBox* second = m_scene->GetSky(1);
    ASSERT_NE(main, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_FLOAT_EQ(main->GetOpacity(), w > 0 ? w : 1.0f) << c.x;
    EXPECT_FLOAT_EQ(second->GetOpacity(), w > 0 ? 1.0f - w : 0.0f) << c.x;
    EXPECT_EQ(main->GetMovieActorName(), w > 0 ? "dusk_clouds" : "") << c.x;
    EXPECT_EQ(second->GetMovieActorName(), "") << c.x;
  }
}

TEST_F(WeatherBlendTest, TwoGroupsShareTheSkiesByTheirWeights) {
  Dusk();
  TslWeatherGroup* storm = m_scene->GetWeatherManager().AddGroup("storm");
  storm->m_range = 100.0f;
  std::strcpy(storm->m_skyMovieActor, "storm_clouds");
  m_scene->GetWeatherManager().AddArea(storm, 250, 0, 400, 200);
  m_scene->RefreshWeatherAreas();
  // At (240, 100): 40 right of dusk (weight 0.6), 10 left of storm (0.9).
  m_scene->UpdateEnvironment(EvVector3(240, 100, 0));
  EXPECT_FLOAT_EQ(m_scene->GetSky(0)->GetOpacity(), 0.9f / 1.5f);
  EXPECT_FLOAT_EQ(m_scene->GetSky(1)->GetOpacity(), 1.0f - 0.9f / 1.5f);
  EXPECT_EQ(m_scene->GetSky(0)->GetMovieActorName(), "storm_clouds");
  EXPECT_EQ(m_scene->GetSky(1)->GetMovieActorName(), "dusk_clouds");
  // Blended in list order: dusk at 0.6 over the base, then storm at 0.9.
  const float dusk = 1.0f * 0.6f;
  EXPECT_EQ(m_scene->m_dwTerrainAmbient >> 16 & 0xFF, uint32_t(255.0f * (0.3f * 0.9f + dusk * 0.1f)));
}

TEST_F(WeatherBlendTest, EachBlockKeepsTheAreasThatReachItsSquare) {
  TslSceneGraph* scene = static_cast<TslSceneGraph*>(MakeScene(2, 1, 0, 0, true));
  TslBlockGraph* left = static_cast<TslBlockGraph*>(LoadEmpty(scene, 0, 0));
  TslBlockGraph* right = static_cast<TslBlockGraph*>(LoadEmpty(scene, 1, 0));
  TslWeatherManager& weather = scene->GetWeatherManager();
  TslWeatherGroup* g = weather.AddGroup("mist");
  g->m_range = 100.0f;
  struct Case {
    float l, r;  // x extent; y spans 0..100
    bool inLeft, inRight;
  } cases[] = {
      {100, 200, true, false},     // deep in the left block
      {5000, 5019, true, false},   // its range ends 1 short of the right block
      {5000, 5020, true, true},    // its range touches the right block's edge
      {5221, 5300, false, true},   // 1 beyond the left block's edge with range
      {5220, 5300, true, true},    // touching the left block's edge
      {20000, 20100, false, false},
  };
  for (const Case& c : cases) weather.AddArea(g, c.l, 0, c.r, 100);
  scene->RefreshWeatherAreas();
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    TslWeatherArea* a = g->GetArea(static_cast<int>(i));
    const auto& la = left->GetWeatherAreas();
    const auto& ra = right->GetWeatherAreas();
    EXPECT_EQ(std::find(la.begin(), la.end(), a) != la.end(), cases[i].inLeft) << i;
    EXPECT_EQ(std::find(ra.begin(), ra.end(), a) != ra.end(), cases[i].inRight) << i;
  }
  // Removing an area lists the rest again: no block keeps the deleted one.
  ASSERT_TRUE(weather.RemoveArea("mist", 2));
  EXPECT_EQ(left->GetWeatherAreas().size(), 3u);
  EXPECT_EQ(right->GetWeatherAreas().size(), 2u);
  weather.RemoveAll();
  EXPECT_TRUE(left->GetWeatherAreas().empty());
  EXPECT_TRUE(right->GetWeatherAreas().empty());
}

TEST_F(WeatherBlendTest, TheGroupsAtAPointComeFromItsBlocksAreasWithTheLastAreasWeight) {
  TslWeatherGroup* dusk = Dusk();
  TslWeatherManager& weather = m_scene->GetWeatherManager();
  // A second area of the same group, listed after the first.
  weather.AddArea(dusk, 300, 0, 400, 200);
  // A thin strip: a point far to its side but level with it is as far as
  // its horizontal distance, not as near as the strip's long edges.
  TslWeatherGroup* strip = weather.AddGroup("strip");
  strip->m_range = 500.0f;
  weather.AddArea(strip, 1000, 1000, 1010, 1100);
  m_scene->RefreshWeatherAreas();
  struct Case {
    float x, y;
    float dusk, strip;  // -1: not in the chain
  } cases[] = {
      {100, 100, 1.0f, -1},     // the first area alone reaches it
      {250, 100, 0.5f, -1},     // 50 from both: the second area's 0.5
      {290, 100, 0.9f, -1},     // 90 from the first (0.1), 10 from the second: last wins
      {210, 100, 0.1f, -1},     // 10 from the first (0.9), 90 from the second (0.1): last wins
      {600, 1050, -1, 0.2f},    // 400 left of the strip, level with it
      {1005, 650, -1, 0.3f},    // 350 above it
      {1005, 1050.7f, -1, 1.0f},
  };
  for (const Case& c : cases) {
    float gotDusk = -1, gotStrip = -1;
    int n = 0;
    for (TslWeatherGroup* g = m_scene->GetWeatherAreasAt(c.x, c.y); g && n < 10; g = g->m_pNext, ++n) {
      if (g == dusk) gotDusk = g->m_weight;
      if (g == strip) gotStrip = g->m_weight;
    }
    EXPECT_NEAR(gotDusk, c.dusk, 1e-5f) << c.x << "," << c.y;
    EXPECT_NEAR(gotStrip, c.strip, 1e-5f) << c.x << "," << c.y;
  }
  // Outside every loaded block there is no weather.
  EXPECT_EQ(m_scene->GetWeatherAreasAt(-100, 100), nullptr);
  EXPECT_EQ(m_scene->GetWeatherAreasAt(6000, 100), nullptr);
}

TEST_F(WeatherBlendTest, WithTheWeatherSwitchOffTheScenesOwnLightHolds) {
  Dusk();
  m_scene->m_bWeather = 0;
  m_scene->UpdateEnvironment(EvVector3(100, 100, 0));
  EXPECT_EQ(m_scene->m_dwTerrainAmbient, 0xFF000000u);
  EXPECT_FLOAT_EQ(m_scene->m_terrainSun[0], 1.0f);
  EXPECT_FLOAT_EQ(m_scene->m_objectSun[0], 0.0f);
}

TEST_F(WeatherBlendTest, TheSkiesLiveFromSetUpToClose) {
  EXPECT_NE(m_scene->GetSky(0), nullptr);
  EXPECT_EQ(m_scene->GetSky(0)->GetTextureName(), "sky\\sky_fog");
  EXPECT_FLOAT_EQ(m_scene->GetSky(0)->GetOpacity(), 1.0f);
  EXPECT_FLOAT_EQ(m_scene->GetSky(1)->GetOpacity(), 0.0f);
  EXPECT_EQ(m_scene->GetWeatherManager().GetGraph(), m_scene);
  m_scene->Close();
  EXPECT_EQ(m_scene->GetSky(0), nullptr);
  EXPECT_EQ(m_scene->GetSky(1), nullptr);
}

}  // namespace

}  // namespace tsl_scene_env_test
