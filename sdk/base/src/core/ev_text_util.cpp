#include "base/core/ev_text_util.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/data/ev_archive.h"
#include "base/core/ev_assert.h"
#include "base/core/ev_memory.h"
#include "base/core/ev_str.h"

// ---- splitting -------------------------------------------------------------------

namespace {

// Calls part(start, length) for each part of text between delimiters (empty
// parts too unless skipEmpty; a delimiter at the very end starts no part)
// and answers how many it called it for.
template <class Part>
int ForEachPart(const char* text, const char* delimiters, bool skipEmpty, Part part) {
  if (!text) return 0;
  if (!delimiters) delimiters = "";
  size_t length = strlen(text);
  size_t offset = 0;
  int added = 0;
  do {
    size_t c = strcspn(text + offset, delimiters);
    if (!(skipEmpty && c == 0)) {
      part(text + offset, c);
      added++;
    }
    offset += c + 1;
  } while (offset < length);
  return added;
}

}  // namespace

int EvStrSplit(const char* text, const char* delimiters, std::vector<std::string>& out,
               bool skipEmpty) {
  return ForEachPart(text, delimiters, skipEmpty,
                     [&](const char* start, size_t length) { out.emplace_back(start, length); });
}

int EvStrSplitInt(const char* text, const char* delimiters, std::vector<int>& out,
                  bool skipEmpty) {
  return ForEachPart(text, delimiters, skipEmpty, [&](const char* start, size_t length) {
    int value = 0;
    if (!EvReadShortDecimal(start, length, value))
      value = EvReadTextPiece(start, length, [](const char* part) { return atoi(part); });
    out.push_back(value);
  });
}

int EvStrSplitFloat(const char* text, const char* delimiters, std::vector<float>& out,
                    bool skipEmpty) {
  return ForEachPart(text, delimiters, skipEmpty, [&](const char* start, size_t length) {
    out.push_back(EvReadTextPiece(start, length, [](const char* part) { return float(strtod(part, nullptr)); }));
  });
}

// ---- numbers to text -------------------------------------------------------------------

const char* EvIntToStr(int value) {
  static char text[40];
  snprintf(text, sizeof text, "%d", value);
  return text;
}

const char* EvFormatThousands(char* buffer, int size, uint32_t value) {
  if (!buffer || size <= 0) return "";
  char digits[16];
  int n = snprintf(digits, sizeof digits, "%lu", static_cast<unsigned long>(value));
  int full = n + (n - 1) / 3;
  if (full > size - 1) full = size - 1;
  buffer[full] = 0;
  // Fill from the right; when the buffer runs out the leftmost characters go.
  int pos = full - 1;
  int sinceComma = 0;
  for (int i = n - 1; i >= 0 && pos >= 0; i--) {
    if (sinceComma == 3) {
      buffer[pos--] = ',';
      sinceComma = 0;
      if (pos < 0) break;
    }
    buffer[pos--] = digits[i];
    sinceComma++;
  }
  return buffer;
}

const char* EvTempFormat(const char* format, ...) {
  enum { COUNT = 4, SIZE = 16384 };
  static char buffers[COUNT][SIZE];
  static int next = 0;
  char* out = buffers[next];
  next = (next + 1) % COUNT;
  va_list args;
  va_start(args, format);
  vsnprintf(out, SIZE, format, args);
  va_end(args);
  return out;
}

// ---- hexadecimal texts --------------------------------------------------------------

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

int WriteHex(char* out, uint32_t value, int digits) {
  for (int i = digits - 1; i >= 0; i--) {
    out[i] = kHexDigits[value & 15];
    value >>= 4;
  }
  return digits;
}

uint32_t ReadHex(const char* in, int digits) {
  uint32_t value = 0;
  for (int i = 0; i < digits; i++) {
    int c = static_cast<unsigned char>(in[i]);
    int d = c < 58 ? c - 48 : c - 55;
    value = (value << 4) | uint32_t(d & 15);
  }
  return value;
}

}  // namespace

int EvWriteHex8(char* out, uint8_t value) { return WriteHex(out, value, 2); }
int EvWriteHex16(char* out, uint16_t value) { return WriteHex(out, value, 4); }
int EvWriteHex32(char* out, uint32_t value) { return WriteHex(out, value, 8); }

