#include "ui/evui_desktop.h"

#include <gtest/gtest.h>

#include "base/core/ev_unicode.h"
#include "ui/evui_language.h"
#include "ui/evui_theme.h"
#include "ui_draw_support.h"
#include "ui_test_support.h"

using namespace ui;
using namespace uitest;

namespace {

// ---- start-up ----------------------------------------------------------------------------

class DesktopStartTest : public UiTest {
 protected:
  // The real Init with fresh test back ends; they are freed here when it fails.
  bool Init(const char* theme, const char* start) {
    m_device = new TestRenderDevice();
    m_images = new TestImageFactory();
    m_models = new TestModelFactory();
    m_fonts = new TestFontManager();
    const bool ok = D().Init(m_device, m_images, m_models, m_fonts, "ui/", "", theme, start);
    if (!ok) {
      delete m_device;
      delete m_images;
      delete m_models;
      delete m_fonts;
    }
    return ok;
  }
  std::string FontsStart(const std::string& fonts, const std::string& rest = "") {
    return "<Ui><Config><Fonts>" + fonts + "</Fonts></Config>" + rest + "</Ui>";
  }
};

TEST_F(DesktopStartTest, WithoutARenderDeviceOrImageFactoryStartUpFailsQuietly) {
  EXPECT_FALSE(D().Init(nullptr, nullptr, nullptr, nullptr, "", "", "theme/", "start.xml"));
  EXPECT_EQ(D().GetState(), EvUiDesktop::dsInvalid);
  EXPECT_EQ(D().GetWidgetFactory(), nullptr);
}

TEST_F(DesktopStartTest, WithoutTheScriptEngineStartUpFails) {
  evBaseExit();
  ASSERT_TRUE(evBaseInit("+[base.engine]\n", nullptr, nullptr));
  EvGetBase()->GetRootLog()->AddOutput(
      ev_base::SmartPtr<ev_base::EvLogOutput>(new evtest::LineCapture(&m_lines)));
  EXPECT_FALSE(Init("theme/", "start.xml"));
  EXPECT_TRUE(HasLine("[UI] Init Script FAILED!\n"));
  // That is the failure's one line.
  EXPECT_FALSE(HasLine("EvScriptMgr"));
}

TEST_F(DesktopStartTest, AMissingThemeFailsWithItsLines) {
  EXPECT_FALSE(Init("nowhere/", "start.xml"));
  EXPECT_TRUE(HasLine("Invalid theme\n"));
  EXPECT_TRUE(HasLine("[UI] Init Theme FAILED\n"));
  EXPECT_EQ(D().GetState(), EvUiDesktop::dsInvalid);
  // The back ends stay the caller's (the fixture frees them) and the
  // desktop keeps none of them, nor anything it made.
  EXPECT_EQ(D().GetRenderDevice(), nullptr);
  EXPECT_EQ(D().GetImageFactory(), nullptr);
  EXPECT_EQ(D().GetFontManager(), nullptr);
  EXPECT_EQ(D().GetWidgetFactory(), nullptr);
  EXPECT_EQ(D().GetLoader(), nullptr);
  EXPECT_EQ(D().GetScript(), nullptr);
}

// Back ends that write their name when they are deleted.
std::vector<std::string> g_deleted;
struct OrderedDevice : TestRenderDevice {
  ~OrderedDevice() override { g_deleted.push_back("render"); }
};
struct OrderedImages : TestImageFactory {
  ~OrderedImages() override { g_deleted.push_back("images"); }
};
struct OrderedFonts : TestFontManager {
  ~OrderedFonts() override { g_deleted.push_back("fonts"); }
};
struct OrderedSound : IUiSound {
  ~OrderedSound() override { g_deleted.push_back("sound"); }
  void Play(const char*) override {}
};
struct OrderedClipboard : IUiClipboard {
  ~OrderedClipboard() override { g_deleted.push_back("clipboard"); }
  bool SetText(const char*) override { return false; }
  bool GetText(std::string&) override { return false; }
};

// Shut-down deletes the back ends it owns in its order: sound, render
// device, (model factory,) image factory, font manager, clipboard.
TEST_F(DesktopStartTest, ShutdownDeletesTheBackEndsInItsOrder) {
  ASSERT_TRUE(StartDesktop("start.xml", new OrderedFonts(), new OrderedDevice(), new OrderedImages()));
  D().SetSound(new OrderedSound());
  D().SetClipboard(new OrderedClipboard());
  g_deleted.clear();
  EXPECT_TRUE(D().Shutdown());
  EXPECT_EQ(g_deleted, (std::vector<std::string>{"sound", "render", "images", "fonts", "clipboard"}));
  EXPECT_EQ(D().GetState(), EvUiDesktop::dsShutdown);
  EXPECT_EQ(D().GetRenderDevice(), nullptr);
  EXPECT_EQ(D().GetWidgetFactory(), nullptr);
}

TEST_F(DesktopStartTest, AThemeWithoutSystemWidgetsFailsOnThem) {
  EXPECT_FALSE(Init("theme/", "start.xml"));
  EXPECT_TRUE(HasLine("[UI] Init SystemWidgets FAILED\n"));
  // Nothing was left behind: a later start-up works.
  m_lines.clear();
  ASSERT_TRUE(StartDesktop());
  EXPECT_EQ(D().GetState(), EvUiDesktop::dsRun);
  EXPECT_TRUE(HasLine("[UI] 默认字体为：(TextFace = 宋体, Name = normal)\n"));
}

TEST_F(DesktopStartTest, ThemeSystemWidgetsAreMadeByTheLayoutLoader) {
  // The layer alone is made; the widgets it lacks then fail the start.
  Write("theme/Default/theme.xml",
        "<Ui><Theme Name=\"Default\"><Bogus/><SystemWidgets><Layer Name=\"$laySystem\"/></SystemWidgets>"
        "</Theme></Ui>");
  EXPECT_FALSE(Init("theme/", "start.xml"));
  EXPECT_TRUE(HasLine("Invalid Tag Type 'Bogus'\n"));
  EXPECT_FALSE(HasLine("Invalid theme\n"));
  EXPECT_TRUE(HasLine("[UI] Init SystemWidgets FAILED\n"));
  // A system widget element that fails makes the theme fail.
  m_lines.clear();
  Write("theme/Default/theme.xml",
        "<Ui><Theme Name=\"Default\"><SystemWidgets><Layer Name=\"$laySystem\"><Label Name=\"$DefaultHint\">"
        "<Hint Form=\"nowhere\"/></Label></Layer></SystemWidgets></Theme></Ui>");
  EXPECT_FALSE(Init("theme/", "start.xml"));
  EXPECT_TRUE(HasLine("Invalid theme\n"));
  EXPECT_TRUE(HasLine("[Xml Loader] theme/Default/theme.xml:1: hint form 'nowhere' does not exist\n"));
}

TEST_F(DesktopStartTest, AThemeWithAnotherRootLoadsEmpty) {
  Write("theme/Default/theme.xml", "<Theme Name=\"Default\"/>");
  EXPECT_FALSE(Init("theme/", "start.xml"));
  EXPECT_FALSE(HasLine("Invalid theme\n"));
  EXPECT_TRUE(HasLine("[UI] Init SystemWidgets FAILED\n"));
}

struct StartFileCase {
  const char* name;
  std::string text;
  const char* line;
};

class BadStartFile : public DesktopStartTest, public ::testing::WithParamInterface<StartFileCase> {};

TEST_P(BadStartFile, FailsWithItsLine) {
  const StartFileCase& c = GetParam();
  if (!c.text.empty()) Write("bad.xml", c.text);
  EXPECT_FALSE(StartDesktop("bad.xml"));
  EXPECT_TRUE(HasLine(c.line));
  EXPECT_EQ(D().GetState(), EvUiDesktop::dsInvalid);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadStartFile,
    ::testing::Values(
        StartFileCase{"Missing", "", "[UI] 打开起始文件失败，请确认文件存在并且正确\n"},
        StartFileCase{"NotXml", "<Ui><Config>", "[UI] 打开起始文件失败，请确认文件存在并且正确\n"},
        StartFileCase{"WrongRoot", "<Start/>", "[UI] 解析起始文件失败，请确认文件格式正确\n"},
        StartFileCase{"LayoutFails",
                      "<Ui><Config><Fonts><Font Name=\"n\" Size=\"12\"/></Fonts></Config>"
                      "<Loader><File Name=\"main.xml\"/></Loader></Ui>",
                      "[UI] 解析起始文件失败，请确认文件格式正确\n"},
        StartFileCase{"NoFont", "<Ui/>", "[UI] 错误！没有任何字体载入成功\n"},
        StartFileCase{"OnlyBrokenFont", "<Ui><Config><Fonts><Font Name=\"broken\" Size=\"9\"/></Fonts></Config></Ui>",
                      "[UI] 错误！没有任何字体载入成功\n"}),
    [](const ::testing::TestParamInfo<StartFileCase>& i) { return std::string(i.param.name); });

// The sizes go to the font manager as they stand: it refuses what it cannot
// make. Only a text that is no number at all is stopped here.
TEST_F(DesktopStartTest, FontsAreSkippedBySwitchCodePageLanguageAndUnreadableSizes) {
  ASSERT_EQ(EvGetCodePage(), 936);
  Write("fonts.xml", FontsStart("<Font Name=\"off\" Size=\"12\" Load=\"false\"/>"
                                "<Font Name=\"big5\" Size=\"12\" UsageCode=\"950\"/>"
                                "<Font Name=\"gbk\" Size=\"14\" UsageCode=\"936\" TextFace=\"黑体\"/>"
                                "<Font Name=\"tw\" Size=\"12\" UsagePath=\"zh_tw\"/>"
                                "<Font Name=\"nosize\" Size=\"abc\"/>"
                                "<Font Name=\"zero\" Size=\"0\"/>"
                                "<Font Name=\"large\" Size=\"300\" RenderSize=\"320\"/>"
                                "<Font Name=\"render\" Size=\"12\" RenderSize=\"x3\"/>"
                                "<Font Name=\"maybe\" Size=\"16\" Load=\"maybe\" RenderSize=\"18\"/>"));
  ASSERT_TRUE(StartDesktop("fonts.xml"));
  EXPECT_EQ(m_fonts->created, (std::vector<std::string>{"gbk", "zero", "large", "render", "maybe"}));
  EXPECT_STREQ(m_fonts->GetDefaultFont()->m_strName.c_str(), "gbk");
  ASSERT_NE(m_fonts->FindFont("large"), nullptr);
  EXPECT_EQ(m_fonts->FindFont("large")->m_iSize, 300);
  EXPECT_EQ(m_fonts->GetFontHeight("large"), 320);
  EXPECT_EQ(m_fonts->GetFontHeight("render"), 12);  // the unreadable render size fell back to the size
  EXPECT_EQ(m_fonts->GetFontHeight("maybe"), 18);
  EXPECT_TRUE(HasLine("[UI] font 'nosize' skipped: Size 'abc' is not a whole number\n"));
  EXPECT_TRUE(HasLine("[UI] font 'render': RenderSize 'x3' is not a whole number, its Size is used\n"));
  EXPECT_FALSE(HasLine("'large'"));
}

TEST_F(DesktopStartTest, TheLanguageNamePicksItsLanguageAndItsFonts) {
  // The elements can come in any order: Languages is read first all the same.
  Write("lang.xml",
        "<Ui><Config><Fonts><Font Name=\"tw\" Size=\"12\" UsagePath=\"zh_tw\"/>"
        "<Font Name=\"cn\" Size=\"12\" UsagePath=\"zh_cn\"/></Fonts></Config>"
        "<Languages><Language Name=\"zh_cn\" TextFile=\"a.csv\" TextFile3=\"c.csv\"/>"
        "<Language Name=\"zh_tw\" TextFile=\"t.csv\"/></Languages></Ui>");
  D().SetLanguageName("zh_cn");
  ASSERT_TRUE(StartDesktop("lang.xml"));
  EXPECT_EQ(D().GetLanguageTable()->GetCurrent(), "zh_cn");
  EXPECT_FALSE(D().GetLanguageTable()->HasLanguage("zh_tw"));
  EXPECT_EQ(*D().GetLanguageTable()->GetFiles("zh_cn"), (std::vector<std::string>{"a.csv", "c.csv"}));
  EXPECT_EQ(m_fonts->created, (std::vector<std::string>{"cn"}));
}

TEST_F(DesktopStartTest, InitTwiceAndShutdownOutsideTheRunningStateAssert) {
  EXPECT_NE(evtest::Thrown([&] { D().Shutdown(); }).find("Assert: m_State==dsRun"), std::string::npos);
  ASSERT_TRUE(StartDesktop());
  const std::string thrown =
      evtest::Thrown([&] { D().Init(m_device, m_images, nullptr, nullptr, "", "", "theme/", "start.xml"); });
  EXPECT_NE(thrown.find("Assert: m_State == dsInvalid"), std::string::npos) << thrown;
  EXPECT_TRUE(D().Shutdown());
  EXPECT_EQ(D().GetState(), EvUiDesktop::dsShutdown);
  EXPECT_EQ(D().GetWidgetFactory(), nullptr);
}

TEST_F(DesktopStartTest, TheFoldersAreListedOnceEachAndTheLanguageTextureFolderJoins) {
  Write("local_and_language.ini", "");
  mkdir("local", 0755);
  Write("local/local_and_language.ini", "[path]\npath = zh_cn\n");
  ASSERT_TRUE(StartDesktop());
  EXPECT_EQ(D().GetTexturePaths(), (std::vector<std::string>{"texture/", "local/zh_cn/texture/"}));
  EXPECT_TRUE(D().AddTexturePath("texture/"));
  EXPECT_EQ(D().GetTexturePaths().size(), 2u);
  EXPECT_EQ(D().GetPaths(), (std::vector<std::string>{"ui/"}));
  EXPECT_EQ(D().GetSystemLayer()->GetFullName(), "$laySystem");
  EXPECT_TRUE(D().FindTopRenderWidget(D().GetDefaultHint()->getId()));
  EXPECT_TRUE(D().FindTopRenderWidget(D().GetPopupMenu()->getId()));
}

// The desktop on the engine's render device, as the UI engine starts it: the
// language's texture folder also joins the graphics engine's texture search,
// so textures that the scene and the effects load by name are found there.
class DesktopOnTheEngineTest : public UiTest {
 protected:
  bool Start() {
    auto* render = new EvUiRenderDeviceImpl_Ev();
    render->SetDevice(&m_graph);
    m_device = nullptr;
    m_images = new TestImageFactory();
    m_models = new TestModelFactory();
    m_fonts = new TestFontManager();
    EvUiDesktop& d = D();
    if (!EvUiDesktopTestAccess::InitCore(d, render, m_images, m_models, m_fonts, "ui/", "texture/") ||
        !EvUiDesktopTestAccess::Theme(d, "theme/")) {
      delete render;
      return false;
    }
    EvUiLayer* system = MakeLayer("$laySystem");
    Child(system, UITYPE_SCROLLBARV, "$AutoSbv", SUiRect(0, 0, 16, 99))->HideNow();
    Child(system, UITYPE_SCROLLBARH, "$AutoSbh", SUiRect(0, 0, 99, 16))->HideNow();
    Child(system, UITYPE_LABEL, "$DefaultHint", SUiRect(0, 0, 99, 19))->HideNow();
    Child(system, UITYPE_POPUPMENU, "$PopupMenu", SUiRect(0, 0, 79, 59))->HideNow();
    system->Release();
    if (!EvUiDesktopTestAccess::Rest(d, "start.xml")) {
      delete render;
      return false;
    }
    return true;
  }
  // Outlives the desktop, which the fixture's tear-down shuts down.
  RecordDevice m_graph;
};

TEST_F(DesktopOnTheEngineTest, TheLanguageTextureFolderJoinsTheGraphicsTextureSearch) {
  mkdir("local", 0755);
  mkdir("local/zh_cn", 0755);
  mkdir("local/zh_cn/texture", 0755);
  Write("local/zh_cn/texture/flag.tga", "tga");
  Write("local/local_and_language.ini", "[path]\npath = zh_cn\n");
  ev_graph::EvgTextureImp* textures = m_graph.GetTextureManager();
  ASSERT_NE(textures, nullptr);
  EXPECT_EQ(textures->FindFile("flag"), nullptr);
  ASSERT_TRUE(Start());
  EXPECT_EQ(D().GetTexturePaths(), (std::vector<std::string>{"texture/", "local/zh_cn/texture/"}));
  const char* found = textures->FindFile("flag");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(std::string(found), "local/zh_cn/texture/flag.tga");
}

TEST_F(DesktopOnTheEngineTest, WithoutALanguageFileTheGraphicsTextureSearchIsLeftAsItWas) {
  mkdir("texture", 0755);
  Write("texture/flag.tga", "tga");
  ASSERT_TRUE(Start());
  EXPECT_EQ(m_graph.GetTextureManager()->FindFile("flag"), nullptr);
}

// ---- the running desktop ---------------------------------------------------------------------

class DesktopTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(StartDesktop());
    m_layer = MakeLayer("L");
  }
  void TearDown() override {
    if (m_layer) m_layer->Release();
    UiTest::TearDown();
  }
  EvUiLayer* m_layer = nullptr;
};

