// The multi-column list: a header row of buttons, one per column, above rows
// of label cells, with single or multiple selection and an attached vertical
// scroll bar "$Sbv". Headers and cells are children of the list box and the
// list box keeps its own reference to each in its column and row records.
// Bad indices change nothing and answer false, null, 0 or the empty string;
// nothing is logged for them. Layout state (column X, row Top and Visible,
// LastVisibleRow) is valid only after the last Refresh. A refresh touches
// only the rows it shows and the rows it showed before, so its cost follows
// the visible rows, not the whole list.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ui/evui_interfaces.h"
#include "ui/evui_widget.h"

namespace ui {

class EvUiButton;
class EvUiLabel;
class EvUiScrollBarV;

struct SUiListColumn {
  SUiListColumn() : X(0), Width(0), HeaderButton(nullptr), Align(0) {}
  SUiListColumn(const SUiListColumn& o);
  SUiListColumn& operator=(const SUiListColumn& o);
  ~SUiListColumn();

  std::string Text;
  int32_t X;
  int32_t Width;
  EvUiButton* HeaderButton;  // one reference
  uint32_t Align;
};

// One cell; copies share the label (its reference count grows) but not
// what the list saw of it.
struct SUiListCell {
  SUiListCell() : pWidget(nullptr), Laid(0), Drawn(0) {}
  SUiListCell(const SUiListCell& o);
  SUiListCell& operator=(const SUiListCell& o);
  SUiListCell(SUiListCell&& o) noexcept : pWidget(o.pWidget), Laid(o.Laid), Drawn(o.Drawn) {
    o.pWidget = nullptr;
    o.Laid = o.Drawn = 0;
  }
  SUiListCell& operator=(SUiListCell&& o) noexcept;
  ~SUiListCell();

  EvUiLabel* pWidget;
  // Kept by the list: the label's change count (EvUiWidget::GetChangeCount)
  // when the list last placed it (shown, not fading out, a child of the
  // list, without children, of its column's width and its row's height at
  // its column's x) and when the list last found it plain to draw, shown,
  // with a text and no shadow (EvUiLabel::DrawPlain's checks held and
  // EvUiLabel::IsShownUnshadowedText); 0: not seen. While a count is the
  // label's own, the list skips those checks.
  uint32_t Laid;
  uint32_t Drawn;
};

struct SUiListRow {
  // A row colour of all bits set means "not set yet".
  static constexpr uint32_t UNSET_COLOR = 0xFFFFFFFF;
  SUiListRow() : Visible(false), Selected(false), Height(0), Top(0), TextColor(UNSET_COLOR), LaidHeight(-1) {}

  bool Visible;
  // Mirrors the list's selection by position, so drawing needs no search.
  bool Selected;
  int32_t Height;
  int32_t Top;
  uint32_t TextColor;
  std::vector<SUiListCell> Cells;
  // The height the last layout that showed the row placed its cells at
  // (-1: none); kept by the list.
  int32_t LaidHeight;
};

class EvUiListBox : public EvUiWidget {
  EV_OBJECT_DECLARE(EvUiListBox)

 public:
  enum {
    HEADER_HEIGHT = 20,
    ROW_PADDING = 3,       // added to the font height for a default row
    SCROLLBAR_WIDTH = 17,
    VISIBLE_ESTIMATE = 100000,
  };
  static constexpr uint32_t FALLBACK_HIGHLIGHT = 0xFF334499;

  EvUiListBox();
  ~EvUiListBox() override;

  void Destroy() override;
  const char* GetScriptClassName() const override { return "EvUiListBox"; }
  void Reset() override;
  bool Create(int32_t id) override;
  void DrawText(float alpha, const SUiRect* clip) override;
  void DrawBackground(float alpha, const SUiRect* clip) override;
  // As every widget draws its children, with each plain text label among them
  // (a cell, as the list makes it) drawn by the list in place, in the same
  // order, without the whole widget draw (EvUiLabel::DrawPlain).
  void DrawChildren(float alpha, const SUiRect& clip) override;
  // Draw(alpha, clip, false) of each cell of the rows from the top row to the
  // last shown row, row by row and column by column, in one pass: a plain
  // text cell is drawn by the list itself, any other through its Draw.
  void DrawShownCells(float alpha, const SUiRect* clip);
  bool CopyFrom(EvUiWidget* source) override;
  void OnRemoveChild(EvUiWidget* child) override;
  bool IsSubWidgetId(int32_t id) const override;
  void Refresh() override;
  void OnMouseWheel(SUiEvent* event) override;
  bool BindScriptEvent(const char* name) override;

