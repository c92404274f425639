// The Microsoft C run-time extensions, with their Windows results.
#include "evplat/win32/crt.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "internal.h"

namespace {

inline unsigned char Lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }
inline unsigned char Upper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; }

// Case-insensitive comparison over GBK text: ASCII letters fold, the two
// bytes of a double-byte character compare exactly (a trail byte can look
// like a letter). n bounds the bytes compared.
int CompareIgnoringCase(const char* a, const char* b, size_t n) {
  if (!a || !b) return INT_MAX;   // the run-time's error result
  const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
  const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
  bool trail = false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = p[i], y = q[i];
    if (!trail) {
      x = Lower(x);
      y = Lower(y);
    }
    if (x != y) return static_cast<int>(x) - static_cast<int>(y);
    if (!x) return 0;
    // Both texts hold the same byte here, so they agree on what follows.
    trail = !trail && evplat::IsGbkLead(p[i]);
  }
  return 0;
}

template <unsigned char (*Fold)(unsigned char)>
char* FoldCase(char* s) {
  if (!s) return s;
  for (unsigned char* p = reinterpret_cast<unsigned char*>(s); *p; ++p) {
    if (evplat::IsGbkLead(*p)) {
      if (!p[1]) break;
      ++p;   // leave the trail byte alone
      continue;
    }
    *p = Fold(*p);
  }
  return s;
}

// Digits of an unsigned value in a radix, lower case, into buffer.
char* FormatUnsigned(unsigned long long value, bool negative, char* buffer, int radix) {
  if (!buffer) return buffer;
  if (radix < 2 || radix > 36) {
    buffer[0] = 0;
    return buffer;
  }
  char digits[72];
  size_t n = 0;
  do {
    unsigned d = static_cast<unsigned>(value % static_cast<unsigned>(radix));
    digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
    value /= static_cast<unsigned>(radix);
  } while (value);
  char* out = buffer;
  if (negative) *out++ = '-';
  while (n) *out++ = digits[--n];
  *out = 0;
  return buffer;
}

}  // namespace

int _stricmp(const char* a, const char* b) { return CompareIgnoringCase(a, b, SIZE_MAX); }

int _strnicmp(const char* a, const char* b, size_t n) { return CompareIgnoringCase(a, b, n); }

char* _strlwr(char* s) { return FoldCase<Lower>(s); }

char* _strupr(char* s) { return FoldCase<Upper>(s); }

int _snprintf(char* buffer, size_t count, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = _vsnprintf(buffer, count, format, args);
  va_end(args);
  return n;
}

int _vsnprintf(char* buffer, size_t count, const char* format, va_list args) {
  if (!format || (!buffer && count)) {
    errno = EINVAL;
    return -1;
  }
  va_list copy;
  va_copy(copy, args);
  int n = vsnprintf(buffer, count, format, args);
  if (n < 0) {
    va_end(copy);
    return -1;
  }
  if (static_cast<size_t>(n) < count) {
    va_end(copy);
    return n;
  }
  if (count == 0) {
    va_end(copy);
    return n == 0 ? 0 : -1;
  }
  // The text fills the buffer: Windows stores count characters without a
  // terminator, where vsnprintf kept the last byte for one.
  std::vector<char> whole(static_cast<size_t>(n) + 1);
  vsnprintf(whole.data(), whole.size(), format, copy);
  va_end(copy);
  memcpy(buffer, whole.data(), count);
  return static_cast<size_t>(n) == count ? n : -1;
}

char* _itoa(int value, char* buffer, int radix) {
  // Only radix 10 has a sign; other radixes show the 32-bit pattern.
  if (radix == 10 && value < 0)
    return FormatUnsigned(0ull - static_cast<unsigned long long>(static_cast<long long>(value)), true,
                          buffer, radix);
  return FormatUnsigned(static_cast<unsigned int>(value), false, buffer, radix);
}

char* _i64toa(long long value, char* buffer, int radix) {
  if (radix == 10 && value < 0)
    return FormatUnsigned(0ull - static_cast<unsigned long long>(value), true, buffer, radix);
  return FormatUnsigned(static_cast<unsigned long long>(value), false, buffer, radix);
}

char* _ui64toa(unsigned long long value, char* buffer, int radix) {
  return FormatUnsigned(value, false, buffer, radix);
}

long long _atoi64(const char* s) {
  if (!s) return 0;
  // Out of range values stop at the limits, like the run-time's.
  return strtoll(s, nullptr, 10);
}
