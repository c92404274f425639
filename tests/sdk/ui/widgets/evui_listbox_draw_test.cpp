// A list draws its plain text cells itself: whether through its own pass
// over the shown rows or through its walk over its children, the device and
// the fonts receive exactly the calls, in the same order, that drawing each
// cell as a widget gives: for plain cells, selected and hovered rows,
// colours, alpha, shadows, cut texts, a clipped last row, the end of a long
// list, an empty list, another font, cells that are not plain, overlays set
// and taken away again, a draw handler that hides the list, a hidden list
// and the debug outlines.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "../ui_layout_support.h"
#include "widget_test_support.h"

using namespace ui;
using namespace uitest;

namespace {

class ListBoxDrawTest;

struct Case {
  const char* name;
  // Makes the list and sets it up; answers the list to draw.
  std::function<EvUiListBox*(ListBoxDrawTest*)> make;
  float alpha;
  const SUiRect* clip;  // null: none for the pass, the list's rectangle for the walk
  bool passDrawsText;   // some row's text reaches a font through the pass
  bool walkDrawsText;   // and through the walk
};

class ListBoxDrawTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    ASSERT_NE(m_fonts->LoadFont("big", "sans", 16, 0, "", 1), nullptr);
    for (const char* name : {"normal", "big"}) static_cast<TestFont*>(m_fonts->FindFont(name))->log = &m_device->calls;
  }
  void TearDown() override {
    D().SetDebug(false);
    WidgetTest::TearDown();
  }

  // A list of 200 x 100 (the bar takes 17 on the right) with two columns and
  // the rows given, each row's texts "row<i>" and "<i>".
  EvUiListBox* MakeList(int rows) {
    auto* list = static_cast<EvUiListBox*>(
        Child(m_layer, UITYPE_LISTBOX, "LB" + std::to_string(++m_made), SUiRect(0, 0, 199, 99)));
    const uint32_t left = 0;
    EXPECT_TRUE(list->InsertColumn("Name", 80, 0xFFFFFFFF, -1, left, false));
    EXPECT_TRUE(list->InsertColumn("Lv", 40, 0xFFFFFFFF, -1, left, false));
    for (int i = 0; i < rows; ++i) {
      EXPECT_TRUE(list->InsertRow(-1, false, 15));
      list->SetItemText(i, 0, "row" + std::to_string(i), 0xFF000000u + static_cast<uint32_t>(i));
      list->SetItemText(i, 1, std::to_string(i), 0xFF100000u + static_cast<uint32_t>(i));
    }
    list->Refresh();
    return list;
  }
  static EvUiLabel* Cell(EvUiListBox* list, int row, int col) { return list->GetItem(row, col)->pWidget; }

  // Each cell of the shown rows drawn as a widget, row by row.
  static void EachCellAsAWidget(EvUiListBox* list, float alpha, const SUiRect* clip) {
    for (int r = list->GetTopRow(); r <= list->GetLastVisibleRow(); ++r)
      for (int c = 0; c < list->GetColumnCount(); ++c)
        if (SUiListCell* cell = list->GetItem(r, c))
          if (cell->pWidget) cell->pWidget->Draw(alpha, clip, false);
  }

  int m_made = 0;

  std::vector<Case> Cases() {
    static const SUiRect kCut(0, 0, 199, 60);
    return {
        {"plain cells", [](ListBoxDrawTest* t) { return t->MakeList(5); }, 1.0f, nullptr, true, true},
        {"selected rows in the selected text colour",
         [](ListBoxDrawTest* t) {
           EvUiListBox* l = t->MakeList(5);
           l->SetMultiSelect(true);
           l->m_ColorSelectedText = true;
           l->m_SelectedTextColor = 0xFF00FF00;
           l->SelectRow(1);
           l->SelectRow(3);
           return l;
         },
         1.0f, nullptr, true, true},
        {"a row selected by hovering",
         [](ListBoxDrawTest* t) {
           EvUiListBox* l = t->MakeList(5);
           l->SetHoverSelect(true);
           l->m_ColorSelectedText = true;
           const SUiRect r = l->GetRowRect(2);
           t->Move(10, r.top + 2);
           return l;
         },
         1.0f, nullptr, true, true},
        {"a highlight image under the mouse",
         [](ListBoxDrawTest* t) {
           EvUiListBox* l = t->MakeList(5);
           Cell(l, 1, 0)->SetHighlightImage(t->Img("hl.tga"));
           const SUiRect r = l->GetRowRect(1);
           t->Move(10, r.top + 2);
           return l;
         },
         1.0f, nullptr, true, true},
        {"colours, alpha, a shadow and a text size",
         [](ListBoxDrawTest* t) {
           EvUiListBox* l = t->MakeList(4);
           Cell(l, 0, 1)->SetTextColorValue(0x80FF8000);
           Cell(l, 1, 0)->SetAlpha(0.5f);
           EvUiWidgetTestAccess::SetShadow(Cell(l, 2, 0), SUiPoint(1, 2), 0xC0000000);
           Cell(l, 3, 1)->SetTextSize(9);
           Cell(l, 3, 0)->SetTextString("");
           return l;
         },
         0.75f, nullptr, true, true},
        {"texts cut to their column",
         [](ListBoxDrawTest* t) {
           EvUiListBox* l = t->MakeList(3);
           l->SetItemText(1, 0, "a name far too long for its column", 0xFF123456);
           l->SetItemText(2, 1, "123456789", 0xFF654321);
           return l;
         },
         1.0f, nullptr, true, true},
        {"the last rows clipped", [](ListBoxDrawTest* t) { return t->MakeList(20); }, 1.0f, &kCut, true, true},
        {"scrolled to the end",
         [](ListBoxDrawTest* t) {
           EvUiListBox* l = t->MakeList(30);
           l->GetScrollBar()->SetScrollPos(1000);
           return l;
         },
         1.0f, nullptr, true, true},
        {"scrolled a row at a time down and back, over cells changed out of view",
         [](ListBoxDrawTest* t) {
           EvUiListBox* l = t->MakeList(40);
           Cell(l, 11, 0)->SetTextColorValue(0xFF00FF00);
           l->SetItemText(12, 1, "a text far too long for its column", 0xFF102030);
           EvUiWidgetTestAccess::SetShadow(Cell(l, 10, 1), SUiPoint(1, 1), 0xC0000000);
           Cell(l, 9, 0)->SetBackgroundColorValue(0xFF202020);
           for (int pos = 1; pos <= 9; ++pos) l->GetScrollBar()->SetScrollPos(pos);
           for (int pos = 8; pos >= 6; --pos) l->GetScrollBar()->SetScrollPos(pos);
           return l;
         },
         1.0f, nullptr, true, true},
        {"scrolled by wheel notches and by jumps",
         [](ListBoxDrawTest* t) {
           EvUiListBox* l = t->MakeList(60);
           SUiEvent wheel(UIEVENT_MOUSEWHEEL);
           wheel.Arg1 = static_cast<uintptr_t>(-120);
           for (int i = 0; i < 5; ++i) l->OnMouseWheel(&wheel);
           l->GetScrollBar()->SetScrollPos(40);
           l->GetScrollBar()->SetScrollPos(3);
           wheel.Arg1 = 120;
           l->OnMouseWheel(&wheel);
           l->SelectRow(2);
           return l;
         },
         1.0f, nullptr, true, true},
        {"an empty list", [](ListBoxDrawTest* t) { return t->MakeList(0); }, 1.0f, nullptr, false, false},
        {"a cell in another font",
         [](ListBoxDrawTest* t) {
           EvUiListBox* l = t->MakeList(3);
           Cell(l, 1, 1)->SetFontName("big");
           Cell(l, 2, 0)->SetFontName("unknown");
           return l;
         },
         1.0f, nullptr, true, true},
        {"cells that are not plain",
         [](ListBoxDrawTest* t) {
           EvUiListBox* l = t->MakeList(6);
           Cell(l, 0, 0)->SetBackgroundColorValue(0xFF202020);
           Cell(l, 0, 1)->SetBorder(0xFF00FF00, 1);
           Cell(l, 1, 0)->SetUltraText1Ex("x", 0, 0, 0xFFFF0000, 0);
           Cell(l, 1, 1)->SetForegroundImageObject(t->Img("fg.tga"));
           EvUiWidget* icon = t->Make(UITYPE_WIDGET, "icon", SUiRect(2, 60, 12, 70));
           icon->SetBackgroundColorValue(0xFF0000FF);
           Cell(l, 2, 0)->AddChild(icon);
           icon->Release();
           UiRichLink link;
           link.kind = UiRichLink::KIND_STRING;
           link.text = "go";
           Cell(l, 2, 1)->SetHyperLink(&link);
           Cell(l, 3, 0)->SetDepth(true, 0.5f);
           Cell(l, 3, 1)->SetCooldown(0.25);
           Cell(l, 4, 0)->HideNow();
           Cell(l, 4, 1)->SetBackgroundImageObject(t->Img("bg.tga"));
           return l;
         },
         1.0f, nullptr, true, true},
        {"overlays set, and overlays taken away again",
         [](ListBoxDrawTest* t) {
           EvUiListBox* l = t->MakeList(5);
           Cell(l, 0, 1)->SetUltraText2Ex("y", 0, 0, 0xFF00FF00, 0);
           UiRichLink link;
           link.kind = UiRichLink::KIND_FILE;
           link.text = "f";
           Cell(l, 1, 0)->SetHyperLink(&link);
           Cell(l, 1, 1)->SetHyperLink(&link);
           Cell(l, 1, 1)->SetHyperLink(nullptr);
           Cell(l, 2, 0)->SetUltraText1Ex("z", 0, 0, 0xFFFF0000, 0);
           Cell(l, 2, 0)->SetUltraText1Ex("", 0, 0, 0xFFFF0000, 0);
           Cell(l, 2, 1)->SetUltraText2Ex("w", 0, 0, 0xFFFF0000, 0);
           Cell(l, 2, 1)->SetHyperLink(&link);
           Cell(l, 2, 1)->SetUltraText2Ex("", 0, 0, 0xFFFF0000, 0);
           return l;
         },
         1.0f, nullptr, true, true},
        {"a draw handler that hides the list",
         [](ListBoxDrawTest* t) {
           EvUiListBox* l = t->MakeList(4);
           Probe* p = t->Watch(Cell(l, 1, 0)->m_OnDrawList, "draw");
           p->then = [l](EvUiWidget*, SUiEvent*) { l->HideNow(); };
           return l;
         },
         1.0f, nullptr, true, true},
        {"a hidden list",
         [](ListBoxDrawTest* t) {
           EvUiListBox* l = t->MakeList(4);
           l->HideNow();
           return l;
         },
         1.0f, nullptr, false, false},
        {"the debug outlines",
         [](ListBoxDrawTest* t) {
           EvUiListBox* l = t->MakeList(3);
           t->D().SetDebug(true);
           return l;
         },
         1.0f, nullptr, true, true},
        {"a copy drawing the cells it shares",
         [](ListBoxDrawTest* t) {
           EvUiListBox* l = t->MakeList(3);
           const std::string name = "copy" + std::to_string(++t->m_made);
           auto* copy =
               static_cast<EvUiListBox*>(t->Child(t->m_layer, UITYPE_LISTBOX, name, SUiRect(0, 0, 199, 99)));
           EXPECT_TRUE(copy->CopyFrom(l));
           return copy;
         },
         1.0f, nullptr, true, false},
    };
  }

  // What one way of drawing a freshly made case sends to the device and
  // the fonts; the list leaves the layer afterwards.
  std::vector<std::string> Record(const Case& c, const std::function<void(EvUiListBox*)>& draw) {
    EvUiListBox* list = c.make(this);
    Calls();
    draw(list);
    std::vector<std::string> calls = Calls();
    D().SetDebug(false);
    m_layer->RemoveAllChildren(nullptr);
    Move(900, 700);
    return calls;
  }
  // Whether the text of some row's first cell was drawn.
  static bool HasText(const std::vector<std::string>& calls) {
    for (const std::string& line : calls)
      if (line.compare(0, 5, "text ") == 0 && line.find(" 'row") != std::string::npos) return true;
    return false;
  }
};

