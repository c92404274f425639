// Code pages: GBK (936), CP950, UTF-8 and 1252 to UTF-16 and back.
//
// The double-byte pages are read once from iconv into two tables (bytes to
// UTF-16 and back); conversions then run over the tables, which lets us give
// the Windows answers for bad input instead of iconv's:
// - a byte that starts no character, a lead byte followed by a byte that can
//   never be a trail byte, or a lead byte at the end of the input becomes the
//   default character U+003F ('?'); the following byte is read again on its
//   own, so a bad lead byte never swallows an ASCII character after it;
// - a lead byte with a trail byte from the trail range whose pair is
//   unassigned becomes one U+003F for both bytes;
// - with MB_ERR_INVALID_CHARS any of these fails with
//   ERROR_NO_UNICODE_TRANSLATION.
#include <iconv.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "internal.h"

namespace {

const char16_t kDefaultWide = u'?';

struct DbcsTable {
  bool lead[256];
  // Single bytes; 0 marks a byte with no character (NUL itself maps to 0 and
  // is handled apart).
  char16_t single[256];
  // (lead << 8 | trail) to UTF-16; 0 when unassigned.
  char16_t pair[65536];
  // UTF-16 to bytes: below 0x100 a single byte, else lead << 8 | trail; 0
  // when the page lacks the character.
  uint16_t encode[65536];
};

bool IsTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

// One character of the given bytes through iconv, or 0.
char16_t DecodeOne(iconv_t cd, const unsigned char* bytes, size_t length) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char in[2] = {static_cast<char>(bytes[0]), length > 1 ? static_cast<char>(bytes[1]) : '\0'};
  char out[8];
  char* inp = in;
  char* outp = out;
  size_t inLeft = length, outLeft = sizeof out;
  if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
    return 0;
  if (sizeof out - outLeft != 2) return 0;   // nothing, or beyond the 16-bit plane
  return static_cast<char16_t>(static_cast<unsigned char>(out[0]) |
                               static_cast<unsigned char>(out[1]) << 8);
}

std::unique_ptr<DbcsTable> BuildTable(const char* iconvName, bool doubleByte) {
  iconv_t cd = iconv_open("UTF-16LE", iconvName);
  if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
  auto t = std::make_unique<DbcsTable>();
  memset(t.get(), 0, sizeof *t);
  for (unsigned b = 0; b < 0x80; ++b) t->single[b] = static_cast<char16_t>(b);
  for (unsigned b = 0x80; b < 0x100; ++b) {
    t->lead[b] = doubleByte && b >= 0x81 && b <= 0xFE;
    if (t->lead[b]) continue;
    unsigned char byte = static_cast<unsigned char>(b);
    char16_t c = DecodeOne(cd, &byte, 1);
    // Windows gives the unassigned bytes of 1252 their own code points.
    if (!c && !doubleByte) c = static_cast<char16_t>(b);
    t->single[b] = c;
  }
  if (doubleByte) {
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
      for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
        if (!IsTrailByte(static_cast<unsigned char>(trail))) continue;
        unsigned char pair[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
        t->pair[lead << 8 | trail] = DecodeOne(cd, pair, 2);
      }
  }
  iconv_close(cd);
  // Reverse tables, the first (lowest) byte sequence winning.
  for (unsigned b = 1; b < 0x100; ++b)
    if (t->single[b] && !t->encode[t->single[b]]) t->encode[t->single[b]] = static_cast<uint16_t>(b);
  if (doubleByte)
    for (unsigned code = 0x8140; code < 0x10000; ++code)
      if (t->pair[code] && !t->encode[t->pair[code]]) t->encode[t->pair[code]] = static_cast<uint16_t>(code);
  return t;
}

// Built on first use and never freed: text is converted until the very end
// of the process, static destructors included.
const DbcsTable* TableFor(UINT codePage) {
  static std::once_flag once936, once950, once1252;
  static const DbcsTable *t936, *t950, *t1252;
  switch (codePage) {
    case 936:
      std::call_once(once936, [] { t936 = BuildTable("GBK", true).release(); });
      return t936;
    case 950:
      std::call_once(once950, [] { t950 = BuildTable("CP950", true).release(); });
      return t950;
    case 1252:
      std::call_once(once1252, [] { t1252 = BuildTable("CP1252", false).release(); });
      return t1252;
    default:
      return nullptr;
  }
}

UINT ResolveCodePage(UINT codePage) {
  // The ANSI and OEM pages of a Chinese (PRC) system are both 936.
  return codePage == CP_ACP || codePage == CP_OEMCP ? 936u : codePage;
}

