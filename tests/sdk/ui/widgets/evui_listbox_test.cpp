// List boxes: columns, rows and cells; the layout of rows under the header;
// scrolling by the bar and the wheel; selection by presses in every mode;
// header clicks; bad indices.
#include <gtest/gtest.h>

#include <functional>

#include "widget_test_support.h"

using namespace ui;
using namespace uitest;

namespace {

class ListBoxTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    // 200 x 100; the content area leaves 17 pixels on the right to the bar.
    m_list = static_cast<EvUiListBox*>(Child(m_layer, UITYPE_LISTBOX, "LB", SUiRect(0, 0, 199, 99)));
    const uint32_t left = 0;
    ASSERT_TRUE(m_list->InsertColumn("Name", 80, 0xFFFFFFFF, -1, left, false));
    ASSERT_TRUE(m_list->InsertColumn("Lv", 40, 0xFFFFFFFF, -1, left, false));
  }
  void Rows(int n, int height = 15) {
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(m_list->InsertRow(-1, false, height));
      m_list->SetItemText(i, 0, "row" + std::to_string(i), 0xFF000000u + static_cast<uint32_t>(i));
    }
    m_list->Refresh();
  }
  // A press on the first cell of a shown row.
  void PressRow(int row, bool left = true) {
    const SUiRect r = m_list->GetRowRect(row);
    if (left) {
      LDown(10, r.top + 2);
      LUp(10, r.top + 2);
    } else {
      RDown(10, r.top + 2);
      RUp(10, r.top + 2);
    }
  }
  bool CellShown(int row, int col) {
    SUiListCell* cell = m_list->GetItem(row, col);
    return cell && cell->pWidget->TestFlag(UIFLAG_SHOW, false);
  }
  EvUiListBox* m_list = nullptr;
};

TEST_F(ListBoxTest, ANewListHasItsBarAndResetValues) {
  EXPECT_EQ(m_list->GetType(), 10);
  EXPECT_EQ(m_list->getFlag(), 0x4183u);
  ASSERT_NE(m_list->GetScrollBar(), nullptr);
  EXPECT_EQ(m_list->GetScrollBar()->getShortName(), "$Sbv");
  EXPECT_TRUE(m_list->GetDrawHeader());
  EXPECT_TRUE(m_list->GetAutoScrollV());
  EXPECT_FALSE(m_list->RemoveChild(m_list->GetScrollBar()->getId(), false));
}

TEST_F(ListBoxTest, AColumnInsertedIntoFilledRowsGivesEachRowACellAndTakesItAway) {
  Rows(3);
  const int children = m_list->GetChildren()->GetCount();
  const uint32_t centre = 1;
  ASSERT_TRUE(m_list->InsertColumn("Mid", 30, 0xFFFFFFFF, 1, centre, true));
  EXPECT_EQ(m_list->GetColumnCount(), 3);
  for (int r = 0; r < 3; ++r) {
    ASSERT_EQ(m_list->GetRow(r)->Cells.size(), 3u);
    EXPECT_EQ(m_list->GetItemText(r, 1), "");
    EXPECT_EQ(m_list->GetItemText(r, 0), "row" + std::to_string(r));
  }
  // A header button and three cells more.
  EXPECT_EQ(m_list->GetChildren()->GetCount(), children + 4);
  EXPECT_EQ(m_list->GetColumnButton(1)->GetTextAlign(), 0x10001u);
  ASSERT_TRUE(m_list->RemoveColumn(1, true));
  EXPECT_EQ(m_list->GetChildren()->GetCount(), children);
  EXPECT_EQ(m_list->GetRow(2)->Cells.size(), 2u);
  EXPECT_EQ(m_list->GetColumn(1)->Text, "Lv");
}

