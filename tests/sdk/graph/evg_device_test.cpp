#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_command.h"
#include "base/data/ev_ini.h"
#include "base/math/ev_camera.h"
#include "graph_test_support.h"

using namespace graphtest;
using ev_graph::EvRenderParam;
using Lines = std::vector<std::string>;

namespace {

// A started device of our own, 640 x 480, without the engines around it.
class DeviceTest : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    ASSERT_TRUE(Start("[base.engine]\n"));
    m_device.m_iDisplayWidth = 640;
    m_device.m_iDisplayHeight = 480;
    Calls().clear();
  }
  // p (row vector, w = 1) times m: x, y, z, w.
  static std::vector<float> Transform(const EvVector3& p, const EvMatrix4& m) {
    std::vector<float> out(4);
    for (int c = 0; c < 4; ++c) out[c] = p.x * m.Get(0, c) + p.y * m.Get(1, c) + p.z * m.Get(2, c) + m.Get(3, c);
    return out;
  }
  static EvMatrix4 Product(const EvMatrix4& a, const EvMatrix4& b) {
    EvMatrix4 r;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += a.Get(i, k) * b.Get(k, j);
        r.SetElement(i, j, s);
      }
    return r;
  }

  TestDevice m_device;
  ev_base::EvCamera m_camera;
};

}  // namespace

TEST_F(DeviceTest, SettingTheCameraDerivesItsMatricesAndSendsViewThenProjection) {
  m_camera.SetProjection(1.0f, 640.0f / 480.0f, 1.0f, 100.0f);
  m_camera.LookAt(EvVector3(3, -10, 2), EvVector3(0, 0, 1), EvVector3(0, 0, 1));
  m_device.SetCamera(&m_camera);
  EXPECT_EQ(Calls(), (Lines{"SetTransform 1", "SetTransform 2"}));
  EXPECT_EQ(m_device.GetCamera(), &m_camera);
  // Inverse view times view is the identity; the billboard is the inverse
  // without its translation.
  EvMatrix4 id = Product(m_device.m_matInverseView, m_device.m_matView);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(id.Get(i, j), i == j ? 1.0f : 0.0f, 1e-5f) << i << "," << j;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(m_device.m_matBillboard.Get(i, j), m_device.m_matInverseView.Get(i, j));
  EXPECT_EQ((std::vector<float>{m_device.m_matBillboard.Get(3, 0), m_device.m_matBillboard.Get(3, 1),
                                m_device.m_matBillboard.Get(3, 2)}),
            (std::vector<float>{0, 0, 0}));
  // Row 3 of the inverse view is the eye.
  EXPECT_NEAR(m_device.m_matInverseView.Get(3, 0), 3.0f, 1e-4f);
  EXPECT_NEAR(m_device.m_matInverseView.Get(3, 1), -10.0f, 1e-4f);
  EXPECT_NEAR(m_device.m_matInverseView.Get(3, 2), 2.0f, 1e-4f);
  EvMatrix4 vp = Product(m_camera.m_matView, m_camera.m_matProj);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m_device.m_matViewProjection.m[i], vp.m[i], 1e-5f) << i;
}

struct ProjectCase {
  const char* label;
  EvVector3 point;
};

TEST_F(DeviceTest, PointsProjectToThePixelsTheViewProjectionGives) {
  m_camera.SetProjection(1.2f, 640.0f / 480.0f, 2.0f, 200.0f);
  m_camera.LookAt(EvVector3(0, -20, 0), EvVector3(0, 0, 0), EvVector3(0, 0, 1));
  m_device.SetCamera(&m_camera);
  const ProjectCase cases[] = {
      {"on the axis", EvVector3(0, 0, 0)},
      {"on the axis, far", EvVector3(0, 50, 0)},
      {"right and up", EvVector3(4, 0, 3)},
      {"left and down, near", EvVector3(-1, -15, -0.5f)},
  };
  const float n = 2.0f, f = 200.0f;
  for (const ProjectCase& c : cases) {
    std::vector<float> clip = Transform(c.point, Product(m_camera.m_matView, m_camera.m_matProj));
    int32_t x = -1, y = -1;
    float depth = 0;
    m_device.ProjectPoint(c.point, &x, &y, &depth);
    EXPECT_EQ(x, static_cast<int32_t>((clip[0] / clip[3] * 0.5f + 0.5f) * 640.0f)) << c.label;
    EXPECT_EQ(y, static_cast<int32_t>((0.5f - clip[1] / clip[3] * 0.5f) * 480.0f)) << c.label;
    EXPECT_NEAR(depth, (-2 * f * n / (f - n)) / clip[2] + (n + f) / (f - n), 1e-4f) << c.label;
  }
  int32_t x, y;
  m_device.ProjectPoint(EvVector3(0, 30, 0), &x, &y, nullptr);
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 240);
}

