#include "ui/evui_value.h"

#include <gtest/gtest.h>

#include "ui_test_support.h"

using namespace ui;

namespace {

// A started base with a captured log, so refusals can be seen.
class ValueTest : public uitest::UiTest {};

// ---- rectangles ----------------------------------------------------------------------

struct IntersectCase {
  SUiRect a;
  SUiRect b;
  bool expected;
};

TEST(RectTest, IntersectsIsFalseOnlyWhenTheOtherLiesWhollyToOneSide) {
  const IntersectCase cases[] = {
      {{10, 10, 20, 20}, {15, 15, 30, 30}, true},   // overlap
      {{10, 10, 20, 20}, {0, 12, 9, 14}, false},    // left
      {{10, 10, 20, 20}, {21, 12, 40, 14}, false},  // right
      {{10, 10, 20, 20}, {12, 0, 14, 9}, false},    // above
      {{10, 10, 20, 20}, {12, 21, 14, 40}, false},  // below
      {{10, 10, 20, 20}, {20, 20, 25, 25}, true},   // touching corner (inclusive edges)
      {{10, 10, 20, 20}, {0, 0, 100, 100}, true},   // around it
  };
  for (const IntersectCase& c : cases) EXPECT_EQ(c.a.Intersects(c.b), c.expected) << c.b.left << "," << c.b.top;
}

TEST(RectTest, UnionSizeAndTheTwoAmountInflate) {
  SUiRect r(10, 20, 30, 40);
  r.Union(SUiRect(5, 25, 35, 38));
  EXPECT_EQ(r, SUiRect(5, 20, 35, 40));
  r.SetSize(4, 3);
  EXPECT_EQ(r, SUiRect(5, 20, 8, 22));
  r.Inflate(2, 1);
  EXPECT_EQ(r, SUiRect(3, 19, 10, 23));
}

struct AlignCase {
  int h;
  int v;
  SUiRect expected;
};

TEST(RectTest, AlignInKeepsTheSizeAndCentresRoundingTowardZero) {
  // A 10x5 rectangle (width-1 = 9, height-1 = 4) in (0,0)-(100,50).
  const SUiRect outer(0, 0, 100, 50);
  const AlignCase cases[] = {
      {0, 0, {0, 0, 9, 4}},
      {1, 1, {(0 + 100 - 9) / 2, (0 + 50 - 4) / 2, (0 + 100 - 9) / 2 + 9, (0 + 50 - 4) / 2 + 4}},
      {2, 2, {91, 46, 100, 50}},
      {7, 9, {40, 40, 49, 44}},  // other values leave both axes
  };
  for (const AlignCase& c : cases) {
    SUiRect r(40, 40, 49, 44);
    r.AlignIn(outer, c.h, c.v);
    EXPECT_EQ(r, c.expected) << c.h << "," << c.v;
  }
  // Negative sums round toward zero: (-11 + 0 - 4) / 2 = -7.
  SUiRect r(0, 0, 4, 0);
  r.AlignIn(SUiRect(-11, 0, 0, 0), 1, 0);
  EXPECT_EQ(r.left, -7);
}

// ---- text forms -------------------------------------------------------------------------

struct RectCase {
  const char* text;
  bool ok;
  SUiRect expected;  // from a start of (-1, -1, -1, -1)
};

TEST_F(ValueTest, RectangleTextsParseToInclusiveEdges) {
  const RectCase cases[] = {
      {"10,20,30,40", true, {10, 20, 39, 59}},
      {"0,0,1,1", true, {0, 0, 0, 0}},
      {"-5,-5,10,10", true, {-5, -5, 4, 4}},
      // Edges past the int range stop at its ends.
      {"2147483647,0,16,16", true, {INT32_MAX, 0, INT32_MAX, 15}},
      {"2147483647,2147483647,2147483647,2147483647", true, {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}},
      {"-2147483648,-2147483648,-16,-16", true, {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN}},
      {"10,20,30", false, {10, 20, -1, -1}},  // left and top already set
      {"7", false, {7, -1, -1, -1}},
      {"", false, {-1, -1, -1, -1}},
      {"a,b,c,d", false, {-1, -1, -1, -1}},
  };
  for (const RectCase& c : cases) {
    SUiRect r(-1, -1, -1, -1);
    EXPECT_EQ(UiParseRect(c.text, &r), c.ok) << c.text;
    EXPECT_EQ(r, c.expected) << c.text;
  }
  EXPECT_TRUE(HasLine("[UI] rectangle text '10,20,30' refused: a part is missing or the text is too long\n"));
}

TEST_F(ValueTest, TextsOfTheLimitOrLongerAreRefused) {
  std::string longText(UI_PAIR_TEXT_LIMIT, '1');
  int32_t a = 5;
  int32_t b = 6;
  EXPECT_FALSE(UiParsePair(longText.c_str(), &a, &b));
  EXPECT_EQ(a, 5);
  SUiRect r(1, 2, 3, 4);
  EXPECT_FALSE(UiParseRect(longText.c_str(), &r));
  EXPECT_EQ(r, SUiRect(1, 2, 3, 4));
  UiRichLink link;
  EXPECT_FALSE(UiParseLink(("File:" + std::string(UI_LINK_TEXT_LIMIT, 'x')).c_str(), &link));
  EXPECT_FALSE(UiParsePair(nullptr, &a, &b));
}

TEST_F(ValueTest, RectanglesPairsAndColoursFormatBackToTheirTexts) {
  const char* rects[] = {"10,20,30,40", "0,0,1,1", "-5,7,100,1"};
  for (const char* text : rects) {
    SUiRect r;
    ASSERT_TRUE(UiParseRect(text, &r));
    EXPECT_EQ(UiFormatRect(r), text);
  }
  // A rectangle across the whole int range writes the widest size there is.
  EXPECT_EQ(UiFormatRect(SUiRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX)),
            "-2147483648,-2147483648,2147483647,2147483647");
  int32_t a = 0;
  int32_t b = 0;
  ASSERT_TRUE(UiParsePair("-3,14", &a, &b));
  EXPECT_EQ(UiFormatPair(a, b), "-3,14");
  EXPECT_FALSE(UiParsePair("3,", &a, &b));
  EXPECT_EQ(a, -3);  // unchanged by the refused text

