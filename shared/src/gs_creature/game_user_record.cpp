// The player's database record: a few plain columns and one binary value
// holding the inner record packed into a packet with a checksum.
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "base/core/ev_md5.h"
#include "base/core/ev_mem_packet.h"
#include "base/data/ev_dict.h"
#include "base/data/ev_dict_number.h"
#include "cre_internal.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_guild/gs_guild.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/gs_item_soulflash.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_creature/user_record.h"
#include "shared/gs_scene/scene_position.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/skill_container.h"

using ev_base::EvDict;
using ev_base::EvDictValue;
using ev_base::EvMemPacket;
using namespace cre_internal;

// ---- typed values ----

namespace user_record {

int64_t IntOf(const EvDictValue* v, int64_t def) {
  if (!v) return def;
  switch (v->m_iType) {
    case ev_base::EVDICT_BOOL: return v->m_data.b;
    case ev_base::EVDICT_INT: return v->m_data.i;
    case ev_base::EVDICT_INT64: return v->m_data.i64;
    case ev_base::EVDICT_FLOAT: return ev_base::EvDictFloatToInt64(v->m_data.f);
    default: return def;
  }
}

int64_t GetInt64(const EvDict& d, const char* key, int64_t def) { return IntOf(d.Find(key), def); }

int32_t GetInt(const EvDict& d, const char* key, int32_t def) {
  return static_cast<int32_t>(GetInt64(d, key, def));
}

bool GetBool(const EvDict& d, const char* key, bool def) { return GetInt64(d, key, def ? 1 : 0) != 0; }

std::string GetText(const EvDict& d, const char* key) { return d.GetString(key, ""); }

bool GetBin(const EvDict& d, const char* key, const void** data, int* size) {
  const EvDictValue* v = d.Find(key);
  return v && v->GetBuffer(data, size);
}

void SetInt(EvDict& d, const char* key, int32_t value) {
  EvDictValue* v = d.GetOrAdd(key);
  v->Clear();
  v->m_iType = ev_base::EVDICT_INT;
  v->m_data.i = value;
}

void SetInt64(EvDict& d, const char* key, int64_t value) {
  EvDictValue* v = d.GetOrAdd(key);
  v->Clear();
  v->m_iType = ev_base::EVDICT_INT64;
  v->m_data.i64 = value;
}

void SetBool(EvDict& d, const char* key, bool value) {
  EvDictValue* v = d.GetOrAdd(key);
  v->Clear();
  v->m_iType = ev_base::EVDICT_BOOL;
  v->m_data.b = value ? 1 : 0;
}

void SetText(EvDict& d, const char* key, const std::string& text) { d.GetOrAdd(key)->AllocString(text.c_str()); }

void SetBin(EvDict& d, const char* key, const void* data, int size) {
  d.GetOrAdd(key)->SetBufferBytes(data, size);
}

namespace {

// The first two little-endian words of the MD5 of the bytes, XORed.
uint32_t Md5Words(const uint8_t* bytes, size_t n) {
  EvMD5 md5;
  md5.Init();
  md5.Update(bytes, n);
  md5.Final();
  uint8_t digest[16];
  md5.GetDigest(digest);
  uint32_t w0, w1;
  memcpy(&w0, digest, 4);
  memcpy(&w1, digest + 4, 4);
  return w0 ^ w1;
}

#if defined(__x86_64__)
// The CRC-32 register (the bit-reflected form zlib keeps, before its final
// inversion) carried over n bytes, n a multiple of 16 and at least 64, by
// folding 128-bit lanes with carry-less multiplications and a Barrett
// reduction at the end. The constants are powers of x modulo the CRC
// polynomial in the reflected domain: x^(4*128+32) and x^(4*128-32) fold
// four lanes at once, x^(128+32) and x^(128-32) one, x^64 takes 128 bits to
// 64, then the polynomial and its quotient reduce to 32.
#define EV_CRC_TARGET __attribute__((target("pclmul,sse4.1")))
EV_CRC_TARGET inline __m128i Load128(const uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
// x carried over 128 bits by the constants k, then the next lane added.
EV_CRC_TARGET inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

EV_CRC_TARGET uint32_t FoldCrc(uint32_t state, const uint8_t* p, size_t n) {
  const __m128i fold4 = _mm_set_epi64x(0x01c6e41596LL, 0x0154442bd4LL);
  const __m128i fold1 = _mm_set_epi64x(0x00ccaa009eLL, 0x01751997d0LL);
  const __m128i to64 = _mm_set_epi64x(0, 0x0163cd6124LL);
  const __m128i poly = _mm_set_epi64x(0x01f7011641LL, 0x01db710641LL);
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  __m128i x1 = _mm_xor_si128(Load128(p), _mm_cvtsi32_si128(static_cast<int>(state)));
  __m128i x2 = Load128(p + 16), x3 = Load128(p + 32), x4 = Load128(p + 48);
  p += 64;
  n -= 64;
  for (; n >= 64; p += 64, n -= 64) {
    x1 = Fold(x1, fold4, Load128(p));
    x2 = Fold(x2, fold4, Load128(p + 16));
    x3 = Fold(x3, fold4, Load128(p + 32));
    x4 = Fold(x4, fold4, Load128(p + 48));
  }
  x1 = Fold(x1, fold1, x2);
  x1 = Fold(x1, fold1, x3);
  x1 = Fold(x1, fold1, x4);
  for (; n >= 16; p += 16, n -= 16) x1 = Fold(x1, fold1, Load128(p));
  // 128 bits to 64.
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, fold1, 0x10));
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 4), _mm_clmulepi64_si128(_mm_and_si128(x1, low32), to64, 0x00));
  // Barrett: 64 bits to the 32 of the register.
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), poly, 0x00);
  return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}

bool CanFold() {
  static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return can;
}
#undef EV_CRC_TARGET
#endif

}  // namespace

uint32_t Crc32(const uint8_t* bytes, size_t n) {
  uint32_t crc = 0;
#if defined(__x86_64__)
  // The record is checksummed on every save and load: the bulk folds, the
  // last bytes (and short records) go through zlib.
  if (n >= 64 && CanFold()) {
    const size_t bulk = n & ~size_t(15);
    crc = ~FoldCrc(~crc, bytes, bulk);
    bytes += bulk;
    n -= bulk;
  }
#endif
  return static_cast<uint32_t>(crc32(crc, bytes, static_cast<uInt>(n)));
}

uint32_t Checksum(const uint8_t* bytes, int byteCount, const uint8_t* bits, int bitCount) {
  const uint32_t crc = Crc32(bytes, byteCount > 0 ? static_cast<size_t>(byteCount) : 0);
  // A record writes no bits: the digest of nothing is worked out once.
  static const uint8_t kNoBytes[1] = {0};
  static const uint32_t kNothing = Md5Words(kNoBytes, 0);
  const size_t bitBytes = static_cast<size_t>((bitCount + 7) / 8);
  return crc ^ (bitBytes == 0 ? kNothing : Md5Words(bits, bitBytes));
}

