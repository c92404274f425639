// The world as the player sees it: creatures the server announces are read
// into the client's world from their messages, enter the map, and the present
// system shows them over the sample scene on the gl back end. They fade in on
// their 30 ms graph timer, a move-to action read from an action message
// carries one across the yard, a pose played from one is its present action
// until the game action ends, and one that leaves fades back into the
// scene's own colours and is deleted. Every expected place on the picture is
// the projection of a world point through the test's own camera; every
// expected colour is the frame drawn before the creatures came.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "actor/actor_sys.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/core/ev_process.h"
#include "base/math/ev_camera.h"
#include "game_client.h"
#include "game_cursor.h"
#include "graph/dx8/evg_stat_d3d8.h"
#include "graph/evg_graph.h"
#include "gs_loginsession/game_stage_game.h"
#include "present/present.h"
#include "present/present_creature.h"
#include "present/present_scene.h"
#include "present/present_action.h"
#include "present/track_missile.h"
#include "shared/gs_skill/release_param.h"
#include "present/hud.h"
#include "sample_client_gl_support.h"
#include "sdk/scene/scene_camera_support.h"
#include "shared/gs_creature/cre_test_support.h"
#include "shared/gs_creature/action.h"
#include "shared/gs_creature/cre_data.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_action.h"
#include "tests/support/walk_grid_fixture.h"
#include "shared/misc/gs_localize.h"
#include "support/call_log.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_scene_hint.h"

namespace present_world_gl_test {

namespace {

using scenetest::Vec;

constexpr int kWidth = 320, kHeight = 240;
constexpr DWORD kClear = 0xFF6080B0u;
constexpr double kFov = 0.8;

// The engines of the client that show a map, with the script engine the
// creature data is read by.
const char* const kEngines =
    "+[base.engine]\nwindow=local,EvWindowMgr\ngraph=local,EvGraph\nscript=local,EvScriptMgr\n"
    "actor=local,EvEngineActor\nscene=local,CPresentSceneMgr\nui=local,EvUi\n"
    // The desktop of the sample layouts: the overhead displays take their widgets from it.
    "[base.localization]\nDefaultCodePage = \"GBK\"\n"
    "[ui]\nDriver=\"Ev\"\nPath=\"packed/ui/\"\nTexturePath=\"packed/texture/\"\nThemePath=\"packed/ui/theme/\"\n"
    "StartFile=\"packed/ui/start.xml\"\nLanguageFile=\"local/local_and_language.ini\"\n"
    "[base.log]\nConsole=false\nPriority=7\n[script]\nlanguage=\"lua\"\nlog=false\n"
    "[window.device]\nClassName=EvWin32Window\nCreateWnd=main\n"
    "[main]\nTitle=world\nx=0\ny=0\nw=320\nh=240\n"
    "[graph.device]\nClassName=EvgDeviceD3D8\nFramework=EventFramework\nAutoCreate=1\n"
    "[graph.texture.path]\npacked=packed/texture\n";

// The yard of the sample scene seen from the south: the eye 500 south of
// and 400 above a point of the yard, looking at it. The scene's own figure
// stands at (2600, 2600); the creatures keep away from it.
const double kFocusX = 2550, kFocusY = 2450;

// The sample model row 1 is the sample hero: a box of half size 16 x 16 x 24
// centred 24 above its feet.
const double kBoxHalf = 16, kBoxTop = 48, kBodyMiddle = 24;

// Where the server's creatures stand.
struct SCreatureAt {
  uint32_t id;
  const char* name;
  float x, y;
};
const SCreatureAt kWalker = {9001, "Walker", 2410, 2410};
const SCreatureAt kActor = {9002, "Actor", 2760, 2480};
const SCreatureAt kLeaver = {9003, "Leaver", 2430, 2560};
const SCreatureAt* const kAll[] = {&kWalker, &kActor, &kLeaver};
// The walker's target, ten walk tiles east (both on tile centres, so that
// the path is the straight line).
const float kWalkToX = 2610, kWalkToY = 2410;
// The move speed the server gives them: 200 units a second.
const int32_t kMoveSpeed = 200;
// The fade: each 30 ms step of the graph timer moves alpha by 0.03.
const float kFadeStep = 0.03f;
const int kFadeSteps = 34;  // 34 x 0.03 passes 1

int Channel(DWORD c, int shift) { return int((c >> shift) & 0xFF); }

int Distance(DWORD a, DWORD b) {
  int d = 0;
  for (int shift : {0, 8, 16}) d += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
  return d;
}

// A rectangle of pixels, bounds included.
struct SRect {
  int x0, y0, x1, y1;
};

// One frame read back whole.
struct SFrame {
  std::vector<DWORD> pixels;
  DWORD At(int x, int y) const { return pixels[size_t(y) * kWidth + size_t(x)]; }
};

// What a frame shows of a creature against the reference inside a
// rectangle: the pixels that differ clearly, their centre, and the summed
// colour distance.
struct SDiff {
  int count = 0;
  double cx = 0, cy = 0;
  long total = 0;
};
constexpr int kDiffThreshold = 24;

SDiff Compare(const SFrame& frame, const SFrame& reference, const SRect& rect) {
  SDiff out;
  for (int y = std::max(rect.y0, 0); y <= std::min(rect.y1, kHeight - 1); ++y)
    for (int x = std::max(rect.x0, 0); x <= std::min(rect.x1, kWidth - 1); ++x) {
      const int d = Distance(frame.At(x, y), reference.At(x, y));
      out.total += d;
      if (d <= kDiffThreshold) continue;
      ++out.count;
      out.cx += x;
      out.cy += y;
    }
  if (out.count) {
    out.cx /= out.count;
    out.cy /= out.count;
  }
  return out;
}

// The NPCs the server announces: a shown NPC needs its NPC row, which the
// plain creature class has none of (the NPC classes come with their system).
class CWorldGlNpc : public CGameCreature {
  EV_OBJECT_DECLARE(CWorldGlNpc)

