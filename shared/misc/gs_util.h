// Small functions of the game framework: the probability test of scripts,
// the one-byte code of creature scale factors, an expression value read as a
// number, IPv4 addresses between their value and dotted text, and a substring
// search that never matches inside a double-byte character. None of them
// fails loudly: bad text gives 0, -1 or false.
#pragma once

#include <cstdint>
#include <string>

#include "base/data/ev_expression.h"

typedef ev_base::ev_expr::EvExprValue ExprValue;

// 1 minus the 32-bit float 0.1, computed in 64 bits: the span of the scale
// codes below 1.
constexpr double kScaleLowSpan = 1.0 - static_cast<double>(0.1f);

// True with the probability given, false below 0.000001: two draws of the
// C library's generator (srand seeds it), so a test seeds that one.
bool GetProb(double probability);
uint8_t EncodeScaleByte(float factor);
float DecodeScaleByte(uint8_t code);
float ExprValue_GetFloat(const ExprValue& value);
// The float form truncated toward zero and held at the int range (a table's
// expression may ask more than an int holds); 0 for NaN.
int32_t ExprValue_GetTruncated(const ExprValue& value);
// "%d.%d.%d.%d", most significant byte first; a buffer of 16 holds any address.
void IpToText(uint32_t ip, char* buffer, int size);
// Exactly four dotted parts, each contributing its low byte; anything else is 0.
uint32_t TextToIp(const char* text);

// The first occurrence of needle at or after start that begins on a character
// of the configured double-byte code page; -1 when none (or start lies
// outside the text).
int StrFindMbcs(const char* text, const char* needle, int start);
int StrFindMbcs(const char* text, const std::string& needle, int start);