TEST(DesktopPaths, SplitGivesTheCumulativePrefixes) {
  EXPECT_EQ(EvUiDesktop::SplitWidgetPath("a.b.c"), (std::vector<std::string>{"a", "a.b", "a.b.c"}));
  EXPECT_EQ(EvUiDesktop::SplitWidgetPath("a"), (std::vector<std::string>{"a"}));
  EXPECT_TRUE(EvUiDesktop::SplitWidgetPath("").empty());
  EXPECT_EQ(EvUiDesktop::SplitWidgetPath("a..b"), (std::vector<std::string>{"a", "a.", "a..b"}));
}

TEST_F(DesktopTest, FindWidgetWalksLayersAndTopLevelWidgetsLevelByLevel) {
  EvUiWidget* form = PlainForm(Child(m_layer, UITYPE_FORM, "Bag", SUiRect(0, 0, 9, 9)));
  EvUiWidget* button = Child(form, UITYPE_BUTTON, "Ok", SUiRect(0, 0, 9, 9));
  EvUiWidget* top = Make(UITYPE_FORM, "Top");
  D().AddWidget(top, false);
  EvUiWidget* inTop = Child(top, UITYPE_LABEL, "Text", SUiRect(0, 0, 9, 9));
  struct Case {
    const char* path;
    EvUiWidget* expected;
  } cases[] = {
      {"L", m_layer},       {"L.Bag", form},  {"L.Bag.Ok", button}, {"Top", top},  {"Top.Text", inTop},
      {"L.Nope.Ok", nullptr}, {"L.Ok", nullptr}, {"", nullptr},          {"X", nullptr}, {"L.Bag.Ok.x", nullptr},
  };
  for (const Case& c : cases) {
    EvUiWidget* out = nullptr;
    EXPECT_EQ(D().FindWidget(c.path, &out), c.expected != nullptr) << c.path;
    EXPECT_EQ(out, c.expected) << c.path;
    if (out) {
      EXPECT_GE(out->GetRefCount(), 2);
      out->Release();
    }
  }
  EXPECT_TRUE(D().FindWidget("L.Bag.Ok", nullptr));
  top->Release();
}

