// Helpers of the variable-size matrix tests: conversions to and from Eigen
// (the independent reference) and test matrices.
#pragma once

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>

#include "base/math/evm_matrix.h"
#include "base/math/evm_vertex.h"

namespace mxt {

using MD = Eigen::MatrixXd;
using VD = Eigen::VectorXd;

inline MD ToE(const EvMatrixX& m) {
  MD e(m.GetNumRows(), m.GetNumColumns());
  for (int i = 0; i < m.GetNumRows(); ++i)
    for (int j = 0; j < m.GetNumColumns(); ++j) e(i, j) = m[i][j];
  return e;
}

inline VD ToE(const EvVectorX& v) {
  VD e(v.GetSize());
  for (int i = 0; i < v.GetSize(); ++i) e(i) = v[i];
  return e;
}

inline void FromE(EvMatrixX& m, const MD& e) {
  m.SetSize(static_cast<int>(e.rows()), static_cast<int>(e.cols()));
  for (int i = 0; i < e.rows(); ++i)
    for (int j = 0; j < e.cols(); ++j) m[i][j] = static_cast<float>(e(i, j));
}

inline void FromE(EvVectorX& v, const VD& e) {
  v.SetSize(static_cast<int>(e.size()));
  for (int i = 0; i < e.size(); ++i) v[i] = static_cast<float>(e(i));
}

inline EvMatrixX Make(const MD& e) {
  EvMatrixX m;
  FromE(m, e);
  return m;
}

inline EvVectorX MakeV(const VD& e) {
  EvVectorX v;
  FromE(v, e);
  return v;
}

// Deterministic values in [-1, 1).
inline MD Noise(int rows, int cols, int seed) {
  MD e(rows, cols);
  unsigned s = 2166136261u ^ (static_cast<unsigned>(seed) * 16777619u);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      s = s * 1664525u + 1013904223u;
      e(i, j) = (s >> 8) / 8388608.0 - 1.0;
    }
  return e;
}

// A general matrix with the given condition number: U diag V^T.
inline MD WithCondition(int n, double cond, int seed) {
  Eigen::HouseholderQR<MD> qu(Noise(n, n, seed)), qv(Noise(n, n, seed + 1000));
  const MD U = qu.householderQ(), V = qv.householderQ();
  VD s(n);
  for (int i = 0; i < n; ++i) s(i) = n > 1 ? std::pow(cond, -static_cast<double>(i) / (n - 1)) : 1.0;
  return U * s.asDiagonal() * V.transpose();
}

// A symmetric positive definite matrix with the given condition number.
inline MD SpdWithCondition(int n, double cond, int seed) {
  Eigen::HouseholderQR<MD> q(Noise(n, n, seed));
  const MD U = q.householderQ();
  VD s(n);
  for (int i = 0; i < n; ++i) s(i) = n > 1 ? std::pow(cond, -static_cast<double>(i) / (n - 1)) : 1.0;
  return U * s.asDiagonal() * U.transpose();
}

inline ::testing::AssertionResult Close(const MD& got, const MD& want, double tol) {
  if (got.rows() != want.rows() || got.cols() != want.cols())
    return ::testing::AssertionFailure() << "size " << got.rows() << "x" << got.cols() << " vs "
                                         << want.rows() << "x" << want.cols();
  const double err = (got - want).cwiseAbs().maxCoeff();
  if (err <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "largest difference " << err << " above " << tol;
}

// Relative error of a solution in the max norm.
inline double RelErr(const VD& got, const VD& want) {
  return (got - want).cwiseAbs().maxCoeff() / want.cwiseAbs().maxCoeff();
}

}  // namespace mxt
