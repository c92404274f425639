#include "shared/misc/game_markup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "evplat/win32/kernel.h"

namespace {

const char kLineOpen[] = "<Line><Items>";
const char kLineClose[] = "</Items></Line>";
const size_t kCloseLength = sizeof kLineClose - 1;
const size_t kBreakLength = sizeof kLineClose - 1 + sizeof kLineOpen - 1;

bool IsLead(unsigned char c) { return IsDBCSLeadByteEx(936, c) != 0; }

struct SState {
  std::string line;
  std::string run;
  uint32_t colour;
  bool underline;
  bool link;
  const char* font;
  int size;
  int x, y;
  const char* hint;
};

void Flush(SState& s) {
  if (s.run.empty()) return;
  char item[GAME_MARKUP_BUFFER];
  const char* run = s.run.c_str();
  int n;
  if (s.font) {
    if (s.link)
      n = std::snprintf(item, sizeof item,
                        "<Item text=\"%s\" color=\"#%08x\" font=\"%s\" fontsize=\"%d\" underline=\"true\" "
                        "hlink=\"String:task:locate?px=%d&py=%d&hint=%s\"/>",
                        run, s.colour, s.font, s.size, s.x, s.y, s.hint);
    else if (s.underline)
      n = std::snprintf(item, sizeof item,
                        "<Item text=\"%s\" color=\"#%08x\" font=\"%s\" fontsize=\"%d\" underline=\"true\" />", run,
                        s.colour, s.font, s.size);
    else
      n = std::snprintf(item, sizeof item, "<Item text=\"%s\" color=\"#%08x\" font=\"%s\" fontsize=\"%d\"/>", run,
                        s.colour, s.font, s.size);
  } else {
    if (s.link)
      n = std::snprintf(item, sizeof item,
                        "<Item text=\"%s\" color=\"#%08x\" underline=\"true\" "
                        "hlink=\"String:task:locate?px=%d&py=%d&hint=%s\"/>",
                        run, s.colour, s.x, s.y, s.hint);
    else if (s.underline)
      n = std::snprintf(item, sizeof item, "<Item text=\"%s\" color=\"#%08x\" underline=\"true\" />", run, s.colour);
    else
      n = std::snprintf(item, sizeof item, "<Item text=\"%s\" color=\"#%08x\"/>", run, s.colour);
  }
  s.run.clear();
  // An item that does not fit its own buffer is dropped without a word.
  if (n < 0 || n >= static_cast<int>(sizeof item)) return;
  if (s.line.size() + static_cast<size_t>(n) + kCloseLength > GAME_MARKUP_LINE_MAX) {
    if (ev_base::EvLog* log = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr)
      log->Error("xml helper: out of range: %s %s\n", s.line.c_str(), item);
    return;
  }
  s.line.append(item, static_cast<size_t>(n));
}

void Reset(SState& s, uint32_t colour) {
  s.colour = colour;
  s.underline = false;
  s.link = false;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void GameMarkupToRichLine(std::string& out, const char* markup, uint32_t defaultColour, const char* font,
                          int fontSize, int linkX, int linkY, const char* linkHint) {
  SState s;
  s.line = kLineOpen;
  s.font = font;
  s.size = fontSize;
  s.x = linkX;
  s.y = linkY;
  s.hint = linkHint ? linkHint : "";
  Reset(s, defaultColour);
  const char* p = markup ? markup : "";
  while (*p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (IsLead(c)) {
      if (!p[1]) break;
      s.run.push_back(p[0]);
      s.run.push_back(p[1]);
      p += 2;
      continue;
    }
    if (c == '"') {
      s.run.push_back('\'');
      ++p;
      continue;
    }
    if (c != '#') {
      s.run.push_back(*p++);
      continue;
    }
    const char e = p[1];
    if (!e) break;
    p += 2;
    switch (e) {
      case '#':
        s.run.push_back('#');
        break;
      case 'R': case 'G': case 'B': case 'Y': case 'W': case 'K': {
        static const struct {
          char letter;
          uint32_t colour;
        } kColours[] = {{'R', 0xffe01111u}, {'G', 0xff11e011u}, {'B', 0xff1111e0u},
                        {'Y', 0xffe0e010u}, {'W', 0xffe0e0e0u}, {'K', 0xff121212u}};
        Flush(s);
        for (const auto& k : kColours)
          if (k.letter == e) Reset(s, k.colour);
        break;
      }
      case 'n':
        Flush(s);
        Reset(s, defaultColour);
        break;
      case 'u':
        Flush(s);
        Reset(s, defaultColour);
        s.underline = true;
        break;
      case 'r':
        Flush(s);
        Reset(s, defaultColour);
        // A break that would leave no room to close the line ends the text.
        if (s.line.size() + kBreakLength + kCloseLength > GAME_MARKUP_LINE_MAX) goto done;
        s.line += kLineClose;
        s.line += kLineOpen;
        break;
      case 'c': {
        Flush(s);
        Reset(s, defaultColour);
        for (int i = 0; i < 6; ++i)
          if (!p[i]) goto done;
        uint32_t v = 0;
        for (int i = 0; i < 6 && HexValue(p[i]) >= 0; ++i) v = v * 16 + static_cast<uint32_t>(HexValue(p[i]));
        s.colour = 0xff000000u | v;
        p += 6;
        break;
      }
      case 'h':
        if (linkX != 0 || linkY != 0) {
          Flush(s);
          s.colour = 0xff11e011u;
          s.link = true;
          s.underline = false;
        }
        break;
      case 'b':
        break;
      default:
        s.run.push_back('#');
        if (IsLead(static_cast<unsigned char>(e))) {
          s.run.push_back(e);
          if (!*p) goto done;
          s.run.push_back(*p++);
        } else {
          s.run.push_back(e);
        }
        break;
    }
  }
done:
  Flush(s);
  s.line += kLineClose;
  out += s.line;
}

void GameMarkupToRichLine(std::string& out, const std::string& markup, uint32_t defaultColour, const char* font,
                          int fontSize, int linkX, int linkY, const char* linkHint) {
  GameMarkupToRichLine(out, markup.c_str(), defaultColour, font, fontSize, linkX, linkY, linkHint);
}

void MarkupToRichTextDoc(std::string& out, const char* markup, const char* font, int fontSize) {
  RichText_Begin(out);
  GameMarkupToRichLine(out, markup, 0xffe0e0e0u, font, fontSize, 0, 0, "");
  RichText_End(out);
}

void PlainRichLine(std::string& out, const char* text, uint32_t colour, const char* font, int fontSize) {
  char line[GAME_MARKUP_BUFFER];
  const int n = std::snprintf(line, sizeof line,
                              "<Line><Items> <Item text=\"%s\" font=\"%s\" fontsize=\"%d\" color=\"#%08x\"/> "
                              "</Items></Line>",
                              text ? text : "", font ? font : "", fontSize, colour);
  if (n < 0 || n >= static_cast<int>(sizeof line)) return;
  out.append(line, static_cast<size_t>(n));
}

void RichText_Begin(std::string& out) {
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  out += "<UiRichText>";
}
void RichText_End(std::string& out) { out += "</UiRichText>"; }
void RichText_EmptyLine(std::string& out) { out += "<Line><Items></Items></Line>"; }
