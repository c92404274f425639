// The Direct3D 8 device on the record back end: start-up and its events,
// the state mapping and its cache, vertex formats, lights, state blocks,
// buffers and their misuse, draws, device loss and recovery, mode changes
// and bad input.
#include <evplat/d3d8/d3d8_record.h>
#include <evplat/dxutil/dxutil.h>
#include <evplat/win32/user.h>

#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_hardware_win32.h"
#include "base/math/ev_ligth.h"
#include "dx8_test_support.h"
#include "graph/dx8/evg_buf_mgr_d3d8.h"
#include "graph/dx8/evg_stat_d3d8.h"
#include "graph/dx8/evg_texture_d3d8.h"
#include "graph/evg_image.h"

using namespace dx8test;
using ev_graph_dx8::EvgDeviceD3D8;
using Lines = std::vector<std::string>;

namespace {

double g_clock = 100.0;

std::string AllLogLines() {
  std::string all;
  for (const std::string& l : LogLines()) all += l;
  return all;
}
double FakeClock() { return g_clock; }

class DeviceTest : public Dx8Test {
 protected:
  void SetUp() override {
    Dx8Test::SetUp();
    EvDxUtilSetClock(FakeClock);
    g_clock = 100.0;
  }
  void TearDown() override {
    Dx8Test::TearDown();
    EvDxUtilSetClock(nullptr);
  }
  static std::string Calls() { return EvD3D8RecordCallText(); }
  static bool Called(const std::string& call) { return Calls().find(call + "\n") != std::string::npos; }
  static int Count(const std::string& piece) {
    int n = 0;
    for (UINT i = 0; i < EvD3D8RecordCallCount(); ++i)
      if (std::string(EvD3D8RecordCall(i)).find(piece) != std::string::npos) ++n;
    return n;
  }
};

TEST_F(DeviceTest, StartingMakesTheDeviceByNameAndRaisesCreateThenReset) {
  ASSERT_TRUE(Start());
  EXPECT_STREQ(Device()->m_szName, "DeviceDX8");
  EXPECT_STREQ(Device()->GetClassType()->GetName(), "EvgDeviceD3D8");
  EXPECT_EQ(Events(), (Lines{"DeviceCreate", "DeviceReset"}));
  EXPECT_TRUE(Device()->IsActive());
  EXPECT_TRUE(Device()->IsWindowed());
  EXPECT_FALSE(Device()->HasFocus());
  EXPECT_STREQ(Device()->GetDeviceDescription(), "HAL");
  EXPECT_EQ(Device()->m_iDisplayWidth, 320);
  EXPECT_EQ(Device()->m_iDisplayHeight, 240);
  // The record adapter's desktop is X8R8G8B8: format code 1, 32 bits.
  EXPECT_EQ(Device()->m_iDisplayFormat, 1);
  EXPECT_EQ(Device()->m_iDisplayBits, 32);
  EXPECT_TRUE(Logged("----- Device: HAL (hw vp): Record adapter ----------\n"));
}

TEST_F(DeviceTest, ShuttingDownRaisesLostAndDestroyAndFreesEverything) {
  const UINT before = EvD3D8LiveObjects();
  ASSERT_TRUE(Start());
  Events().clear();
  Stop();
  EXPECT_EQ(Events(), (Lines{"DeviceLost", "DeviceDestroy"}));
  EXPECT_EQ(EvD3D8LiveObjects(), before);
}

// The machine-facts collector learns the display from the started device.
TEST_F(DeviceTest, TheStartedDeviceGivesTheCollectorItsDisplayFacts) {
  ev_base::EvSystemInfoImplWin32 before;
  before.Collect();
  EXPECT_STREQ(before.GetDisplayDescription(), "Unknown");

  ASSERT_TRUE(Start());
  // What the adapters themselves say, the last one winning.
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  ASSERT_GT(d3d->GetAdapterCount(), 0u);
  const UINT last = d3d->GetAdapterCount() - 1;
  D3DADAPTER_IDENTIFIER8 id;
  D3DDISPLAYMODE mode;
  ASSERT_EQ(d3d->GetAdapterIdentifier(last, 0, &id), D3D_OK);
  ASSERT_EQ(d3d->GetAdapterDisplayMode(last, &mode), D3D_OK);
  d3d->Release();
  char expectedMode[64];
  snprintf(expectedMode, sizeof expectedMode, "[%u*%u][%u][%d]", mode.Width, mode.Height,
           mode.RefreshRate, int(mode.Format));

  ev_base::EvSystemInfoImplWin32 info;
  EXPECT_TRUE(info.Collect());
  EXPECT_STREQ(info.GetDisplayDescription(), id.Description);
  EXPECT_STREQ(info.GetDisplayDriver(), id.Driver);
  EXPECT_STREQ(info.GetDisplayMode(), expectedMode);
  EXPECT_EQ(info.GetVideoTotal(), 0u) << "no video-memory query here";
  ev_base::EvSystemSummary summary;
  info.GetSummary(&summary);
  EXPECT_STREQ(summary.m_displayDescription, id.Description);

  // Once the device is gone the collector no longer asks for it.
  Stop();
  ev_base::EvSystemInfoImplWin32 after;
  after.Collect();
  EXPECT_STREQ(after.GetDisplayDescription(), "Unknown");
  EXPECT_FALSE(ev_graph_dx8::EvgD3D8DisplayFacts(nullptr));
}

struct StateCase {
  int32_t index;
  D3DRENDERSTATETYPE state;
  uint32_t value, sent;
};

TEST_F(DeviceTest, EachEngineStateGoesToItsDirect3DState) {
  ASSERT_TRUE(Start());
  const StateCase cases[] = {
      {0, D3DRS_ZENABLE, 0, 0},           {1, D3DRS_ZWRITEENABLE, 0, 0},   {2, D3DRS_ZFUNC, 8, 8},
      {3, D3DRS_COLORWRITEENABLE, 7, 15}, {3, D3DRS_COLORWRITEENABLE, 0, 0}, {4, D3DRS_ALPHATESTENABLE, 1, 1},
      {5, D3DRS_ALPHAREF, 128, 128},      {6, D3DRS_ALPHAFUNC, 5, 5},      {7, D3DRS_CULLMODE, 3, 3},
      {8, D3DRS_DITHERENABLE, 1, 1},      {9, D3DRS_LIGHTING, 0, 0},       {10, D3DRS_ALPHABLENDENABLE, 1, 1},
      {11, D3DRS_SRCBLEND, 6, 6},         {12, D3DRS_DESTBLEND, 7, 7},     {13, D3DRS_AMBIENT, 0x123456, 0x123456},
      {14, D3DRS_FILLMODE, 2, 2},         {15, D3DRS_DIFFUSEMATERIALSOURCE, 1, 1},
      {16, D3DRS_SPECULARMATERIALSOURCE, 1, 1}, {17, D3DRS_AMBIENTMATERIALSOURCE, 1, 1},
      {18, D3DRS_EMISSIVEMATERIALSOURCE, 1, 1}, {19, D3DRS_SPECULARENABLE, 1, 1}, {20, D3DRS_BLENDOP, 3, 3},
      {21, D3DRS_MULTISAMPLEANTIALIAS, 1, 1},   {22, D3DRS_NORMALIZENORMALS, 1, 1},
      {23, D3DRS_EDGEANTIALIAS, 1, 1},
  };
  for (const StateCase& c : cases) {
    EvD3D8RecordClearCalls();
    EXPECT_TRUE(Device()->SetRenderState(c.index, c.value));
    char want[64];
    std::snprintf(want, sizeof want, "SetRenderState(%u, %u)", unsigned(c.state), c.sent);
    EXPECT_TRUE(Called(want)) << "index " << c.index << ": " << Calls();
    EXPECT_EQ(Device()->GetRenderState(c.index), c.value);
  }
}

TEST_F(DeviceTest, TheSameStateTwiceMakesOneCall) {
  ASSERT_TRUE(Start());
  EvD3D8RecordClearCalls();
  Device()->SetRenderState(ev_graph::EVGRS_ALPHA_REF, 77);
  Device()->SetRenderState(ev_graph::EVGRS_ALPHA_REF, 77);
  Device()->SetAmbient(0x404040);
  Device()->SetAmbient(0x404040);
  EXPECT_EQ(Count("SetRenderState(24, 77)"), 1);
  EXPECT_EQ(Count("SetRenderState(139, 4210752)"), 1) << Calls();
}

TEST_F(DeviceTest, StatesAndStagesOutOfRangeFailWithALogLine) {
  ASSERT_TRUE(Start());
  EvD3D8RecordClearCalls();
  EXPECT_FALSE(Device()->SetRenderState(24, 1));
  EXPECT_FALSE(Device()->SetRenderState(-1, 1));
  EXPECT_EQ(Device()->GetRenderState(99), 0u);
  EXPECT_TRUE(Logged("SetRenderState: state 24 out of range.\n"));
  EXPECT_EQ(EvD3D8RecordCallCount(), 0u);
  EvMatrix4 m;
  m.SetIdentity();
  EXPECT_EQ(Device()->SetTransform(static_cast<ev_graph::EvgTransformMode>(7), m), D3DERR_INVALIDCALL);
  EXPECT_NE(Thrown([&] { Device()->SetTransform(ev_graph::EVGTS_TEXTURE, m); }).find("eMode!=EVGTS_TEXTURE"),
            std::string::npos);
  EXPECT_NE(Thrown([&] { Device()->SetTextureTransform(8, m); })
                .find("iIdx>=0 && iIdx<m_Ability.iMaxMultiTextures"),
            std::string::npos);
  EXPECT_NE(Thrown([&] { Device()->GetTextureTransform(0, m); }).find("iIdx>0 && iIdx<m_Ability.iMaxMultiTextures"),
            std::string::npos);
  EXPECT_EQ(Device()->SetTextureTransform(0, m), D3D_OK);
  // A stream number past the device's streams fails in Direct3D.
  uint32_t id = 0;
  Device()->GetVertexStreamManager()->Lock(&id, 16, 16, nullptr, nullptr);
  Device()->GetVertexStreamManager()->Unlock(id);
  EXPECT_FALSE(Device()->SetStream(99, id));
  EXPECT_FALSE(Device()->DrawPrimitive(static_cast<ev_graph::EvgPrimitiveType>(9), &m, 1, 1));
}

struct FormatCase {
  uint32_t code;
  DWORD fvf;
  uint32_t size;
};

TEST_F(DeviceTest, VertexFormatCodesMapToFlexibleFormatsAndSizes) {
  ASSERT_TRUE(Start());
  const FormatCase cases[] = {
      {10, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, 20},
      {29, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1, 36},
      {42, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2, 36},
      {141, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX4, 60},
      {285, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1, 40},
      {3, D3DFVF_XYZ, 12},  // not listed: position only
  };
  for (const FormatCase& c : cases) {
    EvD3D8RecordClearCalls();
    EXPECT_TRUE(Device()->SetVertexShader(c.code));
    EXPECT_EQ(Device()->GetVertexSize(), c.size) << c.code;
    EXPECT_EQ(Device()->m_dwPlatformVertexFormat, c.fvf) << c.code;
    EXPECT_TRUE(Called("SetVertexShader(" + std::to_string(c.fvf) + ")")) << Calls();
  }
  EvD3D8RecordClearCalls();
  Device()->SetVertexShader(3);
  EXPECT_EQ(EvD3D8RecordCallCount(), 0u);  // unchanged: no call
  EXPECT_NE(Thrown([&] { Device()->SetVertexShader(32768); }).find("Unsupported VertexShader"), std::string::npos);
}

TEST_F(DeviceTest, ANullLightSwitchesOffTheRestAndSpotLightsNeedPositionalLighting) {
  D3DCAPS8 caps;
  EvD3D8RecordGetCaps(D3DDEVTYPE_HAL, &caps);
  caps.VertexProcessingCaps &= ~D3DVTXPCAPS_POSITIONALLIGHTS;
  caps.MaxActiveLights = 8;
  EvD3D8RecordSetCaps(D3DDEVTYPE_HAL, &caps);
  ASSERT_TRUE(Start());
  EvD3D8RecordClearCalls();
  EXPECT_TRUE(Device()->SetLight(2, nullptr));
  for (int i = 2; i < 8; ++i) EXPECT_TRUE(Called("LightEnable(" + std::to_string(i) + ", 0)")) << Calls();
  EXPECT_FALSE(Called("LightEnable(1, 0)"));
  EXPECT_FALSE(Device()->SetLight(8, nullptr));

  EvLightRecord spot{};
  spot.type = EV_LIGHT_SPOT;
  spot.direction.Set(0, 0, -1);
  spot.position.Set(5, 6, 7);
  EvD3D8RecordClearCalls();
  EXPECT_TRUE(Device()->SetLight(0, &spot));
  EXPECT_TRUE(Called("LightEnable(0, 1)"));
  EXPECT_TRUE(Called("SetLight(0, 3)")) << Calls();  // directional
  D3DLIGHT8 sent;
  Platform()->GetLight(0, &sent);
  EXPECT_EQ(sent.Direction.z, -1.0f);
  EXPECT_EQ(sent.Position.x, 0.0f);  // only the direction went
}

TEST_F(DeviceTest, MaterialsKeepPackedColoursAndSendFloats) {
  ASSERT_TRUE(Start());
  const float d[4] = {1.0f, 0.5f, 0.25f, 0.5f}, z[4] = {0, 0, 0, 0}, over[4] = {2.0f, -1.0f, 0.999f, 1.0f};
  EXPECT_TRUE(Device()->SetMaterialRgba(d, over, z, z, 8.0f));
  // Each component times 255, truncated and clamped.
  EXPECT_EQ(Device()->m_material.diffuse, 0x7FFF7F3Fu);
  EXPECT_EQ(Device()->m_material.ambient, 0xFFFF00FEu);
  EXPECT_TRUE(Device()->SetMaterialRgb(d, d, z, z, 1.0f));
  EXPECT_EQ(Device()->m_material.diffuse, 0xFFFF7F3Fu);
  D3DMATERIAL8 m;
  Platform()->GetMaterial(&m);
  EXPECT_EQ(m.Diffuse.a, 1.0f);
  ev_graph::EvgMaterial packed;
  packed.diffuse = 0x80FF0000u;
  EXPECT_TRUE(Device()->SetMaterial(packed));
  Platform()->GetMaterial(&m);
  EXPECT_FLOAT_EQ(m.Diffuse.r, 1.0f);
  EXPECT_FLOAT_EQ(m.Diffuse.a, 128.0f / 255.0f);
}

TEST_F(DeviceTest, RenderParametersMapBlendsOperationsAndArguments) {
  ASSERT_TRUE(Start());
  ev_graph::EvRenderParam p;
  p.blend = 1;
  p.srcBlend = ev_graph::EVGBLEND_SRCALPHA;
  p.destBlend = ev_graph::EVGBLEND_ONE;
  p.stageCount = 1;
  p.stages[0].colorOp = ev_graph::EVGTOP_MODULATE;
  p.stages[0].colorArg1 = ev_graph::EVGTA_TEXTURE;
  p.stages[0].colorArg2 = ev_graph::EVGTA_DIFFUSE;
  p.stages[0].colorArg0 = ev_graph::EVGTA_NONE;
  EvD3D8RecordClearCalls();
  Device()->BeginRenderParam(p);
  EXPECT_TRUE(Called("SetRenderState(27, 1)")) << Calls();   // alpha blending on
  EXPECT_TRUE(Called("SetRenderState(19, 5)"));              // source alpha
  EXPECT_TRUE(Called("SetRenderState(20, 2)"));              // one
  EXPECT_TRUE(Called("SetTextureStageState(0, 1, 4)"));      // modulate
  EXPECT_TRUE(Called("SetTextureStageState(0, 2, 2)"));      // texture
  EXPECT_TRUE(Called("SetTextureStageState(0, 3, 0)"));      // diffuse
  // Selects nothing; our layer refuses the mask as an argument, harmlessly.
  EXPECT_NE(Calls().find("SetTextureStageState(0, 26, 15)"), std::string::npos);
  EXPECT_TRUE(Called("SetTextureStageState(1, 1, 1)"));      // stage 1 disabled
  EXPECT_TRUE(Called("SetTexture(0, null)"));
}

TEST_F(DeviceTest, TenStagesOnFourTexturesApplyFourAndNeedThreePasses) {
  D3DCAPS8 caps;
  EvD3D8RecordGetCaps(D3DDEVTYPE_HAL, &caps);
  caps.MaxSimultaneousTextures = 4;
  EvD3D8RecordSetCaps(D3DDEVTYPE_HAL, &caps);
  ASSERT_TRUE(Start());
  ev_graph::EvRenderParam p;
  p.stageCount = 10;
  EvD3D8RecordClearCalls();
  Device()->BeginRenderParam(p);
  EXPECT_EQ(Device()->m_iStagesApplied, 4);
  EXPECT_EQ(Device()->m_iPassesNeeded, 3);
  EXPECT_FALSE(Called("SetTextureStageState(4, 1, 1)"));
  EXPECT_EQ(Count("SetTexture("), 4);
}

TEST_F(DeviceTest, AfterAResetOnlyAStageThatTurnsItsTransformOnSendsIt) {
  ASSERT_TRUE(Start());
  ASSERT_EQ(Device()->OnDeviceReset(), S_OK);
  ev_graph::EvRenderParam p;
  p.stageCount = 1;
  EvD3D8RecordClearCalls();
  Device()->BeginRenderParam(p);
  EXPECT_EQ(Count("SetTextureStageState(0, 24,"), 0) << Calls();
  EXPECT_EQ(Count("SetTransform(16,"), 0) << Calls();
  // On: the flags (unknown since the reset) and the matrix go out.
  p.stages[0].transformOn = 1;
  p.stages[0].matrix.SetIdentity();
  EvD3D8RecordClearCalls();
  Device()->BeginRenderParam(p);
  EXPECT_TRUE(Called("SetTextureStageState(0, 24, 2)")) << Calls();
  EXPECT_EQ(Count("SetTransform(16,"), 1) << Calls();
  // The same flags again: only the matrix.
  EvD3D8RecordClearCalls();
  Device()->BeginRenderParam(p);
  EXPECT_EQ(Count("SetTextureStageState(0, 24,"), 0) << Calls();
  EXPECT_EQ(Count("SetTransform(16,"), 1) << Calls();
  // Off after on: flags 0 and the identity, once.
  p.stages[0].transformOn = 0;
  EvD3D8RecordClearCalls();
  Device()->BeginRenderParam(p);
  EXPECT_TRUE(Called("SetTextureStageState(0, 24, 0)")) << Calls();
  EXPECT_EQ(Count("SetTransform(16,"), 1) << Calls();
  EvD3D8RecordClearCalls();
  Device()->BeginRenderParam(p);
  EXPECT_EQ(Count("SetTextureStageState(0, 24,"), 0) << Calls();
  EXPECT_EQ(Count("SetTransform(16,"), 0) << Calls();
}

TEST_F(DeviceTest, EveryStateCallOfARenderParameterIsCounted) {
  ASSERT_TRUE(Start());
  ev_graph::EvRenderParam p;
  p.stageCount = 2;
  p.blend = 1;
  p.textureFactor = 0xFF336699u;
  ev_graph_dx8::EvgResetCounters();
  EvD3D8RecordClearCalls();
  Device()->BeginRenderParam(p);
  const int stateCalls = Count("SetRenderState(") + Count("SetTextureStageState(");
  ASSERT_GT(stateCalls, 0);
  EXPECT_EQ(ev_graph_dx8::EvgCounter(ev_graph_dx8::EVGC_SET_STATE).count, stateCalls);
  EXPECT_EQ(ev_graph_dx8::EvgCounter(ev_graph_dx8::EVGC_SET_SHADE).count, 1);
}

TEST_F(DeviceTest, StateBlocksCaptureAndApply) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Device()->BeginStateBlock());
  Platform()->SetRenderState(D3DRS_ALPHAREF, 33);
  uint32_t block = 0;
  ASSERT_TRUE(Device()->EndStateBlock(&block));
  ASSERT_NE(block, 0u);
  Platform()->SetRenderState(D3DRS_ALPHAREF, 90);
  ASSERT_TRUE(Device()->ApplyStateBlock(block));
  DWORD v = 0;
  Platform()->GetRenderState(D3DRS_ALPHAREF, &v);
  EXPECT_EQ(v, 33u);
  Platform()->SetRenderState(D3DRS_ALPHAREF, 51);
  ASSERT_TRUE(Device()->CaptureStateBlock(block));
  Platform()->SetRenderState(D3DRS_ALPHAREF, 1);
  Device()->ApplyStateBlock(block);
  Platform()->GetRenderState(D3DRS_ALPHAREF, &v);
  EXPECT_EQ(v, 51u);
  EXPECT_TRUE(Device()->DeleteStateBlock(block));
  EXPECT_FALSE(Device()->ApplyStateBlock(block));
}

