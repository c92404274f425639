// Progress bars: the value clamped and turned into the filled width, the
// leading image's place and a caption on a bar lower than the font.
#include <gtest/gtest.h>

#include <cmath>

#include "widget_test_support.h"

using namespace ui;
using namespace uitest;

namespace {

class ProgressBarTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    m_bar = static_cast<EvUiProgressBar*>(Child(m_layer, UITYPE_PROGRESSBAR, "P", SUiRect(0, 0, 99, 9)));
  }
  EvUiProgressBar* m_bar = nullptr;
};

TEST_F(ProgressBarTest, ResetValues) {
  EXPECT_EQ(m_bar->GetType(), 11);
  EXPECT_EQ(m_bar->getFlag(), 0x4081u);
  EXPECT_EQ(m_bar->GetValue(), 1.0);
  EXPECT_EQ(m_bar->GetLeadingWidth(), 10);
  EXPECT_FALSE(m_bar->GetShowLeading());
}

TEST_F(ProgressBarTest, TheValueIsClampedAndFillsThatFractionFromTheLeft) {
  struct Case {
    double value;
    double stored;
    int32_t right;
    SUiRect leading;
  };
  // Right edge: -1 + 100 * value, truncated; the leading place spans
  // right - 5 .. right + 5.
  const Case cases[] = {
      {0.5, 0.5, 49, SUiRect(44, 0, 54, 9)},
      {1.7, 1.0, 99, SUiRect(94, 0, 104, 9)},
      {-1.0, 0.0, -1, SUiRect()},
      {0.256, 0.256, 24, SUiRect(19, 0, 29, 9)},
      {NAN, 0.0, -1, SUiRect()},
  };
  for (const Case& c : cases) {
    m_bar->SetValue(c.value);
    EXPECT_EQ(m_bar->GetValue(), c.stored) << c.value;
    EXPECT_EQ(m_bar->GetFillRect(), SUiRect(0, 0, c.right, 9)) << c.value;
    EXPECT_EQ(m_bar->GetLeadingRect(), c.leading) << c.value;
  }
}

TEST_F(ProgressBarTest, TheImagesGoIntoTheFillAndTheLeadingPlace) {
  m_bar->SetProgressImage(Img("fill.tga"));
  m_bar->SetLeadingImage(Img("lead.tga"));
  m_bar->SetValue(0.5);
  Calls();
  m_bar->DrawText(1.0f, nullptr);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"image fill.tga (0,0,49,9)"}));
  m_bar->SetShowLeading(true);
  m_bar->DrawText(1.0f, nullptr);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"image fill.tga (0,0,49,9)", "image lead.tga (44,0,54,9)"}));
  // The fill follows the bar when it moves.
  m_bar->Offset(SUiPoint(10, 10), false, false);
  EXPECT_EQ(m_bar->GetFillRect(), SUiRect(10, 10, 59, 19));
}

TEST_F(ProgressBarTest, ACaptionOnABarLowerThanTheFontIsCentredAtTheFontsHeight) {
  // The bar is 10 high, the font 12: half the font (6) above and below.
  m_bar->SetTextString("50%");
  Font()->rects.clear();
  m_bar->DrawText(1.0f, nullptr);
  ASSERT_EQ(Font()->rects.size(), 1u);
  EXPECT_EQ(Font()->rects[0], SUiRect(0, -6, 99, 15));
}

}  // namespace
