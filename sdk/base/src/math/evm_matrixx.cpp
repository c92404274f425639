// Variable-size vectors and matrices: storage, temporaries, access, products,
// structural tests, the triangular and Gauss-Jordan inverses and the update
// family of plain matrices and stored inverses.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/core/ev_assert.h"
#include "base/math/ev_math.h"
#include "base/core/ev_random.h"
#include "base/math/evm_matrix.h"
#include "evm_internal.h"

using evm::Round4;
using evm::ScratchMatrix;
using evm::ScratchVector;

namespace {

alignas(16) float g_vectorPool[VECX_MAX_TEMP + 4];
alignas(16) float g_matrixPool[MATX_MAX_TEMP + 4];

}  // namespace

float* EvVectorX::tempPtr = g_vectorPool;
int EvVectorX::tempIndex = 0;
float* EvMatrixX::tempPtr = g_matrixPool;
int EvMatrixX::tempIndex = 0;

// ---- numeric helpers --------------------------------------------------------

float EvMath_Pythag(float a, float b) {
  const double A = std::fabs(a), B = std::fabs(b);
  if (B < A) {
    const double r = B / A;
    return static_cast<float>(A * std::sqrt(1.0 + r * r));
  }
  if (B == 0.0) return 0.0f;
  const double r = A / B;
  return static_cast<float>(B * std::sqrt(1.0 + r * r));
}

void EvMath_ComplexDivide(float xr, float xi, float yr, float yi, float& re, float& im) {
  if (std::fabs(yi) < std::fabs(yr)) {
    const float r = yi / yr, d = yr + yi * r;
    re = (xr + xi * r) / d;
    im = (xi - xr * r) / d;
  } else {
    const float r = yr / yi, d = yi + yr * r;
    re = (xr * r + xi) / d;
    im = (xi * r - xr) / d;
  }
}

void EvMath_SwapFloat(float& a, float& b) {
  const float t = a;
  a = b;
  b = t;
}

void EvMath_SwapInt(int& a, int& b) {
  const int t = a;
  a = b;
  b = t;
}

float EvMath_Max(float a, float b) { return b < a ? a : b; }

// ---- EvVectorX ----------------------------------------------------------------

bool EvVectorX::InTempPool() const {
  const uintptr_t q = reinterpret_cast<uintptr_t>(p), t = reinterpret_cast<uintptr_t>(tempPtr);
  return q >= t && q < t + VECX_MAX_TEMP * sizeof(float);
}

void EvVectorX::ZeroPadding() {
  for (int i = size; i < Round4(size); ++i) p[i] = 0.0f;
}

EvVectorX::EvVectorX(const EvVectorX& a) : size(0), alloced(0), p(nullptr) {
  if (a.p && a.InTempPool()) {
    size = a.size;
    alloced = a.alloced;
    p = a.p;
    return;
  }
  SetSize(a.size);
  if (a.size) std::memcpy(p, a.p, sizeof(float) * a.size);
}

EvVectorX::~EvVectorX() {
  if (p && !InTempPool() && alloced != -1) delete[] p;
}

EvVectorX& EvVectorX::operator=(const EvVectorX& a) {
  if (this != &a) {
    SetSize(a.size);
    if (a.size) std::memmove(p, a.p, sizeof(float) * a.size);
  }
  tempIndex = 0;
  return *this;
}

void EvVectorX::SetSize(int n) {
  const int k = Round4(n);
  // Caller storage is never grown; pool storage is left to the pool (a new
  // block comes from the heap when it is too small).
  if (alloced != -1 && alloced < k) {
    if (p && !InTempPool()) delete[] p;
    p = new float[k > 0 ? k : 4];
    alloced = k;
  }
  size = n;
  ZeroPadding();
}

void EvVectorX::SetTempSize(int n) {
  const int k = Round4(n);
  if (!(k < VECX_MAX_TEMP)) EvAssertFailed("alloced < VECX_MAX_TEMP", __FILE__, __LINE__);
  if (p && !InTempPool() && alloced != -1) delete[] p;
  if (tempIndex + k > VECX_MAX_TEMP) tempIndex = 0;
  p = tempPtr + tempIndex;
  tempIndex += k;
  alloced = k;
  size = n;
  ZeroPadding();
}

