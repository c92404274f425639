#include "base/core/ev_str.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_log.h"

namespace {

// The bounded functions report on the root category once the base has one.

inline bool IsSep(char c) { return c == '/' || c == '\\'; }

inline int Sign(int d) { return d > 0 ? 1 : (d < 0 ? -1 : 0); }

inline int FoldCase(int c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

inline int FoldPath(int c) {
  if (c >= 'A' && c <= 'Z') return c + ('a' - 'A');
  if (c == '\\') return '/';
  return c;
}

inline int UpperAscii(int c) { return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c; }

const char* const kUnitNames[8] = {"B", "KB", "MB", "GB", "B/s", "KB/s", "MB/s", "GB/s"};

const float kColorTable[16][4] = {
    {0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f},
    {1.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 1.0f, 1.0f},
    {1.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f},
    {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f},
    {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f},
    {0.0f, 0.0f, 0.0f, 1.0f}};

enum { FLOAT_TEXT_SIZE = 16384, FLOAT_TEXT_COUNT = 4 };
char g_floatText[FLOAT_TEXT_COUNT][FLOAT_TEXT_SIZE];
int g_floatTextIndex = 0;

}  // namespace

// ---- construction and memory ----------------------------------------------

EvStr::EvStr() : len(0), data(baseBuffer), alloced(INLINE_SIZE) { baseBuffer[0] = 0; }

EvStr::EvStr(const char* text) : EvStr() {
  if (!text) return;
  int l = int(strlen(text));
  EnsureAlloced(l + 1, false);
  memcpy(data, text, size_t(l) + 1);
  len = l;
}

EvStr::EvStr(const EvStr& other) : EvStr() {
  EnsureAlloced(other.len + 1, false);
  memcpy(data, other.data, size_t(other.len) + 1);
  len = other.len;
}

EvStr::~EvStr() { FreeData(); }

void EvStr::FreeData() {
  if (data && data != baseBuffer) delete[] data;
  data = baseBuffer;
}

void EvStr::Reserve(int amount, bool keep) {
  EV_ASSERT(amount > 0);
  if (amount <= alloced) return;
  int newsize = amount;
  int mod = amount % GRANULARITY;
  if (mod) newsize = amount + GRANULARITY - mod;
  char* block = new char[newsize];
  if (keep) {
    memcpy(block, data, size_t(len) + 1);
  } else {
    // The text is gone: the length must say so, or indexing reads garbage.
    block[0] = 0;
    len = 0;
  }
  FreeData();
  data = block;
  alloced = newsize;
}

void EvStr::ReleaseBuffer() {
  FreeData();
  alloced = INLINE_SIZE;
  len = 0;
  baseBuffer[0] = 0;
}

void EvStr::Clear() {
  if (alloced <= 0) Reserve(GRANULARITY, false);
  len = 0;
  data[0] = 0;
}

EvStr& EvStr::operator=(const EvStr& other) {
  if (this == &other) return *this;
  EnsureAlloced(other.len + 1, false);
  memcpy(data, other.data, size_t(other.len) + 1);
  len = other.len;
  return *this;
}

EvStr& EvStr::operator=(const char* text) {
  if (!text) {
    Clear();
    return *this;
  }
  if (text == data) return *this;  // already our text
  if (text > data && text < data + len) {
    // A suffix of our own text: shift it forward in place.
    EV_ASSERT(strlen( text ) < (unsigned)len);
    int l = int(strlen(text));
    memmove(data, text, size_t(l) + 1);
    len = l;
    return *this;
  }
  // Text past our terminator but inside our block never needs a new block,
  // and it may overlap what we copy.
  int l = int(strlen(text));
  EnsureAlloced(l + 1, false);
  memmove(data, text, size_t(l) + 1);
  len = l;
  return *this;
}

void EvStr::Truncate(int n) {
  EV_ASSERT(n >= 0);
  if (n < len) {
    data[n] = 0;
    len = n;
  }
}

// ---- appending ---------------------------------------------------------------

void EvStr::Append(char c) {
  EnsureAlloced(len + 2);
  data[len++] = c;
  data[len] = 0;
}

void EvStr::Append(const EvStr& text) {
  int l = text.len;
  EnsureAlloced(len + l + 1);
  // text may be this string: its data is valid again after the reserve.
  memmove(data + len, text.data, size_t(l));
  len += l;
  data[len] = 0;
}

void EvStr::Append(const char* text) {
  if (!text) return;
  int l = int(strlen(text));
  Append(text, l);
}

void EvStr::Append(const char* text, int l) {
  if (!text || l <= 0) return;
  // The source may lie inside our own block, which the reserve can free.
  bool inside = text >= data && text < data + alloced;
  ptrdiff_t offset = text - data;
  EnsureAlloced(len + l + 1);
  if (inside) text = data + offset;
  int i = 0;
  for (; i < l && text[i]; i++) data[len + i] = text[i];
  // The length grows by l whatever the source held; never leave garbage there.
  for (; i < l; i++) data[len + i] = 0;
  len += l;
  data[len] = 0;
}

EvStr& EvStr::operator+=(char c) {
  Append(c);
  return *this;
}

EvStr& EvStr::operator+=(const char* text) {
  Append(text);
  return *this;
}

EvStr& EvStr::operator+=(const EvStr& text) {
  Append(text);
  return *this;
}

EvStr operator+(const char* a, const EvStr& b) {
  EvStr result(a);
  result.Append(b);
  return result;
}

EvStr operator+(const EvStr& a, const char* b) {
  EvStr result(a);
  result.Append(b);
  return result;
}

// ---- comparison -------------------------------------------------------------

int EvStr::Compare(const char* a, const char* b) {
  int c1, c2;
  do {
    c1 = static_cast<signed char>(*a++);
    c2 = static_cast<signed char>(*b++);
    if (c1 != c2) return Sign(c1 - c2);
  } while (c1);
  return 0;
}

int EvStr::Comparen(const char* a, const char* b, int n) {
  EV_ASSERT(n >= 0);
  int c1, c2;
  do {
    if (!n--) return 0;
    c1 = static_cast<signed char>(*a++);
    c2 = static_cast<signed char>(*b++);
    if (c1 != c2) return Sign(c1 - c2);
  } while (c1);
  return 0;
}

int EvStr::CompareNoCase(const char* a, const char* b) {
  int c1, c2;
  do {
    c1 = FoldCase(static_cast<signed char>(*a++));
    c2 = FoldCase(static_cast<signed char>(*b++));
    if (c1 != c2) return Sign(c1 - c2);
  } while (c1);
  return 0;
}

int EvStr::ComparenNoCase(const char* a, const char* b, int n) {
  EV_ASSERT(n >= 0);
  int c1, c2;
  do {
    if (!n--) return 0;
    c1 = FoldCase(static_cast<signed char>(*a++));
    c2 = FoldCase(static_cast<signed char>(*b++));
    if (c1 != c2) return Sign(c1 - c2);
  } while (c1);
  return 0;
}

int EvStr::CompareNoCaseNoColor(const char* a, const char* b) {
  int c1, c2;
  do {
    while (IsColor(a)) a += 2;
    while (IsColor(b)) b += 2;
    c1 = FoldCase(static_cast<signed char>(*a++));
    c2 = FoldCase(static_cast<signed char>(*b++));
    if (c1 != c2) return Sign(c1 - c2);
  } while (c1);
  return 0;
}

namespace {

// At the first difference, a folder (a separator still ahead) sorts before a
// name that ends there.
int PathOrder(const char* a, const char* b, int d) {
  while (*a && !IsSep(*a)) a++;
  while (*b && !IsSep(*b)) b++;
  bool sepA = *a != 0;
  bool sepB = *b != 0;
  if (sepA && !sepB) return -1;
  if (!sepA && sepB) return 1;
  return Sign(d);
}

int ComparePathsN(const char* a, const char* b, int n) {
  for (;;) {
    if (n >= 0 && !n--) return 0;
    int c1 = FoldPath(static_cast<signed char>(*a));
    int c2 = FoldPath(static_cast<signed char>(*b));
    if (c1 != c2) return PathOrder(a, b, c1 - c2);
    if (!c1) return 0;
    a++;
    b++;
  }
}

}  // namespace

int EvStr::ComparePaths(const char* a, const char* b) { return ComparePathsN(a, b, -1); }

int EvStr::ComparenPaths(const char* a, const char* b, int n) {
  EV_ASSERT(n >= 0);
  return ComparePathsN(a, b, n);
}

int EvStr::Cmp(const char* text) const {
  EV_ASSERT(text);
  return Compare(data, text);
}

int EvStr::Cmpn(const char* text, int n) const {
  EV_ASSERT(text);
  return Comparen(data, text, n);
}

int EvStr::CmpNoCase(const char* text) const {
  EV_ASSERT(text);
  return CompareNoCase(data, text);
}

int EvStr::CmpnNoCase(const char* text, int n) const {
  EV_ASSERT(text);
  return ComparenNoCase(data, text, n);
}

int EvStr::CmpPaths(const char* text) const {
  EV_ASSERT(text);
  return ComparePaths(data, text);
}

int EvStr::CmpnPaths(const char* text, int n) const {
  EV_ASSERT(text);
  return ComparenPaths(data, text, n);
}

// ---- classification ----------------------------------------------------------

bool EvStr::CharIsLower(int c) {
  int u = c & 0xFF;
  return (u >= 'a' && u <= 'z') || u >= 224;
}

bool EvStr::CharIsUpper(int c) {
  int u = c & 0xFF;
  return (u >= 'A' && u <= 'Z') || (u >= 192 && u <= 223);
}

bool EvStr::IsNumeric(const char* s) {
  if (*s == '-') s++;
  bool dot = false;
  for (; *s; s++) {
    if (*s == '.') {
      if (dot) return false;
      dot = true;
    } else if (*s < '0' || *s > '9') {
      return false;
    }
  }
  return true;
}

bool EvStr::HasLower(const char* s) {
  if (!s) return false;
  for (; *s; s++)
    if (*s >= 'a' && *s <= 'z') return true;
  return false;
}

bool EvStr::HasUpper(const char* s) {
  if (!s) return false;
  for (; *s; s++)
    if (*s >= 'A' && *s <= 'Z') return true;
  return false;
}

int EvStr::LengthWithoutColors(const char* s) {
  if (!s) return 0;
  int n = 0;
  while (*s) {
    if (IsColor(s)) {
      s += 2;
      continue;
    }
    s++;
    n++;
  }
  return n;
}

char* EvStr::RemoveColors(char* s) {
  char* d = s;
  const char* p = s;
  while (*p) {
    if (IsColor(p)) {
      p += 2;
      continue;
    }
    *d++ = *p++;
  }
  *d = 0;
  return s;
}

const float* EvStr::ColorForIndex(int i) { return kColorTable[i & 15]; }

// ---- search -------------------------------------------------------------------

int EvStr::FindChar(const char* s, char c, int start, int end) {
  int l = int(strlen(s));
  if (end == -1 || end > l) end = (end == -1) ? l - 1 : l;
  if (start < 0) start = 0;
  for (int i = start; i <= end; i++)
    if (s[i] == c) return i;
  return -1;
}

int EvStr::FindText(const char* s, const char* text, bool caseSensitive, int start, int end) {
  int l = int(strlen(s));
  // Never look past the terminator, whatever end says.
  if (end == -1 || end > l) end = l;
  if (start < 0) start = 0;
  int n = int(strlen(text));
  for (int i = start; i <= end - n; i++) {
    int r = caseSensitive ? Comparen(s + i, text, n) : ComparenNoCase(s + i, text, n);
    if (r == 0) return i;
  }
  return -1;
}

int EvStr::Find(char c, int start, int end) const {
  if (end == -1) end = len - 1;
  return FindChar(data, c, start, end);
}

int EvStr::Find(const char* text, bool caseSensitive, int start, int end) const {
  if (end == -1) end = len;
  return FindText(data, text, caseSensitive, start, end);
}

int EvStr::Last(char c) const {
  for (int i = len - 1; i >= 0; i--)
    if (data[i] == c) return i;
  return -1;
}

// ---- trimming -------------------------------------------------------------------

void EvStr::TrimLeading(char c) {
  int i = 0;
  while (i < len && data[i] == c) i++;
  if (i) {
    memmove(data, data + i, size_t(len - i) + 1);
    len -= i;
  }
}

void EvStr::TrimTrailing(char c) {
  while (len > 0 && data[len - 1] == c) data[--len] = 0;
}

void EvStr::TrimTrailingBlanks() {
  while (len > 0 && static_cast<unsigned char>(data[len - 1]) <= 32) data[--len] = 0;
}

bool EvStr::TrimLeadingOnce(const char* text) {
  int l = int(strlen(text));
  if (l > 0 && l <= len && memcmp(data, text, size_t(l)) == 0) {
    memmove(data, data + l, size_t(len - l) + 1);
    len -= l;
    return true;
  }
  return false;
}

void EvStr::TrimLeading(const char* text) {
  while (TrimLeadingOnce(text)) {
  }
}

bool EvStr::TrimTrailingOnce(const char* text) {
  int l = int(strlen(text));
  if (l > 0 && l <= len && memcmp(data + len - l, text, size_t(l)) == 0) {
    len -= l;
    data[len] = 0;
    return true;
  }
  return false;
}

void EvStr::TrimTrailing(const char* text) {
  while (TrimTrailingOnce(text)) {
  }
}

void EvStr::RemoveQuotes() {
  if (len == 0 || data[0] != '"') return;
  if (len > 1 && data[len - 1] == '"') data[--len] = 0;
  memmove(data, data + 1, size_t(len));
  len--;
}

// ---- paths and file names ------------------------------------------------------------

EvStr& EvStr::ToSlashes() {
  for (int i = 0; i < len; i++)
    if (data[i] == '\\') data[i] = '/';
  return *this;
}

EvStr& EvStr::RemoveExtension() {
  int i = Last('.');
  if (i >= 0) Truncate(i);
  return *this;
}

EvStr& EvStr::RemoveAllExtensions() {
  int i = Find('.');
  if (i >= 0) Truncate(i);
  return *this;
}

EvStr& EvStr::RemoveFileName() {
  int pos = len - 1;
  while (pos > 0 && !IsSep(data[pos])) pos--;
  if (pos < 0) pos = 0;
  Truncate(pos);
  return *this;
}

EvStr& EvStr::RemoveDirectory() {
  int pos = len - 1;
  while (pos >= 0 && !IsSep(data[pos])) pos--;
  if (pos >= 0) *this = EvStr(data + pos + 1);
  return *this;
}

EvStr& EvStr::ReplaceExtension(const char* ext) {
  RemoveExtension();
  if (ext[0] != '.') Append('.');
  Append(ext);
  return *this;
}

EvStr& EvStr::AddExtensionIfNone(const char* ext) {
  if (Find('.') >= 0) return *this;
  if (ext[0] != '.') Append('.');
  Append(ext);
  return *this;
}

EvStr& EvStr::JoinPath(const char* text) {
  if (!text || !text[0]) return *this;
  if (len > 0 && data[len - 1] != '/') Append('/');
  if (text[0] == '/') text++;
  EvStr copy(text);  // text may be our own
  for (int i = 0; i < copy.len; i++)
    Append(copy.data[i] == '\\' ? '/' : copy.data[i]);
  return *this;
}

EvStr& EvStr::PrependDirectory(const char* base) {
  if (len > 0 && IsSep(data[0])) return *this;
  EvStr joined(base);
  joined.Append(*this);
  *this = joined;
  return *this;
}

void EvStr::GetDirectoryPart(EvStr& out) const {
  int pos = len - 1;
  while (pos >= 0 && !IsSep(data[pos])) pos--;
  out.Clear();
  if (pos >= 0) out.Append(data, pos + 1);
}

void EvStr::GetFileNamePart(EvStr& out) const {
  int pos = len - 2;
  while (pos >= 0 && !IsSep(data[pos])) pos--;
  int start = pos + 1;
  if (start < 0) start = 0;
  out = EvStr(data + start);
}

void EvStr::GetBaseName(EvStr& out) const {
  int pos = len - 2;
  while (pos >= 0 && !IsSep(data[pos])) pos--;
  int start = pos + 1;
  if (start < 0) start = 0;
  int end = start;
  while (end < len && data[end] != '.') end++;
  out.Clear();
  out.Append(data + start, end - start);
}

void EvStr::GetExtensionPart(EvStr& out) const {
  int pos = len - 2;
  while (pos >= 0 && data[pos] != '.') pos--;
  out.Clear();
  if (pos >= 0) out = EvStr(data + pos + 1);
}

void EvStr::MakeLowerKey(const char* text, EvStr& out) {
  out.Clear();
  for (; *text && *text != '.'; text++) out.Append(char(FoldPath(static_cast<signed char>(*text))));
}

int EvStr::PathHash(const char* text) {
  uint32_t hash = 0;
  int multiplier = 119;
  for (; *text && *text != '.'; text++) {
    int c = FoldPath(static_cast<signed char>(*text));
    hash += uint32_t(int32_t(static_cast<signed char>(c)) * multiplier);
    multiplier++;
  }
  return int(hash & 1023u);
}

// ---- substrings and replace ------------------------------------------------------------

const char* EvStr::Mid(int start, int count, EvStr& out) const {
  out.Clear();
  if (len == 0 || count <= 0 || start < 0 || start >= len) return nullptr;
  if (count > len - start) count = len - start;
  out.Append(data + start, count);
  return out.c_str();
}

EvStr EvStr::Mid(int start, int count) const {
  EvStr out;
  Mid(start, count, out);
  return out;
}

const char* EvStr::Right(int count, EvStr& out) const {
  if (count >= len) {
    out = *this;
    return out.c_str();
  }
  return Mid(len - count, count, out);
}

EvStr EvStr::Right(int count) const {
  EvStr out;
  Right(count, out);
  return out;
}

void EvStr::Replace(const char* oldText, const char* newText) {
  int oldLen = int(strlen(oldText));
  if (oldLen == 0) return;  // nothing sensible to replace
  if (Find(oldText) < 0) return;
  EvStr result;
  int i = 0;
  while (i < len) {
    if (Comparen(data + i, oldText, oldLen) == 0) {
      result.Append(newText);
      i += oldLen;
    } else {
      result.Append(data[i++]);
    }
  }
  *this = result;
}

// ---- formatting ---------------------------------------------------------------------

int EvStr::FormatV(EvStr& out, const char* format, va_list args) {
  char scratch[FORMAT_SCRATCH];
  int n = vsnprintf(scratch, FORMAT_SCRATCH - 1, format, args);
  if (n < 0) {
    out.Clear();
    return -1;
  }
  scratch[FORMAT_SCRATCH - 1] = 0;
  out = scratch;
  return n > FORMAT_SCRATCH - 2 ? -1 : n;
}

int EvStr::Format(EvStr& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = FormatV(out, format, args);
  va_end(args);
  return n;
}

int EvStr::FormatBoundedV(char* dest, int size, const char* format, va_list args) {
  if (!dest || size < 1) return -1;
  int n = vsnprintf(dest, size_t(size), format, args);
  dest[size - 1] = 0;
  if (n < 0 || n >= size) return -1;
  return n;
}

int EvStr::FormatBounded(char* dest, int size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = FormatBoundedV(dest, size, format, args);
  va_end(args);
  return n;
}

int EvStr::FormatByteSizeIn(const char* format, int64_t value, int power, bool rate) {
  int p = power < 0 ? 0 : (power > 3 ? 3 : power);
  float scaled = float(double(value) / double(int64_t(1) << (10 * p)));
  Format(*this, format, double(scaled));
  Append(' ');
  Append(kUnitNames[p + (rate ? 4 : 0)]);
  return power;
}

int EvStr::FormatByteSize(const char* format, int64_t value, bool rate) {
  int p = 0;
  if (value > 1024) p = 1;
  if (value > 1048576) p = 2;
  if (value > 1073741824) p = 3;
  return FormatByteSizeIn(format, value, p, rate);
}

void EvStr::ExpandDateTokens(EvStr& out, const char* pattern) {
  out = pattern;
  EvLocalTime t;
  t.Update();
  char text[32];
  int y = t.m_year - 2000;
  snprintf(text, sizeof text, "%02d", y);
  out.Replace("[Y]", text);
  snprintf(text, sizeof text, "%02d%02d", y, t.m_month);
  out.Replace("[M]", text);
  snprintf(text, sizeof text, "%02d%02d%02d", y, t.m_month, t.m_day);
  out.Replace("[D]", text);
  snprintf(text, sizeof text, "%02d", t.m_month);
  out.Replace("[m]", text);
  snprintf(text, sizeof text, "%02d", t.m_day);
  out.Replace("[d]", text);
  snprintf(text, sizeof text, "%02d%02d%02d", t.m_hour, t.m_minute, t.m_second);
  out.Replace("[T]", text);
}

const char* EvStr::FloatsToText(const float* values, int count, int precision) {
  char* out = g_floatText[g_floatTextIndex];
  g_floatTextIndex = (g_floatTextIndex + 1) % FLOAT_TEXT_COUNT;
  out[0] = 0;
  size_t used = 0;
  for (int i = 0; i < count; i++) {
    char one[400];
    int n = snprintf(one, sizeof one, i == 0 ? "%.*f" : " %.*f", precision, double(values[i]));
    if (n < 0) break;
    if (n >= int(sizeof one)) n = int(sizeof one) - 1;
    if (precision > 0 && memchr(one, '.', size_t(n))) {
      while (n > 0 && one[n - 1] == '0') n--;
      if (n > 0 && one[n - 1] == '.') n--;
      one[n] = 0;
    }
    // A full buffer ends the text rather than overrunning it.
    if (used + size_t(n) >= size_t(FLOAT_TEXT_SIZE)) break;
    memcpy(out + used, one, size_t(n) + 1);
    used += size_t(n);
  }
  return out;
}

// ---- wildcard match ------------------------------------------------------------------

bool EvStr::Match(const char* pattern, const char* name, bool caseSensitive) {
  auto same = [caseSensitive](char a, char b) {
    if (caseSensitive) return a == b;
    return FoldCase(static_cast<signed char>(a)) == FoldCase(static_cast<signed char>(b));
  };
  while (*pattern) {
    switch (*pattern) {
      case '*': {
        pattern++;
        std::string run;
        while (*pattern && *pattern != '*' && *pattern != '?') {
          if (*pattern == '[') {
            if (pattern[1] != '[') break;
            run += '[';
            pattern += 2;
            continue;
          }
          run += *pattern++;
        }
        if (run.empty()) break;
        int at = FindText(name, run.c_str(), caseSensitive);
        if (at < 0) return false;
        name += at + int(run.size());
        break;
      }
      case '?':
        // At the end of the name the terminator is what it consumes.
        if (*name) name++;
        pattern++;
        break;
      case '[': {
        if (pattern[1] == '[') {
          if (*name != '[') return false;
          name++;
          pattern += 2;
          break;
        }
        if (pattern[1] == 0) return false;
        pattern++;
        int nc = static_cast<unsigned char>(*name);
        if (!caseSensitive) nc = UpperAscii(nc);
        bool found = false;
        while (*pattern) {
          int lo;
          if (*pattern == ']') {
            if (pattern[1] != ']') break;  // closes the set
            lo = ']';
            pattern += 2;
          } else {
            lo = static_cast<unsigned char>(*pattern++);
          }
          // A '-' before the end, or before a lone ']', is a plain member.
          bool range = pattern[0] == '-' && pattern[1] != 0 &&
                       !(pattern[1] == ']' && pattern[2] != ']');
          int hi = lo;
          if (range) {
            pattern++;
            if (*pattern == ']') {
              hi = ']';
              pattern += 2;
            } else {
              hi = static_cast<unsigned char>(*pattern++);
            }
          }
          if (!caseSensitive) {
            lo = UpperAscii(lo);
            hi = UpperAscii(hi);
          }
          if (nc != 0 && nc >= lo && nc <= hi) found = true;
        }
        if (*pattern == ']') pattern++;
        if (!found) return false;
        name++;
        break;
      }
      default:
        if (!same(*pattern, *name)) return false;
        pattern++;
        name++;
        break;
    }
  }
  return true;
}

// ---- bounded functions for fixed buffers ------------------------------------------------

void EvStr::Copynz(char* dest, const char* src, int destSize) {
  if (!src) {
    if (ev_base::EvLog* log = GetRootLog()) log->Warn("EvStr::Copynz: NULL src");
    return;
  }
  if (destSize < 1) {
    if (ev_base::EvLog* log = GetRootLog()) log->Warn("EvStr::Copynz: destsize < 1");
    return;
  }
  size_t n = strnlen(src, size_t(destSize - 1));
  memmove(dest, src, n);
  dest[n] = 0;
  dest[destSize - 1] = 0;
}

void EvStr::Append(char* dest, int size, const char* src) {
  int l = size > 0 ? int(strnlen(dest, size_t(size))) : 0;
  if (l >= size) {
    if (ev_base::EvLog* log = GetRootLog()) log->Error("EvStr::Append: already overflowed");
  }
  Copynz(dest + l, src, size - l);
}

int EvStr::snPrintf(char* dest, int size, const char* format, ...) {
  char scratch[FORMAT_SCRATCH];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(scratch, FORMAT_SCRATCH, format, args);
  va_end(args);
  if (n < 0 || n >= FORMAT_SCRATCH) {
    if (ev_base::EvLog* log = GetRootLog()) log->Error("EvStr::snPrintf: overflowed buffer");
    if (dest && size >= 1) dest[0] = 0;
    return -1;
  }
  if (n >= size) {
    if (ev_base::EvLog* log = GetRootLog()) log->Warn("EvStr::snPrintf: overflow of %i in %i\n", n, size);
    Copynz(dest, scratch, size);
    return size;
  }
  Copynz(dest, scratch, size);
  return n;
}

void EvStr::InitStrings() {}

void EvStr::ShutdownStrings() {}