TEST_F(DeviceTest, TheBlitStateBlockSetsItsStatesWithoutTheCache) {
  ASSERT_TRUE(Start());
  uint32_t before = Device()->GetRenderState(ev_graph::EVGRS_DEPTH_FUNC);
  uint32_t block = 0;
  ev_graph_dx8::EvgResetCounters();
  ASSERT_TRUE(Device()->RecordBlitStateBlock(&block));
  EXPECT_EQ(ev_graph_dx8::EvgCounter(ev_graph_dx8::EVGC_SET_STATE).count, 1);
  Platform()->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  Device()->ApplyStateBlock(block);
  DWORD v = 0;
  Platform()->GetRenderState(D3DRS_ZFUNC, &v);
  EXPECT_EQ(v, DWORD(D3DCMP_EQUAL));
  Platform()->GetTextureStageState(0, D3DTSS_MIPFILTER, &v);
  EXPECT_EQ(v, DWORD(D3DTEXF_NONE));
  EXPECT_EQ(Device()->GetRenderState(ev_graph::EVGRS_DEPTH_FUNC), before);
}

TEST_F(DeviceTest, DirectBuffersAndTheirLockMisuse) {
  ASSERT_TRUE(Start());
  void* vb = nullptr;
  ASSERT_TRUE(Device()->CreateVertexBuffer(64, &vb, 0x8 | 4));
  EXPECT_NE(Calls().find("CreateVertexBuffer(64, 8, 0, 1 -> vb#"), std::string::npos) << Calls();  // bit 4 dropped, managed
  void* data = nullptr;
  EXPECT_TRUE(Device()->LockVertexBuffer(vb, &data, 0, 32, ev_graph::EVGLK_NONE));
  EXPECT_NE(data, nullptr);
  EXPECT_FALSE(Device()->LockVertexBuffer(vb, &data, 0, 32, ev_graph::EVGLK_NONE));  // locked twice
  EXPECT_TRUE(Device()->UnLockVertexBuffer(vb));
  EXPECT_FALSE(Device()->UnLockVertexBuffer(vb));  // not locked
  EXPECT_FALSE(Device()->LockVertexBuffer(vb, &data, 48, 32, ev_graph::EVGLK_NONE));  // past the end
  EXPECT_FALSE(Device()->LockVertexBuffer(nullptr, &data, 0, 4, 0));
  EXPECT_TRUE(Device()->ReleaseVertexBuffer(vb));
  void* ib = nullptr;
  ASSERT_TRUE(Device()->CreateIndexBuffer(12, &ib, 0x200));
  EXPECT_NE(Calls().find("CreateIndexBuffer(12, 512, 101, 0 -> ib#"), std::string::npos) << Calls();  // dynamic: default pool
  EXPECT_TRUE(Device()->ReleaseIndexBuffer(ib));
}

