#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/math/ev_math.h"
#include "base/core/ev_random.h"
#include "base/math/evm_vertex.h"
#include "math_test_util.h"

namespace {

class MathHelpers : public ::testing::Test {
 protected:
  void SetUp() override { mtest::InitTables(); }
};

// Expected table entry from double arithmetic: the top eight mantissa bits
// of 1/sqrt(f), rounded up from a quarter unit (the table's 0x2000 bias).
uint32_t ExpectedRsqrtEntry(uint32_t i) {
  const uint32_t bits = (i | 0x7E00u) << 15;
  float f;
  std::memcpy(&f, &bits, 4);
  const double r = 1.0 / std::sqrt(static_cast<double>(f));
  const double e = std::floor(std::log2(r));
  const double frac = r / std::exp2(e) - 1.0;
  const uint32_t m8 = static_cast<uint32_t>(std::floor(frac * 256.0 + 0.25));
  return (m8 & 0xFFu) << 15;
}

TEST_F(MathHelpers, RsqrtTableHoldsRoundedMantissas) {
  EXPECT_TRUE(g_evRsqrtTable.ready);
  EXPECT_EQ(g_evRsqrtTable.entry[256], 0x7F8000u);
  int checked = 0;
  for (uint32_t i = 0; i < 512; ++i) {
    if (i == 256) continue;
    EXPECT_EQ(g_evRsqrtTable.entry[i], ExpectedRsqrtEntry(i)) << "entry " << i;
    ++checked;
  }
  EXPECT_EQ(checked, 511);
}

TEST_F(MathHelpers, RsqrtMatchesLibraryOverManyDecades) {
  EXPECT_NEAR(EvMath_RSqrt(4.0f), 0.5f, 1e-7f);
  EXPECT_NEAR(EvMath_RSqrt(1.0f), 1.0f, 1e-7f);
  // Relative error after two Newton steps from an 8-bit estimate: well under 1e-6.
  for (float x = 1e-20f; x < 1e20f; x *= 1.37f) {
    const double want = 1.0 / std::sqrt(static_cast<double>(x));
    EXPECT_NEAR(EvMath_RSqrt(x) / want, 1.0, 1e-6) << "x = " << x;
  }
}

TEST_F(MathHelpers, ClampedInverseTrigonometry) {
  struct Case {
    float x, acos, asin;
  };
  const Case cases[] = {
      {1.5f, 0.0f, EV_HALF_PI},  {1.0f, 0.0f, EV_HALF_PI},   {-2.0f, 3.1415927f, -EV_HALF_PI},
      {-1.0f, EV_PI, -EV_HALF_PI}, {0.5f, std::acos(0.5f), std::asin(0.5f)},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(EvMath_ACosClamped(c.x), c.acos) << c.x;
    EXPECT_FLOAT_EQ(EvMath_ASinClamped(c.x), c.asin) << c.x;
  }
  EXPECT_FLOAT_EQ(EvMath_ATan2(1.0f, -1.0f), static_cast<float>(std::atan2(1.0, -1.0)));
}

TEST_F(MathHelpers, PackedFloatsByHand) {
  struct Case {
    float value;
    int e, m;
    int bits;
  };
  const Case cases[] = {
      {1.0f, 5, 10, 0x0000},   // exponent 0, mantissa 0
      {-1.5f, 5, 10, 0x8200},  // sign, exponent 0, mantissa 0.5
      {0.25f, 5, 10, 0x4800},  // exponent sign set, magnitude 2
      {6.0f, 4, 3, 0x14},      // 1.5 * 2^2: magnitude 2, mantissa 100b
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EvMath_FloatToBits(c.value, c.e, c.m), c.bits) << c.value;
    EXPECT_FLOAT_EQ(EvMath_BitsToFloat(c.bits, c.e, c.m), c.value) << c.value;
  }
}

TEST_F(MathHelpers, PackedFloatsClampAndHaveNoZero) {
  // Smallest positive code: exponent sign set, magnitude 2^(E-1) - 2, mantissa 1.
  const int minBits = (30 << 10) | 1;
  EXPECT_EQ(EvMath_FloatToBits(0.0f, 5, 10), minBits);
  const float smallest = EvMath_BitsToFloat(minBits, 5, 10);
  EXPECT_GT(smallest, 0.0f);
  EXPECT_LT(smallest, 1e-4f);
  EXPECT_EQ(EvMath_FloatToBits(-0.0f, 5, 10), minBits);
  EXPECT_EQ(EvMath_FloatToBits(-1e-30f, 5, 10), minBits | (1 << 15));
  const int maxBits = (15 << 10) | 0x3FF;
  EXPECT_EQ(EvMath_FloatToBits(1e30f, 5, 10), maxBits);
  EXPECT_EQ(EvMath_FloatToBits(-1e30f, 5, 10), maxBits | (1 << 15));
  // Values inside the range survive with the mantissa cut to M bits.
  for (float v = -900.0f; v < 900.0f; v += 13.37f) {
    const float back = EvMath_BitsToFloat(EvMath_FloatToBits(v, 5, 10), 5, 10);
    EXPECT_LE(std::fabs(back - v), std::fabs(v) * (1.0f / 1024.0f)) << v;
    EXPECT_LE(std::fabs(back), std::fabs(v)) << "truncation never grows " << v;
  }
}