// A column goes in whole or not at all: when its header or one of its cells
// cannot be made, every row keeps the cells, texts and children it had.
TEST_F(ListBoxTest, AColumnWhoseCellsCannotAllBeMadeAddsNothing) {
  Rows(3);
  for (int r = 0; r < 3; ++r) ASSERT_TRUE(m_list->SetItemText(r, 1, "lv" + std::to_string(r), 0xFF00FF00u));
  const int children = m_list->GetChildren()->GetCount();
  EvUiWidgetFactory* factory = D().GetWidgetFactory();
  D().CollectGarbage();
  const int live = factory->GetLiveCount();
  const uint32_t centre = 1;
  // Widgets made before the refusal: none (the header), the header and one,
  // two or all but the last of the three cells.
  for (int32_t index : {1, -1, 0}) {
    for (int32_t made : {0, 1, 2, 3}) {
      factory->RefuseAfter(made);
      EXPECT_FALSE(m_list->InsertColumn("Mid", 30, 0xFFFFFFFF, index, centre, true)) << index << " " << made;
      factory->RefuseAfter(-1);
      EXPECT_EQ(m_list->GetColumnCount(), 2);
      EXPECT_EQ(m_list->GetColumn(0)->Text, "Name");
      EXPECT_EQ(m_list->GetColumn(1)->Text, "Lv");
      for (int r = 0; r < 3; ++r) {
        ASSERT_EQ(m_list->GetRow(r)->Cells.size(), 2u) << index << " " << made << " row " << r;
        EXPECT_EQ(m_list->GetItemText(r, 0), "row" + std::to_string(r));
        EXPECT_EQ(m_list->GetItemText(r, 1), "lv" + std::to_string(r));
      }
      EXPECT_EQ(m_list->GetChildren()->GetCount(), children) << index << " " << made;
      D().CollectGarbage();
      EXPECT_EQ(factory->GetLiveCount(), live) << index << " " << made;
    }
  }
  // Later cell edits address the columns they name.
  ASSERT_TRUE(m_list->SetItemText(2, 1, "ten", 0xFF00FF00u));
  EXPECT_EQ(m_list->GetItemText(2, 1), "ten");
  EXPECT_EQ(m_list->GetItemText(2, 0), "row2");
  // With every widget there, the column goes in whole.
  ASSERT_TRUE(m_list->InsertColumn("Mid", 30, 0xFFFFFFFF, 1, centre, true));
  EXPECT_EQ(m_list->GetChildren()->GetCount(), children + 4);
  for (int r = 0; r < 3; ++r) {
    ASSERT_EQ(m_list->GetRow(r)->Cells.size(), 3u);
    EXPECT_EQ(m_list->GetItemText(r, 1), "");
  }
  EXPECT_EQ(m_list->GetItemText(2, 2), "ten");
}

TEST_F(ListBoxTest, RowsAreInsertedUpToTheEndAndNoFurther) {
  Rows(2);
  EXPECT_TRUE(m_list->InsertRow(2, false));
  // A default row is the font's height (12) and 3.
  EXPECT_EQ(m_list->GetRowHeight(2), 15);
  EXPECT_FALSE(m_list->InsertRow(4, false));
  EXPECT_EQ(m_list->getLineCount(), 3);
  EXPECT_TRUE(m_list->InsertTextRow("top", 0xFF00FF00, 0, false));
  EXPECT_EQ(m_list->GetItemText(0, 0), "top");
  EXPECT_EQ(m_list->GetItemText(1, 0), "row0");
  EXPECT_EQ(m_list->GetRow(0)->TextColor, 0xFF00FF00u);
}

TEST_F(ListBoxTest, ATextRowWithoutColumnsStillCountsAndKeepsItsColour) {
  m_list->RemoveAllColumns(true);
  m_list->m_ExtraRowHeight = 2;
  ASSERT_TRUE(m_list->InsertTextRow("lost", 0xFF123456, -1, true));
  ASSERT_EQ(m_list->getLineCount(), 1);
  EXPECT_EQ(m_list->GetRow(0)->TextColor, 0xFF123456u);
  EXPECT_EQ(m_list->GetRowHeight(0), 15 + 2);
  EXPECT_EQ(m_list->GetItemText(0, 0), "");
}

