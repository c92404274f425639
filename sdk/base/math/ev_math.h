// Scalar helpers of the engine maths: angle constants, the table-driven fast
// reciprocal square root, clamped trigonometry, packed floats, biased random
// integers, point bounds, the 16-direction compass, colour packing, the fast
// polynomial trigonometry and the maths library's log texts.
#pragma once

#include <cstdint>
#include <cstring>

struct EvVector3;

// ---- constants ------------------------------------------------------------
constexpr float EV_PI = 3.1415927f;
constexpr float EV_TWO_PI = 6.2831855f;
constexpr float EV_HALF_PI = 1.5707964f;
constexpr float EV_QUARTER_PI = 0.7853982f;
constexpr float EV_DEG2RAD = 0.017453292f;
constexpr float EV_RAD2DEG = 57.295776f;
// The engine's infinity for empty bounds and ray ranges.
constexpr float EV_INFINITY = 1e30f;

// Exact zero test that ignores the sign bit.
inline bool EvMath_IsZero(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return (bits & 0x7FFFFFFFu) == 0;
}

inline uint32_t EvMath_FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

inline float EvMath_BitsAsFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// ---- fast reciprocal square root ------------------------------------------
// 512 rounded 8-bit mantissas of 1/sqrt(f) for f in [0.5, 2.0), filled once at
// base start-up by EvMath_InitSqrtTable.
struct EvRsqrtTable {
  uint32_t entry[512];
  bool ready;
};
extern EvRsqrtTable g_evRsqrtTable;

void EvMath_InitSqrtTable();

// 1/sqrt(x) for x > 0: a table estimate refined by two Newton steps.
inline float EvMath_RSqrt(float x) {
  const uint32_t bits = EvMath_FloatBits(x);
  const uint32_t exponent = (bits >> 23) & 0xFFu;
  const uint32_t guess =
      (((380u - exponent) << 22) & 0xFF800000u) | g_evRsqrtTable.entry[(bits >> 15) & 0x1FFu];
  float y = EvMath_BitsAsFloat(guess);
  y = y * (1.5f - 0.5f * x * y * y);
  y = y * (1.5f - 0.5f * x * y * y);
  return y;
}

// ---- trigonometry ---------------------------------------------------------
float EvMath_ACos(float x);
float EvMath_ASin(float x);
float EvMath_Tan(float x);
float EvMath_ATan2(float y, float x);
float EvMath_ASinClamped(float x);
float EvMath_ACosClamped(float x);

// Polynomial approximations (radians).
float EvMath_FastSin(float a);
float EvMath_FastTan(float a);
// Arctangent of y/x in [-pi/2, pi/2].
float EvMath_FastAtan(float y, float x);
void EvMath_SinCos(float a, float& outSin, float& outCos);

// ---- packed floats --------------------------------------------------------
// 1 + E + M bits: sign, exponent sign, exponent magnitude (E - 1 bits), mantissa.
float EvMath_BitsToFloat(int bits, int exponentBits, int mantissaBits);
int EvMath_FloatToBits(float f, int exponentBits, int mantissaBits);

// ---- random integers ------------------------------------------------------
// A value in [min, max] that lands within range/divisor around centre in
// percent of the draws. The biased result may leave [min, max] near an end.
int EvRandBiased(int min, int max, int centre, int percent, int mRangeDivisor);

// ---- point bounds ---------------------------------------------------------
void EvMath_BoundsOfPoints(EvVector3& min, EvVector3& max, const EvVector3* points, int n);

// ---- 16 compass directions ------------------------------------------------
// 0 is +Y, 4 is +X, 8 is -Y, 12 is -X: the index grows clockwise seen from above.
uint8_t EvDirection16FromVector(const EvVector3& v);
void EvVectorFromDirection16(EvVector3& out, unsigned char index);

// ---- colours --------------------------------------------------------------
// 0xAARRGGBB with each channel clamped to 0..255.
uint32_t MakeArgb(int red, int green, int blue, int alpha);
// MakeArgb of a 0..1 colour and alpha, each times 255 and truncated.
uint32_t MakeArgbFromVector(const EvVector3& colour, float alpha);
void UnpackRgb(uint32_t colour, float& red, float& green, float& blue);

// ---- log texts ------------------------------------------------------------
// Maths printing goes to the "Base" log category: INFO for the Print
// operations, ERROR for failures. Every text passes through EvMath_LogText;
// a sink installed here receives it instead (tests capture texts this way).
enum EvMathLogPriority { EV_MATH_LOG_ERROR = 3, EV_MATH_LOG_WARN = 4, EV_MATH_LOG_INFO = 6 };
typedef void (*EvMathLogSink)(int priority, const char* text);
// Returns the previous sink; null restores the default.
EvMathLogSink EvMath_SetLogSink(EvMathLogSink sink);
void EvMath_LogText(int priority, const char* text);
void EvMath_Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void EvMath_LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));