namespace {

// One packet of the largest size for each thread, made once and reused, so a
// save or load allocates nothing for its packet.
EvMemPacket& ThreadPacket() {
  thread_local EvMemPacket packet(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
  return packet;
}

// The inner record and its checksum written into the thread's packet, which
// is returned; null when it does not pack.
const EvMemPacket* PackWithChecksum(EvDict& inner) {
  EvMemPacket& p = ThreadPacket();
  p.BeginWrite();
  if (!EvDict::SerializePacket(p, inner) || p.IsError()) return nullptr;
  uint32_t sum = Checksum(p.GetByteBuffer(), p.GetBytePosition(), p.GetBitBuffer(), p.GetBitPosition());
  p.SerializeValue(sum);
  return p.IsError() ? nullptr : &p;
}

}  // namespace

bool PackInner(EvDict& inner, std::string* saved) {
  const EvMemPacket* p = PackWithChecksum(inner);
  if (!p) return false;
  int size = p->GetSaveSize();
  saved->assign(static_cast<size_t>(size), '\0');
  return p->SaveToBuffer(&(*saved)[0], &size);
}

bool PackInnerInto(EvDict& inner, EvDictValue* value) {
  const EvMemPacket* p = PackWithChecksum(inner);
  if (!p) return false;
  // The saved form goes straight into the value's own buffer.
  int size = p->GetSaveSize();
  auto* buffer = new ev_base::EvDictBuffer();
  buffer->m_pData = new uint8_t[static_cast<size_t>(size)];
  buffer->m_iSize = buffer->m_iCapacity = size;
  if (!p->SaveToBuffer(buffer->m_pData, &size)) {
    delete buffer;
    return false;
  }
  value->Clear();
  value->m_iType = ev_base::EVDICT_BUFFER;
  value->m_data.buffer = buffer;
  return true;
}

int UnpackInner(const void* data, int size, EvDict* inner) {
  // The thread's packet: loading copies the saved form into room it has.
  EvMemPacket& p = ThreadPacket();
  p.AssignSaved(data, size);
  if (p.IsError() || p.GetMode() != EvMemPacket::MODE_READ) return UNPACK_READ_ERROR;
  EvDict::SerializePacket(p, *inner);
  if (p.IsError()) return UNPACK_READ_ERROR;
  int bytePos = 0, bitPos = 0;
  p.GetPositions(&bytePos, &bitPos);
  if (p.GetByteLimit() - bytePos < 4) return UNPACK_OK;
  uint32_t stored = 0;
  p.SerializeValue(stored);
  const uint32_t sum = Checksum(p.GetByteBuffer(), p.GetByteLimit() - 4, p.GetBitBuffer(), p.GetBitLimit());
  return stored == sum ? UNPACK_OK : UNPACK_BAD_CHECKSUM;
}

int64_t IntOf(const InnerValue* v, int64_t def) {
  if (!v) return def;
  switch (v->type) {
    case ev_base::EVDICT_BOOL: return v->number.b;
    case ev_base::EVDICT_INT: return v->number.i;
    case ev_base::EVDICT_INT64: return v->number.i64;
    case ev_base::EVDICT_FLOAT: return ev_base::EvDictFloatToInt64(v->number.f);
    default: return def;
  }
}

// Every check below is the one a packet makes loading the saved form and
// reading the dictionary out of it, in the same order.
InnerReader::InnerReader(const void* data, int size) {
  if (!data || size < 4) return;
  const uint8_t* in = static_cast<const uint8_t*>(data);
  const int bytes = in[0] | in[1] << 8;
  if (size < bytes + 4) return;
  const int bits = in[2 + bytes] | in[3 + bytes] << 8;
  if (size != 4 + bytes + (bits + 7) / 8) return;
  if (bytes > EvMemPacket::MAX_BYTES || bits > EvMemPacket::MAX_BITS) return;
  m_bytes = in + 2;
  m_byteCount = bytes;
  m_bits = in + 4 + bytes;
  m_bitCount = bits;
  const uint8_t* at = nullptr;
  // The marker byte is not looked at.
  if (!Take(1, &at) || !Take(4, &at)) return;
  uint32_t count = 0;
  memcpy(&count, at, 4);
  if (count > ev_base::EVDICT_PACKET_MAX_ENTRIES) return;
  m_left = count;
  m_fault = false;
}

bool InnerReader::Fail() {
  m_fault = true;
  m_left = 0;
  return false;
}

bool InnerReader::Take(int n, const uint8_t** at) {
  if (n > m_byteCount - m_at) return false;
  *at = m_bytes + m_at;
  m_at += n;
  return true;
}

bool InnerReader::ReadText(const char** text, int* length) {
  const uint8_t* at = nullptr;
  if (!Take(2, &at)) return false;
  const int n = at[0] | at[1] << 8;
  if (n == 0 || !Take(n, &at)) return false;
  if (at[n - 1] != 0) m_unended.push_back(static_cast<int>(at - m_bytes) + n - 1);
  *text = reinterpret_cast<const char*>(at);
  *length = static_cast<int>(strnlen(*text, static_cast<size_t>(n - 1)));
  return true;
}

bool InnerReader::ReadValue(InnerValue* value, int depth) {
  const uint8_t* at = nullptr;
  if (!Take(1, &at)) return false;
  *value = InnerValue();
  value->type = *at;
  switch (value->type) {
    case ev_base::EVDICT_BOOL:
      if (!Take(1, &at)) return false;
      value->number.b = *at;
      return true;
    case ev_base::EVDICT_INT:
    case ev_base::EVDICT_FLOAT:
      if (!Take(4, &at)) return false;
      memcpy(&value->number, at, 4);
      return true;
    case ev_base::EVDICT_INT64:
      if (!Take(8, &at)) return false;
      memcpy(&value->number, at, 8);
      return true;
    case ev_base::EVDICT_STRING: return ReadText(&value->bytes, &value->size);
    case ev_base::EVDICT_BLOCK8:
    case ev_base::EVDICT_BLOCK12:
    case ev_base::EVDICT_BLOCK16:
    case ev_base::EVDICT_BLOCK64: return Take(ev_base::EvDictBlockSize(value->type), &at);
    case ev_base::EVDICT_DICT:
      // Nested records are read past, as deep as a dictionary would follow them.
      return depth < 64 && SkipDict(depth + 1);
    case ev_base::EVDICT_BUFFER: {
      if (!Take(2, &at)) return false;
      const int n = at[0] | at[1] << 8;
      if (!Take(n, &at)) return false;
      value->bytes = reinterpret_cast<const char*>(at);
      value->size = n;
      return true;
    }
    default: return true;
  }
}

bool InnerReader::SkipDict(int depth) {
  const uint8_t* at = nullptr;
  if (!Take(1, &at) || !Take(4, &at)) return false;
  uint32_t count = 0;
  memcpy(&count, at, 4);
  if (count > ev_base::EVDICT_PACKET_MAX_ENTRIES) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const char* name = nullptr;
    int length = 0;
    InnerValue value;
    if (!ReadText(&name, &length) || !ReadValue(&value, depth)) return false;
  }
  return true;
}

