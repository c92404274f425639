// What an actor instance hands to its skins and materials for drawing, seen
// without a device: the software vertex lighting against colours worked out
// here from the lighting sums, and the emissive add and colour override
// reaching every material instance of every skin.
#include <cmath>
#include <cstdlib>
#include <cstdio>

#include "actor/ev_material.h"
#include "actor/ev_material_instance.h"
#include "actor/ev_skin_instance.h"
#include "actor_test_support.h"
#include "base/math/ev_ligth.h"

using namespace actortest;

namespace {

// A still skin of n vertices along x at z = 0 facing +z, one triangle per
// three, in section "m" of a standard material with the given colours.
EV_VaSkin* Strip(const char* name, int n, const MaterialColours& colours, bool hidden = false) {
  EV_VaSkin* s = new EV_VaSkin();
  s->m_kind = EV_OBJKIND_EMBEDDED;
  s->m_skinName = name;
  s->m_bHidden = hidden;
  for (int i = 0; i < n; ++i)
    s->m_baseVertices.push_back({EvVector3(float(i), float(i % 2), 0), EvVector3(0, 0, 1), 0, 0});
  std::vector<uint16_t> idx;
  for (int i = 0; i + 2 < n; i += 3) idx.insert(idx.end(), {uint16_t(i), uint16_t(i + 1), uint16_t(i + 2)});
  s->m_sections.push_back({"m", "", idx});
  s->m_sections.push_back({"m2", "", idx});
  s->m_pMaterialLibrary = new EV_MaterialLib();
  EV_MtlStandard* m = new EV_MtlStandard();
  m->m_materialName = "m";
  m->m_defaultKey.colours = colours;
  s->m_pMaterialLibrary->Add(m);
  EV_MtlStandard* m2 = new EV_MtlStandard();
  m2->m_materialName = "m2";
  s->m_pMaterialLibrary->Add(m2);
  return s;
}

// The lighting sums done by hand: ambient light x material ambient, plus
// each light's colour x diffuse x its factor, plus emissive; a channel is
// value x 255 truncated and kept within 0..255.
uint32_t Expected(const MaterialColours& c, const EvVector3& ambient, const float light[3], float factor) {
  auto channel = [](float v) {
    int i = int(v * 255.0f);
    return uint32_t(i < 0 ? 0 : i > 255 ? 255 : i);
  };
  const float amb[3] = {ambient.x, ambient.y, ambient.z};
  uint32_t out = channel(c.diffuse[3]) << 24;
  for (int k = 0; k < 3; ++k)
    out |= channel(amb[k] * c.ambient[k] + light[k] * c.diffuse[k] * factor + c.emissive[k]) << (16 - 8 * k);
  return out;
}

class ActorRenderTest : public ActorEngineTest {
 protected:
  void TearDown() override {
    for (EV_ActorInstance* inst : m_made) m_engine->DestroyInstance(inst);
    for (EV_Actor* def : m_defs) delete def;
    ActorEngineTest::TearDown();
  }
  EV_ActorInstance* Make(std::vector<EV_ObjectData*> skins, uint32_t lightingMode = 1) {
    EV_Actor* def = new EV_Actor();
    def->m_kind = EV_OBJKIND_OWNED;
    FillSimpleActor(*def, 1);
    def->m_lightingMode = lightingMode;
    def->m_skins = skins;
    m_defs.push_back(def);
    EV_ActorInstance* inst = static_cast<EV_ActorInstance*>(m_engine->CreateInstanceFromData(EV_DATA_ACTOR, def));
    EXPECT_TRUE(inst->Create(nullptr, nullptr));
    m_made.push_back(inst);
    return inst;
  }
  std::vector<EV_Actor*> m_defs;
  std::vector<EV_ActorInstance*> m_made;
};

TEST_F(ActorRenderTest, AnUnlitDefinitionEmptiesTheColoursAndAnswersFalse) {
  MaterialColours c;
  EV_ActorInstance* inst = Make({Strip("a", 3, c)}, 0);
  std::vector<uint32_t> out = {1, 2, 3};
  EvMatrix43 id;
  id.SetIdentity();
  EXPECT_FALSE(inst->LightVertices(id, out, EvVector3(1, 1, 1), nullptr));
  EXPECT_TRUE(out.empty());
}

TEST_F(ActorRenderTest, LightVerticesGivesOneLitColourPerVertexOfTheShownSkins) {
  MaterialColours c;
  for (int k = 0; k < 3; ++k) {
    c.ambient[k] = 0.5f;
    c.diffuse[k] = 0.8f;
  }
  c.diffuse[1] = 0.4f;
  c.emissive[0] = 0.1f;
  c.emissive[1] = c.emissive[2] = 0;
  MaterialColours plain;  // the second skin's first material: white, no emissive
  plain.emissive[0] = plain.emissive[1] = plain.emissive[2] = 0;
  EV_ActorInstance* inst = Make({Strip("a", 3, c), Strip("hidden", 6, c, true), Strip("b", 6, plain)});
  const EvVector3 ambient(0.2f, 0.3f, 0.4f);
  const float colour[3] = {0.5f, 0.25f, 1.0f};
  EvLightRecord light = EvLightRecord();
  light.type = EV_LIGHT_DIRECTIONAL;
  for (int k = 0; k < 3; ++k) light.color[k] = colour[k];

  // Turned a quarter about x, the normal (0, 0, 1) becomes (0, -1, 0).
  EvMatrix43 turned;
  turned.SetIdentity();
  turned.row[1].Set(0, 0, 1);
  turned.row[2].Set(0, -1, 0);
  EvMatrix43 id;
  id.SetIdentity();
  struct Case {
    const char* what;
    const EvMatrix43* matrix;
    EvVector3 direction;
    float factor;  // the light's share on the placed normal
  } cases[] = {
      {"straight down on an unturned skin", &id, EvVector3(0, 0, -1), 1.0f},
      {"down on a turned skin: grazing", &turned, EvVector3(0, 0, -1), 0.0f},
      {"along +y on a turned skin", &turned, EvVector3(0, 1, 0), 1.0f},
      {"at a slant", &id, EvVector3(0, -0.6f, -0.8f), 0.8f},
  };
  for (const Case& k : cases) {
    light.direction = k.direction;
    std::vector<uint32_t> out;
    ASSERT_TRUE(inst->LightVertices(*k.matrix, out, ambient, &light)) << k.what;
    ASSERT_EQ(out.size(), 3u + 6u) << k.what << ": the hidden skin gives none";
    for (size_t i = 0; i < out.size(); ++i) {
      const uint32_t want = Expected(i < 3 ? c : plain, ambient, colour, k.factor);
      char text[96];
      std::snprintf(text, sizeof text, "%s, vertex %zu: got %08X want %08X", k.what, i, out[i], want);
      EXPECT_EQ(out[i], want) << text;
    }
  }
}

TEST_F(ActorRenderTest, APointLightSeesTheVerticesWhereTheMatrixPutsThem) {
  MaterialColours c;
  c.emissive[0] = c.emissive[1] = c.emissive[2] = 0;
  EV_ActorInstance* inst = Make({Strip("a", 3, c)});
  EvLightRecord light = EvLightRecord();
  light.type = EV_LIGHT_POINT;
  light.color[0] = light.color[1] = light.color[2] = 1.0f;
  light.position.Set(0, 0, 5);
  light.range = 100;
  light.attenuation0 = 1;
  light.attenuation1 = 0.1f;
  EvMatrix43 lowered;
  lowered.SetIdentity();
  lowered.row[3].Set(0, 0, -5);
  std::vector<uint32_t> out;
  ASSERT_TRUE(inst->LightVertices(lowered, out, EvVector3(0, 0, 0), &light));
  ASSERT_EQ(out.size(), 3u);
  const float none[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    // Vertex i sits at (i, i mod 2, -5) once lowered.
    const EvVector3 p(float(i), float(i % 2), -5);
    const EvVector3 to(-p.x, -p.y, 5 - p.z);
    const float d = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
    const float factor = (to.z / d) / (1 + 0.1f * d);
    const float lit[3] = {factor, factor, factor};
    const uint32_t want = Expected(c, EvVector3(0, 0, 0), lit, 1.0f);
    // The light's direction is normalised by the lighting itself: a last
    // bit may differ, so each channel may be one off.
    for (int shift = 0; shift < 32; shift += 8)
      EXPECT_LE(std::abs(int((out[i] >> shift) & 0xFF) - int((want >> shift) & 0xFF)), 1) << "vertex " << i;
    EXPECT_NE(out[i], Expected(c, EvVector3(0, 0, 0), none, 1.0f)) << "lit at all";
  }
}

TEST_F(ActorRenderTest, EmissiveAddAndColourOverrideReachEveryMaterialOfEverySkin) {
  MaterialColours c;
  EV_ActorInstance* inst = Make({Strip("a", 3, c), Strip("b", 3, c), Strip("hidden", 3, c, true)});
  std::vector<EV_MtlInstance*> all;
  for (EV_ObjectInst* o : inst->GetSkins()) {
    EV_SkinInstance* s = dynamic_cast<EV_SkinInstance*>(o);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->GetMaterials(), nullptr);
    for (EV_MtlInstance* m : s->GetMaterials()->m_instances) all.push_back(m);
  }
  ASSERT_EQ(all.size(), 6u);
  inst->SetEmissiveAdd(0.25f, 0.5f, 1.0f);
  inst->SetColorOverride(true, 0.1f, 0.2f, 0.3f);
  for (EV_MtlInstance* m : all) {
    EXPECT_FLOAT_EQ(m->m_emissiveAdd[0], 0.25f);
    EXPECT_FLOAT_EQ(m->m_emissiveAdd[1], 0.5f);
    EXPECT_FLOAT_EQ(m->m_emissiveAdd[2], 1.0f);
    EXPECT_FLOAT_EQ(m->m_emissiveAdd[3], 0.0f);
    EXPECT_TRUE(m->m_bColorOverride);
    EXPECT_FLOAT_EQ(m->m_overrideColour[0], 0.1f);
    EXPECT_FLOAT_EQ(m->m_overrideColour[1], 0.2f);
    EXPECT_FLOAT_EQ(m->m_overrideColour[2], 0.3f);
    EXPECT_FLOAT_EQ(m->m_overrideColour[3], 1.0f);
  }
  inst->SetColorOverride(false, 0, 0, 0);
  for (EV_MtlInstance* m : all) EXPECT_FALSE(m->m_bColorOverride);
}