TEST_F(ListBoxDrawTest, TheListsPassOverItsShownRowsDrawsWhatEachCellDrawnAsAWidgetDraws) {
  for (const Case& c : Cases()) {
    const auto before = Record(c, [&](EvUiListBox* l) { EachCellAsAWidget(l, c.alpha, c.clip); });
    const auto after = Record(c, [&](EvUiListBox* l) { l->DrawShownCells(c.alpha, c.clip); });
    EXPECT_EQ(before, after) << c.name;
    EXPECT_EQ(HasText(after), c.passDrawsText) << c.name;
  }
}

TEST_F(ListBoxDrawTest, TheListsWalkOverItsChildrenDrawsWhatEveryWidgetsWalkDraws) {
  for (const Case& c : Cases()) {
    auto clipOf = [&](EvUiListBox* l) { return c.clip ? *c.clip : l->GetRect(); };
    const auto before = Record(c, [&](EvUiListBox* l) { l->EvUiWidget::DrawChildren(c.alpha, clipOf(l)); });
    const auto after = Record(c, [&](EvUiListBox* l) { l->DrawChildren(c.alpha, clipOf(l)); });
    EXPECT_EQ(before, after) << c.name;
    EXPECT_EQ(HasText(after), c.walkDrawsText) << c.name;
  }
}

