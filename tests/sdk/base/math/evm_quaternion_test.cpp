#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <cmath>

#include "base/math/ev_math.h"
#include "base/math/evm_matrix.h"
#include "base/math/evm_quaternion.h"
#include "math_test_util.h"

namespace {

using mtest::Near3;

class Rotations : public ::testing::Test {
 protected:
  void SetUp() override { mtest::InitTables(); }
};

EvQuaternion AxisAngle(float x, float y, float z, float angle) {
  EvVector3 n(x, y, z);
  n.Normalize();
  EvQuaternion q;
  EvQuaternion_FromAxisAngle(EvVector4(n.x, n.y, n.z, angle), q);
  return q;
}

bool SameRotation(const EvQuaternion& a, const EvQuaternion& b, float tol) {
  const float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
  return std::fabs(d - 1.0f) <= tol;
}

// A spread of unit quaternions, including half turns that take the
// trace <= 0 branches.
std::vector<EvQuaternion> Samples() {
  std::vector<EvQuaternion> out;
  const float axes[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}, {-2, 0.5f, 1}, {0.3f, -1, -0.2f}};
  const float angles[] = {0.1f, 1.0f, 2.5f, 3.1f, 3.14159f, -2.0f};
  for (const auto& a : axes)
    for (float t : angles) out.push_back(AxisAngle(a[0], a[1], a[2], t));
  return out;
}

TEST_F(Rotations, QuaternionMatrixMatchesEigen) {
  for (const EvQuaternion& q : Samples()) {
    EvMatrix3 m;
    q.ToMatrix3(m);
    const Eigen::Matrix3f e = Eigen::Quaternionf(q.w, q.x, q.y, q.z).toRotationMatrix();
    for (int r = 0; r < 3; ++r) EXPECT_TRUE(Near3(m.row[r], e(r, 0), e(r, 1), e(r, 2), 1e-6f));
    EvMatrix3 t;
    EvQuaternion_ToMatrix3(t, EvVector3(q.x, q.y, q.z), q.w);
    EXPECT_TRUE(t.Equals(m.Transpose())) << "the collision form is the transpose";
    EvMatrix4 m4;
    q.ToMatrix4(m4);
    EvMatrix4 r;
    r.SetIdentity();
    r.RotateByQuaternion(q.x, q.y, q.z, q.w);
    EXPECT_TRUE(mtest::NearM4(m4, r, 1e-6f));
  }
}

TEST_F(Rotations, MatrixToQuaternionRoundTrips) {
  for (const EvQuaternion& q : Samples()) {
    EvMatrix3 m;
    q.ToMatrix3(m);
    EvQuaternion back;
    m.ToQuaternion(back);
    EXPECT_TRUE(SameRotation(back, q, 2e-6f)) << q.x << " " << q.y << " " << q.z << " " << q.w;
    EvMatrix4 m4;
    m4.SetIdentity();
    m4.RotateByQuaternion(q.x, q.y, q.z, q.w);
    EvQuaternion back4;
    m4.ToQuaternion(back4);
    EXPECT_TRUE(SameRotation(back4, q, 2e-6f)) << q.x << " " << q.y << " " << q.z << " " << q.w;
  }
}

TEST_F(Rotations, TheTwoMatrixConversionsDifferInSign) {
  const float a = 0.8f;
  EvMatrix4 rz;
  rz.SetRotationZ(a);
  EvQuaternion q4, q3;
  rz.ToQuaternion(q4);
  EvMatrix3 m(std::cos(a), std::sin(a), 0, -std::sin(a), std::cos(a), 0, 0, 0, 1);
  m.ToQuaternion(q3);
  EXPECT_NEAR(q4.z, std::sin(a / 2), 1e-6f);
  EXPECT_NEAR(q4.w, std::cos(a / 2), 1e-6f);
  EXPECT_NEAR(q3.z, -std::sin(a / 2), 1e-6f);
  EXPECT_NEAR(q3.w, std::cos(a / 2), 1e-6f);
  EvVector3 c;
  m.ToCQuat(c);
  EXPECT_TRUE(Near3(c, 0, 0, q3.z, 0));
  EvCompressedQuaternion cq;
  EvQuaternion(0.1f, 0.2f, 0.3f, -0.9f).ToCompressed(cq);
  EXPECT_FLOAT_EQ(cq.x, -0.1f);
  EXPECT_FLOAT_EQ(cq.z, -0.3f);
}

