// The typed value access and the packed form of a player's database record:
// a missing key reads as the default, an integer of another width is
// converted and a float truncated; the inner record travels as a packet's
// saved form whose byte part ends with a checksum (CRC-32 of the byte part
// before it, XOR the first two little-endian words of the MD5 of the bit
// part). A damaged packet or a wrong checksum is reported, never read past.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ev_base {
class EvDict;
class EvDictValue;
}

namespace user_record {

enum { UNPACK_OK = 0, UNPACK_READ_ERROR = 1, UNPACK_BAD_CHECKSUM = 2 };

// A value's integer: bool, int and int64 converted, a float truncated, else def.
int64_t IntOf(const ev_base::EvDictValue* v, int64_t def);
int64_t GetInt64(const ev_base::EvDict& d, const char* key, int64_t def);
int32_t GetInt(const ev_base::EvDict& d, const char* key, int32_t def);
bool GetBool(const ev_base::EvDict& d, const char* key, bool def);
std::string GetText(const ev_base::EvDict& d, const char* key);
bool GetBin(const ev_base::EvDict& d, const char* key, const void** data, int* size);
void SetInt(ev_base::EvDict& d, const char* key, int32_t value);
void SetInt64(ev_base::EvDict& d, const char* key, int64_t value);
void SetBool(ev_base::EvDict& d, const char* key, bool value);
void SetText(ev_base::EvDict& d, const char* key, const std::string& text);
void SetBin(ev_base::EvDict& d, const char* key, const void* data, int size);

// zlib's CRC-32 of n bytes (from 0), the same value whichever way it is worked out.
uint32_t Crc32(const uint8_t* bytes, size_t n);
uint32_t Checksum(const uint8_t* bytes, int byteCount, const uint8_t* bits, int bitCount);
// The inner record packed with its checksum, as the saved form of a packet.
bool PackInner(ev_base::EvDict& inner, std::string* saved);
// The same saved form made the value's byte buffer (type 11) without a copy
// in between; the value is untouched when the record does not pack.
bool PackInnerInto(ev_base::EvDict& inner, ev_base::EvDictValue* value);
// One of the UNPACK_ codes; a form without the trailing 4 bytes is not checked.
int UnpackInner(const void* data, int size, ev_base::EvDict* inner);

// A value of the inner record as its saved form holds it, read in place:
// the type, the number of types 1 to 4, and the characters of a string (to
// its first zero byte, as a read string ends) or the bytes of a buffer.
struct InnerValue {
  int type = 0;
  union {
    uint8_t b;
    int32_t i;
    int64_t i64;
    float f;
  } number = {};
  const char* bytes = nullptr;
  int size = 0;
};

// As IntOf reads the same value out of a dictionary.
int64_t IntOf(const InnerValue* v, int64_t def);

// The saved form of the inner record read in place, entry by entry, without
// making its dictionary: the entries UnpackInner would put into an empty
// dictionary, in the order they are stored (a name stored twice is met
// twice; the dictionary keeps the later value). The saved form must stay
// unchanged while it is read.
class InnerReader {
 public:
  InnerReader(const void* data, int size);
  // The next entry, or false at the end or at a fault. The name is not
  // terminated; both point into the saved form.
  bool Next(const char** name, size_t* length, InnerValue* value);
  // Reads what is left, then the code UnpackInner gives for the form.
  int Finish();

 private:
  bool Take(int n, const uint8_t** at);
  bool ReadText(const char** text, int* length);
  bool ReadValue(InnerValue* value, int depth);
  bool SkipDict(int depth);
  bool Fail();

  const uint8_t* m_bytes = nullptr;
  int m_byteCount = 0;
  const uint8_t* m_bits = nullptr;
  int m_bitCount = 0;
  int m_at = 0;
  uint32_t m_left = 0;
  bool m_fault = true;
  // Strings whose last byte is not zero: a read packet zeroes that byte
  // before the checksum is worked out, so the checksum is over that form.
  std::vector<int> m_unended;
};

}  // namespace user_record
