// The edit box on the screen: lines wrapped by hand-computed widths,
// alignment, scrolling to the cursor, automatic size, the cursor bar and
// drawing. The test font is 8 pixels a byte and 12 high; the box at
// (10, 20) - (91, 119) has the text area (11, 21) - (90, 118), so a text
// item ends at x 90 or later (and wraps) from its tenth byte on.
#include "edit_test_support.h"

namespace uitest {
namespace {

std::vector<std::string> Lines(EvUiEditBox* box) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < box->GetLineCount(); ++i) {
    std::string text = box->GetLine(i)->continuation ? "~" : "";
    for (const SUiRichTextItem& item : box->GetLine(i)->items) text += item.text;
    out.push_back(text);
  }
  return out;
}

struct WrapCase {
  const char* text;
  std::vector<std::string> lines;  // "~" marks a continuation line
};

const WrapCase kWrapCases[] = {
    // 9 bytes fit (72 px); the last space before the tenth byte breaks.
    {"hello world again", {"hello ", "~world ", "~again"}},
    // 16-pixel characters: four fit, and a line may break between any two.
    {"中文中文中文", {"中文中文", "~中文"}},
    // A word longer than the line is cut where the line is full.
    {"abcdefghijklmnop", {"abcdefghi", "~jklmnop"}},
    {"ab中文中文中文", {"ab中文中", "~文中文"}},
    {"short", {"short"}},
};

class EditWrapTest : public EditTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(EditWrapTest, TextWrapsAtHandComputedPoints) {
  EvUiEditBox* box = Box(SUiRect(10, 20, 91, 119), true, true);
  box->SetTextString(GetParam().text);
  EXPECT_EQ(Lines(box), GetParam().lines);
  EXPECT_EQ(box->getText(), GetParam().text);  // soft breaks give no "\n"
  // Lines 12 high (top .. top + 11) start 3 below the bottom before them.
  for (int32_t i = 0; i < box->GetLineCount(); ++i) {
    EXPECT_EQ(box->GetLine(i)->rect[1], 21 + 14 * i);
    EXPECT_EQ(box->GetLine(i)->rect[3], 21 + 14 * i + 11);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, EditWrapTest, ::testing::ValuesIn(kWrapCases));

TEST_F(EditTest, TypingAtTheEndOfAFullLineTakesTheCursorToTheContinuationLine) {
  EvUiEditBox* box = Box(SUiRect(10, 20, 91, 119), true, true);
  box->SetTextString("abcdefgh");
  Type("ij");
  EXPECT_EQ(Lines(box), (std::vector<std::string>{"abcdefghi", "~j"}));
  EXPECT_EQ(box->GetCursorLine(), 1);
  EXPECT_EQ(box->GetCursorChar(), 1);
  // The cursor bar stands after "j": x 11 + 8, on the second line (35 .. 46).
  EXPECT_EQ(RectText(box->GetCursorRect()), "(19,35,21,46)");
  Type("<BS><BS>");
  EXPECT_EQ(Lines(box), (std::vector<std::string>{"abcdefgh"}));
  EXPECT_EQ(box->GetCursorLine(), 0);
  EXPECT_EQ(box->GetCursorChar(), 8);
}

TEST_F(EditTest, DeleteAtTheEndOfAWrappedLineReflowsTheParagraph) {
  EvUiEditBox* box = Box(SUiRect(10, 20, 91, 119), true, true);
  box->SetTextString("abcdefghijkl");
  ASSERT_EQ(Lines(box), (std::vector<std::string>{"abcdefghi", "~jkl"}));
  box->SetCursor(0, 9);
  Type("<DEL>");
  EXPECT_EQ(Lines(box), (std::vector<std::string>{"abcdefghi", "~kl"}));
  EXPECT_EQ(box->getText(), "abcdefghikl");
}

TEST_F(EditTest, APictureWiderThanTheRestMovesToTheNextLine) {
  EvUiEditBox* box = Box(SUiRect(10, 20, 91, 119), true, true);
  box->SetTextString("abcdef");  // ends at x 58
  IUiImage* image = m_images->CreateImage("pic.tga");
  image->SetSourceRect(SUiRect(0, 0, 39, 15));  // 40 x 16: 59 + 39 = 98 passes 90
  SUiRichTextItem picture;
  picture.kind = SUiRichTextItem::IMAGE;
  picture.SetImage(image);
  image->Release();
  ASSERT_TRUE(box->InsertItem(picture));
  ASSERT_EQ(box->GetLineCount(), 2);
  EXPECT_TRUE(box->GetLine(1)->continuation);
  ASSERT_EQ(box->GetLine(1)->GetItemCount(), 1);
  EXPECT_EQ(Rect4(box->GetLine(1)->items[0].rect), "(11,35,50,50)");
  EXPECT_EQ(box->GetCursorLine(), 1);
  EXPECT_EQ(box->GetCursorChar(), 1);
}

TEST_F(EditTest, CentreAlignmentPlacesATenPixelLineAtFortySixToFiftyFive) {
  // A text area from 0 to 99.
  EvUiEditBox* box = Box(SUiRect(-1, 20, 100, 119));
  box->SetTextAlign(UIALIGN_CENTER);
  box->SetTextString("");
  IUiImage* image = m_images->CreateImage("dot.tga");
  image->SetSourceRect(SUiRect(0, 0, 9, 9));
  SUiRichTextItem picture;
  picture.kind = SUiRichTextItem::IMAGE;
  picture.SetImage(image);
  image->Release();
  box->Clear();
  SUiRichTextLine line;
  line.items.push_back(picture);
  box->InsertLine(line, -1);
  const int32_t* r = box->GetLine(0)->items[0].rect;
  EXPECT_EQ(r[0], 46);
  EXPECT_EQ(r[2], 55);
}

TEST_F(EditTest, TheContentScrollsSidewaysInStepsUntilTheCursorShows) {
  EvUiEditBox* box = Box();
  box->SetTextString("");
  Type("abcdefghijklmnopqrst");
  // The cursor would stand at 11 + 160 = 171; two steps of 48 bring it to 75.
  EXPECT_EQ(box->GetScrollX(), -96);
  EXPECT_EQ(box->GetCursorRect().left, 75);
  Type("<H>");
  EXPECT_EQ(box->GetScrollX(), 0);
  EXPECT_EQ(box->GetCursorRect().left, 11);
}

TEST_F(EditTest, TheScrollBarFollowsTheContentAndMovesTheLines) {
  EvUiEditBox* box = Box(SUiRect(10, 20, 109, 69), true);
  box->SetAutoScrollVBox(true);
  // Text area: 21 .. 68 high (48 px) and 11 .. 108 - 19 wide.
  EXPECT_EQ(RectText(box->GetTextRect()), "(11,21,89,68)");
  box->SetTextString("1\n2\n3\n4\n5\n6");
  // Six lines from 21 to 21 + 5 * 14 + 11 = 102: 82 px, 34 more than shown.
  EvUiScrollBarV* bar = box->GetScrollBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->m_iMaximum, 34);
  box->ScrollToEnd();
  EXPECT_EQ(box->GetLine(0)->rect[1], 21 - 34);
  EXPECT_EQ(box->GetLine(5)->rect[3], 68);
  box->ScrollToTop();
  EXPECT_EQ(box->GetLine(0)->rect[1], 21);
}

