// The stage script renderer: the order of its callbacks through a stage's
// life and a frame (nothing drawn while the step is 255), a failing or
// missing callback logged on its own line while the frame goes on, a script
// that does not run, and the script functions it registers, harmless when
// no renderer is current.
#include <functional>
#include <string>
#include <vector>

#include "client_test_support.h"
#include "gs_loginsession/stage_script_render.h"
#include "script/ev_lua.h"
#include "script/ev_lua_bind.h"

namespace {

using clienttest::Put;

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
  CStageScriptRender* render = nullptr;
};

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
  role.index = 2;
  role.party = 3;
  role.sex = 1;
  role.name = "hero";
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

}  // namespace
