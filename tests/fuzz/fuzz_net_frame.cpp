// Network frames as they come off the socket, without a session: the input
// is a byte stream cut into frames by the frame parser; each frame is
// unscrambled with a fixed session key, decompressed and loaded into a
// packet, whose parts are then read; a frame the parser refuses ends the
// stream, as it ends a session.
#include <cstdint>

#include "base/core/ev_mem_packet.h"
#include "net/ev_net_client_tcp.h"
#include "net/ev_net_packet.h"
#include "support/fuzz_support.h"

using ev_base::EvMemPacket;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::StartBase();
  static EV_NetPacket* frame = new EV_NetPacket();
  static EvMemPacket* packet = new EvMemPacket(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
  uint8_t key[EV_NET_KEY_SIZE];
  EV_NetClientTcp::MakeKey(0x1234, key);

  size_t offset = 0;
  while (offset < size) {
    int n = frame->Parse(data + offset, static_cast<int>(size - offset));
    if (n <= 0) break;
    offset += static_cast<size_t>(n);
    if (frame->IsScrambled()) frame->Unscramble(key, EV_NET_KEY_SIZE);
    frame->GetSequence();
    if (frame->IsCompressed() && !frame->Decompress()) continue;
    if (frame->GetBodySize() < frame->GetBitBytes()) continue;
    if (!frame->LoadInto(*packet)) continue;
    uint32_t bits = 0;
    while (packet->SerializeBits(&bits, 7)) {
    }
    uint16_t word = 0;
    while (packet->ReadBytes(&word, 2)) {
    }
    // The frame built again from what was read, as a relay would send it.
    frame->Build(*packet);
    frame->Compress();
    frame->Scramble(key, EV_NET_KEY_SIZE);
  }
  return 0;
}
