// A block's object list and the block's own upkeep of its objects and
// terrain: placeholders for uids the cells name, shades taken again from the
// shadow map, references that look their block up afresh, objects no cell
// links dropped, models set up again, the height picture; and the scene
// models' class-wide unloading and measuring.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "actor/ev_actor.h"
#include "base/core/ev_clock.h"
#include "scene/tsl_obj.h"
#include "scene/tsl_obj_actor.h"
#include "scene/tsl_obj_catalog.h"
#include "scene_model_support.h"
#include "sdk/actor/actor_test_support.h"

namespace tsl_block_objects_test {

using namespace scenetest;

namespace {

class BlockObjectsTest : public ModelSceneTest<> {
 protected:
  void WriteStone() {
    EV_Actor stone;
    actortest::FillSimpleActor(stone, 1);  // frame box half (20, 20, 30)
    actortest::WriteBytes("m/stone.koa", actortest::ActorFileBytes(stone));
  }
  // A model of the stone's catalogue entry, owned by the block's list.
  TslObjModel* Model(uint32_t counter, float x, float y, TslObjEntry* entry) {
    TslObjModel* model = new TslObjModel();
    model->SetScene(m_scene);
    model->GetMatrix().SetIdentity();
    model->SetPosition(x, y, 0.0f);
    model->SetUid((1u << 24) | counter);
    TslObjModel::BeginFrame();
    model->SetModelId(static_cast<uint32_t>(entry->m_idx));
    m_block->GetObjMgr().AddObject(model);
    return model;
  }
  bool LoggedLine(const std::string& text) const {
    for (const std::string& l : m_lines)
      if (l == text) return true;
    return false;
  }
};

TEST_F(BlockObjectsTest, APlaceholderStandsForAUidTheListLacks) {
  TslObjPos* pos = new TslObjPos();
  pos->SetUid(0x01000007u);
  m_block->GetObjMgr().AddObject(pos);
  m_block->GetObjMgr().EnsureObject(0x01000007u);
  EXPECT_EQ(m_block->GetObjMgr().FindObject(0x01000007u), pos) << "present: left as it is";
  m_block->GetObjMgr().EnsureObject(0x01000009u);
  TslObject* made = m_block->GetObjMgr().FindObject(0x01000009u);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetKind(), TslObject::KIND_DUMMY);
  EXPECT_EQ(made->GetUid(), 0x01000009u);
  EXPECT_EQ(m_block->GetObjMgr().Count(), 2u);
}

TEST_F(BlockObjectsTest, ShadesAreTakenAgainFromTheShadowMapForShadedEntriesOnly) {
  WriteStone();
  TslObjEntry* shaded = m_scene->GetCatalog().AddEntry(0, "shaded", "stone");
  shaded->m_shaded = 1;
  TslObjEntry* plain = m_scene->GetCatalog().AddEntry(0, "plain", "stone");
  TslObjModel* a = Model(1, 100, 200, shaded);
  TslObjModel* b = Model(2, 100, 200, plain);
  EXPECT_EQ(a->m_byShade, 0);
  // The shadow byte under (100, 200): column 10, row 20.
  m_block->ShadowPlane(0)[20 * 512 + 10] = 77;
  m_block->GetObjMgr().RefreshShades();
  EXPECT_EQ(a->m_byShade, 77);
  EXPECT_EQ(b->m_byShade, 0);
  EXPECT_EQ(a->m_bInBlock, 1);
}

TEST_F(BlockObjectsTest, ObjectsNoCellLinksAreDroppedWithALine) {
  TslObjPos* linked = new TslObjPos();
  linked->SetUid(0x01000001u);
  TslObjPos* lost = new TslObjPos();
  lost->SetUid(0x01000002u);
  m_block->GetObjMgr().AddObject(linked);
  m_block->GetObjMgr().AddObject(lost);
  m_block->Cell(2, 3).objects.push_back(linked);
  m_lines.clear();
  m_block->GetObjMgr().DropUnreferenced();
  EXPECT_EQ(m_block->GetObjMgr().FindObject(0x01000001u), linked);
  EXPECT_EQ(m_block->GetObjMgr().FindObject(0x01000002u), nullptr);
  EXPECT_TRUE(LoggedLine("检查到没有在场景块中使用的物件[0x1000002]\n"));
  m_block->Cell(2, 3).objects.clear();
}

TEST_F(BlockObjectsTest, RefreshingAsksTheModelsThatAreNotSetUpToLoad) {
  WriteStone();
  TslObjEntry* entry = m_scene->GetCatalog().AddEntry(0, "stone", "stone");
  TslObjModel::SetLoadLimit(0);  // no load this frame: the models stay unloaded
  TslObjModel* model = Model(1, 500, 500, entry);
  m_block->Cell(1, 1).objects.push_back(model);
  EXPECT_FALSE(model->IsActive());
  TslObjModel::SetLoadLimit(12345678);
  TslObjModel::BeginFrame();
  m_block->RefreshObjects();
  EXPECT_TRUE(model->IsActive());
  EXPECT_NE(model->GetInstance(), nullptr);
  m_block->Cell(1, 1).objects.clear();
}

TEST_F(BlockObjectsTest, TheHeightPictureIsGreyAndClippedToTheGrid) {
  for (int y = 0; y < 129; ++y)
    for (int x = 0; x < 129; ++x) m_block->HeightPair(x, y)[0] = uint8_t(x + y);
  std::vector<uint32_t> picture(4 * 3, 0xDEADBEEFu);
  m_block->HeightImage(picture.data(), 127, 5, 4, 3);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 4; ++i) {
      const uint32_t got = picture[size_t(j * 4 + i)];
      if (127 + i > 128) {
        EXPECT_EQ(got, 0xDEADBEEFu) << i << " " << j << ": outside the grid, untouched";
      } else {
        EXPECT_EQ(got, uint32_t(127 + i + 5 + j) * 0x010101u) << i << " " << j;
      }
    }
  EXPECT_EQ(m_block->FindCellReference(3), nullptr);
}

