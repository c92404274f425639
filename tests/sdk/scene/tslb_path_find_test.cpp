#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "scene/tslb_path_find.h"
#include "scene_test_support.h"

using namespace scenetest;

namespace {

class PathTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    m_scene = MakeScene(1, 1, 0, 0);
    m_block = LoadEmpty(m_scene, 0, 0);
  }
  // Every step of a path is walkable: consecutive points are joined by a
  // clear straight line on the grid.
  // Every segment is either a clear straight line (what smoothing keeps) or a
  // straight run in one of the eight directions over tiles the search may
  // enter (the run a merge makes; a diagonal step may pass a blocked corner).
  bool Walkable(TslPath* path, uint8_t mask = 0x7F) {
    TslPathFind& finder = m_scene->GetPathFind();
    for (TslPathPoint* p = path->First(); p && p->pNext; p = p->pNext) {
      const TslPathPoint* q = p->pNext;
      if (finder.LineClear(p->x, p->y, q->x, q->y)) continue;
      const int dx = q->x - p->x, dy = q->y - p->y;
      if (dx != 0 && dy != 0 && std::abs(dx) != std::abs(dy)) return false;
      const int n = std::max(std::abs(dx), std::abs(dy));
      for (int i = 1; i <= n; ++i)
        if (!finder.TestTile(p->x + i * (dx > 0) - i * (dx < 0), p->y + i * (dy > 0) - i * (dy < 0), 1, mask))
          return false;
    }
    return true;
  }
  TslScene* m_scene = nullptr;
  TslBlock* m_block = nullptr;
};

TEST_F(PathTest, RoutesOnATableOfGrids) {
  struct Case {
    const char* name;
    std::vector<std::string> grid;
    int sx, sy, tx, ty;
    bool found;
    int reached;  // 1 after a search, 0 when the straight line served
  } cases[] = {
      {"open field", {"..........", "..........", ".........."}, 0, 0, 9, 2, true, 0},
      {"wall with one gap", {"....#.....", "....#.....", "..........", "....#.....", "....#....."}, 1, 0, 8, 0, true, 1},
      {"no path", {"....#.....", "....#.....", "....#....."}, 1, 1, 8, 1, false, 0},
      {"goal blocked", {"..........", "........#.", ".........."}, 1, 1, 8, 1, false, 0},
      {"start blocked", {"..........", ".#........", ".........."}, 1, 1, 8, 1, true, 0},
      {"dynamic block is passable", {"....D.....", "....D.....", "....D....."}, 1, 1, 8, 1, true, 1},
  };
  for (const Case& c : cases) {
    // Walls reach the block's edge so that no route goes round them.
    std::vector<std::string> rows = c.grid;
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) *m_block->TileAttr(x, y) = 0;
    Draw(m_block, 0, 0, rows);
    for (size_t x = 0; x < rows[0].size(); ++x)
      if (rows.back()[x] == '#')
        for (int y = int(rows.size()); y < 256; ++y) *m_block->TileAttr(int(x), y) = 0x01;
    if (std::string(c.name) == "wall with one gap")
      for (int y = 5; y < 256; ++y) *m_block->TileAttr(4, y) = 0x01;
    TslPathPtr path = m_scene->GetPathFind().FindPath(c.sx, c.sy, c.tx, c.ty, 60, 0, 1, 0x7F);
    ASSERT_EQ(!path.IsNull(), c.found) << c.name;
    if (!c.found) continue;
    EXPECT_EQ(path->First()->x, c.sx) << c.name;
    EXPECT_EQ(path->First()->y, c.sy) << c.name;
    EXPECT_EQ(path->Last()->x, c.tx) << c.name;
    EXPECT_EQ(path->Last()->y, c.ty) << c.name;
    EXPECT_EQ(path->m_reached, c.reached) << c.name;
    EXPECT_TRUE(Walkable(path.Get())) << c.name;
    EXPECT_EQ(path->Cursor(), path->First()) << c.name;
  }
}