// The list's text pass fills each shown selected row, in row order, over the
// rectangle GetRowRect gives it: for lists scrolled, with rows of several
// heights, without the header, with selected rows above the top and below
// the last shown row, and with rows inserted and removed since the layout.
TEST_F(ListBoxDrawTest, TheHighlightOfEachShownSelectedRowIsTheRectangleGetRowRectGives) {
  struct Highlight {
    const char* name;
    std::function<void(EvUiListBox*)> setUp;
  };
  const std::vector<Highlight> cases = {
      {"at the top", [](EvUiListBox* l) { l->SelectRow(0); }},
      {"several rows, scrolled", [](EvUiListBox* l) {
         for (int r : {1, 4, 5, 7, 9, 12, 30}) l->AddToSelection(r);
         l->GetScrollBar()->SetScrollPos(4);
       }},
      {"rows of several heights", [](EvUiListBox* l) {
         for (int r = 0; r < 12; ++r) l->GetRow(r)->Height = 9 + (r * 7) % 13;
         l->Refresh();
         for (int r : {0, 2, 3, 6, 8}) l->AddToSelection(r);
         l->GetScrollBar()->SetScrollPos(1);
       }},
      {"without the header", [](EvUiListBox* l) {
         l->SetDrawHeader(false, true);
         for (int r : {3, 4, 8}) l->AddToSelection(r);
         l->GetScrollBar()->SetScrollPos(2);
       }},
      {"scrolled down then back", [](EvUiListBox* l) {
         for (int r : {2, 6, 10, 14}) l->AddToSelection(r);
         for (int pos : {3, 6, 9, 5, 2}) l->GetScrollBar()->SetScrollPos(pos);
       }},
      {"rows inserted and removed after the layout", [](EvUiListBox* l) {
         for (int r : {3, 5, 6, 9}) l->AddToSelection(r);
         l->GetScrollBar()->SetScrollPos(3);
         l->InsertRow(4, false, 22);
         l->RemoveRow(1, false);
       }},
      {"nothing selected", [](EvUiListBox* l) { l->GetScrollBar()->SetScrollPos(2); }},
  };
  for (const Highlight& c : cases) {
    EvUiListBox* list = MakeList(40);
    list->SetMultiSelect(true);
    c.setUp(list);
    std::vector<std::string> expected;
    for (int r = 0; r < list->getLineCount(); ++r)
      if (list->GetRow(r)->Visible && list->IsRowSelected(r))
        expected.push_back("fill " + RectText(list->GetRowRect(r)) + " FF334499");
    Calls();
    list->DrawText(1.0f, nullptr);
    std::vector<std::string> fills;
    for (const std::string& line : Calls())
      if (line.compare(0, 5, "fill ") == 0) fills.push_back(line);
    EXPECT_EQ(fills, expected) << c.name;
    EXPECT_EQ(expected.empty(), std::string(c.name) == "nothing selected") << c.name;
    m_layer->RemoveAllChildren(nullptr);
  }
}