TEST_F(DeviceTest, APoolLockTheDeviceRefusesRaisesTheAssertionText) {
  ASSERT_TRUE(Start());
  EvD3D8RecordFailNext("Lock", D3DERR_INVALIDCALL, 1);
  uint32_t id = 0;
  std::string text = Thrown([&] { Device()->GetVertexStreamManager()->Lock(&id, 16, 16, nullptr, nullptr); });
  EXPECT_NE(text.find("m_pDevice->LockVertexBuffer( pStream->pHWStream, &pBuf, dwOffset, dwSize, "
                      "bDiscard?EVGLK_DISCARD:EVGLK_NOOVERWRITE)"),
            std::string::npos)
      << text;
  // Unlocking an entry twice unlocks a buffer that is no longer locked.
  Device()->GetIndexStreamManager()->Lock(&id, 6, 2, nullptr, nullptr);
  Device()->GetIndexStreamManager()->Unlock(id);
  text = Thrown([&] { Device()->GetIndexStreamManager()->Unlock(id); });
  EXPECT_NE(text.find("m_pDevice->UnLockIndexBuffer(pStream->pHWStream)"), std::string::npos) << text;
}

TEST_F(DeviceTest, DrawsCountPrimitivesAndCheckTheirLimits) {
  D3DCAPS8 caps;
  EvD3D8RecordGetCaps(D3DDEVTYPE_HAL, &caps);
  caps.MaxPrimitiveCount = 100;
  EvD3D8RecordSetCaps(D3DDEVTYPE_HAL, &caps);
  ASSERT_TRUE(Start());
  Device()->SetVertexShader(10);
  struct V {
    float x, y, z, w;
    DWORD c;
  } v[30] = {};
  uint16_t idx[30] = {};
  EvD3D8RecordClearCalls();
  Device()->m_iPrimitivesDrawn = 0;
  ASSERT_TRUE(Device()->BeginScene());
  EXPECT_TRUE(Device()->DrawIndexPrimitive(ev_graph::EVGPT_TRIANGLELIST, v, 30, idx, 30, -1));
  EXPECT_EQ(Device()->EndScene(), D3D_OK);
  EXPECT_TRUE(Called("DrawIndexedPrimitiveUP(4, 0, 30, 10, indices, 101, data, 20)")) << Calls();
  EXPECT_EQ(Device()->m_iPrimitivesDrawn, 10);
  EXPECT_FALSE(Device()->DrawPrimitive(ev_graph::EVGPT_TRIANGLELIST, v, 3, -1));
  EXPECT_FALSE(Device()->DrawPrimitiveVB(ev_graph::EVGPT_TRIANGLELIST, -1, 3, 1));
  EXPECT_EQ(Thrown([&] { Device()->DrawPrimitiveVB(ev_graph::EVGPT_TRIANGLELIST, 0, 3, 101); }),
            "DrawPrimitiveVB.MaxPrimitiveCount");
  EXPECT_EQ(Thrown([&] { Device()->DrawIndexPrimitive(ev_graph::EVGPT_TRIANGLELIST, v, 3, idx, 303, -1); }),
            "DrawIndexPrimitive.MaxPrimitiveCount");
  EXPECT_FALSE(Device()->DrawIndexPrimitiveVB(ev_graph::EVGPT_TRIANGLELIST, 0, 3, 0, 101));
  for (int which = 0; which < 2; ++which) {
    const std::string thrown = Thrown([&] {
      if (which == 0)
        Device()->DrawPrimitiveVB(ev_graph::EVGPT_TRIANGLELIST, 0, 0, 1);
      else
        Device()->DrawIndexPrimitiveVB(ev_graph::EVGPT_TRIANGLELIST, 0, 0, 0, 1);
    });
    EXPECT_NE(thrown.find("Assert: dwVerticesCount!=0\n"), std::string::npos) << which << ": " << thrown;
  }
  EXPECT_NE(Thrown([&] { Device()->DrawPrimitive(ev_graph::EVGPT_TRIANGLELIST, nullptr, 3, 1); })
                .find("pVertices!=NULL && dwVerticesCount!=0"),
            std::string::npos);
  EvD3D8RecordClearCalls();
  ev_graph_dx8::EvgResetCounters();
  EXPECT_TRUE(Device()->Clear(false, false, false, 0, 1.0f, 0));
  EXPECT_EQ(EvD3D8RecordCallCount(), 0u);
  EXPECT_EQ(ev_graph_dx8::EvgCounter(ev_graph_dx8::EVGC_CLEAR).count, 0);  // nothing cleared, nothing timed
  EXPECT_TRUE(Device()->Clear(false, true, false, 0, 1.0f, 0));
  EXPECT_EQ(ev_graph_dx8::EvgCounter(ev_graph_dx8::EVGC_CLEAR).count, 1);
}

