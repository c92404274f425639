#include <gtest/gtest.h>

#include <cstdint>

#include "ui_test_support.h"

using namespace ui;
using namespace uitest;

namespace {

class GeometryTest : public UiTest {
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
  EvUiAnchor Anchor(int point, const std::string& to, int relativePoint, int dx = 0, int dy = 0) {
    EvUiAnchor a;
    a.point = point;
    a.relativeTo = to;
    a.relativePoint = relativePoint;
    a.offsetX = dx;
    a.offsetY = dy;
    return a;
  }
  EvUiLayer* m_layer = nullptr;
};

TEST_F(GeometryTest, ASameSizeSetRectIsAnOffsetWithoutMoveEventOrRelayout) {
  EvUiWidget* w = Child(m_layer, UITYPE_WIDGET, "w", SUiRect(10, 10, 29, 19));
  Watch(w->m_OnMove, "move");
  Watch(w->m_OnOffset, "offset");
  w->Refresh();
  w->SetRect(SUiRect(40, 50, 59, 59), true, true, true);
  EXPECT_EQ(w->GetRect(), SUiRect(40, 50, 59, 59));
  EXPECT_EQ(w->GetRememberedRect(), SUiRect(40, 50, 59, 59));
  EXPECT_EQ(m_events, (std::vector<std::string>{"offset:L.w:22"}));
  m_events.clear();
  w->SetRect(SUiRect(0, 0, 9, 9), true, true, true);
  EXPECT_EQ(m_events, (std::vector<std::string>{"move:L.w:21"}));
  EXPECT_EQ(w->GetRememberedRect(), SUiRect(0, 0, 9, 9));  // the relayout (Refresh) ran
}

TEST_F(GeometryTest, TheMoveEventCarriesThePreviousEdgesLeftRightTopBottom) {
  EvUiWidget* w = Child(m_layer, UITYPE_WIDGET, "w", SUiRect(1, 2, 3, 4));
  Probe* p = Watch(w->m_OnMove, "move");
  SUiEvent seen;
  p->then = [&](EvUiWidget*, SUiEvent* e) { seen = *e; };
  w->SetRect(SUiRect(0, 0, 50, 50), true, true, false);
  EXPECT_EQ(static_cast<int32_t>(seen.Arg1), 1);
  EXPECT_EQ(static_cast<int32_t>(seen.Arg2), 3);
  EXPECT_EQ(static_cast<int32_t>(seen.Arg3), 2);
  EXPECT_EQ(static_cast<int32_t>(seen.Arg4), 4);
}

TEST_F(GeometryTest, ARelativeRectIsTranslatedByTheParentButNotByALayer) {
  EvUiWidget* p = Child(m_layer, UITYPE_WIDGET, "p", SUiRect(100, 200, 299, 399));
  EvUiWidget* c = Child(p, UITYPE_WIDGET, "c", SUiRect());
  c->SetRect(SUiRect(10, 20, 19, 29), false, true, true);
  EXPECT_EQ(c->GetRect(), SUiRect(110, 220, 119, 229));
  p->Offset(SUiPoint(5, -5), true, true);
  EXPECT_EQ(c->GetRect(), SUiRect(115, 215, 124, 224));
  p->Move(0, 0, 10, 10, nullptr);  // one pixel wider and higher than asked
  EXPECT_EQ(p->GetRect(), SUiRect(0, 0, 10, 10));
  // The child keeps its place relative to the parent: (10, 20) from its corner.
  EXPECT_EQ(c->GetRect(), SUiRect(10, 20, 19, 29));
}

// A layout or a script may put a rectangle at the ends of the int range:
// its own arithmetic stops there instead of wrapping.
TEST(RectTest, ArithmeticStopsAtTheEndsOfTheIntRange) {
  const int32_t hi = INT32_MAX, lo = INT32_MIN;
  const struct {
    SUiRect rect;
    int32_t dx, dy;
    SUiRect moved;
  } offsets[] = {
      {SUiRect(0, 0, 9, 9), 5, -5, SUiRect(5, -5, 14, 4)},
      {SUiRect(hi - 5, lo + 5, hi, lo + 10), 10, -10, SUiRect(hi, lo, hi, lo)},
      {SUiRect(lo, lo, hi, hi), hi, lo, SUiRect(-1, lo, hi, -1)},
      {SUiRect(hi, 0, 0, 0), 100, 0, SUiRect(hi, 0, 100, 0)},
  };
  for (const auto& c : offsets) {
    SUiRect r = c.rect;
    r.Offset(c.dx, c.dy);
    EXPECT_EQ(r, c.moved) << c.dx << "," << c.dy;
  }
  EXPECT_EQ(SUiRect(lo, lo, hi, hi).Width(), hi);
  EXPECT_EQ(SUiRect(lo, lo, hi, hi).Height(), hi);
  EXPECT_EQ(SUiRect(hi, hi, lo, lo).Width(), lo);
  EXPECT_EQ(SUiRect(10, 20, 19, 24).Width(), 10);
  SUiRect grown(lo + 1, lo + 1, hi - 1, hi - 1);
  grown.Inflate(5);
  EXPECT_EQ(grown, SUiRect(lo, lo, hi, hi));
  grown.Inflate(-5, -5);
  EXPECT_EQ(grown, SUiRect(lo + 5, lo + 5, hi - 5, hi - 5));
  SUiRect sized(hi - 10, lo, 0, 0);
  sized.SetSize(100, -100);
  EXPECT_EQ(sized, SUiRect(hi - 10, lo, hi, lo));
  SUiRect aligned(lo, 0, hi, 9);
  aligned.AlignIn(SUiRect(0, 0, 9, 9), 0, 0);
  EXPECT_EQ(aligned, SUiRect(0, 0, hi, 9));
  aligned.AlignIn(SUiRect(lo, 0, -1, 9), 2, 2);
  EXPECT_EQ(aligned, SUiRect(lo, 0, -1, 9));
  EXPECT_EQ(SUiPoint(hi, lo) + SUiPoint(1, -1), SUiPoint(hi, lo));
}

// Moves of a widget and its children at the ends of the int range stop
// there; a move back from there is exact where the distance fits the range.
TEST_F(GeometryTest, MovesAtTheEndsOfTheIntRangeStopThereForTheWidgetAndItsChildren) {
  const int32_t hi = INT32_MAX, lo = INT32_MIN;
  EvUiWidget* p = Child(m_layer, UITYPE_WIDGET, "p", SUiRect(hi - 50, lo + 50, hi - 1, lo + 99));
  EvUiWidget* c = Child(p, UITYPE_WIDGET, "c", SUiRect());
  c->SetRect(SUiRect(10, 10, 19, 19), false, true, true);
  EXPECT_EQ(c->GetRect(), SUiRect(hi - 40, lo + 60, hi - 31, lo + 69));
  p->Offset(SUiPoint(100, -100), true, true);
  EXPECT_EQ(p->GetRect(), SUiRect(hi, lo, hi, lo));
  EXPECT_EQ(c->GetRect(), SUiRect(hi, lo, hi, lo));
  p->MoveTo(SUiPoint(0, -100), true, true);
  EXPECT_EQ(p->GetRect(), SUiRect(0, -100, 0, -100));
  EXPECT_EQ(c->GetRect(), SUiRect(0, -100, 0, -100));
  p->SetRect(SUiRect(0, 0, 49, 49), true, true, true);
  EXPECT_EQ(c->GetRect(), SUiRect(0, 0, 0, 0));
  // A child placed past the end relative to its parent stops at the end.
  c->SetRect(SUiRect(hi, lo, hi, lo), false, true, true);
  p->SetRect(SUiRect(10, -10, 10, -10), true, true, true);
  EXPECT_EQ(c->GetRect(), SUiRect(hi, lo, hi, lo));
  p->Move(hi - 10, lo, 100, -100, nullptr);
  EXPECT_EQ(p->GetRect(), SUiRect(hi - 10, lo, hi, lo));
  // Same size as before, from one end of the range to the other: the way
  // there is longer than the range, and still the widget and its child get
  // there exactly.
  p->SetRect(SUiRect(lo, hi, lo + 10, hi), true, true, true);
  EXPECT_EQ(p->GetRect(), SUiRect(lo, hi, lo + 10, hi));
  EXPECT_EQ(c->GetRect(), SUiRect(lo + 10, hi, lo + 10, hi));
  // Anchors to a widget at the end stop there too.
  EvUiWidget* a = Child(m_layer, UITYPE_WIDGET, "a", SUiRect());
  a->SetSize(20, 20);
  a->AddAnchor(Anchor(UIANCHOR_LEFT, "L.p", UIANCHOR_RIGHT, 50, 0), p);
  a->AddAnchor(Anchor(UIANCHOR_TOP, "L.p", UIANCHOR_TOP, 0, 50), p);
  EXPECT_EQ(a->GetRect(), SUiRect(lo + 60, hi, lo + 79, hi));
  p->Offset(SUiPoint(hi, hi), true, true);
  EXPECT_EQ(p->GetRect(), SUiRect(-1, hi, 9, hi));
  EXPECT_EQ(a->GetRect(), SUiRect(59, hi, 78, hi));
  // And back to the other end by a move to a point.
  p->MoveTo(SUiPoint(hi - 10, lo), true, true);
  EXPECT_EQ(p->GetRect(), SUiRect(hi - 10, lo, hi, lo));
  EXPECT_EQ(a->GetRect(), SUiRect(hi, lo + 50, hi, lo + 69));
}

TEST_F(GeometryTest, ZeroSizeAnchorsOnAllFourSidesTakeTheParentRectangle) {
  EvUiWidget* p = Child(m_layer, UITYPE_WIDGET, "p", SUiRect(30, 40, 129, 89));
  EvUiWidget* c = Child(p, UITYPE_WIDGET, "c", SUiRect());
  c->AddAnchor(Anchor(UIANCHOR_TOP, "L.p", UIANCHOR_TOP), p);
  c->AddAnchor(Anchor(UIANCHOR_BOTTOM, "L.p", UIANCHOR_BOTTOM), p);
  c->AddAnchor(Anchor(UIANCHOR_LEFT, "L.p", UIANCHOR_LEFT), p);
  c->AddAnchor(Anchor(UIANCHOR_RIGHT, "L.p", UIANCHOR_RIGHT), p);
  EXPECT_EQ(c->GetRect(), SUiRect(30, 40, 129, 89));
}

TEST_F(GeometryTest, CenteredAnchorsCentreTheWidget) {
  EvUiWidget* p = Child(m_layer, UITYPE_WIDGET, "p", SUiRect(0, 0, 99, 99));
  EvUiWidget* c = Child(p, UITYPE_WIDGET, "c", SUiRect());
  c->SetSize(20, 10);
  c->AddAnchor(Anchor(UIANCHOR_CENTERH, "L.p", UIANCHOR_CENTERH), p);
  EXPECT_EQ(c->GetRect().left, 40);
  EXPECT_EQ(c->GetRect().right, 59);
  c->AddAnchor(Anchor(UIANCHOR_CENTERV, "L.p", UIANCHOR_CENTERV), p);
  // y = (0 + 99 + 1) / 2 = 50; top = 50 - 5; x of CENTERV is 0, so left stays.
  EXPECT_EQ(c->GetRect(), SUiRect(40, 45, 59, 54));
}

TEST_F(GeometryTest, AnAnchoredChildFollowsItsAnchorNotTheParentsOffset) {
  EvUiWidget* p = Child(m_layer, UITYPE_WIDGET, "p", SUiRect(0, 0, 99, 99));
  EvUiWidget* other = Child(m_layer, UITYPE_WIDGET, "o", SUiRect(500, 500, 599, 599));
  EvUiWidget* c = Child(p, UITYPE_WIDGET, "c", SUiRect());
  c->SetSize(10, 10);
  c->AddAnchor(Anchor(UIANCHOR_LEFT, "L.o", UIANCHOR_RIGHT, 1, 0), other);
  c->AddAnchor(Anchor(UIANCHOR_TOP, "L.o", UIANCHOR_TOP), other);
  EXPECT_EQ(c->GetRect(), SUiRect(600, 500, 609, 509));
  p->Offset(SUiPoint(7, 7), true, true);
  EXPECT_EQ(c->GetRect(), SUiRect(600, 500, 609, 509));
  other->Offset(SUiPoint(-100, 20), true, true);
  EXPECT_EQ(c->GetRect(), SUiRect(500, 520, 509, 529));
  EXPECT_EQ(c->GetTrackedHandlerCount(), 2);
  // The anchored widget dies: the other widget's lists lose its handler.
  const int moveBefore = other->m_OnMove.GetCount();
  p->RemoveChild(c->getId(), false);
  EXPECT_EQ(other->m_OnMove.GetCount(), moveBefore - 1);
  EXPECT_EQ(other->m_OnOffset.GetCount(), 0);
}

TEST_F(GeometryTest, AScreenAnchorFollowsResizesAndLeavesTheListWhenItDies) {
  EvUiWidget* w = Child(m_layer, UITYPE_WIDGET, "w", SUiRect());
  w->SetSize(100, 50);
  w->AddAnchor(Anchor(UIANCHOR_RIGHT, "", UIANCHOR_RIGHT), nullptr);
  w->AddAnchor(Anchor(UIANCHOR_BOTTOM, "", UIANCHOR_BOTTOM), nullptr);
  EXPECT_EQ(w->GetRect(), SUiRect(924, 718, 1023, 767));
  EXPECT_EQ(D().ResizeHandlers.GetCount(), 1);
  m_device->screen = SUiRect(0, 0, 799, 599);
  D().OnScreenResized();
  EXPECT_EQ(w->GetRect(), SUiRect(700, 550, 799, 599));
  m_layer->RemoveChild(w->getId(), false);
  EXPECT_EQ(D().ResizeHandlers.GetCount(), 0);
  D().OnScreenResized();  // no handler of a dead widget is called
}

TEST_F(GeometryTest, AnAnchorToAMissingWidgetUsesTheScreen) {
  EvUiWidget* w = Child(m_layer, UITYPE_WIDGET, "w", SUiRect());
  w->SetSize(10, 10);
  w->AddAnchor(Anchor(UIANCHOR_RIGHT, "L.nobody", UIANCHOR_RIGHT), nullptr);
  EXPECT_EQ(w->GetRect().right, 1023);
}

TEST_F(GeometryTest, HitTestingSeesThroughHiddenChildrenAndReachesChildrenOutsideUnclippedParents) {
  EvUiWidget* p = Child(m_layer, UITYPE_WIDGET, "p", SUiRect(0, 0, 99, 99));
  EvUiWidget* hidden = Child(p, UITYPE_WIDGET, "h", SUiRect(10, 10, 19, 19));
  EvUiWidget* out = Child(p, UITYPE_WIDGET, "o", SUiRect(150, 150, 159, 159));
  hidden->HideNow();
  EvUiWidget* hit = nullptr;
  ASSERT_TRUE(p->HitTest(SUiPoint(15, 15), &hit, 0, nullptr));
  EXPECT_EQ(hit, p);
  EXPECT_FALSE(p->HitTest(SUiPoint(155, 155), &hit, 0, nullptr));  // clipped
  p->SetClipChildren(false);
  ASSERT_TRUE(p->HitTest(SUiPoint(155, 155), &hit, 0, nullptr));
  EXPECT_EQ(hit, out);
  // The excluded container and missing flags keep a widget out.
  EvUiWidgetContainer* excluded = UiNewContainer();
  excluded->AddWidget(out);
  EvUiWidget* none = nullptr;
  EXPECT_FALSE(p->HitTest(SUiPoint(155, 155), &none, 0, excluded));
  EXPECT_FALSE(p->HitTest(SUiPoint(50, 50), &none, UIFLAG_DRAGIN, nullptr));
  excluded->Release();
  UiSafeRelease(hit);
}

TEST_F(GeometryTest, AutomaticScrollingHasNoRangeWhileTheChildrenFit) {
  EvUiWidget* p = Child(m_layer, UITYPE_WIDGET, "p", SUiRect(0, 0, 99, 99));
  Child(p, UITYPE_WIDGET, "a", SUiRect(0, 0, 49, 50));
  p->SetAutoScrollV(true);
  EvUiScrollBarV* bar = p->GetVScrollBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetFullName(), "L.p.$Sbv");
  EXPECT_EQ(bar->GetRect(), SUiRect(83, 0, 99, 99));
  p->UpdateAutoScroll();
  // extent y = 17 + 50 - 0 - 1 = 66; 0 + 66 - 99 < 0.
  EXPECT_EQ(bar->m_iMaximum, 0);
  Child(p, UITYPE_WIDGET, "b", SUiRect(0, 100, 49, 199));
  p->UpdateAutoScroll();
  // extent y = 17 + 199 - 1 = 215; maximum = 215 - 99 = 116.
  EXPECT_EQ(bar->m_iMaximum, 116);
}

