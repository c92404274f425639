#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>

#include "base/math/ev_math.h"
#include "base/math/evm_matrix.h"
#include "base/math/evm_quaternion.h"
#include "base/math/evm_vertex.h"
#include "math_test_util.h"

namespace {

using mtest::Near3;

class Vectors : public ::testing::Test {
 protected:
  void SetUp() override { mtest::InitTables(); }
};

TEST_F(Vectors, NormalizeTurnsZeroIntoX) {
  struct Case {
    EvVector3 in;
    EvVector3 out;
    float length;
  };
  const Case cases[] = {{EvVector3(0, 0, 0), EvVector3(1, 0, 0), 0.0f},
                        {EvVector3(-0.0f, 0, 0), EvVector3(1, 0, 0), 0.0f},
                        {EvVector3(0, 3, 4), EvVector3(0, 0.6f, 0.8f), 5.0f},
                        {EvVector3(-2, 0, 0), EvVector3(-1, 0, 0), 2.0f}};
  for (const Case& c : cases) {
    EvVector3 v = c.in;
    EXPECT_FLOAT_EQ(v.Normalize(), c.length);
    EXPECT_TRUE(Near3(v, c.out.x, c.out.y, c.out.z, 1e-7f));
  }
}

TEST_F(Vectors, NormalisationsDivideByTheLength) {
  // (1, 0, 7): 7 * (1 / |v|) is one unit in the last place above 7 / |v|,
  // so only a true division gives the expected bits.
  const float length = std::sqrt(50.0f);
  const float wantX = 1.0f / length, wantZ = 7.0f / length;
  EvVector3 a(1, 0, 7);
  a.Normalize();
  EvVector3 b(1, 0, 7);
  EvVector3_NormalizeChecked(b);
  EvVector4 c(1, 0, 7, 2);
  c.NormalizeXYZ();
  EvMatrix4 m;
  m.SetIdentity();
  m.m[0] = 1;
  m.m[2] = 7;
  m.NormalizeAxes();
  EvMatrix43 m43;
  m43.SetIdentity();
  m43.row[1].Set(1, 0, 7);
  m43.NormalizeAxes();
  struct Case {
    const char* what;
    float x, z;
  };
  const Case cases[] = {{"Normalize", a.x, a.z},
                        {"NormalizeChecked", b.x, b.z},
                        {"NormalizeXYZ", c.x, c.z},
                        {"EvMatrix4::NormalizeAxes", m.m[0], m.m[2]},
                        {"EvMatrix43::NormalizeAxes", m43.row[1].x, m43.row[1].z}};
  for (const Case& k : cases) {
    EXPECT_EQ(k.x, wantX) << k.what;
    EXPECT_EQ(k.z, wantZ) << k.what;
  }
  EXPECT_EQ(c.w, 2.0f);
}

TEST_F(Vectors, CheckedNormalisationsAssert) {
  EvVector3 z(0, 0, 0);
  EXPECT_TRUE(mtest::Asserts([&] { EvVector3_NormalizeChecked(z); }, "fLen != 0.0f"));
  float w = 0.0f;
  EXPECT_TRUE(mtest::Asserts([&] { EvNormalize4(z, w); }, "fSquare!=0.0f"));
  EvVector3 v(1, 2, 2);
  w = 4.0f;
  EvNormalize4(v, w);
  EXPECT_TRUE(Near3(v, 0.2f, 0.4f, 0.4f, 1e-7f));
  EXPECT_FLOAT_EQ(w, 0.8f);
}

TEST_F(Vectors, NormalizeXYZLeavesUnitAndZeroAlone) {
  EvVector4 a(1, 0, 0, 7), b(0, 0, 0, 7), c(3, 0, 4, 7);
  a.NormalizeXYZ();
  b.NormalizeXYZ();
  c.NormalizeXYZ();
  EXPECT_EQ(a.x, 1.0f);
  EXPECT_EQ(a.w, 7.0f);
  EXPECT_EQ(b.x, 0.0f);
  EXPECT_EQ(b.w, 7.0f);
  EXPECT_FLOAT_EQ(c.x, 0.6f);
  EXPECT_FLOAT_EQ(c.z, 0.8f);
  EXPECT_EQ(c.w, 7.0f);
}

TEST_F(Vectors, ArithmeticAndCrossWithAliases) {
  EvVector3 a(1, 2, 3), b(4, 5, 6), out;
  EvVector3_Add(out, a, b);
  EXPECT_TRUE(Near3(out, 5, 7, 9, 0));
  EvVector3_Sub(a, a, b);
  EXPECT_TRUE(Near3(a, -3, -3, -3, 0));
  a.Set(1, 2, 3);
  EvVector3_Cross(a, a, b);  // (2*6-3*5, 3*4-1*6, 1*5-2*4)
  EXPECT_TRUE(Near3(a, -3, 6, -3, 0));
  a.Set(1, 2, 3);
  EvVector3 c;
  a.Cross(c, b);
  EXPECT_TRUE(Near3(c, -3, 6, -3, 0));
  EXPECT_TRUE(Near3(EvVector3_CrossRet(b, a, b), -3, 6, -3, 0));
  a.MulScalar(out, 2.0f);
  EXPECT_TRUE(Near3(out, 2, 4, 6, 0));
  a.DivScalar(out, 4.0f);
  EXPECT_TRUE(Near3(out, 0.25f, 0.5f, 0.75f, 0));
  EXPECT_TRUE(Near3(EvVector3_Scale(a, -1.0f), -1, -2, -3, 0));
  EvVector3 s = a.ScaleBy(3.0f);
  EXPECT_TRUE(Near3(s, 3, 6, 9, 0));
  EXPECT_TRUE(Near3(a, 3, 6, 9, 0));
  EXPECT_FLOAT_EQ(EvVector3_Distance(EvVector3(1, 1, 1), EvVector3(4, 5, 1)), 5.0f);
  EXPECT_FLOAT_EQ(EvVector3_Length(EvVector3(2, 3, 6)), 7.0f);
  EvMatrix3 tri(0, 0, 0, 2, 0, 0, 0, 3, 0);
  EvVector3_TriangleNormal(out, tri);
  EXPECT_TRUE(Near3(out, 0, 0, 6, 0));
}

TEST_F(Vectors, HeadingsAndPitches) {
  struct Case {
    float x, y, angle;
  };
  const Case headings[] = {{0, -1, 270}, {-1, 0, 180}, {0, 0, 0}, {1, 1, 45}, {1, 0, 0}};
  for (const Case& c : headings) EXPECT_NEAR(EvVector2(c.x, c.y).ToAngle(), c.angle, 1e-4f);
  EXPECT_FLOAT_EQ(EvVector3(0, 0, -2).ToPitch(), 270.0f);
  EXPECT_FLOAT_EQ(EvVector3(0, 0, 2).ToPitch(), 90.0f);
  EXPECT_NEAR(EvVector3(1, 0, 1).ToPitch(), 45.0f, 1e-4f);
  EXPECT_NEAR(EvVector3(0, 1, -1).ToPitch(), 315.0f, 1e-4f);
  EvAngles a;
  EvVector3(0, 2, 2).ToAngles(a);
  EXPECT_NEAR(a.pitch, -45.0f, 1e-4f);
  EXPECT_NEAR(a.yaw, 90.0f, 1e-4f);
  EXPECT_EQ(a.roll, 0.0f);
}

TEST_F(Vectors, AnglesBetween) {
  const EvVector3 x(2, 0, 0), y(0, 3, 0);
  EXPECT_NEAR(EvVector3_AngleBetween(x, y), EV_HALF_PI, 1e-6f);
  EXPECT_EQ(EvVector3_AngleBetween(x, x), 0.0f);
  EXPECT_FLOAT_EQ(EvVector3_AngleBetween(x, EvVector3(-1, 0, 0)), EV_PI);
  EXPECT_NEAR(EvVector3_SignedAngleBetween(x, y, EvVector3(0, 0, -1)), -EV_HALF_PI, 1e-6f);
  EXPECT_NEAR(EvVector3_SignedAngleBetween(x, y, EvVector3(0, 0, 1)), EV_HALF_PI, 1e-6f);
  EXPECT_TRUE(mtest::Asserts([&] { EvVector3_AngleBetween(x, EvVector3(0, 0, 0)); }, "f!=0.0f"));
  EXPECT_NEAR(EvVector2_AngleDifference(EvVector2(1, 0), EvVector2(0, 1)), 90.0f, 1e-4f);
  EXPECT_NEAR(EvVector2_SignedAngleDifference(EvVector2(1, 0), EvVector2(0, 1)), 90.0f, 1e-4f);
  EXPECT_NEAR(EvVector2_SignedAngleDifference(EvVector2(0, 1), EvVector2(1, 0)), -90.0f, 1e-4f);
  // Across the -pi/pi seam the difference stays small.
  EXPECT_NEAR(EvVector2_AngleDifference(EvVector2(-1, 0.01f), EvVector2(-1, -0.01f)),
              2.0f * std::atan(0.01f) * EV_RAD2DEG, 1e-3f);
}

TEST_F(Vectors, MovementHelpers) {
  const EvVector3 p(0, 0, 0), d(2, 0, 0);
  EvVector3 out;
  GetLeftPoint(p, d, out, 1.0f);
  EXPECT_TRUE(Near3(out, 0, 1, 0, 1e-7f));
  GetRightPoint(p, d, out, 1.0f);
  EXPECT_TRUE(Near3(out, 0, -1, 0, 1e-7f));
  GetFrontPoint(EvVector3(1, 1, 1), EvVector3(0, 5, 0), out, 2.0f);
  EXPECT_TRUE(Near3(out, 1, 3, 1, 1e-7f));
  GetBackPoint(EvVector3(1, 1, 1), EvVector3(0, 0, 0), out, 2.0f);  // zero direction acts as +X
  EXPECT_TRUE(Near3(out, -1, 1, 1, 1e-7f));
}

TEST_F(Vectors, Interpolation) {
  EvVector3 v;
  const EvVector3 a(1, 0, 0), b(0, 1, 0);
  v.SLerp(a, b, 0.5f);
  EXPECT_TRUE(Near3(v, 0.70710678f, 0.70710678f, 0, 1e-6f));
  v.SLerp(a, a, 0.3f);
  EXPECT_TRUE(Near3(v, 1, 0, 0, 1e-7f));
  v.SLerp(a, b, -1.0f);
  EXPECT_TRUE(Near3(v, 1, 0, 0, 0));
  v.SLerp(a, b, 2.0f);
  EXPECT_TRUE(Near3(v, 0, 1, 0, 0));
  v.Lerp(EvVector3(0, 0, 0), EvVector3(10, 20, 30), 0.25f);
  EXPECT_TRUE(Near3(v, 2.5f, 5, 7.5f, 1e-6f));
  v.Lerp(EvVector3(0, 0, 0), EvVector3(10, 20, 30), 1.5f);
  EXPECT_TRUE(Near3(v, 10, 20, 30, 0));
}

TEST_F(Vectors, FixDegenerateNormal) {
  struct Case {
    EvVector3 in, out;
    bool changed;
  };
  const Case cases[] = {
      {EvVector3(0, 0, 0.5f), EvVector3(0, 0, 1), true},
      {EvVector3(1, 0, 0), EvVector3(1, 0, 0), false},
      {EvVector3(-1, 0.2f, 0.3f), EvVector3(-1, 0, 0), true},
      {EvVector3(0, -3, 0), EvVector3(0, -1, 0), true},
      {EvVector3(0, 0, -1), EvVector3(0, 0, -1), false},
      {EvVector3(0, 0, 0), EvVector3(0, 0, -1), true},
      {EvVector3(0.2f, 1, 0.1f), EvVector3(0, 1, 0), true},
      {EvVector3(0.6f, 0, 0.8f), EvVector3(0.6f, 0, 0.8f), false},
  };
  for (const Case& c : cases) {
    EvVector3 v = c.in;
    EXPECT_EQ(v.FixDegenerateNormal(), c.changed) << c.in.x << "," << c.in.y << "," << c.in.z;
    EXPECT_TRUE(Near3(v, c.out.x, c.out.y, c.out.z, 0));
  }
}

TEST_F(Vectors, PerpendicularIsUnitAndOrthogonal) {
  const EvVector3 inputs[] = {
      EvVector3(1, 0, 0),  EvVector3(0, 1, 0),  EvVector3(0, 0, 1),  EvVector3(-3, 0, 0),
      EvVector3(0, 0, 0),  EvVector3(1, 2, 3),  EvVector3(3, 2, 1),  EvVector3(1, 3, 2),
      EvVector3(5, 0, 1),  EvVector3(0, 5, 1),  EvVector3(1, 0, 5),  EvVector3(-2, -7, 0.5f),
      EvVector3(1, 1, 1),  EvVector3(0, 1, 1),  EvVector3(2, 0, -2), EvVector3(0, -4, 0)};
  for (const EvVector3& in : inputs) {
    EvVector3 out;
    EvVector3_Perpendicular(out, in.x, in.y, in.z);
    EXPECT_TRUE(std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z));
    EXPECT_NEAR(out.Length(), 1.0f, 1e-6f) << in.x << "," << in.y << "," << in.z;
    EXPECT_NEAR(out.x * in.x + out.y * in.y + out.z * in.z, 0.0f, 1e-5f)
        << in.x << "," << in.y << "," << in.z;
  }
}

