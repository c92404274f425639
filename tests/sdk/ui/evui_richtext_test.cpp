// Rich text: UiRichText XML read into lines and items, hard line breaks,
// pictures that cannot be made, the writer's exact form and round trips,
// line and item operations, and the inline colour, link and break codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/evui_richtext.h"
#include "ui_test_support.h"

namespace {

using namespace ui;

class RichTextTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(StartDesktop());
  }
  // The lines' texts, items joined by "|", lines by "/".
  static std::string Shape(const EvUiRichText& rt) {
    std::string out;
    for (int l = 0; l < rt.GetLineCount(); ++l) {
      if (l) out += "/";
      const SUiRichTextLine* line = rt.GetLine(l);
      for (size_t i = 0; i < line->items.size(); ++i) {
        if (i) out += "|";
        const SUiRichTextItem& it = line->items[i];
        out += it.kind == SUiRichTextItem::TEXT ? it.text : "[" + std::to_string(it.kind) + "]";
      }
    }
    return out;
  }
  static std::string Doc(const std::string& items) {
    return "<UiRichText><Line><Items>" + items + "</Items></Line></UiRichText>";
  }
};

TEST_F(RichTextTest, ItemsReadTheirAttributes) {
  EvUiRichText rt;
  ASSERT_TRUE(rt.LoadFromString(
      Doc("<Item type=\"TEXT\" text=\"ab\" font=\"big\" fontsize=\"14\" param1=\"7\" param2=\"-2\" strParam=\"s\" "
          "color=\"#ff0000\" shadowColor=\"#80000000\" hlink=\"String:a:b\" underline=\"true\"/>"
          "<Item text=\"x\" color=\"#\" hlink=\"Url:x\"/>")
          .c_str(),
      false, false));
  ASSERT_EQ(rt.GetLineCount(), 1);
  const SUiRichTextItem& a = rt.GetLine(0)->items[0];
  EXPECT_EQ(a.text, "ab");
  EXPECT_EQ(a.font, "big");
  EXPECT_EQ(a.fontSize, 14);
  EXPECT_EQ(a.param1, 7);
  EXPECT_EQ(a.param2, -2);
  EXPECT_EQ(a.strParam, "s");
  EXPECT_EQ(a.color, 0x00FF0000u);
  EXPECT_EQ(a.shadowColor, 0x80000000u);
  EXPECT_EQ(a.link.kind, UiRichLink::KIND_STRING);
  EXPECT_EQ(a.link.text, "a:b");
  EXPECT_EQ(a.underline, 1);
  const SUiRichTextItem& b = rt.GetLine(0)->items[1];
  EXPECT_EQ(b.color, 0xFFFFFFFFu);  // one character alone is no colour
  EXPECT_EQ(b.link.kind, 0);
}

TEST_F(RichTextTest, DocumentsThatAreNoRichTextOrNoXml) {
  struct Case {
    const char* text;
    bool ok;
    int lines;
  } cases[] = {
      {"<Text><Line/></Text>", true, 0},
      {"<UiRichText><Line/><Other/><Line><Items><Item text=\"a\"/><X/></Items></Line></UiRichText>", true, 2},
      {"<UiRichText><Line><Items><Item text=\"a\"", false, 0},
      {"", false, 0},
      {"not xml at all <<<", false, 0},
  };
  for (const Case& c : cases) {
    EvUiRichText rt;
    rt.LoadFromString("<UiRichText><Line/></UiRichText>", false, false);
    EXPECT_EQ(rt.LoadFromString(c.text, false, false), c.ok) << c.text;
    EXPECT_EQ(rt.GetLineCount(), c.lines) << c.text;  // replaced even when it fails
  }
  EvUiRichText rt;
  m_lines.clear();
  EXPECT_FALSE(rt.LoadFromFile("no/such/file.xml", false, false));
  EXPECT_TRUE(HasLine("[EvUiRichText::LoadFromFile] Parse file 'no/such/file.xml'error"));
}

TEST_F(RichTextTest, NewlinesInsideATextStartNewLines) {
  EvUiRichText rt;
  ASSERT_TRUE(rt.LoadFromString(
      Doc("<Item text=\"ab\ncd\nef\"/><Item text=\"gh\"/><Item text=\"end\n\"/>").c_str(), false, false));
  EXPECT_EQ(Shape(rt), "ab/cd/ef|gh|end\n");
}

