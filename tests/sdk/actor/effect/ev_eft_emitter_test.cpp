// The particle emitter at work: birth rates and bursts, motion under
// acceleration and a vortex with a fixed random seed, the phases of a
// particle's life, death on time, bounded counts for hostile definitions,
// the quads it draws, and the owner's pose frame starting and stopping it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "effect_test_support.h"

using namespace efftest;

namespace {

class EmitterTest : public EffectEngineTest {
 protected:
  EV_EftInstEmitter* Make(EV_EffectEmitter& def, EV_ActorInstance* owner = nullptr) {
    m_inst = Attach<EV_EftInstEmitter>(&def, owner);
    return m_inst;
  }
  void TearDown() override {
    Destroy(m_inst);
    EffectEngineTest::TearDown();
  }
  // The definition outlives the instance: TearDown gives the instance back.
  EV_EffectEmitter m_def;
  EV_EftInstEmitter* m_inst = nullptr;
};

float Fraction(int r) { return static_cast<float>(r % 100) / 100.0f; }

// Fractions come in hundredths of the C library's numbers: 0.00 to 0.99,
// never 1.0, so a value between 0 and 10 is at most 9.9.
TEST_F(EmitterTest, ARandomFractionIsInHundredthsAndNeverOne) {
  std::srand(5);
  std::vector<int> draws(2000);
  for (int& r : draws) r = std::rand();
  std::srand(5);
  float top = 0;
  for (int r : draws) {
    const float f = EvEffectRandomFraction();
    EXPECT_FLOAT_EQ(f, static_cast<float>(r % 100) / 100.0f);
    top = std::max(top, f * 10.0f);
  }
  EXPECT_FLOAT_EQ(top, 9.9f);
}

TEST_F(EmitterTest, TenParticlesASecondIn16MillisecondTicksGiveOneEverySeventhTick) {
  EV_EffectEmitter& def = m_def;  // default rate 10
  EV_EftInstEmitter* e = Make(def);
  std::vector<int> bornAt;
  int live = 0;
  for (int tick = 1; tick <= 14; ++tick) {
    e->Update(16);
    if (e->CountLive() > live) bornAt.push_back(tick);
    live = e->CountLive();
  }
  // 7 × 16 = 112 ms gives trunc(1.12) = 1; the accumulator then restarts.
  EXPECT_EQ(bornAt, (std::vector<int>{7, 14}));
}

TEST_F(EmitterTest, ALongTickBearsAtMostAHundredParticles) {
  EV_EffectEmitter& def = m_def;
  EV_EftInstEmitter* e = Make(def);
  e->Update(20000);  // asks for 200
  EXPECT_EQ(e->CountLive(), 100);
  // Aged 20 s they all die now, and the surplus was dropped with the
  // accumulator: 1 ms more bears none.
  e->Update(1);
  EXPECT_EQ(e->CountLive(), 0);
}

TEST_F(EmitterTest, BurstKeysFireOnceWhenAFrameStepPassesThem) {
  EV_EffectEmitter& def = m_def;
  def.m_emissionMode = 1;
  def.m_track.m_keys.push_back({5, SEmitterKey{true, 3}});
  def.m_track.m_keys.push_back({7, SEmitterKey{true, 4}});
  EV_EftInstEmitter* e = Make(def);
  struct Step {
    int frame;
    int burst;
  } steps[] = {
      {3, 0},  // the first step after a new pose only sets the cursor
      {9, 3},  // 3 to 9 passes 5 and 7: only the key at 5 fires
      {9, 0},
      {12, 0},
  };
  for (const Step& s : steps) {
    e->SetFrame(s.frame);
    EXPECT_EQ(e->m_burstCount, s.burst) << "frame " << s.frame;
  }
  e->ResetBurstCursor();
  e->SetFrame(5);
  e->SetFrame(6);
  EXPECT_EQ(e->m_burstCount, 3) << "a new pose fires the keys again";
  e->Update(16);
  e->Update(16);
  EXPECT_EQ(e->CountLive(), 3) << "a burst is born once however many ticks its frame lasts";
}

TEST_F(EmitterTest, AParticleMovesUnderItsAccelerationWithTheSeededRandomStart) {
  EV_EffectEmitter& def = m_def;
  def.m_defaultRate = 1000;
  def.m_velocityMin.Set(0, -10, 10);
  def.m_velocityMax.Set(0, 10, 30);
  def.m_accelMin.Set(0, 0, -10);
  def.m_accelMax.Set(0, 0, -10);
  def.m_spawnMin.Set(-4, 0, 0);
  def.m_spawnMax.Set(4, 0, 0);
  EV_EftInstEmitter* e = Make(def);
  std::srand(77);
  // Draw order of one birth: half-size, spawn box x y z, velocity x y z,
  // acceleration x y z.
  int r[10];
  std::srand(77);
  for (int& v : r) v = std::rand();
  std::srand(77);
  e->Update(1);  // 1 ms at 1000 a second: one particle
  ASSERT_EQ(e->CountLive(), 1);
  EvVector3 pos(-4 + Fraction(r[1]) * 8, 0, 0);
  EvVector3 vel(0, -10 + Fraction(r[5]) * 20, 10 + Fraction(r[6]) * 20);
  const float accel = -10;
  auto step = [&](float ms) {
    vel.z += accel * ms / 1000;
    for (int i = 0; i < 3; ++i) pos[i] += vel[i] * (ms / 1000);
  };
  step(1);
  e->m_bEmitting = false;
  for (int i = 0; i < 10; ++i) {
    e->Update(50);
    step(50);
  }
  const EV_Particle* p = e->GetLive();
  ASSERT_NE(p, nullptr);
  EXPECT_NEAR(p->m_position.x, pos.x, 1e-3f);
  EXPECT_NEAR(p->m_position.y, pos.y, 1e-3f);
  EXPECT_NEAR(p->m_position.z, pos.z, 1e-3f);
  EXPECT_NEAR(p->m_velocity.z, vel.z, 1e-3f);
  EXPECT_EQ(p->m_age, 501);
}

TEST_F(EmitterTest, AVortexCarriesAStillParticleRoundTheEmitter) {
  EV_EffectEmitter& def = m_def;
  def.m_defaultRate = 1000;
  def.m_velocityMin.Set(0, 0, 0);
  def.m_velocityMax.Set(0, 0, 0);
  def.m_spawnMin.Set(10, 0, 0);
  def.m_spawnMax.Set(10, 0, 0);
  def.m_forceFields.push_back(new EV_FFVortex());
  EV_EftInstEmitter* e = Make(def);
  e->Update(1);
  e->m_bEmitting = false;
  // The same steps by hand: tangent (R.y, -R.x)/|R| × 100, pull 200 along R.
  float x = 10, y = 0;
  auto vortex = [&](float ms) {
    const float s = ms / 1000;
    const float rx = -x, ry = -y, len = std::sqrt(rx * rx + ry * ry);
    const float tx = ry / len * 100, ty = -rx / len * 100;
    x += tx * s;
    y += ty * s;
    x += rx / len * 200 * s * s;
    y += ry / len * 200 * s * s;
  };
  vortex(1);
  for (int i = 0; i < 5; ++i) {
    e->Update(40);
    vortex(40);
  }
  const EV_Particle* p = e->GetLive();
  ASSERT_NE(p, nullptr);
  EXPECT_NEAR(p->m_position.x, x, 1e-3f);
  EXPECT_NEAR(p->m_position.y, y, 1e-3f);
  EXPECT_GT(p->m_position.y, 0.0f) << "carried round, not just pulled in";
}

TEST_F(EmitterTest, ABombBurstsEachNewParticleByItsSerialAndTheBurstsDecayAfterwards) {
  EV_EffectEmitter& def = m_def;
  def.m_defaultRate = 3000;  // three particles in the first millisecond
  def.m_velocityMin.Set(0, 0, 0);
  def.m_velocityMax.Set(0, 0, 0);
  EV_FFBomb* bomb = new EV_FFBomb();  // strength 100, decay -20
  bomb->m_directions = 4;
  def.m_forceFields.push_back(bomb);
  EV_EftInstEmitter* e = Make(def);
  e->Update(1);
  e->m_bEmitting = false;
  ASSERT_EQ(e->CountLive(), 3);
  // Serials 0, 1, 2 on a circle of four: angles 0, 1.57 and 3.14, the
  // components truncated toward zero.
  const int want[3][3] = {{100, 0, 0}, {0, 99, 0}, {-99, 0, 0}};
  bool seen[3] = {false, false, false};
  for (const EV_Particle* p = e->GetLive(); p; p = p->m_pNext) {
    ASSERT_GE(p->m_serial, 0);
    ASSERT_LT(p->m_serial, 3);
    seen[p->m_serial] = true;
    EXPECT_TRUE(p->m_bBurst);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(p->m_burst[i], want[p->m_serial][i]) << "serial " << p->m_serial << " axis " << i;
      EXPECT_NEAR(p->m_velocity[i], static_cast<float>(want[p->m_serial][i]), 1e-4f);
    }
  }
  EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
  // The next 100 ms: no second burst, the decay takes -20 / 100 x B x 0.1 s.
  e->Update(100);
  for (const EV_Particle* p = e->GetLive(); p; p = p->m_pNext)
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(p->m_burst[i], want[p->m_serial][i]);
      EXPECT_NEAR(p->m_velocity[i], 0.98f * static_cast<float>(want[p->m_serial][i]), 1e-3f)
          << "serial " << p->m_serial << " axis " << i;
    }
}

