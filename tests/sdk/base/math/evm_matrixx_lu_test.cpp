#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include <utility>
#include <cmath>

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

// ---- triangular and Gauss-Jordan inverses --------------------------------

TEST(Inverses, TriangularInversesTouchOneTriangle) {
  MD lower = mxt::WithCondition(6, 10, 1).triangularView<Eigen::Lower>();
  lower.diagonal().array() += 2.0;
  MD full = lower;
  full.triangularView<Eigen::StrictlyUpper>().setConstant(7.0);
  EvMatrixX m = Make(full);
  ASSERT_TRUE(m.LowerTriangularInverse());
  const MD got = ToE(m);
  const MD want = lower.inverse();
  EXPECT_TRUE(Close(got.triangularView<Eigen::Lower>().toDenseMatrix(), want, 1e-5));
  EXPECT_TRUE(Close(got.triangularView<Eigen::StrictlyUpper>().toDenseMatrix(),
                    full.triangularView<Eigen::StrictlyUpper>().toDenseMatrix(), 0))
      << "the upper part stays as it was";
  MD upper = lower.transpose();
  MD ufull = upper;
  ufull.triangularView<Eigen::StrictlyLower>().setConstant(-3.0);
  EvMatrixX u = Make(ufull);
  ASSERT_TRUE(u.UpperTriangularInverse());
  EXPECT_TRUE(Close(ToE(u).triangularView<Eigen::Upper>().toDenseMatrix(), upper.inverse(), 1e-5));
  EXPECT_TRUE(Close(ToE(u).triangularView<Eigen::StrictlyLower>().toDenseMatrix(),
                    ufull.triangularView<Eigen::StrictlyLower>().toDenseMatrix(), 0));
  MD z = lower;
  z(3, 3) = 0.0;
  EvMatrixX zm = Make(z);
  EXPECT_FALSE(zm.LowerTriangularInverse());
  EvMatrixX zu = Make(z.transpose());
  EXPECT_FALSE(zu.UpperTriangularInverse());
}

TEST(Inverses, GaussJordanAgainstEigen) {
  EvMatrixX one(1, 1);
  one[0][0] = 4.0f;
  ASSERT_TRUE(one.Inverse_GaussJordan());
  EXPECT_EQ(one[0][0], 0.25f);
  one[0][0] = 0.0f;
  EXPECT_FALSE(one.Inverse_GaussJordan());
  // Well and badly conditioned; the error bound grows with the condition.
  for (double cond : {10.0, 1e3, 1e5}) {
    const MD e = mxt::WithCondition(8, cond, 3);
    EvMatrixX m = Make(e);
    ASSERT_TRUE(m.Inverse_GaussJordan()) << cond;
    const MD want = ToE(Make(e)).inverse();  // the inverse of the float matrix
    EXPECT_LE((ToE(m) - want).cwiseAbs().maxCoeff() / want.cwiseAbs().maxCoeff(), cond * 1e-6) << cond;
  }
  // A pivot of 1e-30 is accepted.
  MD tiny = MD::Identity(3, 3);
  tiny(1, 1) = 1e-30;
  EvMatrixX t = Make(tiny);
  ASSERT_TRUE(t.Inverse_GaussJordan());
  EXPECT_NEAR(t[1][1], 1e30f, 1e24f);
  // Pivoting: a zero top-left element.
  MD p(3, 3);
  p << 0, 1, 2, 1, 0, 3, 4, -3, 8;
  EvMatrixX pm = Make(p);
  ASSERT_TRUE(pm.Inverse_GaussJordan());
  EXPECT_TRUE(Close(ToE(pm), p.inverse(), 1e-5));
  EvMatrixX singular = Make(MD::Ones(3, 3));
  EXPECT_FALSE(singular.Inverse_GaussJordan());
  // Four candidates of equal magnitude: the first in row-major order, (0, 0),
  // is the pivot. The matrix is singular, so the state after that one step
  // stays and shows the choice ((1, 1) or (0, 1) would leave other values).
  EvMatrixX tie = Make(MD::Constant(2, 2, 2.0));
  EXPECT_FALSE(tie.Inverse_GaussJordan());
  EXPECT_EQ(tie[0][0], 0.5f);
  EXPECT_EQ(tie[0][1], 1.0f);
  EXPECT_EQ(tie[1][0], -1.0f);
  EXPECT_EQ(tie[1][1], 0.0f);
  EXPECT_TRUE(mtest::Asserts([] { EvMatrixX r(2, 3); r.Inverse_GaussJordan(); }, "numRows == numColumns"));
}