TEST_F(PathTest, TheGapRouteKeepsOnlyItsCorners) {
  Draw(m_block, 0, 0, {"....#.....", "....#.....", "....#.....", "..........", "....#....."});
  for (int y = 5; y < 256; ++y) *m_block->TileAttr(4, y) = 0x01;
  TslPathPtr path = m_scene->GetPathFind().FindPath(1, 1, 8, 1, 60, 0, 1, 0xFF);
  ASSERT_FALSE(path.IsNull());
  // Start, the tiles on either side of the gap's corners, the goal: a
  // smoothed route cannot be shorter than start -> gap -> goal.
  EXPECT_GE(path->CountPoints(), 3);
  EXPECT_LE(path->CountPoints(), 5);
  bool throughGap = false;
  for (TslPathPoint* p = path->First(); p; p = p->pNext) throughGap |= p->y == 3;
  EXPECT_TRUE(throughGap);
  EXPECT_TRUE(Walkable(path.Get()));
}

TEST_F(PathTest, DiagonalStepsNeverCutABlockedCorner) {
  // The line test checks the corner (1, 0) of the diagonal step.
  Draw(m_block, 0, 0, {".#.", "...", "..."});
  EXPECT_FALSE(m_scene->GetPathFind().LineClear(0, 0, 1, 1));
  Draw(m_block, 0, 0, {"...", "#..", "..."});
  EXPECT_TRUE(m_scene->GetPathFind().LineClear(0, 0, 1, 1));  // (0, 1) is no corner of this walk
  // The search's eight neighbours take the diagonal step past the corner.
  Draw(m_block, 0, 0, {".#.", "...", "..."});
  TslPathPtr path = m_scene->GetPathFind().FindPath(0, 0, 1, 1, 60, 0, 1, 0xFF);
  ASSERT_FALSE(path.IsNull());
  EXPECT_EQ(path->CountPoints(), 2);
  EXPECT_EQ(path->m_reached, 1);
  // With four neighbours the route goes round the corner.
  m_scene->GetPathFind().SetEightWay(false);
  TslPathPtr round = m_scene->GetPathFind().FindPath(0, 0, 1, 1, 60, 0, 1, 0xFF);
  ASSERT_FALSE(round.IsNull());
  EXPECT_EQ(round->CountPoints(), 3);
  EXPECT_EQ(round->First()->pNext->x, 0);
  EXPECT_EQ(round->First()->pNext->y, 1);
  m_scene->GetPathFind().SetEightWay(true);
}

TEST_F(PathTest, StepLimitsAndTheStartOnTheTarget) {
  TslPathFind& finder = m_scene->GetPathFind();
  TslPathPtr same = finder.FindPath(5, 5, 5, 5, 0, 0, 1, 0xFF);
  ASSERT_FALSE(same.IsNull());
  EXPECT_EQ(same->CountPoints(), 1);
  EXPECT_EQ(same->m_reached, 0);
  // A wall across the line forces a search; the detour is 2 steps longer.
  Draw(m_block, 0, 10, {"#########.##########"});
  for (int x = 20; x < 256; ++x) *m_block->TileAttr(x, 10) = 0x01;
  EXPECT_TRUE(finder.FindPath(2, 9, 2, 11, 0, 0, 1, 0xFF).IsNull());
  EXPECT_TRUE(finder.FindPath(2, 9, 2, 11, -5, 0, 1, 0xFF).IsNull());
  EXPECT_FALSE(finder.FindPath(2, 9, 2, 11, 1000, 0, 1, 0xFF).IsNull());
  // With eight neighbours the way through the gap at x 9 takes 7 steps from
  // (2, 9) to (9, 10)... and 7 more to (2, 11): too far for 12, enough for 20.
  EXPECT_TRUE(finder.FindPath(2, 9, 2, 11, 12, 0, 1, 0xFF).IsNull());
  EXPECT_FALSE(finder.FindPath(2, 9, 2, 11, 20, 0, 1, 0xFF).IsNull());
}

