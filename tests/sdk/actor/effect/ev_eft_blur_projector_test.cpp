// After-images trailing a moving owner and fading, and projectors casting
// onto the ground: the flat grid, a ground mesh from the ground hook, and
// the colour of the projection.
#include <cmath>

#include "effect_test_support.h"

using namespace efftest;

namespace {

class BlurTest : public EffectEngineTest {};

struct Drawn {
  float alpha;
  float x;
};
std::vector<Drawn> g_drawn;
void RecordGhost(EV_ActorInstance* actor, ev_graph::EvgDevice*, int mode) {
  EXPECT_EQ(mode, EV_DRAW_ACTOR_SKINS);
  g_drawn.push_back({actor->GetAlphaFactor(), actor->GetWorldMatrix().row[3].x});
}

TEST_F(BlurTest, AStillOwnerLeavesNoGhost) {
  EV_ActorInstance* owner = Owner();
  EV_EffectBlur def;
  EV_EftInstBlur* b = Attach<EV_EftInstBlur>(&def, owner);
  owner->SetPosition(5, 0, 0);
  owner->UpdateMatrices();
  b->Update(60);
  EXPECT_EQ(b->m_ghosts.size(), 1u) << "the first move is captured";
  for (int i = 0; i < 10; ++i) b->Update(60);
  EXPECT_EQ(b->m_ghosts.size(), 0u) << "standing still since: the ghost has aged out, none added";
  EXPECT_TRUE(b->IsFinished());
  Destroy(b);
  m_engine->DestroyInstance(owner);
}

TEST_F(BlurTest, AGhostIsDrawnFromItsDelayOnAndGoneAfterItsLife) {
  EV_ActorInstance* owner = Owner();
  EV_EffectBlur def;
  def.m_captureInterval = 50;
  def.m_ghostLife = 300;
  def.m_startAlpha = 0.6f;
  def.m_endAlpha = 0.0f;
  EV_EftInstBlur* b = Attach<EV_EftInstBlur>(&def, owner);
  owner->SetPosition(5, 0, 0);
  owner->UpdateMatrices();
  b->Update(51);
  ASSERT_EQ(b->m_ghosts.size(), 1u);
  g_pfnEffectDrawActor = RecordGhost;
  owner->SetPosition(7, 0, 0);  // where the owner is now, and stays
  owner->UpdateMatrices();
  b->m_lastMatrix.FromMatrix43(owner->GetWorldMatrix());
  // Updates of 10 ms after the capture: the delay runs out at 50, and from
  // that update on the ghost ages by each update's time, to its end at 300.
  std::vector<int> drawnAt;
  for (int t = 10; t <= 400; t += 10) {
    b->Update(10);
    g_drawn.clear();
    b->Render(nullptr, 0);
    if (!g_drawn.empty()) drawnAt.push_back(t);
    if (t == 190) {
      ASSERT_EQ(g_drawn.size(), 1u);
      // aged 150 of 300: halfway from 0.6 to 0
      EXPECT_NEAR(g_drawn[0].alpha, 0.3f, 1e-5f);
      EXPECT_FLOAT_EQ(g_drawn[0].x, 5.0f) << "drawn where it was captured";
    }
  }
  g_pfnEffectDrawActor = EvActorDrawForEffect;
  ASSERT_FALSE(drawnAt.empty());
  EXPECT_EQ(drawnAt.front(), 50);
  EXPECT_EQ(drawnAt.back(), 330);
  EXPECT_FLOAT_EQ(owner->GetWorldMatrix().row[3].x, 7.0f) << "the owner's world is given back";
  owner->SetRotation(0, 0, 0);
  owner->UpdateMatrices();
  EXPECT_FLOAT_EQ(owner->GetWorldMatrix().row[3].x, 7.0f) << "and its next update leaves it where it is";
  EXPECT_FLOAT_EQ(owner->GetAlphaFactor(), 1.0f) << "the owner's alpha is given back";
  Destroy(b);
  m_engine->DestroyInstance(owner);
}

struct GhostDraw {
  EV_ActorInstance* actor;
  int mode;
  float alpha, x;
  int frame;
};
std::vector<GhostDraw> g_ghostDraws;
void RecordModel(EV_ActorInstance* actor, ev_graph::EvgDevice*, int mode) {
  g_ghostDraws.push_back({actor, mode, actor->GetAlphaFactor(), actor->GetWorldMatrix().row[3].x,
                          actor->GetLastEvaluatedFrame()});
}

TEST_F(BlurTest, AGhostModelIsDrawnWholeAtEachGhostsPlaceAndFrame) {
  EV_Actor ghost;
  actortest::FillSimpleActor(ghost, 4);
  PutActor("ghost.koa", ghost);
  EV_ActorInstance* owner = Owner();
  EV_EffectBlur def;
  def.m_captureInterval = 50;
  def.m_ghostLife = 300;
  def.m_startAlpha = 0.6f;
  def.m_endAlpha = 0.0f;
  def.m_ghostModel = "ghost";
  EV_EftInstBlur* b = Attach<EV_EftInstBlur>(&def, owner);
  ASSERT_NE(b->m_pGhostModel, nullptr);
  owner->SetPosition(5, 0, 0);
  owner->UpdateMatrices();
  owner->SetFrame(2.0f);
  b->Update(60);
  owner->SetPosition(9, 0, 0);
  owner->UpdateMatrices();
  owner->SetFrame(3.0f);
  b->Update(60);
  ASSERT_EQ(b->m_ghosts.size(), 2u);
  g_pfnEffectDrawActor = RecordModel;
  g_ghostDraws.clear();
  b->Render(nullptr, 0);
  g_pfnEffectDrawActor = EvActorDrawForEffect;
  // Both ghosts, the waiting one too, oldest first, the model drawn whole.
  ASSERT_EQ(g_ghostDraws.size(), 2u);
  const float xs[2] = {5, 9};
  const int frames[2] = {2, 3};
  const float alphas[2] = {0.6f * (1 - 60.0f / 300), 0.6f};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(g_ghostDraws[i].actor, b->m_pGhostModel) << i;
    EXPECT_EQ(g_ghostDraws[i].mode, EV_DRAW_ACTOR_WHOLE) << i;
    EXPECT_FLOAT_EQ(g_ghostDraws[i].x, xs[i]) << i;
    EXPECT_EQ(g_ghostDraws[i].frame, frames[i]) << i;
    EXPECT_NEAR(g_ghostDraws[i].alpha, alphas[i], 1e-5f) << i;
  }
  EXPECT_FLOAT_EQ(owner->GetWorldMatrix().row[3].x, 9.0f) << "the owner is not moved";
  Destroy(b);
  m_engine->DestroyInstance(owner);
}

