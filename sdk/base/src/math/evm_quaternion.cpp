#include "base/math/evm_quaternion.h"

#include <algorithm>
#include <cmath>

#include "base/math/ev_math.h"
#include "base/core/ev_str.h"
#include "evm_internal.h"

namespace {

const int kNext[3] = {1, 2, 0};

inline float Clamp1(float v) { return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v); }

// Quaternion of the rows as EvMatrix3::ToQuaternion forms it; q[0..2] is the
// vector part, q[3] the scalar part.
void Matrix3Quaternion(const EvMatrix3& mat, float* q) {
  auto m = [&mat](int r, int c) { return mat.row[r][c]; };
  const float trace = m(0, 0) + m(1, 1) + m(2, 2);
  if (trace > 0.0f) {
    const float t = trace + 1.0f;
    const float s = 0.5f * EvMath_RSqrt(t);
    q[3] = t * s;
    q[0] = (m(2, 1) - m(1, 2)) * s;
    q[1] = (m(0, 2) - m(2, 0)) * s;
    q[2] = (m(1, 0) - m(0, 1)) * s;
    return;
  }
  int i = m(0, 0) < m(1, 1) ? 1 : 0;
  if (m(2, 2) > m(i, i)) i = 2;
  const int j = kNext[i];
  const int k = kNext[j];
  const float t = m(i, i) - (m(j, j) + m(k, k)) + 1.0f;
  const float s = 0.5f * EvMath_RSqrt(t);
  q[i] = t * s;
  q[3] = (m(k, j) - m(j, k)) * s;
  q[j] = (m(i, j) + m(j, i)) * s;
  q[k] = (m(i, k) + m(k, i)) * s;
}

}  // namespace

// ---- matrices to rotation forms -------------------------------------------

void EvMatrix3::ToQuaternion(EvQuaternion& out) const {
  float q[4];
  Matrix3Quaternion(*this, q);
  out.Set(q[0], q[1], q[2], q[3]);
}

void EvMatrix3::ToCQuat(EvVector3& out) const {
  EvQuaternion q;
  ToQuaternion(q);
  if (q.w < 0.0f)
    out.Set(-q.x, -q.y, -q.z);
  else
    out.Set(q.x, q.y, q.z);
}

void EvMatrix3::ToRotation(EvRotation& out) const {
  float q[4];
  Matrix3Quaternion(*this, q);
  float angle = EvMath_ACosClamped(q[3]);
  if (std::fabs(angle) < 1e-10f) {
    out.vec.Set(0.0f, 0.0f, 1.0f);
    out.angle = 0.0f;
  } else {
    out.vec.Set(q[0], q[1], q[2]);
    out.vec.Normalize();
    out.vec.FixDegenerateNormal();
    out.angle = angle * 2.0f * EV_RAD2DEG;
  }
  out.origin.Set(0.0f, 0.0f, 0.0f);
  out.axis = *this;
  out.axisValid = true;
}

void EvMatrix3::ToAngularVelocity(EvVector3& out) const {
  EvRotation r;
  ToRotation(r);
  out = evm::Mul(r.vec, r.angle * EV_DEG2RAD);
}

void EvMatrix3::ToAngles(EvAngles& out) const {
  const float s = Clamp1(row[0].z);
  const float p = -EvMath_ASin(s);
  out.pitch = p * EV_RAD2DEG;
  if (std::cos(p) > 0.0009765625f) {
    out.yaw = EvMath_ATan2(row[0].y, row[0].x) * EV_RAD2DEG;
    out.roll = EvMath_ATan2(row[1].z, row[2].z) * EV_RAD2DEG;
  } else {
    out.yaw = -EvMath_ATan2(row[1].x, row[1].y) * EV_RAD2DEG;
    out.roll = 0.0f;
  }
}

void EvMatrix4::ToQuaternion(EvQuaternion& out) const {
  auto e = [this](int r, int c) { return m[4 * r + c]; };
  const float trace = e(0, 0) + e(1, 1) + e(2, 2);
  if (trace > 0.0f) {
    float s = std::sqrt(trace + 1.0f);
    out.w = s * 0.5f;
    s = 0.5f / s;
    out.x = (e(1, 2) - e(2, 1)) * s;
    out.y = (e(2, 0) - e(0, 2)) * s;
    out.z = (e(0, 1) - e(1, 0)) * s;
    return;
  }
  int i = e(0, 0) < e(1, 1) ? 1 : 0;
  if (e(2, 2) > e(i, i)) i = 2;
  const int j = kNext[i];
  const int k = kNext[j];
  float s = std::sqrt(e(i, i) - (e(j, j) + e(k, k)) + 1.0f);
  float q[3];
  q[i] = s * 0.5f;
  if (s != 0.0f) s = 0.5f / s;
  out.w = (e(j, k) - e(k, j)) * s;
  q[j] = (e(i, j) + e(j, i)) * s;
  q[k] = (e(i, k) + e(k, i)) * s;
  out.x = q[0];
  out.y = q[1];
  out.z = q[2];
}

