#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "base/math/evm_matrix.h"
#include "math_test_util.h"
#include "matx_test_util.h"

namespace {

using mxt::Close;
using mxt::Make;
using mxt::MD;
using mxt::ToE;
using mxt::VD;

std::vector<double> Sorted(const VD& v) {
  std::vector<double> s(v.data(), v.data() + v.size());
  std::sort(s.begin(), s.end());
  return s;
}

// A V = V diag(values), V orthonormal, values equal to Eigen's (sorted).
void CheckSymmetric(const MD& a, bool triDiagonal, double tol) {
  EvMatrixX m = Make(a);
  EvVectorX values;
  ASSERT_TRUE(triDiagonal ? m.Eigen_SolveSymmetricTriDiagonal(values) : m.Eigen_SolveSymmetric(values));
  const MD V = ToE(m);
  const VD d = ToE(values);
  const double scale = a.cwiseAbs().maxCoeff();
  EXPECT_TRUE(Close(a * V, V * d.asDiagonal(), tol * scale));
  EXPECT_TRUE(Close(V.transpose() * V, MD::Identity(a.rows(), a.rows()), tol * 10));
  const std::vector<double> ours = Sorted(d);
  const VD want = Eigen::SelfAdjointEigenSolver<MD>(a).eigenvalues();
  for (int i = 0; i < want.size(); ++i) EXPECT_NEAR(ours[i], want(i), tol * scale) << i;
}

TEST(EigenSymmetric, SmallAndSpecialCases) {
  EvMatrixX one(1, 1);
  one[0][0] = 2.5f;
  EvVectorX v;
  ASSERT_TRUE(one.Eigen_SolveSymmetric(v));
  EXPECT_EQ(v[0], 2.5f);
  EXPECT_EQ(one[0][0], 1.0f);
  // A diagonal matrix: the values in their own order, the identity as vectors.
  MD d = MD::Zero(4, 4);
  d.diagonal() << 3, -1, 7, 2;
  for (bool tri : {false, true}) {
    EvMatrixX m = Make(d);
    ASSERT_TRUE(tri ? m.Eigen_SolveSymmetricTriDiagonal(v) : m.Eigen_SolveSymmetric(v));
    EXPECT_TRUE(Close(ToE(v), d.diagonal(), 0));
    EXPECT_TRUE(m.IsIdentity(0));
  }
  // An empty matrix: both solvers succeed with no values and touch no element.
  for (bool tri : {false, true}) {
    EvMatrixX empty(0, 0);
    EvVectorX none(3);
    ASSERT_TRUE(tri ? empty.Eigen_SolveSymmetricTriDiagonal(none) : empty.Eigen_SolveSymmetric(none));
    EXPECT_EQ(none.GetSize(), 0);
  }
  EXPECT_TRUE(mtest::Asserts([&] { EvMatrixX r(2, 3); r.Eigen_SolveSymmetric(v); }, "numRows == numColumns"));
  EXPECT_TRUE(mtest::Asserts([&] { EvMatrixX r(2, 3); r.Eigen_SolveSymmetricTriDiagonal(v); },
                             "numRows == numColumns"));
}

TEST(EigenSymmetric, AgainstEigen) {
  CheckSymmetric(ToE(Make(mxt::SpdWithCondition(6, 30, 50))), false, 1e-5);
  CheckSymmetric(ToE(Make(mxt::SpdWithCondition(12, 1e5, 51))), false, 1e-5);
  MD s = mxt::Noise(9, 9, 52);
  s = ToE(Make(s + s.transpose()));  // indefinite
  CheckSymmetric(s, false, 1e-5);
  // Repeated eigenvalues.
  MD rep = mxt::SpdWithCondition(5, 2, 53);
  Eigen::SelfAdjointEigenSolver<MD> es(rep);
  VD lam(5);
  lam << 1, 1, 1, 2, 2;
  CheckSymmetric(ToE(Make(es.eigenvectors() * lam.asDiagonal() * es.eigenvectors().transpose())), false, 1e-5);
  // The tri-diagonal solver on a band matrix.
  MD band = MD::Zero(8, 8);
  for (int i = 0; i < 8; ++i) {
    band(i, i) = 2.0 + 0.25 * i;
    if (i + 1 < 8) band(i, i + 1) = band(i + 1, i) = -1.0 + 0.125 * i;
  }
  CheckSymmetric(band, true, 1e-5);
}

TEST(EigenGeneral, RealAndComplexEigenvalues) {
  MD rot(2, 2);
  rot << 0, -1, 1, 0;
  EvMatrixX m = Make(rot);
  EvVectorX re, im;
  ASSERT_TRUE(m.Eigen_Solve(re, im));
  EXPECT_NEAR(re[0], 0.0f, 1e-6f);
  EXPECT_NEAR(re[1], 0.0f, 1e-6f);
  EXPECT_NEAR(im[0], 1.0f, 1e-6f);
  EXPECT_NEAR(im[1], -1.0f, 1e-6f);
  // Columns 0 and 1 hold the real and imaginary parts of the eigenvector of re[0] + i im[0].
  const MD V = ToE(m);
  const Eigen::VectorXcd x = V.col(0).cast<std::complex<double>>() +
                             std::complex<double>(0, 1) * V.col(1).cast<std::complex<double>>();
  const Eigen::VectorXcd lhs = rot.cast<std::complex<double>>() * x;
  const Eigen::VectorXcd rhs = std::complex<double>(re[0], im[0]) * x;
  EXPECT_LE((lhs - rhs).cwiseAbs().maxCoeff(), 1e-6);
  EXPECT_GT(x.norm(), 0.1);
  EvMatrixX one(1, 1);
  one[0][0] = -4;
  ASSERT_TRUE(one.Eigen_Solve(re, im));
  EXPECT_EQ(re[0], -4.0f);
  EXPECT_EQ(im[0], 0.0f);
  EXPECT_EQ(one[0][0], 1.0f);
  for (int n : {1, 4}) {
    EvMatrixX z = Make(MD::Zero(n, n));
    EXPECT_FALSE(z.Eigen_Solve(re, im));
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(re[i], 0.0f);
      EXPECT_EQ(im[i], 0.0f);
    }
    EXPECT_TRUE(z.IsIdentity(0));
  }
  EXPECT_TRUE(mtest::Asserts([&] { EvMatrixX r(2, 3); r.Eigen_Solve(re, im); }, "numRows == numColumns"));
}