TEST_F(DeviceTest, PickRaysStartAtTheEyeAndLeadBackToTheirPixel) {
  m_camera.SetProjection(1.0f, 640.0f / 480.0f, 1.0f, 500.0f);
  m_camera.LookAt(EvVector3(5, -30, 10), EvVector3(5, 0, 10), EvVector3(0, 0, 1));
  m_device.SetCamera(&m_camera);
  EvVector3 origin, dir;
  m_device.GetPickRay(320, 240, origin, dir);
  // Through the centre: straight down the view, here +y.
  EXPECT_NEAR(origin.x, 5.0f, 1e-4f);
  EXPECT_NEAR(origin.y, -30.0f, 1e-4f);
  EXPECT_NEAR(origin.z, 10.0f, 1e-4f);
  EXPECT_NEAR(dir.x, 0.0f, 1e-5f);
  EXPECT_NEAR(dir.y, 1.0f, 1e-5f);
  EXPECT_NEAR(dir.z, 0.0f, 1e-5f);
  const int pixels[][2] = {{0, 0}, {639, 479}, {100, 400}, {600, 30}};
  for (const auto& px : pixels) {
    m_device.GetPickRay(px[0], px[1], origin, dir);
    EXPECT_NEAR(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z, 1.0f, 1e-5f);
    EvVector3 p(origin.x + dir.x * 40, origin.y + dir.y * 40, origin.z + dir.z * 40);
    int32_t x, y;
    m_device.ProjectPoint(p, &x, &y, nullptr);
    EXPECT_NEAR(x, px[0], 1) << px[0] << "," << px[1];
    EXPECT_NEAR(y, px[1], 1) << px[0] << "," << px[1];
  }
}

TEST_F(DeviceTest, AMaterialColourIsPackedIntoDiffuseAndAmbient) {
  EXPECT_TRUE(m_device.SetMaterialColor(1.0f, 0.0f, 0.0f, 0.5f));
  EXPECT_TRUE(m_device.SetMaterialPower(8.0f));
  EXPECT_EQ(Calls(), (Lines{"SetMaterial 7FFF0000 7FFF0000 00000000 00000000",
                            "SetMaterial 7FFF0000 7FFF0000 00000000 00000000"}));
  EXPECT_FLOAT_EQ(m_device.m_material.power, 8.0f);
  ev_graph::EvgMaterial fresh;
  EXPECT_EQ((std::vector<uint32_t>{fresh.diffuse, fresh.ambient, fresh.specular, fresh.emissive}),
            (std::vector<uint32_t>{0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0}));
}

TEST_F(DeviceTest, TheVertexFormatIsKeptAndApplied) {
  EXPECT_TRUE(m_device.SetVertexShader(ev_graph::EVGVF_XYZ | ev_graph::EVGVF_DIFFUSE | ev_graph::EVGVF_TEX1));
  EXPECT_EQ(m_device.GetVertexShader(), 25u);
  EXPECT_EQ(Calls(), (Lines{"ApplyVertexFormat 25"}));
}

TEST_F(DeviceTest, InitWithoutAutoCreateRegistersItsCommandsAndCreatesNothing) {
  ev_base::EvIni ini;
  ASSERT_TRUE(ini.LoadString("[graph.device]\nAutoCreate=0\n"));
  EXPECT_TRUE(m_device.Init(ini));
  EXPECT_FALSE(m_device.IsCreated());
  EXPECT_EQ(Calls(), Lines{});
  ASSERT_NE(EvGetBase()->GetCommandMgr()->FindCommand("gstat"), nullptr);
  EXPECT_STREQ(EvGetBase()->GetCommandMgr()->FindCommand("gstat")->help, "图形系统的统计");
  EXPECT_STREQ(EvGetBase()->GetCommandMgr()->FindCommand("dumptex")->help, "dump texture info");
}