TEST_F(Rotations, RotationRecordsFromMatrices) {
  EvRotation r;
  EV_MAT3_IDENTITY.ToRotation(r);
  EXPECT_TRUE(Near3(r.vec, 0, 0, 1, 0));
  EXPECT_EQ(r.angle, 0.0f);
  EXPECT_TRUE(r.axisValid);
  EXPECT_TRUE(Near3(r.origin, 0, 0, 0, 0));
  const EvQuaternion q = AxisAngle(1, 2, 2, 1.2f);
  EvMatrix3 m;
  q.ToMatrix3(m);
  m.ToRotation(r);
  EXPECT_TRUE(Near3(r.vec, 1.0f / 3, 2.0f / 3, 2.0f / 3, 2e-5f));
  EXPECT_NEAR(r.angle, 1.2f * EV_RAD2DEG, 1e-3f);
  EXPECT_TRUE(r.axis.Equals(m));
  EvVector3 w;
  m.ToAngularVelocity(w);
  EXPECT_TRUE(Near3(w, 0.4f, 0.8f, 0.8f, 1e-4f));
  // The record rebuilds the same matrix from its axis and angle.
  EvRotation fresh(EvVector3(0, 0, 0), r.vec, r.angle);
  const EvMatrix3& rebuilt = fresh.ToMatrix3();
  for (int k = 0; k < 3; ++k)
    EXPECT_TRUE(Near3(rebuilt.row[k], m.row[k].x, m.row[k].y, m.row[k].z, 1e-5f));
}

TEST_F(Rotations, MatrixToAngles) {
  // m02 = -1: pitch +90 and the gimbal branch with roll 0.
  EvMatrix3 m(0, 0, -1, 0, 1, 0, 1, 0, 0);
  EvAngles a;
  m.ToAngles(a);
  EXPECT_NEAR(a.pitch, 90.0f, 1e-4f);
  EXPECT_EQ(a.roll, 0.0f);
  const float triples[][3] = {{10, 20, 30}, {-45, 170, -60}, {80, -100, 5}, {0, 0, 0}};
  for (const auto& t : triples) {
    const EvAngles in(t[0], t[1], t[2]);
    EvMatrix3 r;
    in.ToMatrix3(r);
    EvAngles out;
    r.ToAngles(out);
    EXPECT_NEAR(out.pitch, in.pitch, 1e-3f);
    EXPECT_NEAR(out.yaw, in.yaw, 1e-3f);
    EXPECT_NEAR(out.roll, in.roll, 1e-3f);
  }
}

TEST_F(Rotations, AngleFromSineAndCosine) {
  struct Case {
    float s, c, angle;
  };
  const Case cases[] = {{-1, 0, 3 * EV_PI / 2}, {0, -1, EV_PI}, {0, 1, 0},
                        {1, 0, EV_HALF_PI},     {0.5f, -0.866f, EV_PI - std::asin(0.5f)},
                        {-0.5f, 0.866f, EV_TWO_PI - std::asin(0.5f)}};
  for (const Case& c : cases) EXPECT_NEAR(EvMath_AngleFromSinCos(c.s, c.c), c.angle, 1e-5f);
}

