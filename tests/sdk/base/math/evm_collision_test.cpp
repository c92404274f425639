#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>

#include "base/math/ev_math.h"
#include "base/math/evm_collision.h"
#include "base/math/evm_quaternion.h"
#include "math_test_util.h"

namespace {

using mtest::Near3;

const EvVector3 kMin(0, 0, 0), kMax(2, 2, 2);

TEST(Collision, PointsInBoxes) {
  EXPECT_EQ(EvCollision_PointInBox(EvVector3(0, 1, 1), kMin, kMax), 1);  // min face inside
  EXPECT_EQ(EvCollision_PointInBox(EvVector3(2, 1, 1), kMin, kMax), 0);  // max face outside
  const EvBox box(kMin, kMax);
  EXPECT_EQ(EvCollision_PointInBoxClosed(box, EvVector3(2, 1, 1)), 1);
  EXPECT_EQ(EvCollision_PointInBoxClosed(box, EvVector3(2.1f, 1, 1)), 0);
  EXPECT_EQ(EvCollision_PointInCentredBox(EvVector3(1, 1, 1), EvVector3(1, 1, 1), EvVector3(2, 0, 1)), 1);
  EXPECT_EQ(EvCollision_PointInCentredBox(EvVector3(1, 1, 1), EvVector3(1, 1, 1), EvVector3(2, -0.1f, 1)), 0);
  EXPECT_EQ(EvCollision_BoxInBox(EvBox(EvVector3(0, 0, 0), EvVector3(2, 1, 1)), box), 1);
  EXPECT_EQ(EvCollision_BoxInBox(EvBox(EvVector3(0, 0, 0), EvVector3(3, 1, 1)), box), 0);
  // Touching centred boxes do not overlap.
  EXPECT_EQ(EvCollision_CentredBoxesOverlap(EvVector3(1, 1, 1), EvVector3(0, 0, 0), EvVector3(1, 1, 1),
                                            EvVector3(2, 0, 0)),
            0);
  EXPECT_EQ(EvCollision_CentredBoxesOverlap(EvVector3(1, 1, 1), EvVector3(0, 0, 0), EvVector3(1, 1, 1),
                                            EvVector3(1.99f, 0.5f, 0)),
            1);
  EXPECT_EQ(EvCollision_BoxSphere(box, EvVector3(1, 1, 1), 0.0f), 1);
  EXPECT_EQ(EvCollision_BoxSphere(box, EvVector3(4, 1, 1), 4.0f), 1);
  EXPECT_EQ(EvCollision_BoxSphere(box, EvVector3(4, 4, 1), 7.9f), 0);
  EXPECT_EQ(EvCollision_BoxSphere(box, EvVector3(4, 4, 1), 8.0f), 1);
  EXPECT_EQ(EvCollision_CentredBoxSphere(EvVector3(1, 1, 1), EvVector3(1, 1, 1), EvVector3(4, 1, 1), 3.9f), 0);
  EXPECT_EQ(EvCollision_PointNearLine(EvVector3(0, 0, 0), EvVector3(10, 0, 0), EvVector3(50, 3, 4), 5.0f), 1);
  EXPECT_EQ(EvCollision_PointNearLine(EvVector3(0, 0, 0), EvVector3(10, 0, 0), EvVector3(50, 3, 4), 4.99f), 0);
}

TEST(Collision, SegmentBoxConventions) {
  float t = -1.0f;
  EXPECT_EQ(EvCollision_SegmentBox(EvVector3(1, 1, 1), EvVector3(5, 5, 5), kMin, kMax, &t), 1);
  EXPECT_EQ(t, 0.0f);
  t = -1.0f;
  EXPECT_EQ(EvCollision_SegmentBox(EvVector3(5, 5, 5), EvVector3(1, 1, 1), kMin, kMax, &t), 1);
  EXPECT_EQ(t, -1.0f) << "only p1 inside leaves t as it was";
  // Crosses the min.x face first and then the max.y face: t of the min.x face.
  EXPECT_EQ(EvCollision_SegmentBox(EvVector3(-1, 1, 1), EvVector3(1.5f, 3.5f, 1), kMin, kMax, &t), 1);
  EXPECT_FLOAT_EQ(t, 1.0f / 2.5f);
  EXPECT_EQ(EvCollision_SegmentBox(EvVector3(-1, 3, 1), EvVector3(3, 3, 1), kMin, kMax, nullptr), 0);
  // A segment lying in a face plane: that axis is skipped.
  EXPECT_EQ(EvCollision_SegmentBoxFaces(EvVector3(-1, 1, 0), EvVector3(3, 1, 0), kMin, kMax, &t), 1);
  EXPECT_FLOAT_EQ(t, 0.25f);
  EXPECT_EQ(EvCollision_SegmentBoxFaces(EvVector3(-1, 1, 3), EvVector3(3, 1, 3), kMin, kMax, &t), 0);
}

TEST(Collision, FaceAndSurfaceTests) {
  const EvBox faceZ(EvVector3(0, 0, 1), EvVector3(2, 2, 1));
  EXPECT_EQ(EvCollision_SegmentFaceZ(EvVector3(1, 1, 0), EvVector3(1, 1, 2), faceZ), 1);
  EXPECT_EQ(EvCollision_SegmentFaceZ(EvVector3(3, 1, 0), EvVector3(3, 1, 2), faceZ), 0);
  EXPECT_EQ(EvCollision_SegmentFaceZ(EvVector3(1, 1, 2), EvVector3(1, 1, 3), faceZ), 0);
  EXPECT_EQ(EvCollision_SegmentFaceZ(EvVector3(-1, 1, 1), EvVector3(3, 1, 1), faceZ), 1);  // in plane
  EXPECT_EQ(EvCollision_SegmentFaceZ(EvVector3(-1, 1, 1.5f), EvVector3(3, 1, 1.5f), faceZ), 0);
  const EvBox faceX(EvVector3(1, 0, 0), EvVector3(1, 2, 2));
  EXPECT_EQ(EvCollision_SegmentFaceX(EvVector3(0, 1, 1), EvVector3(2, 1, 1), faceX), 1);
  EXPECT_EQ(EvCollision_SegmentFaceX(EvVector3(0, 1, 3), EvVector3(2, 1, 3), faceX), 0);
  const EvBox faceY(EvVector3(0, 1, 0), EvVector3(2, 1, 2));
  EXPECT_EQ(EvCollision_SegmentFaceY(EvVector3(1, 0, 1), EvVector3(1, 2, 1), faceY), 1);
  const EvBox box(kMin, kMax);
  EXPECT_EQ(EvCollision_SegmentBoxSurface(box, EvVector3(1, 1, 1), EvVector3(1, 1, 5)), 1);
  EXPECT_EQ(EvCollision_SegmentBoxSurface(EvVector3(0.5f, 0.5f, 0.5f), EvVector3(1, 1, 1), box), 0)
      << "wholly inside crosses no face";
  EXPECT_EQ(EvCollision_SegmentBoxSurfaceCorners(EvVector3(-1, -1, 1), EvVector3(3, 3, 1), kMin, kMax), 1);
  EXPECT_EQ(EvCollision_SegmentCentredBoxSurface(EvVector3(1, 1, 1), EvVector3(1, 1, 1),
                                                 EvVector3(3, 1, 1), EvVector3(3, 5, 1)),
            0);
}

TEST(Collision, ClippingSegments) {
  EvVector3 a, b;
  EXPECT_EQ(EvCollision_ClipSegmentBox(EvVector3(0.5f, 0.5f, 0.5f), EvVector3(1.5f, 1, 1), kMin, kMax, a, b), 1);
  EXPECT_TRUE(Near3(a, 0.5f, 0.5f, 0.5f, 0));
  EXPECT_EQ(EvCollision_ClipSegmentBox(EvVector3(-1, 1, 1), EvVector3(3, 1, 1), kMin, kMax, a, b), 1);
  EXPECT_TRUE(Near3(a, 0, 1, 1, 1e-6f));
  EXPECT_TRUE(Near3(b, 2, 1, 1, 1e-6f));
  EXPECT_EQ(EvCollision_ClipSegmentBox(EvVector3(-1, 1, 1), EvVector3(-0.5f, 1, 1), kMin, kMax, a, b), 0);
  EvVector2 c, d;
  const EvVector2 rmin(0, 0), rmax(4, 2);
  EXPECT_EQ(EvCollision_ClipSegmentRect2D(EvVector2(1, 1), EvVector2(3, 1.5f), rmin, rmax, c, d), 1);
  EXPECT_EQ(c.x, 1.0f);
  EXPECT_EQ(d.y, 1.5f);
  EXPECT_EQ(EvCollision_ClipSegmentRect2D(EvVector2(-2, 1), EvVector2(-1, 5), rmin, rmax, c, d), 0);
  EXPECT_EQ(EvCollision_ClipSegmentRect2D(EvVector2(-2, 1), EvVector2(6, 1), rmin, rmax, c, d), 1);
  EXPECT_FLOAT_EQ(c.x, 0.0f);
  EXPECT_FLOAT_EQ(d.x, 4.0f);
  EXPECT_FLOAT_EQ(c.y, 1.0f);
  EXPECT_EQ(EvCollision_ClipSegmentRect2D(EvVector2(2, -1), EvVector2(2, 3), rmin, rmax, c, d), 1);
  EXPECT_FLOAT_EQ(c.y, 0.0f);
  EXPECT_FLOAT_EQ(d.y, 2.0f);
  // Passing outside the corner (0, 2): clipped at x = 0 but not rejected.
  EXPECT_EQ(EvCollision_ClipSegmentRect2D(EvVector2(-1, 1.5f), EvVector2(1, 3.5f), rmin, rmax, c, d), 1);
  EXPECT_FLOAT_EQ(c.x, 0.0f);
  EXPECT_FLOAT_EQ(c.y, 2.5f);
  EXPECT_FLOAT_EQ(d.y, 3.5f);
}

TEST(Collision, RayTriangleFrontFacesOnly) {
  const EvVector3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);  // normal +Z
  float t = 0;
  EXPECT_EQ(EvCollision_RayTriangle(EvVector3(0.2f, 0.2f, 5), EvVector3(0, 0, -1), a, b, c, &t), 1);
  EXPECT_FLOAT_EQ(t, 5.0f);
  EXPECT_EQ(EvCollision_RayTriangle(EvVector3(0.2f, 0.2f, -5), EvVector3(0, 0, 1), a, b, c, &t), 0)
      << "the back face";
  EXPECT_EQ(EvCollision_RayTriangle(EvVector3(0, 0, 5), EvVector3(0, 0, -1), a, b, c, &t), 1)
      << "a vertex";
  EXPECT_EQ(EvCollision_RayTriangle(EvVector3(0.5f, 0.5f, 5), EvVector3(0, 0, -1), a, b, c, &t), 1)
      << "an edge";
  EXPECT_EQ(EvCollision_RayTriangle(EvVector3(0.2f, 0.2f, -5), EvVector3(0, 0, -2), a, b, c, &t), 1);
  EXPECT_FLOAT_EQ(t, -2.5f) << "behind the origin: negative t";
  EXPECT_EQ(EvCollision_RayTriangle(EvVector3(0.6f, 0.6f, 5), EvVector3(0, 0, -1), a, b, c, &t), 0);
  EXPECT_EQ(EvCollision_RayTriangle(EvVector3(0.2f, 0.2f, 5), EvVector3(0, 0, 0), a, b, c, &t), 0);
  // Degenerate inputs miss without NaN: a ray in the triangle's plane, a
  // triangle of no area.
  t = 7.0f;
  EXPECT_EQ(EvCollision_RayTriangle(EvVector3(-1, 0.2f, 0), EvVector3(1, 0, 0), a, b, c, &t), 0);
  EXPECT_EQ(EvCollision_RayTriangle(EvVector3(0.2f, 0, 5), EvVector3(0, 0, -1), a, b, b, &t), 0);
  EXPECT_EQ(t, 7.0f);
  EXPECT_EQ(EvCollision_SegmentTriangle(EvVector3(0.2f, 0, -1), EvVector3(0.2f, 0, 1), a, b, b), 0);
  EvBox cleared;
  cleared.Clear();
  EXPECT_EQ(EvCollision_SegmentBox(EvVector3(-1, -1, -1), EvVector3(1, 1, 1), cleared.min, cleared.max, &t), 0);
  EXPECT_FALSE(cleared.SegmentMeets(EvVector3(-1, -1, -1), EvVector3(1, 1, 1)));
  float scale = 3.0f;
  EXPECT_FALSE(cleared.RayRange(EvVector3(0, 0, 0), EvVector3(1, 1, 1), scale));
  // Against an independent barycentric solve.
  for (int i = 0; i < 300; ++i) {
    const EvVector3 o(std::sin(i * 1.3f) * 2, std::sin(i * 0.7f) * 2, 3 + std::sin(i * 2.9f));
    const EvVector3 d(std::sin(i * 0.3f) * 0.5f, std::sin(i * 1.9f) * 0.5f, -1);
    Eigen::Matrix3f m;
    m << b.x - a.x, c.x - a.x, -d.x, b.y - a.y, c.y - a.y, -d.y, b.z - a.z, c.z - a.z, -d.z;
    const Eigen::Vector3f s = m.inverse() * Eigen::Vector3f(o.x - a.x, o.y - a.y, o.z - a.z);
    const bool inside = s(0) >= 0 && s(1) >= 0 && s(0) + s(1) <= 1;
    if (std::fabs(s(0)) < 1e-4f || std::fabs(s(1)) < 1e-4f || std::fabs(s(0) + s(1) - 1) < 1e-4f)
      continue;
    EXPECT_EQ(EvCollision_RayTriangle(o, d, a, b, c, &t), inside ? 1 : 0) << i;
    if (inside) {
      EXPECT_NEAR(t, s(2), 1e-4f);
    }
  }
}