TEST_F(DesktopTest, LayersAreRefusedTwiceAndFoundAndRemovedByIdOrName) {
  EXPECT_FALSE(D().AddLayer(m_layer, false));
  EXPECT_FALSE(D().AddWidget(m_layer, true));
  EvUiLayer* found = nullptr;
  ASSERT_TRUE(D().FindLayerById(m_layer->getId(), &found));
  EXPECT_EQ(found, m_layer);
  found->Release();
  EvUiWidget* w = Child(m_layer, UITYPE_WIDGET, "w", SUiRect(0, 0, 9, 9));
  EvUiWidget* out = nullptr;
  EvUiLayer* layer = nullptr;
  ASSERT_TRUE(D().FindWidgetById(w->getId(), true, &out, &layer));
  EXPECT_EQ(layer, m_layer);
  out->Release();
  layer->Release();
  EXPECT_FALSE(D().FindWidgetById(w->getId(), false, nullptr, nullptr));
  EXPECT_TRUE(D().RemoveLayerByName("L"));
  EXPECT_FALSE(D().FindLayerByName("L", nullptr));
  EXPECT_FALSE(D().RemoveLayerById(m_layer->getId()));
}

TEST_F(DesktopTest, TheFocusHistoryKeepsTheTenLatestWindows) {
  std::vector<EvUiWidget*> windows;
  for (int i = 0; i < 11; ++i) {
    EvUiWidget* w = PlainForm(Child(m_layer, UITYPE_FORM, "w" + std::to_string(i), SUiRect(0, 0, 9, 9)));
    windows.push_back(w);
    Child(w, UITYPE_EDITBOX, "e", SUiRect(0, 0, 1, 1))->SetFocus();
  }
  EvUiWidgetContainer* history = D().GetFocusHistory();
  ASSERT_EQ(history->GetCount(), 10);
  EXPECT_EQ(history->GetAt(0), windows[1]);
  EXPECT_EQ(history->GetAt(9), windows[10]);
  // A full history first drops its oldest, then the window moves to the end.
  windows[3]->SetFocus();
  EXPECT_EQ(history->GetCount(), 9);
  EXPECT_EQ(history->GetAt(0), windows[2]);
  EXPECT_EQ(history->GetAt(1), windows[4]);
  EXPECT_EQ(history->GetAt(8), windows[3]);
}

