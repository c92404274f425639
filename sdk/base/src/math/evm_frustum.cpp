// The view frustum taken from a camera, and the oriented frustum.
#include "base/evm_frustum.h"

#include <cmath>
#include <cstddef>

#include "base/ev_assert.h"
#include "base/ev_camera.h"
#include "base/ev_math.h"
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
