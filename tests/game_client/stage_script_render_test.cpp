// The stage script renderer: the order of its callbacks through a stage's
// life and a frame (nothing drawn while the step is 255), a failing or
// missing callback logged on its own line while the frame goes on, a script
// that does not run, and the script functions it registers, harmless when
// no renderer is current.
#include <functional>
#include <string>
#include <iterator>
#include <vector>

#include <cmath>
#include <cstdio>

#include "actor/actor_sys.h"
#include "audio/ev_music.h"
#include "base/math/ev_ligth.h"
#include "base/math/ev_math.h"
#include "client_test_support.h"
#include "gs_loginsession/select_role.h"
#include "gs_loginsession/stage_script_render.h"
#include "support/graph/call_log_graph_device.h"
#include "script/ev_lua.h"
#include "script/ev_lua_bind.h"
#include "sdk/audio/tiny_wav.h"

namespace {

using clienttest::Put;

// The stand-in device, with the lighting, fog and text calls written down.
class RecordingDevice : public CCallLogGraphDevice {
 public:
  bool SetRenderState(int32_t state, uint32_t value) override {
    Note("state %d %08X", state, value);
    return CCallLogGraphDevice::SetRenderState(state, value);
  }
  bool SetLight(int32_t index, const EvLightRecord* light) override {
    Note("light %d type %d colour %.3f %.3f %.3f dir %.3f %.3f %.3f att %.1f %.1f %.1f range %.1f", index, light->type,
         light->color[0], light->color[1], light->color[2], light->direction.x, light->direction.y,
         light->direction.z, light->attenuation0, light->attenuation1, light->attenuation2, light->range);
    return true;
  }
  void EnableFog(bool on) override { Note("fog %d", on ? 1 : 0); }
  int32_t SetFog(uint32_t colour, float start, float end) override {
    Note("fog %08X %g %g", colour, start, end);
    return 0;
  }
  int32_t DrawText(float x, float y, uint32_t colour, const char* text, uint32_t) override {
    Note("text %g %g %08X %s", x, y, colour, text);
    return 0;
  }
  std::string Take() {
    std::string s = calls;
    calls.clear();
    return s;
  }

 private:
  template <typename... A>
  void Note(const char* format, A... args) {
    char line[256];
    std::snprintf(line, sizeof line, format, args...);
    if (!calls.empty()) calls += "; ";
    calls += line;
  }
  std::string calls;
};

// Every callback appends its name and arguments to `seen`.
const char kRecorder[] =
    "seen = {}\n"
    "local function note(...) local t = {} for i = 1, select('#', ...) do t[i] = tostring(select(i, ...)) end\n"
    "  seen[#seen + 1] = table.concat(t, ' ') end\n"
    "function Seen() local s = table.concat(seen, ', ') seen = {} return s end\n"
    "function OnStart() note('OnStart') end\n"
    "function OnTick(ms) note('OnTick', ms) end\n"
    "function OnStop() note('OnStop') end\n"
    "function OnBeforeRender() note('OnBeforeRender') end\n"
    "function OnBeforeRenderRole() note('OnBeforeRenderRole') end\n"
    "function OnAfterRenderRole() note('OnAfterRenderRole') end\n"
    "function OnAfterRender() note('OnAfterRender') end\n"
    "function OnKeyDown(k) note('OnKeyDown', k) end\n"
    "function OnMouseWheel(d) note('OnMouseWheel', d) end\n"
    "function OnMouseLDown(x, y) note('OnMouseLDown', x, y) end\n"
    "function OnMouseRDown(x, y) note('OnMouseRDown', x, y) end\n"
    "function OnMouseLUp(x, y) note('OnMouseLUp', x, y) end\n"
    "function OnMouseLDrag(a, b, c, d) note('OnMouseLDrag', a, b, c, d) end\n"
    "function OnMouseRDrag(a, b, c, d) note('OnMouseRDrag', a, b, c, d) end\n"
    "function OnClickCreateRoleStart() note('OnClickCreateRoleStart') end\n"
    "function OnClickCreateRoleEnd() note('OnClickCreateRoleEnd') end\n"
    "function OnEnterStep(a, b) note('OnEnterStep', a, b) end\n"
    "function OnSelectRole2(party, sex, name, index) note('OnSelectRole2', party, sex, name, index) end\n"
    "function Index() return GetCurrRoleIndex() end\n";

class StageScriptRenderTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    ASSERT_TRUE(StartBase()) << All();
  }
  void TearDown() override {
    delete render;
    render = nullptr;
    ClientTest::TearDown();
  }
  bool Load(const char* text) {
    Put("scene.lua", text);
    render = new CStageScriptRender();
    return render->LoadScript("scene.lua");
  }
  std::string Seen() {
    const char* s = nullptr;
    const char* error = CallScriptFunc(render->GetScript(), "Seen", ":s", &s);
    return error ? std::string("error: ") + error : std::string(s ? s : "");
  }
  int Run(const char* code) {
    const std::string chunk = std::string("function Probe() ") + code + " end";
    Put("probe.lua", chunk);
    if (!render->GetScript()->DoFile("probe.lua")) return -100;
    int value = -99;
    CallScriptFunc(render->GetScript(), "Probe", ":i", &value);
    return value;
  }
  // The sample actors are read from a folder of the test's own.
  void CopySampleActors() {
    for (const char* file : {"login.koa", "hero.koa", "hero_run.koa"})
      Put(std::string("m/") + file, clienttest::Read(std::string(EV_CLIENT_DIR) + "/packed/model/actor/" + file));
    ASSERT_NE(EvEngineActor_Get(), nullptr);
    EvEngineActor_Get()->AddSearchPath("m/", EV_DATA_ACTOR);
  }
  std::string Text(const char* code) {
    const std::string chunk = std::string("function Probe() ") + code + " end";
    Put("probe.lua", chunk);
    if (!render->GetScript()->DoFile("probe.lua")) return "(does not load)";
    const char* s = nullptr;
    const char* error = CallScriptFunc(render->GetScript(), "Probe", ":s", &s);
    return error ? std::string("error: ") + error : std::string(s ? s : "(nil)");
  }
  CStageScriptRender* render = nullptr;
};

