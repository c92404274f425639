// Triangles that cover no pixel centre, left out of indexed triangle lists
// before GL sees them. A software rasteriser pays its whole per-triangle
// set-up for such a triangle and then draws nothing; a crowd of small,
// distant meshes is made mostly of them. A triangle is left out only when
// every pixel centre near it lies outside one of its edges by more than the
// most the rasteriser's own transform, rounding and sub-pixel snapping can
// move that edge, so the picture is the same to the bit.
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <xmmintrin.h>
#endif

#include "gl/gl_backend.h"

namespace evd3d {

namespace {

// Worst relative difference between this transform and the rasteriser's
// (both single precision over the same matrix): sixteen units in the last
// place of the largest term.
constexpr float kCullRelError = 1.0f / 1048576.0f;
// Worst absolute difference in pixels from snapping to the rasteriser's
// sub-pixel grid and the viewport transform's rounding, with room to spare.
constexpr float kCullSnapError = 1.0f / 128.0f;
// Past this, the edges are too uncertain for the test to leave anything out.
constexpr float kCullMaxError = 1.0f / 8.0f;
// Screen coordinates beyond this are left to GL (rounding grows with them).
constexpr float kCullMaxCoord = 16384.0f;
// Larger triangles (more candidate pixel centres) are kept without a test.
constexpr int kCullMaxCentres = 6;

inline int FloorToInt(float v) {
  int i = int(v);
  return float(i) > v ? i - 1 : i;
}

inline int CeilToInt(float v) {
  int i = int(v);
  return float(i) < v ? i + 1 : i;
}

inline float Min3(float a, float b, float c) {
  float m = a < b ? a : b;
  return m < c ? m : c;
}

inline float Max3(float a, float b, float c) {
  float m = a > b ? a : b;
  return m > c ? m : c;
}

// Whether a triangle of screen points (pixel centres on integers) may cover
// a pixel centre when each point may lie up to `e` pixels off in x and y.
// Points too far out to test (the caller puts NaN and unprojectable points
// there too) count as covering.
inline bool MayCoverCentre(float x0, float y0, float x1, float y1, float x2, float y2, float e) {
  const float minx = Min3(x0, x1, x2), maxx = Max3(x0, x1, x2);
  const float miny = Min3(y0, y1, y2), maxy = Max3(y0, y1, y2);
  if (!(maxx < kCullMaxCoord && maxy < kCullMaxCoord)) return true;
  const int cx0 = CeilToInt(minx - e), cx1 = FloorToInt(maxx + e);
  const int cy0 = CeilToInt(miny - e), cy1 = FloorToInt(maxy + e);
  const int nx = cx1 - cx0, ny = cy1 - cy0;
  if (nx < 0 || ny < 0) return false;
  if ((nx + 1) * (ny + 1) > kCullMaxCentres) return true;
  // Relative to the first candidate centre, so the edge terms stay small.
  const float bx = float(cx0), by = float(cy0);
  x0 -= bx, x1 -= bx, x2 -= bx;
  y0 -= by, y1 -= by, y2 -= by;
  // Moving the end points of an edge by up to e in x and y changes its edge
  // function at a point of the box by at most this much.
  const float bound = 2.0f * e * ((maxx - minx) + (maxy - miny) + 2.0f * e) + 2.0f * e * e;
  const float ax = x1 - x0, ay = y1 - y0, bxv = x2 - x1, byv = y2 - y1, cxv = x0 - x2, cyv = y0 - y2;
  // The edge functions at the first candidate; one centre to the right
  // takes the y step off, one down adds the x step.
  float r0 = ay * x0 - ax * y0, r1 = byv * x1 - bxv * y1, r2 = cyv * x2 - cxv * y2;
  // Their sum is twice the area: far from zero, only the winding of its
  // sign can cover a centre; near it, either can.
  const float area = r0 + r1 + r2;
  const bool pos = area > -3.0f * bound, neg = area < 3.0f * bound;
  for (int j = 0; j <= ny; ++j) {
    float e0 = r0, e1 = r1, e2 = r2;
    for (int i = 0; i <= nx; ++i) {
      if (pos && e0 >= -bound && e1 >= -bound && e2 >= -bound) return true;
      if (neg && e0 <= bound && e1 <= bound && e2 <= bound) return true;
      e0 -= ay, e1 -= byv, e2 -= cyv;
    }
    r0 += ax, r1 += bxv, r2 += cxv;
  }
  return false;
}

// The screen points of a draw's vertices and, per vertex, the first and last
// centre column and row within e of it (ceil(x - e), floor(x + e)); a far
// vertex has a range wider than any tested triangle.
struct CullPoints {
  const float* x;
  const float* y;
  const int* x0;
  const int* x1;
  const int* y0;
  const int* y1;
};

constexpr int kCullFarRange = 1 << 28;

inline int Min3i(int a, int b, int c) {
  int m = a < b ? a : b;
  return m < c ? m : c;
}

inline int Max3i(int a, int b, int c) {
  int m = a > b ? a : b;
  return m > c ? m : c;
}

// MayCoverCentre for corners a, b, c of `pt`, with the centre ranges known.
inline bool TriangleMayCover(const CullPoints& pt, UINT a, UINT b, UINT c, float e) {
  const int cx0 = Min3i(pt.x0[a], pt.x0[b], pt.x0[c]), cx1 = Max3i(pt.x1[a], pt.x1[b], pt.x1[c]);
  const int cy0 = Min3i(pt.y0[a], pt.y0[b], pt.y0[c]), cy1 = Max3i(pt.y1[a], pt.y1[b], pt.y1[c]);
  const int nx = cx1 - cx0, ny = cy1 - cy0;
  if (nx < 0 || ny < 0) return false;
  if (nx > 1 || ny > 1) return MayCoverCentre(pt.x[a], pt.y[a], pt.x[b], pt.y[b], pt.x[c], pt.y[c], e);
#ifdef __SSE2__
  // Up to 2 x 2 candidate centres, tested at once. Every corner lies within
  // one pixel of the candidates' box, so an edge moved by up to e at its
  // ends changes by at most this much there.
  const float bound = 2.0f * e * float(nx + ny + 2) + 2.0f * e * e;
  const float bx = float(cx0), by = float(cy0);
  const float x0 = pt.x[a] - bx, y0 = pt.y[a] - by, x1 = pt.x[b] - bx, y1 = pt.y[b] - by;
  const float x2 = pt.x[c] - bx, y2 = pt.y[c] - by;
  const float ax = x1 - x0, ay = y1 - y0, bxv = x2 - x1, byv = y2 - y1, cxv = x0 - x2, cyv = y0 - y2;
  const float r0 = ay * x0 - ax * y0, r1 = byv * x1 - bxv * y1, r2 = cyv * x2 - cxv * y2;
  const __m128 dx = _mm_setr_ps(0.0f, 1.0f, 0.0f, 1.0f), dy = _mm_setr_ps(0.0f, 0.0f, 1.0f, 1.0f);
  const __m128 e0 = _mm_add_ps(_mm_sub_ps(_mm_set1_ps(r0), _mm_mul_ps(_mm_set1_ps(ay), dx)),
                               _mm_mul_ps(_mm_set1_ps(ax), dy));
  const __m128 e1 = _mm_add_ps(_mm_sub_ps(_mm_set1_ps(r1), _mm_mul_ps(_mm_set1_ps(byv), dx)),
                               _mm_mul_ps(_mm_set1_ps(bxv), dy));
  const __m128 e2 = _mm_add_ps(_mm_sub_ps(_mm_set1_ps(r2), _mm_mul_ps(_mm_set1_ps(cyv), dx)),
                               _mm_mul_ps(_mm_set1_ps(cxv), dy));
  const __m128 b4 = _mm_set1_ps(bound);
  // Inside for either winding, within the bound.
  const __m128 in = _mm_or_ps(_mm_cmpge_ps(_mm_min_ps(_mm_min_ps(e0, e1), e2), _mm_sub_ps(_mm_setzero_ps(), b4)),
                              _mm_cmple_ps(_mm_max_ps(_mm_max_ps(e0, e1), e2), b4));
  // Lanes of centres past the last column or row do not count.
  static const int kLanes[2][2] = {{0x1, 0x3}, {0x5, 0xF}};
  return (_mm_movemask_ps(in) & kLanes[ny][nx]) != 0;
#else
  return MayCoverCentre(pt.x[a], pt.y[a], pt.x[b], pt.y[b], pt.x[c], pt.y[c], e);
#endif
}

template <class I>
UINT KeepTriangles(const I* in, UINT count, UINT lo, const CullPoints& pt, float e, I* out) {
  UINT kept = 0;
  for (UINT t = 0; t + 2 < count; t += 3) {
    const I i0 = in[t], i1 = in[t + 1], i2 = in[t + 2];
    if (!TriangleMayCover(pt, UINT(i0) - lo, UINT(i1) - lo, UINT(i2) - lo, e)) continue;
    out[kept] = i0;
    out[kept + 1] = i1;
    out[kept + 2] = i2;
    kept += 3;
  }
  return kept;
}

}  // namespace

void WorldViewProjection(const State& st, float wv[16], float wvp[16]) {
  const D3DMATRIX& w = st.transform[kWorld];
  const D3DMATRIX& v = st.transform[kView];
  const D3DMATRIX& pr = st.transform[kProjection];
  for (int i = 0; i < 16; ++i) wv[i] = wvp[i] = 0.0f;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) wv[i * 4 + j] += w.m[i][k] * v.m[k][j];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) wvp[i * 4 + j] += wv[i * 4 + k] * pr.m[k][j];
}