  // ---- columns and rows ----
  bool InsertColumn(const std::string& text, int32_t width, uint32_t colour, int32_t index, const uint32_t& align,
                    bool refresh);
  bool InsertRow(int32_t index, bool refresh, int32_t height = -1);
  bool InsertTextRow(const std::string& text, uint32_t colour, int32_t index, bool refresh);
  bool RemoveColumn(int32_t index, bool refresh);
  void RemoveAllColumns(bool refresh);
  bool RemoveRow(int32_t index, bool refresh);
  void RemoveAllRows(bool refresh);

  // ---- cells and texts ----
  bool SetItemText(int32_t row, int32_t col, const std::string& text, uint32_t colour);
  std::string GetItemText(int32_t row, int32_t col) const;
  // Inline: a list's owner reaches every shown cell through it each frame.
  SUiListCell* GetItem(int32_t row, int32_t col) {
    if (row < 0 || row >= getLineCount() || col < 0 || col >= GetColumnCount()) return nullptr;
    SUiListRow& r = m_Rows[static_cast<size_t>(row)];
    if (col >= static_cast<int32_t>(r.Cells.size())) return nullptr;
    return &r.Cells[static_cast<size_t>(col)];
  }
  int32_t getLineCount() const { return static_cast<int32_t>(m_Rows.size()); }
  SUiListRow* GetRow(int32_t index);
  int32_t GetRowHeight(int32_t index) const;
  SUiListColumn* GetColumn(int32_t index);
  EvUiButton* GetColumnButton(int32_t index) const;
  int32_t GetColumnWidth(int32_t index) const;
  void SetColumnWidth(int32_t index, int32_t width, bool refresh);
  int32_t GetColumnCount() const { return static_cast<int32_t>(m_Columns.size()); }

  // ---- properties ----
  void SetDrawHeader(bool show, bool refresh);
  void SetAutoScrollV(bool on, bool refresh);
  void SetAutoResize(bool on, bool refresh);
  void SetHoverSelect(bool on) { m_HoverSelect = on; }
  void SetMultiSelect(bool on);
  void SetSelectImage(IUiImage* image) { UiAssign(m_SelectImage, image); }
  bool GetDrawHeader() const { return m_DrawHeader; }
  bool GetAutoScrollV() const { return m_AutoScrollV; }
  bool GetMultiSelect() const { return m_MultiSelect; }
  bool GetHoverSelect() const { return m_HoverSelect; }

  // ---- layout, hit tests, selection ----
  void UpdateLayout();
  SUiRect GetRowRect(int32_t index) const;
  int32_t RowAtY(int32_t y) const;
  int32_t ColumnAtX(int32_t x) const;
  // The row and column under a screen point (both written, -1 where none);
  // true when both are found. The presses and hover of the cells find their
  // row through it.
  bool HitTest(const SUiPoint& point, int32_t* row, int32_t* col) const;
  // The cell under a screen point, or null.
  SUiListCell* GetItemAt(const SUiPoint& point);
  using EvUiWidget::HitTest;
  bool IsRowSelected(int32_t index) const;
  void ClearSelection();
  void AddToSelection(int32_t index);
  void RemoveFromSelection(int32_t index);
  void SelectRow(int32_t index);
  const std::vector<int32_t>& GetSelection() const { return m_Selection; }
  int32_t GetTopRow() const { return m_TopRow; }
  int32_t GetLastVisibleRow() const { return m_LastVisibleRow; }
  EvUiScrollBarV* GetScrollBar() const { return m_ScrollBar; }
  const SUiRect& GetScrollBarRect() const { return m_ScrollBarRect; }