TEST(Inverses, UpdatingAStoredInverse) {
  const MD a = mxt::WithCondition(6, 20, 5);
  const VD v = mxt::Noise(6, 1, 6), w = mxt::Noise(6, 1, 7);
  EvMatrixX m = Make(a.inverse());
  ASSERT_TRUE(m.Inverse_UpdateRankOne(MakeV(v), MakeV(w), 2.0f));
  EXPECT_TRUE(Close(ToE(m), (ToE(Make(a)) + 2.0 * ToE(MakeV(v)) * ToE(MakeV(w)).transpose()).inverse(), 1e-4));
  // beta = 1 + alpha (w . A^-1 v) = 0: refused, nothing changed.
  EvMatrixX id;
  id.Identity(3, 3);
  EvVectorX e0(3), h(3);
  e0.Zero();
  h.Zero();
  e0[0] = 1.0f;
  h[0] = -0.5f;
  EXPECT_FALSE(id.Inverse_UpdateRankOne(e0, h, 2.0f));
  EXPECT_TRUE(id.IsIdentity(0));
  // Row and column.
  for (int r = 0; r < 6; ++r) {
    EvVectorX vr = MakeV(v), wr = MakeV(w);
    wr[r] = 0.0f;
    EvMatrixX inv = Make(a.inverse());
    ASSERT_TRUE(inv.Inverse_UpdateRowColumn(vr, wr, r)) << r;
    MD changed = ToE(Make(a));
    changed.col(r) += ToE(vr);
    changed.row(r) += ToE(wr).transpose();
    EXPECT_TRUE(Close(ToE(inv), changed.inverse(), 1e-3)) << r;
  }
  EXPECT_TRUE(mtest::Asserts([&] { m.Inverse_UpdateRowColumn(MakeV(v), MakeV(w), 1); }, "w[r] == 0.0f"));
  // Increment: a nonzero w[n] is refused before anything changes.
  EvVectorX v7 = MakeV(mxt::Noise(7, 1, 8)), w7 = MakeV(mxt::Noise(7, 1, 9));
  EvMatrixX grow = Make(a.inverse());
  EXPECT_TRUE(mtest::Asserts([&] { grow.Inverse_UpdateIncrement(v7, w7); }, "w[r] == 0.0f"));
  EXPECT_EQ(grow.GetNumRows(), 6);
  w7[6] = 0.0f;
  ASSERT_TRUE(grow.Inverse_UpdateIncrement(v7, w7));
  MD bigger(7, 7);
  bigger.topLeftCorner(6, 6) = ToE(Make(a));
  bigger.col(6) = ToE(v7);
  bigger.row(6).head(6) = ToE(w7).head(6).transpose();
  EXPECT_TRUE(Close(ToE(grow), bigger.inverse(), 1e-3));
  // Decrement with the row and column taken from the matrix.
  for (int r = 0; r < 6; ++r) {
    const MD af = ToE(Make(a));
    EvMatrixX inv = Make(a.inverse());
    ASSERT_TRUE(inv.Inverse_UpdateDecrement(MakeV(af.col(r)), MakeV(af.row(r).transpose()), r)) << r;
    MD smaller(5, 5);
    for (int i = 0, ii = 0; i < 6; ++i) {
      if (i == r) continue;
      for (int j = 0, jj = 0; j < 6; ++j) {
        if (j == r) continue;
        smaller(ii, jj++) = af(i, j);
      }
      ++ii;
    }
    EXPECT_TRUE(Close(ToE(inv), smaller.inverse(), 1e-3)) << r;
  }
}

