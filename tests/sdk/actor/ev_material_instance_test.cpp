// Material instances without a device: their keys animated on their own
// clock or by the owner's frame, the opacity rule that makes them
// transparent, the stages built from the definition, the library instance
// pairing a skin's sections with materials by name, the pass selection, and
// textures that cannot be had.
#include "actor/ev_material_instance.h"

#include <cmath>
#include <memory>

#include "actor/ev_skin.h"
#include "actor/ev_skin_instance.h"
#include "actor_test_support.h"

using namespace actortest;
using namespace ev_graph;

namespace {

SMtlStandardKey StandardKey(float opacity, float tintRed, float moveU) {
  SMtlStandardKey k;
  k.colours.opacity = opacity;
  k.tint[0] = tintRed;
  k.transforms[0].translation[0] = moveU;
  return k;
}

SMtlBlendKey BlendKey(float opacity, float factor) {
  SMtlBlendKey k;
  k.colours.opacity = opacity;
  k.blendFactor = factor;
  return k;
}

// A skin of one quad (two triangles) whose sections name materials.
EV_VaSkin* QuadSkin(const std::vector<std::string>& sectionMaterials) {
  EV_VaSkin* s = new EV_VaSkin();
  s->m_skinName = "quad";
  const float xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const auto& p : xy) s->m_baseVertices.push_back({EvVector3(p[0], p[1], 0), EvVector3(0, 0, 1), p[0], p[1]});
  for (const std::string& name : sectionMaterials) s->m_sections.push_back({name, "", {0, 1, 2, 0, 2, 3}});
  return s;
}

class MaterialInstanceTest : public ActorEngineTest {
 protected:
  void TearDown() override {
    for (EV_ObjectInst* inst : m_made) {
      inst->Detach();
      delete inst;
    }
    if (m_skinInst) {
      m_skinInst->Detach();
      delete m_skinInst;
    }
    delete m_skin;
    // The materials outlive their instances, which leave their lists above.
    m_materials.clear();
    ActorEngineTest::TearDown();
  }
  // A material owned by the fixture, so that it outlives the instances made of it.
  template <class M>
  M& Own() {
    M* m = new M();
    m_materials.emplace_back(m);
    return *m;
  }
  // An attached instance of the material, owned by the fixture.
  template <class T>
  T* Instance(EV_Material& m) {
    EV_ObjectInst* made = m.CreateInstance();
    T* inst = dynamic_cast<T*>(made);
    EXPECT_NE(inst, nullptr);
    if (!inst) {
      delete made;
      return nullptr;
    }
    inst->m_pData = &m;
    inst->Attach();
    m_made.push_back(inst);
    return inst;
  }
  // A bound skin instance of the quad at the given frame opacity.
  EV_SkinInstance* SkinInstance(const std::vector<std::string>& sections, float alpha = 1.0f) {
    m_skin = QuadSkin(sections);
    m_skinInst = new EV_SkinInstance();
    m_skinInst->m_pData = m_skin;
    m_skinInst->Attach();
    m_skinInst->Bind(nullptr, nullptr);
    m_skinInst->m_fSkinAlpha = alpha;
    return m_skinInst;
  }

  std::vector<EV_ObjectInst*> m_made;
  std::vector<std::unique_ptr<EV_Material>> m_materials;
  EV_VaSkin* m_skin = nullptr;
  EV_SkinInstance* m_skinInst = nullptr;
};

TEST_F(MaterialInstanceTest, TheAbstractInstanceIsNotMadeByNameButItsKindsAre) {
  EXPECT_EQ(EvClassType::CreateInstanceByName("EV_MtlInstance"), nullptr);
  EXPECT_EQ(CountLines("Cannot instanciate abstract class EV_MtlInstance."), 1) << AllLines();
  for (const char* name : {"EV_MtlInstStandard", "EV_MtlInstBlend", "EV_MtlLibInstance"}) {
    ev_base::EvObject* made = EvClassType::CreateInstanceByName(name);
    EXPECT_NE(dynamic_cast<EV_ObjectInst*>(made), nullptr) << name;
    delete made;
  }
}

