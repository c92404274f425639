// Sliders: the bar placed along the rail for a value, values taken from
// presses and drags, the range rules and their reports.
#include <gtest/gtest.h>

#include "widget_test_support.h"

using namespace ui;
using namespace uitest;

namespace {

class SliderTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    // L = 100, R = 279: usable length 279 - 2 * 10 - 100 + 1 = 160.
    m_slider = static_cast<EvUiSliderV*>(Child(m_layer, UITYPE_SLIDERV, "S", SUiRect(100, 0, 279, 12)));
    Probe* p = Watch(m_slider->m_OnUpdateValue, "value");
    p->then = [this](EvUiWidget*, SUiEvent*) { m_values.push_back(m_slider->GetValue()); };
  }
  EvUiSliderV* m_slider = nullptr;
  std::vector<int32_t> m_values;
};

TEST_F(SliderTest, ResetValues) {
  EXPECT_EQ(m_slider->GetType(), 18);
  EXPECT_EQ(m_slider->getFlag(), 0x4183u);
  EXPECT_EQ(m_slider->GetMinimum(), 0);
  EXPECT_EQ(m_slider->GetMaximum(), 1000);
  EXPECT_EQ(m_slider->GetValue(), 0);
  ASSERT_NE(m_slider->GetSliderBar(), nullptr);
  // Value 0 sits at L + margin = 110.
  EXPECT_EQ(m_slider->GetSliderBar()->GetRect(), SUiRect(104, 0, 115, 12));
}

TEST_F(SliderTest, TheBarIsCentredOnTheValuesPlaceAlongTheRail) {
  struct Case {
    int32_t value;
    int32_t left;
  };
  // Centre 160 / 1000 * v + 110, the bar from centre - 6 to centre + 5.
  for (const Case& c : {Case{500, 184}, Case{1000, 264}, Case{1, 104}, Case{250, 144}}) {
    m_slider->SetValue(c.value);
    EXPECT_EQ(m_slider->GetSliderBar()->GetRect(), SUiRect(c.left, 0, c.left + 11, 12)) << c.value;
  }
}

TEST_F(SliderTest, SettersReportChangesOnlyAndKeepTheirOwnRules) {
  m_slider->SetValue(0);
  EXPECT_TRUE(m_values.empty());
  m_slider->SetValue(2000);
  EXPECT_EQ(m_slider->GetValue(), 1000);
  const SUiRect before = m_slider->GetSliderBar()->GetRect();
  // Below the minimum: stored as given, the bar stays, still reported.
  m_slider->SetValue(-50);
  EXPECT_EQ(m_slider->GetValue(), -50);
  EXPECT_EQ(m_slider->GetSliderBar()->GetRect(), before);
  m_slider->SetRange(10, 20, 50);
  EXPECT_EQ(m_slider->GetValue(), 20);
  EXPECT_EQ(m_values, (std::vector<int32_t>{1000, -50, 20}));
}

TEST_F(SliderTest, AnEmptyOrInvertedRangeIsRefusedWithALine) {
  struct Case {
    int32_t min;
    int32_t max;
  };
  for (const Case& c : {Case{5, 5}, Case{9, -3}}) {
    m_slider->SetRange(c.min, c.max, c.min);
    EXPECT_EQ(m_slider->GetMinimum(), 0);
    EXPECT_EQ(m_slider->GetMaximum(), 1000);
    EXPECT_TRUE(HasLine("[EvUiSliderV] range " + std::to_string(c.min) + ".." + std::to_string(c.max)));
  }
  EXPECT_TRUE(m_values.empty());
}

TEST_F(SliderTest, PressingAndDraggingTheBarTakesTheNearestValueAndReportsTwice) {
  m_slider->SetValue(500);
  m_values.clear();
  // x 194: (194 - 10 - 100) / 160 + 0.5 / 1000 = 0.5255, value 525.
  LDown(194, 5);
  // x 250: 140 / 160 + 0.0005 = 0.8755, value 875.
  Move(250, 5);
  // Past the right end: the maximum.
  Move(400, 5);
  LUp(400, 5);
  EXPECT_EQ(m_values, (std::vector<int32_t>{525, 525, 875, 875, 1000, 1000}));
  // A press on the rail beside the bar does nothing.
  m_values.clear();
  LDown(120, 5);
  LUp(120, 5);
  EXPECT_TRUE(m_values.empty());
}

TEST_F(SliderTest, ASliderWithNoUsableLengthStillAnswers) {
  EvUiSliderV* narrow = static_cast<EvUiSliderV*>(Child(m_layer, UITYPE_SLIDERV, "N", SUiRect(0, 20, 19, 32)));
  EXPECT_EQ(narrow->ValueAtX(5), 0);
  narrow->SetValue(400);
  EXPECT_EQ(narrow->GetValue(), 400);
}

TEST_F(SliderTest, ResetDropsTheRailImageAndCopyingSharesIt) {
  IUiImage* rail = Img("rail.tga");
  m_slider->SetRailwayImage(rail);
  EvUiSliderV* copy = static_cast<EvUiSliderV*>(Make(UITYPE_SLIDERV, "c"));
  ASSERT_TRUE(copy->CopyFrom(m_slider));
  EXPECT_EQ(copy->GetRailwayImage(), rail);
  Calls();
  m_slider->DrawText(1.0f, nullptr);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"image rail.tga (100,0,279,12)"}));
  m_slider->Reset();
  EXPECT_EQ(m_slider->GetRailwayImage(), nullptr);
  copy->Release();
}

}  // namespace