TEST_F(ListBoxTest, TheFirstColumnFixesARowsNormalColourOnce) {
  ASSERT_TRUE(m_list->InsertRow(-1, false, 15));
  EXPECT_EQ(m_list->GetRow(0)->TextColor, SUiListRow::UNSET_COLOR);
  m_list->SetItemText(0, 1, "b", 0xFF0000FF);
  EXPECT_EQ(m_list->GetRow(0)->TextColor, SUiListRow::UNSET_COLOR);
  m_list->SetItemText(0, 0, "a", 0xFF00FF00);
  m_list->SetItemText(0, 0, "a", 0xFFFF0000);
  EXPECT_EQ(m_list->GetRow(0)->TextColor, 0xFF00FF00u);
}

TEST_F(ListBoxTest, BadIndicesChangeNothingAndAnswerEmpty) {
  Rows(3);
  const int children = m_list->GetChildren()->GetCount();
  const uint32_t align = 0;
  EXPECT_FALSE(m_list->InsertColumn("x", 10, 0, 9, align, true));
  EXPECT_FALSE(m_list->SetItemText(-1, 0, "x", 0));
  EXPECT_FALSE(m_list->SetItemText(0, 2, "x", 0));
  EXPECT_FALSE(m_list->SetItemText(3, 0, "x", 0));
  EXPECT_EQ(m_list->GetItemText(-1, 0), "");
  EXPECT_EQ(m_list->GetItemText(0, -1), "");
  EXPECT_EQ(m_list->GetItem(3, 0), nullptr);
  EXPECT_EQ(m_list->GetRow(-1), nullptr);
  EXPECT_EQ(m_list->GetRowHeight(7), 0);
  EXPECT_EQ(m_list->GetColumn(2), nullptr);
  EXPECT_EQ(m_list->GetColumnButton(-3), nullptr);
  EXPECT_EQ(m_list->GetColumnWidth(5), 0);
  m_list->SetColumnWidth(5, 99, true);
  EXPECT_TRUE(m_list->RemoveColumn(7, true));
  EXPECT_TRUE(m_list->RemoveRow(-1, true));
  EXPECT_TRUE(m_list->RemoveRow(3, true));
  m_list->AddToSelection(9);
  m_list->RemoveFromSelection(-2);
  EXPECT_EQ(m_list->getLineCount(), 3);
  EXPECT_EQ(m_list->GetColumnCount(), 2);
  EXPECT_TRUE(m_list->GetSelection().empty());
  EXPECT_EQ(m_list->GetChildren()->GetCount(), children);
  EXPECT_EQ(m_list->RowAtY(5000), -1);
  EXPECT_EQ(m_list->ColumnAtX(5000), -1);
  // A bar moved below its range by hand still leaves the first row on top.
  m_list->GetScrollBar()->SetScrollRange(-1, -1, 0, 0.0);
  m_list->GetScrollBar()->m_iPosition = -5;
  m_list->OnScrollBar(nullptr, nullptr);
  EXPECT_EQ(m_list->GetTopRow(), 0);
}

TEST_F(ListBoxTest, RemovingARowLeavesTheOtherSelectedIndicesAsTheyWere) {
  Rows(8);
  m_list->SetMultiSelect(true);
  m_list->SelectRow(2);
  m_list->SelectRow(5);
  m_list->RemoveRow(2, true);
  EXPECT_EQ(m_list->GetSelection(), (std::vector<int32_t>{5}));
  EXPECT_EQ(m_list->GetItemText(5, 0), "row6");
}

TEST_F(ListBoxTest, RowsArePlacedWhileTheyStartInsideTheContentArea) {
  // Content 100 high; header 20; rows of 15 start at 20, 35, ..., 95.
  Rows(10);
  const int32_t tops[] = {20, 35, 50, 65, 80, 95};
  for (int r = 0; r < 6; ++r) {
    EXPECT_TRUE(m_list->GetRow(r)->Visible) << r;
    EXPECT_EQ(m_list->GetRow(r)->Top, tops[r]) << r;
    EXPECT_TRUE(CellShown(r, 1)) << r;
  }
  EXPECT_EQ(m_list->GetItem(5, 1)->pWidget->GetRect(), SUiRect(80, 95, 119, 109));
  for (int r = 6; r < 10; ++r) {
    EXPECT_FALSE(m_list->GetRow(r)->Visible) << r;
    EXPECT_FALSE(CellShown(r, 0)) << r;
  }
  EXPECT_EQ(m_list->GetLastVisibleRow(), 5);
  // P = (100 - 20) / (15 - 3) = 6; the range ends at 10 - 6 + 2.
  EXPECT_EQ(m_list->GetScrollBar()->m_iMaximum, 6);
  EXPECT_EQ(m_list->GetScrollBarRect(), SUiRect(199 - 17, 0, 199, 99));
  EXPECT_EQ(m_list->GetColumnButton(1)->GetRect(), SUiRect(80, 0, 120, 20));
  EXPECT_EQ(m_list->GetRememberedRect(), SUiRect(0, 0, 199 - 17, 99));
}