TEST_F(MaterialInstanceTest, AStandardMaterialOnItsOwnClockLoopsItsTrackAtThirtyThreeMillisecondsAFrame) {
  EV_MtlStandard& m = Own<EV_MtlStandard>();
  m.m_bFrameDriven = false;
  m.m_track.m_keys = {{0, StandardKey(0.0f, 0.0f, 0.0f)}, {30, StandardKey(1.0f, 0.6f, 3.0f)}};
  struct Case {
    std::vector<uint32_t> steps;
    uint32_t frame;  // (sum / 33) mod 30
  };
  const Case cases[] = {
      {{1000}, 0},        // 30 mod 30
      {{500}, 15},        // 15
      {{250, 250}, 15},   // the clock adds up
      {{33 * 31}, 1},     // one frame past the loop
      {{32}, 0},          // not yet one frame
      {{33 * 29 + 10}, 29},
  };
  for (const Case& c : cases) {
    EV_MtlInstStandard* inst = Instance<EV_MtlInstStandard>(m);
    ASSERT_TRUE(inst->Init(nullptr, nullptr, nullptr, 0));
    EXPECT_TRUE(inst->WantsUpdate());
    EXPECT_FALSE(inst->HasKeys());
    for (uint32_t s : c.steps) inst->Update(s);
    const float f = c.frame / 30.0f;
    EXPECT_FLOAT_EQ(inst->m_value.colours.opacity, f) << c.frame;
    EXPECT_FLOAT_EQ(inst->m_value.tint[0], 0.6f * f) << c.frame;
    EXPECT_FLOAT_EQ(inst->m_value.transforms[0].translation[0], 3.0f * f) << c.frame;
  }
}

TEST_F(MaterialInstanceTest, AFrameDrivenBlendMaterialTakesTheOwnersFrameAndKeepsItsValueOutsideTheKeys) {
  EV_MtlBlend& m = Own<EV_MtlBlend>();
  m.m_bFrameDriven = true;
  m.m_defaultKey = BlendKey(1.0f, 0.5f);
  m.m_track.m_keys = {{10, BlendKey(0.2f, 0.0f)}, {20, BlendKey(0.6f, 1.0f)}};
  EV_MtlInstBlend* inst = Instance<EV_MtlInstBlend>(m);
  ASSERT_TRUE(inst->Init(nullptr, nullptr, nullptr, 0));
  EXPECT_TRUE(inst->HasKeys());
  EXPECT_FALSE(inst->WantsUpdate());
  EXPECT_FLOAT_EQ(inst->m_value.blendFactor, 0.5f);  // the default key after Init
  inst->SetFrame(5);                                 // before the first key: unchanged
  EXPECT_FLOAT_EQ(inst->m_value.colours.opacity, 1.0f);
  inst->SetFrame(14);
  EXPECT_FLOAT_EQ(inst->m_value.colours.opacity, 0.2f + 0.4f * 0.4f);
  EXPECT_FLOAT_EQ(inst->m_value.blendFactor, 0.4f);
  inst->SetFrame(25);  // after the last key: the value of frame 14 stays
  EXPECT_FLOAT_EQ(inst->m_value.blendFactor, 0.4f);
  EV_MtlLibInstance lib;
  lib.m_instances.push_back(inst);
  // A frame-driven track ignores the clock when the library forwards it.
  lib.Update(5000);
  EXPECT_FLOAT_EQ(inst->m_value.blendFactor, 0.4f);
  lib.SetFrame(20);
  EXPECT_FLOAT_EQ(inst->m_value.blendFactor, 1.0f);
  lib.m_instances.clear();
}

