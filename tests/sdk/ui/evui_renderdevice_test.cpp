// The render device on the engine: the vertices of rectangles, lines,
// triangles and images with their texture co-ordinates, the states a frame
// sets and restores; images loaded through the texture folders, the live
// register, and sequences advancing with time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "ui/evui_desktop.h"
#include "ui/evui_renderdevice_evimpl.h"
#include "ui_draw_support.h"
#include "ui_test_support.h"

namespace {

using namespace ui;
using uitest::MemoryTextures;
using uitest::RecordDevice;
using uitest::RecordedDraw;

class RenderDeviceTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    m_render.SetDevice(&m_device);
    m_textures.Add("pic.tga", 64, 32);
  }
  // An engine image of pic.tga with one reference held by the test.
  EvUiImageImpl_Ev* Picture() {
    IUiImage* image = m_factory.CreateImage("pic.tga");
    m_held.push_back(image);
    return static_cast<EvUiImageImpl_Ev*>(image);
  }
  void TearDown() override {
    for (IUiImage* i : m_held) i->Release();
    UiTest::TearDown();
  }
  const RecordedDraw& Last() { return m_device.draws.back(); }

  RecordDevice m_device;
  MemoryTextures m_textures;
  EvUiRenderDeviceImpl_Ev m_render;
  EvUiImageFactoryImpl_Ev m_factory{&m_device};
  std::vector<IUiImage*> m_held;
};

TEST_F(RenderDeviceTest, FilledRectanglesSpanPixelEdgesAndEmptyOnesDrawNothing) {
  const uint32_t red = 0xFFFF0000u;
  m_render.FillRect(SUiRect(10, 10, 9, 20), &red);
  EXPECT_TRUE(m_device.draws.empty());
  m_render.FillRect(SUiRect(10, 10, 10, 10), &red);
  ASSERT_EQ(m_device.draws.size(), 1u);
  const RecordedDraw& d = Last();
  EXPECT_EQ(d.type, ev_graph::EVGPT_TRIANGLEFAN);
  EXPECT_EQ(d.format, 10u);
  EXPECT_EQ(d.primitives, 2);
  const float want[4][2] = {{10, 10}, {10, 11}, {11, 11}, {11, 10}};
  for (int v = 0; v < 4; ++v) {
    EXPECT_FLOAT_EQ(d.F(v, 0), want[v][0]);
    EXPECT_FLOAT_EQ(d.F(v, 1), want[v][1]);
    EXPECT_FLOAT_EQ(d.F(v, 2), 1.0f);  // the depth
    EXPECT_EQ(d.W(v, 4), red);
  }
  EXPECT_EQ(d.param.blend, 1);
  EXPECT_EQ(d.param.stages[0].texture, 0u);
}

TEST_F(RenderDeviceTest, OutlinesLinesAndTrianglesTakeTheirOwnShapes) {
  const uint32_t c = 0x80102030u;
  m_render.DrawRect(SUiRect(1, 2, 5, 8), &c);
  EXPECT_EQ(Last().type, ev_graph::EVGPT_LINESTRIP);
  EXPECT_EQ(Last().count, 5);
  EXPECT_EQ(Last().primitives, 4);
  EXPECT_FLOAT_EQ(Last().F(2, 0), 5.0f);  // through the inclusive corner
  EXPECT_FLOAT_EQ(Last().F(2, 1), 8.0f);
  m_render.DrawLine(SUiPoint(3, 4), SUiPoint(9, 4), &c);
  EXPECT_EQ(Last().type, ev_graph::EVGPT_LINELIST);
  EXPECT_EQ(Last().primitives, 1);
  m_render.FillTriangle(SUiPoint(0, 0), SUiPoint(4, 0), SUiPoint(0, 4), &c);
  EXPECT_EQ(Last().type, ev_graph::EVGPT_TRIANGLELIST);
  EXPECT_FLOAT_EQ(Last().F(2, 1), 4.001f);
}