TEST(Inverses, DirectUpdates) {
  const MD a = mxt::Noise(4, 4, 10);
  const VD v = mxt::Noise(5, 1, 11), w = mxt::Noise(5, 1, 12);
  EvMatrixX m = Make(a);
  m.UpdateRankOne(MakeV(v), MakeV(w), 0.5f);
  EXPECT_TRUE(Close(ToE(m), ToE(Make(a)) + 0.5 * ToE(MakeV(v)).head(4) * ToE(MakeV(w)).head(4).transpose(), 1e-6));
  m = Make(a);
  m.UpdateRankOneSymmetric(MakeV(v), 2.0f);
  EXPECT_TRUE(Close(ToE(m), ToE(Make(a)) + 2.0 * ToE(MakeV(v)).head(4) * ToE(MakeV(v)).head(4).transpose(), 1e-6));
  EvVectorX wz = MakeV(w);
  wz[2] = 0;
  m = Make(a);
  m.UpdateRowColumn(MakeV(v), wz, 2);
  MD want = ToE(Make(a));
  want.col(2) += ToE(MakeV(v)).head(4);
  want.row(2) += ToE(wz).head(4).transpose();
  EXPECT_TRUE(Close(ToE(m), want, 1e-6));
  m = Make(a);
  const EvVectorX vs = MakeV(v);
  m.UpdateRowColumnSymmetric(vs, 1);
  EXPECT_FLOAT_EQ(m[1][1], static_cast<float>(a(1, 1)) + vs[1]) << "the diagonal gets v[r] once";
  EXPECT_FLOAT_EQ(m[3][1], static_cast<float>(a(3, 1)) + vs[3]);
  EXPECT_FLOAT_EQ(m[1][3], static_cast<float>(a(1, 3)) + vs[3]);
  m = Make(a);
  m.UpdateIncrement(MakeV(v), MakeV(w));
  EXPECT_EQ(m.GetNumRows(), 5);
  EXPECT_EQ(m[4][4], vs[4]);
  EXPECT_EQ(m[4][0], MakeV(w)[0]);
  EXPECT_EQ(m[0][0], static_cast<float>(a(0, 0)));
  m = Make(a);
  m.UpdateIncrementSymmetric(vs);
  EXPECT_EQ(m[4][2], vs[2]);
  EXPECT_EQ(m[2][4], vs[2]);
  EvVectorX shortV(3);
  EXPECT_TRUE(mtest::Asserts([&] { m.UpdateRankOneSymmetric(shortV, 1); }, "v.GetSize() >= numRows"));
}

// ---- LU ------------------------------------------------------------------

TEST(Lu, PivotingAndDeterminant) {
  MD s(2, 2);
  s << 0, 1, 1, 0;
  EvMatrixX m = Make(s);
  EXPECT_FALSE(m.LU_Factor(nullptr));
  m = Make(s);
  int index[3];
  float det = 0;
  ASSERT_TRUE(m.LU_Factor(index, &det));
  EXPECT_EQ(index[0], 1);
  EXPECT_EQ(index[1], 0);
  EXPECT_FLOAT_EQ(det, -1.0f);
  s << 1, 2, 3, 4;
  m = Make(s);
  ASSERT_TRUE(m.LU_Factor(index, &det));
  EXPECT_EQ(index[0], 1);
  EXPECT_FLOAT_EQ(det, -2.0f);
  s << 2, 1, -2, 3;  // equal magnitudes: the upper row stays
  m = Make(s);
  ASSERT_TRUE(m.LU_Factor(index, &det));
  EXPECT_EQ(index[0], 0);
  EXPECT_FLOAT_EQ(det, 8.0f);
}

