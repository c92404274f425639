// Post effects of the Direct3D 8 device on the record back end: when a frame
// goes into post back, the passes Redraw issues for each mode, the switches,
// and what happens when shaders or targets cannot be made.
#include <evplat/d3d8/d3d8_record.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dx8_test_support.h"

using namespace dx8test;
using Lines = std::vector<std::string>;

namespace {

class PostTest : public Dx8Test {
 protected:
  void TearDown() override {
    EventFramework::s_renderScene = nullptr;
    Dx8Test::TearDown();
  }
  static std::string Calls() { return EvD3D8RecordCallText(); }
  static int Count(const std::string& piece) {
    int n = 0;
    for (UINT i = 0; i < EvD3D8RecordCallCount(); ++i)
      if (std::string(EvD3D8RecordCall(i)).find(piece) != std::string::npos) ++n;
    return n;
  }
  // The calls whose text starts with one of the prefixes, in order.
  static Lines Only(const Lines& prefixes) {
    Lines out;
    for (UINT i = 0; i < EvD3D8RecordCallCount(); ++i) {
      std::string c = EvD3D8RecordCall(i);
      for (const std::string& p : prefixes)
        if (c.compare(0, p.size(), p) == 0) out.push_back(c.substr(0, c.find('(')));
    }
    return out;
  }
  void TurnOn(int mode) {
    Device()->m_bPostEffectOn = 1;
    Device()->m_bPostEffectRequest = 1;
    Device()->m_iRedrawMode = mode;
  }
  static void RedrawInScene(ev_graph_dx8::EvgDeviceD3D8* device) { device->Redraw(); }
};

TEST_F(PostTest, WithTheSwitchOffAFrameDrawsStraightAndRedrawDoesNothing) {
  ASSERT_TRUE(Start());
  Device()->m_bPostEffectRequest = 1;  // asked for, but not switched on
  EventFramework::s_renderScene = RedrawInScene;
  EvD3D8RecordClearCalls();
  EXPECT_EQ(Device()->RenderScene(), 0);
  EXPECT_EQ(Count("SetRenderTarget("), 0) << Calls();
  EXPECT_EQ(Count("DrawPrimitiveUP("), 0) << Calls();
  EXPECT_EQ(Device()->GetFrameRedrawMode(), 0);
  // The shaders are made on request even while the switch is off.
  EXPECT_EQ(Count("CreatePixelShader("), 2) << Calls();
}

TEST_F(PostTest, ATintFrameGoesIntoPostBackAndRedrawDrawsOneShadedQuad) {
  ASSERT_TRUE(Start());
  TurnOn(2);  // red
  EventFramework::s_renderScene = RedrawInScene;
  EvD3D8RecordClearCalls();
  EXPECT_EQ(Device()->RenderScene(), 0);
  EXPECT_TRUE(Logged("Create render target 'post back(" + std::to_string(Device()->m_dwPostBackId) + ")'\n"));
  EXPECT_TRUE(Logged("Create render target 'post front(" + std::to_string(Device()->m_dwPostFrontId) + ")'\n"));
  EXPECT_NE(Device()->m_dwPostBackId, Device()->m_dwPostFrontId);
  // Into post back, clear, then back to the back buffer for one quad with the
  // tint shader, which is put away afterwards.
  EXPECT_EQ(Only({"SetRenderTarget", "Clear", "SetPixelShader", "DrawPrimitiveUP", "Present"}),
            (Lines{"SetRenderTarget", "Clear", "SetRenderTarget", "SetPixelShader", "SetPixelShaderConstant",
                   "DrawPrimitiveUP", "SetPixelShader", "Present"}))
      << Calls();
  EXPECT_NE(Calls().find("SetPixelShaderConstant(1, data, 1)"), std::string::npos) << Calls();
  EXPECT_NE(Calls().find("DrawPrimitiveUP(6, 2"), std::string::npos) << Calls();  // a fan of two triangles
  EXPECT_EQ(Device()->m_iRenderTargetStackSize, 0);
}

TEST_F(PostTest, WhileTheFrameRendersIntoPostBackOnlyTheDebugLinesAreDrawn) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Device()->EnableStat("fps", true));
  TurnOn(2);  // no Redraw: post back stays the target to the end of the frame
  Device()->AddStatLine("AB");
  EvD3D8RecordClearCalls();
  EXPECT_EQ(Device()->RenderScene(), 0);
  EXPECT_EQ(Device()->m_iRenderTargetStackSize, 1);
  // The one debug line, as a shadow and in colour; no frame-rate line.
  EXPECT_EQ(Count("DrawPrimitive(4, 0, "), 2) << Calls();
  EXPECT_EQ(Count("DrawPrimitive(4, 0, 4)"), 2) << Calls();
  Device()->PopRenderTarget();
  Device()->m_bPostEffectOn = 0;
  EvD3D8RecordClearCalls();
  EXPECT_EQ(Device()->RenderScene(), 0);
  EXPECT_EQ(Count("DrawPrimitive(4, 0, "), 2) << "only the frame-rate line: " << Calls();
}