TEST_F(Rotations, AxisAngleFromMatrix) {
  EvMatrix4 id;
  id.SetIdentity();
  float angle, x, y, z;
  EXPECT_TRUE(id.ToAxisAngle(angle, x, y, z));
  EXPECT_TRUE(Near3(EvVector3(x, y, z), 1, 0, 0, 0));
  EXPECT_EQ(angle, 0.0f);
  EvMatrix4 zero;
  zero.Zero();
  EvVector4 out;
  EXPECT_FALSE(zero.ToAxisAngle(out));
  EXPECT_TRUE(Near3(EvVector3(out.x, out.y, out.z), 0, 1, 0, 0));
  EXPECT_EQ(out.w, 0.0f);
  // A shear whose only off-diagonal term lies in the Y/Z pair: the axis comes
  // out as exactly (1, 0, 0), where the cosine would be 0/0. That is refused
  // like the zero matrix rather than answered with a NaN angle.
  EvMatrix4 shear;
  shear.SetIdentity();
  shear.m[1 * 4 + 2] = 1.0f;
  out.Set(9, 9, 9, 9);
  EXPECT_FALSE(shear.ToAxisAngle(out));
  EXPECT_TRUE(Near3(EvVector3(out.x, out.y, out.z), 0, 1, 0, 0));
  EXPECT_EQ(out.w, 0.0f);
  EvMatrix4 rz;
  rz.SetRotationZ(0.5f);
  EXPECT_TRUE(rz.ToAxisAngle(angle, x, y, z));
  EXPECT_TRUE(Near3(EvVector3(x, y, z), 0, 0, 1, 0));
  EXPECT_NEAR(angle, 0.5f, 1e-6f);
  // General axes: the result rebuilds the same matrix.
  const float axes[][3] = {{1, 2, 3}, {-1, 0.5f, 2}, {0, 1, 1}, {1, 0, -1}, {2, -1, 0}};
  for (const auto& a : axes)
    for (float t : {0.3f, 1.7f, 2.9f, -1.0f}) {
      EvMatrix4 m;
      m.SetIdentity();
      m.RotateAxis(t, a[0], a[1], a[2]);
      ASSERT_TRUE(m.ToAxisAngle(angle, x, y, z)) << a[0] << a[1] << a[2] << " " << t;
      EvMatrix4 back;
      back.SetIdentity();
      back.RotateAxis(angle, x, y, z);
      EXPECT_TRUE(mtest::NearM4(back, m, 2e-4f)) << a[0] << a[1] << a[2] << " " << t;
    }
}

TEST_F(Rotations, AxisAngleVectors) {
  EvVector4 out;
  EvQuaternion_ToAxisAngle(EvQuaternion(0, 0, 0, 1), out);
  EXPECT_EQ(out.x, 1.0f);
  EXPECT_EQ(out.w, 0.0f);
  const EvQuaternion q = AxisAngle(0, 3, 4, 2.0f);
  EvQuaternion_ToAxisAngle(q, out);
  EXPECT_TRUE(Near3(EvVector3(out.x, out.y, out.z), 0, 0.6f, 0.8f, 1e-5f));
  EXPECT_NEAR(out.w, 2.0f, 1e-5f);
  EvQuaternion_ToAxisAngle(EvQuaternion(0, 0, 0, 1.0000001f), out);
  EXPECT_EQ(out.x, 1.0f) << "a scalar part rounded past 1 still counts as no turn";
}

TEST_F(Rotations, SlerpsAgainstEigen) {
  const EvQuaternion a = AxisAngle(1, 0.2f, 0, 0.4f), b = AxisAngle(-0.3f, 1, 0.5f, 2.2f);
  const Eigen::Quaternionf ea(a.w, a.x, a.y, a.z), eb(b.w, b.x, b.y, b.z);
  for (float t = 0.05f; t < 1.0f; t += 0.1f) {
    const Eigen::Quaternionf e = ea.slerp(t, eb);
    EvQuaternion lib, fast;
    EvQuaternion_Slerp(lib, a, b, t);
    fast.Slerp(a, b, t);
    EXPECT_NEAR(lib.x, e.x(), 1e-5f);
    EXPECT_NEAR(lib.w, e.w(), 1e-5f);
    EXPECT_NEAR(fast.y, e.y(), 1e-5f);
    EXPECT_NEAR(fast.z, e.z(), 1e-5f);
    EXPECT_NEAR(fast.w, e.w(), 1e-5f);
  }
}

