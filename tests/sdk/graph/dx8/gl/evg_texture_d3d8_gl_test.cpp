// Textures, render targets and screenshots of the Direct3D 8 device on GL:
// a quad textured from each file format the texture path holds, drawing
// into a render target and reading it back, and screenshots read again.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "dx8_test_support.h"
#include "evplat/d3d8/d3d8_gl.h"
#include "graph/dx8/evg_texture_d3d8.h"
#include "graph/evg_image.h"
#include "graph/evg_texture.h"

namespace evg_texture_d3d8_gl_test {

using namespace dx8test;

namespace {

struct TexVertex {
  float x, y, z, rhw;
  DWORD color;
  float u, v;
};
const uint32_t kTexFormat = ev_graph::EVGVF_XYZRHW | ev_graph::EVGVF_DIFFUSE | ev_graph::EVGVF_TEX1;

::testing::AssertionResult Near(DWORD got, DWORD want, int tolerance) {
  for (int s = 0; s < 24; s += 8) {
    int a = int((got >> s) & 0xFF), b = int((want >> s) & 0xFF);
    if (std::abs(a - b) > tolerance)
      return ::testing::AssertionFailure() << std::hex << "got 0x" << got << ", want 0x" << want;
  }
  return ::testing::AssertionSuccess();
}

void Put(std::string& b, size_t at, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b[at + size_t(i)] = char(v >> (8 * i));
}

// A 4x4 DDS of one block in the given four-character code, all texels colour0.
std::string Dds(const char* fourcc, uint16_t colour565) {
  bool alpha = fourcc[3] != '1';
  std::string b(128 + (alpha ? 16 : 8), '\0');
  b.replace(0, 4, "DDS ");
  Put(b, 4, 124, 4), Put(b, 8, 0x81007, 4), Put(b, 12, 4, 4), Put(b, 16, 4, 4), Put(b, 20, alpha ? 16 : 8, 4);
  Put(b, 76, 32, 4), Put(b, 80, 4, 4);
  b.replace(84, 4, fourcc);
  Put(b, 108, 0x1000, 4);
  size_t at = 128;
  if (alpha) {
    // DXT3: sixteen 4-bit alphas of 15; DXT5: both end points 255, indices 0.
    for (int i = 0; i < 8; ++i) b[at + size_t(i)] = char(0xFF);
    if (fourcc[3] == '5')
      for (int i = 2; i < 8; ++i) b[at + size_t(i)] = 0;
    at += 8;
  }
  Put(b, at, colour565, 2), Put(b, at + 2, colour565, 2), Put(b, at + 4, 0, 4);
  return b;
}

// An uncompressed 32-bit TGA of 4x4 texels, top row first.
std::string Tga(uint32_t argb) {
  std::string b(18 + 64, '\0');
  b[2] = 2, b[12] = 4, b[14] = 4, b[16] = 32, b[17] = 0x28;
  for (int i = 0; i < 16; ++i) Put(b, 18 + size_t(i) * 4, argb, 4);
  return b;
}

class GlTextureTest : public Dx8Test {
 protected:
  GlTextureTest() : Dx8Test("gl") {}
  void SetUp() override {
    Dx8Test::SetUp();
    m_dir = "/tmp/evg_gltex_" + std::to_string(getpid());
    ASSERT_EQ(mkdir(m_dir.c_str(), 0700), 0);
    Write("dxt1.dds", Dds("DXT1", 0xF800));    // red
    Write("dxt3.dds", Dds("DXT3", 0x07E0));    // green
    Write("dxt5.dds", Dds("DXT5", 0x001F));    // blue
    Write("purple.tga", Tga(0xFF800080u));
    ASSERT_TRUE(Start("[graph.texture.path]\ndir=\"" + m_dir + "\"\n"));
    // The image writers go through the engine file system; the index finds
    // files made after its scan when they are first asked for.
    EvImage image;
    ASSERT_TRUE(image.Create(4, 4, true));
    auto fill = [&](uint8_t r, uint8_t g, uint8_t b) {
      for (int i = 0; i < 16; ++i) {
        uint8_t* p = image.GetPixels() + 4 * i;
        p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
      }
    };
    fill(0x20, 0xC0, 0xC0);
    ASSERT_TRUE(image.SaveBmp((m_dir + "/teal.bmp").c_str()));
    fill(0xF0, 0xA0, 0x10);
    ASSERT_TRUE(image.SaveJpg((m_dir + "/orange.jpg").c_str()));
    ASSERT_TRUE(Device()->SetRenderState(ev_graph::EVGRS_LIGHTING, 0));
    ASSERT_TRUE(Device()->SetRenderState(ev_graph::EVGRS_CULL_MODE, D3DCULL_NONE));
    ASSERT_TRUE(Device()->SetRenderState(ev_graph::EVGRS_DEPTH_TEST, 0));
  }
  void TearDown() override {
    Dx8Test::TearDown();
    if (std::system(("rm -rf " + m_dir).c_str()) != 0) ADD_FAILURE() << "cannot remove " << m_dir;
  }
  void Write(const char* name, const std::string& bytes) {
    std::ofstream f(m_dir + "/" + name, std::ios::binary);
    f << bytes;
  }
  // A quad from (x0, y0) to (x1, y1) showing the whole texture.
  void TexturedQuad(uint32_t texture, float x0, float y0, float x1, float y1) {
    ev_graph::EvRenderParam p;
    p.stageCount = 1;
    p.stages[0].texture = texture;
    TexVertex v[4] = {{x0, y0, 0.5f, 1, 0xFFFFFFFFu, 0, 0},
                      {x1, y0, 0.5f, 1, 0xFFFFFFFFu, 1, 0},
                      {x1, y1, 0.5f, 1, 0xFFFFFFFFu, 1, 1},
                      {x0, y1, 0.5f, 1, 0xFFFFFFFFu, 0, 1}};
    Device()->BeginRenderParam(p);
    ASSERT_TRUE(Device()->SetVertexShader(kTexFormat));
    ASSERT_TRUE(Device()->DrawPrimitive(ev_graph::EVGPT_TRIANGLEFAN, v, 4, 2));
    Device()->EndRenderParam(p);
  }