 public:
  enum { CLASS_ID = 1995 };
  CWorldGlNpc() { m_npcRow.Select = 1; }
  bool IsNpc() const override { return true; }
  int32_t GetCreType() const override { return 2; }
  SNpc* GetNpcRes() override { return &m_npcRow; }
  SNpc m_npcRow;
};
EV_OBJECT_IMPLEMENT(CWorldGlNpc, CGameCreature, CWorldGlNpc::CLASS_ID, nullptr)

class PresentWorldGlTest : public dx8test::SampleWorldGlTest {
 protected:
  void SetUp() override {
    Dx8Test::SetUp();
    StartInClientFolder(kEngines);
    if (HasFatalFailure()) return;
    StartSampleWorld();
    if (HasFatalFailure()) return;
    m_client = new CGameClient();
    SetGameClient(m_client);
    LoadSpecialSettings(m_client);

    // The map: the world's scene on a free walk grid as large as the
    // sample's south-west block, the sample scene as the present scene.
    m_grid = new CWalkGrid(256, 256);
    m_gameScene = new CGameScene();
    m_gameScene->SetWalkGrid(m_grid);
    m_engine = dynamic_cast<CPresentSceneMgr*>(EvGetBase()->FindEngine("Tessaline"));
    ASSERT_NE(m_engine, nullptr);
    m_scene = dynamic_cast<CPresentScene*>(m_engine->LoadScene("packed/scene/sample/sample.scn", false, false));
    ASSERT_NE(m_scene, nullptr);
    // The blocks around the viewer come in with the engines' ticks.
    for (int i = 0; i < 3; ++i) {
      m_scene->UpdateViewer(EvVector3(float(kFocusX), float(kFocusY), 0.0f));
      EvGetBase()->TickEngines();
    }
    ASSERT_TRUE(m_scene->GetGroundHeight(float(kFocusX), float(kFocusY), m_focusZ, false));

    // The player stands at the point the camera looks at, off the map's
    // creature list: the present system follows the map around it.
    m_user = m_world->CreateUser();
    ASSERT_NE(m_user, nullptr);
    m_user->m_position = EvVector3(float(kFocusX), float(kFocusY), m_focusZ);
    SetUser(m_user);

    m_present = GetPresent();
    ASSERT_EQ(m_present->Init(nullptr, nullptr), 1);
    m_presentStarted = true;
    // The cursors come right after the present system, as in the client's
    // start-up: its timers set them.
    ASSERT_EQ(GetGameCursor()->Init(m_present), 1);
    ASSERT_EQ(m_present->SetScene(m_scene), 1);

    m_eye = {kFocusX, kFocusY - 500, m_focusZ + 400.0};
    m_target = {kFocusX, kFocusY, m_focusZ};
    AimCamera();
    CallLog().clear();
  }

  // The test's own view. The present system's follow camera turns the
  // client's camera on every tick; each frame is drawn from this view again.
  void AimCamera() {
    ev_base::EvCamera& camera = m_client->GetCamera();
    camera.SetProjection(float(kFov), float(kWidth) / kHeight, 10.0f, 8000.0f);
    camera.LookAt(EvVector3(float(m_eye.x), float(m_eye.y), float(m_eye.z)),
                  EvVector3(float(m_target.x), float(m_target.y), float(m_target.z)), EvVector3(0, 0, 1));
    camera.UpdateFrustum();
  }

  void TearDown() override {
    if (m_present) {
      m_present->SetScene(nullptr);
      if (m_presentStarted) m_present->Shutdown();
    }
    SetUser(nullptr);
    DestroySampleWorld();
    delete m_gameScene;
    delete m_grid;
    if (m_engine && m_scene) m_engine->DestroyScene(m_scene);
    SetGameClient(nullptr);
    delete m_client;
    StopSampleTables();
    // Pooled display widgets go before the desktop they came from.
    ReleaseHudWidgetPools();
    SampleClientGlTest::TearDown();
  }

  // ---- the server's side ----

  // What the server sends when a creature comes into view: the creation
  // header, a byte of flags (place and model), then the others' view of the
  // creature written by the server's own creature; the saved form of it.
  // A corpse (dead, its life spent) when asked, of the model row given.
  static std::vector<uint8_t> CreatureMessage(uint16_t classId, const SCreatureAt& at, bool dead = false,
                                              uint16_t model = 1, uint8_t sex = 0) {
    std::unique_ptr<CGameCreature> made(classId == 1005 ? new CGameUser() : new CGameCreature());
    CGameCreature& source = *made;
    source.m_position = EvVector3(at.x, at.y, 0);
    source.GetData().m_name = at.name;
    source.GetData().m_moveSpeed.base = kMoveSpeed;
    source.GetData().m_hp = dead ? 0 : 40;
    source.GetData().m_maxHp.base = 50;
    source.m_bDead = dead ? 1 : 0;
    source.SetModel(model);
    // A player of the first class and sex: the hero's row.
    if (classId == 1005) {
      source.GetData().m_party = 0;
      source.GetData().m_sex = sex;
    }

    ev_base::EvMemPacket p(1024, 256);
    p.BeginWrite();
    uint16_t cls = classId;
    uint32_t id = at.id;
    int32_t none = 0;
    p.SerializeValue(cls);
    p.SerializeValue(id);
    CGameWorld::SerializeVarInt(p, &none);
    CGameWorld::SerializeVarInt(p, &none);
    uint8_t flags = 1 | 8;
    p.SerializeValue(flags);
    source.SerializeSync(p, flags);
    EXPECT_FALSE(p.IsError());
    std::vector<uint8_t> saved(size_t(p.GetSaveSize()));
    int size = int(saved.size());
    EXPECT_TRUE(p.SaveToBuffer(saved.data(), &size));
    saved.resize(size_t(size));
    return saved;
  }

