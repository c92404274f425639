// Singular value decomposition, Cholesky and LDLT factorisations of
// variable-size matrices, and tri-diagonal systems.
#include <cmath>
#include <cstring>

#include "base/core/ev_assert.h"
#include "base/math/ev_math.h"
#include "base/math/evm_matrix.h"
#include "evm_internal.h"

using evm::ScratchVector;

namespace {

// Below this a singular value counts as zero (the single-precision epsilon).
const float kSvdZero = 1.1920929e-07f;

// A value is negligible against the running norm when adding it changes nothing.
inline bool Negligible(float anorm, float x) {
  return static_cast<double>(anorm) + std::fabs(static_cast<double>(x)) ==
         static_cast<double>(anorm);
}

}  // namespace

// ---- SVD --------------------------------------------------------------------

void EvMatrixX::SVD_Bidiagonalize(EvVectorX& w, EvVectorX& rv1, float& anorm) {
  const int m = numRows, n = numColumns;
  float g = 0.0f, scale = 0.0f;
  anorm = 0.0f;
  for (int i = 0; i < n; ++i) {
    const int l = i + 1;
    rv1.p[i] = scale * g;
    g = scale = 0.0f;
    double s = 0.0;
    if (i < m) {
      for (int k = i; k < m; ++k) scale += std::fabs(E(k, i));
      if (scale != 0.0f) {
        for (int k = i; k < m; ++k) {
          E(k, i) /= scale;
          s += static_cast<double>(E(k, i)) * E(k, i);
        }
        const float f = E(i, i);
        const float root = std::sqrt(static_cast<float>(s));
        g = f < 0.0f ? root : -root;
        const double h = static_cast<double>(f) * g - s;
        E(i, i) = f - g;
        if (i != n - 1) {
          for (int j = l; j < n; ++j) {
            double t = 0.0;
            for (int k = i; k < m; ++k) t += static_cast<double>(E(k, i)) * E(k, j);
            const double f2 = t / h;
            for (int k = i; k < m; ++k) E(k, j) = static_cast<float>(E(k, j) + f2 * E(k, i));
          }
        }
        for (int k = i; k < m; ++k) E(k, i) *= scale;
      }
    }
    w.p[i] = scale * g;
    g = scale = 0.0f;
    s = 0.0;
    if (i < m && i != n - 1) {
      for (int k = l; k < n; ++k) scale += std::fabs(E(i, k));
      if (scale != 0.0f) {
        for (int k = l; k < n; ++k) {
          E(i, k) /= scale;
          s += static_cast<double>(E(i, k)) * E(i, k);
        }
        const float f = E(i, l);
        const float root = std::sqrt(static_cast<float>(s));
        g = f < 0.0f ? root : -root;
        const double h = static_cast<double>(f) * g - s;
        E(i, l) = f - g;
        for (int k = l; k < n; ++k) rv1.p[k] = static_cast<float>(E(i, k) / h);
        if (i != m - 1) {
          for (int j = l; j < m; ++j) {
            double t = 0.0;
            for (int k = l; k < n; ++k) t += static_cast<double>(E(j, k)) * E(i, k);
            for (int k = l; k < n; ++k) E(j, k) = static_cast<float>(E(j, k) + t * rv1.p[k]);
          }
        }
        for (int k = l; k < n; ++k) E(i, k) *= scale;
      }
    }
    const float norm = std::fabs(w.p[i]) + std::fabs(rv1.p[i]);
    if (norm > anorm) anorm = norm;
  }
}

