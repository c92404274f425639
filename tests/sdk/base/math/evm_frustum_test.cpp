#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/math/ev_math.h"
#include "base/math/evm_frustum.h"
#include "base/math/evm_quaternion.h"
#include "math_test_util.h"

namespace {

using mtest::Near3;

EvVector3 Neg(const EvVector3& v) { return EvVector3(-v.x, -v.y, -v.z); }

class OrientedFrustum : public ::testing::Test {
 protected:
  void SetUp() override {
    mtest::InitTables();
    f = Make(EvVector3(1, -2, 0.5f), EvAngles(10, 35, -20), 2.0f, 20.0f, 8.0f, 5.0f);
  }
  static EvOrientedFrustum Make(const EvVector3& o, const EvAngles& a, float n, float fa, float w,
                                float h) {
    EvOrientedFrustum r;
    r.origin = o;
    a.ToMatrix3(r.axis);
    r.dNear = n;
    r.dFar = fa;
    r.dHalfWidth = w;
    r.dHalfHeight = h;
    r.dFarInverse = 1.0f / fa;
    return r;
  }
  EvOrientedFrustum f;
};

// Local coordinates and containment computed in double precision.
struct Ref {
  const EvOrientedFrustum& f;
  void Local(const EvVector3& p, double* q) const {
    const double r[3] = {p.x - (double)f.origin.x, p.y - (double)f.origin.y, p.z - (double)f.origin.z};
    for (int k = 0; k < 3; ++k)
      q[k] = r[0] * f.axis.row[k].x + r[1] * f.axis.row[k].y + r[2] * f.axis.row[k].z;
  }
  // Largest outward violation (negative inside).
  double Violation(const EvVector3& p) const {
    double q[3];
    Local(p, q);
    const double ws = (double)f.dHalfWidth / f.dFar, hs = (double)f.dHalfHeight / f.dFar;
    double v = f.dNear - q[0];
    v = std::max(v, q[0] - f.dFar);
    v = std::max(v, std::fabs(q[1]) - q[0] * ws);
    v = std::max(v, std::fabs(q[2]) - q[0] * hs);
    return v;
  }
  EvVector3 World(double x, double y, double z) const {
    EvVector3 p = f.origin;
    for (int k = 0; k < 3; ++k) {
      p.x += static_cast<float>(f.axis.row[k].x * (k == 0 ? x : k == 1 ? y : z));
      p.y += static_cast<float>(f.axis.row[k].y * (k == 0 ? x : k == 1 ? y : z));
      p.z += static_cast<float>(f.axis.row[k].z * (k == 0 ? x : k == 1 ? y : z));
    }
    return p;
  }
  // A point of the frustum from parameters in [0, 1].
  EvVector3 Sample(double a, double b, double c) const {
    const double x = f.dNear + a * (f.dFar - f.dNear);
    return World(x, (2 * b - 1) * x * f.dHalfWidth / f.dFar, (2 * c - 1) * x * f.dHalfHeight / f.dFar);
  }
};

float Hash(int i, float k) { return std::sin(i * k) * 0.5f + 0.5f; }

TEST_F(OrientedFrustum, CornerOrders) {
  EvVector3 c[8], ic[8], rays[4];
  f.GetCorners(c);
  f.GetIndexedCornersAndRays(ic, rays);
  const Ref ref{f};
  const float s[4] = {1, -1, -1, 1}, u[4] = {1, 1, -1, -1};
  for (int i = 0; i < 4; ++i) {
    double q[3];
    ref.Local(c[i], q);
    EXPECT_NEAR(q[0], 2.0, 1e-4);
    EXPECT_NEAR(q[1], s[i] * 2.0 * 8 / 20, 1e-4);
    EXPECT_NEAR(q[2], u[i] * 2.0 * 5 / 20, 1e-4);
    ref.Local(c[4 + i], q);
    EXPECT_NEAR(q[0], 20.0, 1e-4);
    EXPECT_NEAR(q[1], s[i] * 8, 1e-4);
    EXPECT_NEAR(q[2], u[i] * 5, 1e-4);
  }
  for (int i = 0; i < 8; ++i) {
    double q[3];
    ref.Local(ic[i], q);
    EXPECT_NEAR(q[0], (i & 4) ? 20.0 : 2.0, 1e-4) << i;
    EXPECT_GT(q[1] * ((i & 2) ? 1 : -1), 0.0) << i;
    EXPECT_GT(q[2] * ((i & 1) ? 1 : -1), 0.0) << i;
  }
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(Near3(rays[i], ic[4 + i].x - f.origin.x, ic[4 + i].y - f.origin.y,
                      ic[4 + i].z - f.origin.z, 1e-5f));
  EvVector3 indexed[8];
  f.GetIndexedCorners(indexed);
  EXPECT_TRUE(Near3(indexed[5], ic[5].x, ic[5].y, ic[5].z, 0));
  const float ones[4] = {1, 1, 1, 1}, halves[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  EvVector3 clipped[8];
  f.GetClippedCorners(ones, clipped);
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(Near3(clipped[i], c[i].x, c[i].y, c[i].z, 1e-5f));
  f.GetClippedCorners(halves, clipped);
  EXPECT_TRUE(Near3(clipped[6], (c[6].x + f.origin.x) / 2, (c[6].y + f.origin.y) / 2,
                    (c[6].z + f.origin.z) / 2, 1e-5f));
}

TEST_F(OrientedFrustum, PointsAndProjections) {
  const Ref ref{f};
  EvVector3 c[8];
  f.GetCorners(c);
  int inside = 0;
  for (int i = 0; i < 3000; ++i) {
    const EvVector3 p = ref.World(Hash(i, 1.7f) * 26 - 3, Hash(i, 2.3f) * 24 - 12, Hash(i, 0.9f) * 16 - 8);
    const double v = ref.Violation(p);
    if (std::fabs(v) < 1e-3) continue;
    EXPECT_EQ(f.IsPointOutside(p), v > 0) << i;
    EXPECT_EQ(f.ContainsPoint(p), v < 0) << i;
    inside += v < 0;
  }
  EXPECT_GT(inside, 80);
  // On the far cap, and exactly on a side plane: not outside.
  EXPECT_FALSE(f.IsLocalPointOutside(EvVector3(20, 0, 0)));
  const float x = 7.3f;
  EXPECT_FALSE(f.IsLocalPointOutside(EvVector3(x, x * f.dHalfWidth * f.dFarInverse, 0)));
  for (int i = 0; i < 50; ++i) {
    const EvVector3 d(std::sin(i * 1.1f), std::sin(i * 2.7f), std::sin(i * 0.37f));
    float lo, hi, wantLo, wantHi;
    f.ProjectOnAxis(d, lo, hi);
    mtest::CornerRange(c, d, wantLo, wantHi);
    EXPECT_NEAR(lo, wantLo, 1e-4f) << i;
    EXPECT_NEAR(hi, wantHi, 1e-4f) << i;
  }
  EvBox b;
  f.ProjectOnAxis(EV_MAT3_IDENTITY, b);
  float lo, hi;
  f.ProjectOnAxis(EvVector3(0, 1, 0), lo, hi);
  EXPECT_EQ(b.min.y, lo);
  EXPECT_EQ(b.max.y, hi);
}

TEST_F(OrientedFrustum, PlanesPointOutwards) {
  EvPlane planes[6];
  f.GetPlanes(planes);
  const Ref ref{f};
  for (const EvPlane& p : planes) EXPECT_NEAR(p.a * p.a + p.b * p.b + p.c * p.c, 1.0f, 1e-5f);
  for (int i = 0; i < 2000; ++i) {
    const EvVector3 p = ref.World(Hash(i, 1.3f) * 26 - 3, Hash(i, 2.9f) * 24 - 12, Hash(i, 0.7f) * 16 - 8);
    const double v = ref.Violation(p);
    if (std::fabs(v) < 1e-3) continue;
    bool in = true;
    const EvVector3 rel(p.x - f.origin.x, p.y - f.origin.y, p.z - f.origin.z);
    for (const EvPlane& pl : planes) in = in && pl.Distance(rel) <= 0.0f;
    EXPECT_EQ(in, v < 0) << i;
  }
}

TEST_F(OrientedFrustum, PlaneRelations) {
  EvVector3 c[8];
  f.GetCorners(c);
  const EvVector3 mid = Ref{f}.World(11, 0, 0);
  EvPlane through(0.3f, 0.5f, 0.8f, 0);
  through.PassThrough(mid);
  EXPECT_EQ(f.SideOfPlane(through, 0.01f), EV_SIDE_CROSS);
  EXPECT_EQ(f.DistanceToPlane(through), 0.0f);
  const EvPlane far(through.a, through.b, through.c, through.d + 100);
  EXPECT_EQ(f.SideOfPlane(far, 0.01f), EV_SIDE_FRONT);
  const EvPlane back(through.a, through.b, through.c, through.d - 100);
  EXPECT_EQ(f.SideOfPlane(back, 0.01f), EV_SIDE_BACK);
  float nearest = 1e30f;
  for (const EvVector3& p : c) nearest = std::min(nearest, far.Distance(p));
  EXPECT_NEAR(f.DistanceToPlane(far), nearest, 1e-3f);
}

TEST_F(OrientedFrustum, ClassifyingPoints) {
  int bits[6] = {7, 7, 7, 7, 7, 7};
  EXPECT_TRUE(f.ClassifyLocalPoints(nullptr, 0, bits));
  const EvVector3 pts[6] = {EvVector3(1, 0, 0),    EvVector3(25, 0, 0), EvVector3(10, 4.1f, 0),
                            EvVector3(10, -4.1f, 0), EvVector3(10, 0, 2.6f), EvVector3(10, 0, -2.6f)};
  EXPECT_FALSE(f.ClassifyLocalPoints(pts, 6, bits));
  const int want[6] = {1, 2, 4, 8, 16, 32};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(bits[i], want[i]) << i;
  const EvVector3 beyond[5] = {EvVector3(25, 0, 0), EvVector3(30, 1, 1), EvVector3(21, -1, 0),
                               EvVector3(22, 20, 0), EvVector3(40, 0, -30)};
  EXPECT_TRUE(f.ClassifyLocalPoints(beyond, 5, bits));
  EXPECT_EQ(bits[3], 2 | 4);
  EXPECT_EQ(bits[4], 2 | 32);
  // Behind the apex the bound x*scale is negative, so every lateral offset
  // exceeds it: the sign of y (of z) alone picks the bit.
  struct Behind {
    EvVector3 p;
    int bits;
  };
  const Behind behind[] = {{EvVector3(-10, -0.5f, 0.5f), 1 | 8 | 16},
                           {EvVector3(-10, 0.5f, -0.5f), 1 | 4 | 32},
                           {EvVector3(-10, -9, -9), 1 | 8 | 32},
                           {EvVector3(-10, 9, 9), 1 | 4 | 16}};
  for (const Behind& b : behind) {
    int one = 0;
    EXPECT_TRUE(f.ClassifyLocalPoints(&b.p, 1, &one));
    EXPECT_EQ(one, b.bits) << b.p.y << ", " << b.p.z;
  }
}

TEST_F(OrientedFrustum, FarDistanceAndClamps) {
  EvOrientedFrustum g = f;
  g.SetFarDistance(40.0f);
  EXPECT_FLOAT_EQ(g.dHalfWidth, 16.0f);
  EXPECT_FLOAT_EQ(g.dHalfHeight, 10.0f);
  EXPECT_FLOAT_EQ(g.dFarInverse, 1.0f / 40.0f);
  EXPECT_TRUE(mtest::Asserts([&] { g.SetFarDistance(2.0f); }, "dFar > this->dNear"));
  const EvVector3 ahead = Ref{f}.World(10, 0, 0);
  g = f;
  EXPECT_TRUE(g.ClampFarToSphere(EvSphere(ahead, 1.0f)));
  EXPECT_NEAR(g.dFar, 11.0f, 1e-4f);
  EXPECT_NEAR(g.dHalfWidth, 8.0f * 11 / 20, 1e-4f);
  g = f;
  EXPECT_FALSE(g.ClampFarToSphere(EvSphere(Ref{f}.World(0.5f, 0, 0), 0.5f)));
  EXPECT_FLOAT_EQ(g.dFar, f.dNear + 1.0f);
  g = f;
  const EvBox box(EvVector3(ahead.x - 1, ahead.y - 1, ahead.z - 1), EvVector3(ahead.x + 1, ahead.y + 1, ahead.z + 1));
  EXPECT_TRUE(g.ClampFarToBounds(box));
  float lo, hi;
  box.ProjectOnAxis(f.axis.row[0], lo, hi);
  EXPECT_NEAR(g.dFar, hi - (f.axis.row[0].x * f.origin.x + f.axis.row[0].y * f.origin.y +
                            f.axis.row[0].z * f.origin.z), 1e-4f);
  g = f;
  EXPECT_TRUE(g.ClampFarToBox(EvOrientedBox(box, EV_VEC3_ZERO, EV_MAT3_IDENTITY)));
  EXPECT_NEAR(g.dFar, hi - (f.axis.row[0].x * f.origin.x + f.axis.row[0].y * f.origin.y +
                            f.axis.row[0].z * f.origin.z), 1e-4f);
  g = f;
  EvOrientedFrustum small = f;
  small.SetFarDistance(5.0f);
  EXPECT_TRUE(g.ClampFarToFrustum(small));
  EXPECT_NEAR(g.dFar, 5.0f, 1e-4f);
}

TEST_F(OrientedFrustum, FittingAroundSpheres) {
  EvOrientedFrustum g;
  const EvVector3 o(0, 0, 0);
  EXPECT_FALSE(g.FitAround(EvSphere(EvVector3(0, 4, 0), 3.0f), o, 50.0f));
  EXPECT_EQ(g.dNear, 0.0f);
  EXPECT_EQ(g.dFar, 0.0f);
  EXPECT_EQ(g.dFarInverse, 0.0f);
  const EvSphere s(EvVector3(3, 4, 12), 2.0f);  // distance 13
  ASSERT_TRUE(g.FitAround(s, o, 50.0f));
  EXPECT_NEAR(g.dNear, 11.0f, 1e-5f);
  EXPECT_TRUE(g.FitAround(EvSphere(EvVector3(0, 5, 0), 3.0f), o, 50.0f));
  EXPECT_NEAR(g.dNear, 2.0f, 1e-5f);
  ASSERT_TRUE(g.FitAround(s, o, 50.0f));
  // Every point of the sphere is inside, and the cone touches it.
  const Ref ref{g};
  double worst = -1e30;
  for (int i = 0; i < 4000; ++i) {
    const float th = Hash(i, 3.1f) * EV_TWO_PI, ph = std::acos(Hash(i, 1.9f) * 2 - 1);
    const EvVector3 p(s.origin.x + s.radius * std::sin(ph) * std::cos(th),
                      s.origin.y + s.radius * std::sin(ph) * std::sin(th), s.origin.z + s.radius * std::cos(ph));
    worst = std::max(worst, ref.Violation(p));
  }
  EXPECT_LT(worst, 1e-3);
  EXPECT_GT(worst, -0.05);
  EXPECT_TRUE(mtest::Asserts([&] { g.FitAround(s, o, 0.0f); }, "dFar > 0.0f"));
}

TEST_F(OrientedFrustum, FittingAroundBoxes) {
  EvMatrix3 axes;
  EvAngles(15, 40, 5).ToMatrix3(axes);
  const EvOrientedBox box(EvBox(EvVector3(-2, -1, -3), EvVector3(2, 1, 3)), EvVector3(20, 6, 4), axes);
  EvOrientedFrustum g;
  const EvVector3 o(0, 0, 0);
  ASSERT_TRUE(g.FitAround(box, o, 60.0f));
  EvVector3 corners[8];
  box.GetCorners(corners);
  const Ref ref{g};
  double worst = -1e30, nearest = 1e30;
  for (const EvVector3& c : corners) {
    worst = std::max(worst, ref.Violation(c));
    double q[3];
    ref.Local(c, q);
    nearest = std::min(nearest, q[0]);
  }
  EXPECT_LT(worst, 1e-3);
  EXPECT_NEAR(g.dNear, nearest, 1e-3);
  EXPECT_EQ(g.dFar, 60.0f);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(g.axis.row[k].Length(), 1.0f, 1e-5f);
  // An origin inside the box, or closer than 1 in front of a corner: no fit.
  EXPECT_FALSE(g.FitAround(box, EvVector3(20, 6, 4), 60.0f));
  EXPECT_EQ(g.dFar, 0.0f);
  const EvBox aabb(EvVector3(5, -1, -1), EvVector3(7, 1, 1));
  ASSERT_TRUE(g.FitAround(aabb, o, 30.0f));
  EXPECT_NEAR(g.dNear, 5.0f, 1e-3f);
  EXPECT_TRUE(mtest::Asserts([&] { g.FitAround(aabb, o, -1.0f); }, "dFar > 0.0f"));
}

// Exact overlap of two convex bodies by separating axes (double precision).
// Returns the largest separation found (positive: apart, negative: overlap depth).
double Separation(const std::vector<EvVector3>& a, const std::vector<EvVector3>& b,
                  const std::vector<EvVector3>& axes) {
  double best = -1e30;
  for (const EvVector3& n : axes) {
    const double len = std::sqrt((double)n.x * n.x + (double)n.y * n.y + (double)n.z * n.z);
    if (len < 1e-9) continue;
    double amin = 1e30, amax = -1e30, bmin = 1e30, bmax = -1e30;
    for (const EvVector3& p : a) {
      const double v = (p.x * (double)n.x + p.y * (double)n.y + p.z * (double)n.z) / len;
      amin = std::min(amin, v);
      amax = std::max(amax, v);
    }
    for (const EvVector3& p : b) {
      const double v = (p.x * (double)n.x + p.y * (double)n.y + p.z * (double)n.z) / len;
      bmin = std::min(bmin, v);
      bmax = std::max(bmax, v);
    }
    best = std::max(best, std::max(bmin - amax, amin - bmax));
  }
  return best;
}

std::vector<EvVector3> Edges(const EvVector3* c) {
  std::vector<EvVector3> e;
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) & 3;
    e.push_back(EvVector3(c[i + 4].x - c[i].x, c[i + 4].y - c[i].y, c[i + 4].z - c[i].z));
    e.push_back(EvVector3(c[j].x - c[i].x, c[j].y - c[i].y, c[j].z - c[i].z));
    e.push_back(EvVector3(c[4 + j].x - c[4 + i].x, c[4 + j].y - c[4 + i].y, c[4 + j].z - c[4 + i].z));
  }
  return e;
}