  // The server's creature at `from` given an action by `give`: its action
  // written as the action message carries it.
  template <typename Give>
  static std::vector<uint8_t> ActionMessage(const SCreatureAt& from, Give give) {
    CGameCreature source;
    source.m_position = EvVector3(from.x, from.y, 0);
    EXPECT_NE(give(*source.GetObjectAction()), nullptr);
    ev_base::EvMemPacket p(256, 8);
    p.BeginWrite();
    EXPECT_TRUE(source.GetObjectAction()->Serialize(&p));
    std::vector<uint8_t> saved(size_t(p.GetSaveSize()));
    int size = int(saved.size());
    EXPECT_TRUE(p.SaveToBuffer(saved.data(), &size));
    saved.resize(size_t(size));
    source.GetObjectAction()->Shutdown();
    return saved;
  }
  static std::vector<uint8_t> MoveToMessage(const SCreatureAt& from, float x, float y) {
    return ActionMessage(from, [x, y](CObjectAction& slot) { return slot.SetMoveTo(x, y, 7); });
  }
  static std::vector<uint8_t> PlayPoseMessage(const SCreatureAt& from, uint16_t poseId) {
    return ActionMessage(from, [poseId](CObjectAction& slot) { return slot.SetPlayPose(poseId, 0, 8); });
  }

  // ---- the client's side ----

  // The scene client's reading of a creature message: the object from its
  // header, the flags, the others' view; a new creature enters the world and
  // the map where the message put it.
  CGameCreature* Receive(const std::vector<uint8_t>& message) {
    ev_base::EvMemPacket p;
    if (!p.LoadFromBuffer(message.data(), int(message.size()))) return nullptr;
    return cretest::ReadCreatureMessage(m_world, m_gameScene, p);
  }

  bool Act(CGameCreature* cre, const std::vector<uint8_t>& message) {
    ev_base::EvMemPacket p;
    if (!p.LoadFromBuffer(message.data(), int(message.size()))) return false;
    return cre->GetObjectAction()->Serialize(&p);
  }

  // ---- time and frames ----

  // One step of simulated time: the world moves its creatures, the base's
  // timers (the creatures' 30 ms graph timers among them) run, the engines
  // and the present system tick.
  void Step(uint32_t ms) {
    m_world->Tick(int32_t(ms));
    EvGetProcessList().Run(ms);
    EvGetBase()->TickEngines();
    m_present->Tick(ms);
  }
  // Steps of the creatures' graph timer for ms, the actor engine given each
  // step's time itself: the engines' tick takes its time from the base's
  // clock, which these steps leave still.
  void StepWithActors(int ms) {
    for (int i = 0; i < ms / CPresentCreature::GRAPH_TIMER_MS; ++i) {
      Step(CPresentCreature::GRAPH_TIMER_MS);
      EvEngineActor_Get()->Tick(CPresentCreature::GRAPH_TIMER_MS);
    }
  }

  // The present system's frame under the test's camera, read back whole.
  SFrame Frame() {
    SFrame frame;
    AimCamera();
    m_device->SetCamera(&m_client->GetCamera());
    EXPECT_TRUE(m_device->Clear(false, true, true, kClear, 1.0f, 0));
    EXPECT_TRUE(m_device->BeginScene());
    m_present->Render(m_device);
    m_device->EndScene();
    UINT width = 0, height = 0;
    const std::vector<DWORD> all = BackBuffer(&width, &height);
    frame.pixels.assign(size_t(kWidth) * kHeight, 0);
    for (UINT y = 0; y < height && y < UINT(kHeight); ++y)
      for (UINT x = 0; x < width && x < UINT(kWidth); ++x) frame.pixels[size_t(y) * kWidth + x] = all[size_t(y) * width + x];
    return frame;
  }

  // ---- the camera worked out again ----

  scenetest::ScreenPoint Project(Vec p) const {
    return scenetest::ProjectLookAt(p, m_eye, m_target, kFov, kWidth, kHeight);
  }
  double Ground(double x, double y) const {
    float h = 0.0f;
    EXPECT_TRUE(m_scene->GetGroundHeight(float(x), float(y), h, false)) << x << "," << y;
    return h;
  }
  // Where the middle of a creature standing at (x, y) lands.
  scenetest::ScreenPoint BodyAt(double x, double y) const { return Project({x, y, Ground(x, y) + kBodyMiddle}); }
  // The screen rectangle of a creature's box standing at (x, y), grown by
  // a margin of pixels.
  SRect BoxAt(double x, double y, int margin = 2) const {
    const double z = Ground(x, y);
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (int i = 0; i < 8; ++i) {
      const Vec corner = {x + ((i & 1) ? kBoxHalf : -kBoxHalf), y + ((i & 2) ? kBoxHalf : -kBoxHalf),
                          z + ((i & 4) ? kBoxTop : 0.0)};
      const scenetest::ScreenPoint s = Project(corner);
      x0 = std::min(x0, s.x);
      y0 = std::min(y0, s.y);
      x1 = std::max(x1, s.x);
      y1 = std::max(y1, s.y);
    }
    return {int(std::floor(x0)) - margin, int(std::floor(y0)) - margin, int(std::ceil(x1)) + margin,
            int(std::ceil(y1)) + margin};
  }

  CPresentCreature* PresentOf(const SCreatureAt& at) { return m_present->FindPresentCreature(at.id); }

  // The map shown a few frames until its blocks are in; the picture
  // without creatures then is the reference.
  SFrame Reference() {
    for (int i = 0; i < 3; ++i) {
      Step(30);
      Frame();
    }
    return Frame();
  }
  // The three creatures announced and entered; the clear actions of
  // entering run out on the next tick.
  void AnnounceAll() {
    for (const SCreatureAt* at : kAll)
      ASSERT_NE(Receive(CreatureMessage(CWorldGlNpc::CLASS_ID, *at)), nullptr) << at->name;
    Step(0);
  }
  void FadeIn() {
    for (int i = 0; i < kFadeSteps; ++i) Step(CPresentCreature::GRAPH_TIMER_MS);
    for (const SCreatureAt* at : kAll) ASSERT_EQ(PresentOf(*at)->m_fAlpha, 1.0f) << at->name;
  }
  // Whether two rectangles share a pixel.
  static bool Overlap(const SRect& a, const SRect& b) {
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
  }

