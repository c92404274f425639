// The widget's own entry points, called as the desktop calls them.
#include <gtest/gtest.h>

#include "ui_test_support.h"

using namespace ui;
using namespace uitest;

namespace {

class WidgetInputTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(StartDesktop());
    m_layer = MakeLayer("L");
    m_widget = Child(m_layer, UITYPE_WIDGET, "w", SUiRect(0, 0, 99, 99));
  }
  void TearDown() override {
    if (m_layer) m_layer->Release();
    UiTest::TearDown();
  }
  static SUiEvent Button(int type, int button) {
    SUiEvent e(type);
    e.Arg1 = static_cast<uintptr_t>(button);
    return e;
  }
  EvUiLayer* m_layer = nullptr;
  EvUiWidget* m_widget = nullptr;
};

TEST_F(WidgetInputTest, EachButtonFiresItsOwnListsAndTheMiddleOneNone) {
  Watch(m_widget->m_OnMouseLDown, "ldown");
  Watch(m_widget->m_OnMouseRUp, "rup");
  Watch(m_widget->m_OnLClick, "lclick");
  Watch(m_widget->m_OnRClick, "rclick");
  Watch(m_widget->m_OnLDClick, "ldclick");
  for (int button : {UIMB_LEFT, UIMB_RIGHT, UIMB_MIDDLE}) {
    SUiEvent down = Button(UIEVENT_MOUSEDOWN, button);
    m_widget->OnMouseDown(&down);
    SUiEvent up = Button(UIEVENT_MOUSEUP, button);
    m_widget->OnMouseUp(&up);
    SUiEvent click = Button(UIEVENT_CLICK, button);
    m_widget->OnClick(&click);
    SUiEvent dbl = Button(UIEVENT_DBLCLICK, button);
    m_widget->OnDoubleClick(&dbl);
  }
  EXPECT_EQ(m_events, (std::vector<std::string>{"ldown:L.w:4", "lclick:L.w:6", "ldclick:L.w:7", "rup:L.w:5",
                                                "rclick:L.w:6"}));
}

TEST_F(WidgetInputTest, ALeftClickOnALinkedWidgetHandsTheLinkToItsMediaFrame) {
  EvUiMediaFrame* frame = static_cast<EvUiMediaFrame*>(Child(m_layer, UITYPE_MEDIAFRAME, "M", SUiRect(200, 0, 399, 99)));
  EvUiWidget* linked = Child(frame, UITYPE_LABEL, "link", SUiRect(210, 10, 259, 29));
  UiRichLink link;
  link.kind = UiRichLink::KIND_STRING;
  link.text = "item:42";
  linked->SetHyperLink(&link);
  EXPECT_TRUE(linked->TestFlag(UIFLAG_MOUSEEVENT, false));
  Probe* p = Watch(frame->m_OnHyperLink, "link");
  std::string target;
  p->then = [&](EvUiWidget*, SUiEvent* e) { target = reinterpret_cast<UiRichLink*>(e->Arg1)->text; };
  LDown(220, 20);
  LUp(220, 20);
  EXPECT_EQ(m_events, (std::vector<std::string>{"link:L.M:37"}));
  EXPECT_EQ(target, "item:42");
  EXPECT_EQ(frame->GetLink().kind, 0);
  EXPECT_EQ(D().GetHyperLinkFrame(), nullptr);
  linked->SetHyperLink(nullptr);
  EXPECT_FALSE(linked->TestFlag(UIFLAG_MOUSEEVENT, false));
  EXPECT_EQ(linked->GetHyperLink(), nullptr);
}

TEST_F(WidgetInputTest, DragEventsReachTheWidgetAndThenTheDesktop) {
  Watch(m_widget->m_OnDragOutList, "own.out");
  Watch(D().DragOutHandlers, "desk.out");
  Watch(m_widget->m_OnDragNullList, "own.null");
  Watch(D().DragNullHandlers, "desk.null");
  SUiEvent out(UIEVENT_DRAGOUT);
  m_widget->OnDragOut(&out);
  SUiEvent null(UIEVENT_DRAGNULL);
  m_widget->OnDragNull(&null);
  EXPECT_EQ(m_events, (std::vector<std::string>{"own.out:L.w:12", "desk.out:L.w:12", "own.null:L.w:14",
                                                "desk.null:L.w:14"}));
}

TEST_F(WidgetInputTest, TheWheelGoesToTheVerticalBarWhenThereIsOne) {
  Watch(m_widget->m_OnMouseWheelList, "own");
  SUiEvent wheel(UIEVENT_MOUSEWHEEL);
  m_widget->OnMouseWheel(&wheel);
  m_widget->SetAutoScrollV(true);
  ASSERT_NE(m_widget->GetVScrollBar(), nullptr);
  Watch(m_widget->GetVScrollBar()->m_OnMouseWheelList, "bar");
  m_widget->OnMouseWheel(&wheel);
  EXPECT_EQ(m_events, (std::vector<std::string>{"own:L.w:11", "bar:L.w.$Sbv:11"}));
}

TEST_F(WidgetInputTest, EnterLeaveDrawAndKeysCarryTheirOwnTypes) {
  Watch(m_widget->m_OnMouseEnterList, "enter");
  Watch(m_widget->m_OnMouseLeaveList, "leave");
  Watch(m_widget->m_OnDrawList, "draw");
  Watch(m_widget->m_OnKeyDownList, "key");
  m_widget->OnMouseEnter();
  m_widget->OnMouseLeave();
  m_widget->OnDraw();
  SUiEvent key(UIEVENT_KEYDOWN);
  m_widget->OnKeyDown(&key);
  EXPECT_EQ(m_events,
            (std::vector<std::string>{"enter:L.w:9", "leave:L.w:10", "draw:L.w:35", "key:L.w:1"}));
}

TEST_F(WidgetInputTest, ResetKeepsHandlersAndNamesButDropsTrackedHandlersAndTabs) {
  EvUiWidget* other = Child(m_layer, UITYPE_WIDGET, "o", SUiRect(200, 200, 299, 299));
  EvUiWidget* tab = Child(m_widget, UITYPE_EDITBOX, "e", SUiRect(0, 0, 9, 9));
  EvUiAnchor a;
  a.relativeTo = "L.o";
  m_widget->SetSize(10, 10);
  m_widget->AddAnchor(a, other);
  m_widget->AddTabWidget(tab);
  Watch(m_widget->m_OnShow, "show");
  EXPECT_EQ(other->m_OnMove.GetCount(), 1);
  m_widget->Reset();
  EXPECT_EQ(other->m_OnMove.GetCount(), 0);
  EXPECT_EQ(other->m_OnOffset.GetCount(), 0);
  EXPECT_EQ(m_widget->GetTabWidgetCount(), 0);
  EXPECT_EQ(m_widget->GetAnchorCount(), 0);
  EXPECT_EQ(m_widget->m_OnShow.GetCount(), 1);
  EXPECT_EQ(m_widget->GetFullName(), "L.w");
  EXPECT_EQ(m_widget->getFlag(), UI_WIDGET_RESET_FLAGS);
  EXPECT_EQ(m_widget->GetRect(), SUiRect());
}

}  // namespace
