#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <tuple>
#include <utility>
#include <vector>

#include "base/core/ev_command.h"
#include "scene/tsl_line_walk.h"
#include "scene_test_support.h"

using namespace scenetest;

namespace {

class SceneGridTest : public SceneTest {};

TEST_F(SceneGridTest, WorldToTileTruncatesTowardsZeroAroundTheOrigin) {
  TslScene* scene = MakeScene(4, 4, 2, 0);
  struct Case {
    float x;
    int tile;
  } cases[] = {
      {0.0f, 0},         // grid column 2 starts at world 0
      {19.9f, 0},
      {20.0f, 1},
      {-0.5f, -1},       // (10239.5 / 20) truncates to 511, minus 512
      {-10250.0f, -512}, // 10 units left of the grid: truncation puts it on the first tile
      {-10260.0f, -513}, // beyond that, outside the grid
      {5119.9f, 255},    // last tile of the origin block
      {5120.0f, 256},    // first tile of the next block
  };
  for (const Case& c : cases) {
    int32_t tx = 0, ty = 0;
    scene->WorldToTile(c.x, 0.0f, tx, ty);
    EXPECT_EQ(tx, c.tile) << c.x;
  }
}

TEST_F(SceneGridTest, TileToWorldGivesTheTileCentre) {
  TslScene* scene = MakeScene(4, 4, 0, 0);
  float x = 0, y = 0;
  scene->TileToWorld(0, 0, x, y);
  EXPECT_FLOAT_EQ(x, 10.0f);
  EXPECT_FLOAT_EQ(y, 10.0f);
  TslScene* shifted = MakeScene(4, 4, 1, 2);
  shifted->TileToWorld(-1, -300, x, y);
  EXPECT_FLOAT_EQ(x, -10.0f);
  EXPECT_FLOAT_EQ(y, (-300 + 512 + 0.5f) * 20.0f - 10240.0f);
  shifted->TerrainTileToWorld(3, -1, x, y);
  EXPECT_FLOAT_EQ(x, 140.0f);
  EXPECT_FLOAT_EQ(y, -20.0f);
}

// A tile from outside may be anywhere in the int range: its centre lies as
// far off the grid as it names, never wrapped round to the other side.
TEST_F(SceneGridTest, TilesAtTheIntLimitsLieFarOnTheirOwnSide) {
  TslScene* shifted = MakeScene(4, 4, 1, 2);
  float x = 0, y = 0;
  shifted->TileToWorld(INT32_MAX, INT32_MIN, x, y);
  EXPECT_FLOAT_EQ(x, (float(int64_t(INT32_MAX) + 256) + 0.5f) * 20.0f - 5120.0f);
  EXPECT_FLOAT_EQ(y, (float(int64_t(INT32_MIN) + 512) + 0.5f) * 20.0f - 10240.0f);
  EXPECT_GT(x, 4.0e10f);
  EXPECT_LT(y, -4.0e10f);
  shifted->TerrainTileToWorld(INT32_MAX, INT32_MIN, x, y);
  EXPECT_GT(x, 8.0e10f);
  EXPECT_LT(y, -8.0e10f);
}

TEST_F(SceneGridTest, WorldToBlockIsClampedToTheGrid) {
  TslScene* scene = MakeScene(3, 2, 1, 1);
  struct Case {
    float x, y;
    int col, row;
  } cases[] = {{0, 0, 1, 1}, {-5121, -9000, 0, 0}, {-100, 10, 0, 1}, {99999, 99999, 2, 1}, {5119, -1, 1, 0}};
  for (const Case& c : cases) {
    int32_t col = -1, row = -1;
    scene->WorldToBlock(c.x, c.y, col, row);
    EXPECT_EQ(col, c.col) << c.x;
    EXPECT_EQ(row, c.row) << c.y;
  }
}

TEST_F(SceneGridTest, AttributesAreFoundAcrossBlockBordersAndNegativeTiles) {
  TslScene* scene = MakeScene(2, 2, 1, 1);
  TslBlock* lowLeft = LoadEmpty(scene, 0, 0);
  TslBlock* upRight = LoadEmpty(scene, 1, 1);
  *lowLeft->TileAttr(255, 255) = 7;  // world tile (-1, -1)
  *upRight->TileAttr(0, 0) = 9;      // world tile (0, 0)
  EXPECT_EQ(*scene->GetTileAttr(-1, -1), 7);
  EXPECT_EQ(*scene->GetTileAttr(0, 0), 9);
  EXPECT_EQ(scene->FindTileAttr(0, -1), nullptr);     // block (1, 0) is not loaded
  EXPECT_EQ(scene->FindTileAttr(-257, 0), nullptr);   // left of the grid
  EXPECT_EQ(scene->FindTileAttr(256, 0), nullptr);    // right of the grid
  EXPECT_EQ(*scene->GetTileAttr(256, 0), 0);          // the shared zero byte
  EXPECT_EQ(*scene->GetTileAttrAt(-0.5f, -0.5f), 7);
  EXPECT_EQ(*scene->GetTileAttrAt(0.5f, 19.9f), 9);
}

TEST_F(SceneGridTest, PassabilityFollowsTheObstacleAndOverrideBits) {
  TslScene* scene = MakeScene(1, 1, 0, 0);
  TslBlock* block = LoadEmpty(scene, 0, 0);
  struct Case {
    uint8_t attr, mask;
    bool passable;
  } cases[] = {{0x41, 0xFF, true}, {0x01, 0xFF, false}, {0x01, 0xFE, true}, {0x02, 0xFF, true},
               {0x81, 0x01, false}, {0x00, 0xFF, true}};
  for (const Case& c : cases) {
    *block->TileAttr(5, 6) = c.attr;
    EXPECT_EQ(scene->IsTilePassable(5, 6, c.mask), c.passable) << int(c.attr) << " " << int(c.mask);
    EXPECT_EQ(scene->IsPassable(5 * 20 + 3.0f, 6 * 20 + 19.0f, c.mask), c.passable);
  }
  TslScene* twoBlocks = MakeScene(2, 1, 0, 0);
  EXPECT_TRUE(twoBlocks->IsTilePassable(300, 3, 0xFF));  // unloaded block
  EXPECT_TRUE(twoBlocks->IsTilePassable(-3, 3, 0xFF));   // outside the grid
}

TEST_F(SceneGridTest, CoordinatesFarOutsideAnyGridAreNotPassableAndLogged) {
  TslScene* scene = MakeScene(1, 1, 0, 0);
  LoadEmpty(scene, 0, 0);
  EXPECT_FALSE(scene->IsPassable(1e30f, 0.0f, 0xFF));
  EXPECT_TRUE(Logged("far outside"));
  m_lines.clear();
  EXPECT_FALSE(scene->IsPassable(NAN, 0.0f, 0xFF));
  EXPECT_TRUE(Logged("not a number"));
  EXPECT_FALSE(scene->IsLineClear(0, 0, 2000000000, 5, 0xFF, false));
  EXPECT_FALSE(scene->IsTilePassable(-2000000000, 0, 0xFF));
}

// The tiles the line test visits, found by blocking one tile at a time.
std::vector<std::pair<int, int>> Visited(TslScene* scene, TslBlock* block, int x0, int y0, int x1, int y1) {
  std::vector<std::pair<int, int>> out;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      *block->TileAttr(x, y) = 0x04;
      if (!scene->IsLineClear(x0, y0, x1, y1, 0x04, false)) out.push_back({x, y});
      *block->TileAttr(x, y) = 0;
    }
  return out;
}