void EvMatrix4::RotateByQuaternion(float x, float y, float z, float w) {
  EvMatrix4 r, out;
  r.Set(1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * z * w, 2 * x * z - 2 * y * w, 0,
        2 * x * y - 2 * z * w, 1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * x * w, 0,
        2 * x * z + 2 * y * w, 2 * y * z - 2 * x * w, 1 - 2 * x * x - 2 * y * y, 0, 0, 0, 0, 1);
  r.Multiply(out, *this);
  *this = out;
}

float EvMath_AngleFromSinCos(float s, float c) {
  const float a = EvMath_ASinClamped(s);
  if (c < 0.0f) return EV_PI - a;
  if (s < 0.0f) return EV_TWO_PI + a;
  return a;
}

namespace {

bool AxisAngleFailed(float& angle, float& x, float& y, float& z) {
  x = 0.0f;
  y = 1.0f;
  z = 0.0f;
  angle = 0.0f;
  return false;
}

}  // namespace

bool EvMatrix4::ToAxisAngle(float& angle, float& x, float& y, float& z) const {
  auto e = [this](int r, int c) { return m[4 * r + c]; };
  const float s1 = e(0, 1) + e(1, 0);
  const float s2 = e(0, 2) + e(2, 0);
  const float s3 = e(1, 2) + e(2, 1);
  const int zeros = (s1 == 0.0f) + (s2 == 0.0f) + (s3 == 0.0f);
  EvVector3 axis;
  if (zeros == 3) {
    // A rotation about one coordinate axis.
    float sine, cosine;
    if (e(0, 0) != 0.0f && e(1, 0) == 0.0f && e(2, 0) == 0.0f) {
      axis.Set(e(0, 0), 0.0f, 0.0f);
      cosine = e(1, 1);
      sine = e(1, 2);
    } else if (e(0, 1) == 0.0f && e(1, 1) != 0.0f && e(2, 1) == 0.0f) {
      axis.Set(0.0f, e(1, 1), 0.0f);
      cosine = e(0, 0);
      sine = e(2, 0);
    } else if (e(0, 2) == 0.0f && e(1, 2) == 0.0f && e(2, 2) != 0.0f) {
      axis.Set(0.0f, 0.0f, e(2, 2));
      cosine = e(0, 0);
      sine = e(0, 1);
    } else {
      return AxisAngleFailed(angle, x, y, z);
    }
    if (sine < -1.0f || sine > 1.0f || cosine < -1.0f || cosine > 1.0f)
      return AxisAngleFailed(angle, x, y, z);
    const float sq = evm::LengthSq(axis);
    if (sq == 0.0f) return AxisAngleFailed(angle, x, y, z);
    if (sq != 1.0f) axis = evm::Mul(axis, 1.0f / std::sqrt(sq));
    x = axis.x;
    y = axis.y;
    z = axis.z;
    angle = EvMath_AngleFromSinCos(sine, cosine);
    return true;
  }
  if (zeros <= 1) {
    if (s1 != 0.0f && s2 != 0.0f)
      axis.Set(1.0f, s3 / s2, s3 / s1);
    else if (s1 != 0.0f && s3 != 0.0f)
      axis.Set(s2 / s3, 1.0f, s2 / s1);
    else
      axis.Set(s1 / s3, s1 / s2, 1.0f);
  } else {
    const float d1 = e(0, 1) - e(1, 0);
    const float d2 = e(2, 0) - e(0, 2);
    const float d3 = e(1, 2) - e(2, 1);
    if (d3 != 0.0f)
      axis.Set(1.0f, d2 / d3, d1 / d3);
    else if (d2 != 0.0f)
      axis.Set(d3 / d2, 1.0f, d1 / d2);
    else if (d1 != 0.0f)
      axis.Set(d3 / d1, d2 / d1, 1.0f);
    else
      return AxisAngleFailed(angle, x, y, z);
  }
  const float sq = evm::LengthSq(axis);
  if (sq == 0.0f || !std::isfinite(sq)) return AxisAngleFailed(angle, x, y, z);
  axis = evm::Mul(axis, 1.0f / std::sqrt(sq));
  float sine, a;
  int k;
  if (axis.x != 0.0f) {
    a = axis.x;
    k = 0;
    sine = (e(1, 2) - e(2, 1)) / (2.0f * a);
  } else if (axis.y != 0.0f) {
    a = axis.y;
    k = 1;
    sine = (e(2, 0) - e(0, 2)) / (2.0f * a);
  } else {
    a = axis.z;
    k = 2;
    sine = (e(0, 1) - e(1, 0)) / (2.0f * a);
  }
  const float denominator = 1.0f - a * a;
  // An axis along a coordinate axis leaves no way to read the cosine here.
  if (denominator == 0.0f) return AxisAngleFailed(angle, x, y, z);
  const float cosine = (e(k, k) - a * a) / denominator;
  x = axis.x;
  y = axis.y;
  z = axis.z;
  angle = EvMath_AngleFromSinCos(Clamp1(sine), Clamp1(cosine));
  return true;
}

