// The widget showcase (tests/fixtures/ui_showcase) over the client's own UI
// (client/packed/ui as the build writes its GBK copies) started through the
// desktop's real start-up on the gl back end
// at the client's 1024 x 768, drawn once and kept as a screenshot, the way a
// headless run of the client leaves its last frame. The colours at a few
// places are worked out here from the theme's and the layout's values. The
// sample hero comes from the built actors (client/packed/model) through the
// engine's model factory and the actor engine.
#include <evplat/d3d8/d3d8_gl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include <string>

#include "actor/ev_material_instance.h"
#include "base/data/ev_ini.h"
#include "dx8_test_support.h"
#include "graph/evg_image.h"
#include "sdk/ui/ui_test_support.h"
#include "support/ui_showcase.h"
#include "actor/actor_sys.h"
#include "actor/ev_actor_instance.h"
#include "ui/evui_model.h"
#include "ui/evui_renderdevice_evimpl.h"
#include "ui/evui_ui.h"
#include "base/core/ev_command.h"
#include "base/core/ev_text_util.h"
#include "base/core/ev_base.h"
#include <cstring>
#include "ui_gl_support.h"

namespace evui_sample_gl_test {

using namespace dx8test;
using namespace ui;
using namespace uigltest;

namespace {

const DWORD kBackground = 0xFF30A030u;
// From the default theme and the sample layout.
const uint32_t kFormColour = 0xFF202838u;   // tplForm
const uint32_t kPanelColour = 0xC0101820u;  // tplBox
const uint32_t kButtonColour = 0xFF405070u; // tplButton
const int kFormLeft = 312, kFormTop = 234;  // frmSample at 312,234 size 400 x 300
// mdlHero at 264,112 size 112 x 106 in the form.
const SUiRect kHero(kFormLeft + 264, kFormTop + 112, kFormLeft + 264 + 111, kFormTop + 112 + 105);
const uint32_t kPaint = 0xFFC02080u;

EvUiRenderDeviceImpl_Ev* g_render = nullptr;
std::vector<int> g_kinds;

// In place of the hero's own passes: a quad across the whole of the camera's
// view, so that the model view's viewport shows as one colour.
void PaintView(EV_ActorInstance*, ev_graph::EvgDevice*, int kind) {
  g_kinds.push_back(kind);
  if (kind != UI_ACTOR_PASS_ALL) return;
  SUiVector corner{-1000.0f, 0.0f, -1000.0f}, a{1.0f, 0.0f, 0.0f}, b{0.0f, 0.0f, 1.0f};
  g_render->FillWorldQuad(corner, a, b, 2000, 2000, &kPaint);
}

class SampleScreenGlTest : public Dx8Test {
 protected:
  SampleScreenGlTest() : Dx8Test("gl") {}
  void SetUp() override {
    Dx8Test::SetUp();
    m_dir.Enter("/tmp/evui_sample_gl_XXXXXX");
    ASSERT_TRUE(uishowcase::MakeShowcaseUi(EV_CLIENT_DIR "/packed/ui"));
    ASSERT_EQ(symlink(EV_CLIENT_DIR "/local", "local"), 0);
    ASSERT_EQ(symlink(EV_CLIENT_DIR "/packed/model", "model"), 0);
    ASSERT_TRUE(Start("[base.localization]\nDefaultCodePage = \"GBK\"\n"
                      "[base.engine]\nscript = \"local,EvScriptMgr\"\n"
                      "[script]\nlanguage = \"lua\"\nlog = false\n",
                      1024, 768));
    ev_base::EvIni local;
    ASSERT_TRUE(local.LoadFile("local/local_and_language.ini"));
    const char* language = local.GetString("path", "path");
    ASSERT_NE(language, nullptr);

    // The actor engine as the client starts it, searching where the UI
    // engine points it.
    m_actors = new EvEngineActor();
    ev_base::EvIni none;
    ASSERT_TRUE(m_actors->Init(none));
    m_actors->AddSearchPath("model\\actor\\", EV_DATA_ACTOR);

    auto* render = new EvUiRenderDeviceImpl_Ev();
    render->SetDevice(Device());
    g_render = render;
    auto* images = new EvUiImageFactoryImpl_Ev(Device());
    auto* models = new EvUiModelFactoryImpl_Ev(Device());
    // Captions are not under test: their font draws nothing.
    auto* fonts = new uitest::TestFontManager();
    EvUiDesktop& d = EvUiGetDesktop();
    d.SetLanguageName(language);
    if (!d.Init(render, images, models, fonts, "ui/", "texture/", "ui/theme/", "ui/start.xml")) {
      delete render;
      delete images;
      delete models;
      delete fonts;
      FAIL() << "the sample UI did not start";
    }
  }
  void TearDown() override {
    EvUiDesktop& d = EvUiGetDesktop();
    if (d.GetState() == EvUiDesktop::dsRun) d.Shutdown();
    d.ResetToConstructed();
    SetUiActorRenderer(nullptr);
    if (m_actors) {
      m_actors->Shutdown();
      delete m_actors;
    }
    if (Platform()) Platform()->SetTexture(0, nullptr);
    Dx8Test::TearDown();
    unlink("local");
    unlink("model");
    m_dir.Leave();
  }