void EvVectorX::SetData(int n, float* data) {
  if (p && !InTempPool() && alloced != -1) delete[] p;
  p = nullptr;
  if (!((reinterpret_cast<uintptr_t>(data) & 15) == 0))
    EvAssertFailed("( ((int)data) & 15 ) == 0", __FILE__, __LINE__);
  p = data;
  alloced = -1;
  size = n;
  ZeroPadding();
}

void EvVectorX::Zero() {
  for (int i = 0; i < size; ++i) p[i] = 0.0f;
}

void EvVectorX::Zero(int n) {
  SetSize(n);
  Zero();
}

void EvVectorX::Random(int n, int seed, float lower, float upper) {
  EvRandomGen gen;
  gen.SetSeed(static_cast<uint32_t>(seed));
  SetSize(n);
  const float c = upper - lower;
  for (int i = 0; i < n; ++i) p[i] = lower + c * gen.NextFloat();
}

EvVectorX& EvVectorX::operator*=(float s) {
  for (int i = 0; i < size; ++i) p[i] *= s;
  return *this;
}

EvVectorX EvVectorX::operator-() const {
  EvVectorX t;
  t.SetTempSize(size);
  for (int i = 0; i < size; ++i) t.p[i] = -p[i];
  return t;
}

EvVectorX EvVectorX::operator-(const EvVectorX& a) const {
  EV_ASSERT(size == a.size);
  EvVectorX t;
  t.SetTempSize(size);
  for (int i = 0; i < size; ++i) t.p[i] = p[i] - a.p[i];
  return t;
}

float EvVectorX::operator*(const EvVectorX& a) const {
  EV_ASSERT(size == a.size);
  float sum = 0.0f;
  for (int i = 0; i < size; ++i) sum += p[i] * a.p[i];
  return sum;
}

// ---- EvMatrixX storage ----------------------------------------------------------

bool EvMatrixX::InTempPool() const {
  // Both ends inclusive, as the pool test has always been.
  const uintptr_t q = reinterpret_cast<uintptr_t>(mat), t = reinterpret_cast<uintptr_t>(tempPtr);
  return q >= t && q <= t + MATX_MAX_TEMP * sizeof(float);
}

void EvMatrixX::CheckNotTemp() const {
  if (mat && InTempPool())
    EvAssertFailed("mat < EvMatrixX::tempPtr || mat > EvMatrixX::tempPtr + MATX_MAX_TEMP",
                   __FILE__, __LINE__);
}

void EvMatrixX::ZeroPadding() {
  const int n = numRows * numColumns;
  for (int i = n; i < Round4(n); ++i) mat[i] = 0.0f;
}

EvMatrixX::EvMatrixX(const EvMatrixX& a) : numRows(0), numColumns(0), alloced(0), mat(nullptr) {
  if (a.mat && a.InTempPool()) {
    numRows = a.numRows;
    numColumns = a.numColumns;
    alloced = a.alloced;
    mat = a.mat;
    return;
  }
  SetSize(a.numRows, a.numColumns);
  if (a.numRows * a.numColumns > 0) std::memcpy(mat, a.mat, sizeof(float) * a.numRows * a.numColumns);
}

EvMatrixX::~EvMatrixX() {
  if (mat && !InTempPool() && alloced != -1) delete[] mat;
}

EvMatrixX& EvMatrixX::operator=(const EvMatrixX& a) {
  if (this != &a) {
    SetSize(a.numRows, a.numColumns);
    const int n = a.numRows * a.numColumns;
    if (n) std::memmove(mat, a.mat, sizeof(float) * n);
  }
  tempIndex = 0;
  return *this;
}

void EvMatrixX::SetSize(int rows, int columns) {
  CheckNotTemp();
  const int k = Round4(rows * columns);
  if (alloced < k && alloced != -1) {
    delete[] mat;
    mat = new float[k];
    alloced = k;
  }
  numRows = rows;
  numColumns = columns;
  if (mat) ZeroPadding();
}

void EvMatrixX::SetTempSize(int rows, int columns) {
  const int newSize = Round4(rows * columns);
  EV_ASSERT(newSize < MATX_MAX_TEMP);
  if (mat && !InTempPool() && alloced != -1) delete[] mat;
  if (tempIndex + newSize > MATX_MAX_TEMP) tempIndex = 0;
  mat = tempPtr + tempIndex;
  tempIndex += newSize;
  alloced = newSize;
  numRows = rows;
  numColumns = columns;
  ZeroPadding();
}