TEST_F(DesktopTest, WhileHiddenTheDesktopNeitherTicksNorDrawsButStillRoutes) {
  EvUiWidget* w = Child(m_layer, UITYPE_WIDGET, "w", SUiRect(0, 0, 99, 99));
  w->ModifyFlag(UIFLAG_MOUSEEVENT, 0);
  w->SetBackgroundColorValue(0xFF123456);
  w->SetFadeInTime(1.0f);
  D().SetShown(false);
  D().Tick(500);
  EXPECT_FLOAT_EQ(w->GetAlpha(), 0.0f);
  m_device->calls.clear();
  D().Draw();
  EXPECT_TRUE(m_device->calls.empty());
  EXPECT_TRUE(Move(10, 10));
  EXPECT_EQ(D().GetHighlightWidget(), w);
  D().SetShown(true);
  D().Tick(500);
  EXPECT_FLOAT_EQ(w->GetAlpha(), 0.5f);
}

TEST_F(DesktopTest, DrawingFollowsTheFixedOrder) {
  auto colour = [](EvUiWidget* w, uint32_t c) { w->SetBackgroundColorValue(c); };
  EvUiWidget* top = Make(UITYPE_WIDGET, "top", SUiRect(0, 0, 9, 9));
  D().AddWidget(top, false);
  colour(top, 0xFF000001);
  EvUiLayer* second = MakeLayer("L2");
  colour(PlainForm(Child(m_layer, UITYPE_FORM, "a", SUiRect(0, 0, 9, 9))), 0xFF000002);
  EvUiWidget* focused = PlainForm(Child(m_layer, UITYPE_FORM, "f", SUiRect(0, 0, 9, 9)));
  colour(focused, 0xFF000003);
  colour(Child(second, UITYPE_WIDGET, "b", SUiRect(0, 0, 9, 9)), 0xFF000004);
  EvUiWidget* modal = PlainForm(Child(m_layer, UITYPE_FORM, "m", SUiRect(0, 0, 9, 9)));
  colour(modal, 0xFF000006);
  modal->HideNow();
  modal->ShowModal();
  focused->SetFocus();
  EvUiWidget* render = Make(UITYPE_WIDGET, "r", SUiRect(0, 0, 9, 9));
  colour(render, 0xFF000005);
  D().AddTopRenderWidget(render);
  m_device->calls.clear();
  D().Draw();
  std::vector<std::string> fills;
  for (const std::string& c : m_device->calls)
    if (c.rfind("fill", 0) == 0) fills.push_back(c.substr(c.size() - 2));
  // Top-level widgets, the layers (without the recently focused windows), the
  // focus history oldest first (the modal window, then the focused one), the
  // top-render widgets, then the modal windows once more.
  EXPECT_EQ(fills, (std::vector<std::string>{"01", "02", "04", "06", "03", "05", "06"}));
  EXPECT_EQ(m_device->calls.front(), "begin");
  EXPECT_EQ(m_device->calls.back(), "end");
  EXPECT_TRUE(focused->TestFlag(UIFLAG_SHOW, false));
  top->Release();
  render->Release();
  second->Release();
}

