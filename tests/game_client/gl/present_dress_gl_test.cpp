// A dressed creature drawn on the Direct3D 8 device's gl back end (EGL
// surfaceless): its model is built from its row, whose body skin is a quad
// of one colour; a helmet whose descriptor hangs an effect quad at "root"
// scaled by 1.5 and an armour whose descriptor names another body skin are
// then worn through Equip. Every expected colour comes from the quads'
// sizes in model units and the projection that scales x and y by a tenth:
// the helmet's colour reaches past its own half size only by its scale, the
// armour's colour shows where the row's body colour was, and the background
// stays beyond the body.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "actor/actor_sys.h"
#include "actor/ev_actor.h"
#include "actor/ev_actor_instance.h"
#include "actor/ev_material.h"
#include "actor/ev_skin.h"
#include "base/data/ev_archive.h"
#include "dx8_test_support.h"
#include "graph/evg_image.h"
#include "present/present.h"
#include "present/present_creature.h"
#include "present/present_scene.h"
#include "sdk/actor/actor_test_support.h"
#include "sdk/actor/gl/actor_gl_support.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_test_system.h"

namespace present_dress_gl_test {

namespace {

constexpr int kWidth = 160, kHeight = 120;
constexpr DWORD kBackground = 0xFF2060A0u;
// The row's body skin, the armour's and the helmet effect's colours.
const uint8_t kRowBody[3] = {220, 100, 20};
const uint8_t kArmour[3] = {40, 200, 60};
const uint8_t kHelmet[3] = {230, 230, 40};
// Half sizes in model units: the body quad, and the helmet quad before its
// descriptor's scale.
constexpr float kBodyHalf = 4.0f;
constexpr float kHelmetHalf = 1.6f;
constexpr float kHelmetScale = 1.5f;

int Channel(DWORD c, int shift) { return int((c >> shift) & 0xFF); }

// A quad of half size `half` facing -z at depth `z`, textured with `texture`,
// unlit and two-sided.
EV_VaSkin* Quad(const char* name, float half, float z, const std::string& texture) {
  EV_VaSkin* skin = new EV_VaSkin();
  skin->m_skinName = name;
  const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (const auto& c : corner)
    skin->m_baseVertices.push_back(
        {EvVector3(half * c[0], half * c[1], z), EvVector3(0, 0, -1), (c[0] + 1) / 2, (1 - c[1]) / 2});
  skin->m_sections.push_back({"m", texture, {0, 1, 2, 0, 2, 3}});
  skin->m_pMaterialLibrary = new EV_MaterialLib();
  EV_MtlStandard* m = new EV_MtlStandard();
  m->m_materialName = "m";
  m->m_baseTexture = texture;
  m->m_bTwoSided = true;
  skin->m_pMaterialLibrary->Add(m);
  return skin;
}

void WriteObject(const std::string& path, ev_base::EvObject* object) {
  ev_base::EvMemoryArchive ar;
  ar.BeginWrite(4096);
  ASSERT_TRUE(ar.WriteObject(object, true)) << path;
  actortest::WriteBytes(path, actortest::Bytes(ar.GetBuffer(), ar.GetBuffer() + ar.GetSize()));
}

// A still actor with a lone "root" bone, unlit, holding the skins given.
void WriteActor(const std::string& path, std::initializer_list<EV_VaSkin*> skins) {
  std::unique_ptr<EV_Actor> actor(actortest::NewStillActor(EvVector3(kBodyHalf, kBodyHalf, kBodyHalf)));
  actor->m_lightingMode = 0;
  SPose effect;
  effect.m_name = "effect";
  effect.m_first = 0;
  effect.m_last = 0;
  actor->m_poses.Set("effect", effect);
  for (EV_VaSkin* skin : skins) {
    skin->m_kind = EV_OBJKIND_EMBEDDED;
    actor->m_skins.push_back(skin);
  }
  actor->Build();
  const actortest::Bytes bytes = actortest::ActorFileBytes(*actor);
  actortest::WriteBytes(path, bytes);
}

class PresentDressGlTest : public actorgl::ActorPixelTest {
 protected:
  void SetUp() override {
    Dx8Test::SetUp();
    StartWithTexture("/tmp/present_dress_gl_", kWidth, kHeight, "row_body.bmp", kRowBody);
    if (HasFatalFailure()) return;
    for (const auto& t : {std::make_pair("armour.bmp", kArmour), std::make_pair("helmet.bmp", kHelmet)})
      WriteTexture(t.first, t.second);
    // The body's own skin sits at depth 0, the helmet's nearer the viewer.
    WriteActor(m_dir + "/dress_body.koa", {});
    WriteActor(m_dir + "/helm_fx.koa", {Quad("helm", kHelmetHalf, -1.0f, "helmet.bmp")});
    std::unique_ptr<EV_VaSkin> rowBody(Quad("row_body", kBodyHalf, 0.0f, "row_body.bmp"));
    WriteObject(m_dir + "/row_body.kos", rowBody.get());
    std::unique_ptr<EV_VaSkin> armour(Quad("armour", kBodyHalf, 0.0f, "armour.bmp"));
    WriteObject(m_dir + "/armour_body.kos", armour.get());
    for (int type : {EV_DATA_ACTOR, EV_DATA_SKIN}) m_engine->AddSearchPath((m_dir + "/").c_str(), type);

    previousSystems = CGameSystemMgr::GetCurrent();
    ASSERT_TRUE(items.Start(true));
    ASSERT_NE(GetGameWorld(), nullptr);
    m_user = GetGameWorld()->CreateUser();
    ASSERT_NE(m_user, nullptr);
    m_row.id = 1;
    m_row.dynamic = true;
    m_row.visible = 1.0f;
    m_row.act = "dress_body";
    m_row.bodySkin = "row_body";
    m_user->m_pModel = &m_row;
    m_user->GetData().m_party = 0;
    m_user->GetData().m_sex = 0;
    m_creature.reset(new CPresentCreature());
    m_creature->m_pPresent = &m_present;
    m_creature->m_pScene = &m_scene;
    m_creature->m_pGameCre = m_user;
    m_creature->m_fAlpha = 1.0f;
  }
  void TearDown() override {
    if (m_creature) {
      m_creature->Release();
      m_creature->m_pGameCre = nullptr;
    }
    m_creature.reset();
    if (m_user && GetGameWorld()) GetGameWorld()->DestroyObject(m_user, true);
    items.Stop();
    CGameSystemMgr::SetCurrent(previousSystems);
    ActorPixelTest::TearDown();
  }
  void WriteTexture(const char* name, const uint8_t rgb[3]) {
    EvImage image;
    ASSERT_TRUE(image.Create(4, 4, true));
    for (int i = 0; i < 16; ++i) {
      uint8_t* p = image.GetPixels() + 4 * i;
      p[0] = rgb[0];
      p[1] = rgb[1];
      p[2] = rgb[2];
      p[3] = 255;
    }
    ASSERT_TRUE(image.SaveBmp((m_dir + "/" + name).c_str()));
  }
  // An item of a new template worn in the slot, its first model set `model`.
  void Wear(int slot, const std::string& model) {
    const uint16_t id = m_nextItem++;
    CItemClass& c = items.AddClass(id, 4);
    for (int i = 0; i < 4; ++i) c.m_Models[i] = model;
    CItemInstance* item = items.system->CreateItem(id, 0, 0, 0);
    ASSERT_NE(item, nullptr);
    m_user->GetEquipments()->EquipAt(item, slot, false, 0);
  }
  // The opaque pass, then pass 1, under the identity view and the
  // tenth-scaling projection.
  void DrawFrame() {
    m_creature->m_pGraph->UpdateMatrices();
    for (auto& entry : m_creature->m_mapEffect)
      if (entry.second.pGraph) entry.second.pGraph->UpdateMatrices();
    ASSERT_TRUE(BeginFrame(kBackground));
    m_creature->Render(nullptr, Device(), 2);
    m_creature->Render(nullptr, Device(), 1);
    Device()->EndScene();
  }
  // The pixel under the model point (x, y) of the plane at depth 0.
  DWORD At(float x, float y) {
    const int px = int(std::lround(kWidth / 2.0 + x * 0.1 * kWidth / 2.0));
    const int py = int(std::lround(kHeight / 2.0 - y * 0.1 * kHeight / 2.0));
    return Pixel(UINT(px), UINT(py));
  }
  // Each point's colour: the helmet inside its half size times `helmetScale`
  // (none when 0), else `body` inside the body, else the background.
  void ExpectDressed(const uint8_t body[3], float helmetScale, const char* when) {
    const float points[][2] = {{0, 0}, {2.0f, 0}, {0, 2.0f}, {-2.0f, -2.0f}, {3.25f, 0}, {0, -3.25f}, {5.5f, 0}};
    for (const auto& p : points) {
      const float reach = std::fmax(std::fabs(p[0]), std::fabs(p[1]));
      int expected[3];
      for (int k = 0; k < 3; ++k) {
        if (helmetScale > 0 && reach < kHelmetHalf * helmetScale) expected[k] = kHelmet[k];
        else if (reach < kBodyHalf) expected[k] = body[k];
        else expected[k] = Channel(kBackground, 16 - 8 * k);
      }
      const DWORD got = At(p[0], p[1]);
      char text[160];
      std::snprintf(text, sizeof text, "%s: point (%g, %g) is 0x%08X", when, double(p[0]), double(p[1]),
                    unsigned(got));
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(Channel(got, 16 - 8 * k), expected[k], 3) << text << " channel " << k;
    }
  }

