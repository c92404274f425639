#include "base/core/ev_random.h"

#include <cmath>

#include "base/math/evm_matrix.h"
#include "base/math/evm_vertex.h"

namespace {

uint32_t g_randSeed = 19790213u;

struct Crc32Table {
  uint32_t entry[256];
  Crc32Table() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entry[i] = c;
    }
  }
};
const Crc32Table g_crcTable;

inline uint32_t CrcStep(uint32_t state, uint8_t byte) {
  return g_crcTable.entry[(state ^ byte) & 0xFFu] ^ (state >> 8);
}

}  // namespace

void EvSRand(uint32_t seed) { g_randSeed = seed; }

int EvRand() {
  g_randSeed = g_randSeed * 214013u + 2531011u;
  return static_cast<int>((g_randSeed >> 16) & 0x7FFFu);
}

int EvRandRange(int max, int min) {
  if (max == min) return min;
  return min + EvRand() % (max - min);
}

uint32_t EvCrc32(const void* data, size_t length) {
  EvCrc32Stream crc;
  crc.Add(data, length);
  return crc.Finish();
}

void EvCrc32Stream::AddByte(uint8_t byte) { m_state = CrcStep(m_state, byte); }

void EvCrc32Stream::Add(const void* data, size_t length) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint32_t s = m_state;
  for (size_t i = 0; i < length; ++i) s = CrcStep(s, p[i]);
  m_state = s;
}

EvDirection16Table g_evDirection16;

void EvMath_InitDirectionTable() {
  // The angles are accumulated in float steps, as the table always was.
  const float step = 3.1415927f * 0.125f;
  float angle = 0.0f;
  for (int i = 0; i < 16; ++i) {
    g_evDirection16.sinValue[i] = static_cast<float>(std::sin(static_cast<double>(angle)));
    g_evDirection16.cosValue[i] = static_cast<float>(std::cos(static_cast<double>(angle)));
    angle += step;
  }
  angle = 3.1415927f / 16.0f;
  for (int i = 0; i < 4; ++i) {
    g_evDirection16.threshold[i] = static_cast<float>(std::cos(static_cast<double>(angle)));
    angle += step;
  }
  g_evDirection16.ready = true;
}

float EvTriArea2DTwice(const float* a, const float* b, const float* c) {
  return (b[1] - c[1]) * a[0] + (c[1] - a[1]) * b[0] + (a[1] - b[1]) * c[0];
}

float EvTriArea2D(const float* a, const float* b, const float* c) {
  return EvTriArea2DTwice(a, b, c) * 0.5f;
}

float EvTriArea2D(const float* tri9) { return EvTriArea2D(tri9, tri9 + 3, tri9 + 6); }

float EvTriArea2DTwice(const float* tri9) { return EvTriArea2DTwice(tri9, tri9 + 3, tri9 + 6); }

void EvVec3Negate(float* v) {
  v[0] = -v[0];
  v[1] = -v[1];
  v[2] = -v[2];
}

float EvVec3Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void EvVec3Copy(float* dst, const float* src) {
  dst[0] = src[0];
  dst[1] = src[1];
  dst[2] = src[2];
}

void EvMat3Copy(float* dst9, const float* src9) {
  for (int i = 0; i < 9; ++i) dst9[i] = src9[i];
}

void EvMat3FromRows(float* dst9, const float* row0, const float* row1, const float* row2) {
  EvVec3Copy(dst9, row0);
  EvVec3Copy(dst9 + 3, row1);
  EvVec3Copy(dst9 + 6, row2);
}

float EvTriHalfEdgeProduct(const float* a, const float* b, const float* c) {
  const float ca[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  const float ba[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  return 0.5f * EvVec3Dot(ca, ba);
}

float EvTriHalfEdgeProduct(const float* tri9) {
  return EvTriHalfEdgeProduct(tri9, tri9 + 3, tri9 + 6);
}

void EvTriNormal(float* out, const float* a, const float* b, const float* c) {
  const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  out[0] = u[1] * v[2] - u[2] * v[1];
  out[1] = u[2] * v[0] - u[0] * v[2];
  out[2] = u[0] * v[1] - u[1] * v[0];
}

float EvTriSlope(const float* a, const float* b, const float* c) {
  float n[3];
  EvTriNormal(n, a, b, c);
  const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (length == 0.0f) return 0.0f;
  const float cosine = n[2] / length;
  float angle;
  if (cosine <= -1.0f)
    angle = 3.1415927f;
  else if (cosine >= 1.0f)
    angle = 0.0f;
  else
    angle = std::acos(cosine);
  return angle * 57.2958f;
}

void EvBoxCorners(const EvVector3& h, const EvMatrix4& m, EvVector3* out8) {
  for (int k = 0; k < 8; ++k) {
    EvVector3 p;
    p.x = (k == 0 || k == 3 || k == 4 || k == 7) ? -h.x : h.x;
    p.y = k < 4 ? -h.y : h.y;
    p.z = (k == 0 || k == 1 || k == 4 || k == 5) ? -h.z : h.z;
    EvVector3_Transform(out8[k], p, m);
  }
}