TEST_F(DesktopTest, TheDebugPanelFillsTheHalfWithoutTheCursorAndNamesTheStates) {
  EvUiWidget* w = Child(m_layer, UITYPE_WIDGET, "w", SUiRect(0, 0, 99, 99));
  w->ModifyFlag(UIFLAG_MOUSEEVENT, 0);
  Move(10, 10);
  D().SetDebug(true);
  m_device->calls.clear();
  D().Draw();
  EXPECT_NE(std::find(m_device->calls.begin(), m_device->calls.end(), "fill (0,384,1023,767) AA000000"),
            m_device->calls.end());
  TestFont* font = static_cast<TestFont*>(m_fonts->GetDefaultFont());
  ASSERT_GE(font->drawn.size(), 11u);
  EXPECT_EQ(font->drawn[0], "[ViewPort] WIDTH = 1024, HEIGHT =  768, X =   10, Y =   10");
  EXPECT_EQ(font->drawn[5], "[HighlightWidget]");
  char expected[256];
  snprintf(expected, sizeof expected,
           "  L.w  (  Id=%d  Type=Widget  Flag=0x%x  Anchors=0  Param1=0x0  Param2=0x0  )", w->getId(), w->getFlag());
  EXPECT_EQ(font->drawn[6], expected);
  EXPECT_EQ(font->drawn[2], "  null");
}

