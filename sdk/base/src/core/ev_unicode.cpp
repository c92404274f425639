#include "base/core/ev_unicode.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "base/core/ev_str.h"
#include "evplat/win32/kernel.h"

namespace {

const iconv_t kClosed = reinterpret_cast<iconv_t>(-1);

struct CodePageName {
  const char* name;
  int number;
};

// VISCII shares CP850's number: the lead-byte tests of both are single-byte.
const CodePageName kCodePages[] = {
    {"CP850", 850},      {"CP866", 866},   {"CP874", 874},  {"GBK", 936},
    {"CP949", 949},      {"BIG5", 950},    {"SHIFT_JIS", 932}, {"CP1258", 1258},
    {"VISCII", 850},     {"UCS-2LE", 1200}, {"UCS-2BE", 1201},
};

char g_codePageName[64];
int g_codePage = 0;
iconv_t g_toUcs2 = kClosed;
iconv_t g_fromUcs2 = kClosed;

void CloseConverter(iconv_t& cd) {
  if (cd != kClosed) {
    iconv_close(cd);
    cd = kClosed;
  }
}

// Converts, keeping termSize bytes of the output back for the terminator that
// follows the output in every case.
int Convert(iconv_t cd, const char** in, size_t* inLeft, char** out, size_t* outLeft,
            size_t termSize) {
  if (cd == kClosed || !out || !*out || !outLeft || *outLeft < termSize) return -1;
  size_t room = *outLeft - termSize;
  size_t result = size_t(-1);
  if (in && *in && inLeft) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // fresh shift state
    char* src = const_cast<char*>(*in);
    result = iconv(cd, &src, inLeft, out, &room);
    *in = src;
  }
  memset(*out, 0, termSize);
  *outLeft = room + termSize;
  return result == size_t(-1) ? -1 : int(result);
}

}  // namespace

bool EvSetCodePage(const char* name) {
  if (!name) name = "";
  EvStr::Copynz(g_codePageName, name, int(sizeof g_codePageName));
  for (const CodePageName& cp : kCodePages) {
    if (strcmp(cp.name, name) != 0) continue;
    g_codePage = cp.number;
    CloseConverter(g_toUcs2);
    CloseConverter(g_fromUcs2);
    g_toUcs2 = iconv_open("UCS-2LE", name);
    g_fromUcs2 = iconv_open(name, "UCS-2LE");
    return true;
  }
  g_codePage = 0;
  return false;
}

const char* EvGetCodePageName() { return g_codePageName; }

int EvGetCodePage() { return g_codePage; }

bool EvIsDBCSLeadByte(uint8_t byte) { return IsDBCSLeadByteEx(UINT(g_codePage), byte) != FALSE; }

const char* EvPrevChar(const char* start, const char* pos) {
  if (!start || !pos || pos <= start) return nullptr;
  if (pos < start + 2) return start;
  // Trail bytes can look like lead bytes, so pos - 2 alone cannot tell. A byte
  // that is not a lead byte always ends a character; the lead-looking bytes
  // after it pair up from there, so their count says where pos - 1 belongs.
  int leads = 0;
  for (const char* p = pos - 2; p >= start && EvIsDBCSLeadByte(uint8_t(*p)); p--) leads++;
  return (leads & 1) ? pos - 2 : pos - 1;
}

bool EvPrevChar(const char* start, const char* pos, const char** out) {
  const char* p = EvPrevChar(start, pos);
  if (out) *out = p;
  return p != nullptr;
}

const char* EvNextChar(const char* pos, const char* limit) {
  if (!pos || !*pos) return nullptr;
  const char* next;
  if (EvIsDBCSLeadByte(uint8_t(*pos))) {
    if (!pos[1]) return nullptr;
    next = pos + 2;
  } else {
    next = pos + 1;
  }
  if (limit && next >= limit) return nullptr;
  if (!*next) return nullptr;
  return next;
}

bool EvNextChar(const char* pos, const char* limit, const char** out) {
  const char* p = EvNextChar(pos, limit);
  if (out) *out = p;
  return p != nullptr;
}

size_t EvCutLength(const char* text, size_t limit) {
  if (!text) return 0;
  size_t n = 0;
  while (n < limit && text[n]) {
    size_t step = 1;
    if (EvIsDBCSLeadByte(uint8_t(text[n]))) {
      if (!text[n + 1]) break;
      step = 2;
    }
    if (n + step > limit) break;
    n += step;
  }
  return n;
}

void EvCopyCut(char* out, size_t size, const char* text) {
  if (!out || size == 0) return;
  const size_t n = EvCutLength(text, size - 1);
  if (n) memmove(out, text, n);
  out[n] = 0;
}

bool EvConverterReady() { return g_toUcs2 != kClosed; }

int EvToUcs2(const char** in, size_t* inLeft, char** out, size_t* outLeft) {
  return Convert(g_toUcs2, in, inLeft, out, outLeft, 2);
}

int EvFromUcs2(const char** in, size_t* inLeft, char** out, size_t* outLeft) {
  return Convert(g_fromUcs2, in, inLeft, out, outLeft, 1);
}

void EvCloseCodePageConverters() {
  CloseConverter(g_toUcs2);
  CloseConverter(g_fromUcs2);
}
