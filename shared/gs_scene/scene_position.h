// A map position as whole units.
#pragma once

#include <cstdint>

// Truncated toward zero and held at the int range: a server may place a
// creature anywhere a float reaches. NaN is nowhere: the low end, off every
// grid.
inline int32_t ScenePositionToInt(float v) {
  if (!(v == v)) return INT32_MIN;
  if (v >= 2147483648.0f) return INT32_MAX;
  if (v < -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}
