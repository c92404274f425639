// Ribbons: the keyed ribbon building its strip from the recorded trail of a
// moving bone, and the dynamic ribbon sampling live link points.
#include <cmath>

#include "actor/ev_material.h"
#include "actor/ev_skin.h"
#include "effect_test_support.h"

using namespace efftest;

namespace {

class RibbonTest : public EffectEngineTest {
 protected:
  // An owner whose "body" bone's trail runs f units along x at frame f and
  // whose "hand" trail is the same 10 units up.
  EV_ActorInstance* TrailOwner(int frames) {
    EV_Actor def;
    actortest::FillSimpleActor(def, frames);
    for (int f = 0; f < frames; ++f) {
      STrailFrame body, hand;
      body.m_points.push_back({static_cast<int16_t>(f * 100), 0, 0});
      hand.m_points.push_back({static_cast<int16_t>(f * 100), 0, 1000});
      def.m_bones[1].m_trails.push_back(body);
      def.m_bones[2].m_trails.push_back(hand);
    }
    PutActor("sword.koa", def);
    EV_ActorInstance* inst = CreateActor("sword");
    EXPECT_NE(inst, nullptr) << AllLines();
    if (inst) {
      EXPECT_TRUE(inst->Create(nullptr, nullptr));
    }
    return inst;
  }
};

TEST_F(RibbonTest, AKeyOpensASectionWhoseStripFollowsTheBoneTrail) {
  EV_ActorInstance* owner = TrailOwner(30);
  ASSERT_NE(owner, nullptr);
  EV_EffectRibbon def;
  def.m_point1 = "body";
  def.m_point2 = "hand";
  SRibbonKey key;
  key.m_endFrame = 20;
  def.m_track.m_keys.push_back({2, key});  // fade-in, hold, fade-out 100 ms each
  EV_EftInstRibbon* r = Attach<EV_EftInstRibbon>(&def, owner);
  ASSERT_NE(r->m_pBone1, nullptr);
  ASSERT_NE(r->m_pBone2, nullptr);
  r->SetFrame(0);
  EXPECT_TRUE(r->IsFinished());
  r->SetFrame(5);  // passes the key at 2
  ASSERT_EQ(r->m_sections.size(), 1u);
  EXPECT_EQ(r->m_sections.front().m_startFrame, 5);
  r->SetFrame(9);
  r->Render(nullptr, 0);
  // Trail length min(300 × 30 / 1000 + 1, 9 - 5) = 4: frames 9 down to 5,
  // one sub-step each, two edges per sub-step.
  const std::vector<EV_EffectVertex>& v = r->GetVertices();
  ASSERT_EQ(v.size(), 10u);
  for (int i = 0; i < 5; ++i) {
    const int F = 9 - i;
    const EV_EffectVertex& a = v[static_cast<size_t>(2 * i)];
    const EV_EffectVertex& b = v[static_cast<size_t>(2 * i + 1)];
    EXPECT_FLOAT_EQ(a.x, static_cast<float>(F)) << "frame " << F;
    EXPECT_FLOAT_EQ(a.z, 0.0f);
    EXPECT_FLOAT_EQ(b.x, static_cast<float>(F));
    EXPECT_FLOAT_EQ(b.z, 10.0f);
    // Age (9 - F) × 1000 / 30 ms: fading in over the first 100 ms.
    const float age = (9 - F) * 1000.0f / 30.0f;
    const float fade = age < 100 ? age / 100 : 1.0f;
    // Frames after the fade frame (0) fade along the strip towards frame 20.
    const float trail = 1.0f - F / 20.0f;
    EXPECT_EQ(a.colour >> 24, static_cast<uint32_t>(static_cast<int>(fade * trail * 255.0f))) << "frame " << F;
    EXPECT_NEAR(a.v, 1.0f - age / 300.0f, 1e-5f);
    EXPECT_FLOAT_EQ(a.u, 0.01f);
    EXPECT_FLOAT_EQ(b.u, 0.99f);
  }
  r->SetFrame(21);
  EXPECT_FALSE(r->IsFinished()) << "kept through its end frame";
  r->SetFrame(22);
  EXPECT_TRUE(r->IsFinished()) << "freed once a step passes its end frame";
  Destroy(r);
  m_engine->DestroyInstance(owner);
}

TEST_F(RibbonTest, NoSectionOpensAtOrAfterTheEndFrameAndAPoseGoingBackClearsThem) {
  EV_ActorInstance* owner = TrailOwner(30);
  EV_EffectRibbon def;
  def.m_point1 = "body";
  def.m_point2 = "hand";
  SRibbonKey key;
  key.m_endFrame = 6;
  def.m_track.m_keys.push_back({2, key});
  EV_EftInstRibbon* r = Attach<EV_EftInstRibbon>(&def, owner);
  r->SetFrame(0);
  r->SetFrame(8);  // frame 8 ≥ end frame 6
  EXPECT_TRUE(r->m_sections.empty());
  r->SetFrame(1);
  r->SetFrame(3);
  EXPECT_EQ(r->m_sections.size(), 1u);
  r->SetFrame(2);  // back
  EXPECT_TRUE(r->m_sections.empty());
  Destroy(r);
  m_engine->DestroyInstance(owner);
}

TEST_F(RibbonTest, TrailFramesBeyondTheRecordedOnesAreLeftOut) {
  EV_ActorInstance* owner = TrailOwner(30);
  // Cut the hand's trail short: only frames the two bones both hold are drawn.
  const_cast<SBone*>(owner->GetActor()->FindBone("hand"))->m_trails.resize(7);
  EV_EffectRibbon def;
  def.m_point1 = "body";
  def.m_point2 = "hand";
  SRibbonKey key;
  key.m_endFrame = 25;
  def.m_track.m_keys.push_back({1, key});
  EV_EftInstRibbon* r = Attach<EV_EftInstRibbon>(&def, owner);
  r->SetFrame(0);
  r->SetFrame(2);
  r->SetFrame(9);
  r->Render(nullptr, 0);
  // Frames 9 down to 2; the hand holds 0..6, so 6, 5, 4, 3, 2 are drawn.
  EXPECT_EQ(r->GetVertices().size(), 10u);
  Destroy(r);
  m_engine->DestroyInstance(owner);
}

TEST_F(RibbonTest, ADynamicRibbonSamplesAMovingOwnerAndFadesOnAStandingOne) {
  EV_ActorInstance* owner = Owner();
  ASSERT_NE(owner, nullptr);
  EV_EffectDynRibbon def;
  EXPECT_EQ(def.SampleLife(), 300);
  def.m_point1 = "body";
  def.m_point2 = "hand";
  EV_EftInstDynRibbon* d = Attach<EV_EftInstDynRibbon>(&def, owner);
  ASSERT_NE(d->m_pLink1, nullptr);
  d->Update(40);
  ASSERT_EQ(d->m_samples.size(), 1u);
  d->Render(nullptr, 0);
  EXPECT_TRUE(d->GetVertices().empty()) << "one sample draws nothing";
  d->Update(40);
  EXPECT_EQ(d->m_samples.size(), 1u) << "a standing owner adds none";
  d->Update(1000);
  EXPECT_TRUE(d->m_samples.empty()) << "faded out after 300 ms";
  EXPECT_TRUE(d->IsFinished());

  owner->SetPosition(50, 0, 0);
  owner->UpdateMatrices();
  d->Update(2000);
  EXPECT_TRUE(d->m_samples.empty()) << "an update of a second or more takes no sample";
  d->Update(40);
  owner->SetPosition(60, 0, 0);
  owner->UpdateMatrices();
  d->Update(40);
  ASSERT_EQ(d->m_samples.size(), 2u);
  d->Render(nullptr, 0);
  const std::vector<EV_EffectVertex>& v = d->GetVertices();
  ASSERT_EQ(v.size(), 4u);
  const EvVector3 hand = EvEffectLinkWorld(owner->FindLinkPoint("hand"), owner).row[3];
  EXPECT_FLOAT_EQ(v[3].x, hand.x);
  EXPECT_FLOAT_EQ(v[3].z, hand.z);
  EXPECT_FLOAT_EQ(v[2].x - v[0].x, 10.0f) << "the newer sample 10 units on";
  // Oldest first: along coordinates 1 - 0.99 and 1 - 0.01.
  EXPECT_FLOAT_EQ(v[0].v, 1 - 0.99f);
  EXPECT_FLOAT_EQ(v[2].v, 1 - 0.01f);
  Destroy(d);
  m_engine->DestroyInstance(owner);
}

}  // namespace