TEST_F(MaterialInstanceTest, AMaterialIsTransparentByItsBlendModeOrWhenItsOpacityIsOffByFivePercent) {
  struct Case {
    int mode;
    float skinAlpha;
    float opacity;
    bool transparent;
  };
  const Case cases[] = {
      {0, 0.96f, 1.0f, false}, {0, 0.95f, 1.0f, true}, {0, 1.0f, 0.5f, true},  {1, 1.0f, 1.0f, false},
      {2, 1.0f, 1.0f, true},   {3, 1.0f, 1.0f, true},  {6, 1.0f, 1.0f, true},  {7, 1.0f, 1.0f, false},
      {0, 2.0f, 0.5f, false},
  };
  for (const Case& c : cases) {
    EV_SkinInstance* skin = SkinInstance({"m"}, c.skinAlpha);
    EV_MtlStandard& s = Own<EV_MtlStandard>();
    s.m_blendMode = static_cast<uint8_t>(c.mode);
    s.m_defaultKey.colours.opacity = c.opacity;
    EV_MtlInstStandard* si = Instance<EV_MtlInstStandard>(s);
    si->Init(nullptr, skin, &m_skin->m_sections[0], 0);
    EXPECT_EQ(si->IsTransparent(), c.transparent) << c.mode << " " << c.skinAlpha << " " << c.opacity;

    EV_MtlBlend& b = Own<EV_MtlBlend>();
    b.m_renderState.blendMode = c.mode;
    b.m_defaultKey.colours.opacity = c.opacity;
    EV_MtlInstBlend* bi = Instance<EV_MtlInstBlend>(b);
    bi->Init(nullptr, skin, &m_skin->m_sections[0], 0);
    EXPECT_EQ(bi->IsTransparent(), c.transparent) << "blend " << c.mode;
    // Instances refer to the skin: give them back before the next case.
    for (EV_ObjectInst* inst : m_made) {
      inst->Detach();
      delete inst;
    }
    m_made.clear();
    m_skinInst->Detach();
    delete m_skinInst;
    m_skinInst = nullptr;
    delete m_skin;
    m_skin = nullptr;
  }
}

TEST_F(MaterialInstanceTest, TheLibraryInstancePairsSectionsWithMaterialsByNameAndLogsASectionWithout) {
  EV_SkinInstance* skin = SkinInstance({"hair", "body", "cape", "body"});
  EV_MaterialLib lib;
  EV_MtlStandard* body = new EV_MtlStandard();
  body->m_materialName = "body";
  EV_MtlBlend* hair = new EV_MtlBlend();
  hair->m_materialName = "hair";
  ASSERT_TRUE(lib.Add(body));
  ASSERT_TRUE(lib.Add(hair));
  EV_ObjectInst* made = lib.CreateInstance();
  EV_MtlLibInstance* li = dynamic_cast<EV_MtlLibInstance*>(made);
  ASSERT_NE(li, nullptr);
  li->m_pData = &lib;
  li->Attach();
  ASSERT_TRUE(li->Bind(nullptr, skin));

  struct Want {
    const char* material;
    int section;
  };
  const Want want[] = {{"hair", 0}, {"body", 1}, {"body", 3}};
  ASSERT_EQ(li->m_instances.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EV_MtlInstance* inst = li->GetAt(static_cast<int32_t>(i));
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->m_pMaterial->m_materialName, want[i].material);
    EXPECT_EQ(inst->GetSectionIndex(), want[i].section);
    EXPECT_EQ(inst->GetSection(), &m_skin->m_sections[want[i].section]);
    EXPECT_TRUE(inst->m_bEnabled);
  }
  EXPECT_NE(dynamic_cast<EV_MtlInstBlend*>(li->GetAt(0)), nullptr);
  EXPECT_NE(dynamic_cast<EV_MtlInstStandard*>(li->GetAt(1)), nullptr);
  EXPECT_EQ(li->GetAt(3), nullptr);
  EXPECT_EQ(li->GetAt(-1), nullptr);
  EXPECT_EQ(CountLines("no material cape for section 2"), 1) << AllLines();

  // Find: the first of the exact name.
  EXPECT_EQ(li->Find("body"), li->GetAt(1));
  EXPECT_EQ(li->Find("hair"), li->GetAt(0));
  EXPECT_EQ(li->Find("bod"), nullptr);
  EXPECT_EQ(li->Find("body "), nullptr);
  EXPECT_EQ(li->Find("cape"), nullptr);
  EXPECT_TRUE(li->HasContent());

  // Binding again replaces the instances; detaching gives them all back.
  ASSERT_TRUE(li->Bind(nullptr, skin));
  EXPECT_EQ(li->m_instances.size(), 3u);
  EXPECT_EQ(body->m_instances.size(), 2u);
  li->Detach();
  EXPECT_TRUE(li->m_instances.empty());
  EXPECT_TRUE(body->m_instances.empty());
  EXPECT_FALSE(li->HasContent());
  delete li;
}