TEST_F(ListBoxTest, WithoutTheHeaderTheFirstRowStartsAtTheTop) {
  Rows(3);
  m_list->SetDrawHeader(false, true);
  EXPECT_EQ(m_list->GetRow(0)->Top, 0);
  EXPECT_FALSE(m_list->GetColumnButton(0)->TestFlag(UIFLAG_SHOW, false));
  EXPECT_EQ(m_list->GetRowRect(1), SUiRect(0, 15, 182, 29));
}

TEST_F(ListBoxTest, TheBarScrollsRowsAndAPositionPastTheEndShowsTheLastRowOnTop) {
  Rows(10);
  m_list->GetScrollBar()->SetScrollPos(3);
  EXPECT_EQ(m_list->GetTopRow(), 3);
  EXPECT_FALSE(m_list->GetRow(2)->Visible);
  EXPECT_FALSE(CellShown(2, 0));
  EXPECT_EQ(m_list->GetRow(3)->Top, 20);
  EXPECT_TRUE(CellShown(8, 0));
  // Past the range and the rows: the bar is set by hand beyond both.
  m_list->GetScrollBar()->SetScrollRange(-1, 50, -1, 0.0);
  m_list->GetScrollBar()->SetScrollPos(40);
  EXPECT_EQ(m_list->GetTopRow(), 9);
  EXPECT_EQ(m_list->GetRow(9)->Top, 20);
  EXPECT_EQ(m_list->GetLastVisibleRow(), 9);
  for (int r = 0; r < 9; ++r) EXPECT_FALSE(CellShown(r, 0)) << r;
}

// A scroll of the bar lays the rows out without placing the bar's parts a
// second time: the handle sits where a full layout at that row puts it.
TEST_F(ListBoxTest, AfterEachScrollTheHandleSitsWhereAFullLayoutPutsIt) {
  Rows(30);
  EvUiScrollBarV* bar = m_list->GetScrollBar();
  ASSERT_GT(bar->m_iMaximum, 3);
  int32_t lastTop = -1000;
  for (int pos = 0; pos <= bar->m_iMaximum; ++pos) {
    SCOPED_TRACE(pos);
    bar->SetScrollPos(pos);
    ASSERT_EQ(m_list->GetTopRow(), pos);
    const SUiRect scrolled = bar->GetHandle()->GetRect();
    const int32_t max = bar->m_iMaximum;
    m_list->Refresh();
    EXPECT_EQ(bar->m_iMaximum, max);
    EXPECT_EQ(bar->GetScrollPos(), pos);
    const SUiRect full = bar->GetHandle()->GetRect();
    EXPECT_EQ(scrolled.left, full.left);
    EXPECT_EQ(scrolled.top, full.top);
    EXPECT_EQ(scrolled.right, full.right);
    EXPECT_EQ(scrolled.bottom, full.bottom);
    EXPECT_GE(full.top, lastTop);
    lastTop = full.top;
  }
  // The handle went down the track.
  bar->SetScrollPos(0);
  EXPECT_LT(bar->GetHandle()->GetRect().top, lastTop);
}