void EvMatrixX::SVD_Accumulate(EvVectorX& w, EvMatrixX& V, EvVectorX& rv1) {
  const int m = numRows, n = numColumns;
  float g = 0.0f;
  for (int i = n - 1; i >= 0; --i) {
    const int l = i + 1;
    if (i < n - 1) {
      if (g != 0.0f) {
        for (int j = l; j < n; ++j) V.E(j, i) = (E(i, j) / E(i, l)) / g;
        for (int j = l; j < n; ++j) {
          double t = 0.0;
          for (int k = l; k < n; ++k) t += static_cast<double>(E(i, k)) * V.E(k, j);
          for (int k = l; k < n; ++k) V.E(k, j) = static_cast<float>(V.E(k, j) + t * V.E(k, i));
        }
      }
      for (int j = l; j < n; ++j) V.E(i, j) = V.E(j, i) = 0.0f;
    }
    V.E(i, i) = 1.0f;
    g = rv1.p[i];
  }
  for (int i = n - 1; i >= 0; --i) {
    const int l = i + 1;
    g = w.p[i];
    for (int j = l; j < n; ++j) E(i, j) = 0.0f;
    if (g == 0.0f) {
      for (int j = i; j < m; ++j) E(j, i) = 0.0f;
    } else {
      const double gi = 1.0 / g;
      if (i != n - 1) {
        for (int j = l; j < n; ++j) {
          double t = 0.0;
          for (int k = l; k < m; ++k) t += static_cast<double>(E(k, i)) * E(k, j);
          const double f = (t / E(i, i)) * gi;
          for (int k = i; k < m; ++k) E(k, j) = static_cast<float>(E(k, j) + f * E(k, i));
        }
      }
      for (int j = i; j < m; ++j) E(j, i) = static_cast<float>(E(j, i) * gi);
    }
    E(i, i) += 1.0f;
  }
}

bool EvMatrixX::SVD_Factor(EvVectorX& w, EvMatrixX& V) {
  if (numRows < numColumns) return false;
  const int m = numRows, n = numColumns;
  ScratchVector rv1(n);
  rv1.v.Zero();
  w.Zero(n);
  V.Zero(n, n);
  float anorm = 0.0f;
  SVD_Bidiagonalize(w, rv1.v, anorm);
  SVD_Accumulate(w, V, rv1.v);
  float* W = w.p;
  float* R = rv1.v.p;
  // Rotates columns a and b of a matrix: (y, z) -> (y c + z s, z c - y s).
  auto rotate = [](EvMatrixX& M, int rows, int a, int b, float c, float s) {
    for (int j = 0; j < rows; ++j) {
      const float y = M.E(j, a), z = M.E(j, b);
      M.E(j, a) = y * c + z * s;
      M.E(j, b) = z * c - y * s;
    }
  };
  for (int k = n - 1; k >= 0; --k) {
    for (int its = 1;; ++its) {
      bool cancel = true;
      int l = k;
      for (; l >= 0; --l) {
        if (Negligible(anorm, R[l])) {
          cancel = false;
          break;
        }
        // rv1[0] is always 0, so l - 1 is never read below 0.
        if (Negligible(anorm, W[l - 1])) break;
      }
      if (cancel) {
        // A negligible diagonal element: chase the superdiagonal element of
        // its row out with rotations from the left. Each rotation moves part
        // of the next superdiagonal element into the fill-in, so the element
        // itself is scaled by the previous cosine; once the fill-in is
        // negligible the chase is over.
        float c = 0.0f, s = 1.0f;
        for (int i = l; i <= k; ++i) {
          const float f = s * R[i];
          R[i] = c * R[i];
          if (Negligible(anorm, f)) break;
          const float g = W[i];
          const float h = EvMath_Pythag(f, g);
          W[i] = h;
          c = g / h;
          s = -f / h;
          rotate(*this, m, l - 1, i, c, s);
        }
      }
      float z = W[k];
      if (l == k) {
        if (z < 0.0f) {
          W[k] = -z;
          for (int j = 0; j < n; ++j) V.E(j, k) = -V.E(j, k);
        }
        break;
      }
      if (its == 30) return false;
      float x = W[l];
      float y = W[k - 1];
      float g = R[k - 1];
      float h = R[k];
      float f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0f * h * y);
      g = EvMath_Pythag(f, 1.0f);
      f = ((x - z) * (x + z) + h * ((y / (f + (f >= 0.0f ? g : -g))) - h)) / x;
      float c = 1.0f, s = 1.0f;
      for (int j = l; j < k; ++j) {
        const int i = j + 1;
        g = R[i];
        y = W[i];
        h = s * g;
        g = c * g;
        z = EvMath_Pythag(f, h);
        R[j] = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y = y * c;
        rotate(V, n, j, i, c, s);
        z = EvMath_Pythag(f, h);
        W[j] = z;
        if (z != 0.0f) {
          c = f / z;
          s = h / z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        rotate(*this, m, j, i, c, s);
      }
      R[l] = 0.0f;
      R[k] = f;
      W[k] = x;
    }
  }
  return true;
}

