#include "shared/misc/typed_formatter.h"

#include <charconv>
#include <cstring>

namespace {

const char kConversions[] = "dui%oxXfeEcsp";
const int32_t kMaxFieldNumber = TypedFormatSpec::MAX_FIELD_NUMBER;

bool IsIntegerConversion(char c) { return c && strchr("duioxX", c) != nullptr; }
bool IsFloatConversion(char c) { return c == 'f' || c == 'e' || c == 'E'; }

int32_t ReadNumber(const char* text, int length, int* i) {
  int32_t n = 0;
  while (*i < length && text[*i] >= '0' && text[*i] <= '9') {
    if (n < kMaxFieldNumber) n = n * 10 + (text[*i] - '0');
    if (n > kMaxFieldNumber) n = kMaxFieldNumber;
    ++*i;
  }
  return n;
}

}  // namespace

// ---- spec ---------------------------------------------------------------------------

TypedFormatSpec TypedFormatSpec::Parse(const char* text, int length) {
  TypedFormatSpec spec;
  if (length <= 0) {
    spec.m_bInvalid = true;
    return spec;
  }
  const char conversion = text[length - 1];
  int i = 0;
  while (i < length - 1 && text[i] && strchr("+-#0", text[i])) spec.m_strFlags += text[i++];
  spec.m_iWidth = ReadNumber(text, length - 1, &i);
  if (i < length - 1 && text[i] == '.') {
    ++i;
    spec.m_iPrecision = ReadNumber(text, length - 1, &i);
  }
  if (IsIntegerConversion(conversion) && i + 2 <= length - 1 && text[i] == 'l' &&
      text[i + 1] == 'l')
    i += 2;
  spec.m_cConversion = conversion;
  const bool plainPercent = conversion == '%' && length == 1;
  if (i != length - 1 || (conversion == '%' && !plainPercent)) {
    spec = TypedFormatSpec();
    spec.m_bInvalid = true;
  }
  return spec;
}

void TypedFormatSpec::Before(std::ostream& stream) const {
  const bool left = m_strFlags.find('-') != std::string::npos;
  if (m_strFlags.find('+') != std::string::npos) stream.setf(std::ios::showpos);
  if (left)
    stream.setf(std::ios::left, std::ios::adjustfield);
  else if (m_strFlags.find('0') != std::string::npos)
    stream.fill('0');
  if (m_strFlags.find('#') != std::string::npos) {
    stream.setf(std::ios::showbase);
    if (IsFloatConversion(m_cConversion)) stream.setf(std::ios::showpoint);
  }
  if (m_iWidth > 0) stream.width(m_iWidth);
  if (m_iPrecision != -1) stream.precision(m_iPrecision);
}

void TypedFormatSpec::After(std::ostream& stream) const {
  const bool left = m_strFlags.find('-') != std::string::npos;
  if (m_iPrecision != -1) stream.precision(6);
  if (m_strFlags.find('+') != std::string::npos) stream.unsetf(std::ios::showpos);
  if (left)
    stream.setf(std::ios::right, std::ios::adjustfield);
  else if (m_strFlags.find('0') != std::string::npos)
    stream.fill(' ');
  if (m_strFlags.find('#') != std::string::npos) {
    if (IsFloatConversion(m_cConversion)) stream.unsetf(std::ios::showpoint);
    stream.unsetf(std::ios::showbase);
  }
}

namespace {

// The conversion letter's base, case and notation around one insertion,
// each put back where the letter changed it.
template <typename Insert>
void Converted(std::ostream& stream, char conversion, Insert insert) {
  switch (conversion) {
    case 'X':
      stream.setf(std::ios::uppercase);
      stream << std::hex;
      insert();
      stream.unsetf(std::ios::uppercase);
      stream << std::dec;
      break;
    case 'x':
      stream << std::hex;
      insert();
      stream << std::dec;
      break;
    case 'o':
      stream << std::oct;
      insert();
      stream << std::dec;
      break;
    case 'e':
      stream.setf(std::ios::scientific, std::ios::floatfield);
      insert();
      stream.setf(std::ios::fixed, std::ios::floatfield);
      break;
    case 'E':
      stream.setf(std::ios::scientific, std::ios::floatfield);
      stream.setf(std::ios::uppercase);
      insert();
      stream.unsetf(std::ios::uppercase);
      stream.setf(std::ios::fixed, std::ios::floatfield);
      break;
    case 'f':
      stream.setf(std::ios::fixed, std::ios::floatfield);
      insert();
      break;
    default:
      insert();
      break;
  }
}

}  // namespace