// Output that counts always and writes while there is room; when a
// character does not fit whole, nothing more is written.
template <typename T>
struct Sink {
  T* dst;
  size_t capacity;   // 0: size query, nothing written
  size_t count = 0;
  bool overflow = false;

  void Put(const T* units, size_t n) {
    if (capacity) {
      if (overflow || count + n > capacity) {
        overflow = true;
      } else {
        for (size_t i = 0; i < n; ++i) dst[count + i] = units[i];
      }
    }
    count += n;
  }
  void Put(T unit) { Put(&unit, 1); }
};

// One code point as UTF-8 (1-4 bytes) into out; returns the length.
size_t EncodeUtf8(uint32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | cp >> 6);
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | cp >> 12);
    out[1] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | cp >> 18);
  out[1] = static_cast<char>(0x80 | (cp >> 12 & 0x3F));
  out[2] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// Decodes one UTF-8 character at s (n bytes left). Returns the bytes used;
// cp is -1 for an invalid sequence (then the bytes used are its maximal
// invalid prefix, at least 1).
size_t DecodeUtf8(const unsigned char* s, size_t n, int32_t* cp) {
  unsigned char c = s[0];
  if (c < 0x80) {
    *cp = c;
    return 1;
  }
  size_t need;
  uint32_t value;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
    value = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    value = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;   // no encoded surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    value = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    *cp = -1;
    return 1;
  }
  size_t i = 1;
  for (; i <= need; ++i) {
    if (i >= n) break;
    unsigned char b = s[i];
    unsigned char l = i == 1 ? lo : 0x80, h = i == 1 ? hi : 0xBF;
    if (b < l || b > h) break;
    value = value << 6 | (b & 0x3F);
  }
  if (i <= need) {
    *cp = -1;
    return i;
  }
  *cp = static_cast<int32_t>(value);
  return need + 1;
}

}  // namespace

UINT GetACP() { return 936; }
UINT GetOEMCP() { return 936; }

BOOL IsDBCSLeadByteEx(UINT codePage, BYTE testChar) {
  switch (ResolveCodePage(codePage)) {
    case 936:
    case 949:
    case 950:
      return testChar >= 0x81 && testChar <= 0xFE ? TRUE : FALSE;
    case 932:
      return (testChar >= 0x81 && testChar <= 0x9F) || (testChar >= 0xE0 && testChar <= 0xFC) ? TRUE
                                                                                             : FALSE;
    default:
      return FALSE;
  }
}

BOOL IsDBCSLeadByte(BYTE testChar) { return IsDBCSLeadByteEx(CP_ACP, testChar); }

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcBytes, LPWSTR dst,
                        int dstChars) {
  codePage = ResolveCodePage(codePage);
  if (!src || srcBytes == 0 || srcBytes < -1 || dstChars < 0 || (dstChars > 0 && !dst) ||
      (dst && static_cast<const void*>(dst) == static_cast<const void*>(src))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const DbcsTable* table = nullptr;
  if (codePage != CP_UTF8) {
    table = TableFor(codePage);
    if (!table) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
  }
  size_t length = srcBytes == -1 ? strlen(src) + 1 : static_cast<size_t>(srcBytes);
  const unsigned char* s = reinterpret_cast<const unsigned char*>(src);
  const bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
  Sink<char16_t> out{dst, static_cast<size_t>(dstChars)};

  size_t i = 0;
  while (i < length) {
    unsigned char c = s[i];
    if (table) {
      if (!table->lead[c]) {
        char16_t u = table->single[c];
        if (!u && c) {
          if (strict) goto invalid;
          u = kDefaultWide;
        }
        out.Put(u);
        ++i;
        continue;
      }
      if (i + 1 >= length || !IsTrailByte(s[i + 1])) {
        // Truncated, or the next byte can never be a trail byte.
        if (strict) goto invalid;
        out.Put(kDefaultWide);
        ++i;
        continue;
      }
      char16_t u = table->pair[c << 8 | s[i + 1]];
      if (!u) {
        if (strict) goto invalid;
        u = kDefaultWide;
      }
      out.Put(u);
      i += 2;
    } else {
      int32_t cp;
      size_t used = DecodeUtf8(s + i, length - i, &cp);
      i += used;
      if (cp < 0) {
        if (strict) goto invalid;
        out.Put(u'\xFFFD');
      } else if (cp >= 0x10000) {
        char16_t pair[2] = {static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)),
                            static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF))};
        out.Put(pair, 2);
      } else {
        out.Put(static_cast<char16_t>(cp));
      }
    }
  }
  if (out.overflow) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  return static_cast<int>(out.count);