namespace {

TEST_F(RibbonTest, HostileKeyTimesAndLongFrameStepsStayBounded) {
  EV_ActorInstance* owner = TrailOwner(30);
  EV_EffectRibbon def;
  def.m_point1 = "body";
  def.m_point2 = "hand";
  def.m_gridColumns = 0;
  def.m_frameDuration = -3;
  def.m_bAnimatedFrames = true;
  SRibbonKey key;
  key.m_endFrame = INT32_MAX;
  key.m_fadeIn = INT32_MAX;
  key.m_hold = INT32_MAX;
  key.m_fadeOut = INT32_MIN;
  key.m_fadeFrame = INT32_MIN;
  def.m_track.m_keys.push_back({3, key});
  def.m_track.m_keys.push_back({2000000000u, key});
  EV_EftInstRibbon* r = Attach<EV_EftInstRibbon>(&def, owner);
  r->SetFrame(0);
  r->SetFrame(5);
  r->SetFrame(29);
  ASSERT_EQ(r->m_sections.size(), 1u);
  r->Render(nullptr, 0);
  // Frames 29 down to 5 at most, two vertices each.
  EXPECT_LE(r->GetVertices().size(), 2u * 25);
  for (const EV_EffectVertex& v : r->GetVertices()) EXPECT_TRUE(std::isfinite(v.x));
  r->SetFrame(2000000001);  // one step over a far key: found by the keys, not frame by frame
  EXPECT_EQ(r->m_sections.size(), 2u);
  Destroy(r);

  EV_EffectDynRibbon dyn;
  dyn.m_fadeIn = dyn.m_hold = INT32_MAX;
  dyn.m_fadeOut = INT32_MAX;
  dyn.m_sampleInterval = INT32_MIN;
  dyn.m_point1 = "body";
  dyn.m_point2 = "hand";
  EXPECT_EQ(dyn.SampleLife(), 3 * static_cast<int64_t>(INT32_MAX));
  EV_EftInstDynRibbon* d = Attach<EV_EftInstDynRibbon>(&dyn, owner);
  for (int i = 0; i < 50; ++i) {
    owner->SetPosition(static_cast<float>(i * 5), 0, 0);
    owner->UpdateMatrices();
    d->Update(16);
  }
  EXPECT_EQ(d->m_samples.size(), 50u) << "one sample an update, however the file set its times";
  d->Render(nullptr, 0);
  EXPECT_EQ(d->GetVertices().size(), 100u);
  Destroy(d);
  m_engine->DestroyInstance(owner);
}

// An owner wearing a point-grid skin "blade" of three points a row and two
// rows a frame (one sub-step), frames 0 to 29: point j of row r of frame F
// sits at (F, r, j); and a vertex-animated skin "plain".
class RibbonShapeTest : public RibbonTest {
 protected:
  EV_ActorInstance* ShapeOwner() {
    EV_Actor def;
    actortest::FillSimpleActor(def, 30);
    EV_SkinSpec* blade = new EV_SkinSpec();
    blade->m_skinName = "blade";
    blade->m_pointsPerRow = 3;
    blade->m_subSteps = 1;
    blade->m_pMaterialLibrary = new EV_MaterialLib();
    for (int F = 0; F < 30; ++F)
      for (int r = 0; r < 2; ++r)
        for (int j = 0; j < 3; ++j) blade->m_points.push_back(EvVector3(float(F), float(r), float(j)));
    EV_VaSkin* plain = new EV_VaSkin();
    plain->m_skinName = "plain";
    plain->m_pMaterialLibrary = new EV_MaterialLib();
    def.m_skins = {blade, plain};
    PutActor("blade.koa", def);
    EV_ActorInstance* inst = CreateActor("blade");
    EXPECT_NE(inst, nullptr) << AllLines();
    if (inst) {
      EXPECT_TRUE(inst->Create(nullptr, nullptr));
    }
    return inst;
  }
};

TEST_F(RibbonShapeTest, APointGridSkinGivesTheBandItsRowsJoinedByQuads) {
  EV_ActorInstance* owner = ShapeOwner();
  ASSERT_NE(owner, nullptr);
  EV_EffectRibbon def;
  def.m_shapeSkin = "blade";
  SRibbonKey key;
  key.m_endFrame = 20;
  def.m_track.m_keys.push_back({2, key});
  EV_EftInstRibbon* r = Attach<EV_EftInstRibbon>(&def, owner);
  ASSERT_NE(r->m_pShapeSkin, nullptr);
  EXPECT_EQ(r->m_pBone1, nullptr) << "no bones named: the shape alone draws";
  r->SetFrame(0);
  r->SetFrame(5);
  r->SetFrame(7);
  r->Render(nullptr, 0);
  // Trail length min(13, 7 - 5) = 2: frames 7, 6 and 5, rows 1 then 0 of each.
  const std::vector<EV_EffectVertex>& v = r->GetVertices();
  ASSERT_EQ(v.size(), 18u);
  ASSERT_EQ(r->GetSectionVertexCounts(), std::vector<int>{18});
  for (int row = 0; row < 6; ++row) {
    const int F = 7 - row / 2, sub = 1 - row % 2;
    for (int j = 0; j < 3; ++j) {
      const EV_EffectVertex& p = v[size_t(3 * row + j)];
      EXPECT_FLOAT_EQ(p.x, float(F)) << row << " " << j;
      EXPECT_FLOAT_EQ(p.y, float(sub)) << row << " " << j;
      EXPECT_FLOAT_EQ(p.z, float(j)) << row << " " << j;
    }
    // Across the band: 0 and 1 kept off the texture's edges, 0.5 as it is.
    EXPECT_FLOAT_EQ(v[size_t(3 * row)].u, 0.01f);
    EXPECT_FLOAT_EQ(v[size_t(3 * row + 1)].u, 0.5f);
    EXPECT_FLOAT_EQ(v[size_t(3 * row + 2)].u, 0.99f);
    // Age: (7 - F) frames, less r thirds of a frame for the later sub-step.
    const float age = (7 - F) * 1000.0f / 30.0f - sub * 33.333332f / 2;
    EXPECT_NEAR(v[size_t(3 * row)].v, 1.0f - std::min(std::max(age / 300.0f, 0.0f), 1.0f), 1e-5f) << row;
  }
  // Five joins of two quads each: (p, p+1, q) and (p+1, q+1, q).
  const std::vector<uint16_t>& idx = r->GetIndices();
  ASSERT_EQ(r->GetSectionIndexCounts(), std::vector<int>{60});
  ASSERT_EQ(idx.size(), 60u);
  const uint16_t firstJoin[12] = {0, 1, 3, 1, 4, 3, 1, 2, 4, 2, 5, 4};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(idx[size_t(i)], firstJoin[i]) << i;
  EXPECT_EQ(idx[54], 13);
  EXPECT_EQ(idx[59], 16);
  Destroy(r);

  // A skin of that name that is no point grid is no shape; without bones
  // nothing is drawn.
  def.m_shapeSkin = "plain";
  r = Attach<EV_EftInstRibbon>(&def, owner);
  EXPECT_EQ(r->m_pShapeSkin, nullptr);
  r->SetFrame(0);
  r->SetFrame(5);
  r->SetFrame(7);
  r->Render(nullptr, 0);
  EXPECT_TRUE(r->GetVertices().empty());
  Destroy(r);
  m_engine->DestroyInstance(owner);
}

TEST_F(RibbonShapeTest, RowsBeyondTheGridsPointsAreLeftOut) {
  EV_ActorInstance* owner = ShapeOwner();
  ASSERT_NE(owner, nullptr);
  // Only frames 0 to 5 and the first row of frame 6 remain.
  EV_SkinSpec* blade = const_cast<EV_SkinSpec*>(
      dynamic_cast<const EV_SkinSpec*>(owner->GetActor()->FindSkin("blade")));
  ASSERT_NE(blade, nullptr);
  blade->m_points.resize(3 * 13);
  EV_EffectRibbon def;
  def.m_shapeSkin = "blade";
  SRibbonKey key;
  key.m_endFrame = 25;
  def.m_track.m_keys.push_back({1, key});
  EV_EftInstRibbon* r = Attach<EV_EftInstRibbon>(&def, owner);
  r->SetFrame(0);
  r->SetFrame(4);
  r->SetFrame(8);
  r->Render(nullptr, 0);
  // Frames 8 down to 4: rows of frames 5 and 4 and row 0 of frame 6.
  EXPECT_EQ(r->GetVertices().size(), 15u);
  EXPECT_EQ(r->GetIndices().size(), 4u * 12u);
  Destroy(r);
  m_engine->DestroyInstance(owner);
}

// Counts from a hostile file: rows of two billion points and two billion
// sub-steps a frame over the grid's 180 points. The walk keeps to the points
// there are (the counts once made it run for billions of rows and number
// points past the 64-bit range).
TEST_F(RibbonShapeTest, HugeRowAndSubStepCountsStayWithinThePoints) {
  EV_ActorInstance* owner = ShapeOwner();
  ASSERT_NE(owner, nullptr);
  EV_SkinSpec* blade = const_cast<EV_SkinSpec*>(
      dynamic_cast<const EV_SkinSpec*>(owner->GetActor()->FindSkin("blade")));
  ASSERT_NE(blade, nullptr);
  EV_EffectRibbon def;
  def.m_shapeSkin = "blade";
  SRibbonKey key;
  key.m_endFrame = 40;
  key.m_hold = 1000;  // a trail of 37 frames: all 27 since the section opened
  def.m_track.m_keys.push_back({1, key});
  struct Case {
    int32_t points, steps;
    size_t vertices;
    float newestX;  // x of the first point drawn: the grid's point 3 x row
  };
  // Frames 29 down to 2 are asked for. Sub-steps only: frame 0 alone fits,
  // and it is older than the trail. Both huge: not one row fits. Rows of 3
  // with 9 sub-steps: frames 5 down to 2 (rows 59 down to 20) fit, 40 rows
  // of 3; row 59 is the grid's points 177-179, which sit at x = 29.
  const Case cases[] = {{3, INT32_MAX, 0, 0},
                        {4, INT32_MAX, 0, 0},
                        {INT32_MAX, INT32_MAX, 0, 0},
                        {3, 9, 120, 29}};
  for (const Case& c : cases) {
    blade->m_pointsPerRow = c.points;
    blade->m_subSteps = c.steps;
    EV_EftInstRibbon* r = Attach<EV_EftInstRibbon>(&def, owner);
    r->SetFrame(0);
    r->SetFrame(2);
    r->SetFrame(29);
    r->Render(nullptr, 0);
    EXPECT_EQ(r->GetVertices().size(), c.vertices) << c.points << " " << c.steps;
    if (!r->GetVertices().empty()) {
      EXPECT_FLOAT_EQ(r->GetVertices()[0].x, c.newestX);
    }
    Destroy(r);
  }
  m_engine->DestroyInstance(owner);
}

}  // namespace