TEST_F(SceneGridTest, TheLineTestWalksAFourConnectedRun) {
  TslScene* scene = MakeScene(1, 1, 0, 0);
  TslBlock* block = LoadEmpty(scene, 0, 0);
  typedef std::vector<std::pair<int, int>> Tiles;
  // The start never stops a line, so it is missing from each list.
  EXPECT_EQ(Visited(scene, block, 0, 0, 3, 1), (Tiles{{1, 0}, {2, 0}, {2, 1}, {3, 1}}));
  EXPECT_EQ(Visited(scene, block, 0, 0, 2, 2), (Tiles{{1, 0}, {1, 1}, {2, 1}, {2, 2}}));
  EXPECT_EQ(Visited(scene, block, 3, 1, 0, 0), (Tiles{{0, 0}, {1, 0}, {2, 0}, {2, 1}}));
  EXPECT_EQ(Visited(scene, block, 1, 1, 1, 4), (Tiles{{1, 2}, {1, 3}, {1, 4}}));
  EXPECT_EQ(Visited(scene, block, 1, 5, 2, 1), (Tiles{{2, 1}, {2, 2}, {1, 3}, {2, 3}, {1, 4}}));
}

TEST_F(SceneGridTest, TheLineTestHonoursMaskStartAndEnd) {
  TslScene* scene = MakeScene(1, 1, 0, 0);
  TslBlock* block = LoadEmpty(scene, 0, 0);
  Draw(block, 0, 0, {".....", "....#"});
  EXPECT_FALSE(scene->IsLineClear(0, 1, 4, 1, 0xFF, false));
  EXPECT_TRUE(scene->IsLineClear(0, 1, 4, 1, 0xFF, true));
  EXPECT_TRUE(scene->IsLineClear(4, 1, 0, 1, 0xFF, false));  // obstacle on the start
  EXPECT_TRUE(scene->IsLineClear(0, 1, 4, 1, 0x00, false));
  EXPECT_TRUE(scene->IsLineClear(0, 1, 4, 1, 0x22, false));  // other bits only
  // A diagonal past a blocked corner is not clear.
  Draw(block, 0, 0, {".#", ".."});
  EXPECT_FALSE(scene->IsLineClear(0, 0, 1, 1, 0xFF, false));
  EXPECT_TRUE(scene->IsLineClear(-5, -5, -1, -2, 0xFF, false));  // outside tiles read 0
}

