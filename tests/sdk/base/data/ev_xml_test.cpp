#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/data/ev_archive.h"
#include "base/core/ev_mem_packet.h"
#include "base/core/ev_unicode.h"
#include "base/data/ev_xml.h"
#include "sdk/base/ev_file_test_support.h"

namespace ev_xml_test {

using ev_base::EvArchive;
using ev_base::EvMemPacket;
using ev_base::EvMemoryArchive;
using ev_base::EvXml;
using ev_base::EvXmlDoc;

namespace {

// Writes down every callback as a short text.
class Recorder : public EvXml {
 public:
  explicit Recorder(const char* name = "t.xml") { m_strFileName = name; }
  void OnError(const char* fileName, const char* message, int l, int c, const char* ex,
               int car) override {
    ++errors;
    this->message = message;
    line = l;
    column = c;
    excerpt = ex ? ex : "<null>";
    caret = car;
    EvXml::OnError(fileName, message, l, c, ex, car);
  }
  void OnDeclaration(const char* t) override { events.push_back(std::string("decl:") + t); }
  void OnStartElement(const char* n) override { events.push_back(std::string("start:") + n); }
  void OnStartTagEnd() override { events.push_back("tagend"); }
  void OnEmptyElementEnd() override { events.push_back("empty"); }
  void OnAttribute(const char* n, const char* v) override {
    events.push_back(std::string("attr:") + n + "=" + v);
  }
  void OnEndElement(const char* n) override { events.push_back(std::string("end:") + n); }
  void OnText(const char* t) override { events.push_back(std::string("text:") + t); }
  void OnComment(const char*) override { events.push_back("comment"); }

