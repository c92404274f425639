// Number and text lists of the game's tables and scripts split into vectors.
// The text is cut in place: every separator that ends a piece becomes a NUL,
// so callers pass a writable copy of the cell, never a literal. Runs of
// separators count as one, leading and trailing ones are skipped, and the
// pieces are appended after what the vector already holds. A piece that is no
// number converts as the C library converts it (to 0 when nothing fits); a
// null text appends nothing.
#pragma once

#include <string>
#include <vector>

// Pieces between ";" as floats (atof).
void SplitFloatList(char* text, std::vector<float>& out);
// Pieces between ";" as 32-bit integers (atol).
void SplitIntList(char* text, std::vector<int>& out);
// Pieces between any of the delimiter characters, copied.
void SplitStringList(char* text, std::vector<std::string>& out, const char* delimiters);
