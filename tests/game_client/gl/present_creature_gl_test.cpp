// A present creature's body drawn through its own Render on the Direct3D 8
// device's gl back end (EGL surfaceless): the body is an unlit, textured
// quad. The creature's fade alpha, stepped by its 30 ms graph timer, blends
// the texel over the background in the transparent pass; in pass 1 its
// silhouette, seen from the light camera above and behind it, darkens the
// ground where the light's rays through the body land.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "actor/actor_sys.h"
#include "actor/ev_actor.h"
#include "actor/ev_actor_instance.h"
#include "actor/ev_material.h"
#include "actor/ev_skin.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/math/ev_camera.h"
#include "dx8_test_support.h"
#include "gs_loginsession/game_stage_game.h"
#include "present/present.h"
#include "present/present_creature.h"
#include "present/present_event.h"
#include "present/present_scene.h"
#include "sdk/actor/actor_test_support.h"
#include "sdk/actor/gl/actor_gl_support.h"
#include "sdk/base/base_test_support.h"
#include "sdk/scene/scene_camera_support.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_scene/game_scene.h"

namespace present_creature_gl_test {

namespace {

constexpr int kWidth = 160, kHeight = 120;
constexpr DWORD kBackground = 0xFF2060A0u;
const int kTexel[3] = {220, 100, 20};

int Channel(DWORD c, int shift) { return int((c >> shift) & 0xFF); }

// The creature's body: a still quad of half size `half` facing +z at model
// height `height`, its boxes of half size `box` about the origin, textured
// with the test's texel, unlit and two-sided; the instance stands at the
// world origin.
class PresentCreatureGlTest : public actorgl::ActorPixelTest {
 protected:
  void SetUp() override {
    Dx8Test::SetUp();
    const uint8_t texel[3] = {uint8_t(kTexel[0]), uint8_t(kTexel[1]), uint8_t(kTexel[2])};
    StartWithTexture("/tmp/present_creature_gl_", kWidth, kHeight, "body.bmp", texel);
  }
  void MakeBody(float half, float height, float box) {
    m_def = NewQuadActor(half, height, box);
    m_inst = actortest::InstanceOf(m_engine, m_def, Device(), nullptr);

    m_row.visible = 1.0f;
    m_creature.reset(new CPresentCreature());
    m_creature->m_pScene = &m_scene;
    m_creature->m_pModel = &m_row;
    m_creature->m_pGraph = m_inst;
  }
  // A second quad like the body's, hung under the body at its root.
  void HangChild(float half, float height, float box) {
    m_childDef = NewQuadActor(half, height, box);
    m_child = actortest::InstanceOf(m_engine, m_childDef, Device(), nullptr);
    ASSERT_TRUE(m_child->LinkTo(m_inst, "root"));
    m_child->UpdateMatrices();
  }
  static EV_Actor* NewQuadActor(float half, float height, float box) {
    EV_Actor* def = actortest::NewStillActor(EvVector3(box, box, box));
    def->m_lightingMode = 0;
    EV_VaSkin* skin = new EV_VaSkin();
    skin->m_kind = EV_OBJKIND_EMBEDDED;
    skin->m_skinName = "quad";
    const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corner)
      skin->m_baseVertices.push_back(
          {EvVector3(half * c[0], half * c[1], height), EvVector3(0, 0, 1), (c[0] + 1) / 2, (1 - c[1]) / 2});
    skin->m_sections.push_back({"m", "body.bmp", {0, 1, 2, 0, 2, 3}});
    skin->m_pMaterialLibrary = new EV_MaterialLib();
    EV_MtlStandard* m = new EV_MtlStandard();
    m->m_materialName = "m";
    m->m_baseTexture = "body.bmp";
    m->m_bTwoSided = true;
    skin->m_pMaterialLibrary->Add(m);
    def->m_skins.push_back(skin);
    return def;
  }
  // sceneType: the type of the player's scene (10 draws no shadows); casts:
  // whether the caster's silhouette holds anything to darken the ground with.
  // m_beforeDraw, when set, runs once the body is made.
  void DrawAndCheckShadow(int32_t sceneType = 0, bool casts = true);
  void TearDown() override {
    SetUser(nullptr);
    delete m_user;
    m_user = nullptr;
    if (m_engine) m_engine->m_bShadow = true;
    // The instance is ours: the creature lets it go before it is deleted.
    if (m_creature) m_creature->m_pGraph = nullptr;
    m_creature.reset();
    if (m_child) m_engine->DestroyInstance(m_child);
    delete m_childDef;
    m_child = nullptr;
    m_childDef = nullptr;
    if (m_inst) m_engine->DestroyInstance(m_inst);
    delete m_def;
    m_inst = nullptr;
    m_def = nullptr;
    ActorPixelTest::TearDown();
  }
  // One frame as the scene graph draws it: the opaque pass, then pass 1;
  // under the camera when one is given, else the identity view and the
  // tenth-scaling projection (the unit quad in the middle tenth).
  void DrawFrame(ev_base::EvCamera* camera = nullptr) {
    if (camera) {
      Device()->SetCamera(camera);
      ASSERT_TRUE(Device()->Clear(false, true, true, kBackground, 1.0f, 0));
      ASSERT_TRUE(Device()->BeginScene());
    } else {
      ASSERT_TRUE(BeginFrame(kBackground));
    }
    m_creature->Render(nullptr, Device(), 2);
    m_creature->Render(nullptr, Device(), 1);
    Device()->EndScene();
  }