bool InnerReader::Next(const char** name, size_t* length, InnerValue* value) {
  if (m_fault || m_left == 0) return false;
  --m_left;
  // The name and the common values are read with a cursor of their own: a
  // record is some seventy of them, and member updates after each byte
  // store would go to memory.
  const uint8_t* p = m_bytes + m_at;
  const uint8_t* const end = m_bytes + m_byteCount;
  if (end - p < 2) return Fail();
  const int n = p[0] | p[1] << 8;
  p += 2;
  if (n == 0 || n > end - p) return Fail();
  if (p[n - 1] != 0) m_unended.push_back(static_cast<int>(p - m_bytes) + n - 1);
  *name = reinterpret_cast<const char*>(p);
  *length = strnlen(*name, static_cast<size_t>(n - 1));
  p += n;
  if (p == end) return Fail();
  const int type = *p++;
  int size = 0;
  switch (type) {
    case ev_base::EVDICT_INT: size = 4; break;
    case ev_base::EVDICT_INT64: size = 8; break;
    case ev_base::EVDICT_BOOL: size = 1; break;
    default:
      m_at = static_cast<int>(p - 1 - m_bytes);
      return ReadValue(value, 0) || Fail();
  }
  if (size > end - p) return Fail();
  *value = InnerValue();
  value->type = type;
  memcpy(&value->number, p, static_cast<size_t>(size));
  m_at = static_cast<int>(p + size - m_bytes);
  return true;
}

int InnerReader::Finish() {
  const char* name = nullptr;
  size_t length = 0;
  InnerValue value;
  while (Next(&name, &length, &value)) {
  }
  if (m_fault) return UNPACK_READ_ERROR;
  if (m_byteCount - m_at < 4) return UNPACK_OK;
  uint32_t stored = 0;
  memcpy(&stored, m_bytes + m_at, 4);
  uint32_t sum = 0;
  if (m_unended.empty()) {
    sum = Checksum(m_bytes, m_byteCount - 4, m_bits, m_bitCount);
  } else {
    std::vector<uint8_t> ended(m_bytes, m_bytes + m_byteCount);
    for (int at : m_unended) ended[static_cast<size_t>(at)] = 0;
    sum = Checksum(ended.data(), m_byteCount - 4, m_bits, m_bitCount);
  }
  return stored == sum ? UNPACK_OK : UNPACK_BAD_CHECKSUM;
}

}  // namespace user_record

using namespace user_record;

namespace {

// "first<inner>second<after>" for each pair the filter keeps, numbers in
// decimal as std::to_string writes them, made in the one buffer given (a
// save reuses it).
template <class Map, class Keep>
const std::string& NumberPairs(std::string& out, const Map& pairs, char inner, char after, Keep keep) {
  // Two numbers of at most 11 characters and two separators a pair.
  out.resize(pairs.size() * 24);
  char* w = &out[0];
  for (const auto& item : pairs) {
    if (!keep(item)) continue;
    w = std::to_chars(w, w + 11, item.first).ptr;
    *w++ = inner;
    w = std::to_chars(w, w + 11, item.second).ptr;
    *w++ = after;
  }
  out.resize(static_cast<size_t>(w - out.data()));
  return out;
}

// The key's value made a byte buffer of exactly size bytes, which the caller
// writes: what SetBin of the same bytes leaves, without a copy in between.
uint8_t* NewBin(EvDict& d, const char* key, int size) {
  auto* buffer = new ev_base::EvDictBuffer();
  if (size > 0) {
    buffer->m_pData = new uint8_t[static_cast<size_t>(size)];
    buffer->m_iCapacity = size;
  }
  buffer->m_iSize = size;
  EvDictValue* v = d.GetOrAdd(key);
  v->Clear();
  v->m_iType = ev_base::EVDICT_BUFFER;
  v->m_data.buffer = buffer;
  return buffer->m_pData;
}

// Little-endian fields of the two small blocks, written one after the other
// at the cursor straight into the record's value: they are made on every
// save (and read in place on every load).
template <class T>
void PutAt(uint8_t*& at, T value) {
  memcpy(at, &value, sizeof value);
  at += sizeof value;
}

// The scratch text of a thread's saves.
std::string& SaveScratch() {
  thread_local std::string text;
  return text;
}

// strtol in base 10 over the bytes [p, end), read in place: the bytes stop
// at end as they would at a terminating zero (and at a zero inside). Leading
// white space and a sign are taken, an overflow holds at the long range, and
// *stop is where the number ended, or p when there was none.
long ParseLong(const char* p, const char* end, const char** stop) {
  // Most numbers are a few digits and nothing before them: eighteen digits
  // cannot pass the long range, so they are taken without its check.
  if (p < end && *p >= '0' && *p <= '9') {
    const char* q = p;
    const char* const fast = end - p > 18 ? p + 18 : end;
    unsigned long value = 0;
    for (; q < fast && *q >= '0' && *q <= '9'; ++q) value = value * 10 + static_cast<unsigned long>(*q - '0');
    if (q == end || *q < '0' || *q > '9') {
      *stop = q;
      return static_cast<long>(value);
    }
  }
  const char* q = p;
  // A digit is never white space, whatever the locale: most numbers start
  // with one, and are read without asking.
  while (q < end && *q != '\0' && !(*q >= '0' && *q <= '9') && std::isspace(static_cast<unsigned char>(*q))) ++q;
  bool negative = false;
  if (q < end && (*q == '+' || *q == '-')) negative = *q++ == '-';
  const unsigned long limit =
      negative ? 0UL - static_cast<unsigned long>(LONG_MIN) : static_cast<unsigned long>(LONG_MAX);
  unsigned long value = 0;
  bool over = false;
  const char* digits = q;
  for (; q < end && *q >= '0' && *q <= '9'; ++q) {
    const unsigned long d = static_cast<unsigned long>(*q - '0');
    if (over || value > (limit - d) / 10) {
      over = true;
      continue;
    }
    value = value * 10 + d;
  }
  if (q == digits) {
    *stop = p;
    return 0;
  }
  *stop = q;
  if (over) return negative ? LONG_MIN : LONG_MAX;
  return negative ? static_cast<long>(0UL - value) : static_cast<long>(value);
}

class BlockReader {
 public:
  BlockReader(const void* data, int size) : m_p(static_cast<const uint8_t*>(data)), m_left(size) {}
  template <class T>
  bool Get(T* value) {
    if (m_left < static_cast<int>(sizeof(T))) return m_ok = false;
    memcpy(value, m_p, sizeof(T));
    m_p += sizeof(T);
    m_left -= static_cast<int>(sizeof(T));
    return true;
  }
  // The packet string form: u16 length + 1, the characters, a zero byte.
  bool GetString(std::string* text) {
    uint16_t n = 0;
    if (!Get(&n) || n == 0 || m_left < n) return m_ok = false;
    text->assign(reinterpret_cast<const char*>(m_p), strnlen(reinterpret_cast<const char*>(m_p), n - 1u));
    m_p += n;
    m_left -= n;
    return true;
  }
  bool Ok() const { return m_ok; }

