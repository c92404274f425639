// Cell readers shared by the NPC module's row readers.
#pragma once

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/game_res_table.h"
#include "shared/misc/row_cells.h"
#include "shared/misc/text_pieces.h"

namespace gs_npc {

using ::RootLog;

// A 32-bit integer as the tables write it, read from [text, end) (to the
// end of the text when end is null) the way strtoll reads it (leading
// white space, a sign, decimal digits): a longer number saturates instead
// of wrapping, text that starts with no number gives 0. Written out because
// the tables read tens of numbers a row.
inline int32_t ParseIntSpanFull(const char* text, const char* end) {
  const char* p = text;
  const auto more = [&p, end] { return end ? p < end : *p != '\0'; };
  while (more() && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
  bool negative = false;
  if (more() && (*p == '+' || *p == '-')) negative = *p++ == '-';
  // Held at 2^31 once past it: both bounds follow from there.
  constexpr int64_t kCap = int64_t{INT32_MAX} + 1;
  int64_t value = 0;
  for (; more() && *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > kCap) value = kCap;
  }
  if (negative) return static_cast<int32_t>(-value);
  return value >= kCap ? INT32_MAX : static_cast<int32_t>(value);
}
// The common cell, at most nine digits with nothing before them, is its
// value as it stands; anything else takes the full reading.
inline int32_t ParseIntSpan(const char* text, const char* end) {
  const char* d = text;
  uint32_t value = 0;
  int n = 0;
  for (; n < 9 && (!end || d < end); ++n, ++d) {
    const uint32_t digit = static_cast<uint32_t>(static_cast<unsigned char>(*d)) - '0';
    if (digit > 9) break;
    value = value * 10 + digit;
  }
  const bool more = (!end || d < end) && static_cast<uint32_t>(static_cast<unsigned char>(*d)) - '0' <= 9;
  if (n > 0 && !more) return static_cast<int32_t>(value);
  return ParseIntSpanFull(text, end);
}
__attribute__((always_inline)) inline int32_t ParseInt(const char* text) {
  uint32_t value;
  const int n = LeadingDigits(text, &value);
  if (n > 0 && (n < 9 || static_cast<uint32_t>(static_cast<unsigned char>(text[9])) - '0' > 9))
    return static_cast<int32_t>(value);
  return ParseIntSpanFull(text, nullptr);
}
inline float ParseFloat(const char* text) { return static_cast<float>(CellStrtod(text, nullptr)); }

inline const char* Cell(const EvTableRow& row, const char* title) { return GetRowCell(row, title); }
inline int32_t Int(const EvTableRow& row, const char* title) { return ParseInt(Cell(row, title)); }
inline float Float(const EvTableRow& row, const char* title) { return ParseFloat(Cell(row, title)); }
inline bool Flag(const EvTableRow& row, const char* title) { return Int(row, title) != 0; }
// The cell cut at any of the delimiters; empty parts kept or dropped.
std::vector<std::string> Split(const char* text, const char* delimiters, bool skipEmpty);

// Split's parts handed to take(start, end) where they lie, without copies.
template <class Take>
void EachPart(const char* text, const char* delimiters, bool skipEmpty, Take&& take) {
  if (!text) return;
  // Most lists have one delimiter: it is compared, not searched for.
  const char only = delimiters[0] != '\0' && delimiters[1] == '\0' ? delimiters[0] : '\0';
  const char* start = text;
  for (const char* p = text;; ++p) {
    if (*p == '\0' || (only ? *p == only : strchr(delimiters, *p) != nullptr)) {
      if (p != start || !skipEmpty) take(start, p);
      if (*p == '\0') break;
      start = p + 1;
    }
  }
}

// How many parts EachPart hands out for the same arguments.
inline size_t CountParts(const char* text, const char* delimiters, bool skipEmpty) {
  size_t count = 0;
  EachPart(text, delimiters, skipEmpty, [&count](const char*, const char*) { ++count; });
  return count;
}

}  // namespace gs_npc