  EV_Actor* m_def = nullptr;
  EV_ActorInstance* m_inst = nullptr;
  EV_Actor* m_childDef = nullptr;
  EV_ActorInstance* m_child = nullptr;
  std::function<void()> m_beforeDraw;
  SModel m_row;
  CPresentScene m_scene;
  std::unique_ptr<CPresentCreature> m_creature;
  CGameUser* m_user = nullptr;
  ev_base::EvCamera m_camera;
};

TEST_F(PresentCreatureGlTest, AFadingInCreatureBlendsItsTexelOverTheBackgroundByItsCurrentAlpha) {
  // Shown from hidden, the creature aims at alpha 1 and starts from 0; each
  // graph timer call of e ms (at least 30) moves it by e / 1000, snapping to
  // the target within one step plus 0.01.
  struct Case {
    int calls;
    uint32_t elapsed;
    float alpha;  // worked out by hand from the steps above
  };
  MakeBody(1.0f, 0.0f, 1.0f);
  const Case cases[] = {
      {0, 30, 0.0f},    // not faded in at all: the background shows through
      {2, 250, 0.5f},   // half way: 0.25 + 0.25
      {1, 10, 0.03f},   // a short call still steps 30 ms
      {5, 250, 1.0f},   // 0.25 steps reach 1 after four calls and stay
  };
  for (const Case& c : cases) {
    m_creature->m_bActive = 0;
    m_creature->m_fAlpha = 0.0f;
    ASSERT_EQ(m_creature->SetShow(true), 1);
    ASSERT_FLOAT_EQ(m_creature->m_fAlphaTarget, 1.0f);
    for (int i = 0; i < c.calls; ++i) m_creature->OnTimer(0, CPresentCreature::GRAPH_TIMER, c.elapsed);
    ASSERT_NEAR(m_creature->m_fAlpha, c.alpha, 1e-5f) << c.calls << " calls of " << c.elapsed << " ms";
    DrawFrame();

    const DWORD middle = Pixel(kWidth / 2, kHeight / 2);
    const DWORD corner = Pixel(2, 2);
    char text[160];
    std::snprintf(text, sizeof text, "alpha %g: middle 0x%08X, corner 0x%08X", double(c.alpha), unsigned(middle),
                  unsigned(corner));
    for (int k = 0; k < 3; ++k) {
      const int shift = 16 - 8 * k;
      const int back = Channel(kBackground, shift);
      const int expected = int(std::lround(c.alpha * kTexel[k] + (1.0f - c.alpha) * back));
      EXPECT_NEAR(Channel(middle, shift), expected, 3) << text << " channel " << k;
      EXPECT_EQ(Channel(corner, shift), back) << text << " channel " << k;
    }
  }
}

TEST_F(PresentCreatureGlTest, AHiddenCreatureFadesOutToTheBackgroundAndIsThenFinished) {
  MakeBody(1.0f, 0.0f, 1.0f);
  m_creature->m_bActive = 0;
  ASSERT_EQ(m_creature->SetShow(true), 1);
  for (int i = 0; i < 4; ++i) m_creature->OnTimer(0, CPresentCreature::GRAPH_TIMER, 250);
  ASSERT_FLOAT_EQ(m_creature->m_fAlpha, 1.0f);
  ASSERT_EQ(m_creature->SetShow(false), 1);
  EXPECT_FLOAT_EQ(m_creature->m_fAlphaTarget, 0.0f);
  // Three quarters of a second later a quarter of the texel is left.
  for (int i = 0; i < 3; ++i) m_creature->OnTimer(0, CPresentCreature::GRAPH_TIMER, 250);
  EXPECT_FALSE(m_creature->IsFinished());
  DrawFrame();
  const DWORD middle = Pixel(kWidth / 2, kHeight / 2);
  for (int k = 0; k < 3; ++k) {
    const int shift = 16 - 8 * k;
    const int expected = int(std::lround(0.25f * kTexel[k] + 0.75f * Channel(kBackground, shift)));
    EXPECT_NEAR(Channel(middle, shift), expected, 3) << "channel " << k;
  }
  m_creature->OnTimer(0, CPresentCreature::GRAPH_TIMER, 250);
  EXPECT_TRUE(m_creature->IsFinished());
  DrawFrame();
  EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2) & 0xFFFFFFu, kBackground & 0xFFFFFFu);
}