// Frame after frame, each shown cell's text is drawn where the list's own
// geometry puts it (the column's place less the margins, the row's
// rectangle from GetRowRect) and as its cell holds it now: after scrolls
// one row at a time and by jumps, a text changed in place and together with
// a scroll, cells moved, resized or hidden by hand, a column made narrower,
// a row made taller, and a text made long and short again.
TEST_F(ListBoxDrawTest, EachFrameDrawsEveryShownCellsTextWhereTheListPlacesItNow) {
  EvUiListBox* list = MakeList(40);
  // What a frame must draw: one text per shown cell, row by row.
  auto expected = [&]() {
    std::vector<std::string> lines;
    const SUiRect& box = list->GetRect();
    for (int r = list->GetTopRow(); r <= list->GetLastVisibleRow(); ++r) {
      const SUiRect row = list->GetRowRect(r);
      for (int c = 0; c < list->GetColumnCount(); ++c) {
        const SUiListColumn* column = list->GetColumn(c);
        const SUiRect at(box.left + column->X + 2, row.top, box.left + column->X + column->Width - 3, row.bottom);
        char colour[16];
        snprintf(colour, sizeof colour, "%08X", Cell(list, r, c)->GetTextColor());
        lines.push_back("text normal '" + list->GetItemText(r, c) + "' " + RectText(at) + " " + colour +
                        " wrap 1 align 0 underline 0 size 0 clip none");
      }
    }
    return lines;
  };
  auto drawn = [&]() {
    Calls();
    list->DrawShownCells(1.0f, nullptr);
    std::vector<std::string> texts;
    for (const std::string& line : Calls())
      if (line.compare(0, 5, "text ") == 0) texts.push_back(line);
    return texts;
  };
  auto scroll = [&](int pos) { list->GetScrollBar()->SetScrollPos(pos); };
  struct Step {
    const char* name;
    std::function<void()> change;
  };
  const std::vector<Step> steps = {
      {"first frame", [] {}},
      {"one row down", [&] { scroll(1); }},
      {"another row down", [&] { scroll(2); }},
      {"a text changed in place", [&] { list->SetItemText(4, 0, "renamed", 0xFF123456); }},
      {"a text changed and the list scrolled", [&] {
         list->SetItemText(6, 1, "77", 0xFF654321);
         scroll(3);
       }},
      {"a cell moved away by hand", [&] {
         EvUiLabel* cell = Cell(list, 5, 1);
         SUiRect r = cell->GetRect();
         r.Offset(31, -9);
         cell->SetRect(r, true, false, false);
         scroll(4);
       }},
      {"a cell resized by hand", [&] {
         EvUiLabel* cell = Cell(list, 6, 0);
         SUiRect r = cell->GetRect();
         r.right -= 20;
         cell->SetRect(r, true, false, false);
         list->Refresh();
       }},
      {"a column made narrower", [&] { list->SetColumnWidth(0, 64, true); }},
      {"a row made taller", [&] {
         list->GetRow(7)->Height = 21;
         list->Refresh();
       }},
      {"a cell hidden by hand", [&] {
         Cell(list, 8, 0)->HideNow();
         list->Refresh();
       }},
      {"a text made long, cut to its column", [&] { list->SetItemText(9, 0, "a name far too long", 0xFF0000FF); }},
      {"and short again", [&] { list->SetItemText(9, 0, "short", 0xFF0000FF); }},
      {"a jump down and back", [&] {
         scroll(20);
         scroll(5);
       }},
      {"a row back up", [&] { scroll(4); }},
  };
  for (const Step& step : steps) {
    step.change();
    std::vector<std::string> want = expected();
    if (std::string(step.name) == "a text made long, cut to its column") {
      // The long text is drawn cut to its column (eight pixels a byte, less
      // the margins and the dots), with the rest of its line as expected.
      const std::string text = "a name far too long";
      const size_t keep = static_cast<size_t>((list->GetColumnWidth(0) - 4 - 24) / 8);
      for (std::string& line : want) {
        const size_t at = line.find("'" + text + "'");
        if (at != std::string::npos) line.replace(at + 1, text.size(), text.substr(0, keep) + "...");
      }
    }
    ASSERT_FALSE(want.empty()) << step.name;
    EXPECT_EQ(drawn(), want) << step.name;
  }
}

