#include "base/core/ev_md5.h"

#include "base/core/ev_base.h"
#include "base/data/ev_file.h"

#include <lzo/lzo1x.h>
#include <zlib.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t LoadLe32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void StoreLe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// Sines table of the algorithm: floor(abs(sin(i + 1)) * 2^32).
const uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

const int kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

}  // namespace

void Md5Init(Md5State* md) {
  md->count[0] = md->count[1] = 0;
  md->state[0] = 0x67452301;
  md->state[1] = 0xefcdab89;
  md->state[2] = 0x98badcfe;
  md->state[3] = 0x10325476;
  memset(md->buffer, 0, sizeof md->buffer);
}

void Md5Transform(uint32_t state[4], const uint8_t block[64]) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLe32(block + 4 * i);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    const int round = i / 16;
    switch (round) {
      case 0:
        f = (b & c) | (~b & d);
        g = i;
        break;
      case 1:
        f = (b & d) | (c & ~d);
        g = (5 * i + 1) & 15;
        break;
      case 2:
        f = b ^ c ^ d;
        g = (3 * i + 5) & 15;
        break;
      default:
        f = c ^ (b | ~d);
        g = (7 * i) & 15;
        break;
    }
    const uint32_t t = d;
    d = c;
    c = b;
    b = b + Rotl(a + f + kSines[i] + x[g], kShifts[round][i & 3]);
    a = t;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

void Md5Update(Md5State* md, const void* data, size_t length) {
  const uint8_t* in = static_cast<const uint8_t*>(data);
  size_t index = (md->count[0] >> 3) & 0x3f;
  const uint64_t bits = (uint64_t(md->count[1]) << 32 | md->count[0]) + (uint64_t(length) << 3);
  md->count[0] = uint32_t(bits);
  md->count[1] = uint32_t(bits >> 32);
  const size_t part = 64 - index;
  size_t i = 0;
  if (length >= part) {
    memcpy(md->buffer + index, in, part);
    Md5Transform(md->state, md->buffer);
    for (i = part; i + 63 < length; i += 64) Md5Transform(md->state, in + i);
    index = 0;
  }
  if (length > i) memcpy(md->buffer + index, in + i, length - i);
}

void Md5Final(uint8_t digest[16], Md5State* md) {
  uint8_t bits[8];
  StoreLe32(bits, md->count[0]);
  StoreLe32(bits + 4, md->count[1]);
  const size_t index = (md->count[0] >> 3) & 0x3f;
  const size_t padLen = index < 56 ? 56 - index : 120 - index;
  static const uint8_t kPadding[64] = {0x80};
  Md5Update(md, kPadding, padLen);
  Md5Update(md, bits, 8);
  for (int i = 0; i < 4; ++i) StoreLe32(digest + 4 * i, md->state[i]);
  // Leave nothing of the message behind in the state.
  memset(md, 0, sizeof *md);
}

// ---------------------------------------------------------------------------

EvMD5::EvMD5() {
  Md5Init(&m_state);
  memset(m_digest, 0, sizeof m_digest);
}

void EvMD5::Init() { Md5Init(&m_state); }

void EvMD5::Update(const void* data, size_t length) { Md5Update(&m_state, data, length); }

void EvMD5::Final() { Md5Final(m_digest, &m_state); }

const uint8_t* EvMD5::GetDigest(uint8_t* out) const {
  if (out) memcpy(out, m_digest, sizeof m_digest);
  return m_digest;
}

void EvMD5::SetDigest(const uint8_t digest[16]) { memcpy(m_digest, digest, sizeof m_digest); }

void EvMD5::DigestBuffer(const void* data, size_t length) {
  Init();
  Update(data, length);
  Final();
}

void EvMD5::DigestString(const char* text) { DigestBuffer(text, strlen(text)); }

bool EvMD5::DigestFile(const char* path) { return Md5OfFile(path, m_digest); }

void EvMD5::ToHex(char* buffer, size_t size) const { Md5ToHex(m_digest, buffer, size); }

std::string EvMD5::GetHexString() const { return Md5HexString(m_digest); }

// ---------------------------------------------------------------------------

DigestCheck::DigestCheck() : m_done(false) {}

DigestCheck::DigestCheck(const uint8_t digest[16]) : m_done(true) { m_md5.SetDigest(digest); }

void DigestCheck::Add(const void* data, size_t length) {
  if (m_done) {
    m_done = false;
    m_md5.Init();
  }
  m_md5.Update(data, length);
}

void DigestCheck::Finish() {
  if (!m_done) {
    m_done = true;
    m_md5.Final();
  }
}

uint8_t DigestCheck::operator[](int index) {
  Finish();
  return m_md5.GetDigest()[index & 15];
}

