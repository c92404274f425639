// Queries on a placed actor instance: world boxes from the frame's box, the
// scale test, and rays against its skins.
#include <sys/stat.h>

#include <cmath>
#include <cstring>

#include "actor/ev_material.h"
#include "actor/ev_skin_instance.h"
#include "actor_test_support.h"

using namespace actortest;

namespace {

// A still skin of one triangle in the z = 0 plane, facing +z.
EV_VaSkin* Floor(const char* name) {
  EV_VaSkin* s = new EV_VaSkin();
  s->m_skinName = name;
  SkinVertex a{}, b{}, c{};
  a.position.Set(0, 0, 0);
  b.position.Set(10, 0, 0);
  c.position.Set(0, 10, 0);
  s->m_baseVertices = {a, b, c};
  s->m_sections.push_back({"m", "t", {0, 1, 2}});
  s->m_pMaterialLibrary = new EV_MaterialLib();
  return s;
}

class ActorQueryTest : public ActorEngineTest {
 protected:
  void SetUp() override {
    ActorEngineTest::SetUp();
    ::mkdir("m", 0755);
    m_engine->AddSearchPath("m/", EV_DATA_ACTOR);
  }
  // Each name once: a definition stays pooled after its instance goes.
  EV_ActorInstance* Make(const char* name, std::vector<EV_ObjectData*> skins) {
    EV_Actor def;
    FillSimpleActor(def, 2);  // frame 0 box: half (20, 20, 30), centre (0, 0, 30)
    def.m_skins = skins;
    WriteBytes(std::string("m/") + name + ".koa", ActorFileBytes(def));
    EV_ActorInstance* inst = CreateActor(name);
    EXPECT_NE(inst, nullptr);
    if (inst) {
      EXPECT_TRUE(inst->Create(nullptr, nullptr));
    }
    return inst;
  }
};

TEST_F(ActorQueryTest, WorldBoxesMoveTheCentreAndScaleTheHalfExtents) {
  EV_ActorInstance* inst = Make("boxes", {});
  ASSERT_NE(inst, nullptr);
  inst->SetPosition(100, 200, 0);
  inst->UpdateMatrices();
  inst->UpdateBoxes();
  EXPECT_NEAR(inst->GetWorldHitBox().m_centre.x, 100, 1e-3f);
  EXPECT_NEAR(inst->GetWorldHitBox().m_centre.y, 200, 1e-3f);
  EXPECT_NEAR(inst->GetWorldHitBox().m_centre.z, 30, 1e-3f);
  EXPECT_NEAR(inst->GetWorldHitBox().m_half.x, 20, 1e-3f);
  inst->SetScale(2, 1, 0.5f);
  inst->UpdateMatrices();
  inst->UpdateBoxes();
  const SActorBox& hit = inst->GetWorldHitBox();
  // Centre (0, 0, 30) through whatever the world matrix is now.
  const EvMatrix43& w = inst->GetWorldMatrix();
  EXPECT_NEAR(hit.m_centre.x, 30 * w.row[2].x + w.row[3].x, 1e-3f);
  EXPECT_NEAR(hit.m_centre.y, 30 * w.row[2].y + w.row[3].y, 1e-3f);
  EXPECT_NEAR(hit.m_centre.z, 30 * w.row[2].z + w.row[3].z, 1e-3f);
  EXPECT_NEAR(hit.m_half.x, 40, 1e-3f);
  EXPECT_NEAR(hit.m_half.y, 20, 1e-3f);
  EXPECT_NEAR(hit.m_half.z, 15, 1e-3f);
  EXPECT_NEAR(inst->GetWorldBoundBox().m_half.x, 40, 1e-3f);
  m_engine->DestroyInstance(inst);
}

TEST_F(ActorQueryTest, AnInstanceIsScaledOnlyBeyondAHundredth) {
  EV_ActorInstance* inst = Make("scaled", {});
  ASSERT_NE(inst, nullptr);
  struct Case {
    float x, y, z;
    bool scaled;
  } cases[] = {{1, 1, 1, false}, {1.005f, 1.005f, 1.005f, false}, {1, 0.98f, 1, true}, {2, 2, 2, true}};
  for (const Case& c : cases) {
    inst->SetScale(c.x, c.y, c.z);
    EXPECT_EQ(inst->IsScaled(), c.scaled) << c.x << " " << c.y << " " << c.z;
  }
  m_engine->DestroyInstance(inst);
}

TEST_F(ActorQueryTest, ARayAnswersZeroAtTheFirstSkinHitAndOneOtherwise) {
  EV_ActorInstance* bare = Make("bare", {});
  ASSERT_NE(bare, nullptr);
  float t = -1;
  EXPECT_EQ(bare->RayTest(EvVector3(1, 1, 5), EvVector3(0, 0, -1), &t, true, nullptr), 1.0f);
  m_engine->DestroyInstance(bare);

  EV_ActorInstance* inst = Make("floored", {Floor("floor")});
  ASSERT_NE(inst, nullptr);
  EvVector3 n(0, 0, 0);
  EXPECT_EQ(inst->RayTest(EvVector3(1, 1, 5), EvVector3(0, 0, -1), &t, false, &n), 0.0f);
  EXPECT_NEAR(t, 5, 1e-4f);
  EXPECT_FLOAT_EQ(n.z, 100);
  EXPECT_EQ(inst->RayTest(EvVector3(1, 1, -5), EvVector3(0, 0, 1), &t, false, &n), 1.0f);
  EXPECT_EQ(inst->RayTest(EvVector3(1, 1, -5), EvVector3(0, 0, 1), &t, true, &n), 0.0f);
  EXPECT_TRUE(inst->RayTestSkin("floor", EvVector3(1, 1, 5), EvVector3(0, 0, -1), &t, false, &n));
  EXPECT_FALSE(inst->RayTestSkin("wall", EvVector3(1, 1, 5), EvVector3(0, 0, -1), &t, false, &n));
  EXPECT_NE(inst->FindSkin("floor"), nullptr);
  EXPECT_EQ(inst->FindSkin("flo"), nullptr);
  m_engine->DestroyInstance(inst);
}

}  // namespace

