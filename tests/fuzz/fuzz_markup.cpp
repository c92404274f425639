// Game markup as content texts carry it, converted to rich-text XML with and
// without a font and a link position. Whatever the bytes, every line stays
// within its limit, opens with "<Line><Items>" and ends closed.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shared/misc/game_markup.h"
#include "support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::StartBase();
  if (size > evfuzz::kMaxField) return 0;
  const std::string markup(reinterpret_cast<const char*>(data), size);
  for (int form = 0; form < 2; ++form) {
    std::string out;
    GameMarkupToRichLine(out, markup.c_str(), 0xff808080u, form ? "font" : nullptr, 12, form * 10, form * 20, "h");
    if (out.size() > GAME_MARKUP_LINE_MAX) abort();
    if (out.compare(0, 13, "<Line><Items>") != 0) abort();
    if (out.size() < 15 || out.compare(out.size() - 15, 15, "</Items></Line>") != 0) abort();
  }
  std::string doc;
  MarkupToRichTextDoc(doc, markup.c_str(), "font", 12);
  return 0;
}
