#include "ui/evui_widgetcontainer.h"

#include <gtest/gtest.h>

#include "ui/evui_layer.h"
#include "ui_test_support.h"

using namespace ui;
using namespace uitest;

namespace {

class ContainerTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(StartDesktop());
    m_c = UiNewContainer();
    // Three overlapping squares: a (0..49), b (25..74), c (50..99).
    for (int i = 0; i < 3; ++i) {
      EvUiWidget* w = Make(UITYPE_WIDGET, std::string(1, static_cast<char>('a' + i)),
                           SUiRect(25 * i, 25 * i, 25 * i + 49, 25 * i + 49));
      m_w[i] = w;
      m_c->AddWidget(w);
      w->Release();
    }
  }
  void TearDown() override {
    if (m_c) m_c->Release();
    UiTest::TearDown();
  }
  std::string Order() const {
    std::string s;
    for (EvUiWidget* w : *m_c) s += w->GetFullName();
    return s;
  }
  EvUiWidget* Hit(int x, int y) {
    EvUiWidget* out = nullptr;
    if (!m_c->HitTest(SUiPoint(x, y), &out, 0, nullptr)) return nullptr;
    out->Release();
    return out;
  }
  EvUiWidgetContainer* m_c = nullptr;
  EvUiWidget* m_w[3] = {};
};

TEST_F(ContainerTest, ADuplicateIdIsRefusedWithoutAReferenceButInsertTakesIt) {
  const int before = m_w[0]->GetRefCount();
  EXPECT_FALSE(m_c->AddWidget(m_w[0]));
  EXPECT_EQ(m_w[0]->GetRefCount(), before);
  EXPECT_TRUE(m_c->InsertWidget(m_w[0], 3));
  EXPECT_EQ(m_w[0]->GetRefCount(), before + 1);
  EXPECT_EQ(Order(), "abca");
  EXPECT_FALSE(m_c->InsertWidget(m_w[1], 5));
  EXPECT_FALSE(m_c->InsertWidget(m_w[1], -1));
  EXPECT_TRUE(m_c->RemoveWidget(3));
}

TEST_F(ContainerTest, AddWidgetsAppendsTheOtherContainersEntriesSkippingListedIds) {
  EvUiWidgetContainer* other = UiNewContainer();
  EvUiWidget* d = Make(UITYPE_WIDGET, "d");
  ASSERT_TRUE(other->AddWidget(d));
  ASSERT_TRUE(other->AddWidget(m_w[1]));  // already listed here
  EvUiWidget* e = Make(UITYPE_WIDGET, "e");
  ASSERT_TRUE(other->AddWidget(e));
  const int before = m_w[1]->GetRefCount();
  EXPECT_TRUE(m_c->AddWidgets(other));
  EXPECT_EQ(Order(), "abcde");
  EXPECT_EQ(m_w[1]->GetRefCount(), before);
  EXPECT_EQ(d->GetRefCount(), 3);  // ours, the other container's and this one's
  d->Release();
  e->Release();
  other->Release();
}

TEST_F(ContainerTest, BringToTopMakesTheFirstTheLastAndTheOneHitWhereTheyOverlap) {
  EXPECT_EQ(Hit(30, 30), m_w[1]);  // b lies above a
  ASSERT_TRUE(m_c->BringToTop(m_w[0]->getId()));
  EXPECT_EQ(Order(), "bca");
  EXPECT_EQ(Hit(30, 30), m_w[0]);
  ASSERT_TRUE(m_c->SendToBottom(m_w[2]->getId()));
  EXPECT_EQ(Order(), "cba");
  EXPECT_FALSE(m_c->BringToTop(9999));
  EXPECT_EQ(Hit(200, 200), nullptr);
}

