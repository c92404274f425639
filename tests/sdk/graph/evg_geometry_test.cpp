// The shape generator and mesh records: vertex sizes, hand-counted vertices
// and indices, exact positions, normals and texture co-ordinates, outward
// winding of every shape, refusal of short buffers, conversion between
// formats; and mesh buffers in system memory: layouts, grids, strips,
// gradients, edits, copies and bad counts.
#include "graph/evg_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using ev_graph::EvgGeometry;
using ev_graph::EvgMesh;
using ev_graph::EvgMeshBuffer;
using ev_graph::EvgVertexLayout;
using ev_graph::EvgVertexSize;

namespace {

struct V3 {
  double x, y, z;
};
V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Len(V3 a) { return std::sqrt(Dot(a, a)); }

V3 Pos(const EvgMesh* m, int i) {
  float p[3];
  EXPECT_TRUE(m->GetPosition(i, p));
  return {p[0], p[1], p[2]};
}
V3 Normal(const EvgMesh* m, int i) {
  float p[3];
  EXPECT_TRUE(m->GetNormal(i, p));
  return {p[0], p[1], p[2]};
}

struct MeshFree {
  void operator()(EvgMesh* m) const { EvgMesh::Free(m); }
};
using MeshPtr = std::unique_ptr<EvgMesh, MeshFree>;

// Position, normal, colour and one texture set.
constexpr uint32_t kFull = 0x1D;

TEST(VertexSize, AddsTheElementsOfACode) {
  const struct {
    uint32_t code;
    int32_t size;
  } cases[] = {
      {0x19, 24}, {0x15, 32}, {0x1D, 36}, {0x31, 20}, {0, 0}, {0x02, 16}, {0x81, 44}, {0x0A, 20},
  };
  for (const auto& c : cases) EXPECT_EQ(EvgVertexSize(c.code), c.size) << std::hex << c.code;
}

TEST(Geometry, SetDetailPicksTheDivisionsOfALevel) {
  const struct {
    int32_t level, n;
  } cases[] = {{0, 10}, {1, 15}, {2, 30}, {3, 20}, {-1, 20}};
  for (const auto& c : cases) {
    EvgGeometry g;
    g.SetDetail(c.level);
    EXPECT_EQ(g.GetSlices(), c.n);
    EXPECT_EQ(g.GetStacks(), c.n);
  }
}

TEST(Geometry, AQuadHasItsCornersTextureAndTwoTriangles) {
  EvgGeometry g;
  MeshPtr m(g.CreateQuadMesh(0x19, 2.0f, 1.0f, 0xFFFFFFFFu));
  ASSERT_TRUE(m);
  ASSERT_EQ(m->vertexCount, 4);
  ASSERT_EQ(m->indexCount, 6);
  const float want[4][5] = {{-1, -0.5f, 0, 0, 0}, {1, -0.5f, 0, 1, 0}, {1, 0.5f, 0, 1, 1}, {-1, 0.5f, 0, 0, 1}};
  for (int i = 0; i < 4; ++i) {
    V3 p = Pos(m.get(), i);
    EXPECT_FLOAT_EQ(p.x, want[i][0]);
    EXPECT_FLOAT_EQ(p.y, want[i][1]);
    EXPECT_FLOAT_EQ(p.z, want[i][2]);
    float u, v;
    ASSERT_TRUE(m->GetTexCoord(i, 0, &u, &v));
    EXPECT_EQ(u, want[i][3]);
    EXPECT_EQ(v, want[i][4]);
    EXPECT_EQ(m->GetDiffuse(i), 0xFFFFFFFFu);
  }
  const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(m->GetIndex(i), idx[i]);
}

TEST(Geometry, AFullCircleStartsAndEndsAtNinetyDegrees) {
  EvgGeometry g;
  MeshPtr m(g.CreateCircleMesh(kFull, 3.0f, 0xFF00FF00u));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->vertexCount, 22);
  EXPECT_EQ(m->indexCount, 60);
  V3 first = Pos(m.get(), 1), last = Pos(m.get(), 21);
  EXPECT_NEAR(first.x, 0.0, 1e-5);
  EXPECT_NEAR(first.y, 3.0, 1e-5);
  EXPECT_NEAR(last.x, first.x, 1e-4);
  EXPECT_NEAR(last.y, first.y, 1e-4);
  float u, v;
  ASSERT_TRUE(m->GetTexCoord(0, 0, &u, &v));
  EXPECT_EQ(u, 0.5f);
  EXPECT_EQ(v, 0.5f);
  EXPECT_EQ(m->GetDiffuse(5), 0xFF00FF00u);
}

TEST(Geometry, AConeCollapsesItsTopRingAndKeepsSideNormalsLevel) {
  EvgGeometry g;
  MeshPtr m(g.CreateConeMesh(kFull, 2.0f, 4.0f, 0xFFFFFFFFu, 0));
  ASSERT_TRUE(m);
  ASSERT_EQ(m->vertexCount, 42);
  ASSERT_EQ(m->indexCount, 120);
  for (int i = 0; i <= 20; ++i) {
    V3 bottom = Pos(m.get(), 2 * i), top = Pos(m.get(), 2 * i + 1);
    EXPECT_NEAR(bottom.z, -2.0, 1e-6);
    EXPECT_NEAR(std::hypot(bottom.x, bottom.y), 2.0, 1e-5);
    EXPECT_NEAR(top.x, 0.0, 1e-6);
    EXPECT_NEAR(top.y, 0.0, 1e-6);
    EXPECT_NEAR(top.z, 2.0, 1e-6);
    V3 n = Normal(m.get(), 2 * i + 1);
    EXPECT_EQ(n.z, 0.0);
    EXPECT_NEAR(Len(n), 1.0, 1e-5);
  }
}