TEST(Collision, SegmentsTrianglesAndBoxes) {
  const EvVector3 a(0, 0, 0), b(4, 0, 0), c(0, 4, 0);
  EXPECT_EQ(EvCollision_SegmentTriangle(EvVector3(1, 1, -1), EvVector3(1, 1, 1), a, b, c), 1);
  EXPECT_EQ(EvCollision_SegmentTriangle(EvVector3(1, 1, 1), EvVector3(1, 1, -1), a, b, c), 1);
  EXPECT_EQ(EvCollision_SegmentTriangle(EvVector3(1, 1, 1), EvVector3(1, 1, 2), a, b, c), 0);
  EXPECT_EQ(EvCollision_SegmentTriangle(EvVector3(3, 3, -1), EvVector3(3, 3, 1), a, b, c), 0);
  EXPECT_EQ(EvCollision_SegmentTriangle(EvVector3(0, 0, 0), EvVector3(1, 1, 0), a, b, c), 0)
      << "parallel to the plane";
  const EvBox box(EvVector3(-1, -1, -1), EvVector3(1, 1, 1));
  EXPECT_EQ(EvCollision_BoxTriangle(box, EvVector3(0, 0, 0), EvVector3(5, 0, 0), EvVector3(0, 5, 0)), 1);
  EXPECT_EQ(EvCollision_BoxTriangle(box, EvVector3(-5, -5, 0.5f), EvVector3(5, -5, 0.5f),
                                    EvVector3(0, 8, 0.5f)),
            1)
      << "a large triangle cutting through the box";
  EXPECT_EQ(EvCollision_BoxTriangle(box, EvVector3(3, 3, 3), EvVector3(5, 3, 3), EvVector3(3, 5, 3)), 0);
  EXPECT_EQ(EvCollision_CentredBoxTriangle(EvVector3(0, 0, 0), EvVector3(1, 1, 1), EvVector3(-5, -5, 0.5f),
                                           EvVector3(5, -5, 0.5f), EvVector3(0, 8, 0.5f)),
            1);
  EXPECT_EQ(EvCollision_TriangleTriangle(a, b, c, EvVector3(1, 1, -1), EvVector3(1, 1, 1),
                                         EvVector3(1, 3, 1)),
            1);
  EXPECT_EQ(EvCollision_TriangleTriangle(a, b, c, EvVector3(1, 1, 1), EvVector3(2, 1, 1),
                                         EvVector3(1, 2, 1)),
            0);
}

