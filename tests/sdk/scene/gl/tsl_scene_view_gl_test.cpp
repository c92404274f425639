// The scene viewer's picture of the sample scene: the hero stands in the
// yard where the sample places it. The viewer runs headless on the gl back
// end; its camera is worked out here again and the hero's box centre is
// projected into the picture, where its pixels must stand out from the
// ground on either side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/core/ev_base.h"
#include "graph/evg_image.h"

namespace {

struct Vec {
  double x, y, z;
};
Vec Sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec Unit(Vec a) {
  const double l = std::sqrt(Dot(a, a));
  return {a.x / l, a.y / l, a.z / l};
}

// The viewer's camera: from 700 units south and west of the yard and 600
// above, looking at 60 above the yard, a vertical field of 0.8 radians over
// 800 x 600 pixels; a right-handed view (the camera looks down its -z).
struct Pixel {
  double x, y;
};
Pixel Project(Vec p) {
  const Vec focus = {2600, 2600, 96};
  const Vec eye = {focus.x - 700, focus.y - 700, focus.z + 600};
  const Vec target = {focus.x, focus.y, focus.z + 60};
  const Vec back = Unit(Sub(eye, target));
  const Vec right = Unit(Cross({0, 0, 1}, back));
  const Vec up = Cross(back, right);
  const Vec d = Sub(p, eye);
  const double depth = -Dot(d, back);
  const double t = std::tan(0.4);
  const double sx = Dot(d, right) / depth / (t * 800.0 / 600.0), sy = Dot(d, up) / depth / t;
  return {(sx + 1) * 0.5 * 800, (1 - sy) * 0.5 * 600};
}

int Distance(const uint8_t* a, const uint8_t* b) {
  return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

TEST(SceneViewSampleTest, TheHeroStandsOutFromTheGroundWhereTheSamplePlacesIt) {
  const std::string out = std::string(EV_TEST_BINARY_DIR) + "/scene_view_hero.jpg";
  std::remove(out.c_str());
  const std::string command = std::string("cd '") + EV_CLIENT_DIR + "' && EVPLAT_WINDOW=null EVPLAT_D3D8=gl '" +
                              EV_SCENE_VIEW + "' --frames 3 --out '" + out + "' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  // The picture is read through the base's file system.
  ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\n", nullptr, nullptr)) << evBaseError;
  EvImage image;
  const bool loaded = image.LoadFromFile(out.c_str());
  evBaseExit();
  ASSERT_TRUE(loaded) << out;
  ASSERT_EQ(image.m_nWidth, 800);
  ASSERT_EQ(image.m_nHeight, 600);
  ASSERT_EQ(image.m_nFormat, EVIMAGE_RGBA);
  auto at = [&](int x, int y) { return image.GetPixels() + (static_cast<size_t>(y) * 800 + x) * 4; };

  // The hero's feet are at (2600, 2600, 96) (the sample's "place hero"); its
  // box centre is 24 above them and it is 32 wide (its actor source).
  const Pixel centre = Project({2600, 2600, 96 + 24});
  const Pixel side = Project({2600 + 45, 2600 - 45, 96});  // 64 units to the camera's right
  const int cx = static_cast<int>(centre.x), cy = static_cast<int>(centre.y);
  const int off = static_cast<int>(std::fabs(side.x - Project({2600, 2600, 96}).x));
  ASSERT_GT(off, 10) << "the ground samples must lie beside the hero, not on it";
  ASSERT_TRUE(cx - off >= 0 && cx + off < 800 && cy >= 1 && cy < 599);
  const uint8_t* left = at(cx - off, cy);
  const uint8_t* right = at(cx + off, cy);
  // The two ground samples look alike: both are the yard's shaded ground.
  EXPECT_LT(Distance(left, right), 30);
  // Among the pixels around the projected centre, the most different from
  // the ground differs clearly from both sides.
  int best = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const uint8_t* p = at(cx + dx, cy + dy);
      const int d = std::min(Distance(p, left), Distance(p, right));
      if (d > best) best = d;
    }
  char where[96];
  std::snprintf(where, sizeof where, "hero centre at pixel (%d, %d), ground %d pixels to each side", cx, cy, off);
  EXPECT_GT(best, 60) << where;
}

}  // namespace
