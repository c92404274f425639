// Axis-aligned boxes, oriented boxes, spheres and plane operations.
#include <cmath>

#include "base/math/ev_math.h"
#include "base/math/evm_frustum.h"
#include "base/math/evm_quaternion.h"
#include "evm_internal.h"

using evm::Add;
using evm::Cross;
using evm::Dot;
using evm::Mul;
using evm::Sub;

const EvVector3 EV_VEC3_ZERO(0.0f, 0.0f, 0.0f);
const EvVector3 EV_VEC3_ORIGIN(0.0f, 0.0f, 0.0f);
const EvBox EV_BOX_ZERO(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);

namespace {

inline float Larger(float a, float b) { return a > b ? a : b; }
inline float Smaller(float a, float b) { return a < b ? a : b; }

}  // namespace

// ---- EvPlane --------------------------------------------------------------

float EvPlane::NormalizeNormal(bool fixDegenerate) {
  EvVector3 n(a, b, c);
  const float length = n.Normalize();
  if (fixDegenerate) n.FixDegenerateNormal();
  a = n.x;
  b = n.y;
  c = n.z;
  return length;
}

void EvPlane::SnapNormal() {
  EvVector3 n(a, b, c);
  n.FixDegenerateNormal();
  a = n.x;
  b = n.y;
  c = n.z;
}

// ---- EvBox ----------------------------------------------------------------

void EvBox::Clear() {
  min.Set(EV_INFINITY, EV_INFINITY, EV_INFINITY);
  max.Set(-EV_INFINITY, -EV_INFINITY, -EV_INFINITY);
}

bool EvBox::AddPoint(const EvVector3& p) {
  bool changed = false;
  for (int k = 0; k < 3; ++k) {
    if (min[k] > p[k]) {
      min[k] = p[k];
      changed = true;
    }
    if (max[k] < p[k]) {
      max[k] = p[k];
      changed = true;
    }
  }
  return changed;
}

bool EvBox::AddBox(const EvBox& other) {
  bool changed = false;
  for (int k = 0; k < 3; ++k) {
    if (other.min[k] < min[k]) {
      min[k] = other.min[k];
      changed = true;
    }
    if (other.max[k] > max[k]) {
      max[k] = other.max[k];
      changed = true;
    }
  }
  return changed;
}

bool EvBox::ContainsPoint(const EvVector3& p) const {
  return min.x <= p.x && p.x <= max.x && min.y <= p.y && p.y <= max.y && min.z <= p.z &&
         p.z <= max.z;
}

void EvBox::FromPoints(const EvVector3* points, int count) {
  EvMath_BoundsOfPoints(min, max, points, count);
}

float EvBox::GetRadius() const {
  float sum = 0.0f;
  for (int k = 0; k < 3; ++k) {
    const float r = Larger(std::fabs(min[k]), std::fabs(max[k]));
    sum += r * r;
  }
  return std::sqrt(sum);
}

float EvBox::GetRadius(const EvVector3& centre) const {
  float sum = 0.0f;
  for (int k = 0; k < 3; ++k) {
    const float r = Larger(std::fabs(max[k] - centre[k]), std::fabs(centre[k] - min[k]));
    sum += r * r;
  }
  return std::sqrt(sum);
}

void EvBox::ProjectOnAxis(const EvVector3& direction, float& outMin, float& outMax) const {
  const EvVector3 c = Mul(Add(min, max), 0.5f);
  const EvVector3 e = Sub(max, c);
  const float d = Dot(direction, c);
  const float r = std::fabs(direction.x * e.x) + std::fabs(direction.y * e.y) +
                  std::fabs(direction.z * e.z);
  outMin = d - r;
  outMax = d + r;
}

namespace {

void BoxPlaneSpan(const EvBox& box, const EvPlane& plane, float& d, float& r) {
  const EvVector3 c = Mul(Add(box.min, box.max), 0.5f);
  const EvVector3 e = Sub(box.max, c);
  d = plane.Distance(c);
  r = std::fabs(plane.a * e.x) + std::fabs(plane.b * e.y) + std::fabs(plane.c * e.z);
}

}  // namespace