TEST(Collision, OrientedBoxesMatchIntervalsWhenAligned) {
  const EvMatrix3& id = EV_MAT3_IDENTITY;
  for (int i = 0; i < 500; ++i) {
    const EvVector3 ha(1 + std::fabs(std::sin(i * 1.1f)), 1, 0.5f + std::fabs(std::sin(i * 0.3f)));
    const EvVector3 hb(0.5f, 1 + std::fabs(std::sin(i * 2.1f)), 1);
    const EvVector3 ca(0, 0, 0);
    const EvVector3 cb(std::sin(i * 0.77f) * 4, std::sin(i * 1.37f) * 4, std::sin(i * 0.19f) * 4);
    bool overlap = true;
    for (int k = 0; k < 3; ++k) overlap = overlap && std::fabs(cb[k] - ca[k]) <= ha[k] + hb[k];
    EXPECT_EQ(EvCollision_OrientedBoxes(ha, ca, id, hb, cb, id), overlap ? 1 : 0) << i;
  }
  // Touching counts as overlap.
  EXPECT_EQ(EvCollision_OrientedBoxes(EvVector3(1, 1, 1), EvVector3(0, 0, 0), id, EvVector3(1, 1, 1),
                                      EvVector3(2, 0, 0), id),
            1);
  // A box turned 45 degrees about Z reaches sqrt(2) along X.
  EvMatrix3 turned;
  EvAngles(0, 45, 0).ToMatrix3(turned);
  EXPECT_EQ(EvCollision_OrientedBoxes(EvVector3(1, 1, 1), EvVector3(0, 0, 0), id, EvVector3(1, 1, 1),
                                      EvVector3(2.4f, 0, 0), turned),
            1);
  EXPECT_EQ(EvCollision_OrientedBoxes(EvVector3(1, 1, 1), EvVector3(0, 0, 0), id, EvVector3(1, 1, 1),
                                      EvVector3(2.45f, 0, 0), turned),
            0);
  EvMatrix4 ta, tb;
  ta.SetIdentity();
  tb.SetIdentity();
  tb.RotateZ(EV_QUARTER_PI);
  tb.Scale(3, 3, 3);  // the axes are normalised again
  tb.SetRow(3, EvVector3(2.4f, 0, 0));
  EXPECT_EQ(EvCollision_OrientedBoxesFromTransforms(EvVector3(1, 1, 1), ta, EvVector3(1, 1, 1), tb), 1);
  tb.SetRow(3, EvVector3(2.45f, 0, 0));
  EXPECT_EQ(EvCollision_OrientedBoxesFromTransforms(EvVector3(1, 1, 1), ta, EvVector3(1, 1, 1), tb), 0);
}

