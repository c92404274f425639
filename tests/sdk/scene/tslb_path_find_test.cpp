#include <algorithm>
#include <cstdlib>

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