// The header buttons and the bar sit where each layout puts them, whether
// they had to move (the list moved, a column widened, the header or the bar
// came back) or stayed where they were (a scroll, a second refresh).
TEST_F(ListBoxTest, TheHeadersAndTheBarAreWhereEachLayoutPutsThem) {
  Rows(12);
  struct Step {
    const char* what;
    std::function<void(EvUiListBox*)> act;
  } steps[] = {
      {"a scroll", [](EvUiListBox* l) { l->GetScrollBar()->SetScrollPos(3); }},
      {"a second refresh", [](EvUiListBox* l) { l->Refresh(); }},
      {"the list moved", [](EvUiListBox* l) { l->SetRect(SUiRect(30, 40, 229, 139), false, false, false); }},
      {"a scroll after the move", [](EvUiListBox* l) { l->GetScrollBar()->SetScrollPos(1); }},
      {"a column widened", [](EvUiListBox* l) { l->SetColumnWidth(0, 95, true); }},
      {"the list resized", [](EvUiListBox* l) { l->SetRect(SUiRect(10, 20, 259, 149), false, false, false); }},
      {"the header hidden", [](EvUiListBox* l) { l->SetDrawHeader(false, true); }},
      {"the header back", [](EvUiListBox* l) { l->SetDrawHeader(true, true); }},
      {"the bar hidden and back",
       [](EvUiListBox* l) {
         l->SetAutoScrollV(false, true);
         l->SetAutoScrollV(true, true);
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act(m_list);
    m_list->Refresh();
    const SUiRect list = m_list->GetRect();
    int32_t x = 0;
    for (int c = 0; c < m_list->GetColumnCount(); ++c) {
      const int32_t w = m_list->GetColumnWidth(c);
      const SUiRect header(list.left + x, list.top, list.left + x + w, list.top + 20);
      EXPECT_EQ(m_list->GetColumnButton(c)->GetRect(), header) << c;
      x += w;
    }
    const int32_t width = list.right - list.left;
    EXPECT_EQ(m_list->GetScrollBar()->GetRect(),
              SUiRect(list.left + width - 17, list.top, list.left + width, list.top + list.bottom - list.top));
  }
}

// A scroll moves the shown cells without placing them anew: each lands where
// its column and row put it, its text area inside by the margins, and a
// child a cell holds moves with it.
TEST_F(ListBoxTest, EachScrollPutsEveryShownCellAndItsChildWhereItsRowAndColumnSay) {
  Rows(12);
  EvUiWidget* child = Child(m_list->GetItem(5, 1)->pWidget, UITYPE_LABEL, "Mark", SUiRect(1, 1, 4, 4));
  ASSERT_NE(child, nullptr);
  const SUiRect list = m_list->GetRect();
  const SUiRect first = m_list->GetItem(5, 1)->pWidget->GetRect();
  const SUiPoint from(child->GetRect().left - first.left, child->GetRect().top - first.top);
  const int32_t x[2] = {0, 80}, w[2] = {80, 40};
  for (int pos : {0, 1, 2, 5, 3, 0, 4}) {
    SCOPED_TRACE(pos);
    m_list->GetScrollBar()->SetScrollPos(pos);
    ASSERT_EQ(m_list->GetTopRow(), pos);
    for (int r = pos; r <= m_list->GetLastVisibleRow(); ++r)
      for (int c = 0; c < 2; ++c) {
        EvUiLabel* cell = m_list->GetItem(r, c)->pWidget;
        const int32_t top = list.top + 20 + (r - pos) * 15;
        const SUiRect at = cell->GetRect();
        EXPECT_EQ(at, SUiRect(list.left + x[c], top, list.left + x[c] + w[c] - 1, top + 14)) << r << "," << c;
        EXPECT_EQ(cell->GetRememberedRect(), SUiRect(at.left + 2, at.top, at.right - 2, at.bottom)) << r;
        EXPECT_TRUE(CellShown(r, c));
      }
    const SUiRect holder = m_list->GetItem(5, 1)->pWidget->GetRect();
    EXPECT_EQ(child->GetRect().left - holder.left, from.x);
    EXPECT_EQ(child->GetRect().top - holder.top, from.y);
    EXPECT_EQ(child->GetRect().Width(), 4);
  }
}

TEST_F(ListBoxTest, AWheelNotchScrollsTwoRowsBackButNotBeforeTheFirst) {
  Rows(10);
  m_list->GetScrollBar()->SetScrollPos(5);
  SUiEvent wheel(UIEVENT_MOUSEWHEEL);
  wheel.Arg1 = 120;
  Watch(m_list->m_OnMouseWheelList, "wheel");
  m_list->OnMouseWheel(&wheel);
  EXPECT_EQ(m_list->GetTopRow(), 3);
  m_list->OnMouseWheel(&wheel);
  m_list->OnMouseWheel(&wheel);
  EXPECT_EQ(m_list->GetTopRow(), 0);
  // The list's own wheel handlers are not run.
  EXPECT_TRUE(m_events.empty());
}

// The row and column under a screen point, against the last layout: rows
// of 15 under the 20-pixel header, columns 0..79 and 80..119; the header
// band maps to the top row, and a point past the last column or row finds
// nothing.
TEST_F(ListBoxTest, HitTestFindsTheRowAndColumnUnderAPointAndGetItemAtItsCell) {
  Rows(4);
  struct Case {
    int32_t x, y;
    bool found;
    int32_t row, col;
  };
  const Case cases[] = {
      {10, 20, true, 0, 0},    {79, 34, true, 0, 0},  {80, 35, true, 1, 1},  {119, 79, true, 3, 1},
      {10, 5, true, 0, 0},     {120, 40, false, 1, -1}, {10, 80, false, -1, 0}, {150, 90, false, -1, -1},
  };
  for (const Case& c : cases) {
    int32_t row = 99, col = 99;
    EXPECT_EQ(m_list->HitTest(SUiPoint(c.x, c.y), &row, &col), c.found) << c.x << "," << c.y;
    EXPECT_EQ(row, c.row) << c.x << "," << c.y;
    EXPECT_EQ(col, c.col) << c.x << "," << c.y;
    SUiListCell* cell = m_list->GetItemAt(SUiPoint(c.x, c.y));
    EXPECT_EQ(cell, c.found ? m_list->GetItem(c.row, c.col) : nullptr) << c.x << "," << c.y;
  }
  // After a scroll the top row is the one under the first row band.
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(m_list->InsertRow(-1, false, 15));
  m_list->Refresh();
  m_list->GetScrollBar()->SetScrollPos(2);
  ASSERT_EQ(m_list->GetTopRow(), 2);
  int32_t row = -1, col = -1;
  ASSERT_TRUE(m_list->HitTest(SUiPoint(90, 36), &row, &col));
  EXPECT_EQ(row, 3);
  EXPECT_EQ(col, 1);
  EXPECT_EQ(m_list->GetItemAt(SUiPoint(10, 22))->pWidget, m_list->GetItem(2, 0)->pWidget);
}

TEST_F(ListBoxTest, SingleSelectionByPressesReportsEachChange) {
  Rows(5);
  Watch(m_list->m_OnSelect, "select");
  Watch(m_list->m_OnMouseLDown, "ldown");
  PressRow(1);
  PressRow(3);
  PressRow(3);
  EXPECT_EQ(m_list->GetSelection(), (std::vector<int32_t>{3}));
  EXPECT_EQ(m_events, (std::vector<std::string>{"select:L.LB:29", "ldown:L.LB:4", "select:L.LB:29", "ldown:L.LB:4",
                                                "ldown:L.LB:4"}));
}

TEST_F(ListBoxTest, MultipleSelectionDropsARowOnlyWithControlHeld) {
  Rows(5);
  m_list->SetMultiSelect(true);
  Watch(m_list->m_OnSelect, "select");
  PressRow(1);
  PressRow(3);
  EXPECT_EQ(m_list->GetSelection(), (std::vector<int32_t>{1, 3}));
  m_events.clear();
  PressRow(1);
  EXPECT_EQ(m_list->GetSelection(), (std::vector<int32_t>{1, 3}));
  EXPECT_TRUE(m_events.empty());
  HoldControl(true);
  PressRow(1);
  EXPECT_EQ(m_list->GetSelection(), (std::vector<int32_t>{3}));
  EXPECT_EQ(m_events, (std::vector<std::string>{"select:L.LB:29"}));
}

TEST_F(ListBoxTest, HoverSelectionIsSilentUntilThePress) {
  Rows(5);
  m_list->SetHoverSelect(true);
  Watch(m_list->m_OnSelect, "select");
  Move(10, m_list->GetRowRect(1).top + 2);
  Move(10, m_list->GetRowRect(2).top + 2);
  EXPECT_EQ(m_list->GetSelection(), (std::vector<int32_t>{2}));
  EXPECT_TRUE(m_events.empty());
  PressRow(2);
  EXPECT_EQ(m_events, (std::vector<std::string>{"select:L.LB:29"}));
}

TEST_F(ListBoxTest, SelectRowReportsOnlyANewRowAndMinusOneClearsSilently) {
  Rows(5);
  Watch(m_list->m_OnSelect, "select");
  m_list->SelectRow(2);
  m_list->SelectRow(2);
  m_list->SelectRow(-1);
  EXPECT_TRUE(m_list->GetSelection().empty());
  EXPECT_EQ(m_events, (std::vector<std::string>{"select:L.LB:29"}));
}

TEST_F(ListBoxTest, APressThatMapsToNoColumnReachesNoHandler) {
  Rows(3);
  Watch(m_list->m_OnMouseLDown, "ldown");
  Watch(m_list->m_OnSelect, "select");
  SUiEvent press(UIEVENT_MOUSEDOWN);
  press.Arg1 = UIMB_LEFT;
  press.Arg2 = 150;  // past both columns (0..119)
  press.Arg3 = 25;
  m_list->OnCellLDown(nullptr, &press);
  EXPECT_TRUE(m_events.empty());
  EXPECT_TRUE(m_list->GetSelection().empty());
}

TEST_F(ListBoxTest, RightPressesSelectOnlyWhenAskedButAlwaysReachTheList) {
  Rows(3);
  Watch(m_list->m_OnMouseRDown, "rdown");
  PressRow(1, false);
  EXPECT_TRUE(m_list->GetSelection().empty());
  m_list->m_RightSelect = true;
  PressRow(1, false);
  EXPECT_EQ(m_list->GetSelection(), (std::vector<int32_t>{1}));
  EXPECT_EQ(m_events, (std::vector<std::string>{"rdown:L.LB:4", "rdown:L.LB:4"}));
}

TEST_F(ListBoxTest, SelectedTextColourIsPaintedAndTakenBack) {
  Rows(3);
  m_list->m_ColorSelectedText = true;
  m_list->m_SelectedTextColor = 0xFFFFFF00;
  m_list->SelectRow(1);
  EXPECT_EQ(m_list->GetItem(1, 0)->pWidget->GetTextColor(), 0xFFFFFF00u);
  EXPECT_EQ(m_list->GetItem(1, 1)->pWidget->GetTextColor(), 0xFFFFFF00u);
  m_list->ClearSelection();
  EXPECT_EQ(m_list->GetItem(1, 0)->pWidget->GetTextColor(), 0xFF000001u);
  EXPECT_EQ(m_list->GetItem(1, 1)->pWidget->GetTextColor(), 0xFF000001u);
}

TEST_F(ListBoxTest, AHeaderClickIsReportedWithItsButtonAsSender) {
  Rows(1);
  EvUiWidget* sender = nullptr;
  Probe* p = Watch(m_list->m_OnLClickHeader, "header");
  p->then = [&](EvUiWidget* s, SUiEvent*) { sender = s; };
  LDown(100, 10);
  LUp(100, 10);
  EXPECT_EQ(sender, static_cast<EvUiWidget*>(m_list->GetColumnButton(1)));
  ASSERT_EQ(m_events.size(), 1u);
  EXPECT_EQ(m_events[0].substr(m_events[0].rfind(':')), ":6");
}

TEST_F(ListBoxTest, SelectedRowsAreHighlightedUnderTheirCells) {
  Rows(4);
  m_list->SelectRow(1);
  Calls();
  m_list->DrawText(1.0f, nullptr);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"fill (0,35,182,49) FF334499"}));
  m_list->SetSelectImage(Img("sel.tga"));
  m_list->DrawText(1.0f, nullptr);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"image sel.tga (0,35,182,49)"}));
}

