#include "ui/evui_value.h"

#include <cstdio>
#include <cstring>

#include "base/core/ev_unicode.h"
#include "ui/evui_base.h"

namespace ui {

// ---- rectangles ---------------------------------------------------------------------

bool SUiRect::Intersects(const SUiRect& o) const {
  if (o.left < left && o.right < left) return false;
  if (right < o.left && right < o.right) return false;
  if (o.top < top && o.bottom < top) return false;
  if (bottom < o.top && bottom < o.bottom) return false;
  return true;
}

void SUiRect::Union(const SUiRect& o) {
  if (o.left < left) left = o.left;
  if (o.top < top) top = o.top;
  if (o.right > right) right = o.right;
  if (o.bottom > bottom) bottom = o.bottom;
}

void SUiRect::SetSize(int32_t width, int32_t height) {
  right = UiSaturate(int64_t(left) + width - 1);
  bottom = UiSaturate(int64_t(top) + height - 1);
}

void SUiRect::AlignIn(const SUiRect& o, int h, int v) {
  const int32_t w = UiSub(right, left);
  const int32_t ht = UiSub(bottom, top);
  switch (h) {
    case 0: left = o.left; break;
    case 1: left = UiSaturate((int64_t(o.left) + o.right - w) / 2); break;
    case 2: left = UiSub(o.right, w); break;
    default: break;
  }
  right = UiAdd(left, w);
  switch (v) {
    case 0: top = o.top; break;
    case 1: top = UiSaturate((int64_t(o.top) + o.bottom - ht) / 2); break;
    case 2: top = UiSub(o.bottom, ht); break;
    default: break;
  }
  bottom = UiAdd(top, ht);
}

// ---- text forms -------------------------------------------------------------------------

namespace {

void Refuse(const char* what, const char* text) {
  if (ev_base::EvLog* log = UiLog()) {
    // A refused text may be long: the line shows its start.
    log->Warn("[UI] %s text '%.64s' refused: %s\n", what, text ? text : "(null)",
              what[0] == 'c' ? "it is empty" : "a part is missing or the text is too long");
  }
}

// One decimal int at p (leading blanks and a sign allowed, as the C library
// reads it); false when no digit is there. Values beyond 32 bits saturate.
bool ReadInt(const char*& p, int32_t* out) {
  while (*p == ' ' || *p == '\t') ++p;
  const char* s = p;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  if (*s < '0' || *s > '9') return false;
  int64_t v = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    if (v < 0x100000000LL) v = v * 10 + (*s - '0');
  }
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  *out = static_cast<int32_t>(v);
  p = s;
  return true;
}

// Reads up to n ints separated by ","; the count read. A part that is no
// number ends the reading.
int ReadInts(const char* text, int32_t* out, int n) {
  const char* p = text;
  int count = 0;
  while (count < n) {
    if (!ReadInt(p, &out[count])) break;
    ++count;
    while (*p && *p != ',') ++p;
    if (*p != ',') break;
    ++p;
  }
  return count;
}

}  // namespace

bool UiParsePair(const char* text, int32_t* a, int32_t* b) {
  if (!text || strlen(text) >= UI_PAIR_TEXT_LIMIT) {
    Refuse("pair", text);
    return false;
  }
  int32_t v[2] = {0, 0};
  if (ReadInts(text, v, 2) < 2) {
    Refuse("pair", text);
    return false;
  }
  if (a) *a = v[0];
  if (b) *b = v[1];
  return true;
}

std::string UiFormatPair(int32_t a, int32_t b) {
  char buffer[32];
  snprintf(buffer, sizeof buffer, "%d,%d", a, b);
  return buffer;
}

bool UiParseRect(const char* text, SUiRect* rect) {
  if (!text || strlen(text) >= UI_PAIR_TEXT_LIMIT) {
    Refuse("rectangle", text);
    return false;
  }
  int32_t v[4] = {0, 0, 0, 0};
  const int n = ReadInts(text, v, 4);
  if (rect) {
    if (n > 0) rect->left = v[0];
    if (n > 1) rect->top = v[1];
  }
  if (n < 4) {
    Refuse("rectangle", text);
    return false;
  }
  if (rect) {
    // An edge past the int range stops at its end, as a layout's does.
    rect->right = UiSaturate(static_cast<int64_t>(v[0]) + v[2] - 1);
    rect->bottom = UiSaturate(static_cast<int64_t>(v[1]) + v[3] - 1);
  }
  return true;
}