void EvMatrixX::SVD_Solve(EvVectorX& x, const EvVectorX& b, const EvVectorX& w,
                          const EvMatrixX& V) const {
  EV_ASSERT(x.GetSize() >= numColumns);
  EV_ASSERT(b.GetSize() >= numColumns);
  EV_ASSERT(w.GetSize() == numColumns);
  EV_ASSERT(V.GetNumRows() == numColumns && V.GetNumColumns() == numColumns);
  const int n = numColumns;
  // The size check lets a tall matrix pass a b shorter than its rows: the
  // missing entries count as zero instead of being read beyond the vector.
  const int m = b.GetSize() < numRows ? b.GetSize() : numRows;
  ScratchVector t(n);
  for (int i = 0; i < n; ++i) {
    if (w.p[i] >= kSvdZero) {
      double s = 0.0;
      for (int j = 0; j < m; ++j) s += static_cast<double>(E(j, i)) * b.p[j];
      t.v.p[i] = static_cast<float>(s / w.p[i]);
    } else {
      t.v.p[i] = 0.0f;
    }
  }
  for (int i = 0; i < n; ++i) {
    double s = 0.0;
    for (int j = 0; j < n; ++j) s += static_cast<double>(V.E(i, j)) * t.v.p[j];
    x.p[i] = static_cast<float>(s);
  }
}

void EvMatrixX::SVD_Inverse(EvMatrixX& inv, const EvVectorX& w, const EvMatrixX& V) const {
  EV_ASSERT(numRows == numColumns);
  const int n = numColumns;
  // inv is not resized here: one too small fails the row check before
  // anything is written (a short row would otherwise be overrun).
  if (inv.numRows < n || inv.numColumns < n)
    EvAssertFailed("( index >= 0 ) && ( index < numRows )", __FILE__, __LINE__);
  EvMatrixX v2;
  v2 = V;
  for (int i = 0; i < n; ++i) {
    const float f = w.p[i] < kSvdZero ? 0.0f : 1.0f / w.p[i];
    for (int j = 0; j < v2.numRows; ++j) v2.E(j, i) *= f;
  }
  for (int i = 0; i < n; ++i) {
    float* row = inv[i];
    for (int j = 0; j < n; ++j) {
      double s = 0.0;
      for (int k = 0; k < n; ++k) s += static_cast<double>(v2.E(i, k)) * E(j, k);
      row[j] = static_cast<float>(s);
    }
  }
}

void EvMatrixX::SVD_Reconstruct(EvMatrixX& m, const EvVectorX& w, const EvMatrixX& V) const {
  const int rows = V.GetNumRows();
  m.SetSize(numRows, rows);
  for (int r = 0; r < numRows; ++r)
    for (int i = 0; i < rows; ++i) {
      double s = 0.0;
      for (int j = 0; j < numColumns; ++j) {
        const float wj = w.p[j] < kSvdZero ? 0.0f : w.p[j];
        s += static_cast<double>(E(r, j)) * wj * V.E(i, j);
      }
      m.E(r, i) = static_cast<float>(s);
    }
}

// ---- Cholesky ------------------------------------------------------------------

