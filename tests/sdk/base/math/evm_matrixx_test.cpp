#include <gtest/gtest.h>

#include <complex>
#include <cstring>

#include "base/math/evm_matrix.h"
#include "math_test_util.h"
#include "matx_test_util.h"

namespace {

using mxt::Close;
using mxt::MD;
using mxt::ToE;

TEST(MatrixXStorage, TempPoolLimitsAndWrap) {
  EvMatrixX a;
  EXPECT_TRUE(mtest::Asserts([&] { a.SetTempSize(32, 32); }, "newSize < MATX_MAX_TEMP"));
  EXPECT_TRUE(mtest::Asserts([&] { a.SetTempSize(31, 33); }, "newSize < MATX_MAX_TEMP"));
  EvMatrixX::tempIndex = 0;
  EvMatrixX ok;
  ok.SetTempSize(30, 34);  // 1020 floats
  EXPECT_EQ(ok.ToFloatPtr(), EvMatrixX::tempPtr);
  EvMatrixX first, second;
  first.SetTempSize(20, 30);   // 600 floats
  second.SetTempSize(20, 30);  // would pass 1024: starts again at 0
  EXPECT_EQ(second.ToFloatPtr(), EvMatrixX::tempPtr);
  EXPECT_EQ(EvMatrixX::tempIndex, 600);
  // A pool matrix cannot be resized in place.
  EXPECT_TRUE(mtest::Asserts([&] { second.SetSize(2, 2); },
                             "mat < EvMatrixX::tempPtr || mat > EvMatrixX::tempPtr + MATX_MAX_TEMP"));
  EvVectorX v;
  EXPECT_TRUE(mtest::Asserts([&] { v.SetTempSize(1021); }, "alloced < VECX_MAX_TEMP"));
  // Assignment rewinds the pools.
  EvMatrixX named;
  named = first;
  EXPECT_EQ(EvMatrixX::tempIndex, 0);
  EvVectorX t;
  t.SetTempSize(8);
  EvVectorX w;
  w = t;
  EXPECT_EQ(EvVectorX::tempIndex, 0);
}

TEST(MatrixXStorage, GrowingHeapAndCallerStorage) {
  EvMatrixX m(2, 2);
  for (int i = 0; i < 4; ++i) m.ToFloatPtr()[i] = 7.0f;
  m.SetSize(3, 3);
  for (int i = 9; i < 12; ++i) EXPECT_EQ(m.ToFloatPtr()[i], 0.0f) << "padding " << i;
  alignas(16) float data[16];
  for (float& f : data) f = 5.0f;
  EvMatrixX c;
  c.SetData(2, 2, data);
  c.SetSize(3, 3);  // caller storage is never grown
  EXPECT_EQ(c.ToFloatPtr(), data);
  EXPECT_EQ(c.GetNumRows(), 3);
  EXPECT_EQ(data[9], 0.0f);
  EXPECT_TRUE(mtest::Asserts([&] { c.SetData(2, 2, data + 1); }, "( ( (int) data ) & 15 ) == 0"));
  EvVectorX v;
  EXPECT_TRUE(mtest::Asserts([&] { v.SetData(3, data + 2); }, "( ((int)data) & 15 ) == 0"));
  v.SetData(3, data);
  EXPECT_EQ(data[3], 0.0f) << "padding zeroed";
}

TEST(MatrixXStorage, ChangeSizeKeepsTheTopLeftBlock) {
  EvMatrixX m(2, 2);
  m[0][0] = 1;
  m[0][1] = 2;
  m[1][0] = 3;
  m[1][1] = 4;
  m.ChangeSize(3, 3, true);
  MD want(3, 3);
  want << 1, 2, 0, 3, 4, 0, 0, 0, 0;
  EXPECT_TRUE(Close(ToE(m), want, 0));
  // In place: fewer columns, then more again.
  m.ChangeSize(3, 2, true);
  MD want2(3, 2);
  want2 << 1, 2, 3, 4, 0, 0;
  EXPECT_TRUE(Close(ToE(m), want2, 0));
  m.ChangeSize(2, 3, true);
  MD want3(2, 3);
  want3 << 1, 2, 0, 3, 4, 0;
  EXPECT_TRUE(Close(ToE(m), want3, 0));
  m.ChangeSize(1, 1);
  EXPECT_EQ(m[0][0], 1.0f);
}

TEST(MatrixXStorage, RemovingRowsAndColumns) {
  EvMatrixX m;
  mxt::FromE(m, mxt::Noise(4, 5, 1));
  const MD e = ToE(m);
  EvMatrixX a = m, b = m, c;
  a.RemoveRow(1);
  MD wa(3, 5);
  wa << e.row(0), e.row(2), e.row(3);
  EXPECT_TRUE(Close(ToE(a), wa, 0));
  b.RemoveColumn(4);
  EXPECT_TRUE(Close(ToE(b), e.leftCols(4), 0));
  mxt::FromE(c, mxt::Noise(4, 4, 2));
  const MD ce = ToE(c);
  c.RemoveRowColumn(0);
  EXPECT_TRUE(Close(ToE(c), ce.bottomRightCorner(3, 3), 0));
  EXPECT_TRUE(mtest::Asserts([&] { a.RemoveRow(3); }, "r < numRows"));
  EXPECT_TRUE(mtest::Asserts([&] { b.RemoveColumn(4); }, "r < numColumns"));
  EXPECT_TRUE(mtest::Asserts([&] { c.RemoveRowColumn(3); }, "r < numRows && r < numColumns"));
}

TEST(MatrixXAccess, CheckedAccessorsAndBuilders) {
  EvMatrixX m(2, 3);
  EXPECT_TRUE(mtest::Asserts([&] { m[2][0] = 1; }, "( index >= 0 ) && ( index < numRows )"));
  EXPECT_TRUE(mtest::Asserts([&] { (void)m[-1]; }, "( index >= 0 ) && ( index < numRows )"));
  EvVectorX v(3);
  EXPECT_TRUE(mtest::Asserts([&] { v[3] = 1; }, "index >= 0 && index < size"));
  EXPECT_TRUE(mtest::Asserts([&] { m.Identity(); }, "numRows == numColumns"));
  EXPECT_TRUE(mtest::Asserts([&] { m.Identity(2, 3); }, "rows == columns"));
  m.Identity(3, 3);
  EXPECT_TRUE(m.IsIdentity(0));
  v[0] = 1;
  v[1] = 2;
  v[2] = 3;
  m.Diag(v);
  EXPECT_EQ(m[2][2], 3.0f);
  EXPECT_EQ(m[0][1], 0.0f);
  EXPECT_TRUE(m.IsDiagonal(0));
  EvMatrixX big;
  mxt::FromE(big, mxt::Noise(4, 5, 3));
  EvMatrixX sub;
  sub.SquareSubMatrix(big, 3);
  EXPECT_TRUE(Close(ToE(sub), ToE(big).topLeftCorner(3, 3), 0));
  EXPECT_TRUE(mtest::Asserts([&] { sub.SquareSubMatrix(big, 5); },
                             "size <= m.numRows && size <= m.numColumns"));
  EvMatrixX s = big;
  s.SwapRows(0, 3);
  s.SwapColumns(1, 4);
  EXPECT_EQ(s[0][1], big[3][4]);
  EvMatrixX t;
  mxt::FromE(t, mxt::Noise(3, 3, 4));
  EvMatrixX upper = t, lower = t;
  upper.ClearLowerTriangle();
  lower.ClearUpperTriangle();
  EXPECT_EQ(upper[2][0], 0.0f);
  EXPECT_EQ(upper[0][2], t[0][2]);
  EXPECT_EQ(lower[0][2], 0.0f);
  EXPECT_EQ(lower[2][0], t[2][0]);
  EXPECT_EQ(t.GetNumRows() * t.GetNumColumns(), 9);
  EXPECT_TRUE(t.IsSquare());
}

TEST(MatrixXAccess, RandomFollowsTheGenerator) {
  EvMatrixX m;
  m.Random(2, 3, 0, 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(m[0][0], 38.0f / 32768.0f);
  EXPECT_FLOAT_EQ(m[0][1], 7719.0f / 32768.0f);
  EvVectorX v;
  v.Random(4, 0, -1.0f, 1.0f);
  EXPECT_FLOAT_EQ(v[0], -1.0f + 2.0f * 38.0f / 32768.0f);
  EvMatrixX again;
  again.Random(2, 3, 0, 0.0f, 1.0f);
  EXPECT_TRUE(again.Compare(m, 0));
  v.Zero();
  EXPECT_EQ(v[3], 0.0f);
  v.Zero(7);
  EXPECT_EQ(v.GetSize(), 7);
}

TEST(MatrixXArithmetic, ProductsAgainstEigen) {
  EvMatrixX a, b, dst(2, 2);
  mxt::FromE(a, mxt::Noise(2, 3, 5));
  mxt::FromE(b, mxt::Noise(3, 2, 6));
  a.Multiply(dst, b);
  EXPECT_TRUE(Close(ToE(dst), ToE(a) * ToE(b), 1e-6));
  const EvMatrixX prod = a * b;
  EXPECT_TRUE(Close(ToE(prod), ToE(a) * ToE(b), 1e-6));
  EXPECT_TRUE(mtest::Asserts([&] { (void)(a * a); }, "numColumns == a.numRows"));
  EvMatrixX one(1, 1), other(1, 1), out(1, 1);
  one[0][0] = 3;
  other[0][0] = -2;
  one.Multiply(out, other);
  EXPECT_EQ(out[0][0], -6.0f);
  // An empty inner dimension: every element is the empty sum.
  EvMatrixX wide(2, 0), tall(0, 3), zeros(2, 3), tzeros(2, 3);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) zeros[i][j] = tzeros[i][j] = 9.0f;
  wide.Multiply(zeros, tall);
  EvMatrixX noRows(0, 2);
  noRows.TransposeMultiply(tzeros, tall);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(zeros[i][j], 0.0f);
      EXPECT_EQ(tzeros[i][j], 0.0f);
    }
  EvMatrixX sym;
  mxt::FromE(sym, mxt::SpdWithCondition(4, 10, 7));
  EvMatrixX vecs, tm(4, 3);
  mxt::FromE(vecs, mxt::Noise(4, 3, 8));
  sym.TransposeMultiply(tm, vecs);
  EXPECT_TRUE(Close(ToE(tm), ToE(sym) * ToE(vecs), 1e-5));
  EXPECT_TRUE(mtest::Asserts([&] { a.TransposeMultiply(tm, vecs); }, "numRows == a.numRows"));
  EvMatrixX c;
  mxt::FromE(c, mxt::Noise(3, 3, 9));
  const MD before = ToE(c);
  c *= c;
  EXPECT_TRUE(Close(ToE(c), before * before, 1e-5));
  EvMatrixX t = a;
  t.TransposeSelf();
  EXPECT_TRUE(Close(ToE(t), ToE(a).transpose(), 0));
  EvVectorX x(3), y(2), z(3);
  x[0] = 1;
  x[1] = -2;
  x[2] = 0.5f;
  a.Multiply(y, x);
  EXPECT_TRUE(Close(mxt::ToE(y), ToE(a) * mxt::ToE(x), 1e-6));
  a.TransposeMultiply(z, y);
  EXPECT_TRUE(Close(mxt::ToE(z), ToE(a).transpose() * mxt::ToE(y), 1e-6));
}