TEST(Geometry, AFullSphereRunsFromTheSouthPoleToTheNorthPole) {
  EvgGeometry g;
  MeshPtr m(g.CreateSphereMesh(kFull, 2.0f, 0xFFFFFFFFu, 0));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->vertexCount, 441);
  EXPECT_EQ(m->indexCount, 2400);
  for (int j = 0; j <= 20; ++j) {
    EXPECT_NEAR(Pos(m.get(), j).z, -2.0, 1e-5);
    EXPECT_NEAR(Pos(m.get(), 20 * 21 + j).z, 2.0, 1e-5);
  }
  for (int i = 0; i < m->vertexCount; ++i) {
    V3 p = Pos(m.get(), i), n = Normal(m.get(), i);
    EXPECT_NEAR(Len(p), 2.0, 1e-5);
    EXPECT_NEAR(Dot(n, p) / 2.0, 1.0, 1e-4) << i;
  }
}

TEST(Geometry, AFullTorusLiesBetweenItsRadii) {
  EvgGeometry g;
  MeshPtr m(g.CreateTorusMesh(kFull, 3.0f, 1.0f, 0xFFFFFFFFu));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->vertexCount, 2 * 20 * 21);
  EXPECT_EQ(m->indexCount, 6 * 20 * 20);
  for (int i = 0; i < m->vertexCount; ++i) {
    V3 p = Pos(m.get(), i);
    const double r = std::hypot(p.x, p.y);
    EXPECT_GE(r, 1.0 - 1e-5);
    EXPECT_LE(r, 3.0 + 1e-5);
    EXPECT_LE(std::fabs(p.z), 1.0 + 1e-5);
    // Distance from the ring of radius 2 is the tube radius 1.
    EXPECT_NEAR(std::hypot(r - 2.0, p.z), 1.0, 1e-5);
  }
  for (int t = 0; t < 20; ++t) EXPECT_EQ(m->GetIndex(6 * t * 20), 2 * t * 21) << t;
}

// Every triangle of a closed or open shape turns its front (counter-clockwise
// seen from outside) away from the shape's centre, and agrees with the
// vertex normals where they are given.
struct Shape {
  const char* name;
  std::function<EvgMesh*(EvgGeometry&)> make;
  V3 centre;
  int vertices, indices;
};

TEST(Geometry, EveryTriangleFacesOutward) {
  const Shape shapes[] = {
      {"quad", [](EvgGeometry& g) { return g.CreateQuadMesh(kFull, 2, 2, 0); }, {0, 0, -1}, 4, 6},
      {"trapezoid", [](EvgGeometry& g) { return g.CreateTrapezoidMesh(kFull, 1, 3, 2, 0); }, {0, 0, -1}, 4, 6},
      {"box", [](EvgGeometry& g) { return g.CreateBoxMesh(kFull, 2, 3, 4, 0); }, {0, 0, 0}, 24, 36},
      {"circle", [](EvgGeometry& g) { return g.CreateCircleMesh(kFull, 2, 0); }, {0, 0, -1}, 22, 60},
      {"cylinder", [](EvgGeometry& g) { return g.CreateCylinderMesh(kFull, 2, 1, 3, 0, 0); }, {0, 0, 0}, 42, 120},
      {"sphere", [](EvgGeometry& g) { return g.CreateSphereMesh(kFull, 2, 0, 0); }, {0, 0, 0}, 441, 2400},
  };
  for (const Shape& s : shapes) {
    EvgGeometry g;
    MeshPtr m(s.make(g));
    ASSERT_TRUE(m) << s.name;
    EXPECT_EQ(m->vertexCount, s.vertices) << s.name;
    EXPECT_EQ(m->indexCount, s.indices) << s.name;
    int checked = 0;
    for (int t = 0; t < m->indexCount; t += 3) {
      const int a = m->GetIndex(t), b = m->GetIndex(t + 1), c = m->GetIndex(t + 2);
      ASSERT_LT(a, m->vertexCount);
      ASSERT_LT(b, m->vertexCount);
      ASSERT_LT(c, m->vertexCount);
      V3 pa = Pos(m.get(), a), pb = Pos(m.get(), b), pc = Pos(m.get(), c);
      V3 n = Cross(Sub(pb, pa), Sub(pc, pa));
      if (Len(n) < 1e-6) continue;  // collapsed at a pole or an apex
      V3 mid = {(pa.x + pb.x + pc.x) / 3, (pa.y + pb.y + pc.y) / 3, (pa.z + pb.z + pc.z) / 3};
      EXPECT_GT(Dot(n, Sub(mid, s.centre)), 0.0) << s.name << " triangle " << t / 3;
      EXPECT_GT(Dot(n, Normal(m.get(), a)), 0.0) << s.name << " triangle " << t / 3;
      ++checked;
    }
    EXPECT_GT(checked, 0) << s.name;
  }
}

