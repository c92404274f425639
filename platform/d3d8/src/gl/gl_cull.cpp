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
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define EVD3D_CULL_AVX 1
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
// A draw whose vertices spread over more screen than this per triangle is
// made of large triangles (or is sparse): its triangles are not tested.
constexpr float kCullAreaPerTriangle = 16.0f;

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
  const bool pos = area >= -3.0f * bound, neg = area <= 3.0f * bound;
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

#ifdef EVD3D_CULL_AVX
#pragma GCC push_options
#pragma GCC target("avx")
// Four indices from `s` to `d` in one move.
inline void Copy4(const uint16_t* s, uint16_t* d) {
  uint64_t v;
  std::memcpy(&v, s, 8);
  std::memcpy(d, &v, 8);
}
inline void Copy4(const uint32_t* s, uint32_t* d) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
}

// The four-triangle test below, eight triangles at a time. The operations are
// the same ones in the same order (no fused multiply-add), and rounding to a
// whole number is exact either way, so the two give the same kept triangles.
// Starts at triangle 0; the index past the last one it tested is returned and
// the kept count goes to *keptOut.
template <class I>
UINT KeepTrianglesAvx(const I* __restrict in, UINT count, UINT lo, const float* __restrict xy, float e,
                      I* __restrict out, UINT* keptOut) {
  UINT kept = 0, t = 0;
  const __m256 ve = _mm256_set1_ps(e), one = _mm256_set1_ps(1.0f), zero = _mm256_setzero_ps();
  const __m256 limit = _mm256_set1_ps(kCullMaxCoord), e2x = _mm256_set1_ps(2.0f * e);
  const __m256 ee = _mm256_set1_ps(2.0f * e * e), all = _mm256_cmp_ps(zero, zero, _CMP_EQ_OQ);
  // Where vertex 0's point would be, so that an index addresses its point
  // directly.
  const uintptr_t base = uintptr_t(xy) - 8 * uintptr_t(lo);
  auto at2 = [&](I index) { return reinterpret_cast<const __m64*>(base + 8 * uintptr_t(index)); };
  auto pair = [&](I a, I b) { return _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), at2(a)), at2(b)); };
  // Corner k of the eight triangles at `q` as x and y vectors, in triangle order.
  auto corner = [&](const I* q, int k, __m256* x, __m256* y) {
    const __m256 a = _mm256_insertf128_ps(_mm256_castps128_ps256(pair(q[k], q[3 + k])), pair(q[12 + k], q[15 + k]), 1);
    const __m256 b = _mm256_insertf128_ps(_mm256_castps128_ps256(pair(q[6 + k], q[9 + k])), pair(q[18 + k], q[21 + k]), 1);
    *x = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
    *y = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
  };
  auto inside = [&](__m256 a, __m256 b, __m256 c, __m256 bound, __m256 nbound) {
    return _mm256_or_ps(_mm256_cmp_ps(_mm256_min_ps(_mm256_min_ps(a, b), c), nbound, _CMP_GE_OQ),
                        _mm256_cmp_ps(_mm256_max_ps(_mm256_max_ps(a, b), c), bound, _CMP_LE_OQ));
  };
  for (; t + 24 <= count; t += 24) {
    __m256 x0, y0, x1, y1, x2, y2;
    const I* q = in + t;
    corner(q, 0, &x0, &y0);
    corner(q, 1, &x1, &y1);
    corner(q, 2, &x2, &y2);
    const __m256 minx = _mm256_min_ps(_mm256_min_ps(x0, x1), x2), maxx = _mm256_max_ps(_mm256_max_ps(x0, x1), x2);
    const __m256 miny = _mm256_min_ps(_mm256_min_ps(y0, y1), y2), maxy = _mm256_max_ps(_mm256_max_ps(y0, y1), y2);
    const __m256 near = _mm256_and_ps(_mm256_cmp_ps(maxx, limit, _CMP_LT_OQ), _mm256_cmp_ps(maxy, limit, _CMP_LT_OQ));
    const __m256 cx0 = _mm256_ceil_ps(_mm256_sub_ps(_mm256_and_ps(minx, near), ve));
    const __m256 cy0 = _mm256_ceil_ps(_mm256_sub_ps(_mm256_and_ps(miny, near), ve));
    const __m256 nx = _mm256_sub_ps(_mm256_floor_ps(_mm256_add_ps(_mm256_and_ps(maxx, near), ve)), cx0);
    const __m256 ny = _mm256_sub_ps(_mm256_floor_ps(_mm256_add_ps(_mm256_and_ps(maxy, near), ve)), cy0);
    const __m256 empty = _mm256_or_ps(_mm256_cmp_ps(nx, zero, _CMP_LT_OQ), _mm256_cmp_ps(ny, zero, _CMP_LT_OQ));
    const __m256 big = _mm256_or_ps(_mm256_cmp_ps(nx, one, _CMP_GT_OQ), _mm256_cmp_ps(ny, one, _CMP_GT_OQ));
    const __m256 wx = _mm256_cmp_ps(nx, one, _CMP_GE_OQ), wy = _mm256_cmp_ps(ny, one, _CMP_GE_OQ);
    const __m256 bound =
        _mm256_add_ps(_mm256_mul_ps(e2x, _mm256_add_ps(_mm256_add_ps(nx, ny), _mm256_add_ps(one, one))), ee);
    const __m256 nbound = _mm256_sub_ps(zero, bound);
    x0 = _mm256_sub_ps(x0, cx0), x1 = _mm256_sub_ps(x1, cx0), x2 = _mm256_sub_ps(x2, cx0);
    y0 = _mm256_sub_ps(y0, cy0), y1 = _mm256_sub_ps(y1, cy0), y2 = _mm256_sub_ps(y2, cy0);
    const __m256 ax = _mm256_sub_ps(x1, x0), ay = _mm256_sub_ps(y1, y0);
    const __m256 bx = _mm256_sub_ps(x2, x1), by = _mm256_sub_ps(y2, y1);
    const __m256 cx = _mm256_sub_ps(x0, x2), cy = _mm256_sub_ps(y0, y2);
    const __m256 r0 = _mm256_sub_ps(_mm256_mul_ps(ay, x0), _mm256_mul_ps(ax, y0));
    const __m256 r1 = _mm256_sub_ps(_mm256_mul_ps(by, x1), _mm256_mul_ps(bx, y1));
    const __m256 r2 = _mm256_sub_ps(_mm256_mul_ps(cy, x2), _mm256_mul_ps(cx, y2));
    const __m256 s0 = _mm256_sub_ps(r0, ay), s1 = _mm256_sub_ps(r1, by), s2 = _mm256_sub_ps(r2, cy);
    __m256 cover = inside(r0, r1, r2, bound, nbound);
    cover = _mm256_or_ps(cover, _mm256_and_ps(wx, inside(s0, s1, s2, bound, nbound)));
    const __m256 w2 = _mm256_and_ps(
        wy, inside(_mm256_add_ps(r0, ax), _mm256_add_ps(r1, bx), _mm256_add_ps(r2, cx), bound, nbound));
    const __m256 w3 =
        _mm256_and_ps(_mm256_and_ps(wx, wy), inside(_mm256_add_ps(s0, ax), _mm256_add_ps(s1, bx),
                                                    _mm256_add_ps(s2, cx), bound, nbound));
    cover = _mm256_or_ps(cover, _mm256_or_ps(w2, w3));
    int kmask = _mm256_movemask_ps(
        _mm256_or_ps(_mm256_andnot_ps(near, all), _mm256_andnot_ps(empty, _mm256_andnot_ps(big, cover))));
    const int bmask = _mm256_movemask_ps(_mm256_and_ps(near, _mm256_andnot_ps(empty, big)));
    if (bmask != 0) {
      // The larger triangles take the general test (MayCoverCentre) lane by
      // lane, its operations in its order, so its answers.
      const __m256 many = _mm256_cmp_ps(_mm256_mul_ps(_mm256_add_ps(nx, one), _mm256_add_ps(ny, one)),
                                        _mm256_set1_ps(float(kCullMaxCentres)), _CMP_GT_OQ);
      const __m256 gb = _mm256_add_ps(
          _mm256_mul_ps(e2x, _mm256_add_ps(_mm256_add_ps(_mm256_sub_ps(maxx, minx), _mm256_sub_ps(maxy, miny)), e2x)),
          ee);
      const __m256 ngb = _mm256_sub_ps(zero, gb);
      const __m256 area = _mm256_add_ps(_mm256_add_ps(r0, r1), r2);
      const __m256 pos = _mm256_cmp_ps(area, _mm256_mul_ps(_mm256_set1_ps(-3.0f), gb), _CMP_GE_OQ);
      const __m256 neg = _mm256_cmp_ps(area, _mm256_mul_ps(_mm256_set1_ps(3.0f), gb), _CMP_LE_OQ);
      // The widest and tallest box of candidates among the lanes tested.
      alignas(32) float wide[8], tall[8];
      _mm256_store_ps(wide, nx);
      _mm256_store_ps(tall, ny);
      const int tested = bmask & ~_mm256_movemask_ps(many);
      float most = 0.0f, mostTall = 0.0f;
      for (int k = 0; k < 8; ++k)
        if ((tested >> k) & 1) most = wide[k] > most ? wide[k] : most, mostTall = tall[k] > mostTall ? tall[k] : mostTall;
      __m256 hit = many;
      __m256 q0 = r0, q1 = r1, q2 = r2;
      for (float j = 0.0f; j <= mostTall; j += 1.0f) {
        __m256 e0 = q0, e1 = q1, e2 = q2;
        const __m256 row = _mm256_cmp_ps(_mm256_set1_ps(j), ny, _CMP_LE_OQ);
        for (float i = 0.0f; i <= most; i += 1.0f) {
          const __m256 in = _mm256_and_ps(row, _mm256_cmp_ps(_mm256_set1_ps(i), nx, _CMP_LE_OQ));
          const __m256 p = _mm256_and_ps(
              pos, _mm256_and_ps(_mm256_cmp_ps(e0, ngb, _CMP_GE_OQ),
                                 _mm256_and_ps(_mm256_cmp_ps(e1, ngb, _CMP_GE_OQ), _mm256_cmp_ps(e2, ngb, _CMP_GE_OQ))));
          const __m256 m = _mm256_and_ps(
              neg, _mm256_and_ps(_mm256_cmp_ps(e0, gb, _CMP_LE_OQ),
                                 _mm256_and_ps(_mm256_cmp_ps(e1, gb, _CMP_LE_OQ), _mm256_cmp_ps(e2, gb, _CMP_LE_OQ))));
          hit = _mm256_or_ps(hit, _mm256_and_ps(in, _mm256_or_ps(p, m)));
          e0 = _mm256_sub_ps(e0, ay), e1 = _mm256_sub_ps(e1, by), e2 = _mm256_sub_ps(e2, cy);
        }
        q0 = _mm256_add_ps(q0, ax), q1 = _mm256_add_ps(q1, bx), q2 = _mm256_add_ps(q2, cx);
      }
      kmask |= bmask & _mm256_movemask_ps(hit);
    }
    {
      // As in the four-triangle loop: written where the next kept one goes.
      // Short of the last triangle, each is copied with the index after it
      // in one move, which the next write covers; the moves stay within the
      // indices read and the output's room for them.
      if (t + 25 <= count) {
        for (int k = 0; k < 8; ++k) {
          Copy4(q + 3 * k, out + kept);
          kept += 3u & (0u - ((unsigned(kmask) >> k) & 1u));
        }
        continue;
      }
      for (int k = 0; k < 8; ++k) {
        const I* s = q + 3 * k;
        I* o = out + kept;
        o[0] = s[0], o[1] = s[1], o[2] = s[2];
        kept += 3u & (0u - ((unsigned(kmask) >> k) & 1u));
      }
    }
  }
  *keptOut = kept;
  return t;
}
// What the vertex pass finds besides the points: the largest |x|, |y|, |z|,
// |ndc x| and |ndc y|, the smallest w, and the points' box, over the
// vertices that project.
struct VertexBounds {
  float px, py, pz, nx, ny, w, lowx, lowy, highx, highy;
};