TEST(MatrixXArithmetic, VectorOperators) {
  EvVectorX a(3), b(3), c(2);
  for (int i = 0; i < 3; ++i) {
    a[i] = static_cast<float>(i + 1);
    b[i] = static_cast<float>(2 * i);
  }
  EXPECT_FLOAT_EQ(a * b, 0 + 4 + 12);
  const EvVectorX d = a - b;
  EXPECT_EQ(d[2], -1.0f);
  const EvVectorX n = -a;
  EXPECT_EQ(n[1], -2.0f);
  a *= 2.0f;
  EXPECT_EQ(a[2], 6.0f);
  EXPECT_TRUE(mtest::Asserts([&] { (void)(a * c); }, "size == a.size"));
  EXPECT_TRUE(mtest::Asserts([&] { (void)(a - c); }, "size == a.size"));
  a.SwapElements(0, 2);
  EXPECT_EQ(a[0], 6.0f);
  // A copy of a named vector owns its storage.
  EvVectorX copy(a);
  copy[0] = 99;
  EXPECT_EQ(a[0], 6.0f);
}

TEST(MatrixXArithmetic, DeterminantAndInverses) {
  EvMatrixX id;
  id.Identity(5, 5);
  EXPECT_FLOAT_EQ(id.Determinant(), 1.0f);
  EvMatrixX zc;
  mxt::FromE(zc, mxt::Noise(4, 4, 11));
  for (int i = 0; i < 4; ++i) zc[i][2] = 0.0f;
  EXPECT_EQ(zc.Determinant(), 0.0f);
  for (int n : {1, 2, 3, 4, 5, 7}) {
    EvMatrixX m;
    const MD e = mxt::WithCondition(n, 20.0, n);
    mxt::FromE(m, e);
    EXPECT_NEAR(m.Determinant(), ToE(m).determinant(), 1e-4 * std::fabs(e.determinant()) + 1e-6) << n;
    ASSERT_TRUE(m.InverseSelf()) << n;
    EXPECT_TRUE(Close(ToE(m), e.inverse(), 1e-4 * e.inverse().cwiseAbs().maxCoeff())) << n;
  }
  EvMatrixX spd;
  mxt::FromE(spd, mxt::SpdWithCondition(6, 50, 12));
  const EvMatrixX original = spd;
  ASSERT_TRUE(spd.InverseSelfGeneral());
  spd *= original;
  EXPECT_TRUE(spd.IsIdentity(1e-4f));
  EvMatrixX tiny(1, 1);
  tiny[0][0] = 1e-15f;
  EXPECT_FALSE(tiny.InverseSelf());
  EXPECT_EQ(tiny[0][0], 1e-15f);
  EvMatrixX singular;
  mxt::FromE(singular, MD::Zero(5, 5));
  const MD before = ToE(singular);
  EXPECT_FALSE(singular.InverseSelfGeneral());
  EXPECT_TRUE(Close(ToE(singular), before, 0));
  // Singular but full of values: a zero column stays zero through every
  // elimination step, and the refusal leaves every element as it was.
  MD withZeroColumn = MD::Random(5, 5);
  withZeroColumn.col(2).setZero();
  mxt::FromE(singular, withZeroColumn);
  // The elements as the float matrix holds them, before the refusal.
  const MD held = ToE(singular);
  EXPECT_FALSE(singular.InverseSelfGeneral());
  EXPECT_TRUE(Close(ToE(singular), held, 0));
  EXPECT_TRUE(mtest::Asserts([&] { EvMatrixX r(2, 3); r.InverseSelf(); }, "numRows == numColumns"));
}