TEST_F(RichTextTest, APictureThatCannotBeMadeLeavesATextItem) {
  EvUiRichText rt;
  ASSERT_TRUE(rt.LoadFromString(Doc("<Item type=\"IMAGE\" text=\"t\"><Image File=\"missing.tga\"/></Item>"
                                    "<Item type=\"IMAGE\"><Image File=\"ok.tga\" Source=\"1,2,3,4\" "
                                    "Transparency=\"0.5\" ColorOp=\"2\"/></Item>")
                                    .c_str(),
                                false, false));
  EXPECT_EQ(Shape(rt), "t|[1]");
  const SUiRichTextItem& pic = rt.GetLine(0)->items[1];
  ASSERT_NE(pic.image, nullptr);
  EXPECT_EQ(pic.image->m_iTile, 1);
  EXPECT_EQ(pic.image->m_rcSource.right, 1 + 3 - 1);
  EXPECT_EQ(pic.image->m_iColorMode, 2);
  // The item holds a reference; the factory sees it live until the text goes.
  EXPECT_EQ(m_images->GetLiveCount(), 1);
  rt.Clear();
  EXPECT_EQ(m_images->GetLiveCount(), 0);
}

TEST_F(RichTextTest, APictureWithoutASourceKeepsTheWholeImageAndLogsNothing) {
  EvUiRichText rt;
  ASSERT_TRUE(rt.LoadFromString(Doc("<Item type=\"IMAGE\"><Image File=\"ok.tga\"/></Item>"
                                    "<Item type=\"IMAGE\"><Image File=\"ok.tga\" Source=\"1,2\"/></Item>")
                                    .c_str(),
                                false, false));
  ASSERT_EQ(Shape(rt), "[1]|[1]");
  const SUiRect& whole = rt.GetLine(0)->items[0].image->m_rcSource;
  EXPECT_EQ(whole.left, 0);
  EXPECT_EQ(whole.right, 0);
  // Only the rectangle that is there but short is refused, with its line.
  EXPECT_FALSE(HasLine("[UI] rectangle text '' refused"));
  EXPECT_TRUE(HasLine("[UI] rectangle text '1,2' refused"));
}

TEST_F(RichTextTest, TheWriterHasAnExactFormAndReadsBackTheSame) {
  EvUiRichText empty;
  EXPECT_EQ(empty.ToXml(), "<UiRichText>\n</UiRichText>\n");
  EvUiRichText rt;
  SUiRichTextLine line;
  SUiRichTextItem a;
  a.text = "hi";
  a.color = 0xFF00FF00u;
  a.link.kind = UiRichLink::KIND_STRING;
  a.link.byte = 1;
  a.link.text = "q";
  a.param1 = 3;
  SUiRichTextItem b;
  b.text = "plain";
  line.InsertItem(a, -1);
  line.InsertItem(b, 1);
  rt.AddLine(line);
  rt.AddLine(SUiRichTextLine());
  const std::string want =
      "<UiRichText>\n"
      "  <Line><Items>\n"
      "    <Item type=\"TEXT\" text=\"hi\" color=\"#ff00ff00\" hlink=\"ImgString:q\" param1=\"3\" />\n"
      "    <Item type=\"TEXT\" text=\"plain\" />\n"
      "  </Items></Line>\n"
      "  <Line/></UiRichText>\n";
  EXPECT_EQ(rt.ToXml(), want);
  EvUiRichText back;
  ASSERT_TRUE(back.LoadFromString(rt.ToXml().c_str(), false, false));
  EXPECT_EQ(back.ToXml(), want);
  // A picture writes its file, source and one decimal of transparency.
  EvUiRichText pic;
  ASSERT_TRUE(pic.LoadFromString(
      Doc("<Item type=\"IMAGE\"><Image File=\"p.tga\" Source=\"1,2,3,4\" Transparency=\"0.25\"/></Item>").c_str(),
      false, false));
  EXPECT_NE(pic.ToXml().find("<Image File=\"p.tga\" Source=\"1,2,3,4\" Transparency=\"0.2\" />\n    </Item>"),
            std::string::npos)
      << pic.ToXml();
  // A source past the end of the int range stops there, and writes what it
  // reads back as.
  EvUiRichText far;
  ASSERT_TRUE(far.LoadFromString(
      Doc("<Item type=\"IMAGE\"><Image File=\"p.tga\" Source=\"2147483647,0,16,16\"/></Item>").c_str(), false,
      false));
  ASSERT_NE(far.GetLine(0)->items[0].image, nullptr);
  EXPECT_EQ(far.GetLine(0)->items[0].image->m_rcSource, SUiRect(INT32_MAX, 0, INT32_MAX, 15));
  EXPECT_NE(far.ToXml().find("Source=\"2147483647,0,1,16\""), std::string::npos) << far.ToXml();
}