const uint8_t* DigestCheck::Digest() {
  Finish();
  return m_md5.GetDigest();
}

bool DigestCheck::operator==(DigestCheck& other) {
  Finish();
  other.Finish();
  return memcmp(m_md5.GetDigest(), other.m_md5.GetDigest(), 16) == 0;
}

// ---------------------------------------------------------------------------

void Md5OfBuffer(const void* data, size_t length, uint8_t out[16]) {
  Md5State md;
  Md5Init(&md);
  Md5Update(&md, data, length);
  Md5Final(out, &md);
}

void Md5OfString(const char* text, uint8_t out[16]) { Md5OfBuffer(text, strlen(text), out); }

uint32_t Md5Fold32(const void* data, size_t length) {
  uint8_t digest[16];
  Md5OfBuffer(data, length, digest);
  return LoadLe32(digest) ^ LoadLe32(digest + 4) ^ LoadLe32(digest + 8) ^ LoadLe32(digest + 12);
}

bool Md5OfFile(const char* path, uint8_t out[16]) {
  ev_base::EvFile* fs = EvGetBase()->GetFileSystem();
  if (!fs) fs = ev_base::EvFileAnsi::GetDefault();
  ev_base::EvArchive* ar = fs->ev_base::EvFile::OpenRead(path, 0);
  if (!ar) return false;
  Md5State md;
  Md5Init(&md);
  uint8_t piece[10240];
  int left = ar->Length();
  while (left > 0) {
    const int want = left < int(sizeof piece) ? left : int(sizeof piece);
    const int got = ar->Serialize(piece, want);
    if (got <= 0) break;
    Md5Update(&md, piece, size_t(got));
    left -= got;
  }
  const bool complete = left == 0 && ar->Error() == 0;
  fs->CloseArchive(ar);
  // A read that broke off would give the digest of some other content.
  if (!complete) return false;
  Md5Final(out, &md);
  return true;
}

void Md5ToHex(const uint8_t digest[16], char* buffer, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  if (!buffer || size == 0) return;
  size_t pos = 0;
  for (int i = 0; i < 16 && size > 2; ++i, size -= 2) {
    buffer[pos++] = kDigits[digest[i] >> 4];
    buffer[pos++] = kDigits[digest[i] & 15];
  }
  buffer[pos] = 0;
}

std::string Md5HexString(const uint8_t digest[16]) {
  char text[33];
  Md5ToHex(digest, text, sizeof text);
  return text;
}

// ---------------------------------------------------------------------------

namespace {

bool LzoReady() {
  static const bool ready = lzo_init() == LZO_E_OK;
  return ready;
}

}  // namespace

int LzoCompress(const void* source, int length, void* destination) {
  if (length < 0 || !LzoReady()) return -1;
  // One work area per thread: the compressor keeps nothing between calls.
  thread_local std::unique_ptr<unsigned char[]> work;
  if (!work) work.reset(new (std::nothrow) unsigned char[LZO1X_1_MEM_COMPRESS]);
  if (!work) return -1;
  lzo_uint outLen = 0;
  const int r = lzo1x_1_compress(static_cast<const unsigned char*>(source), lzo_uint(length),
                                 static_cast<unsigned char*>(destination), &outLen, work.get());
  if (r != LZO_E_OK || outLen > lzo_uint(INT_MAX)) return -1;
  return int(outLen);
}

int LzoDecompress(const void* source, int length, void* destination, int capacity) {
  if (length < 0 || capacity < 0 || !LzoReady()) return -1;
  lzo_uint outLen = lzo_uint(capacity);
  const int r = lzo1x_decompress_safe(static_cast<const unsigned char*>(source), lzo_uint(length),
                                      static_cast<unsigned char*>(destination), &outLen, nullptr);
  if (r != LZO_E_OK) return -1;
  return int(outLen);
}

namespace {

// One whole-buffer zlib call (compress or uncompress); *destinationLength is
// the room going in and the bytes written coming out.
bool ZlibCall(int (*call)(Bytef*, uLongf*, const Bytef*, uLong), const void* source, int length,
              void* destination, int* destinationLength) {
  if (length < 0 || !destinationLength || *destinationLength < 0) return false;
  uLongf outLen = uLongf(*destinationLength);
  if (call(static_cast<Bytef*>(destination), &outLen, static_cast<const Bytef*>(source),
           uLong(length)) != Z_OK)
    return false;
  *destinationLength = int(outLen);
  return true;
}

}  // namespace

bool ZlibCompress(const void* source, int length, void* destination, int* destinationLength) {
  return ZlibCall(compress, source, length, destination, destinationLength);
}

bool ZlibUncompress(const void* source, int length, void* destination, int* destinationLength) {
  return ZlibCall(uncompress, source, length, destination, destinationLength);
}
