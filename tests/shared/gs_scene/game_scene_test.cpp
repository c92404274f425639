// The scene instance: its creature grid (bounds, cells, the events of entering,
// moving and leaving), the NPC index, clearing, loading, the walk tile flags,
// and the neighbourhood queries (rings, the 50 cap, kind masks, the cell
// differences of a move and the far-sync enumerations) and the walk grid a
// loaded document brings.
#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <set>

#include "base/core/ev_mem_packet.h"
#include "base/data/ev_ini.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/cre_test_support.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/gs_scene/gs_scene.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/game_system.h"
#include "tests/support/walk_grid_fixture.h"

namespace game_scene_test {
namespace {

// A creature whose kind the test chooses.
class GridCre : public CGameCreature {
  EV_OBJECT_DECLARE(GridCre)

 public:
  enum Kind { PLAIN, USER, PET, NPC };
  bool IsUser() const override { return kind == USER; }
  bool IsUserPet() const override { return kind == PET; }
  bool IsNpc() const override { return kind == NPC; }
  int32_t GetNpcResId() const override { return resId; }
  Kind kind = PLAIN;
  int32_t resId = 0;
};
EV_OBJECT_IMPLEMENT(GridCre, CGameCreature, 1950, nullptr)

// What a query's kind mask lets through, written out from the mask's bits.
bool MaskAdmits(const GridCre* c, int32_t mask) {
  if (mask == SCENE_KIND_ALL) return true;
  switch (c->kind) {
    case GridCre::NPC: return (mask & SCENE_KIND_NPC) != 0;
    case GridCre::USER: return (mask & SCENE_KIND_USER) != 0;
    case GridCre::PET: return (mask & SCENE_KIND_USER_PET) != 0;
    default: return true;
  }
}

class SceneTestSystem2 : public CGsScene {
  EV_OBJECT_DECLARE(SceneTestSystem2)

 public:
  int32_t Query(int32_t, int32_t) override { return 0; }
  void Update(int32_t) override {}
};
EV_OBJECT_IMPLEMENT(SceneTestSystem2, CGsScene, 0, nullptr)

// The documents of the test's scene library: a block grid and 16 x 16 tiles.
struct TestDoc {
  int32_t width = 1, height = 1, originX = 0, originY = 0;
  uint8_t tiles[16 * 16] = {};
};
int g_opened = 0, g_closed = 0;
TestDoc g_nextDoc;
void* OpenDoc(const char* file, bool, bool) {
  if (std::string(file).find("missing") != std::string::npos) return nullptr;
  ++g_opened;
  return new TestDoc(g_nextDoc);
}
void CloseDoc(void* doc) {
  ++g_closed;
  delete static_cast<TestDoc*>(doc);
}
bool ReadGrid(void* doc, int32_t* w, int32_t* h, int32_t* ox, int32_t* oy) {
  const TestDoc* d = static_cast<const TestDoc*>(doc);
  *w = d->width, *h = d->height, *ox = d->originX, *oy = d->originY;
  return true;
}
uint8_t* Tile(void* doc, int32_t tx, int32_t ty) {
  if (tx < 0 || ty < 0 || tx >= 16 || ty >= 16) return nullptr;
  return &static_cast<TestDoc*>(doc)->tiles[ty * 16 + tx];
}
uint8_t* TileAt(void* doc, float x, float y) {
  return Tile(doc, static_cast<int32_t>(x / 20.0f), static_cast<int32_t>(y / 20.0f));
}

class GameSceneTest : public cretest::CreTest {
 protected:
  void SetUp() override {
    CreTest::SetUp();
    MakeWorld();
    SetGameWorld(world);
    // Cells of 100 units over one block: 52 x 52 cells.
    scene->SetupGridBlocks(1, 1, 0, 0, 100);
    recorder.Listen<&g_evCreGridChanged>();
    g_opened = g_closed = 0;
    g_nextDoc = TestDoc();
    BuildNpcSyncGridSize = 3;
  }
  void TearDown() override {
    CGameScene::SetDocLoader(nullptr, nullptr);
    CGameScene::SetBlockGridReader(nullptr);
    CGameScene::SetTileAttrFinders(nullptr, nullptr);
    BuildNpcSyncGridSize = 3;
    WorldSceneGridSize = EctypeGridSize = 300;
    if (manager) {
      manager->Exit();
      CGameSystemMgr::SetCurrent(nullptr);
      delete manager;
      ResetGsSceneCache();
    }
    CreTest::TearDown();
  }
  GridCre* Make(float x, float y, GridCre::Kind kind = GridCre::PLAIN, int32_t resId = 0) {
    GridCre* cre = static_cast<GridCre*>(world->CreateObject(1950, 0, 0, 0));
    EXPECT_NE(cre, nullptr);
    cre->kind = kind;
    cre->resId = resId;
    cre->OnEnterWorld();
    cre->EnterScene(scene, x, y, 0);
    return cre;
  }
  // A creature in the middle of a cell.
  GridCre* InCell(int32_t column, int32_t row, GridCre::Kind kind = GridCre::PLAIN) {
    return Make(column * 100 + 50.0f, row * 100 + 50.0f, kind);
  }
  std::vector<CGameCreature*> Results() const {
    return std::vector<CGameCreature*>(scene->GetQueryResults(), scene->GetQueryResults() + scene->GetQueryCount());
  }
  // The last "cre grid changed": kind, column, row.
  std::vector<int32_t> LastGridChange() const {
    const std::vector<uintptr_t> w = recorder.Last("cre grid changed");
    if (w.size() < 4) return {};
    return {static_cast<int32_t>(w[1]), static_cast<int32_t>(w[2]), static_cast<int32_t>(w[3])};
  }
  void StartSceneSystem(const std::string& config) {
    Put("local/scene/scenes.csv", "ID,Name,File\n7,world,w.scn\n8,cave,c.scn\n");
    Put("local/scene/scene_config.lua", config);
    manager = new CGameSystemMgr();
    CGameSystemMgr::SetCurrent(manager);
    ev_base::EvIni ini;
    ASSERT_TRUE(ini.LoadString("[game system]\nscene = SceneTestSystem2\n"));
    ASSERT_TRUE(manager->Init(&ini)) << All();
  }

