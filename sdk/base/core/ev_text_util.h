// Small text services: splitting, numbers to text, hex texts, searches, the
// line reader over an archive, option lists and console command tokens.
// All texts are byte strings; a blank is tab, LF, CR or space.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ev_base {
class EvArchive;
}

// ---- reading one piece of a longer text ----
// Runs read(text) on the piece [start, start + length) as a text of its own
// (the number readers look past the piece otherwise): a short piece is
// copied to the stack, so reading a list of numbers takes no memory.
template <class Read>
auto EvReadTextPiece(const char* start, size_t length, Read&& read) -> decltype(read("")) {
  char shortPiece[64];
  if (length < sizeof shortPiece) {
    memcpy(shortPiece, start, length);
    shortPiece[length] = 0;
    return read(static_cast<const char*>(shortPiece));
  }
  const std::string longPiece(start, length);
  return read(longPiece.c_str());
}

// A piece of one to nine decimal digits as its number, read without atoi
// (which asks the locale about each character); false for any other piece.
inline bool EvReadShortDecimal(const char* start, size_t length, int& value) {
  if (length < 1 || length > 9) return false;
  unsigned number = 0;
  for (size_t n = 0; n < length; ++n) {
    const unsigned digit = static_cast<unsigned>(start[n]) - '0';
    if (digit > 9) return false;
    number = number * 10 + digit;
  }
  value = static_cast<int>(number);
  return true;
}

// ---- splitting (the result vector is appended to) ----
int EvStrSplit(const char* text, const char* delimiters, std::vector<std::string>& out,
               bool skipEmpty);
int EvStrSplitInt(const char* text, const char* delimiters, std::vector<int>& out,
                  bool skipEmpty);
int EvStrSplitFloat(const char* text, const char* delimiters, std::vector<float>& out,
                    bool skipEmpty);

// ---- numbers to text ----
// "%d" into one shared 40-byte buffer, valid until the next call.
const char* EvIntToStr(int value);
// 1234567 -> "1,234,567"; when the buffer is short the leftmost characters go.
// Returns the buffer, or an empty text for a null buffer or size 0.
const char* EvFormatThousands(char* buffer, int size, uint32_t value);
// printf-style into one of four rotating 16 KB buffers (main thread only).
const char* EvTempFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- hexadecimal texts: upper-case digits, no terminator written ----
int EvWriteHex8(char* out, uint8_t value);
int EvWriteHex16(char* out, uint16_t value);
int EvWriteHex32(char* out, uint32_t value);
int EvReadHex8(const char* in, uint8_t& value);
int EvReadHex16(const char* in, uint16_t& value);
int EvReadHex32(const char* in, uint32_t& value);
// The text's length as 4 hex digits, then its bytes; returns length + 4.
int EvWriteHexText(char* out, const char* text);
// Reads a 4-digit length and that many bytes. The buffer form keeps at most
// bufferSize - 1 bytes and terminates them. Both return length + 4.
int EvReadHexText(const char* in, char* buffer, int bufferSize);
int EvReadHexText(const char* in, std::string& out);

// ---- searching and editing ----
const char* EvStrLastChar(const char* str, char c);
const char* EvStrLastOf(const char* str, const char* set);
int EvStrIndexOf(const char* str, char c);
// Removes space, tab, LF and byte 7 in place (not CR). Returns str.
char* EvStrRemoveBlanks(char* str);
bool EvIsAllZero(const void* block, int n);
void EvSwapBytes(void* a, void* b, int n);
// directory + ("\" when the directory is longer than one byte and does not end
// in a separator) + name.
std::string EvJoinPath(const char* directory, const char* name);
inline bool EvIsIdentChar(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
inline bool EvIsBlank(int c) { return c == 9 || c == 10 || c == 13 || c == 32; }

namespace ev_base {

// Reads non-empty text lines from an archive, one byte at a time.
class EvLexical {
 public:
  explicit EvLexical(EvArchive* archive = nullptr);
  EvLexical(const char* text, int length = -1);
  virtual ~EvLexical();

  void SetArchive(EvArchive* archive);
  void SetText(const char* text, int length = -1);

  // Next non-empty line without its line ends; false at the end with nothing read.
  bool ReadLine(char* buffer, int size, int* outLength = nullptr);
  // The same through a 2048-byte buffer; empty at the end.
  std::string ReadLine();

  bool IsValid() const { return m_valid; }
  EvArchive* GetArchive() const { return m_archive; }
  bool IsEnd() const { return m_end; }

 private:
  EvLexical(const EvLexical&) = delete;
  EvLexical& operator=(const EvLexical&) = delete;

  bool m_valid = false;
  bool m_end = false;
  EvArchive* m_archive = nullptr;
  const char* m_textStart = nullptr;
  const char* m_textEnd = nullptr;
  const char* m_textCur = nullptr;
};

}  // namespace ev_base

// Option lists: name=value; name = "quoted ""text"""; flag
class EvCommandLine {
 public:
  EvCommandLine();
  explicit EvCommandLine(const char* text);
  ~EvCommandLine();

  bool Parse(const char* text);
  void Clear();

  // First pair whose name equals name ignoring case.
  bool GetOption(const char* name, const char** value = nullptr) const;
  int GetCount() const { return m_count; }
  bool GetPair(int index, const char** name, const char** value = nullptr) const;
  bool HasError() const { return m_error; }

 private:
  EvCommandLine(const EvCommandLine&) = delete;
  EvCommandLine& operator=(const EvCommandLine&) = delete;
  bool ReadItem(bool store);

  int m_pos = 0;
  bool m_error = false;
  bool m_noValue = false;
  int m_count = 0;
  char* m_text = nullptr;
  const char** m_pairs = nullptr;  // name, value, name, value...
};

// One console command split into words.
struct EvCommandTokenRecord {
  enum { MAX_ARGS = 64, TEXT_SIZE = 2048 };

  int count = 0;  // number of argument words, -1 format error, -2 too many words
  const char* name = nullptr;
  const char* args[MAX_ARGS] = {};
  char text[TEXT_SIZE] = {};

  EvCommandTokenRecord() = default;
  // Copies point into their own text.
  EvCommandTokenRecord(const EvCommandTokenRecord& other);
  EvCommandTokenRecord& operator=(const EvCommandTokenRecord& other);
};

// Splits the first command of text into the record; returns the text of the
// next command (after ';' and blanks; a pointer into text, not into the
// record) or null when none follows.
const char* EvCommandTokens(EvCommandTokenRecord* record, const char* text);
// Appends one word behind the last entry (cut at the end of the buffer).
void EvCommandTokensAppend(EvCommandTokenRecord* record, const char* word);