// The select image is drawn in mode 0x10000; with the selected text colour
// on it takes each selected row's colour (its own alpha kept) and colour
// operation 1, in the order the rows were selected.
TEST_F(ListBoxTest, TheSelectImageDrawsInItsModeAndTakesEachSelectedRowsColour) {
  Rows(4);
  IUiImage* sel = Img("sel.tga");
  sel->m_dwColor = 0x80FFFFFFu;
  sel->m_iColorMode = 0;
  m_list->SetSelectImage(sel);
  m_list->SetMultiSelect(true);
  m_list->AddToSelection(2);
  m_list->AddToSelection(0);
  m_device->placements.clear();
  Calls();
  m_list->DrawText(1.0f, nullptr);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"image sel.tga (0,20,182,34)", "image sel.tga (0,50,182,64)"}));
  EXPECT_EQ(m_device->placements, (std::vector<uint32_t>{0x10000u, 0x10000u}));
  EXPECT_EQ(sel->m_iColorMode, 0);  // untouched without the switch
  m_list->m_ColorSelectedText = true;
  m_device->placements.clear();
  m_list->DrawText(1.0f, nullptr);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"image sel.tga (0,50,182,64)", "image sel.tga (0,20,182,34)"}));
  EXPECT_EQ(m_device->placements, (std::vector<uint32_t>{0x10000u, 0x10000u}));
  // The last row drawn was row 0, of colour 0xFF000000.
  EXPECT_EQ(sel->m_dwColor, 0x80000000u);
  EXPECT_EQ(sel->m_iColorMode, 1);
}

