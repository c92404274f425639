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
#include "actor_gl_support.h"
#include "dx8_test_support.h"
#include "sdk/actor/actor_test_support.h"

using namespace actorgl;
using namespace dx8test;

namespace {

const int kWidth = 160, kHeight = 120;
const DWORD kBackground = 0xFF000000u;

int Channel(DWORD c, int shift) { return int((c >> shift) & 0xFF); }

// The projection scales x and y by a tenth, so the quad of half size 1
// covers the middle tenth of the target.
class ActorColourGlTest : public ActorPixelTest {
 protected:
  void SetUp() override {
    Dx8Test::SetUp();
    const uint8_t white[3] = {255, 255, 255};
    StartWithTexture("/tmp/ev_actor_colour_gl_", kWidth, kHeight, "white.bmp", white);
  }
  void TearDown() override {
    for (EV_ActorInstance* inst : m_made) m_engine->DestroyInstance(inst);
    for (EV_Actor* def : m_defs) delete def;
    ActorPixelTest::TearDown();
  }
  // A lit, still quad of half size 1 facing +z, white-textured, two-sided;
  // its material reflects half of the ambient light and nothing else.
  EV_ActorInstance* Make(const std::vector<uint32_t>* colours) {
    EV_Actor* def = actortest::NewStillActor(EvVector3(1, 1, 1));
    m_defs.push_back(def);
    def->m_lightingMode = 1;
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
    EV_ActorInstance* inst = actortest::InstanceOf(m_engine, def, Device(), colours);
    m_made.push_back(inst);
    return inst;
  }
  // The pixel at the middle of the target after drawing the instance lit by
  // the ambient colour alone.
  DWORD DrawMiddle(EV_ActorInstance* inst, uint32_t ambient) {
    EXPECT_TRUE(BeginFrame(kBackground));
    Device()->SetLight(0, nullptr);
    Device()->SetAmbient(ambient);
    inst->Render(Device(), 2);
    inst->Render(Device(), 1);
    Device()->EndScene();
    return Pixel(kWidth / 2, kHeight / 2);
  }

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
