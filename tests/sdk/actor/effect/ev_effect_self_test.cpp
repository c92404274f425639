// Effects that show an actor of their own (a ghost model, a particle's
// actor): an actor that would show itself again without end is refused,
// with one line, and everything else about the effect goes on.
#include "effect_test_support.h"

using namespace efftest;

namespace {

class EffectSelfTest : public EffectEngineTest {
 protected:
  // An actor file of a simple actor carrying the effect (which it takes).
  void PutCarrier(const std::string& name, EV_Effect* effect) {
    EV_Actor def;
    actortest::FillSimpleActor(def, 4);
    def.m_effects.push_back(effect);
    PutActor(name + ".koa", def);
  }
  EV_ActorInstance* Make(const char* name) {
    EV_ActorInstance* inst = CreateActor(name);
    EXPECT_NE(inst, nullptr) << name;
    if (inst) {
      EXPECT_TRUE(inst->Create(nullptr, nullptr));
    }
    return inst;
  }
  template <class Inst>
  static Inst* EffectOf(EV_ActorInstance* inst) {
    return inst && inst->GetEffects().size() == 1 ? dynamic_cast<Inst*>(inst->GetEffects()[0]) : nullptr;
  }
  static EV_EffectBlur* Blur(const char* model) {
    EV_EffectBlur* blur = new EV_EffectBlur();
    blur->m_ghostModel = model;
    return blur;
  }
  static EV_EffectEmitter* Emitter(int kind, const char* actor) {
    EV_EffectEmitter* e = new EV_EffectEmitter();
    e->m_particleKind = kind;
    e->m_particleActor = actor;
    e->m_particlePose = "all";
    e->m_defaultRate = 3000;
    return e;
  }
  int Refusals() const { return CountLines("shows itself in its own effect, refused"); }
};

TEST_F(EffectSelfTest, AGhostModelThatIsTheCarrierItselfIsRefusedAndTheCarrierIsDrawnInstead) {
  PutCarrier("self", Blur("self"));
  EV_ActorInstance* inst = Make("self");  // would not come back without the refusal
  EV_EftInstBlur* blur = EffectOf<EV_EftInstBlur>(inst);
  ASSERT_NE(blur, nullptr);
  EXPECT_EQ(blur->m_pGhostModel, nullptr);
  EXPECT_EQ(Refusals(), 1) << AllLines();
  EXPECT_EQ(CountLines("EV_EftInstBlur::Reset: actor [self]"), 1);
  EXPECT_EQ(inst->GetActor()->m_instances.size(), 1u) << "the refused instance is gone";
  EXPECT_EQ(inst->GetActor()->m_refCount, 1) << "and its reference given back";
  // A reset asks again and is refused again.
  blur->OnMessage(0, 0);
  EXPECT_EQ(Refusals(), 2);
  m_engine->DestroyInstance(inst);
}

TEST_F(EffectSelfTest, TwoActorsShowingEachOtherStopWhereTheFirstWouldComeAgain) {
  PutCarrier("a", Blur("b"));
  PutCarrier("b", Blur("a"));
  EV_ActorInstance* a = Make("a");
  EV_EftInstBlur* outer = EffectOf<EV_EftInstBlur>(a);
  ASSERT_NE(outer, nullptr);
  ASSERT_NE(outer->m_pGhostModel, nullptr) << "a shows b";
  EXPECT_EQ(outer->m_pGhostModel->GetMadeFor(), a);
  EV_EftInstBlur* inner = EffectOf<EV_EftInstBlur>(outer->m_pGhostModel);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->m_pGhostModel, nullptr) << "b inside a does not show a again";
  EXPECT_EQ(Refusals(), 1) << AllLines();
  EV_ObjectData* bDef = outer->m_pGhostModel->GetData();
  m_engine->DestroyInstance(a);
  EXPECT_TRUE(bDef->m_instances.empty()) << "the ghost model went with its carrier";
}

TEST_F(EffectSelfTest, AGhostModelOfAnotherActorIsMadeWithoutALine) {
  PutCarrier("a", Blur("owner"));
  EV_ActorInstance* owner = Owner();  // writes owner.koa, which carries nothing
  EV_ActorInstance* a = Make("a");
  EV_EftInstBlur* blur = EffectOf<EV_EftInstBlur>(a);
  ASSERT_NE(blur, nullptr);
  ASSERT_NE(blur->m_pGhostModel, nullptr);
  EXPECT_EQ(blur->m_pGhostModel->GetActor(), owner->GetActor());
  EXPECT_EQ(Refusals(), 0) << AllLines();
  m_engine->DestroyInstance(a);
  m_engine->DestroyInstance(owner);
}

TEST_F(EffectSelfTest, AParticleActorThatIsTheCarrierItselfIsRefusedOnceAndTheParticlesStillLive) {
  struct Case {
    int kind;
    const char* what;
  } cases[] = {{2, "one shared actor"}, {1, "an actor per particle"}};
  for (const Case& c : cases) {
    m_lines.clear();
    PutCarrier("spray", Emitter(c.kind, "spray"));
    EV_ActorInstance* inst = Make("spray");
    EV_EftInstEmitter* e = EffectOf<EV_EftInstEmitter>(inst);
    ASSERT_NE(e, nullptr) << c.what;
    EXPECT_EQ(e->m_pSharedActor, nullptr) << c.what;
    for (int i = 0; i < 3; ++i) m_engine->Tick(1);  // three particles a tick
    EXPECT_EQ(e->CountLive(), 9) << c.what;
    for (const EV_Particle* p = e->GetLive(); p; p = p->m_pNext) EXPECT_EQ(p->m_pActor, nullptr) << c.what;
    EXPECT_EQ(Refusals(), 1) << c.what << ": asked once until the next reset\n" << AllLines();
    EXPECT_EQ(inst->GetActor()->m_instances.size(), 1u) << c.what;
    e->OnMessage(0, 0);
    m_engine->Tick(1);
    EXPECT_EQ(Refusals(), 2) << c.what << ": a reset asks again";
    m_engine->DestroyInstance(inst);
    m_engine->FlushCache();
  }
}

TEST_F(EffectSelfTest, AParticleActorOfAnotherActorIsMadeForEveryParticle) {
  PutCarrier("spray", Emitter(1, "owner"));
  EV_ActorInstance* owner = Owner();
  EV_ActorInstance* inst = Make("spray");
  EV_EftInstEmitter* e = EffectOf<EV_EftInstEmitter>(inst);
  ASSERT_NE(e, nullptr);
  m_engine->Tick(1);
  ASSERT_EQ(e->CountLive(), 3);
  for (const EV_Particle* p = e->GetLive(); p; p = p->m_pNext) {
    ASSERT_NE(p->m_pActor, nullptr);
    EXPECT_EQ(p->m_pActor->GetActor(), owner->GetActor());
    EXPECT_EQ(p->m_pActor->GetMadeFor(), inst);
  }
  EXPECT_EQ(Refusals(), 0) << AllLines();
  m_engine->DestroyInstance(inst);
  EXPECT_EQ(owner->GetActor()->m_instances.size(), 1u);
  m_engine->DestroyInstance(owner);
}

}  // namespace