  // ---- handlers ----
  void OnCellLDown(EvUiWidget* sender, SUiEvent* event);
  void OnCellRDown(EvUiWidget* sender, SUiEvent* event);
  void OnCellMove(EvUiWidget* sender, SUiEvent* event);
  void OnHeaderClick(EvUiWidget* sender, SUiEvent* event);
  void OnScrollBar(EvUiWidget* sender, SUiEvent* event);
  void ScriptOnSelect(EvUiWidget* sender, SUiEvent* event);
  void ScriptOnLClickHeader(EvUiWidget* sender, SUiEvent* event);

  // Written directly by the game and the pop-up menu.
  bool m_RightSelect;
  int32_t m_MinWidth;
  int32_t m_MinHeight;
  int32_t m_ExtraRowHeight;
  bool m_ColorSelectedText;
  uint32_t m_SelectedTextColor;

  EvUiEventHandlers m_OnSelect;
  EvUiEventHandlers m_OnLClickHeader;

 private:
  bool CreateCell(SUiListCell& item);
  void DropCell(SUiListCell& cell);
  void ResetList();
  void FireSelect();
  // The selection rules of a press; true when the press mapped to a cell.
  bool PressSelect(SUiEvent* event);
  void HideRow(SUiListRow& row);
  // Shows cell `c` of `row` and places it at its column's x and `y` (the
  // layout's path for a cell it has not placed as it is), and notes whether
  // it stands as placed. Out of line: the layout's loop keeps its locals in
  // registers for the cells it only moves.
  __attribute__((noinline)) void PlaceCell(SUiListRow& row, size_t c, int32_t y);
  // Moves the top of each cell of records[c, n) that this list placed as
  // it is (see SUiListCell::Laid) to `top`, up to the first it did not;
  // answers that cell's index (n: none).
  static inline size_t ShiftLaidCells(SUiListCell* records, size_t c, size_t n, int32_t top);
  void PaintRow(int32_t index, uint32_t colour);
  // Widens the range of rows that may be shown (see UpdateLayout).
  void TouchRows(int32_t from, int32_t to);
  // Asks for the memory the layout and the draw of the cells of row `row`
  // and of the rows after it in the direction `step` (+1 or -1) read when a
  // scroll shows them, and what hiding the cells of row `leaving` reads (see
  // the definition); rows out of range are passed over. Reads the rows'
  // records, changes nothing.
  void PrefetchRows(int32_t row, int32_t step, int32_t leaving) const;
  // Sets each row's Selected mark from the selection again.
  void SyncSelectedMarks();
  // The font manager when a plain label child of the list may be drawn by
  // EvUiLabel::DrawPlain: the list and every ancestor shown and the desktop
  // drawing no debug outlines; else null, and each child is drawn through
  // its Draw. *fonts is the desktop's font manager either way.
  bool PlainChildrenAllowed(IUiFontManager** fonts) const;

  bool m_MultiSelect;
  bool m_HoverSelect;
  bool m_AutoResize;
  bool m_DrawHeader;
  bool m_AutoScrollV;
  std::vector<int32_t> m_Selection;
  int32_t m_TopRow;
  int32_t m_LastVisibleRow;
  std::vector<SUiListRow> m_Rows;
  std::vector<SUiListColumn> m_Columns;
  EvUiScrollBarV* m_ScrollBar;
  SUiRect m_ScrollBarRect;
  IUiImage* m_SelectImage;
  // Rows outside [m_ShownFirst, m_ShownLast] are hidden with their cells.
  int32_t m_ShownFirst;
  int32_t m_ShownLast;
  // Rows moved under the selection's indices since the marks were set.
  bool m_MarksStale;
  // Set while a scroll of the bar lays the list out: the bar has just placed
  // its parts for its own range and position.
  bool m_BarPlaced;
  // The list's left edge and each column's x and width at the last layout:
  // a cell placed then at an unchanged count is still at its column's x and
  // width while these hold (emptied when a column comes or goes).
  int32_t m_LaidLeft;
  std::vector<std::pair<int32_t, int32_t>> m_LaidColumns;
};

}  // namespace ui
