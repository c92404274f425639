// Triangles that cover no pixel centre are left out of indexed triangle
// lists on the GL back end; the picture stays the same to the bit.
#include <cmath>
#include <cstring>
#include <vector>

#include "gl_test_util.h"

using namespace d3d8test;

namespace {

struct Vertex {
  float x, y, z;
  DWORD color;
};
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
// The fixture's target size.
constexpr UINT kW = 64, kH = 48;

// x 0..64 and y 0..48 (down) to the screen, eye z 0..10 to depth 0..1.
D3DMATRIX Ortho() {
  D3DMATRIX p{};
  p._11 = 1.0f / 32, p._41 = -1;
  p._22 = -1.0f / 24, p._42 = 1;
  p._33 = 0.1f, p._44 = 1;
  return p;
}

// The x-y plane seen in perspective: w grows with y (from 0.58 to 1.42 over
// y -30..30), x and y scaled to about the target.
D3DMATRIX Perspective() {
  D3DMATRIX p{};
  const float c = std::cos(0.6f), s = std::sin(0.6f);
  p._11 = 1.0f / 32;
  p._22 = -c / 24, p._24 = s / 40;
  p._43 = 0.5f, p._44 = 1.0f;
  return p;
}

D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1;
  return m;
}

// A cols x rows grid of cells over w x h units at (x0, y0), two triangles a
// cell, each triangle with corners of its own and a colour of its own.
struct Mesh {
  std::vector<Vertex> v;
  std::vector<uint32_t> ix;
};

Mesh Grid(int cols, int rows, float x0, float y0, float w, float h, float z) {
  Mesh m;
  auto add = [&](float x, float y, DWORD c) {
    m.ix.push_back(uint32_t(m.v.size()));
    m.v.push_back({x, y, z, c});
  };
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const float ax = x0 + w * c / cols, bx = x0 + w * (c + 1) / cols;
      const float ay = y0 + h * r / rows, by = y0 + h * (r + 1) / rows;
      const DWORD k = DWORD(r * cols + c) * 2654435761u;
      const DWORD c1 = 0xFF000000u | (k & 0xFFFFFF), c2 = 0xFF000000u | ((k >> 8) & 0xFFFFFF);
      add(ax, ay, c1), add(bx, ay, c1), add(bx, by, c1);
      add(ax, ay, c2), add(bx, by, c2), add(ax, by, c2);
    }
  return m;
}

enum class Via { kUserMemory16, kUserMemory32, kBuffers16, kBuffers32 };

// The back buffer after `mesh` is drawn on a cleared target of `dev`.
std::vector<DWORD> Draw(IDirect3DDevice8* dev, const Mesh& mesh, const D3DMATRIX& world, const D3DMATRIX& proj,
                        Via via, DWORD fill = D3DFILL_SOLID) {
  std::vector<DWORD> px;
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  dev->SetRenderState(D3DRS_FILLMODE, fill);
  const D3DMATRIX id = Identity();
  dev->SetTransform(D3DTS_WORLD, &world);
  dev->SetTransform(D3DTS_VIEW, &id);
  dev->SetTransform(D3DTS_PROJECTION, &proj);
  EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203040, 1.0f, 0), D3D_OK);
  EXPECT_EQ(dev->BeginScene(), D3D_OK);
  EXPECT_EQ(dev->SetVertexShader(kFvf), D3D_OK);
  const UINT nv = UINT(mesh.v.size()), prims = UINT(mesh.ix.size() / 3);
  std::vector<uint16_t> ix16(mesh.ix.begin(), mesh.ix.end());
  const bool wide = via == Via::kUserMemory32 || via == Via::kBuffers32;
  const void* ixData = wide ? static_cast<const void*>(mesh.ix.data()) : ix16.data();
  const UINT ixBytes = UINT(mesh.ix.size()) * (wide ? 4 : 2);
  if (via == Via::kUserMemory16 || via == Via::kUserMemory32) {
    EXPECT_EQ(dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, nv, prims, ixData,
                                          wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16, mesh.v.data(), sizeof(Vertex)),
              D3D_OK);
  } else {
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    // A vertex ahead of the mesh's, so the draw starts past the buffer's
    // first vertex.
    EXPECT_EQ(dev->CreateVertexBuffer((nv + 1) * sizeof(Vertex), 0, kFvf, D3DPOOL_MANAGED, &vb), D3D_OK);
    EXPECT_EQ(dev->CreateIndexBuffer(ixBytes, 0, wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib),
              D3D_OK);
    BYTE* p = nullptr;
    EXPECT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
    std::memset(p, 0, sizeof(Vertex));
    std::memcpy(p + sizeof(Vertex), mesh.v.data(), nv * sizeof(Vertex));
    vb->Unlock();
    EXPECT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
    std::memcpy(p, ixData, ixBytes);
    ib->Unlock();
    dev->SetStreamSource(0, vb, sizeof(Vertex));
    dev->SetIndices(ib, 1);
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, nv, 0, prims), D3D_OK);
    dev->SetStreamSource(0, nullptr, 0);
    dev->SetIndices(nullptr, 0);
    vb->Release();
    ib->Release();
  }
  EXPECT_EQ(dev->EndScene(), D3D_OK);
  IDirect3DSurface8* bb = nullptr;
  IDirect3DSurface8* img = nullptr;
  EXPECT_EQ(dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
  EXPECT_EQ(dev->CreateImageSurface(kW, kH, D3DFMT_A8R8G8B8, &img), D3D_OK);
  EXPECT_EQ(dev->CopyRects(bb, nullptr, 0, img, nullptr), D3D_OK);
  D3DLOCKED_RECT lr{};
  EXPECT_EQ(img->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  for (UINT y = 0; y < kH; ++y)
    for (UINT x = 0; x < kW; ++x)
      px.push_back(reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(lr.pBits) + y * UINT(lr.Pitch))[x]);
  img->UnlockRect();
  img->Release();
  bb->Release();
  return px;
}

