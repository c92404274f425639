// Game markup to rich-text XML: each escape as a table of inputs and the XML
// they give, the wrapping functions, and the length limit of a line.
#include "shared/misc/game_markup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "shared/shared_test_support.h"

namespace {

class MarkupTest : public gstest::SharedTest {};

// The item a run gives without a font, built here from the item format.
std::string Item(const std::string& text, uint32_t colour) {
  char b[512];
  std::snprintf(b, sizeof b, "<Item text=\"%s\" color=\"#%08x\"/>", text.c_str(), colour);
  return b;
}
std::string Under(const std::string& text, uint32_t colour) {
  char b[512];
  std::snprintf(b, sizeof b, "<Item text=\"%s\" color=\"#%08x\" underline=\"true\" />", text.c_str(), colour);
  return b;
}
std::string Link(const std::string& text, int x, int y, const char* hint) {
  char b[512];
  std::snprintf(b, sizeof b,
                "<Item text=\"%s\" color=\"#ff11e011\" underline=\"true\" "
                "hlink=\"String:task:locate?px=%d&py=%d&hint=%s\"/>",
                text.c_str(), x, y, hint);
  return b;
}
std::string Line(const std::string& items) { return "<Line><Items>" + items + "</Items></Line>"; }

const uint32_t kGrey = 0xff808080u;

struct MarkupCase {
  const char* name;
  std::string markup;
  std::string xml;
};

TEST_F(MarkupTest, EachEscapeGivesItsXml) {
  const MarkupCase cases[] = {
      {"plain", "abc", Line(Item("abc", kGrey))},
      {"empty", "", Line("")},
      {"red then default", "#Rred#nback", Line(Item("red", 0xffe01111u) + Item("back", kGrey))},
      {"all colours", "#Ga#Bb#Yc#Wd#Ke",
       Line(Item("a", 0xff11e011u) + Item("b", 0xff1111e0u) + Item("c", 0xffe0e010u) + Item("d", 0xffe0e0e0u) +
            Item("e", 0xff121212u))},
      {"underline", "x#uy#nz", Line(Item("x", kGrey) + Under("y", kGrey) + Item("z", kGrey))},
      {"line break", "a#rb", Line(Item("a", kGrey)) + Line(Item("b", kGrey))},
      {"break at start", "#ra", Line("") + Line(Item("a", kGrey))},
      {"hex colour", "#c00ff00green", Line(Item("green", 0xff00ff00u))},
      {"short hex ends", "x#cABC", Line(Item("x", kGrey))},
      {"bad hex", "#cZZZZZZtext", Line(Item("text", 0xff000000u))},
      {"hash hash", "a##b", Line(Item("a#b", kGrey))},
      {"dangling hash", "ab#", Line(Item("ab", kGrey))},
      {"b is ignored", "ab#bcd", Line(Item("abcd", kGrey))},
      {"h without position", "ab#hcd", Line(Item("abcd", kGrey))},
      {"unknown letter", "a#xb", Line(Item("a#xb", kGrey))},
      {"quotes", "say \"hi\" <&>", Line(Item("say 'hi' <&>", kGrey))},
      {"two escapes no text", "#R#Gx", Line(Item("x", 0xff11e011u))},
      {"GBK trail byte is no markup", "\xb0#", Line(Item("\xb0#", kGrey))},
      {"lead byte at end", "a\xb0", Line(Item("a", kGrey))},
      {"hash then lead byte", "#\xb0\xa1z", Line(Item("#\xb0\xa1z", kGrey))},
  };
  for (const MarkupCase& c : cases) {
    std::string out = "pre:";
    GameMarkupToRichLine(out, c.markup, kGrey, nullptr, 12, 0, 0, "");
    EXPECT_EQ(out, "pre:" + c.xml) << c.name;
  }
}

TEST_F(MarkupTest, ALinkRunsUntilTheNextColourOrBreakAndASecondLinkStaysALink) {
  std::string out;
  GameMarkupToRichLine(out, "go #hhere#hthere#Rstop", kGrey, nullptr, 12, 10, 20, "camp");
  EXPECT_EQ(out, Line(Item("go ", kGrey) + Link("here", 10, 20, "camp") + Link("there", 10, 20, "camp") +
                      Item("stop", 0xffe01111u)));
}

TEST_F(MarkupTest, AFontAddsItsAttributesToEveryItemForm) {
  std::string out;
  GameMarkupToRichLine(out, "a#ub#hc", kGrey, "song", 14, 1, 2, "h");
  EXPECT_EQ(out, Line("<Item text=\"a\" color=\"#ff808080\" font=\"song\" fontsize=\"14\"/>"
                      "<Item text=\"b\" color=\"#ff808080\" font=\"song\" fontsize=\"14\" underline=\"true\" />"
                      "<Item text=\"c\" color=\"#ff11e011\" font=\"song\" fontsize=\"14\" underline=\"true\" "
                      "hlink=\"String:task:locate?px=1&py=2&hint=h\"/>"));
}

TEST_F(MarkupTest, TheDocumentFunctionsWrapTheLines) {
  std::string out;
  MarkupToRichTextDoc(out, "#Rx", "f", 9);
  EXPECT_EQ(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><UiRichText>" +
                     Line("<Item text=\"x\" color=\"#ffe01111\" font=\"f\" fontsize=\"9\"/>") + "</UiRichText>");
  out.clear();
  PlainRichLine(out, "#R\"", 0xff010203u, "f", 9);
  EXPECT_EQ(out, "<Line><Items> <Item text=\"#R\"\" font=\"f\" fontsize=\"9\" color=\"#ff010203\"/> </Items></Line>");
  out.clear();
  RichText_EmptyLine(out);
  EXPECT_EQ(out, "<Line><Items></Items></Line>");
  out.clear();
  PlainRichLine(out, std::string(5000, 'x').c_str(), 0, "f", 9);
  EXPECT_EQ(out, "");
}

TEST_F(MarkupTest, ALineNeverPassesItsLimitAndStaysClosed) {
  // Items of 1000 characters: the fifth would pass 4095 and is logged.
  std::string markup;
  for (int i = 0; i < 6; ++i) markup += std::string(1000, static_cast<char>('a' + i)) + "#R";
  std::string out;
  GameMarkupToRichLine(out, markup, kGrey, nullptr, 12, 0, 0, "");
  EXPECT_LE(out.size(), static_cast<size_t>(GAME_MARKUP_LINE_MAX));
  EXPECT_EQ(out.substr(out.size() - 15), "</Items></Line>");
  EXPECT_NE(out.find(std::string(1000, 'c')), std::string::npos);
  EXPECT_EQ(out.find(std::string(1000, 'e')), std::string::npos);
  int logged = 0;
  for (const std::string& l : lines) logged += l.rfind("ERRO xml helper: out of range: ", 0) == 0;
  EXPECT_GE(logged, 1) << All();
  // Line breaks stop the text once no room is left to close the line.
  std::string breaks;
  for (int i = 0; i < 400; ++i) breaks += "#r";
  out.clear();
  GameMarkupToRichLine(out, breaks, kGrey, nullptr, 12, 0, 0, "");
  EXPECT_LE(out.size(), static_cast<size_t>(GAME_MARKUP_LINE_MAX));
  EXPECT_EQ(out.substr(out.size() - 15), "</Items></Line>");
}

}  // namespace