TEST_F(EditTest, AutoSizeVKeepsTheBottomOneBelowTheLastLine) {
  EvUiEditBox* box = Box(SUiRect(10, 20, 91, 39), true);
  box->SetSize(82, 20);
  box->m_AutoSizeV = true;
  box->SetTextString("a\nb\nc");
  // Three lines: the last ends at 21 + 2 * 14 + 11 = 60.
  EXPECT_EQ(box->GetRect().bottom, 61);
  Type("<CR>");
  EXPECT_EQ(box->GetRect().bottom, 75);
}

TEST_F(EditTest, TheCursorShowsAtOnceAfterAClickAndBlinksEveryHalfSecond) {
  EvUiEditBox* box = Box();
  box->SetTextString("ab");
  LDown(60, 25);
  LUp(60, 25);
  Calls();
  auto cursorDrawn = [&]() {
    box->DrawText(1.0f, nullptr);
    for (const std::string& c : Calls())
      if (c == "fill (27,21,29,32) FFCCAAFF") return true;
    return false;
  };
  EXPECT_TRUE(cursorDrawn());
  FakeNow() += 499;
  EXPECT_TRUE(cursorDrawn());
  FakeNow() += 1;
  EXPECT_FALSE(cursorDrawn());
  FakeNow() += 500;
  EXPECT_TRUE(cursorDrawn());
}

TEST_F(EditTest, SelectedTextIsFilledBehindTheTextAndPasswordsDrawStars) {
  EvUiEditBox* box = Box();
  box->SetTextString("abcd");
  box->SetSelection(0, 1, 0, 3);
  Calls();
  Font()->drawn.clear();
  box->DrawText(1.0f, nullptr);
  const std::vector<std::string> calls = Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "fill (19,21,35,32) CC888877"), calls.end());
  ASSERT_FALSE(Font()->drawn.empty());
  EXPECT_EQ(Font()->drawn[0], "abcd");
  box->m_Password = true;
  Font()->drawn.clear();
  box->DrawText(1.0f, nullptr);
  ASSERT_FALSE(Font()->drawn.empty());
  EXPECT_EQ(Font()->drawn[0], "****");
}

TEST_F(EditTest, ColourSpeedsAdvanceEachColourByteWithTime) {
  EvUiEditBox* box = Box();
  box->SetTextString("x");
  SUiRichTextItem& item = box->GetLine(0)->items[0];
  item.color = 0xFF000000;
  item.colorSpeed[0] = 100;  // blue: 100 a second
  item.colorSpeed[2] = 10;   // red: 10 a second
  box->Update(250);
  box->Update(250);
  EXPECT_EQ(item.color, 0xFF050032u);
}

}  // namespace
}  // namespace uitest