  std::vector<std::string> events;
  int errors = 0;
  std::string message;
  int line = -1;
  int column = -1;
  std::string excerpt;
  int caret = -1;
};

bool Parse(Recorder& r, const std::string& text) {
  EvXmlParser parser;
  return parser.Parse(&r, text.c_str());
}

typedef std::vector<std::string> Events;

// ---- parser: accepted text -----------------------------------------------------

struct EventCase {
  const char* name;
  std::string text;
  Events expected;
};

TEST(EvXmlParser, ReportsWhatItReads) {
  const EventCase cases[] = {
      {"empty text", "", {}},
      {"only whitespace and comments", " \r\n <!-- hi --> <!----> \t", {"comment", "comment"}},
      {"start tag over several lines, spaces around =",
       "<a\n  b = \"1\"\n\tc=\"x\"\"y\"\n/>",
       {"start:a", "attr:b=1", "attr:c=x\"y", "empty"}},
      {"entities in a value", "<a v=\"&amp;&lt;&gt;&quot;&apos;&foo;&\"/>",
       {"start:a", "attr:v=&<>\"'&foo;&", "empty"}},
      {"empty value and doubled quotes", "<a v=\"\" w=\"\"\"\"/>",
       {"start:a", "attr:v=", "attr:w=\"", "empty"}},
      {"value keeps line breaks and spaces", "<a v=\" x\r\n y \"/>",
       {"start:a", "attr:v= x\r\n y ", "empty"}},
      {"text trimmed, inner spaces kept", "<a> x  y\r\n</a>",
       {"start:a", "tagend", "text:x  y", "end:a"}},
      {"blank text between elements", "<a> <b/>  \r\n <c></c> </a>",
       {"start:a", "tagend", "start:b", "empty", "start:c", "tagend", "end:c", "end:a"}},
      {"entities in text", "<a>1 &lt; 2 &amp;&amp; &x;&</a>",
       {"start:a", "tagend", "text:1 < 2 && &x;&", "end:a"}},
      {"xml declaration", "<?xml version=\"1.0\"?><a/>",
       {"decl:xml  version=\"1.0\"", "start:a", "empty"}},
      {"whitespace after the target keeps its first byte", "<?pi \t\r\n x ?>",
       {"decl:pi  x "}},
      {"a tab after the target", "<?pi\tx?>", {"decl:pi \tx"}},
      {"instruction with ? and <", "<?pi x?<y?" "?>", {"decl:pi  x?<y?"}},
      {"instruction with no text", "<?XM?>", {"decl:XM "}},
      {"a third hyphen keeps a comment open", "<a><!-- a --->b--></a>",
       {"start:a", "tagend", "comment", "end:a"}},
      {"nested elements", "<a><b>t</b><c x=\"1\"/></a>",
       {"start:a", "tagend", "start:b", "tagend", "text:t", "end:b", "start:c", "attr:x=1",
        "empty", "end:a"}},
      {"names of odd bytes", "<_`{|}~\x7F a1_9=\"\"/>",
       {"start:_`{|}~\x7F", "attr:a1_9=", "empty"}},
      {"text ends after <!", "<a/><!", {"start:a", "empty"}},
      {"text ends after <!-", "<a/><!-", {"start:a", "empty"}},
      {"text ends after </", "</", {}},
      {"text ends after <?", "<?", {}},
      {"text ends inside an instruction", "<a/><?pi abc", {"start:a", "empty"}},
      {"numeric references stay as written", "<a v=\"&#65;\">&#x41;&lt</a>",
       {"start:a", "attr:v=&#65;", "tagend", "text:&#x41;&lt", "end:a"}},
      {"declaration cut short", "<?xml version=\"1.0\"", {}},
      {"declaration without the usual text", "<?xml encoding=gbk?><a/>",
       {"decl:xml  encoding=gbk", "start:a", "empty"}},
      {"GBK value", "<a v=\"\xD6\xD0\xCE\xC4\"/>", {"start:a", "attr:v=\xD6\xD0\xCE\xC4", "empty"}},
  };
  for (const EventCase& c : cases) {
    Recorder r;
    EXPECT_TRUE(Parse(r, c.text)) << c.name << ": " << r.GetLastError();
    EXPECT_EQ(r.events, c.expected) << c.name;
    EXPECT_EQ(r.errors, 0) << c.name;
  }
}

TEST(EvXmlParser, LongTokensArriveWhole) {
  for (size_t n : {size_t(4095), size_t(4096), size_t(5000), size_t(8192), size_t(20000)}) {
    std::string text(n, 'x');
    for (size_t i = 0; i < n; i += 97) text[i] = 'y';
    std::string value(n, 'v');
    for (size_t i = 0; i < n; i += 89) value.replace(i, 1, "&amp;").resize(n);
    std::string decoded;
    for (size_t i = 0; i < value.size();) {
      if (value.compare(i, 5, "&amp;") == 0) {
        decoded += '&';
        i += 5;
      } else {
        decoded += value[i++];
      }
    }
    Recorder r;
    ASSERT_TRUE(Parse(r, "<a v=\"" + value + "\">" + text + "</a>")) << n;
    ASSERT_EQ(r.events.size(), 5u) << n;
    EXPECT_EQ(r.events[1], "attr:v=" + decoded) << n;
    EXPECT_EQ(r.events[3], "text:" + text) << n;
  }
}

// ---- parser: errors --------------------------------------------------------------

struct ErrorCase {
  std::string text;
  const char* message;
  int line;
  int column;
};

TEST(EvXmlParser, FirstErrorWithLineAndColumn) {
  ASSERT_TRUE(EvIsDBCSLeadByte(0xB0)) << "the tests expect the GBK code page";
  const ErrorCase cases[] = {
      {"<", "声明未关闭。", 1, 2},
      {"<a>\n<b x='1'/></a>", "名称以无效字符开头。", 2, 6},
      {"<item-list/>", "名称包含无效字符。", 1, 7},
      {"<a.b/>", "名称包含无效字符。", 1, 4},
      {"<a:b/>", "名称包含无效字符。", 1, 4},
      {"<a\xB0\xA1/>", "名称包含无效字符。", 1, 4},
      {"<\xB0\xA1/>", "名称以无效字符开头。", 1, 3},
      {"<a><![CDATA[x]]></a>", "注释中存在语法错误。", 1, 7},
      {"<!DOCTYPE a><a/>", "注释中存在语法错误。", 1, 4},
      {"<a><!x", "注释中存在语法错误。", 1, 7},
      {"<a/><b/>", "XML 文档只能有一个顶层元素。", 1, 6},
      {"<a></A>", "结束标记 'A' 与开始标记 'a' 不匹配。", 1, 5},
      {"<a><b></a></b>", "结束标记 'a' 与开始标记 'b' 不匹配。", 1, 8},
      {"<a><b>", "元素未关闭。", 1, 7},
      {"<a>\r\n</", "元素未关闭。", 2, 2},
      {"<a><!", "元素未关闭。", 1, 6},
      {"<a><?pi x", "元素未关闭。", 1, 10},
      {"<a/>\nx", "XML 文档的顶层无效。", 2, 1},
      {"<a>x</a>y", "XML 文档的顶层无效。", 1, 10},
      {"</a>", "该位置上不应存在结束标记。", 1, 2},
      {"<a b=\"1\" c>", "在属性和属性值之间缺少等号。", 1, 12},
      {"<a b=c>", "应有一个字符串文字, 但找不到左引号。", 1, 7},
      {"<a b=>", "应有一个字符串文字, 但找不到左引号。", 1, 7},
      {"<a b='c'>", "名称以无效字符开头。", 1, 7},
      {"<a b=\"x", "字符串文字未关闭。", 1, 7},
      {"<a b=\"x\"", "字符串文字未关闭。", 1, 7},
      {"<a b=\"\xB0", "中文文字未关闭。", 1, 8},
      {"<a / >", "该位置上不允许有空白。", 1, 6},
      {"<a /x>", "该位置上应有字符 '>'。", 1, 6},
      {"<a /", "元素未关闭。", 1, 5},
      {"<a>< b/></a>", "该位置上不允许有空白。", 1, 6},
      {"<a><1/></a>", "名称以无效字符开头。", 1, 6},
      {"<a x=\"1\"=\"2\">", "名称以无效字符开头。", 1, 10},
      {"<a \"v\"/>", "名称以无效字符开头。", 1, 5},
      {"<a b", "元素未关闭。", 1, 5},
      {"<a b=", "元素未关闭。", 1, 6},
      {"<a", "元素未关闭。", 1, 3},
      {"<a></a x>", "结束标记中不能包含除名称外的其他字符。", 1, 9},
      {"<a></a", "End 元素缺少 '>' 字符。", 1, 7},
      {"<a><!-- x", "注释未关闭。", 1, 5},
      {"<?xml <?>", "处理指令未关闭。", 1, 8},
      {"<?xml a>", "处理指令未关闭。", 1, 9},
      {"<? xml?>", "该位置上不允许有空白。", 1, 4},
      {"<" + std::string(128, 'n') + "/>", "标记的名字长度必须小于128。", 1, 3},
      {"<a " + std::string(256, 'b') + "=\"1\"/>", "属性名的长度必须小于256。", 1, 5},
      {"<a></" + std::string(128, 'a') + ">", "结束标记的名字长度必须小于128。", 1, 7},
  };
  for (const ErrorCase& c : cases) {
    Recorder r;
    EXPECT_FALSE(Parse(r, c.text)) << c.text;
    EXPECT_EQ(r.errors, 1) << c.text;
    EXPECT_EQ(r.message, c.message) << c.text;
    EXPECT_EQ(r.line, c.line) << c.text;
    EXPECT_EQ(r.column, c.column) << c.text;
  }
  // One byte under each limit is accepted.
  Recorder ok;
  EXPECT_TRUE(Parse(ok, "<" + std::string(127, 'n') + " " + std::string(255, 'b') + "=\"\"></" +
                            std::string(127, 'n') + ">"));
  EXPECT_EQ(ok.errors, 0) << ok.GetLastError();
}

TEST(EvXmlParser, ErrorTextWithExcerptAndCaret) {
  EvXmlDoc doc;
  EXPECT_FALSE(doc.LoadString("<item-list/>"));
  EXPECT_EQ(std::string(doc.GetLastError()),
            "处理XML '字符串' 时出错。第 1 行，位置：7\n    <item-list/>\n    -----^\n"
            "名称包含无效字符。");

  Recorder r;
  r.OnError("f", "m", 3, 4, "abc", 120);
  EXPECT_EQ(std::string(r.GetLastError()),
            "处理XML 'f' 时出错。第 3 行，位置：4\n    abc\n    ----------^\nm");
  r.OnError("f", "m", 3, 4, "abc", 0);
  EXPECT_EQ(std::string(r.GetLastError()), "处理XML 'f' 时出错。第 3 行，位置：4\n    abc\n    ^\nm");
  r.OnError("f", "m", 0, 0, nullptr, 0);
  EXPECT_EQ(std::string(r.GetLastError()), "处理XML 'f' 时出错。第 0 行，位置：0\n    m");
}

TEST(EvXmlParser, ExcerptStartsAtMostTwentyBytesBack) {
  // A long line: the excerpt starts 20 bytes before the failing '>'.
  std::string text = "<a";
  for (int i = 0; i < 10; ++i) text += " x=\"1\"";
  text += " c>";
  Recorder r;
  EXPECT_FALSE(Parse(r, text));
  EXPECT_EQ(r.message, "在属性和属性值之间缺少等号。");
  EXPECT_EQ(r.excerpt, text.substr(text.size() - 21));
  EXPECT_EQ(r.caret, 20);

  // Double-byte characters are never split, at either end of the excerpt.
  std::string gbk;
  for (int i = 0; i < 15; ++i) gbk += "\xB0\xA1";
  std::string tail;
  for (int i = 0; i < 10; ++i) tail += "\xB0\xA1";
  text = "<a>" + gbk + "x</b>" + tail + "\r\nmore";
  Recorder d;
  EXPECT_FALSE(Parse(d, text));
  EXPECT_EQ(d.message, "结束标记 'b' 与开始标记 'a' 不匹配。");
  EXPECT_EQ(d.excerpt, text.substr(15, 31));
  EXPECT_EQ(d.caret, 19);

  // The excerpt is the failing line only.
  Recorder l;
  EXPECT_FALSE(Parse(l, "<a>\r\n  <b>\r\n</c>\r\n</a>"));
  EXPECT_EQ(l.excerpt, "</c>");
  EXPECT_EQ(l.caret, 0);
  EXPECT_EQ(l.line, 3);
  EXPECT_EQ(l.column, 1);

  // A position at the end of the text or of the line is never met while
  // copying: the caret is 0.
  struct EndCase {
    const char* text;
    const char* excerpt;
  } ends[] = {{"<", "<"}, {"<a>\n  <b>", "  <b>"}, {"<a /\r\n>", "<a /"}, {"<a></a", "<a></a"}};
  for (const EndCase& c : ends) {
    Recorder e;
    EXPECT_FALSE(Parse(e, c.text)) << c.text;
    EXPECT_EQ(e.excerpt, c.excerpt) << c.text;
    EXPECT_EQ(e.caret, 0) << c.text;
  }
  EvXmlDoc lone;
  EXPECT_FALSE(lone.LoadString("<"));
  EXPECT_EQ(std::string(lone.GetLastError()),
            "处理XML '字符串' 时出错。第 1 行，位置：2\n    <\n    ^\n声明未关闭。");
}

TEST(EvXmlParser, DeepNestingNeedsNoCallStack) {
  const int depth = 200000;
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<e>";
  for (int i = 0; i < depth; ++i) text += "</e>";
  EvXmlDoc doc;
  ASSERT_TRUE(doc.LoadString(text.c_str())) << doc.GetLastError();
  std::string out;
  ASSERT_TRUE(doc.SaveToString(out, false));
  EXPECT_EQ(out.size(), std::string("<?xml  version=\"1.0\" encoding=\"gb2312\"?>\n").size() +
                            (depth - 1) * 7 + 4);
  EvXmlDoc again;
  ASSERT_TRUE(again.Parse(out.c_str()));
  doc.Clear();
  EXPECT_EQ(doc.GetRoot(), nullptr);
}

// ---- documents -----------------------------------------------------------------------

// The tree as one line: elements with their attributes in order, texts quoted.
std::string Dump(const EvXmlNode* n) {
  if (!n) return "<none>";
  if (n->IsText()) return "'" + std::string(n->GetName()) + "'";
  std::string s = "(";
  s += n->GetName();
  EvXmlNode* m = const_cast<EvXmlNode*>(n);
  const char* name;
  const char* value;
  for (bool more = m->FirstAttribute(&name, &value); more; more = m->NextAttribute(&name, &value))
    s += std::string(" ") + name + "=" + value;
  for (const EvXmlNode* c = n->GetFirstChild(); c; c = c->GetNextSibling()) s += " " + Dump(c);
  return s + ")";
}

const char kDeclarationLine[] = "<?xml  version=\"1.0\" encoding=\"gb2312\"?>\n";

TEST(EvXmlDoc, WritesFormattedAndPlain) {
  EvXmlDoc doc;
  EvXmlNode* root = doc.CreateRoot("r");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(doc.GetCurrent(), root);
  EXPECT_EQ(doc.CreateRoot("other"), nullptr);
  std::string out;
  ASSERT_TRUE(doc.SaveToString(out, true));
  EXPECT_EQ(out, std::string(kDeclarationLine) + "<r/>\n");

  root->SetAttribute("b", "2");
  root->SetAttribute("a", "1");
  root->AddText("hi");
  ASSERT_TRUE(doc.SaveToString(out, true));
  EXPECT_EQ(out, std::string(kDeclarationLine) + "<r a=\"1\" b=\"2\">hi</r>\n");

  EvXmlNode* c = root->AddChild("c");
  c->AddChild("d");
  root->AddChild("e")->AddText("t");
  ASSERT_TRUE(doc.SaveToString(out, true));
  EXPECT_EQ(out, std::string(kDeclarationLine) +
                     "<r a=\"1\" b=\"2\">\n   hi\n   <c>\n      <d/>\n   </c>\n   <e>t</e>\n</r>\n");
  ASSERT_TRUE(doc.SaveToString(out, false));
  EXPECT_EQ(out, std::string(kDeclarationLine) + "<r a=\"1\" b=\"2\">hi<c><d/></c><e>t</e></r>");

  doc.SetDeclaration("");
  ASSERT_TRUE(doc.SaveToString(out, false));
  EXPECT_EQ(out.substr(0, 3), "<r ");

  EvXmlDoc empty;
  EXPECT_FALSE(empty.SaveToString(out, true));
}

TEST(EvXmlDoc, LoadWriteLoadKeepsTheTree) {
  const char* text =
      "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n"
      "<!-- layout -->\r\n"
      "<ui z=\"1\" a=\"&quot;q&quot; &amp;amp; &lt;\">\r\n"
      "  <window name=\"main\" x=\"10\" y=\"20\">\r\n"
      "    <button name=\"ok\" text=\"\xC8\xB7\xB6\xA8\"/>\r\n"
      "    caption &lt;1&gt; &amp;lt; a&amp;b\r\n"
      "  </window>\r\n"
      "  <empty></empty>\r\n"
      "</ui>\r\n";
  EvXmlDoc doc;
  ASSERT_TRUE(doc.LoadString(text)) << doc.GetLastError();
  EXPECT_TRUE(doc.IsLoaded());
  const std::string tree = Dump(doc.GetRoot());
  EXPECT_EQ(tree,
            "(ui a=\"q\" &amp; < z=1 (window name=main x=10 y=20 (button name=ok "
            "text=\xC8\xB7\xB6\xA8) 'caption <1> &lt; a&b') (empty))");
  for (bool formatted : {true, false}) {
    std::string out;
    ASSERT_TRUE(doc.SaveToString(out, formatted));
    // The usual declaration comes back in the form of the default one.
    EXPECT_EQ(out.rfind(kDeclarationLine, 0), 0u) << out;
    EvXmlDoc again;
    ASSERT_TRUE(again.LoadString(out.c_str())) << again.GetLastError() << "\n" << out;
    EXPECT_EQ(Dump(again.GetRoot()), tree) << out;
    // Loading what was written and saving again gives the same line.
    EXPECT_STREQ(again.GetDeclaration(), doc.GetDeclaration());
  }
}

TEST(EvXmlDoc, DeclarationTextAfterTheTarget) {
  EvXmlDoc doc;
  EXPECT_STREQ(doc.GetDeclaration(), " version=\"1.0\" encoding=\"gb2312\"");
  EXPECT_EQ(strlen(doc.GetDeclaration()), 32u);
  ASSERT_TRUE(doc.LoadString("<?xml version=\"1.1\"?><?style  a?><a/>"));
  EXPECT_STREQ(doc.GetDeclaration(), " a");  // the last instruction wins

  // The usual declaration, loaded and saved again and again, is written in
  // the form of the default one every time.
  std::string text = "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<a/>\n";
  for (int round = 0; round < 3; ++round) {
    EvXmlDoc cycle;
    ASSERT_TRUE(cycle.LoadString(text.c_str())) << cycle.GetLastError();
    EXPECT_STREQ(cycle.GetDeclaration(), EvXmlDoc().GetDeclaration()) << round;
    ASSERT_TRUE(cycle.SaveToString(text, true));
    EXPECT_EQ(text, std::string(kDeclarationLine) + "<a/>\n") << round;
  }
}

TEST(EvXmlDoc, FailedParseKeepsThePartialTree) {
  EvXmlDoc doc;
  ASSERT_TRUE(doc.LoadString("<old/>"));
  EXPECT_FALSE(doc.LoadString("<a x=\"1\"><b/><c>t</x>"));
  EXPECT_FALSE(doc.IsLoaded());
  EXPECT_EQ(Dump(doc.GetRoot()), "(a x=1 (b) (c 't'))");
  EXPECT_NE(std::string(doc.GetLastError()).find("结束标记 'x' 与开始标记 'c' 不匹配。"),
            std::string::npos);
  // A new load starts from an empty tree.
  ASSERT_TRUE(doc.LoadString("<n/>"));
  EXPECT_EQ(Dump(doc.GetRoot()), "(n)");
  ASSERT_TRUE(doc.LoadString("  "));
  EXPECT_EQ(doc.GetRoot(), nullptr);
}

const char* Lookup(const char* key) {
  if (strcmp(key, "title") == 0) return "Hello";
  if (strcmp(key, "ui_body") == 0) return "Body text";
  if (strcmp(key, "nothing") == 0) return "";
  return nullptr;
}

TEST(EvXmlDoc, LocalisedLoads) {
  EvXmlDoc doc;
  // With the prefix "ui" the title is unknown, so nothing is expanded.
  ASSERT_TRUE(doc.LoadString("<a t=\"$L:title$\">$L:body$</a>", Lookup, "ui"));
  EXPECT_EQ(Dump(doc.GetRoot()), "(a t=$L:title$ '$L:body$')");
  ASSERT_TRUE(doc.LoadString("<a t=\"$L:title$\"/>", Lookup));
  EXPECT_EQ(Dump(doc.GetRoot()), "(a t=Hello)");
  ASSERT_TRUE(doc.LoadString("<a>$L:body$</a>", Lookup, "ui"));
  EXPECT_EQ(Dump(doc.GetRoot()), "(a 'Body text')");
  // An unknown name leaves the text as written.
  ASSERT_TRUE(doc.LoadString("<a>$L:other$</a>", Lookup));
  EXPECT_EQ(Dump(doc.GetRoot()), "(a '$L:other$')");
  // An expansion to nothing is used too: an empty document.
  ASSERT_TRUE(doc.LoadString("$L:nothing$", Lookup));
  EXPECT_EQ(doc.GetRoot(), nullptr);
}

TEST(EvXmlNode, AttributeReads) {
  EvXmlDoc doc;
  ASSERT_TRUE(doc.LoadString(
      "<a h1=\"0x1F\" h2=\"0X1f\" d=\"31\" bad=\"0x1G\" px=\"0x\" neg=\"-7\" f=\"2.5\" "
      "t=\"TRUE\" two=\"2\" no=\"no\" fa=\"False\" e=\"\" big=\"0xFFFFFFFF\"/>"));
  const EvXmlNode* a = doc.GetRoot();
  EXPECT_EQ(a->GetAttributeInt("h1"), 31);
  EXPECT_EQ(a->GetAttributeInt("h2"), 31);
  EXPECT_EQ(a->GetAttributeInt("d"), 31);
  EXPECT_EQ(a->GetAttributeInt("bad"), 0);
  EXPECT_EQ(a->GetAttributeInt("px"), 0);
  EXPECT_EQ(a->GetAttributeInt("neg"), -7);
  EXPECT_EQ(a->GetAttributeInt("missing"), 0);
  EXPECT_EQ(a->GetAttributeUInt("big"), 0xFFFFFFFFu);
  EXPECT_EQ(a->GetAttributeUInt("neg"), static_cast<uint32_t>(-7));
  EXPECT_EQ(a->GetAttributeHex("h1"), 31u);
  EXPECT_EQ(a->GetAttributeHex("d"), 0u);
  EXPECT_EQ(a->GetAttributeHex("e"), 0u);
  EXPECT_FLOAT_EQ(a->GetAttributeFloat("f"), 2.5f);
  EXPECT_FLOAT_EQ(a->GetAttributeFloat("missing"), 0.0f);
  EXPECT_TRUE(a->GetAttributeBool("t"));
  EXPECT_TRUE(a->GetAttributeBool("two"));
  EXPECT_FALSE(a->GetAttributeBool("no"));
  EXPECT_FALSE(a->GetAttributeBool("fa"));
  EXPECT_FALSE(a->GetAttributeBool("missing"));
  EXPECT_STREQ(a->GetAttribute("missing"), "");
  EXPECT_EQ(a->FindAttribute("missing"), nullptr);
  ASSERT_NE(a->FindAttribute("e"), nullptr);
  EXPECT_STREQ(a->FindAttribute("e"), "");
  EXPECT_EQ(a->AttributeCount(), 13);
}

TEST(EvXmlNode, AttributeWrites) {
  EvXmlNode n(EvXmlNode::ELEMENT, "n");
  EXPECT_TRUE(n.SetAttribute("u", 255u, true));
  EXPECT_STREQ(n.GetAttribute("u"), "255");
  EXPECT_TRUE(n.SetAttribute("u", 255u, false));
  EXPECT_STREQ(n.GetAttribute("u"), "0xFF");
  EXPECT_TRUE(n.SetAttribute("i", -1, true));
  EXPECT_STREQ(n.GetAttribute("i"), "-1");
  EXPECT_TRUE(n.SetAttribute("i", -1, false));
  EXPECT_STREQ(n.GetAttribute("i"), "0xFFFFFFFF");
  EXPECT_TRUE(n.SetAttribute("f", 1.25f));
  EXPECT_STREQ(n.GetAttribute("f"), "1.250");
  EXPECT_TRUE(n.SetAttribute("b", true));
  EXPECT_STREQ(n.GetAttribute("b"), "true");
  EXPECT_TRUE(n.SetValue("v", 16u, true));
  EXPECT_STREQ(n.GetAttribute("v"), "0x10");
  EXPECT_TRUE(n.SetValue("v", 16u, false));
  EXPECT_STREQ(n.GetAttribute("v"), "16");
  EXPECT_TRUE(n.SetValue("w", -16, true));
  EXPECT_STREQ(n.GetAttribute("w"), "0xFFFFFFF0");
  EXPECT_TRUE(n.SetValue("w", -16, false));
  EXPECT_STREQ(n.GetAttribute("w"), "-16");
  EXPECT_TRUE(n.SetValue("s", "text"));
  EXPECT_TRUE(n.SetValue("x", false));
  EXPECT_STREQ(n.GetAttribute("x"), "false");
  EXPECT_TRUE(n.SetValue("y", 0.5f));
  EXPECT_STREQ(n.GetAttribute("y"), "0.500");

  // The walk is in byte order of the names.
  std::string order;
  const char* name;
  for (bool more = n.FirstAttribute(&name, nullptr); more; more = n.NextAttribute(&name, nullptr))
    order += std::string(name) + " ";
  EXPECT_EQ(order, "b f i s u v w x y ");
  EXPECT_TRUE(n.RemoveAttribute("s"));
  EXPECT_FALSE(n.RemoveAttribute("s"));
  EXPECT_EQ(n.FindAttribute("s"), nullptr);
  EXPECT_EQ(n.AttributeCount(), 8);
}

TEST(EvXmlNode, RepeatedAttributeKeepsTheLastValue) {
  EvXmlDoc doc;
  ASSERT_TRUE(doc.LoadString("<a z=\"1\" b=\"2\" z=\"3\" a=\"4\" b=\"5\"/>"));
  EXPECT_EQ(Dump(doc.GetRoot()), "(a a=4 b=5 z=3)");
}

TEST(EvXmlNode, EveryCountOfAttributesFindsEachNameAndNoneBetween) {
  // Names "b", "d", "f", ... appended backwards with a repeat of each: every
  // one is found with its last value, and the names before, between and
  // after them are missing, whatever the count.
  for (int count = 0; count <= 12; ++count) {
    EvXmlNode n(EvXmlNode::ELEMENT, "e");
    for (int i = count - 1; i >= 0; --i) n.AppendAttribute(std::string(1, static_cast<char>('b' + 2 * i)).c_str(), "old");
    for (int i = 0; i < count; ++i)
      n.AppendAttribute(std::string(1, static_cast<char>('b' + 2 * i)).c_str(), std::to_string(i).c_str());
    EXPECT_EQ(n.AttributeCount(), count);
    for (int i = 0; i < count; ++i) {
      const std::string name(1, static_cast<char>('b' + 2 * i));
      EXPECT_STREQ(n.GetAttribute(name.c_str()), std::to_string(i).c_str()) << count << " " << name;
    }
    for (int i = 0; i <= count; ++i) {
      const std::string gap(1, static_cast<char>('a' + 2 * i));
      EXPECT_EQ(n.FindAttribute(gap.c_str()), nullptr) << count << " " << gap;
      EXPECT_STREQ(n.GetAttribute((gap + "x").c_str()), "") << count << " " << gap;
    }
    EXPECT_EQ(n.FindAttribute(""), nullptr) << count;
    EXPECT_EQ(n.FindAttribute(nullptr), nullptr) << count;
  }
}

TEST(EvXmlNode, NamesOfOneLengthThatDifferInFewBytesAreToldApart) {
  // Same length, first and last byte and the bytes a quarter and half way
  // in: only a byte between tells these apart.
  EvXmlDoc doc;
  ASSERT_TRUE(doc.LoadString("<a abcdefgh=\"1\" TextColor=\"2\"/>"));
  EvXmlNode* a = doc.GetRoot();
  EXPECT_STREQ(a->GetAttribute("abcdefgh"), "1");
  EXPECT_EQ(a->FindAttribute("abcdefXh"), nullptr);
  EXPECT_EQ(a->FindAttribute("aXcdefgh"), nullptr);
  EXPECT_STREQ(a->GetAttribute("TextColor"), "2");
  EXPECT_EQ(a->FindAttribute("TextColoR"), nullptr);
  EXPECT_EQ(a->FindAttribute("TextCol"), nullptr);
  EXPECT_EQ(a->FindAttribute("TextColorX"), nullptr);
  // Added after the first reads, then read again: the new name is found,
  // the old ones keep their values.
  EXPECT_TRUE(a->SetAttribute("abcdefXh", "3"));
  EXPECT_STREQ(a->GetAttribute("abcdefXh"), "3");
  EXPECT_STREQ(a->GetAttribute("abcdefgh"), "1");
  EXPECT_TRUE(a->SetAttribute("abcdefgh", "4"));
  EXPECT_STREQ(a->GetAttribute("abcdefgh"), "4");
  EXPECT_TRUE(a->RemoveAttribute("abcdefgh"));
  EXPECT_EQ(a->FindAttribute("abcdefgh"), nullptr);
  EXPECT_STREQ(a->GetAttribute("abcdefXh"), "3");
  EXPECT_STREQ(a->GetAttribute("TextColor"), "2");
  a->AppendAttribute("Name", "n");
  EXPECT_STREQ(a->GetAttribute("Name"), "n");
  EXPECT_EQ(a->AttributeCount(), 3);
}

TEST(EvXmlNode, ManyAttributesReadAfterEachChange) {
  // Past the count whose keys are kept beside the names, and back under it.
  EvXmlNode n(EvXmlNode::ELEMENT, "n");
  std::vector<std::string> names;
  for (int i = 0; i < 20; ++i) {
    names.push_back("Attr" + std::to_string(i * 7 % 20));
    EXPECT_TRUE(n.SetAttribute(names.back().c_str(), i));
    for (int j = 0; j <= i; ++j) EXPECT_EQ(n.GetAttributeInt(names[j].c_str()), j) << i << " " << names[j];
    EXPECT_EQ(n.FindAttribute("Attr20"), nullptr);
  }
  for (int i = 0; i < 20; ++i) {
    EXPECT_TRUE(n.RemoveAttribute(names[i].c_str()));
    EXPECT_EQ(n.FindAttribute(names[i].c_str()), nullptr);
    for (int j = i + 1; j < 20; ++j) EXPECT_EQ(n.GetAttributeInt(names[j].c_str()), j) << i << " " << names[j];
  }
  EXPECT_EQ(n.AttributeCount(), 0);
}

TEST(EvXmlNode, AStartTagOfManyRepeatedNamesKeepsTheLastOfEach) {
  // Around the count of attributes a tag is sorted with as it is read;
  // beyond it the element sorts them on first use, with the same result.
  for (int count : {1, 2, 5, 31, 32, 33, 40}) {
    std::string tag = "<a";
    std::map<std::string, std::string> expected;
    for (int i = 0; i < count; ++i) {
      const std::string name = "k" + std::to_string((count - i) % 7 + (i % 3) * 10);
      tag += " " + name + "=\"" + std::to_string(i) + "\"";
      expected[name] = std::to_string(i);
    }
    tag += "/>";
    EvXmlDoc doc;
    ASSERT_TRUE(doc.LoadString(tag.c_str())) << tag;
    EvXmlNode* a = doc.GetRoot();
    std::string want = "(a";
    for (const auto& e : expected) want += " " + e.first + "=" + e.second;
    want += ")";
    EXPECT_EQ(Dump(a), want) << count;
    EXPECT_EQ(a->AttributeCount(), static_cast<int>(expected.size())) << count;
    for (const auto& e : expected) EXPECT_STREQ(a->GetAttribute(e.first.c_str()), e.second.c_str()) << count;
    EXPECT_EQ(a->FindAttribute("k7"), nullptr) << count;
  }
}

TEST(EvXmlNode, AddingMissingAttributesKeepsTheElementsOwnAndTakesTheRest) {
  // The same as setting each of the source's names the element lacks.
  const char* const kinds[] = {"", "<s a=\"s1\"/>", "<s z=\"s9\" m=\"s5\" a=\"s1\"/>",
                               "<s b=\"s2\" d=\"s4\" f=\"s6\" h=\"s8\" j=\"s10\"/>"};
  const char* const targets[] = {"<t/>", "<t a=\"t1\"/>", "<t m=\"t5\" c=\"t3\"/>",
                                 "<t b=\"t2\" f=\"t6\" y=\"t25\" e=\"\"/>"};
  for (const char* source : kinds) {
    for (const char* target : targets) {
      EvXmlDoc from;
      EvXmlDoc merged;
      EvXmlDoc expected;
      ASSERT_TRUE(merged.LoadString(target));
      ASSERT_TRUE(expected.LoadString(target));
      const bool hasSource = *source != 0;
      if (hasSource) {
        ASSERT_TRUE(from.LoadString(source));
      } else {
        from.CreateRoot("s");
      }
      EvXmlNode* s = from.GetRoot();
      EvXmlNode* m = merged.GetRoot();
      EvXmlNode* e = expected.GetRoot();
      EXPECT_EQ(m->FindAttribute("x"), nullptr);  // read before the change
      m->AddMissingAttributes(*s);
      const char* name;
      const char* value;
      for (bool more = s->FirstAttribute(&name, &value); more; more = s->NextAttribute(&name, &value))
        if (!e->FindAttribute(name)) e->SetAttribute(name, value);
      EXPECT_EQ(Dump(m), Dump(e)) << source << " " << target;
      for (bool more = e->FirstAttribute(&name, &value); more; more = e->NextAttribute(&name, &value))
        EXPECT_STREQ(m->GetAttribute(name), value) << source << " " << target << " " << name;
      EXPECT_EQ(m->FindAttribute("x"), nullptr);
    }
  }
  EvXmlNode self(EvXmlNode::ELEMENT, "n");
  self.SetAttribute("a", "1");
  self.AddMissingAttributes(self);
  EXPECT_EQ(Dump(&self), "(n a=1)");
}

TEST(EvXmlNode, ChildrenAddFindRemoveReverse) {
  EvXmlNode root(EvXmlNode::ELEMENT, "r");
  root.AddChild("x");
  root.AddText("t1");
  root.AddChild("y");
  root.AddChild("x")->AddChild("inner");
  root.AddText("t2");
  EXPECT_EQ(Dump(&root), "(r (x) 't1' (y) (x (inner)) 't2')");
  EXPECT_EQ(root.FindChild("y"), root.GetChildAt(2));
  EXPECT_EQ(root.FindChild("t1"), nullptr);  // texts are not elements
  EXPECT_EQ(root.GetChildAt(5), nullptr);
  EXPECT_EQ(root.GetChildAt(-1), nullptr);
  EXPECT_EQ(root.GetChildAt(1)->GetParent(), &root);

  root.ReverseChildren();
  EXPECT_EQ(Dump(&root), "(r 't2' (x (inner)) (y) 't1' (x))");
  root.AddChild("z");  // appended after the new last child
  EXPECT_EQ(Dump(&root), "(r 't2' (x (inner)) (y) 't1' (x) (z))");

  EXPECT_TRUE(root.RemoveText("t1"));
  EXPECT_FALSE(root.RemoveText("t1"));
  EXPECT_TRUE(root.RemoveChild("x"));
  EXPECT_EQ(Dump(&root), "(r 't2' (y) (x) (z))");
  EXPECT_TRUE(root.RemoveChild("z"));
  root.AddChild("w");
  EXPECT_EQ(Dump(&root), "(r 't2' (y) (x) (w))");
  EXPECT_FALSE(root.RemoveChild("none"));
  EXPECT_TRUE(root.RemoveChild("none", true));

  EvXmlNode list(EvXmlNode::ELEMENT, "l");
  list.AddChild("i");
  list.AddChild("i");
  list.AddText("i");
  list.AddChild("j");
  list.AddChild("i");
  EXPECT_TRUE(list.RemoveChild("i", true));
  EXPECT_EQ(Dump(&list), "(l 'i' (j))");
  list.AddChild("k");
  EXPECT_EQ(Dump(&list), "(l 'i' (j) (k))");

  EXPECT_THROW(root.AddChild(nullptr), const char*);
  EXPECT_THROW(root.AddText(nullptr), const char*);
  EXPECT_THROW(root.FindChild(nullptr), const char*);
}

// ---- packets -------------------------------------------------------------------------

EvMemPacket ForReading(const EvMemPacket& out) {
  EvMemPacket in;
  EXPECT_TRUE(in.LoadRaw(out.GetByteBuffer(), out.GetBytePosition(), out.GetBitBuffer(),
                         out.GetBitPosition()));
  return in;
}

TEST(EvXmlDoc, PacketRoundTrip) {
  EvXmlDoc doc;
  ASSERT_TRUE(doc.LoadString(
      "<?xml version=\"2\"?><cfg b=\"2\" a=\"\xD6\xD0\"><item id=\"1\">text</item><n/>tail</cfg>"));
  for (bool declaration : {true, false}) {
    EvMemPacket out(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
    out.BeginWrite();
    ASSERT_TRUE(doc.SerializePacket(out, declaration));
    EvMemPacket in = ForReading(out);
    EvXmlDoc copy;
    copy.SetDeclaration("kept");
    ASSERT_TRUE(copy.SerializePacket(in, false));
    EXPECT_EQ(Dump(copy.GetRoot()), Dump(doc.GetRoot()));
    EXPECT_EQ(Dump(copy.GetRoot()), "(cfg a=\xD6\xD0 b=2 (item id=1 'text') (n) 'tail')");
    EXPECT_STREQ(copy.GetDeclaration(), declaration ? " version=\"2\"" : "kept");
    EXPECT_FALSE(in.IsError());
  }
}

TEST(EvXmlDoc, BadPacketsFailCleanly) {
  EvXmlDoc doc;
  ASSERT_TRUE(doc.LoadString("<cfg a=\"1\"><item id=\"1\">text</item><n/></cfg>"));
  EvMemPacket out(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
  out.BeginWrite();
  ASSERT_TRUE(doc.SerializePacket(out, true));
  const int bytes = out.GetBytePosition();
  const int bits = out.GetBitPosition();
  // Every shorter byte part and every shorter bit part fails.
  for (int b = 0; b < bytes; ++b) {
    EvMemPacket in;
    ASSERT_TRUE(in.LoadRaw(out.GetByteBuffer(), b, out.GetBitBuffer(), bits));
    EvXmlDoc copy;
    EXPECT_FALSE(copy.SerializePacket(in, false)) << b;
    EXPECT_EQ(copy.GetRoot(), nullptr) << b;
  }
  for (int n = 0; n < bits; ++n) {
    EvMemPacket in;
    ASSERT_TRUE(in.LoadRaw(out.GetByteBuffer(), bytes, out.GetBitBuffer(), n));
    EvXmlDoc copy;
    EXPECT_FALSE(copy.SerializePacket(in, false)) << n;
    EXPECT_EQ(copy.GetRoot(), nullptr) << n;
  }
  // Flags that always say "more follows" run out instead of looping.
  std::vector<uint8_t> ones(EvMemPacket::MAX_BITS / 8, 0xFF);
  std::vector<uint8_t> strings;
  for (int i = 0; i < 100; ++i) strings.insert(strings.end(), {2, 0, 'x', 0});
  EvMemPacket hostile;
  ASSERT_TRUE(hostile.LoadRaw(strings.data(), static_cast<int>(strings.size()), ones.data(),
                              EvMemPacket::MAX_BITS));
  EvXmlDoc copy;
  EXPECT_FALSE(copy.SerializePacket(hostile, false));
  EXPECT_EQ(copy.GetRoot(), nullptr);
}

TEST(EvXmlDoc, PacketOverflowIsAFailure) {
  EvXmlDoc doc;
  EvXmlNode* root = doc.CreateRoot("r");
  for (int i = 0; i < 3000; ++i) root->SetAttribute(("a" + std::to_string(i)).c_str(), i);
  EvMemPacket out(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
  out.BeginWrite();
  EXPECT_FALSE(doc.SerializePacket(out, false));
  EXPECT_TRUE(out.IsError());
  EvXmlDoc none;
  out.BeginWrite();
  EXPECT_FALSE(none.SerializePacket(out, false));
}

// ---- files ---------------------------------------------------------------------------

class EvXmlFileTest : public evtest::ScratchDirTest {};

TEST_F(EvXmlFileTest, SaveAndLoadFiles) {
  EvXmlDoc doc;
  EvXmlNode* root = doc.CreateRoot("scene");
  root->AddChild("obj")->SetAttribute("pos", 1.5f);
  root->AddText("note");
  ASSERT_TRUE(doc.SaveFile("scene.xml"));
  FILE* f = fopen("scene.xml", "rb");
  ASSERT_NE(f, nullptr);
  char buffer[256] = {};
  size_t n = fread(buffer, 1, sizeof buffer - 1, f);
  fclose(f);
  EXPECT_EQ(std::string(buffer, n),
            std::string(kDeclarationLine) + "<scene>\n   <obj pos=\"1.500\"/>\n   note\n</scene>\n");

  EvXmlDoc loaded;
  ASSERT_TRUE(loaded.LoadFile("scene.xml")) << loaded.GetLastError();
  EXPECT_STREQ(loaded.GetFileName(), "scene.xml");
  EXPECT_EQ(Dump(loaded.GetRoot()), "(scene (obj pos=1.500) 'note')");

  EXPECT_FALSE(loaded.LoadFile("missing.xml"));
  EXPECT_EQ(loaded.GetRoot(), nullptr);
  EXPECT_EQ(std::string(loaded.GetLastError()),
            "处理XML 'missing.xml' 时出错。第 0 行，位置：0\n    打开文件失败。");

  f = fopen("bad.xml", "wb");
  ASSERT_NE(f, nullptr);
  fputs("<a>\n  <b>\n", f);
  fclose(f);
  EXPECT_FALSE(loaded.LoadFile("bad.xml"));
  EXPECT_EQ(std::string(loaded.GetLastError()),
            "处理XML 'bad.xml' 时出错。第 3 行，位置：0\n    \n    ^\n元素未关闭。");

  EXPECT_FALSE(doc.SaveFile("no_such_dir/x.xml"));
}

// An archive that promises more bytes than it delivers.
class ShortArchive : public EvArchive {
 public:
  ShortArchive() { SetLoading(true); }
  int Serialize(void* buffer, int count) override {
    int n = count < 3 ? count : 3;
    memcpy(buffer, "<a>", static_cast<size_t>(n));
    return n;
  }
  int Length() override { return 10; }
};

TEST(EvXmlDoc, ArchiveLoads) {
  const std::string text = "<a><b/></a>";
  EvMemoryArchive ar(text.data(), static_cast<int>(text.size()));
  EvXmlDoc doc;
  ASSERT_TRUE(doc.LoadArchive(&ar));
  EXPECT_STREQ(doc.GetFileName(), "arc");
  EXPECT_EQ(Dump(doc.GetRoot()), "(a (b))");

  ShortArchive truncated;
  EXPECT_FALSE(doc.LoadArchive(&truncated));
  EXPECT_EQ(doc.GetRoot(), nullptr);
  EXPECT_EQ(std::string(doc.GetLastError()),
            "处理XML 'arc' 时出错。第 0 行，位置：0\n    读取文件失败。");
  EXPECT_THROW(doc.LoadArchive(nullptr), const char*);
}

TEST(EvXmlDoc, ServiceRequestStub) {
  EvXmlDoc doc;
  ASSERT_TRUE(doc.LoadString("<request><a/></request>"));
  EXPECT_TRUE(EvBaseServiceRequest(&doc));
  EXPECT_EQ(Dump(doc.GetRoot()), "(sapi_result state=failed)");
}

}  // namespace

}  // namespace ev_xml_test