TEST_F(DesktopTest, ThePopupMenuOpensAtTheCursorInsideTheScreen) {
  EvUiPopupMenu* menu = static_cast<EvUiPopupMenu*>(D().GetPopupMenu());
  for (const char* item : {"one", "two", "three"}) menu->AddItem(item, true);
  menu->Refresh();
  // The menu is as large as its list.
  const int32_t w = menu->GetRect().Width();
  const int32_t h = menu->GetRect().Height();
  ASSERT_GT(h, 17);
  struct Case {
    int x, y;
    int left, top;
  } cases[] = {
      {100, 100, 100, 100},
      {1000, 750, 1000 - w - 1, 750 - h - 1},
      {10, 740, 10, 740 - h - 1},
  };
  for (const Case& c : cases) {
    Move(c.x, c.y);
    D().PopupAtCursor();
    EXPECT_EQ(menu->GetRect(), SUiRect(c.left, c.top, c.left + w - 1, c.top + h - 1)) << c.x << "," << c.y;
    EXPECT_TRUE(menu->getVisible());
    D().HidePopupMenu();
  }
  // A screen shorter than the menu: never above its top.
  m_device->screen = SUiRect(0, 0, 1023, h - 1);
  Move(50, 10);
  D().PopupAtCursor();
  EXPECT_EQ(menu->GetRect().top, 0);
}

