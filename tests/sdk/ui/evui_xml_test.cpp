#include "ui/evui_xml.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ui/evui_language.h"
#include "ui/evui_theme.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_listbox.h"
#include "ui/widgets/evui_progressbar.h"
#include "ui_layout_support.h"

using namespace ui;
using namespace uitest;

namespace {

using A = EvUiWidgetTestAccess;

// ---- document structure -------------------------------------------------------------------

TEST_F(LayoutTest, TwoLayersTakeTheirWidgetsAndEachWidgetInALayerIsALuaGlobal) {
  ASSERT_TRUE(Load("<Ui>\n"
                   "  <Layer Name=\"L1\"><Form Name=\"frmOne\"/></Layer>\n"
                   "  <Layer Name=\"L2\" Show=\"false\"><Label Name=\"labTwo\"/></Layer>\n"
                   "</Ui>\n"));
  EvUiWidget* form = W("L1.frmOne");
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->GetType(), UITYPE_FORM);
  ASSERT_NE(W("L2.labTwo"), nullptr);
  EXPECT_FALSE(W("L2")->getVisible());
  EXPECT_TRUE(W("L1")->getVisible());
  EXPECT_EQ(LuaValue("frmOne:getId()"), std::to_string(form->getId()));
  EXPECT_EQ(LuaValue("labTwo:getShortName()"), "labTwo");
  EXPECT_EQ(AllProblems(), "");
  // A second document reuses the layer of the same name.
  const int layers = D().GetLayerCount();
  ASSERT_TRUE(Load("<Ui><Layer Name=\"L1\"><Button Name=\"btnMore\"/></Layer></Ui>"));
  EXPECT_EQ(D().GetLayerCount(), layers);
  EXPECT_NE(W("L1.btnMore"), nullptr);
  EXPECT_NE(W("L1.frmOne"), nullptr);
}

TEST_F(LayoutTest, NestedWidgetsGetDottedNamesAndRectanglesRelativeToTheirParent) {
  ASSERT_TRUE(Load("<Ui><Layer Name=\"L\"><Form Name=\"frm\" Location=\"100,50,300,200\">"
                   "<Button Name=\"btn\" Location=\"10,20,80,24\"/></Form></Layer></Ui>"));
  EvUiWidget* btn = W("L.frm.btn");
  ASSERT_NE(btn, nullptr);
  EXPECT_EQ(btn->GetFullName(), "L.frm.btn");
  EXPECT_EQ(W("L.frm")->GetRect(), SUiRect(100, 50, 399, 249));
  EXPECT_EQ(btn->GetRect(), SUiRect(110, 70, 189, 93));
  // Only widgets straight in a layer are globals.
  EXPECT_EQ(LuaValue("btn"), "nil");
}

// A location past the int range reads as the range's end; the form there,
// its own title bar and close button and the children the layout gives it
// stop at the end instead of wrapping round to the far side, and a move of
// the form brings them back together.
TEST_F(LayoutTest, AFormPlacedPastTheIntRangeKeepsItsChildrenAtTheEnd) {
  const int32_t hi = INT32_MAX, lo = INT32_MIN;
  ASSERT_TRUE(Load("<Ui><Layer Name=\"L\">"
                   "<Form Name=\"one\" Location=\"10000000000\">"
                   "<Button Name=\"btn\" Location=\"100,20,80,24\"/><Label Name=\"lab\" Location=\"-5,-5,30,10\"/>"
                   "</Form>"
                   "<Form Name=\"two\" Location=\"10000000000,-10000000000,300,200\">"
                   "<Button Name=\"btn\" Location=\"10,20,80,24\"/><Label Name=\"lab\" Location=\"-5,-5,30,10\"/>"
                   "</Form></Layer></Ui>"));
  EvUiWidget* one = W("L.one");
  EvUiWidget* two = W("L.two");
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(one->GetRect(), SUiRect(hi, 0, 0, 0));
  EXPECT_EQ(two->GetRect(), SUiRect(hi, lo, hi, lo + 199));
  EXPECT_EQ(W("L.one.btn")->GetRect(), SUiRect(hi, 20, hi, 43));
  EXPECT_EQ(W("L.two.btn")->GetRect(), SUiRect(hi, lo + 20, hi, lo + 43));
  EXPECT_EQ(W("L.two.lab")->GetRect(), SUiRect(hi - 5, lo, hi, lo + 4));
  // Every child, the form's own included, stays at the end it was put by.
  for (EvUiWidget* form : {one, two}) {
    ASSERT_GE(form->GetChildren()->GetCount(), 4);
    for (EvUiWidget* child : *form->GetChildren()) {
      EXPECT_GT(child->GetRect().left, hi - 1000) << child->GetFullName();
      if (form == two) {
        EXPECT_LT(child->GetRect().top, lo + 1000) << child->GetFullName();
      }
    }
  }
  one->MoveTo(SUiPoint(100, 0), true, true);
  EXPECT_EQ(one->GetRect().left, 100);
  for (EvUiWidget* child : *one->GetChildren()) {
    EXPECT_LE(child->GetRect().left, 100) << child->GetFullName();
    EXPECT_GT(child->GetRect().left, 100 - 1000) << child->GetFullName();
  }
}

