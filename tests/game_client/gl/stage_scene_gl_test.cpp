// The login scenes as the player sees them: the sample scripts of the login
// and selection screens drive the stage script renderer on the gl back end
// over the sample "login" actor. The stands must come out lit where they
// project (not the clear colour, not black), a role hung on "Box01" at the
// showcase scale must be drawn where it projects, every hook the renderer
// calls must exist in the scripts, and the log must hold no error line.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "actor/actor_sys.h"
#include "actor/ev_actor.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "graph/evg_graph.h"
#include "dx8_test_support.h"
#include "gs_loginsession/select_role.h"
#include "gs_loginsession/stage_script_render.h"

namespace stage_scene_gl_test {

namespace {

using dx8test::Dx8Test;

const int kWidth = 320;
const int kHeight = 240;
const DWORD kClear = 0xFF30A030;  // the client's green
const char kLoginScript[] = EV_CLIENT_DIR "/local/common/loginsession/login.lua";
const char kSelectScript[] = EV_CLIENT_DIR "/local/common/loginsession/select_role.lua";
const char kCreateScript[] = EV_CLIENT_DIR "/local/common/loginsession/create_role.lua";

// The stands of the sample "login" actor, from its description: six at
// radius 120 about the root, "Box01" at -90 degrees and each next one 60
// degrees on, each with a plinth 8 high.
const float kStandRadius = 120.0f;
const float kPlinthTop = 8.0f;
const float kShowcaseScale = 0.88f;
// The sample hero's hit box rises 44 above its feet.
const float kHeroHeight = 44.0f;

EvVector3 Stand(int n) {
  const float angle = (-90.0f + 60.0f * static_cast<float>(n)) * 3.14159265f / 180.0f;
  return EvVector3(kStandRadius * std::cos(angle), kStandRadius * std::sin(angle), 0.0f);
}

// Keeps the root log's messages where the device tests keep theirs.
class LineTap : public ev_base::EvLogOutput {
 public:
  LineTap() : ev_base::EvLogOutput("stagetap") {}

