// The pieces of a table cell between separators, handed to the caller where
// they stand in the cell instead of as copied texts: row readers split many
// list cells, and a string per piece cost more than the rest of the row.
// The pieces are exactly those EvStrSplit gives for the same arguments.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "base/core/ev_text_util.h"

// Calls piece(begin, end) for each piece of text between any of the
// delimiters, in order, as EvStrSplit splits it: with skipEmpty false, empty
// pieces count, except one after a last delimiter; an empty text is one
// empty piece. Nothing for a null text.
template <class F>
void ForEachTextPiece(const char* text, const char* delimiters, bool skipEmpty, F&& piece) {
  if (!text) return;
  if (!delimiters) delimiters = "";
  const size_t length = strlen(text);
  size_t offset = 0;
  do {
    const size_t n = strcspn(text + offset, delimiters);
    if (!(skipEmpty && n == 0)) piece(text + offset, text + offset + n);
    offset += n + 1;
  } while (offset < length);
}

// ForEachTextPiece for a single delimiter character: the same pieces, found
// by a plain scan instead of a library search for each piece.
template <class F>
void ForEachPieceOf(const char* text, char delimiter, bool skipEmpty, F&& piece) {
  if (!text) return;
  const char* p = text;
  for (;;) {
    const char* start = p;
    while (*p && *p != delimiter) ++p;
    if (!(skipEmpty && p == start)) piece(start, p);
    // No empty piece after a last delimiter.
    if (!*p || !*++p) return;
  }
}

// The value of the up to nine digits text starts with, and how many there
// are (0 when it starts with none). Nine digits cannot pass 32 bits, so the
// number readers' plain path reads them with no overflow check and leaves
// a tenth digit, a sign or anything else to their full readers.
__attribute__((always_inline)) inline int LeadingDigits(const char* text, uint32_t* value) {
  uint32_t v = 0;
  int n = 0;
#pragma GCC unroll 9
  for (; n < 9; ++n) {
    const uint32_t digit = static_cast<uint32_t>(static_cast<unsigned char>(text[n])) - '0';
    if (digit > 9) break;
    v = v * 10 + digit;
  }
  *value = v;
  return n;
}

// The number EvStrSplitInt reads from the piece from begin to end: one to
// nine digits here, anything else atoi's of the piece as a text of its own.
inline int PieceAtoi(const char* begin, const char* end);

// Appends to out the numbers EvStrSplitInt(text, {delimiter}, ..) gives, the
// pieces counted first so the list grows once.
template <class V>
void AppendPieceInts(const char* text, char delimiter, bool skipEmpty, V& out) {
  size_t count = 0;
  ForEachPieceOf(text, delimiter, skipEmpty, [&count](const char*, const char*) { ++count; });
  if (!count) return;
  out.reserve(out.size() + count);
  ForEachPieceOf(text, delimiter, skipEmpty, [&out](const char* b, const char* e) {
    out.push_back(static_cast<typename V::value_type>(PieceAtoi(b, e)));
  });
}

// Appends to out the texts EvStrSplit(text, {delimiter}, ..) gives, the list
// grown once.
template <class V>
void AppendPieceTexts(const char* text, char delimiter, bool skipEmpty, V& out) {
  size_t count = 0;
  ForEachPieceOf(text, delimiter, skipEmpty, [&count](const char*, const char*) { ++count; });
  if (!count) return;
  out.reserve(out.size() + count);
  ForEachPieceOf(text, delimiter, skipEmpty,
                 [&out](const char* b, const char* e) { out.emplace_back(b, static_cast<size_t>(e - b)); });
}

// A text set from a cell; an empty cell empties it in place (most cells of
// a row are empty, and the library's assignment costs a call each).
// A filled cell is appended to the emptied text: the library's general
// replacement checks for overlaps a cell never has.
inline void AssignCell(std::string& text, const char* cell) {
  text.clear();
  if (*cell) text.append(cell, strlen(cell));
}

// Runs read(text) on the piece from begin to end as a text of its own.
template <class R>
auto ReadTextPiece(const char* begin, const char* end, R&& read) -> decltype(read("")) {
  return EvReadTextPiece(begin, static_cast<size_t>(end - begin), std::forward<R>(read));
}