TEST_F(Vectors, RotationsAboutWorldAxes) {
  EvVector3 out;
  EvVector3_RotateAboutZ(out, EvVector3(1, 0, 0), EV_HALF_PI);
  EXPECT_TRUE(Near3(out, 0, 1, 0, 1e-6f));
  EvVector3_RotateAboutX(out, EvVector3(0, 2, 0), EV_HALF_PI);
  EXPECT_TRUE(Near3(out, 0, 0, 1, 1e-6f));
  EvVector3_RotateAboutY(out, EvVector3(0, 0, 3), EV_HALF_PI);
  EXPECT_TRUE(Near3(out, 1, 0, 0, 1e-6f));
  const char* zero = "vect[0] != 0.0f || vect[1] != 0.0f || vect[2] != 0.0f";
  EXPECT_TRUE(mtest::Asserts([&] { EvVector3_RotateAboutY(out, EvVector3(0, 0, 0), 1); }, zero));
}

TEST_F(Vectors, RotationInAFrame) {
  EvVector3 out;
  EvVector3_RotateInFrame(out, EvVector3(1, 0, 0), EvVector3(0, 0, 1), EV_HALF_PI);
  EXPECT_TRUE(Near3(out, 0, 1, 0, 1e-6f));
  EvVector3_RotateInFrame(out, EvVector3(1, 0, 0), EvVector3(0, 0, 1), 0.3f);
  EXPECT_TRUE(Near3(out, std::cos(0.3f), std::sin(0.3f), 0, 1e-6f));
  // v leaning 45 degrees towards ref: the frame turns by a about its Z axis
  // first, then by b = 45 degrees about its X axis, so the result keeps the
  // lean whatever a is.
  const float h = std::sqrt(0.5f);
  struct Lean {
    float a;
    float x, y, z;
  };
  const Lean leans[] = {{0.0f, h, 0, h},
                        {EV_HALF_PI, 0, h, h},
                        {0.3f, std::cos(0.3f) * h, std::sin(0.3f) * h, h},
                        {-1.2f, std::cos(-1.2f) * h, std::sin(-1.2f) * h, h}};
  for (const Lean& l : leans) {
    EvVector3_RotateInFrame(out, EvVector3(1, 0, 1), EvVector3(0, 0, 1), l.a);
    EXPECT_TRUE(Near3(out, l.x, l.y, l.z, 1e-6f)) << l.a;
  }
  const EvVector3 v(1, 2, 3);
  EXPECT_TRUE(mtest::Asserts([&] { EvVector3_RotateInFrame(out, v, v, 1.0f); },
                             "vect[0] != ref[0] || vect[1] != ref[1] || vect[2] != ref[2]"));
  EXPECT_TRUE(mtest::Asserts(
      [&] { EvVector3_RotateInFrame(out, v, EvVector3(0, 0, 0), 1.0f); },
      "ref[0] != 0.0f || ref[1] != 0.0f || ref[2] != 0.0f"));
}

