// Forms: their title bar and close button, dragging by the title bar with
// the screen limits, hiding by the close button and by Escape.
#include <gtest/gtest.h>

#include <cstdint>

#include "widget_test_support.h"

using namespace ui;
using namespace uitest;

namespace {

class FormTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    m_form = static_cast<EvUiForm*>(Child(m_layer, UITYPE_FORM, "F", SUiRect(200, 200, 399, 349)));
  }
  // A left-button drag on the title bar (clear of the close button) by
  // (dx, dy) in one move.
  void DragTitle(int dx, int dy) {
    const SUiRect& t = m_form->GetTitleBar()->GetRect();
    const int x = t.left + 50;
    const int y = t.top + 5;
    Move(x, y);
    LDown(x, y);
    Move(x + dx, y + dy);
    LUp(x + dx, y + dy);
  }
  EvUiForm* m_form = nullptr;
};

TEST_F(FormTest, AFormIsMadeWithATitleBarAndACloseButtonOnTop) {
  ASSERT_NE(m_form->GetTitleBar(), nullptr);
  ASSERT_NE(m_form->GetCloseButton(), nullptr);
  EXPECT_EQ(m_form->GetTitleBar()->getShortName(), "$TitleBar");
  EXPECT_EQ(m_form->GetCloseButton()->getShortName(), "$Close");
  EXPECT_EQ(m_form->GetTitleBar()->getText(), "TitleBar");
  EXPECT_EQ(m_form->GetCloseButton()->getText(), "X");
  EXPECT_EQ(m_form->GetType(), 6);
  EXPECT_EQ(m_form->getFlag(), 0x4183u);
  // Placed relative to the form.
  EXPECT_EQ(m_form->GetTitleBar()->GetRect(), SUiRect(200, 200, 300, 220));
  EXPECT_EQ(m_form->GetCloseButton()->GetRect(), SUiRect(200, 200, 215, 215));
  EvUiWidget* later = Child(m_form, UITYPE_LABEL, "later", SUiRect(210, 230, 250, 250));
  EvUiWidgetContainer* kids = m_form->GetChildren();
  const int n = kids->GetCount();
  ASSERT_EQ(n, 3);
  EXPECT_EQ(kids->GetAt(0), later);
  EXPECT_EQ(kids->GetAt(n - 2), static_cast<EvUiWidget*>(m_form->GetTitleBar()));
  EXPECT_EQ(kids->GetAt(n - 1), static_cast<EvUiWidget*>(m_form->GetCloseButton()));
}

TEST_F(FormTest, DraggingTheTitleBarMovesAMovableFormOnly) {
  DragTitle(30, 20);
  EXPECT_EQ(m_form->GetRect(), SUiRect(230, 220, 429, 369));
  m_form->SetFormMovable(false);
  DragTitle(30, 20);
  EXPECT_EQ(m_form->GetRect(), SUiRect(230, 220, 429, 369));
}

TEST_F(FormTest, ADraggedFormKeepsFiftyPixelsOnScreenAndItsTopInBounds) {
  // Screen 0..1023 x 0..767 (the test device).
  struct Case {
    int dx;
    int dy;
    SUiRect expected;
  };
  // Far left: the right edge stops at 50. Far up: the top stops at -5.
  // Far right: the left edge stops 50 short of the screen's right edge.
  // Far down: the top stops 10 above the screen's bottom.
  for (const Case& c : {Case{-600, 0, SUiRect(50 - 199, 200, 50, 349)}, Case{0, -600, SUiRect(200, -5, 399, 144)},
                        Case{2000, 0, SUiRect(1023 - 50, 200, 1023 - 50 + 199, 349)},
                        Case{0, 2000, SUiRect(200, 767 - 10, 399, 767 - 10 + 149)}}) {
    m_form->SetRect(SUiRect(200, 200, 399, 349), true, false, false);
    DragTitle(c.dx, c.dy);
    EXPECT_EQ(m_form->GetRect(), c.expected) << c.dx << "," << c.dy;
  }
}

// A form that reaches to the ends of the int range (a layout or a script put
// it there), dragged by its title bar on the screen, keeps to the screen's
// limits without wrapping round.
TEST_F(FormTest, AFormDraggedFromTheEndsOfTheIntRangeStopsAtTheScreensLimits) {
  const int32_t hi = INT32_MAX, lo = INT32_MIN;
  struct Case {
    SUiRect at;
    int dx, dy;
    SUiRect expected;
  };
  // Reaching up to the top end: the top comes down to -5, the bottom stays
  // at the end. Reaching to the right and bottom ends: the far edges stay
  // there and do not come round to the left.
  for (const Case& c : {Case{SUiRect(200, lo, 399, 349), 1, 0, SUiRect(201, -5, 400, hi)},
                        Case{SUiRect(200, 200, hi, hi), 1, 1, SUiRect(201, 201, hi, hi)},
                        Case{SUiRect(lo, lo, 399, 349), 1, 1, SUiRect(lo + 1, -5, 400, hi)}}) {
    m_form->SetRect(c.at, true, false, false);
    m_form->GetTitleBar()->SetRect(SUiRect(200, 200, 300, 220), true, false, false);
    DragTitle(c.dx, c.dy);
    EXPECT_EQ(m_form->GetRect(), c.expected) << c.at.left << "," << c.at.top;
  }
}

TEST_F(FormTest, TheCloseButtonHidesTheForm) {
  Watch(m_form->m_OnHide, "hide");
  const SUiRect& r = m_form->GetCloseButton()->GetRect();
  LDown(r.left + 2, r.top + 2);
  LUp(r.left + 2, r.top + 2);
  EXPECT_FALSE(m_form->getVisible());
  EXPECT_EQ(m_events, (std::vector<std::string>{"hide:L.F:16"}));
}

TEST_F(FormTest, EscapeHidesTheNearestFormThatAsksForIt) {
  EvUiForm* inner = static_cast<EvUiForm*>(Child(m_form, UITYPE_FORM, "in", SUiRect(210, 230, 300, 300)));
  EvUiWidget* field = Child(inner, UITYPE_LABEL, "f", SUiRect(220, 240, 260, 260));
  m_form->SetEscapeHide(true);
  SUiEvent esc(UIEVENT_CHAR);
  esc.Arg1 = 27;
  field->OnKeyChar(&esc);
  // The inner form does not ask; the outer one is hidden.
  EXPECT_TRUE(inner->TestFlag(UIFLAG_SHOW, false));
  EXPECT_FALSE(m_form->TestFlag(UIFLAG_SHOW, false));
  m_form->Show();
  inner->SetEscapeHide(true);
  field->OnKeyChar(&esc);
  EXPECT_FALSE(inner->TestFlag(UIFLAG_SHOW, false));
  EXPECT_TRUE(m_form->TestFlag(UIFLAG_SHOW, false));
}

TEST_F(FormTest, TheSubWidgetsCannotBeRemovedByIdAndCopyingMakesThemWhenMissing) {
  EXPECT_FALSE(m_form->RemoveChild(m_form->GetTitleBar()->getId(), false));
  EXPECT_NE(m_form->GetTitleBar(), nullptr);
  m_form->GetTitleBar()->SetTextString("Bag");
  EvUiForm* copy = static_cast<EvUiForm*>(Make(UITYPE_FORM, "copy"));
  ASSERT_TRUE(copy->CopyFrom(m_form));
  EXPECT_EQ(copy->GetTitleBar()->getText(), "Bag");
  EvUiWidget* label = Make(UITYPE_LABEL, "x");
  EXPECT_FALSE(copy->CopyFrom(label));
  label->Release();
  copy->Release();
}

}  // namespace
