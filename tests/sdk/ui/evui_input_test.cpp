// Input routing driven by window messages, as the client shell hands them over.
#include <gtest/gtest.h>

#include "script/ev_script_var.h"
#include "ui_test_support.h"

using namespace ui;
using namespace uitest;

namespace {

class InputTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(StartDesktop());
    m_layer = MakeLayer("L");
    m_form = PlainForm(Child(m_layer, UITYPE_FORM, "F", SUiRect(0, 0, 199, 199)));
    m_button = Child(m_form, UITYPE_BUTTON, "B", SUiRect(10, 10, 59, 39));
    m_label = Child(m_form, UITYPE_LABEL, "T", SUiRect(100, 10, 149, 39));
    for (EvUiWidget* w : {m_button, m_label}) w->ModifyFlag(UIFLAG_MOUSEEVENT, 0);
    // A button takes the focus itself; here it stands for a widget that
    // cannot, so presses focus the form.
    m_button->ModifyFlag(0, UIFLAG_ACTIVE);
  }
  void TearDown() override {
    if (m_layer) m_layer->Release();
    UiTest::TearDown();
  }
  void WatchMouse(EvUiWidget* w, const std::string& tag) {
    Watch(w->m_OnMouseLDown, tag + ".down");
    Watch(w->m_OnMouseLUp, tag + ".up");
    Watch(w->m_OnLClick, tag + ".click");
    Watch(w->m_OnMouseRDown, tag + ".rdown");
    Watch(w->m_OnMouseRUp, tag + ".rup");
    Watch(w->m_OnRClick, tag + ".rclick");
  }
  EvUiLayer* m_layer = nullptr;
  EvUiWidget* m_form = nullptr;
  EvUiWidget* m_button = nullptr;
  EvUiWidget* m_label = nullptr;
};

TEST_F(InputTest, APressAndReleaseOnOneButtonIsDownUpAndClick) {
  WatchMouse(m_button, "b");
  EXPECT_TRUE(LDown(20, 20));
  EXPECT_EQ(D().GetCaptureWidget(), m_button);
  EXPECT_TRUE(LUp(20, 20));
  EXPECT_EQ(D().GetCaptureWidget(), nullptr);
  EXPECT_EQ(m_events, (std::vector<std::string>{"b.down:L.F.B:4", "b.up:L.F.B:5", "b.click:L.F.B:6"}));
}

TEST_F(InputTest, TheRightButtonClicksThroughItsOwnLists) {
  WatchMouse(m_button, "b");
  EXPECT_TRUE(RDown(20, 20));
  EXPECT_TRUE(RUp(20, 20));
  EXPECT_EQ(m_events, (std::vector<std::string>{"b.rdown:L.F.B:4", "b.rup:L.F.B:5", "b.rclick:L.F.B:6"}));
}

TEST_F(InputTest, ReleasingElsewhereIsNoClick) {
  WatchMouse(m_button, "b");
  WatchMouse(m_label, "t");
  LDown(20, 20);
  LUp(120, 20);
  EXPECT_EQ(m_events, (std::vector<std::string>{"b.down:L.F.B:4", "b.up:L.F.B:5"}));
}

TEST_F(InputTest, TheLayersHearAPressBeforeTheWidget) {
  Watch(m_layer->m_OnMouseLDown, "layer");
  Watch(m_button->m_OnMouseLDown, "button");
  LDown(20, 20);
  EXPECT_EQ(m_events, (std::vector<std::string>{"layer:L:4", "button:L.F.B:4"}));
  m_events.clear();
  LDown(900, 700);  // over nothing: only the layer, and not consumed
  EXPECT_EQ(m_events, (std::vector<std::string>{"layer:L:4"}));
}

TEST_F(InputTest, APressOnAWidgetThatCannotTakeTheFocusFocusesItsForm) {
  Watch(m_form->m_OnGetFocus, "focus");
  LDown(20, 20);
  EXPECT_EQ(D().GetFocusWidget(), m_form);
  EXPECT_EQ(m_events, (std::vector<std::string>{"focus:L.F:17"}));
  EXPECT_EQ(D().GetFocusHistory()->GetAt(0), m_form);
}

TEST_F(InputTest, TheFocusMovesWithLoseAndGetEventsAndTheKeyboardWidget) {
  EvUiWidget* other = PlainForm(Child(m_layer, UITYPE_FORM, "G", SUiRect(300, 0, 399, 99)));
  other->ModifyFlag(UIFLAG_KEYBOARDEVENT, 0);
  Probe* lose = Watch(m_form->m_OnLoseFocus, "lose");
  EvUiWidget* next = nullptr;
  lose->then = [&](EvUiWidget*, SUiEvent* e) { next = reinterpret_cast<EvUiWidget*>(e->Arg1); };
  Watch(other->m_OnGetFocus, "get");
  m_form->SetFocus();
  m_events.clear();
  LDown(350, 50);
  EXPECT_EQ(m_events, (std::vector<std::string>{"lose:L.F:18", "get:L.G:17"}));
  EXPECT_EQ(next, other);
  EXPECT_EQ(D().GetKeyInputWidget(), other);
}

TEST_F(InputTest, HoverEntersAndLeavesInOrder) {
  Watch(m_button->m_OnMouseEnterList, "enter");
  Watch(m_button->m_OnMouseLeaveList, "leave");
  Watch(m_label->m_OnMouseEnterList, "enter");
  EXPECT_TRUE(Move(20, 20));
  EXPECT_FALSE(Move(21, 21));  // the same widget: nothing new
  EXPECT_TRUE(Move(120, 20));
  EXPECT_EQ(m_events, (std::vector<std::string>{"enter:L.F.B:9", "leave:L.F.B:10", "enter:L.F.T:9"}));
  EXPECT_EQ(D().GetHighlightWidget(), m_label);
}

