#include "base/math/evm_collision.h"

#include <cmath>

#include "base/core/ev_assert.h"
#include "base/math/ev_math.h"
#include "evm_internal.h"

using evm::Add;
using evm::Cross;
using evm::Dot;
using evm::Mul;
using evm::Sub;

// ---- points and boxes -----------------------------------------------------

int EvCollision_PointInBox(const EvVector3& p, const EvVector3& min, const EvVector3& max) {
  return (min.x <= p.x && p.x < max.x && min.y <= p.y && p.y < max.y && min.z <= p.z &&
          p.z < max.z)
             ? 1
             : 0;
}

int EvCollision_PointInBoxClosed(const EvBox& box, const EvVector3& p) {
  return box.ContainsPoint(p) ? 1 : 0;
}

int EvCollision_PointInCentredBox(const EvVector3& half, const EvVector3& centre,
                                  const EvVector3& p) {
  for (int k = 0; k < 3; ++k)
    if (!(std::fabs(p[k] - centre[k]) <= half[k])) return 0;
  return 1;
}

int EvCollision_BoxInBox(const EvBox& a, const EvBox& b) {
  return (b.ContainsPoint(a.min) && b.ContainsPoint(a.max)) ? 1 : 0;
}

int EvCollision_CentredBoxesOverlap(const EvVector3& halfA, const EvVector3& centreA,
                                    const EvVector3& halfB, const EvVector3& centreB) {
  for (int k = 0; k < 3; ++k)
    if (!(std::fabs(centreA[k] - centreB[k]) < halfA[k] + halfB[k])) return 0;
  return 1;
}

int EvCollision_BoxSphere(const EvBox& box, const EvVector3& centre, float radiusSq) {
  float sum = 0.0f;
  for (int k = 0; k < 3; ++k) {
    const float p = centre[k];
    if (p < box.min[k]) {
      const float d = p - box.min[k];
      sum += d * d;
    } else if (p > box.max[k]) {
      const float d = p - box.max[k];
      sum += d * d;
    }
    if (sum > radiusSq) return 0;
  }
  return 1;
}

int EvCollision_CentredBoxSphere(const EvVector3& boxCentre, const EvVector3& half,
                                 const EvVector3& centre, float radiusSq) {
  const EvBox box(Sub(boxCentre, half), Add(boxCentre, half));
  return EvCollision_BoxSphere(box, centre, radiusSq);
}

int EvCollision_PointNearLine(const EvVector3& a, const EvVector3& b, const EvVector3& c,
                              float r) {
  const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
  const double wx = c.x - a.x, wy = c.y - a.y, wz = c.z - a.z;
  const double uw = ux * wx + uy * wy + uz * wz;
  const double d2 = (wx * wx + wy * wy + wz * wz) - uw * uw / (ux * ux + uy * uy + uz * uz);
  return static_cast<double>(r) * r >= d2 ? 1 : 0;
}

// ---- segments against boxes -----------------------------------------------

int EvCollision_SegmentBox(const EvVector3& p0, const EvVector3& p1, const EvVector3& min,
                           const EvVector3& max, float* t) {
  if (EvCollision_PointInBox(p0, min, max)) {
    if (t) *t = 0.0f;
    return 1;
  }
  if (EvCollision_PointInBox(p1, min, max)) return 1;
  return EvCollision_SegmentBoxFaces(p0, p1, min, max, t);
}

int EvCollision_SegmentBoxFaces(const EvVector3& p0, const EvVector3& p1, const EvVector3& min,
                                const EvVector3& max, float* t) {
  const EvVector3 d = Sub(p1, p0);
  for (int k = 0; k < 3; ++k) {
    if (d[k] == 0.0f) continue;
    const int k1 = (k + 1) % 3, k2 = (k + 2) % 3;
    for (int side = 0; side < 2; ++side) {
      const float f = side ? max[k] : min[k];
      const float s = (f - p0[k]) / d[k];
      if (s < 0.0f || s > 1.0f) continue;
      const float u = p0[k1] + s * d[k1];
      const float v = p0[k2] + s * d[k2];
      if (u >= min[k1] && u <= max[k1] && v >= min[k2] && v <= max[k2]) {
        if (t) *t = s;
        return 1;
      }
    }
  }
  return 0;
}