TEST_F(EmitterTest, AParticleAgesThroughItsPhasesAndDiesOnTime) {
  EV_EffectEmitter& def = m_def;
  def.m_defaultRate = 1000;
  def.m_particleLife = 1000;
  def.m_middle = 0.5f;
  def.m_alpha[0] = 0;
  def.m_alpha[1] = 1;
  def.m_alpha[2] = 0.5f;
  def.m_colour[0].Set(1, 0, 0);
  def.m_colour[1].Set(0, 1, 0);
  def.m_colour[2].Set(0, 0, 1);
  EV_EftInstEmitter* e = Make(def);
  e->Update(0);
  e->Update(1);
  e->m_bEmitting = false;
  ASSERT_EQ(e->CountLive(), 1);
  struct Phase {
    int step;   // milliseconds added this update
    int age;    // the age after it
    float alpha;
    float green;
    bool alive;
  } phases[] = {
      {249, 250, 0.5f, 0.5f, true},     // halfway to the middle
      {250, 500, 1.0f, 1.0f, true},     // at the middle
      {250, 750, 0.75f, 0.5f, true},    // halfway from middle to end
      {250, 1000, 0.5f, 0.0f, true},    // aged to its life this update: still here
      {10, 1000, 0.5f, 0.0f, false},    // the next update finds it due
  };
  for (const Phase& ph : phases) {
    e->Update(static_cast<uint32_t>(ph.step));
    const EV_Particle* p = e->GetLive();
    EXPECT_EQ(p != nullptr, ph.alive) << "age " << ph.age;
    if (!p || !ph.alive) continue;
    EXPECT_EQ(p->m_age, ph.age);
    EXPECT_NEAR(p->m_alpha, ph.alpha, 1e-4f) << "age " << ph.age;
    EXPECT_NEAR(p->m_colour.y, ph.green, 1e-4f) << "age " << ph.age;
  }
  EXPECT_TRUE(e->IsFinished());
}