TEST(Lu, ReconstructsAndSolves) {
  for (double cond : {10.0, 1e4}) {
    const MD e = mxt::WithCondition(7, cond, 13);
    EvMatrixX m = Make(e);
    const MD ef = ToE(m);
    int index[7];
    ASSERT_TRUE(m.LU_Factor(index));
    EvMatrixX back, L, U;
    m.LU_Reconstruct(back, index);
    EXPECT_TRUE(Close(ToE(back), ef, 1e-6));
    m.LU_Unpack(L, U);
    MD pa(7, 7);
    for (int i = 0; i < 7; ++i) pa.row(i) = ef.row(index[i]);
    EXPECT_TRUE(Close(ToE(L) * ToE(U), pa, 1e-6));
    EXPECT_TRUE(Close(ToE(L).triangularView<Eigen::StrictlyUpper>().toDenseMatrix(), MD::Zero(7, 7), 0));
    const VD b = mxt::Noise(7, 1, 14);
    EvVectorX x(7);
    m.LU_Solve(x, MakeV(b), index);
    const VD want = ef.partialPivLu().solve(ToE(MakeV(b)));
    EXPECT_LE(mxt::RelErr(ToE(x), want), cond * 1e-6) << cond;
    EvMatrixX inv;
    m.LU_Inverse(inv, index);
    EXPECT_LE((ToE(inv) - ef.inverse()).cwiseAbs().maxCoeff() / ef.inverse().cwiseAbs().maxCoeff(), cond * 1e-6);
  }
  EvMatrixX m = Make(mxt::WithCondition(4, 10, 15));
  m.LU_Factor(nullptr);
  EvVectorX x(3), b(4);
  EXPECT_TRUE(mtest::Asserts([&] { m.LU_Solve(x, b, nullptr); },
                             "x.GetSize() == numColumns && b.GetSize() == numRows"));
}

TEST(Lu, NonSquareFactors) {
  const MD e = mxt::Noise(3, 2, 16);
  EvMatrixX m = Make(e);
  int index[3];
  ASSERT_TRUE(m.LU_Factor(index));
  EvMatrixX back;
  m.LU_Reconstruct(back, index);
  EXPECT_TRUE(Close(ToE(back), ToE(Make(e)), 1e-6));
}

// The factorisation as plain scalar loops, pivoting as LU_Factor does: the
// column scaled by the pivot's reciprocal in double, then each later row
// less its multiple of the pivot row.
bool PlainLu(std::vector<float>& a, int rows, int cols, std::vector<int>& index) {
  for (int i = 0; i < rows; ++i) index[i] = i;
  const int m = rows < cols ? rows : cols;
  for (int i = 0; i < m; ++i) {
    int p = i;
    float s = std::fabs(a[i * cols + i]);
    for (int j = i + 1; j < rows; ++j)
      if (std::fabs(a[j * cols + i]) > s) {
        p = j;
        s = std::fabs(a[j * cols + i]);
      }
    if (s == 0.0f) return false;
    if (p != i) {
      std::swap(index[i], index[p]);
      for (int k = 0; k < cols; ++k) std::swap(a[i * cols + k], a[p * cols + k]);
    }
    const double d = 1.0 / a[i * cols + i];
    for (int j = i + 1; j < rows; ++j) a[j * cols + i] = static_cast<float>(a[j * cols + i] * d);
    if (i < m - 1)
      for (int j = i + 1; j < rows; ++j) {
        const float f = a[j * cols + i];
        for (int k = i + 1; k < cols; ++k) a[j * cols + k] -= f * a[i * cols + k];
      }
  }
  return true;
}