TEST(Geometry, TorusTrianglesFaceAwayFromTheRing) {
  EvgGeometry g;
  MeshPtr m(g.CreateTorusMesh(kFull, 3.0f, 1.0f, 0));
  ASSERT_TRUE(m);
  for (int t = 0; t < m->indexCount; t += 3) {
    V3 pa = Pos(m.get(), m->GetIndex(t)), pb = Pos(m.get(), m->GetIndex(t + 1)), pc = Pos(m.get(), m->GetIndex(t + 2));
    V3 n = Cross(Sub(pb, pa), Sub(pc, pa));
    V3 mid = {(pa.x + pb.x + pc.x) / 3, (pa.y + pb.y + pc.y) / 3, (pa.z + pb.z + pc.z) / 3};
    const double r = std::hypot(mid.x, mid.y);
    V3 ring = {2.0 * mid.x / r, 2.0 * mid.y / r, 0.0};
    EXPECT_GT(Dot(n, Sub(mid, ring)), 0.0) << t / 3;
  }
}

TEST(Geometry, TheArrowStacksShaftHeadAndTwoBases) {
  EvgGeometry g;
  MeshPtr m(g.CreateArrowMesh(kFull, 0xFF123456u, 0));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->vertexCount, 6 * 20 + 8);
  EXPECT_EQ(m->indexCount, 18 * 20);
  double lo = 1e9, hi = -1e9;
  for (int i = 0; i < m->vertexCount; ++i) {
    lo = std::min(lo, Pos(m.get(), i).z);
    hi = std::max(hi, Pos(m.get(), i).z);
    EXPECT_EQ(m->GetDiffuse(i), 0xFF123456u);
  }
  EXPECT_NEAR(lo, 0.0, 1e-5);
  EXPECT_NEAR(hi, 40.0, 1e-5);
  // The head base disc starts at vertex 2 (2n + 2) with its centre at z = 30.
  V3 headBase = Pos(m.get(), 84);
  EXPECT_NEAR(headBase.z, 30.0, 1e-5);
  EXPECT_EQ(m->GetIndex(12 * 20), 84);
  for (int i = 0; i < m->indexCount; ++i) EXPECT_LT(m->GetIndex(i), m->vertexCount);
}

TEST(Geometry, TheClosedConeGivesItsBaseTheSecondColour) {
  EvgGeometry g;
  MeshPtr m(g.CreateClosedConeMesh(kFull, 0xFF0000FFu, 0xFFFF0000u, 0));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->GetDiffuse(0), 0xFF0000FFu);
  EXPECT_EQ(m->GetDiffuse(42), 0xFFFF0000u);
  EXPECT_EQ(m->GetIndex(120), 42);
  // Its base is a disc like any other: it faces +Z, into the cone above it.
  for (int t = 120; t < m->indexCount; t += 3) {
    V3 pa = Pos(m.get(), m->GetIndex(t)), pb = Pos(m.get(), m->GetIndex(t + 1)), pc = Pos(m.get(), m->GetIndex(t + 2));
    EXPECT_GT(Cross(Sub(pb, pa), Sub(pc, pa)).z, 0.0) << t / 3;
    EXPECT_EQ(pa.z, 0.0);
  }
}

TEST(Geometry, CreateMeshPicksTheBuilderOfEachKind) {
  EvgGeometry g;
  g.SetDetail(0);
  EvgGeometry::MeshShape shape;
  shape.a = 6.0f;
  shape.b = 2.0f;
  shape.c = 3.0f;
  shape.colour = 0xFF102030u;
  shape.colour2 = 0xFF405060u;
  shape.texMode = EvgGeometry::TEX_PLANAR;
  const uint32_t f = 0x1D;
  const std::function<EvgMesh*()> direct[] = {
      [&] { return g.CreateQuadMesh(f, 6, 2, 0xFF102030u); },
      [&] { return g.CreateTrapezoidMesh(f, 6, 2, 3, 0xFF102030u); },
      [&] { return g.CreateBoxMesh(f, 6, 2, 3, 0xFF102030u); },
      [&] { return g.CreateCircleMesh(f, 6, 0xFF102030u); },
      [&] { return g.CreateConeMesh(f, 6, 2, 0xFF102030u, EvgGeometry::TEX_PLANAR); },
      [&] { return g.CreateCylinderMesh(f, 6, 2, 3, 0xFF102030u, EvgGeometry::TEX_PLANAR); },
      [&] { return g.CreateSphereMesh(f, 6, 0xFF102030u, EvgGeometry::TEX_PLANAR); },
      [&] { return g.CreateTorusMesh(f, 6, 2, 0xFF102030u); },
      [&] { return g.CreateArrowMesh(f, 0xFF102030u, EvgGeometry::TEX_PLANAR); },
      [&] { return g.CreateClosedConeMesh(f, 0xFF102030u, 0xFF405060u, EvgGeometry::TEX_PLANAR); },
  };
  for (int32_t kind = 0; kind < 10; ++kind) {
    SCOPED_TRACE(kind);
    MeshPtr byKind(g.CreateMesh(kind, f, shape));
    MeshPtr byName(direct[kind]());
    ASSERT_NE(byKind, nullptr);
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byKind->kind, kind);
    ASSERT_EQ(byKind->vertexCount, byName->vertexCount);
    ASSERT_EQ(byKind->indexCount, byName->indexCount);
    EXPECT_EQ(std::memcmp(byKind->vertices, byName->vertices, size_t(byKind->vertexCount) * EvgVertexSize(f)), 0);
    EXPECT_EQ(std::memcmp(byKind->indices, byName->indices, size_t(byKind->indexCount) * 2), 0);
  }
  EXPECT_EQ(g.CreateMesh(10, f, shape), nullptr);
  EXPECT_EQ(g.CreateMesh(-1, f, shape), nullptr);
}

