// The sample effects the actor tool builds: each ".kof" loads by name, and
// the sample figure carries one effect of each kind that run as it walks.
#include "effect_test_support.h"

using namespace efftest;

namespace {

const std::string kSamples = std::string(EV_CLIENT_DIR) + "/packed/model/actor/";

class EffectSampleTest : public EffectEngineTest {
 protected:
  void SetUp() override {
    EffectEngineTest::SetUp();
    m_engine->AddSearchPath(kSamples.c_str(), EV_DATA_ACTOR);
    m_engine->AddSearchPath(kSamples.c_str(), EV_DATA_EFFECT);
  }
};

TEST_F(EffectSampleTest, EverySampleEffectLoadsAsItsKind) {
  const struct {
    const char* name;
    EvClassType* type;
  } cases[] = {
      {"vortex_sparks", &EV_EffectEmitter::ms_classType}, {"blade_trail", &EV_EffectRibbon::ms_classType},
      {"wisp_trail", &EV_EffectDynRibbon::ms_classType},  {"ground_ring", &EV_EffectProjector::ms_classType},
      {"afterimage", &EV_EffectBlur::ms_classType},
  };
  for (const auto& c : cases) {
    EV_ObjectData* data = m_engine->LoadObject(c.name, EV_DATA_EFFECT);
    ASSERT_NE(data, nullptr) << c.name << AllLines();
    EXPECT_EQ(data->GetClassType(), c.type) << c.name;
    m_engine->Unload(data);
  }
  EV_ObjectData* sparks = m_engine->LoadObject("vortex_sparks", EV_DATA_EFFECT);
  ASSERT_NE(sparks, nullptr);
  const EV_EffectEmitter* e = static_cast<EV_EffectEmitter*>(sparks);
  ASSERT_EQ(e->m_forceFields.size(), 1u);
  EXPECT_EQ(e->m_forceFields[0]->m_iKind, EV_ForceField::KIND_VORTEX);
  m_engine->Unload(sparks);
}

TEST_F(EffectSampleTest, TheSampleFigureRunsItsFiveEffectsAsItWalks) {
  EV_ActorInstance* fig = CreateActor("fx_dancer");
  ASSERT_NE(fig, nullptr) << AllLines();
  ASSERT_TRUE(fig->Create(nullptr, nullptr));
  ASSERT_EQ(fig->GetEffects().size(), 5u);
  ASSERT_TRUE(fig->PlayPose("walk", true, 1.0f, false, false, false));
  EV_EftInstEmitter* sparks = dynamic_cast<EV_EftInstEmitter*>(fig->GetEffects()[0]);
  EV_EftInstRibbon* trail = dynamic_cast<EV_EftInstRibbon*>(fig->GetEffects()[1]);
  EV_EftInstDynRibbon* wisp = dynamic_cast<EV_EftInstDynRibbon*>(fig->GetEffects()[2]);
  EV_EftInstBlur* blur = dynamic_cast<EV_EftInstBlur*>(fig->GetEffects()[4]);
  ASSERT_TRUE(sparks && trail && wisp && blur);
  bool sawSection = false, sawGhost = false;
  for (int i = 0; i < 20; ++i) {
    fig->SetPosition(static_cast<float>(i * 4), 0, 0);
    fig->Update(33);
    sawSection = sawSection || !trail->m_sections.empty();
    sawGhost = sawGhost || !blur->m_ghosts.empty();
  }
  EXPECT_GT(sparks->CountLive(), 0);
  EXPECT_GT(wisp->m_samples.size(), 1u);
  EXPECT_TRUE(sawSection);
  EXPECT_TRUE(sawGhost);
  EvEffectsRender(fig->GetEffects(), nullptr, 1);
  m_engine->DestroyInstance(fig);
}

}  // namespace
