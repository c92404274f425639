#include "base/math/evm_matrix.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "base/core/ev_assert.h"
#include "base/core/ev_str.h"
#include "base/math/ev_math.h"
#include "evm_internal.h"

const EvMatrix3 EV_MAT3_ZERO(0, 0, 0, 0, 0, 0, 0, 0, 0);
const EvMatrix3 EV_MAT3_IDENTITY(1, 0, 0, 0, 1, 0, 0, 0, 1);

namespace {

inline float Det3(float a, float b, float c, float d, float e, float f, float g, float h,
                  float i) {
  return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// Recombines two 4-float rows: p' = c*p + s*q, q' = -s*p + c*q.
inline void TurnRows(float* p, float* q, float c, float s, int width) {
  for (int k = 0; k < width; ++k) {
    const float a = p[k];
    const float b = q[k];
    p[k] = c * a + s * b;
    q[k] = -s * a + c * b;
  }
}

// Recombines columns i and j of the rows: ci' = c*ci - s*cj, cj' = s*ci + c*cj.
inline void TurnColumns(float* m, int rows, int stride, int i, int j, float c, float s) {
  for (int r = 0; r < rows; ++r) {
    float* row = m + r * stride;
    const float a = row[i];
    const float b = row[j];
    row[i] = c * a - s * b;
    row[j] = s * a + c * b;
  }
}

inline bool Inverse2(float& a, float& b, float& c, float& d) {
  const float det = a * d - b * c;
  if (std::fabs(det) < 1e-14f) return false;
  const float r = 1.0f / det;
  const float na = d * r, nb = -b * r, nc = -c * r, nd = a * r;
  a = na;
  b = nb;
  c = nc;
  d = nd;
  return true;
}

}  // namespace

// ---- EvMatrix2 ------------------------------------------------------------

bool EvMatrix2::InverseSelf() { return Inverse2(m00, m01, m10, m11); }

// ---- EvMatrix3 ------------------------------------------------------------

EvMatrix3& EvMatrix3::Set(const EvVector3& r0, const EvVector3& r1, const EvVector3& r2) {
  row[0] = r0;
  row[1] = r1;
  row[2] = r2;
  return *this;
}

EvMatrix3& EvMatrix3::Set(float a00, float a01, float a02, float a10, float a11, float a12,
                          float a20, float a21, float a22) {
  row[0].Set(a00, a01, a02);
  row[1].Set(a10, a11, a12);
  row[2].Set(a20, a21, a22);
  return *this;
}

EvMatrix3& EvMatrix3::Copy(const EvMatrix3& src) {
  row[0] = src.row[0];
  row[1] = src.row[1];
  row[2] = src.row[2];
  return *this;
}

EvMatrix3 EvMatrix3::operator+(const EvMatrix3& b) const {
  EvMatrix3 r;
  for (int i = 0; i < 3; ++i) r.row[i] = evm::Add(row[i], b.row[i]);
  return r;
}

EvMatrix3& EvMatrix3::operator+=(const EvMatrix3& b) {
  for (int i = 0; i < 3; ++i) row[i] = evm::Add(row[i], b.row[i]);
  return *this;
}

EvMatrix3 EvMatrix3::Transpose() const {
  return EvMatrix3(row[0].x, row[1].x, row[2].x, row[0].y, row[1].y, row[2].y, row[0].z, row[1].z,
                   row[2].z);
}

void EvMatrix3::TransposeSelf() {
  float t = row[0].y;
  row[0].y = row[1].x;
  row[1].x = t;
  t = row[0].z;
  row[0].z = row[2].x;
  row[2].x = t;
  t = row[1].z;
  row[1].z = row[2].y;
  row[2].y = t;
}

float EvMatrix3::Determinant() const {
  return Det3(row[0].x, row[0].y, row[0].z, row[1].x, row[1].y, row[1].z, row[2].x, row[2].y,
              row[2].z);
}

bool EvMatrix3_InverseSelf(float* m) {
  const float c00 = m[4] * m[8] - m[5] * m[7];
  const float c10 = m[5] * m[6] - m[3] * m[8];
  const float c20 = m[3] * m[7] - m[4] * m[6];
  const float det = m[0] * c00 + m[1] * c10 + m[2] * c20;
  if (std::fabs(det) < 1e-14f) return false;
  const float r = 1.0f / det;
  float inv[9];
  inv[0] = c00 * r;
  inv[1] = (m[2] * m[7] - m[1] * m[8]) * r;
  inv[2] = (m[1] * m[5] - m[2] * m[4]) * r;
  inv[3] = c10 * r;
  inv[4] = (m[0] * m[8] - m[2] * m[6]) * r;
  inv[5] = (m[2] * m[3] - m[0] * m[5]) * r;
  inv[6] = c20 * r;
  inv[7] = (m[1] * m[6] - m[0] * m[7]) * r;
  inv[8] = (m[0] * m[4] - m[1] * m[3]) * r;
  std::memcpy(m, inv, sizeof inv);
  return true;
}

bool EvMatrix3::InverseSelf() { return EvMatrix3_InverseSelf(Ptr()); }

void EvMatrix3::ToMat4(EvMatrix4& out) const {
  out.Set(row[0].x, row[1].x, row[2].x, 0.0f, row[0].y, row[1].y, row[2].y, 0.0f, row[0].z,
          row[1].z, row[2].z, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

bool EvMatrix3::Equals(const EvMatrix3& other) const {
  for (int i = 0; i < 3; ++i)
    if (row[i].x != other.row[i].x || row[i].y != other.row[i].y || row[i].z != other.row[i].z)
      return false;
  return true;
}

bool EvMatrix3::IsIdentity() const { return Equals(EV_MAT3_IDENTITY); }

EvMatrix3 EvMatrix3::InertiaTranslate(float mass, const EvVector3& c,
                                      const EvVector3& translation) const {
  EvMatrix3 r = *this;
  r.InertiaTranslateSelf(mass, c, translation);
  return r;
}

EvMatrix3& EvMatrix3::InertiaTranslateSelf(float m, const EvVector3& c, const EvVector3& t) {
  const EvVector3 q = evm::Add(c, t);
  row[0].x += m * ((c.y * c.y + c.z * c.z) - (q.y * q.y + q.z * q.z));
  row[1].y += m * ((c.x * c.x + c.z * c.z) - (q.x * q.x + q.z * q.z));
  row[2].z += m * ((c.x * c.x + c.y * c.y) - (q.x * q.x + q.y * q.y));
  const float xy = m * (q.x * q.y - c.x * c.y);
  const float yz = m * (q.y * q.z - c.y * c.z);
  const float xz = m * (q.x * q.z - c.x * c.z);
  row[0].y += xy;
  row[1].x += xy;
  row[1].z += yz;
  row[2].y += yz;
  row[0].z += xz;
  row[2].x += xz;
  return *this;
}

EvMatrix3 EvMatrix3::InertiaRotate(const EvMatrix3& rotation) const {
  return rotation.Transpose() * (*this) * rotation;
}

EvMatrix3& EvMatrix3::InertiaRotateSelf(const EvMatrix3& rotation) {
  *this = InertiaRotate(rotation);
  return *this;
}

const char* EvMatrix3::ToString(int precision) const {
  return EvStr::FloatsToText(Ptr(), 9, precision);
}

// ---- EvMatrix43 -----------------------------------------------------------

EvMatrix43& EvMatrix43::SetIdentity() {
  row[0].Set(1, 0, 0);
  row[1].Set(0, 1, 0);
  row[2].Set(0, 0, 1);
  row[3].Set(0, 0, 0);
  return *this;
}

EvMatrix43& EvMatrix43::Zero() {
  for (int i = 0; i < 4; ++i) row[i].Set(0, 0, 0);
  return *this;
}

EvMatrix43& EvMatrix43::Copy(const EvMatrix43& src) {
  for (int i = 0; i < 4; ++i) row[i] = src.row[i];
  return *this;
}

EvMatrix43& EvMatrix43::FromMatrix4(const EvMatrix4& m) {
  for (int i = 0; i < 4; ++i) row[i].Set(m.m[4 * i], m.m[4 * i + 1], m.m[4 * i + 2]);
  return *this;
}

EvMatrix43 EvMatrix43::operator+(const EvMatrix43& b) const {
  EvMatrix43 r;
  for (int i = 0; i < 4; ++i) r.row[i] = evm::Add(row[i], b.row[i]);
  return r;
}

EvMatrix43 EvMatrix43::operator-(const EvMatrix43& b) const {
  EvMatrix43 r;
  for (int i = 0; i < 4; ++i) r.row[i] = evm::Sub(row[i], b.row[i]);
  return r;
}

EvMatrix43& EvMatrix43::operator+=(const EvMatrix43& b) {
  for (int i = 0; i < 4; ++i) row[i] = evm::Add(row[i], b.row[i]);
  return *this;
}

EvMatrix43& EvMatrix43::operator-=(const EvMatrix43& b) {
  for (int i = 0; i < 4; ++i) row[i] = evm::Sub(row[i], b.row[i]);
  return *this;
}

void EvMatrix43::MulScalar(EvMatrix43& out, float s) const {
  for (int i = 0; i < 4; ++i) out.row[i] = evm::Mul(row[i], s);
}

void EvMatrix43::DivScalar(EvMatrix43& out, float f) const {
  EV_ASSERT(f!=0.0f);
  for (int i = 0; i < 4; ++i) out.row[i].Set(row[i].x / f, row[i].y / f, row[i].z / f);
}

void EvMatrix43::ScaleBy(EvMatrix43& out, float s) {
  for (int i = 0; i < 4; ++i) row[i] = evm::Mul(row[i], s);
  out.Copy(*this);
}

void EvMatrix43::DivideBy(EvMatrix43& out, float f) {
  EV_ASSERT(f!=0.0f);
  for (int i = 0; i < 4; ++i) row[i].Set(row[i].x / f, row[i].y / f, row[i].z / f);
  out.Copy(*this);
}

void EvMatrix43::TranslateLocal(int k, float d) { row[3] = evm::Add(row[3], evm::Mul(row[k], d)); }

void EvMatrix43::TranslateLocal(float a, float b, float c) {
  row[3] = evm::Add(row[3], evm::Add(evm::Mul(row[0], a),
                                     evm::Add(evm::Mul(row[1], b), evm::Mul(row[2], c))));
}

void EvMatrix43::RotateX(float a) { TurnRows(&row[1].x, &row[2].x, std::cos(a), std::sin(a), 3); }
void EvMatrix43::RotateY(float a) {
  // Ry has rows (c,0,-s),(0,1,0),(s,0,c): row0' = c*row0 - s*row2, row2' = s*row0 + c*row2.
  TurnRows(&row[0].x, &row[2].x, std::cos(a), -std::sin(a), 3);
}
void EvMatrix43::RotateZ(float a) { TurnRows(&row[0].x, &row[1].x, std::cos(a), std::sin(a), 3); }

void EvMatrix43::RotateWorldX(float a) { TurnColumns(Ptr(), 4, 3, 1, 2, std::cos(a), std::sin(a)); }
void EvMatrix43::RotateWorldY(float a) {
  // x' = c*x + s*z, z' = c*z - s*x.
  TurnColumns(Ptr(), 4, 3, 0, 2, std::cos(a), -std::sin(a));
}
void EvMatrix43::RotateWorldZ(float a) { TurnColumns(Ptr(), 4, 3, 0, 1, std::cos(a), std::sin(a)); }

void EvMatrix43::SetRotationX(float a) {
  const float c = std::cos(a), s = std::sin(a);
  row[0].Set(1, 0, 0);
  row[1].Set(0, c, s);
  row[2].Set(0, -s, c);
  row[3].Set(0, 0, 0);
}

void EvMatrix43::SetRotationY(float a) {
  const float c = std::cos(a), s = std::sin(a);
  row[0].Set(c, 0, -s);
  row[1].Set(0, 1, 0);
  row[2].Set(s, 0, c);
  row[3].Set(0, 0, 0);
}

void EvMatrix43::SetRotationZ(float a) {
  const float c = std::cos(a), s = std::sin(a);
  row[0].Set(c, s, 0);
  row[1].Set(-s, c, 0);
  row[2].Set(0, 0, 1);
  row[3].Set(0, 0, 0);
}

void EvMatrix43::NormalizeAxes() {
  for (int i = 0; i < 3; ++i) {
    const float length = row[i].Length();
    row[i].Set(row[i].x / length, row[i].y / length, row[i].z / length);
  }
}

void EvMatrix43::NormalizeAxesSafe() {
  for (int i = 0; i < 3; ++i) row[i].Normalize();
}

void EvMatrix43::SetFromAxes(const EvVector3& row1, const EvVector3& row2, const EvVector3* row0,
                             const EvVector3* translation) {
  const EvVector3 r0 = row0 ? *row0 : evm::Cross(row1, row2);
  row[0] = r0;
  row[1] = row1;
  row[2] = row2;
  if (translation)
    row[3] = *translation;
  else
    row[3].Set(0, 0, 0);
  NormalizeAxes();
}

void EvMatrix43::Inverse(EvMatrix43& out) const { EvMatrix43_Inverse(out, *this); }

void EvMatrix43::Print() const {
  EvMath_Print(
      "Matrix12\n%8.4f %8.4f %8.4f\n%8.4f %8.4f %8.4f\n%8.4f %8.4f %8.4f\n%8.4f %8.4f %8.4f\n",
      row[0].x, row[0].y, row[0].z, row[1].x, row[1].y, row[1].z, row[2].x, row[2].y, row[2].z,
      row[3].x, row[3].y, row[3].z);
}

void EvMatrix43_Copy(EvMatrix43& dst, const EvMatrix43& src) { dst.Copy(src); }

void EvMatrix43_FromMatrix4(EvMatrix43& out, const EvMatrix4& m) { out.FromMatrix4(m); }

void EvMatrix43_ToMatrix4(EvMatrix4& out, const EvMatrix43& m) { out.FromMatrix43(m); }

void EvMatrix43_RotateWorldX(EvMatrix43& m, float a) { m.RotateWorldX(a); }
void EvMatrix43_RotateWorldY(EvMatrix43& m, float a) { m.RotateWorldY(a); }
void EvMatrix43_RotateWorldZ(EvMatrix43& m, float a) { m.RotateWorldZ(a); }
void EvMatrix43_RotationX(EvMatrix43& m, float a) { m.SetRotationX(a); }
void EvMatrix43_RotationY(EvMatrix43& m, float a) { m.SetRotationY(a); }
void EvMatrix43_RotationZ(EvMatrix43& m, float a) { m.SetRotationZ(a); }

void EvMatrix43_InverseToMatrix4(EvMatrix4& out, const EvMatrix43& m) {
  EvMatrix4 full;
  full.FromMatrix43(m);
  EvMatrix4_InverseLU(out, full);
}

void EvMatrix43_Inverse(EvMatrix43& out, const EvMatrix43& m) {
  EvMatrix4 inv;
  EvMatrix43_InverseToMatrix4(inv, m);
  out.FromMatrix4(inv);
}

void EvMatrix43_RotationAboutLine(EvMatrix43& out, const EvVector3& point, const EvVector3& axis,
                                  float degrees) {
  EvMatrix4 m;
  EvMatrix4_RotationAboutLine(m, point, axis, degrees);
  out.FromMatrix4(m);
}

void EvMatrix43_ViewFromDirection(EvMatrix43& out, const EvVector3& p, const EvVector3& dir,
                                  const EvVector3& up) {
  const float h = std::sqrt(dir.x * dir.x + dir.y * dir.y);
  const float l = dir.Length();
  if (h == 0.0f || l == 0.0f) {
    out.SetIdentity();
    return;
  }
  const float sE = dir.z / l;
  const float cE = h / l;
  const float sx = -dir.x / h;
  const float cy = dir.y / h;
  const float d3 = up.Length();
  EV_ASSERT(d3!=0.0f);
  const float k = (sE * sx * up.x - sE * cy * up.y + cE * up.z) / d3;
  const float kk = 1.0f - k * k;
  const float f = kk == 0.0f ? 0.0f : std::sqrt(kk);
  out.row[0].Set(cy * k - sE * sx * f, -cE * sx, cy * f + k * sE * sx);
  out.row[1].Set(f * sE * k + sx * k, cy * cE, sx * f - k * sE * cy);
  out.row[2].Set(-f * cE, sE, cE * k);
  for (int c = 0; c < 3; ++c)
    out.row[3][c] = -(p.x * out.row[0][c] + p.y * out.row[1][c] + p.z * out.row[2][c]);
}

void EvMatrix43_Orient(EvMatrix43& out, const EvVector3& p, const EvVector3* dir,
                       const EvVector3* up, const EvVector3& scale) {
  EvVector3 f(0.0f, 0.0f, -1.0f);
  if (dir) {
    const float len = dir->Length();
    EV_ASSERT(len!=0.0f);
    f = evm::Mul(*dir, 1.0f / len);
  }
  EvVector3 u(0.0f, 0.0f, 0.0f);
  if (up) {
    const float len = up->Length();
    EV_ASSERT(len!=0.0f);
    u = evm::Mul(*up, 1.0f / len);
  }
  const float d = std::sqrt(f.x * f.x + f.y * f.y);
  EvMatrix3 a;
  if (d != 0.0f) {
    const EvMatrix3 h(-f.y / d, -f.x / d, 0, f.x / d, -f.y / d, 0, 0, 0, 1);
    const EvMatrix3 e(1, 0, 0, 0, d, f.z, 0, -f.z, d);
    a = h * e;
  } else {
    const float sigma = f.z > 0.0f ? 1.0f : -1.0f;
    a.Set(1, 0, 0, 0, 0, sigma, 0, -sigma, 0);
  }
  EvMatrix3 r = a;
  if (up) {
    const float t = u.x * a.row[0].x + u.y * a.row[1].x + u.z * a.row[2].x;
    const float c = u.x * a.row[0].z + u.y * a.row[1].z + u.z * a.row[2].z;
    const EvMatrix3 y(c, 0, t, 0, 1, 0, -t, 0, c);
    r = a * y;
  }
  EvMatrix4 r4, inv;
  r4.Set(r.row[0].x, r.row[0].y, r.row[0].z, 0, r.row[1].x, r.row[1].y, r.row[1].z, 0, r.row[2].x,
         r.row[2].y, r.row[2].z, 0, 0, 0, 0, 1);
  EvMatrix4_InverseLU(inv, r4);
  // inverse * diag(scale, 1) scales the columns.
  for (int i = 0; i < 3; ++i)
    out.row[i].Set(inv.m[4 * i] * scale.x, inv.m[4 * i + 1] * scale.y, inv.m[4 * i + 2] * scale.z);
  out.row[3] = p;
}

// ---- EvMatrix4 ------------------------------------------------------------

EvMatrix4& EvMatrix4::Set(float a00, float a01, float a02, float a03, float a10, float a11,
                          float a12, float a13, float a20, float a21, float a22, float a23,
                          float a30, float a31, float a32, float a33) {
  const float v[16] = {a00, a01, a02, a03, a10, a11, a12, a13,
                       a20, a21, a22, a23, a30, a31, a32, a33};
  std::memcpy(m, v, sizeof m);
  return *this;
}

EvMatrix4& EvMatrix4::SetIdentity() {
  return Set(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

EvMatrix4& EvMatrix4::Zero() {
  std::memset(m, 0, sizeof m);
  return *this;
}

EvMatrix4& EvMatrix4::Copy(const EvMatrix4& src) {
  std::memcpy(m, src.m, sizeof m);
  return *this;
}

EvMatrix4& EvMatrix4::Assign(const EvMatrix4& src) { return Copy(src); }

void EvMatrix4::SetRow(int k, const EvVector3& v) {
  if (k < 0 || k > 3) return;
  m[4 * k] = v.x;
  m[4 * k + 1] = v.y;
  m[4 * k + 2] = v.z;
}

void EvMatrix4::GetRow(int k, EvVector3& out) const {
  if (k < 0 || k > 3) return;
  out.Set(m[4 * k], m[4 * k + 1], m[4 * k + 2]);
}

void EvMatrix4::SetColumn(int k, const EvVector3& v) {
  if (k < 0 || k > 2) return;
  m[k] = v.x;
  m[4 + k] = v.y;
  m[8 + k] = v.z;
}

void EvMatrix4::GetAxisColumn(int k, EvVector3& out) const {
  if (k < 0 || k > 2) return;
  out.Set(m[k], m[4 + k], m[8 + k]);
}

EvMatrix4& EvMatrix4::FromMatrix43(const EvMatrix43& src) {
  return Set(src.row[0].x, src.row[0].y, src.row[0].z, 0, src.row[1].x, src.row[1].y,
             src.row[1].z, 0, src.row[2].x, src.row[2].y, src.row[2].z, 0, src.row[3].x,
             src.row[3].y, src.row[3].z, 1);
}

void EvMatrix4::ToMatrix43(EvMatrix43& out) const { out.FromMatrix4(*this); }

EvMatrix4 EvMatrix4::operator+(const EvMatrix4& b) const {
  EvMatrix4 r;
  for (int i = 0; i < 16; ++i) r.m[i] = m[i] + b.m[i];
  return r;
}

EvMatrix4 EvMatrix4::operator-(const EvMatrix4& b) const {
  EvMatrix4 r;
  for (int i = 0; i < 16; ++i) r.m[i] = m[i] - b.m[i];
  return r;
}

EvMatrix4& EvMatrix4::operator+=(const EvMatrix4& b) {
  for (int i = 0; i < 16; ++i) m[i] += b.m[i];
  return *this;
}

EvMatrix4& EvMatrix4::operator-=(const EvMatrix4& b) {
  for (int i = 0; i < 16; ++i) m[i] -= b.m[i];
  return *this;
}

void EvMatrix4::MulScalar(EvMatrix4& out, float s) const {
  for (int i = 0; i < 16; ++i) out.m[i] = m[i] * s;
}

void EvMatrix4::DivScalar(EvMatrix4& out, float f) const {
  EV_ASSERT(f!=0.0f);
  for (int i = 0; i < 16; ++i) out.m[i] = m[i] / f;
}

void EvMatrix4::ScaleBy(EvMatrix4& out, float s) {
  for (int i = 0; i < 16; ++i) m[i] *= s;
  out.Copy(*this);
}

void EvMatrix4::DivideBy(EvMatrix4& out, float f) {
  EV_ASSERT(f!=0.0f);
  for (int i = 0; i < 16; ++i) m[i] /= f;
  out.Copy(*this);
}

void EvMatrix4::Transpose() {
  for (int r = 0; r < 4; ++r)
    for (int c = r + 1; c < 4; ++c) {
      const float t = m[4 * r + c];
      m[4 * r + c] = m[4 * c + r];
      m[4 * c + r] = t;
    }
}

namespace {

// Determinant of the 3x3 left after removing row r and column c.
float Minor4(const float* m, int r, int c) {
  float v[9];
  int n = 0;
  for (int i = 0; i < 4; ++i) {
    if (i == r) continue;
    for (int j = 0; j < 4; ++j) {
      if (j == c) continue;
      v[n++] = m[4 * i + j];
    }
  }
  return Det3(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
}

}  // namespace

float EvMatrix4::Determinant() const {
  return m[0] * Minor4(m, 0, 0) - m[1] * Minor4(m, 0, 1) + m[2] * Minor4(m, 0, 2) -
         m[3] * Minor4(m, 0, 3);
}

void EvMatrix4::Adjugate(EvMatrix4& out) const {
  EvMatrix4 t;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      const float minor = Minor4(m, c, r);
      t.m[4 * r + c] = ((r + c) & 1) ? -minor : minor;
    }
  out = t;
}

void EvMatrix4::Inverse(EvMatrix4& out) const {
  const float det = Determinant();
  EvMatrix4 adj;
  Adjugate(adj);
  const float r = 1.0f / det;
  for (int i = 0; i < 16; ++i) out.m[i] = adj.m[i] * r;
}

bool EvMatrix4::Invert() {
  EvMatrix4 inv;
  Inverse(inv);
  *this = inv;
  return true;
}

bool EvMatrix4::InvertFast() {
  // Blocks: A rows 0-1 cols 0-1, B rows 0-1 cols 2-3, C rows 2-3 cols 0-1, D rows 2-3 cols 2-3.
  struct M2 {
    float a, b, c, d;
  };
  auto mul = [](const M2& x, const M2& y) {
    return M2{x.a * y.a + x.b * y.c, x.a * y.b + x.b * y.d, x.c * y.a + x.d * y.c,
              x.c * y.b + x.d * y.d};
  };
  const M2 A{m[0], m[1], m[4], m[5]};
  const M2 B{m[2], m[3], m[6], m[7]};
  const M2 C{m[8], m[9], m[12], m[13]};
  const M2 D{m[10], m[11], m[14], m[15]};
  M2 r0 = A;
  if (!Inverse2(r0.a, r0.b, r0.c, r0.d)) return false;
  const M2 r1 = mul(C, r0);
  const M2 r2 = mul(r0, B);
  const M2 r3 = mul(C, r2);
  M2 r5{r3.a - D.a, r3.b - D.b, r3.c - D.c, r3.d - D.d};
  if (!Inverse2(r5.a, r5.b, r5.c, r5.d)) return false;
  const M2 nc = mul(r5, r1);
  const M2 t = mul(r2, nc);
  const M2 na{r0.a - t.a, r0.b - t.b, r0.c - t.c, r0.d - t.d};
  const M2 nb = mul(r2, r5);
  const M2 nd{-r5.a, -r5.b, -r5.c, -r5.d};
  Set(na.a, na.b, nb.a, nb.b, na.c, na.d, nb.c, nb.d, nc.a, nc.b, nd.a, nd.b, nc.c, nc.d, nd.c,
      nd.d);
  return true;
}

void EvMatrix4::InverseFast(EvMatrix4& out) const {
  out = *this;
  out.InvertFast();
}

void EvMatrix4::SnapToZero() {
  for (int i = 0; i < 16; ++i)
    if (std::fabs(m[i]) < 0.0001f) m[i] = 0.0f;
}

void EvMatrix4::TransformVector(EvVector3& out, float x, float y, float z) const {
  out.Set(x * m[0] + y * m[4] + z * m[8], x * m[1] + y * m[5] + z * m[9],
          x * m[2] + y * m[6] + z * m[10]);
}

void EvMatrix4::TranslateLocal(int k, float d) {
  for (int c = 0; c < 4; ++c) m[12 + c] += m[4 * k + c] * d;
}

void EvMatrix4::TranslateLocal(float a, float b, float c) {
  for (int k = 0; k < 4; ++k) m[12 + k] += a * m[k] + b * m[4 + k] + c * m[8 + k];
}

void EvMatrix4::RotateX(float a) { TurnRows(m + 4, m + 8, std::cos(a), std::sin(a), 4); }
void EvMatrix4::RotateY(float a) { TurnRows(m, m + 8, std::cos(a), -std::sin(a), 4); }
void EvMatrix4::RotateZ(float a) { TurnRows(m, m + 4, std::cos(a), std::sin(a), 4); }

void EvMatrix4::RotateWorldX(float a) { TurnColumns(m, 4, 4, 1, 2, std::cos(a), std::sin(a)); }
void EvMatrix4::RotateWorldY(float a) { TurnColumns(m, 4, 4, 0, 2, std::cos(a), -std::sin(a)); }
void EvMatrix4::RotateWorldZ(float a) { TurnColumns(m, 4, 4, 0, 1, std::cos(a), std::sin(a)); }

bool EvMatrix4::RotateAxis(float a, float x, float y, float z) {
  const float sq = x * x + y * y + z * z;
  if (sq == 0.0f) return false;
  if (sq != 1.0f) {
    const float r = 1.0f / std::sqrt(sq);
    x *= r;
    y *= r;
    z *= r;
  }
  const float c = std::cos(a), s = std::sin(a), t = 1.0f - c;
  EvMatrix4 r, out;
  r.Set(c + t * x * x, t * x * y + s * z, t * x * z - s * y, 0, t * x * y - s * z, c + t * y * y,
        t * y * z + s * x, 0, t * x * z + s * y, t * y * z - s * x, c + t * z * z, 0, 0, 0, 0, 1);
  r.Multiply(out, *this);
  *this = out;
  return true;
}

void EvMatrix4::SetRotationX(float a) {
  const float c = std::cos(a), s = std::sin(a);
  Set(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
}

void EvMatrix4::SetRotationY(float a) {
  const float c = std::cos(a), s = std::sin(a);
  Set(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
}

void EvMatrix4::SetRotationZ(float a) {
  const float c = std::cos(a), s = std::sin(a);
  Set(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

void EvMatrix4::Scale(float sx, float sy, float sz) {
  for (int c = 0; c < 4; ++c) {
    m[c] *= sx;
    m[4 + c] *= sy;
    m[8 + c] *= sz;
  }
}

void EvMatrix4::GetScale(float& sx, float& sy, float& sz) const {
  sx = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
  sy = std::sqrt(m[4] * m[4] + m[5] * m[5] + m[6] * m[6]);
  sz = std::sqrt(m[8] * m[8] + m[9] * m[9] + m[10] * m[10]);
}

void EvMatrix4::NormalizeAxes() {
  for (int k = 0; k < 3; ++k) {
    float* row = m + 4 * k;
    const float length = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
    if (length == 0.0f) {
      row[0] = row[1] = row[2] = 0.0f;
      row[k] = 1.0f;
    } else {
      row[0] /= length;
      row[1] /= length;
      row[2] /= length;
    }
  }
}

void EvMatrix4::SetAxes(const EvVector3& dir, const EvVector3& up) {
  SetRow(0, evm::Cross(dir, up));
  SetRow(1, dir);
  SetRow(2, up);
  NormalizeAxes();
  // Turning by pi negates rows 0 and 1: local -Y ends up along dir.
  RotateZ(EV_PI);
}

void EvMatrix4::LookAt(const EvVector3& target, const EvVector3& up) {
  const EvVector3 dir(target.x - m[12], target.y - m[13], target.z - m[14]);
  if (dir.x == 0.0f && dir.y == 0.0f && dir.z == 0.0f) return;
  SetAxes(dir, up);
}

void EvMatrix4::LookAtZUp(const EvVector3& target) { LookAt(target, EvVector3(0, 0, 1)); }

void EvMatrix4::SetAxesFromDirection(const EvVector3& dir) {
  const EvVector3 back = evm::Neg(dir);
  const EvVector3 r0 = evm::Cross(back, EvVector3(0, 0, 1));
  SetRow(1, back);
  SetRow(0, r0);
  SetRow(2, evm::Cross(r0, back));
}

void EvMatrix4::Perspective(float fovY, float aspect, float zNear, float zFar) {
  const float top = zNear * std::tan(fovY / 2.0f);
  const float right = top * aspect;
  const float left = -right;
  const float bottom = -top;
  EvMatrix4 p, out;
  p.Zero();
  p.m[0] = 2.0f * zNear / (right - left);
  p.m[5] = 2.0f * zNear / (top - bottom);
  p.m[2] = (right + left) / (right - left);
  p.m[6] = (top + bottom) / (top - bottom);
  p.m[10] = -(zFar + zNear) / (zFar - zNear);
  p.m[11] = -1.0f;
  p.m[14] = -2.0f * zFar * zNear / (zFar - zNear);
  p.m[15] = 0.0f;
  p.Multiply(out, *this);
  *this = out;
}

void EvMatrix4::Orthographic(float left, float right, float top, float bottom, float zNear,
                             float zFar, bool rightHanded) {
  EvMatrix4 o, out;
  o.SetIdentity();
  o.m[0] = 2.0f / (right - left);
  o.m[5] = 2.0f / (top - bottom);
  o.m[10] = rightHanded ? 1.0f / (zNear - zFar) : 1.0f / (zFar - zNear);
  o.m[14] = zNear / (zNear - zFar);
  o.Multiply(out, *this);
  *this = out;
}

void EvMatrix4::LookAtView(const EvVector3& eye, const EvVector3& target, const EvVector3& up) {
  EvVector3 z = evm::Sub(eye, target);
  z.Normalize();
  EvVector3 x = evm::Cross(up, z);
  x.Normalize();
  EvVector3 y = evm::Cross(z, x);
  y.Normalize();
  EvMatrix4 v, out;
  v.Set(x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0, -evm::Dot(x, eye), -evm::Dot(y, eye),
        -evm::Dot(z, eye), 1);
  v.Multiply(out, *this);
  *this = out;
}

void EvMatrix4::LookAtView(float ex, float ey, float ez, float tx, float ty, float tz, float ux,
                           float uy, float uz) {
  LookAtView(EvVector3(ex, ey, ez), EvVector3(tx, ty, tz), EvVector3(ux, uy, uz));
}

void EvMatrix4::Reflect(const EvVector4& plane) {
  EvVector4 p = plane;
  p.NormalizeXYZ();
  const float a = p.x, b = p.y, c = p.z, d = p.w;
  Set(1 - 2 * a * a, -2 * a * b, -2 * a * c, 0, -2 * a * b, 1 - 2 * b * b, -2 * b * c, 0,
      -2 * a * c, -2 * b * c, 1 - 2 * c * c, 0, -2 * a * d, -2 * b * d, -2 * c * d, 1);
}

void EvMatrix4::Print() const {
  EvMath_Print(
      "Matrix16\n%8.4f %8.4f %8.4f %8.4f\n%8.4f %8.4f %8.4f %8.4f\n%8.4f %8.4f %8.4f %8.4f\n"
      "%8.4f %8.4f %8.4f %8.4f\n",
      m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11], m[12], m[13], m[14],
      m[15]);
}

// ---- free EvMatrix4 forms -------------------------------------------------

void EvMatrix4_Identity(EvMatrix4& m) { m.SetIdentity(); }

void EvMatrix4_Copy(EvMatrix4& dst, const EvMatrix4& src) { dst.Copy(src); }

void EvMatrix4_ToDoubles(const EvMatrix4& m, double* out16) {
  for (int i = 0; i < 16; ++i) out16[i] = m.m[i];
}

void EvMatrix4_Scale(EvMatrix4& out, float s, const EvMatrix4& m) { m.MulScalar(out, s); }

void EvMatrix4_RotationX(EvMatrix4& m, float a) { m.SetRotationX(a); }
void EvMatrix4_RotationY(EvMatrix4& m, float a) { m.SetRotationY(a); }
void EvMatrix4_RotationZ(EvMatrix4& m, float a) { m.SetRotationZ(a); }

void EvMatrix4_InverseLU(EvMatrix4& out, const EvMatrix4& src) {
  float lu[16];
  std::memcpy(lu, src.m, sizeof lu);
  int index[4];
  float sign;
  EvMath_LUDecompose(lu, index, sign, 4);
  EvMatrix4 result;
  for (int c = 0; c < 4; ++c) {
    float col[4] = {0, 0, 0, 0};
    col[c] = 1.0f;
    EvMath_LUBackSubstitute(lu, index, col, 4);
    for (int r = 0; r < 4; ++r) result.m[4 * r + c] = col[r];
  }
  out = result;
}

void EvMatrix4_RotationAboutLine(EvMatrix4& out, const EvVector3& p, const EvVector3& axis,
                                 float degrees) {
  const float angle = degrees * EV_DEG2RAD;
  if (axis.x != 0.0f || axis.y != 0.0f) {
    const float l1 = axis.Length();
    EV_ASSERT(l1!=0.0f);
    const float l2 = std::sqrt(axis.x * axis.x + axis.y * axis.y);
    EV_ASSERT(l2!=0.0f);
    const float t = l2 / l1, o = axis.z / l1, u = axis.x / l2, v = axis.y / l2;
    // Column 0 of the frame is the unit axis, so the rotation about the line
    // becomes a rotation about X inside the frame.
    EvMatrix4 f, ft, rx, tmp;
    f.Set(u * t, -v, -u * o, 0, v * t, u, -v * o, 0, o, 0, t, 0, 0, 0, 0, 1);
    EvVector3 pf;
    f.TransformVector(pf, p.x, p.y, p.z);
    f.m[12] = -pf.x;
    f.m[13] = -pf.y;
    f.m[14] = -pf.z;
    ft.Set(u * t, v * t, o, 0, -v, u, 0, 0, -u * o, -v * o, t, 0, p.x, p.y, p.z, 1);
    rx.SetRotationX(angle);
    f.Multiply(tmp, rx);
    tmp.Multiply(out, ft);
    return;
  }
  if (axis.z == 0.0f) {
    // No axis, no rotation.
    out.SetIdentity();
    return;
  }
  out.SetRotationZ(axis.z > 0.0f ? angle : -angle);
  EvVector3 pr;
  out.TransformVector(pr, -p.x, -p.y, -p.z);
  out.m[12] = pr.x + p.x;
  out.m[13] = pr.y + p.y;
  out.m[14] = pr.z + p.z;
}

// ---- LU on bare arrays ----------------------------------------------------

void EvMath_LUDecompose(float* m, int* index, float& sign, int n) {
  float scaleStack[16];
  std::unique_ptr<float[]> scaleHeap;
  float* scale = scaleStack;
  if (n > 16) {
    scaleHeap.reset(new float[n]);
    scale = scaleHeap.get();
  }
  sign = 1.0f;
  for (int i = 0; i < n; ++i) {
    float big = 0.0f;
    for (int j = 0; j < n; ++j) {
      const float t = std::fabs(m[i * n + j]);
      if (t > big) big = t;
    }
    EV_ASSERT(big!=0.0f);
    scale[i] = 1.0f / big;
  }
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < j; ++i) {
      float sum = m[i * n + j];
      for (int k = 0; k < i; ++k) sum -= m[i * n + k] * m[k * n + j];
      m[i * n + j] = sum;
    }
    float big = 0.0f;
    int pivot = j;
    for (int i = j; i < n; ++i) {
      float sum = m[i * n + j];
      for (int k = 0; k < j; ++k) sum -= m[i * n + k] * m[k * n + j];
      m[i * n + j] = sum;
      const float t = scale[i] * std::fabs(sum);
      if (t >= big) {
        big = t;
        pivot = i;
      }
    }
    if (pivot != j) {
      for (int k = 0; k < n; ++k) {
        const float t = m[pivot * n + k];
        m[pivot * n + k] = m[j * n + k];
        m[j * n + k] = t;
      }
      sign = -sign;
      const float t = scale[pivot];
      scale[pivot] = scale[j];
      scale[j] = t;
    }
    index[j] = pivot;
    if (m[j * n + j] == 0.0f) m[j * n + j] = EvMath_BitsAsFloat(0x33D6BF95u);
    if (j != n - 1) {
      const float r = 1.0f / m[j * n + j];
      for (int i = j + 1; i < n; ++i) m[i * n + j] *= r;
    }
  }
}

void EvMath_LUBackSubstitute(const float* m, const int* index, float* b, int dim) {
  int first = -1;
  for (int i = 0; i < dim; ++i) {
    const int ip = index[i];
    float sum = b[ip];
    b[ip] = b[i];
    if (first >= 0) {
      for (int j = first; j < i; ++j) sum -= m[i * dim + j] * b[j];
    } else if (sum != 0.0f) {
      // Leading zeros of b need no elimination.
      first = i;
    }
    b[i] = sum;
  }
  for (int i = dim - 1; i >= 0; --i) {
    float sum = b[i];
    for (int j = i + 1; j < dim; ++j) sum -= m[i * dim + j] * b[j];
    EV_ASSERT(m[i*dim + i]!=0.0f);
    b[i] = sum / m[i * dim + i];
  }
}