bool EvMatrixX::Cholesky_Factor() {
  EV_ASSERT(numRows == numColumns);
  const int n = numRows;
  ScratchVector rs(n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < i; ++j) {
      double s = E(i, j);
      for (int k = 0; k < j; ++k) s -= static_cast<double>(E(i, k)) * E(j, k);
      E(i, j) = static_cast<float>(s * rs.v.p[j]);
    }
    double s = E(i, i);
    for (int k = 0; k < i; ++k) s -= static_cast<double>(E(i, k)) * E(i, k);
    if (s <= 0.0) return false;
    const float sf = static_cast<float>(s);
    rs.v.p[i] = EvMath_RSqrt(sf);
    E(i, i) = rs.v.p[i] * sf;
  }
  return true;
}

bool EvMatrixX::Cholesky_UpdateRankOne(const EvVectorX& v, float alpha, int offset) {
  EV_ASSERT(numRows == numColumns);
  EV_ASSERT(v.GetSize() >= numRows);
  EV_ASSERT(offset >= 0 && offset < numRows);
  const int n = numRows;
  ScratchVector y(n);
  std::memcpy(y.v.p, v.p, sizeof(float) * n);
  double a = alpha;
  for (int i = offset; i < n; ++i) {
    const double t = y.v.p[i];
    const double d = E(i, i);
    const double s = d * d + a * t * t;
    if (s <= 0.0) return false;
    const double nd = std::sqrt(s);
    E(i, i) = static_cast<float>(nd);
    const float g = static_cast<float>(a / s);
    a = static_cast<float>(g * d * d);
    const double beta = g * t;
    const double invD = 1.0 / d;
    for (int j = i + 1; j < n; ++j) {
      double p = E(j, i) * invD;
      y.v.p[j] = static_cast<float>(y.v.p[j] - t * p);
      p += beta * y.v.p[j];
      E(j, i) = static_cast<float>(nd * p);
    }
  }
  return true;
}

bool EvMatrixX::Cholesky_UpdateRowColumn(const EvVectorX& v, int r) {
  EV_ASSERT(numRows == numColumns);
  EV_ASSERT(v.GetSize() >= numRows);
  EV_ASSERT(r >= 0 && r < numRows);
  const int n = numRows;
  ScratchVector addSub(n);
  float* A = addSub.v.p;
  if (r == 0) {
    if (n == 1) {
      const double s = static_cast<double>(E(0, 0)) * E(0, 0) + v.p[0];
      if (s <= 0.0) return false;
      E(0, 0) = static_cast<float>(std::sqrt(s));
      return true;
    }
    std::memcpy(A, v.p, sizeof(float) * n);
  } else {
    ScratchVector original(n);
    float* old = original.v.p;
    // Row r of the matrix before the change (the strict upper triangle is zero).
    for (int i = 0; i < n; ++i) {
      double s = 0.0;
      for (int j = 0; j <= i; ++j) s += static_cast<double>(E(r, j)) * E(i, j);
      old[i] = static_cast<float>(s);
    }
    for (int i = 0; i < r; ++i) {
      double s = static_cast<double>(v.p[i]) + old[i];
      for (int j = 0; j < i; ++j) s -= static_cast<double>(E(r, j)) * E(i, j);
      E(r, i) = static_cast<float>(s / E(i, i));
    }
    if (r == n - 1) {
      double s = static_cast<double>(v.p[r]) + old[r];
      for (int i = 0; i < r; ++i) s -= static_cast<double>(E(r, i)) * E(r, i);
      if (s <= 0.0) return false;
      E(r, r) = static_cast<float>(std::sqrt(s));
      return true;
    }
    for (int i = r; i < n; ++i) {
      double s = 0.0;
      for (int j = 0; j <= r; ++j) s += static_cast<double>(E(i, j)) * E(r, j);
      A[i] = static_cast<float>(v.p[i] - (s - old[i]));
    }
  }
  // The rest, addSub on row and column r from r on, as one rank-one change
  // added and one subtracted.
  const float q = 0.70710677f;
  ScratchVector y1v(n), y2v(n);
  float* y1 = y1v.v.p;
  float* y2 = y2v.v.p;
  y1[r] = (0.5f * A[r] + 1.0f) * q;
  y2[r] = (0.5f * A[r] - 1.0f) * q;
  for (int i = r + 1; i < n; ++i) y1[i] = y2[i] = A[i] * q;
  double a1 = 1.0, a2 = -1.0;
  for (int i = r; i < n; ++i) {
    const double t1 = y1[i];
    const double d = E(i, i);
    const double e1 = d * d + a1 * t1 * t1;
    if (e1 <= 0.0) return false;
    const double p1 = t1 * (a1 / e1);
    a1 = d * d * (a1 / e1);
    const double t2 = y2[i];
    const double e2 = e1 + a2 * t2 * t2;
    if (e2 <= 0.0) return false;
    const double nd = std::sqrt(e2);
    E(i, i) = static_cast<float>(nd);
    const double g = a2 / e2;
    const double p2 = g * t2;
    a2 = g * e1;
    const double invD = 1.0 / d;
    for (int j = i + 1; j < n; ++j) {
      double p = E(j, i) * invD;
      y1[j] = static_cast<float>(y1[j] - t1 * p);
      p += y1[j] * p1;
      y2[j] = static_cast<float>(y2[j] - p * t2);
      E(j, i) = static_cast<float>(nd * (p + y2[j] * p2));
    }
  }
  return true;
}

