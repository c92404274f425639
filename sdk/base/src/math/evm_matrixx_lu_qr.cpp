// LU and QR factorisations of variable-size matrices, with their solves,
// inverses and updates.
#include <cmath>
#include <cstring>

#include "base/core/ev_assert.h"
#include "base/math/evm_matrix.h"
#include "evm_internal.h"

using evm::ScratchMatrix;
using evm::ScratchVector;

// ---- LU --------------------------------------------------------------------------

namespace {

// row[k] -= f * pivot[k] for k in [0, n). Written out four lanes at a time,
// since the compiler's cost model at -O2 leaves the plain loop scalar; each
// element is still the one multiply and one subtraction of the plain loop.
inline void SubtractScaledRow(float* __restrict row, const float* __restrict pivot, float f, int n) {
  typedef float Lanes __attribute__((vector_size(16)));
  const Lanes fv = {f, f, f, f};
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    Lanes r0, r1, p0, p1;
    std::memcpy(&r0, row + k, 16);
    std::memcpy(&r1, row + k + 4, 16);
    std::memcpy(&p0, pivot + k, 16);
    std::memcpy(&p1, pivot + k + 4, 16);
    r0 -= fv * p0;
    r1 -= fv * p1;
    std::memcpy(row + k, &r0, 16);
    std::memcpy(row + k + 4, &r1, 16);
  }
  for (; k + 4 <= n; k += 4) {
    Lanes r, p;
    std::memcpy(&r, row + k, 16);
    std::memcpy(&p, pivot + k, 16);
    r -= fv * p;
    std::memcpy(row + k, &r, 16);
  }
  for (; k < n; ++k) row[k] -= f * pivot[k];
}

}  // namespace

bool EvMatrixX::LU_Factor(int* index, float* det) {
  if (index)
    for (int i = 0; i < numRows; ++i) index[i] = i;
  double sign = 1.0;
  const int m = numRows < numColumns ? numRows : numColumns;
  for (int i = 0; i < m; ++i) {
    int p = i;
    float s = std::fabs(E(i, i));
    if (index) {
      // Partial pivoting only when the caller keeps the permutation.
      for (int j = i + 1; j < numRows; ++j) {
        const float a = std::fabs(E(j, i));
        if (a > s) {
          p = j;
          s = a;
        }
      }
    }
    if (s == 0.0f) return false;
    if (p != i) {
      sign = -sign;
      EvMath_SwapInt(index[i], index[p]);
      SwapRows(i, p);
    }
    const double d = 1.0 / E(i, i);
    for (int j = i + 1; j < numRows; ++j) E(j, i) = static_cast<float>(E(j, i) * d);
    if (i < m - 1) {
      const float* pivotRow = mat + i * numColumns;
      for (int j = i + 1; j < numRows; ++j) {
        float* row = mat + j * numColumns;
        SubtractScaledRow(row + i + 1, pivotRow + i + 1, row[i], numColumns - i - 1);
      }
    }
  }
  if (det) {
    double product = sign;
    for (int i = 0; i < m; ++i) product *= E(i, i);
    *det = static_cast<float>(product);
  }
  return true;
}