TEST_F(Vectors, FrameFromVector) {
  EvMatrix3 m;
  EvVector3(3, 4, 0).ToMat3(m);
  EXPECT_TRUE(Near3(m.row[0], 3, 4, 0, 0));
  EXPECT_TRUE(Near3(m.row[1], -0.8f, 0.6f, 0, 1e-6f));
  EXPECT_TRUE(Near3(m.row[2], 0, 0, 5, 1e-5f));
  EvVector3(0, 0, 2).ToMat3(m);
  EXPECT_TRUE(Near3(m.row[1], 1, 0, 0, 0));
  EXPECT_TRUE(Near3(m.row[2], 0, 2, 0, 0));
}

TEST_F(Vectors, ProjectOntoSphere) {
  EvVector3 v(0.1f, 0, 0);
  v.ProjectOntoSphere(1.0f);
  EXPECT_FLOAT_EQ(v.z, std::sqrt(0.9f));
  v.Set(2, 0, 0);
  v.ProjectOntoSphere(1.0f);
  EXPECT_FLOAT_EQ(v.z, 1.0f / (2.0f * std::sqrt(2.0f)));
  EXPECT_EQ(v.x, 2.0f);
}

TEST_F(Vectors, TransformsMatchEigen) {
  EvMatrix4 m;
  for (int i = 0; i < 16; ++i) m.m[i] = std::sin(i * 1.7f + 0.3f) * 3.0f;
  Eigen::Map<const Eigen::Matrix<float, 4, 4, Eigen::RowMajor>> em(m.m);
  const Eigen::RowVector4f p(1.5f, -2.0f, 0.25f, 1.0f);
  const Eigen::RowVector4f want = p * em;
  EvVector3 out;
  EvVector3_Transform(out, EvVector3(1.5f, -2.0f, 0.25f), m);
  EXPECT_TRUE(Near3(out, want(0), want(1), want(2), 1e-5f));
  EvVector4 o4;
  const Eigen::RowVector4f q(1.5f, -2.0f, 0.25f, 0.5f);
  const Eigen::RowVector4f want4 = q * em;
  EvVector4_Transform(o4, EvVector4(1.5f, -2.0f, 0.25f, 0.5f), m);
  EXPECT_NEAR(o4.w, want4(3), 1e-5f);
  EXPECT_NEAR(o4.x, want4(0), 1e-5f);
  EvMatrix43 a;
  a.FromMatrix4(m);
  EvVector3 in(1.5f, -2.0f, 0.25f);
  EvVector3_MulMatrix43(in, in, a);  // in place
  EXPECT_TRUE(Near3(in, want(0), want(1), want(2), 1e-5f));
  EvVector3 dir;
  EvVector3_MulMatrix33(dir, EvVector3(1, 0, 0), a);
  EXPECT_TRUE(Near3(dir, m.m[0], m.m[1], m.m[2], 0));
  EvVector4 w4;
  EvVector4_MulMatrix43(w4, EvVector4(0, 0, 0, 2), a);
  EXPECT_TRUE(Near3(EvVector3(w4.x, w4.y, w4.z), 2 * m.m[12], 2 * m.m[13], 2 * m.m[14], 1e-6f));
  EXPECT_EQ(w4.w, 2.0f);
}

TEST_F(Vectors, PrintToTheBaseLog) {
  mtest::LogCapture capture;
  EvVector2(1, -2).Print();
  EvVector3(0.5f, 1, 2).Print();
  EvVector4(1, 2, 3, 4).Print();
  ASSERT_EQ(mtest::LogCapture::Texts().size(), 3u);
  EXPECT_EQ(mtest::LogCapture::Texts()[0].second, "( 1.0000, -2.0000)");
  EXPECT_EQ(mtest::LogCapture::Texts()[1].second, "( 0.5000,  1.0000,  2.0000)");
  EXPECT_EQ(mtest::LogCapture::Texts()[2].second, "( 1.0000,  2.0000,  3.0000,  4.0000)");
  EXPECT_EQ(mtest::LogCapture::Texts()[2].first, EV_MATH_LOG_INFO);
}

}  // namespace
