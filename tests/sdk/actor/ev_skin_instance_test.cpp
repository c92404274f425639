// Skin instances: made and bound when an actor instance is created, their
// vertices following the bones at every evaluated frame, hidden skins
// deformed once, the opacity chain, the vertex layouts they write, and rays
// against the deformed triangles.
#include "actor/ev_skin_instance.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "actor/ev_material.h"
#include "actor/ev_material_instance.h"
#include "actor_object_bytes.h"
#include "actor_test_support.h"

using namespace actortest;

namespace {

BoneInfluence Inf(uint8_t bone, EvVector3 p) {
  BoneInfluence b;
  b.m_bone = bone;
  b.m_weight = 1.0f;
  b.m_position = p;
  b.m_normal.Set(0, 0, 1);
  return b;
}

// A skeletal skin of one triangle: vertex 0 on the hand, 1 and 2 on the body.
EV_SkelSkin* HandSkin(bool hidden) {
  EV_SkelSkin* s = new EV_SkelSkin();
  s->m_skinName = "hand";
  s->m_bHidden = hidden;
  s->m_vertices.resize(3);
  s->m_vertices[0].m_influences = {Inf(2, EvVector3(1, 2, 3))};
  s->m_vertices[1].m_influences = {Inf(1, EvVector3(0, 5, 0))};
  s->m_vertices[2].m_influences = {Inf(1, EvVector3(0, 0, 5))};
  s->m_sections.push_back({"m", "t", {0, 1, 2}});
  s->m_pMaterialLibrary = new EV_MaterialLib();
  return s;
}

class SkinInstanceTest : public ActorEngineTest {
 protected:
  void SetUp() override {
    ActorEngineTest::SetUp();
    ::mkdir("m", 0755);
    m_engine->AddSearchPath("m/", EV_DATA_ACTOR);
  }
  // An actor of five frames (body at (f, 0, 0), hand at (f, 0, 10)) wearing
  // the given skins, made through the engine.
  EV_ActorInstance* Make(std::vector<EV_ObjectData*> skins, float alpha = 1.0f) {
    EV_Actor def;
    FillSimpleActor(def, 5);
    def.m_alpha = alpha;
    def.m_skins = skins;
    WriteBytes("m/a.koa", ActorFileBytes(def));
    EV_ActorInstance* inst = CreateActor("a");
    EXPECT_NE(inst, nullptr);
    if (inst) {
      EXPECT_TRUE(inst->Create(nullptr, nullptr));
    }
    return inst;
  }
  static EV_SkinInstance* Skin(EV_ActorInstance* inst, size_t i) {
    return dynamic_cast<EV_SkinInstance*>(inst->GetSkins().at(i));
  }
};

void ExpectAt(const SkinVertex& v, float x, float y, float z, const char* what) {
  EXPECT_NEAR(v.position.x, x, 1e-4f) << what;
  EXPECT_NEAR(v.position.y, y, 1e-4f) << what;
  EXPECT_NEAR(v.position.z, z, 1e-4f) << what;
}

TEST_F(SkinInstanceTest, AnActorsSkinsAreBoundAndFollowTheBonesFrameByFrame) {
  EV_ActorInstance* inst = Make({HandSkin(false)});
  ASSERT_NE(inst, nullptr);
  ASSERT_EQ(inst->GetSkins().size(), 1u);
  EV_SkinInstance* s = Skin(inst, 0);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->GetVertices().size(), 3u);
  EXPECT_EQ(s->GetOwner(), inst);
  for (int f : {3, 1, 4}) {
    inst->EvaluateFrame(static_cast<float>(f));
    ExpectAt(s->GetVertices()[0], 1.0f + f, 2, 13, "on the hand");
    ExpectAt(s->GetVertices()[1], static_cast<float>(f), 5, 0, "on the body");
  }
  m_engine->DestroyInstance(inst);
}

TEST_F(SkinInstanceTest, AHiddenSkinIsDeformedOnceWhenBoundAndNotAfter) {
  EV_ActorInstance* inst = Make({HandSkin(true)});
  ASSERT_NE(inst, nullptr);
  EV_SkinInstance* s = Skin(inst, 0);
  ASSERT_NE(s, nullptr);
  ExpectAt(s->GetVertices()[0], 1, 2, 13, "frame 0 at bind");
  inst->EvaluateFrame(3.0f);
  ExpectAt(s->GetVertices()[0], 1, 2, 13, "still frame 0");
  m_engine->DestroyInstance(inst);
}

