#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <string>

#include "base/math/ev_math.h"
#include "base/math/evm_matrix.h"
#include "base/math/evm_vertex.h"
#include "math_test_util.h"

namespace {

using mtest::Near3;
using mtest::NearM4;
using RowMat4 = Eigen::Matrix<float, 4, 4, Eigen::RowMajor>;
using RowMat4d = Eigen::Matrix<double, 4, 4, Eigen::RowMajor>;

class Matrices : public ::testing::Test {
 protected:
  void SetUp() override { mtest::InitTables(); }
};

EvMatrix4 Sample(float seed) {
  EvMatrix4 m;
  for (int i = 0; i < 16; ++i) m.m[i] = std::sin(seed + i * 1.31f) * 2.0f + (i % 5 == 0 ? 3.0f : 0);
  return m;
}

RowMat4 E(const EvMatrix4& m) { return Eigen::Map<const RowMat4>(m.m); }
EvMatrix4 FromE(const RowMat4& e) {
  EvMatrix4 m;
  Eigen::Map<RowMat4>(m.m) = e;
  return m;
}

EvMatrix4 Rot(int axis, float a) {
  EvMatrix4 r;
  if (axis == 0) r.SetRotationX(a);
  if (axis == 1) r.SetRotationY(a);
  if (axis == 2) r.SetRotationZ(a);
  return r;
}

TEST_F(Matrices, RotationBuildersTurnRightHanded) {
  EvMatrix4 m;
  EvVector3 out;
  m.SetRotationX(EV_HALF_PI);
  EvVector3_Transform(out, EvVector3(0, 1, 0), m);
  EXPECT_TRUE(Near3(out, 0, 0, 1, 1e-6f));
  EXPECT_EQ(m.Get(3, 3), 1.0f);
  m.SetRotationY(EV_HALF_PI);
  EvVector3_Transform(out, EvVector3(0, 0, 1), m);
  EXPECT_TRUE(Near3(out, 1, 0, 0, 1e-6f));
  EXPECT_EQ(m.Get(3, 3), 1.0f);
  m.SetRotationZ(EV_HALF_PI);
  EvVector3_Transform(out, EvVector3(1, 0, 0), m);
  EXPECT_TRUE(Near3(out, 0, 1, 0, 1e-6f));
  EXPECT_EQ(m.Get(3, 3), 1.0f);
  EvMatrix43 a;
  a.SetRotationY(EV_HALF_PI);
  EvVector3_MulMatrix43(out, EvVector3(0, 0, 1), a);
  EXPECT_TRUE(Near3(out, 1, 0, 0, 1e-6f));
}

TEST_F(Matrices, LocalRotationsPremultiplyWorldPostmultiply) {
  for (int axis = 0; axis < 3; ++axis) {
    const float a = 0.37f + axis;
    const EvMatrix4 m = Sample(axis * 2.0f);
    const RowMat4 r = E(Rot(axis, a));
    EvMatrix4 local = m, world = m;
    if (axis == 0) local.RotateX(a), world.RotateWorldX(a);
    if (axis == 1) local.RotateY(a), world.RotateWorldY(a);
    if (axis == 2) local.RotateZ(a), world.RotateWorldZ(a);
    EXPECT_TRUE(NearM4(local, FromE(r * E(m)), 1e-5f)) << axis;
    EXPECT_TRUE(NearM4(world, FromE(E(m) * r), 1e-5f)) << axis;
    // The 4x3 forms on the same rows.
    EvMatrix43 m43, l43, w43;
    m43.FromMatrix4(m);
    l43 = m43;
    w43 = m43;
    if (axis == 0) l43.RotateX(a), EvMatrix43_RotateWorldX(w43, a);
    if (axis == 1) l43.RotateY(a), EvMatrix43_RotateWorldY(w43, a);
    if (axis == 2) l43.RotateZ(a), EvMatrix43_RotateWorldZ(w43, a);
    EvMatrix43 wantL, wantW;
    wantL.FromMatrix4(FromE(r * E(m)));
    wantW.FromMatrix4(FromE(E(m) * r));
    for (int i = 0; i < 12; ++i) {
      // Local turns keep the translation row.
      const float lw = i >= 9 ? m43.Ptr()[i] : wantL.Ptr()[i];
      EXPECT_NEAR(l43.Ptr()[i], lw, 1e-5f) << axis << " " << i;
      EXPECT_NEAR(w43.Ptr()[i], wantW.Ptr()[i], 1e-5f) << axis << " " << i;
    }
  }
}

TEST_F(Matrices, TranslationUnderLocalAndWorldTurns) {
  EvMatrix4 m;
  m.SetIdentity();
  m.m[12] = 5.0f;
  EvMatrix4 local = m, world = m;
  local.RotateZ(0.8f);
  world.RotateWorldZ(EV_HALF_PI);
  EXPECT_TRUE(Near3(EvVector3(local.m[12], local.m[13], local.m[14]), 5, 0, 0, 0));
  EXPECT_TRUE(Near3(EvVector3(world.m[12], world.m[13], world.m[14]), 0, 5, 0, 1e-5f));
}

TEST_F(Matrices, ProductsMatchEigen) {
  const EvMatrix4 a = Sample(0.5f), b = Sample(1.9f);
  EvMatrix4 out;
  a.Multiply(out, b);
  EXPECT_TRUE(NearM4(out, FromE(E(a) * E(b)), 1e-4f));
  EvMatrix4 c = a;
  EvMatrix4_Multiply(c, c, b);  // aliasing the left operand
  EXPECT_TRUE(NearM4(c, out, 0));
  c = b;
  EvMatrix4_Multiply(c, a, c);  // aliasing the right operand
  EXPECT_TRUE(NearM4(c, out, 0));
  EvMatrix4_MultiplyNoAlias(c, a, b);
  EXPECT_TRUE(NearM4(c, out, 0));
  // Affine products agree with the 4x4 product of the widened matrices.
  EvMatrix43 a43, b43, o43;
  a43.FromMatrix4(a);
  b43.FromMatrix4(b);
  EvMatrix4 aw, bw, ow;
  aw.FromMatrix43(a43);
  bw.FromMatrix43(b43);
  aw.Multiply(ow, bw);
  EvMatrix43_Multiply(a43, a43, b43);
  for (int r = 0; r < 4; ++r)
    EXPECT_TRUE(Near3(a43.row[r], ow.m[4 * r], ow.m[4 * r + 1], ow.m[4 * r + 2], 1e-4f)) << r;
}

TEST_F(Matrices, ProductsMayReplaceEitherOperand) {
  // Reference products as plain sums, in the order each element is formed.
  const EvMatrix4 a = Sample(0.25f), b = Sample(2.3f);
  EvMatrix4 want;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      want.m[4 * r + c] = a.m[4 * r] * b.m[c] + a.m[4 * r + 1] * b.m[4 + c] + a.m[4 * r + 2] * b.m[8 + c] +
                          a.m[4 * r + 3] * b.m[12 + c];
  EvMatrix4 left = a, right = b;
  left.Multiply(left, b);
  a.Multiply(right, right);
  for (int i = 0; i < 16; ++i) {
    EXPECT_FLOAT_EQ(left.m[i], want.m[i]) << i;
    EXPECT_FLOAT_EQ(right.m[i], want.m[i]) << i;
  }

  EvMatrix43 a43, b43;
  a43.FromMatrix4(a);
  b43.FromMatrix4(b);
  float want43[4][3];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) {
      const float* ar = &a43.row[r].x;
      want43[r][c] = ar[0] * (&b43.row[0].x)[c] + ar[1] * (&b43.row[1].x)[c] + ar[2] * (&b43.row[2].x)[c] +
                     (r == 3 ? (&b43.row[3].x)[c] : 0.0f);
    }
  EvMatrix43 l43 = a43, r43 = b43;
  l43.Multiply(l43, b43);
  a43.Multiply(r43, r43);
  for (int r = 0; r < 4; ++r) {
    EXPECT_TRUE(Near3(l43.row[r], want43[r][0], want43[r][1], want43[r][2], 0)) << r;
    EXPECT_TRUE(Near3(r43.row[r], want43[r][0], want43[r][1], want43[r][2], 0)) << r;
  }

