// The ground drawn through the Direct3D 8 device on the gl back end (EGL
// surfaceless): a flat block with one terrain texture, placed by the view so
// that it covers the left half of the target, read back and compared with
// the texture's colour worked out here; and a light's icon square.
#include "scene/tsl_block_graph.h"
#include "scene/tsl_obj.h"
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

class SceneIconGlTest : public SceneGlTest {
 protected:
  SceneIconGlTest() : SceneGlTest("/tmp/ev_scene_icon_gl_XXXXXX", {{"sn_editor_light.tga", 230, 40, 60}}) {}
};

// A light at (1000, 1000) seen through a view that maps x and y 960..1040 to
// the whole target: its 40-unit icon square covers the middle half of the
// target on each axis while the switch "icon" is on.
TEST_F(SceneIconGlTest, ALightShowsItsIconSquareWhileTheIconSwitchIsOn) {
  TslSceneGraph scene;
  scene.SetDevice(Device());
  scene.Init(nullptr);
  ASSERT_TRUE(scene.AllocBlockMaps(1, 1, 0, 0));
  TslBlockMap* map = scene.GetBlockMapRaw(0, 0);
  map->m_id = 1;
  TslBlockGraph* block = static_cast<TslBlockGraph*>(scene.CreateBlock(map));
  map->m_pBlock = block;
  block->CreateNew(false, 0, 0);
  block->Build(false, true);
  TslObjLight light;
  light.SetScene(&scene);
  light.SetPosition(1000, 1000, 0);
  block->Cell(3, 3).objects.push_back(&light);
  scene.m_bTerrain = 0;
  scene.m_bSky = 0;
  scene.SetShadow(false);
  scene.m_bShadow = 0;
  EvMatrix4 view, identity;
  identity.SetIdentity();
  view.SetIdentity();
  view.m[0] = view.m[5] = 1.0f / 40;
  view.m[10] = 0;
  view.m[12] = view.m[13] = -1000.0f / 40;
  view.m[14] = 0.5f;
  Device()->SetTransform(ev_graph::EVGTS_VIEW, view);
  Device()->SetTransform(ev_graph::EVGTS_PROJECTION, identity);
  Device()->SetRenderState(ev_graph::EVGRS_CULL_MODE, 1);

  Frame(scene);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(Near(Pixel(160, 120), 0, 0, 255)) << "the switch is off";
  scene.m_bIcon = 1;
  Frame(scene);
  ASSERT_FALSE(HasFatalFailure());
  // The square spans pixels 80..240 across and 60..180 down.
  for (UINT x : {90u, 160u, 230u})
    for (UINT y : {70u, 120u, 170u}) EXPECT_TRUE(Near(Pixel(x, y), 230, 40, 60)) << x << "," << y;
  for (UINT x : {40u, 280u}) EXPECT_TRUE(Near(Pixel(x, 120), 0, 0, 255)) << x;
  for (UINT y : {30u, 210u}) EXPECT_TRUE(Near(Pixel(160, y), 0, 0, 255)) << y;
  block->Cell(3, 3).objects.clear();
  scene.Close();
}

}  // namespace
