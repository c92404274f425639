// Cell readers and the root log of the task module.
#pragma once

#include <climits>
#include <cstdint>
#include <cstdlib>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/game_res_table.h"
#include "shared/misc/row_cells.h"
#include "shared/misc/text_pieces.h"

namespace gs_task {

using ::RootLog;

// Leading decimal digits; a longer number saturates instead of wrapping.
inline int32_t ParseInt(const char* text) {
  // long is strtoll's 64 bits here.
  static_assert(sizeof(long) == sizeof(long long), "CellStrtol reads as strtoll");
  const long long value = CellStrtol(text, nullptr);
  return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}
// A decimal number, clamped to the 32-bit range so a truncation stays defined.
inline double ParseDouble(const char* text) {
  const double value = CellStrtod(text, nullptr);
  if (!(value == value)) return 0.0;
  return value > 2147483647.0 ? 2147483647.0 : value < -2147483648.0 ? -2147483648.0 : value;
}
// The same, and where the number read ends (the text itself when none was).
inline double ParseDouble(const char* text, const char** end) {
  char* stop;
  const double value = CellStrtod(text, &stop);
  *end = stop;
  if (!(value == value)) return 0.0;
  return value > 2147483647.0 ? 2147483647.0 : value < -2147483648.0 ? -2147483648.0 : value;
}

inline const char* Cell(const EvTableRow& row, const char* title) { return GetRowCell(row, title); }
inline int32_t Int(const EvTableRow& row, const char* title) { return ParseInt(Cell(row, title)); }
// The same through a reader's own columns.
inline const char* Cell(CRowCells& cells, const char* title) { return cells(title); }
inline int32_t Int(CRowCells& cells, const char* title) { return ParseInt(cells(title)); }

}  // namespace gs_task
