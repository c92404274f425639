// The Direct3D 8 device drawing through the gl back end (EGL surfaceless,
// llvmpipe): every test draws through EvgDevice, reads the back buffer and
// compares with a colour worked out here by hand.
#include <evplat/d3d8/d3d8_gl.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "base/math/ev_ligth.h"
#include "dx8_test_support.h"
#include "graph/dx8/evg_buf_mgr_d3d8.h"
#include "graph/dx8/evg_texture_d3d8.h"

using namespace dx8test;
using ev_graph::EvRenderParam;

namespace {

int Channel(DWORD c, int shift) { return int((c >> shift) & 0xFF); }

::testing::AssertionResult Near(DWORD got, DWORD want, int tolerance = 3) {
  for (int s = 0; s < 24; s += 8)  // red, green and blue; the back buffer keeps no alpha
    if (std::abs(Channel(got, s) - Channel(want, s)) > tolerance) {
      char buf[96];
      std::snprintf(buf, sizeof buf, "got 0x%08X, want 0x%08X (+-%d)", got, want, tolerance);
      return ::testing::AssertionFailure() << buf;
    }
  return ::testing::AssertionSuccess();
}

DWORD Rgb(double r, double g, double b) {
  auto q = [](double v) { return DWORD(std::lround(std::fmin(std::fmax(v, 0.0), 1.0) * 255.0)); };
  return 0xFF000000u | (q(r) << 16) | (q(g) << 8) | q(b);
}

struct TLVertex {
  float x, y, z, rhw;
  DWORD color;
};
struct TL2Vertex {
  float x, y, z, rhw;
  DWORD color;
  float u0, v0, u1, v1;
};
struct NVertex {
  float x, y, z, nx, ny, nz;
};
struct CVertex {
  float x, y, z;
  DWORD color;
};

// Textures made by the test stand behind ids 1 and up.
class TestTextures : public ev_graph_dx8::EvgTextureDev {
 public:
  std::map<uint32_t, IDirect3DTexture8*> textures;
  bool UseTexture(int32_t stage, uint32_t id) override {
    auto it = textures.find(id);
    return m_pd3dDevice && SUCCEEDED(m_pd3dDevice->SetTexture(DWORD(stage), it == textures.end() ? nullptr : it->second));
  }
  ~TestTextures() override {
    for (auto& kv : textures) kv.second->Release();
  }
};

class GlDeviceTest : public Dx8Test {
 protected:
  GlDeviceTest() : Dx8Test("gl") {}
  void SetUp() override {
    Dx8Test::SetUp();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Device()->SetRenderState(ev_graph::EVGRS_LIGHTING, 0));
    ASSERT_TRUE(Device()->SetRenderState(ev_graph::EVGRS_CULL_MODE, D3DCULL_NONE));
    ASSERT_TRUE(Device()->SetRenderState(ev_graph::EVGRS_DEPTH_TEST, 0));
  }
  void TearDown() override {
    if (Platform()) {
      EXPECT_EQ(EvD3D8GlTakeError(Platform()), 0u) << "a GL error was left behind";
    }
    Dx8Test::TearDown();
  }
  void Quad(float x0, float y0, float x1, float y1, float z, DWORD color) {
    TLVertex v[4] = {{x0, y0, z, 1, color}, {x1, y0, z, 1, color}, {x1, y1, z, 1, color}, {x0, y1, z, 1, color}};
    ASSERT_TRUE(Device()->SetVertexShader(10));
    ASSERT_TRUE(Device()->DrawPrimitive(ev_graph::EVGPT_TRIANGLEFAN, v, 4, 2));
  }
  IDirect3DTexture8* SolidTexture(DWORD argb) {
    IDirect3DTexture8* t = nullptr;
    EXPECT_EQ(Platform()->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    D3DLOCKED_RECT lr;
    t->LockRect(0, &lr, nullptr, 0);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x] = argb;
    t->UnlockRect(0);
    return t;
  }
};

TEST_F(GlDeviceTest, ClearFillsTheTargetWithTheColour) {
  ASSERT_TRUE(Device()->Clear(false, true, true, 0xFF336699u, 1.0f, 0));
  EXPECT_TRUE(Near(Pixel(0, 0), 0xFF336699u, 0));
  EXPECT_TRUE(Near(Pixel(319, 239), 0xFF336699u, 0));
}