std::vector<EvVector3> Axes(const EvVector3* a, const EvVector3* b) {
  std::vector<EvVector3> ea = Edges(a), eb = Edges(b), axes;
  // Face normals from edge pairs of each body, then edge-edge products.
  for (size_t i = 0; i < ea.size(); ++i)
    for (size_t j = i + 1; j < ea.size(); ++j) axes.push_back(EvVector3().SetCross(ea[i], ea[j]));
  for (size_t i = 0; i < eb.size(); ++i)
    for (size_t j = i + 1; j < eb.size(); ++j) axes.push_back(EvVector3().SetCross(eb[i], eb[j]));
  for (const EvVector3& x : ea)
    for (const EvVector3& y : eb) axes.push_back(EvVector3().SetCross(x, y));
  return axes;
}

TEST_F(OrientedFrustum, BoxesMeetExactlyAndCullConservatively) {
  EvVector3 fc[8];
  f.GetCorners(fc);
  const Ref ref{f};
  int meets = 0, apart = 0, checked = 0;
  for (int i = 0; i < 400; ++i) {
    EvMatrix3 axes;
    EvAngles(Hash(i, 1.1f) * 360, Hash(i, 2.2f) * 360, Hash(i, 3.3f) * 360).ToMatrix3(axes);
    const EvVector3 centre = ref.World(Hash(i, 0.7f) * 34 - 6, Hash(i, 1.3f) * 30 - 15, Hash(i, 1.9f) * 20 - 10);
    const EvVector3 half(0.5f + Hash(i, 4.1f) * 3, 0.5f + Hash(i, 5.3f) * 3, 0.5f + Hash(i, 6.7f) * 3);
    const EvOrientedBox ob(EvBox(Neg(half), half), centre, axes);
    EvVector3 bc[8];
    ob.GetCorners(bc);
    const double sep = Separation(std::vector<EvVector3>(fc, fc + 8), std::vector<EvVector3>(bc, bc + 8), Axes(fc, bc));
    if (std::fabs(sep) < 1e-3) continue;
    ++checked;
    const bool want = sep < 0;
    EXPECT_EQ(f.MeetsBox(ob), want) << i << " sep " << sep;
    if (f.IsBoxOutside(ob)) {
      EXPECT_FALSE(want) << "culled but overlapping " << i;
    }
    // The same box as axis-aligned bounds where it is one.
    EvBox aabb;
    aabb.Clear();
    for (const EvVector3& c : bc) aabb.AddPoint(c);
    EvVector3 ac[8];
    aabb.GetCorners(ac);
    const double sep2 = Separation(std::vector<EvVector3>(fc, fc + 8), std::vector<EvVector3>(ac, ac + 8), Axes(fc, ac));
    if (std::fabs(sep2) > 1e-3) {
      EXPECT_EQ(f.MeetsBounds(aabb), sep2 < 0) << i;
      if (f.IsBoundsOutside(aabb)) {
        EXPECT_GT(sep2, 0) << i;
      }
    }
    meets += want;
    apart += !want;
  }
  EXPECT_GT(meets, 25);
  EXPECT_GT(apart, 50);
  EXPECT_GT(checked, 390);
}