TEST(Geometry, AShortBufferIsRefusedAndLeftUntouched) {
  EvgGeometry g;
  std::vector<uint8_t> vb(24 * 36, 0xAB);
  std::vector<uint16_t> ib(36, 0x7777);
  EXPECT_FALSE(g.BuildBox(kFull, vb.data(), 24 * 36, ib.data(), 71, 1, 1, 1, 0));
  EXPECT_FALSE(g.BuildBox(kFull, vb.data(), 24 * 36 - 1, ib.data(), 72, 1, 1, 1, 0));
  for (uint8_t b : vb) ASSERT_EQ(b, 0xAB);
  for (uint16_t i : ib) ASSERT_EQ(i, 0x7777);
  EXPECT_TRUE(g.BuildBox(kFull, vb.data(), 24 * 36, ib.data(), 72, 1, 1, 1, 0));
  EXPECT_FALSE(g.BuildQuad(kFull, nullptr, 1000, ib.data(), 72, 1, 1, 0));
}

TEST(Geometry, ConvertingAddsANormalAndKeepsTheTargetsOwn) {
  EvgGeometry g;
  MeshPtr m(g.CreateQuadMesh(0x19, 2.0f, 1.0f, 0xFF112233u));
  ASSERT_TRUE(m);
  std::vector<float> out(4 * 9, 7.0f);
  EXPECT_FALSE(m->CopyVertices(0x1D, out.data(), 4 * 36 - 1));
  ASSERT_TRUE(m->CopyVertices(0x1D, out.data(), 4 * 36));
  for (int i = 0; i < 4; ++i) {
    const float* v = &out[9 * i];
    V3 p = Pos(m.get(), i);
    EXPECT_EQ(v[0], p.x);
    EXPECT_EQ(v[1], p.y);
    EXPECT_EQ(v[2], p.z);
    EXPECT_EQ(v[3], 7.0f);  // the normal the source lacks stays
    EXPECT_EQ(v[5], 7.0f);
    uint32_t c;
    std::memcpy(&c, &v[6], 4);
    EXPECT_EQ(c, 0xFF112233u);
    float u, w;
    m->GetTexCoord(i, 0, &u, &w);
    EXPECT_EQ(v[7], u);
    EXPECT_EQ(v[8], w);
  }
  std::vector<uint16_t> idx(6);
  EXPECT_FALSE(m->CopyTo(0x1D, out.data(), 4 * 36, idx.data(), 11));
  EXPECT_TRUE(m->CopyTo(0x1D, out.data(), 4 * 36, idx.data(), 12));
  EXPECT_EQ(idx[5], 3);
}

TEST(Geometry, RecordAccessOutsideTheMeshOrFormatWritesNothing) {
  EvgGeometry g;
  MeshPtr m(g.CreateQuadMesh(0x19, 1, 1, 0));
  float p[3];
  EXPECT_FALSE(m->GetPosition(4, p));
  EXPECT_FALSE(m->GetPosition(-1, p));
  EXPECT_FALSE(m->SetNormal(0, 0, 0, 1));  // no normal in 0x19
  EXPECT_FALSE(m->SetTexCoord(0, 1, 0, 0));  // no second set
  EXPECT_FALSE(m->SetIndex(6, 1));
  EXPECT_EQ(m->GetIndex(99), 0);
  EXPECT_TRUE(m->SetDiffuse(1, 1.0f, 0.5f, 0.0f, 2.0f));
  EXPECT_EQ(m->GetDiffuse(1), 0xFFFF7F00u);
}

// A code names one count of texture sets; with several count bits the first
// wins, as in the vertex size, and sets past that count do not exist.
TEST(Geometry, TextureSetsStopAtTheCountTheVertexSizeHoldsRoomFor) {
  const struct {
    uint32_t code;
    int32_t sets;
  } cases[] = {
      {0x01, 0}, {0x19, 1}, {0x29, 2}, {0x45, 3}, {0x81, 4}, {0x31, 1}, {0x35, 1}, {0xF1, 1}, {0xE9, 2},
  };
  EvgGeometry g;
  for (const auto& c : cases) {
    MeshPtr m(g.CreateQuadMesh(c.code, 2.0f, 1.0f, 0xFF445566u));
    ASSERT_TRUE(m) << std::hex << c.code;
    for (int32_t k = -1; k <= 4; ++k) {
      const bool exists = k >= 0 && k < c.sets;
      for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(m->SetTexCoord(i, k, 0.25f * static_cast<float>(i), static_cast<float>(k)), exists)
            << std::hex << c.code << " set " << k;
      float u = -1, v = -1;
      EXPECT_EQ(m->GetTexCoord(3, k, &u, &v), exists) << std::hex << c.code << " set " << k;
      if (exists) {
        EXPECT_EQ(u, 0.75f);
        EXPECT_EQ(v, static_cast<float>(k));
      }
    }
    // Writing every set the code has leaves the rest of the record alone.
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    for (int32_t n = 0; n < 6; ++n) EXPECT_EQ(m->GetIndex(n), indices[n]) << std::hex << c.code;
    EXPECT_EQ(Pos(m.get(), 3).x, -1.0) << std::hex << c.code;
    EXPECT_EQ(Pos(m.get(), 3).y, 0.5) << std::hex << c.code;
    for (int32_t k = 0; k < c.sets; ++k) {
      float u = -1, v = -1;
      ASSERT_TRUE(m->GetTexCoord(0, k, &u, &v));
      EXPECT_EQ(u, 0.0f);
      EXPECT_EQ(v, static_cast<float>(k));
    }
  }
}