// The player's creature drawn in both passes under a camera, with the pixels
// its shadow darkens and those it leaves, computed from the light.
void PresentCreatureGlTest::DrawAndCheckShadow(int32_t sceneType, bool casts) {
  // A body of half size 10 held 15 above its feet, its boxes of half size
  // 20: the shadow's size is 20 (the largest box centre plus half extent),
  // so f = 20 x 0.5 x 1.5 and A = 2f.
  const double half = 10, height = 15, f = 20 * 0.5 * 1.5, a = 2 * f;
  MakeBody(float(half), float(height), 20.0f);
  if (m_beforeDraw) m_beforeDraw();
  m_user = new CGameUser();
  SetUser(m_user);
  CGameScene userScene;
  userScene.SetSceneType(sceneType);
  m_user->m_pScene = &userScene;
  struct LeaveScene {
    CGameUser* user;
    ~LeaveScene() { user->m_pScene = nullptr; }
  } leave{m_user};
  const bool shadows = casts && sceneType != CGameScene::SCENE_TYPE_NO_SHADOW;
  CPresent present;
  present.m_nShadowLevel = 3;  // every creature casts one
  m_creature->m_pPresent = &present;
  m_creature->m_fAlpha = 1.0f;

  using scenetest::Vec;
  const Vec eye = {0, -40, 120}, target = {0, 0, 0};
  const double fov = 0.8;
  // The device keeps the camera past this frame: a later frame's shadow
  // pass sets it back after drawing the silhouette.
  ev_base::EvCamera& camera = m_camera;
  camera.SetProjection(float(fov), float(kWidth) / kHeight, 10.0f, 1000.0f);
  camera.LookAt(EvVector3(float(eye.x), float(eye.y), float(eye.z)),
                EvVector3(float(target.x), float(target.y), float(target.z)), EvVector3(0, 0, 1));
  camera.UpdateFrustum();

  // The light looks from (2.5A, -2.5A, 6A) above the feet; over ground
  // without terrain the shadow is received 1 above the feet. A ground point
  // is dark when the light's ray through it crosses the body's plane inside
  // the body.
  const Vec light = {2.5 * a, -2.5 * a, 6 * a};
  const double ground = 1;
  auto throughBody = [&](Vec g) {
    const double s = (light.z - height) / (light.z - g.z);
    return Vec{light.x + s * (g.x - light.x), light.y + s * (g.y - light.y), height};
  };
  auto groundUnder = [&](Vec q) {  // the ground point the light's ray through q reaches
    const double s = (light.z - ground) / (light.z - q.z);
    return Vec{light.x + s * (q.x - light.x), light.y + s * (q.y - light.y), ground};
  };
  auto inBody = [&](Vec q, double margin) { return std::fabs(q.x) < half - margin && std::fabs(q.y) < half - margin; };
  // Whether the camera sees q past the body.
  auto seen = [&](Vec g) {
    const double s = (eye.z - height) / (eye.z - g.z);
    return !inBody(Vec{eye.x + s * (g.x - eye.x), eye.y + s * (g.y - eye.y), height}, -2);
  };

  struct Case {
    const char* what;
    Vec ground;
    bool dark;
  };
  const Case cases[] = {
      {"under the body's far corner", groundUnder({-7, 7, height}), true},
      {"under the body's near left corner", groundUnder({-7, -5, height}), true},
      {"towards the light", {a * 0.6, -a * 0.6, ground}, false},
      {"beside the body", {-a * 0.7, -a * 0.3, ground}, false},
  };
  DrawFrame(&camera);
  for (const Case& c : cases) {
    ASSERT_EQ(inBody(throughBody(c.ground), 2), c.dark) << c.what;
    ASSERT_TRUE(c.dark ? true : !inBody(throughBody(c.ground), -2)) << c.what;
    ASSERT_TRUE(seen(c.ground)) << c.what;
    const scenetest::ScreenPoint at = scenetest::ProjectLookAt(c.ground, eye, target, fov, kWidth, kHeight);
    const int px = int(at.x), py = int(at.y);
    ASSERT_TRUE(px >= 0 && px < kWidth && py >= 0 && py < kHeight) << c.what;
    const DWORD got = Pixel(UINT(px), UINT(py));
    // The silhouette's grey (half of 255, truncated) takes that share of the
    // ground's colour away.
    const int grey = int(0.5 * 255);
    for (int k = 0; k < 3; ++k) {
      const int shift = 16 - 8 * k;
      const int back = Channel(kBackground, shift);
      const int expected = c.dark && shadows ? int(std::lround(back * (255.0 - grey) / 255.0)) : back;
      EXPECT_NEAR(Channel(got, shift), expected, 4)
          << c.what << " at pixel " << px << "," << py << ": 0x" << std::hex << got << std::dec << " channel " << k;
    }
  }
  // The body itself still shows its texel where it stands.
  const scenetest::ScreenPoint centre = scenetest::ProjectLookAt({0, 0, height}, eye, target, fov, kWidth, kHeight);
  const DWORD body = Pixel(UINT(centre.x), UINT(centre.y));
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(Channel(body, 16 - 8 * k), kTexel[k], 3) << "body channel " << k;
  m_creature->m_pPresent = nullptr;
}

