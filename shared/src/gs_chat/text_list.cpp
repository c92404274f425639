#include "shared/gs_chat/text_list.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

template <class F>
void EachPiece(char* text, const char* delimiters, F&& take) {
  if (!text || !delimiters) return;
  char* rest = nullptr;
  for (char* piece = strtok_r(text, delimiters, &rest); piece && *piece;
       piece = strtok_r(nullptr, delimiters, &rest))
    take(piece);
}

}  // namespace

void SplitFloatList(char* text, std::vector<float>& out) {
  EachPiece(text, ";", [&](const char* piece) { out.push_back(static_cast<float>(atof(piece))); });
}

void SplitIntList(char* text, std::vector<int>& out) {
  EachPiece(text, ";", [&](const char* piece) {
    // The tables' numbers are 32-bit: a longer one saturates, as a 32-bit
    // atol answers it, instead of wrapping.
    const long value = atol(piece);
    out.push_back(value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int>(value));
  });
}

void SplitStringList(char* text, std::vector<std::string>& out, const char* delimiters) {
  EachPiece(text, delimiters, [&](const char* piece) { out.emplace_back(piece); });
}