  CPresentSceneMgr* m_engine = nullptr;
  CPresentScene* m_scene = nullptr;
  CWalkGrid* m_grid = nullptr;
  CGameScene* m_gameScene = nullptr;
  CGameClient* m_client = nullptr;
  CGameUser* m_user = nullptr;
  CPresent* m_present = nullptr;
  bool m_presentStarted = false;
  float m_focusZ = 0.0f;
  Vec m_eye = {0, 0, 0}, m_target = {0, 0, 0};
};

TEST_F(PresentWorldGlTest, CreaturesReadFromServerMessagesEnterTheShownMapAndFadeInWhereTheyStand) {
  const SFrame reference = Reference();
  ASSERT_TRUE(m_present->GetPresentCreatures().empty());
  // The yard covers the clear colour where the creatures will stand, and
  // their boxes lie apart on the picture.
  for (const SCreatureAt* at : kAll) {
    const SRect box = BoxAt(at->x, at->y);
    ASSERT_TRUE(box.x0 >= 0 && box.x1 < kWidth && box.y0 >= 0 && box.y1 < kHeight) << at->name;
    const scenetest::ScreenPoint feet = Project({at->x, at->y, Ground(at->x, at->y)});
    EXPECT_GT(Distance(reference.At(int(feet.x), int(feet.y)), kClear), 30) << at->name;
    for (const SCreatureAt* other : kAll) {
      if (other == at) continue;
      ASSERT_FALSE(Overlap(box, BoxAt(other->x, other->y))) << at->name << " and " << other->name;
    }
  }

  AnnounceAll();
  CGameCreature* walker = m_world->FindCreature(kWalker.id);
  ASSERT_NE(walker, nullptr);
  EXPECT_EQ(walker->GetData().m_name, kWalker.name);
  EXPECT_FLOAT_EQ(walker->m_position.x, kWalker.x);
  EXPECT_FLOAT_EQ(walker->m_position.y, kWalker.y);
  ASSERT_NE(walker->GetModel(), nullptr);
  EXPECT_EQ(walker->GetModel()->id, 1);
  // "cre enter scene" gave each a present creature on the shown scene,
  // starting from alpha 0 towards 1.
  EXPECT_EQ(m_present->GetPresentCreatures().size(), 3u);
  for (const SCreatureAt* at : kAll) {
    CPresentCreature* shown = PresentOf(*at);
    ASSERT_NE(shown, nullptr) << at->name;
    EXPECT_EQ(shown->m_pGameCre, m_world->FindCreature(at->id)) << at->name;
    EXPECT_EQ(shown->m_pScene, m_scene) << at->name;
    EXPECT_EQ(shown->m_fAlpha, 0.0f) << at->name;
    EXPECT_EQ(shown->m_fAlphaTarget, 1.0f) << at->name;
  }

  // Frames along the fade: nothing shows at alpha 0; then the creature
  // shows centred where its body projects, more strongly as alpha grows.
  const int steps[] = {0, 15, kFadeSteps};
  int stepped = 0;
  std::vector<long> strength(3, -1);
  for (int n : steps) {
    for (; stepped < n; ++stepped) Step(CPresentCreature::GRAPH_TIMER_MS);
    const float alpha = std::min(1.0f, kFadeStep * float(n));
    const SFrame frame = Frame();
    for (size_t k = 0; k < 3; ++k) {
      const SCreatureAt& at = *kAll[k];
      SCOPED_TRACE(testing::Message() << at.name << " after " << n << " steps");
      CPresentCreature* shown = PresentOf(at);
      ASSERT_NE(shown, nullptr);
      EXPECT_NEAR(shown->m_fAlpha, alpha, 1e-4f);
      const SDiff diff = Compare(frame, reference, BoxAt(at.x, at.y));
      if (n == 0) {
        EXPECT_EQ(diff.count, 0) << "an unfaded creature leaves the scene's colours";
      } else {
        EXPECT_GT(diff.count, 20) << "the creature shows where it projects";
        const scenetest::ScreenPoint body = BodyAt(at.x, at.y);
        EXPECT_NEAR(diff.cx, body.x, 4.0);
        EXPECT_NEAR(diff.cy, body.y, 6.0);
      }
      EXPECT_GT(diff.total, strength[k]) << "more alpha, more of the creature over the scene";
      strength[k] = diff.total;
    }
  }
}

TEST_F(PresentWorldGlTest, AMoveToFromAnActionMessageCarriesTheShownCreatureAcrossTheYard) {
  const SFrame reference = Reference();
  AnnounceAll();
  FadeIn();
  // The band the walk crosses on the picture holds no other creature.
  const SRect start = BoxAt(kWalker.x, kWalker.y), end = BoxAt(kWalkToX, kWalkToY);
  const SRect band = {std::min(start.x0, end.x0), std::min(start.y0, end.y0), std::max(start.x1, end.x1),
                      std::max(start.y1, end.y1)};
  ASSERT_FALSE(Overlap(start, end));
  for (const SCreatureAt* other : {&kActor, &kLeaver}) ASSERT_FALSE(Overlap(band, BoxAt(other->x, other->y)));

  CGameCreature* walker = m_world->FindCreature(kWalker.id);
  ASSERT_NE(walker, nullptr);
  ASSERT_TRUE(Act(walker, MoveToMessage(kWalker, kWalkToX, kWalkToY)));
  EXPECT_EQ(walker->GetObjectAction()->GetActionType(), ACT_MoveTo);
  Step(0);  // the action begins

  // After n steps of 30 ms the walker has gone 30 n x 0.2 units east, up to
  // the target; the shown creature stands there and shows there.
  const double perMs = kMoveSpeed / 1000.0;
  const int steps[] = {0, 16, 36};
  int stepped = 0;
  double lastX = -1;
  for (int n : steps) {
    for (; stepped < n; ++stepped) Step(30);
    SCOPED_TRACE(testing::Message() << "after " << n << " steps");
    const double x = std::min<double>(kWalkToX, kWalker.x + perMs * 30 * n);
    EXPECT_NEAR(walker->m_position.x, x, 1e-3);
    EXPECT_NEAR(walker->m_position.y, kWalker.y, 1e-3);
    CPresentCreature* shown = PresentOf(kWalker);
    ASSERT_NE(shown, nullptr);
    EXPECT_NEAR(shown->m_vPos.x, x, 1e-3);
    EXPECT_NEAR(shown->m_vPos.y, kWalker.y, 1e-3);
    EXPECT_NEAR(shown->m_vPos.z, Ground(x, kWalker.y), 1e-2);
    // While the game action runs, the shown creature runs its present move.
    EXPECT_EQ(shown->GetPresentActionType(), x < kWalkToX ? int(ACT_MoveTo) : 0);

    const SFrame frame = Frame();
    const SDiff diff = Compare(frame, reference, band);
    const scenetest::ScreenPoint body = BodyAt(x, kWalker.y);
    EXPECT_GT(diff.count, 20);
    EXPECT_NEAR(diff.cx, body.x, 4.0);
    EXPECT_NEAR(diff.cy, body.y, 6.0);
    EXPECT_GT(diff.cx, lastX) << "the creature moves east on the picture";
    lastX = diff.cx;
  }
  // Arrived: the action is over and the start shows the scene again.
  EXPECT_EQ(walker->GetObjectAction()->GetActionType(), ACT_None);
  EXPECT_EQ(Compare(Frame(), reference, start).count, 0);
}

TEST_F(PresentWorldGlTest, ACreatureTheServerRemovesFadesOutToTheScenesColoursAndIsThenDeleted) {
  const SFrame reference = Reference();
  AnnounceAll();
  FadeIn();
  const SRect box = BoxAt(kLeaver.x, kLeaver.y);
  const long full = Compare(Frame(), reference, box).total;
  ASSERT_GT(full, 0);

  // The removal: the world destroys the creature at the end of its tick,
  // which takes it out of the map ("cre leave scene"); its shown creature
  // stays to fade, without its game creature.
  CGameCreature* leaver = m_world->FindCreature(kLeaver.id);
  ASSERT_NE(leaver, nullptr);
  CPresentCreature* shown = PresentOf(kLeaver);
  m_world->DestroyObject(leaver, false);
  Step(CPresentCreature::GRAPH_TIMER_MS);
  EXPECT_EQ(m_world->FindCreature(kLeaver.id), nullptr);
  ASSERT_EQ(PresentOf(kLeaver), shown);
  EXPECT_EQ(shown->m_bActive, 0);
  EXPECT_EQ(shown->m_pGameCre, nullptr);
  EXPECT_NEAR(shown->m_fAlpha, 1.0f - kFadeStep, 1e-4f);

  // Half way the creature is fainter than it was, but still there.
  for (int i = 1; i < 17; ++i) Step(CPresentCreature::GRAPH_TIMER_MS);
  EXPECT_NEAR(shown->m_fAlpha, 1.0f - 17 * kFadeStep, 1e-4f);
  const SDiff half = Compare(Frame(), reference, box);
  EXPECT_GT(half.count, 20);
  EXPECT_LT(half.total, full);

  // Once the fade has finished the present system deletes it, and its place
  // shows the scene's own colours; the others are still shown.
  int left = 0;
  while (PresentOf(kLeaver) && left < kFadeSteps) {
    Step(CPresentCreature::GRAPH_TIMER_MS);
    ++left;
  }
  EXPECT_EQ(PresentOf(kLeaver), nullptr);
  EXPECT_EQ(17 + left, kFadeSteps) << "1 / 0.03 steps, rounded up";
  const SFrame after = Frame();
  EXPECT_EQ(Compare(after, reference, box).count, 0);
  for (const SCreatureAt* at : {&kWalker, &kActor}) {
    ASSERT_NE(PresentOf(*at), nullptr) << at->name;
    EXPECT_GT(Compare(after, reference, BoxAt(at->x, at->y)).count, 20) << at->name;
  }
}

TEST_F(PresentWorldGlTest, APosePlayedFromAnActionMessageIsTheCreaturesPresentActionUntilTheGameActionEnds) {
  AnnounceAll();
  FadeIn();
  CGameCreature* actor = m_world->FindCreature(kActor.id);
  ASSERT_NE(actor, nullptr);
  CPresentCreature* shown = PresentOf(kActor);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->GetPresentActionType(), 0);

