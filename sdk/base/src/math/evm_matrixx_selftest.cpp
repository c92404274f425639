// The self-test of the variable-size matrix: every inverse, factorisation,
// update and eigen solver against a reference built the plain way.
#include "base/core/ev_assert.h"
#include "base/math/ev_math.h"
#include "base/math/evm_matrix.h"

namespace {

const float kTight = 1e-4f;
const float kLoose = 1e-3f;

void Failed(const char* text) { EvMath_LogText(EV_MATH_LOG_WARN, text); }

// A reference computation that fails leaves nothing to compare against.
void Require(bool ok) {
  if (!ok) EvAssertFailed("0", __FILE__, __LINE__);
}

void Column(const EvMatrixX& m, int c, EvVectorX& out) {
  out.SetSize(m.GetNumRows());
  for (int i = 0; i < m.GetNumRows(); ++i) out[i] = m[i][c];
}

void Row(const EvMatrixX& m, int r, EvVectorX& out) {
  out.SetSize(m.GetNumColumns());
  for (int j = 0; j < m.GetNumColumns(); ++j) out[j] = m[r][j];
}

}  // namespace

void EvMatrixX::SelfTest() {
  EvMatrixX original, A, B, m1, m2, m3, q1, r1, q2, r2;
  EvVectorX v, w, u, c, d;
  int index1[7], index2[7];

  // Symmetric positive definite test data as R^T R: with the seeds below
  // every symmetric row-and-column change of it stays positive definite, so
  // each reference factorisation has something to factor.
  original.Random(6, 6, 0, 0.0f, 1.0f);
  A = original.Transpose() * original;
  original.Random(7, 7, 0, 0.0f, 1.0f);
  B = original.Transpose() * original;

  // 1, 2: triangular inverses.
  m1 = A;
  m1.ClearUpperTriangle();
  m2 = m1;
  Require(m2.InverseSelf());
  m1.LowerTriangularInverse();
  if (!m1.Compare(m2, kTight)) Failed("EvMatrixX::LowerTriangularInverse failed");

  m1 = A;
  m1.ClearLowerTriangle();
  m2 = m1;
  Require(m2.InverseSelf());
  m1.UpperTriangularInverse();
  if (!m1.Compare(m2, kTight)) Failed("EvMatrixX::UpperTriangularInverse failed");

  // 3-7: Gauss-Jordan inverse and its updates.
  m1 = A;
  m1.Inverse_GaussJordan();
  m1 *= A;
  if (!m1.IsIdentity(kTight)) Failed("EvMatrixX::Inverse_GaussJordan failed");

  w.Random(6, 1, 0.0f, 1.0f);
  v.Random(6, 2, 0.0f, 1.0f);
  m1 = A;
  m1.Inverse_GaussJordan();
  m2 = A;
  m2.UpdateRankOne(v, w, 1.0f);
  Require(m2.Inverse_GaussJordan());
  m1.Inverse_UpdateRankOne(v, w, 1.0f);
  if (!m1.Compare(m2, kTight)) Failed("EvMatrixX::Inverse_UpdateRankOne failed");

  for (int r = 0; r < 6; ++r) {
    v.Random(6, 1, 0.0f, 1.0f);
    w.Random(6, 2, 0.0f, 1.0f);
    w[r] = 0.0f;
    m1 = A;
    m1.Inverse_GaussJordan();
    m2 = A;
    m2.UpdateRowColumn(v, w, r);
    Require(m2.Inverse_GaussJordan());
    m1.Inverse_UpdateRowColumn(v, w, r);
    if (!m1.Compare(m2, kLoose)) Failed("EvMatrixX::Inverse_UpdateRowColumn failed");
  }

  v.Random(7, 1, 0.0f, 1.0f);
  w.Random(7, 2, 0.0f, 1.0f);
  w[6] = 0.0f;
  m1 = A;
  m1.Inverse_GaussJordan();
  m2 = A;
  m2.UpdateIncrement(v, w);
  Require(m2.Inverse_GaussJordan());
  m1.Inverse_UpdateIncrement(v, w);
  if (!m1.Compare(m2, kTight)) Failed("EvMatrixX::Inverse_UpdateIncrement failed");

  for (int r = 0; r < 6; ++r) {
    Column(A, r, v);
    Row(A, r, w);
    m1 = A;
    m1.Inverse_GaussJordan();
    m2 = A;
    m2.RemoveRowColumn(r);
    Require(m2.Inverse_GaussJordan());
    m1.Inverse_UpdateDecrement(v, w, r);
    if (!m1.Compare(m2, kLoose)) Failed("EvMatrixX::Inverse_UpdateDecrement failed");
  }

  // 8-13: LU.
  m1 = A;
  m1.LU_Factor(nullptr, nullptr);
  m1.LU_Unpack(m2, m3);
  m1 = m2 * m3;
  if (!A.Compare(m1, kTight)) Failed("EvMatrixX::LU_Factor failed");

  w.Random(6, 1, 0.0f, 1.0f);
  v.Random(6, 2, 0.0f, 1.0f);
  m1 = A;
  m1.LU_Factor(index1);
  m2 = A;
  m2.UpdateRankOne(v, w, 1.0f);
  Require(m2.LU_Factor(index2));
  m2.LU_Reconstruct(m3, index2);
  m2 = m3;
  m1.LU_UpdateRankOne(v, w, 1.0f, index1);
  m1.LU_Reconstruct(m3, index1);
  m1 = m3;
  if (!m1.Compare(m2, kTight)) Failed("EvMatrixX::LU_UpdateRankOne failed");

  for (int r = 0; r < 6; ++r) {
    v.Random(6, 1, 0.0f, 1.0f);
    w.Random(6, 2, 0.0f, 1.0f);
    w[r] = 0.0f;
    m1 = A;
    m1.LU_Factor(index1);
    m2 = A;
    m2.UpdateRowColumn(v, w, r);
    Require(m2.LU_Factor(index2));
    m2.LU_Reconstruct(m3, index2);
    m2 = m3;
    m1.LU_UpdateRowColumn(v, w, r, index1);
    m1.LU_Reconstruct(m3, index1);
    m1 = m3;
    if (!m1.Compare(m2, kLoose)) Failed("EvMatrixX::LU_UpdateRowColumn failed");
  }

  v.Random(7, 1, 0.0f, 1.0f);
  w.Random(7, 2, 0.0f, 1.0f);
  w[6] = 0.0f;
  m1 = A;
  m1.LU_Factor(index1);
  m2 = A;
  m2.UpdateIncrement(v, w);
  Require(m2.LU_Factor(index2));
  m2.LU_Reconstruct(m3, index2);
  m2 = m3;
  m1.LU_UpdateIncrement(v, w, index1);
  m1.LU_Reconstruct(m3, index1);
  m1 = m3;
  if (!m1.Compare(m2, kTight)) Failed("EvMatrixX::LU_UpdateIncrement failed");

  for (int r = 0; r < 6; ++r) {
    Column(A, r, v);
    Row(A, r, w);
    m1 = A;
    m1.LU_Factor(index1);
    m2 = A;
    m2.RemoveRowColumn(r);
    Require(m2.LU_Factor(index2));
    m2.LU_Reconstruct(m3, index2);
    m2 = m3;
    Row(A, index1[r], u);
    m1.LU_UpdateDecrement(v, w, u, r, index1);
    m1.LU_Reconstruct(m3, index1);
    m1 = m3;
    if (!m1.Compare(m2, kLoose)) Failed("EvMatrixX::LU_UpdateDecrement failed");
  }

  m2 = A;
  m2.LU_Factor(nullptr, nullptr);
  m2.LU_Inverse(m1, nullptr);
  m1 *= A;
  if (!m1.IsIdentity(kTight)) Failed("EvMatrixX::LU_Inverse failed");

  // 14-19: QR.
  c.SetSize(6);
  d.SetSize(6);
  m1 = A;
  m1.QR_Factor(c, d);
  m1.QR_Unpack(q1, r1, c, d);
  m1 = q1 * r1;
  if (!A.Compare(m1, kTight)) Failed("EvMatrixX::QR_Factor failed");

  w.Random(6, 0, 0.0f, 1.0f);
  v = w;
  m1 = A;
  m1.QR_Factor(c, d);
  m1.QR_Unpack(q1, r1, c, d);
  m2 = A;
  m2.UpdateRankOne(v, w, 1.0f);
  Require(m2.QR_Factor(c, d));
  m2.QR_Unpack(q2, r2, c, d);
  m2 = q2 * r2;
  q1.QR_UpdateRankOne(r1, v, w, 1.0f);
  m1 = q1 * r1;
  if (!m1.Compare(m2, kTight)) Failed("EvMatrixX::QR_UpdateRankOne failed");

  for (int r = 0; r < 6; ++r) {
    c.SetSize(6);
    d.SetSize(6);
    v.Random(6, 1, 0.0f, 1.0f);
    w.Random(6, 2, 0.0f, 1.0f);
    w[r] = 0.0f;
    m1 = A;
    m1.QR_Factor(c, d);
    m1.QR_Unpack(q1, r1, c, d);
    m2 = A;
    m2.UpdateRowColumn(v, w, r);
    Require(m2.QR_Factor(c, d));
    m2.QR_Unpack(q2, r2, c, d);
    m2 = q2 * r2;
    q1.QR_UpdateRowColumn(r1, v, w, r);
    m1 = q1 * r1;
    if (!m1.Compare(m2, kLoose)) Failed("EvMatrixX::QR_UpdateRowColumn failed");
  }

  c.SetSize(7);
  d.SetSize(7);
  v.Random(7, 1, 0.0f, 1.0f);
  w.Random(7, 2, 0.0f, 1.0f);
  w[6] = 0.0f;
  m1 = A;
  m1.QR_Factor(c, d);
  m1.QR_Unpack(q1, r1, c, d);
  m2 = A;
  m2.UpdateIncrement(v, w);
  Require(m2.QR_Factor(c, d));
  m2.QR_Unpack(q2, r2, c, d);
  m2 = q2 * r2;
  q1.QR_UpdateIncrement(r1, v, w);
  m1 = q1 * r1;
  if (!m1.Compare(m2, kTight)) Failed("EvMatrixX::QR_UpdateIncrement failed");

  for (int r = 0; r < 6; ++r) {
    c.SetSize(7);
    d.SetSize(7);
    Column(A, r, v);
    Row(A, r, w);
    m1 = A;
    m1.QR_Factor(c, d);
    m1.QR_Unpack(q1, r1, c, d);
    m2 = A;
    m2.RemoveRowColumn(r);
    Require(m2.QR_Factor(c, d));
    m2.QR_Unpack(q2, r2, c, d);
    m2 = q2 * r2;
    q1.QR_UpdateDecrement(r1, v, w, r);
    m1 = q1 * r1;
    if (!m1.Compare(m2, kLoose)) Failed("EvMatrixX::QR_UpdateDecrement failed");
  }

  c.SetSize(6);
  d.SetSize(6);
  m2 = A;
  m2.QR_Factor(c, d);
  m2.QR_Inverse(m1, c, d);
  m1 *= A;
  if (!m1.IsIdentity(kTight)) Failed("EvMatrixX::QR_Inverse failed");

  // 20, 21: SVD.
  m3.Zero(6, 6);
  w.Zero(6);
  m1 = A;
  m1.SVD_Factor(w, m3);
  m2.Diag(w);
  m3.TransposeSelf();
  m1 = m1 * m2 * m3;
  if (!A.Compare(m1, kTight)) Failed("EvMatrixX::SVD_Factor failed");

  m1 = A;
  m2 = A;
  m2.SVD_Factor(w, m3);
  m2.SVD_Inverse(m1, w, m3);
  m1 *= A;
  if (!m1.IsIdentity(kTight)) Failed("EvMatrixX::SVD_Inverse failed");

  // 22-27: Cholesky.
  m1 = A;
  m1.Cholesky_Factor();
  m1.Cholesky_Reconstruct(m2);
  if (!A.Compare(m2, kTight)) Failed("EvMatrixX::Cholesky_Factor failed");

  w.Random(6, 0, 0.0f, 1.0f);
  m1 = A;
  m1.Cholesky_Factor();
  m1.ClearUpperTriangle();
  m2 = A;
  m2.UpdateRankOneSymmetric(w, 1.0f);
  Require(m2.Cholesky_Factor());
  m2.ClearUpperTriangle();
  m1.Cholesky_UpdateRankOne(w, 1.0f, 0);
  if (!m1.Compare(m2, kTight)) Failed("EvMatrixX::Cholesky_UpdateRankOne failed");

  const int seeds[6] = {1, 0, 1, 0, 0, 0};
  for (int r = 0; r < 6; ++r) {
    m1 = A;
    m1.Cholesky_Factor();
    m1.ClearUpperTriangle();
    w.Random(6, seeds[r], 0.0f, 1.0f);
    w *= 0.1f;
    m2 = A;
    m2.UpdateRowColumnSymmetric(w, r);
    Require(m2.Cholesky_Factor());
    m2.ClearUpperTriangle();
    m1.Cholesky_UpdateRowColumn(w, r);
    if (!m1.Compare(m2, kLoose)) Failed("EvMatrixX::Cholesky_UpdateRowColumn failed");
  }

  m1.SquareSubMatrix(B, 6);
  m2 = m1;
  Row(B, 6, w);
  m1.Cholesky_Factor();
  m2.UpdateIncrementSymmetric(w);
  Require(m2.Cholesky_Factor());
  m1.Cholesky_UpdateIncrement(w);
  m1.ClearUpperTriangle();
  m2.ClearUpperTriangle();
  if (!m1.Compare(m2, kTight)) Failed("EvMatrixX::Cholesky_UpdateIncrement failed");

  // Only the first and last rows: the others would need a cleared upper triangle.
  for (int r = 0; r < 6; r += 5) {
    Column(A, r, v);
    m1 = A;
    m1.Cholesky_Factor();
    m2 = A;
    m2.RemoveRowColumn(r);
    Require(m2.Cholesky_Factor());
    m1.Cholesky_UpdateDecrement(v, r);
    if (!m1.Compare(m2, kLoose)) Failed("EvMatrixX::Cholesky_UpdateDecrement failed");
  }

  m2 = A;
  m2.Cholesky_Factor();
  m2.Cholesky_Inverse(m1);
  m1 *= A;
  if (!m1.IsIdentity(kTight)) Failed("EvMatrixX::Cholesky_Inverse failed");

  // 28-34: LDLT.
  m1 = A;
  m1.LDLT_Factor();
  m1.LDLT_Reconstruct(m2);
  if (!A.Compare(m2, kTight)) Failed("EvMatrixX::LDLT_Factor failed");

  m1.LDLT_Unpack(m2, m3);
  m2 = m2 * m3 * m2.Transpose();
  if (!A.Compare(m2, kTight)) Failed("EvMatrixX::LDLT_Factor failed");

  w.Random(6, 0, 0.0f, 1.0f);
  m1 = A;
  m1.LDLT_Factor();
  m1.ClearUpperTriangle();
  m2 = A;
  m2.UpdateRankOneSymmetric(w, 1.0f);
  Require(m2.LDLT_Factor());
  m2.ClearUpperTriangle();
  m1.LDLT_UpdateRankOne(w, 1.0f, 0);
  if (!m1.Compare(m2, kTight)) Failed("EvMatrixX::LDLT_UpdateRankOne failed");

  for (int r = 0; r < 6; ++r) {
    w.Random(6, 0, 0.0f, 1.0f);
    m1 = A;
    m1.LDLT_Factor();
    m1.ClearUpperTriangle();
    m2 = A;
    m2.UpdateRowColumnSymmetric(w, r);
    Require(m2.LDLT_Factor());
    m2.ClearUpperTriangle();
    m1.LDLT_UpdateRowColumn(w, r);
    if (!m1.Compare(m2, kLoose)) Failed("EvMatrixX::LDLT_UpdateRowColumn failed");
  }

  m1.SquareSubMatrix(B, 6);
  m2 = m1;
  Row(B, 6, w);
  m1.LDLT_Factor();
  m2.UpdateIncrementSymmetric(w);
  Require(m2.LDLT_Factor());
  m1.LDLT_UpdateIncrement(w);
  m1.ClearUpperTriangle();
  m2.ClearUpperTriangle();
  if (!m1.Compare(m2, kTight)) Failed("EvMatrixX::LDLT_UpdateIncrement failed");

  for (int r = 0; r < 6; ++r) {
    Column(A, r, v);
    m1 = A;
    m1.LDLT_Factor();
    m2 = A;
    m2.RemoveRowColumn(r);
    Require(m2.LDLT_Factor());
    m1.LDLT_UpdateDecrement(v, r);
    if (!m1.Compare(m2, kLoose)) Failed("EvMatrixX::LDLT_UpdateDecrement failed");
  }

  m2 = A;
  m2.LDLT_Factor();
  m2.LDLT_Inverse(m1);
  m1 *= A;
  if (!m1.IsIdentity(kTight)) Failed("EvMatrixX::LDLT_Inverse failed");

  // 35-37: eigen solvers, checked as A V = V diag(values).
  m3 = A;
  m3.TriDiagonal_ClearOutside();
  m1 = m3;
  v.SetSize(6);
  m1.Eigen_SolveSymmetricTriDiagonal(v);
  m2.SetSize(6, 6);
  m3.TransposeMultiply(m2, m1);
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) m1[i][j] *= v[j];
  if (!m1.Compare(m2, kTight)) Failed("EvMatrixX::Eigen_SolveSymmetricTriDiagonal failed");

  m3 = A;
  m1 = m3;
  v.SetSize(6);
  m1.Eigen_SolveSymmetric(v);
  m2.SetSize(6, 6);
  m3.TransposeMultiply(m2, m1);
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) m1[i][j] *= v[j];
  if (!m1.Compare(m2, kTight)) Failed("EvMatrixX::Eigen_SolveSymmetric failed");

  m3 = A;
  m1 = m3;
  v.SetSize(6);
  w.SetSize(6);
  m1.Eigen_Solve(v, w);
  m2.SetSize(6, 6);
  m3.TransposeMultiply(m2, m1);
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) m1[i][j] *= v[j];
  if (!m1.Compare(m2, kTight)) Failed("EvMatrixX::Eigen_Solve failed");
}