 protected:
  void DoAppend(const EvLogEvent& event) override { dx8test::LogLines().push_back(event.m_message); }
};

void LogTap() {
  EvGetBase()->GetRootLog()->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(new LineTap()));
}

int Channel(DWORD c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

class StageSceneGlTest : public Dx8Test {
 protected:
  StageSceneGlTest() : Dx8Test("gl") {}
  void SetUp() override {
    Dx8Test::SetUp();
    // The actors are found by the client's own folder names, under the pack's tree.
    ASSERT_NE(getcwd(m_cwd, sizeof m_cwd), nullptr);
    ASSERT_EQ(chdir(EV_CLIENT_DIR "/packed"), 0);
    // The device test's engines, with the script and actor engines beside them.
    const std::string ini =
        "+[base.engine]\nwindow=local,EvWindowMgr\ngraph=local,EvGraph\nscript=local,EvScriptMgr\n"
        "actor=local,EvEngineActor\n[base.log]\nConsole=false\nPriority=7\n[script]\nlanguage=\"lua\"\nlog=true\n"
        "[window.device]\nClassName=EvWin32Window\nCreateWnd=main\n"
        "[main]\nTitle=stage\nx=0\ny=0\nw=" + std::to_string(kWidth) + "\nh=" + std::to_string(kHeight) + "\n"
        "[graph.device]\nClassName=EvgDeviceD3D8\nFramework=EventFramework\nAutoCreate=1\n"
        "[graph.texture.path]\npacked=\"texture\"\n";
    m_started = evBaseInit(ini.c_str(), nullptr, nullptr);
    ASSERT_TRUE(m_started) << evBaseError;
    m_device = dynamic_cast<ev_graph_dx8::EvgDeviceD3D8*>(EvGraph_GetDevice());
    ASSERT_NE(m_device, nullptr);
    LogTap();
    ASSERT_NE(EvEngineActor_Get(), nullptr);
    EvEngineActor_Get()->AddSearchPath("model\\actor\\", EV_DATA_ACTOR);
    EvEngineActor_Get()->AddSearchPath("model\\actor\\", EV_DATA_SKIN);
  }
  void TearDown() override {
    DestroyActorInstance(m_hero);
    delete m_render;
    m_render = nullptr;
    Dx8Test::TearDown();
    if (chdir(m_cwd) != 0) ADD_FAILURE() << "cannot go back to " << m_cwd;
  }

  // The renderer started over a sample script at step 0, as a stage enters.
  void Enter(const char* script) {
    m_render = new CStageScriptRender();
    ASSERT_TRUE(m_render->LoadScript(script)) << Log();
    m_render->m_cRenderStep = 0;
    m_render->Start();
    ASSERT_NE(m_render->m_pLoginActor, nullptr) << Log();
  }
  // A showcase body as the selection stage builds one: the sample hero at
  // 0.88, idling in "wait", hung on the stand's link point.
  void HangHero(const char* linkPoint) {
    m_hero = MakeActorInstance("hero.koa");
    ASSERT_NE(m_hero, nullptr) << Log();
    ASSERT_TRUE(m_hero->GetActor()->LoadRelatedActFiles(0));
    ASSERT_TRUE(m_hero->Create(Device(), nullptr));
    m_hero->SetScale(kShowcaseScale, kShowcaseScale, kShowcaseScale);
    m_hero->PlayPose("wait", true, 1.0f, false, true, false);
    ASSERT_TRUE(m_hero->LinkTo(m_render->m_pLoginActor, linkPoint));
  }
  // One frame of the stage: tick, clear, the renderer's pass, then the roles
  // between the role hooks, as the selection stage draws them.
  void Frame(bool withHero) {
    m_render->Tick(33);
    EvEngineActor_Get()->Tick(33);
    ASSERT_TRUE(Device()->Clear(false, true, true, kClear, 1.0f, 0));
    ASSERT_TRUE(Device()->BeginScene());
    m_render->Render(Device());
    m_render->BeforeRenderRole(Device());
    if (withHero && m_hero) {
      m_hero->Render(Device(), 2);
      m_hero->Render(Device(), 1);
    }
    m_render->AfterRenderRole(Device());
    Device()->EndScene();
  }
  // Where a world point lands on the back buffer through camera 0; false
  // when it is behind the eye or off the screen.
  bool Project(const EvVector3& p, int* x, int* y) {
    const float* m = m_render->GameCamera(0).m_matViewProj.m;
    float clip[4];
    for (int j = 0; j < 4; ++j) clip[j] = p.x * m[j] + p.y * m[4 + j] + p.z * m[8 + j] + m[12 + j];
    if (clip[3] <= 0.0f) return false;
    *x = static_cast<int>(std::lround((clip[0] / clip[3] + 1.0f) * 0.5f * kWidth));
    *y = static_cast<int>(std::lround((1.0f - clip[1] / clip[3]) * 0.5f * kHeight));
    return *x >= 2 && *y >= 2 && *x < kWidth - 2 && *y < kHeight - 2;
  }
  // Lit: neither the clear colour nor near black.
  static bool Lit(DWORD c) {
    const bool clear = (c & 0xFFFFFF) == (kClear & 0xFFFFFF);
    return !clear && Channel(c, 16) + Channel(c, 8) + Channel(c, 0) > 90;
  }
  std::vector<DWORD> Window(int cx, int cy, int half) {
    std::vector<DWORD> out;
    for (int y = cy - half; y <= cy + half; ++y)
      for (int x = cx - half; x <= cx + half; ++x)
        out.push_back(x >= 0 && y >= 0 && x < kWidth && y < kHeight ? Pixel(UINT(x), UINT(y)) : 0);
    return out;
  }
  // The script errors the renderer logs ("CStageScriptRender::... Error: ...").
  static std::vector<std::string> Errors() {
    std::vector<std::string> out;
    for (const std::string& line : dx8test::LogLines())
      if (line.find("Error") != std::string::npos || line.find("nil value") != std::string::npos) out.push_back(line);
    return out;
  }
  static std::string Log() {
    std::string all;
    for (const std::string& line : dx8test::LogLines()) all += line;
    return all;
  }

  char m_cwd[4096] = {};
  CStageScriptRender* m_render = nullptr;
  EV_ActorInstance* m_hero = nullptr;
};

TEST_F(StageSceneGlTest, TheLoginScriptTiltsTheCameraByRadiansAboveThePivot) {
  Enter(kLoginScript);
  Frame(false);
  // The eye sits 420 from the pivot 70 above the root (focus 40 up, 30 more),
  // tilted 1.15 radians from straight down, in front of "Box01" (minus y).
  const EvVector3& eye = m_render->GameCamera(0).m_vPosition;
  const float dz = eye.z - 70.0f;
  EXPECT_NEAR(std::sqrt(eye.x * eye.x + eye.y * eye.y + dz * dz), 420.0f, 0.5f);
  EXPECT_NEAR(dz, 420.0f * std::cos(1.15f), 0.5f);
  EXPECT_NEAR(eye.x, 0.0f, 0.5f);
  EXPECT_LT(eye.y, -300.0f);
}

TEST_F(StageSceneGlTest, EveryStandOfTheLoginStageIsLitWhereItProjects) {
  struct Case {
    const char* script;
  } cases[] = {{kLoginScript}, {kSelectScript}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Enter(c.script);
    Frame(false);
    Frame(false);
    int seen = 0;
    for (int n = 0; n < 6; ++n) {
      EvVector3 top = Stand(n);
      top.z = kPlinthTop;
      int x = 0, y = 0;
      if (!Project(top, &x, &y)) continue;
      ++seen;
      const DWORD pixel = Pixel(UINT(x), UINT(y));
      EXPECT_TRUE(Lit(pixel)) << "Box0" << n + 1 << " at (" << x << ", " << y << ") is 0x" << std::hex << pixel;
    }
    // From the front, the whole table is in view.
    EXPECT_EQ(seen, 6);
    // The floor between the stands is lit too.
    int x = 0, y = 0;
    ASSERT_TRUE(Project(EvVector3(0, -60, 0), &x, &y));
    EXPECT_TRUE(Lit(Pixel(UINT(x), UINT(y)))) << std::hex << Pixel(UINT(x), UINT(y));
    EXPECT_EQ(Errors(), std::vector<std::string>()) << Log();
    m_render->Stop();
    delete m_render;
    m_render = nullptr;
  }
}

TEST_F(StageSceneGlTest, ARoleOnBox01IsDrawnWhereItProjects) {
  Enter(kSelectScript);
  HangHero("Box01");
  SSelectRole role;
  role.nIndex = 0;
  role.pRole = m_hero;
  role.RoleInfo.strName = "role0";
  m_render->RoleAdd2("role0", &role);
  m_render->OnSelectRole2(&role);
  for (int i = 0; i < 3; ++i) Frame(false);
  // The role stands on its plinth's top, not sunk into it to the knees.
  const EvVector3 feet = m_hero->GetWorldMatrix()[3];
  EXPECT_NEAR(feet.x, Stand(0).x, 0.5f);
  EXPECT_NEAR(feet.y, Stand(0).y, 0.5f);
  EXPECT_NEAR(feet.z, kPlinthTop, 0.05f);
  // The middle of the role: Box01's plinth top plus half the scaled figure.
  EvVector3 middle = Stand(0);
  middle.z = kPlinthTop + kShowcaseScale * kHeroHeight * 0.5f;
  int x = 0, y = 0;
  ASSERT_TRUE(Project(middle, &x, &y));
  const std::vector<DWORD> without = Window(x, y, 4);
  Frame(true);
  const std::vector<DWORD> with = Window(x, y, 4);
  int changed = 0, lit = 0;
  for (size_t i = 0; i < with.size(); ++i) {
    if (with[i] == without[i]) continue;
    ++changed;
    if (Channel(with[i], 16) + Channel(with[i], 8) + Channel(with[i], 0) > 60) ++lit;
  }
  // Most of a 9 x 9 window about the role's middle is the role, and lit.
  EXPECT_GT(changed, 20) << "role middle at (" << x << ", " << y << ")";
  EXPECT_GT(lit, changed / 2);
  m_render->ClearRoles2();
  EXPECT_EQ(Errors(), std::vector<std::string>()) << Log();
}

TEST_F(StageSceneGlTest, SelectingARoleTurnsTheCameraToFaceItsStand) {
  Enter(kSelectScript);
  SSelectRole role;
  role.RoleInfo.strName = "role";
  m_render->RoleAdd2("role", &role);
  // In turn round the table, then back across it, and the long way round.
  const int order[] = {1, 2, 5, 3, 0, 4};
  for (int index : order) {
    SCOPED_TRACE(index);
    role.nIndex = index;
    m_render->OnSelectRole2(&role);
    // Half a turn takes under a second at the script's rate.
    for (int i = 0; i < 36; ++i) Frame(false);
    int x = 0, y = 0;
    ASSERT_TRUE(Project(Stand(index), &x, &y));
    EXPECT_NEAR(x, kWidth / 2, 2) << "the stand is straight ahead";
    // ... and nearest the eye: lowest on the screen of all six.
    for (int n = 0; n < 6; ++n) {
      int nx = 0, ny = 0;
      if (n != index && Project(Stand(n), &nx, &ny)) {
        EXPECT_LT(ny, y) << "Box0" << n + 1;
      }
    }
  }
  m_render->ClearRoles2();
  EXPECT_EQ(Errors(), std::vector<std::string>()) << Log();
}

// Whichever stand the camera turns to, the role hung there looks the player
// in the face: each stand turns its role out from the table's middle, the
// side the eye comes round to.
TEST_F(StageSceneGlTest, TheChosenRoleOnAnyStandFacesTheEye) {
  for (int index = 0; index < 6; ++index) {
    SCOPED_TRACE(index);
    Enter(kSelectScript);
    const std::string stand = "Box0" + std::to_string(index + 1);
    HangHero(stand.c_str());
    SSelectRole role;
    role.nIndex = index;
    role.pRole = m_hero;
    role.RoleInfo.strName = "role";
    m_render->RoleAdd2("role", &role);
    m_render->OnSelectRole2(&role);
    for (int i = 0; i < 40; ++i) Frame(true);
    const EvMatrix43& world = m_hero->GetWorldMatrix();
    const EvVector3 feet = world[3];
    EXPECT_NEAR(feet.x, Stand(index).x, 0.5f);
    EXPECT_NEAR(feet.y, Stand(index).y, 0.5f);
    // Its face is on the minus y of its own frame.
    const EvVector3& eye = m_render->GameCamera(0).m_vPosition;
    const float fx = -world[1].x, fy = -world[1].y;
    const float tx = eye.x - feet.x, ty = eye.y - feet.y;
    const float fl = std::sqrt(fx * fx + fy * fy), tl = std::sqrt(tx * tx + ty * ty);
    ASSERT_GT(fl, 0.0f);
    ASSERT_GT(tl, 10.0f);
    EXPECT_GT((fx * tx + fy * ty) / (fl * tl), 0.95f)
        << "eye at (" << eye.x << ", " << eye.y << "), role facing (" << fx << ", " << fy << ")";
    m_render->ClearRoles2();
    m_render->Stop();
    DestroyActorInstance(m_hero);
    m_hero = nullptr;
    delete m_render;
    m_render = nullptr;
  }
}

// The creation scene's close view of the chosen role: the role stands on
// "Box01" as the script links it, unturned, and the eye looks at its front
// (the side its face is on, minus y of its own frame) from straight ahead,
// with the role in the middle of the screen.
TEST_F(StageSceneGlTest, TheCreationCloseViewLooksTheChosenRoleInTheFace) {
  Enter(kCreateScript);
  m_hero = MakeActorInstance("hero.koa");
  ASSERT_NE(m_hero, nullptr) << Log();
  ASSERT_TRUE(m_hero->Create(Device(), nullptr));
  m_hero->PlayPose("wait", true, 1.0f, false, true, false);
  SCreateRole made;
  made.name = "x0_nan";
  made.pRole = m_hero;
  m_render->RoleAdd("x0_nan", &made);
  m_render->OnEnterStep(1, 0);
  m_render->OnSelectRole(&made);
  for (int i = 0; i < 3; ++i) Frame(true);
  const EvMatrix43& world = m_hero->GetWorldMatrix();
  const EvVector3 feet = world[3];
  EXPECT_NEAR(feet.x, Stand(0).x, 1.0f);
  EXPECT_NEAR(feet.y, Stand(0).y, 1.0f);
  EXPECT_NEAR(feet.z, kPlinthTop, 0.05f) << "the role stands on its plinth";
  // Across the ground only: the eye looks down on the role.
  const EvVector3& eye = m_render->GameCamera(0).m_vPosition;
  float fx = -world[1].x, fy = -world[1].y;
  float tx = eye.x - feet.x, ty = eye.y - feet.y;
  const float fl = std::sqrt(fx * fx + fy * fy), tl = std::sqrt(tx * tx + ty * ty);
  ASSERT_GT(fl, 0.0f);
  ASSERT_GT(tl, 10.0f);
  EXPECT_GT((fx * tx + fy * ty) / (fl * tl), 0.95f) << "eye at (" << eye.x << ", " << eye.y << "), role facing (" << fx
                                                    << ", " << fy << ")";
  EvVector3 middle = feet;
  middle.z += kHeroHeight * 0.5f;
  int x = 0, y = 0;
  ASSERT_TRUE(Project(middle, &x, &y));
  EXPECT_NEAR(x, kWidth / 2, kWidth / 10);
  m_render->ClearRoles();
  EXPECT_EQ(Errors(), std::vector<std::string>()) << Log();
}

// The login scene's glow at the middle of the table is a round light on the
// floor, not a lit square: the corners of the quad it is drawn on show the
// floor as a like cell of the checker away from it does, while its middle is
// brighter.
TEST_F(StageSceneGlTest, TheGlowInTheTablesMiddleIsRound) {
  struct Case {
    const char* script;
  } cases[] = {{kLoginScript}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Enter(c.script);
    Frame(false);
    Frame(false);
    // Floor points and points of the same checker colour two cells (70) away
    // along x, clear of the glow and of the stands.
    struct Pair {
      EvVector3 at, away;
      bool lit;  // the glow brightens the first
    } pairs[] = {
        {EvVector3(17, 17, 0), EvVector3(87, 17, 0), false},
        {EvVector3(-17, -17, 0), EvVector3(-87, -17, 0), false},
        {EvVector3(17, -17, 0), EvVector3(87, -17, 0), false},
        {EvVector3(-17, 17, 0), EvVector3(-87, 17, 0), false},
        {EvVector3(4, 4, 0), EvVector3(74, 4, 0), true},
    };
    for (const Pair& p : pairs) {
      int x = 0, y = 0, ax = 0, ay = 0;
      ASSERT_TRUE(Project(p.at, &x, &y));
      ASSERT_TRUE(Project(p.away, &ax, &ay));
      const DWORD here = Pixel(UINT(x), UINT(y)), there = Pixel(UINT(ax), UINT(ay));
      int most = 0, sum = 0;
      for (int shift : {16, 8, 0}) {
        most = std::max(most, std::abs(Channel(here, shift) - Channel(there, shift)));
        sum += Channel(here, shift) - Channel(there, shift);
      }
      std::ostringstream where;
      where << "(" << p.at.x << ", " << p.at.y << ") at " << x << "," << y << " is 0x" << std::hex << here
            << ", the like cell 0x" << there;
      if (p.lit) {
        EXPECT_GT(sum, 60) << where.str();
      } else {
        EXPECT_LE(most, 12) << where.str();
      }
    }
    EXPECT_EQ(Errors(), std::vector<std::string>()) << Log();
    m_render->Stop();
    delete m_render;
    m_render = nullptr;
  }
}

// How much brighter a floor point is than the point of the same checker
// colour two cells (70) along x towards the table's middle line: the sum
// over the three channels, and the largest difference of one channel.
struct Brighter {
  int sum = 0, most = 0;
  std::string where;
};

// On the character screens the glow lies round the foot of the chosen role's
// stand, where the role stands, and nowhere else: beside the plinth (just
// off its sides, 12 from the stand) the floor is lit; at the corners of the
// glow's square, in the middle of the table and beside another stand the
// floor shows as its like cell does.
TEST_F(StageSceneGlTest, TheGlowRingsTheFootOfTheChosenRolesStand) {
  const auto brighter = [this](const EvVector3& at) {
    Brighter b;
    int x = 0, y = 0, ax = 0, ay = 0;
    const EvVector3 away(at.x > 0.0f ? at.x - 70.0f : at.x + 70.0f, at.y, at.z);
    if (!Project(at, &x, &y) || !Project(away, &ax, &ay)) {
      b.where = "off the screen";
      b.sum = -1000;
      return b;
    }
    const DWORD here = Pixel(UINT(x), UINT(y)), there = Pixel(UINT(ax), UINT(ay));
    for (int shift : {16, 8, 0}) {
      b.most = std::max(b.most, std::abs(Channel(here, shift) - Channel(there, shift)));
      b.sum += Channel(here, shift) - Channel(there, shift);
    }
    std::ostringstream where;
    where << "(" << at.x << ", " << at.y << ") at " << x << "," << y << " is 0x" << std::hex << here
          << ", the like cell 0x" << there;
    b.where = where.str();
    return b;
  };
  struct Case {
    const char* script;
    int stand;  // the chosen role's showcase index
  } cases[] = {{kSelectScript, 0}, {kSelectScript, 2}, {kSelectScript, 4}, {kCreateScript, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.script) + " stand " + std::to_string(c.stand));
    Enter(c.script);
    Frame(false);
    SSelectRole role;
    SCreateRole made;
    if (c.script == kCreateScript) {
      made.name = "x0_nan";
      m_render->RoleAdd("x0_nan", &made);
      m_render->OnEnterStep(1, 0);
      m_render->OnSelectRole(&made);
    } else {
      role.nIndex = c.stand;
      role.RoleInfo.strName = "role";
      m_render->RoleAdd2("role", &role);
      m_render->OnSelectRole2(&role);
    }
    // The camera has turned to the stand.
    for (int i = 0; i < 40; ++i) Frame(false);
    const EvVector3 stand = Stand(c.stand);
    // Just off the plinth's sides (12 from the stand's middle) on the sides
    // the eye sees: it faces the stand from beyond it, out from the table's
    // middle.
    const float outX = stand.x / kStandRadius, outY = stand.y / kStandRadius;
    const EvVector3 offsets[] = {EvVector3(14, 0, 0), EvVector3(-14, 0, 0), EvVector3(0, 14, 0), EvVector3(0, -14, 0)};
    int seen = 0;
    for (const EvVector3& d : offsets) {
      if (d.x * outX + d.y * outY < -0.01f) continue;
      const Brighter b = brighter(EvVector3(stand.x + d.x, stand.y + d.y, 0));
      if (b.sum == -1000) continue;  // below the close view's foot
      EXPECT_GT(b.sum, 60) << "beside the chosen stand " << b.where;
      ++seen;
    }
    EXPECT_GE(seen, 2);
    // The corners of its square stay dark: the glow is round.
    for (const EvVector3& p : {EvVector3(stand.x + 17, stand.y + 17, 0), EvVector3(stand.x - 17, stand.y + 17, 0)}) {
      const Brighter b = brighter(p);
      if (b.sum == -1000) continue;
      EXPECT_LE(b.most, 12) << "at a corner of the glow " << b.where;
    }
    // Nothing in the middle of the table, nor beside the stand across it.
    const Brighter middle = brighter(EvVector3(4, 4, 0));
    if (middle.sum != -1000) {
      EXPECT_LE(middle.most, 12) << "in the middle " << middle.where;
    }
    const EvVector3 across = Stand((c.stand + 3) % 6);
    // Its side that faces the eye.
    const EvVector3 facing = std::fabs(outX) > std::fabs(outY) ? EvVector3(outX > 0 ? 15.0f : -15.0f, 0, 0)
                                                               : EvVector3(0, outY > 0 ? 15.0f : -15.0f, 0);
    const Brighter other = brighter(EvVector3(across.x + facing.x, across.y + facing.y, 0));
    if (other.sum != -1000) {
      EXPECT_LE(other.most, 12) << "beside the stand across the table " << other.where;
    }
    EXPECT_EQ(Errors(), std::vector<std::string>()) << Log();
    if (c.script == kCreateScript) {
      m_render->ClearRoles();
    } else {
      m_render->ClearRoles2();
    }
    m_render->Stop();
    delete m_render;
    m_render = nullptr;
  }
}

// The login form (its place in the sample layout, on this smaller screen of
// the same shape) hides the far side of the stage: above the form's top,
// across its width, only the backdrop shows.
TEST_F(StageSceneGlTest, NothingOfTheStagePeeksOverTheLoginForm) {
  std::ifstream in(EV_CLIENT_DIR "/packed/ui/layout/login.xml.u8");
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  const std::string layout = text.str();
  std::smatch m;
  const std::regex form("Name=\"frmLogin\"[^>]*Location=\"(\\d+),(\\d+),(\\d+),(\\d+)\"");
  ASSERT_TRUE(std::regex_search(layout, m, form));
  const float scale = static_cast<float>(kWidth) / 1024.0f;
  const int left = static_cast<int>(std::stoi(m[1]) * scale), top = static_cast<int>(std::stoi(m[2]) * scale);
  const int right = static_cast<int>((std::stoi(m[1]) + std::stoi(m[3])) * scale);
  Enter(kLoginScript);
  Frame(false);
  Frame(false);
  const DWORD backdrop = Pixel(1, 1);
  int stage = 0, first = -1;
  for (int y = 0; y < top; ++y)
    for (int x = left; x < right; ++x)
      if ((Pixel(UINT(x), UINT(y)) & 0xFFFFFF) != (backdrop & 0xFFFFFF)) {
        ++stage;
        if (first < 0) first = y;
      }
  EXPECT_EQ(stage, 0) << "the stage shows from row " << first << " over the form's top " << top;
  EXPECT_EQ(Errors(), std::vector<std::string>()) << Log();
}

// On the selection screen the chosen role, its plinth and the glow round its
// foot stand clear of the screen's buttons below them (enter, the two turn
// buttons; their places in the sample layout, on this smaller screen of the
// same shape), whichever stand the camera has turned to.
TEST_F(StageSceneGlTest, TheChosenRoleItsPlinthAndItsGlowStandClearOfTheSelectionButtons) {
  std::ifstream in(EV_CLIENT_DIR "/packed/ui/layout/select_char.xml.u8");
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  const std::string layout = text.str();
  const float scale = static_cast<float>(kWidth) / 1024.0f;
  struct Rect {
    std::string name;
    float left, top, right, bottom;
  };
  std::vector<Rect> buttons;
  for (const char* name : {"btEnterGame", "btLeft", "btRight"}) {
    std::smatch m;
    const std::regex button(std::string("Name=\"") + name + "\"[^>]*Location=\"(\\d+),(\\d+),(\\d+),(\\d+)\"");
    ASSERT_TRUE(std::regex_search(layout, m, button)) << name;
    const float x = std::stof(m[1]), y = std::stof(m[2]), w = std::stof(m[3]), h = std::stof(m[4]);
    buttons.push_back({name, x * scale, y * scale, (x + w) * scale, (y + h) * scale});
  }
  // The sample hero's figure, at the showcase scale, reaches 49 over its feet.
  const float roleTop = kPlinthTop + kShowcaseScale * 49.0f;
  for (int index = 0; index < 6; ++index) {
    SCOPED_TRACE(index);
    Enter(kSelectScript);
    SSelectRole role;
    role.nIndex = index;
    role.RoleInfo.strName = "role";
    m_render->RoleAdd2("role", &role);
    m_render->OnSelectRole2(&role);
    for (int i = 0; i < 40; ++i) Frame(false);
    const EvVector3 stand = Stand(index);
    std::vector<EvVector3> points;
    // The glow's ring on the floor, the plinth's corners and the role's
    // box above it.
    for (int a = 0; a < 32; ++a) {
      const float t = static_cast<float>(a) * 3.14159265f / 16.0f;
      points.push_back(EvVector3(stand.x + 17.0f * std::cos(t), stand.y + 17.0f * std::sin(t), 0));
    }
    for (float dx : {-12.0f, 12.0f})
      for (float dy : {-12.0f, 12.0f})
        for (float z : {0.0f, kPlinthTop, roleTop}) points.push_back(EvVector3(stand.x + dx, stand.y + dy, z));
    for (const EvVector3& p : points) {
      const float* m = m_render->GameCamera(0).m_matViewProj.m;
      float clip[4];
      for (int j = 0; j < 4; ++j) clip[j] = p.x * m[j] + p.y * m[4 + j] + p.z * m[8 + j] + m[12 + j];
      ASSERT_GT(clip[3], 0.0f);
      const float x = (clip[0] / clip[3] + 1.0f) * 0.5f * kWidth, y = (1.0f - clip[1] / clip[3]) * 0.5f * kHeight;
      EXPECT_LT(y, static_cast<float>(kHeight)) << "(" << p.x << ", " << p.y << ", " << p.z << ") below the screen";
      for (const Rect& b : buttons)
        EXPECT_FALSE(x > b.left && x < b.right && y > b.top && y < b.bottom)
            << "(" << p.x << ", " << p.y << ", " << p.z << ") at " << x << "," << y << " lies under " << b.name;
    }
    m_render->ClearRoles2();
    m_render->Stop();
    delete m_render;
    m_render = nullptr;
  }
}

TEST_F(StageSceneGlTest, EveryHookTheRendererCallsIsInTheSampleScripts) {
  for (const char* script : {kLoginScript, kSelectScript}) {
    SCOPED_TRACE(script);
    dx8test::LogLines().clear();
    Enter(script);
    SSelectRole role;
    role.nIndex = 2;
    role.RoleInfo.strName = "role2";
    m_render->RoleAdd2("role2", &role);
    SCreateRole made;
    m_render->RoleAdd("made", &made);
    Frame(false);
    m_render->OnKeyDown(65);
    m_render->OnMouseWheel(120);
    m_render->OnMouseLDown(10, 20);
    m_render->OnMouseRDown(10, 20);
    m_render->OnMouseLUp(10, 20);
    m_render->OnMouseLDrag(10, 20, 5, 0);
    m_render->OnMouseRDrag(10, 20, 5, 0);
    m_render->OnClickCreateRoleStart();
    m_render->OnClickCreateRoleEnd();
    m_render->OnEnterStep(1, 0);
    m_render->OnSelectRole(&made);
    m_render->OnSelectRole2(&role);
    Frame(false);
    m_render->Stop();
    m_render->ClearRoles2();
    m_render->ClearRoles();
    EXPECT_EQ(Errors(), std::vector<std::string>()) << Log();
    delete m_render;
    m_render = nullptr;
  }
}

}  // namespace

}  // namespace stage_scene_gl_test
