// Shared helpers of the maths tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/math/ev_math.h"
#include "base/math/evm_matrix.h"
#include "base/math/evm_vertex.h"

namespace mtest {

// The base fills the reciprocal-square-root table at start-up; the tests do
// the same before any maths runs.
inline void InitTables() {
  if (!g_evRsqrtTable.ready) EvMath_InitSqrtTable();
}

// Filled before any test runs, whatever subset of tests is selected.
inline const bool kTablesReady = (InitTables(), true);

// Text of the assertion a call throws, or "" when it returns.
template <typename F>
std::string AssertText(F&& f) {
  try {
    f();
  } catch (const char* text) {
    return text;
  }
  return "";
}

// True when the thrown assertion names this condition.
template <typename F>
bool Asserts(F&& f, const std::string& condition) {
  const std::string text = AssertText(f);
  return text.find("Assert: " + condition + "\n") != std::string::npos;
}

// The smallest and largest projection of eight corners on direction d: what a
// ProjectOnAxis should give.
inline void CornerRange(const EvVector3 (&corners)[8], const EvVector3& d, float& lo, float& hi) {
  lo = 1e30f;
  hi = -1e30f;
  for (const EvVector3& c : corners) {
    const float v = d.x * c.x + d.y * c.y + d.z * c.z;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
}

// Captures the maths log texts while alive.
class LogCapture {
 public:
  LogCapture() { previous_ = EvMath_SetLogSink(&LogCapture::Sink); Texts().clear(); }
  ~LogCapture() { EvMath_SetLogSink(previous_); }
  static std::vector<std::pair<int, std::string>>& Texts() {
    static std::vector<std::pair<int, std::string>> texts;
    return texts;
  }

 private:
  static void Sink(int priority, const char* text) { Texts().emplace_back(priority, text); }
  EvMathLogSink previous_;
};

inline ::testing::AssertionResult Near3(const EvVector3& v, float x, float y, float z,
                                        float tol) {
  if (std::fabs(v.x - x) <= tol && std::fabs(v.y - y) <= tol && std::fabs(v.z - z) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << v.x << ", " << v.y << ", " << v.z
                                       << ") is not (" << x << ", " << y << ", " << z
                                       << ") within " << tol;
}

inline ::testing::AssertionResult NearM4(const EvMatrix4& a, const EvMatrix4& b, float tol) {
  for (int i = 0; i < 16; ++i)
    if (!(std::fabs(a.m[i] - b.m[i]) <= tol))
      return ::testing::AssertionFailure()
             << "element " << i << ": " << a.m[i] << " vs " << b.m[i] << " (tol " << tol << ")";
  return ::testing::AssertionSuccess();
}

}  // namespace mtest