TEST_F(OrientedFrustum, FrustumsMeetExactly) {
  EvVector3 fc[8];
  f.GetCorners(fc);
  const Ref ref{f};
  int meets = 0, apart = 0;
  for (int i = 0; i < 300; ++i) {
    const EvOrientedFrustum g =
        Make(ref.World(Hash(i, 0.7f) * 40 - 10, Hash(i, 1.3f) * 30 - 15, Hash(i, 1.9f) * 20 - 10),
             EvAngles(Hash(i, 1.1f) * 360, Hash(i, 2.2f) * 360, Hash(i, 3.3f) * 360),
             Hash(i, 4.4f) * 2, 4 + Hash(i, 5.5f) * 8, 1 + Hash(i, 6.6f) * 3, 1 + Hash(i, 7.7f) * 3);
    EvVector3 gc[8];
    g.GetCorners(gc);
    const double sep = Separation(std::vector<EvVector3>(fc, fc + 8), std::vector<EvVector3>(gc, gc + 8), Axes(fc, gc));
    if (std::fabs(sep) < 1e-3) continue;
    EXPECT_EQ(f.MeetsFrustum(g), sep < 0) << i << " sep " << sep;
    if (f.IsFrustumOutside(g)) {
      EXPECT_GT(sep, 0) << i;
    }
    meets += sep < 0;
    apart += sep > 0;
  }
  EXPECT_GT(meets, 15);
  EXPECT_GT(apart, 30);
}