TEST_F(BlurTest, TheTrackSwitchesCapturingOffAndAZeroLifeDoesNotDivide) {
  EV_ActorInstance* owner = Owner();
  EV_EffectBlur def;
  def.m_ghostLife = 0;
  def.m_track.m_keys.push_back({0, SBlurKey{true}});
  def.m_track.m_keys.push_back({5, SBlurKey{false}});
  def.m_track.m_keys.push_back({9, SBlurKey{false}});
  EV_EftInstBlur* b = Attach<EV_EftInstBlur>(&def, owner);
  EV_BlurGhost g;
  EXPECT_FLOAT_EQ(b->GhostAlpha(g), def.m_endAlpha);
  b->SetFrame(6);
  EXPECT_FALSE(b->m_bEnabled);
  owner->SetPosition(9, 0, 0);
  owner->UpdateMatrices();
  b->Update(100);
  EXPECT_TRUE(b->m_ghosts.empty());
  Destroy(b);
  m_engine->DestroyInstance(owner);
}

class ProjectorTest : public EffectEngineTest {};

TEST_F(ProjectorTest, WithoutAGroundHookAFlatGridCoversTheFrustumBoxAtTheOwnersFeet) {
  EV_EffectProjector def;
  def.m_fov = 90;
  def.m_aspect = 1;
  def.m_near = 1;
  def.m_far = 100;
  def.m_offset.Set(0, 0, 100);  // looking straight down its -z axis
  EV_EftInstProjector* p = Attach<EV_EftInstProjector>(&def, nullptr);
  p->Update(0);
  int nv = 0, ni = 0;
  p->BuildGround(nv, ni);
  ASSERT_EQ(nv, 9);
  ASSERT_EQ(ni, 24);
  const float* v = EV_EftInstProjector::GroundPositions();
  // tan(45°) × 100 = 100 each way; rows from +y to -y, columns from -x to +x.
  const float xs[3] = {-100, 0, 100}, ys[3] = {100, 0, -100};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(v[3 * (3 * r + c)], xs[c], 1e-3f);
      EXPECT_NEAR(v[3 * (3 * r + c) + 1], ys[r], 1e-3f);
      EXPECT_FLOAT_EQ(v[3 * (3 * r + c) + 2], 3.0f);
    }
  const uint16_t want[24] = {0, 3, 4, 0, 4, 1, 1, 4, 5, 1, 5, 2, 3, 6, 7, 3, 7, 4, 4, 7, 8, 4, 8, 5};
  for (int i = 0; i < 24; ++i) EXPECT_EQ(EV_EftInstProjector::GroundIndices()[i], want[i]);
  Destroy(p);
}