  cretest::CEventRecorder recorder;
  CGameSystemMgr* manager = nullptr;
};

// ---- the grid ----

TEST_F(GameSceneTest, GridBoundsAndCellsFollowTheBlockGrid) {
  // Two blocks across with the origin one block in: x from -5120 to 5120.
  scene->SetupGridBlocks(2, 1, 1, 0, 300);
  EXPECT_EQ(scene->GetMinX(), -5120);
  EXPECT_EQ(scene->GetMaxX(), 5120);
  EXPECT_EQ(scene->GetMinY(), 0);
  EXPECT_EQ(scene->GetMaxY(), 5120);
  EXPECT_EQ(scene->GetGridWidth(), 10240 / 300 + 1);
  EXPECT_EQ(scene->GetGridHeight(), 5120 / 300 + 1);
  struct Case {
    int32_t x, y;
    bool inside;
    int32_t column, row;
  } cases[] = {
      {-5120, 0, true, 0, 0},        {5120, 5120, true, 34, 17},   // the maximum is the last cell
      {5121, 0, false, 0, 0},        {-5121, 0, false, 0, 0},      {0, -1, false, 0, 0},
      {0, 5121, false, 0, 0},        {-4821, 299, true, 0, 0},     {-4820, 300, true, 1, 1},
      {0, 0, true, 5120 / 300, 0},
  };
  for (const Case& c : cases) {
    int32_t column = -1, row = -1;
    EXPECT_EQ(scene->GetGridCell(c.x, c.y, &column, &row), c.inside) << c.x << "," << c.y;
    if (c.inside) {
      EXPECT_EQ(column, c.column) << c.x << "," << c.y;
      EXPECT_EQ(row, c.row) << c.x << "," << c.y;
    }
  }
}

TEST_F(GameSceneTest, ACellSizeOfZeroOrLessLeavesNoGridWithALine) {
  for (int32_t size : {0, -300}) {
    lines.clear();
    scene->SetupGridBlocks(1, 1, 0, 0, size);
    EXPECT_FALSE(scene->HasGrid());
    EXPECT_TRUE(LoggedPart("CGameScene::SetupGrid: no grid")) << All();
    int32_t column = 0, row = 0;
    EXPECT_FALSE(scene->GetGridCell(10, 10, &column, &row));
    // Creatures still enter the scene, in no cell, and queries find nothing.
    GridCre* cre = Make(10, 10);
    EXPECT_EQ(cre->m_gridX, SCENE_NO_CELL);
    scene->QueryCreatures(10, 10, 500, 50, SCENE_KIND_ALL);
    EXPECT_EQ(scene->GetQueryCount(), 0);
    EXPECT_EQ(scene->FindObject(static_cast<uint32_t>(cre->GetObjectId())), cre);
  }
}

TEST_F(GameSceneTest, EnteringOutsideTheGridIsInNoCellAndStillRaisesTheEvent) {
  GridCre* cre = Make(-5, 20);
  EXPECT_EQ(cre->m_gridX, SCENE_NO_CELL);
  EXPECT_EQ(recorder.Last("cre grid changed")[0], reinterpret_cast<uintptr_t>(cre));
  EXPECT_EQ(LastGridChange(), (std::vector<int32_t>{1, SCENE_NO_CELL, SCENE_NO_CELL}));
  EXPECT_EQ(scene->GetObjectCount(), 1);
  for (int32_t c = 0; c < scene->GetGridWidth(); ++c) EXPECT_EQ(scene->GetCellHead(c, 0), nullptr);
}

TEST_F(GameSceneTest, MovesRaiseTheEventOnlyAcrossCellBorders) {
  GridCre* cre = Make(150, 150);
  ASSERT_EQ(cre->m_gridX, 1);
  ASSERT_EQ(cre->m_gridY, 1);
  struct Step {
    float x, y;
    int fired;  // events raised by the step
    std::vector<int32_t> last;
    int32_t column, row;
  } steps[] = {
      {199, 101, 0, {}, 1, 1},                      // same cell
      {200, 101, 1, {3, 1, 1}, 2, 1},               // across a border
      {-1, 101, 1, {2, 2, 1}, SCENE_NO_CELL, 1},    // out of the grid
      {-2, 101, 1, {2, SCENE_NO_CELL, 1}, SCENE_NO_CELL, 1},  // out again: raised again
      {5120, 5120, 1, {3, SCENE_NO_CELL, 1}, 51, 51},         // back in, at the bound
  };
  for (const Step& s : steps) {
    const int before = recorder.Fired("cre grid changed");
    ASSERT_TRUE(cre->SetPosition(s.x, s.y));
    EXPECT_EQ(recorder.Fired("cre grid changed") - before, s.fired) << s.x;
    if (s.fired) {
      EXPECT_EQ(LastGridChange(), s.last) << s.x;
    }
    EXPECT_EQ(cre->m_gridX, s.column) << s.x;
    EXPECT_EQ(cre->m_gridY, s.row) << s.x;
  }
  EXPECT_EQ(scene->GetCellHead(51, 51), cre);
  EXPECT_EQ(scene->GetCellHead(2, 1), nullptr);
}

TEST_F(GameSceneTest, CellListsKeepTheNewestFirstAndUnlinkFromAnyPlace) {
  GridCre* a = InCell(3, 3);
  GridCre* b = InCell(3, 3);
  GridCre* c = InCell(3, 3);
  EXPECT_EQ(scene->GetCellHead(3, 3), c);
  EXPECT_EQ(c->m_pNextInCell, b);
  EXPECT_EQ(b->m_pNextInCell, a);
  b->LeaveScene();  // the middle one
  EXPECT_EQ(LastGridChange(), (std::vector<int32_t>{2, 3, 3}));
  EXPECT_EQ(b->m_gridX, SCENE_NO_CELL);
  EXPECT_EQ(c->m_pNextInCell, a);
  EXPECT_EQ(a->m_pPrevInCell, c);
  c->LeaveScene();  // the head
  EXPECT_EQ(scene->GetCellHead(3, 3), a);
  EXPECT_EQ(a->m_pPrevInCell, nullptr);
  EXPECT_EQ(scene->GetObjectCount(), 1);
  EXPECT_EQ(scene->FindObject(static_cast<uint32_t>(c->GetObjectId())), nullptr);
}

TEST_F(GameSceneTest, TheNpcIndexNamesTheLastNpcOfAResourceId) {
  GridCre* first = Make(100, 100, GridCre::NPC, 77);
  GridCre* second = Make(200, 100, GridCre::NPC, 77);
  EXPECT_EQ(scene->FindNpcByResId(77), second);
  EXPECT_EQ(scene->FindNpcByResId(78), nullptr);
  // Removing either erases the entry.
  first->LeaveScene();
  EXPECT_EQ(scene->FindNpcByResId(77), nullptr);
  GridCre* third = Make(300, 100, GridCre::NPC, 78);
  EXPECT_EQ(scene->FindNpcByResId(78), third);
  // An entry whose creature is no longer an NPC answers null.
  third->kind = GridCre::PLAIN;
  EXPECT_EQ(scene->FindNpcByResId(78), nullptr);
  (void)second;
}

TEST_F(GameSceneTest, ClearObjectsDestroysTheLiveAndSparesTheDestroyed) {
  GridCre* live = Make(100, 100);
  GridCre* gone = Make(200, 100, GridCre::NPC, 5);
  const uint32_t liveId = static_cast<uint32_t>(live->GetObjectId());
  // Flagged destroyed but still naming the scene.
  gone->SetFlags(gone->GetFlags() | CGameObject::FLAG_DESTROYED);
  lines.clear();
  scene->ClearObjects();
  EXPECT_EQ(world->FindObject(liveId), nullptr);
  EXPECT_EQ(gone->m_pScene, nullptr);
  EXPECT_TRUE(Logged("ERRO DestroyObject: object already destroy! npcid, class[5, GridCre]\n")) << All();
  EXPECT_FALSE(LoggedPart("DestroyObject: object already destroy! [")) << All();
  EXPECT_EQ(scene->FindNpcByResId(5), nullptr);
  gone->SetFlags(gone->GetFlags() & ~static_cast<uint32_t>(CGameObject::FLAG_DESTROYED));
  world->DestroyObject(gone, true);
}

// ---- loading ----

TEST_F(GameSceneTest, LoadingRefusesWithoutAnEngineAndOpensOnceWithOne) {
  EXPECT_FALSE(scene->InitSceneEngine(0, 0));
  EXPECT_TRUE(Logged("ERRO 没有初始化场景引擎\n")) << All();
  EXPECT_FALSE(scene->LoadScene("a.scn", false, false, 1));
  EXPECT_TRUE(LoggedPart("m_pSceneEngine!=NULL")) << All();

  CGameScene::SetDocLoader(&OpenDoc, &CloseDoc);
  CGameScene::SetBlockGridReader(&ReadGrid);
  ASSERT_TRUE(scene->InitSceneEngine(0, 0));
  lines.clear();
  EXPECT_FALSE(scene->LoadScene(nullptr, false, false, 1));
  EXPECT_TRUE(LoggedPart("filename!=NULL")) << All();
  EXPECT_FALSE(scene->LoadScene("scene/missing.scn", false, false, 1));
  EXPECT_TRUE(Logged("ERRO 不能打开场景文件[scene/missing.scn]\n")) << All();
  EXPECT_EQ(scene->GetSceneData(), nullptr);
  EXPECT_FALSE(scene->HasTslScene()) << "no document, no terrain";

  g_nextDoc.width = 2;
  EctypeGridSize = 256;
  ASSERT_TRUE(scene->LoadScene("scene/a.scn", false, false, 8));
  EXPECT_EQ(scene->GetFileName(), "scene/a.scn");
  EXPECT_EQ(scene->GetCellSize(), 256);
  EXPECT_EQ(scene->GetGridWidth(), 10240 / 256 + 1);
  // The opened document is the terrain the walk and auto-walk searches ask for.
  EXPECT_TRUE(scene->HasTslScene());
  EXPECT_FALSE(scene->LoadScene("scene/b.scn", false, false, 8));
  EXPECT_TRUE(LoggedPart("m_pSceneData==NULL")) << All();
  EXPECT_EQ(g_opened, 1);
  scene->ClearObjects();
  EXPECT_EQ(g_closed, 1);
  EXPECT_EQ(scene->GetSceneData(), nullptr);
  EXPECT_FALSE(scene->HasTslScene()) << "the terrain went with its document";
}

TEST_F(GameSceneTest, TheWorldSceneUsesTheWorldCellSize) {
  StartSceneSystem("WorldSceneId = 7\nWorldSceneGridSize = 400\nEctypeGridSize = 200\n");
  CGameScene::SetDocLoader(&OpenDoc, &CloseDoc);
  CGameScene::SetBlockGridReader(&ReadGrid);
  struct Case {
    int32_t sceneId, cellSize;
  } cases[] = {{7, 400}, {8, 200}, {0, 200}};
  for (const Case& c : cases) {
    CGameScene other;
    ASSERT_TRUE(other.InitSceneEngine(0, 0));
    ASSERT_TRUE(other.LoadScene("x.scn", true, false, c.sceneId));
    EXPECT_EQ(other.GetCellSize(), c.cellSize) << c.sceneId;
    other.ClearObjects();
  }
}

TEST_F(GameSceneTest, ADestroyedSceneWithItsDocumentOpenClosesItWithALine) {
  CGameScene::SetDocLoader(&OpenDoc, &CloseDoc);
  CGameScene::SetBlockGridReader(&ReadGrid);
  {
    CGameScene other;
    ASSERT_TRUE(other.InitSceneEngine(0, 0));
    ASSERT_TRUE(other.LoadScene("x.scn", false, false, 1));
  }
  EXPECT_EQ(g_closed, 1);
  EXPECT_TRUE(LoggedPart("m_pSceneData==NULL")) << All();
}

TEST_F(GameSceneTest, SerializeWritesAndReadsTheIdAndTheFileName) {
  CGameScene source;
  ev_base::EvMemPacket in;
  cretest::LoadForRead(in, cretest::Bytes().u32(42).text("scene\\yard\\yard.scn").str());
  source.Serialize(in, 0);
  EXPECT_EQ(source.GetSceneId(), 42);
  EXPECT_EQ(source.GetFileName(), "scene\\yard\\yard.scn");
  ev_base::EvMemPacket out;
  out.BeginWrite();
  source.Serialize(out, 0);
  EXPECT_EQ(cretest::WrittenBytes(out), cretest::Bytes().u32(42).text("scene\\yard\\yard.scn").str());
}

TEST_F(GameSceneTest, TileFlagsSetAndReadTwoBitsAndNothingOutsideTheMap) {
  CGameScene::SetDocLoader(&OpenDoc, &CloseDoc);
  CGameScene::SetBlockGridReader(&ReadGrid);
  CGameScene::SetTileAttrFinders(&Tile, &TileAt);
  CGameScene other;
  ASSERT_TRUE(other.InitSceneEngine(0, 0));
  ASSERT_TRUE(other.LoadScene("x.scn", false, false, 1));
  TestDoc* doc = static_cast<TestDoc*>(other.GetSceneData());
  doc->tiles[2 * 16 + 3] = 0x01;
  EXPECT_TRUE(other.SetTileBit7(3, 2, 3));  // the lowest bit of the value counts
  EXPECT_EQ(doc->tiles[2 * 16 + 3], 0x81);
  EXPECT_EQ(other.GetTileBit7(3, 2), 1);
  EXPECT_TRUE(other.SetTileBit5At(3 * 20 + 5.0f, 2 * 20 + 5.0f, 1));
  EXPECT_EQ(doc->tiles[2 * 16 + 3], 0xA1);
  EXPECT_EQ(other.GetTileBit5At(65.0f, 45.0f), 1);
  EXPECT_TRUE(other.SetTileBit7At(65.0f, 45.0f, 2));  // lowest bit 0 clears
  EXPECT_EQ(doc->tiles[2 * 16 + 3], 0x21);
  EXPECT_EQ(other.TestTileMask(3, 2, 0x40), 0);
  EXPECT_EQ(other.TestTileMask(3, 2, 0x60), 1);
  EXPECT_EQ(other.TestTileMaskAt(65.0f, 45.0f, 0x01), 1);
  // Outside the map: false or 0 and nothing written.
  EXPECT_FALSE(other.SetTileBit7(16, 0, 1));
  EXPECT_FALSE(other.SetTileBit5At(-30.0f, 0.0f, 1));
  EXPECT_EQ(other.GetTileBit7(-1, 0), 0);
  EXPECT_EQ(other.TestTileMask(0, 99, 0xFF), 0);
  // A scene without a document has no tiles.
  EXPECT_FALSE(scene->SetTileBit7(1, 1, 1));
  other.ClearObjects();
}

// ---- queries ----

TEST_F(GameSceneTest, TheRadiusIsStrictAndMeasuredFromTheIntegerCentre) {
  GridCre* at = Make(1000 + 300.0f, 1000);
  GridCre* inside = Make(1000, 1000 + 299.99f);
  scene->QueryCreatures(1000, 1000, 300, 50, SCENE_KIND_ALL);
  EXPECT_EQ(Results(), (std::vector<CGameCreature*>{inside}));
  scene->QueryCreatures(1000, 1000, 301, 50, SCENE_KIND_ALL);
  EXPECT_EQ(scene->GetQueryCount(), 2);
  (void)at;
  // A position truncated into the first cell from just outside the bounds,
  // and one on a cell border, are still found from the next cell.
  GridCre* edge = Make(-0.5f, 5000.0f);
  scene->QueryCreatures(0, 5000, 1, 50, SCENE_KIND_ALL);
  EXPECT_EQ(Results(), (std::vector<CGameCreature*>{edge}));
  GridCre* border = Make(2000.0f, 3000.0f);
  scene->QueryCreatures(1999, 3000, 2, 50, SCENE_KIND_ALL);
  EXPECT_EQ(Results(), (std::vector<CGameCreature*>{border}));
}

TEST_F(GameSceneTest, KindMasksAdmitTheirKindsAndCreaturesOfNoKind) {
  GridCre* plain = InCell(10, 10);
  GridCre* user = InCell(10, 10, GridCre::USER);
  GridCre* pet = InCell(10, 10, GridCre::PET);
  GridCre* npc = InCell(10, 10, GridCre::NPC);
  struct Case {
    int32_t mask;
    std::vector<CGameCreature*> expected;  // in list order: newest first
  } cases[] = {
      {0, {plain}},           {1, {user, plain}},          {2, {pet, plain}},
      {4, {npc, plain}},      {8, {npc, plain}},           {3, {pet, user, plain}},
      {15, {npc, pet, user, plain}},
  };
  for (const Case& c : cases) {
    scene->QueryCreatures(1050, 1050, 100, 50, c.mask);
    EXPECT_EQ(Results(), c.expected) << c.mask;
  }
}

TEST_F(GameSceneTest, AtMostFiftyAreTakenCentreCellAndInnerRingsFirst) {
  // 30 in the centre cell, 30 in the first ring, 30 in the second.
  std::vector<CGameCreature*> centre, ring1, ring2;
  for (int i = 0; i < 30; ++i) {
    centre.push_back(InCell(20, 20));
    ring1.push_back(InCell(21, 20));
    ring2.push_back(InCell(22, 22));
  }
  for (int32_t maximum : {50, 80}) {
    scene->QueryCreatures(2050, 2050, 1000, maximum, SCENE_KIND_ALL);
    ASSERT_EQ(scene->GetQueryCount(), 50);
    const std::vector<CGameCreature*> found = Results();
    for (int i = 0; i < 30; ++i) EXPECT_EQ(found[i], centre[29 - i]);
    for (int i = 30; i < 50; ++i) EXPECT_TRUE(std::count(ring1.begin(), ring1.end(), found[i])) << i;
  }
  scene->QueryCreatures(2050, 2050, 1000, 7, SCENE_KIND_ALL);
  EXPECT_EQ(scene->GetQueryCount(), 7);
}

TEST_F(GameSceneTest, RingsScanTheirSidesInOrderAndSkipCellsOutsideTheGrid) {
  // Radius below the cell size: one ring; each side of the ring once.
  GridCre* top = InCell(4, 0);
  GridCre* bottom = InCell(6, 2);
  GridCre* left = InCell(4, 1);
  GridCre* right = InCell(6, 1);
  GridCre* centre = InCell(5, 1);
  scene->QueryCreatures(550, 150, 189, 50, SCENE_KIND_ALL);
  EXPECT_EQ(Results(), (std::vector<CGameCreature*>{centre, top, bottom, left, right}));
  // A centre in the corner: the ring cells inside the grid are still scanned.
  GridCre* corner = InCell(0, 0);
  GridCre* next = InCell(1, 1);
  scene->QueryCreatures(10, 10, 200, 50, SCENE_KIND_ALL);
  EXPECT_EQ(Results(), (std::vector<CGameCreature*>{corner, next}));
  // A centre outside the grid finds nothing.
  scene->QueryCreatures(-1, 10, 5000, 50, SCENE_KIND_ALL);
  EXPECT_EQ(scene->GetQueryCount(), 0);
  // A radius far beyond the map still ends with what the grid holds.
  scene->QueryCreatures(10, 10, 2000000000, 50, SCENE_KIND_ALL);
  EXPECT_EQ(scene->GetQueryCount(), 7);
}

// Whatever rings the search skips, it finds exactly the creatures a plain
// distance test over all of them finds, on grids with and without negative
// coordinates and with positions on and just off cell borders.
TEST_F(GameSceneTest, QueriesFindWhatAPlainDistanceTestFinds) {
  for (int32_t origin : {0, 1}) {
    scene->SetupGridBlocks(2 - origin, 2 - origin, origin, origin, 100);
    const float lo = static_cast<float>(scene->GetMinX()), span = static_cast<float>(scene->GetMaxX()) - lo;
    std::vector<GridCre*> all;
    uint32_t seed = 12345u + static_cast<uint32_t>(origin);
    const auto next = [&seed]() { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xffffu; };
    const float offsets[] = {0.0f, 0.5f, 99.5f, 99.99f, -0.5f};
    for (int i = 0; i < 400; ++i) {
      const float x = lo + std::floor(span * static_cast<float>(next()) / 65536.0f / 100.0f) * 100.0f +
                      offsets[next() % 5];
      const float y = lo + std::floor(span * static_cast<float>(next()) / 65536.0f / 100.0f) * 100.0f +
                      offsets[next() % 5];
      all.push_back(Make(x, y));
    }
    for (int q = 0; q < 200; ++q) {
      const int32_t x = static_cast<int32_t>(lo + span * static_cast<float>(next()) / 65536.0f);
      const int32_t y = static_cast<int32_t>(lo + span * static_cast<float>(next()) / 65536.0f);
      const int32_t radius = static_cast<int32_t>(next() % 450);
      std::vector<CGameCreature*> expected;
      for (GridCre* c : all) {
        if (c->m_gridX == SCENE_NO_CELL) continue;
        const float dx = c->m_position.x - x, dy = c->m_position.y - y;
        if (dx * dx + dy * dy < static_cast<float>(radius) * radius) expected.push_back(c);
      }
      if (expected.size() >= SCENE_QUERY_MAX) continue;
      scene->QueryCreatures(x, y, radius, SCENE_QUERY_MAX, SCENE_KIND_ALL);
      std::vector<CGameCreature*> found = Results();
      std::sort(found.begin(), found.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(found, expected) << "origin " << origin << " at " << x << "," << y << " radius " << radius;
    }
    for (GridCre* c : all) world->DestroyObject(c, true);
  }
}

// The answer in order: a plain walk over every ring of the whole grid (no
// cell skipped), each cell's list newest first, the kind test of the mask,
// stopping at the cap. Crowded cells, caps below the count and every mask.
TEST_F(GameSceneTest, QueriesKeepThePlainRingOrderUnderCapsAndMasks) {
  for (int32_t origin : {0, 1}) {
    scene->SetupGridBlocks(2 - origin, 2 - origin, origin, origin, 100);
    const int32_t lo = scene->GetMinX(), span = scene->GetMaxX() - lo;
    const int32_t width = scene->GetGridWidth(), height = scene->GetGridHeight();
    std::vector<GridCre*> all;
    uint32_t seed = 777u + static_cast<uint32_t>(origin);
    const auto next = [&seed]() { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xffffu; };
    // Crowds around a few spots, so that caps are reached.
    for (int i = 0; i < 600; ++i) {
      const int32_t spot = static_cast<int32_t>(next() % 4);
      const float x = static_cast<float>(lo + span / 5 * (spot + 1)) + static_cast<float>(next() % 700) - 350.0f;
      const float y = static_cast<float>(lo + span / 5 * (4 - spot)) + static_cast<float>(next() % 700) - 350.0f +
                      (next() % 3 == 0 ? 0.5f : 0.0f);
      all.push_back(Make(x, y, static_cast<GridCre::Kind>(next() % 4)));
    }
    const int32_t masks[] = {SCENE_KIND_ALL, 0, SCENE_KIND_USER, SCENE_KIND_USER_PET, SCENE_KIND_NPC, 3, 8};
    int capped = 0;
    for (int q = 0; q < 300; ++q) {
      // Every other query at a crowd.
      const int32_t spot = static_cast<int32_t>(next() % 4);
      const int32_t x = q % 2 ? lo + static_cast<int32_t>(next() % static_cast<uint32_t>(span + 1))
                              : lo + span / 5 * (spot + 1) + static_cast<int32_t>(next() % 800) - 400;
      const int32_t y = q % 2 ? lo + static_cast<int32_t>(next() % static_cast<uint32_t>(span + 1))
                              : lo + span / 5 * (4 - spot) + static_cast<int32_t>(next() % 800) - 400;
      const int32_t radius = static_cast<int32_t>(next() % 500);
      const int32_t maximum = q % 3 == 0 ? static_cast<int32_t>(next() % 60) : SCENE_QUERY_MAX;
      const int32_t mask = masks[next() % 7];
      std::vector<CGameCreature*> expected;
      const int32_t cx = (x - lo) / 100, cy = (y - lo) / 100, cap = std::min(maximum, int32_t{SCENE_QUERY_MAX});
      const auto take = [&](int32_t c, int32_t r) {
        if (c < 0 || r < 0 || c >= width || r >= height) return;
        for (CGameCreature* q = scene->GetCellHead(c, r); q; q = q->m_pNextInCell) {
          const float dx = q->m_position.x - x, dy = q->m_position.y - y;
          if (static_cast<int32_t>(expected.size()) < cap && dx * dx + dy * dy < static_cast<float>(radius) * radius &&
              MaskAdmits(static_cast<GridCre*>(q), mask))
            expected.push_back(q);
        }
      };
      take(cx, cy);
      for (int32_t i = 1; i <= std::max(width, height); ++i) {
        for (int32_t c = cx - i; c <= cx + i; ++c) take(c, cy - i);
        for (int32_t c = cx - i; c <= cx + i; ++c) take(c, cy + i);
        for (int32_t r = cy - i + 1; r <= cy + i - 1; ++r) take(cx - i, r);
        for (int32_t r = cy - i + 1; r <= cy + i - 1; ++r) take(cx + i, r);
      }
      if (cap > 0 && static_cast<int32_t>(expected.size()) == cap) ++capped;
      scene->QueryCreatures(x, y, radius, maximum, mask);
      EXPECT_EQ(Results(), expected) << "origin " << origin << " at " << x << "," << y << " radius " << radius
                                     << " cap " << maximum << " mask " << mask;
    }
    EXPECT_GT(capped, 10);
    for (GridCre* c : all) world->DestroyObject(c, true);
  }
}

// A table of radii (none, a unit, either side of one and two cell sizes, the
// bench's 600, the whole map and far beyond it) from centres in the middle,
// in corners, on cell borders and on the far edge, under caps and masks: the
// answer is what a brute force gives, in the walk's order. The brute force
// knows no cell lists: it orders every creature by ring, side of the ring,
// place along the side and newest first, and takes those strictly within
// the radius that the mask admits until the cap. Creatures sit exactly on
// the circle and a hair inside it.
TEST_F(GameSceneTest, QueriesOverATableOfRadiiGiveTheBruteForceAnswerInRingOrder) {
  const int32_t radii[] = {0, 1, 2, 99, 100, 101, 199, 200, 201, 299, 300, 301, 599, 600, 601, 1000, 5200, 2000000000};
  const struct {
    int32_t x, y;
  } centres[] = {{2560, 2560}, {0, 0}, {5120, 5120}, {2599, 2600}, {2500, 99}, {37, 5119}, {1234, 4321}};
  const int32_t masks[] = {SCENE_KIND_ALL, SCENE_KIND_USER | SCENE_KIND_NPC, SCENE_KIND_USER_PET};
  struct SSpot {
    float x, y;
    GridCre::Kind kind;
  };
  std::vector<SSpot> spots;
  uint32_t seed = 4242u;
  const auto next = [&seed]() { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xffffu; };
  const float offsets[] = {0.0f, 0.25f, 0.5f, 0.75f};
  for (int i = 0; i < 500; ++i)
    spots.push_back({static_cast<float>(next() % 5121) + offsets[next() % 4],
                     static_cast<float>(next() % 5121) + offsets[next() % 4], static_cast<GridCre::Kind>(next() % 4)});
  for (const auto& centre : centres)
    for (int32_t r : {1, 100, 300, 600}) {
      const float x = static_cast<float>(centre.x), y = static_cast<float>(centre.y);
      for (float along : {static_cast<float>(r), static_cast<float>(r) - 0.25f}) {
        if (x + along <= 5120.0f) spots.push_back({x + along, y, GridCre::PLAIN});
        if (y - along >= 0.0f) spots.push_back({x, y - along, GridCre::USER});
      }
    }
  // Cells of 100 over one block (the test's grid) and of 300 over two (the
  // bench's), each filled anew.
  for (int32_t cell : {100, 300}) {
    scene->SetupGridBlocks(cell == 100 ? 1 : 2, cell == 100 ? 1 : 2, 0, 0, cell);
    std::vector<GridCre*> all;
    for (const SSpot& spot : spots) all.push_back(Make(spot.x, spot.y, spot.kind));
    // Creation order is the order of the object ids.
    std::vector<GridCre*> sorted = all;
    std::sort(sorted.begin(), sorted.end(),
              [](const GridCre* a, const GridCre* b) { return a->GetObjectId() < b->GetObjectId(); });
    int capped = 0, found = 0;
    for (const auto& centre : centres) {
      const int32_t cx = centre.x / cell, cy = centre.y / cell;
      struct SKey {
        int32_t ring, side, along;
        size_t newest;
        GridCre* creature;
      };
      std::vector<SKey> order;
      for (size_t i = 0; i < sorted.size(); ++i) {
        const int32_t c = static_cast<int32_t>(sorted[i]->m_position.x) / cell;
        const int32_t r = static_cast<int32_t>(sorted[i]->m_position.y) / cell;
        const int32_t ring = std::max(std::abs(c - cx), std::abs(r - cy));
        const int32_t side = ring == 0 ? 0 : r == cy - ring ? 0 : r == cy + ring ? 1 : c == cx - ring ? 2 : 3;
        order.push_back({ring, side, side < 2 ? c : r, sorted.size() - i, sorted[i]});
      }
      std::sort(order.begin(), order.end(), [](const SKey& a, const SKey& b) {
        return std::tie(a.ring, a.side, a.along, a.newest) < std::tie(b.ring, b.side, b.along, b.newest);
      });
      for (int32_t radius : radii)
        for (int32_t mask : masks)
          for (int32_t maximum : {int32_t{SCENE_QUERY_MAX}, 7, 1}) {
            const float fx = static_cast<float>(centre.x), fy = static_cast<float>(centre.y);
            const float radiusSq = static_cast<float>(radius) * static_cast<float>(radius);
            std::vector<CGameCreature*> expected;
            for (const SKey& k : order) {
              if (static_cast<int32_t>(expected.size()) == maximum) break;
              const float dx = k.creature->m_position.x - fx, dy = k.creature->m_position.y - fy;
              if (dx * dx + dy * dy < radiusSq && MaskAdmits(k.creature, mask)) expected.push_back(k.creature);
            }
            capped += static_cast<int32_t>(expected.size()) == maximum ? 1 : 0;
            found += static_cast<int32_t>(expected.size());
            scene->QueryCreatures(centre.x, centre.y, radius, maximum, mask);
            ASSERT_EQ(Results(), expected) << "cell " << cell << " at " << centre.x << "," << centre.y << " radius "
                                           << radius << " mask " << mask << " cap " << maximum;
          }
    }
    // The table reaches the cap and finds creatures on every grid.
    EXPECT_GT(capped, 50) << cell;
    EXPECT_GT(found, 2000) << cell;
    for (GridCre* c : all) world->DestroyObject(c, true);
  }
}

// Creatures stepping about a grid with a negative origin and a last column
// narrower than a cell: after every step each stands in the cell its
// position divides into (or in none outside), is linked there, and an event
// was raised exactly when its cell changed.
TEST_F(GameSceneTest, StepsKeepEveryCreatureInTheCellItsPositionNames) {
  scene->SetupGridBlocks(1, 1, 1, 1, 300);  // -5120..0: 18 cells, the last 20 wide
  std::vector<GridCre*> all;
  uint32_t seed = 99u;
  const auto next = [&seed]() { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xffffu; };
  for (int i = 0; i < 30; ++i)
    all.push_back(Make(-static_cast<float>(next() % 5121), -static_cast<float>(next() % 5121)));
  int crossings = 0;
  for (int step = 0; step < 120; ++step) {
    for (GridCre* c : all) {
      const int32_t oldColumn = c->m_gridX, oldRow = c->m_gridY;
      const float nx = c->m_position.x + static_cast<float>(next() % 121) - 60.0f;
      const float ny = c->m_position.y + static_cast<float>(next() % 121) - 60.0f;
      const int before = recorder.Fired("cre grid changed");
      c->SetPosition(std::min(std::max(nx, -5200.0f), 80.0f), std::min(std::max(ny, -5200.0f), 80.0f));
      int32_t column = SCENE_NO_CELL, row = oldRow;
      const int32_t px = static_cast<int32_t>(c->m_position.x), py = static_cast<int32_t>(c->m_position.y);
      if (px >= -5120 && px <= 0 && py >= -5120 && py <= 0) column = (px + 5120) / 300, row = (py + 5120) / 300;
      const bool moved = column != oldColumn || (column != SCENE_NO_CELL && row != oldRow);
      const bool stayedOut = column == SCENE_NO_CELL && oldColumn == SCENE_NO_CELL;
      ASSERT_EQ(c->m_gridX, column) << px << "," << py;
      if (column != SCENE_NO_CELL) {
        ASSERT_EQ(c->m_gridY, row) << px << "," << py;
        bool linked = false;
        for (CGameCreature* q = scene->GetCellHead(column, row); q; q = q->m_pNextInCell) linked |= q == c;
        ASSERT_TRUE(linked);
      }
      // Out of the grid every step raises "left the grid" again.
      EXPECT_EQ(recorder.Fired("cre grid changed") - before, moved || stayedOut ? 1 : 0) << px << "," << py;
      crossings += moved ? 1 : 0;
    }
  }
  EXPECT_GT(crossings, 150);
}

// A grid built anew over creatures links each into the list of the cell it
// keeps; a later step, or leaving, then unlinks it without touching the
// links of any other cell's creatures.
TEST_F(GameSceneTest, AfterARebuildEachCreatureIsInItsCellsListAndLaterStepsKeepEveryListWhole) {
  // The creatures of a cell's list, head first; its back links checked.
  const auto list = [&](int32_t column, int32_t row) {
    std::vector<CGameCreature*> out;
    CGameCreature* prev = nullptr;
    for (CGameCreature* c = scene->GetCellHead(column, row); c && out.size() < 10; c = c->m_pNextInCell) {
      EXPECT_EQ(c->m_pPrevInCell, prev) << column << "," << row;
      out.push_back(c);
      prev = c;
    }
    return out;
  };
  GridCre* a = InCell(0, 0);
  GridCre* b = InCell(0, 0);
  GridCre* c = InCell(1, 0);
  GridCre* d = InCell(0, 0);
  scene->SetupGridBlocks(1, 1, 0, 0, 100);
  // In the order of the object ids, each at the head in turn.
  EXPECT_EQ(list(0, 0), (std::vector<CGameCreature*>{d, b, a}));
  EXPECT_EQ(list(1, 0), (std::vector<CGameCreature*>{c}));
  ASSERT_TRUE(b->SetPosition(150.0f, 50.0f));
  EXPECT_EQ(list(0, 0), (std::vector<CGameCreature*>{d, a}));
  EXPECT_EQ(list(1, 0), (std::vector<CGameCreature*>{b, c}));
  a->LeaveScene();
  EXPECT_EQ(list(0, 0), (std::vector<CGameCreature*>{d}));
  // A grid of larger cells: the kept cells (0,0) and (1,0) lie in it.
  scene->SetupGridBlocks(1, 1, 0, 0, 300);
  EXPECT_EQ(list(0, 0), (std::vector<CGameCreature*>{d}));
  EXPECT_EQ(list(1, 0), (std::vector<CGameCreature*>{c, b}));
  // Their next steps find the cells of the new grid.
  ASSERT_TRUE(b->SetPosition(151.0f, 50.0f));
  ASSERT_TRUE(c->SetPosition(151.0f, 51.0f));
  EXPECT_EQ(list(0, 0), (std::vector<CGameCreature*>{c, b, d}));
  EXPECT_EQ(list(1, 0), std::vector<CGameCreature*>{});
  for (GridCre* left : {b, c, d}) left->LeaveScene();
  EXPECT_EQ(list(0, 0), std::vector<CGameCreature*>{});
}

// A model of the grid kept beside the scene, step by step as removing a
// creature from its cell and inserting it into another have always done it:
// the cell test of the truncated position, an unlink wherever the noted
// cell lies inside the grid, a link at the head of the new cell; a rebuild
// links each creature into the cell it keeps, when the new grid has it, in
// the order of the object ids (before, a creature kept the links of the old
// lists and its next unlink rewrote whatever they pointed at). Creatures
// enter, step (within a cell, to the next, several cells on, out of the
// grid and back), leave and come again, over grids built anew over them; after
// every operation each creature's cell and links, every cell's head and the
// events match the model.
TEST_F(GameSceneTest, EveryStepLeavesTheCellsAndLinksThatRemovingAndInsertingLeave) {
  struct SNode {
    int32_t column = -1, row = -1;
    CGameCreature* prev = nullptr;
    CGameCreature* next = nullptr;
  };
  std::map<const CGameCreature*, SNode> nodes;
  std::vector<CGameCreature*> heads;
  // The cells the model linked into or unlinked from: the others stay empty.
  std::set<size_t> touched;
  int32_t minX = 0, maxX = 0, minY = 0, maxY = 0, cell = 0, width = 0, height = 0;
  size_t expectedEvents = recorder.names.size();
  std::vector<uintptr_t> lastEvent;
  const auto expectEvent = [&](const CGameCreature* c, int32_t kind, int32_t column, int32_t row) {
    ++expectedEvents;
    lastEvent = {reinterpret_cast<uintptr_t>(c), static_cast<uintptr_t>(kind), static_cast<uintptr_t>(column),
                 static_cast<uintptr_t>(row)};
  };
  const auto rebuild = [&](int32_t blocks, int32_t origin, int32_t cellSize) {
    scene->SetupGridBlocks(blocks, blocks, origin, origin, cellSize);
    minX = scene->GetMinX(), maxX = scene->GetMaxX(), minY = scene->GetMinY(), maxY = scene->GetMaxY();
    cell = cellSize, width = scene->GetGridWidth(), height = scene->GetGridHeight();
    heads.assign(static_cast<size_t>(width) * height, nullptr);
    touched.clear();
    std::vector<CGameCreature*> kept;
    for (auto& entry : nodes) {
      entry.second.prev = entry.second.next = nullptr;
      const int32_t c = entry.second.column, r = entry.second.row;
      if (c >= 0 && r >= 0 && c < width && r < height) kept.push_back(const_cast<CGameCreature*>(entry.first));
    }
    std::sort(kept.begin(), kept.end(),
              [](const CGameCreature* a, const CGameCreature* b) { return a->GetObjectId() < b->GetObjectId(); });
    for (CGameCreature* c : kept) {
      SNode& n = nodes[c];
      const size_t at = static_cast<size_t>(n.column) + static_cast<size_t>(n.row) * width;
      touched.insert(at);
      n.next = heads[at];
      if (heads[at]) nodes[heads[at]].prev = c;
      heads[at] = c;
    }
  };
  const auto inGrid = [&](int32_t c, int32_t r) { return c >= 0 && r >= 0 && c < width && r < height; };
  const auto cellOf = [&](const CGameCreature* c, int32_t* column, int32_t* row) {
    const int32_t x = static_cast<int32_t>(c->m_position.x), y = static_cast<int32_t>(c->m_position.y);
    if (x < minX || x > maxX || y < minY || y > maxY) return false;
    *column = (x - minX) / cell, *row = (y - minY) / cell;
    return true;
  };
  const auto unlink = [&](CGameCreature* c) {
    SNode& n = nodes[c];
    if (!inGrid(n.column, n.row)) return;
    if (n.prev) nodes[n.prev].next = n.next;
    if (n.next) nodes[n.next].prev = n.prev;
    const size_t at = static_cast<size_t>(n.column) + static_cast<size_t>(n.row) * width;
    touched.insert(at);
    CGameCreature*& head = heads[at];
    if (head == c) head = n.next;
    n.next = n.prev = nullptr;
  };
  const auto link = [&](CGameCreature* c, int32_t column, int32_t row) {
    SNode& n = nodes[c];
    n.column = column, n.row = row;
    const size_t at = static_cast<size_t>(column) + static_cast<size_t>(row) * width;
    touched.insert(at);
    CGameCreature*& head = heads[at];
    n.prev = nullptr;
    n.next = head;
    if (head) nodes[head].prev = c;
    head = c;
  };
  const auto check = [&](const char* what, int step) {
    ASSERT_EQ(recorder.names.size(), expectedEvents) << what << " " << step;
    if (expectedEvents) {
      ASSERT_EQ(recorder.words.back().size(), 4u);
      for (size_t k = 0; k < 4; ++k)
        ASSERT_EQ(static_cast<uint32_t>(recorder.words.back()[k]), static_cast<uint32_t>(lastEvent[k]))
            << what << " " << step << " word " << k;
    }
    for (const auto& entry : nodes) {
      const CGameCreature* c = entry.first;
      ASSERT_EQ(c->m_gridX, entry.second.column) << what << " " << step;
      ASSERT_EQ(c->m_gridY, entry.second.row) << what << " " << step;
      ASSERT_EQ(c->m_pPrevInCell, entry.second.prev) << what << " " << step;
      ASSERT_EQ(c->m_pNextInCell, entry.second.next) << what << " " << step;
    }
    for (size_t at : touched) {
      const int32_t c = static_cast<int32_t>(at % static_cast<size_t>(width)), r = static_cast<int32_t>(at / width);
      ASSERT_EQ(scene->GetCellHead(c, r), heads[at]) << what << " " << step << " cell " << c << "," << r;
    }
  };
  uint32_t seed = 7u;
  const auto next = [&seed](uint32_t n) { return seed = seed * 1103515245u + 12345u, ((seed >> 8) & 0xffffu) % n; };
  std::vector<CGameCreature*> all;
  std::vector<bool> in;
  const auto enter = [&](size_t i, float x, float y) {
    CGameCreature* c = all[i];
    c->EnterScene(scene, x, y, 0);
    in[i] = true;
    expectEvent(c, 1, SCENE_NO_CELL, SCENE_NO_CELL);
    int32_t column = 0, row = 0;
    if (cellOf(c, &column, &row))
      link(c, column, row);
    else
      nodes[c].column = SCENE_NO_CELL;
  };
  rebuild(1, 0, 100);
  const struct {
    int32_t blocks, origin, cellSize;
  } grids[] = {{1, 0, 100}, {1, 0, 100}, {2, 1, 300}, {1, 0, 7}, {2, 1, 250}};
  for (const auto& g : grids) {
    if (&g != &grids[0]) rebuild(g.blocks, g.origin, g.cellSize);
    const float low = static_cast<float>(minX) - 200.0f, span = static_cast<float>(maxX - minX) + 400.0f;
    for (int step = 0; step < 800; ++step) {
      const uint32_t what = next(100);
      if (all.size() < 40 || what < 2) {
        // A new creature somewhere on the map or beside it.
        GridCre* made = static_cast<GridCre*>(world->CreateObject(1950, 0, 0, 0));
        ASSERT_NE(made, nullptr);
        all.push_back(made);
        in.push_back(false);
        nodes[made] = SNode();
        enter(all.size() - 1, low + static_cast<float>(next(10000)) * span / 10000.0f,
              low + static_cast<float>(next(10000)) * span / 10000.0f);
        check("made", step);
        continue;
      }
      const size_t i = next(static_cast<uint32_t>(all.size()));
      CGameCreature* c = all[i];
      if (!in[i]) {
        enter(i, c->m_position.x, c->m_position.y);
        check("came back", step);
      } else if (what < 6) {
        c->LeaveScene();
        in[i] = false;
        expectEvent(c, 2, nodes[c].column, nodes[c].row);
        unlink(c);
        nodes[c].column = SCENE_NO_CELL;
        check("left", step);
      } else {
        // Mostly short steps; now and then a jump of several cells.
        const float reach = what < 12 ? 800.0f : 40.0f;
        const float dx = static_cast<float>(next(2001)) / 1000.0f * reach - reach;
        const float dy = static_cast<float>(next(2001)) / 1000.0f * reach - reach;
        const float x = std::min(std::max(c->m_position.x + dx, low), low + span);
        const float y = std::min(std::max(c->m_position.y + dy, low), low + span);
        ASSERT_TRUE(c->SetPosition(x, y));
        int32_t column = 0, row = 0;
        const bool inside = cellOf(c, &column, &row);
        SNode& n = nodes[c];
        if (!inside || column != n.column || row != n.row) {
          expectEvent(c, inside ? 3 : 2, n.column, n.row);
          unlink(c);
          if (inside)
            link(c, column, row);
          else
            n.column = SCENE_NO_CELL;
        }
        check("stepped", step);
      }
    }
  }
  for (CGameCreature* c : all) c->LeaveScene();
}

// A creature keeps the bounds of its cell, and a move inside them is told
// without the cell test. Wherever the bounds lie (fractions at cell borders,
// the grid's far edges, a negative origin where -0.5 truncates to 0, far
// coordinates whose borders have no exact float), each step must give the
// cell and the events the full test gives: the cell of the truncated
// position, one event for each change of cell and for each step outside.
TEST_F(GameSceneTest, CellBoundsGiveWhatTheCellTestGivesAtEveryBorder) {
  const struct {
    const char* what;
    int32_t blocksWide, originX, cellSize;
    std::vector<float> xs;
  } grids[] = {
      {"negative origin",
       1,
       1,
       300,
       {-5000.0f, -4820.0f, -4820.5f, -4820.0001f, -4821.0f, -4819.9f, -0.5f, -0.0f, 0.0f, 0.5f, 0.999f, 1.0f,
        -19.5f, -20.0f, -20.5f, -21.0f, -5120.5f, -5120.0f, -5121.0f, -5120.99f, -300.5f, -301.0f}},
      {"from the origin",
       1,
       0,
       100,
       {50.0f, 99.999f, 100.0f, 99.5f, 5119.5f, 5120.0f, 5120.5f, 5121.0f, 5119.0f, -0.5f, -0.999f, -1.0f, 0.25f}},
      // 20971520 onwards, where floats are 2 apart and borders of cells of
      // 301 fall on odd numbers between them.
      {"far off",
       1,
       -4096,
       301,
       {20971600.0f, 20971821.0f, 20971822.0f, 20971820.0f, 20971821.0f, 20972122.0f, 20972124.0f, 20976640.0f,
        20976642.0f, 20976638.0f, 20971520.0f, 20971518.0f}},
  };
  for (const auto& g : grids) {
    SCOPED_TRACE(g.what);
    scene->SetupGridBlocks(g.blocksWide, 1, g.originX, 0, g.cellSize);
    const int32_t minX = scene->GetMinX(), maxX = scene->GetMaxX();
    GridCre* cre = Make(g.xs[0], 150.0f);
    for (float x : g.xs) {
      const int32_t oldColumn = cre->m_gridX;
      const int before = recorder.Fired("cre grid changed");
      ASSERT_TRUE(cre->SetPosition(x, 150.0f));
      const int32_t px = static_cast<int32_t>(x);
      const int32_t column = px >= minX && px <= maxX ? (px - minX) / g.cellSize : SCENE_NO_CELL;
      EXPECT_EQ(cre->m_gridX, column) << x;
      const bool changed = column != oldColumn || column == SCENE_NO_CELL;
      EXPECT_EQ(recorder.Fired("cre grid changed") - before, changed ? 1 : 0) << x;
      if (column != SCENE_NO_CELL) {
        EXPECT_EQ(cre->m_gridY, 150 / g.cellSize) << x;
        EXPECT_EQ(scene->GetCellHead(column, cre->m_gridY), cre) << x;
      }
    }
    cre->LeaveScene();
  }
}

// The same along both axes, on grids built one after the other over the
// same creatures: whatever grid came before, a step along x or along y
// gives the cell the full test gives and an event exactly when it changes,
// at the borders of the columns and rows of each grid (the first, a
// negative origin, a far edge narrower than a cell, cells of 1 and 7).
TEST_F(GameSceneTest, EveryColumnAndRowOfEachRebuiltGridGivesTheCellTestsAnswer) {
  const struct {
    int32_t blocks, origin, cellSize;
    std::vector<float> values;
  } grids[] = {
      {1, 0, 100, {0.0f, 99.5f, 100.0f, 150.0f, 5099.9f, 5100.0f, 5120.0f, 5120.5f, 5121.0f, -0.5f, -1.0f}},
      {2, 1, 300, {-5120.0f, -4820.5f, -4820.0f, -0.5f, -0.0f, 0.0f, 5000.0f, 5100.0f, 5120.0f, 5121.0f, -5121.0f}},
      {1, 0, 1, {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 5119.0f, 5120.0f, 5120.9f, 5121.0f, 7.0f}},
      {1, 1, 7, {-5120.0f, -5113.5f, -5113.0f, -5114.0f, -7.0f, -6.5f, -1.0f, 0.0f, 0.5f, -5120.5f}},
  };
  GridCre* cre = Make(50.0f, 50.0f);
  for (const auto& g : grids) {
    scene->SetupGridBlocks(g.blocks, g.blocks, g.origin, g.origin, g.cellSize);
    const int32_t low = scene->GetMinX(), high = scene->GetMaxX();
    const auto cellOf = [&](float v) {
      const int32_t p = static_cast<int32_t>(v);
      return p >= low && p <= high ? (p - low) / g.cellSize : SCENE_NO_CELL;
    };
    const float middle = static_cast<float>(low) + 0.5f;  // inside cell 0 of either axis
    for (int axis = 0; axis < 2; ++axis) {
      for (float v : g.values) {
        SCOPED_TRACE(testing::Message() << "cell " << g.cellSize << " origin " << g.origin << " axis " << axis
                                        << " at " << v);
        const int32_t oldColumn = cre->m_gridX, oldRow = cre->m_gridY;
        const int before = recorder.Fired("cre grid changed");
        ASSERT_TRUE(axis == 0 ? cre->SetPosition(v, middle) : cre->SetPosition(middle, v));
        const int32_t along = cellOf(v);
        const int32_t column = along == SCENE_NO_CELL ? SCENE_NO_CELL : axis == 0 ? along : 0;
        const int32_t row = axis == 0 ? 0 : along;
        const bool changed = column == SCENE_NO_CELL || column != oldColumn || row != oldRow;
        EXPECT_EQ(cre->m_gridX, column);
        if (column != SCENE_NO_CELL) {
          EXPECT_EQ(cre->m_gridY, row);
          // Linked where it arrives (a grid built anew links no one until
          // they change cells).
          if (changed) {
            EXPECT_EQ(scene->GetCellHead(column, row), cre);
          }
        }
        EXPECT_EQ(recorder.Fired("cre grid changed") - before, changed ? 1 : 0);
      }
    }
  }
}

// The move test, a query's walk of a cell and the PK refresh read a
// creature's position, cell bounds, PK fields and memo and its next in the
// cell: one cache line, whatever kind of creature.
TEST_F(GameSceneTest, TheFieldsEveryCreatureIsReadForShareOneCacheLine) {
  GridCre* plain = Make(10, 10);
  CGameUser* user = world->CreateUser();
  ASSERT_NE(user, nullptr);
  for (CGameCreature* c : {static_cast<CGameCreature*>(plain), static_cast<CGameCreature*>(user)}) {
    const uintptr_t line = reinterpret_cast<uintptr_t>(&c->m_position);
    EXPECT_EQ(line % 64, 0u);
    for (uintptr_t field :
         {reinterpret_cast<uintptr_t>(&c->m_cellBounds), reinterpret_cast<uintptr_t>(&c->m_instanceId),
          reinterpret_cast<uintptr_t>(&c->m_pkAreaKind), reinterpret_cast<uintptr_t>(&c->m_bForcedSafe),
          reinterpret_cast<uintptr_t>(&c->m_pkMemo), reinterpret_cast<uintptr_t>(&c->m_pNextInCell) + 7})
      EXPECT_LT(field - line, 64u);
    // The PK refresh reads the instance id, the forced-safe flag and the
    // three bytes after it, which stay 0, as one word.
    const uintptr_t instance = reinterpret_cast<uintptr_t>(&c->m_instanceId);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&c->m_bForcedSafe), instance + 4);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&c->m_pkExemptZeros[0]), instance + 5);
    EXPECT_EQ(instance % 8, 0u);
    for (uint8_t zero : c->m_pkExemptZeros) EXPECT_EQ(zero, 0);
    // It also reads sixteen bytes from the kind (the kind just before the
    // instance id, the memo just after the three zeros) and the memo's
    // sixteen, both within the line.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&c->m_pkAreaKind) + 4, instance);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&c->m_pkMemo), instance + 8);
    EXPECT_EQ(sizeof c->m_pkMemo, 16u);
    EXPECT_LE(reinterpret_cast<uintptr_t>(&c->m_pkMemo) + sizeof c->m_pkMemo - line, 64u);
  }
}

