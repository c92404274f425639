// Water and sky on the Direct3D 8 device's record back end: the render
// states a water kind's set-up gives (blend, one or two stages, the scrolled
// texture transform) as the device applies them, and the sky's draw, which
// gives back every state it changes and draws nothing at opacity 0; and a
// scene graph's frame: its sky drawn before the ground, and its water cells
// drawn with their water kind's render states.
#include <evplat/d3d8/d3d8_record.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/math/ev_camera.h"
#include "dx8_test_support.h"
#include "graph/evg_geometry.h"
#include "graph/evg_image.h"
#include "scene/tsl_block_graph.h"
#include "scene/tsl_scene_graph.h"
#include "scene/tsl_weather.h"
#include "scene/tsl_env_skybox.h"
#include "scene/tsl_water_manager.h"

using namespace dx8test;

namespace {

class SceneDx8Test : public Dx8Test {
 protected:
  void SetUp() override {
    Dx8Test::SetUp();
    m_dir = "/tmp/ev_scene_dx8_" + std::to_string(getpid());
    ASSERT_EQ(mkdir(m_dir.c_str(), 0700), 0);
    ASSERT_TRUE(Start("[graph.texture.path]\ndir=\"" + m_dir + "\"\n"));
    // Textures are looked for under their directories below the path.
    for (const char* dir : {"/scene", "/scene/texture", "/scene/texture/water", "/sky"})
      ASSERT_EQ(mkdir((m_dir + dir).c_str(), 0700), 0);
    for (const char* name : {"scene/texture/water/wave.bmp", "scene/texture/water/foam.bmp", "sky/band.bmp",
                             "scene/texture/water/watertex01.bmp"}) {
      EvImage image;
      ASSERT_TRUE(image.Create(4, 4, true));
      ASSERT_TRUE(image.SaveBmp((m_dir + "/" + name).c_str()));
    }
  }
  void TearDown() override {
    Dx8Test::TearDown();
    if (std::system(("rm -rf " + m_dir).c_str()) != 0) ADD_FAILURE() << "cannot remove " << m_dir;
  }
  DWORD Stage(DWORD stage, D3DTEXTURESTAGESTATETYPE type) {
    DWORD v = 0xDEAD;
    Platform()->GetTextureStageState(stage, type, &v);
    return v;
  }
  DWORD State(D3DRENDERSTATETYPE type) {
    DWORD v = 0xDEAD;
    Platform()->GetRenderState(type, &v);
    return v;
  }
  int Calls(const std::string& name) {
    int n = 0;
    for (UINT i = 0; i < EvD3D8RecordCallCount(); ++i)
      n += std::string(EvD3D8RecordCall(i)).rfind(name, 0) == 0;
    return n;
  }