TEST_F(OrientedFrustum, SpheresMeetExactly) {
  const Ref ref{f};
  EXPECT_FALSE(f.IsSphereOutside(EvSphere(ref.World(11, 0, 0), 0.5f)));
  EXPECT_TRUE(f.IsSphereOutside(EvSphere(ref.World(10, 7, 0), 0.5f)));
  // The distance from a centre to the frustum, from dense samples of the body.
  std::vector<EvVector3> body;
  const int n = 40;
  for (int a = 0; a <= n; ++a)
    for (int b = 0; b <= n; ++b)
      for (int c = 0; c <= n; ++c)
        if (a == 0 || a == n || b == 0 || b == n || c == 0 || c == n)
          body.push_back(ref.Sample((double)a / n, (double)b / n, (double)c / n));
  int meets = 0, apart = 0;
  for (int i = 0; i < 150; ++i) {
    const EvVector3 centre = ref.World(Hash(i, 0.7f) * 30 - 5, Hash(i, 1.3f) * 24 - 12, Hash(i, 1.9f) * 16 - 8);
    const float r = 0.5f + Hash(i, 2.9f) * 5;
    double best = 1e30;
    for (const EvVector3& p : body)
      best = std::min(best, (double)EvVector3_Distance(p, centre));
    if (ref.Violation(centre) < 0) best = 0;
    // Sampling places a point within about half a cell of the true nearest one.
    if (std::fabs(best - r) < 0.5) continue;
    const bool want = best < r;
    EXPECT_EQ(f.MeetsSphere(EvSphere(centre, r)), want) << i << " distance " << best << " r " << r;
    if (f.IsSphereOutside(EvSphere(centre, r))) {
      EXPECT_FALSE(want) << i;
    }
    meets += want;
    apart += !want;
  }
  EXPECT_GT(meets, 20);
  EXPECT_GT(apart, 20);
}