TEST_F(DeviceTest, StreamsSelectTheEntryBufferStrideAndFirstVertex) {
  ASSERT_TRUE(Start());
  auto* vb = Device()->GetVertexStreamManager();
  auto* ib = Device()->GetIndexStreamManager();
  uint32_t a = 0, b = 0, i = 0;
  vb->Lock(&a, 60, 20, nullptr, nullptr);
  vb->Unlock(a);
  ib->Lock(&i, 6, 2, nullptr, nullptr);
  ib->Unlock(i);
  EvD3D8RecordClearCalls();
  ASSERT_TRUE(Device()->SetIndices(i));  // before any stream: base vertex 0
  EXPECT_TRUE(Calls().find("SetIndices(ib#") != std::string::npos && Calls().find(", 0)\n") != std::string::npos)
      << Calls();
  vb->Lock(&b, 60, 20, nullptr, nullptr);
  vb->Unlock(b);
  EvD3D8RecordClearCalls();
  ASSERT_TRUE(Device()->SetStream(0, b));
  ASSERT_TRUE(Device()->SetIndices(i));
  EXPECT_NE(Calls().find(", 20)\n"), std::string::npos) << Calls();  // stride
  EXPECT_NE(Calls().find(", 3)\n"), std::string::npos) << Calls();   // entry at vertex 3
  Device()->SetVertexShader(10);
  EvD3D8RecordClearCalls();
  ASSERT_TRUE(Device()->BeginScene());
  EXPECT_TRUE(Device()->DrawPrimitiveVB(ev_graph::EVGPT_TRIANGLELIST, 0, 3, 1));
  Device()->EndScene();
  EXPECT_TRUE(Called("DrawPrimitive(4, 3, 1)")) << Calls();
  EXPECT_EQ(Thrown([&] { Device()->SetIndices(i + (1u << 16)); }), "D3D8::SetIndices");
}

TEST_F(DeviceTest, ALostDeviceSkipsFramesAndRecoversWithItsEvents) {
  ASSERT_TRUE(Start());
  uint32_t stale = 0;
  Device()->GetVertexStreamManager()->Lock(&stale, 64, 16, nullptr, nullptr);
  Device()->GetVertexStreamManager()->Unlock(stale);
  Device()->SetRenderState(ev_graph::EVGRS_DITHER, 1);
  Events().clear();
  EvD3D8RecordLoseDevice(Platform());
  EXPECT_EQ(Device()->RenderScene(), 0);
  EXPECT_EQ(Events(), Lines{});  // nothing drawn while lost
  EvD3D8RecordAllowReset(Platform());
  EvD3D8RecordClearCalls();
  EXPECT_EQ(Device()->RenderScene(), 0);
  EXPECT_EQ(Events(), (Lines{"DeviceLost", "DeviceReset"}));
  EXPECT_TRUE(Device()->GetVertexStreamManager()->HasFixedStreams());
  EXPECT_EQ(Device()->GetVertexStreamManager()->GetEntry(stale), nullptr);
  // The valid cache entries are set again after the reset.
  EXPECT_TRUE(Called("SetRenderState(26, 1)")) << Calls();  // dither, as set
  EXPECT_TRUE(Called("SetRenderState(23, 4)")) << Calls();  // z-function less-or-equal
  EXPECT_TRUE(Called("SetRenderState(24, 1)")) << Calls();  // alpha reference 1
  Events().clear();
  EXPECT_EQ(Device()->RenderScene(), 0);
  EXPECT_EQ(Events(), (Lines{"RenderBegin", "RenderScene", "RenderEnd"}));
}

TEST_F(DeviceTest, AFrameClearsRaisesTheRenderEventsAndPresents) {
  ASSERT_TRUE(Start());
  Device()->m_dwClearColor = 0xFF102030u;
  Device()->m_iClearDepthAfterRender = 1;
  Events().clear();
  EvD3D8RecordClearCalls();
  EXPECT_EQ(Device()->RenderScene(), 0);
  EXPECT_EQ(Events(), (Lines{"RenderBegin", "RenderScene", "RenderEnd", "RenderClearZ"}));
  EXPECT_TRUE(Called("Clear(0, null, 3, 0xFF102030, 1, 0)")) << Calls();
  EXPECT_TRUE(Called("Clear(0, null, 2, 0x00000000, 1, 0)")) << Calls();
  EXPECT_NE(Calls().find("Present("), std::string::npos);
}

TEST_F(DeviceTest, AFailedFrameLogsAndClosesTheWindow) {
  ASSERT_TRUE(Start());
  EvD3D8RecordFailNext("Clear", D3DERR_INVALIDCALL, 1);
  EXPECT_NE(Device()->RenderScene(), 0);
  EXPECT_TRUE(Logged("D3D8::RenderScene error.\n"));
  MSG msg;
  bool closed = false;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) closed = closed || msg.message == WM_CLOSE;
  EXPECT_TRUE(closed);
}

TEST_F(DeviceTest, TickMovesTheFrameOnlyWhenTimePassed) {
  ASSERT_TRUE(Start());
  Events().clear();
  g_clock += 0.5;
  EXPECT_EQ(Device()->Tick(), 0);
  EXPECT_EQ(Device()->Tick(), 0);  // no time passed
  EXPECT_EQ(Events(), Lines{"FrameMove"});
  EXPECT_FLOAT_EQ(Device()->GetElapsedTime(), 0.5f);
}

TEST_F(DeviceTest, TheFrameRateTextChangesAtMostOnceASecond) {
  ASSERT_TRUE(Start());
  const std::string before = Device()->m_strFrameStats;
  for (double t : {100.2, 100.5, 100.9}) {
    g_clock = t;
    ASSERT_EQ(Device()->RenderScene(), 0);
    EXPECT_EQ(std::string(Device()->m_strFrameStats), before) << t;
  }
  g_clock = 101.5;
  ASSERT_EQ(Device()->RenderScene(), 0);
  const std::string first = Device()->m_strFrameStats;
  // Four frames in 1.5 seconds.
  EXPECT_EQ(first.rfind("2.67 fps (320x240x", 0), 0u) << first;
  g_clock = 102.4;
  ASSERT_EQ(Device()->RenderScene(), 0);
  EXPECT_EQ(std::string(Device()->m_strFrameStats), first);
  g_clock = 102.6;
  ASSERT_EQ(Device()->RenderScene(), 0);
  EXPECT_EQ(std::string(Device()->m_strFrameStats).rfind("1.82 fps (320x240x", 0), 0u)  // 2 in 1.1 s
      << Device()->m_strFrameStats;
}