// Each script function, called with nothing, nil, a table, strings where
// numbers belong and a function: none may raise or bring the host down.
const char* const kScriptFunctions[] = {
    "RenderAddActor", "ActorAdd", "ActorLink", "ActorLink2", "ActorUnLink", "ActorRemove", "ActorPlayPose",
    "ActorGetPose", "RolePlayPose", "RolePlayPose2", "GetCurrRoleIndex", "CameraSetProjParams", "CameraSetPitch",
    "CameraSetYaw", "CameraSetRoll", "CameraSetForward", "CameraSetUpOffset", "CameraSetPosition",
    "CameraSetDPitch", "CameraSetDYaw", "CameraSetDRoll", "CameraSetDForward", "CameraSetDUpOffset",
    "CameraSetDPosition", "CameraSetEyePostion", "CameraSetLookatPostion", "CameraSetDoorTranslate",
    "CameraSetDoorRotate", "CameraSetDoorRender", "RenderEnableLight", "RenderSetDirLight", "RenderSetEnvLight",
    "RenderEnableFog", "RenderSetFog", "RenderSetBaseColor", "RenderText", "PlayMusic", "StopMusic",
    "StageOutputLog"};
const char kArgumentSets[] =
    "local sets = { {}, {nil, nil, nil}, { {}, {}, {}, {}, {}, {}, {} }, {'1', '2', '3', '4', '5', '6', '7'},"
    " {print, true, false, 1.5}, {'login', 'login', 'Box01', 'x'}, {0, 255, 255, 255, 0, 0, 0},"
    " {-1, 1e10, -1e10, 0/0, 1/0, 'text', 'text'} }\n";

