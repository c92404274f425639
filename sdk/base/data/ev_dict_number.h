// A dictionary's float value (type 4) read where an integer is wanted.
#pragma once

#include <cstdint>

namespace ev_base {

// Truncated toward zero: a float out of the integer's range, or NaN, has no
// integer and reads 0.
inline int32_t EvDictFloatToInt(float f) {
  return f >= -2147483648.0f && f < 2147483648.0f ? static_cast<int32_t>(f) : 0;
}
inline int64_t EvDictFloatToInt64(float f) {
  return f >= -9223372036854775808.0f && f < 9223372036854775808.0f ? static_cast<int64_t>(f) : 0;
}

}  // namespace ev_base