TEST_F(DeviceTest, TheFrameRateTextCountsOnlyX8R8G8B8As32Bits) {
  const struct {
    D3DFORMAT desktop;
    const char* depth;
  } cases[] = {{D3DFMT_X8R8G8B8, "x32)"}, {D3DFMT_A8R8G8B8, "x16)"}, {D3DFMT_R5G6B5, "x16)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.desktop));
    EvD3D8RecordReset();
    const D3DDISPLAYMODE desktop = {1024, 768, 60, c.desktop};
    EvD3D8RecordSetDesktopMode(0, &desktop);
    const D3DDISPLAYMODE modes[] = {{640, 480, 60, c.desktop}, {800, 600, 60, c.desktop}};
    EvD3D8RecordSetModes(0, modes, 2);
    g_clock = 100.0;
    ASSERT_TRUE(Start());
    g_clock = 101.5;
    ASSERT_EQ(Device()->RenderScene(), 0);
    const std::string text = Device()->m_strFrameStats;
    EXPECT_NE(text.find(std::string("(320x240") + c.depth), std::string::npos) << text;
    Stop();
  }
}

TEST_F(DeviceTest, ResetDeviceToTheSameWindowSizeTouchesNothing) {
  ASSERT_TRUE(Start());
  EvD3D8RecordClearCalls();
  EXPECT_TRUE(Device()->ResetDevice(false, 320, 240, 32));
  EXPECT_EQ(EvD3D8RecordCallCount(), 0u);
  EXPECT_FALSE(Device()->ResetDevice(true, 333, 222, 32));
  EXPECT_TRUE(Logged("Unsupport fullscreen mode(333x222x32).\n"));
  EXPECT_TRUE(Device()->IsWindowed());
}

TEST_F(DeviceTest, ResetDeviceToANewWindowSizeGoesThroughLostAndReset) {
  ASSERT_TRUE(Start());
  Events().clear();
  EXPECT_TRUE(Device()->ResetDevice(false, 400, 300, 32));
  EXPECT_TRUE(Logged("Device reset Window: 400x300x32\n"));
  EXPECT_EQ(Events(), (Lines{"DeviceLost", "DeviceReset"}));
  EXPECT_EQ(Device()->m_iDisplayWidth, 400);
  EXPECT_EQ(Device()->m_iDisplayHeight, 300);
  // A resize that keeps the client size does nothing.
  Events().clear();
  EXPECT_EQ(Device()->OnWindowResized(), 0);
  EXPECT_EQ(Events(), Lines{});
}

TEST_F(DeviceTest, AWindowGivenANewClientSizeResetsTheDeviceToIt) {
  ASSERT_TRUE(Start());
  HWND render = Device()->m_hRenderWnd;
  ASSERT_NE(render, nullptr);
  RECT outer;
  ASSERT_TRUE(GetWindowRect(render, &outer));
  Events().clear();
  // A drag of the frame ends with the window's size event, which reaches
  // the device through the framework.
  MoveWindow(render, outer.left, outer.top, outer.right - outer.left + 80, outer.bottom - outer.top + 60, TRUE);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  SendMessageW(render, WM_EXITSIZEMOVE, 0, 0);
  RECT client;
  ASSERT_TRUE(GetClientRect(render, &client));
  EXPECT_EQ(client.right - client.left, 400);
  EXPECT_EQ(Device()->m_iDisplayWidth, 400);
  EXPECT_EQ(Device()->m_iDisplayHeight, 300);
  EXPECT_EQ(Events(), (Lines{"DeviceLost", "DeviceReset"}));
  EXPECT_TRUE(Device()->m_bReady);
}

TEST_F(DeviceTest, InAFullScreenWindowLosingFocusRestoresTheDesktopAndRegainingItChangesItAgain) {
  ASSERT_TRUE(Start());
  HWND render = Device()->m_hRenderWnd;
  ASSERT_NE(render, nullptr);
  // A window losing focus in window mode changes nothing.
  SendMessageW(render, WM_KILLFOCUS, 0, 0);
  EXPECT_FALSE(IsIconic(render));
  EXPECT_FALSE(Logged("ResumeDefaultDisplayMode.\n"));

  Device()->SwitchDisplayMode(1, 800, 600, 16, 60);  // the fullscreen window: false by design
  ASSERT_EQ(Device()->m_iCurrentSlot, 1);
  LogLines().clear();
  SendMessageW(render, WM_KILLFOCUS, 0, 0);
  EXPECT_TRUE(Logged("ResumeDefaultDisplayMode.\n"));
  EXPECT_TRUE(IsIconic(render));
  LogLines().clear();
  SendMessageW(render, WM_SETFOCUS, 0, 0);
  EXPECT_TRUE(Logged("EvgDevice: 切换分辨率 800x600x16x60.\n"));
}

TEST_F(DeviceTest, FullScreenAndBackToAWindow) {
  ASSERT_TRUE(Start());
  EXPECT_TRUE(Device()->ResetDevice(true, 800, 600, 16));
  EXPECT_FALSE(Device()->IsWindowed());
  EXPECT_EQ(Device()->m_iDisplayBits, 16);
  EvD3D8RecordClearCalls();
  EXPECT_TRUE(Device()->ResetDevice(true, 800, 600, 16));  // the same mode: nothing
  EXPECT_EQ(EvD3D8RecordCallCount(), 0u);
  EXPECT_TRUE(Device()->ToggleFullscreen());
  EXPECT_TRUE(Device()->IsWindowed());
}

TEST_F(DeviceTest, BackFromFullScreenOnADeviceThatCannotRenderWindowedTakesOneThatCan) {
  // A reference device that renders nothing: the framework warns when it is taken.
  D3DCAPS8 refCaps;
  EvD3D8RecordGetCaps(D3DDEVTYPE_REF, &refCaps);
  const D3DCAPS8 savedRefCaps = refCaps;
  refCaps.PrimitiveMiscCaps |= D3DPMISCCAPS_NULLREFERENCE;
  EvD3D8RecordSetCaps(D3DDEVTYPE_REF, &refCaps);
  // The way back: the full-screen switch, or a reset to a window.
  for (int way = 0; way < 2; ++way) {
    ASSERT_TRUE(Start()) << way;
    ASSERT_EQ(Device()->CurrentDeviceInfo().DeviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(AllLogLines().find("Warning: Nothing will be rendered."), std::string::npos);
    EXPECT_EQ(std::string(Device()->m_strDeviceStats).find("simulated"), std::string::npos)
        << Device()->m_strDeviceStats;
    ASSERT_TRUE(Device()->ResetDevice(true, 800, 600, 16));
    ASSERT_FALSE(Device()->IsWindowed());
    Device()->CurrentDeviceInfo().bCanDoWindowed = FALSE;
    EXPECT_TRUE(way == 0 ? Device()->ToggleFullscreen() : Device()->ResetDevice(false, 320, 240, 32)) << way;
    EXPECT_TRUE(Device()->IsWindowed());
    // The first device that renders windowed is the reference rasterizer.
    EXPECT_EQ(Device()->CurrentDeviceInfo().DeviceType, D3DDEVTYPE_REF) << way;
    EXPECT_TRUE(Device()->CurrentDeviceInfo().bWindowed);
    const std::string text = Device()->m_strDeviceStats;
    EXPECT_EQ(text.rfind("REF (simulated ", 0), 0u) << text;
    EXPECT_EQ(text.find(": "), std::string::npos) << "only a hardware device names its adapter: " << text;
    EXPECT_NE(AllLogLines().find("Warning: Nothing will be rendered."), std::string::npos) << AllLogLines();
    Stop();
    LogLines().clear();
  }
  EvD3D8RecordSetCaps(D3DDEVTYPE_REF, &savedRefCaps);
}

TEST_F(DeviceTest, FullScreenKeepsThePointerInTheWindowAndAWindowFreesIt) {
  ASSERT_TRUE(Start());
  auto clip = [] {
    RECT r;
    GetClipCursor(&r);
    return std::vector<LONG>{r.left, r.top, r.right, r.bottom};
  };
  const std::vector<LONG> screen = clip();
  ASSERT_TRUE(Device()->ResetDevice(true, 800, 600, 16));
  RECT window;
  ASSERT_TRUE(GetWindowRect(Device()->m_hWnd, &window));
  EXPECT_EQ(clip(), (std::vector<LONG>{window.left, window.top, window.right, window.bottom}));
  EXPECT_NE(clip(), screen);
  ASSERT_TRUE(Device()->ToggleFullscreen());
  EXPECT_EQ(clip(), screen);
  // With the switch off the pointer stays free in full screen too.
  Device()->m_bClipCursorWhenFullscreen = false;
  ASSERT_TRUE(Device()->ResetDevice(true, 800, 600, 16));
  EXPECT_EQ(clip(), screen);
  ASSERT_TRUE(Device()->ToggleFullscreen());
}

TEST_F(DeviceTest, ASeparateFullScreenWindowIsShownForFullScreenAndHiddenForTheWindow) {
  ASSERT_TRUE(Start());
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"dx8full";
  RegisterClassExW(&wc);
  HWND full = CreateWindowExW(0, u"dx8full", u"full", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(full, nullptr);
  ShowWindow(full, SW_MINIMIZE);
  HWND render = Device()->m_hRenderWnd;
  ASSERT_NE(render, nullptr);
  Device()->m_hRenderFullWnd = full;
  Device()->m_bSeparateFullWnd = true;

  ASSERT_TRUE(Device()->ResetDevice(true, 800, 600, 16));
  EXPECT_EQ(Device()->m_hWnd, full);
  EXPECT_TRUE(IsWindowVisible(full));
  EXPECT_FALSE(IsIconic(full));  // a minimised full-screen window is restored first

  ASSERT_TRUE(Device()->ResetDevice(false, 320, 240, 16));
  EXPECT_TRUE(Device()->IsWindowed());
  EXPECT_EQ(Device()->m_hWnd, render);
  EXPECT_FALSE(IsWindowVisible(full));
  EXPECT_EQ(Device()->m_d3dpp.hDeviceWindow, render);  // frames go to the render window again
  Device()->m_hRenderFullWnd = nullptr;
  Device()->m_bSeparateFullWnd = false;
  DestroyWindow(full);
}

TEST_F(DeviceTest, TheDepthFormatIsTheFirstCandidateTheBitsAllowAndTheDeviceTakes) {
  ASSERT_TRUE(Start());
  struct Case {
    DWORD minDepth, minStencil;
    D3DFORMAT unsupported;  // D3DFMT_UNKNOWN: all supported
    D3DFORMAT want;         // D3DFMT_UNKNOWN: none
  };
  const Case cases[] = {
      {16, 0, D3DFMT_UNKNOWN, D3DFMT_D16},    {16, 0, D3DFMT_D16, D3DFMT_D24X8},
      {15, 1, D3DFMT_UNKNOWN, D3DFMT_D15S1},  {16, 1, D3DFMT_UNKNOWN, D3DFMT_D24S8},
      {24, 0, D3DFMT_UNKNOWN, D3DFMT_D24X8},  {24, 4, D3DFMT_D24S8, D3DFMT_D24X4S4},
      {32, 0, D3DFMT_UNKNOWN, D3DFMT_D32},    {24, 9, D3DFMT_UNKNOWN, D3DFMT_UNKNOWN},
      {0, 0, D3DFMT_UNKNOWN, D3DFMT_D16},
  };
  for (const Case& c : cases) {
    Device()->m_dwMinDepthBits = c.minDepth;
    Device()->m_dwMinStencilBits = c.minStencil;
    if (c.unsupported != D3DFMT_UNKNOWN) EvD3D8RecordSetFormatSupported(D3DDEVTYPE_HAL, c.unsupported, FALSE);
    D3DFORMAT got = D3DFMT_UNKNOWN;
    const BOOL found = Device()->ChooseDepthStencilFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, &got);
    if (c.unsupported != D3DFMT_UNKNOWN) EvD3D8RecordSetFormatSupported(D3DDEVTYPE_HAL, c.unsupported, TRUE);
    EXPECT_EQ(found != FALSE, c.want != D3DFMT_UNKNOWN) << c.minDepth << "/" << c.minStencil;
    if (found) {
      EXPECT_EQ(got, c.want) << c.minDepth << "/" << c.minStencil;
    }
  }
  Device()->m_dwMinDepthBits = 16;
  Device()->m_dwMinStencilBits = 0;
}

TEST_F(DeviceTest, EnumerationNamesWhatTheHardwareDeviceLacks) {
  ASSERT_TRUE(Start());
  D3DCAPS8 halCaps;
  EvD3D8RecordGetCaps(D3DDEVTYPE_HAL, &halCaps);
  D3DDISPLAYMODE desktop;
  ASSERT_EQ(Device()->m_pD3D->GetAdapterDisplayMode(0, &desktop), D3D_OK);
  const D3DFORMAT depths[] = {D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32};
  struct Case {
    const char* what;
    std::function<void(bool)> set;  // true: break it, false: mend it
    HRESULT want;
  };
  const Case cases[] = {
      {"no depth format for the hardware device",
       [&](bool on) {
         for (D3DFORMAT d : depths) EvD3D8RecordSetFormatSupported(D3DDEVTYPE_HAL, d, on ? FALSE : TRUE);
       },
       static_cast<HRESULT>(0x82000006u)},
      {"a hardware device that cannot render windowed",
       [&](bool on) {
         D3DCAPS8 caps = halCaps;
         if (on) caps.Caps2 &= ~static_cast<DWORD>(D3DCAPS2_CANRENDERWINDOWED);
         EvD3D8RecordSetCaps(D3DDEVTYPE_HAL, &caps);
       },
       static_cast<HRESULT>(0x82000007u)},
      {"the desktop's format refused by the hardware device",
       [&](bool on) { EvD3D8RecordSetFormatSupported(D3DDEVTYPE_HAL, desktop.Format, on ? FALSE : TRUE); },
       static_cast<HRESULT>(0x82000008u)},
  };
  for (const Case& c : cases) {
    c.set(true);
    EXPECT_EQ(Device()->EnumerateDevices(), c.want) << c.what;
    c.set(false);
  }
  EXPECT_EQ(Device()->EnumerateDevices(), S_OK);
}

TEST_F(DeviceTest, DisplayModesListEveryRefreshRate) {
  ASSERT_TRUE(Start());
  // Record adapter: 3 sizes x 2 formats, each at 60 and 85 Hz.
  EXPECT_EQ(Device()->EnumDisplayModes(nullptr, 0), 12);
  ev_graph::EvgDisplayMode modes[3];
  EXPECT_EQ(Device()->EnumDisplayModes(modes, 3), 3);
  EXPECT_EQ(modes[0].width, 640);
  EXPECT_EQ(modes[0].bits, 16);  // R5G6B5 (23) sorts before X8R8G8B8 (22)
  EXPECT_EQ(modes[0].refresh, 60);
  EXPECT_EQ(modes[1].refresh, 85);
}

TEST_F(DeviceTest, AResetWithoutAnOpaqueFormatToRenderIntoFails) {
  ASSERT_TRUE(Start());
  // A 16-bit display whose only opaque 16-bit texture format is X4R4G4B4.
  Device()->m_d3dsdBackBuffer.Format = D3DFMT_R5G6B5;
  EvD3D8RecordSetFormatSupported(D3DDEVTYPE_HAL, D3DFMT_R5G6B5, FALSE);
  EvD3D8RecordSetFormatSupported(D3DDEVTYPE_HAL, D3DFMT_X1R5G5B5, FALSE);
  EXPECT_EQ(Device()->OnDeviceReset(), E_FAIL);
  EvD3D8RecordSetFormatSupported(D3DDEVTYPE_HAL, D3DFMT_R5G6B5, TRUE);
  EvD3D8RecordSetFormatSupported(D3DDEVTYPE_HAL, D3DFMT_X1R5G5B5, TRUE);
  EXPECT_TRUE(Logged("Device unsupport any RenderTarget format\n")) << AllLogLines();
  Device()->m_d3dsdBackBuffer.Format = D3DFMT_X8R8G8B8;
}

TEST_F(DeviceTest, ABackBufferFormatOutsideTheEightFailsTheReset) {
  ASSERT_TRUE(Start());
  Device()->m_d3dsdBackBuffer.Format = D3DFMT_A2B10G10R10;
  EXPECT_EQ(Device()->OnDeviceReset(), E_FAIL);
  EXPECT_TRUE(Logged("Backbuffer unsupport format 'D3DFMT_A2B10G10R10'\n")) << AllLogLines();
  Device()->m_d3dsdBackBuffer.Format = D3DFMT_X8R8G8B8;
}

TEST_F(DeviceTest, AHardwareDeviceWithoutAlphaTexturesIsRefusedWithTheReason) {
  D3DCAPS8 caps;
  EvD3D8RecordGetCaps(D3DDEVTYPE_HAL, &caps);
  caps.TextureCaps &= ~(D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_ALPHAPALETTE);
  EvD3D8RecordSetCaps(D3DDEVTYPE_HAL, &caps);
  EXPECT_FALSE(Start());
  // The framework's text reaches the log, with the device's reason, and no box.
  EXPECT_NE(AllLogLines().find("This sample requires functionality that is\nnot available on your Direct3D "
                               "hardware\naccelerator.\nNot supported texture alpha"),
            std::string::npos)
      << AllLogLines();
  EXPECT_STREQ(ev_graph_dx8::D3DAppLastError(),
               "This sample requires functionality that is\nnot available on your Direct3D hardware\naccelerator.");
}

// The capabilities a device starts with reach the image object: its texture
// limits (what FitToDevice fits pictures to) and whether DDS data stays
// compressed (when the hardware takes DXT5 textures).
struct ImageLimitCase {
  const char* what;
  DWORD maxWidth, maxHeight;
  bool squareOnly;
  BOOL dxt5;
  int fittedWidth, fittedHeight;  // a 1100 x 600 picture fitted
};

class DeviceImageLimitTest : public DeviceTest, public ::testing::WithParamInterface<ImageLimitCase> {
 protected:
  void TearDown() override {
    DeviceTest::TearDown();
    EvImage_SetDeviceLimits(512, 512, false);
    EvImageCodec_KeepCompressed = 0;
  }
};

TEST_P(DeviceImageLimitTest, TheDeviceSetsTheImageLimitsAndTheCompressedSwitch) {
  const ImageLimitCase& c = GetParam();
  D3DCAPS8 caps;
  EvD3D8RecordGetCaps(D3DDEVTYPE_HAL, &caps);
  caps.MaxTextureWidth = c.maxWidth;
  caps.MaxTextureHeight = c.maxHeight;
  if (c.squareOnly)
    caps.TextureCaps |= D3DPTEXTURECAPS_SQUAREONLY;
  else
    caps.TextureCaps &= ~D3DPTEXTURECAPS_SQUAREONLY;
  EvD3D8RecordSetCaps(D3DDEVTYPE_HAL, &caps);
  EvD3D8RecordSetFormatSupported(D3DDEVTYPE_HAL, D3DFMT_DXT5, c.dxt5);
  // What the image object starts with, so the device is seen to change it.
  EvImage_SetDeviceLimits(512, 512, !c.squareOnly);
  EvImageCodec_KeepCompressed = c.dxt5 ? 0 : 1;
  ASSERT_TRUE(Start()) << c.what << AllLogLines();
  int32_t w = 0, h = 0;
  bool square = !c.squareOnly;
  EvImage_GetDeviceLimits(&w, &h, &square);
  EXPECT_EQ(w, int32_t(c.maxWidth)) << c.what;
  EXPECT_EQ(h, int32_t(c.maxHeight)) << c.what;
  EXPECT_EQ(square, c.squareOnly) << c.what;
  EXPECT_EQ(EvImageCodec_KeepCompressed, c.dxt5 ? 1 : 0) << c.what;
  EvImage picture;
  ASSERT_TRUE(picture.Create(1100, 600, false));
  picture.m_bLoaded = 1;
  picture.FitToDevice();
  EXPECT_EQ(picture.m_nWidth, c.fittedWidth) << c.what;
  EXPECT_EQ(picture.m_nHeight, c.fittedHeight) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Caps, DeviceImageLimitTest,
    ::testing::Values(ImageLimitCase{"a large device with DXT5", 2048, 1024, false, TRUE, 1024, 512},
                      ImageLimitCase{"a small device without DXT5", 256, 128, false, FALSE, 256, 128},
                      ImageLimitCase{"a square-only device", 256, 1024, true, TRUE, 256, 256}));

TEST_F(DeviceTest, TheTextureFormatsFollowTheColourDepth) {
  ASSERT_TRUE(Start());
  ev_graph_dx8::EvgTextureDev* t = Device()->GetTextureDev();
  ASSERT_TRUE(t->SelectTextureFormats(32));
  EXPECT_EQ(t->fullAlphaFormat->code, 0);
  EXPECT_EQ(t->oneBitAlphaFormat->code, 0);
  EXPECT_EQ(t->opaqueFormat->code, 1);
  ASSERT_TRUE(t->SelectTextureFormats(16));
  EXPECT_EQ(t->fullAlphaFormat->code, 3);
  EXPECT_EQ(t->oneBitAlphaFormat->code, 4);
  EXPECT_EQ(t->opaqueFormat->code, 5);
  for (int code : {0, 1, 2}) t->SetFormatSupported(code, false);
  ASSERT_TRUE(t->SelectTextureFormats(32));  // falls back to 16 bits
  EXPECT_EQ(t->colorDepth, 16);
}

// Without dynamic textures a dynamic texture is an ordinary managed one,
// filled through a lock of its first level.
TEST_F(DeviceTest, ADynamicTextureWithoutDeviceSupportIsManagedAndFilledThroughALock) {
  ASSERT_TRUE(Start());
  ev_graph_dx8::EvgTextureDev* t = Device()->GetTextureDev();
  for (uint8_t dynamic : {uint8_t(0), uint8_t(1)}) {
    SCOPED_TRACE(dynamic);
    Device()->m_Ability.bDynamicTextures = dynamic;
    EvD3D8RecordClearCalls();
    const uint32_t id = Device()->CreateDynamicTexture(4, 4, true, 0);
    ASSERT_NE(id, 0u);
    ev_graph::EvgTextureRecord* r = t->GetRecord(id);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->platformTexture, nullptr);
    // Usage 0 in the managed pool, or the dynamic usage in the default pool.
    EXPECT_EQ(Count(dynamic ? "CreateTexture(4, 4, 1, 512, " : "CreateTexture(4, 4, 1, 0, "), 1) << Calls();
    EXPECT_EQ(r->managed, dynamic ? 0 : 1);
    uint32_t pixels[16];
    for (uint32_t i = 0; i < 16; ++i) pixels[i] = 0xFF000000u | (i * 0x010203u);
    ASSERT_TRUE(Device()->UpdateTextureDynamic(id, pixels));
    ev_graph::EvgTextureLock lock = {};
    ASSERT_TRUE(t->LockTexture(id, lock));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        EXPECT_EQ(reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(lock.bits) + y * lock.pitch)[x],
                  pixels[y * 4 + x])
            << x << "," << y;
    t->UnlockTexture(lock);
    EXPECT_TRUE(Device()->ReleaseTexture(id));
  }
}