size_t Differing(const std::vector<DWORD>& a, const std::vector<DWORD>& b) {
  size_t n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
  return n + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

class GlCullTest : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    if (HasFatalFailure()) return;
    m_sse2 = Another(false, true);
    ASSERT_NE(m_sse2, nullptr);
  }

  void TearDown() override {
    if (m_sse2) {
      EXPECT_EQ(EvD3D8GlTakeError(m_sse2), 0u);
      EXPECT_EQ(m_sse2->Release(), 0u);
    }
    GlTest::TearDown();
  }

  // Another device: one that draws every triangle, or one that tests them
  // four at a time whatever the processor.
  IDirect3DDevice8* Another(bool allTriangles, bool sse2Only) {
    EvD3D8GlDrawAllTriangles(allTriangles);
    EvD3D8GlCullWithSse2Only(sse2Only);
    IDirect3DDevice8* dev = nullptr;
    D3DPRESENT_PARAMETERS pp = Windowed(kWidth, kHeight, false);
    EXPECT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);
    EvD3D8GlDrawAllTriangles(false);
    EvD3D8GlCullWithSse2Only(false);
    return dev;
  }
  IDirect3DDevice8* AllTriangles() { return Another(true, false); }

  // The devices that leave triangles out: the fixture's (eight at a time
  // where the processor can) and the four-at-a-time one.
  struct Path {
    const char* name;
    IDirect3DDevice8* dev;
  };
  std::vector<Path> Paths() { return {{"widest", m_dev}, {"SSE2", m_sse2}}; }

  IDirect3DDevice8* m_sse2 = nullptr;
};

TEST_F(GlCullTest, TheWideFormRunsWhereTheProcessorHasItAndTheNarrowOneOnRequest) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  EXPECT_EQ(EvD3D8GlCullsWithAvx(m_dev), bool(__builtin_cpu_supports("avx")));
#endif
  EXPECT_FALSE(EvD3D8GlCullsWithAvx(m_sse2));
}