TEST(Collision, PlanesAndLines) {
  const EvPlane p0(1, 2, -1, 3), p1(0.5f, -1, 2, -4), p2(-2, 1, 1, 1);
  EvVector3 x;
  ASSERT_EQ(EvCollision_ThreePlanes(&p0, &p1, &p2, &x), 1);
  Eigen::Matrix3d m;
  m << 1, 2, -1, 0.5, -1, 2, -2, 1, 1;
  const Eigen::Vector3d want = m.inverse() * Eigen::Vector3d(-3, 4, -1);
  EXPECT_TRUE(Near3(x, want(0), want(1), want(2), 1e-5f));
  // The first plane has no x: a zero pivot, yet a single common point.
  const EvPlane y(0, 1, 0, -2), z(0, 0, 1, -3), px(1, 0, 0, -1);
  ASSERT_EQ(EvCollision_ThreePlanes(&y, &z, &px, &x), 1);
  EXPECT_TRUE(Near3(x, 1, 2, 3, 1e-6f));
  // Parallel planes share no point: nothing is written.
  const EvPlane q(1, 0, 0, -5);
  x.Set(9, 9, 9);
  EXPECT_EQ(EvCollision_ThreePlanes(&px, &q, &y, &x), 0);
  EXPECT_TRUE(Near3(x, 9, 9, 9, 0));
  EXPECT_TRUE(mtest::Asserts([&] { EvCollision_ThreePlanes(&px, nullptr, &y, &x); },
                             "p0!=0 && p1!=0 && p2!=0 && pIntersection!=0"));
  const float l0[3] = {1, -1, 0}, l1[3] = {1, 1, -4}, lv[3] = {0, 1, -3}, lp[3] = {2, -2, 5};
  EvVector2 pt;
  ASSERT_EQ(EvCollision_TwoLines2D(l0, l1, &pt), 1);
  EXPECT_FLOAT_EQ(pt.x, 2.0f);
  EXPECT_FLOAT_EQ(pt.y, 2.0f);
  ASSERT_EQ(EvCollision_TwoLines2D(lv, l0, &pt), 1);  // zero pivot in the first line
  EXPECT_FLOAT_EQ(pt.x, 3.0f);
  EXPECT_FLOAT_EQ(pt.y, 3.0f);
  EXPECT_EQ(EvCollision_TwoLines2D(l0, lp, &pt), 0);
  EXPECT_TRUE(mtest::Asserts([&] { EvCollision_TwoLines2D(l0, l1, nullptr); },
                             "p0!=0 && p1!=0 && pIntersection!=0"));
}