TEST_F(DeviceTest, ADynamicUpdateOfAnotherSizeIsRefusedAndKeepsTheOldPixels) {
  ASSERT_TRUE(Start());
  ev_graph_dx8::EvgTextureDev* t = Device()->GetTextureDev();
  const uint32_t id = Device()->CreateDynamicTexture(2, 2, true, 0);
  ASSERT_NE(id, 0u);
  const uint32_t first[4] = {1, 2, 3, 4};
  ASSERT_TRUE(Device()->UpdateTextureDynamic(id, first));
  ev_graph::EvgTextureRecord* r = t->GetRecord(id);
  ASSERT_EQ(r->dataSize, 16);
  // The record now claims another size than its pixels were given for.
  r->width = 4;
  LogLines().clear();
  const uint32_t second[16] = {};
  EXPECT_FALSE(t->UpdateDynamicDev(r, second));
  EXPECT_NE(AllLogLines().find("D3D8.UpdateTextureDynamic.Size error\n"), std::string::npos) << AllLogLines();
  r->width = 2;
  EXPECT_EQ(r->dataSize, 16);
  EXPECT_EQ(std::memcmp(r->data, first, sizeof first), 0);
  EXPECT_TRUE(Device()->ReleaseTexture(id));
}

TEST_F(DeviceTest, OnlyAReadableRenderTargetCanBeLocked) {
  ASSERT_TRUE(Start());
  ev_graph_dx8::EvgTextureDev* t = Device()->GetTextureDev();
  const uint32_t plain = Device()->CreateRenderTargetTexture(8, 8, false);
  const uint32_t readable = Device()->CreateRenderTargetTexture(8, 8, true);
  ASSERT_NE(plain, 0u);
  ASSERT_NE(readable, 0u);
  EXPECT_EQ(t->GetRecord(plain)->surface, nullptr);
  EXPECT_NE(t->GetRecord(readable)->surface, nullptr);
  ev_graph::EvgTextureLock lock = {};
  EXPECT_FALSE(t->LockTexture(plain, lock));
  ASSERT_TRUE(t->LockTexture(readable, lock));
  EXPECT_EQ(lock.width, 8);
  EXPECT_EQ(lock.height, 8);
  EXPECT_NE(lock.bits, nullptr);
  t->UnlockTexture(lock);
  // After the unlock the target can be locked again.
  ASSERT_TRUE(t->LockTexture(readable, lock));
  t->UnlockTexture(lock);
  EXPECT_TRUE(Device()->ReleaseTexture(plain));
  EXPECT_TRUE(Device()->ReleaseTexture(readable));
}