TEST_F(GlDeviceTest, AVertexColouredTriangleInterpolatesItsColours) {
  ASSERT_TRUE(Device()->Clear(false, true, true, 0xFF000000u, 1.0f, 0));
  ASSERT_TRUE(Device()->BeginScene());
  TLVertex v[3] = {{0, 0, 0.5f, 1, 0xFFFF0000u}, {240, 0, 0.5f, 1, 0xFF00FF00u}, {0, 240, 0.5f, 1, 0xFF0000FFu}};
  ASSERT_TRUE(Device()->SetVertexShader(10));
  ASSERT_TRUE(Device()->DrawPrimitive(ev_graph::EVGPT_TRIANGLELIST, v, 3, 1));
  Device()->EndScene();
  // At (40, 40) the weights are 1 - 1/6 - 1/6, 1/6 and 1/6.
  EXPECT_TRUE(Near(Pixel(40, 40), Rgb(2.0 / 3, 1.0 / 6, 1.0 / 6)));
  EXPECT_TRUE(Near(Pixel(300, 200), 0xFF000000u, 0));  // outside
}

TEST_F(GlDeviceTest, TheDepthTestKeepsTheNearerQuad) {
  ASSERT_TRUE(Device()->SetRenderState(ev_graph::EVGRS_DEPTH_TEST, D3DZB_TRUE));
  ASSERT_TRUE(Device()->SetRenderState(ev_graph::EVGRS_DEPTH_FUNC, D3DCMP_LESSEQUAL));
  ASSERT_TRUE(Device()->Clear(false, true, true, 0xFF000000u, 1.0f, 0));
  ASSERT_TRUE(Device()->BeginScene());
  Quad(0, 0, 160, 240, 0.2f, 0xFFFF0000u);   // near, left half
  Quad(0, 0, 320, 240, 0.8f, 0xFF00FF00u);   // far, everywhere
  Device()->EndScene();
  EXPECT_TRUE(Near(Pixel(80, 120), 0xFFFF0000u, 0));
  EXPECT_TRUE(Near(Pixel(240, 120), 0xFF00FF00u, 0));
}

TEST_F(GlDeviceTest, ARenderParameterBlendsBySourceAlpha) {
  ASSERT_TRUE(Device()->Clear(false, true, true, 0xFF0000FFu, 1.0f, 0));
  EvRenderParam p;
  p.blend = 1;
  p.srcBlend = ev_graph::EVGBLEND_SRCALPHA;
  p.destBlend = ev_graph::EVGBLEND_INVSRCALPHA;
  p.stageCount = 0;  // no texture: the diffuse colour and alpha go through
  ASSERT_TRUE(Device()->BeginScene());
  Device()->BeginRenderParam(p);
  Quad(0, 0, 320, 240, 0.5f, 0x80FF0000u);
  Device()->EndRenderParam(p);
  Device()->EndScene();
  const double a = 128.0 / 255.0;
  EXPECT_TRUE(Near(Pixel(100, 100), Rgb(a, 0, 1 - a)));
}