TEST(Collision, TwoDimensionalTests) {
  const EvVector2 o(0, 0), e(2, 0), n(0, 2);
  EXPECT_EQ(EvCollision_Orient2D(o, e, n), 1);
  EXPECT_EQ(EvCollision_Orient2D(o, n, e), -1);
  EXPECT_EQ(EvCollision_Orient2D(o, e, EvVector2(5, 0)), 0);
  EXPECT_EQ(EvCollision_SegmentsCross2D(o, EvVector2(2, 2), e, n), 1);
  EXPECT_EQ(EvCollision_SegmentsCross2D(o, e, EvVector2(0, 1), EvVector2(2, 1)), 0);
  EXPECT_EQ(EvCollision_PointInRect2D(EvVector2(2, 1), o, EvVector2(2, 2)), 1);
  EXPECT_EQ(EvCollision_PointInRect2D(EvVector2(2.1f, 1), o, EvVector2(2, 2)), 0);
  EXPECT_EQ(EvCollision_SegmentRect2D(EvVector2(-1, 1), EvVector2(3, 1), o, EvVector2(2, 2)), 1);
  EXPECT_EQ(EvCollision_SegmentRect2D(EvVector2(-1, 3), EvVector2(3, 3), o, EvVector2(2, 2)), 0);
  EXPECT_FLOAT_EQ(EvCollision_PointLineDistance2D(o, e, EvVector2(1, 3), false), 3.0f);
  EXPECT_FLOAT_EQ(EvCollision_PointLineDistance2D(o, e, EvVector2(-3, 4), false), 5.0f);
  EXPECT_FLOAT_EQ(EvCollision_PointLineDistance2D(o, e, EvVector2(-3, 4), true), 4.0f);
  EXPECT_FLOAT_EQ(EvCollision_PointLineDistance2D(o, e, EvVector2(5, 4), false), 5.0f);
  EXPECT_FLOAT_EQ(EvCollision_PointLineDistance2D(o, EvVector2(2, 2), EvVector2(2, 0), true),
                  std::sqrt(2.0f));
  EXPECT_FLOAT_EQ(EvCollision_PointLineDistance2D(o, n, EvVector2(3, 1), true), 3.0f) << "vertical";
  EXPECT_FLOAT_EQ(EvCollision_PointLineDistance2D(o, o, EvVector2(3, 4), true), 5.0f) << "a point";
}

