// Weather groups: "weather.xml" written and read back, the defaults and
// repairs of reading, the weight of a point near a group's areas, blending
// over the scene's own light and fog, and files that are missing, malformed
// or full of hostile numbers.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "scene/tsl_weather.h"
#include "scene_test_support.h"

using namespace scenetest;

namespace {

class WeatherTest : public SceneTest {
 protected:
  // A "weather" document holding the given group elements.
  void WriteWeather(const std::string& groups) {
    evtest::WriteFileBytes("weather.xml", "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<weather>" + groups +
                                              "</weather>\n");
  }
  TslWeatherManager m_mgr;
};

void ExpectRgb(const float* got, float r, float g, float b) {
  EXPECT_FLOAT_EQ(got[0], r);
  EXPECT_FLOAT_EQ(got[1], g);
  EXPECT_FLOAT_EQ(got[2], b);
}

TEST_F(WeatherTest, AWrittenFileReadsBackEveryGroupAreaAndValue) {
  TslWeatherGroup* rain = m_mgr.AddGroup("rain");
  std::strcpy(rain->m_desc, "wet");
  rain->m_range = 250.5f;
  const float c[5][3] = {{51 / 255.f, 102 / 255.f, 153 / 255.f},
                         {1, 0, 128 / 255.f},
                         {7 / 255.f, 8 / 255.f, 9 / 255.f},
                         {0, 0, 0},
                         {200 / 255.f, 100 / 255.f, 50 / 255.f}};
  std::memcpy(rain->m_env, c[0], 12);
  std::memcpy(rain->m_sun, c[1], 12);
  std::memcpy(rain->m_envo, c[2], 12);
  std::memcpy(rain->m_suno, c[3], 12);
  std::memcpy(rain->m_fog, c[4], 12);
  rain->m_fogNear = 120.25f;
  rain->m_fogFar = 2500.0f;
  std::strcpy(rain->m_skyMaterial, "sky_rain");
  std::strcpy(rain->m_skyMovieActor, "cloud_move");
  rain->m_colors = 0;
  m_mgr.AddArea(rain, -100, -200, 300, 400);
  m_mgr.AddArea(rain, 1000, 1000, 1500.5f, 1100);
  m_mgr.AddGroup("dust");
  ASSERT_TRUE(m_mgr.SaveWeather("weather.xml"));
  EXPECT_FALSE(m_mgr.IsModified());

  TslWeatherManager back;
  ASSERT_TRUE(back.LoadWeather("weather.xml"));
  ASSERT_EQ(back.GetGroups().size(), 2u);
  const TslWeatherGroup* g = back.FindGroup("rain");
  ASSERT_NE(g, nullptr);
  EXPECT_STREQ(g->m_desc, "wet");
  EXPECT_FLOAT_EQ(g->m_range, 250.5f);
  ExpectRgb(g->m_env, c[0][0], c[0][1], c[0][2]);
  ExpectRgb(g->m_sun, c[1][0], c[1][1], c[1][2]);
  ExpectRgb(g->m_envo, c[2][0], c[2][1], c[2][2]);
  ExpectRgb(g->m_suno, c[3][0], c[3][1], c[3][2]);
  ExpectRgb(g->m_fog, c[4][0], c[4][1], c[4][2]);
  EXPECT_FLOAT_EQ(g->m_fogNear, 120.25f);
  EXPECT_FLOAT_EQ(g->m_fogFar, 2500.0f);
  EXPECT_STREQ(g->m_skyMaterial, "sky_rain");
  EXPECT_STREQ(g->m_skyMovieActor, "cloud_move");
  EXPECT_EQ(g->m_colors, 0);
  ASSERT_EQ(g->CountAreas(), 2);
  EXPECT_FLOAT_EQ(g->GetArea(1)->m_right, 1500.5f);
  EXPECT_FLOAT_EQ(g->GetArea(0)->m_top, -200.0f);
  EXPECT_EQ(g->GetArea(2), nullptr);
  EXPECT_EQ(back.GetGroups()[1]->m_colors, 1);
  EXPECT_EQ(back.GetGroups()[1]->CountAreas(), 0);
}

TEST_F(WeatherTest, TheFileWritesNumbersWithThreeDecimalsAndColoursAsOpaqueHex) {
  TslWeatherGroup* g = m_mgr.AddGroup("fog");
  g->m_env[0] = 1.0f, g->m_env[1] = 0.2f, g->m_env[2] = 0.0f;  // 255, 51, 0
  m_mgr.AddArea(g, 1, 2, 3, 4);
  ASSERT_TRUE(m_mgr.SaveWeather("weather.xml"));
  const std::string text = evtest::ReadFileBytes("weather.xml");
  for (const char* part : {"encoding=\"gb2312\"", "<weather GroupCnt=\"0x1\"", "name=\"fog\"", "range=\"100.000\"",
                           "env=\"0xFFFF3300\"", "sun=\"0xFF4C4C4C\"", "colors=\"true\"", "fornear=\"300.000\"",
                           "forfar=\"3000.000\"", "left=\"1.000\"", "bottom=\"4.000\""})
    EXPECT_NE(text.find(part), std::string::npos) << part << " in\n" << text;
}

struct ReadCase {
  const char* name;
  const char* group;
  float env[3];
  float envo[3];
  float area[4];
  const char* keptName;
  uint8_t colors;
};

class WeatherReadTest : public WeatherTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(WeatherReadTest, AGroupElementReadsWithItsDefaultsAndRepairs) {
  const ReadCase& c = GetParam();
  WriteWeather(c.group);
  ASSERT_TRUE(m_mgr.LoadWeather("weather.xml"));
  ASSERT_EQ(m_mgr.GetGroups().size(), 1u);
  const TslWeatherGroup* g = m_mgr.GetGroups()[0];
  EXPECT_STREQ(g->m_name, c.keptName);
  ExpectRgb(g->m_env, c.env[0], c.env[1], c.env[2]);
  ExpectRgb(g->m_envo, c.envo[0], c.envo[1], c.envo[2]);
  EXPECT_EQ(g->m_colors, c.colors);
  ASSERT_EQ(g->CountAreas(), 1);
  const TslWeatherArea* a = g->GetArea(0);
  EXPECT_FLOAT_EQ(a->m_left, c.area[0]);
  EXPECT_FLOAT_EQ(a->m_top, c.area[1]);
  EXPECT_FLOAT_EQ(a->m_right, c.area[2]);
  EXPECT_FLOAT_EQ(a->m_bottom, c.area[3]);
  EXPECT_EQ(a->m_pGroup, g);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WeatherReadTest,
    ::testing::Values(
        ReadCase{"noEnvoTakesEnv", "<group name=\"a\" env=\"0xFF336699\"><area left=\"1\" top=\"2\" right=\"3\" bottom=\"4\"/></group>",
                 {0.2f, 0.4f, 0.6f}, {0.2f, 0.4f, 0.6f}, {1, 2, 3, 4}, "a", 0},
        ReadCase{"envoWithoutEnvLeavesEnvBlack", "<group name=\"a\" envo=\"0x00FF0000\" colors=\"true\"><area/></group>",
                 {0, 0, 0}, {1, 0, 0}, {0, 0, 0, 0}, "a", 1},
        ReadCase{"swappedEdgesAreOrdered", "<group name=\"a\" colors=\"2\"><area left=\"30\" top=\"40\" right=\"-10\" bottom=\"-20\"/></group>",
                 {0, 0, 0}, {0, 0, 0}, {-10, -20, 30, 40}, "a", 1},
        ReadCase{"longNameIsCutTo27", "<group name=\"abcdefghijklmnopqrstuvwxyz0123\" colors=\"false\"><area right=\"5\"/></group>",
                 {0, 0, 0}, {0, 0, 0}, {0, 0, 5, 0}, "abcdefghijklmnopqrstuvwxyz0", 0}),
    [](const ::testing::TestParamInfo<ReadCase>& i) { return std::string(i.param.name); });

// Names and texts longer than their fields are cut whole characters at a
// time: a field never ends on the lead byte of a double-byte character, so
// the saved file still reads and keeps every group and area.
TEST_F(WeatherTest, CutTextsKeepWholeCharactersAndTheSavedFileReadsBack) {
  const std::string letters26(26, 'a');
  // 28 bytes whose 27th is the lead byte of "中".
  const std::string name = letters26 + "中";
  const std::string desc = std::string(98, 'd') + "文";
  const std::string sky = std::string(26, 's') + "天";
  WriteWeather("<group name=\"" + name + "\" desc=\"" + desc + "\" skyMaterial=\"" + sky +
               "\" skyMovieActor=\"" + sky + "\"><area left=\"1\" top=\"2\" right=\"3\" bottom=\"4\"/></group>"
               "<group name=\"second\"><area right=\"5\"/><area right=\"6\"/></group>");
  ASSERT_TRUE(m_mgr.LoadWeather("weather.xml"));
  ASSERT_EQ(m_mgr.GetGroups().size(), 2u);
  const TslWeatherGroup* g = m_mgr.GetGroups()[0];
  EXPECT_EQ(std::string(g->m_name), letters26);
  EXPECT_EQ(std::string(g->m_desc), std::string(98, 'd'));
  EXPECT_EQ(std::string(g->m_skyMaterial), std::string(26, 's'));
  EXPECT_EQ(std::string(g->m_skyMovieActor), std::string(26, 's'));
  // A group added by name is cut the same way; a character that fits stays.
  EXPECT_EQ(std::string(m_mgr.AddGroup(name.c_str())->m_name), letters26);
  const std::string fits = std::string(25, 'b') + "中";
  EXPECT_EQ(std::string(m_mgr.AddGroup((fits + "x").c_str())->m_name), fits);
  m_mgr.AddArea(m_mgr.GetGroups()[3], 7, 8, 9, 10);

  ASSERT_TRUE(m_mgr.SaveWeather("back.xml"));
  TslWeatherManager back;
  ASSERT_TRUE(back.LoadWeather("back.xml"));
  ASSERT_EQ(back.GetGroups().size(), 4u);
  const char* names[4] = {letters26.c_str(), "second", letters26.c_str(), fits.c_str()};
  const int areas[4] = {1, 2, 0, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(back.GetGroups()[size_t(i)]->m_name, names[i]) << i;
    EXPECT_EQ(back.GetGroups()[size_t(i)]->CountAreas(), areas[i]) << i;
  }
  EXPECT_EQ(std::string(back.GetGroups()[0]->m_skyMovieActor), std::string(26, 's'));
  EXPECT_FLOAT_EQ(back.GetGroups()[3]->GetArea(0)->m_bottom, 10.0f);
}

// A unique name is tested as it would be kept: whole characters only. Every
// candidate for a 28-byte name ending in a double-byte character keeps the 26
// letters before it, which a group holds already: none is free.
TEST_F(WeatherTest, UniqueNamesCompareWithTheNameAsItWouldBeKept) {
  const std::string base = std::string(26, 'c') + "中";
  EXPECT_EQ(std::string(m_mgr.AddGroup(base.c_str())->m_name), std::string(26, 'c'));
  char name[TslWeatherManager::UNIQUE_NAME_SIZE];
  std::snprintf(name, sizeof name, "%s", base.c_str());
  m_mgr.MakeUniqueName(name);
  EXPECT_STREQ(name, "----");
  // One character shorter, the candidates keep "中0" and then "中1".
  const std::string shorter = std::string(24, 'c') + "中";
  m_mgr.AddGroup((shorter + "0").c_str());
  std::snprintf(name, sizeof name, "%s", shorter.c_str());
  m_mgr.MakeUniqueName(name);
  EXPECT_EQ(std::string(name), shorter + "10");
}

TEST_F(WeatherTest, OnlyGroupAndAreaElementsAreRead) {
  WriteWeather("<note/><group name=\"a\"><area/><edge/><area left=\"1\"/></group><Group name=\"b\"/>");
  ASSERT_TRUE(m_mgr.LoadWeather("weather.xml"));
  ASSERT_EQ(m_mgr.GetGroups().size(), 1u);
  EXPECT_EQ(m_mgr.GetGroups()[0]->CountAreas(), 2);
  EXPECT_FLOAT_EQ(m_mgr.GetGroups()[0]->m_range, 0.0f);
  EXPECT_FLOAT_EQ(m_mgr.GetGroups()[0]->m_fogFar, 0.0f);
}

// Most scenes have no weather file: that is no news.
TEST_F(WeatherTest, AMissingFileLeavesNoGroupsAndSaysNothing) {
  m_mgr.AddGroup("old");
  m_lines.clear();
  EXPECT_TRUE(m_mgr.LoadWeather("no_such_weather.xml"));
  EXPECT_TRUE(m_mgr.GetGroups().empty());
  EXPECT_TRUE(m_lines.empty()) << m_lines.front();
}

TEST_F(WeatherTest, MalformedFilesAreLoggedAndKeepOnlyWhatWasWhole) {
  for (const char* text : {"<weather><group name=\"a\">", "<weather><group name=\"a\" range=></weather>", "",
                           "\xFF\xFE<", "<weather><group name=\"a\"><area left=\"1\"></group></weather>"}) {
    m_lines.clear();
    evtest::WriteFileBytes("weather.xml", text);
    EXPECT_TRUE(m_mgr.LoadWeather("weather.xml")) << text;
    EXPECT_TRUE(m_mgr.GetGroups().empty()) << text;
    EXPECT_TRUE(Logged("no weather from [weather.xml]")) << text;
  }
}

TEST_F(WeatherTest, HostileNumbersReadWithoutHarmAndWeighNothingOrOne) {
  WriteWeather(
      "<group name=\"a\" range=\"nan\" env=\"0xFFFFFFFFFFFFFF\" fornear=\"1e999\" forfar=\"-1e999\">"
      "<area left=\"nan\" top=\"-inf\" right=\"inf\" bottom=\"1e40\"/></group>"
      "<group name=\"b\" range=\"-5\"><area left=\"0\" top=\"0\" right=\"10\" bottom=\"10\"/></group>");
  ASSERT_TRUE(m_mgr.LoadWeather("weather.xml"));
  ASSERT_EQ(m_mgr.GetGroups().size(), 2u);
  for (const TslWeatherGroup* g : m_mgr.GetGroups())
    for (float x : {-1e30f, 0.0f, 5.0f, 20.0f}) {
      const float w = g->GetWeight(x, 5.0f);
      EXPECT_TRUE(w == 0.0f || w == 1.0f || (w > 0.0f && w < 1.0f)) << g->m_name << " at " << x;
    }
  // An edge that is no number never weighs a point above the inside.
  TslWeatherGroup* odd = m_mgr.AddGroup("c");
  m_mgr.AddArea(odd, 0, 0, std::nanf(""), 10);
  EXPECT_FLOAT_EQ(odd->GetWeight(5, 5), 1.0f);
  m_mgr.RemoveGroup("c");
  // A negative range fades nothing: only the inside counts.
  EXPECT_FLOAT_EQ(m_mgr.GetGroups()[1]->GetWeight(5, 5), 1.0f);
  EXPECT_FLOAT_EQ(m_mgr.GetGroups()[1]->GetWeight(11, 5), 0.0f);
  EXPECT_TRUE(m_mgr.SaveWeather("weather.xml"));
  TslWeatherManager back;
  EXPECT_TRUE(back.LoadWeather("weather.xml"));
  EXPECT_EQ(back.GetGroups().size(), 2u);
}

TEST_F(WeatherTest, SavingTwiceWithoutAChangeWritesOnlyTheFirstTime) {
  m_mgr.AddGroup("a");
  ASSERT_TRUE(m_mgr.SaveWeather("weather.xml"));
  ASSERT_EQ(std::remove("weather.xml"), 0);
  EXPECT_TRUE(m_mgr.SaveWeather("weather.xml"));
  EXPECT_EQ(evtest::ReadFileBytes("weather.xml"), "<missing>");
  m_mgr.AddArea(m_mgr.FindGroup("a"), 0, 0, 1, 1);
  EXPECT_TRUE(m_mgr.IsModified());
  EXPECT_TRUE(m_mgr.SaveWeather("weather.xml"));
  EXPECT_NE(evtest::ReadFileBytes("weather.xml"), "<missing>");
}

TEST_F(WeatherTest, ASaveThatCannotWriteFailsWithALineAndStaysModified) {
  m_mgr.AddGroup("a");
  EXPECT_FALSE(m_mgr.SaveWeather("no_such_dir/deeper/weather.xml"));
  EXPECT_TRUE(m_mgr.IsModified());
  EXPECT_TRUE(Logged("SaveWeather: cannot write"));
}

TEST_F(WeatherTest, LoadingReadsOnlyWhileModified) {
  WriteWeather("<group name=\"first\"/>");
  ASSERT_TRUE(m_mgr.LoadWeather("weather.xml"));
  ASSERT_NE(m_mgr.FindGroup("first"), nullptr);
  m_mgr.SetModified(false);
  WriteWeather("<group name=\"second\"/>");
  ASSERT_TRUE(m_mgr.LoadWeather("weather.xml"));
  EXPECT_NE(m_mgr.FindGroup("first"), nullptr);
  EXPECT_EQ(m_mgr.FindGroup("second"), nullptr);
}

TEST_F(WeatherTest, UniqueNamesTakeTheFirstFreeTwoDigitSuffix) {
  char name[TslWeatherManager::UNIQUE_NAME_SIZE] = "rain";
  m_mgr.AddGroup("rain");
  m_mgr.MakeUniqueName(name);
  EXPECT_STREQ(name, "rain01");
  m_mgr.AddGroup("rain01");
  std::strcpy(name, "rain");
  m_mgr.MakeUniqueName(name);
  EXPECT_STREQ(name, "rain02");
  EXPECT_EQ(m_mgr.FindGroup("Rain01"), nullptr);
}

TEST_F(WeatherTest, GroupsAndAreasAreRemovedByNameAndPosition) {
  TslWeatherGroup* g = m_mgr.AddGroup("a");
  m_mgr.AddArea(g, 0, 0, 1, 1);
  m_mgr.AddArea(g, 5, 5, 6, 6);
  m_mgr.SetModified(false);
  EXPECT_FALSE(m_mgr.RemoveArea("a", 2));
  EXPECT_FALSE(m_mgr.RemoveArea("b", 0));
  EXPECT_FALSE(m_mgr.IsModified());
  EXPECT_TRUE(m_mgr.RemoveArea("a", 0));
  EXPECT_TRUE(m_mgr.IsModified());
  ASSERT_EQ(g->CountAreas(), 1);
  EXPECT_FLOAT_EQ(g->GetArea(0)->m_left, 5.0f);
  EXPECT_FALSE(m_mgr.RemoveGroup("b"));
  EXPECT_TRUE(m_mgr.RemoveGroup("a"));
  EXPECT_TRUE(m_mgr.GetGroups().empty());
}

TEST_F(WeatherTest, BoundsHoldEveryAreaAndAreInvertedWithoutAreas) {
  float l, t, r, b;
  EXPECT_FALSE(m_mgr.GetGroupBounds("a", &l, &t, &r, &b));
  TslWeatherGroup* g = m_mgr.AddGroup("a");
  ASSERT_TRUE(m_mgr.GetGroupBounds("a", &l, &t, &r, &b));
  EXPECT_EQ((std::vector<float>{l, t, r, b}), (std::vector<float>{10, 10, -10, -10}));
  m_mgr.AddArea(g, 0, 0, 100, 50);
  m_mgr.AddArea(g, -20, 10, 40, 300);
  ASSERT_TRUE(m_mgr.GetGroupBounds("a", &l, &t, &r, &b));
  EXPECT_EQ((std::vector<float>{l, t, r, b}), (std::vector<float>{-20, 0, 100, 300}));
}

struct WeightCase {
  float x, y;
  float weight;
};

TEST_F(WeatherTest, AGroupWeighsOneInsideAndFadesOverItsRangeOutside) {
  TslWeatherGroup* g = m_mgr.AddGroup("a");
  g->m_range = 100.0f;
  m_mgr.AddArea(g, 0, 0, 1000, 500);
  m_mgr.AddArea(g, 2000, 0, 2100, 100);
  const WeightCase cases[] = {
      {500, 250, 1.0f},     // inside
      {1000, 500, 1.0f},    // on the corner
      {-30, 250, 0.7f},     // 30 to the left: (100 - 30) / 100
      {1030, 560, 0.4f},    // 30 right and 60 below: the larger decides
      {500, -100, 0.0f},    // on the grown border
      {-101, 250, 0.0f},    // beyond the range
      {1950, 50, 0.5f},     // 50 left of the second area, 950 right of the first
      {1500, 250, 0.0f},    // between them, out of both ranges
  };
  for (const WeightCase& c : cases) EXPECT_NEAR(g->GetWeight(c.x, c.y), c.weight, 1e-5f) << c.x << "," << c.y;
  EXPECT_EQ(m_mgr.AddGroup("empty")->GetWeight(0, 0), 0.0f);
}

TEST_F(WeatherTest, BlendingMixesEachGroupOverTheBaseByItsWeight) {
  const float sun[3] = {0.5f, 0.5f, 0.5f}, objAmb[3] = {0.1f, 0.2f, 0.3f}, objSun[3] = {1, 1, 1};
  const float fog[3] = {0, 0, 0};
  const uint32_t ambient = 0xFF8040C0u;  // 128, 64, 192
  TslWeatherGroup* a = m_mgr.AddGroup("a");
  a->m_range = 100.0f;
  m_mgr.AddArea(a, 0, 0, 100, 100);
  a->m_fogNear = 100.0f, a->m_fogFar = 1000.0f;
  a->m_sun[0] = 1.0f, a->m_sun[1] = 0.0f, a->m_sun[2] = 0.25f;
  TslWeatherGroup* b = m_mgr.AddGroup("b");
  b->m_range = 200.0f;
  m_mgr.AddArea(b, 150, 0, 300, 100);
  b->m_fogNear = 500.0f, b->m_fogFar = 5000.0f;
  b->m_env[0] = 1.0f, b->m_env[1] = 1.0f, b->m_env[2] = 1.0f;

  // Weight 1 gives the group exactly; weight 0 the base exactly.
  a->m_weight = 1.0f;
  a->m_pNext = nullptr;
  TslWeatherGroup* cur = m_mgr.Blend(ambient, sun, objAmb, objSun, fog, 300, 3000, a);
  ExpectRgb(cur->m_sun, 1.0f, 0.0f, 0.25f);
  ExpectRgb(cur->m_env, 0.3f, 0.3f, 0.3f);
  EXPECT_FLOAT_EQ(cur->m_fogFar, 1000.0f);
  a->m_weight = 0.0f;
  cur = m_mgr.Blend(ambient, sun, objAmb, objSun, fog, 300, 3000, a);
  ExpectRgb(cur->m_env, 128 / 255.f, 64 / 255.f, 192 / 255.f);
  ExpectRgb(cur->m_envo, 0.1f, 0.2f, 0.3f);
  EXPECT_FLOAT_EQ(cur->m_fogNear, 300.0f);

  // At (120, 50): 20 right of a (weight 0.8), 30 left of b (weight 0.85).
  a->m_weight = a->GetWeight(120, 50);
  b->m_weight = b->GetWeight(120, 50);
  ASSERT_NEAR(a->m_weight, 0.8f, 1e-6f);
  ASSERT_NEAR(b->m_weight, 0.85f, 1e-6f);
  b->m_pNext = a;  // the stronger first
  a->m_pNext = nullptr;
  cur = m_mgr.Blend(ambient, sun, objAmb, objSun, fog, 300, 3000, b);
  // fog near: 300 -> b: 500*.85 + 300*.15 = 470 -> a: 100*.8 + 470*.2 = 174
  EXPECT_NEAR(cur->m_fogNear, 174.0f, 1e-3f);
  // fog far: 3000 -> 5000*.85 + 3000*.15 = 4700 -> 1000*.8 + 4700*.2 = 1740
  EXPECT_NEAR(cur->m_fogFar, 1740.0f, 1e-2f);
  // env red: 128/255 -> 1*.85 + (128/255)*.15 -> 0.3*.8 + that*.2
  const float red = 0.3f * 0.8f + (0.85f + 128 / 255.f * 0.15f) * 0.2f;
  EXPECT_NEAR(cur->m_env[0], red, 1e-5f);
  // sun green: 0.5 -> b 0.3*.85 + 0.5*.15 = 0.33 -> a 0*.8 + 0.33*.2 = 0.066
  EXPECT_NEAR(cur->m_sun[1], 0.066f, 1e-5f);
}

TEST_F(WeatherTest, AChainThatLoopsStopsAfterEveryGroupHadItsTurn) {
  TslWeatherGroup* a = m_mgr.AddGroup("a");
  a->m_weight = 0.5f;
  a->m_pNext = a;
  const float v[3] = {0, 0, 0};
  TslWeatherGroup* cur = m_mgr.Blend(0xFF000000u, v, v, v, v, 0, 0, a);
  // Two turns at most (one group, one more step): 0.3 * (1 - 0.5^k).
  EXPECT_GE(cur->m_sun[0], 0.15f - 1e-6f);
  EXPECT_LE(cur->m_sun[0], 0.225f + 1e-6f);
}

struct MixCase {
  uint32_t control;
  uint32_t want;
};

TEST(TslColorMixTest, EachModeMixesTheModifierByItsFactorAndClamps) {
  const uint8_t base[3] = {100, 200, 50};
  const uint32_t full = 63u << 24, third = 21u << 24;  // factors 1 and 1/3
  const MixCase cases[] = {
      {full | 0x00102030u, 0xFF000000u | (50 + 0x10) << 16 | (200 + 0x20) << 8 | (100 + 0x30)},
      {full | 0x00FFFFFFu, 0xFFFFFFFFu},                                               // add clamps
      {(1u << 30) | full | 0x00FF0A14u, 0xFF000000u | 0 << 16 | 190 << 8 | 80},         // subtract clamps
      {(2u << 30) | third | 0x00000096u, 0xFF000000u | 33 << 16 | 133 << 8 | 116},       // lerp, truncated
      {(3u << 30) | 0x00123456u, 0xFF123456u},                                         // replace
      {0x00FFFFFFu, 0xFF32C864u},                                                       // factor 0 keeps base
  };
  // Row 4 by hand: 100*(2/3) + 150/3 = 116.6 -> 116; 200*(2/3) = 133.3 -> 133;
  // 50*(2/3) = 33.3 -> 33. Row 6: 50, 200, 100 as c2 c1 c0.
  for (const MixCase& c : cases) EXPECT_EQ(TslColorMix::Mix(base, c.control), c.want) << std::hex << c.control;
}

}  // namespace
