// Scene models drawn on the Direct3D 8 device's record back end: a model in
// the ground's shadow is drawn with the object pass's ambient and sun colours
// dimmed by its shade level and gives them back afterwards; an unshaded model
// leaves them alone; the bound-box switch adds two line boxes (the
// instance's turned box and the object's world box) to every near draw.
#include <evplat/d3d8/d3d8_record.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "actor/actor_sys.h"
#include "actor/ev_actor.h"
#include "actor/ev_material.h"
#include "actor/ev_skin.h"
#include "base/data/ev_ini.h"
#include "dx8_test_support.h"
#include "scene/tsl_obj_actor.h"
#include "scene/tsl_obj_catalog.h"
#include "scene/tsl_scene_graph.h"
#include "sdk/actor/actor_test_support.h"

using namespace dx8test;

namespace {

const unsigned kAmbient = 139;  // the device's ambient render state

class SceneModelDx8Test : public Dx8Test {
 protected:
  void SetUp() override {
    Dx8Test::SetUp();
    m_dir = "/tmp/ev_scene_model_dx8_" + std::to_string(getpid());
    ASSERT_EQ(mkdir(m_dir.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((m_dir + "/m").c_str(), 0700), 0);
    ASSERT_EQ(getcwd(m_cwd, sizeof m_cwd), m_cwd);
    ASSERT_EQ(chdir(m_dir.c_str()), 0);
    ASSERT_TRUE(Start());
    m_actors = new EvEngineActor();
    ev_base::EvIni ini;
    ASSERT_TRUE(m_actors->Init(ini));
    m_actors->AddSearchPath("m/", EV_DATA_ACTOR);
    WriteQuad();
    m_scene = new TslSceneGraph();
    m_scene->Init(nullptr);
    m_scene->SetDevice(Device());
    m_scene->UpdateSunDirection();
    m_scene->m_dwObjectAmbient = 0xFF806040u;
    const float sun[3] = {0.8f, 0.6f, 0.4f};
    for (int k = 0; k < 3; ++k) m_scene->m_objectSun[k] = sun[k];
    m_entry = m_scene->GetCatalog().AddEntry(0, "quad", "quad");
    ASSERT_NE(m_entry, nullptr);
  }
  void TearDown() override {
    delete m_model;
    if (m_scene) {
      m_scene->SetDevice(nullptr);
      m_scene->Close();
      delete m_scene;
    }
    if (m_actors) {
      m_actors->Shutdown();
      delete m_actors;
    }
    Dx8Test::TearDown();
    if (chdir(m_cwd) != 0) ADD_FAILURE() << "cannot go back to " << m_cwd;
    if (std::system(("rm -rf " + m_dir).c_str()) != 0) ADD_FAILURE() << "cannot remove " << m_dir;
  }
  // A lit actor of one still, opaque quad (four vertices, two triangles).
  void WriteQuad() {
    EV_Actor quad;
    actortest::FillSimpleActor(quad, 1);
    EV_VaSkin* s = new EV_VaSkin();
    s->m_kind = EV_OBJKIND_EMBEDDED;
    s->m_skinName = "quad";
    const float xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& p : xy) s->m_baseVertices.push_back({EvVector3(p[0], p[1], 0), EvVector3(0, 0, 1), p[0], p[1]});
    s->m_sections.push_back({"m", "", {0, 1, 2, 0, 2, 3}});
    s->m_pMaterialLibrary = new EV_MaterialLib();
    EV_MtlStandard* m = new EV_MtlStandard();
    m->m_materialName = "m";
    s->m_pMaterialLibrary->Add(m);
    quad.m_skins.push_back(s);
    actortest::WriteBytes("m/quad.koa", actortest::ActorFileBytes(quad));
  }
  TslObjModel* Place(uint8_t shade) {
    m_model = new TslObjModel();
    m_model->SetScene(m_scene);
    m_model->GetMatrix().SetIdentity();
    m_model->SetPosition(100.0f, 200.0f, 0.0f);
    m_model->m_byShade = shade;
    TslObjModel::BeginFrame();
    EXPECT_TRUE(m_model->SetModelId(static_cast<uint32_t>(m_entry->m_idx)));
    EXPECT_NE(m_model->GetInstance(), nullptr);
    return m_model;
  }
  // The model's near draw in the solid pass, after the pass's own lights.
  void DrawSolid(TslObjModel* model) {
    ASSERT_TRUE(Device()->BeginScene());
    m_scene->SetObjectLights(Device(), 1.0f);
    EvD3D8RecordClearCalls();
    model->Draw(nullptr, Device(), 2);
    Device()->EndScene();
  }
  static std::vector<int> Find(const std::string& prefix) {
    std::vector<int> at;
    for (UINT i = 0; i < EvD3D8RecordCallCount(); ++i)
      if (std::string(EvD3D8RecordCall(i)).rfind(prefix, 0) == 0) at.push_back(int(i));
    return at;
  }
  // The value of the last ambient setting before call index `before`, or -1.
  static long AmbientBefore(int before) {
    long value = -1;
    for (int i : Find("SetRenderState(" + std::to_string(kAmbient) + ", ")) {
      if (i >= before) break;
      unsigned v = 0;
      if (std::sscanf(EvD3D8RecordCall(UINT(i)), "SetRenderState(%*u, %u)", &v) == 1) value = long(v);
    }
    return value;
  }
  // Draws of twelve lines (one box each), from memory or from a buffer.
  static size_t Boxes() {
    size_t n = 0;
    for (UINT i = 0; i < EvD3D8RecordCallCount(); ++i) {
      int type = 0;
      unsigned a = 0, b = 0;
      const char* call = EvD3D8RecordCall(i);
      if (std::sscanf(call, "DrawPrimitiveUP(%d, %u", &type, &a) == 2 && type == 2 && a == 12) ++n;
      if (std::sscanf(call, "DrawPrimitive(%d, %u, %u", &type, &a, &b) == 3 && type == 2 && b == 12) ++n;
    }
    return n;
  }
  D3DLIGHT8 Sun() {
    D3DLIGHT8 l{};
    EXPECT_EQ(Platform()->GetLight(DWORD(m_scene->m_iLightIndex), &l), D3D_OK);
    return l;
  }
  DWORD Ambient() {
    DWORD v = 0;
    Platform()->GetRenderState(D3DRENDERSTATETYPE(kAmbient), &v);
    return v;
  }

