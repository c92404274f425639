// Layouts that set the edit box's and the media frame's own attributes, in
// the order the loader applies them.
#include <gtest/gtest.h>

#include "../ui_layout_support.h"

using namespace ui;
using namespace uitest;

namespace {

class EditLayoutTest : public LayoutTest {};

std::string InLayer(const std::string& body) { return "<Ui><Layer Name=\"L\">" + body + "</Layer></Ui>"; }

TEST_F(EditLayoutTest, AnEditBoxReadsItsSwitchesLimitsAndSpacing) {
  ASSERT_TRUE(Load(InLayer("<EditBox Name=\"e\" Location=\"0,0,100,40\" EnableInput=\"false\" MultiLine=\"true\" "
                           "Password=\"true\" TabEvent=\"false\" PasswordChar=\"#x\" MaxChar=\"12\" "
                           "NumberOnly=\"true\" ColSpacing=\"5\" LineSpacing=\"4\" AutoSizeH=\"true\">"
                           "<HyperLineImage File=\"line.tga\"/></EditBox>")))
      << AllProblems();
  EvUiEditBox* e = static_cast<EvUiEditBox*>(W("L.e"));
  EXPECT_FALSE(e->m_EnableInput);
  EXPECT_EQ(e->getFlag() & UIFLAG_KEYBOARDEVENT, 0u);
  EXPECT_TRUE(e->m_MultiLine);
  EXPECT_TRUE(e->m_Password);
  EXPECT_FALSE(e->m_TabEvent);
  EXPECT_EQ(e->m_PasswordChar, '#');
  EXPECT_EQ(e->m_MaxChar, 12);
  EXPECT_TRUE(e->m_NumberOnly);
  EXPECT_EQ(e->m_ColSpacing, 5);
  EXPECT_EQ(e->m_LineSpacing, 4);
  EXPECT_TRUE(e->m_AutoSizeH);
  EXPECT_FALSE(e->m_AutoSizeV);
  ASSERT_NE(e->m_HyperLineImage, nullptr);
  EXPECT_EQ(e->m_HyperLineImage->m_strFileName, "line.tga");
}

TEST_F(EditLayoutTest, WordWrapAfterMultiLineFalseEndsOnAndTextReplacesRichText) {
  ASSERT_TRUE(Load(InLayer(
      "<EditBox Name=\"e\" Location=\"0,0,100,40\" MultiLine=\"false\" WordWrap=\"true\" "
      "RichText=\"&lt;UiRichText&gt;&lt;Line&gt;&lt;Items&gt;&lt;Item text=&quot;rich&quot;/&gt;&lt;/Items&gt;"
      "&lt;/Line&gt;&lt;/UiRichText&gt;\" Text=\"plain\"/>"
      "<EditBox Name=\"r\" Location=\"0,50,100,40\" "
      "RichText=\"&lt;UiRichText&gt;&lt;Line&gt;&lt;Items&gt;&lt;Item text=&quot;rich&quot;/&gt;&lt;/Items&gt;"
      "&lt;/Line&gt;&lt;/UiRichText&gt;\"/>")))
      << AllProblems();
  EvUiEditBox* e = static_cast<EvUiEditBox*>(W("L.e"));
  EXPECT_FALSE(e->m_MultiLine);
  EXPECT_TRUE(e->m_WordWrap);
  EXPECT_EQ(e->getText(), "plain");
  EXPECT_EQ(static_cast<EvUiEditBox*>(W("L.r"))->getText(), "rich");
}

TEST_F(EditLayoutTest, AutoScrollVShowsTheBoxsBarAndNarrowsTheTextArea) {
  ASSERT_TRUE(Load(InLayer("<EditBox Name=\"e\" Location=\"0,0,100,40\" AutoScrollV=\"true\" LeftScrollBar=\"true\"/>")))
      << AllProblems();
  EvUiEditBox* e = static_cast<EvUiEditBox*>(W("L.e"));
  ASSERT_NE(e->GetScrollBar(), nullptr);
  EXPECT_TRUE(e->GetScrollBar()->getVisible());
  // The bar takes 17 + 2 at the left; the text area starts one pixel inside that.
  EXPECT_EQ(e->GetTextRect().left, 19 + 1);
  EXPECT_EQ(e->GetScrollBar()->GetRect().left, 0);
  EXPECT_EQ(e->GetScrollBar()->GetRect().right, 16);
}

TEST_F(EditLayoutTest, AMediaFrameReadsItsScrollSwitches) {
  ASSERT_TRUE(Load(InLayer("<MediaFrame Name=\"m\" Location=\"0,0,100,100\" AutoScrollV=\"true\"/>")))
      << AllProblems();
  EvUiMediaFrame* m = static_cast<EvUiMediaFrame*>(W("L.m"));
  EXPECT_EQ(m->GetType(), UITYPE_MEDIAFRAME);
  EXPECT_NE(m->GetVScrollBar(), nullptr);
}

}  // namespace
