// One frame of the network protocol: a 7-byte header and a body holding the
// bit part and the byte part of one packet buffer, optionally compressed with
// LZO1X-1 and scrambled with the session key.
//
//   offset 0  u8   flags: 0x40 in bits 7-5, bit 0 scrambled, bit 1 compressed,
//                  bit 2 system frame
//          1  u16  bit count of the packet's bit part (0..2040)
//          3  u16  body size (1..64255)
//          5  u16  sequence
//          7       body
//
// All fields little-endian. The frame and its scratch space live inside the
// object, so building and parsing never allocate.
#pragma once

#include <cstdint>

namespace ev_base {
class EvMemPacket;
}

enum {
  EV_NET_HEADER_SIZE = 7,
  EV_NET_MAX_BITS = 2040,
  EV_NET_MAX_BODY = 64255,
  EV_NET_MAX_FRAME = EV_NET_HEADER_SIZE + EV_NET_MAX_BODY,  // 64262
  // Sequence numbers run 0, 1, ..., 65000, then 1 again.
  EV_NET_MAX_SEQUENCE = 65000,
  // The worst LZO1X-1 output for the largest body: n + n / 16 + 64 + 3.
  EV_NET_SCRATCH_SIZE = EV_NET_MAX_BODY + EV_NET_MAX_BODY / 16 + 64 + 3,
  // Work memory of the LZO1X-1 compressor (16384 dictionary entries).
  EV_NET_LZO_WORK_SIZE = 16384 * 8,
};

enum {
  EV_NET_FLAG_SCRAMBLED = 0x01,
  EV_NET_FLAG_COMPRESSED = 0x02,
  EV_NET_FLAG_SYSTEM = 0x04,
  EV_NET_FLAG_MARK = 0x40,
  EV_NET_FLAG_MARK_MASK = 0xE0,
};

// Bodies of the system frames: u16 type, then the fields.
enum {
  EV_NET_MSG_HANDSHAKE = 11,   // u32 protocol check value, u32 scrambling seed
  EV_NET_MSG_PING = 12,        // u32 sender's clock
  EV_NET_MSG_PONG = 13,        // u32 the ping's clock, echoed
  EV_NET_MSG_COMPRESS = 114,   // no fields
};

// The number both sides put in the handshake; the device reports it as its version.
constexpr uint32_t EV_NET_PROTOCOL_CHECK = 0x00020005u;

// The sequence number that follows seq.
inline uint16_t EvNetNextSequence(uint16_t seq) {
  return seq >= EV_NET_MAX_SEQUENCE ? 1 : static_cast<uint16_t>(seq + 1);
}

class EV_NetPacket {
 public:
  EV_NetPacket();
  virtual ~EV_NetPacket();
  EV_NetPacket(const EV_NetPacket&) = delete;
  EV_NetPacket& operator=(const EV_NetPacket&) = delete;

  // Fills the frame from a packet: its written parts in write mode, its
  // limits in read mode. Flags 0x40, sequence 0.
  void Build(const ev_base::EvMemPacket& packet);

  void SetSequence(uint16_t sequence);
  uint16_t GetSequence() const;
  void SetSystem();
  bool IsSystem() const { return (m_frame[0] & EV_NET_FLAG_SYSTEM) != 0; }
  bool IsCompressed() const { return (m_frame[0] & EV_NET_FLAG_COMPRESSED) != 0; }
  bool IsScrambled() const { return (m_frame[0] & EV_NET_FLAG_SCRAMBLED) != 0; }

  // True when the body shrank; otherwise the frame is left as it was.
  bool Compress();
  // False, frame unchanged, when the body does not decompress into a body
  // this frame can hold.
  bool Decompress();
  // XOR of the frame from the sequence field on with the key, repeated. A
  // missing key changes nothing.
  void Scramble(const uint8_t* key, int keyLength);
  void Unscramble(const uint8_t* key, int keyLength);

  // One frame from the start of a byte stream: 0 when more bytes are needed,
  // -1 (logged) when the header is corrupt, else the frame length consumed.
  int Parse(const uint8_t* bytes, int available);

  // Loads a packet for reading from the frame's body; false when the body is
  // shorter than its bit part or the packet cannot hold it.
  bool LoadInto(ev_base::EvMemPacket& packet) const;

  const uint8_t* GetFrame() const { return m_frame; }
  uint8_t* GetFrame() { return m_frame; }
  int GetFrameLength() const { return m_frameLength; }
  uint8_t GetFlags() const { return m_frame[0]; }
  int GetBitCount() const;
  int GetBodySize() const;
  const uint8_t* GetBody() const { return m_frame + EV_NET_HEADER_SIZE; }
  // Bytes of the bit part: ceil(bit count / 8).
  int GetBitBytes() const { return (GetBitCount() + 7) / 8; }

 private:
  void SetBodySize(int size);

  uint8_t m_frame[EV_NET_MAX_FRAME];
  int32_t m_frameLength;
  uint8_t m_scratch[EV_NET_SCRATCH_SIZE];
  alignas(16) uint8_t m_work[EV_NET_LZO_WORK_SIZE];
};
