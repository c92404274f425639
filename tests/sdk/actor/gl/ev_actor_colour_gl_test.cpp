// A lit actor whose vertices carry colours given at creation, drawn through
// the Direct3D 8 device on the gl back end (EGL surfaceless): the colours
// light the material as its emissive part, on top of the material's ambient
// share of the device's ambient, and without them only that share is left.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "actor/actor_sys.h"
#include "actor/ev_actor.h"
#include "actor/ev_actor_instance.h"
#include "actor/ev_material.h"
#include "actor/ev_skin.h"
#include "actor/ev_skin_instance.h"
#include "base/data/ev_ini.h"
#include "dx8_test_support.h"
#include "graph/evg_image.h"

using namespace dx8test;

namespace {

const int kWidth = 160, kHeight = 120;
const DWORD kBackground = 0xFF000000u;

int Channel(DWORD c, int shift) { return int((c >> shift) & 0xFF); }

// x and y scaled by a tenth, so the quad of half size 1 covers the middle
// tenth of the target; the view is the identity.
EvMatrix4 Projection() {
  EvMatrix4 p;
  p.SetIdentity();
  p.m[0] = 0.1f;
  p.m[5] = 0.1f;
  p.m[10] = 0.01f;
  p.m[14] = 0.5f;
  return p;
}

class ActorColourGlTest : public Dx8Test {
 protected:
  ActorColourGlTest() : Dx8Test("gl") {}
  void SetUp() override {
    Dx8Test::SetUp();
    m_dir = "/tmp/ev_actor_colour_gl_" + std::to_string(getpid());
    ASSERT_EQ(mkdir(m_dir.c_str(), 0700), 0);
    ASSERT_TRUE(Start("[graph.texture.path]\ndir=\"" + m_dir + "\"\n", kWidth, kHeight));
    EvImage image;
    ASSERT_TRUE(image.Create(4, 4, true));
    for (int i = 0; i < 16; ++i) {
      uint8_t* p = image.GetPixels() + 4 * i;
      p[0] = p[1] = p[2] = p[3] = 255;
    }
    ASSERT_TRUE(image.SaveBmp((m_dir + "/white.bmp").c_str()));
    m_engine = new EvEngineActor();
    ev_base::EvIni ini;
    ASSERT_TRUE(m_engine->Init(ini));
  }
  void TearDown() override {
    for (EV_ActorInstance* inst : m_made) m_engine->DestroyInstance(inst);
    if (m_engine) {
      m_engine->Shutdown();
      delete m_engine;
    }
    for (EV_Actor* def : m_defs) delete def;
    Dx8Test::TearDown();
    if (std::system(("rm -rf " + m_dir).c_str()) != 0) ADD_FAILURE() << "cannot remove " << m_dir;
  }
  // A lit, still quad of half size 1 facing +z, white-textured, two-sided;
  // its material reflects half of the ambient light and nothing else.
  EV_ActorInstance* Make(const std::vector<uint32_t>* colours) {
    EV_Actor* def = new EV_Actor();
    m_defs.push_back(def);
    def->m_kind = EV_OBJKIND_OWNED;
    def->m_frameCount = 1;
    def->m_lightingMode = 1;
    SBone root;
    root.m_name = "root";
    root.m_parentName = "NULL";
    def->m_bones = {root};
    def->m_frameBoxes.push_back({EvVector3(1, 1, 1), EvVector3(0, 0, 0)});
    EV_VaSkin* skin = new EV_VaSkin();
    skin->m_kind = EV_OBJKIND_EMBEDDED;
    skin->m_skinName = "quad";
    const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corner)
      skin->m_baseVertices.push_back({EvVector3(c[0], c[1], 0), EvVector3(0, 0, 1), (c[0] + 1) / 2, (1 - c[1]) / 2});
    skin->m_sections.push_back({"m", "white.bmp", {0, 1, 2, 0, 2, 3}});
    skin->m_pMaterialLibrary = new EV_MaterialLib();
    EV_MtlStandard* m = new EV_MtlStandard();
    m->m_materialName = "m";
    m->m_baseTexture = "white.bmp";
    m->m_bTwoSided = true;
    MaterialColours& c = m->m_defaultKey.colours;
    for (int k = 0; k < 3; ++k) {
      c.ambient[k] = 0.5f;
      c.diffuse[k] = 0.0f;
      c.emissive[k] = 0.0f;
      c.specular[k] = 0.0f;
    }
    skin->m_pMaterialLibrary->Add(m);
    def->m_skins.push_back(skin);
    def->Build();
    EV_ActorInstance* inst = static_cast<EV_ActorInstance*>(m_engine->CreateInstanceFromData(EV_DATA_ACTOR, def));
    EXPECT_TRUE(inst->Create(Device(), colours));
    inst->UpdateMatrices();
    m_made.push_back(inst);
    return inst;
  }
  // The pixel at the middle of the target after drawing the instance lit by
  // the ambient colour alone.
  DWORD DrawMiddle(EV_ActorInstance* inst, uint32_t ambient) {
    EvMatrix4 id;
    id.SetIdentity();
    Device()->SetTransform(ev_graph::EVGTS_VIEW, id);
    Device()->SetTransform(ev_graph::EVGTS_PROJECTION, Projection());
    EXPECT_TRUE(Device()->Clear(false, true, true, kBackground, 1.0f, 0));
    EXPECT_TRUE(Device()->BeginScene());
    Device()->SetLight(0, nullptr);
    Device()->SetAmbient(ambient);
    inst->Render(Device(), 2);
    inst->Render(Device(), 1);
    Device()->EndScene();
    return Pixel(kWidth / 2, kHeight / 2);
  }

  std::string m_dir;
  EvEngineActor* m_engine = nullptr;
  std::vector<EV_Actor*> m_defs;
  std::vector<EV_ActorInstance*> m_made;
};

TEST_F(ActorColourGlTest, ColouredVerticesShowTheirColourPlusTheMaterialsAmbientShare) {
  const uint32_t ambient = 0xFF604020u;  // red 96, green 64, blue 32
  const int ambientRgb[3] = {0x60, 0x40, 0x20};
  const uint32_t painted = 0xFF305070u;
  const int paintedRgb[3] = {0x30, 0x50, 0x70};
  struct Case {
    const char* what;
    bool coloured;
  } cases[] = {{"with colours", true}, {"without colours", false}};
  for (const Case& c : cases) {
    const std::vector<uint32_t> colours(4, painted);
    EV_ActorInstance* inst = Make(c.coloured ? &colours : nullptr);
    const EV_SkinInstance* skin = dynamic_cast<const EV_SkinInstance*>(inst->GetSkins().at(0));
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->HasStaticBuffers(), true) << c.what;
    const DWORD got = DrawMiddle(inst, ambient);
    for (int k = 0; k < 3; ++k) {
      // emissive (the vertex colour, or the material's 0) + 0.5 x ambient,
      // times the white texel.
      const int want = int(std::lround((c.coloured ? paintedRgb[k] : 0) + 0.5 * ambientRgb[k]));
      EXPECT_NEAR(Channel(got, 16 - 8 * k), want, 3) << c.what << " channel " << k << " pixel " << std::hex << got;
    }
  }
}

}  // namespace