bool EvMatrixX::LU_UpdateRankOne(const EvVectorX& v, const EvVectorX& w, float alpha,
                                 int* index) {
  EV_ASSERT(v.GetSize() >= numColumns);
  EV_ASSERT(w.GetSize() >= numRows);
  // The size checks allow a non-square matrix to pass vectors shorter than its
  // longer side: the missing entries count as zero instead of being read
  // beyond the vector.
  ScratchVector y(numRows), z(numColumns);
  for (int i = 0; i < numRows; ++i) {
    const int k = index ? index[i] : i;
    y.v.p[i] = k < v.GetSize() ? alpha * v.p[k] : 0.0f;
  }
  for (int j = 0; j < numColumns; ++j) z.v.p[j] = j < w.GetSize() ? w.p[j] : 0.0f;
  const int m = numRows < numColumns ? numRows : numColumns;
  for (int i = 0; i < m; ++i) {
    const float diag = E(i, i) + y.v.p[i] * z.v.p[i];
    if (diag == 0.0f) return false;
    const double beta = z.v.p[i] / static_cast<double>(diag);
    E(i, i) = diag;
    for (int j = i + 1; j < numColumns; ++j) {
      const float d = E(i, j) + y.v.p[i] * z.v.p[j];
      z.v.p[j] = static_cast<float>(z.v.p[j] - beta * d);
      E(i, j) = d;
    }
    for (int j = i + 1; j < numRows; ++j) {
      const float d = E(j, i);
      y.v.p[j] -= y.v.p[i] * d;
      E(j, i) = static_cast<float>(d + beta * y.v.p[j]);
    }
  }
  return true;
}

bool EvMatrixX::LU_UpdateRowColumn(const EvVectorX& v, const EvVectorX& w, int r, int* index) {
  EV_ASSERT(v.GetSize() >= numColumns);
  EV_ASSERT(w.GetSize() >= numRows);
  EV_ASSERT(r >= 0 && r < numColumns && r < numRows);
  EV_ASSERT(w[r] == 0.0f);
  const int n = numRows > numColumns ? numRows : numColumns;
  const int m = numRows < numColumns ? numRows : numColumns;
  ScratchVector y0(n), y1(n), z0(n), z1(n);
  y0.v.Zero();
  y1.v.Zero();
  z0.v.Zero();
  z1.v.Zero();
  // Entries beyond a short vector count as zero (see LU_UpdateRankOne).
  for (int i = 0; i < numRows; ++i) {
    const int k = index ? index[i] : i;
    y0.v.p[i] = k < v.GetSize() ? v.p[k] : 0.0f;
  }
  int c = r;
  if (index) {
    for (int i = 0; i < numRows; ++i)
      if (index[i] == r) {
        c = i;
        break;
      }
  }
  y1.v.p[c] = 1.0f;
  z0.v.p[r] = 1.0f;
  for (int j = 0; j < numColumns; ++j) z1.v.p[j] = j < w.GetSize() ? w.p[j] : 0.0f;
  float* Y0 = y0.v.p;
  float* Y1 = y1.v.p;
  float* Z0 = z0.v.p;
  float* Z1 = z1.v.p;
  // Phase 1: before both unit positions only the plain row and column change.
  const int first = r < c ? r : c;
  for (int i = 0; i < first; ++i) {
    const float g = Y0[i];
    const double h = Z1[i] / static_cast<double>(E(i, i));
    E(i, r) += g;
    for (int j = i + 1; j < numColumns; ++j) Z1[j] = static_cast<float>(Z1[j] - E(i, j) * h);
    for (int j = i + 1; j < numRows; ++j) Y0[j] -= g * E(j, i);
    E(c, i) = static_cast<float>(E(c, i) + h);
  }
  // Phase 2: the two rank-one updates swept together.
  for (int i = first; i < m; ++i) {
    const float d1 = E(i, i) + Y0[i] * Z0[i];
    if (d1 == 0.0f) return false;
    const float d2 = d1 + Y1[i] * Z1[i];
    if (d2 == 0.0f) return false;
    const double b0 = Z0[i] / static_cast<double>(d1);
    const double b1 = Z1[i] / static_cast<double>(d2);
    E(i, i) = d2;
    for (int j = i + 1; j < numColumns; ++j) {
      const float k = E(i, j) + Y0[i] * Z0[j];
      Z0[j] = static_cast<float>(Z0[j] - k * b0);
      const float l = k + Y1[i] * Z1[j];
      Z1[j] = static_cast<float>(Z1[j] - b1 * l);
      E(i, j) = l;
    }
    for (int j = i + 1; j < numRows; ++j) {
      const float h = E(j, i);
      Y0[j] -= Y0[i] * h;
      const float k = static_cast<float>(h + b0 * Y0[j]);
      Y1[j] -= Y1[i] * k;
      E(j, i) = static_cast<float>(k + b1 * Y1[j]);
    }
  }
  return true;
}