TEST_F(StageScriptRenderTest, CallbacksRunInTheirOrderAndAStepOf255DrawsNothing) {
  ASSERT_TRUE(Load(kRecorder)) << All();
  EXPECT_EQ(render->m_nCurRoleIndex, -1);
  EXPECT_EQ(render->m_cRenderStep, 255);
  EXPECT_EQ(g_pCurStageScriptRender, nullptr);
  render->Start();
  EXPECT_EQ(g_pCurStageScriptRender, render);
  EXPECT_EQ(render->m_nCurRoleIndex, 0);
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* seen;
  };
  SSelectRole role;
  role.nIndex = 2;
  role.RoleInfo.nParty = 3;
  role.RoleInfo.cSex = 1;
  role.RoleInfo.strName = "hero";
  render->RoleAdd2("hero", &role);
  const std::vector<Step> steps = {
      {"start already ran", [] {}, "OnStart"},
      {"tick", [&] { render->Tick(16); }, "OnTick 16"},
      {"render at step 255", [&] { render->Render(nullptr); }, "OnBeforeRender, OnAfterRender"},
      {"render at step 0",
       [&] {
         render->m_cRenderStep = 0;
         render->Render(nullptr);
       },
       "OnBeforeRender, OnBeforeRenderRole, OnAfterRenderRole, OnAfterRender"},
      {"render at step 2",
       [&] {
         render->m_cRenderStep = 2;
         render->Render(nullptr);
       },
       "OnBeforeRender, OnAfterRender"},
      {"input",
       [&] {
         render->OnKeyDown(65);
         render->OnMouseWheel(-120);
         render->OnMouseLDown(1, 2);
         render->OnMouseRDown(3, 4);
         render->OnMouseLUp(5, 6);
         render->OnMouseLDrag(1, 2, 3, 4);
         render->OnMouseRDrag(5, 6, 7, 8);
       },
       "OnKeyDown 65, OnMouseWheel -120, OnMouseLDown 1 2, OnMouseRDown 3 4, OnMouseLUp 5 6, "
       "OnMouseLDrag 1 2 3 4, OnMouseRDrag 5 6 7 8"},
      {"stage hooks",
       [&] {
         render->OnClickCreateRoleStart();
         render->OnClickCreateRoleEnd();
         render->OnEnterStep(1, 2);
         render->OnSelectRole2(&role);
       },
       "OnClickCreateRoleStart, OnClickCreateRoleEnd, OnEnterStep 1 2, OnSelectRole2 3 1 hero 2"},
      {"stop", [&] { render->Stop(); }, "OnStop"},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(Seen(), s.seen) << s.what;
  }
  EXPECT_EQ(g_pCurStageScriptRender, nullptr);
  EXPECT_EQ(render->m_nCurRoleIndex, -1);
  EXPECT_EQ(Count("ERRO"), 0) << All();
}

TEST_F(StageScriptRenderTest, AFailingOrMissingCallbackLogsItsLineAndTheFrameGoesOn) {
  ASSERT_TRUE(Load("function OnTick(ms) error('broken tick') end\nfunction OnAfterRender() done = 1 end\n"))
      << All();
  render->Start();
  render->Tick(5);
  render->Render(nullptr);
  EXPECT_EQ(Count("ERRO CStageScriptRender::Start Error: "), 1) << All();
  EXPECT_EQ(Count("ERRO CStageScriptRender::Tick Error: "), 1) << All();
  EXPECT_NE(All().find("broken tick"), std::string::npos);
  EXPECT_EQ(Count("ERRO CStageScriptRender::BeforeRender Error: "), 1);
  EXPECT_EQ(Count("ERRO CStageScriptRender::AfterRender Error: "), 0) << "the frame reached OnAfterRender";
  EXPECT_EQ(Run("return done"), 1);
}

TEST_F(StageScriptRenderTest, AScriptThatDoesNotRunLeavesEveryHookIdle) {
  EXPECT_FALSE(Load("function OnStart( broken"));
  EXPECT_FALSE(render->HasScript());
  render->Start();
  render->Tick(1);
  render->Render(nullptr);
  EXPECT_EQ(g_pCurStageScriptRender, nullptr);
  EXPECT_EQ(render->m_nCurRoleIndex, -1);
  EXPECT_EQ(Count("ERRO CStageScriptRender::"), 0) << All();
}

