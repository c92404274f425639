// One Lua value in native code, and the typed readers every binding uses to
// turn a value into the native type it expects. A 64-bit integer crosses the
// Lua boundary as the number whose IEEE bit pattern is the integer.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>

class EvScriptVar;

enum EvScriptVarKind {
  EV_SCRIPTVAR_NIL = 0,
  EV_SCRIPTVAR_NUMBER = 1,
  EV_SCRIPTVAR_BOOL = 2,
  EV_SCRIPTVAR_STRING = 3,
  EV_SCRIPTVAR_TABLE = 4,
  EV_SCRIPTVAR_POINTER = 5,
};

// Key order of the table kind: numbers numerically, strings byte-wise, and a
// number against any other key as if that key were 0 (the number first on a
// tie); other keys among themselves by kind, then value.
struct EvScriptVarLess {
  bool operator()(const EvScriptVar& a, const EvScriptVar& b) const;
};

typedef std::map<EvScriptVar, EvScriptVar, EvScriptVarLess> EvScriptTable;

class EvScriptVar {
 public:
  EvScriptVar();
  // That kind with its field zeroed.
  explicit EvScriptVar(EvScriptVarKind kind);
  EvScriptVar(double value);
  EvScriptVar(int value);
  // The integer's bit pattern in the number field.
  explicit EvScriptVar(int64_t value);
  EvScriptVar(bool value);
  // Nil for a null text.
  EvScriptVar(const char* text);
  EvScriptVar(const EvScriptTable& table);
  EvScriptVar(const EvScriptVar& other);
  EvScriptVar& operator=(const EvScriptVar& other);
  ~EvScriptVar();

  static EvScriptVar ConstructFromInt(int value) { return EvScriptVar(value); }
  static EvScriptVar ConstructFromString(const char* text) { return EvScriptVar(text); }

  // Each sets its field and the kind and resets the others (not the pointer).
  void SetNumber(double value);
  void SetInt(int value);
  void SetBool(bool value);
  void SetString(const char* text);
  void SetPointer(void* pointer);
  void SetTable(const EvScriptTable& table);
  void SetKind(int kind) { m_nKind = kind; }
  // Raw setters: only the field, the kind stays.
  void SetRawNumber(double value) { m_dNumber = value; }
  void SetRawBits(uint32_t low, uint32_t high);
  void SetRawBool(bool value) { m_bBool = value ? 1 : 0; }
  // Copies only the field named by the source's kind; our kind stays.
  void CopyValueFrom(const EvScriptVar& source);

  int GetKind() const { return m_nKind; }
  bool IsNil() const { return m_nKind == EV_SCRIPTVAR_NIL; }
  double GetNumber() const { return m_dNumber; }
  bool GetBool() const { return m_bBool != 0; }
  const std::string& GetString() const { return m_strText; }
  uintptr_t GetPointer() const { return m_pointer; }
  // The table of a table-kind value; one shared empty table for any other
  // kind, which must not be changed.
  const EvScriptTable& GetTable() const;
  // Null unless the value is of table kind.
  EvScriptTable* GetMutableTable() { return m_nKind == EV_SCRIPTVAR_TABLE ? &m_table : nullptr; }

  bool operator==(int value) const;
  bool operator==(double value) const;
  bool operator==(float value) const;
  bool operator==(const char* text) const;
  bool operator==(const std::string& text) const;

  // The text form written to logs.
  std::string ToText() const;

 private:
  double m_dNumber;
  uint8_t m_bBool;
  std::string m_strText;
  EvScriptTable m_table;
  uintptr_t m_pointer;
  int32_t m_nKind;
};

std::ostream& operator<<(std::ostream& out, const EvScriptVar& value);

// Typed readers: each writes the output and returns it; a value of another
// kind reads as 0, false, null or empty.
int& EvScriptVar_ToInt(int& out, const EvScriptVar& value);
unsigned int& EvScriptVar_ToUInt(unsigned int& out, const EvScriptVar& value);
short& EvScriptVar_ToShort(short& out, const EvScriptVar& value);
char& EvScriptVar_ToChar(char& out, const EvScriptVar& value);
unsigned char& EvScriptVar_ToUChar(unsigned char& out, const EvScriptVar& value);
float& EvScriptVar_ToFloat(float& out, const EvScriptVar& value);
double& EvScriptVar_ToDouble(double& out, const EvScriptVar& value);
int64_t& EvScriptVar_ToInt64(int64_t& out, const EvScriptVar& value);
bool& EvScriptVar_ToBool(bool& out, const EvScriptVar& value);
// Points into the value's own text: valid while it lives unchanged.
char*& EvScriptVar_ToCStr(char*& out, EvScriptVar& value);
const char*& EvScriptVar_ToConstCStr(const char*& out, const EvScriptVar& value);
std::string& EvScriptVar_ToStdString(std::string& out, const EvScriptVar& value);
void*& EvScriptVar_ToPointer(void*& out, const EvScriptVar& value);
EvScriptTable& EvScriptVar_ToTable(EvScriptTable& out, const EvScriptVar& value);

template <class T>
T*& EvScriptVar_ToPointer(T*& out, const EvScriptVar& value) {
  void* p = nullptr;
  out = static_cast<T*>(EvScriptVar_ToPointer(p, value));
  return out;
}

// Conversions as the processor makes them: truncation toward zero, and the
// "integer indefinite" value for NaN and numbers out of range.
int32_t EvScript_DoubleToInt32(double value);
int64_t EvScript_DoubleToInt64(double value);
// The number whose bit pattern is the integer, and back.
double EvScript_BitsToNumber(uint64_t bits);
uint64_t EvScript_NumberToBits(double value);