TEST_F(GlCullTest, MeshesOfTinyTrianglesDrawTheSamePixelsWithTheEmptyOnesLeftOut) {
  D3DMATRIX turned = Identity();
  // Turned a little about z around the middle of the target.
  const float c = std::cos(0.3f), s = std::sin(0.3f);
  turned._11 = c, turned._12 = s, turned._21 = -s, turned._22 = c;
  turned._41 = 32 - 32 * c + 24 * s, turned._42 = 24 - 32 * s - 24 * c;
  struct Case {
    const char* name;
    Mesh mesh;
    D3DMATRIX world, proj;
    Via via;
    bool culls;  // some triangle covers no centre
  } cases[] = {
      {"sub-pixel grid, user memory", Grid(50, 40, 1.3f, 0.7f, 61.0f, 46.0f, 5), Identity(), Ortho(),
       Via::kUserMemory16, true},
      {"turned grid, 32-bit user memory", Grid(45, 35, 4.0f, 3.0f, 56.0f, 42.0f, 5), turned, Ortho(),
       Via::kUserMemory32, true},
      {"grid in buffers", Grid(50, 40, 0.4f, 0.2f, 63.0f, 47.5f, 5), Identity(), Ortho(), Via::kBuffers16, true},
      {"grid in perspective, 32-bit buffers", Grid(60, 60, -30.0f, -30.0f, 60.0f, 60.0f, 0), Identity(),
       Perspective(), Via::kBuffers32, true},
      // Every corner on a centre: each triangle touches some centre, so
      // all of them are drawn.
      {"cells with corners on the centres", Grid(32, 24, 0.0f, 0.0f, 64.0f, 48.0f, 5), Identity(), Ortho(),
       Via::kUserMemory16, false},
      {"large cells", Grid(8, 6, 0.0f, 0.0f, 64.0f, 48.0f, 5), Identity(), Ortho(), Via::kBuffers16, false},
  };
  IDirect3DDevice8* all = AllTriangles();
  ASSERT_NE(all, nullptr);
  for (const Case& k : cases) {
    const std::vector<DWORD> want = Draw(all, k.mesh, k.world, k.proj, k.via);
    for (const Path& path : Paths()) {
      SCOPED_TRACE(path.name);
      const unsigned long long before = EvD3D8GlCulledTriangleCount(path.dev);
      const std::vector<DWORD> got = Draw(path.dev, k.mesh, k.world, k.proj, k.via);
      const unsigned long long culled = EvD3D8GlCulledTriangleCount(path.dev) - before;
      EXPECT_EQ(Differing(got, want), 0u) << k.name;
      if (k.culls) {
        EXPECT_GT(culled, 0u) << k.name;
      } else {
        EXPECT_EQ(culled, 0u) << k.name;
      }
      EXPECT_LT(culled, k.mesh.ix.size() / 3) << k.name;
      // The picture is not empty: the mesh was drawn at all.
      size_t background = 0;
      for (DWORD p : got) background += p == 0xFF203040u;
      EXPECT_LT(background, got.size() / 2) << k.name;
    }
  }
  EXPECT_EQ(EvD3D8GlCulledTriangleCount(all), 0u);
  EXPECT_EQ(EvD3D8GlTakeError(all), 0u);
  EXPECT_EQ(all->Release(), 0u);
}

TEST_F(GlCullTest, OnlyTrianglesClearOfEveryCentreAreLeftOut) {
  // Pixel centres lie at integer coordinates in Direct3D screen space; the
  // orthographic view maps x, y straight to it.
  Mesh m;
  auto tri = [&](float ax, float ay, float bx, float by, float cx, float cy, DWORD color) {
    m.ix.push_back(uint32_t(m.v.size())), m.v.push_back({ax, ay, 5, color});
    m.ix.push_back(uint32_t(m.v.size())), m.v.push_back({bx, by, 5, color});
    m.ix.push_back(uint32_t(m.v.size())), m.v.push_back({cx, cy, 5, color});
  };
  // Between the centres of (10,10), (11,10), (10,11), (11,11): covers none.
  tri(10.2f, 10.2f, 10.8f, 10.2f, 10.5f, 10.8f, 0xFFFF0000);
  // A sliver along a row between two rows of centres.
  tri(20.0f, 20.3f, 30.0f, 20.4f, 20.0f, 20.5f, 0xFFFF0000);
  // A small triangle around the centre (40, 10): covers it.
  tri(39.7f, 9.7f, 40.4f, 9.8f, 39.9f, 10.4f, 0xFF00FF00);
  // An edge through the centre (50, 30) and nothing else near: kept, as the
  // rasteriser's tie rule decides.
  tri(50.0f, 29.6f, 50.0f, 30.4f, 50.6f, 30.0f, 0xFF0000FF);
  // Padding, so the draw is a dense mesh: pixel cells with their corners on
  // centres (all drawn), away from the tested triangles.
  Mesh pad = Grid(12, 8, 0.0f, 40.0f, 12.0f, 8.0f, 5);
  for (size_t i = 0; i < pad.ix.size(); ++i) m.ix.push_back(uint32_t(m.v.size() + pad.ix[i]));
  m.v.insert(m.v.end(), pad.v.begin(), pad.v.end());
  for (const Path& path : Paths()) {
    SCOPED_TRACE(path.name);
    IDirect3DDevice8* dev = path.dev;
    const unsigned long long before = EvD3D8GlCulledTriangleCount(dev);
    const std::vector<DWORD> got = Draw(dev, m, Identity(), Ortho(), Via::kUserMemory16);
    EXPECT_EQ(EvD3D8GlCulledTriangleCount(dev) - before, 2u);
    auto at = [&](int x, int y) { return got[size_t(y) * kWidth + size_t(x)]; };
    EXPECT_EQ(at(40, 10), 0xFF00FF00u);
    for (int y = 9; y <= 12; ++y)
      for (int x = 9; x <= 12; ++x) EXPECT_EQ(at(x, y), 0xFF203040u) << x << "," << y;
    for (int x = 19; x <= 31; ++x) EXPECT_EQ(at(x, 20), 0xFF203040u) << x;
    // Wireframe draws the edges even of a triangle that covers no centre, so
    // nothing is left out.
    const unsigned long long wire = EvD3D8GlCulledTriangleCount(dev);
    Draw(dev, m, Identity(), Ortho(), Via::kUserMemory16, D3DFILL_WIREFRAME);
    EXPECT_EQ(EvD3D8GlCulledTriangleCount(dev), wire);
  }
}

