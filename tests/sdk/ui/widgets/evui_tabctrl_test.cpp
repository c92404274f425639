// Tab controls: pages shown one at a time, selection by clicks on the tab
// buttons, and tabs removed by index or with their widgets.
#include <gtest/gtest.h>

#include "widget_test_support.h"

using namespace ui;
using namespace uitest;

namespace {

class TabCtrlTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    m_tabs = static_cast<EvUiTabCtrl*>(Child(m_layer, UITYPE_TABCTRL, "T", SUiRect(0, 0, 299, 199)));
    for (int i = 0; i < 3; ++i) {
      EvUiCheckButton* b = static_cast<EvUiCheckButton*>(Make(UITYPE_CHECKBUTTON, "b" + std::to_string(i)));
      EvUiForm* f = static_cast<EvUiForm*>(Make(UITYPE_FORM, "p" + std::to_string(i)));
      ASSERT_TRUE(m_tabs->AddTab(b, f));
      b->SetRect(SUiRect(i * 50, 0, i * 50 + 49, 19), true, false, false);
      f->SetRect(SUiRect(0, 20, 299, 199), true, false, false);
      b->Release();
      f->Release();
    }
  }
  // "1" for a shown page or a checked button, "0" otherwise, tab by tab.
  std::string Pages() {
    std::string s;
    for (int i = 0; i < m_tabs->GetTabCount(); ++i) s += m_tabs->GetTabPage(i)->TestFlag(UIFLAG_SHOW, false) ? '1' : '0';
    return s;
  }
  std::string Checks() {
    std::string s;
    for (int i = 0; i < m_tabs->GetTabCount(); ++i) s += m_tabs->GetTabButton(i)->GetChecked() ? '1' : '0';
    return s;
  }
  void ClickTab(int i) {
    LDown(i * 50 + 10, 10);
    LUp(i * 50 + 10, 10);
  }
  EvUiTabCtrl* m_tabs = nullptr;
};

TEST_F(TabCtrlTest, AddingTabsShowsOnlyTheFirstPage) {
  EXPECT_EQ(m_tabs->GetType(), 13);
  EXPECT_EQ(m_tabs->GetSelectedTab(), 0);
  EXPECT_EQ(Pages(), "100");
  EXPECT_EQ(Checks(), "100");
  // Pages lose their title bar and close button.
  EXPECT_FALSE(m_tabs->GetTabPage(1)->GetTitleBar()->TestFlag(UIFLAG_SHOW, false));
  EXPECT_FALSE(m_tabs->GetTabPage(1)->GetCloseButton()->TestFlag(UIFLAG_SHOW, false));
  EXPECT_EQ(m_tabs->GetTabPage(2)->GetParent(), m_tabs);
  EXPECT_FALSE(m_tabs->AddTab(nullptr, m_tabs->GetTabPage(0)));
}

TEST_F(TabCtrlTest, ClickingATabButtonSwitchesPagesAndAgainChangesNothing) {
  Watch(m_tabs->GetTabPage(2)->m_OnShow, "show2");
  Watch(m_tabs->GetTabPage(0)->m_OnHide, "hide0");
  ClickTab(2);
  EXPECT_EQ(Pages(), "001");
  EXPECT_EQ(Checks(), "001");
  ClickTab(2);
  EXPECT_EQ(Pages(), "001");
  EXPECT_EQ(Checks(), "001");
  EXPECT_EQ(m_tabs->GetSelectedTab(), 2);
  EXPECT_EQ(m_events, (std::vector<std::string>{"hide0:L.T.p0:16", "show2:L.T.p2:15"}));
}

TEST_F(TabCtrlTest, AnIndexOutOfRangeSelectsNothing) {
  for (int bad : {3, -1, 100}) {
    m_tabs->SelectTab(bad);
    EXPECT_EQ(m_tabs->GetSelectedTab(), 0) << bad;
    EXPECT_EQ(Pages(), "100") << bad;
  }
  EXPECT_FALSE(m_tabs->RemoveTab(3));
  EXPECT_FALSE(m_tabs->RemoveTab(-1));
  EXPECT_EQ(m_tabs->GetTabPage(3), nullptr);
  EXPECT_EQ(m_tabs->GetTabButton(-1), nullptr);
}

TEST_F(TabCtrlTest, RemovingTheSelectedLastTabSelectsTheFirst) {
  m_tabs->SelectTab(2);
  ASSERT_TRUE(m_tabs->RemoveTab(2));
  EXPECT_EQ(m_tabs->GetSelectedTab(), 0);
  EXPECT_EQ(Pages(), "10");
}

TEST_F(TabCtrlTest, RemovingASelectedInnerTabKeepsTheIndexWithoutShowingTheNextPage) {
  ASSERT_TRUE(m_tabs->RemoveTab(0));
  EXPECT_EQ(m_tabs->GetSelectedTab(), 0);
  EXPECT_EQ(Pages(), "00");
}

TEST_F(TabCtrlTest, TakingAPageOutOfTheControlRemovesItsTab) {
  EvUiForm* page = m_tabs->GetTabPage(1);
  ASSERT_TRUE(m_tabs->RemoveChild(page->getId(), false));
  EXPECT_EQ(m_tabs->GetTabCount(), 2);
  EXPECT_EQ(m_tabs->GetTabPage(1)->getShortName(), "p2");
}

}  // namespace

namespace {

TEST_F(TabCtrlTest, AButtonThatOutlivesItsTabControlNoLongerCallsIt) {
  EvUiCheckButton* button = m_tabs->GetTabButton(1);
  button->AddRef();
  ASSERT_TRUE(m_tabs->RemoveTab(1));
  ASSERT_TRUE(m_tabs->RemoveChild(button->getId(), false));
  // The control goes with its layer; the button stays.
  m_layer->RemoveChild(m_tabs->getId(), false);
  m_tabs = nullptr;
  D().CollectGarbage();
  EXPECT_EQ(button->m_OnLClick.GetCount(), 0);
  SUiEvent click(UIEVENT_CLICK);
  click.Arg1 = UIMB_LEFT;
  button->OnClick(&click);
  EXPECT_TRUE(button->GetChecked());
  button->Release();
}

}  // namespace
