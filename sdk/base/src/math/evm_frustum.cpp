// The view frustum taken from a camera, and the oriented frustum.
#include "base/math/evm_frustum.h"

#include <cmath>
#include <cstddef>

#include "base/core/ev_assert.h"
#include "base/math/ev_camera.h"
#include "base/math/ev_math.h"
#include "evm_internal.h"

using evm::Add;
using evm::Cross;
using evm::Dot;
using evm::Mul;
using evm::Sub;

// ---- EvFrustum ------------------------------------------------------------

void EvFrustum::FromCamera(const ev_base::EvCamera* pCamera) {
  EV_ASSERT(pCamera!=NULL);
  for (int i = 0; i < 6; ++i) planes[i] = pCamera->m_aPlanes[i];
}

EvFrustum& EvFrustum::Assign(const EvFrustum& other) {
  for (int i = 0; i < 6; ++i) planes[i] = other.planes[i];
  return *this;
}

bool EvFrustum::ContainsPoint(const EvVector3& p) const {
  for (const EvPlane& pl : planes)
    if (pl.a * p.x + pl.b * p.y + pl.c * p.z + pl.d > 0.0f) return false;
  return true;
}

bool EvFrustum::TestSphere(const EvVector3& centre, float radius) const {
  for (const EvPlane& pl : planes)
    if (pl.a * centre.x + pl.b * centre.y + pl.c * centre.z + pl.d > radius) return false;
  return true;
}

namespace {

// True when some corner of the box lies on the inner side of the plane (or on it).
inline bool BoxPassesPlane(const EvPlane& pl, const EvVector3& min, const EvVector3& max) {
  const float ax0 = pl.a * min.x, ax1 = pl.a * max.x;
  const float by0 = pl.b * min.y, by1 = pl.b * max.y;
  const float cz0 = pl.c * min.z + pl.d, cz1 = pl.c * max.z + pl.d;
  return ax0 + by0 + cz0 <= 0.0f || ax1 + by0 + cz0 <= 0.0f || ax0 + by1 + cz0 <= 0.0f ||
         ax1 + by1 + cz0 <= 0.0f || ax0 + by0 + cz1 <= 0.0f || ax1 + by0 + cz1 <= 0.0f ||
         ax0 + by1 + cz1 <= 0.0f || ax1 + by1 + cz1 <= 0.0f;
}

}  // namespace

bool EvFrustum::TestBox(const EvVector3& min, const EvVector3& max) const {
  for (const EvPlane& pl : planes)
    if (!BoxPassesPlane(pl, min, max)) return false;
  return true;
}

bool EvFrustum::TestCube(const EvVector3& centre, float halfSize) const {
  const EvVector3 min(centre.x - halfSize, centre.y - halfSize, centre.z - halfSize);
  const EvVector3 max(centre.x + halfSize, centre.y + halfSize, centre.z + halfSize);
  return TestBox(min, max);
}

// ---- EvOrientedFrustum: set-up and points --------------------------------

namespace {

// Face numbers of the oriented frustum: the four side faces, then the caps.
enum { kFacePlusSide = 0, kFaceMinusSide = 1, kFacePlusUp = 2, kFaceMinusUp = 3, kFaceNear = 4,
       kFaceFar = 5 };

// Far-cap corner pairs (perimeter order) of each side face.
const int kCapEdges[4][2] = {{0, 3}, {1, 2}, {0, 1}, {2, 3}};

inline float FrustumSmaller(float a, float b) { return a < b ? a : b; }
inline float FrustumLarger(float a, float b) { return a > b ? a : b; }

// Perimeter corner i (0-3) as (side sign, up sign).
const float kPerimeterSide[4] = {1, -1, -1, 1};
const float kPerimeterUp[4] = {1, 1, -1, -1};

// The corner of the index order that lies farthest along -n: bits 0 and 1
// from the signs of n along the up and side rows, bit 2 from the sign of n
// along that corner's ray.
int MinCornerIndex(const EvMatrix3& axis, const EvVector3* rays4, const EvVector3& n) {
  int index = 0;
  if (Dot(n, axis.row[2]) < 0.0f) index |= 1;
  if (Dot(n, axis.row[1]) < 0.0f) index |= 2;
  if (Dot(n, rays4[index]) < 0.0f) index |= 4;
  return index;
}

}  // namespace

void EvOrientedFrustum::SetFarDistance(float dFar) {
  EV_ASSERT(dFar > this->dNear);
  // A frustum never set up has no far cap to scale from.
  if (this->dFar != 0.0f) {
    const float scale = dFar / this->dFar;
    dHalfWidth *= scale;
    dHalfHeight *= scale;
  }
  this->dFar = dFar;
  dFarInverse = 1.0f / dFar;
}

namespace {

bool ClampFar(EvOrientedFrustum& f, float projectedMax) {
  const float far = projectedMax - Dot(f.axis.row[0], f.origin);
  if (f.dNear >= far) {
    f.SetFarDistance(f.dNear + 1.0f);
    return false;
  }
  f.SetFarDistance(far);
  return true;
}

}  // namespace

bool EvOrientedFrustum::ClampFarToBounds(const EvBox& box) {
  float lo, hi;
  box.ProjectOnAxis(axis.row[0], lo, hi);
  return ClampFar(*this, hi);
}

bool EvOrientedFrustum::ClampFarToBox(const EvOrientedBox& box) {
  float lo, hi;
  box.ProjectOnAxis(axis.row[0], lo, hi);
  return ClampFar(*this, hi);
}

bool EvOrientedFrustum::ClampFarToSphere(const EvSphere& sphere) {
  return ClampFar(*this, Dot(axis.row[0], sphere.origin) + sphere.radius);
}

bool EvOrientedFrustum::ClampFarToFrustum(const EvOrientedFrustum& other) {
  float lo, hi;
  other.ProjectOnAxis(axis.row[0], lo, hi);
  return ClampFar(*this, hi);
}

bool EvOrientedFrustum::FitAround(const EvSphere& sphere, const EvVector3& o, float dFar) {
  EV_ASSERT(dFar > 0.0f);
  EvVector3 dir = Sub(sphere.origin, o);
  const float d = dir.Normalize();
  const float r = sphere.radius;
  if (d <= r + 1.0f) {
    dNear = this->dFar = dFarInverse = 0.0f;
    return false;
  }
  origin = o;
  dir.ToMat3(axis);
  dNear = d - r;
  this->dFar = dFar;
  const float s = std::sqrt(d * d - r * r);
  const float h = s * r / d;
  dHalfWidth = dHalfHeight = h / std::sqrt(s * s - h * h) * dFar;
  dFarInverse = 1.0f / dFar;
  return true;
}

bool EvOrientedFrustum::FitAround(const EvBox& box, const EvVector3& o, float dFar) {
  EvOrientedBox ob;
  ob.centre = Mul(Add(box.min, box.max), 0.5f);
  ob.extents = Sub(box.max, ob.centre);
  ob.axis = EV_MAT3_IDENTITY;
  return FitAround(ob, o, dFar);
}