TEST_F(GlCullTest, VerticesAtOrBehindTheEyeKeepTheirTriangles) {
  // Perspective with w = z: a grid whose far half is in front of the eye and
  // near half behind it; GL clips, nothing breaks and the picture matches.
  D3DMATRIX p{};
  p._11 = 1.0f / 8, p._22 = 1.0f / 8, p._33 = 1.0f, p._34 = 1.0f, p._43 = -0.5f;
  Mesh m = Grid(40, 40, -20.0f, -20.0f, 40.0f, 40.0f, 0);
  for (size_t i = 0; i < m.v.size(); ++i) m.v[i].z = m.v[i].y * 0.5f + 2.0f;  // from -8 to 12
  IDirect3DDevice8* all = AllTriangles();
  ASSERT_NE(all, nullptr);
  const std::vector<DWORD> want = Draw(all, m, Identity(), p, Via::kUserMemory16);
  for (const Path& path : Paths()) {
    SCOPED_TRACE(path.name);
    const std::vector<DWORD> got = Draw(path.dev, m, Identity(), p, Via::kUserMemory16);
    EXPECT_EQ(Differing(got, want), 0u);
  }
  EXPECT_EQ(EvD3D8GlTakeError(all), 0u);
  EXPECT_EQ(all->Release(), 0u);
}

TEST_F(GlCullTest, BothTestFormsLeaveOutTheSameTriangles) {
  // Grids of tiny cells shaken off their lattice, some corners pushed off the
  // target or far out, with sizes from well under a pixel to a few pixels,
  // so that every lane of either form sees every outcome; triangle counts
  // that are not a whole number of eight leave tails to the narrower steps.
  uint32_t seed = 12345;
  auto rnd = [&]() {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1u << 24);
  };
  const struct {
    int cols, rows;
    float w, h, shake, far;
  } cases[] = {{50, 40, 60, 45, 0.3f, 0}, {37, 29, 62, 47, 0.6f, 0.01f}, {21, 17, 64, 48, 2.0f, 0.02f},
               {61, 43, 40, 30, 0.1f, 0.0f},  {29, 23, 48, 40, 1.5f, 0.05f}};
  IDirect3DDevice8* all = AllTriangles();
  ASSERT_NE(all, nullptr);
  for (const auto& k : cases) {
    Mesh m = Grid(k.cols, k.rows, -1.0f, -1.0f, k.w, k.h, 5);
    for (Vertex& v : m.v) {
      v.x += (rnd() - 0.5f) * k.shake, v.y += (rnd() - 0.5f) * k.shake;
      if (rnd() < k.far) v.x = rnd() < 0.5f ? -30000.0f : 30000.0f;
    }
    const std::vector<DWORD> want = Draw(all, m, Identity(), Ortho(), Via::kUserMemory16);
    unsigned long long culled[2] = {};
    int i = 0;
    for (const Path& path : Paths()) {
      SCOPED_TRACE(path.name);
      const unsigned long long before = EvD3D8GlCulledTriangleCount(path.dev);
      EXPECT_EQ(Differing(Draw(path.dev, m, Identity(), Ortho(), Via::kUserMemory16), want), 0u)
          << k.cols << "x" << k.rows;
      culled[i++] = EvD3D8GlCulledTriangleCount(path.dev) - before;
    }
    EXPECT_GT(culled[1], 0u) << k.cols << "x" << k.rows;
    EXPECT_EQ(culled[0], culled[1]) << k.cols << "x" << k.rows;
  }
  EXPECT_EQ(EvD3D8GlTakeError(all), 0u);
  EXPECT_EQ(all->Release(), 0u);
}

}  // namespace