TEST_F(EmitterTest, HostileRatesLivesAndGridsStayBounded) {
  struct Case {
    const char* what;
    float rate;
    int life;
    int32_t columns;
    int maxLive;  // the most that may be alive after the run
  } cases[] = {
      {"negative rate", -50, 2000, 1, 0},
      {"not a number", std::nanf(""), 2000, 1, 0},
      {"huge rate", 1e30f, 2000, 1, 100 * 21},
      {"zero life", 1e6f, 0, 1, 100},
      {"negative life", 1e6f, -5, 1, 100},
      {"no grid columns", 1e6f, 100, 0, 100 * 2},
      {"negative grid", 1e6f, 100, -7, 100 * 2},
  };
  for (const Case& c : cases) {
    EV_EffectEmitter def;
    def.m_defaultRate = c.rate;
    def.m_particleLife = c.life;
    def.m_gridColumns = c.columns;
    def.m_gridRows = c.columns;
    def.m_bAnimatedFrames = true;
    def.m_bRandomFrame = true;
    def.m_middle = 0;  // no first half: a zero span must not divide
    EV_EftInstEmitter* e = Attach<EV_EftInstEmitter>(&def, nullptr);
    for (int i = 0; i < 20; ++i) e->Update(100);
    EXPECT_LE(e->CountLive(), c.maxLive) << c.what;
    e->Render(nullptr, 0);
    EXPECT_EQ(e->GetQuads().size(), static_cast<size_t>(4 * e->CountLive())) << c.what;
    for (const EV_EffectVertex& v : e->GetQuads()) EXPECT_TRUE(std::isfinite(v.u) && std::isfinite(v.v)) << c.what;
    Destroy(e);
  }
}