TEST_F(DesktopTest, TheDefaultHintCanBeReplaced) {
  EvUiWidget* old = D().GetDefaultHint();
  EvUiWidget* hint = Make(UITYPE_LABEL, "hint");
  D().SetDefaultHint(nullptr);
  EXPECT_EQ(D().GetDefaultHint(), old);
  D().SetDefaultHint(hint);
  EXPECT_EQ(D().GetDefaultHint(), hint);
  EXPECT_TRUE(D().FindTopRenderWidget(hint->getId()));
  EXPECT_FALSE(D().FindTopRenderWidget(old->getId()));
  hint->Release();
}

TEST_F(DesktopTest, BringingToTopPicksTheListThatHoldsTheWidget) {
  EvUiWidget* a = Child(m_layer, UITYPE_WIDGET, "a", SUiRect(0, 0, 9, 9));
  Child(m_layer, UITYPE_WIDGET, "b", SUiRect(0, 0, 9, 9));
  EvUiWidget* c1 = Child(a, UITYPE_WIDGET, "c1", SUiRect(0, 0, 1, 1));
  Child(a, UITYPE_WIDGET, "c2", SUiRect(0, 0, 1, 1));
  EXPECT_TRUE(D().BringWidgetToTop(a));
  EXPECT_EQ(m_layer->GetChildren()->GetAt(1), a);
  EXPECT_TRUE(D().BringWidgetToTop(c1));
  EXPECT_EQ(a->GetChildren()->GetAt(1), c1);
  EXPECT_TRUE(D().SendWidgetToBottom(a));
  EXPECT_EQ(m_layer->GetChildren()->GetAt(0), a);
  EvUiWidget* top = Make(UITYPE_WIDGET, "t");
  EvUiWidget* top2 = Make(UITYPE_WIDGET, "t2");
  D().AddWidget(top, false);
  D().AddWidget(top2, true);
  EXPECT_EQ(D().GetWidgets()->GetAt(0), top2);
  EXPECT_TRUE(D().BringWidgetToTop(top2));
  EXPECT_EQ(D().GetWidgets()->GetAt(1), top2);
  top->Release();
  top2->Release();
}