namespace {

// Segment against the face of `face` lying at face.min[k], spanning the two
// other axes u and v.
int SegmentFace(const EvVector3& a, const EvVector3& b, const EvBox& face, int k, int u, int v) {
  const float f = face.min[k];
  if (b[k] != a[k]) {
    if ((a[k] < f && b[k] < f) || (a[k] > f && b[k] > f)) return 0;
    const float s = (f - a[k]) / (b[k] - a[k]);
    const float x = a[u] + s * (b[u] - a[u]);
    const float y = a[v] + s * (b[v] - a[v]);
    return (x >= face.min[u] && x <= face.max[u] && y >= face.min[v] && y <= face.max[v]) ? 1 : 0;
  }
  if (a[k] != f) return 0;
  return EvCollision_SegmentRect2D(EvVector2(a[u], a[v]), EvVector2(b[u], b[v]),
                                   EvVector2(face.min[u], face.min[v]),
                                   EvVector2(face.max[u], face.max[v]));
}

// The box with its extent on axis k collapsed onto the min or max face.
EvBox FaceOf(const EvVector3& min, const EvVector3& max, int k, bool upper) {
  EvBox f(min, max);
  if (upper)
    f.min[k] = max[k];
  else
    f.max[k] = min[k];
  return f;
}

int SurfaceOfCorners(const EvVector3& a, const EvVector3& b, const EvVector3& min,
                     const EvVector3& max) {
  // Faces min.z, max.z, min.x, max.x, min.y, max.y.
  if (SegmentFace(a, b, FaceOf(min, max, 2, false), 2, 0, 1)) return 1;
  if (SegmentFace(a, b, FaceOf(min, max, 2, true), 2, 0, 1)) return 1;
  if (SegmentFace(a, b, FaceOf(min, max, 0, false), 0, 1, 2)) return 1;
  if (SegmentFace(a, b, FaceOf(min, max, 0, true), 0, 1, 2)) return 1;
  if (SegmentFace(a, b, FaceOf(min, max, 1, false), 1, 0, 2)) return 1;
  if (SegmentFace(a, b, FaceOf(min, max, 1, true), 1, 0, 2)) return 1;
  return 0;
}

}  // namespace

int EvCollision_SegmentFaceX(const EvVector3& a, const EvVector3& b, const EvBox& face) {
  return SegmentFace(a, b, face, 0, 1, 2);
}

int EvCollision_SegmentFaceY(const EvVector3& a, const EvVector3& b, const EvBox& face) {
  return SegmentFace(a, b, face, 1, 0, 2);
}

int EvCollision_SegmentFaceZ(const EvVector3& a, const EvVector3& b, const EvBox& face) {
  return SegmentFace(a, b, face, 2, 0, 1);
}

int EvCollision_SegmentBoxSurface(const EvBox& box, const EvVector3& a, const EvVector3& b) {
  return SurfaceOfCorners(a, b, box.min, box.max);
}

int EvCollision_SegmentBoxSurface(const EvVector3& a, const EvVector3& b, const EvBox& box) {
  return SurfaceOfCorners(a, b, box.min, box.max);
}

int EvCollision_SegmentBoxSurfaceCorners(const EvVector3& a, const EvVector3& b,
                                         const EvVector3& min, const EvVector3& max) {
  return SurfaceOfCorners(a, b, min, max);
}

int EvCollision_SegmentCentredBoxSurface(const EvVector3& centre, const EvVector3& half,
                                         const EvVector3& a, const EvVector3& b) {
  return SurfaceOfCorners(a, b, Sub(centre, half), Add(centre, half));
}

namespace {

// Clipping shared by the 3-D and 2-D forms over the first `dims` coordinates.
template <typename V>
int ClipSegment(const V& a, const V& b, const V& min, const V& max, V& outA, V& outB, int dims) {
  bool inside = true;
  for (int k = 0; k < dims && inside; ++k)
    inside = min[k] < a[k] && a[k] < max[k] && min[k] < b[k] && b[k] < max[k];
  if (inside) {
    outA = a;
    outB = b;
    return 1;
  }
  for (int k = 0; k < dims; ++k) {
    if (a[k] < min[k] && b[k] < min[k]) return 0;
    if (a[k] > max[k] && b[k] > max[k]) return 0;
  }
  V pa = a, pb = b;
  // Moves the outer end onto the plane at coordinate f of axis k.
  auto clip = [&](int k, float f, bool aOutside) {
    const float d = pb[k] - pa[k];
    if (d == 0.0f) return;
    const float s = (f - pa[k]) / d;
    if (s < 0.0f || s > 1.0f) return;
    V p = pa;
    for (int j = 0; j < dims; ++j) p[j] = pa[j] + s * (pb[j] - pa[j]);
    p[k] = f;
    if (aOutside)
      pa = p;
    else
      pb = p;
  };
  for (int k = 0; k < dims; ++k) {
    clip(k, min[k], pa[k] < min[k]);
    clip(k, max[k], pa[k] >= max[k]);
  }
  outA = pa;
  outB = pb;
  return 1;
}

}  // namespace

