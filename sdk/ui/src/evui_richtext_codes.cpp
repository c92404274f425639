// The inline "#" codes of rich text: colours, underline, links, normal
// style and line breaks split TEXT items into items and lines.
#include <cstdlib>
#include <string>

#include "base/core/ev_unicode.h"
#include "ui/evui_richtext.h"
#include "ui/evui_value.h"

namespace ui {

namespace {

uint32_t CodeColour(char code) {
  switch (code) {
    case 'R': return 0xFFEE1111u;
    case 'G': return 0xFF11EE11u;
    case 'B': return 0xFF1111E0u;
    case 'Y': return 0xFFFFFF11u;
    case 'W': return 0xFFEEEEEEu;
    case 'K': return 0xFF101010u;
    default: return 0;
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// What one code does; filled by Scan.
struct Code {
  char code = 0;
  uint32_t colour = 0;
  UiRichLink link;
  std::string before;  // the text before the code, as copied
  std::string after;   // the text after the code and its arguments
};

// Finds the first code in the text; false when there is none (or when a
// short colour code ends the scan of this text).
bool Scan(const std::string& text, Code* out) {
  const size_t n = text.size();
  std::string buffer;
  size_t i = 0;
  while (i < n) {
    const char c = text[i];
    if (EvIsDBCSLeadByte(uint8_t(c)) && i + 1 < n) {
      buffer.append(text, i, 2);
      i += 2;
      continue;
    }
    if (c == '"') {
      buffer += '\'';
      ++i;
      continue;
    }
    if (c != '#' || i + 1 >= n) {
      buffer += c;
      ++i;
      continue;
    }
    const char code = text[i + 1];
    size_t rest = i + 2;
    switch (code) {
      case '#':
        buffer += '#';
        i += 2;
        continue;
      case 'R': case 'G': case 'B': case 'Y': case 'W': case 'K':
        out->colour = CodeColour(code);
        break;
      case 'c': {
        if (n - rest < 6) return false;
        uint32_t v = 0;
        for (size_t k = 0; k < 6; ++k) {
          const int d = HexDigit(text[rest + k]);
          v = (v << 4) | uint32_t(d < 0 ? 0 : d);
        }
        out->colour = 0xFF000000u | v;
        rest += 6;
        break;
      }
      case 'u':
      case 'n':
      case 'r':
        break;
      case 'h': {
        const size_t close = rest < n && text[rest] == '[' ? text.find(']', rest + 1) : std::string::npos;
        UiRichLink link;
        if (close == std::string::npos || !UiParseLink(text.substr(rest + 1, close - rest - 1).c_str(), &link)) {
          buffer += "#h";
          i += 2;
          continue;
        }
        out->link = link;
        rest = close + 1;
        break;
      }
      default:
        // No code: the "#" stays and the next byte is read as it stands
        // (whole, when it starts a double-byte character).
        buffer += '#';
        ++i;
        continue;
    }
    out->code = code;
    out->before = buffer;
    out->after = text.substr(rest);
    return true;
  }
  return false;
}

}  // namespace

void EvUiRichText::ExpandCodes() {
  for (size_t li = 0; li < m_lines.size(); ++li) {
    uint32_t lineColour = 0xFFFFFFFFu;
    for (const SUiRichTextItem& item : m_lines[li].items)
      if (item.kind == SUiRichTextItem::TEXT) {
        lineColour = item.color;
        break;
      }
    bool again = true;
    while (again) {
      again = false;
      SUiRichTextLine& line = m_lines[li];
      for (size_t ii = 0; ii < line.items.size(); ++ii) {
        if (line.items[ii].kind != SUiRichTextItem::TEXT) continue;
        Code code;
        if (!Scan(line.items[ii].text, &code)) continue;
        SUiRichTextItem next = line.items[ii];
        line.items[ii].text = code.before;
        next.text = code.after;
        if (code.code == 'r') {
          SUiRichTextLine broken;
          broken.items.push_back(next);
          broken.items.insert(broken.items.end(), line.items.begin() + long(ii) + 1, line.items.end());
          line.items.erase(line.items.begin() + long(ii) + 1, line.items.end());
          m_lines.insert(m_lines.begin() + long(li) + 1, broken);
        } else {
          switch (code.code) {
            case 'u': next.underline = 1; break;
            case 'h': next.link = code.link; break;
            case 'n':
              next.color = lineColour;
              next.underline = 0;
              next.link.Clear();
              break;
            default: next.color = code.colour; break;
          }
          line.items.insert(line.items.begin() + long(ii) + 1, next);
        }
        again = true;
        break;
      }
    }
  }
}

}  // namespace ui