  evtest::ScratchDir m_dir;
  EvEngineActor* m_actors = nullptr;
};

TEST_F(SampleScreenGlTest, TheScreenshotOfTheSampleScreenShowsTheFormItsPanelAndButtons) {
  ASSERT_TRUE(Device()->Clear(false, true, true, kBackground, 1.0f, 0));
  ASSERT_TRUE(Device()->BeginScene());
  EvUiGetDesktop().Draw();
  Device()->EndScene();
  ASSERT_TRUE(Device()->SaveRenderTargetToFile("last_frame.bmp", false));

  EvImage shot;
  ASSERT_TRUE(shot.LoadFromFile("last_frame.bmp"));
  ASSERT_EQ(shot.m_nWidth, 1024);
  ASSERT_EQ(shot.m_nHeight, 768);
  auto at = [&](int x, int y) {
    const uint8_t* p = shot.GetPixels() + (size_t(y) * 1024 + size_t(x)) * 4;
    return DWORD(0xFF000000u | p[0] << 16 | p[1] << 8 | p[2]);
  };
  const DWORD form = Over(kFormColour, kBackground);
  struct Case {
    const char* where;
    int x, y;  // relative to the form
    DWORD want;
  } cases[] = {
      {"right of the screen, outside every window", 900 - kFormLeft, 700 - kFormTop, kBackground},
      {"the form between its panel and its buttons", 200, 235, form},
      {"inside the panel", 200, 165, Over(kPanelColour, form)},
      {"inside the click button, left of its caption", 24, 263, kButtonColour},
      {"just below the form", 200, 301, kBackground},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(Near(at(kFormLeft + c.x, kFormTop + c.y), c.want)) << c.where;
}

TEST_F(SampleScreenGlTest, TheHeroWalksInItsModelViewAndItsPassesPaintOnlyThatRectangle) {
  g_kinds.clear();
  ui::EvUiWidget* w = nullptr;
  ASSERT_TRUE(EvUiGetDesktop().FindWidget("laySample.frmSample.mdlHero", &w));
  auto* view = static_cast<EvUiModelView*>(w);
  w->Release();
  EXPECT_EQ(view->GetRect(), kHero);
  auto* hero = static_cast<EvUiModelImpl_Ev*>(view->GetModel());
  ASSERT_NE(hero, nullptr);
  ASSERT_NE(hero->GetActorInstance(), nullptr);
  ASSERT_NE(hero->GetActorInstance()->GetCurrentPose(), nullptr);
  EXPECT_EQ(hero->GetActorInstance()->GetCurrentPose()->m_name, "walk");

  SetUiActorRenderer(&PaintView);
  ASSERT_TRUE(Device()->Clear(false, true, true, kBackground, 1.0f, 0));
  ASSERT_TRUE(Device()->BeginScene());
  EvUiGetDesktop().Draw();
  Device()->EndScene();
  // The desktop's frame drew the hero once, with every material of it.
  EXPECT_EQ(g_kinds, (std::vector<int>{EV_PASS_ALL}));
  const DWORD panel = Over(kPanelColour, Over(kFormColour, kBackground));
  const int midX = (kHero.left + kHero.right) / 2, midY = (kHero.top + kHero.bottom) / 2;
  struct Spot {
    const char* where;
    int x, y;
  } around[] = {
      {"left of the view, on the panel", kHero.left - 1, midY},
      {"right of the view, on the panel", kHero.right + 1, midY},
      {"above the view, on the panel", midX, kHero.top - 1},
      {"below the view, on the panel", midX, kHero.bottom + 1},
  };
  for (const Spot& s : around) EXPECT_TRUE(Near(Pixel(UINT(s.x), UINT(s.y)), panel)) << s.where;

  // The view's rectangle drawn on its own paints exactly that rectangle.
  ASSERT_TRUE(Device()->Clear(false, true, true, kBackground, 1.0f, 0));
  ASSERT_TRUE(Device()->BeginScene());
  g_render->BeginRender();
  g_render->DrawModel(hero, view->GetRect(), nullptr, 1.0f);
  g_render->EndRender();
  Device()->EndScene();
  const Spot inside[] = {{"top left", kHero.left, kHero.top}, {"bottom right", kHero.right, kHero.bottom},
                         {"middle", midX, midY}};
  for (const Spot& s : inside) EXPECT_TRUE(Near(Pixel(UINT(s.x), UINT(s.y)), kPaint)) << s.where;
  for (const Spot& s : around) EXPECT_TRUE(Near(Pixel(UINT(s.x), UINT(s.y)), kBackground)) << s.where;
}

// The UI engine started the way the client starts it, as an engine of the
// base from its ini section, on the gl device: the desktop runs with the
// engine's own back ends, the "Font" and "Debug" keys are taken, the
// clipboard and sound are the desktop's, and "ui" is a command of level 0
// that the command manager runs.
// A game panel's click handler that runs the console command "ui hide".
struct HideByCommand : IUiEventReceiver {
  void OnClick(EvUiWidget*, SUiEvent*) {
    EvCommandArgs args;
    EvCommandTokens(&args, "ui hide");
    EvUi::CommandUi(&args, ev_base::SmartPtr<ev_base::EvLog>());
  }
};

class UiEngineStartGlTest : public Dx8Test {
 protected:
  void SetUp() override {
    Dx8Test::SetUp();
    m_dir.Enter("/tmp/evui_engine_gl_XXXXXX");
    ASSERT_TRUE(uishowcase::MakeShowcaseUi(EV_CLIENT_DIR "/packed/ui"));
    ASSERT_EQ(symlink(EV_CLIENT_DIR "/local", "local"), 0);
    m_started = Start("[base.localization]\nDefaultCodePage = \"GBK\"\n"
                      "[base.engine]\nscript = \"local,EvScriptMgr\"\nactor = \"local,EvEngineActor\"\n"
                      "ui = \"local,EvUi\"\n"
                      "[script]\nlanguage = \"lua\"\nlog = false\n"
                      "[ui]\nDriver = \"Ev\"\nPath = \"ui/\"\nTexturePath = \"texture/\"\n"
                      "ThemePath = \"ui/theme/\"\nStartFile = \"ui/start.xml\"\n"
                      "LanguageFile = \"local/local_and_language.ini\"\nFont = \"title\"\nDebug = true\n",
                      1024, 768);
  }
  void TearDown() override {
    Dx8Test::TearDown();
    EvUiDesktop& d = EvUiGetDesktop();
    if (d.GetState() == EvUiDesktop::dsRun) d.Shutdown();
    d.ResetToConstructed();
    unlink("local");
    m_dir.Leave();
  }
  evtest::ScratchDir m_dir;
  bool m_started = false;
};

TEST_F(UiEngineStartGlTest, TheEngineStartsTheDesktopTakesItsKeysAndRegistersItsCommand) {
  std::string lines;
  for (const std::string& l : LogLines()) lines += l;
  ASSERT_TRUE(m_started) << lines;
  EvUi* engine = EvUiGetRunning();
  ASSERT_NE(engine, nullptr);
  EXPECT_TRUE(engine->IsRunning());
  EvUiDesktop& d = EvUiGetDesktop();
  EXPECT_EQ(d.GetState(), EvUiDesktop::dsRun);
  EXPECT_NE(dynamic_cast<EvUiRenderDeviceImpl_Ev*>(d.GetRenderDevice()), nullptr);
  EXPECT_NE(d.GetClipboard(), nullptr);
  EXPECT_NE(d.GetSound(), nullptr);
  EXPECT_TRUE(d.GetDebug());
  ASSERT_NE(d.GetFontManager(), nullptr);
  ASSERT_NE(d.GetFontManager()->GetDefaultFont(), nullptr);
  EXPECT_EQ(d.GetFontManager()->GetDefaultFont()->GetName(), "title");
  // The UI's models are actors kept under "model\actor\".
  ASSERT_NE(EvEngineActor_Get(), nullptr);
  const std::vector<std::string>& folders = EvEngineActor_Get()->GetSearchPaths(EV_DATA_ACTOR);
  EXPECT_NE(std::find(folders.begin(), folders.end(), "model\\actor\\"), folders.end());
  ev_base::EvCommandMgrInst* commands = EvGetBase()->GetCommandMgr();
  ASSERT_NE(commands, nullptr);
  bool found = false;
  const char* name = nullptr;
  const char* help = nullptr;
  int32_t level = -1;
  for (bool more = commands->GetFirstCommand(&name, &help, &level); more;
       more = commands->GetNextCommand(&name, &help, &level)) {
    if (!name || strcmp(name, "ui") != 0) continue;
    found = true;
    EXPECT_STREQ(help, "界面系统命令");
    EXPECT_EQ(level, 0);
  }
  EXPECT_TRUE(found);
  // Run through the command manager as the console runs it.
  ASSERT_TRUE(commands->Execute("ui debug", ev_base::SmartPtr<ev_base::EvLog>(), 0));
  commands->RunQueued();
  EXPECT_FALSE(d.GetDebug());
  ASSERT_TRUE(commands->Execute("ui Hide", ev_base::SmartPtr<ev_base::EvLog>(), 0));
  commands->RunQueued();
  EXPECT_FALSE(d.GetShown());
}

// A second desktop the running engine makes on the same device starts from
// the same files into a tree of its own: the main desktop keeps its layers,
// the engine ticks the new one and shuts it down with the main one.
TEST_F(UiEngineStartGlTest, AnOverRunDesktopStartsBesideTheRunningOneWithATreeOfItsOwn) {
  ASSERT_TRUE(m_started);
  EvUi* engine = EvUiGetRunning();
  ASSERT_NE(engine, nullptr);
  EvUiDesktop& main = EvUiGetDesktop();
  const int mainLayers = main.GetLayerCount();
  EvUiLayer* mainSystem = nullptr;
  ASSERT_TRUE(main.FindLayerByName("$laySystem", &mainSystem));
  LogLines().clear();
  EvUiDesktop* extra = engine->CreateOverRunDesktop(0, "ui/", "texture/", "ui/theme/", "ui/start.xml");
  std::string lines;
  for (const std::string& l : LogLines()) lines += l;
  ASSERT_NE(extra, nullptr) << lines;
  EXPECT_EQ(lines.find("FAILED"), std::string::npos) << lines;
  EXPECT_EQ(&EvUiGetDesktop(), &main);
  EXPECT_EQ(extra->GetState(), EvUiDesktop::dsRun);
  EXPECT_EQ(engine->GetOverRunCount(), 1);
  EXPECT_EQ(main.GetLayerCount(), mainLayers);
  EXPECT_EQ(extra->GetLayerCount(), mainLayers);
  // Its own system layer, pop-up menu and back ends; a clipboard, no sound.
  EvUiLayer* extraSystem = nullptr;
  ASSERT_TRUE(extra->FindLayerByName("$laySystem", &extraSystem));
  EXPECT_NE(extraSystem, mainSystem);
  EXPECT_NE(extra->GetPopupMenu(), nullptr);
  EXPECT_NE(extra->GetPopupMenu(), main.GetPopupMenu());
  EXPECT_NE(extra->GetRenderDevice(), main.GetRenderDevice());
  EXPECT_NE(extra->GetFontManager(), main.GetFontManager());
  EXPECT_NE(extra->GetClipboard(), nullptr);
  EXPECT_EQ(extra->GetSound(), nullptr);
  EvUiWidget* mainForm = nullptr;
  EvUiWidget* extraForm = nullptr;
  ASSERT_TRUE(main.FindWidget("laySample.frmSample", &mainForm));
  ASSERT_TRUE(extra->FindWidget("laySample.frmSample", &extraForm));
  EXPECT_NE(extraForm, mainForm);
  // A click on its button runs its own script, which finds its own counter
  // and leaves the main desktop's alone.
  EvUiWidget* mainCount = nullptr;
  EvUiWidget* extraCount = nullptr;
  EvUiWidget* extraButton = nullptr;
  ASSERT_TRUE(main.FindWidget("laySample.frmSample.labCount", &mainCount));
  ASSERT_TRUE(extra->FindWidget("laySample.frmSample.labCount", &extraCount));
  ASSERT_TRUE(extra->FindWidget("laySample.frmSample.btnClick", &extraButton));
  const std::string mainText = mainCount->getText();
  extraCount->SetText("x");
  const SUiRect button = extraButton->GetRect();
  const int32_t x = (button.left + button.right) / 2, y = (button.top + button.bottom) / 2;
  extra->OnMouseMove(x, y);
  EXPECT_EQ(extra->GetHighlightWidget(), extraButton);
  EXPECT_NE(main.GetHighlightWidget(), extraButton);
  // The console command, run from inside the extra desktop's click, still
  // hides the main desktop only.
  HideByCommand hide;
  extraButton->m_OnLClick.Add(UiHandler(&HideByCommand::OnClick, &hide));
  extra->OnMouseDown(UIMB_LEFT);
  extra->OnMouseUp(UIMB_LEFT);
  extraButton->m_OnLClick.Remove(UiHandler(&HideByCommand::OnClick, &hide));
  EXPECT_NE(extraCount->getText(), "x");  // written again by the click
  EXPECT_EQ(mainCount->getText(), mainText);
  EXPECT_FALSE(main.GetShown());
  EXPECT_TRUE(extra->GetShown());
  main.SetShown(true);
  mainCount->Release();
  extraCount->Release();
  extraButton->Release();
  // Ticked by the engine after the main desktop.
  extraForm->SetFadeInTime(1.0f);
  mainForm->SetFadeInTime(1.0f);
  engine->Tick(500);
  EXPECT_NEAR(extraForm->GetAlpha(), 0.5f, 0.01f);
  EXPECT_NEAR(mainForm->GetAlpha(), 0.5f, 0.01f);
  mainForm->Release();
  extraForm->Release();
  mainSystem->Release();
  extraSystem->Release();
  engine->Shutdown();
  EXPECT_EQ(main.GetState(), EvUiDesktop::dsShutdown);
  EXPECT_EQ(extra->GetState(), EvUiDesktop::dsShutdown);
  EXPECT_EQ(&EvUiGetDesktop(), &main);
  delete extra;
}

}  // namespace

}  // namespace evui_sample_gl_test