TEST_F(EmitterTest, BurstCountsFromHostileKeysAreKeptToAHundred) {
  EV_EffectEmitter& def = m_def;
  def.m_emissionMode = 1;
  def.m_track.m_keys.push_back({1, SEmitterKey{true, -40}});
  def.m_track.m_keys.push_back({2, SEmitterKey{true, 1e20f}});
  EV_EftInstEmitter* e = Make(def);
  e->SetFrame(0);
  e->SetFrame(2);  // passes 1
  EXPECT_EQ(e->m_burstCount, 0);
  e->SetFrame(3);  // passes 2
  EXPECT_EQ(e->m_burstCount, 100);
}

// Four corners of the one live particle's quad.
std::vector<EvVector3> Corners(EV_EftInstEmitter* e) {
  e->Render(nullptr, 0);
  std::vector<EvVector3> out;
  for (const EV_EffectVertex& v : e->GetQuads()) out.push_back(EvVector3(v.x, v.y, v.z));
  return out;
}

TEST_F(EmitterTest, OrientationAndPivotPlaceTheQuadCorners) {
  struct Case {
    const char* what;
    int orientation;
    int pivot;
    float want[4][3];
  } cases[] = {
      {"mode 0 lies in the xy plane", 0, 0, {{-5, 5, 0}, {5, 5, 0}, {-5, -5, 0}, {5, -5, 0}}},
      {"mode 3 stands upright", 3, 0, {{-5, 0, 5}, {5, 0, 5}, {-5, 0, -5}, {5, 0, -5}}},
      {"pivot 1 sits the lower edge on the particle", 0, 1, {{-5, 10, 0}, {5, 10, 0}, {-5, 0, 0}, {5, 0, 0}}},
  };
  for (const Case& c : cases) {
    EV_EffectEmitter def;
    def.m_defaultRate = 1000;
    def.m_velocityMin.Set(0, 0, 0);
    def.m_velocityMax.Set(0, 0, 0);
    def.m_orientation = c.orientation;
    def.m_pivot = c.pivot;
    EV_EftInstEmitter* e = Attach<EV_EftInstEmitter>(&def, nullptr);
    e->Update(1);
    const std::vector<EvVector3> got = Corners(e);
    ASSERT_EQ(got.size(), 4u) << c.what;
    for (int i = 0; i < 4; ++i)
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[static_cast<size_t>(i)][k], c.want[i][k], 1e-4f) << c.what << " corner " << i;
    Destroy(e);
  }
}

// The vector turned as a row by the turn about one axis (x 0, y 1, z 2).
EvVector3 TurnAbout(int axis, const EvVector3& v, float a) {
  const float c = std::cos(a), s = std::sin(a);
  if (axis == 0) return EvVector3(v.x, v.y * c - v.z * s, v.y * s + v.z * c);
  if (axis == 1) return EvVector3(v.x * c + v.z * s, v.y, v.z * c - v.x * s);
  return EvVector3(v.x * c - v.y * s, v.x * s + v.y * c, v.z);
}

EvVector3 Unit(const EvVector3& v) {
  const float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return EvVector3(v.x / n, v.y / n, v.z / n);
}