void TypedFormatSpec::WriteInt(std::ostream& stream, int64_t value) const {
  Converted(stream, m_cConversion, [&] { stream << value; });
}

void TypedFormatSpec::WriteSigned(std::ostream& stream, int32_t value) const {
  Converted(stream, m_cConversion, [&] { stream << static_cast<long>(value); });
}

void TypedFormatSpec::WriteString(std::ostream& stream, const std::string& text) const {
  Converted(stream, m_cConversion, [&] { stream << text; });
}

void TypedFormatSpec::WriteCString(std::ostream& stream, const char* text) const {
  Converted(stream, m_cConversion, [&] { stream << (text ? text : ""); });
}

void TypedFormatSpec::WritePointer(std::ostream& stream, const void* pointer) const {
  Converted(stream, m_cConversion, [&] { stream << pointer; });
}

void TypedFormatSpec::WriteDouble(std::ostream& stream, double value) const {
  switch (m_cConversion) {
    case 'f':
      stream.setf(std::ios::fixed, std::ios::floatfield);
      stream << value;
      break;
    case 'e':
      stream.setf(std::ios::scientific, std::ios::floatfield);
      stream << value;
      stream.setf(std::ios::fixed, std::ios::floatfield);
      break;
    case 'E':
      stream.setf(std::ios::scientific, std::ios::floatfield);
      stream.setf(std::ios::uppercase);
      stream << value;
      stream.unsetf(std::ios::uppercase);
      stream.setf(std::ios::fixed, std::ios::floatfield);
      break;
    default:
      stream << value;  // the stream's current notation
      break;
  }
}

// ---- formatter --------------------------------------------------------------------

TypedFormatter::TypedFormatter(const char* format) {
  const std::string copy = format ? format : "";
  Parse(copy.c_str());
}

void TypedFormatter::AddLiteral(const char* text, size_t length) {
  if (m_literalCount == m_literals.size()) m_literals.emplace_back();
  m_literals[m_literalCount++].assign(text, length);
}

void TypedFormatter::Parse(const char* format) {
  m_stream.clear();
  Drain();
  m_result.clear();
  m_literalAt = m_literalCount = 0;
  m_specAt = m_specCount = 0;
  const char* text = format ? format : "";
  const char* p = text;
  for (;;) {
    const char* percent = strchr(p, '%');
    if (!percent) {
      if (*p) AddLiteral(p, strlen(p));
      return;
    }
    AddLiteral(p, static_cast<size_t>(percent - p));
    const char* letter = strpbrk(percent + 1, kConversions);
    if (!letter) {
      m_literals[m_literalCount - 1].append(percent + 1);
      return;
    }
    TypedFormatSpec spec = TypedFormatSpec::Parse(percent + 1, static_cast<int>(letter - percent));
    if (m_specCount == m_specs.size()) m_specs.emplace_back();
    if (spec.m_bInvalid) {
      // The "%" goes; what followed it stays literal text.
      m_specs[m_specCount++] = TypedFormatSpec();
      p = percent + 1;
    } else {
      m_specs[m_specCount++] = std::move(spec);
      p = letter + 1;
    }
  }
}

void TypedFormatter::EmitLiteral() {
  if (m_literalAt == m_literalCount) return;
  m_result += m_literals[m_literalAt++];
}

bool TypedFormatter::Lead() {
  if (m_literalAt == m_literalCount) return false;
  EmitLiteral();
  while (m_specAt < m_specCount &&
         (m_specs[m_specAt].m_cConversion == '%' || m_specs[m_specAt].IsEmpty())) {
    if (m_specs[m_specAt].m_cConversion == '%') m_result += '%';
    ++m_specAt;
    EmitLiteral();
  }
  return true;
}

void TypedFormatter::Trail() {
  if (m_literalAt == m_literalCount) Drain();
}

void TypedFormatter::Drain() {
  if (!m_streamUsed) return;
  m_result += m_stream.str();
  m_stream.str(std::string());
  m_streamUsed = false;
}

template <typename Write>
void TypedFormatter::Streamed(const TypedFormatSpec& spec, Write write) {
  spec.Before(m_stream);
  write(m_stream);
  spec.After(m_stream);
  m_streamUsed = true;
  Drain();
}