TEST_F(GlDeviceTest, ADirectionalLightLightsTheMaterial) {
  EvMatrix4 identity;
  identity.SetIdentity();
  Device()->SetTransform(ev_graph::EVGTS_WORLD, identity);
  Device()->SetTransform(ev_graph::EVGTS_VIEW, identity);
  Device()->SetTransform(ev_graph::EVGTS_PROJECTION, identity);
  ASSERT_TRUE(Device()->EnableLighting(true));
  ASSERT_TRUE(Device()->SetAmbient(0));
  const float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f}, none[4] = {0, 0, 0, 1};
  ASSERT_TRUE(Device()->SetMaterialRgba(diffuse, none, none, none, 1.0f));
  EvLightRecord light{};
  light.type = EV_LIGHT_DIRECTIONAL;
  light.color[0] = 1.0f;
  light.color[1] = 0.5f;
  light.color[2] = 0.25f;
  light.direction.Set(0.0f, 0.6f, 0.8f);
  light.range = 1000.0f;
  ASSERT_TRUE(Device()->SetLight(0, &light));
  ASSERT_TRUE(Device()->SetLight(1, nullptr));
  ASSERT_TRUE(Device()->Clear(false, true, true, 0xFF000000u, 1.0f, 0));
  ASSERT_TRUE(Device()->BeginScene());
  NVertex v[4] = {{-1, -1, 0.5f, 0, 0, -1}, {1, -1, 0.5f, 0, 0, -1}, {1, 1, 0.5f, 0, 0, -1}, {-1, 1, 0.5f, 0, 0, -1}};
  ASSERT_TRUE(Device()->SetVertexShader(5));
  ASSERT_TRUE(Device()->DrawPrimitive(ev_graph::EVGPT_TRIANGLEFAN, v, 4, 2));
  Device()->EndScene();
  // N.(-L) = 0.8; times the material's 0.8 and the light's colour.
  EXPECT_TRUE(Near(Pixel(160, 120), Rgb(0.64, 0.32, 0.16)));
}

TEST_F(GlDeviceTest, TwoTextureStagesModulateEachOther) {
  auto* textures = new TestTextures();
  delete Device()->m_pTextures;
  Device()->m_pTextures = textures;
  textures->SetDevice(Platform(), Device());
  textures->textures[1] = SolidTexture(0xFFFF8040u);
  textures->textures[2] = SolidTexture(0xFF80FF80u);
  EvRenderParam p;
  p.stageCount = 2;
  p.stages[0].texture = 1;  // texture x diffuse
  p.stages[1].texture = 2;
  p.stages[1].colorOp = ev_graph::EVGTOP_MODULATE;
  p.stages[1].colorArg1 = ev_graph::EVGTA_TEXTURE;
  p.stages[1].colorArg2 = ev_graph::EVGTA_CURRENT;
  ASSERT_TRUE(Device()->Clear(false, true, true, 0xFF000000u, 1.0f, 0));
  ASSERT_TRUE(Device()->BeginScene());
  Device()->BeginRenderParam(p);
  TL2Vertex v[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0, 0},
                    {320, 0, 0.5f, 1, 0xFFFFFFFFu, 1, 0, 1, 0},
                    {320, 240, 0.5f, 1, 0xFFFFFFFFu, 1, 1, 1, 1},
                    {0, 240, 0.5f, 1, 0xFFFFFFFFu, 0, 1, 0, 1}};
  ASSERT_TRUE(Device()->SetVertexShader(42));
  ASSERT_TRUE(Device()->DrawPrimitive(ev_graph::EVGPT_TRIANGLEFAN, v, 4, 2));
  Device()->EndScene();
  const double r = 1.0 * 128 / 255, g = 128.0 / 255 * 1.0, b = 64.0 / 255 * 128 / 255;
  EXPECT_TRUE(Near(Pixel(160, 120), Rgb(r, g, b)));
  p.stageCount = 0;
  Device()->BeginRenderParam(p);  // unbinds before the textures go
  Platform()->SetTexture(1, nullptr);
}

TEST_F(GlDeviceTest, RangeFogMixesTheFogColourByDistance) {
  EvMatrix4 identity, projection;
  identity.SetIdentity();
  projection.SetIdentity();
  projection.m[0] = projection.m[5] = 0.25f;  // x and y from -4..4
  projection.m[10] = 0.1f;                    // z = 5 lands at depth 0.5
  Device()->SetTransform(ev_graph::EVGTS_WORLD, identity);
  Device()->SetTransform(ev_graph::EVGTS_VIEW, identity);
  Device()->SetTransform(ev_graph::EVGTS_PROJECTION, projection);
  Device()->SetFog(0xFF0000FFu, 0.0f, 10.0f);
  Device()->EnableFog(true);
  ASSERT_TRUE(Device()->Clear(false, true, true, 0xFF000000u, 1.0f, 0));
  ASSERT_TRUE(Device()->BeginScene());
  CVertex v[4] = {{-4, -4, 5, 0xFFFF0000u}, {4, -4, 5, 0xFFFF0000u}, {4, 4, 5, 0xFFFF0000u}, {-4, 4, 5, 0xFFFF0000u}};
  ASSERT_TRUE(Device()->SetVertexShader(9));
  ASSERT_TRUE(Device()->DrawPrimitive(ev_graph::EVGPT_TRIANGLEFAN, v, 4, 2));
  Device()->EndScene();
  Device()->EnableFog(false);
  // Every corner lies sqrt(16 + 16 + 25) from the eye: f = (10 - d) / 10.
  const double f = (10.0 - std::sqrt(57.0)) / 10.0;
  EXPECT_TRUE(Near(Pixel(160, 120), Rgb(f, 0, 1 - f)));
}

