// The ground drawn through the Direct3D 8 device on the gl back end (EGL
// surfaceless): a flat block with one terrain texture, placed by the view so
// that it covers the left half of the target, read back and compared with
// the texture's colour worked out here.
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "dx8_test_support.h"
#include "scene/tsl_block_graph.h"
#include "scene/tsl_scene_graph.h"
#include "sdk/base/base_test_support.h"

using namespace dx8test;

namespace {

int Channel(DWORD c, int shift) { return int((c >> shift) & 0xFF); }

::testing::AssertionResult Near(DWORD got, int r, int g, int b) {
  if (std::abs(Channel(got, 16) - r) > 3 || std::abs(Channel(got, 8) - g) > 3 || std::abs(Channel(got, 0) - b) > 3) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "got 0x%08X, want %d %d %d", static_cast<unsigned>(got), r, g, b);
    return ::testing::AssertionFailure() << buf;
  }
  return ::testing::AssertionSuccess();
}

// A 2 x 2 uncompressed 24-bit picture of one colour.
void WriteTga(const std::string& path, int r, int g, int b) {
  unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0};
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(header), sizeof header);
  for (int i = 0; i < 4; ++i) {
    const char px[3] = {char(b), char(g), char(r)};
    out.write(px, 3);
  }
}

class SceneRenderGlTest : public Dx8Test {
 protected:
  SceneRenderGlTest() : Dx8Test("gl") {}
  void SetUp() override {
    m_scratch.Enter("/tmp/ev_scene_gl_XXXXXX");
    // The texture directory is indexed when the device starts.
    ASSERT_EQ(std::system("mkdir -p scene/texture"), 0);
    WriteTga("scene/texture/flat.tga", 200, 120, 40);
    Dx8Test::SetUp();
    ASSERT_TRUE(Start("[graph.texture.path]\nscene=scene/texture\n"));
  }
  void TearDown() override {
    Dx8Test::TearDown();
    m_scratch.Leave();
  }
  evtest::ScratchDir m_scratch;
};

TEST_F(SceneRenderGlTest, AFlatBlockWithOneTextureFillsThePixelsItCovers) {
  TslSceneGraph scene;
  scene.Init(nullptr);
  scene.SetDevice(Device());
  ASSERT_TRUE(scene.AllocBlockMaps(1, 1, 0, 0));
  TslBlockMap* map = scene.GetBlockMapRaw(0, 0);
  map->m_id = 1;
  TslBlockGraph* block = static_cast<TslBlockGraph*>(scene.CreateBlock(map));
  ASSERT_NE(block, nullptr);
  map->m_pBlock = block;
  block->CreateNew(false, 0, 0);
  block->Build(false, true);
  for (int y = 0; y < TslBlockGraph::VERTS; ++y)
    for (int x = 0; x < TslBlockGraph::VERTS; ++x) {
      block->Vertex(x, y).colourA = 0xFFFFFFFF;
      block->Vertex(x, y).weight[0] = 255;  // the first layer covers the ground
    }
  TslTerrainTexture* texture = scene.GetTerrainManager().AddTexture();
  texture->m_file = "flat.tga";
  block->m_layers[0] = texture;

  // The view maps block x 0..5120 to clip -1..0 and y 0..5120 to -1..1.
  EvMatrix4 view, identity;
  identity.SetIdentity();
  view.SetIdentity();
  view.m[0] = 1.0f / 5120;
  view.m[5] = 1.0f / 2560;
  view.m[10] = 0;
  view.m[12] = -1;
  view.m[13] = -1;
  view.m[14] = 0.5f;
  Device()->SetTransform(ev_graph::EVGTS_VIEW, view);
  Device()->SetTransform(ev_graph::EVGTS_PROJECTION, identity);
  Device()->SetRenderState(ev_graph::EVGRS_CULL_MODE, 1);
  ASSERT_TRUE(Device()->Clear(false, true, true, 0xFF0000FFu, 1.0f, 0));
  ASSERT_TRUE(Device()->BeginScene());
  EXPECT_TRUE(scene.Render(nullptr, Device(), 2));
  Device()->EndScene();
  // White diffuse times the texture: the texture's own colour on the left.
  for (UINT x : {10u, 80u, 150u}) EXPECT_TRUE(Near(Pixel(x, 120), 200, 120, 40)) << x;
  for (UINT x : {170u, 300u}) EXPECT_TRUE(Near(Pixel(x, 120), 0, 0, 255)) << x;

  // With the terrain switch off the ground is not drawn.
  scene.m_bTerrain = 0;
  ASSERT_TRUE(Device()->Clear(false, true, true, 0xFF0000FFu, 1.0f, 0));
  ASSERT_TRUE(Device()->BeginScene());
  EXPECT_TRUE(scene.Render(nullptr, Device(), 2));
  Device()->EndScene();
  EXPECT_TRUE(Near(Pixel(80, 120), 0, 0, 255));
  scene.Close();
}

}  // namespace