// A turned and scaled particle in each orientation: each corner of the
// quad (pivot 1 lifts it by its half height) is turned about z, y and x in
// that order, scaled, then stood as the orientation wants and moved to the
// particle; modes 5 to 7 lay the quad along the way the particle moves.
TEST_F(EmitterTest, TurnedAndScaledQuadsStandAsTheirOrientationWants) {
  struct Case {
    const char* what;
    int orientation;
    bool turned;
    int pivot;
  } cases[] = {
      {"mode 0", 0, true, 0},           {"mode 0 unturned", 0, false, 1}, {"mode 1", 1, true, 0},
      {"mode 1 unturned", 1, false, 0}, {"mode 2", 2, true, 1},           {"mode 3", 3, true, 0},
      {"mode 3 unturned", 3, false, 1}, {"mode 4", 4, true, 1},           {"mode 5", 5, true, 0},
      {"mode 6", 6, true, 1},           {"mode 7", 7, true, 0},           {"mode 8", 8, true, 1},
      {"mode 8 unturned", 8, false, 0}, {"an unknown mode", 42, true, 0},
  };
  const EvVector3 turn(0.3f, -0.5f, 0.7f), scale(2, 3, 1.5f), half(4, 6, 1), velocity(3, 4, 12);
  const float quarter = 1.5707964f;
  for (const Case& c : cases) {
    EV_EffectEmitter def;
    def.m_defaultRate = 1000;
    def.m_velocityMin = def.m_velocityMax = velocity;
    def.m_halfSizeMin = def.m_halfSizeMax = half;
    def.m_orientation = c.orientation;
    def.m_pivot = c.pivot;
    for (int i = 0; i < 3; ++i) {
      def.m_scale[i] = scale;
      def.m_rotation[i] = c.turned ? turn : EvVector3(0, 0, 0);
    }
    EV_EftInstEmitter* e = Attach<EV_EftInstEmitter>(&def, nullptr);
    e->Update(1);
    const std::vector<EvVector3> got = Corners(e);
    ASSERT_EQ(got.size(), 4u) << c.what;
    const EvVector3 at = e->GetLive()->m_position;
    const float lift = c.pivot == 1 ? half.y : 0.0f;
    const float corner[4][2] = {{-half.x, half.y}, {half.x, half.y}, {-half.x, -half.y}, {half.x, -half.y}};
    for (int i = 0; i < 4; ++i) {
      EvVector3 v(corner[i][0], corner[i][1] + lift, 0);
      if (c.turned) v = TurnAbout(0, TurnAbout(1, TurnAbout(2, v, turn.z), turn.y), turn.x);
      v.Set(v.x * scale.x, v.y * scale.y, v.z * scale.z);
      if (c.orientation == 2) v = TurnAbout(2, TurnAbout(0, v, quarter), quarter);
      if (c.orientation == 3) v = TurnAbout(0, v, quarter);
      if (c.orientation >= 5 && c.orientation <= 7) {
        const EvVector3 along = Unit(velocity);
        const EvVector3 third(c.orientation == 5, c.orientation == 6, c.orientation == 7);
        const EvVector3 side = Unit(EvVector3(along.y * third.z - along.z * third.y, along.z * third.x - along.x * third.z,
                                              along.x * third.y - along.y * third.x));
        EvVector3 laid;
        for (int k = 0; k < 3; ++k) laid[k] = v.x * side[k] + v.y * along[k] + v.z * third[k];
        v = TurnAbout(2, laid, 3.14159265f);
      }
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(got[static_cast<size_t>(i)][k], v[k] + at[k], 1e-4f) << c.what << " corner " << i << " axis " << k;
    }
    Destroy(e);
  }
}

// The quad's corners less its centre: its shape and facing, wherever it is.
std::vector<EvVector3> Shape(const std::vector<EvVector3>& corners) {
  EvVector3 centre(0, 0, 0);
  for (const EvVector3& c : corners)
    for (int k = 0; k < 3; ++k) centre[k] += c[k] / static_cast<float>(corners.size());
  std::vector<EvVector3> out;
  for (const EvVector3& c : corners) out.push_back(EvVector3(c.x - centre.x, c.y - centre.y, c.z - centre.z));
  return out;
}

TEST_F(EmitterTest, QuadsTurnWithTheOwnerOnlyWhenTheyFollowItsMatrix) {
  EV_ActorInstance* owner = Owner();
  ASSERT_NE(owner, nullptr);
  struct Case {
    const char* what;
    int orientation;
    int space;
    bool followMatrix;
    bool followTranslation;
    bool turns;
  } cases[] = {
      {"mode 8 on its own", 8, 0, false, false, false},
      {"mode 8 following the matrix", 8, 0, true, false, true},
      {"mode 8: following the translation wins over the matrix", 8, 0, true, true, false},
      {"mode 8 towards a target", 8, 1, false, false, false},
      {"mode 8 towards a target, following the matrix", 8, 1, true, false, true},
      {"mode 5 towards a target", 5, 1, false, false, false},
      {"mode 6 towards a target", 6, 1, false, false, false},
      {"mode 7 towards a target, following the matrix", 7, 1, true, false, true},
      {"mode 2 on its own", 2, 0, false, false, false},
      {"mode 0 following the matrix keeps its plane", 0, 0, true, false, false},
  };
  for (const Case& c : cases) {
    std::vector<EvVector3> shapes[2];
    EvMatrix43 turn;
    for (int turned = 0; turned < 2; ++turned) {
      owner->SetPosition(100, 0, 0);
      owner->SetRotation(0, 0, turned ? 1.5707964f : 0.0f);
      owner->UpdateMatrices();
      if (turned) turn = owner->GetWorldMatrix();
      EV_EffectEmitter def;
      def.m_defaultRate = 1000;
      def.m_velocityMin.Set(0, 0, 0);
      def.m_velocityMax.Set(0, 0, 0);
      // Towards a target the particle flies from 10 units off: its
      // direction of motion is +y whichever way the owner faces.
      def.m_spawnMin.Set(0, c.space == 1 ? -10.0f : 0.0f, 0);
      def.m_spawnMax = def.m_spawnMin;
      def.m_flightTime = 1000;
      def.m_orientation = c.orientation;
      def.m_spaceMode = c.space;
      def.m_bFollowMatrix = c.followMatrix;
      def.m_bFollowTranslation = c.followTranslation;
      EV_EftInstEmitter* e = Attach<EV_EftInstEmitter>(&def, owner);
      e->Update(1);
      shapes[turned] = Shape(Corners(e));
      Destroy(e);
    }
    ASSERT_EQ(shapes[0].size(), 4u) << c.what;
    ASSERT_EQ(shapes[1].size(), 4u) << c.what;
    for (int i = 0; i < 4; ++i) {
      const EvVector3 still = shapes[0][static_cast<size_t>(i)];
      EvVector3 want = still;
      if (c.turns)
        for (int k = 0; k < 3; ++k)
          want[k] = still.x * turn.row[0][k] + still.y * turn.row[1][k] + still.z * turn.row[2][k];
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(shapes[1][static_cast<size_t>(i)][k], want[k], 1e-3f) << c.what << " corner " << i << " axis " << k;
    }
  }
  m_engine->DestroyInstance(owner);
}

