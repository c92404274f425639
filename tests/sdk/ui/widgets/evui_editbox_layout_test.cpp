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

TEST_F(EditTest, APictureStartingALineMovesOnlyWhereTheNextLineStartsFurtherLeft) {
  // A 60-pixel picture after an indent of 30 ends at 11 + 30 + 59 = 100,
  // past 90, though narrower than the 80-pixel text area.
  struct Case {
    int32_t indent, continuationIndent;
    std::vector<int32_t> itemsPerLine;
    int32_t left;  // the picture's left edge
  } cases[] = {
      {30, 30, {1}, 41},     // the next line gives no more room: it stays
      {30, 40, {1}, 41},
      {30, 0, {0, 1}, 11},   // the continuation line starts at the edge
  };
  for (const Case& c : cases) {
    EvUiEditBox* box = Box(SUiRect(10, 20, 91, 119), true, true);
    box->Clear();
    IUiImage* image = m_images->CreateImage("wide.tga");
    image->SetSourceRect(SUiRect(0, 0, 59, 9));
    SUiRichTextItem picture;
    picture.kind = SUiRichTextItem::IMAGE;
    picture.SetImage(image);
    image->Release();
    SUiRichTextLine line;
    line.indent = c.indent;
    line.continuationIndent = c.continuationIndent;
    line.items.push_back(picture);
    ASSERT_TRUE(box->InsertLine(line, -1));
    std::vector<int32_t> counts;
    for (int32_t i = 0; i < box->GetLineCount(); ++i) counts.push_back(box->GetLine(i)->GetItemCount());
    EXPECT_EQ(counts, c.itemsPerLine) << c.indent << "/" << c.continuationIndent;
    const SUiRichTextLine* last = box->GetLine(box->GetLineCount() - 1);
    ASSERT_EQ(last->GetItemCount(), 1);
    EXPECT_EQ(last->items[0].rect[0], c.left);
    EXPECT_EQ(last->items[0].rect[2], c.left + 59);
  }
}

TEST_F(EditTest, ScrollingToTheCursorEndsWhenScrollingCannotMoveIt) {
  // A text area narrower than nothing: (11, 21) - (10, 118); the cursor of
  // a box without lines stands at its left edge whatever the scroll.
  EvUiEditBox* narrow = Box(SUiRect(10, 20, 11, 119));
  narrow->Clear();
  ASSERT_EQ(narrow->GetLineCount(), 0);
  Type("<H>");
  EXPECT_EQ(narrow->GetScrollX(), 0);
  EXPECT_EQ(narrow->GetCursorRect().left, 11);
  // A box without input keeps its cursor bar where it was (0, 0, -1, -1),
  // right of a text area that lies left of the screen.
  EvUiEditBox* shown = Box(SUiRect(-200, 20, -100, 119));
  shown->SetEnableInput(false);
  shown->SetTextString("abc");
  shown->ScrollToCursor();
  EXPECT_EQ(shown->GetScrollX(), 0);
  EXPECT_EQ(shown->GetLine(0)->items[0].rect[0], -199);
}

TEST_F(EditTest, ATextItemIsAsHighAsItsFontsGlyphCellsScaledToItsSize) {
  // The font is 12 high with 16-pixel cells: a line of its own height is
  // 16 high, one of size 9 is 9 x 16 / 12 = 12 high; the test font, whose
  // cells are its size, keeps 12.
  ASSERT_NE(m_fonts->LoadFont("cell", "cell", 12, 0, "", 1), nullptr);
  struct Case {
    const char* font;
    int32_t size;
    int32_t height;
  } cases[] = {{"cell", 0, 16}, {"cell", 9, 12}, {"cell", 12, 16}, {"normal", 0, 12}, {"", 0, 12}};
  EvUiEditBox* box = Box(SUiRect(10, 20, 91, 119), true);
  for (const Case& c : cases) {
    box->Clear();
    SUiRichTextItem text;
    text.text = "ab";
    text.font = c.font;
    text.fontSize = c.size;
    SUiRichTextLine line;
    line.items.push_back(text);
    ASSERT_TRUE(box->InsertLine(line, -1));
    ASSERT_EQ(box->GetLine(0)->GetItemCount(), 1);
    const int32_t* r = box->GetLine(0)->items[0].rect;
    EXPECT_EQ(r[3] - r[1] + 1, c.height) << c.font << " " << c.size;
    EXPECT_EQ(box->GetLine(0)->rect[3] - box->GetLine(0)->rect[1] + 1, c.height) << c.font << " " << c.size;
  }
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

TEST_F(EditTest, APictureWiderThanTheWholeTextAreaStaysOnItsLine) {
  EvUiEditBox* box = Box(SUiRect(10, 20, 91, 119), true, true);
  box->SetTextString("ab");  // ends at x 26
  IUiImage* image = m_images->CreateImage("banner.tga");
  image->SetSourceRect(SUiRect(0, 0, 89, 9));  // 90 wide, the text area 80
  SUiRichTextItem picture;
  picture.kind = SUiRichTextItem::IMAGE;
  picture.SetImage(image);
  image->Release();
  ASSERT_TRUE(box->InsertItem(picture));
  ASSERT_EQ(box->GetLineCount(), 1);
  ASSERT_EQ(box->GetLine(0)->GetItemCount(), 2);
  // It sits on the bottom of the 12-pixel text line (21 .. 32).
  EXPECT_EQ(Rect4(box->GetLine(0)->items[1].rect), "(27,23,116,32)");
}

TEST_F(EditTest, AlignmentShiftsTheItemsButNotTheLineRectangle) {
  // A text area from 0 to 99 and a 10-pixel picture laid out from 0.
  struct Case {
    uint32_t align;
    int32_t left;
  } cases[] = {{UIALIGN_LEFT, 0}, {UIALIGN_CENTER, 46}, {UIALIGN_RIGHT, 91}};
  for (const Case& c : cases) {
    EvUiEditBox* box = Box(SUiRect(-1, 20, 100, 119));
    box->SetTextAlign(c.align);
    box->Clear();
    IUiImage* image = m_images->CreateImage("dot.tga");
    image->SetSourceRect(SUiRect(0, 0, 9, 9));
    SUiRichTextItem picture;
    picture.kind = SUiRichTextItem::IMAGE;
    picture.SetImage(image);
    image->Release();
    SUiRichTextLine line;
    line.items.push_back(picture);
    box->InsertLine(line, -1);
    EXPECT_EQ(box->GetLine(0)->items[0].rect[0], c.left) << c.align;
    EXPECT_EQ(box->GetLine(0)->items[0].rect[2], c.left + 9) << c.align;
    EXPECT_EQ(box->GetLine(0)->rect[0], 0) << c.align;
    EXPECT_EQ(box->GetLine(0)->rect[2], 9) << c.align;
  }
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