TEST(MatrixXTests, StructuralTests) {
  EvMatrixX d(2, 2);
  d[0][0] = 1;
  d[0][1] = -5;
  d[1][0] = 0;
  d[1][1] = 1;
  EXPECT_TRUE(d.IsDiagonal(0.1f));
  d[0][1] = 5;
  EXPECT_FALSE(d.IsDiagonal(0.1f));
  EvMatrixX r(2, 3);
  EXPECT_FALSE(r.IsSymmetric(0.1f));
  EXPECT_FALSE(r.IsDiagonal(0.1f));
  EXPECT_TRUE(mtest::Asserts([&] { r.IsIdentity(0.1f); }, "numRows == numColumns"));
  EXPECT_TRUE(mtest::Asserts([&] { r.Compare(d, 0.1f); },
                             "numRows == a.numRows && numColumns == a.numColumns"));
  // A reflection is an involution with unit columns; a scaled one is not.
  EvMatrixX h;
  MD u = mxt::Noise(4, 1, 13);
  u /= u.norm();
  mxt::FromE(h, MD::Identity(4, 4) - 2 * u * u.transpose());
  EXPECT_TRUE(h.IsInvolution(1e-5f));
  EXPECT_TRUE(h.IsInvolutionUnitColumns(1e-5f));
  EvMatrixX swap(2, 2);
  swap[0][0] = 0;
  swap[0][1] = 2;
  swap[1][0] = 0.5f;
  swap[1][1] = 0;
  EXPECT_TRUE(swap.IsInvolution(1e-6f));
  EXPECT_FALSE(swap.IsInvolutionUnitColumns(1e-6f));
  EvMatrixX spd, semi, indefinite, skew;
  mxt::FromE(spd, mxt::SpdWithCondition(5, 100, 14));
  MD s(2, 2);
  s << 1, 1, 1, 1;
  mxt::FromE(semi, s);
  s << 1, 2, 2, 1;
  mxt::FromE(indefinite, s);
  s << 2, 1, -1, 2;  // not symmetric, but x^T M x > 0
  mxt::FromE(skew, s);
  EXPECT_TRUE(spd.IsPositiveDefinite(1e-6f));
  EXPECT_TRUE(spd.IsSymmetricPositiveDefinite(1e-5f));
  EXPECT_TRUE(spd.IsPositiveDefiniteRecursive(1e-7f));
  EXPECT_TRUE(spd.IsPositiveSemiDefinite(1e-6f));
  EXPECT_FALSE(semi.IsPositiveDefinite(1e-6f));
  EXPECT_TRUE(semi.IsPositiveSemiDefinite(1e-6f));
  EXPECT_TRUE(semi.IsSymmetricPositiveSemiDefinite(1e-6f));
  EXPECT_FALSE(semi.IsSymmetricPositiveDefinite(1e-6f));
  EXPECT_FALSE(indefinite.IsPositiveDefinite(1e-6f));
  EXPECT_FALSE(indefinite.IsPositiveSemiDefinite(1e-6f));
  EXPECT_FALSE(indefinite.IsPositiveDefiniteRecursive(1e-6f));
  EXPECT_TRUE(skew.IsPositiveDefinite(1e-6f));
  EXPECT_FALSE(skew.IsSymmetricPositiveDefinite(1e-6f));
  EXPECT_FALSE(r.IsPositiveDefinite(0));
  EXPECT_FALSE(r.IsPositiveSemiDefinite(0));
  EXPECT_FALSE(r.IsPositiveDefiniteRecursive(0));
}