TEST_F(StageScriptRenderTest, CameraFunctionsSetTheirValuesAndDoNothingWithoutACurrentRenderer) {
  ASSERT_TRUE(Load(kRecorder)) << All();
  // Not current yet: the query answers -1 and the setters change nothing.
  EXPECT_EQ(Run("return Index()"), -1);
  Run("CameraSetYaw(0, 2.5) return 0");
  EXPECT_FLOAT_EQ(render->Camera(0).yaw, 0.0f);
  render->Start();
  render->ViewChanged(0) = render->ViewChanged(1) = false;
  render->ProjChanged(0) = render->ProjChanged(1) = false;
  struct Case {
    const char* call;
    std::function<bool()> check;
  };
  const std::vector<Case> cases = {
      {"CameraSetProjParams(1, 60, 0, 1, 10)",
       [&] {
         return render->m_fFov == 60.0f && render->m_fAspect == 0.0f && render->m_fFar == 10.0f &&
                render->ProjChanged(1) && !render->ProjChanged(0);
       }},
      {"CameraSetYaw(0, 2.5)", [&] { return render->Camera(0).yaw == 2.5f && render->ViewChanged(0); }},
      {"CameraSetRoll(1, 0.5)", [&] { return render->Camera(1).roll == 0.5f && render->ViewChanged(1); }},
      {"CameraSetForward(0, 'far')", [&] { return render->Camera(0).forward == 0.0f; }},
      {"CameraSetPosition(0, 1, 2, 3)",
       [&] { return render->Camera(0).position[0] == 1.0f && render->Camera(0).position[2] == 3.0f; }},
      {"CameraSetPitch(5, 9)", [&] { return render->Camera(0).pitch == 0.0f && render->Camera(1).pitch == 0.0f; }},
      {"CameraSetDYaw(7, 4)", [&] { return render->Relative().yaw == 4.0f && render->Relative().changed; }},
      {"CameraSetDoorRender(true)", [&] { return render->m_bDoorRender; }},
      {"CameraSetDoorRender(1)", [&] { return !render->m_bDoorRender; }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run((std::string(c.call) + " return 0").c_str()), 0) << c.call;
    EXPECT_TRUE(c.check()) << c.call;
  }
  EXPECT_EQ(Run("return Index()"), 0);
  Run("StageOutputLog('hello') return 0");
  EXPECT_TRUE(Logged("INFO [CStageScriptRender Output] hello\n")) << All();
  render->Stop();
  EXPECT_EQ(Run("return Index()"), -1);
}

TEST_F(StageScriptRenderTest, EveryScriptFunctionIsRegisteredAndTakesWrongArgumentsWithoutHarm) {
  ASSERT_TRUE(Load(kRecorder)) << All();
  RecordingDevice device;
  std::string loop = kArgumentSets;
  loop += "local failed = 0\nfor _, name in ipairs({";
  for (const char* name : kScriptFunctions) loop += std::string("'") + name + "', ";
  loop += "}) do\n  if type(_G[name]) ~= 'function' then failed = failed + 100 end\n"
          "  for _, args in ipairs(sets) do if not pcall(_G[name], unpack(args, 1, 7)) then failed = failed + 1 end end\n"
          "end\nreturn failed";
  struct Phase {
    const char* what;
    std::function<void()> before;
  };
  const std::vector<Phase> phases = {
      {"no renderer current", [] {}},
      {"current, no device yet", [&] { render->Start(); }},
      {"current, with a device",
       [&] {
         render->m_cRenderStep = 0;
         render->Render(&device);
       }},
  };
  for (const Phase& p : phases) {
    p.before();
    EXPECT_EQ(Run(loop.c_str()), 0) << p.what;
  }
  // Strings where numbers belong read as 0: the ambient colour is black.
  EXPECT_EQ(Run("RenderSetEnvLight('96', '96', '110') return 0"), 0);
  EXPECT_EQ(device.GetRenderState(ev_graph::EVGRS_AMBIENT), MakeArgb(0, 0, 0, 255));
  EXPECT_EQ(render->GetActorCount(), 0u) << "no argument set names a loadable actor";
  render->Stop();
  EXPECT_EQ(Text("return ActorGetPose('login')"), "");
}

// The window behind a stage is cleared to the backdrop its script names in
// BackgroundColor (0xRRGGBB, made opaque); a script without one, or with a
// value that is no number, leaves the device's colour as it was. The three
// login scripts the game ships each name the night-blue backdrop: their
// stage is a turntable with no sky, so the clear colour is most of the view.
TEST_F(StageScriptRenderTest, TheWindowIsClearedToTheBackdropTheScriptNames) {
  const uint32_t before = 0x3030A030u;
  struct Case {
    const char* what;
    std::string script;
    uint32_t clear;
  } cases[] = {
      {"a script's colour", "BackgroundColor = 0x123456\n", 0xFF123456u},
      {"only the colour's low 24 bits", "BackgroundColor = 0x7F654321\n", 0xFF654321u},
      {"no backdrop", "x = 1\n", before},
      {"a backdrop that is no number", "BackgroundColor = 'blue'\n", before},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  for (const char* file : {"login.lua", "select_role.lua", "create_role.lua"})
    all.push_back({file, clienttest::Read(std::string(EV_CLIENT_DIR) + "/local/common/loginsession/" + file),
                   0xFF1A2130u});
  for (const Case& c : all) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.script.empty());
    delete render;
    ASSERT_TRUE(Load(c.script.c_str())) << All();
    RecordingDevice device;
    device.m_dwClearColor = before;
    render->Render(&device);
    EXPECT_EQ(device.m_dwClearColor, c.clear);
  }
}

