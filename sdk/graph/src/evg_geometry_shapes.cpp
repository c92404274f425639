// Positions, normals, texture co-ordinates and triangle order of every shape.
#include "evg_geometry_shapes.h"

#include <cmath>

namespace ev_graph {
namespace shapes {
namespace {

void Tri(uint16_t*& ib, int32_t base, int32_t a, int32_t b, int32_t c) {
  *ib++ = static_cast<uint16_t>(base + a);
  *ib++ = static_cast<uint16_t>(base + b);
  *ib++ = static_cast<uint16_t>(base + c);
}

}  // namespace

void Quad(Sink& s, int32_t base, uint16_t* ib, float w, float h) { Trapezoid(s, base, ib, w, w, h); }

void Trapezoid(Sink& s, int32_t base, uint16_t* ib, float t, float b, float h) {
  s.Vertex(base + 0, -b / 2, -h / 2, 0, 0, 0, 1, 0, 0);
  s.Vertex(base + 1, b / 2, -h / 2, 0, 0, 0, 1, 1, 0);
  s.Vertex(base + 2, t / 2, h / 2, 0, 0, 0, 1, 1, 1);
  s.Vertex(base + 3, -t / 2, h / 2, 0, 0, 0, 1, 0, 1);
  Tri(ib, base, 0, 1, 2);
  Tri(ib, base, 0, 2, 3);
}

void Box(Sink& s, int32_t base, uint16_t* ib, float sx, float sy, float sz) {
  const float x0 = -sx / 2, x1 = sx / 2, y0 = -sy / 2, y1 = sy / 2, z0 = -sz / 2, z1 = sz / 2;
  struct Face {
    float n[3];
    float p[4][3];
    float uv[4][2];
  };
  const Face faces[6] = {
      {{0, 0, 1}, {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
      {{0, 0, -1}, {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}}, {{1, 0}, {0, 0}, {0, 1}, {1, 1}}},
      {{0, 1, 0}, {{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}}, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}},
      {{0, -1, 0}, {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
      {{-1, 0, 0}, {{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
      {{1, 0, 0}, {{x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}}, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}},
  };
  for (int32_t f = 0; f < 6; ++f)
    for (int32_t k = 0; k < 4; ++k)
      s.Vertex(base + 4 * f + k, faces[f].p[k][0], faces[f].p[k][1], faces[f].p[k][2], faces[f].n[0], faces[f].n[1],
               faces[f].n[2], faces[f].uv[k][0], faces[f].uv[k][1]);
  static const uint8_t kTris[12][3] = {{0, 1, 2},   {0, 2, 3},   {4, 6, 5},    {4, 7, 6},    {8, 10, 9},   {8, 11, 10},
                                       {12, 13, 14}, {12, 14, 15}, {16, 17, 18}, {16, 18, 19}, {20, 22, 21}, {20, 23, 22}};
  for (const auto& t : kTris) Tri(ib, base, t[0], t[1], t[2]);
}

void Disc(Sink& s, int32_t base, uint16_t* ib, int32_t n, float r, float a, float b, float z) {
  s.Vertex(base, 0, 0, z, 0, 0, 1, 0.5f, 0.5f);
  const float step = (b - a) * kDegToRad / static_cast<float>(n);
  for (int32_t i = 1; i <= n + 1; ++i) {
    const float theta = a * kDegToRad + static_cast<float>(i - 1) * step;
    const float c = std::cos(theta), sn = std::sin(theta);
    s.Vertex(base + i, r * c, r * sn, z, 0, 0, 1, (c + 1) / 2, (sn + 1) / 2);
  }
  for (int32_t j = 1; j <= n; ++j) Tri(ib, base, 0, j, j + 1);
}

void Tube(Sink& s, int32_t base, uint16_t* ib, int32_t n, float a, float b, float rb, float rt, float h, int32_t mode,
          float zShift) {
  const float step = (b - a) * kDegToRad / static_cast<float>(n);
  const float c = rb > rt ? rb : rt;
  for (int32_t i = 0; i <= n; ++i) {
    const float theta = a * kDegToRad + static_cast<float>(i) * step;
    const float ct = std::cos(theta), st = std::sin(theta);
    const float xb = rb * ct, yb = rb * st, xt = rt * ct, yt = rt * st;
    float ub, vb, ut, vt;
    if (mode == 2) {
      ub = (xb + c) * 0.5f / c;
      vb = (yb + c) * 0.5f / c;
      ut = (xt + c) * 0.5f / c;
      vt = (yt + c) * 0.5f / c;
    } else {
      ub = ut = static_cast<float>(i) / static_cast<float>(n);
      vb = 1.0f;
      vt = 0.0f;
    }
    s.Vertex(base + 2 * i, xb, yb, -h / 2 + zShift, ct, st, 0, ub, vb);
    s.Vertex(base + 2 * i + 1, xt, yt, h / 2 + zShift, ct, st, 0, ut, vt);
  }
  for (int32_t i = 0; i < n; ++i) {
    Tri(ib, base, 2 * i, 2 * i + 2, 2 * i + 1);
    Tri(ib, base, 2 * i + 1, 2 * i + 2, 2 * i + 3);
  }
}

void Sphere(Sink& s, int32_t base, uint16_t* ib, int32_t n, int32_t st, float r, float l0, float l1, float g0,
            float g1, int32_t mode) {
  const float dl = (l1 - l0) * kDegToRad / static_cast<float>(st);
  const float dg = (g1 - g0) * kDegToRad / static_cast<float>(n);
  for (int32_t i = 0; i <= st; ++i) {
    const float phi = l0 * kDegToRad + static_cast<float>(i) * dl;
    for (int32_t j = 0; j <= n; ++j) {
      const float lambda = g0 * kDegToRad + static_cast<float>(j) * dg;
      const float x = r * std::cos(phi) * std::cos(lambda), y = r * std::cos(phi) * std::sin(lambda),
                  z = r * std::sin(phi);
      const float len = std::sqrt(x * x + y * y + z * z);
      float nx = 1, ny = 0, nz = 0;
      if (len > 0) nx = x / len, ny = y / len, nz = z / len;
      float u, v;
      if (mode == 2) {
        u = (x + r) * 0.5f / r;
        v = (y + r) * 0.5f / r;
      } else {
        u = static_cast<float>(j) / static_cast<float>(n);
        v = static_cast<float>(i) / static_cast<float>(st);
      }
      s.Vertex(base + i * (n + 1) + j, x, y, z, nx, ny, nz, u, v);
    }
  }
  for (int32_t i = 0; i < st; ++i)
    for (int32_t j = 0; j < n; ++j) {
      const int32_t p = i * (n + 1) + j;
      Tri(ib, base, p, p + 1, p + n + 1);
      Tri(ib, base, p + 1, p + n + 2, p + n + 1);
    }
}

void Torus(Sink& s, int32_t base, uint16_t* ib, int32_t n, int32_t st, float ri, float ro, float a0, float a1,
           float b0, float b1) {
  const float R = (ri + ro) / 2, q = (ro - ri) / 2;
  const float da = (a1 - a0) * kDegToRad / static_cast<float>(st);
  const float db = (b1 - b0) * kDegToRad / static_cast<float>(n);
  for (int32_t t = 0; t < st; ++t) {
    const float alpha = a0 * kDegToRad + static_cast<float>(t) * da;
    const float angles[2] = {alpha, alpha + da};
    const int32_t first = 2 * t * (n + 1);
    for (int32_t k = 0; k <= n; ++k) {
      const float psi = b0 * kDegToRad + static_cast<float>(k) * db;
      const float cp = std::cos(psi), sp = std::sin(psi);
      for (int32_t e = 0; e < 2; ++e) {
        const float ca = std::cos(angles[e]), sa = std::sin(angles[e]);
        s.Vertex(base + first + 2 * k + e, (R + q * cp) * ca, (R + q * cp) * sa, q * sp, cp * ca, cp * sa, sp,
                 static_cast<float>(t + e) / static_cast<float>(st), static_cast<float>(k) / static_cast<float>(n));
      }
    }
    uint16_t* out = ib + 6 * t * n;
    for (int32_t k = 0; k < n; ++k) {
      const int32_t w = first + 2 * k;
      Tri(out, base, w, w + 1, w + 2);
      Tri(out, base, w + 1, w + 3, w + 2);
    }
  }
}

void Grid(Sink& s, uint16_t* ib, float w, float h, int32_t c, int32_t r) {
  for (int32_t j = 0; j <= r; ++j)
    for (int32_t k = 0; k <= c; ++k) {
      const float fu = static_cast<float>(k) / static_cast<float>(c), fv = static_cast<float>(j) / static_cast<float>(r);
      s.Vertex(j * (c + 1) + k, static_cast<float>(k) * w / static_cast<float>(c) - w / 2,
               static_cast<float>(j) * h / static_cast<float>(r) - h / 2, 0, 0, 0, 1, fu, fv);
    }
  for (int32_t j = 0; j < r; ++j)
    for (int32_t k = 0; k < c; ++k) {
      const int32_t p = j * (c + 1) + k;
      Tri(ib, 0, p, p + 1, p + c + 1);
      Tri(ib, 0, p, p + c + 1, p + c + 2);
    }
}

void Strip(Sink& s, uint16_t* ib, int32_t n, float w, float h) {
  const float fn = static_cast<float>(n);
  for (int32_t q = 0; q < n; ++q) {
    const float l = -w / 2 + static_cast<float>(q) * w / fn, r = -w / 2 + static_cast<float>(q + 1) * w / fn;
    const float u0 = static_cast<float>(q) / fn, u1 = static_cast<float>(q + 1) / fn;
    s.Vertex(4 * q + 0, l, -h / 2, 0, 0, 0, 1, u0, 0);
    s.Vertex(4 * q + 1, r, -h / 2, 0, 0, 0, 1, u1, 0);
    s.Vertex(4 * q + 2, r, h / 2, 0, 0, 0, 1, u1, 1);
    s.Vertex(4 * q + 3, l, h / 2, 0, 0, 0, 1, u0, 1);
    Tri(ib, 0, 4 * q, 4 * q + 1, 4 * q + 2);
    Tri(ib, 0, 4 * q, 4 * q + 2, 4 * q + 3);
  }
}

}  // namespace shapes
}  // namespace ev_graph
