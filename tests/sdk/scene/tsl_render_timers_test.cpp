// The render statistics' per-phase timers: culling, terrain, objects, water
// and the whole Render call each add the counter ticks they took. A counter
// that moves on by one at every read makes each phase's share exact: a phase
// adds 1, the whole call 1 plus 2 for every phase timed inside it.
#include <string>
#include <sys/stat.h>
#include <vector>

#include "base/core/ev_clock.h"
#include "base/core/ev_hardware_win32.h"
#include "scene/tsl_obj_actor.h"
#include "base/core/ev_command.h"
#include "scene/tsl_water_manager.h"
#include "scene_record_device.h"
#include "scene_test_support.h"

using namespace scenetest;

namespace {

double g_ticks = 0;
double StepClock() { return g_ticks++; }

class RenderTimersTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    TslSceneGraph::SetRenderClock(&StepClock);
    m_scene = static_cast<TslSceneGraph*>(MakeScene(1, 1, 0, 0, true));
    TslBlockMap* map = m_scene->GetBlockMapRaw(0, 0);
    m_block = static_cast<TslBlockGraph*>(m_scene->CreateBlock(map));
    map->m_pBlock = m_block;
    m_block->CreateNew(false, 0, 0);
    m_block->Build(false, true);
    m_scene->SetShadow(false);
    m_scene->m_bWaterShader = 0;
  }
  void TearDown() override {
    TslSceneGraph::SetRenderClock(nullptr);
    SceneTest::TearDown();
  }
  // A water surface over the first cell.
  void AddWater() {
    m_scene->GetWaterManager().UseWater(2);
    m_block->Cell(0, 0).waterId = 2;
    m_block->Cell(0, 0).waterHeight = 4;
  }

  TslSceneGraph* m_scene = nullptr;
  TslBlockGraph* m_block = nullptr;
  SceneRecordDevice m_device;
};

// "sstat actor on" puts the model counters under a separator among the
// device's debug lines, once a frame, by the pass that draws transparent
// things (flag 1).
TEST_F(RenderTimersTest, TheActorStatisticsFollowASeparatorInTheTransparentPass) {
  TslObjModel first, second;
  ASSERT_EQ(TslObjModel::GetModelCount(), 2);
  ASSERT_EQ(TslObjModel::GetLoadedCount(), 0);
  ev_base::EvCommandMgrInst* commands = EvGetBase()->GetCommandMgr();
  ASSERT_NE(commands, nullptr);
  struct Case {
    const char* command;
    uint32_t flags;
    std::vector<std::string> lines;
  } cases[] = {
      {"sstat actor on", 1, {"<separator>", "Actor: 2, Model: 0"}},
      {"sstat actor on", 3, {"<separator>", "Actor: 2, Model: 0"}},
      {"sstat actor on", 2, {}},
      {"sstat actor off", 1, {}},
  };
  for (const Case& c : cases) {
    commands->Execute(c.command, EvGetBase()->GetRootLogPtr(), ev_base::EvCommandMgr::RUN_NOW);
    m_device.statLines.clear();
    ASSERT_TRUE(m_scene->Render(nullptr, &m_device, c.flags));
    EXPECT_EQ(m_device.statLines, c.lines) << c.command << " / " << c.flags;
  }
  g_tslActorStats = 0;
}

// The animated bump atlas ("waterbmp01.r.tga"): 4 x 4 pictures stepped 15
// times a second, each quad's second coordinates the place of its corner in
// its 320-unit cell within the current picture, 1 on a far corner.
TEST_F(RenderTimersTest, TheAnimatedBumpAtlasStepsFifteenPicturesASecondOverEachCell) {
  ::mkdir("scene", 0755);
  ::mkdir("scene/ortex", 0755);
  evtest::WriteFileBytes("scene/ortex/waterbmp01.r.tga", "x");
  AddWater();
  m_scene->m_bWaterShader = 1;
  const uint32_t now = EvNowTick;
  EvNowTick = 400;  // 0.4 s: picture trunc(0.4 x 15) = 6, column 2 of row 1
  ASSERT_TRUE(m_scene->Render(nullptr, &m_device, 2));
  m_device.draws.clear();
  ASSERT_TRUE(m_scene->Render(nullptr, &m_device, 1));
  EvNowTick = now;
  const IndexedDraw* water = nullptr;
  for (const IndexedDraw& d : m_device.draws)
    if (SceneRecordDevice::Stride(d.format) == 44) water = &d;
  ASSERT_NE(water, nullptr);
  ASSERT_GE(water->vertexCount, 4);
  ASSERT_EQ(water->vertexCount % 4, 0);
  auto place = [](float c, bool far) {
    const int r = static_cast<int>(c) % 320;
    return r == 0 && far ? 1.0f : static_cast<float>(r) / 320.0f;
  };
  for (int i = 0; i < water->vertexCount; ++i) {
    const int k = i % 4;
    const float x = water->Float(i, 44, 0), y = water->Float(i, 44, 1);
    EXPECT_NEAR(water->Float(i, 44, 9), place(x, k == 1 || k == 3) * 0.25f + 0.5f, 1e-5f) << i;
    EXPECT_NEAR(water->Float(i, 44, 10), place(y, k == 2 || k == 3) * 0.25f + 0.25f, 1e-5f) << i;
  }
}