// Conversion copies the sets both codes count and never writes past a
// vertex of the target, whatever other count bits either code carries.
TEST(Geometry, ConvertingCopiesTheSetsBothCodesCountAndStaysInTheBuffer) {
  const struct {
    uint32_t from, to;
    int32_t copied;  // sets copied from the source
    int32_t kept;    // further sets of the target left as they were
  } cases[] = {
      {0x31, 0x35, 1, 0}, {0x29, 0x19, 1, 0}, {0x29, 0x45, 2, 1}, {0x81, 0x29, 2, 0},
      {0x19, 0x21, 1, 1}, {0x25, 0x35, 1, 0}, {0xF1, 0x89, 1, 3}, {0x01, 0x29, 0, 2},
  };
  EvgGeometry g;
  for (const auto& c : cases) {
    MeshPtr m(g.CreateQuadMesh(c.from, 2.0f, 1.0f, 0xFF445566u));
    ASSERT_TRUE(m);
    for (int32_t i = 0; i < 4; ++i)
      for (int32_t k = 0; k < 4; ++k) m->SetTexCoord(i, k, static_cast<float>(10 * i + k), 0.5f);
    const int32_t stride = EvgVertexSize(c.to);
    const size_t bytes = static_cast<size_t>(4 * stride);
    // Exactly the size asked for (the sanitizer sees a write past it), and a
    // copy with guard bytes after it.
    std::vector<uint8_t> exact(bytes, 0xAB);
    ASSERT_TRUE(m->CopyVertices(c.to, exact.data(), static_cast<uint32_t>(bytes))) << std::hex << c.from;
    std::vector<uint8_t> guarded(bytes + 32, 0xAB);
    ASSERT_TRUE(m->CopyVertices(c.to, guarded.data(), static_cast<uint32_t>(bytes)));
    for (size_t b = bytes; b < guarded.size(); ++b)
      ASSERT_EQ(guarded[b], 0xAB) << std::hex << c.from << " to " << c.to << " byte " << std::dec << b;
    EXPECT_TRUE(std::equal(exact.begin(), exact.end(), guarded.begin()));
    // The first set sits after the position, normal and colour of the target.
    const int32_t tex = 12 + ((c.to & 4) ? 12 : 0) + ((c.to & 8) ? 4 : 0);
    for (int32_t i = 0; i < 4; ++i) {
      const uint8_t* vertex = exact.data() + static_cast<size_t>(i * stride);
      for (int32_t k = 0; k < c.copied + c.kept; ++k) {
        float uv[2];
        std::memcpy(uv, vertex + tex + 8 * k, sizeof uv);
        if (k < c.copied) {
          EXPECT_EQ(uv[0], static_cast<float>(10 * i + k)) << std::hex << c.from << " to " << c.to;
          EXPECT_EQ(uv[1], 0.5f);
        } else {
          uint8_t left[8];
          std::memcpy(left, vertex + tex + 8 * k, 8);
          for (uint8_t b : left) EXPECT_EQ(b, 0xAB) << std::hex << c.from << " to " << c.to << " set " << k;
        }
      }
    }
  }
}

TEST(Geometry, PlanarTextureModeMapsXAndYOntoTheSquare) {
  EvgGeometry g;
  MeshPtr m(g.CreateCylinderMesh(kFull, 4.0f, 2.0f, 1.0f, 0, EvgGeometry::TEX_PLANAR));
  ASSERT_TRUE(m);
  for (int i = 0; i < m->vertexCount; ++i) {
    V3 p = Pos(m.get(), i);
    float u, v;
    m->GetTexCoord(i, 0, &u, &v);
    EXPECT_NEAR(u, (p.x + 4) * 0.5 / 4, 1e-6);
    EXPECT_NEAR(v, (p.y + 4) * 0.5 / 4, 1e-6);
  }
}

// ---- mesh buffers in system memory ----

TEST(VertexLayout, KnownCodesGiveTheirOffsets) {
  const struct {
    uint32_t code, stride;
    int32_t normal, diffuse, tex;
    uint32_t sets;
  } cases[] = {
      {25, 24, -1, 12, 16, 1}, {29, 36, 12, 24, 28, 1}, {18, 24, -1, -1, 16, 1}, {10, 20, -1, 16, -1, 0},
      {69, 48, 12, -1, 24, 3}, {141, 60, 12, 24, 28, 4}, {5, 24, 12, -1, -1, 0},
  };
  for (const auto& c : cases) {
    EvgVertexLayout l;
    ASSERT_TRUE(l.FromFormat(c.code)) << c.code;
    EXPECT_EQ(l.stride, c.stride) << c.code;
    EXPECT_EQ(l.normalOffset, c.normal) << c.code;
    EXPECT_EQ(l.diffuseOffset, c.diffuse) << c.code;
    EXPECT_EQ(l.texOffset, c.tex) << c.code;
    EXPECT_EQ(l.texSets, c.sets) << c.code;
  }
  EvgVertexLayout l;
  l.FromFormat(29);
  EXPECT_FALSE(l.FromFormat(6));
  EXPECT_EQ(l.stride, 36u);
}