namespace {

// The world matrix as the maths library multiplies it out: the local matrix
// (the offset-and-position move, turned, then scaled per column) times the
// placement.
EvMatrix43 ExpectedWorld(const EvVector3& move, const EvVector3& turn, const EvVector3& scale,
                         const EvMatrix43& placement) {
  EvMatrix43 local;
  local.SetIdentity();
  local.row[3] = move;
  if (turn.x != 0.0f) local.RotateWorldX(turn.x);
  if (turn.y != 0.0f) local.RotateWorldY(turn.y);
  if (turn.z != 0.0f) local.RotateWorldZ(turn.z);
  for (int r = 0; r < 4; ++r) {
    local.row[r].x *= scale.x;
    local.row[r].y *= scale.y;
    local.row[r].z *= scale.z;
  }
  EvMatrix43 world;
  local.Multiply(world, placement);
  return world;
}

}  // namespace

// The update's product is the maths library's to the bit, signed zeros,
// tiny values and infinities (whose products with zero are NaN) included,
// unturned or turned, scaled or not, moved or at the origin.
TEST_F(ActorQueryTest, TheWorldMatrixIsTheLibrarysProductBitForBit) {
  EV_ActorInstance* inst = Make("placed", {});
  ASSERT_NE(inst, nullptr);
  uint32_t seed = 4242u;
  const auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, 1e-30f, -3.5f, 1234.5678f, HUGE_VALF, -HUGE_VALF};
    return (seed >> 16) % 3 == 0 ? values[(seed >> 8) % 9] : static_cast<float>(static_cast<int32_t>(seed >> 9) % 20001) / 77.0f;
  };
  struct Case {
    EvVector3 turn, scale;
    float still;  // NaN: moved at random; else the position on each axis
  } cases[] = {
      {{0, 0, 0}, {1, 1, 1}, NAN},
      {{0, 0, 0}, {1, 1, 1}, 0.0f},
      {{0, 0, 0}, {1, 1, 1}, -0.0f},
      {{-0.0f, 0, -0.0f}, {1, 1, 1}, NAN},  // turns by zero of either sign are none
      {{0, 0, 0.7f}, {1, 1, 1}, NAN},
      {{0.3f, -1.1f, 2.0f}, {1, 1, 1}, NAN},
      {{0, 0, 0}, {2, 0.5f, 1}, NAN},
      {{0, 0, 0}, {1, 1, -1}, 0.0f},
      {{0.2f, 0, -0.4f}, {1.5f, 1.5f, 3}, NAN},
  };
  for (const Case& c : cases)
    for (int round = 0; round < 40; ++round) {
      const EvVector3 position = std::isnan(c.still) ? EvVector3(next(), next(), next())
                                                     : EvVector3(c.still, c.still, c.still);
      EvMatrix43& placement = inst->GetPlacementMatrix();
      for (int r = 0; r < 4; ++r) placement.row[r].Set(next(), next(), next());
      inst->SetPosition(position.x, position.y, position.z);
      inst->SetRotation(c.turn.x, c.turn.y, c.turn.z);
      inst->SetScale(c.scale.x, c.scale.y, c.scale.z);
      inst->UpdateMatrices();
      const EvVector3 move(0.0f + position.x, 0.0f + position.y, 0.0f + position.z);
      const EvMatrix43 world = ExpectedWorld(move, c.turn, c.scale, placement);
      const EvMatrix43 unscaled = ExpectedWorld(move, c.turn, EvVector3(1, 1, 1), placement);
      EXPECT_EQ(std::memcmp(&inst->GetWorldMatrix(), &world, sizeof world), 0) << round;
      EXPECT_EQ(std::memcmp(&inst->GetUnscaledWorldMatrix(), &unscaled, sizeof unscaled), 0) << round;
    }
  m_engine->DestroyInstance(inst);
}