TEST_F(PresentCreatureGlTest, ThePlayersCreatureInPassOneDarkensTheGroundWhereTheLightThroughItsBodyLands) {
  DrawAndCheckShadow();
}

// In a scene of the type without shadows the ground under the body keeps
// its colour; other types shadow it.
TEST_F(PresentCreatureGlTest, TheGroundStaysLitInASceneOfTheTypeWithoutShadows) {
  DrawAndCheckShadow(CGameScene::SCENE_TYPE_NO_SHADOW);
}

TEST_F(PresentCreatureGlTest, ASceneOfAnotherTypeStillShadowsTheGround) { DrawAndCheckShadow(9); }

// Without the fade picture of the sample data the shadow is drawn in one
// stage, and the missing file is asked for once, not once a frame.
TEST_F(PresentCreatureGlTest, AMissingShadowFadeIsAskedForOnceAndTheShadowIsStillDrawn) {
  std::vector<std::string> lines;
  ev_base::EvLog* root = EvGetBase()->GetRootLog();
  root->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(new evtest::LineCapture(&lines, evtest::LineCapture::MESSAGE,
                                                                                  "shadow_capture")));
  DrawAndCheckShadow();
  // Four more frames with the shadow on.
  CPresent present;
  present.m_nShadowLevel = 3;
  m_creature->m_pPresent = &present;
  for (int i = 0; i < 4; ++i) DrawFrame();
  m_creature->m_pPresent = nullptr;
  root->RemoveOutput("shadow_capture");
  int asked = 0;
  for (const std::string& line : lines) asked += line.find("Cannot found 'shadow_alpha'") != std::string::npos;
  EXPECT_EQ(asked, 1);
}

