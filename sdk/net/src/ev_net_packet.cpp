#include "net/ev_net_packet.h"

#include <lzo/lzo1x.h>

#include <cstring>
#include <mutex>

#include "base/core/ev_assert.h"
#include "base/core/ev_mem_packet.h"
#include "ev_net_internal.h"

static_assert(EV_NET_LZO_WORK_SIZE >= LZO1X_1_MEM_COMPRESS, "LZO work memory is large enough");
static_assert(EV_NET_MAX_FRAME == 64262, "largest frame");

namespace {

enum { OFF_FLAGS = 0, OFF_BITS = 1, OFF_SIZE = 3, OFF_SEQUENCE = 5 };

const char kNetName[] = "EvNet";

void InitLzoOnce() {
  static std::once_flag once;
  std::call_once(once, [] { EV_ASSERT(lzo_init() == LZO_E_OK); });
}

void XorWithKey(uint8_t* frame, int frameLength, const uint8_t* key, int keyLength) {
  // Whole key lengths first, then the rest. The session key of 32 bytes goes
  // as four 64-bit words.
  int i = OFF_SEQUENCE;
  if (keyLength == 32) {
    uint64_t k[4];
    memcpy(k, key, sizeof k);
    for (; i + 32 <= frameLength; i += 32) {
      uint64_t w[4];
      memcpy(w, frame + i, sizeof w);
      w[0] ^= k[0];
      w[1] ^= k[1];
      w[2] ^= k[2];
      w[3] ^= k[3];
      memcpy(frame + i, w, sizeof w);
    }
  }
  for (; i + keyLength <= frameLength; i += keyLength) {
    uint8_t* p = frame + i;
    for (int k = 0; k < keyLength; ++k) p[k] ^= key[k];
  }
  for (int k = 0; i < frameLength; ++i, ++k) frame[i] ^= key[k];
}

}  // namespace

EV_NetPacket::EV_NetPacket() : m_frameLength(EV_NET_HEADER_SIZE) {
  InitLzoOnce();
  memset(m_frame, 0, EV_NET_HEADER_SIZE);
  m_frame[OFF_FLAGS] = EV_NET_FLAG_MARK;
}

EV_NetPacket::~EV_NetPacket() {}

int EV_NetPacket::GetBitCount() const { return EvNetLoadU16(m_frame + OFF_BITS); }

int EV_NetPacket::GetBodySize() const { return EvNetLoadU16(m_frame + OFF_SIZE); }

void EV_NetPacket::SetBodySize(int size) {
  EvNetStoreU16(m_frame + OFF_SIZE, static_cast<unsigned>(size));
  m_frameLength = size + EV_NET_HEADER_SIZE;
}

void EV_NetPacket::Build(const ev_base::EvMemPacket& packet) {
  int bits = packet.GetUsedBits();
  int bytes = packet.GetUsedBytes();
  // The packet's own caps keep both parts inside one frame.
  EV_ASSERT(bits >= 0 && bits <= EV_NET_MAX_BITS);
  EV_ASSERT(bytes >= 0 && bytes <= ev_base::EvMemPacket::MAX_BYTES);
  int bitBytes = (bits + 7) / 8;
  m_frame[OFF_FLAGS] = EV_NET_FLAG_MARK;
  EvNetStoreU16(m_frame + OFF_BITS, static_cast<unsigned>(bits));
  EvNetStoreU16(m_frame + OFF_SEQUENCE, 0);
  uint8_t* body = m_frame + EV_NET_HEADER_SIZE;
  if (bitBytes > 0) memcpy(body, packet.GetBitBuffer(), bitBytes);
  if (bytes > 0) memcpy(body + bitBytes, packet.GetByteBuffer(), bytes);
  SetBodySize(bitBytes + bytes);
}

void EV_NetPacket::SetSequence(uint16_t sequence) {
  EvNetStoreU16(m_frame + OFF_SEQUENCE, sequence);
}