TEST_F(PostTest, EachTintModeSetsItsColourAsConstantOne) {
  ASSERT_TRUE(Start());
  const float tints[8][4] = {{}, {1, 1, 1, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0},
                             {1, 1, 0, 0}, {0, 1, 1, 0}, {1, 0, 1, 0}};
  EventFramework::s_renderScene = RedrawInScene;
  for (int mode = 1; mode <= 7; ++mode) {
    SCOPED_TRACE(mode);
    TurnOn(mode);
    const float stale[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    Platform()->SetPixelShaderConstant(1, stale, 1);
    EXPECT_EQ(Device()->RenderScene(), 0);
    float got[4] = {};
    ASSERT_EQ(Platform()->GetPixelShaderConstant(1, got, 1), D3D_OK);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], tints[mode][i]) << i;
  }
}

TEST_F(PostTest, AGlowFrameScalesDownBlursAndMixesThenPopsBothTargets) {
  ASSERT_TRUE(Start());
  TurnOn(0);
  EventFramework::s_renderScene = RedrawInScene;
  EvD3D8RecordClearCalls();
  EXPECT_EQ(Device()->RenderScene(), 0);
  // post back; post front for the small quad; the back buffer for the mix;
  // then the two pops: post back again, and the back buffer.
  EXPECT_EQ(Only({"SetRenderTarget", "SetPixelShader(", "DrawPrimitiveUP"}),
            (Lines{"SetRenderTarget", "SetRenderTarget", "DrawPrimitiveUP", "SetRenderTarget", "SetPixelShader",
                   "DrawPrimitiveUP", "SetPixelShader", "SetRenderTarget", "SetRenderTarget"}))
      << Calls();
  EXPECT_EQ(Device()->m_iRenderTargetStackSize, 0);
  EXPECT_EQ(Device()->m_pSavedColorSurface, nullptr);
}

TEST_F(PostTest, TwoPostFramesLeaveNoSurfaceBehind) {
  ASSERT_TRUE(Start());
  TurnOn(0);
  EventFramework::s_renderScene = RedrawInScene;
  EXPECT_EQ(Device()->RenderScene(), 0);
  const UINT afterFirst = EvD3D8LiveObjects();
  EXPECT_EQ(Device()->RenderScene(), 0);
  EXPECT_EQ(EvD3D8LiveObjects(), afterFirst);
  EXPECT_EQ(Device()->m_pSavedColorSurface, nullptr);
  EXPECT_EQ(Device()->m_pSavedDepthSurface, nullptr);
}

TEST_F(PostTest, AShaderThatFailsToAssembleClearsTheRequest) {
  ASSERT_TRUE(Start());
  TurnOn(0);
  EvD3D8RecordFailNext("CreatePixelShader", D3DERR_INVALIDCALL, 1);
  EventFramework::s_renderScene = RedrawInScene;
  EvD3D8RecordClearCalls();
  EXPECT_EQ(Device()->RenderScene(), 0);
  EXPECT_EQ(Device()->m_bPostEffectRequest, 0);
  EXPECT_EQ(Count("SetRenderTarget("), 0) << Calls();
  EXPECT_EQ(Count("DrawPrimitiveUP("), 0) << Calls();
  EXPECT_TRUE(Logged("Post effects are off: their pixel shaders cannot be made.\n"));
}

