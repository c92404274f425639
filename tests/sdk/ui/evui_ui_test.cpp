#include "ui/evui_ui.h"

#include "ui/evui_renderdevice_evimpl.h"

#include <gtest/gtest.h>

#include "base/core/ev_text_util.h"
#include "base/data/ev_ini.h"
#include "ui_test_support.h"

using namespace ui;
using namespace uitest;

namespace {

class UiEngineTest : public UiTest {
 protected:
  bool InitWith(const std::string& section) {
    ev_base::EvIni ini;
    EXPECT_TRUE(ini.LoadString(("[ui]\n" + section).c_str()));
    m_lines.clear();
    return m_engine.Init(ini);
  }
  // What the command prints, line by line.
  std::vector<std::string> Command(const char* text) {
    EvCommandArgs args;
    EvCommandTokens(&args, text);
    std::vector<std::string> printed;
    ev_base::SmartPtr<ev_base::EvLog> log(new ev_base::EvLog("command"));
    log->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(new evtest::LineCapture(&printed)));
    EXPECT_TRUE(EvUi::CommandUi(&args, log));
    return printed;
  }
  EvUi m_engine;
};

TEST_F(UiEngineTest, IsNamedUiAndTicked) {
  EXPECT_STREQ(m_engine.GetName(), "Ui");
  EXPECT_TRUE(m_engine.WantsTick());
  EXPECT_FALSE(m_engine.Reserved2(1, 2));
  EXPECT_FALSE(m_engine.IsRunning());
}

struct DriverCase {
  const char* name;
  const char* section;
  const char* line;  // the line it writes, or null for none about the driver
};

class UiDriver : public UiEngineTest, public ::testing::WithParamInterface<DriverCase> {};