float EvBox::DistanceToPlane(const EvPlane& plane) const {
  float d, r;
  BoxPlaneSpan(*this, plane, d, r);
  if (d - r > 0.0f) return d - r;
  if (d + r < 0.0f) return d + r;
  return 0.0f;
}

int EvBox::SideOfPlane(const EvPlane& plane, float epsilon) const {
  float d, r;
  BoxPlaneSpan(*this, plane, d, r);
  if (d - r > epsilon) return EV_SIDE_FRONT;
  if (d + r < -epsilon) return EV_SIDE_BACK;
  return EV_SIDE_CROSS;
}

bool EvBox::SegmentMeets(const EvVector3& start, const EvVector3& end) const {
  const EvVector3 bc = Mul(Add(min, max), 0.5f);
  const EvVector3 be = Sub(max, bc);
  const EvVector3 h = Mul(Sub(end, start), 0.5f);
  const EvVector3 sc = Sub(Add(start, h), bc);
  for (int k = 0; k < 3; ++k)
    if (std::fabs(sc[k]) > be[k] + std::fabs(h[k])) return false;
  if (std::fabs(sc.y * h.z - sc.z * h.y) > be.y * std::fabs(h.z) + be.z * std::fabs(h.y))
    return false;
  if (std::fabs(sc.z * h.x - sc.x * h.z) > be.x * std::fabs(h.z) + be.z * std::fabs(h.x))
    return false;
  if (std::fabs(sc.x * h.y - sc.y * h.x) > be.x * std::fabs(h.y) + be.y * std::fabs(h.x))
    return false;
  return true;
}

bool EvBox::RayRange(const EvVector3& start, const EvVector3& direction, float& scale) const {
  int side[3];  // -1 below, 1 above, 0 within
  bool inside = true;
  for (int k = 0; k < 3; ++k) {
    side[k] = start[k] < min[k] ? -1 : (start[k] > max[k] ? 1 : 0);
    if (side[k] != 0) inside = false;
  }
  if (inside) {
    scale = 0.0f;
    return true;
  }
  int best = -1;
  float current = 0.0f;
  for (int k = 0; k < 3; ++k) {
    if (side[k] == 0 || direction[k] == 0.0f) continue;
    const float bound = side[k] < 0 ? min[k] : max[k];
    const float gap = start[k] - bound;
    // Keeps the axis of the largest entry parameter without dividing first.
    if (best < 0 || std::fabs(direction[k] * current) < std::fabs(gap)) {
      best = k;
      current = -gap / direction[k];
    }
  }
  if (best < 0) {
    scale = 0.0f;
    return false;
  }
  scale = current;
  for (int k = 0; k < 3; ++k) {
    if (k == best) continue;
    const float p = start[k] + current * direction[k];
    if (p < min[k] || p > max[k]) return false;
  }
  return true;
}

void EvBox::SetTransformed(const EvBox& bounds, const EvVector3& origin, const EvMatrix3& axis) {
  const EvVector3 c = Mul(Add(bounds.min, bounds.max), 0.5f);
  const EvVector3 e = Sub(bounds.max, c);
  EvVector3 ee;
  for (int k = 0; k < 3; ++k)
    ee[k] = std::fabs(e.x * axis.row[0][k]) + std::fabs(e.y * axis.row[1][k]) +
            std::fabs(e.z * axis.row[2][k]);
  EvVector3 cc;
  EvVector3_MulMatrix3(cc, c, axis);
  cc = Add(cc, origin);
  min = Sub(cc, ee);
  max = Add(cc, ee);
}

void EvBox::SetSweptPoint(const EvVector3& point, const EvVector3& t) {
  for (int k = 0; k < 3; ++k) {
    if (t[k] < 0.0f) {
      min[k] = point[k] + t[k];
      max[k] = point[k];
    } else {
      min[k] = point[k];
      max[k] = point[k] + t[k];
    }
  }
}

