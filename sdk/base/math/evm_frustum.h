// Planes, bounding volumes (axis-aligned box, oriented box, sphere), the view
// frustum taken from a camera and the oriented frustum used for geometric
// queries.
#pragma once

#include "base/core/ev_assert.h"
#include "base/math/evm_matrix.h"

namespace ev_base {
class EvCamera;
}
struct EvRotation;

struct EvPlane {
  // Signed distance of p: a*p.x + b*p.y + c*p.z + d.
  float a, b, c, d;

  EvPlane() {}
  EvPlane(float a_, float b_, float c_, float d_) : a(a_), b(b_), c(c_), d(d_) {}

  float Distance(const EvVector3& p) const { return a * p.x + b * p.y + c * p.z + d; }
  void SetOffset(float dist) { d = -dist; }
  float GetD() const { return d; }
  void PassThrough(const EvVector3& p) { d = -(a * p.x + b * p.y + c * p.z); }
  // Returns the length before normalising; d is left as it was.
  float NormalizeNormal(bool fixDegenerate);
  void SnapNormal();
};

// Plane sides reported by the classification tests.
enum { EV_SIDE_FRONT = 0, EV_SIDE_BACK = 1, EV_SIDE_CROSS = 3 };

struct EvBox {
  EvVector3 min, max;

  EvBox() {}
  EvBox(const EvVector3& min_, const EvVector3& max_) : min(min_), max(max_) {}
  constexpr EvBox(float x0, float y0, float z0, float x1, float y1, float z1)
      : min(x0, y0, z0), max(x1, y1, z1) {}

  // 0 is min, 1 is max.
  EvVector3& operator[](int i) { return i == 0 ? min : max; }
  const EvVector3& operator[](int i) const { return i == 0 ? min : max; }

  void Set(float minX, float minY, float minZ, float maxX, float maxY, float maxZ) {
    min.Set(minX, minY, minZ);
    max.Set(maxX, maxY, maxZ);
  }
  // min = +1e30, max = -1e30 on every axis.
  void Clear();
  bool AddPoint(const EvVector3& p);
  bool AddBox(const EvBox& other);
  EvBox& operator+=(const EvBox& other) {
    AddBox(other);
    return *this;
  }
  bool ContainsPoint(const EvVector3& p) const;
  void FromPoints(const EvVector3* points, int count);
  // Radius about the coordinate origin, and about a given centre.
  float GetRadius() const;
  float GetRadius(const EvVector3& centre) const;
  void ProjectOnAxis(const EvVector3& direction, float& outMin, float& outMax) const;
  float DistanceToPlane(const EvPlane& plane) const;
  int SideOfPlane(const EvPlane& plane, float epsilon) const;
  bool SegmentMeets(const EvVector3& start, const EvVector3& end) const;
  // Entry parameter of the ray; true when it meets the box (0 from inside).
  bool RayRange(const EvVector3& start, const EvVector3& direction, float& scale) const;
  void SetTransformed(const EvBox& bounds, const EvVector3& origin, const EvMatrix3& axis);
  void SetSweptPoint(const EvVector3& point, const EvVector3& t);
  void SetSweptBox(const EvBox& bounds, const EvVector3& origin, const EvMatrix3& axis,
                   const EvVector3& t);
  void SetRotatedPoint(const EvVector3& point, const EvRotation& rotation);
  void SetRotatedBox(const EvBox& bounds, const EvVector3& origin, const EvMatrix3& axis,
                     const EvRotation& rotation);
  void GetCorners(EvVector3* out8) const;
};

struct EvOrientedBox {
  EvVector3 centre;
  EvVector3 extents;  // half sizes along the box axes
  EvMatrix3 axis;     // rows are the box axes

  EvOrientedBox() {}
  EvOrientedBox(const EvBox& bounds, const EvVector3& origin, const EvMatrix3& axis_);

  const EvVector3& GetCenter() const { return centre; }
  const EvVector3& GetExtents() const { return extents; }
  const EvMatrix3& GetAxis() const { return axis; }
  void ProjectOnAxis(const EvVector3& direction, float& outMin, float& outMax) const;
  void GetCorners(EvVector3* out8) const;
};

struct EvSphere {
  EvVector3 origin;
  float radius;

  EvSphere() {}
  EvSphere(const EvVector3& origin_, float radius_) : origin(origin_), radius(radius_) {}

  bool ContainsPoint(const EvVector3& p) const;
  void ProjectOnAxis(const EvVector3& direction, float& outMin, float& outMax) const;
  float DistanceToPlane(const EvPlane& plane) const;
  int SideOfPlane(const EvPlane& plane, float epsilon) const;
  // Touching does not count.
  bool SegmentMeets(const EvVector3& start, const EvVector3& end) const;
  // scale1 >= scale2; false when the line misses.
  bool RayRange(const EvVector3& start, const EvVector3& direction, float& scale1,
                float& scale2) const;
  void FromPoints(const EvVector3* points, int count);
};

extern const EvVector3 EV_VEC3_ZERO;
extern const EvVector3 EV_VEC3_ORIGIN;
extern const EvBox EV_BOX_ZERO;

// Culling volume of the current view: six planes in the order left, right,
// top, bottom, near, far, normals pointing out. A point is inside when its
// distance to every plane is 0 or less. Tests are conservative.
class EvFrustum {
 public:
  EvFrustum() {}
  ~EvFrustum() {}

  void FromCamera(const ev_base::EvCamera* pCamera);
  EvFrustum& Assign(const EvFrustum& other);
  bool ContainsPoint(const EvVector3& p) const;
  bool TestSphere(const EvVector3& centre, float radius) const;
  bool TestCube(const EvVector3& centre, float halfSize) const;
  bool TestBox(const EvVector3& min, const EvVector3& max) const;