TEST_F(InputTest, TheTopSiblingAndTheLaterLayerTakeTheMouse) {
  EvUiWidget* over = Child(m_form, UITYPE_WIDGET, "O", SUiRect(30, 20, 79, 49));
  over->ModifyFlag(UIFLAG_MOUSEEVENT, 0);
  Move(35, 25);
  EXPECT_EQ(D().GetHighlightWidget(), over);
  ASSERT_TRUE(m_form->BringChildToTop(m_button->getId()));
  Move(36, 25);
  EXPECT_EQ(D().GetHighlightWidget(), m_button);
  // A layer listed before this one is searched first.
  EvUiLayer* front = static_cast<EvUiLayer*>(Make(UITYPE_LAYER, "Front"));
  ASSERT_TRUE(D().AddLayer(front, true));
  EvUiWidget* cover = Child(front, UITYPE_WIDGET, "cover", SUiRect(0, 0, 99, 99));
  cover->ModifyFlag(UIFLAG_MOUSEEVENT, 0);
  Move(37, 25);
  EXPECT_EQ(D().GetHighlightWidget(), cover);
  EvUiWidget* hit = nullptr;
  EvUiLayer* layer = nullptr;
  std::vector<EvUiLayer*> excluded{front};
  ASSERT_TRUE(D().HitTest(&hit, &layer, UIFLAG_MOUSEEVENT, &excluded, nullptr));
  EXPECT_EQ(hit, m_button);
  EXPECT_EQ(layer, m_layer);
  hit->Release();
  layer->Release();
  front->Release();
}

// Ahead of every layer come the top-render widgets and then the focused
// window: a widget of a back layer drawn on top, or the form holding the
// focus, takes the mouse from a front layer's cover.
TEST_F(InputTest, TopRenderWidgetsAndTheFocusedWindowComeBeforeTheLayers) {
  EvUiLayer* front = static_cast<EvUiLayer*>(Make(UITYPE_LAYER, "Front"));
  ASSERT_TRUE(D().AddLayer(front, true));
  EvUiWidget* cover = Child(front, UITYPE_WIDGET, "cover", SUiRect(0, 0, 299, 299));
  cover->ModifyFlag(UIFLAG_MOUSEEVENT, 0);
  EvUiWidget* tip = Child(m_layer, UITYPE_WIDGET, "tip", SUiRect(250, 250, 289, 289));
  tip->ModifyFlag(UIFLAG_MOUSEEVENT, 0);
  Move(20, 20);
  EXPECT_EQ(D().GetHighlightWidget(), cover);
  Move(260, 260);
  EXPECT_EQ(D().GetHighlightWidget(), cover);
  ASSERT_TRUE(D().AddTopRenderWidget(tip));
  Move(261, 261);
  EXPECT_EQ(D().GetHighlightWidget(), tip);
  // The focused button's window comes before the front layer too.
  D().SetFocusWidget(m_button);
  Move(21, 21);
  EXPECT_EQ(D().GetHighlightWidget(), m_button);
  Move(150, 150);
  EXPECT_EQ(D().GetHighlightWidget(), m_form);
  // With the focus gone, the window is still in the focus history, which
  // also comes before the layers.
  D().SetFocusWidget(nullptr);
  Move(151, 151);
  EXPECT_EQ(D().GetHighlightWidget(), m_form);
  D().RemoveTopRenderWidget(tip->getId());
  Move(262, 262);
  EXPECT_EQ(D().GetHighlightWidget(), cover);
  front->Release();
}

// Picking asks for the pick flag on top of the caller's flags, and while a
// modal window is up only the modal windows are searched.
TEST_F(InputTest, PickingWantsThePickFlagAndOnlyModalWindowsWhileOneIsUp) {
  auto pick = [&](uint32_t flags) {
    EvUiWidget* hit = nullptr;
    EvUiLayer* layer = nullptr;
    const bool found = D().PickWidget(&hit, &layer, flags, nullptr, nullptr);
    EvUiWidget* got = found ? hit : nullptr;
    if (hit) hit->Release();
    if (layer) layer->Release();
    return got;
  };
  Move(20, 20);
  m_button->ModifyFlag(UIFLAG_PICK, 0);
  m_form->ModifyFlag(UIFLAG_PICK, 0);
  EXPECT_EQ(pick(UIFLAG_MOUSEEVENT), m_button);
  m_button->ModifyFlag(0, UIFLAG_PICK);
  EXPECT_EQ(pick(UIFLAG_MOUSEEVENT), m_form);
  // A modal window elsewhere: nothing under the point is picked.
  EvUiWidget* modal = PlainForm(Child(m_layer, UITYPE_FORM, "M", SUiRect(500, 500, 599, 599)));
  modal->ModifyFlag(UIFLAG_PICK | UIFLAG_MOUSEEVENT, 0);
  ASSERT_TRUE(D().AddModalWidget(modal));
  EXPECT_EQ(pick(UIFLAG_MOUSEEVENT), nullptr);
  Move(550, 550);
  EXPECT_EQ(pick(UIFLAG_MOUSEEVENT), modal);
}

