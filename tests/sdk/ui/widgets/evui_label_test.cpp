// Labels: their text area, the cut of a long single line, link colours and
// the reset that clears their children.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "../ui_layout_support.h"
#include "widget_test_support.h"

using namespace ui;
using namespace uitest;

namespace {

class LabelTest : public WidgetTest {
 protected:
  // Adding a child moves it by its remembered corner, which for a label is
  // inset by the margins; the label is put back where the test wants it.
  EvUiLabel* Label(const SUiRect& rect) {
    EvUiLabel* label = static_cast<EvUiLabel*>(Child(m_layer, UITYPE_LABEL, "T", rect));
    label->SetRect(rect, true, false, false);
    return label;
  }
  // What the label writes, with the rectangle it writes into.
  std::pair<std::string, SUiRect> Drawn(EvUiLabel* label) {
    Font()->drawn.clear();
    Font()->rects.clear();
    label->DrawText(1.0f, nullptr);
    if (Font()->drawn.empty()) return {std::string(), SUiRect()};
    return {Font()->drawn.back(), Font()->rects.back()};
  }
};

TEST_F(LabelTest, TheTextAreaIsTheRectangleLessTheMargins) {
  EvUiLabel* label = Label(SUiRect(0, 0, 100, 20));
  EXPECT_EQ(label->GetRememberedRect(), SUiRect(2, 2, 98, 18));
  label->SetMargins(5, 0);
  label->Refresh();
  EXPECT_EQ(label->GetRememberedRect(), SUiRect(5, 0, 95, 20));
  EXPECT_EQ(label->GetType(), 4);
  EXPECT_EQ(label->GetTextAlign(), 0u);
}

TEST_F(LabelTest, ALineTooWideIsCutWithDotsUnlessItHoldsALineBreak) {
  // Area 2..41 is 40 wide; the test font is 8 pixels a byte, "..." takes 24,
  // so 16 pixels are left: two letters.
  EvUiLabel* label = Label(SUiRect(0, 0, 43, 19));
  struct Case {
    const char* text;
    const char* drawn;
  };
  for (const Case& c : {Case{"abcdefghij", "ab..."}, Case{"abcde", "abcde"}, Case{"abcdefghij\nk", "abcdefghij\nk"},
                        Case{"\xD6\xD0\xCE\xC4\xD6\xD0\xCE\xC4\xD6\xD0", "\xD6\xD0..."}}) {
    label->SetTextString(c.text);
    EXPECT_EQ(Drawn(label).first, c.drawn) << c.text;
  }
}

// The shadow goes first, at the area moved by its offset; both colours have
// their alpha scaled; both are laid out with wrapping on, so the lines of a
// broken text wider than the area wrap inside it.
TEST_F(LabelTest, TheShadowIsDrawnFirstAndBothWrapWithTheirAlphaScaled) {
  EvUiLabel* label = Label(SUiRect(0, 0, 43, 19));
  label->SetTextString("abcdefghij\nk");
  label->SetTextColorValue(0xFF102030u);
  EvUiWidgetTestAccess::SetShadow(label, SUiPoint(2, 3), 0x80000000u);
  std::vector<std::string> lines;
  Font()->log = &lines;
  label->DrawText(0.5f, nullptr);
  Font()->log = nullptr;
  const SUiRect area = label->GetRememberedRect();
  SUiRect shadow = area;
  shadow.Offset(2, 3);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "text normal 'abcdefghij\nk' " + TestRenderDevice::Rect(shadow) +
                          " 40000000 wrap 1 align 0 underline 0 size 0 clip none");
  EXPECT_EQ(lines[1], "text normal 'abcdefghij\nk' " + TestRenderDevice::Rect(area) +
                          " 7F102030 wrap 1 align 0 underline 0 size 0 clip none");
}

// Too narrow for even "..." the label draws its whole text; the clip goes
// to the font only while ClipText is set.
TEST_F(LabelTest, TooNarrowForTheDotsTheWholeTextIsDrawnAndClipTextDecidesTheClip) {
  EvUiLabel* label = Label(SUiRect(0, 0, 9, 19));  // area 2..7: 6 pixels
  label->SetTextString("abcdefghij");
  EXPECT_EQ(Drawn(label).first, "abcdefghij");
  const SUiRect clip(0, 0, 5, 5);
  std::vector<std::string> lines;
  Font()->log = &lines;
  label->DrawText(1.0f, &clip);
  EvUiWidgetTestAccess::SetClipText(label, false);
  label->DrawText(1.0f, &clip);
  Font()->log = nullptr;
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find(" clip (0,0,5,5)"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find(" clip none"), std::string::npos) << lines[1];
}