TEST_F(OrientedFrustum, SegmentsAndRays) {
  const Ref ref{f};
  int hits = 0, misses = 0;
  for (int i = 0; i < 600; ++i) {
    const EvVector3 s = ref.World(Hash(i, 0.7f) * 34 - 7, Hash(i, 1.3f) * 30 - 15, Hash(i, 1.9f) * 20 - 10);
    const EvVector3 e = ref.World(Hash(i, 2.7f) * 34 - 7, Hash(i, 3.3f) * 30 - 15, Hash(i, 3.9f) * 20 - 10);
    double best = 1e30;
    for (int k = 0; k <= 4000; ++k) {
      const float t = k / 4000.0f;
      best = std::min(best, ref.Violation(EvVector3(s.x + t * (e.x - s.x), s.y + t * (e.y - s.y), s.z + t * (e.z - s.z))));
    }
    if (std::fabs(best) < 0.02) continue;
    EXPECT_EQ(f.SegmentMeets(s, e), best < 0) << i;
    hits += best < 0;
    misses += best > 0;
  }
  EXPECT_GT(hits, 100);
  EXPECT_GT(misses, 100);
  float s1, s2;
  const EvVector3 inside = ref.World(10, 0, 0);
  EXPECT_TRUE(f.RayRange(inside, EvVector3(0.3f, 0.1f, -0.2f), s1, s2));
  EXPECT_TRUE(f.RayRange(inside, EvVector3(0, 0, 0), s1, s2));
  // From behind the apex along the axis: enters the near cap, leaves the far cap.
  const EvVector3 behind = ref.World(-5, 0, 0);
  EXPECT_TRUE(f.RayRange(behind, f.axis.row[0], s1, s2));
  EXPECT_NEAR(s1, 7.0f, 1e-4f);
  EXPECT_NEAR(s2, 25.0f, 1e-4f);
  EXPECT_FALSE(f.RayRange(ref.World(-5, 30, 0), f.axis.row[0], s1, s2));
  EXPECT_TRUE(f.SegmentMeets(inside, inside));
}