  const EvMatrix3 p(1, 2, 3, -4, 5, 6, 7, 8, -9), q(0.5f, -1, 2, 3, 0.25f, -2, 1, 1, 4);
  EvMatrix3 pq = p;
  pq = pq * q;
  // Row 1 of p times q by hand: (-4*0.5 + 5*3 + 6*1, -4*-1 + 5*0.25 + 6*1, -4*2 + 5*-2 + 6*4).
  EXPECT_TRUE(Near3(pq.row[1], 19.0f, 11.25f, 6.0f, 0));
  EXPECT_TRUE(Near3(pq.row[0], 0.5f + 6 + 3, -1 + 0.5f + 3, 2 - 4 + 12, 0));
}

TEST_F(Matrices, ElementWiseAndScalar) {
  const EvMatrix4 a = Sample(0.1f), b = Sample(0.7f);
  EvMatrix4 s = a + b, d = a - b, t = a;
  t += b;
  t -= b;
  for (int i = 0; i < 16; ++i) {
    EXPECT_FLOAT_EQ(s.m[i], a.m[i] + b.m[i]);
    EXPECT_FLOAT_EQ(d.m[i], a.m[i] - b.m[i]);
    EXPECT_NEAR(t.m[i], a.m[i], 1e-6f);
  }
  EvMatrix4 out, copy = a;
  a.MulScalar(out, 2.0f);
  EXPECT_FLOAT_EQ(out.m[5], 2.0f * a.m[5]);
  a.DivScalar(out, 4.0f);
  EXPECT_FLOAT_EQ(out.m[7], a.m[7] / 4.0f);
  copy.ScaleBy(out, 3.0f);
  EXPECT_FLOAT_EQ(copy.m[9], 3.0f * a.m[9]);
  EXPECT_FLOAT_EQ(out.m[9], copy.m[9]);
  EvMatrix4_Scale(out, -1.0f, a);
  EXPECT_FLOAT_EQ(out.m[3], -a.m[3]);
  EXPECT_TRUE(mtest::Asserts([&] { a.DivScalar(out, 0.0f); }, "f!=0.0f"));
  EXPECT_TRUE(mtest::Asserts([&] { copy.DivideBy(out, 0.0f); }, "f!=0.0f"));
  EvMatrix43 m43, o43;
  m43.FromMatrix4(a);
  EXPECT_TRUE(mtest::Asserts([&] { m43.DivScalar(o43, 0.0f); }, "f!=0.0f"));
  double dbl[16];
  EvMatrix4_ToDoubles(a, dbl);
  EXPECT_EQ(dbl[11], static_cast<double>(a.m[11]));
}

