// Material instances drawn through the Direct3D 8 device's record back end:
// the texture stages, blending, depth and specular states and the pixel
// shader as the call log shows them, and the flat shadow pass.
#include <evplat/d3d8/d3d8_record.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "actor/effect/ev_effect.h"
#include "actor/effect/ev_effect_emitter.h"
#include "base/core/ev_base.h"
#include "base/data/ev_file.h"
#include "graph/evg_texture.h"
#include "actor/ev_material_instance.h"
#include "actor/ev_skin.h"
#include "actor/ev_skin_instance.h"
#include "actor_record_test_support.h"
#include "dx8_test_support.h"
#include "graph/evg_image.h"

using namespace actordx8;
using namespace dx8test;

namespace {

// Two triangles over the quad's four vertices, 16-bit indices, 32-byte vertices.
const char* const kDraw = "DrawIndexedPrimitiveUP(4, 0, 4, 2, indices, 101, data, 32)";

class MaterialDx8Test : public ActorRecordTest {
 protected:
  void SetUp() override {
    Dx8Test::SetUp();
    ASSERT_TRUE(MakeDir("/tmp/ev_material_dx8_"));
    ASSERT_TRUE(Start("[graph.texture.path]\ndir=\"" + m_dir + "\"\n"));
    for (const char* name : {"base.bmp", "shine.bmp", "glow.bmp", "mask.bmp"}) {
      EvImage image;
      ASSERT_TRUE(image.Create(4, 4, true));
      ASSERT_TRUE(image.SaveBmp((m_dir + "/" + name).c_str()));
    }
    m_skin.m_skinName = "quad";
    const float xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& p : xy)
      m_skin.m_baseVertices.push_back({EvVector3(p[0], p[1], 0), EvVector3(0, 0, 1), p[0], p[1]});
    m_skin.m_sections.push_back({"m", "", {0, 1, 2, 0, 2, 3}});
    m_skinInst.m_pData = &m_skin;
    m_skinInst.Attach();
    m_skinInst.Bind(nullptr, Device());
  }
  void TearDown() override {
    for (EV_MtlInstance* inst : m_made) {
      inst->Detach();
      delete inst;
    }
    // The definitions outlive their instances.
    m_materials.clear();
    m_skinInst.Detach();
    Dx8Test::TearDown();
    RemoveDir();
  }
  template <class T>
  T* Make(EV_Material& m) {
    T* inst = static_cast<T*>(m.CreateInstance());
    inst->m_pData = &m;
    inst->Attach();
    m_made.push_back(inst);
    EXPECT_TRUE(inst->Init(Device(), &m_skinInst, &m_skin.m_sections[0], 0));
    return inst;
  }
  // How often a call of exactly this text was logged.
  static int Count(const std::string& call) {
    int n = 0;
    for (UINT i = 0; i < EvD3D8RecordCallCount(); ++i) n += call == EvD3D8RecordCall(i);
    return n;
  }
  static int CountPrefix(const std::string& prefix) {
    int n = 0;
    for (UINT i = 0; i < EvD3D8RecordCallCount(); ++i) n += std::string(EvD3D8RecordCall(i)).rfind(prefix, 0) == 0;
    return n;
  }
  // The position of the first call of this text, -1 when there is none.
  static int Index(const std::string& call, int from = 0) {
    for (UINT i = from; i < EvD3D8RecordCallCount(); ++i)
      if (call == EvD3D8RecordCall(i)) return int(i);
    return -1;
  }
  static std::string Stage(int stage, int type, unsigned value) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "SetTextureStageState(%d, %d, %u)", stage, type, value);
    return buf;
  }
  static std::string State(int type, unsigned value) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "SetRenderState(%d, %u)", type, value);
    return buf;
  }

  EV_VaSkin m_skin;
  EV_SkinInstance m_skinInst;
  // A standard material kept until the instances made from it are gone.
  EV_MtlStandard& NewStandard() {
    m_materials.emplace_back(new EV_MtlStandard());
    return *m_materials.back();
  }

  std::vector<EV_MtlInstance*> m_made;
  std::vector<std::unique_ptr<EV_MtlStandard>> m_materials;
};