TEST_F(ListBoxTest, AfterARemovalTheHighlightFollowsTheSelectedIndicesNotTheRows) {
  Rows(6);
  m_list->SetMultiSelect(true);
  m_list->SelectRow(1);
  m_list->SelectRow(3);
  m_list->RemoveRow(1, true);
  // Index 3 stays selected; it now names what was row 4, at the fourth place.
  Calls();
  m_list->DrawText(1.0f, nullptr);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"fill (0,65,182,79) FF334499"}));
  m_list->InsertRow(0, true, 15);
  m_list->DrawText(1.0f, nullptr);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"fill (0,65,182,79) FF334499"}));
}

TEST_F(ListBoxTest, AutoResizeSizesTheListToItsColumnsAndRowsAndReportsAMove) {
  Rows(3);
  Watch(m_list->m_OnMove, "move");
  m_list->SetAutoResize(true, true);
  // (80 + 4) + (40 + 4) wide; 20 + 3 * 15 + 2 high; the bar adds 17.
  EXPECT_EQ(m_list->GetRememberedRect(), SUiRect(0, 0, 127, 66));
  EXPECT_EQ(m_list->GetRect(), SUiRect(0, 0, 127 + 17, 66));
  EXPECT_EQ(m_events, (std::vector<std::string>{"move:L.LB:21"}));
}