bool EvMatrixX::Cholesky_UpdateIncrement(const EvVectorX& v) {
  EV_ASSERT(numRows == numColumns);
  EV_ASSERT(v.GetSize() >= numRows+1);
  const int n = numRows;
  ChangeSize(n + 1, n + 1, false);
  ScratchVector xv(n);
  float* x = xv.v.p;
  for (int i = 0; i < n; ++i) {
    double s = v.p[i];
    for (int j = 0; j < i; ++j) s -= static_cast<double>(E(i, j)) * x[j];
    x[i] = static_cast<float>(s / E(i, i));
  }
  double s = v.p[n];
  for (int i = 0; i < n; ++i) {
    E(n, i) = x[i];
    s -= static_cast<double>(x[i]) * x[i];
  }
  if (s <= 0.0) return false;
  E(n, n) = static_cast<float>(std::sqrt(s));
  return true;
}

bool EvMatrixX::Cholesky_UpdateDecrement(const EvVectorX& v, int r) {
  EV_ASSERT(numRows == numColumns);
  EV_ASSERT(v.GetSize() >= numRows);
  EV_ASSERT(r >= 0 && r < numRows);
  ScratchVector y(v.GetSize());
  y.v = -v;
  y.v[r] += 1.0f;
  if (!Cholesky_UpdateRowColumn(y.v, r)) return false;
  RemoveRowColumn(r);
  return true;
}

void EvMatrixX::Cholesky_Solve(EvVectorX& x, const EvVectorX& b) const {
  EV_ASSERT(numRows == numColumns);
  EV_ASSERT(x.GetSize() >= numRows && b.GetSize() >= numRows);
  const int n = numRows;
  for (int i = 0; i < n; ++i) {
    double s = b.p[i];
    for (int j = 0; j < i; ++j) s -= static_cast<double>(E(i, j)) * x.p[j];
    x.p[i] = static_cast<float>(s / E(i, i));
  }
  for (int i = n - 1; i >= 0; --i) {
    double s = x.p[i];
    for (int j = i + 1; j < n; ++j) s -= static_cast<double>(E(j, i)) * x.p[j];
    x.p[i] = static_cast<float>(s / E(i, i));
  }
}

void EvMatrixX::Cholesky_Inverse(EvMatrixX& inv) const {
  EV_ASSERT(numRows == numColumns);
  const int n = numRows;
  inv.SetSize(n, n);
  evm::InverseByColumns(inv, n, [&](EvVectorX& x, const EvVectorX& b) { Cholesky_Solve(x, b); });
}

