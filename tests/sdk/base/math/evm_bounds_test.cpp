#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "base/math/ev_math.h"
#include "base/math/evm_frustum.h"
#include "base/math/evm_quaternion.h"
#include "math_test_util.h"

namespace {

using mtest::Near3;

class Bounds : public ::testing::Test {
 protected:
  void SetUp() override { mtest::InitTables(); }
};

TEST_F(Bounds, AddingPointsAndBoxes) {
  EvBox b;
  b.Clear();
  EXPECT_TRUE(Near3(b.min, 1e30f, 1e30f, 1e30f, 0));
  EXPECT_TRUE(b.AddPoint(EvVector3(1, 2, 3)));
  EXPECT_TRUE(Near3(b.min, 1, 2, 3, 0));
  EXPECT_TRUE(Near3(b.max, 1, 2, 3, 0));
  EXPECT_FALSE(b.AddPoint(EvVector3(1, 2, 3)));
  EXPECT_TRUE(b.AddPoint(EvVector3(0, 5, 3)));
  EXPECT_TRUE(Near3(b.min, 0, 2, 3, 0));
  EXPECT_TRUE(Near3(b.max, 1, 5, 3, 0));
  EvBox other(EvVector3(-1, 3, 3), EvVector3(0.5f, 4, 9));
  EXPECT_TRUE(b.AddBox(other));
  EXPECT_TRUE(Near3(b.min, -1, 2, 3, 0));
  EXPECT_TRUE(Near3(b.max, 1, 5, 9, 0));
  EXPECT_FALSE(b.AddBox(other));
  b += EvBox(EvVector3(0, 0, 0), EvVector3(0, 0, 10));
  EXPECT_EQ(b.max.z, 10.0f);
  EXPECT_EQ(&b[0], &b.min);
  EXPECT_EQ(&b[1], &b.max);
  b.Set(1, 2, 3, 4, 5, 6);
  EXPECT_TRUE(Near3(b.max, 4, 5, 6, 0));
  EXPECT_TRUE(b.ContainsPoint(EvVector3(4, 2, 4.5f)));  // on faces
  EXPECT_FALSE(b.ContainsPoint(EvVector3(4.001f, 2, 4.5f)));
  EvBox cleared;
  cleared.Clear();
  EXPECT_FALSE(cleared.ContainsPoint(EvVector3(0, 0, 0)));
  EXPECT_TRUE(Near3(EV_BOX_ZERO.max, 0, 0, 0, 0));
}

TEST_F(Bounds, RadiiAndProjections) {
  const EvBox b(EvVector3(-1, -2, 0), EvVector3(3, 1, 2));
  EXPECT_FLOAT_EQ(b.GetRadius(), std::sqrt(9.0f + 4.0f + 4.0f));
  EXPECT_FLOAT_EQ(b.GetRadius(EvVector3(0, 0, 0)), std::sqrt(9.0f + 4.0f + 4.0f));
  EXPECT_FLOAT_EQ(b.GetRadius(EvVector3(1, -0.5f, 1)), std::sqrt(4.0f + 2.25f + 1.0f));
  EvVector3 corners[8];
  b.GetCorners(corners);
  EXPECT_TRUE(Near3(corners[2], 3, 1, 0, 0));
  EXPECT_TRUE(Near3(corners[7], -1, 1, 2, 0));
  const EvVector3 dirs[] = {EvVector3(1, 0, 0), EvVector3(0.3f, -0.7f, 0.2f), EvVector3(-2, 1, 5)};
  for (const EvVector3& d : dirs) {
    float lo, hi, wantLo, wantHi;
    b.ProjectOnAxis(d, lo, hi);
    mtest::CornerRange(corners, d, wantLo, wantHi);
    EXPECT_NEAR(lo, wantLo, 1e-5f);
    EXPECT_NEAR(hi, wantHi, 1e-5f);
  }
}

TEST_F(Bounds, PlaneRelations) {
  const EvBox b(EvVector3(-1, -1, -1), EvVector3(1, 1, 1));
  EXPECT_FLOAT_EQ(b.DistanceToPlane(EvPlane(1, 0, 0, -3)), -2.0f);
  EXPECT_FLOAT_EQ(b.DistanceToPlane(EvPlane(1, 0, 0, 4)), 3.0f);
  EXPECT_EQ(b.DistanceToPlane(EvPlane(1, 0, 0, 0.5f)), 0.0f);
  // Touching the plane from the front at exactly epsilon is a crossing.
  EXPECT_EQ(b.SideOfPlane(EvPlane(1, 0, 0, 1.25f), 0.25f), EV_SIDE_CROSS);
  EXPECT_EQ(b.SideOfPlane(EvPlane(1, 0, 0, 1.5f), 0.25f), EV_SIDE_FRONT);
  EXPECT_EQ(b.SideOfPlane(EvPlane(1, 0, 0, -1.5f), 0.25f), EV_SIDE_BACK);
  const EvSphere s(EvVector3(0, 0, 0), 1.0f);
  EXPECT_FLOAT_EQ(s.DistanceToPlane(EvPlane(0, 1, 0, 3)), 2.0f);
  EXPECT_FLOAT_EQ(s.DistanceToPlane(EvPlane(0, 1, 0, -3)), -2.0f);
  EXPECT_EQ(s.DistanceToPlane(EvPlane(0, 1, 0, 0.5f)), 0.0f);
  EXPECT_EQ(s.SideOfPlane(EvPlane(0, 1, 0, 1.2f), 0.2f), EV_SIDE_CROSS);
  EXPECT_EQ(s.SideOfPlane(EvPlane(0, 1, 0, 1.3f), 0.2f), EV_SIDE_FRONT);
  EXPECT_EQ(s.SideOfPlane(EvPlane(0, 1, 0, -1.3f), 0.2f), EV_SIDE_BACK);
  EvPlane p(0, 0, 0, 7);
  EXPECT_EQ(p.NormalizeNormal(false), 0.0f);
  EXPECT_EQ(p.a, 1.0f);
  EXPECT_EQ(p.d, 7.0f);
  EvPlane q(0.01f, 0, 2, 1);
  EXPECT_FLOAT_EQ(q.NormalizeNormal(true), std::sqrt(4.0001f));
  EXPECT_EQ(q.a, q.a);
  EvPlane r(0.2f, 1, 0.1f, 0);
  r.SnapNormal();
  EXPECT_TRUE(Near3(EvVector3(r.a, r.b, r.c), 0, 1, 0, 0));
  EXPECT_FLOAT_EQ(r.Distance(EvVector3(5, 3, 5)), 3.0f);
  r.PassThrough(EvVector3(1, 4, 1));
  EXPECT_FLOAT_EQ(r.GetD(), -4.0f);
  r.SetOffset(2.0f);
  EXPECT_FLOAT_EQ(r.d, -2.0f);
}

// Brute force: does the segment come within the box (sampled)?
bool SegmentSampledMeets(const EvBox& b, const EvVector3& s, const EvVector3& e) {
  for (int i = 0; i <= 2000; ++i) {
    const float t = i / 2000.0f;
    if (b.ContainsPoint(EvVector3(s.x + t * (e.x - s.x), s.y + t * (e.y - s.y), s.z + t * (e.z - s.z))))
      return true;
  }
  return false;
}

TEST_F(Bounds, SegmentsAgainstBoxes) {
  const EvBox b(EvVector3(-1, -1, -1), EvVector3(1, 1, 1));
  EXPECT_TRUE(b.SegmentMeets(EvVector3(-5, 0, 0), EvVector3(5, 0, 0)));
  EXPECT_TRUE(b.SegmentMeets(EvVector3(1, 1, 1), EvVector3(2, 2, 2)));  // touching a corner
  EXPECT_FALSE(b.SegmentMeets(EvVector3(-5, 0, 0), EvVector3(-2, 0, 0)));
  // Passing by a corner: only the cross-product axes reject it.
  EXPECT_FALSE(b.SegmentMeets(EvVector3(0, 2.2f, 0), EvVector3(2.2f, 0, 0)));
  for (int i = 0; i < 400; ++i) {
    const EvVector3 s(std::sin(i * 1.1f) * 3, std::sin(i * 2.3f) * 3, std::sin(i * 0.9f) * 3);
    const EvVector3 e(std::sin(i * 1.7f + 1) * 3, std::sin(i * 0.4f + 2) * 3, std::sin(i * 3.1f) * 3);
    if (SegmentSampledMeets(b, s, e)) {
      EXPECT_TRUE(b.SegmentMeets(s, e)) << i;
    }
  }
}

TEST_F(Bounds, RaysAgainstBoxes) {
  const EvBox b(EvVector3(-1, -1, -1), EvVector3(1, 1, 1));
  float scale = -7;
  EXPECT_TRUE(b.RayRange(EvVector3(0.5f, 0, 0), EvVector3(1, 0, 0), scale));
  EXPECT_EQ(scale, 0.0f);
  EXPECT_TRUE(b.RayRange(EvVector3(-5, 0.5f, 0), EvVector3(2, 0, 0), scale));
  EXPECT_FLOAT_EQ(scale, 2.0f);
  EXPECT_TRUE(b.RayRange(EvVector3(-3, -3, 0), EvVector3(1, 1.5f, 0), scale));
  EXPECT_FLOAT_EQ(scale, 2.0f);  // the later entry decides: x = -1 at 2, y = -1 at 4/3
  EXPECT_FALSE(b.RayRange(EvVector3(-5, 3, 0), EvVector3(1, 0, 0), scale));
  EXPECT_FALSE(b.RayRange(EvVector3(-5, 0, 0), EvVector3(0, 0, 0), scale));
  EXPECT_EQ(scale, 0.0f);
}

TEST_F(Bounds, TransformedAndSweptBoxes) {
  const EvBox local(EvVector3(-1, -2, -3), EvVector3(2, 1, 0));
  EvMatrix3 axis;
  EvAngles(20, 35, -50).ToMatrix3(axis);
  const EvVector3 origin(5, -1, 2);
  EvBox t;
  t.SetTransformed(local, origin, axis);
  EvVector3 corners[8];
  local.GetCorners(corners);
  EvBox want;
  want.Clear();
  for (const EvVector3& c : corners) {
    EvVector3 w;
    EvVector3_MulMatrix3(w, c, axis);
    want.AddPoint(EvVector3(w.x + origin.x, w.y + origin.y, w.z + origin.z));
  }
  EXPECT_TRUE(Near3(t.min, want.min.x, want.min.y, want.min.z, 1e-5f));
  EXPECT_TRUE(Near3(t.max, want.max.x, want.max.y, want.max.z, 1e-5f));
  EvBox s;
  s.SetSweptPoint(EvVector3(1, 1, 1), EvVector3(-2, 3, 0));
  EXPECT_TRUE(Near3(s.min, -1, 1, 1, 0));
  EXPECT_TRUE(Near3(s.max, 1, 4, 1, 0));
  s.SetSweptBox(local, origin, EV_MAT3_IDENTITY, EvVector3(1, -1, 0));
  EXPECT_TRUE(Near3(s.min, 4, -4, -1, 0));
  EXPECT_TRUE(Near3(s.max, 8, 0, 2, 0));
  s.SetSweptBox(local, origin, axis, EvVector3(0, 0, 2));
  EXPECT_TRUE(Near3(s.min, t.min.x, t.min.y, t.min.z, 1e-6f));
  EXPECT_NEAR(s.max.z, t.max.z + 2, 1e-5f);
}

// Bounds of a point turned through every angle between 0 and the rotation's.
EvBox SampledArc(const EvVector3& p, const EvRotation& r, int steps) {
  EvBox b;
  b.Clear();
  for (int i = 0; i <= steps; ++i) {
    EvRotation part(r.origin, r.vec, r.angle * i / steps);
    b.AddPoint(part.RotatePoint(p));
  }
  return b;
}

TEST_F(Bounds, RotatingPointsAndBoxes) {
  EvVector3 axis(1, 2, 2);
  axis.Normalize();
  const EvVector3 p(3, -1, 4);
  for (float angle : {30.0f, 100.0f, 170.0f, -120.0f}) {
    const EvRotation r(EvVector3(1, 1, 0), axis, angle);
    EvBox got;
    got.SetRotatedPoint(p, r);
    const EvBox want = SampledArc(p, r, 3000);
    for (int k = 0; k < 3; ++k) {
      EXPECT_LE(got.min[k], want.min[k] + 1e-4f) << angle << " axis " << k;
      EXPECT_GE(got.max[k], want.max[k] - 1e-4f) << angle << " axis " << k;
      EXPECT_NEAR(got.min[k], want.min[k], 1e-3f) << angle << " axis " << k;
      EXPECT_NEAR(got.max[k], want.max[k], 1e-3f) << angle << " axis " << k;
    }
  }
  // A half turn or more encloses the whole circle about the rotation origin.
  const EvRotation whole(EvVector3(10, 0, 0), axis, 270.0f);
  EvBox got;
  got.SetRotatedPoint(p, whole);
  const EvBox circle = SampledArc(p, EvRotation(whole.origin, axis, 360.0f), 3000);
  for (int k = 0; k < 3; ++k) {
    EXPECT_LE(got.min[k], circle.min[k] + 1e-4f);
    EXPECT_GE(got.max[k], circle.max[k] - 1e-4f);
  }
  // Boxes: every corner's arc lies inside.
  const EvBox local(EvVector3(-1, -1, 0), EvVector3(1, 2, 3));
  EvMatrix3 frame;
  EvAngles(0, 30, 0).ToMatrix3(frame);
  for (float angle : {60.0f, 200.0f}) {
    const EvRotation r(EvVector3(0, 0, 0), EvVector3(0, 0, 1), angle);
    EvBox box;
    box.SetRotatedBox(local, EvVector3(4, 0, 0), frame, r);
    EvVector3 corners[8];
    local.GetCorners(corners);
    for (const EvVector3& c : corners) {
      EvVector3 w;
      EvVector3_MulMatrix3(w, c, frame);
      w.x += 4;
      const EvBox arc = SampledArc(w, r, 500);
      for (int k = 0; k < 3; ++k) {
        EXPECT_LE(box.min[k], arc.min[k] + 1e-4f) << angle;
        EXPECT_GE(box.max[k], arc.max[k] - 1e-4f) << angle;
      }
    }
  }
}

TEST_F(Bounds, OrientedBoxes) {
  const EvBox local(EvVector3(0, 0, 0), EvVector3(2, 4, 6));
  EvMatrix3 axis;
  EvAngles(10, 70, 30).ToMatrix3(axis);
  const EvOrientedBox ob(local, EvVector3(1, 1, 1), axis);
  EXPECT_TRUE(Near3(ob.GetExtents(), 1, 2, 3, 0));
  EvVector3 corners[8], localCorners[8];
  ob.GetCorners(corners);
  local.GetCorners(localCorners);
  for (int i = 0; i < 8; ++i) {
    EvVector3 w;
    EvVector3_MulMatrix3(w, localCorners[i], axis);
    EXPECT_TRUE(Near3(corners[i], w.x + 1, w.y + 1, w.z + 1, 1e-5f)) << i;
  }
  const EvVector3 d(0.3f, -0.2f, 0.9f);
  float lo, hi, wantLo, wantHi;
  ob.ProjectOnAxis(d, lo, hi);
  mtest::CornerRange(corners, d, wantLo, wantHi);
  EXPECT_NEAR(lo, wantLo, 1e-5f);
  EXPECT_NEAR(hi, wantHi, 1e-5f);
  EXPECT_TRUE(ob.GetAxis().Equals(axis));
}

TEST_F(Bounds, Spheres) {
  const EvSphere s(EvVector3(1, 0, 0), 2.0f);
  EXPECT_TRUE(s.ContainsPoint(EvVector3(3, 0, 0)));
  EXPECT_FALSE(s.ContainsPoint(EvVector3(3.01f, 0, 0)));
  float lo, hi;
  s.ProjectOnAxis(EvVector3(1, 0, 0), lo, hi);
  EXPECT_FLOAT_EQ(lo, -1.0f);
  EXPECT_FLOAT_EQ(hi, 3.0f);
  // A tangent segment does not count.
  EXPECT_FALSE(s.SegmentMeets(EvVector3(-5, 2, 0), EvVector3(5, 2, 0)));
  EXPECT_TRUE(s.SegmentMeets(EvVector3(-5, 1.9f, 0), EvVector3(5, 1.9f, 0)));
  EXPECT_FALSE(s.SegmentMeets(EvVector3(4, 0, 0), EvVector3(6, 0, 0)));
  EXPECT_TRUE(s.SegmentMeets(EvVector3(1, 0, 0), EvVector3(1, 0, 0)));
  float s1, s2;
  EXPECT_TRUE(s.RayRange(EvVector3(1, 0, 0), EvVector3(0, 1, 0), s1, s2));
  EXPECT_LT(s2, 0.0f);
  EXPECT_GT(s1, 0.0f);
  EXPECT_FLOAT_EQ(s1, 2.0f);
  EXPECT_TRUE(s.RayRange(EvVector3(-9, 0, 0), EvVector3(2, 0, 0), s1, s2));
  EXPECT_FLOAT_EQ(s1, 6.0f);
  EXPECT_FLOAT_EQ(s2, 4.0f);
  EXPECT_FALSE(s.RayRange(EvVector3(-9, 3, 0), EvVector3(1, 0, 0), s1, s2));
  EXPECT_FALSE(s.RayRange(EvVector3(1, 0, 0), EvVector3(0, 0, 0), s1, s2));
  const EvVector3 pts[] = {EvVector3(0, 0, 0), EvVector3(4, 0, 0), EvVector3(1, 3, -1)};
  EvSphere f;
  f.FromPoints(pts, 3);
  EXPECT_TRUE(Near3(f.origin, 2, 1.5f, -0.5f, 1e-6f));
  for (const EvVector3& p : pts) EXPECT_TRUE(f.ContainsPoint(p));
  EvBox fb;
  fb.FromPoints(pts, 3);
  EXPECT_TRUE(Near3(fb.max, 4, 3, 0, 0));
}

TEST_F(Bounds, SmallRoutines) {
  EvVector3 a(1, 2, 3), b(4, 5, 6);
  EvVector3_Swap(a, b);
  EXPECT_TRUE(Near3(a, 4, 5, 6, 0));
  EXPECT_TRUE(Near3(EvVector3().SetCross(EvVector3(1, 0, 0), EvVector3(0, 1, 0)), 0, 0, 1, 0));
  EXPECT_EQ(EvMath_MinFloat(1, 2), 1.0f);
  EXPECT_EQ(EvMath_MinFloat(-0.0f, 0.0f), 0.0f);
  EXPECT_EQ(a.Element(2), 6.0f);
  EXPECT_TRUE(Near3(EV_VEC3_ZERO, 0, 0, 0, 0));
  EXPECT_TRUE(Near3(EV_VEC3_ORIGIN, 0, 0, 0, 0));
}

}  // namespace