TEST_F(GeometryTest, ScrollingDownMovesTheScrollingChildrenUp) {
  EvUiWidget* p = Child(m_layer, UITYPE_WIDGET, "p", SUiRect(0, 0, 99, 99));
  EvUiWidget* a = Child(p, UITYPE_WIDGET, "a", SUiRect(0, 0, 49, 150));
  EvUiWidget* fixed = Child(p, UITYPE_WIDGET, "f", SUiRect(0, 0, 9, 9));
  fixed->SetScrollWithParent(false);
  p->SetAutoScrollV(true);
  EvUiScrollBarV* bar = p->GetVScrollBar();
  ASSERT_NE(bar, nullptr);
  p->Refresh();
  ASSERT_EQ(bar->m_iMaximum, 17 + 150 - 1 - 99);
  bar->SetScrollPos(30);
  EXPECT_EQ(a->GetRect(), SUiRect(0, -30, 49, 120));
  EXPECT_EQ(fixed->GetRect(), SUiRect(0, 0, 9, 9));
  EXPECT_EQ(bar->GetRect(), SUiRect(83, 0, 99, 99));
  EXPECT_EQ(p->GetVScrollOffset(), -30);
  bar->SetScrollPos(0);
  EXPECT_EQ(a->GetRect(), SUiRect(0, 0, 49, 150));
}