TEST(Lu, FactorsEveryWidthAsThePlainLoopsDo) {
  // Widths around the four- and eight-lane steps, and one of each shape.
  const int shapes[][2] = {{1, 1}, {2, 2}, {3, 3},  {4, 4},  {5, 5},  {7, 7},   {8, 8},  {9, 9},
                           {12, 12}, {13, 13}, {17, 17}, {31, 31}, {64, 64}, {5, 13}, {13, 5}};
  for (const auto& shape : shapes) {
    const int rows = shape[0], cols = shape[1];
    const MD e = mxt::Noise(rows, cols, 40 + rows * 3 + cols);
    EvMatrixX m = Make(e);
    std::vector<float> plain(static_cast<size_t>(rows) * cols);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) plain[r * cols + c] = m[r][c];
    std::vector<int> index(rows), plainIndex(rows);
    ASSERT_EQ(m.LU_Factor(index.data()), PlainLu(plain, rows, cols, plainIndex)) << rows << "x" << cols;
    EXPECT_EQ(index, plainIndex) << rows << "x" << cols;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c)
        ASSERT_FLOAT_EQ(m[r][c], plain[r * cols + c]) << rows << "x" << cols << " at " << r << "," << c;
  }
}

// Refactoring reference: the matrix a factor set stands for.
MD Reconstructed(const EvMatrixX& f, const int* index) {
  EvMatrixX m;
  f.LU_Reconstruct(m, index);
  return ToE(m);
}

TEST(Lu, UpdatesMatchRefactoring) {
  const MD a = ToE(Make(mxt::WithCondition(6, 30, 17)));
  const VD v = ToE(MakeV(mxt::Noise(7, 1, 18))), w = ToE(MakeV(mxt::Noise(7, 1, 19)));
  for (bool pivot : {false, true}) {
    int index[8];
    int* idx = pivot ? index : nullptr;
    EvMatrixX f = Make(a);
    ASSERT_TRUE(f.LU_Factor(idx));
    ASSERT_TRUE(f.LU_UpdateRankOne(MakeV(v.head(6)), MakeV(w.head(6)), 1.5f, idx));
    EXPECT_TRUE(Close(Reconstructed(f, idx), a + 1.5 * v.head(6) * w.head(6).transpose(), 1e-4));
    for (int r = 0; r < 6; ++r) {
      EvMatrixX g = Make(a);
      ASSERT_TRUE(g.LU_Factor(idx));
      VD wr = w.head(6);
      wr(r) = 0;
      ASSERT_TRUE(g.LU_UpdateRowColumn(MakeV(v.head(6)), MakeV(wr), r, idx)) << r;
      MD want = a;
      want.col(r) += v.head(6);
      want.row(r) += wr.transpose();
      EXPECT_TRUE(Close(Reconstructed(g, idx), want, 1e-4)) << r << " pivot " << pivot;
    }
    EvMatrixX h = Make(a);
    ASSERT_TRUE(h.LU_Factor(idx));
    ASSERT_TRUE(h.LU_UpdateIncrement(MakeV(v), MakeV(w), idx));
    MD bigger(7, 7);
    bigger.topLeftCorner(6, 6) = a;
    bigger.col(6) = v;
    bigger.row(6).head(6) = w.head(6).transpose();
    EXPECT_TRUE(Close(Reconstructed(h, idx), bigger, 1e-4));
  }
  // A singular grown matrix is not detected.
  EvMatrixX s = Make(a);
  int index[8];
  ASSERT_TRUE(s.LU_Factor(index));
  const VD zero = VD::Zero(7);
  EXPECT_TRUE(s.LU_UpdateIncrement(MakeV(zero), MakeV(zero), index));
}

// A vector of n entries over caller storage whose floats past the padding hold
// a large value, so that a read beyond the vector shows in the result.
struct FencedVector {
  explicit FencedVector(const VD& e) {
    for (float& f : storage) f = 1e6f;
    for (int i = 0; i < e.size(); ++i) storage[i] = static_cast<float>(e(i));
    v.SetData(static_cast<int>(e.size()), storage);
  }
  alignas(16) float storage[16];
  EvVectorX v;
};