// One step of a label's life: what changes, what the next draw writes and
// whether the label measured its text again for it.
struct MeasureStep {
  const char* step;
  std::function<void()> change;
  const char* drawn;
  bool measures;
};

// A label drawn again as it was measures nothing; a change of its text (of
// the same length too), width, font or text size makes the cut again.
TEST_F(LabelTest, TheCutIsMadeAgainOnlyWhenWhatItDependsOnChanges) {
  TestFont* wide = static_cast<TestFont*>(m_fonts->LoadFont("wide", "face", 12, 0, "", 1));
  ASSERT_NE(wide, nullptr);
  wide->pixels = 12;
  wide->bySize = true;
  EvUiLabel* label = Label(SUiRect(0, 0, 43, 19));  // text area 40 wide
  const MeasureStep steps[] = {
      {"first draw", [&] { label->SetTextString("abcdefghij"); }, "ab...", true},
      {"drawn again", [] {}, "ab...", false},
      {"shorter text", [&] { label->SetTextString("abc"); }, "abc", true},
      {"the long text again", [&] { label->SetTextString("abcdefghij"); }, "ab...", true},
      {"same length, other bytes", [&] { label->SetTextString("zyxwvutsrq"); }, "zy...", true},
      {"wider", [&] { label->SetRect(SUiRect(0, 0, 59, 19), true, false, false); }, "zyxw...", true},
      {"drawn again, wider", [] {}, "zyxw...", false},
      {"a wider font", [&] { label->SetFontName("wide"); }, "z...", true},
      {"a text size that narrows it", [&] { label->SetTextSize(4); }, "zyxwvutsrq", true},
      {"drawn again, small", [] {}, "zyxwvutsrq", false},
      {"back to the first font", [&] { label->SetFontName(""); }, "zyxw...", true},
  };
  for (const auto& s : steps) {
    s.change();
    const int before = Font()->measures + wide->measures;
    wide->drawn.clear();
    std::string drawn = Drawn(label).first;
    if (!wide->drawn.empty()) drawn = wide->drawn.back();
    EXPECT_EQ(drawn, s.drawn) << s.step;
    EXPECT_EQ(Font()->measures + wide->measures > before, s.measures) << s.step;
  }
}

// The kept text is compared word by word: a change of any one byte, at any
// length, is seen (the label measures the new text), and the same bytes
// drawn again measure nothing.
TEST_F(LabelTest, AOneByteChangeAtAnyPlaceOfAnyLengthIsDrawn) {
  EvUiLabel* label = Label(SUiRect(0, 0, 403, 19));  // 400 wide: 50 bytes fit
  for (size_t n = 1; n <= 24; ++n) {
    std::string text(n, 'a');
    for (size_t i = 0; i < n; ++i) text[i] = static_cast<char>('a' + (i * 7) % 26);
    label->SetTextString(text);
    ASSERT_EQ(Drawn(label).first, text) << n;
    for (size_t at = 0; at < n; ++at) {
      std::string changed = text;
      changed[at] = changed[at] == 'Z' ? 'Y' : 'Z';
      int before = Font()->measures;
      label->SetTextString(changed);
      EXPECT_EQ(Drawn(label).first, changed) << n << " at " << at;
      EXPECT_GT(Font()->measures, before) << n << " at " << at;
      before = Font()->measures;
      label->SetTextString(text);
      EXPECT_EQ(Drawn(label).first, text) << n << " at " << at;
      EXPECT_GT(Font()->measures, before) << n << " at " << at;
      before = Font()->measures;
      EXPECT_EQ(Drawn(label).first, text) << n << " at " << at;
      EXPECT_EQ(Font()->measures, before) << n << " at " << at;
    }
  }
}