// The line test's walk over every tile of the run, however far (a box of
// every tile clips nothing): what the walk over the grid's part of it must
// ask and answer. The tiles of the whole walk are checked on their own above.
template <class Stops>
bool EveryTileWalk(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Stops&& stops) {
  const tsl::TileBox everywhere{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  return tsl::WalkLineClear(x0, y0, x1, y1, everywhere, stops);
}

bool EveryTileLineClear(TslScene* scene, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t mask,
                        bool excludeEnd) {
  return EveryTileWalk(x0, y0, x1, y1, [&](int32_t x, int32_t y, bool startExempt) {
    if (startExempt && x == x0 && y == y0) return false;
    if (excludeEnd && x == x1 && y == y1) return false;
    return (*scene->GetTileAttr(x, y) & mask) != 0;
  });
}

// Lines from inside, across and from around a box, some ends well off it:
// the walk asks the tiles of the box the walk over every tile asks, in the
// same order and with the same exemption.
TEST_F(SceneGridTest, TheLineWalkAsksTheTilesOfTheBoxTheWholeRunHas) {
  typedef std::vector<std::tuple<int32_t, int32_t, bool>> Asked;
  auto same = [](const tsl::TileBox& box, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    Asked walked, whole;
    auto inBox = [&box](int32_t x, int32_t y) { return x >= box.x0 && x <= box.x1 && y >= box.y0 && y <= box.y1; };
    EXPECT_TRUE(tsl::WalkLineClear(x0, y0, x1, y1, box, [&](int32_t x, int32_t y, bool startExempt) {
      if (inBox(x, y)) walked.emplace_back(x, y, startExempt);
      return false;
    }));
    EveryTileWalk(x0, y0, x1, y1, [&](int32_t x, int32_t y, bool startExempt) {
      if (inBox(x, y)) whole.emplace_back(x, y, startExempt);
      return false;
    });
    return walked == whole;
  };
  // Every line between the tiles around a small box: straight runs along
  // its edges and the lines whose error term meets a step exactly among them.
  const tsl::TileBox small{2, 1, 6, 4};
  for (int32_t x0 = -3; x0 <= 9; ++x0)
    for (int32_t y0 = -2; y0 <= 7; ++y0)
      for (int32_t x1 = -3; x1 <= 9; ++x1)
        for (int32_t y1 = -2; y1 <= 7; ++y1)
          ASSERT_TRUE(same(small, x0, y0, x1, y1)) << x0 << "," << y0 << " -> " << x1 << "," << y1;
  // Longer lines from inside, across and from around a larger one.
  const tsl::TileBox box{-40, 10, 59, 69};
  uint32_t seed = 777;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return int32_t((seed >> 8) % n);
  };
  const int32_t spans[] = {80, 400, 5000};
  for (int i = 0; i < 3000; ++i) {
    const int32_t span = spans[i % 3];
    const int32_t x0 = next(2 * span) - span, y0 = next(2 * span) - span + 40;
    int32_t x1 = next(2 * span) - span, y1 = next(2 * span) - span + 40;
    if (i % 7 == 0) x1 = x0;
    if (i % 11 == 0) y1 = y0;
    ASSERT_TRUE(same(box, x0, y0, x1, y1)) << x0 << "," << y0 << " -> " << x1 << "," << y1;
  }
}

