// The cells of one row, by title, for a row reader that keeps the columns
// of its titles itself: GetRowCell finds a title's column again through the
// loader's per-thread records for every cell, which costs more than most
// cells' reading. A reader asks for the same titles in the same order on
// every row, so the titles of its first row are kept in that order with
// their columns, and each cell is one compare and one look into the table.
// The cells are those GetRowCell gives: "" for a missing title, for a cell
// the line does not have and for a row outside its table.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/data/ev_table.h"
#include "shared/misc/game_res_table_load.h"

// The titles one reader asked for, in order, with their columns in the
// table being loaded; one per reader (and thread), kept between rows.
struct SRowTitleOrder {
  enum { TITLES = 128, LOOK_AHEAD = 4 };
  const ev_base::EvTable* table = nullptr;
  uint64_t load = 0;
  int count = 0;
  const char* titles[TITLES] = {};
  int columns[TITLES] = {};
};

class CRowCells {
 public:
  CRowCells(const EvTableRow& row, SRowTitleOrder& order) : m_order(order) {
    const ev_base::EvTable* table = row.m_pTable;
    if (!table) return;
    // A new load (or another table) has columns of its own.
    if (table != order.table || GetResTableLoadCount() != order.load) {
      order.table = table;
      order.load = GetResTableLoadCount();
      order.count = 0;
    }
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
      column = Column(title);
    if (column < 0) return "";
    const uint32_t at = m_cells[column];
    return at ? m_table->m_pContent + (at - 1) : "";
  }

 private:
  // A title out of the kept order: a few skipped ones are passed over, else
  // the title row is searched; only the first row read (or a row going past
  // it) adds to the order.
  __attribute__((noinline)) int Column(const char* title) {
    const int last = m_order.count < m_next + SRowTitleOrder::LOOK_AHEAD ? m_order.count
                                                                         : m_next + SRowTitleOrder::LOOK_AHEAD;
    for (int i = m_next; i < last; ++i)
      if (m_order.titles[i] == title) {
        m_next = i + 1;
        return m_order.columns[i];
      }
    int column = -1;
    const int titleRow = m_table->GetTitleRow();
    for (int p = 0; p < m_table->GetMaxRow(); ++p) {
      const char* head = m_table->GetCell(titleRow, p);
      if (head && strcmp(head, title) == 0) {
        column = p;
        break;
      }
    }
    if (m_next == m_order.count && m_order.count < SRowTitleOrder::TITLES) {
      m_order.titles[m_order.count] = title;
      m_order.columns[m_order.count] = column;
      m_next = ++m_order.count;
    }
    return column;
  }

  SRowTitleOrder& m_order;
  const ev_base::EvTable* m_table = nullptr;
  const uint32_t* m_cells = nullptr;
  int m_next = 0;
};
