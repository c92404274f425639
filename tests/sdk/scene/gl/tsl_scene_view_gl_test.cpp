// The scene viewer's picture of the sample scene: the training dummy stands
// in the yard where the sample places it, the sky band fills the top of the picture
// in the fog colour of the weather at the viewer, and the ground wears its
// terrain textures. The viewer runs headless on the gl back end; its camera
// is worked out here again and the dummy's box centre is projected into the
// picture, where its pixels must stand out from the ground on either side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>
#include <vector>

#include "base/core/ev_base.h"
#include "graph/evg_image.h"
#include "sdk/scene/scene_camera_support.h"

namespace {

using scenetest::Vec;

// The viewer's camera: from 700 units south and west of the yard and 300
// above, looking at 60 above the yard, a vertical field of 0.8 radians over
// 800 x 600 pixels; a right-handed view (the camera looks down its -z).
using Pixel = scenetest::ScreenPoint;
Pixel Project(Vec p) {
  const Vec focus = {2600, 2600, 96};
  const Vec eye = {focus.x - 700, focus.y - 700, focus.z + 300};
  const Vec target = {focus.x, focus.y, focus.z + 60};
  return scenetest::ProjectLookAt(p, eye, target, 0.8, 800, 600);
}

// Runs the viewer once per texture folder (none: the client's own) and
// reads its picture back; empty on failure.
struct Picture {
  std::vector<uint8_t> rgba;
  const uint8_t* At(int x, int y) const { return rgba.data() + (static_cast<size_t>(y) * 800 + x) * 4; }
};
const Picture& ViewerPicture(const std::string& textures) {
  static Picture pictures[2];
  static bool made[2] = {false, false};
  const int which = textures.empty() ? 0 : 1;
  if (made[which]) return pictures[which];
  made[which] = true;
  // One picture per process: ctest runs these tests side by side.
  const std::string out = std::string(EV_TEST_BINARY_DIR) + (which ? "/scene_view_bare_" : "/scene_view_yard_") +
                          std::to_string(getpid()) + ".jpg";
  std::remove(out.c_str());
  const std::string command = std::string("cd '") + EV_CLIENT_DIR + "' && EVPLAT_WINDOW=null EVPLAT_D3D8=gl '" +
                              EV_SCENE_VIEW + "' --frames 3 --out '" + out + "'" +
                              (which ? " --textures '" + textures + "'" : std::string()) + " >/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  // The picture is read through the base's file system.
  EXPECT_TRUE(evBaseInit("+[base.engine]\n[base]\n", nullptr, nullptr)) << evBaseError;
  EvImage image;
  const bool loaded = image.LoadFromFile(out.c_str());
  evBaseExit();
  EXPECT_TRUE(loaded) << out;
  if (loaded && image.m_nWidth == 800 && image.m_nHeight == 600 && image.m_nFormat == EVIMAGE_RGBA)
    pictures[which].rgba.assign(image.GetPixels(), image.GetPixels() + 800 * 600 * 4);
  std::remove(out.c_str());
  return pictures[which];
}

// The mean colour of a square of pixels around (x, y).
struct Mean {
  double c[3];
};
Mean MeanAround(const Picture& p, int x, int y, int half) {
  Mean m = {{0, 0, 0}};
  int n = 0;
  for (int dy = -half; dy <= half; ++dy)
    for (int dx = -half; dx <= half; ++dx) {
      const uint8_t* q = p.At(x + dx, y + dy);
      for (int k = 0; k < 3; ++k) m.c[k] += q[k];
      ++n;
    }
  for (double& v : m.c) v /= n;
  return m;
}
double Distance(const Mean& a, const Mean& b) {
  return std::fabs(a.c[0] - b.c[0]) + std::fabs(a.c[1] - b.c[1]) + std::fabs(a.c[2] - b.c[2]);
}

std::vector<std::vector<std::string>> Statements(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::vector<std::string>> out;
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (!w.empty()) out.push_back(w);
  }
  return out;
}

// The fog colour at a point as the scene's weather blends it: the scene's
// own fog colour, then every group in file order whose areas reach the
// point, weighted 1 inside an area and (range - d) / range within range of it.
Mean FogColourAt(double x, double y) {
  const std::string source = std::string(EV_CLIENT_DIR) + "/scene_src/sample";
  Mean fog = {{0, 0, 0}};
  auto unpack = [](const std::string& text) {
    const unsigned long c = std::strtoul(text.c_str(), nullptr, 16);
    return Mean{{double((c >> 16) & 0xFF), double((c >> 8) & 0xFF), double(c & 0xFF)}};
  };
  for (const auto& w : Statements(source + ".txt"))
    if (w[0] == "fog" && w.size() > 1) fog = unpack(w[1]);
  struct Group {
    double range = 0, weight = 0;
    Mean fog;
  };
  std::vector<Group> groups;
  for (const auto& w : Statements(source + ".env")) {
    if (w[0] == "weather" && w.size() >= 8) {
      groups.push_back(Group());
      groups.back().range = std::atof(w[2].c_str());
      groups.back().fog = unpack(w[5]);
    } else if (w[0] == "area" && w.size() >= 5 && !groups.empty()) {
      Group& g = groups.back();
      const double l = std::atof(w[1].c_str()), t = std::atof(w[2].c_str()), r = std::atof(w[3].c_str()),
                   b = std::atof(w[4].c_str());
      double weight = 0;
      if (x >= l && x <= r && y >= t && y <= b) {
        weight = 1;
      } else if (x >= l - g.range && x <= r + g.range && y >= t - g.range && y <= b + g.range) {
        const double d = std::min(std::min(std::fabs(x - l), std::fabs(x - r)), std::min(std::fabs(y - t), std::fabs(y - b)));
        weight = std::max(0.0, (g.range - d) / g.range);
      }
      g.weight = std::max(g.weight, weight);
    }
  }
  for (const Group& g : groups)
    if (g.weight > 0)
      for (int k = 0; k < 3; ++k) fog.c[k] = g.fog.c[k] * g.weight + fog.c[k] * (1 - g.weight);
  return fog;
}