void EvMatrixX::SetData(int rows, int columns, float* data) {
  CheckNotTemp();
  if (mat && alloced != -1) delete[] mat;
  mat = nullptr;
  if (!((reinterpret_cast<uintptr_t>(data) & 15) == 0))
    EvAssertFailed("( ( (int) data ) & 15 ) == 0", __FILE__, __LINE__);
  mat = data;
  alloced = -1;
  numRows = rows;
  numColumns = columns;
  ZeroPadding();
}

void EvMatrixX::ChangeSize(int rows, int columns, bool makeZero) {
  const int k = Round4(rows * columns);
  const int R = numRows, C = numColumns;
  const int keepRows = R < rows ? R : rows;
  if (alloced >= k || alloced == -1) {
    if (columns < C) {
      // Rows move forward: copy from the top.
      for (int j = 1; j < keepRows; ++j)
        std::memmove(mat + j * columns, mat + j * C, sizeof(float) * columns);
    } else if (columns > C) {
      // Rows move back: copy from the bottom, the new columns first.
      for (int j = keepRows - 1; j >= 0; --j) {
        if (makeZero)
          for (int c = C; c < columns; ++c) mat[j * columns + c] = 0.0f;
        std::memmove(mat + j * columns, mat + j * C, sizeof(float) * C);
      }
    }
    if (makeZero && rows > R)
      for (int i = R * columns; i < rows * columns; ++i) mat[i] = 0.0f;
  } else {
    float* fresh = new float[k];
    if (makeZero)
      for (int i = 0; i < k; ++i) fresh[i] = 0.0f;
    const int keepColumns = C < columns ? C : columns;
    for (int j = 0; j < keepRows; ++j)
      for (int c = 0; c < keepColumns; ++c) fresh[j * columns + c] = mat[j * C + c];
    if (mat && !InTempPool()) delete[] mat;
    mat = fresh;
    alloced = k;
  }
  numRows = rows;
  numColumns = columns;
  ZeroPadding();
}

void EvMatrixX::RemoveRow(int r) {
  EV_ASSERT(r < numRows);
  numRows--;
  std::memmove(mat + r * numColumns, mat + (r + 1) * numColumns,
               sizeof(float) * (numRows - r) * numColumns);
  ZeroPadding();
}

void EvMatrixX::RemoveColumn(int r) {
  EV_ASSERT(r < numColumns);
  const int C = numColumns;
  numColumns--;
  float* out = mat;
  for (int i = 0; i < numRows; ++i)
    for (int c = 0; c < C; ++c)
      if (c != r) *out++ = mat[i * C + c];
  ZeroPadding();
}

void EvMatrixX::RemoveRowColumn(int r) {
  EV_ASSERT(r < numRows && r < numColumns);
  RemoveRow(r);
  RemoveColumn(r);
}

// ---- construction and access ------------------------------------------------------

void EvMatrixX::Zero(int rows, int columns) {
  SetSize(rows, columns);
  for (int i = 0; i < rows * columns; ++i) mat[i] = 0.0f;
}

void EvMatrixX::Identity() {
  EV_ASSERT(numRows == numColumns);
  for (int i = 0; i < numRows * numColumns; ++i) mat[i] = 0.0f;
  for (int i = 0; i < numRows; ++i) E(i, i) = 1.0f;
}

void EvMatrixX::Identity(int rows, int columns) {
  EV_ASSERT(rows == columns);
  SetSize(rows, columns);
  Identity();
}

void EvMatrixX::Diag(const EvVectorX& v) {
  Zero(v.GetSize(), v.GetSize());
  for (int i = 0; i < v.GetSize(); ++i) E(i, i) = v.p[i];
}

void EvMatrixX::Random(int rows, int columns, int seed, float lower, float upper) {
  EvRandomGen gen;
  gen.SetSeed(static_cast<uint32_t>(seed));
  SetSize(rows, columns);
  const float c = upper - lower;
  for (int i = 0; i < rows * columns; ++i) mat[i] = lower + c * gen.NextFloat();
}