void EvBox::SetSweptBox(const EvBox& bounds, const EvVector3& origin, const EvMatrix3& axis,
                        const EvVector3& t) {
  if (axis.IsIdentity()) {
    min = Add(bounds.min, origin);
    max = Add(bounds.max, origin);
  } else {
    SetTransformed(bounds, origin, axis);
  }
  for (int k = 0; k < 3; ++k) {
    if (t[k] < 0.0f)
      min[k] += t[k];
    else
      max[k] += t[k];
  }
}

namespace {

// Bounds of the arc a point sweeps under a rotation of less than a half turn.
void ArcBounds(EvBox& out, const EvVector3& p, EvRotation& rotation) {
  const EvVector3 e = rotation.RotatePoint(p);
  const EvVector3& o = rotation.origin;
  const EvVector3& v = rotation.vec;
  const EvVector3 m = Add(o, Mul(v, Dot(Sub(p, o), v)));
  const float r2 = evm::LengthSq(Sub(p, m));
  const EvVector3 t1 = Cross(Sub(p, m), v);
  const EvVector3 t2 = Cross(Sub(e, m), v);
  for (int k = 0; k < 3; ++k) {
    const bool extreme = (t1[k] > 0.0f && t2[k] < 0.0f) || (t1[k] < 0.0f && t2[k] > 0.0f);
    if (extreme) {
      const float reach = std::sqrt(r2 * (1.0f - v[k] * v[k]));
      if ((p[k] + e[k]) * 0.5f - m[k] > 0.0f) {
        out.min[k] = Smaller(p[k], e[k]);
        out.max[k] = m[k] + reach;
      } else {
        out.min[k] = m[k] - reach;
        out.max[k] = Larger(p[k], e[k]);
      }
    } else {
      out.min[k] = Smaller(p[k], e[k]);
      out.max[k] = Larger(p[k], e[k]);
    }
  }
}

// A half turn or more can carry a point anywhere on its circle: the sphere
// about the rotation origin through the farthest point encloses every position.
void SphereBounds(EvBox& out, const EvVector3& o, float radius) {
  out.min.Set(o.x - radius, o.y - radius, o.z - radius);
  out.max.Set(o.x + radius, o.y + radius, o.z + radius);
}

}  // namespace

void EvBox::SetRotatedPoint(const EvVector3& point, const EvRotation& rotation) {
  EvRotation r = rotation;
  if (std::fabs(r.angle) < 180.0f)
    ArcBounds(*this, point, r);
  else
    SphereBounds(*this, r.origin, Sub(point, r.origin).Length());
}

void EvBox::SetRotatedBox(const EvBox& bounds, const EvVector3& origin, const EvMatrix3& axis,
                          const EvRotation& rotation) {
  EvRotation r = rotation;
  auto corner = [&](int i) {
    const int xi = (i ^ (i >> 1)) & 1, yi = (i >> 1) & 1, zi = (i >> 2) & 1;
    const EvVector3 local(bounds[xi].x, bounds[yi].y, bounds[zi].z);
    EvVector3 w;
    EvVector3_MulMatrix3(w, local, axis);
    return Add(w, origin);
  };
  if (std::fabs(r.angle) < 180.0f) {
    ArcBounds(*this, corner(0), r);
    for (int i = 1; i < 8; ++i) {
      EvBox b;
      ArcBounds(b, corner(i), r);
      AddBox(b);
    }
    return;
  }
  float radius = 0.0f;
  for (int i = 0; i < 8; ++i) radius = Larger(radius, Sub(corner(i), r.origin).Length());
  SphereBounds(*this, r.origin, radius);
}

void EvBox::GetCorners(EvVector3* out8) const {
  out8[0].Set(min.x, min.y, min.z);
  out8[1].Set(max.x, min.y, min.z);
  out8[2].Set(max.x, max.y, min.z);
  out8[3].Set(min.x, max.y, min.z);
  out8[4].Set(min.x, min.y, max.z);
  out8[5].Set(max.x, min.y, max.z);
  out8[6].Set(max.x, max.y, max.z);
  out8[7].Set(min.x, max.y, max.z);
}

// ---- EvOrientedBox --------------------------------------------------------