  // Pose 2 of the sample pose table is "walk", which the sample hero has.
  ASSERT_TRUE(Act(actor, PlayPoseMessage(kActor, 2)));
  Step(0);  // the action begins: "cre action begin"
  EXPECT_EQ(actor->GetObjectAction()->GetActionType(), ACT_PlayPose);
  EXPECT_EQ(shown->GetPresentActionType(), int(ACT_PlayPose));
  Step(30);
  EXPECT_TRUE(shown->IsCurPose("walk"));
  // The others run none.
  EXPECT_EQ(PresentOf(kWalker)->GetPresentActionType(), 0);
  EXPECT_EQ(PresentOf(kLeaver)->GetPresentActionType(), 0);

  // A pose that is not held plays once: the present action goes when its
  // model says the pose has ended, while the game action lasts its default
  // 6000 ms.
  int ms = 30;
  Step(30);
  ms += 30;
  EXPECT_EQ(shown->GetPresentActionType(), int(ACT_PlayPose));
  shown->OnPoseEnd(shown->m_pGraph->GetCurrentPose());
  Step(30);
  ms += 30;
  EXPECT_EQ(shown->GetPresentActionType(), 0);
  EXPECT_EQ(actor->GetObjectAction()->GetActionType(), ACT_PlayPose);
  while (actor->GetObjectAction()->GetActionType() == ACT_PlayPose && ms < 10000) {
    Step(30);
    ms += 30;
  }
  EXPECT_EQ(ms, 6000);
  EXPECT_EQ(shown->GetPresentActionType(), 0);
  EXPECT_EQ(PresentOf(kActor), shown);
}

TEST_F(PresentWorldGlTest, ATrackMissileIsDrawnWhereItsFlightPutsItAndLeavesWithItsHit) {
  AnnounceAll();
  FadeIn();
  const SFrame before = Frame();
  CPresentCreature* from = PresentOf(kWalker);
  CPresentCreature* to = PresentOf(kActor);
  ASSERT_TRUE(from && to);
  // The sample hero as the missile's model, launched at 0.5 units a
  // millisecond from the walker's body towards the actor's.
  STrackMissileContext context;
  SReleaseParam release;
  SSkillPresentParam graph;
  context.pReleaseParam = &release;
  context.pPresentParam = &graph;
  context.Result.targetId = int32_t(kActor.id);
  context.vStart = from->GetBodyPos(0.5f, false);
  context.fSpeed = 0.5f;
  CTrackMissile* missile = new CTrackMissile();
  ASSERT_EQ(missile->Init(m_present, m_scene, from, "hero.koa", &context), 1);
  ASSERT_EQ(m_scene->AddSceneObject(missile), 1);
  const EvVector3 aim = to->GetBodyPos(0.5f, false);
  // 200 ms: 100 units along the straight line to the aim point.
  Step(200);
  const double dx = aim.x - context.vStart.x, dy = aim.y - context.vStart.y, dz = aim.z - context.vStart.z;
  const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
  ASSERT_GT(d, 150.0);
  const Vec at = {context.vStart.x + 100 * dx / d, context.vStart.y + 100 * dy / d, context.vStart.z + 100 * dz / d};
  EXPECT_NEAR(missile->m_vPos.x, at.x, 0.5);
  EXPECT_NEAR(missile->m_vPos.y, at.y, 0.5);
  const SFrame flying = Frame();
  const scenetest::ScreenPoint point = Project(at);
  ASSERT_TRUE(point.x > 8 && point.x < kWidth - 8 && point.y > 8 && point.y < kHeight - 8);
  const SRect around = {int(point.x) - 6, int(point.y) - 6, int(point.x) + 6, int(point.y) + 6};
  EXPECT_GT(Compare(flying, before, around).count, 4) << "the missile shows where it flies";
  // Far from it (the leaver) nothing changed.
  EXPECT_EQ(Compare(flying, before, BoxAt(kLeaver.x, kLeaver.y)).count, 0);
  // It arrives, reports and is removed: the frame is the one before again
  // where it flew.
  for (int i = 0; i < 40 && !m_scene->GetSceneObjects().empty(); ++i) Step(30);
  EXPECT_TRUE(m_scene->GetSceneObjects().empty());
  EXPECT_EQ(Compare(Frame(), before, around).count, 0);
}

// With the character statistics on ("stat char on"), each frame of the
// present system hands the actor engine's lines to the device's debug text.
TEST_F(PresentWorldGlTest, TheCharacterStatisticsAreTheDevicesDebugLinesWhileTheyAreOn) {
  AnnounceAll();
  ev_graph_dx8::EvgDebugLines* lines = m_device->GetDebugLines();
  ASSERT_NE(lines, nullptr);
  auto shown = [&] {
    std::vector<std::string> out;
    for (int32_t i = 0; i < lines->Count(); ++i) out.push_back(lines->Line(i));
    return out;
  };
  for (bool on : {true, false}) {
    CPresent::SetStat(on);
    lines->Clear();
    Frame();
    const std::vector<std::string> got = shown();
    const auto head = std::find(got.begin(), got.end(), std::string("Actor:\n"));
    ASSERT_EQ(head != got.end(), on);
    if (!on) continue;
    ASSERT_GE(got.end() - head, 16);
    EXPECT_EQ(*(head + 15), "0 ribbon tri\n");
    EXPECT_NE((head + 10)->find(" actor tri\n"), std::string::npos);
    EXPECT_NE(*(head + 10), "0 actor tri\n") << "the creatures drawn this frame";
  }
  CPresent::SetStat(false);
  lines->Clear();
}


// A player who falls in a fight and is revived there: his hat sits on his
// head while he stands, lies with him while he is dead, and he stands up
// again on revival with the hat on his head as before he fell. Seen close:
// the hat is the hero's yellow, the hair above the face the darkest brown.
TEST_F(PresentWorldGlTest, AHeroFallenInAFightStandsUpOnRevivalWithHisHatOnHisHead) {
  const SCreatureAt hero = {9010, "Hero", float(kFocusX), float(kFocusY) + 40};
  const double feet = Ground(hero.x, hero.y);
  m_eye = {hero.x, hero.y - 110, feet + 60};
  m_target = {hero.x, hero.y, feet + 26};
  const SFrame reference = Reference();
  CGameCreature* cre = Receive(CreatureMessage(1005, hero));
  ASSERT_NE(cre, nullptr);
  ASSERT_TRUE(cre->IsUser());
  Step(0);
  CPresentCreature* shown = PresentOf(hero);
  ASSERT_NE(shown, nullptr);
  auto poseStarts = [&](const char* prefix) {
    const SPose* pose = shown->m_pGraph->GetCurrentPose();
    return pose && pose->m_name.compare(0, std::strlen(prefix), prefix) == 0;
  };
  StepWithActors(kFadeSteps * CPresentCreature::GRAPH_TIMER_MS);
  ASSERT_EQ(shown->m_fAlpha, 1.0f);

  // The lowest row of the hat and the highest of the hair, over the whole
  // picture (the hero stands alone in it).
  struct SHead {
    int hatBottom = -1, hairTop = -1, hat = 0, hair = 0;
    std::vector<std::pair<int, int>> hatAt, hairAt;
    // The fewest pixels between the hat and the hair, across or down.
    int Gap() const {
      int best = kWidth;
      for (const auto& a : hatAt)
        for (const auto& b : hairAt) best = std::min(best, std::max(std::abs(a.first - b.first), std::abs(a.second - b.second)));
      return best;
    }
  };
  auto measure = [&](const SFrame& frame) {
    SHead out;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const DWORD c = frame.At(x, y);
        if (Distance(c, reference.At(x, y)) <= kDiffThreshold) continue;
        const int r = Channel(c, 16), g = Channel(c, 8), b = Channel(c, 0);
        if (r > 80 && r >= g && g * 10 > r * 6 && b * 10 < g * 6) {
          out.hatBottom = std::max(out.hatBottom, y);
          ++out.hat;
          out.hatAt.push_back({x, y});
        }
        if (r < 80 && g < 55 && b < 40 && r > b) {
          if (out.hairTop < 0) out.hairTop = y;
          ++out.hair;
          out.hairAt.push_back({x, y});
        }
      }
    return out;
  };
  const SHead standing = measure(Frame());
  ASSERT_GT(standing.hat, 10);
  ASSERT_GT(standing.hair, 10);
  EXPECT_NEAR(standing.hatBottom, standing.hairTop, 2) << "the hat on the head";