int EvReadHex8(const char* in, uint8_t& value) {
  value = uint8_t(ReadHex(in, 2));
  return 2;
}

int EvReadHex16(const char* in, uint16_t& value) {
  value = uint16_t(ReadHex(in, 4));
  return 4;
}

int EvReadHex32(const char* in, uint32_t& value) {
  value = ReadHex(in, 8);
  return 8;
}

int EvWriteHexText(char* out, const char* text) {
  int i = int(strlen(text));
  EV_ASSERT(i<60000);
  WriteHex(out, uint32_t(i), 4);
  memcpy(out + 4, text, size_t(i));
  return i + 4;
}

// The length comes from the text itself, so a text that ends early must not
// lead the copy past its end.
int EvReadHexText(const char* in, char* buffer, int bufferSize) {
  if (bufferSize > 0) buffer[0] = 0;
  if (strnlen(in, 4) < 4) return 0;
  size_t length = ReadHex(in, 4);
  size_t available = strnlen(in + 4, length);
  if (bufferSize > 0) {
    size_t n = available < size_t(bufferSize - 1) ? available : size_t(bufferSize - 1);
    memcpy(buffer, in + 4, n);
    buffer[n] = 0;
  }
  return int(available) + 4;
}

int EvReadHexText(const char* in, std::string& out) {
  out.clear();
  if (strnlen(in, 4) < 4) return 0;
  size_t length = ReadHex(in, 4);
  size_t available = strnlen(in + 4, length);
  out.assign(in + 4, available);
  return int(available) + 4;
}

// ---- searching and editing ---------------------------------------------------------------

const char* EvStrLastChar(const char* pStr, char c) {
  EV_ASSERT(pStr!=NULL);
  const char* last = nullptr;
  for (; *pStr; pStr++)
    if (*pStr == c) last = pStr;
  return last;
}

const char* EvStrLastOf(const char* pStr, const char* set) {
  EV_ASSERT(pStr!=NULL);
  const char* last = nullptr;
  for (; *pStr; pStr++)
    if (strchr(set, *pStr)) last = pStr;
  return last;
}

int EvStrIndexOf(const char* str, char c) {
  if (!str) return -1;
  for (int i = 0; str[i]; i++)
    if (str[i] == c) return i;
  return -1;
}

char* EvStrRemoveBlanks(char* str) {
  char* d = str;
  for (const char* p = str; *p; p++)
    if (*p != ' ' && *p != '\t' && *p != '\n' && *p != 7) *d++ = *p;
  *d = 0;
  return str;
}

bool EvIsAllZero(const void* block, int n) {
  const unsigned char* p = static_cast<const unsigned char*>(block);
  for (int i = 0; i < n; i++)
    if (p[i]) return false;
  return true;
}

void EvSwapBytes(void* a, void* b, int n) {
  unsigned char* x = static_cast<unsigned char*>(a);
  unsigned char* y = static_cast<unsigned char*>(b);
  for (int i = 0; i < n; i++) {
    unsigned char t = x[i];
    x[i] = y[i];
    y[i] = t;
  }
}

std::string EvJoinPath(const char* directory, const char* name) {
  std::string result(directory ? directory : "");
  if (result.size() > 1 && result.back() != '\\' && result.back() != '/') result += '\\';
  if (name) result += name;
  return result;
}

// ---- line reader ------------------------------------------------------------------------------

namespace ev_base {

EvLexical::EvLexical(EvArchive* archive) : m_valid(archive != nullptr), m_archive(archive) {}

EvLexical::EvLexical(const char* text, int length) { SetText(text, length); }

EvLexical::~EvLexical() {}

void EvLexical::SetArchive(EvArchive* archive) {
  m_archive = archive;
  m_valid = archive != nullptr;
  m_end = false;
}

void EvLexical::SetText(const char* text, int length) {
  m_archive = nullptr;
  m_valid = text != nullptr;
  m_end = false;
  m_textStart = m_textCur = text;
  m_textEnd = text ? text + (length < 0 ? int(strlen(text)) : length) : nullptr;
}

bool EvLexical::ReadLine(char* buffer, int size, int* outLength) {
  int stored = 0;
  if (!m_archive) {
    // Lines come from archives only.
    m_end = true;
  } else {
    for (;;) {
      char c;
      if (m_archive->Serialize(&c, 1) != 1) {
        m_end = true;
        break;
      }
      if (c == '\r' || c == '\n') {
        if (stored > 0) break;
        continue;  // empty lines never come back
      }
      if (stored < size - 1) buffer[stored++] = c;
    }
  }
  if (size > 0) buffer[stored] = 0;
  if (outLength) *outLength = stored;
  return stored > 0;
}

std::string EvLexical::ReadLine() {
  char buffer[2048];
  if (!ReadLine(buffer, int(sizeof buffer), nullptr)) return std::string();
  return buffer;
}

}  // namespace ev_base