TEST_F(GeometryTest, TheSecondAutomaticBarLeavesRoomForTheFirst) {
  EvUiWidget* p = Child(m_layer, UITYPE_WIDGET, "p", SUiRect(0, 0, 199, 99));
  p->SetAutoScrollV(true);
  p->SetAutoScrollH(true);
  EXPECT_EQ(p->GetHScrollBar()->GetRect(), SUiRect(0, 83, 182, 99));
  EXPECT_EQ(p->GetVScrollBar()->GetRect(), SUiRect(183, 0, 199, 99));
  p->SetAutoScrollV(false);
  EXPECT_EQ(p->GetVScrollBar(), nullptr);
  EXPECT_EQ(p->GetChildren()->GetCount(), 1);
}

TEST_F(GeometryTest, WithoutTheSystemTemplateAnAutomaticBarStaysWantedButAbsent) {
  ASSERT_TRUE(D().RemoveLayerByName("$laySystem"));
  EvUiWidget* p = Child(m_layer, UITYPE_WIDGET, "p", SUiRect(0, 0, 99, 99));
  p->SetAutoScrollV(true);
  EXPECT_EQ(p->GetVScrollBar(), nullptr);
  EXPECT_EQ(p->GetChildren()->GetCount(), 0);
}

}  // namespace