void EvMatrixX::SquareSubMatrix(const EvMatrixX& m, int size) {
  EV_ASSERT(size <= m.numRows && size <= m.numColumns);
  SetSize(size, size);
  for (int i = 0; i < size; ++i)
    for (int j = 0; j < size; ++j) E(i, j) = m.E(i, j);
}

void EvMatrixX::SwapRows(int a, int b) {
  if (a == b) return;
  float* ra = mat + a * numColumns;
  float* rb = mat + b * numColumns;
  for (int c = 0; c < numColumns; ++c) {
    const float t = ra[c];
    ra[c] = rb[c];
    rb[c] = t;
  }
}

void EvMatrixX::SwapColumns(int a, int b) {
  for (int i = 0; i < numRows; ++i) EvMath_SwapFloat(E(i, a), E(i, b));
}

void EvMatrixX::ClearUpperTriangle() {
  EV_ASSERT(numRows == numColumns);
  for (int i = 0; i < numRows; ++i)
    for (int j = i + 1; j < numColumns; ++j) E(i, j) = 0.0f;
}

void EvMatrixX::ClearLowerTriangle() {
  EV_ASSERT(numRows == numColumns);
  for (int i = 0; i < numRows; ++i)
    for (int j = 0; j < i; ++j) E(i, j) = 0.0f;
}

// ---- arithmetic ---------------------------------------------------------------------

EvMatrixX EvMatrixX::Transpose() const {
  EvMatrixX t;
  t.SetTempSize(numColumns, numRows);
  for (int i = 0; i < numRows; ++i)
    for (int j = 0; j < numColumns; ++j) t.E(j, i) = E(i, j);
  return t;
}

EvMatrixX EvMatrixX::operator*(const EvMatrixX& a) const {
  EV_ASSERT(numColumns == a.numRows);
  EvMatrixX t;
  t.SetTempSize(numRows, a.numColumns);
  Multiply(t, a);
  return t;
}

EvMatrixX& EvMatrixX::operator*=(const EvMatrixX& a) {
  const EvMatrixX product = (*this) * a;
  *this = product;
  tempIndex = 0;
  return *this;
}

void EvMatrixX::Multiply(EvVectorX& dst, const EvVectorX& v) const {
  for (int i = 0; i < numRows; ++i) {
    const float* row = mat + i * numColumns;
    float sum = 0.0f;
    for (int j = 0; j < numColumns; ++j) sum += row[j] * v.p[j];
    dst.p[i] = sum;
  }
}

void EvMatrixX::TransposeMultiply(EvVectorX& dst, const EvVectorX& v) const {
  for (int j = 0; j < numColumns; ++j) {
    float sum = 0.0f;
    for (int i = 0; i < numRows; ++i) sum += E(i, j) * v.p[i];
    dst.p[j] = sum;
  }
}

void EvMatrixX::Multiply(EvMatrixX& dst, const EvMatrixX& a) const {
  EV_ASSERT(numColumns == a.numRows);
  const int n = a.numColumns;
  for (int i = 0; i < numRows; ++i) {
    const float* row = mat + i * numColumns;
    float* out = dst.mat + i * n;
    for (int j = 0; j < n; ++j) {
      // An empty inner dimension gives the empty sum, without reading storage.
      float sum = numColumns ? row[0] * a.mat[j] : 0.0f;
      for (int k = 1; k < numColumns; ++k) sum += row[k] * a.mat[k * n + j];
      out[j] = sum;
    }
  }
}

void EvMatrixX::TransposeMultiply(EvMatrixX& dst, const EvMatrixX& a) const {
  EV_ASSERT(numRows == a.numRows);
  const int n = a.numColumns;
  for (int i = 0; i < numColumns; ++i) {
    float* out = dst.mat + i * n;
    for (int j = 0; j < n; ++j) {
      float sum = numRows ? mat[i] * a.mat[j] : 0.0f;
      for (int k = 1; k < numRows; ++k) sum += E(k, i) * a.mat[k * n + j];
      out[j] = sum;
    }
  }
}

EvMatrixX& EvMatrixX::TransposeSelf() {
  const EvMatrixX t = Transpose();
  SetSize(t.numRows, t.numColumns);
  std::memcpy(mat, t.mat, sizeof(float) * t.numRows * t.numColumns);
  tempIndex = 0;
  return *this;
}