// Every kind of widget in such a form lays its own parts out at that end
// too: bars, handles, slider, drop-down list, fill, text area and cursor.
TEST_F(LayoutTest, EveryKindOfWidgetInAFormPastTheIntRangeLaysItsPartsOutAtTheEnd) {
  const int32_t hi = INT32_MAX;
  ASSERT_TRUE(Load("<Ui><Layer Name=\"L\"><Form Name=\"f\" Location=\"10000000000,0,300,200\" AutoScrollV=\"true\""
                   " AutoScrollH=\"true\">"
                   "<Button Name=\"b\" Location=\"10,10,50,20\" Text=\"x\"/><Label Name=\"l\" Location=\"5,5,30,10\"/>"
                   "<EditBox Name=\"e\" Location=\"0,30,100,40\"/>"
                   "<ListBox Name=\"lb\" Location=\"0,80,100,60\"><ColumnButton Text=\"c\" Width=\"50\"/></ListBox>"
                   "<ProgressBar Name=\"p\" Location=\"0,150,100,10\" Value=\"0.5\" LeadingWidth=\"8\"/>"
                   "<CheckButton Name=\"cb\" Location=\"0,170,20,20\"/><ComboBox Name=\"co\" Location=\"0,200,100,20\"/>"
                   "<Tree Name=\"t\" Location=\"0,230,100,50\"/><SliderV Name=\"s\" Location=\"0,290,10,100\"/>"
                   "<ScrollBarV Name=\"sv\" Location=\"110,0,17,100\"/><ScrollBarH Name=\"sh\" Location=\"0,400,100,17\"/>"
                   "<TabCtrl Name=\"tc\" Location=\"0,420,100,50\"/>"
                   "</Form></Layer></Ui>"));
  EvUiWidget* form = W("L.f");
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->GetRect(), SUiRect(hi, 0, hi, 199));
  auto atTheEnd = [&](const SUiRect& r) { return r.left > hi - 1000 && r.right > hi - 1000; };
  int seen = 0;
  std::function<void(EvUiWidget*)> walk = [&](EvUiWidget* w) {
    if (!w->GetChildren()) return;
    for (EvUiWidget* child : *w->GetChildren()) {
      ++seen;
      EXPECT_TRUE(atTheEnd(child->GetRect())) << child->GetFullName() << " " << child->GetRect().left << ".."
                                              << child->GetRect().right;
      walk(child);
    }
  };
  walk(form);
  EXPECT_GT(seen, 20);
  auto* bar = dynamic_cast<EvUiProgressBar*>(W("L.f.p"));
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(atTheEnd(bar->GetFillRect()));
  EXPECT_TRUE(atTheEnd(bar->GetLeadingRect()));
  auto* edit = dynamic_cast<EvUiEditBox*>(W("L.f.e"));
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(atTheEnd(edit->GetTextRect()));
  // Moved back into the range, the parts come back with the form.
  form->MoveTo(SUiPoint(0, 0), true, true);
  EXPECT_EQ(form->GetRect().left, 0);
  EXPECT_LT(W("L.f.sv")->GetRect().right, 1000);
  EXPECT_LT(bar->GetLeadingRect().right, 1000);
}