uint16_t EV_NetPacket::GetSequence() const { return EvNetLoadU16(m_frame + OFF_SEQUENCE); }

void EV_NetPacket::SetSystem() { m_frame[OFF_FLAGS] |= EV_NET_FLAG_SYSTEM; }

bool EV_NetPacket::Compress() {
  int size = GetBodySize();
  if (size <= 0) return false;
  lzo_uint out = sizeof m_scratch;
  int rc = lzo1x_1_compress(m_frame + EV_NET_HEADER_SIZE, static_cast<lzo_uint>(size), m_scratch,
                            &out, m_work);
  if (rc != LZO_E_OK || out >= static_cast<lzo_uint>(size)) return false;
  memcpy(m_frame + EV_NET_HEADER_SIZE, m_scratch, out);
  SetBodySize(static_cast<int>(out));
  m_frame[OFF_FLAGS] |= EV_NET_FLAG_COMPRESSED;
  return true;
}

bool EV_NetPacket::Decompress() {
  int size = GetBodySize();
  if (size <= 0 || size > EV_NET_MAX_BODY) return false;
  // The output may not pass the largest body: a bigger one would not fit the
  // frame buffer once copied back.
  lzo_uint out = EV_NET_MAX_BODY;
  int rc = lzo1x_decompress_safe(m_frame + EV_NET_HEADER_SIZE, static_cast<lzo_uint>(size),
                                 m_scratch, &out, nullptr);
  if (rc != LZO_E_OK || out == 0 || out > EV_NET_MAX_BODY) return false;
  memcpy(m_frame + EV_NET_HEADER_SIZE, m_scratch, out);
  SetBodySize(static_cast<int>(out));
  m_frame[OFF_FLAGS] &= static_cast<uint8_t>(~EV_NET_FLAG_COMPRESSED);
  return true;
}

void EV_NetPacket::Scramble(const uint8_t* key, int keyLength) {
  if (!key || keyLength <= 0) return;
  XorWithKey(m_frame, m_frameLength, key, keyLength);
  m_frame[OFF_FLAGS] |= EV_NET_FLAG_SCRAMBLED;
}

void EV_NetPacket::Unscramble(const uint8_t* key, int keyLength) {
  if (!key || keyLength <= 0) return;
  XorWithKey(m_frame, m_frameLength, key, keyLength);
  m_frame[OFF_FLAGS] &= static_cast<uint8_t>(~EV_NET_FLAG_SCRAMBLED);
}

int EV_NetPacket::Parse(const uint8_t* bytes, int available) {
  if (!bytes || available < EV_NET_HEADER_SIZE) return 0;
  if ((bytes[OFF_FLAGS] & EV_NET_FLAG_MARK_MASK) != EV_NET_FLAG_MARK) {
    EV_NET_ERROR("%s: net packet flag error\n", kNetName);
    return -1;
  }
  int bits = EvNetLoadU16(bytes + OFF_BITS);
  if (bits > EV_NET_MAX_BITS) {
    EV_NET_ERROR("%s: net packet bit size error (%d)\n", kNetName, bits);
    return -1;
  }
  int size = EvNetLoadU16(bytes + OFF_SIZE);
  if (size == 0 || size > EV_NET_MAX_BODY) {
    EV_NET_ERROR("%s: net packet size error (%d)\n", kNetName, size);
    return -1;
  }
  int length = size + EV_NET_HEADER_SIZE;
  if (available < length) return 0;
  memcpy(m_frame, bytes, length);
  m_frameLength = length;
  return length;
}

bool EV_NetPacket::LoadInto(ev_base::EvMemPacket& packet) const {
  int bitBytes = GetBitBytes();
  int size = GetBodySize();
  if (size < bitBytes || m_frameLength != size + EV_NET_HEADER_SIZE) return false;
  const uint8_t* body = m_frame + EV_NET_HEADER_SIZE;
  return packet.LoadForRead(body + bitBytes, size - bitBytes, body, GetBitCount());
}