float g_area[6];
int g_hookMode = 0;
bool GroundHook(const float* area, float* positions, int* vertexCount, uint16_t* indices, int* indexCount,
                float one) {
  for (int i = 0; i < 6; ++i) g_area[i] = area[i];
  EXPECT_EQ(*vertexCount, 3072);
  EXPECT_EQ(*indexCount, 3072);
  EXPECT_FLOAT_EQ(one, 1.0f);
  // Two triangles of a slope under the projector.
  const float pts[12] = {-10, -10, 0, 10, -10, 0, 10, 10, 5, -10, 10, 5};
  for (int i = 0; i < 12; ++i) positions[i] = pts[i];
  const uint16_t tri[6] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 6; ++i) indices[i] = tri[i];
  *vertexCount = g_hookMode == 1 ? 5000 : 4;
  *indexCount = 6;
  return true;
}

TEST_F(ProjectorTest, TheGroundHookSuppliesTheCoveredTrianglesForTheFrustumBox) {
  EV_ActorInstance* owner = Owner();
  owner->SetPosition(40, 20, 0);
  owner->UpdateMatrices();
  EV_EffectProjector def;
  def.m_fov = 90;
  def.m_near = 1;
  def.m_far = 100;
  def.m_offset.Set(0, 0, 100);
  EV_EftInstProjector* p = Attach<EV_EftInstProjector>(&def, owner);
  p->Update(0);
  m_engine->m_pfnGroundHook = GroundHook;
  g_hookMode = 0;
  int nv = 0, ni = 0;
  p->BuildGround(nv, ni);
  EXPECT_EQ(nv, 4);
  EXPECT_EQ(ni, 6);
  // Half extents first, then the centre: the box from z 0 to 99 under the owner.
  EXPECT_NEAR(g_area[0], 100, 1e-3f);
  EXPECT_NEAR(g_area[1], 100, 1e-3f);
  EXPECT_NEAR(g_area[2], 49.5f, 1e-3f);
  EXPECT_NEAR(g_area[3], 40, 1e-3f);
  EXPECT_NEAR(g_area[4], 20, 1e-3f);
  EXPECT_NEAR(g_area[5], 49.5f, 1e-3f);
  // A hook that claims more than the buffers hold is not believed.
  g_hookMode = 1;
  p->BuildGround(nv, ni);
  EXPECT_EQ(nv, 9);
  EXPECT_EQ(CountLines("overran its buffers"), 1) << AllLines();
  m_engine->m_pfnGroundHook = nullptr;
  Destroy(p);
  m_engine->DestroyInstance(owner);
}

TEST_F(ProjectorTest, TheTextureFactorCarriesOpacityAndTint) {
  EV_EffectProjector def;
  def.m_render.blendMode = 5;
  EV_EftInstProjector* p = Attach<EV_EftInstProjector>(&def, nullptr);
  p->m_value.colours.opacity = 0.5f;
  p->m_value.tint[0] = 1;
  p->m_value.tint[1] = 0;
  p->m_value.tint[2] = 0;
  EXPECT_EQ(p->TextureFactor(), EvEffectArgb(0.5f, 0.5f, 0, 0));
  EXPECT_EQ(p->TextureFactor(), 0x7F7F0000u);
  def.m_render.blendMode = 3;
  EXPECT_EQ(p->TextureFactor(), 0x7FFF0000u);
  // Keys between two frames interpolate the value the projector reads.
  SProjectorKey a, b;
  a.colours.opacity = 0;
  b.colours.opacity = 1;
  def.m_track.m_keys.push_back({0, a});
  def.m_track.m_keys.push_back({10, b});
  p->SetFrame(3);
  EXPECT_FLOAT_EQ(p->m_value.colours.opacity, 0.3f);
  Destroy(p);
}