TEST_F(PostTest, TargetsThatCannotBeMadeLeaveTheFrameOnTheBackBuffer) {
  ASSERT_TRUE(Start());
  struct Case {
    const char* what;
    UINT width, height;  // the back buffer's, 0 = as made
    UINT failedCreates;  // of the platform's CreateTexture
    const char* line;
  } cases[] = {
      {"the device makes no texture", 0, 0, 8,
       "Post effects skipped: the post render targets cannot be made (320x240).\n"},
      {"an absurd back buffer", 1u << 20, 4, 0,
       "Post effects skipped: the post render targets cannot be made (1048576x4).\n"},
  };
  const D3DSURFACE_DESC made = Device()->m_d3dsdBackBuffer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TurnOn(1);
    if (c.width) {
      Device()->m_d3dsdBackBuffer.Width = c.width;
      Device()->m_d3dsdBackBuffer.Height = c.height;
    }
    if (c.failedCreates) EvD3D8RecordFailNext("CreateTexture", D3DERR_OUTOFVIDEOMEMORY, c.failedCreates);
    EventFramework::s_renderScene = RedrawInScene;
    EvD3D8RecordClearCalls();
    LogLines().clear();
    EXPECT_EQ(Device()->RenderScene(), 0);
    Device()->m_d3dsdBackBuffer = made;
    EXPECT_EQ(Count("SetRenderTarget("), 0) << Calls();
    EXPECT_EQ(Count("DrawPrimitiveUP("), 0) << Calls();
    EXPECT_TRUE(Logged(c.line));
    EXPECT_EQ(Device()->m_dwPostBackId, 0u);
    // The frame still happened, straight into the back buffer.
    EXPECT_EQ(Count("Present("), 1) << Calls();
  }
}

TEST_F(PostTest, ModesOutsideTheTableRenderIntoPostBackButRedrawDrawsNothing) {
  ASSERT_TRUE(Start());
  for (int mode : {9, -1, 100}) {
    SCOPED_TRACE(mode);
    TurnOn(mode);
    EventFramework::s_renderScene = RedrawInScene;
    EvD3D8RecordClearCalls();
    EXPECT_EQ(Device()->RenderScene(), 0);
    EXPECT_EQ(Count("SetRenderTarget("), 1) << Calls();
    EXPECT_EQ(Count("DrawPrimitiveUP("), 0) << Calls();
    EXPECT_EQ(Device()->m_iRenderTargetStackSize, 1);
    Device()->PopRenderTarget();
  }
}

TEST_F(PostTest, LosingTheDeviceReleasesThePostTargetsWithTheirLines) {
  ASSERT_TRUE(Start());
  TurnOn(1);
  EventFramework::s_renderScene = RedrawInScene;
  EXPECT_EQ(Device()->RenderScene(), 0);
  const std::string back = std::to_string(Device()->m_dwPostBackId);
  const std::string front = std::to_string(Device()->m_dwPostFrontId);
  Device()->OnDeviceLost();
  EXPECT_TRUE(Logged("Delete render target 'post back(" + back + ")'\n"));
  EXPECT_TRUE(Logged("Delete render target 'post front(" + front + ")'\n"));
  EXPECT_EQ(Device()->m_dwPostBackId, 0u);
  EXPECT_EQ(Device()->m_dwPostFrontId, 0u);
}

TEST_F(PostTest, TargetsStillHeldWhenTheDeviceGoesAreReleasedWithInfoLines) {
  ASSERT_TRUE(Start());
  TurnOn(1);
  EventFramework::s_renderScene = RedrawInScene;
  EXPECT_EQ(Device()->RenderScene(), 0);
  const std::string back = std::to_string(Device()->m_dwPostBackId);
  const std::string front = std::to_string(Device()->m_dwPostFrontId);
  Events().clear();
  Device()->OnDeviceDestroyed();  // without a loss first
  EXPECT_TRUE(Logged("Info: Delete render target 'post back(" + back + ")'\n"));
  EXPECT_TRUE(Logged("Info: Delete render target 'post front(" + front + ")'\n"));
  EXPECT_EQ(Device()->m_dwPostBackId, 0u);
  EXPECT_EQ(Device()->m_dwPostFrontId, 0u);
  EXPECT_EQ(Events(), Lines{"DeviceDestroy"});
}