TEST_F(MaterialDx8Test, ABaseAndSpecularMapMaterialUsesThePixelShaderAndAnAddedLayerSwitchesBack) {
  EV_MtlStandard& m = NewStandard();
  m.m_baseTexture = "base.bmp";
  m.m_specularMode = 2;
  m.m_specularTexture = "shine.bmp";
  EV_MtlInstStandard* inst = Make<EV_MtlInstStandard>(m);
  ASSERT_EQ(inst->GetRenderParam().stageCount, 2);
  EXPECT_NE(inst->GetRenderParam().stages[0].texture, 0u);
  EXPECT_NE(inst->GetRenderParam().stages[1].texture, 0u);
  ASSERT_NE(EV_MtlInstStandard::PixelShader(), 0u);

  EvD3D8RecordClearCalls();
  Draw([&] { inst->Render(Device(), 3); });
  const std::string shader = "SetPixelShader(" + std::to_string(EV_MtlInstStandard::PixelShader()) + ")";
  const int set = Index(shader);
  const int draw = Index(kDraw);
  EXPECT_GE(set, 0) << EvD3D8RecordCallText();
  EXPECT_GT(draw, set) << EvD3D8RecordCallText();
  EXPECT_GT(Index("SetPixelShader(0)", draw), draw);
  // Specular highlights on for the draw, off after.
  const int on = Index(State(D3DRS_SPECULARENABLE, 1));
  EXPECT_GE(on, 0);
  EXPECT_LT(on, draw);
  EXPECT_GT(Index(State(D3DRS_SPECULARENABLE, 0), draw), draw);
  // Stage 1: current + specular x texture.
  EXPECT_EQ(Count(Stage(1, D3DTSS_COLOROP, D3DTOP_MULTIPLYADD)), 1) << EvD3D8RecordCallText();
  EXPECT_EQ(Count(Stage(1, D3DTSS_COLORARG0, D3DTA_CURRENT)), 1);
  EXPECT_EQ(Count(Stage(1, D3DTSS_COLORARG1, D3DTA_SPECULAR)), 1);
  EXPECT_EQ(Count(Stage(1, D3DTSS_COLORARG2, D3DTA_TEXTURE)), 1);

  EV_MtlStandard& layered = NewStandard();
  layered.m_baseTexture = "base.bmp";
  layered.m_specularMode = 2;
  layered.m_specularTexture = "shine.bmp";
  layered.m_layer1Texture = "glow.bmp";
  layered.m_layer1Op = 4;
  EV_MtlInstStandard* li = Make<EV_MtlInstStandard>(layered);
  const ev_graph::EvRenderParam& p = li->GetRenderParam();
  ASSERT_EQ(p.stageCount, 4);
  EXPECT_EQ(li->m_layerStage[0], 2);
  EvD3D8RecordClearCalls();
  Draw([&] { li->Render(Device(), 3); });
  EXPECT_EQ(CountPrefix("SetPixelShader("), 0) << EvD3D8RecordCallText();
  EXPECT_EQ(CountPrefix("DrawIndexedPrimitiveUP("), 1);
  // The layer goes to the temporary register and is subtracted from current.
  EXPECT_EQ(Count(Stage(2, D3DTSS_COLOROP, D3DTOP_MODULATE)), 1) << EvD3D8RecordCallText();
  EXPECT_EQ(Count(Stage(2, D3DTSS_COLORARG2, D3DTA_TFACTOR)), 1);
  EXPECT_EQ(Count(Stage(2, D3DTSS_RESULTARG, D3DTA_TEMP)), 1);
  EXPECT_EQ(Count(Stage(3, D3DTSS_COLOROP, D3DTOP_SUBTRACT)), 1);
  EXPECT_EQ(Count(Stage(3, D3DTSS_COLORARG1, D3DTA_CURRENT)), 1);
  EXPECT_EQ(Count(Stage(3, D3DTSS_COLORARG2, D3DTA_TEMP)), 1);
}