TEST_F(Rotations, SlerpEdges) {
  const EvQuaternion q = AxisAngle(1, 1, 0, 0.9f);
  EvQuaternion neg;
  q.Negate(neg);
  EvQuaternion out;
  EvQuaternion_Slerp(out, q, neg, 0.37f);
  EXPECT_NEAR(out.x, q.x, 1e-6f);
  EXPECT_NEAR(out.w, q.w, 1e-6f);
  const EvQuaternion r = AxisAngle(0, 0, 1, 1.3f);
  out.Slerp(q, r, 0.0f);
  EXPECT_TRUE(out.Equals(q));
  out.Slerp(q, r, 1.0f);
  EXPECT_TRUE(out.Equals(r));
  out.Slerp(q, q, 0.5f);
  EXPECT_TRUE(out.Equals(q));
  out.Slerp(q, neg, 0.5f);  // shorter arc: towards -neg, which is q itself
  EXPECT_NEAR(out.x, q.x, 1e-6f);
  EXPECT_NEAR(out.w, q.w, 1e-6f);
  // Nearly equal: the linear blend.
  EvQuaternion near = q;
  near.x += 1e-7f;
  out.Slerp(q, near, 0.5f);
  EXPECT_NEAR(out.x, q.x + 0.5e-7f, 1e-7f);
}

TEST_F(Rotations, QuaternionBasics) {
  EvQuaternion q(1, 2, 3, 4);
  EXPECT_EQ(q[3], 4.0f);
  EXPECT_TRUE(mtest::Asserts([&] { q[4] = 0; }, "( index >= 0 ) && ( index < 4 )"));
  EXPECT_TRUE(mtest::Asserts([&] { (void)q[-1]; }, "( index >= 0 ) && ( index < 4 )"));
  const EvQuaternion s = q + q * 2.0f;
  EXPECT_TRUE(s.Equals(EvQuaternion(3, 6, 9, 12)));
  EXPECT_TRUE((0.5f * q) == EvQuaternion(0.5f, 1, 1.5f, 2));
  EvQuaternion c;
  c.Assign(q);
  EXPECT_TRUE(c == q);
  EvVector3 w;
  AxisAngle(0, 0, 2, 1.0f).ToAngularVelocity(w);
  EXPECT_TRUE(Near3(w, 0, 0, std::acos(std::cos(0.5f)), 1e-6f));
  EvQuaternion cq;
  EvCompressedQuaternion(0, 0, 0).ToQuaternion(cq);
  EXPECT_EQ(cq.w, 1.0f);
  EXPECT_EQ(EvCompressedQuaternion(0, 0, 0).GetDimension(), 3);
  EvMatrix3 cm;
  EvCompressedQuaternion(0, 0, 0).ToMatrix3(cm);
  EXPECT_TRUE(cm.IsIdentity());
}

TEST_F(Rotations, EulerAngles) {
  EvAngles a(-90, 720, 359);
  a.WrapTo360();
  EXPECT_FLOAT_EQ(a.pitch, 270.0f);
  EXPECT_FLOAT_EQ(a.yaw, 0.0f);
  EXPECT_FLOAT_EQ(a.roll, 359.0f);
  EvAngles b(270, -30, 180);
  b.WrapTo180();
  EXPECT_FLOAT_EQ(b.pitch, -90.0f);
  EXPECT_FLOAT_EQ(b.yaw, -30.0f);
  EXPECT_FLOAT_EQ(b.roll, 180.0f);
  EXPECT_TRUE(mtest::Asserts([&] { (void)b[3]; }, "( index >= 0 ) && ( index < 3 )"));
  EXPECT_EQ(b.GetDimension(), 3);
  const EvAngles c(30, 60, 10);
  EvVector3 f, r, u;
  c.ToForward(f);
  const float cp = std::cos(30 * EV_DEG2RAD), sp = std::sin(30 * EV_DEG2RAD);
  EXPECT_TRUE(Near3(f, cp * std::cos(60 * EV_DEG2RAD), cp * std::sin(60 * EV_DEG2RAD), -sp, 1e-6f));
  c.ToVectors(nullptr, &r, &u);
  EvMatrix3 m;
  c.ToMatrix3(m);
  EXPECT_TRUE(Near3(r, -m.row[1].x, -m.row[1].y, -m.row[1].z, 0));
  EXPECT_TRUE(Near3(u, m.row[2].x, m.row[2].y, m.row[2].z, 0));
  EvMatrix4 m4;
  c.ToMatrix4(m4);
  EXPECT_EQ(m4.Get(0, 1), m.row[1].x);
  EXPECT_STREQ(EvAngles(1.5f, -2, 0.25f).ToString(2), "1.5 -2 0.25");
}