// Text in such a form: plain, multi-line and rich-text edit boxes in every
// alignment lay their lines, items, cursor and selection out at the box's
// own end of the range, at each of its four ends; shown as a modal form and
// drawn (in the debug view too) they hand their texts to the font there,
// and they come back with the box when the form moves back into the range.
TEST_F(LayoutTest, TextInAFormPastTheIntRangeIsLaidOutAtTheBoxesEnd) {
  const std::string rich =
      "RichText=\"&lt;UiRichText&gt;&lt;Line&gt;&lt;Items&gt;&lt;Item text=&quot;rich &quot;/&gt;"
      "&lt;Item type=&quot;IMAGE&quot;&gt;&lt;Image File=&quot;pic.tga&quot; Source=&quot;0,0,16,12&quot;/&gt;"
      "&lt;/Item&gt;&lt;Item text=&quot;big&quot; fontsize=&quot;20&quot; hlink=&quot;String:x&quot;/&gt;"
      "&lt;/Items&gt;&lt;/Line&gt;&lt;Line/&gt;&lt;Line&gt;&lt;Items&gt;&lt;Item text=&quot;after a gap&quot;/&gt;"
      "&lt;/Items&gt;&lt;/Line&gt;&lt;/UiRichText&gt;\"";
  const std::string boxes =
      "<EditBox Name=\"one\" Location=\"0,0,100,20\" Text=\"hello world\"/>"
      "<EditBox Name=\"multi\" Location=\"0,30,120,80\" MultiLine=\"true\" WordWrap=\"true\" AutoScrollV=\"true\""
      " ColSpacing=\"4\" LineSpacing=\"2\" Text=\"a few words that wrap\nand a second line\"/>"
      "<EditBox Name=\"centre\" Location=\"0,120,100,20\" AlignCol=\"CENTER\" Text=\"middle\"/>"
      "<EditBox Name=\"right\" Location=\"0,150,100,20\" AlignCol=\"RIGHT\" Text=\"end\"/>"
      "<EditBox Name=\"rich\" Location=\"0,180,150,60\" EnableInput=\"false\" MultiLine=\"true\" WordWrap=\"true\" " +
      rich +
      "/>"
      "<EditBox Name=\"richRight\" Location=\"0,250,150,60\" EnableInput=\"false\" MultiLine=\"true\""
      " AlignCol=\"RIGHT\" " +
      rich + "/>";
  const char* names[] = {"one", "multi", "centre", "right", "rich", "richRight"};
  const char* locations[] = {"10000000000,0,300,400", "-10000000000,0,300,400", "0,10000000000,300,400",
                             "0,-10000000000,300,400", "10000000000,-10000000000,300,400"};
  // Every rectangle of the box's text lies within a screen's reach of the
  // box; one that wrapped lies at the far end of the range.
  auto near = [](const SUiRect& box, const SUiRect& r) {
    const int64_t reach = 2000;
    auto in = [&](int64_t v, int64_t lo, int64_t hi) { return v >= lo - reach && v <= hi + reach; };
    return in(r.left, box.left, box.right) && in(r.right, box.left, box.right) && in(r.top, box.top, box.bottom) &&
           in(r.bottom, box.top, box.bottom);
  };
  auto text = [](const SUiRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
  };
  // The selection rectangles are laid out by a selection pass only.
  auto check = [&](EvUiEditBox* box, const std::string& where, bool selected = false) {
    const SUiRect b = box->GetRect();
    EXPECT_GT(box->GetLineCount(), 0) << where;
    int selections = 0;
    EXPECT_TRUE(near(b, box->GetTextRect())) << where << " text area " << text(box->GetTextRect());
    if (box->m_EnableInput) {
      EXPECT_TRUE(near(b, box->GetCursorRect())) << where << " cursor " << text(box->GetCursorRect());
    }
    for (int32_t l = 0; l < box->GetLineCount(); ++l) {
      const SUiRichTextLine* line = box->GetLine(l);
      const SUiRect lr(line->rect[0], line->rect[1], line->rect[2], line->rect[3]);
      EXPECT_TRUE(near(b, lr)) << where << " line " << l << " " << text(lr);
      for (const SUiRichTextItem& item : line->items) {
        const SUiRect ir(item.rect[0], item.rect[1], item.rect[2], item.rect[3]);
        const SUiRect sr(item.selectionRect[0], item.selectionRect[1], item.selectionRect[2], item.selectionRect[3]);
        EXPECT_TRUE(near(b, ir)) << where << " line " << l << " item '" << item.text << "' " << text(ir);
        // Each selected run has its rectangle; the rest keep the empty one.
        if (selected && sr != SUiRect()) {
          ++selections;
          EXPECT_TRUE(!sr.IsEmpty() && near(b, sr)) << where << " line " << l << " selection " << text(sr);
        }
      }
    }
    if (selected) {
      EXPECT_GT(selections, 0) << where;
    }
  };
  for (const char* location : locations) {
    ASSERT_TRUE(Load(std::string("<Ui><Layer Name=\"L\"><Form Name=\"f\" Show=\"false\" Location=\"") + location +
                     "\">" + boxes +
                     "</Form></Layer></Ui>"))
        << location;
    EvUiWidget* form = W("L.f");
    ASSERT_NE(form, nullptr) << location;
    std::vector<EvUiEditBox*> shown;
    for (const char* name : names) {
      auto* box = dynamic_cast<EvUiEditBox*>(W(std::string("L.f.") + name));
      ASSERT_NE(box, nullptr) << location << " " << name;
      shown.push_back(box);
      check(box, std::string(location) + " " + name);
      // Selected, then edited at the cursor: the same layout again.
      box->SelectAll();
      box->UpdateSelectionRects();
      check(box, std::string(location) + " " + name + " selected", true);
      if (box->m_EnableInput) {
        box->SetSelection(0, 0, 0, 0);
        box->InsertText("more text");
        box->ScrollToCursor();
        check(box, std::string(location) + " " + name + " edited");
      }
    }
    EXPECT_EQ(Lua("f:ShowModal()"), "") << location;
    TestFont* font = static_cast<TestFont*>(m_fonts->GetDefaultFont());
    ASSERT_NE(font, nullptr);
    font->drawn.clear();
    font->rects.clear();
    D().Tick(16);
    D().Draw();
    EXPECT_GT(font->rects.size(), 6u) << location;
    for (size_t i = 0; i < font->rects.size(); ++i)
      EXPECT_TRUE(near(form->GetRect(), font->rects[i])) << location << " '" << font->drawn[i] << "' at "
                                                          << text(font->rects[i]);
    // The debug draw marks every line beside it.
    D().SetDebug(true);
    D().Draw();
    D().SetDebug(false);
    form->MoveTo(SUiPoint(0, 0), true, true);
    for (size_t i = 0; i < shown.size(); ++i) {
      EXPECT_LT(std::abs(int64_t(shown[i]->GetRect().left)), 1000) << location << " " << names[i];
      check(shown[i], std::string(location) + " " + names[i] + " moved back");
    }
    form->HideNow();
    D().RemoveLayerByName("L");
  }
}

// Columns whose widths add up past the int range: each starts where the
// ones before it end, or at the range's end, and its header button and
// cells lie there instead of wrapping round to the far side.
TEST_F(LayoutTest, ListColumnsWiderThanTheIntRangeTogetherStopAtItsEnd) {
  ASSERT_TRUE(Load("<Ui><Layer Name=\"L\"><ListBox Name=\"lb\" Location=\"10,10,200,100\">"
                   "<ColumnButton Text=\"a\" Width=\"2147483647\"/><ColumnButton Text=\"b\" Width=\"2147483647\"/>"
                   "<ColumnButton Text=\"c\" Width=\"2147483647\"/></ListBox></Layer></Ui>"));
  auto* list = dynamic_cast<EvUiListBox*>(W("L.lb"));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetColumnCount(), 3);
  ASSERT_TRUE(list->InsertTextRow("row", 0xFFFFFFFF, -1, true));
  const int32_t starts[] = {0, INT32_MAX, INT32_MAX};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list->GetColumn(i)->X, starts[i]) << i;
    const SUiRect header = list->GetColumnButton(i)->GetRect();
    EXPECT_GE(header.left, 10) << i;
    EXPECT_GE(header.right, header.left) << i;
    const SUiRect cell = list->GetItem(0, i)->pWidget->GetRect();
    EXPECT_GE(cell.left, 10) << i;
    EXPECT_GE(cell.right, cell.left) << i;
  }
  D().Draw();
}