// A step into another cell also reads and writes the creature's back link
// and its cell: together on the line after that one, so that a crossing
// touches two lines of the creature.
TEST_F(GameSceneTest, TheBackLinkAndTheCellACrossingWritesShareTheNextCacheLine) {
  GridCre* plain = Make(10, 10);
  CGameUser* user = world->CreateUser();
  ASSERT_NE(user, nullptr);
  for (CGameCreature* c : {static_cast<CGameCreature*>(plain), static_cast<CGameCreature*>(user)}) {
    const uintptr_t next = reinterpret_cast<uintptr_t>(&c->m_position) + 64;
    // Each field's first and last byte.
    for (uintptr_t field : {reinterpret_cast<uintptr_t>(&c->m_pPrevInCell), reinterpret_cast<uintptr_t>(&c->m_gridX),
                            reinterpret_cast<uintptr_t>(&c->m_gridY)})
      EXPECT_GE(field, next);
    for (uintptr_t last : {reinterpret_cast<uintptr_t>(&c->m_pPrevInCell) + 7,
                           reinterpret_cast<uintptr_t>(&c->m_gridX) + 3, reinterpret_cast<uintptr_t>(&c->m_gridY) + 3})
      EXPECT_LT(last - next, 64u);
  }
}

// The cell test divides by the cell size with a multiplication: on every
// size (1, powers of two, primes, sizes wider than the map) and origin, at
// the borders of cells and at offsets across the widest map, along either
// axis, it gives the quotient a division gives and refuses what lies outside.
TEST_F(GameSceneTest, TheCellTestGivesTheQuotientOfADivisionForEverySizeAndOffset) {
  const struct {
    int32_t blocks, origin, cellSize;
  } grids[] = {
      {1, 0, 1},     {1, 1, 2},          {1, 0, 3},          {4096, 4096, 7},   {4096, 0, 300},
      {4096, -4096, 301}, {1, 0, 4096},  {4096, 2048, 5120}, {4096, 0, 5121},   {4096, -4096, 65537},
      {4096, 0, 1 << 20}, {4096, 7, 1000003}, {4096, 0, 20971520}, {4096, 0, 41943040}, {1, 0, 2147483647},
      {4096, -4096, 2147483647},
  };
  uint32_t seed = 12345u;
  const auto next = [&seed]() { return seed = seed * 1103515245u + 12345u, seed >> 4; };
  for (const auto& g : grids) {
    for (int axis = 0; axis < 2; ++axis) {
      SCOPED_TRACE(testing::Message() << "cell " << g.cellSize << " origin " << g.origin << " axis " << axis);
      // One row (or column) of cells along the axis: the map is g.blocks wide
      // that way and a point across.
      if (axis == 0)
        scene->SetupGridBlocks(g.blocks, 0, g.origin, 0, g.cellSize);
      else
        scene->SetupGridBlocks(0, g.blocks, 0, g.origin, g.cellSize);
      ASSERT_TRUE(scene->HasGrid());
      const int32_t low = axis == 0 ? scene->GetMinX() : scene->GetMinY();
      const int32_t high = axis == 0 ? scene->GetMaxX() : scene->GetMaxY();
      const int64_t span = int64_t{high} - low, cell = g.cellSize;
      std::vector<int64_t> offsets = {0, 1, 2, span - 1, span};
      for (int64_t k : {int64_t{1}, int64_t{2}, int64_t{3}, span / cell / 2, span / cell - 1, span / cell})
        for (int64_t d : {int64_t{-1}, int64_t{0}, int64_t{1}}) offsets.push_back(k * cell + d);
      for (int i = 0; i < 300; ++i) offsets.push_back(static_cast<int64_t>(next()) % (span + 1));
      for (int64_t offset : offsets) {
        if (offset < 0 || offset > span) continue;
        const int32_t along = static_cast<int32_t>(low + offset);
        int32_t column = -1, row = -1;
        ASSERT_TRUE(axis == 0 ? scene->GetGridCell(along, scene->GetMinY(), &column, &row)
                              : scene->GetGridCell(scene->GetMinX(), along, &column, &row))
            << offset;
        EXPECT_EQ(axis == 0 ? column : row, static_cast<int32_t>(offset / cell)) << offset;
        EXPECT_EQ(axis == 0 ? row : column, 0) << offset;
      }
      int32_t column = -1, row = -1;
      EXPECT_FALSE(axis == 0 ? scene->GetGridCell(low - 1, scene->GetMinY(), &column, &row)
                             : scene->GetGridCell(scene->GetMinX(), low - 1, &column, &row));
      EXPECT_FALSE(axis == 0 ? scene->GetGridCell(high + 1, scene->GetMinY(), &column, &row)
                             : scene->GetGridCell(scene->GetMinX(), high + 1, &column, &row));
    }
  }
}

