#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/math/evm_matrix.h"
#include "math_test_util.h"
#include "matx_test_util.h"

namespace {

using mxt::Close;
using mxt::Make;
using mxt::MakeV;
using mxt::MD;
using mxt::ToE;
using mxt::VD;

MD Without(const MD& a, int r) {
  MD s(a.rows() - 1, a.cols() - 1);
  for (int i = 0, ii = 0; i < a.rows(); ++i) {
    if (i == r) continue;
    for (int j = 0, jj = 0; j < a.cols(); ++j)
      if (j != r) s(ii, jj++) = a(i, j);
    ++ii;
  }
  return s;
}

// ---- QR ------------------------------------------------------------------

TEST(Qr, SwapMatrixByHand) {
  MD s(2, 2);
  s << 0, 1, 1, 0;
  EvMatrixX m = Make(s);
  EvVectorX c(2), d(2);
  ASSERT_TRUE(m.QR_Factor(c, d));
  EXPECT_EQ(d[0], -1.0f);
  EXPECT_EQ(d[1], -1.0f);
  EvMatrixX Q, R;
  m.QR_Unpack(Q, R, c, d);
  MD q(2, 2);
  q << 0, -1, -1, 0;
  EXPECT_TRUE(Close(ToE(Q), q, 1e-7));
  EXPECT_TRUE(Close(ToE(R), -MD::Identity(2, 2), 1e-7));
  EXPECT_TRUE(Close(ToE(Q) * ToE(R), s, 1e-7));
}

TEST(Qr, FactorsReconstructAndSolve) {
  for (double cond : {10.0, 1e4}) {
    const MD a = ToE(Make(mxt::WithCondition(7, cond, 21)));
    EvMatrixX m = Make(a);
    EvVectorX c(7), d(7);
    ASSERT_TRUE(m.QR_Factor(c, d));
    EvMatrixX Q, R, back;
    m.QR_Unpack(Q, R, c, d);
    EXPECT_TRUE(Close(ToE(Q).transpose() * ToE(Q), MD::Identity(7, 7), 1e-6));
    EXPECT_TRUE(Close(ToE(R).triangularView<Eigen::StrictlyLower>().toDenseMatrix(), MD::Zero(7, 7), 0));
    EXPECT_TRUE(Close(ToE(Q) * ToE(R), a, 1e-5));
    m.QR_Reconstruct(back, c, d);
    EXPECT_TRUE(Close(ToE(back), a, 1e-5));
    const VD b = ToE(MakeV(mxt::Noise(7, 1, 22)));
    const VD want = a.householderQr().solve(b);
    EvVectorX x(7), y(7);
    m.QR_Solve(x, MakeV(b), c, d);
    EXPECT_LE(mxt::RelErr(ToE(x), want), cond * 2e-6) << cond;
    Q.QR_Solve(y, MakeV(b), R);
    EXPECT_LE(mxt::RelErr(ToE(y), want), cond * 2e-6) << cond;
    EvMatrixX inv;
    m.QR_Inverse(inv, c, d);
    EXPECT_LE((ToE(inv) - a.inverse()).cwiseAbs().maxCoeff() / a.inverse().cwiseAbs().maxCoeff(), cond * 2e-6);
  }
}

TEST(Qr, ZeroFirstColumn) {
  MD a = mxt::Noise(4, 4, 23);
  a.col(0).setZero();
  EvMatrixX m = Make(a);
  EvVectorX c(4), d(4);
  EXPECT_FALSE(m.QR_Factor(c, d));
  EXPECT_EQ(c[0], 0.0f);
  EXPECT_EQ(d[0], 0.0f);
  EvMatrixX Q, R;
  m.QR_Unpack(Q, R, c, d);
  EXPECT_TRUE(Close(ToE(Q) * ToE(R), ToE(Make(a)), 1e-6));
  EvMatrixX r(2, 3);
  EXPECT_TRUE(mtest::Asserts([&] { r.QR_Unpack(Q, R, c, d); }, "rows == columns"));
  EXPECT_TRUE(mtest::Asserts([&] { r.QR_Factor(c, d); }, "numRows == numColumns"));
}

TEST(Qr, UpdatesKeepQTimesR) {
  const MD a = ToE(Make(mxt::WithCondition(6, 20, 24)));
  const VD v = ToE(MakeV(mxt::Noise(7, 1, 25))), w = ToE(MakeV(mxt::Noise(7, 1, 26)));
  auto factor = [&](EvMatrixX& Q, EvMatrixX& R) {
    EvMatrixX m = Make(a);
    EvVectorX c(7), d(7);
    ASSERT_TRUE(m.QR_Factor(c, d));
    m.QR_Unpack(Q, R, c, d);
  };
  EvMatrixX Q, R;
  factor(Q, R);
  const MD rBefore = ToE(R);
  ASSERT_TRUE(Q.QR_UpdateRankOne(R, MakeV(VD::Zero(6)), MakeV(w.head(6)), 1.0f));
  EXPECT_TRUE(Close(ToE(R), rBefore, 0)) << "v = 0 changes nothing";
  ASSERT_TRUE(Q.QR_UpdateRankOne(R, MakeV(v.head(6)), MakeV(w.head(6)), 0.5f));
  EXPECT_TRUE(Close(ToE(Q) * ToE(R), a + 0.5 * v.head(6) * w.head(6).transpose(), 1e-5));
  EXPECT_TRUE(Close(ToE(R).triangularView<Eigen::StrictlyLower>().toDenseMatrix(), MD::Zero(6, 6), 1e-6));
  EXPECT_TRUE(Close(ToE(Q).transpose() * ToE(Q), MD::Identity(6, 6), 1e-5));
  for (int r = 0; r < 6; ++r) {
    factor(Q, R);
    VD wr = w.head(6);
    wr(r) = 0;
    ASSERT_TRUE(Q.QR_UpdateRowColumn(R, MakeV(v.head(6)), MakeV(wr), r));
    MD want = a;
    want.col(r) += v.head(6);
    want.row(r) += wr.transpose();
    EXPECT_TRUE(Close(ToE(Q) * ToE(R), want, 1e-5)) << r;
  }
  factor(Q, R);
  EXPECT_TRUE(mtest::Asserts([&] { Q.QR_UpdateIncrement(R, MakeV(v), MakeV(w)); }, "w[r] == 0.0f"));
  EXPECT_EQ(Q.GetNumRows(), 6);
  VD w0 = w;
  w0(6) = 0;
  ASSERT_TRUE(Q.QR_UpdateIncrement(R, MakeV(v), MakeV(w0)));
  MD bigger(7, 7);
  bigger.topLeftCorner(6, 6) = a;
  bigger.col(6) = v;
  bigger.row(6).head(6) = w0.head(6).transpose();
  EXPECT_TRUE(Close(ToE(Q) * ToE(R), bigger, 1e-5));
  for (int r = 0; r < 6; ++r) {
    factor(Q, R);
    ASSERT_TRUE(Q.QR_UpdateDecrement(R, MakeV(a.col(r)), MakeV(a.row(r).transpose()), r));
    EXPECT_TRUE(Close(ToE(Q) * ToE(R), Without(a, r), 1e-5)) << r;
  }
}

// ---- SVD -----------------------------------------------------------------

// Checks U diag(w) V^T = a, orthonormal U columns and V, and the singular
// values against Eigen's (sorted: ours come unsorted).
void CheckSvd(const MD& a, double tol) {
  EvMatrixX u = Make(a);
  EvVectorX w;
  EvMatrixX V;
  ASSERT_TRUE(u.SVD_Factor(w, V));
  const MD U = ToE(u), Ve = ToE(V);
  const VD we = ToE(w);
  for (int i = 0; i < we.size(); ++i) EXPECT_GE(we(i), 0.0);
  EXPECT_TRUE(Close(U * we.asDiagonal() * Ve.transpose(), a, tol));
  EXPECT_TRUE(Close(Ve.transpose() * Ve, MD::Identity(Ve.rows(), Ve.rows()), 1e-5));
  // Columns of U that go with non-zero singular values are orthonormal.
  for (int i = 0; i < we.size(); ++i)
    for (int j = 0; j < we.size(); ++j)
      if (we(i) > 1e-4 && we(j) > 1e-4) {
        EXPECT_NEAR(U.col(i).dot(U.col(j)), i == j ? 1.0 : 0.0, 1e-5);
      }
  std::vector<double> ours(we.data(), we.data() + we.size());
  std::sort(ours.rbegin(), ours.rend());
  const VD want = Eigen::JacobiSVD<MD>(a).singularValues();
  for (int i = 0; i < want.size(); ++i) EXPECT_NEAR(ours[i], want(i), tol * 10) << i;
  EvMatrixX back;
  u.SVD_Reconstruct(back, w, V);
  EXPECT_TRUE(Close(ToE(back), a, tol * 10));
}

TEST(Svd, ReconstructsSquareTallAndIllConditioned) {
  CheckSvd(ToE(Make(mxt::WithCondition(6, 10, 27))), 1e-5);
  CheckSvd(ToE(Make(mxt::WithCondition(6, 1e5, 28))), 1e-5);
  CheckSvd(ToE(Make(mxt::Noise(9, 5, 29))), 1e-5);
}

TEST(Svd, RankDeficientMatrices) {
  // Rank 3 of 5, and a matrix with a zero column in the middle: zero
  // singular values on the diagonal of the bidiagonal form.
  const MD l = mxt::Noise(5, 3, 30), r = mxt::Noise(3, 5, 31);
  CheckSvd(ToE(Make(l * r)), 1e-5);
  MD z = mxt::Noise(5, 5, 32);
  z.col(2).setZero();
  z.row(3).setZero();
  CheckSvd(ToE(Make(z)), 1e-5);
  MD d = MD::Zero(4, 4);
  d(0, 1) = 1;
  d(1, 2) = 2;
  d(2, 3) = 3;  // a shift matrix: bidiagonal with a zero diagonal
  CheckSvd(d, 1e-6);
  // A zero inside the diagonal with non-zero elements on both sides: the
  // superdiagonal has to be chased along several rows.
  MD b = MD::Zero(4, 4);
  b << 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 2, 1, 0, 0, 0, 3;
  CheckSvd(b, 1e-5);
  MD b5 = MD::Zero(5, 5);
  b5 << 2, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 3, 1, 0, 0, 0, 0, 1;
  CheckSvd(b5, 1e-5);
}

TEST(Svd, DiagonalsAreNotSorted) {
  MD a = MD::Zero(2, 2);
  a(0, 0) = 1;
  a(1, 1) = 3;
  EvMatrixX m = Make(a);
  EvVectorX w;
  EvMatrixX V;
  ASSERT_TRUE(m.SVD_Factor(w, V));
  EXPECT_FLOAT_EQ(w[0], 1.0f);
  EXPECT_FLOAT_EQ(w[1], 3.0f);
  a(0, 0) = 3;
  a(1, 1) = 1;
  m = Make(a);
  ASSERT_TRUE(m.SVD_Factor(w, V));
  EXPECT_FLOAT_EQ(w[0], 3.0f);
  EXPECT_FLOAT_EQ(w[1], 1.0f);
  // A negative entry: the singular value is positive, the sign goes into a factor.
  a(1, 1) = -1;
  m = Make(a);
  ASSERT_TRUE(m.SVD_Factor(w, V));
  EXPECT_FLOAT_EQ(w[1], 1.0f);
  EXPECT_FLOAT_EQ(m[1][1] * V[1][1], -1.0f);
  // Fewer rows than columns: nothing changes.
  const MD wide = mxt::Noise(2, 3, 33);
  EvMatrixX x = Make(wide);
  EXPECT_FALSE(x.SVD_Factor(w, V));
  EXPECT_TRUE(Close(ToE(x), ToE(Make(wide)), 0));
}

TEST(Svd, SolveAndPseudoInverseDropTinyValues) {
  // Rank 2 of 3 (a zero column): one singular value comes out as zero.
  MD a(3, 3);
  a << 0.5, 0, 0.25, 0.75, 0, -0.5, 0.25, 0, 0.5;
  EvMatrixX m = Make(a);
  EvVectorX w;
  EvMatrixX V;
  ASSERT_TRUE(m.SVD_Factor(w, V));
  const VD we = ToE(w);
  ASSERT_LT(we.minCoeff(), 1.1920929e-07);
  // The reference pseudo-inverse drops the same component.
  Eigen::JacobiSVD<MD> ref(a, Eigen::ComputeFullU | Eigen::ComputeFullV);
  VD inverted = ref.singularValues();
  for (int i = 0; i < 3; ++i) inverted(i) = inverted(i) < 1e-6 ? 0.0 : 1.0 / inverted(i);
  const MD pinv = ref.matrixV() * inverted.asDiagonal() * ref.matrixU().transpose();
  EvMatrixX inv(3, 3);
  m.SVD_Inverse(inv, w, V);
  EXPECT_TRUE(Close(ToE(inv), pinv, 1e-5));
  const VD b = ToE(MakeV(mxt::Noise(3, 1, 36)));
  EvVectorX x(3);
  m.SVD_Solve(x, MakeV(b), w, V);
  EXPECT_LE(mxt::RelErr(ToE(x), pinv * b), 1e-5) << "the minimum-norm least-squares solution";
  // A full-rank solve.
  const MD g = ToE(Make(mxt::WithCondition(5, 100, 37)));
  EvMatrixX f = Make(g);
  ASSERT_TRUE(f.SVD_Factor(w, V));
  const VD c = ToE(MakeV(mxt::Noise(5, 1, 38)));
  EvVectorX y(5);
  f.SVD_Solve(y, MakeV(c), w, V);
  EXPECT_LE(mxt::RelErr(ToE(y), g.fullPivLu().solve(c)), 1e-4);
  EvVectorX longW(6);
  EXPECT_TRUE(mtest::Asserts([&] { f.SVD_Solve(y, MakeV(c), longW, V); }, "w.GetSize() == numColumns"));
  // A tall matrix may be given a b of only as many entries as it has columns
  // (the size check asks no more): the missing entries count as zero, and
  // whatever lies beyond the vector is not read.
  const MD tall = mxt::Noise(8, 2, 39);
  EvMatrixX t = Make(tall);
  EvVectorX tw;
  EvMatrixX tv;
  ASSERT_TRUE(t.SVD_Factor(tw, tv));
  alignas(16) float fenced[16];
  for (float& e : fenced) e = 1e6f;
  fenced[0] = 0.5f;
  fenced[1] = -0.25f;
  EvVectorX shortB;
  shortB.SetData(2, fenced);
  VD padded = VD::Zero(8);
  padded(0) = 0.5;
  padded(1) = -0.25;
  EvVectorX tx(2);
  t.SVD_Solve(tx, shortB, tw, tv);
  const MD tf = ToE(Make(tall));
  EXPECT_LE(mxt::RelErr(ToE(tx), tf.colPivHouseholderQr().solve(padded)), 1e-4);
  // An output too small is refused before anything is written.
  EvMatrixX small(2, 2), narrow(5, 2);
  EXPECT_TRUE(mtest::Asserts([&] { f.SVD_Inverse(small, w, V); }, "( index >= 0 ) && ( index < numRows )"));
  EXPECT_TRUE(mtest::Asserts([&] { f.SVD_Inverse(narrow, w, V); }, "( index >= 0 ) && ( index < numRows )"));
}

// ---- Cholesky ------------------------------------------------------------

TEST(Cholesky, SmallCasesByHand) {
  MD a(2, 2);
  a << 4, 2, 2, 3;
  EvMatrixX m = Make(a);
  ASSERT_TRUE(m.Cholesky_Factor());
  EXPECT_NEAR(m[0][0], 2.0f, 1e-6f);
  EXPECT_NEAR(m[1][0], 1.0f, 1e-6f);
  EXPECT_NEAR(m[1][1], std::sqrt(2.0f), 1e-6f);
  a << 1, 1, 1, 1;
  m = Make(a);
  EXPECT_FALSE(m.Cholesky_Factor());
  a << 1, 2, 2, 1;
  m = Make(a);
  EXPECT_FALSE(m.Cholesky_Factor());
  EvMatrixX one(1, 1);
  one[0][0] = 4;
  ASSERT_TRUE(one.Cholesky_Factor());
  EvVectorX v(1);
  v[0] = 5;
  ASSERT_TRUE(one.Cholesky_UpdateRowColumn(v, 0));
  EXPECT_NEAR(one[0][0], 3.0f, 1e-6f);
  v[0] = -20;
  EXPECT_FALSE(one.Cholesky_UpdateRowColumn(v, 0));
}

MD LowerOf(const EvMatrixX& m) { return ToE(m).triangularView<Eigen::Lower>(); }

TEST(Cholesky, FactorSolveAndInverseAgainstEigen) {
  for (double cond : {10.0, 1e4}) {
    const MD a = ToE(Make(mxt::SpdWithCondition(7, cond, 39)));
    EvMatrixX m = Make(a);
    ASSERT_TRUE(m.Cholesky_Factor());
    const MD want = a.llt().matrixL();
    EXPECT_LE((LowerOf(m) - want).cwiseAbs().maxCoeff(), 1e-6 * std::sqrt(cond) * 10);
    EvMatrixX back;
    m.Cholesky_Reconstruct(back);
    EXPECT_TRUE(Close(ToE(back), a, 1e-6));
    const VD b = ToE(MakeV(mxt::Noise(7, 1, 40)));
    EvVectorX x(7);
    m.Cholesky_Solve(x, MakeV(b));
    EXPECT_LE(mxt::RelErr(ToE(x), a.llt().solve(b)), cond * 1e-6);
    EvMatrixX inv;
    m.Cholesky_Inverse(inv);
    EXPECT_LE((ToE(inv) - a.inverse()).cwiseAbs().maxCoeff() / a.inverse().cwiseAbs().maxCoeff(), cond * 1e-6);
  }
}

TEST(Cholesky, UpdatesMatchRefactoring) {
  const MD a = ToE(Make(mxt::SpdWithCondition(6, 20, 41))) + MD::Identity(6, 6);
  const VD v = ToE(MakeV(mxt::Noise(7, 1, 42))) * 0.1;
  auto fresh = [](const MD& e) {
    EvMatrixX m = Make(e);
    EXPECT_TRUE(m.Cholesky_Factor());
    m.ClearUpperTriangle();
    return m;
  };
  EvMatrixX m = fresh(a);
  ASSERT_TRUE(m.Cholesky_UpdateRankOne(MakeV(v.head(6)), 2.0f, 0));
  EXPECT_TRUE(Close(LowerOf(m), LowerOf(fresh(a + 2 * v.head(6) * v.head(6).transpose())), 1e-5));
  // From an offset on: the leading rows stay.
  m = fresh(a);
  const MD before = ToE(m);
  VD tail = v.head(6);
  ASSERT_TRUE(m.Cholesky_UpdateRankOne(MakeV(tail), 1.0f, 2));
  EXPECT_TRUE(Close(ToE(m).topRows(2), before.topRows(2), 0));
  tail.head(2).setZero();
  EXPECT_TRUE(Close(LowerOf(m), LowerOf(fresh(a + tail * tail.transpose())), 1e-5));
  // A negative alpha that breaks definiteness.
  m = fresh(a);
  VD big = VD::Zero(6);
  big(0) = 10;
  EXPECT_FALSE(m.Cholesky_UpdateRankOne(MakeV(big), -1.0f, 0));
  for (int r = 0; r < 6; ++r) {
    m = fresh(a);
    ASSERT_TRUE(m.Cholesky_UpdateRowColumn(MakeV(v.head(6)), r)) << r;
    MD want = a;
    want.col(r) += v.head(6);
    want.row(r) += v.head(6).transpose();
    want(r, r) -= v(r);
    EXPECT_TRUE(Close(LowerOf(m), LowerOf(fresh(want)), 1e-4)) << r;
  }
  m = fresh(a);
  ASSERT_TRUE(m.Cholesky_UpdateIncrement(MakeV(VD::Constant(7, 0.05) + VD::Unit(7, 6) * 3)));
  MD bigger(7, 7);
  bigger.topLeftCorner(6, 6) = a;
  bigger.col(6) = VD::Constant(7, 0.05) + VD::Unit(7, 6) * 3;
  bigger.row(6) = bigger.col(6).transpose();
  EXPECT_TRUE(Close(LowerOf(m), LowerOf(fresh(ToE(Make(bigger)))), 1e-5));
  for (int r = 0; r < 6; ++r) {
    m = fresh(a);
    ASSERT_TRUE(m.Cholesky_UpdateDecrement(MakeV(a.row(r).transpose()), r)) << r;
    EXPECT_TRUE(Close(LowerOf(m), LowerOf(fresh(Without(a, r))), 1e-4)) << r;
  }
}

// ---- LDLT ----------------------------------------------------------------

TEST(Ldlt, FactorsIndefiniteAndDefiniteMatrices) {
  EvMatrixX one(1, 1);
  one[0][0] = -3;
  ASSERT_TRUE(one.LDLT_Factor());
  EXPECT_EQ(one[0][0], -3.0f);
  EvVectorX v(1);
  v[0] = 3;
  ASSERT_TRUE(one.LDLT_UpdateRowColumn(v, 0));
  EXPECT_EQ(one[0][0], 0.0f);
  one[0][0] = 0;
  EXPECT_FALSE(one.LDLT_Factor());
  MD ind(3, 3);
  ind << 1, 2, 0, 2, 1, 1, 0, 1, -2;  // indefinite but factorable
  for (const MD& a : {ind, ToE(Make(mxt::SpdWithCondition(6, 1e3, 43)))}) {
    const MD af = ToE(Make(a));
    const int n = static_cast<int>(af.rows());
    EvMatrixX m = Make(af);
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) m[i][j] = 100.0f + i + j;  // never read
    const MD upper = ToE(m).triangularView<Eigen::StrictlyUpper>();
    ASSERT_TRUE(m.LDLT_Factor());
    EXPECT_TRUE(Close(ToE(m).triangularView<Eigen::StrictlyUpper>().toDenseMatrix(), upper, 0));
    EvMatrixX back, L, D;
    m.LDLT_Reconstruct(back);
    EXPECT_TRUE(Close(ToE(back), af, 1e-5 * af.cwiseAbs().maxCoeff()));
    m.LDLT_Unpack(L, D);
    EXPECT_TRUE(Close(ToE(L) * ToE(D) * ToE(L).transpose(), af, 1e-5 * af.cwiseAbs().maxCoeff()));
    const VD b = ToE(MakeV(mxt::Noise(n, 1, 44)));
    EvVectorX x(n);
    m.LDLT_Solve(x, MakeV(b));
    EXPECT_LE(mxt::RelErr(ToE(x), af.fullPivLu().solve(b)), 1e-3);
    EvMatrixX inv;
    m.LDLT_Inverse(inv);
    EXPECT_LE((ToE(inv) - af.inverse()).cwiseAbs().maxCoeff() / af.inverse().cwiseAbs().maxCoeff(), 1e-3);
  }
}

