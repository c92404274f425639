// Force fields computed at hand-picked points: the vortex's turn and pull,
// the bomb's burst directions on a circle and a sphere, its decay, and bombs
// that would divide by zero.
#include <cmath>

#include "effect_test_support.h"

using namespace efftest;

namespace {

EvMatrix43 Identity() {
  EvMatrix43 m;
  m.SetIdentity();
  return m;
}

void ExpectVec(const EvVector3& got, float x, float y, float z, const char* what) {
  EXPECT_NEAR(got.x, x, 1e-3f) << what;
  EXPECT_NEAR(got.y, y, 1e-3f) << what;
  EXPECT_NEAR(got.z, z, 1e-3f) << what;
}

TEST(ForceFieldTest, AVortexTurnsAndPullsAParticleAroundTheCentre) {
  EV_FFVortex v;  // radius 50, speed 100, pull 1
  struct Case {
    const char* what;
    EvVector3 centre, start;
    EvVector3 wantP, wantD;
  } cases[] = {
      // R = (-10, 0, 0): tangent (0, 1, 0), W = (0, 100, 0); pull 100²/50 = 200
      // along (-1, 0, 0). Over 0.1 s: P += W·0.1 + A·0.01, D += W + A·0.1.
      {"beside the centre", {0, 0, 0}, {10, 0, 0}, {10 - 2, 10, 0}, {-20, 100, 0}},
      // Straight below a raised centre: no tangent, the pull points up.
      {"under the centre", {0, 0, 5}, {0, 0, 0}, {0, 0, 2}, {0, 0, 20}},
      // At a centre on the ground nothing acts.
      {"at the centre", {3, 4, 0}, {3, 4, 7}, {3, 4, 7}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    EV_ForceState p;
    p.m_position = c.start;
    v.Apply(p, 100, c.centre, Identity(), false);
    ExpectVec(p.m_position, c.wantP.x, c.wantP.y, c.wantP.z, c.what);
    ExpectVec(p.m_prevVelocity, c.wantD.x, c.wantD.y, c.wantD.z, c.what);
    ExpectVec(p.m_velocity, 0, 0, 0, c.what);  // the vortex never changes V
  }
}

TEST(ForceFieldTest, ABombBurstsEachParticleAlongItsOwnDirection) {
  EV_FFBomb circle;  // 20 directions, strength 100
  EV_FFBomb sphere;
  sphere.m_bSpherical = true;
  EvMatrix43 quarter = Identity();  // a quarter turn about z
  quarter.row[0].Set(0, 1, 0);
  quarter.row[1].Set(-1, 0, 0);
  struct Case {
    const char* what;
    const EV_FFBomb* bomb;
    int serial;
    bool emitterSpace;
    int bx, by, bz;
  } cases[] = {
      {"circle, first direction", &circle, 0, false, 100, 0, 0},
      {"circle, a quarter round (sin 1.57 truncated)", &circle, 5, false, 0, 99, 0},
      {"circle, round again", &circle, 20, false, 100, 0, 0},
      {"circle, turned into the emitter", &circle, 0, true, 0, 100, 0},
      {"sphere of 4 x 4, straight down", &sphere, 0, false, 0, 0, -100},
  };
  for (const Case& c : cases) {
    EV_ForceState p;
    p.m_serial = c.serial;
    p.m_velocity.Set(1, 2, 3);
    c.bomb->Apply(p, 16, EvVector3(0, 0, 0), quarter, c.emitterSpace);
    if (!c.emitterSpace) c.bomb->Apply(p, 0, EvVector3(0, 0, 0), Identity(), false);  // decay of 0 s
    EXPECT_TRUE(p.m_bBurst) << c.what;
    EXPECT_EQ(p.m_burst[0], c.bx) << c.what;
    EXPECT_EQ(p.m_burst[1], c.by) << c.what;
    EXPECT_EQ(p.m_burst[2], c.bz) << c.what;
    ExpectVec(p.m_velocity, 1.0f + c.bx, 2.0f + c.by, 3.0f + c.bz, c.what);
  }
}

TEST(ForceFieldTest, ABurstDecaysByDecayOverStrengthPerSecond) {
  EV_FFBomb bomb;  // decay -20, strength 100
  EV_ForceState p;
  bomb.Apply(p, 10, EvVector3(0, 0, 0), Identity(), false);
  ASSERT_EQ(p.m_burst[0], 100);
  const float before = p.m_velocity.x;
  bomb.Apply(p, 100, EvVector3(0, 0, 0), Identity(), false);
  // -20 / 100 × 100 × 0.1 s = -2, that is -0.02 × B
  EXPECT_NEAR(p.m_velocity.x - before, -0.02f * 100, 1e-4f);
}

TEST(ForceFieldTest, OfTwoBombsOnlyTheFirstBurstsAndTheSecondDecaysTheSameBurst) {
  EV_FFBomb first, second;
  second.m_strength = 50;
  second.m_decay = -50;
  EV_ForceState p;
  first.Apply(p, 100, EvVector3(0, 0, 0), Identity(), false);
  second.Apply(p, 100, EvVector3(0, 0, 0), Identity(), false);
  EXPECT_EQ(p.m_burst[0], 100);
  // 100 from the first; the second: -50/50 × 100 × 0.1 = -10
  EXPECT_NEAR(p.m_velocity.x, 90.0f, 1e-4f);
}

TEST(ForceFieldTest, BombsThatWouldDivideByZeroGiveNoBurstOrNoDecay) {
  EV_FFBomb noDirections;
  noDirections.m_directions = 0;
  EV_FFBomb tinySphere;
  tinySphere.m_bSpherical = true;
  tinySphere.m_directions = -3;
  EV_FFBomb noStrength;
  noStrength.m_strength = 0;
  for (const EV_FFBomb* b : {&noDirections, &tinySphere, &noStrength}) {
    EV_ForceState p;
    p.m_serial = 7;
    for (int i = 0; i < 3; ++i) b->Apply(p, 100, EvVector3(0, 0, 0), Identity(), true);
    EXPECT_TRUE(p.m_bBurst);
    ExpectVec(p.m_velocity, 0, 0, 0, "no burst, no decay");
  }
}

TEST(ForceFieldTest, AVortexOfNoRadiusTurnsWithoutPulling) {
  EV_FFVortex v;
  v.m_radius = 0;
  EV_ForceState p;
  p.m_position.Set(10, 0, 0);
  v.Apply(p, 100, EvVector3(0, 0, 0), Identity(), false);
  // The turn alone: W = (0, 100, 0) over 0.1 s.
  ExpectVec(p.m_position, 10, 10, 0, "no pull");
  ExpectVec(p.m_prevVelocity, 0, 100, 0, "no pull");
}

TEST(ForceFieldTest, AFieldOfAnUnknownKindDoesNothing) {
  EV_ForceField plain;
  plain.m_iKind = 9;
  EV_ForceField vortexKindWithoutVortex;
  vortexKindWithoutVortex.m_iKind = EV_ForceField::KIND_VORTEX;
  for (const EV_ForceField* f : {&plain, &vortexKindWithoutVortex}) {
    EV_ForceState p;
    p.m_position.Set(5, 5, 5);
    f->Apply(p, 100, EvVector3(0, 0, 9), Identity(), false);
    ExpectVec(p.m_position, 5, 5, 5, "unchanged");
    EXPECT_FALSE(p.m_bBurst);
  }
}

}  // namespace