float EvMatrixX::Determinant() const {
  ScratchMatrix copy(numRows, numColumns);
  std::memcpy(copy.m.mat, mat, sizeof(float) * numRows * numColumns);
  evm::ScratchInts index(numRows);
  float det = 0.0f;
  if (!copy.m.LU_Factor(index.Get(), &det)) return 0.0f;
  return det;
}

bool EvMatrixX::InverseSelf() {
  EV_ASSERT(numRows == numColumns);
  switch (numRows) {
    case 1:
      if (std::fabs(mat[0]) < 1e-14f) return false;
      mat[0] = 1.0f / mat[0];
      return true;
    case 3:
      return EvMatrix3_InverseSelf(mat);
    case 4: {
      EvMatrix4 m, inv;
      std::memcpy(m.m, mat, sizeof m.m);
      m.Inverse(inv);
      std::memcpy(mat, inv.m, sizeof inv.m);
      return true;
    }
    default:
      return InverseSelfGeneral();
  }
}

bool EvMatrixX::InverseSelfGeneral() {
  const int n = numRows;
  ScratchMatrix lu(n, n);
  std::memcpy(lu.m.mat, mat, sizeof(float) * n * n);
  tempIndex = 0;
  evm::ScratchInts index(n);
  if (!lu.m.LU_Factor(index.Get(), nullptr)) return false;
  evm::InverseByColumns(*this, n, [&](EvVectorX& x, const EvVectorX& b) {
    lu.m.LU_Solve(x, b, index.Get());
  });
  return true;
}

// ---- tests ------------------------------------------------------------------------------

bool EvMatrixX::Compare(const EvMatrixX& a, float epsilon) const {
  EV_ASSERT(numRows == a.numRows && numColumns == a.numColumns);
  for (int i = 0; i < numRows * numColumns; ++i)
    if (!(std::fabs(mat[i] - a.mat[i]) <= epsilon)) return false;
  return true;
}

bool EvMatrixX::IsIdentity(float epsilon) const {
  EV_ASSERT(numRows == numColumns);
  for (int i = 0; i < numRows; ++i)
    for (int j = 0; j < numColumns; ++j)
      if (!(std::fabs(E(i, j) - (i == j ? 1.0f : 0.0f)) <= epsilon)) return false;
  return true;
}

bool EvMatrixX::IsSymmetric(float epsilon) const {
  if (numRows != numColumns) return false;
  for (int i = 0; i < numRows; ++i)
    for (int j = 0; j < numColumns; ++j)
      if (!(std::fabs(E(i, j) - E(j, i)) <= epsilon)) return false;
  return true;
}

bool EvMatrixX::IsDiagonal(float epsilon) const {
  if (numRows != numColumns) return false;
  for (int i = 0; i < numRows; ++i)
    for (int j = 0; j < numColumns; ++j)
      if (i != j && E(i, j) > epsilon) return false;
  return true;
}

bool EvMatrixX::IsInvolution(float epsilon) const {
  if (numRows != numColumns) return false;
  for (int i = 0; i < numRows; ++i)
    for (int j = 0; j < numColumns; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < numColumns; ++k) sum += E(i, k) * E(k, j);
      if (!(std::fabs(sum - (i == j ? 1.0f : 0.0f)) <= epsilon)) return false;
    }
  return true;
}

bool EvMatrixX::IsInvolutionUnitColumns(float epsilon) const {
  if (!IsInvolution(epsilon)) return false;
  for (int c = 0; c < numColumns; ++c) {
    float sum = 0.0f;
    for (int k = 0; k < numRows; ++k) sum += E(k, c) * E(k, c);
    if (!(std::fabs(sum - 1.0f) <= epsilon)) return false;
  }
  return true;
}

namespace {

// T = M + M^T in scratch storage; the copy rewinds the matrix pool.
void SymmetricPart(const EvMatrixX& m, EvMatrixX& t) {
  const int n = m.GetNumRows();
  const float* a = m.ToFloatPtr();
  float* out = t.ToFloatPtr();
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) out[i * n + j] = a[i * n + j] + a[j * n + i];
  EvMatrixX::tempIndex = 0;
}

// One step of Gaussian elimination on the n x n block t: column k cleared
// below the pivot.
void EliminateBelow(float* t, int n, int k) {
  const double inv = 1.0 / t[k * n + k];
  for (int r = k + 1; r < n; ++r) {
    const float f = static_cast<float>(t[r * n + k] * inv);
    t[r * n + k] = 0.0f;
    for (int c = k + 1; c < n; ++c) t[r * n + c] -= f * t[k * n + c];
  }
}

}  // namespace