invalid:
  SetLastError(ERROR_NO_UNICODE_TRANSLATION);
  return 0;
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcChars, LPSTR dst,
                        int dstBytes, LPCSTR defaultChar, LPBOOL usedDefaultChar) {
  (void)flags;   // no best-fit mapping is done in any case
  codePage = ResolveCodePage(codePage);
  if (!src || srcChars == 0 || srcChars < -1 || dstBytes < 0 || (dstBytes > 0 && !dst) ||
      (dst && static_cast<const void*>(dst) == static_cast<const void*>(src))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const DbcsTable* table = nullptr;
  if (codePage == CP_UTF8) {
    // As on Windows: UTF-8 has no default character.
    if (defaultChar || usedDefaultChar) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
  } else {
    table = TableFor(codePage);
    if (!table) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
  }
  size_t length = 0;
  if (srcChars == -1) {
    while (src[length]) ++length;
    ++length;
  } else {
    length = static_cast<size_t>(srcChars);
  }

  // The default character: the caller's (one character of the page) or '?'.
  char fallback[2] = {'?', 0};
  size_t fallbackLength = 1;
  if (table && defaultChar && defaultChar[0]) {
    fallback[0] = defaultChar[0];
    if (table->lead[static_cast<unsigned char>(defaultChar[0])] && defaultChar[1]) {
      fallback[1] = defaultChar[1];
      fallbackLength = 2;
    }
  }
  bool usedDefault = false;
  Sink<char> out{dst, static_cast<size_t>(dstBytes)};

  for (size_t i = 0; i < length; ++i) {
    char16_t u = src[i];
    bool isHigh = u >= 0xD800 && u <= 0xDBFF;
    bool pairFollows = isHigh && i + 1 < length && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF;
    if (table) {
      uint16_t code = u ? table->encode[u] : 0;
      if (!u) {
        out.Put('\0');
      } else if (!code) {
        // A surrogate pair is one character and gets one default character.
        if (pairFollows) ++i;
        usedDefault = true;
        out.Put(fallback, fallbackLength);
      } else if (code < 0x100) {
        out.Put(static_cast<char>(code));
      } else {
        char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        out.Put(bytes, 2);
      }
    } else {
      uint32_t cp = u;
      if (pairFollows) {
        cp = 0x10000 + ((static_cast<uint32_t>(u) - 0xD800) << 10) + (src[i + 1] - 0xDC00);
        ++i;
      } else if (u >= 0xD800 && u <= 0xDFFF) {
        cp = 0xFFFD;   // a lone surrogate
      }
      char bytes[4];
      out.Put(bytes, EncodeUtf8(cp, bytes));
    }
  }
  if (usedDefaultChar) *usedDefaultChar = usedDefault ? TRUE : FALSE;
  if (out.overflow) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  return static_cast<int>(out.count);
}

namespace evplat {

std::string GbkToUtf8(const char* text, size_t length) {
  std::string out;
  out.reserve(length + length / 2);
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  // ASCII needs no table: it is fetched (and built, once a process) at the
  // first byte that does.
  const DbcsTable* table = nullptr;
  bool fetched = false;
  size_t i = 0;
  while (i < length) {
    unsigned char c = s[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    if (!fetched) {
      table = TableFor(936);
      fetched = true;
    }
    char16_t u = 0;
    size_t used = 1;
    if (table) {
      if (!table->lead[c])
        u = table->single[c];
      else if (i + 1 < length && IsTrailByte(s[i + 1])) {
        u = table->pair[c << 8 | s[i + 1]];
        used = 2;
      }
    }
    if (!u) {
      out += static_cast<char>(c);   // not GBK: kept as it is
      ++i;
      continue;
    }
    char bytes[4];
    out.append(bytes, EncodeUtf8(u, bytes));
    i += used;
  }
  return out;
}

std::string Utf8ToGbk(const char* text, size_t length) {
  std::string out;
  out.reserve(length);
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  // As above: the table only for the first character beyond ASCII.
  const DbcsTable* table = nullptr;
  bool fetched = false;
  size_t i = 0;
  while (i < length) {
    if (s[i] < 0x80) {
      out += static_cast<char>(s[i++]);
      continue;
    }
    int32_t cp;
    size_t used = DecodeUtf8(s + i, length - i, &cp);
    if (cp < 0) {
      out.append(text + i, used);   // not UTF-8: kept as it is
    } else {
      if (!fetched) {
        table = TableFor(936);
        fetched = true;
      }
      uint16_t code = table && cp < 0x10000 ? table->encode[cp] : 0;
      if (!code)
        out += '?';
      else if (code < 0x100)
        out += static_cast<char>(code);
      else {
        out += static_cast<char>(code >> 8);
        out += static_cast<char>(code & 0xFF);
      }
    }
    i += used;
  }
  return out;
}

}  // namespace evplat