void EvMatrixX::Cholesky_Reconstruct(EvMatrixX& m) const {
  m.SetSize(numRows, numColumns);
  for (int i = 0; i < numRows; ++i)
    for (int j = 0; j < numColumns; ++j) {
      const int last = i < j ? i : j;
      double s = 0.0;
      for (int k = 0; k <= last; ++k) s += static_cast<double>(E(i, k)) * E(j, k);
      m.E(i, j) = static_cast<float>(s);
    }
}

// ---- LDLT -------------------------------------------------------------------------

bool EvMatrixX::LDLT_Factor() {
  EV_ASSERT(numRows == numColumns);
  const int n = numRows;
  ScratchVector tv(n);
  float* t = tv.v.p;
  for (int i = 0; i < n; ++i) {
    double sum = E(i, i);
    for (int j = 0; j < i; ++j) {
      t[j] = E(i, j) * E(j, j);
      sum -= static_cast<double>(E(i, j)) * t[j];
    }
    if (sum == 0.0) return false;
    E(i, i) = static_cast<float>(sum);
    const double inv = 1.0 / sum;
    for (int j = i + 1; j < n; ++j) {
      double s = E(j, i);
      for (int k = 0; k < i; ++k) s -= static_cast<double>(E(j, k)) * t[k];
      E(j, i) = static_cast<float>(s * inv);
    }
  }
  return true;
}

bool EvMatrixX::LDLT_UpdateRankOne(const EvVectorX& v, float alpha, int offset) {
  EV_ASSERT(numRows == numColumns);
  EV_ASSERT(v.GetSize() >= numRows);
  EV_ASSERT(offset >= 0 && offset < numRows);
  const int n = numRows;
  ScratchVector yv(n);
  float* y = yv.v.p;
  std::memcpy(y, v.p, sizeof(float) * n);
  double a = alpha;
  for (int i = offset; i < n; ++i) {
    const double p = y[i];
    const double d = E(i, i);
    const double dNew = d + a * p * p;
    E(i, i) = static_cast<float>(dNew);
    if (dNew == 0.0) return false;
    const float g = static_cast<float>(a / dNew);
    const double beta = p * g;
    a = static_cast<float>(d * g);
    for (int j = i + 1; j < n; ++j) {
      const double u = E(j, i);
      y[j] = static_cast<float>(y[j] - p * u);
      E(j, i) = static_cast<float>(u + y[j] * beta);
    }
  }
  return true;
}