bool EvMatrixX::IsPositiveDefinite(float epsilon) const {
  if (numRows != numColumns) return false;
  const int n = numRows;
  ScratchMatrix s(n, n);
  float* t = s.m.mat;
  SymmetricPart(*this, s.m);
  for (int k = 0; k < n; ++k) {
    for (int i = k; i < n; ++i)
      if (!(t[i * n + i] > epsilon)) return false;
    EliminateBelow(t, n, k);
  }
  return true;
}

bool EvMatrixX::IsPositiveSemiDefinite(float epsilon) const {
  if (numRows != numColumns) return false;
  const int n = numRows;
  ScratchMatrix s(n, n);
  float* t = s.m.mat;
  SymmetricPart(*this, s.m);
  for (int k = 0; k < n; ++k) {
    for (int i = k; i < n; ++i) {
      const float d = t[i * n + i];
      if (d < -epsilon) return false;
      if (d <= epsilon)
        for (int j = k; j < n; ++j)
          if (std::fabs(t[i * n + j]) > epsilon || std::fabs(t[j * n + i]) > epsilon) return false;
    }
    if (t[k * n + k] > epsilon) EliminateBelow(t, n, k);
  }
  return true;
}

bool EvMatrixX::IsSymmetricPositiveDefinite(float epsilon) const {
  if (!IsSymmetric(epsilon)) return false;
  ScratchMatrix copy(numRows, numColumns);
  std::memcpy(copy.m.mat, mat, sizeof(float) * numRows * numColumns);
  tempIndex = 0;
  return copy.m.Cholesky_Factor();
}

bool EvMatrixX::IsSymmetricPositiveSemiDefinite(float epsilon) const {
  return IsSymmetric(epsilon) && IsPositiveSemiDefinite(epsilon);
}