TEST_F(LayoutTest, AButtonTakesItsAnimationSetFromTheLayout) {
  ASSERT_TRUE(Load("<Ui><Layer Name=\"L\"><Button Name=\"anim\" Animations=\"wait, idle,,\"/>"
                   "<Button Name=\"plain\"/></Layer></Ui>"));
  auto* anim = dynamic_cast<EvUiButton*>(W("L.anim"));
  auto* plain = dynamic_cast<EvUiButton*>(W("L.plain"));
  ASSERT_NE(anim, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(AllProblems(), "") << "the attribute is known";
  EXPECT_TRUE(anim->HasAnimationSet());
  EXPECT_TRUE(anim->PlayAnimation("idle"));
  EXPECT_TRUE(anim->PlayAnimation("wait"));
  EXPECT_EQ(anim->GetPlayingAnimation(), "wait");
  EXPECT_FALSE(anim->PlayAnimation("")) << "empty names are not kept";
  EXPECT_EQ(anim->GetPlayingAnimation(), "wait");
  EXPECT_FALSE(plain->HasAnimationSet());
  EXPECT_FALSE(plain->PlayAnimation("wait"));
  EXPECT_EQ(plain->GetPlayingAnimation(), "");
}

TEST_F(LayoutTest, LoadingAgainReusesResetsAndConfiguresTheSameWidgets) {
  const std::string xml =
      "<Ui><Layer Name=\"L\"><Form Name=\"frm\"><Button Name=\"btn\" Text=\"first\"/></Form></Layer></Ui>";
  ASSERT_TRUE(Load(xml));
  EvUiWidget* btn = W("L.frm.btn");
  ASSERT_NE(btn, nullptr);
  const int32_t id = btn->getId();
  btn->SetTextString("changed");
  btn->SetParam1(7);
  // The form in a layer is made anew (only children of a widget are looked
  // up); the button under it is then new as well.
  EvUiWidget* frm = W("L.frm");
  const std::string inner = "<Ui><Button Name=\"btn\" Text=\"first\"/></Ui>";
  ASSERT_TRUE(Load(inner, frm));
  EXPECT_EQ(W("L.frm.btn"), btn);
  EXPECT_EQ(btn->getId(), id);
  EXPECT_EQ(btn->getText(), "first");
  EXPECT_EQ(btn->getParam1(), 0u);  // Reset ran
  // The button and the form's title bar and close button.
  EXPECT_EQ(frm->GetChildren()->GetCount(), 3);

  D().SetSameName(false);
  m_lines.clear();
  EXPECT_FALSE(Load(inner, frm));
  EXPECT_TRUE(HasLine("[EvUiXmlLoader::LoadFromFile] Process file 'case.xml'error\n"));
  EXPECT_EQ(Problems("case.xml:1: 'btn' is already a child of 'L.frm' and EnableSameName is off").size(), 1u);
  EXPECT_EQ(frm->GetChildren()->GetCount(), 3);
}

TEST_F(LayoutTest, AReusedWidgetOfAnotherClassFailsTheElement) {
  ASSERT_TRUE(Load("<Ui><Layer Name=\"L\"><Form Name=\"frm\"><Button Name=\"x\"/></Form></Layer></Ui>"));
  EXPECT_FALSE(Load("<Ui><Label Name=\"x\"/></Ui>", W("L.frm")));
  EXPECT_EQ(Problems("'L.frm.x' is reused but is a EvUiButton, not a EvUiLabel").size(), 1u);
  // A Widget element takes a reused widget of any class.
  EXPECT_TRUE(Load("<Ui><Widget Name=\"x\" Text=\"any\"/></Ui>", W("L.frm")));
  EXPECT_EQ(W("L.frm.x")->getText(), "any");
}

TEST_F(LayoutTest, TopLevelIdsAreListedButNotThoseInsideWidgets) {
  ASSERT_TRUE(Load("<Ui><Layer Name=\"L\"><Form Name=\"frm\"/></Layer></Ui>"));
  EvUiWidget* frm = W("L.frm");
  std::vector<int32_t> ids;
  ASSERT_TRUE(Load("<Ui><Button Name=\"a\"/><Widgets><Button Name=\"b\"/></Widgets>"
                   "<Templates><Label Name=\"c\"/></Templates><Theme><Label Name=\"d\"/></Theme></Ui>",
                   frm, &ids));
  ASSERT_NE(W("L.frm.b"), nullptr);
  EXPECT_EQ(ids, (std::vector<int32_t>{W("L.frm.a")->getId(), W("L.frm.c")->getId(), W("L.frm.d")->getId()}));
}

TEST_F(LayoutTest, UnderALayerWidgetsJoinItAndBecomeGlobals) {
  EvUiLayer* layer = MakeLayer("Mine");
  ASSERT_TRUE(Load("<Ui><Form Name=\"frmMine\"/></Ui>", layer));
  layer->Release();
  ASSERT_NE(W("Mine.frmMine"), nullptr);
  EXPECT_EQ(LuaValue("frmMine:getShortName()"), "frmMine");
  // Straight onto the desktop: a top-level widget, no global.
  ASSERT_TRUE(Load("<Ui><Form Name=\"frmTop\"/></Ui>"));
  EXPECT_NE(W("frmTop"), nullptr);
  EXPECT_EQ(LuaValue("frmTop"), "nil");
}

struct RootCase {
  const char* name;
  const char* xml;
  bool ok;
  const char* line;
};

class Roots : public LayoutTest, public ::testing::WithParamInterface<RootCase> {};

TEST_P(Roots, DecideWhetherTheDocumentIsRead) {
  const RootCase& c = GetParam();
  EXPECT_EQ(Load(c.xml), c.ok);
  if (*c.line) {
    EXPECT_TRUE(HasLine(c.line)) << c.name;
  }
  if (!c.ok) {
    EXPECT_TRUE(HasLine("[EvUiXmlLoader::LoadFromFile] Process file 'case.xml'error\n"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Roots,
    ::testing::Values(RootCase{"Ui", "<Ui><Layer Name=\"R\"/></Ui>", true, ""},
                      RootCase{"Theme", "<Theme><Layer Name=\"R\"/></Theme>", true, ""},
                      RootCase{"SystemWidgets", "<SystemWidgets><Layer Name=\"R\"/></SystemWidgets>", true, ""},
                      RootCase{"Other", "<Note><Layer Name=\"R\"/></Note>", false, "Invalid Tag Type 'Note'\n"},
                      RootCase{"LowerCase", "<ui/>", false, "Invalid Tag Type 'ui'\n"}),
    [](const ::testing::TestParamInfo<RootCase>& i) { return std::string(i.param.name); });

TEST_F(LayoutTest, AFileIsLookedForUnderTheUiFoldersAndNamedAsTheCallerGaveIt) {
  mkdir("ui", 0755);
  Write("ui/sub.xml", "<Ui><Layer Name=\"Sub\"/></Ui>");
  EXPECT_TRUE(D().GetLoader()->LoadFromFile("sub.xml", nullptr, nullptr));
  EXPECT_NE(W("Sub"), nullptr);
  EXPECT_FALSE(D().GetLoader()->LoadFromFile("nope.xml", nullptr, nullptr));
  EXPECT_TRUE(HasLine("[EvUiXmlLoader::LoadFromFile] Parse file 'nope.xml'error\n"));
  Write("bad.xml", "<Ui><Layer Name=\"B\"></Ui>");
  EXPECT_FALSE(D().GetLoader()->LoadFromFile("bad.xml", nullptr, nullptr));
  EXPECT_TRUE(HasLine("[EvUiXmlLoader::LoadFromFile] Parse file 'bad.xml'error\n"));
}

TEST_F(LayoutTest, AFailureHalfWayKeepsWhatWasMadeBefore) {
  EXPECT_FALSE(Load("<Ui><Layer Name=\"L\">\n"
                    "<Button Name=\"before\"/>\n"
                    "<Button Name=\"bad\"><Hint Form=\"L.nowhere\"/></Button>\n"
                    "<Button Name=\"after\"/>\n"
                    "</Layer></Ui>"));
  EXPECT_TRUE(HasLine("[EvUiXmlLoader::_Process_Hint] Cann't find hint form(Name=L.nowhere)\n"));
  EXPECT_EQ(Problems("case.xml:3: hint form 'L.nowhere' does not exist").size(), 1u);
  EXPECT_NE(W("L.before"), nullptr);
  EXPECT_NE(W("L.bad"), nullptr);
  EXPECT_EQ(W("L.after"), nullptr);
}

// ---- bad input that is passed over ---------------------------------------------------------------

TEST_F(LayoutTest, UnknownTagsAndAttributesAreLoggedWithFileAndLineAndTheRestLoads) {
  ASSERT_TRUE(Load("<Ui>\n"
                   "<Note/>\n"
                   "<Layer Name=\"L\" Colour=\"red\">\n"
                   "  <Form Name=\"frm\" Sizes=\"1,2\">\n"
                   "    <Gadget Name=\"g\"/>\n"
                   "    <Button Name=\"ok\"/>\n"
                   "    <Anchors><Pin/></Anchors>\n"
                   "  </Form>\n"
                   "  <Border size=\"2\"/>\n"
                   "</Layer></Ui>\n"));
  EXPECT_EQ(Problems("case.xml:2: unknown tag 'Note' is passed over").size(), 1u) << AllProblems();
  EXPECT_EQ(Problems("case.xml:3: unknown attribute 'Colour' of 'Layer' is passed over").size(), 1u);
  EXPECT_EQ(Problems("case.xml:4: unknown attribute 'Sizes' of 'Form' is passed over").size(), 1u);
  EXPECT_EQ(Problems("case.xml:5: unknown tag 'Gadget' is passed over").size(), 1u);
  EXPECT_EQ(Problems("case.xml:7: 'Pin' in Anchors is passed over").size(), 1u);
  EXPECT_EQ(Problems("case.xml:9: 'Border' has no widget to act on and is passed over").size(), 1u);
  EXPECT_NE(W("L.frm.ok"), nullptr);
}

TEST_F(LayoutTest, LinesCountThroughCommentsInstructionsAndValuesOverSeveralLines) {
  ASSERT_TRUE(Load("<?xml version=\"1.0\"\n"
                   "  encoding=\"gb2312\"?>\n"
                   "<Ui>\n"
                   "<!-- notes <Layer Name=\"X\" Sizes=\"1\">\n"
                   "     \"quoted -->\n"
                   "<Layer Name=\"L\" Colour=\"a > b\n"
                   "c\">\n"
                   "  <Form Name=\"f\"\n"
                   "        Sizes=\"1\"/>\n"
                   "  <Gadget/>\n"
                   "</Layer></Ui>\n"));
  EXPECT_EQ(Problems("case.xml:6: unknown attribute 'Colour' of 'Layer' is passed over").size(), 1u)
      << AllProblems();
  EXPECT_EQ(Problems("case.xml:8: unknown attribute 'Sizes' of 'Form' is passed over").size(), 1u)
      << AllProblems();
  EXPECT_EQ(Problems("case.xml:10: unknown tag 'Gadget' is passed over").size(), 1u) << AllProblems();
  EXPECT_EQ(Problems("Layer").size(), 1u) << AllProblems();
  EXPECT_NE(W("L.f"), nullptr);
}

TEST_F(LayoutTest, AnAttributeGivenTwiceTakesItsLastValueAndIsCheckedOnce) {
  ASSERT_TRUE(Load("<Ui><Layer Name=\"L\">\n"
                   "<Button Name=\"a\" Text=\"one\" Show=\"maybe\" Colour=\"x\" Text=\"two\" Show=\"false\" "
                   "Colour=\"y\"/>\n"
                   "<Button Name=\"b\" Inherit=\"tplButton\" TextColor=\"#FF0000FF\" TextColor=\"#FF0000FE\"/>\n"
                   "<Button Name=\"c\" Inherit=\"tplButton\" Sound=\"\"/>\n"
                   "</Layer></Ui>"));
  EvUiWidget* a = W("L.a");
  EXPECT_EQ(a->getText(), "two");
  EXPECT_FALSE(a->getVisible());
  EXPECT_EQ(Problems("case.xml:2: unknown attribute 'Colour' of 'Button' is passed over").size(), 1u)
      << AllProblems();
  EXPECT_EQ(Problems("maybe").size(), 0u) << AllProblems();
  // Inherited, then given twice by the element: its own last value wins; what
  // it lacks comes from the template.
  EvUiWidget* b = W("L.b");
  EXPECT_EQ(b->GetTextColor(), 0xFF0000FEu);
  EXPECT_EQ(b->GetSound(), "click.wav");
  // An attribute given empty is the element's own: the template's value is
  // not taken for it, and an empty value changes nothing.
  EXPECT_EQ(W("L.c")->GetSound(), "");
  EXPECT_EQ(W("L.c")->GetTextColor(), 0xFF00FF00u);
  EXPECT_EQ(Problems().size(), 1u) << AllProblems();
}

struct BadValueCase {
  const char* attribute;
  const char* value;
  const char* message;
};

TEST_F(LayoutTest, ValuesThatDoNotReadKeepTheirFallBackAndAreLogged) {
  const BadValueCase cases[] = {
      {"TextSize", "12px", "TextSize=\"12px\" is not an integer"},
      {"Location", "10,20", "Location=\"10,20\" is not a rectangle x,y,w,h"},
      {"BackgroundColor", "#zz", "BackgroundColor=\"#zz\" is not a colour #AARRGGBB"},
      {"Transparency", "abc", "Transparency=\"abc\" is not a number"},
      {"Show", "TRUE", "Show=\"TRUE\" is not true or false"},
      {"Size", "5", "Size=\"5\" is not a pair x,y"},
      {"AlignCol", "MIDDLE", "AlignCol=\"MIDDLE\" is not LEFT, CENTER or RIGHT"},
  };
  std::string xml = "<Ui><Layer Name=\"L\">\n";
  for (const BadValueCase& c : cases)
    xml += std::string("<Label Name=\"lab") + c.attribute + "\" " + c.attribute + "=\"" + c.value + "\"/>\n";
  xml += "</Layer></Ui>\n";
  ASSERT_TRUE(Load(xml));
  int line = 2;
  for (const BadValueCase& c : cases) {
    EXPECT_EQ(Problems("case.xml:" + std::to_string(line) + ": " + c.message).size(), 1u)
        << c.attribute << "\n" << AllProblems();
    ++line;
  }
  EXPECT_EQ(A::TextSize(W("L.labTextSize")), 12);
  EXPECT_EQ(W("L.labLocation")->GetRect().left, 10);
  EXPECT_EQ(W("L.labLocation")->GetRect().top, 20);
  EXPECT_EQ(W("L.labBackgroundColor")->GetBackgroundColor(), 0u);
  EXPECT_FLOAT_EQ(W("L.labTransparency")->GetTransparency(), 0.0f);
  EXPECT_TRUE(W("L.labShow")->getVisible());
  EXPECT_EQ(W("L.labSize")->GetSizeWidth(), 0);
  // A label's own alignment (left, top) stays.
  EXPECT_EQ(W("L.labAlignCol")->GetTextAlign(), 0u);
}

TEST_F(LayoutTest, DeepNestingIsCutWithALineInsteadOfTheStack) {
  std::string xml = "<Ui><Layer Name=\"L\">";
  const int depth = EvUiXmlLoader::MAX_DEPTH + 20;
  for (int i = 0; i < depth; ++i) xml += "<Widget Name=\"w\">";
  for (int i = 0; i < depth; ++i) xml += "</Widget>";
  xml += "</Layer></Ui>";
  EXPECT_TRUE(Load(xml));
  EXPECT_EQ(Problems("is nested more than").size(), 1u);
  std::string path = "L";
  for (int i = 0; i < EvUiXmlLoader::MAX_DEPTH - 1; ++i) path += ".w";
  EXPECT_NE(W(path), nullptr);
  EXPECT_EQ(W(path + ".w"), nullptr);
}

// ---- common attributes --------------------------------------------------------------------------

TEST_F(LayoutTest, EveryCommonAttributeReachesItsField) {
  ASSERT_TRUE(Load(
      "<Ui><Layer Name=\"L\"><Widget Name=\"w\" Location=\"10,20,100,30\" Text=\"hello\" TextColor=\"#FF102030\""
      " TextFont=\"f1\" TextSize=\"14\" TextShadowOffset=\"1,2\" TextShadowColor=\"#80000000\""
      " HighlightColor=\"#FFFFFF00\" ClipText=\"false\" ClipChildren=\"false\" AlignCol=\"RIGHT\""
      " AlignLine=\"BOTTOM\" Active=\"true\" MouseEvent=\"true\" KeyboardEvent=\"true\""
      " BackgroundColor=\"#11223344\" DragOut=\"true\" DragIn=\"true\" Enable=\"false\" Size=\"100,30\""
      " Sound=\"s.wav\" Transparency=\"0.5\" FadeInTime=\"1.5\" FadeOutTime=\"2\" HandleMove=\"true\""
      " Pick=\"false\"/></Layer></Ui>"));
  EvUiWidget* w = W("L.w");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->GetRect(), SUiRect(10, 20, 109, 49));
  EXPECT_EQ(w->getText(), "hello");
  EXPECT_EQ(w->GetTextColor(), 0xFF102030u);
  EXPECT_EQ(w->GetFontName(), "f1");
  EXPECT_EQ(A::TextSize(w), 14);
  EXPECT_EQ(A::ShadowOffset(w), SUiPoint(1, 2));
  EXPECT_EQ(A::ShadowColour(w), 0x80000000u);
  EXPECT_TRUE(A::HasHighlight(w));
  EXPECT_EQ(A::HighlightColour(w), 0xFFFFFF00u);
  EXPECT_FALSE(A::ClipText(w));
  EXPECT_FALSE(A::ClipChildren(w));
  EXPECT_EQ(w->GetTextAlign(), 0x00020002u);
  const uint32_t expectedFlags = (UI_WIDGET_RESET_FLAGS | UIFLAG_ACTIVE | UIFLAG_MOUSEEVENT | UIFLAG_KEYBOARDEVENT |
                                  UIFLAG_DRAGOUT_MOVE | UIFLAG_DRAGOUT_CLICK | UIFLAG_DRAGOUT_OTHER | UIFLAG_DRAGIN) &
                                 ~static_cast<uint32_t>(UIFLAG_PICK | UIFLAG_ENABLE);
  EXPECT_EQ(w->getFlag(), expectedFlags);
  EXPECT_EQ(w->GetBackgroundColor(), 0x11223344u);
  EXPECT_EQ(w->GetSizeWidth(), 100);
  EXPECT_EQ(w->GetSizeHeight(), 30);
  EXPECT_EQ(w->GetSound(), "s.wav");
  EXPECT_FLOAT_EQ(w->GetTransparency(), 0.5f);
  // Lowered to 0.5 by Transparency, then the fade-in starts again from 0.
  EXPECT_FLOAT_EQ(w->GetAlpha(), 0.0f);
  EXPECT_TRUE(w->IsFadingIn());
  EXPECT_FLOAT_EQ(A::FadeIn(w), 1.5f);
  EXPECT_FLOAT_EQ(A::FadeOut(w), 2.0f);
  EXPECT_TRUE(A::Movable(w));
  EXPECT_EQ(AllProblems(), "");
}

struct SmallCase {
  const char* name;
  const char* attributes;
  std::function<void(EvUiWidget*)> check;
};

TEST_F(LayoutTest, CommonAttributesFollowTheValueRules) {
  const SmallCase cases[] = {
      {"ShowFalseHides", "Show=\"false\"", [](EvUiWidget* w) { EXPECT_FALSE(w->getVisible()); }},
      {"TextSizeZeroKeepsTheSize", "TextSize=\"0\"", [](EvUiWidget* w) { EXPECT_EQ(A::TextSize(w), 0); }},
      {"TransparencyLowersTheAlpha", "Transparency=\"0.25\"",
       [](EvUiWidget* w) {
         EXPECT_FLOAT_EQ(w->GetTransparency(), 0.25f);
         EXPECT_FLOAT_EQ(w->GetAlpha(), 0.25f);
       }},
      {"TransparencyNeverRaisesTheAlpha", "Transparency=\"2\"",
       [](EvUiWidget* w) {
         EXPECT_FLOAT_EQ(w->GetTransparency(), 2.0f);
         EXPECT_FLOAT_EQ(w->GetAlpha(), 1.0f);
       }},
      {"AlignLineAloneKeepsTheColumn", "AlignLine=\"BOTTOM\"",
       [](EvUiWidget* w) { EXPECT_EQ(w->GetTextAlign(), 0x00020000u); }},
      {"ShortColoursSpellSmallerNumbers", "BackgroundColor=\"#ff\"",
       [](EvUiWidget* w) { EXPECT_EQ(w->GetBackgroundColor(), 0xFFu); }},
      {"EnableTrueEnablesTheChildrenToo", "Enable=\"true\"", [](EvUiWidget* w) { EXPECT_TRUE(w->getEnable()); }},
  };
  std::string xml = "<Ui><Layer Name=\"L\">";
  for (const SmallCase& c : cases) xml += std::string("<Label Name=\"") + c.name + "\" " + c.attributes + "/>";
  xml += "</Layer></Ui>";
  ASSERT_TRUE(Load(xml));
  for (const SmallCase& c : cases) {
    SCOPED_TRACE(c.name);
    EvUiWidget* w = W(std::string("L.") + c.name);
    ASSERT_NE(w, nullptr);
    c.check(w);
  }
}

// ---- languages ----------------------------------------------------------------------------------

class LanguageLayoutTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    Write("lang.csv",
          "// the test's texts\n"
          "STRID,LAN\n"
          "UI_OK,确定\n"
          "UI_FONT,songti\n"
          "UI_SIZE,16\n"
          "UI_EMPTY,\n");
    ASSERT_TRUE(D().GetLanguageTable()->AddLanguage("zh", {"lang.csv"}));
  }
};

TEST_F(LanguageLayoutTest, MarkersTakeTheLanguagesTextOrTheirKey) {
  ASSERT_TRUE(Load("<Ui><Layer Name=\"L\">"
                   "<Button Name=\"ok\" Text=\"$L:UI_OK$\"/>"
                   "<Button Name=\"missing\" Text=\"[$L:UI_MISSING$]\"/>"
                   "<Button Name=\"empty\" Text=\"a$L:UI_EMPTY$b\"/>"
                   "</Layer></Ui>"));
  EXPECT_EQ(W("L.ok")->getText(), "确定");
  EXPECT_EQ(W("L.missing")->getText(), "[UI_MISSING]");
  EXPECT_EQ(W("L.empty")->getText(), "ab");
}

TEST_F(LanguageLayoutTest, FontAndSizeMayBeLanguageKeys) {
  ASSERT_TRUE(Load("<Ui><Layer Name=\"L\"><Label Name=\"a\" TextFont=\"UI_FONT\" TextSize=\"UI_SIZE\"/>"
                   "<Label Name=\"b\" TextFont=\"plain\" TextSize=\"9\"/></Layer></Ui>"));
  EXPECT_EQ(W("L.a")->GetFontName(), "songti");
  EXPECT_EQ(A::TextSize(W("L.a")), 16);
  EXPECT_EQ(W("L.b")->GetFontName(), "plain");
  EXPECT_EQ(A::TextSize(W("L.b")), 9);
}

TEST_F(LanguageLayoutTest, AMarkerThatIsNotClosedLeavesTheTextUnchanged) {
  ASSERT_TRUE(Load("<Ui><Layer Name=\"L\"><Button Name=\"x\" Text=\"$L:UI_OK\"/></Layer></Ui>"));
  EXPECT_EQ(W("L.x")->getText(), "$L:UI_OK");
}

// ---- templates ---------------------------------------------------------------------------------

TEST_F(LayoutTest, InheritGivesAttributesAndChildrenAndOwnValuesWin) {
  ASSERT_TRUE(Load("<Ui><Layer Name=\"L\">"
                   "<Button Name=\"a\" Inherit=\"tplButton\"/>"
                   "<Button Name=\"b\" Inherit=\"tplButton\" TextColor=\"#FF0000FF\"/>"
                   "<CheckButton Name=\"c\" Inherit=\"tplButton\"/>"
                   "<Button Name=\"d\" Inherit=\"tplLabel\"/>"
                   "<Form Name=\"e\" Inherit=\"tplBase,tplDialog\"/>"
                   "<Label Name=\"f\" Inherit=\"tplLabel,tplBase\" TextFont=\"own\"/>"
                   "</Layer></Ui>"));
  EvUiWidget* a = W("L.a");
  EXPECT_EQ(a->GetTextColor(), 0xFF00FF00u);
  EXPECT_EQ(a->GetSound(), "click.wav");
  EXPECT_EQ(a->GetHintText(), "button hint");
  EXPECT_TRUE(a->getFlag() & UIFLAG_HINT);
  EXPECT_EQ(W("L.b")->GetTextColor(), 0xFF0000FFu);
  EXPECT_EQ(W("L.c")->GetSound(), "click.wav");  // a Button template fits a check button
  EXPECT_EQ(W("L.d")->GetFontName(), "");        // a Label template does not fit a button
  EvUiWidget* e = W("L.e");
  EXPECT_EQ(e->GetSizeWidth(), 10);  // tplBase first wins over tplDialog
  // The dialog's close button comes along and inherits tplButton in turn.
  EvUiWidget* close = W("L.e.btnClose");
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->getText(), "X");
  EXPECT_EQ(close->GetTextColor(), 0xFF00FF00u);
  EXPECT_EQ(close->GetHintText(), "button hint");
  EXPECT_EQ(W("L.f")->GetFontName(), "own");
  EXPECT_EQ(W("L.f")->GetBackgroundColor(), 0xFF000001u);
  EXPECT_EQ(AllProblems(), "");
}

