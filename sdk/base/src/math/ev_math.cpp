#include "base/math/ev_math.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_random.h"
#include "base/math/evm_vertex.h"

EvRsqrtTable g_evRsqrtTable;

void EvMath_InitSqrtTable() {
  for (uint32_t i = 0; i < 512; ++i) {
    // The low exponent bit and the top eight mantissa bits come from i, so
    // f runs over [0.5, 2.0).
    const float f = EvMath_BitsAsFloat((i | 0x7E00u) << 15);
    const float r = 1.0f / std::sqrt(f);
    g_evRsqrtTable.entry[i] = (EvMath_FloatBits(r) + 0x2000u) & 0x7F8000u;
  }
  // 1/sqrt(1) rounds up into the next exponent; keep the largest mantissa instead.
  g_evRsqrtTable.entry[256] = 0x7F8000u;
  g_evRsqrtTable.ready = true;
}

// ---- trigonometry ---------------------------------------------------------

float EvMath_ACos(float x) { return static_cast<float>(std::acos(static_cast<double>(x))); }
float EvMath_ASin(float x) { return static_cast<float>(std::asin(static_cast<double>(x))); }
float EvMath_Tan(float x) { return static_cast<float>(std::tan(static_cast<double>(x))); }
float EvMath_ATan2(float y, float x) {
  return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

float EvMath_ASinClamped(float x) {
  if (x <= -1.0f) return -EV_HALF_PI;
  if (x >= 1.0f) return EV_HALF_PI;
  return EvMath_ASin(x);
}

float EvMath_ACosClamped(float x) {
  if (x <= -1.0f) return EV_PI;
  if (x >= 1.0f) return 0.0f;
  return EvMath_ACos(x);
}

float EvMath_FastSin(float a) {
  if (a < 0.0f || a >= EV_TWO_PI) a -= std::floor(a / EV_TWO_PI) * EV_TWO_PI;
  if (a < EV_PI && a > EV_HALF_PI) {
    a = EV_PI - a;
  } else if (a >= EV_PI) {
    if (a > EV_PI + EV_HALF_PI)
      a = a - EV_TWO_PI;
    else
      a = EV_PI - a;
  }
  const float s = a * a;
  return a * (1.0f +
              s * (-0.16666667f +
                   s * (0.008333332f + s * (-0.000198409f + s * (2.7526e-6f - s * 2.39e-8f)))));
}

float EvMath_FastTan(float a) {
  if (a < 0.0f || a >= EV_PI) a -= std::floor(a / EV_PI) * EV_PI;
  bool reciprocal = false;
  if (a < EV_HALF_PI) {
    if (a > EV_QUARTER_PI) {
      a = EV_HALF_PI - a;
      reciprocal = true;
    }
  } else {
    if (a > EV_HALF_PI + EV_QUARTER_PI) {
      a = a - EV_PI;
    } else {
      a = EV_HALF_PI - a;
      reciprocal = true;
    }
  }
  const float s = a * a;
  const float r =
      a * (1.0f +
           s * (0.3333314f +
                s * (0.1333924f +
                     s * (0.05337406f +
                          s * (0.02456509f + s * (0.002900525f + s * 0.009516809f))))));
  return reciprocal ? 1.0f / r : r;
}

namespace {

float AtanPolynomial(float d) {
  const float s = d * d;
  return d * (1.0f +
              s * (-0.33333147f +
                   s * (0.19993551f +
                        s * (-0.142089f +
                             s * (0.10656264f +
                                  s * (-0.07528964f +
                                       s * (0.042909615f +
                                            s * (-0.016165737f + s * 0.0028662258f))))))));
}

}  // namespace

float EvMath_FastAtan(float y, float x) {
  // Both zero would divide 0 by 0; the angle of the zero vector is 0.
  if (EvMath_IsZero(x) && EvMath_IsZero(y)) return 0.0f;
  if (std::fabs(x) < std::fabs(y)) {
    const float d = x / y;
    const float p = AtanPolynomial(d);
    return std::signbit(d) ? -p - EV_HALF_PI : -p + EV_HALF_PI;
  }
  return AtanPolynomial(y / x);
}

void EvMath_SinCos(float a, float& outSin, float& outCos) {
  outSin = std::sin(a);
  outCos = std::cos(a);
}

// ---- packed floats --------------------------------------------------------

float EvMath_BitsToFloat(int bits, int exponentBits, int mantissaBits) {
  const uint32_t u = static_cast<uint32_t>(bits);
  const int e = exponentBits;
  const int m = mantissaBits;
  const uint32_t sign = (u >> (e + m)) & 1u;
  const uint32_t exponentSign = (u >> (e + m - 1)) & 1u;
  const int magnitude = static_cast<int>((u >> m) & ((1u << (e - 1)) - 1u));
  const int biased = exponentSign ? 127 - magnitude : 127 + magnitude;
  const uint32_t mantissa = (u & ((1u << m) - 1u)) << (23 - m);
  return EvMath_BitsAsFloat((sign << 31) | (static_cast<uint32_t>(biased & 0xFF) << 23) |
                            mantissa);
}

int EvMath_FloatToBits(float f, int exponentBits, int mantissaBits) {
  EV_ASSERT(exponentBits >= 2 && exponentBits <= 8);
  EV_ASSERT(mantissaBits >= 2 && mantissaBits <= 23);
  const int e = exponentBits;
  const int m = mantissaBits;
  const uint32_t mantissaMask = (1u << m) - 1u;
  const uint32_t maxBits = (((1u << (e - 1)) - 1u) << m) | mantissaMask;
  const uint32_t minBits = (((1u << e) - 2u) << m) | 1u;
  const uint32_t signBit = 1u << (e + m);
  const float maxValue = EvMath_BitsToFloat(static_cast<int>(maxBits), e, m);
  const float minValue = EvMath_BitsToFloat(static_cast<int>(minBits), e, m);
  if (f >= 0.0f) {
    if (f >= maxValue) return static_cast<int>(maxBits);
    // There is no zero: 0 encodes as the smallest positive value.
    if (f <= minValue) return static_cast<int>(minBits);
  } else {
    if (f <= -maxValue) return static_cast<int>(maxBits | signBit);
    if (f >= -minValue) return static_cast<int>(minBits | signBit);
  }
  const uint32_t fb = EvMath_FloatBits(f);
  const int exponent = static_cast<int>((fb >> 23) & 0xFFu) - 127;
  const uint32_t exponentField =
      ((exponent < 0 ? 1u : 0u) << (e - 1)) |
      (static_cast<uint32_t>(std::abs(exponent)) & ((1u << (e - 1)) - 1u));
  uint32_t result = exponentField << m;
  if (fb >> 31) result |= signBit;
  result |= (fb & 0x7FFFFFu) >> (23 - m);
  return static_cast<int>(result);
}

// ---- random integers ------------------------------------------------------

int EvRandBiased(int min, int max, int centre, int percent, int mRangeDivisor) {
  if (max < min) return min;
  // Formed in 64 bits so that the widest int range cannot wrap to 0.
  const int64_t range = static_cast<int64_t>(max) - min + 1;
  if (centre < min || centre > max) return static_cast<int>(min + EvRand() % range);
  const int r = EvRand();
  if (r % 100 < percent) {
    EV_ASSERT(mRangeDivisor!=0);
    const int64_t w = range / mRangeDivisor;
    const int s = EvRand();
    if (w != 0) return static_cast<int>(centre + s % w - w / 2);
    return static_cast<int>(min + s % range);
  }
  return static_cast<int>(min + EvRand() % range);
}

// ---- point bounds ---------------------------------------------------------

void EvMath_BoundsOfPoints(EvVector3& min, EvVector3& max, const EvVector3* points, int n) {
  min.Set(EV_INFINITY, EV_INFINITY, EV_INFINITY);
  max.Set(-EV_INFINITY, -EV_INFINITY, -EV_INFINITY);
  for (int i = 0; i < n; ++i) {
    const EvVector3& p = points[i];
    if (p.x < min.x) min.x = p.x;
    if (p.y < min.y) min.y = p.y;
    if (p.z < min.z) min.z = p.z;
    if (p.x > max.x) max.x = p.x;
    if (p.y > max.y) max.y = p.y;
    if (p.z > max.z) max.z = p.z;
  }
}

// ---- 16 compass directions ------------------------------------------------

uint8_t EvDirection16FromVector(const EvVector3& v) {
  if (!g_evDirection16.ready) EvMath_InitDirectionTable();
  EvVector3 n(v.x, v.y, 0.0f);
  n.Normalize();
  const float* t = g_evDirection16.threshold;
  const float c = std::fabs(n.y);
  // A value exactly on a threshold belongs to the sector further from the y axis.
  int far;
  if (c > t[1])
    far = c > t[0] ? 0 : 1;
  else if (c > t[2])
    far = 2;
  else if (c > t[3])
    far = 3;
  else
    far = 4;
  // far counts sectors away from the y axis on the side of the vector.
  if (n.x >= 0.0f) return static_cast<uint8_t>(n.y >= 0.0f ? far : 8 - far);
  if (n.y >= 0.0f) return static_cast<uint8_t>((16 - far) & 15);
  return static_cast<uint8_t>(8 + far);
}

void EvVectorFromDirection16(EvVector3& out, unsigned char index) {
  if (!g_evDirection16.ready) EvMath_InitDirectionTable();
  const int i = index >= 16 ? 15 : index;
  out.Set(g_evDirection16.sinValue[i], g_evDirection16.cosValue[i], 0.0f);
}

// ---- colours --------------------------------------------------------------

namespace {
inline uint32_t ClampChannel(int v) {
  return v < 0 ? 0u : (v > 255 ? 255u : static_cast<uint32_t>(v));
}
}  // namespace

uint32_t MakeArgb(int red, int green, int blue, int alpha) {
  return (ClampChannel(alpha) << 24) | (ClampChannel(red) << 16) | (ClampChannel(green) << 8) |
         ClampChannel(blue);
}

uint32_t MakeArgbFromVector(const EvVector3& colour, float alpha) {
  return MakeArgb(static_cast<int>(colour.x * 255.0f), static_cast<int>(colour.y * 255.0f),
                  static_cast<int>(colour.z * 255.0f), static_cast<int>(alpha * 255.0f));
}

void UnpackRgb(uint32_t colour, float& red, float& green, float& blue) {
  red = static_cast<float>((colour >> 16) & 255u) / 255.0f;
  green = static_cast<float>((colour >> 8) & 255u) / 255.0f;
  blue = static_cast<float>(colour & 255u) / 255.0f;
}

// ---- log texts ------------------------------------------------------------

namespace {

// The maths texts belong on the "Base" category; before the base has a log
// tree they are dropped, as every other early log line is.
void DefaultLogSink(int priority, const char* text) {
  if (!g_pEvBase) return;
  ev_base::EvLog* log = g_pEvBase->GetBaseLog();
  if (!log) return;
  if (priority <= EV_MATH_LOG_ERROR)
    log->Error("%s", text);
  else if (priority <= EV_MATH_LOG_WARN)
    log->Warn("%s", text);
  else
    log->Info("%s", text);
}

EvMathLogSink g_logSink = nullptr;

void LogFormatted(int priority, const char* format, va_list args) {
  char text[2048];
  std::vsnprintf(text, sizeof text, format, args);
  EvMath_LogText(priority, text);
}

}  // namespace

EvMathLogSink EvMath_SetLogSink(EvMathLogSink sink) {
  EvMathLogSink previous = g_logSink;
  g_logSink = sink;
  return previous;
}

void EvMath_LogText(int priority, const char* text) {
  if (g_logSink) {
    g_logSink(priority, text);
    return;
  }
  DefaultLogSink(priority, text);
}

void EvMath_Print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogFormatted(EV_MATH_LOG_INFO, format, args);
  va_end(args);
}

void EvMath_LogError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogFormatted(EV_MATH_LOG_ERROR, format, args);
  va_end(args);
}