TEST_F(BlockObjectsTest, AReferenceLooksItsBlockUpAgainOnceReset) {
  // Two blocks: the reference's uid names block number 1, which moves.
  TslSceneGraph* scene = static_cast<TslSceneGraph*>(MakeScene(2, 1, 0, 0, true));
  TslBlockGraph* first = static_cast<TslBlockGraph*>(LoadEmpty(scene, 0, 0));
  TslBlockGraph* second = static_cast<TslBlockGraph*>(LoadEmpty(scene, 1, 0));
  TslObjPos* inFirst = new TslObjPos();
  inFirst->SetUid(0x01000005u);
  first->GetObjMgr().AddObject(inFirst);
  TslObjPos* inSecond = new TslObjPos();
  inSecond->SetUid(0x01000005u);
  second->GetObjMgr().AddObject(inSecond);
  second->GetObjMgr().EnsureObject(0x01000006u);
  TslObjDummy* reference = static_cast<TslObjDummy*>(second->GetObjMgr().FindObject(0x01000006u));
  reference->SetUid(0x01000005u);
  ASSERT_EQ(reference->Resolve(), inFirst);
  // Block number 1 is now the second block.
  scene->GetBlockMapRaw(0, 0)->m_id = 2;
  scene->GetBlockMapRaw(1, 0)->m_id = 1;
  EXPECT_EQ(reference->Resolve(), inFirst) << "the block it found is kept";
  second->GetObjMgr().ResetReferences();
  EXPECT_EQ(reference->Resolve(), inSecond);
  // A block that unloads has the others' references reset: back again, and
  // the first block gone, the reference finds the block numbered 1 anew.
  scene->GetBlockMapRaw(0, 0)->m_id = 1;
  scene->GetBlockMapRaw(1, 0)->m_id = 2;
  second->GetObjMgr().ResetReferences();
  ASSERT_EQ(reference->Resolve(), inFirst);
  scene->GetBlockMapRaw(0, 0)->m_id = 2;
  scene->GetBlockMapRaw(1, 0)->m_id = 1;
  scene->GetBlockMapRaw(0, 0)->UnloadBlock();
  EXPECT_EQ(reference->Resolve(), inSecond);
  reference->SetUid(0x01000006u);
}

TEST_F(BlockObjectsTest, UnloadingAllThatMayGoTakesOneModelACallAndCountsWhatIsLeft) {
  WriteStone();
  TslObjEntry* entry = m_scene->GetCatalog().AddEntry(0, "stone", "stone");
  TslObjModel* a = Model(1, 100, 100, entry);
  TslObjModel* b = Model(2, 200, 100, entry);
  ASSERT_TRUE(a->IsActive());
  ASSERT_TRUE(b->IsActive());
  const int loaded = TslObjModel::GetLoadedCount();
  // Used some time ago (never at the clock's present value).
  a->m_dwLastUsed = b->m_dwLastUsed = EvNowTick + 1;
  m_lines.clear();
  TslObjModel::UnloadAllPossible();
  EXPECT_EQ(TslObjModel::GetLoadedCount(), loaded - 1);
  EXPECT_NE(a->IsActive(), b->IsActive()) << "one of the two";
  EXPECT_TRUE(LoggedLine("UnloadAllPossible, CurCnt=" + std::to_string(loaded - 1) + "\n"));
  TslObjModel::UnloadAllPossible();
  EXPECT_FALSE(a->IsActive());
  EXPECT_FALSE(b->IsActive());
  // A model used at the clock's present value stays.
  TslObjModel::BeginFrame();
  ASSERT_TRUE(a->Load());
  a->m_dwLastUsed = EvNowTick;
  TslObjModel::UnloadAllPossible();
  EXPECT_TRUE(a->IsActive());
}