// The rest of the frame's states: a white material, and multisampling,
// depth writes and the emissive source off for the frame and back after it.
TEST_F(RenderDeviceTest, AFrameTakesAWhiteMaterialAndTurnsMultisampleDepthWriteAndEmissiveOff) {
  struct Case {
    int32_t state;
    uint32_t before;
  };
  const Case cases[] = {{ev_graph::EVGRS_MULTISAMPLE, 1}, {ev_graph::EVGRS_DEPTH_WRITE, 1},
                        {ev_graph::EVGRS_EMISSIVE_SOURCE, 2}};
  for (const Case& c : cases) m_device.states[c.state] = c.before;
  m_device.m_material.diffuse = 0xFF102030u;
  m_device.m_material.ambient = 0xFF405060u;
  m_render.BeginRender();
  EXPECT_EQ(m_device.m_material.diffuse, 0xFFFFFFFFu);
  EXPECT_EQ(m_device.m_material.ambient, 0xFFFFFFFFu);
  for (const Case& c : cases) EXPECT_EQ(m_device.states[c.state], 0u) << c.state;
  m_render.EndRender();
  for (const Case& c : cases) EXPECT_EQ(m_device.states[c.state], c.before) << c.state;
}

TEST_F(RenderDeviceTest, AFrameSetsTheUiStatesAndPutsThemBack) {
  m_device.states[ev_graph::EVGRS_DEPTH_TEST] = 1;
  m_device.states[ev_graph::EVGRS_LIGHTING] = 1;
  m_device.states[ev_graph::EVGRS_DIFFUSE_SOURCE] = 0;
  m_device.m_dwFogEnabled = 1;
  m_device.SetMinFilter(3);
  m_render.SetDepth(0.25);
  m_render.BeginRender();
  EXPECT_EQ(m_render.GetDepth(), 1.0);
  EXPECT_EQ(m_device.states[ev_graph::EVGRS_DEPTH_TEST], 0u);
  EXPECT_EQ(m_device.states[ev_graph::EVGRS_LIGHTING], 0u);
  EXPECT_EQ(m_device.states[ev_graph::EVGRS_DIFFUSE_SOURCE], 1u);
  EXPECT_EQ(m_device.m_dwFogEnabled, 0u);
  EXPECT_EQ(m_device.m_iMinFilter, 2);
  EXPECT_EQ(m_device.m_iMagFilter, 1);
  EXPECT_EQ(m_device.m_iMipFilter, 0);
  m_render.EndRender();
  EXPECT_EQ(m_device.states[ev_graph::EVGRS_DEPTH_TEST], 1u);
  EXPECT_EQ(m_device.states[ev_graph::EVGRS_LIGHTING], 1u);
  EXPECT_EQ(m_device.states[ev_graph::EVGRS_DIFFUSE_SOURCE], 0u);
  EXPECT_EQ(m_device.m_dwFogEnabled, 1u);
  // The filters end linear, whatever they were before.
  EXPECT_EQ(m_device.m_iMinFilter, 2);
  EXPECT_EQ(m_device.m_iMagFilter, 2);
  EXPECT_EQ(m_device.m_iMipFilter, 2);
}

TEST_F(RenderDeviceTest, ANullDeviceBreaksTheAssertion) {
  EvUiRenderDeviceImpl_Ev other;
  EXPECT_EQ(evtest::Thrown([&] { other.SetDevice(nullptr); }).find("pEvgDevice") != std::string::npos, true);
  SUiRect screen;
  m_render.GetScreenRect(screen);
  EXPECT_EQ(screen.right, 1023);
  EXPECT_EQ(screen.bottom, 767);
}