TEST_F(StageScriptRenderTest, TheRenderFunctionsDriveTheDeviceOfTheFrame) {
  ASSERT_TRUE(Load(kRecorder)) << All();
  RecordingDevice device;
  render->Start();
  // Before the first frame no device is known: nothing reaches one.
  Run("RenderEnableLight(true) return 0");
  EXPECT_EQ(device.Take(), "");
  render->m_cRenderStep = 0;
  render->Render(&device);
  device.Take();
  const float len = std::sqrt(0.25f + 0.36f + 1.0f);
  char light[200];
  std::snprintf(light, sizeof light,
                "light 2 type %d colour %.3f %.3f %.3f dir %.3f %.3f %.3f att 1.0 0.0 0.0 range 0.0",
                EV_LIGHT_DIRECTIONAL, 255 / 255.0, 240 / 255.0, 51 / 255.0, -0.5 / len, 0.6 / len, -1.0 / len);
  char colour[32];
  std::snprintf(colour, sizeof colour, "%08X", MakeArgb(96, 97, 110, 255));
  struct Case {
    const char* call;
    std::string calls;
  };
  const std::vector<Case> cases = {
      {"RenderEnableLight(true)", "state 9 00000001"},
      {"RenderEnableLight(1)", "state 9 00000000"},
      {"RenderSetEnvLight(96, 97, 110)", std::string("state 13 ") + colour},
      {"RenderSetDirLight(2, 255, 240, 51, -0.5, 0.6, -1.0)", light},
      {"RenderSetDirLight(1, 255, 255, 255, 0, 0, 0)",
       "light 1 type 2 colour 1.000 1.000 1.000 dir 0.000 0.000 0.000 att 1.0 0.0 0.0 range 0.0"},
      {"RenderEnableFog(true)", "fog 1"},
      {"RenderEnableFog(nil)", "fog 0"},
      {"RenderSetFog(96, 97, 110, 100, 900)", std::string("fog ") + colour + " 100 900"},
      {"RenderText(10, 20, 96, 97, 110, 'hello')", std::string("text 10 20 ") + colour + " hello"},
      {"RenderText(10, 20, 96, 97, 110, nil)", ""},
      {"RenderSetBaseColor(96, 97, 110)", ""},
      {"PlayMusic('theme') StopMusic()", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run((std::string(c.call) + " return 0").c_str()), 0) << c.call;
    EXPECT_EQ(device.Take(), c.calls) << c.call;
  }
  EXPECT_EQ(device.m_dwDefaultDrawColor, MakeArgb(96, 97, 110, 255));
  // After Stop the device is forgotten.
  render->Stop();
  Run("RenderEnableFog(true) return 0");
  EXPECT_EQ(device.Take(), "");
}

TEST_F(StageScriptRenderTest, PlayMusicStartsThePieceStopMusicEndsItAndBothNeedACurrentRenderer) {
  ev_audio::EvMusic music;
  {
    audiotest::DummyAudioDriver driver;
    ev_base::EvIni none;
    ASSERT_TRUE(music.Init(none));
  }
  ASSERT_TRUE(music.HasDevice());
  Put("music/theme.wav", audiotest::TinyWav());
  ASSERT_TRUE(Load(kRecorder)) << All();
  // Not current yet: nothing starts.
  EXPECT_EQ(Run("PlayMusic('theme.wav') return 0"), 0);
  EXPECT_EQ(music.GetPlayCount(), 0);
  render->Start();
  EXPECT_EQ(Run("PlayMusic('theme.wav') return 0"), 0);
  EXPECT_EQ(music.GetPlayCount(), 1);
  EXPECT_EQ(music.GetCurrent(), "theme.wav");
  EXPECT_TRUE(music.IsPlaying());
  for (const char* odd : {"PlayMusic() return 0", "PlayMusic(5) return 0", "PlayMusic('none.wav') return 0"})
    EXPECT_EQ(Run(odd), 0) << odd;
  EXPECT_EQ(music.GetPlayCount(), 1) << "nothing new started";
  EXPECT_EQ(Run("PlayMusic('theme.wav') StopMusic() return 0"), 0);
  EXPECT_FALSE(music.IsPlaying());
  EXPECT_EQ(music.GetCurrent(), "");
  // After Stop the renderer is no longer current: the script's calls are idle.
  render->Stop();
  EXPECT_EQ(Run("PlayMusic('theme.wav') return 0"), 0);
  EXPECT_EQ(music.GetPlayCount(), 2);
  EXPECT_FALSE(music.IsPlaying());
  music.Shutdown();
}