bool EvOrientedFrustum::FitAround(const EvOrientedBox& box, const EvVector3& o, float dFar) {
  EV_ASSERT(dFar > 0.0f);
  dNear = this->dFar = dFarInverse = 0.0f;
  EvVector3 dir = Sub(box.centre, o);
  if (evm::LengthSq(dir) == 0.0f) return false;
  // The box axis that looks widest from the origin: largest e^2 / |dir . a|,
  // compared cross-multiplied.
  int k = 0;
  for (int j = 1; j < 3; ++j) {
    const float ek = box.extents[k], ej = box.extents[j];
    if (ej * ej * std::fabs(Dot(dir, box.axis.row[k])) >
        ek * ek * std::fabs(Dot(dir, box.axis.row[j])))
      k = j;
  }
  EvVector3 corners[8];
  box.GetCorners(corners);
  EvMatrix3 frame;
  float nearest = 0, yMax = 0, yMaxX = 1, yMin = 0, yMinX = 1, zMax = 0, zMaxX = 1, zMin = 0,
        zMinX = 1;
  for (int pass = 0; pass < 2; ++pass) {
    EvVector3 row0 = dir;
    row0.Normalize();
    EvVector3 row1 = Sub(box.axis.row[k], Mul(row0, Dot(row0, box.axis.row[k])));
    if (evm::LengthSq(row1) < 1e-12f) {
      // The chosen axis runs along the view: any perpendicular will do.
      EvVector3_Perpendicular(row1, row0.x, row0.y, row0.z);
    } else {
      row1.Normalize();
    }
    frame.Set(row0, row1, Cross(row0, row1));
    bool first = true;
    for (const EvVector3& c : corners) {
      const EvVector3 rel = Sub(c, o);
      const float x = Dot(rel, frame.row[0]);
      const float y = Dot(rel, frame.row[1]);
      const float z = Dot(rel, frame.row[2]);
      if (!(x > 1.0f)) return false;
      if (first) {
        nearest = x;
        yMax = yMin = y;
        yMaxX = yMinX = x;
        zMax = zMin = z;
        zMaxX = zMinX = x;
        first = false;
        continue;
      }
      nearest = FrustumSmaller(nearest, x);
      // Ratios compared cross-multiplied (every x is positive here).
      if (y * yMaxX > yMax * x) yMax = y, yMaxX = x;
      if (y * yMinX < yMin * x) yMin = y, yMinX = x;
      if (z * zMaxX > zMax * x) zMax = z, zMaxX = x;
      if (z * zMinX < zMin * x) zMin = z, zMinX = x;
    }
    if (pass == 0) {
      // Turn the view towards the middle of the extremes and look again.
      const float side = (EvMath_FastAtan(yMax, yMaxX) + EvMath_FastAtan(yMin, yMinX)) * 0.5f;
      const float up = (EvMath_FastAtan(zMax, zMaxX) + EvMath_FastAtan(zMin, zMinX)) * 0.5f;
      dir = Add(frame.row[0], Add(Mul(frame.row[1], EvMath_FastTan(side)),
                                  Mul(frame.row[2], EvMath_FastTan(up))));
      dir.Normalize();
    }
  }
  origin = o;
  axis = frame;
  dNear = nearest;
  this->dFar = dFar;
  dHalfWidth = dFar * FrustumLarger(std::fabs(yMax / yMaxX), std::fabs(yMin / yMinX));
  dHalfHeight = dFar * FrustumLarger(std::fabs(zMax / zMaxX), std::fabs(zMin / zMinX));
  dFarInverse = 1.0f / dFar;
  return true;
}

void EvOrientedFrustum::GetCorners(EvVector3* out8) const {
  const float nearScale = dNear * dFarInverse;
  const EvVector3 cn = Add(origin, Mul(axis.row[0], dNear));
  const EvVector3 cf = Add(origin, Mul(axis.row[0], dFar));
  const EvVector3 sn = Mul(axis.row[1], dHalfWidth * nearScale);
  const EvVector3 un = Mul(axis.row[2], dHalfHeight * nearScale);
  const EvVector3 sf = Mul(axis.row[1], dHalfWidth);
  const EvVector3 uf = Mul(axis.row[2], dHalfHeight);
  for (int i = 0; i < 4; ++i) {
    out8[i] = Add(cn, Add(Mul(sn, kPerimeterSide[i]), Mul(un, kPerimeterUp[i])));
    out8[4 + i] = Add(cf, Add(Mul(sf, kPerimeterSide[i]), Mul(uf, kPerimeterUp[i])));
  }
}

void EvOrientedFrustum::GetClippedCorners(const float* fractions4, EvVector3* out8) const {
  GetCorners(out8);
  for (int i = 0; i < 4; ++i)
    out8[4 + i] = Add(origin, Mul(Sub(out8[4 + i], origin), fractions4[i]));
}

void EvOrientedFrustum::GetIndexedCornersAndRays(EvVector3* out8, EvVector3* outRays4) const {
  const EvVector3 f = Mul(axis.row[0], dFar);
  const EvVector3 s = Mul(axis.row[1], dHalfWidth);
  const EvVector3 u = Mul(axis.row[2], dHalfHeight);
  const float nearScale = dNear * dFarInverse;
  for (int i = 0; i < 4; ++i) {
    const EvVector3 ray = Add(f, Add((i & 2) ? s : evm::Neg(s), (i & 1) ? u : evm::Neg(u)));
    if (outRays4) outRays4[i] = ray;
    out8[i] = Add(origin, Mul(ray, nearScale));
    out8[4 + i] = Add(origin, ray);
  }
}

void EvOrientedFrustum::GetIndexedCorners(EvVector3* out8) const {
  GetIndexedCornersAndRays(out8, nullptr);
}

void EvOrientedFrustum::ProjectOnAxis(const EvVector3& direction, float& outMin,
                                      float& outMax) const {
  EvVector3 points[8], rays[4];
  GetIndexedCornersAndRays(points, rays);
  outMin = Dot(direction, points[MinCornerIndex(axis, rays, direction)]);
  outMax = Dot(direction, points[MinCornerIndex(axis, rays, evm::Neg(direction))]);
}

void EvOrientedFrustum::ProjectOnAxis(const EvMatrix3& directions, EvBox& out) const {
  for (int k = 0; k < 3; ++k) ProjectOnAxis(directions.row[k], out.min[k], out.max[k]);
}

void EvOrientedFrustum::GetPlanes(EvPlane* out6) const {
  // Stated for points relative to the origin: the origin is not folded into d.
  out6[0] = EvPlane(-axis.row[0].x, -axis.row[0].y, -axis.row[0].z, dNear);
  out6[1] = EvPlane(axis.row[0].x, axis.row[0].y, axis.row[0].z, -dFar);
  // Side planes through consecutive far-corner vectors (+S+U, -S+U, -S-U,
  // +S-U), normals pointing out: the top, the -side, the bottom, the +side.
  EvVector3 c[4];
  for (int i = 0; i < 4; ++i)
    c[i] = Add(Mul(axis.row[0], dFar), Add(Mul(axis.row[1], dHalfWidth * kPerimeterSide[i]),
                                           Mul(axis.row[2], dHalfHeight * kPerimeterUp[i])));
  for (int i = 0; i < 4; ++i) {
    EvVector3 n = Cross(c[(i + 1) & 3], c[i]);
    n.Normalize();
    out6[2 + i] = EvPlane(n.x, n.y, n.z, -Dot(c[i], n));
  }
}