TEST_F(DeviceTest, ShutDownWithARenderTargetStillPushedIsAnAssertion) {
  m_device.m_iRenderTargetStackSize = 1;
  std::string thrown;
  try {
    m_device.Shutdown();
  } catch (const char* text) {
    thrown = text;
  }
  EXPECT_NE(thrown.find("Assert: m_iRenderTargetStackSize==0\n"), std::string::npos) << thrown;
  m_device.m_iRenderTargetStackSize = 0;
}

TEST_F(DeviceTest, CreatingOnNoWindowIsAnAssertion) {
  std::string thrown;
  try {
    m_device.Create(nullptr);
  } catch (const char* text) {
    thrown = text;
  }
  EXPECT_NE(thrown.find("Assert: pWnd!=NULL\n"), std::string::npos) << thrown;
  EXPECT_FALSE(m_device.IsCreated());
}

TEST_F(DeviceTest, TheTextureTransformModeIsRefusedBySetTransform) {
  EvMatrix4 m;
  m.SetIdentity();
  std::string thrown;
  try {
    m_device.SetTransform(ev_graph::EVGTS_TEXTURE, m);
  } catch (const char* text) {
    thrown = text;
  }
  EXPECT_NE(thrown.find("ev_graph::EVGTS_TEXTURE"), std::string::npos) << thrown;
}

TEST_F(DeviceTest, SavingRenderTargetsIsRefusedByTheBase) {
  EXPECT_FALSE(m_device.SaveRenderTargetToFile("shot.jpg", true));
  EXPECT_FALSE(m_device.SaveRenderTargetToStream(nullptr, false));
  EXPECT_TRUE(m_device.ReportError("boom"));
}

TEST_F(DeviceTest, APopOnAnEmptyRenderTargetStackResetsAndStaysEmpty) {
  EXPECT_TRUE(m_device.PopRenderTarget());
  EXPECT_EQ(m_device.m_iRenderTargetStackSize, 0);
  EXPECT_EQ(Calls(), (Lines{"ResetRenderTarget"}));
}

// ---- render parameters ------------------------------------------------------------

TEST_F(DeviceTest, ADefaultRecordSendsNoStateAndDisablesTheFirstStage) {
  EvRenderParam p;
  EXPECT_EQ(p.srcBlend, 4);
  EXPECT_EQ(p.destBlend, 5);
  EXPECT_EQ(p.stages[0].colorOp, 3);
  EXPECT_EQ(p.stages[0].transformFlags, 2);
  m_device.BeginRenderParam(p);
  EXPECT_EQ(Calls(), (Lines{"Stage 0 0 0"}));
  EXPECT_EQ(m_device.m_iStagesApplied, 0);
  EXPECT_EQ(m_device.m_iPassesNeeded, 0);
  EXPECT_EQ(m_device.m_pCurrentRenderParam, &p);
}

TEST_F(DeviceTest, ThreeStagesOnATwoStageDeviceNeedTwoPassesAndApplyTwo) {
  EvRenderParam p;
  p.stageCount = 3;
  for (int s = 0; s < 3; ++s) p.stages[s].texture = 10 + s;
  p.stages[1].colorOp = 0;
  p.stages[0].texCoordIndex = 3;
  m_device.BeginRenderParam(p);
  EXPECT_EQ(m_device.m_iPassesNeeded, 2);
  EXPECT_EQ(m_device.m_iStagesApplied, 2);
  // Stage 0 in full (coordinate code 3 is set 2), stage 1 only disabled.
  EXPECT_EQ(Calls(), (Lines{"Stage 0 0 3", "Stage 0 1 3", "Stage 0 2 1", "Stage 0 3 1", "Stage 0 4 1",
                            "Stage 0 5 3", "Stage 0 6 1", "Stage 0 7 1", "Stage 0 8 2", "Stage 0 9 2",
                            "textures.Use 0 10", "Stage 1 0 0", "textures.Use 1 11"}));
}