// A creature's cell bounds go with its cell: leaving the grid, leaving the
// scene and a grid built again all leave it to the cell test next time.
TEST_F(GameSceneTest, CellBoundsGoWithTheCellTheyWereDrawnFor) {
  GridCre* a = Make(150, 150);  // cell (1, 1) of 100
  GridCre* b = Make(450, 450);  // cell (4, 4)
  // Out of the grid and back into the same cell: an event each way.
  int before = recorder.Fired("cre grid changed");
  ASSERT_TRUE(a->SetPosition(-5, 150));
  ASSERT_TRUE(a->SetPosition(150, 150));
  EXPECT_EQ(recorder.Fired("cre grid changed") - before, 2);
  EXPECT_EQ(a->m_gridX, 1);
  // Out of the scene and into it again elsewhere, then back.
  a->LeaveScene();
  a->EnterScene(scene, 1050, 1050, 0);
  EXPECT_EQ(a->m_gridX, 10);
  before = recorder.Fired("cre grid changed");
  ASSERT_TRUE(a->SetPosition(50, 50));
  EXPECT_EQ(recorder.Fired("cre grid changed") - before, 1);
  EXPECT_EQ(a->m_gridX, 0);
  // Cells of 300 now. b's step within its old cell of 100 is a change of
  // cell: (451, 451) is in (1, 1). a's step to (160, 160) stays in (0, 0),
  // its cell on both grids: no event.
  scene->SetupGridBlocks(1, 1, 0, 0, 300);
  before = recorder.Fired("cre grid changed");
  ASSERT_TRUE(b->SetPosition(451, 451));
  EXPECT_EQ(b->m_gridX, 1);
  EXPECT_EQ(b->m_gridY, 1);
  EXPECT_EQ(recorder.Fired("cre grid changed") - before, 1);
  EXPECT_EQ(LastGridChange(), (std::vector<int32_t>{3, 4, 4}));
  before = recorder.Fired("cre grid changed");
  ASSERT_TRUE(a->SetPosition(160, 160));
  EXPECT_EQ(recorder.Fired("cre grid changed") - before, 0);
  EXPECT_EQ(a->m_gridX, 0);
  // The steps after that are told by the new cell: (299.5, 299.5) stays,
  // (300, 299.5) moves on.
  ASSERT_TRUE(a->SetPosition(299.5f, 299.5f));
  EXPECT_EQ(recorder.Fired("cre grid changed") - before, 0);
  ASSERT_TRUE(a->SetPosition(300.0f, 299.5f));
  EXPECT_EQ(recorder.Fired("cre grid changed") - before, 1);
  EXPECT_EQ(a->m_gridX, 1);
  EXPECT_EQ(a->m_gridY, 0);
}