// A layer's stages as Reset builds them: the coordinate source, the
// combining operation, the mask stage, and the rule that a layer whose named
// textures do not fit the device's stages is left out (the combining stage
// is not counted).
TEST_F(MaterialDx8Test, LayerStagesTakeTheirSourceTheirOperationAndTheirMaskAndGiveWayWhenStagesRunOut) {
  using namespace ev_graph;
  const struct {
    int source;
    int32_t index;
  } sources[] = {{0, EVGTCS_SET0},
                 {1, EVGTCS_SET0 + 1},
                 {3, EVGTCS_SET0 + 1},
                 {4, EVGTCS_CAMERASPACEPOSITION},
                 {5, EVGTCS_CAMERASPACENORMAL},
                 {6, EVGTCS_CAMERASPACEREFLECTION},
                 {7, EVGTCS_SET0}};
  for (const auto& c : sources) {
    EV_MtlStandard& m = NewStandard();
    m.m_baseTexture = "base.bmp";
    m.m_layer1Texture = "glow.bmp";
    m.m_layer1CoordSource = c.source;
    const EvRenderParam& p = Make<EV_MtlInstStandard>(m)->GetRenderParam();
    ASSERT_EQ(p.stageCount, 3) << c.source;
    EXPECT_EQ(p.stages[1].texCoordIndex, c.index) << c.source;
  }
  const struct {
    int op;
    int32_t colorOp;
  } ops[] = {{4, EVGTOP_SUBTRACT}, {5, EVGTOP_MODULATE}, {6, EVGTOP_MODULATE2X}, {0, EVGTOP_ADD}, {9, EVGTOP_ADD}};
  for (const auto& c : ops) {
    EV_MtlStandard& m = NewStandard();
    m.m_baseTexture = "base.bmp";
    m.m_layer2Texture = "glow.bmp";
    m.m_layer2Op = c.op;
    EV_MtlInstStandard* inst = Make<EV_MtlInstStandard>(m);
    const EvRenderParam& p = inst->GetRenderParam();
    ASSERT_EQ(p.stageCount, 3) << c.op;
    EXPECT_EQ(inst->m_layerStage[1], 1) << c.op;
    EXPECT_EQ(p.stages[1].colorOp, EVGTOP_SELECTARG1) << "the second layer's texture alone";
    EXPECT_EQ(p.stages[2].colorOp, c.colorOp) << c.op;
    EXPECT_EQ(p.stages[2].colorArg1, EVGTA_CURRENT) << c.op;
    EXPECT_EQ(p.stages[2].colorArg2, EVGTA_TEMP) << c.op;
  }
  {
    EV_MtlStandard& m = NewStandard();
    m.m_baseTexture = "base.bmp";
    m.m_layer1Texture = "glow.bmp";
    m.m_layer1MaskTexture = "mask.bmp";
    EV_MtlInstStandard* inst = Make<EV_MtlInstStandard>(m);
    const EvRenderParam& p = inst->GetRenderParam();
    ASSERT_EQ(p.stageCount, 4);
    EXPECT_EQ(inst->m_layerMaskStage[0], 2);
    EXPECT_NE(p.stages[2].texture, 0u);
    EXPECT_EQ(p.stages[2].colorOp, EVGTOP_MODULATE);
    EXPECT_EQ(p.stages[2].colorArg1, EVGTA_TEMP);
    EXPECT_EQ(p.stages[2].colorArg2, EVGTA_TEXTURE);
    EXPECT_EQ(p.stages[2].resultArg, EVGTA_TEMP);
    EXPECT_EQ(p.stages[2].texCoordIndex, EVGTCS_SET0);
    EXPECT_EQ(p.stages[3].colorOp, EVGTOP_ADD);
  }
  const int32_t stages = Device()->m_Ability.iMaxBlendStages;
  Device()->m_Ability.iMaxBlendStages = 2;
  EV_MtlStandard& m = NewStandard();
  m.m_baseTexture = "base.bmp";
  m.m_layer1Texture = "glow.bmp";
  m.m_layer1MaskTexture = "mask.bmp";  // two named: more than the one stage left
  m.m_layer2Texture = "glow.bmp";      // one named: fits, its combining stage aside
  EV_MtlInstStandard* inst = Make<EV_MtlInstStandard>(m);
  Device()->m_Ability.iMaxBlendStages = stages;
  EXPECT_EQ(inst->m_layerStage[0], -1);
  EXPECT_EQ(inst->m_layerMaskStage[0], -1);
  EXPECT_EQ(inst->m_layerStage[1], 1);
  EXPECT_EQ(inst->GetRenderParam().stageCount, 3);
}

