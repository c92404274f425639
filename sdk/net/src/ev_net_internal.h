// Shared helpers of the network sources: the root-log lines and little-endian
// field access.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"

// The network layer writes to the base object's root log; before the base
// has started there is none and the line is dropped.
inline ev_base::EvLog* EvNetRootLog() { return g_pEvBase ? g_pEvBase->GetRootLog() : nullptr; }

#define EV_NET_ERROR(...)                                      \
  do {                                                         \
    if (ev_base::EvLog* evNetLog_ = EvNetRootLog()) evNetLog_->Error(__VA_ARGS__); \
  } while (0)

#define EV_NET_INFO(...)                                       \
  do {                                                         \
    if (ev_base::EvLog* evNetLog_ = EvNetRootLog()) evNetLog_->Info(__VA_ARGS__); \
  } while (0)

inline uint16_t EvNetLoadU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline void EvNetStoreU16(uint8_t* p, unsigned value) {
  p[0] = static_cast<uint8_t>(value & 0xFF);
  p[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// "name(suffix)" written back into name, cut to at most maxLength characters.
inline void EvNetAppendSuffix(char* name, int maxLength, const char* suffix) {
  std::string text = std::string(name) + "(" + suffix + ")";
  size_t n = text.size() < static_cast<size_t>(maxLength) ? text.size() : maxLength;
  memcpy(name, text.data(), n);
  name[n] = 0;
}