TypedFormatter& TypedFormatter::PutInteger(int64_t value, Kind kind) {
  if (!Lead()) return *this;
  if (m_specAt < m_specCount) {
    const TypedFormatSpec& spec = m_specs[m_specAt++];
    const char c = spec.m_cConversion;
    const bool isSigned = c == 'd' || c == 'i';
    const bool isUnsigned = c == 'u' || c == 'o' || c == 'x' || c == 'X';
    if (isSigned || isUnsigned) {
      int64_t shown = value;
      if (kind != KIND_UCHAR) {
        const uint32_t bits = static_cast<uint32_t>(value);
        shown = isSigned ? static_cast<int64_t>(static_cast<int32_t>(bits)) : static_cast<int64_t>(bits);
      }
      if ((isSigned || c == 'u') && spec.m_strFlags.empty() && spec.m_iWidth <= 0 && spec.m_iPrecision == -1) {
        // A plain decimal: what the stream would write, without it.
        char digits[24];
        const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, shown);
        m_result.append(digits, static_cast<size_t>(end.ptr - digits));
      } else if (isSigned && kind != KIND_UCHAR) {
        Streamed(spec, [&spec, shown](std::ostream& stream) {
          spec.WriteSigned(stream, static_cast<int32_t>(shown));
        });
      } else {
        Streamed(spec, [&spec, shown](std::ostream& stream) { spec.WriteInt(stream, shown); });
      }
    } else if (c == 'c' && kind == KIND_UCHAR) {
      Streamed(spec, [value](std::ostream& stream) { stream << static_cast<char>(value); });
    }
  }
  Trail();
  return *this;
}

TypedFormatter& TypedFormatter::PutText(const char* text, size_t length, bool allowPointer, bool terminated) {
  if (!Lead()) return *this;
  if (m_specAt < m_specCount) {
    const TypedFormatSpec& spec = m_specs[m_specAt++];
    if (spec.m_cConversion == 's' && text) {
      size_t n = length;
      if (spec.m_iPrecision >= 0 && static_cast<size_t>(spec.m_iPrecision) < n)
        n = static_cast<size_t>(spec.m_iPrecision);
      if (spec.m_strFlags.empty() && spec.m_iWidth <= 0)
        m_result.append(text, n);
      else if (terminated && n == length)
        Streamed(spec, [&spec, text](std::ostream& stream) { spec.WriteCString(stream, text); });
      else
        Streamed(spec, [&spec, text, n](std::ostream& stream) { spec.WriteString(stream, std::string(text, n)); });
    } else if (spec.m_cConversion == 'p' && allowPointer) {
      Streamed(spec, [&spec, text](std::ostream& stream) { spec.WritePointer(stream, text); });
    }
  }
  Trail();
  return *this;
}

TypedFormatter& TypedFormatter::PutFloating(double value) {
  if (!Lead()) return *this;
  if (m_specAt < m_specCount) {
    const TypedFormatSpec& spec = m_specs[m_specAt++];
    Streamed(spec, [&spec, value](std::ostream& stream) { spec.WriteDouble(stream, value); });
  }
  Trail();
  return *this;
}

TypedFormatter& TypedFormatter::PutInt(int32_t value) { return PutInteger(value, KIND_SIGNED); }
TypedFormatter& TypedFormatter::PutShort(int16_t value) { return PutInteger(value, KIND_SIGNED); }
TypedFormatter& TypedFormatter::PutUShort(uint16_t value) { return PutInteger(value, KIND_UNSIGNED); }
TypedFormatter& TypedFormatter::PutUInt(uint32_t value) { return PutInteger(value, KIND_UNSIGNED); }
TypedFormatter& TypedFormatter::PutUChar(uint8_t value) { return PutInteger(value, KIND_UCHAR); }
TypedFormatter& TypedFormatter::PutCharPtrC(int32_t value) { return PutInteger(value, KIND_SIGNED); }

TypedFormatter& TypedFormatter::PutCharPtr(const char* text) {
  return PutText(text, text ? strlen(text) : 0, true, true);
}

TypedFormatter& TypedFormatter::PutCharArray(const char* text, int size) {
  size_t n = 0;
  while (text && static_cast<int>(n) < size && text[n]) ++n;
  return PutText(text, n, true, false);
}

TypedFormatter& TypedFormatter::PutStdString(const std::string& text) {
  return PutText(text.c_str(), text.size(), false, false);
}

TypedFormatter& TypedFormatter::PutDouble(float value) { return PutFloating(value); }
TypedFormatter& TypedFormatter::PutDouble64(double value) { return PutFloating(value); }

void TypedFormatter::Finish() {
  while (m_literalAt < m_literalCount) {
    EmitLiteral();
    if (m_specAt < m_specCount) {
      if (m_specs[m_specAt].m_cConversion == '%') m_result += '%';
      ++m_specAt;
    }
  }
  m_literalAt = m_literalCount = 0;
  m_specAt = m_specCount = 0;
  Drain();
}

std::string TypedFormatter::str() {
  Finish();
  return m_result;
}

