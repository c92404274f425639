// The area grid: look-ups at the borders of rectangles and cells, where
// areas overlap, outside the scene, and rectangles that reach outside it.
#include "shared/misc/game_area.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// The look-up against a scan of every rectangle in area order, at random
// points and at points on and beside every rectangle edge and cell border
// (the places where a cell's noted answer or its index could go wrong).
uint32_t Scan(const CAreaMgr& areas, float x, float y, float minX, float minY, float maxX, float maxY) {
  if (!(x >= minX && x <= maxX && y >= minY && y <= maxY)) return 0;
  for (const auto& area : areas.GetAreas())
    for (const CAreaMgr::STileRect& r : area.second) {
      float x1, y1, x2, y2;
      TileToWorld(nullptr, r.x1, r.y1, x1, y1);
      TileToWorld(nullptr, r.x2, r.y2, x2, y2);
      if (std::min(x1, x2) <= x && x < std::max(x1, x2) && std::min(y1, y2) <= y && y < std::max(y1, y2))
        return area.first;
    }
  return 0;
}

// The same scan for a whole column of points: the rectangles are put in
// world units once, in area order, and those that hold the column's x are
// kept for its points, so the first of them that holds y answers as Scan's
// first match does.
class ColumnScan {
 public:
  ColumnScan(const CAreaMgr& areas, float minX, float minY, float maxX, float maxY)
      : m_minX(minX), m_minY(minY), m_maxX(maxX), m_maxY(maxY) {
    for (const auto& area : areas.GetAreas())
      for (const CAreaMgr::STileRect& r : area.second) {
        float x1, y1, x2, y2;
        TileToWorld(nullptr, r.x1, r.y1, x1, y1);
        TileToWorld(nullptr, r.x2, r.y2, x2, y2);
        m_rects.push_back({area.first, std::min(x1, x2), std::max(x1, x2), std::min(y1, y2), std::max(y1, y2)});
      }
  }
  void SetColumn(float x) {
    m_x = x;
    m_column.clear();
    for (const SRect& r : m_rects)
      if (r.x1 <= x && x < r.x2) m_column.push_back(r);
  }
  uint32_t At(float y) const {
    if (!(m_x >= m_minX && m_x <= m_maxX && y >= m_minY && y <= m_maxY)) return 0;
    for (const SRect& r : m_column)
      if (r.y1 <= y && y < r.y2) return r.area;
    return 0;
  }

 private:
  struct SRect {
    uint32_t area;
    float x1, x2, y1, y2;
  };
  float m_minX, m_minY, m_maxX, m_maxY;
  float m_x = 0.0f;
  std::vector<SRect> m_rects, m_column;
};

TEST_F(AreaTest, LookUpsAgreeWithAScanOfEveryRectangle) {
  struct Case {
    SAreaScene scene;
    int rects;
  } cases[] = {{Scene(2, 2, 0, 0), 6},  {Scene(3, 2, 1, 1), 40}, {Scene(1, 1, 0, 0), 1},
               {Scene(3, 3, 2, 0), 30}, {Scene(6, 6, 0, 3), 60}};  // the last two: fewer parts per cell
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (const Case& c : cases) {
    CAreaMgr areas;
    areas.Init("PkArea", c.scene);
    const float minX = -5120.0f * c.scene.originX, minY = -5120.0f * c.scene.originY;
    const float maxX = minX + 5120.0f * c.scene.width, maxY = minY + 5120.0f * c.scene.height;
    const int tilesX = 256 * c.scene.width, tilesY = 256 * c.scene.height;
    std::vector<float> xs, ys;
    for (int i = 0; i < c.rects; ++i) {
      const int32_t x1 = static_cast<int32_t>(next(tilesX + 20)) - 10 - 256 * c.scene.originX;
      const int32_t y1 = static_cast<int32_t>(next(tilesY + 20)) - 10 - 256 * c.scene.originY;
      const CAreaMgr::STileRect r = {x1, y1, x1 + static_cast<int32_t>(next(120)), y1 + static_cast<int32_t>(next(120))};
      areas.AddRect(1 + next(5), r);
      for (int32_t t : {r.x1, r.x2}) xs.push_back(t * 20.0f);
      for (int32_t t : {r.y1, r.y2}) ys.push_back(t * 20.0f);
    }
    areas.Build();
    for (float b = minX; b <= maxX + 300.0f; b += 300.0f) xs.push_back(b);
    for (float b = minY; b <= maxY + 300.0f; b += 300.0f) ys.push_back(b);
    for (int i = 0; i < 400; ++i) {
      xs.push_back(minX - 50.0f + static_cast<float>(next(100000)) * (maxX - minX + 100.0f) / 100000.0f);
      ys.push_back(minY - 50.0f + static_cast<float>(next(100000)) * (maxY - minY + 100.0f) / 100000.0f);
    }
    const size_t nx = xs.size(), ny = ys.size();
    for (size_t i = 0; i < nx; ++i) {
      xs.push_back(std::nextafter(xs[i], -1.0e30f));
      xs.push_back(std::nextafter(xs[i], 1.0e30f));
    }
    for (size_t i = 0; i < ny; ++i) {
      ys.push_back(std::nextafter(ys[i], -1.0e30f));
      ys.push_back(std::nextafter(ys[i], 1.0e30f));
    }
    int wrong = 0, unlike = 0;
    ColumnScan scan(areas, minX, minY, maxX, maxY);
    for (size_t i = 0; i < xs.size(); ++i) {
      const float x = xs[i];
      scan.SetColumn(x);
      for (size_t j = 0; j < ys.size(); ++j) {
        const float y = ys[j];
        const uint32_t want = scan.At(y);
        // The column scan against the plain one on a lattice of the points.
        if (i % 7 == 0 && j % 7 == 0 && Scan(areas, x, y, minX, minY, maxX, maxY) != want && ++unlike < 5)
          ADD_FAILURE() << x << "," << y << ": the column scan says " << want;
        if (areas.FindArea(x, y) != want && ++wrong < 5) ADD_FAILURE() << x << "," << y << " wants " << want;
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(unlike, 0);
    areas.Clear();
  }
}

// The cell of a point is the truncated quotient by the cell size; the
// look-up reaches it by a product, which must land in the same cell on both
// sides of every cell border it is used for.
TEST_F(AreaTest, CellsOfPointsBesideEveryBorderMatchTheQuotient) {
  int wrong = 0;
  for (int k = 1; 300.0f * static_cast<float>(k) < 16777216.0f; ++k) {
    float d = 300.0f * static_cast<float>(k);
    for (int step = 0; step < 3; ++step) d = std::nextafter(d, 0.0f);
    for (int step = 0; step < 7; ++step, d = std::nextafter(d, 1.0e30f))
      if (static_cast<int32_t>(d * (1.0f / CAreaMgr::CELL_SIZE)) != static_cast<int32_t>(d / CAreaMgr::CELL_SIZE))
        ++wrong;
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
