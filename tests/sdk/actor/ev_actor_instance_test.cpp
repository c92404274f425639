#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "actor/ev_skin.h"
#include "actor/effect/ev_effect_inst.h"
#include "actor_test_support.h"

using namespace actortest;

namespace {

// A definition whose instances are plain instance objects: it stands in for
// the skins and effects that an actor carries.
// A skin whose instances are plain object instances.
class TestPartDef : public EV_SkinSpec {
  EV_OBJECT_DECLARE(TestPartDef)

 public:
  EV_ObjectInst* CreateInstance() override { return new EV_ObjectInst(); }
};
EV_OBJECT_IMPLEMENT(TestPartDef, EV_SkinSpec, 0, nullptr)

// An effect whose instances never say they have finished.
class TestEndlessInst : public EV_EffectInstance {
  EV_OBJECT_DECLARE(TestEndlessInst)

 public:
  bool WantsUpdate() override { return false; }
  void Update(uint32_t) override {}
  bool HasKeys() override { return false; }
  void SetFrame(int) override {}
  bool Init(ev_graph::EvgDevice*, EV_ActorInstance*) override { return true; }
  void Render(ev_graph::EvgDevice*, int) override {}
  bool IsFinished() override { return false; }
};
EV_OBJECT_IMPLEMENT(TestEndlessInst, EV_EffectInstance, 0, nullptr)

class TestEndlessEffect : public EV_Effect {
  EV_OBJECT_DECLARE(TestEndlessEffect)