TEST(Lu, ShortVectorsOfNonSquareUpdatesCountAsZero) {
  // The size checks compare v with the columns and w with the rows, so a tall
  // matrix may pass a v, and a wide one a w, shorter than its longer side.
  const MD tall = mxt::Noise(6, 2, 21);
  const VD v2 = mxt::Noise(2, 1, 22), w6 = mxt::Noise(6, 1, 23);
  VD v6 = VD::Zero(6);
  v6.head(2) = ToE(MakeV(v2));
  const MD wantTall = ToE(Make(tall)) + 0.5 * v6 * ToE(MakeV(w6)).head(2).transpose();
  for (bool pivot : {false, true}) {
    int index[6];
    int* idx = pivot ? index : nullptr;
    EvMatrixX f = Make(tall);
    ASSERT_TRUE(f.LU_Factor(idx));
    FencedVector v(v2);
    ASSERT_TRUE(f.LU_UpdateRankOne(v.v, MakeV(w6), 0.5f, idx));
    EXPECT_TRUE(Close(Reconstructed(f, idx), wantTall, 1e-4)) << "pivot " << pivot;
    EvMatrixX g = Make(tall);
    ASSERT_TRUE(g.LU_Factor(idx));
    VD w0 = ToE(MakeV(w6));
    w0(1) = 0;
    ASSERT_TRUE(g.LU_UpdateRowColumn(v.v, MakeV(w0), 1, idx));
    MD want = ToE(Make(tall));
    want.col(1) += v6;
    want.row(1) += w0.head(2).transpose();
    EXPECT_TRUE(Close(Reconstructed(g, idx), want, 1e-4)) << "pivot " << pivot;
  }
  const MD wide = mxt::Noise(2, 6, 24);
  const VD v6b = mxt::Noise(6, 1, 25), w2 = mxt::Noise(2, 1, 26);
  VD w6b = VD::Zero(6);
  w6b.head(2) = ToE(MakeV(w2));
  EvMatrixX f = Make(wide);
  ASSERT_TRUE(f.LU_Factor(nullptr));
  FencedVector w(w2);
  ASSERT_TRUE(f.LU_UpdateRankOne(MakeV(v6b), w.v, 2.0f, nullptr));
  EXPECT_TRUE(Close(Reconstructed(f, nullptr),
                    ToE(Make(wide)) + 2.0 * ToE(MakeV(v6b)).head(2) * w6b.transpose(), 1e-4));
  EvMatrixX g = Make(wide);
  ASSERT_TRUE(g.LU_Factor(nullptr));
  FencedVector wr(VD::Zero(2));
  wr.v[0] = static_cast<float>(w2(0));
  ASSERT_TRUE(g.LU_UpdateRowColumn(MakeV(v6b), wr.v, 1, nullptr));
  MD want = ToE(Make(wide));
  want.col(1) += ToE(MakeV(v6b)).head(2);
  want(1, 0) += wr.v[0];
  EXPECT_TRUE(Close(Reconstructed(g, nullptr), want, 1e-4));
}

TEST(Lu, DecrementForEveryRow) {
  const MD a = ToE(Make(mxt::WithCondition(6, 30, 20)));
  for (bool pivot : {false, true}) {
    for (int r = 0; r < 6; ++r) {
      int index[6];
      int* idx = pivot ? index : nullptr;
      EvMatrixX f = Make(a);
      ASSERT_TRUE(f.LU_Factor(idx));
      const int source = pivot ? index[r] : r;
      ASSERT_TRUE(f.LU_UpdateDecrement(MakeV(a.col(r)), MakeV(a.row(r).transpose()),
                                       MakeV(a.row(source).transpose()), r, idx))
          << r;
      MD smaller(5, 5);
      for (int i = 0, ii = 0; i < 6; ++i) {
        if (i == r) continue;
        for (int j = 0, jj = 0; j < 6; ++j)
          if (j != r) smaller(ii, jj++) = a(i, j);
        ++ii;
      }
      EXPECT_TRUE(Close(Reconstructed(f, idx), smaller, 1e-4)) << r << " pivot " << pivot;
      if (pivot) {
        for (int i = 0; i < 5; ++i) EXPECT_LT(index[i], 5);
      }
    }
  }
}

}  // namespace
