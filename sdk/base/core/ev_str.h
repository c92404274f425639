// The engine's growable byte string (GBK or ASCII, one byte per char) and the
// bounded text functions for fixed-size char buffers.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "base/core/ev_assert.h"

class EvStr {
 public:
  enum { INLINE_SIZE = 20, GRANULARITY = 32, FORMAT_SCRATCH = 32000 };

  EvStr();
  EvStr(const char* text);  // NOLINT: built from C strings everywhere
  EvStr(const EvStr& other);
  ~EvStr();

  EvStr& operator=(const EvStr& other);
  EvStr& operator=(const char* text);

  // ---- memory and capacity ----
  void Reserve(int amount, bool keep = true);
  void ReleaseBuffer();
  void Clear();
  int Capacity() const { return alloced; }
  bool IsInline() const { return data == baseBuffer; }

  // ---- access ----
  const char* c_str() const { return data; }
  int Length() const { return len; }
  bool IsEmpty() const { return len == 0; }
  char operator[](int index) const {
    EV_ASSERT(( index >= 0 ) && ( index <= len ));
    return data[index];
  }
  char& operator[](int index) {
    EV_ASSERT(( index >= 0 ) && ( index <= len ));
    return data[index];
  }
  void Truncate(int n);

  // ---- appending ----
  void Append(char c);
  void Append(const EvStr& text);
  void Append(const char* text);
  // Appends the first l bytes of text; the length always grows by l.
  void Append(const char* text, int l);
  EvStr& operator+=(char c);
  EvStr& operator+=(const char* text);
  EvStr& operator+=(const EvStr& text);

  // ---- comparison of C strings: -1, 0 or 1 ----
  static int Compare(const char* a, const char* b);
  static int Comparen(const char* a, const char* b, int n);
  static int CompareNoCase(const char* a, const char* b);
  static int ComparenNoCase(const char* a, const char* b, int n);
  static int CompareNoCaseNoColor(const char* a, const char* b);
  static int ComparePaths(const char* a, const char* b);
  static int ComparenPaths(const char* a, const char* b, int n);

  int Cmp(const char* text) const;
  int Cmpn(const char* text, int n) const;
  int CmpNoCase(const char* text) const;
  int CmpnNoCase(const char* text, int n) const;
  int CmpPaths(const char* text) const;
  int CmpnPaths(const char* text, int n) const;

  bool operator==(const char* text) const { return Compare(data, text) == 0; }
  bool operator!=(const char* text) const { return Compare(data, text) != 0; }
  bool operator==(const EvStr& text) const { return Compare(data, text.data) == 0; }
  bool operator!=(const EvStr& text) const { return Compare(data, text.data) != 0; }

  // ---- classification ----
  static bool IsColor(const char* s) {
    return s[0] == '^' && s[1] != 0 && s[1] != ' ';
  }
  static char ToLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
  static bool CharIsLower(int c);
  static bool CharIsUpper(int c);
  static bool IsNumeric(const char* s);
  static bool HasLower(const char* s);
  static bool HasUpper(const char* s);
  static int LengthWithoutColors(const char* s);
  static char* RemoveColors(char* s);
  // Red, green, blue, alpha of a colour escape's index (taken modulo 16).
  static const float* ColorForIndex(int i);

  // ---- search; each returns an index or -1 ----
  static int FindChar(const char* s, char c, int start = 0, int end = -1);
  static int FindText(const char* s, const char* text, bool caseSensitive = true, int start = 0,
                      int end = -1);
  int Find(char c, int start = 0, int end = -1) const;
  int Find(const char* text, bool caseSensitive = true, int start = 0, int end = -1) const;
  int Last(char c) const;

  // ---- trimming ----
  void TrimLeading(char c);
  void TrimTrailing(char c);
  void TrimTrailingBlanks();
  void TrimLeading(const char* text);
  bool TrimLeadingOnce(const char* text);
  void TrimTrailing(const char* text);
  bool TrimTrailingOnce(const char* text);
  void RemoveQuotes();

  // ---- paths and file names ('/' and '\' are both separators) ----
  EvStr& ToSlashes();
  EvStr& RemoveExtension();
  EvStr& RemoveAllExtensions();
  EvStr& RemoveFileName();
  EvStr& RemoveDirectory();
  EvStr& ReplaceExtension(const char* ext);
  EvStr& AddExtensionIfNone(const char* ext);
  EvStr& JoinPath(const char* text);
  EvStr& PrependDirectory(const char* base);
  void GetDirectoryPart(EvStr& out) const;
  void GetFileNamePart(EvStr& out) const;
  void GetBaseName(EvStr& out) const;
  void GetExtensionPart(EvStr& out) const;
  static void MakeLowerKey(const char* text, EvStr& out);
  static int PathHash(const char* text);
  int PathHash() const { return PathHash(data); }

  // ---- substrings ----
  const char* Mid(int start, int count, EvStr& out) const;
  EvStr Mid(int start, int count) const;
  const char* Left(int count, EvStr& out) const { return Mid(0, count, out); }
  EvStr Left(int count) const { return Mid(0, count); }
  const char* Right(int count, EvStr& out) const;
  EvStr Right(int count) const;

  void Replace(const char* oldText, const char* newText);

  // ---- formatting ----
  static int Format(EvStr& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
  static int FormatV(EvStr& out, const char* format, va_list args);
  static int FormatBounded(char* dest, int size, const char* format, ...)
      __attribute__((format(printf, 3, 4)));
  static int FormatBoundedV(char* dest, int size, const char* format, va_list args);
  // Formats value in units of 1024^p ("B", "KB", "MB", "GB", or the "/s" names
  // when rate is set); returns p.
  int FormatByteSize(const char* format, int64_t value, bool rate);
  int FormatByteSizeIn(const char* format, int64_t value, int power, bool rate);
  static void ExpandDateTokens(EvStr& out, const char* pattern);
  // Result lives in one of four rotating static buffers (main thread only).
  static const char* FloatsToText(const float* values, int count, int precision);

  static bool Match(const char* pattern, const char* name, bool caseSensitive);

  // ---- bounded functions for fixed buffers ----
  static void Copynz(char* dest, const char* src, int destSize);
  static void Append(char* dest, int size, const char* src);
  static int snPrintf(char* dest, int size, const char* format, ...)
      __attribute__((format(printf, 3, 4)));

  // Called by the base object at start-up and shut-down.
  static void InitStrings();
  static void ShutdownStrings();

 private:
  void EnsureAlloced(int amount, bool keep = true) {
    if (amount > alloced) Reserve(amount, keep);
  }
  void FreeData();

  int len;
  char* data;
  int alloced;
  char baseBuffer[INLINE_SIZE];
};

EvStr operator+(const char* a, const EvStr& b);
EvStr operator+(const EvStr& a, const char* b);

// The engine-wide name of EvStr::FloatsToText.
inline const char* EvFloatArrayToString(const float* values, int count, int precision) {
  return EvStr::FloatsToText(values, count, precision);
}
