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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/data/ev_table.h"
#include "shared/misc/game_res_table_load.h"
#include "shared/misc/text_pieces.h"

// Which table and load a reader's kept columns belong to: they are found
// again only for another table or another load.
struct SLoadStamp {
  const ev_base::EvTable* table = nullptr;
  uint64_t load = 0;

  // True, and now following t, when t or the load is another one.
  bool Renew(const ev_base::EvTable* t) {
    if (t == table && GetResTableLoadCount() == load) return false;
    table = t;
    load = GetResTableLoadCount();
    return true;
  }
};

// The cells of a row's line in its table, or null for a row outside it (or
// a table without its title row).
inline const uint32_t* LineCells(const EvTableRow& row) {
  const ev_base::EvTable* table = row.m_pTable;
  if (!table) return nullptr;
  const int titleRow = table->GetTitleRow();
  const int lines = table->GetLineCount();
  const int line = row.m_iLine;
  if (titleRow < 0 || titleRow >= lines || line < 0 || line >= lines) return nullptr;
  return table->m_pCells + static_cast<size_t>(line) * static_cast<size_t>(table->GetMaxRow());
}

// The titles one reader asked for, in order, with their columns in the
// table being loaded; one per reader (and thread), kept between rows.
// GetRowCell keeps one per thread for the readers that ask it cell by cell.
struct SRowTitleOrder {
  enum { TITLES = 192, LOOK_AHEAD = 4 };
  SLoadStamp stamp;
  int count = 0;
  const char* titles[TITLES] = {};
  int columns[TITLES] = {};