// Anchors that lead back to their widget: to itself, from a parent to its own
// child (the child moves with the parent), and round two widgets.
TEST_F(GeometryTest, AnchorsThatLeadBackToTheirWidgetPlaceItOncePerMove) {
  EvUiWidget* self = Child(m_layer, UITYPE_WIDGET, "self", SUiRect(10, 10, 29, 19));
  self->SetSize(20, 10);
  self->AddAnchor(Anchor(UIANCHOR_LEFT, "L.self", UIANCHOR_LEFT, 5, 0), self);
  EXPECT_EQ(self->GetRect().left, 15);
  self->Offset(SUiPoint(1, 0), true, true);  // moved by 1, then once by its anchor
  EXPECT_EQ(self->GetRect(), SUiRect(21, 10, 40, 19));

  EvUiWidget* p = Child(m_layer, UITYPE_WIDGET, "p", SUiRect(0, 0, 99, 99));
  EvUiWidget* c = Child(p, UITYPE_WIDGET, "c", SUiRect(10, 10, 19, 19));
  p->SetSize(100, 100);
  p->AddAnchor(Anchor(UIANCHOR_LEFT, "L.p.c", UIANCHOR_LEFT), c);
  EXPECT_EQ(p->GetRect().left, 10);
  EXPECT_EQ(c->GetRect().left, 20);
  p->Offset(SUiPoint(0, 3), true, true);
  EXPECT_EQ(p->GetRect().top, 3);

  EvUiWidget* a = Child(m_layer, UITYPE_WIDGET, "a", SUiRect(0, 200, 9, 209));
  EvUiWidget* b = Child(m_layer, UITYPE_WIDGET, "b", SUiRect(50, 200, 59, 209));
  a->SetSize(10, 10);
  b->SetSize(10, 10);
  a->AddAnchor(Anchor(UIANCHOR_LEFT, "L.b", UIANCHOR_RIGHT, 1, 0), b);
  b->AddAnchor(Anchor(UIANCHOR_LEFT, "L.a", UIANCHOR_RIGHT, 1, 0), a);
  // b goes right of a (70), which moves a right of b (80); b is then cut.
  EXPECT_EQ(b->GetRect().left, 70);
  EXPECT_EQ(a->GetRect().left, 80);
  a->Offset(SUiPoint(1, 0), true, true);
  // a (81) moves b right of it (91), which moves a right of b (101); there
  // the ring reaches b again and stops.
  EXPECT_EQ(b->GetRect().left, 91);
  EXPECT_EQ(a->GetRect().left, 101);
  EXPECT_TRUE(HasLine("the anchors of 'L.self' lead back to it"));
}