TEST_F(BlockObjectsTest, ASharerWhoseOwnerWentLoadsAnInstanceOfItsOwn) {
  WriteStone();
  TslObjEntry* entry = m_scene->GetCatalog().AddEntry(0, "stone", "stone");
  entry->m_shared = 1;
  m_scene->m_bSharedModels = 1;
  TslObjModel* a = Model(1, 100, 100, entry);
  TslObjModel* b = Model(2, 200, 100, entry);
  ASSERT_NE(a->GetInstance(), nullptr);
  ASSERT_EQ(b->GetInstance(), nullptr);
  ASSERT_EQ(entry->m_pInstanceOwner, a);
  const int loaded = TslObjModel::GetLoadedCount();
  // The owner goes (its block streamed out, or unused for a while): the
  // sharer still in view has nothing to draw with until it loads again.
  a->Unload();
  EXPECT_EQ(entry->m_pInstanceOwner, nullptr);
  TslObjModel::BeginFrame();
  ASSERT_TRUE(b->Load());
  EXPECT_NE(b->GetInstance(), nullptr);
  EXPECT_EQ(entry->m_pInstanceOwner, b);
  EXPECT_TRUE(b->IsActive());
  EXPECT_EQ(TslObjModel::GetLoadedCount(), loaded - 1);
  // A sharer whose owner is there keeps sharing.
  TslObjModel* c = Model(3, 300, 100, entry);
  EXPECT_EQ(c->GetInstance(), nullptr);
  TslObjModel::BeginFrame();
  EXPECT_TRUE(c->Load());
  EXPECT_EQ(c->GetInstance(), nullptr);
  EXPECT_EQ(entry->m_pInstanceOwner, b);
}

TEST_F(BlockObjectsTest, TheViewerLoadsTheModelsOfEveryCellWithinReachWhereverInItsCellItStands) {
  WriteStone();
  TslObjEntry* entry = m_scene->GetCatalog().AddEntry(0, "stone", "stone");
  // Cells are 320 wide: the viewer near a cell's left or right edge reaches
  // four cells to that side and three to the other.
  struct Case {
    float viewer;
    bool left, right, beyond;  // models in cells 0, 7 and 8 of row 4
  } cases[] = {{1290, true, true, false}, {1270, true, true, false}, {1600, false, true, true}};
  uint32_t counter = 10;
  for (const Case& c : cases) {
    TslObjModel::SetLoadLimit(0);  // placed unloaded
    TslObjModel* left = Model(++counter, 300, 1400, entry);
    TslObjModel* right = Model(++counter, 2260, 1400, entry);
    TslObjModel* beyond = Model(++counter, 2600, 1400, entry);
    for (TslObjModel* m : {left, right, beyond}) {
      ASSERT_FALSE(m->IsActive());
      m_block->Cell(static_cast<int>(m->GetPosition().x / 320), 4).objects.push_back(m);
    }
    TslObjModel::SetLoadLimit(12345678);
    TslObjModel::BeginFrame();
    m_scene->UpdateViewer(EvVector3(c.viewer, 1400, 0));
    EXPECT_EQ(left->IsActive(), c.left) << c.viewer;
    EXPECT_EQ(right->IsActive(), c.right) << c.viewer;
    EXPECT_EQ(beyond->IsActive(), c.beyond) << c.viewer;
    for (int x = 0; x < 16; ++x) m_block->Cell(x, 4).objects.clear();
  }
}

TEST_F(BlockObjectsTest, AModelIsMeasuredByTheLargestSideOfItsBox) {
  WriteStone();
  // Frame box half (20, 20, 30): sides 40, 40 and 60.
  EXPECT_FLOAT_EQ(TslObjModel::MeasureModel("stone"), std::sqrt(0.6f));
  EV_Actor tower;
  actortest::FillSimpleActor(tower, 1);
  tower.m_frameBoxes[0].m_half.Set(20, 20, 80);
  actortest::WriteBytes("m/tower.koa", actortest::ActorFileBytes(tower));
  EXPECT_FLOAT_EQ(TslObjModel::MeasureModel("tower"), 1.0f);
  EXPECT_FLOAT_EQ(TslObjModel::MeasureModel("missing"), 0.0f);
}

}  // namespace

}  // namespace tsl_block_objects_test