// The silhouette is every instance of the caster's tree that casts a
// shadow: a body whose definition casts none leaves the ground lit, a quad
// hung under it that does cast one darkens it, and with the actor engine's
// shadow switch off nothing does.
TEST_F(PresentCreatureGlTest, TheSilhouetteHoldsEveryShadowCastingInstanceOfTheCasterAndWhatHangsUnderIt) {
  struct Case {
    const char* what;
    uint32_t bodyShadowMode;
    bool child;
    bool engineSwitch;
    bool dark;
  } cases[] = {
      {"a body that casts no shadow", 0, false, true, false},
      {"the same body with a casting quad under it", 0, true, true, true},
      {"the engine's shadow switch off", 2, true, false, false},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!first) {
      TearDown();
      SetUp();
    }
    first = false;
    m_beforeDraw = [&] {
      m_def->m_shadowMode = c.bodyShadowMode;
      if (c.child) HangChild(10.0f, 15.0f, 20.0f);
      m_engine->m_bShadow = c.engineSwitch;
    };
    DrawAndCheckShadow(0, c.dark);
    m_beforeDraw = nullptr;
    if (HasFatalFailure()) return;
  }
}

// The shadow's render target belongs to the device that made it: a second
// device in the same process draws the shadow with targets of its own.
TEST_F(PresentCreatureGlTest, TheShadowIsDrawnAgainOnASecondDevice) {
  DrawAndCheckShadow();
  if (HasFatalFailure()) return;
  TearDown();
  m_user = nullptr;
  m_inst = nullptr;
  m_def = nullptr;
  SetUp();
  DrawAndCheckShadow();
}