bool EvMatrixX::LU_UpdateIncrement(const EvVectorX& v, const EvVectorX& w, int* index) {
  EV_ASSERT(numRows == numColumns);
  EV_ASSERT(v.GetSize() >= numRows+1);
  EV_ASSERT(w.GetSize() >= numColumns+1);
  const int n = numRows;
  ChangeSize(n + 1, n + 1, true);
  for (int i = 0; i < n; ++i) {
    double s = w.p[i];
    for (int j = 0; j < i; ++j) s -= static_cast<double>(E(n, j)) * E(j, i);
    E(n, i) = static_cast<float>(s / E(i, i));
  }
  if (index) index[n] = n;
  for (int i = 0; i <= n; ++i) {
    double s = v.p[index ? index[i] : i];
    for (int j = 0; j < i; ++j) s -= static_cast<double>(E(i, j)) * E(j, n);
    E(i, n) = static_cast<float>(s);
  }
  return true;
}

bool EvMatrixX::LU_UpdateDecrement(const EvVectorX& v, const EvVectorX& w, const EvVectorX& u,
                                   int r, int* index) {
  EV_ASSERT(numRows == numColumns);
  EV_ASSERT(v.GetSize() >= numColumns);
  EV_ASSERT(w.GetSize() >= numRows);
  EV_ASSERT(r >= 0 && r < numRows && r < numColumns);
  const int n = numRows;
  if (!index) {
    ScratchVector y(v.GetSize()), z(w.GetSize());
    y.v = -v;
    z.v = -w;
    y.v[r] += 1.0f;
    z.v[r] = 0.0f;
    if (!LU_UpdateRowColumn(y.v, z.v, r, nullptr)) return false;
  } else {
    int p = 0;
    for (int i = 0; i < n; ++i)
      if (index[i] == r) {
        p = i;
        break;
      }
    ScratchVector y(v.GetSize()), z(u.GetSize());
    y.v = -v;
    z.v = -u;
    if (r != p) {
      EvMath_SwapFloat(y.v[index[p]], y.v[index[r]]);
      EvMath_SwapInt(index[r], index[p]);
    }
    y.v[r] += 1.0f;
    z.v[r] = 0.0f;
    if (!LU_UpdateRowColumn(y.v, z.v, r, index)) return false;
    if (r != p) {
      // Factor row p still holds row r of the matrix: move it to its own row.
      ScratchVector e(y.v.GetSize()), d(u.GetSize());
      e.v.Zero();
      e.v[index[p]] = 1.0f;
      d.v = u - w;
      if (!LU_UpdateRankOne(e.v, d.v, 1.0f, index)) return false;
    }
    for (int i = r; i < n - 1; ++i) index[i] = index[i + 1];
    for (int i = 0; i < n - 1; ++i)
      if (index[i] > r) index[i]--;
  }
  RemoveRowColumn(r);
  return true;
}

void EvMatrixX::LU_Solve(EvVectorX& x, const EvVectorX& b, const int* index) const {
  EV_ASSERT(x.GetSize() == numColumns && b.GetSize() == numRows);
  const int n = numRows;
  for (int i = 0; i < n; ++i) {
    double s = b.p[index ? index[i] : i];
    for (int j = 0; j < i; ++j) s -= static_cast<double>(E(i, j)) * x.p[j];
    x.p[i] = static_cast<float>(s);
  }
  for (int i = n - 1; i >= 0; --i) {
    double s = x.p[i];
    for (int j = i + 1; j < n; ++j) s -= static_cast<double>(E(i, j)) * x.p[j];
    x.p[i] = static_cast<float>(s / E(i, i));
  }
}

