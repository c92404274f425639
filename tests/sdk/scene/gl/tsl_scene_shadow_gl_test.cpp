// The ground's blend shader and shadow maps through the Direct3D 8 device on
// the gl back end (EGL surfaceless): a two-texture terrain layer mixed by the
// pixel shader, and a block whose shadow map is dark under the spot where an
// object stands, drawn, read back and compared with colours worked out here.
#include "scene/tsl_block_graph.h"
#include "scene/tsl_scene_graph.h"
#include "scene_gl_test_support.h"

using namespace scenegl;

namespace {

class SceneShadowGlTest : public SceneGlTest {
 protected:
  SceneShadowGlTest()
      : SceneGlTest("/tmp/ev_scene_shadow_gl_XXXXXX",
                    {{"ground.tga", 200, 120, 40}, {"first.tga", 100, 50, 20}, {"second.tga", 200, 100, 160}}) {}
  // One flat block covering the left half of the target; its first layer
  // weighs fully everywhere; lighting colour A at every vertex.
  TslBlockGraph* FlatBlock(TslSceneGraph& scene, uint32_t colourA) {
    scene.SetDevice(Device());
    scene.Init(nullptr);
    EXPECT_TRUE(scene.AllocBlockMaps(1, 1, 0, 0));
    TslBlockMap* map = scene.GetBlockMapRaw(0, 0);
    map->m_id = 1;
    TslBlockGraph* block = static_cast<TslBlockGraph*>(scene.CreateBlock(map));
    map->m_pBlock = block;
    block->CreateNew(false, 0, 0);
    block->Build(false, true);
    for (int y = 0; y < TslBlockGraph::VERTS; ++y)
      for (int x = 0; x < TslBlockGraph::VERTS; ++x) {
        block->Vertex(x, y).colourA = colourA;
        block->Vertex(x, y).weight[0] = 255;
      }
    ViewLeftHalf();
    return block;
  }
};

TEST_F(SceneShadowGlTest, TheBlendShaderAddsTheSecondTextureWeightedByTheLightingColour) {
  TslSceneGraph scene;
  // Colour A at 128 of 255 weights the second texture by about a half.
  TslBlockGraph* block = FlatBlock(scene, 0xFF808080u);
  ASSERT_TRUE(scene.HasTerrainShader());
  TslTerrainTexture* texture = scene.GetTerrainManager().AddTexture();
  texture->m_file = "first.tga";
  texture->m_file2 = "second.tga";
  block->m_layers[0] = texture;
  scene.m_bShadow = 0;
  Frame(scene);
  // first + colour A x second, worked out per channel.
  const float a = 128.0f / 255.0f;
  const int r = int(100 + a * 200), g = int(50 + a * 100), b = int(20 + a * 160);
  for (UINT x : {20u, 90u, 150u}) EXPECT_TRUE(Near(Pixel(x, 120), r, g, b)) << x;
  EXPECT_TRUE(Near(Pixel(250, 120), 0, 0, 255));
  scene.Close();
}

TEST_F(SceneShadowGlTest, TheShadowMapDarkensTheGroundWhereAnObjectStands) {
  TslSceneGraph scene;
  TslBlockGraph* block = FlatBlock(scene, 0xFFFFFFFFu);
  TslTerrainTexture* texture = scene.GetTerrainManager().AddTexture();
  texture->m_file = "ground.tga";
  block->m_layers[0] = texture;
  // An object stood on x and y 1000..2000: its shadow, 128 dark, fills
  // texels 100..199 of the block's first shadow plane (10 units a texel).
  uint8_t* plane = block->ShadowPlane(0);
  for (int row = 100; row < 200; ++row)
    for (int col = 100; col < 200; ++col) plane[row * 512 + col] = 128;
  Frame(scene);
  // Screen: x pixel = x / 5120 x 160; y pixel = 240 - y / 5120 x 240.
  const float keep = 1.0f - 128.0f / 255.0f;
  EXPECT_TRUE(Near(Pixel(46, 170), int(200 * keep), int(120 * keep), int(40 * keep)));  // (1470, 1480)
  EXPECT_TRUE(Near(Pixel(120, 170), 200, 120, 40));  // (3840, 1480): beside it
  EXPECT_TRUE(Near(Pixel(46, 60), 200, 120, 40));    // (1470, 3840): above it
  int slot = -1;
  for (int i = 0; i < TslSceneGraph::SHADOW_SLOTS; ++i)
    if (scene.GetShadowSlot(i).inUse) slot = i;
  ASSERT_GE(slot, 0);
  EXPECT_EQ(scene.GetShadowSlot(slot).upload, 0);

  // A lost device marks every map for filling again; the next frame does.
  Device()->FireDeviceLost();
  for (int i = 0; i < TslSceneGraph::SHADOW_SLOTS; ++i) EXPECT_EQ(scene.GetShadowSlot(i).upload, 1) << i;
  Frame(scene);
  EXPECT_EQ(scene.GetShadowSlot(slot).upload, 0);
  EXPECT_TRUE(Near(Pixel(46, 170), int(200 * keep), int(120 * keep), int(40 * keep)));

  // Shadows off: the ground keeps its colour everywhere.
  scene.SetShadow(false);
  Frame(scene);
  EXPECT_TRUE(Near(Pixel(46, 170), 200, 120, 40));
  scene.Close();
}

}  // namespace
