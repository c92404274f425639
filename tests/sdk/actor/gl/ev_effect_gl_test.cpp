// Particles drawn through the Direct3D 8 device on the gl back end (EGL
// surfaceless): one quad in the middle of the target, read back and
// compared with the blend worked out here by hand; and the device states
// the shared blend modes set and give back.
#include <cmath>
#include <cstdio>

#include "actor/effect/ev_effect_emitter.h"
#include "actor/effect/ev_eft_emitter.h"
#include "dx8_test_support.h"

namespace ev_effect_gl_test {

using namespace dx8test;

namespace {

int Channel(DWORD c, int shift) { return int((c >> shift) & 0xFF); }

::testing::AssertionResult Near(DWORD got, double r, double g, double b) {
  auto q = [](double v) { return int(std::lround(std::fmin(std::fmax(v, 0.0), 1.0) * 255.0)); };
  const int want[3] = {q(b), q(g), q(r)};
  for (int i = 0; i < 3; ++i)
    if (std::abs(Channel(got, 8 * i) - want[i]) > 3) {
      char buf[96];
      std::snprintf(buf, sizeof buf, "got 0x%08X, want %.3f %.3f %.3f", got, r, g, b);
      return ::testing::AssertionFailure() << buf;
    }
  return ::testing::AssertionSuccess();
}

class EffectGlTest : public Dx8Test {
 protected:
  EffectGlTest() : Dx8Test("gl") {}
  void SetUp() override {
    Dx8Test::SetUp();
    ASSERT_TRUE(Start());
  }
  // One red particle of the given opacity over a blue target, drawn with
  // the blend mode; the pixels at the middle and at a corner.
  void DrawParticle(int blendMode, float alpha, DWORD& middle, DWORD& corner, const char* texture = "") {
    EV_EffectEmitter def;
    def.m_defaultRate = 1000;
    def.m_velocityMin.Set(0, 0, 0);
    def.m_velocityMax.Set(0, 0, 0);
    def.m_halfSizeMin.Set(0.5f, 0.5f, 1);
    def.m_halfSizeMax.Set(0.5f, 0.5f, 1);
    def.m_orientation = 0;
    def.m_blendMode = blendMode;
    def.m_texture = texture;
    for (int i = 0; i < 3; ++i) {
      def.m_alpha[i] = alpha;
      def.m_colour[i].Set(1, 0, 0);
    }
    EV_EftInstEmitter inst;
    inst.m_pData = &def;
    inst.Attach();
    inst.Init(Device(), nullptr);
    inst.Update(1);
    ASSERT_EQ(inst.CountLive(), 1);
    EvMatrix4 id;
    id.SetIdentity();
    Device()->SetTransform(ev_graph::EVGTS_VIEW, id);
    Device()->SetTransform(ev_graph::EVGTS_PROJECTION, id);
    ASSERT_TRUE(Device()->Clear(false, true, true, 0xFF0000FFu, 1.0f, 0));
    ASSERT_TRUE(Device()->BeginScene());
    inst.Render(Device(), 1);
    Device()->EndScene();
    middle = Pixel(160, 120);
    corner = Pixel(10, 10);
    inst.Detach();
  }
};

TEST_F(EffectGlTest, AnAdditiveParticleAddsItsColourTimesItsAlpha) {
  DWORD middle = 0, corner = 0;
  DrawParticle(EV_BLEND_ADD, 0.5f, middle, corner);
  EXPECT_TRUE(Near(middle, 0.5, 0, 1));  // blue + red × 0.5
  EXPECT_TRUE(Near(corner, 0, 0, 1));
}

TEST_F(EffectGlTest, AnAlphaBlendedParticleMixesByItsAlpha) {
  DWORD middle = 0, corner = 0;
  DrawParticle(EV_BLEND_ALPHA, 0.25f, middle, corner);
  EXPECT_TRUE(Near(middle, 0.25, 0, 0.75));  // red × 0.25 + blue × 0.75
  EXPECT_TRUE(Near(corner, 0, 0, 1));
}

TEST_F(EffectGlTest, AMissingTextureIsLoggedAndTheParticleDrawsUntextured) {
  DWORD middle = 0, corner = 0;
  DrawParticle(EV_BLEND_ADD, 1.0f, middle, corner, "no_such_spark.tga");
  bool logged = false;
  for (const std::string& line : LogLines())
    logged = logged || line.find("texture no_such_spark.tga not found") != std::string::npos;
  EXPECT_TRUE(logged);
  EXPECT_TRUE(Near(middle, 1, 0, 1));  // blue + red × 1
}

TEST_F(EffectGlTest, BlendModesSetTheirDeviceStatesAndGiveThemBack) {
  ev_graph::EvgDevice* d = Device();
  ev_graph::EvRenderParam p;
  ApplyBlendMode(EV_BLEND_ALPHA_TEST, p, d, 0.5f);
  EXPECT_EQ(d->GetRenderState(ev_graph::EVGRS_ALPHA_REF), 64u);
  EXPECT_EQ(p.alphaTest, 1);
  RestoreBlendMode(EV_BLEND_ALPHA_TEST, p, d);
  EXPECT_EQ(d->GetRenderState(ev_graph::EVGRS_ALPHA_REF), 1u);
  EXPECT_EQ(p.alphaTest, 0);

  d->SetFogColor(0x00123456u);
  ev_graph::EvRenderParam q;
  ApplyBlendMode(EV_BLEND_REV_SUBTRACT, q, d, 1.0f);
  EXPECT_EQ(d->GetRenderState(ev_graph::EVGRS_BLEND_OP), static_cast<uint32_t>(EV_BLENDOP_REVSUBTRACT));
  EXPECT_EQ(d->m_dwFogColor, 0u);
  EXPECT_EQ(q.destBlend, ev_graph::EVGBLEND_ONE);
  RestoreBlendMode(EV_BLEND_REV_SUBTRACT, q, d);
  EXPECT_EQ(d->GetRenderState(ev_graph::EVGRS_BLEND_OP), static_cast<uint32_t>(EV_BLENDOP_ADD));
  EXPECT_EQ(d->m_dwFogColor, 0x00123456u);
}

}  // namespace

// Every mode with what it sets before drawing and what it gives back after:
// the common factors, alpha blending and fog by mode, and codes outside 0..6
// treated as 0.
TEST_F(EffectGlTest, EveryBlendModeSetsItsFactorsAndFogAndRestoresTheFog) {
  using namespace ev_graph;
  struct Case {
    int mode;
    uint32_t src, dest;
    uint8_t blend;
    bool fogOnDuring;
    uint32_t fogColourDuring;
  } cases[] = {
      {0, EVGBLEND_SRCALPHA, EVGBLEND_INVSRCALPHA, 0, true, 0x00123456u},
      {2, EVGBLEND_SRCALPHA, EVGBLEND_INVSRCALPHA, 0, true, 0x00123456u},
      {3, EVGBLEND_SRCALPHA, EVGBLEND_ONE, 1, true, 0u},
      {4, EVGBLEND_SRCALPHA, EVGBLEND_ONE, 1, true, 0u},
      {5, EVGBLEND_DESTCOLOR, EVGBLEND_ZERO, 1, false, 0x00123456u},
      {6, EVGBLEND_DESTCOLOR, EVGBLEND_SRCCOLOR, 1, false, 0x00123456u},
      {7, EVGBLEND_SRCALPHA, EVGBLEND_INVSRCALPHA, 0, true, 0x00123456u},
      {-1, EVGBLEND_SRCALPHA, EVGBLEND_INVSRCALPHA, 0, true, 0x00123456u},
  };
  EvgDevice* d = Device();
  for (const Case& c : cases) {
    d->EnableFog(true);
    d->SetFogColor(0x00123456u);
    d->SetRenderState(EVGRS_ALPHA_REF, 9);
    EvRenderParam p;
    p.srcBlend = EVGBLEND_ZERO;
    p.destBlend = EVGBLEND_ZERO;
    p.blend = 0;
    ApplyBlendMode(c.mode, p, d, 1.0f);
    EXPECT_EQ(p.srcBlend, c.src) << c.mode;
    EXPECT_EQ(p.destBlend, c.dest) << c.mode;
    EXPECT_EQ(p.blend, c.blend) << c.mode;
    EXPECT_EQ(p.alphaTest, 0) << c.mode;
    EXPECT_EQ(d->GetRenderState(EVGRS_ALPHA_REF), 1u) << c.mode;
    EXPECT_EQ(d->m_dwFogEnabled != 0, c.fogOnDuring) << c.mode;
    EXPECT_EQ(d->m_dwFogColor, c.fogColourDuring) << c.mode;
    EXPECT_EQ(d->GetRenderState(EVGRS_BLEND_OP),
              static_cast<uint32_t>(c.mode == 4 ? EV_BLENDOP_REVSUBTRACT : EV_BLENDOP_ADD))
        << c.mode;
    RestoreBlendMode(c.mode, p, d);
    EXPECT_NE(d->m_dwFogEnabled, 0u) << c.mode;
    EXPECT_EQ(d->m_dwFogColor, 0x00123456u) << c.mode;
    EXPECT_EQ(d->GetRenderState(EVGRS_BLEND_OP), static_cast<uint32_t>(EV_BLENDOP_ADD)) << c.mode;
  }
  d->EnableFog(false);
}

}  // namespace ev_effect_gl_test
