// The sample scene's pictures where the scene looks them up: every file of
// its terrain texture list under "scene\texture\", the sky band
// "sky\sky_fog" and the "_sky" dome actor with its picture. The terrain
// pictures are noise that tiles: a picture's last column runs on into its
// first as smoothly as any two neighbouring columns do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "actor/ev_material.h"
#include "actor/ev_skin.h"
#include "base/core/ev_base.h"
#include "graph/evg_image.h"
#include "sdk/actor/actor_test_support.h"

namespace scene_pictures_test {

namespace {

const std::string kTextures = std::string(EV_CLIENT_DIR) + "/packed/texture/";

// The files named by the "texture ID NAME FILE [FILE2]" lines of the sample.
std::vector<std::string> TerrainFiles() {
  std::ifstream in(std::string(EV_CLIENT_DIR) + "/scene_src/sample.txt");
  std::vector<std::string> files;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line.substr(0, line.find('#')));
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.size() >= 4 && w[0] == "texture")
      for (size_t i = 3; i < w.size(); ++i) files.push_back(w[i]);
  }
  return files;
}

class ScenePicturesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\n", nullptr, nullptr)) << evBaseError; }
  void TearDown() override { evBaseExit(); }
  // Mean per-channel difference between two columns of a picture.
  static double ColumnDifference(EvImage& image, int a, int b) {
    double sum = 0;
    for (int y = 0; y < image.m_nHeight; ++y)
      for (int k = 0; k < 3; ++k)
        sum += std::fabs(double(image.GetPixels()[(size_t(y) * image.m_nWidth + a) * 4 + k]) -
                         double(image.GetPixels()[(size_t(y) * image.m_nWidth + b) * 4 + k]));
    return sum / (3.0 * image.m_nHeight);
  }
};

TEST_F(ScenePicturesTest, EveryTerrainTextureOfTheListIsThereAndTiles) {
  const std::vector<std::string> files = TerrainFiles();
  ASSERT_GE(files.size(), 4u) << "the sample names its terrain textures";
  for (const std::string& file : files) {
    EvImage image;
    const std::string path = kTextures + "scene/texture/" + file;
    ASSERT_TRUE(image.LoadFromFile(path.c_str())) << path;
    ASSERT_GE(image.m_nWidth, 8);
    // The seam against the average step between neighbouring columns.
    double step = 0;
    for (int x = 0; x + 1 < image.m_nWidth; ++x) step += ColumnDifference(image, x, x + 1);
    step /= image.m_nWidth - 1;
    const double seam = ColumnDifference(image, image.m_nWidth - 1, 0);
    const double across = ColumnDifference(image, 0, image.m_nWidth / 2);
    EXPECT_GT(across, step) << file << ": not a flat picture";
    EXPECT_LT(seam, 3 * step + 1) << file << ": the seam shows";
  }
}

TEST_F(ScenePicturesTest, TheSkyBandIsWhiteSoItShowsTheWeathersColour) {
  EvImage image;
  const std::string path = kTextures + "sky/sky_fog.bmp";
  ASSERT_TRUE(image.LoadFromFile(path.c_str())) << path;
  for (int i = 0; i < image.m_nWidth * image.m_nHeight; i += 97)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(image.GetPixels()[size_t(i) * 4 + k], 255) << i;
}

class SkyActorDataTest : public actortest::ActorEngineTest {};

TEST_F(SkyActorDataTest, TheSkyActorLoadsWithItsDomeSkinAndPicture) {
  m_engine->AddSearchPath((std::string(EV_CLIENT_DIR) + "/packed/model/actor/").c_str(), EV_DATA_ACTOR);
  EV_ObjectInst* inst = m_engine->CreateInstance(EV_DATA_ACTOR, "_sky");
  EV_ActorInstance* sky = dynamic_cast<EV_ActorInstance*>(inst);
  ASSERT_NE(sky, nullptr);
  EV_Actor* actor = dynamic_cast<EV_Actor*>(sky->GetData());
  ASSERT_NE(actor, nullptr);
  ASSERT_EQ(actor->m_skins.size(), 1u);
  EV_Skin* skin = dynamic_cast<EV_Skin*>(actor->m_skins[0]);
  ASSERT_NE(skin, nullptr);
  std::vector<SkinVertex> vertices;
  ASSERT_TRUE(skin->GetVertices(vertices));
  ASSERT_FALSE(vertices.empty());
  // Four rings of 13 columns (the seam repeats the first) and the zenith.
  EXPECT_EQ(vertices.size(), 4u * 13u + 1u);
  ASSERT_FALSE(skin->m_sections.empty());
  // Twelve columns of three bands of quads and the cap's triangles.
  EXPECT_EQ(skin->m_sections[0].m_indices.size(), 3u * (12u * 3u * 2u + 12u));
  ASSERT_NE(skin->m_pMaterialLibrary, nullptr);
  EvImage picture;
  EXPECT_TRUE(picture.LoadFromFile((kTextures + "sky_dome.tga").c_str()));
  m_engine->DestroyInstance(sky);
}

}  // namespace

}  // namespace scene_pictures_test
