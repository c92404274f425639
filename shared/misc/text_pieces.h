// The pieces of a table cell between separators, handed to the caller where
// they stand in the cell instead of as copied texts: row readers split many
// list cells, and a string per piece cost more than the rest of the row.
// The pieces are exactly those EvStrSplit gives for the same arguments.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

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

// Runs read(text) on the piece from begin to end as a text of its own (the
// number readers look past the piece's end otherwise): short pieces are
// copied to the stack, so no memory is taken.
template <class R>
auto ReadTextPiece(const char* begin, const char* end, R&& read) -> decltype(read("")) {
  const size_t n = static_cast<size_t>(end - begin);
  char small[64];
  if (n < sizeof small) {
    memcpy(small, begin, n);
    small[n] = '\0';
    return read(static_cast<const char*>(small));
  }
  const std::string copy(begin, n);
  return read(copy.c_str());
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
