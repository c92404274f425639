// Trees: items inserted, walked, moved and deleted; the layout from the
// expand image and the font; presses that open, close and select; drawing of
// images, highlight and cut texts; scrolling and moving the items.
#include <gtest/gtest.h>

#include "widget_test_support.h"

using namespace ui;
using namespace uitest;

namespace {

class TreeWidgetTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    m_tree = static_cast<EvUiTree*>(Child(m_layer, UITYPE_TREE, "T", SUiRect(100, 100, 299, 299)));
    // 9 x 9 pixels: source right - left = 8, bottom - top + 1 = 9.
    m_plus = Img("plus.tga");
    m_plus->SetSourceRect(SUiRect(0, 0, 8, 8));
    m_minus = Img("minus.tga");
    m_tree->SetExpandImage(m_plus);
    m_tree->SetShrinkImage(m_minus);
    a = m_tree->InsertItem("A", nullptr, nullptr);
    a1 = m_tree->InsertItem("A1", a, nullptr);
    a2 = m_tree->InsertItem("A2", a, nullptr);
    b = m_tree->InsertItem("B", nullptr, nullptr);
    Watch(m_tree->OnSelect, "select");
  }
  int32_t F() const { return EvUiGetDesktop().GetFontManager()->GetFontHeight(""); }
  // The middle of an item's text and of its image.
  void PressLabel(SUiTreeItem* item) {
    const int y = (item->ImageRect.top + item->ImageRect.bottom) / 2;
    LDown(item->LabelRect.left + 2, y);
    LUp(item->LabelRect.left + 2, y);
  }
  void PressImage(SUiTreeItem* item) {
    const int x = (item->ImageRect.left + item->ImageRect.right) / 2;
    const int y = (item->ImageRect.top + item->ImageRect.bottom) / 2;
    LDown(x, y);
    LUp(x, y);
  }
  std::vector<std::string> Walk() {
    std::vector<std::string> texts;
    for (SUiTreeItem* i = m_tree->GetFirstItem(); i; i = m_tree->GetNextItem(i)) texts.push_back(i->Text);
    return texts;
  }

  EvUiTree* m_tree = nullptr;
  IUiImage* m_plus = nullptr;
  IUiImage* m_minus = nullptr;
  SUiTreeItem* a = nullptr;
  SUiTreeItem* a1 = nullptr;
  SUiTreeItem* a2 = nullptr;
  SUiTreeItem* b = nullptr;
};

TEST_F(TreeWidgetTest, ResetValuesAndTheRoot) {
  EXPECT_EQ(m_tree->GetType(), 15);
  EXPECT_EQ(m_tree->getFlag(), 0x41A3u);
  EXPECT_EQ(m_tree->GetTextAlign(), 0u);
  EXPECT_FALSE(m_tree->ColorSelectedText);
  EXPECT_EQ(m_tree->SelectedTextColor, 0xFFFFFFFFu);
  ASSERT_NE(m_tree->GetRoot(), nullptr);
  EXPECT_EQ(m_tree->GetRoot()->Text, "$Root");
  EXPECT_EQ(a->TextColor, 0xFFFFFFFFu);
  EXPECT_EQ(a->Data, 0);
  EXPECT_EQ(a->Parent, m_tree->GetRoot());
  EXPECT_EQ(a1->Parent, a);
}

TEST_F(TreeWidgetTest, ItemsAreWalkedDepthFirstAndInsertedAfterASibling) {
  EXPECT_EQ(Walk(), (std::vector<std::string>{"A", "A1", "A2", "B"}));
  m_tree->InsertItem("A1b", nullptr, a1);
  m_tree->InsertItem("C", nullptr, nullptr);
  EXPECT_EQ(Walk(), (std::vector<std::string>{"A", "A1", "A1b", "A2", "B", "C"}));
  m_tree->MoveDown(a);
  EXPECT_EQ(Walk(), (std::vector<std::string>{"B", "A", "A1", "A1b", "A2", "C"}));
  m_tree->MoveUp(a2);
  m_tree->MoveUp(m_tree->GetFirstItem());  // a first child stays
  m_tree->MoveDown(m_tree->GetRoot());     // no parent
  EXPECT_EQ(Walk(), (std::vector<std::string>{"B", "A", "A1", "A2", "A1b", "C"}));
}