TEST(EigenGeneral, SymmetricAndGeneralMatricesAgainstEigen) {
  // Symmetric: real values, A V = V diag(re).
  const MD spd = ToE(Make(mxt::SpdWithCondition(6, 20, 54)));
  EvMatrixX m = Make(spd);
  EvVectorX re, im;
  ASSERT_TRUE(m.Eigen_Solve(re, im));
  EXPECT_TRUE(Close(spd * ToE(m), ToE(m) * ToE(re).asDiagonal(), 1e-5));
  EXPECT_TRUE(Close(ToE(im), VD::Zero(6), 0));
  // General: every eigenpair, real or complex, satisfies A x = lambda x.
  for (int seed : {55, 56, 57}) {
    const MD a = ToE(Make(mxt::Noise(7, 7, seed)));
    EvMatrixX g = Make(a);
    ASSERT_TRUE(g.Eigen_Solve(re, im));
    const MD V = ToE(g);
    std::vector<std::complex<double>> ours;
    for (int j = 0; j < 7; ++j) {
      const std::complex<double> lambda(re[j], im[j]);
      ours.push_back(lambda);
      Eigen::VectorXcd x;
      if (im[j] == 0.0f) {
        x = V.col(j).cast<std::complex<double>>();
      } else if (im[j] > 0.0f) {
        x = V.col(j).cast<std::complex<double>>() +
            std::complex<double>(0, 1) * V.col(j + 1).cast<std::complex<double>>();
      } else {
        x = V.col(j - 1).cast<std::complex<double>>() -
            std::complex<double>(0, 1) * V.col(j).cast<std::complex<double>>();
      }
      const Eigen::VectorXcd r = a.cast<std::complex<double>>() * x - lambda * x;
      EXPECT_LE(r.cwiseAbs().maxCoeff(), 1e-4 * x.cwiseAbs().maxCoeff()) << seed << " pair " << j;
    }
    const Eigen::VectorXcd want = Eigen::EigenSolver<MD>(a).eigenvalues();
    auto less = [](const std::complex<double>& p, const std::complex<double>& q) {
      return p.real() != q.real() ? p.real() < q.real() : p.imag() < q.imag();
    };
    std::vector<std::complex<double>> w(want.data(), want.data() + want.size());
    std::sort(ours.begin(), ours.end(), less);
    std::sort(w.begin(), w.end(), less);
    for (int i = 0; i < 7; ++i) EXPECT_LE(std::abs(ours[i] - w[i]), 1e-4) << seed << " value " << i;
  }
}