TEST_F(Matrices, DeterminantAdjugateAndInversesMatchEigen) {
  for (float seed : {0.2f, 1.1f, 2.5f, 4.0f}) {
    const EvMatrix4 m = Sample(seed);
    const RowMat4d md = E(m).cast<double>();
    EXPECT_NEAR(m.Determinant(), md.determinant(), 1e-3 * std::fabs(md.determinant()) + 1e-4);
    const RowMat4 want = md.inverse().cast<float>();
    EvMatrix4 inv;
    m.Inverse(inv);
    EXPECT_TRUE(NearM4(inv, FromE(want), 2e-4f)) << seed;
    EvMatrix4 adj;
    m.Adjugate(adj);
    EXPECT_TRUE(NearM4(adj, FromE((md.inverse() * md.determinant()).cast<float>()),
                       1e-3f * static_cast<float>(std::fabs(md.determinant())) + 1e-3f));
    EvMatrix4 fast = m;
    EXPECT_TRUE(fast.InvertFast());
    EXPECT_TRUE(NearM4(fast, FromE(want), 2e-4f)) << seed;
    EvMatrix4 lu;
    EvMatrix4_InverseLU(lu, m);
    EXPECT_TRUE(NearM4(lu, FromE(want), 2e-4f)) << seed;
    EvMatrix4 self = m;
    EXPECT_TRUE(self.Invert());
    EXPECT_TRUE(NearM4(self, FromE(want), 2e-4f));
    EvMatrix4 fastOut;
    m.InverseFast(fastOut);
    EXPECT_TRUE(NearM4(fastOut, fast, 0));
  }
}

TEST_F(Matrices, FastInverseRefusesSingularBlocks) {
  // Invertible, but its top-left 2x2 block is singular: only pivoting helps.
  EvMatrix4 m;
  m.Set(0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0);
  EvMatrix4 copy = m;
  EXPECT_FALSE(copy.InvertFast());
  EXPECT_TRUE(NearM4(copy, m, 0));
  EvMatrix4 lu;
  EvMatrix4_InverseLU(lu, m);
  EvMatrix4 product;
  m.Multiply(product, lu);
  EvMatrix4 id;
  id.SetIdentity();
  EXPECT_TRUE(NearM4(product, id, 1e-6f));
  // Singular second pivot block.
  EvMatrix4 s;
  s.Set(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  EvMatrix4 sc = s;
  EXPECT_FALSE(sc.InvertFast());
  EXPECT_TRUE(NearM4(sc, s, 0));
}

TEST_F(Matrices, LuChecks) {
  float m[9] = {1, 2, 3, 0, 0, 0, 4, 5, 6};
  int index[3];
  float sign;
  EXPECT_TRUE(mtest::Asserts([&] { EvMath_LUDecompose(m, index, sign, 3); }, "big!=0.0f"));
  const float u[4] = {1, 2, 0, 0};
  const int id[2] = {0, 1};
  float b[2] = {1, 1};
  EXPECT_TRUE(
      mtest::Asserts([&] { EvMath_LUBackSubstitute(u, id, b, 2); }, "m[i*dim + i]!=0.0f"));
  // A solve on a larger system against Eigen.
  const int n = 7;
  Eigen::MatrixXd a(n, n);
  float raw[n * n];
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      raw[i * n + j] = std::cos(i * 2.3f + j * 0.7f) + (i == j ? 2.0f : 0.0f);
      a(i, j) = raw[i * n + j];
    }
  Eigen::VectorXd rhs(n);
  float x[n];
  for (int i = 0; i < n; ++i) x[i] = static_cast<float>(rhs(i) = i - 2.5);
  int idx[n];
  EvMath_LUDecompose(raw, idx, sign, n);
  EvMath_LUBackSubstitute(raw, idx, x, n);
  const Eigen::VectorXd want = a.partialPivLu().solve(rhs);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], want(i), 1e-4 * (1 + std::fabs(want(i))));
  // The swap sign times the pivots is the determinant.
  double det = sign;
  for (int i = 0; i < n; ++i) det *= raw[i * n + i];
  EXPECT_NEAR(det, a.determinant(), 1e-4 * std::fabs(a.determinant()));
}