// A blend material's draw gives each named texture its coordinates by its
// own source (0 set 0, 1 camera-space position, 2 normal, 3 reflection) and,
// with its transform flag, a 3-D transform for a non-zero source, else a 2-D
// one.
TEST_F(MaterialDx8Test, ABlendDrawGivesEachTextureItsCoordinatesAndItsKindOfTransform) {
  using namespace ev_graph;
  std::unique_ptr<EV_MtlBlend> b(new EV_MtlBlend());
  b->m_maskTexture = "mask.bmp";
  b->m_texture1 = "base.bmp";
  b->m_texture2 = "glow.bmp";
  b->m_maskCoordSource = 2;
  b->m_texture1CoordSource = 0;
  b->m_texture2CoordSource = 3;
  b->m_bMaskTransform = true;
  b->m_bTexture1Transform = true;
  b->m_bTexture2Transform = false;
  EV_MtlInstBlend* inst = Make<EV_MtlInstBlend>(*b);
  Draw([&] { inst->Render(Device(), 3); });
  const EvRenderParam& p = inst->GetRenderParam();
  const struct {
    int32_t stage;
    int32_t index;
    int32_t flags;  // -1: no transform of its own to look at
  } want[] = {{inst->m_maskStage, EVGTCS_CAMERASPACENORMAL, 3},
              {inst->m_texture1Stage, EVGTCS_SET0, 2},
              {inst->m_texture2Stage, EVGTCS_CAMERASPACEREFLECTION, -1}};
  for (const auto& w : want) {
    ASSERT_GE(w.stage, 0);
    EXPECT_EQ(p.stages[w.stage].texCoordIndex, w.index) << w.stage;
    if (w.flags >= 0) {
      EXPECT_EQ(p.stages[w.stage].transformFlags, w.flags) << w.stage;
    }
  }
  m_made.erase(std::find(m_made.begin(), m_made.end(), inst));
  inst->Detach();
  delete inst;
}

TEST_F(MaterialDx8Test, ATransparentDrawBlendsWithoutWritingDepthAndGivesBothStatesBack) {
  EV_MtlStandard& m = NewStandard();
  m.m_baseTexture = "base.bmp";
  m.m_blendMode = 2;
  m.m_defaultKey.colours.opacity = 0.6f;
  m.m_defaultKey.tint[0] = 1.0f;
  m.m_defaultKey.tint[1] = 0.2f;
  m.m_defaultKey.tint[2] = 0.0f;
  EV_MtlInstStandard* inst = Make<EV_MtlInstStandard>(m);
  EvD3D8RecordClearCalls();
  Draw([&] { inst->Render(Device(), 1); });
  const int draw = Index(kDraw);
  ASSERT_GE(draw, 0) << EvD3D8RecordCallText();
  const int blendOn = Index(State(D3DRS_ALPHABLENDENABLE, 1));
  const int depthOff = Index(State(D3DRS_ZWRITEENABLE, 0));
  EXPECT_GE(blendOn, 0);
  EXPECT_LT(blendOn, draw);
  EXPECT_GE(depthOff, 0);
  EXPECT_LT(depthOff, draw);
  EXPECT_GT(Index(State(D3DRS_ALPHABLENDENABLE, 0), draw), draw);
  EXPECT_GT(Index(State(D3DRS_ZWRITEENABLE, 1), draw), draw);
  // Texture factor: alpha 0.6 (153), tint 1, 0.2, 0 (255, 51, 0).
  const unsigned factor = (153u << 24) | (255u << 16) | (51u << 8);
  EXPECT_EQ(Count(State(D3DRS_TEXTUREFACTOR, factor)), 1) << EvD3D8RecordCallText();
  // The factors stay source alpha over inverse source alpha.
  DWORD src = 0, dest = 0;
  Platform()->GetRenderState(D3DRS_SRCBLEND, &src);
  Platform()->GetRenderState(D3DRS_DESTBLEND, &dest);
  EXPECT_EQ(src, DWORD(D3DBLEND_SRCALPHA));
  EXPECT_EQ(dest, DWORD(D3DBLEND_INVSRCALPHA));
  // The base stage's alpha is texture x factor.
  EXPECT_EQ(Count(Stage(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE)), 1);
  EXPECT_EQ(Count(Stage(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR)), 1);
}

