// The client's own UI data (client/packed/ui, as the build writes its GBK
// copies) with the widget showcase of the fixtures, started through the
// desktop's real start-up.
#include <gtest/gtest.h>
#include <unistd.h>

#include "base/data/ev_ini.h"
#include "ui/evui_language.h"
#include "support/ui_showcase.h"
#include "ui_layout_support.h"

using namespace ui;
using namespace uitest;

namespace {

class SampleUiTest : public LayoutTest {
 protected:
  // The layout fixture's desktop is not wanted: this one starts from the
  // client's files.
  void SetUp() override {
    UiTest::SetUp();
    EvGetBase()->GetRootLog()->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(
        new evtest::LineCapture(&m_prio, evtest::LineCapture::WITH_PRIORITY, "priority")));
    // The client reads its pack and the loose files beside it: here the
    // packed folder and the loose local/ folder side by side.
    ASSERT_TRUE(uishowcase::MakeShowcaseUi(EV_CLIENT_DIR "/packed/ui"));
    ASSERT_EQ(symlink(EV_CLIENT_DIR "/local", "local"), 0);
    ev_base::EvIni local;
    ASSERT_TRUE(local.LoadFile("local/local_and_language.ini"));
    ASSERT_NE(local.GetString("path", "path"), nullptr);
    m_language = local.GetString("path", "path");
    m_device = new TestRenderDevice();
    m_images = new TestImageFactory();
    m_models = new TestModelFactory();
    m_fonts = new TestFontManager();
    D().SetLanguageName(m_language);
    m_started = D().Init(m_device, m_images, m_models, m_fonts, "ui/", "texture/", "ui/theme/", "ui/start.xml");
    if (!m_started) {
      delete m_device;
      delete m_images;
      delete m_models;
      delete m_fonts;
    }
  }
  void TearDown() override {
    // The links go before the scratch folder is removed with all it holds.
    unlink("local");
    LayoutTest::TearDown();
  }
  std::string m_language;
  bool m_started = false;
};

TEST_F(SampleUiTest, TheSampleUiStartsWithoutAWarning) {
  ASSERT_TRUE(m_started) << AllProblems();
  EXPECT_EQ(m_language, "chs");
  EXPECT_EQ(AllProblems(), "");
  EXPECT_EQ(D().GetLanguageTable()->GetCurrent(), "chs");
  // The last is the titles' font of the message table ("黑体" in GBK).
  EXPECT_EQ(m_fonts->created, (std::vector<std::string>{"normal", "title", "logo", "\xBA\xDA\xCC\xE5"}));
  EXPECT_EQ(D().GetDefaultHint(), W("$laySystem.$DefaultHint"));
  EXPECT_EQ(D().GetPopupMenu(), W("$laySystem.$PopupMenu"));
  EXPECT_NE(W("$laySystem.$AutoSbv"), nullptr);
}

TEST_F(SampleUiTest, TheSampleFormShowsItsTextsAndCountsClicks) {
  ASSERT_TRUE(m_started) << AllProblems();
  EvUiWidget* form = W("laySample.frmSample");
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->getText(), "示例窗口");
  EXPECT_EQ(form->GetRect(), SUiRect(312, 234, 711, 533));
  EXPECT_EQ(form->GetFontName(), "title");  // a language key in the theme's template
  EXPECT_EQ(W("laySample.frmSample.labHello")->getText(), "你好，冒险者！");
  EvUiWidget* count = W("laySample.frmSample.labCount");
  EXPECT_EQ(count->getText(), "已点击 0 次");
  EvUiWidget* click = W("laySample.frmSample.btnClick");
  EXPECT_EQ(click->GetFontName(), "normal");
  EXPECT_EQ(click->GetHintText(), "每点一次，计数加一");
  EXPECT_TRUE(Click(click));
  EXPECT_TRUE(Click(click));
  EXPECT_EQ(count->getText(), "已点击 2 次");
  // The close button sits by its anchors 20 pixels in from the right and
  // 24 up from the bottom of the form.
  EvUiWidget* close = W("laySample.frmSample.btnClose");
  EXPECT_EQ(close->GetRect(), SUiRect(711 - 20 - 95, 533 - 24 - 25, 711 - 20, 533 - 24));
  EXPECT_TRUE(Click(close));
  EXPECT_FALSE(form->getVisible());
  EXPECT_EQ(AllProblems(), "");
}

