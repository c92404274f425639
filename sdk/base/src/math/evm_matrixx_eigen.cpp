// Eigen solvers of variable-size matrices: symmetric (Householder reduction
// and implicit QL) and general (Hessenberg reduction and shifted QR to real
// Schur form). Single precision throughout.
#include <cmath>

#include "base/core/ev_assert.h"
#include "base/math/evm_matrix.h"
#include "evm_internal.h"

using evm::ScratchVector;

namespace {

// Steps one eigenvalue may take before the symmetric solver gives up.
const int kMaxQLSteps = 32;
// A cap on the general solver's QR steps, so that a matrix on which the
// exceptional shifts fail cannot keep the loop running for ever.
const int kMaxSchurSteps = 10000;

}  // namespace

bool EvMatrixX::Eigen_SolveSymmetric(EvVectorX& eigenValues) {
  EV_ASSERT(numRows == numColumns);
  ScratchVector e(numRows);
  eigenValues.SetSize(numRows);
  Eigen_ReduceToTriDiagonal(eigenValues, e.v);
  return Eigen_TriDiagonalQL(eigenValues, e.v);
}

bool EvMatrixX::Eigen_SolveSymmetricTriDiagonal(EvVectorX& eigenValues) {
  EV_ASSERT(numRows == numColumns);
  const int n = numRows;
  ScratchVector e(n);
  e.v.Zero();
  eigenValues.SetSize(n);
  // An empty matrix has nothing to solve, and no last diagonal element to copy.
  if (n == 0) return true;
  for (int i = 0; i < n - 1; ++i) {
    eigenValues.p[i] = E(i, i);
    e.v.p[i] = E(i + 1, i);
  }
  eigenValues.p[n - 1] = E(n - 1, n - 1);
  Identity();
  return Eigen_TriDiagonalQL(eigenValues, e.v);
}

void EvMatrixX::Eigen_ReduceToTriDiagonal(EvVectorX& dv, EvVectorX& ev) {
  EV_ASSERT(numRows == numColumns);
  const int n = numRows;
  dv.SetSize(n);
  ev.SetSize(n);
  float* d = dv.p;
  float* e = ev.p;
  for (int i = n - 1; i > 0; --i) {
    const int l = i - 1;
    float h = 0.0f, scale = 0.0f;
    if (l > 0) {
      for (int k = 0; k <= l; ++k) scale += std::fabs(E(i, k));
    }
    if (l == 0 || scale == 0.0f) {
      e[i] = E(i, l);
    } else {
      const float invScale = 1.0f / scale;
      for (int k = 0; k <= l; ++k) {
        E(i, k) *= invScale;
        h += E(i, k) * E(i, k);
      }
      float f = E(i, l);
      float g = f > 0.0f ? -std::sqrt(h) : std::sqrt(h);
      e[i] = scale * g;
      h -= f * g;
      E(i, l) = f - g;
      f = 0.0f;
      const float invH = 1.0f / h;
      for (int j = 0; j <= l; ++j) {
        E(j, i) = E(i, j) * invH;
        g = 0.0f;
        for (int k = 0; k <= j; ++k) g += E(j, k) * E(i, k);
        for (int k = j + 1; k <= l; ++k) g += E(k, j) * E(i, k);
        e[j] = g * invH;
        f += e[j] * E(i, j);
      }
      const float hh = f * 0.5f * invH;
      for (int j = 0; j <= l; ++j) {
        f = E(i, j);
        g = e[j] - hh * f;
        e[j] = g;
        for (int k = 0; k <= j; ++k) E(j, k) -= f * e[k] + g * E(i, k);
      }
    }
    d[i] = h;
  }
  if (n > 0) {
    d[0] = 0.0f;
    e[0] = 0.0f;
  }
  for (int i = 0; i < n; ++i) {
    const int l = i - 1;
    if (d[i] != 0.0f) {
      for (int j = 0; j <= l; ++j) {
        float g = 0.0f;
        for (int k = 0; k <= l; ++k) g += E(i, k) * E(k, j);
        for (int k = 0; k <= l; ++k) E(k, j) -= g * E(k, i);
      }
    }
    d[i] = E(i, i);
    E(i, i) = 1.0f;
    for (int j = 0; j <= l; ++j) E(j, i) = E(i, j) = 0.0f;
  }
  for (int i = 1; i < n; ++i) e[i - 1] = e[i];
  if (n > 0) e[n - 1] = 0.0f;
}