bool EvMatrixX::LDLT_UpdateRowColumn(const EvVectorX& v, int r) {
  EV_ASSERT(numRows == numColumns);
  EV_ASSERT(v.GetSize() >= numRows);
  EV_ASSERT(r >= 0 && r < numRows);
  const int n = numRows;
  ScratchVector sv(n);
  float* s = sv.v.p;
  if (r == 0) {
    if (n == 1) {
      E(0, 0) += v.p[0];
      return true;
    }
    std::memcpy(s, v.p, sizeof(float) * n);
  } else {
    ScratchVector yv(n), av(n);
    float* y = yv.v.p;
    float* a = av.v.p;
    for (int i = 0; i < r; ++i) y[i] = E(i, i) * E(r, i);
    // Row r of the matrix before the change.
    for (int i = 0; i < n; ++i) {
      double sum;
      if (i < r)
        sum = static_cast<double>(E(r, i)) * E(i, i);
      else if (i == r)
        sum = E(r, r);
      else
        sum = static_cast<double>(E(i, r)) * E(r, r);
      const int last = i < r ? i : r;
      for (int j = 0; j < last; ++j) sum += static_cast<double>(E(i, j)) * y[j];
      a[i] = static_cast<float>(sum);
    }
    for (int i = 0; i < r; ++i) {
      double sum = static_cast<double>(a[i]) + v.p[i];
      for (int j = 0; j < i; ++j) sum -= static_cast<double>(E(i, j)) * y[j];
      y[i] = static_cast<float>(sum);
    }
    for (int i = 0; i < r; ++i) E(r, i) = y[i] / E(i, i);
    if (r == n - 1) {
      double sum = static_cast<double>(a[r]) + v.p[r];
      for (int j = 0; j < r; ++j) sum -= static_cast<double>(E(r, j)) * y[j];
      if (sum == 0.0) return false;
      E(r, r) = static_cast<float>(sum);
      return true;
    }
    for (int i = 0; i < r; ++i) y[i] = E(i, i) * E(r, i);
    for (int i = r; i < n; ++i) {
      double sum = i == r ? static_cast<double>(E(r, r)) : static_cast<double>(E(i, r)) * E(r, r);
      for (int j = 0; j < r; ++j) sum += static_cast<double>(E(i, j)) * y[j];
      s[i] = static_cast<float>(v.p[i] - (sum - a[i]));
    }
  }
  // s on row and column r from r on: w1 w1^T added, w2 w2^T subtracted.
  const float c = 0.70710677f;
  ScratchVector w1v(n), w2v(n);
  float* w1 = w1v.v.p;
  float* w2 = w2v.v.p;
  w1[r] = (s[r] * 0.5f + 1.0f) * c;
  w2[r] = (s[r] * 0.5f - 1.0f) * c;
  for (int i = r + 1; i < n; ++i) w1[i] = w2[i] = s[i] * c;
  double alpha1 = 1.0, alpha2 = -1.0;
  for (int i = r; i < n; ++i) {
    const double d = E(i, i);
    const double p1 = w1[i];
    const double d1 = d + alpha1 * p1 * p1;
    if (d1 == 0.0) return false;
    const double g1 = alpha1 / d1;
    const double beta1 = p1 * g1;
    alpha1 = d * g1;
    const double p2 = w2[i];
    const double d2 = d1 + alpha2 * p2 * p2;
    if (d2 == 0.0) return false;
    const double g2 = alpha2 / d2;
    const double beta2 = p2 * g2;
    alpha2 = d1 * g2;
    E(i, i) = static_cast<float>(d2);
    for (int j = i + 1; j < n; ++j) {
      double u = E(j, i);
      w1[j] = static_cast<float>(w1[j] - p1 * u);
      u += w1[j] * beta1;
      w2[j] = static_cast<float>(w2[j] - p2 * u);
      u += w2[j] * beta2;
      E(j, i) = static_cast<float>(u);
    }
  }
  return true;
}

bool EvMatrixX::LDLT_UpdateIncrement(const EvVectorX& v) {
  EV_ASSERT(numRows == numColumns);
  EV_ASSERT(v.GetSize() >= numRows+1);
  const int n = numRows;
  ChangeSize(n + 1, n + 1, false);
  ScratchVector yv(n);
  float* y = yv.v.p;
  for (int i = 0; i < n; ++i) {
    double sum = v.p[i];
    for (int j = 0; j < i; ++j) sum -= static_cast<double>(E(i, j)) * y[j];
    y[i] = static_cast<float>(sum);
  }
  double sum = v.p[n];
  for (int i = 0; i < n; ++i) {
    const double q = y[i] / static_cast<double>(E(i, i));
    E(n, i) = static_cast<float>(q);
    sum -= q * y[i];
  }
  if (sum == 0.0) return false;
  E(n, n) = static_cast<float>(sum);
  return true;
}

bool EvMatrixX::LDLT_UpdateDecrement(const EvVectorX& v, int r) {
  EV_ASSERT(numRows == numColumns);
  EV_ASSERT(v.GetSize() >= numRows);
  EV_ASSERT(r >= 0 && r < numRows);
  ScratchVector w(v.GetSize());
  w.v = -v;
  w.v[r] += 1.0f;
  if (!LDLT_UpdateRowColumn(w.v, r)) return false;
  RemoveRowColumn(r);
  return true;
}