TEST(Ldlt, UpdatesMatchRefactoring) {
  const MD a = ToE(Make(mxt::SpdWithCondition(6, 20, 45))) + MD::Identity(6, 6);
  const VD v = ToE(MakeV(mxt::Noise(7, 1, 46))) * 0.2;
  auto fresh = [](const MD& e) {
    EvMatrixX m = Make(e);
    EXPECT_TRUE(m.LDLT_Factor());
    m.ClearUpperTriangle();
    return m;
  };
  EvMatrixX m = fresh(a);
  ASSERT_TRUE(m.LDLT_UpdateRankOne(MakeV(v.head(6)), 1.0f, 0));
  EXPECT_TRUE(Close(ToE(m), ToE(fresh(a + v.head(6) * v.head(6).transpose())), 1e-4));
  m = fresh(a);
  const MD before = ToE(m);
  VD junk = v.head(6);
  junk.head(3).setConstant(9.0);  // ignored before the offset
  ASSERT_TRUE(m.LDLT_UpdateRankOne(MakeV(junk), 1.0f, 3));
  EXPECT_TRUE(Close(ToE(m).leftCols(3), before.leftCols(3), 0));
  VD tail = junk;
  tail.head(3).setZero();
  EXPECT_TRUE(Close(ToE(m), ToE(fresh(a + tail * tail.transpose())), 1e-4));
  for (int r = 0; r < 6; ++r) {
    m = fresh(a);
    ASSERT_TRUE(m.LDLT_UpdateRowColumn(MakeV(v.head(6)), r)) << r;
    MD want = a;
    want.col(r) += v.head(6);
    want.row(r) += v.head(6).transpose();
    want(r, r) -= v(r);
    EXPECT_TRUE(Close(ToE(m), ToE(fresh(want)), 1e-3)) << r;
  }
  m = fresh(a);
  ASSERT_TRUE(m.LDLT_UpdateIncrement(MakeV(v)));
  m.ClearUpperTriangle();
  MD bigger(7, 7);
  bigger.topLeftCorner(6, 6) = a;
  bigger.col(6) = v;
  bigger.row(6) = v.transpose();
  bigger(6, 6) += 2.0;
  VD vInc = v;
  vInc(6) += 2.0;
  m = fresh(a);
  ASSERT_TRUE(m.LDLT_UpdateIncrement(MakeV(vInc)));
  m.ClearUpperTriangle();
  EXPECT_TRUE(Close(ToE(m), ToE(fresh(ToE(Make(bigger)))), 1e-4));
  for (int r = 0; r < 6; ++r) {
    m = fresh(a);
    ASSERT_TRUE(m.LDLT_UpdateDecrement(MakeV(a.col(r)), r)) << r;
    EXPECT_TRUE(Close(ToE(m), ToE(fresh(Without(a, r))), 1e-3)) << r;
  }
  EXPECT_TRUE(mtest::Asserts([&] { m.LDLT_UpdateRankOne(MakeV(v), 1.0f, 9); },
                             "offset >= 0 && offset < numRows"));
}