TEST_F(RenderDeviceTest, AStretchedImageClippedOnTheLeftSamplesTheRightOfItsSource) {
  EvUiImageImpl_Ev* image = Picture();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->m_rcSource.right, 63);
  EXPECT_EQ(image->m_rcSource.bottom, 31);
  const SUiRect clip(32, 0, 500, 500);
  m_render.DrawImage(image, SUiRect(0, 0, 63, 31), 0, &clip, 1.0f);
  ASSERT_EQ(m_device.draws.size(), 1u);
  const RecordedDraw& d = Last();
  EXPECT_EQ(d.format, 26u);
  EXPECT_EQ(d.param.stages[0].texture, image->GetTexture());
  EXPECT_FLOAT_EQ(d.F(0, 0), 32.0f);
  EXPECT_FLOAT_EQ(d.F(2, 0), 64.0f);
  const float uL = 0.000001f + (1.0f - 0.000001f) * 32.0f / 64.0f;
  EXPECT_NEAR(d.F(0, 5), uL, 1e-6);
  EXPECT_NEAR(d.F(2, 5), 1.0f, 1e-6);
  EXPECT_NEAR(d.F(0, 6), 0.000001f, 1e-7);
  EXPECT_NEAR(d.F(1, 6), 1.0f, 1e-6);
}

// Clipped on all four sides: the left and top cuts move uL and vT first,
// and the right and bottom cuts take their share of what is left.
TEST_F(RenderDeviceTest, AStretchedImageClippedOnEverySideCutsItsCoordinatesInTurn) {
  EvUiImageImpl_Ev* image = Picture();
  ASSERT_NE(image, nullptr);
  const SUiRect clip(16, 8, 47, 23);
  m_render.DrawImage(image, SUiRect(0, 0, 63, 31), 0, &clip, 1.0f);
  ASSERT_EQ(m_device.draws.size(), 1u);
  const RecordedDraw& d = Last();
  const double uL = 0.000001 + (1.0 - 0.000001) * 16 / 64;
  const double uR = 1.0 - (1.0 - uL) * 16 / 64;
  const double vT = 0.000001 + (1.0 - 0.000001) * 8 / 32;
  const double vB = 1.0 - (1.0 - vT) * 8 / 32;
  const float want[4][4] = {{16, 8, float(uL), float(vT)},
                            {16, 24, float(uL), float(vB)},
                            {48, 24, float(uR), float(vB)},
                            {48, 8, float(uR), float(vT)}};
  for (int v = 0; v < 4; ++v) {
    EXPECT_FLOAT_EQ(d.F(v, 0), want[v][0]) << v;
    EXPECT_FLOAT_EQ(d.F(v, 1), want[v][1]) << v;
    EXPECT_NEAR(d.F(v, 5), want[v][2], 1e-6) << v;
    EXPECT_NEAR(d.F(v, 6), want[v][3], 1e-6) << v;
  }
}

// A smooth image draws with linear filters and leaves minification linear
// and magnification point; a plain one leaves the filters alone.
TEST_F(RenderDeviceTest, ASmoothImageLeavesTheFiltersLinearAndPoint) {
  EvUiImageImpl_Ev* image = Picture();
  ASSERT_NE(image, nullptr);
  m_device.SetMinFilter(0);
  m_device.SetMagFilter(0);
  m_render.DrawImage(image, SUiRect(0, 0, 63, 31), 0, nullptr, 1.0f);
  EXPECT_EQ(m_device.m_iMinFilter, 0);
  EXPECT_EQ(m_device.m_iMagFilter, 0);
  image->m_bSmooth = 1;
  m_render.DrawImage(image, SUiRect(0, 0, 63, 31), 0, nullptr, 1.0f);
  EXPECT_EQ(m_device.m_iMinFilter, 2);
  EXPECT_EQ(m_device.m_iMagFilter, 1);
}

