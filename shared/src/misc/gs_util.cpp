#include "shared/misc/gs_util.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/core/ev_text_util.h"
#include "base/core/ev_unicode.h"

// Draws from the C library's generator, which the program seeds at start.
bool GetProb(double probability) {
  if (probability < 0.000001) return false;
  const uint32_t first = static_cast<uint32_t>(rand());
  const uint32_t second = static_cast<uint32_t>(rand());
  const uint32_t r = (first * 65536u + second) % 1000000u;
  return probability * 1000000.0 > static_cast<double>(r);
}

uint8_t EncodeScaleByte(float factor) {
  double x = factor;
  if (x > 10.0) x = 10.0;
  if (x < static_cast<double>(0.1f)) x = static_cast<double>(0.1f);
  // A NaN compares false everywhere: take it as 1.
  if (!(x == x)) return 128;
  if (x == 1.0) return 128;
  if (x > 1.0) {
    int64_t step = static_cast<int64_t>((x - 1.0) / 9.0 * 127.0);
    if (step > 127) step = 127;
    return static_cast<uint8_t>(128 + step);
  }
  int64_t step = static_cast<int64_t>((1.0 - x) / kScaleLowSpan * 127.0);
  if (step > 127) step = 127;
  return static_cast<uint8_t>(128 - step);
}

float DecodeScaleByte(uint8_t code) {
  if (code == 128) return 1.0f;
  if (code > 128) return static_cast<float>((code - 128) * 9.0 / 127.0 + 1.0);
  return static_cast<float>(1.0 - (128 - code) * kScaleLowSpan / 127.0);
}

int32_t ExprValue_GetTruncated(const ExprValue& value) {
  const float f = ExprValue_GetFloat(value);
  if (!(f == f)) return 0;
  if (f >= 2147483648.0f) return INT32_MAX;
  if (f < -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(f);
}

float ExprValue_GetFloat(const ExprValue& value) {
  switch (value.m_iTag) {
    case 1:
      return value.m_b ? 1.0f : 0.0f;
    case 3:
      return static_cast<float>(value.m_i);
    case 4:
      return value.m_f;
    default:
      return 0.0f;
  }
}

void IpToText(uint32_t ip, char* buffer, int size) {
  if (!buffer || size <= 0) return;
  snprintf(buffer, static_cast<size_t>(size), "%d.%d.%d.%d", static_cast<int>((ip >> 24) & 0xFF),
           static_cast<int>((ip >> 16) & 0xFF), static_cast<int>((ip >> 8) & 0xFF),
           static_cast<int>(ip & 0xFF));
}

uint32_t TextToIp(const char* text) {
  if (!text) return 0;
  std::vector<int> parts;
  EvStrSplitInt(text, ".", parts, false);
  if (parts.size() != 4) return 0;
  return (static_cast<uint32_t>(parts[0] & 0xFF) << 24) | (static_cast<uint32_t>(parts[1] & 0xFF) << 16) |
         (static_cast<uint32_t>(parts[2] & 0xFF) << 8) | static_cast<uint32_t>(parts[3] & 0xFF);
}

int StrFindMbcs(const char* text, const char* needle, int start) {
  if (!text || !needle) return -1;
  const int length = static_cast<int>(strlen(text));
  if (start < 0 || start > length) return -1;
  // The character walk only ever moves forward, so it is kept across hits.
  const char* walk = text;
  const char* from = text + start;
  for (;;) {
    const char* hit = strstr(from, needle);
    if (!hit) return -1;
    while (walk < hit) {
      const bool lead = EvIsDBCSLeadByte(static_cast<uint8_t>(*walk)) && walk[1] != 0;
      walk += lead ? 2 : 1;
    }
    if (walk == hit) return static_cast<int>(hit - text);
    // The hit starts on a trail byte: look again from the next byte.
    from = hit + 1;
  }
}

int StrFindMbcs(const char* text, const std::string& needle, int start) {
  return StrFindMbcs(text, needle.c_str(), start);
}