TEST_F(MaterialInstanceTest, PassTwoTakesOpaqueInstancesPassOneTransparentOnesPassThreeAllEnabledOnes) {
  EV_SkinInstance* skin = SkinInstance({"m"});
  EV_MtlStandard& opaque = Own<EV_MtlStandard>();
  EV_MtlStandard& see = Own<EV_MtlStandard>();
  see.m_blendMode = 2;
  EV_MtlInstStandard* o = Instance<EV_MtlInstStandard>(opaque);
  EV_MtlInstStandard* t = Instance<EV_MtlInstStandard>(see);
  EV_MtlInstStandard* off = Instance<EV_MtlInstStandard>(opaque);
  for (EV_MtlInstStandard* i : {o, t, off}) i->Init(nullptr, skin, &m_skin->m_sections[0], 0);
  o->m_bEnabled = t->m_bEnabled = true;
  struct Case {
    int pass;
    bool opaque, transparent;
  };
  const Case cases[] = {{2, true, false}, {1, false, true}, {0, false, true}, {3, true, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(EV_MtlLibInstance::InPass(*o, c.pass), c.opaque) << c.pass;
    EXPECT_EQ(EV_MtlLibInstance::InPass(*t, c.pass), c.transparent) << c.pass;
    EXPECT_FALSE(EV_MtlLibInstance::InPass(*off, c.pass)) << c.pass;
  }
}

TEST_F(MaterialInstanceTest, WithoutMultiTexturingOnlyTheBaseStageIsBuiltAndItsAlphaFollowsTheBlendMode) {
  struct Case {
    int mode;
    int32_t alphaOp, alphaArg1;
  };
  const Case cases[] = {{0, EVGTOP_SELECTARG1, EVGTA_TFACTOR},
                        {1, EVGTOP_MODULATE, EVGTA_TEXTURE},
                        {2, EVGTOP_MODULATE, EVGTA_TEXTURE},
                        {3, EVGTOP_SELECTARG1, EVGTA_TFACTOR}};
  for (const Case& c : cases) {
    EV_MtlStandard& m = Own<EV_MtlStandard>();
    m.m_baseTexture = "base.tga";
    m.m_layer1Texture = "glow.tga";
    m.m_specularMode = 2;
    m.m_specularTexture = "shine.tga";
    m.m_blendMode = static_cast<uint8_t>(c.mode);
    m.m_bTwoSided = true;
    EV_MtlInstStandard* inst = Instance<EV_MtlInstStandard>(m);
    inst->Init(nullptr, nullptr, nullptr, 0);
    const EvRenderParam& p = inst->GetRenderParam();
    EXPECT_EQ(p.stageCount, 1);
    EXPECT_EQ(inst->m_baseStage, 0);
    EXPECT_EQ(inst->m_specularStage, -1);
    EXPECT_EQ(inst->m_layerStage[0], -1);
    EXPECT_EQ(p.twoSided, 1);
    EXPECT_EQ(p.stages[0].colorOp, EVGTOP_MODULATE);
    EXPECT_EQ(p.stages[0].colorArg1, EVGTA_TEXTURE);
    EXPECT_EQ(p.stages[0].colorArg2, EVGTA_DIFFUSE);
    EXPECT_EQ(p.stages[0].alphaOp, c.alphaOp) << c.mode;
    EXPECT_EQ(p.stages[0].alphaArg1, c.alphaArg1) << c.mode;
  }
}

TEST_F(MaterialInstanceTest, AMissingTextureLeavesItsStageOnTheDefaultTextureWithALogLine) {
  EV_MtlStandard& s = Own<EV_MtlStandard>();
  s.m_baseTexture = "nowhere.tga";
  EV_MtlInstStandard* si = Instance<EV_MtlInstStandard>(s);
  ASSERT_TRUE(si->Init(nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(si->GetRenderParam().stageCount, 1);
  EXPECT_EQ(si->GetRenderParam().stages[0].texture, 0u);
  EXPECT_EQ(CountLines("texture nowhere.tga not found"), 1) << AllLines();

  EV_MtlBlend& b = Own<EV_MtlBlend>();
  b.m_texture1 = "one.tga";
  b.m_texture2 = "two.tga";
  b.m_maskTexture = "mask.tga";
  EV_MtlInstBlend* bi = Instance<EV_MtlInstBlend>(b);
  ASSERT_TRUE(bi->Init(nullptr, nullptr, nullptr, 0));
  // Mask, texture 1, texture 2 and the diffuse stage, all untextured.
  EXPECT_EQ(bi->GetRenderParam().stageCount, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(bi->GetRenderParam().stages[i].texture, 0u);
  for (const char* name : {"one.tga", "two.tga", "mask.tga"})
    EXPECT_EQ(CountLines(std::string("texture ") + name + " not found"), 1) << name;
  // Drawing without a device or a section does nothing and does not crash.
  si->Render(nullptr, 3);
  bi->Render(nullptr, 3);
}

TEST_F(MaterialInstanceTest, ABlendInstanceMixesItsTexturesByTheMaskAndEndsWithTheDiffuseColour) {
  EV_MtlBlend& b = Own<EV_MtlBlend>();
  b.m_texture1 = "one.tga";
  b.m_texture2 = "two.tga";
  b.m_renderState.blendMode = 2;
  EV_MtlInstBlend* bi = Instance<EV_MtlInstBlend>(b);
  bi->Init(nullptr, nullptr, nullptr, 0);
  const EvRenderParam& p = bi->GetRenderParam();
  ASSERT_EQ(p.stageCount, 4);
  // No mask: the texture factor's grey is the weight.
  EXPECT_EQ(p.stages[0].colorOp, EVGTOP_SELECTARG1);
  EXPECT_EQ(p.stages[0].colorArg1, EVGTA_TFACTOR);
  EXPECT_EQ(p.stages[0].resultArg, EVGTA_TEMP);
  EXPECT_EQ(p.stages[1].alphaOp, EVGTOP_MODULATE);  // blend code non-zero
  EXPECT_EQ(p.stages[2].colorOp, EVGTOP_LERP);
  EXPECT_EQ(p.stages[2].colorArg0, EVGTA_TEMP);
  EXPECT_EQ(p.stages[2].colorArg1, EVGTA_CURRENT);
  EXPECT_EQ(p.stages[2].colorArg2, EVGTA_TEXTURE);
  EXPECT_EQ(p.stages[3].colorOp, EVGTOP_MODULATE);
  EXPECT_EQ(p.stages[3].colorArg2, EVGTA_DIFFUSE);
  EXPECT_EQ(p.stages[3].texture, 0u);
}

TEST_F(MaterialInstanceTest, ATwoDimensionalTextureTransformScalesAndTurnsAboutTheTextureCentre) {
  TextureTransform t;
  t.scale[0] = 2.0f;
  t.scale[1] = 0.5f;
  t.rotation[0] = 0.5f;
  t.translation[0] = 0.25f;
  t.translation[1] = -0.125f;
  const EvMatrix4 m = EvMaterialTexture2D(t);
  const float c = std::cos(0.5f), s = std::sin(0.5f);
  const float points[][2] = {{0.5f, 0.5f}, {0, 0}, {1, 0}, {0.3f, 0.9f}};
  for (const auto& p : points) {
    // By hand: about the centre, scale then turn, then move.
    const float x = (p[0] - 0.5f) * 2.0f, y = (p[1] - 0.5f) * 0.5f;
    const float wu = x * c - y * s + 0.5f + 0.25f, wv = x * s + y * c + 0.5f - 0.125f;
    const float u = p[0] * m.m[0] + p[1] * m.m[4] + m.m[8];
    const float v = p[0] * m.m[1] + p[1] * m.m[5] + m.m[9];
    EXPECT_NEAR(u, wu, 1e-5f) << p[0] << "," << p[1];
    EXPECT_NEAR(v, wv, 1e-5f) << p[0] << "," << p[1];
  }
}

}  // namespace