// A list skips its checks of a shown cell that has not changed since it
// last placed and drew it. Each change below, made between two frames (a
// frame: a scroll, which lays the list out, then the list's pass over its
// shown rows), reaches the second frame: its calls are exactly those of each
// shown cell drawn as a widget, and each shown cell is shown, a child of the
// list and placed where the list's geometry puts it. Before the change, the
// cells the list drew are known to it at their present change counts (so
// the skip is what the second frame takes for the cells left alone); the
// frame after the second is checked the same way.
TEST_F(ListBoxDrawTest, AChangeBetweenTwoFramesReachesTheSecondFrameAsTheFullDrawMakesIt) {
  struct Change {
    const char* name;
    std::function<void(EvUiListBox*)> make;
    // Where the second frame scrolls to (the first two frames scroll to 1 then 2).
    int scrollTo;
    // A piece of a call the second frame must make (empty: none asked for).
    std::string expect;
  };
  const std::vector<Change> changes = {
      {"nothing", [](EvUiListBox*) {}, 3, "'row3'"},
      {"nothing, and no scroll", [](EvUiListBox*) {}, 2, "'row2'"},
      {"a text", [](EvUiListBox* l) { l->SetItemText(5, 0, "renamed", 0xFF123456); }, 3,
       "'renamed'"},
      {"a text made long, cut to its column",
       [](EvUiListBox* l) { l->SetItemText(6, 1, "123456789012", 0xFF654321); }, 3, "..."},
      {"a colour", [](EvUiListBox* l) { Cell(l, 4, 1)->SetTextColorValue(0xFF00FF00); }, 3,
       "FF00FF00"},
      {"a font", [](EvUiListBox* l) { Cell(l, 5, 0)->SetFontName("big"); }, 3, "text big "},
      {"a text size", [](EvUiListBox* l) { Cell(l, 5, 1)->SetTextSize(9); }, 3, "size 9"},
      {"an alpha", [](EvUiListBox* l) { Cell(l, 6, 0)->SetAlpha(0.5f); }, 3, ""},
      {"a cell hidden", [](EvUiListBox* l) { Cell(l, 4, 0)->HideNow(); }, 3, ""},
      {"a cell fading out",
       [](EvUiListBox* l) {
         Cell(l, 4, 1)->SetFadeOutTime(1.0f);
         Cell(l, 4, 1)->Hide();
       },
       3, ""},
      {"a cell hidden, no scroll", [](EvUiListBox* l) { Cell(l, 4, 0)->HideNow(); }, 2, ""},
      {"a cell resized", [](EvUiListBox* l) {
         EvUiLabel* cell = Cell(l, 5, 0);
         SUiRect r = cell->GetRect();
         r.right -= 20;
         cell->SetRect(r, true, false, false);
       },
       3, ""},
      {"a cell moved", [](EvUiListBox* l) {
         EvUiLabel* cell = Cell(l, 6, 1);
         SUiRect r = cell->GetRect();
         r.Offset(31, -9);
         cell->SetRect(r, true, false, false);
       },
       2, ""},
      {"a scroll by several rows", [](EvUiListBox*) {}, 9, "'row9'"},
      {"a scroll back up", [](EvUiListBox*) {}, 1, "'row1'"},
      {"a row added above", [](EvUiListBox* l) {
         ASSERT_TRUE(l->InsertRow(3, false, 15));
         l->SetItemText(3, 0, "added", 0xFF0000FF);
       },
       2, "'added'"},
      {"a row added below", [](EvUiListBox* l) {
         ASSERT_TRUE(l->InsertRow(6, false, 15));
         l->SetItemText(6, 1, "new", 0xFF0000FF);
       },
       3, "'new'"},
      {"a row removed", [](EvUiListBox* l) { ASSERT_TRUE(l->RemoveRow(4, false)); }, 2, ""},
      {"a row made taller", [](EvUiListBox* l) { l->GetRow(4)->Height = 21; }, 3, ""},
      {"a column made narrower", [](EvUiListBox* l) { l->SetColumnWidth(0, 64, false); }, 3, ""},
      {"a column's width written directly", [](EvUiListBox* l) { l->GetColumn(1)->Width = 30; },
       3, ""},
      {"a column added", [](EvUiListBox* l) {
         const uint32_t left = 0;
         ASSERT_TRUE(l->InsertColumn("First", 20, 0xFFFFFFFF, 0, left, false));
         l->SetItemText(4, 0, "x", 0xFF0000FF);
       },
       3, "'x'"},
      {"the list moved", [](EvUiListBox* l) {
         SUiRect r = l->GetRect();
         r.Offset(7, 5);
         l->SetRect(r, true, false, false);
       },
       3, ""},
      {"the header hidden", [](EvUiListBox* l) { l->SetDrawHeader(false, false); }, 3, ""},
      // Through GetItem(...)->pWidget, as the game reaches its cells.
      {"a text through the cell", [](EvUiListBox* l) {
         l->GetItem(5, 0)->pWidget->SetTextString("direct");
       },
       3, "'direct'"},
      {"a background through the cell",
       [](EvUiListBox* l) { l->GetItem(4, 0)->pWidget->SetBackgroundColorValue(0xFF202020); }, 3,
       "FF202020"},
      {"a shadow through the cell", [](EvUiListBox* l) {
         EvUiWidgetTestAccess::SetShadow(l->GetItem(5, 0)->pWidget, SUiPoint(1, 2), 0xC0000000);
       },
       3, "C0000000"},
      {"a draw handler added to the cell's list directly", [this](EvUiListBox* l) {
         Watch(l->GetItem(6, 0)->pWidget->m_OnDrawList, "draw");
       },
       3, ""},
      {"a child added to the cell", [this](EvUiListBox* l) {
         EvUiWidget* icon = Make(UITYPE_WIDGET, "icon", SUiRect(2, 60, 12, 70));
         icon->SetBackgroundColorValue(0xFF0000FF);
         l->GetItem(5, 1)->pWidget->AddChild(icon);
         icon->Release();
       },
       3, "FF0000FF"},
      {"a cell taken out of the list", [](EvUiListBox* l) {
         EvUiLabel* cell = l->GetItem(4, 1)->pWidget;
         ASSERT_TRUE(l->RemoveChild(cell->getId(), false));
       },
       3, ""},
      {"a cell shown again", [](EvUiListBox* l) { Cell(l, 3, 0)->Show(); }, 2, "'row3'"},
  };
  for (const Change& change : changes) {
    EvUiListBox* list = MakeList(40);
    // The test for "a cell shown again": hidden before the first frame.
    if (std::string(change.name) == "a cell shown again") Cell(list, 3, 0)->HideNow();
    auto frame = [&](int pos) {
      list->GetScrollBar()->SetScrollPos(pos);
      Calls();
      list->DrawShownCells(1.0f, nullptr);
      return Calls();
    };
    frame(1);
    ASSERT_FALSE(frame(2).empty()) << change.name;
    // The cells the list drew are known to it now, the hidden one aside.
    for (int r = list->GetTopRow(); r <= list->GetLastVisibleRow(); ++r)
      for (int c = 0; c < list->GetColumnCount(); ++c) {
        const SUiListCell* cell = list->GetItem(r, c);
        if (!(cell->pWidget->getFlag() & UIFLAG_SHOW)) continue;
        EXPECT_EQ(cell->Drawn, cell->pWidget->GetChangeCount()) << change.name << " row " << r << " col " << c;
        EXPECT_EQ(cell->Laid, cell->pWidget->GetChangeCount()) << change.name << " row " << r << " col " << c;
      }
    change.make(list);
    const std::vector<std::string> passed = frame(change.scrollTo);
    EachCellAsAWidget(list, 1.0f, nullptr);
    const std::vector<std::string> full = Calls();
    EXPECT_EQ(passed, full) << change.name;
    // And the frame after, when the changed cells are known to the list again.
    const std::vector<std::string> next = frame(change.scrollTo + 1);
    EachCellAsAWidget(list, 1.0f, nullptr);
    EXPECT_EQ(next, Calls()) << change.name << ", the frame after";
    EXPECT_TRUE(HasText(passed)) << change.name;
    if (!change.expect.empty()) {
      bool found = false;
      for (const std::string& line : passed) found = found || line.find(change.expect) != std::string::npos;
      EXPECT_TRUE(found) << change.name << ": nothing drawn with " << change.expect;
    }
    // Each shown cell where the list's geometry puts it, whichever way the
    // layout took (the cell the test moved or took out aside).
    const SUiRect& box = list->GetRect();
    for (int r = list->GetTopRow(); r <= list->GetLastVisibleRow(); ++r) {
      const SUiRect row = list->GetRowRect(r);
      for (int c = 0; c < list->GetColumnCount(); ++c) {
        EvUiLabel* cell = Cell(list, r, c);
        if (cell->GetParent() != list) continue;
        const SUiListColumn* column = list->GetColumn(c);
        EXPECT_TRUE(cell->getFlag() & UIFLAG_SHOW) << change.name << " row " << r << " col " << c;
        EXPECT_FALSE(cell->IsFadingOut()) << change.name << " row " << r << " col " << c;
        EXPECT_EQ(RectText(cell->GetRect()),
                  RectText(SUiRect(box.left + column->X, row.top, box.left + column->X + column->Width - 1,
                                   row.bottom)))
            << change.name << " row " << r << " col " << c;
      }
    }
    m_layer->RemoveAllChildren(nullptr);
  }
}