  // Forgets the columns when the table or the load is another one, and
  // then answers true.
  bool Follow(const ev_base::EvTable* t) {
    if (!stamp.Renew(t)) return false;
    count = 0;
    return true;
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
    const int column = FindResTableColumn(stamp.table, stamp.table->GetTitleRow(), title);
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
    if (!row.m_pTable) return;
    // A new load (or another table) has columns of its own.
    order.Follow(row.m_pTable);
    m_cells = LineCells(row);
    if (m_cells) m_table = row.m_pTable;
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
  SLoadStamp stamp;
  int columns[N] = {};

  // The columns for t; `renewed` tells whether they were found again now.
  const int* Follow(const ev_base::EvTable* t, const char* const (&titles)[N], bool* renewed = nullptr) {
    const bool again = stamp.Renew(t);
    if (again)
      for (int i = 0; i < N; ++i) columns[i] = FindResTableColumn(t, t->GetTitleRow(), titles[i]);
    if (renewed) *renewed = again;
    return columns;
  }
};

// An empty cell that may be read as the cells of a table's text are.
alignas(16) inline constexpr char kPaddedEmptyCell[16] = {};

// The cells these readers read lie in a loaded table's text, which is
// padded (EvTable::kContentPadding): eight bytes may be read from any place
// of a cell up to its NUL.
inline uint64_t LoadCellWord(const char* text) {
  uint64_t word;
  memcpy(&word, text, sizeof word);
  return word;
}

// The run of digits a cell's word starts with, as the place of the mark
// bit of the byte after it: 8 times its length and 7 (7 to 55; 63 for a run
// that may go on past the word), and the word less '0' in every byte, exact
// up to the run's end. A byte below '0' borrows from the next one and one
// far above carries into it, both past the end of the run.
__attribute__((always_inline)) inline unsigned DigitRunBits(const char* text, uint64_t* less) {
  const uint64_t v = LoadCellWord(text) - 0x3030303030303030ull;
  // The top bit of each byte that is not a digit, and of the last byte.
  const uint64_t marks = ((v | (v + 0x7676767676767676ull)) & 0x8080808080808080ull) | (uint64_t(1) << 63);
  *less = v;
  return static_cast<unsigned>(__builtin_ctzll(marks));
}
// Whether a run of that mark is one of 1 to 6 digits, which RunValueOfBits
// reads exactly.
__attribute__((always_inline)) inline bool ShortRun(unsigned bits) { return bits - 15 <= 40; }
// The value of the first bits / 8 (1 to 7) bytes of a word less '0', the
// first the highest digit: moved to the top of the word, then pairs, fours
// and eights combined by products, with no branch on the digits.
__attribute__((always_inline)) inline uint32_t RunValueOfBits(uint64_t less, unsigned bits) {
  // A shift by 64 less 8 times the digits, which the low six bits of
  // 7 - bits give.
  uint64_t x = less << ((7u - bits) & 63);
  x = (x * 2561) >> 8;
  x = ((x & 0x00FF00FF00FF00FFull) * 6553601) >> 16;
  return static_cast<uint32_t>(((x & 0x0000FFFF0000FFFFull) * 42949672960001ull) >> 32);
}

// RunValueOfBits for a run of 1 to 4 digits, in 32 bits: its constants fit
// in the instructions, and it takes one product less.
__attribute__((always_inline)) inline bool RunOfFour(unsigned bits) { return bits - 15 <= 24; }
__attribute__((always_inline)) inline uint32_t FourRunValueOfBits(uint64_t less, unsigned bits) {
  uint32_t x = static_cast<uint32_t>(less) << ((7u - bits) & 31);
  x = (x * 2561u) >> 8;
  return ((x & 0x00FF00FFu) * 6553601u) >> 16;
}

// CellAtoi's value of a cell of five or six digits, or of anything but a
// plain number.
__attribute__((noinline)) inline int ReadWideCellInt(const char* text) {
  uint64_t less;
  const unsigned bits = DigitRunBits(text, &less);
  if (ShortRun(bits)) return static_cast<int>(RunValueOfBits(less, bits));
  return CellAtoi(text);
}

// CellAtoi's value of a cell. A run of one to four digits, as most number
// cells are, is read from the cell's word at once, whatever its length: the
// numbers of a column differ in length from row to row, and a test of each
// length would guess wrong as often. An empty cell reads 0 in line;
// anything else (a longer run, a sign, a blank) goes out of line.
__attribute__((always_inline)) inline int ReadCellInt(const char* text) {
  uint64_t less;
  const unsigned bits = DigitRunBits(text, &less);
  if (__builtin_expect(RunOfFour(bits), 1)) return static_cast<int>(FourRunValueOfBits(less, bits));
  if (!*text) return 0;
  return ReadWideCellInt(text);
}

// ReadCellInt(text) != 0: a flag cell is "0" or "1" as a rule, read here
// from its first two bytes at once (a padded cell has them); anything else
// goes out of line, so each flag's code stays shorter still.
__attribute__((noinline)) inline bool ReadWideCellFlag(const char* text) { return ReadWideCellInt(text) != 0; }
__attribute__((always_inline)) inline bool ReadCellFlag(const char* text) {
  const unsigned pair =
      static_cast<unsigned char>(text[0]) | static_cast<unsigned>(static_cast<unsigned char>(text[1])) << 8;
  if ((pair | 1) == '1') return pair & 1;
  return ReadWideCellFlag(text);
}

// The first NUL or delimiter from p on, in a padded cell (see LoadCellWord):
// 16 bytes at a time, each load starting no further than the cell's NUL.
__attribute__((always_inline)) inline const char* CellStop(const char* p, char delimiter) {
#if defined(__SSE2__)
  const __m128i d = _mm_set1_epi8(delimiter);
  const __m128i zero = _mm_setzero_si128();
  for (;; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned stop =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, d))));
    if (stop) return p + __builtin_ctz(stop);
  }
#else
  while (*p && *p != delimiter) ++p;
  return p;
#endif
}

// ForEachPieceOf for a padded cell: the same pieces, each end found by
// CellStop.
template <class F>
__attribute__((always_inline)) inline void ForEachCellPiece(const char* text, char delimiter, bool skipEmpty,
                                                            F&& piece) {
  const char* p = text;
  for (;;) {
    const char* start = p;
    p = CellStop(p, delimiter);
    if (!(skipEmpty && p == start)) piece(start, p);
    // No empty piece after a last delimiter.
    if (!*p || !*++p) return;
  }
}