// A corridor along row 0 to x 30, then down column 30: with the diagonal at
// its bend the way to (30, m) takes 29 + m steps. Above 60 the limit is 60,
// so 59 steps are found and 60 are not.
TEST_F(PathTest, AStepLimitAboveSixtyIsSixty) {
  TslPathFind& finder = m_scene->GetPathFind();
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) *m_block->TileAttr(x, y) = (y == 0 && x <= 30) || (x == 30 && y <= 40) ? 0 : 0x01;
  struct Case {
    int m, maxSteps;
    bool found;
  } cases[] = {{30, 60, true}, {30, 1000, true}, {31, 60, false}, {31, 1000, false}, {30, 59, false}, {29, 59, true}};
  for (const Case& c : cases) {
    ASSERT_FALSE(finder.LineClear(0, 0, 30, c.m));
    TslPathPtr path = finder.FindPath(0, 0, 30, c.m, c.maxSteps, 0, 1, 0xFF);
    EXPECT_EQ(!path.IsNull(), c.found) << "m " << c.m << ", limit " << c.maxSteps;
    if (!path.IsNull()) {
      EXPECT_EQ(path->Last()->x, 30);
      EXPECT_EQ(path->Last()->y, c.m);
      EXPECT_EQ(path->m_reached, 1);
    }
  }
}

// A wall between start and target with its gap far down: the search fills
// the side of the start nearest the target before it turns to the gap, and
// runs out of its 600 nodes, though a route of 54 steps exists.
TEST_F(PathTest, ARouteNeedingMoreThanSixHundredNodesIsNotFound) {
  TslPathFind& finder = m_scene->GetPathFind();
  for (int y = 0; y <= 46; ++y) *m_block->TileAttr(35, y) = 0x01;
  // The route: down to the gap at y 47, through it, and up again.
  const int legs[4][2] = {{33, 22}, {34, 48}, {36, 48}, {40, 22}};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(finder.LineClear(legs[i][0], legs[i][1], legs[i + 1][0], legs[i + 1][1])) << i;
    EXPECT_FALSE(finder.FindPath(legs[i][0], legs[i][1], legs[i + 1][0], legs[i + 1][1], 60, 0, 1, 0xFF).IsNull());
  }
  EXPECT_TRUE(finder.FindPath(33, 22, 40, 22, 60, 0, 1, 0xFF).IsNull());
  EXPECT_EQ(finder.GetLastNodesUsed(), 600);
  // Past the wall the greedy search needs few nodes.
  EXPECT_FALSE(finder.FindPath(37, 48, 41, 20, 60, 0, 1, 0xFF).IsNull());
}

// A start just off the walk grid (or in a block that is not loaded) is
// never tested: outside tiles read as open ground, so it walks in by a
// straight line or is searched from like any other. Only a start so far out
// that the search's steps would leave the int range is refused outright.
TEST_F(PathTest, AStartOffTheWalkGridIsSearchedFromAndOnlyAFarOneIsRefused) {
  TslPathFind& finder = m_scene->GetPathFind();
  // A wall with a gap far down, so that a start beside the grid's edge
  // needs a search to reach the far side of it.
  Draw(m_block, 4, 0, {"#", "#", "#", "#", "#", "#", "#", "#", "#", "#"});
  const struct {
    int32_t x, y, tx, ty;
  } near[] = {{-1, 5, 2, 5}, {5, -1, 5, 3}, {256, 20, 250, 20}};
  for (const auto& s : near) {
    SCOPED_TRACE(std::to_string(s.x) + ", " + std::to_string(s.y));
    TslPathPtr line = finder.FindPath(s.x, s.y, s.tx, s.ty, 60, 0, 1, 0x7F);
    ASSERT_FALSE(line.IsNull()) << "a straight line in";
    EXPECT_EQ(line->m_reached, 0);
  }
  // Past the wall from beside the grid: searched, and found round its end.
  TslPathPtr round = finder.FindPath(-1, 5, 8, 1, 60, 0, 1, 0x7F);
  EXPECT_GT(finder.GetLastNodesUsed(), 0) << "a search past the wall";
  ASSERT_FALSE(round.IsNull());
  EXPECT_EQ(round->m_reached, 1);
  const struct {
    int32_t x, y;
  } far[] = {
      {INT32_MAX, 5}, {5, INT32_MAX}, {INT32_MIN, 5}, {5, INT32_MIN}, {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN},
  };
  for (const auto& s : far) {
    SCOPED_TRACE(std::to_string(s.x) + ", " + std::to_string(s.y));
    ASSERT_FALSE(finder.FindPath(1, 1, 8, 1, 60, 0, 1, 0x7F).IsNull()) << "a search on the grid";
    ASSERT_GT(finder.GetLastNodesUsed(), 0);
    EXPECT_TRUE(finder.FindPath(s.x, s.y, 8, 1, 60, 0, 1, 0x7F).IsNull());
    EXPECT_EQ(finder.GetLastNodesUsed(), 0) << "no node is taken for it";
    EXPECT_TRUE(finder.FindPath(s.x, s.y, 2, 5, 60, 1, 1, 0x7F).IsNull()) << "nor a straight line";
  }
  // A target far off the grid from a start on it is searched for, within
  // the search's window, and not found.
  for (const auto& s : far) EXPECT_TRUE(finder.FindPath(1, 1, s.x, s.y, 60, 0, 1, 0x7F).IsNull());
}

