#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <string>

#include "base/core/ev_random.h"
#include "base/math/evm_matrix.h"
#include "base/math/evm_vertex.h"

namespace {

TEST(Random, ProcessStreamKnownValues) {
  EvSRand(19790213u);
  EXPECT_EQ(EvRand(), 8051);
  EvSRand(0);
  EXPECT_EQ(EvRand(), 38);
  EXPECT_EQ(EvRand(), 7719);
}

TEST(Random, RangeHasUpperBoundFirst) {
  EvSRand(5);
  EXPECT_EQ(EvRandRange(5, 5), 5);
  EXPECT_EQ(EvRand(), [] {
    EvRandom r(5);
    return r.Next();
  }()) << "an empty range does not advance the stream";
  for (int i = 0; i < 500; ++i) {
    const int v = EvRandRange(10, 0);
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 9);
  }
}

TEST(Random, GeneratorObject) {
  EvRandom r;
  EXPECT_EQ(r.GetSeed(), 19790213u);
  EXPECT_EQ(r.Next(), 8051);
  EvRandom a(77), b(77);
  const int n = b.Next();
  EXPECT_FLOAT_EQ(a.NextUnit(), n / 32768.0f);
  const int m = b.Next();
  EXPECT_FLOAT_EQ(a.NextSigned(), m / 16384.0f - 1.0f);
  EXPECT_EQ(a.NextBelow(7), b.Next() % 7);
  EXPECT_EQ(a.Range(3, 3), 3);
  EXPECT_EQ(a.Range(10, 20), 10 + b.Next() % 10);
  EvRandomGen g;
  g.SetSeed(123);
  for (int i = 0; i < 1000; ++i) {
    const float f = g.NextFloat();
    EXPECT_GE(f, 0.0f);
    EXPECT_LT(f, 1.0f);
  }
}

TEST(Crc32, StandardCheckValue) {
  EXPECT_EQ(EvCrc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(EvCrc32("", 0), 0u);
}

TEST(Crc32, MatchesZlibAndTheIncrementalForm) {
  std::string data;
  for (int i = 0; i < 3000; ++i) data.push_back(static_cast<char>((i * 131) ^ (i >> 3)));
  const uint32_t want = static_cast<uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
  EXPECT_EQ(EvCrc32(data.data(), data.size()), want);
  EvCrc32Stream s;
  s.Add(data.data(), 1000);
  for (int i = 1000; i < 1010; ++i) s.AddByte(static_cast<uint8_t>(data[i]));
  s.Add(data.data() + 1010, data.size() - 1010);
  EXPECT_EQ(s.Finish(), want);
}

TEST(SmallHelpers, TriangleAreasAndProducts) {
  const float a[3] = {0, 0, 0}, b[3] = {4, 0, 0}, c[3] = {0, 3, 0};
  EXPECT_FLOAT_EQ(EvTriArea2D(a, b, c), 6.0f);
  EXPECT_FLOAT_EQ(EvTriArea2DTwice(a, b, c), 12.0f);
  EXPECT_FLOAT_EQ(EvTriArea2D(a, c, b), -6.0f);
  const float tri[9] = {0, 0, 0, 4, 0, 0, 0, 3, 0};
  EXPECT_FLOAT_EQ(EvTriArea2D(tri), 6.0f);
  EXPECT_FLOAT_EQ(EvTriArea2DTwice(tri), 12.0f);
  const float p[3] = {1, 1, 0}, q[3] = {3, 1, 0}, r[3] = {2, 4, 0};
  EXPECT_FLOAT_EQ(EvTriHalfEdgeProduct(p, q, r), 0.5f * (1 * 2 + 3 * 0));
  float n[3];
  EvTriNormal(n, a, b, c);
  EXPECT_FLOAT_EQ(n[0], 0.0f);
  EXPECT_FLOAT_EQ(n[1], 0.0f);
  EXPECT_FLOAT_EQ(n[2], 12.0f);
  float v[3] = {1, -2, 3};
  EvVec3Negate(v);
  EXPECT_FLOAT_EQ(v[1], 2.0f);
  EXPECT_FLOAT_EQ(EvVec3Dot(v, p), -1.0f + 2.0f);
}

TEST(SmallHelpers, TriangleSlope) {
  const float a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
  EXPECT_NEAR(EvTriSlope(a, b, c), 0.0f, 1e-4f);    // counter-clockwise from above
  EXPECT_NEAR(EvTriSlope(a, c, b), 180.0f, 1e-3f);  // turned over
  const float d[3] = {0, 0, 1};
  EXPECT_NEAR(EvTriSlope(a, b, d), 90.0f, 1e-3f);   // a wall
  EXPECT_EQ(EvTriSlope(a, b, b), 0.0f);             // degenerate
}

TEST(SmallHelpers, BoxCornersInOrder) {
  EvMatrix4 m;
  m.SetIdentity();
  m.m[12] = 10.0f;
  EvVector3 out[8];
  EvBoxCorners(EvVector3(1, 2, 3), m, out);
  const float want[8][3] = {{-1, -2, -3}, {1, -2, -3}, {1, -2, 3}, {-1, -2, 3},
                            {-1, 2, -3},  {1, 2, -3},  {1, 2, 3},  {-1, 2, 3}};
  for (int k = 0; k < 8; ++k) {
    EXPECT_FLOAT_EQ(out[k].x, want[k][0] + 10.0f) << k;
    EXPECT_FLOAT_EQ(out[k].y, want[k][1]) << k;
    EXPECT_FLOAT_EQ(out[k].z, want[k][2]) << k;
  }
}

}  // namespace
