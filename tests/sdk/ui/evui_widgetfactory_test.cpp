#include "ui/evui_widgetfactory.h"

#include <gtest/gtest.h>

#include "ui/evui_widget_classes.h"
#include "ui_test_support.h"

using namespace ui;
using namespace uitest;

namespace {

class FactoryTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(StartDesktop());
  }
};

TEST_F(FactoryTest, SuccessiveWidgetsGetConsecutiveIdsAndTheirNames) {
  EvUiWidget* a = Make(UITYPE_BUTTON, "ok");
  EvUiWidget* b = Make(UITYPE_LABEL, "");
  EXPECT_EQ(b->getId(), a->getId() + 1);
  EXPECT_EQ(a->GetFullName(), "ok");
  EXPECT_EQ(b->GetFullName(), std::to_string(b->getId()));  // unnamed: its id
  EXPECT_EQ(a->GetType(), UITYPE_BUTTON);
  EXPECT_STREQ(a->GetScriptClassName(), "EvUiButton");
  EvUiWidget* found = nullptr;
  ASSERT_TRUE(D().GetWidgetFactory()->FindWidget(a->getId(), &found));
  EXPECT_EQ(found, a);
  EXPECT_EQ(a->GetRefCount(), 2);
  found->Release();
  a->Release();
  b->Release();
}

// A made widget has been told its rectangle changed (the create notice):
// a label's text area is then its reset rectangle less the margins.
TEST_F(FactoryTest, AMadeWidgetHasLaidItselfOutOnce) {
  auto* label = static_cast<EvUiLabel*>(D().GetWidgetFactory()->CreateWidget(UITYPE_LABEL, "lbl"));
  ASSERT_NE(label, nullptr);
  const SUiRect r = label->GetRect();
  const int32_t mx = label->GetMarginX(), my = label->GetMarginY();
  ASSERT_TRUE(mx != 0 || my != 0);
  EXPECT_EQ(label->GetRememberedRect(), SUiRect(r.left + mx, r.top + my, r.right - mx, r.bottom - my));
  label->Release();
}

// Sub-widgets are made inside Create, so they take the ids after their widget's,
// in the order the class makes them.
TEST_F(FactoryTest, AWidgetsSubWidgetsTakeTheIdsRightAfterItsOwn) {
  auto* form = static_cast<EvUiForm*>(Make(UITYPE_FORM, "f"));
  ASSERT_NE(form->GetCloseButton(), nullptr);
  ASSERT_NE(form->GetTitleBar(), nullptr);
  EXPECT_EQ(form->GetCloseButton()->getId(), form->getId() + 1);
  EXPECT_EQ(form->GetTitleBar()->getId(), form->getId() + 2);
  EXPECT_EQ(form->GetCloseButton()->GetFullName(), "f.$Close");
  EvUiWidget* next = Make(UITYPE_WIDGET, "");
  EXPECT_EQ(next->getId(), form->getId() + 3);
  next->Release();
  form->Release();
}

TEST_F(FactoryTest, AReleasedWidgetIsNoLongerFound) {
  EvUiWidget* a = Make(UITYPE_FORM, "f");
  const int32_t id = a->getId();
  const int live = D().GetWidgetFactory()->GetLiveCount();
  a->Release();
  EvUiWidget* out = nullptr;
  EXPECT_FALSE(D().GetWidgetFactory()->FindWidget(id, &out));
  EXPECT_EQ(out, nullptr);
  // The form goes with its title bar and close button.
  EXPECT_EQ(D().GetWidgetFactory()->GetLiveCount(), live - 3);
}

TEST_F(FactoryTest, EveryTypeFromTwoToNineteenIsMadeWithItsNumber) {
  for (int type = 2; type < UITYPE_COUNT; ++type) {
    EvUiWidget* w = Make(type, "");
    ASSERT_NE(w, nullptr) << type;
    EXPECT_EQ(w->GetType(), type);
    EXPECT_STREQ(w->GetClassType()->GetName(), UiGetTypeClassName(type));
    w->Release();
  }
}

TEST_F(FactoryTest, AnIllegalTypeAsserts) {
  for (int type : {0, 1, 20, -3}) {
    const std::string thrown = evtest::Thrown([&] { D().GetWidgetFactory()->CreateWidget(type, "x"); });
    EXPECT_NE(thrown.find("Assert: 试图创建非法类型的窗口小部件"), std::string::npos) << type << thrown;
  }
}

TEST_F(FactoryTest, NewIdHandsOutTheCounterAndMovesIt) {
  EvUiWidgetFactory* f = D().GetWidgetFactory();
  const int32_t first = f->NewId();
  EXPECT_EQ(f->NewId(), first + 1);
  EvUiWidget* w = Make(UITYPE_WIDGET, "");
  EXPECT_EQ(w->getId(), first + 2);
  w->Release();
}

struct TypeNameCase {
  const char* text;
  int byName;
  int byPrefix;
};

TEST(WidgetTypeTables, NamesAndPrefixesAreMatchedExactly) {
  const TypeNameCase cases[] = {
      {"Layer", 3, 1}, {"layer", 1, 1}, {"Btn", 1, 5}, {"Button", 5, 1}, {"ModelView", 19, 1},
      {"Mdl", 1, 19},  {"NotAva", 0, 1}, {"", 1, 1},    {"Sbh", 1, 9},
  };
  for (const TypeNameCase& c : cases) {
    EXPECT_EQ(EvUiDesktop::GetTypeByName(c.text), c.byName) << c.text;
    EXPECT_EQ(EvUiDesktop::GetTypeByPrefix(c.text), c.byPrefix) << c.text;
  }
  EXPECT_STREQ(UiGetTypeName(17), "MediaFrame");
  EXPECT_STREQ(UiGetTypePrefix(17), "Mfm");
  EXPECT_EQ(UiGetTypeName(20), nullptr);
}

}  // namespace

namespace {

TEST_F(FactoryTest, AWidgetOfAnotherFactoryLeavesOnlyItsOwnLiveMap) {
  EvUiWidgetFactory* main = D().GetWidgetFactory();
  EvUiWidget* first = main->Lookup(1);  // the system layer, made first
  ASSERT_NE(first, nullptr);
  EvUiWidgetFactory other;  // an over-run desktop's: ids of its own, from 1
  EvUiWidget* w = other.CreateWidget(UITYPE_WIDGET, "x");
  ASSERT_EQ(w->getId(), 1);
  EXPECT_EQ(other.GetLiveCount(), 1);
  w->Release();
  EXPECT_EQ(other.GetLiveCount(), 0);
  EXPECT_EQ(main->Lookup(1), first);
}

}  // namespace