// ---- local coordinates ----------------------------------------------------

void EvOrientedFrustum::ToLocalPoint(EvVector3& out, const EvVector3& p) const {
  const EvVector3 rel = Sub(p, origin);
  out.Set(Dot(rel, axis.row[0]), Dot(rel, axis.row[1]), Dot(rel, axis.row[2]));
}

void EvOrientedFrustum::ToLocalVector(EvVector3& out, const EvVector3& v) const {
  const EvVector3 t = v;
  out.Set(Dot(t, axis.row[0]), Dot(t, axis.row[1]), Dot(t, axis.row[2]));
}

void EvOrientedFrustum::ToLocalFrustum(EvOrientedFrustum& out,
                                       const EvOrientedFrustum& other) const {
  out = other;
  ToLocalPoint(out.origin, other.origin);
  for (int i = 0; i < 3; ++i) ToLocalVector(out.axis.row[i], other.axis.row[i]);
}

// ---- planes -----------------------------------------------------------------

float EvOrientedFrustum::DistanceToPlane(const EvPlane& plane) const {
  float lo, hi;
  ProjectOnAxis(EvVector3(plane.a, plane.b, plane.c), lo, hi);
  if (lo + plane.d > 0.0f) return lo + plane.d;
  if (hi + plane.d < 0.0f) return hi + plane.d;
  return 0.0f;
}

int EvOrientedFrustum::SideOfPlane(const EvPlane& plane, float epsilon) const {
  float lo, hi;
  ProjectOnAxis(EvVector3(plane.a, plane.b, plane.c), lo, hi);
  if (lo + plane.d > epsilon) return EV_SIDE_FRONT;
  if (hi + plane.d < -epsilon) return EV_SIDE_BACK;
  return EV_SIDE_CROSS;
}

// ---- culling ----------------------------------------------------------------

bool EvOrientedFrustum::IsLocalPointOutside(const EvVector3& p) const {
  if (p.x < dNear || p.x > dFar) return true;
  if (std::fabs(p.y) > p.x * dHalfWidth * dFarInverse) return true;
  if (std::fabs(p.z) > p.x * dHalfHeight * dFarInverse) return true;
  return false;
}

bool EvOrientedFrustum::IsPointOutside(const EvVector3& p) const {
  EvVector3 local;
  ToLocalPoint(local, p);
  return IsLocalPointOutside(local);
}

namespace {

// True when a local box lies wholly outside the pair of side planes across
// component k (1 sideways, 2 up), whose half size at the far distance is
// `half`. The box is mirrored onto the + plane first.
bool BoxOutsideSides(const EvVector3& centre, const EvVector3& e, const EvMatrix3& axes, int k,
                     float dFar, float half) {
  EvVector3 c = centre;
  EvVector3 a0 = axes.row[0], a1 = axes.row[1], a2 = axes.row[2];
  if (c[k] < 0.0f) {
    c[k] = -c[k];
    a0[k] = -a0[k];
    a1[k] = -a1[k];
    a2[k] = -a2[k];
  }
  return (c[k] * dFar - c.x * half) -
             (std::fabs(e.x * (dFar * a0[k] - half * a0.x)) +
              std::fabs(e.y * (dFar * a1[k] - half * a1.x)) +
              std::fabs(e.z * (dFar * a2[k] - half * a2.x))) >
         0.0f;
}

}  // namespace

bool EvOrientedFrustum::IsLocalBoxOutside(const EvVector3& c, const EvVector3& e,
                                          const EvMatrix3& axes) const {
  const EvVector3 &a0 = axes.row[0], &a1 = axes.row[1], &a2 = axes.row[2];
  const float r = std::fabs(e.x * a0.x) + std::fabs(e.y * a1.x) + std::fabs(e.z * a2.x);
  if (dNear - c.x - r > 0.0f || c.x - dFar - r > 0.0f) return true;
  return BoxOutsideSides(c, e, axes, 1, dFar, dHalfWidth) ||
         BoxOutsideSides(c, e, axes, 2, dFar, dHalfHeight);
}

bool EvOrientedFrustum::IsBoundsOutside(const EvBox& box) const {
  const EvVector3 c = Mul(Add(box.min, box.max), 0.5f);
  EvVector3 local;
  ToLocalPoint(local, c);
  // The world axes in local coordinates are the columns of the frustum axes.
  const EvMatrix3 axes = axis.Transpose();
  return IsLocalBoxOutside(local, Sub(box.max, c), axes);
}

bool EvOrientedFrustum::IsBoxOutside(const EvOrientedBox& box) const {
  EvVector3 local;
  ToLocalPoint(local, box.centre);
  EvMatrix3 axes;
  for (int i = 0; i < 3; ++i) ToLocalVector(axes.row[i], box.axis.row[i]);
  return IsLocalBoxOutside(local, box.extents, axes);
}

bool EvOrientedFrustum::IsLocalSphereOutside(const EvVector3& c, float r) const {
  if (dNear - c.x > r || c.x - dFar > r) return true;
  const float dy = std::fabs(c.y) * dFar - c.x * dHalfWidth;
  if (dy > 0.0f && dy * dy > r * r * (dHalfWidth * dHalfWidth + dFar * dFar)) return true;
  const float dz = std::fabs(c.z) * dFar - c.x * dHalfHeight;
  if (dz > 0.0f && dz * dz > r * r * (dHalfHeight * dHalfHeight + dFar * dFar)) return true;
  return false;
}

bool EvOrientedFrustum::IsSphereOutside(const EvSphere& sphere) const {
  EvVector3 local;
  ToLocalPoint(local, sphere.origin);
  return IsLocalSphereOutside(local, sphere.radius);
}

bool EvOrientedFrustum::IsLocalFrustumOutside(const EvOrientedFrustum& local,
                                              const EvVector3* points8,
                                              const EvVector3* rays4) const {
  // Outward normals of the near, far, +side, -side, +up and -up planes.
  const EvVector3 normals[6] = {EvVector3(-1, 0, 0),
                                EvVector3(1, 0, 0),
                                EvVector3(-dHalfWidth, dFar, 0),
                                EvVector3(-dHalfWidth, -dFar, 0),
                                EvVector3(-dHalfHeight, 0, dFar),
                                EvVector3(-dHalfHeight, 0, -dFar)};
  const float ws = dHalfWidth * dFarInverse, hs = dHalfHeight * dFarInverse;
  for (int k = 0; k < 6; ++k) {
    const EvVector3& p = points8[MinCornerIndex(local.axis, rays4, normals[k])];
    bool outside = false;
    switch (k) {
      case 0: outside = p.x < dNear; break;
      case 1: outside = p.x > dFar; break;
      case 2: outside = p.y > p.x * ws; break;
      case 3: outside = p.y < -p.x * ws; break;
      case 4: outside = p.z > p.x * hs; break;
      default: outside = p.z < -p.x * hs; break;
    }
    if (outside) return true;
  }
  return false;
}