// Lines from inside, across and from around a shifted grid with a scatter of
// blocked tiles, some ends well off it: the same answers as the walk over
// every tile.
TEST_F(SceneGridTest, TheLineTestAnswersAsTheWalkOverEveryTile) {
  TslScene* scene = MakeScene(2, 1, 1, 1);  // tiles x -256..255, y -256..-1
  TslBlock* left = LoadEmpty(scene, 0, 0);
  TslBlock* right = LoadEmpty(scene, 1, 0);
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  for (int i = 0; i < 900; ++i) *(i % 2 ? left : right)->TileAttr(int32_t(next(256)), int32_t(next(256))) = 0x05;
  const int32_t spans[] = {300, 2000, 20000};
  int blocked = 0;
  for (int i = 0; i < 1500; ++i) {
    const int32_t span = spans[i % 3];
    const int32_t x0 = int32_t(next(2 * span)) - span, y0 = int32_t(next(2 * span)) - span - 128;
    int32_t x1 = int32_t(next(2 * span)) - span, y1 = int32_t(next(2 * span)) - span - 128;
    if (i % 7 == 0) x1 = x0;  // straight runs too
    if (i % 11 == 0) y1 = y0;
    const uint8_t mask = i % 5 ? 0x04 : 0x02;
    const bool excludeEnd = i % 2;
    const bool clear = scene->IsLineClear(x0, y0, x1, y1, mask, excludeEnd);
    ASSERT_EQ(clear, EveryTileLineClear(scene, x0, y0, x1, y1, mask, excludeEnd))
        << x0 << "," << y0 << " -> " << x1 << "," << y1 << " mask " << int(mask) << " excludeEnd " << excludeEnd;
    blocked += !clear;
  }
  // The lines met obstacles and missed them both.
  EXPECT_GT(blocked, 150);
  EXPECT_LT(blocked, 1350);
}