// A texture made from an image fills every level: the first from the image,
// each deeper one as the 2 x 2 average of the level above.
TEST_F(DeviceTest, ATextureFromAnImageFillsEveryLevel) {
  ASSERT_TRUE(Start());
  ev_graph_dx8::EvgTextureDev* t = Device()->GetTextureDev();
  ASSERT_TRUE(t->SelectTextureFormats(32));
  EvImage image;
  ASSERT_TRUE(image.Create(4, 4, true));
  // Left half white, right half black, all opaque.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      uint8_t* p = image.GetPixels() + (y * 4 + x) * 4;
      const uint8_t v = x < 2 ? 0xFF : 0x00;
      p[0] = p[1] = p[2] = v;
      p[3] = 0xFF;
    }
  const uint32_t id = Device()->CreateDynamicTexture(4, 4, false, 0);
  ev_graph::EvgTextureRecord* r = t->GetRecord(id);
  ASSERT_NE(r, nullptr);
  r->mipLevels = 3;
  ASSERT_TRUE(t->CreateTextureFromImage(r, &image));
  auto* tex = static_cast<IDirect3DTexture8*>(r->platformTexture);
  ASSERT_NE(tex, nullptr);
  ASSERT_EQ(tex->GetLevelCount(), 3u);
  auto texel = [&](UINT level, int x, int y) {
    D3DLOCKED_RECT lr;
    EXPECT_TRUE(SUCCEEDED(tex->LockRect(level, &lr, nullptr, D3DLOCK_READONLY)));
    const uint32_t v = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch)[x];
    tex->UnlockRect(level);
    return v;
  };
  EXPECT_EQ(texel(0, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(texel(0, 3, 3), 0xFF000000u);
  EXPECT_EQ(texel(1, 0, 1), 0xFFFFFFFFu);  // 2 x 2: the halves stay apart
  EXPECT_EQ(texel(1, 1, 0), 0xFF000000u);
  EXPECT_EQ(texel(2, 0, 0), 0xFF7F7F7Fu);  // 1 x 1: the mean of both
  t->DeleteTextureDev(r);
  EXPECT_TRUE(Device()->ReleaseTexture(id));
}

// A compressed image holds its top level only, so its texture has that one
// level whatever the record asked for: no deeper level is left unwritten.
TEST_F(DeviceTest, ATextureFromACompressedImageHasOnlyTheLevelItHolds) {
  ASSERT_TRUE(Start());
  ev_graph_dx8::EvgTextureDev* t = Device()->GetTextureDev();
  ASSERT_TRUE(t->SelectTextureFormats(32));
  // 8 x 8 in DXT5: four 16-byte blocks, as the DDS reader keeps them raw.
  EvImage image;
  image.m_nWidth = image.m_nHeight = 8;
  image.m_nSize = 64;
  image.m_nFormat = EVIMAGE_DXT5;
  image.m_bRaw = 1;
  image.m_bHasAlpha = 1;
  image.m_bLoaded = 1;
  image.m_nMipCount = 1;
  image.m_pPixels = static_cast<uint8_t*>(std::malloc(64));
  ASSERT_NE(image.m_pPixels, nullptr);
  for (int i = 0; i < 64; ++i) image.m_pPixels[i] = uint8_t(i * 7 + 3);
  const uint32_t id = Device()->CreateDynamicTexture(8, 8, false, 0);
  ev_graph::EvgTextureRecord* r = t->GetRecord(id);
  ASSERT_NE(r, nullptr);
  r->mipLevels = 3;
  ASSERT_TRUE(t->CreateTextureFromImage(r, &image));
  auto* tex = static_cast<IDirect3DTexture8*>(r->platformTexture);
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->GetLevelCount(), 1u);
  EXPECT_EQ(r->mipLevels, 1) << "the record counts the levels made";
  D3DLOCKED_RECT lr;
  ASSERT_TRUE(SUCCEEDED(tex->LockRect(0, &lr, nullptr, D3DLOCK_READONLY)));
  EXPECT_EQ(std::memcmp(lr.pBits, image.m_pPixels, 64), 0) << "the blocks are the image's";
  tex->UnlockRect(0);
  t->DeleteTextureDev(r);
  EXPECT_TRUE(Device()->ReleaseTexture(id));
}