  std::string m_dir;
  char m_cwd[4096];
  EvEngineActor* m_actors = nullptr;
  TslSceneGraph* m_scene = nullptr;
  TslObjEntry* m_entry = nullptr;
  TslObjModel* m_model = nullptr;
};

TEST_F(SceneModelDx8Test, TheObjectLightsScaleByTheFactorKeepingTheAmbientsAlpha) {
  struct Case {
    float factor;
  } cases[] = {{1.0f}, {0.8f}, {0.0f}};
  for (const Case& c : cases) {
    m_scene->SetObjectLights(Device(), c.factor);
    // 0x80, 0x60 and 0x40 times the factor, truncated, alpha 0xFF.
    const DWORD want =
        0xFF000000u | DWORD(0x80 * c.factor) << 16 | DWORD(0x60 * c.factor) << 8 | DWORD(0x40 * c.factor);
    EXPECT_EQ(Ambient(), want) << c.factor;
    const D3DLIGHT8 sun = Sun();
    EXPECT_EQ(sun.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_NEAR(sun.Diffuse.r, 0.8f * c.factor, 1e-6f) << c.factor;
    EXPECT_NEAR(sun.Diffuse.g, 0.6f * c.factor, 1e-6f) << c.factor;
    EXPECT_NEAR(sun.Diffuse.b, 0.4f * c.factor, 1e-6f) << c.factor;
  }
}

TEST_F(SceneModelDx8Test, AShadedModelIsDrawnUnderDimmedObjectLightsWhichAreGivenBackAfterIt) {
  struct Case {
    uint8_t shade;
  } cases[] = {{51}, {255}, {0}};
  for (const Case& c : cases) {
    TslObjModel* model = Place(c.shade);
    DrawSolid(model);
    const std::vector<int> draws = Find("DrawIndexedPrimitive(4, 0, 4, ");
    ASSERT_EQ(draws.size(), 1u) << EvD3D8RecordCallText();
    const float f = float(255 - c.shade) / 255.0f;
    const long dimmed =
        long(0xFF000000u | DWORD(float(0x80) * f) << 16 | DWORD(float(0x60) * f) << 8 | DWORD(float(0x40) * f));
    if (c.shade) {
      EXPECT_EQ(AmbientBefore(draws[0]), dimmed) << int(c.shade) << EvD3D8RecordCallText();
      EXPECT_EQ(Find("SetLight(").size(), 2u) << "dimmed, then given back";
    } else {
      EXPECT_TRUE(Find("SetRenderState(" + std::to_string(kAmbient) + ", ").empty()) << EvD3D8RecordCallText();
      EXPECT_TRUE(Find("SetLight(").empty()) << EvD3D8RecordCallText();
    }
    EXPECT_EQ(Ambient(), 0xFF806040u) << int(c.shade);
    EXPECT_NEAR(Sun().Diffuse.r, 0.8f, 1e-6f) << int(c.shade);
    delete m_model;
    m_model = nullptr;
  }
}

TEST_F(SceneModelDx8Test, TheBoundBoxSwitchAddsTheTurnedAndTheWorldBoxToANearDraw) {
  TslObjModel* model = Place(0);
  struct Case {
    uint32_t on;
    size_t boxes;
  } cases[] = {{0, 0}, {1, 2}, {0, 0}};
  for (const Case& c : cases) {
    m_scene->m_bBoundBox = c.on;
    DrawSolid(model);
    // A box is twelve lines drawn in one call.
    EXPECT_EQ(Boxes(), c.boxes) << c.on << EvD3D8RecordCallText();
    EXPECT_EQ(Find("DrawIndexedPrimitive(4, 0, 4, ").size(), 1u) << c.on << EvD3D8RecordCallText();
  }
}

}  // namespace