// A line to a tile millions of tiles off the grid (a hostile message may
// name one) asks only the tiles near the grid, each at most once.
TEST_F(SceneGridTest, TheLineWalkAsksOnlyTilesThatMayLieInTheGrid) {
  const tsl::TileBox grid{-256, 0, 255, 255};
  struct Case {
    int32_t x0, y0, x1, y1;
  } cases[] = {{-(1 << 24), 3, 1 << 24, 9},     {5, -(1 << 24), 7, 1 << 24},      {1 << 24, 1 << 24, -(1 << 24), -(1 << 24)},
               {0, 10, 1 << 24, 11},            {-(1 << 24), 100, -(1 << 24), -100}, {3, -(1 << 24), 3, 1 << 24},
               {-(1 << 24), 200, 1 << 24, 200}, {1 << 20, 1 << 20, 1 << 24, 5}};
  for (const Case& c : cases) {
    long asked = 0;
    const bool clear = tsl::WalkLineClear(c.x0, c.y0, c.x1, c.y1, grid, [&asked](int32_t, int32_t, bool) {
      ++asked;
      return false;
    });
    EXPECT_TRUE(clear);
    // The grid is 512 by 256 tiles: a run through it has fewer than 1,600.
    EXPECT_LT(asked, 1600) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
  }
  // A blocked tile of the grid still stops a line that comes from far off.
  const bool clear = tsl::WalkLineClear(-(1 << 24), 0, 1 << 24, 0, grid,
                                        [](int32_t x, int32_t y, bool) { return x == 17 && y == 0; });
  EXPECT_FALSE(clear);
}

TEST_F(SceneGridTest, BlockMapIdsAndLookups) {
  TslScene* scene = MakeScene(2, 2, 0, 0);
  scene->GetBlockMapRaw(0, 0)->m_id = 1;
  scene->GetBlockMapRaw(1, 0)->m_id = 2;
  scene->GetBlockMapRaw(0, 1)->m_id = 4;
  scene->GetBlockMapRaw(1, 1)->m_id = 0;
  EXPECT_EQ(scene->NewBlockMapId(), 3);
  EXPECT_EQ(scene->FindBlockMapById(4), scene->GetBlockMapRaw(0, 1));
  EXPECT_EQ(scene->FindBlockMapById(0), nullptr);
  EXPECT_EQ(scene->FindBlockMapByObjectId(0x02000017u), scene->GetBlockMapRaw(1, 0));
  TslScene* big = MakeScene(16, 16, 0, 0);
  for (int i = 0; i < 254; ++i) big->GetBlockMaps()[i].m_id = uint8_t(i + 1);
  big->GetBlockMaps()[254].m_id = 0;
  big->GetBlockMaps()[255].m_id = 0;
  EXPECT_EQ(big->NewBlockMapId(), 0);
  EXPECT_TRUE(scene->QueryBlockAtTile(-1, 0));
  EXPECT_FALSE(scene->QueryBlockAtTile(0, 0));
}

TEST_F(SceneGridTest, RenamingTheSceneRenamesItsBlockFiles) {
  TslScene* scene = MakeScene(1, 1, 0, 0);
  scene->SetFileName("data/map01.scn");
  scene->GetBlockMapRaw(0, 0)->SetFileName("map01_3_4");
  scene->SetFileName("other/dir/MAP02.scn");
  EXPECT_STREQ(scene->GetName(), "map02");
  EXPECT_STREQ(scene->GetFileName(), "map02.scn");
  EXPECT_STREQ(scene->GetPath(), "other/dir/");
  EXPECT_STREQ(scene->GetBlockMapRaw(0, 0)->m_szFileName, "map02_3_4");
  EXPECT_EQ(evtest::Thrown([&] { scene->SetFileName("dir/toolongname.scn"); }).find("strlen(fname)<9") !=
                std::string::npos,
            true);
  EXPECT_NE(evtest::Thrown([&] { scene->SetFileName("dir/abcdefgh.longextension12"); }).find("ev_strlen(fname)<20"),
            std::string::npos);
}

// ---- scene engines ---------------------------------------------------------------