TEST_F(InputTest, AModalWindowSwallowsInputOverOrdinaryWidgets) {
  EvUiWidget* modal = PlainForm(Child(m_layer, UITYPE_FORM, "M", SUiRect(500, 500, 599, 599)));
  modal->HideNow();
  WatchMouse(m_button, "b");
  Watch(m_button->m_OnMouseLeaveList, "leave");
  Watch(m_layer->m_OnMouseLDown, "layer");
  Move(20, 20);
  EXPECT_EQ(D().GetHighlightWidget(), m_button);
  modal->ShowModal();
  EXPECT_TRUE(Move(21, 21));
  EXPECT_EQ(D().GetHighlightWidget(), nullptr);
  EXPECT_TRUE(LDown(21, 21));
  EXPECT_EQ(m_events, (std::vector<std::string>{"leave:L.F.B:10", "layer:L:4"}));
  EXPECT_FALSE(Move(900, 10));  // over nothing at all
  Move(550, 550);
  EXPECT_EQ(D().GetHighlightWidget(), modal);
}

TEST_F(InputTest, HitTestModalLooksAtTheModalWindowsAlone) {
  EvUiWidget* modal = PlainForm(Child(m_layer, UITYPE_FORM, "M", SUiRect(500, 500, 599, 599)));
  modal->HideNow();
  EvUiWidget* hit = nullptr;
  Move(20, 20);
  EXPECT_FALSE(D().HitTestModal(&hit, UIFLAG_PICK, nullptr));  // no modal window: no hit at all
  EXPECT_EQ(hit, nullptr);
  modal->ShowModal();
  EXPECT_FALSE(D().HitTestModal(&hit, UIFLAG_PICK, nullptr));  // over the button, outside the window
  Move(550, 550);
  ASSERT_TRUE(D().HitTestModal(&hit, UIFLAG_PICK, nullptr));
  EXPECT_EQ(hit, modal);
  hit->Release();
}

struct DoubleClickCase {
  const char* name;
  uint32_t addFlags;
  bool overButton;
  bool consumed;
  std::vector<std::string> events;
};

class DoubleClickTest : public InputTest, public ::testing::WithParamInterface<DoubleClickCase> {};

// The client shell sends two presses for a double click; the desktop's own
// entry gives the hovered widget its double click, or a press when it takes
// none.
TEST_P(DoubleClickTest, GoesToTheHoveredWidgetByItsFlags) {
  const DoubleClickCase& c = GetParam();
  m_button->ModifyFlag(c.addFlags, 0);
  Watch(m_layer->m_OnLDClick, "layer.dclick");
  Watch(m_button->m_OnLDClick, "b.dclick");
  Watch(m_button->m_OnMouseLDown, "b.down");
  Move(c.overButton ? 20 : 900, c.overButton ? 20 : 700);
  m_events.clear();
  EXPECT_EQ(D().OnMouseDoubleClick(1), c.consumed);
  EXPECT_EQ(m_events, c.events);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DoubleClickTest,
    ::testing::Values(
        DoubleClickCase{"DoubleClickFlag", UIFLAG_DBLCLICK, true, true, {"layer.dclick:L:7", "b.dclick:L.F.B:7"}},
        DoubleClickCase{"MouseEventsOnly", 0, true, true, {"layer.dclick:L:7", "b.down:L.F.B:4"}},
        DoubleClickCase{"OverNothing", UIFLAG_DBLCLICK, false, false, {"layer.dclick:L:7"}}),
    [](const ::testing::TestParamInfo<DoubleClickCase>& i) { return std::string(i.param.name); });

TEST_F(InputTest, APressThatLeavesNoFocusFocusesTheVisibleDefaultFocusWidget) {
  D().SetDefaultFocusWidget(m_label);
  const int refs = m_label->GetRefCount();
  D().SetDefaultFocusWidget(m_label);  // the same widget: no second reference
  EXPECT_EQ(m_label->GetRefCount(), refs);
  EXPECT_EQ(D().GetDefaultFocusWidget(), m_label);
  LDown(900, 700);  // over nothing
  EXPECT_EQ(D().GetFocusWidget(), m_label);
  LUp(900, 700);
  D().SetFocusWidget(nullptr);
  m_label->HideNow();
  LDown(900, 700);
  EXPECT_EQ(D().GetFocusWidget(), nullptr);
  LUp(900, 700);
  D().SetDefaultFocusWidget(nullptr);
  EXPECT_EQ(m_label->GetRefCount(), refs - 1);
}

TEST_F(InputTest, AHandlerThatClearsInputConsumedLetsTheGameSeeThePress) {
  Probe* p = Watch(m_button->m_OnMouseLDown, "b");
  p->then = [&](EvUiWidget*, SUiEvent*) { D().SetInputConsumed(false); };
  EXPECT_FALSE(LDown(20, 20));
  EXPECT_EQ(m_events.size(), 1u);
}

TEST_F(InputTest, ADragStartedByMovingDropsOnTheSecondRelease) {
  EvUiWidget* source = m_button;
  source->ModifyFlag(UIFLAG_DRAGOUT_MOVE, 0);
  m_label->ModifyFlag(UIFLAG_DRAGIN, 0);
  Watch(source->m_OnDragOutList, "out");
  Probe* in = Watch(m_label->m_OnDragInList, "in");
  Watch(D().DragInHandlers, "desk.in");
  EvUiWidget* dropped = nullptr;
  in->then = [&](EvUiWidget*, SUiEvent* e) { dropped = reinterpret_cast<EvUiWidget*>(e->Arg1); };
  LDown(20, 20);
  EXPECT_TRUE(Move(25, 60));  // off the button onto the form
  EXPECT_EQ(D().GetDragWidget(), source);
  EXPECT_TRUE(D().GetDragByMove());
  EXPECT_EQ(m_events, (std::vector<std::string>{"out:L.F.B:12"}));
  EXPECT_TRUE(Move(120, 20));  // every move counts while dragging
  LUp(120, 20);
  EXPECT_EQ(D().GetDragWidget(), source);  // not on this release
  LUp(120, 20);
  EXPECT_EQ(D().GetDragWidget(), nullptr);
  EXPECT_EQ(dropped, source);
  EXPECT_EQ(m_events, (std::vector<std::string>{"out:L.F.B:12", "in:L.F.T:13", "desk.in:L.F.T:13"}));
}