TEST_F(Matrices, LuPivotTiesGoToTheLaterRowAndZeroPivotsBecomeTiny) {
  // Two equal rows: singular without a zero row. Both rows scale to the same
  // pivot candidate, so the later row is taken (one swap), and the second
  // pivot comes out exactly 0 and is replaced by the float 0x33D6BF95.
  float m[4] = {1, 2, 1, 2};
  int index[2] = {-1, -1};
  float sign = 0;
  EvMath_LUDecompose(m, index, sign, 2);
  EXPECT_EQ(index[0], 1);
  EXPECT_EQ(index[1], 1);
  EXPECT_EQ(sign, -1.0f);
  EXPECT_EQ(EvMath_FloatBits(m[3]), 0x33D6BF95u);
  EXPECT_EQ(m[2], 1.0f) << "the element below the first pivot is divided by it";
  // Scaled ties too: rows (2, 4) and (1, 2) both give |1| per unit of scale.
  float s[4] = {1, 2, 2, 4};
  EvMath_LUDecompose(s, index, sign, 2);
  EXPECT_EQ(index[0], 1);
  EXPECT_EQ(sign, -1.0f);
  EXPECT_EQ(s[0], 2.0f);
}

TEST_F(Matrices, ThreeAndTwoByTwoInverses) {
  EvMatrix3 z = EV_MAT3_ZERO;
  EXPECT_FALSE(z.InverseSelf());
  EXPECT_TRUE(z.Equals(EV_MAT3_ZERO));
  EvMatrix3 m(2, 1, 0, 1, 3, 1, 0, 1, 4);
  Eigen::Matrix3f e;
  e << 2, 1, 0, 1, 3, 1, 0, 1, 4;
  EXPECT_NEAR(m.Determinant(), e.determinant(), 1e-5f);
  const Eigen::Matrix3f inv = e.inverse();
  EXPECT_TRUE(m.InverseSelf());
  for (int r = 0; r < 3; ++r) EXPECT_TRUE(Near3(m.row[r], inv(r, 0), inv(r, 1), inv(r, 2), 1e-6f));
  EvMatrix2 t(4, 7, 2, 6);
  EXPECT_TRUE(t.InverseSelf());
  EXPECT_FLOAT_EQ(t.m00, 0.6f);
  EXPECT_FLOAT_EQ(t.m01, -0.7f);
  EXPECT_FLOAT_EQ(t.m10, -0.2f);
  EXPECT_FLOAT_EQ(t.m11, 0.4f);
  EvMatrix2 s(1, 2, 2, 4);
  EXPECT_FALSE(s.InverseSelf());
  EXPECT_EQ(s.m01, 2.0f);
}

TEST_F(Matrices, ThreeByThreeProductsAndHelpers) {
  const EvMatrix3 a(1, 2, 3, 4, 5, 6, 7, 8, 10), b(0, 1, 0, -1, 0, 0, 0, 0, 2);
  Eigen::Matrix3f ea, eb;
  ea << 1, 2, 3, 4, 5, 6, 7, 8, 10;
  eb << 0, 1, 0, -1, 0, 0, 0, 0, 2;
  const EvMatrix3 p = a * b;
  const Eigen::Matrix3f ep = ea * eb;
  for (int r = 0; r < 3; ++r) EXPECT_TRUE(Near3(p.row[r], ep(r, 0), ep(r, 1), ep(r, 2), 1e-6f));
  EvMatrix3 t = a.Transpose();
  EXPECT_EQ(t.row[0].y, 4.0f);
  t.TransposeSelf();
  EXPECT_TRUE(t.Equals(a));
  EXPECT_TRUE(EV_MAT3_IDENTITY.IsIdentity());
  EvMatrix3 almost = EV_MAT3_IDENTITY;
  almost.row[2].z = std::nextafter(1.0f, 2.0f);
  EXPECT_FALSE(almost.IsIdentity());
  EvMatrix4 m4;
  a.ToMat4(m4);
  EXPECT_EQ(m4.Get(0, 1), 4.0f);  // rows of the 4x4 are the columns
  EXPECT_EQ(m4.Get(3, 3), 1.0f);
  EXPECT_EQ(m4.Get(0, 3), 0.0f);
  EXPECT_EQ(a.GetDimension(), 9);
  EXPECT_STREQ(EV_MAT3_IDENTITY.ToString(2), "1 0 0 0 1 0 0 0 1");
  const EvMatrix3 h(0.5f, 0.25f, 0, 0, 0, 0, 0, 0, -3);
  EXPECT_STREQ(h.ToString(3), "0.5 0.25 0 0 0 0 0 0 -3");
  EXPECT_STREQ(h.ToString(0), "0 0 0 0 0 0 0 0 -3");
  EvVector3 out;
  EvVector3_MulMatrix3(out, EvVector3(1, 0, 1), a);
  EXPECT_TRUE(Near3(out, 8, 10, 13, 0));
}