void EvMatrixX::LU_Inverse(EvMatrixX& inv, const int* index) const {
  EV_ASSERT(numRows == numColumns);
  const int n = numRows;
  inv.SetSize(n, n);
  evm::InverseByColumns(inv, n, [&](EvVectorX& x, const EvVectorX& b) { LU_Solve(x, b, index); });
}

void EvMatrixX::LU_Unpack(EvMatrixX& L, EvMatrixX& U) const {
  L.Zero(numRows, numColumns);
  U.Zero(numRows, numColumns);
  for (int i = 0; i < numRows; ++i)
    for (int j = 0; j < numColumns; ++j) {
      if (i > j)
        L.E(i, j) = E(i, j);
      else
        U.E(i, j) = E(i, j);
      if (i == j) L.E(i, j) = 1.0f;
    }
}

void EvMatrixX::LU_Reconstruct(EvMatrixX& m, const int* index) const {
  m.SetSize(numRows, numColumns);
  const int mm = numRows < numColumns ? numRows : numColumns;
  for (int i = 0; i < numRows; ++i) {
    const int target = index ? index[i] : i;
    for (int c = 0; c < numColumns; ++c) {
      const int last = (i < c ? i : c) < mm - 1 ? (i < c ? i : c) : mm - 1;
      double s = 0.0;
      for (int k = 0; k <= last; ++k) {
        const double l = k == i ? 1.0 : E(i, k);
        s += l * E(k, c);
      }
      m.E(target, c) = static_cast<float>(s);
    }
  }
}

// ---- QR ---------------------------------------------------------------------------

bool EvMatrixX::QR_Factor(EvVectorX& c, EvVectorX& d) {
  EV_ASSERT(numRows == numColumns);
  EV_ASSERT(c.GetSize() >= numRows && d.GetSize() >= numRows);
  const int n = numRows;
  bool singular = false;
  for (int k = 0; k < n - 1; ++k) {
    float scale = 0.0f;
    for (int i = k; i < n; ++i) {
      const float a = std::fabs(E(i, k));
      if (a > scale) scale = a;
    }
    if (scale == 0.0f) {
      singular = true;
      c.p[k] = d.p[k] = 0.0f;
      continue;
    }
    const double rs = 1.0 / scale;
    double sum = 0.0;
    for (int i = k; i < n; ++i) {
      E(i, k) = static_cast<float>(E(i, k) * rs);
      sum += static_cast<double>(E(i, k)) * E(i, k);
    }
    float sigma = std::sqrt(static_cast<float>(sum));
    if (E(k, k) < 0.0f) sigma = -sigma;
    E(k, k) += sigma;
    c.p[k] = sigma * E(k, k);
    d.p[k] = -scale * sigma;
    for (int j = k + 1; j < n; ++j) {
      double s = 0.0;
      for (int i = k; i < n; ++i) s += static_cast<double>(E(i, k)) * E(i, j);
      const double t = s / c.p[k];
      for (int i = k; i < n; ++i) E(i, j) = static_cast<float>(E(i, j) - t * E(i, k));
    }
  }
  d.p[n - 1] = E(n - 1, n - 1);
  return !singular && d.p[n - 1] != 0.0f;
}

void EvMatrixX::QR_Solve(EvVectorX& x, const EvVectorX& b, const EvVectorX& c,
                         const EvVectorX& d) const {
  EV_ASSERT(numRows == numColumns);
  EV_ASSERT(x.GetSize() >= numRows && b.GetSize() >= numRows);
  EV_ASSERT(c.GetSize() >= numRows && d.GetSize() >= numRows);
  const int n = numRows;
  for (int i = 0; i < n; ++i) x.p[i] = b.p[i];
  for (int j = 0; j < n - 1; ++j) {
    // Skipped reflections of zero columns.
    if (c.p[j] == 0.0f) continue;
    double s = 0.0;
    for (int i = j; i < n; ++i) s += static_cast<double>(E(i, j)) * x.p[i];
    const double t = s / c.p[j];
    for (int i = j; i < n; ++i) x.p[i] = static_cast<float>(x.p[i] - t * E(i, j));
  }
  for (int i = n - 1; i >= 0; --i) {
    double s = x.p[i];
    for (int j = i + 1; j < n; ++j) s -= static_cast<double>(E(i, j)) * x.p[j];
    x.p[i] = static_cast<float>(s / d.p[i]);
  }
}