TEST_F(InputTest, ADragStartedByClickingEndsOnNothingOrIsCancelledByTheRightButton) {
  m_button->ModifyFlag(UIFLAG_DRAGOUT_CLICK, 0);
  Watch(m_button->m_OnDragNullList, "null");
  Watch(D().DragNullHandlers, "desk.null");
  LDown(20, 20);
  LUp(20, 20);
  EXPECT_EQ(D().GetDragWidget(), m_button);
  EXPECT_TRUE(LUp(900, 700));  // over nothing
  EXPECT_EQ(D().GetDragWidget(), nullptr);
  EXPECT_EQ(m_events, (std::vector<std::string>{"null:L.F.B:14", "desk.null:L.F.B:14"}));
  m_events.clear();
  LDown(20, 20);
  LUp(20, 20);
  ASSERT_EQ(D().GetDragWidget(), m_button);
  EXPECT_TRUE(RDown(120, 20));  // consumed while dragging
  EXPECT_TRUE(RUp(120, 20));
  EXPECT_EQ(D().GetDragWidget(), nullptr);
  EXPECT_EQ(m_events, (std::vector<std::string>{"desk.null:L.F.B:14"}));
}

TEST_F(InputTest, ALeftReleaseOverAWidgetThatTakesNoDropKeepsTheDrag) {
  m_button->ModifyFlag(UIFLAG_DRAGOUT_CLICK, 0);
  LDown(20, 20);
  LUp(20, 20);
  LUp(120, 20);
  EXPECT_EQ(D().GetDragWidget(), m_button);
  m_device->calls.clear();
  m_button->SetBackgroundColorValue(0xFF00FF00);
  Move(300, 400);
  D().Draw();
  // Drawn once at its place and once at the cursor, then put back.
  EXPECT_NE(std::find(m_device->calls.begin(), m_device->calls.end(), "fill (300,400,349,429) FF00FF00"),
            m_device->calls.end());
  EXPECT_EQ(m_button->GetRect(), SUiRect(10, 10, 59, 39));
}

TEST_F(InputTest, TheWheelGoesToTheNearestWidgetThatTakesIt) {
  m_form->ModifyFlag(UIFLAG_WHEEL, 0);
  Watch(m_form->m_OnMouseWheelList, "wheel");
  Probe* w = Watch(m_form->m_OnMouseWheelList, "delta");
  int delta = 0;
  w->then = [&](EvUiWidget*, SUiEvent* e) { delta = static_cast<int>(static_cast<intptr_t>(e->Arg1)); };
  Move(20, 20);
  EXPECT_TRUE(Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(20, 20)));
  EXPECT_EQ(delta, -120);
  EXPECT_EQ(m_events.front(), "wheel:L.F:11");
  Move(900, 700);
  EXPECT_FALSE(Send(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(900, 700)));
}

TEST_F(InputTest, TheWheelOverAWidgetWithAnAutomaticBarScrollsTheBar) {
  EvUiWidget* list = Child(m_layer, UITYPE_WIDGET, "list", SUiRect(300, 0, 399, 99));
  list->ModifyFlag(UIFLAG_MOUSEEVENT | UIFLAG_WHEEL, 0);
  Child(list, UITYPE_WIDGET, "item", SUiRect(300, 0, 349, 299));
  list->SetAutoScrollV(true);
  list->Refresh();
  Probe* bar = Watch(list->GetVScrollBar()->m_OnMouseWheelList, "bar");
  (void)bar;
  Move(310, 10);
  EXPECT_TRUE(Send(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(310, 10)));
  EXPECT_EQ(m_events, (std::vector<std::string>{"bar:L.list.$Sbv:11"}));
}

TEST_F(InputTest, KeysReachTheVisibleKeyInputWidget) {
  Watch(m_button->m_OnKeyDownList, "down");
  Watch(m_button->m_OnKeyUpList, "up");
  EXPECT_FALSE(Send(WM_KEYDOWN, VK_RETURN, 0));
  D().SetKeyInputWidget(m_button);
  EXPECT_TRUE(Send(WM_KEYDOWN, VK_RETURN, 0));
  EXPECT_TRUE(Send(WM_KEYUP, VK_RETURN, 0));
  EXPECT_EQ(m_events, (std::vector<std::string>{"down:L.F.B:1", "up:L.F.B:2"}));
  m_form->HideNow();
  EXPECT_FALSE(Send(WM_KEYDOWN, VK_RETURN, 0));
  D().Tick(16);
  EXPECT_EQ(D().GetKeyInputWidget(), nullptr);
}

TEST_F(InputTest, ADoubleByteCharacterArrivesAsTwoCharacterEventsInOrder) {
  D().SetKeyInputWidget(m_button);
  Probe* p = Watch(m_button->m_OnKeyCharList, "char");
  std::vector<int> seen;
  p->then = [&](EvUiWidget*, SUiEvent* e) { seen.push_back(static_cast<int>(static_cast<intptr_t>(e->Arg1))); };
  const std::string text = "啊";  // GBK B0 A1
  ASSERT_EQ(text.size(), 2u);
  EXPECT_FALSE(Send(WM_CHAR, static_cast<uint8_t>(text[0]), 0));
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(Send(WM_CHAR, static_cast<uint8_t>(text[1]), 0));
  EXPECT_EQ(seen, (std::vector<int>{static_cast<signed char>(text[0]), static_cast<signed char>(text[1])}));
  EXPECT_TRUE(Send(WM_CHAR, 'a', 0));
  EXPECT_EQ(seen.back(), 'a');
}