 private:
  const uint8_t* m_p;
  int m_left;
  bool m_ok = true;
};

// "yiniantask": version 1, value 1, value 2, count, ids.
void WriteYearlyTasks(const CGameUser* u, EvDict& inner) {
  const uint16_t count =
      static_cast<uint16_t>(u->m_yearlyTasks.size() > 65535 ? 65535 : u->m_yearlyTasks.size());
  uint8_t* at = NewBin(inner, "yiniantask", 9 + 4 * count);
  PutAt<uint8_t>(at, 1);
  PutAt<uint32_t>(at, u->m_yearlyValue1);
  PutAt<uint16_t>(at, u->m_yearlyValue2);
  PutAt<uint16_t>(at, count);
  if (count) memcpy(at, u->m_yearlyTasks.data(), 4u * count);
}

bool ReadYearlyTasks(CGameUser* u, const InnerValue* value) {
  if (!value || value->type != ev_base::EVDICT_BUFFER || value->size == 0) return true;
  BlockReader in(value->bytes, value->size);
  uint8_t version = 0;
  if (!in.Get(&version)) return false;
  if (version != 1) return true;
  uint32_t v1 = 0;
  uint16_t v2 = 0, count = 0;
  in.Get(&v1);
  in.Get(&v2);
  in.Get(&count);
  std::vector<uint32_t> ids;
  for (int i = 0; i < count && in.Ok(); ++i) {
    uint32_t id = 0;
    if (in.Get(&id)) ids.push_back(id);
  }
  if (!in.Ok()) return false;
  u->m_yearlyValue1 = v1;
  u->m_yearlyValue2 = v2;
  u->m_yearlyTasks.swap(ids);
  return true;
}

// "prizeaward": version 1, two values, seconds left, "key|value;" text.
void WriteAwards(const CGameUser* u, EvDict& inner) {
  const std::string& text = NumberPairs(SaveScratch(), u->m_awards, '|', ';', [](const auto&) { return true; });
  const uint32_t now = GetServerTime();
  uint8_t* at = NewBin(inner, "prizeaward", static_cast<int>(16 + text.size()));
  PutAt<uint8_t>(at, 1);
  PutAt<uint32_t>(at, u->m_awardValue1);
  PutAt<uint32_t>(at, u->m_awardValue2);
  PutAt<uint32_t>(at, u->m_awardTime > now ? u->m_awardTime - now : 0);
  PutAt<uint16_t>(at, static_cast<uint16_t>(text.size() + 1));
  memcpy(at, text.data(), text.size());
  at[text.size()] = 0;
}

bool ReadAwards(CGameUser* u, const InnerValue* value) {
  if (!value || value->type != ev_base::EVDICT_BUFFER || value->size == 0) return true;
  BlockReader in(value->bytes, value->size);
  uint8_t version = 0;
  if (!in.Get(&version)) return false;
  if (version != 1) return true;
  uint32_t v1 = 0, v2 = 0, left = 0;
  std::string all;
  in.Get(&v1);
  in.Get(&v2);
  in.Get(&left);
  if (!in.Ok() || !in.GetString(&all)) return false;
  u->m_awardValue1 = v1;
  u->m_awardValue2 = v2;
  u->m_awardTime = GetServerTime() + left;
  // "key|value;" pieces read in place; each number as atoi reads it (a
  // piece ends at its first zero byte for the key).
  thread_local std::vector<std::pair<int32_t, int32_t>> pieces;
  pieces.clear();
  const char* at = all.data();
  const char* const last = at + all.size();
  while (at < last) {
    const char* semi = static_cast<const char*>(memchr(at, ';', static_cast<size_t>(last - at)));
    const char* end = semi ? semi : last;
    const char* piece = at;
    at = end + 1;
    if (piece == end) continue;
    const char* bar = static_cast<const char*>(memchr(piece, '|', static_cast<size_t>(end - piece)));
    const char* stop = nullptr;
    const int32_t key = static_cast<int32_t>(ParseLong(piece, end, &stop));
    pieces.emplace_back(key, bar ? static_cast<int32_t>(ParseLong(bar + 1, end, &stop)) : 0);
  }
  // A record mostly loads the awards it saved, keys in the map's order:
  // then the values are written in place rather than the map made again.
  std::map<int32_t, int32_t>& awards = u->m_awards;
  bool same = pieces.size() == awards.size();
  auto it = awards.begin();
  for (size_t i = 0; same && i < pieces.size(); ++i, ++it) same = it->first == pieces[i].first;
  if (same) {
    it = awards.begin();
    for (const auto& piece : pieces) (it++)->second = piece.second;
    return true;
  }
  awards.clear();
  for (const auto& piece : pieces) awards[piece.first] = piece.second;
  return true;
}

void ReadDailyCounters(CGameUser* u, const InnerValue* text) {
  if (!text || text->type != ev_base::EVDICT_STRING) return;
  const char* at = text->bytes;
  const char* const all = at + text->size;
  while (at < all) {
    const char* bar = static_cast<const char*>(memchr(at, '|', static_cast<size_t>(all - at)));
    const char* end = bar ? bar : all;
    // Exactly two numbers separated by ";", read in place (a piece ends at
    // its first zero byte, as its text would).
    const char* p = at;
    at = end + 1;
    const char* stop = nullptr;
    const long id = ParseLong(p, end, &stop);
    if (stop == p || stop == end || *stop != ';') continue;
    p = stop + 1;
    const long count = ParseLong(p, end, &stop);
    if (stop == p || (stop != end && *stop != '\0')) continue;
    u->m_dailyCounters[static_cast<int32_t>(id)] = static_cast<int32_t>(count);
  }
}

// The keys Load reads from the inner record.
enum InnerKey {
  kInDbid,
  kInFaction,
  kInParty,
  kInLevel,
  kInExp,
  kInNimbus,
  kInMoney,
  kInBindmoney,
  kInPk,
  kInBankmoney,
  kInTalVer,
  kInGmmove,
  kInGmspeak,
  kInAppearance,
  kInLastlevuptime,
  kInOnlinetime,
  kInLastupdatetime,
  kInTeacherpoint,
  kInSchoolforbidtime,
  kInDietime,
  kInCanrevivetime,
  kInHp,
  kInMp,
  kInX,
  kInY,
  kInGmshow,
  kInWarreborn,
  kInIslastinwar,
  kInDiepk,
  kInDiemur,
  kInDiedungeon,
  kInName,
  kInArea,
  kInDecount,
  kInDefhome,
  kInMsg,
  kInAreaSett,
  kInGuild,
  kInDungeonteam,
  kInDscorePvp,
  kInDscorePve,
  kInDecday,
  kInGbonust,
  kInGcontrib,
  kInMurder,
  kInMurderday,
  kInTimg,
  kInSmallpetfood,
  kInCombatpetfood,
  kInHealthy,
  kInBreak,
  kInUTalent,
  kInRobotNum,
  kInIllItem,
  kInIllTNum,
  kInIllTNumT,
  kInAirpath,
  kInAirrider,
  kInHonorpoint,
  kInShortcut,
  kInYiniantask,
  kInPrizeaward,
  kInItem,
  kInItemcd,
  kInSkill,
  kInEffect,
  kInSkillcd,
  kInComposings,
  kInCompCD,
  kInEquipment,
  kInSoulflash,
  kInnerKeys
};

// The inner record's values of those keys (null when absent), read in place
// from its saved form with one pass: making the dictionary, then looking
// some sixty names up in it, would cost a load more than reading it does.
class InnerValues {
 public:
  // One of the UNPACK_ codes, as UnpackInner gives it for the same form.
  int Read(const void* data, int size) {
    InnerReader reader(data, size);
    const char* name = nullptr;
    size_t length = 0;
    InnerValue value;
    while (reader.Next(&name, &length, &value)) {
      // A name stored twice keeps its later value, as in the dictionary.
      const int k = KeyOf(name, length);
      if (k >= 0) {
        m_read[k] = value;
        m_values[k] = &m_read[k];
      }
    }
    return reader.Finish();
  }
  // The key's value taken from a dictionary's value instead (a string or a
  // buffer is read where the value holds it).
  void Take(InnerKey k, const EvDictValue& v) {
    InnerValue& to = m_read[k];
    to = InnerValue();
    to.type = v.m_iType;
    switch (v.m_iType) {
      case ev_base::EVDICT_BOOL: to.number.b = v.m_data.b; break;
      case ev_base::EVDICT_INT: to.number.i = v.m_data.i; break;
      case ev_base::EVDICT_INT64: to.number.i64 = v.m_data.i64; break;
      case ev_base::EVDICT_FLOAT: to.number.f = v.m_data.f; break;
      case ev_base::EVDICT_STRING:
        if (v.m_data.str) {
          to.bytes = v.m_data.str->data();
          to.size = static_cast<int>(v.m_data.str->size());
        }
        break;
      case ev_base::EVDICT_BUFFER:
        v.GetBuffer(reinterpret_cast<const void**>(&to.bytes), &to.size);
        break;
      default: break;
    }
    m_values[k] = &to;
  }
  const InnerValue* operator[](InnerKey k) const { return m_values[k]; }
  // As GetInt64, GetInt, GetBool, GetText and GetBin read them.
  int64_t Int64(InnerKey k, int64_t def) const { return IntOf(m_values[k], def); }
  int32_t Int(InnerKey k, int32_t def) const { return static_cast<int32_t>(IntOf(m_values[k], def)); }
  bool Bool(InnerKey k, bool def) const { return IntOf(m_values[k], def ? 1 : 0) != 0; }
  // The text of a string value, or "" for any other.
  void Text(InnerKey k, std::string* text) const {
    const InnerValue* v = m_values[k];
    if (v && v->type == ev_base::EVDICT_STRING)
      text->assign(v->bytes ? v->bytes : "", static_cast<size_t>(v->size));
    else
      text->clear();
  }
  std::string Text(InnerKey k) const {
    std::string text;
    Text(k, &text);
    return text;
  }
  bool Bin(InnerKey k, const void** data, int* size) const {
    const InnerValue* v = m_values[k];
    if (!v || v->type != ev_base::EVDICT_BUFFER) return false;
    *data = v->bytes;
    *size = v->size;
    return true;
  }