TEST_F(ContainerTest, HitTestSkipsHiddenEntriesAndEntriesWithoutTheFlags) {
  m_w[2]->HideNow();
  EXPECT_EQ(Hit(60, 60), m_w[1]);
  m_w[1]->ModifyFlag(0, UIFLAG_PICK);
  EvUiWidget* out = nullptr;
  EXPECT_FALSE(m_c->HitTest(SUiPoint(60, 60), &out, UIFLAG_PICK, nullptr));
  EXPECT_EQ(out, nullptr);
}

TEST_F(ContainerTest, RecursiveRemovalTakesAGrandchildAndLeavesTheEntries) {
  EvUiWidget* child = Child(m_w[1], UITYPE_WIDGET, "kid", SUiRect(30, 30, 40, 40));
  EvUiWidget* grandchild = Child(child, UITYPE_WIDGET, "tiny", SUiRect(31, 31, 33, 33));
  const int32_t id = grandchild->getId();
  EXPECT_FALSE(m_c->RemoveById(id, false));
  EXPECT_TRUE(m_c->FindById(id, nullptr, true));
  EXPECT_TRUE(m_c->RemoveById(id, true));
  EXPECT_EQ(Order(), "abc");
  EXPECT_FALSE(m_c->FindById(id, nullptr, true));
  EXPECT_FALSE(D().GetWidgetFactory()->FindWidget(id, nullptr));
}

TEST_F(ContainerTest, FindByNameLooksAtFullNamesAndGivesAReference) {
  EvUiWidget* child = Child(m_w[0], UITYPE_WIDGET, "kid", SUiRect(1, 1, 5, 5));
  EvUiWidget* out = nullptr;
  EXPECT_FALSE(m_c->FindByName("kid", &out, true));
  ASSERT_TRUE(m_c->FindByName("a.kid", &out, true));
  EXPECT_EQ(out, child);
  EXPECT_EQ(child->GetRefCount(), 2);
  out->Release();
  EXPECT_TRUE(m_c->RemoveByName("a.kid", true));
  EXPECT_FALSE(m_c->FindByName("a.kid", nullptr, true));
}

TEST_F(ContainerTest, DrawSkipsTheEntriesOfTheExcludedContainer) {
  for (EvUiWidget* w : m_w) w->SetBackgroundColorValue(0xFF000000 | static_cast<uint32_t>(w->getId()));
  EvUiWidgetContainer* excluded = UiNewContainer();
  excluded->AddWidget(m_w[1]);
  m_device->calls.clear();
  m_c->Draw(1.0f, excluded);
  std::vector<std::string> fills;
  for (const std::string& call : m_device->calls)
    if (call.rfind("fill", 0) == 0) fills.push_back(call);
  EXPECT_EQ(fills, (std::vector<std::string>{
                       "fill (0,0,49,49) " + TestRenderDevice::Hex(0xFF000000 | m_w[0]->getId()),
                       "fill (50,50,99,99) " + TestRenderDevice::Hex(0xFF000000 | m_w[2]->getId())}));
  excluded->Release();
}

// A walk visits the entries listed when it began, in order; one removed by
// an earlier visit is skipped, one that comes back (brought to the top) is
// still visited in its old turn, and one added meanwhile waits for the next
// walk.
TEST_F(ContainerTest, AWalkVisitsTheEntriesListedWhenItBeganThatAreStillThere) {
  const struct {
    const char* what;
    char changeAt;  // the visit after which the list changes
    int change;     // 0 none, 1 remove c, 2 bring a to the top, 3 add d, 4 clear
    const char* visited;
  } cases[] = {
      {"unchanged", 'a', 0, "abc"},     {"c removed by a's visit", 'a', 1, "ab"},
      {"a to the top", 'a', 2, "abc"},  {"d added", 'b', 3, "abc"},
      {"cleared at b", 'b', 4, "ab"},
  };
  for (const auto& c : cases) {
    EvUiWidgetContainer* list = UiNewContainer();
    for (EvUiWidget* w : m_w) list->AddWidget(w);
    EvUiWidget* d = Make(UITYPE_WIDGET, "d", SUiRect(0, 0, 9, 9));
    std::string visited;
    list->ForEachListed([&](EvUiWidget* w) {
      visited += w->GetFullName();
      EXPECT_GE(w->GetRefCount(), 2) << c.what;  // held for its visit
      if (w->GetFullName()[0] != c.changeAt) return;
      if (c.change == 1) list->RemoveById(m_w[2]->getId(), false);
      if (c.change == 2) list->BringToTop(m_w[0]->getId());
      if (c.change == 3) list->AddWidget(d);
      if (c.change == 4) list->Clear();
    });
    EXPECT_EQ(visited, c.visited) << c.what;
    d->Release();
    list->Release();
  }
}