TEST_F(StageScriptRenderTest, RenderAppliesCameraZeroAndTakesTheAspectFromTheDeviceOnce) {
  ASSERT_TRUE(Load(kRecorder)) << All();
  RecordingDevice device;
  device.m_iDisplayWidth = 800;
  device.m_iDisplayHeight = 500;
  render->Start();
  Run("CameraSetProjParams(0, 45, 0, 10, 5000) CameraSetYaw(0, 0.5) CameraSetRoll(0, 0.25)"
      " CameraSetForward(0, 420) CameraSetUpOffset(0, 30) CameraSetPosition(0, 1, 2, 40) CameraSetPitch(0, 9)"
      " return 0");
  // Step 255: nothing is applied.
  render->Render(&device);
  EXPECT_EQ(device.GetCamera(), nullptr);
  render->m_cRenderStep = 0;
  render->Render(&device);
  ev_base::EvCameraGame& camera = render->GameCamera(0);
  EXPECT_EQ(device.GetCamera(), &camera);
  EXPECT_FLOAT_EQ(render->m_fAspect, 800.0f / 500.0f);
  EXPECT_FLOAT_EQ(camera.m_fFov, 45.0f * 0.017453292f);
  EXPECT_FLOAT_EQ(camera.m_fNear, 10.0f);
  EXPECT_FLOAT_EQ(camera.m_fFar, 5000.0f);
  EXPECT_FLOAT_EQ(camera.m_fYaw, 0.5f);
  EXPECT_FLOAT_EQ(camera.m_fPitch, 0.25f) << "the script's roll is the camera's angle about X";
  EXPECT_FLOAT_EQ(camera.m_fDistance, 420.0f);
  EXPECT_FLOAT_EQ(camera.m_fHeight, 30.0f);
  EXPECT_FLOAT_EQ(camera.m_vFocus.z, 40.0f);
  // A resized window keeps the first aspect; camera 1 is never applied.
  device.m_iDisplayWidth = 100;
  Run("CameraSetProjParams(1, 90, 0, 1, 2) CameraSetYaw(1, 3) return 0");
  render->Render(&device);
  EXPECT_FLOAT_EQ(camera.m_fFov, 45.0f * 0.017453292f);
  EXPECT_FLOAT_EQ(camera.m_fYaw, 0.5f);
  Run("CameraSetForward(0, 300) return 0");
  render->Render(&device);
  EXPECT_FLOAT_EQ(camera.m_fDistance, 300.0f);
  EXPECT_FLOAT_EQ(camera.m_fFov, 45.0f * 0.017453292f);
}

