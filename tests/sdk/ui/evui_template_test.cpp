#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/data/ev_xml.h"
#include "ui/evui_theme.h"
#include "ui/evui_widgetfactory.h"

using namespace ui;

namespace {

// A tree as compact text: Tag{a=1,b=2}(child child); attributes in name order.
std::string Shape(EvXmlNode* n) {
  if (n->IsText()) return "'" + std::string(n->GetName()) + "'";
  std::string s = n->GetName();
  const char* name = nullptr;
  const char* value = nullptr;
  std::string attrs;
  for (bool more = n->FirstAttribute(&name, &value); more; more = n->NextAttribute(&name, &value))
    attrs += (attrs.empty() ? "" : ",") + std::string(name) + "=" + value;
  if (!attrs.empty()) s += "{" + attrs + "}";
  std::string kids;
  for (EvXmlNode* c = n->GetFirstChild(); c; c = c->GetNextSibling()) kids += (kids.empty() ? "" : " ") + Shape(c);
  if (!kids.empty()) s += "(" + kids + ")";
  return s;
}

std::unique_ptr<ev_base::EvXmlDoc> Doc(const char* text) {
  std::unique_ptr<ev_base::EvXmlDoc> doc(new ev_base::EvXmlDoc());
  EXPECT_TRUE(doc->LoadString(text)) << text;
  return doc;
}

struct MergeCase {
  const char* name;
  const char* templateText;
  const char* elementText;
  const char* expected;
};

class Merge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(Merge, GivesTheElementWhatItLacksAndKeepsItsOwn) {
  const MergeCase& c = GetParam();
  auto source = Doc(c.templateText);
  auto target = Doc(c.elementText);
  EvUiTemplate t;
  t.Bind(source->GetRoot());
  const std::string before = Shape(source->GetRoot());
  std::vector<EvXmlNode*> created;
  EvUiTemplate::MergeElement(target->GetRoot(), t.GetElement(), true, &created);
  EXPECT_EQ(Shape(target->GetRoot()), c.expected);
  // The template is never changed by a merge.
  EXPECT_EQ(Shape(source->GetRoot()), before);
  for (EvXmlNode* n : created) EXPECT_NE(n, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Merge,
    ::testing::Values(
        MergeCase{"OwnAttributesWin", "<Button Name=\"t\" Size=\"1,1\" Text=\"x\"/>",
                  "<Button Name=\"b\" Text=\"own\"/>", "Button{Name=b,Size=1,1,Text=own}"},
        MergeCase{"NewChildrenComeFirstInTemplateOrder",
                  "<Widget Name=\"t\"><Hint Text=\"h\"/><Border size=\"2\"/></Widget>",
                  "<Widget Name=\"w\"><Label Name=\"l\"/></Widget>",
                  "Widget{Name=w}(Hint{Text=h} Border{size=2} Label{Name=l})"},
        MergeCase{"AChildOfTheSameTagIsMergedIntoTheLastOne",
                  "<Widget Name=\"t\"><BackgroundImage File=\"t.tga\" Source=\"0,0,8,8\"/></Widget>",
                  "<Widget Name=\"w\"><BackgroundImage File=\"a.tga\"/><BackgroundImage File=\"b.tga\"/></Widget>",
                  "Widget{Name=w}(BackgroundImage{File=a.tga} BackgroundImage{File=b.tga,Source=0,0,8,8})"},
        MergeCase{"HintInFrontAnchorsMerged",
                  "<Widget Name=\"t\"><Hint Text=\"h\"/><Anchors><Anchor point=\"LEFT\"/></Anchors></Widget>",
                  "<Widget Name=\"w\"><Label/><Anchors><Anchor point=\"TOP\"/></Anchors></Widget>",
                  "Widget{Name=w}(Hint{Text=h} Label Anchors(Anchor{point=TOP}))"},
        MergeCase{"AMissingBranchIsCopiedWholeInOrder",
                  "<Widget Name=\"t\"><Anchors><Anchor point=\"LEFT\"/><Anchor point=\"TOP\"/></Anchors></Widget>",
                  "<Widget Name=\"w\"/>", "Widget{Name=w}(Anchors(Anchor{point=LEFT} Anchor{point=TOP}))"},
        MergeCase{"NewGrandchildrenComeInReverseOrder",
                  "<Widget Name=\"t\"><Scripts><OnShow>a()</OnShow><OnHide>b()</OnHide></Scripts></Widget>",
                  "<Widget Name=\"w\"><Scripts><OnLoad>c()</OnLoad></Scripts></Widget>",
                  "Widget{Name=w}(Scripts(OnHide('b()') OnShow('a()') OnLoad('c()')))"},
        MergeCase{"TextIsCopiedOnlyWhereThereIsNone",
                  "<Widget Name=\"t\"><Scripts><OnShow>t()</OnShow></Scripts></Widget>",
                  "<Widget Name=\"w\"><Scripts><OnShow>own()</OnShow></Scripts></Widget>",
                  "Widget{Name=w}(Scripts(OnShow('own()')))"},
        MergeCase{"TheTemplateNameComesAlongWhenTheElementHasNone", "<Label Name=\"tpl\" Text=\"x\"/>",
                  "<Label Location=\"1,1,1,1\"/>", "Label{Location=1,1,1,1,Name=tpl,Text=x}"}),
    [](const ::testing::TestParamInfo<MergeCase>& i) { return std::string(i.param.name); });

TEST(TemplateTest, TwoTemplatesInOrderTheFirstWins) {
  auto a = Doc("<Widget Name=\"A\" Size=\"1,1\" TextFont=\"fa\"/>");
  auto b = Doc("<Widget Name=\"B\" Size=\"2,2\" TextFont=\"fb\" Sound=\"s\"/>");
  auto e = Doc("<Form Inherit=\"A,B\" TextFont=\"own\"/>");
  EvUiTemplate ta;
  EvUiTemplate tb;
  ta.Bind(a->GetRoot());
  tb.Bind(b->GetRoot());
  EvUiTemplate::MergeElement(e->GetRoot(), ta.GetElement(), true);
  EvUiTemplate::MergeElement(e->GetRoot(), tb.GetElement(), true);
  EXPECT_EQ(Shape(e->GetRoot()), "Form{Inherit=A,B,Name=A,Size=1,1,Sound=s,TextFont=own}");
}

struct TypeCase {
  const char* tag;
  int type;
  std::vector<int> accepts;
  std::vector<int> refuses;
};

TEST(TemplateTest, TheTagGivesTheTypeAndTheTypeWhatItFits) {
  const TypeCase cases[] = {
      {"Widget", UITYPE_WIDGET, {UITYPE_WIDGET, UITYPE_FORM, UITYPE_LABEL, UITYPE_CHECKBUTTON}, {}},
      {"Button", UITYPE_BUTTON, {UITYPE_BUTTON, UITYPE_CHECKBUTTON}, {UITYPE_LABEL, UITYPE_WIDGET}},
      {"Label", UITYPE_LABEL, {UITYPE_LABEL}, {UITYPE_BUTTON, UITYPE_WIDGET}},
      {"CheckButton", UITYPE_CHECKBUTTON, {UITYPE_CHECKBUTTON}, {UITYPE_BUTTON}},
      {"Panel", UITYPE_UNKNOWN, {}, {UITYPE_WIDGET, UITYPE_UNKNOWN + 1, UITYPE_BUTTON}},
  };
  for (const TypeCase& c : cases) {
    auto doc = Doc((std::string("<") + c.tag + " Name=\"n\"/>").c_str());
    EvUiTemplate t;
    t.Bind(doc->GetRoot());
    EXPECT_EQ(t.GetWidgetType(), c.type) << c.tag;
    EXPECT_EQ(t.GetName(), "n");
    for (int type : c.accepts) EXPECT_TRUE(t.AcceptsType(type)) << c.tag << " " << type;
    for (int type : c.refuses) EXPECT_FALSE(t.AcceptsType(type)) << c.tag << " " << type;
  }
  EvUiTemplate unbound;
  EXPECT_EQ(unbound.GetName(), "");
  EXPECT_EQ(unbound.GetWidgetType(), UITYPE_UNKNOWN);
}

TEST(TemplateTest, BindReversesTheDirectChildren) {
  auto doc = Doc("<Widget Name=\"t\"><A/><B><C/><D/></B></Widget>");
  EvUiTemplate t;
  t.Bind(doc->GetRoot());
  EXPECT_EQ(Shape(doc->GetRoot()), "Widget{Name=t}(B(C D) A)");
}

TEST(ThemeTest, TemplatesAreFoundByNameAndTheFirstOfANameStays) {
  EvUiTheme theme;
  ASSERT_TRUE(theme.GetDocument()->LoadString(
      "<Ui><Theme Name=\"One\"><Templates><Button Name=\"b\" Text=\"1\"/><Label/><Button Name=\"b\" Text=\"2\"/>"
      "</Templates></Theme><Theme Name=\"Two\"><Templates><Form Name=\"f\"/><Panel Name=\"p\"/></Templates>"
      "</Theme></Ui>"));
  ASSERT_TRUE(theme.Parse(theme.GetDocument()->GetRoot()));
  EXPECT_EQ(theme.GetName(), "Two");  // the later Name wins
  EXPECT_EQ(theme.GetTemplateCount(), 4);
  ASSERT_NE(theme.FindTemplate("b"), nullptr);
  EXPECT_STREQ(theme.FindTemplate("b")->GetElement()->GetAttribute("Text"), "1");
  ASSERT_NE(theme.FindTemplate(""), nullptr);  // the one without a Name
  EXPECT_EQ(theme.FindTemplate("")->GetWidgetType(), UITYPE_LABEL);
  EXPECT_EQ(theme.FindTemplate("p")->GetWidgetType(), UITYPE_UNKNOWN);
  EXPECT_EQ(theme.FindTemplate(" b"), nullptr);
  theme.Clear();
  EXPECT_EQ(theme.GetName(), "");
  EXPECT_EQ(theme.FindTemplate("b"), nullptr);
}

TEST(ThemeTest, ARootOtherThanUiReadsAsAnEmptyTheme) {
  EvUiTheme theme;
  ASSERT_TRUE(theme.GetDocument()->LoadString("<Theme Name=\"x\"><Templates><Form Name=\"f\"/></Templates></Theme>"));
  EXPECT_TRUE(theme.Parse(theme.GetDocument()->GetRoot()));
  EXPECT_EQ(theme.GetName(), "");
  EXPECT_EQ(theme.GetTemplateCount(), 0);
  EXPECT_TRUE(theme.Parse(nullptr));
}

TEST(ThemeTest, AListKeepsOneThemeOfAName) {
  EvUiThemeList list;
  EvUiTheme* a = new EvUiTheme();
  EvUiTheme* b = new EvUiTheme();
  EXPECT_TRUE(list.AddTheme(a));
  EXPECT_FALSE(list.AddTheme(b));  // both unnamed
  delete b;
  EXPECT_EQ(list.FindTheme(""), a);
  EXPECT_FALSE(list.SelectTheme("Default"));
  EXPECT_EQ(list.GetCurrent(), nullptr);
  EXPECT_TRUE(list.SelectTheme(""));
  EXPECT_EQ(list.GetCurrent(), a);
}

}  // namespace