EvOrientedBox::EvOrientedBox(const EvBox& bounds, const EvVector3& origin, const EvMatrix3& axis_)
    : axis(axis_) {
  const EvVector3 c = Mul(Add(bounds.min, bounds.max), 0.5f);
  EvVector3 w;
  EvVector3_MulMatrix3(w, c, axis_);
  centre = Add(origin, w);
  extents = Sub(bounds.max, c);
}

void EvOrientedBox::ProjectOnAxis(const EvVector3& direction, float& outMin,
                                  float& outMax) const {
  const float d = Dot(direction, centre);
  const float r = std::fabs(Dot(direction, axis.row[0]) * extents.x) +
                  std::fabs(Dot(direction, axis.row[1]) * extents.y) +
                  std::fabs(Dot(direction, axis.row[2]) * extents.z);
  outMin = d - r;
  outMax = d + r;
}

void EvOrientedBox::GetCorners(EvVector3* out8) const {
  const EvVector3 x = Mul(axis.row[0], extents.x);
  const EvVector3 y = Mul(axis.row[1], extents.y);
  const EvVector3 z = Mul(axis.row[2], extents.z);
  for (int h = 0; h < 2; ++h) {
    const EvVector3 base = h ? Add(centre, z) : Sub(centre, z);
    out8[4 * h + 0] = Sub(Sub(base, x), y);
    out8[4 * h + 1] = Sub(Add(base, x), y);
    out8[4 * h + 2] = Add(Add(base, x), y);
    out8[4 * h + 3] = Add(Sub(base, x), y);
  }
}

// ---- EvSphere -------------------------------------------------------------

bool EvSphere::ContainsPoint(const EvVector3& p) const {
  return evm::LengthSq(Sub(p, origin)) <= radius * radius;
}

void EvSphere::ProjectOnAxis(const EvVector3& direction, float& outMin, float& outMax) const {
  const float d = Dot(direction, origin);
  outMin = d - radius;
  outMax = d + radius;
}

float EvSphere::DistanceToPlane(const EvPlane& plane) const {
  const float d = plane.Distance(origin);
  if (radius < d) return d - radius;
  if (d < -radius) return d + radius;
  return 0.0f;
}

int EvSphere::SideOfPlane(const EvPlane& plane, float epsilon) const {
  const float d = plane.Distance(origin);
  if (d > radius + epsilon) return EV_SIDE_FRONT;
  if (d < -radius - epsilon) return EV_SIDE_BACK;
  return EV_SIDE_CROSS;
}

bool EvSphere::SegmentMeets(const EvVector3& start, const EvVector3& end) const {
  const EvVector3 s = Sub(start, origin);
  const EvVector3 e = Sub(end, origin);
  const EvVector3 d = Sub(e, s);
  const float w = -Dot(s, d);
  const float dd = Dot(d, d);
  EvVector3 nearest;
  if (w <= 0.0f)
    nearest = s;
  else if (w >= dd)
    nearest = e;
  else
    nearest = Add(s, Mul(d, w / dd));
  return evm::LengthSq(nearest) < radius * radius;
}

bool EvSphere::RayRange(const EvVector3& start, const EvVector3& direction, float& scale1,
                        float& scale2) const {
  const EvVector3 p = Sub(start, origin);
  const float a = Dot(direction, direction);
  // A zero direction has no parameters to give.
  if (a == 0.0f) return false;
  const float b = Dot(direction, p);
  const float c = Dot(p, p) - radius * radius;
  const float disc = b * b - a * c;
  if (disc < 0.0f) return false;
  const float root = std::sqrt(disc);
  scale1 = (root - b) / a;
  scale2 = (-root - b) / a;
  return true;
}

void EvSphere::FromPoints(const EvVector3* points, int count) {
  EvBox box;
  box.FromPoints(points, count);
  origin = Mul(Add(box.min, box.max), 0.5f);
  float r2 = 0.0f;
  for (int i = 0; i < count; ++i) r2 = Larger(r2, evm::LengthSq(Sub(points[i], origin)));
  radius = std::sqrt(r2);
}