  // The fall lasts half a second; then he lies.
  cre->Die(nullptr, 0);
  StepWithActors(900);
  ASSERT_TRUE(poseStarts("dead"));
  const SHead dead = measure(Frame());
  EXPECT_GT(dead.hairTop, standing.hairTop + 20) << "he lies lower than he stood";
  // He lies on his side: the hat is beside his head, touching the hair.
  EXPECT_LE(dead.Gap(), 2) << "the hat lies with the head";

  // Revived while the fight goes on.
  cre->m_bInBattle = 1;
  cre->m_reviveTime = 0;
  cre->Revive(nullptr, 1);
  ASSERT_FALSE(cre->IsDead());
  StepWithActors(300);
  EXPECT_FALSE(poseStarts("dead")) << "he does not lie on";
  // As he stood before he fell, but for the few pixels his wait sways by.
  const SHead revived = measure(Frame());
  EXPECT_NEAR(revived.hairTop, standing.hairTop, 6) << "he stands as before he fell";
  EXPECT_NEAR(revived.hatBottom, revived.hairTop, 2) << "the hat on the head";
}

// A player killed in a fight falls and lies full length on the ground: his
// figure, tall and narrow while he stands, is wide and low once he is dead,
// its lowest row where his feet stood (not sunk below the ground) and its
// top far below his standing head. So in the yard and on the meadow at the
// hill's foot, where the wolves are fought (there the ground rises a little
// over the flat). His shadow on the grass (the ground's own colour, only
// darker) is no part of the figure.
TEST_F(PresentWorldGlTest, AHeroKilledInAFightLiesFullLengthOnTheGround) {
  // The heroine (her own model row) falls as he does.
  const struct {
    SCreatureAt at;
    uint8_t sex;
  } places[] = {{{9012, "Yard", float(kFocusX), float(kFocusY) + 40}, 0},
                {{9013, "Meadow", 2480.0f, 3420.0f}, 0},
                {{9015, "Heroine", float(kFocusX) + 200, float(kFocusY) + 40}, 1}};
  for (const auto& place : places) {
    const SCreatureAt& hero = place.at;
    SCOPED_TRACE(hero.name);
    // The player stands just south of him: the blocks around come in.
    m_user->m_position = EvVector3(hero.x, hero.y - 40, 0);
    for (int i = 0; i < 3; ++i) {
      m_scene->UpdateViewer(EvVector3(hero.x, hero.y, 0.0f));
      EvGetBase()->TickEngines();
    }
    const double feet = Ground(hero.x, hero.y);
    m_eye = {hero.x, hero.y - 150, feet + 70};
    m_target = {hero.x, hero.y, feet + 20};
    const SFrame reference = Reference();
    CGameCreature* cre = Receive(CreatureMessage(1005, hero, false, place.sex ? 20 : 1, place.sex));
    ASSERT_NE(cre, nullptr);
    // He faces the eye, so that he falls across the picture.
    cre->SetDirection(EvVector3(0, -1, 0));
    Step(0);
    CPresentCreature* shown = PresentOf(hero);
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(shown->m_pGraph->GetActor(), nullptr);
    EXPECT_EQ(shown->m_pGraph->GetActor()->m_properties.GetString("name", ""), place.sex ? "heroine" : "hero");
    StepWithActors(kFadeSteps * CPresentCreature::GRAPH_TIMER_MS);
    ASSERT_EQ(shown->m_fAlpha, 1.0f);

    // The rows and columns the figure covers.
    struct SBounds {
      int x0 = kWidth, y0 = kHeight, x1 = -1, y1 = -1, count = 0;
      int Width() const { return x1 - x0 + 1; }
      int Height() const { return y1 - y0 + 1; }
    };
    auto figure = [&](const SFrame& frame) {
      SBounds out;
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
          const DWORD c = frame.At(x, y), r = reference.At(x, y);
          if (Distance(c, r) <= kDiffThreshold) continue;
          // A shadow: every channel darker by about one factor.
          double lo = 1e9, hi = -1e9;
          bool darker = true;
          for (int shift : {0, 8, 16}) {
            const int a = Channel(c, shift), b = Channel(r, shift);
            darker = darker && a <= b + 4;
            const double f = (a + 8.0) / (b + 8.0);
            lo = std::min(lo, f);
            hi = std::max(hi, f);
          }
          if (darker && hi - lo < 0.2) continue;
          out.x0 = std::min(out.x0, x);
          out.x1 = std::max(out.x1, x);
          out.y0 = std::min(out.y0, y);
          out.y1 = std::max(out.y1, y);
          ++out.count;
        }
      return out;
    };
    const SBounds standing = figure(Frame());
    ASSERT_GT(standing.count, 50);
    ASSERT_GT(standing.Height(), standing.Width()) << "he stands";
    const double ground = Project({hero.x, hero.y, feet}).y;
    EXPECT_NEAR(standing.y1, ground, 8) << "on his feet";

    cre->GetData().m_hp = 0;
    cre->Die(nullptr, 0);
    StepWithActors(900);
    ASSERT_TRUE(shown->m_pGraph->GetCurrentPose());
    ASSERT_EQ(shown->m_pGraph->GetCurrentPose()->m_name.compare(0, 4, "dead"), 0);
    const SBounds dead = figure(Frame());
    ASSERT_GT(dead.count, 50) << "nothing of him shows";
    EXPECT_GT(dead.Width(), 2 * dead.Height()) << dead.Width() << " x " << dead.Height();
    EXPECT_GT(dead.Width() * 2, standing.Width() * 3) << "his length lies across the ground";
    EXPECT_LT(dead.Height() * 2, standing.Height()) << "nothing of him stands";
    EXPECT_NEAR(dead.y1, standing.y1, 8) << "on the ground, not in it";
  }
}