  EvPlane planes[6];
};

// A view pyramid with its own origin and axes (row 0 forward, row 1 side,
// row 2 up), near and far distances and the half sizes of the far cap.
class EvOrientedFrustum {
 public:
  EvVector3 origin;
  EvMatrix3 axis;
  float dNear;
  float dFar;
  float dHalfWidth;
  float dHalfHeight;
  float dFarInverse;

  EvOrientedFrustum() : dNear(0.0f), dFar(0.0f) {}

  // ---- set-up and points ----
  void SetFarDistance(float dFar);
  bool ClampFarToBounds(const EvBox& box);
  bool ClampFarToBox(const EvOrientedBox& box);
  bool ClampFarToSphere(const EvSphere& sphere);
  bool ClampFarToFrustum(const EvOrientedFrustum& other);
  bool FitAround(const EvOrientedBox& box, const EvVector3& projectionOrigin, float dFar);
  bool FitAround(const EvBox& box, const EvVector3& projectionOrigin, float dFar);
  bool FitAround(const EvSphere& sphere, const EvVector3& projectionOrigin, float dFar);
  void GetCorners(EvVector3* out8) const;
  void GetClippedCorners(const float* fractions4, EvVector3* out8) const;
  void GetIndexedCorners(EvVector3* out8) const;
  void GetIndexedCornersAndRays(EvVector3* out8, EvVector3* outRays4) const;
  void ProjectOnAxis(const EvVector3& direction, float& outMin, float& outMax) const;
  void ProjectOnAxis(const EvMatrix3& directions, EvBox& out) const;
  void GetPlanes(EvPlane* out6) const;

  // ---- local coordinates ----
  void ToLocalPoint(EvVector3& out, const EvVector3& p) const;
  void ToLocalVector(EvVector3& out, const EvVector3& v) const;
  // A copy of other expressed in this frustum's coordinates.
  void ToLocalFrustum(EvOrientedFrustum& out, const EvOrientedFrustum& other) const;

  // ---- planes ----
  float DistanceToPlane(const EvPlane& plane) const;
  int SideOfPlane(const EvPlane& plane, float epsilon) const;

  // ---- culling: true when wholly outside ----
  bool IsPointOutside(const EvVector3& p) const;
  bool IsLocalPointOutside(const EvVector3& local) const;
  bool IsLocalBoxOutside(const EvVector3& centre, const EvVector3& extents,
                         const EvMatrix3& axes) const;
  bool IsBoundsOutside(const EvBox& box) const;
  bool IsBoxOutside(const EvOrientedBox& box) const;
  bool IsSphereOutside(const EvSphere& sphere) const;
  bool IsLocalSphereOutside(const EvVector3& centre, float radius) const;
  bool IsLocalFrustumOutside(const EvOrientedFrustum& local, const EvVector3* points8,
                             const EvVector3* rays4) const;
  bool IsFrustumOutside(const EvOrientedFrustum& other) const;
  bool IsFrustumOutsideBounds(const EvBox& box, const EvOrientedFrustum& frustum,
                              const EvVector3* points8, const EvVector3* rays4) const;
  bool ClassifyLocalPoints(const EvVector3* points, int count, int* outBits) const;

  // ---- intersection: true when the volumes share a point ----
  bool ContainsPoint(const EvVector3& p) const;
  bool SegmentMeetsLocal(const EvVector3& start, const EvVector3& end) const;
  bool RayRangeLocal(const EvVector3& start, const EvVector3& direction, float& scale1,
                     float& scale2) const;
  bool SegmentMeets(const EvVector3& start, const EvVector3& end) const;
  bool RayRange(const EvVector3& start, const EvVector3& direction, float& scale1,
                float& scale2) const;
  bool EdgesMeetLocal(const EvVector3* points8, bool testNearEdges) const;
  bool EdgesMeetBounds(const EvVector3* corners8, const EvBox& box) const;
  bool MeetsBounds(const EvBox& box) const;
  bool MeetsBox(const EvOrientedBox& box) const;
  bool MeetsSphere(const EvSphere& sphere) const;
  bool MeetsFrustum(const EvOrientedFrustum& other) const;

  // ---- view bounds and clipping ----
  void AddLocalSegment(const EvVector3& start, const EvVector3& end, int& startBits, int& endBits,
                       EvBox& bounds) const;
  void AddLocalSegmentKnownBits(const EvVector3& start, const EvVector3& end, int startBits,
                                int endBits, EvBox& bounds) const;
  bool AddCapLines(const EvVector3* farPoints4, const int* farBits4, const EvVector3& point,
                   int pointBits, int face, EvBox& bounds) const;
  bool RayRangeInBox(const EvBox& box, const EvVector3& start, const EvVector3& direction,
                     float& scale1, float& scale2) const;
  bool GetViewBounds(const EvOrientedBox& box, EvBox& bounds) const;
  bool GetViewBounds(const EvBox& box, EvBox& bounds) const;
  bool GetViewBounds(const EvSphere& sphere, EvBox& bounds) const;
  bool GetViewBounds(const EvOrientedFrustum& other, EvBox& bounds) const;
  bool GetClippedViewBounds(const EvOrientedFrustum& other, const EvOrientedBox& clipBox,
                            EvBox& bounds) const;
  void ClipRaysToBox(const EvOrientedBox& box, float* fractions4, int* clipBits4) const;
  bool ClipCornerEdge(const EvVector3* otherCorners8, const EvVector3* localCorners8,
                      int startIndex, int endIndex, EvVector3& outStart, EvVector3& outEnd,
                      int& startFace, int& endFace, const EvOrientedFrustum& other) const;
};