TEST_P(UiDriver, DecidesHowFarStartUpGoes) {
  const DriverCase& c = GetParam();
  EXPECT_FALSE(InitWith(std::string(c.section) + "Path = ui/\nThemePath = theme/\nStartFile = start.xml\n"));
  EXPECT_EQ(HasLine("Unknown Ui Driver!\n"), std::string(c.line ? c.line : "") == "Unknown Ui Driver!\n");
  EXPECT_EQ(HasLine("Can NOT Get Graph Device!\n"), std::string(c.line ? c.line : "") == "Can NOT Get Graph Device!\n");
  EXPECT_FALSE(m_engine.IsRunning());
  EXPECT_EQ(EvUiGetRunning(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, UiDriver,
                         ::testing::Values(DriverCase{"Missing", "", "Can NOT Get Graph Device!\n"},
                                           DriverCase{"Ev", "Driver = Ev\n", "Can NOT Get Graph Device!\n"},
                                           DriverCase{"GdiPlus", "Driver = GdiPlus\n", nullptr},
                                           DriverCase{"Other", "Driver = X\n", "Unknown Ui Driver!\n"}),
                         [](const ::testing::TestParamInfo<DriverCase>& i) { return std::string(i.param.name); });

TEST_F(UiEngineTest, MissingRequiredKeysReadAsEmptyWithALine) {
  InitWith("");
  for (const char* key : {"Path", "ThemePath", "StartFile"})
    EXPECT_TRUE(HasLine(std::string("[UI] ini section \"ui\" has no key \"") + key + "\"; it is taken as empty\n"))
        << key;
  EXPECT_FALSE(HasLine("\"TexturePath\""));
}

struct SleepCase {
  const char* value;
  uint32_t ms;
  bool warned;
};

TEST_F(UiEngineTest, UnusableSleepValuesKeepTheDefaultWithALine) {
  const SleepCase cases[] = {{"0", 0, false},           {"15", 15, false},  {"1000", 1000, false},
                             {"5000", 5000, false},      {"4294967295", 4294967295u, false},
                             {"4294967296", 0, true},    {"-5", 0, true},    {" -5", 0, true},
                             {"+5", 0, true},            {"abc", 0, true},   {"12ms", 0, true},
                             {"", 0, true}};
  for (const SleepCase& c : cases) {
    InitWith(std::string("Driver = GdiPlus\nSleep = \"") + c.value + "\"\n");
    EXPECT_EQ(EvUiGetSleepMs(), c.ms) << c.value;
    EXPECT_EQ(HasLine("[UI] \"Sleep\" = \"" + std::string(c.value) + "\" is not a whole number of milliseconds; the UI does not sleep\n"),
              c.warned)
        << c.value;
  }
}

TEST_F(UiEngineTest, ALanguageFileNamesTheDesktopLanguageAndAMissingOneIsLogged) {
  InitWith("Driver = GdiPlus\nLanguageFile = nolang.ini\n");
  EXPECT_TRUE(HasLine("can NOT load language file 'nolang.ini'\n"));
  EXPECT_EQ(D().GetLanguageName(), "");
  Write("lang.ini", "[language]\nlanguage = chinese\n[path]\npath = zh_cn\n");
  InitWith("Driver = GdiPlus\nLanguageFile = lang.ini\nEnableSameName = false\n");
  EXPECT_EQ(D().GetLanguageName(), "zh_cn");
  EXPECT_FALSE(D().GetSameName());
  InitWith("Driver = GdiPlus\nEnableSameName = true\n");
  EXPECT_TRUE(D().GetSameName());
}

TEST_F(UiEngineTest, TheCommandShowsHidesTogglesDebugAndSetsAlpha) {
  EXPECT_TRUE(Command("ui hide").empty());
  EXPECT_FALSE(D().GetShown());
  Command("ui SHOW");
  EXPECT_TRUE(D().GetShown());
  Command("ui debug");
  EXPECT_TRUE(D().GetDebug());
  Command("ui Debug");
  EXPECT_FALSE(D().GetDebug());
  EXPECT_TRUE(Command("ui alpha 0.5").empty());
  EXPECT_DOUBLE_EQ(D().GetGlobalAlpha(), 0.5);
  Command("ui ALPHA 2");
  EXPECT_DOUBLE_EQ(D().GetGlobalAlpha(), 2.0);  // no range check
  EXPECT_EQ(Command("ui alpha"), (std::vector<std::string>{" ui alpha [alpha_number]   alpha_number is [0.0, 1.0] "}));
  EXPECT_EQ(Command("ui alpha 1 2"),
            (std::vector<std::string>{" ui alpha [alpha_number]   alpha_number is [0.0, 1.0] "}));
  EXPECT_DOUBLE_EQ(D().GetGlobalAlpha(), 2.0);
  EXPECT_EQ(Command("ui"), (std::vector<std::string>{" ui [show/hide/debug/alpha]\n"}));
  EXPECT_EQ(Command("ui what"), (std::vector<std::string>{" ui [show/hide/debug/alpha]\n"}));
}

TEST_F(UiEngineTest, ANotRunningEngineNeitherTicksNorShutsDown) {
  ASSERT_TRUE(StartDesktop());
  EvUiLayer* layer = MakeLayer("L");
  EvUiWidget* w = Child(layer, UITYPE_WIDGET, "w", SUiRect(0, 0, 9, 9));
  w->SetFadeInTime(1.0f);
  m_engine.Tick(500);
  EXPECT_FLOAT_EQ(w->GetAlpha(), 0.0f);
  m_engine.Shutdown();
  EXPECT_EQ(D().GetState(), EvUiDesktop::dsRun);
  layer->Release();
}

TEST_F(UiEngineTest, OverRunDesktopsNeedTheEngineDriverAndADevice) {
  EXPECT_EQ(m_engine.CreateOverRunDesktop(1, "ui/", "", "theme/", "start.xml"), nullptr);
  EXPECT_TRUE(HasLine("[EvUi::CreateOverRunDesktop] Unknown Ui Driver!\n"));
  EXPECT_EQ(m_engine.CreateOverRunDesktop(0, "ui/", "", "theme/", "start.xml"), nullptr);
  EXPECT_TRUE(HasLine("Can NOT Get Graph Device!\n"));
  EXPECT_EQ(m_engine.GetOverRunCount(), 0);
}

TEST_F(UiEngineTest, DeletingARunningEngineSaysSo) {
  EvUi* engine = new EvUi();
  engine->Running = true;
  m_lines.clear();
  delete engine;
  EXPECT_TRUE(HasLine("Ui Engine is NOT Shutdown!\n"));
}

TEST_F(UiEngineTest, TheEngineBaseMakesItByNameAndFailsWithoutADevice) {
  evBaseExit();
  const bool started = evBaseInit(
      "+[base.engine]\nscript = \"local,EvScriptMgr\"\nui = \"local,EvUi\"\n[script]\nlanguage = \"lua\"\nlog = false\n"
      "[ui]\nPath = ui/\nThemePath = theme/\nStartFile = start.xml\n",
      nullptr, nullptr);
  EXPECT_FALSE(started);
  EXPECT_STREQ(evBaseError, "Startup engine [Ui] failed.");
  evBaseExit();
  ASSERT_TRUE(evBaseInit("+[base.engine]\n", nullptr, nullptr));
}

}  // namespace

namespace {

TEST_F(UiEngineTest, TheEngineRenderDeviceAssertsOnANullDeviceAndHasNoScreenWithoutOne) {
  EvUiRenderDeviceImpl_Ev device;
  const std::string thrown = evtest::Thrown([&] { device.SetDevice(nullptr); });
  EXPECT_NE(thrown.find("Assert: pEvgDevice"), std::string::npos) << thrown;
  SUiRect r(1, 2, 3, 4);
  EXPECT_TRUE(device.GetScreenRect(r).IsEmpty());
}

TEST_F(UiEngineTest, TheEngineBackEndsWithoutAGraphicsDeviceMakeNoImagesOrFonts) {
  EvUiImageFactoryImpl_Ev images(nullptr);
  EvUiFontManagerImpl_Ev fonts(nullptr);
  EXPECT_EQ(images.CreateImage("a.tga"), nullptr);
  EXPECT_EQ(images.GetLiveCount(), 0);
  EXPECT_EQ(fonts.LoadFont("n", "face", 12, 0, "", 1), nullptr);
  EXPECT_TRUE(HasLine("[UI] font 'n' (face, 12) not made\n"));
}

}  // namespace