bool EvOrientedFrustum::IsFrustumOutside(const EvOrientedFrustum& other) const {
  EvOrientedFrustum local;
  ToLocalFrustum(local, other);
  EvVector3 points[8], rays[4];
  local.GetIndexedCornersAndRays(points, rays);
  return IsLocalFrustumOutside(local, points, rays);
}

bool EvOrientedFrustum::IsFrustumOutsideBounds(const EvBox& box, const EvOrientedFrustum& frustum,
                                               const EvVector3* points8,
                                               const EvVector3* rays4) const {
  for (int k = 0; k < 3; ++k) {
    EvVector3 n(0, 0, 0);
    n[k] = 1.0f;
    const float largest = points8[MinCornerIndex(frustum.axis, rays4, evm::Neg(n))][k];
    const float smallest = points8[MinCornerIndex(frustum.axis, rays4, n)][k];
    if (box.min[k] > largest) return true;
    if (box.max[k] < smallest) return true;
  }
  return false;
}

bool EvOrientedFrustum::ClassifyLocalPoints(const EvVector3* points, int count,
                                            int* outBits) const {
  const float ws = dHalfWidth * dFarInverse, hs = dHalfHeight * dFarInverse;
  auto bitsOf = [&](const EvVector3& p) {
    int bits = 0;
    if (p.x < dNear)
      bits |= 1;
    else if (p.x > dFar)
      bits |= 2;
    // |y| against the bound, the sign choosing the bit: behind the apex the
    // bound is negative and only the sign is left to decide.
    const float wy = p.x * ws, hz = p.x * hs;
    if (std::fabs(p.y) > wy) bits |= p.y < 0.0f ? 8 : 4;
    if (std::fabs(p.z) > hz) bits |= p.z < 0.0f ? 32 : 16;
    return bits;
  };
  // Every bit starts set, so an empty winding counts as culled.
  int common = ~0;
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const int b0 = bitsOf(points[i]), b1 = bitsOf(points[i + 1]), b2 = bitsOf(points[i + 2]),
              b3 = bitsOf(points[i + 3]);
    outBits[i] = b0;
    outBits[i + 1] = b1;
    outBits[i + 2] = b2;
    outBits[i + 3] = b3;
    common &= b0 & b1 & b2 & b3;
  }
  for (; i < count; ++i) {
    outBits[i] = bitsOf(points[i]);
    common &= outBits[i];
  }
  return common != 0;
}

// ---- intersection -----------------------------------------------------------

bool EvOrientedFrustum::ContainsPoint(const EvVector3& p) const { return !IsPointOutside(p); }

namespace {

// Walks the planes of a frustum in local coordinates for a segment or a ray:
// near (when dNear > 0), far, +side, -side, +up, -up. For each plane, d1 and
// d2 are the outward values at the two points; `visit` gets the crossing
// parameter and the crossing point and says whether it lies within the face.
template <typename Visit>
bool WalkPlanes(const EvOrientedFrustum& f, const EvVector3& s, const EvVector3& e,
                bool requireOpposite, Visit visit) {
  const float ws = f.dHalfWidth * f.dFarInverse, hs = f.dHalfHeight * f.dFarInverse;
  const EvVector3 v = Sub(e, s);
  bool inside = true;
  auto crossing = [&](float d1, float d2, int face) {
    if (requireOpposite) {
      if (d1 == 0.0f || (d1 > 0.0f) == (d2 > 0.0f)) return false;
    } else if (d1 == d2) {
      return false;
    }
    const float t = d1 / (d1 - d2);
    const EvVector3 p = Add(s, Mul(v, t));
    bool within;
    switch (face) {
      case kFaceNear:
        within = std::fabs(p.y) <= f.dNear * ws && std::fabs(p.z) <= f.dNear * hs;
        break;
      case kFaceFar:
        within = std::fabs(p.y) <= f.dFar * ws && std::fabs(p.z) <= f.dFar * hs;
        break;
      case kFacePlusSide:
      case kFaceMinusSide:
        within = p.x >= f.dNear && p.x <= f.dFar && std::fabs(p.z) <= p.x * hs;
        break;
      default:
        within = p.x >= f.dNear && p.x <= f.dFar && std::fabs(p.y) <= p.x * ws;
        break;
    }
    return within && visit(t);
  };
  if (f.dNear > 0.0f) {
    const float d1 = f.dNear - s.x, d2 = f.dNear - e.x;
    inside = d1 < 0.0f;
    if (crossing(d1, d2, kFaceNear)) return true;
  }
  {
    const float d1 = s.x - f.dFar, d2 = e.x - f.dFar;
    inside = inside && d1 < 0.0f;
    if (crossing(d1, d2, kFaceFar)) return true;
  }
  const float sides[4][3] = {{f.dFar, 0, f.dHalfWidth},
                             {-f.dFar, 0, f.dHalfWidth},
                             {0, f.dFar, f.dHalfHeight},
                             {0, -f.dFar, f.dHalfHeight}};
  for (int k = 0; k < 4; ++k) {
    const float d1 = sides[k][0] * s.y + sides[k][1] * s.z - sides[k][2] * s.x;
    const float d2 = sides[k][0] * e.y + sides[k][1] * e.z - sides[k][2] * e.x;
    inside = inside && d1 < 0.0f;
    if (crossing(d1, d2, k)) return true;
  }
  return inside;
}

}  // namespace

bool EvOrientedFrustum::SegmentMeetsLocal(const EvVector3& start, const EvVector3& end) const {
  // A crossing within a face is a hit at once.
  return WalkPlanes(*this, start, end, true, [](float) { return true; });
}

bool EvOrientedFrustum::RayRangeLocal(const EvVector3& start, const EvVector3& direction,
                                      float& scale1, float& scale2) const {
  scale1 = EV_INFINITY;
  scale2 = -EV_INFINITY;
  float lo = EV_INFINITY, hi = -EV_INFINITY;
  const bool inside = WalkPlanes(*this, start, Add(start, direction), false, [&](float t) {
    lo = FrustumSmaller(lo, t);
    hi = FrustumLarger(hi, t);
    return false;  // keep walking: every face crossing counts
  });
  scale1 = lo;
  scale2 = hi;
  return inside;
}

bool EvOrientedFrustum::SegmentMeets(const EvVector3& start, const EvVector3& end) const {
  EvVector3 s, e;
  ToLocalPoint(s, start);
  ToLocalPoint(e, end);
  return SegmentMeetsLocal(s, e);
}

bool EvOrientedFrustum::RayRange(const EvVector3& start, const EvVector3& direction,
                                 float& scale1, float& scale2) const {
  EvVector3 s, d;
  ToLocalPoint(s, start);
  ToLocalVector(d, direction);
  const bool inside = RayRangeLocal(s, d, scale1, scale2);
  return inside || scale1 <= scale2;
}

bool EvOrientedFrustum::EdgesMeetLocal(const EvVector3* p, bool testNearEdges) const {
  for (int i = 0; i < 4; ++i)
    if (SegmentMeetsLocal(p[i], p[i + 4])) return true;
  if (testNearEdges)
    for (int i = 0; i < 4; ++i)
      if (SegmentMeetsLocal(p[i], p[(i + 1) & 3])) return true;
  for (int i = 0; i < 4; ++i)
    if (SegmentMeetsLocal(p[4 + i], p[4 + ((i + 1) & 3)])) return true;
  return false;
}