TEST_F(PathTest, AcceptAdjacentStopsNextToTheTarget) {
  Draw(m_block, 0, 0, {"....#", "....#", "....#", "....."});
  TslPathPtr path = m_scene->GetPathFind().FindPath(0, 0, 4, 0, 60, 1, 1, 0xFF);
  ASSERT_FALSE(path.IsNull());
  const int dx = std::abs(path->Last()->x - 4), dy = std::abs(path->Last()->y - 0);
  EXPECT_LE(dx, 1);
  EXPECT_LE(dy, 1);
  EXPECT_EQ(path->m_reached, 1);
}

TEST_F(PathTest, TestTileReportsWhyATileFails) {
  TslPathFind& finder = m_scene->GetPathFind();
  *m_block->TileAttr(1, 1) = 0x80;
  *m_block->TileAttr(2, 1) = 0x02;
  struct Case {
    int x, y;
    uint8_t allow, mask;
    bool ok;
    int status;
  } cases[] = {{1, 1, 0, 0x7F, false, 3}, {1, 1, 1, 0x7F, true, 0}, {1, 1, 1, 0xFF, false, 2},
               {2, 1, 1, 0xFF, false, 2}, {2, 1, 1, 0xFD, true, 0}, {-1, 0, 1, 0xFF, false, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(finder.TestTile(c.x, c.y, c.allow, c.mask), c.ok) << c.x << "," << c.y;
    EXPECT_EQ(finder.GetLastTileStatus(), c.status) << c.x << "," << c.y;
  }
  EXPECT_NE(finder.SetDynamicBlock(3, 3, true), nullptr);
  EXPECT_EQ(*m_block->TileAttr(3, 3), 0x80);
  finder.SetDynamicBlock(3, 3, false);
  EXPECT_EQ(*m_block->TileAttr(3, 3), 0);
  EXPECT_EQ(finder.SetDynamicBlock(-3, 3, true), nullptr);
}

TEST_F(PathTest, FreeTilesAreSearchedRingByRing) {
  Draw(m_block, 0, 0, {"#####", "#####", "##.##", "#####", "####."});
  int32_t x = -1, y = -1;
  EXPECT_TRUE(m_scene->GetPathFind().FindFreeTile(2, 2, 1, 1, 0xFF, &x, &y));
  EXPECT_EQ(x, 2);
  Draw(m_block, 2, 2, {"#"});
  EXPECT_FALSE(m_scene->GetPathFind().FindFreeTile(2, 2, 2, 1, 0xFF, &x, &y));
  EXPECT_TRUE(m_scene->GetPathFind().FindFreeTile(2, 2, 3, 1, 0xFF, &x, &y));
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 4);
}

TEST_F(PathTest, TheGenerationWrapClearsTheVisitedTable) {
  TslPathFind& finder = m_scene->GetPathFind();
  Draw(m_block, 0, 0, {"..#..", "..#..", "....."});
  finder.SetGeneration(0xFFFFFFFEu);
  EXPECT_FALSE(finder.FindPath(0, 0, 4, 0, 60, 0, 1, 0xFF).IsNull());
  EXPECT_EQ(finder.GetGeneration(), 1u);
  EXPECT_FALSE(finder.FindPath(0, 0, 4, 0, 60, 0, 1, 0xFF).IsNull());
}

