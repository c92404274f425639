// Rich text as far as the widget base needs it: the hyperlink record a
// widget carries and the hint's rich text, of which the base only asks
// whether it has lines, clears it and copies it. Items, lines and the
// UiRichText format are built on this record by the rich-text work.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

// A link: kind 0 none, 1 File, 2 Widget, 3 String.
struct UiRichLink {
  enum { KIND_NONE = 0, KIND_FILE = 1, KIND_WIDGET = 2, KIND_STRING = 3 };

  UiRichLink() : kind(0), byte(0) {}
  int32_t kind;
  std::string text;
  uint32_t byte;

  void Clear() {
    kind = 0;
    text.clear();
    byte = 0;
  }
};

class EvUiRichText {
 public:
  void Clear() { m_lines.clear(); }
  int GetLineCount() const { return static_cast<int>(m_lines.size()); }
  // One plain line of text; the item model replaces this.
  void AddLine(const std::string& text) { m_lines.push_back(text); }
  const std::string& GetLine(int i) const { return m_lines[static_cast<size_t>(i)]; }

 private:
  std::vector<std::string> m_lines;
};

}  // namespace ui