  std::string m_dir;
};

}  // namespace

TEST_F(GlTextureTest, AQuadTexturedFromEachFileFormatShowsItsColour) {
  struct Case {
    const char* name;
    DWORD colour;
    int tolerance;
  } cases[] = {
      {"dxt1", 0xFFFF0000u, 0}, {"dxt3", 0xFF00FF00u, 0}, {"dxt5", 0xFF0000FFu, 0},
      {"teal", 0xFF20C0C0u, 0}, {"purple", 0xFF800080u, 0}, {"orange", 0xFFF0A010u, 12},
  };
  for (const Case& c : cases) {
    uint32_t id = Device()->CreateTexture(c.name, 0, false, 1, 0, true);
    ASSERT_NE(id, 0u) << c.name;
    ASSERT_TRUE(Device()->Clear(false, true, true, 0xFF000000u, 1.0f, 0));
    ASSERT_TRUE(Device()->BeginScene());
    TexturedQuad(id, 0, 0, 160, 120);
    Device()->EndScene();
    EXPECT_TRUE(Near(Pixel(80, 60), c.colour, c.tolerance)) << c.name;
    EXPECT_TRUE(Near(Pixel(240, 180), 0xFF000000u, 0)) << c.name << ": outside the quad";
    EXPECT_TRUE(Device()->ReleaseTexture(id));
  }
  if (EvD3D8GlUsesS3tc(Platform())) {
    uint32_t id = Device()->CreateTexture("dxt1", 0, true, 1, 0, true);
    ev_graph::EvgTextureRecord* r = Device()->GetTextureDev()->GetRecord(id);
    ASSERT_NE(r, nullptr);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(ev_graph_dx8::EvgTextureDev::PlatformTexture(r)->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Format, D3DFMT_DXT1) << "kept compressed on the device";
    Device()->ReleaseTexture(id);
  }
}

TEST_F(GlTextureTest, ARenderTargetTakesTheDrawingAndShowsItAsATexture) {
  uint32_t target = Device()->CreateRenderTargetTexture(64, 64, true);
  uint32_t teal = Device()->CreateTexture("teal", 0, true, 1, 0, true);
  ASSERT_NE(target, 0u);
  ASSERT_TRUE(Device()->BeginScene());
  ASSERT_TRUE(Device()->PushRenderTarget(target, 0));
  ASSERT_TRUE(Device()->Clear(false, true, false, 0xFF402010u, 1.0f, 0));
  TexturedQuad(teal, 0, 0, 32, 64);
  ASSERT_TRUE(Device()->PopRenderTarget());
  ASSERT_TRUE(Device()->Clear(false, true, true, 0xFF000000u, 1.0f, 0));
  TexturedQuad(target, 0, 0, 128, 128);
  Device()->EndScene();
  // Left half of the target teal, right half the clear colour; shown at twice the size.
  EXPECT_TRUE(Near(Pixel(20, 60), 0xFF20C0C0u, 0));
  EXPECT_TRUE(Near(Pixel(100, 60), 0xFF402010u, 0));
  EXPECT_TRUE(Near(Pixel(200, 60), 0xFF000000u, 0));
  // The readable copy gives the same pixels to the processor.
  ev_graph::EvgTextureLock lock = {};
  ASSERT_TRUE(Device()->GetTextureManager()->LockTexture(target, lock));
  EXPECT_EQ(lock.width, 64);
  const DWORD* row = reinterpret_cast<const DWORD*>(static_cast<uint8_t*>(lock.bits) + 10 * lock.pitch);
  EXPECT_TRUE(Near(row[5], 0xFF20C0C0u, 0));
  EXPECT_TRUE(Near(row[50], 0xFF402010u, 0));
  Device()->GetTextureManager()->UnlockTexture(lock);
  Device()->ReleaseTexture(teal);
  Device()->ReleaseTexture(target);
}

TEST_F(GlTextureTest, AScreenshotReadsBackAsItWasDrawn) {
  uint32_t teal = Device()->CreateTexture("teal", 0, true, 1, 0, true);
  ASSERT_TRUE(Device()->Clear(false, true, true, 0xFF102030u, 1.0f, 0));
  ASSERT_TRUE(Device()->BeginScene());
  TexturedQuad(teal, 0, 0, 160, 120);  // the top-left quarter
  Device()->EndScene();
  struct Case {
    const char* file;
    bool jpeg;
    int tolerance;
  } cases[] = {{"/shot.bmp", false, 0}, {"/shot.jpg", true, 12}};
  for (const Case& c : cases) {
    std::string path = m_dir + c.file;
    ASSERT_TRUE(Device()->SaveRenderTargetToFile(path.c_str(), c.jpeg));
    EvImage shot;
    ASSERT_TRUE(shot.LoadFromFile(path.c_str())) << path;
    ASSERT_EQ(shot.m_nWidth, 320);
    ASSERT_EQ(shot.m_nHeight, 240);
    auto at = [&](int x, int y) {
      const uint8_t* p = shot.GetPixels() + (size_t(y) * 320 + x) * 4;
      return DWORD(0xFF000000u | p[0] << 16 | p[1] << 8 | p[2]);
    };
    EXPECT_TRUE(Near(at(40, 30), 0xFF20C0C0u, c.tolerance)) << c.file << ": the quad stays at the top";
    EXPECT_TRUE(Near(at(40, 200), 0xFF102030u, c.tolerance)) << c.file;
    EXPECT_TRUE(Near(at(280, 30), 0xFF102030u, c.tolerance)) << c.file;
  }
  EXPECT_FALSE(Device()->SaveRenderTargetToFile((m_dir + "/no/such/dir/shot.bmp").c_str(), false));
  Device()->ReleaseTexture(teal);
}

TEST_F(GlTextureTest, ASixteenBitScreenshotWidensEachChannelToTheTopOfItsByte) {
  ASSERT_TRUE(Device()->ResetDevice(true, 640, 480, 16));
  ASSERT_EQ(Device()->m_d3dsdBackBuffer.Format, D3DFMT_R5G6B5);
  ASSERT_TRUE(Device()->Clear(false, true, true, 0xFFFFFFFFu, 1.0f, 0));
  const std::string path = m_dir + "/shot16.bmp";
  ASSERT_TRUE(Device()->SaveRenderTargetToFile(path.c_str(), false));
  EvImage shot;
  ASSERT_TRUE(shot.LoadFromFile(path.c_str()));
  ASSERT_EQ(shot.m_nWidth, 640);
  ASSERT_EQ(shot.m_nHeight, 480);
  // 0xFFFF: 31 << 3, 63 << 2, 31 << 3.
  const uint8_t* p = shot.GetPixels() + (size_t(240) * 640 + 320) * 4;
  EXPECT_EQ(p[0], 248);
  EXPECT_EQ(p[1], 252);
  EXPECT_EQ(p[2], 248);
}

TEST_F(GlTextureTest, ViewportsNestAndAnUnmatchedPopThrows) {
  Device()->PushViewport(10, 20, 100, 50, 0.0f, 1.0f);
  D3DVIEWPORT8 vp;
  Platform()->GetViewport(&vp);
  EXPECT_EQ(vp.X, 10u);
  EXPECT_EQ(vp.Height, 50u);
  EXPECT_EQ(Device()->PopViewport(), 0);
  Platform()->GetViewport(&vp);
  EXPECT_EQ(vp.Width, 320u);
  EXPECT_EQ(Thrown([&] { Device()->PopViewport(); }), "EvgDeviceD3D8::PopViewport nomatch push");
}

}  // namespace evg_texture_d3d8_gl_test