TEST(SceneViewSampleTest, TheTrainingDummyStandsOutFromTheGroundWhereTheSamplePlacesIt) {
  const Picture& picture = ViewerPicture("");
  ASSERT_FALSE(picture.rgba.empty());

  // The dummy's foot is at (2600, 2600, 96) (the sample's "place dummy"); 24
  // above it is its straw body, 12 wide (its actor source).
  const Pixel centre = Project({2600, 2600, 96 + 24});
  const Pixel side = Project({2600 + 45, 2600 - 45, 96});  // 64 units to the camera's right
  const int cx = static_cast<int>(centre.x), cy = static_cast<int>(centre.y);
  const int off = static_cast<int>(std::fabs(side.x - Project({2600, 2600, 96}).x));
  ASSERT_GT(off, 10) << "the ground samples must lie beside the dummy, not on it";
  ASSERT_TRUE(cx - off - 3 >= 0 && cx + off + 3 < 800 && cy >= 3 && cy < 597);
  // The two ground samples look alike: both are the yard's textured ground,
  // whose grain is averaged out over a few pixels.
  const Mean left = MeanAround(picture, cx - off, cy, 3);
  const Mean right = MeanAround(picture, cx + off, cy, 3);
  EXPECT_LT(Distance(left, right), 20);
  // Among the pixels around the projected centre (the dummy is a few pixels
  // wide from this far), the most different from the ground differs from
  // both sides twice as much as the sides differ from each other at most.
  double best = 0;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const Mean p = MeanAround(picture, cx + dx, cy + dy, 0);
      const double d = std::min(Distance(p, left), Distance(p, right));
      if (d > best) best = d;
    }
  char where[96];
  std::snprintf(where, sizeof where, "dummy centre at pixel (%d, %d), ground %d pixels to each side", cx, cy, off);
  EXPECT_GT(best, 40) << where;
}

TEST(SceneViewSampleTest, TheTopOfThePictureIsTheSkyBandInTheWeathersFogColour) {
  const Picture& picture = ViewerPicture("");
  ASSERT_FALSE(picture.rgba.empty());
  // The band is white ("sky\sky_fog") tinted by the fog colour of the
  // weather at the viewer (the yard); the fog itself has the same colour.
  const Mean expected = FogColourAt(2600, 2600);
  const Mean clear = {{0x60, 0x80, 0xB0}};  // the viewer's clear colour
  ASSERT_GT(Distance(expected, clear), 60) << "the band must be told apart from the bare background";
  // The top rows look above the horizon: no ground there.
  const double horizon = Project({2600 + 100000.0, 2600 + 100000.0, 396}).y;
  ASSERT_GT(horizon, 40) << "the horizon lies below the top rows";
  for (int x : {40, 200, 400, 600, 760}) {
    const Mean top = MeanAround(picture, x, 8, 2);
    EXPECT_LT(Distance(top, expected), 24) << "x " << x << ": " << top.c[0] << " " << top.c[1] << " " << top.c[2];
  }
}

TEST(SceneViewSampleTest, TheGroundWearsItsTerrainTextures) {
  const Picture& textured = ViewerPicture("");
  // A folder without the scene's pictures: the same frame, untextured.
  const std::string bare = std::string(EV_TEST_BINARY_DIR) + "/scene_view_no_textures";
  ASSERT_EQ(std::system(("mkdir -p '" + bare + "'").c_str()), 0);
  const Picture& untextured = ViewerPicture(bare);
  ASSERT_FALSE(textured.rgba.empty());
  ASSERT_FALSE(untextured.rgba.empty());
  // The meadow in the lower part of the picture, away from the dummy.
  double difference = 0, grainTextured = 0, grainBare = 0;
  int samples = 0;
  for (int y = 470; y < 590; y += 12)
    for (int x = 30; x < 330; x += 15) {
      difference += Distance(MeanAround(textured, x, y, 1), MeanAround(untextured, x, y, 1));
      const Mean a = MeanAround(textured, x, y, 0), b = MeanAround(textured, x + 3, y + 2, 0);
      const Mean c = MeanAround(untextured, x, y, 0), d = MeanAround(untextured, x + 3, y + 2, 0);
      grainTextured += Distance(a, b);
      grainBare += Distance(c, d);
      ++samples;
    }
  difference /= samples;
  EXPECT_GT(difference, 30) << "the ground differs from its untextured colour";
  // The textures' grain: neighbouring pixels differ more than on the
  // smoothly lit bare ground.
  EXPECT_GT(grainTextured, 2 * grainBare + samples) << grainTextured << " / " << grainBare;
}

}  // namespace