bool GlBackend::CullsTriangles(const DrawArgs& d) const {
  const State& st = m_dev->state();
  if (m_drawAllTriangles || !d.indexed || d.type != D3DPT_TRIANGLELIST) return false;
  if ((st.fvf & D3DFVF_POSITION_MASK) != D3DFVF_XYZ || st.rs[D3DRS_FILLMODE] != D3DFILL_SOLID) return false;
  // Worth it for meshes, and only when the vertices to transform are not
  // many more than the triangles' corners.
  if (d.primCount < kCullMinTriangles || d.highIndex < d.lowIndex) return false;
  return uint64_t(d.highIndex - d.lowIndex) + 1 <= 2ull * d.vertexCount;
}

UINT GlBackend::CullTriangles(const DrawArgs& d, const uint8_t* vertices, UINT stride, const void* indices,
                              bool wide, void* out) {
  const State& st = m_dev->state();
  const UINT lo = d.lowIndex, n = d.highIndex - d.lowIndex + 1;
  float wv[16], m[16];
  WorldViewProjection(st, wv, m);
  const D3DVIEWPORT8& vp = st.viewport;
  const float hw = 0.5f * float(vp.Width), hh = 0.5f * float(vp.Height);
  const float ox = float(vp.X) + hw, oy = float(vp.Y) + hh;
  // The largest magnitude per row of the matrix bounds the terms of every
  // clip coordinate of a vertex.
  float row[4];
  for (int i = 0; i < 4; ++i) {
    float r = 0.0f;
    for (int j = 0; j < 4; ++j) {
      if (j == 2) continue;  // depth does not move a pixel
      float a = std::fabs(m[i * 4 + j]);
      r = a > r ? a : r;
    }
    row[i] = r;
  }
  if (m_cullX.size() < n) {
    m_cullX.resize(n);
    m_cullY.resize(n);
    m_cullRange.resize(4 * size_t(n));
  }
  float* sx = m_cullX.data();
  float* sy = m_cullY.data();
  // Far beyond kCullMaxCoord: a triangle with such a corner counts as covering.
  const float far = 1e30f;
  float worst = 0.0f;
  const uint8_t* v = vertices + size_t(lo) * stride;
  for (UINT i = 0; i < n; ++i, v += stride) {
    float p[3];
    std::memcpy(p, v, sizeof p);
    const float cx = p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12];
    const float cy = p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13];
    const float cw = p[0] * m[3] + p[1] * m[7] + p[2] * m[11] + m[15];
    // At or behind the eye the projection breaks down: such a vertex makes
    // its triangles count as covering.
    if (!(cw > 1e-6f)) {
      sx[i] = sy[i] = far;
      continue;
    }
    const float iw = 1.0f / cw, nx = cx * iw, ny = cy * iw;
    sx[i] = ox + nx * hw;
    sy[i] = oy - ny * hh;
    if (!(std::fabs(sx[i]) < kCullMaxCoord && std::fabs(sy[i]) < kCullMaxCoord)) {
      sx[i] = sy[i] = far;
      continue;
    }
    // How far both transforms may disagree at this vertex, in pixels.
    const float terms = std::fabs(p[0]) * row[0] + std::fabs(p[1]) * row[1] + std::fabs(p[2]) * row[2] + row[3];
    const float ax = std::fabs(nx), ay = std::fabs(ny);
    const float span = 1.0f + (ax > ay ? ax : ay);
    const float err = terms * span * iw;
    worst = err > worst ? err : worst;
  }
  const float e = kCullRelError * worst * (hw > hh ? hw : hh) + kCullSnapError;
  if (!(e <= kCullMaxError)) {
    const size_t bytes = size_t(d.vertexCount) * (wide ? 4 : 2);
    std::memcpy(out, indices, bytes);
    return d.vertexCount;
  }
  int* rx0 = m_cullRange.data();
  int* rx1 = rx0 + n;
  int* ry0 = rx1 + n;
  int* ry1 = ry0 + n;
  for (UINT i = 0; i < n; ++i) {
    if (sx[i] == far) {
      rx0[i] = ry0[i] = -kCullFarRange;
      rx1[i] = ry1[i] = kCullFarRange;
      continue;
    }
    rx0[i] = CeilToInt(sx[i] - e), rx1[i] = FloorToInt(sx[i] + e);
    ry0[i] = CeilToInt(sy[i] - e), ry1[i] = FloorToInt(sy[i] + e);
  }
  const CullPoints pt{sx, sy, rx0, rx1, ry0, ry1};
  UINT kept = wide ? KeepTriangles(static_cast<const uint32_t*>(indices), d.vertexCount, lo, pt, e,
                                   static_cast<uint32_t*>(out))
                   : KeepTriangles(static_cast<const uint16_t*>(indices), d.vertexCount, lo, pt, e,
                                   static_cast<uint16_t*>(out));
  m_trianglesCulled += (d.vertexCount - kept) / 3;
  return kept;
}

}  // namespace evd3d
