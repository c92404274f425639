#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>

#include "base/math/ev_camera.h"
#include "base/math/ev_math.h"
#include "base/math/evm_frustum.h"
#include "math_test_util.h"

namespace {

using ev_base::EvCamera;
using mtest::Near3;
using mtest::NearM4;

class Cameras : public ::testing::Test {
 protected:
  void SetUp() override { mtest::InitTables(); }
};

// Cameras are objects and are not copied: set one up in place.
void LookingAlongY(EvCamera& c) {
  c.LookAt(EvVector3(0, -10, 0), EvVector3(0, 0, 0), EvVector3(0, 0, 1));
  c.SetProjection(0.8f, 1.5f, 1.0f, 100.0f);
}

TEST_F(Cameras, StartsWithIdentityMatrices) {
  EvCamera c;
  EvMatrix4 id;
  id.SetIdentity();
  EXPECT_FALSE(c.m_bOrtho);
  EXPECT_TRUE(NearM4(c.m_matView, id, 0));
  EXPECT_TRUE(NearM4(c.m_matViewProj, id, 0));
  EXPECT_TRUE(Near3(c.m_vBack, 0, 0, 0, 0));
  EXPECT_EQ(c.m_aPlanes[5].d, 0.0f);
  EXPECT_EQ(c.m_fFov, 0.0f);
}

TEST_F(Cameras, LookAtSetsTheAxes) {
  EvCamera c;
  LookingAlongY(c);
  EXPECT_TRUE(Near3(c.m_vBack, 0, -1, 0, 1e-6f));
  EXPECT_TRUE(Near3(c.m_vRight, 1, 0, 0, 1e-6f));
  EXPECT_TRUE(Near3(c.m_vUp, 0, 0, 1, 1e-6f));
  EXPECT_TRUE(Near3(c.m_vPosition, 0, -10, 0, 1e-5f));
  EXPECT_TRUE(Near3(c.m_vTarget, 0, 0, 0, 0));
  EXPECT_TRUE(Near3(EvVector3(c.m_matWorld.m[12], c.m_matWorld.m[13], c.m_matWorld.m[14]), 0, 0,
                    0, 0));
  EvMatrix4 vp;
  EvMatrix4_Multiply(vp, c.m_matView, c.m_matProj);
  EXPECT_TRUE(NearM4(c.m_matViewProj, vp, 0));
}

TEST_F(Cameras, VisibilityAlongTheViewAxis) {
  EvCamera c;
  LookingAlongY(c);
  EXPECT_TRUE(c.IsPointVisible(0, 10, 0));
  EXPECT_FALSE(c.IsPointVisible(0, -20, 0));
  EXPECT_FALSE(c.IsPointVisible(0, -8.5f, 0));
  // The near plane lies 2*far*near/(far+near) = 200/101 in front of the eye.
  const float nearDistance = 200.0f / 101.0f;
  EXPECT_TRUE(c.IsPointVisible(0, -10 + nearDistance + 0.01f, 0));
  EXPECT_FALSE(c.IsPointVisible(0, -10 + nearDistance - 0.01f, 0));
  EXPECT_TRUE(c.IsPointVisible(0, 89.9f, 0));
  EXPECT_FALSE(c.IsPointVisible(0, 90.1f, 0));
  for (int k = 0; k < 6; ++k) {
    const EvPlane& p = c.m_aPlanes[k];
    EXPECT_NEAR(p.a * p.a + p.b * p.b + p.c * p.c, 1.0f, 1e-5f) << k;
  }
}

TEST_F(Cameras, PlanesAgreeWithClipSpace) {
  EvCamera c;
  c.LookAt(EvVector3(3, -7, 4), EvVector3(1, 2, 0.5f), EvVector3(0, 0, 1));
  c.SetProjection(1.1f, 1.25f, 2.0f, 40.0f);
  Eigen::Map<const Eigen::Matrix<float, 4, 4, Eigen::RowMajor>> vp(c.m_matViewProj.m);
  int inside = 0, checked = 0;
  for (int i = 0; i < 4000; ++i) {
    const float x = std::sin(i * 12.9898f) * 40.0f, y = std::sin(i * 78.233f) * 40.0f,
                z = std::sin(i * 37.719f) * 40.0f;
    const Eigen::RowVector4f clip = Eigen::RowVector4f(x, y, z, 1.0f) * vp;
    const float w = clip(3);
    // Inside: -w <= x, y <= w and 0 <= z <= w. Skip points too close to a plane to call.
    const float margins[] = {w - clip(0), w + clip(0), w - clip(1), w + clip(1), clip(2),
                             w - clip(2)};
    bool sure = true, in = true;
    for (float m : margins) {
      if (std::fabs(m) < 1e-3f * (1.0f + std::fabs(w))) sure = false;
      if (m < 0.0f) in = false;
    }
    if (!sure) continue;
    ++checked;
    inside += in;
    EXPECT_EQ(c.IsPointVisible(x, y, z), in) << x << "," << y << "," << z;
    EXPECT_EQ(c.IsSphereVisible(x, y, z, 0.0f), c.IsPointVisible(x, y, z));
  }
  EXPECT_GT(inside, 20);
  EXPECT_GT(checked, 3900);
}

TEST_F(Cameras, BoxAndBoundTests) {
  EvCamera c;
  LookingAlongY(c);
  EXPECT_TRUE(c.IsBoxVisible(EvVector3(-1, 5, -1), EvVector3(1, 6, 1)));
  EXPECT_FALSE(c.IsBoxVisible(EvVector3(-1, -30, -1), EvVector3(1, -20, 1)));
  EXPECT_TRUE(c.IsBoxVisible(EvVector3(-500, -500, -500), EvVector3(500, 500, 500)));
  EvMatrix4 place;
  place.SetIdentity();
  place.SetRow(3, EvVector3(0, -40, 0));
  EXPECT_FALSE(c.IsBoundVisible(EvVector3(1, 1, 1), EvVector3(0, 0, 0), place));
  EXPECT_TRUE(c.IsBoundVisible(EvVector3(1, 1, 1), EvVector3(0, 50, 0), place));
  // Radius |half extents|: reaches over the near plane from behind.
  EXPECT_TRUE(c.IsBoundVisible(EvVector3(3, 0, 4), EvVector3(0, 35, 0), place));
}

TEST_F(Cameras, CentreRayAndViewMatrices) {
  EvCamera c;
  c.LookAt(EvVector3(1, 2, 3), EvVector3(4, 6, 3), EvVector3(0, 0, 1));
  EvVector3 o, d;
  c.GetCenterRay(o, d);
  EXPECT_TRUE(Near3(o, 1, 2, 3, 1e-5f));
  EXPECT_TRUE(Near3(d, 0.6f, 0.8f, 0, 1e-5f));
  EvCamera v;
  v.m_vTarget.Set(9, 9, 9);
  v.SetViewMatrix(c.m_matView);
  EXPECT_TRUE(Near3(v.m_vTarget, 9, 9, 9, 0));
  EXPECT_TRUE(Near3(v.m_vPosition, 1, 2, 3, 1e-5f));
  EvMatrix4 world;
  c.m_matView.Inverse(world);
  EvCamera w;
  w.SetWorldMatrix(world);
  EXPECT_TRUE(NearM4(w.m_matView, c.m_matView, 1e-5f));
  const EvMatrix4 proj = c.m_matProj;
  c.ResetView();
  EvMatrix4 id;
  id.SetIdentity();
  EXPECT_TRUE(NearM4(c.m_matView, id, 0));
  EXPECT_TRUE(Near3(c.m_vPosition, 1, 2, 3, 1e-5f)) << "the axes keep their values";
  EXPECT_TRUE(NearM4(c.m_matProj, proj, 0));
}

TEST_F(Cameras, ProjectionModes) {
  EvCamera c;
  LookingAlongY(c);
  const EvMatrix4 persp = c.m_matProj;
  c.SetAspect(2.0f);
  EXPECT_FLOAT_EQ(c.m_fAspect, 2.0f);
  EXPECT_FALSE(NearM4(c.m_matProj, persp, 1e-6f));
  c.SetOrtho(-10, -5, 10, 5, 1, 50);
  EXPECT_TRUE(c.m_bOrtho);
  const EvMatrix4 ortho = c.m_matProj, vp = c.m_matViewProj;
  c.SetAspect(3.0f);
  EXPECT_TRUE(NearM4(c.m_matProj, ortho, 0));
  EXPECT_TRUE(NearM4(c.m_matViewProj, vp, 0));
  EXPECT_FLOAT_EQ(c.m_fAspect, 3.0f);
  EXPECT_TRUE(c.IsPointVisible(9, 10, 4));
  EXPECT_FALSE(c.IsPointVisible(11, 10, 0));
  c.SetOrthoMode(false);
  EvMatrix4 want;
  want.SetIdentity();
  want.Perspective(0.8f, 3.0f, 1.0f, 50.0f);
  EXPECT_TRUE(NearM4(c.m_matProj, want, 1e-6f));
  c.SetOrthoMode(true);
  EXPECT_TRUE(NearM4(c.m_matProj, ortho, 0));
}

TEST_F(Cameras, GameCameraOrbitsItsPivot) {
  ev_base::EvCameraGame g;
  g.SetProjection(45 * EV_DEG2RAD, 1.333f, 10, 5000);
  g.SetFocus(EvVector3(0, 0, 0));
  const float s = std::sin(60 * EV_DEG2RAD), c = std::cos(60 * EV_DEG2RAD);
  EXPECT_TRUE(Near3(g.m_vPosition, 0, -200 * s, 30 + 200 * c, 1e-3f));
  EvVector3 o, d;
  g.GetCenterRay(o, d);
  // The pivot (0, 0, 30) lies on the centre ray.
  const EvVector3 toPivot(0 - o.x, 0 - o.y, 30 - o.z);
  const float along = toPivot.x * d.x + toPivot.y * d.y + toPivot.z * d.z;
  EXPECT_NEAR(along, 200.0f, 1e-2f);
  EXPECT_NEAR(toPivot.Length(), along, 1e-2f);
  const EvMatrix4 before = g.m_matView;
  g.AddYaw(EV_TWO_PI);
  EXPECT_TRUE(NearM4(g.m_matView, before, 1e-3f));
  g.SetDistance(0);
  EXPECT_TRUE(Near3(g.m_vPosition, 0, 0, 30, 1e-4f));
  g.SetDistance(100);
  g.MoveRight(5);
  EXPECT_TRUE(Near3(g.GetFocus(), 5, 0, 0, 1e-5f));
  g.MoveBackward(2);  // right x up: along the ground, away from the line of sight
  EXPECT_TRUE(Near3(g.GetFocus(), 5, -2, 0, 1e-5f));
}

TEST_F(Cameras, EditorAndMaxCamerasMove) {
  ev_base::EvCameraEditor e;
  e.SetEye(EvVector3(1, 2, 3));
  e.SetPitch(0.3f);
  e.SetYaw(0.5f);
  const EvVector3 right = e.m_vRight, back = e.m_vBack;
  e.MoveUp(4);
  EXPECT_TRUE(Near3(e.m_vPosition, 1, 2, 7, 1e-4f));
  EXPECT_TRUE(Near3(e.m_vRight, right.x, right.y, right.z, 1e-6f));
  EXPECT_TRUE(Near3(e.m_vBack, back.x, back.y, back.z, 1e-6f));
  e.SetHeight(0);
  EXPECT_NEAR(e.GetEye().z, 0.0f, 0);
  e.AddYaw(0.1f);
  EXPECT_FLOAT_EQ(e.GetYaw(), 0.6f);
  ev_base::EvCamera3DMax m;
  EXPECT_FLOAT_EQ(m.GetPitch(), 60 * EV_DEG2RAD);
  m.SetEye(EvVector3(0, 0, 10));
  const EvVector3 b = m.m_vBack;
  m.MoveForward(2);
  EXPECT_TRUE(Near3(m.m_vPosition, -2 * b.x, -2 * b.y, 10 - 2 * b.z, 1e-4f));
  m.MoveRight(1);
  m.SetHeight(1);
  EXPECT_NEAR(m.m_vPosition.z, 1.0f, 1e-5f);
}

TEST_F(Cameras, FpsCameraNeedsAViewFirst) {
  ev_base::EvCameraFPS f;
  f.SetEye(EvVector3(1, 1, 1));
  bool finite = true;
  for (float v : f.m_matView.m) finite = finite && std::isfinite(v);
  EXPECT_FALSE(finite);
  ev_base::EvCameraFPS g;
  g.LookAt(EvVector3(0, -10, 0), EvVector3(0, 0, 0), EvVector3(0, 0, 1));
  g.SetEye(EvVector3(4, 5, 6));
  EXPECT_TRUE(Near3(g.m_vPosition, 4, 5, 6, 1e-5f));
  g.AddYaw(0.25f);
  EXPECT_FLOAT_EQ(g.GetYaw(), 0.25f);
  g.AddPitch(0.25f);
  EXPECT_FLOAT_EQ(g.GetPitch(), -0.25f);
}

TEST_F(Cameras, FrustumCopiesThePlanes) {
  EvCamera c;
  LookingAlongY(c);
  EvFrustum f;
  f.FromCamera(&c);
  EvFrustum copy;
  copy.Assign(f);
  for (int i = 0; i < 500; ++i) {
    const EvVector3 p(std::sin(i * 1.3f) * 60, std::sin(i * 2.1f) * 60 + 30, std::sin(i * 0.7f) * 60);
    EXPECT_EQ(f.ContainsPoint(p), c.IsPointVisible(p.x, p.y, p.z));
    EXPECT_EQ(f.TestSphere(p, 3.0f), c.IsSphereVisible(p.x, p.y, p.z, 3.0f));
    const EvVector3 lo(p.x - 2, p.y - 2, p.z - 2), hi(p.x + 2, p.y + 2, p.z + 2);
    EXPECT_EQ(f.TestBox(lo, hi), c.IsBoxVisible(lo, hi));
    EXPECT_EQ(f.TestCube(p, 2.0f), f.TestBox(lo, hi));
  }
  c.LookAt(EvVector3(0, 10, 0), EvVector3(0, 20, 0), EvVector3(0, 0, 1));
  EXPECT_TRUE(copy.ContainsPoint(EvVector3(0, 5, 0))) << "the copy keeps the old view";
  EXPECT_TRUE(mtest::Asserts([&] { f.FromCamera(nullptr); }, "pCamera!=NULL"));
}

// A unit cube as a frustum: |x|, |y|, |z| <= 1.
EvFrustum Cube() {
  EvFrustum f;
  f.planes[0] = EvPlane(-1, 0, 0, -1);
  f.planes[1] = EvPlane(1, 0, 0, -1);
  f.planes[2] = EvPlane(0, 0, 1, -1);
  f.planes[3] = EvPlane(0, 0, -1, -1);
  f.planes[4] = EvPlane(0, -1, 0, -1);
  f.planes[5] = EvPlane(0, 1, 0, -1);
  return f;
}

TEST_F(Cameras, FrustumBoundaryConventions) {
  const EvFrustum f = Cube();
  EXPECT_TRUE(f.ContainsPoint(EvVector3(1, 0, 0)));
  EXPECT_FALSE(f.ContainsPoint(EvVector3(1.001f, 0, 0)));
  EXPECT_FALSE(f.ContainsPoint(EvVector3(0, 0, -1.001f)));
  // One corner exactly on the plane passes.
  EXPECT_TRUE(f.TestBox(EvVector3(1, 0, 0), EvVector3(2, 0.5f, 0.5f)));
  EXPECT_FALSE(f.TestBox(EvVector3(1.001f, 0, 0), EvVector3(2, 0.5f, 0.5f)));
  EXPECT_TRUE(f.TestBox(EvVector3(-9, -9, -9), EvVector3(9, 9, 9)));
  // A diamond in x-z: beyond the edge where two planes meet, but not wholly
  // beyond either, a box passes although no point of it is inside.
  EvFrustum d;
  d.planes[0] = EvPlane(1, 0, 1, -1);
  d.planes[1] = EvPlane(1, 0, -1, -1);
  d.planes[2] = EvPlane(-1, 0, 1, -1);
  d.planes[3] = EvPlane(-1, 0, -1, -1);
  d.planes[4] = EvPlane(0, 1, 0, -1);
  d.planes[5] = EvPlane(0, -1, 0, -1);
  EXPECT_TRUE(d.TestBox(EvVector3(1.05f, -0.5f, -0.5f), EvVector3(2, 0.5f, 0.5f)));
  EXPECT_FALSE(d.ContainsPoint(EvVector3(1.05f, 0, 0)));
  EXPECT_FALSE(d.TestBox(EvVector3(2.05f, -0.5f, -0.5f), EvVector3(3, 0.5f, 0.5f)));
  EXPECT_TRUE(f.TestSphere(EvVector3(3, 0, 0), 2.0f));
  EXPECT_FALSE(f.TestSphere(EvVector3(3.001f, 0, 0), 2.0f));
  EXPECT_TRUE(f.TestCube(EvVector3(2, 0, 0), 1.0f));
  EXPECT_FALSE(f.TestCube(EvVector3(2.01f, 0, 0), 1.0f));
}

}  // namespace