void EvMatrixX::QR_Solve(EvVectorX& x, const EvVectorX& b, const EvMatrixX& R) const {
  EV_ASSERT(numRows == numColumns);
  const int n = numRows;
  TransposeMultiply(x, b);
  for (int i = n - 1; i >= 0; --i) {
    double s = x.p[i];
    for (int j = i + 1; j < n; ++j) s -= static_cast<double>(R.E(i, j)) * x.p[j];
    x.p[i] = static_cast<float>(s / R.E(i, i));
  }
}

void EvMatrixX::QR_Inverse(EvMatrixX& inv, const EvVectorX& c, const EvVectorX& d) const {
  EV_ASSERT(numRows == numColumns);
  const int n = numRows;
  inv.SetSize(n, n);
  evm::InverseByColumns(inv, n, [&](EvVectorX& x, const EvVectorX& b) { QR_Solve(x, b, c, d); });
}

void EvMatrixX::QR_Unpack(EvMatrixX& Q, EvMatrixX& R, const EvVectorX& c,
                          const EvVectorX& d) const {
  const int n = numRows;
  Q.Identity(numRows, numColumns);
  for (int i = 0; i < n - 1; ++i) {
    if (c.p[i] == 0.0f) continue;
    for (int j = 0; j < n; ++j) {
      double s = 0.0;
      for (int k = i; k < n; ++k) s += static_cast<double>(Q.E(j, k)) * E(k, i);
      const double q = s / c.p[i];
      for (int k = i; k < n; ++k) Q.E(j, k) = static_cast<float>(Q.E(j, k) - E(k, i) * q);
    }
  }
  R.Zero(n, n);
  for (int i = 0; i < n; ++i) {
    R.E(i, i) = d.p[i];
    for (int j = i + 1; j < n; ++j) R.E(i, j) = E(i, j);
  }
}

void EvMatrixX::QR_Reconstruct(EvMatrixX& m, const EvVectorX& c, const EvVectorX& d) const {
  EvMatrixX Q, R;
  QR_Unpack(Q, R, c, d);
  m.SetSize(numRows, numColumns);
  Q.Multiply(m, R);
}

void EvMatrixX::QR_ApplyRotation(EvMatrixX& R, int i, float a, float b) {
  float rc, rs;
  if (a == 0.0f) {
    rc = 0.0f;
    rs = b >= 0.0f ? 1.0f : -1.0f;
  } else if (std::fabs(a) > std::fabs(b)) {
    const double f = b / static_cast<double>(a);
    double c = 1.0 / std::sqrt(1.0 + f * f);
    if (a < 0.0f) c = -c;
    rc = static_cast<float>(c);
    rs = static_cast<float>(f * c);
  } else {
    const double f = a / static_cast<double>(b);
    double s = 1.0 / std::sqrt(1.0 + f * f);
    if (b < 0.0f) s = -s;
    rs = static_cast<float>(s);
    rc = static_cast<float>(f * s);
  }
  const int n = R.numColumns;
  for (int j = i; j < n; ++j) {
    const float y = R.E(i, j), z = R.E(i + 1, j);
    R.E(i, j) = rc * y - rs * z;
    R.E(i + 1, j) = rs * y + rc * z;
  }
  for (int j = 0; j < numRows; ++j) {
    const float y = E(j, i), z = E(j, i + 1);
    E(j, i) = rc * y - rs * z;
    E(j, i + 1) = rs * y + rc * z;
  }
}