TEST_F(DesktopTest, ResizingResetsTheFontCachesAndFiresTheResizeList) {
  Watch(D().ResizeHandlers, "resize");
  D().OnScreenResized();
  EXPECT_EQ(static_cast<TestFont*>(m_fonts->GetDefaultFont())->resets, 1);
  EXPECT_EQ(m_device->calls, (std::vector<std::string>{"reserved"}));
  EXPECT_EQ(m_events, (std::vector<std::string>{"resize:-:21"}));
}

TEST_F(DesktopTest, TheDumpNamesEveryContainerAndLayer) {
  Child(m_layer, UITYPE_BUTTON, "Ok", SUiRect(0, 0, 9, 9));
  m_lines.clear();
  D().DumpWidgets();
  for (const char* heading : {"[WidgetContainer ModalWidgets]\n", "[WidgetContainer Widgets]\n",
                              "[WidgetContainer TopRenderWidgets]\n", "[WidgetContainer Garbages]\n",
                              "[Layer $laySystem]\n", "[Layer L]\n"})
    EXPECT_TRUE(HasLine(heading)) << heading;
  char line[64];
  // A button's own flags: the base's with mouse events and active.
  snprintf(line, sizeof line, "    [Btn] L.Ok(0x%x)\n", 0x4183u);
  EXPECT_TRUE(HasLine(line));
}

TEST_F(DesktopTest, ALayerDumpNamesThatLayerAlone) {
  Child(m_layer, UITYPE_BUTTON, "Ok", SUiRect(0, 0, 9, 9));
  m_lines.clear();
  D().DumpLayer("L");
  EXPECT_TRUE(HasLine("[Layer L]\n"));
  EXPECT_TRUE(HasLine("] L.Ok(0x"));
  EXPECT_FALSE(HasLine("[Layer $laySystem]"));
  EXPECT_FALSE(HasLine("[WidgetContainer"));
  m_lines.clear();
  D().DumpLayer("Nowhere");
  EXPECT_TRUE(m_lines.empty());
}

TEST_F(DesktopTest, TextsConvertBetweenBig5AndGbk) {
  const std::string gbk = "中文";
  char big5[16] = {};
  const int n = D().ConvertGbkToBig5(gbk.c_str(), static_cast<int>(gbk.size()), big5, sizeof big5);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(std::string(big5), "\xA4\xA4\xA4\xE5");
  char back[16] = {};
  EXPECT_EQ(D().ConvertBig5ToGbk(big5, n, back, sizeof back), 4);
  EXPECT_EQ(std::string(back), gbk);
  char untouched[4] = {'x', 'y', 0, 0};
  D().ConvertGbkToBig5("", 0, untouched, sizeof untouched);
  EXPECT_EQ(std::string(untouched), "xy");
  std::string longText(1024, 'a');
  const std::string thrown = evtest::Thrown([&] { D().ConvertGbkToBig5(longText.c_str(), 1024, back, sizeof back); });
  EXPECT_NE(thrown.find("Assert: iInSize<1024"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(DesktopTest, TheGlobalAlphaScalesTheAlphaByteOfWhatIsDrawn) {
  EvUiWidget* w = Child(m_layer, UITYPE_WIDGET, "w", SUiRect(0, 0, 9, 9));
  w->SetBackgroundColorValue(0xFF204060);
  D().SetGlobalAlpha(0.5);
  m_device->calls.clear();
  D().Draw();
  // 0xFF x 0.5 = 127.5, truncated.
  EXPECT_NE(std::find(m_device->calls.begin(), m_device->calls.end(), "fill (0,0,9,9) 7F204060"),
            m_device->calls.end());
}

TEST_F(DesktopTest, AHiddenLayerDoesNotAdvanceItsWidgets) {
  EvUiWidget* w = Child(m_layer, UITYPE_WIDGET, "w", SUiRect(0, 0, 9, 9));
  w->SetFadeInTime(1.0f);
  m_layer->HideNow();
  D().Tick(500);
  EXPECT_FLOAT_EQ(w->GetAlpha(), 0.0f);
  m_layer->Show();
  D().Tick(500);
  EXPECT_FLOAT_EQ(w->GetAlpha(), 0.5f);
}

}  // namespace