TEST_F(DeviceTest, BlendAndCullStatesAreSentOnlyWhenTheyChange) {
  EvRenderParam p;
  p.blend = 1;
  p.twoSided = 1;
  p.alphaTest = 1;
  p.srcBlend = 2;
  p.textureFactor = 0x80FFFFFF;
  m_device.BeginRenderParam(p);
  EXPECT_EQ(Calls(), (Lines{"SetRenderState 4 1", "SetRenderState 7 1", "SetRenderState 10 1",
                            "SetRenderState 11 2", "SetRenderState 12 5", "TextureFactor 80FFFFFF", "Stage 0 0 0"}));
  Calls().clear();
  m_device.BeginRenderParam(p);
  EXPECT_EQ(Calls(), (Lines{"Stage 0 0 0"}));
  Calls().clear();
  EvRenderParam plain;
  m_device.BeginRenderParam(plain);
  // The normal cull mode (3 here) comes back, blending and alpha test go off.
  EXPECT_EQ(Calls(), (Lines{"SetRenderState 4 0", "SetRenderState 7 3", "SetRenderState 10 0",
                            "TextureFactor FFFFFFFF", "Stage 0 0 0"}));
  EXPECT_EQ(m_device.m_iCullingOn, 1);
}

TEST_F(DeviceTest, ATextureTransformIsAppliedAndThenRestored) {
  EvRenderParam p;
  p.stageCount = 1;
  p.stages[0].transformOn = 1;
  p.stages[0].transformFlags = 3;
  p.stages[0].matrix.SetIdentity();
  p.stages[0].matrix.m[0] = 2.0f;
  m_device.BeginRenderParam(p);
  // One stage used of two: the second is switched off first.
  EXPECT_EQ(Calls()[0], "Stage 1 0 0");
  EXPECT_EQ(Calls()[1], "Stage 0 10 3");
  EXPECT_EQ(Calls()[2], "StageTransform 0 2");
  Calls().clear();
  p.stages[0].transformOn = 0;
  m_device.BeginRenderParam(p);
  EXPECT_EQ(Calls()[1], "Stage 0 10 0");
  EXPECT_EQ(Calls()[2], "StageTransform 0 1");
  EXPECT_EQ(m_device.m_adwStageTransformOn[0], 0u);
}

TEST_F(DeviceTest, BumpParametersComeFromTheStageMatrix) {
  EvRenderParam p;
  p.stageCount = 1;
  p.stages[0].bumpOn = 1;
  p.stages[0].matrix.Set(0.5f, 0.25f, 0, 0, -0.25f, 0.5f, 0, 0, 4.0f, 0.125f, 0, 0, 0, 0, 0, 1);
  m_device.BeginRenderParam(p);
  auto bits = [](float v) {
    uint32_t b;
    memcpy(&b, &v, 4);
    return std::to_string(b);
  };
  EXPECT_EQ(Lines(Calls().begin() + 1, Calls().begin() + 7),
            (Lines{"Stage 0 11 " + bits(0.5f), "Stage 0 12 " + bits(0.25f), "Stage 0 13 " + bits(-0.25f),
                   "Stage 0 14 " + bits(0.5f), "Stage 0 15 " + bits(4.0f), "Stage 0 16 " + bits(0.125f)}));
}

TEST_F(DeviceTest, ReleasingARecordsTexturesClearsTheUsedStages) {
  EvRenderParam p;
  p.stageCount = 2;
  p.stages[0].texture = 7;
  p.stages[1].texture = 8;
  p.stages[2].texture = 9;
  m_device.ReleaseRenderParamTextures(p);
  EXPECT_EQ(Calls(), (Lines{"textures.Release 7", "textures.Release 8"}));
  EXPECT_EQ((std::vector<uint32_t>{p.stages[0].texture, p.stages[1].texture, p.stages[2].texture}),
            (std::vector<uint32_t>{0, 0, 9}));
}

TEST_F(DeviceTest, ARecordWithAnAbsurdStageCountAppliesNoMoreThanTheDeviceHas) {
  EvRenderParam p;
  p.stageCount = 1000;
  m_device.BeginRenderParam(p);
  EXPECT_EQ(m_device.m_iStagesApplied, 2);
  EXPECT_EQ(m_device.m_iPassesNeeded, 4);
  p.stageCount = -3;
  m_device.BeginRenderParam(p);
  EXPECT_EQ(m_device.m_iStagesApplied, 0);
  m_device.ReleaseRenderParamTextures(p);
}

// ---- debug shapes and the texture blur ----------------------------------------------------