bool EvOrientedFrustum::EdgesMeetBounds(const EvVector3* c, const EvBox& box) const {
  for (int i = 0; i < 4; ++i)
    if (box.SegmentMeets(c[i], c[i + 4])) return true;
  if (dNear > 0.0f)
    for (int i = 0; i < 4; ++i)
      if (box.SegmentMeets(c[i], c[(i + 1) & 3])) return true;
  for (int i = 0; i < 4; ++i)
    if (box.SegmentMeets(c[4 + i], c[4 + ((i + 1) & 3)])) return true;
  return false;
}

bool EvOrientedFrustum::MeetsBounds(const EvBox& box) const {
  if (IsBoundsOutside(box)) return false;
  EvVector3 points[8], rays[4];
  GetIndexedCornersAndRays(points, rays);
  if (IsFrustumOutsideBounds(box, *this, points, rays)) return false;
  // Index order to a perimeter loop.
  EvVector3_Swap(points[2], points[3]);
  EvVector3_Swap(points[6], points[7]);
  if (EdgesMeetBounds(points, box)) return true;
  EvVector3 corners[8];
  box.GetCorners(corners);
  for (EvVector3& c : corners) ToLocalPoint(c, EvVector3(c));
  return EdgesMeetLocal(corners, true);
}

bool EvOrientedFrustum::MeetsBox(const EvOrientedBox& box) const {
  // The same test in the box's own frame, where the box is -extents..+extents.
  EvOrientedFrustum inBox = *this;
  const EvVector3 rel = Sub(origin, box.centre);
  inBox.origin.Set(Dot(rel, box.axis.row[0]), Dot(rel, box.axis.row[1]),
                   Dot(rel, box.axis.row[2]));
  for (int i = 0; i < 3; ++i)
    inBox.axis.row[i].Set(Dot(axis.row[i], box.axis.row[0]), Dot(axis.row[i], box.axis.row[1]),
                          Dot(axis.row[i], box.axis.row[2]));
  return inBox.MeetsBounds(EvBox(evm::Neg(box.extents), box.extents));
}

bool EvOrientedFrustum::MeetsFrustum(const EvOrientedFrustum& other) const {
  EvOrientedFrustum otherHere, thisThere;
  ToLocalFrustum(otherHere, other);
  other.ToLocalFrustum(thisThere, *this);
  EvVector3 points[8], rays[4];
  otherHere.GetIndexedCornersAndRays(points, rays);
  if (IsLocalFrustumOutside(otherHere, points, rays)) return false;
  thisThere.GetIndexedCornersAndRays(points, rays);
  if (other.IsLocalFrustumOutside(thisThere, points, rays)) return false;
  otherHere.GetCorners(points);
  if (EdgesMeetLocal(points, other.dNear > 0.0f)) return true;
  thisThere.GetCorners(points);
  return other.EdgesMeetLocal(points, dNear > 0.0f);
}

namespace {

// Squared distance from q to the segment a-b.
float SegmentDistanceSq(const EvVector3& q, const EvVector3& a, const EvVector3& b) {
  const EvVector3 ab = Sub(b, a);
  const float len = Dot(ab, ab);
  float t = len > 0.0f ? Dot(Sub(q, a), ab) / len : 0.0f;
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  return evm::LengthSq(Sub(q, Add(a, Mul(ab, t))));
}

// Squared distance from q to a convex planar polygon.
float PolygonDistanceSq(const EvVector3& q, const EvVector3* p, int n) {
  EvVector3 normal(0, 0, 0);
  for (int i = 1; i + 1 < n; ++i) normal = Add(normal, Cross(Sub(p[i], p[0]), Sub(p[i + 1], p[0])));
  const float nn = Dot(normal, normal);
  if (nn > 0.0f) {
    const float h = Dot(Sub(q, p[0]), normal);
    const EvVector3 proj = Sub(q, Mul(normal, h / nn));
    bool within = true;
    for (int i = 0; i < n && within; ++i)
      within = Dot(Cross(Sub(p[(i + 1) % n], p[i]), Sub(proj, p[i])), normal) >= 0.0f;
    if (within) return h * h / nn;
  }
  float best = EV_INFINITY;
  for (int i = 0; i < n; ++i) best = FrustumSmaller(best, SegmentDistanceSq(q, p[i], p[(i + 1) % n]));
  return best;
}

}  // namespace

bool EvOrientedFrustum::MeetsSphere(const EvSphere& sphere) const {
  EvVector3 c;
  ToLocalPoint(c, sphere.origin);
  const float r = sphere.radius;
  if (IsLocalSphereOutside(c, r)) return false;
  if (!IsLocalPointOutside(c)) return true;
  const float ws = dHalfWidth * dFarInverse, hs = dHalfHeight * dFarInverse;
  // The cap regions: the nearest feature is the cap itself.
  if (c.x < dNear && std::fabs(c.y) <= dNear * ws && std::fabs(c.z) <= dNear * hs)
    return r > dNear - c.x;
  if (c.x > dFar && std::fabs(c.y) <= dFar * ws && std::fabs(c.z) <= dFar * hs)
    return r > c.x - dFar;
  // Elsewhere the nearest point lies on a side face, an edge or a corner:
  // the exact distance to the surface decides.
  EvVector3 k[8];
  for (int i = 0; i < 4; ++i) {
    k[i].Set(dNear, dNear * ws * kPerimeterSide[i], dNear * hs * kPerimeterUp[i]);
    k[4 + i].Set(dFar, dFar * ws * kPerimeterSide[i], dFar * hs * kPerimeterUp[i]);
  }
  float best = EV_INFINITY;
  const EvVector3 nearCap[4] = {k[0], k[1], k[2], k[3]};
  const EvVector3 farCap[4] = {k[4], k[5], k[6], k[7]};
  best = FrustumSmaller(best, PolygonDistanceSq(c, nearCap, 4));
  best = FrustumSmaller(best, PolygonDistanceSq(c, farCap, 4));
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) & 3;
    const EvVector3 side[4] = {k[i], k[4 + i], k[4 + j], k[j]};
    best = FrustumSmaller(best, PolygonDistanceSq(c, side, 4));
  }
  return best < r * r;
}

// ---- view bounds and clipping -----------------------------------------------

namespace {

void ClearBounds(EvBox& b) { b.Clear(); }

// The four side planes of a frustum in its own coordinates: +side, -side, up,
// down, bit 1 << k for plane k. A point is outside plane k when its value is
// below zero.
class SidePlanes {
 public:
  explicit SidePlanes(const EvOrientedFrustum& frustum)
      : f(frustum),
        ws(f.dFarInverse * f.dHalfWidth),
        hs(f.dFarInverse * f.dHalfHeight),
        n{{f.dHalfWidth, -f.dFar, 0},
          {f.dHalfWidth, f.dFar, 0},
          {f.dHalfHeight, 0, -f.dFar},
          {f.dHalfHeight, 0, f.dFar}} {}