bool EvMatrixX::Eigen_TriDiagonalQL(EvVectorX& dv, EvVectorX& ev) {
  EV_ASSERT(numRows == numColumns);
  const int n = numRows;
  float* d = dv.p;
  float* e = ev.p;
  for (int l = 0; l < n; ++l) {
    int iter = 0;
    for (;;) {
      int m = l;
      for (; m < n - 1; ++m) {
        const float dd = std::fabs(d[m]) + std::fabs(d[m + 1]);
        if (std::fabs(e[m]) + dd == dd) break;
      }
      if (m == l) break;
      float g = (d[l + 1] - d[l]) / (2.0f * e[l]);
      float r = std::sqrt(g * g + 1.0f);
      g = d[m] - d[l] + e[l] / (g >= 0.0f ? g + r : g - r);
      float s = 1.0f, c = 1.0f, p = 0.0f;
      bool vanished = false;
      int i = m - 1;
      for (; i >= l; --i) {
        float f = s * e[i];
        const float b = c * e[i];
        if (f == 0.0f && g == 0.0f) {
          // Nothing left to rotate: the off-diagonal element has vanished,
          // so the matrix splits here; deflate and test again.
          d[i + 1] -= p;
          e[m] = 0.0f;
          vanished = true;
          break;
        }
        if (std::fabs(f) >= std::fabs(g)) {
          c = g / f;
          r = std::sqrt(c * c + 1.0f);
          e[i + 1] = f * r;
          s = 1.0f / r;
          c *= s;
        } else {
          s = f / g;
          r = std::sqrt(s * s + 1.0f);
          e[i + 1] = g * r;
          c = 1.0f / r;
          s *= c;
        }
        g = d[i + 1] - p;
        r = (d[i] - g) * s + 2.0f * c * b;
        p = s * r;
        d[i + 1] = g + p;
        g = c * r - b;
        for (int k = 0; k < n; ++k) {
          f = E(k, i + 1);
          E(k, i + 1) = s * E(k, i) + c * f;
          E(k, i) = c * E(k, i) - s * f;
        }
      }
      if (!vanished) {
        d[l] -= p;
        e[l] = g;
        e[m] = 0.0f;
      }
      if (++iter >= kMaxQLSteps) return false;
    }
  }
  return true;
}

bool EvMatrixX::Eigen_Solve(EvVectorX& realEigenValues, EvVectorX& imaginaryEigenValues) {
  EV_ASSERT(numRows == numColumns);
  realEigenValues.SetSize(numRows);
  imaginaryEigenValues.SetSize(numRows);
  EvMatrixX H;
  H = *this;
  Eigen_ReduceToHessenberg(H);
  return Eigen_HessenbergToRealSchur(H, realEigenValues, imaginaryEigenValues);
}

void EvMatrixX::Eigen_ReduceToHessenberg(EvMatrixX& H) {
  const int n = numRows;
  const int low = 0, high = n - 1;
  ScratchVector ortv(n);
  float* ort = ortv.v.p;
  for (int m = low + 1; m <= high - 1; ++m) {
    float scale = 0.0f;
    for (int i = m; i <= high; ++i) scale += std::fabs(H.E(i, m - 1));
    if (scale == 0.0f) continue;
    float h = 0.0f;
    for (int i = high; i >= m; --i) {
      ort[i] = H.E(i, m - 1) / scale;
      h += ort[i] * ort[i];
    }
    float g = std::sqrt(h);
    if (ort[m] > 0.0f) g = -g;
    h -= ort[m] * g;
    ort[m] -= g;
    for (int j = m; j < n; ++j) {
      float f = 0.0f;
      for (int i = high; i >= m; --i) f += ort[i] * H.E(i, j);
      f /= h;
      for (int i = m; i <= high; ++i) H.E(i, j) -= f * ort[i];
    }
    for (int i = 0; i <= high; ++i) {
      float f = 0.0f;
      for (int j = high; j >= m; --j) f += ort[j] * H.E(i, j);
      f /= h;
      for (int j = m; j <= high; ++j) H.E(i, j) -= f * ort[j];
    }
    ort[m] = scale * ort[m];
    H.E(m, m - 1) = scale * g;
  }
  Identity();
  for (int m = high - 1; m >= low + 1; --m) {
    if (H.E(m, m - 1) == 0.0f) continue;
    for (int i = m + 1; i <= high; ++i) ort[i] = H.E(i, m - 1);
    for (int j = m; j <= high; ++j) {
      float g = 0.0f;
      for (int i = m; i <= high; ++i) g += ort[i] * E(i, j);
      g = (g / ort[m]) / H.E(m, m - 1);
      for (int i = m; i <= high; ++i) E(i, j) += g * ort[i];
    }
  }
}