  // The key a name stands for, or -1: an open-addressed table of the names,
  // placed by their length and three of their bytes and compared in words
  // (every name of the record is looked up on every load), made once.
  static int KeyOf(const char* name, size_t n) {
    static const Table table;
    if (n == 0 || n > kLongest) return -1;
    for (uint32_t i = Hash(name, n);; i = (i + 1) & (kSlots - 1)) {
      const int k = table.slots[i];
      if (k < 0) return -1;
      if (n == table.lengths[k] && SameName(name, kNames[k], n)) return k;
    }
  }

  // Whether every name is short enough for the look-up.
  static constexpr bool NamesFit();

 private:
  static constexpr uint32_t kSlots = 256;
  static constexpr const char* kNames[kInnerKeys] = {
    "dbid",
    "faction",
    "party",
    "level",
    "exp",
    "nimbus",
    "money",
    "bindmoney",
    "pk",
    "bankmoney",
    "talVer",
    "gmmove",
    "gmspeak",
    "appearance",
    "lastlevuptime",
    "onlinetime",
    "lastupdatetime",
    "teacherpoint",
    "schoolforbidtime",
    "dietime",
    "canrevivetime",
    "hp",
    "mp",
    "x",
    "y",
    "gmshow",
    "warreborn",
    "islastinwar",
    "diepk",
    "diemur",
    "diedungeon",
    "name",
    "area",
    "decount",
    "defhome",
    "msg",
    "area_sett",
    "guild",
    "dungeonteam",
    "dscore_pvp",
    "dscore_pve",
    "decday",
    "gbonust",
    "gcontrib",
    "murder",
    "murderday",
    "timg",
    "smallpetfood",
    "combatpetfood",
    "healthy",
    "break",
    "u_talent",
    "robotNum",
    "illItem",
    "illTNum",
    "illTNumT",
    "airpath",
    "airrider",
    "honorpoint",
    "shortcut",
    "yiniantask",
    "prizeaward",
    "item",
    "itemcd",
    "skill",
    "effect",
    "skillcd",
    "composings",
    "compCD",
    "equipment",
    "soulflash",
  };
  // No name is longer: longer keys are not looked up.
  static constexpr size_t kLongest = 16;
  struct Table {
    int8_t slots[kSlots];
    size_t lengths[kInnerKeys];  // of each name, so that most keys compare by length alone
    Table() {
      memset(slots, -1, sizeof slots);
      for (int k = 0; k < kInnerKeys; ++k) {
        lengths[k] = strlen(kNames[k]);
        uint32_t i = Hash(kNames[k], lengths[k]);
        while (slots[i] >= 0) i = (i + 1) & (kSlots - 1);
        slots[i] = static_cast<int8_t>(k);
      }
    }
  };
  // The home slot of a name of n bytes, 1 <= n.
  static uint32_t Hash(const char* s, size_t n) {
    const uint32_t x = static_cast<uint32_t>(n) << 24 | static_cast<uint32_t>(static_cast<uint8_t>(s[0])) << 16 |
                       static_cast<uint32_t>(static_cast<uint8_t>(s[n / 2])) << 8 | static_cast<uint8_t>(s[n - 1]);
    return (x * 0x9E3779B1u) >> 24;
  }
  // Whether the n bytes at a and b, 1 <= n <= kLongest, are equal: two
  // overlapping words for the longer names.
  template <class Word>
  static Word WordAt(const char* p) {
    Word w;
    memcpy(&w, p, sizeof w);
    return w;
  }
  template <class Word>
  static bool SameWords(const char* a, const char* b, size_t n) {
    const size_t last = n - sizeof(Word);
    return ((WordAt<Word>(a) ^ WordAt<Word>(b)) | (WordAt<Word>(a + last) ^ WordAt<Word>(b + last))) == 0;
  }
  static bool SameName(const char* a, const char* b, size_t n) {
    if (n >= 8) return SameWords<uint64_t>(a, b, n);
    if (n >= 4) return SameWords<uint32_t>(a, b, n);
    for (size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }

  const InnerValue* m_values[kInnerKeys] = {};
  InnerValue m_read[kInnerKeys];
};

constexpr bool InnerValues::NamesFit() {
  for (const char* name : kNames)
    if (std::char_traits<char>::length(name) > kLongest) return false;
  return true;
}
static_assert(InnerValues::NamesFit(), "a key name is longer than the look-up reads");

}  // namespace

// ---- Save ----

bool CGameUser::Save(EvDict& outer) {
  Fire(g_evUserPreSave, P(this));
  outer.Clear();
  const uint32_t now = GetServerTime();
  if (m_bRenamed) {
    SetText(outer, "name", m_data.m_name);
    m_bRenamed = false;
  }
  SetInt(outer, "level", m_data.m_level);
  SetInt(outer, "exp", m_data.m_exp);
  SetInt(outer, "nimbus", m_data.m_nimbus);
  SetInt(outer, "hp", m_data.m_hp);
  SetInt(outer, "mp", m_data.m_mp);
  SetInt(outer, "map", 1);
  SetInt(outer, "x", ScenePositionToInt(m_position.x));
  SetInt(outer, "y", ScenePositionToInt(m_position.y));
  SetInt(outer, "pk", m_data.m_pk);
  SetInt(outer, "money", m_data.m_money);
  SetInt(outer, "bindmoney", m_data.m_bindMoney);
  SetInt(outer, "bankmoney", m_pBank ? static_cast<int32_t>(m_pBank->GetMoney()) : 0);
  SetInt(outer, "teacherpoint", m_teacherPoint);
  SetInt(outer, "lastlevuptime", m_lastLevelUpTime);
  SetInt(outer, "onlinetime", static_cast<int32_t>(now - m_onlineBase));
  SetInt(outer, "lastupdatetime", static_cast<int32_t>(now));
  SetInt(outer, "pv", m_privLevel);
  SetInt64(outer, "totalexp", (static_cast<int64_t>(m_data.m_level) << 32) + m_data.m_exp);
  // The client never holds an account record: a user without one saves 0.
  SetInt(outer, "scoreonlyshow", m_account ? m_account->scoreOnlyShow : 0);

  EvDict inner(outer);
  SetInt64(inner, "dbid", m_dbid);
  SetInt64(inner, "accountid", m_account ? static_cast<int64_t>(m_account->id) : 0);
  SetText(inner, "name", m_data.m_name);
  SetInt(inner, "faction", m_data.m_faction);
  SetInt(inner, "party", m_data.m_party);
  SetInt(inner, "appearance", ((m_data.m_sex & 1) << 6) | ((m_data.m_hair & 7) << 3) | (m_data.m_head & 7));
  SetInt(inner, "talVer", m_talVer);
  uint16_t shortcutLength = 0;
  memcpy(&shortcutLength, m_shortcut, 2);
  if (shortcutLength > USER_SHORTCUT_BYTES) shortcutLength = USER_SHORTCUT_BYTES;
  SetBin(inner, "shortcut", m_shortcut, shortcutLength);
  SetInt64(inner, "guild", static_cast<int64_t>(m_guildId));
  if (m_dungeonTeam) SetInt64(inner, "dungeonteam", m_dungeonTeam);
  if (m_dscorePvp) SetInt(inner, "dscore_pvp", m_dscorePvp);
  if (m_dscorePve) SetInt(inner, "dscore_pve", m_dscorePve);
  const std::string& counters =
      NumberPairs(SaveScratch(), m_dailyCounters, ';', '|', [](const auto& item) { return item.second > 0; });
  if (!counters.empty()) {
    SetInt(inner, "decday", m_dailyDay);
    SetText(inner, "decount", counters);
  }
  SetText(inner, "area", m_area);
  SetInt(inner, "area_sett", m_areaSett);
  SetInt(inner, "gmmove", static_cast<int32_t>(m_gmMoveEnd));
  SetInt(inner, "gmspeak", static_cast<int32_t>(m_gmSpeakEnd));
  SetBool(inner, "gmshow", m_bGmShow);
  SetText(inner, "defhome", m_defHome);
  SetInt(inner, "gcontrib", static_cast<int32_t>(m_guildContrib));
  SetInt(inner, "gbonust", static_cast<int32_t>(m_guildBonus));
  SetInt(inner, "murder", m_murder);
  SetInt(inner, "murderday", m_murderDay);
  SetInt(inner, "timg", m_timg);
  SetInt(inner, "smallpetfood", m_smallPetFood);
  SetInt(inner, "combatpetfood", m_combatPetFood);
  SetInt(inner, "honorpoint", static_cast<uint16_t>(m_honor));
  SetInt(inner, "robotNum", m_robotNum);
  SetInt(inner, "illItem", m_illItem);
  SetInt(inner, "illTNum", m_illTNum);
  SetInt(inner, "illTNumT", m_illTNumT);
  if (g_bHealthyPlay) {
    SetInt(inner, "healthy", static_cast<int32_t>(m_healthy));
    SetInt(inner, "break", static_cast<int32_t>(m_break));
  }
  WriteYearlyTasks(this, inner);
  WriteAwards(this, inner);
  SetBool(inner, "warreborn", m_bWarReborn);
  SetBool(inner, "islastinwar", IsInWar());
  SetInt(inner, "schoolforbidtime", m_schoolForbidTime);
  SetInt(inner, "dietime", static_cast<int32_t>(m_deathTime));
  SetInt(inner, "canrevivetime", static_cast<int32_t>(m_reviveTime));
  SetText(inner, "msg", m_msg);
  if (m_airRouteId) {
    SetInt(inner, "airpath", m_airRouteId);
    SetInt(inner, "airrider", static_cast<uint16_t>(m_airRider));
  }
  if (m_uTalent) SetInt(inner, "u_talent", m_uTalent);
  if (m_bDead) {
    if (m_bDiePk) SetBool(inner, "diepk", true);
    if (m_bDieMur) SetBool(inner, "diemur", true);
    if (m_bDieDungeon) SetBool(inner, "diedungeon", true);
  }

  // The skills, the item bags, the equipment and the soul flash are written
  // by their systems, which listen for the save.
  bool error = false;
  Fire(g_evUserSave, P(this), P(&inner), P(&error));
  if (error) {
    if (ev_base::EvLog* log = RootLog()) log->Error("user %s data save error\n", m_data.m_name.c_str());
    Fire(g_evUserSaveFail, P(this));
    return false;
  }
  // Packed first, so a record that does not pack leaves the columns as they
  // were; the saved form then goes straight into the "data" column.
  EvDictValue packed;
  if (!PackInnerInto(inner, &packed)) {
    if (ev_base::EvLog* log = RootLog()) log->Error("CGameUser::Save: Serialize error.\n");
    return false;
  }
  const void* equipment = nullptr;
  int equipmentSize = 0;
  if (GetBin(inner, "equipment", &equipment, &equipmentSize))
    SetBin(outer, "equipment", equipment, equipmentSize);
  else
    SetBin(outer, "equipment", "", 0);
  EvDictValue* data = outer.GetOrAdd("data");
  data->Clear();
  std::swap(data->m_iType, packed.m_iType);
  std::swap(data->m_data, packed.m_data);
  SetBool(outer, "locked", m_bLocked);
  SetInt(outer, "lockedtime", static_cast<int32_t>(m_lockedTime));
  return true;
}

// ---- Load ----

bool CGameUser::Load(EvDict& outer) {
  m_dbid = GetInt64(outer, "dbid", 0);
  const EvDictValue* locked = outer.Find("locked");
  if (locked && (locked->m_iType == ev_base::EVDICT_BOOL || locked->m_iType == ev_base::EVDICT_INT) &&
      GetBool(outer, "locked", false) &&
      static_cast<uint32_t>(GetInt(outer, "lockedtime", 0)) > GetServerTime())
    return false;
  const void* data = nullptr;
  int size = 0;
  if (!GetBin(outer, "data", &data, &size) || size <= 0) return false;
  // The values are read in place; the dictionary of the inner record is made
  // only for whoever asks for it (the load's listeners, a bag set of another
  // kind), the way it always was.
  InnerValues in;
  const int unpacked = in.Read(data, size);
  if (unpacked == UNPACK_READ_ERROR) {
    // Unpacked once more for the lines the dictionary writes about the fault.
    EvDict damaged;
    UnpackInner(data, size, &damaged);
    if (ev_base::EvLog* log = RootLog()) log->Error("User data error.(read err)\n");
    return false;
  }
  if (unpacked == UNPACK_BAD_CHECKSUM) return false;
  const bool legacy = !in[kInDbid];
  if (legacy) {
    const std::pair<InnerKey, const char*> keys[] = {
        {kInDbid, "dbid"}, {kInName, "name"}, {kInFaction, "faction"}, {kInParty, "party"}, {kInAppearance, "appearance"}};
    for (const auto& key : keys)
      if (const EvDictValue* v = outer.Find(key.second)) in.Take(key.first, *v);
  }
  const auto makeInner = [&](EvDict& inner) {
    UnpackInner(data, size, &inner);
    if (legacy)
      for (const char* key : {"dbid", "accountid", "name", "faction", "party", "appearance"})
        if (const EvDictValue* v = outer.Find(key)) inner.GetOrAdd(key)->Assign(*v);
  };
  if (in.Int64(kInDbid, 0) != m_dbid)
    if (ev_base::EvLog* log = RootLog())
      log->Error("User '%s' data error.(DBID check)\n", in.Text(kInName).c_str());

  bool error = false;
  SCreData& d = m_data;
  d.m_name = GetText(outer, "name");
  d.m_faction = static_cast<uint8_t>(in.Int(kInFaction, 0));
  d.m_party = static_cast<uint8_t>(in.Int(kInParty, 0));
  // A level outside 0..32767 comes from a damaged record: the load fails
  // (the level is kept in 16 bits and shifted into "totalexp" on save).
  const int32_t level = in.Int(kInLevel, 0);
  if (level < 0 || level > INT16_MAX) {
    if (ev_base::EvLog* log = RootLog()) log->Error("User '%s' data error.(level %d)\n", d.m_name.c_str(), level);
    error = true;
  }
  d.m_level = static_cast<int16_t>(level < 0 || level > INT16_MAX ? 0 : level);
  d.m_exp = in.Int(kInExp, 0);
  d.m_nimbus = in.Int(kInNimbus, 0);
  d.m_money = in.Int(kInMoney, 0);
  d.m_bindMoney = in.Int(kInBindmoney, 0);
  d.m_pk = static_cast<int16_t>(in.Int(kInPk, 0));
  if (m_pBank) m_pBank->SetMoney(static_cast<uint32_t>(in.Int(kInBankmoney, 0)));
  in.Text(kInArea, &m_area);
  // A present key sets the field; a missing one keeps the constructor's value.
  const auto opt = [&in](InnerKey key, auto& field) {
    if (const InnerValue* v = in[key])
      field = static_cast<std::remove_reference_t<decltype(field)>>(IntOf(v, 0));
  };
  m_talVer = static_cast<uint8_t>(in[kInTalVer] ? in.Int(kInTalVer, 0) : g_talentVersion);
  opt(kInAreaSett, m_areaSett);
  opt(kInGuild, m_guildId);
  opt(kInDungeonteam, m_dungeonTeam);
  opt(kInDscorePvp, m_dscorePvp);
  opt(kInDscorePve, m_dscorePve);
  opt(kInDecday, m_dailyDay);
  ReadDailyCounters(this, in[kInDecount]);
  const uint32_t now = GetServerTime();
  if (in[kInGmmove]) {
    const uint32_t end = static_cast<uint32_t>(in.Int(kInGmmove, 0));
    if (end > now) SetGmMoveBan(end - now);
  }
  if (in[kInGmspeak]) {
    const uint32_t end = static_cast<uint32_t>(in.Int(kInGmspeak, 0));
    if (end > now) SetGmSpeakBan(end - now);
  }
  if (in[kInGmshow] && !in.Bool(kInGmshow, true)) m_bGmShow = false;
  if (in[kInDefhome]) in.Text(kInDefhome, &m_defHome);
  opt(kInGbonust, m_guildBonus);
  opt(kInGcontrib, m_guildContrib);
  opt(kInMurder, m_murder);
  opt(kInMurderday, m_murderDay);
  opt(kInTimg, m_timg);
  opt(kInSmallpetfood, m_smallPetFood);
  opt(kInCombatpetfood, m_combatPetFood);
  if (const InnerValue* v = in[kInHonorpoint]) m_honor = static_cast<uint16_t>(IntOf(v, 0));
  opt(kInHealthy, m_healthy);
  opt(kInBreak, m_break);
  opt(kInUTalent, m_uTalent);
  opt(kInRobotNum, m_robotNum);
  opt(kInIllItem, m_illItem);
  opt(kInIllTNum, m_illTNum);
  opt(kInIllTNumT, m_illTNumT);

  m_bGuildLeader = false;
  if (CGuild* guild = GetGuild()) {
    if (CGuildMember* member = guild->FindMember(static_cast<uint64_t>(m_dbid))) {
      m_guildName = guild->m_name;
      m_guildMemberTitle = member->m_title;
      m_guildMemberRank = member->m_official;
      member->m_online = 1;
    }
    m_bGuildLeader = guild->m_leader == static_cast<uint64_t>(m_dbid);
  }

  const int32_t appearance = in.Int(kInAppearance, 0);
  d.m_sex = static_cast<uint8_t>((appearance >> 6) & 1);
  d.m_head = static_cast<uint8_t>(appearance & 7);
  d.m_hair = static_cast<uint8_t>((appearance >> 3) & 7);
  // A class outside the grid or without its actor row comes from a damaged
  // record: the load fails with a log line instead of stopping the program.
  const SActor* actor = d.m_party < MAX_PARTY ? GetActorRes(static_cast<int8_t>(d.m_party), static_cast<int8_t>(d.m_sex)) : nullptr;
  if (!actor || !SetModel(actor->modelId)) {
    if (ev_base::EvLog* log = RootLog())
      log->Error("LOG_PROCESS_ERROR(%s) at line %d in %s.\n", "pActor && SetModel", __LINE__, "CGameUser::Load");
    error = true;
  } else {
    m_actorId = actor->id;
  }

  const void* shortcut = nullptr;
  int shortcutSize = 0;
  if (in.Bin(kInShortcut, &shortcut, &shortcutSize) && shortcutSize >= 1 && shortcutSize <= 1023)
    memcpy(m_shortcut, shortcut, static_cast<size_t>(shortcutSize));

  const std::string password = GetText(outer, "password");
  memset(m_securityPassword, 0, sizeof m_securityPassword);
  strncpy(m_securityPassword, password.c_str(), 32);
  m_bDeleted = GetBool(outer, "deleted", false);
  m_deleteTime = GetInt(outer, "deletetime", 0);
  m_bRenamed = false;

  m_lastLevelUpTime = in.Int(kInLastlevuptime, 0);
  m_onlineBase = now - static_cast<uint32_t>(in.Int(kInOnlinetime, 0));
  m_lastUpdateTime = in.Int(kInLastupdatetime, 0);

  // The attribute record starts again from what was read: the level-derived
  // values come back from the level.
  {
    const SCreData kept = d;
    d.Reset();
    d.m_name = kept.m_name;
    d.m_faction = kept.m_faction;
    d.m_party = kept.m_party;
    d.m_sex = kept.m_sex;
    d.m_head = kept.m_head;
    d.m_hair = kept.m_hair;
    d.m_level = kept.m_level;
    d.m_exp = kept.m_exp;
    d.m_nimbus = kept.m_nimbus;
    d.m_money = kept.m_money;
    d.m_bindMoney = kept.m_bindMoney;
    d.m_pk = kept.m_pk;
    d.m_hpReg.base = 1;
    d.m_mpReg.base = 2;
    d.Recompute();
  }
  // The skills, the bags, the equipment and the soul flash, in that order;
  // a missing block leaves its part empty. Each reads its own saved blocks,
  // handed over from where the record holds them.
  const auto blocks = [&](std::initializer_list<std::pair<InnerKey, const char*>> keys, EvDict& out) {
    for (const auto& key : keys) {
      const InnerValue* v = in[key.first];
      if (v && v->type == ev_base::EVDICT_BUFFER && v->size > 0) SetBin(out, key.second, v->bytes, v->size);
    }
    return &out;
  };
  if (m_pSkills) {
    EvDict saved;
    blocks({{kInSkill, "skill"}, {kInEffect, "effect"}, {kInSkillcd, "skillcd"}, {kInComposings, "composings"},
            {kInCompCD, "compCD"}},
           saved);
    if (!m_pSkills->Load(saved)) error = true;
  }
  if (m_pBag) {
    if (typeid(*m_pBag) == typeid(CItemContainer)) {
      const InnerValue* item = in[kInItem];
      const InnerValue* cd = in[kInItemcd];
      const auto saved = [](const InnerValue* v) {
        return v && v->type == ev_base::EVDICT_BUFFER && v->size > 0 ? v : nullptr;
      };
      item = saved(item);
      cd = saved(cd);
      if (!m_pBag->LoadSaved(item ? item->bytes : nullptr, item ? item->size : 0, cd ? cd->bytes : nullptr,
                             cd ? cd->size : 0))
        error = true;
    } else {
      EvDict inner;
      makeInner(inner);
      if (!m_pBag->Load(inner)) error = true;
    }
  }
  if (m_pEquipments) {
    EvDict saved;
    if (!m_pEquipments->Load(*blocks({{kInEquipment, "equipment"}}, saved))) error = true;
  }
  if (m_pSoulFlash) {
    EvDict saved;
    if (!m_pSoulFlash->Load(*blocks({{kInSoulflash, "soulflash"}}, saved))) error = true;
  }
  if (!ReadYearlyTasks(this, in[kInYiniantask])) {
    if (ev_base::EvLog* log = RootLog()) log->Error("LoadYiNianTasks error\n");
    error = true;
  }
  if (!ReadAwards(this, in[kInPrizeaward])) error = true;

  m_bWarReborn = in.Bool(kInWarreborn, false);
  m_bLastInWar = in.Bool(kInIslastinwar, false);
  m_teacherPoint = in.Int(kInTeacherpoint, 0);
  m_schoolForbidTime = in.Int(kInSchoolforbidtime, 0);
  m_deathTime = static_cast<uint32_t>(in.Int(kInDietime, 0));
  m_reviveTime = static_cast<uint32_t>(in.Int(kInCanrevivetime, 0));
  in.Text(kInMsg, &m_msg);
  opt(kInAirpath, m_airRouteId);
  opt(kInAirrider, m_airRider);
  d.m_hp = in.Int(kInHp, 0);
  if (d.m_hp == 0) {
    m_bDead = 1;
    if (in[kInDiepk]) m_bDiePk = in.Bool(kInDiepk, false);
    if (in[kInDiemur]) m_bDieMur = in.Bool(kInDiemur, false);
    if (in[kInDiedungeon]) m_bDieDungeon = in.Bool(kInDiedungeon, false);
  }
  d.m_mp = in.Int(kInMp, 0);
  m_position.x = static_cast<float>(in.Int(kInX, 0));
  m_position.y = static_cast<float>(in.Int(kInY, 0));

  if (!ev_base::EvEventBroadcast::GlobalHasNoListeners(&g_evUserLoad)) {
    EvDict inner;
    makeInner(inner);
    Fire(g_evUserLoad, P(this), P(&inner), P(&error));
  }
  if (error) {
    if (ev_base::EvLog* log = RootLog()) log->Error("user %s data load error\n", d.m_name.c_str());
    Fire(g_evUserLoadFail, P(this));
    return false;
  }
  return true;
}