bool EvMatrix4::ToAxisAngle(EvVector4& out) const {
  float angle, x, y, z;
  const bool ok = ToAxisAngle(angle, x, y, z);
  out.Set(x, y, z, angle);
  return ok;
}

// ---- EvQuaternion ---------------------------------------------------------

void EvQuaternion::Negate(EvQuaternion& out) const { out.Set(-x, -y, -z, -w); }

EvQuaternion& EvQuaternion::Assign(const EvQuaternion& q) { return Set(q.x, q.y, q.z, q.w); }

EvQuaternion EvQuaternion::operator+(const EvQuaternion& q) const {
  return EvQuaternion(x + q.x, y + q.y, z + q.z, w + q.w);
}

EvQuaternion EvQuaternion::operator*(float s) const {
  return EvQuaternion(x * s, y * s, z * s, w * s);
}

EvQuaternion operator*(float s, const EvQuaternion& q) { return q * s; }

bool EvQuaternion::Equals(const EvQuaternion& q) const {
  return x == q.x && y == q.y && z == q.z && w == q.w;
}

void EvQuaternion::ToMatrix3(EvMatrix3& out) const {
  out.Set(1 - 2 * y * y - 2 * z * z, 2 * x * y - 2 * w * z, 2 * x * z + 2 * w * y,
          2 * x * y + 2 * w * z, 1 - 2 * x * x - 2 * z * z, 2 * y * z - 2 * w * x,
          2 * x * z - 2 * w * y, 2 * y * z + 2 * w * x, 1 - 2 * x * x - 2 * y * y);
}

void EvQuaternion::ToMatrix4(EvMatrix4& out) const {
  EvMatrix3 m;
  ToMatrix3(m);
  m.ToMat4(out);
}

void EvQuaternion::ToCompressed(EvCompressedQuaternion& out) const {
  if (w < 0.0f) {
    out.x = -x;
    out.y = -y;
    out.z = -z;
  } else {
    out.x = x;
    out.y = y;
    out.z = z;
  }
}

void EvQuaternion::ToAngularVelocity(EvVector3& out) const {
  EvVector3 v(x, y, z);
  v.Normalize();
  const float angle = EvMath_ACosClamped(w);
  out = evm::Mul(v, angle);
}

void EvQuaternion::Slerp(const EvQuaternion& from, const EvQuaternion& to, float t) {
  if (t <= 0.0f) {
    *this = from;
    return;
  }
  if (t >= 1.0f || from.Equals(to)) {
    *this = to;
    return;
  }
  float cosom = from.x * to.x + from.y * to.y + from.z * to.z + from.w * to.w;
  EvQuaternion q = to;
  if (cosom < 0.0f) {
    cosom = -cosom;
    to.Negate(q);
  }
  float scale0, scale1;
  if (1.0f - cosom > 1e-6f) {
    const float s2 = 1.0f - cosom * cosom;
    const float r = EvMath_RSqrt(s2);
    const float omega = EvMath_FastAtan(s2 * r, cosom);
    scale0 = EvMath_FastSin((1.0f - t) * omega) * r;
    scale1 = EvMath_FastSin(t * omega) * r;
  } else {
    scale0 = 1.0f - t;
    scale1 = t;
  }
  Set(from.x * scale0 + q.x * scale1, from.y * scale0 + q.y * scale1,
      from.z * scale0 + q.z * scale1, from.w * scale0 + q.w * scale1);
}

void EvQuaternion_FromAxisAngle(const EvVector4& in, EvQuaternion& out) {
  const float s = std::sin(in.w * 0.5f);
  out.Set(in.x * s, in.y * s, in.z * s, std::cos(in.w * 0.5f));
}