TEST_F(SkinInstanceTest, TheAlphaIsTheDefinitionsTimesTheOwnersTimesTheFrames) {
  EV_VaSkin* va = new EV_VaSkin();
  va->m_baseVertices.resize(1);
  va->m_pMaterialLibrary = new EV_MaterialLib();
  for (float a : {0.5f, 0.25f, 1.0f, 1.0f, 1.0f}) {
    VaFrame f;
    f.m_positions.push_back({0, 0, 0});
    f.m_alpha = a;
    va->m_frames.push_back(f);
  }
  EV_ActorInstance* inst = Make({va}, 0.8f);
  ASSERT_NE(inst, nullptr);
  inst->SetAlpha(0.5f);
  EV_SkinInstance* s = Skin(inst, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_FLOAT_EQ(s->GetAlpha(), 0.8f * 0.5f * 1.0f) << "no frame deformed yet";
  inst->EvaluateFrame(1.0f);
  EXPECT_FLOAT_EQ(s->GetAlpha(), 0.8f * 0.5f * 0.25f);
  m_engine->DestroyInstance(inst);
}

TEST_F(SkinInstanceTest, VerticesAreWrittenInEachLayoutWithTheSecondSetFromTheNormal) {
  EV_VaSkin skin;
  skin.m_pMaterialLibrary = new EV_MaterialLib();
  SkinVertex v;
  v.position.Set(1, 2, 3);
  v.normal.Set(4, 5, 6);
  v.u = 7;
  v.v = 8;
  skin.m_baseVertices = {v, v};
  skin.m_colours = {0x11223344u, 0x55667788u};
  EV_SkinInstance plain;
  EV_VaSkin noColours;
  noColours.m_baseVertices = {v};
  plain.m_pData = &noColours;
  plain.Attach();
  plain.Bind(nullptr, nullptr);
  EV_SkinInstance coloured;
  coloured.m_pData = &skin;
  coloured.Attach();
  coloured.Bind(nullptr, nullptr);
  struct Case {
    EV_SkinInstance* inst;
    int layout;
    int stride;
    std::vector<float> second;  // empty when there is no second set
  } cases[] = {
      {&plain, 0, 32, {}},          {&plain, 1, 40, {4, 5}},     {&plain, 2, 40, {5, 6}},
      {&plain, 3, 40, {6, 4}},      {&coloured, 0, 36, {}},      {&coloured, 2, 44, {5, 6}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.inst->GetStride(c.layout), c.stride) << c.layout;
    const size_t n = c.inst->GetVertices().size();
    std::vector<uint8_t> buffer(n * c.stride, 0xEE);
    c.inst->FillVertices(buffer.data(), c.layout);
    // The last vertex: position, normal, [colour], u, v, [second set].
    const uint8_t* p = buffer.data() + (n - 1) * c.stride;
    float f[6];
    std::memcpy(f, p, 24);
    EXPECT_EQ(f[0], 1);
    EXPECT_EQ(f[5], 6);
    size_t at = 24;
    if (c.inst == &coloured) {
      uint32_t colour;
      std::memcpy(&colour, p + at, 4);
      EXPECT_EQ(colour, 0x55667788u) << "vertex 1's colour";
      at += 4;
    }
    float uv[2];
    std::memcpy(uv, p + at, 8);
    EXPECT_EQ(uv[0], 7);
    EXPECT_EQ(uv[1], 8);
    at += 8;
    if (!c.second.empty()) {
      std::memcpy(uv, p + at, 8);
      EXPECT_EQ(uv[0], c.second[0]) << "layout " << c.layout;
      EXPECT_EQ(uv[1], c.second[1]) << "layout " << c.layout;
      at += 8;
    }
    EXPECT_EQ(at, static_cast<size_t>(c.stride));
  }
  EXPECT_FALSE(coloured.SetVertexColours(nullptr, 0)) << "the skin has colours of its own";
  std::vector<uint32_t> owners = {1, 2, 3};
  EXPECT_TRUE(plain.SetVertexColours(&owners, 2));
  std::vector<uint8_t> one(36);
  plain.FillVertices(one.data(), 0);
  uint32_t colour;
  std::memcpy(&colour, one.data() + 24, 4);
  EXPECT_EQ(colour, 3u) << "entry first + 0";
  plain.Detach();
  coloured.Detach();
}

TEST_F(SkinInstanceTest, ARayMeetsAFrontFaceAndABackFaceOnlyWhenTwoSided) {
  EV_VaSkin skin;
  skin.m_pMaterialLibrary = new EV_MaterialLib();
  SkinVertex a{}, b{}, c{};
  a.position.Set(0, 0, 0);
  b.position.Set(10, 0, 0);
  c.position.Set(0, 10, 0);  // front faces +z
  skin.m_baseVertices = {a, b, c};
  skin.m_sections.push_back({"m", "t", {0, 1, 2}});
  EV_SkinInstance inst;
  inst.m_pData = &skin;
  inst.Attach();
  inst.Bind(nullptr, nullptr);
  float t = -1;
  EvVector3 n(0, 0, 0);
  ASSERT_TRUE(EvMesh_RayIntersect(inst, EvVector3(2, 2, 5), EvVector3(0, 0, -1), &t, false, &n));
  EXPECT_NEAR(t, 5.0f, 1e-4f);
  EXPECT_FLOAT_EQ(n.z, 100.0f) << "(B - A) x (C - A), not normalised";
  EXPECT_FALSE(EvMesh_RayIntersect(inst, EvVector3(2, 2, -5), EvVector3(0, 0, 1), &t, false, &n));
  ASSERT_TRUE(EvMesh_RayIntersect(inst, EvVector3(2, 2, -5), EvVector3(0, 0, 1), &t, true, &n));
  EXPECT_NEAR(t, 5.0f, 1e-4f);
  EXPECT_FLOAT_EQ(n.z, 100.0f) << "the front winding's normal";
  EXPECT_FALSE(EvMesh_RayIntersect(inst, EvVector3(20, 20, 5), EvVector3(0, 0, -1), &t, true, &n));
  EvBox box(0, 0, 0, 0, 0, 0);
  inst.ExtendBox(box);
  EXPECT_EQ(box.max.x, 10);
  EXPECT_EQ(box.max.y, 10);
  inst.Detach();
}

// A standard material "m" whose opacity runs from 0 at frame 0 to 1 at
// frame `last`, on the owner's frame or on its own clock.
EV_MtlStandard* FadeMaterial(bool frameDriven, uint32_t last) {
  EV_MtlStandard* m = new EV_MtlStandard();
  m->m_materialName = "m";
  m->m_bFrameDriven = frameDriven;
  SMtlStandardKey a, b;
  a.colours.opacity = 0.0f;
  b.colours.opacity = 1.0f;
  m->m_track.m_keys = {{0, a}, {last, b}};
  return m;
}

float Opacity(EV_SkinInstance* s) {
  EV_MtlInstStandard* m = dynamic_cast<EV_MtlInstStandard*>(s->GetMaterials()->GetAt(0));
  return m ? m->m_value.colours.opacity : -1.0f;
}

TEST_F(SkinInstanceTest, ABoundSkinDrawsThroughItsLibrarysMaterialsWhichFollowTheOwnersFrame) {
  EV_SkelSkin* skin = HandSkin(false);
  ASSERT_TRUE(skin->m_pMaterialLibrary->Add(FadeMaterial(true, 4)));
  EV_ActorInstance* inst = Make({skin});
  ASSERT_NE(inst, nullptr);
  EV_SkinInstance* s = Skin(inst, 0);
  ASSERT_NE(s->GetMaterials(), nullptr);
  ASSERT_EQ(s->GetMaterials()->m_instances.size(), 1u);
  // The actor read from its file wears its own copy of the skin.
  EV_Skin* worn = s->GetSkin();
  ASSERT_NE(worn, nullptr);
  EXPECT_EQ(s->GetMaterials()->GetAt(0)->GetSection(), &worn->m_sections[0]);
  EXPECT_TRUE(s->WantsNormals());  // the library has content
  for (int f : {2, 1, 3}) {
    inst->EvaluateFrame(static_cast<float>(f));
    EXPECT_FLOAT_EQ(Opacity(s), f / 4.0f) << f;
  }
  EV_Material* material = worn->m_pMaterialLibrary->m_materials[0];
  EXPECT_EQ(material->m_instances.size(), 1u);
  m_engine->DestroyInstance(inst);
  EXPECT_TRUE(material->m_instances.empty());
}

TEST_F(SkinInstanceTest, AHiddenSkinsMaterialsKeepTheirValueWhileAShownSkinsRunOnTheirOwnClock) {
  EV_SkelSkin* hidden = HandSkin(true);
  ASSERT_TRUE(hidden->m_pMaterialLibrary->Add(FadeMaterial(true, 4)));
  EV_SkelSkin* shown = HandSkin(false);
  ASSERT_TRUE(shown->m_pMaterialLibrary->Add(FadeMaterial(false, 30)));
  EV_ActorInstance* inst = Make({hidden, shown});
  ASSERT_NE(inst, nullptr);
  inst->EvaluateFrame(2.0f);
  EXPECT_FLOAT_EQ(Opacity(Skin(inst, 0)), 1.0f) << "the default key stays, not frame 2's 0.5";
  inst->Update(500);  // frame (500 / 33) mod 30 = 15 of the own clock
  EXPECT_FLOAT_EQ(Opacity(Skin(inst, 1)), 15.0f / 30.0f);
  m_engine->DestroyInstance(inst);
}

TEST_F(SkinInstanceTest, SetMaterialLibSwapsInAPooledLibraryAndKeepsTheCurrentOneForAnUnknownName) {
  ::mkdir("m", 0755);
  m_engine->AddSearchPath("m/", EV_DATA_MATERIAL_LIB);
  {
    EV_MaterialLib pool;
    EV_MtlBlend* b = new EV_MtlBlend();
    b->m_materialName = "m";
    ASSERT_TRUE(pool.Add(b));
    const ObjBytes bytes = ObjectBytes(pool);
    ASSERT_FALSE(bytes.empty());
    WriteBytes("m/gold.kom", Bytes(bytes.begin(), bytes.end()));
  }
  EV_SkelSkin* skin = HandSkin(false);
  ASSERT_TRUE(skin->m_pMaterialLibrary->Add(FadeMaterial(true, 4)));
  EV_ActorInstance* inst = Make({skin});
  ASSERT_NE(inst, nullptr);
  EV_SkinInstance* s = Skin(inst, 0);
  EV_MtlLibInstance* own = s->GetMaterials();
  EXPECT_FALSE(s->SetMaterialLib("silver"));
  EXPECT_EQ(s->GetMaterials(), own);
  ASSERT_TRUE(s->SetMaterialLib("gold"));
  ASSERT_NE(s->GetMaterials(), nullptr);
  EXPECT_NE(dynamic_cast<EV_MtlInstBlend*>(s->GetMaterials()->GetAt(0)), nullptr);
  EXPECT_TRUE(s->GetSkin()->m_pMaterialLibrary->m_materials[0]->m_instances.empty()) << "the old instances went back";
  EV_ObjectData* gold = s->GetMaterials()->GetData();
  ASSERT_NE(gold, nullptr);
  EXPECT_EQ(gold->m_refCount, 1);
  m_engine->DestroyInstance(inst);
  EXPECT_EQ(gold->m_refCount, 0) << "the pooled library's reference is given back";
}

TEST_F(SkinInstanceTest, APooledSkinLetsGoOfTheBonesOfTheDefinitionItLinkedToWhenThatIsDeleted) {
  m_engine->AddSearchPath("m/", EV_DATA_SKIN);
  {
    std::unique_ptr<EV_SkelSkin> arm(HandSkin(false));
    const ObjBytes bytes = ObjectBytes(*arm);
    WriteBytes("m/arm.kos", Bytes(bytes.begin(), bytes.end()));
  }
  EV_ActorInstance* first = Make({});
  ASSERT_NE(first, nullptr);
  EV_Actor other;
  FillSimpleActor(other, 3);
  WriteBytes("m/b.koa", ActorFileBytes(other));
  EV_ActorInstance* second = CreateActor("b");
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(second->Create(nullptr, nullptr));
  ASSERT_TRUE(first->AddSkin("arm"));
  ASSERT_TRUE(second->AddSkin("arm"));  // one skin, linked to the first definition
  EV_SkelSkin* pooled = dynamic_cast<EV_SkelSkin*>(Skin(second, 0)->GetSkin());
  ASSERT_NE(pooled, nullptr);
  ASSERT_EQ(pooled->m_pLinkedActor, first->GetActor());

  // The first definition goes (its last instance, then the cache); the
  // skin stays, held by the second instance.
  m_engine->DestroyInstance(first);
  m_engine->FlushCache();
  ASSERT_EQ(m_engine->FindLoaded("a.koa"), nullptr);
  ASSERT_NE(m_engine->FindLoaded("arm.kos"), nullptr);
  EXPECT_EQ(pooled->m_pLinkedActor, nullptr);
  for (const SkelVertex& v : pooled->m_vertices)
    for (const BoneInfluence& b : v.m_influences) EXPECT_EQ(b.m_pBone, nullptr);
  // The second instance's update deforms nothing: its vertices stay as the
  // last deform left them.
  const std::vector<SkinVertex> before = Skin(second, 0)->GetVertices();
  second->EvaluateFrame(2.0f);
  m_engine->Tick(40);
  const std::vector<SkinVertex>& after = Skin(second, 0)->GetVertices();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i)
    EXPECT_EQ(std::memcmp(&after[i], &before[i], sizeof(SkinVertex)), 0) << "vertex " << i;

  // The definition read again links the skin anew.
  m_lines.clear();
  EV_ActorInstance* again = CreateActor("a");
  ASSERT_NE(again, nullptr);
  ASSERT_TRUE(again->Create(nullptr, nullptr));
  ASSERT_TRUE(again->AddSkin("arm"));
  EXPECT_EQ(CountLines("multi link"), 0) << AllLines();
  EXPECT_EQ(pooled->m_pLinkedActor, again->GetActor());
  again->EvaluateFrame(3.0f);
  ExpectAt(Skin(again, 0)->GetVertices()[0], 4, 2, 13, "on the new definition's hand");
  m_engine->DestroyInstance(again);
  m_engine->DestroyInstance(second);
}