  float Value(int k, const EvVector3& p) const {
    return p.x * n[k][0] + p.y * n[k][1] + p.z * n[k][2];
  }

  // Adds, in view coordinates, where the segment from s along v crosses plane
  // k (value d1 at its start, d2 at its end), when that point lies on the
  // frustum's own face.
  void AddCrossing(int k, const EvVector3& s, const EvVector3& v, float d1, float d2,
                   EvBox& bounds) const {
    if (d1 == 0.0f || (d1 < 0.0f) == (d2 < 0.0f)) return;
    const EvVector3 p = Add(s, Mul(v, d1 / (d1 - d2)));
    if (!(p.x > 0.0f)) return;
    if (k < 2) {
      if (std::fabs(p.z) <= p.x * hs)
        bounds.AddPoint(
            EvVector3(p.x, k == 0 ? 1.0f : -1.0f, p.z * f.dFar / (p.x * f.dHalfHeight)));
    } else {
      if (std::fabs(p.y) <= p.x * ws)
        bounds.AddPoint(
            EvVector3(p.x, p.y * f.dFar / (p.x * f.dHalfWidth), k == 2 ? 1.0f : -1.0f));
    }
  }

 private:
  const EvOrientedFrustum& f;
  const float ws, hs;
  const float n[4][3];
};

}  // namespace

void EvOrientedFrustum::AddLocalSegment(const EvVector3& s, const EvVector3& e, int& startBits,
                                        int& endBits, EvBox& bounds) const {
  const SidePlanes planes(*this);
  const EvVector3 v = Sub(e, s);
  int sb = 0, eb = 0;
  for (int k = 0; k < 4; ++k) {
    const float d1 = planes.Value(k, s);
    const float d2 = planes.Value(k, e);
    const int bit = 1 << k;
    if (d1 < 0.0f) sb |= bit;
    if (d2 < 0.0f) eb |= bit;
    planes.AddCrossing(k, s, v, d1, d2, bounds);
  }
  if (sb == 0 && s.x > 0.0f)
    bounds.AddPoint(EvVector3(s.x, s.y * dFar / (s.x * dHalfWidth), s.z * dFar / (s.x * dHalfHeight)));
  if (eb == 0 && e.x > 0.0f)
    bounds.AddPoint(EvVector3(e.x, e.y * dFar / (e.x * dHalfWidth), e.z * dFar / (e.x * dHalfHeight)));
  // Anything behind the origin reaches down to depth 0.
  if (s.x < bounds.min.x) bounds.min.x = s.x < 0.0f ? 0.0f : s.x;
  if (e.x < bounds.min.x) bounds.min.x = e.x < 0.0f ? 0.0f : e.x;
  startBits = sb;
  endBits = eb;
}

void EvOrientedFrustum::AddLocalSegmentKnownBits(const EvVector3& s, const EvVector3& e,
                                                 int startBits, int endBits, EvBox& bounds) const {
  if (startBits == endBits) return;
  const int differ = startBits ^ endBits;
  const SidePlanes planes(*this);
  const EvVector3 v = Sub(e, s);
  for (int k = 0; k < 4; ++k) {
    if (!(differ & (1 << k))) continue;
    planes.AddCrossing(k, s, v, planes.Value(k, s), planes.Value(k, e), bounds);
  }
}

bool EvOrientedFrustum::AddCapLines(const EvVector3* farPoints4, const int* farBits4,
                                    const EvVector3& point, int pointBits, int face,
                                    EvBox& bounds) const {
  if (face < 0 || face > 3) return false;
  for (int i = 0; i < 2; ++i) {
    const int c = kCapEdges[face][i];
    AddLocalSegmentKnownBits(farPoints4[c], point, farBits4[c], pointBits, bounds);
  }
  return true;
}

bool EvOrientedFrustum::RayRangeInBox(const EvBox& box, const EvVector3& start,
                                      const EvVector3& direction, float& scale1,
                                      float& scale2) const {
  scale1 = EV_INFINITY;
  scale2 = -EV_INFINITY;
  const EvVector3 end = Add(start, direction);
  bool inside = true;
  for (int k = 0; k < 3; ++k) {
    const int u = (k + 1) % 3, w = (k + 2) % 3;
    for (int side = 0; side < 2; ++side) {
      // Outward values: below the min face, above the max face.
      const float d1 = side ? start[k] - box.max[k] : box.min[k] - start[k];
      const float d2 = side ? end[k] - box.max[k] : box.min[k] - end[k];
      inside = inside && d1 < 0.0f;
      if (d1 == d2) continue;
      const float t = d1 / (d1 - d2);
      const EvVector3 p = Add(start, Mul(direction, t));
      if (p[u] < box.min[u] || p[u] > box.max[u] || p[w] < box.min[w] || p[w] > box.max[w])
        continue;
      scale1 = FrustumSmaller(scale1, t);
      scale2 = FrustumLarger(scale2, t);
    }
  }
  return inside;
}

namespace {

// The corner ray of a frustum for the side and up signs, as a vector.
EvVector3 CornerRay(const EvOrientedFrustum& f, float sy, float sz) {
  return Add(Mul(f.axis.row[0], f.dFar),
             Add(Mul(f.axis.row[1], sy * f.dHalfWidth), Mul(f.axis.row[2], sz * f.dHalfHeight)));
}

// The corner rays whose two planes both have outside points: (-,-) for bits
// 2 and 8, (-,+) for 2 and 4, (+,-) for 1 and 8, (+,+) for 1 and 4.
struct RayChoice {
  float sy, sz;
  int bits;
};
const RayChoice kRays[4] = {{-1, -1, 2 | 8}, {-1, 1, 2 | 4}, {1, -1, 1 | 8}, {1, 1, 1 | 4}};

bool SingleBit(int bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8; }

// Adds the four edges from the near corners to the far ones (local corners in
// GetCorners order) and keeps each corner's outside bits. False when every
// corner lies outside one and the same plane: nothing is in view.
bool AddSideEdges(const EvOrientedFrustum& f, const EvVector3* corners, int* bits, int& outside,
                  EvBox& bounds) {
  int culled = ~0;
  outside = 0;
  for (int i = 0; i < 4; ++i) {
    f.AddLocalSegment(corners[i], corners[i + 4], bits[i], bits[i + 4], bounds);
    culled &= bits[i] & bits[i + 4];
    outside |= bits[i] | bits[i + 4];
  }
  return culled == 0;
}

}  // namespace