TEST_F(GameSceneTest, TheSkippedCreatureUsesUpAPlaceOfTheCopy) {
  GridCre* a = InCell(5, 5);
  GridCre* b = InCell(5, 5);
  GridCre* c = InCell(5, 5);  // newest: first result
  CGameCreature* out[4] = {};
  EXPECT_EQ(scene->GetCreaturesInRange(550, 550, out, 2, 100, c, SCENE_KIND_ALL), 1);
  EXPECT_EQ(out[0], b);
  EXPECT_EQ(scene->GetCreaturesInRange(550, 550, out, 4, 100, c, SCENE_KIND_ALL), 2);
  EXPECT_EQ(out[1], a);
  EXPECT_EQ(scene->GetCreaturesInRange(550, 550, out, 0, 100, nullptr, SCENE_KIND_ALL), 0);
  // Near: the radius is the cell size.
  GridCre* far = Make(550, 650);
  EXPECT_EQ(scene->GetCreaturesNear(550, 550, out, 4, nullptr, SCENE_KIND_ALL), 3);
  std::list<CGameCreature*> list{far};
  scene->GetCreaturesInRangeList(550, 550, list, 101, a, SCENE_KIND_ALL);
  EXPECT_EQ(list, (std::list<CGameCreature*>{far, c, b, far}));
}