  struct ColourCase {
    const char* text;
    bool ok;
    uint32_t value;
  };
  const ColourCase colours[] = {
      {"#FF00FF00", true, 0xFF00FF00u}, {"xff00ff00", true, 0xFF00FF00u}, {"#ff00", true, 0xFF00u},
      {"#", true, 0u},                  {"#12zz", true, 0x12u},            {"#123456789", true, 0xFFFFFFFFu},
      {"", false, 7u},
  };
  for (const ColourCase& c : colours) {
    uint32_t v = 7;
    EXPECT_EQ(UiParseColor(c.text, &v), c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  EXPECT_EQ(UiFormatColor(0x0000FF00u), "#ff00");
  EXPECT_EQ(UiFormatColor(0xFF00FF00u), "#ff00ff00");
  EXPECT_EQ(UiFormatColor(0), "#0");
  EXPECT_TRUE(HasLine("[UI] colour text '' refused: it is empty\n"));
}

struct LinkCase {
  const char* text;
  bool ok;
  int kind;
  const char* linkText;
  uint32_t image;
  const char* formatted;
};

TEST_F(ValueTest, LinksParseByTheirKindAndKeepColonsInTheirText) {
  const LinkCase cases[] = {
      {"Widget:main.btnOk", true, 2, "main.btnOk", 0, "Widget:main.btnOk"},
      {"File:a.txt", true, 1, "a.txt", 0, "File:a.txt"},
      {"String:x", true, 3, "x", 0, "String:x"},
      {"ImgString:a:b", true, 3, "a:b", 1, "ImgString:a:b"},
      {"File", true, 1, "", 0, "File:"},
      {"Link:x", false, 0, "", 0, "Unknown:"},
  };
  for (const LinkCase& c : cases) {
    UiRichLink link;
    EXPECT_EQ(UiParseLink(c.text, &link), c.ok) << c.text;
    EXPECT_EQ(link.kind, c.kind) << c.text;
    EXPECT_EQ(link.text, c.linkText) << c.text;
    EXPECT_EQ(link.byte, c.image) << c.text;
    EXPECT_EQ(UiFormatLink(link), c.formatted) << c.text;
  }
  EXPECT_TRUE(HasLine("[UI] link text 'Link:x' refused: unknown kind\n"));
}

// ---- double-byte positions ----------------------------------------------------------------

struct ByteCase {
  int32_t pos;
  EUiByteKind kind;
};

TEST_F(ValueTest, LeadByteAtWalksCharactersFromTheStart) {
  // "中a文" in GBK: D6 D0 'a' CE C4; the trail bytes look like lead bytes.
  const char* text = "中a文";
  ASSERT_EQ(std::string(text), std::string("\xD6\xD0" "a\xCE\xC4"));
  const ByteCase cases[] = {{0, UIBYTE_LEAD},   {1, UIBYTE_TRAIL},  {2, UIBYTE_SINGLE}, {3, UIBYTE_LEAD},
                            {4, UIBYTE_TRAIL},  {5, UIBYTE_SINGLE}, {9, UIBYTE_SINGLE}, {-1, UIBYTE_SINGLE}};
  for (const ByteCase& c : cases) EXPECT_EQ(LeadByteAt(text, c.pos), c.kind) << c.pos;
  EXPECT_TRUE(IsLeadBytePos(text, 3));
  EXPECT_FALSE(IsLeadBytePos(text, 4));
  // A lead byte with nothing after it is a character of its own.
  EXPECT_EQ(LeadByteAt("a\xD6", 1), UIBYTE_SINGLE);
  EXPECT_EQ(LeadByteAt("a\xD6", 2), UIBYTE_SINGLE);
}

struct BreakCase {
  const char* text;
  int32_t pos;
  int32_t expected;
};

TEST_F(ValueTest, FindBreakPosNeverCutsACharacter) {
  const BreakCase cases[] = {
      {"ab cd", 4, 3},        // just after the space
      {"ab cd", 2, 2},        // at the space itself
      {"ab cd", 9, 9},        // past the end
      {"ab cd", 0, 0},
      {"abcd", 3, 0},         // nowhere to break
      {"中文ab", 5, 4},       // after the last double-byte character
      {"中文ab", 2, 2},       // at a lead byte
      {"a中文", 4, 3},        // pos on a trail byte: the break is before that character
      {"x 中", 3, 2},         // ... and a space before it still counts
  };
  for (const BreakCase& c : cases) {
    const int32_t at = FindBreakPos(c.text, c.pos);
    EXPECT_EQ(at, c.expected) << c.text << " @" << c.pos;
    // Whatever it answers is never the trail byte of a character.
    EXPECT_NE(LeadByteAt(c.text, at), UIBYTE_TRAIL) << c.text << " @" << c.pos;
  }
}

}  // namespace