TEST_F(InputTest, EscapeHidesTheNearestFormThatAsksForIt) {
  EvUiForm* outer = static_cast<EvUiForm*>(m_form);
  EvUiForm* inner = static_cast<EvUiForm*>(PlainForm(Child(m_form, UITYPE_FORM, "inner", SUiRect(10, 50, 99, 99))));
  EvUiWidget* edit = Child(inner, UITYPE_EDITBOX, "E", SUiRect(10, 50, 50, 60));
  outer->m_bEscapeHide = 1;
  D().SetKeyInputWidget(edit);
  Send(WM_CHAR, 27, 0);
  EXPECT_TRUE(inner->TestFlag(UIFLAG_SHOW, false));
  EXPECT_FALSE(outer->TestFlag(UIFLAG_SHOW, false));
}

TEST_F(InputTest, TabMovesTheFocusAlongTheListWithoutWrapping) {
  EvUiWidget* e1 = Child(m_form, UITYPE_EDITBOX, "e1", SUiRect(0, 100, 9, 109));
  EvUiWidget* e2 = Child(m_form, UITYPE_EDITBOX, "e2", SUiRect(0, 110, 9, 119));
  EvUiWidget* outside = Child(m_layer, UITYPE_EDITBOX, "x", SUiRect(500, 0, 509, 9));
  m_form->AddTabWidget(e1);
  m_form->AddTabWidget(e2);
  m_form->AddTabWidget(outside);  // not below the form: ignored
  EXPECT_EQ(m_form->GetTabWidgetCount(), 2);
  D().SetKeyInputWidget(m_form);
  m_button->SetFocus();  // not in the list: the first one comes
  SUiEvent tab(UIEVENT_CHAR);
  tab.Arg1 = 9;
  m_form->OnKeyChar(&tab);
  EXPECT_EQ(D().GetFocusWidget(), e1);
  m_form->OnKeyChar(&tab);
  EXPECT_EQ(D().GetFocusWidget(), e2);
  m_form->OnKeyChar(&tab);
  EXPECT_EQ(D().GetFocusWidget(), e2);
  outside->SetFocus();
  m_form->OnKeyChar(&tab);
  EXPECT_EQ(D().GetFocusWidget(), outside);
}

TEST_F(InputTest, AMovableWindowFollowsThePressedMouseAndStaysReachable) {
  m_form->SetMovable(true);
  LDown(150, 150);
  Move(160, 170);
  EXPECT_EQ(m_form->GetRect(), SUiRect(10, 20, 209, 219));
  Move(-2000, -2000);
  // The right edge stops at 10 and the top at -5.
  EXPECT_EQ(m_form->GetRect().right, 10);
  EXPECT_EQ(m_form->GetRect().top, -5);
  LUp(-2000, -2000);
}

TEST_F(InputTest, HoveringAWidgetWithAHintShowsTheDefaultHintWithItsText) {
  m_button->ModifyFlag(UIFLAG_HINT, 0);
  m_button->SetHintText("press me");
  Watch(D().HintHandlers, "desk.hint");
  Watch(m_button->m_OnHint, "hint");
  EvUiWidget* hint = D().GetDefaultHint();
  Move(20, 20);
  EXPECT_EQ(D().GetHintOwner(), m_button);
  EXPECT_TRUE(hint->TestFlag(UIFLAG_SHOW, false));
  EXPECT_EQ(hint->getText(), "press me");
  EXPECT_EQ(m_events, (std::vector<std::string>{"desk.hint:L.F.B:33", "hint:L.F.B:33"}));
  Move(900, 700);
  EXPECT_EQ(D().GetHintOwner(), nullptr);
  EXPECT_FALSE(hint->TestFlag(UIFLAG_SHOW, false));
}

TEST_F(InputTest, ChangingTheHintTextHidesTheVisibleHintButTheSameTextDoesNot) {
  m_button->ModifyFlag(UIFLAG_HINT, 0);
  m_button->SetHintText("one");
  Move(20, 20);
  ASSERT_EQ(D().GetHintOwner(), m_button);
  m_button->SetHintText("one");
  EXPECT_EQ(D().GetHintOwner(), m_button);
  m_button->SetHintText("two");
  EXPECT_EQ(D().GetHintOwner(), nullptr);
  EXPECT_FALSE(D().GetDefaultHint()->TestFlag(UIFLAG_SHOW, false));
  m_button->RefreshHint(m_button);
  EXPECT_EQ(D().GetDefaultHint()->getText(), "two");
}