TEST_F(GameSceneTest, NeighboursOfThreeByThreeCellsAndTheirDifferences) {
  // One creature in every cell of a 12 x 12 corner.
  std::map<std::pair<int, int>, GridCre*> at;
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 12; ++c) at[std::make_pair(c, r)] = InCell(c, r);
  CGameCreature* out[20] = {};
  EXPECT_EQ(scene->GetNeighbours3x3(5, 5, out, 20, nullptr), 9);
  EXPECT_EQ(out[0], at[std::make_pair(4, 4)]);
  EXPECT_EQ(out[8], at[std::make_pair(6, 6)]);
  EXPECT_EQ(scene->GetNeighbours3x3(0, 0, out, 20, at[std::make_pair(0, 0)]), 3);
  EXPECT_EQ(scene->GetNeighbours3x3(5, 5, out, 4, nullptr), 4);
  EXPECT_TRUE(scene->IsInNeighbours3x3(5, 5, at[std::make_pair(6, 4)]));
  EXPECT_FALSE(scene->IsInNeighbours3x3(5, 5, at[std::make_pair(7, 4)]));
  struct Case {
    int32_t oldC, oldR, newC, newR;
    int32_t left;
  } cases[] = {
      {5, 5, 5, 5, 0}, {5, 5, 6, 5, 3}, {5, 5, 7, 5, 6}, {5, 5, 8, 5, 9},
      {5, 5, 9, 9, 9}, {5, 5, 6, 6, 5}, {5, 5, 5, 7, 6}, {1, 0, 0, 0, 2}, {0, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scene->CollectLeftNeighbours(c.oldC, c.oldR, c.newC, c.newR, out, 20, nullptr), c.left)
        << c.oldC << "," << c.oldR << " -> " << c.newC << "," << c.newR;
    EXPECT_EQ(scene->CollectEnteredNeighbours(c.newC, c.newR, c.oldC, c.oldR, out, 20, nullptr), c.left);
  }
  // Two apart: the old block's first two columns, row by row.
  ASSERT_EQ(scene->CollectLeftNeighbours(5, 5, 7, 5, out, 20, nullptr), 6);
  EXPECT_EQ(out[0], at[std::make_pair(4, 4)]);
  EXPECT_EQ(out[1], at[std::make_pair(5, 4)]);
  EXPECT_EQ(out[2], at[std::make_pair(4, 5)]);
  ASSERT_EQ(scene->CollectEnteredNeighbours(5, 5, 7, 5, out, 20, nullptr), 6);
  EXPECT_EQ(out[0], at[std::make_pair(7, 4)]);
  // A full array stops the enumeration.
  EXPECT_EQ(scene->CollectLeftNeighbours(5, 5, 8, 5, out, 4, nullptr), 4);
  EXPECT_EQ(scene->CollectLeftNeighbours(5, 5, 8, 5, out, 20, at[std::make_pair(4, 4)]), 8);
}