// ---- option lists ---------------------------------------------------------------------------

EvCommandLine::EvCommandLine() {}

EvCommandLine::EvCommandLine(const char* text) { Parse(text); }

EvCommandLine::~EvCommandLine() { Clear(); }

void EvCommandLine::Clear() {
  EvFree(m_text);
  EvFree(m_pairs);
  m_text = nullptr;
  m_pairs = nullptr;
  m_count = 0;
  m_pos = 0;
  m_error = false;
  m_noValue = false;
}

bool EvCommandLine::Parse(const char* text) {
  Clear();
  if (!text) return false;
  size_t length = strlen(text);
  m_text = static_cast<char*>(EvMalloc(length + 2));
  if (!m_text) return false;
  memcpy(m_text, text, length);
  m_text[length] = m_text[length + 1] = 0;

  // First pass counts, the second stores and cuts the copy in place.
  m_pos = 0;
  while (ReadItem(false)) {
  }
  int items = m_count;
  bool error = m_error;
  if (items > 0) {
    m_pairs = static_cast<const char**>(EvMalloc(sizeof(const char*) * 2 * size_t(items)));
    if (!m_pairs) {
      Clear();
      return false;
    }
  }
  m_count = 0;
  m_pos = 0;
  m_error = false;
  while (m_count < items && ReadItem(true)) {
  }
  m_error = error;
  return !m_error;
}

// Reads one item at m_pos; false when parsing ends (end of text or an error).
bool EvCommandLine::ReadItem(bool store) {
  char* t = m_text;
  const char* empty = "";
  int p = m_pos;
  while (EvIsBlank(t[p])) p++;
  if (!t[p]) {
    m_pos = p;
    return false;
  }
  // Name.
  int nameStart = p;
  while (EvIsIdentChar(static_cast<unsigned char>(t[p]))) p++;
  int nameEnd = p;
  if (nameEnd == nameStart) {
    m_error = true;
    m_pos = p;
    return false;
  }
  while (EvIsBlank(t[p])) p++;
  const char* value = empty;
  bool more = true;
  m_noValue = false;
  if (!t[p] || t[p] == ';') {
    m_noValue = true;
    if (t[p] == ';') {
      p++;
      while (EvIsBlank(t[p])) p++;
    }
  } else if (t[p] == '=') {
    p++;
    while (EvIsBlank(t[p])) p++;
    if (t[p] == '"') {
      // Quoted: "" inside stands for one quote.
      int src = p + 1;
      int dst = src;
      bool closed = false;
      while (t[src]) {
        if (t[src] == '"') {
          if (t[src + 1] == '"') {
            if (store) t[dst] = '"';
            dst++;
            src += 2;
            continue;
          }
          closed = true;
          break;
        }
        if (store) t[dst] = t[src];
        dst++;
        src++;
      }
      if (!closed) {
        m_error = true;
        more = false;
        p = src;
      } else {
        int valueStart = p + 1;
        p = src + 1;
        while (EvIsBlank(t[p])) p++;
        if (t[p] == ';') {
          p++;
          while (EvIsBlank(t[p])) p++;
        } else if (t[p]) {
          m_error = true;
          more = false;
        }
        if (!m_error) {
          if (store) t[dst] = 0;
          value = t + valueStart;
        }
      }
    } else {
      int valueStart = p;
      while (t[p] && t[p] != ';') p++;
      int valueEnd = p;
      while (valueEnd > valueStart && EvIsBlank(t[valueEnd - 1])) valueEnd--;
      if (t[p] == ';') {
        p++;
        while (EvIsBlank(t[p])) p++;
      }
      if (store) t[valueEnd] = 0;
      value = t + valueStart;
    }
  } else {
    m_error = true;
    m_pos = p;
    return false;
  }
  if (store) {
    t[nameEnd] = 0;
    m_pairs[2 * m_count] = t + nameStart;
    m_pairs[2 * m_count + 1] = value;
  }
  m_count++;
  m_pos = p;
  return more;
}