 public:
  EV_ObjectInst* CreateInstance() override { return new TestEndlessInst(); }
};
EV_OBJECT_IMPLEMENT(TestEndlessEffect, EV_Effect, 0, nullptr)

class ActorInstanceTest : public ActorEngineTest {
 protected:
  void SetUp() override {
    ActorEngineTest::SetUp();
    ::mkdir("m", 0755);
    m_engine->AddSearchPath("m/", EV_DATA_ACTOR);
    m_engine->AddSearchPath("m/", EV_DATA_SKIN);
  }
  void Put(const std::string& name, EV_Actor& actor) { WriteBytes("m/" + name, ActorFileBytes(actor)); }
  EV_ActorInstance* Make(const char* name) {
    EV_ActorInstance* inst = CreateActor(name);
    EXPECT_NE(inst, nullptr) << name;
    if (inst) {
      EXPECT_TRUE(inst->Create(nullptr, nullptr));
    }
    return inst;
  }
};

TEST_F(ActorInstanceTest, AnInstanceIsDrawnAtLocalTimesScaleTimesPlacement) {
  EV_Actor def;
  FillSimpleActor(def, 2);
  def.m_scale.Set(2, 1, 1);
  def.m_offset.Set(1, 0, 0);
  Put("box.koa", def);
  EV_ActorInstance* inst = Make("box");
  inst->SetPosition(4, 0, 0);
  inst->SetScale(1, 3, 1);
  inst->SetRotation(0, 0, 3.14159265f / 2);
  inst->GetPlacementMatrix().row[3].Set(100, 0, 0);
  m_engine->Tick(0);
  // Offset plus position (5, 0, 0) turned a quarter about z is (0, 5, 0);
  // the scale (2, 3, 1) multiplies the columns; the placement moves by 100.
  const float expected[12] = {0, 3, 0, -2, 0, 0, 0, 0, 1, 100, 15, 0};
  EvMatrix43 m;
  for (int i = 0; i < 12; ++i) m.Ptr()[i] = expected[i];
  EXPECT_TRUE(Near(inst->GetWorldMatrix(), m)) << Show(inst->GetWorldMatrix());
  // The unscaled world leaves the scale out.
  const float unscaled[12] = {0, 1, 0, -1, 0, 0, 0, 0, 1, 100, 5, 0};
  for (int i = 0; i < 12; ++i) m.Ptr()[i] = unscaled[i];
  EXPECT_TRUE(Near(inst->GetUnscaledWorldMatrix(), m)) << Show(inst->GetUnscaledWorldMatrix());
  // A new placement shows at the next update.
  inst->GetPlacementMatrix().row[3].Set(0, 0, 7);
  m_engine->Tick(0);
  EXPECT_FLOAT_EQ(inst->GetWorldMatrix().row[3].z, 7);
  EXPECT_FLOAT_EQ(inst->GetWorldMatrix().row[3].y, 15);
  m_engine->DestroyInstance(inst);
}

TEST_F(ActorInstanceTest, CreateCopiesBonesIntoLinkPointsAndRaisesSmallBoxes) {
  EV_Actor def;
  FillSimpleActor(def, 3);
  def.m_frameBoxes[0] = {EvVector3(4, 30, 12), EvVector3(1, 2, 3)};
  Put("box.koa", def);
  EV_ActorInstance* inst = Make("box");
  ASSERT_EQ(inst->GetLinkPointCount(), 3u);
  EXPECT_EQ(inst->GetLinkPointName(2), "hand");
  EXPECT_TRUE(Near(inst->GetLinkPoint(0), Moved(0, 0, 0)));
  EXPECT_TRUE(Near(inst->GetLinkPoint(2), Moved(0, 0, 10)));
  EXPECT_EQ(inst->GetBoundBox().m_half.x, 10.0f);
  EXPECT_EQ(inst->GetBoundBox().m_half.y, 30.0f);
  EXPECT_EQ(inst->GetBoundBox().m_half.z, 12.0f);
  EXPECT_EQ(inst->GetBoundBox().m_centre.z, 3.0f);
  EXPECT_EQ(inst->FindLinkPoint("hand"), &inst->GetLinkPoint(2));
  EXPECT_EQ(inst->FindLinkPoint("HAND"), nullptr);
  EV_ActorInstance bare;
  EXPECT_FALSE(bare.Create(nullptr, nullptr));
  m_engine->DestroyInstance(inst);
}

// Create makes the skins, gives them the colours and builds their buffers
// before it makes the effects: the effects find the actor complete.
TEST_F(ActorInstanceTest, CreateSetsTheColoursBeforeItMakesTheEffects) {
  std::unique_ptr<EV_Actor> def(new EV_Actor());
  FillSimpleActor(*def, 1);
  def->m_kind = EV_OBJKIND_OWNED;
  EV_Effect* nothing = new EV_Effect();  // makes no instance
  nothing->m_kind = EV_OBJKIND_EMBEDDED;
  def->m_effects.push_back(nothing);
  EV_ActorInstance* inst = static_cast<EV_ActorInstance*>(m_engine->CreateInstanceFromData(EV_DATA_ACTOR, def.get()));
  ASSERT_NE(inst, nullptr);
  m_lines.clear();
  const std::vector<uint32_t> colours{0xFF00FF00u};  // no shown skin to take it
  ASSERT_TRUE(inst->Create(nullptr, &colours));
  int colourLine = -1, effectLine = -1;
  for (size_t i = 0; i < m_lines.size(); ++i) {
    if (m_lines[i].find("SetVC Error") != std::string::npos) colourLine = static_cast<int>(i);
    if (m_lines[i].find("EV_ActorInstance::Create: create effect failed") != std::string::npos)
      effectLine = static_cast<int>(i);
  }
  ASSERT_GE(colourLine, 0) << AllLines();
  ASSERT_GE(effectLine, 0) << AllLines();
  EXPECT_LT(colourLine, effectLine) << AllLines();
  m_engine->DestroyInstance(inst);
}

// The hand bone of the carrier moves one unit a frame and carries a scale of
// 2 in its axes; the carrier itself is scaled 2 and placed 50 up.
TEST_F(ActorInstanceTest, ALinkedInstanceFollowsItsParentsLinkPoint) {
  EV_Actor carrier;
  FillSimpleActor(carrier, 30);
  for (int f = 0; f < 30; ++f) {
    EvMatrix43& m = carrier.m_bones[2].m_frames[f];
    m.row[0].Set(2, 0, 0);
    m.row[1].Set(0, 2, 0);
    m.row[2].Set(0, 0, 2);
  }
  Put("carrier.koa", carrier);
  EV_Actor sword;
  FillSimpleActor(sword, 2);
  Put("sword.koa", sword);
  EV_ActorInstance* parent = Make("carrier");
  EV_ActorInstance* child = Make("sword");
  parent->SetScale(2, 2, 2);
  parent->GetPlacementMatrix().row[3].Set(0, 0, 50);
  ASSERT_TRUE(child->LinkTo(parent, "hand"));
  EXPECT_EQ(child->GetParent(), parent);
  EXPECT_EQ(parent->GetFirstChild(), child);
  EXPECT_EQ(child->GetLinkName(), "hand");
  ASSERT_TRUE(parent->PlayPose("all", false, 1.0f, false, false, false));
  for (int tick = 1; tick <= 3; ++tick) {
    m_engine->Tick(100);  // three frames a tick
    const float f = 3.0f * tick;
    ASSERT_FLOAT_EQ(parent->GetFrame(), f);
    // Hand at (f, 0, 10) without its scale, then the parent's scale 2 and
    // placement.
    const EvMatrix43& w = child->GetWorldMatrix();
    const float expected[12] = {2, 0, 0, 0, 2, 0, 0, 0, 2, 2 * f, 0, 20 + 50};
    EvMatrix43 m;
    for (int i = 0; i < 12; ++i) m.Ptr()[i] = expected[i];
    EXPECT_TRUE(Near(w, m)) << "tick " << tick << ": " << Show(w);
    EXPECT_FLOAT_EQ(child->GetUnscaledWorldMatrix().row[3].x, f);
  }
  m_engine->DestroyInstance(child);
  m_engine->DestroyInstance(parent);
}

TEST_F(ActorInstanceTest, AWorldMatrixSetFromOutsideOutlastsTheParentsUpdatesUntilCleared) {
  EV_Actor def;
  FillSimpleActor(def, 30);
  Put("carrier.koa", def);
  EV_ActorInstance* parent = Make("carrier");
  EV_ActorInstance* child = Make("carrier");
  ASSERT_TRUE(child->LinkTo(parent, "hand"));
  ASSERT_TRUE(parent->PlayPose("all", false, 1.0f, false, false, false));
  EvMatrix43 aimed;
  aimed.SetIdentity();
  aimed.row[1].Set(0, 3, 0);
  aimed.row[3].Set(7, 8, 9);
  child->SetWorldMatrix(aimed);
  EXPECT_TRUE(child->HasWorldMatrix());
  m_engine->Tick(100);  // the parent moves and updates its children
  EXPECT_TRUE(Near(child->GetWorldMatrix(), aimed)) << Show(child->GetWorldMatrix());
  EXPECT_FLOAT_EQ(child->GetUnscaledWorldMatrix().row[1].y, 1.0f);
  // Cleared, the instance follows its link point again.
  child->ClearWorldMatrix();
  m_engine->Tick(100);
  EXPECT_FALSE(Near(child->GetWorldMatrix(), aimed));
  EXPECT_FLOAT_EQ(child->GetWorldMatrix().row[3].x, parent->GetFrame());
  m_engine->DestroyInstance(child);
  m_engine->DestroyInstance(parent);
}

// An instance keeps its worlds until something they are made from changes.
// Each step changes one input of an instance that has just been updated;
// its worlds and world boxes must then be those of a new instance given the
// same inputs and updated once.
TEST_F(ActorInstanceTest, EveryChangeOfWhatTheWorldIsMadeFromIsSeenAtTheNextUpdate) {
  EV_Actor def;
  FillSimpleActor(def, 30);
  def.m_offset.Set(1, -2, 0.5f);
  Put("kept.koa", def);
  EV_ActorInstance* parent = Make("kept");
  EV_ActorInstance* inst = Make("kept");
  ASSERT_NE(parent, nullptr);
  ASSERT_NE(inst, nullptr);
  parent->GetPlacementMatrix().row[3].Set(0, 0, 50);
  parent->SetScale(2, 2, 2);
  parent->UpdateMatrices();

  // What the inputs are now, for the new instance to be given.
  struct State {
    EvVector3 position{0, 0, 0}, turn{0, 0, 0}, scale{1, 1, 1};
    EvMatrix43 placement;
    bool worldSet = false, linked = false, parked = false;
    EvMatrix43 world;
  } state;
  state.placement.SetIdentity();
  state.world.SetIdentity();
  EvMatrix43 aimed;
  aimed.SetIdentity();
  aimed.row[0].Set(0, 2, 0);
  aimed.row[3].Set(7, 8, 9);
  EvMatrix43 turned;
  turned.SetIdentity();
  turned.RotateWorldZ(0.6f);
  turned.row[3].Set(-40, 25, 3);

  struct Step {
    const char* what;
    std::function<void(EV_ActorInstance*, State&)> change;
  };
  const std::vector<Step> steps = {
      {"moved", [](EV_ActorInstance* i, State& s) { i->SetPosition(3, 4, 5); s.position.Set(3, 4, 5); }},
      {"placed", [&](EV_ActorInstance* i, State& s) { i->GetPlacementMatrix() = turned, s.placement = turned; }},
      {"turned", [](EV_ActorInstance* i, State& s) { i->SetRotation(0, 0, 0.5f); s.turn.Set(0, 0, 0.5f); }},
      {"turned back", [](EV_ActorInstance* i, State& s) { i->SetRotation(0, -0.0f, 0); s.turn.Set(0, -0.0f, 0); }},
      {"scaled", [](EV_ActorInstance* i, State& s) { i->SetScale(1, 3, 1); s.scale.Set(1, 3, 1); }},
      {"unscaled", [](EV_ActorInstance* i, State& s) { i->SetScale(1, 1, 1); s.scale.Set(1, 1, 1); }},
      {"moved again", [](EV_ActorInstance* i, State& s) { i->SetPosition(-1, 0, 2); s.position.Set(-1, 0, 2); }},
      {"given a world",
       [&](EV_ActorInstance* i, State& s) { i->SetWorldMatrix(aimed); s.worldSet = true, s.world = aimed; }},
      {"world cleared", [](EV_ActorInstance* i, State& s) { i->ClearWorldMatrix(); s.worldSet = false; }},
      {"linked", [&](EV_ActorInstance* i, State& s) { EXPECT_TRUE(i->LinkTo(parent, "hand")); s.linked = true; }},
      {"parent moved",
       [&](EV_ActorInstance*, State&) { parent->GetPlacementMatrix().row[3].Set(10, 0, 50); parent->UpdateMatrices(); }},
      {"unlinked", [](EV_ActorInstance* i, State& s) { i->Unlink(); s.linked = false; }},
      {"parked", [](EV_ActorInstance* i, State& s) { i->SetActive(false, false); s.parked = true; }},
      {"woken", [](EV_ActorInstance* i, State& s) { i->SetActive(true, false); s.parked = false; }},
      {"placed back", [](EV_ActorInstance* i, State& s) {
         EvMatrix43& m = i->GetPlacementMatrix();
         m.SetIdentity();
         s.placement.SetIdentity();
       }},
  };
  inst->UpdateMatrices();
  inst->UpdateBoxes();
  for (const Step& step : steps) {
    step.change(inst, state);
    inst->UpdateMatrices();
    inst->UpdateBoxes();
    EV_ActorInstance* fresh = Make("kept");
    ASSERT_NE(fresh, nullptr);
    fresh->SetPosition(state.position.x, state.position.y, state.position.z);
    fresh->SetRotation(state.turn.x, state.turn.y, state.turn.z);
    fresh->SetScale(state.scale.x, state.scale.y, state.scale.z);
    fresh->GetPlacementMatrix() = state.placement;
    if (state.worldSet) fresh->SetWorldMatrix(state.world);
    if (state.linked) {
      EXPECT_TRUE(fresh->LinkTo(parent, "hand"));
    }
    if (state.parked) fresh->SetActive(false, false);
    fresh->UpdateMatrices();
    fresh->UpdateBoxes();
    EXPECT_EQ(std::memcmp(&inst->GetWorldMatrix(), &fresh->GetWorldMatrix(), sizeof(EvMatrix43)), 0)
        << step.what << ": " << Show(inst->GetWorldMatrix()) << " against " << Show(fresh->GetWorldMatrix());
    EXPECT_EQ(std::memcmp(&inst->GetUnscaledWorldMatrix(), &fresh->GetUnscaledWorldMatrix(), sizeof(EvMatrix43)),
              0)
        << step.what;
    EXPECT_EQ(std::memcmp(&inst->GetLocalMatrix(), &fresh->GetLocalMatrix(), sizeof(EvMatrix43)), 0) << step.what;
    EXPECT_EQ(std::memcmp(&inst->GetWorldBoundBox(), &fresh->GetWorldBoundBox(), sizeof(SActorBox)), 0)
        << step.what;
    EXPECT_EQ(std::memcmp(&inst->GetWorldHitBox(), &fresh->GetWorldHitBox(), sizeof(SActorBox)), 0) << step.what;
    m_engine->DestroyInstance(fresh);
  }
  // The step list leaves the instance where the new one starts, which the
  // first update of each was compared with: the list did change things.
  EXPECT_TRUE(Near(inst->GetWorldMatrix(), Moved(-1 + 1, 0 - 2, 2 + 0.5f))) << Show(inst->GetWorldMatrix());
  m_engine->DestroyInstance(inst);
  m_engine->DestroyInstance(parent);
}

// The world boxes follow the pose's frame box and the world as the engine
// updates the instance, however often they are asked for between updates.
TEST_F(ActorInstanceTest, TheWorldBoxesFollowThePoseAndThePlacementBetweenQuestions) {
  EV_Actor def;
  FillSimpleActor(def, 30);  // frame f: half (20 + f, 20, 30) about (0, 0, 30)
  Put("boxed.koa", def);
  EV_ActorInstance* inst = Make("boxed");
  ASSERT_NE(inst, nullptr);
  ASSERT_TRUE(inst->PlayPose("all", false, 1.0f, false, false, false));
  inst->SetScale(1, 1, 2);
  // Moved on odd ticks only: on the others the pose alone changes the box.
  for (int tick = 1; tick <= 4; ++tick) {
    const float x = 10.0f * static_cast<float>(tick - (tick + 1) % 2);
    if (tick % 2) inst->GetPlacementMatrix().row[3].Set(x, 0, 0);
    m_engine->Tick(100);  // three frames a tick
    const float f = 3.0f * tick;
    for (int ask = 0; ask < 2; ++ask) {
      inst->UpdateMatrices();
      inst->UpdateBoxes();
      const SActorBox& hit = inst->GetWorldHitBox();
      EXPECT_FLOAT_EQ(hit.m_half.x, 20.0f + f) << tick;
      EXPECT_FLOAT_EQ(hit.m_half.z, 60.0f) << tick;
      EXPECT_FLOAT_EQ(hit.m_centre.x, x) << tick;
      EXPECT_FLOAT_EQ(hit.m_centre.z, 60.0f) << tick;
    }
  }
  m_engine->DestroyInstance(inst);
}

TEST_F(ActorInstanceTest, LinkingToAMissingPointFailsAndLeavesTheInstanceUnderTheUpdateRoot) {
  EV_Actor def;
  FillSimpleActor(def, 2);
  Put("a.koa", def);
  EV_ActorInstance* parent = Make("a");
  EV_ActorInstance* child = Make("a");
  EXPECT_FALSE(child->LinkTo(parent, "tail"));
  EXPECT_EQ(child->GetParent(), m_engine->GetUpdateRoot());
  EXPECT_TRUE(child->IsActive());
  EXPECT_FALSE(child->LinkTo(nullptr, "hand"));
  EXPECT_EQ(child->GetParent(), m_engine->GetUpdateRoot());
  // A parent cannot hang under its own child.
  ASSERT_TRUE(child->LinkTo(parent, nullptr));
  EXPECT_FALSE(parent->LinkTo(child, "hand"));
  EXPECT_EQ(parent->GetParent(), m_engine->GetUpdateRoot());
  m_engine->DestroyInstance(child);
  m_engine->DestroyInstance(parent);
}

TEST_F(ActorInstanceTest, DestroyingAParentLeavesItsChildrenUnderTheUpdateRoot) {
  EV_Actor def;
  FillSimpleActor(def, 2);
  Put("a.koa", def);
  EV_ActorInstance* parent = Make("a");
  EV_ActorInstance* first = Make("a");
  EV_ActorInstance* second = Make("a");
  ASSERT_TRUE(first->LinkTo(parent, "hand"));
  ASSERT_TRUE(second->LinkTo(parent, "body"));
  EXPECT_EQ(parent->GetFirstChild(), second);  // newest first
  m_engine->DestroyInstance(parent);
  EXPECT_EQ(first->GetParent(), m_engine->GetUpdateRoot());
  EXPECT_EQ(second->GetParent(), m_engine->GetUpdateRoot());
  EXPECT_EQ(m_engine->GetUpdateRoot()->GetFirstChild(), second);
  EXPECT_EQ(second->GetNextSibling(), first);
  first->GetPlacementMatrix().row[3].Set(3, 4, 5);
  m_engine->Tick(0);
  EXPECT_TRUE(Near(first->GetWorldMatrix(), Moved(3, 4, 5)));
  m_engine->DestroyInstance(first);
  m_engine->DestroyInstance(second);
  EXPECT_EQ(m_engine->GetUpdateRoot()->GetFirstChild(), nullptr);
}

TEST_F(ActorInstanceTest, ParkingMovesUnlinkedInstancesOnlyAndParkedOnesAreNotUpdated) {
  EV_Actor def;
  FillSimpleActor(def, 50);
  Put("a.koa", def);
  EV_ActorInstance* parent = Make("a");
  EV_ActorInstance* linked = Make("a");
  ASSERT_TRUE(linked->LinkTo(parent, "hand"));
  linked->SetActive(false, false);
  EXPECT_FALSE(linked->IsActive());
  EXPECT_EQ(linked->GetParent(), parent);
  parent->SetActive(false, false);
  EXPECT_EQ(parent->GetParent(), m_engine->GetParkedRoot());
  ASSERT_TRUE(parent->PlayPose("all", true, 1.0f, false, false, false));
  m_engine->Tick(100);
  EXPECT_EQ(parent->GetFrame(), 0.0f);
  EXPECT_EQ(g_actorStats.m_instancesParked, 1);
  parent->SetActive(true, false);
  EXPECT_EQ(parent->GetParent(), m_engine->GetUpdateRoot());
  m_engine->Tick(100);
  EXPECT_EQ(parent->GetFrame(), 3.0f);
  // Unlinked, it hangs under the update root, active.
  linked->Unlink();
  EXPECT_TRUE(linked->IsActive());
  EXPECT_EQ(linked->GetParent(), m_engine->GetUpdateRoot());
  m_engine->DestroyInstance(linked);
  m_engine->DestroyInstance(parent);
}

TEST_F(ActorInstanceTest, AStartDelayHoldsTheClockAndTheRestOfTheTickGoesOn) {
  EV_Actor def;
  FillSimpleActor(def, 50);
  Put("a.koa", def);
  EV_ActorInstance* inst = Make("a");
  ASSERT_TRUE(inst->PlayPose("all", false, 1.0f, false, false, false));
  EXPECT_EQ(inst->AddDelay(100), 100u);
  inst->SetPosition(500, 0, 0);
  m_engine->Tick(60);
  EXPECT_EQ(inst->GetFrame(), 0.0f);
  EXPECT_FLOAT_EQ(inst->GetWorldHitBox().m_centre.x, 500.0f) << "the boxes follow the world while it waits";
  m_engine->Tick(60);  // 40 ms of it wait, 20 ms play
  EXPECT_FLOAT_EQ(inst->GetFrame(), 0.6f);
  inst->AddDelay(1000);
  inst->ClearDelay();
  m_engine->Tick(100);
  EXPECT_FLOAT_EQ(inst->GetFrame(), 3.6f);
  m_engine->DestroyInstance(inst);
}

TEST_F(ActorInstanceTest, ShutdownFinishesAtOnceWithoutEffectsAndAfter15000MsWithUnfinishedOnes) {
  EV_Actor plain;
  FillSimpleActor(plain, 2);
  Put("plain.koa", plain);
  EV_Actor lit;
  FillSimpleActor(lit, 2);
  lit.m_effects.push_back(new TestEndlessEffect());
  Put("lit.koa", lit);
  EV_ActorInstance* a = Make("plain");
  EV_ActorInstance* b = Make("lit");
  ASSERT_EQ(b->GetEffects().size(), 1u);
  EXPECT_EQ(b->GetEffects()[0]->GetData(), b->GetActor()->m_effects[0]);
  a->Shutdown();
  b->Shutdown();
  EXPECT_TRUE(a->IsShutdownFinished());
  EXPECT_FALSE(b->IsShutdownFinished());
  m_engine->Tick(15000);
  b->Shutdown();  // a second call changes nothing
  EXPECT_FALSE(b->IsShutdownFinished());
  m_engine->Tick(1);
  EXPECT_TRUE(b->IsShutdownFinished());
  m_engine->DestroyInstance(a);
  m_engine->DestroyInstance(b);
}

TEST_F(ActorInstanceTest, SkinsComeAndGoByNameAndByTheDefinitionsMessages) {
  EV_Actor def;
  FillSimpleActor(def, 2);
  def.m_skins.push_back(new TestPartDef());
  Put("a.koa", def);
  TestPartDef cloth;
  ev_base::EvMemoryArchive ar;
  ar.BeginWrite(64);
  ASSERT_TRUE(ar.WriteObject(&cloth, true));
  WriteBytes("m/cloth.evs", Bytes(ar.GetBuffer(), ar.GetBuffer() + ar.GetSize()));
  EV_ActorInstance* inst = Make("a");
  ASSERT_EQ(inst->GetSkins().size(), 1u);  // the embedded one
  EXPECT_TRUE(inst->AddSkin("cloth"));
  EXPECT_FALSE(inst->AddSkin("felt"));
  ASSERT_EQ(inst->GetSkins().size(), 2u);
  EV_ObjectData* clothDef = m_engine->FindLoaded("cloth.evs");
  ASSERT_NE(clothDef, nullptr);
  EXPECT_EQ(clothDef->m_refCount, 1);
  EXPECT_TRUE(inst->RemoveSkin("cloth"));  // found under the fall-back extension
  EXPECT_FALSE(inst->RemoveSkin("cloth"));
  EXPECT_EQ(clothDef->m_refCount, 0);
  ASSERT_EQ(inst->GetSkins().size(), 1u);
  // The definition tells its instances about a new skin and a removed one.
  inst->GetActor()->NotifyInstances(EV_NOTIFY_SKIN_ADDED, 0);
  EXPECT_EQ(inst->GetSkins().size(), 2u);
  inst->GetActor()->NotifyInstances(EV_NOTIFY_SKIN_REMOVED, 0);
  inst->GetActor()->NotifyInstances(EV_NOTIFY_SKIN_REMOVED, 5);  // no such skin
  EXPECT_EQ(inst->GetSkins().size(), 1u);
  EXPECT_EQ(inst->GetActor()->m_skins[0]->m_instances.size(), 1u);
  m_engine->DestroyInstance(inst);
}

TEST_F(ActorInstanceTest, ASkinOfTheActorsOwnFileIsRemovedByItsOwnName) {
  EV_Actor def;
  FillSimpleActor(def, 2);
  TestPartDef* belt = new TestPartDef();
  belt->m_skinName = "belt";
  def.m_skins.push_back(belt);
  Put("a.koa", def);
  EV_ActorInstance* inst = Make("a");
  ASSERT_EQ(inst->GetSkins().size(), 1u);
  EXPECT_FALSE(inst->RemoveSkin("boots"));
  EXPECT_TRUE(inst->RemoveSkin("belt"));
  EXPECT_TRUE(inst->GetSkins().empty());
  EXPECT_TRUE(inst->GetActor()->m_skins[0]->m_instances.empty()) << "the skin instance is gone";
  m_engine->DestroyInstance(inst);
}

}  // namespace