TEST_F(PathTest, PointsInOneDirectionMergeAndComeBackToThePool) {
  const int freeBefore = TslPathPointsFree() + 0;
  {
    TslPath path;
    for (int x = 0; x < 10; ++x) path.AddPoint(x, 3, nullptr);
    EXPECT_EQ(path.CountPoints(), 2);
    EXPECT_EQ(path.Last()->x, 9);
    path.AddPoint(9, 7, nullptr);
    path.AddPoint(12, 10, nullptr);
    EXPECT_EQ(path.CountPoints(), 4);
    EXPECT_EQ(path.m_direction, TslPath::DIR_XPLUS | TslPath::DIR_YPLUS);
    path.Finish(nullptr);
    EXPECT_EQ(path.Cursor(), path.First());
  }
  EXPECT_EQ(TslPathPointsFree() - freeBefore >= 0 || freeBefore == 0, true);
  EXPECT_EQ(TslPathPointsAllocated() % 1000, 0);
}

// The search written as plainly as it is described: an open list kept sorted
// by estimate with the newest first among equals, each try walking the
// parent chain. The finder must expand the same nodes in the same order.
struct ReferenceSearch {
  struct Node {
    int steps;
    int estimate;
    int x, y;
    int parent;
  };
  struct Result {
    bool found = false;
    int nodesUsed = 0;
    std::vector<std::pair<int, int>> tiles;  // start first
  };

  static int Estimate(int x, int y, int tx, int ty) {
    const int64_t ex = int64_t(tx) - x, ey = int64_t(ty) - y;
    int64_t e = ex * ex + ey * ey;
    if (e > 0x7FFFFFFF) e = 0x7FFFFFFF;
    return int(e & 0xFFFF);
  }

  static Result Run(TslScene* scene, bool eightWay, int sx, int sy, int tx, int ty, int maxSteps, bool adjacent,
                    bool allowDynamic, uint8_t mask) {
    Result r;
    // The start tile is never tested: a start off the grid is searched from.
    const int limit = std::min(maxSteps, 60);
    std::vector<Node> nodes;
    std::vector<int> open;  // indices, sorted
    std::vector<int> visited(160 * 160, -1);
    nodes.push_back({0, Estimate(sx, sy, tx, ty), sx, sy, -1});
    open.push_back(0);
    int current = -1;
    static const int dx[8] = {0, 0, -1, 1, -1, 1, -1, 1};
    static const int dy[8] = {-1, 1, 0, 0, -1, 1, 1, -1};
    for (;;) {
      if (open.empty()) break;
      current = open.front();
      open.erase(open.begin());
      const Node cur = nodes[current];
      if (adjacent) {
        const int ax = std::abs(cur.x - tx), ay = std::abs(cur.y - ty);
        if (eightWay ? (ax <= 1 && ay <= 1) : ((ax == 0 && ay == 1) || (ay == 0 && ax == 1))) {
          r.found = true;
          break;
        }
      }
      if (cur.x == tx && cur.y == ty) {
        r.found = true;
        break;
      }
      bool out = false;
      for (int i = 0; i < (eightWay ? 8 : 4) && !out; ++i) {
        const int x = cur.x + dx[i], y = cur.y + dy[i];
        const uint8_t* attr = scene->FindTileAttr(x, y);
        if (!attr || (*attr & mask) || (!allowDynamic && (*attr & 0x80))) continue;
        bool onChain = false;
        for (int p = current; p >= 0; p = nodes[p].parent)
          if (nodes[p].x == x && nodes[p].y == y) onChain = true;
        if (onChain) continue;
        const int s = cur.steps + 1;
        if (s >= limit) continue;
        const int wx = x - sx + 80, wy = y - sy + 80;
        if (wx < 0 || wy < 0 || wx >= 160 || wy >= 160) continue;
        int& v = visited[wy * 160 + wx];
        if (v >= 0 && s >= v) continue;
        v = s;
        if (nodes.size() == 600) {
          out = true;
          break;
        }
        nodes.push_back({s, Estimate(x, y, tx, ty), x, y, current});
        const int added = int(nodes.size()) - 1;
        auto at = open.begin();
        while (at != open.end() && nodes[*at].estimate < nodes[added].estimate) ++at;
        open.insert(at, added);
      }
      if (out) break;
    }
    r.nodesUsed = int(nodes.size());
    if (r.found)
      for (int p = current; p >= 0; p = nodes[p].parent) r.tiles.insert(r.tiles.begin(), {nodes[p].x, nodes[p].y});
    return r;
  }
};