// ---- pooled dynamic buffers over several frames ------------------------------------------

std::vector<DWORD> g_seen;
int g_frame = 0;
DWORD FrameColour(int frame) { return frame == 0 ? 0xFFFF0000u : frame == 1 ? 0xFF00FF00u : 0xFF0000FFu; }

TEST_F(GlDeviceTest, PooledDynamicBuffersDrawInEveryFrame) {
  g_seen.clear();
  g_frame = 0;
  EventFramework::s_renderScene = [](ev_graph_dx8::EvgDeviceD3D8* d) {
    auto* vb = d->GetVertexStreamManager();
    auto* ib = d->GetIndexStreamManager();
    const DWORD c = FrameColour(g_frame);
    uint32_t vid = 0, iid = 0;
    auto* v = static_cast<TLVertex*>(vb->Lock(&vid, 4 * sizeof(TLVertex), sizeof(TLVertex), nullptr, nullptr));
    const float x0 = 40.0f * g_frame;
    v[0] = {x0, 0, 0.5f, 1, c};
    v[1] = {x0 + 100, 0, 0.5f, 1, c};
    v[2] = {x0 + 100, 100, 0.5f, 1, c};
    v[3] = {x0, 100, 0.5f, 1, c};
    vb->Unlock(vid);
    auto* idx = static_cast<uint16_t*>(ib->Lock(&iid, 12, 2, nullptr, nullptr));
    const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) idx[i] = quad[i];
    ib->Unlock(iid);
    d->SetVertexShader(10);
    d->SetStream(0, vid);
    d->SetIndices(iid);
    d->DrawIndexPrimitiveVB(ev_graph::EVGPT_TRIANGLELIST, 0, 4, 0, 2);
    // Read inside the frame: after the present the back buffer is undefined.
    IDirect3DDevice8* p = static_cast<IDirect3DDevice8*>(d->GetPlatformDevice());
    IDirect3DSurface8 *bb = nullptr, *read = nullptr;
    p->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb);
    p->CreateImageSurface(320, 240, D3DFMT_X8R8G8B8, &read);  // the back buffer's format
    p->CopyRects(bb, nullptr, 0, read, nullptr);
    D3DLOCKED_RECT lr;
    read->LockRect(&lr, nullptr, D3DLOCK_READONLY);
    const DWORD* row = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(lr.pBits) + 50 * lr.Pitch);
    g_seen.push_back(row[int(x0) + 50]);
    g_seen.push_back(row[int(x0) + 150]);  // beyond the quad: the clear colour
    read->UnlockRect();
    read->Release();
    bb->Release();
  };
  Device()->m_dwClearColor = 0xFF202020u;
  uint32_t firstId = 0;
  for (g_frame = 0; g_frame < 3; ++g_frame) {
    ASSERT_EQ(Device()->RenderScene(), 0);
    if (g_frame == 0) firstId = Device()->GetVertexStreamManager()->GetStreamInfo(0).dwUsedEntry;
  }
  ASSERT_EQ(g_seen.size(), 6u);
  for (int f = 0; f < 3; ++f) {
    EXPECT_TRUE(Near(g_seen[2 * f], FrameColour(f), 0)) << "frame " << f;
    EXPECT_TRUE(Near(g_seen[2 * f + 1], 0xFF202020u, 0)) << "frame " << f;
  }
  // Three frames appended to the same stream.
  EXPECT_EQ(firstId, 1u);
  EXPECT_EQ(Device()->GetVertexStreamManager()->GetStreamInfo(0).dwUsedEntry, 3u);
}

}  // namespace
