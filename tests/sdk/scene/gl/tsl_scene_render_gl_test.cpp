// The ground drawn through the Direct3D 8 device on the gl back end (EGL
// surfaceless): a flat block with one terrain texture, placed by the view so
// that it covers the left half of the target, read back and compared with
// the texture's colour worked out here.
#include "scene/tsl_block_graph.h"
#include "scene/tsl_scene_graph.h"
#include "scene_gl_test_support.h"

using namespace scenegl;

namespace {

class SceneRenderGlTest : public SceneGlTest {
 protected:
  SceneRenderGlTest() : SceneGlTest("/tmp/ev_scene_gl_XXXXXX", {{"flat.tga", 200, 120, 40}}) {}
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

  ViewLeftHalf();
  Frame(scene);
  ASSERT_FALSE(HasFatalFailure());
  // White diffuse times the texture: the texture's own colour on the left.
  for (UINT x : {10u, 80u, 150u}) EXPECT_TRUE(Near(Pixel(x, 120), 200, 120, 40)) << x;
  for (UINT x : {170u, 300u}) EXPECT_TRUE(Near(Pixel(x, 120), 0, 0, 255)) << x;

  // With the terrain switch off the ground is not drawn.
  scene.m_bTerrain = 0;
  Frame(scene);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(Near(Pixel(80, 120), 0, 0, 255));
  scene.Close();
}

}  // namespace