TEST(MatrixXTests, SortingEigenvectors) {
  EvMatrixX m;
  mxt::FromE(m, mxt::Noise(3, 3, 15));
  const MD e = ToE(m);
  EvVectorX values(3);
  values[0] = 1;
  values[1] = 3;
  values[2] = 2;
  EvMatrixX dec = m;
  dec.SortDecreasing(values);
  EXPECT_EQ(values[0], 3.0f);
  EXPECT_EQ(values[1], 2.0f);
  EXPECT_EQ(values[2], 1.0f);
  // Columns 0 and 1 swapped, then 1 and 2.
  MD want(3, 3);
  want << e.col(1), e.col(2), e.col(0);
  EXPECT_TRUE(Close(ToE(dec), want, 0));
  dec.SortIncreasing(values);
  EXPECT_EQ(values[0], 1.0f);
  EXPECT_EQ(values[2], 3.0f);
  EXPECT_TRUE(Close(ToE(dec).col(0), e.col(0), 0));
  EvVectorX shortValues(2);
  shortValues[0] = shortValues[1] = 0;
  EXPECT_TRUE(mtest::Asserts([&] { dec.SortIncreasing(shortValues); }, "index >= 0 && index < size"));
}

TEST(MatrixXHelpers, PythagAndComplexDivision) {
  EXPECT_FLOAT_EQ(EvMath_Pythag(3, 4), 5.0f);
  EXPECT_FLOAT_EQ(EvMath_Pythag(-4, 3), 5.0f);
  EXPECT_EQ(EvMath_Pythag(0, 0), 0.0f);
  EXPECT_FLOAT_EQ(EvMath_Pythag(3e30f, 4e30f), 5e30f) << "no overflow";
  const float pairs[][4] = {{1, 2, 3, 4}, {1, 2, 4, 3}, {-1, 0.5f, 0, 2}, {2, -3, 5, 0}};
  for (const auto& p : pairs) {
    float re, im;
    EvMath_ComplexDivide(p[0], p[1], p[2], p[3], re, im);
    const std::complex<double> want =
        std::complex<double>(p[0], p[1]) / std::complex<double>(p[2], p[3]);
    EXPECT_NEAR(re, want.real(), 1e-6);
    EXPECT_NEAR(im, want.imag(), 1e-6);
  }
  float a = 1, b = 2;
  int i = 3, j = 4;
  EvMath_SwapFloat(a, b);
  EvMath_SwapInt(i, j);
  EXPECT_EQ(a, 2.0f);
  EXPECT_EQ(j, 3);
  EXPECT_EQ(EvMath_Max(1, 2), 2.0f);
  EXPECT_EQ(EvMath_Max(3, 2), 3.0f);
}

}  // namespace