TEST(Collision, VectorTransformsAndPlaceholder) {
  EvMatrix43 m;
  m.SetIdentity();
  m.RotateZ(0.5f);
  m.row[3].Set(1, 2, 3);
  const EvVector3 in(4, -1, 2);
  EvVector3 sep, same = in;
  EvVector3_MulMatrix43(sep, in, m);
  EvVector3_MulMatrix43(same, same, m);
  EXPECT_TRUE(Near3(same, sep.x, sep.y, sep.z, 0));
  EvVector3 dir = in;
  EvVector3_MulMatrix33(dir, dir, m);
  EXPECT_TRUE(Near3(dir, sep.x - 1, sep.y - 2, sep.z - 3, 1e-6f));
  EvVector4 v(4, -1, 2, 1);
  EvVector4_MulMatrix43(v, v, m);
  EXPECT_TRUE(Near3(EvVector3(v.x, v.y, v.z), sep.x, sep.y, sep.z, 0));
  EXPECT_EQ(v.w, 1.0f);
  // w scales the translation row and is kept.
  EvVector4 h(4, -1, 2, 0.5f);
  EvVector4_MulMatrix43(h, h, m);
  EXPECT_TRUE(Near3(EvVector3(h.x, h.y, h.z), sep.x - 0.5f, sep.y - 1.0f, sep.z - 1.5f, 1e-6f));
  EXPECT_EQ(h.w, 0.5f);
  EXPECT_TRUE(mtest::Asserts([] { EvCollision_NotImplemented(); }, "没有实现的函数"));
}

}  // namespace
