// A door's cells in its scene's tiles: the blocking bit on three lines across
// its facing, the second bit on three lines behind it, 380 units to either
// side, skipped outside the map, and cleared again exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <utility>

#include "shared/gs_creature/cre_test_support.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_npc/ai_object.h"
#include "shared/gs_npc/npc_kinds.h"
#include "shared/gs_scene/game_scene.h"

// A door without an NPC row, for the cells alone.
class CCellsTestDoor : public CGameDoor {
  EV_OBJECT_DECLARE(CCellsTestDoor)

 public:
  enum { CLASS_ID = 1965 };
  bool Init(int32_t a, int32_t b) override { return CGameCreature::Init(a, b); }
};
EV_OBJECT_IMPLEMENT(CCellsTestDoor, CGameDoor, CCellsTestDoor::CLASS_ID, nullptr)

namespace {

constexpr int kTiles = 64;  // of 20 units: a map of 1280 x 1280
uint8_t g_tiles[kTiles * kTiles];

void* OpenDoc(const char*, bool, bool) { return g_tiles; }
void CloseDoc(void*) {}
bool ReadGrid(void*, int32_t* w, int32_t* h, int32_t* ox, int32_t* oy) {
  *w = *h = 1;
  *ox = *oy = 0;
  return true;
}
uint8_t* Tile(void*, int32_t tx, int32_t ty) {
  if (tx < 0 || ty < 0 || tx >= kTiles || ty >= kTiles) return nullptr;
  return &g_tiles[ty * kTiles + tx];
}
uint8_t* TileAt(void* doc, float x, float y) {
  if (x < 0 || y < 0) return nullptr;
  return Tile(doc, static_cast<int32_t>(x / 20.0f), static_cast<int32_t>(y / 20.0f));
}

class DoorCellsTest : public cretest::CreTest {
 protected:
  void SetUp() override {
    CreTest::SetUp();
    memset(g_tiles, 0, sizeof(g_tiles));
    CGameScene::SetDocLoader(&OpenDoc, &CloseDoc);
    CGameScene::SetBlockGridReader(&ReadGrid);
    CGameScene::SetTileAttrFinders(&Tile, &TileAt);
    MakeWorld();
    ASSERT_TRUE(scene->InitSceneEngine(0, 0));
    ASSERT_TRUE(scene->LoadScene("door.scn", false, false, 1));
  }
  void TearDown() override {
    scene->ClearObjects();
    CGameScene::SetDocLoader(nullptr, nullptr);
    CGameScene::SetBlockGridReader(nullptr);
    CGameScene::SetTileAttrFinders(nullptr, nullptr);
    CreTest::TearDown();
  }
  // The tiles holding the bit, as (column, row).
  static std::set<std::pair<int, int>> With(uint8_t bit) {
    std::set<std::pair<int, int>> out;
    for (int i = 0; i < kTiles * kTiles; ++i)
      if (g_tiles[i] & bit) out.insert({i % kTiles, i / kTiles});
    return out;
  }
  // The tiles of lines across a facing along an axis: for each offset, the
  // row (or column) through the door shifted by it, 380 to either side.
  static std::set<std::pair<int, int>> Lines(float x, float y, float dx, float dy, std::initializer_list<float> along) {
    std::set<std::pair<int, int>> out;
    for (float a : along)
      for (int i = -19; i <= 19; ++i) {
        const float px = x + dx * a + dy * 20.0f * i, py = y + dy * a + dx * 20.0f * i;
        if (px < 0 || py < 0 || px >= kTiles * 20 || py >= kTiles * 20) continue;
        out.insert({static_cast<int>(px / 20.0f), static_cast<int>(py / 20.0f)});
      }
    return out;
  }
};

TEST_F(DoorCellsTest, TheDoorMarksItsLinesAndClearingRestoresTheTiles) {
  const struct {
    const char* what;
    float x, y, dx, dy;  // position and facing; a zero facing counts as +x
    float ux, uy;        // the unit facing the lines are laid across
  } cases[] = {
      {"facing +y", 610, 610, 0, 5, 0, 1},
      {"facing -x", 610, 610, -1, 0, -1, 0},
      {"no facing", 610, 610, 0, 0, 1, 0},
      {"at the map's corner", 30, 30, 0, 1, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CGameCreature* door = NewCreature(c.x, c.y);
    door->m_direction = EvVector3(c.dx, c.dy, 0);
    g_tiles[0] = 0x01;  // a bit of the map's own stays as it was
    SetDoorCells(door);
    EXPECT_EQ(With(0x80), Lines(c.x, c.y, c.ux, c.uy, {0.0f, 20.0f, -20.0f}));
    EXPECT_EQ(With(0x20), Lines(c.x, c.y, c.ux, c.uy, {-20.0f, -40.0f, -60.0f}));
    EXPECT_FALSE(With(0x80).empty());
    ClearDoorCells(door);
    EXPECT_TRUE(With(0x80).empty());
    EXPECT_TRUE(With(0x20).empty());
    EXPECT_EQ(g_tiles[0], 0x01);
    world->DestroyObject(door, true);
  }
  // A creature in no scene marks nothing.
  SetDoorCells(nullptr);
  EXPECT_TRUE(With(0x80).empty());
}

TEST_F(DoorCellsTest, ADoorBlocksItsPassageExactlyWhileClosedInAScene) {
  CCellsTestDoor* door = static_cast<CCellsTestDoor*>(world->CreateObject(CCellsTestDoor::CLASS_ID, 0, 0, 0));
  ASSERT_NE(door, nullptr);
  door->m_direction = EvVector3(0, 1, 0);
  const auto blocked = Lines(610, 610, 0, 1, {0.0f, 20.0f, -20.0f});
  door->EnterScene(scene, 610, 610, 0);
  EXPECT_EQ(With(0x80), blocked) << "a closed door blocks on entering";
  door->Open();
  EXPECT_TRUE(With(0x80).empty());
  EXPECT_TRUE(With(0x20).empty());
  door->Close();
  EXPECT_EQ(With(0x80), blocked);
  door->LeaveScene();
  EXPECT_TRUE(With(0x80).empty()) << "leaving frees the passage";
  door->Open();
  door->EnterScene(scene, 610, 610, 0);
  EXPECT_TRUE(With(0x80).empty()) << "an open door enters open";
  world->DestroyObject(door, true);
}

}  // namespace