TEST_F(SampleUiTest, TheWidgetSamplerHoldsOneWidgetOfEachKind) {
  ASSERT_TRUE(m_started) << AllProblems();
  EvUiForm* form = static_cast<EvUiForm*>(W("laySample.frmWidgets"));
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->GetTitleBar()->getText(), "控件一览");
  EXPECT_EQ(form->m_bEscapeHide, 1);
  EvUiCheckButton* check = static_cast<EvUiCheckButton*>(W("laySample.frmWidgets.chkNames"));
  EXPECT_TRUE(check->GetCheckStyle());
  EXPECT_EQ(check->GetCheckedTextColor(), 0xFFFFFF80u);
  EvUiListBox* list = static_cast<EvUiListBox*>(W("laySample.frmWidgets.lstPlayers"));
  ASSERT_EQ(list->GetColumnCount(), 2);
  EXPECT_EQ(list->GetColumn(0)->Text, "名字");
  EXPECT_EQ(list->GetColumnWidth(0), 150);
  EXPECT_EQ(list->GetColumnButton(0)->GetFontName(), "normal");
  EXPECT_EQ(list->GetColumnButton(1)->GetTextColor(), 0xFFFFFFFFu);
  EXPECT_NE(W("laySample.frmWidgets.sbhZoom"), nullptr);
  EXPECT_NE(W("laySample.frmWidgets.sbvZoom"), nullptr);
  EXPECT_EQ(W("laySample.frmWidgets.sldVolume")->GetType(), UITYPE_SLIDERV);
  EvUiTabCtrl* tabs = static_cast<EvUiTabCtrl*>(W("laySample.frmWidgets.tabPages"));
  ASSERT_EQ(tabs->GetTabCount(), 2);
  EXPECT_EQ(tabs->GetSelectedTab(), 0);
  EXPECT_TRUE(tabs->GetTabPage(0)->TestFlag(UIFLAG_SHOW, false));
  EXPECT_FALSE(tabs->GetTabPage(1)->TestFlag(UIFLAG_SHOW, false));
  EXPECT_EQ(tabs->GetTabButton(1)->getText(), "技能");
  EvUiProgressBar* bar = static_cast<EvUiProgressBar*>(W("laySample.frmWidgets.barHp"));
  EXPECT_DOUBLE_EQ(bar->GetValue(), 0.75);
  EXPECT_EQ(bar->GetLeadingWidth(), 8);
  EXPECT_TRUE(bar->GetShowLeading());
  EXPECT_EQ(AllProblems(), "");
}

TEST_F(SampleUiTest, TheSamplersComboBoxIsFilledByItsScriptAndReportsChoices) {
  ASSERT_TRUE(m_started) << AllProblems();
  EvUiComboBox* combo = static_cast<EvUiComboBox*>(W("laySample.frmWidgets.cmbClass"));
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->GetDropdownList()->getLineCount(), 3);
  EXPECT_EQ(combo->GetDropdownList()->GetColumnWidth(0), 110);
  EXPECT_EQ(combo->getSelectItemIndex(), 0);
  EXPECT_EQ(combo->getText(), "战士");
  EXPECT_EQ(combo->GetHintText(), "战士");
  EXPECT_EQ(combo->GetSelectedValue(), static_cast<void*>(combo));
  combo->Select(2);
  EXPECT_EQ(combo->GetHintText(), "弓手");
  EvUiTree* tree = static_cast<EvUiTree*>(W("laySample.frmWidgets.treQuests"));
  ASSERT_NE(tree, nullptr);
  EXPECT_NE(tree->GetVScrollBar(), nullptr);
  EXPECT_EQ(tree->OnSelect.GetCount(), 1);
  EvUiPopupMenu* menu = static_cast<EvUiPopupMenu*>(W("laySample.frmWidgets.mnuClass"));
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(menu->getVisible());
  EXPECT_TRUE(menu->GetList()->GetHoverSelect());
  EXPECT_EQ(menu->OnMenuSelect.GetCount(), 1);
  EXPECT_EQ(AllProblems(), "");
}

}  // namespace