TEST_F(RenderTimersTest, EachPhaseAddsTheTicksItTookAndTheWholeCallAddsItsOwn) {
  AddWater();
  struct Case {
    uint32_t flags;
    bool terrain, water;
    // What the call adds to cull, terrain, objects, water and total.
    double cull, terrainTicks, objects, waterTicks, total;
  } cases[] = {
      // Culling, the solid objects and the terrain: three phases inside.
      {2, true, true, 1, 1, 1, 0, 1 + 2 * 3},
      // Water and the transparent objects.
      {1, true, true, 0, 0, 1, 1, 1 + 2 * 2},
      // Both passes at once.
      {3, true, true, 1, 1, 2, 1, 1 + 2 * 5},
      // A switched-off phase takes no time.
      {3, false, false, 1, 0, 2, 0, 1 + 2 * 3},
  };
  int calls = 0;
  for (const Case& c : cases) {
    m_scene->m_bTerrain = c.terrain ? 1 : 0;
    m_scene->m_bWater = c.water ? 1 : 0;
    m_scene->ResetRenderTimers();
    ASSERT_TRUE(m_scene->Render(nullptr, &m_device, c.flags));
    const TslRenderTimers& t = m_scene->GetRenderTimers();
    EXPECT_EQ(t.m_cull, c.cull) << "flags " << c.flags;
    EXPECT_EQ(t.m_terrain, c.terrainTicks) << "flags " << c.flags;
    EXPECT_EQ(t.m_objects, c.objects) << "flags " << c.flags;
    EXPECT_EQ(t.m_water, c.waterTicks) << "flags " << c.flags;
    EXPECT_EQ(t.m_total, c.total) << "flags " << c.flags;
    EXPECT_EQ(t.m_calls, 1);
    ++calls;
  }
  EXPECT_EQ(calls, 4);
  ASSERT_FALSE(m_device.draws.empty()) << "the phases drew";
}

TEST_F(RenderTimersTest, TimersAddUpOverFramesUntilTheReaderClearsThem) {
  m_scene->ResetRenderTimers();
  for (int frame = 0; frame < 3; ++frame) {
    m_scene->Render(nullptr, &m_device, 2);
    m_scene->Render(nullptr, &m_device, 1);
  }
  TslRenderTimers t = m_scene->GetRenderTimers();
  EXPECT_EQ(t.m_calls, 6);
  EXPECT_EQ(t.m_cull, 3);
  EXPECT_EQ(t.m_terrain, 3);
  EXPECT_EQ(t.m_objects, 6);
  EXPECT_EQ(t.m_water, 0);  // no water in view
  EXPECT_EQ(t.m_total, 3 * (1 + 2 * 3) + 3 * (1 + 2 * 1));
  m_scene->ResetRenderTimers();
  t = m_scene->GetRenderTimers();
  EXPECT_EQ(t.m_total + t.m_cull + t.m_terrain + t.m_objects + t.m_water, 0);
  EXPECT_EQ(t.m_calls, 0);
}

TEST_F(RenderTimersTest, ASceneWithoutBlockMapsTimesNothing) {
  TslSceneGraph empty;
  EXPECT_TRUE(empty.Render(nullptr, &m_device, 3));
  const TslRenderTimers& t = empty.GetRenderTimers();
  EXPECT_EQ(t.m_calls, 0);
  EXPECT_EQ(t.m_total, 0);
  EXPECT_TRUE(m_device.draws.empty());
}

TEST(RenderTimersMsTest, TicksBecomeMillisecondsThroughTheCountersSecondsPerTick) {
  const double ticks[] = {0, 1, 2500, 1e9};
  for (double t : ticks) EXPECT_DOUBLE_EQ(TslRenderTimers::ToMs(t), t * EvSecondsPerTick * 1000.0) << t;
  EXPECT_GT(EvSecondsPerTick, 0.0);
}

}  // namespace