TEST_F(RenderDeviceTest, ATiledImageIsAnchoredByItsPlacement) {
  EvUiImageImpl_Ev* image = Picture();
  image->m_iTile = 1;
  image->SetSourceRect(SUiRect(8, 0, 23, 15));
  struct Case {
    uint32_t placement;
    float uL, uR, vT, vB;
  } cases[] = {
      {0, 8.0f / 64 + 0.000001f, (8.0f + 40) / 64, 0.000001f, 20.0f / 32},
      {2 | (2u << 16), (23.0f - 40 + 1) / 64 + 0.000001f, 24.0f / 64, (15.0f - 20 + 1) / 32 + 0.000001f,
       16.0f / 32},
      {5, 0, 0, 0.000001f, 20.0f / 32},
      // Placement 1 on either axis is anchored like 0; another vertical
      // value gives no rows.
      {1 | (1u << 16), 8.0f / 64 + 0.000001f, (8.0f + 40) / 64, 0.000001f, 20.0f / 32},
      {3u << 16, 8.0f / 64 + 0.000001f, (8.0f + 40) / 64, 0, 0},
  };
  for (const Case& c : cases) {
    m_render.DrawImage(image, SUiRect(100, 100, 139, 119), c.placement, nullptr, 1.0f);
    const RecordedDraw& d = Last();
    EXPECT_NEAR(d.F(0, 5), c.uL, 1e-6) << c.placement;
    EXPECT_NEAR(d.F(2, 5), c.uR, 1e-6) << c.placement;
    EXPECT_NEAR(d.F(0, 6), c.vT, 1e-6) << c.placement;
    EXPECT_NEAR(d.F(1, 6), c.vB, 1e-6) << c.placement;
  }
}

TEST_F(RenderDeviceTest, ColourModeAlphaMirrorAndOffsetShapeTheQuad) {
  EvUiImageImpl_Ev* image = Picture();
  image->m_dwColor = 0xC0112233u;
  image->m_bMirrorH = 1;
  image->m_offset[0] = -2;
  image->m_offset[3] = 5;
  struct Case {
    int mode, op;
  } cases[] = {{0, ev_graph::EVGTOP_SELECTARG1}, {1, ev_graph::EVGTOP_MODULATE}, {2, ev_graph::EVGTOP_ADD},
               {9, ev_graph::EVGTOP_SELECTARG1}};
  for (const Case& c : cases) {
    image->m_iColorMode = c.mode;
    m_render.DrawImage(image, SUiRect(10, 10, 73, 41), 0, nullptr, 0.5f);
    const RecordedDraw& d = Last();
    EXPECT_EQ(d.param.stages[0].colorOp, c.op) << c.mode;
    EXPECT_EQ(d.W(0, 4), 0x60112233u);  // 0xC0 x 0.5
    EXPECT_FLOAT_EQ(d.F(0, 0), 8.0f);
    EXPECT_FLOAT_EQ(d.F(1, 1), 47.0f);
    EXPECT_NEAR(d.F(2, 5), -1.0f, 1e-6);  // mirrored: the right edge negated
  }
}

// What a widget at the end of the int range hands the device: the far edge
// of a rectangle that ends there is the range's end plus one, a picture's
// offsets stop at the end, and a tiled picture across the whole range
// samples as far as the floats reach.
TEST_F(RenderDeviceTest, RectanglesAndPicturesAtTheEndsOfTheIntRangeKeepTheirEdges) {
  const int32_t hi = INT32_MAX, lo = INT32_MIN;
  const float end = 2147483648.0f;  // hi + 1
  const uint32_t c = 0xFF00FF00u;
  m_render.FillRect(SUiRect(hi - 9, hi - 9, hi, hi), &c);
  ASSERT_EQ(m_device.draws.size(), 1u);
  EXPECT_FLOAT_EQ(Last().F(2, 0), end);
  EXPECT_FLOAT_EQ(Last().F(2, 1), end);
  EXPECT_FLOAT_EQ(Last().F(0, 0), float(hi - 9));
  EvUiImageImpl_Ev* image = Picture();
  image->m_offset[2] = 5;
  image->m_offset[3] = 5;
  m_render.DrawImage(image, SUiRect(hi - 63, hi - 31, hi, hi), 0, nullptr, 1.0f);
  EXPECT_FLOAT_EQ(Last().F(2, 0), end);
  EXPECT_FLOAT_EQ(Last().F(2, 1), end);
  image->m_offset[0] = -5;
  image->m_offset[1] = -5;
  image->m_offset[2] = image->m_offset[3] = 0;
  m_render.DrawImage(image, SUiRect(lo, lo, lo + 63, lo + 31), 0, nullptr, 1.0f);
  EXPECT_FLOAT_EQ(Last().F(0, 0), float(lo));
  EXPECT_FLOAT_EQ(Last().F(0, 1), float(lo));
  image->m_offset[0] = image->m_offset[1] = 0;
  image->m_iTile = 1;
  for (uint32_t placement : {0u, 2u | (2u << 16)}) {
    m_render.DrawImage(image, SUiRect(lo, lo, hi, hi), placement, nullptr, 1.0f);
    const RecordedDraw& d = Last();
    EXPECT_FLOAT_EQ(d.F(0, 0), float(lo)) << placement;
    EXPECT_FLOAT_EQ(d.F(2, 0), end) << placement;
    // The whole range over a 64-texel picture: the ends lie 2^26 apart.
    EXPECT_NEAR(std::fabs(d.F(2, 5) - d.F(0, 5)), 67108864.0f, 64.0f) << placement;
  }
}