TEST_F(OrientedFrustum, EdgeHelpers) {
  EvVector3 c[8];
  f.GetCorners(c);
  const EvBox around(EvVector3(-100, -100, -100), EvVector3(100, 100, 100));
  EXPECT_TRUE(f.EdgesMeetBounds(c, around));
  const EvBox away(EvVector3(500, 500, 500), EvVector3(501, 501, 501));
  EXPECT_FALSE(f.EdgesMeetBounds(c, away));
  EvVector3 local[8];
  EvOrientedFrustum self;
  f.ToLocalFrustum(self, f);
  self.GetCorners(local);
  EXPECT_TRUE(f.EdgesMeetLocal(local, true));
}

// ---- view bounds --------------------------------------------------------

// View coordinates of a local point inside the side planes.
bool Project(const EvOrientedFrustum& f, const EvVector3& world, EvVector3& out) {
  EvVector3 q;
  f.ToLocalPoint(q, world);
  if (!(q.x > 1e-3f)) return false;
  const float y = q.y * f.dFar / (q.x * f.dHalfWidth), z = q.z * f.dFar / (q.x * f.dHalfHeight);
  if (std::fabs(y) > 1 || std::fabs(z) > 1) return false;
  out.Set(q.x, y, z);
  return true;
}

void ExpectContains(const EvBox& b, const EvVector3& p, const char* what, int i) {
  EXPECT_LE(b.min.x, p.x + 1e-3f) << what << " " << i;
  EXPECT_GE(b.max.x, p.x - 1e-3f) << what << " " << i;
  EXPECT_LE(b.min.y, p.y + 1e-3f) << what << " " << i;
  EXPECT_GE(b.max.y, p.y - 1e-3f) << what << " " << i;
  EXPECT_LE(b.min.z, p.z + 1e-3f) << what << " " << i;
  EXPECT_GE(b.max.z, p.z - 1e-3f) << what << " " << i;
}

TEST_F(OrientedFrustum, SegmentWalkForViewBounds) {
  EvBox b;
  b.Clear();
  int sb = -1, eb = -1;
  f.AddLocalSegment(EvVector3(5, 0, 0), EvVector3(10, 1, 1), sb, eb, b);
  EXPECT_EQ(sb, 0);
  EXPECT_EQ(eb, 0);
  EXPECT_TRUE(Near3(b.min, 5, 0, 0, 1e-6f));
  EXPECT_TRUE(Near3(b.max, 10, 1.0f * 20 / (10 * 8), 1.0f * 20 / (10 * 5), 1e-6f));
  b.Clear();
  f.AddLocalSegment(EvVector3(10, 0, 0), EvVector3(10, 8, 0), sb, eb, b);  // crosses +side at y = 4
  EXPECT_EQ(eb, 1);
  EXPECT_FLOAT_EQ(b.max.y, 1.0f);
  EXPECT_FLOAT_EQ(b.max.x, 10.0f);
  b.Clear();
  f.AddLocalSegment(EvVector3(-3, 0, 0), EvVector3(10, 0, 0), sb, eb, b);
  EXPECT_EQ(b.min.x, 0.0f) << "a start behind the origin lowers the depth to 0, not below";
  b.Clear();
  f.AddLocalSegmentKnownBits(EvVector3(10, 0, 0), EvVector3(10, 8, 0), 0, 0, b);
  EXPECT_EQ(b.min.x, 1e30f) << "equal bits: nothing";
  f.AddLocalSegmentKnownBits(EvVector3(10, 0, 0), EvVector3(10, 8, 0), 0, 1, b);
  EXPECT_TRUE(Near3(b.max, 10, 1, 0, 1e-6f));
  // Far points just inside the side planes, so each has clear bits.
  const EvVector3 farPts[4] = {EvVector3(20, 7, 4), EvVector3(20, -7, 4), EvVector3(20, -7, -4), EvVector3(20, 7, -4)};
  const int farBits[4] = {0, 0, 0, 0};
  b.Clear();
  EXPECT_FALSE(f.AddCapLines(farPts, farBits, EvVector3(10, 9, 0), 1, -1, b));
  EXPECT_TRUE(f.AddCapLines(farPts, farBits, EvVector3(10, 9, 0), 1, 0, b));
  EXPECT_FLOAT_EQ(b.max.y, 1.0f);
}