TEST_F(StageScriptRenderTest, ActorAddMapsTheSampleLoginActorOnceAndAMissingFileNotAtAll) {
  CopySampleActors();
  ASSERT_TRUE(Load(kRecorder)) << All();
  render->Start();
  EXPECT_EQ(Run("ActorAdd('login', 'login') return 0"), 0);
  CStageScriptRender::SActor* login = render->FindActor("login");
  ASSERT_NE(login, nullptr) << All();
  EXPECT_EQ(login->file, "login");
  EXPECT_EQ(render->m_pLoginActor, login->instance);
  EXPECT_TRUE(Logged("INFO ActorAdd: login login\n")) << All();
  // The same name again keeps the first actor and only logs.
  EXPECT_EQ(Run("RenderAddActor('login', 'hero') return 0"), 0);
  EXPECT_EQ(render->FindActor("login"), login);
  EXPECT_EQ(render->GetActorCount(), 1u);
  EXPECT_TRUE(Logged("INFO ActorAdd: login hero\n")) << All();
  // A file that is not there maps nothing and leaves the name free.
  EXPECT_EQ(Run("ActorAdd('ghost', 'ghost') return 0"), 0);
  EXPECT_EQ(render->FindActor("ghost"), nullptr);
  EXPECT_EQ(render->GetActorCount(), 1u);
  EXPECT_TRUE(Logged("INFO ActorAdd: ghost ghost\n")) << All();
  EXPECT_NE(All().find("Can't find file [ghost.koa]"), std::string::npos) << All();
  // Poses: a "scene" pose plays at once; unknown names answer "".
  EXPECT_EQ(Text("ActorPlayPose('login', 'scene', true) return ActorGetPose('login')"), "scene");
  EXPECT_TRUE(login->queue.empty());
  EXPECT_EQ(Text("return ActorGetPose('nobody')"), "");
  // Removing "login" clears the login actor; adding it again sets it.
  EXPECT_EQ(Run("ActorRemove('login') return 0"), 0);
  EXPECT_EQ(render->FindActor("login"), nullptr);
  EXPECT_EQ(render->m_pLoginActor, nullptr);
  EXPECT_EQ(Run("ActorAdd('login', 'login') ActorAdd('door', 'login') return 0"), 0);
  ASSERT_NE(render->FindActor("login"), nullptr);
  EXPECT_EQ(render->m_pLoginActor, render->FindActor("login")->instance);
  // A door is loaded and posed like any other actor.
  EXPECT_EQ(Text("ActorPlayPose('door', 'wait', false) return ActorGetPose('door')"), "wait");
  render->m_cRenderStep = 0;
  render->Render(nullptr);
  // Stop gives every actor back.
  render->Stop();
  EXPECT_EQ(render->GetActorCount(), 0u);
  EXPECT_EQ(render->m_pLoginActor, nullptr);
  EXPECT_EQ(Count("ERRO"), 0) << All();
}

TEST_F(StageScriptRenderTest, TheLoginActorQueuesItsPosesAndHurriesTheBacklog) {
  CopySampleActors();
  ASSERT_TRUE(Load(kRecorder)) << All();
  render->Start();
  // The hero's "walk" (frames 0-19) and "idle" (20-39) under the name "login".
  ASSERT_EQ(Run("ActorAdd('login', 'hero') return 0"), 0);
  CStageScriptRender::SActor* login = render->FindActor("login");
  ASSERT_NE(login, nullptr) << All();
  EV_ActorInstance* instance = login->instance;
  auto queued = [&] {
    std::string s;
    for (const CStageScriptRender::SQueuedPose& q : login->queue) s += (s.empty() ? "" : " ") + q.pose;
    return s;
  };
  // Nothing plays: the first pose is queued and plays at once.
  EXPECT_EQ(Text("ActorPlayPose('login', 'walk', false) return ActorGetPose('login')"), "walk");
  EXPECT_EQ(queued(), "walk");
  EXPECT_FLOAT_EQ(instance->GetPoseRate(), 1.0f);
  // "walk" plays: "idle" waits behind it and "walk" runs twice as fast.
  EXPECT_EQ(Text("ActorPlayPose('login', 'idle', false) return ActorGetPose('login')"), "walk");
  EXPECT_EQ(queued(), "walk idle");
  EXPECT_FLOAT_EQ(instance->GetPoseRate(), 2.0f);
  // 19 frames at 2 x 30 frames a second end within 400 ms; "idle" follows
  // at the speed of what is still queued (1).
  instance->AdvancePose(400);
  EXPECT_EQ(Text("return ActorGetPose('login')"), "idle");
  EXPECT_EQ(queued(), "idle");
  EXPECT_FLOAT_EQ(instance->GetPoseRate(), 1.0f);
  instance->AdvancePose(1000);
  EXPECT_EQ(Text("return ActorGetPose('login')"), "");
  EXPECT_EQ(queued(), "");
  // A pose played behind the queue's back: "idle" is queued, "walk" keeps
  // speed 1 (one record), and its end removes nothing.
  instance->PlayPose("walk", false, 1.0f, false, false, false);
  Run("ActorPlayPose('login', 'idle', false) return 0");
  EXPECT_EQ(queued(), "idle");
  EXPECT_FLOAT_EQ(instance->GetPoseRate(), 1.0f);
  instance->AdvancePose(1000);
  EXPECT_EQ(queued(), "idle");
  EXPECT_EQ(Text("return ActorGetPose('login')"), "");
  // Any other name plays at once and queues nothing.
  ASSERT_EQ(Run("ActorAdd('other', 'hero') ActorPlayPose('other', 'walk', true) ActorPlayPose('other', 'idle', true)"
                " return 0"),
            0);
  EXPECT_TRUE(render->FindActor("other")->queue.empty());
  EXPECT_EQ(Text("return ActorGetPose('other')"), "idle");
}