TEST_F(RichTextTest, LineOperationsKeepTheirBounds) {
  SUiRichTextLine line;
  SUiRichTextItem a, b, c;
  a.text = "aa";
  b.kind = SUiRichTextItem::IMAGE;
  c.text = "ccc";
  EXPECT_TRUE(line.InsertItem(a, 0));
  EXPECT_TRUE(line.InsertItem(c, 1));  // the count appends
  EXPECT_TRUE(line.InsertItem(b, 1));
  EXPECT_FALSE(line.InsertItem(b, 9));
  EXPECT_EQ(line.GetItemCount(), 3);
  EXPECT_EQ(line.GetLength(), 2 + 1 + 3);
  EXPECT_EQ(line.GetItem(3), nullptr);
  EXPECT_EQ(line.NextItem(line.GetItem(2)), nullptr);
  EXPECT_EQ(line.PrevItem(line.GetItem(0)), nullptr);
  EXPECT_EQ(line.NextItem(line.GetItem(0)), line.GetItem(1));
  EXPECT_EQ(line.IndexOf(&a), -1);
  EXPECT_TRUE(line.RemoveItem(line.GetItem(1)));
  EXPECT_EQ(line.GetLength(), 5);
}

// ---- inline codes ------------------------------------------------------------------------

struct CodeCase {
  const char* text;
  uint32_t colour;  // of the one item before expansion
  const char* shape;
  std::vector<uint32_t> colours;  // of the first line's items
};

TEST_F(RichTextTest, InlineCodesSplitItemsAndLines) {
  const CodeCase cases[] = {
      {"Hello #Rworld", 0xFFEEEEEE, "Hello |world", {0xFFEEEEEE, 0xFFEE1111}},
      {"#Rred#nplain", 0xFFFFFFFF, "|red|plain", {0xFFFFFFFF, 0xFFEE1111, 0xFFFFFFFF}},
      {"#c00FF00text", 0xFFFFFFFF, "|text", {0xFFFFFFFF, 0xFF00FF00}},
      {"ab#c12", 0xFFFFFFFF, "ab#c12", {0xFFFFFFFF}},
      {"##", 0xFFFFFFFF, "##", {0xFFFFFFFF}},
      {"a#", 0xFFFFFFFF, "a#", {0xFFFFFFFF}},
      {"#hxyz#Gg", 0xFFFFFFFF, "#hxyz|g", {0xFFFFFFFF, 0xFF11EE11}},
      {"\"q\"#Yy", 0xFFFFFFFF, "'q'|y", {0xFFFFFFFF, 0xFFFFFF11}},
      {"#Zz", 0xFFFFFFFF, "#Zz", {0xFFFFFFFF}},
      {"one#rtwo", 0xFFFFFFFF, "one/two", {0xFFFFFFFF}},
      {"x#B#Kk", 0xFFFFFFFF, "x||k", {0xFFFFFFFF, 0xFF1111E0, 0xFF101010}},
      // A "#" before a double-byte character: its trail byte is never a code.
      {"#中#W", 0xFFFFFFFF, "#中|", {0xFFFFFFFF, 0xFFEEEEEE}},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.text);
    EvUiRichText rt;
    SUiRichTextLine line;
    SUiRichTextItem item;
    item.text = c.text;
    item.color = c.colour;
    line.InsertItem(item, -1);
    rt.AddLine(line);
    rt.ExpandCodes();
    EXPECT_EQ(Shape(rt), c.shape);
    const SUiRichTextLine* first = rt.GetLine(0);
    ASSERT_EQ(first->items.size(), c.colours.size());
    for (size_t i = 0; i < c.colours.size(); ++i) EXPECT_EQ(first->items[i].color, c.colours[i]) << i;
  }
}

TEST_F(RichTextTest, LinkAndUnderlineCodesCarryTheirStyleUntilNormal) {
  EvUiRichText rt;
  ASSERT_TRUE(rt.LoadFromString(Doc("<Item text=\"#h[String:abc]click#n after #uun\"/>"
                                    "<Item type=\"IMAGE\"><Image File=\"i.tga\"/></Item>")
                                    .c_str(),
                                false, true));
  EXPECT_EQ(Shape(rt), "|click| after |un|[1]");
  const SUiRichTextLine* l = rt.GetLine(0);
  EXPECT_EQ(l->items[1].link.kind, UiRichLink::KIND_STRING);
  EXPECT_EQ(l->items[1].link.text, "abc");
  EXPECT_EQ(l->items[2].link.kind, 0);
  EXPECT_EQ(l->items[3].underline, 1);
  // A break moves the items after it to the new line.
  EvUiRichText br;
  ASSERT_TRUE(br.LoadFromString(
      Doc("<Item text=\"one#rtwo\"/><Item type=\"IMAGE\"><Image File=\"i.tga\"/></Item>").c_str(), false, true));
  EXPECT_EQ(Shape(br), "one/two|[1]");
}

}  // namespace