TEST_F(ActorRenderTest, TheFrameDecodersOfVertexAnimatedSkins) {
  const int16_t position[3] = {150, -250, 1};
  const EvVector3 p = EV_SkinInstance::DecodePosition(position);
  EXPECT_FLOAT_EQ(p.x, 1.5f);
  EXPECT_FLOAT_EQ(p.y, -2.5f);
  EXPECT_FLOAT_EQ(p.z, 0.01f);
  // x = 500, y = -1 (eleven bits all set), z = -250 (ten bits, 1024 - 250).
  const uint32_t packed = 500u | (0x7FFu << 11) | (uint32_t(1024 - 250) << 22);
  const EvVector3 n = EV_SkinInstance::DecodeNormal(packed);
  EXPECT_FLOAT_EQ(n.x, 0.5f);
  EXPECT_FLOAT_EQ(n.y, -0.001f);
  EXPECT_FLOAT_EQ(n.z, -0.5f);
  const uint8_t uv[2] = {255, 51};
  float u = -1, v = -1;
  EV_SkinInstance::DecodeTexCoord(uv, u, v);
  EXPECT_FLOAT_EQ(u, 1.0f);
  EXPECT_FLOAT_EQ(v, 0.8f);
  EvBox box(1, 2, 3, 4, 5, 6);
  EV_SkinInstance::ClearBox(box);
  EXPECT_EQ(box.min.x + box.min.y + box.min.z + box.max.x + box.max.y + box.max.z, 0.0f);
}

}  // namespace