TEST_F(Matrices, InertiaHelpers) {
  const EvMatrix3 i0(2, 0, 0, 0, 3, 0, 0, 0, 4);
  const EvVector3 c(0, 0, 0), t(1, 2, 0);
  const EvMatrix3 moved = i0.InertiaTranslate(2.0f, c, t);
  // m((c_y^2+c_z^2) - (q_y^2+q_z^2)) on the diagonal, m(q_x q_y - c_x c_y) off it.
  EXPECT_FLOAT_EQ(moved.row[0].x, 2 - 2 * 4);
  EXPECT_FLOAT_EQ(moved.row[1].y, 3 - 2 * 1);
  EXPECT_FLOAT_EQ(moved.row[2].z, 4 - 2 * 5);
  EXPECT_FLOAT_EQ(moved.row[0].y, 2 * 2);
  EXPECT_FLOAT_EQ(moved.row[1].x, 2 * 2);
  EXPECT_FLOAT_EQ(moved.row[2].y, 0);
  EvMatrix3 self = i0;
  self.InertiaTranslateSelf(2.0f, c, t);
  EXPECT_TRUE(self.Equals(moved));
  EvMatrix3 r;
  r.Set(std::cos(0.4f), std::sin(0.4f), 0, -std::sin(0.4f), std::cos(0.4f), 0, 0, 0, 1);
  Eigen::Matrix3f er, ei;
  er << r.row[0].x, r.row[0].y, r.row[0].z, r.row[1].x, r.row[1].y, r.row[1].z, 0, 0, 1;
  ei << 2, 0, 0, 0, 3, 0, 0, 0, 4;
  const Eigen::Matrix3f want = er.transpose() * ei * er;
  const EvMatrix3 rot = i0.InertiaRotate(r);
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(Near3(rot.row[k], want(k, 0), want(k, 1), want(k, 2), 1e-5f));
  EvMatrix3 rs = i0;
  rs.InertiaRotateSelf(r);
  EXPECT_TRUE(rs.Equals(rot));
}

