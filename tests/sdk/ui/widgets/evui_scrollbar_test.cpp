// Scroll bars driven by their buttons, handle, track and wheel, with the
// positions they report and the handle they lay out.
#include <gtest/gtest.h>

#include <functional>

#include "widget_test_support.h"

using namespace ui;
using namespace uitest;

namespace {

class ScrollBarTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    // 13 wide: square buttons 100..112 and 313..325, a track 113..312 (200).
    m_bar = static_cast<EvUiScrollBarV*>(Child(m_layer, UITYPE_SCROLLBARV, "V", SUiRect(100, 100, 112, 325)));
    Probe* p = Watch(m_bar->m_OnScroll, "scroll");
    p->then = [this](EvUiWidget*, SUiEvent* e) {
      m_reports.push_back(std::to_string(static_cast<intptr_t>(e->Arg1)) + ">" +
                          std::to_string(m_bar->GetScrollPos()));
    };
  }
  static SUiEvent Wheel(int delta) {
    SUiEvent e(UIEVENT_MOUSEWHEEL);
    e.Arg1 = static_cast<uintptr_t>(static_cast<intptr_t>(delta));
    return e;
  }
  void Click(int x, int y) {
    LDown(x, y);
    LUp(x, y);
  }
  EvUiScrollBarV* m_bar = nullptr;
  std::vector<std::string> m_reports;  // "old>new" per scroll event
};

TEST_F(ScrollBarTest, ResetValuesOfBothBars) {
  EXPECT_EQ(m_bar->GetType(), 8);
  EXPECT_EQ(m_bar->getFlag(), 0x40A3u);
  EXPECT_EQ(m_bar->GetLineStep(), 13);
  EXPECT_EQ(m_bar->m_dPageRatio, static_cast<double>(0.2f));
  EvUiScrollBarH* h = static_cast<EvUiScrollBarH*>(Make(UITYPE_SCROLLBARH, "h"));
  EXPECT_EQ(h->GetType(), 9);
  EXPECT_EQ(h->GetRect(), SUiRect(0, 0, 30, 14));
  EXPECT_EQ(h->GetLineStep(), 12);
  EXPECT_STREQ(h->GetScriptClassName(), "EvUiWidget");
  EXPECT_EQ(h->GetBackButton()->getShortName(), "$BtnLeft");
  EXPECT_EQ(m_bar->GetBackButton()->getShortName(), "$BtnUp");
  EXPECT_EQ(m_bar->GetHandle()->getShortName(), "$WgtHandle");
  h->Release();
}

TEST_F(ScrollBarTest, PartsAreLaidOutAlongTheBarAndTheHandleFollowsTheRatioUntilASetterRuns) {
  EXPECT_EQ(m_bar->GetBackButton()->GetRect(), SUiRect(100, 100, 112, 112));
  EXPECT_EQ(m_bar->GetForwardButton()->GetRect(), SUiRect(100, 313, 112, 325));
  // A fifth of 200.
  EXPECT_EQ(m_bar->GetHandleLength(), 40);
  EXPECT_EQ(m_bar->GetHandle()->GetRect(), SUiRect(100, 113, 112, 153));
  m_bar->SetScrollRange(-1, -1, -1, -1.0);
  EXPECT_EQ(m_bar->m_iMinimum, 0);
  EXPECT_EQ(m_bar->m_iMaximum, 100);
  EXPECT_EQ(m_bar->GetScrollPos(), 0);
  EXPECT_EQ(m_bar->GetHandleLength(), 24);
  // Equal ends put the handle at the start of the track.
  m_bar->SetScrollRange(7, 7, 7, 0.5);
  EXPECT_EQ(m_bar->GetHandle()->GetRect(), SUiRect(100, 113, 112, 113 + 24 - 1));
  EXPECT_TRUE(m_reports.empty());
}

TEST_F(ScrollBarTest, PositionSettersClampAndAlwaysReportTheOldPosition) {
  struct Case {
    std::function<void()> act;
    std::vector<std::string> reports;
  };
  const Case cases[] = {
      {[&] { m_bar->SetScrollPos(40); }, {"0>40"}},
      {[&] { m_bar->SetScrollPos(40); }, {"40>40"}},
      {[&] { m_bar->SetScrollPos(500); }, {"40>100"}},
      {[&] { m_bar->ScrollToBegin(); }, {"100>0"}},
      {[&] { m_bar->ScrollToEnd(); }, {"0>100"}},
      {[&] { m_bar->ScrollLines(0); }, {}},
      {[&] { m_bar->ScrollLines(-2); }, {"100>74"}},
      {[&] { m_bar->LineDown(10); }, {"74>100"}},
      {[&] { m_bar->LineUp(1); }, {"100>87"}},
  };
  int i = 0;
  for (const Case& c : cases) {
    m_reports.clear();
    c.act();
    EXPECT_EQ(m_reports, c.reports) << "case " << i++;
  }
}

TEST_F(ScrollBarTest, TheButtonsStepByALineAndTheWheelByTwoLinesANotch) {
  m_bar->SetScrollPos(50);
  m_reports.clear();
  Click(106, 320);  // forward
  Click(106, 105);  // back
  Click(106, 105);
  SUiEvent down = Wheel(-120);
  m_bar->OnMouseWheel(&down);
  SUiEvent up = Wheel(50);
  m_bar->OnMouseWheel(&up);
  EXPECT_EQ(m_reports, (std::vector<std::string>{"50>63", "63>50", "50>37", "37>63", "63>50"}));
}