// The vertex pass eight vertices at a time: the four-at-a-time pass's
// operations in the same order, so the same points and bounds.
VertexBounds ProjectAvx(const uint8_t* v, UINT n, UINT stride, const float* m, float hw, float hh, float ox,
                        float oy, float far, float* xy) {
  const __m256 m0 = _mm256_set1_ps(m[0]), m1 = _mm256_set1_ps(m[1]), m3 = _mm256_set1_ps(m[3]);
  const __m256 m4 = _mm256_set1_ps(m[4]), m5 = _mm256_set1_ps(m[5]), m7 = _mm256_set1_ps(m[7]);
  const __m256 m8 = _mm256_set1_ps(m[8]), m9 = _mm256_set1_ps(m[9]), m11 = _mm256_set1_ps(m[11]);
  const __m256 m12 = _mm256_set1_ps(m[12]), m13 = _mm256_set1_ps(m[13]), m15 = _mm256_set1_ps(m[15]);
  const __m256 sx = _mm256_set1_ps(hw), sy = _mm256_set1_ps(-hh), tx = _mm256_set1_ps(ox), ty = _mm256_set1_ps(oy);
  const __m256 sign = _mm256_set1_ps(-0.0f), limit = _mm256_set1_ps(kCullMaxCoord), tiny = _mm256_set1_ps(1e-6f);
  const __m256 farxy = _mm256_set1_ps(far), huge = _mm256_set1_ps(3e38f), nhuge = _mm256_set1_ps(-3e38f);
  __m256 maxx = _mm256_setzero_ps(), maxy = maxx, maxz = maxx, maxnx = maxx, maxny = maxx, minw = huge;
  __m256 lowx = huge, lowy = huge, highx = nhuge, highy = nhuge;
  auto load = [&](UINT i) {
    const uint8_t* p = v + size_t(i < n ? i : n - 1) * stride;
    const __m128 xy2 = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p));
    return _mm_movelh_ps(xy2, _mm_load_ss(reinterpret_cast<const float*>(p + 8)));
  };
  // x, y and z of the four vertices at i, one lane each.
  auto four = [&](UINT i, __m128* px, __m128* py, __m128* pz) {
    const __m128 a = load(i), b = load(i + 1), c = load(i + 2), d4 = load(i + 3);
    const __m128 ab = _mm_unpacklo_ps(a, b), cd = _mm_unpacklo_ps(c, d4);
    *px = _mm_movelh_ps(ab, cd), *py = _mm_movehl_ps(cd, ab);
    *pz = _mm_movelh_ps(_mm_unpackhi_ps(a, b), _mm_unpackhi_ps(c, d4));
  };
  auto join = [&](__m128 lo4, __m128 hi4) { return _mm256_insertf128_ps(_mm256_castps128_ps256(lo4), hi4, 1); };
  for (UINT i = 0; i < n; i += 8) {
    __m128 ax, ay, az, bx, by, bz;
    four(i, &ax, &ay, &az);
    four(i + 4, &bx, &by, &bz);
    const __m256 px = join(ax, bx), py = join(ay, by), pz = join(az, bz);
    const __m256 cx = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(px, m0), _mm256_mul_ps(py, m4)),
                                    _mm256_add_ps(_mm256_mul_ps(pz, m8), m12));
    const __m256 cy = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(px, m1), _mm256_mul_ps(py, m5)),
                                    _mm256_add_ps(_mm256_mul_ps(pz, m9), m13));
    const __m256 w = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(px, m3), _mm256_mul_ps(py, m7)),
                                   _mm256_add_ps(_mm256_mul_ps(pz, m11), m15));
    const __m256 nx = _mm256_div_ps(cx, w), ny = _mm256_div_ps(cy, w);
    const __m256 qx = _mm256_add_ps(_mm256_mul_ps(nx, sx), tx), qy = _mm256_add_ps(_mm256_mul_ps(ny, sy), ty);
    const __m256 ok = _mm256_and_ps(
        _mm256_cmp_ps(w, tiny, _CMP_GT_OQ),
        _mm256_and_ps(_mm256_cmp_ps(_mm256_andnot_ps(sign, qx), limit, _CMP_LT_OQ),
                      _mm256_cmp_ps(_mm256_andnot_ps(sign, qy), limit, _CMP_LT_OQ)));
    const __m256 ox8 = _mm256_or_ps(_mm256_and_ps(ok, qx), _mm256_andnot_ps(ok, farxy));
    const __m256 oy8 = _mm256_or_ps(_mm256_and_ps(ok, qy), _mm256_andnot_ps(ok, farxy));
    const __m256 lo8 = _mm256_unpacklo_ps(ox8, oy8), hi8 = _mm256_unpackhi_ps(ox8, oy8);
    _mm256_storeu_ps(xy + 2 * size_t(i), _mm256_permute2f128_ps(lo8, hi8, 0x20));
    _mm256_storeu_ps(xy + 2 * size_t(i) + 8, _mm256_permute2f128_ps(lo8, hi8, 0x31));
    maxx = _mm256_max_ps(maxx, _mm256_and_ps(ok, _mm256_andnot_ps(sign, px)));
    maxy = _mm256_max_ps(maxy, _mm256_and_ps(ok, _mm256_andnot_ps(sign, py)));
    maxz = _mm256_max_ps(maxz, _mm256_and_ps(ok, _mm256_andnot_ps(sign, pz)));
    maxnx = _mm256_max_ps(maxnx, _mm256_and_ps(ok, _mm256_andnot_ps(sign, nx)));
    maxny = _mm256_max_ps(maxny, _mm256_and_ps(ok, _mm256_andnot_ps(sign, ny)));
    minw = _mm256_min_ps(minw, _mm256_or_ps(_mm256_and_ps(ok, w), _mm256_andnot_ps(ok, huge)));
    lowx = _mm256_min_ps(lowx, _mm256_or_ps(_mm256_and_ps(ok, qx), _mm256_andnot_ps(ok, huge)));
    lowy = _mm256_min_ps(lowy, _mm256_or_ps(_mm256_and_ps(ok, qy), _mm256_andnot_ps(ok, huge)));
    highx = _mm256_max_ps(highx, _mm256_or_ps(_mm256_and_ps(ok, qx), _mm256_andnot_ps(ok, nhuge)));
    highy = _mm256_max_ps(highy, _mm256_or_ps(_mm256_and_ps(ok, qy), _mm256_andnot_ps(ok, nhuge)));
  }
  // Largest and smallest lane; neither depends on the order.
  auto most = [&](__m256 x8) {
    __m128 x = _mm_max_ps(_mm256_castps256_ps128(x8), _mm256_extractf128_ps(x8, 1));
    x = _mm_max_ps(x, _mm_shuffle_ps(x, x, _MM_SHUFFLE(1, 0, 3, 2)));
    return _mm_cvtss_f32(_mm_max_ss(x, _mm_shuffle_ps(x, x, _MM_SHUFFLE(2, 3, 0, 1))));
  };
  auto least = [&](__m256 x8) {
    __m128 x = _mm_min_ps(_mm256_castps256_ps128(x8), _mm256_extractf128_ps(x8, 1));
    x = _mm_min_ps(x, _mm_shuffle_ps(x, x, _MM_SHUFFLE(1, 0, 3, 2)));
    return _mm_cvtss_f32(_mm_min_ss(x, _mm_shuffle_ps(x, x, _MM_SHUFFLE(2, 3, 0, 1))));
  };
  return {most(maxx), most(maxy), most(maxz), most(maxnx), most(maxny),
          least(minw), least(lowx), least(lowy), most(highx), most(highy)};
}
#pragma GCC pop_options
#endif

