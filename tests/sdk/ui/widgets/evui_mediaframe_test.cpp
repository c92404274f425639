// The media frame: links handed over by clicks and followed once after the
// button's release: a String link reported, a Widget link taking in a
// widget's children, a File link loading a layout; a link that cannot be
// followed leaves the children and a log line.
#include "edit_test_support.h"

namespace uitest {
namespace {

class MediaFrameTest : public EditTest {
 protected:
  EvUiMediaFrame* Frame() {
    return static_cast<EvUiMediaFrame*>(Child(m_layer, UITYPE_MEDIAFRAME, "mfm", SUiRect(0, 0, 199, 199)));
  }
  static UiRichLink Link(int kind, const char* text) {
    UiRichLink l;
    l.kind = kind;
    l.text = text;
    return l;
  }
  static std::vector<std::string> Names(EvUiWidget* w) {
    std::vector<std::string> out;
    for (EvUiWidget* c : *w->GetChildren()) out.push_back(c->getShortName());
    return out;
  }
};

TEST_F(MediaFrameTest, AStringLinkFiresOnHyperLinkOnceAndLeavesNoLink) {
  EvUiMediaFrame* frame = Frame();
  std::vector<std::string> targets;
  Probe* p = Watch(frame->m_OnHyperLink, "link");
  p->then = [&](EvUiWidget*, SUiEvent* e) { targets.push_back(reinterpret_cast<UiRichLink*>(e->Arg1)->text); };
  const UiRichLink link = Link(UiRichLink::KIND_STRING, "npc:12");
  frame->SetLink(&link);
  EXPECT_EQ(D().GetHyperLinkFrame(), frame);
  frame->ProcessLink();
  frame->ProcessLink();
  EXPECT_EQ(targets, std::vector<std::string>{"npc:12"});
  EXPECT_EQ(frame->GetLink().kind, 0);
  EXPECT_EQ(m_events, std::vector<std::string>{"link:L.mfm:37"});
}

TEST_F(MediaFrameTest, AWidgetLinkTakesInTheNamedWidgetsChildren) {
  EvUiMediaFrame* frame = Frame();
  EvUiWidget* old = Child(frame, UITYPE_LABEL, "labOld", SUiRect(0, 0, 9, 9));
  EvUiWidget* page = Child(m_layer, UITYPE_WIDGET, "page", SUiRect(300, 0, 399, 99));
  Child(page, UITYPE_LABEL, "labA", SUiRect(300, 0, 309, 9));
  Child(page, UITYPE_BUTTON, "btnB", SUiRect(300, 20, 309, 29));
  old->AddRef();
  const UiRichLink link = Link(UiRichLink::KIND_WIDGET, "L.page");
  frame->SetLink(&link);
  frame->ProcessLink();
  EXPECT_EQ(Names(frame), (std::vector<std::string>{"labA", "btnB"}));
  EXPECT_FALSE(old->getVisible());
  old->Release();
  EXPECT_EQ(frame->GetLink().kind, 0);
}

TEST_F(MediaFrameTest, AWidgetLinkToAMissingWidgetChangesNothingAndLogs) {
  EvUiMediaFrame* frame = Frame();
  Child(frame, UITYPE_LABEL, "labOld", SUiRect(0, 0, 9, 9));
  const UiRichLink link = Link(UiRichLink::KIND_WIDGET, "L.nothing");
  frame->SetLink(&link);
  frame->ProcessLink();
  EXPECT_EQ(Names(frame), std::vector<std::string>{"labOld"});
  EXPECT_EQ(frame->GetLink().kind, 0);
  EXPECT_TRUE(HasLine("missing widget 'L.nothing'"));
}

TEST_F(MediaFrameTest, AWidgetLinkToTheFrameItselfIsRefused) {
  EvUiMediaFrame* frame = Frame();
  Child(frame, UITYPE_LABEL, "labOld", SUiRect(0, 0, 9, 9));
  const UiRichLink link = Link(UiRichLink::KIND_WIDGET, "L.mfm");
  frame->SetLink(&link);
  frame->ProcessLink();
  EXPECT_EQ(Names(frame), std::vector<std::string>{"labOld"});
  EXPECT_TRUE(HasLine("refuses the link"));
}

TEST_F(MediaFrameTest, AFileLinkReplacesTheChildrenButKeepsTheScrollBars) {
  EvUiMediaFrame* frame = Frame();
  frame->SetAutoScrollV(true);
  ASSERT_NE(frame->GetVScrollBar(), nullptr);
  Child(frame, UITYPE_LABEL, "labOld", SUiRect(0, 0, 9, 9));
  Write("page.xml", "<Ui><Label Name=\"labNew\" Location=\"0,0,20,20\"/></Ui>");
  const UiRichLink link = Link(UiRichLink::KIND_FILE, "page.xml");
  frame->SetLink(&link);
  frame->ProcessLink();
  std::vector<std::string> names = Names(frame);
  EXPECT_EQ(std::count(names.begin(), names.end(), "labOld"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "labNew"), 1);
  EXPECT_NE(frame->GetVScrollBar(), nullptr);
  EXPECT_EQ(frame->GetVScrollBar()->GetParent(), frame);
}

TEST_F(MediaFrameTest, AFileLinkThatDoesNotLoadLeavesALogLine) {
  EvUiMediaFrame* frame = Frame();
  const UiRichLink link = Link(UiRichLink::KIND_FILE, "none.xml");
  frame->SetLink(&link);
  frame->ProcessLink();
  EXPECT_TRUE(HasLine("could not load the layout 'none.xml'"));
}

TEST_F(MediaFrameTest, ALinkClickedInAnEditBoxIsFollowedByTheFrameAfterTheRelease) {
  EvUiMediaFrame* frame = Frame();
  EvUiEditBox* box = static_cast<EvUiEditBox*>(Child(frame, UITYPE_EDITBOX, "edt", SUiRect(10, 20, 91, 119)));
  ASSERT_TRUE(box->SetRichTextString(
      "<UiRichText><Line><Items><Item text=\"go\" hlink=\"String:shop\"/></Items></Line></UiRichText>", false));
  std::vector<std::string> targets;
  Probe* p = Watch(frame->m_OnHyperLink, "frame");
  p->then = [&](EvUiWidget*, SUiEvent* e) { targets.push_back(reinterpret_cast<UiRichLink*>(e->Arg1)->text); };
  LDown(13, 25);
  LUp(13, 25);
  EXPECT_EQ(targets, std::vector<std::string>{"shop"});
  EXPECT_EQ(D().GetHyperLinkFrame(), nullptr);
}

TEST_F(MediaFrameTest, TheClientRectangleIsTheFrameInsetByTwo) {
  EvUiMediaFrame* frame = Frame();
  frame->Refresh();
  EXPECT_EQ(RectText(frame->GetClientRect()), "(2,2,197,197)");
  EXPECT_EQ(frame->GetType(), UITYPE_MEDIAFRAME);
  EXPECT_EQ(frame->getFlag(), 0x4183u);
}

}  // namespace
}  // namespace uitest