TEST_F(RenderDeviceTest, AVanishedTextureIsRecreatedOnceWithALogLine) {
  EvUiImageImpl_Ev* image = Picture();
  const uint32_t old = image->GetTexture();
  m_textures.Forget(old);
  m_lines.clear();
  m_render.DrawImage(image, SUiRect(0, 0, 9, 9), 0, nullptr, 1.0f);
  EXPECT_TRUE(HasLine("EvUiRenderDeviceImpl_Ev::DrawImage: Cannot found tex"));
  EXPECT_NE(image->GetTexture(), old);
  EXPECT_EQ(m_device.draws.size(), 1u);
  // A file that is gone for good draws nothing, and is tried again next time.
  m_textures.files.clear();
  m_textures.Forget(image->GetTexture());
  const int lookups = m_textures.lookups;
  m_render.DrawImage(image, SUiRect(0, 0, 9, 9), 0, nullptr, 1.0f);
  m_render.DrawImage(image, SUiRect(0, 0, 9, 9), 0, nullptr, 1.0f);
  EXPECT_EQ(m_device.draws.size(), 1u);
  EXPECT_EQ(m_textures.lookups, lookups + 2);
}

TEST_F(RenderDeviceTest, WorldQuadsNormaliseTheirAxesAndRestoreTheStates) {
  m_device.states[ev_graph::EVGRS_CULL_MODE] = 3;
  SUiVector corner{1, 2, 3}, a{2, 0, 0}, b{0, 0, 4};
  const uint32_t c = 0xFF00FF00u;
  m_render.FillWorldQuad(corner, a, b, 10, 5, &c);
  EXPECT_FLOAT_EQ(a.x, 1.0f);
  EXPECT_FLOAT_EQ(b.z, 1.0f);
  const RecordedDraw& d = Last();
  EXPECT_EQ(d.format, 9u);
  EXPECT_FLOAT_EQ(d.F(2, 0), 11.0f);
  EXPECT_FLOAT_EQ(d.F(2, 2), 8.0f);
  EXPECT_EQ(m_device.states[ev_graph::EVGRS_CULL_MODE], 3u);
}