TEST_F(SkinInstanceTest, APooledSkinFreedBeforeTheDefinitionItLinkedToIsForgottenByIt) {
  m_engine->AddSearchPath("m/", EV_DATA_SKIN);
  {
    std::unique_ptr<EV_SkelSkin> arm(HandSkin(false));
    const ObjBytes bytes = ObjectBytes(*arm);
    WriteBytes("m/arm.kos", Bytes(bytes.begin(), bytes.end()));
  }
  EV_ActorInstance* inst = Make({});
  ASSERT_NE(inst, nullptr);
  ASSERT_TRUE(inst->AddSkin("arm"));
  inst->EvaluateFrame(1.0f);
  ExpectAt(Skin(inst, 0)->GetVertices()[0], 2, 2, 13, "on the hand");
  // The skin goes first (its instance, then the cache); the definition,
  // still in use, must not keep it among the skins it lets go of later.
  ASSERT_TRUE(inst->RemoveSkin("arm"));
  m_engine->FlushCache();
  ASSERT_EQ(m_engine->FindLoaded("arm.kos"), nullptr);
  ASSERT_NE(m_engine->FindLoaded("a.koa"), nullptr);
  m_engine->Tick(40);
  // Read again, the skin links to the same definition afresh.
  m_lines.clear();
  ASSERT_TRUE(inst->AddSkin("arm"));
  EXPECT_EQ(CountLines("multi link"), 0) << AllLines();
  inst->EvaluateFrame(3.0f);
  ExpectAt(Skin(inst, 0)->GetVertices()[0], 4, 2, 13, "on the hand again");
  m_engine->DestroyInstance(inst);
  m_engine->FlushCache();
  EXPECT_EQ(m_engine->FindLoaded("a.koa"), nullptr);
}