TEST_F(ContainerTest, ClearReleasesEveryEntry) {
  const int32_t id = m_w[0]->getId();
  m_c->Clear();
  EXPECT_EQ(m_c->GetCount(), 0);
  EXPECT_EQ(m_c->GetAt(0), nullptr);
  EXPECT_FALSE(D().GetWidgetFactory()->FindWidget(id, nullptr));
}

// ---- layers -------------------------------------------------------------------------

class LayerTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(StartDesktop());
  }
};

TEST_F(LayerTest, ANewLayerSpansTheFixedAreaWithItsFlags) {
  EvUiLayer* layer = MakeLayer("lay");
  EXPECT_EQ(layer->GetRect(), SUiRect(0, 0, 10000, 10000));
  EXPECT_EQ(layer->GetRememberedRect(), SUiRect(0, 0, 10000, 10000));
  EXPECT_EQ(layer->getFlag(), 0x409Bu);
  EXPECT_EQ(layer->GetType(), UITYPE_LAYER);
  layer->ModifyFlag(0, 0xFFFF);
  layer->Reset();
  EXPECT_EQ(layer->getFlag(), 0x409Bu);
  EXPECT_STREQ(layer->GetScriptClassName(), "EvUiWidget");
  layer->Release();
}

TEST_F(LayerTest, AClickOnAnEmptyPartReportsNothingAndAHiddenLayerHidesItsChildren) {
  EvUiLayer* layer = MakeLayer("lay");
  EvUiWidget* w = Child(layer, UITYPE_BUTTON, "b", SUiRect(10, 10, 20, 20));
  EvUiWidget* out = nullptr;
  EXPECT_FALSE(layer->HitTest(SUiPoint(500, 500), &out, 0, nullptr));
  ASSERT_TRUE(layer->HitTest(SUiPoint(15, 15), &out, 0, nullptr));
  EXPECT_EQ(out, w);
  out->Release();
  out = nullptr;
  layer->HideNow();
  EXPECT_FALSE(layer->HitTest(SUiPoint(15, 15), &out, 0, nullptr));
  w->SetBackgroundColorValue(0xFF112233);
  m_device->calls.clear();
  layer->Draw(1.0f, nullptr);
  EXPECT_TRUE(m_device->calls.empty());
  layer->Release();
}

TEST_F(LayerTest, AChildThatLosesMouseEventsIsDrawnAfterThoseThatKeepThem) {
  EvUiLayer* layer = MakeLayer("lay");
  EvUiWidget* a = Child(layer, UITYPE_WIDGET, "a", SUiRect(0, 0, 9, 9));
  EvUiWidget* b = Child(layer, UITYPE_WIDGET, "b", SUiRect(0, 0, 9, 9));
  EvUiWidget* c = Child(layer, UITYPE_WIDGET, "c", SUiRect(0, 0, 9, 9));
  for (EvUiWidget* w : {a, b, c}) w->ModifyFlag(UIFLAG_MOUSEEVENT, 0);
  a->ModifyFlag(0, UIFLAG_MOUSEEVENT);
  EXPECT_TRUE(layer->GetResortMark());
  layer->Draw(1.0f, nullptr);
  std::string order;
  for (EvUiWidget* w : *layer->GetChildren()) order += w->getShortName();
  EXPECT_EQ(order, "bca");
  EXPECT_FALSE(layer->GetResortMark());
  layer->Release();
}

}  // namespace