int EvCollision_ClipSegmentBox(const EvVector3& a, const EvVector3& b, const EvVector3& min,
                               const EvVector3& max, EvVector3& outA, EvVector3& outB) {
  return ClipSegment(a, b, min, max, outA, outB, 3);
}

// ---- triangles --------------------------------------------------------------

int EvCollision_RayTriangle(const EvVector3& origin, const EvVector3& direction,
                            const EvVector3& a, const EvVector3& b, const EvVector3& c,
                            float* t) {
  const EvVector3 e1 = Sub(b, a);
  const EvVector3 e2 = Sub(c, a);
  const EvVector3 n = Cross(e1, e2);
  if (Dot(direction, n) > 0.0f) return 0;
  const EvVector3 pvec = Cross(direction, e2);
  const float det = Dot(e1, pvec);
  if (EvMath_IsZero(det)) return 0;
  const float inv = 1.0f / det;
  const EvVector3 tvec = Sub(origin, a);
  const float u = Dot(tvec, pvec) * inv;
  if (u < 0.0f || u > 1.0f) return 0;
  const EvVector3 qvec = Cross(tvec, e1);
  const float v = Dot(direction, qvec) * inv;
  if (v < 0.0f || u + v > 1.0f) return 0;
  if (t) *t = Dot(e2, qvec) * inv;
  return 1;
}

int EvCollision_SegmentTriangle(const EvVector3& p0, const EvVector3& p1, const EvVector3& a,
                                const EvVector3& b, const EvVector3& c) {
  const EvVector3 n = Cross(Sub(b, a), Sub(c, a));
  const EvVector3 d = Sub(p1, p0);
  const float denom = Dot(n, d);
  if (EvMath_IsZero(denom)) return 0;
  const float t = (Dot(n, a) - Dot(n, p0)) / denom;
  if (t < 0.0f || t > 1.0f) return 0;
  const EvVector3 h = Add(p0, Mul(d, t));
  const EvVector3 c0 = Cross(Sub(a, h), Sub(b, h));
  const EvVector3 c1 = Cross(Sub(b, h), Sub(c, h));
  const EvVector3 c2 = Cross(Sub(c, h), Sub(a, h));
  if (Dot(c1, c0) < 0.0f || Dot(c1, c2) < 0.0f || Dot(c2, c0) < 0.0f) return 0;
  return 1;
}

namespace {

int BoxCornersTriangle(const EvVector3& min, const EvVector3& max, const EvVector3& a,
                       const EvVector3& b, const EvVector3& c) {
  const EvBox box(min, max);
  if (box.ContainsPoint(a) || box.ContainsPoint(b) || box.ContainsPoint(c)) return 1;
  if (SurfaceOfCorners(a, b, min, max) || SurfaceOfCorners(b, c, min, max) ||
      SurfaceOfCorners(c, a, min, max))
    return 1;
  const EvVector3 diagonals[4][2] = {
      {EvVector3(min.x, min.y, min.z), EvVector3(max.x, max.y, max.z)},
      {EvVector3(min.x, min.y, max.z), EvVector3(max.x, max.y, min.z)},
      {EvVector3(max.x, min.y, min.z), EvVector3(min.x, max.y, max.z)},
      {EvVector3(min.x, max.y, min.z), EvVector3(max.x, min.y, max.z)}};
  for (const auto& d : diagonals)
    if (EvCollision_SegmentTriangle(d[0], d[1], a, b, c)) return 1;
  return 0;
}

}  // namespace

int EvCollision_BoxTriangle(const EvBox& box, const EvVector3& a, const EvVector3& b,
                            const EvVector3& c) {
  return BoxCornersTriangle(box.min, box.max, a, b, c);
}

int EvCollision_CentredBoxTriangle(const EvVector3& centre, const EvVector3& half,
                                   const EvVector3& a, const EvVector3& b, const EvVector3& c) {
  return BoxCornersTriangle(Sub(centre, half), Add(centre, half), a, b, c);
}

