// The area grid: look-ups at the borders of rectangles and cells, where
// areas overlap, outside the scene, and rectangles that reach outside it.
#include "shared/misc/game_area.h"

#include <gtest/gtest.h>

#include <vector>

#include "shared/shared_test_support.h"

namespace {

class AreaTest : public gstest::SharedTest {};

// Tiles of 20 units whose corner (not centre) is the world point, so that
// rectangle edges fall on round numbers in the tests.
void TileToWorld(const void*, int32_t tx, int32_t ty, float& x, float& y) {
  x = static_cast<float>(tx) * 20.0f;
  y = static_cast<float>(ty) * 20.0f;
}

SAreaScene Scene(int w, int h, int ox, int oy) {
  SAreaScene s;
  s.width = w;
  s.height = h;
  s.originX = ox;
  s.originY = oy;
  s.tileToWorld = &TileToWorld;
  return s;
}

struct Probe {
  float x, y;
  uint32_t area;
};

TEST_F(AreaTest, TheGridCoversTheSceneFromItsOrigin) {
  CAreaMgr areas;
  ASSERT_TRUE(areas.Init("UserArea", Scene(2, 1, 1, 0)));
  EXPECT_EQ(areas.GetGridWidth(), 10240 / 300 + 1);
  EXPECT_EQ(areas.GetGridHeight(), 5120 / 300 + 1);
  int32_t c = 0, r = 0;
  areas.GetCell(-5120.0f, 0.0f, c, r);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(r, 0);
  areas.GetCell(299.0f, 301.0f, c, r);
  EXPECT_EQ(c, (5120 + 299) / 300);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(areas.FindArea(10.0f, 10.0f), 0u);  // nothing built yet
  areas.Clear();
}

TEST_F(AreaTest, LookUpsHonourRectangleEdgesCellBordersAndOverlaps) {
  CAreaMgr areas;
  areas.Init("UserArea", Scene(1, 1, 0, 0));
  // Area 7: tiles (10,10)-(40,20) = world 200..800 x 200..400, across cells.
  areas.AddRect(7, {40, 20, 10, 10});
  // Area 3 overlaps area 7 at world 600..800 x 300..400.
  std::vector<CAreaMgr::STileRect> three = {{30, 15, 50, 25}};
  areas.AddArea(3, three);
  EXPECT_TRUE(three.empty());
  // A flat rectangle holds nothing.
  areas.AddRect(9, {60, 60, 70, 60});
  areas.Build();
  const Probe probes[] = {
      {200.0f, 200.0f, 7},    // minimum corner is inside
      {800.0f, 250.0f, 0},    // maximum x is outside
      {299.9f, 250.0f, 7},    // last point of cell 0
      {300.0f, 250.0f, 7},    // first point of cell 1
      {700.0f, 350.0f, 3},    // overlap: the smaller id answers
      {900.0f, 450.0f, 3},
      {1000.0f, 400.0f, 0},
      {1300.0f, 1200.0f, 0},  // the flat rectangle
      {-1.0f, 10.0f, 0},
      {5121.0f, 10.0f, 0},
  };
  for (const Probe& p : probes) EXPECT_EQ(areas.FindArea(p.x, p.y), p.area) << p.x << "," << p.y;
  std::vector<uint32_t> all;
  EXPECT_EQ(areas.FindAllAreas(700.0f, 350.0f, all), 7u);
  EXPECT_EQ(all, (std::vector<uint32_t>{3, 7}));
  auto notThree = [](uint32_t a, float, float, float, float, float, float, void*) { return a != 3; };
  EXPECT_EQ(areas.FindAreaIf(700.0f, 350.0f, notThree, nullptr), 7u);
  areas.Clear();
}

TEST_F(AreaTest, RectanglesOutsideTheSceneAreClampedAndKeepTheirTrueBounds) {
  CAreaMgr areas;
  areas.Init("PkArea", Scene(1, 1, 0, 0));
  // World -400..6000: beyond both sides of the 0..5120 scene.
  areas.AddRect(5, {-20, -20, 300, 300});
  areas.AddRect(6, {100000, 100000, 200000, 200000});
  areas.Build();
  EXPECT_EQ(areas.FindArea(0.0f, 0.0f), 5u);
  // The scene's maximum corner passes the extent check and lies in the last cell.
  EXPECT_EQ(areas.FindArea(5120.0f, 5120.0f), 5u);
  EXPECT_EQ(areas.FindArea(5120.1f, 10.0f), 0u);
  EXPECT_EQ(areas.FindArea(-0.1f, 10.0f), 0u);
  // Building again starts over instead of chaining old records.
  areas.Build();
  std::vector<uint32_t> all;
  areas.FindAllAreas(10.0f, 10.0f, all);
  EXPECT_EQ(all, (std::vector<uint32_t>{5}));
  areas.Clear();
}

}  // namespace