bool EvOrientedFrustum::GetViewBounds(const EvOrientedBox& box, EvBox& bounds) const {
  // The frustum origin in box coordinates.
  const EvVector3 rel = Sub(origin, box.centre);
  const EvVector3 o(Dot(rel, box.axis.row[0]), Dot(rel, box.axis.row[1]), Dot(rel, box.axis.row[2]));
  if (std::fabs(o.x) <= box.extents.x && std::fabs(o.y) <= box.extents.y &&
      std::fabs(o.z) <= box.extents.z) {
    const float base = Dot(axis.row[0], origin);
    float lo, hi;
    box.ProjectOnAxis(axis.row[0], lo, hi);
    bounds.min.Set(lo - base, -1.0f, -1.0f);
    bounds.max.Set(hi - base, 1.0f, 1.0f);
    return true;
  }
  ClearBounds(bounds);
  EvVector3 corners[8];
  box.GetCorners(corners);
  for (EvVector3& c : corners) ToLocalPoint(c, EvVector3(c));
  int bits[8], outside;
  if (!AddSideEdges(*this, corners, bits, outside, bounds)) {
    ClearBounds(bounds);
    return false;
  }
  if (outside) {
    for (int i = 0; i < 4; ++i) {
      const int j = (i + 1) & 3;
      AddLocalSegmentKnownBits(corners[i], corners[j], bits[i], bits[j], bounds);
      AddLocalSegmentKnownBits(corners[4 + i], corners[4 + j], bits[4 + i], bits[4 + j], bounds);
    }
  }
  if (outside && !SingleBit(outside)) {
    const EvBox local(evm::Neg(box.extents), box.extents);
    for (const RayChoice& r : kRays) {
      if ((outside & r.bits) != r.bits) continue;
      const EvVector3 ray = CornerRay(*this, r.sy, r.sz);
      const EvVector3 d(Dot(ray, box.axis.row[0]), Dot(ray, box.axis.row[1]),
                        Dot(ray, box.axis.row[2]));
      float s1, s2;
      RayRangeInBox(local, o, d, s1, s2);
      if (s2 >= s1 && s1 >= 0.0f) {
        bounds.AddPoint(EvVector3(s1 * dFar, r.sy, r.sz));
        bounds.AddPoint(EvVector3(s2 * dFar, r.sy, r.sz));
      }
    }
  }
  return true;
}

bool EvOrientedFrustum::GetViewBounds(const EvBox& box, EvBox& bounds) const {
  return GetViewBounds(EvOrientedBox(box, EV_VEC3_ZERO, EV_MAT3_IDENTITY), bounds);
}

bool EvOrientedFrustum::GetViewBounds(const EvSphere& sphere, EvBox& bounds) const {
  ClearBounds(bounds);
  EvVector3 c;
  ToLocalPoint(c, sphere.origin);
  const float r2 = sphere.radius * sphere.radius;
  const float dy = std::fabs(c.y) * dFar - c.x * dHalfWidth;
  if (dy > 0.0f && dy * dy > (dHalfWidth * dHalfWidth + dFar * dFar) * r2) return false;
  const float dz = std::fabs(c.z) * dFar - c.x * dHalfHeight;
  if (dz > 0.0f && dz * dz > (dHalfHeight * dHalfHeight + dFar * dFar) * r2) return false;
  bounds.min.Set(0.0f, -1.0f, -1.0f);
  bounds.max.Set(dFar, 1.0f, 1.0f);
  return true;
}

bool EvOrientedFrustum::GetViewBounds(const EvOrientedFrustum& other, EvBox& bounds) const {
  if (!other.IsPointOutside(origin)) {
    const float base = Dot(axis.row[0], origin);
    float lo, hi;
    other.ProjectOnAxis(axis.row[0], lo, hi);
    bounds.min.Set(lo - base, -1.0f, -1.0f);
    bounds.max.Set(hi - base, 1.0f, 1.0f);
    return true;
  }
  ClearBounds(bounds);
  EvOrientedFrustum local;
  ToLocalFrustum(local, other);
  EvVector3 corners[8];
  local.GetCorners(corners);
  int bits[8], outside;
  if (!AddSideEdges(*this, corners, bits, outside, bounds)) {
    ClearBounds(bounds);
    return false;
  }
  if (outside) {
    for (int i = 0; i < 4; ++i) {
      const int j = (i + 1) & 3;
      if (other.dNear > 0.0f)
        AddLocalSegmentKnownBits(corners[i], corners[j], bits[i], bits[j], bounds);
      AddLocalSegmentKnownBits(corners[4 + i], corners[4 + j], bits[4 + i], bits[4 + j], bounds);
    }
    if (!SingleBit(outside)) {
      EvVector3 start;
      other.ToLocalPoint(start, origin);
      for (const RayChoice& r : kRays) {
        if ((outside & r.bits) != r.bits) continue;
        EvVector3 d;
        other.ToLocalVector(d, CornerRay(*this, r.sy, r.sz));
        float s1, s2;
        other.RayRangeLocal(start, d, s1, s2);
        if (s2 >= s1 && s1 >= 0.0f) {
          bounds.AddPoint(EvVector3(s1 * dFar, r.sy, r.sz));
          bounds.AddPoint(EvVector3(s2 * dFar, r.sy, r.sz));
        }
      }
    }
  }
  return true;
}

void EvOrientedFrustum::ClipRaysToBox(const EvOrientedBox& box, float* fractions4,
                                      int* clipBits4) const {
  const EvVector3 rel = Sub(origin, box.centre);
  const EvVector3 o(Dot(rel, box.axis.row[0]), Dot(rel, box.axis.row[1]), Dot(rel, box.axis.row[2]));
  EvVector3 points[8], rays[4];
  GetIndexedCornersAndRays(points, rays);
  const float lowest = (dNear + 1.0f) * dFarInverse;
  for (int i = 0; i < 4; ++i) {
    const EvVector3 d(Dot(rays[i], box.axis.row[0]), Dot(rays[i], box.axis.row[1]),
                      Dot(rays[i], box.axis.row[2]));
    float best = EV_INFINITY;
    int bits = 0;
    for (int k = 0; k < 3; ++k) {
      // A ray parallel to a face pair never leaves through it.
      if (d[k] == 0.0f) continue;
      const bool positive = !std::signbit(d[k]);
      const float b = positive ? box.extents[k] : -box.extents[k];
      const float t = (b - o[k]) / d[k];
      if (t < best) {
        best = t;
        bits = 1 << (2 * k + (positive ? 1 : 0));
      }
    }
    fractions4[i] = FrustumLarger(best, lowest);
    clipBits4[i] = bits;
  }
}

bool EvOrientedFrustum::ClipCornerEdge(const EvVector3* otherCorners8,
                                       const EvVector3* localCorners8, int startIndex,
                                       int endIndex, EvVector3& outStart, EvVector3& outEnd,
                                       int& startFace, int& endFace,
                                       const EvOrientedFrustum& other) const {
  // Parametric clipping of the edge against the other frustum's six planes,
  // in its coordinates; the parameters carry over to this frustum's.
  const EvVector3& a = otherCorners8[startIndex];
  const EvVector3& b = otherCorners8[endIndex];
  const float f = other.dFar, w = other.dHalfWidth, h = other.dHalfHeight;
  // Outward value of each face at a point: inside where all are <= 0.
  auto value = [&](int face, const EvVector3& p) {
    switch (face) {
      case kFacePlusSide: return f * p.y - w * p.x;
      case kFaceMinusSide: return -f * p.y - w * p.x;
      case kFacePlusUp: return f * p.z - h * p.x;
      case kFaceMinusUp: return -f * p.z - h * p.x;
      case kFaceNear: return other.dNear - p.x;
      default: return p.x - f;
    }
  };
  float t0 = 0.0f, t1 = 1.0f;
  startFace = endFace = -1;
  for (int face = 0; face < 6; ++face) {
    const float va = value(face, a), vb = value(face, b);
    if (va > 0.0f && vb > 0.0f) return false;
    if (va <= 0.0f && vb <= 0.0f) continue;
    const float t = va / (va - vb);
    if (va > 0.0f) {
      if (t > t0) {
        t0 = t;
        startFace = face;
      }
    } else if (t < t1) {
      t1 = t;
      endFace = face;
    }
  }
  if (t0 > t1) return false;
  const EvVector3& la = localCorners8[startIndex];
  const EvVector3 lv = Sub(localCorners8[endIndex], la);
  outStart = Add(la, Mul(lv, t0));
  outEnd = Add(la, Mul(lv, t1));
  return true;
}