TEST(SkinInstanceIndices, TheLargestIndexIsFoundWhereverItSitsAndWhateverTheCount) {
  // Counts around the groups of eight, the largest at each place, and
  // values on both sides of the sign bit of a 16-bit lane.
  for (size_t count : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(9), size_t(16), size_t(23), size_t(61)})
    for (uint16_t top : {uint16_t(1), uint16_t(0x7FFF), uint16_t(0x8000), uint16_t(0xFFFF)})
      for (size_t at = 0; at < count; ++at) {
        std::vector<uint16_t> indices(count);
        for (size_t i = 0; i < count; ++i) indices[i] = uint16_t((i * 7) % (top > 1 ? top : 1));
        indices[at] = top;
        uint16_t want = 0;
        for (uint16_t i : indices) want = i > want ? i : want;
        EXPECT_EQ(EV_SkinInstance::MaxIndex(indices.data(), count), want) << count << " " << top << " " << at;
        // The copy that bounds them as it goes: the same largest, every
        // index in its place, nothing written past the last.
        std::vector<uint16_t> copy(count + 1, 0xABCD);
        EXPECT_EQ(EV_SkinInstance::CopyIndices(copy.data(), indices.data(), count), want)
            << count << " " << top << " " << at;
        EXPECT_TRUE(std::equal(indices.begin(), indices.end(), copy.begin())) << count << " " << top << " " << at;
        EXPECT_EQ(copy[count], 0xABCD) << count;
      }
  EXPECT_EQ(EV_SkinInstance::MaxIndex(nullptr, 0), 0u);
  EXPECT_EQ(EV_SkinInstance::CopyIndices(nullptr, nullptr, 0), 0u);
}

}  // namespace