int EvCollision_TriangleTriangle(const EvVector3& a, const EvVector3& b, const EvVector3& c,
                                 const EvVector3& d, const EvVector3& e, const EvVector3& f) {
  if (EvCollision_SegmentTriangle(a, b, d, e, f) || EvCollision_SegmentTriangle(b, c, d, e, f) ||
      EvCollision_SegmentTriangle(c, a, d, e, f))
    return 1;
  if (EvCollision_SegmentTriangle(d, e, a, b, c) || EvCollision_SegmentTriangle(e, f, a, b, c) ||
      EvCollision_SegmentTriangle(f, d, a, b, c))
    return 1;
  return 0;
}

// ---- oriented boxes and planes ----------------------------------------------

int EvCollision_OrientedBoxes(const EvVector3& halfA, const EvVector3& centreA,
                              const EvMatrix3& axesA, const EvVector3& halfB,
                              const EvVector3& centreB, const EvMatrix3& axesB) {
  const EvVector3 tw = Sub(centreB, centreA);
  float r[3][3], ar[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      r[i][j] = Dot(axesA.row[i], axesB.row[j]);
      ar[i][j] = std::fabs(r[i][j]);
    }
  float t[3];
  for (int i = 0; i < 3; ++i) t[i] = Dot(tw, axesA.row[i]);
  // Axes of A.
  for (int i = 0; i < 3; ++i) {
    const float ra = halfA[i];
    const float rb = halfB[0] * ar[i][0] + halfB[1] * ar[i][1] + halfB[2] * ar[i][2];
    if (ra + rb < std::fabs(t[i])) return 0;
  }
  // Axes of B.
  for (int j = 0; j < 3; ++j) {
    const float ra = halfA[0] * ar[0][j] + halfA[1] * ar[1][j] + halfA[2] * ar[2][j];
    const float rb = halfB[j];
    if (ra + rb < std::fabs(Dot(tw, axesB.row[j]))) return 0;
  }
  // The nine products A_i x B_j.
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const float ra = halfA[i1] * ar[i2][j] + halfA[i2] * ar[i1][j];
      const float rb = halfB[j1] * ar[i][j2] + halfB[j2] * ar[i][j1];
      const float dist = std::fabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]);
      if (ra + rb < dist) return 0;
    }
  }
  return 1;
}

int EvCollision_OrientedBoxesFromTransforms(const EvVector3& halfA, const EvMatrix4& transformA,
                                            const EvVector3& halfB, const EvMatrix4& transformB) {
  EvMatrix3 axesA, axesB;
  EvVector3 centreA, centreB;
  for (int i = 0; i < 3; ++i) {
    transformA.GetRow(i, axesA.row[i]);
    transformB.GetRow(i, axesB.row[i]);
    axesA.row[i].Normalize();
    axesB.row[i].Normalize();
  }
  transformA.GetRow(3, centreA);
  transformB.GetRow(3, centreB);
  return EvCollision_OrientedBoxes(halfA, centreA, axesA, halfB, centreB, axesB);
}

int EvCollision_ThreePlanes(const EvPlane* p0, const EvPlane* p1, const EvPlane* p2,
                            EvVector3* pIntersection) {
  EV_ASSERT(p0!=0 && p1!=0 && p2!=0 && pIntersection!=0);
  // Elimination on x, then y, without pivoting.
  if (p0->a != 0.0f) {
    const float b1 = p0->b / p0->a, c1 = p0->c / p0->a, d1 = p0->d / p0->a;
    const float e = p1->b - p1->a * b1;
    const float h = p1->d - p1->a * d1;
    const float g = p1->c - p1->a * c1;
    if (e != 0.0f) {
      const float f = (p2->b - p2->a * b1) / e;
      const float den = p2->c - p2->a * c1 - f * g;
      if (den != 0.0f) {
        const float z = (f * h - (p2->d - p2->a * d1)) / den;
        const float y = -(h + g * z) / e;
        pIntersection->Set(-b1 * y - c1 * z - d1, y, z);
        return 1;
      }
    }
  }
  // A zero pivot: solve by determinants, which tells a missing single point
  // from a merely unlucky plane order.
  const double n0[3] = {p0->a, p0->b, p0->c}, n1[3] = {p1->a, p1->b, p1->c},
               n2[3] = {p2->a, p2->b, p2->c};
  auto cross = [](const double* u, const double* v, double* o) {
    o[0] = u[1] * v[2] - u[2] * v[1];
    o[1] = u[2] * v[0] - u[0] * v[2];
    o[2] = u[0] * v[1] - u[1] * v[0];
  };
  double c12[3], c20[3], c01[3];
  cross(n1, n2, c12);
  cross(n2, n0, c20);
  cross(n0, n1, c01);
  const double det = n0[0] * c12[0] + n0[1] * c12[1] + n0[2] * c12[2];
  if (det == 0.0) return 0;
  double p[3];
  for (int k = 0; k < 3; ++k) p[k] = -(p0->d * c12[k] + p1->d * c20[k] + p2->d * c01[k]) / det;
  pIntersection->Set(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
  return 1;
}

// ---- 2-D tests ----------------------------------------------------------------

int EvCollision_PointInRect2D(const EvVector2& p, const EvVector2& min, const EvVector2& max) {
  return (min.x <= p.x && p.x <= max.x && min.y <= p.y && p.y <= max.y) ? 1 : 0;
}

int EvCollision_Orient2D(const EvVector2& a, const EvVector2& b, const EvVector2& c) {
  const float v = (c.y - a.y) * (b.x - a.x) - (b.y - a.y) * (c.x - a.x);
  return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0);
}