TEST_F(GameSceneTest, FarSyncWalksMarkedCellsOfTheLargerBlock) {
  GridCre* mover = InCell(10, 10, GridCre::USER);
  GridCre* seenFar = InCell(8, 10);  // marked cell, left behind by a move to 15,10
  seenFar->m_syncDistance = 4;
  GridCre* unmarked = InCell(9, 9);
  scene->AddCellMark(8, 10);
  std::vector<CGameCreature*> got;
  auto collect = [](CGameCreature* q, int32_t, void* value, void*) {
    static_cast<std::vector<CGameCreature*>*>(value)->push_back(q);
    return true;
  };
  // Blocks of 3 or less do nothing.
  EXPECT_EQ(scene->ForEachLeftFarSync(10, 10, 15, 10, collect, &got, nullptr, mover), 0);
  BuildNpcSyncGridSize = 5;
  EXPECT_EQ(scene->ForEachLeftFarSync(10, 10, 15, 10, collect, &got, nullptr, mover), 1);
  EXPECT_EQ(got, (std::vector<CGameCreature*>{seenFar}));
  // A marked old cell opens every cell of the block.
  scene->AddCellMark(10, 10);
  mover->m_syncDistance = 4;
  got.clear();
  EXPECT_EQ(scene->ForEachLeftFarSync(10, 10, 15, 10, collect, &got, nullptr, mover), 2);
  EXPECT_EQ(got, (std::vector<CGameCreature*>{unmarked, seenFar}));
  // Entered: the block around the new cell, tested with the old cell's mark.
  got.clear();
  GridCre* ahead = InCell(16, 11);
  EXPECT_EQ(scene->ForEachEnteredFarSync(10, 10, 15, 10, collect, &got, nullptr, mover), 1);
  EXPECT_EQ(got, (std::vector<CGameCreature*>{ahead}));
  // Neither a user nor a sync distance: nobody is offered.
  mover->kind = GridCre::PLAIN;
  mover->m_syncDistance = 0;
  got.clear();
  EXPECT_EQ(scene->ForEachEnteredFarSync(10, 10, 15, 10, collect, &got, nullptr, mover), 0);
  // A refusing callback stops at once.
  mover->kind = GridCre::USER;
  auto refuse = [](CGameCreature*, int32_t, void*, void*) { return false; };
  EXPECT_EQ(scene->ForEachLeftFarSync(10, 10, 15, 10, refuse, nullptr, nullptr, mover), 0);
}

}  // namespace

