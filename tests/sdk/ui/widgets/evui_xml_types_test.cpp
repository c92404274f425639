// Layouts that set the combo box's, tree's, pop-up menu's and media frame's
// own attributes and configure their parts; sub-elements of other widgets
// and values that do not read change nothing.
#include <gtest/gtest.h>

#include <functional>

#include "../ui_layout_support.h"

using namespace ui;
using namespace uitest;

namespace evui_xml_types_test {
namespace {

class CompositeLayoutTest : public LayoutTest {};

std::string InLayer(const std::string& body) { return "<Ui><Layer Name=\"L\">" + body + "</Layer></Ui>"; }

TEST_F(CompositeLayoutTest, EachOwnAttributeIsReadAndVisibleOnTheWidget) {
  struct Case {
    const char* element;
    std::function<bool(EvUiWidget*)> holds;
  };
  auto combo = [](EvUiWidget* w) { return static_cast<EvUiComboBox*>(w); };
  const Case cases[] = {
      {"<ComboBox Name=\"w\" EnableInput=\"true\"/>",
       [&](EvUiWidget* w) {
         // The editor is a single line that takes typing.
         EvUiEditBox* e = combo(w)->GetEditor();
         return combo(w)->GetEnableInput() && e->getEnable() && (e->getFlag() & UIFLAG_KEYBOARDEVENT) != 0 &&
                e->m_EnableInput && !e->m_MultiLine && !e->m_WordWrap;
       }},
      {"<ComboBox Name=\"w\" EnableInput=\"false\"/>",
       [&](EvUiWidget* w) {
         EvUiEditBox* e = combo(w)->GetEditor();
         return !combo(w)->GetEnableInput() && !e->getEnable() && !e->m_EnableInput && !e->m_MultiLine;
       }},
      {"<ComboBox Name=\"w\" EnableInput=\"yes\"/>", [&](EvUiWidget* w) { return !combo(w)->GetEnableInput(); }},
      {"<Tree Name=\"w\" Location=\"0,0,100,100\" AutoScrollV=\"true\"/>",
       [](EvUiWidget* w) { return w->GetVScrollBar() && !w->GetHScrollBar(); }},
      {"<Tree Name=\"w\" Location=\"0,0,100,100\" AutoScrollH=\"true\"/>",
       [](EvUiWidget* w) { return w->GetHScrollBar() && !w->GetVScrollBar(); }},
      {"<Tree Name=\"w\" AutoScrollV=\"1\"/>", [](EvUiWidget* w) { return !w->GetVScrollBar(); }},
      {"<MediaFrame Name=\"w\" Location=\"0,0,100,100\" AutoScrollV=\"true\" AutoScrollH=\"true\"/>",
       [](EvUiWidget* w) { return w->GetVScrollBar() && w->GetHScrollBar(); }},
      {"<PopupMenu Name=\"w\" AutoScrollV=\"true\"/>", [](EvUiWidget* w) { return !w->GetVScrollBar(); }},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Load(InLayer(c.element))) << c.element << AllProblems();
    EvUiWidget* w = W("L.w");
    ASSERT_NE(w, nullptr) << c.element;
    EXPECT_TRUE(c.holds(w)) << c.element;
    D().RemoveLayerByName("L");
  }
}

TEST_F(CompositeLayoutTest, AComboBoxsPartsAreConfiguredFromItsSubElements) {
  ASSERT_TRUE(Load(InLayer("<ComboBox Name=\"c\" Location=\"0,0,200,20\">"
                           "<DropdownButton PushedOffset=\"1,2\"><NormalImage File=\"arrow.tga\"/></DropdownButton>"
                           "<Editor Text=\"chosen\" TextColor=\"#FF102030\"/>"
                           "<DropdownList HoverSelect=\"true\" AutoResize=\"true\" DrawHeader=\"false\">"
                           "<ColumnButton Width=\"80\"/><SelectImage File=\"row.tga\"/>"
                           "<BackgroundImage File=\"drop.tga\"/><Border size=\"1\" color=\"#FF010203\"/></DropdownList>"
                           "</ComboBox>")))
      << AllProblems();
  EvUiComboBox* c = static_cast<EvUiComboBox*>(W("L.c"));
  EXPECT_EQ(c->GetDropdownButton()->GetPushedOffset(), SUiPoint(1, 2));
  ASSERT_NE(c->GetDropdownButton()->GetNormalImage(), nullptr);
  EXPECT_EQ(c->GetDropdownButton()->GetNormalImage()->m_strFileName, "arrow.tga");
  EXPECT_EQ(c->getText(), "chosen");
  EXPECT_EQ(c->GetEditor()->GetTextColor(), 0xFF102030u);
  EvUiListBox* list = c->GetDropdownList();
  EXPECT_TRUE(list->GetHoverSelect());
  EXPECT_FALSE(list->GetDrawHeader());
  ASSERT_EQ(list->GetColumnCount(), 1);
  EXPECT_EQ(list->GetColumnWidth(0), 80);
  // The list's own decorations are read as a list box element's.
  ASSERT_NE(list->GetBackgroundImage(), nullptr);
  EXPECT_EQ(list->GetBackgroundImage()->m_strFileName, "drop.tga");
  EXPECT_EQ(list->GetBorderSize(), 1);
  EXPECT_EQ(list->GetBorderColor(), 0xFF010203u);
  // The configured combo box still takes items and choices.
  ASSERT_TRUE(c->AddItemString("one", nullptr));
  c->Select(0);
  EXPECT_EQ(c->getText(), "one");
  // The parts keep their place after the combo box's refresh: the location
  // is 200 x 20, so W = 199 and H = 19.
  EXPECT_EQ(c->GetDropdownButton()->GetRect(), SUiRect(179, 0, 199, 19));
}

TEST_F(CompositeLayoutTest, ATreeTakesItsThreeImages) {
  ASSERT_TRUE(Load(InLayer("<Tree Name=\"t\"><ExpandImage File=\"plus.tga\"/><ShrinkImage File=\"minus.tga\"/>"
                           "<SelectImage File=\"sel.tga\"/></Tree>")))
      << AllProblems();
  EvUiTree* t = static_cast<EvUiTree*>(W("L.t"));
  ASSERT_NE(t->GetExpandImage(), nullptr);
  ASSERT_NE(t->GetShrinkImage(), nullptr);
  ASSERT_NE(t->GetSelectImage(), nullptr);
  EXPECT_EQ(t->GetExpandImage()->m_strFileName, "plus.tga");
  EXPECT_EQ(t->GetShrinkImage()->m_strFileName, "minus.tga");
  EXPECT_EQ(t->GetSelectImage()->m_strFileName, "sel.tga");
}

TEST_F(CompositeLayoutTest, AMenuListIsConfiguredAndItsHeaderCentred) {
  ASSERT_TRUE(Load(InLayer("<PopupMenu Name=\"m\"><MenuList DrawHeader=\"true\" HoverSelect=\"true\">"
                           "<ColumnButton Text=\"Menu\" Width=\"90\"/><BackgroundImage File=\"menu.tga\"/></MenuList>"
                           "</PopupMenu>")))
      << AllProblems();
  EvUiPopupMenu* m = static_cast<EvUiPopupMenu*>(W("L.m"));
  EvUiListBox* list = m->GetList();
  EXPECT_TRUE(list->GetDrawHeader());
  EXPECT_TRUE(list->GetHoverSelect());
  ASSERT_EQ(list->GetColumnCount(), 1);
  EXPECT_EQ(list->GetColumnButton(0)->getText(), "Menu");
  EXPECT_EQ(list->GetColumnButton(0)->GetTextAlign(), 0x00010001u);
  ASSERT_NE(list->GetBackgroundImage(), nullptr);
  EXPECT_EQ(list->GetBackgroundImage()->m_strFileName, "menu.tga");
  EXPECT_TRUE(m->AddItem("Open", true));
  EXPECT_EQ(m->GetItemText(0), "Open");
}

TEST_F(CompositeLayoutTest, SubElementsOfAnotherWidgetTypeAreIgnored) {
  ASSERT_TRUE(Load(InLayer("<ComboBox Name=\"c\"><ExpandImage File=\"plus.tga\"/><MenuList/></ComboBox>"
                           "<Tree Name=\"t\"><DropdownList DrawHeader=\"true\"/><NormalImage File=\"n.tga\"/></Tree>"
                           "<PopupMenu Name=\"m\"><Editor Text=\"x\"/><ExpandImage File=\"plus.tga\"/></PopupMenu>")))
      << AllProblems();
  EvUiComboBox* c = static_cast<EvUiComboBox*>(W("L.c"));
  EXPECT_EQ(c->GetDropdownList()->GetColumnCount(), 1);
  EXPECT_EQ(c->GetDropdownList()->GetColumn(0)->Text, "DropText");
  EXPECT_EQ(static_cast<EvUiTree*>(W("L.t"))->GetExpandImage(), nullptr);
  EXPECT_EQ(static_cast<EvUiPopupMenu*>(W("L.m"))->GetList()->GetColumn(0)->Text, "MenuText");
}

TEST_F(CompositeLayoutTest, AFailingPartFailsTheLoad) {
  // A list column needs a list; a menu whose list was taken away has none.
  ASSERT_TRUE(Load(InLayer("<Widget Name=\"box\"><PopupMenu Name=\"m\"/></Widget>")));
  EvUiPopupMenu* m = static_cast<EvUiPopupMenu*>(W("L.box.m"));
  EvUiListBox* list = m->GetList();
  list->AddRef();
  m->OnRemoveChild(list);
  ASSERT_EQ(m->GetList(), nullptr);
  m_prio.clear();
  EXPECT_FALSE(Load("<Ui><PopupMenu Name=\"m\"><MenuList DrawHeader=\"true\"/></PopupMenu></Ui>", W("L.box"),
                    nullptr, "again.xml"));
  EXPECT_FALSE(Problems("'MenuList' names no list box").empty()) << AllProblems();
  list->Release();
}

}  // namespace

}  // namespace evui_xml_types_test