TEST_F(Rotations, EulerAnglesToQuaternionMatchTheirMatrix) {
  const float triples[][3] = {{10, 20, 30}, {-45, 170, -60}, {80, -100, 5}, {0, 90, 0}};
  for (const auto& t : triples) {
    const EvAngles a(t[0], t[1], t[2]);
    EvQuaternion q;
    a.ToQuaternion(q);
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
    EvMatrix3 fromQ, fromA;
    q.ToMatrix3(fromQ);
    a.ToMatrix3(fromA);
    for (int k = 0; k < 3; ++k)
      EXPECT_TRUE(Near3(fromQ.row[k], fromA.row[k].x, fromA.row[k].y, fromA.row[k].z, 1e-5f))
          << t[0] << " " << t[1] << " " << t[2] << " row " << k;
  }
}

TEST_F(Rotations, EulerAnglesToRotation) {
  EvRotation r;
  EvAngles(0, 0, 30).ToRotation(r);
  EXPECT_TRUE(Near3(r.vec, -1, 0, 0, 0));
  EXPECT_EQ(r.angle, 30.0f);
  EvAngles(0, 45, 0).ToRotation(r);
  EXPECT_TRUE(Near3(r.vec, 0, 0, -1, 0));
  EXPECT_EQ(r.angle, 45.0f);
  EvAngles(20, 0, 0).ToRotation(r);
  EXPECT_TRUE(Near3(r.vec, 0, -1, 0, 0));
  EXPECT_EQ(r.angle, 20.0f);
  // A general triple: the record turns points like the angles' matrix.
  const EvAngles a(25, -40, 70);
  a.ToRotation(r);
  EvMatrix3 want;
  a.ToMatrix3(want);
  const EvMatrix3& got = r.ToMatrix3();
  for (int k = 0; k < 3; ++k)
    EXPECT_TRUE(Near3(got.row[k], want.row[k].x, want.row[k].y, want.row[k].z, 1e-4f)) << k;
  EvVector3 w;
  a.ToAngularVelocity(w);
  EXPECT_NEAR(w.Length(), r.angle * EV_DEG2RAD, 1e-5f);
}

TEST_F(Rotations, RotationRecords) {
  EvRotation r(EvVector3(1, 0, 0), EvVector3(0, 0, -1), 90.0f);
  EXPECT_FALSE(r.axisValid);
  const EvVector3 p = r.RotatePoint(EvVector3(2, 0, 0));
  EXPECT_TRUE(r.axisValid);
  EXPECT_TRUE(Near3(p, 1, 1, 0, 1e-6f));
  EXPECT_TRUE(Near3(EvVector3(2, 0, 0) * r, 1, 1, 0, 1e-6f));
  EvRotation w(EvVector3(0, 0, 0), EvVector3(0, 0, 1), 190.0f);
  w.WrapTo180();
  EXPECT_FLOAT_EQ(w.angle, -170.0f);
  w.angle = -30.0f;
  w.WrapTo360();
  EXPECT_FLOAT_EQ(w.angle, 330.0f);
  EXPECT_FLOAT_EQ(w.GetAngle(), 330.0f);
  EvQuaternion q;
  EvRotation(EvVector3(0, 0, 0), EvVector3(0, 1, 0), 180.0f).ToQuaternion(q);
  EXPECT_NEAR(q.y, 1.0f, 1e-6f);
  EXPECT_NEAR(q.w, 0.0f, 1e-6f);
  EvAngles ang;
  EvRotation(EvVector3(0, 0, 0), EvVector3(0, 0, -1), 45.0f).ToAngles(ang);
  EXPECT_NEAR(ang.yaw, 45.0f, 1e-4f);
  EvVector3 v;
  EvRotation(EvVector3(0, 0, 0), EvVector3(0, 0, 1), 90.0f).ToAngularVelocity(v);
  EXPECT_TRUE(Near3(v, 0, 0, EV_HALF_PI, 1e-6f));
  EvMatrix4 m4;
  EvRotation(EvVector3(0, 0, 0), EvVector3(0, 0, 0), 90.0f).ToMatrix4(m4);
  EXPECT_EQ(m4.Get(3, 3), 1.0f);
}

}  // namespace