namespace {

// Position and colour of each vertex of the last draw, stride floats apart.
struct Drawn {
  float x, y, z;
  uint32_t colour;
};
std::vector<Drawn> DrawnVertices(const TestDevice& d, size_t stride) {
  std::vector<Drawn> out;
  const std::vector<float>& f = d.m_lastDrawVertices;
  for (size_t i = 0; i + stride <= f.size(); i += stride) {
    Drawn v;
    v.x = f[i], v.y = f[i + 1], v.z = f[i + 2];
    std::memcpy(&v.colour, &f[i + 3], sizeof v.colour);
    out.push_back(v);
  }
  return out;
}

}  // namespace

TEST_F(DeviceTest, AxesAreThreeColouredLinesAlongTheMatrixRowsAndTheFormatComesBack) {
  EvMatrix4 m;
  m.SetIdentity();
  // x along world y, y along world -x, z up; origin at (5, 6, 7).
  m.SetElement(0, 0, 0), m.SetElement(0, 1, 1);
  m.SetElement(1, 0, -1), m.SetElement(1, 1, 0);
  m.SetElement(3, 0, 5), m.SetElement(3, 1, 6), m.SetElement(3, 2, 7);
  m_device.SetVertexShader(ev_graph::EVGVF_XYZRHW | ev_graph::EVGVF_DIFFUSE);
  m_device.m_pCurrentRenderParam = nullptr;
  m_device.DrawAxes(m, 2.0f);
  EXPECT_EQ(m_device.m_lastDrawType, ev_graph::EVGPT_LINELIST);
  EXPECT_EQ(m_device.m_lastDrawPrimitives, 3);
  EXPECT_EQ(m_device.m_lastDrawFormat, ev_graph::EVGVF_XYZ | ev_graph::EVGVF_DIFFUSE);
  EXPECT_EQ(m_device.m_pCurrentRenderParam, &m_device.m_ownRenderParam);
  EXPECT_EQ(m_device.GetVertexShader(), ev_graph::EVGVF_XYZRHW | ev_graph::EVGVF_DIFFUSE);
  const std::vector<Drawn> v = DrawnVertices(m_device, 4);
  ASSERT_EQ(v.size(), 6u);
  const float ends[3][3] = {{5, 8, 7}, {3, 6, 7}, {5, 6, 9}};
  const uint32_t colours[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
  for (int k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(v[2 * k].x, 5);
    EXPECT_FLOAT_EQ(v[2 * k].y, 6);
    EXPECT_FLOAT_EQ(v[2 * k].z, 7);
    EXPECT_FLOAT_EQ(v[2 * k + 1].x, ends[k][0]) << k;
    EXPECT_FLOAT_EQ(v[2 * k + 1].y, ends[k][1]) << k;
    EXPECT_FLOAT_EQ(v[2 * k + 1].z, ends[k][2]) << k;
    EXPECT_EQ(v[2 * k].colour, colours[k]);
    EXPECT_EQ(v[2 * k + 1].colour, colours[k]);
  }
}

TEST_F(DeviceTest, ABoxIsTwelveEdgesOfItsTransformedCornersAndLightingIsWrittenBack) {
  EvMatrix4 m;
  m.SetIdentity();
  m.SetElement(3, 0, 10), m.SetElement(3, 1, 20), m.SetElement(3, 2, 30);
  m_device.SetRenderState(ev_graph::EVGRS_LIGHTING, 1);
  Calls().clear();
  const uint32_t red = 0xFFFF0000u;
  m_device.DrawBox(EvVector3(1, 2, 3), m, &red);
  EXPECT_EQ(m_device.m_lastDrawType, ev_graph::EVGPT_LINELIST);
  EXPECT_EQ(m_device.m_lastDrawPrimitives, 12);
  EXPECT_EQ(Calls().back(), "SetRenderState 9 1") << "the lighting read before is written back last";
  const std::vector<Drawn> v = DrawnVertices(m_device, 4);
  ASSERT_EQ(v.size(), 24u);
  // Every edge joins two corners that differ in exactly one axis, by its full extent.
  int alongX = 0, alongY = 0, alongZ = 0;
  for (int e = 0; e < 12; ++e) {
    const Drawn &a = v[2 * e], &b = v[2 * e + 1];
    EXPECT_EQ(a.colour, red);
    for (const Drawn* p : {&a, &b}) {
      EXPECT_FLOAT_EQ(std::fabs(p->x - 10), 1) << e;
      EXPECT_FLOAT_EQ(std::fabs(p->y - 20), 2) << e;
      EXPECT_FLOAT_EQ(std::fabs(p->z - 30), 3) << e;
    }
    const int changed = (a.x != b.x) + (a.y != b.y) + (a.z != b.z);
    EXPECT_EQ(changed, 1) << e;
    alongX += a.x != b.x, alongY += a.y != b.y, alongZ += a.z != b.z;
  }
  EXPECT_EQ(alongX, 4);
  EXPECT_EQ(alongY, 4);
  EXPECT_EQ(alongZ, 4);
  // The first four edges lie in the face y = -h, the next four in y = +h.
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(v[i].y, 18) << i;
  for (int i = 8; i < 16; ++i) EXPECT_FLOAT_EQ(v[i].y, 22) << i;
  // Lighting off before the box: it stays off.
  m_device.SetRenderState(ev_graph::EVGRS_LIGHTING, 0);
  m_device.DrawBox(EvVector3(1, 1, 1), m, nullptr);
  EXPECT_EQ(m_device.GetRenderState(ev_graph::EVGRS_LIGHTING), 0u);
  EXPECT_EQ(DrawnVertices(m_device, 4)[0].colour, 0xCFCF5FCFu) << "no colour draws in the default colour";
}

TEST_F(DeviceTest, AMinMaxBoxOfOnePointIsDegenerateAtThatPoint) {
  m_device.DrawBoxMinMax(EvVector3(4, 5, 6), EvVector3(4, 5, 6), nullptr);
  const std::vector<Drawn> v = DrawnVertices(m_device, 4);
  ASSERT_EQ(v.size(), 24u);
  for (const Drawn& p : v) {
    EXPECT_FLOAT_EQ(p.x, 4);
    EXPECT_FLOAT_EQ(p.y, 5);
    EXPECT_FLOAT_EQ(p.z, 6);
  }
  // A real span: centre and half extents from the two corners.
  m_device.DrawBoxMinMax(EvVector3(0, 0, 0), EvVector3(2, 4, 6), nullptr);
  for (const Drawn& p : DrawnVertices(m_device, 4)) {
    EXPECT_TRUE(p.x == 0 || p.x == 2) << p.x;
    EXPECT_TRUE(p.y == 0 || p.y == 4) << p.y;
    EXPECT_TRUE(p.z == 0 || p.z == 6) << p.z;
  }
}

TEST_F(DeviceTest, LinesPointsAndTrianglesUseTheirFormatsAndOnlyTheTriangleSkipsTheRenderParameter) {
  const uint32_t blue = 0xFF0000FFu;
  const struct {
    const char* what;
    void (*draw)(ev_graph::EvgDevice&, const uint32_t*);
    ev_graph::EvgPrimitiveType type;
    uint32_t format;
    int32_t primitives;
    size_t vertices;
    bool param;
  } cases[] = {
      {"line", [](ev_graph::EvgDevice& d, const uint32_t* c) { d.DrawLine(EvVector3(1, 2, 3), EvVector3(4, 5, 6), c); },
       ev_graph::EVGPT_LINELIST, ev_graph::EVGVF_XYZ | ev_graph::EVGVF_DIFFUSE, 1, 2, true},
      {"point", [](ev_graph::EvgDevice& d, const uint32_t* c) { d.DrawPoint(EvVector3(1, 2, 3), c); },
       ev_graph::EVGPT_POINTLIST, ev_graph::EVGVF_XYZ | ev_graph::EVGVF_DIFFUSE | ev_graph::EVGVF_TEX1, 1, 1, true},
      {"triangle",
       [](ev_graph::EvgDevice& d, const uint32_t* c) {
         d.DrawTriangle(EvVector3(1, 2, 3), EvVector3(4, 5, 6), EvVector3(7, 8, 9), c);
       },
       ev_graph::EVGPT_TRIANGLELIST, ev_graph::EVGVF_XYZ | ev_graph::EVGVF_DIFFUSE | ev_graph::EVGVF_TEX1, 1, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const uint32_t* colour : {&blue, static_cast<const uint32_t*>(nullptr)}) {
      m_device.SetVertexShader(ev_graph::EVGVF_XYZ);
      m_device.m_pCurrentRenderParam = nullptr;
      c.draw(m_device, colour);
      EXPECT_EQ(m_device.m_lastDrawType, c.type);
      EXPECT_EQ(m_device.m_lastDrawFormat, c.format);
      EXPECT_EQ(m_device.m_lastDrawPrimitives, c.primitives);
      EXPECT_EQ(m_device.GetVertexShader(), ev_graph::EVGVF_XYZ);
      EXPECT_EQ(m_device.m_pCurrentRenderParam, c.param ? &m_device.m_ownRenderParam : nullptr);
      const size_t stride = c.format & ev_graph::EVGVF_TEX1 ? 6 : 4;
      const std::vector<Drawn> v = DrawnVertices(m_device, stride);
      ASSERT_EQ(v.size(), c.vertices);
      for (size_t i = 0; i < v.size(); ++i) {
        EXPECT_FLOAT_EQ(v[i].x, 1.0f + 3.0f * i);
        EXPECT_EQ(v[i].colour, colour ? blue : 0xCFCF5FCFu);
        if (stride == 6) {
          EXPECT_FLOAT_EQ(m_device.m_lastDrawVertices[i * 6 + 4], 0.0f);
          EXPECT_FLOAT_EQ(m_device.m_lastDrawVertices[i * 6 + 5], 0.0f);
        }
      }
    }
  }
}

TEST_F(DeviceTest, TheTextureBlurFollowsTheBackBufferFormat) {
  // A 3 x 3 image with one bright pixel in the middle row's left.
  const struct {
    int32_t format;
    bool blurs;
    int bytes;
  } cases[] = {{0, true, 4}, {1, true, 4}, {5, true, 2}, {6, true, 2}, {2, false, 4}, {3, false, 2}, {7, false, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    uint32_t pixels32[9] = {};
    uint16_t pixels16[9] = {};
    pixels32[3] = 0xFFFFFFFFu;
    pixels16[3] = 0xFFFF;
    m_device.m_iDisplayFormat = c.format;
    m_device.m_textures.lockId = 9;
    m_device.m_textures.lockPixels = c.bytes == 4 ? static_cast<void*>(pixels32) : static_cast<void*>(pixels16);
    m_device.m_textures.lockWidth = m_device.m_textures.lockHeight = 3;
    m_device.m_textures.lockPitch = 3 * c.bytes;
    m_device.m_textures.locks = m_device.m_textures.unlocks = 0;
    m_device.BlurTexture(9);
    EXPECT_EQ(m_device.m_textures.locks, c.blurs ? 1 : 0);
    EXPECT_EQ(m_device.m_textures.unlocks, c.blurs ? 1 : 0);
    const uint32_t centre = c.bytes == 4 ? pixels32[4] : pixels16[4];
    if (!c.blurs) {
      EXPECT_EQ(centre, 0u);
    } else if (c.format <= 1) {
      EXPECT_EQ(centre, 0x1C1C1C1Cu);  // 255 / 9 in every channel, alpha too
    } else if (c.format == 5) {
      EXPECT_EQ(centre, (0xF800u / 9 & 0xF800u) | (0x07E0u / 9 & 0x07E0u) | (0x001Fu / 9));
    } else {
      EXPECT_EQ(centre, (0x7C00u / 9 & 0x7C00u) | (0x03E0u / 9 & 0x03E0u) | (0x001Fu / 9));
    }
    // The border stays as it was.
    EXPECT_EQ(c.bytes == 4 ? pixels32[3] : uint32_t(pixels16[3]), c.bytes == 4 ? 0xFFFFFFFFu : 0xFFFFu);
  }
  m_device.m_textures.lockPixels = nullptr;
}

TEST_F(DeviceTest, TextureFiltersGoMipMinMagInThatOrder) {
  struct FilterDevice : TestDevice {
    void SetMipFilter(int32_t f) override { Calls().push_back("mip " + std::to_string(f)); }
    void SetMinFilter(int32_t f) override { Calls().push_back("min " + std::to_string(f)); }
    void SetMagFilter(int32_t f) override { Calls().push_back("mag " + std::to_string(f)); }
  } device;
  Calls().clear();
  device.SetTextureFilters(1, 2, 3);
  EXPECT_EQ(Calls(), (Lines{"mip 1", "min 2", "mag 3"}));
}

// ---- the filters nothing in the engine calls ---------------------------------------------

TEST_F(DeviceTest, TheBrightenedBlurAveragesThreeChannelsAndCapsAt255) {
  const uint8_t pixel[4] = {90, 180, 250, 7};
  const uint8_t* nine[9];
  for (const uint8_t*& p : nine) p = pixel;
  uint8_t out[4] = {0, 0, 0, 42};
  ev_graph::EvgDevice::BlurPixel3x3(nine, out);
  EXPECT_EQ(out[0], 99);
  EXPECT_EQ(out[1], 198);
  EXPECT_EQ(out[2], 255);
  EXPECT_EQ(out[3], 42) << "the fourth byte is no channel of this blur";

  // On a 3 x 3 image only the centre is averaged; the border is copied whole.
  uint8_t source[9 * 4], destination[9 * 4] = {};
  for (int i = 0; i < 9 * 4; ++i) source[i] = uint8_t(i % 4 == 3 ? 200 : 9 * (i / 4));
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column)
      ev_graph::EvgDevice::BlurPixelAt(row, column, 3, 3, source, destination);
  for (int i = 0; i < 9; ++i) {
    if (i == 4) continue;
    EXPECT_EQ(std::memcmp(destination + 4 * i, source + 4 * i, 4), 0) << i;
  }
  // Centre: mean of 0, 9, ..., 72 is 36, brightened to 39.
  EXPECT_EQ(destination[16], 39);
  EXPECT_EQ(destination[17], 39);
  EXPECT_EQ(destination[18], 39);
  // Outside the image nothing is written.
  uint8_t before[9 * 4];
  std::memcpy(before, destination, sizeof before);
  ev_graph::EvgDevice::BlurPixelAt(3, 0, 3, 3, source, destination);
  EXPECT_EQ(std::memcmp(before, destination, sizeof before), 0);
}

TEST_F(DeviceTest, TheLuminanceSplitKeepsWhatLiesBelowAndThenWhatLiesAboveTheGrey) {
  // (r, g, b) = (100, 50, 200): grey = (480 + 320 + 480) >> 4 = 80; and a grey pixel.
  uint32_t pixels[2] = {0x006432C8u, 0x00101010u};
  m_device.m_textures.lockId = 5;
  m_device.m_textures.lockPixels = pixels;
  m_device.m_textures.lockWidth = 2;
  m_device.m_textures.lockHeight = 1;
  m_device.m_textures.lockPitch = 8;
  ASSERT_TRUE(m_device.SplitLuminance(5, true));
  EXPECT_EQ(pixels[0], 30u << 8) << "only green lies below the grey, by 30";
  EXPECT_EQ(pixels[1], 0u);
  ASSERT_TRUE(m_device.SplitLuminance(5, false));
  EXPECT_EQ(pixels[0], (20u << 16) | 120u) << "red 20 and blue 120 above the grey";
  EXPECT_EQ(pixels[1], 0u);
  EXPECT_EQ(m_device.m_textures.unlocks, 2);
  m_device.m_textures.lockPixels = nullptr;
  EXPECT_FALSE(m_device.SplitLuminance(5, true)) << "no lock, no split";
}

TEST_F(DeviceTest, TheGaussianKernelHasTheCentreThenSevenScaledWeightsEachWay) {
  const float root = std::sqrt(2.0f * 3.14159265f * 4.0f);
  EXPECT_NEAR(ev_graph::EvgDevice::GaussianWeight(0, 0, 2.0f), 1.0f / root, 1e-6f);
  EXPECT_NEAR(ev_graph::EvgDevice::GaussianWeight(1, 1, 2.0f), std::exp(-2.0f / 8.0f) / root, 1e-6f);
  float offsets[15], weights[15];
  ev_graph::EvgDevice::GaussianKernel(offsets, weights, 2.0f, 3.0f);
  EXPECT_EQ(offsets[0], 0.0f);
  EXPECT_NEAR(weights[0], 1.0f / root, 1e-6f) << "the centre is not scaled";
  for (int i = 1; i <= 7; ++i) {
    EXPECT_EQ(offsets[i], float(i));
    EXPECT_EQ(offsets[i + 7], -float(i));
    EXPECT_NEAR(weights[i], 3.0f * std::exp(-float(i * i) / 8.0f) / root, 1e-6f) << i;
    EXPECT_EQ(weights[i + 7], weights[i]) << i;
  }
}