void EvMatrixX::LDLT_Solve(EvVectorX& x, const EvVectorX& b) const {
  EV_ASSERT(numRows == numColumns);
  EV_ASSERT(x.GetSize() >= numRows && b.GetSize() >= numRows);
  const int n = numRows;
  for (int i = 0; i < n; ++i) {
    double sum = b.p[i];
    for (int j = 0; j < i; ++j) sum -= static_cast<double>(E(i, j)) * x.p[j];
    x.p[i] = static_cast<float>(sum);
  }
  for (int i = 0; i < n; ++i) x.p[i] /= E(i, i);
  for (int i = n - 2; i >= 0; --i) {
    double sum = x.p[i];
    for (int j = i + 1; j < n; ++j) sum -= static_cast<double>(E(j, i)) * x.p[j];
    x.p[i] = static_cast<float>(sum);
  }
}

void EvMatrixX::LDLT_Inverse(EvMatrixX& inv) const {
  EV_ASSERT(numRows == numColumns);
  const int n = numRows;
  inv.SetSize(n, n);
  evm::InverseByColumns(inv, n, [&](EvVectorX& x, const EvVectorX& b) { LDLT_Solve(x, b); });
}

void EvMatrixX::LDLT_Unpack(EvMatrixX& L, EvMatrixX& D) const {
  const int n = numRows;
  L.Zero(n, n);
  D.Zero(n, n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < i; ++j) L.E(i, j) = E(i, j);
    L.E(i, i) = 1.0f;
    D.E(i, i) = E(i, i);
  }
}

void EvMatrixX::LDLT_Reconstruct(EvMatrixX& m) const {
  const int n = numRows;
  m.SetSize(n, n);
  ScratchVector yv(n);
  float* y = yv.v.p;
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < i; ++k) y[k] = E(k, k) * E(i, k);
    for (int j = 0; j < n; ++j) {
      double sum;
      if (j < i)
        sum = static_cast<double>(E(i, j)) * E(j, j);
      else if (j == i)
        sum = E(i, i);
      else
        sum = static_cast<double>(E(j, i)) * E(i, i);
      const int last = i < j ? i : j;
      for (int k = 0; k < last; ++k) sum += static_cast<double>(E(j, k)) * y[k];
      m.E(i, j) = static_cast<float>(sum);
    }
  }
}

// ---- tri-diagonal systems ------------------------------------------------------------

void EvMatrixX::TriDiagonal_ClearOutside() {
  EV_ASSERT(numRows == numColumns);
  const int n = numRows;
  for (int i = 0; i < n - 2; ++i)
    for (int j = i + 2; j < n; ++j) E(i, j) = E(j, i) = 0.0f;
}

bool EvMatrixX::TriDiagonal_Solve(EvVectorX& x, const EvVectorX& b) const {
  EV_ASSERT(numRows == numColumns);
  EV_ASSERT(x.GetSize() >= numRows && b.GetSize() >= numRows);
  const int n = numRows;
  ScratchVector tv(n);
  float* t = tv.v.p;
  float d = E(0, 0);
  if (d == 0.0f) return false;
  d = 1.0f / d;
  x.p[0] = b.p[0] * d;
  for (int i = 1; i < n; ++i) {
    t[i] = E(i - 1, i) * d;
    d = E(i, i) - E(i, i - 1) * t[i];
    if (d == 0.0f) return false;
    d = 1.0f / d;
    x.p[i] = (b.p[i] - E(i, i - 1) * x.p[i - 1]) * d;
  }
  for (int i = n - 2; i >= 0; --i) x.p[i] -= t[i + 1] * x.p[i + 1];
  return true;
}

void EvMatrixX::TriDiagonal_Inverse(EvMatrixX& inv) const {
  EV_ASSERT(numRows == numColumns);
  const int n = numRows;
  inv.SetSize(n, n);
  evm::InverseByColumns(inv, n, [&](EvVectorX& x, const EvVectorX& b) {
    // A singular matrix leaves the column as zeros rather than stale values.
    if (!TriDiagonal_Solve(x, b)) x.Zero();
  });
}
