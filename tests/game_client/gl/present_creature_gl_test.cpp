// A present creature's body drawn through its own Render on the Direct3D 8
// device's gl back end (EGL surfaceless): the body is an unlit, textured
// quad, and the creature's fade alpha, stepped by its 30 ms graph timer,
// blends the texel over the background in the transparent pass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "actor/actor_sys.h"
#include "actor/ev_actor.h"
#include "actor/ev_actor_instance.h"
#include "actor/ev_material.h"
#include "actor/ev_skin.h"
#include "dx8_test_support.h"
#include "present/present_creature.h"
#include "present/present_scene.h"
#include "sdk/actor/actor_test_support.h"
#include "sdk/actor/gl/actor_gl_support.h"
#include "shared/gs_creature/cre_tables.h"

namespace {

constexpr int kWidth = 160, kHeight = 120;
constexpr DWORD kBackground = 0xFF2060A0u;
const int kTexel[3] = {220, 100, 20};

int Channel(DWORD c, int shift) { return int((c >> shift) & 0xFF); }

// The creature's body: a still quad of half size 1 facing +z about the
// origin, textured with the test's texel, unlit and two-sided. The identity
// view and the tenth-scaling projection put it in the middle tenth of the
// target, so the middle pixel is the body's and a corner pixel the
// background's.
class PresentCreatureGlTest : public actorgl::ActorPixelTest {
 protected:
  void SetUp() override {
    Dx8Test::SetUp();
    const uint8_t texel[3] = {uint8_t(kTexel[0]), uint8_t(kTexel[1]), uint8_t(kTexel[2])};
    StartWithTexture("/tmp/present_creature_gl_", kWidth, kHeight, "body.bmp", texel);
    m_def = actortest::NewStillActor(EvVector3(1, 1, 1));
    m_def->m_lightingMode = 0;
    EV_VaSkin* skin = new EV_VaSkin();
    skin->m_kind = EV_OBJKIND_EMBEDDED;
    skin->m_skinName = "quad";
    const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corner)
      skin->m_baseVertices.push_back({EvVector3(c[0], c[1], 0), EvVector3(0, 0, 1), (c[0] + 1) / 2, (1 - c[1]) / 2});
    skin->m_sections.push_back({"m", "body.bmp", {0, 1, 2, 0, 2, 3}});
    skin->m_pMaterialLibrary = new EV_MaterialLib();
    EV_MtlStandard* m = new EV_MtlStandard();
    m->m_materialName = "m";
    m->m_baseTexture = "body.bmp";
    m->m_bTwoSided = true;
    skin->m_pMaterialLibrary->Add(m);
    m_def->m_skins.push_back(skin);
    m_inst = actortest::InstanceOf(m_engine, m_def, Device(), nullptr);

    m_row.visible = 1.0f;
    m_creature.reset(new CPresentCreature());
    m_creature->m_pScene = &m_scene;
    m_creature->m_pModel = &m_row;
    m_creature->m_pGraph = m_inst;
  }
  void TearDown() override {
    // The instance is ours: the creature lets it go before it is deleted.
    if (m_creature) m_creature->m_pGraph = nullptr;
    m_creature.reset();
    if (m_inst) m_engine->DestroyInstance(m_inst);
    delete m_def;
    ActorPixelTest::TearDown();
  }
  // One frame as the scene graph draws it: the opaque pass, then pass 1.
  void DrawFrame() {
    ASSERT_TRUE(BeginFrame(kBackground));
    m_creature->Render(nullptr, Device(), 2);
    m_creature->Render(nullptr, Device(), 1);
    Device()->EndScene();
  }

  EV_Actor* m_def = nullptr;
  EV_ActorInstance* m_inst = nullptr;
  SModel m_row;
  CPresentScene m_scene;
  std::unique_ptr<CPresentCreature> m_creature;
};

TEST_F(PresentCreatureGlTest, AFadingInCreatureBlendsItsTexelOverTheBackgroundByItsCurrentAlpha) {
  // Shown from hidden, the creature aims at alpha 1 and starts from 0; each
  // graph timer call of e ms (at least 30) moves it by e / 1000, snapping to
  // the target within one step plus 0.01.
  struct Case {
    int calls;
    uint32_t elapsed;
    float alpha;  // worked out by hand from the steps above
  };
  const Case cases[] = {
      {0, 30, 0.0f},    // not faded in at all: the background shows through
      {2, 250, 0.5f},   // half way: 0.25 + 0.25
      {1, 10, 0.03f},   // a short call still steps 30 ms
      {5, 250, 1.0f},   // 0.25 steps reach 1 after four calls and stay
  };
  for (const Case& c : cases) {
    m_creature->m_bShow = 0;
    m_creature->m_fAlpha = 0.0f;
    ASSERT_EQ(m_creature->SetShow(true), 1);
    ASSERT_FLOAT_EQ(m_creature->m_fAlphaTarget, 1.0f);
    for (int i = 0; i < c.calls; ++i) m_creature->OnTimer(0, CPresentCreature::GRAPH_TIMER, c.elapsed);
    ASSERT_NEAR(m_creature->m_fAlpha, c.alpha, 1e-5f) << c.calls << " calls of " << c.elapsed << " ms";
    DrawFrame();

    const DWORD middle = Pixel(kWidth / 2, kHeight / 2);
    const DWORD corner = Pixel(2, 2);
    char text[160];
    std::snprintf(text, sizeof text, "alpha %g: middle 0x%08X, corner 0x%08X", double(c.alpha), unsigned(middle),
                  unsigned(corner));
    for (int k = 0; k < 3; ++k) {
      const int shift = 16 - 8 * k;
      const int back = Channel(kBackground, shift);
      const int expected = int(std::lround(c.alpha * kTexel[k] + (1.0f - c.alpha) * back));
      EXPECT_NEAR(Channel(middle, shift), expected, 3) << text << " channel " << k;
      EXPECT_EQ(Channel(corner, shift), back) << text << " channel " << k;
    }
  }
}

TEST_F(PresentCreatureGlTest, AHiddenCreatureFadesOutToTheBackgroundAndIsThenFinished) {
  m_creature->m_bShow = 0;
  ASSERT_EQ(m_creature->SetShow(true), 1);
  for (int i = 0; i < 4; ++i) m_creature->OnTimer(0, CPresentCreature::GRAPH_TIMER, 250);
  ASSERT_FLOAT_EQ(m_creature->m_fAlpha, 1.0f);
  ASSERT_EQ(m_creature->SetShow(false), 1);
  EXPECT_FLOAT_EQ(m_creature->m_fAlphaTarget, 0.0f);
  // Three quarters of a second later a quarter of the texel is left.
  for (int i = 0; i < 3; ++i) m_creature->OnTimer(0, CPresentCreature::GRAPH_TIMER, 250);
  EXPECT_FALSE(m_creature->IsFinished());
  DrawFrame();
  const DWORD middle = Pixel(kWidth / 2, kHeight / 2);
  for (int k = 0; k < 3; ++k) {
    const int shift = 16 - 8 * k;
    const int expected = int(std::lround(0.25f * kTexel[k] + 0.75f * Channel(kBackground, shift)));
    EXPECT_NEAR(Channel(middle, shift), expected, 3) << "channel " << k;
  }
  m_creature->OnTimer(0, CPresentCreature::GRAPH_TIMER, 250);
  EXPECT_TRUE(m_creature->IsFinished());
  DrawFrame();
  EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2) & 0xFFFFFFu, kBackground & 0xFFFFFFu);
}

}  // namespace