// ---- tri-diagonal systems ------------------------------------------------

TEST(TriDiagonal, ClearSolveAndInverse) {
  MD a = mxt::Noise(6, 6, 47);
  a.diagonal().array() += 4.0;
  a = ToE(Make(a));
  EvMatrixX m = Make(a);
  m.TriDiagonal_ClearOutside();
  MD band = MD::Zero(6, 6);
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j)
      if (std::abs(i - j) < 2) band(i, j) = a(i, j);
  EXPECT_TRUE(Close(ToE(m), band, 0));
  const VD b = ToE(MakeV(mxt::Noise(6, 1, 48)));
  EvVectorX x(6);
  ASSERT_TRUE(m.TriDiagonal_Solve(x, MakeV(b)));
  EXPECT_LE(mxt::RelErr(ToE(x), band.fullPivLu().solve(b)), 1e-5);
  EvMatrixX inv;
  m.TriDiagonal_Inverse(inv);
  EXPECT_TRUE(Close(ToE(inv) * band, MD::Identity(6, 6), 1e-5));
  EvMatrixX z = m;
  z[0][0] = 0.0f;
  EvVectorX untouched(6);
  for (int i = 0; i < 6; ++i) untouched[i] = 42.0f;
  EXPECT_FALSE(z.TriDiagonal_Solve(untouched, MakeV(b)));
  EXPECT_EQ(untouched[0], 42.0f);
  EvVectorX shortX(5);
  EXPECT_TRUE(mtest::Asserts([&] { m.TriDiagonal_Solve(shortX, MakeV(b)); },
                             "x.GetSize() >= numRows && b.GetSize() >= numRows"));
}

}  // namespace