// The triangles of `in` that may cover a pixel centre, to `out`; `xy` holds
// the screen point of vertex lo + i at xy[2i], xy[2i + 1]. `avx`: eight at a
// time where the processor can.
template <class I>
UINT KeepTriangles(const I* __restrict in, UINT count, UINT lo, const float* __restrict xy, float e,
                   I* __restrict out, bool avx) {
  UINT kept = 0, t = 0;
#ifdef EVD3D_CULL_AVX
  if (avx) t = KeepTrianglesAvx(in, count, lo, xy, e, out, &kept);
#else
  (void)avx;
#endif
  auto keep = [&](UINT at) {
    out[kept] = in[at];
    out[kept + 1] = in[at + 1];
    out[kept + 2] = in[at + 2];
    kept += 3;
  };
  auto test = [&](UINT at) {
    const float* a = xy + 2 * (UINT(in[at]) - lo);
    const float* b = xy + 2 * (UINT(in[at + 1]) - lo);
    const float* c = xy + 2 * (UINT(in[at + 2]) - lo);
    return MayCoverCentre(a[0], a[1], b[0], b[1], c[0], c[1], e);
  };
#ifdef __SSE2__
  // Four triangles at a time, each against its first 2 x 2 candidate
  // centres; larger ones go through the general test.
  const __m128 ve = _mm_set1_ps(e), one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
  const __m128 limit = _mm_set1_ps(kCullMaxCoord), e2x = _mm_set1_ps(2.0f * e), ee = _mm_set1_ps(2.0f * e * e);
  auto floor4 = [&](__m128 v) {
    const __m128 f = _mm_cvtepi32_ps(_mm_cvttps_epi32(v));
    return _mm_sub_ps(f, _mm_and_ps(_mm_cmpgt_ps(f, v), one));
  };
  auto ceil4 = [&](__m128 v) {
    const __m128 f = _mm_cvtepi32_ps(_mm_cvttps_epi32(v));
    return _mm_add_ps(f, _mm_and_ps(_mm_cmplt_ps(f, v), one));
  };
  // Corner k of the four triangles at `at` as x and y vectors.
  const size_t base = lo;
  auto at2 = [&](I index) { return reinterpret_cast<const __m64*>(xy + 2 * (size_t(index) - base)); };
  auto corner = [&](const I* q, int k, __m128* x, __m128* y) {
    __m128 p01 = _mm_setzero_ps(), p23 = _mm_setzero_ps();
    p01 = _mm_loadh_pi(_mm_loadl_pi(p01, at2(q[k])), at2(q[3 + k]));
    p23 = _mm_loadh_pi(_mm_loadl_pi(p23, at2(q[6 + k])), at2(q[9 + k]));
    *x = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0));
    *y = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1));
  };
  auto inside = [&](__m128 a, __m128 b, __m128 c, __m128 bound, __m128 nbound) {
    // Inside for either winding, within the bound.
    return _mm_or_ps(_mm_cmpge_ps(_mm_min_ps(_mm_min_ps(a, b), c), nbound),
                     _mm_cmple_ps(_mm_max_ps(_mm_max_ps(a, b), c), bound));
  };
  for (; t + 12 <= count; t += 12) {
    __m128 x0, y0, x1, y1, x2, y2;
    const I* q = in + t;
    corner(q, 0, &x0, &y0);
    corner(q, 1, &x1, &y1);
    corner(q, 2, &x2, &y2);
    const __m128 minx = _mm_min_ps(_mm_min_ps(x0, x1), x2), maxx = _mm_max_ps(_mm_max_ps(x0, x1), x2);
    const __m128 miny = _mm_min_ps(_mm_min_ps(y0, y1), y2), maxy = _mm_max_ps(_mm_max_ps(y0, y1), y2);
    // A far corner (or NaN) makes the triangle count as covering.
    const __m128 near = _mm_and_ps(_mm_cmplt_ps(maxx, limit), _mm_cmplt_ps(maxy, limit));
    const __m128 cx0 = ceil4(_mm_sub_ps(_mm_and_ps(minx, near), ve));
    const __m128 cy0 = ceil4(_mm_sub_ps(_mm_and_ps(miny, near), ve));
    const __m128 nx = _mm_sub_ps(floor4(_mm_add_ps(_mm_and_ps(maxx, near), ve)), cx0);
    const __m128 ny = _mm_sub_ps(floor4(_mm_add_ps(_mm_and_ps(maxy, near), ve)), cy0);
    const __m128 empty = _mm_or_ps(_mm_cmplt_ps(nx, zero), _mm_cmplt_ps(ny, zero));
    const __m128 big = _mm_or_ps(_mm_cmpgt_ps(nx, one), _mm_cmpgt_ps(ny, one));
    const __m128 wx = _mm_cmpge_ps(nx, one), wy = _mm_cmpge_ps(ny, one);
    // Every corner lies within one pixel of the candidates' box, so an edge
    // moved by up to e at its ends changes by at most this much there.
    const __m128 bound = _mm_add_ps(_mm_mul_ps(e2x, _mm_add_ps(_mm_add_ps(nx, ny), _mm_add_ps(one, one))), ee);
    const __m128 nbound = _mm_sub_ps(zero, bound);
    x0 = _mm_sub_ps(x0, cx0), x1 = _mm_sub_ps(x1, cx0), x2 = _mm_sub_ps(x2, cx0);
    y0 = _mm_sub_ps(y0, cy0), y1 = _mm_sub_ps(y1, cy0), y2 = _mm_sub_ps(y2, cy0);
    const __m128 ax = _mm_sub_ps(x1, x0), ay = _mm_sub_ps(y1, y0);
    const __m128 bx = _mm_sub_ps(x2, x1), by = _mm_sub_ps(y2, y1);
    const __m128 cx = _mm_sub_ps(x0, x2), cy = _mm_sub_ps(y0, y2);
    // The edge functions at the first candidate; one centre to the right
    // takes the y step off, one down adds the x step.
    const __m128 r0 = _mm_sub_ps(_mm_mul_ps(ay, x0), _mm_mul_ps(ax, y0));
    const __m128 r1 = _mm_sub_ps(_mm_mul_ps(by, x1), _mm_mul_ps(bx, y1));
    const __m128 r2 = _mm_sub_ps(_mm_mul_ps(cy, x2), _mm_mul_ps(cx, y2));
    const __m128 s0 = _mm_sub_ps(r0, ay), s1 = _mm_sub_ps(r1, by), s2 = _mm_sub_ps(r2, cy);
    __m128 cover = inside(r0, r1, r2, bound, nbound);
    cover = _mm_or_ps(cover, _mm_and_ps(wx, inside(s0, s1, s2, bound, nbound)));
    const __m128 w2 = _mm_and_ps(wy, inside(_mm_add_ps(r0, ax), _mm_add_ps(r1, bx), _mm_add_ps(r2, cx), bound, nbound));
    const __m128 w3 = _mm_and_ps(_mm_and_ps(wx, wy),
                                 inside(_mm_add_ps(s0, ax), _mm_add_ps(s1, bx), _mm_add_ps(s2, cx), bound, nbound));
    cover = _mm_or_ps(cover, _mm_or_ps(w2, w3));
    const int kmask = _mm_movemask_ps(_mm_or_ps(_mm_andnot_ps(near, _mm_cmpeq_ps(zero, zero)),
                                                _mm_andnot_ps(empty, _mm_andnot_ps(big, cover))));
    const int bmask = _mm_movemask_ps(_mm_and_ps(near, _mm_andnot_ps(empty, big)));
    if (bmask == 0) {
      // Each triangle written where the next kept one goes, and counted only
      // when kept: no branch on the outcome. The writes stay within the
      // triangles already read, so within the output.
      for (int k = 0; k < 4; ++k) {
        const I* s = q + 3 * k;
        I* o = out + kept;
        o[0] = s[0], o[1] = s[1], o[2] = s[2];
        kept += 3u & (0u - ((unsigned(kmask) >> k) & 1u));
      }
      continue;
    }
    for (int k = 0; k < 4; ++k)
      if (((kmask >> k) & 1) || (((bmask >> k) & 1) && test(t + 3 * k))) keep(t + 3 * k);
  }