  std::string m_dir;
};

TEST_F(SceneDx8Test, AWaterKindBlendsOneTextureStageModulatedByTheVertexColour) {
  TslWaterManager mgr;
  TslWaterTexture* w = mgr.UseWater(4);
  w->m_file = "water\\wave.bmp";
  TslWaterManager::SetSpeed(w, 0.002f, 0.001f);
  mgr.SetupRenderStates(w, Device(), false);
  const TslWaterManager::Slot& s = mgr.GetSlot(4);
  EXPECT_EQ(s.setup, 1);
  EXPECT_EQ(s.param.stageCount, 1);
  EXPECT_NE(s.param.stages[0].texture, 0u);

  mgr.Update(500);  // offsets 1.0 and 0.5
  ev_graph::EvRenderParam p = s.param;
  Device()->BeginRenderParam(p);
  EXPECT_EQ(State(D3DRS_ALPHABLENDENABLE), 1u);
  EXPECT_EQ(State(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
  EXPECT_EQ(State(D3DRS_DESTBLEND), DWORD(D3DBLEND_INVSRCALPHA));
  EXPECT_EQ(Stage(0, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
  EXPECT_EQ(Stage(0, D3DTSS_COLORARG1), D3DTA_TEXTURE);
  EXPECT_EQ(Stage(0, D3DTSS_COLORARG2), D3DTA_DIFFUSE);
  EXPECT_EQ(Stage(0, D3DTSS_ALPHAOP), DWORD(D3DTOP_SELECTARG1));
  EXPECT_EQ(Stage(0, D3DTSS_ALPHAARG1), D3DTA_DIFFUSE);
  EXPECT_EQ(Stage(0, D3DTSS_TEXTURETRANSFORMFLAGS), 2u);
  EXPECT_EQ(Stage(1, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE));
  D3DMATRIX m;
  ASSERT_EQ(Platform()->GetTransform(D3DTS_TEXTURE0, &m), D3D_OK);
  EXPECT_FLOAT_EQ(m.m[0][0], 0.02f);
  EXPECT_FLOAT_EQ(m.m[1][1], 0.02f);
  EXPECT_FLOAT_EQ(m.m[2][0], 1.0f);
  EXPECT_FLOAT_EQ(m.m[2][1], 0.5f);
  Device()->EndRenderParam(p);
}

TEST_F(SceneDx8Test, ANamedSecondTextureAddsABlendedSecondStage) {
  TslWaterManager mgr;
  TslWaterTexture* w = mgr.UseWater(1);
  w->m_file = "water\\wave.bmp";
  w->m_file2 = "water\\foam.bmp";
  mgr.SetupRenderStates(w, Device(), false);
  ev_graph::EvRenderParam p = mgr.GetSlot(1).param;
  ASSERT_EQ(p.stageCount, 2);
  EXPECT_NE(p.stages[1].texture, 0u);
  EXPECT_NE(p.stages[1].texture, p.stages[0].texture);
  Device()->BeginRenderParam(p);
  EXPECT_EQ(Stage(1, D3DTSS_COLOROP), DWORD(D3DTOP_BLENDDIFFUSEALPHA));
  EXPECT_EQ(Stage(1, D3DTSS_COLORARG1), D3DTA_TEMP);
  EXPECT_EQ(Stage(1, D3DTSS_COLORARG2), D3DTA_TEXTURE);
  EXPECT_EQ(Stage(1, D3DTSS_ALPHAOP), DWORD(D3DTOP_SELECTARG2));
  EXPECT_EQ(Stage(1, D3DTSS_ALPHAARG2), D3DTA_CURRENT);
  EXPECT_EQ(Stage(2, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE));
  Device()->EndRenderParam(p);
}

TEST_F(SceneDx8Test, ATerrainTextureWithASecondFileAddsAMultiplyAddStage) {
  TslTerrainTexture record;
  record.m_file = "water\\wave.bmp";
  record.m_transform[6] = 0.25f;
  ev_graph::EvRenderParam p;
  EvMatrix4 matrix;
  TslTerrainManager::SetupRenderStates(&record, Device(), p, matrix);
  EXPECT_EQ(p.stageCount, 1);
  EXPECT_FLOAT_EQ(matrix.Get(2, 0), 0.25f);
  record.m_file2 = "water\\foam.bmp";
  TslTerrainManager::SetupRenderStates(&record, Device(), p, matrix);
  ASSERT_EQ(p.stageCount, 2);
  EXPECT_NE(p.stages[0].texture, 0u);
  EXPECT_NE(p.stages[1].texture, 0u);
  Device()->BeginRenderParam(p);
  EXPECT_EQ(Stage(0, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
  EXPECT_EQ(Stage(1, D3DTSS_COLOROP), DWORD(D3DTOP_MULTIPLYADD));
  EXPECT_EQ(Stage(1, D3DTSS_COLORARG1), D3DTA_SPECULAR);
  EXPECT_EQ(Stage(1, D3DTSS_COLORARG2), D3DTA_TEXTURE);
  EXPECT_EQ(Stage(1, D3DTSS_COLORARG0), D3DTA_DIFFUSE);
  EXPECT_EQ(Stage(1, D3DTSS_ALPHAOP), DWORD(D3DTOP_SELECTARG1));
  EXPECT_EQ(Stage(1, D3DTSS_ALPHAARG1), D3DTA_CURRENT);
  D3DMATRIX m;
  ASSERT_EQ(Platform()->GetTransform(D3DTS_TEXTURE1, &m), D3D_OK);
  EXPECT_FLOAT_EQ(m.m[2][0], 0.25f);
  Device()->EndRenderParam(p);
  Device()->ReleaseRenderParamTextures(p);
}

TEST_F(SceneDx8Test, ASetUpKindIsFilledAgainOnlyWhenForced) {
  TslWaterManager mgr;
  TslWaterTexture* w = mgr.UseWater(2);
  w->m_file = "water\\no_such_water.bmp";
  mgr.SetupRenderStates(w, Device(), false);
  EXPECT_EQ(mgr.GetSlot(2).param.stages[0].texture, 0u);
  w->m_file = "water\\wave.bmp";
  mgr.SetupRenderStates(w, Device(), false);
  EXPECT_EQ(mgr.GetSlot(2).param.stages[0].texture, 0u);
  mgr.SetupRenderStates(w, Device(), true);
  EXPECT_NE(mgr.GetSlot(2).param.stages[0].texture, 0u);
  // A record that is not one of the manager's is left alone.
  TslWaterTexture stranger;
  mgr.SetupRenderStates(&stranger, Device(), true);
}

TEST_F(SceneDx8Test, TheSkyDrawsItsBandAroundTheCameraAndGivesBackItsStates) {
  ev_base::EvCamera camera;
  camera.LookAt(EvVector3(100, 200, 50), EvVector3(100, 300, 50), EvVector3(0, 0, 1));
  camera.SetProjection(1.0f, 4.0f / 3.0f, 1.0f, 10000.0f);
  Device()->SetRenderState(ev_graph::EVGRS_DEPTH_WRITE, 1);
  Device()->SetRenderState(ev_graph::EVGRS_LIGHTING, 1);
  EvMatrix4 world;
  world.SetIdentity();
  world.SetElement(3, 0, 7.0f);
  Device()->SetTransform(ev_graph::EVGTS_WORLD, world);

  TslEnvSkyBox sky;
  sky.SetTexture("sky\\band.bmp");
  EvD3D8RecordClearCalls();
  ASSERT_TRUE(Device()->BeginScene());
  ASSERT_EQ(Thrown([&] { sky.Draw(&camera, Device()); }), "");
  EXPECT_EQ(sky.GetDevice(), Device());
  ASSERT_NE(sky.GetBand(), nullptr);
  EXPECT_NE(sky.GetBandParam().stages[0].texture, 0u);
  EXPECT_EQ(Calls("DrawIndexedPrimitiveUP"), 1) << EvD3D8RecordCallText();
  EXPECT_FLOAT_EQ(sky.GetBandMatrix(0).Get(3, 0), camera.m_vPosition.x);
  EXPECT_FLOAT_EQ(sky.GetBandMatrix(1).Get(3, 1), camera.m_vPosition.y);
  EXPECT_FLOAT_EQ(sky.GetBandMatrix(0).Get(3, 2), camera.m_vPosition.z);
  EXPECT_EQ(Device()->GetRenderState(ev_graph::EVGRS_DEPTH_WRITE), 1u);
  EXPECT_EQ(Device()->GetRenderState(ev_graph::EVGRS_LIGHTING), 1u);
  EvMatrix4 back;
  Device()->GetTransform(ev_graph::EVGTS_WORLD, back);
  EXPECT_FLOAT_EQ(back.Get(3, 0), 7.0f);

  EvD3D8RecordClearCalls();
  sky.SetOpacity(-0.0f);
  sky.Draw(&camera, Device());
  EXPECT_EQ(Calls("DrawIndexedPrimitiveUP"), 0);
  sky.SetOpacity(1.0f);
  sky.SetTexture("sky\\band.bmp");  // named again: off
  EvD3D8RecordClearCalls();
  sky.Draw(&camera, Device());
  EXPECT_EQ(Calls("DrawIndexedPrimitiveUP"), 0);

  Device()->EndScene();
  sky.Release();
  EXPECT_EQ(sky.GetDevice(), nullptr);
  EXPECT_EQ(sky.GetBand(), nullptr);
}

// The vertex count and stride of every indexed draw recorded, in order.
struct DrawCall {
  unsigned vertices, stride;
};
std::vector<DrawCall> IndexedDraws() {
  std::vector<DrawCall> out;
  for (UINT i = 0; i < EvD3D8RecordCallCount(); ++i) {
    int type = 0, format = 0;
    unsigned lo = 0, n = 0, prims = 0, stride = 0;
    if (std::sscanf(EvD3D8RecordCall(i), "DrawIndexedPrimitiveUP(%d, %u, %u, %u, indices, %d, data, %u)", &type, &lo,
                    &n, &prims, &format, &stride) == 6)
      out.push_back({n, stride});
  }
  return out;
}

class SceneGraphDx8Test : public SceneDx8Test {
 protected:
  void SetUp() override {
    SceneDx8Test::SetUp();
    m_scene.Init(nullptr);
    m_scene.SetDevice(Device());
    ASSERT_TRUE(m_scene.AllocBlockMaps(1, 1, 0, 0));
    TslBlockMap* map = m_scene.GetBlockMapRaw(0, 0);
    map->m_id = 1;
    m_block = static_cast<TslBlockGraph*>(m_scene.CreateBlock(map));
    ASSERT_NE(m_block, nullptr);
    map->m_pBlock = m_block;
    m_block->CreateNew(false, 0, 0);
    m_block->Build(false, true);  // flat ground at height 0
    TslTerrainTexture* ground = m_scene.GetTerrainManager().AddTexture();
    ground->m_file = "water\\wave.bmp";
    m_block->m_layers[0] = ground;
    // Looking down on the block from its south side.
    m_camera.LookAt(EvVector3(2560, -2000, 3000), EvVector3(2560, 2560, 0), EvVector3(0, 0, 1));
    m_camera.SetProjection(1.0f, 4.0f / 3.0f, 1.0f, 20000.0f);
  }
  void TearDown() override {
    m_scene.Close();
    SceneDx8Test::TearDown();
  }
  TslSceneGraph m_scene;
  TslBlockGraph* m_block = nullptr;
  ev_base::EvCamera m_camera;
};

TEST_F(SceneGraphDx8Test, TheSkyIsDrawnBeforeTheGround) {
  m_scene.GetSky(0)->SetTexture("sky\\band.bmp");
  // Every tile a quad in the first layer, and no shadow pass over them.
  m_scene.m_bDetailLevels = 0;
  m_scene.SetShadow(false);
  for (int y = 0; y < TslBlockGraph::VERTS; ++y)
    for (int x = 0; x < TslBlockGraph::VERTS; ++x) m_block->Vertex(x, y).weight[0] = 255;
  EvD3D8RecordClearCalls();
  ASSERT_TRUE(Device()->BeginScene());
  m_scene.Render(&m_camera, Device(), 2);
  Device()->EndScene();
  ASSERT_EQ(m_scene.GetVisibleBlocks().size(), 1u);
  ASSERT_NE(m_scene.GetSky(0)->GetBand(), nullptr);
  const std::vector<DrawCall> draws = IndexedDraws();
  ASSERT_GE(draws.size(), 2u) << EvD3D8RecordCallText();
  // First the band around the camera, then the block's 128 x 128 ground
  // quads of four vertices each, in batches.
  EXPECT_EQ(draws[0].vertices, unsigned(m_scene.GetSky(0)->GetBand()->vertexCount));
  unsigned ground = 0;
  for (size_t i = 1; i < draws.size(); ++i) ground += draws[i].vertices;
  EXPECT_EQ(ground, 128u * 128u * 4u);
  // The ground's texture state is its record's: world x and y scaled by the
  // record's transform (0.02 by default) in stage 0.
  const std::string text = EvD3D8RecordCallText();
  EXPECT_NE(text.find("SetTransform(16, [0.02 0 0 0 | 0 0.02 0 0 | 0 0 1 0 | 0 0 0 1])"), std::string::npos)
      << text.substr(0, 4000);
  // The second sky is hidden without weather: drawn not at all.
  EXPECT_EQ(m_scene.GetSky(1)->GetDevice(), nullptr);

  // The device going away unbinds the sky; it binds again on its next draw.
  Device()->FireDeviceDestroy();
  EXPECT_EQ(m_scene.GetSky(0)->GetDevice(), nullptr);
  EXPECT_EQ(m_scene.GetSky(0)->GetBand(), nullptr);

  // With the sky switch off only the ground is drawn.
  m_scene.m_bSky = 0;
  EvD3D8RecordClearCalls();
  ASSERT_TRUE(Device()->BeginScene());
  m_scene.Render(&m_camera, Device(), 2);
  Device()->EndScene();
  unsigned all = 0;
  for (const DrawCall& d : IndexedDraws()) all += d.vertices;
  EXPECT_EQ(all, 128u * 128u * 4u);
}

TEST_F(SceneGraphDx8Test, WaterCellsAreDrawnWithTheirKindsRenderStates) {
  // The plain look: each kind with its own render state.
  m_scene.m_bWaterShader = 0;
  TslWaterTexture* w = m_scene.GetWaterManager().UseWater(4);
  w->m_file = "water\\wave.bmp";
  // Deep water (height 10 x 8 = 80 over flat ground at 0): one quad; water
  // at the ground's height is shore: one quad per terrain tile, 64.
  m_block->Cell(0, 0).waterId = 4;
  m_block->Cell(0, 0).waterHeight = 10;
  m_block->Cell(1, 0).waterId = 4;
  m_block->Cell(1, 0).waterHeight = 0;
  // Ids without a water kind, or past the table, are skipped.
  m_block->Cell(2, 0).waterId = 5;
  m_block->Cell(3, 0).waterId = 200;
  ASSERT_TRUE(Device()->BeginScene());
  // Culling only: no other render state is applied before the water's.
  m_scene.m_bTerrain = 0;
  m_scene.m_bSky = 0;
  m_scene.Render(&m_camera, Device(), 2);
  EvD3D8RecordClearCalls();
  ASSERT_EQ(Thrown([&] { m_scene.Render(&m_camera, Device(), 1); }), "");
  Device()->EndScene();

  const TslWaterManager::Slot& slot = m_scene.GetWaterManager().GetSlot(4);
  EXPECT_EQ(slot.setup, 1);
  // Set up on its first draw with the plain water and the sky names.
  EXPECT_EQ(w->m_file, "water/watertex01.bmp");
  EXPECT_EQ(w->m_file2, "water/sky001.bmp");
  EXPECT_NE(slot.param.stages[0].texture, 0u);
  const std::vector<DrawCall> draws = IndexedDraws();
  ASSERT_EQ(draws.size(), 1u) << EvD3D8RecordCallText();
  EXPECT_EQ(draws[0].vertices, 4u + 64u * 4u);
  EXPECT_EQ(draws[0].stride, 36u);  // position, normal, colour, one pair
  // Blending was switched on for the draw and the kind's texture set.
  const std::string text = EvD3D8RecordCallText();
  const size_t draw = text.find("DrawIndexedPrimitiveUP");
  char blend[32];
  std::snprintf(blend, sizeof blend, "SetRenderState(%u, 1)", unsigned(D3DRS_ALPHABLENDENABLE));
  const size_t on = text.find(blend);
  EXPECT_LT(on, draw) << text;
  EXPECT_LT(text.find("SetTexture(0, tex"), draw) << text;

  // The water switch off draws none.
  m_scene.m_bWater = 0;
  EvD3D8RecordClearCalls();
  ASSERT_TRUE(Device()->BeginScene());
  m_scene.Render(&m_camera, Device(), 1);
  Device()->EndScene();
  EXPECT_TRUE(IndexedDraws().empty());
}

TEST_F(SceneGraphDx8Test, WithTheWaterShaderAllWaterIsDrawnBumpMappedInOneState) {
  ASSERT_EQ(m_scene.m_bWaterShader, 1);  // the record device has the stages
  m_scene.GetWaterManager().UseWater(4);
  m_scene.GetWaterManager().UseWater(6);
  m_block->Cell(0, 0).waterId = 4;
  m_block->Cell(0, 0).waterHeight = 10;
  m_block->Cell(5, 5).waterId = 6;
  m_block->Cell(5, 5).waterHeight = 10;
  m_scene.m_bTerrain = 0;
  m_scene.m_bSky = 0;
  ASSERT_TRUE(Device()->BeginScene());
  m_scene.Render(&m_camera, Device(), 2);
  EvD3D8RecordClearCalls();
  m_scene.Render(&m_camera, Device(), 1);
  Device()->EndScene();
  // Two deep cells, one quad each, in one draw of 44-byte vertices (two
  // texture pairs) with the water, its bump map and the sky in three stages.
  const std::vector<DrawCall> draws = IndexedDraws();
  ASSERT_EQ(draws.size(), 1u) << EvD3D8RecordCallText();
  EXPECT_EQ(draws[0].vertices, 8u);
  EXPECT_EQ(draws[0].stride, 44u);
  const std::string text = EvD3D8RecordCallText();
  // No water pictures here: stage 1 gets the empty 256 x 256 bump map the
  // device makes, moving stage 2 (bump mapping, then the sky blended by
  // the vertex alpha), with the identity bump matrix and scale 0.5.
  EXPECT_NE(text.find("CreateTexture(256, 256"), std::string::npos) << text.substr(0, 3000);
  EXPECT_NE(text.find("SetTexture(1, tex"), std::string::npos);
  EXPECT_NE(text.find("SetTextureStageState(1, 1, 22)"), std::string::npos);  // bump env map
  EXPECT_NE(text.find("SetTextureStageState(1, 22, 1056964608)"), std::string::npos);  // 0.5
  EXPECT_NE(text.find("SetTextureStageState(2, 1, 12)"), std::string::npos);  // blend by diffuse alpha
  // The kinds' own states are not made on this path.
  EXPECT_EQ(m_scene.GetWaterManager().GetSlot(4).setup, 0);
}

TEST_F(SceneGraphDx8Test, TheAttributeOverlayDrawsEachCellsWalkTilesSolidThenAsWire) {
  m_scene.m_bTerrain = 0;
  m_scene.m_bSky = 0;
  ASSERT_TRUE(Device()->BeginScene());
  m_scene.Render(nullptr, Device(), 2);  // every cell, no camera
  EvD3D8RecordClearCalls();
  m_scene.Render(nullptr, Device(), 1);
  EXPECT_EQ(Calls("DrawPrimitiveUP"), 0);  // display off
  m_scene.m_byAttrMask = 0x01;
  m_scene.m_bAttr = 1;
  EvD3D8RecordClearCalls();
  m_scene.Render(nullptr, Device(), 1);
  Device()->EndScene();
  // 256 cells, twice each: 64 terrain tiles x 4 walk tiles x 2 triangles.
  EXPECT_EQ(Calls("DrawPrimitiveUP(4, 512, data, 16)"), 2 * 256) << std::string(EvD3D8RecordCallText()).substr(0, 2000);
}

TEST_F(SceneGraphDx8Test, TheWeatherAtTheViewerSetsTheDeviceFogAndTheSkyBandColour) {
  TslWeatherGroup* mist = m_scene.GetWeatherManager().AddGroup("mist");
  const float fog[3] = {1.0f, 0.5f, 0.0f};
  std::memcpy(mist->m_fog, fog, sizeof fog);
  mist->m_fogNear = 100.0f;
  mist->m_fogFar = 1000.0f;
  m_scene.GetWeatherManager().AddArea(mist, 0, 0, 500, 500);
  m_scene.RefreshWeatherAreas();
  m_scene.m_dwFogColor = 0;
  struct Case {
    uint8_t override_;
    float start, end;
  } cases[] = {{1, 400.0f, 4000.0f}, {0, 100.0f, 1000.0f}};
  for (const Case& c : cases) {
    m_scene.m_bFogOverride = c.override_;
    m_scene.UpdateEnvironment(EvVector3(250, 250, 0));
    // Inside the area: the group's fog colour, bytes truncated, alpha 0.
    EXPECT_EQ(Device()->m_dwFogColor, 0x00FF7F00u) << int(c.override_);
    EXPECT_FLOAT_EQ(Device()->m_fFogStart, c.start) << int(c.override_);
    EXPECT_FLOAT_EQ(Device()->m_fFogEnd, c.end) << int(c.override_);
    EXPECT_EQ(m_scene.GetSky(0)->GetColor(), 0x00FF7F00u);
    EXPECT_EQ(m_scene.GetSky(1)->GetColor(), 0x00FF7F00u);
  }
  // Without weather the scene's own fog holds.
  m_scene.m_bWeather = 0;
  m_scene.m_dwFogColor = 0x00102030;
  m_scene.UpdateEnvironment(EvVector3(250, 250, 0));
  EXPECT_EQ(Device()->m_dwFogColor, 0x00102030u);
  EXPECT_FLOAT_EQ(Device()->m_fFogStart, m_scene.m_fFogNear);
}

}  // namespace