// ---- the walk grid ----

namespace {
// The walk grid of a test document; counts the grids alive.
int g_gridsAlive = 0;
class DocGrid : public IWalkGrid {
 public:
  explicit DocGrid(TestDoc* d) : doc(d) { ++g_gridsAlive; }
  ~DocGrid() override { --g_gridsAlive; }
  const uint8_t* FindTileAttr(int tx, int ty) const override { return Tile(doc, tx, ty); }
  bool IsLineClear(int, int, int, int, uint8_t, bool) const override { return true; }
  WalkPathPtr FindPath(int, int, int, int, int) override { return WalkPathPtr(new CWalkPath()); }
  TestDoc* doc;
};
IWalkGrid* MakeDocGrid(void* doc) { return new DocGrid(static_cast<TestDoc*>(doc)); }
IWalkGrid* MakeNoGrid(void*) { return nullptr; }

class WalkGridTest : public GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    g_gridsAlive = 0;
    CGameScene::SetDocLoader(&OpenDoc, &CloseDoc);
    CGameScene::SetBlockGridReader(&ReadGrid);
  }
  void TearDown() override {
    CGameScene::SetWalkGridMaker(nullptr);
    GameSceneTest::TearDown();
  }
  // The result of an expression on the creature at the context position.
  int Expr(const char* text, CGameCreature* self, float x, float y) {
    CGameExpression* host = GetGameExpression();
    ev_base::ev_expr::EvExprInst* e = host->Compile(text);
    if (!e) return -2;
    SExprContent ctx(self);
    ctx.x = x;
    ctx.y = y;
    ExprValue* v = host->Execute(e, &ctx, 0, true);
    const int result = v ? v->m_b : -1;
    host->FreeExpr(e);
    return result;
  }
};
}  // namespace

TEST_F(WalkGridTest, ALoadedDocumentGetsItsOwnGridWhichClosesWithIt) {
  CGameScene::SetWalkGridMaker(&MakeDocGrid);
  g_nextDoc.tiles[3 * 16 + 2] = 0x21;
  CGameScene other;
  ASSERT_TRUE(other.InitSceneEngine(0, 0));
  ASSERT_TRUE(other.LoadScene("x.scn", false, false, 1));
  ASSERT_NE(other.GetWalkGrid(), nullptr);
  EXPECT_EQ(g_gridsAlive, 1);
  const uint8_t* attr = other.GetWalkGrid()->FindTileAttr(2, 3);
  ASSERT_NE(attr, nullptr);
  EXPECT_EQ(*attr, 0x21);
  other.ClearObjects();
  EXPECT_EQ(other.GetWalkGrid(), nullptr);
  EXPECT_EQ(g_gridsAlive, 0);

  // A grid given by hand is the caller's: clearing keeps it, a load replaces it.
  CWalkGrid mine(4, 4);
  other.SetWalkGrid(&mine);
  other.ClearObjects();
  EXPECT_EQ(other.GetWalkGrid(), &mine);
  ASSERT_TRUE(other.LoadScene("x.scn", false, false, 1));
  EXPECT_NE(other.GetWalkGrid(), &mine);
  // Setting one over the made grid deletes the made one.
  other.SetWalkGrid(&mine);
  EXPECT_EQ(g_gridsAlive, 0);
  other.ClearObjects();
  EXPECT_EQ(other.GetWalkGrid(), &mine);
  other.SetWalkGrid(nullptr);

  // A scene destroyed with its document open still frees the grid.
  {
    CGameScene third;
    ASSERT_TRUE(third.InitSceneEngine(0, 0));
    ASSERT_TRUE(third.LoadScene("x.scn", false, false, 1));
    EXPECT_EQ(g_gridsAlive, 1);
  }
  EXPECT_EQ(g_gridsAlive, 0);
}

TEST_F(WalkGridTest, WithoutAMakerOrWithANullGridTheSceneWalksFreely) {
  for (CGameScene::WalkGridMaker maker : {static_cast<CGameScene::WalkGridMaker>(nullptr), &MakeNoGrid}) {
    CGameScene::SetWalkGridMaker(maker);
    CGameScene other;
    ASSERT_TRUE(other.InitSceneEngine(0, 0));
    ASSERT_TRUE(other.LoadScene("x.scn", false, false, 1));
    EXPECT_EQ(other.GetWalkGrid(), nullptr);
    WalkPathPtr path = other.FindPath(0, 0, 3, 3, 20, 0, 1, 255);
    ASSERT_NE(path.Get(), nullptr);
    EXPECT_FALSE(path->IsValid());
    other.ClearObjects();
  }
}

TEST_F(WalkGridTest, PassabilityFollowsTheObstacleAndForcePassBits) {
  CWalkGrid grid(4, 4);
  struct Case {
    uint8_t attr, mask;
    float x, y;
    bool passable;
  } cases[] = {
      {0x00, 0xFF, 30, 30, true},      // open tile
      {0x01, 0xFF, 30, 30, false},     // obstacle
      {0x41, 0xFF, 30, 30, true},      // obstacle forced passable
      {0x01, 0xFE, 30, 30, true},      // the mask leaves out the obstacle bit
      {0x20, 0xFF, 30, 30, true},      // other bits do not block
      {0x01, 0xFF, -500, 30, true},    // outside the map reads as attribute 0
      {0x01, 0xFF, NAN, 30, false},    // no position at all
      {0x01, 0xFF, 30, INFINITY, false},
  };
  for (const Case& c : cases) {
    grid.SetTile(1, 1, c.attr);
    EXPECT_EQ(grid.IsPassable(c.x, c.y, c.mask), c.passable) << int(c.attr) << " " << int(c.mask) << " " << c.x;
  }
}

TEST_F(WalkGridTest, TheWalkExpressionsAskTheScenesGrid) {
  GridCre* cre = Make(30, 30);
  CWalkGrid walls(10, 10);
  for (int y = 0; y < 10; ++y) walls.SetTile(5, y, CWalkGrid::TILE_BLOCKED);
  // Without a grid a creature can always move and sees no line.
  scene->SetWalkGrid(nullptr);
  EXPECT_EQ(Expr("CanMove", cre, 110, 30), 1);
  EXPECT_EQ(Expr("TileIsLine", cre, 90, 30), 0);
  scene->SetWalkGrid(&walls);
  struct Case {
    const char* text;
    float x, y;
    int result;
  } cases[] = {
      {"CanMove", 30, 30, 1},     {"CanMove", 110, 30, 0},  {"CanMove", 90, 30, 1},
      {"TileIsLine", 90, 90, 1}, {"TileIsLine", 150, 30, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Expr(c.text, cre, c.x, c.y), c.result) << c.text << " " << c.x;
  scene->SetWalkGrid(grid);
  cre->LeaveScene();
}

TEST_F(WalkGridTest, TheDefaultSceneIsTheOneWithTheWorldSceneId) {
  GridCre* cre = Make(30, 30);
  // No scene system: no default scene.
  EXPECT_EQ(Expr("IsInDefScene", cre, 0, 0), 0);
  StartSceneSystem("WorldSceneId = 42\nWorldSceneGridSize = 300\nEctypeGridSize = 300\n");
  for (uint32_t id : {41u, 42u, 0u}) {
    ev_base::EvMemPacket in;
    cretest::LoadForRead(in, cretest::Bytes().u32(id).text("w.scn").str());
    scene->Serialize(in, 0);
    EXPECT_EQ(Expr("IsInDefScene", cre, 0, 0), id == 42 ? 1 : 0) << id;
  }
  cre->LeaveScene();
  // Out of any scene the function fails.
  EXPECT_EQ(Expr("IsInDefScene", cre, 0, 0), -1);
}

}  // namespace game_scene_test
