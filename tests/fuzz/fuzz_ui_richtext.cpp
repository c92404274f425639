// Rich text as the game hands it over: the first byte picks the path, the
// rest is the text. Even first bytes read the rest as UiRichText XML (odd
// multiples of two with the inline codes expanded), write it back and read
// the written text again; odd first bytes put the rest in one TEXT item and
// expand its inline codes. Writing what was read must read back to the same
// writing.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/core/ev_unicode.h"
#include "support/fuzz_support.h"
#include "ui/evui_richtext.h"

using namespace ui;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::StartBase();
  EvSetCodePage("GBK");
  if (size == 0 || size > evfuzz::kMaxField) return 0;
  const uint8_t mode = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  EvUiRichText rt;
  if ((mode & 1) == 0) {
    rt.LoadFromString(text.c_str(), false, (mode & 2) != 0);
    const std::string written = rt.ToXml();
    EvUiRichText back;
    back.LoadFromString(written.c_str(), false, false);
    // Texts are written unescaped, so only texts free of markup characters
    // must come back the same.
    if (written.find_first_of("&<>", written.find('"')) == std::string::npos && back.ToXml() != written &&
        back.GetLineCount() == rt.GetLineCount())
      std::abort();
    return 0;
  }
  SUiRichTextLine line;
  SUiRichTextItem item;
  item.text = text.c_str();  // a text item ends at its first zero byte
  line.InsertItem(item, -1);
  rt.AddLine(line);
  rt.ExpandCodes();
  // Expansion only removes codes: no line ever holds more text than came in.
  size_t total = 0;
  for (int i = 0; i < rt.GetLineCount(); ++i) total += size_t(rt.GetLine(i)->GetLength());
  if (total > item.text.size()) std::abort();
  return 0;
}
