// The loads of the comma-table loader on this thread, counted: a row reader
// that keeps the columns of its titles itself (instead of asking GetRowCell
// for every cell) knows a new load, and so new titles, by a new count.
#pragma once

#include <cstdint>

namespace ev_base {
class EvTable;
}

// The count itself: the readers check it on every row, so it is read in
// line (a plain per-thread word, without a call).
extern __thread uint64_t g_resTableLoadCount;
inline uint64_t GetResTableLoadCount() { return g_resTableLoadCount; }

// The column of a title in the title row of a table being loaded, or -1;
// the columns found are kept per table and load.
int FindResTableColumn(const ev_base::EvTable* table, int titleRow, const char* title);