// Every eigenvalue of a cyclic shift is a root of unity, all of one modulus.
TEST(EigenGeneral, CyclicShiftsGiveTheRootsOfUnity) {
  for (int n : {3, 4, 5, 6}) {
    MD a = MD::Zero(n, n);
    for (int i = 0; i < n; ++i) a((i + 1) % n, i) = 1.0;
    EvMatrixX m = Make(a);
    EvVectorX re, im;
    ASSERT_TRUE(m.Eigen_Solve(re, im)) << n;
    std::vector<double> angles;
    for (int j = 0; j < n; ++j) {
      EXPECT_NEAR(std::hypot(re[j], im[j]), 1.0, 1e-4) << n << " value " << j;
      angles.push_back(std::atan2(static_cast<double>(im[j]), static_cast<double>(re[j])));
    }
    std::sort(angles.begin(), angles.end());
    std::vector<double> want;
    for (int k = 0; k < n; ++k) {
      const double t = 2.0 * M_PI * k / n;
      want.push_back(t > M_PI + 1e-9 ? t - 2.0 * M_PI : t);
    }
    std::sort(want.begin(), want.end());
    for (int k = 0; k < n; ++k) EXPECT_NEAR(angles[k], want[k], 1e-3) << n << " angle " << k;
  }
}

// Hessenberg matrices on which the plain double shift stalls: the first only
// finishes through the shift after 10 stalled steps (and only with its 0.75
// and -0.4375), the second only through the one after 30. Each must give
// Eigen's eigenvalues; the first has a defective zero eigenvalue, which
// single precision only finds to within about 1e-2, while the second, without
// its shift, stops 2e-4 away from its values.
TEST(EigenGeneral, StalledIterationsFinishThroughTheExceptionalShifts) {
  struct Case {
    const char* what;
    float h[4][4];
    double tolerance;
  };
  const Case cases[] = {
      {"needs the shift after 10 steps", {{0, 0, 0, 0}, {-1, 0, 1, 0}, {0, -1, 0, -1}, {0, 0, -1, 0}}, 1e-2},
      {"needs the shift after 30 steps", {{1, -1, 0, 1}, {-1, -1, 0, 0}, {0, -1, 1, -1}, {0, 0, -1, -1}}, 2e-5},
  };
  for (const Case& c : cases) {
    EvMatrixX H;
    H.Zero(4, 4);
    MD a(4, 4);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) a(i, j) = H[i][j] = c.h[i][j];
    EvMatrixX V;
    V.Identity(4, 4);
    EvVectorX re, im;
    re.SetSize(4);
    im.SetSize(4);
    ASSERT_TRUE(V.Eigen_HessenbergToRealSchur(H, re, im)) << c.what;
    const Eigen::VectorXcd want = a.eigenvalues();
    std::vector<bool> used(4, false);
    for (int j = 0; j < 4; ++j) {
      const std::complex<double> got(re[j], im[j]);
      bool found = false;
      for (int k = 0; k < 4 && !found; ++k)
        if (!used[k] && std::abs(want[k] - got) < c.tolerance) used[k] = found = true;
      EXPECT_TRUE(found) << c.what << ": value " << j << " = " << got;
    }
  }
}

// Non-finite input never converges: every solver gives up and says so.
TEST(MatrixSolvers, NonFiniteInputNeverConvergesAndReturnsFalse) {
  MD a = MD::Identity(4, 4);
  a(1, 2) = a(2, 1) = 0.5;
  a(0, 1) = a(1, 0) = std::nan("");
  EvVectorX re, im, values;
  EvMatrixX g = Make(a);
  EXPECT_FALSE(g.Eigen_Solve(re, im));
  EvMatrixX s = Make(a);
  EXPECT_FALSE(s.Eigen_SolveSymmetric(values));
  EvMatrixX t = Make(a);
  EXPECT_FALSE(t.Eigen_SolveSymmetricTriDiagonal(values));
  EvMatrixX f = Make(a);
  EvVectorX w;
  EvMatrixX v;
  EXPECT_FALSE(f.SVD_Factor(w, v));
}

}  // namespace