// The panels build their hints in their hint handlers: a handler that gives
// the owner its text (plain or rich) while the hint is being shown keeps the
// owner, so the hint goes when the pointer moves on to a widget without one;
// a changed text outside the showing still hides it.
TEST_F(InputTest, AHintFilledByItsOwnHandlerGoesWhenThePointerMovesToAWidgetWithoutAHint) {
  m_button->ModifyFlag(UIFLAG_HINT, 0);
  int filled = 0;
  bool rich = false;
  Watch(m_button->m_OnHint, "hint")->then = [&filled, &rich](EvUiWidget* sender, SUiEvent*) {
    const std::string text = "built " + std::to_string(++filled);
    if (!rich) {
      sender->SetHintText(text.c_str());
      return;
    }
    SUiRichTextItem item;
    item.kind = SUiRichTextItem::TEXT;
    item.text = text;
    SUiRichTextLine line;
    line.items.push_back(item);
    EvUiRichText hint;
    hint.AddLine(line);
    sender->SetHintRichText(hint);
  };
  for (bool richText : {false, true}) {
    SCOPED_TRACE(richText ? "rich" : "plain");
    rich = richText;
    filled = 0;
    Move(20, 20);
    EXPECT_EQ(filled, 1);
    EXPECT_EQ(D().GetHintOwner(), m_button);
    EXPECT_TRUE(D().GetDefaultHint()->TestFlag(UIFLAG_SHOW, false));
    // Still on the button: the hint stands and is not built again.
    Move(21, 21);
    EXPECT_EQ(filled, 1);
    EXPECT_EQ(D().GetHintOwner(), m_button);
    // The label beside it has no hint: the button's goes.
    Move(120, 20);
    EXPECT_EQ(D().GetHintOwner(), nullptr);
    EXPECT_FALSE(D().GetDefaultHint()->TestFlag(UIFLAG_SHOW, false));
    m_button->SetHintText("");
    m_button->SetHintRichText(EvUiRichText());
    Move(900, 700);
  }
  // A text changed outside the showing hides the shown hint as before.
  rich = false;
  Move(20, 20);
  ASSERT_EQ(D().GetHintOwner(), m_button);
  m_button->SetHintText("changed");
  EXPECT_EQ(D().GetHintOwner(), nullptr);
  EXPECT_FALSE(D().GetDefaultHint()->TestFlag(UIFLAG_SHOW, false));
}

// A window closed under the pointer takes the hint of its widget with it,
// before the pointer moves again; another window's closing leaves it.
TEST_F(InputTest, AHintGoesWhenTheWindowOfItsOwnerIsHidden) {
  EvUiWidget* other = PlainForm(Child(m_layer, UITYPE_FORM, "G", SUiRect(300, 300, 399, 399)));
  m_button->ModifyFlag(UIFLAG_HINT, 0);
  m_button->SetHintText("press me");
  Move(20, 20);
  ASSERT_EQ(D().GetHintOwner(), m_button);
  other->Hide();
  EXPECT_EQ(D().GetHintOwner(), m_button);
  EXPECT_TRUE(D().GetDefaultHint()->TestFlag(UIFLAG_SHOW, false));
  m_form->Hide();
  EXPECT_EQ(D().GetHintOwner(), nullptr);
  EXPECT_FALSE(D().GetDefaultHint()->TestFlag(UIFLAG_SHOW, false));
  // The pointer has not moved, so the button is still the highlight; a
  // panel refreshing its hint then does not show it over the world again.
  ASSERT_EQ(D().GetHighlightWidget(), m_button);
  m_button->RefreshHint(m_button);
  EXPECT_EQ(D().GetHintOwner(), nullptr);
  EXPECT_FALSE(D().GetDefaultHint()->TestFlag(UIFLAG_SHOW, false));
  m_form->Show();
  m_button->RefreshHint(m_button);
  EXPECT_EQ(D().GetHintOwner(), m_button);
  EXPECT_TRUE(D().GetDefaultHint()->TestFlag(UIFLAG_SHOW, false));
}

// A widget's own hint form (not the default) is fitted and placed, but its
// own handlers fill and show it; a widget without the hint flag made the
// owner hides the form instead.
TEST_F(InputTest, AnOwnHintFormIsFittedAndPlacedButNotFilledNorShown) {
  EvUiWidget* own = Child(m_layer, UITYPE_WIDGET, "own", SUiRect(0, 0, 99, 39));
  own->Hide();
  m_button->SetHintForm(own);
  m_button->ModifyFlag(UIFLAG_HINT, 0);
  m_button->SetHintText("for the default only");
  Watch(D().HintHandlers, "desk.hint");
  Watch(m_button->m_OnHint, "hint");
  Move(20, 20);
  ASSERT_EQ(D().GetHintOwner(), m_button);
  EXPECT_EQ(m_events, (std::vector<std::string>{"desk.hint:L.F.B:33", "hint:L.F.B:33"}));
  EXPECT_FALSE(own->TestFlag(UIFLAG_SHOW, false));
  EXPECT_EQ(own->getText(), "for the default only");  // given by the setter, not by the showing
  EXPECT_FALSE(D().GetDefaultHint()->TestFlag(UIFLAG_SHOW, false));
  // Fitted to its text (20 bytes of 8 pixels: 160 + 7; one line of 12 + 2,
  // + 1), then placed above the button at (10, 10): no room, so at the top.
  EXPECT_EQ(own->GetRect(), SUiRect(10, 0, 10 + 167, 15));
  // Without the flag: the form is hidden when the widget becomes the owner.
  Move(900, 700);
  own->Show();
  m_button->ModifyFlag(0, UIFLAG_HINT);
  m_events.clear();
  D().SetHintWidget(m_button);
  EXPECT_FALSE(own->TestFlag(UIFLAG_SHOW, false));
  EXPECT_TRUE(m_events.empty());
  D().SetHintWidget(nullptr);
  m_button->SetHintForm(nullptr);
}

TEST_F(InputTest, APressOutsideThePopupMenuHidesIt) {
  Move(700, 500);
  D().PopupAtCursor();
  EvUiWidget* menu = D().GetPopupMenu();
  EXPECT_TRUE(menu->getVisible());
  EXPECT_EQ(D().GetFocusWidget(), menu);
  LDown(20, 20);
  EXPECT_FALSE(menu->getVisible());
}