TEST_F(MathHelpers, PackedFloatsCheckTheirWidths) {
  EXPECT_TRUE(mtest::Asserts([] { EvMath_FloatToBits(1.0f, 1, 10); },
                             "exponentBits >= 2 && exponentBits <= 8"));
  EXPECT_TRUE(mtest::Asserts([] { EvMath_FloatToBits(1.0f, 9, 10); },
                             "exponentBits >= 2 && exponentBits <= 8"));
  EXPECT_TRUE(mtest::Asserts([] { EvMath_FloatToBits(1.0f, 5, 24); },
                             "mantissaBits >= 2 && mantissaBits <= 23"));
}

// An independent copy of the engine's generator.
struct Lcg {
  uint32_t seed;
  int Next() {
    seed = seed * 214013u + 2531011u;
    return static_cast<int>((seed >> 16) & 0x7FFF);
  }
};

TEST_F(MathHelpers, RandBiasedFollowsItsDraws) {
  EXPECT_EQ(EvRandBiased(5, 3, 4, 50, 2), 5);
  // A centre outside the range is ignored: one draw over the range.
  EvSRand(1234);
  Lcg lcg{1234};
  for (int i = 0; i < 50; ++i) EXPECT_EQ(EvRandBiased(0, 9, 20, 100, 2), lcg.Next() % 10);
  // Always biased: centre + (s mod w) - w/2 after the percent draw.
  EvSRand(99);
  lcg.seed = 99;
  for (int i = 0; i < 200; ++i) {
    const int got = EvRandBiased(0, 99, 50, 100, 10);
    lcg.Next();
    EXPECT_EQ(got, 50 + lcg.Next() % 10 - 5);
    EXPECT_GE(got, 45);
    EXPECT_LE(got, 54);
  }
  // Never biased: a further draw over the range.
  EvSRand(7);
  lcg.seed = 7;
  for (int i = 0; i < 50; ++i) {
    const int got = EvRandBiased(10, 19, 15, 0, 10);
    lcg.Next();
    EXPECT_EQ(got, 10 + lcg.Next() % 10);
  }
  // The widest range does not divide by zero.
  const int wide = EvRandBiased(INT32_MIN, INT32_MAX, 0, 0, 1);
  EXPECT_GE(wide, INT32_MIN);
}

TEST_F(MathHelpers, RandBiasedNeedsADivisor) {
  EvSRand(1);
  EXPECT_TRUE(mtest::Asserts([] { EvRandBiased(0, 9, 5, 100, 0); }, "mRangeDivisor!=0"));
}

TEST_F(MathHelpers, BoundsOfPoints) {
  EvVector3 mn, mx;
  const EvVector3 one[] = {EvVector3(1, 2, 3)};
  EvMath_BoundsOfPoints(mn, mx, one, 1);
  EXPECT_TRUE(mtest::Near3(mn, 1, 2, 3, 0));
  EXPECT_TRUE(mtest::Near3(mx, 1, 2, 3, 0));
  const EvVector3 two[] = {EvVector3(5, 0, 0), EvVector3(3, 0, 0)};
  EvMath_BoundsOfPoints(mn, mx, two, 2);
  EXPECT_EQ(mn.x, 3.0f);
  EXPECT_EQ(mx.x, 5.0f);
  EvMath_BoundsOfPoints(mn, mx, two, 0);
  EXPECT_TRUE(mtest::Near3(mn, 1e30f, 1e30f, 1e30f, 0));
  EXPECT_TRUE(mtest::Near3(mx, -1e30f, -1e30f, -1e30f, 0));
}

TEST_F(MathHelpers, DirectionsOfNamedVectors) {
  struct Case {
    float x, y;
    int dir;
  };
  const Case cases[] = {{0, 1, 0},  {1, 0, 4},  {0, -1, 8},  {-1, 0, 12}, {-1, 1, 14},
                        {1, 1, 2},  {1, -1, 6}, {-1, -1, 10}, {0, 0, 4},  {0.01f, 5, 0},
                        {-0.01f, 5, 0}, {0.01f, -5, 8}};
  for (const Case& c : cases)
    EXPECT_EQ(EvDirection16FromVector(EvVector3(c.x, c.y, 7.0f)), c.dir) << c.x << "," << c.y;
}

TEST_F(MathHelpers, DirectionsSweepTheCompass) {
  // Angle measured clockwise from +Y; each sector is pi/8 wide around its centre.
  for (int step = 0; step < 3600; ++step) {
    const double theta = step * (2.0 * M_PI / 3600.0) + 0.0001;
    const double sector = theta / (M_PI / 8.0);
    const double frac = sector - std::floor(sector);
    if (std::fabs(frac - 0.5) < 1e-3) continue;  // too close to an edge to call
    const int want = static_cast<int>(std::floor(sector + 0.5)) % 16;
    const EvVector3 v(static_cast<float>(std::sin(theta)) * 3.0f,
                      static_cast<float>(std::cos(theta)) * 3.0f, 0.0f);
    ASSERT_EQ(EvDirection16FromVector(v), want) << "theta " << theta;
  }
}