TEST_F(ListBoxTest, RemovingAllRowsBringsTheListBackToTheTop) {
  Rows(10);
  m_list->GetScrollBar()->SetScrollPos(4);
  m_list->RemoveAllRows(true);
  EXPECT_EQ(m_list->getLineCount(), 0);
  EXPECT_EQ(m_list->GetTopRow(), 0);
  EXPECT_EQ(m_list->GetChildren()->GetCount(), 3);  // two headers and the bar
}

TEST_F(ListBoxTest, CopiesShareTheirCellsAndHeaders) {
  Rows(2);
  EvUiListBox* copy = static_cast<EvUiListBox*>(Make(UITYPE_LISTBOX, "copy"));
  ASSERT_TRUE(copy->CopyFrom(m_list));
  EXPECT_EQ(copy->GetItem(1, 0)->pWidget, m_list->GetItem(1, 0)->pWidget);
  EXPECT_EQ(copy->GetColumnButton(0), m_list->GetColumnButton(0));
  EXPECT_EQ(copy->GetItemText(1, 0), "row1");
  EvUiWidget* label = Make(UITYPE_LABEL, "x");
  EXPECT_FALSE(copy->CopyFrom(label));
  label->Release();
  copy->Release();
  EXPECT_EQ(m_list->GetItemText(1, 0), "row1");
}

}  // namespace