TEST(MeshBuffer, AFreshBufferIsFormat25) {
  EvgMeshBuffer b(nullptr);
  EXPECT_EQ(b.GetVertexFormat(), 25u);
  EXPECT_EQ(b.GetLayout().stride, 24u);
  EXPECT_EQ(b.GetLayout().diffuseOffset, 12);
  EXPECT_EQ(b.GetLayout().texOffset, 16);
  EXPECT_EQ(b.GetLayout().normalOffset, -1);
  EXPECT_EQ(b.GetStorage(), 0);
}

TEST(MeshBuffer, AGridLaysOutRowsOfCells) {
  EvgMeshBuffer b(nullptr);
  ASSERT_TRUE(b.CreateGrid(4.0f, 2.0f, 2, 2));
  EXPECT_EQ(b.GetVertexCount(), 9u);
  EXPECT_EQ(b.GetTriangleCount(), 8u);
  EXPECT_EQ(b.GetIndexCount(), 24u);
  ASSERT_TRUE(b.Vertices().Lock());
  EvVector3 centre;
  ASSERT_TRUE(b.Vertices().GetPosition(4, centre));
  EXPECT_EQ(centre.x, 0.0f);
  EXPECT_EQ(centre.y, 0.0f);
  EXPECT_EQ(centre.z, 0.0f);
  float u, v;
  ASSERT_TRUE(b.Vertices().GetTexCoord(4, 0, &u, &v));
  EXPECT_EQ(u, 0.5f);
  EXPECT_EQ(v, 0.5f);
  uint32_t c = 0;
  ASSERT_TRUE(b.Vertices().GetColor(0, &c));
  EXPECT_EQ(c, 0xFFFFFFFFu);
  b.Vertices().Unlock();
  ASSERT_TRUE(b.Indices().Lock());
  const uint16_t want[6] = {0, 1, 3, 0, 3, 4};
  for (uint32_t i = 0; i < 6; ++i) {
    uint16_t got = 0;
    ASSERT_TRUE(b.Indices().GetIndex(i, &got));
    EXPECT_EQ(got, want[i]);
  }
  b.Indices().Unlock();
}

TEST(MeshBuffer, AGridCountBelowOneBecomesOne) {
  EvgMeshBuffer b(nullptr);
  ASSERT_TRUE(b.CreateGrid(1.0f, 1.0f, 0, -5));
  EXPECT_EQ(b.GetVertexCount(), 4u);
  EXPECT_EQ(b.GetTriangleCount(), 2u);
}

TEST(MeshBuffer, AStripFadesWithTheGradient) {
  EvgMeshBuffer b(nullptr);
  ASSERT_TRUE(b.CreateStrip(4, 8.0f, 1.0f));
  EXPECT_EQ(b.GetVertexCount(), 16u);
  EXPECT_EQ(b.GetTriangleCount(), 8u);
  b.SetGradient(255, 0, 0);
  ASSERT_TRUE(b.Vertices().Lock());
  auto alpha = [&](uint32_t i) {
    uint32_t c = 0;
    EXPECT_TRUE(b.Vertices().GetColor(i, &c));
    EXPECT_EQ(c & 0x00FFFFFFu, 0x00FF0000u);
    return c >> 24;
  };
  // quad q: 255(4 - q) / 8 and (255(4 - q) - 255) / 8
  EXPECT_EQ(alpha(0), 127u);
  EXPECT_EQ(alpha(3), 127u);
  EXPECT_EQ(alpha(1), 95u);
  EXPECT_EQ(alpha(2), 95u);
  EXPECT_EQ(alpha(12), 31u);
  EXPECT_EQ(alpha(13), 0u);
  EvVector3 p;
  ASSERT_TRUE(b.Vertices().GetPosition(13, p));
  EXPECT_EQ(p.x, 4.0f);
  b.Vertices().Unlock();
}

TEST(MeshBuffer, BadStripCountsGiveAnEmptyBuffer) {
  for (int32_t n : {0, -1, -1000}) {
    EvgMeshBuffer b(nullptr);
    ASSERT_TRUE(b.CreateQuad(1, 1));
    EXPECT_FALSE(b.CreateStrip(n, 1.0f, 1.0f)) << n;
    EXPECT_EQ(b.GetVertexCount(), 0u);
    EXPECT_EQ(b.GetIndexCount(), 0u);
    EXPECT_EQ(b.Vertices().Lock(), nullptr);
  }
}

