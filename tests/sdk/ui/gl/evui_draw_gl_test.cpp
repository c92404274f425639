// The UI's engine back ends drawing through the Direct3D 8 device on the gl
// back end (EGL surfaceless, llvmpipe): rectangles, images and image pieces,
// a half-faded fill, and lines of Latin and Chinese text, read back and
// compared with colours and extents worked out here.
#include <evplat/d3d8/d3d8_gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dx8_test_support.h"
#include "sdk/base/base_test_support.h"
#include "graph/dx8/evg_texture_d3d8.h"
#include "ui/evui_font_evimpl.h"
#include "ui/evui_renderdevice_evimpl.h"
#include "ui_gl_support.h"

using namespace dx8test;
using namespace ui;
using namespace uigltest;

namespace {

// The default source is the device's own texture manager, sizes included.
class UiEngineTexturesGlTest : public Dx8Test {
 protected:
  UiEngineTexturesGlTest() : Dx8Test("gl") {}
};

TEST_F(UiEngineTexturesGlTest, TheEngineSourceReportsTheSizeOfWhatItMade) {
  ASSERT_TRUE(Start("[base.localization]\nDefaultCodePage = \"GBK\"\n"));
  SetUiTextureSource(nullptr);
  IUiTextureSource* source = UiTextureSource(Device());
  ASSERT_NE(source, nullptr);
  const uint32_t id = source->CreateDynamicTexture(16, 8);
  ASSERT_NE(id, 0u);
  int32_t w = -1, h = -1;
  source->GetTextureSize(id, &w, &h);
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 8);
  source->GetTextureSize(0, &w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  Device()->ReleaseTexture(id);
}

// A blank image is a texture of the size asked for on the engine's device,
// given back when the image goes; a size of 0 makes nothing.
TEST_F(UiEngineTexturesGlTest, ABlankImageHoldsATextureOfItsSize) {
  ASSERT_TRUE(Start("[base.localization]\nDefaultCodePage = \"GBK\"\n"));
  SetUiTextureSource(nullptr);
  EvUiImageFactoryImpl_Ev factory(Device());
  auto* image = static_cast<EvUiImageImpl_Ev*>(factory.NewImage());
  ASSERT_NE(image, nullptr);
  image->AddRef();
  EXPECT_FALSE(image->CreateBlank(0, 8));
  ASSERT_TRUE(image->CreateBlank(16, 8));
  const uint32_t id = image->GetTexture();
  ASSERT_NE(id, 0u);
  int32_t w = -1, h = -1;
  UiTextureSource(Device())->GetTextureSize(id, &w, &h);
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 8);
  // The last reference going destroys the image, and its texture with it.
  image->Release();
  UiTextureSource(Device())->GetTextureSize(id, &w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

// A font's pages are the engine's dynamic textures of the page's size in
// format 1, left off the device until the page is first drawn. Drawn, a
// glyph's texel alpha scales the text colour's alpha, and its colour is
// added to the text colour: the cell's first column holds none (the text's
// red shows) and the rest of a "ft" cell is white.
TEST_F(UiEngineTexturesGlTest, AFontsPagesAreMadeWhenFirstDrawnAndTheirTexelsScaleTheTextsAlpha) {
  evtest::ScratchDir dir;
  dir.Enter("/tmp/evui_font_gl_XXXXXX");
  // One glyph, "A": a block filling its 8-pixel cell.
  std::string bdf =
      "STARTFONT 2.1\nFONT -test-block-medium-r-normal--8-80-75-75-c-80-iso10646-1\nSIZE 8 75 75\n"
      "FONTBOUNDINGBOX 8 8 0 -1\nSTARTPROPERTIES 5\nPIXEL_SIZE 8\nFONT_ASCENT 7\nFONT_DESCENT 1\n"
      "CHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\nENDPROPERTIES\nCHARS 1\n"
      "STARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 8 8 0 -1\nBITMAP\n";
  for (int r = 0; r < 8; ++r) bdf += "FF\n";
  bdf += "ENDCHAR\nENDFONT\n";
  if (FILE* f = std::fopen("block.bdf", "wb")) {
    std::fwrite(bdf.data(), 1, bdf.size(), f);
    std::fclose(f);
  }
  ASSERT_TRUE(Start("[base.localization]\nDefaultCodePage = \"GBK\"\n"));
  SetUiTextureSource(nullptr);
  ev_graph::EvgTextureImp* textures = Device()->GetTextureManager();
  ASSERT_NE(textures, nullptr);
  {
    EvUiFontManagerImpl_Ev manager(Device());
    auto* font = static_cast<EvUiFontImpl_Ev*>(manager.LoadFont("block", "Block", 8, 0, "block.bdf", 2));
    ASSERT_NE(font, nullptr);
    uint32_t ids[2] = {0, 0};
    for (int p = 0; p < 2; ++p) {
      ids[p] = font->GetPage(p).param.stages[0].texture;
      const ev_graph::EvgTextureRecord* r = textures->GetRecord(ids[p]);
      ASSERT_NE(r, nullptr) << p;
      EXPECT_EQ(r->kind, ev_graph::EVGTK_DYNAMIC) << p;
      EXPECT_EQ(r->width, 512) << p;
      EXPECT_EQ(r->height, 512) << p;
      EXPECT_EQ(r->format, 1) << p;
      EXPECT_EQ(r->platformTexture, nullptr) << p;
    }
    EvUiRenderDeviceImpl_Ev render;
    render.SetDevice(Device());
    font->SetRenderDevice(&render);
    const DWORD green = 0xFF30A030u;
    ASSERT_TRUE(Device()->Clear(false, true, true, green, 1.0f, 0));
    ASSERT_TRUE(Device()->BeginScene());
    render.BeginRender();
    const uint32_t red = 0x80FF0000u;
    font->DrawText("A", SUiRect(10, 10, 100, 100), &red, false, 0, false, nullptr, 0);
    font->Flush();
    render.EndRender();
    Device()->EndScene();
    EXPECT_NE(textures->GetRecord(ids[0])->platformTexture, nullptr);
    EXPECT_EQ(textures->GetRecord(ids[1])->platformTexture, nullptr);  // never drawn
    for (int y = 10; y < 18; ++y) {
      EXPECT_TRUE(Near(Pixel(10, UINT(y)), Over(red, green))) << y;
      for (int x = 11; x < 18; ++x) EXPECT_TRUE(Near(Pixel(UINT(x), UINT(y)), Over(0x80FFFFFFu, green))) << x << "," << y;
    }
    EXPECT_TRUE(Near(Pixel(18, 13), green));
    EXPECT_TRUE(Near(Pixel(13, 18), green));
  }
  dir.Leave();
}

// A started gl device with the test's textures, and the UI's render device
// on it inside one open frame.
class UiDrawGlTest : public Dx8Test {
 protected:
  UiDrawGlTest() : Dx8Test("gl") {}
  void SetUp() override {
    Dx8Test::SetUp();
    ASSERT_TRUE(Start("[base.localization]\nDefaultCodePage = \"GBK\"\n"));
    m_textures = new GlTextures();
    delete Device()->m_pTextures;
    Device()->m_pTextures = m_textures;
    m_textures->SetDevice(Platform(), Device());
    m_source.reset(new GlSource(m_textures));
    m_render.SetDevice(Device());
    ASSERT_TRUE(Device()->Clear(false, true, true, 0xFF000000u, 1.0f, 0));
    ASSERT_TRUE(Device()->BeginScene());
    m_render.BeginRender();
  }
  void TearDown() override {
    if (Platform()) Platform()->SetTexture(0, nullptr);
    m_images.clear();
    m_source.reset();
    Dx8Test::TearDown();
  }
  void Finish() {
    m_render.EndRender();
    Device()->EndScene();
  }
  EvUiImageImpl_Ev* Picture(const std::string& name, int w, int h, const std::vector<uint32_t>& pixels) {
    m_source->files[name] = GlSource::Picture{w, h, pixels};
    IUiImage* image = m_factory.CreateImage(name.c_str());
    if (image) m_images.emplace_back(image, [](IUiImage* i) { i->Release(); });
    return static_cast<EvUiImageImpl_Ev*>(image);
  }
  // The box of pixels that differ from black, inside a search rectangle.
  SUiRect Lit(const SUiRect& area, int* count) {
    SUiRect box(10000, 10000, -1, -1);
    *count = 0;
    for (int y = area.top; y <= area.bottom; ++y)
      for (int x = area.left; x <= area.right; ++x)
        if (Pixel(UINT(x), UINT(y)) & 0xFFFFFF) {
          ++*count;
          box.left = std::min(box.left, x);
          box.top = std::min(box.top, y);
          box.right = std::max(box.right, x);
          box.bottom = std::max(box.bottom, y);
        }
    return box;
  }

  GlTextures* m_textures = nullptr;
  std::unique_ptr<GlSource> m_source;
  EvUiRenderDeviceImpl_Ev m_render;
  EvUiImageFactoryImpl_Ev m_factory{nullptr};
  std::vector<std::unique_ptr<IUiImage, void (*)(IUiImage*)>> m_images;
};

TEST_F(UiDrawGlTest, AFilledRectangleCoversExactlyItsInclusivePixels) {
  const uint32_t red = 0xFFFF0000u;
  m_render.FillRect(SUiRect(10, 10, 29, 19), &red);
  Finish();
  EXPECT_TRUE(Near(Pixel(10, 10), red, 0));
  EXPECT_TRUE(Near(Pixel(29, 19), red, 0));
  EXPECT_TRUE(Near(Pixel(30, 19), 0xFF000000u, 0));
  EXPECT_TRUE(Near(Pixel(29, 20), 0xFF000000u, 0));
  EXPECT_TRUE(Near(Pixel(9, 10), 0xFF000000u, 0));
}

TEST_F(UiDrawGlTest, AnImageStretchesItsTexelsAndAPieceTakesOnlyItsSource) {
  const std::vector<uint32_t> quad = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
  EvUiImageImpl_Ev* image = Picture("quad.tga", 2, 2, quad);
  ASSERT_NE(image, nullptr);
  m_render.DrawImage(image, SUiRect(100, 20, 139, 59), 0, nullptr, 1.0f);
  // A border piece: the top-right texel alone, stretched over its rectangle.
  image->SetSourceRect(SUiRect(1, 0, 1, 0));
  m_render.DrawImage(image, SUiRect(200, 20, 209, 29), 0, nullptr, 1.0f);
  Finish();
  EXPECT_TRUE(Near(Pixel(110, 30), quad[0]));
  EXPECT_TRUE(Near(Pixel(130, 30), quad[1]));
  EXPECT_TRUE(Near(Pixel(110, 50), quad[2]));
  EXPECT_TRUE(Near(Pixel(130, 50), quad[3]));
  EXPECT_TRUE(Near(Pixel(200, 20), quad[1]));
  EXPECT_TRUE(Near(Pixel(209, 29), quad[1]));
  EXPECT_TRUE(Near(Pixel(210, 29), 0xFF000000u, 0));
}

TEST_F(UiDrawGlTest, AFillAtHalfItsFadeBlendsHalfWayWithWhatLiesBelow) {
  const uint32_t blue = 0xFF0000FFu;
  m_render.FillRect(SUiRect(0, 0, 99, 99), &blue);
  // A widget fading in over 0.5 s is at alpha 0.5 after 250 ms; its white
  // background is drawn with the alpha byte 255 x 0.5, truncated.
  const float alpha = 1.0f * 250.0f / 0.5f / 1000.0f;
  const uint32_t faded = (uint32_t(255.0f * alpha) << 24) | 0xFFFFFFu;
  m_render.FillRect(SUiRect(0, 0, 99, 99), &faded);
  Finish();
  const double a = double(faded >> 24) / 255.0;
  const DWORD want = 0xFF000000u | (DWORD(std::lround(a * 255)) << 16) | (DWORD(std::lround(a * 255)) << 8) |
                     DWORD(std::lround(a * 255 + (1 - a) * 255));
  EXPECT_TRUE(Near(Pixel(50, 50), want));
}

TEST_F(UiDrawGlTest, LatinAndChineseLinesDrawInsideTheirMeasuredExtents) {
  EvUiFontManagerImpl_Ev manager(Device());
  IUiFont* made = manager.LoadFont("zh", "WenQuanYi Zen Hei", 16, 0, "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", 1);
  ASSERT_NE(made, nullptr);
  auto* font = static_cast<EvUiFontImpl_Ev*>(made);
  font->SetRenderDevice(&m_render);
  struct Line {
    const char* text;
    int x, y;
  } lines[] = {{"Hello, UI 123", 20, 100}, {"中文界面测试", 20, 150}};
  const uint32_t white = 0xFFFFFFFFu;
  for (const Line& l : lines) font->DrawText(l.text, SUiRect(l.x, l.y, 319, 239), &white, false, 0, false, nullptr, 0);
  font->Flush();
  Finish();
  for (const Line& l : lines) {
    const int w = font->GetTextWidth(l.text, -1, 0), h = font->GetTextHeight(l.text, -1, 0);
    int count = 0;
    const SUiRect box = Lit(SUiRect(0, l.y - 20, 319, l.y + 40), &count);
    EXPECT_GT(count, w) << l.text;  // real strokes, not a stray pixel
    EXPECT_GE(box.left, l.x) << l.text;
    EXPECT_LT(box.right, l.x + w) << l.text;
    EXPECT_GE(box.top, l.y) << l.text;
    EXPECT_LT(box.bottom, l.y + h) << l.text;
  }
}

}  // namespace