TEST_F(TreeWidgetTest, NothingIsPlacedBeforeARefreshOrWithoutAnExpandImage) {
  bool onImage = false;
  SUiTreeItem* hit = nullptr;
  EXPECT_FALSE(a->Visible);
  EXPECT_FALSE(m_tree->HitTest(SUiPoint(101, 101), &hit, &onImage));
  m_tree->SetExpandImage(nullptr);
  m_tree->Refresh();
  EXPECT_FALSE(a->Visible);
  EXPECT_FALSE(m_tree->HitTest(SUiPoint(101, 101), &hit, &onImage));
}

TEST_F(TreeWidgetTest, ItemsAreLaidOutFromTheExpandImageAndTheLineHeight) {
  m_tree->Expand(a);
  m_tree->Refresh();
  const int32_t f = F();
  const int32_t step = std::max(9, f);
  struct Case {
    SUiTreeItem* item;
    int32_t x;
    int32_t y;
  };
  // Children are indented by 8 + 3; the text starts 8 + 5 right of the image.
  for (const Case& c : {Case{a, 100, 100}, Case{a1, 111, 100 + step}, Case{a2, 111, 100 + 2 * step},
                        Case{b, 100, 100 + 3 * step}}) {
    EXPECT_TRUE(c.item->Visible) << c.item->Text;
    EXPECT_EQ(c.item->LabelRect, SUiRect(c.x + 13, c.y, 298, c.y + f - 1)) << c.item->Text;
    const int32_t top = (f + 2 * c.y) / 2 - 9 / 2;
    EXPECT_EQ(c.item->ImageRect, SUiRect(c.x, top, c.x + 8, top + 8)) << c.item->Text;
  }
  m_tree->Collapse(a);
  m_tree->Refresh();
  EXPECT_FALSE(a1->Visible);
  EXPECT_EQ(b->LabelRect.top, 100 + step);
  // The bounds reach the lowest item.
  EXPECT_EQ(m_tree->GetChildrenBounds().bottom, std::max(299, b->LabelRect.bottom));
}

TEST_F(TreeWidgetTest, ExpandOpensOnlyItemsWithChildren) {
  m_tree->Expand(b);
  EXPECT_FALSE(b->Expanded);
  m_tree->Expand(a);
  EXPECT_TRUE(a->Expanded);
  m_tree->Expand(nullptr);
  m_tree->Collapse(nullptr);
}

TEST_F(TreeWidgetTest, APressOnTheImageTogglesAndOnTheTextSelects) {
  m_tree->Refresh();
  PressImage(a);
  EXPECT_TRUE(a->Expanded);
  EXPECT_TRUE(a1->Visible);
  EXPECT_TRUE(m_events.empty());
  // A leaf toggles too, with nothing to show.
  PressImage(b);
  EXPECT_TRUE(b->Expanded);
  PressLabel(a2);
  EXPECT_EQ(m_tree->GetSelectedItem(), a2);
  PressLabel(a2);
  EXPECT_EQ(m_events, (std::vector<std::string>{"select:L.T:29", "select:L.T:29"}));
  // The right button selects as well.
  const int y = (b->ImageRect.top + b->ImageRect.bottom) / 2;
  RDown(b->LabelRect.left + 1, y);
  RUp(b->LabelRect.left + 1, y);
  EXPECT_EQ(m_tree->GetSelectedItem(), b);
  // Below the last item nothing is hit.
  LDown(150, 290);
  LUp(150, 290);
  EXPECT_EQ(m_tree->GetSelectedItem(), b);
  EXPECT_EQ(m_events.size(), 3u);
}