TEST_F(PostTest, AnOverdrawDrawStartsFromMagentaWithoutFogAndIsCounted) {
  ASSERT_TRUE(Start());
  TurnOn(8);
  Device()->EnableFog(true);
  EventFramework::s_renderScene = [](ev_graph_dx8::EvgDeviceD3D8* device) {
    struct V {
      float x, y, z, rhw;
      DWORD c;
    } v[3] = {{0, 0, 0, 1, 0xFFFFFFFFu}, {10, 0, 0, 1, 0xFFFFFFFFu}, {0, 10, 0, 1, 0xFFFFFFFFu}};
    device->SetVertexShader(ev_graph::EVGVF_XYZRHW | ev_graph::EVGVF_DIFFUSE);
    device->DrawPrimitive(ev_graph::EVGPT_TRIANGLELIST, v, 3, 1);
    device->Redraw();
  };
  EvD3D8RecordClearCalls();
  EXPECT_EQ(Device()->RenderScene(), 0);
  // The draw: clear the colour alone to 0x00FF00FF, fog off, draw, fog back
  // on, then post back is copied out to be counted.
  const std::string calls = Calls();
  const size_t clear = calls.find("Clear(0, null, 1, 0x00FF00FF, 1, 0)");
  const size_t fogOff = calls.find("SetRenderState(28, 0)", clear);
  const size_t draw = calls.find("DrawPrimitiveUP(4, 1", fogOff);
  const size_t fogOn = calls.find("SetRenderState(28, 1)", draw);
  const size_t copy = calls.find("CopyRects(", fogOn);
  EXPECT_NE(clear, std::string::npos) << calls;
  EXPECT_NE(fogOff, std::string::npos) << calls;
  EXPECT_NE(draw, std::string::npos) << calls;
  EXPECT_NE(fogOn, std::string::npos) << calls;
  EXPECT_NE(copy, std::string::npos) << calls;
  // Redraw's own quad is not wrapped: one magenta clear in the frame.
  EXPECT_EQ(Count("0x00FF00FF"), 1) << calls;
  EXPECT_EQ(Device()->GetFrameRedrawMode(), 0);
  EXPECT_EQ(Device()->m_iRenderTargetStackSize, 0);
}

TEST_F(PostTest, TheFrameRateLineOfAnOverdrawFrameIsFollowedByItsNineColourKey) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Device()->EnableStat("fps", true));
  EventFramework::s_renderScene = RedrawInScene;
  // A single "0" is one glyph: a batch of two triangles.
  const std::string keyGlyph = "DrawPrimitive(4, 0, 2)";
  struct Case {
    int mode;
    int keys;
  } cases[] = {{8, 9}, {2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    TurnOn(c.mode);
    EvD3D8RecordClearCalls();
    EXPECT_EQ(Device()->RenderScene(), 0);
    EXPECT_EQ(Count(keyGlyph), c.keys) << Calls();
  }
  // Post effects off: no overdraw frame, so no key even in mode 8.
  Device()->m_bPostEffectOn = 0;
  Device()->m_iRedrawMode = 8;
  EvD3D8RecordClearCalls();
  EXPECT_EQ(Device()->RenderScene(), 0);
  EXPECT_EQ(Count(keyGlyph), 0);
}

TEST_F(PostTest, ShaderTextThatDoesNotAssembleGivesNoHandleAndALogLine) {
  ASSERT_TRUE(Start());
  const char* const bad[] = {"", "ps.1.0\nfrob r0, t0\n", "vs.1.1\nmov oPos, v0\n", "ps.1.0\ntex t0\nmul r0, r9, t0\n"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    LogLines().clear();
    EXPECT_EQ(Device()->CreatePixelShader(text), 0u);
    EXPECT_FALSE(LogLines().empty());
  }
  EXPECT_EQ(Device()->CreatePixelShader(nullptr), 0u);
  const uint32_t good = Device()->CreatePixelShader("ps.1.0\ntex t0\nmov r0, t0\n");
  EXPECT_NE(good, 0u);
  EXPECT_TRUE(Device()->SetPixelShader(good));
  EXPECT_EQ(Device()->DeletePixelShader(good), D3D_OK);
}

}  // namespace
