#include "script/ev_script_var.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <sstream>

// ---- conversions ---------------------------------------------------------------

int32_t EvScript_DoubleToInt32(double value) {
  // The range test is written so that NaN fails it too.
  if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(value);
}

int64_t EvScript_DoubleToInt64(double value) {
  if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return INT64_MIN;
  return static_cast<int64_t>(value);
}

double EvScript_BitsToNumber(uint64_t bits) {
  double value;
  memcpy(&value, &bits, sizeof value);
  return value;
}

uint64_t EvScript_NumberToBits(double value) {
  uint64_t bits;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

// ---- key order -----------------------------------------------------------------

bool EvScriptVarLess::operator()(const EvScriptVar& a, const EvScriptVar& b) const {
  bool aNumber = a.GetKind() == EV_SCRIPTVAR_NUMBER;
  bool bNumber = b.GetKind() == EV_SCRIPTVAR_NUMBER;
  if (aNumber && bNumber) return a.GetNumber() < b.GetNumber();
  // A number meets any other key as if that key were 0. On a tie the number
  // goes first, so that 0 and a string stay two keys rather than one.
  if (aNumber) return a.GetNumber() <= 0.0;
  if (bNumber) return b.GetNumber() > 0.0;
  if (a.GetKind() != b.GetKind()) return a.GetKind() < b.GetKind();
  switch (a.GetKind()) {
    case EV_SCRIPTVAR_BOOL:
      return a.GetBool() < b.GetBool();
    case EV_SCRIPTVAR_STRING: {
      // Byte-wise as unsigned characters; a prefix sorts first.
      const std::string& x = a.GetString();
      const std::string& y = b.GetString();
      size_t n = x.size() < y.size() ? x.size() : y.size();
      int c = memcmp(x.data(), y.data(), n);
      return c != 0 ? c < 0 : x.size() < y.size();
    }
    case EV_SCRIPTVAR_POINTER:
      return a.GetPointer() < b.GetPointer();
    case EV_SCRIPTVAR_TABLE: {
      const EvScriptTable& x = a.GetTable();
      const EvScriptTable& y = b.GetTable();
      return std::lexicographical_compare(
          x.begin(), x.end(), y.begin(), y.end(),
          [this](const EvScriptTable::value_type& p, const EvScriptTable::value_type& q) {
            if ((*this)(p.first, q.first)) return true;
            if ((*this)(q.first, p.first)) return false;
            return (*this)(p.second, q.second);
          });
    }
    default:
      return false;
  }
}

// ---- the value -----------------------------------------------------------------

namespace {
const EvScriptTable s_emptyTable;
}

EvScriptVar::EvScriptVar() : m_dNumber(0), m_bBool(0), m_pointer(0), m_nKind(EV_SCRIPTVAR_NIL) {}

EvScriptVar::EvScriptVar(EvScriptVarKind kind)
    : m_dNumber(0), m_bBool(0), m_pointer(0), m_nKind(kind) {}

EvScriptVar::EvScriptVar(double value)
    : m_dNumber(value), m_bBool(0), m_pointer(0), m_nKind(EV_SCRIPTVAR_NUMBER) {}

EvScriptVar::EvScriptVar(int value)
    : m_dNumber(value), m_bBool(0), m_pointer(0), m_nKind(EV_SCRIPTVAR_NUMBER) {}

EvScriptVar::EvScriptVar(int64_t value)
    : m_dNumber(EvScript_BitsToNumber(static_cast<uint64_t>(value))), m_bBool(0), m_pointer(0),
      m_nKind(EV_SCRIPTVAR_NUMBER) {}

EvScriptVar::EvScriptVar(bool value)
    : m_dNumber(0), m_bBool(value ? 1 : 0), m_pointer(0), m_nKind(EV_SCRIPTVAR_BOOL) {}

EvScriptVar::EvScriptVar(const char* text)
    : m_dNumber(0), m_bBool(0), m_pointer(0), m_nKind(text ? EV_SCRIPTVAR_STRING : EV_SCRIPTVAR_NIL) {
  if (text) m_strText = text;
}

EvScriptVar::EvScriptVar(const EvScriptTable& table)
    : m_dNumber(0), m_bBool(0), m_table(table), m_pointer(0), m_nKind(EV_SCRIPTVAR_TABLE) {}

EvScriptVar::EvScriptVar(const EvScriptVar& other) = default;
EvScriptVar& EvScriptVar::operator=(const EvScriptVar& other) = default;
EvScriptVar::~EvScriptVar() = default;

void EvScriptVar::SetNumber(double value) {
  m_dNumber = value;
  m_bBool = 0;
  m_strText.clear();
  m_table.clear();
  m_nKind = EV_SCRIPTVAR_NUMBER;
}

void EvScriptVar::SetInt(int value) { SetNumber(value); }

void EvScriptVar::SetBool(bool value) {
  m_dNumber = 0;
  m_bBool = value ? 1 : 0;
  m_strText.clear();
  m_table.clear();
  m_nKind = EV_SCRIPTVAR_BOOL;
}

void EvScriptVar::SetString(const char* text) {
  // Assigned before the table is cleared: the text may live in our own table.
  std::string copy = text ? text : "";
  m_dNumber = 0;
  m_bBool = 0;
  m_table.clear();
  m_strText.swap(copy);
  m_nKind = EV_SCRIPTVAR_STRING;
}

void EvScriptVar::SetPointer(void* pointer) {
  m_dNumber = 0;
  m_bBool = 0;
  m_strText.clear();
  m_table.clear();
  m_pointer = reinterpret_cast<uintptr_t>(pointer);
  m_nKind = EV_SCRIPTVAR_POINTER;
}

void EvScriptVar::SetTable(const EvScriptTable& table) {
  // Copied first: the source may be a part of our own table.
  EvScriptTable copy(table);
  m_dNumber = 0;
  m_bBool = 0;
  m_strText.clear();
  m_table.swap(copy);
  m_nKind = EV_SCRIPTVAR_TABLE;
}

void EvScriptVar::SetRawBits(uint32_t low, uint32_t high) {
  m_dNumber = EvScript_BitsToNumber((static_cast<uint64_t>(high) << 32) | low);
}

void EvScriptVar::CopyValueFrom(const EvScriptVar& source) {
  if (this == &source) return;
  switch (source.m_nKind) {
    case EV_SCRIPTVAR_NUMBER:
      m_dNumber = source.m_dNumber;
      break;
    case EV_SCRIPTVAR_BOOL:
      m_bBool = source.m_bBool;
      break;
    case EV_SCRIPTVAR_STRING:
      m_strText = source.m_strText;
      break;
    case EV_SCRIPTVAR_TABLE: {
      EvScriptTable copy(source.m_table);
      m_table.swap(copy);
      break;
    }
    default:
      break;
  }
}

const EvScriptTable& EvScriptVar::GetTable() const {
  return m_nKind == EV_SCRIPTVAR_TABLE ? m_table : s_emptyTable;
}

bool EvScriptVar::operator==(int value) const {
  return m_nKind == EV_SCRIPTVAR_NUMBER && m_dNumber == static_cast<double>(value);
}

bool EvScriptVar::operator==(double value) const {
  return m_nKind == EV_SCRIPTVAR_NUMBER && static_cast<float>(m_dNumber - value) == 0.0f;
}

bool EvScriptVar::operator==(float value) const {
  return m_nKind == EV_SCRIPTVAR_NUMBER && static_cast<float>(m_dNumber - value) == 0.0f;
}

bool EvScriptVar::operator==(const char* text) const {
  return m_nKind == EV_SCRIPTVAR_STRING && text && m_strText == text;
}

bool EvScriptVar::operator==(const std::string& text) const {
  return m_nKind == EV_SCRIPTVAR_STRING && m_strText == text;
}

std::ostream& operator<<(std::ostream& out, const EvScriptVar& value) {
  switch (value.GetKind()) {
    case EV_SCRIPTVAR_NUMBER:
      out << value.GetNumber();
      break;
    case EV_SCRIPTVAR_BOOL:
      out << value.GetBool();
      break;
    case EV_SCRIPTVAR_STRING:
      out << value.GetString();
      break;
    case EV_SCRIPTVAR_TABLE:
      out << "\n";
      for (const auto& entry : value.GetTable())
        out << "\t" << entry.first << " : " << entry.second << "\n";
      break;
    default:
      break;
  }
  return out;
}

std::string EvScriptVar::ToText() const {
  std::ostringstream out;
  out << *this;
  return out.str();
}

// ---- typed readers -------------------------------------------------------------

int& EvScriptVar_ToInt(int& out, const EvScriptVar& value) {
  out = value.GetKind() == EV_SCRIPTVAR_NUMBER ? EvScript_DoubleToInt32(value.GetNumber()) : 0;
  return out;
}

unsigned int& EvScriptVar_ToUInt(unsigned int& out, const EvScriptVar& value) {
  out = value.GetKind() == EV_SCRIPTVAR_NUMBER
            ? static_cast<unsigned int>(
                  static_cast<uint64_t>(EvScript_DoubleToInt64(value.GetNumber())))
            : 0u;
  return out;
}

short& EvScriptVar_ToShort(short& out, const EvScriptVar& value) {
  int32_t n = value.GetKind() == EV_SCRIPTVAR_NUMBER ? EvScript_DoubleToInt32(value.GetNumber()) : 0;
  out = static_cast<short>(static_cast<uint16_t>(static_cast<uint32_t>(n)));
  return out;
}

char& EvScriptVar_ToChar(char& out, const EvScriptVar& value) {
  int32_t n = value.GetKind() == EV_SCRIPTVAR_NUMBER ? EvScript_DoubleToInt32(value.GetNumber()) : 0;
  out = static_cast<char>(static_cast<uint8_t>(static_cast<uint32_t>(n)));
  return out;
}

unsigned char& EvScriptVar_ToUChar(unsigned char& out, const EvScriptVar& value) {
  int32_t n = value.GetKind() == EV_SCRIPTVAR_NUMBER ? EvScript_DoubleToInt32(value.GetNumber()) : 0;
  out = static_cast<unsigned char>(static_cast<uint32_t>(n));
  return out;
}

float& EvScriptVar_ToFloat(float& out, const EvScriptVar& value) {
  out = value.GetKind() == EV_SCRIPTVAR_NUMBER ? static_cast<float>(value.GetNumber()) : 0.0f;
  return out;
}

double& EvScriptVar_ToDouble(double& out, const EvScriptVar& value) {
  out = value.GetKind() == EV_SCRIPTVAR_NUMBER ? value.GetNumber() : 0.0;
  return out;
}

int64_t& EvScriptVar_ToInt64(int64_t& out, const EvScriptVar& value) {
  out = value.GetKind() == EV_SCRIPTVAR_NUMBER
            ? static_cast<int64_t>(EvScript_NumberToBits(value.GetNumber()))
            : 0;
  return out;
}

bool& EvScriptVar_ToBool(bool& out, const EvScriptVar& value) {
  out = value.GetKind() == EV_SCRIPTVAR_BOOL ? value.GetBool() : false;
  return out;
}

char*& EvScriptVar_ToCStr(char*& out, EvScriptVar& value) {
  out = value.GetKind() == EV_SCRIPTVAR_STRING ? const_cast<char*>(value.GetString().c_str())
                                               : nullptr;
  return out;
}

const char*& EvScriptVar_ToConstCStr(const char*& out, const EvScriptVar& value) {
  out = value.GetKind() == EV_SCRIPTVAR_STRING ? value.GetString().c_str() : nullptr;
  return out;
}

std::string& EvScriptVar_ToStdString(std::string& out, const EvScriptVar& value) {
  if (value.GetKind() == EV_SCRIPTVAR_STRING)
    out = value.GetString();
  else
    out.clear();
  return out;
}

void*& EvScriptVar_ToPointer(void*& out, const EvScriptVar& value) {
  out = value.GetKind() == EV_SCRIPTVAR_POINTER ? reinterpret_cast<void*>(value.GetPointer())
                                                : nullptr;
  return out;
}

EvScriptTable& EvScriptVar_ToTable(EvScriptTable& out, const EvScriptVar& value) {
  if (value.GetKind() == EV_SCRIPTVAR_TABLE) {
    if (&out != &value.GetTable()) out = value.GetTable();
  } else {
    out.clear();
  }
  return out;
}
