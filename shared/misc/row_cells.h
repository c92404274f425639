// The cells of one row, by title, for a row reader that keeps the columns
// of its titles itself: GetRowCell finds a title's column again through the
// loader's per-thread records for every cell, which costs more than most
// cells' reading. A reader asks for the same titles in the same order on
// every row, so the titles of its first row are kept in that order with
// their columns, and each cell is one compare and one look into the table.
// The cells are those GetRowCell gives: "" for a missing title, for a cell
// the line does not have and for a row outside its table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/data/ev_table.h"
#include "shared/misc/game_res_table_load.h"

// The titles one reader asked for, in order, with their columns in the
// table being loaded; one per reader (and thread), kept between rows.
// GetRowCell keeps one per thread for the readers that ask it cell by cell.
struct SRowTitleOrder {
  enum { TITLES = 192, LOOK_AHEAD = 4 };
  const ev_base::EvTable* table = nullptr;
  uint64_t load = 0;
  int count = 0;
  const char* titles[TITLES] = {};
  int columns[TITLES] = {};

  // Forgets the columns when the table or the load is another one.
  void Follow(const ev_base::EvTable* t) {
    if (t != table || GetResTableLoadCount() != load) {
      table = t;
      load = GetResTableLoadCount();
      count = 0;
    }
  }

  // The column of a title asked at place `next` of a row, out of the kept
  // order: a few skipped ones are passed over, else the title row is
  // searched; only the first row read (or a row going past it) adds to the
  // order. `next` moves past the title.
  __attribute__((noinline)) int Take(int& next, const char* title) {
    const int last = count < next + LOOK_AHEAD ? count : next + LOOK_AHEAD;
    for (int i = next; i < last; ++i)
      if (titles[i] == title) {
        next = i + 1;
        return columns[i];
      }
    const int column = FindResTableColumn(table, table->GetTitleRow(), title);
    if (next == count && count < TITLES) {
      titles[count] = title;
      columns[count] = column;
      next = ++count;
    }
    return column;
  }
};

class CRowCells {
 public:
  CRowCells(const EvTableRow& row, SRowTitleOrder& order) : m_order(order) {
    const ev_base::EvTable* table = row.m_pTable;
    if (!table) return;
    // A new load (or another table) has columns of its own.
    order.Follow(table);
    const int titleRow = table->GetTitleRow();
    const int lines = table->GetLineCount();
    const int line = row.m_iLine;
    if (titleRow < 0 || titleRow >= lines || line < 0 || line >= lines) return;
    m_table = table;
    m_cells = table->m_pCells + static_cast<size_t>(line) * static_cast<size_t>(table->GetMaxRow());
  }

  // The cell under the title; titles are literals, kept by their address.
  __attribute__((always_inline)) const char* operator()(const char* title) {
    if (!m_table) return "";
    int column;
    if (m_next < m_order.count && m_order.titles[m_next] == title)
      column = m_order.columns[m_next++];
    else
      column = m_order.Take(m_next, title);
    if (column < 0) return "";
    const uint32_t at = m_cells[column];
    return at ? m_table->m_pContent + (at - 1) : "";
  }

 private:
  SRowTitleOrder& m_order;
  const ev_base::EvTable* m_table = nullptr;
  const uint32_t* m_cells = nullptr;
  int m_next = 0;
};

// The columns of a list of titles in the table being loaded, found again
// only for another table or load; -1 for a title the table lacks. One per
// list (and thread).
template <int N>
struct SColumnsOfLoad {
  const ev_base::EvTable* table = nullptr;
  uint64_t load = 0;
  int columns[N] = {};

  const int* Follow(const ev_base::EvTable* t, const char* const (&titles)[N]) {
    if (t != table || GetResTableLoadCount() != load) {
      table = t;
      load = GetResTableLoadCount();
      for (int i = 0; i < N; ++i) columns[i] = FindResTableColumn(t, t->GetTitleRow(), titles[i]);
    }
    return columns;
  }
};

// One row's cells by column number (the place of the title in the
// reader's list): "" for a missing title, for a cell the line does not
// have and for a row outside its table (as GetRowCell gives).
template <int N>
class CColumnCells {
 public:
  CColumnCells(const EvTableRow& row, SColumnsOfLoad<N>& columns, const char* const (&titles)[N]) {
    const ev_base::EvTable* table = row.m_pTable;
    if (!table) return;
    const int titleRow = table->GetTitleRow();
    const int lines = table->GetLineCount();
    const int line = row.m_iLine;
    if (titleRow < 0 || titleRow >= lines || line < 0 || line >= lines) return;
    m_columns = columns.Follow(table, titles);
    m_content = table->m_pContent;
    m_cells = table->m_pCells + static_cast<size_t>(line) * static_cast<size_t>(table->GetMaxRow());
  }

  __attribute__((always_inline)) const char* operator[](int c) const {
    if (!m_cells) return "";
    const int column = m_columns[c];
    if (column < 0) return "";
    const uint32_t at = m_cells[column];
    return at ? m_content + (at - 1) : "";
  }

 private:
  const int* m_columns = nullptr;
  const char* m_content = nullptr;
  const uint32_t* m_cells = nullptr;
};

// Whether the table being loaded has any column of a group of titles, found
// once per load: a reader may pass over a group the table lacks, whose cells
// would all read "", instead of asking for each of them. Null titles are
// skipped. One per group (and thread).
struct SColumnGroup {
  const ev_base::EvTable* table = nullptr;
  uint64_t load = 0;
  bool any = true;

  template <size_t N>
  bool AnyIn(const EvTableRow& row, const char* const (&titles)[N]) {
    const ev_base::EvTable* t = row.m_pTable;
    if (t != table || GetResTableLoadCount() != load) {
      table = t;
      load = GetResTableLoadCount();
      any = false;
      if (t)
        for (const char* title : titles)
          if (title && FindResTableColumn(t, t->GetTitleRow(), title) >= 0) any = true;
    }
    return any;
  }
};