TEST_F(StageScriptRenderTest, RolesAreLinkedToActorsPosedAndResetByStartAndStop) {
  CopySampleActors();
  ASSERT_TRUE(Load(kRecorder)) << All();
  render->Start();
  ASSERT_EQ(Run("ActorAdd('login', 'login') ActorAdd('hat', 'hero') return 0"), 0);
  EvEngineActor* engine = EvEngineActor_Get();
  auto make = [&](const char* file) {
    EV_ActorInstance* body = static_cast<EV_ActorInstance*>(engine->CreateInstance(EV_DATA_ACTOR, file));
    if (body) body->Create(nullptr, nullptr);
    return body;
  };
  SCreateRole role;
  role.pRole = make("login");
  ASSERT_NE(role.pRole, nullptr);
  render->RoleAdd("x2_nan", &role);
  EXPECT_EQ(role.name, "x2_nan");
  EXPECT_EQ(Count("INFO     RoleAdd:  x2_nan  "), 1) << All();
  SSelectRole shown;
  shown.RoleInfo.strName = "m2_nv";
  shown.pRole = make("hero");
  ASSERT_NE(shown.pRole, nullptr);
  render->RoleAdd2("m2_nv", &shown);
  EV_ActorInstance* stage = render->m_pLoginActor;
  ASSERT_NE(stage, nullptr);
  auto pose = [](EV_ActorInstance* i) { return i->GetCurrentPose() ? i->GetCurrentPose()->m_name : std::string(); };
  // Unknown names change nothing.
  Run("ActorLink('nobody', 'login', 'Box01', 2) ActorLink('x2_nan', 'nobody', 'Box01', 2) return 0");
  EXPECT_EQ(role.linked, 0);
  EXPECT_NE(role.pRole->GetParent(), stage);
  // Linked: flagged, scaled, hung at the stand and waiting.
  Run("ActorLink('x2_nan', 'login', 'Box02', 2) return 0");
  EXPECT_EQ(role.linked, 1);
  EXPECT_FLOAT_EQ(role.scale, 2.0f);
  EXPECT_EQ(role.pRole->GetParent(), stage);
  EXPECT_EQ(role.pRole->GetLinkName(), "Box02");
  EXPECT_EQ(pose(role.pRole), "wait");
  EXPECT_TRUE(role.pRole->IsLooping());
  render->m_cRenderStep = 0;
  render->Render(nullptr);
  // Poses on the roles of both stages; unknown roles are ignored.
  Run("RolePlayPose('x2_nan', 'scene', false) RolePlayPose2('m2_nv', 'idle', true) RolePlayPose('m2_nv', 'walk')"
      " return 0");
  EXPECT_EQ(pose(role.pRole), "scene");
  EXPECT_FALSE(role.pRole->IsLooping());
  EXPECT_EQ(pose(shown.pRole), "idle");
  // Actor under actor; an actor is never linked under itself.
  Run("ActorLink2('hat', 'login', 'Box03', 0.5) ActorLink2('login', 'login', 'Box01', 1) return 0");
  EV_ActorInstance* hat = render->FindActor("hat")->instance;
  EXPECT_EQ(hat->GetParent(), stage);
  EXPECT_EQ(hat->GetLinkName(), "Box03");
  EXPECT_NE(stage->GetParent(), stage);
  // Unlinked: back under the engine's root.
  Run("ActorUnLink('x2_nan', 'login') return 0");
  EXPECT_EQ(role.linked, 0);
  EXPECT_EQ(role.pRole->GetParent(), engine->GetUpdateRoot());
  // Stop and Start reset the roles.
  Run("ActorLink('x2_nan', 'login', 'Box01', 3) return 0");
  render->Stop();
  EXPECT_EQ(role.linked, 0);
  EXPECT_FLOAT_EQ(role.scale, 1.0f);
  engine->DestroyInstance(role.pRole);
  engine->DestroyInstance(shown.pRole);
  EXPECT_EQ(Count("ERRO"), 0) << All();
}

}  // namespace
