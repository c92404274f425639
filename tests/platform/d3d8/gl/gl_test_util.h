// GL tests draw through the "gl" back end on EGL surfaceless (llvmpipe) and
// read the back buffer back; every expected colour is worked out here.
#pragma once

#include <cmath>
#include <cstring>

#include "../d3d8_test_util.h"
#include "evplat/d3d8/d3d8_gl.h"

namespace d3d8test {

struct TLVertex {
  float x, y, z, rhw;
  DWORD color;
};
constexpr DWORD kTLFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

struct TL2Vertex {
  float x, y, z, rhw;
  DWORD color;
  float u0, v0, u1, v1;
};
constexpr DWORD kTL2Fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2;

inline int Channel(DWORD c, int shift) { return int((c >> shift) & 0xFF); }

// The colour matches channel by channel within `tolerance` steps.
inline ::testing::AssertionResult Near(DWORD got, DWORD want, int tolerance = 2) {
  for (int s = 0; s < 32; s += 8)
    if (std::abs(Channel(got, s) - Channel(want, s)) > tolerance) {
      char buf[96];
      std::snprintf(buf, sizeof buf, "got 0x%08X, want 0x%08X (+-%d)", got, want, tolerance);
      return ::testing::AssertionFailure() << buf;
    }
  return ::testing::AssertionSuccess();
}

// Packs 0..1 floats, rounding to nearest as the GL does.
inline DWORD Pack(double a, double r, double g, double b) {
  auto q = [](double v) { return DWORD(std::lround(std::fmin(std::fmax(v, 0.0), 1.0) * 255.0)); };
  return (q(a) << 24) | (q(r) << 16) | (q(g) << 8) | q(b);
}

class GlTest : public DeviceTest {
 protected:
  GlTest() : DeviceTest("gl") {}

  void SetUp() override {
    DeviceTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(m_dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &m_bb), D3D_OK);
    ASSERT_EQ(m_dev->CreateImageSurface(kWidth, kHeight, D3DFMT_A8R8G8B8, &m_read), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    // Depth is tested only where a test asks for it.
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE), D3D_OK);
  }

  void TearDown() override {
    if (m_dev) {
      EXPECT_EQ(EvD3D8GlTakeError(m_dev), 0u) << "a GL error was left behind";
    }
    if (m_bb) m_bb->Release();
    if (m_read) m_read->Release();
    DeviceTest::TearDown();
  }

  // The back buffer's pixel, as packed ARGB.
  DWORD Pixel(UINT x, UINT y) {
    EXPECT_EQ(m_dev->CopyRects(m_bb, nullptr, 0, m_read, nullptr), D3D_OK);
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(m_read->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    DWORD v = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(lr.pBits) + y * UINT(lr.Pitch))[x];
    m_read->UnlockRect();
    return v;
  }

  void Quad(float x0, float y0, float x1, float y1, float z, DWORD color) {
    // Clockwise on screen, as Direct3D draws front faces.
    TLVertex v[4] = {{x0, y0, z, 1, color}, {x1, y0, z, 1, color}, {x1, y1, z, 1, color}, {x0, y1, z, 1, color}};
    ASSERT_EQ(m_dev->SetVertexShader(kTLFvf), D3D_OK);
    ASSERT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(TLVertex)), D3D_OK);
  }

  void ExpectNoGlError() { EXPECT_EQ(EvD3D8GlTakeError(m_dev), 0u); }

  IDirect3DSurface8* m_bb = nullptr;
  IDirect3DSurface8* m_read = nullptr;
};

}  // namespace d3d8test