// Every way a label's text changes reaches the next draw: a copy of
// another label, a reset, and a text set again after either; the same text
// set again measures nothing.
TEST_F(LabelTest, ATextCopiedResetOrSetAgainIsWhatTheNextDrawWrites) {
  EvUiLabel* label = Label(SUiRect(0, 0, 403, 19));
  EvUiLabel* other = static_cast<EvUiLabel*>(Child(m_layer, UITYPE_LABEL, "U", SUiRect(0, 0, 403, 19)));
  other->SetRect(SUiRect(0, 0, 403, 19), true, false, false);
  other->SetTextString("bcd");
  const MeasureStep steps[] = {
      {"first draw", [&] { label->SetTextString("abc"); }, "abc", true},
      {"the same text set again", [&] { label->SetTextString("abc"); }, "abc", false},
      {"copied from a label of another text", [&] { ASSERT_TRUE(label->CopyFrom(other)); }, "bcd", true},
      {"its first text set again", [&] { label->SetTextString("abc"); }, "abc", true},
      {"reset", [&] { label->Reset(); }, "", false},
      {"its first text set after the reset", [&] { label->SetTextString("abc"); }, "abc", true},
  };
  for (const auto& s : steps) {
    s.change();
    const int before = Font()->measures;
    EXPECT_EQ(Drawn(label).first, s.drawn) << s.step;
    EXPECT_EQ(Font()->measures > before, s.measures) << s.step;
  }
}

TEST_F(LabelTest, AHoveredLinkIsDrawnOnePixelRightAndDownInTheHoverColour) {
  EvUiLabel* label = Label(SUiRect(0, 0, 99, 19));
  label->SetTextString("link");
  UiRichLink link;
  link.kind = UiRichLink::KIND_STRING;
  link.text = "x";
  label->SetHyperLink(&link);
  Font()->colours.clear();
  auto away = Drawn(label);
  EXPECT_EQ(away.second, SUiRect(2, 2, 97, 17));
  EXPECT_EQ(Font()->colours.back(), D().GetLinkColor());
  Move(10, 10);
  ASSERT_EQ(D().GetHighlightWidget(), label);
  auto over = Drawn(label);
  EXPECT_EQ(over.second, SUiRect(3, 3, 98, 18));
  EXPECT_EQ(Font()->colours.back(), D().GetLinkHoverColor());
}

// A layout may put a label at the very ends of the int range (a location
// clamped to INT32_MAX): the margins stop at the ends instead of wrapping.
TEST_F(LabelTest, MarginsAtTheEndsOfTheIntRangeStopThere) {
  const int32_t hi = INT32_MAX, lo = INT32_MIN;
  const struct {
    SUiRect rect;
    SUiRect area;
  } cases[] = {
      {SUiRect(hi - 1, lo, hi, lo + 1), SUiRect(hi, lo + 2, hi - 2, lo)},
      {SUiRect(hi, hi, hi, hi), SUiRect(hi, hi, hi - 2, hi - 2)},
      {SUiRect(lo, lo, lo + 3, lo + 3), SUiRect(lo + 2, lo + 2, lo + 1, lo + 1)},
  };
  for (const auto& c : cases) {
    EvUiLabel* label = Label(SUiRect(0, 0, 100, 20));
    label->SetRect(c.rect, true, false, false);
    label->Refresh();
    EXPECT_EQ(label->GetRememberedRect(), c.area);
  }
  EvUiLabel* label = Label(SUiRect(0, 0, 100, 20));
  label->SetRect(SUiRect(hi - 3, lo, hi, lo + 3), true, false, false);
  label->SetMargins(-5, -7);
  label->Refresh();
  EXPECT_EQ(label->GetRememberedRect(), SUiRect(hi - 8, lo, hi, lo + 10));
}

TEST_F(LabelTest, ResetRemovesTheChildrenAndCopyingNeedsALabel) {
  EvUiLabel* label = Label(SUiRect(0, 0, 99, 19));
  Child(label, UITYPE_WIDGET, "kid", SUiRect(0, 0, 9, 9));
  ASSERT_EQ(label->GetChildren()->GetCount(), 1);
  label->Reset();
  EXPECT_EQ(label->GetChildren()->GetCount(), 0);
  EvUiWidget* button = Make(UITYPE_BUTTON, "b");
  EXPECT_FALSE(label->CopyFrom(button));
  button->Release();
}

}  // namespace
