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

}  // namespace user_record