// A wolf the server shows already dead (a corpse that lies beside the player
// as he enters) lies in its death pose from the first frame, held on the
// pose's last frames, and its overhead bar is empty.
TEST_F(PresentWorldGlTest, ACorpseTheServerShowsLiesInItsDeathPoseUnderAnEmptyBar) {
  const uint16_t kWolfModel = 42;
  const SCreatureAt corpse = {9014, "Corpse", float(kFocusX) + 40, float(kFocusY) + 40};
  CGameCreature* cre = Receive(CreatureMessage(CWorldGlNpc::CLASS_ID, corpse, true, kWolfModel));
  ASSERT_NE(cre, nullptr);
  ASSERT_TRUE(cre->IsDead());
  Step(0);
  CPresentCreature* shown = PresentOf(corpse);
  ASSERT_NE(shown, nullptr);
  StepWithActors(kFadeSteps * CPresentCreature::GRAPH_TIMER_MS);
  const SPose* pose = shown->m_pGraph->GetCurrentPose();
  ASSERT_NE(pose, nullptr);
  EXPECT_EQ(pose->m_name.compare(0, 4, "dead"), 0) << pose->m_name;
  const SPose* die = shown->m_pGraph->FindPose("die");
  ASSERT_NE(die, nullptr);
  EXPECT_GE(pose->m_first, die->m_last) << "the frames after the fall";
  ASSERT_NE(shown->m_pHud, nullptr);
  ASSERT_NE(shown->m_pHud->GetBloodBar(), nullptr);
  EXPECT_EQ(shown->m_pHud->GetBloodBar()->GetValue(), 0.0);
}

