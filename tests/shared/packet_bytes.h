// Packets written and read by hand in the shared tests: little-endian bytes
// and the written bytes and bits of a packet.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/core/ev_mem_packet.h"

namespace gstest {

// Little-endian bytes built by hand.
class Bytes {
 public:
  Bytes& u8(uint32_t v) { return raw(&v, 1); }
  Bytes& u16(uint32_t v) { return raw(&v, 2); }
  Bytes& u32(uint32_t v) { return raw(&v, 4); }
  Bytes& u64(uint64_t v) { return raw(&v, 8); }
  Bytes& f32(float v) { return raw(&v, 4); }
  // A text with its 16-bit length counting the closing zero.
  Bytes& text(const std::string& s) {
    u16(static_cast<uint32_t>(s.size() + 1));
    m_bytes.append(s);
    m_bytes.push_back('\0');
    return *this;
  }
  // A block with its 16-bit length.
  Bytes& block(const std::string& s) {
    u16(static_cast<uint32_t>(s.size()));
    m_bytes += s;
    return *this;
  }
  Bytes& add(const std::string& s) {
    m_bytes += s;
    return *this;
  }
  // A creature value: base, bonus and percent.
  Bytes& value(int32_t base, int32_t bonus, int16_t percent) {
    return u32(static_cast<uint32_t>(base)).u32(static_cast<uint32_t>(bonus)).u16(static_cast<uint16_t>(percent));
  }
  const std::string& str() const { return m_bytes; }

 private:
  Bytes& raw(const void* p, int n) {
    m_bytes.append(static_cast<const char*>(p), n);
    return *this;
  }
  std::string m_bytes;
};

inline std::string WrittenBytes(const ev_base::EvMemPacket& p) {
  return std::string(reinterpret_cast<const char*>(p.GetByteBuffer()), p.GetBytePosition());
}
// The written bits as '0'/'1', first bit first.
inline std::string WrittenBits(const ev_base::EvMemPacket& p) {
  std::string s;
  for (int i = 0; i < p.GetBitPosition(); ++i) s += ((p.GetBitBuffer()[i / 8] >> (i % 8)) & 1) ? '1' : '0';
  return s;
}
// A read packet over hand-made bytes and bits ("0101...").
inline void LoadForRead(ev_base::EvMemPacket& p, const std::string& bytes, const std::string& bits = "") {
  std::vector<uint8_t> bitBytes((bits.size() + 7) / 8, 0);
  for (size_t i = 0; i < bits.size(); ++i)
    if (bits[i] == '1') bitBytes[i / 8] |= static_cast<uint8_t>(1u << (i % 8));
  ASSERT_TRUE(p.LoadRaw(bytes.data(), static_cast<int>(bytes.size()), bitBytes.data(),
                        static_cast<int>(bits.size())));
}

}  // namespace gstest