const char* TypedFormatter::c_str() {
  Finish();
  return m_result.c_str();
}

// ---- helpers ------------------------------------------------------------------------

const char* GetFormatTypeName(char conversion) {
  switch (conversion) {
    case 'c':
      return "字符";
    case 'd':
    case 'i':
      return "带符号十进制整数[short,int,long,Int64]";
    case 'o':
      return "无符号八进制整数[unsigned short,unsigned int,unsigned long ,unsigned Int64]";
    case 'u':
      return "无符号十进制整数[unsigned short,unsigned int,unsigned long ,unsigned Int64]";
    case 'x':
      return "无符号十六进制整数，用小写字母<abcdef>[unsigned short,unsigned int,unsigned long ,unsigned Int64]";
    case 'X':
      return "无符号十六进制整数，用大写字母<ABCDEF>[unsigned short,unsigned int,unsigned long ,unsigned Int64]";
    case 'e':
    case 'E':
      return "浮点数，科学计数法显示[float,double]";
    case 'f':
      return "浮点数[float,double]";
    case 'p':
      return "void指针";
    case 's':
      return "c风格字符串或string";
    default:
      return "未知类型";
  }
}

namespace {

int CopyOut(TypedFormatter& f, char* buffer, int size) {
  const std::string& text = f.str();
  const int needed = static_cast<int>(text.size()) + 1;
  if (!buffer || size < needed) return -1;
  memcpy(buffer, text.c_str(), static_cast<size_t>(needed));
  return needed;
}

}  // namespace

int FormatBuf0(char* buffer, int size, const char* format) {
  TypedFormatter f(format);
  return CopyOut(f, buffer, size);
}

int FormatBufInt(char* buffer, int size, const char* format, int32_t a) {
  TypedFormatter f(format);
  f.PutInt(a);
  return CopyOut(f, buffer, size);
}

int FormatBufIntStr(char* buffer, int size, const char* format, int32_t a, const char* b) {
  TypedFormatter f(format);
  f.PutInt(a).PutCharPtr(b);
  return CopyOut(f, buffer, size);
}

int FormatBufStrStrInt(char* buffer, int size, const char* format, const char* a, const char* b,
                       int32_t c) {
  TypedFormatter f(format);
  f.PutCharPtr(a).PutCharPtr(b).PutInt(c);
  return CopyOut(f, buffer, size);
}

int FormatBufStrStrIntInt(char* buffer, int size, const char* format, const char* a,
                          const char* b, int32_t c, int32_t d) {
  TypedFormatter f(format);
  f.PutCharPtr(a).PutCharPtr(b).PutInt(c).PutInt(d);
  return CopyOut(f, buffer, size);
}

int FormatBufCharPtr(char* buffer, int size, const char* format, const char* a) {
  TypedFormatter f(format);
  f.PutCharPtr(a);
  return CopyOut(f, buffer, size);
}

int FormatBufCharPtrB(char* buffer, int size, const char* format, const char* a) {
  TypedFormatter f(format);
  f.PutCharPtrB(a);
  return CopyOut(f, buffer, size);
}

int FormatBufCharPtr2(char* buffer, int size, const char* format, const char* a, const char* b) {
  TypedFormatter f(format);
  f.PutCharPtr(a).PutCharPtr(b);
  return CopyOut(f, buffer, size);
}

int FormatBufStr(char* buffer, int size, const char* format, int32_t a) {
  TypedFormatter f(format);
  f.PutCharPtrC(a);
  return CopyOut(f, buffer, size);
}

int FormatBufLong2(char* buffer, int size, const char* format, int32_t a, int32_t b) {
  TypedFormatter f(format);
  f.PutCharPtrC(a).PutCharPtrC(b);
  return CopyOut(f, buffer, size);
}

int FormatBuf2B(char* buffer, int size, const char* format, int32_t a, int32_t b) {
  TypedFormatter f(format);
  f.PutInt(a).PutInt(b);
  return CopyOut(f, buffer, size);
}

int FormatBufLong3(char* buffer, int size, const char* format, int32_t a, int32_t b, int32_t c) {
  TypedFormatter f(format);
  f.PutCharPtrC(a).PutCharPtrC(b).PutCharPtrC(c);
  return CopyOut(f, buffer, size);
}

int FormatBufCharPtr4(char* buffer, int size, const char* format, const char* a, const char* b,
                      const char* c, const char* d) {
  TypedFormatter f(format);
  f.PutCharPtr(a).PutCharPtr(b).PutCharPtr(c).PutCharPtr(d);
  return CopyOut(f, buffer, size);
}