// Calls piece(value) for each piece ForEachPieceOf(text, ';', skipEmpty, ..)
// gives of a padded cell, with the number PieceAtoi reads from it: a piece
// of one to six digits is read from its word at once, its end found with
// its value.
template <class F>
__attribute__((always_inline)) inline void ForEachNumberPiece(const char* text, bool skipEmpty, F&& piece) {
  const char* p = text;
  for (;;) {
    const char* start = p;
    uint64_t less;
    const unsigned bits = DigitRunBits(p, &less);
    p += bits >> 3;
    if (ShortRun(bits) && (!*p || *p == ';')) {
      piece(static_cast<int>(RunValueOfBits(less, bits)));
    } else {
      p = CellStop(p, ';');
      if (!(skipEmpty && p == start)) piece(PieceAtoi(start, p));
    }
    // No empty piece after a last delimiter.
    if (!*p || !*++p) return;
  }
}

// N columns none of which a table has: the columns of a row outside its
// table, whose cells all read "".
template <int N>
struct SAbsentColumns {
  int columns[N];
  constexpr SAbsentColumns() : columns() {
    for (int i = 0; i < N; ++i) columns[i] = -1;
  }
};
template <int N>
inline constexpr SAbsentColumns<N> kAbsentColumns{};

// One row's cells by column number (the place of the title in the
// reader's list): "" for a missing title, for a cell the line does not
// have and for a row outside its table (as GetRowCell gives).
template <int N>
class CColumnCells {
 public:
  CColumnCells(const EvTableRow& row, SColumnsOfLoad<N>& columns, const char* const (&titles)[N])
      : CColumnCells(row, LineCells(row), columns, titles) {}
  // With the cells of the row's line (LineCells(row)) found before.
  CColumnCells(const EvTableRow& row, const uint32_t* cells, SColumnsOfLoad<N>& columns,
               const char* const (&titles)[N]) {
    if (!cells) return;
    m_columns = columns.Follow(row.m_pTable, titles, &m_renewed);
    m_cells = cells;
    // A cell's place is the text's less one plus its (non-zero) entry.
    m_beforeContent = reinterpret_cast<uintptr_t>(row.m_pTable->m_pContent) - 1;
  }

  // An empty text read as a padded cell for a cell the row lacks.
  __attribute__((always_inline)) const char* operator[](int c) const {
    const char* cell = Get(c);
    return cell ? cell : kPaddedEmptyCell;
  }
  // The cell, or null for a missing title, a cell the line does not have
  // and a row outside its table: a reader may then skip reading "".
  __attribute__((always_inline)) const char* Get(int c) const {
    const int column = m_columns[c];
    if (column < 0) return nullptr;
    const uint32_t at = m_cells[column];
    if (!at) return nullptr;
    const char* cell = reinterpret_cast<const char*>(m_beforeContent + at);
    // Never null: said so, a reader's own test of the cell goes.
    if (!cell) __builtin_unreachable();
    return cell;
  }
  // Whether the table has the title (false for every title of a row
  // outside its table).
  bool Has(int c) const { return m_columns[c] >= 0; }
  // Whether the table has any of a group's titles: a reader may pass over a
  // group it lacks whole.
  template <size_t K>
  bool HasAny(const int (&group)[K]) const {
    for (int c : group)
      if (Has(c)) return true;
    return false;
  }
  // The cells of the row's line (LineCells(row)).
  const uint32_t* Line() const { return m_cells; }
  // Whether the columns were found again for this row: the first row of a
  // table or load (a row outside its table never is).
  bool Renewed() const { return m_renewed; }

 private:
  const int* m_columns = kAbsentColumns<N>.columns;
  uintptr_t m_beforeContent = 0;
  const uint32_t* m_cells = nullptr;
  bool m_renewed = false;
};

// Whether the table being loaded has any column of a group of titles, found
// once per load: a reader may pass over a group the table lacks, whose cells
// would all read "", instead of asking for each of them. Null titles are
// skipped. One per group (and thread).
struct SColumnGroup {
  SLoadStamp stamp;
  bool any = true;

  template <size_t N>
  bool AnyIn(const EvTableRow& row, const char* const (&titles)[N]) {
    const ev_base::EvTable* t = row.m_pTable;
    if (stamp.Renew(t)) {
      any = false;
      if (t)
        for (const char* title : titles)
          if (title && FindResTableColumn(t, t->GetTitleRow(), title) >= 0) any = true;
    }
    return any;
  }
};