TEST_F(TreeWidgetTest, LeavesAndOpenItemsShowTheExpandImageClosedParentsTheShrinkImage) {
  m_tree->Refresh();
  Calls();
  m_tree->DrawText(1.0f, nullptr);
  const std::vector<std::string> closed = Calls();
  EXPECT_EQ(closed, (std::vector<std::string>{"image minus.tga " + RectText(a->ImageRect),
                                              "image plus.tga " + RectText(b->ImageRect)}));
  m_tree->Expand(a);
  m_tree->Refresh();
  m_tree->DrawText(1.0f, nullptr);
  const std::vector<std::string> open = Calls();
  ASSERT_EQ(open.size(), 4u);
  EXPECT_EQ(open[0], "image plus.tga " + RectText(a->ImageRect));
  EXPECT_EQ(open[1], "image plus.tga " + RectText(a1->ImageRect));
}

TEST_F(TreeWidgetTest, TheSelectedItemIsHighlightedAndItsTextColoured) {
  m_tree->Refresh();
  b->TextColor = 0x80102030;
  m_tree->SetSelectedItem(b);
  Calls();
  m_tree->DrawText(1.0f, nullptr);
  EXPECT_EQ(Calls().front(), "fill " + RectText(b->LabelRect) + " FF334499");
  m_tree->ColorSelectedText = true;
  m_tree->SelectedTextColor = 0xFFAABBCC;
  IUiImage* select = Img("select.tga");
  select->m_dwColor = 0x7F000000;
  m_tree->SetSelectImage(select);
  Font()->colours.clear();
  Font()->drawn.clear();
  m_tree->DrawText(1.0f, nullptr);
  EXPECT_EQ(Calls().front(), "image select.tga " + RectText(b->LabelRect));
  // The image takes the item's colour, its own alpha kept.
  EXPECT_EQ(select->m_dwColor, 0x7F102030u);
  EXPECT_EQ(select->m_iColorMode, 1);
  ASSERT_EQ(Font()->drawn.size(), 2u);
  EXPECT_EQ(Font()->drawn[1], "B");
  EXPECT_EQ(Font()->colours[1], 0x80AABBCCu);
}

TEST_F(TreeWidgetTest, ALongTextIsCutWithDotsAndATextWithALineBreakIsNot) {
  // The text area is 298 - 113 + 1 = 186 pixels: 23 bytes of 8 fit.
  a->Text = std::string(40, 'w');
  b->Text = std::string(40, 'w') + "\nnext";
  m_tree->Refresh();
  Font()->drawn.clear();
  m_tree->DrawText(1.0f, nullptr);
  ASSERT_EQ(Font()->drawn.size(), 2u);
  // 186 - 24 for "..." leaves 162: 20 bytes.
  EXPECT_EQ(Font()->drawn[0], std::string(20, 'w') + "...");
  EXPECT_EQ(Font()->drawn[1], b->Text);
}

TEST_F(TreeWidgetTest, DeletingTheSelectedItemLeavesNoSelectionAndDeletingAllLeavesAnEmptyTree) {
  m_tree->SetSelectedItem(a1);
  SUiTreeItem* doomed = a;
  EXPECT_TRUE(m_tree->DeleteItem(doomed));
  EXPECT_EQ(doomed, nullptr);
  EXPECT_EQ(m_tree->GetSelectedItem(), nullptr);
  EXPECT_EQ(Walk(), (std::vector<std::string>{"B"}));
  SUiTreeItem* none = nullptr;
  EXPECT_FALSE(m_tree->DeleteItem(none));
  m_tree->DeleteAllItems();
  EXPECT_EQ(m_tree->GetFirstItem(), nullptr);
  ASSERT_NE(m_tree->GetRoot(), nullptr);
  EXPECT_EQ(m_tree->GetRoot()->Text, "$Root");
  EXPECT_EQ(m_tree->GetNextItem(nullptr), nullptr);
}