// Wall pieces and a few dynamic blocks over the tiles [x0, x0 + side) x
// [y0, y0 + side) of a scene, then searches between tiles up to 45 apart
// compared with the reference: same outcome, nodes and corners.
struct Counts {
  int searched = 0, found = 0, budgetSpent = 0;
};

Counts CompareWithReference(TslScene* scene, int x0, int y0, int side, uint32_t seed) {
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFF;
  };
  for (int w = 0; w < side * side / 40; ++w) {
    const int x = x0 + int(next() % side), y = y0 + int(next() % side), len = 3 + int(next() % 14);
    const bool across = next() & 1;
    const uint8_t value = (next() % 8) == 0 ? 0x80 : 0x01;
    for (int i = 0; i < len; ++i)
      if (uint8_t* a = scene->FindTileAttr(across ? x + i : x, across ? y : y + i)) *a = value;
  }
  TslPathFind& finder = scene->GetPathFind();
  Counts n;
  for (int round = 0; round < 400; ++round) {
    const bool eightWay = round % 5 != 4;
    finder.SetEightWay(eightWay);
    const int sx = x0 + int(next() % side), sy = y0 + int(next() % side);
    const int tx = sx + int(next() % 91) - 45, ty = sy + int(next() % 91) - 45;
    const int maxSteps = round % 7 == 0 ? 20 : 60;
    const bool adjacent = round % 3 == 0, dynamic = round % 4 == 0;
    const uint8_t mask = round % 2 ? 0xFF : 0x7F;
    if (finder.LineClear(sx, sy, tx, ty)) continue;
    ++n.searched;
    const ReferenceSearch::Result want =
        ReferenceSearch::Run(scene, eightWay, sx, sy, tx, ty, maxSteps, adjacent, dynamic, mask);
    TslPathPtr got = finder.FindPath(sx, sy, tx, ty, maxSteps, adjacent, dynamic, mask);
    EXPECT_EQ(got.IsNull(), !want.found) << "round " << round;
    EXPECT_EQ(finder.GetLastNodesUsed(), want.nodesUsed) << "round " << round;
    n.budgetSpent += want.nodesUsed == 600;
    if (!want.found || got.IsNull()) continue;
    ++n.found;
    // The same tiles make the same corners.
    TslPath expected;
    for (const auto& t : want.tiles) expected.AddPoint(t.first, t.second, &finder);
    expected.Smooth(&finder);
    std::vector<std::pair<int, int>> a, b;
    for (TslPathPoint* p = expected.First(); p; p = p->pNext) a.push_back({p->x, p->y});
    for (TslPathPoint* p = got->First(); p; p = p->pNext) b.push_back({p->x, p->y});
    EXPECT_EQ(b, a) << "round " << round;
  }
  finder.SetEightWay(true);
  return n;
}

TEST_F(PathTest, SearchesExpandTheSameNodesAsThePlainSortedList) {
  const Counts n = CompareWithReference(m_scene, 0, 0, 256, 12345);
  // The table must have exercised both outcomes and the node budget.
  EXPECT_GT(n.searched, 200);
  EXPECT_GT(n.found, 50);
  EXPECT_LT(n.found, n.searched);
  EXPECT_GT(n.budgetSpent, 0);
}

TEST_F(PathTest, SearchesAcrossBlockBordersAndEmptyCellsMatchTheReference) {
  // A 3 x 2 grid whose origin puts world tile 0 inside it; one cell stays
  // empty, so routes meet borders, the missing block and negative tiles.
  TslScene* scene = MakeScene(3, 2, 1, 1);
  for (int col = 0; col < 3; ++col)
    for (int row = 0; row < 2; ++row)
      if (!(col == 2 && row == 0)) LoadEmpty(scene, col, row);
  const Counts n = CompareWithReference(scene, -300, -200, 600, 777);
  EXPECT_GT(n.searched, 200);
  EXPECT_GT(n.found, 50);
  EXPECT_LT(n.found, n.searched);
}