// A widget cannot be put below itself: the tree would become a ring that
// every walk up from a widget follows for ever.
TEST_F(GeometryTest, AWidgetIsNeverAddedBelowItself) {
  EvUiWidget* p = Child(m_layer, UITYPE_WIDGET, "p", SUiRect(10, 10, 29, 19));
  EvUiWidget* c = Child(p, UITYPE_WIDGET, "c", SUiRect(10, 10, 29, 19));
  const int before = p->GetRefCount();
  EXPECT_FALSE(c->AddChild(p));
  EXPECT_FALSE(p->AddChild(p));
  EXPECT_FALSE(c->AddChild(m_layer));
  EXPECT_EQ(p->GetRefCount(), before);
  EXPECT_EQ(p->GetParent(), m_layer);
  EXPECT_EQ(p->GetFullName(), "L.p");
  EXPECT_TRUE(p->getVisible());
  EXPECT_TRUE(HasLine("'L.p' cannot become a child of 'L.p.c'"));
  // Move with such a parent only moves the widget.
  p->Move(0, 0, 19, 9, c);
  EXPECT_EQ(p->GetParent(), m_layer);
  EXPECT_EQ(p->GetRect(), SUiRect(0, 0, 19, 9));
  EXPECT_EQ(c->GetFullName(), "L.p.c");
}