void EvQuaternion_ToAxisAngle(const EvQuaternion& q, EvVector4& out) {
  // Clamped so that a scalar part rounded just past 1 still gives an angle.
  const float angle = 2.0f * EvMath_ACosClamped(q.w);
  const float s = std::sin(angle * 0.5f);
  if (s != 0.0f)
    out.Set(q.x / s, q.y / s, q.z / s, angle);
  else
    out.Set(1.0f, 0.0f, 0.0f, 0.0f);
}

void EvQuaternion_Slerp(EvQuaternion& out, const EvQuaternion& from, const EvQuaternion& to,
                        float t) {
  float c = from.x * to.x + from.y * to.y + from.z * to.z + from.w * to.w;
  EvQuaternion q = to;
  if (c < 0.0f) {
    c = -c;
    to.Negate(q);
  }
  float k0, k1;
  if (1.0f - c > 0.0001f) {
    const float omega = std::acos(c);
    const float s = std::sin(omega);
    k0 = std::sin((1.0f - t) * omega) / s;
    k1 = std::sin(t * omega) / s;
  } else {
    k0 = 1.0f - t;
    k1 = t;
  }
  out.Set(from.x * k0 + q.x * k1, from.y * k0 + q.y * k1, from.z * k0 + q.z * k1,
          from.w * k0 + q.w * k1);
}

void EvQuaternion_ToMatrix3(EvMatrix3& out, const EvVector3& v, float w) {
  const float x = v.x, y = v.y, z = v.z;
  out.Set(1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * w * z, 2 * x * z - 2 * w * y,
          2 * x * y - 2 * w * z, 1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * w * x,
          2 * x * z + 2 * w * y, 2 * y * z - 2 * w * x, 1 - 2 * x * x - 2 * y * y);
}

// ---- EvCompressedQuaternion -----------------------------------------------

void EvCompressedQuaternion::ToQuaternion(EvQuaternion& out) const {
  out.Set(x, y, z, std::sqrt(std::fabs(1.0f - (x * x + y * y + z * z))));
}

void EvCompressedQuaternion::ToMatrix3(EvMatrix3& out) const {
  EvQuaternion q;
  ToQuaternion(q);
  q.ToMatrix3(out);
}

void EvCompressedQuaternion::ToMatrix4(EvMatrix4& out) const {
  EvQuaternion q;
  ToQuaternion(q);
  q.ToMatrix4(out);
}

// ---- EvAngles -------------------------------------------------------------

namespace {

float Wrap360(float a) {
  if (a >= 360.0f || a < 0.0f) a -= std::floor(a / 360.0f) * 360.0f;
  if (a >= 360.0f)
    a -= 360.0f;
  else if (a < 0.0f)
    a += 360.0f;
  return a;
}

struct SinCos3 {
  float sp, cp, sy, cy, sr, cr;
  explicit SinCos3(const EvAngles& a) {
    const float p = a.pitch * EV_DEG2RAD, y = a.yaw * EV_DEG2RAD, r = a.roll * EV_DEG2RAD;
    sp = std::sin(p);
    cp = std::cos(p);
    sy = std::sin(y);
    cy = std::cos(y);
    sr = std::sin(r);
    cr = std::cos(r);
  }
};

}  // namespace

EvAngles& EvAngles::WrapTo360() {
  pitch = Wrap360(pitch);
  yaw = Wrap360(yaw);
  roll = Wrap360(roll);
  return *this;
}

EvAngles& EvAngles::WrapTo180() {
  WrapTo360();
  if (pitch > 180.0f) pitch -= 360.0f;
  if (yaw > 180.0f) yaw -= 360.0f;
  if (roll > 180.0f) roll -= 360.0f;
  return *this;
}

void EvAngles::ToForward(EvVector3& out) const {
  const SinCos3 t(*this);
  out.Set(t.cp * t.cy, t.cp * t.sy, -t.sp);
}

void EvAngles::ToMatrix3(EvMatrix3& out) const {
  const SinCos3 t(*this);
  out.Set(t.cp * t.cy, t.cp * t.sy, -t.sp, t.sr * t.sp * t.cy - t.cr * t.sy,
          t.cr * t.cy + t.sr * t.sp * t.sy, t.sr * t.cp, t.cr * t.sp * t.cy + t.sr * t.sy,
          t.cr * t.sp * t.sy - t.sr * t.cy, t.cr * t.cp);
}

void EvAngles::ToMatrix4(EvMatrix4& out) const {
  EvMatrix3 m;
  ToMatrix3(m);
  m.ToMat4(out);
}

