#include "ui/widgets/evui_listbox.h"

#include <evplat/win32/user.h>

#include <algorithm>
#include <cstring>

#include "base/core/ev_assert.h"
#include "evui_label_draw.h"
#include "evui_widget_paint.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widgetcontainer.h"
#include "ui/evui_widgetfactory.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_label.h"
#include "ui/widgets/evui_scrollbar.h"

namespace ui {

EV_OBJECT_IMPLEMENT(EvUiListBox, EvUiWidget, 0, nullptr)

// ---- records ----------------------------------------------------------------------------

SUiListColumn::SUiListColumn(const SUiListColumn& o)
    : Text(o.Text), X(o.X), Width(o.Width), HeaderButton(o.HeaderButton), Align(o.Align) {
  if (HeaderButton) HeaderButton->AddRef();
}

SUiListColumn& SUiListColumn::operator=(const SUiListColumn& o) {
  Text = o.Text;
  X = o.X;
  Width = o.Width;
  Align = o.Align;
  UiAssign(HeaderButton, o.HeaderButton);
  return *this;
}

SUiListColumn::~SUiListColumn() { UiSafeRelease(HeaderButton); }

SUiListCell::SUiListCell(const SUiListCell& o) : pWidget(o.pWidget), Laid(0), Drawn(0) {
  if (pWidget) pWidget->AddRef();
}

SUiListCell& SUiListCell::operator=(const SUiListCell& o) {
  UiAssign(pWidget, o.pWidget);
  Laid = Drawn = 0;
  return *this;
}

SUiListCell& SUiListCell::operator=(SUiListCell&& o) noexcept {
  if (this != &o) {
    EvUiLabel* old = pWidget;
    pWidget = o.pWidget;
    Laid = o.Laid;
    Drawn = o.Drawn;
    o.pWidget = nullptr;
    o.Laid = o.Drawn = 0;
    if (old) old->Release();
  }
  return *this;
}

SUiListCell::~SUiListCell() { UiSafeRelease(pWidget); }

// ---- construction and lifecycle ----------------------------------------------------------

EvUiListBox::EvUiListBox()
    : m_RightSelect(false), m_MinWidth(0), m_MinHeight(0), m_ExtraRowHeight(0), m_ColorSelectedText(false),
      m_SelectedTextColor(0xFFFFFFFF), m_MultiSelect(false), m_HoverSelect(false), m_AutoResize(false),
      m_DrawHeader(true), m_AutoScrollV(true), m_TopRow(0), m_LastVisibleRow(0), m_ScrollBar(nullptr),
      m_ScrollBarRect(0, 0, 0, 0), m_SelectImage(nullptr), m_ShownFirst(0), m_ShownLast(-1), m_MarksStale(false),
      m_BarPlaced(false), m_LaidLeft(0) {}

EvUiListBox::~EvUiListBox() {
  m_Rows.clear();
  m_Columns.clear();
  UiSafeRelease(m_ScrollBar);
  UiSafeRelease(m_SelectImage);
}

void EvUiListBox::ResetList() {
  m_iType = 10;
  m_dwFlag = 0x4183;
  m_TopRow = 0;
  m_LastVisibleRow = 0;
  m_AutoResize = false;
  m_DrawHeader = true;
  m_AutoScrollV = true;
  m_MultiSelect = false;
  m_HoverSelect = false;
  m_RightSelect = false;
  m_ExtraRowHeight = 0;
  m_ColorSelectedText = false;
  m_SelectedTextColor = 0xFFFFFFFF;
  ClearSelection();
  for (int32_t i = GetColumnCount() - 1; i >= 0; --i) RemoveColumn(i, true);
  for (int32_t i = getLineCount() - 1; i >= 0; --i) RemoveRow(i, true);
}

void EvUiListBox::Reset() {
  EvUiWidget::Reset();
  ResetList();
}

bool EvUiListBox::Create(int32_t id) {
  if (!EvUiWidget::Create(id)) return false;
  ResetList();
  EvUiScrollBarV* made = EvUiScrollBarV::MakeFromSystemTemplate("EvUiListBox");
  if (!made) return false;
  m_ScrollBar = made;
  AddChild(made);
  m_ScrollBar->m_OnScroll.Add(UiHandler(&EvUiListBox::OnScrollBar, this));
  if (m_AutoScrollV)
    made->Show();
  else
    made->Hide();
  return true;
}

void EvUiListBox::Destroy() {
  ResetList();
  m_Rows.clear();
  m_Columns.clear();
  UiSafeRelease(m_ScrollBar);
  UiSafeRelease(m_SelectImage);
  EvUiWidget::Destroy();
}

bool EvUiListBox::CopyFrom(EvUiWidget* source) {
  if (!source || source->GetClassType() != GetClassType()) return false;
  if (!EvUiWidget::CopyFrom(source)) return false;
  EvUiListBox* other = static_cast<EvUiListBox*>(source);
  m_DrawHeader = other->m_DrawHeader;
  m_AutoScrollV = other->m_AutoScrollV;
  m_Selection = other->m_Selection;
  m_TopRow = other->m_TopRow;
  m_LastVisibleRow = other->m_LastVisibleRow;
  m_MultiSelect = other->m_MultiSelect;
  m_HoverSelect = other->m_HoverSelect;
  m_RightSelect = other->m_RightSelect;
  m_AutoResize = other->m_AutoResize;
  for (int32_t i = getLineCount() - 1; i >= 0; --i) RemoveRow(i, false);
  for (int32_t i = GetColumnCount() - 1; i >= 0; --i) RemoveColumn(i, false);
  m_Rows = other->m_Rows;
  m_Columns = other->m_Columns;
  m_MarksStale = true;
  m_ShownFirst = 0;
  m_ShownLast = getLineCount() - 1;
  if (other->m_ScrollBar && m_ScrollBar) m_ScrollBar->CopyFrom(other->m_ScrollBar);
  m_ScrollBarRect = other->m_ScrollBarRect;
  return true;
}

void EvUiListBox::OnRemoveChild(EvUiWidget* child) {
  EvUiWidget::OnRemoveChild(child);
  if (child && child == static_cast<EvUiWidget*>(m_ScrollBar)) UiSafeRelease(m_ScrollBar);
}

bool EvUiListBox::IsSubWidgetId(int32_t id) const {
  return EvUiWidget::IsSubWidgetId(id) || (m_ScrollBar && m_ScrollBar->getId() == id);
}

void EvUiListBox::OnMouseWheel(SUiEvent* event) {
  if (m_ScrollBar) m_ScrollBar->OnMouseWheel(event);
}

bool EvUiListBox::BindScriptEvent(const char* name) {
  bool own = false;
  if (name && strcmp(name, "OnSelect") == 0) {
    m_OnSelect.Add(UiHandler(&EvUiListBox::ScriptOnSelect, this));
    own = true;
  } else if (name && strcmp(name, "OnLClickHeader") == 0) {
    m_OnLClickHeader.Add(UiHandler(&EvUiListBox::ScriptOnLClickHeader, this));
    own = true;
  }
  return EvUiWidget::BindScriptEvent(name) || own;
}

void EvUiListBox::ScriptOnSelect(EvUiWidget* sender, SUiEvent* event) { CallScriptEvent("OnSelect", sender, event); }
void EvUiListBox::ScriptOnLClickHeader(EvUiWidget* sender, SUiEvent* event) {
  CallScriptEvent("OnLClickHeader", sender, event);
}

// ---- columns and rows ----------------------------------------------------------------------

bool EvUiListBox::CreateCell(SUiListCell& item) {
  if (item.pWidget) EvAssertFailed("!item.pWidget", __FILE__, __LINE__);
  EvUiWidgetFactory* factory = EvUiGetDesktop().GetWidgetFactory();
  EvUiWidget* made = factory ? factory->CreateWidget(UITYPE_LABEL, "") : nullptr;
  if (!made) return false;
  EvUiLabel* label = static_cast<EvUiLabel*>(made);
  label->ModifyFlag(UIFLAG_MOUSEEVENT | UIFLAG_ACTIVE, 0);
  label->SetMargins(2, 0);
  label->SetFontName(m_strFontName);
  label->SetTextSize(m_iTextSize);
  label->SetTextAlign(0x10000);
  label->m_OnMouseLDown.Add(UiHandler(&EvUiListBox::OnCellLDown, this));
  label->m_OnMouseRDown.Add(UiHandler(&EvUiListBox::OnCellRDown, this));
  label->m_OnMouseMoveList.Add(UiHandler(&EvUiListBox::OnCellMove, this));
  // Born hidden: the layout shows the cells of the rows it places.
  label->ModifyFlag(0, UIFLAG_SHOW);
  item.pWidget = label;  // the creation reference
  AddChild(label);
  return true;
}

void EvUiListBox::DropCell(SUiListCell& cell) {
  if (!cell.pWidget) return;
  // Our reference goes first, so the tree's removal sees no other holder.
  const int32_t id = cell.pWidget->getId();
  UiSafeRelease(cell.pWidget);
  RemoveChild(id, false);
}

void EvUiListBox::TouchRows(int32_t from, int32_t to) {
  if (m_ShownLast < m_ShownFirst) {
    m_ShownFirst = from;
    m_ShownLast = to;
    return;
  }
  m_ShownFirst = std::min(m_ShownFirst, from);
  m_ShownLast = std::max(m_ShownLast, to);
}

bool EvUiListBox::InsertColumn(const std::string& text, int32_t width, uint32_t colour, int32_t index,
                               const uint32_t& align, bool refresh) {
  if (index > GetColumnCount()) return false;
  EvUiWidgetFactory* factory = EvUiGetDesktop().GetWidgetFactory();
  EvUiWidget* made = factory ? factory->CreateWidget(UITYPE_BUTTON, "") : nullptr;
  if (!made) return false;
  EvUiButton* button = static_cast<EvUiButton*>(made);
  button->m_OnLClick.Add(UiHandler(&EvUiListBox::OnHeaderClick, this));
  button->SetTextString(text);
  button->SetTextAlign((align & 0xFFFFu) + 0x10000u);
  button->SetTextColorValue(colour);
  AddChild(button);
  // Every row's cell is made before anything is inserted: a column whose
  // cells cannot all be made goes again whole, so rows keep equal counts.
  std::vector<SUiListCell> cells(m_Rows.size());
  for (SUiListCell& cell : cells) {
    if (CreateCell(cell)) continue;
    for (SUiListCell& made : cells) DropCell(made);
    const int32_t id = button->getId();
    UiSafeRelease(button);
    RemoveChild(id, false);
    return false;
  }
  SUiListColumn column;
  column.Text = text;
  column.Width = width;
  column.Align = align;
  column.HeaderButton = button;  // the creation reference
  const size_t at = index < 0 ? m_Columns.size() : static_cast<size_t>(index);
  m_Columns.insert(m_Columns.begin() + static_cast<std::ptrdiff_t>(at), column);
  m_LaidColumns.clear();
  for (size_t r = 0; r < m_Rows.size(); ++r) {
    SUiListRow& row = m_Rows[r];
    const size_t cellAt = index < 0 ? row.Cells.size() : std::min(at, row.Cells.size());
    row.Cells.insert(row.Cells.begin() + static_cast<std::ptrdiff_t>(cellAt), std::move(cells[r]));
  }
  if (refresh) Refresh();
  return true;
}

bool EvUiListBox::InsertRow(int32_t index, bool refresh, int32_t height) {
  if (height < 0) {
    int32_t size = m_iTextSize;
    if (size == 0) {
      IUiFontManager* fonts = EvUiGetDesktop().GetFontManager();
      size = fonts ? fonts->GetFontHeight(m_strFontName.c_str()) : 0;
    }
    height = size + ROW_PADDING;
  }
  if (index > getLineCount()) return false;
  SUiListRow row;
  row.Height = height;
  row.Cells.resize(m_Columns.size());
  for (SUiListCell& cell : row.Cells)
    if (!CreateCell(cell)) {
      for (SUiListCell& made : row.Cells) DropCell(made);
      return false;
    }
  const int32_t at = index < 0 ? getLineCount() : index;
  m_Rows.insert(m_Rows.begin() + at, std::move(row));
  m_MarksStale = true;
  // Rows from here on moved down by one.
  if (m_ShownLast >= at) TouchRows(at, m_ShownLast + 1);
  if (refresh) Refresh();
  return true;
}

bool EvUiListBox::InsertTextRow(const std::string& text, uint32_t colour, int32_t index, bool refresh) {
  if (!InsertRow(index, false, -1)) return false;
  SUiListRow& row = m_Rows[static_cast<size_t>(index < 0 ? getLineCount() - 1 : index)];
  row.Height += m_ExtraRowHeight;
  row.TextColor = colour;
  if (!m_Columns.empty() && !row.Cells.empty() && row.Cells[0].pWidget) {
    EvUiLabel* cell = row.Cells[0].pWidget;
    cell->SetTextString(text);
    cell->SetTextColorValue(colour);
    cell->SetTextAlign(m_Columns[0].Align);
  }
  if (refresh) Refresh();
  return true;
}

bool EvUiListBox::RemoveColumn(int32_t index, bool refresh) {
  if (index >= 0 && index < GetColumnCount()) {
    EvUiButton* button = m_Columns[static_cast<size_t>(index)].HeaderButton;
    if (button) {
      const int32_t id = button->getId();
      UiSafeRelease(m_Columns[static_cast<size_t>(index)].HeaderButton);
      RemoveChild(id, false);
    }
    for (SUiListRow& row : m_Rows) {
      if (index < static_cast<int32_t>(row.Cells.size())) {
        DropCell(row.Cells[static_cast<size_t>(index)]);
        row.Cells.erase(row.Cells.begin() + index);
      }
    }
    m_Columns.erase(m_Columns.begin() + index);
    m_LaidColumns.clear();
  }
  if (refresh) Refresh();
  return true;
}

void EvUiListBox::RemoveAllColumns(bool refresh) {
  for (int32_t i = GetColumnCount() - 1; i >= 0; --i) RemoveColumn(i, true);
  if (refresh) Refresh();
}

bool EvUiListBox::RemoveRow(int32_t index, bool refresh) {
  if (index >= 0 && index < getLineCount()) {
    RemoveFromSelection(index);
    for (SUiListCell& cell : m_Rows[static_cast<size_t>(index)].Cells) DropCell(cell);
    m_Rows.erase(m_Rows.begin() + index);
    m_MarksStale = true;
    if (m_ShownLast >= index) TouchRows(index, m_ShownLast);
    if (m_ShownLast >= getLineCount()) m_ShownLast = getLineCount() - 1;
  }
  if (refresh) Refresh();
  return true;
}

void EvUiListBox::RemoveAllRows(bool refresh) {
  for (int32_t i = getLineCount() - 1; i >= 0; --i) RemoveRow(i, true);
  if (!refresh) return;
  Refresh();
  if (m_ScrollBar && m_ScrollBar->getVisible()) m_ScrollBar->SetScrollPos(0);
}

// ---- cells and texts -------------------------------------------------------------------------

bool EvUiListBox::SetItemText(int32_t row, int32_t col, const std::string& text, uint32_t colour) {
  SUiListCell* cell = GetItem(row, col);
  if (!cell || !cell->pWidget) return false;
  cell->pWidget->SetTextString(text);
  cell->pWidget->SetTextColorValue(colour);
  cell->pWidget->SetTextAlign(m_Columns[static_cast<size_t>(col)].Align);
  SUiListRow& r = m_Rows[static_cast<size_t>(row)];
  if (col == 0 && r.TextColor == SUiListRow::UNSET_COLOR) r.TextColor = colour;
  return true;
}

std::string EvUiListBox::GetItemText(int32_t row, int32_t col) const {
  if (row < 0 || row >= getLineCount() || col < 0 || col >= GetColumnCount()) return std::string();
  const SUiListRow& r = m_Rows[static_cast<size_t>(row)];
  if (col >= static_cast<int32_t>(r.Cells.size()) || !r.Cells[static_cast<size_t>(col)].pWidget) return std::string();
  return r.Cells[static_cast<size_t>(col)].pWidget->getText();
}

SUiListRow* EvUiListBox::GetRow(int32_t index) {
  return index >= 0 && index < getLineCount() ? &m_Rows[static_cast<size_t>(index)] : nullptr;
}

int32_t EvUiListBox::GetRowHeight(int32_t index) const {
  return index >= 0 && index < getLineCount() ? m_Rows[static_cast<size_t>(index)].Height : 0;
}

SUiListColumn* EvUiListBox::GetColumn(int32_t index) {
  return index >= 0 && index < GetColumnCount() ? &m_Columns[static_cast<size_t>(index)] : nullptr;
}

EvUiButton* EvUiListBox::GetColumnButton(int32_t index) const {
  return index >= 0 && index < GetColumnCount() ? m_Columns[static_cast<size_t>(index)].HeaderButton : nullptr;
}

int32_t EvUiListBox::GetColumnWidth(int32_t index) const {
  return index >= 0 && index < GetColumnCount() ? m_Columns[static_cast<size_t>(index)].Width : 0;
}

void EvUiListBox::SetColumnWidth(int32_t index, int32_t width, bool refresh) {
  if (index < 0 || index >= GetColumnCount()) return;
  m_Columns[static_cast<size_t>(index)].Width = width;
  if (refresh) Refresh();
}

// ---- properties ----------------------------------------------------------------------------

void EvUiListBox::SetDrawHeader(bool show, bool refresh) {
  const bool changed = show != m_DrawHeader;
  m_DrawHeader = show;
  if (changed && refresh) Refresh();
}

void EvUiListBox::SetAutoScrollV(bool on, bool refresh) {
  const bool changed = on != m_AutoScrollV;
  m_AutoScrollV = on;
  if (changed && refresh) Refresh();
}

void EvUiListBox::SetAutoResize(bool on, bool refresh) {
  const bool changed = on != m_AutoResize;
  m_AutoResize = on;
  if (changed && refresh) Refresh();
}

void EvUiListBox::SetMultiSelect(bool on) {
  if (on == m_MultiSelect) return;
  m_MultiSelect = on;
  ClearSelection();
}

// ---- layout ----------------------------------------------------------------------------------

void EvUiListBox::Refresh() {
  if (m_AutoResize) {
    const SUiRect before = m_rcRect;
    // In 64 bits: the list may lie at the end of the int range, or its
    // columns and rows add up past it.
    int64_t w = 0;
    for (const SUiListColumn& c : m_Columns) w += int64_t(c.Width) + 4;
    if (w < m_MinWidth) w = m_MinWidth;
    int64_t h = (m_DrawHeader && !m_Columns.empty()) ? HEADER_HEIGHT : 0;
    for (const SUiListRow& r : m_Rows) h += r.Height;
    h += 2;
    if (h < m_MinHeight) h = m_MinHeight;
    m_rcRect.right = UiSaturate(m_rcRect.left + w - 1);
    m_rcRect.bottom = UiSaturate(m_rcRect.top + h - 1);
    m_rcRemembered = SUiRect(m_rcRect.left, m_rcRect.top, m_rcRect.right, m_rcRect.bottom);
    if (m_AutoScrollV) m_rcRect.right = UiAdd(m_rcRect.right, SCROLLBAR_WIDTH);
    SUiEvent event(UIEVENT_MOVE);
    event.Arg1 = static_cast<uintptr_t>(static_cast<intptr_t>(before.left));
    event.Arg2 = static_cast<uintptr_t>(static_cast<intptr_t>(before.right));
    event.Arg3 = static_cast<uintptr_t>(static_cast<intptr_t>(before.top));
    event.Arg4 = static_cast<uintptr_t>(static_cast<intptr_t>(before.bottom));
    FireList(m_OnMove, &event);
  } else {
    m_rcRemembered = m_rcRect;
    if (m_AutoScrollV) m_rcRemembered.right = UiSub(m_rcRemembered.right, SCROLLBAR_WIDTH);
  }
  UpdateLayout();
  // Skipped when already on top: the search would cost a pass over every cell.
  if (m_ScrollBar && m_pChildren && m_pChildren->GetCount() > 0 &&
      m_pChildren->GetAt(m_pChildren->GetCount() - 1) != static_cast<EvUiWidget*>(m_ScrollBar))
    BringChildToTop(m_ScrollBar->getId());
}

void EvUiListBox::HideRow(SUiListRow& row) {
  row.Visible = false;
  for (SUiListCell& cell : row.Cells)
    if (cell.pWidget) cell.pWidget->Hide();
}

size_t EvUiListBox::ShiftLaidCells(SUiListCell* records, size_t c, size_t n, int32_t top) {
  for (; c < n; ++c) {
    SUiListCell& record = records[c];
    EvUiLabel* cell = record.pWidget;
    if (!cell) continue;
    const uint32_t seen = cell->GetChangeCount();
    if (record.Laid != seen) break;
    cell->ShiftInList(UiSub(top, cell->GetRect().top));
    // Its own move changes nothing the draw checks found.
    const uint32_t moved = cell->GetChangeCount();
    if (record.Drawn == seen) record.Drawn = moved;
    record.Laid = moved;
  }
  return c;
}

void EvUiListBox::PlaceCell(SUiListRow& row, size_t c, int32_t y) {
  EvUiLabel* cell = row.Cells[c].pWidget;
  // Showing a shown cell that is not fading out does nothing (a cell is
  // always a plain label): most cells stay shown from one scroll to the next.
  if (!(cell->getFlag() & UIFLAG_SHOW) || cell->IsFadingOut()) cell->Show();
  const SUiListColumn& column = m_Columns[c];
  const SUiRect& now = cell->GetRect();
  // A scroll moves each shown cell without resizing it: the move alone,
  // as SetRect would make it for a child of the list.
  if (cell->GetParent() == this && now.Width() == column.Width && now.Height() == row.Height)
    cell->MoveInList(UiSaturate(int64_t(m_rcRect.left) + column.X - now.left),
                     UiSaturate(int64_t(m_rcRect.top) + y - now.top));
  else
    cell->SetRect(SUiRect(column.X, y, UiSaturate(int64_t(column.X) + column.Width - 1), UiSaturate(int64_t(y) + row.Height - 1)),
                  false, false, false);
  // A show handler may have hidden or moved it again: kept only as placed.
  const SUiRect& placed = cell->GetRect();
  const EvUiWidgetContainer* children = cell->GetChildren();
  const bool asPlaced = (cell->getFlag() & UIFLAG_SHOW) && !cell->IsFadingOut() && cell->GetParent() == this &&
                        (!children || children->GetCount() == 0) && placed.left == int64_t(m_rcRect.left) + column.X &&
                        placed.top == int64_t(m_rcRect.top) + y && placed.Width() == column.Width &&
                        placed.Height() == row.Height;
  if (c < row.Cells.size() && row.Cells[c].pWidget == cell) row.Cells[c].Laid = asPlaced ? cell->GetChangeCount() : 0;
}

void EvUiListBox::UpdateLayout() {
  const int32_t rows = getLineCount();
  if (m_TopRow > rows) return;
  // SetRect(r, false, false, false) for a child of the list, passed over
  // when the child is there already: SetRect would then change nothing.
  auto place = [this](EvUiWidget* child, const SUiRect& r) {
    if (child->GetParent() == this) {
      SUiRect at = r;
      at.Offset(m_rcRect.left, m_rcRect.top);
      if (at == child->GetRect()) return;
    }
    child->SetRect(r, false, false, false);
  };
  // Whether the cells placed by the last layout are still at their
  // columns' x and widths (see m_LaidColumns).
  bool laidColumns = m_LaidLeft == m_rcRect.left && m_LaidColumns.size() == m_Columns.size();
  m_LaidLeft = m_rcRect.left;
  if (!laidColumns) m_LaidColumns.assign(m_Columns.size(), std::make_pair(0, -1));
  // Columns and rows add up in 64 bits: their widths and heights may reach
  // past the int range, and the list may lie at its end.
  int64_t columnX = 0;
  for (size_t i = 0; i < m_Columns.size(); ++i) {
    SUiListColumn& c = m_Columns[i];
    const int32_t x = UiSaturate(columnX);
    c.X = x;
    std::pair<int32_t, int32_t>& laid = m_LaidColumns[i];
    if (laid.first != x || laid.second != c.Width) {
      laidColumns = false;
      laid = std::make_pair(x, c.Width);
    }
    if (c.HeaderButton) {
      if (m_DrawHeader) {
        c.HeaderButton->Show();
        place(c.HeaderButton, SUiRect(x, 0, UiAdd(x, c.Width), HEADER_HEIGHT));
      } else {
        c.HeaderButton->Hide();
      }
    }
    columnX += c.Width;
  }
  const int32_t h0 = m_DrawHeader ? HEADER_HEIGHT : 0;
  const int32_t content = m_rcRemembered.Height();
  int32_t estimate = VISIBLE_ESTIMATE;
  int32_t step = 0;
  if (rows > 0) {
    step = m_Rows[0].Height - ROW_PADDING;
  } else if (IUiFontManager* fonts = EvUiGetDesktop().GetFontManager()) {
    step = fonts->GetFontHeight(m_strFontName.c_str());
  }
  if (step > 0) estimate = UiSaturate((int64_t(content) - h0) / step);
  // Rows shown before but not now are hidden; every other row outside the
  // new range is hidden already.
  const int32_t oldFirst = m_ShownFirst;
  const int32_t oldLast = std::min(m_ShownLast, rows - 1);
  int32_t y = h0;
  int32_t last = m_TopRow - 1;
  // The rows, the column count and the list's top in locals: a cell placed
  // as before reaches only itself, so they hold until a cell takes the full
  // path (whose show may run handlers).
  SUiListRow* rowData = m_Rows.data();
  size_t columnCount = m_Columns.size();
  int32_t listTop = m_rcRect.top;
  for (int32_t i = m_TopRow; i < rows; ++i) {
    if (y > content) break;
    SUiListRow& row = rowData[i];
    row.Visible = true;
    row.Top = y;
    last = i;
    // A cell this list placed at its present change count, in this row's
    // height and its column's x and width, is shown, a child of the list,
    // of the right size and without children: a scroll only moves its top.
    const int32_t height = row.Height;
    const bool laidRow = laidColumns && row.LaidHeight == height;
    row.LaidHeight = height;
    const int32_t top = UiAdd(listTop, y);
    SUiListCell* records = row.Cells.data();
    const size_t cells = std::min(row.Cells.size(), columnCount);
    size_t c = laidRow ? ShiftLaidCells(records, 0, cells, top) : 0;
    while (__builtin_expect(c < cells, 0)) {
      if (records[c].pWidget) {
        PlaceCell(row, c, y);
        rowData = m_Rows.data();
        columnCount = m_Columns.size();
        listTop = m_rcRect.top;
        records = row.Cells.data();
      }
      ++c;
      if (laidRow) c = ShiftLaidCells(records, c, cells, top);
    }
    y = UiAdd(y, row.Height);
  }
  if (last >= m_TopRow) m_LastVisibleRow = last;
  // Those above the top and those below the last row shown now.
  for (int32_t i = std::max(oldFirst, 0), end = std::min(oldLast, m_TopRow - 1); i <= end; ++i)
    HideRow(m_Rows[static_cast<size_t>(i)]);
  for (int32_t i = std::max(std::max(oldFirst, 0), last + 1); i <= oldLast; ++i)
    HideRow(m_Rows[static_cast<size_t>(i)]);
  m_ShownFirst = m_TopRow;
  m_ShownLast = last;
  // A scroll by a row shows the row after the last or before the top next:
  // the one the list is scrolling towards (both while it stands).
  if (m_TopRow >= oldFirst) PrefetchRows(last + 1, 1, m_TopRow);
  if (m_TopRow <= oldFirst) PrefetchRows(m_TopRow - 1, -1, last);
  if (m_ScrollBar) {
    if (m_AutoScrollV) {
      const int64_t width = int64_t(m_rcRect.right) - m_rcRect.left;
      m_ScrollBarRect = SUiRect(UiSaturate(width - SCROLLBAR_WIDTH), 0, UiSaturate(width),
                                UiSaturate(int64_t(m_rcRect.bottom) - m_rcRect.top));
      place(m_ScrollBar, m_ScrollBarRect);
      m_ScrollBar->Show();
      const int32_t max = std::max(0, rows - estimate + 2);
      // A scroll of the bar has placed its parts for these values already.
      if (!m_BarPlaced || m_ScrollBar->m_iMinimum != 0 || m_ScrollBar->m_iMaximum != max ||
          m_ScrollBar->m_iPosition != m_TopRow || m_ScrollBar->m_dPageRatio != -1.0)
        m_ScrollBar->SetScrollRange(0, max, m_TopRow, -1.0);
      m_ScrollBar->SetLineStep(1);
    } else {
      m_ScrollBar->Hide();
    }
  }
}

void EvUiListBox::PrefetchRows(int32_t row, int32_t step, int32_t leaving) const {
  // A scroll by a row a frame moves along this chain one step a frame, so
  // each line asked for here was read from a line asked for a frame before:
  // the child lists of the cells of `row`, the cells of the next row, the
  // cell list of the one after, the record after; and what hiding the cells
  // of the row the scroll takes away reads.
  const int32_t rows = getLineCount();
  auto at = [&](int32_t index) -> const SUiListRow* {
    return index >= 0 && index < rows ? &m_Rows[static_cast<size_t>(index)] : nullptr;
  };
  if (const SUiListRow* r = at(row))
    for (const SUiListCell& cell : r->Cells)
      if (cell.pWidget) cell.pWidget->PrefetchChildList();
  if (const SUiListRow* r = at(row + step))
    for (const SUiListCell& cell : r->Cells)
      if (cell.pWidget) cell.pWidget->PrefetchForList();
  if (const SUiListRow* r = at(row + 2 * step)) UiPrefetchLine(r->Cells.data());
  if (const SUiListRow* r = at(row + 3 * step)) UiPrefetchLine(r);
  if (const SUiListRow* r = at(leaving))
    for (const SUiListCell& cell : r->Cells)
      if (cell.pWidget) cell.pWidget->PrefetchForHide();
}

void EvUiListBox::OnScrollBar(EvUiWidget*, SUiEvent*) {
  if (!m_ScrollBar) return;
  m_TopRow = m_ScrollBar->GetScrollPos();
  const int32_t rows = getLineCount();
  if (rows > 0 && m_TopRow >= rows) m_TopRow = rows - 1;
  if (rows == 0) m_TopRow = 0;
  // A bar set below its range (by hand) must not index before the first row.
  if (m_TopRow < 0) m_TopRow = 0;
  m_BarPlaced = true;
  Refresh();
  m_BarPlaced = false;
}

SUiRect EvUiListBox::GetRowRect(int32_t index) const {
  SUiRect r(m_rcRemembered.left, 0, m_rcRemembered.right, 0);
  if (index < m_TopRow || index >= getLineCount()) return r;
  int64_t top = int64_t(m_rcRemembered.top) + (m_DrawHeader ? HEADER_HEIGHT : 0);
  for (int32_t i = m_TopRow; i < index; ++i) top += m_Rows[static_cast<size_t>(i)].Height;
  r.top = UiSaturate(top);
  r.bottom = UiSaturate(top + m_Rows[static_cast<size_t>(index)].Height - 1);
  return r;
}

int32_t EvUiListBox::RowAtY(int32_t y) const {
  const int64_t local = int64_t(y) - m_rcRemembered.top;
  for (int32_t i = std::max(m_TopRow, 0); i < getLineCount(); ++i) {
    const SUiListRow& row = m_Rows[static_cast<size_t>(i)];
    if (int64_t(row.Top) + row.Height - 1 >= local) return i;
  }
  return -1;
}

int32_t EvUiListBox::ColumnAtX(int32_t x) const {
  const int64_t local = int64_t(x) - m_rcRemembered.left;
  for (int32_t i = 0; i < GetColumnCount(); ++i) {
    const SUiListColumn& c = m_Columns[static_cast<size_t>(i)];
    if (int64_t(c.X) + c.Width - 1 >= local) return i;
  }
  return -1;
}

// ---- drawing ---------------------------------------------------------------------------------

void EvUiListBox::SyncSelectedMarks() {
  for (SUiListRow& row : m_Rows) row.Selected = false;
  for (int32_t index : m_Selection)
    if (index >= 0 && index < getLineCount()) m_Rows[static_cast<size_t>(index)].Selected = true;
  m_MarksStale = false;
}

void EvUiListBox::DrawText(float parentAlpha, const SUiRect* clip) {
  const float alpha = parentAlpha * m_fAlpha;
  IUiRenderDevice* device = EvUiGetDesktop().GetRenderDevice();
  auto paintRow = [&](int32_t index, const SUiRect& rect) {
    if (m_SelectImage) {
      if (m_ColorSelectedText) {
        const uint32_t rgb = m_Rows[static_cast<size_t>(index)].TextColor & 0x00FFFFFF;
        m_SelectImage->m_dwColor = (m_SelectImage->m_dwColor & 0xFF000000) | rgb;
        m_SelectImage->m_iColorMode = 1;
      }
      paint::Image(m_SelectImage, rect, 0x10000, clip, alpha);
    } else {
      const uint32_t colour = FALLBACK_HIGHLIGHT;
      device->FillRect(rect, &colour);
    }
  };
  if (device) {
    if (m_SelectImage && m_ColorSelectedText) {
      // The image takes each row's colour in turn: selection order matters.
      for (int32_t index : m_Selection)
        if (index >= 0 && index < getLineCount() && m_Rows[static_cast<size_t>(index)].Visible)
          paintRow(index, GetRowRect(index));
    } else {
      // Only rows the layout may have shown can be visible; the marks spare
      // a walk over a long selection every frame.
      if (m_MarksStale) SyncSelectedMarks();
      const int32_t last = std::min(m_ShownLast, getLineCount() - 1);
      // GetRowRect's tops, summed as the rows go by rather than from the top
      // row for each one: row `at` starts at `top`.
      int32_t at = m_TopRow;
      int64_t top = int64_t(m_rcRemembered.top) + (m_DrawHeader ? HEADER_HEIGHT : 0);
      for (int32_t i = std::max(m_ShownFirst, 0); i <= last; ++i) {
        const SUiListRow& row = m_Rows[static_cast<size_t>(i)];
        if (!row.Visible || !row.Selected) continue;
        if (i < m_TopRow) {
          paintRow(i, GetRowRect(i));
          continue;
        }
        for (; at < i; ++at) top += m_Rows[static_cast<size_t>(at)].Height;
        paintRow(i, SUiRect(m_rcRemembered.left, UiSaturate(top), m_rcRemembered.right,
                            UiSaturate(top + row.Height - 1)));
      }
    }
  }
  EvUiWidget::DrawText(alpha, clip);
}

void EvUiListBox::DrawBackground(float alpha, const SUiRect* clip) {
  EvUiWidget::DrawBackground(alpha * m_fAlpha, clip);
}

bool EvUiListBox::PlainChildrenAllowed(IUiFontManager** fonts) const {
  EvUiDesktop& desktop = EvUiGetDesktop();
  *fonts = desktop.GetFontManager();
  if (desktop.GetDebug()) return false;
  for (const EvUiWidget* w = this; w; w = w->GetParent())
    if (!(w->getFlag() & UIFLAG_SHOW)) return false;
  return true;
}

void EvUiListBox::DrawChildren(float alpha, const SUiRect& clip) {
  if (!m_pChildren) return;
  IUiFontManager* fonts = nullptr;
  bool plain = PlainChildrenAllowed(&fonts);
  m_pChildren->ForEachListed([&](EvUiWidget* child) {
    if (!(child->getFlag() & UIFLAG_SHOW) && !child->GetDepthMode()) return;
    if (plain && child->GetParent() == this && child->GetClassType() == &EvUiLabel::ms_classType &&
        static_cast<EvUiLabel*>(child)->DrawPlain(alpha, &clip, fonts))
      return;
    child->Draw(alpha, &clip, false);
    // A draw handler may have hidden the list or changed the desktop.
    plain = PlainChildrenAllowed(&fonts);
  });
}

void EvUiListBox::DrawShownCells(float alpha, const SUiRect* clip) {
  IUiFontManager* fonts = nullptr;
  bool plain = PlainChildrenAllowed(&fonts);
  // The font most cells (those that name none) are drawn in: the manager's
  // pick does not change while only fonts are drawn to.
  IUiFont* defaultFont = fonts ? fonts->PickFont(nullptr) : nullptr;
  // The rows and columns as they stand, held in locals: a plain cell's draw
  // reaches only the fonts, so they hold until a cell goes through its Draw.
  SUiListRow* rows = m_Rows.data();
  int32_t end = std::min(m_LastVisibleRow + 1, getLineCount());
  size_t columns = m_Columns.size();
  for (int32_t r = std::max(m_TopRow, 0); r < end; ++r) {
    SUiListCell* cells = rows[r].Cells.data();
    size_t n = std::min(rows[r].Cells.size(), columns);
    for (size_t c = 0; c < n; ++c) {
      SUiListCell& record = cells[c];
      EvUiLabel* cell = record.pWidget;
      if (!cell) continue;
      if (plain) {
        // Found plain, shown, with a text and no shadow at this change
        // count: nothing its checks read has changed but the draw handlers,
        // which the count does not cover.
        const uint32_t seen = cell->GetChangeCount();
        if (record.Drawn == seen && cell->m_OnDrawList.IsEmpty()) {
          cell->DrawPlainKnown(alpha, clip, fonts, defaultFont);
          continue;
        }
        if (cell->GetParent() == this && cell->DrawPlain(alpha, clip, fonts)) {
          record.Drawn = cell->IsShownUnshadowedText() ? seen : 0;
          continue;
        }
      }
      cell->Draw(alpha, clip, false);
      // A draw handler may have hidden the list, changed the desktop or
      // changed the rows.
      plain = PlainChildrenAllowed(&fonts);
      defaultFont = fonts ? fonts->PickFont(nullptr) : nullptr;
      rows = m_Rows.data();
      end = std::min(m_LastVisibleRow + 1, getLineCount());
      columns = m_Columns.size();
      if (r >= getLineCount()) return;
      cells = rows[r].Cells.data();
      n = std::min(rows[r].Cells.size(), columns);
    }
  }
}

// ---- selection -------------------------------------------------------------------------------

void EvUiListBox::PaintRow(int32_t index, uint32_t colour) {
  for (SUiListCell& cell : m_Rows[static_cast<size_t>(index)].Cells)
    if (cell.pWidget) cell.pWidget->SetTextColorValue(colour);
}

bool EvUiListBox::IsRowSelected(int32_t index) const {
  return std::find(m_Selection.begin(), m_Selection.end(), index) != m_Selection.end();
}

void EvUiListBox::ClearSelection() {
  for (int32_t index : m_Selection) {
    if (index < 0 || index >= getLineCount()) continue;
    m_Rows[static_cast<size_t>(index)].Selected = false;
    if (m_ColorSelectedText) PaintRow(index, m_Rows[static_cast<size_t>(index)].TextColor);
  }
  m_Selection.clear();
}

void EvUiListBox::AddToSelection(int32_t index) {
  if (index < 0 || index >= getLineCount() || IsRowSelected(index)) return;
  m_Selection.push_back(index);
  m_Rows[static_cast<size_t>(index)].Selected = true;
  if (m_ColorSelectedText) PaintRow(index, m_SelectedTextColor);
}

void EvUiListBox::RemoveFromSelection(int32_t index) {
  if (index < 0 || index >= getLineCount()) return;
  auto it = std::find(m_Selection.begin(), m_Selection.end(), index);
  if (it != m_Selection.end()) m_Selection.erase(it);
  m_Rows[static_cast<size_t>(index)].Selected = false;
  if (m_ColorSelectedText) PaintRow(index, m_Rows[static_cast<size_t>(index)].TextColor);
}

void EvUiListBox::FireSelect() {
  SUiEvent event(UIEVENT_SELECT);
  FireList(m_OnSelect, &event);
}

void EvUiListBox::SelectRow(int32_t index) {
  if (index < 0 || index >= getLineCount()) {
    ClearSelection();
    return;
  }
  if (IsRowSelected(index)) return;
  if (!m_MultiSelect) ClearSelection();
  AddToSelection(index);
  FireSelect();
}

bool EvUiListBox::PressSelect(SUiEvent* event) {
  const int32_t x = static_cast<int32_t>(static_cast<intptr_t>(event->Arg2));
  const int32_t y = static_cast<int32_t>(static_cast<intptr_t>(event->Arg3));
  const int32_t row = RowAtY(y);
  const int32_t column = ColumnAtX(x);
  if (row < 0 || column < 0) return false;
  if (IsRowSelected(row)) {
    if (m_HoverSelect) {
      FireSelect();
    } else if (m_MultiSelect && (GetKeyState(VK_CONTROL) & 0xFF00) != 0) {
      RemoveFromSelection(row);
      FireSelect();
    }
  } else {
    if (!m_MultiSelect) ClearSelection();
    AddToSelection(row);
    FireSelect();
  }
  return true;
}

void EvUiListBox::OnCellLDown(EvUiWidget*, SUiEvent* event) {
  if (!event) return;
  AddRef();  // a select handler may drop the list
  if (PressSelect(event)) FireList(m_OnMouseLDown, event);
  Release();
}

void EvUiListBox::OnCellRDown(EvUiWidget*, SUiEvent* event) {
  if (!event) return;
  AddRef();
  if (m_RightSelect) PressSelect(event);
  FireList(m_OnMouseRDown, event);
  Release();
}

void EvUiListBox::OnCellMove(EvUiWidget*, SUiEvent* event) {
  if (!m_HoverSelect || !event) return;
  const int32_t row = RowAtY(static_cast<int32_t>(static_cast<intptr_t>(event->Arg3)));
  const int32_t column = ColumnAtX(static_cast<int32_t>(static_cast<intptr_t>(event->Arg2)));
  if (row < 0 || column < 0 || IsRowSelected(row)) return;
  if (!m_MultiSelect) ClearSelection();
  AddToSelection(row);
}

void EvUiListBox::OnHeaderClick(EvUiWidget* sender, SUiEvent*) {
  SUiEvent event(UIEVENT_CLICK);
  if (!m_OnLClickHeader.IsEmpty()) m_OnLClickHeader.Fire(sender, &event);
}

}  // namespace ui