TEST(MeshBuffer, TexCoordsForEverySetOrOne) {
  EvgMeshBuffer b(nullptr);
  b.SetVertexFormat(42);  // transformed position, colour, two sets
  ASSERT_EQ(b.GetLayout().texSets, 2u);
  ASSERT_TRUE(b.Allocate(2, 0, 0));
  ASSERT_TRUE(b.Vertices().Lock());
  ASSERT_TRUE(b.Vertices().SetTexCoord(1, 0.25f, 0.75f, -1));
  float u = 0, v = 0;
  ASSERT_TRUE(b.Vertices().GetTexCoord(1, 1, &u, &v));
  EXPECT_EQ(u, 0.25f);
  EXPECT_EQ(v, 0.75f);
  ASSERT_TRUE(b.Vertices().SetTexCoord(1, 0.5f, 0.125f, 1));
  ASSERT_TRUE(b.Vertices().GetTexCoord(1, 0, &u, &v));
  EXPECT_EQ(u, 0.25f);
  ASSERT_TRUE(b.Vertices().GetTexCoord(1, 1, &u, &v));
  EXPECT_EQ(u, 0.5f);
  EXPECT_EQ(v, 0.125f);
  EXPECT_FALSE(b.Vertices().SetTexCoord(2, 0, 0, -1));  // past the count
  EXPECT_FALSE(b.Vertices().SetTexCoord(0, 0, 0, 2));   // no third set
  EXPECT_FALSE(b.Vertices().SetNormal(0, 0, 0, 1));     // no normal
  b.Vertices().Unlock();
  EXPECT_FALSE(b.Vertices().SetTexCoord(0, 0, 0, 0));  // unlocked
}

TEST(MeshBuffer, CopyToCopiesEveryByte) {
  EvgMeshBuffer a(nullptr), b(nullptr);
  a.SetVertexFormat(29);
  ASSERT_TRUE(a.CreateBox(1, 2, 3));
  a.SetColor(10, 20, 30, 40);
  a.CopyTo(b);
  EXPECT_EQ(b.GetVertexFormat(), 29u);
  EXPECT_EQ(b.GetVertexCount(), 24u);
  EXPECT_EQ(b.Vertices().Bytes(), 864u);
  EXPECT_EQ(b.Indices().Bytes(), 72u);
  ASSERT_TRUE(a.Vertices().Lock() && b.Vertices().Lock());
  EXPECT_EQ(std::memcmp(a.Vertices().Lock(), b.Vertices().Lock(), 864), 0);
  ASSERT_TRUE(a.Indices().Lock() && b.Indices().Lock());
  EXPECT_EQ(std::memcmp(a.Indices().Lock(), b.Indices().Lock(), 72), 0);
  uint32_t c;
  ASSERT_TRUE(b.Vertices().GetColor(23, &c));
  EXPECT_EQ(c, 0x280A141Eu);
}

TEST(MeshBuffer, EditsMoveEveryVertex) {
  EvgMeshBuffer b(nullptr);
  b.SetVertexFormat(29);
  ASSERT_TRUE(b.CreateQuad(2.0f, 2.0f));
  b.Translate(1.0f, 2.0f, 3.0f);
  EvMatrix4 m;
  m.SetIdentity();
  m.SetElement(0, 0, 2.0f);   // x doubled
  m.SetElement(3, 2, 10.0f);  // then z + 10 (row vectors)
  b.Transform(m);
  b.OffsetTexCoords(0.5f, 0.25f, 0);
  ASSERT_TRUE(b.Vertices().Lock());
  EvVector3 p, n;
  ASSERT_TRUE(b.Vertices().GetPosition(0, p));  // (-1, -1, 0) moved
  EXPECT_FLOAT_EQ(p.x, 0.0f);
  EXPECT_FLOAT_EQ(p.y, 1.0f);
  EXPECT_FLOAT_EQ(p.z, 13.0f);
  ASSERT_TRUE(b.Vertices().GetPosition(2, p));  // (1, 1, 0) moved
  EXPECT_FLOAT_EQ(p.x, 4.0f);
  ASSERT_TRUE(b.Vertices().GetNormal(2, n));
  EXPECT_EQ(n.z, 1.0f);
  float u, v;
  ASSERT_TRUE(b.Vertices().GetTexCoord(2, 0, &u, &v));
  EXPECT_EQ(u, 1.5f);
  EXPECT_EQ(v, 1.25f);
  b.Vertices().Unlock();
}

TEST(MeshBuffer, LightVectorsGoIntoTheColour) {
  EvgMeshBuffer b(nullptr);
  b.SetVertexFormat(29);
  ASSERT_TRUE(b.CreateQuad(2.0f, 2.0f));
  // Normal +Z: T = (1, 0, 0), B = (0, 1, 0); a direction is taken as passed.
  b.BakeLightVectors(EvVector3(0.5f, -0.5f, 1.0f), 2);
  ASSERT_TRUE(b.Vertices().Lock());
  uint32_t c;
  ASSERT_TRUE(b.Vertices().GetColor(0, &c));
  EXPECT_EQ(c, 0x007F00FFu);  // red 127, green clamped to 0, blue 255, alpha 0
  b.Vertices().Unlock();
  // A point straight above vertex 0 gives (0, 0, 1) there.
  b.BakeLightVectors(EvVector3(-1.0f, -1.0f, 5.0f), 0);
  ASSERT_TRUE(b.Vertices().Lock());
  ASSERT_TRUE(b.Vertices().GetColor(0, &c));
  EXPECT_EQ(c, 0x000000FFu);
  b.Vertices().Unlock();
  EvVector3 t, bn;
  EvgMeshBuffer::TangentFrame(EvVector3(0, 1, 0), t, bn);
  EXPECT_EQ(t.x, -1.0f);
  EXPECT_EQ(t.y, 0.0f);
  EXPECT_EQ(bn.z, 1.0f);  // (0,1,0) x (-1,0,0)
}