TEST_F(LayoutTest, AMissingTemplateIsLoggedOncePerNameAndPassedOver) {
  ASSERT_TRUE(Load("<Ui><Layer Name=\"L\">\n"
                   "<Button Name=\"a\" Inherit=\"nope, tplButton,tplButton,\" Text=\"t\"/>\n"
                   "</Layer></Ui>"));
  EXPECT_TRUE(HasLine("[EvUiXmlLoader::_ProcessAttrib_Widget] Template 'nope' not found!\n"));
  EXPECT_TRUE(HasLine("[EvUiXmlLoader::_ProcessAttrib_Widget] Template ' tplButton' not found!\n"));
  EXPECT_TRUE(HasLine("[EvUiXmlLoader::_ProcessAttrib_Widget] Template '' not found!\n"));
  EXPECT_EQ(Problems("case.xml:2: template 'nope' is not in the theme").size(), 1u);
  EvUiWidget* a = W("L.a");
  EXPECT_EQ(a->getText(), "t");
  EXPECT_EQ(a->GetSound(), "click.wav");  // the third name was found
}

TEST_F(LayoutTest, ATemplateThatInheritsItselfIsCutAtTheFirstRepeat) {
  ASSERT_TRUE(Load("<Ui><Layer Name=\"L\">\n"
                   "<Widget Name=\"loop\" Inherit=\"tplLoop\"/>\n"
                   "<Widget Name=\"pp\" Inherit=\"tplPing\"/>\n"
                   "<Widget Name=\"ok\" Inherit=\"tplBase\"><Widget Name=\"inner\" Inherit=\"tplBase\"/></Widget>\n"
                   "</Layer></Ui>"));
  EXPECT_EQ(Problems("case.xml:2: template 'tplLoop' would inherit itself").size(), 1u) << AllProblems();
  EXPECT_EQ(Problems("case.xml:3: template 'tplPing' would inherit itself").size(), 1u) << AllProblems();
  EXPECT_NE(W("L.loop.inner"), nullptr);
  EXPECT_EQ(W("L.loop.inner.inner"), nullptr);
  EXPECT_NE(W("L.pp.ping.pong"), nullptr);
  EXPECT_EQ(W("L.pp.ping.pong.ping"), nullptr);
  // The same template on nested elements of the layout's own is no cycle.
  EXPECT_EQ(W("L.ok.inner")->GetBackgroundColor(), 0xFF000001u);
  EXPECT_EQ(Problems("tplBase").size(), 0u);
}

}  // namespace