// A batch born in one update is spread along the emitter's path since the
// last one: particle k of n at previous + (current - previous) x (n - k) / n.
TEST_F(EmitterTest, ABatchIsSpreadAlongTheEmittersPathSinceTheLastUpdate) {
  EV_ActorInstance* owner = Owner();
  ASSERT_NE(owner, nullptr);
  EV_EffectEmitter& def = m_def;
  def.m_defaultRate = 1000;
  def.m_particleLife = 100000;
  def.m_velocityMin.Set(0, 0, 0);
  def.m_velocityMax.Set(0, 0, 0);
  EV_EftInstEmitter* e = Make(def, owner);
  e->Update(1);  // one particle where the owner stands
  ASSERT_EQ(e->CountLive(), 1);
  owner->SetPosition(100, 0, 0);
  owner->UpdateMatrices();
  e->Update(4);  // four more over the way from 0 to 100
  ASSERT_EQ(e->CountLive(), 5);
  std::vector<float> xs;
  for (const EV_Particle* p = e->GetLive(); p; p = p->m_pNext) xs.push_back(p->m_position.x);
  // The newest first: k = 4, 3, 2, 1, then the first particle.
  const std::vector<float> want = {0, 25, 50, 75, 0};
  ASSERT_EQ(xs.size(), want.size());
  for (size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], want[i], 1e-3f) << i;
  Destroy(e);
  m_inst = nullptr;
  m_engine->DestroyInstance(owner);
}

// Reset's render parameters by blend mode: the alpha test with the fourth
// flag, the factors, and stage 0's alpha.
TEST_F(EmitterTest, ResetSetsTheRenderParametersOfEachBlendMode) {
  using namespace ev_graph;
  struct Case {
    int mode;
    uint8_t alphaTest, flag;
    uint32_t src, dest;
    int32_t alphaOp;
  } cases[] = {
      {1, 1, 1, EVGBLEND_SRCALPHA, EVGBLEND_INVSRCALPHA, EVGTOP_MODULATE},
      {2, 0, 0, EVGBLEND_SRCALPHA, EVGBLEND_INVSRCALPHA, EVGTOP_MODULATE},
      {3, 0, 0, EVGBLEND_SRCALPHA, EVGBLEND_ONE, EVGTOP_SELECTARG1},
      {4, 0, 0, EVGBLEND_SRCALPHA, EVGBLEND_ONE, EVGTOP_SELECTARG1},
      {5, 0, 0, EVGBLEND_ZERO, EVGBLEND_SRCCOLOR, EVGTOP_SELECTARG1},
  };
  for (const Case& c : cases) {
    EV_EffectEmitter def;
    def.m_blendMode = c.mode;
    EV_EftInstEmitter* e = Attach<EV_EftInstEmitter>(&def, nullptr);
    ASSERT_NE(e, nullptr);
    const EvRenderParam& p = e->m_param;
    EXPECT_EQ(p.alphaTest, c.alphaTest) << c.mode;
    EXPECT_EQ(p.flag, c.flag) << c.mode;
    EXPECT_EQ(p.blend, 1) << c.mode;
    EXPECT_EQ(p.twoSided, 1) << c.mode;
    EXPECT_EQ(p.textureFactor, 0xFFFFFFFFu) << c.mode;
    EXPECT_EQ(p.srcBlend, c.src) << c.mode;
    EXPECT_EQ(p.destBlend, c.dest) << c.mode;
    EXPECT_EQ(p.stages[0].colorOp, EVGTOP_MODULATE) << c.mode;
    EXPECT_EQ(p.stages[0].alphaOp, c.alphaOp) << c.mode;
    EXPECT_EQ(p.stages[0].alphaArg1, EVGTA_DIFFUSE) << c.mode;
    if (c.alphaOp == EVGTOP_MODULATE) {
      EXPECT_EQ(p.stages[0].alphaArg2, EVGTA_TEXTURE) << c.mode;
    }
    Destroy(e);
  }
}