TEST_F(MaterialDx8Test, AnOpaqueDrawLeavesBlendingAndDepthAlone) {
  EV_MtlStandard& m = NewStandard();
  m.m_baseTexture = "base.bmp";
  EV_MtlInstStandard* inst = Make<EV_MtlInstStandard>(m);
  EvD3D8RecordClearCalls();
  Draw([&] { inst->Render(Device(), 2); });
  EXPECT_EQ(CountPrefix("DrawIndexedPrimitiveUP("), 1) << EvD3D8RecordCallText();
  EXPECT_EQ(Count(State(D3DRS_ZWRITEENABLE, 0)), 0);
  EXPECT_EQ(Count(State(D3DRS_SPECULARENABLE, 1)), 0);
  EXPECT_EQ(Count(State(D3DRS_ALPHABLENDENABLE, 1)), 0);
}

TEST_F(MaterialDx8Test, TheShadowPassDrawsGreyBySkippingAdditiveMaterialsAndBlendingAlphaOnes) {
  EV_MaterialLib lib;
  EV_MtlLibInstance li;
  li.m_pData = &lib;
  li.Attach();
  li.m_pSkin = &m_skinInst;
  struct Case {
    int mode;
    int draws;
    bool blend;
  };
  const Case cases[] = {{0, 1, false}, {1, 1, false}, {2, 1, true}, {3, 0, false}, {4, 0, false}};
  for (const Case& c : cases) {
    EV_MtlStandard& m = NewStandard();
    m.m_baseTexture = "base.bmp";
    m.m_blendMode = static_cast<uint8_t>(c.mode);
    EV_MtlInstStandard* inst = Make<EV_MtlInstStandard>(m);
    inst->m_bEnabled = true;
    li.m_instances = {inst};
    EvD3D8RecordClearCalls();
    Draw([&] { li.RenderShadow(Device()); });
    EXPECT_EQ(CountPrefix("DrawIndexedPrimitiveUP("), c.draws) << c.mode << "\n" << EvD3D8RecordCallText();
    if (c.draws) {
      DWORD factor = 0;
      Platform()->GetRenderState(D3DRS_TEXTUREFACTOR, &factor);
      EXPECT_EQ(factor, 0xFF7F7F7Fu) << c.mode;
    }
    if (c.blend) {
      EXPECT_EQ(Count(State(D3DRS_ALPHABLENDENABLE, 1)), 1) << EvD3D8RecordCallText();
      EXPECT_EQ(Count(State(D3DRS_DESTBLEND, D3DBLEND_ONE)), 1);
      EXPECT_EQ(Count(Stage(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE)), 1);
    } else if (c.draws) {
      EXPECT_EQ(Count(Stage(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE)), 1) << c.mode << "\n" << EvD3D8RecordCallText();
      EXPECT_EQ(Count(State(D3DRS_ALPHATESTENABLE, 1)), c.mode == 1 ? 1 : 0) << c.mode;
    }
    li.m_instances.clear();
  }
  li.Detach();
}

}  // namespace

TEST_F(MaterialDx8Test, AnEffectHasTheTextureManagerHoldItsTextureFilesWhileItIsLoaded) {
  ev_base::EvFile* files = EvGetBase()->GetFileSystem();
  ASSERT_NE(files, nullptr);
  const int before = files->GetCacheFiles();
  // The texture manager finds the file on its search path.
  ASSERT_NE(Device()->GetTextureManager()->FindFile("glow.bmp"), nullptr);
  EV_EffectEmitter sparks;
  sparks.m_texture = "glow.bmp";
  sparks.OnLoaded();
  EXPECT_EQ(files->GetCacheFiles(), before + 1);
  sparks.OnUnload();
  EXPECT_EQ(files->GetCacheFiles(), before);
  // A texture the search path lacks is held by nobody.
  EV_EffectEmitter dark;
  dark.m_texture = "nowhere.bmp";
  dark.OnLoaded();
  EXPECT_EQ(files->GetCacheFiles(), before);
  dark.OnUnload();
  EXPECT_EQ(files->GetCacheFiles(), before);
}