TEST_F(MathHelpers, VectorsOfDirections) {
  for (int i = 0; i < 16; ++i) {
    EvVector3 v;
    EvVectorFromDirection16(v, static_cast<unsigned char>(i));
    EXPECT_TRUE(mtest::Near3(v, static_cast<float>(std::sin(i * M_PI / 8)),
                             static_cast<float>(std::cos(i * M_PI / 8)), 0.0f, 1e-6f))
        << i;
    EXPECT_EQ(EvDirection16FromVector(v), i);
  }
  EvVector3 v15, v200;
  EvVectorFromDirection16(v15, 15);
  EvVectorFromDirection16(v200, 200);
  EXPECT_TRUE(mtest::Near3(v200, v15.x, v15.y, v15.z, 0.0f));
}

TEST_F(MathHelpers, DirectionThresholds) {
  const float want[4] = {0.98079f, 0.83147f, 0.55557f, 0.19509f};
  EvVector3 v;
  EvVectorFromDirection16(v, 0);  // builds the table
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(g_evDirection16.threshold[i], want[i], 1e-5f);
}

TEST_F(MathHelpers, ColoursPackAndUnpack) {
  EXPECT_EQ(MakeArgb(1, 2, 3, 4), 0x04010203u);
  EXPECT_EQ(MakeArgb(300, -5, 255, -1), 0x00FF00FFu);
  EXPECT_EQ(MakeArgb(0, 0, 0, 999), 0xFF000000u);
  float r, g, b;
  UnpackRgb(0x80FF7F00u, r, g, b);
  EXPECT_FLOAT_EQ(r, 1.0f);
  EXPECT_FLOAT_EQ(g, 127.0f / 255.0f);
  EXPECT_FLOAT_EQ(b, 0.0f);
}

TEST_F(MathHelpers, FastSineFollowsTheLibrary) {
  for (float a = -20.0f; a < 20.0f; a += 0.0137f)
    ASSERT_NEAR(EvMath_FastSin(a), std::sin(static_cast<double>(a)), 2e-6) << a;
}

TEST_F(MathHelpers, FastTangentFollowsTheLibrary) {
  EXPECT_NEAR(EvMath_FastTan(EV_QUARTER_PI), 1.0f, 1e-6f);
  for (float a = -6.0f; a < 6.0f; a += 0.0093f) {
    const double want = std::tan(static_cast<double>(a));
    if (std::fabs(want) > 50.0) continue;  // near a pole the float argument decides
    // Polynomial error plus the float reduction by pi, scaled by the slope sec^2.
    const double tol = 2e-5 * std::fabs(want) + 4e-7 * (1.0 + want * want) * (1.0 + std::fabs(a));
    ASSERT_NEAR(EvMath_FastTan(a), want, tol) << a;
  }
}

TEST_F(MathHelpers, FastArctangentFollowsTheLibrary) {
  EXPECT_NEAR(EvMath_FastAtan(1.0f, 1.0f), EV_QUARTER_PI, 1e-6f);
  for (float y = -5.0f; y <= 5.0f; y += 0.37f)
    for (float x = -5.0f; x <= 5.0f; x += 0.41f) {
      if (x == 0.0f) continue;
      ASSERT_NEAR(EvMath_FastAtan(y, x), std::atan(static_cast<double>(y) / x), 2e-6)
          << y << "/" << x;
    }
  EXPECT_EQ(EvMath_FastAtan(0.0f, 0.0f), 0.0f);
  float s, c;
  EvMath_SinCos(0.3f, s, c);
  EXPECT_FLOAT_EQ(s, std::sin(0.3f));
  EXPECT_FLOAT_EQ(c, std::cos(0.3f));
}

TEST_F(MathHelpers, PrintTextsReachTheBaseLogAtInfo) {
  mtest::LogCapture capture;
  EvMath_Print("value %d", 42);
  EvMath_LogError("bad %s", "thing");
  ASSERT_EQ(mtest::LogCapture::Texts().size(), 2u);
  EXPECT_EQ(mtest::LogCapture::Texts()[0].first, EV_MATH_LOG_INFO);
  EXPECT_EQ(mtest::LogCapture::Texts()[0].second, "value 42");
  EXPECT_EQ(mtest::LogCapture::Texts()[1].first, EV_MATH_LOG_ERROR);
  EXPECT_EQ(mtest::LogCapture::Texts()[1].second, "bad thing");
}

TEST_F(MathHelpers, ExactZeroIgnoresTheSign) {
  EXPECT_TRUE(EvMath_IsZero(0.0f));
  EXPECT_TRUE(EvMath_IsZero(-0.0f));
  EXPECT_FALSE(EvMath_IsZero(1e-45f));
}

}  // namespace