// The ground mesh under a creature reaches past what the light camera sees
// (the grid is A each way, whole terrain tiles and walk surfaces further):
// there the silhouette must not come back. Every ground point of the grid is
// dark only where the light's ray through it crosses the body.
TEST_F(PresentCreatureGlTest, TheShadowDarkensOnlyTheGroundBehindTheBodyAcrossTheWholeGroundMesh) {
  const double half = 10, height = 15, f = 20 * 0.5 * 1.5, a = 2 * f;
  MakeBody(float(half), float(height), 20.0f);
  m_user = new CGameUser();
  SetUser(m_user);
  CPresent present;
  present.m_nShadowLevel = 3;
  m_creature->m_pPresent = &present;
  m_creature->m_fAlpha = 1.0f;

  using scenetest::Vec;
  const Vec eye = {0, -40, 120}, target = {0, 0, 0};
  const double fov = 0.8;
  m_camera.SetProjection(float(fov), float(kWidth) / kHeight, 10.0f, 1000.0f);
  m_camera.LookAt(EvVector3(float(eye.x), float(eye.y), float(eye.z)),
                  EvVector3(float(target.x), float(target.y), float(target.z)), EvVector3(0, 0, 1));
  m_camera.UpdateFrustum();
  DrawFrame(&m_camera);

  const Vec light = {2.5 * a, -2.5 * a, 6 * a};
  const double ground = 1;
  auto through = [&](Vec g, double z) {
    const double s = (light.z - z) / (light.z - g.z);
    return Vec{light.x + s * (g.x - light.x), light.y + s * (g.y - light.y), z};
  };
  auto inBody = [&](Vec q, double margin) { return std::fabs(q.x) < half - margin && std::fabs(q.y) < half - margin; };
  int checked = 0, wrongDark = 0, wrongLit = 0;
  std::string first;
  for (double gx = -a + 1; gx <= a - 1; gx += 2)
    for (double gy = -a + 1; gy <= a - 1; gy += 2) {
      const Vec g = {gx, gy, ground};
      const Vec q = through(g, height);
      if (inBody(q, 2) != inBody(q, -2)) continue;  // too near the shadow's edge
      // Hidden behind the body from the camera.
      const double s = (eye.z - height) / (eye.z - g.z);
      if (inBody(Vec{eye.x + s * (g.x - eye.x), eye.y + s * (g.y - eye.y), height}, -2)) continue;
      const scenetest::ScreenPoint at = scenetest::ProjectLookAt(g, eye, target, fov, kWidth, kHeight);
      const int px = int(at.x), py = int(at.y);
      if (px < 1 || px >= kWidth - 1 || py < 1 || py >= kHeight - 1) continue;
      const bool dark = Channel(Pixel(UINT(px), UINT(py)), 16) < Channel(kBackground, 16) - 4;
      const bool want = inBody(q, 2);
      ++checked;
      if (dark == want) continue;
      (dark ? wrongDark : wrongLit)++;
      if (first.empty()) {
        char text[120];
        std::snprintf(text, sizeof text, "ground (%g, %g) at pixel %d,%d is %s", gx, gy, px, py, dark ? "dark" : "lit");
        first = text;
      }
    }
  EXPECT_GT(checked, 200);
  EXPECT_EQ(wrongDark, 0) << first;
  EXPECT_EQ(wrongLit, 0) << first;
  m_creature->m_pPresent = nullptr;
}

}  // namespace

namespace {

// A hidden GM: the server's "user_show_hide" with the flag clear makes the
// player's own model half seen; the texel then blends half over the
// background, and showing again brings it back whole.
TEST_F(PresentCreatureGlTest, AHiddenGmIsDrawnHalfSeenAndWholeOnceShownAgain) {
  MakeBody(1.0f, 0.0f, 1.0f);
  m_user = new CGameUser();
  m_user->SetObjectId(77);
  m_user->m_privLevel = 2;
  SetUser(m_user);
  m_creature->m_pGameCre = m_user;
  m_creature->m_dwCreatureId = static_cast<uint32_t>(m_user->GetObjectId());
  CPresent present;
  present.m_mapPresentCre[m_creature->m_dwCreatureId] = m_creature.get();
  CPresentEvent events;
  events.m_pPresent = &present;
  m_creature->m_bActive = 1;
  m_creature->m_fAlpha = 1.0f;

  struct Case {
    bool show;
    float alpha;
  } cases[] = {{false, 0.5f}, {true, 1.0f}};
  for (const Case& c : cases) {
    events.RecvEvent_GmShowHide(c.show);
    EXPECT_EQ(m_user->m_bGmShow, c.show);
    ASSERT_FLOAT_EQ(m_creature->m_fAlphaTarget, c.alpha);
    for (int i = 0; i < 4; ++i) m_creature->OnTimer(0, CPresentCreature::GRAPH_TIMER, 250);
    ASSERT_FLOAT_EQ(m_creature->m_fAlpha, c.alpha);
    DrawFrame();
    const DWORD middle = Pixel(kWidth / 2, kHeight / 2);
    for (int k = 0; k < 3; ++k) {
      const int shift = 16 - 8 * k;
      const int expected = int(std::lround(c.alpha * kTexel[k] + (1.0f - c.alpha) * Channel(kBackground, shift)));
      EXPECT_NEAR(Channel(middle, shift), expected, 3) << "alpha " << c.alpha << " channel " << k;
    }
  }
  present.m_mapPresentCre.clear();
  m_creature->m_pGameCre = nullptr;
}

}  // namespace

}  // namespace present_creature_gl_test