TEST_F(ScrollBarTest, APressOnTheTrackJumpsToTheEndOfThatSide) {
  m_bar->SetScrollRange(-1, -1, -1, -1.0);
  m_bar->SetScrollPos(50);
  m_reports.clear();
  // The 24-pixel handle sits at 201..225: presses below, above, below.
  Click(106, 300);
  Click(106, 120);
  Click(106, 300);
  // At the end the handle reaches the forward button; a press past its far
  // edge still reports, with the maximum as the old position.
  Move(106, 320);
  m_bar->OnTrackDown(m_bar, nullptr);
  EXPECT_EQ(m_reports, (std::vector<std::string>{"50>100", "100>0", "0>100", "100>100"}));
}

TEST_F(ScrollBarTest, DraggingTheHandleMapsTheMouseOntoTheRange) {
  // Handle 113..153 (40 long), centre (113 + 153 + 1) / 2 = 133: no offset.
  // Its centre may run from d = 113 + 20 = 133 to e = 312 - 20 = 292; the
  // point 233 is 100 pixels on, each value (292 - 133) / 101 pixels wide:
  // value 63.
  Move(106, 133);
  LDown(106, 133);
  Move(106, 233);
  Move(106, 233);  // the same value again: nothing new from the vertical bar
  Move(106, 20);   // far above the track: the minimum
  LUp(106, 20);
  EXPECT_EQ(m_reports, (std::vector<std::string>{"0>63", "63>0"}));
  // Moves over the handle without a press do nothing.
  Move(106, 140);
  EXPECT_EQ(m_reports.size(), 2u);
}

TEST_F(ScrollBarTest, RangeEndsPullThePositionAlongSilently) {
  m_bar->SetScrollPos(80);
  m_reports.clear();
  m_bar->SetMaximum(30);
  EXPECT_EQ(m_bar->GetScrollPos(), 30);
  m_bar->SetMinimum(60);
  EXPECT_EQ(m_bar->m_iMaximum, 60);
  EXPECT_EQ(m_bar->GetScrollPos(), 60);
  EXPECT_TRUE(m_reports.empty());
}

TEST_F(ScrollBarTest, AnInvertedRangeIsToldAndStaysUsable) {
  m_bar->SetScrollRange(50, 10, 20, 0.0);
  EXPECT_TRUE(HasLine("range 50..10 of 'L.V' is inverted"));
  // Every setter still lands on a defined position.
  m_bar->SetScrollPos(30);
  EXPECT_EQ(m_bar->GetScrollPos(), 10);
  Click(106, 300);
  Click(106, 120);
  EXPECT_EQ(m_bar->GetScrollPos(), 10);
}

TEST_F(ScrollBarTest, TheHorizontalBarIsTheVerticalOneOnItsSide) {
  EvUiScrollBarH* h = static_cast<EvUiScrollBarH*>(Child(m_layer, UITYPE_SCROLLBARH, "H", SUiRect(100, 400, 325, 414)));
  std::vector<std::string> seen;
  Probe* p = Watch(h->m_OnScroll, "h");
  p->then = [&](EvUiWidget*, SUiEvent* e) {
    seen.push_back(std::to_string(static_cast<intptr_t>(e->Arg1)) + ">" + std::to_string(h->GetScrollPos()));
  };
  // 15 high: buttons 100..114 and 311..325, a track 115..310 (196).
  EXPECT_EQ(h->GetBackButton()->GetRect(), SUiRect(100, 400, 114, 414));
  EXPECT_EQ(h->GetForwardButton()->GetRect(), SUiRect(311, 400, 325, 414));
  h->SetScrollRange(-1, -1, -1, -1.0);
  EXPECT_EQ(h->GetHandleLength(), 20);
  // Centre 115 + 10, ten pixels each side.
  EXPECT_EQ(h->GetHandle()->GetRect(), SUiRect(115, 400, 135, 414));
  LDown(320, 405);
  LUp(320, 405);
  // One line of 12.
  EXPECT_EQ(h->GetScrollPos(), 12);
  // The horizontal bar reports every drag move, changed or not.
  const SUiRect handle = h->GetHandle()->GetRect();
  const int cx = (handle.left + handle.right + 1) / 2;
  Move(cx, 405);
  LDown(cx, 405);
  Move(cx + 1, 405);
  Move(cx + 1, 406);
  LUp(cx + 1, 406);
  // Two moves and the release's own move at the same value.
  EXPECT_EQ(seen, (std::vector<std::string>{"0>12", "12>12", "12>12", "12>12"}));
}

TEST_F(ScrollBarTest, CopyingCarriesTheRangeAndTheParts) {
  m_bar->SetScrollRange(5, 50, 20, 0.0);
  m_bar->GetBackButton()->SetTextString("^");
  EvUiScrollBarV* copy = static_cast<EvUiScrollBarV*>(Make(UITYPE_SCROLLBARV, "c"));
  ASSERT_TRUE(copy->CopyFrom(m_bar));
  EXPECT_EQ(copy->m_iMinimum, 5);
  EXPECT_EQ(copy->m_iMaximum, 50);
  EXPECT_EQ(copy->GetScrollPos(), 20);
  EXPECT_EQ(copy->GetBackButton()->getText(), "^");
  EvUiWidget* h = Make(UITYPE_SCROLLBARH, "h");
  EXPECT_FALSE(copy->CopyFrom(h));
  h->Release();
  copy->Release();
}

}  // namespace
