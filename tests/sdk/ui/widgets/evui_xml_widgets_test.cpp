// Layouts that set the widget classes' own attributes and build their
// parts: button images and offsets, form parts, scroll bar and slider
// buttons, list columns, tabs and progress values.
#include <gtest/gtest.h>

#include "../ui_layout_support.h"

namespace evui_xml_widgets_test {

using namespace ui;
using namespace uitest;

namespace {

using A = EvUiWidgetTestAccess;

class WidgetLayoutTest : public LayoutTest {};

std::string InLayer(const std::string& body) { return "<Ui><Layer Name=\"L\">" + body + "</Layer></Ui>"; }

// A pushed offset is a pair like any other: written with padding up to the
// pair length limit it still reads, and only a longer text is refused.
TEST_F(WidgetLayoutTest, APaddedPushedOffsetUpToThePairLimitIsRead) {
  const std::string padded = "2," + std::string(200, ' ') + "5";
  const std::string tooLong = "2," + std::string(300, ' ') + "5";
  ASSERT_TRUE(Load(InLayer("<Button Name=\"a\" PushedOffset=\"" + padded + "\"/><Button Name=\"b\" PushedOffset=\"" +
                           tooLong + "\"/>")));
  EXPECT_EQ(static_cast<EvUiButton*>(W("L.a"))->GetPushedOffset(), SUiPoint(2, 5));
  EXPECT_EQ(static_cast<EvUiButton*>(W("L.b"))->GetPushedOffset(), SUiPoint(0, 0));
  EXPECT_EQ(Problems("PushedOffset").size(), 1u) << AllProblems();
}

TEST_F(WidgetLayoutTest, ButtonsTakeTheirOffsetAndImagesAndCheckButtonsTheirStyle) {
  ASSERT_TRUE(Load(InLayer("<Button Name=\"a\" PushedOffset=\"3\"><NormalImage File=\"n.tga\"/>"
                           "<PushedImage File=\"p.tga\"/></Button>"
                           "<Button Name=\"b\" PushedOffset=\"3,4\"/>"
                           "<CheckButton Name=\"c\" CheckStyle=\"true\" CheckTextColor=\"#FF102030\" "
                           "PushedOffset=\"1,1\"><CheckImage File=\"tick.tga\"/></CheckButton>")))
      << AllProblems();
  EvUiButton* a = static_cast<EvUiButton*>(W("L.a"));
  EXPECT_EQ(a->GetPushedOffset(), SUiPoint(3, 0));
  ASSERT_NE(a->GetNormalImage(), nullptr);
  EXPECT_EQ(a->GetNormalImage()->m_strFileName, "n.tga");
  EXPECT_EQ(a->GetPushedImage()->m_strFileName, "p.tga");
  EXPECT_EQ(static_cast<EvUiButton*>(W("L.b"))->GetPushedOffset(), SUiPoint(3, 4));
  EvUiCheckButton* c = static_cast<EvUiCheckButton*>(W("L.c"));
  EXPECT_TRUE(c->GetCheckStyle());
  EXPECT_EQ(c->GetCheckedTextColor(), 0xFF102030u);
  EXPECT_EQ(c->GetPushedOffset(), SUiPoint(1, 1));
  EXPECT_EQ(c->GetCheckImage()->m_strFileName, "tick.tga");
  EXPECT_EQ(AllProblems(), "");
}

TEST_F(WidgetLayoutTest, LabelsAndFormsReadTheirOwnSwitches) {
  ASSERT_TRUE(Load(InLayer("<Label Name=\"t\" ColSpacing=\"5\" LineSpacing=\"1\"/>"
                           "<Form Name=\"f\" Movable=\"false\" EscapeHide=\"true\" TitleBarText=\"Bag\">"
                           "<TitleBarButton Location=\"0,0,120,18\" PushedOffset=\"1,2\">"
                           "<NormalImage File=\"bar.tga\"/></TitleBarButton>"
                           "<CloseButton Text=\"x\"/></Form>")))
      << AllProblems();
  EvUiLabel* t = static_cast<EvUiLabel*>(W("L.t"));
  EXPECT_EQ(t->GetMarginX(), 5);
  EXPECT_EQ(t->GetMarginY(), 1);
  EvUiForm* f = static_cast<EvUiForm*>(W("L.f"));
  EXPECT_FALSE(f->GetFormMovable());
  EXPECT_EQ(f->m_bEscapeHide, 1);
  EXPECT_EQ(f->GetTitleBar()->getText(), "Bag");
  EXPECT_EQ(f->GetTitleBar()->GetRect().Width(), 120);
  EXPECT_EQ(f->GetTitleBar()->GetPushedOffset(), SUiPoint(1, 2));
  EXPECT_EQ(f->GetTitleBar()->GetNormalImage()->m_strFileName, "bar.tga");
  EXPECT_EQ(f->GetCloseButton()->getText(), "x");
}

TEST_F(WidgetLayoutTest, ColumnsTakeTheirFallBacksAndEachHeaderItsOwnFont) {
  ASSERT_TRUE(Load(InLayer("<ListBox Name=\"l\" DrawHeader=\"false\" MultiSelect=\"true\">"
                           "<ColumnButton Text=\"a\" TextFont=\"f1\"/>"
                           "<ColumnButton Text=\"b\" Width=\"40\" TextColor=\"#FF00FF00\" TextFont=\"f2\" "
                           "TextSize=\"-3\"/>"
                           "<ColumnButton Text=\"c\" TextFont=\"f3\"><NormalImage File=\"h.tga\"/></ColumnButton>"
                           "<SelectImage File=\"sel.tga\"/></ListBox>")))
      << AllProblems();
  EvUiListBox* l = static_cast<EvUiListBox*>(W("L.l"));
  ASSERT_EQ(l->GetColumnCount(), 3);
  EXPECT_FALSE(l->GetDrawHeader());
  EXPECT_TRUE(l->GetMultiSelect());
  EXPECT_EQ(l->GetColumnWidth(0), 100);
  EXPECT_EQ(l->GetColumnButton(0)->GetTextColor(), 0xFFFFFFFFu);
  EXPECT_EQ(l->GetColumnWidth(1), 40);
  EXPECT_EQ(l->GetColumnButton(1)->GetTextColor(), 0xFF00FF00u);
  EXPECT_EQ(A::TextSize(l->GetColumnButton(1)), -3);
  const char* fonts[] = {"f1", "f2", "f3"};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(l->GetColumnButton(i)->GetFontName(), fonts[i]);
  EXPECT_EQ(l->GetColumnButton(2)->GetNormalImage()->m_strFileName, "h.tga");
}

TEST_F(WidgetLayoutTest, TabItemsNeedAButtonAndAFormAndUseTheLastOfEach) {
  ASSERT_TRUE(Load(InLayer("<TabCtrl Name=\"t\" SelectTab=\"1\"><TabItem>"
                           "<CheckButton Name=\"b1\"/><CheckButton Name=\"b2\"/><Form Name=\"p\"/>"
                           "</TabItem></TabCtrl>")))
      << AllProblems();
  EvUiTabCtrl* t = static_cast<EvUiTabCtrl*>(W("L.t"));
  ASSERT_EQ(t->GetTabCount(), 1);
  EXPECT_EQ(t->GetSelectedTab(), 0);
  EXPECT_EQ(t->GetTabButton(0), W("L.t.b2"));
  EXPECT_NE(W("L.t.b1"), nullptr);
  m_prio.clear();
  EXPECT_FALSE(Load(InLayer("<TabCtrl Name=\"u\"><TabItem><Form Name=\"p\"/></TabItem></TabCtrl>")));
  EXPECT_EQ(Problems("a TabItem needs a CheckButton and a Form").size(), 1u);
  EXPECT_FALSE(Load(InLayer("<TabCtrl Name=\"v\"><TabItem/></TabCtrl>")));
}

// A layout loaded again over the one already there reuses the tab control
// and its parts; the tabs are built once more, not added a second time.
TEST_F(WidgetLayoutTest, ATabLayoutLoadedTwiceKeepsOneTabPerItemAndShowsTheSelectedPage) {
  ASSERT_TRUE(Load(InLayer("<Form Name=\"f\"/>"))) << AllProblems();
  const std::string xml =
      "<Ui><TabCtrl Name=\"t\"><TabItem><CheckButton Name=\"b1\"/><Form Name=\"p1\"/></TabItem>"
      "<TabItem><CheckButton Name=\"b2\"/><Form Name=\"p2\"/></TabItem></TabCtrl></Ui>";
  ASSERT_TRUE(Load(xml, W("L.f"))) << AllProblems();
  EvUiTabCtrl* t = static_cast<EvUiTabCtrl*>(W("L.f.t"));
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(Load(xml, W("L.f"))) << AllProblems();
  ASSERT_EQ(W("L.f.t"), t) << "the second load made a new control";
  ASSERT_EQ(t->GetTabCount(), 2);
  EXPECT_EQ(t->GetTabButton(0), W("L.f.t.b1"));
  EXPECT_EQ(t->GetTabButton(1), W("L.f.t.b2"));
  EXPECT_EQ(t->GetSelectedTab(), 0);
  t->SelectTab(1);
  EvUiCheckButton* b2 = t->GetTabButton(1);
  EXPECT_TRUE(b2->GetChecked());
  EXPECT_FALSE(t->GetTabButton(0)->GetChecked());
  EXPECT_TRUE(t->GetTabPage(1)->TestFlag(UIFLAG_SHOW, false));
  EXPECT_FALSE(t->GetTabPage(0)->TestFlag(UIFLAG_SHOW, false));
  // One click handler per button.
  EXPECT_EQ(t->GetTabButton(0)->m_OnLClick.GetCount(), 1);
  EXPECT_EQ(b2->m_OnLClick.GetCount(), 1);
}

// A button the game locked pushed is drawn plain again once its layout is
// loaded anew over it.
TEST_F(WidgetLayoutTest, ALayoutLoadedAgainOverALockedButtonDrawsItUnpushed) {
  ASSERT_TRUE(Load(InLayer("<Form Name=\"f\"/>"))) << AllProblems();
  const std::string xml = "<Ui><Button Name=\"b\" Location=\"10,10,100,30\"><NormalImage File=\"n.tga\"/>"
                          "<PushedImage File=\"p.tga\"/></Button></Ui>";
  ASSERT_TRUE(Load(xml, W("L.f"))) << AllProblems();
  EvUiWidget* b = W("L.f.b");
  ASSERT_NE(b, nullptr);
  ASSERT_NE(m_device, nullptr);
  auto drawn = [&]() {
    m_device->calls.clear();
    b->DrawText(1.0f, nullptr);
    std::string images;
    for (const std::string& c : m_device->calls)
      if (c.rfind("image ", 0) == 0) images += c.substr(0, c.find(' ', 6)) + ";";
    return images;
  };
  b->SetPushedLocked(true);
  EXPECT_EQ(drawn(), "image n.tga;image p.tga;");
  ASSERT_TRUE(Load(xml, W("L.f"))) << AllProblems();
  ASSERT_EQ(W("L.f.b"), b);
  EXPECT_FALSE(b->IsPushedLocked());
  EXPECT_EQ(drawn(), "image n.tga;");
}

// A label the game underlined writes its text underlined; loaded anew over
// it, its layout leaves it plain. A linked label takes the desktop's link
// underline switch (off) instead of its own.
TEST_F(WidgetLayoutTest, ALayoutLoadedAgainOverAnUnderlinedLabelWritesItPlain) {
  ASSERT_TRUE(Load(InLayer("<Form Name=\"f\"/>"))) << AllProblems();
  const std::string xml = "<Ui><Label Name=\"t\" Location=\"10,10,100,20\" Text=\"name\"/>"
                          "<Label Name=\"k\" Location=\"10,40,100,20\" Text=\"link\">"
                          "<HyperLink Type=\"String\" Text=\"go\"/></Label></Ui>";
  ASSERT_TRUE(Load(xml, W("L.f"))) << AllProblems();
  EvUiWidget* t = W("L.f.t");
  EvUiWidget* k = W("L.f.k");
  ASSERT_NE(t, nullptr);
  ASSERT_NE(k, nullptr);
  ASSERT_NE(m_fonts, nullptr);
  auto* font = static_cast<TestFont*>(m_fonts->GetDefaultFont());
  ASSERT_NE(font, nullptr);
  auto underline = [&](EvUiWidget* w) {
    std::vector<std::string> texts;
    font->log = &texts;
    w->DrawText(1.0f, nullptr);
    font->log = nullptr;
    std::string marks;
    for (const std::string& line : texts)
      if (line.rfind("text ", 0) == 0) marks += line.find(" underline 1 ") != std::string::npos ? "1" : "0";
    return marks;
  };
  EXPECT_EQ(underline(t), "0");
  A::SetTextUnderline(t, true);
  A::SetTextUnderline(k, true);
  EXPECT_EQ(underline(t), "1");
  EXPECT_EQ(underline(k), "0");
  ASSERT_TRUE(Load(xml, W("L.f"))) << AllProblems();
  ASSERT_EQ(W("L.f.t"), t);
  EXPECT_EQ(underline(t), "0");
}

TEST_F(WidgetLayoutTest, BarsSlidersAndProgressBarsConfigureTheirParts) {
  ASSERT_TRUE(Load(InLayer("<ScrollBarV Name=\"v\"><TopButton Text=\"up\"/><BottomButton Text=\"dn\"/>"
                           "<HandleImage File=\"hd.tga\"/></ScrollBarV>"
                           "<ScrollBarH Name=\"h\"><LeftButton Text=\"l\"/><RightButton Text=\"r\"/></ScrollBarH>"
                           "<SliderV Name=\"s\"><RailwayImage File=\"rail.tga\"/><SliderBar Text=\"o\"/></SliderV>"
                           "<ProgressBar Name=\"p\" Value=\"1.5\" LeadingWidth=\"6\" ShowLeading=\"true\">"
                           "<ProgressBarImage File=\"fill.tga\"/></ProgressBar>")))
      << AllProblems();
  EvUiScrollBarV* v = static_cast<EvUiScrollBarV*>(W("L.v"));
  EXPECT_EQ(v->GetBackButton()->getText(), "up");
  EXPECT_EQ(v->GetForwardButton()->getText(), "dn");
  EXPECT_EQ(v->GetHandle()->GetBackgroundImage()->m_strFileName, "hd.tga");
  EvUiScrollBarH* h = static_cast<EvUiScrollBarH*>(W("L.h"));
  EXPECT_EQ(h->GetBackButton()->getText(), "l");
  EXPECT_EQ(h->GetForwardButton()->getText(), "r");
  EvUiSliderV* s = static_cast<EvUiSliderV*>(W("L.s"));
  EXPECT_EQ(s->GetRailwayImage()->m_strFileName, "rail.tga");
  EXPECT_EQ(s->GetSliderBar()->getText(), "o");
  EvUiProgressBar* p = static_cast<EvUiProgressBar*>(W("L.p"));
  EXPECT_EQ(p->GetValue(), 1.0);
  EXPECT_EQ(p->GetLeadingWidth(), 6);
  EXPECT_TRUE(p->GetShowLeading());
  EXPECT_EQ(AllProblems(), "");
}

}  // namespace

}  // namespace evui_xml_widgets_test