TEST_F(Matrices, ProjectionBuilders) {
  EvMatrix4 p;
  p.SetIdentity();
  p.Perspective(EV_HALF_PI, 1.0f, 1.0f, 3.0f);
  EXPECT_NEAR(p.Get(0, 0), 1.0f, 1e-6f);
  EXPECT_NEAR(p.Get(1, 1), 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(p.Get(2, 2), -2.0f);
  EXPECT_FLOAT_EQ(p.Get(3, 2), -3.0f);
  EXPECT_FLOAT_EQ(p.Get(2, 3), -1.0f);
  EXPECT_FLOAT_EQ(p.Get(3, 3), 0.0f);
  // Near plane maps to depth -1, far to +1, along -Z.
  EvVector4 n, f;
  EvVector4_Transform(n, EvVector4(0, 0, -1, 1), p);
  EvVector4_Transform(f, EvVector4(0, 0, -3, 1), p);
  EXPECT_NEAR(n.z / n.w, -1.0f, 1e-6f);
  EXPECT_NEAR(f.z / f.w, 1.0f, 1e-6f);
  EvMatrix4 o;
  o.SetIdentity();
  o.Orthographic(-2, 2, 1, -1, 1, 11, true);
  EXPECT_FLOAT_EQ(o.Get(0, 0), 0.5f);
  EXPECT_FLOAT_EQ(o.Get(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(o.Get(2, 2), -0.1f);
  EXPECT_FLOAT_EQ(o.Get(3, 2), -0.1f);
  o.SetIdentity();
  o.Orthographic(-2, 2, 1, -1, 1, 11, false);
  EXPECT_FLOAT_EQ(o.Get(2, 2), 0.1f);
  // The builders apply to what is already there: P * M.
  EvMatrix4 m = Sample(3.0f), pm = m, p1;
  p1.SetIdentity();
  p1.Perspective(0.9f, 1.3f, 2.0f, 50.0f);
  pm.Perspective(0.9f, 1.3f, 2.0f, 50.0f);
  EXPECT_TRUE(NearM4(pm, FromE(E(p1) * E(m)), 1e-4f));
}

TEST_F(Matrices, ViewBuilders) {
  EvMatrix4 v;
  v.SetIdentity();
  v.LookAtView(EvVector3(0, -10, 0), EvVector3(0, 0, 0), EvVector3(0, 0, 1));
  EvVector3 out;
  EvVector3_Transform(out, EvVector3(0, 0, 0), v);
  EXPECT_TRUE(Near3(out, 0, 0, -10, 1e-5f));
  EvVector3_Transform(out, EvVector3(1, -10, 0), v);
  EXPECT_TRUE(Near3(out, 1, 0, 0, 1e-5f));
  EvVector3_Transform(out, EvVector3(0, -10, 1), v);
  EXPECT_TRUE(Near3(out, 0, 1, 0, 1e-5f));
  EvMatrix4 v9;
  v9.SetIdentity();
  v9.LookAtView(0, -10, 0, 0, 0, 0, 0, 0, 1);
  EXPECT_TRUE(NearM4(v9, v, 0));
}

TEST_F(Matrices, AxesAndLookAt) {
  EvMatrix4 m;
  m.SetIdentity();
  m.m[12] = 1;
  m.m[13] = 2;
  m.m[14] = 3;
  const EvMatrix4 before = m;
  m.LookAt(EvVector3(1, 2, 3), EvVector3(0, 0, 1));
  EXPECT_TRUE(NearM4(m, before, 0));
  m.LookAt(EvVector3(1, 7, 3), EvVector3(0, 0, 1));
  // Local -Y along the direction, local +Z along up.
  EXPECT_TRUE(Near3(EvVector3(-m.m[4], -m.m[5], -m.m[6]), 0, 1, 0, 1e-6f));
  EXPECT_TRUE(Near3(EvVector3(m.m[8], m.m[9], m.m[10]), 0, 0, 1, 1e-6f));
  EXPECT_TRUE(Near3(EvVector3(m.m[12], m.m[13], m.m[14]), 1, 2, 3, 0));
  // The Z-up form is the same look-at with up (0, 0, 1).
  EvMatrix4 zUp = before, general = before;
  zUp.LookAtZUp(EvVector3(4, -3, 8));
  general.LookAt(EvVector3(4, -3, 8), EvVector3(0, 0, 1));
  EXPECT_TRUE(NearM4(zUp, general, 0));
  EXPECT_FALSE(NearM4(zUp, before, 1e-3f));
  EvMatrix4 z;
  z.Zero();
  z.NormalizeAxes();
  EvMatrix4 id;
  id.SetIdentity();
  id.m[15] = 0;
  EXPECT_TRUE(NearM4(z, id, 0));
  EvMatrix4 d;
  d.SetIdentity();
  d.SetAxesFromDirection(EvVector3(0, 1, 0));
  EXPECT_TRUE(Near3(EvVector3(d.m[4], d.m[5], d.m[6]), 0, -1, 0, 0));
  EXPECT_TRUE(Near3(EvVector3(d.m[0], d.m[1], d.m[2]), -1, 0, 0, 0));
  EXPECT_TRUE(Near3(EvVector3(d.m[8], d.m[9], d.m[10]), 0, 0, 1, 0));
}

TEST_F(Matrices, RowsColumnsAndScale) {
  EvMatrix4 m;
  m.SetIdentity();
  m.SetRow(3, EvVector3(4, 5, 6));
  m.SetRow(7, EvVector3(9, 9, 9));  // ignored
  EvVector3 r(0, 0, 0);
  m.GetRow(3, r);
  EXPECT_TRUE(Near3(r, 4, 5, 6, 0));
  m.SetColumn(1, EvVector3(7, 8, 9));
  m.GetAxisColumn(1, r);
  EXPECT_TRUE(Near3(r, 7, 8, 9, 0));
  m.SetIdentity();
  m.Scale(2, 3, 4);
  float sx, sy, sz;
  m.GetScale(sx, sy, sz);
  EXPECT_FLOAT_EQ(sx, 2);
  EXPECT_FLOAT_EQ(sy, 3);
  EXPECT_FLOAT_EQ(sz, 4);
  m.TranslateLocal(1, 2.0f);
  EXPECT_FLOAT_EQ(m.m[13], 6.0f);
  m.TranslateLocal(1.0f, 0.0f, 1.0f);
  EXPECT_TRUE(Near3(EvVector3(m.m[12], m.m[13], m.m[14]), 2, 6, 4, 0));
  EvVector3 v;
  m.TransformVector(v, 1, 1, 1);
  EXPECT_TRUE(Near3(v, 2, 3, 4, 0));
  EvMatrix4 s;
  s.Zero();
  s.m[0] = 0.00009f;
  s.m[1] = 0.0001f;
  s.m[2] = -0.00005f;
  s.SnapToZero();
  EXPECT_EQ(s.m[0], 0.0f);
  EXPECT_EQ(s.m[1], 0.0001f);
  EXPECT_EQ(s.m[2], 0.0f);
  EvMatrix4 t = Sample(1.0f), tt = t;
  tt.Transpose();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(tt.Get(i, j), t.Get(j, i));
}

TEST_F(Matrices, RotateAboutAnAxis) {
  EvMatrix4 a = Sample(0.3f), b = a;
  EXPECT_TRUE(a.RotateAxis(0.7f, 0, 0, 2));
  b.RotateZ(0.7f);
  EXPECT_TRUE(NearM4(a, b, 1e-5f));
  EvMatrix4 c = Sample(0.3f);
  EXPECT_FALSE(c.RotateAxis(0.7f, 0, -0.0f, 0));
  EXPECT_TRUE(NearM4(c, Sample(0.3f), 0));
  // A general axis agrees with Eigen's rotation (transposed for row vectors).
  EvMatrix4 r;
  r.SetIdentity();
  r.RotateAxis(1.1f, 1, 2, 3);
  const Eigen::Matrix3f er = Eigen::AngleAxisf(1.1f, Eigen::Vector3f(1, 2, 3).normalized()).toRotationMatrix();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(r.Get(i, j), er(j, i), 1e-6f);
}

TEST_F(Matrices, Reflection) {
  EvMatrix4 m;
  m.Reflect(EvVector4(0, 0, 2, 0));
  EvVector3 out;
  EvVector3_Transform(out, EvVector3(1, 2, 3), m);
  EXPECT_TRUE(Near3(out, 1, 2, -3, 1e-6f));
  m.Reflect(EvVector4(0, 0, 1, -5));
  EvVector3_Transform(out, EvVector3(0, 0, 0), m);
  EXPECT_TRUE(Near3(out, 0, 0, 10, 1e-6f));
}

TEST_F(Matrices, RotationAboutALine) {
  EvMatrix4 m;
  EvVector3 out;
  EvMatrix4_RotationAboutLine(m, EvVector3(1, 0, 0), EvVector3(0, 0, 1), 90.0f);
  EvVector3_Transform(out, EvVector3(2, 0, 0), m);
  EXPECT_TRUE(Near3(out, 1, 1, 0, 1e-6f));
  EvMatrix4_RotationAboutLine(m, EvVector3(0, 0, 0), EvVector3(0, 0, -3), 90.0f);
  EvVector3_Transform(out, EvVector3(1, 0, 0), m);
  EXPECT_TRUE(Near3(out, 0, -1, 0, 1e-6f));
  // General line against Eigen: p' = c + R (p - c), right-handed about the axis.
  const EvVector3 c(1, -2, 0.5f), axis(1, 2, 3);
  EvMatrix4_RotationAboutLine(m, c, axis, 40.0f);
  const Eigen::Matrix3f er =
      Eigen::AngleAxisf(40.0f * EV_DEG2RAD, Eigen::Vector3f(1, 2, 3).normalized()).toRotationMatrix();
  const Eigen::Vector3f ec(1, -2, 0.5f), p(3, 1, -2);
  const Eigen::Vector3f want = ec + er * (p - ec);
  EvVector3_Transform(out, EvVector3(3, 1, -2), m);
  EXPECT_TRUE(Near3(out, want(0), want(1), want(2), 1e-5f));
  EvVector3_Transform(out, EvVector3(2, 0, 3.5f), m);  // on the line
  EXPECT_TRUE(Near3(out, 2, 0, 3.5f, 1e-5f));
  EvMatrix43 m43;
  EvMatrix43_RotationAboutLine(m43, c, axis, 40.0f);
  EvVector3_MulMatrix43(out, EvVector3(3, 1, -2), m43);
  EXPECT_TRUE(Near3(out, want(0), want(1), want(2), 1e-5f));
  // No axis: no rotation.
  EvMatrix4_RotationAboutLine(m, c, EvVector3(0, 0, 0), 40.0f);
  EvMatrix4 id;
  id.SetIdentity();
  EXPECT_TRUE(NearM4(m, id, 0));
}

TEST_F(Matrices, AffineInverseAndAxes) {
  EvMatrix43 m;
  m.SetIdentity();
  m.RotateZ(0.3f);
  m.RotateX(-1.2f);
  m.row[3].Set(4, -5, 6);
  EvMatrix43 inv, prod;
  m.Inverse(inv);
  EvMatrix43_Multiply(prod, m, inv);
  EvMatrix43 id;
  id.SetIdentity();
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(prod.Ptr()[i], id.Ptr()[i], 1e-5f) << i;
  EvMatrix4 inv4;
  EvMatrix43_InverseToMatrix4(inv4, m);
  EXPECT_NEAR(inv4.m[15], 1.0f, 1e-6f);
  EXPECT_NEAR(inv4.m[12], inv.row[3].x, 1e-6f);
  EvMatrix43 f;
  const EvVector3 t(1, 2, 3);
  f.SetFromAxes(EvVector3(0, 2, 0), EvVector3(0, 0, 3), nullptr, &t);
  EXPECT_TRUE(Near3(f.row[0], 1, 0, 0, 1e-7f));
  EXPECT_TRUE(Near3(f.row[1], 0, 1, 0, 1e-7f));
  EXPECT_TRUE(Near3(f.row[3], 1, 2, 3, 0));
  f.row[0].Set(0, 0, 0);
  f.NormalizeAxesSafe();
  EXPECT_TRUE(Near3(f.row[0], 1, 0, 0, 0));
  EvMatrix4 w;
  EvMatrix43_ToMatrix4(w, f);
  EXPECT_EQ(w.m[15], 1.0f);
  EXPECT_EQ(w.m[3], 0.0f);
}

TEST_F(Matrices, ViewFromDirection) {
  EvMatrix43 m;
  EvMatrix43_ViewFromDirection(m, EvVector3(1, 2, 3), EvVector3(0, 1, 0), EvVector3(0, 0, 1));
  EXPECT_TRUE(Near3(m.row[0], 1, 0, 0, 1e-6f));
  EXPECT_TRUE(Near3(m.row[1], 0, 1, 0, 1e-6f));
  EXPECT_TRUE(Near3(m.row[2], 0, 0, 1, 1e-6f));
  EXPECT_TRUE(Near3(m.row[3], -1, -2, -3, 1e-6f));
  EvMatrix43_ViewFromDirection(m, EvVector3(0, 0, 0), EvVector3(2, 0, 0), EvVector3(0, 0, 1));
  EXPECT_TRUE(Near3(m.row[0], 0, 1, 0, 1e-6f));
  EXPECT_TRUE(Near3(m.row[1], -1, 0, 0, 1e-6f));
  EvMatrix43_ViewFromDirection(m, EvVector3(5, 5, 5), EvVector3(0, 0, 1), EvVector3(0, 0, 1));
  EvMatrix43 id;
  id.SetIdentity();
  for (int i = 0; i < 12; ++i) EXPECT_EQ(m.Ptr()[i], id.Ptr()[i]);
  EXPECT_TRUE(mtest::Asserts(
      [&] {
        EvMatrix43_ViewFromDirection(m, EvVector3(0, 0, 0), EvVector3(1, 1, 0), EvVector3(0, 0, 0));
      },
      "d3!=0.0f"));
}

TEST_F(Matrices, OrientPointsLocalMinusYAlongTheDirection) {
  const EvVector3 scale(1, 1, 1);
  EvMatrix43 m;
  const EvVector3 dirs[] = {EvVector3(0, 1, 0), EvVector3(1, 2, -0.5f), EvVector3(-3, 0.2f, 1),
                            EvVector3(0, 0, 1), EvVector3(0, 0, -2)};
  for (const EvVector3& d : dirs) {
    EvMatrix43_Orient(m, EvVector3(7, 8, 9), &d, nullptr, scale);
    EvVector3 n = d;
    n.Normalize();
    EXPECT_TRUE(Near3(EvVector3(-m.row[1].x, -m.row[1].y, -m.row[1].z), n.x, n.y, n.z, 1e-5f))
        << d.x << "," << d.y << "," << d.z;
    EXPECT_TRUE(Near3(m.row[3], 7, 8, 9, 0));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(m.row[i].Length(), 1.0f, 1e-5f);
  }
  EvMatrix43_Orient(m, EvVector3(0, 0, 0), nullptr, nullptr, EvVector3(2, 3, 4));
  // Default direction (0, 0, -1); the scale multiplies the columns.
  EXPECT_TRUE(Near3(m.row[1], 0, 0, 4, 1e-6f));
  const EvVector3 zero(0, 0, 0);
  EXPECT_TRUE(mtest::Asserts(
      [&] { EvMatrix43_Orient(m, zero, &zero, nullptr, scale); }, "len!=0.0f"));
  const EvVector3 up(0, 0, 1), dir(0, 1, 0);
  EvMatrix43_Orient(m, zero, &dir, &up, scale);
  EXPECT_TRUE(Near3(m.row[1], 0, -1, 0, 1e-6f));
  EXPECT_TRUE(Near3(m.row[2], 0, 0, 1, 1e-6f));
}

TEST_F(Matrices, PrintToTheBaseLog) {
  mtest::LogCapture capture;
  EvMatrix4 m;
  m.SetIdentity();
  m.m[12] = -2.5f;
  m.Print();
  EvMatrix43 a;
  a.SetIdentity();
  a.Print();
  ASSERT_EQ(mtest::LogCapture::Texts().size(), 2u);
  EXPECT_EQ(mtest::LogCapture::Texts()[0].second,
            "Matrix16\n  1.0000   0.0000   0.0000   0.0000\n  0.0000   1.0000   0.0000   0.0000\n"
            "  0.0000   0.0000   1.0000   0.0000\n -2.5000   0.0000   0.0000   1.0000\n");
  EXPECT_EQ(mtest::LogCapture::Texts()[1].second,
            "Matrix12\n  1.0000   0.0000   0.0000\n  0.0000   1.0000   0.0000\n"
            "  0.0000   0.0000   1.0000\n  0.0000   0.0000   0.0000\n");
}

}  // namespace