TEST_F(SceneGridTest, EnginesAnswerToTessalineAndLibraryScenesCannotBeCreated) {
  EXPECT_STREQ(m_engine->GetName(), "Tessaline");
  EXPECT_TRUE(m_engine->WantsTick());
  EXPECT_EQ(m_engine->CreateScene(0), nullptr);
  EXPECT_EQ(m_engine->CountScenes(), 0);
  EXPECT_EQ(m_engine->LoadScene("nothing.scn", true, true), nullptr);
  EXPECT_EQ(m_engine->CountScenes(), 0);
  EXPECT_NE(TslSceneMgr::GetSceneLog(), nullptr);
}

// A scene class whose empty creation succeeds, as the client's does.
struct OkScene : TslScene {
  bool Create(uintptr_t) override {
    SetFileName("maps/town.scn");
    return true;
  }
};
struct OkMgr : TslSceneMgr {
  TslScene* CreateSceneObject() override { return new OkScene(); }
};

TEST_F(SceneGridTest, ShutdownReportsScenesLeftBehind) {
  OkMgr plain;
  ev_base::EvIni ini;
  ASSERT_TRUE(plain.Init(ini));
  TslScene* scene = plain.CreateScene(0);
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(plain.FirstScene(), scene);
  m_lines.clear();
  plain.Shutdown();
  ASSERT_EQ(m_lines.size(), 2u);
  EXPECT_EQ(m_lines[0], "尚有以下场景未被删除，请检查\n");
  EXPECT_EQ(m_lines[1], "  -> town.scn\n");
  plain.DestroyScene(scene);
  EXPECT_EQ(plain.CountScenes(), 0);
  ASSERT_TRUE(m_engine->Init(ini));  // the shared scene log comes back for the fixture
}

TEST_F(SceneGridTest, TheCrashCommandFailsAnAssertionThatTheCallerCatches) {
  ev_base::EvCommandMgrInst* commands = EvGetBase()->GetCommandMgr();
  ASSERT_NE(commands, nullptr);
  ASSERT_NE(commands->FindCommand("crash"), nullptr);
  EXPECT_STREQ(commands->FindCommand("crash")->help, "当机");
  // The registered handler runs as the console runs it; the thrown text is
  // what the client's failure handling receives.
  EvCommandHandler handler = commands->FindCommand("crash")->handler;
  struct Case {
    const char* text;
    bool throws;
  } cases[] = {{"crash 1", true}, {"crash 1x", true}, {"crash 2", false}, {"crash", false}, {"crash 1 1", false}};
  for (const Case& c : cases) {
    EvCommandArgs args;
    EvCommandTokens(&args, c.text);
    m_lines.clear();
    const std::string thrown = evtest::Thrown([&] { handler(&args, EvGetBase()->GetRootLogPtr()); });
    EXPECT_EQ(thrown.find("Assert: 0") != std::string::npos, c.throws) << c.text << ": " << thrown;
    EXPECT_TRUE(Logged("sceneCommandFuncCrash")) << c.text;
  }
}

TEST_F(SceneGridTest, SstatSwitchesTheActorStatistics) {
  ev_base::EvCommandMgrInst* commands = EvGetBase()->GetCommandMgr();
  struct Case {
    const char* line;
    uint8_t before, after;
    bool usage;
  } cases[] = {
      {"sstat actor on", 0, 1, false}, {"sstat actor off", 1, 0, false}, {"sstat actor yes", 1, 0, false},
      {"sstat actor", 1, 0, true},     {"sstat", 1, 1, true},            {"sstat other on", 0, 0, false},
  };
  for (const Case& c : cases) {
    g_tslActorStats = c.before;
    m_lines.clear();
    commands->Execute(c.line, EvGetBase()->GetRootLogPtr(), ev_base::EvCommandMgr::RUN_NOW);
    EXPECT_EQ(g_tslActorStats, c.after) << c.line;
    EXPECT_EQ(Logged("sstat [actor] [on/off]"), c.usage) << c.line;
  }
  g_tslActorStats = 0;
}

}  // namespace