bool EvCommandLine::GetOption(const char* name, const char** value) const {
  if (!name) return false;
  for (int i = 0; i < m_count; i++) {
    if (EvStr::CompareNoCase(m_pairs[2 * i], name) == 0) {
      if (value) *value = m_pairs[2 * i + 1];
      return true;
    }
  }
  return false;
}

bool EvCommandLine::GetPair(int index, const char** name, const char** value) const {
  if (index < 0 || index >= m_count) return false;
  if (name) *name = m_pairs[2 * index];
  if (value) *value = m_pairs[2 * index + 1];
  return true;
}

// ---- console command tokens ------------------------------------------------------------------

namespace {

const char* Rebase(const char* p, const char* from, const char* to) {
  if (p >= from && p < from + EvCommandTokenRecord::TEXT_SIZE) return to + (p - from);
  return p;
}

}  // namespace

EvCommandTokenRecord::EvCommandTokenRecord(const EvCommandTokenRecord& other) { *this = other; }

EvCommandTokenRecord& EvCommandTokenRecord::operator=(const EvCommandTokenRecord& other) {
  if (this == &other) return *this;
  count = other.count;
  memcpy(text, other.text, sizeof text);
  name = other.name ? Rebase(other.name, other.text, text) : nullptr;
  for (int i = 0; i < MAX_ARGS; i++)
    args[i] = other.args[i] ? Rebase(other.args[i], other.text, text) : nullptr;
  return *this;
}

const char* EvCommandTokens(EvCommandTokenRecord* record, const char* text) {
  record->count = 0;
  record->name = nullptr;
  for (const char*& a : record->args) a = nullptr;
  if (!text) {
    record->text[0] = 0;
    return nullptr;
  }
  EvStr::Copynz(record->text, text, EvCommandTokenRecord::TEXT_SIZE);
  char* base = record->text;
  char* p = base;
  auto wordEnd = [](char c) { return c == 0 || c == ';' || EvIsBlank(static_cast<unsigned char>(c)); };

  while (EvIsBlank(static_cast<unsigned char>(*p))) p++;
  record->name = p;
  while (!wordEnd(*p)) p++;
  bool hasName = p != record->name;

  int count = 0;
  while (hasName && *p && *p != ';') {
    // A plain word stops on a blank, which becomes its terminator; a braced
    // word was ended at its closing brace and p is already past it.
    if (EvIsBlank(static_cast<unsigned char>(*p))) *p++ = 0;
    while (EvIsBlank(static_cast<unsigned char>(*p))) p++;
    if (!*p) break;
    if (count == EvCommandTokenRecord::MAX_ARGS - 1) {
      record->count = -2;
      return nullptr;
    }
    if (*p == '{') {
      char* close = p + 1;
      int depth = 1;
      for (; *close; close++) {
        if (*close == '{') depth++;
        if (*close == '}' && --depth == 0) break;
      }
      if (!*close) {
        record->count = -1;
        return nullptr;
      }
      record->args[count++] = p + 1;
      *close = 0;
      p = close + 1;  // the byte after the brace decides, as after any word
    } else {
      record->args[count++] = p;
      while (!wordEnd(*p)) p++;
    }
  }
  record->count = count;
  if (*p != ';') return nullptr;
  *p++ = 0;
  while (EvIsBlank(static_cast<unsigned char>(*p))) p++;
  if (!*p) return nullptr;
  // Hand back the caller's own text: the record is refilled by the next call.
  return text + (p - base);
}

void EvCommandTokensAppend(EvCommandTokenRecord* record, const char* word) {
  if (!word || record->count < 0 || record->count >= EvCommandTokenRecord::MAX_ARGS) return;
  char* end = record->text + EvCommandTokenRecord::TEXT_SIZE;
  char* at;
  if (record->count == 0) {
    at = record->text;
  } else {
    const char* last = record->args[record->count - 1];
    if (!last) return;
    at = const_cast<char*>(last) + strlen(last) + 1;
    if (at >= end) return;
  }
  EvStr::Copynz(at, word, int(end - at));
  record->args[record->count++] = at;
}