TEST_F(ProjectorTest, NoTexturesGiveNoStagesButTheDiffuseOne) {
  EV_EffectProjector def;
  EV_EftInstProjector* p = Attach<EV_EftInstProjector>(&def, nullptr);
  EXPECT_EQ(p->m_stage1, -1);
  EXPECT_EQ(p->m_stage2, -1);
  EXPECT_EQ(p->m_param.stageCount, 1);
  Destroy(p);
}

}  // namespace

namespace {

TEST_F(ProjectorTest, TheDebugOutlineJoinsTheNearAndFarRectangles) {
  EV_EffectProjector def;
  def.m_fov = 90;
  def.m_near = 1;
  def.m_far = 100;
  def.m_offset.Set(0, 0, 100);
  EV_EftInstProjector* p = Attach<EV_EftInstProjector>(&def, nullptr);
  p->Update(0);
  std::vector<EV_LineVertex> lines;
  p->BuildOutline(lines);
  // Box (12 edges), three axes, frustum box (12), two rectangles (8), four joins.
  ASSERT_EQ(lines.size(), 2u * (12 + 3 + 12 + 8 + 4));
  // The small box sits at the projector, 100 up.
  EXPECT_FLOAT_EQ(lines[0].z, 95.0f);
  EXPECT_EQ(lines[0].colour, 0xFF7F7FFFu);
  // The last join runs from the far corner (w, -h) at z 0 to the near one at z 99.
  const EV_LineVertex& a = lines[lines.size() - 2];
  const EV_LineVertex& b = lines.back();
  EXPECT_NEAR(a.x, 100, 1e-3f);
  EXPECT_NEAR(a.y, -100, 1e-3f);
  EXPECT_NEAR(a.z, 0, 1e-3f);
  EXPECT_NEAR(b.x, 1, 1e-3f);
  EXPECT_NEAR(b.z, 99, 1e-3f);
  Destroy(p);
}

TEST_F(ProjectorTest, HostileCamerasAndTexturesStayDefined) {
  EV_EffectProjector def;
  def.m_near = def.m_far = 10;  // a frustum of no depth
  def.m_aspect = 0;
  def.m_fov = 1e30f;
  EV_EftInstProjector* p = Attach<EV_EftInstProjector>(&def, nullptr);
  p->Update(16);
  int nv = 0, ni = 0;
  p->BuildGround(nv, ni);
  EXPECT_EQ(nv, 9);
  EXPECT_EQ(ni, 24);
  Destroy(p);
}

}  // namespace

namespace {

TEST_F(BlurTest, HostileIntervalsAndLivesKeepTheGhostListBounded) {
  EV_ActorInstance* owner = Owner();
  struct Case {
    const char* what;
    int32_t interval, life;
    size_t most;  // ghosts alive after the run
  } cases[] = {
      {"the smallest interval", INT32_MIN, 100, 100},
      {"the largest interval", INT32_MAX, 100, 0},
      {"a negative life: only a ghost still in its delay", 10, -50, 1},
      {"the largest life", 0, INT32_MAX, 100},
  };
  for (const Case& c : cases) {
    EV_EffectBlur def;
    def.m_captureInterval = c.interval;
    def.m_ghostLife = c.life;
    EV_EftInstBlur* b = Attach<EV_EftInstBlur>(&def, owner);
    for (int i = 0; i < 100; ++i) {
      owner->SetPosition(static_cast<float>(i + 1), 0, 0);
      owner->UpdateMatrices();
      b->Update(16);
    }
    EXPECT_LE(b->m_ghosts.size(), c.most) << c.what;
    for (const EV_BlurGhost& g : b->m_ghosts) EXPECT_TRUE(std::isfinite(b->GhostAlpha(g))) << c.what;
    Destroy(b);
  }
  m_engine->DestroyInstance(owner);
}

}  // namespace