bool EvMatrixX::QR_UpdateRankOne(EvMatrixX& R, const EvVectorX& v, const EvVectorX& w,
                                 float alpha) {
  EV_ASSERT(v.GetSize() >= numColumns);
  EV_ASSERT(w.GetSize() >= numRows);
  const int n = numColumns;
  ScratchVector u(n);
  TransposeMultiply(u.v, v);
  u.v *= alpha;
  float* U = u.v.p;
  int k = 0;
  for (int i = n - 1; i >= 1; --i)
    if (U[i] != 0.0f) {
      k = i;
      break;
    }
  for (int i = k - 1; i >= 0; --i) {
    QR_ApplyRotation(R, i, U[i], -U[i + 1]);
    const double a = U[i], b = U[i + 1];
    if (a == 0.0)
      U[i] = static_cast<float>(std::fabs(b));
    else if (std::fabs(a) > std::fabs(b))
      U[i] = static_cast<float>(std::fabs(a) * std::sqrt(1.0 + (b / a) * (b / a)));
    else
      U[i] = static_cast<float>(std::fabs(b) * std::sqrt(1.0 + (a / b) * (a / b)));
  }
  for (int j = 0; j < R.numColumns; ++j) R.E(0, j) += U[0] * w.p[j];
  for (int i = 0; i < k; ++i) QR_ApplyRotation(R, i, -R.E(i, i), R.E(i + 1, i));
  return true;
}

bool EvMatrixX::QR_UpdateRowColumn(EvMatrixX& R, const EvVectorX& v, const EvVectorX& w, int r) {
  EV_ASSERT(v.GetSize() >= numColumns);
  EV_ASSERT(w.GetSize() >= numRows);
  EV_ASSERT(r >= 0 && r < numRows && r < numColumns);
  EV_ASSERT(w[r] == 0.0f);
  const int n = numRows > numColumns ? numRows : numColumns;
  ScratchVector e(n);
  e.v.Zero();
  e.v.p[r] = 1.0f;
  const bool first = QR_UpdateRankOne(R, v, e.v, 1.0f);
  const bool second = QR_UpdateRankOne(R, e.v, w, 1.0f);
  return first && second;
}

bool EvMatrixX::QR_UpdateIncrement(EvMatrixX& R, const EvVectorX& v, const EvVectorX& w) {
  EV_ASSERT(numRows == numColumns);
  EV_ASSERT(v.GetSize() >= numRows+1);
  EV_ASSERT(w.GetSize() >= numColumns+1);
  const int r = numRows;
  EV_ASSERT(w[r] == 0.0f);
  const int n = numRows;
  ChangeSize(n + 1, n + 1, true);
  E(n, n) = 1.0f;
  R.ChangeSize(n + 1, n + 1, true);
  R.E(n, n) = 1.0f;
  ScratchVector copy(v.GetSize());
  std::memcpy(copy.v.p, v.p, sizeof(float) * v.GetSize());
  copy.v.p[n] -= 1.0f;
  return QR_UpdateRowColumn(R, copy.v, w, n);
}

bool EvMatrixX::QR_UpdateDecrement(EvMatrixX& R, const EvVectorX& v, const EvVectorX& w, int r) {
  EV_ASSERT(numRows == numColumns);
  EV_ASSERT(v.GetSize() >= numRows);
  EV_ASSERT(w.GetSize() >= numColumns);
  EV_ASSERT(r >= 0 && r < numRows && r < numColumns);
  ScratchVector y(v.GetSize()), z(w.GetSize());
  y.v = -v;
  z.v = -w;
  y.v[r] += 1.0f;
  z.v[r] = 0.0f;
  if (!QR_UpdateRowColumn(R, y.v, z.v, r)) return false;
  RemoveRowColumn(r);
  R.RemoveRowColumn(r);
  return true;
}