std::string UiFormatRect(const SUiRect& rect) {
  char buffer[64];
  snprintf(buffer, sizeof buffer, "%d,%d,%d,%d", rect.left, rect.top, rect.Width(), rect.Height());
  return buffer;
}

bool UiParseColor(const char* text, uint32_t* colour) {
  if (!text || !*text) {
    Refuse("colour", text);
    return false;
  }
  const char* p = text + 1;
  // A lead byte in front takes its trail byte with it.
  if (EvIsDBCSLeadByte(static_cast<uint8_t>(text[0])) && text[1]) ++p;
  uint64_t v = 0;
  for (;; ++p) {
    const char c = *p;
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      break;
    v = v * 16 + static_cast<uint64_t>(d);
    if (v > 0xFFFFFFFFull) v = 0x100000000ull;  // saturates below
  }
  if (colour) *colour = v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
  return true;
}

std::string UiFormatColor(uint32_t colour) {
  char buffer[16];
  snprintf(buffer, sizeof buffer, "#%x", colour);
  return buffer;
}

bool UiParseLink(const char* text, UiRichLink* link) {
  if (!text || strlen(text) >= UI_LINK_TEXT_LIMIT) {
    Refuse("link", text);
    return false;
  }
  const char* colon = strchr(text, ':');
  const std::string kind = colon ? std::string(text, static_cast<size_t>(colon - text)) : std::string(text);
  UiRichLink parsed;
  if (kind == "File") {
    parsed.kind = UiRichLink::KIND_FILE;
  } else if (kind == "Widget") {
    parsed.kind = UiRichLink::KIND_WIDGET;
  } else if (kind == "String") {
    parsed.kind = UiRichLink::KIND_STRING;
  } else if (kind == "ImgString") {
    parsed.kind = UiRichLink::KIND_STRING;
    parsed.byte = 1;
  } else {
    if (link) link->kind = 0;
    if (ev_base::EvLog* log = UiLog()) log->Warn("[UI] link text '%.64s' refused: unknown kind\n", text);
    return false;
  }
  if (colon) parsed.text = colon + 1;
  if (link) *link = parsed;
  return true;
}

std::string UiFormatLink(const UiRichLink& link) {
  const char* kind = "Unknown:";
  switch (link.kind) {
    case UiRichLink::KIND_FILE: kind = "File:"; break;
    case UiRichLink::KIND_WIDGET: kind = "Widget:"; break;
    case UiRichLink::KIND_STRING: kind = link.byte ? "ImgString:" : "String:"; break;
    default: break;
  }
  return kind + link.text;
}

// ---- double-byte positions ---------------------------------------------------------------

namespace {

bool IsLead(const char* p) { return EvIsDBCSLeadByte(static_cast<uint8_t>(*p)) && p[1] != 0; }

}  // namespace

EUiByteKind LeadByteAt(const char* text, int32_t pos) {
  if (!text || pos < 0) return UIBYTE_SINGLE;
  int32_t i = 0;
  while (i < pos) {
    if (!text[i]) return UIBYTE_SINGLE;  // pos lies past the end
    i += IsLead(text + i) ? 2 : 1;
  }
  if (i > pos) return UIBYTE_TRAIL;
  return IsLead(text + i) ? UIBYTE_LEAD : UIBYTE_SINGLE;
}

bool IsLeadBytePos(const char* text, int32_t pos) { return LeadByteAt(text, pos) == UIBYTE_LEAD; }

int32_t FindBreakPos(const char* text, int32_t pos) {
  if (!text || pos <= 0) return 0;
  const int32_t length = static_cast<int32_t>(strlen(text));
  if (pos >= length || text[pos] == ' ' || IsLeadBytePos(text, pos)) return pos;
  int32_t after = 0;
  for (int32_t i = 0; i < pos;) {
    if (IsLead(text + i)) {
      // A character whose trail byte is at pos does not fit before it.
      if (i + 2 <= pos) after = i + 2;
      i += 2;
    } else {
      if (text[i] == ' ') after = i + 1;
      ++i;
    }
  }
  return after;
}

}  // namespace ui
