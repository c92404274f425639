// The sky without a device: the band's shape (radius, height, how far it is
// lowered, its top row's v), its colour, and the names of its texture, sky
// material and movie actor.
#include <cmath>

#include "graph/evg_geometry.h"
#include "scene/tsl_env_skybox.h"
#include "scene_test_support.h"

using namespace scenetest;

namespace {

class SkyTest : public SceneTest {
 protected:
  TslEnvSkyBox m_sky;
};

struct BandCase {
  float radius;
  float low, high;  // z range after lowering, by hand: +-R/3 then - (1500 - R/3)
};

TEST_F(SkyTest, TheBandIsACylinderOfTheRadiusLoweredToKeepItsTopAtFifteenHundred) {
  const BandCase cases[] = {{4500, -1500, 1500}, {1500, -1500, -500}, {3000, -1500, 500}};
  for (const BandCase& c : cases) {
    m_sky.BuildBand(c.radius);
    const ev_graph::EvgMesh* band = m_sky.GetBand();
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->format, 25u);
    float lo = 1e9f, hi = -1e9f, minV = 1e9f;
    for (int i = 0; i < band->vertexCount; ++i) {
      float p[3], u, v;
      ASSERT_TRUE(band->GetPosition(i, p));
      ASSERT_TRUE(band->GetTexCoord(i, 0, &u, &v));
      EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1]), c.radius, c.radius * 1e-5f);
      lo = std::fmin(lo, p[2]);
      hi = std::fmax(hi, p[2]);
      minV = std::fmin(minV, v);
    }
    EXPECT_NEAR(lo, c.low, 0.01f) << c.radius;
    EXPECT_NEAR(hi, c.high, 0.01f) << c.radius;
    // No vertex keeps v = 0: the top row is at 0.01.
    EXPECT_FLOAT_EQ(minV, 0.01f);
  }
}

// The widest vertex of the band from the vertical axis.
float BandRadius(const TslEnvSkyBox& sky) {
  float widest = 0.0f, p[3];
  for (int i = 0; sky.GetBand() && i < sky.GetBand()->vertexCount; ++i) {
    sky.GetBand()->GetPosition(i, p);
    widest = std::fmax(widest, std::sqrt(p[0] * p[0] + p[1] * p[1]));
  }
  return widest;
}

TEST_F(SkyTest, ABandBuiltAtARadiusIsBuiltAgainAtItByCreate) {
  EXPECT_FLOAT_EQ(m_sky.GetSize(), TslEnvSky::DEFAULT_BAND_RADIUS);
  m_sky.Create();
  EXPECT_NEAR(BandRadius(m_sky), TslEnvSky::DEFAULT_BAND_RADIUS, 0.05f);
  for (float radius : {4600.0f, 2100.0f}) {
    m_sky.BuildBand(radius);
    EXPECT_FLOAT_EQ(m_sky.GetSize(), radius);
    EXPECT_NEAR(BandRadius(m_sky), radius, radius * 1e-5f);
    // A later build on a device keeps the size.
    m_sky.Create();
    EXPECT_NEAR(BandRadius(m_sky), radius, radius * 1e-5f);
  }
}

TEST_F(SkyTest, TheColourGoesToEveryBandVertexAndToABandBuiltLater) {
  m_sky.BuildBand(4500);
  m_sky.SetColor(0x80112233u);
  for (int i = 0; i < m_sky.GetBand()->vertexCount; ++i) ASSERT_EQ(m_sky.GetBand()->GetDiffuse(i), 0x80112233u);
  m_sky.BuildBand(2000);
  EXPECT_EQ(m_sky.GetBand()->GetDiffuse(0), 0x80112233u);
}

TEST_F(SkyTest, NamingTheSameTextureAgainTakesItOff) {
  m_sky.SetTexture("sky\\band.bmp");
  EXPECT_EQ(m_sky.GetTextureName(), "sky\\band.bmp");
  m_sky.SetTexture("sky\\other.bmp");
  EXPECT_EQ(m_sky.GetTextureName(), "sky\\other.bmp");
  m_sky.SetTexture("sky\\other.bmp");
  EXPECT_EQ(m_sky.GetTextureName(), "");
  EXPECT_EQ(m_sky.GetBandParam().stageCount, 0);
}

TEST_F(SkyTest, WithoutItsActorTheSkyTakesNoMaterialAndAMissingMovieActorIsLeftOut) {
  EXPECT_FALSE(m_sky.SetMaterial("sky_day"));
  EXPECT_EQ(m_sky.GetMaterialName(), "");
  m_sky.SetMovieActor("no_such_movie");
  EXPECT_EQ(m_sky.GetMovieActorName(), "no_such_movie");
  EXPECT_EQ(m_sky.GetMovieInstance(), nullptr);
  m_sky.SetMovieActor("");
  EXPECT_EQ(m_sky.GetMovieActorName(), "");
}

TEST_F(SkyTest, OpacityAndScaleStartAtOne) {
  EXPECT_EQ(m_sky.GetOpacity(), 1.0f);
  EXPECT_EQ(m_sky.GetScale(), 1.0f);
  m_sky.SetOpacity(0.25f);
  m_sky.SetScale(3.0f);
  EXPECT_EQ(m_sky.GetOpacity(), 0.25f);
  EXPECT_EQ(m_sky.GetScale(), 3.0f);
  EXPECT_EQ(m_sky.GetDevice(), nullptr);
}

}  // namespace
