// Pseudo-random numbers, CRC-32 and a few small triangle and vector helpers
// shared by game code and the maths library.
#pragma once

#include <cstddef>
#include <cstdint>

struct EvVector3;
struct EvMatrix4;

// ---- random numbers -------------------------------------------------------
// One linear congruential step: seed = seed * 214013 + 2531011, output bits 16-30.

void EvSRand(uint32_t seed);
int EvRand();
// Note the argument order: the upper bound first. A value in [min, max).
int EvRandRange(int max, int min);

class EvRandom {
 public:
  EvRandom() : m_seed(19790213u) {}
  explicit EvRandom(uint32_t seed) : m_seed(seed) {}

  void SetSeed(uint32_t seed) { m_seed = seed; }
  uint32_t GetSeed() const { return m_seed; }

  int Next() {
    m_seed = m_seed * 214013u + 2531011u;
    return static_cast<int>((m_seed >> 16) & 0x7FFFu);
  }
  // Callers pass a positive n.
  int NextBelow(int n) { return Next() % n; }
  // Here the lower bound comes first.
  int Range(int min, int max) { return min == max ? min : min + Next() % (max - min); }
  float NextUnit() { return static_cast<float>(Next()) / 32768.0f; }
  float NextSigned() { return static_cast<float>(Next()) / 16384.0f - 1.0f; }
  // The maths library's name for NextUnit.
  float NextFloat() { return NextUnit(); }

 private:
  uint32_t m_seed;
};

// The maths library knows the generator object by this name.
typedef EvRandom EvRandomGen;

// ---- CRC-32 (reflected, polynomial 0xEDB88320, as zlib) -------------------

uint32_t EvCrc32(const void* data, size_t length);

class EvCrc32Stream {
 public:
  EvCrc32Stream() : m_state(0xFFFFFFFFu) {}
  void Start() { m_state = 0xFFFFFFFFu; }
  void AddByte(uint8_t byte);
  void Add(const void* data, size_t length);
  // Complements the state and returns it.
  uint32_t Finish() {
    m_state = ~m_state;
    return m_state;
  }

 private:
  uint32_t m_state;
};

// ---- 16 compass directions ------------------------------------------------
// Direction i points at (sin(i*pi/8), cos(i*pi/8)): 0 is +Y, 4 is +X. The four
// thresholds are the cosines of the sector edges pi/16, 3pi/16, 5pi/16, 7pi/16.

struct EvDirection16Table {
  float sinValue[16];
  float cosValue[16];
  float threshold[4];
  bool ready;
};
extern EvDirection16Table g_evDirection16;

void EvMath_InitDirectionTable();

// ---- small helpers on three-float vectors ---------------------------------

float EvTriArea2D(const float* a, const float* b, const float* c);
float EvTriArea2DTwice(const float* a, const float* b, const float* c);
// The triangle as nine floats: three points of x, y, z.
float EvTriArea2D(const float* tri9);
float EvTriArea2DTwice(const float* tri9);

void EvVec3Negate(float* v);
float EvVec3Dot(const float* a, const float* b);
void EvVec3Copy(float* dst, const float* src);
void EvMat3Copy(float* dst9, const float* src9);
void EvMat3FromRows(float* dst9, const float* row0, const float* row1, const float* row2);

// 0.5 * ((c - a) . (b - a))
float EvTriHalfEdgeProduct(const float* a, const float* b, const float* c);
float EvTriHalfEdgeProduct(const float* tri9);
// (b - a) x (c - a), not normalised.
void EvTriNormal(float* out, const float* a, const float* b, const float* c);
// Angle in degrees between the triangle's normal and +Z; 0 for a degenerate one.
float EvTriSlope(const float* a, const float* b, const float* c);

// The eight corners of a box of half extents h, transformed as points by m.
void EvBoxCorners(const EvVector3& halfExtents, const EvMatrix4& m, EvVector3* out8);