TEST_F(EmitterTest, AnimatedFramesPickTheirCellOfTheGrid) {
  EV_EffectEmitter& def = m_def;
  def.m_defaultRate = 1000;
  def.m_bAnimatedFrames = true;
  def.m_gridColumns = 4;
  def.m_gridRows = 2;
  for (int32_t& f : def.m_frame) f = 5;
  EV_EftInstEmitter* e = Make(def);
  e->Update(1);
  e->Render(nullptr, 0);
  const std::vector<EV_EffectVertex>& q = e->GetQuads();
  ASSERT_EQ(q.size(), 4u);
  // Frame 5: column 5 mod 4 = 1, row index 5 ÷ 2 = 2.
  EXPECT_FLOAT_EQ(q[0].u, 0.25f);
  EXPECT_FLOAT_EQ(q[1].u, 0.5f);
  EXPECT_FLOAT_EQ(q[0].v, 1.0f);
  EXPECT_FLOAT_EQ(q[2].v, 1.5f);
  // The colour is the particle's, packed ARGB.
  const EV_Particle* p = e->GetLive();
  EXPECT_EQ(q[0].colour, EvEffectArgb(p->m_alpha, p->m_colour.x, p->m_colour.y, p->m_colour.z));
}

TEST_F(EmitterTest, AnOwnerThatShutsDownStopsTheEmitterAndFinishesWhenTheLastParticleDies) {
  EV_ActorInstance* owner = Owner();
  ASSERT_NE(owner, nullptr);
  EV_EffectEmitter& def = m_def;
  def.m_defaultRate = 1000;
  def.m_particleLife = 300;
  EV_EftInstEmitter* e = Make(def, owner);
  e->Update(10);
  const int born = e->CountLive();
  ASSERT_GT(born, 0);
  owner->Shutdown();
  int updates = 0;
  while (!e->IsFinished() && updates < 100) {
    e->Update(100);
    EXPECT_LE(e->CountLive(), born) << "nothing new is born";
    ++updates;
  }
  // Aged 10 + 3 × 100 = 310 ≥ 300 after three updates; the fourth frees them.
  EXPECT_EQ(updates, 4);
  m_engine->DestroyInstance(owner);
}

TEST_F(EmitterTest, AnEmitterEmbeddedInAnActorStartsAndStopsWithThePoseFrame) {
  EV_Actor def;
  actortest::FillSimpleActor(def, 30);
  EV_EffectEmitter* em = new EV_EffectEmitter();
  em->m_defaultRate = 300;  // ten a pose frame
  em->m_particleLife = 100000;
  em->m_track.m_keys.push_back({0, SEmitterKey{true, 300}});
  em->m_track.m_keys.push_back({10, SEmitterKey{false, 300}});
  em->m_track.m_keys.push_back({29, SEmitterKey{false, 300}});
  def.m_effects.push_back(em);
  PutActor("fountain.koa", def);
  EV_ActorInstance* inst = CreateActor("fountain");
  ASSERT_NE(inst, nullptr) << AllLines();
  ASSERT_TRUE(inst->Create(nullptr, nullptr));
  ASSERT_EQ(inst->GetEffects().size(), 1u);
  EV_EftInstEmitter* e = dynamic_cast<EV_EftInstEmitter*>(inst->GetEffects()[0]);
  ASSERT_NE(e, nullptr);
  ASSERT_TRUE(inst->PlayPose("all", false, 1.0f, false, false, false));
  std::vector<int> live;
  for (int i = 0; i < 20; ++i) {
    inst->Update(100);  // three pose frames
    live.push_back(e->CountLive());
  }
  // Frames 3, 6, 9 emit; from frame 12 on the track says stop.
  EXPECT_GT(live[2], live[0]);
  for (size_t i = 4; i < live.size(); ++i) EXPECT_EQ(live[i], live[3]) << "update " << i;
  EXPECT_FALSE(inst->IsShutdownFinished());
  m_engine->DestroyInstance(inst);
}