// A world image: the quad from the corner along the normalised axes, its
// source inset by 0.002 of the texture on every side, drawn as a fan of two
// in format 25 under the world states, which are put back after it; with
// no texture nothing is drawn and the states are put back all the same.
TEST_F(RenderDeviceTest, AWorldImageSpansItsAxesWithItsSourceInsetAndRestoresTheStates) {
  EvUiImageImpl_Ev* image = Picture();
  ASSERT_NE(image, nullptr);
  image->SetSourceRect(SUiRect(8, 4, 23, 19));
  const struct {
    int32_t state;
    uint32_t before;
  } kept[] = {{ev_graph::EVGRS_DEPTH_TEST, 0}, {ev_graph::EVGRS_DEPTH_WRITE, 1}, {ev_graph::EVGRS_LIGHTING, 1},
              {ev_graph::EVGRS_CULL_MODE, 3}};
  for (const auto& k : kept) m_device.states[k.state] = k.before;
  SUiVector corner{1, 2, 3}, a{2, 0, 0}, b{0, 0, 4};
  m_render.DrawImage(image, corner, a, b, 10, 5, 0, 1.0f);
  EXPECT_FLOAT_EQ(a.x, 1.0f);
  EXPECT_FLOAT_EQ(b.z, 1.0f);
  ASSERT_EQ(m_device.draws.size(), 1u);
  const RecordedDraw& d = Last();
  EXPECT_EQ(d.type, ev_graph::EVGPT_TRIANGLEFAN);
  EXPECT_EQ(d.primitives, 2);
  EXPECT_EQ(d.format, 25u);
  EXPECT_EQ(d.param.stages[0].texture, image->GetTexture());
  const float uL = 8.0f / 64 + 0.002f, uR = 24.0f / 64 - 0.002f, vT = 4.0f / 32 + 0.002f, vB = 20.0f / 32 - 0.002f;
  const float want[4][5] = {{1, 2, 3, uL, vT}, {1, 2, 8, uL, vB}, {11, 2, 8, uR, vB}, {11, 2, 3, uR, vT}};
  for (int v = 0; v < 4; ++v) {
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(d.F(v, k), want[v][k]) << v << "," << k;
    EXPECT_EQ(d.W(v, 3), image->m_dwColor) << v;
    EXPECT_NEAR(d.F(v, 4), want[v][3], 1e-6) << v;
    EXPECT_NEAR(d.F(v, 5), want[v][4], 1e-6) << v;
  }
  for (const auto& k : kept) EXPECT_EQ(m_device.states[k.state], k.before) << k.state;
  // No texture: no draw, states back.
  IUiImage* blank = m_factory.NewImage();
  blank->AddRef();
  SUiVector a2{0, 3, 0}, b2{0, 0, 1};
  m_render.DrawImage(blank, corner, a2, b2, 10, 5, 0, 1.0f);
  EXPECT_EQ(m_device.draws.size(), 1u);
  for (const auto& k : kept) EXPECT_EQ(m_device.states[k.state], k.before) << k.state;
  blank->Release();
}

// ---- images -------------------------------------------------------------------------

TEST_F(RenderDeviceTest, ImagesAreFoundUnderTheirNameOrInTheTextureFolders) {
  EXPECT_EQ(m_factory.CreateImage(""), nullptr);
  EXPECT_EQ(m_factory.GetLiveCount(), 0);
  D().AddTexturePath("first/");
  D().AddTexturePath("second/");
  m_textures.Add("second/only.tga", 4, 4);
  m_textures.lookups = 0;
  IUiImage* image = m_factory.CreateImage("only.tga");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(m_textures.lookups, 3);
  EXPECT_EQ(image->m_strFileName, "second/only.tga");
  EXPECT_EQ(m_factory.GetLiveCount(), 1);
  image->Release();
  EXPECT_EQ(m_factory.GetLiveCount(), 0);
  // Found nowhere: null, and the attempt leaves nothing behind.
  EXPECT_EQ(m_factory.CreateImage("nowhere.tga"), nullptr);
  EXPECT_EQ(m_factory.GetLiveCount(), 0);
}

TEST_F(RenderDeviceTest, TransparencyIsClampedIntoTheAlphaByte) {
  EvUiImageImpl_Ev* image = Picture();
  struct Case {
    double value, stored;
    uint32_t alpha;
  } cases[] = {{0.5, 0.5, 127}, {2.0, 1.0, 255}, {-1.0, 0.0, 0}, {0.25, 0.25, 63}};
  for (const Case& c : cases) {
    image->SetTransparency(c.value);
    EXPECT_DOUBLE_EQ(image->m_dTransparency, c.stored);
    EXPECT_EQ(image->m_dwColor >> 24, c.alpha);
  }
}