namespace {

// A convex polygon of at most 16 points.
struct Polygon {
  EvVector3 p[16];
  int n = 0;
};

// Keeps the part of the polygon where plane(x) <= 0.
template <typename Plane>
void ClipPolygon(Polygon& poly, Plane plane) {
  Polygon out;
  for (int i = 0; i < poly.n; ++i) {
    const EvVector3& a = poly.p[i];
    const EvVector3& b = poly.p[(i + 1) % poly.n];
    const float da = plane(a), db = plane(b);
    if (da <= 0.0f && out.n < 16) out.p[out.n++] = a;
    if ((da < 0.0f && db > 0.0f) || (da > 0.0f && db < 0.0f)) {
      if (out.n < 16) out.p[out.n++] = Add(a, Mul(Sub(b, a), da / (da - db)));
    }
  }
  poly = out;
}

// Outward value of face k (0-5) of a frustum given in the current coordinates
// by its corners: evaluated through the frustum's own local coordinates.
float FrustumValue(const EvOrientedFrustum& f, int face, const EvVector3& p) {
  EvVector3 q;
  f.ToLocalPoint(q, p);
  switch (face) {
    case kFacePlusSide: return f.dFar * q.y - f.dHalfWidth * q.x;
    case kFaceMinusSide: return -f.dFar * q.y - f.dHalfWidth * q.x;
    case kFacePlusUp: return f.dFar * q.z - f.dHalfHeight * q.x;
    case kFaceMinusUp: return -f.dFar * q.z - f.dHalfHeight * q.x;
    case kFaceNear: return f.dNear - q.x;
    default: return q.x - f.dFar;
  }
}

float BoxValue(const EvOrientedBox& b, int face, const EvVector3& p) {
  const EvVector3 rel = Sub(p, b.centre);
  const int k = face >> 1;
  const float c = Dot(rel, b.axis.row[k]);
  return (face & 1) ? c - b.extents[k] : -b.extents[k] - c;
}

// The six faces of a shape given by corners in perimeter order (0-3 one cap,
// 4-7 the other).
void FacesOfCorners(const EvVector3* c, Polygon* faces6) {
  for (int i = 0; i < 4; ++i) faces6[0].p[i] = c[i];
  for (int i = 0; i < 4; ++i) faces6[1].p[i] = c[4 + i];
  faces6[0].n = faces6[1].n = 4;
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) & 3;
    Polygon& f = faces6[2 + i];
    f.p[0] = c[i];
    f.p[1] = c[j];
    f.p[2] = c[4 + j];
    f.p[3] = c[4 + i];
    f.n = 4;
  }
}

}  // namespace

bool EvOrientedFrustum::GetClippedViewBounds(const EvOrientedFrustum& other,
                                             const EvOrientedBox& clipBox, EvBox& bounds) const {
  if (!other.IsPointOutside(origin)) {
    const float base = Dot(axis.row[0], origin);
    float bmin, bmax, fmin, fmax;
    clipBox.ProjectOnAxis(axis.row[0], bmin, bmax);
    other.ProjectOnAxis(axis.row[0], fmin, fmax);
    bounds.min.Set(FrustumLarger(bmin, fmin) - base, -1.0f, -1.0f);
    bounds.max.Set(FrustumSmaller(bmax, fmax) - base, 1.0f, 1.0f);
    return true;
  }
  ClearBounds(bounds);
  // The part of the other frustum inside the box is a convex body whose faces
  // lie on the frustum's faces (clipped by the box) and on the box's faces
  // (clipped by the frustum). Every edge of it goes through the segment
  // walk, which adds its visible end points and its crossings of this
  // frustum's side planes; the corner rays add where this frustum's edges
  // pass through it. Together these are every corner of the visible part.
  Polygon faces[12];
  EvVector3 corners[8];
  other.GetCorners(corners);
  FacesOfCorners(corners, faces);
  clipBox.GetCorners(corners);
  FacesOfCorners(corners, faces + 6);
  for (int i = 0; i < 6; ++i)
    for (int k = 0; k < 6 && faces[i].n; ++k)
      ClipPolygon(faces[i], [&](const EvVector3& p) { return BoxValue(clipBox, k, p); });
  for (int i = 6; i < 12; ++i)
    for (int k = 0; k < 6 && faces[i].n; ++k)
      ClipPolygon(faces[i], [&](const EvVector3& p) { return FrustumValue(other, k, p); });
  int culled = ~0, outside = 0;
  bool any = false;
  for (Polygon& poly : faces) {
    for (int i = 0; i < poly.n; ++i) ToLocalPoint(poly.p[i], EvVector3(poly.p[i]));
    for (int i = 0; i < poly.n; ++i) {
      int sb, eb;
      AddLocalSegment(poly.p[i], poly.p[(i + 1) % poly.n], sb, eb, bounds);
      culled &= sb & eb;
      outside |= sb | eb;
      any = true;
    }
  }
  if (!any || culled) {
    ClearBounds(bounds);
    return false;
  }
  if (outside && !SingleBit(outside)) {
    EvVector3 inOther, inBox;
    other.ToLocalPoint(inOther, origin);
    const EvVector3 rel = Sub(origin, clipBox.centre);
    inBox.Set(Dot(rel, clipBox.axis.row[0]), Dot(rel, clipBox.axis.row[1]),
              Dot(rel, clipBox.axis.row[2]));
    const EvBox local(evm::Neg(clipBox.extents), clipBox.extents);
    for (const RayChoice& r : kRays) {
      if ((outside & r.bits) != r.bits) continue;
      const EvVector3 ray = CornerRay(*this, r.sy, r.sz);
      EvVector3 d;
      other.ToLocalVector(d, ray);
      float f1, f2, b1, b2;
      other.RayRangeLocal(inOther, d, f1, f2);
      const EvVector3 db(Dot(ray, clipBox.axis.row[0]), Dot(ray, clipBox.axis.row[1]),
                         Dot(ray, clipBox.axis.row[2]));
      // A start inside the box leaves through one face only: the range starts at 0.
      if (RayRangeInBox(local, inBox, db, b1, b2)) b1 = 0.0f;
      const float s1 = FrustumLarger(f1, b1), s2 = FrustumSmaller(f2, b2);
      if (s2 >= s1 && s1 >= 0.0f) {
        bounds.AddPoint(EvVector3(s1 * dFar, r.sy, r.sz));
        bounds.AddPoint(EvVector3(s2 * dFar, r.sy, r.sz));
      }
    }
  }
  return true;
}
