#include "ui/evui_event.h"

#include <gtest/gtest.h>

#include "ui_test_support.h"

using namespace ui;
using namespace uitest;

namespace {

class HandlerListTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(StartDesktop());
    m_sender = Make(UITYPE_WIDGET, "sender");
  }
  void TearDown() override {
    if (m_sender) m_sender->Release();
    UiTest::TearDown();
  }
  EvUiWidget* m_sender = nullptr;
  EvUiEventHandlers m_list;
};

TEST_F(HandlerListTest, AnEqualEntryIsAddedOnceAndOtherReceiversInOrder) {
  Probe a("a", &m_events), b("b", &m_events);
  m_list.Add(UiHandler(&Probe::On, &a));
  m_list.Add(UiHandler(&Probe::On, &b));
  m_list.Add(UiHandler(&Probe::On, &a));
  EXPECT_EQ(m_list.GetCount(), 2);
  SUiEvent e(UIEVENT_SHOW);
  m_list.Fire(m_sender, &e);
  EXPECT_EQ(m_events, (std::vector<std::string>{"a:sender:15", "b:sender:15"}));
}

TEST_F(HandlerListTest, RemoveTakesOnlyTheEqualEntry) {
  Probe a("a", &m_events), b("b", &m_events);
  m_list.Add(UiHandler(&Probe::On, &a));
  m_list.Add(UiHandler(&Probe::On, &b));
  m_list.Remove(UiHandler(&Probe::On, &a));
  m_list.Remove(UiHandler(&Probe::On, &a));  // already gone: nothing
  EXPECT_EQ(m_list.GetCount(), 1);
  SUiEvent e(UIEVENT_HIDE);
  m_list.Fire(m_sender, &e);
  EXPECT_EQ(m_events, (std::vector<std::string>{"b:sender:16"}));
}

// What each handler does to the list while it fires, and who is then called.
struct ChangeCase {
  const char* name;
  int change;  // 0 remove the next entry, 1 remove itself, 2 add a new one, 3 clear the list
  std::vector<std::string> called;
  int countAfter;
};

class ChangeWhileFiring : public HandlerListTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangeWhileFiring, KeepsTheWalkValid) {
  const ChangeCase& c = GetParam();
  Probe a("a", &m_events), b("b", &m_events), late("late", &m_events);
  m_list.Add(UiHandler(&Probe::On, &a));
  m_list.Add(UiHandler(&Probe::On, &b));
  a.then = [&](EvUiWidget*, SUiEvent*) {
    switch (c.change) {
      case 0: m_list.Remove(UiHandler(&Probe::On, &b)); break;
      case 1: m_list.Remove(UiHandler(&Probe::On, &a)); break;
      case 2: m_list.Add(UiHandler(&Probe::On, &late)); break;
      case 3: m_list.Clear(); break;
    }
  };
  SUiEvent e(UIEVENT_CLICK);
  m_list.Fire(m_sender, &e);
  std::vector<std::string> expected;
  for (const std::string& tag : c.called) expected.push_back(tag + ":sender:6");
  EXPECT_EQ(m_events, expected);
  EXPECT_EQ(m_list.GetCount(), c.countAfter);
  // After the firing the list is in its changed shape.
  a.then = nullptr;
  m_events.clear();
  m_list.Fire(m_sender, &e);
  EXPECT_EQ(static_cast<int>(m_events.size()), c.countAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangeWhileFiring,
                         ::testing::Values(ChangeCase{"RemoveNext", 0, {"a"}, 1},
                                           ChangeCase{"RemoveSelf", 1, {"a", "b"}, 1},
                                           ChangeCase{"AddLate", 2, {"a", "b"}, 3},
                                           ChangeCase{"ClearStops", 3, {"a"}, 0}),
                         [](const ::testing::TestParamInfo<ChangeCase>& i) { return std::string(i.param.name); });

TEST_F(HandlerListTest, TheSenderOutlivesAHandlerThatDropsItsLastReference) {
  Probe a("a", &m_events), b("b", &m_events);
  EvUiWidget* sender = m_sender;
  const int32_t id = sender->getId();
  m_sender = nullptr;
  bool aliveInSecond = false;
  a.then = [&](EvUiWidget* s, SUiEvent*) { s->Release(); };  // the creator's reference
  b.then = [&](EvUiWidget*, SUiEvent*) { aliveInSecond = D().GetWidgetFactory()->FindWidget(id, nullptr); };
  m_list.Add(UiHandler(&Probe::On, &a));
  m_list.Add(UiHandler(&Probe::On, &b));
  SUiEvent e(UIEVENT_CLOSE);
  m_list.Fire(sender, &e);
  EXPECT_TRUE(aliveInSecond);
  EXPECT_FALSE(D().GetWidgetFactory()->FindWidget(id, nullptr));
}

TEST_F(HandlerListTest, MoreThanSixHundredEntriesAssert) {
  std::vector<std::unique_ptr<Probe>> probes;
  for (int i = 0; i < 601; ++i) {
    probes.emplace_back(new Probe("p", &m_events));
    m_list.Add(UiHandler(&Probe::On, probes.back().get()));
  }
  EXPECT_EQ(m_list.GetCount(), 601);
  Probe extra("x", &m_events);
  const std::string thrown = evtest::Thrown([&] { m_list.Add(UiHandler(&Probe::On, &extra)); });
  EXPECT_NE(thrown.find("Assert: [UI] 挂接事件错误!\n"), std::string::npos) << thrown;
  EXPECT_EQ(m_list.GetCount(), 601);
}

}  // namespace
