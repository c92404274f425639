// The pointer on widgets that a layout places at the ends of the int range or
// stretches across it: a widget that follows the pointer comes back onto the
// screen, a scroll bar's handle maps the pointer onto the bar's range, a
// widget dragged out is drawn at the pointer and keeps its place, and a child
// that a handler adds in the middle of a move lands where it is put.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ui/widgets/evui_scrollbar.h"
#include "ui_layout_support.h"

using namespace ui;
using namespace uitest;

namespace {

// Anchors that stretch a widget across the whole range on one axis (the
// screen's edges moved by the range's ends), or on both.
std::string Across(bool horizontal, bool vertical) {
  std::string s = "<Anchors>";
  if (horizontal)
    s += "<Anchor point=\"LEFT\" relativePoint=\"LEFT\" offset=\"-2147483648,0\"/>"
         "<Anchor point=\"RIGHT\" relativePoint=\"RIGHT\" offset=\"2147483647,0\"/>";
  if (vertical)
    s += "<Anchor point=\"TOP\" relativePoint=\"TOP\" offset=\"0,-2147483648\"/>"
         "<Anchor point=\"BOTTOM\" relativePoint=\"BOTTOM\" offset=\"0,2147483647\"/>";
  return s + "</Anchors>";
}

int32_t Mid(int32_t a, int32_t b) { return static_cast<int32_t>((int64_t(a) + b) / 2); }

// The desktop's own pointer entry points, as the client shell calls them
// (the window messages of the other tests carry 16-bit points, which cannot
// reach these places).
class RangeInputTest : public LayoutTest {
 protected:
  void MoveTo(int32_t x, int32_t y) { D().OnMouseMove(x, y); }
  void Press() { D().OnMouseDown(UIMB_LEFT); }
  void Release() { D().OnMouseUp(UIMB_LEFT); }
};

// The pointer's step from one end of the range to the other is the longest
// an int holds, either way.
TEST_F(RangeInputTest, APointerStepAcrossTheRangeStopsAtItsEnds) {
  MoveTo(INT32_MAX, 5);
  MoveTo(INT32_MIN, -5);
  EXPECT_EQ(D().GetMouseDX(), INT32_MIN);
  EXPECT_EQ(D().GetMouseDY(), -10);
  MoveTo(INT32_MAX, INT32_MAX);
  EXPECT_EQ(D().GetMouseDX(), INT32_MAX);
  EXPECT_EQ(D().GetMouseDY(), INT32_MAX);
  MoveTo(0, INT32_MIN);
  EXPECT_EQ(D().GetMouseDX(), -INT32_MAX);
  EXPECT_EQ(D().GetMouseDY(), INT32_MIN);
  EXPECT_EQ(D().GetMouseX(), 0);
  EXPECT_EQ(D().GetMouseY(), INT32_MIN);
}

// A widget that follows the pointer, dragged past an end of the range, is
// put back onto the screen (its right edge at 10 or its left at screen - 10,
// its top at -5 or at screen - 10) as anywhere else.
struct FollowCase {
  const char* location;
  int32_t grabX, grabY;  // where the pointer takes it
  int32_t stepX, stepY;  // the drag
  int32_t left, top, right;  // where it ends: left or right is checked, -1 not
};

class FollowTest : public RangeInputTest, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(FollowTest, AWidgetFollowingThePointerPastTheRangeComesBackOntoTheScreen) {
  const FollowCase& c = GetParam();
  ASSERT_TRUE(Load(std::string("<Ui><Button Name=\"mv\" HandleMove=\"true\" Location=\"") + c.location +
                   "\"/></Ui>"));
  EvUiWidget* w = W("mv");
  ASSERT_NE(w, nullptr);
  MoveTo(c.grabX, c.grabY);
  Press();
  ASSERT_EQ(D().GetCaptureWidget(), w);
  MoveTo(UiAdd(c.grabX, c.stepX), UiAdd(c.grabY, c.stepY));
  Release();
  const SUiRect r = w->GetRect();
  if (c.left != -1) {
    EXPECT_EQ(r.left, c.left);
  }
  if (c.right != -1) {
    EXPECT_EQ(r.right, c.right);
  }
  EXPECT_EQ(r.top, c.top);
  EXPECT_EQ(AllProblems(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Ends, FollowTest,
    ::testing::Values(
        // Dragged up and left off the start of the range: it stops there and
        // comes back with its right edge at 10 and its top at -5.
        FollowCase{"-2147483648,-2147483648,6,6", INT32_MIN + 5, INT32_MIN + 5, -9, -7, -1, -5, 10},
        // Off the far end: its left edge at 1023 - 10, its top at 767 - 10.
        FollowCase{"2147483641,2147483641,6,6", INT32_MAX - 6, INT32_MAX - 6, 9, 7, 1013, 757, -1},
        // On the screen the same rules hold.
        FollowCase{"0,100,6,6", 2, 102, -9, -200, -1, -5, 10}));

// A bar stretched across the range on its own axis: pressed on its handle and
// dragged, the handle takes the value the pointer's place along the track
// gives (the middle of the range the middle of the track), and the ends the
// ends.
class ScrollRangeTest : public RangeInputTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ScrollRangeTest, AHandleOnABarAcrossTheRangeMapsThePointerOntoTheRange) {
  const bool vertical = GetParam();
  const std::string tag = vertical ? "ScrollBarV" : "ScrollBarH";
  // Anchored, it keeps its Size across the other axis.
  const std::string size = vertical ? "13,0" : "0,13";
  ASSERT_TRUE(Load("<Ui><" + tag + " Name=\"sb\" Location=\"100,100,13,13\" Size=\"" + size + "\">" +
                   Across(!vertical, vertical) + "</" + tag + "></Ui>"));
  EvUiWidget* w = W("sb");
  ASSERT_NE(w, nullptr);
  auto* bar = dynamic_cast<EvUiScrollBarBase*>(w);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(vertical ? w->GetRect().top : w->GetRect().left, INT32_MIN) << RectText(w->GetRect());
  ASSERT_EQ(vertical ? w->GetRect().bottom : w->GetRect().right, INT32_MAX);
  EvUiWidget* handle = bar->GetHandle();
  ASSERT_NE(handle, nullptr);
  const SUiRect h = handle->GetRect();
  const int32_t x = Mid(h.left, h.right);
  const int32_t y = Mid(h.top, h.bottom);
  MoveTo(x, y);
  Press();
  ASSERT_EQ(D().GetCaptureWidget(), handle) << RectText(h);
  // The track runs from just past the back button at the range's start to
  // just before the forward button at its end, so its middle is 0: there
  // the 101 values 0..100 give 50.
  if (vertical)
    MoveTo(x, 0);
  else
    MoveTo(0, y);
  EXPECT_EQ(bar->GetScrollPos(), 50);
  if (vertical)
    MoveTo(x, INT32_MAX);
  else
    MoveTo(INT32_MAX, y);
  EXPECT_EQ(bar->GetScrollPos(), 100);
  if (vertical)
    MoveTo(x, INT32_MIN);
  else
    MoveTo(INT32_MIN, y);
  EXPECT_EQ(bar->GetScrollPos(), 0);
  Release();
  EXPECT_EQ(AllProblems(), "");
}

INSTANTIATE_TEST_SUITE_P(Bars, ScrollRangeTest, ::testing::Bool());

// A widget stretched across the range, clicked out as a drag: the frame
// draws it in its place and again with its top left corner at the pointer
// (so it runs on to the range's end), and its own place is the same after
// the frame as before.
TEST_F(RangeInputTest, AWidgetDraggedOutAcrossTheRangeIsDrawnAtThePointerAndKeepsItsPlace) {
  ASSERT_TRUE(Load("<Ui><Layer Name=\"L\"><Widget Name=\"dr\" DragOut=\"true\" MouseEvent=\"true\" Pick=\"true\""
                   " BackgroundColor=\"#FF102030\">" +
                   Across(true, true) + "</Widget></Layer></Ui>"));
  EvUiWidget* w = W("L.dr");
  ASSERT_NE(w, nullptr);
  const SUiRect before = w->GetRect();
  ASSERT_EQ(before, SUiRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
  MoveTo(512, 384);
  Press();
  Release();
  ASSERT_EQ(D().GetDragWidget(), w);
  m_device->calls.clear();
  D().Draw();
  EXPECT_EQ(w->GetRect(), before);
  // In its place, then at the pointer, each cut to the screen.
  EXPECT_EQ(m_device->calls, (std::vector<std::string>{"begin", "fill (0,0,1023,767) FF102030",
                                                       "fill (512,384,1023,767) FF102030", "end"}));
  // And again the same: nothing of the first frame's move stayed.
  m_device->calls.clear();
  D().Draw();
  EXPECT_EQ(m_device->calls, (std::vector<std::string>{"begin", "fill (0,0,1023,767) FF102030",
                                                       "fill (512,384,1023,767) FF102030", "end"}));
  D().SetDragWidget(nullptr);
  EXPECT_EQ(AllProblems(), "");
}

// A progress bar lower than its font, at either end of the range: its text
// takes half a line more above and below, up to the range's end.
TEST_F(RangeInputTest, AProgressBarsTextAtTheEndsOfTheRangeStopsThere) {
  auto* font = static_cast<TestFont*>(m_fonts->FindFont("normal"));
  ASSERT_NE(font, nullptr);
  const int32_t half = D().GetFontManager()->GetFontHeight("") / 2;
  ASSERT_GT(half, 0);
  ASSERT_TRUE(Load("<Ui><Layer Name=\"L\"><ProgressBar Name=\"lo\" Location=\"10,-2147483648,100,1\" Text=\"lo\"/>"
                   "<ProgressBar Name=\"hi\" Location=\"10,2147483647,100,1\" Text=\"hi\"/></Layer></Ui>"));
  ASSERT_EQ(W("L.lo")->GetRect(), SUiRect(10, INT32_MIN, 109, INT32_MIN));
  ASSERT_EQ(W("L.hi")->GetRect(), SUiRect(10, INT32_MAX, 109, INT32_MAX));
  D().Draw();
  std::vector<std::string> texts;
  for (size_t i = 0; i < font->drawn.size(); ++i) texts.push_back(font->drawn[i] + " " + RectText(font->rects[i]));
  const std::vector<std::string> expected = {
      "lo " + RectText(SUiRect(10, INT32_MIN, 109, INT32_MIN + half)),
      "hi " + RectText(SUiRect(10, INT32_MAX - half, 109, INT32_MAX))};
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(AllProblems(), "");
}

// A child whose handler, run while its parent moves from one end of the
// range to the other, moves the parent under another widget: the parent is
// added there while its rectangle is already at the far end and its
// remembered one still at the near end, and lands where the handler put it.
TEST_F(RangeInputTest, AWidgetAddedByAHandlerInTheMiddleOfAMoveAcrossTheRangeLandsWhereItIsPut) {
  Write("range.lua", "moved = false\n");
  ASSERT_TRUE(Load("<Ui><Script file=\"range.lua\"/><Layer Name=\"L\">"
                   "<Widget Name=\"other\" Location=\"300,200,10,10\"/>"
                   "<Widget Name=\"w\" Location=\"-2147483648,0,10,10\">"
                   "<Widget Name=\"c\" Location=\"0,0,5,5\"><Scripts><OnOffset>"
                   "if not moved then moved = true w:Move(4,6,5,5,other) end</OnOffset></Scripts></Widget>"
                   "</Widget>"
                   "<Widget Name=\"t\"><Scripts><OnLoad>w:Move(2147483000,0,20,20)</OnLoad></Scripts></Widget>"
                   "</Layer></Ui>"));
  EvUiWidget* other = W("L.other");
  ASSERT_NE(other, nullptr);
  EvUiWidget* w = W("L.other.w");
  ASSERT_NE(w, nullptr) << AllProblems();
  EXPECT_EQ(w->GetParent(), other);
  EXPECT_EQ(w->GetRect(), SUiRect(304, 206, 309, 211));
  EXPECT_EQ(AllProblems(), "");
}

}  // namespace
