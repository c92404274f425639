// The device's state shadow and state blocks on the record back end.
#include <cstring>

#include "d3d8_test_util.h"

using namespace d3d8test;

namespace {

class StateTest : public DeviceTest {
 protected:
  StateTest() : DeviceTest("record") {}

  DWORD Rs(D3DRENDERSTATETYPE s) {
    DWORD v = 0xDEADBEEF;
    EXPECT_EQ(m_dev->GetRenderState(s, &v), D3D_OK);
    return v;
  }
  DWORD Tss(DWORD stage, D3DTEXTURESTAGESTATETYPE t) {
    DWORD v = 0xDEADBEEF;
    EXPECT_EQ(m_dev->GetTextureStageState(stage, t, &v), D3D_OK);
    return v;
  }
  static D3DMATRIX Translation(float x, float y, float z) {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1;
    m._41 = x, m._42 = y, m._43 = z;
    return m;
  }
};

TEST_F(StateTest, ANewDeviceHoldsTheDirect3DDefaults) {
  struct Case {
    D3DRENDERSTATETYPE state;
    DWORD value;
  } cases[] = {
      {D3DRS_ZENABLE, D3DZB_TRUE},   // an automatic depth buffer was asked for
      {D3DRS_CULLMODE, D3DCULL_CCW}, {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},       {D3DRS_SRCBLEND, D3DBLEND_ONE},
      {D3DRS_DESTBLEND, D3DBLEND_ZERO}, {D3DRS_LIGHTING, TRUE},            {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
      {D3DRS_COLORWRITEENABLE, 15},  {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1}, {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
      {D3DRS_FOGEND, 0x3F800000},    // 1.0f
  };
  for (const Case& c : cases) EXPECT_EQ(Rs(c.state), c.value) << "render state " << c.state;
  EXPECT_EQ(Tss(0, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
  EXPECT_EQ(Tss(1, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE));
  EXPECT_EQ(Tss(0, D3DTSS_ALPHAOP), DWORD(D3DTOP_SELECTARG1));
  EXPECT_EQ(Tss(5, D3DTSS_TEXCOORDINDEX), 5u);
  EXPECT_EQ(Tss(3, D3DTSS_MINFILTER), DWORD(D3DTEXF_POINT));
  D3DVIEWPORT8 vp{};
  ASSERT_EQ(m_dev->GetViewport(&vp), D3D_OK);
  EXPECT_EQ(vp.Width, kWidth);
  EXPECT_EQ(vp.Height, kHeight);
  EXPECT_EQ(vp.MaxZ, 1.0f);
}

TEST_F(StateTest, OutOfRangeStatesStagesAndValuesFailWithALogLine) {
  struct Case {
    const char* what;
    HRESULT hr;
    const char* log;
  };
  D3DMATRIX m = Translation(0, 0, 0);
  D3DVIEWPORT8 big{0, 0, kWidth + 1, kHeight, 0, 1};
  D3DLIGHT8 badLight{};
  badLight.Type = D3DLIGHTTYPE(9);
  float c[4] = {};
  const Case cases[] = {
      {"render state 0", m_dev->SetRenderState(D3DRENDERSTATETYPE(0), 1), "no render state 0"},
      {"render state 300", m_dev->SetRenderState(D3DRENDERSTATETYPE(300), 1), "no render state 300"},
      {"cull mode 7", m_dev->SetRenderState(D3DRS_CULLMODE, 7), "value 7 is out of range"},
      {"stage 8", m_dev->SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_ADD), "stage 8"},
      {"stage state 12", m_dev->SetTextureStageState(0, D3DTEXTURESTAGESTATETYPE(12), 0), "state 12"},
      {"colour op 40", m_dev->SetTextureStageState(0, D3DTSS_COLOROP, 40), "value 40"},
      {"texture stage 8", m_dev->SetTexture(8, nullptr), "SetTexture failed"},
      {"transform 5", m_dev->SetTransform(D3DTRANSFORMSTATETYPE(5), &m), "transform 5"},
      {"viewport", m_dev->SetViewport(&big), "does not fit"},
      {"light type", m_dev->SetLight(0, &badLight), "SetLight failed"},
      {"stream 16", m_dev->SetStreamSource(16, nullptr, 0), "stream 16"},
      {"stream stride", m_dev->SetStreamSource(0, nullptr, 100000), "stride 100000"},
      {"vertex format", m_dev->SetVertexShader(D3DFVF_XYZB3), "no flexible vertex format"},
      {"pixel constant", m_dev->SetPixelShaderConstant(7, c, 2), "registers 7..9"},
      {"pixel shader", m_dev->SetPixelShader(42), "no pixel shader 42"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(k.hr, D3DERR_INVALIDCALL) << k.what;
    EXPECT_TRUE(Logged(k.log)) << k.what;
  }
  // Nothing of it reached the shadow.
  EXPECT_EQ(Rs(D3DRS_CULLMODE), DWORD(D3DCULL_CCW));
  EXPECT_EQ(Tss(0, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
}

TEST_F(StateTest, TheShadowGivesBackWhatWasSet) {
  ASSERT_EQ(m_dev->SetRenderState(D3DRS_ALPHAREF, 0x80), D3D_OK);
  ASSERT_EQ(m_dev->SetTextureStageState(2, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP), D3D_OK);
  D3DMATRIX world = Translation(1, 2, 3), back{};
  ASSERT_EQ(m_dev->SetTransform(D3DTS_WORLD, &world), D3D_OK);
  ASSERT_EQ(m_dev->GetTransform(D3DTS_WORLD, &back), D3D_OK);
  EXPECT_EQ(std::memcmp(&world, &back, sizeof world), 0);
  // MultiplyTransform applies the given matrix first: T(1,2,3) * T(10,0,0).
  D3DMATRIX more = Translation(10, 0, 0);
  ASSERT_EQ(m_dev->MultiplyTransform(D3DTS_WORLD, &more), D3D_OK);
  ASSERT_EQ(m_dev->GetTransform(D3DTS_WORLD, &back), D3D_OK);
  EXPECT_EQ(back._41, 11.0f);
  EXPECT_EQ(back._42, 2.0f);
  EXPECT_EQ(Rs(D3DRS_ALPHAREF), 0x80u);
  EXPECT_EQ(Tss(2, D3DTSS_ADDRESSU), DWORD(D3DTADDRESS_CLAMP));
  D3DMATERIAL8 mat{}, m2{};
  mat.Diffuse = {0.5f, 0.25f, 1, 1};
  mat.Power = 8;
  ASSERT_EQ(m_dev->SetMaterial(&mat), D3D_OK);
  ASSERT_EQ(m_dev->GetMaterial(&m2), D3D_OK);
  EXPECT_EQ(std::memcmp(&mat, &m2, sizeof mat), 0);
}

TEST_F(StateTest, LightsEnableUpToTheCapsAndUnsetLightsGetTheDefault) {
  D3DLIGHT8 l{};
  EXPECT_EQ(m_dev->GetLight(3, &l), D3DERR_INVALIDCALL);
  ASSERT_EQ(m_dev->LightEnable(3, TRUE), D3D_OK);
  ASSERT_EQ(m_dev->GetLight(3, &l), D3D_OK);
  EXPECT_EQ(l.Type, D3DLIGHT_DIRECTIONAL);
  EXPECT_EQ(l.Diffuse.r, 1.0f);
  EXPECT_EQ(l.Direction.z, 1.0f);
  BOOL on = FALSE;
  ASSERT_EQ(m_dev->GetLightEnable(3, &on), D3D_OK);
  EXPECT_TRUE(on);
  for (DWORD i = 10; i < 17; ++i) ASSERT_EQ(m_dev->LightEnable(i, TRUE), D3D_OK) << i;
  // Eight are on now: a ninth is refused, switching one that is on again is not.
  EXPECT_EQ(m_dev->LightEnable(20, TRUE), D3DERR_INVALIDCALL);
  EXPECT_TRUE(Logged("more than 8 lights"));
  EXPECT_EQ(m_dev->LightEnable(10, TRUE), D3D_OK);
  ASSERT_EQ(m_dev->LightEnable(10, FALSE), D3D_OK);
  EXPECT_EQ(m_dev->LightEnable(20, TRUE), D3D_OK);
  EXPECT_EQ(m_dev->LightEnable(5000, TRUE), D3DERR_INVALIDCALL);
}

TEST_F(StateTest, ReferencesAreHeldByStagesStreamsAndIndicesAndDroppedByTheDevice) {
  IDirect3DTexture8* tex = nullptr;
  IDirect3DVertexBuffer8* vb = nullptr;
  IDirect3DIndexBuffer8* ib = nullptr;
  ASSERT_EQ(m_dev->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
  ASSERT_EQ(m_dev->CreateVertexBuffer(256, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb), D3D_OK);
  ASSERT_EQ(m_dev->CreateIndexBuffer(64, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
  ASSERT_EQ(m_dev->SetTexture(0, tex), D3D_OK);
  ASSERT_EQ(m_dev->SetTexture(1, tex), D3D_OK);
  ASSERT_EQ(m_dev->SetStreamSource(0, vb, 16), D3D_OK);
  ASSERT_EQ(m_dev->SetIndices(ib, 4), D3D_OK);
  // Ours plus one per binding.
  EXPECT_EQ(tex->AddRef(), 4u);
  EXPECT_EQ(tex->Release(), 3u);
  EXPECT_EQ(vb->AddRef(), 3u);
  EXPECT_EQ(vb->Release(), 2u);
  IDirect3DBaseTexture8* got = nullptr;
  ASSERT_EQ(m_dev->GetTexture(1, &got), D3D_OK);
  EXPECT_EQ(got, tex);
  EXPECT_EQ(got->Release(), 3u);
  UINT base = 0;
  IDirect3DIndexBuffer8* gotIb = nullptr;
  ASSERT_EQ(m_dev->GetIndices(&gotIb, &base), D3D_OK);
  EXPECT_EQ(base, 4u);
  EXPECT_EQ(gotIb->Release(), 2u);
  // A surface level shares its texture's count.
  IDirect3DSurface8* level = nullptr;
  ASSERT_EQ(tex->GetSurfaceLevel(0, &level), D3D_OK);
  EXPECT_EQ(tex->AddRef(), 5u);
  EXPECT_EQ(tex->Release(), 4u);
  EXPECT_EQ(level->Release(), 3u);
  ASSERT_EQ(m_dev->SetTexture(1, nullptr), D3D_OK);
  EXPECT_EQ(tex->Release(), 1u);  // stage 0 still holds it
  EXPECT_EQ(vb->Release(), 1u);
  EXPECT_EQ(ib->Release(), 1u);
  // Releasing the device (TearDown) drops the last references; the live-object
  // count then shows that all three are freed.
}

TEST_F(StateTest, ARecordedBlockLeavesTheDeviceAloneUntilApplied) {
  ASSERT_EQ(m_dev->BeginStateBlock(), D3D_OK);
  EXPECT_EQ(m_dev->BeginStateBlock(), D3DERR_INVALIDCALL);
  ASSERT_EQ(m_dev->SetRenderState(D3DRS_ZENABLE, FALSE), D3D_OK);
  ASSERT_EQ(m_dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_EQUAL), D3D_OK);
  ASSERT_EQ(m_dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR), D3D_OK);
  DWORD block = 0;
  ASSERT_EQ(m_dev->EndStateBlock(&block), D3D_OK);
  EXPECT_NE(block, 0u);
  EXPECT_EQ(Rs(D3DRS_ZENABLE), DWORD(D3DZB_TRUE));
  EXPECT_EQ(Rs(D3DRS_ZFUNC), DWORD(D3DCMP_LESSEQUAL));
  ASSERT_EQ(m_dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
  ASSERT_EQ(m_dev->ApplyStateBlock(block), D3D_OK);
  EXPECT_EQ(Rs(D3DRS_ZENABLE), DWORD(D3DZB_FALSE));
  EXPECT_EQ(Rs(D3DRS_ZFUNC), DWORD(D3DCMP_EQUAL));
  EXPECT_EQ(Tss(0, D3DTSS_MINFILTER), DWORD(D3DTEXF_LINEAR));
  EXPECT_EQ(Rs(D3DRS_CULLMODE), DWORD(D3DCULL_NONE));  // not in the block
  ASSERT_EQ(m_dev->DeleteStateBlock(block), D3D_OK);
  EXPECT_EQ(m_dev->ApplyStateBlock(block), D3DERR_INVALIDCALL);
  EXPECT_EQ(m_dev->DeleteStateBlock(block), D3DERR_INVALIDCALL);
  EXPECT_EQ(m_dev->EndStateBlock(&block), D3DERR_INVALIDCALL);
}

TEST_F(StateTest, CaptureTakesTheCurrentValuesOfTheBlocksOwnStatesOnly) {
  ASSERT_EQ(m_dev->BeginStateBlock(), D3D_OK);
  ASSERT_EQ(m_dev->SetRenderState(D3DRS_ALPHAREF, 1), D3D_OK);
  DWORD block = 0;
  ASSERT_EQ(m_dev->EndStateBlock(&block), D3D_OK);
  ASSERT_EQ(m_dev->SetRenderState(D3DRS_ALPHAREF, 200), D3D_OK);
  ASSERT_EQ(m_dev->SetRenderState(D3DRS_FOGENABLE, TRUE), D3D_OK);
  ASSERT_EQ(m_dev->CaptureStateBlock(block), D3D_OK);
  ASSERT_EQ(m_dev->SetRenderState(D3DRS_ALPHAREF, 7), D3D_OK);
  ASSERT_EQ(m_dev->SetRenderState(D3DRS_FOGENABLE, FALSE), D3D_OK);
  ASSERT_EQ(m_dev->ApplyStateBlock(block), D3D_OK);
  EXPECT_EQ(Rs(D3DRS_ALPHAREF), 200u);
  EXPECT_EQ(Rs(D3DRS_FOGENABLE), DWORD(FALSE));
}

TEST_F(StateTest, BlocksCreatedByTypeHoldTheirHalfOfTheState) {
  struct Case {
    D3DSTATEBLOCKTYPE type;
    bool pixel;   // takes back ALPHAREF (a pixel state)
    bool vertex;  // takes back LIGHTING (a vertex state) and the vertex format
    bool world;   // takes back the world matrix
  } cases[] = {{D3DSBT_ALL, true, true, true},
               {D3DSBT_PIXELSTATE, true, false, false},
               {D3DSBT_VERTEXSTATE, false, true, false}};
  for (const Case& c : cases) {
    D3DMATRIX m1 = Translation(1, 0, 0), m2 = Translation(2, 0, 0), got{};
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_ALPHAREF, 10), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_LIGHTING, TRUE), D3D_OK);
    ASSERT_EQ(m_dev->SetVertexShader(D3DFVF_XYZ), D3D_OK);
    ASSERT_EQ(m_dev->SetTransform(D3DTS_WORLD, &m1), D3D_OK);
    DWORD block = 0;
    ASSERT_EQ(m_dev->CreateStateBlock(c.type, &block), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_ALPHAREF, 20), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
    ASSERT_EQ(m_dev->SetVertexShader(D3DFVF_XYZRHW), D3D_OK);
    ASSERT_EQ(m_dev->SetTransform(D3DTS_WORLD, &m2), D3D_OK);
    ASSERT_EQ(m_dev->ApplyStateBlock(block), D3D_OK);
    EXPECT_EQ(Rs(D3DRS_ALPHAREF), c.pixel ? 10u : 20u) << c.type;
    EXPECT_EQ(Rs(D3DRS_LIGHTING), c.vertex ? DWORD(TRUE) : DWORD(FALSE)) << c.type;
    DWORD fvf = 0;
    ASSERT_EQ(m_dev->GetVertexShader(&fvf), D3D_OK);
    EXPECT_EQ(fvf, c.vertex ? D3DFVF_XYZ : D3DFVF_XYZRHW) << c.type;
    ASSERT_EQ(m_dev->GetTransform(D3DTS_WORLD, &got), D3D_OK);
    EXPECT_EQ(got._41, c.world ? 1.0f : 2.0f) << c.type;
    ASSERT_EQ(m_dev->DeleteStateBlock(block), D3D_OK);
  }
  DWORD block = 0;
  EXPECT_EQ(m_dev->CreateStateBlock(D3DSTATEBLOCKTYPE(9), &block), D3DERR_INVALIDCALL);
}

TEST_F(StateTest, ABlockHoldingATextureKeepsItAliveUntilDeleted) {
  IDirect3DTexture8* tex = nullptr;
  ASSERT_EQ(m_dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
  ASSERT_EQ(m_dev->SetTexture(0, tex), D3D_OK);
  DWORD block = 0;
  ASSERT_EQ(m_dev->CreateStateBlock(D3DSBT_ALL, &block), D3D_OK);
  ASSERT_EQ(m_dev->SetTexture(0, nullptr), D3D_OK);
  EXPECT_EQ(tex->Release(), 1u);  // the block's reference
  ASSERT_EQ(m_dev->ApplyStateBlock(block), D3D_OK);
  IDirect3DBaseTexture8* got = nullptr;
  ASSERT_EQ(m_dev->GetTexture(0, &got), D3D_OK);
  EXPECT_EQ(got, static_cast<IDirect3DBaseTexture8*>(tex));
  got->Release();
  ASSERT_EQ(m_dev->SetTexture(0, nullptr), D3D_OK);
  ASSERT_EQ(m_dev->DeleteStateBlock(block), D3D_OK);
}

TEST_F(StateTest, EveryCallIsLoggedInTheRecordForm) {
  EvD3D8RecordClearCalls();
  ASSERT_EQ(m_dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
  ASSERT_EQ(m_dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD), D3D_OK);
  EXPECT_EQ(m_dev->SetRenderState(D3DRS_CULLMODE, 9), D3DERR_INVALIDCALL);
  ASSERT_EQ(m_dev->SetTexture(0, nullptr), D3D_OK);
  EXPECT_STREQ(EvD3D8RecordCallText(),
               "SetRenderState(22, 1)\n"
               "SetTextureStageState(1, 1, 7)\n"
               "SetRenderState(22, 9) = 0x8876086C\n"
               "SetTexture(0, null)\n");
}

}  // namespace
