#include <gtest/gtest.h>

#include "ui_layout_support.h"
#include "ui_test_support.h"

using namespace ui;
using namespace uitest;

namespace {

using A = EvUiWidgetTestAccess;

class TreeTest : public UiTest {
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
  EvUiLayer* m_layer = nullptr;
};

TEST_F(TreeTest, AnUnnamedWidgetIsCalledByItsIdUntilNamed) {
  EvUiWidget* w = Make(UITYPE_WIDGET, "");
  EXPECT_EQ(w->GetFullName(), std::to_string(w->getId()));
  w->SetName("panel", "");
  EXPECT_EQ(w->GetFullName(), "panel");
  EXPECT_EQ(w->getShortName(), "panel");
  w->Release();
}

TEST_F(TreeTest, NamesFollowTheParentThroughAddRemoveAndRename) {
  EvUiWidget* a = Child(m_layer, UITYPE_FORM, "A", SUiRect(0, 0, 99, 99));
  EvUiWidget* c = Make(UITYPE_BUTTON, "C");
  ASSERT_TRUE(a->AddChild(c));
  EXPECT_EQ(c->GetFullName(), "L.A.C");
  EXPECT_EQ(c->GetParent(), a);
  a->SetName("B", "");
  EXPECT_EQ(a->GetFullName(), "L.B");
  EXPECT_EQ(c->GetFullName(), "L.B.C");
  ASSERT_TRUE(a->RemoveChild(c->getId(), false));
  EXPECT_EQ(c->GetFullName(), "C");
  EXPECT_EQ(c->GetParent(), nullptr);
  c->Release();
}

TEST_F(TreeTest, RenamingReplacesTheFirstOccurrenceInADescendant) {
  // The layer's name holds the text "A" too, so the descendant's first "A" is the layer's.
  EvUiLayer* layer = MakeLayer("LA");
  EvUiWidget* a = Child(layer, UITYPE_WIDGET, "A", SUiRect(0, 0, 9, 9));
  EvUiWidget* c = Child(a, UITYPE_WIDGET, "C", SUiRect(0, 0, 9, 9));
  EXPECT_EQ(c->GetFullName(), "LA.A.C");
  a->SetName("B", "");
  EXPECT_EQ(a->GetFullName(), "LA.B");
  EXPECT_EQ(c->GetFullName(), "LB.A.C");
  layer->Release();
}

struct ShortNameCase {
  const char* full;
  const char* shortName;
};

TEST_F(TreeTest, TheShortNameIsTheTextAfterTheLastDot) {
  const ShortNameCase cases[] = {{"a.b.c", "c"}, {"abc", "abc"}, {"a.", ""}, {".x", "x"}};
  for (const ShortNameCase& c : cases) {
    EvUiWidget* w = Make(UITYPE_WIDGET, "");
    w->SetName(c.full, w->GetFullName());
    EXPECT_EQ(w->GetFullName(), c.full);
    EXPECT_EQ(w->getShortName(), c.shortName) << c.full;
    w->Release();
  }
}

TEST_F(TreeTest, AddingTheSameChildTwiceFailsAndChangesNothing) {
  EvUiWidget* p = Child(m_layer, UITYPE_WIDGET, "P", SUiRect(0, 0, 9, 9));
  EvUiWidget* c = Child(p, UITYPE_WIDGET, "C", SUiRect(0, 0, 9, 9));
  EXPECT_FALSE(p->AddChild(c));
  EXPECT_FALSE(p->AddChild(nullptr));
  EXPECT_EQ(p->GetChildren()->GetCount(), 1);
  EXPECT_EQ(c->GetFullName(), "L.P.C");
}

TEST_F(TreeTest, AddChildrenAddsEveryEntryAndTellsWhetherAllWent) {
  EvUiWidget* p = Child(m_layer, UITYPE_WIDGET, "P", SUiRect(0, 0, 99, 99));
  EvUiWidget* held = Child(p, UITYPE_WIDGET, "H", SUiRect(0, 0, 9, 9));
  EvUiWidgetContainer* batch = UiNewContainer();
  EvUiWidget* a = Make(UITYPE_WIDGET, "A");
  EvUiWidget* b = Make(UITYPE_BUTTON, "B");
  ASSERT_TRUE(batch->AddWidget(a));
  ASSERT_TRUE(batch->AddWidget(b));
  EXPECT_TRUE(p->AddChildren(batch));
  EXPECT_EQ(a->GetFullName(), "L.P.A");
  EXPECT_EQ(b->GetFullName(), "L.P.B");
  EXPECT_EQ(p->GetChildren()->GetCount(), 3);
  // One entry already a child: the others still go, the answer is false.
  EvUiWidget* c = Make(UITYPE_WIDGET, "C");
  ASSERT_TRUE(batch->AddWidget(held));
  ASSERT_TRUE(batch->AddWidget(c));
  EXPECT_FALSE(p->AddChildren(batch));
  EXPECT_EQ(c->GetFullName(), "L.P.C");
  EXPECT_EQ(p->GetChildren()->GetCount(), 4);
  EXPECT_FALSE(p->AddChildren(nullptr));
  for (EvUiWidget* w : {a, b, c}) w->Release();
  batch->Release();
}

TEST_F(TreeTest, ARemovedChildThatIsStillHeldWaitsInTheGarbageUntilCollected) {
  EvUiWidget* p = Child(m_layer, UITYPE_WIDGET, "P", SUiRect(0, 0, 9, 9));
  EvUiWidget* c = Child(p, UITYPE_WIDGET, "C", SUiRect(0, 0, 9, 9));
  D().Tick(16);  // a collection now; the next one is due 2000 ms later
  c->AddRef();  // a panel keeps it
  const int32_t id = c->getId();
  ASSERT_TRUE(p->RemoveChild(id, false));
  EXPECT_EQ(D().GetGarbages()->IndexOfId(id), 0);
  EXPECT_EQ(c->GetRefCount(), 2);
  D().CollectGarbage();
  EXPECT_TRUE(D().GetWidgetFactory()->FindWidget(id, nullptr));  // still held
  c->Release();
  // The next collection is at most 2000 ms later.
  FakeNow() += 1000;
  D().Tick(16);
  EXPECT_TRUE(D().GetWidgetFactory()->FindWidget(id, nullptr));
  FakeNow() += 1001;
  D().Tick(16);
  EXPECT_FALSE(D().GetWidgetFactory()->FindWidget(id, nullptr));
  EXPECT_EQ(D().GetGarbages()->GetCount(), 0);
}

TEST_F(TreeTest, AChildNobodyElseHoldsDiesWhenRemoved) {
  EvUiWidget* p = Child(m_layer, UITYPE_WIDGET, "P", SUiRect(0, 0, 9, 9));
  const int32_t id = Child(p, UITYPE_WIDGET, "C", SUiRect(0, 0, 9, 9))->getId();
  ASSERT_TRUE(p->RemoveChild(id, false));
  EXPECT_EQ(D().GetGarbages()->GetCount(), 0);
  EXPECT_FALSE(D().GetWidgetFactory()->FindWidget(id, nullptr));
}

TEST_F(TreeTest, DestroyingAParentDetachesTheChildrenItsPanelStillHolds) {
  EvUiWidget* p = Make(UITYPE_WIDGET, "P");
  EvUiWidget* c = Make(UITYPE_WIDGET, "C");
  p->AddChild(c);
  EXPECT_EQ(c->GetFullName(), "P.C");
  p->Release();  // the last reference of P
  EXPECT_EQ(c->GetParent(), nullptr);
  EXPECT_EQ(c->GetFullName(), "C");
  c->Release();
}

TEST_F(TreeTest, RemoveAllChildrenKeepsTheAutomaticBarsAndTheListedWidgets) {
  EvUiWidget* p = Child(m_layer, UITYPE_WIDGET, "P", SUiRect(0, 0, 99, 99));
  p->SetAutoScrollV(true);
  p->SetAutoScrollH(true);
  ASSERT_NE(p->GetVScrollBar(), nullptr);
  ASSERT_NE(p->GetHScrollBar(), nullptr);
  EvUiWidget* keep = Child(p, UITYPE_WIDGET, "keep", SUiRect(0, 0, 9, 9));
  Child(p, UITYPE_WIDGET, "x", SUiRect(0, 0, 9, 9));
  Child(p, UITYPE_WIDGET, "y", SUiRect(0, 0, 9, 9));
  EvUiWidgetContainer* list = UiNewContainer();
  list->AddWidget(keep);
  p->RemoveAllChildren(list);
  list->Release();
  std::vector<std::string> names;
  for (EvUiWidget* w : *p->GetChildren()) names.push_back(w->getShortName());
  EXPECT_EQ(names, (std::vector<std::string>{"$Sbv", "$Sbh", "keep"}));
}

TEST_F(TreeTest, ASubWidgetCannotBeRemoved) {
  class WithSub : public EvUiWidget {
   public:
    bool IsSubWidgetId(int32_t id) const override { return id == sub; }
    int32_t sub = 0;
  };
  WithSub* w = new WithSub();
  w->AddRef();
  ASSERT_TRUE(w->Create(D().GetWidgetFactory()->NewId()));
  EvUiWidget* s = Make(UITYPE_BUTTON, "$Btn");
  w->AddChild(s);
  w->sub = s->getId();
  EXPECT_FALSE(w->RemoveChild(s->getId(), false));
  EXPECT_EQ(w->GetChildren()->GetCount(), 1);
  s->Release();
  w->Release();
}

// A plain widget's own reset values, whatever was set before.
TEST_F(TreeTest, AResetPlainWidgetTakesTheBaseDefaults) {
  EvUiWidget* w = Make(UITYPE_WIDGET, "plain");
  w->SetTextColorValue(0xFF010203);
  w->SetTextAlign(0x00020002);
  w->SetAlpha(0.25f);
  w->SetScale(2, 2, 2);
  w->SetParam1(5);
  w->SetBorder(0xFF00FF00, 4);
  w->SetMovable(true);
  w->SetDepth(true, 0.5f);
  w->SetFadeOutTime(3.0f);
  w->Reset();
  EXPECT_EQ(w->GetType(), 2);
  EXPECT_EQ(w->getFlag(), 0x4081u);
  EXPECT_EQ(w->GetTextColor(), 0xFFEAEAEAu);
  EXPECT_EQ(w->GetTextAlign(), 0x00010001u);
  EXPECT_EQ(w->GetRect(), SUiRect(0, 0, -1, -1));
  EXPECT_FLOAT_EQ(w->GetAlpha(), 1.0f);
  EXPECT_FLOAT_EQ(w->GetTransparency(), 1.0f);
  EXPECT_FLOAT_EQ(w->GetScale(1), 1.0f);
  EXPECT_EQ(w->getParam1(), 0u);
  EXPECT_EQ(w->GetBorderColor(), 0u);
  EXPECT_EQ(w->GetBorderSize(), 0);
  EXPECT_FALSE(w->GetMovable());
  EXPECT_FALSE(w->GetDepthMode());
  EXPECT_FLOAT_EQ(EvUiWidgetTestAccess::FadeOut(w), -1.0f);
  EXPECT_FLOAT_EQ(EvUiWidgetTestAccess::FadeIn(w), -1.0f);
  EXPECT_EQ(w->GetFullName(), "plain");  // kept
  w->Release();
}

// A copy takes the look and the layout values, images with a reference
// each, and leaves identity, movability, alpha, scale and parameters.
TEST_F(TreeTest, CopyFromTakesTheLookAndLayoutAndLeavesIdentityAndState) {
  EvUiWidget* source = Make(UITYPE_LABEL, "src");
  EvUiWidget* copy = Make(UITYPE_LABEL, "dst");
  EvUiWidget* hint = Make(UITYPE_FORM, "hint");
  IUiImage* bg = m_images->CreateImage("bg.tga");
  IUiImage* border = m_images->CreateImage("border.tga");
  IUiImage* fore = m_images->CreateImage("fore.tga");
  IUiImage* light = m_images->CreateImage("light.tga");
  IUiImage* flicker = m_images->CreateImage("flicker.tga");
  ASSERT_TRUE(bg && border && fore && light && flicker);
  auto* barV = static_cast<EvUiScrollBarV*>(Make(UITYPE_SCROLLBARV, "sbv"));
  auto* barH = static_cast<EvUiScrollBarH*>(Make(UITYPE_SCROLLBARH, "sbh"));
  source->SetHintForm(hint);
  source->ModifyFlag(0x20, 0);
  source->SetCaption("cap");
  source->SetTextString("text");
  source->SetTextAlign(0x00020000);
  source->SetTextColorValue(0xFF112233);
  source->SetFontName("face");
  source->SetTextSize(17);
  source->SetHighlightColor(0xFF445566);
  source->SetBackgroundImageObject(bg);
  source->SetBorderImage(border);
  source->SetBorderMargins(1, 2, 3, 4);
  source->SetForegroundImageObject(fore);
  source->SetHighlightImage(light);
  A::SetShadow(source, SUiPoint(2, 3), 0xFF0A0B0Cu);
  A::SetScrollBars(source, barV, barH);
  source->SetScrollWithParent(false);
  source->SetClipChildren(false);
  A::SetClipText(source, false);
  source->SetBackgroundColorValue(0xFF778899);
  source->SetRect(SUiRect(5, 6, 55, 36), true, false, false);
  source->SetHintText("tip");
  source->SetBorder(0xFF010203, 3);
  source->SetSound("s.wav");
  source->SetDepth(true, 0.25f);
  source->SetSize(40, 20);
  // Not copied:
  source->SetMovable(true);
  source->SetAlpha(0.5f);
  source->SetScale(2, 3, 4);
  source->SetParam1(9);
  source->SetFlicker(true, flicker, 0.5, 100);
  source->SetCooldown(0.5);
  source->AddAnchor(EvUiAnchor(), nullptr);
  ASSERT_EQ(A::Anchors(source).size(), 1u);
  const int bgRefs = bg->GetRefCount(), borderRefs = border->GetRefCount(), foreRefs = fore->GetRefCount();
  const int lightRefs = light->GetRefCount(), barVRefs = barV->GetRefCount(), barHRefs = barH->GetRefCount();
  ASSERT_TRUE(copy->CopyFrom(source));
  EXPECT_EQ(copy->GetHintForm(), hint);
  EXPECT_EQ(copy->getFlag(), source->getFlag());
  EXPECT_EQ(copy->GetCaption(), "cap");
  EXPECT_EQ(copy->getText(), "text");
  EXPECT_EQ(copy->GetTextAlign(), 0x00020000u);
  EXPECT_EQ(copy->GetTextColor(), 0xFF112233u);
  EXPECT_EQ(copy->GetFontName(), "face");
  EXPECT_EQ(copy->getTextSize(), 17);
  EXPECT_EQ(copy->GetHighlightColor(), 0xFF445566u);
  EXPECT_EQ(copy->GetBackgroundImage(), bg);
  EXPECT_EQ(bg->GetRefCount(), bgRefs + 1);
  EXPECT_EQ(A::BorderImage(copy), border);
  EXPECT_EQ(border->GetRefCount(), borderRefs + 1);
  EXPECT_EQ(A::Foreground(copy), fore);
  EXPECT_EQ(fore->GetRefCount(), foreRefs + 1);
  EXPECT_EQ(A::Highlight(copy), light);
  EXPECT_EQ(light->GetRefCount(), lightRefs + 1);
  const int16_t* margins = A::BorderMargins(copy);
  EXPECT_EQ((std::vector<int16_t>{margins[0], margins[1], margins[2], margins[3]}),
            (std::vector<int16_t>{1, 2, 3, 4}));
  EXPECT_EQ(A::ShadowOffset(copy), SUiPoint(2, 3));
  EXPECT_EQ(A::ShadowColour(copy), 0xFF0A0B0Cu);
  EXPECT_EQ(copy->GetVScrollBar(), barV);
  EXPECT_EQ(copy->GetHScrollBar(), barH);
  EXPECT_EQ(barV->GetRefCount(), barVRefs + 1);
  EXPECT_EQ(barH->GetRefCount(), barHRefs + 1);
  EXPECT_FALSE(copy->GetScrollWithParent());
  EXPECT_FALSE(A::ClipChildren(copy));
  EXPECT_FALSE(A::ClipText(copy));
  // Not copied: anchors, flicker and cooldown.
  EXPECT_TRUE(A::Anchors(copy).empty());
  EXPECT_EQ(A::FlickerImage(copy), nullptr);
  EXPECT_FALSE(A::FlickerShown(copy));
  EXPECT_EQ(copy->GetCooldown(), 0.0);
  EXPECT_EQ(copy->GetBackgroundColor(), 0xFF778899u);
  EXPECT_EQ(copy->GetRect(), source->GetRect());
  EXPECT_EQ(copy->GetRememberedRect(), source->GetRememberedRect());
  EXPECT_EQ(copy->GetHintText(), "tip");
  EXPECT_EQ(copy->GetBorderColor(), 0xFF010203u);
  EXPECT_EQ(copy->GetBorderSize(), 3);
  EXPECT_EQ(copy->GetSound(), "s.wav");
  EXPECT_TRUE(copy->GetDepthMode());
  EXPECT_FLOAT_EQ(copy->GetDepthValue(), 0.25f);
  EXPECT_EQ(copy->GetSizeWidth(), 40);
  EXPECT_FALSE(copy->GetMovable());
  EXPECT_FLOAT_EQ(copy->GetAlpha(), 1.0f);
  EXPECT_FLOAT_EQ(copy->GetScale(0), 1.0f);
  EXPECT_EQ(copy->getParam1(), 0u);
  EXPECT_NE(copy->getId(), source->getId());
  EXPECT_EQ(copy->GetFullName(), "dst");
  for (EvUiWidget* w : {source, copy, hint}) w->Release();
  barV->Release();
  barH->Release();
  for (IUiImage* image : {bg, border, fore, light, flicker}) image->Release();
}

TEST_F(TreeTest, CopyFromAnotherClassCopiesNothing) {
  EvUiWidget* button = Make(UITYPE_BUTTON, "b");
  EvUiWidget* label = Make(UITYPE_LABEL, "l");
  label->SetTextString("text");
  label->SetBackgroundColorValue(0xFF0000FF);
  EXPECT_FALSE(button->CopyFrom(label));
  EXPECT_EQ(button->getText(), "");
  EXPECT_EQ(button->GetBackgroundColor(), 0u);
  EvUiWidget* other = Make(UITYPE_LABEL, "m");
  ASSERT_TRUE(other->CopyFrom(label));
  EXPECT_EQ(other->getText(), "text");
  EXPECT_EQ(other->GetBackgroundColor(), 0xFF0000FFu);
  EXPECT_EQ(other->GetFullName(), "m");
  for (EvUiWidget* w : {button, label, other}) w->Release();
}

// ---- visibility --------------------------------------------------------------------------

TEST_F(TreeTest, ShowFiresOnlyWhenSomethingChanges) {
  EvUiWidget* w = Child(m_layer, UITYPE_WIDGET, "w", SUiRect(0, 0, 9, 9));
  Watch(w->m_OnShow, "show");
  Watch(w->m_OnHide, "hide");
  w->Show();  // shown already, not fading
  EXPECT_TRUE(m_events.empty());
  w->Hide();
  w->Hide();
  w->Show();
  EXPECT_EQ(m_events, (std::vector<std::string>{"hide:L.w:16", "show:L.w:15"}));
}

TEST_F(TreeTest, HideWithAFadeOutKeepsTheWidgetUntilTheFadeEnds) {
  EvUiWidget* w = Child(m_layer, UITYPE_WIDGET, "w", SUiRect(0, 0, 9, 9));
  Watch(w->m_OnHide, "hide");
  Watch(w->m_OnShow, "show");
  w->SetFadeOutTime(0.5f);
  w->Hide();
  EXPECT_TRUE(w->getVisible());
  EXPECT_TRUE(w->IsFadingOut());
  EvUiWidget* hit = nullptr;
  EXPECT_TRUE(w->HitTest(SUiPoint(5, 5), &hit, 0, nullptr));
  UiSafeRelease(hit);
  D().Tick(250);
  EXPECT_NEAR(w->GetAlpha(), 0.5f, 1e-5);
  EXPECT_TRUE(m_events.empty());
  // Showing during the fade-out fires show again and stops the fade.
  w->Show();
  EXPECT_EQ(m_events, (std::vector<std::string>{"show:L.w:15"}));
  EXPECT_FALSE(w->IsFadingOut());
  EXPECT_FLOAT_EQ(w->GetAlpha(), 1.0f);
  w->Hide();
  D().Tick(250);
  D().Tick(250);
  EXPECT_FALSE(w->getVisible());
  EXPECT_EQ(m_events.back(), "hide:L.w:16");
}

TEST_F(TreeTest, FadingInReachesTheTransparencyInTheFadeTime) {
  const float transparencies[] = {1.0f, 0.5f};
  for (float t : transparencies) {
    EvUiWidget* w = Child(m_layer, UITYPE_WIDGET, "", SUiRect(0, 0, 9, 9));
    w->HideNow();
    w->SetTransparency(t);
    w->SetFadeInTime(0.5f);
    w->Show();
    EXPECT_FLOAT_EQ(w->GetAlpha(), 0.0f);
    for (int i = 0; i < 4; ++i) D().Tick(100);
    EXPECT_NEAR(w->GetAlpha(), 0.8f * t, 1e-5);
    D().Tick(100);
    EXPECT_FLOAT_EQ(w->GetAlpha(), t);
    EXPECT_FALSE(w->IsFadingIn());
    m_layer->RemoveChild(w->getId(), false);
  }
}

TEST_F(TreeTest, HidingAWindowThatHoldsTheFocusClearsIt) {
  EvUiWidget* form = Child(m_layer, UITYPE_FORM, "F", SUiRect(0, 0, 99, 99));
  EvUiWidget* edit = Child(form, UITYPE_EDITBOX, "E", SUiRect(0, 0, 9, 9));
  EvUiWidget* other = Child(m_layer, UITYPE_FORM, "G", SUiRect(0, 0, 9, 9));
  edit->SetFocus();
  EXPECT_EQ(D().GetFocusWidget(), edit);
  other->Hide();
  EXPECT_EQ(D().GetFocusWidget(), edit);
  form->Hide();
  EXPECT_EQ(D().GetFocusWidget(), nullptr);
}

TEST_F(TreeTest, ShowModalOnAShownWidgetDoesNothing) {
  EvUiWidget* w = Child(m_layer, UITYPE_FORM, "M", SUiRect(0, 0, 9, 9));
  w->ShowModal();
  EXPECT_FALSE(D().FindModalWidget(w->getId()));
  w->HideNow();
  w->ShowModal();
  EXPECT_TRUE(D().FindModalWidget(w->getId()));
  EXPECT_EQ(D().GetFocusWidget(), w);
  w->Hide();
  EXPECT_FALSE(D().FindModalWidget(w->getId()));
}

TEST_F(TreeTest, CloseOnlyFiresTheCloseList) {
  EvUiWidget* w = Child(m_layer, UITYPE_FORM, "F", SUiRect(0, 0, 9, 9));
  Watch(w->m_OnClose, "close");
  w->Close();
  EXPECT_EQ(m_events, (std::vector<std::string>{"close:L.F:25"}));
  EXPECT_TRUE(w->getVisible());
}

// ---- flags ----------------------------------------------------------------------------------

struct FlagCase {
  uint32_t bits;
  bool recursive;
  bool expected;  // child has every bit, its parent has none of them
};

TEST_F(TreeTest, TestFlagLooksAtAncestorsOnlyForInheritedBits) {
  // Outside a layer, so the parent is the only ancestor.
  EvUiWidget* parent = Make(UITYPE_WIDGET, "p");
  EvUiWidget* child = Child(parent, UITYPE_WIDGET, "c", SUiRect(0, 0, 9, 9));
  const FlagCase cases[] = {
      {0x200, true, true},   {0x200, false, true}, {0x1, true, false},    {0x1, false, true},
      {0x2000, true, true},  {0x80, true, false},  {0x1C00, true, false}, {0x1C00, false, true},
      {0x10000, true, false}, {0x20, true, false},
  };
  for (const FlagCase& c : cases) {
    child->ModifyFlag(c.bits, 0);
    parent->ModifyFlag(0, c.bits);
    EXPECT_EQ(child->TestFlag(c.bits, c.recursive), c.expected) << std::hex << c.bits << " " << c.recursive;
    parent->ModifyFlag(c.bits, 0);
    EXPECT_TRUE(child->TestFlag(c.bits, c.recursive));
  }
  // Under a layer, a bit the layer lacks never passes the recursive test.
  EvUiWidget* inLayer = Child(m_layer, UITYPE_WIDGET, "g", SUiRect(0, 0, 9, 9));
  inLayer->ModifyFlag(UIFLAG_GAMEEVENT, 0);
  EXPECT_FALSE(inLayer->TestFlag(UIFLAG_GAMEEVENT, true));
  EXPECT_TRUE(inLayer->TestFlag(UIFLAG_GAMEEVENT, false));
  parent->Release();
}

TEST_F(TreeTest, EnableReachesDescendantsAndDisableOnlyTheWidget) {
  EvUiWidget* parent = Child(m_layer, UITYPE_WIDGET, "p", SUiRect(0, 0, 9, 9));
  EvUiWidget* child = Child(parent, UITYPE_WIDGET, "c", SUiRect(0, 0, 9, 9));
  child->Disable();
  parent->Disable();
  EXPECT_FALSE(child->getEnable());
  parent->Enable();
  EXPECT_TRUE(child->getEnable());
  parent->Disable();
  EXPECT_TRUE(child->TestFlag(UIFLAG_ENABLE, false));
  EXPECT_FALSE(child->getEnable());
}

}  // namespace