#endif
  for (; t + 2 < count; t += 3)
    if (test(t)) keep(t);
  return kept;
}

}  // namespace

bool CpuHasAvx() {
#ifdef EVD3D_CULL_AVX
  static const bool has = __builtin_cpu_supports("avx");
  return has;
#else
  return false;
#endif
}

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

void GlBackend::Transforms(const float** wv, const float** wvp) {
  const uint32_t serial = m_dev->serial(kDirtyTransform);
  if (!m_wvpKnown || m_wvpSerial != serial) {
    WorldViewProjection(m_dev->state(), m_wv, m_wvp);
    m_wvpKnown = true;
    m_wvpSerial = serial;
  }
  *wv = m_wv;
  *wvp = m_wvp;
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
  const float *wv = nullptr, *m = nullptr;
  Transforms(&wv, &m);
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
  // Room for a last group of eight.
  if (m_cullXy.size() < 2 * size_t(n) + 16) m_cullXy.resize(2 * size_t(n) + 16);
  float* xy = m_cullXy.data();
  // Far beyond kCullMaxCoord: a triangle with such a corner counts as covering.
  const float far = 1e30f;
  const uint8_t* v = vertices + size_t(lo) * stride;
  float worst, spread;
#ifdef EVD3D_CULL_AVX
  if (m_cullAvx) {
    const VertexBounds b = ProjectAvx(v, n, stride, m, hw, hh, ox, oy, far, xy);
    spread = b.lowx <= b.highx ? (b.highx - b.lowx) * (b.highy - b.lowy) : 0.0f;
    const float terms = b.px * row[0] + b.py * row[1] + b.pz * row[2] + row[3];
    worst = b.w < 3e38f ? terms * (1.0f + (b.nx > b.ny ? b.nx : b.ny)) / b.w : 0.0f;
  } else
#endif
#ifdef __SSE2__
  {
    // Four vertices at a time, one lane each, with the same operations in the
    // same order as one vertex at a time: the same points and the same bound.
    const __m128 m0 = _mm_set1_ps(m[0]), m1 = _mm_set1_ps(m[1]), m3 = _mm_set1_ps(m[3]);
    const __m128 m4 = _mm_set1_ps(m[4]), m5 = _mm_set1_ps(m[5]), m7 = _mm_set1_ps(m[7]);
    const __m128 m8 = _mm_set1_ps(m[8]), m9 = _mm_set1_ps(m[9]), m11 = _mm_set1_ps(m[11]);
    const __m128 m12 = _mm_set1_ps(m[12]), m13 = _mm_set1_ps(m[13]), m15 = _mm_set1_ps(m[15]);
    const __m128 sx = _mm_set1_ps(hw), sy = _mm_set1_ps(-hh), tx = _mm_set1_ps(ox), ty = _mm_set1_ps(oy);
    const __m128 sign = _mm_set1_ps(-0.0f), limit = _mm_set1_ps(kCullMaxCoord), tiny = _mm_set1_ps(1e-6f);
    const __m128 farxy = _mm_set1_ps(far), huge = _mm_set1_ps(3e38f), nhuge = _mm_set1_ps(-3e38f);
    // The largest |x|, |y|, |z|, |ndc x|, |ndc y| and the smallest w of the
    // vertices bound how far the two transforms may disagree.
    __m128 maxx = _mm_setzero_ps(), maxy = maxx, maxz = maxx, maxnx = maxx, maxny = maxx, minw = huge;
    __m128 lowx = huge, lowy = huge, highx = nhuge, highy = nhuge;
    // A vertex's x, y and z with a zero after them; a last group short of
    // four takes the last vertex again (which changes no bound).
    auto load = [&](UINT i) {
      const uint8_t* p = v + size_t(i < n ? i : n - 1) * stride;
      const __m128 xy = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p));
      return _mm_movelh_ps(xy, _mm_load_ss(reinterpret_cast<const float*>(p + 8)));
    };
    for (UINT i = 0; i < n; i += 4) {
      const __m128 a = load(i), b = load(i + 1), c = load(i + 2), d4 = load(i + 3);
      const __m128 ab = _mm_unpacklo_ps(a, b), cd = _mm_unpacklo_ps(c, d4);
      const __m128 px = _mm_movelh_ps(ab, cd), py = _mm_movehl_ps(cd, ab);
      const __m128 pz = _mm_movelh_ps(_mm_unpackhi_ps(a, b), _mm_unpackhi_ps(c, d4));
      const __m128 cx = _mm_add_ps(_mm_add_ps(_mm_mul_ps(px, m0), _mm_mul_ps(py, m4)), _mm_add_ps(_mm_mul_ps(pz, m8), m12));
      const __m128 cy = _mm_add_ps(_mm_add_ps(_mm_mul_ps(px, m1), _mm_mul_ps(py, m5)), _mm_add_ps(_mm_mul_ps(pz, m9), m13));
      const __m128 w = _mm_add_ps(_mm_add_ps(_mm_mul_ps(px, m3), _mm_mul_ps(py, m7)), _mm_add_ps(_mm_mul_ps(pz, m11), m15));
      const __m128 nx = _mm_div_ps(cx, w), ny = _mm_div_ps(cy, w);
      const __m128 qx = _mm_add_ps(_mm_mul_ps(nx, sx), tx), qy = _mm_add_ps(_mm_mul_ps(ny, sy), ty);
      // At or behind the eye the projection breaks down, and far points are
      // not tested: such a vertex makes its triangles count as covering.
      const __m128 ok = _mm_and_ps(_mm_cmpgt_ps(w, tiny), _mm_and_ps(_mm_cmplt_ps(_mm_andnot_ps(sign, qx), limit),
                                                                     _mm_cmplt_ps(_mm_andnot_ps(sign, qy), limit)));
      const __m128 ox4 = _mm_or_ps(_mm_and_ps(ok, qx), _mm_andnot_ps(ok, farxy));
      const __m128 oy4 = _mm_or_ps(_mm_and_ps(ok, qy), _mm_andnot_ps(ok, farxy));
      _mm_storeu_ps(xy + 2 * size_t(i), _mm_unpacklo_ps(ox4, oy4));
      _mm_storeu_ps(xy + 2 * size_t(i) + 4, _mm_unpackhi_ps(ox4, oy4));
      maxx = _mm_max_ps(maxx, _mm_and_ps(ok, _mm_andnot_ps(sign, px)));
      maxy = _mm_max_ps(maxy, _mm_and_ps(ok, _mm_andnot_ps(sign, py)));
      maxz = _mm_max_ps(maxz, _mm_and_ps(ok, _mm_andnot_ps(sign, pz)));
      maxnx = _mm_max_ps(maxnx, _mm_and_ps(ok, _mm_andnot_ps(sign, nx)));
      maxny = _mm_max_ps(maxny, _mm_and_ps(ok, _mm_andnot_ps(sign, ny)));
      minw = _mm_min_ps(minw, _mm_or_ps(_mm_and_ps(ok, w), _mm_andnot_ps(ok, huge)));
      lowx = _mm_min_ps(lowx, _mm_or_ps(_mm_and_ps(ok, qx), _mm_andnot_ps(ok, huge)));
      lowy = _mm_min_ps(lowy, _mm_or_ps(_mm_and_ps(ok, qy), _mm_andnot_ps(ok, huge)));
      highx = _mm_max_ps(highx, _mm_or_ps(_mm_and_ps(ok, qx), _mm_andnot_ps(ok, nhuge)));
      highy = _mm_max_ps(highy, _mm_or_ps(_mm_and_ps(ok, qy), _mm_andnot_ps(ok, nhuge)));
    }
    auto most = [](__m128 x) {
      x = _mm_max_ps(x, _mm_shuffle_ps(x, x, _MM_SHUFFLE(1, 0, 3, 2)));
      return _mm_cvtss_f32(_mm_max_ss(x, _mm_shuffle_ps(x, x, _MM_SHUFFLE(2, 3, 0, 1))));
    };
    auto least = [](__m128 x) {
      x = _mm_min_ps(x, _mm_shuffle_ps(x, x, _MM_SHUFFLE(1, 0, 3, 2)));
      return _mm_cvtss_f32(_mm_min_ss(x, _mm_shuffle_ps(x, x, _MM_SHUFFLE(2, 3, 0, 1))));
    };
    const float mpx = most(maxx), mpy = most(maxy), mpz = most(maxz), mnx = most(maxnx), mny = most(maxny);
    const float mw = least(minw), qlx = least(lowx), qly = least(lowy), qhx = most(highx), qhy = most(highy);
    spread = qlx <= qhx ? (qhx - qlx) * (qhy - qly) : 0.0f;
    const float terms = mpx * row[0] + mpy * row[1] + mpz * row[2] + row[3];
    worst = mw < 3e38f ? terms * (1.0f + (mnx > mny ? mnx : mny)) / mw : 0.0f;
  }