  SItemTestSystem items;
  CGameSystemMgr* previousSystems = nullptr;
  CGameUser* m_user = nullptr;
  SModel m_row;
  CPresent m_present;
  CPresentScene m_scene;
  std::unique_ptr<CPresentCreature> m_creature;
  uint16_t m_nextItem = 700;
};

TEST_F(PresentDressGlTest, AHelmetEffectScaledByOneAndAHalfOverTheArmoursBodySkin) {
  ASSERT_EQ(m_creature->_OnModelChange(), 1);
  ASSERT_NE(m_creature->m_pGraph, nullptr);
  DrawFrame();
  ExpectDressed(kRowBody, 0, "the row's look");

  // Another party's entry first: only the wearer's own is taken.
  Wear(1, "[1;1;other_fx;root;3;0][0;0;helm_fx;root;1.5;1]");
  ASSERT_EQ(m_creature->Equip(1), 1);
  const CPresentCreature::SEffectData helm = m_creature->GetEffect("helm_fx", 0);
  ASSERT_NE(helm.pGraph, nullptr);
  EXPECT_EQ(helm.scheme, "armet");
  Wear(3, "[1;0;row_body][0;0;armour_body]");
  ASSERT_EQ(m_creature->Equip(3), 1);
  EXPECT_EQ(m_creature->m_astrPartSkin[2], "armour_body");
  DrawFrame();
  ExpectDressed(kArmour, kHelmetScale, "dressed");

  // An armour with no entry for the wearer shows the row's body again.
  Wear(3, "[2;1;armour_body]");
  ASSERT_EQ(m_creature->Equip(3), 1);
  DrawFrame();
  ExpectDressed(kRowBody, kHelmetScale, "armour of another party");
}

}  // namespace

}  // namespace present_dress_gl_test