// The whole draw of a list through the desktop's path: its own parts, then
// its children with each plain cell drawn by the list, text then flush.
TEST_F(ListBoxDrawTest, AListDrawnWholeSendsEachShownCellsTextThenAFlushOfEveryFont) {
  EvUiListBox* list = MakeList(2);
  list->SelectRow(1);
  Calls();
  list->Draw(1.0f, nullptr, false);
  const std::vector<std::string> calls = Calls();
  const std::string clip = " clip (0,0,199,99)";
  // The cells: row 0 then row 1, each text followed by the flush of both fonts.
  std::vector<std::string> texts;
  for (const std::string& line : calls)
    for (const char* cell : {" 'row0' ", " 'row1' ", " '0' ", " '1' "})
      if (line.find(cell) != std::string::npos) texts.push_back(line);
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "text normal 'row0' (2,20,77,34) FF000000 wrap 1 align 0 underline 0 size 0" + clip,
                       "text normal '0' (82,20,117,34) FF100000 wrap 1 align 0 underline 0 size 0" + clip,
                       "text normal 'row1' (2,35,77,49) FF000001 wrap 1 align 0 underline 0 size 0" + clip,
                       "text normal '1' (82,35,117,49) FF100001 wrap 1 align 0 underline 0 size 0" + clip,
                   }));
  for (size_t i = 0; i + 2 < calls.size(); ++i)
    if (calls[i].find(" 'row") != std::string::npos) {
      EXPECT_EQ(calls[i + 1], "flush normal");
      EXPECT_EQ(calls[i + 2], "flush big");
    }
}

}  // namespace
