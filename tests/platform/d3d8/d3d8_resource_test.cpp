// Resources, locks, copies, draws and device loss on the record back end.
#include <cstring>

#include "d3d8_test_util.h"

using namespace d3d8test;

namespace {

class ResourceTest : public DeviceTest {
 protected:
  ResourceTest() : DeviceTest("record") {}
};

TEST_F(ResourceTest, BufferLocksCheckRangesFlagsAndPairing) {
  IDirect3DVertexBuffer8* dyn = nullptr;
  IDirect3DVertexBuffer8* fixed = nullptr;
  ASSERT_EQ(m_dev->CreateVertexBuffer(100, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &dyn), D3D_OK);
  ASSERT_EQ(m_dev->CreateVertexBuffer(100, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &fixed), D3D_OK);
  BYTE* p = nullptr;
  struct Case {
    IDirect3DVertexBuffer8* vb;
    UINT offset, size;
    DWORD flags;
    HRESULT expected;
  } cases[] = {
      {dyn, 0, 0, D3DLOCK_DISCARD, D3D_OK},               // size 0 locks everything
      {dyn, 96, 4, D3DLOCK_NOOVERWRITE, D3D_OK},
      {dyn, 96, 8, 0, D3DERR_INVALIDCALL},                // past the end
      {dyn, 101, 0, 0, D3DERR_INVALIDCALL},
      {dyn, 0, 4, D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE, D3DERR_INVALIDCALL},
      {fixed, 0, 4, D3DLOCK_NOOVERWRITE, D3D_OK},          // static streams append this way
      {fixed, 0, 4, D3DLOCK_DISCARD, D3D_OK},              // a plain lock for a static buffer
      {fixed, 10, 20, D3DLOCK_READONLY, D3D_OK},
  };
  for (const Case& c : cases) {
    LogLines().clear();
    HRESULT hr = c.vb->Lock(c.offset, c.size, &p, c.flags);
    EXPECT_EQ(hr, c.expected) << c.offset << "+" << c.size << " flags " << c.flags;
    if (hr == D3D_OK) {
      EXPECT_EQ(c.vb->Unlock(), D3D_OK);
    } else {
      EXPECT_TRUE(Logged("Lock failed")) << c.offset << "+" << c.size;
    }
  }
  ASSERT_EQ(dyn->Lock(0, 4, &p, 0), D3D_OK);
  EXPECT_EQ(dyn->Lock(0, 4, &p, 0), D3DERR_INVALIDCALL);  // twice
  EXPECT_EQ(dyn->Unlock(), D3D_OK);
  EXPECT_EQ(dyn->Unlock(), D3DERR_INVALIDCALL);  // not locked
  // What was written is read back.
  ASSERT_EQ(fixed->Lock(8, 4, &p, 0), D3D_OK);
  std::memcpy(p, "abcd", 4);
  ASSERT_EQ(fixed->Unlock(), D3D_OK);
  ASSERT_EQ(fixed->Lock(0, 0, &p, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(std::memcmp(p + 8, "abcd", 4), 0);
  ASSERT_EQ(fixed->Unlock(), D3D_OK);
  D3DVERTEXBUFFER_DESC d{};
  ASSERT_EQ(dyn->GetDesc(&d), D3D_OK);
  EXPECT_EQ(d.Size, 100u);
  EXPECT_EQ(d.Pool, D3DPOOL_DEFAULT);
  EXPECT_EQ(dyn->Release(), 0u);
  EXPECT_EQ(fixed->Release(), 0u);
}

TEST_F(ResourceTest, TextureLocksGiveTheLevelsRowsAndRefuseRenderTargets) {
  IDirect3DTexture8* tex = nullptr;
  ASSERT_EQ(m_dev->CreateTexture(16, 8, 0, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &tex), D3D_OK);
  EXPECT_EQ(tex->GetLevelCount(), 5u);  // 16x8, 8x4, 4x2, 2x1, 1x1
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(tex->GetLevelDesc(3, &desc), D3D_OK);
  EXPECT_EQ(desc.Width, 2u);
  EXPECT_EQ(desc.Height, 1u);
  D3DLOCKED_RECT lr{};
  RECT r{2, 1, 6, 3};
  ASSERT_EQ(tex->LockRect(0, &lr, &r, 0), D3D_OK);
  EXPECT_EQ(lr.Pitch, 32);
  EXPECT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(tex->UnlockRect(0), D3D_OK);
  EXPECT_EQ(tex->UnlockRect(0), D3DERR_INVALIDCALL);
  RECT outside{0, 0, 17, 1};
  EXPECT_EQ(tex->LockRect(0, &lr, &outside, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(tex->LockRect(5, &lr, nullptr, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(tex->Release(), 0u);

  IDirect3DTexture8* dxt = nullptr;
  ASSERT_EQ(m_dev->CreateTexture(8, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &dxt), D3D_OK);
  ASSERT_EQ(dxt->LockRect(0, &lr, nullptr, 0), D3D_OK);
  EXPECT_EQ(lr.Pitch, 16);  // two blocks of 8 bytes per block row
  ASSERT_EQ(dxt->UnlockRect(0), D3D_OK);
  RECT unaligned{1, 0, 4, 4};
  EXPECT_EQ(dxt->LockRect(0, &lr, &unaligned, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(dxt->Release(), 0u);

  IDirect3DTexture8* rt = nullptr;
  ASSERT_EQ(m_dev->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt), D3D_OK);
  EXPECT_EQ(rt->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(m_dev->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(rt->Release(), 0u);
}

TEST_F(ResourceTest, ClearsAndCopiesWorkOnMemorySurfaces) {
  ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0), D3D_OK);
  D3DRECT part{4, 4, 8, 6};
  ASSERT_EQ(m_dev->Clear(1, &part, D3DCLEAR_TARGET, 0x80FFFFFF, 1.0f, 0), D3D_OK);
  IDirect3DSurface8* bb = nullptr;
  IDirect3DSurface8* img = nullptr;
  ASSERT_EQ(m_dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
  ASSERT_EQ(m_dev->CreateImageSurface(kWidth, kHeight, D3DFMT_A8R8G8B8, &img), D3D_OK);
  ASSERT_EQ(m_dev->CopyRects(bb, nullptr, 0, img, nullptr), D3D_OK);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(img->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  auto at = [&](int x, int y) { return reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x]; };
  EXPECT_EQ(at(0, 0), 0xFF102030u);
  EXPECT_EQ(at(4, 4), 0x80FFFFFFu);
  EXPECT_EQ(at(7, 5), 0x80FFFFFFu);
  EXPECT_EQ(at(8, 5), 0xFF102030u);
  ASSERT_EQ(img->UnlockRect(), D3D_OK);
  // A rectangle outside either surface copies nothing and fails.
  RECT r{60, 0, 70, 4};
  EXPECT_EQ(m_dev->CopyRects(bb, &r, 1, img, nullptr), D3DERR_INVALIDCALL);
  IDirect3DSurface8* other = nullptr;
  ASSERT_EQ(m_dev->CreateImageSurface(8, 8, D3DFMT_R5G6B5, &other), D3D_OK);
  EXPECT_EQ(m_dev->CopyRects(bb, nullptr, 0, other, nullptr), D3DERR_INVALIDCALL);  // formats differ
  // The front buffer is what the last Present showed.
  ASSERT_EQ(m_dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
  ASSERT_EQ(m_dev->GetFrontBuffer(img), D3D_OK);
  ASSERT_EQ(img->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(at(0, 0), 0xFF102030u);
  ASSERT_EQ(img->UnlockRect(), D3D_OK);
  EXPECT_EQ(m_dev->GetFrontBuffer(other), D3DERR_INVALIDCALL);
  EXPECT_EQ(other->Release(), 0u);
  EXPECT_EQ(img->Release(), 0u);
  // The device keeps it as its back buffer and as the render target.
  EXPECT_EQ(bb->Release(), 2u);
}

TEST_F(ResourceTest, ReleasingTheBackBufferOnceTooOftenIsRefused) {
  IDirect3DSurface8* bb = nullptr;
  ASSERT_EQ(m_dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
  EXPECT_EQ(bb->Release(), 2u);
  EXPECT_EQ(bb->Release(), 2u);
  EXPECT_TRUE(Logged("one release too many"));
  // The device still draws into it.
  EXPECT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
}

TEST_F(ResourceTest, RenderTargetsNeedTheirKindAndAFittingDepthSurface) {
  IDirect3DTexture8* rt = nullptr;
  IDirect3DSurface8* level = nullptr;
  IDirect3DSurface8* depth = nullptr;
  IDirect3DSurface8* small = nullptr;
  IDirect3DSurface8* img = nullptr;
  ASSERT_EQ(m_dev->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &rt), D3D_OK);
  ASSERT_EQ(rt->GetSurfaceLevel(0, &level), D3D_OK);
  ASSERT_EQ(m_dev->CreateDepthStencilSurface(32, 32, D3DFMT_D16, D3DMULTISAMPLE_NONE, &depth), D3D_OK);
  ASSERT_EQ(m_dev->CreateDepthStencilSurface(16, 16, D3DFMT_D16, D3DMULTISAMPLE_NONE, &small), D3D_OK);
  ASSERT_EQ(m_dev->CreateImageSurface(32, 32, D3DFMT_X8R8G8B8, &img), D3D_OK);
  EXPECT_EQ(m_dev->SetRenderTarget(img, depth), D3DERR_INVALIDCALL);
  EXPECT_EQ(m_dev->SetRenderTarget(level, small), D3DERR_INVALIDCALL);
  EXPECT_EQ(m_dev->SetRenderTarget(level, level), D3DERR_INVALIDCALL);
  ASSERT_EQ(m_dev->SetRenderTarget(level, depth), D3D_OK);
  D3DVIEWPORT8 vp{};
  ASSERT_EQ(m_dev->GetViewport(&vp), D3D_OK);
  EXPECT_EQ(vp.Width, 32u);  // a new target brings its own viewport
  IDirect3DSurface8* cur = nullptr;
  ASSERT_EQ(m_dev->GetRenderTarget(&cur), D3D_OK);
  EXPECT_EQ(cur, level);
  cur->Release();
  // Back to the back buffer and no depth.
  IDirect3DSurface8* bb = nullptr;
  ASSERT_EQ(m_dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
  ASSERT_EQ(m_dev->SetRenderTarget(bb, nullptr), D3D_OK);
  EXPECT_EQ(m_dev->GetDepthStencilSurface(&cur), D3DERR_NOTFOUND);
  EXPECT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
  bb->Release();
  EXPECT_EQ(level->Release(), 1u);
  EXPECT_EQ(rt->Release(), 0u);
  EXPECT_EQ(depth->Release(), 0u);
  EXPECT_EQ(small->Release(), 0u);
  EXPECT_EQ(img->Release(), 0u);
}

TEST_F(ResourceTest, DrawsCheckSceneCountsAndBufferBounds) {
  struct V {
    float x, y, z, rhw;
    DWORD c;
  } tri[3] = {{0, 0, 0, 1, 0}, {10, 0, 0, 1, 0}, {0, 10, 0, 1, 0}};
  const DWORD fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
  ASSERT_EQ(m_dev->SetVertexShader(fvf), D3D_OK);
  EXPECT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(V)), D3DERR_INVALIDCALL);  // no scene
  EXPECT_TRUE(Logged("outside BeginScene"));
  ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
  EXPECT_EQ(m_dev->BeginScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(V)), D3D_OK);
  EXPECT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, 8), D3DERR_INVALIDCALL);  // stride below the format
  EXPECT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 0, tri, sizeof(V)), D3DERR_INVALIDCALL);
  EXPECT_EQ(m_dev->DrawPrimitiveUP(D3DPRIMITIVETYPE(9), 1, tri, sizeof(V)), D3DERR_INVALIDCALL);
  const WORD bad[3] = {0, 1, 7};
  EXPECT_EQ(m_dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, bad, D3DFMT_INDEX16, tri, sizeof(V)),
            D3DERR_INVALIDCALL);
  EXPECT_TRUE(Logged("indices 0..7 leave vertices 0..2"));

  IDirect3DVertexBuffer8* vb = nullptr;
  IDirect3DIndexBuffer8* ib = nullptr;
  ASSERT_EQ(m_dev->CreateVertexBuffer(3 * sizeof(V), 0, fvf, D3DPOOL_MANAGED, &vb), D3D_OK);
  ASSERT_EQ(m_dev->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
  BYTE* p = nullptr;
  ASSERT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
  const WORD idx[6] = {0, 1, 2, 2, 1, 3};
  std::memcpy(p, idx, sizeof idx);
  ASSERT_EQ(ib->Unlock(), D3D_OK);
  ASSERT_EQ(m_dev->SetStreamSource(0, vb, sizeof(V)), D3D_OK);
  ASSERT_EQ(m_dev->SetIndices(ib, 0), D3D_OK);
  EXPECT_EQ(m_dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
  EXPECT_EQ(m_dev->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 1), D3DERR_INVALIDCALL);  // vertex 3 does not exist
  EXPECT_EQ(m_dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3D_OK);
  EXPECT_EQ(m_dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 3, 1), D3DERR_INVALIDCALL);  // index 3 reads past
  EXPECT_EQ(m_dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 3, 2), D3DERR_INVALIDCALL);  // past the indices
  // A user-pointer draw leaves no stream behind.
  ASSERT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(V)), D3D_OK);
  EXPECT_EQ(m_dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
  ASSERT_EQ(m_dev->EndScene(), D3D_OK);
  EXPECT_EQ(m_dev->EndScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(vb->Release(), 0u);
  EXPECT_EQ(ib->Release(), 0u);
}

TEST_F(ResourceTest, ALostDeviceSkipsWorkAndResetRecoversOnceDefaultResourcesAreGone) {
  IDirect3DVertexBuffer8* dyn = nullptr;
  IDirect3DTexture8* managed = nullptr;
  ASSERT_EQ(m_dev->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &dyn), D3D_OK);
  ASSERT_EQ(m_dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed), D3D_OK);
  ASSERT_EQ(m_dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
  EXPECT_EQ(m_dev->TestCooperativeLevel(), D3D_OK);
  EvD3D8RecordLoseDevice(m_dev);
  EXPECT_EQ(m_dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(m_dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);  // nothing happens, no error
  D3DPRESENT_PARAMETERS pp = Windowed(32, 16);
  EXPECT_EQ(m_dev->Reset(&pp), D3DERR_DEVICELOST);  // not yet
  EvD3D8RecordAllowReset(m_dev);
  EXPECT_EQ(m_dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(m_dev->Reset(&pp), D3DERR_INVALIDCALL);  // a default-pool buffer is alive
  EXPECT_TRUE(Logged("1 default-pool resources are still alive"));
  EXPECT_EQ(dyn->Release(), 0u);
  ASSERT_EQ(m_dev->Reset(&pp), D3D_OK);
  EXPECT_EQ(m_dev->TestCooperativeLevel(), D3D_OK);
  // Reset brings the default states and the new back buffer size.
  DWORD cull = 0;
  ASSERT_EQ(m_dev->GetRenderState(D3DRS_CULLMODE, &cull), D3D_OK);
  EXPECT_EQ(cull, DWORD(D3DCULL_CCW));
  IDirect3DSurface8* bb = nullptr;
  ASSERT_EQ(m_dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
  D3DSURFACE_DESC d{};
  ASSERT_EQ(bb->GetDesc(&d), D3D_OK);
  EXPECT_EQ(d.Width, 32u);
  EXPECT_EQ(d.Height, 16u);
  bb->Release();
  // Managed resources survive.
  D3DLOCKED_RECT lr{};
  EXPECT_EQ(managed->LockRect(0, &lr, nullptr, 0), D3D_OK);
  EXPECT_EQ(managed->UnlockRect(0), D3D_OK);
  EXPECT_EQ(managed->Release(), 0u);
  EXPECT_EQ(m_dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(ResourceTest, AnInjectedFailureOfResetLeavesTheDeviceToTryAgain) {
  EvD3D8RecordFailNext("Reset", D3DERR_INVALIDCALL, 1);
  D3DPRESENT_PARAMETERS pp = Windowed(16, 16);
  EXPECT_EQ(m_dev->Reset(&pp), D3DERR_INVALIDCALL);
  EXPECT_EQ(m_dev->Reset(&pp), D3D_OK);
}

TEST_F(ResourceTest, ResourcesOutlivingTheirDeviceAreOrphanedNotCrashed) {
  IDirect3DTexture8* tex = nullptr;
  ASSERT_EQ(m_dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
  EXPECT_EQ(m_dev->Release(), 0u);
  m_dev = nullptr;
  EXPECT_TRUE(Logged("device released with 1 objects still alive"));
  D3DLOCKED_RECT lr{};
  EXPECT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(tex->Release(), 0u);
}

TEST_F(ResourceTest, CursorPropertiesTakeASmallArgbSurface) {
  IDirect3DSurface8* s = nullptr;
  ASSERT_EQ(m_dev->CreateImageSurface(32, 32, D3DFMT_A8R8G8B8, &s), D3D_OK);
  EXPECT_EQ(m_dev->SetCursorProperties(3, 4, s), D3D_OK);
  EXPECT_EQ(m_dev->SetCursorProperties(40, 4, s), D3DERR_INVALIDCALL);  // hot spot outside
  EXPECT_FALSE(m_dev->ShowCursor(TRUE));
  EXPECT_TRUE(m_dev->ShowCursor(FALSE));
  EXPECT_EQ(s->Release(), 0u);
}

}  // namespace
