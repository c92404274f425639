// The client's own sample screen (client/packed/ui as the build writes its
// GBK copies) started through the desktop's real start-up on the gl back end
// at the client's 1024 x 768, drawn once and kept as a screenshot, the way a
// headless run of the client leaves its last frame. The colours at a few
// places are worked out here from the theme's and the layout's values.
#include <evplat/d3d8/d3d8_gl.h>
#include <unistd.h>

#include <cmath>
#include <string>

#include "base/data/ev_ini.h"
#include "dx8_test_support.h"
#include "graph/evg_image.h"
#include "sdk/ui/ui_test_support.h"
#include "ui/evui_renderdevice_evimpl.h"
#include "ui_gl_support.h"

using namespace dx8test;
using namespace ui;
using namespace uigltest;

namespace {

const DWORD kBackground = 0xFF30A030u;
// From the default theme and the sample layout.
const uint32_t kFormColour = 0xE0202838u;   // tplForm
const uint32_t kPanelColour = 0xC0101820u;  // tplBox
const uint32_t kButtonColour = 0xFF405070u; // tplButton
const int kFormLeft = 312, kFormTop = 234;  // frmSample at 312,234 size 400 x 300

class SampleScreenGlTest : public Dx8Test {
 protected:
  SampleScreenGlTest() : Dx8Test("gl") {}
  void SetUp() override {
    Dx8Test::SetUp();
    m_dir.Enter("/tmp/evui_sample_gl_XXXXXX");
    ASSERT_EQ(symlink(EV_CLIENT_DIR "/packed/ui", "ui"), 0);
    ASSERT_EQ(symlink(EV_CLIENT_DIR "/local", "local"), 0);
    ASSERT_TRUE(Start("[base.localization]\nDefaultCodePage = \"GBK\"\n"
                      "[base.engine]\nscript = \"local,EvScriptMgr\"\n"
                      "[script]\nlanguage = \"lua\"\nlog = false\n",
                      1024, 768));
    ev_base::EvIni local;
    ASSERT_TRUE(local.LoadFile("local/local_and_language.ini"));
    const char* language = local.GetString("path", "path");
    ASSERT_NE(language, nullptr);

    auto* render = new EvUiRenderDeviceImpl_Ev();
    render->SetDevice(Device());
    auto* images = new EvUiImageFactoryImpl_Ev(Device());
    auto* models = new uitest::TestModelFactory();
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
    if (Platform()) Platform()->SetTexture(0, nullptr);
    Dx8Test::TearDown();
    unlink("ui");
    unlink("local");
    m_dir.Leave();
  }

  evtest::ScratchDir m_dir;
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

}  // namespace