TEST_F(InputTest, AClickSoundPlaysForAWidgetWithASound) {
  m_button->SetSound("click.wav");
  LDown(20, 20);
  EXPECT_EQ(m_played, (std::vector<std::string>{"click.wav"}));
}

TEST_F(InputTest, AClickHandlerThatDestroysItsOwnWidgetLeavesNothingDangling) {
  const int32_t id = m_button->getId();
  Probe* p = Watch(m_button->m_OnLClick, "click");
  p->then = [&](EvUiWidget* sender, SUiEvent*) { m_form->RemoveChild(sender->getId(), false); };
  Watch(m_button->m_OnMouseLUp, "up");
  LDown(20, 20);
  LUp(20, 20);
  EXPECT_EQ(m_events, (std::vector<std::string>{"up:L.F.B:5", "click:L.F.B:6"}));
  EXPECT_EQ(m_form->GetChildren()->IndexOfId(id), -1);
  // Still the hovered widget: alive through the desktop's reference only.
  EXPECT_TRUE(D().GetWidgetFactory()->FindWidget(id, nullptr));
  Move(900, 700);
  D().CollectGarbage();
  EXPECT_FALSE(D().GetWidgetFactory()->FindWidget(id, nullptr));
}

TEST_F(InputTest, ForgettingAWindowReleasesEveryStateThatPointsIntoIt) {
  m_button->ModifyFlag(UIFLAG_DRAGOUT_CLICK, 0);
  Watch(m_form->m_OnLoseFocus, "lose");
  LDown(20, 20);
  LUp(20, 20);
  LDown(20, 20);
  ASSERT_EQ(D().GetCaptureWidget(), m_button);
  ASSERT_EQ(D().GetDragWidget(), m_button);
  ASSERT_EQ(D().GetFocusWidget(), m_form);
  const int32_t formId = m_form->getId();
  EXPECT_TRUE(D().ForgetWidget(formId));
  m_form = nullptr;
  EXPECT_EQ(D().GetCaptureWidget(), nullptr);
  EXPECT_EQ(D().GetHighlightWidget(), nullptr);
  EXPECT_EQ(D().GetDragWidget(), nullptr);
  EXPECT_EQ(D().GetFocusWidget(), nullptr);
  EXPECT_EQ(D().GetFocusHistory()->GetCount(), 0);
  EXPECT_EQ(m_events, (std::vector<std::string>{"lose:L.F:18"}));
  EXPECT_FALSE(D().GetWidgetFactory()->FindWidget(formId, nullptr));
  EXPECT_FALSE(D().ForgetWidget(formId));
  LUp(20, 20);
}

// ---- game events ---------------------------------------------------------------------------

TEST_F(InputTest, AGameEventReachesOnlyItsSubscribersWithAtMostTenArguments) {
  EvUiWidget* deep = Child(m_button, UITYPE_WIDGET, "deep", SUiRect(10, 10, 20, 20));
  deep->RegisterEvent("HP_CHANGED");
  m_label->RegisterEvent("MP_CHANGED");
  EXPECT_TRUE(m_form->HasGameEventBelow());
  EXPECT_TRUE(m_button->HasGameEventBelow());
  Probe* p = Watch(deep->m_OnGameEvent, "game");
  Watch(m_label->m_OnGameEvent, "other");
  int count = -1;
  std::string name;
  double first = 0;
  p->then = [&](EvUiWidget*, SUiEvent* e) {
    name = reinterpret_cast<const char*>(e->Arg1);
    count = static_cast<int>(e->Arg2);
    if (count > 0) first = reinterpret_cast<EvScriptVar**>(e->Arg3)[0]->GetNumber();
  };
  std::vector<EvScriptVar> values;
  for (int i = 0; i < 12; ++i) values.emplace_back(static_cast<double>(i + 7));
  EXPECT_TRUE(D().FireGameEvent("HP_CHANGED", &values[0], &values[1], &values[2], &values[3], &values[4], &values[5],
                                &values[6], &values[7], &values[8], &values[9], &values[10], &values[11],
                                static_cast<EvScriptVar*>(nullptr)));
  EXPECT_EQ(m_events, (std::vector<std::string>{"game:L.F.B.deep:45"}));
  EXPECT_EQ(name, "HP_CHANGED");
  EXPECT_EQ(count, 10);
  EXPECT_EQ(first, 7.0);
  D().FireGameEvent("HP_CHANGED", static_cast<EvScriptVar*>(nullptr));
  EXPECT_EQ(count, 0);
}

TEST_F(InputTest, AGameEventHandlerMayCloseAnotherSubscriber) {
  EvUiWidget* a = Child(m_form, UITYPE_WIDGET, "a", SUiRect(0, 0, 1, 1));
  EvUiWidget* b = Child(m_form, UITYPE_WIDGET, "b", SUiRect(0, 0, 1, 1));
  a->RegisterEvent("BAG");
  b->RegisterEvent("BAG");
  const int32_t bId = b->getId();
  Probe* p = Watch(a->m_OnGameEvent, "a");
  p->then = [&](EvUiWidget*, SUiEvent*) { m_form->RemoveChild(bId, false); };
  Watch(b->m_OnGameEvent, "b");
  D().FireGameEvent("BAG", static_cast<EvScriptVar*>(nullptr));
  EXPECT_EQ(m_events, (std::vector<std::string>{"a:L.F.a:45", "b:b:45"}));
  // Held by the fan-out when it was removed, it waits for the next collection.
  EXPECT_EQ(D().GetGarbages()->IndexOfId(bId), 0);
  D().CollectGarbage();
  EXPECT_FALSE(D().GetWidgetFactory()->FindWidget(bId, nullptr));
}

