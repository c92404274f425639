// Cell readers shared by the NPC module's row readers.
#pragma once

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "shared/misc/game_res_table.h"

namespace gs_npc {

inline ev_base::EvLog* RootLog() { return g_pEvBase ? g_pEvBase->GetRootLog() : nullptr; }

// A 32-bit integer as the tables write it: a longer number saturates
// instead of wrapping, text that starts with no number gives 0.
inline int32_t ParseInt(const char* text) {
  const long long value = strtoll(text, nullptr, 10);
  return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}
inline float ParseFloat(const char* text) { return static_cast<float>(strtod(text, nullptr)); }

inline const char* Cell(const EvTableRow& row, const char* title) { return GetRowCell(row, title); }
inline int32_t Int(const EvTableRow& row, const char* title) { return ParseInt(Cell(row, title)); }
inline float Float(const EvTableRow& row, const char* title) { return ParseFloat(Cell(row, title)); }
inline bool Flag(const EvTableRow& row, const char* title) { return Int(row, title) != 0; }

// The cell cut at any of the delimiters; empty parts kept or dropped.
std::vector<std::string> Split(const char* text, const char* delimiters, bool skipEmpty);

}  // namespace gs_npc
