#include <gtest/gtest.h>

#include <cmath>

#include "base/math/ev_ligth.h"
#include "base/math/ev_math.h"
#include "math_test_util.h"

namespace {

EvLightRecord Light(int type) {
  EvLightRecord l = {};
  l.type = type;
  l.color[0] = l.color[1] = l.color[2] = 1.0f;
  l.range = 100.0f;
  l.attenuation0 = 1.0f;
  return l;
}

const EvVector3 kP(0, 0, 0), kUp(0, 0, 1), kAmbientLight(0.25f, 0.25f, 0.25f);

uint32_t Lit(const EvLightRecord* lights, float alpha = 1.0f) {
  // Ambient 0.5, diffuse 0.5, emissive 0.125 in every channel: binary
  // fractions, so the sums are exact before the truncation to 0..255.
  return LightVertexList(kP, kUp, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.125f, 0.125f, 0.125f,
                         kAmbientLight, lights, alpha);
}

TEST(Lighting, NoLightsGiveAmbientAndEmissive) {
  // 0.25*0.5 + 0.125 = 0.25 -> 63.
  EXPECT_EQ(Lit(nullptr, 0.5f), MakeArgb(63, 63, 63, 127));
  const uint32_t bright = LightVertexList(kP, kUp, 1, 1, 1, 1, 1, 1, 2, 0, 0, kAmbientLight,
                                          nullptr, 1.0f);
  EXPECT_EQ(bright >> 16 & 255, 255u) << "channels above 1 saturate";
  EXPECT_EQ(bright & 255, 63u);
}

TEST(Lighting, PointLights) {
  EvLightRecord l = Light(EV_LIGHT_POINT);
  l.position.Set(0, 0, 2);
  l.attenuation0 = 0.5f;
  l.attenuation1 = 0.25f;  // 0.25*2 + 0.5 = 1 at distance 2
  l.color[0] = 0.5f;
  l.color[1] = l.color[2] = 0.0f;
  // 0.25 + 0.5*0.5*1 = 0.5 red; 0.25 green and blue.
  EXPECT_EQ(Lit(&l), MakeArgb(127, 63, 63, 255));
  l.range = 2.0f;  // exactly at the range: nothing
  EXPECT_EQ(Lit(&l), MakeArgb(63, 63, 63, 255));
  l.range = 100.0f;
  l.position.Set(0, 0, -2);  // behind the surface
  EXPECT_EQ(Lit(&l), MakeArgb(63, 63, 63, 255));
  EvVector3 out;
  l.position.Set(0, 2, 0);  // grazing: N.L = 0
  LightVertex(out, kP, kUp, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.125f, 0.125f, 0.125f, kAmbientLight, &l);
  EXPECT_FLOAT_EQ(out.x, 0.25f);
}

TEST(Lighting, PointLightAttenuationUsesTheSquaredDistance) {
  EvLightRecord l = Light(EV_LIGHT_POINT);
  l.position.Set(0, 0, 2);  // d = 2
  l.attenuation0 = 0.5f;
  l.attenuation1 = 0.0f;
  l.attenuation2 = 0.125f;  // 0.5 + 0.125*2*2 = 1
  l.color[0] = 0.5f;
  l.color[1] = l.color[2] = 0.0f;
  EXPECT_EQ(Lit(&l), MakeArgb(127, 63, 63, 255));
  l.attenuation2 = 0.375f;  // 0.5 + 1.5 = 2: half the light
  l.color[0] = 1.0f;
  EXPECT_EQ(Lit(&l), MakeArgb(127, 63, 63, 255));
}

TEST(Lighting, BlendAddsLightsWithStoredDirectionAndWhiteMaterial) {
  EvLightRecord l = Light(EV_LIGHT_DIRECTIONAL);
  l.direction.Set(0, 0, 1);  // taken as stored: faces the up normal
  l.color[0] = 0.5f;
  l.color[1] = 0.25f;
  l.color[2] = 0.0f;
  // Half way between black-opaque and red-clear, plus the light on white.
  EXPECT_EQ(LightVertexBlend(kP, kUp, 0xFF000000u, 0x00FF0000u, 0.5f, &l),
            MakeArgb(255, 63, 0, 255));
  l.direction.Set(0, 0, -1);  // pointing away as stored: no light
  EXPECT_EQ(LightVertexBlend(kP, kUp, 0xFF000000u, 0x00FF0000u, 0.5f, &l), MakeArgb(127, 0, 0, 255));
  // The alpha is colorA's, whatever t says.
  EXPECT_EQ(LightVertexBlend(kP, kUp, 0x40000000u, 0xC0000000u, 1.0f, nullptr) >> 24, 0x40u);
}

TEST(Lighting, DirectionalLightsAndClamping) {
  EvLightRecord l = Light(EV_LIGHT_DIRECTIONAL);
  l.direction.Set(0, 0, -1);  // shining down onto an up-facing normal
  EvVector3 out;
  LightVertex(out, kP, kUp, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.125f, 0.125f, 0.125f, kAmbientLight, &l);
  EXPECT_FLOAT_EQ(out.y, 0.25f + 0.5f);
  // A long normal: N.D above 1 is clamped to 1.
  LightVertex(out, kP, EvVector3(0, 0, 3), 0, 0, 0, 0.5f, 0.5f, 0.5f, 0, 0, 0, kAmbientLight, &l);
  EXPECT_FLOAT_EQ(out.z, 0.5f);
  // The colour forms take the direction as stored.
  EXPECT_EQ(LightVertexColor(kP, kUp, 0x80102030u, &l), 0x80102030u);
  l.direction.Set(0, 0, 0.5f);
  EXPECT_EQ(LightVertexColor(kP, kUp, 0x80102030u, &l),
            MakeArgb(0x10 + 127, 0x20 + 127, 0x30 + 127, 0x80));
  const uint32_t blend = LightVertexBlend(kP, kUp, 0xFF000000u, 0x00FF0000u, 0.5f, nullptr);
  EXPECT_EQ(blend, MakeArgb(127, 0, 0, 255));
}

TEST(Lighting, UnsupportedTypesWarnAndUnknownTypesAssert) {
  mtest::LogCapture capture;
  EvLightRecord spot = Light(EV_LIGHT_SPOT), par = Light(EV_LIGHT_PARALLEL_POINT);
  spot.next = &par;
  EXPECT_EQ(Lit(&spot), MakeArgb(63, 63, 63, 255));
  ASSERT_EQ(mtest::LogCapture::Texts().size(), 2u);
  EXPECT_EQ(mtest::LogCapture::Texts()[0].second, "警告: 目前不支持聚光灯.\n");
  EXPECT_EQ(mtest::LogCapture::Texts()[0].first, EV_MATH_LOG_ERROR);
  EXPECT_EQ(mtest::LogCapture::Texts()[1].second, "警告: 目前不支持Parallel Point Light.\n");
  EvLightRecord bad = Light(7);
  EXPECT_TRUE(mtest::Asserts([&] { Lit(&bad); }, "使用了未知的灯光类型"));
}

TEST(Lighting, FogAndModulate) {
  const EvFog fog = {1.0f, 0.5f, 0.0f, 10.0f, 20.0f};
  EXPECT_EQ(FogColor(EvVector3(0, 0, 5), fog), MakeArgb(255, 127, 0, 255));
  EXPECT_EQ(FogColor(EvVector3(0, 0, 15), fog), MakeArgb(255, 127, 0, 127));
  EXPECT_EQ(FogColor(EvVector3(0, 0, 25), fog), MakeArgb(255, 127, 0, 0));
  const EvFog flat = {1, 1, 1, 10, 10};
  EXPECT_EQ(FogColor(EvVector3(0, 0, 25), flat), 1u);
  EvVector3 m;
  Modulate(m, 1, 0.5f, 2, 0.5f, 0.5f, 0.25f);
  EXPECT_TRUE(mtest::Near3(m, 0.5f, 0.25f, 0.5f, 0));
  // Huge or invalid values stay within the channel clamp.
  EXPECT_EQ(LightVertexList(kP, kUp, 0, 0, 0, 0, 0, 0, 1e30f, -1e30f, NAN, kAmbientLight, nullptr, 2.0f),
            MakeArgb(255, 0, 0, 255));
}

}  // namespace
