// Small value helpers shared by the maths sources; not part of the public headers.
#pragma once

#include "base/evm_vertex.h"

namespace evm {

inline EvVector3 Add(const EvVector3& a, const EvVector3& b) {
  return EvVector3(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline EvVector3 Sub(const EvVector3& a, const EvVector3& b) {
  return EvVector3(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline EvVector3 Mul(const EvVector3& a, float s) { return EvVector3(a.x * s, a.y * s, a.z * s); }
inline EvVector3 Neg(const EvVector3& a) { return EvVector3(-a.x, -a.y, -a.z); }
inline float Dot(const EvVector3& a, const EvVector3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline EvVector3 Cross(const EvVector3& a, const EvVector3& b) {
  return EvVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float LengthSq(const EvVector3& a) { return Dot(a, a); }

// The nine or three floats as text: the first with "%.<p>f", the rest with
// " %.<p>f"; with a precision above 0 trailing zeros and then a trailing point
// are dropped. Four rotating static buffers of 16384 bytes.
// Seam: the base's EvFloatArrayToString does the same and takes over once linked.
const char* FloatArrayToString(const float* values, int count, int precision);

}  // namespace evm
