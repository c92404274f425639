// The printf-style formatter of all game texts, fed its arguments one at a
// time, each with its own type. The format is split once into literal pieces
// and conversion specs; each feeder writes the next piece and its argument
// with the next spec (plain decimal and text conversions straight into the
// result, the others through a text stream). Nothing is ever reported: an
// invalid spec loses its "%" and stays literal text, an argument whose type
// does not suit its spec writes nothing, surplus arguments are ignored and
// specs without an argument vanish. The FormatBuf family copies a finished
// text into a caller's buffer and answers its length plus one, or -1 (buffer
// untouched) when the buffer is too small.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

class TypedFormatSpec {
 public:
  // Widths and precisions saturate here: a data text asking for a field of
  // two billion characters must not make the stream try to fill it.
  static constexpr int32_t MAX_FIELD_NUMBER = 0xFFFF;

  TypedFormatSpec() = default;
  // Parses the text after "%" up to and including the conversion letter.
  static TypedFormatSpec Parse(const char* text, int length);

  bool IsEmpty() const { return m_cConversion == 0; }
  // Writes an integer by the conversion letter, restoring the stream's base
  // and case afterwards where the letter changed them.
  void WriteInt(std::ostream& stream, int64_t value) const;
  // The writers of the other argument types, each with the same base, case
  // and notation step around the type's own insertion.
  void WriteSigned(std::ostream& stream, int32_t value) const;
  void WriteString(std::ostream& stream, const std::string& text) const;
  void WriteCString(std::ostream& stream, const char* text) const;
  void WritePointer(std::ostream& stream, const void* pointer) const;
  void WriteDouble(std::ostream& stream, double value) const;
  // Flags and precision around one value.
  void Before(std::ostream& stream) const;
  void After(std::ostream& stream) const;

  bool m_bInvalid = false;
  std::string m_strFlags;
  int32_t m_iWidth = 0;
  int32_t m_iPrecision = -1;
  char m_cConversion = 0;
};

class TypedFormatter {
 public:
  explicit TypedFormatter(const char* format);

  void Parse(const char* format);

  TypedFormatter& PutInt(int32_t value);
  TypedFormatter& PutShort(int16_t value);
  TypedFormatter& PutUShort(uint16_t value);
  TypedFormatter& PutUInt(uint32_t value);
  TypedFormatter& PutUChar(uint8_t value);
  TypedFormatter& PutCharPtr(const char* text);
  TypedFormatter& PutCharPtrB(const char* text) { return PutCharPtr(text); }
  // A fixed-size character array: at most size characters, up to a NUL.
  TypedFormatter& PutCharArray(const char* text, int size);
  TypedFormatter& PutStdString(const std::string& text);
  // The second 32-bit integer type: signed for d and i, unsigned otherwise.
  TypedFormatter& PutCharPtrC(int32_t value);
  TypedFormatter& PutDouble(float value);
  TypedFormatter& PutDouble64(double value);

  void EmitLiteral();
  void Finish();
  std::string str();
  const char* c_str();

  size_t GetLiteralCount() const { return m_literalCount - m_literalAt; }
  size_t GetSpecCount() const { return m_specCount - m_specAt; }

 private:
  enum Kind { KIND_SIGNED, KIND_UNSIGNED, KIND_UCHAR, KIND_TEXT, KIND_DOUBLE };
  // Steps 1 to 3 of every feeder; false when the argument is to be ignored.
  bool Lead();
  // Step 5: drain when the last literal piece has gone.
  void Trail();
  TypedFormatter& PutInteger(int64_t value, Kind kind);
  // terminated: the text ends with a NUL at `length` (a C string).
  TypedFormatter& PutText(const char* text, size_t length, bool allowPointer, bool terminated);
  TypedFormatter& PutFloating(double value);
  void Drain();
  // Writes one value through the stream with the spec's flags.
  template <typename Write>
  void Streamed(const TypedFormatSpec& spec, Write write);
  void AddLiteral(const char* text, size_t length);

  std::string m_result;
  std::stringstream m_stream;
  bool m_streamUsed = false;  // the stream holds text not yet in the result
  // The pieces still to come are [m_literalAt, m_literalCount) and
  // [m_specAt, m_specCount); the slots are kept between parses so that a
  // formatter used line after line reuses their storage.
  std::vector<std::string> m_literals;
  std::vector<TypedFormatSpec> m_specs;
  size_t m_literalAt = 0, m_literalCount = 0;
  size_t m_specAt = 0, m_specCount = 0;
};

// The argument types that suit a conversion letter.
const char* GetFormatTypeName(char conversion);

int FormatBuf0(char* buffer, int size, const char* format);
int FormatBufInt(char* buffer, int size, const char* format, int32_t a);
int FormatBufIntStr(char* buffer, int size, const char* format, int32_t a, const char* b);
int FormatBufStrStrInt(char* buffer, int size, const char* format, const char* a, const char* b,
                       int32_t c);
int FormatBufStrStrIntInt(char* buffer, int size, const char* format, const char* a,
                          const char* b, int32_t c, int32_t d);
int FormatBufCharPtr(char* buffer, int size, const char* format, const char* a);
int FormatBufCharPtrB(char* buffer, int size, const char* format, const char* a);
int FormatBufCharPtr2(char* buffer, int size, const char* format, const char* a, const char* b);
int FormatBufStr(char* buffer, int size, const char* format, int32_t a);
int FormatBufLong2(char* buffer, int size, const char* format, int32_t a, int32_t b);
// Two 32-bit integers, the map point and time texts' member.
int FormatBuf2B(char* buffer, int size, const char* format, int32_t a, int32_t b);
int FormatBufLong3(char* buffer, int size, const char* format, int32_t a, int32_t b, int32_t c);
int FormatBufCharPtr4(char* buffer, int size, const char* format, const char* a, const char* b,
                      const char* c, const char* d);