TEST_F(TreeWidgetTest, DeletingTheRootEmptiesTheTreeAndKeepsARoot) {
  SUiTreeItem* root = m_tree->GetRoot();
  EXPECT_TRUE(m_tree->DeleteItem(root));
  EXPECT_EQ(root, nullptr);
  ASSERT_NE(m_tree->GetRoot(), nullptr);
  EXPECT_EQ(m_tree->GetFirstItem(), nullptr);
  SUiTreeItem* c = m_tree->InsertItem("C", nullptr, nullptr);
  m_tree->Refresh();
  EXPECT_EQ(Walk(), (std::vector<std::string>{"C"}));
  EXPECT_TRUE(c->Visible);
}

TEST_F(TreeWidgetTest, ScrollingAndMovingTheTreeMoveEveryItem) {
  m_tree->Refresh();
  const SUiRect before = b->LabelRect;
  const SUiRect hidden = a1->LabelRect;
  m_tree->Offset(SUiPoint(10, 5), false, false);
  EXPECT_EQ(b->LabelRect, SUiRect(before.left + 10, before.top + 5, before.right + 10, before.bottom + 5));
  EXPECT_EQ(a1->LabelRect.left, hidden.left + 10);
  for (int i = 0; i < 40; ++i) m_tree->InsertItem("row " + std::to_string(i), nullptr, nullptr);
  m_tree->SetAutoScrollV(true);
  m_tree->Refresh();
  EvUiScrollBarV* bar = m_tree->GetVScrollBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_GT(bar->m_iMaximum, 0);
  const SUiRect at = b->LabelRect;
  bar->SetScrollPos(20);
  EXPECT_EQ(b->LabelRect.top, at.top - 20);
  // A scroll offset is kept across a refresh.
  m_tree->Refresh();
  EXPECT_EQ(b->LabelRect.top, at.top - 20);
}

TEST_F(TreeWidgetTest, ScriptsBindOnSelectAndTheTreeDumpsItsItems) {
  EXPECT_TRUE(m_tree->BindScriptEvent("OnSelect"));
  EXPECT_EQ(m_tree->OnSelect.GetCount(), 2);
  m_tree->DumpTree();
  EXPECT_TRUE(HasLine("    A2"));
  EvUiTree* copy = static_cast<EvUiTree*>(Make(UITYPE_TREE, "copy"));
  EXPECT_TRUE(copy->CopyFrom(m_tree));
  EXPECT_EQ(copy->GetFirstItem(), nullptr);
  copy->Release();
}

}  // namespace

#include "edit_test_support.h"

namespace {

using TreeFontTest = uitest::EditTest;

TEST_F(TreeFontTest, ALineIsAsHighAsTheFontsGlyphCellsAndStepsByItsSize) {
  // "cell" is 12 high with 16-pixel cells; the test font "normal" is 12
  // high with cells of its size.
  ASSERT_NE(m_fonts->LoadFont("cell", "cell", 12, 0, "", 1), nullptr);
  struct Case {
    const char* font;
    int32_t lineHeight;
  } cases[] = {{"cell", 16}, {"normal", 12}, {"", 12}};
  IUiImage* plus = m_images->CreateImage("plus.tga");
  plus->SetSourceRect(SUiRect(0, 0, 8, 8));
  for (const Case& c : cases) {
    EvUiTree* tree = static_cast<EvUiTree*>(Child(m_layer, UITYPE_TREE, "T", SUiRect(100, 100, 299, 299)));
    tree->SetExpandImage(plus);
    tree->SetFontName(c.font);
    SUiTreeItem* a = tree->InsertItem("A", nullptr, nullptr);
    SUiTreeItem* b = tree->InsertItem("B", nullptr, nullptr);
    tree->Refresh();
    EXPECT_EQ(a->LabelRect, SUiRect(113, 100, 298, 100 + c.lineHeight - 1)) << c.font;
    // The next item follows by the font's own height (12, more than the
    // image's 9), not by the scaled line.
    EXPECT_EQ(b->LabelRect.top, 112) << c.font;
  }
  plus->Release();
}

}  // namespace