// The pose frame reaches the effects as part of the evaluation: a frame
// that the definition refuses (a pose running past the timeline) leaves
// them where they were, like the bones and the skins.
TEST_F(EmitterTest, AFrameTheDefinitionRefusesLeavesTheEffectsAtTheirLastFrame) {
  std::unique_ptr<EV_Actor> def(new EV_Actor());
  actortest::FillSimpleActor(*def, 30);
  def->m_kind = EV_OBJKIND_OWNED;
  SPose over;
  over.m_name = "over";
  over.m_first = 35;  // past the 30 frames of the timeline
  over.m_last = 39;
  def->m_poses.Set("over", over);
  EV_EffectEmitter* em = new EV_EffectEmitter();
  em->m_kind = EV_OBJKIND_EMBEDDED;
  em->m_emissionMode = 1;
  em->m_track.m_keys.push_back({0, SEmitterKey{true, 3}});
  def->m_effects.push_back(em);
  EV_ActorInstance* inst = static_cast<EV_ActorInstance*>(m_engine->CreateInstanceFromData(EV_DATA_ACTOR, def.get()));
  ASSERT_NE(inst, nullptr);
  ASSERT_TRUE(inst->Create(nullptr, nullptr));
  ASSERT_EQ(inst->GetEffects().size(), 1u);
  EV_EftInstEmitter* e = dynamic_cast<EV_EftInstEmitter*>(inst->GetEffects()[0]);
  ASSERT_NE(e, nullptr);
  ASSERT_TRUE(inst->PlayPose("all", true, 1.0f, false, false, false));
  inst->Update(100);  // frame 3: accepted
  EXPECT_EQ(e->m_burstCursor, 3);
  ASSERT_TRUE(inst->PlayPose("over", true, 1.0f, false, false, false));
  EXPECT_EQ(e->m_burstCursor, -1) << "a new pose";
  inst->Update(100);  // frame 38: refused
  EXPECT_EQ(e->m_burstCursor, -1);
  m_engine->DestroyInstance(inst);
}

}  // namespace

namespace {

std::vector<EvVector3> g_placed;
void RecordActor(EV_ActorInstance* actor, ev_graph::EvgDevice*, int mode) {
  EXPECT_EQ(mode, EV_DRAW_ACTOR_WHOLE);
  g_placed.push_back(actor->GetPlacementMatrix().row[3]);
}

TEST_F(EmitterTest, ParticleActorsArePlacedAtTheirParticlesAndDiedWithTheirEmitter) {
  EV_ActorInstance* owner = Owner();  // also the particles' actor
  ASSERT_NE(owner, nullptr);
  EV_ObjectData* model = owner->GetData();
  struct Case {
    int kind;
    const char* what;
  } cases[] = {{1, "an actor for every particle"}, {2, "one actor drawn at every particle"}};
  for (const Case& c : cases) {
    EV_EffectEmitter def;
    def.m_particleKind = c.kind;
    def.m_particleActor = "owner";
    def.m_particlePose = "all";
    def.m_defaultRate = 3000;
    def.m_spawnMin.Set(-50, -50, 0);
    def.m_spawnMax.Set(50, 50, 0);
    EV_EftInstEmitter* e = Attach<EV_EftInstEmitter>(&def, nullptr);
    e->Update(1);  // three particles
    ASSERT_EQ(e->CountLive(), 3) << c.what;
    EXPECT_EQ(model->m_instances.size(), c.kind == 1 ? 4u : 2u) << c.what;
    g_placed.clear();
    g_pfnEffectDrawActor = RecordActor;
    e->Render(nullptr, 0);
    g_pfnEffectDrawActor = EvActorDrawForEffect;
    ASSERT_EQ(g_placed.size(), 3u) << c.what;
    size_t i = 0;
    for (const EV_Particle* p = e->GetLive(); p; p = p->m_pNext, ++i) {
      EXPECT_FLOAT_EQ(g_placed[i].x, p->m_position.x) << c.what;
      EXPECT_FLOAT_EQ(g_placed[i].y, p->m_position.y) << c.what;
      if (c.kind == 1) {
        EXPECT_NE(p->m_pActor, nullptr) << c.what;
      }
    }
    EXPECT_TRUE(e->GetQuads().empty()) << "no quads for actor particles";
    Destroy(e);
    // Every particle actor went back to the pool with its emitter.
    EXPECT_EQ(model->m_instances.size(), 1u) << c.what;
  }
  m_engine->DestroyInstance(owner);
}

}  // namespace