// The same hero reads as the same hero from one picture to the next: his
// coat, whose two cloths the pose's frames blend, keeps its blue through a
// whole wait (the blend running from one cloth to the other and back).
TEST_F(PresentWorldGlTest, TheHerosCoatKeepsItsColourThroughHisPoses) {
  const SCreatureAt hero = {9011, "Hero", float(kFocusX), float(kFocusY) + 40};
  const double feet = Ground(hero.x, hero.y);
  m_eye = {hero.x, hero.y - 110, feet + 60};
  m_target = {hero.x, hero.y, feet + 26};
  Reference();
  ASSERT_NE(Receive(CreatureMessage(1005, hero)), nullptr);
  Step(0);
  CPresentCreature* shown = PresentOf(hero);
  ASSERT_NE(shown, nullptr);
  auto step = [&] { StepWithActors(CPresentCreature::GRAPH_TIMER_MS); };
  for (int i = 0; i < kFadeSteps; ++i) step();
  ASSERT_EQ(shown->m_fAlpha, 1.0f);
  // The middle of the torso, 20 above the feet, whatever the pose's sway.
  const scenetest::ScreenPoint torso = Project({hero.x, hero.y, feet + 20});
  int lowest = 255, highest = 0;
  std::set<int> frames;
  for (int n = 0; n < 50; ++n, step()) {
    const SFrame frame = Frame();
    int r = 0, g = 0, b = 0;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        const DWORD c = frame.At(int(torso.x) + dx, int(torso.y) + dy);
        r += Channel(c, 16), g += Channel(c, 8), b += Channel(c, 0);
      }
    r /= 25, g /= 25, b /= 25;
    frames.insert(shown->m_pGraph->GetLastEvaluatedFrame());
    SCOPED_TRACE(testing::Message() << "frame " << shown->m_pGraph->GetLastEvaluatedFrame() << ": " << r << ","
                                    << g << "," << b);
    EXPECT_GT(b, r + 30) << "a blue coat";
    EXPECT_GT(b, g + 15) << "a blue coat";
    lowest = std::min(lowest, r);
    highest = std::max(highest, r);
  }
  EXPECT_GE(frames.size(), 15u) << "the wait ran through its frames";
  EXPECT_LT(highest - lowest, 40) << "no cloth turns it red";
}

TEST_F(PresentWorldGlTest, ThePointerOnACreaturesHeadFindsItThroughTheSceneLabel) {
  // The world layer's scene hint makes the big scene label at its start; it
  // shows no text until a scene is announced, and it takes no mouse events.
  CUiSceneHint hint;
  ASSERT_TRUE(hint.Init());
  ui::EvUiWidget* label = hint.GetSceneLabel();
  ASSERT_NE(label, nullptr);
  AnnounceAll();
  FadeIn();
  Frame();
  const double z = Ground(kActor.x, kActor.y);
  const scenetest::ScreenPoint head = Project({kActor.x, kActor.y, z + kBoxTop - 4});
  const scenetest::ScreenPoint legs = Project({kActor.x, kActor.y, z + 6});
  const int x = int(head.x), y = int(head.y);
  // The label lies over the head, its foot 10 pixels below the pointer (in
  // the full window it lies over the upper bodies of the creatures in the
  // middle of the screen).
  label->MoveTo(ui::SUiPoint(x - 300, y + 10 - 41), false, true);
  ASSERT_TRUE(label->getVisible());
  const ui::SUiRect& over = label->GetRect();
  ASSERT_TRUE(over.left <= x && x <= over.right && over.top <= y && y <= over.bottom);
  ASSERT_GT(legs.y, y + 12.0) << "the legs lie below the label";
  // The pointer comes there the way the window hands it on; the pick timer
  // then looks.
  auto pointAt = [&](int px, int py) {
    ui::EvUiGetDesktop().OnMouseMove(px, py);
    m_present->OnMouseMove(px, py, 0, 0);
    m_present->OnTimer(0, CPresent::HIT_TEST_TIMER_VALUE);
    return m_present->m_pMouseOnCre;
  };
  EXPECT_EQ(pointAt(int(legs.x), int(legs.y)), PresentOf(kActor)) << "the legs, below the label";
  EXPECT_EQ(pointAt(x, y), PresentOf(kActor)) << "the head, under the label";
  // A widget that takes the mouse still keeps the world from it.
  label->ModifyFlag(ui::UIFLAG_MOUSEEVENT, 0);
  EXPECT_EQ(pointAt(int(legs.x), int(legs.y)), PresentOf(kActor));
  EXPECT_EQ(pointAt(x, y), nullptr) << "a widget that takes the mouse hides the creature";
  label->ModifyFlag(0, ui::UIFLAG_MOUSEEVENT);
  m_present->_SetMouseOnCre(nullptr);
}

}  // namespace

}  // namespace present_world_gl_test