void EvAngles::ToVectors(EvVector3* forward, EvVector3* right, EvVector3* up) const {
  EvMatrix3 m;
  ToMatrix3(m);
  if (forward) *forward = m.row[0];
  if (right) *right = evm::Neg(m.row[1]);
  if (up) *up = m.row[2];
}

void EvAngles::ToQuaternion(EvQuaternion& out) const {
  const float hp = pitch * EV_DEG2RAD * 0.5f;
  const float hy = yaw * EV_DEG2RAD * 0.5f;
  const float hr = roll * EV_DEG2RAD * 0.5f;
  const float sy = std::sin(hp), cy = std::cos(hp);
  const float sz = std::sin(hy), cz = std::cos(hy);
  const float sx = std::sin(hr), cx = std::cos(hr);
  out.Set(cx * sy * sz - sx * cy * cz, -cx * sy * cz - sx * cy * sz, sx * sy * cz - cx * cy * sz,
          cx * cy * cz + sx * sy * sz);
}

void EvAngles::ToRotation(EvRotation& out) const {
  out.origin.Set(0.0f, 0.0f, 0.0f);
  out.axisValid = false;
  if (pitch == 0.0f && yaw == 0.0f) {
    out.vec.Set(-1.0f, 0.0f, 0.0f);
    out.angle = roll;
    return;
  }
  if (pitch == 0.0f && roll == 0.0f) {
    out.vec.Set(0.0f, 0.0f, -1.0f);
    out.angle = yaw;
    return;
  }
  if (yaw == 0.0f && roll == 0.0f) {
    out.vec.Set(0.0f, -1.0f, 0.0f);
    out.angle = pitch;
    return;
  }
  EvQuaternion q;
  ToQuaternion(q);
  float half;
  if (q.w <= -1.0f) {
    half = EV_PI;
  } else if (q.w >= 1.0f) {
    out.vec.Set(0.0f, 0.0f, 1.0f);
    out.angle = 0.0f;
    return;
  } else {
    half = EvMath_ACos(q.w);
  }
  if (half == 0.0f) {
    out.vec.Set(0.0f, 0.0f, 1.0f);
    out.angle = 0.0f;
    return;
  }
  out.vec.Set(q.x, q.y, q.z);
  out.vec.Normalize();
  out.vec.FixDegenerateNormal();
  out.angle = 2.0f * half * EV_RAD2DEG;
}

void EvAngles::ToAngularVelocity(EvVector3& out) const {
  EvRotation r;
  ToRotation(r);
  r.ToAngularVelocity(out);
}

const char* EvAngles::ToString(int precision) const {
  return EvFloatArrayToString(&pitch, 3, precision);
}

// ---- EvRotation -----------------------------------------------------------

void EvRotation::ToQuaternion(EvQuaternion& out) const {
  const float a = angle * EV_DEG2RAD * 0.5f;
  const float s = std::sin(a);
  out.Set(vec.x * s, vec.y * s, vec.z * s, std::cos(a));
}

const EvMatrix3& EvRotation::ToMatrix3() {
  if (!axisValid) {
    EvQuaternion q;
    ToQuaternion(q);
    q.ToMatrix3(axis);
    axisValid = true;
  }
  return axis;
}

void EvRotation::ToMatrix4(EvMatrix4& out) { ToMatrix3().ToMat4(out); }

void EvRotation::ToAngles(EvAngles& out) { ToMatrix3().ToAngles(out); }

void EvRotation::ToAngularVelocity(EvVector3& out) const {
  out = evm::Mul(vec, angle * EV_DEG2RAD);
}

EvRotation& EvRotation::WrapTo180() {
  angle -= std::floor(angle / 360.0f) * 360.0f;
  if (angle > 180.0f)
    angle -= 360.0f;
  else if (angle < -180.0f)
    angle += 360.0f;
  return *this;
}

EvRotation& EvRotation::WrapTo360() {
  angle -= std::floor(angle / 360.0f) * 360.0f;
  if (angle > 360.0f)
    angle -= 360.0f;
  else if (angle < 0.0f)
    angle += 360.0f;
  return *this;
}

EvVector3 EvRotation::RotatePoint(const EvVector3& p) {
  const EvMatrix3& m = ToMatrix3();
  EvVector3 r;
  EvVector3_MulMatrix3(r, evm::Sub(p, origin), m);
  return evm::Add(r, origin);
}

EvVector3 operator*(const EvVector3& p, EvRotation& r) { return r.RotatePoint(p); }
