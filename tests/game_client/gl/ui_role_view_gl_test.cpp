// The figure of a window's model view drawn on the Direct3D 8 device's gl
// back end (EGL surfaceless): a player's actor whose body skin is a wide
// quad of one colour standing across the camera's view, so that every pixel
// of the view shows it. The view is drawn over a depth buffer cleared to the
// nearest value, inside a rectangle smaller than the frame: only a figure
// drawn after its own depth clear and inside its own viewport can show,
// and what the drawing changed on the device is back afterwards. The effect
// list of the figure (ids, removal by id, 0 and tag, the helmet's effect
// that follows the worn helmet) is checked on the same figure.
#include <gtest/gtest.h>

#include <cmath>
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
#include "sdk/actor/actor_test_support.h"
#include "sdk/actor/gl/actor_gl_support.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_item/soul_flash_class.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_npc/npc_tables.h"
#include "scene/tsl_obj.h"
#include "present/present.h"
#include "present/present_scene.h"
#include "present/present_tables.h"
#include "present/present_soulflash.h"
#include "present/present_weapon.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_item/gs_item_clt_ui.h"
#include "gs_item/gs_item_clt_ui_role_view.h"

namespace {

constexpr int kViewWidth = 160, kViewHeight = 120;
constexpr DWORD kBackground = 0xFF2060A0u;
const uint8_t kBody[3] = {220, 100, 20};
const uint8_t kHelmet[3] = {230, 230, 40};
const uint8_t kRide[3] = {40, 200, 60};
const uint8_t kArmour[3] = {200, 40, 200};

int Channel(DWORD c, int shift) { return int((c >> shift) & 0xFF); }

// A square of half size `half` in the plane y = 0 (facing the camera that
// looks along +y), textured, unlit and two-sided.
EV_VaSkin* Wall(const char* name, float half, const std::string& texture, float y = 0.0f) {
  EV_VaSkin* skin = new EV_VaSkin();
  skin->m_skinName = name;
  const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (const auto& c : corner)
    skin->m_baseVertices.push_back(
        {EvVector3(half * c[0], y, half * c[1]), EvVector3(0, -1, 0), (c[0] + 1) / 2, (1 - c[1]) / 2});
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

void WriteActor(const std::string& path, std::initializer_list<EV_VaSkin*> skins) {
  std::unique_ptr<EV_Actor> actor(actortest::NewStillActor(EvVector3(4, 4, 4)));
  actor->m_lightingMode = 0;
  for (const char* name : {"effect", "wait"}) {
    SPose pose;
    pose.m_name = name;
    pose.m_first = 0;
    pose.m_last = 0;
    actor->m_poses.Set(name, pose);
  }
  for (EV_VaSkin* skin : skins) {
    skin->m_kind = EV_OBJKIND_EMBEDDED;
    actor->m_skins.push_back(skin);
  }
  actor->Build();
  actortest::WriteBytes(path, actortest::ActorFileBytes(*actor));
}

class RoleViewGlTest : public actorgl::ActorPixelTest {
 protected:
  void SetUp() override {
    Dx8Test::SetUp();
    StartWithTexture("/tmp/role_view_gl_", kViewWidth, kViewHeight, "role_body.bmp", kBody);
    if (HasFatalFailure()) return;
    WriteTexture("helmet.bmp", kHelmet);
    WriteTexture("ride.bmp", kRide);
    WriteTexture("armour.bmp", kArmour);
    // A tried-on armour's body, a little nearer the camera than the body.
    std::unique_ptr<EV_VaSkin> armour(Wall("armour_skin", 200.0f, "armour.bmp", -1.0f));
    WriteObject(m_dir + "/armour_skin.kos", armour.get());
    // The mount's square stands 5 units nearer the camera than the body.
    WriteActor(m_dir + "/ride_model.koa", {Wall("ride", 10.0f, "ride.bmp", -5.0f)});
    WriteActor(m_dir + "/role_body.koa", {});
    WriteActor(m_dir + "/helm_a.koa", {Wall("helm_a", 1.0f, "helmet.bmp")});
    WriteActor(m_dir + "/helm_b.koa", {Wall("helm_b", 1.0f, "helmet.bmp")});
    std::unique_ptr<EV_VaSkin> body(Wall("role_skin", 200.0f, "role_body.bmp"));
    WriteObject(m_dir + "/role_skin.kos", body.get());
    for (int type : {EV_DATA_ACTOR, EV_DATA_SKIN}) m_engine->AddSearchPath((m_dir + "/").c_str(), type);

    savedModels = g_creTables.pModel;
    savedActors = g_creTables.pActor;
    g_creTables.pModel = new CGameResTableModel();
    static const char kModels[] = "ID,act,bodySkin\n1,role_body,role_skin\n";
    ASSERT_TRUE(g_creTables.pModel->LoadFromMemory("models.csv", kModels, sizeof kModels - 1, false, nullptr, nullptr));
    g_creTables.pActor = new CGameResTableActor();
    static const char kActors[] = "ID,PartyID,ModelID\n1,0,1\n";
    ASSERT_TRUE(g_creTables.pActor->LoadFromMemory("actors.csv", kActors, sizeof kActors - 1, false, nullptr, nullptr));

    previousSystems = CGameSystemMgr::GetCurrent();
    ASSERT_TRUE(items.Start(true));
    m_user = GetGameWorld()->CreateUser();
    ASSERT_NE(m_user, nullptr);
    m_user->GetData().m_party = 0;
    m_user->GetData().m_sex = 0;
    view.reset(new CRoleView("CUiTest", 70.0f, 0.0f, false));
  }
  void TearDown() override {
    view.reset();
    if (m_user && GetGameWorld()) GetGameWorld()->DestroyObject(m_user, true);
    items.Stop();
    CGameSystemMgr::SetCurrent(previousSystems);
    delete g_creTables.pModel;
    delete g_creTables.pActor;
    g_creTables.pModel = savedModels;
    g_creTables.pActor = savedActors;
    ActorPixelTest::TearDown();
  }
  void WriteTexture(const char* name, const uint8_t rgb[3]) {
    EvImage image;
    ASSERT_TRUE(image.Create(4, 4, true));
    for (int i = 0; i < 16; ++i) {
      uint8_t* p = image.GetPixels() + 4 * i;
      p[0] = rgb[0], p[1] = rgb[1], p[2] = rgb[2], p[3] = 255;
    }
    ASSERT_TRUE(image.SaveBmp((m_dir + "/" + name).c_str()));
  }
  void WearHelmet(const char* descriptor) {
    const uint16_t id = m_nextItem++;
    CItemClass& c = items.AddClass(id, 4);
    for (auto& model : c.m_Models) model = descriptor;
    CItemInstance* item = items.system->CreateItem(id, 0, 0, 0);
    ASSERT_NE(item, nullptr);
    m_user->GetEquipments()->Unequip(1, true, false, 0);
    ASSERT_TRUE(m_user->GetEquipments()->EquipAt(item, 1, false, 0));
  }
  size_t Count(const char* name) const { return view->m_mapEffect.count(name); }
  void ExpectColour(int x, int y, const uint8_t rgb[3], const char* what) {
    const DWORD got = Pixel(UINT(x), UINT(y));
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(Channel(got, 16 - 8 * k), rgb[k], 3) << what << " at " << x << "," << y << " got " << std::hex << got;
  }

  SItemTestSystem items;
  CGameSystemMgr* previousSystems = nullptr;
  CGameResTableModel* savedModels = nullptr;
  CGameResTableActor* savedActors = nullptr;
  CGameUser* m_user = nullptr;
  std::unique_ptr<CRoleView> view;
  uint16_t m_nextItem = 700;
};

TEST_F(RoleViewGlTest, TheFigureIsDrawnInsideItsRectangleOverItsOwnDepthClearAndTheStatesComeBack) {
  const ui::SUiRect rect(40, 30, 119, 89), screen(0, 0, kViewWidth - 1, kViewHeight - 1);
  view->SetCamera(rect);
  ASSERT_TRUE(view->Build(m_user));
  ASSERT_NE(view->m_pRole, nullptr);
  EXPECT_FLOAT_EQ(view->m_vPos.z, -20.0f);
  ev_graph::EvgDevice* device = Device();
  // Settings of the frame around the view, which the view must leave alone.
  device->SetRenderState(ev_graph::EVGRS_DEPTH_TEST, 0);
  device->SetRenderState(ev_graph::EVGRS_DEPTH_WRITE, 0);
  device->SetRenderState(ev_graph::EVGRS_LIGHTING, 1);
  device->SetRenderState(ev_graph::EVGRS_AMBIENT, 0xFF102030u);
  ASSERT_TRUE(device->Clear(false, true, true, kBackground, 0.0f, 0));
  ASSERT_TRUE(device->BeginScene());
  EvMatrix4 frameView, frameProjection;
  frameView.SetIdentity();
  frameView.m[12] = 3.0f;
  frameProjection = actorgl::Projection();
  device->SetTransform(ev_graph::EVGTS_VIEW, frameView);
  device->SetTransform(ev_graph::EVGTS_PROJECTION, frameProjection);
  const uint32_t vertexFormat = device->GetVertexShader();
  const EvMatrix4 inverseView = device->m_matInverseView;
  view->Draw(device, rect, screen);
  device->EndScene();

  // Inside the rectangle: the body; outside: the background.
  const uint8_t background[3] = {uint8_t(Channel(kBackground, 16)), uint8_t(Channel(kBackground, 8)),
                                 uint8_t(Channel(kBackground, 0))};
  const struct {
    int x, y;
    bool inside;
  } points[] = {{80, 60, true}, {42, 32, true}, {117, 87, true}, {45, 85, true},  {20, 60, false},
                {80, 10, false}, {130, 60, false}, {80, 100, false}, {38, 60, false}, {80, 92, false}};
  for (const auto& p : points) ExpectColour(p.x, p.y, p.inside ? kBody : background, p.inside ? "inside" : "outside");
  EXPECT_EQ(device->GetRenderState(ev_graph::EVGRS_DEPTH_TEST), 0u);
  EXPECT_EQ(device->GetRenderState(ev_graph::EVGRS_DEPTH_WRITE), 0u);
  EXPECT_EQ(device->GetRenderState(ev_graph::EVGRS_LIGHTING), 1u);
  EXPECT_EQ(device->GetRenderState(ev_graph::EVGRS_AMBIENT), 0xFF102030u);
  EXPECT_EQ(device->GetVertexShader(), vertexFormat);
  EvMatrix4 afterView, afterProjection;
  device->GetTransform(ev_graph::EVGTS_VIEW, afterView);
  device->GetTransform(ev_graph::EVGTS_PROJECTION, afterProjection);
  for (int i = 0; i < 16; ++i) {
    EXPECT_FLOAT_EQ(afterView.m[i], frameView.m[i]) << i;
    EXPECT_FLOAT_EQ(afterProjection.m[i], frameProjection.m[i]) << i;
    EXPECT_FLOAT_EQ(device->m_matInverseView.m[i], inverseView.m[i]) << i;
  }

  // A rectangle wholly off the screen draws nothing.
  ASSERT_TRUE(device->Clear(false, true, true, kBackground, 1.0f, 0));
  ASSERT_TRUE(device->BeginScene());
  view->Draw(device, ui::SUiRect(200, 200, 260, 260), screen);
  device->EndScene();
  ExpectColour(80, 60, background, "off screen");
}

// The scene objects alive in the process, active or not.
int LiveSceneObjects() {
  int n = 0;
  for (TslObject* o = TslObject::FirstActive(); o; o = o->NextInList()) ++n;
  for (TslObject* o = TslObject::FirstInactive(); o; o = o->NextInList()) ++n;
  return n;
}

TEST_F(RoleViewGlTest, EveryFigureHangsItsWeaponsOnItsOwnOwnerAndNoneOutlivesItsView) {
  const int before = LiveSceneObjects();
  // Two figures of one window, as the inventory's page and its try-on.
  std::unique_ptr<CRoleView> preview(new CRoleView("CUiTest", 70.0f, 0.0f, false));
  ASSERT_TRUE(view->Build(m_user));
  ASSERT_TRUE(preview->Build(m_user));
  ASSERT_NE(view->PresentOwner(), nullptr);
  ASSERT_NE(preview->PresentOwner(), nullptr);
  EXPECT_NE(view->PresentOwner(), preview->PresentOwner());
  EXPECT_EQ(view->PresentOwner()->m_pGraph, view->m_pRole);
  EXPECT_EQ(preview->PresentOwner()->m_pGraph, preview->m_pRole);
  // A rebuild keeps the figure's owner.
  CPresentUser* owner = view->PresentOwner();
  ASSERT_TRUE(view->Build(m_user));
  EXPECT_EQ(view->PresentOwner(), owner);
  EXPECT_EQ(LiveSceneObjects(), before + 2);
  preview.reset();
  view.reset();
  EXPECT_EQ(LiveSceneObjects(), before) << "a window's figure left its owner behind";
}

TEST_F(RoleViewGlTest, EffectIdsSkipZeroAndRemovalGoesByIdNameAndTag) {
  view->SetCamera(ui::SUiRect(0, 0, 99, 99));
  ASSERT_TRUE(view->Build(m_user));
  // Without a figure nothing is attached.
  CRoleView bare("CUiTest", 70.0f, 0.0f, false);
  EXPECT_EQ(bare.AddEffect("helm_a", 1, nullptr, 0, false, nullptr), 0);
  EXPECT_EQ(view->AddEffect(nullptr, 1, nullptr, 0, false, nullptr), 0);
  EXPECT_EQ(view->AddEffect("no_such_effect", 1, nullptr, 0, false, nullptr), 0);
  EXPECT_EQ(view->AddEffect("helm_a", 1, "no_such_link", 0, false, nullptr), 0);
  EXPECT_TRUE(view->m_mapEffect.empty());

  view->m_nEffectSeq = -1;  // the largest id: the next wraps past 0
  const int32_t a = view->AddEffect("helm_a", 1, nullptr, 7, false, "armet");
  const int32_t b = view->AddEffect("helm_a", 0, "root", 8, false, "armet");
  const int32_t c = view->AddEffect("helm_a", 1, nullptr, 9, false, nullptr);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 3);
  EXPECT_EQ(view->GetEffect("helm_a", 0).nId, 0);
  const SEffectData second = view->GetEffect("helm_a", b);
  EXPECT_EQ(second.nId, b);
  EXPECT_EQ(second.nValue, 8);
  EXPECT_EQ(second.cLoop, 0u);
  EXPECT_EQ(second.strTag, "armet");
  EXPECT_EQ(view->GetEffect("helm_a", c).strTag, "none");
  // By tag: only the first record with it.
  EXPECT_EQ(view->RemoveEffectByTag("armet"), 1);
  EXPECT_EQ(Count("helm_a"), 2u);
  EXPECT_EQ(view->GetEffect("helm_a", a).nId, 0);
  // By id: that record only, and 1 while the name exists.
  EXPECT_EQ(view->RemoveEffect("helm_a", 99), 1);
  EXPECT_EQ(Count("helm_a"), 2u);
  EXPECT_EQ(view->RemoveEffect("helm_a", b), 1);
  EXPECT_EQ(Count("helm_a"), 1u);
  // By 0: every record of the name; an unknown name answers 0.
  view->AddEffect("helm_a", 1, nullptr, 0, false, nullptr);
  EXPECT_EQ(view->RemoveEffect("helm_a", 0), 1);
  EXPECT_EQ(Count("helm_a"), 0u);
  EXPECT_EQ(view->RemoveEffect("helm_a", 0), 0);
  // Replace drops the records of the name first.
  view->AddEffect("helm_b", 1, nullptr, 0, false, nullptr);
  view->AddEffect("helm_b", 1, nullptr, 0, true, nullptr);
  EXPECT_EQ(Count("helm_b"), 1u);
}

TEST_F(RoleViewGlTest, TheHelmetEffectFollowsTheWornHelmetAcrossRebuilds) {
  view->SetCamera(ui::SUiRect(0, 0, 99, 99));
  WearHelmet("[1;1;helm_b;root;2;0][0;0;helm_a;root;1.5;0]");
  ASSERT_TRUE(view->Build(m_user));
  ASSERT_EQ(Count("helm_a"), 1u);
  const SEffectData helm = view->m_mapEffect.find("helm_a")->second;
  EXPECT_EQ(helm.strTag, "armet");
  EXPECT_FLOAT_EQ(helm.pGraph->GetWorldScale().x, 1.5f);
  // The same helmet again replaces its effect; another leaves only its own.
  view->DropFigure();
  ASSERT_TRUE(view->Build(m_user));
  EXPECT_EQ(Count("helm_a"), 1u);
  WearHelmet("[0;0;helm_b;root;1;0]");
  view->DropFigure();
  ASSERT_TRUE(view->Build(m_user));
  EXPECT_EQ(Count("helm_a"), 0u);
  EXPECT_EQ(Count("helm_b"), 1u);
  // Taken off: gone; a descriptor without the wearer's entry adds nothing.
  m_user->GetEquipments()->Unequip(1, true, false, 0);
  view->DropFigure();
  ASSERT_TRUE(view->Build(m_user));
  EXPECT_TRUE(view->m_mapEffect.empty());
  WearHelmet("[3;1;helm_b;root;1;0]");
  view->DropFigure();
  ASSERT_TRUE(view->Build(m_user));
  EXPECT_TRUE(view->m_mapEffect.empty());
  // Turning needs a figure; the angle stays across rebuilds.
  view->Turn(500, false, true);
  EXPECT_FLOAT_EQ(view->m_fYaw, 1.0f);
  view->DropFigure();
  view->Turn(500, true, false);
  EXPECT_FLOAT_EQ(view->m_fYaw, 1.0f);
  ASSERT_TRUE(view->Build(m_user));
  EXPECT_FLOAT_EQ(view->m_fYaw, 1.0f);
  view->Turn(250, true, false);
  EXPECT_FLOAT_EQ(view->m_fYaw, 0.5f);
}

TEST_F(RoleViewGlTest, APreviewFigureIsDrawnWithAMountBesideItAtItsOwnScale) {
  const ui::SUiRect rect(40, 30, 119, 89), screen(0, 0, kViewWidth - 1, kViewHeight - 1);
  view->SetCamera(rect);
  const SModel* row = GetModelRes(1);
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(view->CreateFigure(row));
  view->DressDefault(m_user);
  EXPECT_EQ(view->MakeModel("no_such_model"), nullptr);
  view->m_pRide = view->MakeModel("ride_model");
  ASSERT_NE(view->m_pRide, nullptr);
  view->m_pRide->SetScale(0.6f, 0.6f, 0.6f);
  ev_graph::EvgDevice* device = Device();
  ASSERT_TRUE(device->Clear(false, true, true, kBackground, 1.0f, 0));
  ASSERT_TRUE(device->BeginScene());
  view->Draw(device, rect, screen);
  device->EndScene();
  // Camera at (0, -70, 20) looking at the origin, 45 degrees of view: the
  // models stand at (0, 0, -20), 13.8 degrees below the view's middle, so
  // their centre lies 0.593 of the half height below the rectangle's middle.
  const double below = std::tan(std::atan2(40.0, 70.0) - std::atan2(20.0, 70.0)) / std::tan(3.14159265 / 8);
  const int centreY = int(std::lround(59.5 + below * 30.0));
  // The mount's half size 6 units seen from about 75 units away.
  const double half = std::atan2(6.0, 75.0) / std::atan(std::tan(3.14159265 / 8)) * 30.0;
  ASSERT_GT(half, 3.0);
  ExpectColour(80, centreY, kRide, "the mount's middle");
  ExpectColour(80, int(std::lround(centreY - 2 * half - 3)), kBody, "above the mount");
  ExpectColour(int(std::lround(80 + 2 * half + 3)), centreY, kBody, "beside the mount");
  // Dropping the figure takes the mount with it.
  view->DropFigure();
  EXPECT_EQ(view->m_pRide, nullptr);
  EXPECT_EQ(view->m_pRole, nullptr);
}

TEST_F(RoleViewGlTest, ATryOnDressesThePreviewsOwnFigureAndNeverTheCharacterPage) {
  m_user->m_pModel = GetModelRes(1);
  ASSERT_NE(m_user->m_pModel, nullptr);
  SetUser(m_user);
  CUiItem inventory;
  CItemClass& armour = items.AddClass(801, 4, ITEM_PARTY_ANY);
  armour.m_UseType = 1;
  for (auto& model : armour.m_Models) model = "[0;0;armour_skin]";
  CItemClass& helm = items.AddClass(802, 2, ITEM_PARTY_ANY);
  helm.m_UseType = 1;
  for (auto& model : helm.m_Models) model = "[0;0;helm_a;root;1;0]";
  CItemClass& foreign = items.AddClass(803, 4, 3);
  foreign.m_UseType = 1;
  CItemClass& potion = items.AddClass(804, 30, ITEM_PARTY_ANY);
  potion.m_UseType = 2;
  CItemInstance* goods[4] = {items.system->CreateItem(801, 0, 0, 0), items.system->CreateItem(802, 0, 0, 0),
                             items.system->CreateItem(803, 0, 0, 0), items.system->CreateItem(804, 0, 0, 0)};
  for (CItemInstance* item : goods) ASSERT_NE(item, nullptr);
  CRoleView& preview = inventory.GetPreview();
  // Another class's goods and goods that are not worn are not shown.
  EXPECT_EQ(inventory.PreviewItem(goods[2]), nullptr);
  EXPECT_EQ(inventory.PreviewItem(goods[3]), nullptr);
  EXPECT_EQ(preview.m_pRole, nullptr);
  // The armour twice: one tried-on skin over the row's default body.
  inventory.PreviewItem(goods[0]);
  ASSERT_NE(preview.m_pRole, nullptr);
  const size_t skins = preview.m_pRole->GetSkins().size();
  inventory.PreviewItem(goods[0]);
  EXPECT_EQ(preview.m_pRole->GetSkins().size(), skins);
  ASSERT_EQ(inventory.m_mapPreviewSkin.size(), 1u);
  EXPECT_EQ(inventory.m_mapPreviewSkin[4], "armour_skin");
  // The helmet hangs on the preview's figure; the page has none and stays bare.
  inventory.PreviewItem(goods[1]);
  EXPECT_EQ(preview.m_mapEffect.count("helm_a"), 1u);
  EXPECT_TRUE(inventory.GetRoleView().m_mapEffect.empty());
  EXPECT_EQ(inventory.GetRoleView().m_pRole, nullptr);
  // Drawn: the armour shows where the body was.
  const ui::SUiRect rect(40, 30, 119, 89), screen(0, 0, kViewWidth - 1, kViewHeight - 1);
  preview.SetCamera(rect);
  ev_graph::EvgDevice* device = Device();
  ASSERT_TRUE(device->Clear(false, true, true, kBackground, 1.0f, 0));
  ASSERT_TRUE(device->BeginScene());
  preview.Draw(device, rect, screen);
  device->EndScene();
  ExpectColour(60, 40, kArmour, "the tried-on armour");
  // Cleared: no figure, no tried-on skins, and no helmet left hanging
  // where the figure stood.
  inventory.ClearPreview();
  EXPECT_EQ(preview.m_pRole, nullptr);
  EXPECT_TRUE(inventory.m_mapPreviewSkin.empty());
  EXPECT_TRUE(preview.m_mapEffect.empty());
  for (CItemInstance*& item : goods) CGsItem::DeleteItem(item);
  SetUser(nullptr);
}

// A helmet whose descriptor hides the hair takes the hair skin of the
// wearer's style off the figure; each rebuild dresses the hair again before
// the helmet takes it off, and a helmet that leaves the hair keeps it.
// Clothing worn in part 3 dresses the body with its own skin for the
// wearer; one whose model text has no entry for the wearer shows the model
// row's own body skin, never a bare body.
TEST_F(RoleViewGlTest, ClothingWithoutTheWearersEntryShowsTheModelsOwnBodySkin) {
  view->SetCamera(ui::SUiRect(0, 0, 99, 99));
  struct Case {
    const char* descriptor;  // null: nothing worn
    const char* shown;
    const char* absent;
  } cases[] = {{"[0;0;armour_skin]", "armour_skin", "role_skin"},
               {"[1;1;armour_skin]", "role_skin", "armour_skin"},
               {nullptr, "role_skin", "armour_skin"}};
  for (const Case& c : cases) {
    m_user->GetEquipments()->Unequip(3, true, false, 0);
    if (c.descriptor) {
      const uint16_t id = m_nextItem++;
      CItemClass& cloth = items.AddClass(id, 4);
      for (auto& model : cloth.m_Models) model = c.descriptor;
      CItemInstance* item = items.system->CreateItem(id, 0, 0, 0);
      ASSERT_NE(item, nullptr);
      ASSERT_TRUE(m_user->GetEquipments()->EquipAt(item, 3, false, 0));
    }
    view->DropFigure();
    ASSERT_TRUE(view->Build(m_user));
    const char* what = c.descriptor ? c.descriptor : "nothing";
    EXPECT_NE(view->m_pRole->FindSkin(c.shown), nullptr) << what;
    EXPECT_EQ(view->m_pRole->FindSkin(c.absent), nullptr) << what;
  }
  m_user->GetEquipments()->Unequip(3, true, false, 0);
}

TEST_F(RoleViewGlTest, AHelmetThatHidesTheHairTakesTheHairSkinOff) {
  std::unique_ptr<EV_VaSkin> hair(Wall("hair_skin", 1.0f, "helmet.bmp"));
  WriteObject(m_dir + "/hair_skin.kos", hair.get());
  CPresentTables& tables = GetPresentTables();
  const SHairInfo saved = *tables.GetHair(0, 0, 2);
  SHairInfo style;
  style.strSkin = "hair_skin";
  ASSERT_TRUE(tables.SetHairRow(0, 0, 2, style));
  EXPECT_FALSE(tables.SetHairRow(0, 0, MAX_HAIR, style)) << "outside the grid";
  EXPECT_FALSE(tables.SetHairRow(MAX_PARTY, 0, 0, style));
  EXPECT_FALSE(tables.SetHairRow(0, -1, 0, style));
  m_user->GetData().m_hair = 2;
  view->SetCamera(ui::SUiRect(0, 0, 99, 99));
  struct Case {
    const char* helmet;  // null: bare-headed
    bool hairShown;
  } cases[] = {{nullptr, true}, {"[0;0;helm_a;root;1;1]", false}, {"[0;0;helm_a;root;1;1]", false},
               {"[0;0;helm_b;root;1;0]", true}};
  for (const Case& c : cases) {
    if (c.helmet) WearHelmet(c.helmet);
    view->DropFigure();
    ASSERT_TRUE(view->Build(m_user));
    EXPECT_EQ(view->m_pRole->FindSkin("hair_skin") != nullptr, c.hairShown) << (c.helmet ? c.helmet : "bare");
  }
  EXPECT_EQ(Count("helm_b"), 1u);
  tables.SetHairRow(0, 0, 2, saved);
}

// In the world a rider's path weapon is hidden; the character page shows
// the player's weapon whatever the player is doing.
TEST_F(RoleViewGlTest, ARidersPathWeaponIsShownOnThePage) {
  CPresentScene scene;
  CPresentScene* savedScene = GetPresent()->GetScene();
  GetPresent()->SetScene(&scene);
  const uint16_t id = m_nextItem++;
  CItemClass& c = items.AddClass(id, 1);
  for (auto& model : c.m_Models) model = "helm_a";
  c.m_iPathNum = 1;
  c.m_vstrPathLinks = {"root"};
  c.m_strInitPath = "helm_b";
  CItemInstance* item = items.system->CreateItem(id, 0, 0, 0);
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(m_user->GetEquipments()->EquipAt(item, 0, false, 0));
  view->SetCamera(ui::SUiRect(0, 0, 99, 99));
  for (bool riding : {false, true}) {
    m_user->m_rideItemSerial = riding ? 5 : 0;
    view->DropFigure();
    ASSERT_TRUE(view->Build(m_user));
    ASSERT_NE(view->m_apWeapon[0], nullptr) << "riding " << riding;
    EXPECT_TRUE(view->m_apWeapon[0]->IsShown()) << "riding " << riding;
    EXPECT_EQ(view->m_apWeapon[1], nullptr) << "a path weapon has one hand only";
  }
  m_user->m_rideItemSerial = 0;
  view->DropFigure();
  GetPresent()->SetScene(savedScene);
}

TEST_F(RoleViewGlTest, ATriedOnSoulFlashIsShownWhileThePlayerRides) {
  CPresentScene scene;
  CPresentScene* savedScene = GetPresent()->GetScene();
  GetPresent()->SetScene(&scene);
  m_user->m_pModel = GetModelRes(1);
  ASSERT_NE(m_user->m_pModel, nullptr);
  SetUser(m_user);
  auto* flashes = new CTestSoulFlashTable();
  items.system->SetSoulFlashTable(flashes);
  flashes->Add(6).m_Model = "helm_a";
  CItemClass& goods = items.AddClass(805, 19, ITEM_PARTY_ANY);
  goods.m_InitValue = "6";
  CItemInstance* item = items.system->CreateItem(805, 0, 0, 0);
  ASSERT_NE(item, nullptr);
  CUiItem inventory;
  CRoleView& preview = inventory.GetPreview();
  for (bool riding : {false, true}) {
    m_user->m_rideItemSerial = riding ? 5 : 0;
    inventory.ClearPreview();
    inventory.PreviewItem(item);
    ASSERT_NE(preview.m_pSoulFlash, nullptr) << "riding " << riding;
    EXPECT_EQ(preview.m_pSoulFlash->m_nSoulFlashId, 6u);
    EXPECT_TRUE(preview.m_pSoulFlash->IsShown()) << "riding " << riding;
  }
  inventory.ClearPreview();
  m_user->m_rideItemSerial = 0;
  CGsItem::DeleteItem(item);
  SetUser(nullptr);
  GetPresent()->SetScene(savedScene);
}

// Creature goods (item kind 50) show the NPC their value names on the
// preview, nearer the camera than the figure; a missing NPC or model row
// shows no creature.
TEST_F(RoleViewGlTest, CreatureGoodsShowTheirNpcsModelOnThePreview) {
  const uint8_t kCreature[3] = {60, 210, 220};
  WriteTexture("creature.bmp", kCreature);
  WriteActor(m_dir + "/creature_model.koa", {Wall("creature", 200.0f, "creature.bmp", -5.0f)});
  delete g_creTables.pModel;
  g_creTables.pModel = new CGameResTableModel();
  static const char kModels[] = "ID,act,bodySkin\n1,role_body,role_skin\n2,creature_model,\n";
  ASSERT_TRUE(g_creTables.pModel->LoadFromMemory("models.csv", kModels, sizeof kModels - 1, false, nullptr, nullptr));
  auto* npcs = new CTestResTable<SNpc>();
  npcs->Add(201).DefaultModel = 2;
  npcs->Add(202).DefaultModel = 9;  // no such model row
  SetNpcTable(npcs);
  m_user->m_pModel = GetModelRes(1);
  ASSERT_NE(m_user->m_pModel, nullptr);
  SetUser(m_user);
  CUiItem inventory;
  const struct {
    uint16_t id;
    const char* npc;
  } rows[] = {{811, "201"}, {812, "202"}, {813, "999"}};
  CItemInstance* goods[3] = {};
  for (size_t i = 0; i < 3; ++i) {
    items.AddClass(rows[i].id, 50, ITEM_PARTY_ANY).m_InitValue = rows[i].npc;
    goods[i] = items.system->CreateItem(rows[i].id, 0, 0, 0);
    ASSERT_NE(goods[i], nullptr);
  }
  CRoleView& preview = inventory.GetPreview();
  EXPECT_EQ(inventory.PreviewItem(goods[2]), nullptr) << "no such NPC";
  inventory.PreviewItem(goods[1]);
  EXPECT_EQ(preview.m_pCreature, nullptr) << "the NPC's model row is missing";
  inventory.PreviewItem(goods[0]);
  ASSERT_NE(preview.m_pCreature, nullptr);
  ASSERT_NE(preview.m_pRole, nullptr) << "the figure stands beside the creature";
  const ui::SUiRect rect(40, 30, 119, 89), screen(0, 0, kViewWidth - 1, kViewHeight - 1);
  preview.SetCamera(rect);
  ev_graph::EvgDevice* device = Device();
  ASSERT_TRUE(device->Clear(false, true, true, kBackground, 1.0f, 0));
  ASSERT_TRUE(device->BeginScene());
  preview.Draw(device, rect, screen);
  device->EndScene();
  ExpectColour(80, 60, kCreature, "the creature before the figure");
  inventory.ClearPreview();
  EXPECT_EQ(preview.m_pCreature, nullptr);
  ASSERT_TRUE(device->Clear(false, true, true, kBackground, 1.0f, 0));
  ASSERT_TRUE(device->BeginScene());
  preview.Draw(device, rect, screen);
  device->EndScene();
  const uint8_t background[3] = {uint8_t(Channel(kBackground, 16)), uint8_t(Channel(kBackground, 8)),
                                 uint8_t(Channel(kBackground, 0))};
  ExpectColour(80, 60, background, "cleared");
  for (CItemInstance*& item : goods) CGsItem::DeleteItem(item);
  SetNpcTable(nullptr);
  SetUser(nullptr);
}

}  // namespace