TEST_F(DeviceTest, FogCachesItsValuesAndTurningItOffLeavesTheModes) {
  ASSERT_TRUE(Start());
  EvD3D8RecordClearCalls();
  Device()->EnableFog(true);
  EXPECT_TRUE(Called("SetRenderState(28, 1)"));
  EXPECT_TRUE(Called("SetRenderState(140, 3)"));  // vertex mode linear
  EXPECT_TRUE(Called("SetRenderState(48, 1)"));   // range fog
  EvD3D8RecordClearCalls();
  Device()->EnableFog(false);
  EXPECT_EQ(Calls(), "SetRenderState(28, 0)\n");
  EvD3D8RecordClearCalls();
  Device()->SetFog(0xFF808080u, 10.0f, 20.0f);
  Device()->SetFog(0xFF808080u, 10.0f, 20.0f);
  EXPECT_EQ(EvD3D8RecordCallCount(), 3u);
}

TEST_F(DeviceTest, FogCallsCountAsStateCalls) {
  ASSERT_TRUE(Start());
  ev_graph_dx8::EvgResetCounters();
  Device()->EnableFog(true);
  Device()->SetFog(0xFF102030u, 5.0f, 50.0f);
  EXPECT_EQ(ev_graph_dx8::EvgCounter(ev_graph_dx8::EVGC_SET_STATE).count, 4);
  Device()->SetFog(0xFF102030u, 5.0f, 50.0f);  // unchanged: no call, not counted
  Device()->EnableFog(true);
  EXPECT_EQ(ev_graph_dx8::EvgCounter(ev_graph_dx8::EVGC_SET_STATE).count, 4);
  EXPECT_EQ(ev_graph_dx8::EvgCounter(ev_graph_dx8::EVGC_SET_STATE_REAL).count, 0);
}

TEST_F(DeviceTest, FiltersTheDeviceLacksFallBackInTheirOrderWithTheirLines) {
  D3DCAPS8 caps;
  EvD3D8RecordGetCaps(D3DDEVTYPE_HAL, &caps);
  caps.TextureFilterCaps = 0;
  EvD3D8RecordSetCaps(D3DDEVTYPE_HAL, &caps);
  ASSERT_TRUE(Start());
  const std::string all = AllLogLines();
  const char* lines[] = {"    Unsupported D3DPTFILTERCAPS_MAGFLINEAR.\n", "    Unsupported D3DPTFILTERCAPS_MAGFPOINT.\n",
                         "    Unsupported D3DPTFILTERCAPS_MINFLINEAR.\n", "    Unsupported D3DPTFILTERCAPS_MINFPOINT.\n",
                         "    Unsupported D3DPTFILTERCAPS_MIPFLINEAR.\n", "    Unsupported D3DPTFILTERCAPS_MIPFPOINT.\n"};
  size_t at = 0;
  for (const char* line : lines) {
    const size_t found = all.find(line, at);
    ASSERT_NE(found, std::string::npos) << line;
    at = found;
  }
  EXPECT_EQ(Device()->m_iMagFilter, 0);
  EXPECT_EQ(Device()->m_iMinFilter, 0);
  EXPECT_EQ(Device()->m_iMipFilter, 0);
  DWORD v = 7;
  Platform()->GetTextureStageState(0, D3DTSS_MAGFILTER, &v);
  EXPECT_EQ(v, DWORD(D3DTEXF_NONE));  // the restore applied the lowered value
}

TEST_F(DeviceTest, LinearMipFilteringEndsTheFallBacks) {
  D3DCAPS8 caps;
  EvD3D8RecordGetCaps(D3DDEVTYPE_HAL, &caps);
  caps.TextureFilterCaps = D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MIPFLINEAR;
  EvD3D8RecordSetCaps(D3DDEVTYPE_HAL, &caps);
  ASSERT_TRUE(Start());
  EXPECT_TRUE(Logged("    Unsupported D3DPTFILTERCAPS_MAGFLINEAR.\n"));
  EXPECT_FALSE(Logged("    Unsupported D3DPTFILTERCAPS_MAGFPOINT.\n"));
  EXPECT_TRUE(Logged("    Unsupported D3DPTFILTERCAPS_MINFPOINT.\n"));
  EXPECT_FALSE(Logged("    Unsupported D3DPTFILTERCAPS_MIPFLINEAR.\n"));
  EXPECT_EQ(Device()->m_iMagFilter, 1);
  EXPECT_EQ(Device()->m_iMinFilter, 0);
}

TEST_F(DeviceTest, ADirect3DDeviceThatCannotBeMadeFailsTheCreation) {
  EvD3D8RecordFailNext("CreateDevice", D3DERR_OUTOFVIDEOMEMORY, 1);
  EXPECT_FALSE(Start());
  EXPECT_TRUE(Logged("Create D3D Device FAILED.\n"));
  // The framework's error text went to the log instead of a message box.
  EXPECT_NE(AllLogLines().find("No hardware-accelerated Direct3D devices\nwere found."), std::string::npos)
      << AllLogLines();
}

TEST_F(DeviceTest, RenderTargetAndViewportMisuseFailWithTheirTexts) {
  ASSERT_TRUE(Start());
  const uint32_t dynamic = Device()->CreateDynamicTexture(16, 16, true, 0);
  ASSERT_NE(dynamic, 0u);
  ev_graph::EvgTextureRecord* record = Device()->m_pTextures->GetRecord(dynamic);
  ASSERT_NE(record, nullptr);
  EXPECT_NE(Thrown([&] { Device()->SetRenderTarget(record, nullptr); }).find("D3D8::SetRenderTarget param error."),
            std::string::npos);
  EXPECT_FALSE(Device()->ResetRenderTarget());  // nothing was saved
  Device()->ReleaseTexture(dynamic);
  // The surfaces to come back to cannot be had.
  const uint32_t target = Device()->CreateRenderTargetTexture(16, 16, false);
  ASSERT_NE(target, 0u);
  ev_graph::EvgTextureRecord* targetRecord = Device()->m_pTextures->GetRecord(target);
  ASSERT_NE(targetRecord, nullptr);
  EvD3D8RecordFailNext("GetRenderTarget", D3DERR_INVALIDCALL, 1);
  EXPECT_NE(Thrown([&] { Device()->SetRenderTarget(targetRecord, nullptr); }).find("D3D8.SetRenderTarget.GetRenderTarget."),
            std::string::npos);
  EvD3D8RecordFailNext("GetDepthStencilSurface", D3DERR_NOTFOUND, 1);
  EXPECT_NE(Thrown([&] { Device()->SetRenderTarget(targetRecord, nullptr); })
                .find("D3D8.SetRenderTarget.DepthStencilSurface."),
            std::string::npos);
  EXPECT_FALSE(Device()->ResetRenderTarget()) << "nothing stays half saved";
  // With both surfaces to hand the switch works and comes back.
  EXPECT_TRUE(Device()->SetRenderTarget(targetRecord, reinterpret_cast<void*>(-1)));
  EXPECT_TRUE(Device()->ResetRenderTarget());
  Device()->ReleaseTexture(target);

  EvD3D8RecordFailNext("SetViewport", D3DERR_INVALIDCALL, 1);
  EXPECT_EQ(Thrown([&] { Device()->PushViewport(0, 0, 8, 8, 0.0f, 1.0f); }), "PushViewport ser error");
  // The failed push left nothing on the stack.
  EXPECT_EQ(Thrown([&] { Device()->PopViewport(); }), "EvgDeviceD3D8::PopViewport nomatch push");
  Device()->PushViewport(0, 0, 8, 8, 0.0f, 1.0f);
  EvD3D8RecordFailNext("SetViewport", D3DERR_INVALIDCALL, 1);
  EXPECT_EQ(Thrown([&] { Device()->PopViewport(); }), "PopViewport set error");
}

TEST_F(DeviceTest, FiltersAndAddressingGoToEveryStage) {
  ASSERT_TRUE(Start());
  EvD3D8RecordClearCalls();
  Device()->SetAddressMode(2);  // clamp
  int stages = Device()->m_Ability.iMaxMultiTextures;
  EXPECT_EQ(Count("SetTextureStageState("), 2 * stages);
  EXPECT_TRUE(Called("SetTextureStageState(0, 13, 3)"));
  EXPECT_EQ(Device()->GetAddressMode(), 2);
  EvD3D8RecordClearCalls();
  Device()->SetAddressMode(9);
  EXPECT_EQ(EvD3D8RecordCallCount(), 0u);
  EXPECT_TRUE(Logged("SetAddressMode: address mode 9 is unknown.\n"));
}

}  // namespace

TEST_F(DeviceTest, AScreenshotThatCannotBeTakenIsNotReportedAsSaved) {
  ASSERT_TRUE(Start());
  // A device that was never started has no picture to give: the file opens,
  // the picture does not come, and the answer says so.
  EvgDeviceD3D8 idle;
  char path[] = "/tmp/shot_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_FALSE(idle.SaveRenderTargetToFile(path, false));
  unlink(path);
}
