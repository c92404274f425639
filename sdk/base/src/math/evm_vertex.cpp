#include "base/math/evm_vertex.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/core/ev_assert.h"
#include "base/math/ev_math.h"
#include "base/math/evm_matrix.h"
#include "base/math/evm_quaternion.h"
#include "evm_internal.h"

using evm::Cross;
using evm::Dot;

// ---- EvVector2 ------------------------------------------------------------

float EvVector2::ToAngle() const {
  if (x == 0.0f && y == 0.0f) return 0.0f;
  float a = EvMath_ATan2(y, x) * EV_RAD2DEG;
  if (a < 0.0f) a += 360.0f;
  // A tiny negative angle can round up to 360 after the addition.
  if (a >= 360.0f) a -= 360.0f;
  return a;
}

void EvVector2::Print() const { EvMath_Print("(%7.4f, %7.4f)", x, y); }

// ---- EvVector3 ------------------------------------------------------------

void EvVector3::MulScalar(EvVector3& out, float s) const { out.Set(x * s, y * s, z * s); }

EvVector3 EvVector3::ScaleBy(float s) {
  x *= s;
  y *= s;
  z *= s;
  return *this;
}

void EvVector3::DivScalar(EvVector3& out, float s) const {
  const float r = 1.0f / s;
  out.Set(x * r, y * r, z * r);
}

float EvVector3::Length() const { return std::sqrt(x * x + y * y + z * z); }

float EvVector3::Normalize() {
  const float length = Length();
  if (length == 0.0f) {
    Set(1.0f, 0.0f, 0.0f);
    return 0.0f;
  }
  // A true division per component: a shared reciprocal would be off by one
  // unit in the last place for about half of all vectors.
  x /= length;
  y /= length;
  z /= length;
  return length;
}

void EvVector3::Cross(EvVector3& dst, const EvVector3& src) const {
  dst.x = y * src.z - z * src.y;
  dst.y = z * src.x - x * src.z;
  dst.z = x * src.y - y * src.x;
}

EvVector3& EvVector3::SetCross(const EvVector3& a, const EvVector3& b) {
  *this = evm::Cross(a, b);
  return *this;
}