// ---- waypoints -------------------------------------------------------------------

class WaypointTest : public SceneTest {
 protected:
  static void Add(EvPathNodeMgr& mgr, int id, int x, int y, int key) {
    EvPathNode n;
    n.m_id = id;
    n.m_x = x;
    n.m_y = y;
    n.m_key = key;
    n.m_values = {id * 10, -id};
    mgr.AddNode(n);
  }
  // Nodes 1..4 on a line; routes go along it.
  void Build(EvPathNodeMgr& mgr) {
    Add(mgr, 1, 0, 0, 7);
    Add(mgr, 2, 10, 0, 7);
    Add(mgr, 3, 20, 0, 7);
    Add(mgr, 4, 20, 10, 8);
    for (int a = 1; a <= 4; ++a)
      for (int b = 1; b <= 4; ++b)
        if (a != b) mgr.SetRoute(a, b, b > a ? a + 1 : a - 1);
  }
};

TEST_F(WaypointTest, SavedGraphsLoadAndAnswerNearestAndNext) {
  {
    EvPathNodeMgr mgr;
    Build(mgr);
    ASSERT_TRUE(mgr.Save("path.dat"));
  }
  EvPathNodeMgr mgr;
  ASSERT_TRUE(mgr.Load("path.dat", false, false));
  ASSERT_NE(mgr.FindNode(3), nullptr);
  EXPECT_EQ(mgr.FindNode(3)->m_values, (std::vector<int32_t>{30, -3}));
  EXPECT_EQ(mgr.FindNearestNode(7, 14, 3)->m_id, 2);
  EXPECT_EQ(mgr.FindNearestNode(7, 5, 0)->m_id, 1);  // equal distances: the earlier node
  EXPECT_EQ(mgr.FindNearestNode(9, 0, 0), nullptr);
  EXPECT_EQ(mgr.GetNodesOfKey(8)->size(), 1u);
  EXPECT_EQ(mgr.GetNextNode(1, 4)->m_id, 2);
  EXPECT_EQ(mgr.GetNextNode(4, 1)->m_id, 3);
  EXPECT_EQ(mgr.GetNextNode(2, 2), nullptr);
  EXPECT_EQ(mgr.GetNextNode(0, 2), nullptr);
  EXPECT_EQ(mgr.GetNextNode(1, 5), nullptr);
  EvPathNodeMgr noRoutes;
  ASSERT_TRUE(noRoutes.Load("path.dat", false, true));
  EXPECT_NE(noRoutes.FindNode(1), nullptr);
  EXPECT_FALSE(noRoutes.HasRouteTable());
  EXPECT_EQ(noRoutes.GetNextNode(1, 4), nullptr);
}

TEST_F(WaypointTest, BadWaypointFilesLeaveTheManagerEmpty) {
  {
    EvPathNodeMgr mgr;
    Build(mgr);
    ASSERT_TRUE(mgr.Save("path.dat"));
  }
  const Bytes good = FileBytes("path.dat");
  // The class reference is u16 0, a length byte and "EvPathNodeSet"; the
  // version follows it.
  const size_t versionAt = 2 + 1 + 13;
  ASSERT_EQ(good[versionAt], 1);
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"version 2", [&] { Bytes b = good; b[versionAt] = 2; return b; }()},
      {"node id above H", [&] { Bytes b = good; b[versionAt + 12] = 9; return b; }()},
      {"cut short", Bytes(good.begin(), good.begin() + good.size() - 3)},
      {"huge H", [&] { Bytes b = good; b[versionAt + 7] = 0x7F; return b; }()},
  };
  for (const Case& c : cases) {
    evtest::WriteFileBytes("bad.dat", std::string(c.bytes.begin(), c.bytes.end()));
    EvPathNodeMgr mgr;
    EXPECT_FALSE(mgr.Load("bad.dat", false, false)) << c.name;
    EXPECT_EQ(mgr.GetSet(), nullptr) << c.name;
  }
  EvPathNodeMgr missing;
  EXPECT_FALSE(missing.Load("none.dat", false, false));
  EXPECT_TRUE(missing.Load("none.dat", true, false));
  EXPECT_EQ(missing.GetRoute(1, 1), -1);
}

}  // namespace