TEST_F(OrientedFrustum, BoxViewBounds) {
  const Ref ref{f};
  EvBox vb;
  // A box enclosing the origin covers the whole view.
  const EvOrientedBox around(EvBox(EvVector3(-1, -1, -1), EvVector3(1, 1, 1)), f.origin, EV_MAT3_IDENTITY);
  ASSERT_TRUE(f.GetViewBounds(around, vb));
  EXPECT_EQ(vb.min.y, -1.0f);
  EXPECT_EQ(vb.max.z, 1.0f);
  // Wholly beyond the +side plane: false with cleared bounds.
  const EvVector3 side = ref.World(10, 9, 0);
  const EvBox beyond(EvVector3(side.x - 0.3f, side.y - 0.3f, side.z - 0.3f), EvVector3(side.x + 0.3f, side.y + 0.3f, side.z + 0.3f));
  EXPECT_FALSE(f.GetViewBounds(beyond, vb));
  EXPECT_EQ(vb.min.x, 1e30f);
  EXPECT_EQ(vb.max.y, -1e30f);
  // Random boxes: the bounds hold every visible point and are tight in y and z.
  int tested = 0;
  for (int i = 0; i < 120; ++i) {
    EvMatrix3 axes;
    EvAngles(Hash(i, 1.1f) * 360, Hash(i, 2.2f) * 360, Hash(i, 3.3f) * 360).ToMatrix3(axes);
    const EvVector3 centre = ref.World(4 + Hash(i, 0.7f) * 20, Hash(i, 1.3f) * 20 - 10, Hash(i, 1.9f) * 14 - 7);
    const EvVector3 half(0.5f + Hash(i, 4.1f) * 2, 0.5f + Hash(i, 5.3f) * 2, 0.5f + Hash(i, 6.7f) * 2);
    const EvOrientedBox ob(EvBox(Neg(half), half), centre, axes);
    const bool visible = f.GetViewBounds(ob, vb);
    EvBox sampled;
    sampled.Clear();
    const int n = 24;
    for (int a = 0; a <= n; ++a)
      for (int b = 0; b <= n; ++b)
        for (int c = 0; c <= n; ++c) {
          const EvVector3 l((2.0f * a / n - 1) * half.x, (2.0f * b / n - 1) * half.y, (2.0f * c / n - 1) * half.z);
          EvVector3 w;
          EvVector3_MulMatrix3(w, l, axes);
          EvVector3 p;
          if (Project(f, EvVector3(w.x + centre.x, w.y + centre.y, w.z + centre.z), p)) sampled.AddPoint(p);
        }
    if (sampled.min.x > sampled.max.x) continue;  // nothing visible in the samples
    ASSERT_TRUE(visible) << i;
    ++tested;
    ExpectContains(vb, sampled.min, "min", i);
    ExpectContains(vb, sampled.max, "max", i);
    EXPECT_NEAR(vb.min.y, sampled.min.y, 0.1f) << i;
    EXPECT_NEAR(vb.max.y, sampled.max.y, 0.1f) << i;
    EXPECT_NEAR(vb.min.z, sampled.min.z, 0.1f) << i;
    EXPECT_NEAR(vb.max.z, sampled.max.z, 0.1f) << i;
  }
  EXPECT_GT(tested, 40);
}

TEST_F(OrientedFrustum, SphereAndFrustumViewBounds) {
  const Ref ref{f};
  EvBox vb;
  ASSERT_TRUE(f.GetViewBounds(EvSphere(ref.World(12, 1, 1), 1.0f), vb));
  EXPECT_TRUE(Near3(vb.min, 0, -1, -1, 0));
  EXPECT_TRUE(Near3(vb.max, 20, 1, 1, 0));
  EXPECT_FALSE(f.GetViewBounds(EvSphere(ref.World(10, 12, 0), 1.0f), vb));
  int tested = 0;
  for (int i = 0; i < 80; ++i) {
    const EvOrientedFrustum g =
        Make(ref.World(Hash(i, 0.7f) * 30 - 4, Hash(i, 1.3f) * 24 - 12, Hash(i, 1.9f) * 16 - 8),
             EvAngles(Hash(i, 1.1f) * 360, Hash(i, 2.2f) * 360, Hash(i, 3.3f) * 360),
             Hash(i, 4.4f) * 2, 4 + Hash(i, 5.5f) * 8, 1 + Hash(i, 6.6f) * 3, 1 + Hash(i, 7.7f) * 3);
    const bool visible = f.GetViewBounds(g, vb);
    const Ref gr{g};
    EvBox sampled;
    sampled.Clear();
    const int n = 20;
    for (int a = 0; a <= n; ++a)
      for (int b = 0; b <= n; ++b)
        for (int c = 0; c <= n; ++c) {
          EvVector3 p;
          if (Project(f, gr.Sample((double)a / n, (double)b / n, (double)c / n), p)) sampled.AddPoint(p);
        }
    if (sampled.min.x > sampled.max.x) continue;
    ASSERT_TRUE(visible) << i;
    ++tested;
    ExpectContains(vb, sampled.min, "min", i);
    ExpectContains(vb, sampled.max, "max", i);
  }
  EXPECT_GT(tested, 20);
}