float EvVector3::Distance(const EvVector3& p) const {
  const float dx = x - p.x;
  const float dy = y - p.y;
  const float dz = z - p.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float EvVector3::ToPitch() const {
  if (x == 0.0f && y == 0.0f) return z > 0.0f ? 90.0f : 270.0f;
  float a = EvMath_ATan2(z, std::sqrt(x * x + y * y)) * EV_RAD2DEG;
  if (a < 0.0f) a += 360.0f;
  return a;
}

void EvVector3::ToAngles(EvAngles& out) const {
  const float yaw = EvVector2(x, y).ToAngle();
  out.Set(-ToPitch(), yaw, 0.0f);
}

void EvVector3::ToMat3(EvMatrix3& out) const {
  out.row[0] = *this;
  const float h = x * x + y * y;
  if (h == 0.0f) {
    out.row[1].Set(1.0f, 0.0f, 0.0f);
  } else {
    const float r = EvMath_RSqrt(h);
    out.row[1].Set(-y * r, x * r, 0.0f);
  }
  out.row[2] = evm::Cross(out.row[0], out.row[1]);
}

void EvVector3::Lerp(const EvVector3& v1, const EvVector3& v2, float t) {
  if (t <= 0.0f) {
    *this = v1;
  } else if (t >= 1.0f) {
    *this = v2;
  } else {
    Set(v1.x + (v2.x - v1.x) * t, v1.y + (v2.y - v1.y) * t, v1.z + (v2.z - v1.z) * t);
  }
}

void EvVector3::SLerp(const EvVector3& v1, const EvVector3& v2, float t) {
  if (t <= 0.0f) {
    *this = v1;
    return;
  }
  if (t >= 1.0f) {
    *this = v2;
    return;
  }
  const float c = Dot(v1, v2);
  float k1, k2;
  if (1.0f - c > 1e-6f) {
    const float omega = EvMath_ACos(c);
    const float s = std::sin(omega);
    k1 = std::sin((1.0f - t) * omega) / s;
    k2 = std::sin(t * omega) / s;
  } else {
    k1 = 1.0f - t;
    k2 = t;
  }
  Set(v1.x * k1 + v2.x * k2, v1.y * k1 + v2.y * k2, v1.z * k1 + v2.z * k2);
}

void EvVector3::ProjectOntoSphere(float r) {
  const float length = Length();
  const float rr = r * r;
  if (rr * 0.5f > length)
    z = std::sqrt(rr - length);
  else
    z = rr / (2.0f * std::sqrt(length));
}

namespace {

inline float SignOf(float v) { return v > 0.0f ? 1.0f : -1.0f; }

// Sets v to target; true when that changed it.
inline bool SnapTo(float& v, float target) {
  if (v == target) return false;
  v = target;
  return true;
}

}  // namespace

bool EvVector3::FixDegenerateNormal() {
  if (x == 0.0f && y == 0.0f) return SnapTo(z, z > 0.0f ? 1.0f : -1.0f);
  if (x == 0.0f && z == 0.0f) return SnapTo(y, y > 0.0f ? 1.0f : -1.0f);
  if (y == 0.0f && z == 0.0f) return SnapTo(x, x > 0.0f ? 1.0f : -1.0f);
  if (std::fabs(x) == 1.0f) {
    const bool changed = y != 0.0f || z != 0.0f;
    y = 0.0f;
    z = 0.0f;
    return changed;
  }
  if (std::fabs(y) == 1.0f) {
    const bool changed = x != 0.0f || z != 0.0f;
    x = 0.0f;
    z = 0.0f;
    return changed;
  }
  if (std::fabs(z) == 1.0f) {
    const bool changed = x != 0.0f || y != 0.0f;
    x = 0.0f;
    y = 0.0f;
    return changed;
  }
  return false;
}

void EvVector3::Print() const { EvMath_Print("(%7.4f, %7.4f, %7.4f)", x, y, z); }

// ---- EvVector4 ------------------------------------------------------------

void EvVector4::NormalizeXYZ() {
  const float sq = x * x + y * y + z * z;
  if (sq == 0.0f || sq == 1.0f) return;
  const float length = std::sqrt(sq);
  x /= length;
  y /= length;
  z /= length;
}

void EvVector4::Print() const { EvMath_Print("(%7.4f, %7.4f, %7.4f, %7.4f)", x, y, z, w); }

// ---- free arithmetic ------------------------------------------------------

EvVector3& EvVector3_Add(EvVector3& out, const EvVector3& a, const EvVector3& b) {
  out.Set(a.x + b.x, a.y + b.y, a.z + b.z);
  return out;
}

EvVector3& EvVector3_Sub(EvVector3& out, const EvVector3& a, const EvVector3& b) {
  out.Set(a.x - b.x, a.y - b.y, a.z - b.z);
  return out;
}

EvVector3 EvVector3_Scale(const EvVector3& v, float s) { return EvVector3(v.x * s, v.y * s, v.z * s); }

float EvVector3_Length(const EvVector3& v) { return v.Length(); }

void EvVector3_NormalizeChecked(EvVector3& v) {
  const float fLen = v.Length();
  EV_ASSERT(fLen != 0.0f);
  v.x /= fLen;
  v.y /= fLen;
  v.z /= fLen;
}

bool EvVector3_TryNormalize(EvVector3& v) {
  // In double every square of a float fits, so a far vector has its length.
  const double x = v.x, y = v.y, z = v.z;
  const double square = x * x + y * y + z * z;
  if (!(square >= static_cast<double>(FLT_MIN)) || !std::isfinite(square)) return false;
  const double length = std::sqrt(square);
  v.Set(static_cast<float>(x / length), static_cast<float>(y / length), static_cast<float>(z / length));
  return true;
}

void EvNormalize4(EvVector3& v, float& w) {
  const float fSquare = v.x * v.x + v.y * v.y + v.z * v.z + w * w;
  EV_ASSERT(fSquare!=0.0f);
  const float r = 1.0f / std::sqrt(fSquare);
  v.x *= r;
  v.y *= r;
  v.z *= r;
  w *= r;
}

void EvVector3_Cross(EvVector3& out, const EvVector3& a, const EvVector3& b) {
  // Formed in a temporary so that out may be a or b.
  out = evm::Cross(a, b);
}

EvVector3& EvVector3_CrossRet(EvVector3& out, const EvVector3& a, const EvVector3& b) {
  out = evm::Cross(a, b);
  return out;
}

float EvVector3_Distance(const EvVector3& p, const EvVector3& q) { return p.Distance(q); }

void EvVector3_TriangleNormal(EvVector3& out, const EvMatrix3& tri) {
  out = evm::Cross(evm::Sub(tri.row[1], tri.row[0]), evm::Sub(tri.row[2], tri.row[0]));
}

void EvVector3_Swap(EvVector3& a, EvVector3& b) {
  const EvVector3 t = a;
  a = b;
  b = t;
}

float EvMath_MinFloat(float a, float b) { return a < b ? a : b; }

// ---- movement helpers -----------------------------------------------------

namespace {

// n x (0, 0, 1) for the normalised direction: the right-hand side seen from above.
EvVector3 RightOf(const EvVector3& d) {
  EvVector3 n = d;
  n.Normalize();
  return EvVector3(n.y, -n.x, 0.0f);
}

EvVector3 Unit(const EvVector3& d) {
  EvVector3 n = d;
  n.Normalize();
  return n;
}

}  // namespace

void GetLeftPoint(const EvVector3& p, const EvVector3& d, EvVector3& out, float s) {
  out = evm::Sub(p, evm::Mul(RightOf(d), s));
}

void GetRightPoint(const EvVector3& p, const EvVector3& d, EvVector3& out, float s) {
  out = evm::Add(p, evm::Mul(RightOf(d), s));
}

void GetFrontPoint(const EvVector3& p, const EvVector3& d, EvVector3& out, float s) {
  out = evm::Add(p, evm::Mul(Unit(d), s));
}

void GetBackPoint(const EvVector3& p, const EvVector3& d, EvVector3& out, float s) {
  out = evm::Sub(p, evm::Mul(Unit(d), s));
}

// ---- angles ---------------------------------------------------------------

float EvVector3_AngleBetween(const EvVector3& a, const EvVector3& b) {
  const float f = a.Length() * b.Length();
  EV_ASSERT(f!=0.0f);
  return EvMath_ACosClamped(Dot(a, b) / f);
}

float EvVector3_SignedAngleBetween(const EvVector3& a, const EvVector3& b, const EvVector3& n) {
  const float angle = EvVector3_AngleBetween(a, b);
  return Dot(evm::Cross(a, b), n) < 0.0f ? -angle : angle;
}

namespace {

// One subtraction or addition of 2*pi into [-pi, pi].
float WrapOnce(float d) {
  if (d > EV_PI)
    d -= EV_TWO_PI;
  else if (d < -EV_PI)
    d += EV_TWO_PI;
  return d;
}

}  // namespace

float EvVector2_AngleDifference(const EvVector2& a, const EvVector2& b) {
  const float d = WrapOnce(EvMath_ATan2(a.y, a.x) - EvMath_ATan2(b.y, b.x));
  return std::fabs(d) * EV_RAD2DEG;
}

float EvVector2_SignedAngleDifference(const EvVector2& a, const EvVector2& b) {
  const float d = WrapOnce(EvMath_ATan2(b.y, b.x) - EvMath_ATan2(a.y, a.x));
  return d * EV_RAD2DEG;
}

// ---- constructions --------------------------------------------------------

void EvVector3_Perpendicular(EvVector3& out, float x, float y, float z) {
  const float ax = std::fabs(x);
  const float ay = std::fabs(y);
  const float az = std::fabs(z);
  // The zeroed component comes from the dominant magnitude; the other two
  // cancel. Where the cancelling ratio would be 0/0 (axis-aligned input) the
  // ratio's defined value 0 is used directly.
  if (ay < ax && az < ax) {
    out.x = 0.0f;
    if (z == 0.0f) {
      out.z = -1.0f;
      out.y = 0.0f;
    } else {
      out.y = SignOf(y);
      out.z = SignOf(y) * (-y / z);
    }
  } else if (ay <= ax || ay <= az) {
    out.z = 0.0f;
    if (y != 0.0f) {
      out.x = SignOf(x);
      out.y = SignOf(x) * (-x / y);
    } else {
      out.y = -1.0f;
      out.x = 0.0f;
    }
  } else {
    out.y = 0.0f;
    if (z != 0.0f) {
      out.x = SignOf(x);
      out.z = SignOf(x) * (-x / z);
    } else {
      out.z = -1.0f;
      out.x = 0.0f;
    }
  }
  out.Normalize();
}

namespace {

void RotateAboutWorldAxis(EvVector3& out, const EvVector3& vect, float a, int axisIndex) {
  EV_ASSERT(vect[0] != 0.0f || vect[1] != 0.0f || vect[2] != 0.0f);
  EvMatrix43 m;
  m.SetIdentity();
  if (axisIndex == 0)
    m.RotateWorldX(a);
  else if (axisIndex == 1)
    m.RotateWorldY(a);
  else
    m.RotateWorldZ(a);
  EvVector3 r;
  EvVector3_MulMatrix43(r, vect, m);
  EvVector3_NormalizeChecked(r);
  out = r;
}

}  // namespace

void EvVector3_RotateAboutX(EvVector3& out, const EvVector3& vect, float a) {
  RotateAboutWorldAxis(out, vect, a, 0);
}

void EvVector3_RotateAboutY(EvVector3& out, const EvVector3& vect, float a) {
  RotateAboutWorldAxis(out, vect, a, 1);
}

void EvVector3_RotateAboutZ(EvVector3& out, const EvVector3& vect, float a) {
  RotateAboutWorldAxis(out, vect, a, 2);
}

void EvVector3_RotateInFrame(EvVector3& out, const EvVector3& vect, const EvVector3& ref, float a) {
  EV_ASSERT(vect[0] != 0.0f || vect[1] != 0.0f || vect[2] != 0.0f);
  EV_ASSERT(vect[0] != ref[0] || vect[1] != ref[1] || vect[2] != ref[2]);
  EV_ASSERT(ref[0] != 0.0f || ref[1] != 0.0f || ref[2] != 0.0f);
  const EvVector3 n = evm::Cross(vect, ref);
  const EvVector3 u = evm::Cross(ref, n);
  const float b = EvVector3_SignedAngleBetween(u, vect, n);
  EvMatrix43 m;
  m.SetFromAxes(u, ref, &n, nullptr);
  m.RotateZ(a);
  m.RotateX(b);
  out = m.row[1];
}

// ---- transforms -----------------------------------------------------------

void EvVector3_Transform(EvVector3& out, const EvVector3& p, const EvMatrix4& m) {
  const float* a = m.m;
  const float x = p.x, y = p.y, z = p.z;
  out.x = x * a[0] + y * a[4] + z * a[8] + a[12];
  out.y = x * a[1] + y * a[5] + z * a[9] + a[13];
  out.z = x * a[2] + y * a[6] + z * a[10] + a[14];
}

void EvVector4_Transform(EvVector4& out, const EvVector4& v, const EvMatrix4& m) {
  const float* a = m.m;
  const float x = v.x, y = v.y, z = v.z, w = v.w;
  out.x = x * a[0] + y * a[4] + z * a[8] + w * a[12];
  out.y = x * a[1] + y * a[5] + z * a[9] + w * a[13];
  out.z = x * a[2] + y * a[6] + z * a[10] + w * a[14];
  out.w = x * a[3] + y * a[7] + z * a[11] + w * a[15];
}

void EvVector3_MulMatrix3(EvVector3& out, const EvVector3& v, const EvMatrix3& m) {
  const float x = v.x, y = v.y, z = v.z;
  out.x = x * m.row[0].x + y * m.row[1].x + z * m.row[2].x;
  out.y = x * m.row[0].y + y * m.row[1].y + z * m.row[2].y;
  out.z = x * m.row[0].z + y * m.row[1].z + z * m.row[2].z;
}

void EvVector3_MulMatrix43(EvVector3& out, const EvVector3& in, const EvMatrix43& m) {
  const float x = in.x, y = in.y, z = in.z;
  out.x = x * m.row[0].x + y * m.row[1].x + z * m.row[2].x + m.row[3].x;
  out.y = x * m.row[0].y + y * m.row[1].y + z * m.row[2].y + m.row[3].y;
  out.z = x * m.row[0].z + y * m.row[1].z + z * m.row[2].z + m.row[3].z;
}

void EvVector3_MulMatrix33(EvVector3& out, const EvVector3& in, const EvMatrix43& m) {
  const float x = in.x, y = in.y, z = in.z;
  out.x = x * m.row[0].x + y * m.row[1].x + z * m.row[2].x;
  out.y = x * m.row[0].y + y * m.row[1].y + z * m.row[2].y;
  out.z = x * m.row[0].z + y * m.row[1].z + z * m.row[2].z;
}

void EvVector4_MulMatrix43(EvVector4& out, const EvVector4& in, const EvMatrix43& m) {
  const float x = in.x, y = in.y, z = in.z, w = in.w;
  out.x = x * m.row[0].x + y * m.row[1].x + z * m.row[2].x + w * m.row[3].x;
  out.y = x * m.row[0].y + y * m.row[1].y + z * m.row[2].y + w * m.row[3].y;
  out.z = x * m.row[0].z + y * m.row[1].z + z * m.row[2].z + w * m.row[3].z;
  out.w = w;
}