bool EvMatrixX::IsPositiveDefiniteRecursive(float epsilon) const {
  if (numRows != numColumns) return false;
  if (E(0, 0) <= epsilon) return false;
  if (numRows == 1) return true;
  const int n = numRows - 1;
  ScratchMatrix minor(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) minor.m.E(i, j) = E(i + 1, j + 1);
  if (!minor.m.IsPositiveDefiniteRecursive(epsilon)) return false;
  ScratchMatrix schur(n, n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      schur.m.E(i - 1, j - 1) = E(i, j) - E(0, j) * (E(i, 0) / E(0, 0));
  return schur.m.IsPositiveDefiniteRecursive(epsilon);
}

// ---- eigenvector ordering ------------------------------------------------------------

namespace {

// Selection sort of the values by `before`, each swap made on the columns too.
template <class Before>
void SortWithColumns(EvMatrixX& m, EvVectorX& values, Before before) {
  const int n = m.GetNumRows();
  for (int i = 0; i < n; ++i) {
    int best = i;
    for (int j = i + 1; j < n; ++j)
      if (before(values[j], values[best])) best = j;
    if (best != i) {
      EvMath_SwapFloat(values[i], values[best]);
      m.SwapColumns(i, best);
    }
  }
}

}  // namespace

void EvMatrixX::SortIncreasing(EvVectorX& values) {
  SortWithColumns(*this, values, [](float a, float b) { return a < b; });
}

void EvMatrixX::SortDecreasing(EvVectorX& values) {
  SortWithColumns(*this, values, [](float a, float b) { return a > b; });
}

// ---- triangular and Gauss-Jordan inverses ------------------------------------------------

bool EvMatrixX::LowerTriangularInverse() {
  const int n = numRows;
  for (int i = 0; i < n; ++i) {
    if (E(i, i) == 0.0f) return false;
    const double d = 1.0 / E(i, i);
    E(i, i) = static_cast<float>(d);
    for (int j = 0; j < i; ++j) {
      double s = 0.0;
      for (int k = j; k < i; ++k) s -= static_cast<double>(E(i, k)) * E(k, j);
      E(i, j) = static_cast<float>(s * d);
    }
  }
  return true;
}

bool EvMatrixX::UpperTriangularInverse() {
  const int n = numRows;
  for (int i = n - 1; i >= 0; --i) {
    if (E(i, i) == 0.0f) return false;
    const double d = 1.0 / E(i, i);
    E(i, i) = static_cast<float>(d);
    for (int j = n - 1; j > i; --j) {
      double s = 0.0;
      for (int k = j; k > i; --k) s -= static_cast<double>(E(i, k)) * E(k, j);
      E(i, j) = static_cast<float>(s * d);
    }
  }
  return true;
}

bool EvMatrixX::Inverse_GaussJordan() {
  EV_ASSERT(numRows == numColumns);
  const int n = numRows;
  evm::ScratchInts columnIndex(n), rowIndex(n), used(n);
  for (int i = 0; i < n; ++i) used[i] = 0;
  for (int step = 0; step < n; ++step) {
    float max = 0.0f;
    int pivotRow = 0, pivotColumn = 0;
    for (int j = 0; j < n; ++j) {
      if (used[j]) continue;
      for (int k = 0; k < n; ++k) {
        if (used[k]) continue;
        const float a = std::fabs(E(j, k));
        if (a > max) {
          max = a;
          pivotRow = j;
          pivotColumn = k;
        }
      }
    }
    if (max == 0.0f) return false;
    used[pivotColumn] = 1;
    if (pivotRow != pivotColumn) SwapRows(pivotRow, pivotColumn);
    rowIndex[step] = pivotRow;
    columnIndex[step] = pivotColumn;
    const int c = pivotColumn;
    const float p = static_cast<float>(1.0 / E(c, c));
    E(c, c) = 1.0f;
    for (int k = 0; k < n; ++k) E(c, k) = static_cast<float>(static_cast<double>(E(c, k)) * p);
    for (int l = 0; l < n; ++l) {
      if (l == c) continue;
      const double f = E(l, c);
      E(l, c) = 0.0f;
      for (int k = 0; k < n; ++k) E(l, k) = static_cast<float>(E(l, k) - f * E(c, k));
    }
  }
  for (int step = n - 1; step >= 0; --step)
    if (rowIndex[step] != columnIndex[step]) SwapColumns(rowIndex[step], columnIndex[step]);
  return true;
}

bool EvMatrixX::Inverse_UpdateRankOne(const EvVectorX& v, const EvVectorX& w, float alpha) {
  EV_ASSERT(numRows == numColumns);
  EV_ASSERT(v.GetSize() >= numColumns);
  EV_ASSERT(w.GetSize() >= numRows);
  const int n = numRows;
  // y = M v and z = M^T w, kept in double with the products formed from them.
  evm::Scratch ys(2 * n), zs(2 * n);
  double* y = reinterpret_cast<double*>(ys.Get());
  double* z = reinterpret_cast<double*>(zs.Get());
  for (int i = 0; i < n; ++i) {
    double sy = 0.0, sz = 0.0;
    for (int j = 0; j < n; ++j) {
      sy += static_cast<double>(E(i, j)) * v.p[j];
      sz += static_cast<double>(E(j, i)) * w.p[j];
    }
    y[i] = sy;
    z[i] = sz;
  }
  double dot = 0.0;
  for (int i = 0; i < n; ++i) dot += w.p[i] * y[i];
  const double beta = 1.0 + alpha * dot;
  if (beta == 0.0) return false;
  const double f = alpha / beta;
  for (int i = 0; i < n; ++i) {
    const double yf = y[i] * f;
    for (int j = 0; j < n; ++j) E(i, j) = static_cast<float>(E(i, j) - yf * z[j]);
  }
  return true;
}

bool EvMatrixX::Inverse_UpdateRowColumn(const EvVectorX& v, const EvVectorX& w, int r) {
  EV_ASSERT(numRows == numColumns);
  EV_ASSERT(v.GetSize() >= numColumns);
  EV_ASSERT(w.GetSize() >= numRows);
  EV_ASSERT(r >= 0 && r < numRows && r < numColumns);
  EV_ASSERT(w[r] == 0.0f);
  const int n = numRows > numColumns ? numRows : numColumns;
  ScratchVector e(n);
  e.v.Zero();
  e.v.p[r] = 1.0f;
  if (!Inverse_UpdateRankOne(v, e.v, 1.0f)) return false;
  return Inverse_UpdateRankOne(e.v, w, 1.0f);
}

bool EvMatrixX::Inverse_UpdateIncrement(const EvVectorX& v, const EvVectorX& w) {
  EV_ASSERT(numRows == numColumns);
  EV_ASSERT(v.GetSize() >= numRows+1);
  EV_ASSERT(w.GetSize() >= numColumns+1);
  // The row-and-column update at r = n checks this; nothing has changed yet.
  const int r = numRows;
  EV_ASSERT(w[r] == 0.0f);
  const int n = numRows;
  ChangeSize(n + 1, n + 1, true);
  E(n, n) = 1.0f;
  ScratchVector copy(v.GetSize());
  std::memcpy(copy.v.p, v.p, sizeof(float) * v.GetSize());
  copy.v.p[n] -= 1.0f;
  return Inverse_UpdateRowColumn(copy.v, w, n);
}

bool EvMatrixX::Inverse_UpdateDecrement(const EvVectorX& v, const EvVectorX& w, int r) {
  EV_ASSERT(numRows == numColumns);
  EV_ASSERT(v.GetSize() >= numRows);
  EV_ASSERT(w.GetSize() >= numColumns);
  EV_ASSERT(r >= 0 && r < numRows && r < numColumns);
  ScratchVector y(v.GetSize()), z(w.GetSize());
  y.v = -v;
  z.v = -w;
  y.v[r] += 1.0f;
  z.v[r] = 0.0f;
  if (!Inverse_UpdateRowColumn(y.v, z.v, r)) return false;
  RemoveRowColumn(r);
  return true;
}

// ---- direct updates ---------------------------------------------------------------------------

void EvMatrixX::UpdateRankOne(const EvVectorX& v, const EvVectorX& w, float alpha) {
  EV_ASSERT(v.GetSize() >= numRows);
  EV_ASSERT(w.GetSize() >= numColumns);
  for (int i = 0; i < numRows; ++i) {
    const float s = alpha * v.p[i];
    for (int j = 0; j < numColumns; ++j) E(i, j) += w.p[j] * s;
  }
}

void EvMatrixX::UpdateRankOneSymmetric(const EvVectorX& v, float alpha) {
  EV_ASSERT(numRows == numColumns);
  EV_ASSERT(v.GetSize() >= numRows);
  for (int i = 0; i < numRows; ++i) {
    const float s = alpha * v.p[i];
    for (int j = 0; j < numColumns; ++j) E(i, j) += v.p[j] * s;
  }
}

void EvMatrixX::UpdateRowColumn(const EvVectorX& v, const EvVectorX& w, int r) {
  EV_ASSERT(w[r] == 0.0f);
  EV_ASSERT(v.GetSize() >= numColumns);
  EV_ASSERT(w.GetSize() >= numRows);
  for (int i = 0; i < numRows; ++i) E(i, r) += v.p[i];
  for (int j = 0; j < numColumns; ++j) E(r, j) += w.p[j];
}

void EvMatrixX::UpdateRowColumnSymmetric(const EvVectorX& v, int r) {
  EV_ASSERT(numRows == numColumns);
  EV_ASSERT(v.GetSize() >= numRows);
  for (int i = 0; i < numRows; ++i) {
    if (i == r) continue;
    E(i, r) += v.p[i];
    E(r, i) += v.p[i];
  }
  E(r, r) += v.p[r];
}

void EvMatrixX::UpdateIncrement(const EvVectorX& v, const EvVectorX& w) {
  EV_ASSERT(numRows == numColumns);
  EV_ASSERT(v.GetSize() >= numRows+1);
  EV_ASSERT(w.GetSize() >= numColumns+1);
  const int n = numRows;
  ChangeSize(n + 1, n + 1, false);
  for (int i = 0; i <= n; ++i) E(i, n) = v.p[i];
  for (int j = 0; j < n; ++j) E(n, j) = w.p[j];
}

void EvMatrixX::UpdateIncrementSymmetric(const EvVectorX& v) {
  EV_ASSERT(numRows == numColumns);
  EV_ASSERT(v.GetSize() >= numRows+1);
  const int n = numRows;
  ChangeSize(n + 1, n + 1, false);
  for (int i = 0; i < n; ++i) E(i, n) = v.p[i];
  for (int j = 0; j <= n; ++j) E(n, j) = v.p[j];
}