TEST_F(OrientedFrustum, ClippedViewBoundsHoldTheClippedPart) {
  const Ref ref{f};
  int tested = 0;
  for (int i = 0; i < 80; ++i) {
    const EvOrientedFrustum g =
        Make(ref.World(Hash(i, 0.7f) * 30 - 4, Hash(i, 1.3f) * 24 - 12, Hash(i, 1.9f) * 16 - 8),
             EvAngles(Hash(i, 1.1f) * 360, Hash(i, 2.2f) * 360, Hash(i, 3.3f) * 360),
             Hash(i, 4.4f) * 2, 6 + Hash(i, 5.5f) * 8, 1 + Hash(i, 6.6f) * 3, 1 + Hash(i, 7.7f) * 3);
    const Ref gr{g};
    EvMatrix3 axes;
    EvAngles(Hash(i, 8.1f) * 360, Hash(i, 9.2f) * 360, 0).ToMatrix3(axes);
    const EvVector3 half(1 + Hash(i, 4.1f) * 3, 1 + Hash(i, 5.3f) * 3, 1 + Hash(i, 6.7f) * 3);
    const EvOrientedBox clip(EvBox(Neg(half), half), gr.Sample(0.5, 0.5, 0.5), axes);
    EvBox vb;
    const bool visible = f.GetClippedViewBounds(g, clip, vb);
    EvBox sampled;
    sampled.Clear();
    const int n = 24;
    for (int a = 0; a <= n; ++a)
      for (int b = 0; b <= n; ++b)
        for (int c = 0; c <= n; ++c) {
          const EvVector3 w = gr.Sample((double)a / n, (double)b / n, (double)c / n);
          const EvVector3 rel(w.x - clip.centre.x, w.y - clip.centre.y, w.z - clip.centre.z);
          bool in = true;
          for (int k = 0; k < 3; ++k)
            in = in && std::fabs(rel.x * axes.row[k].x + rel.y * axes.row[k].y + rel.z * axes.row[k].z) <= half[k];
          EvVector3 p;
          if (in && Project(f, w, p)) sampled.AddPoint(p);
        }
    if (sampled.min.x > sampled.max.x) continue;
    ASSERT_TRUE(visible) << i;
    ++tested;
    ExpectContains(vb, sampled.min, "min", i);
    ExpectContains(vb, sampled.max, "max", i);
  }
  EXPECT_GT(tested, 20);
}

TEST_F(OrientedFrustum, RaysClippedToABox) {
  const Ref ref{f};
  // A box across the far part of the view: the rays leave through its far face.
  const EvOrientedBox box(EvBox(EvVector3(-1, -30, -30), EvVector3(1, 30, 30)), ref.World(10, 0, 0), f.axis);
  float fractions[4];
  int bits[4];
  f.ClipRaysToBox(box, fractions, bits);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(fractions[i], 11.0f / 20.0f, 1e-5f) << i;
    EXPECT_EQ(bits[i], 2) << "the +x face of the box";
  }
  // Never below (dNear + 1) / dFar.
  const EvOrientedBox close(EvBox(EvVector3(-1, -30, -30), EvVector3(1, 30, 30)), ref.World(0.5f, 0, 0), f.axis);
  f.ClipRaysToBox(close, fractions, bits);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(fractions[i], 3.0f / 20.0f);
  float s1, s2;
  const EvBox unit(EvVector3(-1, -1, -1), EvVector3(1, 1, 1));
  EXPECT_FALSE(f.RayRangeInBox(unit, EvVector3(-5, 0, 0), EvVector3(1, 0, 0), s1, s2));
  EXPECT_FLOAT_EQ(s1, 4.0f);
  EXPECT_FLOAT_EQ(s2, 6.0f);
  EXPECT_TRUE(f.RayRangeInBox(unit, EvVector3(0, 0, 0), EvVector3(0, 2, 0), s1, s2));
  EXPECT_FLOAT_EQ(s1, -0.5f);
  EXPECT_FLOAT_EQ(s2, 0.5f);
}

TEST_F(OrientedFrustum, CornerEdgesClippedToAFrustum) {
  EvOrientedFrustum g = Make(EvVector3(0, 0, 0), EvAngles(0, 0, 0), 1, 10, 5, 5);
  // In g's own coordinates (identity frame) the local and other corners agree.
  const EvVector3 corners[2] = {EvVector3(5, -20, 0), EvVector3(5, 20, 0)};
  EvVector3 a, b;
  int fa, fb;
  ASSERT_TRUE(g.ClipCornerEdge(corners, corners, 0, 1, a, b, fa, fb, g));
  EXPECT_TRUE(Near3(a, 5, -2.5f, 0, 1e-5f));
  EXPECT_TRUE(Near3(b, 5, 2.5f, 0, 1e-5f));
  EXPECT_EQ(fa, 1);  // the -side face
  EXPECT_EQ(fb, 0);  // the +side face
  const EvVector3 miss[2] = {EvVector3(5, 20, 0), EvVector3(5, 30, 0)};
  EXPECT_FALSE(g.ClipCornerEdge(miss, miss, 0, 1, a, b, fa, fb, g));
  const EvVector3 within[2] = {EvVector3(5, 0, 0), EvVector3(6, 1, 1)};
  ASSERT_TRUE(g.ClipCornerEdge(within, within, 0, 1, a, b, fa, fb, g));
  EXPECT_EQ(fa, -1);
  EXPECT_EQ(fb, -1);
}

}  // namespace