inline int PieceAtoi(const char* begin, const char* end) {
  int value = 0;
  if (EvReadShortDecimal(begin, static_cast<size_t>(end - begin), value)) return value;
  return ReadTextPiece(begin, end, [](const char* piece) { return atoi(piece); });
}

// atoi's value of a text. A cell of at most nine digits is read here (atoi
// asks the locale about every character); anything else goes to atoi.
inline int CellAtoi(const char* text) {
  unsigned value = 0;
  int n = 0;
  for (; n < 10; ++n) {
    const unsigned digit = static_cast<unsigned>(text[n]) - '0';
    if (digit > 9) break;
    value = value * 10 + digit;
  }
  if (n == 0 && text[0] == '\0') return 0;
  if (n == 0 || n == 10) return atoi(text);
  return static_cast<int>(value);
}

// strtol(text, end, 10) for the plain cells (at most eighteen digits, no
// blank or sign before them) and empty ones read here; anything else goes to
// strtol.
inline long CellStrtol(const char* text, char** end) {
  long value = 0;
  int n = 0;
  for (; n < 19; ++n) {
    const unsigned digit = static_cast<unsigned>(text[n]) - '0';
    if (digit > 9) break;
    value = value * 10 + static_cast<long>(digit);
  }
  if (n == 0 && text[0] == '\0') {
    // Empty cells are common and strtol reads them as 0 that ends at once.
    if (end) *end = const_cast<char*>(text);
    return 0;
  }
  if (n == 0 || n == 19) return strtol(text, end, 10);
  if (end) *end = const_cast<char*>(text + n);
  return value;
}

namespace text_pieces_detail {

// A decimal "digits[.digits]" (a minus before it allowed) whose digits make
// a whole number m of at most maxMantissa with at most maxScale digits after
// the point, read into m and that count; false for anything else, and for a
// number the C readers could read further (an exponent, a hexadecimal x).
inline bool ScanPlainDecimal(const char* text, uint64_t maxMantissa, int maxScale, bool* negative,
                             uint64_t* mantissa, int* scale, const char** stop) {
  const char* p = text;
  *negative = *p == '-';
  if (*negative) ++p;
  uint64_t m = 0;
  int digits = 0;
  int after = 0;
  bool point = false;
  for (;; ++p) {
    const unsigned digit = static_cast<unsigned>(*p) - '0';
    if (digit <= 9) {
      if (++digits > 18) return false;
      m = m * 10 + digit;
      if (point) ++after;
    } else if (*p == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0 || m > maxMantissa || after > maxScale) return false;
  if (*p == 'e' || *p == 'E' || *p == 'x' || *p == 'X') return false;
  *mantissa = m;
  *scale = after;
  *stop = p;
  return true;
}

}  // namespace text_pieces_detail

// strtod(text, end). A plain decimal of at most eighteen digits, at most
// 2^53 as a whole number and at most 22 digits after the point, is the
// quotient of two doubles held exactly, which one division rounds as strtod
// does; anything else goes to strtod.
inline double CellStrtod(const char* text, char** end) {
  static const double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  bool negative;
  uint64_t m;
  int scale;
  const char* stop;
  if (!text_pieces_detail::ScanPlainDecimal(text, uint64_t{1} << 53, 22, &negative, &m, &scale, &stop))
    return strtod(text, end);
  if (end) *end = const_cast<char*>(stop);
  const double value = static_cast<double>(m) / kTens[scale];
  return negative ? -value : value;
}

// strtof(text, end), the same way in single precision (a whole part of at
// most 2^24 and ten digits after the point).
inline float CellStrtof(const char* text, char** end) {
  static const float kTens[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
  bool negative;
  uint64_t m;
  int scale;
  const char* stop;
  if (!text_pieces_detail::ScanPlainDecimal(text, uint64_t{1} << 24, 10, &negative, &m, &scale, &stop))
    return strtof(text, end);
  if (end) *end = const_cast<char*>(stop);
  const float value = static_cast<float>(m) / kTens[scale];
  return negative ? -value : value;
}