TEST_F(RenderDeviceTest, LoadingAnotherFileReleasesTheOldTexture) {
  EvUiImageImpl_Ev* image = Picture();
  const uint32_t old = image->GetTexture();
  m_textures.Add("other.tga", 8, 8);
  ASSERT_TRUE(image->Load("other.tga"));
  ASSERT_EQ(m_device.m_textures.released.size(), 1u);
  EXPECT_EQ(m_device.m_textures.released[0], old);
  EXPECT_EQ(image->m_rcSource.right, 7);
  EXPECT_FALSE(image->Load(""));
  EXPECT_EQ(image->GetTexture(), 0u);
  EXPECT_FALSE(image->CreateBlank(0, 4));
  EXPECT_TRUE(image->CreateBlank(4, 4));
  EXPECT_NE(image->GetTexture(), 0u);
}

// An image that a widget still holds when the desktop lets its factory go
// gives its texture back then, while the device is there, and its own end
// later never reaches for the device again.
TEST_F(RenderDeviceTest, AnImageOutlivingItsFactoryGivesItsTextureBackWhenTheFactoryGoes) {
  auto* factory = new EvUiImageFactoryImpl_Ev(&m_device);
  IUiImage* image = factory->CreateImage("pic.tga");
  ASSERT_NE(image, nullptr);
  const uint32_t texture = static_cast<EvUiImageImpl_Ev*>(image)->GetTexture();
  ASSERT_NE(texture, 0u);
  ASSERT_TRUE(m_device.m_textures.released.empty());
  delete factory;
  ASSERT_EQ(m_device.m_textures.released.size(), 1u);
  EXPECT_EQ(m_device.m_textures.released[0], texture);
  EXPECT_EQ(static_cast<EvUiImageImpl_Ev*>(image)->GetDevice(), nullptr);
  EXPECT_EQ(static_cast<EvUiImageImpl_Ev*>(image)->GetTexture(), 0u);
  image->Release();
  EXPECT_EQ(m_device.m_textures.released.size(), 1u) << "the texture went back twice";
}

TEST_F(RenderDeviceTest, TheRegisterRefusesDoublesAndStrangers) {
  EvUiImageRegister reg;
  EvUiImageImpl_Ev a;
  a.SetUncounted(true);
  reg.Register(&a);
  reg.Register(nullptr);
  EXPECT_NE(evtest::Thrown([&] { reg.Register(&a); }).find("iterFinder==m_LiveImages.end()"), std::string::npos);
  reg.Unregister(&a);
  EXPECT_NE(evtest::Thrown([&] { reg.Unregister(&a); }).find("iterFinder!=m_LiveImages.end()"), std::string::npos);
}

TEST_F(RenderDeviceTest, SequencesAdvanceWithTimeAndCarryTheRest) {
  EvUiImageSequence* seq = m_factory.CreateImageSequence();
  IUiImage* frames[3] = {Picture(), Picture(), Picture()};
  EXPECT_EQ(seq->GetCurrentImage(), seq);  // no frames yet
  ASSERT_TRUE(seq->AddFrame(frames[0], 50));
  ASSERT_TRUE(seq->AddFrame(frames[1], 0));  // the default interval, 50
  ASSERT_TRUE(seq->AddFrame(frames[2], 100));
  EXPECT_FALSE(seq->AddFrame(nullptr, 10));
  EXPECT_EQ(frames[1]->GetRefCount(), 2);
  struct Step {
    uint32_t ms;
    int frame, elapsed;
  } steps[] = {{120, 2, 20}, {90, 0, 10}, {0, 0, 10}, {39, 0, 49}, {1, 1, 0}, {250, 2, 0}};
  for (const Step& s : steps) {
    seq->Update(s.ms);
    EXPECT_EQ(seq->GetCurrentIndex(), s.frame) << s.ms;
    EXPECT_EQ(seq->GetElapsed(), s.elapsed) << s.ms;
    EXPECT_EQ(seq->GetCurrentImage(), frames[s.frame]);
  }
  seq->SetPlaying(false);
  seq->Update(1000);
  EXPECT_EQ(seq->GetCurrentIndex(), 2);
  EXPECT_EQ(seq->GetFrame(3), nullptr);
  EXPECT_EQ(seq->GetFrame(-1), nullptr);
  // A copy shares the images with references of its own.
  EvUiImageSequence* copy = m_factory.CreateImageSequence();
  EXPECT_TRUE(copy->CopyFrom(seq));
  EXPECT_EQ(frames[1]->GetRefCount(), 3);
  EXPECT_EQ(copy->GetCurrentIndex(), 2);
  copy->Release();
  seq->Release();
  EXPECT_EQ(frames[1]->GetRefCount(), 1);
}