#else
  worst = 0.0f;
  float lx = 3e38f, ly = 3e38f, hx = -3e38f, hy = -3e38f;
  for (UINT i = 0; i < n; ++i, v += stride) {
    float p[3];
    std::memcpy(p, v, sizeof p);
    const float cx = p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12];
    const float cy = p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13];
    const float cw = p[0] * m[3] + p[1] * m[7] + p[2] * m[11] + m[15];
    float* q = xy + 2 * i;
    if (!(cw > 1e-6f)) {
      q[0] = q[1] = far;
      continue;
    }
    const float iw = 1.0f / cw, nx = cx * iw, ny = cy * iw;
    q[0] = ox + nx * hw;
    q[1] = oy - ny * hh;
    if (!(std::fabs(q[0]) < kCullMaxCoord && std::fabs(q[1]) < kCullMaxCoord)) {
      q[0] = q[1] = far;
      continue;
    }
    const float terms = std::fabs(p[0]) * row[0] + std::fabs(p[1]) * row[1] + std::fabs(p[2]) * row[2] + row[3];
    const float ax = std::fabs(nx), ay = std::fabs(ny);
    const float err = terms * (1.0f + (ax > ay ? ax : ay)) * iw;
    worst = err > worst ? err : worst;
    lx = q[0] < lx ? q[0] : lx, hx = q[0] > hx ? q[0] : hx;
    ly = q[1] < ly ? q[1] : ly, hy = q[1] > hy ? q[1] : hy;
  }
  spread = lx <= hx ? (hx - lx) * (hy - ly) : 0.0f;
#endif
  const float e = kCullRelError * worst * (hw > hh ? hw : hh) + kCullSnapError;
  if (!(e <= kCullMaxError) || spread > kCullAreaPerTriangle * float(d.primCount)) {
    const size_t bytes = size_t(d.vertexCount) * (wide ? 4 : 2);
    std::memcpy(out, indices, bytes);
    return d.vertexCount;
  }
  UINT kept = wide ? KeepTriangles(static_cast<const uint32_t*>(indices), d.vertexCount, lo, xy, e,
                                   static_cast<uint32_t*>(out), m_cullAvx)
                   : KeepTriangles(static_cast<const uint16_t*>(indices), d.vertexCount, lo, xy, e,
                                   static_cast<uint16_t*>(out), m_cullAvx);
  m_trianglesCulled += (d.vertexCount - kept) / 3;
  return kept;
}

}  // namespace evd3d