int EvCollision_SegmentsCross2D(const EvVector2& p, const EvVector2& q, const EvVector2& r,
                                const EvVector2& s) {
  return (EvCollision_Orient2D(p, q, r) != EvCollision_Orient2D(p, q, s) &&
          EvCollision_Orient2D(r, s, p) != EvCollision_Orient2D(r, s, q))
             ? 1
             : 0;
}

int EvCollision_SegmentRect2D(const EvVector2& a, const EvVector2& b, const EvVector2& min,
                              const EvVector2& max) {
  if (EvCollision_PointInRect2D(a, min, max) || EvCollision_PointInRect2D(b, min, max)) return 1;
  if (EvCollision_SegmentsCross2D(a, b, min, max)) return 1;
  if (EvCollision_SegmentsCross2D(a, b, EvVector2(min.x, max.y), EvVector2(max.x, min.y)))
    return 1;
  return 0;
}

int EvCollision_ClipSegmentRect2D(const EvVector2& a, const EvVector2& b, const EvVector2& min,
                                  const EvVector2& max, EvVector2& outA, EvVector2& outB) {
  return ClipSegment(a, b, min, max, outA, outB, 2);
}

float EvCollision_PointLineDistance2D(const EvVector2& p, const EvVector2& q,
                                      const EvVector2& point, bool lineOnly) {
  auto distance = [](const EvVector2& u, const EvVector2& v) {
    return std::sqrt((u.x - v.x) * (u.x - v.x) + (u.y - v.y) * (u.y - v.y));
  };
  if (!lineOnly) {
    if ((p.x - point.x) * (p.x - q.x) + (p.y - point.y) * (p.y - q.y) < 0.0f)
      return distance(p, point);
    if ((q.x - point.x) * (q.x - p.x) + (q.y - point.y) * (q.y - p.y) < 0.0f)
      return distance(q, point);
  }
  if (p.x == q.x) {
    // A vertical line (or a single point) has no slope form.
    if (p.y == q.y) return distance(p, point);
    return std::fabs(point.x - p.x);
  }
  float k = 0.0f, m = p.y;
  if (p.y != q.y) {
    k = (q.y - p.y) / (q.x - p.x);
    m = p.y - k * p.x;
  }
  return std::fabs(k * point.x - point.y + m) / std::sqrt(k * k + 1.0f);
}

int EvCollision_TwoLines2D(const float* p0, const float* p1, EvVector2* pIntersection) {
  EV_ASSERT(p0!=0 && p1!=0 && pIntersection!=0);
  if (p0[0] != 0.0f) {
    const float c0 = p0[2] / p0[0], b0 = p0[1] / p0[0];
    const float den = p1[1] - p1[0] * b0;
    if (den != 0.0f) {
      const float y = (p1[0] * c0 - p1[2]) / den;
      pIntersection->x = -c0 - b0 * y;
      pIntersection->y = y;
      return 1;
    }
  }
  // A zero pivot: parallel lines have no single crossing.
  const double det = static_cast<double>(p0[0]) * p1[1] - static_cast<double>(p1[0]) * p0[1];
  if (det == 0.0) return 0;
  pIntersection->x = static_cast<float>((static_cast<double>(p0[1]) * p1[2] -
                                         static_cast<double>(p1[1]) * p0[2]) / det);
  pIntersection->y = static_cast<float>((static_cast<double>(p1[0]) * p0[2] -
                                         static_cast<double>(p0[0]) * p1[2]) / det);
  return 1;
}

int EvCollision_NotImplemented() {
  EvAssertFailed("没有实现的函数", __FILE__, __LINE__);
}