TEST_F(RenderDeviceTest, TheIntervalChangesOnlyForPositiveValues) {
  EvUiImageSequence* seq = m_factory.CreateImageSequence();
  seq->SetInterval(80);
  seq->SetInterval(0);
  seq->SetInterval(-5);
  EXPECT_EQ(seq->GetInterval(), 80);
  seq->AddFrame(Picture(), 0);
  seq->Update(79);
  EXPECT_EQ(seq->GetElapsed(), 79);
  seq->Release();
}

TEST_F(RenderDeviceTest, FramesWithoutAPositiveDurationNeverHoldTheClock) {
  EvUiImageSequence* seq = m_factory.CreateImageSequence();
  seq->AddFrame(Picture(), -5);
  seq->AddFrame(Picture(), -1);
  seq->Update(1000);  // must come back
  EXPECT_EQ(seq->GetElapsed(), 0);
  seq->AddFrame(Picture(), 30);
  seq->Update(100);
  EXPECT_EQ(seq->GetCurrentIndex(), 2);
  EXPECT_EQ(seq->GetElapsed(), 10);
  seq->Release();
}

// A widget's nine-part border drawn through the engine: with linear
// minification the pieces are drawn with point filtering and each filter
// comes back afterwards as it was; with point filtering nothing is switched.
class BorderOnEngineTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    m_textures.Add("frame.tga", 32, 32);
    auto* render = new EvUiRenderDeviceImpl_Ev();
    render->SetDevice(&m_device);
    ASSERT_TRUE(StartDesktop("start.xml", nullptr, render, new EvUiImageFactoryImpl_Ev(&m_device)));
  }
  RecordDevice m_device;
  MemoryTextures m_textures;
};

TEST_F(BorderOnEngineTest, TheBorderPiecesDrawWithPointFilteringAndLinearComesBack) {
  EvUiWidget* w = Make(UITYPE_WIDGET, "framed", SUiRect(10, 10, 109, 59));
  w->Show();
  IUiImage* frame = D().GetImageFactory()->CreateImage("frame.tga");
  ASSERT_NE(frame, nullptr);
  w->SetBorderImage(frame);
  frame->Release();
  w->SetBorderMargins(4, 4, 4, 4);
  // Linear both ways, point both ways, and the frame's own state (linear
  // minification, point magnification, which a smooth image leaves): each
  // filter comes back as it was.
  const struct {
    int min, mag;
  } starts[] = {{2, 2}, {1, 1}, {2, 1}};
  for (const auto& start : starts) {
    SCOPED_TRACE(std::to_string(start.min) + "/" + std::to_string(start.mag));
    m_device.SetMinFilter(start.min);
    m_device.SetMagFilter(start.mag);
    m_device.draws.clear();
    w->DrawBackground(1.0f, nullptr);
    ASSERT_EQ(m_device.draws.size(), 8u);  // no centre piece
    for (const RecordedDraw& d : m_device.draws) {
      EXPECT_EQ(d.minFilter, 1);
      EXPECT_EQ(d.magFilter, 1);
    }
    EXPECT_EQ(m_device.m_iMinFilter, start.min);
    EXPECT_EQ(m_device.m_iMagFilter, start.mag);
  }
  w->Release();
}

}  // namespace