bool EvMatrixX::Eigen_HessenbergToRealSchur(EvMatrixX& H, EvVectorX& dv, EvVectorX& ev) {
  const int nn = numRows;
  const int low = 0, high = nn - 1;
  float* d = dv.p;
  float* e = ev.p;
  const float eps = 2e-16f;
  float exshift = 0.0f;
  float p = 0.0f, q = 0.0f, r = 0.0f, s = 0.0f, z = 0.0f, t, w, x, y;

  float norm = 0.0f;
  for (int i = 0; i < nn; ++i)
    for (int j = (i > 0 ? i - 1 : 0); j < nn; ++j) norm += std::fabs(H.E(i, j));

  if (norm == 0.0f) {
    for (int i = 0; i < nn; ++i) d[i] = e[i] = 0.0f;
    return false;
  }

  int n = nn - 1;
  int iter = 0;
  int steps = 0;
  while (n >= low) {
    int l = n;
    while (l > low) {
      s = std::fabs(H.E(l - 1, l - 1)) + std::fabs(H.E(l, l));
      if (s == 0.0f) s = norm;
      if (std::fabs(H.E(l, l - 1)) < eps * s) break;
      l--;
    }
    if (l == n) {
      H.E(n, n) += exshift;
      d[n] = H.E(n, n);
      e[n] = 0.0f;
      n--;
      iter = 0;
    } else if (l == n - 1) {
      w = H.E(n, n - 1) * H.E(n - 1, n);
      p = (H.E(n - 1, n - 1) - H.E(n, n)) * 0.5f;
      q = p * p + w;
      z = std::sqrt(std::fabs(q));
      H.E(n, n) += exshift;
      H.E(n - 1, n - 1) += exshift;
      x = H.E(n, n);
      if (q >= 0.0f) {
        z = p >= 0.0f ? p + z : p - z;
        d[n - 1] = x + z;
        d[n] = d[n - 1];
        if (z != 0.0f) d[n] = x - w / z;
        e[n - 1] = 0.0f;
        e[n] = 0.0f;
        x = H.E(n, n - 1);
        s = std::fabs(x) + std::fabs(z);
        p = x / s;
        q = z / s;
        r = std::sqrt(p * p + q * q);
        p /= r;
        q /= r;
        for (int j = n - 1; j < nn; ++j) {
          z = H.E(n - 1, j);
          H.E(n - 1, j) = q * z + p * H.E(n, j);
          H.E(n, j) = q * H.E(n, j) - p * z;
        }
        for (int i = 0; i <= n; ++i) {
          z = H.E(i, n - 1);
          H.E(i, n - 1) = q * z + p * H.E(i, n);
          H.E(i, n) = q * H.E(i, n) - p * z;
        }
        for (int i = low; i <= high; ++i) {
          z = E(i, n - 1);
          E(i, n - 1) = q * z + p * E(i, n);
          E(i, n) = q * E(i, n) - p * z;
        }
      } else {
        d[n - 1] = x + p;
        d[n] = x + p;
        e[n - 1] = z;
        e[n] = -z;
      }
      n -= 2;
      iter = 0;
    } else {
      if (++steps > kMaxSchurSteps) return false;
      x = H.E(n, n);
      y = 0.0f;
      w = 0.0f;
      if (l < n) {
        y = H.E(n - 1, n - 1);
        w = H.E(n, n - 1) * H.E(n - 1, n);
      }
      if (iter == 10) {
        exshift += x;
        for (int i = low; i <= n; ++i) H.E(i, i) -= x;
        s = std::fabs(H.E(n, n - 1)) + std::fabs(H.E(n - 1, n - 2));
        x = y = 0.75f * s;
        w = -0.4375f * s * s;
      }
      if (iter == 30) {
        s = (y - x) / 2.0f;
        s = s * s + w;
        if (s > 0.0f) {
          s = std::sqrt(s);
          if (y < x) s = -s;
          s = x - w / ((y - x) / 2.0f + s);
          for (int i = low; i <= n; ++i) H.E(i, i) -= s;
          exshift += s;
          x = y = w = 0.964f;
        }
      }
      iter++;
      int m = n - 2;
      while (m >= l) {
        z = H.E(m, m);
        r = x - z;
        s = y - z;
        p = (r * s - w) / H.E(m + 1, m) + H.E(m, m + 1);
        q = H.E(m + 1, m + 1) - z - r - s;
        r = H.E(m + 2, m + 1);
        s = std::fabs(p) + std::fabs(q) + std::fabs(r);
        p /= s;
        q /= s;
        r /= s;
        if (m == l) break;
        if (std::fabs(H.E(m, m - 1)) * (std::fabs(q) + std::fabs(r)) <
            eps * (std::fabs(p) * (std::fabs(H.E(m - 1, m - 1)) + std::fabs(z) +
                                   std::fabs(H.E(m + 1, m + 1)))))
          break;
        m--;
      }
      for (int i = m + 2; i <= n; ++i) {
        H.E(i, i - 2) = 0.0f;
        if (i > m + 2) H.E(i, i - 3) = 0.0f;
      }
      for (int k = m; k <= n - 1; ++k) {
        const bool notlast = (k != n - 1);
        if (k != m) {
          p = H.E(k, k - 1);
          q = H.E(k + 1, k - 1);
          r = notlast ? H.E(k + 2, k - 1) : 0.0f;
          x = std::fabs(p) + std::fabs(q) + std::fabs(r);
          if (x != 0.0f) {
            p /= x;
            q /= x;
            r /= x;
          }
        }
        if (x == 0.0f) break;
        s = std::sqrt(p * p + q * q + r * r);
        if (p < 0.0f) s = -s;
        if (s != 0.0f) {
          if (k != m)
            H.E(k, k - 1) = -s * x;
          else if (l != m)
            H.E(k, k - 1) = -H.E(k, k - 1);
          p += s;
          x = p / s;
          y = q / s;
          z = r / s;
          q /= p;
          r /= p;
          for (int j = k; j < nn; ++j) {
            p = H.E(k, j) + q * H.E(k + 1, j);
            if (notlast) {
              p += r * H.E(k + 2, j);
              H.E(k + 2, j) -= p * z;
            }
            H.E(k, j) -= p * x;
            H.E(k + 1, j) -= p * y;
          }
          const int last = n < k + 3 ? n : k + 3;
          for (int i = 0; i <= last; ++i) {
            p = x * H.E(i, k) + y * H.E(i, k + 1);
            if (notlast) {
              p += z * H.E(i, k + 2);
              H.E(i, k + 2) -= p * r;
            }
            H.E(i, k) -= p;
            H.E(i, k + 1) -= p * q;
          }
          for (int i = low; i <= high; ++i) {
            p = x * E(i, k) + y * E(i, k + 1);
            if (notlast) {
              p += z * E(i, k + 2);
              E(i, k + 2) -= p * r;
            }
            E(i, k) -= p;
            E(i, k + 1) -= p * q;
          }
        }
      }
    }
  }

  // Back substitution into the quasi-triangular form.
  for (n = nn - 1; n >= 0; --n) {
    p = d[n];
    q = e[n];
    if (q == 0.0f) {
      int l = n;
      H.E(n, n) = 1.0f;
      for (int i = n - 1; i >= 0; --i) {
        w = H.E(i, i) - p;
        r = 0.0f;
        for (int j = l; j <= n; ++j) r += H.E(i, j) * H.E(j, n);
        if (e[i] < 0.0f) {
          z = w;
          s = r;
        } else {
          l = i;
          if (e[i] == 0.0f) {
            H.E(i, n) = w != 0.0f ? -r / w : -r / (eps * norm);
          } else {
            x = H.E(i, i + 1);
            y = H.E(i + 1, i);
            q = (d[i] - p) * (d[i] - p) + e[i] * e[i];
            t = (x * s - z * r) / q;
            H.E(i, n) = t;
            H.E(i + 1, n) = std::fabs(x) > std::fabs(z) ? (-r - w * t) / x : (-s - y * t) / z;
          }
          t = std::fabs(H.E(i, n));
          if ((eps * t) * t > 1.0f)
            for (int j = i; j <= n; ++j) H.E(j, n) /= t;
        }
      }
    } else if (q < 0.0f) {
      int l = n - 1;
      if (std::fabs(H.E(n, n - 1)) > std::fabs(H.E(n - 1, n))) {
        H.E(n - 1, n - 1) = q / H.E(n, n - 1);
        H.E(n - 1, n) = -(H.E(n, n) - p) / H.E(n, n - 1);
      } else {
        float cr, ci;
        EvMath_ComplexDivide(0.0f, -H.E(n - 1, n), H.E(n - 1, n - 1) - p, q, cr, ci);
        H.E(n - 1, n - 1) = cr;
        H.E(n - 1, n) = ci;
      }
      H.E(n, n - 1) = 0.0f;
      H.E(n, n) = 1.0f;
      for (int i = n - 2; i >= 0; --i) {
        float ra = 0.0f, sa = 0.0f;
        for (int j = l; j <= n; ++j) {
          ra += H.E(i, j) * H.E(j, n - 1);
          sa += H.E(i, j) * H.E(j, n);
        }
        w = H.E(i, i) - p;
        if (e[i] < 0.0f) {
          z = w;
          r = ra;
          s = sa;
        } else {
          l = i;
          float cr, ci;
          if (e[i] == 0.0f) {
            EvMath_ComplexDivide(-ra, -sa, w, q, cr, ci);
            H.E(i, n - 1) = cr;
            H.E(i, n) = ci;
          } else {
            x = H.E(i, i + 1);
            y = H.E(i + 1, i);
            float vr = (d[i] - p) * (d[i] - p) + e[i] * e[i] - q * q;
            const float vi = (d[i] - p) * 2.0f * q;
            if (vr == 0.0f && vi == 0.0f)
              vr = eps * norm *
                   (std::fabs(w) + std::fabs(q) + std::fabs(x) + std::fabs(y) + std::fabs(z));
            EvMath_ComplexDivide(x * r - z * ra + q * sa, x * s - z * sa - q * ra, vr, vi, cr, ci);
            H.E(i, n - 1) = cr;
            H.E(i, n) = ci;
            if (std::fabs(x) > std::fabs(z) + std::fabs(q)) {
              H.E(i + 1, n - 1) = (-ra - w * H.E(i, n - 1) + q * H.E(i, n)) / x;
              H.E(i + 1, n) = (-sa - w * H.E(i, n) - q * H.E(i, n - 1)) / x;
            } else {
              EvMath_ComplexDivide(-r - y * H.E(i, n - 1), -s - y * H.E(i, n), z, q, cr, ci);
              H.E(i + 1, n - 1) = cr;
              H.E(i + 1, n) = ci;
            }
          }
          t = std::fabs(H.E(i, n - 1));
          if (std::fabs(H.E(i, n)) > t) t = std::fabs(H.E(i, n));
          if ((eps * t) * t > 1.0f)
            for (int j = i; j <= n; ++j) {
              H.E(j, n - 1) /= t;
              H.E(j, n) /= t;
            }
        }
      }
    }
  }

  // Back transformation to the eigenvectors of the original matrix.
  for (int j = nn - 1; j >= low; --j)
    for (int i = low; i <= high; ++i) {
      float sum = 0.0f;
      const int last = j < high ? j : high;
      for (int k = low; k <= last; ++k) sum += E(i, k) * H.E(k, j);
      E(i, j) = sum;
    }
  return true;
}