TEST(MeshBuffer, ShapesOnTheBufferMatchTheGenerator) {
  EvgGeometry g;
  EvgMeshBuffer b(nullptr);
  b.SetVertexFormat(29);
  ASSERT_TRUE(b.CreateFullSphere(2.0f));
  MeshPtr m(g.CreateSphereMesh(kFull, 2.0f, 0xFFFFFFFFu, 0));
  ASSERT_EQ(b.GetVertexCount(), static_cast<uint32_t>(m->vertexCount));
  ASSERT_EQ(b.GetIndexCount(), static_cast<uint32_t>(m->indexCount));
  ASSERT_TRUE(b.Vertices().Lock());
  EXPECT_EQ(std::memcmp(b.Vertices().Lock(), m->vertices, size_t(m->vertexCount) * 36), 0);
  b.Vertices().Unlock();
  ASSERT_TRUE(b.Indices().Lock());
  EXPECT_EQ(std::memcmp(b.Indices().Lock(), m->indices, size_t(m->indexCount) * 2), 0);
  b.Indices().Unlock();

  const struct {
    const char* name;
    std::function<bool(EvgMeshBuffer&)> make;
    uint32_t vertices, triangles;
  } cases[] = {
      {"disc", [](EvgMeshBuffer& x) { return x.CreateCircle(1); }, 22, 20},
      {"tube", [](EvgMeshBuffer& x) { return x.CreateCylinder(1, 2, 3); }, 42, 40},
      {"cone", [](EvgMeshBuffer& x) { return x.CreateCone(1, 2); }, 42, 40},
      {"torus", [](EvgMeshBuffer& x) { return x.CreateFullTorus(1, 3); }, 840, 800},
      {"box", [](EvgMeshBuffer& x) { return x.CreateBox(1, 1, 1); }, 24, 12},
      {"trapezoid", [](EvgMeshBuffer& x) { return x.CreateTrapezoid(1, 2, 1); }, 4, 2},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.make(b)) << c.name;
    EXPECT_EQ(b.GetVertexCount(), c.vertices) << c.name;
    EXPECT_EQ(b.GetTriangleCount(), c.triangles) << c.name;
    EXPECT_EQ(b.GetIndexCount(), 3 * c.triangles) << c.name;
  }
}

TEST(MeshBuffer, SetDetailIsSharedByEveryBuffer) {
  EvgMeshBuffer::SetDetail(0);
  EvgMeshBuffer b(nullptr);
  ASSERT_TRUE(b.CreateCircle(1));
  EXPECT_EQ(b.GetVertexCount(), 12u);
  EvgMeshBuffer::SetDetail(7);
  EXPECT_EQ(EvgMeshBuffer::GetSlices(), 20);
  EXPECT_EQ(EvgMeshBuffer::GetStacks(), 20);
}

// ---- bad input ----

TEST(Geometry, ZeroAndNegativeRadiiGiveFiniteShapesWithIndicesInRange) {
  const float radii[] = {0.0f, -3.0f};
  for (float r : radii) {
    EvgGeometry g;
    std::vector<MeshPtr> meshes;
    meshes.emplace_back(g.CreateCircleMesh(kFull, r, 0));
    meshes.emplace_back(g.CreateConeMesh(kFull, r, r, 0, 0));
    meshes.emplace_back(g.CreateCylinderMesh(kFull, r, r, r, 0, 0));
    meshes.emplace_back(g.CreateSphereMesh(kFull, r, 0, 0));
    meshes.emplace_back(g.CreateTorusMesh(kFull, r, r, 0));
    meshes.emplace_back(g.CreateBoxMesh(kFull, r, r, r, 0));
    for (const MeshPtr& m : meshes) {
      ASSERT_TRUE(m) << r;
      for (int i = 0; i < m->indexCount; ++i) ASSERT_LT(m->GetIndex(i), m->vertexCount) << r;
      for (int i = 0; i < m->vertexCount; ++i) {
        V3 p = Pos(m.get(), i);
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << r << " kind " << m->kind;
      }
    }
  }
}

TEST(MeshBuffer, ShapesPastSixteenBitIndicesAreRefused) {
  EvgMeshBuffer b(nullptr);
  EXPECT_FALSE(b.CreateGrid(1.0f, 1.0f, 1000, 1000));
  EXPECT_FALSE(b.CreateStrip(20000, 1.0f, 1.0f));
  EXPECT_EQ(b.GetVertexCount(), 0u);
  EXPECT_TRUE(b.CreateGrid(1.0f, 1.0f, 255, 255));  // 65,536 vertices still fit
  EXPECT_EQ(b.GetVertexCount(), 65536u);
}

TEST(MeshBuffer, AllocatingWithoutIndicesKeepsTheVertexStorage) {
  EvgMeshBuffer b(nullptr);
  ASSERT_TRUE(b.Allocate(8, 0, 0));
  EXPECT_NE(b.Vertices().Lock(), nullptr);
  EXPECT_EQ(b.Indices().Lock(), nullptr);
  b.Vertices().Unlock();
  b.Release();
  EXPECT_EQ(b.GetVertexCount(), 0u);
  EXPECT_EQ(b.Vertices().Lock(), nullptr);
}

}  // namespace