TEST_F(InputTest, MoreThanTwoHundredSubscribersAreWarnedAbout) {
  for (int i = 0; i < 201; ++i) Child(m_layer, UITYPE_WIDGET, "", SUiRect(0, 0, 1, 1))->RegisterEvent("X");
  m_lines.clear();
  D().FireGameEvent("X", static_cast<EvScriptVar*>(nullptr));
  EXPECT_TRUE(HasLine("PickGameEventWidget: count>200\n"));
}

}  // namespace

namespace {

// Each handler list in which a panel may close its own widget for good: the
// widget leaves the tree and its creator's reference goes, while the event
// that reached it is still being routed.
struct SelfDestroyCase {
  const char* name;
  EvUiEventHandlers EvUiWidget::*list;
  std::function<void(InputTest*)> drive;
};

class HandlerDestroysItsWidget : public InputTest, public ::testing::WithParamInterface<SelfDestroyCase> {
 public:
  bool LDownAt(int x, int y) { return LDown(x, y); }
  bool LUpAt(int x, int y) { return LUp(x, y); }
  bool MoveTo(int x, int y) { return Move(x, y); }
  bool Key(UINT m, WPARAM w) { return Send(m, w, 0); }
  EvUiWidget* Target() { return m_button; }
};

TEST_P(HandlerDestroysItsWidget, LeavesNoDanglingState) {
  const SelfDestroyCase& c = GetParam();
  EvUiWidget* target = m_button;
  const int32_t id = target->getId();
  target->ModifyFlag(UIFLAG_DRAGOUT_CLICK | UIFLAG_DRAGIN | UIFLAG_ACTIVE | UIFLAG_KEYBOARDEVENT | UIFLAG_HINT, 0);
  target->RegisterEvent("E");
  EvUiWidget* form = m_form;
  int calls = 0;
  Probe* p = Watch(target->*(c.list), "h");
  p->then = [&](EvUiWidget* sender, SUiEvent*) {
    if (calls++ == 0) form->RemoveChild(sender->getId(), false);
  };
  c.drive(this);
  EXPECT_EQ(calls, 1) << c.name;
  EXPECT_EQ(form->GetChildren()->IndexOfId(id), -1);
  // Whatever still holds it lets go; then it is gone.
  Move(900, 700);
  LDown(900, 700);
  LUp(900, 700);
  RUp(900, 700);
  D().SetKeyInputWidget(nullptr);
  D().SetFocusWidget(nullptr);
  D().ForgetWidget(id);
  D().CollectGarbage();
  EXPECT_FALSE(D().GetWidgetFactory()->FindWidget(id, nullptr)) << c.name;
}

using T = HandlerDestroysItsWidget;
INSTANTIATE_TEST_SUITE_P(
    Lists, HandlerDestroysItsWidget,
    ::testing::Values(
        SelfDestroyCase{"MouseEnter", &EvUiWidget::m_OnMouseEnterList,
                        [](InputTest* t) { static_cast<T*>(t)->MoveTo(20, 20); }},
        SelfDestroyCase{"MouseDown", &EvUiWidget::m_OnMouseLDown,
                        [](InputTest* t) { static_cast<T*>(t)->LDownAt(20, 20); }},
        SelfDestroyCase{"MouseUp", &EvUiWidget::m_OnMouseLUp,
                        [](InputTest* t) {
                          static_cast<T*>(t)->LDownAt(20, 20);
                          static_cast<T*>(t)->LUpAt(20, 20);
                        }},
        SelfDestroyCase{"GetFocus", &EvUiWidget::m_OnGetFocus,
                        [](InputTest* t) { static_cast<T*>(t)->LDownAt(20, 20); }},
        SelfDestroyCase{"LoseFocus", &EvUiWidget::m_OnLoseFocus,
                        [](InputTest* t) {
                          static_cast<T*>(t)->LDownAt(20, 20);
                          static_cast<T*>(t)->LDownAt(120, 20);
                        }},
        SelfDestroyCase{"DragOut", &EvUiWidget::m_OnDragOutList,
                        [](InputTest* t) {
                          static_cast<T*>(t)->LDownAt(20, 20);
                          static_cast<T*>(t)->LUpAt(20, 20);
                        }},
        SelfDestroyCase{"DragNull", &EvUiWidget::m_OnDragNullList,
                        [](InputTest* t) {
                          static_cast<T*>(t)->LDownAt(20, 20);
                          static_cast<T*>(t)->LUpAt(20, 20);
                          static_cast<T*>(t)->LUpAt(900, 700);
                        }},
        SelfDestroyCase{"Hint", &EvUiWidget::m_OnHint, [](InputTest* t) { static_cast<T*>(t)->MoveTo(20, 20); }},
        SelfDestroyCase{"KeyChar", &EvUiWidget::m_OnKeyCharList,
                        [](InputTest* t) {
                          EvUiGetDesktop().SetKeyInputWidget(static_cast<T*>(t)->Target());
                          static_cast<T*>(t)->Key(WM_CHAR, 27);
                        }},
        SelfDestroyCase{"GameEvent", &EvUiWidget::m_OnGameEvent,
                        [](InputTest*) { EvUiGetDesktop().FireGameEvent("E", static_cast<EvScriptVar*>(nullptr)); }}),
    [](const ::testing::TestParamInfo<SelfDestroyCase>& i) { return std::string(i.param.name); });

}  // namespace
